#include "evaluate.h"

#include "driver.h"
#include "platform.h"
#include "translate.h"

using platform::OutSink;

namespace {

std::int16_t software_error(OutSink& err, char digit) {
    platform::put_text(err, SOFTWARE_ERROR_PREFIX);
    const char tail[2] = {digit, '\n'};
    err.write(tail, sizeof tail);
    return -1;
}

bool is_input(std::uint8_t token) { return token <= MAX_NUMBER; }

std::int16_t truth(bool value) { return value ? 1 : 0; }

// Right operand of an operator whose result the left value already settles.
// Returns false (after writing code 5) when it cannot be stepped over.
bool skipped(WorkArea& work, OutSink& err) {
    if (skip_operand(work) == 0) return true;
    software_error(err, '5');
    return false;
}

}  // namespace

std::uint8_t take_token(WorkArea& work) {
    if (work.exec_index >= EXEC_LAST_INDEX) {
        work.exec_index = EXEC_LAST_INDEX + 1;
        return EXEC_END;
    }
    return work.exec_buffer[++work.exec_index];
}

// The tests are exactly equality with 1 (AND, NAND, then part) or with 0
// (OR, NOR, else part): a value of -1 after a software error takes the
// skipping side of both.
std::int16_t evaluate_expression(WorkArea& work, OutSink& err) {
    std::int16_t value = evaluate_operand(work, err);
    for (;;) {
        switch (take_token(work)) {
        case TOK_EOS:
        case EXEC_END:
        case TOK_CLOSE:
            return value;
        case TOK_AND:
            if (value == 1) {
                value = static_cast<std::int16_t>(value & evaluate_operand(work, err));
            } else if (!skipped(work, err)) {
                return -1;
            }
            break;
        case TOK_NAND:
            if (value == 1) {
                value = truth((value & evaluate_operand(work, err)) == 0);
            } else {
                if (!skipped(work, err)) return -1;
                value = 1;
            }
            break;
        case TOK_XOR:
            value = static_cast<std::int16_t>(value ^ evaluate_operand(work, err));
            break;
        case TOK_XNOR:
            value = truth((value ^ evaluate_operand(work, err)) == 0);
            break;
        case TOK_OR:
            if (value == 0) {
                value = evaluate_operand(work, err);
            } else if (!skipped(work, err)) {
                return -1;
            }
            break;
        case TOK_NOR:
            if (value == 0) {
                value = truth(evaluate_operand(work, err) == 0);
            } else {
                if (!skipped(work, err)) return -1;
                value = 0;
            }
            break;
        case TOK_IF: {
            std::int16_t then_value = 0;
            if (value == 1) {
                then_value = evaluate_operand(work, err);
            } else if (!skipped(work, err)) {
                return -1;
            }
            if (take_token(work) != TOK_ELSE) return software_error(err, '4');
            if (value == 0) {
                value = evaluate_operand(work, err);
            } else {
                if (!skipped(work, err)) return -1;
                value = then_value;
            }
            break;
        }
        default:
            return -1;
        }
    }
}

std::int16_t evaluate_operand(WorkArea& work, OutSink& err) {
    std::uint8_t token = take_token(work);
    if (is_input(token)) return work.input_values[token];
    switch (token) {
    case TOK_OPEN:
        return evaluate_expression(work, err);
    case TOK_NOT: {
        std::uint8_t negated = take_token(work);
        if (is_input(negated)) return truth(work.input_values[negated] == 0);
        if (negated == TOK_OPEN) return truth(evaluate_expression(work, err) == 0);
        return software_error(err, '3');
    }
    case TOK_TRUE:
        return 1;
    case TOK_FALSE:
        return 0;
    default:
        return software_error(err, '2');
    }
}

std::int16_t skip_operand(WorkArea& work) {
    int depth = 0;
    do {
        std::uint8_t token = take_token(work);
        if (token == TOK_NOT) token = take_token(work);
        if (token == EXEC_END || token == TOK_EOS) return -1;
        if (token == TOK_OPEN) ++depth;
        if (token == TOK_CLOSE) --depth;
        if (depth < 0) return -1;
    } while (depth != 0);
    return 0;
}
