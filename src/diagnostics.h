// Diagnostics in the form editors read: "FILE:LINE:COLUMN: KIND: TEXT".
// Lines count from 1, each ended by a LF, a CR LF or a lone CR; columns
// count from 1 with tab stops every 8 columns. Every module that reports a
// place in a file writes it through here.
#pragma once

namespace platform {
class OutSink;
}

// How equation errors and warnings are reported.
enum class DiagStyle : unsigned char {
    PLAIN,  // the tool's own reports only
    GNU,    // each also gets a "FILE:LINE:COLUMN: KIND: TEXT" line
};

// A place in a text file, both counts from 1.
struct TextPlace {
    unsigned line;
    unsigned column;
};

// The column of the character that follows c when c stands at column.
constexpr unsigned next_column(unsigned column, char c) {
    return c == '\t' ? ((column - 1) / 8 + 1) * 8 + 1 : column + 1;
}

// Writes "FILE:LINE:COLUMN: KIND: TEXT\n" on err; TEXT is written with its
// leading and trailing blanks trimmed and each run of blanks inside it as
// one space. Returns false when the write failed.
bool put_diagnostic(platform::OutSink& err, const char* file, TextPlace place, const char* kind,
                    const char* text);

// Writes "FILE:LINE: TEXT\n" on err, for a report about a whole line.
bool put_line_diagnostic(platform::OutSink& err, const char* file, unsigned line, const char* text);
