// The user's work is never lost: the text, name, type and vectors kept in
// the browser's storage as they change and restored on load; a text that
// was edited is replaced (by an example, a file, a new design) only after
// the user agreed in the page's dialog, and through the editing commands,
// so that Ctrl+Z in the editor brings it back; and a text that came from an
// example becomes the user's own once edited.
import { UNTITLED, showFileNames } from './files.js';
import { followDependencies } from './map-panel.js';
import { runNow } from './run.js';
import { $, state } from './state.js';

const STORAGE_KEY = 'tavilorn-work';
const SAVE_DELAY_MS = 300;

// ---- The browser's storage ---------------------------------------------------------
let saveTimer = 0;

function saveNow() {
  clearTimeout(saveTimer);
  saveTimer = 0;
  const text = state.editor.text;
  const vectors = state.vectorEditor.text;
  const work = {
    text,
    vectors,
    bytewise: state.bytewise,
    name: $('name').value,
    nameChosen: state.nameChosen,
    type: $('type').value,
    origin: state.origin,
    vectorsOf: state.vectorsOf?.name ?? null,
    // Whether text and vectors are still as they came, so that a replacement
    // after a reload asks as it would have asked before.
    textAsCame: text === state.pristine.text,
    vectorsAsCame: vectors === state.pristine.vectors,
  };
  // Said only when it fails: the line stays as it is while one types.
  const kept = $('load-state');
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify(work));
    kept.textContent = 'Ready.';
  } catch {
    kept.textContent = 'Ready. This text is too large to be kept in the browser: download it.';
  }
}

// Keeps the work soon; at once when the page is left.
export function saveWork() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(saveNow, SAVE_DELAY_MS);
}

// Restores the kept work into the page; false when there is none.
// example(name) is the bundled example of that name, if any.
export function restoreWork(example) {
  let work = null;
  try {
    work = JSON.parse(localStorage.getItem(STORAGE_KEY));
  } catch {
    work = null;
  }
  if (!work || typeof work.text !== 'string') return false;
  state.bytewise = Boolean(work.bytewise);
  state.editor.text = work.text;
  state.vectorEditor.text = typeof work.vectors === 'string' ? work.vectors : '';
  $('name').value = typeof work.name === 'string' ? work.name : UNTITLED;
  state.nameChosen = Boolean(work.nameChosen);
  const type = $('type');
  if ([...type.options].some((o) => o.value === work.type)) type.value = work.type;
  const from = work.origin ? example(work.origin) : null;
  state.origin = from && from.equations === work.text ? from.name : null;
  state.pristine = state.origin
    ? {
        text: from.equations,
        vectors: from.vectors,
        name: from.name.toUpperCase(),
        origin: from.name,
      }
    : {
        text: work.textAsCame ? work.text : null,
        vectors: work.vectorsAsCame ? state.vectorEditor.text : null,
      };
  const vectorsOf = work.vectorsOf ? example(work.vectorsOf) : null;
  state.vectorsOf = vectorsOf && vectorsOf.vectors === state.vectorEditor.text ? vectorsOf : null;
  $('example').value = state.origin ?? '';
  return true;
}

// ---- Replacing the work ---------------------------------------------------------------
// Whether there is anything the user would lose: text or vectors changed
// since they came, and not empty.
export function edited() {
  const changed = (text, pristine) => text !== pristine && text.trim() !== '';
  return (
    changed(state.editor.text, state.pristine.text) ||
    changed(state.vectorEditor.text, state.pristine.vectors)
  );
}

// Asks in the page's dialog whether the edited work may be replaced by
// what (a phrase: "the example glue.equ"); true at once when nothing was
// edited. Escape keeps the text.
export function mayReplace(what) {
  if (!edited()) return Promise.resolve(true);
  const dialog = $('confirm-replace');
  dialog.querySelector('.confirm-what').textContent = what;
  return new Promise((resolve) => {
    const done = (replace) => {
      $('keep-text').onclick = null;
      $('replace-text').onclick = null;
      dialog.oncancel = null;
      dialog.close();
      resolve(replace);
    };
    $('keep-text').onclick = () => done(false);
    $('replace-text').onclick = () => done(true);
    dialog.oncancel = (event) => {
      event.preventDefault();
      done(false);
    };
    dialog.showModal();
    $('keep-text').focus();
  });
}

let replacing = false;
// Whether an input event comes from a replacement, not from the user.
export const isReplacing = () => replacing;

// Puts value into an editor as one edit of the editing commands, so that
// the editor's undo brings back what it held; the focus goes back where it was.
function replaceText(editor, value) {
  const area = editor.textarea;
  if (area.value === value) return;
  const focused = document.activeElement;
  replacing = true;
  area.focus({ preventScroll: true });
  area.select();
  const done =
    value === ''
      ? document.execCommand('delete')
      : document.execCommand('insertText', false, value);
  if (!done || area.value !== value) area.value = value;
  replacing = false;
  area.setSelectionRange(0, 0);
  area.scrollTop = 0;
  area.scrollLeft = 0;
  if (focused === area) return;
  if (focused && focused !== document.body) focused.focus({ preventScroll: true });
  else area.blur();
}

// Replaces the work with a design: { text, vectors, name, origin (an
// example's name or null), bytewise, type (a type index, or undefined to
// keep the type chosen) }, and runs it.
export function replaceWork(design) {
  state.bytewise = design.bytewise;
  // The textarea holds line ends as LF, as the page documents.
  // The browser keeps one list of edits for the page: the equations go
  // last, so that Ctrl+Z in the editor brings them back first.
  replaceText(state.vectorEditor, design.vectors.replace(/\r\n?/g, '\n'));
  replaceText(state.editor, design.text.replace(/\r\n?/g, '\n'));
  state.origin = design.origin;
  state.pristine = {
    text: state.editor.text,
    vectors: state.vectorEditor.text,
    name: design.name,
    origin: design.origin,
  };
  state.vectorsOf = design.origin
    ? { name: design.origin, equations: state.editor.text, vectors: state.vectorEditor.text }
    : null;
  state.nameChosen = false;
  followDependencies();
  $('name').value = design.name;
  $('example').value = design.origin ?? '';
  if (design.type !== undefined) $('type').value = String(design.type);
  showFileNames();
  runNow();
}

// ---- Edits --------------------------------------------------------------------------
// The equations edited by the user: a text that came from an example is the
// user's own (UNTITLED, unless named) until it is that example's again, and
// an example's vectors go once nothing of the example's equations is left.
export function equationsEdited() {
  const text = state.editor.text;
  const example = state.pristine.origin ?? null;
  if (example) {
    const asCame = text === state.pristine.text;
    state.origin = asCame ? example : null;
    if (!state.nameChosen) $('name').value = asCame ? state.pristine.name : UNTITLED;
    $('example').value = state.origin ?? '';
  }
  if (state.vectorsOf && !sharesALine(text, state.vectorsOf.equations)) {
    state.vectorEditor.text = '';
    state.vectorsOf = null;
  }
  showFileNames();
}

// Whether a holds any equation line of b.
function sharesALine(a, b) {
  const lines = new Set(
    b
      .split('\n')
      .map((l) => l.trim())
      .filter((l) => /^[Oo]/.test(l)),
  );
  return a.split('\n').some((l) => lines.has(l.trim()));
}

export function vectorsEdited() {
  state.vectorsOf = null;
}

export function nameEdited() {
  state.nameChosen = true;
  showFileNames();
}

// Keeps the work whenever the page is left or hidden.
export function setUpSaving() {
  window.addEventListener('pagehide', saveNow);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) saveNow();
  });
}
