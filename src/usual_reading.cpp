// Readings as trees: the textbook parser, the tool's grouping, postfix and rendering.
#include "usual_reading.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "bits.h"
#include "declarations.h"
#include "expansions.h"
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
    NAME,   // a declared name (--chip run): from, length
    MATCH,  // a field's name, ':' and a value: from, length, value_from, value_to
    BAD,    // anything the language does not have here
};

struct Token {
    Lexeme lexeme;
    std::uint8_t value;
    std::size_t from = 0;        // NAME, MATCH: the name's first character
    std::size_t length = 0;      //   its characters
    std::size_t value_from = 0;  // MATCH: the value's first character
    std::size_t value_to = 0;    //   and the one after its last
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
    const UsualNames* names;     // a --chip run's declarations, or nullptr
    std::size_t at = 0;          // the next character to scan
    unsigned depth = 0;          // conditionals open

    // Deeper than 40 groups (256 in a --chip run) and their conditionals is
    // no equation of the language.
    unsigned depth_limit() const { return names != nullptr ? 3 * CHIP_STACK_LEVELS : 100; }

    char at_offset(std::size_t i) const { return i < length ? text[i] : '\0'; }

    // Blanks, and in a --chip run's statement its line ends and comments.
    void skip_blanks(std::size_t& from) const {
        while (from < length) {
            char c = text[from];
            if (is_blank(c) || (names != nullptr && platform::is_line_end(c))) {
                ++from;
            } else if (names != nullptr && c == ';') {
                while (from < length && !platform::is_line_end(text[from])) ++from;
            } else {
                return;
            }
        }
    }

