// Tests of the grouping: the tokens the operator stack writes, its limit and its errors.
#include "grouping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "chips.h"
#include "support/token_words.h"
#include "tokens.h"
#include "workarea.h"

namespace {

using token_words::Bytes;
using token_words::words;

// ---- Driving the operator stack ---------------------------------------------------

// Tag: EQUATION_ERRORS. The name of each EquationError, by its value.
const char* const ERROR_NAMES[EQUATION_ERROR_COUNT] = {
    "NON_DIGIT",  "NUMBER_TOO_LARGE",  "MISSING_OPEN",     "MISSING_CLOSE",
    "MISSING_IF", "ILLEGAL_CHARACTER", "DUPLICATE_OUTPUT", "LINE_TOO_LONG",
};

std::uint8_t operator_token(char c) { return c == '&' ? TOK_AND : c == '^' ? TOK_XOR : TOK_OR; }

LevelRecord operator_record(char c) {
    return c == '&' ? LevelRecord::AND : c == '^' ? LevelRecord::XOR : LevelRecord::OR;
}

// A fresh work area with the buffer's marker written, as a translation
// starts: a classic run's, or with part a --chip run's.
std::unique_ptr<WorkArea> fresh_work(const ChipPart* part = nullptr) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    if (part != nullptr) choose_chip(*work, *part);
    token_store(*work).tokens[0] = EXEC_MARKER;
    work->exec_index = 1;
    return work;
}

// Feeds the right-hand side of a statement to the stack as the translator
// does, one call a character: a digit is an input, "&^|" an operator (after
// an operand and '!' a negated one), '!' before an operand or '(' a NOT,
// "()?:" themselves, and the end of the text the statement's end. Stops at
// the first outcome that is not done. Returns the token words written, and
// then " | ERROR at N" for an equation error at character N (N is the
// length for the statement's end) or " | fault N".
std::string drive(OperatorStack& stack, WorkArea& work, const std::string& statement) {
    std::uint32_t from = work.exec_index;
    bool pending = false;      // an operand not yet written
    bool negate_next = false;  // '!' after an operand: the operator is negated
    bool prefix_not = false;   // '!' before the operand or group that follows
    std::uint32_t not_at = 0;  // where that TOK_NOT stands
    std::uint8_t operand = 0;
    Outcome outcome = Outcome::done();
    std::size_t at = 0;
    for (; at <= statement.size(); ++at) {
        char c = at < statement.size() ? statement[at] : '\n';
        if (c == ' ') continue;
        if (c >= '0' && c <= '9') {
            operand = static_cast<std::uint8_t>(c - '0');
            pending = true;
            prefix_not = false;
            continue;
        }
        if (c == '!' && pending) {
            negate_next = true;
            continue;
        }
        if (c == '!') {
            not_at = work.exec_index;
            store_token(work, TOK_NOT);
            prefix_not = true;
            continue;
        }
        if (c == '&' || c == '^' || c == '|') {
            std::uint8_t token =
                static_cast<std::uint8_t>(operator_token(c) + (negate_next ? 1 : 0));
            outcome = pending ? stack.join_operator(operator_record(c), token, operand)
                              : stack.join_after_group(operator_record(c), token);
            pending = negate_next = false;
        } else if (c == '(') {
            outcome = stack.open_group(prefix_not ? not_at : work.exec_index);
            prefix_not = false;
        } else {
            if (pending) store_token(work, operand);
            pending = false;
            switch (c) {
            case ')': outcome = stack.close_group(); break;
            case '?': outcome = stack.begin_conditional(); break;
            case ':': outcome = stack.begin_else(); break;
            default: outcome = stack.close_statement(); break;
            }
        }
        if (!outcome.is_done()) break;
    }
    const std::uint8_t* tokens = token_store(work).tokens;
    std::string text = words(Bytes(tokens + from, tokens + work.exec_index));
    switch (outcome.kind()) {
    case Outcome::Kind::DONE: break;
    case Outcome::Kind::EQUATION_ERROR:
        text +=
            std::string(" | ") + ERROR_NAMES[outcome.error_code()] + " at " + std::to_string(at);
        break;
    case Outcome::Kind::INTERNAL_FAULT:
        text += " | fault " + std::to_string(static_cast<int>(outcome.fault_code()));
        break;
    }
    return text;
}

