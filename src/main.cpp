// Main: the process around one run of the tool: the guard, the standard streams, the clock.
#include <cstdio>

#include "driver.h"
#include "host.h"
#include "messages.h"

namespace {
WorkArea work;  // the one work area of the run, static as the tool requires
}

int main(int argc, char** argv) {
    // First of all, before any file is opened (the clock's zone file
    // included): a closed standard descriptor must not become a file's.
    if (!platform::guard_process()) return EXIT_STOPPED;
    platform::StreamSink out(stdout);
    // Standard output goes out before every message, so that a log taking
    // both streams reads in the order of the run.
    platform::StreamSink err(stderr, &out);
    platform::Console console{out, err};
    char now[26];
    platform::local_time_text(now);
    int status = tool_main(work, argc - 1, argv + 1, now, console);
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}
