// The run of the editor's text: at once or at the end of the typing
// window, its listing, messages and status, the marks of its errors and the
// list of their places; then, each in a task of its own after the frame
// that shows the listing, the maps and the checks, and the verdict with
// their counts, the warned statements marked and listed.
import { CHECK_STEPS, forgetFindings } from './checks.js';
import { columnOf, placesOfOffsets } from './editor.js';
import { explainError } from './explain.js';
import { byteSize, equationContent, showFiles } from './files.js';
import { showMaps } from './map-panel.js';
import { showNames } from './names.js';
import { $, shownText, state } from './state.js';
import { showLanguage } from './syntax-card.js';

// A keystroke after a pause runs at once; keystrokes that follow within this
// window are run together once it ends, so a burst costs one run per window.
const RUN_WINDOW_MS = 40;

let stepsPending = false;
const windowsOpen = new Set(); // the calls of inTypingWindows whose window has not ended
const windowsWaiting = new Set(); // those (a run among them) still to come at its end
let afterRun = () => {};
let checks = 0; // the times a check's input changed and its pane was shown again

// Whether a run, its checks or a check of the vectors are still to come; the
// status shows it (data-pending), so that scripts can tell when the page
// shows the text's run in full.
function showPending() {
  const pending = stepsPending || windowsWaiting.size > 0;
  $('status').dataset.pending = pending ? '1' : '0';
}

// Whether a call now would wait for the end of a window; the status shows
// it (data-window), so that scripts can type at a pace the page runs at once.
function showWindows() {
  const open = windowsOpen.size > 0 ? '1' : '0';
  if ($('status').dataset.window !== open) $('status').dataset.window = open;
}

// fn is called after every run and its checks (the work is saved there).
export function onRunDone(fn) {
  afterRun = fn;
}

// fn, called as requestRun runs: at once after a pause, else once at the end
// of the window for every call within it.
export function inTypingWindows(fn) {
  let timer = 0;
  let again = false;
  const call = () => {
    if (timer) {
      again = true;
      windowsWaiting.add(call);
      showPending();
      return;
    }
    fn();
    windowsOpen.add(call);
    showWindows();
    timer = setTimeout(() => {
      timer = 0;
      windowsOpen.delete(call);
      if (again) {
        again = false;
        call();
        windowsWaiting.delete(call);
        showPending();
      }
      showWindows();
    }, RUN_WINDOW_MS);
  };
  return call;
}

// Runs the text now, or at the end of the typing window when a run was
// made within it.
export const requestRun = inTypingWindows(runNow);

// ---- The steps after the run -------------------------------------------------------
// Each step is a task of its own, the first after the next frame; a new
// run drops the steps of the last that have not been taken.
const channel = new MessageChannel();
let steps = [];
channel.port1.onmessage = () => {
  const step = steps.shift();
  if (step) step();
  if (steps.length) channel.port2.postMessage(0);
};

function takeSteps(list) {
  steps = list;
  stepsPending = true;
  showPending();
  // A hidden page draws no frames: its steps need not wait for one.
  if (document.hidden) channel.port2.postMessage(0);
  else requestAnimationFrame(() => channel.port2.postMessage(0));
}

// Runs the editor's text with the chosen type and shows the result in every
// panel; a text too long for the core leaves nothing to download or check.
export function runNow() {
  const result = state.core.run(equationContent(), Number($('type').value));
  state.runs += 1;
  state.result = result;
  forgetFindings();
  if (result === null) {
    // Not run: nothing of an earlier text may be left to download or check,
    // no mark or place of its errors; its listing and messages stay, marked
    // stale, and the line numbers are the text's own.
    showOutputsStale(true);
    state.editor.mark([]);
    showNotRun();
    showFiles({ status: -1, image: [] });
    showNames(null);
    showLanguage(state.core.languageOf(Number($('type').value)));
    showStatus(
      `The text is longer than the page takes (${state.core.inputCapacity} bytes).`,
      'none',
      'stopped',
    );
  } else {
    if (result.status === 0) state.lastImage = result;
    showOutputsStale(false);
    $('listing').textContent = result.stdout;
    $('messages').textContent = shownText(result.stderr);
    markEditor(result, []);
    showPlaces(result, []);
    showFiles(result);
    showNames(result);
    showLanguage(result.language);
    showVerdict(result, null);
  }
  takeSteps([showMaps, ...CHECK_STEPS, finishRun]);
}

