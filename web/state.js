// What the parts of the page share: the page's elements by id, and one
// state of the page (the core, the editor, the last run and the user's
// choices), set up by app.js and read and changed by the panels.
import { MARKER } from './core.js';
import { INPUT_COUNT } from './maps.js';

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
  result: null,
  runs: 0,
  output: 0,
  mapLines: 11, // the inputs of the chip the maps were last drawn for
  // Rows A3 A2 and columns A1 A0 at first: a hexadecimal digit on A3..A0.
  inputs: Array.from({ length: INPUT_COUNT }, (_, n) => ({
    role: n < 2 ? 'columns' : n < 4 ? 'rows' : 'fixed',
    level: 0,
  })),
  dump: null, // { name, bytes }: the dump to verify
  // How the editor's text becomes the file's bytes: UTF-8, or one byte a
  // character for an opened file that is not UTF-8, so that its bytes reach
  // the core as the command line would read them.
  bytewise: false,
};
