// Readings as trees: the textbook parser, the tool's grouping, postfix and rendering.
#include "usual_reading.h"

#include <cstdio>

#include "streams.h"

void clear_tree(ExprTree& tree) {
    tree.count = 0;
    tree.root = NO_NODE;
}

std::uint16_t add_node(ExprTree& tree, NodeKind kind, std::uint8_t value, std::uint16_t first,
                       std::uint16_t second, std::uint16_t third) {
    if (first == NO_NODE || second == NO_NODE || third == NO_NODE) return NO_NODE;
    if (tree.count >= TREE_NODES) return NO_NODE;
    tree.node[tree.count] = ExprNode{kind, value, {first, second, third}};
    return tree.count++;
}

// ---- The textbook parser -------------------------------------------------------

namespace {

enum class Lexeme : std::uint8_t {
    END,       // the end of the text
    INPUT,     // value: its number
    CONSTANT,  // value: 0 or 1
    NOT,       // a '!' that makes no negated operator
    OPERATOR,  // value: its PostfixOp
    OPEN,
    CLOSE,
    IF,
    ELSE,
    BAD,  // anything the language does not have here
};

struct Token {
    Lexeme lexeme;
    std::uint8_t value;
};

using platform::is_blank;
using platform::is_digit;

// The plain operator of an operator character; false for any other.
bool plain_operator(char c, PostfixOp& op) {
    switch (c) {
    case '&': op = OP_AND; return true;
    case '^': op = OP_XOR; return true;
    case '|': op = OP_OR; return true;
    default: return false;
    }
}

// Tag: TOKENS. OP_NAND, OP_XNOR and OP_NOR follow their plain operators.
PostfixOp negated(PostfixOp op) { return static_cast<PostfixOp>(op + 1); }

// Tightest first: AND, XOR, OR.
enum Rank : std::uint8_t { RANK_AND, RANK_XOR, RANK_OR };

Rank rank_of(std::uint8_t op) {
    switch (op) {
    case OP_AND:
    case OP_NAND: return RANK_AND;
    case OP_XOR:
    case OP_XNOR: return RANK_XOR;
    default: return RANK_OR;
    }
}

// Recursive descent, one routine a rank:
//   conditional := or [ '?' conditional [ ':' conditional ] ]
//   or          := xor { ('|' | '!|') xor }
//   xor         := and { ('^' | '!^') and }
//   and         := unary { ('&' | '!&') unary | unary }   (side by side: AND)
//   unary       := '!' primary | primary
//   primary     := input | constant | '(' conditional ')'
// A then part that is itself a conditional takes the nearest ':', which is
// what makes a ':' belong to the nearest open '?'.
struct TextbookParser {
    const char* text;
    std::size_t length;
    ExprTree& tree;
    std::uint8_t highest_input;  // the highest input number the run has
    std::size_t at = 0;          // the next character to scan
    unsigned depth = 0;          // conditionals open

    // Deeper than 40 groups and their conditionals is no equation of the language.
    static constexpr unsigned DEPTH_LIMIT = 100;

    char at_offset(std::size_t i) const { return i < length ? text[i] : '\0'; }

    // The token at from, and where the one after it starts.
    Token scan(std::size_t& from) const {
        while (from < length && is_blank(text[from])) ++from;
        if (from >= length) return {Lexeme::END, 0};
        char c = text[from++];
        PostfixOp op;
        if (plain_operator(c, op)) return {Lexeme::OPERATOR, op};
        switch (c) {
        case 'A':
        case 'a': return scan_number(from);
        case '0':
        case '1': return {Lexeme::CONSTANT, static_cast<std::uint8_t>(c - '0')};
        case '!':
            // Only directly before its operator character does '!' negate an operator.
            if (plain_operator(at_offset(from), op)) {
                ++from;
                return {Lexeme::OPERATOR, negated(op)};
            }
            return {Lexeme::NOT, 0};
        case '(': return {Lexeme::OPEN, 0};
        case ')': return {Lexeme::CLOSE, 0};
        case '?': return {Lexeme::IF, 0};
        case ':': return {Lexeme::ELSE, 0};
        default: return {Lexeme::BAD, 0};
        }
    }

