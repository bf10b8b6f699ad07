// Messages: the fatal stop line and the software error line.
#include "messages.h"

#include <cstring>

#include "streams.h"

namespace {

// Tag: MESSAGES. fatal_stop's line has five spaces after the first "###".
constexpr const char* FATAL_LINE = "  ###     Error Terminates Operation.  ###\n";
constexpr const char* SOFTWARE_ERROR_PREFIX = "  ###  Software Error ";

}  // namespace

int fatal_stop(platform::OutSink& err) {
    platform::put_text(err, FATAL_LINE);
    return EXIT_STOPPED;
}

int stop_with(platform::OutSink& err, const char* message) {
    platform::put_text(err, message);
    return fatal_stop(err);
}

int stop_framed(platform::OutSink& err, const char* before, const char* name, std::size_t name_size,
                const char* after) {
    platform::put_text(err, framed::FRAME_OPEN);
    platform::put_text(err, before);
    err.write(name, name_size);
    platform::put_text(err, after);
    platform::put_text(err, framed::FRAME_CLOSE);
    return fatal_stop(err);
}

int stop_framed(platform::OutSink& err, const char* before, const char* name, const char* after) {
    return stop_framed(err, before, name, std::strlen(name), after);
}

void put_software_error(platform::OutSink& err, SoftwareError code) {
    platform::put_text(err, SOFTWARE_ERROR_PREFIX);
    const char tail[2] = {static_cast<char>('0' + static_cast<int>(code)), '\n'};
    err.write(tail, sizeof tail);
}

// Tag: EQUATION_ERRORS. Indexed by EquationError; the doubled and trailing
// spaces of codes 2 and 3 are part of the messages.
const char* const equation_error_message[EQUATION_ERROR_COUNT] = {
    "unexpected non-digit",
    "Addr # too large",
    "missing  (  ",
    "missing  )  ",
    "missing  ?  in conditional",
    "illegal character",
    "duplicate equation for Output",
    "read too many chars in equation",
    "undeclared name",
    "name longer than 31 characters",
    "name or line declared twice",
    "reserved word where a name is expected",
    "malformed declaration",
    "a field is no operand: match it with  :",
    "value wider than the field",
    "malformed number or range",
    "LET uses itself",
    "value named twice in the table",
    "TABLE without END",
    "nested too deeply",
    "too many names, LET tokens or table rows",
    "not an output: only an output or its name stands before  =",
    "an output where an input is expected",
};
