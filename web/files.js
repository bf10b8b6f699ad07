// The equation file and the files the run makes: the text as the bytes the
// core reads, the command line's names of the files, and their downloads.
import { $, state } from './state.js';

// The bytes a character takes in the file: as UTF-8, or one for a character
// below 256 when the text is taken byte by byte.
export function byteSize(codePoint) {
  if (state.bytewise && codePoint < 256) return 1;
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// The equation file's content for the core: the text, or its bytes.
export function equationContent() {
  const text = state.editor.text;
  if (!state.bytewise) return text;
  const parts = [];
  for (const character of text) {
    const code = character.codePointAt(0);
    parts.push(code < 256 ? Uint8Array.of(code) : new TextEncoder().encode(character));
  }
  const bytes = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    bytes.set(p, at);
    at += p.length;
  }
  return bytes;
}

// ---- Names -------------------------------------------------------------------------
// The longest name argument the command line takes, and the longest it
// tries with .EQU appended.
const NAME_LIMIT = 12;
const SHORT_NAME = 8;
export const UNTITLED = 'UNTITLED';

// The command line's reading of the name field: the argument upper-cased;
// the equation file it reads; what stops it, if anything ('too long',
// 'hex'); and the stem its files are named after (the name up to its
// extension's dot).
export function nameReading(value = $('name').value) {
  const argument = value.trim().toUpperCase() || UNTITLED;
  const dot = argument.lastIndexOf('.');
  const stem = dot > 0 ? argument.slice(0, dot) : argument;
  let problem = '';
  if (argument.length > NAME_LIMIT) problem = 'too long';
  else if (dot > 0 && argument.slice(dot) === '.HEX') problem = 'hex';
  const short = dot <= 0 && argument.length <= SHORT_NAME;
  return { argument, stem, problem, equations: short ? `${argument}.EQU` : argument, short };
}

// The command line's naming: upper case, the extension replaced.
export function fileName(extension) {
  return `${nameReading().stem}.${extension}`;
}

// What the command line does with the name, in one sentence.
function nameSentence(reading) {
  const { argument, problem, equations, short } = reading;
  const files = `${fileName('HEX')} (and ${fileName('BIN')} with --bin)`;
  if (problem === 'too long') {
    return (
      `${argument} has ${argument.length} characters: the command line takes at most ` +
      `${NAME_LIMIT} and stops with \u201cEquation filename too long.\u201d Rename the file ` +
      `(${argument.slice(0, SHORT_NAME)}.EQU, say); the downloads here keep the whole name.`
    );
  }
  if (problem === 'hex') {
    return `The command line refuses a name ending in .HEX (\u201cEquation filename contains .HEX .\u201d).`;
  }
  const reads = short ? `${equations} (or ${argument} when there is none)` : equations;
  return `The command line given ${argument} reads ${reads} and writes ${files}.`;
}

// Shows the names of the files wherever the page names them.
export function showFileNames() {
  const reading = nameReading();
  for (const [id, extension] of [
    ['download-hex', 'HEX'],
    ['download-bin', 'BIN'],
    ['download-vec', 'VEC'],
  ]) {
    $(id).querySelector('.file-name').textContent = fileName(extension);
  }
  $('download-equ').querySelector('.file-name').textContent = reading.equations;
  $('file-names').textContent = nameSentence(reading);
  $('name-help').dataset.problem = reading.problem;
  $('vector-name').textContent = fileName('VEC');
}

// ---- Files ----------------------------------------------------------------------------
// The downloads of the image and the checksum line: offered after a
// complete run only. The equations and the vectors are always offered.
export function showFiles(result) {
  const ready = result.status === 0 && result.image.length > 0;
  $('download-hex').disabled = !ready;
  $('download-bin').disabled = !ready;
  $('checksum').textContent = ready ? result.checksum.trim() : '\u2014';
}

// Hands the bytes to the browser as a download of that name.
export function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// The downloads' buttons wired; once.
export function setUpDownloads() {
  $('download-hex').addEventListener('click', () => download(state.result.hex, fileName('HEX')));
  $('download-bin').addEventListener('click', () => download(state.result.image, fileName('BIN')));
  $('download-equ').addEventListener('click', () =>
    download(equationContent(), nameReading().equations),
  );
  $('download-vec').addEventListener('click', () =>
    download(state.vectorEditor.text, fileName('VEC')),
  );
}
