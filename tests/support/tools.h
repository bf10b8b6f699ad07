// Tests that need a program the host may lack (srecord, binutils, Python's
// intelhex, faketime) are skipped where it is missing, except where the
// environment holds TAVILORN_REQUIRE_TOOLS=1, as CI sets it: there a missing
// program fails the test, so that a run that could not check a HEX file or
// a clock case never passes for one that did.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tools {

#ifndef _WIN32
// The full path of a command found on PATH, empty when there is none.
inline std::string find_on_path(const char* command) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::filesystem::path candidate = std::filesystem::path(dir) / command;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}
#endif

// TAVILORN_REQUIRE_TOOLS is set to 1.
inline bool required() {
    const char* value = std::getenv("TAVILORN_REQUIRE_TOOLS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace tools

// Ends the test where present is false: a failure where tools are
// required, else a skip. what names the missing program.
#define SKIP_UNLESS_INSTALLED(present, what)                                                     \
    do {                                                                                         \
        if (!(present)) {                                                                        \
            if (tools::required()) {                                                             \
                FAIL() << what << " is not installed, and TAVILORN_REQUIRE_TOOLS=1 requires it"; \
            }                                                                                    \
            GTEST_SKIP() << what << " is not installed";                                         \
        }                                                                                        \
    } while (false)
