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

// ---- The browser's storage ---------------------------------------------------------
// Each tab keeps its work in a slot of its own, keyed by the tab's id (kept
// in the tab's session storage, so that a reload finds it) and the design's
// id (a design taken from another tab's slot keeps its id, so that either
// tab hears when the other changes it). A page opened anew takes the design
// edited last; the last designs kept, one slot for each, can be reopened.
const SLOT_PREFIX = 'tavilorn-work:';
const OLD_KEY = 'tavilorn-work'; // the one slot of the page before slots were kept per tab
const KEPT_DESIGNS = 8;
const SAVE_DELAY_MS = 300;

const newId = () => `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}`;

let tabId = '';
let workId = newId();
// The work as last saved, or as restored, and when it last changed.
let saved = { content: '', editedAt: 0 };
let saves = 0;
let otherSaves = 0;
let exampleOf = () => null;
let saveTimer = 0;

const slotKey = () => `${SLOT_PREFIX}${tabId}:${workId}`;

function readSlot(key) {
  try {
    const work = JSON.parse(localStorage.getItem(key));
    return work && typeof work.text === 'string' ? work : null;
  } catch {
    return null;
  }
}

// The designs kept, [{ key, work }], the one edited last first.
function keptSlots() {
  const keys = [];
  try {
    for (let i = 0; i < localStorage.length; i += 1) {
      const key = localStorage.key(i);
      if (key.startsWith(SLOT_PREFIX) || key === OLD_KEY) keys.push(key);
    }
  } catch {
    return [];
  }
  return keys
    .map((key) => ({ key, work: readSlot(key) }))
    .filter((slot) => slot.work)
    .sort((a, b) => (b.work.editedAt ?? 0) - (a.work.editedAt ?? 0));
}

// The versions kept, one slot for each text and name: the one edited last first.
function keptDesigns() {
  const seen = new Set();
  return keptSlots().filter(({ work }) => {
    const version = JSON.stringify([work.name, work.text]);
    if (seen.has(version)) return false;
    seen.add(version);
    return true;
  });
}

// Drops the slots beyond the last KEPT_DESIGNS edited, never this tab's.
function forgetOldDesigns() {
  for (const { key } of keptSlots().slice(KEPT_DESIGNS)) {
    if (key !== slotKey()) localStorage.removeItem(key);
  }
}

function removeSlot(key) {
  try {
    localStorage.removeItem(key);
  } catch {
    // Storage denied: nothing was kept.
  }
}

const dateOf = (time) =>
  new Date(time).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });

// The list of the designs kept, but for the work this tab holds.
function showKeptDesigns() {
  const select = $('recent');
  const text = state.editor.text;
  const name = $('name').value;
  const designs = keptDesigns().filter(
    ({ key, work }) => key !== slotKey() && (work.text !== text || work.name !== name),
  );
  const head = new Option(designs.length ? 'Reopen a design kept\u2026' : '(none kept)', '');
  head.disabled = true;
  select.replaceChildren(
    head,
    ...designs.map(
      ({ key, work }) =>
        new Option(`${work.name || UNTITLED} \u2014 ${dateOf(work.editedAt ?? 0)}`, key),
    ),
  );
  select.value = '';
}

function currentWork() {
  const text = state.editor.text;
  const vectors = state.vectorEditor.text;
  return {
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
}

function saveNow() {
  clearTimeout(saveTimer);
  saveTimer = 0;
  const work = currentWork();
  const content = JSON.stringify(work);
  if (content !== saved.content) saved = { content, editedAt: Date.now() };
  // Said only while it fails, under the status line.
  const kept = $('kept-state');
  try {
    localStorage.setItem(slotKey(), JSON.stringify({ ...work, workId, editedAt: saved.editedAt }));
    forgetOldDesigns();
    kept.hidden = true;
  } catch (error) {
    kept.textContent =
      error?.name === 'QuotaExceededError'
        ? 'The browser\u2019s storage for this page is full, so it cannot keep your work: download it.'
        : 'The browser does not let this page keep your work: download it.';
    kept.hidden = false;
  }
  try {
    sessionStorage.setItem('tavilorn-slot', slotKey());
  } catch {
    // A reload then takes the design edited last.
  }
  saves += 1;
  document.documentElement.dataset.saved = String(saves);
  showKeptDesigns();
}

// Keeps the work soon; at once when the page is left.
export function saveWork() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(saveNow, SAVE_DELAY_MS);
}

