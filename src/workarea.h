// The work area: the state of one run but the checks' stores (with them,
// CheckStores in run.h, the whole of it), the sizes of its arrays, and the
// classic EPROM types it can hold (the parts of --chip are in chips.h).
// Every module below the driver works on a WorkArea it is handed by
// reference; this header depends on nothing else of the tool but the
// language's limits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "language_limits.h"
#include "names.h"

// ---- Sizes ------------------------------------------------------------------
// The classic execution buffer, the store of a run without --chip.
constexpr std::size_t EXEC_BUFFER_SIZE = 1497;   // indices 0..1496
constexpr std::uint32_t EXEC_LAST_INDEX = 1496;  // no token is ever stored beyond
constexpr std::size_t EXEC_GUARD_SIZE = 3;
constexpr std::uint8_t EXEC_GUARD[EXEC_GUARD_SIZE] = {0x05, 0x0A, 0x5C};
// The store of a --chip run: the marker at index 0, CHIP_TOKENS tokens
// (language_limits.h) from index 1, and room for EXEC_END behind them.
constexpr std::size_t CHIP_BUFFER_SIZE = CHIP_TOKENS + 2u;        // indices 0..65536
constexpr std::uint32_t CHIP_LAST_INDEX = CHIP_BUFFER_SIZE - 1u;  // no token is ever stored beyond

constexpr std::size_t ROM_CAPACITY = 1048576;  // the largest part of --chip, a 27C080
// A run without --chip never uses more of the image than the largest
// classic type, a 27256, nor more inputs than A0..A14 (tokens.h).
constexpr std::size_t CLASSIC_CAPACITY = 32768;
constexpr std::uint8_t IMAGE_GUARD = 'Z';  // behind the last address in use
constexpr std::uint8_t ERASED = 0xFF;
constexpr std::size_t INPUT_COUNT = 20;     // A0..A19, a --chip run's inputs
constexpr std::size_t FILE_NAME_SIZE = 20;  // 12 characters, an ending up to "_LO.HEX", NUL

// LINE_LIMIT and CHIP_LINE_LIMIT, the characters of a line with its end:
// language_limits.h. Room for the character beyond the longer and a NUL.
constexpr std::size_t LINE_BUFFER_SIZE = CHIP_LINE_LIMIT + 2u;
constexpr std::size_t TITLE_SIZE = 80;  // 79 characters and a NUL

// Bits of error_flags.
constexpr std::uint16_t FLAG_EQUATION_ERROR = 0x0001;
constexpr std::uint16_t FLAG_EXEC_OVERFLOW = 0x0002;

// ---- EPROM types --------------------------------------------------------------
// eprom_size before a type is chosen; no type or part has this size.
constexpr std::uint32_t EPROM_UNCHOSEN = 0xFFFF;
constexpr std::uint32_t EPROM_DEFAULT = 8192;  // the 2764
// The chip field of a run without --chip, and of a work area all zero.
constexpr std::uint8_t NO_CHIP = 0;

// Tag: EPROM_TYPES. The one table of the five chips. A directive line is
// searched for each `text` in this order, and the first found decides, so
// the order is part of the language; the command line compares whole
// arguments, where the order cannot matter.
struct EpromType {
    const char* text;            // as written after '/' on the command line and in a directive
    const char* listing_name;    // as the listing names the chip
    std::uint16_t size;          // bytes
    std::uint8_t address_lines;  // A0 .. A(address_lines - 1)
};
constexpr std::size_t EPROM_TYPE_COUNT = 5;
constexpr EpromType EPROM_TYPES[EPROM_TYPE_COUNT] = {
    {"/2716", "2716", 2048, 11},       {"/2732", "2732/2732A", 4096, 12},
    {"/2764", "2764/2764A", 8192, 13}, {"/27128", "27128", 16384, 14},
    {"/27256", "27256", 32768, 15},
};

// The type of that size, or nullptr for a size no chip has.
const EpromType* eprom_type_of_size(std::uint32_t size);

// ---- Outputs ------------------------------------------------------------------
// Outputs O0..O14 can be named, but only O0..O7 are data lines of a
// bytewide chip: the bit an output's value flips in an image byte, 0 for
// O8..O14, whose equations change no byte. (A 16-bit part's outputs are in
// chips.h.)
constexpr std::uint8_t output_bit(std::uint8_t output) {
    return output < 8 ? static_cast<std::uint8_t>(1u << output) : 0;
}

// ---- Postfix programs ---------------------------------------------------------------
// A program compiled from a store of tokens: one operation at most for every
// token of the larger store, each with its argument. Its operations and
// their format: tokens.h.
constexpr std::size_t POSTFIX_CAPACITY = CHIP_BUFFER_SIZE;
struct PostfixProgram {
    std::uint8_t op[POSTFIX_CAPACITY];
    std::uint8_t arg[POSTFIX_CAPACITY];
    std::uint32_t length;
};

// ---- The work area ----------------------------------------------------------------
// Static in the process that owns it, beside its check stores; a test
// builds a fresh one.
struct WorkArea {
    // The run's store of tokens is one of two (token_store, tokens.h): the
    // classic exec_buffer in a run without --chip, chip_buffer in a --chip run.
    std::uint8_t exec_buffer[EXEC_BUFFER_SIZE];  // marker, statements, EXEC_END
    std::uint8_t exec_guard[EXEC_GUARD_SIZE];    // directly behind exec_buffer's index 1496
    std::uint32_t exec_index;                    // shared position in the run's store
    std::uint8_t chip_buffer[CHIP_BUFFER_SIZE];  // a --chip run's marker, statements, EXEC_END
    // The wide evaluation's program: the run's store compiled (compile_postfix).
    PostfixProgram program;
    std::uint8_t rom_image[ROM_CAPACITY + 1];  // the "Hex Buffer" and its guard
    std::int16_t input_values[INPUT_COUNT];    // levels of A0..A19 at one address
    std::uint32_t eprom_size;                  // bytes; EPROM_UNCHOSEN until chosen
    // The part of --chip, 1 + its row of CHIP_PARTS (chips.h, which tells
    // its width and inputs); NO_CHIP in a run without --chip, whose buffer,
    // image and checks are the classic ones.
    std::uint8_t chip;
    // Chips of the part side by side (--chip=2x28C16), their images one
    // after another in rom_image: 1, or up to 4; 0 counts as 1.
    std::uint8_t chip_count;
    std::uint16_t error_flags;           // FLAG_EQUATION_ERROR, FLAG_EXEC_OVERFLOW
    char title_text[TITLE_SIZE];         // first title line, its line end kept
    char line_buffer[LINE_BUFFER_SIZE];  // the current line, 7-bit, line end kept
    std::uint16_t line_length;           // characters in line_buffer
    char file_name[FILE_NAME_SIZE];      // equation file's name, later each image file's
    // The declarations of a --chip run's extended language (names.h).
    NameTable names;
};

// The initial settings, in their order: no type chosen (nor part), the guard
// behind the classic execution buffer, no title, no marker in either store,
// no errors.
void initial_settings(WorkArea& work);
