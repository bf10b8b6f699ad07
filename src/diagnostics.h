// Diagnostics in the form editors read: "FILE:LINE:COLUMN: KIND: TEXT",
// "FILE:LINE: TEXT" and "FILE: KIND: TEXT". Lines count from 1, each ended
// by a LF, a CR LF or a lone CR; columns count from 1 with tab stops every 8
// columns. The one place counter of the readers that report places, and the
// one wording of an unexpected character. Every module that reports a
// place in a file, or a file as a whole, writes it through here.
#pragma once

#include "streams.h"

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

// The place of each character read, by the rule above: every LF (a CR LF
// arrives from TextReader as one) and every lone CR ends a line, and the end
// of the text stands just after its last character.
struct PlaceCounter {
    TextPlace last{1, 1};  // of the character counted last
    TextPlace next{1, 1};  // of the character to be counted next

    // Counts c, a character or TextReader::END_OF_TEXT.
    void count(int c) {
        last = next;
        if (c == platform::TextReader::END_OF_TEXT) return;
        if (platform::is_line_end(c)) {
            next = TextPlace{next.line + 1, 1};
        } else {
            next.column = next_column(next.column, static_cast<char>(c));
        }
    }
};

// Writes a file's name as given on the command line, printable: each
// control character (0x00 to 0x1F, 0x7F) as an escape, \t, \n, \r or \xNN
// (two upper-case hexadecimal digits), so that the name never splits a line
// nor reaches the terminal as a command; every other byte as it is. Returns
// false when the write failed.
bool put_printable(platform::OutSink& out, const char* name);

// How a report writes the name of the file it is about: as the run found
// it (the equation file), or printable (put_printable: a vector file, a
// dump, named as given).
enum class FileName : unsigned char { AS_FOUND, PRINTABLE };

// Writes "FILE:LINE:COLUMN: KIND: TEXT\n" on err; TEXT is written with its
// leading and trailing blanks trimmed and each run of blanks inside it as
// one space. Returns false when the write failed.
bool put_diagnostic(platform::OutSink& err, const char* file, TextPlace place, const char* kind,
                    const char* text, FileName form = FileName::AS_FOUND);

// Writes "FILE:LINE: TEXT\n" on err, for a report about a whole line.
bool put_line_diagnostic(platform::OutSink& err, const char* file, unsigned line, const char* text,
                         FileName form = FileName::AS_FOUND);

// Writes "FILE: KIND: TEXT\n" on err, for a report about no place in the
// file.
bool put_file_diagnostic(platform::OutSink& err, const char* file, const char* kind,
                         const char* text, FileName form = FileName::AS_FOUND);

// What a report says of a character that stands where it may not: "unexpected
// 'c'" for a printable character, "unexpected character 0xNN" for any other
// (c a byte, 0 to 255).
struct UnexpectedText {
    char text[32];
};
UnexpectedText unexpected_character(int c);
