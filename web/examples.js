// Texts from elsewhere: the example designs bundled into the page (with
// their test vectors), a file opened from the user's disk, and a new,
// empty design. Each replaces the work only as work.js allows.
import EXAMPLES from './example-files.js';
import { UNTITLED } from './files.js';
import { runNow } from './run.js';
import { $, state } from './state.js';
import { mayReplace, replaceWork, restoreWork } from './work.js';

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

// The bundled example of that name, or undefined.
export const exampleNamed = (name) => EXAMPLES.find((e) => e.name === name);

// The type an example is for: the part its header (the comment and
// directive lines before its first statement) names as "--chip=NAME", else
// Auto, so that its own type line holds.
function typeOfExample(example) {
  for (const line of example.equations.split('\n')) {
    const trimmed = line.trim();
    if (trimmed !== '' && !trimmed.startsWith(';') && !trimmed.startsWith('/')) break;
    const named = /--chip=([^\s:;,]+)/i.exec(trimmed);
    if (!named) continue;
    const part = named[1].toUpperCase();
    const type = state.core.types.find((t) => t.chip && t.part.toUpperCase() === part);
    if (type) return type.index;
  }
  return 0;
}

// An example brings its own vectors and the type it is for.
function takeExample(example) {
  replaceWork({
    text: example.equations,
    vectors: example.vectors,
    name: example.name.toUpperCase(),
    origin: example.name,
    bytewise: false,
    type: typeOfExample(example),
  });
}

async function chooseExample(name) {
  const example = exampleNamed(name);
  const select = $('example');
  if (!example || !(await mayReplace(`the example ${name}.equ`))) {
    select.value = state.origin ?? '';
    return;
  }
  takeExample(example);
}

// Fills the example list: "(your design)", shown while the text is the
// user's, then the examples. The work kept in the browser comes back, or
// else the first example (sevenseg when there is one) is loaded.
export function setUpExamples() {
  const select = $('example');
  const yours = new Option('(your design)', '');
  yours.disabled = true;
  select.replaceChildren(yours, ...EXAMPLES.map((e) => new Option(`${e.name}.equ`, e.name)));
  // A closed select changes on every arrow key: a change refused puts it back.
  select.addEventListener('change', () => chooseExample(select.value));
  if (restoreWork(exampleNamed)) {
    runNow();
    return;
  }
  const first = exampleNamed('sevenseg') ?? EXAMPLES[0];
  if (first) {
    takeExample(first);
  } else {
    select.value = '';
    runNow();
  }
}

// Takes an opened file (any file: the tool reads any name) into the editor
// and runs it: as UTF-8 when it is, else one character a byte, so that the
// core reads its very bytes. The type chosen stays.
export async function openFile(file) {
  if (!file) return;
  const picker = $('open-file');
  if (!(await mayReplace(`the file ${file.name}`))) {
    picker.value = '';
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  let text;
  let bytewise = false;
  try {
    text = strictUtf8.decode(bytes);
  } catch {
    text = Array.from(bytes, (b) => String.fromCharCode(b)).join('');
    bytewise = true;
  }
  replaceWork({ text, vectors: '', name: file.name, origin: null, bytewise });
  picker.value = '';
}

// A new, empty design: no vectors, the name UNTITLED, the type chosen stays.
export async function newDesign() {
  if (!(await mayReplace('a new, empty design'))) return;
  replaceWork({ text: '', vectors: '', name: UNTITLED, origin: null, bytewise: false });
}
