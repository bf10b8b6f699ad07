// Test vectors: a text file of claims about the ROM image, each one line
// "inputs : outputs", checked against the image the equations gave. A
// vector fixes some address lines and names some outputs; it claims those
// outputs at every address of the chip that matches. This module owns the
// vector file's grammar, its error reports, the check of the image (bit
// planes of the image, 64 addresses to a word, built once per file) and the
// totals line.
#pragma once

#include <cstdint>

#include "streams.h"
#include "workarea.h"

// Longest vector line, its line end not counted; a longer line is an error
// of the vector file.
constexpr unsigned VECTOR_LINE_LIMIT = 255;

// What checking a vector file found.
struct VectorTotals {
    unsigned passed;  // well-formed vectors that hold at every matching address
    unsigned failed;  // well-formed vectors that fail at one address or more
    unsigned errors;  // malformed lines, and a read error of the file
};

// Reads every line of the vector file and checks each well-formed vector
// against the first eprom_size bytes of rom_image: eprom_size one of the
// EPROM_TYPES sizes in a classic run, the part's bytes in a --chip run
// (chips.h). A vector names the chip's address inputs and data outputs
// (O0..O15 on a 16-bit part); an address is the one the inputs see, a word
// address on a 16-bit part, whose word is its low byte (O0..O7) at the
// even byte address and its high byte behind it. Every malformed line is reported, in file order, as
// "FILE:LINE:COLUMN: error: TEXT" on err and counted in errors; the file is
// read to its end all the same and every well-formed vector is checked.
// Each failing vector gets "FILE:LINE: On is V at 0xAAAA, expected E (F of M
// matching addresses fail)" on err: the lowest failing address (at least
// four hexadecimal digits, five on the parts above 64K addresses), the
// first output the vector names that is wrong there. file is the path as given.
// Allocates nothing; not reentrant (the image's bit planes are static).
VectorTotals check_vectors(const WorkArea& work, platform::TextReader& vectors, const char* file,
                           platform::OutSink& err);

// True when the image may be written: no vector failed and the file had
// no error.
constexpr bool vectors_passed(const VectorTotals& totals) {
    return totals.failed == 0 && totals.errors == 0;
}

// Writes "  Test vectors: P passed, F failed" and a line end on out; the
// counts are those of the well-formed vectors. False when the write failed.
bool put_vector_totals(platform::OutSink& out, const VectorTotals& totals);