    // The token at from, and where the one after it starts.
    Token scan(std::size_t& from) const {
        skip_blanks(from);
        if (from >= length) return {Lexeme::END, 0};
        char c = text[from++];
        PostfixOp op;
        if (plain_operator(c, op)) return {Lexeme::OPERATOR, op};
        bool line = (c == 'A' || c == 'a') && (names == nullptr || is_digit(at_offset(from)));
        if (names != nullptr && !line && is_name_start(c)) return scan_name(from);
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

    // A name (its first character taken), and a match's value after it.
    Token scan_name(std::size_t& from) const {
        Token token{Lexeme::NAME, 0};
        token.from = from - 1u;
        while (is_name_char(at_offset(from))) ++from;
        token.length = from - token.from;
        if (at_offset(from) != ':' || !is_match_field(token)) return token;
        token.lexeme = Lexeme::MATCH;
        token.value_from = ++from;
        int brackets = 0;
        for (; from < length; ++from) {
            char c = text[from];
            if (c == '[') ++brackets;
            if (c == ']') --brackets;
            if (brackets <= 0 && c != ']' && ends_value(c)) break;
        }
        token.value_to = from;
        return token;
    }

    // What ends a match's value outside its brackets.
    static bool ends_value(char c) {
        PostfixOp op;
        return is_blank(c) || platform::is_line_end(c) || plain_operator(c, op) || c == '!' ||
               c == ')' || c == '?' || c == ':' || c == ';' || c == '(';
    }

    bool is_match_field(const Token& token) const {
        const NameTable& table = names->work.names;
        std::uint16_t index = find_name(table, text + token.from, token.length);
        return index != NO_NAME && table.names[index].kind == NameKind::FIELD &&
               !table.names[index].output_field;
    }

    // Tokens in names->room[1..length], read into the tree as one operand.
    std::uint16_t span_operand(std::uint32_t length) {
        TreeEmitter emitter(tree);
        GrammarValue value = NO_VALUE;
        walk_expression(names->work, ConstTokenStore{names->room, length}, emitter, value);
        return value;
    }

    // An input's name or a LET's.
    std::uint16_t name_operand(const Token& token) {
        const NameTable& table = names->work.names;
        std::uint16_t index = find_name(table, text + token.from, token.length);
        if (index == NO_NAME) return NO_NODE;
        const Name& name = table.names[index];
        if (name.kind == NameKind::INPUT) {
            std::uint16_t line = add_node(tree, NodeKind::INPUT, name.line);
            return name.active_low ? add_node(tree, NodeKind::NOT, 0, line) : line;
        }
        if (name.kind != NameKind::LET || name.let_length == 0) return NO_NODE;
        std::memcpy(names->room + 1, table.let_tokens + name.let_start, name.let_length);
        return span_operand(name.let_length);
    }

    // FIELD:value, as the minimiser writes it.
    std::uint16_t match_operand(const Token& token) {
        const NameTable& table = names->work.names;
        const Name& field = table.names[find_name(table, text + token.from, token.length)];
        LineCursor cursor{text + token.value_from, token.value_to - token.value_from, 0};
        ValueSet values{};
        LineOutcome read = read_value(cursor, field.width, values);
        if (!read.ok || cursor.at != cursor.length) return NO_NODE;
        std::vector<std::uint64_t> words(bits::table_words(field.width));
        match_function(field, values, words.data());
        TokenOut out{names->room + 1, static_cast<std::uint32_t>(SPAN_ROOM - 1u), 0};
        if (!write_field_function(FieldFunction{words.data(), &field}, out)) return NO_NODE;
        return span_operand(out.length);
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
        case Lexeme::NAME: return name_operand(token);
        case Lexeme::MATCH: return match_operand(token);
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
               lexeme == Lexeme::NOT || lexeme == Lexeme::NAME || lexeme == Lexeme::MATCH;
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
        if (++depth > depth_limit()) return NO_NODE;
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

namespace {

bool read_textbook(TextbookParser& parser) {
    clear_tree(parser.tree);
    std::uint16_t root = parser.conditional();
    if (root == NO_NODE || !parser.next_is(Lexeme::END)) return false;
    // A line's text reads into a line's tree.
    if (parser.names == nullptr && parser.tree.count > LINE_TREE_NODES) return false;
    parser.tree.root = root;
    return true;
}

}  // namespace

bool read_usual(const char* text, std::size_t length, ExprTree& tree, std::uint8_t highest_input) {
    TextbookParser parser{text, length, tree, highest_input, nullptr};
    return read_textbook(parser);
}

bool read_usual_named(const char* text, std::size_t length, ExprTree& tree,
                      const UsualNames& names) {
    TextbookParser parser{text, length, tree, max_input_token(names.work), &names};
    return read_textbook(parser);
}

bool read_tool_expression(const WorkArea& work, ConstTokenStore span, ExprTree& tree) {
    clear_tree(tree);
    TreeEmitter emitter(tree);
    GrammarValue value = NO_VALUE;
    walk_expression(work, span, emitter, value);
    tree.root = value;
    return value != NO_NODE;
}

// ---- The tool's grouping -------------------------------------------------------------

static_assert(NO_NODE == NO_VALUE, "a failed walk reaches the root as a failed node does");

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

// The levels of a tree that the compiler and the renderer go down, a call
// a level: a tree deeper than that (a statement of thousands of operators
// grouped one inside the other) is refused.
constexpr unsigned TREE_DEPTH = 4096;

// Counts the levels a walk down the tree is at.
struct Descent {
    unsigned& levels;
    bool& ok;
    Descent(unsigned& l, bool& o) : levels(l), ok(o) {
        if (++levels > TREE_DEPTH) ok = false;
    }
    ~Descent() { --levels; }
    Descent(const Descent&) = delete;
    Descent& operator=(const Descent&) = delete;
};

// Tag: TOKENS. Each node kind becomes the postfix operations of its kind.
// A program that would hold more values at once than the evaluation's
// stack is refused.
struct Compiler {
    const ExprTree& tree;
    PostfixProgram& program;
    bool ok = true;
    unsigned levels = 0;
    long values = 0;

    void emit(PostfixOp op, std::uint8_t arg = 0) {
        values += stack_change(op);
        if (values > static_cast<long>(POSTFIX_DEEPEST)) ok = false;
        if (!append_op(program, op, arg)) ok = false;
    }

    void node(std::uint16_t index) {
        Descent descent(levels, ok);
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
    unsigned levels = 0;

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
        Descent descent(levels, ok);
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