// Where the work came from, as the kept work says, for a text just put into
// the editor: the example it still is, the text and vectors as they came.
function takeOrigin(work) {
  state.nameChosen = Boolean(work.nameChosen);
  const from = work.origin ? exampleOf(work.origin) : null;
  state.origin = from && from.equations === work.text ? from.name : null;
  state.pristine = state.origin
    ? {
        text: from.equations,
        vectors: from.vectors,
        name: from.name.toUpperCase(),
        origin: from.name,
      }
    : {
        text: work.textAsCame ? state.editor.text : null,
        vectors: work.vectorsAsCame ? state.vectorEditor.text : null,
      };
  const vectorsOf = work.vectorsOf ? exampleOf(work.vectorsOf) : null;
  state.vectorsOf = vectorsOf && vectorsOf.vectors === state.vectorEditor.text ? vectorsOf : null;
  $('example').value = state.origin ?? '';
}

const knownType = (type) => [...$('type').options].some((o) => o.value === type);

// Restores the kept work into the page: this tab's own after a reload, else
// the design edited last; false when there is none. example(name) is the
// bundled example of that name, if any.
export function restoreWork(example) {
  exampleOf = example;
  try {
    tabId = sessionStorage.getItem('tavilorn-tab') ?? '';
    if (!tabId) {
      tabId = newId();
      sessionStorage.setItem('tavilorn-tab', tabId);
    }
  } catch {
    tabId = newId();
  }
  let own = null;
  try {
    own = sessionStorage.getItem('tavilorn-slot');
  } catch {
    own = null;
  }
  const slot = (own && readSlot(own) ? { key: own, work: readSlot(own) } : null) ?? keptSlots()[0];
  if (!slot) return false;
  const { work } = slot;
  workId = work.workId ?? newId();
  if (slot.key === OLD_KEY) removeSlot(OLD_KEY);
  state.bytewise = Boolean(work.bytewise);
  state.editor.text = work.text;
  state.vectorEditor.text = typeof work.vectors === 'string' ? work.vectors : '';
  $('name').value = typeof work.name === 'string' ? work.name : UNTITLED;
  if (knownType(work.type)) $('type').value = work.type;
  takeOrigin(work);
  saved = { content: JSON.stringify(currentWork()), editedAt: work.editedAt ?? 0 };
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

// The work is about to be replaced by a kept design ({ workId }), or by a
// new one (kept undefined): work that was edited stays in its slot, work as
// it came goes.
function leaveDesign(kept) {
  if (kept?.workId !== workId) {
    if (edited()) saveNow();
    else removeSlot(slotKey());
    workId = kept?.workId ?? newId();
  }
  saved = { content: '', editedAt: 0 };
}

// Replaces the work with a design: { text, vectors, name, origin (an
// example's name or null), bytewise, type (a type index, or undefined to
// keep the type chosen), kept (the kept work it is, if it is one) }, and
// runs it.
export function replaceWork(design) {
  leaveDesign(design.kept);
  const before = snapshot();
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
  replacements.push({ before, after: snapshot() });
  if (replacements.length > REPLACEMENTS_KEPT) replacements.shift();
  runNow();
}

// ---- Undo and redo of a replacement -------------------------------------------------
// The editor's undo brings a replaced text back, and its redo the text that
// replaced it; the rest of the work (the name, the vectors, the type, where
// it came from) follows from what each replacement replaced and put.
const REPLACEMENTS_KEPT = 32;
const replacements = [];

function snapshot() {
  return {
    text: state.editor.text,
    vectors: state.vectorEditor.text,
    name: $('name').value,
    type: $('type').value,
    nameChosen: state.nameChosen,
    origin: state.origin,
    pristine: state.pristine,
    vectorsOf: state.vectorsOf,
    bytewise: state.bytewise,
  };
}

// After an undo (side 'before') or a redo ('after') of the editor: the work
// of the replacement whose text the editor now holds; false when none is.
function undidReplacement(side) {
  const text = state.editor.text;
  const found = replacements.findLast((r) => r[side].text === text);
  if (!found) return false;
  undone = side === 'before' ? found : null;
  takeSnapshot(found[side]);
  return true;
}

function takeSnapshot(work) {
  if (state.vectorEditor.text !== work.vectors) state.vectorEditor.text = work.vectors;
  $('name').value = work.name;
  $('type').value = work.type;
  state.nameChosen = work.nameChosen;
  state.origin = work.origin;
  state.pristine = work.pristine;
  state.vectorsOf = work.vectorsOf;
  state.bytewise = work.bytewise;
  $('example').value = state.origin ?? '';
  followDependencies();
  showFileNames();
}

// The browser's own redo of a replacement does not always give its text
// back whole: the redo of the replacement the last undo brought back is
// made here, as the replacement was made.
let undone = null;
export function redoReplacement(event) {
  if (event.inputType !== 'historyRedo' || !undone) return;
  const replacement = undone;
  undone = null;
  if (state.editor.text !== replacement.before.text) return;
  event.preventDefault();
  replaceText(state.editor, replacement.after.text);
  takeSnapshot(replacement.after);
  runNow();
}

// ---- Edits --------------------------------------------------------------------------
// The equations edited by the user (inputType: the input event's): a text that came from an example is the
// user's own (UNTITLED, unless named) until it is that example's again, and
// an example's vectors go once nothing of the example's equations is left.
export function equationsEdited(inputType = '') {
  if (inputType === 'historyUndo' && undidReplacement('before')) return;
  if (inputType === 'historyRedo' && undidReplacement('after')) return;
  undone = null;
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

// ---- Other tabs and the designs kept ------------------------------------------------
// A kept work put into the editor (undoable), where it came from as it says.
function takeWork(work) {
  replaceWork({
    text: work.text,
    vectors: typeof work.vectors === 'string' ? work.vectors : '',
    name: typeof work.name === 'string' ? work.name : UNTITLED,
    origin: null,
    bytewise: Boolean(work.bytewise),
    type: knownType(work.type) ? work.type : undefined,
    kept: work,
  });
  takeOrigin(work);
  saved = { content: JSON.stringify(currentWork()), editedAt: work.editedAt ?? 0 };
  showFileNames();
}

let otherVersion = null; // the other tab's work of this design, while the line asks

function showOtherVersion(work) {
  otherVersion = work;
  $('other-tab').hidden = work === null;
}

// Another tab kept its work: the list follows, and when it changed this
// tab's design, the line above the editor asks which version to go on with.
function heardOtherTab(event) {
  if (event.key === null || !event.key.startsWith(SLOT_PREFIX) || event.key === slotKey()) return;
  showKeptDesigns();
  let work = null;
  try {
    work = JSON.parse(event.newValue);
  } catch {
    work = null;
  }
  if (work && typeof work.text === 'string' && work.workId === workId) {
    const ours = currentWork();
    const same = ['text', 'vectors', 'name', 'type'].every((f) => work[f] === ours[f]);
    if (!same) showOtherVersion(work);
  }
  otherSaves += 1;
  document.documentElement.dataset.otherSaves = String(otherSaves);
}

// This tab's version goes on as a design of its own; the other stays kept.
function keepThisVersion() {
  const old = slotKey();
  workId = newId();
  saveNow();
  removeSlot(old);
  showOtherVersion(null);
}

function takeOtherVersion() {
  const work = otherVersion;
  showOtherVersion(null);
  if (work) takeWork(work);
}

async function reopenDesign(select) {
  const key = select.value;
  const work = readSlot(key);
  select.value = '';
  if (!work) return;
  const what = `the design ${work.name || UNTITLED} kept ${dateOf(work.editedAt ?? 0)}`;
  if (await mayReplace(what)) takeWork(work);
}

// Keeps the work whenever the page is left or hidden, hears the other tabs,
// and offers the designs kept.
export function setUpSaving() {
  window.addEventListener('pagehide', saveNow);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) saveNow();
  });
  window.addEventListener('storage', heardOtherTab);
  $('take-other').addEventListener('click', takeOtherVersion);
  $('keep-this').addEventListener('click', keepThisVersion);
  const recent = $('recent');
  recent.addEventListener('change', () => reopenDesign(recent));
  showKeptDesigns();
}
