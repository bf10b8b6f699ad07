// The editors: a plain textarea over a layer that mirrors its lines and
// marks them (faulty lines and the offending characters, warned statements,
// the characters beyond a line's limit), beside a gutter of line numbers,
// both scrolled with it. The textarea keeps the text, the caret and the
// keyboard; layer and gutter are only pictures (aria-hidden, no pointer
// events), so screen readers meet an ordinary text field.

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

// The column (from 1, tab stops every 8) of a line's character, as the
// command line's --diag=gnu counts it.
export function columnOf(lineText, character) {
  let column = 1;
  for (let i = 0; i < character && i < lineText.length; i += 1) {
    column = lineText[i] === '\t' ? Math.floor((column - 1) / 8 + 1) * 8 + 1 : column + 1;
  }
  return column + Math.max(0, character - lineText.length);
}

// The character of a line at a column counted as columnOf counts it.
export function characterAtColumn(lineText, column) {
  let character = 0;
  while (character < lineText.length && columnOf(lineText, character + 1) <= column) character += 1;
  return character + Math.max(0, column - columnOf(lineText, lineText.length));
}

// A line of an equation file holds limit characters with its line end (a
// tab is one); in an equation line the count starts again after the ';'
// that ends the equation, which stands where the line end would. The index
// of the first character a line cannot hold, or -1.
export function overLimitAt(lineText, limit) {
  const end = /^[ \t]*[Oo]/.test(lineText) ? lineText.indexOf(';') : -1;
  if (end >= limit) return limit - 1;
  const start = end >= 0 ? end + 1 : 0;
  return lineText.length - start >= limit ? start + limit - 1 : -1;
}

// One line of the layer: its text cut where a decoration starts or ends,
// each piece in the elements of its decorations.
function markedLine(doc, text, line, marks) {
  const row = doc.createElement('div');
  row.className = 'mark-line';
  const cuts = new Set([0, text.length]);
  for (const m of marks) {
    cuts.add(Math.min(m.from, text.length));
    cuts.add(Math.min(m.to, text.length));
  }
  const at = [...cuts].sort((a, b) => a - b);
  for (let i = 0; i + 1 < at.length; i += 1) {
    const piece = text.slice(at[i], at[i + 1]);
    const on = marks.filter((m) => m.from <= at[i] && m.to >= at[i + 1] && m.to > m.from);
    row.append(decorated(doc, piece, on, line, at[i]));
  }
  // A fault behind the line's last character: a blank marked there.
  for (const m of marks.filter((f) => f.kind === 'fault' && f.from >= text.length)) {
    const mark = decorated(doc, ' ', [m], line, m.from);
    mark.classList.add('at-end');
    row.append(mark);
  }
  return row;
}

function decorated(doc, piece, marks, line, from) {
  if (marks.length === 0) return piece;
  const fault = marks.some((m) => m.kind === 'fault');
  const element = doc.createElement(fault ? 'mark' : 'span');
  element.className = marks.map((m) => m.kind).join(' ');
  if (fault) {
    element.dataset.line = String(line);
    element.dataset.character = String(from + 1);
  }
  element.textContent = piece;
  return element;
}

