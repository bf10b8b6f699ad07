// Translation: the equation file, character by character, into the run's store of tokens.
#include "translate.h"

#include <cstdio>
#include <cstring>

#include <vector>

#include "bits.h"
#include "chips.h"
#include "declarations.h"
#include "diagnostics.h"
#include "expansions.h"
#include "grouping.h"
#include "messages.h"
#include "names.h"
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
    // The extended language of a --chip run.
    NAME,         // the characters of a name or keyword; what ends it decides
    AFTER_HEAD,   // after a statement's output name or a LET's name: blanks, '=' -> OPERAND
    DECLARATION,  // the rest of a PIN, FIELD or TABLE line, read whole at the line end
    TABLE_ROW,    // a row of a table, read whole at the line end; END ends the table
    MATCH_VALUE,  // after "FIELD:": the value, up to a blank, operator, ')', '?', ':', ';', line end
    TABLE_SKIP,   // the rows of a table whose head or rows failed, up to its END
    COMMENT_ON,   // a comment inside a statement that goes on: up to the line end -> CONTINUATION
    CONTINUATION,  // the start of the line after one that leaves its statement open
};

// What a name just read is for.
enum class NameUse : std::uint8_t {
    HEAD,      // where a statement starts: a keyword, or an output's name before '='
    OPERAND,   // an input, a LET, or a field before ':'
    LET_NAME,  // the name a LET declares
};

// Where the line after an open statement stands in the decision whether it
// goes on with the statement or starts one of its own.
enum class HeldPhase : std::uint8_t {
    BLANKS,        // blanks so far
    AFTER_O,       // an 'O': a digit makes it a head
    WORD,          // a word: a keyword is a head
    AFTER_WORD,    // a word and blanks: '=' makes it a head
    COMMENT_LINE,  // a comment line: skipped
};

// The directive lines' end, defined below the translator.
void finish_directive_line(WorkArea& work);

constexpr int BYTE_END = 0xFF;  // ends the input like the end of the file
constexpr std::uint8_t TRUE_TOKEN = TOK_TRUE;
constexpr std::uint8_t FALSE_TOKEN = TOK_FALSE;

