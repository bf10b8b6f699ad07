// Warnings and notes about a translated equation file: what the tool will do
// that the author may not have meant. They are written after the listing,
// from the work area of a clean run and the equation file's text read a
// second time, and they never change the image.
//
// Per statement, in file order, each statement's lines in this order:
//   `O9 is not an output of the EPROM: its equation changes no byte`   (O8..O14)
//   `A13 is not an input of a 2764: it reads 0`        (each such input, lowest first)
//   `O1 is evaluated as X, not as Y as usual precedence reads it; they differ at 0x0002`
//   `O3 is 1 at every address`                         (O0..O7, not a plain constant)
// then the notes about the whole chip:
//   `no equation for O6, O7: they stay 1`
//   `no output depends on A9, A10`
//
// X is the tool's grouping, read from the statement's tokens, Y the textbook
// reading of its text (usual_reading.h), both written as render_tree writes
// them; the address is the lowest at which their values differ, four
// upper-case hexadecimal digits. An equation for O8..O14 is not compared
// (it has no bit to compare). A plain constant is an equation whose tokens
// are one constant, in parentheses or not (`0`, `(1)`).
//
// Each warning is one line, `  Warning: TEXT`, or with DiagStyle::GNU
// `FILE:LINE:COLUMN: warning: TEXT` at the statement's output name; each
// note `  Note: TEXT`, or with DiagStyle::GNU `FILE: note: TEXT`, as a note
// is about no place in the file.
#pragma once

#include "diagnostics.h"

#include "streams.h"
#include "workarea.h"

struct WarningTotals {
    unsigned warnings;  // warning lines written
    unsigned notes;     // note lines written
    // Every check was made and every line written. False when the text
    // could not be read to its end, when it is not the text the buffer was
    // translated from (a statement, output or input out of step), when the
    // work area holds no clean run, or when a write on err failed; without
    // the checks no line at all is written.
    bool complete;
};

// Writes the warnings and notes of a run whose translation had no error and
// whose image is computed: work holds the buffer, eprom_size and rom_image.
// text reads the equation file from its start; file is its name as the
// GNU-style lines give it. Reads the text to its end before it writes
// anything; changes nothing in work.
WarningTotals report_warnings(const WorkArea& work, platform::TextReader& text, const char* file,
                              DiagStyle style, platform::OutSink& err);