    // The digits right after an input's letter; a blank ends them.
    Token scan_number(std::size_t& from) const {
        if (!is_digit(at_offset(from))) return {Lexeme::BAD, 0};
        unsigned number = 0;
        while (is_digit(at_offset(from))) {
            number = number * 10 + static_cast<unsigned>(at_offset(from) - '0');
            if (number > highest_input) return {Lexeme::BAD, 0};
            ++from;
        }
        return {Lexeme::INPUT, static_cast<std::uint8_t>(number)};
    }

    Token peek() const {
        std::size_t from = at;
        return scan(from);
    }
    Token take() { return scan(at); }

    bool next_is(Lexeme lexeme) const { return peek().lexeme == lexeme; }

    // primary := input | constant | '(' conditional ')'
    std::uint16_t primary() {
        Token token = take();
        switch (token.lexeme) {
        case Lexeme::INPUT: return add_node(tree, NodeKind::INPUT, token.value);
        case Lexeme::CONSTANT: return add_node(tree, NodeKind::CONSTANT, token.value);
        case Lexeme::OPEN: {
            std::uint16_t inside = conditional();
            return take().lexeme == Lexeme::CLOSE ? inside : NO_NODE;
        }
        default: return NO_NODE;
        }
    }

    // unary := '!' primary | primary
    std::uint16_t unary() {
        if (!next_is(Lexeme::NOT)) return primary();
        take();
        return add_node(tree, NodeKind::NOT, 0, primary());
    }

    // An operand written right after another, '!' included: implied AND.
    bool starts_operand(Lexeme lexeme) const {
        return lexeme == Lexeme::INPUT || lexeme == Lexeme::CONSTANT || lexeme == Lexeme::OPEN ||
               lexeme == Lexeme::NOT;
    }

    // and := unary { ('&' | '!&') unary | unary }
    std::uint16_t and_rank() {
        std::uint16_t left = unary();
        while (left != NO_NODE) {
            Token token = peek();
            std::uint8_t op = OP_AND;
            if (token.lexeme == Lexeme::OPERATOR && rank_of(token.value) == RANK_AND) {
                take();
                op = token.value;
            } else if (!starts_operand(token.lexeme)) {
                break;
            }
            left = add_node(tree, NodeKind::BINARY, op, left, unary());
        }
        return left;
    }

    // or  := xor { ('|' | '!|') xor }
    // xor := and { ('^' | '!^') and }
    // One of the two looser binary ranks, made of operands of the rank below.
    std::uint16_t binary_rank(Rank rank) {
        std::uint16_t left = rank == RANK_OR ? binary_rank(RANK_XOR) : and_rank();
        while (left != NO_NODE) {
            Token token = peek();
            if (token.lexeme != Lexeme::OPERATOR || rank_of(token.value) != rank) break;
            take();
            std::uint16_t right = rank == RANK_OR ? binary_rank(RANK_XOR) : and_rank();
            left = add_node(tree, NodeKind::BINARY, token.value, left, right);
        }
        return left;
    }

    // conditional := or [ '?' conditional [ ':' conditional ] ]
    std::uint16_t conditional() {
        if (++depth > DEPTH_LIMIT) return NO_NODE;
        std::uint16_t result = binary_rank(RANK_OR);
        if (result != NO_NODE && next_is(Lexeme::IF)) {
            take();
            std::uint16_t then_part = conditional();
            std::uint16_t else_part;
            if (then_part != NO_NODE && next_is(Lexeme::ELSE)) {
                take();
                else_part = conditional();
            } else {
                else_part = add_node(tree, NodeKind::CONSTANT, 1);
            }
            result = add_node(tree, NodeKind::SELECT, 0, result, then_part, else_part);
        }
        --depth;
        return result;
    }
};

}  // namespace

