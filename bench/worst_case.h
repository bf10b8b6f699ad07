// The equation files the performance figures are measured with: the worst
// case, as many tokens as the execution buffer holds in fifteen dense
// statements, and the empty file; and the test vectors checked after them.
#pragma once

#include <cstddef>
#include <string>

#include "support/memory_streams.h"

struct WorkArea;
struct ChipPart;

namespace bench {

// An equation file held in memory, read as the tool reads its file.
// The text must outlive the source.
inline streams::Source text_source(const std::string& text) {
    return streams::Source(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// Most tokens the execution buffer holds before EXEC_END.
constexpr unsigned BUFFER_TOKENS = 1495;

// What one equation text translates to.
struct Translation {
    bool clean = false;   // translated without any message, well formed
    unsigned tokens = 0;  // tokens before EXEC_END
};

// Translates text into work, set up afresh (for part, a part of --chip,
// when given), with the tool's own translator.
Translation translate_into(WorkArea& work, const std::string& text, const ChipPart* part = nullptr);
// The same in a work area of its own.
Translation translate_text(const std::string& text, const ChipPart* part = nullptr);

// The worst-case equation file: one statement for each of O0 to O14, every
// line within 80 characters counting its line end, built of operators,
// implied ANDs, groups, negations and conditionals, and as close to
// BUFFER_TOKENS tokens as the lines allow. For a part of --chip, when
// given, its operators go through all of the part's inputs, and a 16-bit
// part has a statement for O15 too.
std::string worst_case_text(const ChipPart* part = nullptr);

// Most tokens the store of a --chip run holds before EXEC_END.
constexpr unsigned CHIP_STORE_TOKENS = 65535;

// Long statements of the extended language for part: one for each output
// the worst case writes, of the worst case's pieces in the same mix (two
// operator pieces, then dense ones, in rounds), continued over lines of up
// to 1,000 characters, together as close to tokens tokens as the pieces
// come (exactly CHIP_STORE_TOKENS for the parts measured; the benchmarks
// check the count).
std::string long_statements_text(const ChipPart& part, unsigned tokens);

// Whole-chip test vectors: WHOLE_CHIP_VECTORS lines ": O7..O0=0xFF", each
// naming every data output and no input, so each one speaks about every
// address. All of them hold on the empty file's image and fail on nearly
// every address of the worst case's.
constexpr unsigned WHOLE_CHIP_VECTORS = 1000;
std::string whole_chip_vectors();

}  // namespace bench
