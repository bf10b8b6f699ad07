// Driver: start-up and the command line, the equation and HEX files, and
// the run sequence, which hands the work area down the pipeline once:
// translation -> listing -> ROM image -> HEX file.
#pragma once

#include "diagnostics.h"
#include "workarea.h"

namespace platform {
class ByteSource;
class TextReader;
class OutSink;
class HexSink;
struct Console;
}  // namespace platform

constexpr std::size_t NAME_ARGUMENT_LIMIT = 12;

// The clock test on a 26-character ctime text: false for the years it refuses
// (second digit not '0' and last two digits 80 to 90).
bool clock_accepted(const char* ctime_text);

// Writes the banner, with which the standard output of every run that
// passes the clock test begins. Returns false if the write failed.
bool put_banner(platform::OutSink& out);

// The entry routine: clock test, banner, command line, files, run sequence.
// Returns the exit status. ctime_text is the host's local time.
int tool_main(WorkArea& work, int argc, const char* const* argv, const char* ctime_text,
              platform::Console& console);

// What the options add to one run, with the files they use; the default is
// the plain run.
struct RunExtras {
    DiagStyle diag = DiagStyle::PLAIN;          // --diag
    const char* equation_name = nullptr;        // as found on disk, for the editors' lines
    platform::HexSink* bin = nullptr;           // --bin: the BIN file, created empty
    bool sum = false;                           // --sum
    platform::TextReader* warn_text = nullptr;  // --warn: the equation file read again
    bool werror = false;                        // --werror: a warning fails the run
    platform::TextReader* vectors = nullptr;    // --test: the vector file
    const char* vectors_name = nullptr;         //   as given
    platform::ByteSource* dump = nullptr;       // --verify: the dump; no HEX is written
    const char* dump_name = nullptr;            //   as given
};

// The run sequence, from translation to the written HEX file (and BIN file).
// Returns the exit status; the HEX and BIN files are left empty after every
// failure. With a dump (--verify) the image is compared with it instead of
// written, and the status is 0 only when every byte matches.
int run_sequence(WorkArea& work, platform::TextReader& equations, platform::HexSink& hex,
                 platform::Console& console, const RunExtras& extras = RunExtras{});
