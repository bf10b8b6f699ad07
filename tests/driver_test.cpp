// The driver: the clock test that refuses a clock that was never set.
#include "driver.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The rows sit on both edges of each refused span: 1979 passes, 1980 and 1990 fail, 1991 passes,
// and likewise around 2180 and 2190, while 2080 and 2090 pass.
TEST(Clock, RefusesTheYearsItShould) {
    struct Case {
        const char* year;
        bool accepted;
    } cases[] = {
        {"1970", true},  {"1975", true}, {"1979", true}, {"1980", false}, {"1985", false},
        {"1990", false}, {"1991", true}, {"1999", true}, {"2026", true},  {"2080", true},
        {"2085", true},  {"2090", true}, {"2179", true}, {"2180", false}, {"2185", false},
        {"2190", false}, {"2191", true},
    };
    for (const Case& c : cases) {
        char text[27] = "Wed Jun 30 21:49:08 ";
        // The prefix is 20 characters, so the year starts at offset 20, as in asctime's layout;
        // four digits, newline and terminator take 6 of the 7 bytes left.
        std::snprintf(text + 20, 7, "%s\n", c.year);
        EXPECT_EQ(clock_accepted(text), c.accepted) << c.year;
    }
}

}  // namespace
