// Translation: the equation file, character by character, into the run's store of tokens.
#include "translate.h"

#include <cstring>

#include "chips.h"
#include "diagnostics.h"
#include "grouping.h"
#include "messages.h"
#include "streams.h"
#include "tokens.h"
#include "workarea.h"

using platform::Console;
using platform::is_blank;
using platform::is_digit;
using platform::is_line_end;
using platform::OutSink;
using platform::TextReader;

namespace {

// The translator's states, named by what each expects next. A state's table
// is the routine that act() calls for it.
enum class TranslatorState : std::uint8_t {
    START_OF_STATEMENT,  // 'O' starts a statement, ';' a comment, '/' a directive; blanks and line ends
    OUTPUT_START,        // the first digit of the output number -> OUTPUT_NUMBER
    OUTPUT_NUMBER,       // more digits, blanks, '=' -> OPERAND
    OPERAND,             // 'A', '0', '1', '!' -> PREFIX_NOT, '(' stays; blanks
    PREFIX_NOT,          // after a '!' before an operand: 'A' -> INPUT_START, '(' -> OPERAND
    INPUT_START,         // the first digit of an input number -> INPUT_NUMBER
    INPUT_NUMBER,        // more digits, or what may follow an operand
    CONSTANT,            // after '0' or '1': what may follow an operand, no letter or digit
    AFTER_OPERAND,  // an operator, an implied AND, '!' -> NOT_AFTER_OPERAND, ')', '?', ':', the end
    NOT_AFTER_OPERAND,  // after an operand and '!': a negated operator, or AND NOT
    AFTER_GROUP,        // after ')': as AFTER_OPERAND, with nothing pending to write
    COMMENT,            // everything up to the line end -> START_OF_STATEMENT
    DIRECTIVE,          // after '/': a blank decides between TYPE_LINE and TITLE_LINE
    TYPE_LINE,          // a directive that names "/27": type or title at the line end
    TITLE_LINE,         // a directive that names no type: the title rule at the line end
};

// The directive lines' end, defined below the translator.
void finish_directive_line(WorkArea& work);

constexpr int BYTE_END = 0xFF;  // ends the input like the end of the file
// Unframed, unlike the messages of messages.h.
constexpr const char* OVERFLOW_TEXT = "Error: too many chars in all equations combined.\n";

bool is_input_letter(int c) { return c == 'A' || c == 'a'; }
bool is_operator(int c) { return c == '&' || c == '^' || c == '|'; }
// What ends an operand or a group without joining it to another.
bool ends_operand(int c) { return c == ')' || c == '?' || c == ':' || c == ';' || is_line_end(c); }

// An operator character is its own token; its negated token is one above.
std::uint8_t operator_token(int c) { return static_cast<std::uint8_t>(c); }

// What an operator character records on the operator stack.
LevelRecord operator_record(int c) {
    switch (c) {
    case '&': return LevelRecord::AND;
    case '^': return LevelRecord::XOR;
    default: return LevelRecord::OR;  // '|'
    }
}

// True when text[0..length) contains needle.
bool contains(const char* text, std::size_t length, const char* needle) {
    std::size_t n = std::strlen(needle);
    for (std::size_t i = 0; i + n <= length; ++i) {
        if (std::memcmp(text + i, needle, n) == 0) return true;
    }
    return false;
}

// Title rule: the first directive line that sets no type becomes the title,
// the text after its '/' through the line end and the NUL at stored_length.
void apply_title_rule(WorkArea& work, std::size_t stored_length) {
    if (work.title_text[0] != '\0') return;
    const void* slash = std::memchr(work.line_buffer, '/', stored_length);
    if (slash == nullptr) return;
    std::size_t from =
        static_cast<std::size_t>(static_cast<const char*>(slash) - work.line_buffer) + 1;
    std::memcpy(work.title_text, work.line_buffer + from, stored_length + 1 - from);
}

// Ends the stored line with a NUL and starts the line count again; returns
// how many characters it held.
std::size_t close_line(WorkArea& work) {
    std::size_t stored = work.line_length;
    work.line_buffer[stored] = '\0';
    work.line_length = 0;
    return stored;
}

struct Translator {
    WorkArea& work;
    TextReader& input;
    Console& console;
    TranslatorState state = TranslatorState::START_OF_STATEMENT;
    std::uint16_t pending_operand = 0;       // output number, or the operand not yet written
    std::uint16_t statement_output = 0;      // the current statement's output number
    std::uint16_t output_mask = 0;           // bit n: output n has had its head
    bool end_of_input = false;               // the end of the file (or 0xFF) was read
    OperatorStack grouping;                  // the groups of the current statement
    std::uint32_t not_position = 0;          // where the current operand's TOK_NOT stands
    std::uint8_t number_limit = MAX_NUMBER;  // the highest number of the input or output read

