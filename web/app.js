// The page: the editor, the live run and every pane that shows its result.
import { loadCore, MARKER } from './core.js';
import { MarkedEditor, placesOfOffsets } from './editor.js';
import {
  INPUT_COUNT, GROUP_LIMIT, karnaughMap, renderKarnaughMap, renderChipMap, chipShape, hexAddress,
} from './maps.js';

const $ = (id) => document.getElementById(id);

// A keystroke after a pause runs at once; keystrokes that follow within this
// window are run together once it ends, so a burst costs one run per window.
const RUN_WINDOW_MS = 40;
const OUTPUTS = 8; // O0..O7, the data lines
const SHOWN_MARKER = '\u21a8'; // how a code page 437 console shows the marker byte
const UNAVAILABLE = 'Not available in this build.';
const CHIP_COLOURS = { lit: [196, 62, 28, 255], dark: [232, 228, 220, 255], none: [247, 245, 240, 255] };

const state = {
  core: null,
  editor: null,
  result: null,
  runs: 0,
  output: 0,
  mapLines: 11, // the inputs of the chip the maps were last drawn for
  // Rows A3 A2 and columns A1 A0 at first: a hexadecimal digit on A3..A0.
  inputs: Array.from({ length: INPUT_COUNT }, (_, n) => ({
    role: n < 2 ? 'columns' : n < 4 ? 'rows' : 'fixed',
    level: 0,
  })),
  dump: null, // { name, bytes }: the dump to verify
  // How the editor's text becomes the file's bytes: UTF-8, or one byte a
  // character for an opened file that is not UTF-8, so that its bytes reach
  // the core as the command line would read them.
  bytewise: false,
};

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

// The bytes a character takes in the file: as UTF-8, or one for a character
// below 256 when the text is taken byte by byte.
function byteSize(codePoint) {
  if (state.bytewise && codePoint < 256) return 1;
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// The equation file's content for the core: the text, or its bytes.
function equationContent() {
  const text = state.editor.text;
  if (!state.bytewise) return text;
  const parts = [];
  for (const character of text) {
    const code = character.codePointAt(0);
    parts.push(code < 256 ? Uint8Array.of(code) : new TextEncoder().encode(character));
  }
  const bytes = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    bytes.set(p, at);
    at += p.length;
  }
  return bytes;
}

// ---- Names -------------------------------------------------------------------------
// The command line's naming: upper case, the extension replaced.
function fileName(extension) {
  const name = $('name').value.trim().toUpperCase() || 'TAVILORN';
  const dot = name.lastIndexOf('.');
  return `${dot > 0 ? name.slice(0, dot) : name}.${extension}`;
}

function showFileNames() {
  const hex = fileName('HEX');
  const bin = fileName('BIN');
  $('download-hex').querySelector('.file-name').textContent = hex;
  $('download-bin').querySelector('.file-name').textContent = bin;
  $('file-names').textContent = `${hex} and ${bin}`;
  $('vector-name').textContent = fileName('VEC');
}

// ---- The run ------------------------------------------------------------------------
let windowTimer = 0;
let runPending = false;

// Whether a run is waiting for the window's end; the status shows it
// (data-pending), so that scripts can tell when the result is the text's.
function setPending(pending) {
  runPending = pending;
  $('status').dataset.pending = pending ? '1' : '0';
}

function requestRun() {
  if (windowTimer) {
    setPending(true);
    return;
  }
  runNow();
  windowTimer = setTimeout(() => {
    windowTimer = 0;
    if (runPending) {
      setPending(false);
      requestRun();
    }
  }, RUN_WINDOW_MS);
}

function runNow() {
  const result = state.core.run(equationContent(), Number($('type').value));
  state.runs += 1;
  if (result === null) {
    // Not run: nothing of an earlier text may be left to download or check.
    state.result = null;
    showFiles({ status: -1, image: [] });
    showMaps();
    showChecks();
    showStatus(`The text is longer than the page takes (${state.core.inputCapacity} bytes).`, 'none');
    return;
  }
  state.result = result;
  $('listing').textContent = result.stdout;
  $('messages').textContent = result.stderr.replaceAll(MARKER, SHOWN_MARKER);
  const offsets = result.errors.map((e) => e.offset);
  state.editor.mark(placesOfOffsets(state.editor.text, offsets, byteSize));
  showErrorPlaces(result);
  showRunStatus(result);
  showFiles(result);
  showMaps();
  showChecks();
}

function typeOfSize(size) {
  return state.core.types.find((t) => t.size === size);
}