// The Listing and Messages panes marked as the output of an earlier text,
// or not.
function showOutputsStale(stale) {
  for (const id of ['listing', 'messages']) {
    const pane = $(id);
    if (pane.classList.contains('stale') === stale) continue;
    pane.classList.toggle('stale', stale);
    $(`${id}-title`).querySelector('.stale-note').hidden = !stale;
  }
}

// The list of places of a text that was not run.
function showNotRun() {
  const none = document.createElement('li');
  none.className = 'none';
  none.textContent = 'Not run: the text is too long for the page.';
  $('error-places').replaceChildren(none);
}

// The last step: the verdict with what the checks found, the warned
// statements marked and listed.
function finishRun() {
  const { result, findings } = state;
  if (result) {
    const warned = warnedStatements(result, findings);
    markEditor(result, warned);
    showPlaces(result, warned, findings);
    showVerdict(result, findings);
  }
  stepsPending = false;
  showPending();
  afterRun();
}

// The status line again after a check's input changed (the vectors, the
// name, the dump); the status counts these (data-checked), so that scripts
// can tell when the page shows the change.
export function showCheckedVerdict() {
  checks += 1;
  $('status').dataset.checked = String(checks);
  if (state.result && !stepsPending) showVerdict(state.result, state.findings);
  afterRun();
}

// ---- Marks and places --------------------------------------------------------------
// The statements the warnings are about: { statement, count, from, to }.
function warnedStatements(result, findings) {
  const counts = findings?.warnings?.statementWarnings ?? [];
  const warned = result.statements
    .map((statement, i) => ({ statement, index: i, count: counts[i] ?? 0 }))
    .filter((w) => w.count > 0);
  const offsets = warned.flatMap((w) => [w.statement.start, w.statement.end]);
  const places = placesOfOffsets(state.editor.text, offsets, byteSize);
  return warned.map((w, i) => ({
    ...w,
    from: places[2 * i],
    to: places[2 * i + 1],
  }));
}

function markEditor(result, warned) {
  const offsets = result.errors.map((e) => e.offset);
  state.editor.mark(
    placesOfOffsets(state.editor.text, offsets, byteSize),
    warned,
    result.language.lineLimit,
  );
}

// The chip the text is run for, as the errors' sentences name it: the type
// chosen, else the file's type line, else the default.
function chipOfRun() {
  const types = state.core.types;
  const chosen = types.find((t) => String(t.index) === $('type').value);
  const typeLine = state.editor.text
    .split('\n')
    .find((line) => /^[ \t]*\/\S*27/.test(line) && types.some((t) => line.includes(t.text)));
  const fromFile = typeLine && types.find((t) => typeLine.includes(t.text));
  const type = chosen ?? fromFile ?? types.find((t) => t.text === '/2764');
  return { name: type.part, inputs: type.inputs, language: type.language };
}

function placeButton(line, column, text, place) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'link';
  button.dataset.line = String(line);
  button.dataset.column = String(column);
  button.textContent = `Line ${line}, column ${column}: ${text}`;
  button.addEventListener('click', () => state.editor.goTo(place));
  return button;
}

