// The equation editor: a plain textarea over a layer that mirrors its lines
// and marks the faulty ones and the offending characters, scrolled with it.
// The textarea keeps the text, the caret and the keyboard; the layer is only
// a picture (aria-hidden), so screen readers meet an ordinary text field.

const encoder = new TextEncoder();

// The character index in line of the byte position (from 1) the tool
// reports; line.length when it lies behind the line's last character.
export function characterOfByte(line, byte) {
  let bytes = 0;
  let index = 0;
  for (const character of line) {
    if (bytes >= byte - 1) return index;
    bytes += encoder.encode(character).length;
    index += character.length;
  }
  return line.length;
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

  // The faulty places: [{ line, byte }] as the core reports them (line from 1).
  mark(errors) {
    const lines = this.textarea.value.split('\n');
    this.places = errors
      .filter((e) => e.line >= 1 && e.line <= lines.length)
      .map((e) => ({ line: e.line, character: characterOfByte(lines[e.line - 1], e.byte) }));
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
