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
// The command line's naming: upper case, the extension replaced.
export function fileName(extension) {
  const name = $('name').value.trim().toUpperCase() || 'TAVILORN';
  const dot = name.lastIndexOf('.');
  return `${dot > 0 ? name.slice(0, dot) : name}.${extension}`;
}

// Shows the names of the HEX, BIN and vector files wherever the page names them.
export function showFileNames() {
  const hex = fileName('HEX');
  const bin = fileName('BIN');
  $('download-hex').querySelector('.file-name').textContent = hex;
  $('download-bin').querySelector('.file-name').textContent = bin;
  $('file-names').textContent = `${hex} and ${bin}`;
  $('vector-name').textContent = fileName('VEC');
}

// ---- Files ----------------------------------------------------------------------------
// The downloads and the checksum line: offered after a complete run only.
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
