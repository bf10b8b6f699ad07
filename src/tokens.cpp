#include "tokens.h"

std::uint8_t take_token(WorkArea& work) {
    if (work.exec_index >= EXEC_LAST_INDEX) {
        work.exec_index = EXEC_LAST_INDEX + 1;
        return EXEC_END;
    }
    return work.exec_buffer[++work.exec_index];
}

bool append_op(PostfixProgram& program, PostfixOp op, std::uint8_t arg) {
    if (program.length >= EXEC_BUFFER_SIZE) return false;
    program.op[program.length] = op;
    program.arg[program.length] = arg;
    ++program.length;
    return true;
}

bool infix_op(int token, PostfixOp& op) {
    switch (token) {
    case TOK_AND: op = OP_AND; return true;
    case TOK_NAND: op = OP_NAND; return true;
    case TOK_XOR: op = OP_XOR; return true;
    case TOK_XNOR: op = OP_XNOR; return true;
    case TOK_OR: op = OP_OR; return true;
    case TOK_NOR: op = OP_NOR; return true;
    default: return false;
    }
}

namespace {

constexpr int NO_TOKEN = -1;  // what the walker sees beyond index 1496

// Recursive descent over the buffer, checking the grammar and emitting
// postfix. Every operation stands for a token of its own (the input, the
// operator, the ELSE of a conditional, the CLOSE of a negated group, the
// EOS), so a program never holds more operations than the buffer holds
// tokens. The recursion is as deep as the groups nest.
struct GrammarWalker {
    const WorkArea& work;
    PostfixProgram& program;
    std::uint16_t position;  // index of the last token taken
    bool ok;                 // no rule broken so far

    int peek() const {
        return position < EXEC_LAST_INDEX ? work.exec_buffer[position + 1] : NO_TOKEN;
    }
    int take() {
        int token = peek();
        if (token == NO_TOKEN) {
            ok = false;
        } else {
            ++position;
        }
        return token;
    }
    void expect(int token) {
        if (take() != token) ok = false;
    }
    void emit(PostfixOp op, std::uint8_t arg = 0) {
        if (!append_op(program, op, arg)) ok = false;
    }
    static bool is_number(int token) { return token >= 0 && token <= MAX_NUMBER; }

    // group := '(' expression ')'      (the '(' already taken)
    void group() {
        expression();
        expect(TOK_CLOSE);
    }

    // operand := number | '0' | '1' | '!' number | group | '!' group
    void operand() {
        int token = take();
        if (is_number(token)) return emit(OP_INPUT, static_cast<std::uint8_t>(token));
        switch (token) {
        case TOK_FALSE: return emit(OP_FALSE);
        case TOK_TRUE: return emit(OP_TRUE);
        case TOK_OPEN: return group();
        case TOK_NOT: {
            int negated = take();
            if (is_number(negated)) return emit(OP_NOT_INPUT, static_cast<std::uint8_t>(negated));
            if (negated != TOK_OPEN) {
                ok = false;
                return;
            }
            group();
            return emit(OP_NOT);
        }
        default: ok = false;
        }
    }

    // expression := operand { infix operand | '?' operand ':' operand }
    void expression() {
        operand();
        while (ok) {
            PostfixOp op;
            int token = peek();
            if (infix_op(token, op)) {
                take();
                operand();
                emit(op);
            } else if (token == TOK_IF) {
                take();
                operand();
                expect(TOK_ELSE);
                operand();
                emit(OP_SELECT);
            } else {
                return;
            }
        }
    }

    // statement := number '=' expression EOS
    void statement() {
        int output = take();
        std::uint16_t start = program.length;
        if (!is_number(output)) ok = false;
        expect(TOK_ASSIGN);
        expression();
        expect(TOK_EOS);
        emit(OP_STORE, static_cast<std::uint8_t>(output));
        // Its value would flip no bit: the statement is left out.
        if (ok && output_bit(static_cast<std::uint8_t>(output)) == 0) program.length = start;
    }

    // buffer := MARKER { statement } END, the END at exec_index
    bool buffer() {
        if (work.exec_buffer[0] != EXEC_MARKER) return false;
        while (ok && peek() != EXEC_END) statement();
        return ok && position + 1 == work.exec_index;
    }
};

}  // namespace

bool compile_postfix(const WorkArea& work, PostfixProgram& program) {
    program.length = 0;
    GrammarWalker walker{work, program, 0, true};
    return walker.buffer();
}

bool exec_buffer_well_formed(const WorkArea& work) {
    // Static: a program is larger than a stack frame should be, and one run
    // checks one buffer at a time.
    static PostfixProgram scratch;
    return compile_postfix(work, scratch);
}
