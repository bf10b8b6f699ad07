// Texts from elsewhere: the example designs served beside the page (with
// their test vectors) and a file opened from the user's disk.
import { showFileNames } from './files.js';
import { runNow } from './run.js';
import { $, state } from './state.js';

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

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

// Fills the example list from the site's examples/index.json and loads the
// first (sevenseg when there is one), or runs the empty editor without one.
export async function setUpExamples() {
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

// Takes an opened file into the editor and runs it: as UTF-8 when it is,
// else one character a byte, so that the core reads its very bytes.
export async function openFile(file) {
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
