// The core as WebAssembly, seen from the page: a run of an equation text as
// the command line runs a file with that content, the further checks, and
// decompiling a dump. Every answer is copied out of the module's memory,
// which the next call overwrites.
import createTavilorn from './tavilorn.js';

// The byte the error report puts under the offending character; the
// messages pane shows it.
export const MARKER = '\x17';

const decoder = new TextDecoder();
const encoder = new TextEncoder();

// web_pane_piece_stream's answers.
const STDOUT = 1;
const STDERR = 2;
const PANE_TRUNCATED = 4; // a bit of web_truncated()
const DECOMPILE_TRUNCATED = 8; // another

// The module's code, compiled once: the page's instance and the decompile
// worker's are made from it, so that a worker needs no fetch of its own.
export const compileModule = () =>
  WebAssembly.compileStreaming(fetch(new URL('./tavilorn.wasm', import.meta.url)));

// An instance of the core, made from the compiled module (see compileModule).
export async function loadCore(wasm) {
  const m = await createTavilorn({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
      return {};
    },
  });
  const heap = () => m.HEAPU8;
  const bytesAt = (pointer, length) =>
    heap().slice(pointer >>> 0, (pointer >>> 0) + (length >>> 0));
  const textAt = (pointer, length) => decoder.decode(bytesAt(pointer, length));
  const cString = (pointer) => {
    const start = pointer >>> 0;
    let end = start;
    while (heap()[end] !== 0) end += 1;
    return decoder.decode(heap().subarray(start, end));
  };

  // Puts text (a string, as UTF-8) or bytes into one of the input buffers;
  // returns the byte count, or -1 when they do not fit.
  const put = (pointer, capacity, content) => {
    const room = heap().subarray(pointer >>> 0, (pointer >>> 0) + (capacity >>> 0));
    if (typeof content === 'string') {
      const { read, written } = encoder.encodeInto(content, room);
      return read === content.length ? written : -1;
    }
    if (content.length > room.length) return -1;
    room.set(content);
    return content.length;
  };

  // What a text run with the type of that index (0: from the file) may
  // hold, as the run applies it: { extended (a --chip run, which reads
  // names, fields, LETs, tables and statements over lines), highestInput,
  // highestOutput (the highest n of An and On), dataWidth (the outputs O0
  // up to it reach the chip), lineLimit (characters of a statement's line
  // with its end), nestingLimit (levels of the operator stack, one of them
  // the statement's) }.
  const languageOf = (i) => ({
    extended: m._web_language_extended(i) === 1,
    highestInput: m._web_language_highest_input(i) >>> 0,
    highestOutput: m._web_language_highest_output(i) >>> 0,
    dataWidth: m._web_language_data_width(i) >>> 0,
    lineLimit: m._web_language_line_limit(i) >>> 0,
    nestingLimit: m._web_language_nesting_limit(i) >>> 0,
  });

  // The types of the selector: { index, text (the argument), name (the
  // listing's), part (the part number), size, width (bits of a data word),
  // inputs (address inputs), chip (run as --chip=NAME), language (of its
  // runs) }.
  const types = [];
  for (let i = 1; i <= m._web_type_count(); i += 1) {
    const text = cString(m._web_type_text(i));
    const chip = text.startsWith('--chip=');
    types.push({
      index: i,
      text,
      name: cString(m._web_type_name(i)),
      part: chip ? text.slice('--chip='.length) : text.slice(1),
      size: m._web_type_size(i) >>> 0,
      width: m._web_type_width(i) >>> 0,
      inputs: m._web_type_inputs(i) >>> 0,
      chip,
      language: languageOf(i),
    });
  }

  // What a check added to the command line's output: each stream, and both
  // in the order written, as pieces { stream: 'stdout' | 'stderr', text }.
  const paneResult = (status) => {
    const out = bytesAt(m._web_pane_stdout(), m._web_pane_stdout_length());
    const err = bytesAt(m._web_pane_stderr(), m._web_pane_stderr_length());
    const pieces = [];
    const at = { [STDOUT]: 0, [STDERR]: 0 };
    const count = m._web_pane_piece_count() >>> 0;
    for (let i = 0; i < count; i += 1) {
      const stream = m._web_pane_piece_stream(i);
      const length = m._web_pane_piece_length(i) >>> 0;
      const bytes = stream === STDOUT ? out : err;
      pieces.push({
        stream: stream === STDOUT ? 'stdout' : 'stderr',
        text: decoder.decode(bytes.subarray(at[stream], at[stream] + length)),
      });
      at[stream] += length;
    }
    // The order not kept: one stream, then the other.
    if (count === 0) {
      if (out.length) pieces.push({ stream: 'stdout', text: decoder.decode(out) });
      if (err.length) pieces.push({ stream: 'stderr', text: decoder.decode(err) });
    }
    return {
      status,
      stdout: decoder.decode(out),
      stderr: decoder.decode(err),
      pieces,
      truncated: (m._web_truncated() & PANE_TRUNCATED) !== 0,
    };
  };

  // The name the check's reports give the second input, as the command line
  // is given it; cut to what the module's buffer holds.
  // A NUL-terminated text into a buffer of that capacity, cut to fit.
  const putString = (pointer, capacity, text) => {
    const room = heap().subarray(pointer >>> 0, (pointer >>> 0) + (capacity >>> 0) - 1);
    const { written } = encoder.encodeInto(text, room);
    heap()[(pointer >>> 0) + written] = 0;
  };
  const putName = (name) => putString(m._web_aux_name(), m._web_aux_name_capacity(), name);

  // A further check on bytes or text put into the second input buffer.
  const checkOn = (entry, content, name) => {
    const length = put(m._web_aux_input(), m._web_aux_input_capacity(), content);
    if (length < 0) return { tooLarge: true };
    putName(name);
    return paneResult(entry(m._web_aux_input(), length));
  };

  // What the last check of --warn found: the counts, and the warnings about
  // each statement of the run (in the order of run().statements).
  const warningFindings = () => {
    const count = m._web_statement_count() >>> 0;
    return {
      warnings: m._web_warning_count() >>> 0,
      notes: m._web_note_count() >>> 0,
      statementWarnings: Array.from(
        { length: count },
        (_, i) => m._web_statement_warnings(i) >>> 0,
      ),
      // The first warnings' texts, each with the statement it is about.
      texts: Array.from({ length: m._web_warning_text_count() >>> 0 }, (_, i) => ({
        statement: m._web_warning_statement(i) >>> 0,
        text: cString(m._web_warning_text(i)),
      })),
    };
  };

  // What the last check of --test found: the totals, and the places of its
  // reports in the vector file, { line, column } (column 0: the whole line).
  const vectorFindings = () => {
    const count = m._web_vector_place_count() >>> 0;
    return {
      passed: m._web_vectors_passed() >>> 0,
      failed: m._web_vectors_failed() >>> 0,
      errors: m._web_vector_errors() >>> 0,
      places: Array.from({ length: count }, (_, i) => ({
        line: m._web_vector_place_line(i) >>> 0,
        column: m._web_vector_place_column(i) >>> 0,
      })),
    };
  };

  // The equation errors of the last run as the translator reported them, in
  // text order: { line, column, offset, code, message }. The offset counts
  // bytes of the text handed in; the message is the report's, trimmed.
  const messages = new Map();
  const messageOf = (code) => {
    if (!messages.has(code)) messages.set(code, cString(m._web_error_message(code)).trim());
    return messages.get(code);
  };
  const runErrors = () => {
    const errors = [];
    const count = m._web_error_count() >>> 0;
    for (let i = 0; i < count; i += 1) {
      const code = m._web_error_code(i);
      errors.push({
        line: m._web_error_line(i) >>> 0,
        column: m._web_error_column(i) >>> 0,
        offset: m._web_error_offset(i) >>> 0,
        code,
        message: messageOf(code),
      });
    }
    return errors;
  };

  // The statements translated without an error, in text order: { output,
  // line, start, end }, start and end the byte offsets of the 'O' and of
  // the ';' or line end that ended it.
  const runStatements = () => {
    const statements = [];
    const count = m._web_statement_count() >>> 0;
    for (let i = 0; i < count; i += 1) {
      statements.push({
        output: m._web_statement_output(i) >>> 0,
        line: m._web_statement_line(i) >>> 0,
        start: m._web_statement_start(i) >>> 0,
        end: m._web_statement_end(i) >>> 0,
      });
    }
    return statements;
  };

  // The names the last run's text declared, in their order: { name, kind
  // ('input' | 'output' | 'field' | 'let'), outputs (its lines are
  // outputs), lines [{ line, negated }] (a field's most significant
  // first), declared (its text line), used }.
  const KINDS = ['input', 'output', 'field', 'let'];
  const runNames = () =>
    Array.from({ length: m._web_name_count() >>> 0 }, (_, i) => ({
      name: cString(m._web_name_text(i)),
      kind: KINDS[m._web_name_kind(i)],
      outputs: m._web_name_outputs(i) === 1,
      lines: Array.from({ length: m._web_name_width(i) >>> 0 }, (_, k) => ({
        line: m._web_name_line(i, k) >>> 0,
        negated: m._web_name_negated(i, k) === 1,
      })),
      declared: m._web_name_declared(i) >>> 0,
      used: m._web_name_used(i) === 1,
    }));

  // The language of each run, by its type index.
  const languages = [languageOf(0), ...types.map((t) => t.language)];

  return {
    types,
    // The language of a run from the file, a classic one whatever its type
    // line chooses.
    fileLanguage: languages[0],
    // The language of a run with the type of that index.
    languageOf: (typeIndex) => languages[typeIndex] ?? languages[0],
    inputCapacity: m._web_input_capacity() >>> 0,
    // The bytes of the module's memory now: its start, until decompiling
    // grows it.
    memoryBytes: () => heap().length,

    // The run of the text with the type (0: from the file): { status,
    // stdout, stderr, truncated, hex, image, width, language, checksum,
    // errors, statements, names }, or null when the text does not fit the module's
    // input buffer. width is the bits of the image's data words: 16 for a
    // 16-bit part, else 8 (a type from the file is a classic one); language
    // what the run applies (see languageOf).
    run(text, typeIndex) {
      const length = put(m._web_input(), m._web_input_capacity(), text);
      if (length < 0) return null;
      const status = m._web_run(m._web_input(), length, typeIndex);
      return {
        status,
        width: types.find((t) => t.index === typeIndex)?.width ?? 8,
        language: languages[typeIndex],
        stdout: textAt(m._web_stdout(), m._web_stdout_length()),
        stderr: textAt(m._web_stderr(), m._web_stderr_length()),
        truncated: m._web_truncated() >>> 0,
        hex: bytesAt(m._web_hex(), m._web_hex_length()),
        image: bytesAt(m._web_image(), m._web_image_length()),
        checksum: cString(m._web_checksum()),
        errors: runErrors(),
        statements: runStatements(),
        names: runNames(),
      };
    },

    // The further checks, each on the last run, the vectors and the dump
    // under the name the command line would be given: { status, stdout,
    // stderr, pieces, truncated }, or { tooLarge } when the input does not
    // fit. The warnings add { warnings, notes, statementWarnings, texts } and
    // the vectors { passed, failed, errors, places }.
    warnings: () => ({ ...paneResult(m._web_warnings()), ...warningFindings() }),
    testVectors: (text, name) => {
      const result = checkOn(m._web_test, text, name);
      return result.tooLarge ? result : { ...result, ...vectorFindings() };
    },
    verify: (bytes, name) => checkOn(m._web_verify, bytes, name),

    // --decompile of the dump (bytes) under its name, read as the type
    // (0: by its size), with --dont-care=dontCare unless that is '': { status, text (the equation file), notes (standard
    // error), proven, fits, part (the selector index of the part read, 0 for
    // none), runType (the type to run the text with), truncated }, or {
    // tooLarge } when the dump does not fit. Independent of the runs; it
    // allocates, and may take long: the page runs it in a worker's instance
    // (decompile-worker.js).
    decompile(bytes, name, typeIndex, dontCare = '') {
      const length = put(m._web_aux_input(), m._web_aux_input_capacity(), bytes);
      if (length < 0) return { tooLarge: true };
      putName(name);
      putString(m._web_dont_care(), m._web_dont_care_capacity(), dontCare);
      const status = m._web_decompile(m._web_aux_input(), length, typeIndex);
      return {
        status,
        text: textAt(m._web_decompile_text(), m._web_decompile_text_length()),
        notes: textAt(m._web_pane_stderr(), m._web_pane_stderr_length()),
        proven: m._web_decompile_proven() === 1,
        fits: m._web_decompile_fits() === 1,
        part: m._web_decompile_part(),
        runType: m._web_decompile_run_type(),
        truncated: (m._web_truncated() & DECOMPILE_TRUNCATED) !== 0,
      };
    },
  };
}