// One statement on a fresh stack and work area, a classic run's, or with
// part a --chip run's and its stack.
std::string grouped(const std::string& statement, const ChipPart* part = nullptr) {
    auto work = fresh_work(part);
    OperatorStack stack(*work, part != nullptr ? CHIP_STACK_LEVELS : OPERATOR_STACK_LEVELS);
    stack.reset();
    return drive(stack, *work, statement);
}

struct Case {
    std::string statement;
    std::string written;  // as drive() shows it
};

void expect_cases(const Case* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(grouped(cases[i].statement), cases[i].written) << cases[i].statement;
    }
}

std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// ---- The binding table ------------------------------------------------------------

// Tag: GROUPING. Every operator after every record it can meet: nothing
// yet, each operator, and a then or an else part's start. Only a tighter
// operator opens a group.
TEST(GroupingBinding, EveryOperatorAfterEveryRecord) {
    const Case cases[] = {
        // after nothing
        {"1 & 2", "1 AND 2"},
        {"1 ^ 2", "1 XOR 2"},
        {"1 | 2", "1 OR 2"},
        // after AND
        {"1 & 2 & 3", "1 AND 2 AND 3"},
        {"1 & 2 ^ 3", "1 AND 2 XOR 3"},
        {"1 & 2 | 3", "1 AND 2 OR 3"},
        // after XOR
        {"1 ^ 2 & 3", "1 XOR OPEN 2 AND 3 CLOSE"},
        {"1 ^ 2 ^ 3", "1 XOR 2 XOR 3"},
        {"1 ^ 2 | 3", "1 XOR 2 OR 3"},
        // after OR
        {"1 | 2 & 3", "1 OR OPEN 2 AND 3 CLOSE"},
        {"1 | 2 ^ 3", "1 OR OPEN 2 XOR 3 CLOSE"},
        {"1 | 2 | 3", "1 OR 2 OR 3"},
        // after a then part's start
        {"1 ? 2 & 3 : 4", "1 IF OPEN 2 AND 3 CLOSE ELSE 4"},
        {"1 ? 2 ^ 3 : 4", "1 IF OPEN 2 XOR 3 CLOSE ELSE 4"},
        {"1 ? 2 | 3 : 4", "1 IF OPEN 2 OR 3 CLOSE ELSE 4"},
        // after an else part's start
        {"1 ? 2 : 3 & 4", "1 IF 2 ELSE OPEN 3 AND 4 CLOSE"},
        {"1 ? 2 : 3 ^ 4", "1 IF 2 ELSE OPEN 3 XOR 4 CLOSE"},
        {"1 ? 2 : 3 | 4", "1 IF 2 ELSE OPEN 3 OR 4 CLOSE"},
        // after a group of the user's, the record is nothing again
        {"(1) | 2", "OPEN 1 CLOSE OR 2"},
        {"(1 | 2) & 3", "OPEN 1 OR 2 CLOSE AND 3"},
        {"(1) | 2 & 3", "OPEN 1 CLOSE OR OPEN 2 AND 3 CLOSE"},
    };
    expect_cases(cases, std::size(cases));
}

// ---- The rules --------------------------------------------------------------------

