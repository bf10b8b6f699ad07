// The translate module: the equation language's grouping, whole files,
// every equation error with its report, directive lines and the execution
// buffer's capacity.
#include "translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "chips.h"
#include "evaluate.h"
#include "streams.h"
#include "support/expected_messages.h"
#include "support/files.h"
#include "support/line_ends.h"
#include "support/memory_streams.h"
#include "support/token_words.h"
#include "support/work_areas.h"
#include "tokens.h"
#include "workarea.h"

namespace {

using token_words::Bytes;

using expected::EXEC_OVERFLOW;
using expected::FATAL;
using expected::READ_FAILED;

// ---- Host stand-ins ---------------------------------------------------------

using streams::Source;
using streams::StringSink;

// ---- Token strings ----------------------------------------------------------

using token_words::tokens;
using token_words::words;

// A count of zero or less gives an empty string. filler depends on that for a statement without
// any "?1", where k is 0.
std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// ---- Running the translator ------------------------------------------------------

struct Options {
    // A size given here takes the place of the one initial_settings left. With part set as well
    // the part's size wins, because choose_chip runs after it.
    std::uint16_t eprom_size = EPROM_UNCHOSEN;  // a type from the command line
    // The source is told to fail at offset text.size(), so all the bytes of the text are delivered
    // before the error is met.
    bool read_error = false;                    // the source fails after its data
    // Runs after initial_settings and eprom_size are in place and before part is chosen. Being a
    // plain function pointer, it takes a lambda only when that captures nothing.
    void (*prepare)(WorkArea&) = nullptr;       // a change to the work area first
    // The result of find_chip is dereferenced unchecked, so the name must be one that find_chip
    // knows.
    const char* part = nullptr;                 // the part of a --chip run
    bool small_pieces = false;                  // the source reads a few bytes at a time
};

// What one run of the translator left behind. It owns its work area and holds copies of both
// output streams, since the sinks, the reader and the source are gone when translate returns.
struct Translation {
    std::unique_ptr<WorkArea> work = std::make_unique<WorkArea>();
    std::string out;
    std::string err;
    int result = -1;
};

// Sets up a work area as the options ask and runs the translator over the text. The order of the
// set-up matters: initial_settings comes first so that it cannot undo a later step, and the chip
// comes last so that its size and store are the ones in force.
Translation translate(const std::string& text, const Options& options = {}) {
    Translation t;
    initial_settings(*t.work);
    if (options.eprom_size != EPROM_UNCHOSEN) t.work->eprom_size = options.eprom_size;
    if (options.prepare != nullptr) options.prepare(*t.work);
    if (options.part != nullptr) choose_chip(*t.work, *find_chip(options.part));
    // Without read_error the source gets Source::NEVER as its failing place. With it the failure
    // lies just behind the last byte, so an empty text fails on the very first read.
    Source source(text, options.small_pieces ? Source::SMALL_PIECES : Source::WHOLE,
                  options.read_error ? text.size() : Source::NEVER);
    platform::TextReader reader(source);
    StringSink out;
    StringSink err;
    platform::Console console{out, err};
    t.result = translate_equations(*t.work, reader, console);
    t.out = out.text;
    t.err = err.text;
    return t;
}

// The defaults describe a translation without fault, type or title. The tests fill it by position
// as buffer, flags, size, title, err and result, so a field moved or put in between would silently
// change what the rows mean wherever the types still fit.
struct Expected {
    std::string buffer;  // token words from index 0
    std::uint16_t error_flags = 0;
    std::uint32_t eprom_size = EPROM_UNCHOSEN;
    std::string title;
    std::string err;
    int result = TRANSLATED;
};

// A translation without fault: only the buffer to compare.
Expected clean(const std::string& buffer) {
    // The remaining fields keep their defaults, so a run compared with this must also leave no
    // flag, no chosen type, no title and nothing on standard error.
    Expected e;
    e.buffer = buffer;
    return e;
}

// Compares everything the translator leaves behind in the run's store. A
// finished translation has EXEC_END at exec_index, the last word of the
// expected buffer; after an overflow or a stop exec_index lies just behind
// the expected bytes.
void expect_translation(const Translation& t, const Expected& e) {
    const WorkArea& work = *t.work;
    // The store is the one the run used, exec_buffer or chip_buffer, so the same comparison serves
    // classic and --chip runs.
    const ConstTokenStore store = token_store(work);
    Bytes expected = tokens(e.buffer);
    // An overflow also ends with TRANSLATED, so the result alone does not tell whether EXEC_END
    // was written; the flag has to be looked at too.
    bool finished = e.result == TRANSLATED && (e.error_flags & FLAG_EXEC_OVERFLOW) == 0;
    // "MARKER END" is two tokens and leaves exec_index 1, on the END. The stopped "MARKER 1
    // ASSIGN" is three tokens and leaves exec_index 3, one place behind the last token.
    std::size_t expected_index = finished ? expected.size() - 1 : expected.size();
    EXPECT_EQ(t.result, e.result);
    EXPECT_EQ(work.exec_index, expected_index);
    // Has to be an ASSERT: it leaves the function before the copy below could read beyond the
    // store. An overflowed classic buffer uses the bound fully, with EXEC_MARKER and 1496 tokens
    // in indexes 0 to 1496.
    ASSERT_LE(expected.size(), store.last_index + 1u);
    Bytes actual(store.tokens, store.tokens + expected.size());
    // Compared as words and not as bytes, so that a failure prints the two token strings in
    // readable form.
    EXPECT_EQ(words(actual), words(expected));
    EXPECT_EQ(work.error_flags, e.error_flags);
    EXPECT_EQ(work.eprom_size, e.eprom_size);
    EXPECT_EQ(std::string(work.title_text), e.title);
    EXPECT_EQ(t.err, e.err);
    EXPECT_EQ(t.out, "");
    // The guard lies behind exec_buffer, so unchanged bytes show that nothing was written past
    // index 1496. This is checked after errors, overflows and stops too.
    EXPECT_EQ(0, std::memcmp(work.exec_guard, EXEC_GUARD, EXEC_GUARD_SIZE)) << "guard bytes";
    // Only a faultless buffer has to follow the grammar. After an equation error the store keeps
    // pieces such as "1 ASSIGN EOS", which the walker refuses.
    if (e.result == TRANSLATED && e.error_flags == 0) {
        EXPECT_TRUE(exec_buffer_well_formed(work)) << words(actual);
    }
}

// report_text uses the error code as an index into this table, so a code without an entry would
// read beyond its end.
static_assert(std::size(expected::EQUATION_ERRORS) == EQUATION_ERROR_COUNT,
              "one expected message for every equation error");

// One equation error on standard error: the echo, width spaces and the
// marker byte, the message.
struct Report {
    // The offending line as the report repeats it, without the space that the report puts in front
    // of it.
    std::string echo;
    // Since the echo starts with one space, this is the offending character's place in the line
    // counted from 1. In "O2 = A3 & $" the '$' is the 11th character, so 11 spaces stand before
    // the marker.
    int width;
    EquationError code;
};

std::string report_text(const Report& r) {
    return expected::equation_report(r.echo, r.width, expected::EQUATION_ERRORS[r.code]);
}

// The reports are joined in the order given, so comparing this text with standard error checks the
// order of the errors as well as their wording.
std::string reports_text(const std::vector<Report>& reports) {
    std::string text;
    for (const Report& r : reports) text += report_text(r);
    return text;
}

// Line ends matter to the translator only as one character: a file with
// CR LF pairs or with lone CRs translates as with line feeds, except that a
// title keeps the CR that closed it.
const char* const LINE_ENDS[] = {"\n", "\r\n", "\r"};

using line_ends::with_line_end;

// The line end as it reaches a stored title: a CR LF pair arrives as a single line feed, while a
// lone CR stays a CR.
std::string seen_line_end(const std::string& eol) { return eol == "\r" ? "\r" : "\n"; }

// ---- Statements without fault ------------------------------------------------------

struct Grouping {
    const char* expression;  // after "O1 = "
    const char* tokens;      // after TOK_ASSIGN
};

// Makes each row the only statement of a file, for output O1, and translates it once with each
// kind of line end. The trace shows "(CR)" for the CR LF pair and for the lone CR alike.
void expect_groupings(const Grouping* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        for (const char* eol : LINE_ENDS) {
            SCOPED_TRACE(std::string(rows[i].expression) + (eol[0] == '\r' ? " (CR)" : ""));
            Translation t =
                translate(with_line_end(std::string("O1 = ") + rows[i].expression + "\n", eol));
            expect_translation(t, clean(std::string("MARKER 1 ASSIGN ") + rows[i].tokens + " END"));
        }
    }
}

// An '&' after a looser operator opens a group before its left operand, and that group stays open
// to the end of the enclosing part; a later '|' or '^' does not close it. So "A1 | A2 & A3 ^ A4"
// becomes 1 OR OPEN 2 AND 3 XOR 4 CLOSE, with the XOR inside. Two operands side by side count as
// '&', and a '?' without ':' gets ELSE TRUE.
TEST(Grouping, WorkedTable) {
    const Grouping rows[] = {
        {"A1 | A2 & A3", "1 OR OPEN 2 AND 3 CLOSE EOS"},
        {"A1 & A2 | A3 & A4", "1 AND 2 OR OPEN 3 AND 4 CLOSE EOS"},
        {"A1 | A2 & A3 ^ A4", "1 OR OPEN 2 AND 3 XOR 4 CLOSE EOS"},
        {"A1 ^ A2 ^ A3 & A4 & A5 | A6", "1 XOR 2 XOR OPEN 3 AND 4 AND 5 OR 6 CLOSE EOS"},
        {"A1 | A2 A3 | A4 A5", "1 OR OPEN 2 AND 3 OR OPEN 4 AND 5 CLOSE CLOSE EOS"},
        {"A1 | A2 !& A3", "1 OR OPEN 2 NAND 3 CLOSE EOS"},
        {"A1 !^ A2 !| A3", "1 XNOR 2 NOR 3 EOS"},
        {"A1 | A2!A3", "1 OR OPEN 2 AND NOT 3 CLOSE EOS"},
        {"A1 | A2(A3)", "1 OR OPEN 2 AND OPEN 3 CLOSE CLOSE EOS"},
        {"((A1 | A2) & A3)", "OPEN OPEN 1 OR 2 CLOSE AND 3 CLOSE EOS"},
        {"A1 & (A2 | A3) ^ A4", "1 AND OPEN 2 OR 3 CLOSE XOR 4 EOS"},
        {"!(A1 | A2) & A3", "NOT OPEN 1 OR 2 CLOSE AND 3 EOS"},
        {"A1 ? A2 & A3 : A4", "1 IF OPEN 2 AND 3 CLOSE ELSE 4 EOS"},
        {"A1 ? A2 : A3 | A4", "1 IF 2 ELSE OPEN 3 OR 4 CLOSE EOS"},
        {"A1 | A2 & A3 ? A4 : A5", "1 OR OPEN 2 AND 3 CLOSE IF 4 ELSE 5 EOS"},
        {"A1 ? A2", "1 IF 2 ELSE TRUE EOS"},
        {"A1 ? A2 ? A3 : A4", "1 IF 2 ELSE TRUE IF 3 ELSE 4 EOS"},
        {"A1 ? A2 | A3 ? A4", "1 IF OPEN 2 OR 3 CLOSE ELSE TRUE IF 4 ELSE TRUE EOS"},
        {"A1 ? A2 : A3 ? A4 : A5", "1 IF 2 ELSE 3 IF 4 ELSE 5 EOS"},
        {"(A1 ? A2)", "OPEN 1 IF 2 ELSE TRUE CLOSE EOS"},
        {"A1 ? (A2 ? A3)", "1 IF OPEN 2 IF 3 ELSE TRUE CLOSE ELSE TRUE EOS"},
        {"A1 ? A2 & (A3) : A4", "1 IF OPEN 2 AND OPEN 3 CLOSE CLOSE ELSE 4 EOS"},
        {"A1 | A2 & (A3) ? A4 : A5", "1 OR OPEN 2 AND OPEN 3 CLOSE CLOSE IF 4 ELSE 5 EOS"},
        {"A1 ? (A2) ? A3 : A4", "1 IF OPEN 2 CLOSE ELSE TRUE IF 3 ELSE 4 EOS"},
        {"A1 ? A2!A3 : A4", "1 IF OPEN 2 AND NOT 3 CLOSE ELSE 4 EOS"},
        {"A1 ? A2 : (A3) & A4", "1 IF 2 ELSE OPEN 3 CLOSE AND 4 EOS"},
    };
    expect_groupings(rows, std::size(rows));
}

