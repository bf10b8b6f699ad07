// The page: the core loaded, the editors and every panel set up and wired
// to the live run, and the work kept in the browser restored.
import { setUpChipMap } from './chip-map.js';
import { compileModule, loadCore } from './core.js';
import { MarkedEditor } from './editor.js';
import { setUpChecks, showVectorsAgain } from './checks.js';
import { setUpDecompile } from './decompile.js';
import { newDesign, openFile, setUpExamples } from './examples.js';
import { setUpDownloads, showFileNames } from './files.js';
import { buildMapControls } from './map-panel.js';
import { inTypingWindows, onRunDone, requestRun, runNow, showCheckedVerdict } from './run.js';
import { $, state } from './state.js';
import { EXTENDED_LANGUAGE, showLanguage, showPartLines } from './syntax-card.js';
import {
  equationsEdited,
  isReplacing,
  nameEdited,
  redoReplacement,
  saveWork,
  setUpSaving,
  vectorsEdited,
} from './work.js';

async function start() {
  const wasm = await compileModule();
  state.core = await loadCore(wasm);
  state.editor = new MarkedEditor($('equations'), $('editor-marks-text'), {
    gutter: $('equations').parentElement.querySelector('.editor-gutter-lines'),
  });
  // The vectors' reports cite their lines: the box numbers them too.
  state.vectorEditor = new MarkedEditor(
    $('vector-input'),
    document.querySelector('.vector-marks-text'),
    { gutter: $('vector-input').parentElement.querySelector('.editor-gutter-lines') },
  );
  const type = $('type');
  // The types by the language their runs read: Auto and the classic types
  // the 1992 language, the parts the extended one.
  const parts = document.createElement('optgroup');
  parts.label = EXTENDED_LANGUAGE;
  for (const t of state.core.types) {
    const option = new Option(t.name, String(t.index));
    option.dataset.argument = t.text;
    (t.language.extended ? parts : $('classic-types')).append(option);
  }
  type.append(parts);

  showLanguage(state.core.fileLanguage);
  showPartLines(state.core.types, state.core.fileLanguage);
  buildMapControls();
  setUpChipMap();
  setUpChecks(showCheckedVerdict);
  setUpDecompile(wasm);
  setUpDownloads();
  onRunDone(saveWork);
  $('equations').addEventListener('beforeinput', redoReplacement);
  $('equations').addEventListener('input', (event) => {
    if (isReplacing()) return;
    equationsEdited(event.inputType);
    requestRun();
  });
  const checkVectors = inTypingWindows(() => {
    showVectorsAgain();
    showCheckedVerdict();
  });
  $('vector-input').addEventListener('input', () => {
    if (isReplacing()) return;
    vectorsEdited();
    checkVectors();
  });
  type.addEventListener('change', runNow);
  $('name').addEventListener('input', () => {
    nameEdited();
    // The vectors' reports name their file.
    showVectorsAgain();
    showCheckedVerdict();
  });
  $('open-file').addEventListener('change', (e) => openFile(e.target.files[0]));
  // A file dropped on the editor opens as a file chosen does; dragged text
  // is the textarea's own.
  const editorBox = $('equations').parentElement;
  const carriesFile = (e) => e.dataTransfer?.types.includes('Files');
  editorBox.addEventListener('dragover', (e) => {
    if (carriesFile(e)) e.preventDefault();
  });
  editorBox.addEventListener('drop', (e) => {
    if (!carriesFile(e)) return;
    e.preventDefault();
    openFile(e.dataTransfer.files[0]);
  });
  $('new').addEventListener('click', newDesign);

  // On a phone the card starts closed, so that the listing is not far below.
  if (window.matchMedia('(max-width: 480px)').matches) $('syntax-card').open = false;
  setUpExamples();
  setUpSaving();
  showFileNames();
  $('load-state').textContent = 'Ready.';
  document.documentElement.dataset.state = 'ready';
  // Kept for reopening offline, where the browser offers it (https, localhost).
  navigator.serviceWorker?.register('service-worker.js').catch(() => {});
}

start().catch((error) => {
  $('load-state').textContent =
    `The core could not be loaded (${error.message}). Serve this folder over HTTP.`;
  document.documentElement.dataset.state = 'failed';
});
