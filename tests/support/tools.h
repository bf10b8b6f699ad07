// Tests that need a program the host may lack (srecord, binutils, Python's
// intelhex, faketime) are skipped where it is missing, except where the
// environment holds TAVILORN_REQUIRE_TOOLS=1, as CI sets it: there a missing
// program fails the test, so that a run that could not check a HEX file or
// a clock case never passes for one that did.
#pragma once

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace tools {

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
