// The images of --chip runs, for every part of the table: random designs
// over the part's inputs (and the lines above it, which read 0) run through
// the built tool with --bin; the BIN file against an evaluation of each
// design written here, the HEX file byte for byte against srecord's
// encoding of the BIN file, and binutils and Python's intelhex reading the
// HEX file into the same image. The byte order of 16-bit parts with a
// design whose two bytes differ at every address.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cstdint>
#include <string>
#include <vector>

#include "chips.h"
#include "support/examples.h"
#include "support/random.h"
#include "support/tools.h"

namespace {

using examples::quoted;
using examples::read_bytes;
using examples::run_in;
using examples::TempDir;
using examples::write_bytes;
using random_cases::Random;

// ---- Random designs, printed and evaluated here ------------------------------

// An expression as a tree; its text is fully parenthesised, so that the
// grouping of the language cannot change what it means.
struct Node {
    enum Kind { INPUT, CONSTANT, NOT, INFIX, SELECT } kind;
    unsigned value;  // INPUT: the line; CONSTANT: 0 or 1; INFIX: an index into INFIX_OPS
    bool negated;    // INPUT only
    int a, b, c;     // the operands' nodes
};

struct InfixOp {
    const char* plain;  // the operator without its '!'
    bool negated;
};
constexpr InfixOp INFIX_OPS[] = {{"&", false}, {"|", false}, {"^", false},
                                 {"&", true},  {"|", true},  {"^", true}};

struct Expression {
    std::vector<Node> nodes;
    int root = -1;
};

class DesignMaker {
public:
    DesignMaker(Random& random, unsigned inputs) : random_(random), inputs_(inputs) {}

    // An input of the part mostly, now and then one above it (up to A19).
    unsigned some_input() {
        if (inputs_ < CHIP_MOST_INPUTS && random_.chance(8)) {
            return inputs_ + random_.below(CHIP_MOST_INPUTS - inputs_);
        }
        return random_.below(inputs_);
    }

