// Grouping: the translator's operator stack, which writes the parentheses an
// equation leaves out; the translator's token writer; and the typed outcome
// of one step of the translation.
//
// The chip evaluates strictly from left to right inside each pair of
// parentheses, with no precedence at all. The translator reads an equation
// once, from left to right, and never goes back over what it has written;
// the grouping turns it into that form as it goes.
//
// Tag: GROUPING. The rules it applies, which the user's documentation gives
// with more examples:
//
//  1. Operators of the same kind apply from left to right:
//     A1 | A2 | A3 is (A1 | A2) | A3.
//  2. An operator that binds tighter than the one before it opens a group
//     that starts with the operand just before it: A1 | A2 & A3 is listed
//     A1|(A2&A3). AND binds tighter than XOR, XOR tighter than OR, and the
//     first operator of a then or an else part always opens a group:
//     A1 ? A2 & A3 : A4 is A1?(A2&A3):A4. Such a group stays open until the
//     enclosing ')', the next '?' or ':', or the end of the statement; a
//     looser operator after it does not close it, A1 ^ A2 & A3 | A4 is
//     A1^(A2&A3|A4), and inside it the next operator is again a first one,
//     A1 | A2 ^ A3 & A4 is A1|(A2^A3&A4).
//  3. A group that is already written, the user's or one the grouping made,
//     is never pulled into a new group: A1 | (A2) & A3 is (A1 | A2) & A3.
//     The one exception: a then part that starts with a group and goes on is
//     written as one group, A1 ? (A2) & A3 : A4 as A1?((A2)&A3):A4.
//  4. A '!' in front of the operand where a group opens negates the whole
//     group, since the group opens behind it: A1 | !A2 & A3 is A1|!(A2&A3).
//  5. Conditionals group to the left: A1 ? A2 : A3 ? A4 : A5 is
//     (A1 ? A2 : A3) ? A4 : A5; a then part without ':' has else part 1, so
//     A1 ? A2 ? A3 : A4 is (A1 ? A2 : 1) ? A3 : A4.
//
// The stack has one level for each group open, the user's and the implicit
// ones, and one for an open then part (its else part takes the level of
// the condition); a level records what binds there (LevelRecord).
// Tag: NESTING. It has OPERATOR_STACK_LEVELS levels in a classic run,
// CHIP_STACK_LEVELS in a --chip run (language_limits.h), as its owner
// gives it: an operator, '(' or '?' that would need one more is an illegal
// character at that place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "language_limits.h"
#include "messages.h"
#include "tokens.h"

struct WorkArea;

// ---- The outcome of a step ------------------------------------------------------

// What one step of the translation, the action on one character, comes to:
// done, an equation error at that character, or an internal fault, which
// ends the run.
class Outcome {
public:
    enum class Kind : std::uint8_t { DONE, EQUATION_ERROR, INTERNAL_FAULT };

    static constexpr Outcome done() { return Outcome(Kind::DONE, 0); }
    static constexpr Outcome error(EquationError code) {
        return Outcome(Kind::EQUATION_ERROR, static_cast<std::uint8_t>(code));
    }
    static constexpr Outcome fault(SoftwareError code) {
        return Outcome(Kind::INTERNAL_FAULT, static_cast<std::uint8_t>(code));
    }

    constexpr Kind kind() const { return kind_; }
    constexpr bool is_done() const { return kind_ == Kind::DONE; }
    // The code of an EQUATION_ERROR outcome.
    constexpr EquationError error_code() const { return static_cast<EquationError>(code_); }
    // The code of an INTERNAL_FAULT outcome.
    constexpr SoftwareError fault_code() const { return static_cast<SoftwareError>(code_); }

private:
    constexpr Outcome(Kind kind, std::uint8_t code) : kind_(kind), code_(code) {}
    Kind kind_;
    std::uint8_t code_;  // an EquationError or a SoftwareError, by kind_
};

// ---- The token writer -------------------------------------------------------------

// Writer discipline: stores token at exec_index in the run's store
// (token_store, tokens.h), then advances. Once the next place would lie
// beyond the store's last index (1496 in the classic store), exec_index
// stays just behind it and nothing more is stored, so that the translation
// counts as overflowed.
inline void store_token(WorkArea& work, std::uint8_t token) {
    const TokenStore store = token_store(work);
    if (work.exec_index <= store.last_index) store.tokens[work.exec_index++] = token;
}

// ---- The operator stack -----------------------------------------------------------