    TranslationObserver* observer;      // told of errors and statements, or nullptr
    PlaceCounter places;                // of the characters read
    SourcePlace statement_start{};      // of the current statement's 'O'
    std::uint16_t expression_from = 0;  // where its right-hand side begins in line_buffer

    Translator(WorkArea& w, TextReader& in, Console& c, TranslationObserver* o)
        : work(w),
          input(in),
          console(c),
          grouping(w, run_chip(w) != nullptr ? CHIP_STACK_LEVELS : OPERATOR_STACK_LEVELS),
          observer(o) {}

    // Every character of the input is read here.
    int read() {
        int c = input.get();
        places.count(c);
        return c;
    }

    // The place of the character read last.
    SourcePlace last_place() const { return SourcePlace{places.last, input.offset()}; }

    // The statement that the ';' or line end just read ends, to the observer.
    void tell_statement() {
        if (observer == nullptr) return;
        std::size_t to = work.line_length > 0 ? work.line_length - 1u : 0u;
        std::size_t from = expression_from < to ? expression_from : to;
        StatementRead read{static_cast<std::uint8_t>(statement_output), statement_start,
                           last_place(), work.line_buffer + from, to - from};
        observer->statement(read);
    }

    void emit(std::uint8_t token) { store_token(work, token); }
    std::uint8_t operand() const { return static_cast<std::uint8_t>(pending_operand); }
    void emit_operand() { emit(operand()); }

    // ---- Statements -------------------------------------------------------------

    // A line end or ';' after an operand or a group. The operand, if any, has
    // been written. A '(' left open is reported here, before the TOK_EOS,
    // so that the marker stands under the line end.
    Outcome end_statement(bool by_semicolon, TranslatorState& next) {
        Outcome closed = grouping.close_statement();
        if (closed.kind() == Outcome::Kind::INTERNAL_FAULT) return closed;
        bool reported = closed.kind() == Outcome::Kind::EQUATION_ERROR;
        if (reported) {
            report_equation_error(closed.error_code());
            next = TranslatorState::START_OF_STATEMENT;
        }
        if (!reported) tell_statement();
        emit(TOK_EOS);
        work.line_length = 0;
        if (!reported) {
            next = by_semicolon ? TranslatorState::COMMENT : TranslatorState::START_OF_STATEMENT;
        }
        return Outcome::done();
    }

    // Joins an operator to what stands before it: the operand not yet
    // written (pending) or a group already written.
    Outcome join(bool pending, LevelRecord op, std::uint8_t token) {
        return pending ? grouping.join_operator(op, token, operand())
                       : grouping.join_after_group(op, token);
    }

    // The table of AFTER_OPERAND (pending: the operand is still to be
    // written; also the rest of the input-number and constant states) and of
    // AFTER_GROUP (a group has been written).
    Outcome after_operand(int c, bool pending, TranslatorState& next) {
        using S = TranslatorState;
        if (is_blank(c)) {
            if (pending) next = S::AFTER_OPERAND;
            return Outcome::done();
        }
        if (pending && c == '!') {
            next = S::NOT_AFTER_OPERAND;
            return Outcome::done();
        }
        if (is_operator(c)) {
            next = S::OPERAND;
            return join(pending, operator_record(c), operator_token(c));
        }
        if (is_input_letter(c)) {
            next = S::INPUT_START;
            return join(pending, LevelRecord::AND, TOK_AND);
        }
        if (c == '(') {
            next = S::OPERAND;
            Outcome joined = join(pending, LevelRecord::AND, TOK_AND);
            return joined.is_done() ? grouping.open_group(work.exec_index) : joined;
        }
        // Includes '0' and '1' after blanks: "A1 0" is far more likely a
        // mistyped A10 than A1 AND 0.
        if (!ends_operand(c)) return Outcome::error(ERR_ILLEGAL_CHARACTER);
        if (pending) emit_operand();
        switch (c) {
        case ')': next = S::AFTER_GROUP; return grouping.close_group();
        case '?': next = S::OPERAND; return grouping.begin_conditional();
        case ':': next = S::OPERAND; return grouping.begin_else();
        case ';': return end_statement(true, next);
        default: return end_statement(false, next);  // a line end
        }
    }

