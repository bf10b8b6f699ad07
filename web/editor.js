// The equation editor: a plain textarea over a layer that mirrors its lines
// and marks the faulty ones and the offending characters, scrolled with it.
// The textarea keeps the text, the caret and the keyboard; the layer is only
// a picture (aria-hidden), so screen readers meet an ordinary text field.

// The place { line (from 1), character (index in that line) } of each byte
// offset (in text order) of the file the text becomes, byteSize(codePoint)
// being how many bytes a character takes there. An offset on a line end
// lies behind its line's last character, one past the text behind the
// text's last character.
export function placesOfOffsets(text, offsets, byteSize) {
  const places = [];
  let next = 0; // the offset whose place is looked for
  let line = 1;
  let character = 0;
  let bytes = 0;
  for (const c of text) {
    if (next === offsets.length) break;
    const size = byteSize(c.codePointAt(0));
    while (next < offsets.length && offsets[next] < bytes + size) {
      places.push({ line, character });
      next += 1;
    }
    if (c === '\n') {
      line += 1;
      character = 0;
    } else {
      character += c.length;
    }
    bytes += size;
  }
  while (places.length < offsets.length) places.push({ line, character });
  return places;
}

export class MarkedEditor {
  constructor(textarea, layer) {
    this.textarea = textarea;
    this.layer = layer;
    this.places = [];
    textarea.addEventListener('scroll', () => this.follow());
  }

  get text() {
    return this.textarea.value;
  }

  set text(value) {
    this.textarea.value = value;
    this.textarea.scrollTop = 0;
    this.textarea.scrollLeft = 0;
  }

  // Marks the faulty places: [{ line, character }] (see placesOfOffsets).
  mark(places) {
    const lines = this.textarea.value.split('\n');
    this.places = places.filter((p) => p.line >= 1 && p.line <= lines.length);
    const byLine = new Map(this.places.map((p) => [p.line, p.character]));
    const doc = this.layer.ownerDocument;
    const rows = lines.map((text, i) => {
      const row = doc.createElement('div');
      row.className = 'mark-line';
      if (!byLine.has(i + 1)) {
        row.textContent = text;
        return row;
      }
      const at = byLine.get(i + 1);
      row.classList.add('faulty');
      row.dataset.line = String(i + 1);
      const mark = doc.createElement('mark');
      mark.className = at < text.length ? 'fault' : 'fault at-end';
      mark.dataset.line = String(i + 1);
      mark.dataset.character = String(at + 1);
      mark.textContent = at < text.length ? text.slice(at, at + 1) : ' ';
      row.append(text.slice(0, at), mark, text.slice(at + 1));
      return row;
    });
    this.layer.replaceChildren(...rows);
    this.textarea.setAttribute('aria-invalid', this.places.length ? 'true' : 'false');
    this.follow();
  }

  // Keeps the layer at the textarea's scroll position.
  follow() {
    const box = this.layer.parentElement;
    box.scrollTop = this.textarea.scrollTop;
    box.scrollLeft = this.textarea.scrollLeft;
  }

  // Puts the caret on the place's character (selected) and the focus in the editor.
  goTo(place) {
    const lines = this.textarea.value.split('\n');
    let offset = 0;
    for (let i = 0; i < place.line - 1; i += 1) offset += lines[i].length + 1;
    offset += place.character;
    const end = place.character < lines[place.line - 1].length ? offset + 1 : offset;
    this.textarea.focus();
    this.textarea.setSelectionRange(offset, end);
    // The browser scrolls the caret into view only on some selections; make sure.
    const lineHeight = parseFloat(getComputedStyle(this.textarea).lineHeight) || 20;
    const top = (place.line - 1) * lineHeight;
    const { scrollTop, clientHeight } = this.textarea;
    if (top < scrollTop || top + lineHeight > scrollTop + clientHeight) {
      this.textarea.scrollTop = Math.max(0, top - clientHeight / 2);
    }
    this.follow();
  }
}