function showStatus(text, exit) {
  const status = $('status');
  status.textContent = text;
  status.dataset.exit = exit;
  status.dataset.run = String(state.runs);
}

function showRunStatus(result) {
  let text;
  if (result.status === 0) {
    const type = typeOfSize(result.image.length);
    text = `Exit status 0: complete, ${result.image.length} bytes for a ${type ? type.name : '?'}.`;
  } else {
    const faults = result.errors.length;
    const where = faults ? `, ${faults} faulty line${faults > 1 ? 's' : ''}` : '';
    text = `Exit status ${result.status}: stopped${where}; nothing to burn.`;
  }
  if (result.truncated) text += ' (Output cut at the page\u2019s limit.)';
  showStatus(text, String(result.status));
}

// The list of the marked places, each with its error's message.
function showErrorPlaces(result) {
  const list = $('error-places');
  const messages = result.errors.map((e) => e.message);
  const items = state.editor.places.map((place, i) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'link';
    button.dataset.line = String(place.line);
    button.dataset.character = String(place.character + 1);
    const message = messages[i] ? `: ${messages[i]}` : '';
    button.textContent = `Line ${place.line}, character ${place.character + 1}${message}`;
    button.addEventListener('click', () => state.editor.goTo(place));
    item.append(button);
    return item;
  });
  if (items.length === 0) {
    const none = document.createElement('li');
    none.className = 'none';
    none.textContent = result.status === 0 ? 'No equation errors.' : 'No faulty equation lines.';
    items.push(none);
  }
  list.replaceChildren(...items);
}

// ---- Files ----------------------------------------------------------------------------
function showFiles(result) {
  const ready = result.status === 0 && result.image.length > 0;
  $('download-hex').disabled = !ready;
  $('download-bin').disabled = !ready;
  $('checksum').textContent = ready ? result.checksum.trim() : '\u2014';
}

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ---- Maps ---------------------------------------------------------------------------------
function addressLines() {
  const length = state.result ? state.result.image.length : 0;
  return length ? Math.round(Math.log2(length)) : 0;
}

function buildMapControls() {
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
    for (const [value, text] of [['fixed', 'level'], ['rows', 'row'], ['columns', 'column']]) {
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
      option.disabled = option.value !== 'fixed' && option.value !== input.role && full[option.value];
    }
    const fixed = input.role === 'fixed';
    level.disabled = !present || !fixed;
    level.textContent = !present ? '0' : fixed ? String(input.level) : '\u2013';
    level.setAttribute('aria-pressed', fixed && input.level === 1 ? 'true' : 'false');
    role.parentElement.classList.toggle('absent', !present);
    role.parentElement.title = present ? '' : 'Not an input of this chip: always 0';
  });
}

function showMaps() {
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
    renderKarnaughMap(table, karnaughMap(blank, state.output, state.inputs, state.mapLines),
                      state.output, 'No image: the run stopped.');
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

function showChipHover(event) {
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

// ---- Further checks ---------------------------------------------------------------
// Each pane shows what its option adds to the command line's output, both
// streams in the order written, standard error marked; an empty pane says
// why through its data-empty text, so that its text stays the tool's bytes.
const EMPTY = {
  stopped: 'The run stopped: there is no image to check.',
  warnings: 'No warnings and no notes.',
  vectors: 'No vectors yet: type them above, or load an example with its own.',
  dump: 'No dump yet.',
};

function showPane(id, result, empty = '') {
  const pane = $(id);
  const checked = result !== null && !result.tooLarge;
  if (!checked) {
    pane.textContent = result === null ? UNAVAILABLE : 'Too large for the page.';
  } else {
    pane.replaceChildren(...result.pieces.map((piece) => {
      const text = piece.text.replaceAll(MARKER, SHOWN_MARKER);
      if (piece.stream === 'stdout') return document.createTextNode(text);
      const span = document.createElement('span');
      span.className = 'stderr';
      span.textContent = text;
      return span;
    }));
    if (result.truncated) pane.append('\n(Cut at the page\u2019s limit.)');
  }
  pane.dataset.status = checked ? String(result.status) : '';
  pane.dataset.empty = empty;
}

// The panes of a run that stopped: each option would add nothing, and the
// command line would end with the run's own status. No status when the text
// was not run.
function stoppedPane(id) {
  showPane(id, { status: state.result ? state.result.status : '', pieces: [] }, EMPTY.stopped);
}

const ran = () => state.result && state.result.status === 0;

function showWarnings() {
  if (!state.core.features.warnings) return;
  if (!ran()) {
    stoppedPane('warnings');
    return;
  }
  showPane('warnings', state.core.warnings(), EMPTY.warnings);
}

function showVectors() {
  if (!state.core.features.vectors) return;
  const text = $('vector-input').value;
  if (text === '') {
    showPane('vectors', { status: '', pieces: [] }, EMPTY.vectors);
  } else if (!ran()) {
    stoppedPane('vectors');
  } else {
    showPane('vectors', state.core.testVectors(text, fileName('VEC')));
  }
}

function showVerification() {
  if (!state.core.features.verify) return;
  if (state.dump === null) {
    showPane('verify-report', { status: '', pieces: [] }, EMPTY.dump);
  } else if (!ran()) {
    stoppedPane('verify-report');
  } else {
    showPane('verify-report', state.core.verify(state.dump.bytes, state.dump.name));
  }
}

function showChecks() {
  showWarnings();
  showVectors();
  showVerification();
}

async function takeDump(file) {
  if (!file) return;
  state.dump = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  $('dump-name').textContent = `${file.name}, ${state.dump.bytes.length} bytes`;
  showVerification();
}

function setUpChecks() {
  const { features } = state.core;
  if (!features.warnings) showPane('warnings', null);
  if (!features.vectors) {
    showPane('vectors', null);
    $('vector-input').disabled = true;
  }
  if (!features.verify) {
    showPane('verify-report', null);
    $('verify-file').disabled = true;
    $('verify-drop').classList.add('unavailable');
  }
  $('vector-input').addEventListener('input', () => showVectors());
  $('verify-file').addEventListener('change', (e) => takeDump(e.target.files[0]));
  const drop = $('verify-drop');
  drop.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    if (features.verify) takeDump(e.dataTransfer.files[0]);
  });
}