bool read_usual(const char* text, std::size_t length, ExprTree& tree, std::uint8_t highest_input) {
    clear_tree(tree);
    TextbookParser parser{text, length, tree, highest_input};
    std::uint16_t root = parser.conditional();
    if (root == NO_NODE || !parser.next_is(Lexeme::END)) return false;
    tree.root = root;
    return true;
}

// ---- The tool's grouping -------------------------------------------------------------

namespace {

static_assert(NO_NODE == NO_VALUE, "a failed walk reaches the root as a failed node does");
// A tree's program holds no more values at once than the tree has nodes.
static_assert(TREE_NODES <= POSTFIX_DEEPEST, "a tree's program fits the evaluation's stack");

// The walker's emitter of one statement's tree: each operand and operation
// becomes a node, its operands' nodes its children.
class TreeEmitter final : public GrammarEmitter {
public:
    explicit TreeEmitter(ExprTree& tree) : tree_(tree) {}

    GrammarValue input(std::uint8_t number, bool negated) override {
        std::uint16_t input = add_node(tree_, NodeKind::INPUT, number);
        return negated ? add_node(tree_, NodeKind::NOT, 0, input) : input;
    }
    GrammarValue constant(std::uint8_t value) override {
        return add_node(tree_, NodeKind::CONSTANT, value);
    }
    GrammarValue negation(GrammarValue group) override {
        return add_node(tree_, NodeKind::NOT, 0, group);
    }
    GrammarValue infix(PostfixOp op, GrammarValue left, GrammarValue right) override {
        return add_node(tree_, NodeKind::BINARY, op, left, right);
    }
    GrammarValue select(GrammarValue condition, GrammarValue then_part,
                        GrammarValue else_part) override {
        return add_node(tree_, NodeKind::SELECT, 0, condition, then_part, else_part);
    }
    void begin_statement(std::uint8_t output) override {
        clear_tree(tree_);
        output_ = output;
    }
    bool end_statement(std::uint8_t, GrammarValue expression) override {
        tree_.root = expression;
        return expression != NO_NODE;
    }

    std::uint8_t output() const { return output_; }

private:
    ExprTree& tree_;
    std::uint8_t output_ = 0;
};

}  // namespace

bool read_tool_grouping(const WorkArea& work, std::uint32_t& position, std::uint8_t& output,
                        ExprTree& tree) {
    clear_tree(tree);
    TreeEmitter emitter(tree);
    bool read = walk_statement(work, position, emitter);
    output = emitter.output();
    if (!read) tree.root = NO_NODE;
    return read;
}

// ---- Postfix ------------------------------------------------------------------------

namespace {

// The node exists and each child it uses stands before it, as add_node makes
// them: a walk down from any node ends.
bool well_made(const ExprTree& tree, std::uint16_t index) {
    if (index >= tree.count) return false;
    const ExprNode& n = tree.node[index];
    unsigned children = 0;
    switch (n.kind) {
    case NodeKind::INPUT:
    case NodeKind::CONSTANT: children = 0; break;
    case NodeKind::NOT: children = 1; break;
    case NodeKind::BINARY: children = 2; break;
    case NodeKind::SELECT: children = 3; break;
    default: return false;
    }
    for (unsigned i = 0; i < children; ++i) {
        if (n.child[i] >= index) return false;
    }
    return true;
}

// The node at index when the walk may go on (ok, and the node well made);
// otherwise ok becomes false and the answer is nullptr.
const ExprNode* checked_node(const ExprTree& tree, std::uint16_t index, bool& ok) {
    if (!ok || !well_made(tree, index)) {
        ok = false;
        return nullptr;
    }
    return &tree.node[index];
}

// Tag: TOKENS. Each node kind becomes the postfix operations of its kind.
struct Compiler {
    const ExprTree& tree;
    PostfixProgram& program;
    bool ok = true;

    void emit(PostfixOp op, std::uint8_t arg = 0) {
        if (!append_op(program, op, arg)) ok = false;
    }

