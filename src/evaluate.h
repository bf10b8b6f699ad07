// Evaluation: the ROM image of a translated buffer. Each address is
// evaluated straight from the token string, strictly left to right and
// short-circuiting; a well-formed buffer is evaluated many addresses at a
// time from its postfix program instead, with the same result.
#pragma once

#include <cstdint>

#include "bitplanes.h"
#include "tokens.h"

namespace platform {
class OutSink;
}

struct WorkArea;

// ---- The ROM image ------------------------------------------------------------

// Which evaluation computed the image.
enum class ImagePath : std::uint8_t {
    NONE,  // nothing was evaluated (an eprom_size beyond the chip's capacity, chips.h)
    WIDE,  // the postfix program, many addresses at a time
    WALK,  // the token string, one address at a time
};

// Fills the first eprom_size bytes of rom_image (a run of several chips:
// each chip's eprom_size bytes, one after another), erased and with the
// guard behind them, by evaluating every address (every word address of a
// 16-bit part), and checks the walk and the guard. Returns false after "Error reading Execution Buffer" or "Error
// while writing into Hex Buffer" (or for an eprom_size beyond the image). A
// buffer that compiles takes the wide path, any other the per-address walk;
// path, when given, tells which ran.
bool compute_rom_image(WorkArea& work, platform::OutSink& err, ImagePath* path = nullptr);

// The two ways of evaluating every address into an erased image with its
// guard in place; compute_rom_image does the rest.
//
// The per-address walk. Returns false after "Error reading Execution
// Buffer", which ends the loop at once; end_index is where every walk must
// end (exec_index right after translation).
bool evaluate_each_address(WorkArea& work, std::uint32_t end_index, platform::OutSink& err);
//
// The same image for a well-formed buffer, many addresses at a time; leaves
// exec_index and input_values as the last walk would. Returns false, with
// the image untouched, when the buffer does not compile or the chip's words
// are not a multiple of BLOCK_ADDRESSES. Compiles into the work area's
// program.
bool evaluate_addresses_wide(WorkArea& work);

// ---- One address ------------------------------------------------------------------

// Evaluates the expression after exec_index against input_values. Returns
// 0 or 1 for a well-formed expression, -1 (or its bitwise combinations) for
// a malformed one, writing "Software Error" 4 or 5 on err where that applies.
// Leaves exec_index on the token that ended the expression. Never reads
// beyond the last index of the run's store (take_token).
std::int16_t evaluate_expression(WorkArea& work, platform::OutSink& err);

// Takes exactly one operand: an input, a constant, a negated input, or a
// whole (negated) group. Writes "Software Error" 2 or 3 and returns -1 for a
// token that starts no operand.
std::int16_t evaluate_operand(WorkArea& work, platform::OutSink& err);

// Steps over one operand without evaluating it. Returns 0, or -1 when it
// meets the end of the statement or an unbalanced TOK_CLOSE. Writes nothing.
std::int16_t skip_operand(WorkArea& work);

// ---- Many addresses at once ---------------------------------------------------------
// A well-formed buffer only ever yields 0 or 1, and for 0 and 1 skipping a
// right operand gives the same value as evaluating it. Such a buffer is
// compiled once into postfix (compile_postfix) and evaluated a block of
// addresses at a time (bitplanes.h): one bit per address in a word.

// Evaluates the program for the BLOCK_ADDRESSES addresses from first (a
// multiple of BLOCK_ADDRESSES) and applies the results to their data words
// from bytes[0] onwards exactly as the per-address walk applies them to the
// image: a statement whose value is 0 flips its output's bit. A word is
// word_bytes bytes: 1, where O0..O7 are the bits of the byte; or 2, a
// 16-bit part's, O0..O7 in its first byte and O8..O15 in its second.
void evaluate_wide(const PostfixProgram& program, unsigned first, std::uint8_t* bytes,
                   unsigned word_bytes = 1);
