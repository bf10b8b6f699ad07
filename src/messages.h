// Messages shared by every stage of the run: the exit statuses, the fatal
// stop that ends a failed run, and the software errors (internal faults).
// The texts of one stage's own messages stay with that stage.
#pragma once

#include <cstdint>

namespace platform {
class OutSink;
}

// Exit statuses.
constexpr int EXIT_COMPLETE = 0;
constexpr int EXIT_STOPPED = 1;

// Writes fatal_stop's line on err. Returns EXIT_STOPPED, the status with
// which the caller ends the process; nothing after it may run.
int fatal_stop(platform::OutSink& err);

// Writes message (a whole framed line), then fatal_stop's line. Returns
// EXIT_STOPPED.
int stop_with(platform::OutSink& err, const char* message);

// Tag: SOFTWARE_ERRORS. Each is a fault of the tool itself, never of the
// equations; its digit is what the user reports.
enum class SoftwareError : std::uint8_t {
    UNKNOWN_STATE = 1,        // the translator reached a state it has no table for
    NO_OPERAND = 2,           // a token that starts no operand where one must start
    NOT_WITHOUT_OPERAND = 3,  // '!' before a token that cannot be negated
    NO_ELSE = 4,              // a then part not followed by ':'
    UNSKIPPABLE = 5,          // a right operand that cannot be stepped over
    IMAGE_TOO_LARGE = 6,      // an EPROM size beyond the image's capacity
    STACK_MARK = 7,           // the operator stack holds a mark where none can be
};

// Writes "  ###  Software Error N" and its line end on err.
void put_software_error(platform::OutSink& err, SoftwareError code);