    // '!' then the operand: AND NOT.
    void emit_and_not() {
        not_position = work.exec_index;
        emit(TOK_NOT);
    }

    Outcome operand_not(int c, TranslatorState& next) {
        using S = TranslatorState;
        if (is_operator(c)) {
            next = S::OPERAND;
            return grouping.join_operator(
                operator_record(c), static_cast<std::uint8_t>(operator_token(c) + 1), operand());
        }
        if (!is_input_letter(c) && c != '(' && !is_blank(c)) {
            return Outcome::error(ERR_ILLEGAL_CHARACTER);
        }
        Outcome joined = grouping.join_operator(LevelRecord::AND, TOK_AND, operand());
        if (!joined.is_done()) return joined;
        emit_and_not();
        if (is_input_letter(c)) {
            next = S::INPUT_START;
            return Outcome::done();
        }
        if (is_blank(c)) {
            next = S::PREFIX_NOT;
            return Outcome::done();
        }
        next = S::OPERAND;
        return grouping.open_group(not_position);
    }

    // Adds a digit to a number; one above number_limit (15 or more in a
    // classic run) is code 1 at that digit.
    Outcome add_digit(int c) {
        pending_operand = static_cast<std::uint16_t>(pending_operand * 10 + (c - '0'));
        return pending_operand > number_limit ? Outcome::error(ERR_NUMBER_TOO_LARGE)
                                              : Outcome::done();
    }

    Outcome output_number(int c, TranslatorState& next) {
        if (is_digit(c)) return add_digit(c);
        if (is_blank(c)) return Outcome::done();
        if (c != '=') return Outcome::error(ERR_ILLEGAL_CHARACTER);
        std::uint16_t bit = static_cast<std::uint16_t>(1u << pending_operand);
        if (output_mask & bit) return Outcome::error(ERR_DUPLICATE_OUTPUT);
        output_mask = static_cast<std::uint16_t>(output_mask | bit);
        statement_output = pending_operand;
        expression_from = work.line_length;
        emit(operand());
        emit(TOK_ASSIGN);
        next = TranslatorState::OPERAND;
        return Outcome::done();
    }

    Outcome start_of_statement(int c, TranslatorState& next) {
        using S = TranslatorState;
        if (c == 'O' || c == 'o') {
            grouping.reset();
            statement_start = last_place();
            next = S::OUTPUT_START;
        } else if (c == ';') {
            next = S::COMMENT;
        } else if (c == '/') {
            next = S::DIRECTIVE;
        } else if (is_line_end(c)) {
            work.line_length = 0;
        } else if (!is_blank(c)) {
            return Outcome::error(ERR_ILLEGAL_CHARACTER);
        }
        return Outcome::done();
    }

    Outcome number_start(int c, TranslatorState number_state, TranslatorState& next) {
        if (!is_digit(c)) return Outcome::error(ERR_NON_DIGIT);
        number_limit = number_state == TranslatorState::OUTPUT_NUMBER ? max_output_token(work)
                                                                      : max_input_token(work);
        pending_operand = static_cast<std::uint16_t>(c - '0');
        next = number_state;
        return Outcome::done();
    }

    Outcome directive(int c, TranslatorState& next) {
        if (is_line_end(c)) {
            next = TranslatorState::START_OF_STATEMENT;
            finish_directive_line(work);
        } else if (is_blank(c)) {
            next = contains(work.line_buffer, work.line_length, "/27")
                       ? TranslatorState::TYPE_LINE
                       : TranslatorState::TITLE_LINE;
        }
        return Outcome::done();
    }

