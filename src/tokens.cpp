// Tokens: the reader discipline, the postfix writer and the one walker of the token grammar.
#include "tokens.h"

#include "chips.h"

std::uint8_t max_input_token(const WorkArea& work) {
    return run_chip(work) != nullptr ? CHIP_MAX_INPUT : MAX_NUMBER;
}

std::uint8_t max_output_token(const WorkArea& work) {
    const ChipShape shape = chip_shape(work);
    if (shape.chips > 1) return static_cast<std::uint8_t>(shape.outputs * shape.chips - 1u);
    return shape.outputs == 16 ? WIDE_MAX_OUTPUT : MAX_NUMBER;
}

std::uint8_t take_token(WorkArea& work) {
    const TokenStore store = token_store(work);
    if (work.exec_index >= store.last_index) {
        work.exec_index = store.last_index + 1;
        return EXEC_END;
    }
    return store.tokens[++work.exec_index];
}

bool append_op(PostfixProgram& program, PostfixOp op, std::uint8_t arg) {
    if (program.length >= POSTFIX_CAPACITY) return false;
    program.op[program.length] = op;
    program.arg[program.length] = arg;
    ++program.length;
    return true;
}

// Tag: TOKENS. One case for each infix operator token.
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

// Tag: TOKENS. One case for each postfix operation.
int stack_change(PostfixOp op) {
    switch (op) {
    case OP_INPUT:
    case OP_NOT_INPUT:
    case OP_FALSE:
    case OP_TRUE: return 1;
    case OP_NOT: return 0;
    case OP_SELECT: return -2;
    default: return -1;  // the binary operations, OP_STORE
    }
}

namespace {

constexpr int NO_TOKEN = -1;  // what the walker sees beyond the store's last index

// Recursive descent over the buffer, checking the grammar and telling the
// emitter what it reads. The recursion is as deep as the groups nest.
// Emitter is GrammarEmitter, or for compile_postfix its postfix emitter
// itself, whose calls are then made directly: the same walker, without a
// virtual call for every token of every run.
template <class Emitter>
struct GrammarWalker {
    const WorkArea& work;
    Emitter& emitter;
    std::uint32_t position;                            // index of the last token taken
    bool ok;                                           // no rule broken so far
    ConstTokenStore store = token_store(work);         // the run's tokens
    std::uint8_t max_input = max_input_token(work);    // the run's highest input
    std::uint8_t max_output = max_output_token(work);  // and output tokens

    int peek() const { return position < store.last_index ? store.tokens[position + 1] : NO_TOKEN; }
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
    GrammarValue broken() {
        ok = false;
        return NO_VALUE;
    }
    bool is_input(int token) const { return token >= 0 && token <= max_input; }
    // A head token (head_output) whose output the run has.
    bool is_output(int token) const {
        int output = token >= 0 ? head_output(static_cast<std::uint8_t>(token)) : -1;
        return output >= 0 && output <= max_output;
    }
    static std::uint8_t number(int token) { return static_cast<std::uint8_t>(token); }

    // group := '(' expression ')'      (the '(' already taken)
    GrammarValue group() {
        GrammarValue inside = expression();
        expect(TOK_CLOSE);
        return inside;
    }

    // operand := number | '0' | '1' | '!' number | group | '!' group
    // Tag: TOKENS. One case for each token that starts an operand.
    GrammarValue operand() {
        int token = take();
        if (is_input(token)) return emitter.input(number(token), false);
        switch (token) {
        case TOK_FALSE: return emitter.constant(0);
        case TOK_TRUE: return emitter.constant(1);
        case TOK_OPEN: return group();
        case TOK_NOT: {
            int negated = take();
            if (is_input(negated)) return emitter.input(number(negated), true);
            if (negated != TOK_OPEN) return broken();
            GrammarValue inside = group();
            return ok ? emitter.negation(inside) : NO_VALUE;
        }
        default: return broken();
        }
    }

    // expression := operand { infix operand | '?' operand ':' operand }
    GrammarValue expression() {
        GrammarValue left = operand();
        while (ok) {
            PostfixOp op;
            int token = peek();
            if (infix_op(token, op)) {
                take();
                GrammarValue right = operand();
                if (!ok) break;
                left = emitter.infix(op, left, right);
            } else if (token == TOK_IF) {
                take();
                GrammarValue then_part = operand();
                expect(TOK_ELSE);
                GrammarValue else_part = ok ? operand() : NO_VALUE;
                if (!ok) break;
                left = emitter.select(left, then_part, else_part);
            } else {
                return left;
            }
        }
        return NO_VALUE;
    }