// ---- Examples and files -----------------------------------------------------------
// An example's own test vectors, NAME.vec beside it; '' when it has none.
async function exampleVectors(name) {
  const response = await fetch(`examples/${encodeURIComponent(name)}.vec`);
  return response.ok ? response.text() : '';
}

async function loadExample(name) {
  const response = await fetch(`examples/${encodeURIComponent(name)}.equ`);
  if (!response.ok) throw new Error(`examples/${name}.equ: ${response.status}`);
  const text = await response.text();
  $('vector-input').value = await exampleVectors(name);
  state.editor.text = text;
  state.bytewise = false;
  $('name').value = name.toUpperCase();
  $('type').value = '0';
  showFileNames();
  runNow();
}

async function setUpExamples() {
  const select = $('example');
  const response = await fetch('examples/index.json');
  const names = response.ok ? await response.json() : [];
  select.replaceChildren(...names.map((name) => new Option(`${name}.equ`, name)));
  select.addEventListener('change', () => loadExample(select.value));
  const first = names.includes('sevenseg') ? 'sevenseg' : names[0];
  if (first) {
    select.value = first;
    await loadExample(first);
  } else {
    runNow();
  }
}

async function openFile(file) {
  if (!file) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  try {
    state.editor.text = strictUtf8.decode(bytes);
    state.bytewise = false;
  } catch {
    state.editor.text = Array.from(bytes, (b) => String.fromCharCode(b)).join('');
    state.bytewise = true;
  }
  $('name').value = file.name.slice(0, 12);
  $('type').value = '0';
  showFileNames();
  runNow();
}

// ---- Start ----------------------------------------------------------------------------
async function start() {
  state.core = await loadCore();
  state.editor = new MarkedEditor($('equations'), $('editor-marks-text'));
  const type = $('type');
  for (const t of state.core.types) {
    const option = new Option(t.name, String(t.index));
    option.dataset.argument = t.text;
    type.append(option);
  }

  buildMapControls();
  setUpChecks();
  $('equations').addEventListener('input', requestRun);
  type.addEventListener('change', runNow);
  $('name').addEventListener('input', () => {
    showFileNames();
    showVectors(); // the vectors' reports name their file
  });
  $('open-file').addEventListener('change', (e) => openFile(e.target.files[0]));
  $('download-hex').addEventListener('click', () => download(state.result.hex, fileName('HEX')));
  $('download-bin').addEventListener('click', () => download(state.result.image, fileName('BIN')));
  $('chip-map').addEventListener('mousemove', showChipHover);

  await setUpExamples();
  $('load-state').textContent = 'Ready.';
  document.documentElement.dataset.state = 'ready';
}

start().catch((error) => {
  $('load-state').textContent = `The core could not be loaded (${error.message}). Serve this folder over HTTP.`;
  document.documentElement.dataset.state = 'failed';
});
