// What the parts of the page share: the page's elements by id, and one
// state of the page (the core, the editors, the last run, the user's
// choices and where the work came from), read by every part and each field
// written by one module alone, named beside it.
import { MARKER } from './core.js';

// The page's element with that id.
export const $ = (id) => document.getElementById(id);

// How a code page 437 console shows the marker byte of an error report.
const SHOWN_MARKER = '\u21a8';
// The tool's text as a console shows it.
export const shownText = (text) => text.replaceAll(MARKER, SHOWN_MARKER);

// The page's state, one for the whole page.
export const state = {
  // app.js: the core and the editors, once.
  core: null,
  editor: null,
  vectorEditor: null,
  // run.js: the last run (its result), and the count of runs.
  result: null,
  runs: 0,
  // run.js: the last run that made an image (its result): the maps keep
  // showing its image, marked stale, while the text has an error.
  lastImage: null,
  // checks.js: what the checks of the last run found, or null.
  findings: null,
  // map-panel.js: the output the maps show; the inputs of the chip the maps
  // were last drawn for; whether the user chose the rows and columns (until
  // then they follow the inputs the output depends on); each input's
  // { role, level }.
  output: 0,
  mapLines: 0,
  rolesChosen: false,
  inputs: [],
  // chip-map.js: the address the chip map's cursor or pointer is on, -1 none.
  chipAt: -1,
  // checks.js: { name, bytes }, the dump to verify.
  dump: null,
  // work.js, the rest:
  // How the editor's text becomes the file's bytes: UTF-8, or one byte a
  // character for an opened file that is not UTF-8, so that its bytes reach
  // the core as the command line would read them.
  bytewise: false,
  // Where the work came from: the example it still is (its name), or null
  // for the user's own design; and the text and vectors as they came (an
  // example, a file, a new design), to tell whether they were edited.
  origin: null,
  pristine: { text: '', vectors: '' },
  nameChosen: false, // the name was typed by the user
  // While the vectors are an example's, unedited: { name, equations,
  // vectors } of that example.
  vectorsOf: null,
};
