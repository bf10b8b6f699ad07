// The outputs panel: the choice of output and of the inputs' roles and
// levels (by default the inputs the output depends on, as rows and
// columns), the Karnaugh-style map with the byte of a clicked cell, and the
// map of the whole chip, drawn from the last image. It alone writes the
// maps' fields of the state (output, mapLines, rolesChosen, inputs).
import { showChipMap, shownImage, wordText } from './chip-map.js';
import { GROUP_LIMIT, dependencies, hexAddress, karnaughMap, renderKarnaughMap } from './maps.js';
import { $, state } from './state.js';

// The outputs offered: the data lines of the widest part (O0..O15 of a
// 16-bit part), made once.
let outputCount = 0;

// The inputs of the image's words.
function addressLines(image) {
  return image && image.length ? Math.round(Math.log2(image.length)) : 0;
}

// Rows and columns on the inputs the output depends on: the lower half of
// them (up to four) as columns, the rest (up to four) as rows. An output
// that depends on none keeps the roles it had.
function defaultRoles(image, lines) {
  const inputs = dependencies(image, state.output, lines).slice(0, 2 * GROUP_LIMIT);
  if (inputs.length === 0) return;
  const columns = Math.min(GROUP_LIMIT, Math.floor(inputs.length / 2));
  state.inputs.forEach((input, n) => {
    const k = inputs.indexOf(n);
    input.role = k < 0 ? 'fixed' : k < columns ? 'columns' : 'rows';
  });
}

// The rows and columns follow the inputs the output depends on again, as
// for a new design, until the user chooses them.
export function followDependencies() {
  state.rolesChosen = false;
}

// Builds the output choice and each input's role and level controls, for
// the outputs and inputs of the widest and the largest part; once, after
// the core loaded. Until an image is drawn, the maps have the shape of the
// first type's chip and the outputs of a run from the file.
export function buildMapControls() {
  const { types, fileLanguage } = state.core;
  outputCount = Math.max(...types.map((t) => t.width));
  // Rows A3 A2 and columns A1 A0 at first: a hexadecimal digit on A3..A0.
  state.inputs = Array.from({ length: Math.max(...types.map((t) => t.inputs)) }, (_, n) => ({
    role: n < 2 ? 'columns' : n < 4 ? 'rows' : 'fixed',
    level: 0,
  }));
  state.mapLines = types[0].inputs;
  const outputs = $('map-outputs');
  for (let n = 0; n < outputCount; n += 1) {
    const label = document.createElement('label');
    const radio = document.createElement('input');
    radio.type = 'radio';
    radio.name = 'map-output';
    radio.id = `map-output-O${n}`;
    radio.value = String(n);
    radio.checked = n === state.output;
    radio.addEventListener('change', () => {
      state.output = n;
      showMaps();
    });
    const named = document.createElement('span');
    named.className = 'line-name';
    named.id = `map-output-name-O${n}`;
    label.append(radio, ` O${n}`, named);
    label.hidden = n >= fileLanguage.dataWidth;
    outputs.append(label);
  }

  const inputs = $('map-inputs');
  for (let n = 0; n < state.inputs.length; n += 1) {
    const box = document.createElement('div');
    box.className = 'map-input';
    const name = document.createElement('span');
    name.className = 'input-name';
    name.id = `map-name-A${n}`;
    name.textContent = `A${n}`;
    const named = document.createElement('span');
    named.className = 'line-name';
    name.append(named);
    const role = document.createElement('select');
    role.id = `map-role-A${n}`;
    role.setAttribute('aria-labelledby', name.id);
    for (const [value, text] of [
      ['fixed', 'level'],
      ['rows', 'row'],
      ['columns', 'column'],
    ]) {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = text;
      role.append(option);
    }
    role.value = state.inputs[n].role;
    role.addEventListener('change', () => {
      state.inputs[n].role = role.value;
      state.rolesChosen = true;
      showMaps();
    });
    const level = document.createElement('button');
    level.type = 'button';
    level.id = `map-level-A${n}`;
    level.className = 'level';
    level.setAttribute('aria-label', `A${n} level`);
    level.addEventListener('click', () => {
      state.inputs[n].level ^= 1;
      showMaps();
    });
    box.append(name, role, level);
    inputs.append(box);
  }
  $('kmap').addEventListener('click', (event) => {
    const cell = event.target.closest('td[data-address]');
    if (cell) showCell(parseInt(cell.dataset.address, 16));
  });
}

