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

// ---- Wide evaluation ----------------------------------------------------------

namespace {

// Recursive descent over a well-formed buffer, emitting postfix. Every
// operation stands for a token of its own (the input, the operator, the
// ELSE of a conditional, the CLOSE of a negated group, the EOS), so a
// program never holds more operations than the buffer holds tokens. The
// recursion is as deep as the groups nest, as in the grammar check.
struct WideCompiler {
    const WorkArea& work;
    WideProgram& program;
    std::uint16_t position;  // index of the last token taken
    bool ok;

    std::uint8_t take() {
        if (position >= EXEC_LAST_INDEX) {
            ok = false;
            return EXEC_END;
        }
        return work.exec_buffer[++position];
    }
    std::uint8_t peek() const {
        return position < EXEC_LAST_INDEX ? work.exec_buffer[position + 1] : EXEC_END;
    }
    void expect(std::uint8_t token) {
        if (take() != token) ok = false;
    }
    void emit(WideOp op, std::uint8_t arg = 0) {
        if (program.length >= EXEC_BUFFER_SIZE) {
            ok = false;
            return;
        }
        program.op[program.length] = op;
        program.arg[program.length] = arg;
        ++program.length;
    }

    static bool infix(std::uint8_t token, WideOp& op) {
        switch (token) {
        case TOK_AND: op = WIDE_AND; return true;
        case TOK_NAND: op = WIDE_NAND; return true;
        case TOK_XOR: op = WIDE_XOR; return true;
        case TOK_XNOR: op = WIDE_XNOR; return true;
        case TOK_OR: op = WIDE_OR; return true;
        case TOK_NOR: op = WIDE_NOR; return true;
        default: return false;
        }
    }

    void group() {
        expression();
        expect(TOK_CLOSE);
    }

    void operand() {
        std::uint8_t token = take();
        if (is_input(token)) return emit(WIDE_INPUT, token);
        switch (token) {
        case TOK_FALSE: return emit(WIDE_FALSE);
        case TOK_TRUE: return emit(WIDE_TRUE);
        case TOK_OPEN: return group();
        case TOK_NOT: {
            std::uint8_t negated = take();
            if (is_input(negated)) return emit(WIDE_NOT_INPUT, negated);
            if (negated != TOK_OPEN) {
                ok = false;
                return;
            }
            group();
            return emit(WIDE_NOT);
        }
        default:
            ok = false;
        }
    }

    void expression() {
        operand();
        while (ok) {
            WideOp op;
            std::uint8_t token = peek();
            if (infix(token, op)) {
                take();
                operand();
                emit(op);
            } else if (token == TOK_IF) {
                take();
                operand();
                expect(TOK_ELSE);
                operand();
                emit(WIDE_SELECT);
            } else {
                return;
            }
        }
    }

    void statement() {
        std::uint8_t output = take();
        std::uint16_t start = program.length;
        if (!is_input(output)) ok = false;
        expect(TOK_ASSIGN);
        expression();
        expect(TOK_EOS);
        emit(WIDE_STORE, output);
        if (output >= 8) program.length = start;
    }
};

// The value stack of wide evaluation; every push is an operation of its own,
// so it never holds more values than a program has operations. Entries 0
// and 1 hold no value: they let an operation name the two entries below the
// top before it knows how many it uses.
std::uint64_t wide_stack[EXEC_BUFFER_SIZE + 2][WIDE_WORDS];

// A0 to A5 within a word of 64 consecutive addresses: bit i is bit k of i.
constexpr std::uint64_t LOW_INPUT_WORD[6] = {
    0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
    0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull,
};

void set_wide_inputs(unsigned first, std::uint64_t (&inputs)[INPUT_COUNT][WIDE_WORDS]) {
    for (unsigned k = 0; k < INPUT_COUNT; ++k) {
        for (unsigned j = 0; j < WIDE_WORDS; ++j) {
            unsigned word = first / WORD_ADDRESSES + j;
            inputs[k][j] = k < 6 ? LOW_INPUT_WORD[k] : ((word >> (k - 6)) & 1u) ? ~0ull : 0;
        }
    }
}

// An 8x8 bit matrix in a word, row r in byte r: swaps bit c of row r with
// bit r of row c.
std::uint64_t transpose8(std::uint64_t x) {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    return x ^ t ^ (t << 28);
}

// flips[n] holds, one bit per address, where output n's bit is flipped.
void apply_flips(const std::uint64_t (&flips)[8][WIDE_WORDS], std::uint8_t* bytes) {
    for (unsigned j = 0; j < WIDE_WORDS; ++j) {
        for (unsigned g = 0; g < 8; ++g) {
            std::uint64_t rows = 0;  // row n: output n at the 8 addresses of g
            for (unsigned n = 0; n < 8; ++n) rows |= ((flips[n][j] >> (8 * g)) & 0xFFu) << (8 * n);
            std::uint64_t columns = transpose8(rows);  // byte c: address 8g + c
            std::uint8_t* at = bytes + j * WORD_ADDRESSES + g * 8;
            for (unsigned c = 0; c < 8; ++c) {
                at[c] = static_cast<std::uint8_t>(at[c] ^ ((columns >> (8 * c)) & 0xFFu));
            }
        }
    }
}

}  // namespace