    int operand(Expression& e, unsigned depth) {
        unsigned pick = depth == 0 ? random_.below(6) : random_.below(10);
        if (pick < 5) return add(e, {Node::INPUT, some_input(), random_.chance(3), -1, -1, -1});
        if (pick < 6) return add(e, {Node::CONSTANT, random_.below(2), false, -1, -1, -1});
        if (pick < 7) return add(e, {Node::NOT, 0, false, operand(e, depth - 1), -1, -1});
        if (pick < 9) {
            int left = operand(e, depth - 1);
            int right = operand(e, depth - 1);
            return add(e, {Node::INFIX, random_.below(6), false, left, right, -1});
        }
        int condition = operand(e, depth - 1);
        int then_part = operand(e, depth - 1);
        int else_part = operand(e, depth - 1);
        return add(e, {Node::SELECT, 0, false, condition, then_part, else_part});
    }

private:
    static int add(Expression& e, const Node& node) {
        e.nodes.push_back(node);
        return static_cast<int>(e.nodes.size() - 1);
    }
    Random& random_;
    unsigned inputs_;
};

bool is_group(const Node& node) { return node.kind != Node::INPUT && node.kind != Node::CONSTANT; }

// The node's text. NOT stands before a group only, never before another
// '!'; the negated operators
// follow an input or a constant directly, since the language takes no '!'
// after ')': after a group they are written as the NOT of the plain one.
std::string text_of(const Expression& e, int at) {
    const Node& n = e.nodes[static_cast<std::size_t>(at)];
    switch (n.kind) {
    case Node::INPUT: return std::string(n.negated ? "!A" : "A") + std::to_string(n.value);
    case Node::CONSTANT: return n.value != 0 ? "1" : "0";
    case Node::NOT: {
        std::string inner = text_of(e, n.a);
        return inner[0] == '(' ? "!" + inner : "!(" + inner + ")";
    }
    case Node::INFIX: {
        const InfixOp& op = INFIX_OPS[n.value];
        std::string left = text_of(e, n.a), right = text_of(e, n.b);
        if (!op.negated) return "(" + left + " " + op.plain + " " + right + ")";
        if (!is_group(e.nodes[static_cast<std::size_t>(n.a)])) {
            return "(" + left + " !" + op.plain + " " + right + ")";
        }
        return "!(" + left + " " + op.plain + " " + right + ")";
    }
    case Node::SELECT:
        return "(" + text_of(e, n.a) + " ? " + text_of(e, n.b) + " : " + text_of(e, n.c) + ")";
    }
    return "";
}

// The node's value where the address lines are those of address; lines
// above the part read 0.
bool value_of(const Expression& e, int at, std::uint32_t address, unsigned inputs) {
    const Node& n = e.nodes[static_cast<std::size_t>(at)];
    switch (n.kind) {
    case Node::INPUT: {
        bool level = n.value < inputs && ((address >> n.value) & 1u) != 0;
        return level != n.negated;
    }
    case Node::CONSTANT: return n.value != 0;
    case Node::NOT: return !value_of(e, n.a, address, inputs);
    case Node::INFIX: {
        bool l = value_of(e, n.a, address, inputs), r = value_of(e, n.b, address, inputs);
        const InfixOp& op = INFIX_OPS[n.value];
        bool v = op.plain[0] == '&' ? (l && r) : op.plain[0] == '|' ? (l || r) : (l != r);
        return v != op.negated;
    }
    case Node::SELECT:
        return value_of(e, n.a, address, inputs) ? value_of(e, n.b, address, inputs)
                                                 : value_of(e, n.c, address, inputs);
    }
    return false;
}

// A design: an expression for some of the outputs, the first one always
// naming the part's highest address line.
struct Design {
    std::vector<int> output_of;  // the output of each expression
    std::vector<Expression> expressions;
    std::string text;  // the equation file
};

Design random_design(Random& random, const ChipPart& part) {
    Design design;
    DesignMaker maker(random, part.inputs);
    design.text = "; a random design for a " + std::string(part.name) + "\n";
    unsigned outputs = part.width == 16 ? 16 : 8;
    for (unsigned output = 0; output < outputs; ++output) {
        if (output != 0 && random.chance(4)) continue;
        for (;;) {
            Expression e;
            int side = maker.operand(e, 3);
            if (output == 0) {
                int top = static_cast<int>(e.nodes.size());
                e.nodes.push_back({Node::INPUT, part.inputs - 1u, false, -1, -1, -1});
                e.nodes.push_back({Node::INFIX, 2, false, top, side, -1});
            }
            e.root = static_cast<int>(e.nodes.size() - 1);
            std::string line = "O" + std::to_string(output) + " = " + text_of(e, e.root);
            if (line.size() >= 79) continue;  // 80 characters with the line end
            design.text += line + "\n";
            design.output_of.push_back(static_cast<int>(output));
            design.expressions.push_back(e);
            break;
        }
    }
    return design;
}

// The image of the design: each output 1 where it has no expression, a
// 16-bit part's word at byte 2w, its low byte (O0..O7) first.
std::string image_of(const Design& design, const ChipPart& part) {
    const unsigned word_bytes = part.width / 8u;
    std::string image(part.bytes, '\xFF');
    for (std::uint32_t word = 0; word < part.bytes / word_bytes; ++word) {
        for (std::size_t i = 0; i < design.expressions.size(); ++i) {
            const Expression& e = design.expressions[i];
            if (value_of(e, e.root, word, part.inputs)) continue;
            unsigned output = static_cast<unsigned>(design.output_of[i]);
            std::size_t at = word * word_bytes + output / 8u;
            image[at] = static_cast<char>(image[at] & ~(1u << (output % 8u)));
        }
    }
    return image;
}

// ---- The tools -------------------------------------------------------------------

bool installed(const std::string& probe) {
    TempDir dir;
    return run_in(dir.path(), probe) == 0;
}

const char* const HEX2BIN = "/usr/bin/python3 /usr/share/python3-intelhex/hex2bin.py";

// srecord's encoding of the BIN file: the addresses whole up to 64 KiB,
// extended linear address records above.
std::string srec_cat_command(const ChipPart& part) {
    std::string command =
        "srec_cat CHIP.BIN -binary -o srec.hex -intel -obs=32 "
        "-disable=exec-start-address ";
    if (part.bytes <= 65536) command += "-address-length=2 ";
    return command + "-line-termination=crlf";
}

// The record of text that begins at at, its line end included; "" at the end.
std::string record_at(const std::string& text, std::size_t at) {
    if (at >= text.size()) return "";
    std::size_t end = text.find('\n', at);
    return text.substr(at, end == std::string::npos ? end : end + 1 - at);
}

// The first record, counted from 1, in which the HEX text made differs from
// the one expected, both shown; "" when the texts are the same.
std::string first_differing_record(const std::string& made, const std::string& expected) {
    std::size_t at = 0;
    for (unsigned record = 1;; ++record) {
        const std::string line = record_at(made, at), wanted = record_at(expected, at);
        if (line != wanted) {
            return "record " + std::to_string(record) + ": " + testing::PrintToString(line) +
                   ", expected " + testing::PrintToString(wanted);
        }
        if (line.empty()) return "";
        at += line.size();
    }
}

// Runs the tool on the design for the part in dir; CHIP.HEX and CHIP.BIN.
void run_tool(const TempDir& dir, const ChipPart& part, const std::string& text) {
    ASSERT_TRUE(write_bytes(dir.path() / "chip.equ", text));
    std::string command =
        quoted(TAVILORN_BINARY) + " --bin --chip=" + std::string(part.name) + " chip";
    ASSERT_EQ(run_in(dir.path(), command), 0) << read_bytes(dir.path() / "stderr") << text;
}

TEST(ChipImages, EveryPartsImageIsTheDesignsAndTheToolsReadTheHexFileAsIt) {
    SKIP_UNLESS_INSTALLED(installed("command -v srec_cat"), "srecord");
    SKIP_UNLESS_INSTALLED(installed("command -v objcopy"), "objcopy");
    SKIP_UNLESS_INSTALLED(installed("/usr/bin/python3 -c 'import intelhex' && test -f " +
                                    std::string("/usr/share/python3-intelhex/hex2bin.py")),
                          "python3-intelhex");
    Random random(0x21C4u);
    for (const ChipPart& part : CHIP_PARTS) {
        SCOPED_TRACE(part.name);
        Design design = random_design(random, part);
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(run_tool(dir, part, design.text));
        const std::string bin = read_bytes(dir.path() / "CHIP.BIN");
        ASSERT_TRUE(bin == image_of(design, part)) << "BIN differs for\n" << design.text;
        ASSERT_EQ(run_in(dir.path(), srec_cat_command(part)), 0);
        // A wrong record (a segment's type 04 above all) would make the readers
        // below fill gigabytes: the first differing record ends the test.
        const std::string differs = first_differing_record(read_bytes(dir.path() / "CHIP.HEX"),
                                                           read_bytes(dir.path() / "srec.hex"));
        ASSERT_EQ(differs, "") << "HEX differs from srec_cat's";
        ASSERT_EQ(run_in(dir.path(), "objcopy -I ihex -O binary CHIP.HEX objcopy.bin"), 0);
        EXPECT_TRUE(read_bytes(dir.path() / "objcopy.bin") == bin) << "objcopy";
        ASSERT_EQ(run_in(dir.path(), std::string(HEX2BIN) + " CHIP.HEX hex2bin.bin"), 0);
        EXPECT_TRUE(read_bytes(dir.path() / "hex2bin.bin") == bin) << "hex2bin";
    }
}

// O0..O7 follow A0..A7 and O8..O15 their negations, so that the two bytes
// of every word differ: the low byte stands at the even address.
TEST(ChipImages, ASixteenBitWordsLowByteIsAtTheEvenAddress) {
    std::string text;
    for (unsigned n = 0; n < 8; ++n) {
        text += "O" + std::to_string(n) + " = A" + std::to_string(n) + "\n";
        text += "O" + std::to_string(n + 8) + " = !A" + std::to_string(n) + "\n";
    }
    for (const ChipPart& part : CHIP_PARTS) {
        if (part.width != 16) continue;
        SCOPED_TRACE(part.name);
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(run_tool(dir, part, text));
        const std::string bin = read_bytes(dir.path() / "CHIP.BIN");
        ASSERT_EQ(bin.size(), part.bytes);
        for (std::uint32_t word = 0; word < part.bytes / 2; ++word) {
            ASSERT_EQ(static_cast<std::uint8_t>(bin[2 * word]), word & 0xFFu) << word;
            ASSERT_EQ(static_cast<std::uint8_t>(bin[2 * word + 1]), ~word & 0xFFu) << word;
        }
    }
}

}  // namespace

#endif  // _WIN32