// A then part that starts with a group and goes on is written as one group.
TEST(Grouping, ThenPartStartingWithAGroup) {
    // The grammar takes a single operand between IF and ELSE. For "(A2) & A3" the tokens OPEN 2
    // CLOSE are already written when the '&' shows that the part goes on, so another OPEN must be
    // put in before them. An else part needs no such group: "A1 ? A2 : (A3) & A4" leaves the AND
    // behind the closed group.
    const Grouping rows[] = {
        {"A1 ? (A2) & A3 : A4", "1 IF OPEN OPEN 2 CLOSE AND 3 CLOSE ELSE 4 EOS"},
        {"A1 ? !(A2) A3 : A4", "1 IF OPEN NOT OPEN 2 CLOSE AND 3 CLOSE ELSE 4 EOS"},
        {"A1 ? (A2)(A3) : A4", "1 IF OPEN OPEN 2 CLOSE AND OPEN 3 CLOSE CLOSE ELSE 4 EOS"},
        {"A1 ? (A2) ? A3 & A4 : A5",
         "1 IF OPEN 2 CLOSE ELSE TRUE IF OPEN 3 AND 4 CLOSE ELSE 5 EOS"},
        {"A1 ? A2 : (A3) & A4", "1 IF 2 ELSE OPEN 3 CLOSE AND 4 EOS"},
        // The ')' that ends an open then part inside the group, then the group.
        {"A1 ? (A2 ? A3) & A4 : A5",
         "1 IF OPEN OPEN 2 IF 3 ELSE TRUE CLOSE AND 4 CLOSE ELSE 5 EOS"},
        {"A1 ? !(A2) & A3 : A4", "1 IF OPEN NOT OPEN 2 CLOSE AND 3 CLOSE ELSE 4 EOS"},
        {"A1 ? ((A2)) & A3 : A4", "1 IF OPEN OPEN OPEN 2 CLOSE CLOSE AND 3 CLOSE ELSE 4 EOS"},
        {"A1 ? (A2) ? (A3) & A4 : A5",
         "1 IF OPEN 2 CLOSE ELSE TRUE IF OPEN OPEN 3 CLOSE AND 4 CLOSE ELSE 5 EOS"},
        {"A1 ? (A2) | A3 & A4 : A5", "1 IF OPEN OPEN 2 CLOSE OR 3 AND 4 CLOSE ELSE 5 EOS"},
        {"A1 ? (A2) & A3", "1 IF OPEN OPEN 2 CLOSE AND 3 CLOSE ELSE TRUE EOS"},
        {"(A1 ? (A2)) & A3", "OPEN 1 IF OPEN 2 CLOSE ELSE TRUE CLOSE AND 3 EOS"},
        // A group that is not a then part's first operand stays as it is.
        {"A1 ? A2 (A3) & A4 : A5", "1 IF OPEN 2 AND OPEN 3 CLOSE AND 4 CLOSE ELSE 5 EOS"},
        {"(A1 ? A2 : (A3) & A4)", "OPEN 1 IF 2 ELSE OPEN 3 CLOSE AND 4 CLOSE EOS"},
    };
    expect_groupings(rows, std::size(rows));
}

// A '!' before an operand that turns out to start a group applies to the whole group: "A1 | !A2 &
// A3" gives NOT OPEN 2 AND 3 CLOSE. Without the looser operator in front no group is opened, and
// "!A2 & A3" gives NOT 2 AND 3.
TEST(Grouping, OperandsAndNegations) {
    const Grouping rows[] = {
        {"A1 ^ A2 & A3 | A4", "1 XOR OPEN 2 AND 3 OR 4 CLOSE EOS"},
        {"A1 | A2 ^ A3 & A4", "1 OR OPEN 2 XOR 3 AND 4 CLOSE EOS"},
        {"A1 | (A2) & A3", "1 OR OPEN 2 CLOSE AND 3 EOS"},
        {"A1 | !A2 & A3", "1 OR NOT OPEN 2 AND 3 CLOSE EOS"},
        {"!A2 & A3", "NOT 2 AND 3 EOS"},
        {"1 A2", "TRUE AND 2 EOS"},
        {"0 !&A1", "FALSE NAND 1 EOS"},
        {"1(A2)", "TRUE AND OPEN 2 CLOSE EOS"},
        {"(A1)A2", "OPEN 1 CLOSE AND 2 EOS"},
        {"A1 ! A2", "1 AND NOT 2 EOS"},
        {"A1!A2", "1 AND NOT 2 EOS"},
        {"A1 ! (A2)", "1 AND NOT OPEN 2 CLOSE EOS"},
        {"A1!(A2 | A3)", "1 AND NOT OPEN 2 OR 3 CLOSE EOS"},
        {"! A1", "NOT 1 EOS"},
        {"A007", "7 EOS"},
        {"A0 ^ A14", "0 XOR 14 EOS"},
        {"a1\t|\ta2", "1 OR 2 EOS"},
        {"0", "FALSE EOS"},
        {"1 ? 0 : 1", "TRUE IF FALSE ELSE TRUE EOS"},
        {"A1 ; a comment", "1 EOS"},
        {"(A1) ; a comment", "OPEN 1 CLOSE EOS"},
    };
    expect_groupings(rows, std::size(rows));
}

// ---- Whole files without fault ------------------------------------------------------

struct FileCase {
    // Appears in the failure trace only, so that a row can be found without reading its text.
    const char* label;
    std::string text;
    std::string buffer;  // from index 0
};

// With line_ends_vary false each text is tried with line feeds only. The rows are compared through
// clean, so a text with a title or a type line does not belong in these tables.
void expect_files(const std::vector<FileCase>& cases, bool line_ends_vary) {
    for (const FileCase& c : cases) {
        for (const char* eol : LINE_ENDS) {
            SCOPED_TRACE(std::string(c.label) + " with line end " +
                         (eol[0] == '\n'   ? "LF"
                          : eol[1] == '\n' ? "CR LF"
                                           : "CR"));
            expect_translation(translate(with_line_end(c.text, eol)), clean(c.buffer));
            if (!line_ends_vary) break;
        }
    }
}

TEST(Files, WithoutFault) {
    // The deepest balanced nest one classic line can hold: 3 + 37 + 2 + 37 = 79 characters, and
    // the line end is the 80th. One more pair would make 81.
    const std::string deepest = "O1=" + std::string(37, '(') + "A1" + std::string(37, ')') + "\n";
    // The rows near the limit fix how a line is counted. The line end counts, so 79 visible
    // characters are the most that pass. The count starts again behind the ';' that follows a
    // statement, which is why 79 more characters pass there. The string literals with high bytes
    // are split because a hex escape takes in every hex digit that follows it: "\xC1" and "1"
    // written together would be one escape.
    expect_files(
        {
            {"empty file", "", "MARKER END"},
            {"only comments and blanks", "; one\n\n   \n\t;two\n", "MARKER END"},
            {"statements and comments", "; head\n\n\tO1 = A1 ; note\n;x\nO2=A2;y\n",
             "MARKER 1 ASSIGN 1 EOS 2 ASSIGN 2 EOS END"},
            {"lone CR between statements", "O1 = A1\rO2 = A2\n",
             "MARKER 1 ASSIGN 1 EOS 2 ASSIGN 2 EOS END"},
            {"blanks in an output number", "O1 2 = A1\n", "MARKER 12 ASSIGN 1 EOS END"},
            {"leading zeros", "O007 = A1\n", "MARKER 7 ASSIGN 1 EOS END"},
            {"outputs 0 and 8 to 14",
             "O0 = A0\nO8 = A8\nO9 = A9\nO10 = A10\nO11 = A11\nO12 = A12\nO13 = A13\no14 = a14\n",
             "MARKER 0 ASSIGN 0 EOS 8 ASSIGN 8 EOS 9 ASSIGN 9 EOS 10 ASSIGN 10 EOS "
             "11 ASSIGN 11 EOS 12 ASSIGN 12 EOS 13 ASSIGN 13 EOS 14 ASSIGN 14 EOS END"},
            {"high bytes read as 7 bits",
             "\xCF"
             "1 \xBD \xC1"
             "1\n",
             "MARKER 1 ASSIGN 1 EOS END"},
            {"0xC1 read as A",
             "O1 = \xC1"
             "1\n",
             "MARKER 1 ASSIGN 1 EOS END"},
            {"blank lines do not count", repeat("\n", 100) + repeat("   \n", 30) + "O1 = A1\n",
             "MARKER 1 ASSIGN 1 EOS END"},
            {"79 visible characters", "O1 = A1" + repeat("&A1", 24) + "\n",
             "MARKER 1 ASSIGN 1" + repeat(" AND 1", 24) + " EOS END"},
            {"85 characters with a comment", "O1 = A1 ;" + std::string(75, 'c') + "\n",
             "MARKER 1 ASSIGN 1 EOS END"},
            {"79 characters after the ';'", "O1 = A1 ;" + std::string(79, 'c') + "\n",
             "MARKER 1 ASSIGN 1 EOS END"},
            {"comment line of 80 characters", ";" + std::string(78, 'c') + "\n", "MARKER END"},
            {"deepest nesting", deepest,
             "MARKER 1 ASSIGN " + repeat("OPEN ", 37) + "1" + repeat(" CLOSE", 37) + " EOS END"},
        },
        true);
}