    // The table of OPERAND: what may start an operand.
    Outcome operand_start(int c, TranslatorState& next) {
        using S = TranslatorState;
        if (is_input_letter(c)) {
            next = S::INPUT_START;
        } else if (c == '0' || c == '1') {
            pending_operand = static_cast<std::uint16_t>(c);
            next = S::CONSTANT;
        } else if (c == '!') {
            not_position = work.exec_index;
            emit(TOK_NOT);
            next = S::PREFIX_NOT;
        } else if (c == '(') {
            return grouping.open_group(work.exec_index);
        } else if (!is_blank(c)) {
            return Outcome::error(ERR_ILLEGAL_CHARACTER);
        }
        return Outcome::done();
    }

    // The table of PREFIX_NOT: the operand a '!' negates.
    Outcome prefix_not(int c, TranslatorState& next) {
        using S = TranslatorState;
        if (is_input_letter(c)) {
            next = S::INPUT_START;
        } else if (c == '(') {
            next = S::OPERAND;
            return grouping.open_group(not_position);
        } else if (!is_blank(c)) {
            return Outcome::error(ERR_ILLEGAL_CHARACTER);
        }
        return Outcome::done();
    }

    // Acts on one character in the current state; sets next for an action
    // that is done.
    Outcome act(int c, TranslatorState& next) {
        using S = TranslatorState;
        switch (state) {
        case S::START_OF_STATEMENT: return start_of_statement(c, next);
        case S::OUTPUT_START: return number_start(c, S::OUTPUT_NUMBER, next);
        case S::INPUT_START: return number_start(c, S::INPUT_NUMBER, next);
        case S::OUTPUT_NUMBER: return output_number(c, next);
        case S::OPERAND: return operand_start(c, next);
        case S::PREFIX_NOT: return prefix_not(c, next);
        case S::INPUT_NUMBER:
            if (is_digit(c)) return add_digit(c);
            return after_operand(c, true, next);
        case S::CONSTANT:
            if (is_input_letter(c) || c == '!' || c == '0' || c == '1')
                return Outcome::error(ERR_ILLEGAL_CHARACTER);
            return after_operand(c, true, next);
        case S::AFTER_OPERAND: return after_operand(c, true, next);
        case S::NOT_AFTER_OPERAND: return operand_not(c, next);
        case S::AFTER_GROUP: return after_operand(c, false, next);
        case S::COMMENT:
            if (is_line_end(c)) {
                work.line_length = 0;
                next = S::START_OF_STATEMENT;
            }
            return Outcome::done();
        case S::DIRECTIVE: return directive(c, next);
        case S::TYPE_LINE:
            if (is_line_end(c)) {
                next = S::START_OF_STATEMENT;
                finish_directive_line(work);
            }
            return Outcome::done();
        case S::TITLE_LINE:
            if (is_line_end(c)) {
                next = S::START_OF_STATEMENT;
                apply_title_rule(work, close_line(work));
            }
            return Outcome::done();
        }
        return Outcome::fault(SoftwareError::UNKNOWN_STATE);
    }

    // Takes the next character as the main loop does: the end of the file
    // and 0xFF end the input as a line feed; every other byte is cut to 7 bits.
    int take_character() {
        int c = read();
        if (c == TextReader::END_OF_TEXT || c == BYTE_END) {
            end_of_input = true;
            return '\n';
        }
        return c & 0x7F;
    }

    int stop(const char* message) {
        platform::put_text(console.err, message);
        fatal_stop(console.err);
        return TRANSLATION_STOPPED;
    }

    int stop_on_software_error(SoftwareError code) {
        put_software_error(console.err, code);
        fatal_stop(console.err);
        return TRANSLATION_STOPPED;
    }

    int run() {
        token_store(work).tokens[0] = EXEC_MARKER;
        work.exec_index = 1;
        grouping.reset();
        for (;;) {
            int c = take_character();
            if (input.failed()) return stop(framed::READ_FAILED);
            work.line_buffer[work.line_length++] = static_cast<char>(c);
            if (work.line_length > LINE_LIMIT) {
                report_equation_error(ERR_LINE_TOO_LONG);
                fatal_stop(console.err);
                return TRANSLATION_STOPPED;
            }
            TranslatorState next = state;
            Outcome outcome = act(c, next);
            switch (outcome.kind()) {
            case Outcome::Kind::DONE: break;
            case Outcome::Kind::EQUATION_ERROR:
                report_equation_error(outcome.error_code());
                next = TranslatorState::START_OF_STATEMENT;
                break;
            case Outcome::Kind::INTERNAL_FAULT: return stop_on_software_error(outcome.fault_code());
            }
            if (input.failed()) return stop(framed::READ_FAILED);
            state = next;
            if (end_of_input) break;
        }
        finish_buffer();
        return TRANSLATED;
    }