// The list of the marked places: each error with its message and a
// sentence of what it means here, each warned statement with its count.
function showPlaces(result, warned, findings) {
  const list = $('error-places');
  const lines = state.editor.text.split('\n');
  const run = result.errors.length
    ? {
        chip: chipOfRun(),
        parts: state.core.types.filter((t) => t.language.extended),
        language: result.language,
        names: state.core.fileLanguage,
        declared: result.names,
      }
    : null;
  const items = state.editor.places.map((place, i) => {
    const error = result.errors[i];
    const item = document.createElement('li');
    item.className = 'error';
    const column = error?.column ?? columnOf(lines[place.line - 1] ?? '', place.character);
    item.append(placeButton(place.line, column, error?.message ?? 'error', place));
    const sentence = error ? explainError(error.code, lines, place, run) : '';
    if (sentence) {
      const explain = document.createElement('span');
      explain.className = 'explain';
      explain.textContent = sentence;
      item.append(explain);
    }
    return item;
  });
  for (const w of warned) {
    const item = document.createElement('li');
    item.className = 'warning';
    const column = columnOf(lines[w.from.line - 1] ?? '', w.from.character);
    const texts = (findings?.warnings?.texts ?? []).filter((t) => t.statement === w.index);
    const what = texts.length
      ? texts.map((t) => t.text).join('; ')
      : `O${w.statement.output}, ${w.count} warning${w.count > 1 ? 's' : ''} (see Warnings and notes)`;
    item.append(placeButton(w.from.line, column, what, w.from));
    items.push(item);
  }
  if (items.length === 0) {
    const none = document.createElement('li');
    none.className = 'none';
    none.textContent = result.status === 0 ? 'No equation errors.' : 'No faulty equation lines.';
    items.push(none);
  }
  list.replaceChildren(...items);
}

// ---- The status line ------------------------------------------------------------------
function showStatus(text, exit, verdict) {
  const status = $('status');
  status.textContent = text;
  status.dataset.exit = exit;
  status.dataset.verdict = verdict;
  status.dataset.run = String(state.runs);
}

const counted = (n, one) => `${n} ${one}${n === 1 ? '' : 's'}`;

// What the checks found, for the status line: [text parts], and whether a
// check fails the run as its option would ('failed') or warns ('warned').
function checkVerdict(findings) {
  const parts = [];
  let verdict = 'clean';
  const warnings = findings.warnings;
  if (warnings) {
    parts.push(counted(warnings.warnings, 'warning'), counted(warnings.notes, 'note'));
    if (warnings.warnings > 0) verdict = 'warned';
  }
  const vectors = findings.vectors;
  if (vectors && vectors.passed !== undefined) {
    let text = `vectors ${vectors.passed}/${vectors.passed + vectors.failed} passed`;
    if (vectors.errors) text += `, ${counted(vectors.errors, 'malformed vector line')}`;
    parts.push(text);
  }
  if (vectors && vectors.status !== 0) verdict = 'failed';
  const verify = findings.verify;
  if (verify && !verify.tooLarge) {
    parts.push(verify.status === 0 ? 'the dump matches' : 'the dump differs');
    if (verify.status !== 0) verdict = 'failed';
  }
  return { parts, verdict };
}

function showVerdict(result, findings) {
  if (result.status !== 0) {
    const faults = result.errors.length;
    const where = faults ? `, ${counted(faults, 'faulty line')}` : '';
    let text = `Exit status ${result.status}: stopped${where}; nothing to burn.`;
    if (result.truncated) text += ' (Output cut at the page\u2019s limit.)';
    showStatus(text, String(result.status), 'stopped');
    return;
  }
  const chosen = state.core.types.find((t) => String(t.index) === $('type').value);
  const type = chosen ?? state.core.types.find((t) => !t.chip && t.size === result.image.length);
  let text = `Exit status 0: complete, ${result.image.length} bytes for a ${type ? type.name : '?'}`;
  let verdict = 'clean';
  if (findings === null) {
    text += ' \u2014 checking\u2026';
  } else {
    const checked = checkVerdict(findings);
    if (checked.parts.length) text += ` \u2014 ${checked.parts.join(', ')}`;
    text += '.';
    verdict = checked.verdict;
  }
  if (result.truncated) text += ' (Output cut at the page\u2019s limit.)';
  showStatus(text, '0', verdict);
}