TEST(Files, EndOfInput) {
    // A 0xFF met between lines or within a statement that could end there ends the text, and
    // nothing behind it is looked at, not even "$$$". It is the exception to reading high bytes as
    // 7 bits. An operand or a closed group at the end of the text is finished as if a line end
    // followed.
    expect_files(
        {
            {"no line end at the end", "O1 = A1", "MARKER 1 ASSIGN 1 EOS END"},
            {"0xFF after a line", "O1 = A1\n\xFFO2 = A2\n", "MARKER 1 ASSIGN 1 EOS END"},
            {"0xFF after an operand", "O1 = A1\xFFO2 = A2\n", "MARKER 1 ASSIGN 1 EOS END"},
            {"0xFF after a group", "O1 = (A1)\xFF$$$\n", "MARKER 1 ASSIGN OPEN 1 CLOSE EOS END"},
            {"Ctrl-Z ends the file", "O1 = A1\n\x1AO2 = $\n", "MARKER 1 ASSIGN 1 EOS END"},
        },
        false);
}

TEST(Files, HelpTextExample) {
    std::string text =
        files::read_bytes(std::filesystem::path(TAVILORN_SOURCE_DIR) / "examples" / "helpex.equ");
    // An empty text would translate without fault to MARKER END and show up below only as a
    // puzzling difference between buffers.
    ASSERT_FALSE(text.empty());
    for (const char* eol : LINE_ENDS) {
        Translation t = translate(with_line_end(text, eol));
        // Written as literal bytes so that the token values themselves are fixed; a table of token
        // names would follow a changed constant unnoticed. The bytes pass through words and back
        // through tokens, which works because each of them is a number or a named token.
        const Bytes expected = {0xCA, 0x02, 0x3D, 0x28, 0x03, 0x7D, 0x05, 0x29, 0x5E, 0x21,
                                0x01, 0x4E, 0x05, 0x3D, 0x30, 0x4E, 0x07, 0x3D, 0x00, 0x26,
                                0x21, 0x07, 0x26, 0x09, 0x3F, 0x02, 0x3A, 0x03, 0x4E, 0xFF};
        expect_translation(t, {words(expected), 0, 4096, "", ""});
        // The same index follows from the 30 expected bytes, but here it stands as a number of its
        // own: EXEC_END is the last of them, on index 29.
        EXPECT_EQ(t.work->exec_index, 29);
    }
}

// ---- Equation errors ----------------------------------------------------------------

// The report's format pinned once as literal bytes; the tables below build
// the same text with report_text.
TEST(EquationErrors, ReportFormat) {
    // The tokens before the fault stay in the buffer and an EOS closes the broken statement. The
    // rest of the line, "| A1", is echoed but not translated. The translation then runs on to its
    // normal end, so the buffer still gets its END.
    Translation t = translate("O2 = A3 & $ | A1\n");
    expect_translation(
        t, {"MARKER 2 ASSIGN 3 AND EOS END", FLAG_EQUATION_ERROR, EPROM_UNCHOSEN, "",
            "\n O2 = A3 & $ | A1\n           \x17\n  Error in equation: illegal character\n"});
}

struct ErrorCase {
    std::string text;
    std::string buffer;  // after EXEC_MARKER, without EXEC_END
    // In the order they must appear on standard error, one for each fault.
    std::vector<Report> reports;
};

// An equation error does not stop the translation: each row expects the result TRANSLATED, an END
// behind the remaining tokens, and the error flag as the only flag.
void expect_errors(const std::vector<ErrorCase>& cases, bool line_ends_vary) {
    for (const ErrorCase& c : cases) {
        for (const char* eol : LINE_ENDS) {
            // Puts the line end into the trace as a visible escape in place of a real break, so
            // that the failing variant can be read on one line.
            SCOPED_TRACE(with_line_end(c.text, eol[0] == '\n'   ? "\\n"
                                               : eol[1] == '\n' ? "\\r\\n"
                                                                : "\\r"));
            Translation t = translate(with_line_end(c.text, eol));
            expect_translation(t, {"MARKER " + c.buffer + " END", FLAG_EQUATION_ERROR,
                                   EPROM_UNCHOSEN, "", reports_text(c.reports)});
            if (!line_ends_vary) break;
        }
    }
}

// An output number is written only once its '=' has been accepted, so a fault in the head leaves a
// lone EOS. A duplicate is reported at the '='. An output counts as used even when its statement
// failed, as "O2 = A1 &" followed by "O2 = A3" shows. Blanks inside an output number are skipped,
// so "O1 5" is 15 and too large.
TEST(EquationErrors, InTheStatementHead) {
    expect_errors(
        {
            {"O\n", "EOS", {{"O", 2, ERR_NON_DIGIT}}},
            {"OA = A1\n", "EOS", {{"OA = A1", 2, ERR_NON_DIGIT}}},
            {"O1\n", "EOS", {{"O1", 3, ERR_ILLEGAL_CHARACTER}}},
            {"O1 A1\n", "EOS", {{"O1 A1", 4, ERR_ILLEGAL_CHARACTER}}},
            {"x\nO1 = A1\n", "EOS 1 ASSIGN 1 EOS", {{"x", 1, ERR_ILLEGAL_CHARACTER}}},
            {"A1 = A2\n", "EOS", {{"A1 = A2", 1, ERR_ILLEGAL_CHARACTER}}},
            {"O15 = A1\n", "EOS", {{"O15 = A1", 3, ERR_NUMBER_TOO_LARGE}}},
            {"O1 5 = A1\n", "EOS", {{"O1 5 = A1", 4, ERR_NUMBER_TOO_LARGE}}},
            {"O2 = A1\nO2 = A3\n", "2 ASSIGN 1 EOS EOS", {{"O2 = A3", 4, ERR_DUPLICATE_OUTPUT}}},
            {"O2 = A1 &\nO2 = A3\n",
             "2 ASSIGN 1 AND EOS EOS",
             {{"O2 = A1 &", 10, ERR_ILLEGAL_CHARACTER}, {"O2 = A3", 4, ERR_DUPLICATE_OUTPUT}}},
            {"O12 = A1\nO1 2 = A2\n",
             "12 ASSIGN 1 EOS EOS",
             {{"O1 2 = A2", 6, ERR_DUPLICATE_OUTPUT}}},
        },
        true);
}

