// Warnings and notes about a translated equation file: what the tool will do
// that the author may not have meant. They are written after the listing,
// from the work area of a clean run and each statement's text as the
// translator read it (collected by StatementCollector, the translator's
// observer), and they never change the image.
//
// First, when the title line is a part number (a directive such as
// /27C512, which names no classic type) of another image than the run's
// chip (a part of the same image, as /27C64 in a run for a 2764, is the
// chip in force):
//   `the title line names a 27C512, but the run is for a 2764: give it with --chip=27C512`
// Per statement, in file order, each statement's lines in this order:
//   `O9 is not an output of the EPROM: its equation changes no byte`   (O8..O14, bytewide)
//   `A13 is not an input of a 2764: it reads 0`        (each such input, lowest first)
//   `O1 is evaluated as X, not as Y as usual precedence reads it; they differ at 0x0002`
//   `O3 is 1 at every address`                         (a data line, not a plain constant)
// with each LET of a --chip run, in the same order, where it is declared:
//   `LET IO is evaluated as X, not as Y as usual precedence reads it; they differ at 0x0002`
// then, in a --chip run, the declarations' warnings in their order, and
// the table rows that can never match:
//   `the name SPARE is never used`                      (`the LET OLD is never used`)
//   `the name HIGH is A17, which is not an input of a 2764: it reads 0`
//   `the name NINE is O9, which is not an output of the EPROM: its equation changes no byte`
//   `the field K holds A13, which is not an input of a 2764: it reads 0`
//   `the table row of line 16 can never match on a 2764: it needs an input the part does not have`
// then the notes about the whole chip:
//   `the command line's 2716 wins over the file's /2732`  (a type line the command line's
//                                                          type or --chip overruled, of
//                                                          another image than the chip's)
//   `no equation for O6, O7: they stay 1`
//   `no output depends on A9, A10`
//
// A line that has a name is written with it: `O0 (CASRAM)`, `A5 (SPARE)`.
// A table's outputs have no text: they are not compared, and their other
// warnings are about the file. X is the tool's grouping, read from the
// statement's tokens, Y the textbook
// reading of its text (both usual_reading.h), both written as render_tree writes
// them; the address is the lowest at which their values differ, four
// upper-case hexadecimal digits (five on the parts above 64K addresses).
// The data lines are O0..O7, and O8..O15 on a 16-bit part, whose addresses
// are its words; an equation for O8..O14 of a bytewide chip is not
// compared (it has no bit to compare). The chip is the classic type, named
// as its type text, or the part of --chip, named as the table does
// (`A17 is not an input of a 27C010: it reads 0`). A plain constant is an equation whose tokens
// are one constant, in parentheses or not (`0`, `(1)`).
//
// Each warning is one line, `  Warning: TEXT`, or with DiagStyle::GNU
// `FILE:LINE:COLUMN: warning: TEXT` at the statement's output name (the
// title line's, about no statement, `FILE: warning: TEXT`); each
// note `  Note: TEXT`, or with DiagStyle::GNU `FILE: note: TEXT`, as a note
// is about no place in the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "diagnostics.h"
#include "names.h"
#include "streams.h"
#include "tokens.h"
#include "translate.h"
#include "usual_reading.h"
#include "workarea.h"

// ---- The statements as the translator read them ----------------------------------

// One statement a line at most and one equation an output: a clean file
// has no more than fifteen, sixteen for a 16-bit part.
constexpr std::size_t STATEMENT_LIMIT = WIDE_MAX_OUTPUT + 1;
// Room for a right-hand side of one line: a line's characters but its output name.
constexpr std::size_t STATEMENT_TEXT_SIZE = LINE_LIMIT - 1;
// The LETs of a --chip run: one a name at most.
constexpr std::size_t LET_LIMIT = NAME_CAPACITY;
// Room for the texts of a --chip run's statements and LETs together: every
// output's statement at its longest.
constexpr std::size_t TEXT_ROOM = STATEMENT_LIMIT * STATEMENT_CHARS;

struct CollectedStatement {
    std::uint8_t output;   // 0 for a LET
    TextPlace place;       // of the output's letter or name, or of LET
    std::uint64_t offset;  // where it starts in the text, for the order of the file
    bool active_low;       // its head is an active-low output's name
    std::uint16_t let;     // the LET's name, or NO_NAME for an output's statement
    std::uint32_t length;  // characters in text
    const char* text;      // the right-hand side, as StatementRead gives it
};

