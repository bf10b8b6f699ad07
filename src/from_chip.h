// From a chip: the --decompile mode as a whole. A chip's dump, already
// read, becomes the equation file that gives it back (or, with --pla, the
// covers of its outputs in the Berkeley PLA format), with
//   - comment lines first: the dump's name, its size and CRC-32, the chip,
//     and "compiles to the same N bytes" once that is proven; then the type
//     line of a classic part ("/2716") or "; compile with --chip=27C512";
//     then one equation per output, O0 first (decompile.h), none for an
//     output that is 1 at every address;
//   - notes on standard error: a blank or all-zero dump, the address lines
//     no output depends on and what follows from that, the outputs that are
//     constant or equal to one input, and an equation that does not fit its
//     line or a file that does not hold the equations' tokens;
//   - the proof: the whole text translated by the ordinary translator, its
//     image computed and compared byte for byte with the dump, and its
//     warnings (those of --werror) checked to be none. Where the text cannot
//     be translated whole (an equation too long), each equation that fits is
//     checked on its own and each other one from its cover.
// The status is 0 only when the text is proven; a text that does not give
// the dump back is a fault of the tool, and is said to be one.
#pragma once

#include <cstdint>

#include "diagnostics.h"
#include "streams.h"

namespace from_chip {

// The part a dump is read as.
struct Part {
    const char* name;       // "2716", "27C512"
    std::uint32_t bytes;    // of its image
    unsigned inputs;        // address lines A0 .. A(inputs - 1)
    unsigned width;         // data bits, 8 or 16 (two bytes a word, low byte first)
    const char* type_line;  // "/2716" for a part with a classic type's image, else nullptr
};

struct Request {
    const std::uint8_t* dump;  // part.bytes bytes
    const char* dump_name;     // as given
    Part part;
    bool pla = false;                   // --pla: the covers instead of the equations
    DiagStyle diag = DiagStyle::PLAIN;  // --diag=gnu: "DUMP: note: TEXT"
};

struct Outcome {
    int status;       // the exit status
    bool proven;      // the text gives the dump back, without a warning
    bool fits;        // every equation fits its line, and the file their tokens
    unsigned tokens;  // the equations' tokens in the execution buffer
};

// Writes the equation file (or the PLA) on console.out and the notes and
// messages on console.err. Allocates.
Outcome decompile_dump(const Request& request, platform::Console& console);

}  // namespace from_chip
