// The outputs panel: the choice of output and of the inputs' roles and
// levels, the Karnaugh-style map and the map of the whole chip, drawn from
// the last run's image.
import {
  INPUT_COUNT,
  GROUP_LIMIT,
  karnaughMap,
  renderKarnaughMap,
  renderChipMap,
  chipShape,
  hexAddress,
} from './maps.js';
import { $, state } from './state.js';

const OUTPUTS = 8; // O0..O7, the data lines
const CHIP_COLOURS = {
  lit: [196, 62, 28, 255],
  dark: [232, 228, 220, 255],
  none: [247, 245, 240, 255],
};

function addressLines() {
  const length = state.result ? state.result.image.length : 0;
  return length ? Math.round(Math.log2(length)) : 0;
}

// Builds the output choice and each input's role and level controls; once.
export function buildMapControls() {
  const outputs = $('map-outputs');
  for (let n = 0; n < OUTPUTS; n += 1) {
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
    label.append(radio, ` O${n}`);
    outputs.append(label);
  }

  const inputs = $('map-inputs');
  for (let n = 0; n < INPUT_COUNT; n += 1) {
    const box = document.createElement('div');
    box.className = 'map-input';
    const name = document.createElement('span');
    name.className = 'input-name';
    name.id = `map-name-A${n}`;
    name.textContent = `A${n}`;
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

// Draws both maps for the chosen output from the last run's image, or
// their shape without values when the run made none.
export function showMaps() {
  const lines = addressLines();
  if (lines) state.mapLines = lines;
  showMapControls(state.mapLines);
  const table = $('kmap');
  const canvas = $('chip-map');
  const { columns, columnBits } = chipShape(state.mapLines);
  $('chip-axes').textContent =
    `Columns A0\u2013A${columnBits - 1}, rows A${columnBits}\u2013A${state.mapLines - 1}: ` +
    `address = row \u00d7 ${columns} + column; a 1 is red.`;
  if (!lines) {
    // The same shape, without values, so that nothing moves while one types.
    const blank = new Uint8Array(1 << state.mapLines);
    renderKarnaughMap(
      table,
      karnaughMap(blank, state.output, state.inputs, state.mapLines),
      state.output,
      'No image: the run stopped.',
    );
    renderChipMap(canvas, blank, state.output, { lit: CHIP_COLOURS.dark, dark: CHIP_COLOURS.none });
    canvas.dataset.lit = '';
    $('chip-summary').textContent = 'No image: the run stopped.';
    return;
  }
  const { image } = state.result;
  renderKarnaughMap(table, karnaughMap(image, state.output, state.inputs, lines), state.output);
  const lit = renderChipMap(canvas, image, state.output, CHIP_COLOURS);
  canvas.dataset.lit = String(lit);
  $('chip-summary').textContent = `O${state.output} is 1 at ${lit} of ${image.length} addresses.`;
}

// Names the address under the pointer on the chip map and the output's value there.
export function showChipHover(event) {
  const canvas = $('chip-map');
  if (!state.result || !canvas.width) return;
  const box = canvas.getBoundingClientRect();
  const column = Math.floor(((event.clientX - box.left) / box.width) * canvas.width);
  const row = Math.floor(((event.clientY - box.top) / box.height) * canvas.height);
  if (column < 0 || row < 0 || column >= canvas.width || row >= canvas.height) return;
  const address = row * canvas.width + column;
  const value = (state.result.image[address] >> state.output) & 1;
  $('chip-hover').textContent = `${hexAddress(address)}: O${state.output} = ${value}`;
}
