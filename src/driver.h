// Driver: the process's run of the tool: the options, the clock test, the
// banner, the argument loop, the equation file and the image files, then the
// run sequence (run.h) on them.
#pragma once

#include <cstddef>

#include "workarea.h"

struct CheckStores;

namespace platform {
struct Console;
}  // namespace platform

constexpr std::size_t NAME_ARGUMENT_LIMIT = 12;

// The clock test on a 26-character ctime text: false for the years it refuses
// (second digit not '0' and last two digits 80 to 90).
bool clock_accepted(const char* ctime_text);

// The entry routine: clock test, banner, command line, files, run sequence
// on work and stores. Returns the exit status. ctime_text is the host's
// local time.
int tool_main(WorkArea& work, CheckStores& stores, int argc, const char* const* argv,
              const char* ctime_text, platform::Console& console);
