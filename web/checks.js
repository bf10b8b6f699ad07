// The further checks' panes: what --warn, --test and --verify add to the
// command line's output for the last run, and the inputs of the last two
// (the vectors typed, the dump dropped or chosen).
import { fileName } from './files.js';
import { $, shownText, state } from './state.js';

const UNAVAILABLE = 'Not available in this build.';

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
    pane.replaceChildren(
      ...result.pieces.map((piece) => {
        const text = shownText(piece.text);
        if (piece.stream === 'stdout') return document.createTextNode(text);
        const span = document.createElement('span');
        span.className = 'stderr';
        span.textContent = text;
        return span;
      }),
    );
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

// The vectors pane for the vectors typed and the last run.
export function showVectors() {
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

// Every check pane brought up to date with the last run.
export function showChecks() {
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

// The panes of the checks this build lacks marked unavailable, and the
// vectors and dump inputs wired to their panes; once, after the core loaded.
export function setUpChecks() {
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