    // Reads the rest of the offending line into line_buffer, unmasked, up to 80
    // characters; the line end, the end of the file or 0xFF ends it unstored.
    void complete_line() {
        if (work.line_length > 0 && is_line_end(work.line_buffer[work.line_length - 1])) {
            work.line_buffer[work.line_length - 1] = '\0';
            return;
        }
        for (;;) {
            int c = read();
            if (c == TextReader::END_OF_TEXT || is_line_end(c) || c == BYTE_END) break;
            if (work.line_length >= LINE_LIMIT) break;  // dropped; the rest is a new line
            work.line_buffer[work.line_length++] = static_cast<char>(c);
        }
        work.line_buffer[work.line_length] = '\0';
    }

    // Reports an equation error: echoes the line with a marker under the
    // offending character (the last one stored in line_buffer), reads the rest of
    // the line from input, appends TOK_EOS. With --diag=gnu, the report
    // starts with the editors' line for the offending character's place.
    void report_equation_error(EquationError code) {
        OutSink& err = console.err;
        work.error_flags |= FLAG_EQUATION_ERROR;
        std::uint16_t width = work.line_length;
        SourcePlace place = last_place();
        complete_line();
        if (observer != nullptr) observer->equation_error(code, place);

        platform::put_text(err, "\n ");
        platform::put_text(err, work.line_buffer);
        platform::put_text(err, "\n");
        // Width spaces put the marker under the offending character, since the
        // echo above is shifted one column by its leading space.
        char marker[LINE_BUFFER_SIZE + 2];
        std::memset(marker, ' ', width);
        marker[width] = ERROR_MARKER;
        marker[width + 1] = '\n';
        err.write(marker, width + 2u);
        platform::put_text(err, "  Error in equation: ");
        platform::put_text(err, equation_error_message[code]);
        platform::put_text(err, "\n");

        work.line_length = 0;
        store_token(work, TOK_EOS);
    }

    // EXEC_END stays where exec_index is; then the capacity check: the
    // classic store's also sees its guard, which nothing may have changed;
    // a --chip run's store has none.
    void finish_buffer() {
        const TokenStore store = token_store(work);
        if (work.exec_index <= store.last_index) store.tokens[work.exec_index] = EXEC_END;
        bool overflowed = run_chip(work) != nullptr
                              ? work.exec_index > CHIP_LAST_INDEX
                              : work.exec_index > EXEC_LAST_INDEX ||
                                    std::memcmp(work.exec_guard, EXEC_GUARD, EXEC_GUARD_SIZE) != 0;
        if (overflowed) {
            platform::put_text(console.err, OVERFLOW_TEXT);
            work.error_flags |= FLAG_EXEC_OVERFLOW;
        }
    }
};

}  // namespace

int translate_equations(WorkArea& work, TextReader& input, Console& console,
                        TranslationObserver* observer) {
    Translator translator(work, input, console, observer);
    return translator.run();
}

namespace {

// Returns 0 and sets eprom_size when the NUL-terminated line contains one of
// the five type texts; -1, unchanged, otherwise. The order of the tests
// decides, not the position in the line.
int eprom_type_from_line(WorkArea& work, const char* line) {
    for (const EpromType& type : EPROM_TYPES) {
        if (std::strstr(line, type.text) != nullptr) {
            work.eprom_size = type.size;
            return 0;
        }
    }
    return -1;
}

// Ends a directive line that may name an EPROM type: sets eprom_size from it
// while no type is chosen, and otherwise applies the title rule.
void finish_directive_line(WorkArea& work) {
    std::size_t stored = close_line(work);
    if (work.eprom_size == EPROM_UNCHOSEN && eprom_type_from_line(work, work.line_buffer) == 0)
        return;
    apply_title_rule(work, stored);
}

}  // namespace
