#include <cstdio>

#include "driver.h"
#include "platform.h"

namespace {
WorkArea work;  // the one work area of the run, static as the tool requires
}

int main(int argc, char** argv) {
    platform::StreamSink out(stdout);
    platform::StreamSink err(stderr);
    platform::Console console{out, err};
    char now[26];
    platform::local_time_text(now);
    int status = tool_main(work, argc - 1, argv + 1, now, console);
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}
