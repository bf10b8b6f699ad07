// The map of the whole chip: one point per address for the chosen output,
// with axis ticks in addresses, and a cursor that the pointer or the arrow
// keys move (it stays where the keys left it); the line under it names the
// address under the cursor and follows every change (another output, a new
// run, a run that stopped).
import { chipShape, dataWords, hexAddress, renderChipMap } from './maps.js';
import { lineNames, namedLine } from './names.js';
import { $, state } from './state.js';

const CHIP_COLOURS = {
  lit: [196, 62, 28, 255],
  dark: [232, 228, 220, 255],
  none: [247, 245, 240, 255],
};
const TICKS = 4; // intervals along each axis

// The ticks of one axis: count + 1 labels at even steps, as percentages.
function showTicks(axis, count, label) {
  const ticks = [];
  for (let k = 0; k <= TICKS; k += 1) {
    const tick = document.createElement('span');
    tick.className = 'tick';
    tick.style.setProperty('--at', `${(100 * k) / TICKS}%`);
    tick.textContent = label(Math.min(count - 1, (count * k) / TICKS));
    ticks.push(tick);
  }
  axis.replaceChildren(...ticks);
}

// The data words of each run's image and the names of its lines, made once
// a run.
const wordsOfRun = new WeakMap();
function shown(result, stale) {
  if (!wordsOfRun.has(result)) {
    wordsOfRun.set(result, {
      image: dataWords(result.image, result.width),
      names: lineNames(result),
    });
  }
  return { ...wordsOfRun.get(result), width: result.width, stale };
}

// The image the maps show, as its data words: the last run's, or while the
// text has an error the last one that had an image (stale). { image (the
// words), names (of its lines, see lineNames), width (8 or 16), stale } or
// null.
export function shownImage() {
  if (state.result && state.result.status === 0) return shown(state.result, false);
  return state.lastImage ? shown(state.lastImage, true) : null;
}

// A data word as the line under a map names it: "byte 0x5A" or "word 0x5AA5".
export function wordText(word, width) {
  const hex = word
    .toString(16)
    .toUpperCase()
    .padStart(width / 4, '0');
  return `${width === 16 ? 'word' : 'byte'} 0x${hex}`;
}

// The line under the map: the address under the cursor and the output there.
export function showChipLine() {
  const line = $('chip-hover');
  const shown = shownImage();
  if (!shown) {
    line.textContent = 'No image: the run stopped.';
  } else if (state.chipAt < 0 || state.chipAt >= shown.image.length) {
    line.textContent = 'Point at the map, or focus it and use the arrow keys.';
  } else {
    const word = shown.image[state.chipAt];
    const value = (word >> state.output) & 1;
    const what = wordText(word, shown.width);
    const output = namedLine('O', state.output, shown.names);
    line.textContent = `${hexAddress(state.chipAt)}: ${output} = ${value} (${what})`;
  }
  showCursor();
}

function showCursor() {
  const cursor = document.querySelector('.chip-cursor');
  const { columns, rows } = chipShape(state.mapLines);
  const inside = state.chipAt >= 0 && state.chipAt < columns * rows && shownImage();
  cursor.hidden = !inside;
  if (!inside) return;
  cursor.style.setProperty('--column', String(state.chipAt % columns));
  cursor.style.setProperty('--row', String(Math.floor(state.chipAt / columns)));
  cursor.style.setProperty('--columns', String(columns));
  cursor.style.setProperty('--rows', String(rows));
}

// Draws the chip map for the chosen output from the image shown, or its
// shape without values when there is none.
export function showChipMap() {
  const canvas = $('chip-map');
  const { columns, rows, columnBits } = chipShape(state.mapLines);
  $('chip-axes').textContent =
    `Columns A0\u2013A${columnBits - 1}, rows A${columnBits}\u2013A${state.mapLines - 1}: ` +
    `address = row \u00d7 ${columns} + column; a 1 is red.`;
  const plot = canvas.parentElement;
  plot.style.setProperty('--shape', `${columns} / ${rows}`);
  showTicks(plot.querySelector('.ticks-top'), columns, (c) => hexAddress(c));
  showTicks(plot.querySelector('.ticks-left'), rows, (r) => hexAddress(r * columns));
  const shown = shownImage();
  plot.classList.toggle('stale', Boolean(shown?.stale));
  if (!shown) {
    const blank = new Uint8Array(1 << state.mapLines);
    renderChipMap(canvas, blank, state.output, { lit: CHIP_COLOURS.dark, dark: CHIP_COLOURS.none });
    canvas.dataset.lit = '';
    $('chip-summary').textContent = 'No image: the run stopped.';
  } else {
    const lit = renderChipMap(canvas, shown.image, state.output, CHIP_COLOURS);
    canvas.dataset.lit = String(lit);
    const output = namedLine('O', state.output, shown.names);
    const of = `${output} is 1 at ${lit} of ${shown.image.length} addresses`;
    $('chip-summary').textContent = shown.stale
      ? `${of} in the last complete run (the text has an error now).`
      : `${of}.`;
  }
  showChipLine();
}

// The address under the pointer, or -1 outside the map.
function addressAt(event) {
  const canvas = $('chip-map');
  const box = canvas.getBoundingClientRect();
  const column = Math.floor(((event.clientX - box.left) / box.width) * canvas.width);
  const row = Math.floor(((event.clientY - box.top) / box.height) * canvas.height);
  if (column < 0 || row < 0 || column >= canvas.width || row >= canvas.height) return -1;
  return row * canvas.width + column;
}

// The cursor's moves by key: a column, a row, a row's ends, an eighth of the rows.
function moved(key, at, columns, rows) {
  const column = at % columns;
  const row = Math.floor(at / columns);
  const page = Math.max(1, rows / 8);
  const moves = {
    ArrowLeft: [Math.max(0, column - 1), row],
    ArrowRight: [Math.min(columns - 1, column + 1), row],
    ArrowUp: [column, Math.max(0, row - 1)],
    ArrowDown: [column, Math.min(rows - 1, row + 1)],
    Home: [0, row],
    End: [columns - 1, row],
    PageUp: [column, Math.max(0, row - page)],
    PageDown: [column, Math.min(rows - 1, row + page)],
  };
  const to = moves[key];
  return to ? to[1] * columns + to[0] : -1;
}

// The cursor on the address (-1: none), and the line under the map with it;
// the one writer of state.chipAt.
function pointAt(address) {
  state.chipAt = address;
  showChipLine();
}

// The pointer and the keyboard wired to the cursor; once.
export function setUpChipMap() {
  const canvas = $('chip-map');
  let keyboardAt = -1; // where the keys left the cursor
  canvas.addEventListener('mousemove', (event) => pointAt(addressAt(event)));
  // Once the pointer left, the cursor is where the keys left it, if anywhere.
  canvas.addEventListener('mouseleave', () => pointAt(keyboardAt));
  canvas.addEventListener('focus', () => {
    if (keyboardAt < 0) keyboardAt = 0;
    pointAt(keyboardAt);
  });
  canvas.addEventListener('keydown', (event) => {
    const { columns, rows } = chipShape(state.mapLines);
    const to = moved(event.key, Math.max(0, state.chipAt), columns, rows);
    if (to < 0) return;
    event.preventDefault();
    keyboardAt = to;
    pointAt(to);
  });
}
