// The further checks' panes: what --warn, --test and --verify add to the
// command line's output for the last run, what each found (for the status
// line and the marks), and the inputs of the last two (the vectors typed,
// the dump dropped or chosen). It alone writes state.findings and
// state.dump.
import { characterAtColumn } from './editor.js';
import { fileName } from './files.js';
import { $, shownText, state } from './state.js';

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
  const checked = !result.tooLarge;
  if (!checked) {
    pane.textContent = 'Too large for the page.';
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

// Each check returns what it found for the status line: null when it did
// not run, else { status } and its counts.
function showWarnings() {
  if (!ran()) {
    stoppedPane('warnings');
    return null;
  }
  const result = state.core.warnings();
  showPane('warnings', result, EMPTY.warnings);
  return result;
}

// Marks the vector file's reported places in the vector box.
function markVectors(places = []) {
  const lines = state.vectorEditor.text.split('\n');
  state.vectorEditor.mark(
    places.map(({ line, column }) => ({
      line,
      character: column > 0 ? characterAtColumn(lines[line - 1] ?? '', column) : 0,
    })),
  );
}

// The vectors pane for the vectors typed and the last run.
function showVectors() {
  const text = state.vectorEditor.text;
  let result = null;
  if (text === '') {
    showPane('vectors', { status: '', pieces: [] }, EMPTY.vectors);
  } else if (!ran()) {
    stoppedPane('vectors');
  } else {
    result = state.core.testVectors(text, fileName('VEC'));
    showPane('vectors', result);
  }
  markVectors(result?.places);
  return result;
}

function showVerification() {
  if (state.dump === null) {
    showPane('verify-report', { status: '', pieces: [] }, EMPTY.dump);
  } else if (!ran()) {
    stoppedPane('verify-report');
  } else {
    const result = state.core.verify(state.dump.bytes, state.dump.name);
    showPane('verify-report', result);
    return result;
  }
  return null;
}

// The check steps of one run, in order: each brings its pane up to date
// with the last run and keeps what it found in state.findings.
export const CHECK_STEPS = [
  () => {
    state.findings = { warnings: showWarnings() };
  },
  () => {
    state.findings.vectors = showVectors();
  },
  () => {
    state.findings.verify = showVerification();
  },
];

// What the checks found is forgotten until a new run's steps find it again.
export function forgetFindings() {
  state.findings = null;
}

// The vectors pane again, and what it found, for vectors or a name changed
// since the last run's steps.
export function showVectorsAgain() {
  state.findings = { ...state.findings, vectors: showVectors() };
}

async function takeDump(file) {
  if (!file) return;
  state.dump = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  $('dump-name').textContent = `${file.name}, ${state.dump.bytes.length} bytes`;
  state.findings = { ...state.findings, verify: showVerification() };
}

// The dump's inputs wired to its pane; once, after the core loaded.
// changed() is called after the dump changed and its pane was shown.
export function setUpChecks(changed) {
  const verifyFile = $('verify-file');
  verifyFile.addEventListener('change', async (e) => {
    await takeDump(e.target.files[0]);
    changed();
  });
  const drop = $('verify-drop');
  drop.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', async (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    // The file field names no earlier file once a dump is dropped.
    verifyFile.value = '';
    await takeDump(e.dataTransfer.files[0]);
    changed();
  });
}