export class MarkedEditor {
  // gutter: the element for the line numbers, or null.
  constructor(textarea, layer, { gutter = null } = {}) {
    this.textarea = textarea;
    this.layer = layer;
    this.gutter = gutter;
    this.places = [];
    this.lineCount = 0;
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

  // Marks the faulty places [{ line, character }] (see placesOfOffsets),
  // the warned ranges [{ from: place, to: place }], and with a lineLimit
  // (see overLimitAt; 0 for none) the characters beyond it.
  mark(places, warned = [], lineLimit = 0) {
    const lines = this.textarea.value.split('\n');
    this.places = places.filter((p) => p.line >= 1 && p.line <= lines.length);
    const byLine = new Map();
    const add = (line, m) => byLine.set(line, [...(byLine.get(line) ?? []), m]);
    for (const p of this.places) {
      add(p.line, { kind: 'fault', from: p.character, to: p.character + 1 });
    }
    for (const { from, to } of warned) {
      for (let line = from.line; line <= to.line && line <= lines.length; line += 1) {
        const start = line === from.line ? from.character : 0;
        const end = line === to.line ? to.character : lines[line - 1].length;
        add(line, { kind: 'warned', from: start, to: end });
      }
    }
    if (byLine.size === 0 && !lineLimit) {
      // Nothing to mark: no rows to mirror.
      this.layer.replaceChildren();
      this.textarea.setAttribute('aria-invalid', 'false');
      this.numberLines(lines.length);
      return;
    }
    const doc = this.layer.ownerDocument;
    const rows = lines.map((text, i) => {
      const marks = byLine.get(i + 1) ?? [];
      const over = lineLimit ? overLimitAt(text, lineLimit) : -1;
      if (over >= 0) marks.push({ kind: 'over', from: over, to: text.length });
      const row = markedLine(doc, text, i + 1, marks);
      if (marks.some((m) => m.kind === 'fault')) {
        row.classList.add('faulty');
        row.dataset.line = String(i + 1);
      }
      if (marks.some((m) => m.kind === 'warned')) row.classList.add('warned-line');
      return row;
    });
    this.layer.replaceChildren(...rows);
    this.textarea.setAttribute('aria-invalid', this.places.length ? 'true' : 'false');
    this.numberLines(lines.length);
    this.followSoon();
  }

  // follow() before the next frame: reading the scroll position now would
  // lay the page out once more before that frame does.
  followSoon() {
    if (this.following) return;
    this.following = true;
    requestAnimationFrame(() => {
      this.following = false;
      this.follow();
    });
  }

  numberLines(count) {
    if (!this.gutter || count === this.lineCount) return;
    this.lineCount = count;
    this.gutter.textContent = Array.from({ length: count }, (_, i) => i + 1).join('\n');
    this.textarea.parentElement.style.setProperty('--gutter-digits', String(String(count).length));
  }

  // Keeps the layer and the gutter at the textarea's scroll position.
  follow() {
    const box = this.layer.parentElement;
    box.scrollTop = this.textarea.scrollTop;
    box.scrollLeft = this.textarea.scrollLeft;
    if (this.gutter) this.gutter.parentElement.scrollTop = this.textarea.scrollTop;
  }

  // The width of one character of the editor's font, in pixels.
  characterWidth() {
    const probe = this.layer.ownerDocument.createElement('span');
    probe.textContent = '0'.repeat(40);
    probe.style.position = 'absolute';
    probe.style.visibility = 'hidden';
    this.layer.append(probe);
    const width = probe.getBoundingClientRect().width / 40;
    probe.remove();
    return width || 8;
  }

  // Puts the caret on the place's character (selected) and the focus in the
  // editor, and scrolls both ways until the character is in view.
  goTo(place) {
    const lines = this.textarea.value.split('\n');
    const text = lines[place.line - 1] ?? '';
    let offset = 0;
    for (let i = 0; i < place.line - 1; i += 1) offset += lines[i].length + 1;
    offset += Math.min(place.character, text.length);
    const end = place.character < text.length ? offset + 1 : offset;
    this.textarea.focus({ preventScroll: true });
    this.textarea.setSelectionRange(offset, end);
    const style = getComputedStyle(this.textarea);
    const lineHeight = parseFloat(style.lineHeight) || 20;
    const { clientHeight, clientWidth } = this.textarea;
    const top = (place.line - 1) * lineHeight;
    if (
      top < this.textarea.scrollTop ||
      top + lineHeight > this.textarea.scrollTop + clientHeight
    ) {
      this.textarea.scrollTop = Math.max(0, top - clientHeight / 2);
    }
    const width = this.characterWidth();
    const left = (columnOf(text, place.character) - 1) * width;
    const padding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    const visible = clientWidth - padding;
    const { scrollLeft } = this.textarea;
    if (left < scrollLeft || left + width > scrollLeft + visible) {
      this.textarea.scrollLeft = Math.max(0, left - visible / 2);
    }
    this.follow();
  }
}