TEST(GroupingRules, ImplicitGroups) {
    const Case cases[] = {
        // A looser operator does not close an implicit group.
        {"1 ^ 2 & 3 | 4", "1 XOR OPEN 2 AND 3 OR 4 CLOSE"},
        // The operator that opened a group is not recorded in it.
        {"1 | 2 ^ 3 & 4", "1 OR OPEN 2 XOR 3 AND 4 CLOSE"},
        {"1 | 2 & 3 ^ 4 & 5", "1 OR OPEN 2 AND 3 XOR OPEN 4 AND 5 CLOSE CLOSE"},
        {"1 & 2 | 3 & 4", "1 AND 2 OR OPEN 3 AND 4 CLOSE"},
        // A negated operator binds as its plain one.
        {"1 | 2 !& 3", "1 OR OPEN 2 NAND 3 CLOSE"},
        {"1 !^ 2 !| 3", "1 XNOR 2 NOR 3"},
        // ')', '?' and ':' close the implicit groups before them.
        {"(1 | 2 & 3) & 4", "OPEN 1 OR OPEN 2 AND 3 CLOSE CLOSE AND 4"},
        {"1 | 2 & 3 ? 4 : 5", "1 OR OPEN 2 AND 3 CLOSE IF 4 ELSE 5"},
        {"1 ? 2 | 3 & 4 : 5", "1 IF OPEN 2 OR 3 AND 4 CLOSE ELSE 5"},
        // A written group is never pulled into a new one.
        {"1 | (2) & 3", "1 OR OPEN 2 CLOSE AND 3"},
        // A NOT before the operand where a group opens stands before the group.
        {"1 | !2 & 3", "1 OR NOT OPEN 2 AND 3 CLOSE"},
        {"!2 & 3", "NOT 2 AND 3"},
    };
    expect_cases(cases, std::size(cases));
}

TEST(GroupingRules, Conditionals) {
    const Case cases[] = {
        {"1 ? 2 : 3 ? 4 : 5", "1 IF 2 ELSE 3 IF 4 ELSE 5"},
        {"1 ? 2", "1 IF 2 ELSE TRUE"},
        {"1 ? 2 ? 3 : 4", "1 IF 2 ELSE TRUE IF 3 ELSE 4"},
        {"(1 ? 2)", "OPEN 1 IF 2 ELSE TRUE CLOSE"},
        {"(1 ? 2) & 3", "OPEN 1 IF 2 ELSE TRUE CLOSE AND 3"},
        {"1 ? (2 ? 3)", "1 IF OPEN 2 IF 3 ELSE TRUE CLOSE ELSE TRUE"},
        {"(1 ? 2 : 3 | 4)", "OPEN 1 IF 2 ELSE OPEN 3 OR 4 CLOSE CLOSE"},
    };
    expect_cases(cases, std::size(cases));
}

// A then part that starts with a group and goes on is written as one group:
// the TOK_OPEN goes in before the group, or before its NOT.
TEST(GroupingRules, ThenPartStartingWithAGroup) {
    const Case cases[] = {
        {"1 ? (2) & 3 : 4", "1 IF OPEN OPEN 2 CLOSE AND 3 CLOSE ELSE 4"},
        {"1 ? !(2) & 3 : 4", "1 IF OPEN NOT OPEN 2 CLOSE AND 3 CLOSE ELSE 4"},
        {"1 ? ((2)) | 3 : 4", "1 IF OPEN OPEN OPEN 2 CLOSE CLOSE OR 3 CLOSE ELSE 4"},
        {"1 ? (2) | 3 & 4 : 5", "1 IF OPEN OPEN 2 CLOSE OR 3 AND 4 CLOSE ELSE 5"},
        {"1 ? (2) & 3", "1 IF OPEN OPEN 2 CLOSE AND 3 CLOSE ELSE TRUE"},
        // A group alone is a then part as it is.
        {"1 ? (2) : 3", "1 IF OPEN 2 CLOSE ELSE 3"},
        // Not a then part's first operand, or in an else part: as written.
        {"1 ? 2 & (3) & 4 : 5", "1 IF OPEN 2 AND OPEN 3 CLOSE AND 4 CLOSE ELSE 5"},
        {"1 ? 2 : (3) & 4", "1 IF 2 ELSE OPEN 3 CLOSE AND 4"},
        {"(1) & 2", "OPEN 1 CLOSE AND 2"},
    };
    expect_cases(cases, std::size(cases));
}

