// The page: the core loaded, the editor and every panel set up and wired to
// the live run.
import { loadCore } from './core.js';
import { MarkedEditor } from './editor.js';
import { setUpChecks, showVectors } from './checks.js';
import { openFile, setUpExamples } from './examples.js';
import { download, fileName, showFileNames } from './files.js';
import { buildMapControls, showChipHover } from './map-panel.js';
import { requestRun, runNow } from './run.js';
import { $, state } from './state.js';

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
  $('load-state').textContent =
    `The core could not be loaded (${error.message}). Serve this folder over HTTP.`;
  document.documentElement.dataset.state = 'failed';
});
