// The exact texts the tool writes that tests, fuzz targets and benchmarks
// hold it to, in one table. They are written out here on purpose rather than
// taken from the tool's sources, so that a changed message shows as a
// failure instead of changing the expectation with it.
#pragma once

#include <cstddef>
#include <string>

namespace expected {

// ---- Framed messages, each a whole line on standard error -------------------
// Tag: MESSAGES. As src/messages.h writes them.
inline const std::string FATAL = "  ###     Error Terminates Operation.  ###\n";
inline const std::string NOT_FOUND = "  ###   Equation file cannot be found.  ###\n";
inline const std::string READ_FAILED = "  ###   Equation file cannot be read.  ###\n";
inline const std::string NOT_WRITTEN = "  ###   .HEX file cannot be written.  ###\n";
inline const std::string HEX_IN_USE = "  ###   .HEX file is in use by another run.  ###\n";
inline const std::string LISTING_NOT_WRITTEN = "  ###   Listing cannot be written.  ###\n";
inline const std::string DECOMPILE_FAULT =
    "  ###   The equations found do not give the dump back: a fault of the tool.  ###\n";
inline const std::string DECOMPILED_NOT_WRITTEN = "  ###   Equations cannot be written.  ###\n";
inline const std::string OUT_OF_MEMORY = "  ###   Out of memory.  ###\n";
inline const std::string EXEC_READ_ERROR = "  ###  Error reading Execution Buffer  ###\n";
inline const std::string IMAGE_WRITE_ERROR = "  ###  Error while writing into Hex Buffer  ###\n";

// ---- Software errors, by their digit --------------------------------------------
inline const std::string SOFTWARE_ERROR_PREFIX = "  ###  Software Error ";
inline const std::string& software_error(unsigned digit) {
    static const std::string lines[] = {
        "",
        "  ###  Software Error 1\n",
        "  ###  Software Error 2\n",
        "  ###  Software Error 3\n",
        "  ###  Software Error 4\n",
        "  ###  Software Error 5\n",
        "  ###  Software Error 6\n",
        "  ###  Software Error 7\n",
    };
    return lines[digit < sizeof lines / sizeof lines[0] ? digit : 0];
}

// ---- Equation errors ----------------------------------------------------------------
// The messages in the order of their codes; the doubled and trailing spaces
// are part of them.
inline const std::string EQUATION_ERRORS[] = {
    "unexpected non-digit",
    "Addr # too large",
    "missing  (  ",
    "missing  )  ",
    "missing  ?  in conditional",
    "illegal character",
    "duplicate equation for Output",
    "read too many chars in equation",
    // The extended language of --chip runs.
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
inline const std::string REPORT_LINE = "  Error in equation: ";

// One equation error's report: the line as read so far, width spaces and
// the marker byte under the offending character, then the message.
inline std::string equation_report(const std::string& echo, int width, const std::string& message) {
    return "\n " + echo + "\n" + std::string(static_cast<std::size_t>(width), ' ') + "\x17\n" +
           REPORT_LINE + message + "\n";
}

// Not framed: the translator's overflow message.
inline const std::string EXEC_OVERFLOW = "Error: too many chars in all equations combined.\n";

// ---- Standard output ------------------------------------------------------------------
inline const std::string BANNER =
    "\n            COMBINATIONAL LOGIC in EPROM Program           Rev 2.0\n"
    "                                                            2 Jan 1992\n";

}  // namespace expected