// ---- Errors and the limit ----------------------------------------------------------

TEST(GroupingErrors, WhereEachArises) {
    const Case cases[] = {
        {"1)", "1 | MISSING_OPEN at 1"},
        {"(1))", "OPEN 1 CLOSE | MISSING_OPEN at 3"},
        // A ')' that ends a then part needs a '(' around the conditional.
        {"1 ? 2)", "1 IF 2 ELSE TRUE CLOSE | MISSING_OPEN at 5"},
        {"1 ? 2 : 3)", "1 IF 2 ELSE 3 | MISSING_OPEN at 9"},
        {"(1", "OPEN 1 | MISSING_CLOSE at 2"},
        {"((1)", "OPEN OPEN 1 CLOSE | MISSING_CLOSE at 4"},
        {"(1 ? 2", "OPEN 1 IF 2 ELSE TRUE | MISSING_CLOSE at 6"},
        {"(1 | 2 & 3", "OPEN 1 OR OPEN 2 AND 3 CLOSE | MISSING_CLOSE at 10"},
        {"1 : 2", "1 | MISSING_IF at 2"},
        {"(1 : 2)", "OPEN 1 | MISSING_IF at 3"},
        {"(1 | 2 & 3 : 4)", "OPEN 1 OR OPEN 2 AND 3 CLOSE | MISSING_IF at 11"},
        {"1 ? 2 : 3 : 4", "1 IF 2 ELSE 3 | MISSING_IF at 10"},
    };
    expect_cases(cases, std::size(cases));
}

// Forty levels: the call that would open a 41st is refused with nothing
// written for it, whichever opens it.
TEST(GroupingErrors, FortyLevels) {
    const std::string open38 = repeat("(", 38), open39 = repeat("(", 39);
    const std::string opens38 = repeat("OPEN ", 38), opens39 = repeat("OPEN ", 39);
    const Case cases[] = {
        {open39 + "(1", opens39 + "| ILLEGAL_CHARACTER at 39"},
        {open39 + "1 | 2 & 3", opens39 + "1 OR | ILLEGAL_CHARACTER at 45"},
        {open39 + "1 ? 2", opens39 + "1 | ILLEGAL_CHARACTER at 41"},
        {open38 + "1 ? (2", opens38 + "1 IF | ILLEGAL_CHARACTER at 42"},
        // The fortieth level is there.
        {open38 + "1 | 2 & 3", opens38 + "1 OR OPEN 2 AND 3 CLOSE | MISSING_CLOSE at 47"},
        {open38 + "1 ? 2", opens38 + "1 IF 2 ELSE TRUE | MISSING_CLOSE at 43"},
        {repeat("(", 37) + "1 ? (2) & 3",
         repeat("OPEN ", 37) +
             "1 IF OPEN OPEN 2 CLOSE AND 3 CLOSE ELSE TRUE | MISSING_CLOSE at 48"},
    };
    expect_cases(cases, std::size(cases));
}

// A --chip run's stack has 256 levels: groups nest 255 deep, and the call
// that would open a 257th is refused as the 41st is in a classic run.
TEST(GroupingErrors, ChipRunLevels) {
    const ChipPart* part = find_chip("27C512");
    const Case cases[] = {
        {repeat("(", 100) + "1 | 2 & 3" + repeat(")", 100),
         repeat("OPEN ", 100) + "1 OR OPEN 2 AND 3 CLOSE" + repeat(" CLOSE", 100)},
        {repeat("(", 255) + "1" + repeat(")", 255),
         repeat("OPEN ", 255) + "1" + repeat(" CLOSE", 255)},
        {repeat("(", 255) + "(1", repeat("OPEN ", 255) + "| ILLEGAL_CHARACTER at 255"},
        {repeat("(", 255) + "1 ? 2", repeat("OPEN ", 255) + "1 | ILLEGAL_CHARACTER at 257"},
        {repeat("(", 254) + "1 ? 2",
         repeat("OPEN ", 254) + "1 IF 2 ELSE TRUE | MISSING_CLOSE at 259"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grouped(c.statement, part), c.written) << c.statement;
    }
    // The same text in a classic run stops at its 41st level.
    EXPECT_EQ(grouped(repeat("(", 100) + "1" + repeat(")", 100)),
              repeat("OPEN ", 39) + "| ILLEGAL_CHARACTER at 39");
}

