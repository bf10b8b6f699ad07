// Evaluation: the ROM image, by the per-address walk or a block of addresses at a time.
#include "evaluate.h"

#include <cstddef>
#include <cstring>

#include "bitplanes.h"
#include "chips.h"
#include "messages.h"
#include "streams.h"
#include "tokens.h"
#include "workarea.h"

using platform::OutSink;
using platform::put_text;

namespace {

// Writes the software error; returns the value of a malformed expression.
std::int16_t software_error(OutSink& err, SoftwareError code) {
    put_software_error(err, code);
    return -1;
}

bool is_input(const WorkArea& work, std::uint8_t token) {
    return is_number_token(token, max_input_token(work));
}

std::int16_t truth(bool value) { return value ? 1 : 0; }

// Right operand of an operator whose result the left value already settles.
// Returns false (after writing code 5) when it cannot be stepped over.
bool skipped(WorkArea& work, OutSink& err) {
    if (skip_operand(work) == 0) return true;
    software_error(err, SoftwareError::UNSKIPPABLE);
    return false;
}

// The steps of the operators that short-circuit. Each takes the value on
// the left and leaves the value after its operator and right operand;
// false means the expression ends there with -1 (after writing code 5, or
// code 4 for a missing else part). A right operand is evaluated only where
// the left value leaves the result open: after 1 for AND and NAND, after 0
// for OR and NOR.
bool and_step(WorkArea& work, OutSink& err, std::int16_t& value) {
    if (value != 1) return skipped(work, err);
    value = static_cast<std::int16_t>(value & evaluate_operand(work, err));
    return true;
}

bool nand_step(WorkArea& work, OutSink& err, std::int16_t& value) {
    if (value == 1) {
        value = truth((value & evaluate_operand(work, err)) == 0);
        return true;
    }
    if (!skipped(work, err)) return false;
    value = 1;
    return true;
}

bool or_step(WorkArea& work, OutSink& err, std::int16_t& value) {
    if (value != 0) return skipped(work, err);
    value = evaluate_operand(work, err);
    return true;
}

bool nor_step(WorkArea& work, OutSink& err, std::int16_t& value) {
    if (value == 0) {
        value = truth(evaluate_operand(work, err) == 0);
        return true;
    }
    if (!skipped(work, err)) return false;
    value = 0;
    return true;
}

// The condition's value picks the then part (1) or the else part (0); the
// other is stepped over; for any other value both are, which leaves 0.
bool conditional_step(WorkArea& work, OutSink& err, std::int16_t& value) {
    std::int16_t then_value = 0;
    if (value == 1) {
        then_value = evaluate_operand(work, err);
    } else if (!skipped(work, err)) {
        return false;
    }
    if (take_token(work) != TOK_ELSE) {
        software_error(err, SoftwareError::NO_ELSE);
        return false;
    }
    if (value == 0) {
        value = evaluate_operand(work, err);
        return true;
    }
    if (!skipped(work, err)) return false;
    value = then_value;
    return true;
}

}  // namespace

// Tag: TOKENS. One case for each token that may follow an operand. The
// tests are exactly equality with 1 (AND, NAND, then part) or with 0 (OR,
// NOR, else part): a value of -1 after a software error takes the skipping
// side of both.
std::int16_t evaluate_expression(WorkArea& work, OutSink& err) {
    std::int16_t value = evaluate_operand(work, err);
    for (;;) {
        bool goes_on = true;
        switch (take_token(work)) {
        case TOK_EOS:
        case EXEC_END:
        case TOK_CLOSE: return value;
        case TOK_AND: goes_on = and_step(work, err, value); break;
        case TOK_NAND: goes_on = nand_step(work, err, value); break;
        case TOK_XOR: value = static_cast<std::int16_t>(value ^ evaluate_operand(work, err)); break;
        case TOK_XNOR: value = truth((value ^ evaluate_operand(work, err)) == 0); break;
        case TOK_OR: goes_on = or_step(work, err, value); break;
        case TOK_NOR: goes_on = nor_step(work, err, value); break;
        case TOK_IF: goes_on = conditional_step(work, err, value); break;
        default: return -1;
        }
        if (!goes_on) return -1;
    }
}