// Tag: GROUPING. What a level of the operator stack records; the binding
// table (grouping.cpp) has a row for each, in this order.
enum class LevelRecord : std::uint8_t {
    NOTHING,           // no operator joined at this level yet
    GROUP_MARK,        // the level above is inside the user's '('
    CONDITIONAL_MARK,  // the level above is a then part
    AND,               // the operator joined last at this level: '&' or "!&"
    XOR,               // '^' or "!^"
    OR,                // '|' or "!|"
    BRANCH,            // a then or else part, up to its first operator
};
constexpr std::size_t LEVEL_RECORD_COUNT = 7;

// An operand of more than one token (an input named active low, a LET, a
// match), written in one piece where a single operand token would be.
struct OperandSpan {
    const std::uint8_t* tokens;
    std::uint32_t length;
    bool grouped;  // written inside '(' and ')', since it is no single operand
};

// The grouping of one translation: writes into the run's store through
// store_token, at exec_index. Each call stands for one character of the
// statement; an operand, a NOT and the statement's head are the
// translator's to write.
class OperatorStack {
public:
    // levels: OPERATOR_STACK_LEVELS, or CHIP_STACK_LEVELS in a --chip run;
    // no more than CHIP_STACK_LEVELS.
    OperatorStack(WorkArea& work, std::size_t levels)
        : work_(work), levels_(levels < CHIP_STACK_LEVELS ? levels : CHIP_STACK_LEVELS) {}

    // A new statement: one level, recording nothing.
    void reset();

    // An operator (op AND, XOR or OR, written as token) after the operand
    // not yet written: writes the operand and the token, and opens an
    // implicit group before the operand when op binds tighter than what the
    // level records. ERR_ILLEGAL_CHARACTER when that group would be one
    // level beyond the stack's (the 41st in a classic run), with nothing
    // written.
    Outcome join_operator(LevelRecord op, std::uint8_t token, std::uint8_t operand);
    // The same for an operand of several tokens, which groups as one.
    Outcome join_operator(LevelRecord op, std::uint8_t token, const OperandSpan& operand);

    // Whether op after the pending operand opens an implicit group before it.
    bool opens_group(LevelRecord op) const { return binds_tighter(op); }

    // Writes an operand of several tokens where nothing opens before it.
    void write_operand(const OperandSpan& operand);

    // Whether a group the user opened is still open.
    bool user_group_open() const;

    // An operator after a group already written (')'): writes the token,
    // except that after a group that began a then part it first makes the
    // then part one group (ERR_ILLEGAL_CHARACTER, nothing written, when that
    // would be one level beyond the stack's).
    Outcome join_after_group(LevelRecord op, std::uint8_t token);

    // '(': start is where its operand begins in the run's store, its TOK_NOT
    // if negated. Writes TOK_OPEN. ERR_ILLEGAL_CHARACTER at one level beyond
    // the stack's.
    Outcome open_group(std::uint32_t start);

    // ')', the operand before it written: closes the implicit groups and
    // then the user's group, or a then part without ':' and the group
    // around it. ERR_MISSING_OPEN when there is no '(' to close.
    Outcome close_group();

    // '?', the condition written: closes its implicit groups; after a then
    // part without ':' the conditional so far becomes the condition.
    // ERR_ILLEGAL_CHARACTER when the then part would be one level beyond
    // the stack's.
    Outcome begin_conditional();

    // ':', the then part written. ERR_MISSING_IF when no then part is open
    // at this depth.
    Outcome begin_else();

    // The statement's end, its last operand written: closes the implicit
    // groups and a then part without ':'. ERR_MISSING_CLOSE when a '(' is
    // still open; the caller writes the TOK_EOS.
    Outcome close_statement();

private:
    LevelRecord& current() { return records_[level_]; }
    LevelRecord below() const { return records_[level_ - 1]; }
    bool level_available() const;
    bool binds_tighter(LevelRecord op) const;
    bool implicit_group_open() const;
    void open_level(LevelRecord recorded);
    void insert_open(std::uint32_t position);
    void close_implicit_groups();
    LevelRecord after_close() const;
    bool leave_to_mark();

    WorkArea& work_;
    std::size_t levels_;  // of this run: a level beyond them is refused
    LevelRecord records_[CHIP_STACK_LEVELS] = {};
    // For a level marked GROUP_MARK: where that group began (its TOK_OPEN,
    // or the TOK_NOT before it) when it opened a then part, else 0. Lets a
    // then part that goes on after such a group be written as one group.
    std::uint32_t then_group_start_[CHIP_STACK_LEVELS] = {};
    std::uint16_t level_ = 0;  // index of the current level
};
