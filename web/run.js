// The run of the editor's text: at once or at the end of the typing
// window, its listing, messages and status, the marks of its errors and the
// list of their places, and every panel brought up to date with it.
import { placesOfOffsets } from './editor.js';
import { showChecks } from './checks.js';
import { byteSize, equationContent, showFiles } from './files.js';
import { showMaps } from './map-panel.js';
import { $, shownText, state } from './state.js';

// A keystroke after a pause runs at once; keystrokes that follow within this
// window are run together once it ends, so a burst costs one run per window.
const RUN_WINDOW_MS = 40;

let windowTimer = 0;
let runPending = false;

// Whether a run is waiting for the window's end; the status shows it
// (data-pending), so that scripts can tell when the result is the text's.
function setPending(pending) {
  runPending = pending;
  $('status').dataset.pending = pending ? '1' : '0';
}

// Runs the text now, or at the end of the typing window when a run was
// made within it.
export function requestRun() {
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

// Runs the editor's text with the chosen type and shows the result in every
// panel; a text too long for the core leaves nothing to download or check.
export function runNow() {
  const result = state.core.run(equationContent(), Number($('type').value));
  state.runs += 1;
  if (result === null) {
    // Not run: nothing of an earlier text may be left to download or check.
    state.result = null;
    showFiles({ status: -1, image: [] });
    showMaps();
    showChecks();
    showStatus(
      `The text is longer than the page takes (${state.core.inputCapacity} bytes).`,
      'none',
    );
    return;
  }
  state.result = result;
  $('listing').textContent = result.stdout;
  $('messages').textContent = shownText(result.stderr);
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
