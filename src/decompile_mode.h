// Decompile mode: --decompile as a whole. A chip's dump becomes the
// equation file that gives it back (or, with --pla, the covers of its
// outputs in the Berkeley PLA format, each output in its cheaper polarity
// and the GAL cells they fit in the notes; with --pla-shared, a cover of
// all outputs that shares products), with
//   - comment lines first: the dump's name, its size and CRC-32, where a
//     HEX dump's records end when they end below the part, the chip, and
//     "compiles to the same N bytes" once that is proven; then the type
//     line of a classic part ("/2716") or "; compile with --chip=27C512";
//     then one equation per output, O0 first (equation_search.h), none for an
//     output that is 1 at every address;
//   - notes on standard error: a blank or all-zero dump, the address lines
//     no output depends on and what follows from that, the outputs that are
//     constant or equal to one input, and an equation that does not fit its
//     line or a file that does not hold the equations' tokens;
//   - the proof: the whole text translated by the ordinary translator, its
//     image computed and compared byte for byte with the dump, and its
//     warnings (those of --werror) checked to be none where the warnings
//     read the run (the classic types'). Where the text cannot be
//     translated whole (an equation too long), each equation that fits is
//     checked on its own and each other one from its cover.
// The status is 0 only when the text is proven; a text that does not give
// the dump back is a fault of the tool, and is said to be one. The tokens
// of an equation are the translator's own count (measure).
#pragma once

#include <cstdint>

#include "chips.h"
#include "diagnostics.h"
#include "streams.h"
#include "text.h"

struct WorkArea;
class TranslationObserver;

namespace pin_file {
struct Pins;
}

namespace decompile_mode {

// What is asked of --decompile.
struct DecompileRequest {
    const char* dump_name;              // as given
    const ChipPart* part = nullptr;     // the part the dump is read as: --chip or a type
                                        // argument; run_decompile chooses it by the dump's
                                        // size where it is nullptr
    bool pla = false;                   // --pla: the covers instead of the equations
    DiagStyle diag = DiagStyle::PLAIN;  // --diag=gnu: "DUMP: note: TEXT"
    bool by_size = false;               // part was chosen by the dump's size, none given
    // A HEX dump whose records end below the part's size (programmers leave
    // out erased records): where they end, its highest address + 1 (0: no
    // record gives a byte); every address from there on reads 0xFF.
    bool ends_short = false;
    std::uint32_t records_end = 0;
    // A PROM, a dump smaller than a 2716 read by its size: its bytes (a power
    // of two from 2 to 1024), over A0..A(n-1); the part (a 2716) holds
    // copies of it one after the other, and dump has the part's bytes. 0 for
    // a dump of the part's size.
    std::uint32_t prom_bytes = 0;
    // --dont-care as given, "0x0800..0x0FFF,0x1F00": read by run_decompile
    // into dont_care.
    const char* dont_care_ranges = nullptr;
    // The bytes that do not matter, as the dump's (part.bytes of them, a
    // PROM's repeated as its bytes are): 0xFF at a don't-care address, else 0;
    // nullptr for none. The search may give those bits any value, and the
    // proof does not compare them.
    const std::uint8_t* dont_care = nullptr;
    bool pla_shared = false;  // --pla-shared: one PLA whose outputs share products
    // --pins=FILE: the file's name as given and its bytes, read by
    // run_decompile into pins once the part is known.
    const char* pins_name = nullptr;
    platform::ByteSource* pins_source = nullptr;
    // The declarations the equations are written in (an active-low output
    // name's equation of its asserted level, an active-low input name for
    // the negated line, a product's literals on a field's lines as a match
    // where that is shorter), in the extended language, the declarations
    // they use before them; nullptr for the lines' own names.
    const pin_file::Pins* pins = nullptr;
};

// What the mode came to, for a host that shows more than the status (the
// browser page).
struct DecompileOutcome {
    int status;            // the exit status
    const ChipPart* part;  // the part the dump was read as; nullptr when the dump was
                           // not read or its size fits no part (and then the rest is
                           // false, false, 0)
    bool proven;           // the text gives the dump back, without a warning
    bool fits;             // every equation fits its line, and the file their tokens
    unsigned tokens;       // the equations' tokens in the execution buffer
    bool extended;         // the text is in the extended language of --chip runs
};

// Decompiles the dump, request.part->bytes bytes read as request.part
// (which must be given): writes the equation file (or the PLA) on
// console.out and the notes and messages on console.err. Allocates.
// `instead`, when given, is the text proven and written in place of the one
// found, where every equation found fits its line (the type line and the
// equations, each line with its end): the seam by which the proof is tested
// on a text known to be wrong. Every run passes none.
DecompileOutcome decompile_dump(const std::uint8_t* dump, const DecompileRequest& request,
                                platform::Console& console, const Text* instead = nullptr);

// The part a dump of that many bytes is read as when none is given: 2716,
// 2732, 2764, 27128, 27256, 27C512, 27C010, 27C020, 27C040, 27C080 (a 16-bit
// part only when given); nullptr for any other size.
const ChipPart* part_of_size(unsigned long long bytes);

// The whole mode on the dump, open: read as --verify reads a dump (its
// errors reported on console.err), its size checked against the part given
// or its part chosen by its size ("  ###   The dump holds 3000 bytes, the
// size of no part: the nearest are 2048 and 4096.  ###", "  ###   The dump
// holds 4096 bytes; a 2716 holds 2048.  ###", each then fatal_stop's line),
// its don't-cares read and checked to lie in it ("  ###   The don't-care
// address 0x2000 is beyond the dump: it holds 8192 bytes.  ###"), then
// decompile_dump. A binary dump's size is its length, and must be the
// part's. A HEX dump's is its highest address + 1: with a part given it may
// be less (a dump that leaves out its trailing erased records is read as the
// part, the rest 0xFF); without one, the smallest part of part_of_size that
// holds it is read. Without a part, a dump smaller than a 2716 is a PROM
// (prom_bytes): a binary one of a power of two from 2 bytes, a HEX one whose
// highest address + 1 rounded up to a power of two is below 2 KiB.
DecompileOutcome run_decompile(platform::ByteSource& dump, const DecompileRequest& request,
                               platform::Console& console);

// What the translator makes of a text.
struct Measured {
    bool translated;  // without an error or a message
    unsigned tokens;  // the tokens its statements took: exec_index growth
};

// Translates text (whole lines, each with its line end) with the real
// translator in scratch, which it resets first, and counts the tokens it
// took: as the run of `tavilorn --chip=PART` does where part is given, else
// as a run without a type argument (the text's type line choosing the
// type). An observer, when given, is told of what the translator reads.
Measured measure(WorkArea& scratch, const Text& text, const ChipPart* part = nullptr,
                 TranslationObserver* observer = nullptr);

}  // namespace decompile_mode
