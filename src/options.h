// Options: the arguments that begin with "--", taken out of the command line
// before the argument loop sees the rest. Without options the run is the
// plain run, byte for byte.
#pragma once

#include "diagnostics.h"

namespace platform {
class OutSink;
}

struct ChipPart;

// What the options ask for; the defaults are the plain run.
struct Options {
    bool help = false;                     // --help: the usage, nothing else
    bool version = false;                  // --version: the version line, nothing else
    bool bin = false;                      // --bin: NAME.BIN beside NAME.HEX
    bool sum = false;                      // --sum: the image's checksum line
    DiagStyle diag = DiagStyle::PLAIN;     // --diag=plain|gnu
    const char* test_file = nullptr;       // --test=FILE: test vectors
    const char* verify_file = nullptr;     // --verify=DUMP: compare a chip read back
    bool warn = false;                     // --warn: warnings and notes after the listing
    bool werror = false;                   // --werror: a warning fails the run (implies --warn)
    const char* chip_name = nullptr;       // --chip=NAME as given, "list" included
    const ChipPart* chip = nullptr;        // --chip=NAME: its part (chips.h); nullptr for list
    unsigned chip_count = 1;               // --chip=2x28C16: chips of the part side by side
    bool chip_list = false;                // --chip=list: the table of parts, nothing else
    const char* decompile_file = nullptr;  // --decompile=DUMP: the equations of a chip's dump
    bool pla = false;                      // --pla: with --decompile, the covers as a PLA
    const char* dont_care = nullptr;       // --dont-care=RANGES: with --decompile, the
                                           // addresses whose bytes do not matter
    bool pla_shared = false;               // --pla-shared: a PLA whose outputs share products
    const char* pins = nullptr;            // --pins=FILE: with --decompile, the names of
                                           // FILE's PIN and FIELD lines
};

// Walks the command line in order, telling options from the arguments of
// the argument loop: an argument that begins with "--" and contains no "/?"
// is an option, and so is the separate value that follows an option that
// takes one ("--test FILE"); "--" alone ends the options, and is itself
// neither. Holds no copy of the arguments.
class ArgumentWalk {
public:
    ArgumentWalk(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

    // The next argument for the argument loop, skipping every option;
    // nullptr after the last.
    const char* next_plain();

    // The next option: its whole argument and its value (the text after
    // its first '=', else its separate value; nullptr when it has none).
    // False after the last. Skips the arguments for the argument loop.
    bool next_option(const char*& option, const char*& value);

private:
    enum class Kind : unsigned char { PLAIN, OPTION, END_OF_OPTIONS };

    // What argument i is; for an option that takes a separate value,
    // value_at is the value's index (-1 when there is none).
    Kind classify(int i, int& value_at) const;

    int argc_;
    const char* const* argv_;
    int next_ = 0;               // index of the next argument to look at
    bool options_over_ = false;  // "--" has been passed
};

// Takes every option of the command line into options. Returns true when
// all are valid; otherwise writes one framed message naming the first bad
// one, then fatal_stop's line, on err, and returns false. Beside
// --decompile only --chip, --pla, --pla-shared, --dont-care, --pins and
// --diag are valid (the first other one is named: "Option --decompile
// cannot be combined with --bin."), --pla, --pla-shared, --dont-care and
// --pins only beside --decompile ("Option --pla needs --decompile."), and
// --pla, --pla-shared and --pins one at most ("Option --pla cannot be
// combined with --pla-shared."). The ranges of --dont-care are read here
// (address_ranges.h); whether they lie in the dump is for the dump's
// reading to say.
bool take_options(int argc, const char* const* argv, Options& options, platform::OutSink& err);

// Writes the usage of --help on out.
void put_usage(platform::OutSink& out);

// Writes the line of --version on out.
void put_version(platform::OutSink& out);