// An operand is written only when the next character is one that may follow it. "A1 /2732"
// therefore leaves 1 ASSIGN EOS without the input, while "A1 &" leaves 1 AND. A number too large
// is reported at the digit that takes it over the limit: the '5' in A15, the 8th character of "O2
// = A15". Unlike an output, an input may not have blanks before its digits.
TEST(EquationErrors, InTheExpression) {
    expect_errors(
        {
            {"O1 =\n", "1 ASSIGN EOS", {{"O1 =", 5, ERR_ILLEGAL_CHARACTER}}},
            {"O2 = A1 &\nO3 = A2\n",
             "2 ASSIGN 1 AND EOS 3 ASSIGN 2 EOS",
             {{"O2 = A1 &", 10, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = A1 ?\n", "1 ASSIGN 1 IF EOS", {{"O1 = A1 ?", 10, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = !\n", "1 ASSIGN NOT EOS", {{"O1 = !", 7, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = A 1\n", "1 ASSIGN EOS", {{"O1 = A 1", 7, ERR_NON_DIGIT}}},
            {"O1 = 2\n", "1 ASSIGN EOS", {{"O1 = 2", 6, ERR_ILLEGAL_CHARACTER}}},
            {"O2 = A15\n", "2 ASSIGN EOS", {{"O2 = A15", 8, ERR_NUMBER_TOO_LARGE}}},
            {"O1 = A015\n", "1 ASSIGN EOS", {{"O1 = A015", 9, ERR_NUMBER_TOO_LARGE}}},
            {"O1 = 1A2\n", "1 ASSIGN EOS", {{"O1 = 1A2", 7, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = 0!&A1\n", "1 ASSIGN EOS", {{"O1 = 0!&A1", 7, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = 10\n", "1 ASSIGN EOS", {{"O1 = 10", 7, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = (A1)!&A2\n",
             "1 ASSIGN OPEN 1 CLOSE EOS",
             {{"O1 = (A1)!&A2", 10, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = (A1) 0\n",
             "1 ASSIGN OPEN 1 CLOSE EOS",
             {{"O1 = (A1) 0", 11, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = A1 ! & A2\n",
             "1 ASSIGN 1 AND NOT EOS",
             {{"O1 = A1 ! & A2", 11, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = !0\n", "1 ASSIGN NOT EOS", {{"O1 = !0", 7, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = !!A1\n", "1 ASSIGN NOT EOS", {{"O1 = !!A1", 7, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = A1 /2732\n", "1 ASSIGN EOS", {{"O1 = A1 /2732", 9, ERR_ILLEGAL_CHARACTER}}},
            // A digit after an operand and blanks is refused, not an AND.
            {"O1 = A2 1\n", "1 ASSIGN EOS", {{"O1 = A2 1", 9, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = 1 0\n", "1 ASSIGN EOS", {{"O1 = 1 0", 8, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = A1 0\n", "1 ASSIGN EOS", {{"O1 = A1 0", 9, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = !A1 0\n", "1 ASSIGN NOT EOS", {{"O1 = !A1 0", 10, ERR_ILLEGAL_CHARACTER}}},
        },
        true);
}

// In "A1 ? A2)" the ')' first ends the open then part, as it would inside a group, so ELSE TRUE
// CLOSE are in the buffer before the missing '(' is reported. With the ':' already read there is
// no then part to end, and no CLOSE is written.
TEST(EquationErrors, Grouping) {
    expect_errors(
        {
            {"O1 = A1)\n", "1 ASSIGN 1 EOS", {{"O1 = A1)", 8, ERR_MISSING_OPEN}}},
            {"O1 = A1 ? A2)\n",
             "1 ASSIGN 1 IF 2 ELSE TRUE CLOSE EOS",
             {{"O1 = A1 ? A2)", 13, ERR_MISSING_OPEN}}},
            {"O1 = A1 ? A2 : A3)\n",
             "1 ASSIGN 1 IF 2 ELSE 3 EOS",
             {{"O1 = A1 ? A2 : A3)", 18, ERR_MISSING_OPEN}}},
            {"O1 = (A1))\n", "1 ASSIGN OPEN 1 CLOSE EOS", {{"O1 = (A1))", 10, ERR_MISSING_OPEN}}},
            // Code 3 comes after the statement's tokens, so its TOK_EOS is the second.
            {"O1 = (A1\n", "1 ASSIGN OPEN 1 EOS EOS", {{"O1 = (A1", 9, ERR_MISSING_CLOSE}}},
            {"O1 = (A1 ? A2\n",
             "1 ASSIGN OPEN 1 IF 2 ELSE TRUE EOS EOS",
             {{"O1 = (A1 ? A2", 14, ERR_MISSING_CLOSE}}},
            {"O1 = ((A1)\n",
             "1 ASSIGN OPEN OPEN 1 CLOSE EOS EOS",
             {{"O1 = ((A1)", 11, ERR_MISSING_CLOSE}}},
            {"O1 = (A1 ; note\nO2 = A2\n",
             "1 ASSIGN OPEN 1 EOS EOS 2 ASSIGN 2 EOS",
             {{"O1 = (A1 ; note", 10, ERR_MISSING_CLOSE}}},
            {"O1 = A1 : A2\n", "1 ASSIGN 1 EOS", {{"O1 = A1 : A2", 9, ERR_MISSING_IF}}},
            {"O1 = (A1:A2)\n", "1 ASSIGN OPEN 1 EOS", {{"O1 = (A1:A2)", 9, ERR_MISSING_IF}}},
            {"O1 = A1 ? A2 : A3 : A4\n",
             "1 ASSIGN 1 IF 2 ELSE 3 EOS",
             {{"O1 = A1 ? A2 : A3 : A4", 19, ERR_MISSING_IF}}},
            // The levels left by a faulty statement do not reach the next one.
            {"O1 = (A1 | A2 &\nO2 = A2)\n",
             "1 ASSIGN OPEN 1 OR OPEN 2 AND EOS 2 ASSIGN 2 EOS",
             {{"O1 = (A1 | A2 &", 16, ERR_ILLEGAL_CHARACTER}, {"O2 = A2)", 8, ERR_MISSING_OPEN}}},
        },
        true);
}

// A 41st level of the operator stack is refused at the character that needs it.
TEST(EquationErrors, NestingDepth) {
    // The statement itself takes one level, so 39 parentheses fill the forty. "O1=" and these are
    // 42 characters; one more '(' is refused at the 43rd. A group the translator opens by itself
    // needs a level too: the '&' in "A1|A2&A3" is refused at the 48th character, and the '?' in
    // "A1?A2" at the 45th.
    const std::string open39 = "O1=" + std::string(39, '(');
    const std::string opens39 = "1 ASSIGN " + repeat("OPEN ", 39);
    expect_errors(
        {
            {open39 + "(A1\n", opens39 + "EOS", {{open39 + "(A1", 43, ERR_ILLEGAL_CHARACTER}}},
            {open39 + "A1\n", opens39 + "1 EOS EOS", {{open39 + "A1", 45, ERR_MISSING_CLOSE}}},
            {open39 + "A1|A2&A3\n",
             opens39 + "1 OR EOS",
             {{open39 + "A1|A2&A3", 48, ERR_ILLEGAL_CHARACTER}}},
            {open39 + "A1?A2\n",
             opens39 + "1 EOS",
             {{open39 + "A1?A2", 45, ERR_ILLEGAL_CHARACTER}}},
        },
        true);
}

TEST(EquationErrors, RestOfTheLine) {
    // 90 letters after the '$'; none of them may start a statement.
    std::string letters;
    // Cycles through the ten letters 'b' to 'k', which leaves out both 'a' and 'o'.
    for (int i = 0; i < 90; ++i) letters += static_cast<char>('b' + i % 10);
    // The echo holds at most 80 characters, here "O1 = $" and 74 letters. The 75th letter is read
    // but not shown, and the 15 behind it are taken as a new line with its own error at the first
    // character. The offending character is echoed in 7 bits, so 0xA4 shows as '$', while a high
    // byte behind it is echoed as it is. A 0xFF there only ends the line, and O2 is still
    // translated.
    expect_errors(
        {
            {"\n\nO2 = $\n", "2 ASSIGN EOS", {{"O2 = $", 6, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = \xA4\n", "1 ASSIGN EOS", {{"O1 = $", 6, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = $\xC1x\n", "1 ASSIGN EOS", {{"O1 = $\xC1x", 6, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = $ab\xFFO2 = A2\n",
             "1 ASSIGN EOS 2 ASSIGN 2 EOS",
             {{"O1 = $ab", 6, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = $" + letters + "\n",
             "1 ASSIGN EOS EOS",
             {{"O1 = $" + letters.substr(0, 74), 6, ERR_ILLEGAL_CHARACTER},
              {letters.substr(75), 1, ERR_ILLEGAL_CHARACTER}}},
        },
        true);
    // Here the end of the text takes the place of the line end. For "O1 = A1 &" the marker still
    // stands one place behind the '&', where the missing operand should begin.
    expect_errors(
        {
            {"O1 = A1 $ rest", "1 ASSIGN EOS", {{"O1 = A1 $ rest", 9, ERR_ILLEGAL_CHARACTER}}},
            {"O1 = A1 &", "1 ASSIGN 1 AND EOS", {{"O1 = A1 &", 10, ERR_ILLEGAL_CHARACTER}}},
        },
        false);
}

// ---- Lines longer than the limit stop the translation -------------------------------------

struct StopCase {
    const char* label;
    std::string text;
    std::string buffer;  // after EXEC_MARKER, the report's TOK_EOS included
    Report report;
};

// Unlike other equation errors this one ends the run: the report is followed by the fatal message,
// the result is TRANSLATION_STOPPED and no END is written.
TEST(EquationErrors, LineTooLongStops) {
    // 8 characters and 24 times 3 make 80, so whatever comes next, a line end included, is the
    // 81st.
    const std::string eighty = "O1 = A10" + repeat("&A1", 24);  // 80 characters
    // Only 23 of the 24 "AND 1" pairs are complete. The last AND is in the buffer, but its operand
    // still waits for the character behind it when the line is refused.
    const std::string tokens80 = "1 ASSIGN 10" + repeat(" AND 1", 23) + " AND EOS";
    // A directive takes effect only when its line has been read to the end, so the over-long title
    // and type lines leave the title empty and the type unchosen. In the row with a comment after
    // a statement the first EOS is the statement's own and the second the report's.
    const StopCase cases[] = {
        {"line end as the 81st", eighty + "\nO2 = A2\n", tokens80, {eighty, 81, ERR_LINE_TOO_LONG}},
        {"letter as the 81st",
         eighty + "&A2\nO2 = A2\n",
         tokens80,
         {eighty + "&", 81, ERR_LINE_TOO_LONG}},
        {"comment line",
         ";" + std::string(79, 'c') + "\n",
         "EOS",
         {";" + std::string(79, 'c'), 81, ERR_LINE_TOO_LONG}},
        {"comment after a statement",
         "O1 = A1 ;" + std::string(80, 'c') + "\n",
         "1 ASSIGN 1 EOS EOS",
         {std::string(80, 'c'), 81, ERR_LINE_TOO_LONG}},
        {"title line",
         "/ " + std::string(78, 't') + "\n",
         "EOS",
         {"/ " + std::string(78, 't'), 81, ERR_LINE_TOO_LONG}},
        {"type line",
         "/2732 " + std::string(74, 't') + "\n",
         "EOS",
         {"/2732 " + std::string(74, 't'), 81, ERR_LINE_TOO_LONG}},
        {"blank line",
         std::string(81, ' ') + "\n",
         "EOS",
         {std::string(81, ' '), 81, ERR_LINE_TOO_LONG}},
    };
    for (const StopCase& c : cases) {
        for (const char* eol : LINE_ENDS) {
            SCOPED_TRACE(c.label);
            Translation t = translate(with_line_end(c.text, eol));
            expect_translation(t, {"MARKER " + c.buffer, FLAG_EQUATION_ERROR, EPROM_UNCHOSEN, "",
                                   report_text(c.report) + FATAL, TRANSLATION_STOPPED});
        }
    }
}

// A read failure stops the translation without setting a flag; a flag in these rows comes from an
// equation error before it. "O1 = A1" with a line feed is complete before the failure. With a CR
// the next byte must be seen first, as it could be the line feed of a pair, so the failure comes
// while the operand is still unwritten.
TEST(ReadError, StopsTheTranslation) {
    const struct {
        const char* text;
        const char* buffer;
        std::uint16_t flags;
        std::string err;
    } cases[] = {
        {"", "MARKER", 0, ""},
        {"O1 = A1\n", "MARKER 1 ASSIGN 1 EOS", 0, ""},
        {"O1 = A1\r", "MARKER 1 ASSIGN", 0, ""},
        // While the report reads the rest of an offending line.
        {"O1 = $abc", "MARKER 1 ASSIGN EOS", FLAG_EQUATION_ERROR,
         report_text({"O1 = $abc", 6, ERR_ILLEGAL_CHARACTER})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Options options;
        options.read_error = true;
        Translation t = translate(c.text, options);
        expect_translation(t, {c.buffer, c.flags, EPROM_UNCHOSEN, "", c.err + READ_FAILED + FATAL,
                               TRANSLATION_STOPPED});
    }
}

// ---- Directive lines ----------------------------------------------------------------

struct DirectiveCase {
    std::string text;
    std::uint16_t eprom_before;  // from the command line, or unchosen
    std::uint16_t eprom_after;
    std::string title;
    std::string buffer;

    // The buffer defaults to an empty translation, since most of the rows consist of directive
    // lines alone.
    DirectiveCase(std::string text_, std::uint16_t before, std::uint16_t after, std::string title_,
                  std::string buffer_ = "MARKER END")
        : text(std::move(text_)),
          eprom_before(before),
          eprom_after(after),
          title(std::move(title_)),
          buffer(std::move(buffer_)) {}
};

// Compares the type, the title and the buffer, and requires that no flag is set and nothing
// reaches standard error, even where a line matches no type.
void expect_directives(const std::vector<DirectiveCase>& cases, bool line_ends_vary) {
    for (const DirectiveCase& c : cases) {
        for (const char* eol : LINE_ENDS) {
            SCOPED_TRACE(c.text);
            Options options;
            options.eprom_size = c.eprom_before;
            Translation t = translate(with_line_end(c.text, eol), options);
            // Each line feed in the expected title is replaced by the one the translator sees for
            // that line end. When the line ends are not varied, the title is compared exactly as
            // the row gives it.
            std::string title =
                line_ends_vary ? with_line_end(c.title, seen_line_end(eol)) : c.title;
            expect_translation(t, {c.buffer, 0, c.eprom_after, title, ""});
            if (!line_ends_vary) break;
        }
    }
}

constexpr std::uint16_t NONE = EPROM_UNCHOSEN;

// In these rows a line can set the type only if "/27" appears before the first blank behind its
// opening slash: "/title/2732" does, "/abc /2732" does not. A line that sets no type becomes the
// title, and the first title is kept, even one that is just a line end. Once a type is set, by the
// command line or an earlier line, "/2764" is a title like any other.
TEST(DirectiveLines, TypesAndTitles) {
    expect_directives(
        {
            {"/2716\n", NONE, 2048, ""},
            {"/2732\n", NONE, 4096, ""},
            {"/2764\n", NONE, 8192, ""},
            {"/27128\n", NONE, 16384, ""},
            {"/27256\n", NONE, 32768, ""},
            {"/2732 ; 3 outputs\n", NONE, 4096, ""},
            {"   /27256 big\n", NONE, 32768, ""},
            {"/2732A\n", NONE, 4096, ""},
            {"/27165\n", NONE, 2048, ""},
            {"/title/2732\n", NONE, 4096, ""},
            // The order of the tests decides, not the place in the line.
            {"/2764 /2716\n", NONE, 2048, ""},
            {"/27C64\n", NONE, NONE, "27C64\n"},
            {"/27C64 x\n", NONE, NONE, "27C64 x\n"},
            {"/ My title\n", NONE, NONE, " My title\n"},
            {"  / My title\n", NONE, NONE, " My title\n"},
            {"/\tTabbed\n", NONE, NONE, "\tTabbed\n"},
            {"/ see /2732\n", NONE, NONE, " see /2732\n"},
            {"/abc /2732\n", NONE, NONE, "abc /2732\n"},
            {"/ \xC1"
             "bc\n",
             NONE, NONE, " Abc\n"},
            {"/\n/ later\n", NONE, NONE, "\n"},
            {"/2732\n/2764\n", NONE, 4096, "2764\n"},
            {"/2732\n/27C64\n/ Second\n", NONE, 4096, "27C64\n"},
            {"/2732\n", 2048, 2048, "2732\n"},
            {"/27C64 x\n", 2048, 2048, "27C64 x\n"},
            // The "/27" test looks at the current line only.
            {"; a comment naming /2732 here\n/ see /2732\n", NONE, NONE, " see /2732\n"},
            {"/ " + std::string(77, 't') + "\n", NONE, NONE, " " + std::string(77, 't') + "\n"},
            {"/ My title\nO1 = A1\n/2732\n", NONE, 4096, " My title\n",
             "MARKER 1 ASSIGN 1 EOS END"},
            {"O1 = A1\n  /2716 ; note\nO2 = A2\n", NONE, 2048, "",
             "MARKER 1 ASSIGN 1 EOS 2 ASSIGN 2 EOS END"},
        },
        true);
    // The translator supplies the line end of a last line that has none.
    expect_directives(
        {
            {"/ My title", NONE, NONE, " My title\n"},
            {"/", NONE, NONE, "\n"},
            {"/2732 x", NONE, 4096, ""},
            {"/ T\xFF"
             "junk\n",
             NONE, NONE, " T\n"},
            {"/ T\r", NONE, NONE, " T\r"},
        },
        false);
}

// ---- Runs for a part of --chip ----------------------------------------------------------

// Inputs go up to A19 on every part, outputs up to O15 on a 16-bit one; a
// classic run keeps A14 and O14. A directive line naming a part is a title.
// A run of several chips goes to the last chip's last output, by number and
// by name, and no further.
TEST(ChipRuns, NumbersGoAsFarAsTheRunsChip) {
    struct Case {
        const char* part;  // nullptr: a classic run
        const char* text;
        const char* buffer;  // from index 0; the buffer up to the error's EOS after one
        std::vector<Report> reports;
        const char* title;
        // The outputs are numbered through all the chips: three 28C16 of eight outputs each reach
        // O23, and two 27C1024 of sixteen reach O31. The next number up is refused.
        unsigned count = 1;  // chips of the part
    } cases[] = {
        {"28C16", "O15 = A1\nO8 = 0\n", "MARKER 15 ASSIGN 1 EOS 8 ASSIGN FALSE EOS END", {}, "", 2},
        {"28C16", "O16 = A1\n", "MARKER EOS END", {{"O16 = A1", 3, ERR_NUMBER_TOO_LARGE}}, "", 2},
        {"28C64", "O31 = !A19\n", "MARKER 31 ASSIGN NOT 19 EOS END", {}, "", 4},
        {"28C64", "O24 = 1\n", "MARKER 24 ASSIGN TRUE EOS END", {}, "", 4},
        {"28C64", "O24 = 1\n", "MARKER EOS END", {{"O24 = 1", 3, ERR_NUMBER_TOO_LARGE}}, "", 3},
        {"27C1024",
         "O31 = A1\nO32 = 1\n",
         "MARKER 31 ASSIGN 1 EOS EOS END",
         {{"O32 = 1", 3, ERR_NUMBER_TOO_LARGE}},
         "",
         2},
        // Outputs above O15 are told apart as every other output is.
        {"28C16",
         "O20 = 1\nO20 = 0\n",
         "MARKER 20 ASSIGN TRUE EOS EOS END",
         {{"O20 = 0", 5, ERR_DUPLICATE_OUTPUT}},
         "",
         3},
        {"28C16", "PIN O23 = LAST\nLAST = A0\n", "MARKER 23 ASSIGN 0 EOS END", {}, "", 3},
        {"28C16",
         "PIN O24 = OVER\n",
         "MARKER EOS END",
         {{"PIN O24 = OVER", 7, ERR_NUMBER_TOO_LARGE}},
         "",
         3},
        {"27C512", "O0 = A15 & !A19\n", "MARKER 0 ASSIGN 15 AND NOT 19 EOS END", {}, ""},
        {"2716", "O7 = A019 | A16\n", "MARKER 7 ASSIGN 19 OR 16 EOS END", {}, ""},
        {nullptr,
         "O7 = A15\n",
         "MARKER 7 ASSIGN EOS END",
         {{"O7 = A15", 8, ERR_NUMBER_TOO_LARGE}},
         ""},
        {"27C080",
         "O1 = A20\n",
         "MARKER 1 ASSIGN EOS END",
         {{"O1 = A20", 8, ERR_NUMBER_TOO_LARGE}},
         ""},
        {"27C080",
         "O1 = A1 ? A199\n",
         "MARKER 1 ASSIGN 1 IF EOS END",
         {{"O1 = A1 ? A199", 14, ERR_NUMBER_TOO_LARGE}},
         ""},
        {"27C512", "O15 = A1\n", "MARKER EOS END", {{"O15 = A1", 3, ERR_NUMBER_TOO_LARGE}}, ""},
        {"27C1024",
         "O15 = A19\nO8 = 0\n",
         "MARKER 15 ASSIGN 19 EOS 8 ASSIGN FALSE EOS END",
         {},
         ""},
        {"27C4096", "O16 = A1\n", "MARKER EOS END", {{"O16 = A1", 3, ERR_NUMBER_TOO_LARGE}}, ""},
        {"27C4096",
         "O1 5 = 1\nO15 = 0\n",
         "MARKER 15 ASSIGN TRUE EOS EOS END",
         {{"O15 = 0", 5, ERR_DUPLICATE_OUTPUT}},
         ""},
        {"27C512",
         "/27C512 decoder\nO1 = A1\n",
         "MARKER 1 ASSIGN 1 EOS END",
         {},
         "27C512 decoder\n"},
        {"28C64", "/2732\n", "MARKER END", {}, "2732\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ChipPart* part = c.part != nullptr ? find_chip(c.part) : nullptr;
        Translation t;
        initial_settings(*t.work);
        // The set-up is written out here because the translate helper above cannot pass a number
        // of chips.
        if (part != nullptr) choose_chip(*t.work, *part, c.count);
        Source source(c.text);
        platform::TextReader reader(source);
        StringSink out, err;
        platform::Console console{out, err};
        EXPECT_EQ(translate_equations(*t.work, reader, console), TRANSLATED);
        Bytes expected = tokens(c.buffer);
        const std::uint8_t* store = token_store(*t.work).tokens;
        // Any chosen part puts the tokens in chip_buffer, however small it is; the 2716 rows use
        // it too.
        EXPECT_EQ(store, part != nullptr ? t.work->chip_buffer : t.work->exec_buffer);
        // Copies only as many bytes as the row expects. As every row ends in END, that still
        // covers the buffer up to its last token.
        Bytes actual(store, store + expected.size());
        // In a failure a number above the classic limit shows in hex, input 19 as 0x13. Both sides
        // pass through words, so the comparison itself is not affected.
        EXPECT_EQ(words(actual), words(expected));
        EXPECT_EQ(err.text, reports_text(c.reports));
        EXPECT_EQ(std::string(t.work->title_text), c.title);
        // In a --chip run the size stays that of one part, whatever the number of chips and even
        // after a "/2732" line.
        EXPECT_EQ(t.work->eprom_size, part != nullptr ? part->bytes : EPROM_UNCHOSEN);
    }
}

// A --chip run's operator stack has CHIP_STACK_LEVELS levels: a text that
// opens more than a classic run's forty is read on, where the same text in
// a classic run is refused at the character that needs the 41st level.
TEST(ChipRuns, NestDeeperThanAClassicRun) {
    // "O1=", 45 parentheses and "A1" are 50 characters without a single ')'. The chip run gets as
    // far as the line end, the 51st, and misses the ')' there; the classic run ends at the 40th
    // '(', the 43rd character.
    const std::string line = "O1=" + std::string(45, '(') + "A1";
    Options chip;
    chip.prepare = [](WorkArea& work) { choose_chip(work, *find_chip("27C512")); };
    const struct {
        // A reference member may stand here: the temporary Options{} of the second row is bound in
        // a braced aggregate initialization, so it lives as long as the array.
        const Options& options;
        std::string buffer;
        Report report;
        // Needs 32 bits, because the 65536 of the first row does not fit in 16.
        std::uint32_t eprom_size;
    } cases[] = {
        {chip, repeat("OPEN ", 45) + "1 EOS EOS", {line, 51, ERR_MISSING_CLOSE}, 65536},
        {Options{}, repeat("OPEN ", 39) + "EOS", {line, 43, ERR_ILLEGAL_CHARACTER}, EPROM_UNCHOSEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        expect_translation(translate(line + "\n", c.options),
                           {"MARKER 1 ASSIGN " + c.buffer + " END", FLAG_EQUATION_ERROR,
                            c.eprom_size, "", report_text(c.report)});
    }
}

// ---- Capacity of the execution buffer -------------------------------------------------------

// Statements for outputs 0 to 13 that write exactly the given number of
// tokens, and those tokens. Each is a prefix operand and a chain of "?1".
struct Filler {
    std::string text;
    std::string tokens;
};

// Spreads count over as few statements as have at most 140 tokens each. Then a line has at most 75
// characters, "O13=A1!A1" with 33 times "?1" being 75, which stays inside the classic limit. Each
// share must be at least 4 tokens, and the count small enough that the outputs stop at 13, since
// the tests use O14 for their own last statement.
Filler filler(int count) {
    static const char* const prefixes[] = {"1", "!A1", "A1A1", "A1!A1"};
    static const char* const prefix_tokens[] = {"TRUE", "NOT 1", "1 AND 1", "1 AND NOT 1"};
    Filler f;
    // Division rounded up: 1489 tokens give 1628 / 140 = 11 statements.
    int statements = (count + 139) / 140;
    for (int n = 0; n < statements; ++n) {
        // The remainder goes one token each to the first statements. For 1489 over 11 the first
        // four get 136 and the other seven 135, which adds up to 544 + 945 = 1489.
        int share = count / statements + (n < count % statements ? 1 : 0);
        // A statement has 3 tokens besides its expression (number, ASSIGN, EOS) and each "?1" adds
        // 4, so the prefix of 1 to 4 tokens makes up the rest. A share of 135 gives 131 % 4 + 1 =
        // 4 prefix tokens and k = 128 / 4 = 32, and 3 + 4 + 4 * 32 is 135 again.
        int p = (share - 4) % 4 + 1;  // tokens of the prefix
        int k = (share - 3 - p) / 4;  // each "?1" adds four tokens
        f.text += "O" + std::to_string(n) + "=" + prefixes[p - 1] + repeat("?1", k) + "\n";
        f.tokens += " " + std::to_string(n) + " ASSIGN " + prefix_tokens[p - 1];
        // Each '?' after the first closes the then part before it with ELSE TRUE, and the line end
        // closes the last one. That is 2 + 4 * (k - 1) + 2 = 4k tokens.
        if (k > 0) f.tokens += " IF TRUE" + repeat(" ELSE TRUE IF TRUE", k - 1) + " ELSE TRUE";
        f.tokens += " EOS";
    }
    return f;
}

// The buffer keeps the first 1495 tokens and EXEC_END, or on overflow the
// first 1496 tokens and no end.
void expect_capacity(const std::string& text, const std::string& all_tokens,
                     const std::string& err_before = "", std::uint16_t flags_before = 0) {
    Bytes all = tokens(all_tokens);
    Bytes expected = tokens("MARKER");
    // all does not count EXEC_MARKER. With 1495 tokens the marker takes index 0, the tokens 1 to
    // 1495 and EXEC_END 1496. With 1496 tokens each of them still fits, but the END does not, and
    // that already counts as an overflow.
    bool overflow = all.size() > EXEC_LAST_INDEX - 1u;
    std::size_t kept = overflow ? EXEC_LAST_INDEX : all.size();
    expected.insert(expected.end(), all.begin(), all.begin() + static_cast<long>(kept));
    if (!overflow) expected.push_back(EXEC_END);
    std::uint16_t flags =
        static_cast<std::uint16_t>(flags_before | (overflow ? FLAG_EXEC_OVERFLOW : 0));
    // The overflow message comes once and behind all equation reports, and the result is still
    // TRANSLATED.
    expect_translation(translate(text), {words(expected), flags, EPROM_UNCHOSEN, "",
                                         err_before + (overflow ? EXEC_OVERFLOW : "")});
}

// Totals of 1493 to 1498 tokens: 1495 is the most that fits with EXEC_END.
TEST(Capacity, FilledToTheLastIndex) {
    // "O14=1" adds four tokens (14 ASSIGN TRUE EOS), so the totals run from 1493 to 1498 and pass
    // the limit between the third and the fourth round.
    for (int count = 1489; count <= 1494; ++count) {
        SCOPED_TRACE(count + 4);
        Filler f = filler(count);
        expect_capacity(f.text + "O14=1\n", f.tokens + " 14 ASSIGN TRUE EOS");
    }
}

// Writing a then part as one group moves tokens already written; near the
// end nothing may be pushed beyond index 1496.
TEST(Capacity, InsertionNearTheEnd) {
    const struct {
        const char* line;
        const char* tokens;
    } finals[] = {
        {"O14=A1?(A2)&A3\n", " 14 ASSIGN 1 IF OPEN OPEN 2 CLOSE AND 3 CLOSE ELSE TRUE EOS"},
        {"O14=A1?!(A2)A3\n", " 14 ASSIGN 1 IF OPEN NOT OPEN 2 CLOSE AND 3 CLOSE ELSE TRUE EOS"},
        {"O14=A1?((A2))(A3)\n",
         " 14 ASSIGN 1 IF OPEN OPEN OPEN 2 CLOSE CLOSE AND OPEN 3 CLOSE CLOSE ELSE TRUE EOS"},
    };
    for (const auto& last : finals) {
        // The final lines write 14, 15 and 18 tokens, so the sweep goes from totals that fit to a
        // buffer with room for only two tokens of the last statement. After 1489 tokens the first
        // line's OPEN 2 CLOSE ends exactly on index 1496, and the inserted OPEN must then drop the
        // CLOSE and not push it into the guard.
        for (int count = 1476; count <= 1494; ++count) {
            SCOPED_TRACE(std::string(last.line) + " after " + std::to_string(count) + " tokens");
            Filler f = filler(count);
            expect_capacity(f.text + last.line, f.tokens + last.tokens);
        }
    }
}

TEST(Capacity, LaterFaultsStillReported) {
    // 1495 tokens and the four of O14 overflow the buffer before the faulty lines are read. They
    // must still be checked: '$' is reported, and so is the second O1, which shows that outputs go
    // on being recorded. Their own tokens need not be listed, because they lie beyond the 1496
    // that are kept.
    Filler f = filler(1495);
    expect_capacity(f.text + "O14=1\n$\nO1 = A2\n", f.tokens + " 14 ASSIGN TRUE EOS",
                    report_text({"$", 1, ERR_ILLEGAL_CHARACTER}) +
                        report_text({"O1 = A2", 4, ERR_DUPLICATE_OUTPUT}),
                    FLAG_EQUATION_ERROR);
}

TEST(Capacity, DamagedGuardCountsAsOverflow) {
    Options options;
    // Changes one guard byte before the translation starts, so the overflow is found by comparing
    // the guard and not by the number of tokens.
    options.prepare = [](WorkArea& work) { work.exec_guard[2] = 0; };
    Translation t = translate("O1 = A1\n", options);
    EXPECT_EQ(t.work->error_flags, FLAG_EXEC_OVERFLOW);
    EXPECT_EQ(t.err, EXEC_OVERFLOW);
    // Compared by hand because expect_translation demands an intact guard and, with the overflow
    // flag set, no END. Here the statement is complete and the END stands at index 5.
    EXPECT_EQ(t.work->exec_index, 5);
    EXPECT_EQ(words(Bytes(t.work->exec_buffer, t.work->exec_buffer + 6)),
              "MARKER 1 ASSIGN 1 EOS END");
}

// ---- The buffer the translator leaves ------------------------------------------------

// Every statement of up to six pieces: whatever the translator accepts is
// well formed, then parts that begin with a group included.
TEST(WellFormed, EveryAcceptedShortStatement) {
    const char* const pieces[] = {"A1", "(", ")", "!", "&", "|", "?", ":", "1"};
    const std::size_t count = std::size(pieces);
    // One work area serves all 597870 texts (9 + 81 + ... + 531441), so the settings must be put
    // back before each one. An error flag left by a refused text would otherwise make the loop
    // pass over those after it.
    auto work = std::make_unique<WorkArea>();
    StringSink out;
    StringSink err;
    platform::Console console{out, err};
    int accepted = 0;
    std::size_t combinations = 1;
    for (int length = 1; length <= 6; ++length) {
        combinations *= count;
        // n is read as a number in base 9 whose lowest digit picks the first piece. With length 2,
        // n = 11 gives the digits 2 and 1, and so the text "O1=)(".
        for (std::size_t n = 0; n < combinations; ++n) {
            std::string text = "O1=";
            for (std::size_t rest = n, i = 0; i < static_cast<std::size_t>(length);
                 ++i, rest /= count) {
                text += pieces[rest % count];
            }
            text += "\n";
            initial_settings(*work);
            Source source(text);
            platform::TextReader reader(source);
            ASSERT_EQ(translate_equations(*work, reader, console), TRANSLATED) << text;
            // A refused text has no rule to meet here; what its buffer looks like is checked by
            // the error tables above.
            if (work->error_flags != 0) continue;
            ++accepted;
            ASSERT_TRUE(exec_buffer_well_formed(*work)) << text;
        }
    }
    // Without this the test would also pass if every text were refused and no buffer were ever
    // checked.
    EXPECT_GT(accepted, 0);
}

}  // namespace

// ---- What the translator reports to an observer ------------------------------

namespace {

// Every report as one line: "error CODE L:C@OFFSET" or
// "statement ON L:C@OFFSET..L:C@OFFSET [TEXT]".
struct RecordingObserver final : TranslationObserver {
    std::string log;

    // Line and column are counted from 1, the offset in bytes from 0.
    static std::string place(const SourcePlace& at) {
        return std::to_string(at.text.line) + ":" + std::to_string(at.text.column) + "@" +
               std::to_string(at.offset);
    }
    // The code is logged as its number, so the expected logs depend on the order of the
    // EquationError values.
    void equation_error(EquationError code, const SourcePlace& at) override {
        log += "error " + std::to_string(code) + " " + place(at) + "\n";
    }
    void statement(const StatementRead& s) override {
        // The text is taken by pointer and length and needs no closing zero. It is copied into the
        // log during the call.
        log += "statement O" + std::to_string(s.output) + " " + place(s.start) + ".." +
               place(s.end) + " [" + std::string(s.text, s.length) + "]\n";
    }
};

// Goes through translated_anyway because these texts may be faulty, which translated would count
// as a test failure.
std::string observed(const std::string& text) {
    RecordingObserver observer;
    work_areas::translated_anyway(text, observer);
    return observer.log;
}

// The text of a statement starts right behind its '=' and keeps its blanks. Its end is the place
// of the character that ended it: in the second case the ';' at byte 11, after 2 bytes of CR LF, 2
// blanks and the 7 characters of "O2=!A3 ".
TEST(TranslationObserver, IsToldOfStatementsAndErrorsWithTheirPlaces) {
    struct Case {
        const char* text;
        const char* log;
    } cases[] = {
        {"O1 = A1 & A2\n", "statement O1 1:1@0..1:13@12 [ A1 & A2]\n"},
        // A CR LF is one line end and two bytes; the ';' ends the text.
        {"\r\n  O2=!A3 ; c\r\nO0 = 1",
         "statement O2 2:3@4..2:10@11 [!A3 ]\n"
         "statement O0 3:1@16..3:7@22 [ 1]\n"},
        // A tab moves the column to the next stop, the offset by one.
        {"\tO3 = A4\n", "statement O3 1:9@1..1:16@8 [ A4]\n"},
        // An error is reported at its character; its statement is not.
        {"O1 = A1 $\nO2 = A2\n", "error 5 1:9@8\nstatement O2 2:1@10..2:8@17 [ A2]\n"},
        {"O4 = (A1\n", "error 3 1:9@8\n"},
        {"O1 = A15\n", "error 1 1:8@7\n"},
        // The end of the text ends the last statement like a line end.
        {"O5 = A5", "statement O5 1:1@0..1:8@7 [ A5]\n"},
        {"; only a comment\n/2716\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(observed(c.text), c.log) << c.text;
}

}  // namespace

// ---- The extended language of a --chip run -----------------------------------------

namespace {

// The text translated in a --chip run on part (a 27C512 unless named).
Translation translate_on_chip(const std::string& text, const char* part = "27C512") {
    // The text is read in small pieces, so that names, numbers and line ends are also met across
    // the border between two reads.
    Options options;
    options.part = part;
    options.small_pieces = true;
    return translate(text, options);
}

// The byte at each address of the image a text written with names gives,
// against the same design written by hand below.
struct NamedDesign {
    const char* name;
    std::string text;
    // Takes an address and gives the byte the programmed chip must hold there. The designs are
    // tried on 2048 addresses, so they may use inputs up to A10 only.
    std::uint8_t (*byte)(std::uint32_t address);
};

bool bit(std::uint32_t a, unsigned n) { return ((a >> n) & 1u) != 0; }
// One output's contribution to the byte; those of several outputs are joined with '|'.
std::uint8_t level(bool value, unsigned output) {
    return static_cast<std::uint8_t>(value ? 1u << output : 0u);
}
// Outputs without an equation read 1.
std::uint8_t with_rest_erased(std::uint8_t bits, std::uint8_t written) {
    // written is the mask of the outputs that have an equation. With 0x03 the bits 2 to 7 are set
    // whatever bits holds, so bits of 0x01 gives 0xFD.
    return static_cast<std::uint8_t>(bits | (~written & 0xFFu));
}

const NamedDesign NAMED_DESIGNS[] = {
    {"active_low_names", "PIN A7 = RW\nPIN A8 = !CS\nPIN O0 = !RAM\nRAM = RW & CS\nO1 = !CS\n",
     [](std::uint32_t a) {
         // An active-low name is true when its line is 0, so CS stands for !A8 and "!CS" for A8
         // itself. RAM is an active-low output: when its equation is true, O0 reads 0.
         bool cs = !bit(a, 8);
         return with_rest_erased(level(!(bit(a, 7) && cs), 0) | level(!cs, 1), 0x03);
     }},
    {"field_matches_and_ranges",
     "FIELD CPU = [A3..A0]\nO0 = CPU:0xD\nO1 = CPU:[0x8..0x9]\nO2 = CPU:[0, 4, 8..9] | A5\n",
     [](std::uint32_t a) {
         // A field that matches a list is true for any value in it, and A5 is then joined to the
         // whole match, not to its last range.
         unsigned v = a & 0xF;
         bool o2 = v == 0 || v == 4 || v == 8 || v == 9 || bit(a, 5);
         return with_rest_erased(level(v == 0xD, 0) | level(v == 8 || v == 9, 1) | level(o2, 2),
                                 0x07);
     }},
    {"field_of_names_and_lines_most_significant_first",
     "PIN A9 = !E\nFIELD F = [A0, E, A4]\nO0 = F:0b110\nO1 = F:1\n",
     [](std::uint32_t a) {
         // The first entry of the list has the highest weight, whatever its line number: A0 counts
         // 4, E counts 2 and A4 counts 1. As E is active low, F:0b110 holds where A0 is 1, A9 is 0
         // and A4 is 0.
         unsigned v = (bit(a, 0) ? 4u : 0u) | (!bit(a, 9) ? 2u : 0u) | (bit(a, 4) ? 1u : 0u);
         return with_rest_erased(level(v == 6, 0) | level(v == 1, 1), 0x03);
     }},
    {"lets_group_as_an_input",
     "LET X = A2 | A3\nLET Y = !X & A4\nO0 = A1 | X & A5\nO1 = Y ^ A6\nO2 = !X\n",
     [](std::uint32_t a) {
         // A LET stands as one operand wherever it is used. "X & A5" takes the whole of A2 | A3,
         // and "!X" negates all of it.
         bool x = bit(a, 2) || bit(a, 3);
         bool y = !x && bit(a, 4);
         return with_rest_erased(
             level(bit(a, 1) || (x && bit(a, 5)), 0) | level(y != bit(a, 6), 1) | level(!x, 2),
             0x07);
     }},
    {"table_with_ranges_else_and_an_active_low_output",
     "PIN O2 = !LOW\nFIELD IN = [A2..A0]\nTABLE IN => [O0, O1, LOW]\n0 => 0b001\n1..3 => 0b110 ; "
     "rows\n\nELSE => 0b010\nEND\n",
     [](std::uint32_t a) {
         unsigned v = a & 7u;
         // The rows' values with O0 as bit 2, O1 as bit 1 and LOW as bit 0. For an input of 5 the
         // ELSE row gives 2: O0 is 0, O1 is 1 and LOW is not asserted, so O2 reads 1 and the byte
         // is 0xFE.
         unsigned asserted = v == 0 ? 1u : v <= 3 ? 6u : 2u;
         // The first output is the most significant bit of a row's value.
         bool o0 = (asserted & 4u) != 0;
         bool o1 = (asserted & 2u) != 0;
         bool low = (asserted & 1u) == 0;  // active low: asserted reads 0
         return with_rest_erased(level(o0, 0) | level(o1, 1) | level(low, 2), 0x07);
     }},
    {"table_without_else_leaves_unnamed_values_erased",
     "PIN O1 = !N\nFIELD IN = [A1..A0]\nTABLE IN => O0, N\n2 => 0b11\nEND\n",
     [](std::uint32_t a) {
         unsigned v = a & 3u;
         // For the value 2 both are asserted, which makes O0 read 1 and the active-low O1 read 0.
         // The values without a row leave both lines at the erased level 1, though for N that
         // means not asserted and for O0 the opposite.
         return with_rest_erased(v == 2 ? 0x01 : 0x03, 0x03);
     }},
    {"statements_over_lines",
     "O0 = A1 &\n   ; a comment inside\n\n   A2 |\n   A3\nO1 = (A4 |\n A5) & A6 ; end\n",
     [](std::uint32_t a) {
         // A statement goes on over the line end while an operator waits for its operand or a
         // parenthesis is open. The comment line and the blank line in between do not end it.
         return with_rest_erased(level((bit(a, 1) && bit(a, 2)) || bit(a, 3), 0) |
                                     level((bit(a, 4) || bit(a, 5)) && bit(a, 6), 1),
                                 0x03);
     }},
    // A negated operator joins the span before it (an active-low name's
    // negated line, a LET, a match) as its plain operator does.
    {"negated_operators_after_active_low_names_lets_and_matches",
     "PIN A3 = !E\nFIELD F = [A1..A0]\nLET X = A5 | A6\nO0 = E !| A2\nO1 = A4 E !& A2\n"
     "O2 = F:1 !& A2\nO3 = X !^ A2\n",
     [](std::uint32_t a) {
         // e, x and f1 are the values of the names, not the levels of the lines. "X !^ A2" is true
         // where both are equal, hence the == for O3, and "A4 E !& A2" negates the AND of all
         // three.
         const bool e = !bit(a, 3), x = bit(a, 5) || bit(a, 6);
         const bool f1 = (a & 3u) == 1u;
         return with_rest_erased(level(!(e || bit(a, 2)), 0) |
                                     level(!(bit(a, 4) && e && bit(a, 2)), 1) |
                                     level(!(f1 && bit(a, 2)), 2) | level(x == bit(a, 2), 3),
                                 0x0F);
     }},
    {"names_in_any_case_and_beside_parentheses",
     "pin a7 = Rw\nlet Both = rw A1\nO0 = RW(A2) | both\n",
     [](std::uint32_t a) {
         // A name directly before '(' or beside an input is joined by AND, just as input numbers
         // are.
         return with_rest_erased(level((bit(a, 7) && bit(a, 2)) || (bit(a, 7) && bit(a, 1)), 0),
                                 0x01);
     }},
};

class NamedDesigns : public ::testing::TestWithParam<NamedDesign> {};

TEST_P(NamedDesigns, GiveTheImageOfTheDesign) {
    const NamedDesign& d = GetParam();
    Translation t = translate_on_chip(d.text, "27C16");
    ASSERT_EQ(t.result, TRANSLATED);
    // The checks before the image are ASSERTs, because an image computed from a faulty translation
    // would only add misleading differences.
    ASSERT_EQ(t.err, "") << d.text;
    ASSERT_EQ(t.work->error_flags, 0);
    StringSink err;
    ASSERT_TRUE(compute_rom_image(*t.work, err)) << err.text;
    // 2048 is the number of addresses of the 27C16 chosen above, so the whole image is compared.
    for (std::uint32_t a = 0; a < 2048; ++a) {
        ASSERT_EQ(t.work->rom_image[a], d.byte(a)) << d.name << " at " << a;
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and refuses duplicates,
// so the name of a design has to keep to that.
INSTANTIATE_TEST_SUITE_P(Translate, NamedDesigns, ::testing::ValuesIn(NAMED_DESIGNS),
                         [](const auto& info) { return std::string(info.param.name); });

// An extension's error: its code, and the column its marker stands under
// (counted from 0 in the echoed line).
struct ExtensionError {
    std::string text;  // the faulty line is its last
    EquationError code;
    // Counted from 0, unlike the width of a Report: the same character has a width of column + 1.
    std::size_t column;
};

// The column shows which character each check stops at. The long name starts at column 10 and is
// refused at 41, its 32nd character. F:4 is marked at the 4, which a field of two lines cannot
// hold. A table without END is marked under its own TABLE word, column 2 of the indented line, and
// not at the end of the text.
const ExtensionError EXTENSION_ERRORS[] = {
    {"PIN A1 = RW\nO0 = RX & A2\n", ERR_UNKNOWN_NAME, 5},
    {"O0 = A1 & name_that_is_far_too_long_to_be_a_name\n", ERR_NAME_TOO_LONG, 41},
    {"PIN A1 = RW\nPIN A2 = rw\n", ERR_NAME_TAKEN, 9},
    {"PIN A1 = RW\nPIN A1 = RX\n", ERR_NAME_TAKEN, 4},
    {"PIN A1 = Table\n", ERR_RESERVED_WORD, 9},
    {"PIN A1 RW\n", ERR_BAD_DECLARATION, 7},
    {"PIN A1 = A2\n", ERR_BAD_DECLARATION, 9},
    {"FIELD F = [A1..A0]\nO0 = F & A2\n", ERR_FIELD_OPERAND, 5},
    {"FIELD F = [A1..A0]\nO0 = F:4\n", ERR_VALUE_TOO_WIDE, 7},
    {"FIELD F = [A1..A0]\nO0 = F:[1,\n", ERR_BAD_VALUE, 10},
    {"FIELD F = [A1..A0]\nO0 = F:0x\n", ERR_BAD_VALUE, 9},
    {"LET X = A1 | X\n", ERR_LET_ITSELF, 13},
    {"FIELD F = [A1..A0]\nTABLE F => O0\n1 => 1\n0..1 => 0\nEND\n", ERR_VALUE_TWICE, 0},
    {"FIELD F = [A1..A0]\nTABLE F => O0\n1 => 2\nEND\n", ERR_VALUE_TOO_WIDE, 5},
    {"PIN A1 = RW\nRW = A2\n", ERR_NOT_OUTPUT, 0},
    {"PIN O1 = Q\nO0 = Q\n", ERR_NOT_INPUT, 5},
    {"O0 = A1\nFIELD F = [A1..A0]\nTABLE F => O0\n", ERR_DUPLICATE_OUTPUT, 5},
    {"PIN O0 = Q\nO0 = A1\nQ = A2\n", ERR_DUPLICATE_OUTPUT, 2},
    {"END\n", ERR_BAD_DECLARATION, 0},
    {"FIELD F = [A1..A0]\nTABLE F => O0\nELSE => 1\n ELSE => 0\nEND\n", ERR_VALUE_TWICE, 0},
    {"FIELD F = [A1..A0]\n  TABLE F => O0\n1 => 1\n", ERR_TABLE_OPEN, 2},
};

TEST(TranslateExtended, EachErrorHasItsCodeMessageAndMarker) {
    for (const ExtensionError& e : EXTENSION_ERRORS) {
        Translation t = translate_on_chip(e.text);
        EXPECT_EQ(t.work->error_flags & FLAG_EQUATION_ERROR, FLAG_EQUATION_ERROR) << e.text;
        const std::string message = expected::EQUATION_ERRORS[e.code];
        // Looks for the report anywhere in the output, so further reports after it do not fail the
        // test.
        EXPECT_NE(t.err.find(expected::REPORT_LINE + message), std::string::npos)
            << e.text << t.err;
        // The marker line: column + 1 spaces (the echo's own leading one), the marker.
        const std::string marker = "\n" + std::string(e.column + 1, ' ') + ERROR_MARKER + "\n";
        // The line ends on both sides make the number of spaces exact; without the first one a
        // marker standing further right would match too.
        EXPECT_NE(t.err.find(marker), std::string::npos) << e.text << t.err;
    }
}

TEST(TranslateExtended, AnUndeclaredNameNamesTheClosestDeclaredOne) {
    Translation t = translate_on_chip("PIN A7 = CASRAM\nO0 = CASRM\n");
    // CASRM lacks one letter of CASRAM and brings the suggestion. XYZ is near to no declared name,
    // and the line feed in the second search makes sure that nothing follows the plain message.
    EXPECT_NE(t.err.find("undeclared name; did you mean CASRAM?"), std::string::npos) << t.err;
    t = translate_on_chip("PIN A7 = CASRAM\nO0 = XYZ\n");
    EXPECT_NE(t.err.find("undeclared name\n"), std::string::npos) << t.err;
}

// A statement left open before a line that starts a statement, a
// declaration or a directive ends with today's error there, and the next
// line is read on its own.
TEST(TranslateExtended, AnOpenStatementNeverSwallowsTheNextHead) {
    // One line for each way to begin anew: an output, a PIN, a directive, a declared name after
    // blanks and a LET. Q is declared first so that "Q = A2" can be known as the head of a
    // statement.
    const char* const heads[] = {"O2 = A2\n", "PIN A2 = X\n", "/ title\n", "  Q = A2\n",
                                 "LET X = A3\n"};
    for (const char* head : heads) {
        Translation t = translate_on_chip(std::string("PIN O2 = Q\nO1 = (A1 |\n") + head);
        // The report must echo the line that was left open and not the head behind it.
        EXPECT_NE(t.err.find(" O1 = (A1 |\n"), std::string::npos) << head << t.err;
        // Searches for a second report behind the first. That there is a first one is shown by the
        // check before.
        EXPECT_EQ(t.err.find("Error in equation", t.err.find("Error in equation") + 1),
                  std::string::npos)
            << "one error only: " << head << t.err;
    }
}

// Nesting and tokens beyond the classic limits translate in a --chip run,
// and lines beyond 80 characters; the operator stack's 256 levels end it.
TEST(TranslateExtended, RoomBeyondTheClassicLimits) {
    std::string deep = "O0 = " + repeat("(", 200) + "A1" + repeat(")", 200) + "\n";
    Translation t = translate_on_chip(deep);
    EXPECT_EQ(t.err, "");
    // 300 parentheses go past the 256 levels, and the error is the one a classic run gives for its
    // 41st level.
    std::string too_deep = "O0 = " + repeat("(", 300) + "A1" + repeat(")", 300) + "\n";
    t = translate_on_chip(too_deep);
    EXPECT_NE(t.err.find("illegal character"), std::string::npos);
    std::string wide = "O0 = A1" + repeat(" | A2", 150) + "\n";  // 757 characters
    t = translate_on_chip(wide);
    EXPECT_EQ(t.err, "");
    // A LET nested 200 deep, used 100 deep: 301 levels in the buffer.
    std::string let = "LET X = " + repeat("(", 200) + "A1" + repeat(")", 200) + " | A2\n";
    // Neither line comes near 256 levels by itself. The depth arises only when X is put into the
    // statement for O0, which is why this is an error of its own and not an illegal character.
    t = translate_on_chip(let + "O0 = " + repeat("(", 100) + "X" + repeat(")", 100) + "\n");
    EXPECT_NE(t.err.find(expected::EQUATION_ERRORS[ERR_TOO_DEEP]), std::string::npos);
}

}  // namespace

namespace {

// The errors of the 1992 language that the extension gives no meaning stay
// what they are in a --chip run: the same report, byte for byte.
TEST(TranslateExtended, TodaysErrorsStayTodaysInAChipRun) {
    // Each text has to be wrong in both kinds of run. "A20" is above the classic 14 and above the
    // chip's 19 and fails at the same digit; "A15" could not stand here, because a --chip run
    // takes it as an input.
    const char* const texts[] = {
        "O1 = A1 0\n",
        "O1 = 1A2\n",
        "O1 = A1 2\n",
        "O1 = A1B\n",
        "O1 = A20\n",
        "O = A1\n",
        "O1 = A x\n",
        "O1 = A1AA16\n",
        "O1 = A1RW\n",
        "A1 = A2\n",
        "O1 = A1 &\n",
        "O1 = (A1\n",
        "O1 = (A1 ; c\nO2 = A2\n",
        "O1 = A1 !\nA2\n",
        "O1 = !\nA2\n",
        "O1 = A1\nO1 = A2\n",
        "O1 = A1 &\nO2 = A2\n",
    };
    for (const char* text : texts) {
        // The size matches the 27C64 of the other run. Only the reports and the flags are
        // compared, as the two runs write into different stores.
        Translation classic = translate(text, Options{8192});
        Translation chip = translate_on_chip(text, "27C64");
        EXPECT_EQ(chip.err, classic.err) << text;
        EXPECT_EQ(chip.work->error_flags, classic.work->error_flags) << text;
    }
}

}  // namespace

namespace {

std::size_t reports_in(const std::string& err) {
    std::size_t count = 0;
    for (std::size_t at = err.find("Error in equation"); at != std::string::npos;
         at = err.find("Error in equation", at + 1)) {
        ++count;
    }
    return count;
}

// A table whose head fails, or whose rows pass the store, is one report:
// its rows are read to its END unchecked, and the text after it as usual.
TEST(TranslateExtended, AFailedTableIsOneReport) {
    std::string rows;
    // The field of the second text has 14 lines and can hold 0 to 16383, so the 9000 rows are all
    // different, valid values, and nothing but the room in the store can make the table fail.
    for (int i = 0; i < 9000; ++i) rows += std::to_string(i) + " => 1\n";
    const std::string texts[] = {
        "TABLE Q => O0\n0 => 1\nELSE => 0\nEND\nO1 = A1\nO2 = B\n",
        "FIELD F = [A13..A0]\nTABLE F => O0\n" + rows + "END\nO1 = A1\nO2 = B\n",
    };
    for (const std::string& text : texts) {
        Translation t = translate_on_chip(text);
        // One report is for the table and one for the undeclared B behind its END. The second
        // shows that the translator left the table again and checks what follows; the text printed
        // on failure is cut to 400 characters.
        EXPECT_EQ(reports_in(t.err), 2u) << t.err.substr(0, 400);
        EXPECT_NE(t.err.find(" O2 = B\n"), std::string::npos);
    }
}

}  // namespace

namespace {

// An error inside a LET or a named statement leaves the statement after it
// a statement of its own: written into the store, never taken for a LET.
TEST(TranslateExtended, AnErrorEndsTheLetItStoodIn) {
    // The LET fails on an undeclared name in the first text and is left open before a directive in
    // the second; the third fails in a statement for an active-low name. "O0 = A1" comes next in
    // each.
    const char* const texts[] = {"LET X = Q\nO0 = A1\n", "LET X = A1 &\n/ title\nO0 = A1\n",
                                 "PIN O1 = !N\nN = Q\nO0 = A1\n"};
    for (const char* text : texts) {
        Translation t = translate_on_chip(text);
        ASSERT_NE(t.work->error_flags, 0) << text;
        const ConstTokenStore store = token_store(static_cast<const WorkArea&>(*t.work));
        // The tokens of "O0 = A1". They are searched for and not expected at a fixed index, since
        // the failed statement may leave tokens of its own before them.
        const std::uint8_t statement[] = {0, TOK_ASSIGN, 1, TOK_EOS};
        const std::uint8_t* end = store.tokens + t.work->exec_index;
        // std::search returns end when the tokens are not there, as would happen if O0's statement
        // had been taken as part of the LET and not written to the store.
        EXPECT_NE(std::search(store.tokens, end, std::begin(statement), std::end(statement)), end)
            << text;
    }
}

}  // namespace