    void node(std::uint16_t index) {
        const ExprNode* at = checked_node(tree, index, ok);
        if (at == nullptr) return;
        const ExprNode& n = *at;
        switch (n.kind) {
        case NodeKind::INPUT: return emit(OP_INPUT, n.value);
        case NodeKind::CONSTANT: return emit(n.value != 0 ? OP_TRUE : OP_FALSE);
        case NodeKind::NOT: {
            const ExprNode& inner = tree.node[n.child[0]];
            if (inner.kind == NodeKind::INPUT) return emit(OP_NOT_INPUT, inner.value);
            node(n.child[0]);
            return emit(OP_NOT);
        }
        case NodeKind::BINARY:
            node(n.child[0]);
            node(n.child[1]);
            return emit(static_cast<PostfixOp>(n.value));
        case NodeKind::SELECT:
            node(n.child[0]);
            node(n.child[1]);
            node(n.child[2]);
            return emit(OP_SELECT);
        }
        ok = false;
    }
};

}  // namespace

bool compile_tree(const ExprTree& tree, std::uint8_t output, PostfixProgram& program) {
    std::uint32_t start = program.length;
    Compiler compiler{tree, program};
    compiler.node(tree.root);
    compiler.emit(OP_STORE, output);
    if (!compiler.ok) program.length = start;
    return compiler.ok;
}

// ---- Rendering ----------------------------------------------------------------------

namespace {

// Tag: TOKENS. One case for each binary postfix operation.
const char* operator_text(std::uint8_t op) {
    switch (op) {
    case OP_AND: return " & ";
    case OP_NAND: return " !& ";
    case OP_XOR: return " ^ ";
    case OP_XNOR: return " !^ ";
    case OP_OR: return " | ";
    case OP_NOR: return " !| ";
    default: return nullptr;
    }
}

struct Renderer {
    const ExprTree& tree;
    char* text;
    std::size_t capacity;
    std::size_t length = 0;
    bool ok = true;

    void put(const char* part) {
        for (; *part != '\0'; ++part) {
            if (length + 1 >= capacity) {
                ok = false;
                return;
            }
            text[length++] = *part;
        }
    }

    bool compound(std::uint16_t index) const {
        NodeKind kind = tree.node[index].kind;
        return kind == NodeKind::BINARY || kind == NodeKind::SELECT;
    }

    // An operand of an operation: in parentheses when it is an operation itself.
    void operand(std::uint16_t index) {
        if (checked_node(tree, index, ok) == nullptr) return;
        if (!compound(index)) return node(index);
        put("(");
        node(index);
        put(")");
    }

    void node(std::uint16_t index) {
        const ExprNode* at = checked_node(tree, index, ok);
        if (at == nullptr) return;
        const ExprNode& n = *at;
        switch (n.kind) {
        case NodeKind::INPUT: {
            char name[8];
            std::snprintf(name, sizeof name, "A%u", static_cast<unsigned>(n.value));
            return put(name);
        }
        case NodeKind::CONSTANT: return put(n.value != 0 ? "1" : "0");
        case NodeKind::NOT:
            if (tree.node[n.child[0]].kind == NodeKind::INPUT) {
                put("!");
                return node(n.child[0]);
            }
            put("!(");
            node(n.child[0]);
            return put(")");
        case NodeKind::BINARY: {
            const char* op = operator_text(n.value);
            if (op == nullptr) break;
            operand(n.child[0]);
            put(op);
            return operand(n.child[1]);
        }
        case NodeKind::SELECT:
            operand(n.child[0]);
            put(" ? ");
            operand(n.child[1]);
            put(" : ");
            return operand(n.child[2]);
        }
        ok = false;
    }
};

}  // namespace

std::size_t render_tree(const ExprTree& tree, char* text, std::size_t capacity) {
    if (capacity == 0) return 0;
    Renderer renderer{tree, text, capacity};
    renderer.node(tree.root);
    if (!renderer.ok) renderer.length = 0;
    text[renderer.length] = '\0';
    return renderer.length;
}
