// The two readings of an equation that the warnings compare, each held as
// an expression tree: the equation's text read by textbook precedence,
// from the text itself and never from the translator's tokens; and the
// tool's own grouping, read from the tokens by the grammar walker
// (tokens.h). Owns the tree, the textbook parser, the tree emitter of the
// walker, the postfix program of a tree and its fully parenthesised
// rendering.
//
// Textbook precedence: NOT binds first, then AND (with the implied AND, AND
// NOT and NAND), then XOR (XNOR), then OR (NOR), each left-associative; the
// conditional binds loosest and is right-associative, a ':' belongs to the
// nearest open '?', and a missing else part is 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "names.h"
#include "tokens.h"

// ---- Expression trees -----------------------------------------------------------

enum class NodeKind : std::uint8_t {
    INPUT,     // value: the input's number
    CONSTANT,  // value: 0 or 1
    NOT,       // child[0] negated
    BINARY,    // value: a PostfixOp from OP_AND to OP_NOR; child[0] left, child[1] right
    SELECT,    // child[0] ? child[1] : child[2]
};

struct ExprNode {
    NodeKind kind;
    std::uint8_t value;
    std::uint16_t child[3];
};

// Nodes of one equation's tree: a --chip run's statement of 65,536
// characters, or its LETs and matches expanded, reads into fewer than the
// tokens of the run's store either way; a tree that would need more is
// refused. A line of 80 characters reads into fewer than 130 nodes.
constexpr std::size_t TREE_NODES = 0xFFFF;
constexpr std::uint16_t NO_NODE = 0xFFFF;
constexpr std::size_t LINE_TREE_NODES = 256;

// A tree's nodes stand in the order they were made, every child before its
// parent, so the leaves stand in the order of the text they were read from.
struct ExprTree {
    ExprNode node[TREE_NODES];
    std::uint16_t count;
    std::uint16_t root;  // NO_NODE when nothing was read
};

// Empties the tree.
void clear_tree(ExprTree& tree);

// Adds a node and returns its index; NO_NODE when the tree is full or a
// child given is NO_NODE, so a failure anywhere below reaches the root.
std::uint16_t add_node(ExprTree& tree, NodeKind kind, std::uint8_t value, std::uint16_t first = 0,
                       std::uint16_t second = 0, std::uint16_t third = 0);

// ---- The textbook reading ----------------------------------------------------------

// Reads text[0..length), an equation's right-hand side as written (what
// follows its '=' up to the ';' or the line end), by textbook precedence
// into tree. Blanks and the equation language's spellings are taken as the
// translator takes them: `A1A2` and `A1 A2` are AND, `A1!A2` is AND NOT, a
// '!' directly before '&', '^' or '|' makes the negated operator, `a`
// stands for `A`. Returns false, with tree.root NO_NODE, for a text that is
// not an equation or whose tree has more than LINE_TREE_NODES nodes; never
// reads beyond length. Inputs go up to
// A(highest_input): a classic run's A14, or a --chip run's A19
// (max_input_token, tokens.h).
bool read_usual(const char* text, std::size_t length, ExprTree& tree,
                std::uint8_t highest_input = MAX_NUMBER);

// Room for the tokens of one LET or match while it is read into a tree.
constexpr std::size_t SPAN_ROOM = LET_TOKENS + 1u;

// What the textbook reading of a --chip run's statement reads its names
// with: the run's declarations (work.names) and room for a span's tokens.
struct UsualNames {
    const WorkArea& work;
    std::uint8_t* room;  // SPAN_ROOM bytes
};

// read_usual for a --chip run's statement, whose text may also hold names,
// matches and line ends with ';' comments (blanks to the reading): an
// input's name reads its line, negated where it is declared active low; a
// LET's name reads its tokens, grouped as the tool groups them; FIELD:value
// reads the match's tokens (expansions.h). Each is one operand, as an input
// is. Inputs go up to max_input_token of the run.
bool read_usual_named(const char* text, std::size_t length, ExprTree& tree,
                      const UsualNames& names);

// Reads the tokens span.tokens[1..span.last_index], an expression, into
// tree as the tool groups it (the tree's root); false, the root NO_NODE,
// where they are no expression or do not fit.
bool read_tool_expression(const WorkArea& work, ConstTokenStore span, ExprTree& tree);

// ---- The tool's grouping -------------------------------------------------------------

// Reads the statement after position (as walk_statement takes it) into
// tree with the grammar walker: the grouping the evaluation applies,
// strictly left to right inside each group. output gets the statement's
// output; position ends on its EOS. Returns false, with tree.root NO_NODE,
// where the statement breaks the grammar or its tree does not fit.
bool read_tool_grouping(const WorkArea& work, std::uint32_t& position, std::uint8_t& output,
                        ExprTree& tree);

// ---- What a tree is used for -------------------------------------------------------

// Appends the postfix operations that compute the tree and a OP_STORE for
// output to program. Returns false, with program as it was, when they do not
// fit in it or the tree is empty.
bool compile_tree(const ExprTree& tree, std::uint8_t output, PostfixProgram& program);

// Room that the rendering of any tree fits in, its NUL included; of any
// tree of LINE_TREE_NODES, as one line reads into.
constexpr std::size_t TREE_RENDER_SIZE = 8 * TREE_NODES + 1;
constexpr std::size_t RENDER_SIZE = 8 * LINE_TREE_NODES + 1;

// Writes the tree fully parenthesised into text, NUL-terminated: every binary
// operation and conditional in parentheses except the outermost; operators
// as ` & `, ` !& `, ` ^ `, ` !^ `, ` | `, ` !| `; the conditional as
// `C ? T : E`, a missing else part written `: 1`; a negated input `!A1`, any
// other negation `!(...)`. `(A1 | A2) & A3`, `A1 ? (A2 ? A3 : A4) : 1`.
// Returns the length written, or 0 (text empty) for an empty tree or one
// that does not fit in capacity.
std::size_t render_tree(const ExprTree& tree, char* text, std::size_t capacity);
