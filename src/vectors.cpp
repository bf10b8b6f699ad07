// Test vectors: the vector file read line by line and checked over the image's bit planes.
#include "vectors.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bitplanes.h"
#include "bits.h"
#include "chips.h"
#include "diagnostics.h"
#include "messages.h"
#include "names.h"
#include "streams.h"
#include "workarea.h"

using platform::OutSink;

namespace {

// The image is looked at a block of addresses at a time: every chip is a
// whole number of blocks, and a block's words fit in registers while the
// planes of a vector's outputs are read into them. An address is the one
// the inputs see: a byte of a bytewide chip, a word of a 16-bit one.

// ---- Bit planes of the image --------------------------------------------------------
// The plane of output n, block b, word j is planes[(n * blocks + b) * 8 + j]
// for a chip of that many blocks; bit i: output n is 1 at address 512b +
// 64j + i. Built once per vector file, so that a vector costs a pass over
// words, never over bytes: the words where a named output is wrong are the
// OR of its planes, each taken as it is where the vector expects 0 and
// inverted where it expects 1. Each output's planes lie together, so that
// the few a vector reads share no cache sets.
//
// Blocks come in groups of 64, one bit a block: bit i of group word g of
// any_level[n][e] is set where output n is e somewhere in block 64g + i.
// A vector passes over the blocks where none of its outputs has a level it
// does not expect, so one that holds costs a look at the group words
// rather than at the planes: most vectors hold, most images are nearly
// right.
constexpr unsigned GROUP_BLOCKS = VECTOR_GROUP_BLOCKS;

// The outputs of the design: every chip's, chip k's from O(outputs * k).
unsigned design_outputs(const ChipShape& shape) { return shape.outputs * shape.chips; }

// The planes of one vector file's check: the store they are built in, and
// the chip they are built for.
struct Planes {
    VectorStore& store;
    const ChipShape& shape;