// Each line's name beside it, or none (see lineNames in names.js).
function showLineNames(names) {
  for (let n = 0; n < outputCount; n += 1) {
    const name = names?.O?.[n];
    $(`map-output-name-O${n}`).textContent = name ? ` ${name}` : '';
  }
  state.inputs.forEach((_, n) => {
    const name = names?.A?.[n];
    $(`map-name-A${n}`).querySelector('.line-name').textContent = name ? ` ${name}` : '';
  });
}

// Offers the outputs of the image's data words only (O8..O15 for a 16-bit
// image); an output that is gone becomes O0.
function showOutputChoice(width) {
  if (state.output >= width) {
    state.output = 0;
    $('map-output-O0').checked = true;
  }
  for (let n = 0; n < outputCount; n += 1) {
    $(`map-output-O${n}`).parentElement.hidden = n >= width;
  }
}

// Brings the input controls in line with the state and the chip's inputs.
function showMapControls(lines) {
  const count = (role) => state.inputs.filter((x, n) => n < lines && x.role === role).length;
  const full = { rows: count('rows') >= GROUP_LIMIT, columns: count('columns') >= GROUP_LIMIT };
  state.inputs.forEach((input, n) => {
    const present = n < lines;
    const role = $(`map-role-A${n}`);
    const level = $(`map-level-A${n}`);
    role.disabled = !present;
    role.value = input.role;
    for (const option of role.options) {
      option.disabled =
        option.value !== 'fixed' && option.value !== input.role && full[option.value];
    }
    const fixed = input.role === 'fixed';
    level.disabled = !present || !fixed;
    level.textContent = !present ? '0' : fixed ? String(input.level) : '\u2013';
    level.setAttribute('aria-pressed', fixed && input.level === 1 ? 'true' : 'false');
    role.parentElement.classList.toggle('absent', !present);
    role.parentElement.title = present ? '' : 'Not an input of this chip: always 0';
  });
}

let cellAddress = -1; // the cell last clicked, shown while its map is

// The address and byte of the clicked cell, under the map.
function showCell(address) {
  cellAddress = address;
  const line = document.querySelector('.cell-line');
  const shown = shownImage();
  if (address < 0 || !shown || address >= shown.image.length) {
    line.textContent = 'Click a cell for its address and the byte there.';
    return;
  }
  const word = shown.image[address];
  const bits = word.toString(2).padStart(shown.width, '0').match(/..../g).join(' ');
  line.textContent =
    `${hexAddress(address)}: ${wordText(word, shown.width)}, O${shown.width - 1}..O0 = ${bits}; ` +
    `O${state.output} = ${(word >> state.output) & 1}`;
}

// Draws both maps for the chosen output from the image shown (the last
// run's, or the last one with an image, marked stale), or their shape
// without values when there is none.
export function showMaps() {
  const shown = shownImage();
  const lines = addressLines(shown?.image);
  if (lines) state.mapLines = lines;
  if (shown) showOutputChoice(shown.width);
  showLineNames(shown?.names);
  if (shown && !state.rolesChosen) defaultRoles(shown.image, lines);
  showMapControls(state.mapLines);
  const table = $('kmap');
  table.classList.toggle('stale', Boolean(shown?.stale));
  if (!shown) {
    // The same shape, without values, so that nothing moves while one types.
    const blank = new Uint8Array(1 << state.mapLines);
    renderKarnaughMap(
      table,
      karnaughMap(blank, state.output, state.inputs, state.mapLines),
      state.output,
      'No image: the run stopped.',
    );
  } else {
    const map = karnaughMap(shown.image, state.output, state.inputs, lines);
    const note = shown.stale ? ' (stale: the last complete run)' : '';
    renderKarnaughMap(table, map, state.output, '', note, shown.names);
  }
  showCell(cellAddress);
  showChipMap();
}
