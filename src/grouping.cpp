// Grouping: the operator stack that writes an equation's groups as it is read.
#include "grouping.h"

#include <cstring>
#include <iterator>

#include "tokens.h"
#include "workarea.h"

namespace {

// Tag: GROUPING. The binding table: one row for each LevelRecord, in the
// order of the enum. The rules in grouping.h, the user's documentation of
// them and the tests of grouping_test.cpp change with it.
struct Binding {
    // How tightly what the level records holds the operand that follows
    // it. The comparison reads: an operator whose own strength is greater
    // than the level's binds tighter than what the level records, and opens
    // an implicit group that starts with the operand before it. Nothing is
    // stronger than AND, so no group opens after '&', after nothing, or at a
    // mark; every operator is stronger than a then or else part's start.
    std::uint8_t strength;
    // The level above this one is an implicit group, which ')', '?', ':'
    // and the statement's end close with a TOK_CLOSE of their own. Above a
    // mark is the user's group or a then part, ended as the mark says.
    bool implicit_above;
};
constexpr Binding BINDING[] = {
    {3, false},  // NOTHING
    {3, false},  // GROUP_MARK
    {3, false},  // CONDITIONAL_MARK
    {3, true},   // AND
    {2, true},   // XOR
    {1, true},   // OR
    {0, true},   // BRANCH
};
static_assert(std::size(BINDING) == LEVEL_RECORD_COUNT, "one row for every LevelRecord");

constexpr const Binding& binding(LevelRecord record) {
    return BINDING[static_cast<std::size_t>(record)];
}

}  // namespace

// Tag: TOKENS. The grouping writes TOK_OPEN, TOK_CLOSE, TOK_IF, TOK_ELSE,
// TOK_TRUE and the operator tokens it is given (store_token, grouping.h).

void OperatorStack::reset() {
    level_ = 0;
    records_[0] = LevelRecord::NOTHING;
    then_group_start_[0] = 0;
}

// A new level would be one beyond the run's (the 41st in a classic run):
// refused before anything is stored for it.
bool OperatorStack::level_available() const { return level_ + 1u < levels_; }

bool OperatorStack::binds_tighter(LevelRecord op) const {
    return binding(op).strength > binding(records_[level_]).strength;
}

// The current level is an implicit group: the one below records an operator.
bool OperatorStack::implicit_group_open() const {
    return level_ > 0 && binding(below()).implicit_above;
}

void OperatorStack::open_level(LevelRecord recorded) {
    ++level_;
    records_[level_] = recorded;
    then_group_start_[level_] = 0;
}

// operand op: a tighter operator than the one recorded opens an implicit
// group that starts with the operand before it. The operator that opens a
// group is not recorded in it: the next one there is a first one again.
Outcome OperatorStack::join_operator(LevelRecord op, std::uint8_t token, std::uint8_t operand) {
    if (binds_tighter(op)) {
        if (!level_available()) return Outcome::error(ERR_ILLEGAL_CHARACTER);
        store_token(work_, TOK_OPEN);
        store_token(work_, operand);
        store_token(work_, token);
        open_level(LevelRecord::NOTHING);
    } else {
        store_token(work_, operand);
        store_token(work_, token);
        current() = op;
    }
    return Outcome::done();
}

Outcome OperatorStack::join_operator(LevelRecord op, std::uint8_t token,
                                     const OperandSpan& operand) {
    if (binds_tighter(op)) {
        if (!level_available()) return Outcome::error(ERR_ILLEGAL_CHARACTER);
        store_token(work_, TOK_OPEN);
        write_operand(operand);
        store_token(work_, token);
        open_level(LevelRecord::NOTHING);
    } else {
        write_operand(operand);
        store_token(work_, token);
        current() = op;
    }
    return Outcome::done();
}

void OperatorStack::write_operand(const OperandSpan& operand) {
    if (operand.grouped) store_token(work_, TOK_OPEN);
    for (std::uint32_t i = 0; i < operand.length; ++i) store_token(work_, operand.tokens[i]);
    if (operand.grouped) store_token(work_, TOK_CLOSE);
}

bool OperatorStack::user_group_open() const {
    for (std::uint16_t i = 0; i < level_; ++i) {
        if (records_[i] == LevelRecord::GROUP_MARK) return true;
    }
    return false;
}

// Shifts the tokens from position on by one place and puts TOK_OPEN there,
// never storing beyond the store's last index (1496 in the classic store):
// a token pushed past it is lost and the translation counts as overflowed,
// as for any other token that does not fit.
void OperatorStack::insert_open(std::uint32_t position) {
    const TokenStore store = token_store(work_);
    if (position > store.last_index) return;
    std::uint32_t end = work_.exec_index;
    if (end > store.last_index) end = store.last_index;
    std::memmove(store.tokens + position + 1, store.tokens + position, end - position);
    store.tokens[position] = TOK_OPEN;
    if (work_.exec_index <= store.last_index) ++work_.exec_index;
}