// Whether tokens[0..length) are one operand already: a line, a negated
// line, a constant, or one group (negated or not) that spans them all.
bool single_operand(const std::uint8_t* tokens, std::uint32_t length) {
    if (length == 1 || (length == 2 && tokens[0] == TOK_NOT)) return true;
    std::uint32_t from = tokens[0] == TOK_NOT ? 1u : 0u;
    if (length < from + 2u || tokens[from] != TOK_OPEN) return false;
    unsigned depth = 0;
    for (std::uint32_t i = from; i < length; ++i) {
        if (tokens[i] == TOK_OPEN) ++depth;
        if (tokens[i] == TOK_CLOSE && --depth == 0) return i + 1u == length;
    }
    return false;
}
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
    std::uint64_t output_mask = 0;           // bit n: output n has had its head
    bool end_of_input = false;               // the end of the file (or 0xFF) was read
    OperatorStack grouping;                  // the groups of the current statement
    std::uint32_t not_position = 0;          // where the current operand's TOK_NOT stands
    std::uint8_t number_limit = MAX_NUMBER;  // the highest number of the input or output read

    TranslationObserver* observer;      // told of errors and statements, or nullptr
    PlaceCounter places;                // of the characters read
    SourcePlace statement_start{};      // of the current statement's 'O'
    std::uint16_t expression_from = 0;  // where its right-hand side begins in line_buffer

    // ---- The extended language (a --chip run) ----
    bool extended;     // the run reads the extended language
    NameTable& names;  // its declarations
    NameUse name_use = NameUse::HEAD;
    char word[NAME_CHARS + 2] = {};  // the name being read, cut at NAME_CHARS + 1
    std::size_t word_length = 0;
    std::uint16_t word_column = 0;         // its first character's index in line_buffer
    bool head_active_low = false;          // the statement's output is named active low
    std::uint16_t defining_let = NO_NAME;  // the LET whose expression is read
    std::uint32_t statement_tokens = 0;    // where the statement's tokens begin in the store
    // The operand not yet written, when it is more than one token: a LET's
    // tokens, a match's, or an active-low input's "!An".
    const std::uint8_t* pending_span = nullptr;
    std::uint32_t pending_length = 0;
    std::uint8_t negated_line[2] = {TOK_NOT, 0};
    std::uint16_t match_field = NO_NAME;  // the field a value is read for
    std::uint16_t match_from = 0;         // the value's first character in line_buffer
    int match_depth = 0;                  // '[' open in the value
    Keyword declaring = Keyword::NONE;    // the keyword of a DECLARATION line
    std::uint16_t declaration_from = 0;   // the line's text after it in line_buffer
    bool in_table = false;                // rows are read until END
    TableHead table{};
    bool table_has_else = false;
    bool skipping_table = false;           // an error leaves the table's rows to be skipped
    char table_line[LINE_LIMIT + 1] = {};  // the TABLE line, cut at 80 characters
    std::uint16_t table_column = 0;        // of its keyword
    SourcePlace table_place{};
    std::uint64_t table_else = 0;
    // A line end or comment that leaves a statement open: the state it came
    // in, where it stood, and the characters of the next line held until
    // they show whether they go on with the statement.
    TranslatorState open_state = TranslatorState::OPERAND;
    SourcePlace open_place{};
    std::uint16_t open_width = 0;  // line_buffer's characters up to and with it
    int open_character = '\n';
    static constexpr std::size_t HELD_LIMIT = 96;
    char held[HELD_LIMIT] = {};
    SourcePlace held_place[HELD_LIMIT] = {};
    std::size_t held_count = 0;
    std::size_t replay_next = 0;   // the held character to be read next
    std::size_t replay_count = 0;  // held characters to be read again
    HeldPhase held_phase = HeldPhase::BLANKS;
    std::size_t held_word = 0;  // letters of the held word
    bool replaying = false;     // place_now is the place of the character read last
    SourcePlace place_now{};
    bool again = false;             // the character ended a name: act on it again
    bool collecting = false;        // the statement's text is being kept
    bool a_after_number = false;    // the 'A' read stands directly after a line's number
    bool error_column_set = false;  // the error's marker stands under error_column
    std::uint16_t error_column = 0;
    std::uint16_t closest = NO_NAME;    // the name an undeclared one is closest to
    std::uint8_t head_output = 0;       // the output a named statement is for
    bool pending_grouped = false;       // the pending span is written inside '(' ')'
    bool continuation_refused = false;  // the open statement ends with today's error
    bool line_held = false;             // line_buffer already holds the whole line
    std::uint16_t held_line_length = 0;

    Translator(WorkArea& w, TextReader& in, Console& c, TranslationObserver* o)
        : work(w),
          input(in),
          console(c),
          grouping(w, run_chip(w) != nullptr ? CHIP_STACK_LEVELS : OPERATOR_STACK_LEVELS),
          observer(o),
          extended(run_chip(w) != nullptr),
          names(w.names) {}

    // Every character of the input is read here.
    int read() {
        int c = input.get();
        places.count(c);
        return c;
    }

    // The place of the character read last.
    SourcePlace last_place() const {
        return replaying ? place_now : SourcePlace{places.last, input.offset()};
    }

    // The statement (or the LET) that the ';' or line end just read ends,
    // to the observer.
    void tell_statement(std::uint16_t let) {
        if (observer == nullptr) return;
        StatementRead read{static_cast<std::uint8_t>(let == NO_NAME ? statement_output : 0),
                           statement_start,
                           last_place(),
                           names.statement_text,
                           0,
                           let == NO_NAME && head_active_low};
        if (names.statement_continued) {
            // Its text is the whole statement, over its lines.
            read.length = names.statement_length > 0 ? names.statement_length - 1u : 0u;
        } else {
            std::size_t to = work.line_length > 0 ? work.line_length - 1u : 0u;
            std::size_t from = expression_from < to ? expression_from : to;
            read.text = work.line_buffer + from;
            read.length = to - from;
        }
        if (let == NO_NAME) {
            observer->statement(read);
        } else {
            observer->let_read(let, read);
        }
    }

    void emit(std::uint8_t token) { store_token(work, token); }
    std::uint8_t operand() const { return static_cast<std::uint8_t>(pending_operand); }
    void emit_operand() {
        if (pending_span == nullptr) {
            emit(operand());
            return;
        }
        OperandSpan span = prepared_span(false);
        grouping.write_operand(span);
    }

    // The pending span as it is written: a user's '!' directly before it
    // (where no group opens between) and the span's own leading '!' cancel,
    // and a negated constant is the other constant.
    OperandSpan prepared_span(bool group_opens) {
        OperandSpan span{pending_span, pending_length, pending_grouped};
        pending_span = nullptr;
        if (group_opens || span.grouped || !last_token_is_not()) return span;
        if (span.tokens[0] == TOK_NOT) {
            --work.exec_index;
            ++span.tokens;
            --span.length;
        } else if (span.length == 1 &&
                   (span.tokens[0] == TOK_TRUE || span.tokens[0] == TOK_FALSE)) {
            --work.exec_index;
            span.tokens = span.tokens[0] == TOK_TRUE ? &FALSE_TOKEN : &TRUE_TOKEN;
        }
        return span;
    }

    bool last_token_is_not() const {
        ConstTokenStore store = token_store(static_cast<const WorkArea&>(work));
        std::uint32_t at = work.exec_index;
        return at > 0 && at - 1u <= store.last_index && store.tokens[at - 1u] == TOK_NOT;
    }

    // ---- Statements -------------------------------------------------------------

    // A line end or ';' after an operand or a group. The operand, if any, has
    // been written. A '(' left open is reported here, before the TOK_EOS,
    // so that the marker stands under the line end.
    Outcome end_statement(bool by_semicolon, TranslatorState& next) {
        Outcome closed = grouping.close_statement();
        if (closed.kind() == Outcome::Kind::INTERNAL_FAULT) return closed;
        bool reported = closed.kind() == Outcome::Kind::EQUATION_ERROR;
        if (!reported && extended) closed = finish_extended_statement();
        reported = closed.kind() == Outcome::Kind::EQUATION_ERROR;
        if (reported) {
            report_equation_error(closed.error_code());
            next = TranslatorState::START_OF_STATEMENT;
        }
        bool let_stored = !reported && defining_let != NO_NAME;
        collecting = false;
        if (!reported) tell_statement(defining_let);
        defining_let = NO_NAME;
        head_active_low = false;
        if (!let_stored) emit(TOK_EOS);
        work.line_length = 0;
        if (!reported) {
            next = by_semicolon ? TranslatorState::COMMENT : TranslatorState::START_OF_STATEMENT;
        }
        return Outcome::done();
    }

    // Joins an operator to what stands before it: the operand not yet
    // written (pending) or a group already written.
    Outcome join(bool pending, LevelRecord op, std::uint8_t token) {
        if (pending && pending_span != nullptr) {
            OperandSpan span = prepared_span(grouping.opens_group(op));
            return grouping.join_operator(op, token, span);
        }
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
            // Directly after a line's number an 'A' starts a line: "A1AB"
            // is today's error, never A1 and a name.
            a_after_number = state == S::INPUT_NUMBER;
            return join(pending, LevelRecord::AND, TOK_AND);
        }
        if (extended && is_name_start(c) &&
            (state == S::AFTER_OPERAND || state == S::AFTER_GROUP)) {
            Outcome joined = join(pending, LevelRecord::AND, TOK_AND);
            if (joined.is_done()) begin_word(c, NameUse::OPERAND, next);
            return joined;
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
            // A negated operator: joined as its operator is (join), to the
            // operand before it, a span (an active-low name, a LET, a
            // match) included.
            next = S::OPERAND;
            const LevelRecord op = operator_record(c);
            const auto token = static_cast<std::uint8_t>(operator_token(c) + 1);
            if (pending_span != nullptr)
                return grouping.join_operator(op, token, prepared_span(grouping.opens_group(op)));
            return grouping.join_operator(op, token, operand());
        }
        bool name = extended && is_name_start(c) && !is_input_letter(c);
        if (!is_input_letter(c) && c != '(' && !is_blank(c) && !name) {
            return Outcome::error(ERR_ILLEGAL_CHARACTER);
        }
        Outcome joined = join(true, LevelRecord::AND, TOK_AND);
        if (!joined.is_done()) return joined;
        emit_and_not();
        if (is_input_letter(c)) {
            next = S::INPUT_START;
            return Outcome::done();
        }
        if (name) {
            begin_word(c, NameUse::OPERAND, next);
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
        Outcome head = begin_head(operand());
        if (head.is_done()) next = TranslatorState::OPERAND;
        return head;
    }

    // The head of an output's statement, its '=' read: a second equation
    // for the output is refused; its number and '=' are written.
    Outcome begin_head(std::uint8_t output) {
        const std::uint64_t bit = std::uint64_t{1} << output;
        if (output_mask & bit) return Outcome::error(ERR_DUPLICATE_OUTPUT);
        output_mask |= bit;
        statement_output = output;
        expression_from = work.line_length;
        begin_statement_text();
        statement_tokens = work.exec_index;
        emit(head_token(output));
        emit(TOK_ASSIGN);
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
        } else if (extended && is_name_start(c)) {
            grouping.reset();
            statement_start = last_place();
            begin_word(c, NameUse::HEAD, next);
        } else if (!is_blank(c)) {
            return Outcome::error(ERR_ILLEGAL_CHARACTER);
        }
        return Outcome::done();
    }

    Outcome number_start(int c, TranslatorState number_state, TranslatorState& next) {
        bool name_here = number_state == TranslatorState::OUTPUT_NUMBER || !a_after_number;
        a_after_number = false;
        if (!is_digit(c) && extended && is_name_start(c) && name_here) {
            // "A" or "O" and a letter or '_': a name, not a line.
            bool output = number_state == TranslatorState::OUTPUT_NUMBER;
            begin_word(work.line_buffer[work.line_length - 2u],
                       output ? NameUse::HEAD : NameUse::OPERAND, next);
            word_column = static_cast<std::uint16_t>(work.line_length - 2u);
            return read_word(c, next);
        }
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
        } else if (extended && is_name_start(c)) {
            begin_word(c, NameUse::OPERAND, next);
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
        } else if (extended && is_name_start(c)) {
            begin_word(c, NameUse::OPERAND, next);
        } else if (!is_blank(c)) {
            return Outcome::error(ERR_ILLEGAL_CHARACTER);
        }
        return Outcome::done();
    }

    // ---- The extended language: names ---------------------------------------------

    void begin_word(int c, NameUse use, TranslatorState& next) {
        word[0] = static_cast<char>(c);
        word_length = 1;
        word_column = static_cast<std::uint16_t>(work.line_length - 1u);
        name_use = use;
        next = TranslatorState::NAME;
    }

    // An equation error whose marker stands under line_buffer[column]
    // rather than under the character read last.
    Outcome error_at(EquationError code, std::size_t column) {
        error_column = static_cast<std::uint16_t>(column);
        error_column_set = true;
        return Outcome::error(code);
    }

    Outcome unknown_name() {
        closest = closest_name(names, word, word_length);
        return error_at(ERR_UNKNOWN_NAME, word_column);
    }

    // The table of NAME: a name's characters, then what ends it decides.
    Outcome read_word(int c, TranslatorState& next) {
        // An 'A' where a statement starts is today's illegal character,
        // unless a letter or '_' makes it a name.
        bool input_head = name_use == NameUse::HEAD && word_length == 1 && is_input_letter(word[0]);
        if (input_head && !is_name_start(c)) return error_at(ERR_ILLEGAL_CHARACTER, word_column);
        if (!is_name_char(c)) return finish_word(c, next);
        if (word_length >= NAME_CHARS) return Outcome::error(ERR_NAME_TOO_LONG);
        word[word_length++] = static_cast<char>(c);
        return Outcome::done();
    }

    Outcome finish_word(int c, TranslatorState& next) {
        names.extended = true;
        switch (name_use) {
        case NameUse::HEAD: return finish_head_word(next);
        case NameUse::OPERAND: return finish_operand_word(c, next);
        case NameUse::LET_NAME: return finish_let_name(next);
        }
        return Outcome::fault(SoftwareError::UNKNOWN_STATE);
    }

    // A word where a statement starts: a keyword, or an output's name.
    Outcome finish_head_word(TranslatorState& next) {
        again = true;
        switch (keyword_of(word, word_length)) {
        case Keyword::PIN:
        case Keyword::FIELD:
        case Keyword::TABLE:
            declaring = keyword_of(word, word_length);
            declaration_from = static_cast<std::uint16_t>(work.line_length - 1u);
            next = TranslatorState::DECLARATION;
            return Outcome::done();
        case Keyword::LET:
            name_use = NameUse::LET_NAME;
            word_length = 0;
            next = TranslatorState::AFTER_HEAD;
            return Outcome::done();
        case Keyword::END:
        case Keyword::ELSE: again = false; return error_at(ERR_BAD_DECLARATION, word_column);
        case Keyword::NONE: break;
        }
        std::uint16_t index = find_name(names, word, word_length);
        if (index == NO_NAME) {
            again = false;
            return unknown_name();
        }
        Name& n = names.names[index];
        if (n.kind != NameKind::OUTPUT) {
            again = false;
            return error_at(ERR_NOT_OUTPUT, word_column);
        }
        n.used = true;
        head_output = n.line;
        head_active_low = n.active_low;
        next = TranslatorState::AFTER_HEAD;
        return Outcome::done();
    }

    // A LET's name: new, and no keyword.
    Outcome finish_let_name(TranslatorState& next) {
        bool line_word = word_length >= 2 && is_digit(word[1]) &&
                         (is_input_letter(word[0]) || word[0] == 'O' || word[0] == 'o');
        bool letter_alone =
            word_length == 1 && (is_input_letter(word[0]) || word[0] == 'O' || word[0] == 'o');
        if (line_word || letter_alone) return error_at(ERR_BAD_DECLARATION, word_column);
        if (keyword_of(word, word_length) != Keyword::NONE)
            return error_at(ERR_RESERVED_WORD, word_column);
        if (find_name(names, word, word_length) != NO_NAME)
            return error_at(ERR_NAME_TAKEN, word_column);
        std::uint16_t index = add_name(names, word, word_length, NameKind::LET, places.last.line);
        if (index == NO_NAME) return error_at(ERR_NAMES_FULL, word_column);
        defining_let = index;
        again = true;
        next = TranslatorState::AFTER_HEAD;
        return Outcome::done();
    }

    // A word where an operand stands: an input's name, a LET, or a field
    // directly followed by ':'.
    Outcome finish_operand_word(int c, TranslatorState& next) {
        if (keyword_of(word, word_length) != Keyword::NONE)
            return error_at(ERR_RESERVED_WORD, word_column);
        std::uint16_t index = find_name(names, word, word_length);
        if (index == NO_NAME) return unknown_name();
        Name& n = names.names[index];
        n.used = true;
        if (n.kind == NameKind::FIELD && c == ':' && !n.output_field) {
            match_field = index;
            match_from = work.line_length;
            match_depth = 0;
            next = TranslatorState::MATCH_VALUE;
            return Outcome::done();
        }
        switch (n.kind) {
        case NameKind::INPUT: set_input_operand(n); break;
        case NameKind::LET:
            if (index == defining_let) return error_at(ERR_LET_ITSELF, word_column);
            set_span_operand(names.let_tokens + n.let_start, n.let_length);
            break;
        case NameKind::FIELD: return error_at(ERR_FIELD_OPERAND, word_column);
        case NameKind::OUTPUT: return error_at(ERR_NOT_INPUT, word_column);
        }
        again = true;
        next = TranslatorState::AFTER_OPERAND;
        return Outcome::done();
    }

    void set_input_operand(const Name& n) {
        if (!n.active_low) {
            pending_operand = n.line;
            return;
        }
        negated_line[1] = n.line;
        pending_span = negated_line;
        pending_length = 2;
        pending_grouped = false;
    }

    // An expression's tokens as one operand: grouped unless they are one
    // already. An empty span (a LET whose expression failed) stands as 1.
    void set_span_operand(const std::uint8_t* tokens, std::uint32_t length) {
        if (length == 0) {
            tokens = &TRUE_TOKEN;
            length = 1;
        }
        pending_span = tokens;
        pending_length = length;
        pending_grouped = !single_operand(tokens, length);
    }

    // The table of AFTER_HEAD: blanks, then the '=' of a named output's
    // statement or of a LET, or a LET's name.
    Outcome after_head(int c, TranslatorState& next) {
        if (is_blank(c)) return Outcome::done();
        if (name_use == NameUse::LET_NAME && word_length == 0) {
            if (!is_name_start(c)) return Outcome::error(ERR_BAD_DECLARATION);
            begin_word(c, NameUse::LET_NAME, next);
            return Outcome::done();
        }
        if (c != '=') return Outcome::error(ERR_ILLEGAL_CHARACTER);
        next = TranslatorState::OPERAND;
        if (defining_let != NO_NAME) {
            statement_tokens = work.exec_index;
            expression_from = work.line_length;
            begin_statement_text();
            return Outcome::done();
        }
        return begin_named_statement();
    }

    // The head of a named output's statement, its '=' read.
    Outcome begin_named_statement() {
        Outcome head = begin_head(head_output);
        if (!head.is_done()) return head;
        if (head_active_low) {
            emit(TOK_NOT);
            emit(TOK_OPEN);
        }
        return Outcome::done();
    }

    // The end of a statement of a --chip run, its expression closed: the
    // group of an active-low output closed, the nesting checked, a LET's
    // tokens moved to its store.
    Outcome finish_extended_statement() {
        if (head_active_low && defining_let == NO_NAME) emit(TOK_CLOSE);
        if (nesting_of_statement() > CHIP_STACK_LEVELS - 1u) return Outcome::error(ERR_TOO_DEEP);
        if (defining_let != NO_NAME) return store_let();
        return Outcome::done();
    }

    unsigned nesting_of_statement() const {
        ConstTokenStore store = token_store(static_cast<const WorkArea&>(work));
        unsigned depth = 0;
        unsigned deepest = 0;
        std::uint32_t end =
            work.exec_index <= store.last_index ? work.exec_index : store.last_index;
        for (std::uint32_t i = statement_tokens; i < end; ++i) {
            if (store.tokens[i] == TOK_OPEN) ++depth;
            if (store.tokens[i] == TOK_CLOSE && depth > 0) --depth;
            if (depth > deepest) deepest = depth;
        }
        return deepest;
    }

    Outcome store_let() {
        TokenStore store = token_store(work);
        if (work.exec_index > store.last_index) return Outcome::done();  // overflowed
        std::uint32_t length = work.exec_index - statement_tokens;
        if (length > LET_TOKENS - names.let_used) return Outcome::error(ERR_NAMES_FULL);
        Name& let = names.names[defining_let];
        let.let_start = names.let_used;
        let.let_length = length;
        std::memcpy(names.let_tokens + names.let_used, store.tokens + statement_tokens, length);
        names.let_used += length;
        work.exec_index = statement_tokens;
        return Outcome::done();
    }

    // ---- Matches -----------------------------------------------------------------

    static bool ends_match_value(int c) {
        return is_blank(c) || is_operator(c) || c == '!' || ends_operand(c);
    }

    // The table of MATCH_VALUE: the value's characters up to what ends it.
    Outcome match_value(int c, TranslatorState& next) {
        if (c == '[') ++match_depth;
        if (c == ']') --match_depth;
        if (match_depth < 0) return Outcome::error(ERR_BAD_VALUE);
        if (match_depth > 0 && is_line_end(c)) return Outcome::error(ERR_BAD_VALUE);
        if (match_depth > 0 || !ends_match_value(c)) return Outcome::done();
        Outcome expanded = expand_match();
        if (!expanded.is_done()) return expanded;
        again = true;
        next = TranslatorState::AFTER_OPERAND;
        return Outcome::done();
    }

    Outcome expand_match() {
        const Name& field = names.names[match_field];
        std::size_t end = work.line_length - 1u;
        LineCursor cursor{work.line_buffer + match_from, end - match_from, 0};
        ValueSet values{};
        LineOutcome read = read_value(cursor, field.width, values);
        if (!read.ok) return error_at(read.code, match_from + read.column);
        if (cursor.at != cursor.length) return error_at(ERR_BAD_VALUE, match_from + cursor.at);
        std::vector<std::uint64_t> words(bits::table_words(field.width));
        match_function(field, values, words.data());
        TokenOut out{names.expansion, EXPANSION_TOKENS, 0};
        if (!write_field_function(FieldFunction{words.data(), &field}, out))
            return error_at(ERR_NAMES_FULL, match_from);
        set_span_operand(names.expansion, out.length);
        return Outcome::done();
    }

    // ---- Declaration lines and tables --------------------------------------------

    LineLimits line_limits() const {
        return LineLimits{max_input_token(work), max_output_token(work)};
    }

    // The current line's text from index from, its line end left out.
    LineCursor line_from(std::size_t from) const {
        std::size_t end = work.line_length;
        if (end > 0 && is_line_end(work.line_buffer[end - 1])) --end;
        if (from > end) from = end;
        return LineCursor{work.line_buffer + from, end - from, 0};
    }

    Outcome line_fault(const LineOutcome& r, std::size_t from) {
        closest = r.closest;
        return error_at(r.code, from + r.column);
    }

    // The table of DECLARATION: at the line end, the line read whole.
    Outcome declaration(int c, TranslatorState& next) {
        if (!is_line_end(c)) return Outcome::done();
        LineCursor cursor = line_from(declaration_from);
        LineOutcome r = LINE_OK;
        next = TranslatorState::START_OF_STATEMENT;
        if (declaring == Keyword::PIN) r = read_pin(cursor, names, line_limits(), places.last.line);
        if (declaring == Keyword::FIELD)
            r = read_field(cursor, names, line_limits(), places.last.line);
        if (declaring == Keyword::TABLE) r = begin_table(cursor, next);
        // The rows of a table whose head failed are read to its END
        // unchecked: each would only repeat the fault.
        if (!r.ok && declaring == Keyword::TABLE) skipping_table = true;
        if (!r.ok) return line_fault(r, declaration_from);
        work.line_length = 0;
        return Outcome::done();
    }

    LineOutcome begin_table(LineCursor& cursor, TranslatorState& next) {
        LineOutcome r = read_table_head(cursor, names, line_limits(), table);
        if (!r.ok) return r;
        remember_table_line();
        for (unsigned k = 0; k < table.width; ++k) {
            const std::uint64_t bit = std::uint64_t{1} << table.outputs[k];
            if (output_mask & bit) return LineOutcome{false, ERR_DUPLICATE_OUTPUT, 0, NO_NAME};
        }
        for (unsigned k = 0; k < table.width; ++k)
            output_mask |= std::uint64_t{1} << table.outputs[k];
        in_table = true;
        table_has_else = false;
        table_else = 0;
        names.row_count = 0;
        next = TranslatorState::TABLE_ROW;
        return LINE_OK;
    }

    // The table of TABLE_SKIP: at each line end, END ends the skipped rows.
    Outcome skip_table_row(int c, TranslatorState& next) {
        if (!is_line_end(c)) return Outcome::done();
        LineCursor cursor = line_from(0);
        std::size_t at = 0;
        while (at < cursor.length && is_blank(cursor.text[at])) ++at;
        std::size_t end = at;
        while (end < cursor.length && is_name_char(cursor.text[end])) ++end;
        if (keyword_of(cursor.text + at, end - at) == Keyword::END) {
            next = TranslatorState::START_OF_STATEMENT;
        }
        work.line_length = 0;
        return Outcome::done();
    }

    // The head line of a table, for the report of a table the file leaves
    // open: its start, and the place of its keyword.
    void remember_table_line() {
        std::size_t end = declaration_from + cursor_end();
        if (end > sizeof table_line - 1u) end = sizeof table_line - 1u;
        std::memcpy(table_line, work.line_buffer, end);
        table_line[end] = '\0';
        table_column = static_cast<std::uint16_t>(declaration_from - 5u);
        table_place = place_of_column(table_column);
    }

    std::size_t cursor_end() const {
        LineCursor whole = line_from(declaration_from);
        return whole.length;
    }

    // The table of TABLE_ROW: at the line end, the row read whole.
    Outcome table_row(int c, TranslatorState& next) {
        if (!is_line_end(c)) return Outcome::done();
        LineCursor cursor = line_from(0);
        const Name& field = names.names[table.input];
        RowKind kind = RowKind::EMPTY;
        std::uint64_t else_value = 0;
        LineOutcome r =
            read_row(cursor, names, field.width, table.width, places.last.line, kind, else_value);
        if (!r.ok && r.code == ERR_NAMES_FULL) {
            // A table of more rows than the store holds: the rest are
            // read to its END unchecked, and it writes no equation.
            in_table = false;
            skipping_table = true;
        }
        if (!r.ok) return line_fault(r, 0);
        if (kind == RowKind::ELSE_ROW && table_has_else) return error_at(ERR_VALUE_TWICE, 0);
        work.line_length = 0;
        if (kind == RowKind::ELSE_ROW) {
            table_has_else = true;
            table_else = else_value;
        }
        if (kind != RowKind::END) return Outcome::done();
        in_table = false;
        next = TranslatorState::START_OF_STATEMENT;
        record_dead_rows();
        write_table();
        return Outcome::done();
    }

    // A value of the input field that the chip can present: every member
    // on a line above the part reads 0 there (1 where it is active low).
    bool reachable(const Name& field, std::uint64_t v, unsigned inputs) const {
        for (unsigned k = 0; k < field.width; ++k) {
            bool bit = ((v >> (field.width - 1u - k)) & 1u) != 0;
            bool low = ((field.negated >> k) & 1u) != 0;
            if (field.lines[k] >= inputs && bit != low) return false;
        }
        return true;
    }

    void record_dead_rows() {
        const Name& field = names.names[table.input];
        const unsigned inputs = chip_shape(work).inputs;
        for (std::uint32_t r = 0; r < names.row_count; ++r) {
            const TableRow& row = names.rows[r];
            bool dead = true;
            for (std::uint64_t v = row.lo; v <= row.hi && dead; ++v)
                dead = !reachable(field, v, inputs);
            if (dead && names.dead_row_count < DEAD_ROWS)
                names.dead_rows[names.dead_row_count++] = row.source_line;
        }
    }

    // Each output of the table as one statement, its line level minimised
    // over the input field's lines.
    void write_table() {
        const Name& field = names.names[table.input];
        std::vector<std::uint64_t> words(bits::table_words(field.width));
        for (unsigned k = 0; k < table.width; ++k) {
            table_function(names, table, k, table_has_else, table_else, words.data());
            if (table.outputs[k] < NAMED_OUTPUTS) names.table_input[table.outputs[k]] = table.input;
            emit(head_token(table.outputs[k]));
            emit(TOK_ASSIGN);
            TokenStore store = token_store(work);
            if (work.exec_index <= store.last_index) {
                std::uint32_t room = store.last_index + 1u - work.exec_index;
                TokenOut out{store.tokens + work.exec_index, room, 0};
                bool fitted = write_field_function(FieldFunction{words.data(), &field}, out);
                work.exec_index = fitted ? work.exec_index + out.length : store.last_index + 1u;
            }
            emit(TOK_EOS);
        }
    }

    // ---- Statements over several lines -------------------------------------------

    // A line end or a comment in a statement that leaves it open: after an
    // operator, '=', '?', ':' or '(' (OPERAND), or inside a '(' not closed.
    bool leaves_statement_open() const {
        using S = TranslatorState;
        if (!extended || continuation_refused) return false;
        if (state == S::OPERAND) return true;
        bool after = state == S::INPUT_NUMBER || state == S::CONSTANT ||
                     state == S::AFTER_OPERAND || state == S::AFTER_GROUP;
        return after && grouping.user_group_open();
    }

    // The line end or ';' c leaves the statement open: remember where, and
    // hold the next line's start until it shows whether it goes on.
    void open_statement(int c, TranslatorState& next) {
        open_state = state;
        open_place = last_place();
        open_width = work.line_length;
        open_character = c;
        begin_holding(next);
        if (c == ';') next = TranslatorState::COMMENT_ON;
    }

    void begin_holding(TranslatorState& next) {
        held_count = 0;
        held_phase = HeldPhase::BLANKS;
        held_word = 0;
        next = TranslatorState::CONTINUATION;
    }

    void hold(int c) {
        if (held_count < HELD_LIMIT) {
            held[held_count] = static_cast<char>(c);
            held_place[held_count] = last_place();
            ++held_count;
        }
    }

    enum class Decision : std::uint8_t { WAIT, GO_ON, HEAD };

    // One character of the held line: whether it starts a statement, a
    // declaration or a directive (HEAD), goes on with the open one (GO_ON),
    // or says nothing yet. Blank and comment lines are dropped.
    Decision held_character(int c) {
        if (end_of_input) return Decision::HEAD;
        if (held_phase == HeldPhase::COMMENT_LINE) {
            if (is_line_end(c)) held_phase = HeldPhase::BLANKS;
            return Decision::WAIT;
        }
        if (held_phase == HeldPhase::BLANKS && held_count == 0 && (is_line_end(c) || c == ';')) {
            if (c == ';') held_phase = HeldPhase::COMMENT_LINE;
            return Decision::WAIT;
        }
        hold(c);
        if (held_count >= HELD_LIMIT) return Decision::GO_ON;
        return held_phase_step(c);
    }

    Decision held_phase_step(int c) {
        switch (held_phase) {
        case HeldPhase::BLANKS:
            if (is_blank(c)) return Decision::WAIT;
            if (is_line_end(c) || c == ';') {
                held_count = 0;
                if (c == ';') held_phase = HeldPhase::COMMENT_LINE;
                return Decision::WAIT;
            }
            if (c == '/') return Decision::HEAD;
            held_phase = c == 'O' || c == 'o' ? HeldPhase::AFTER_O : HeldPhase::WORD;
            held_word = 1;
            return is_name_start(c) ? Decision::WAIT : Decision::GO_ON;
        case HeldPhase::AFTER_O:
            if (is_digit(c)) return Decision::HEAD;
            if (!is_name_char(c)) return Decision::HEAD;
            held_phase = HeldPhase::WORD;
            ++held_word;
            return Decision::WAIT;
        case HeldPhase::WORD: return held_word_step(c);
        case HeldPhase::AFTER_WORD:
            if (is_blank(c)) return Decision::WAIT;
            return c == '=' ? Decision::HEAD : Decision::GO_ON;
        case HeldPhase::COMMENT_LINE: return Decision::WAIT;
        }
        return Decision::GO_ON;
    }

    Decision held_word_step(int c) {
        if (is_name_char(c)) {
            ++held_word;
            return held_word > NAME_CHARS ? Decision::GO_ON : Decision::WAIT;
        }
        const char* text = held + held_count - 1u - held_word;
        if (keyword_of(text, held_word) != Keyword::NONE) return Decision::HEAD;
        if (c == '=') return Decision::HEAD;
        if (is_blank(c)) {
            held_phase = HeldPhase::AFTER_WORD;
            return Decision::WAIT;
        }
        return Decision::GO_ON;
    }

    // The held line goes on with the open statement: it is read again in
    // the state the statement was left in, as a line of its own.
    void go_on() {
        names.statement_continued = true;
        state = open_state;
        work.line_length = 0;
        replay_next = 0;
        replay_count = held_count;
    }

    // The held line starts something of its own: the open statement ends
    // as it would have without the extension (today's error at its line
    // end or comment), then the held line is read from a statement's start.
    int end_open_statement() {
        state = open_state;
        continuation_refused = true;
        line_held = true;
        held_line_length = work.line_length;
        work.line_length = open_width;
        replaying = true;
        place_now = open_place;
        TranslatorState next = state;
        Outcome outcome = act(open_character, next);
        int stopped = settle(outcome, next);
        continuation_refused = false;
        line_held = false;
        replaying = false;
        if (stopped != KEEP_GOING) return stopped;
        work.line_length = 0;
        replay_next = 0;
        replay_count = held_count;
        return KEEP_GOING;
    }

    // Acts on one character in the current state; sets next for an action
    // that is done.
    Outcome act(int c, TranslatorState& next) {
        using S = TranslatorState;
        if ((is_line_end(c) || c == ';') && leaves_statement_open()) {
            open_statement(c, next);
            return Outcome::done();
        }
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
        case S::NAME: return read_word(c, next);
        case S::AFTER_HEAD: return after_head(c, next);
        case S::DECLARATION: return declaration(c, next);
        case S::TABLE_ROW: return table_row(c, next);
        case S::MATCH_VALUE: return match_value(c, next);
        case S::TABLE_SKIP: return skip_table_row(c, next);
        case S::COMMENT_ON:
            if (is_line_end(c)) begin_holding(next);
            return Outcome::done();
        case S::CONTINUATION: return Outcome::fault(SoftwareError::UNKNOWN_STATE);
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

    static constexpr int KEEP_GOING = -1;

    // What the outcome of one character's action comes to: an equation
    // error is reported and reading goes on where a statement (or a table's
    // row) starts; an internal fault ends the run. Sets state to next.
    int settle(Outcome outcome, TranslatorState next) {
        switch (outcome.kind()) {
        case Outcome::Kind::DONE: break;
        case Outcome::Kind::EQUATION_ERROR:
            report_equation_error(outcome.error_code());
            next = in_table         ? TranslatorState::TABLE_ROW
                   : skipping_table ? TranslatorState::TABLE_SKIP
                                    : TranslatorState::START_OF_STATEMENT;
            skipping_table = false;
            again = false;
            pending_span = nullptr;
            // The statement the error ended is no LET, no named head.
            defining_let = NO_NAME;
            head_active_low = false;
            collecting = false;
            break;
        case Outcome::Kind::INTERNAL_FAULT: return stop_on_software_error(outcome.fault_code());
        }
        if (input.failed()) return stop(framed::READ_FAILED);
        state = next;
        return KEEP_GOING;
    }

    // The characters of a line of this state: a --chip run's statement
    // lines hold up to CHIP_LINE_LIMIT, directive lines and every line of a
    // classic run LINE_LIMIT.
    std::uint16_t line_limit() const {
        using S = TranslatorState;
        bool directive = state == S::DIRECTIVE || state == S::TYPE_LINE || state == S::TITLE_LINE;
        return extended && !directive ? CHIP_LINE_LIMIT : LINE_LIMIT;
    }

    // The next character: a held one read again, or the input's.
    int next_character() {
        if (replay_next < replay_count) {
            place_now = held_place[replay_next];
            replaying = true;
            return held[replay_next++];
        }
        replaying = false;
        replay_next = 0;
        replay_count = 0;
        return take_character();
    }

    // One character of the line after an open statement, held until it
    // decides.
    int continuation_character(int c) {
        Decision decision = held_character(c);
        if (decision == Decision::WAIT) return KEEP_GOING;
        if (end_of_input) hold(c);
        if (decision == Decision::GO_ON) {
            go_on();
            return KEEP_GOING;
        }
        return end_open_statement();
    }

    // The text of a statement is kept from its '=' on, for the checks.
    void begin_statement_text() {
        names.statement_length = 0;
        names.statement_continued = false;
        names.statement_truncated = false;
        collecting = extended;
    }

    void collect(int c) {
        if (!collecting) return;
        if (names.statement_length < STATEMENT_CHARS) {
            names.statement_text[names.statement_length++] = static_cast<char>(c);
        } else {
            names.statement_truncated = true;
        }
    }

    // One character through its state's table, and again where a name that
    // it ended hands it on.
    int character(int c) {
        work.line_buffer[work.line_length++] = static_cast<char>(c);
        collect(c);
        if (work.line_length > line_limit()) {
            report_equation_error(ERR_LINE_TOO_LONG);
            fatal_stop(console.err);
            return TRANSLATION_STOPPED;
        }
        TranslatorState next = state;
        Outcome outcome = act(c, next);
        while (outcome.is_done() && again) {
            again = false;
            state = next;
            outcome = act(c, next);
        }
        return settle(outcome, next);
    }

    int run() {
        TokenStore store = token_store(work);
        store.tokens[0] = EXEC_MARKER;
        work.exec_index = 1;
        clear_names(names);
        grouping.reset();
        for (;;) {
            bool held_before = replay_next < replay_count;
            int c = next_character();
            if (!held_before && input.failed()) return stop(framed::READ_FAILED);
            int stopped = state == TranslatorState::CONTINUATION && !held_before
                              ? continuation_character(c)
                              : character(c);
            if (stopped != KEEP_GOING) return stopped;
            if (end_of_input && replay_next >= replay_count &&
                state != TranslatorState::CONTINUATION)
                break;
        }
        if (in_table) report_open_table();
        finish_buffer();
        return TRANSLATED;
    }

    // The end of the file inside a table: reported on the file's last line.
    void report_open_table() {
        in_table = false;
        std::size_t n = std::strlen(table_line);
        std::memcpy(work.line_buffer, table_line, n);
        work.line_buffer[n] = '\n';
        work.line_length = static_cast<std::uint16_t>(n + 1u);
        place_now = table_place;
        replaying = true;
        error_column_set = true;
        error_column = table_column;
        report_equation_error(ERR_TABLE_OPEN);
        replaying = false;
    }

    // Reads the rest of the offending line into line_buffer, unmasked, up to 80
    // characters (a --chip run's statement line up to 1024); the line end, the
    // end of the file or 0xFF ends it unstored.
    void complete_line() {
        if (line_held) work.line_length = held_line_length;
        if (work.line_length > 0 && is_line_end(work.line_buffer[work.line_length - 1])) {
            work.line_buffer[work.line_length - 1] = '\0';
            return;
        }
        const std::uint16_t limit = extended ? CHIP_LINE_LIMIT : LINE_LIMIT;
        for (;;) {
            if (line_held) break;
            int c = read();
            if (c == TextReader::END_OF_TEXT || is_line_end(c) || c == BYTE_END) break;
            if (work.line_length >= limit) break;  // dropped; the rest is a new line
            work.line_buffer[work.line_length++] = static_cast<char>(c);
        }
        work.line_buffer[work.line_length] = '\0';
    }

    // The place of line_buffer[column] on the line read last.
    SourcePlace place_of_column(std::size_t column) const {
        SourcePlace place = last_place();
        unsigned at = 1;
        for (std::size_t i = 0; i < column && i < work.line_length; ++i)
            at = next_column(at, work.line_buffer[i]);
        std::size_t after = work.line_length > column ? work.line_length - 1u - column : 0u;
        place.text.column = at;
        place.offset = place.offset >= after ? place.offset - after : 0;
        return place;
    }

    // Reports an equation error: echoes the line with a marker under the
    // offending character (the last one stored in line_buffer, or the one
    // error_at named), reads the rest of the line from input, appends
    // TOK_EOS. With --diag=gnu, the report starts with the editors' line for
    // the offending character's place.
    void report_equation_error(EquationError code) {
        OutSink& err = console.err;
        work.error_flags |= FLAG_EQUATION_ERROR;
        std::uint16_t width = work.line_length;
        SourcePlace place = last_place();
        if (error_column_set) {
            width = static_cast<std::uint16_t>(error_column + 1u);
            place = place_of_column(error_column);
            error_column_set = false;
        }
        complete_line();
        if (observer != nullptr) observer->equation_error(code, place);

        std::size_t length = std::strlen(work.line_buffer);
        if (extended && length > LINE_LIMIT - 1u) {
            put_long_line(err, width, place.text.column);
        } else {
            put_echo(err, work.line_buffer, width);
        }
        platform::put_text(err, "  Error in equation: ");
        platform::put_text(err, equation_error_message[code]);
        put_closest(err, code);
        platform::put_text(err, "\n");

        work.line_length = 0;
        store_token(work, TOK_EOS);
    }

    // The echoed line and the marker under its character width - 1.
    static void put_echo(OutSink& err, const char* line, std::size_t width) {
        platform::put_text(err, "\n ");
        platform::put_text(err, line);
        platform::put_text(err, "\n");
        // Width spaces put the marker under the offending character, since the
        // echo above is shifted one column by its leading space.
        char marker[LINE_LIMIT + 4];
        if (width > LINE_LIMIT + 1u) width = LINE_LIMIT + 1u;
        std::memset(marker, ' ', width);
        marker[width] = ERROR_MARKER;
        marker[width + 1] = '\n';
        err.write(marker, width + 2u);
    }

    // A line too long to echo whole: the part around the fault, between
    // "...", and the fault's column.
    void put_long_line(OutSink& err, std::size_t width, unsigned column) const {
        constexpr std::size_t SHOWN = 60;
        std::size_t from = width > SHOWN / 2 ? width - SHOWN / 2 : 0;
        char part[LINE_LIMIT + 8] = {};
        std::size_t length = std::strlen(work.line_buffer);
        std::size_t to = from + SHOWN < length ? from + SHOWN : length;
        std::snprintf(part, sizeof part, "%s%.*s%s", from > 0 ? "..." : "",
                      static_cast<int>(to - from), work.line_buffer + from,
                      to < length ? "..." : "");
        put_echo(err, part, width - from + (from > 0 ? 3u : 0u));
        char text[32];
        int written = std::snprintf(text, sizeof text, "  (column %u)\n", column);
        if (written > 0) err.write(text, static_cast<std::size_t>(written));
    }

    // An undeclared name's report names the declared one closest to it.
    void put_closest(OutSink& err, EquationError code) {
        if (code != ERR_UNKNOWN_NAME || closest == NO_NAME) return;
        platform::put_text(err, "; did you mean ");
        platform::put_text(err, names.names[closest].text);
        platform::put_text(err, "?");
        closest = NO_NAME;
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