    // The first plane of output n, the one of block 0.
    std::uint64_t* of_output(unsigned n) const {
        return store.planes +
               static_cast<std::size_t>(n) * (shape.words / BLOCK_ADDRESSES) * BLOCK_WORDS;
    }
};

// The data word at an address: the byte, or a 16-bit part's low byte at
// the even address and its high byte behind it; in a run of several chips,
// every chip's word at the address, chip k's from bit outputs * k.
std::uint64_t data_word(const WorkArea& work, const ChipShape& shape, unsigned address) {
    std::uint64_t word = 0;
    for (unsigned chip = 0; chip < shape.chips; ++chip) {
        const std::uint8_t* image = work.rom_image + std::size_t{chip} * shape.bytes;
        std::uint64_t own = image[address];
        if (shape.outputs != 8) {
            const std::uint8_t* at = image + 2 * static_cast<std::size_t>(address);
            own = at[0] | (static_cast<unsigned>(at[1]) << 8);
        }
        word |= own << (shape.outputs * chip);
    }
    return word;
}

// Where each output is 1 at the 64 addresses from first: the planes of
// the bytes, or of a 16-bit part's low and high bytes apart.
struct WordPlanes {
    std::uint64_t plane[16];
};

WordPlanes planes_of_words(const std::uint8_t* image, const ChipShape& shape, unsigned first) {
    WordPlanes planes{};
    if (shape.outputs == 8) {
        const BytePlanes bytes = planes_of_bytes(image + first);
        for (unsigned n = 0; n < 8; ++n) planes.plane[n] = bytes.plane[n];
        return planes;
    }
    std::uint8_t low[WORD_ADDRESSES], high[WORD_ADDRESSES];
    const std::uint8_t* at = image + 2 * static_cast<std::size_t>(first);
    for (std::size_t i = 0; i < WORD_ADDRESSES; ++i) {
        low[i] = at[2 * i];
        high[i] = at[2 * i + 1];
    }
    const BytePlanes low_planes = planes_of_bytes(low);
    const BytePlanes high_planes = planes_of_bytes(high);
    for (unsigned n = 0; n < 8; ++n) {
        planes.plane[n] = low_planes.plane[n];
        planes.plane[8 + n] = high_planes.plane[n];
    }
    return planes;
}

// The planes of block b of one chip's image, its outputs from first_output
// of the design, and its bits in any_level.
void build_block(const Planes& planes, const std::uint8_t* image, unsigned first_output,
                 unsigned b) {
    const ChipShape& shape = planes.shape;
    WordPlanes is_one[BLOCK_WORDS];
    for (unsigned j = 0; j < BLOCK_WORDS; ++j)
        is_one[j] = planes_of_words(image, shape, BLOCK_ADDRESSES * b + WORD_ADDRESSES * j);
    const std::size_t offset = static_cast<std::size_t>(b) * BLOCK_WORDS;
    const std::uint64_t bit = std::uint64_t{1} << (b % GROUP_BLOCKS);
    for (unsigned line = 0; line < shape.outputs; ++line) {
        const unsigned n = first_output + line;
        std::uint64_t* plane = planes.of_output(n) + offset;
        std::uint64_t ones = 0, zeros = 0;
        for (unsigned j = 0; j < BLOCK_WORDS; ++j) {
            plane[j] = is_one[j].plane[line];
            ones |= plane[j];
            zeros |= ~plane[j];
        }
        if (zeros != 0) planes.store.any_level[n][0][b / GROUP_BLOCKS] |= bit;
        if (ones != 0) planes.store.any_level[n][1][b / GROUP_BLOCKS] |= bit;
    }
}

// The planes of every chip's image, one after another in image.
void build_planes(const Planes& planes, const std::uint8_t* image) {
    std::memset(planes.store.any_level, 0, sizeof planes.store.any_level);
    planes.store.folded = 0;
    const ChipShape& shape = planes.shape;
    for (unsigned chip = 0; chip < shape.chips; ++chip) {
        const std::uint8_t* own = image + std::size_t{chip} * shape.bytes;
        for (unsigned b = 0; b < shape.words / BLOCK_ADDRESSES; ++b)
            build_block(planes, own, shape.outputs * chip, b);
    }
}

// The 1 bits of each byte of x, in that byte (8 at most).
std::uint64_t byte_counts(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    return (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
}

// The sum of the bytes of x, each at most 64.
unsigned sum_of_bytes(std::uint64_t x) {
    const std::uint64_t pairs = (x & 0x00FF00FF00FF00FFull) + ((x >> 8) & 0x00FF00FF00FF00FFull);
    return static_cast<unsigned>((pairs * 0x0001000100010001ull) >> 48);
}

// ---- One vector -----------------------------------------------------------------------

struct Vector {
    std::uint32_t input_mask;                 // address lines the vector fixes
    std::uint32_t input_value;                // their levels
    std::uint64_t output_mask;                // outputs it names
    std::uint64_t output_value;               // their expected levels
    std::uint8_t order[VECTOR_OUTPUT_LINES];  // the outputs in the order first named
    std::uint8_t outputs;                     // entries in order
};

struct Outcome {
    unsigned matching;  // addresses the vector speaks about
    unsigned failing;   // of those, where a named output is wrong
    unsigned first;     // the lowest failing address
};

// Bit i of word j set where address 64j + i of a block matches the vector's
// lines A0..A8: A0 to A5 within each word, A6 to A8 by the word's index.
void block_pattern(const Vector& v, std::uint64_t (&pattern)[BLOCK_WORDS]) {
    std::uint64_t low = ~std::uint64_t{0};
    for (unsigned k = 0; k < bits::WORD_INPUTS; ++k) {
        if (((v.input_mask >> k) & 1u) == 0) continue;
        low &= ((v.input_value >> k) & 1u) != 0 ? bits::VARIABLE_MASK[k] : ~bits::VARIABLE_MASK[k];
    }
    const unsigned word_mask = (v.input_mask >> bits::WORD_INPUTS) & (BLOCK_WORDS - 1);
    const unsigned word_value = (v.input_value >> bits::WORD_INPUTS) & (BLOCK_WORDS - 1);
    for (unsigned j = 0; j < BLOCK_WORDS; ++j) pattern[j] = (j & word_mask) == word_value ? low : 0;
}

// The planes a vector reads, in block 0: one for each output it names,
// with the mask that makes a plane's bits those where the output is wrong,
// and the group words of the blocks where it is wrong somewhere.
struct WrongPlanes {
    const std::uint64_t* first[VECTOR_OUTPUT_LINES];
    std::uint64_t invert[VECTOR_OUTPUT_LINES];         // all ones where the vector expects 1
    const std::uint64_t* groups[VECTOR_OUTPUT_LINES];  // any_level of the other level
    unsigned count;
};

WrongPlanes wrong_planes(const Planes& planes, const Vector& v) {
    WrongPlanes w{{}, {}, {}, 0};
    for (unsigned n = 0; n < design_outputs(planes.shape); ++n) {
        if (((v.output_mask >> n) & 1u) == 0) continue;
        const unsigned expected = static_cast<unsigned>((v.output_value >> n) & 1u);
        w.first[w.count] = planes.of_output(n);
        w.invert[w.count] = expected != 0 ? ~std::uint64_t{0} : 0;
        w.groups[w.count++] = planes.store.any_level[n][expected ^ 1u];
    }
    return w;
}

// The matching addresses of one block where a named output is wrong, and
// their count. The eight words are named one by one so that they stay in
// registers while the planes are read and their bits are counted.
unsigned wrong_in_block(const WrongPlanes& read, unsigned b,
                        const std::uint64_t (&pattern)[BLOCK_WORDS],
                        std::uint64_t (&wrong)[BLOCK_WORDS]) {
    std::uint64_t w0 = 0, w1 = 0, w2 = 0, w3 = 0, w4 = 0, w5 = 0, w6 = 0, w7 = 0;
    const std::size_t offset = static_cast<std::size_t>(b) * BLOCK_WORDS;
    for (unsigned k = 0; k < read.count; ++k) {
        const std::uint64_t* plane = read.first[k] + offset;
        const std::uint64_t invert = read.invert[k];
        w0 |= plane[0] ^ invert;
        w1 |= plane[1] ^ invert;
        w2 |= plane[2] ^ invert;
        w3 |= plane[3] ^ invert;
        w4 |= plane[4] ^ invert;
        w5 |= plane[5] ^ invert;
        w6 |= plane[6] ^ invert;
        w7 |= plane[7] ^ invert;
    }
    w0 &= pattern[0];
    w1 &= pattern[1];
    w2 &= pattern[2];
    w3 &= pattern[3];
    w4 &= pattern[4];
    w5 &= pattern[5];
    w6 &= pattern[6];
    w7 &= pattern[7];
    if ((w0 | w1 | w2 | w3 | w4 | w5 | w6 | w7) == 0) return 0;
    wrong[0] = w0;
    wrong[1] = w1;
    wrong[2] = w2;
    wrong[3] = w3;
    wrong[4] = w4;
    wrong[5] = w5;
    wrong[6] = w6;
    wrong[7] = w7;
    // Eight words of at most 8 a byte: at most 64 a byte.
    return sum_of_bytes(byte_counts(w0) + byte_counts(w1) + byte_counts(w2) + byte_counts(w3) +
                        byte_counts(w4) + byte_counts(w5) + byte_counts(w6) + byte_counts(w7));
}

// Bit i set where block 64g + i of a group g matches the vector's lines
// A9 to A14, the block's bits 0 to 5; the lines above decide whole groups.
std::uint64_t group_pattern(const Vector& v) {
    std::uint64_t pattern = ~std::uint64_t{0};
    for (unsigned k = 0; k < bits::WORD_INPUTS; ++k) {
        const unsigned line = 9 + k;
        if (((v.input_mask >> line) & 1u) == 0) continue;
        pattern &=
            ((v.input_value >> line) & 1u) != 0 ? bits::VARIABLE_MASK[k] : ~bits::VARIABLE_MASK[k];
    }
    return pattern;
}

// ---- Folds over the blocks -------------------------------------------------------------
// A vector that fixes a line among A0..A8 matches addresses in every block
// its lines above A8 leave it, and where its outputs take both levels in
// each of those blocks, the group words pass over none of them. Folded over
// the blocks, an output's planes tell at once whether such a vector holds:
// folds[n].any_block[e] has bit i of word j set where output n is e at
// address 64j + i of some block, and by_line[k][l][e] the same over the
// blocks where line A(9 + k) is l. Built for an output the first time a
// vector asks, once per image.
constexpr unsigned BLOCK_LINES = 9;  // A0..A8 pick an address within a block
constexpr std::uint32_t WITHIN_BLOCK = (std::uint32_t{1} << BLOCK_LINES) - 1;

void fold_into(std::uint64_t (&fold)[2][BLOCK_WORDS], const std::uint64_t* plane) {
    for (unsigned j = 0; j < BLOCK_WORDS; ++j) {
        fold[0][j] |= ~plane[j];
        fold[1][j] |= plane[j];
    }
}

void fold_output(const Planes& planes, unsigned n) {
    VectorFolds& folds = planes.store.folds[n];
    std::memset(&folds, 0, sizeof folds);
    const unsigned blocks = planes.shape.words / BLOCK_ADDRESSES;
    const unsigned lines = planes.shape.inputs - BLOCK_LINES;
    const std::uint64_t* plane = planes.of_output(n);
    for (unsigned b = 0; b < blocks; ++b, plane += BLOCK_WORDS) {
        fold_into(folds.any_block, plane);
        for (unsigned k = 0; k < lines; ++k) fold_into(folds.by_line[k][(b >> k) & 1u], plane);
    }
    planes.store.folded |= std::uint64_t{1} << n;
}

// True when the folds show that no address the vector matches has a named
// output at the other level than the one expected, for a vector that fixes
// a line among A0..A8 and at most one line above: the fold of that line, or
// of all blocks when it fixes none, holds the answer. False for the others:
// the group words serve a vector that fixes no line among A0..A8, and one
// that fixes two lines above A8 or more matches a quarter of the blocks or
// fewer, which are read.
bool holds_by_folds(const Planes& planes, const Vector& v) {
    const std::uint32_t high = v.input_mask >> BLOCK_LINES;
    if ((v.input_mask & WITHIN_BLOCK) == 0 || (high & (high - 1)) != 0) return false;
    std::uint64_t pattern[BLOCK_WORDS];
    block_pattern(v, pattern);
    const unsigned k = high != 0 ? bits::lowest_bit(high) : 0;
    const unsigned level = (v.input_value >> (BLOCK_LINES + k)) & 1u;
    for (unsigned n = 0; n < design_outputs(planes.shape); ++n) {
        if (((v.output_mask >> n) & 1u) == 0) continue;
        if (((planes.store.folded >> n) & 1u) == 0) fold_output(planes, n);
        const VectorFolds& folds = planes.store.folds[n];
        const unsigned wrong = static_cast<unsigned>((v.output_value >> n) & 1u) ^ 1u;
        const std::uint64_t* fold =
            high != 0 ? folds.by_line[k][level][wrong] : folds.any_block[wrong];
        std::uint64_t any = 0;
        for (unsigned j = 0; j < BLOCK_WORDS; ++j) any |= fold[j] & pattern[j];
        if (any != 0) return false;
    }
    return true;
}

// The blocks of group g that the vector matches, matching_blocks those of
// any group its lines above A14 leave it, where a named output has a level
// it does not expect somewhere.
std::uint64_t candidate_blocks(const WrongPlanes& read, const Vector& v, unsigned g,
                               std::uint64_t matching_blocks) {
    const unsigned group_mask = static_cast<unsigned>(v.input_mask >> (9 + bits::WORD_INPUTS));
    const unsigned group_value = static_cast<unsigned>(v.input_value >> (9 + bits::WORD_INPUTS));
    if ((g & group_mask) != group_value) return 0;
    std::uint64_t candidates = 0;
    for (unsigned k = 0; k < read.count; ++k) candidates |= read.groups[k][g];
    return candidates & matching_blocks;
}

// Walks the blocks whose addresses match the vector's lines A9 and up, in
// increasing order, so the first failing block found holds the lowest
// failing address; a block where none of the vector's planes has a bit
// set is passed over. Where blocks are left to read, the folds may tell
// first that the vector holds.
Outcome run_vector(const Planes& planes, const Vector& v) {
    const unsigned size = planes.shape.words;
    const unsigned blocks = size / BLOCK_ADDRESSES;
    const unsigned groups = (blocks + GROUP_BLOCKS - 1) / GROUP_BLOCKS;
    const std::uint64_t in_chip =
        blocks < GROUP_BLOCKS ? (std::uint64_t{1} << blocks) - 1u : ~std::uint64_t{0};
    const std::uint64_t matching_blocks = group_pattern(v) & in_chip;
    const WrongPlanes read = wrong_planes(planes, v);
    Outcome outcome{size >> bits::popcount(v.input_mask), 0, 0};
    unsigned g = 0;
    while (g < groups && candidate_blocks(read, v, g, matching_blocks) == 0) ++g;
    if (g == groups || holds_by_folds(planes, v)) return outcome;
    std::uint64_t pattern[BLOCK_WORDS];
    block_pattern(v, pattern);
    for (; g < groups; ++g) {
        std::uint64_t candidates = candidate_blocks(read, v, g, matching_blocks);
        for (; candidates != 0; candidates &= candidates - 1) {
            const unsigned b = GROUP_BLOCKS * g + bits::lowest_bit(candidates);
            std::uint64_t wrong[BLOCK_WORDS];
            const unsigned count = wrong_in_block(read, b, pattern, wrong);
            if (count != 0 && outcome.failing == 0) {
                unsigned j = 0;
                while (wrong[j] == 0) ++j;
                outcome.first =
                    BLOCK_ADDRESSES * b + WORD_ADDRESSES * j + bits::lowest_bit(wrong[j]);
            }
            outcome.failing += count;
        }
    }
    return outcome;
}

// The declarations a vector may name: those of a --chip run whose text
// declared names, else none (nullptr), and the file is read as ever.
const NameTable* declared_names(const WorkArea& work, const ChipShape& shape) {
    return shape.part != nullptr && work.names.count > 0 ? &work.names : nullptr;
}

// "FILE:LINE: On is V at 0xAAAA, expected E (F of M matching addresses
// fail)", or for an output with a name "NAME (On) is asserted at ..." (is
// not asserted), by the name's polarity.
void report_failure(const WorkArea& work, const ChipShape& shape, const Vector& v,
                    const Outcome& outcome, const char* file, unsigned line, OutSink& err) {
    const std::uint64_t word = data_word(work, shape, outcome.first);
    const std::uint64_t wrong = (word ^ v.output_value) & v.output_mask;
    unsigned output = 0;
    for (unsigned k = 0; k < v.outputs; ++k) {
        if (((wrong >> v.order[k]) & 1u) != 0) {
            output = v.order[k];
            break;
        }
    }
    const unsigned level = static_cast<unsigned>((word >> output) & 1u);
    const NameTable* names = declared_names(work, shape);
    const Name* named = names != nullptr ? output_line_name(*names, output) : nullptr;
    char text[160];
    if (named != nullptr) {
        const bool asserted = level != (named->active_low ? 1u : 0u);
        std::snprintf(text, sizeof text,
                      "%s (O%u) is %s at 0x%0*X (%u of %u matching addresses fail)", named->text,
                      output, asserted ? "asserted" : "not asserted", address_digits(shape),
                      outcome.first, outcome.failing, outcome.matching);
    } else {
        std::snprintf(text, sizeof text,
                      "O%u is %u at 0x%0*X, expected %u (%u of %u matching addresses fail)", output,
                      level, address_digits(shape), outcome.first,
                      static_cast<unsigned>((v.output_value >> output) & 1u), outcome.failing,
                      outcome.matching);
    }
    put_line_diagnostic(err, file, line, text, FileName::PRINTABLE);
}

// ---- The vector file's characters -----------------------------------------------------

// The text of a vector file, from its bytes: a CR LF pair arrives as one LF,
// a lone CR as itself. Bytes 0x1A that run to the end of the file end it
// quietly (a DOS editor's or a transfer's padding); any other 0x1A arrives
// as itself, for its line to report. At most VECTOR_FILE_LIMIT bytes are
// read. After the end every get() answers END_OF_TEXT again; failed() or
// too_long() then tells a read error or the limit from the end of the file.
class VectorText {
public:
    // As TextReader's, which the place counter knows.
    static constexpr int END_OF_TEXT = platform::TextReader::END_OF_TEXT;
    static constexpr int CTRL_Z = 0x1A;

    explicit VectorText(platform::ByteSource& source) : source_(source) {}
    VectorText(const VectorText&) = delete;
    VectorText& operator=(const VectorText&) = delete;

    // The next character, 0 to 255, or END_OF_TEXT.
    int get();
    bool failed() const { return failed_; }
    bool too_long() const { return too_long_; }

private:
    static constexpr int NO_BYTE = -2;
    int next_byte();
    int after_ctrl_z();

    platform::ByteSource& source_;
    unsigned char block_[4096];
    std::size_t fill_ = 0;           // valid bytes in block_
    std::size_t next_ = 0;           // next unread byte in block_
    std::uint64_t given_ = 0;        // bytes taken from the source, at most the limit
    int held_ = NO_BYTE;             // a byte read ahead, behind a CR or a 0x1A
    std::uint32_t ctrl_z_owed_ = 0;  // 0x1A bytes read ahead, not yet handed out
    bool ended_ = false;             // the end, an error or the limit reached
    bool failed_ = false;
    bool too_long_ = false;
};

// The next byte of the source, or END_OF_TEXT at its end, at an error and
// at the limit (a byte beyond it is only looked for, never handed out).
int VectorText::next_byte() {
    if (next_ < fill_) return block_[next_++];
    if (ended_ || too_long_) {
        ended_ = true;
        return END_OF_TEXT;
    }
    const std::uint64_t room = VECTOR_FILE_LIMIT - given_;
    // A byte more than the room, to see whether the file goes on beyond it.
    const std::size_t asked =
        room < sizeof block_ ? static_cast<std::size_t>(room) + 1 : sizeof block_;
    const long got = source_.read(block_, asked);
    if (got <= 0) {
        ended_ = true;
        failed_ = got < 0;
        return END_OF_TEXT;
    }
    fill_ = static_cast<std::size_t>(got);
    if (fill_ > room) {
        too_long_ = true;
        fill_ = static_cast<std::size_t>(room);
    }
    next_ = 0;
    given_ += fill_;
    return next_byte();  // once more at most: a block, or the limit just reached
}

// After a 0x1A: the end when only 0x1A bytes follow, else the 0x1A itself,
// with the others and the byte behind them owed.
int VectorText::after_ctrl_z() {
    std::uint32_t run = 1;
    int b;
    while ((b = next_byte()) == CTRL_Z) ++run;
    if (b == END_OF_TEXT) return END_OF_TEXT;
    held_ = b;
    ctrl_z_owed_ = run - 1;
    return CTRL_Z;
}

int VectorText::get() {
    if (ctrl_z_owed_ > 0) {
        --ctrl_z_owed_;
        return CTRL_Z;
    }
    int c = held_;
    held_ = NO_BYTE;
    if (c == NO_BYTE) c = next_byte();
    if (c == CTRL_Z) return after_ctrl_z();
    if (c != '\r') return c;
    const int after = next_byte();
    if (after == '\n') return '\n';
    // A CR cut off by an error or the limit may have been a CR LF.
    if (after == END_OF_TEXT) return failed_ || too_long_ ? END_OF_TEXT : c;
    held_ = after;
    return c;
}

// ---- The vector file's lines ----------------------------------------------------------

struct Line {
    char text[VECTOR_LINE_LIMIT];
    std::uint16_t column[VECTOR_LINE_LIMIT];  // of each character in text
    unsigned length;                          // characters in text
    unsigned number;                          // the line's, from 1
    unsigned end_column;       // the column after the last character read, kept or not
    unsigned overflow_column;  // the column of the first character beyond the limit, 0 if none
    unsigned ctrl_z_column;    // the column of the first 0x1A that text follows, 0 if none
    bool last;                 // the file ended on this line
    bool failed;               // reading it failed
    bool too_long;             // the file goes on beyond VECTOR_FILE_LIMIT
};

// Reads up to the next line end, every character counted in places (the
// file's); characters beyond the limit are counted, not kept.
void read_line(VectorText& reader, PlaceCounter& places, Line& line) {
    line.length = 0;
    line.number = places.next.line;
    line.overflow_column = 0;
    line.ctrl_z_column = 0;
    int c;
    for (;;) {
        c = reader.get();
        places.count(c);
        if (c == VectorText::END_OF_TEXT || platform::is_line_end(c)) break;
        if (c == VectorText::CTRL_Z && line.ctrl_z_column == 0)
            line.ctrl_z_column = places.last.column;
        if (line.length < VECTOR_LINE_LIMIT) {
            line.column[line.length] = static_cast<std::uint16_t>(places.last.column);
            line.text[line.length++] = static_cast<char>(c);
        } else if (line.overflow_column == 0) {
            line.overflow_column = places.last.column;
        }
    }
    line.end_column = places.last.column;  // of the line end, or just after the text
    line.last = c == VectorText::END_OF_TEXT;
    line.failed = line.last && reader.failed();
    line.too_long = line.last && reader.too_long();
}

// The column of the character at index, or of the line's end beyond them.
unsigned column_of(const Line& line, unsigned index) {
    return index < line.length ? line.column[index] : line.end_column;
}

// ---- The grammar of a vector ----------------------------------------------------------
// vector := inputs ':' outputs, inputs := { An=B | An..Am=N | @N },
// outputs := { On=B | On..Om=N }, blank-separated; ';' starts a comment.

constexpr int END = -1;

struct Parse {
    const Line& line;
    const ChipShape& shape;  // the chip, which decides the lines and addresses there are
    const NameTable* names;  // the names a vector may use, or nullptr (declared_names)
    unsigned at;             // index of the next character
    bool after_colon;        // the ':' has been read
    bool any_item;           // the line holds more than blanks and a comment
    Vector vector;
    unsigned error_at;  // index of the offending character
    char message[160];
};

int peek(const Parse& p, unsigned ahead = 0) {
    unsigned i = p.at + ahead;
    return i < p.line.length ? static_cast<unsigned char>(p.line.text[i]) : END;
}

using platform::is_blank;
using platform::is_digit;

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper_of(int c) { return platform::upper(static_cast<char>(c)); }

// Records the error at index `at`; returns false for the caller to pass on.
bool fail(Parse& p, unsigned at, const char* format, ...) {
    p.error_at = at;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(p.message, sizeof p.message, format, arguments);
    va_end(arguments);
    return false;
}

bool unexpected(Parse& p) {
    int c = peek(p);
    if (c == END) return fail(p, p.at, "unexpected end of the line");
    return fail(p, p.at, "%s", unexpected_character(c).text);
}

// An item stands alone: a blank, ':', a comment or the line end follows.
bool item_ends(Parse& p) {
    int c = peek(p);
    if (c == END || c == ';' || c == ':' || is_blank(c)) return true;
    return unexpected(p);
}

unsigned digit_value(int c) {
    if (is_digit(c)) return static_cast<unsigned>(c - '0');
    if (is_letter(c)) return static_cast<unsigned>(upper_of(c) - 'A' + 10);
    return 99;
}

// Large enough never to fit anywhere, small enough never to overflow.
constexpr std::uint32_t NUMBER_CEILING = 0x1000000;

struct Number {
    std::uint32_t value;
    unsigned start;   // index of its first character
    unsigned length;  // characters as written
};

// N: decimal, 0x hexadecimal or 0b binary, letters in any case.
bool take_number(Parse& p, Number& number) {
    number = Number{0, p.at, 0};
    if (!is_digit(peek(p))) return fail(p, p.at, "expected a number");
    unsigned base = 10;
    const char* base_name = "decimal";
    if (peek(p) == '0' && upper_of(peek(p, 1)) == 'X') {
        base = 16;
        base_name = "hexadecimal";
    } else if (peek(p) == '0' && upper_of(peek(p, 1)) == 'B') {
        base = 2;
        base_name = "binary";
    }
    if (base != 10) p.at += 2;
    const unsigned digits_start = p.at;
    for (int c = peek(p); is_digit(c) || is_letter(c); c = peek(p)) {
        if (digit_value(c) >= base) return fail(p, p.at, "'%c' is not a %s digit", c, base_name);
        number.value = number.value * base + digit_value(c);
        if (number.value > NUMBER_CEILING) number.value = NUMBER_CEILING;
        ++p.at;
    }
    if (p.at == digits_start) return fail(p, p.at, "expected %s digits", base_name);
    number.length = p.at - number.start;
    return true;
}

// A line name, An or On, its letter at p.at; the chip decides which exist.
bool take_name(Parse& p, char kind, unsigned& number) {
    const unsigned start = p.at;
    ++p.at;
    if (!is_digit(peek(p))) return fail(p, p.at, "expected a line number after '%c'", kind);
    number = 0;
    for (; is_digit(peek(p)); ++p.at) {
        number = number * 10 + digit_value(peek(p));
        if (number > 99) number = 99;
    }
    const int written = static_cast<int>(p.at - start);
    const char* name = p.line.text + start;
    const ChipShape& shape = p.shape;
    if (kind == 'A' && number >= shape.inputs) {
        return fail(p, start, "%.*s is not an address line of the %s (A0..A%u)", written, name,
                    shape.name, shape.inputs - 1u);
    }
    if (kind == 'O' && number >= design_outputs(shape)) {
        return fail(p, start, "%.*s is not a data output (O0..O%u)", written, name,
                    design_outputs(shape) - 1u);
    }
    return true;
}

// Gives one line its level; a line given twice must get the same level.
bool set_line(Parse& p, char kind, unsigned line, unsigned level, unsigned item_start) {
    Vector& v = p.vector;
    if (kind == 'A') {
        const std::uint32_t bit = std::uint32_t{1} << line;
        const unsigned before = (v.input_value >> line) & 1u;
        if ((v.input_mask & bit) != 0 && before != level) {
            return fail(p, item_start, "A%u is given as %u and as %u", line, before, level);
        }
        v.input_mask |= bit;
        if (level != 0) v.input_value |= bit;
        return true;
    }
    const std::uint64_t bit = std::uint64_t{1} << line;
    const unsigned before = static_cast<unsigned>((v.output_value >> line) & 1u);
    if ((v.output_mask & bit) != 0) {
        if (before == level) return true;
        return fail(p, item_start, "O%u is given as %u and as %u", line, before, level);
    }
    v.output_mask |= bit;
    if (level != 0) v.output_value |= bit;
    v.order[v.outputs++] = static_cast<std::uint8_t>(line);
    return true;
}

// An=B, An..Am=N, On=B or On..Om=N, its letter at p.at. The first line
// named takes N's most significant bit.
bool take_lines(Parse& p) {
    const unsigned start = p.at;
    const char kind = upper_of(peek(p));
    if (kind == 'A' && p.after_colon) return fail(p, start, "inputs come before ':'");
    if (kind == 'O' && !p.after_colon) return fail(p, start, "outputs come after ':'");
    unsigned first = 0, last = 0;
    if (!take_name(p, kind, first)) return false;
    last = first;
    bool range = false;
    if (peek(p) == '.') {
        if (peek(p, 1) != '.') return fail(p, p.at, "expected '..'");
        p.at += 2;
        if (upper_of(peek(p)) != kind) {
            return fail(p, p.at, "expected %c and a line number after '..'", kind);
        }
        if (!take_name(p, kind, last)) return false;
        range = true;
    }
    if (peek(p) != '=') return fail(p, p.at, "expected '='");
    ++p.at;
    Number n;
    if (!take_number(p, n)) return false;
    const unsigned width = (first > last ? first - last : last - first) + 1;
    if (!range && n.value > 1) {
        return fail(p, n.start, "%.*s is not 0 or 1", static_cast<int>(n.length),
                    p.line.text + n.start);
    }
    if ((n.value >> width) != 0) {
        return fail(p, n.start, "%.*s does not fit in %u lines", static_cast<int>(n.length),
                    p.line.text + n.start, width);
    }
    for (unsigned j = 0; j < width; ++j) {
        const unsigned line = first > last ? first - j : first + j;
        if (!set_line(p, kind, line, (n.value >> (width - 1 - j)) & 1u, start)) return false;
    }
    return item_ends(p);
}

// @N, the '@' at p.at: every address line at once.
bool take_address(Parse& p) {
    const unsigned start = p.at;
    if (p.after_colon) return fail(p, start, "the address comes before ':'");
    ++p.at;
    Number n;
    if (!take_number(p, n)) return false;
    const int written = static_cast<int>(n.length);
    const char* text = p.line.text + n.start;
    const ChipShape& shape = p.shape;
    if (n.value >= shape.words) {
        return fail(p, start, "@%.*s is beyond the last address of the %s, 0x%04X", written, text,
                    shape.name, shape.words - 1u);
    }
    Vector& v = p.vector;
    for (unsigned line = 0; line < shape.inputs; ++line) {
        const unsigned before = (v.input_value >> line) & 1u;
        if (((v.input_mask >> line) & 1u) != 0 && before != ((n.value >> line) & 1u)) {
            return fail(p, start, "@%.*s disagrees with A%u=%u", written, text, line, before);
        }
    }
    v.input_mask = shape.words - 1u;
    v.input_value = n.value;
    return item_ends(p);
}

// ---- Names ----------------------------------------------------------------------------
// With a --chip run's names, NAME=B gives an input or output name its
// level and FIELD=N a field its value, the first line of the field N's
// most significant bit. A value is a signal's asserted level: an
// active-low name's line gets its negation, as a field's member named so
// does. An A or an O and a digit is a line, as ever, and a lone A or O
// keeps its error.

bool is_name_start(int c) { return is_letter(c) || c == '_'; }
bool is_name_char(int c) { return is_name_start(c) || is_digit(c); }

bool at_name(const Parse& p) {
    const int c = peek(p);
    if (p.names == nullptr || !is_name_start(c)) return false;
    const char kind = upper_of(c);
    if (kind != 'A' && kind != 'O') return true;
    return is_name_char(peek(p, 1)) && !is_digit(peek(p, 1));
}

bool undeclared(Parse& p, unsigned start, unsigned length) {
    const char* text = p.line.text + start;
    const std::uint16_t closest = closest_name(*p.names, text, length);
    if (closest == NO_NAME)
        return fail(p, start, "undeclared name %.*s", static_cast<int>(length), text);
    return fail(p, start, "undeclared name %.*s; did you mean %s?", static_cast<int>(length), text,
                p.names->names[closest].text);
}

bool output_named(const Name& n) {
    return n.kind == NameKind::OUTPUT || (n.kind == NameKind::FIELD && n.output_field);
}

// Line j of a name (its only line, or a field's j-th from the first), and
// whether the name reads it negated.
struct NamedLine {
    unsigned line;
    bool low;
};

NamedLine named_line(const NameTable& names, const Name& n, unsigned j) {
    if (n.kind != NameKind::FIELD) return NamedLine{n.line, n.active_low};
    const unsigned line = n.lines[j];
    if (!n.output_field) return NamedLine{line, ((n.negated >> j) & 1u) != 0};
    const Name* named = output_line_name(names, line);
    return NamedLine{line, named != nullptr && named->active_low};
}

// A named line the chip lacks: "RW (A19) is not ...", "CPU's A19 is not ...".
bool line_beyond_chip(Parse& p, const Name& n, unsigned line, unsigned start) {
    const char* const of = n.kind == NameKind::FIELD ? "'s " : " (";
    const char* const close = n.kind == NameKind::FIELD ? "" : ")";
    const ChipShape& shape = p.shape;
    if (output_named(n)) {
        return fail(p, start, "%s%sO%u%s is not a data output (O0..O%u)", n.text, of, line, close,
                    design_outputs(shape) - 1u);
    }
    return fail(p, start, "%s%sA%u%s is not an address line of the %s (A0..A%u)", n.text, of, line,
                close, shape.name, shape.inputs - 1u);
}

// The value of a name, n.start its first character: 0 or 1 for a line,
// one that fits for a field.
bool value_fits(Parse& p, const Name& n, const Number& value) {
    const int written = static_cast<int>(value.length);
    const char* text = p.line.text + value.start;
    if (n.kind != NameKind::FIELD) {
        if (value.value <= 1) return true;
        return fail(p, value.start, "%.*s is not 0 or 1", written, text);
    }
    if (n.width >= 32 || (value.value >> n.width) == 0) return true;
    return fail(p, value.start, "%.*s does not fit in %s (%u lines)", written, text, n.text,
                n.width);
}

bool set_name(Parse& p, const Name& n, std::uint32_t value, unsigned start) {
    const bool output = output_named(n);
    const unsigned width = n.kind == NameKind::FIELD ? n.width : 1u;
    for (unsigned j = 0; j < width; ++j) {
        const NamedLine l = named_line(*p.names, n, j);
        if (l.line >= (output ? design_outputs(p.shape) : p.shape.inputs))
            return line_beyond_chip(p, n, l.line, start);
        const unsigned shift = width - 1 - j;
        const unsigned bit = shift < 32 ? (value >> shift) & 1u : 0u;
        if (!set_line(p, output ? 'O' : 'A', l.line, bit ^ (l.low ? 1u : 0u), start)) return false;
    }
    return true;
}

// NAME=B or FIELD=N, the name's first character at p.at.
bool take_named(Parse& p) {
    const unsigned start = p.at;
    while (is_name_char(peek(p))) ++p.at;
    const unsigned length = p.at - start;
    const std::uint16_t index = find_name(*p.names, p.line.text + start, length);
    if (index == NO_NAME) return undeclared(p, start, length);
    const Name& n = p.names->names[index];
    if (n.kind == NameKind::LET)
        return fail(p, start, "%s is a LET, not a line or a field", n.text);
    if (output_named(n) && !p.after_colon) return fail(p, start, "outputs come after ':'");
    if (!output_named(n) && p.after_colon) return fail(p, start, "inputs come before ':'");
    if (peek(p) != '=') return fail(p, p.at, "expected '='");
    ++p.at;
    Number value;
    if (!take_number(p, value) || !value_fits(p, n, value)) return false;
    if (!set_name(p, n, value.value, start)) return false;
    return item_ends(p);
}

bool take_item(Parse& p) {
    p.any_item = true;
    if (at_name(p)) return take_named(p);
    switch (upper_of(peek(p))) {
    case ':':
        if (p.after_colon) return fail(p, p.at, "a second ':'");
        p.after_colon = true;
        ++p.at;
        return true;
    case '@': return take_address(p);
    case 'A':
    case 'O': return take_lines(p);
    default: return unexpected(p);
    }
}

// Parses the whole line; false with the error recorded when it is malformed.
// A line of blanks and a comment parses, with any_item false.
bool parse_vector(Parse& p) {
    for (;;) {
        while (is_blank(peek(p))) ++p.at;
        if (peek(p) == END || peek(p) == ';') break;
        if (!take_item(p)) return false;
    }
    if (!p.any_item) return true;
    if (!p.after_colon) return fail(p, p.at, "expected ':' and the outputs");
    if (p.vector.outputs == 0) return fail(p, p.at, "expected an output after ':'");
    return true;
}

// The reports, handed on to err in a few large writes rather than six small
// ones a line: standard error is unbuffered, and a file of failing vectors
// would otherwise spend more time in the system than in the check.
class HeldReports final : public OutSink {
public:
    explicit HeldReports(OutSink& err) : err_(err) {}
    HeldReports(const HeldReports&) = delete;
    HeldReports& operator=(const HeldReports&) = delete;

    bool write(const void* data, std::size_t n) override {
        if (n > sizeof held_ - length_) flush();
        if (n > sizeof held_) return err_.write(data, n);
        std::memcpy(held_ + length_, data, n);
        length_ += n;
        return true;
    }
    // Writes what is held; false when that failed.
    bool flush() override {
        const bool written = length_ == 0 || err_.write(held_, length_);
        length_ = 0;
        return written;
    }

private:
    OutSink& err_;
    char held_[4096];
    std::size_t length_ = 0;
};

struct FileCheck {
    const WorkArea& work;
    const Planes& planes;  // of work's image
    const char* file;
    OutSink& err;
    VectorObserver* observer;  // told of each report's place, or nullptr
    VectorTotals totals;
    bool stopped;  // the error limit was passed: the file is read no further
};

// Reports an error of the file, at a place or, with place nullptr, of the
// whole file. Past VECTOR_ERROR_LIMIT errors one line says so instead, and
// the check stops: a file of noise must not bury the terminal.
void report_error(FileCheck& check, const TextPlace* place, const char* text) {
    if (check.stopped) return;
    ++check.totals.errors;
    if (check.totals.errors > VECTOR_ERROR_LIMIT) {
        char limit[64];
        std::snprintf(limit, sizeof limit, "more than %u errors: read no further",
                      VECTOR_ERROR_LIMIT);
        put_file_diagnostic(check.err, check.file, "error", limit, FileName::PRINTABLE);
        check.stopped = true;
    } else if (place != nullptr) {
        put_diagnostic(check.err, check.file, *place, "error", text, FileName::PRINTABLE);
        if (check.observer != nullptr) check.observer->malformed(*place);
    } else {
        put_file_diagnostic(check.err, check.file, "error", text, FileName::PRINTABLE);
    }
}

void report_at(FileCheck& check, unsigned line, unsigned column, const char* text) {
    const TextPlace place{line, column};
    report_error(check, &place, text);
}

// One line of the file that was read whole.
void check_line(FileCheck& check, const Line& line) {
    const ChipShape& shape = check.planes.shape;
    Parse p{line, shape, declared_names(check.work, shape), 0, false, false, Vector{}, 0, {}};
    if (!parse_vector(p)) {
        report_at(check, line.number, column_of(line, p.error_at), p.message);
        return;
    }
    if (!p.any_item) return;
    const Outcome outcome = run_vector(check.planes, p.vector);
    if (outcome.failing == 0) {
        ++check.totals.passed;
        return;
    }
    ++check.totals.failed;
    report_failure(check.work, check.planes.shape, p.vector, outcome, check.file, line.number,
                   check.err);
    if (check.observer != nullptr) check.observer->failed(line.number);
}

// What makes a line unfit to be checked, each at its column, in column order.
void report_unfit(FileCheck& check, const Line& line) {
    char longer[64];
    std::snprintf(longer, sizeof longer, "line longer than %u characters", VECTOR_LINE_LIMIT);
    const char* const ctrl_z = "unexpected character 0x1A (Ctrl-Z) before the end of the file";
    const bool overflow_first =
        line.overflow_column != 0 &&
        (line.ctrl_z_column == 0 || line.overflow_column < line.ctrl_z_column);
    if (overflow_first) report_at(check, line.number, line.overflow_column, longer);
    if (line.ctrl_z_column != 0) report_at(check, line.number, line.ctrl_z_column, ctrl_z);
    if (line.overflow_column != 0 && !overflow_first)
        report_at(check, line.number, line.overflow_column, longer);
}

void take_line(FileCheck& check, const Line& line) {
    report_unfit(check, line);
    // A line cut short by a read error or the limit is never checked: its
    // end is unknown.
    if (line.failed) {
        report_at(check, line.number, line.end_column, "cannot be read beyond this point");
    } else if (line.too_long) {
        char text[64];
        std::snprintf(text, sizeof text, "longer than %u MiB: read no further",
                      static_cast<unsigned>(VECTOR_FILE_LIMIT >> 20));
        report_error(check, nullptr, text);
    } else if (line.overflow_column == 0 && line.ctrl_z_column == 0) {
        check_line(check, line);
    }
}

// Whether the planes and group words of the run's chips fit the store:
// their own size, a whole number of blocks, each address one the inputs
// can see.
bool planes_fit(const ChipShape& chip) {
    return chip.known && chip.image_bytes <= chip.capacity && (chip.words >> chip.inputs) == 1 &&
           chip.words % BLOCK_ADDRESSES == 0 &&
           std::size_t{design_outputs(chip)} * (chip.words / WORD_ADDRESSES) <=
               VECTOR_PLANE_WORDS &&
           design_outputs(chip) <= VECTOR_OUTPUT_LINES;
}

}  // namespace

VectorTotals check_vectors(const WorkArea& work, VectorStore& store, platform::ByteSource& vectors,
                           const char* file, OutSink& err, VectorObserver* observer) {
    const ChipShape shape = chip_shape(work);
    if (!planes_fit(shape)) {
        put_software_error(err, SoftwareError::IMAGE_TOO_LARGE);
        return VectorTotals{0, 0, 1};
    }
    const Planes planes{store, shape};
    build_planes(planes, work.rom_image);
    HeldReports reports(err);
    FileCheck check{work, planes, file, reports, observer, VectorTotals{0, 0, 0}, false};
    VectorText text(vectors);
    PlaceCounter places;
    Line line;
    do {
        read_line(text, places, line);
        take_line(check, line);
    } while (!line.last && !check.stopped);
    // A file without a vector would pass while it checks nothing: an empty
    // pipe, a file emptied by mistake.
    if (check.totals.passed + check.totals.failed + check.totals.errors == 0)
        report_error(check, nullptr, "no test vectors");
    reports.flush();
    return check.totals;
}

bool put_vector_totals(OutSink& out, const VectorTotals& totals) {
    char text[80];
    std::snprintf(text, sizeof text, "  Test vectors: %u passed, %u failed\n", totals.passed,
                  totals.failed);
    return platform::put_text(out, text);
}