// reset() starts a statement afresh, whatever the one before left open.
TEST(GroupingErrors, ResetForgetsTheLevelsLeftOpen) {
    auto work = fresh_work();
    OperatorStack stack(*work, OPERATOR_STACK_LEVELS);
    stack.reset();
    EXPECT_EQ(drive(stack, *work, repeat("(", 39) + "1 ? 2"),
              repeat("OPEN ", 39) + "1 | ILLEGAL_CHARACTER at 41");
    stack.reset();
    EXPECT_EQ(drive(stack, *work, "2)"), "2 | MISSING_OPEN at 1");
    stack.reset();
    EXPECT_EQ(drive(stack, *work, "1 ? (2) & 3"), "1 IF OPEN OPEN 2 CLOSE AND 3 CLOSE ELSE TRUE");
}

// ---- The writer near the buffer's end ----------------------------------------------

// Nothing is stored beyond the store's last index, 1496 in a classic run,
// 65536 in a --chip run; where a then part becomes one group near the end,
// a token pushed past it is lost like one that does not fit.
TEST(GroupingWriter, NeverBeyondTheLastIndex) {
    const struct {
        const char* part;     // --chip, or nullptr for a classic run
        std::uint32_t start;  // exec_index before the statement
        const char* written;  // from start to the last index
    } cases[] = {
        {nullptr, 1488, "1 IF OPEN OPEN 2 CLOSE AND 3 CLOSE"},
        {nullptr, 1489, "1 IF OPEN OPEN 2 CLOSE AND 3"},
        {nullptr, 1490, "1 IF OPEN OPEN 2 CLOSE AND"},
        {nullptr, 1491, "1 IF OPEN OPEN 2 CLOSE"},
        {nullptr, 1492, "1 IF OPEN OPEN 2"},
        {nullptr, 1496, "1"},
        {"27C512", CHIP_LAST_INDEX - 8, "1 IF OPEN OPEN 2 CLOSE AND 3 CLOSE"},
        {"27C512", CHIP_LAST_INDEX - 4, "1 IF OPEN OPEN 2"},
        {"27C1024", CHIP_LAST_INDEX, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part != nullptr ? c.part : "classic") + " from " +
                     std::to_string(c.start));
        auto work = fresh_work(c.part != nullptr ? find_chip(c.part) : nullptr);
        const TokenStore store = token_store(*work);
        work->exec_index = c.start;
        OperatorStack stack(*work, c.part != nullptr ? CHIP_STACK_LEVELS : OPERATOR_STACK_LEVELS);
        stack.reset();
        drive(stack, *work, "1 ? (2) & 3 : 4");
        EXPECT_EQ(work->exec_index, store.last_index + 1);
        EXPECT_EQ(words(Bytes(store.tokens + c.start, store.tokens + store.last_index + 1)),
                  c.written);
        EXPECT_EQ(0, std::memcmp(work->exec_guard, EXEC_GUARD, EXEC_GUARD_SIZE)) << "guard bytes";
        // The other store is never written.
        const std::uint8_t* other = c.part != nullptr ? work->exec_buffer : work->chip_buffer;
        EXPECT_EQ(other[1], 0) << "the other store";
    }
}

}  // namespace