// Keeps what the warnings need of each statement and LET while the
// translator reads the file: fixed tables, nothing allocated. Texts are
// kept in the collector's own room, one line's for each statement (a
// classic run's), or in room its owner hands it (a --chip run's, whose
// statements and LETs go over lines: TEXT_ROOM). Its owner tells it
// whether the command line chose the chip (a type or --chip) before the
// file was read: a type line of the file is then the title, and not the
// file's choice overruled by one before it.
class StatementCollector final : public TranslationObserver {
public:
    void statement(const StatementRead& read) override;
    void let_read(std::uint16_t let, const StatementRead& read) override;

    void set_chip_given(bool given) { chip_given_ = given; }
    bool chip_given() const { return chip_given_; }
    // Texts go into room[0..size) from now on.
    void set_text_room(char* room, std::size_t size) {
        room_ = room;
        room_size_ = size;
        room_used_ = 0;
    }

    unsigned count() const { return count_; }
    const CollectedStatement& at(unsigned i) const { return statements_[i]; }
    unsigned let_count() const { return let_count_; }
    const CollectedStatement& let_at(unsigned i) const { return lets_[i]; }
    // Every statement and LET reported was kept: none beyond the tables or
    // the room.
    bool complete() const { return complete_; }

private:
    bool keep(CollectedStatement& kept, const StatementRead& read);

    CollectedStatement statements_[STATEMENT_LIMIT];
    CollectedStatement lets_[LET_LIMIT];
    char line_room_[STATEMENT_LIMIT * STATEMENT_TEXT_SIZE];
    char* room_ = nullptr;
    std::size_t room_size_ = 0;
    std::size_t room_used_ = 0;
    unsigned count_ = 0;
    unsigned let_count_ = 0;
    bool complete_ = true;
    bool chip_given_ = false;
};

// ---- The report's store --------------------------------------------------------------

// What the report needs of one statement of the buffer.
struct StatementFacts {
    std::uint8_t output;
    TextPlace place;
    std::uint64_t offset;
    unsigned statement;    // its index among the statements collected, or NO_STATEMENT
                           // for a table's output, which has no text (nor place) of its own
    std::uint32_t before;  // index of the token before it in the run's store
    std::uint32_t inputs;  // bit k: A<k> appears in it
    bool plain_constant;
};

// Room for one message: two trees written out and the words around them.
constexpr std::size_t MESSAGE_SIZE = 2 * TREE_RENDER_SIZE + 256;

// Everything one report is made of, while it is made: larger than a stack
// frame should be. report_warnings fills it anew each time, but for texts,
// which a --chip run's StatementCollector fills while the file is read.
struct WarningStore {
    StatementFacts facts[STATEMENT_LIMIT];
    unsigned count;
    PostfixProgram usual;    // the textbook readings of the statements for the data lines
                             // (first the buffer's own program, to see that it compiles)
    std::uint16_t compared;  // bit n: output n's reading is in usual
    std::uint32_t first_difference[16];
    ExprTree tool_tree;
    ExprTree usual_tree;
    std::uint8_t span[SPAN_ROOM];  // a LET's or a match's tokens, read into a tree
    PostfixProgram let_readings;   // a LET's two readings, as O0 and O1
    char message[MESSAGE_SIZE];
    char texts[TEXT_ROOM];
};

// ---- The report ---------------------------------------------------------------------

struct WarningTotals {
    unsigned warnings;  // warning lines written
    unsigned notes;     // note lines written
    // Every check was made and every line written. False when the
    // statements are not all those the buffer was translated from (a
    // statement, output or input out of step, or one the collector could
    // not keep), when the work area holds no clean run, or when a write on
    // err failed; without the checks no line at all is written. The run
    // stops on it ("Warnings could not be checked."): status 0 says the
    // warnings asked for were there to be read before burning, as it says
    // of the listing.
    bool complete;
};

// Told of each warning as it is written: the statement it is about, by its
// index among the statements in file order (the order the translator's
// observer met them), or NO_STATEMENT, and its text without the
// "  Warning: " lead.
constexpr unsigned NO_STATEMENT = 0xFFFFFFFFu;
class WarningObserver {
public:
    virtual void warning(unsigned statement, const char* text) = 0;

protected:
    ~WarningObserver() = default;
};

// Writes the warnings and notes of a run whose translation had no error and
// whose image is computed: work holds the buffer, eprom_size and rom_image;
// statements were collected while it was translated. file is the equation
// file's name as the GNU-style lines give it. An observer, when given, is
// told of each warning written. The report is made in store; it changes
// nothing in work and allocates nothing.
WarningTotals report_warnings(const WorkArea& work, WarningStore& store,
                              const StatementCollector& statements, const char* file,
                              DiagStyle style, platform::OutSink& err,
                              WarningObserver* observer = nullptr);