// group op: nothing can be put in front of a written group, except where
// the group began a then part; there the then part becomes one group.
Outcome OperatorStack::join_after_group(LevelRecord op, std::uint8_t token) {
    if (current() == LevelRecord::BRANCH && then_group_start_[level_] != 0) {
        if (!level_available()) return Outcome::error(ERR_ILLEGAL_CHARACTER);
        insert_open(then_group_start_[level_]);
        then_group_start_[level_] = 0;
        store_token(work_, token);
        open_level(LevelRecord::NOTHING);
    } else {
        current() = op;
        store_token(work_, token);
    }
    return Outcome::done();
}

Outcome OperatorStack::open_group(std::uint32_t start) {
    if (!level_available()) return Outcome::error(ERR_ILLEGAL_CHARACTER);
    bool opens_then_part =
        current() == LevelRecord::BRANCH && level_ > 0 && below() == LevelRecord::CONDITIONAL_MARK;
    current() = LevelRecord::GROUP_MARK;
    then_group_start_[level_] = opens_then_part ? start : 0;
    open_level(LevelRecord::NOTHING);
    store_token(work_, TOK_OPEN);
    return Outcome::done();
}

void OperatorStack::close_implicit_groups() {
    while (implicit_group_open()) {
        store_token(work_, TOK_CLOSE);
        --level_;
    }
}

// What a GROUP_MARK level records once its ')' has been written: a group
// that began a then part leaves the then part at its first operand.
LevelRecord OperatorStack::after_close() const {
    return then_group_start_[level_] != 0 ? LevelRecord::BRANCH : LevelRecord::NOTHING;
}

// Closes the implicit groups, then steps down to the level of the mark
// they stood on; false when there is none.
bool OperatorStack::leave_to_mark() {
    close_implicit_groups();
    if (level_ == 0) return false;
    --level_;
    return true;
}

Outcome OperatorStack::close_group() {
    if (!leave_to_mark()) return Outcome::error(ERR_MISSING_OPEN);
    if (current() == LevelRecord::GROUP_MARK) {
        store_token(work_, TOK_CLOSE);
        current() = after_close();
        return Outcome::done();
    }
    if (current() != LevelRecord::CONDITIONAL_MARK)
        return Outcome::fault(SoftwareError::STACK_MARK);
    // The ')' also ends a then part that has no ':'.
    store_token(work_, TOK_ELSE);
    store_token(work_, TOK_TRUE);
    store_token(work_, TOK_CLOSE);
    if (level_ == 0) return Outcome::error(ERR_MISSING_OPEN);
    --level_;
    if (current() != LevelRecord::GROUP_MARK) return Outcome::error(ERR_MISSING_OPEN);
    current() = after_close();
    return Outcome::done();
}

Outcome OperatorStack::begin_conditional() {
    close_implicit_groups();
    if (level_ > 0 && below() == LevelRecord::CONDITIONAL_MARK) {
        // A then part without ':' is open: the conditional so far, with
        // else part 1, is the new condition.
        store_token(work_, TOK_ELSE);
        store_token(work_, TOK_TRUE);
        store_token(work_, TOK_IF);
        return Outcome::done();
    }
    if (!level_available()) return Outcome::error(ERR_ILLEGAL_CHARACTER);
    current() = LevelRecord::CONDITIONAL_MARK;
    open_level(LevelRecord::BRANCH);
    store_token(work_, TOK_IF);
    return Outcome::done();
}

Outcome OperatorStack::begin_else() {
    if (!leave_to_mark()) return Outcome::error(ERR_MISSING_IF);
    if (current() == LevelRecord::CONDITIONAL_MARK) {
        store_token(work_, TOK_ELSE);
        current() = LevelRecord::BRANCH;
        return Outcome::done();
    }
    if (current() == LevelRecord::GROUP_MARK) return Outcome::error(ERR_MISSING_IF);
    return Outcome::fault(SoftwareError::STACK_MARK);
}

Outcome OperatorStack::close_statement() {
    if (!leave_to_mark()) return Outcome::done();
    if (current() == LevelRecord::GROUP_MARK) return Outcome::error(ERR_MISSING_CLOSE);
    if (current() == LevelRecord::CONDITIONAL_MARK) {
        store_token(work_, TOK_ELSE);
        store_token(work_, TOK_TRUE);
        if (level_ > 0 && below() == LevelRecord::GROUP_MARK) {
            return Outcome::error(ERR_MISSING_CLOSE);
        }
    }
    return Outcome::done();
}
