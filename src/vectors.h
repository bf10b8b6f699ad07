// Test vectors: a text file of claims about the ROM image, each one line
// "inputs : outputs", checked against the image the equations gave. A
// vector fixes some address lines and names some outputs; it claims those
// outputs at every address of the chip that matches. This module owns the
// vector file's grammar, its error reports, the check of the image (bit
// planes of the image, 64 addresses to a word, built once per file) and the
// totals line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bitplanes.h"
#include "diagnostics.h"
#include "streams.h"
#include "workarea.h"

// Longest vector line, its line end not counted; a longer line is an error
// of the vector file.
constexpr unsigned VECTOR_LINE_LIMIT = 255;

// Most bytes of a vector file read: a longer file is an error (an endless
// device such as /dev/zero ends here).
constexpr std::uint32_t VECTOR_FILE_LIMIT = 16u << 20;

// Most errors of a vector file reported; past them one line says so and
// the file is read no further.
constexpr unsigned VECTOR_ERROR_LIMIT = 100;

// ---- The check's store --------------------------------------------------------
// The image as the check reads it, built anew for each vector file: one bit
// plane an output (bit i of a word: the output is 1 at address 64w + i),
// and for each output and level a bit for each block of BLOCK_ADDRESSES
// where the output has that level somewhere, a group word for 64 blocks.
// One plane an output, not one a level or a pair of outputs, so that the
// planes of the largest chip of either width, a 27C080 (1 MiB, bytewide)
// or a 27C4096 (256K words, 16-bit), take no more than its image does.
// O0..O63, the data lines of the widest design: four chips of 16-bit
// words; a bytewide chip has O0..O7, two of them O0..O15. The planes of
// several chips take no more than their images do either.
constexpr unsigned VECTOR_OUTPUT_LINES = 64;
constexpr std::size_t VECTOR_PLANE_WORDS = ROM_CAPACITY * 8 / WORD_ADDRESSES;
constexpr unsigned VECTOR_GROUP_BLOCKS = 64;
constexpr std::size_t VECTOR_GROUP_WORDS = ROM_CAPACITY / BLOCK_ADDRESSES / VECTOR_GROUP_BLOCKS;

// And, for the vectors that fix lines among A0..A8, each output's levels
// folded over the blocks: for each address of a block (A0..A8), whether the
// output has a level there in any block, and in any block where one line
// above A8 has a given level. Folded for an output only when a vector asks.
constexpr unsigned VECTOR_HIGH_LINES = 11;  // A9..A19, the lines that pick a block
static_assert(std::size_t{BLOCK_ADDRESSES} << VECTOR_HIGH_LINES == ROM_CAPACITY,
              "a high line for each bit of a block's number");

struct VectorFolds {
    std::uint64_t any_block[2][BLOCK_WORDS];                      // [level]
    std::uint64_t by_line[VECTOR_HIGH_LINES][2][2][BLOCK_WORDS];  // [line - 9][its level][level]
};

struct VectorStore {
    alignas(64) std::uint64_t planes[VECTOR_PLANE_WORDS];  // a block's plane a cache line
    std::uint64_t any_level[VECTOR_OUTPUT_LINES][2][VECTOR_GROUP_WORDS];
    VectorFolds folds[VECTOR_OUTPUT_LINES];
    std::uint64_t folded;  // bit n: folds[n] is built for this image
};

// What checking a vector file found.
struct VectorTotals {
    unsigned passed;  // well-formed vectors that hold at every matching address
    unsigned failed;  // well-formed vectors that fail at one address or more
    unsigned errors;  // malformed lines, read errors and the file's own errors
};

// Told of the places of a vector file's reports as they are written: each
// malformed line at the column its error names, each failing vector at its
// line (column 0). Both do nothing unless overridden.
class VectorObserver {
public:
    virtual void malformed(const TextPlace&) {}
    virtual void failed(unsigned /*line*/) {}

protected:
    ~VectorObserver() = default;
};

// Reads the vector file's lines and checks each well-formed vector against
// the first eprom_size bytes of rom_image: eprom_size one of the
// EPROM_TYPES sizes in a classic run, the part's bytes in a --chip run
// (chips.h). A vector names the chip's address inputs and data outputs
// (O0..O15 on a 16-bit part; in a run of several chips every output of
// every chip, O0..O(8N-1) or O0..O(16N-1), each read from its chip's image
// at the same address); an address is the one the inputs see, a word
// address on a 16-bit part, whose word is its low byte (O0..O7) at the
// even byte address and its high byte behind it. The bytes are text: a CR
// LF pair or a lone CR ends a line like a LF; 0x1A bytes that run to the
// end of the file end it, but a 0x1A that anything else follows is an
// error at its place. Every malformed line is reported, in file order, as
// "FILE:LINE:COLUMN: error: TEXT" on err and counted in errors; the file
// is read to its end all the same and every well-formed vector is checked,
// up to VECTOR_ERROR_LIMIT errors and VECTOR_FILE_LIMIT bytes: past either,
// one more error, "FILE: error: TEXT", says so and reading stops. A file
// without a single vector or error is the error "FILE: error: no test
// vectors". Each failing vector gets "FILE:LINE: On is V at 0xAAAA,
// expected E (F of M matching addresses fail)" on err: the lowest failing
// address (four hexadecimal digits, five on the parts above 64K
// addresses), the first output the vector names that is wrong there. In a
// --chip run whose text declared names (work.names), a vector may also
// give an input or output name its asserted level (NAME=B) and a field
// its value (FIELD=N, its first line N's top bit), an active-low line
// getting the negation; an undeclared name is an error naming the closest
// declared one; and a failing output with a name is reported as "FILE:
// LINE: NAME (On) is asserted at 0xAAAA (F of M matching addresses fail)",
// or "is not asserted", by its polarity. file is the path as given. The
// image's bit planes are built in store, which holds nothing else of the
// check afterwards; the check allocates nothing.
VectorTotals check_vectors(const WorkArea& work, VectorStore& store, platform::ByteSource& vectors,
                           const char* file, platform::OutSink& err,
                           VectorObserver* observer = nullptr);

// True when the image may be written: no vector failed and the file had
// no error.
constexpr bool vectors_passed(const VectorTotals& totals) {
    return totals.failed == 0 && totals.errors == 0;
}

// Writes "  Test vectors: P passed, F failed" and a line end on out; the
// counts are those of the well-formed vectors. False when the write failed.
bool put_vector_totals(platform::OutSink& out, const VectorTotals& totals);