    // statement := number '=' expression EOS
    void statement() {
        int output = take();
        if (!is_output(output)) {
            ok = false;
            return;
        }
        const std::uint8_t line = number(head_output(number(output)));
        emitter.begin_statement(line);
        expect(TOK_ASSIGN);
        GrammarValue value = ok ? expression() : NO_VALUE;
        expect(TOK_EOS);
        if (ok && !emitter.end_statement(line, value)) ok = false;
    }

    // buffer := MARKER { statement } END, the END at exec_index
    bool buffer() {
        if (store.tokens[0] != EXEC_MARKER) return false;
        while (ok && peek() != EXEC_END) statement();
        return ok && position + 1 == work.exec_index;
    }
};

// The grammar check's chip: the statements of every chip are checked.
constexpr unsigned EVERY_CHIP = ~0u;

// compile_postfix's emitter, and without a program the grammar check's,
// which only follows the stack. Every operation stands for a token of its
// own (the input, the operator, the ELSE of a conditional, the CLOSE of a
// negated group, the EOS), so a program never holds more operations than
// the buffer holds tokens.
class PostfixEmitter final : public GrammarEmitter {
public:
    // program nullptr: nothing is written.
    PostfixEmitter(PostfixProgram* program, const WorkArea& work, unsigned chip = 0)
        : program_(program), shape_(chip_shape(work)), chip_(chip) {}

    GrammarValue input(std::uint8_t number, bool negated) override {
        return emit(negated ? OP_NOT_INPUT : OP_INPUT, number);
    }
    GrammarValue constant(std::uint8_t value) override {
        return emit(value != 0 ? OP_TRUE : OP_FALSE);
    }
    GrammarValue negation(GrammarValue) override { return emit(OP_NOT); }
    GrammarValue infix(PostfixOp op, GrammarValue, GrammarValue) override { return emit(op); }
    GrammarValue select(GrammarValue, GrammarValue, GrammarValue) override {
        return emit(OP_SELECT);
    }
    void begin_statement(std::uint8_t) override {
        if (program_ != nullptr) start_ = program_->length;
        depth_ = 0;
        deepest_ = 0;
    }
    bool end_statement(std::uint8_t output, GrammarValue) override {
        const std::uint8_t line = line_on_chip(shape_, output);
        emit(OP_STORE, line);
        // Its value would flip no bit of this chip: the statement is left
        // out, however deep it goes.
        const bool other_chip = chip_ != EVERY_CHIP && chip_of_output(shape_, output) != chip_;
        if (data_bit(shape_, line) == 0 || other_chip) {
            if (program_ != nullptr) program_->length = start_;
        } else if (deepest_ > std::int64_t{POSTFIX_DEEPEST}) {
            ok_ = false;
        }
        return ok_;
    }

private:
    GrammarValue emit(PostfixOp op, std::uint8_t arg = 0) {
        // A well-formed statement never takes more values than it has pushed.
        depth_ += stack_change(op);
        if (depth_ > deepest_) deepest_ = depth_;
        if (program_ != nullptr && !append_op(*program_, op, arg)) ok_ = false;
        return 0;
    }

    PostfixProgram* program_;
    const ChipShape shape_;     // the run's chip, which tells which outputs are data lines
    unsigned chip_;             // of a run of several chips, the one compiled for
    std::uint32_t start_ = 0;   // where the current statement's operations begin
    std::int64_t depth_ = 0;    // values on the stack after the statement's operations so far
    std::int64_t deepest_ = 0;  // the most of them at once
    bool ok_ = true;            // every operation fitted
};

}  // namespace

bool walk_statement(const WorkArea& work, std::uint32_t& position, GrammarEmitter& emitter) {
    GrammarWalker<GrammarEmitter> walker{work, emitter, position, true};
    walker.statement();
    position = walker.position;
    return walker.ok;
}

bool walk_expression(const WorkArea& work, ConstTokenStore span, GrammarEmitter& emitter,
                     GrammarValue& value) {
    GrammarWalker<GrammarEmitter> walker{work, emitter, 0, true, span};
    value = span.last_index > 0 ? walker.expression() : NO_VALUE;
    bool whole = walker.ok && walker.position == span.last_index && value != NO_VALUE;
    if (!whole) value = NO_VALUE;
    return whole;
}

bool compile_postfix(const WorkArea& work, PostfixProgram& program, unsigned chip) {
    program.length = 0;
    PostfixEmitter emitter(&program, work, chip);
    GrammarWalker<PostfixEmitter> walker{work, emitter, 0, true};
    return walker.buffer();
}

bool exec_buffer_well_formed(const WorkArea& work) {
    PostfixEmitter emitter(nullptr, work, EVERY_CHIP);
    GrammarWalker<PostfixEmitter> walker{work, emitter, 0, true};
    return walker.buffer();
}
