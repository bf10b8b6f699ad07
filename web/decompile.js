// The "From a chip" pane: a chip's dump, dropped or opened, given back as
// equations by the core's --decompile, in a worker of its own (see
// decompile-worker.js), with the addresses whose bytes do not matter as
// --dont-care takes them, the round trip's verdict and the notes; the
// equations go into the editor as work.js allows, with the type selector
// set so that the text runs as the dump's chip.
import { UNTITLED } from './files.js';
import { $, shownText, state } from './state.js';
import { mayReplace, replaceWork } from './work.js';

let dump = null; // { name, bytes }
let worker = null; // the worker of the decompile under way, or null
let spare = null; // the worker started for the next decompile: { worker, ready, failed }
let wasm = null; // the compiled module, handed to each worker
let found = null; // the last decompile's result, with the dump's name

const pane = () => $('decompile-pane');

// The pane's state for its styles and for a reader waiting on it: idle,
// running, done, failed or cancelled; data-ended counts the decompiles that
// ended (done, failed or cancelled).
function setState(name, verdict, kind) {
  pane().dataset.state = name;
  if (name !== 'running' && name !== 'idle') {
    pane().dataset.ended = String(Number(pane().dataset.ended ?? 0) + 1);
  }
  const line = $('decompile-verdict');
  line.textContent = verdict;
  line.dataset.verdict = kind;
  const running = name === 'running';
  $('decompile-cancel').hidden = !running;
  $('decompile-run').disabled = running || dump === null;
  $('decompile-chip').disabled = running;
  $('decompile-dont-care').disabled = running;
  $('decompile-use').disabled = running || !usable();
}

// A text to put into the editor: one there is, and whole (a text cut at the
// page's limit is not the tool's).
const usable = () => Boolean(found?.text) && !found.truncated;

const typeOf = (index) => state.core.types.find((t) => t.index === index);
const seconds = (ms) => `${(ms / 1000).toFixed(ms < 1000 ? 2 : 1)} s`;

// The verdict of a decompile, in one sentence, and its kind.
function verdictOf(result) {
  if (result.tooLarge) return ['The dump is too large for the page.', 'failed'];
  const part = typeOf(result.part)?.part;
  if (!part) return ['Not decompiled: see the message below.', 'failed'];
  const time = ` (${part}, ${seconds(result.ms)})`;
  if (result.proven) {
    const bytes = typeOf(result.part).size;
    return [`Proven: the equations compile to the same ${bytes} bytes${time}.`, 'proven'];
  }
  if (!result.fits) {
    return [`Not proven: the equations do not fit, see the notes${time}.`, 'unfit'];
  }
  return [`A fault of the tool: the equations do not give the dump back${time}.`, 'failed'];
}

function showResult(result) {
  found = result.tooLarge ? null : { ...result, name: dump.name };
  $('decompile-text').textContent = found
    ? found.text + (found.truncated ? '\n(Cut at the page\u2019s limit.)' : '')
    : '';
  $('decompile-notes').textContent = found ? shownText(found.notes) : '';
  $('decompile-notes').dataset.status = found ? String(found.status) : '';
  setState('done', ...verdictOf(result));
}

// Ends the decompile under way, if any.
function stop() {
  if (worker === null) return;
  worker.terminate();
  worker = null;
}

function clearResult() {
  found = null;
  $('decompile-text').textContent = '';
  $('decompile-notes').textContent = '';
  $('decompile-notes').dataset.status = '';
}

// A worker for the next decompile, started now so that its scripts are
// loaded ahead of need (and the page can decompile offline): its module
// instance is made only when it is given a dump. The pane's data-worker
// says whether it is loading, ready or failed to start.
function startSpare() {
  const started = {
    worker: new Worker(new URL('./decompile-worker.js', import.meta.url), { type: 'module' }),
    ready: false,
    failed: false,
  };
  const said = (what) => {
    if (spare === started) pane().dataset.worker = what;
  };
  started.worker.addEventListener('message', ({ data }) => {
    if (!data.ready) return;
    started.ready = true;
    said('ready');
  });
  started.worker.addEventListener('error', (event) => {
    if (started.ready) return;
    event.preventDefault();
    started.failed = true;
    said('failed');
  });
  spare = started;
  said('loading');
}

// Decompiles the dump as the chip chosen, in the worker started for it, and
// starts the next; whatever it does, the page's own instance and work stay
// as they are.
function decompile() {
  if (dump === null) return;
  stop();
  clearResult();
  const taken = spare;
  startSpare();
  const started = taken.worker;
  worker = started;
  const failed = (reason) => {
    if (worker !== started) return;
    stop();
    const why = taken.ready
      ? `The decompile failed (${reason}); the dump may need more memory than the browser gives.`
      : 'The decompile could not start: its worker did not load (is the page offline? reload it when online).';
    setState('failed', `${why} The page is unaffected.`, 'failed');
  };
  if (taken.failed) {
    failed('');
    return;
  }
  started.addEventListener('message', ({ data }) => {
    if (worker !== started || data.ready) return;
    if (data.failed !== undefined) {
      failed(data.failed);
      return;
    }
    stop();
    showResult(data);
  });
  started.addEventListener('error', (event) => {
    event.preventDefault();
    failed(event.message || 'the worker stopped');
  });
  started.addEventListener('messageerror', () => failed('its answer was lost'));
  started.postMessage({
    wasm,
    dump: dump.bytes,
    name: dump.name,
    type: Number($('decompile-chip').value),
    dontCare: $('decompile-dont-care').value,
  });
  setState('running', `Decompiling ${dump.name}\u2026`, 'running');
}

function cancel() {
  stop();
  clearResult();
  setState('cancelled', 'Cancelled: nothing was decompiled.', 'cancelled');
}

async function takeDump(file) {
  if (!file) return;
  dump = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  $('decompile-dump-name').textContent = `${file.name}, ${dump.bytes.length} bytes`;
  decompile();
}

// The dump's name without its extension, upper-cased, for the name field.
function designName(name) {
  const dot = name.lastIndexOf('.');
  const stem = (dot > 0 ? name.slice(0, dot) : name).trim().toUpperCase();
  return stem || UNTITLED;
}

// The equations into the editor, with the type they run as: Auto for a
// classic part, whose type line holds, else the part itself.
async function useEquations() {
  if (!usable() || !(await mayReplace(`the equations of ${found.name}`))) return;
  replaceWork({
    text: found.text,
    vectors: '',
    name: designName(found.name),
    origin: null,
    bytewise: false,
    type: found.runType,
  });
}

// The chip choice, the drop zone, the file field and the buttons wired, and
// the first worker started; once, after the core loaded from the compiled
// module (see compileModule in core.js).
export function setUpDecompile(compiled) {
  wasm = compiled;
  startSpare();
  const chip = $('decompile-chip');
  for (const t of state.core.types) chip.append(new Option(t.name, String(t.index)));
  setState('idle', 'No dump yet.', '');
  const file = $('decompile-file');
  file.addEventListener('change', (e) => takeDump(e.target.files[0]));
  chip.addEventListener('change', decompile);
  $('decompile-dont-care').addEventListener('change', decompile);
  $('decompile-run').addEventListener('click', decompile);
  $('decompile-cancel').addEventListener('click', cancel);
  $('decompile-use').addEventListener('click', useEquations);
  const drop = $('decompile-drop');
  drop.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    // The file field names no earlier file once a dump is dropped.
    file.value = '';
    takeDump(e.dataTransfer.files[0]);
  });
}