bool compile_wide(const WorkArea& work, WideProgram& program) {
    program.length = 0;
    WideCompiler compiler{work, program, 0, true};
    while (compiler.ok && compiler.peek() != EXEC_END) compiler.statement();
    return compiler.ok && compiler.position + 1 == work.exec_index;
}

void evaluate_wide(const WideProgram& program, unsigned first, std::uint8_t* bytes) {
    std::uint64_t inputs[INPUT_COUNT][WIDE_WORDS];
    set_wide_inputs(first, inputs);
    std::uint64_t flips[8][WIDE_WORDS] = {};
    std::uint64_t(*top)[WIDE_WORDS] = wide_stack + 1;  // the topmost value
    for (std::uint16_t i = 0; i < program.length; ++i) {
        std::uint8_t arg = program.arg[i];
        std::uint64_t* a = top[-1];
        std::uint64_t* b = top[0];
        switch (program.op[i]) {
        case WIDE_INPUT:
            ++top;
            for (unsigned j = 0; j < WIDE_WORDS; ++j) top[0][j] = inputs[arg][j];
            break;
        case WIDE_NOT_INPUT:
            ++top;
            for (unsigned j = 0; j < WIDE_WORDS; ++j) top[0][j] = ~inputs[arg][j];
            break;
        case WIDE_FALSE:
        case WIDE_TRUE: {
            ++top;
            std::uint64_t level = program.op[i] == WIDE_TRUE ? ~0ull : 0;
            for (unsigned j = 0; j < WIDE_WORDS; ++j) top[0][j] = level;
            break;
        }
        case WIDE_NOT:
            for (unsigned j = 0; j < WIDE_WORDS; ++j) b[j] = ~b[j];
            break;
        case WIDE_AND:
            for (unsigned j = 0; j < WIDE_WORDS; ++j) a[j] &= b[j];
            --top;
            break;
        case WIDE_NAND:
            for (unsigned j = 0; j < WIDE_WORDS; ++j) a[j] = ~(a[j] & b[j]);
            --top;
            break;
        case WIDE_XOR:
            for (unsigned j = 0; j < WIDE_WORDS; ++j) a[j] ^= b[j];
            --top;
            break;
        case WIDE_XNOR:
            for (unsigned j = 0; j < WIDE_WORDS; ++j) a[j] = ~(a[j] ^ b[j]);
            --top;
            break;
        case WIDE_OR:
            for (unsigned j = 0; j < WIDE_WORDS; ++j) a[j] |= b[j];
            --top;
            break;
        case WIDE_NOR:
            for (unsigned j = 0; j < WIDE_WORDS; ++j) a[j] = ~(a[j] | b[j]);
            --top;
            break;
        case WIDE_SELECT: {
            std::uint64_t* c = top[-2];
            for (unsigned j = 0; j < WIDE_WORDS; ++j) c[j] = (c[j] & a[j]) | (~c[j] & b[j]);
            top -= 2;
            break;
        }
        case WIDE_STORE:
            if (arg < 8) {
                for (unsigned j = 0; j < WIDE_WORDS; ++j) flips[arg][j] ^= ~b[j];
            }
            --top;
            break;
        default:
            break;
        }
    }
    apply_flips(flips, bytes);
}