// Tag: TOKENS. One case for each token that starts an operand.
std::int16_t evaluate_operand(WorkArea& work, OutSink& err) {
    std::uint8_t token = take_token(work);
    if (is_input(work, token)) return work.input_values[token];
    switch (token) {
    case TOK_OPEN: return evaluate_expression(work, err);
    case TOK_NOT: {
        std::uint8_t negated = take_token(work);
        if (is_input(work, negated)) return truth(work.input_values[negated] == 0);
        if (negated == TOK_OPEN) return truth(evaluate_expression(work, err) == 0);
        return software_error(err, SoftwareError::NOT_WITHOUT_OPERAND);
    }
    case TOK_TRUE: return 1;
    case TOK_FALSE: return 0;
    default: return software_error(err, SoftwareError::NO_OPERAND);
    }
}

// Tag: TOKENS. The tokens that open, close and end what is stepped over.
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

// The flips of 64 words of a 16-bit part, the low byte of each at the
// even address: low.plane[n] for On, high.plane[n] for O(8 + n).
void flip_words_by_planes(const BytePlanes& low, const BytePlanes& high, std::uint8_t* bytes) {
    std::uint8_t low_bytes[WORD_ADDRESSES] = {};
    std::uint8_t high_bytes[WORD_ADDRESSES] = {};
    flip_by_planes(low, low_bytes);
    flip_by_planes(high, high_bytes);
    for (std::size_t i = 0; i < WORD_ADDRESSES; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(bytes[2 * i] ^ low_bytes[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(bytes[2 * i + 1] ^ high_bytes[i]);
    }
}

// One pass of a program over WORDS words of 64 addresses each, from the
// address first: the words of the address lines, the value stack, and the
// planes of the flips it makes.
template <unsigned WORDS>
struct WidePass {
    // A program holds no more than POSTFIX_DEEPEST values at once
    // (compile_postfix refuses a deeper buffer; tokens.h). Entries 0 and 1
    // hold no value: they let an operation name the two entries below the
    // top before it knows how many it uses.
    static std::uint64_t stack[EVALUATION_STACK_DEPTH][WORDS];

    std::uint64_t inputs[INPUT_COUNT][WORDS];  // address line k, word j
    BytePlanes flips[WORDS] = {};              // where O0..O7's bits are flipped, word j
    BytePlanes high_flips[WORDS] = {};         // O8..O15's, of a 16-bit part
    unsigned word_bytes;                       // of a data word: 1, or 2 (a 16-bit part)

    WidePass(unsigned first, unsigned bytes_a_word) : word_bytes(bytes_a_word) {
        for (unsigned k = 0; k < INPUT_COUNT; ++k) {
            for (unsigned j = 0; j < WORDS; ++j) {
                inputs[k][j] = line_word(k, first / WORD_ADDRESSES + j);
            }
        }
    }

    // A statement's value b, 0 where its output's bit is flipped. The
    // program holds no other statement than those whose bit exists
    // (compile_postfix); the tests keep any other program inside the flips.
    void store(std::uint8_t output, const std::uint64_t* b) {
        if (output < 8) {
            for (unsigned j = 0; j < WORDS; ++j) flips[j].plane[output] ^= ~b[j];
        } else if (output < 16 && word_bytes == 2) {
            for (unsigned j = 0; j < WORDS; ++j) high_flips[j].plane[output - 8] ^= ~b[j];
        }
    }

    // Sets the WORDS words of a value from word(j), a function of the
    // word's index. The operations below hand it their rows by value: a
    // row captured by reference is read again for every word, and the pass
    // is about 5% slower.
    template <typename Word>
    static void set_words(std::uint64_t* value, Word word) {
        for (unsigned j = 0; j < WORDS; ++j) value[j] = word(j);
    }

    // Tag: TOKENS. One case for each postfix operation.
    void run(const PostfixProgram& program) {
        std::uint64_t(*top)[WORDS] = stack + 1;  // the topmost value
        for (std::uint32_t i = 0; i < program.length; ++i) {
            std::uint8_t arg = program.arg[i];
            std::uint64_t* a = top[-1];
            std::uint64_t* b = top[0];
            switch (program.op[i]) {
            case OP_INPUT:
                ++top;
                set_words(top[0], [in = inputs[arg]](unsigned j) { return in[j]; });
                break;
            case OP_NOT_INPUT:
                ++top;
                set_words(top[0], [in = inputs[arg]](unsigned j) { return ~in[j]; });
                break;
            case OP_FALSE:
            case OP_TRUE: {
                ++top;
                const std::uint64_t level = program.op[i] == OP_TRUE ? ~0ull : 0;
                set_words(top[0], [level](unsigned) { return level; });
                break;
            }
            case OP_NOT: set_words(b, [b](unsigned j) { return ~b[j]; }); break;
            case OP_AND:
                set_words(a, [a, b](unsigned j) { return a[j] & b[j]; });
                --top;
                break;
            case OP_NAND:
                set_words(a, [a, b](unsigned j) { return ~(a[j] & b[j]); });
                --top;
                break;
            case OP_XOR:
                set_words(a, [a, b](unsigned j) { return a[j] ^ b[j]; });
                --top;
                break;
            case OP_XNOR:
                set_words(a, [a, b](unsigned j) { return ~(a[j] ^ b[j]); });
                --top;
                break;
            case OP_OR:
                set_words(a, [a, b](unsigned j) { return a[j] | b[j]; });
                --top;
                break;
            case OP_NOR:
                set_words(a, [a, b](unsigned j) { return ~(a[j] | b[j]); });
                --top;
                break;
            case OP_SELECT: {
                std::uint64_t* c = top[-2];
                set_words(c, [a, b, c](unsigned j) { return (c[j] & a[j]) | (~c[j] & b[j]); });
                top -= 2;
                break;
            }
            case OP_STORE:
                store(arg, b);
                --top;
                break;
            default: break;
            }
        }
    }

    // The flips applied to the data words from bytes onwards.
    void apply(std::uint8_t* bytes) const {
        for (unsigned j = 0; j < WORDS; ++j) {
            std::uint8_t* at = bytes + std::size_t{j} * WORD_ADDRESSES * word_bytes;
            if (word_bytes == 2) {
                flip_words_by_planes(flips[j], high_flips[j], at);
            } else {
                flip_by_planes(flips[j], at);
            }
        }
    }
};

template <unsigned WORDS>
std::uint64_t WidePass<WORDS>::stack[EVALUATION_STACK_DEPTH][WORDS];

template <unsigned WORDS>
void evaluate_pass(const PostfixProgram& program, unsigned first, std::uint8_t* bytes,
                   unsigned word_bytes) {
    WidePass<WORDS> pass(first, word_bytes);
    pass.run(program);
    pass.apply(bytes);
}

// The image is evaluated this many blocks a pass, so that an operation's
// dispatch is paid once for 2048 addresses; every chip is a whole number of
// passes (the smallest, a 2716, is one).
constexpr unsigned PASS_BLOCKS = 4;
constexpr unsigned PASS_ADDRESSES = PASS_BLOCKS * BLOCK_ADDRESSES;

}  // namespace

void evaluate_wide(const PostfixProgram& program, unsigned first, std::uint8_t* bytes,
                   unsigned word_bytes) {
    evaluate_pass<BLOCK_WORDS>(program, first, bytes, word_bytes);
}

// ---- The ROM image ------------------------------------------------------------

namespace {

void set_input_values(WorkArea& work, unsigned address) {
    for (unsigned k = 0; k < INPUT_COUNT; ++k) {
        work.input_values[k] = static_cast<std::int16_t>((address >> k) & 1u);
    }
}

// A statement's head as the walk reads it: its output, or one above every
// output (whose bit is none) for a token that is no head.
std::uint8_t output_of_head(std::uint8_t token) {
    const int output = head_output(token);
    return output >= 0 ? static_cast<std::uint8_t>(output) : 0xFFu;
}

// One walk of the statements for the address whose inputs are set, into
// its data word at word (the chip's word_bytes bytes, the low one first;
// in a run of several chips, the first chip's, the others' a chip's bytes
// apart).
// Tag: TOKENS. A statement's output, TOK_ASSIGN, and EXEC_END behind the last.
void evaluate_address(WorkArea& work, const ChipShape& shape, std::uint8_t* word, OutSink& err) {
    work.exec_index = 0;
    for (;;) {
        std::uint8_t token = take_token(work);
        if (token == EXEC_END) return;
        if (take_token(work) != TOK_ASSIGN) return;
        if (evaluate_expression(work, err) == 0) {
            const std::uint8_t output = shape.chips > 1 ? output_of_head(token) : token;
            const unsigned chip = chip_of_output(shape, output);
            if (chip >= shape.chips) continue;
            std::uint8_t* at = word + std::size_t{chip} * shape.bytes;
            std::uint16_t bit = data_bit(shape, line_on_chip(shape, output));
            at[0] = static_cast<std::uint8_t>(at[0] ^ (bit & 0xFFu));
            if (shape.word_bytes == 2) at[1] = static_cast<std::uint8_t>(at[1] ^ (bit >> 8));
        }
    }
}

// evaluate_each_address on the run's chip.
bool each_address(WorkArea& work, const ChipShape& shape, std::uint32_t end_index, OutSink& err) {
    if (shape.image_bytes > shape.capacity) return false;
    for (std::uint32_t address = 0; address < shape.words; ++address) {
        set_input_values(work, address);
        evaluate_address(work, shape, work.rom_image + std::size_t{address} * shape.word_bytes,
                         err);
        if (work.exec_index != end_index || token_store(work).tokens[0] != EXEC_MARKER) {
            put_text(err, framed::EXEC_READ_ERROR);
            return false;
        }
    }
    return true;
}

}  // namespace

bool evaluate_each_address(WorkArea& work, std::uint32_t end_index, OutSink& err) {
    return each_address(work, chip_shape(work), end_index, err);
}

// A buffer that compiles yields no software error, and its walk always ends
// on the EXEC_END at exec_index with the marker in place (the grammar walker
// saw both, and nothing writes the buffer here): the end-of-walk check
// cannot fail, and only the image is left to compute.
// Tag: EPROM_TYPES. The smallest chip's size.
static_assert(2048 % PASS_ADDRESSES == 0, "every EPROM size takes the wide evaluation in passes");

namespace {

// The program of one chip over its words, into its image at image.
void chip_wide(const PostfixProgram& program, const ChipShape& shape, std::uint8_t* image) {
    const unsigned word_bytes = shape.word_bytes;
    const std::uint32_t words = shape.words;
    const bool in_passes = words % PASS_ADDRESSES == 0;
    const unsigned step = in_passes ? PASS_ADDRESSES : BLOCK_ADDRESSES;
    for (std::uint32_t first = 0; first < words; first += step) {
        std::uint8_t* bytes = image + std::size_t{first} * word_bytes;
        if (in_passes) {
            evaluate_pass<BLOCK_WORDS * PASS_BLOCKS>(program, first, bytes, word_bytes);
        } else {
            evaluate_wide(program, first, bytes, word_bytes);
        }
    }
}

// evaluate_addresses_wide on the run's chip: chip by chip in a run of
// several, each its own program. False, after images of the chips before
// it are made, when a chip's program does not compile.
bool addresses_wide(WorkArea& work, const ChipShape& shape) {
    const unsigned word_bytes = shape.word_bytes;
    const std::uint32_t words = shape.words;
    if (shape.image_bytes > shape.capacity || shape.bytes % word_bytes != 0 ||
        words % BLOCK_ADDRESSES != 0) {
        return false;
    }
    for (unsigned chip = 0; chip < shape.chips; ++chip) {
        if (!compile_postfix(work, work.program, chip)) return false;
        chip_wide(work.program, shape, work.rom_image + std::size_t{chip} * shape.bytes);
    }
    // The work area ends as the last address's walk leaves it.
    if (words > 0) set_input_values(work, words - 1u);
    return true;
}

}  // namespace

bool evaluate_addresses_wide(WorkArea& work) { return addresses_wide(work, chip_shape(work)); }

bool compute_rom_image(WorkArea& work, OutSink& err, ImagePath* path) {
    if (path != nullptr) *path = ImagePath::NONE;
    const ChipShape shape = chip_shape(work);
    std::uint32_t size = shape.image_bytes;
    if (size > shape.capacity) return false;
    std::memset(work.rom_image, ERASED, size);
    work.rom_image[size] = IMAGE_GUARD;
    std::uint32_t end_index = work.exec_index;
    bool intact = true;
    bool wide = addresses_wide(work, shape);
    if (!wide) {
        // A later chip's program that does not compile leaves the earlier
        // chips' images made: the walk starts from erased images again.
        if (shape.chips > 1) std::memset(work.rom_image, ERASED, size);
        intact = each_address(work, shape, end_index, err);
    }
    if (path != nullptr) *path = wide ? ImagePath::WIDE : ImagePath::WALK;
    if (work.rom_image[size] != IMAGE_GUARD) {
        put_text(err, framed::IMAGE_WRITE_ERROR);
        intact = false;
    }
    return intact;
}
