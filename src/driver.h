// Driver: start-up and the command line, the equation and HEX files, and
// the run sequence, which hands the work area down the pipeline once:
// translation -> listing -> ROM image -> HEX file.
#pragma once

#include "workarea.h"

namespace platform {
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

// The run sequence, from translation to the written HEX file. Returns the
// exit status; the HEX file is left empty after every failure.
int run_sequence(WorkArea& work, platform::TextReader& equations, platform::HexSink& hex,
                 platform::Console& console);
