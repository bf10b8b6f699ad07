// What the parts of the page share: the page's elements by id, and one
// state of the page (the core, the editors, the last run, the user's
// choices and where the work came from), set up by app.js and read and
// changed by the panels.
import { MARKER } from './core.js';

// The page's element with that id.
export const $ = (id) => document.getElementById(id);

// How a code page 437 console shows the marker byte of an error report.
const SHOWN_MARKER = '\u21a8';
// The tool's text as a console shows it.
export const shownText = (text) => text.replaceAll(MARKER, SHOWN_MARKER);

// The page's state, one for the whole page.
export const state = {
  core: null,
  editor: null,
  vectorEditor: null,
  result: null,
  // The last run that made an image (its result), and its run count: the
  // maps keep showing its image, marked stale, while the text has an error.
  lastImage: null,
  lastImageRun: 0,
  runs: 0,
  // What the checks of the last run found (see checks.js), or null.
  findings: null,
  output: 0,
  mapLines: 0, // the inputs of the chip the maps were last drawn for
  // Rows and columns follow the inputs the output depends on until the user
  // chooses them.
  rolesChosen: false,
  inputs: [], // each input's { role, level }, made by map-panel.js
  chipAt: -1, // the address the chip map's cursor or pointer is on, -1 none
  dump: null, // { name, bytes }: the dump to verify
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
