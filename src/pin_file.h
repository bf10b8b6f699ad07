// Pin file: the PIN and FIELD declarations of an equation file, for
// --decompile --pins=FILE, which writes a dump's equations in those names.
// The file is read line by line with the translator's declaration reader
// (declarations.h): a line whose first word is PIN or FIELD (any case) is
// read as the translator reads it; every other line (LETs, equations,
// tables, comments, directives) is skipped. A faulty declaration is
// reported as the translator reports an equation error, its place first
// ("PINS.EQU:3:10: error: malformed declaration"), then the line echoed,
// the marker under the fault and "  Error in equation: TEXT"; every line is
// read before the caller stops. Allocates.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "declarations.h"
#include "names.h"
#include "streams.h"
#include "text.h"

namespace pin_file {

// The declarations read.
struct Pins {
    std::unique_ptr<NameTable> names;  // as the translator leaves them after the lines
    // The text of each name's declaration line as it stands in the file,
    // its line end and trailing blanks left off (comments kept), by the
    // name's index.
    std::vector<Text> lines;
};

// What reading came to.
struct PinsRead {
    bool read;        // without a fault or a read error
    unsigned errors;  // declarations reported
};

// Reads the declarations of source, the file `name` (as given: reports
// write it printable), whose lines may name the lines within limits. Each
// fault is reported on err; a read error is "NAME: error: cannot be read".
PinsRead read_pins(platform::ByteSource& source, const char* name, const LineLimits& limits,
                   Pins& pins, platform::OutSink& err);

}  // namespace pin_file
