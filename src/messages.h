// Messages: the exit statuses, the fatal stop that ends a failed run, every
// framed message ("  ###   ...  ###") of the tool, and the software errors
// (internal faults); the equation error codes and their messages. The
// unframed texts of the translator (the equation error report's layout, the
// overflow line) and of the checks stay with them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
class OutSink;
}

// Exit statuses.
constexpr int EXIT_COMPLETE = 0;
constexpr int EXIT_STOPPED = 1;

// Tag: MESSAGES. The framed messages of the command line, the translator,
// the evaluator and the run sequence, each a whole line, framed as two
// spaces, "###", three spaces, the text, two spaces, "###" (all but the help
// request's line and the evaluator's two, which have two spaces after the
// first "###").
namespace framed {
constexpr const char* CLOCK_NOT_SET = "  ###   System Clock not set.  ###\n";
constexpr const char* NO_FILENAME = "  ###   Equation filename not provided.  ###\n";
constexpr const char* MULTIPLE_EPROMS = "  ###   Multiple EPROMs selected.  ###\n";
constexpr const char* ASK_FOR_HELP = "\n    Enter   TAVILORN /?   for assistance.\n";
constexpr const char* NAME_TOO_LONG = "  ###   Equation filename too long.  ###\n";
constexpr const char* MULTIPLE_FILES = "  ###   Multiple equation files requested.  ###\n";
constexpr const char* NAME_IS_HEX = "  ###   Equation filename contains .HEX .  ###\n";
constexpr const char* NOT_FOUND = "  ###   Equation file cannot be found.  ###\n";
constexpr const char* NOT_OPENED = "  ###   Equation file cannot be opened.  ###\n";
constexpr const char* READ_FAILED = "  ###   Equation file cannot be read.  ###\n";
constexpr const char* NOT_CREATED = "  ###   .HEX file cannot be created.  ###\n";
constexpr const char* BIN_NOT_CREATED = "  ###   .BIN file cannot be created.  ###\n";
constexpr const char* HEX_IN_USE = "  ###   .HEX file is in use by another run.  ###\n";
constexpr const char* BIN_IN_USE = "  ###   .BIN file is in use by another run.  ###\n";
constexpr const char* SAME_IMAGE_FILE = "  ###   .HEX and .BIN files are the same file.  ###\n";
constexpr const char* NOT_WRITTEN = "  ###   .HEX file cannot be written.  ###\n";
constexpr const char* BIN_NOT_WRITTEN = "  ###   .BIN file cannot be written.  ###\n";
constexpr const char* NOT_CHECKED = "  ###   Warnings could not be checked.  ###\n";
constexpr const char* LISTING_NOT_WRITTEN = "  ###   Listing cannot be written.  ###\n";
constexpr const char* DECOMPILE_FAULT =
    "  ###   The equations found do not give the dump back: a fault of the tool.  ###\n";
constexpr const char* DECOMPILED_NOT_WRITTEN = "  ###   Equations cannot be written.  ###\n";
constexpr const char* OUT_OF_MEMORY = "  ###   Out of memory.  ###\n";
constexpr const char* EXEC_READ_ERROR = "  ###  Error reading Execution Buffer  ###\n";
constexpr const char* IMAGE_WRITE_ERROR = "  ###  Error while writing into Hex Buffer  ###\n";
constexpr const char* WARN_SEVERAL_CHIPS =
    "  ###   --warn cannot check a run of several chips: its warnings would speak of the first "
    "chip alone.  ###\n";
// A --verify of a run of several chips whose list does not name one dump a
// chip ("--verify takes one dump a chip, split by commas: 2 chips, 3 dumps
// given.", printf: the chips, the names), or is too long to keep.
constexpr const char* VERIFY_DUMP_COUNT =
    "  ###   --verify takes one dump a chip, split by commas: %u chips, %u dump%s given.  ###\n";
constexpr const char* VERIFY_DUMPS_TOO_LONG =
    "  ###   --verify's list of dumps is too long.  ###\n";
// The frame of a refused option's message, which is made from pieces:
// FRAME_OPEN, the text naming the option, FRAME_CLOSE.
constexpr const char* FRAME_OPEN = "  ###   ";
constexpr const char* FRAME_CLOSE = "  ###\n";
// The pieces of the message of a --chip that names no part: what of the
// name was not read, and the closest names of the table ("Unknown chip
// 27C5120: "0" after 27C512 is not understood; closest parts: 27C512,
// 27512, 27C010; --chip=list names them all.", "Unknown chip 27C999:
// "27C999" is no part number; closest parts: ...", "Unknown chip AT: no
// part number; --chip=list names the parts.").
constexpr const char* UNKNOWN_CHIP = "Unknown chip ";
constexpr const char* UNKNOWN_CHIP_AFTER = " after ";
constexpr const char* UNKNOWN_CHIP_NOT_READ = " is not understood";
constexpr const char* UNKNOWN_CHIP_NO_PART = " is no part number";
constexpr const char* UNKNOWN_CHIP_CLOSEST = "; closest parts: ";
constexpr const char* UNKNOWN_CHIP_ALL = "; --chip=list names them all.";
constexpr const char* UNKNOWN_CHIP_NO_NUMBER = "no part number; --chip=list names the parts.";
constexpr const char* UNKNOWN_CHIP_COUNT = "a count of chips is 2 to 4.";
// The count, one chip's bytes, ROM_CAPACITY (printf).
constexpr const char* UNKNOWN_CHIP_TOO_LARGE =
    "%u x %lu bytes are more than the %lu bytes of a run's images.";
// The pieces around a type argument given beside --chip
// ("--chip and /2764 both give the type.").
constexpr const char* CHIP_AND_TYPE = "--chip and ";
constexpr const char* CHIP_AND_TYPE_END = " both give the type.";
// The pieces around the name of a file an option reads that cannot be
// opened, and the reason ("Test vector file v.vec cannot be opened: no such
// file."; "Dump file chip.bin cannot be opened: is a directory.").
constexpr const char* VECTORS_NOT_OPENED = "Test vector file ";
constexpr const char* DUMP_NOT_OPENED = "Dump file ";
constexpr const char* PINS_NOT_OPENED = "Pins file ";
constexpr const char* NOT_OPENED_BECAUSE = " cannot be opened: ";
// The line of a --werror run that its warnings fail.
constexpr const char* WARNINGS_FAIL = "  ###   Warnings fail the run with --werror.  ###\n";
// The pieces of a dump --decompile reads as no part ("The dump holds 3000
// bytes, the size of no part: the nearest are 2048 and 4096.", "... 1 byte,
// the size of no part: the nearest is 2.", "The dump holds 4096 bytes; a
// 2716 holds 2048."), of its don't-cares ("The don't-care address 0x2000 is
// beyond the dump: it holds 8192 bytes."; "Option --dont-care takes address
// ranges such as 0x0800..0x0FFF,0x1F00, not 12-.") and of the options it
// refuses beside it ("Option --decompile cannot be combined with --bin.").
constexpr const char* DUMP_HOLDS = "The dump holds ";
constexpr const char* DUMP_OF_NO_PART = ", the size of no part: the nearest ";
constexpr const char* DONT_CARE_BEYOND = "The don't-care address ";
constexpr const char* DONT_CARE_RANGES =
    "Option --dont-care takes address ranges such as 0x0800..0x0FFF,0x1F00, not ";
constexpr const char* DONT_CARE_WITHOUT_DECOMPILE = "Option --dont-care needs --decompile.";
constexpr const char* DECOMPILE_WITH = "Option --decompile cannot be combined with ";
constexpr const char* PLA_WITHOUT_DECOMPILE = "Option --pla needs --decompile.";
// --pins names the equations, which --pla does not write.
constexpr const char* PINS_WITHOUT_DECOMPILE = "Option --pins needs --decompile.";
constexpr const char* PINS_WITH_PLA = "Option --pins cannot be combined with --pla.";
constexpr const char* DECOMPILE_NAME = "Option --decompile takes no equation file name: ";
}  // namespace framed

// Writes fatal_stop's line on err. Returns EXIT_STOPPED, the status with
// which the caller ends the process; nothing after it may run.
int fatal_stop(platform::OutSink& err);

// Writes message (a whole framed line), then fatal_stop's line. Returns
// EXIT_STOPPED.
int stop_with(platform::OutSink& err, const char* message);

// Writes the framed line of before, name (its name_size bytes, or up to its
// NUL) and after, then fatal_stop's line: the refusals made of pieces.
// Returns EXIT_STOPPED.
int stop_framed(platform::OutSink& err, const char* before, const char* name, std::size_t name_size,
                const char* after);
int stop_framed(platform::OutSink& err, const char* before, const char* name, const char* after);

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

// ---- Equation errors --------------------------------------------------------
enum EquationError : std::uint8_t {
    ERR_NON_DIGIT = 0,
    ERR_NUMBER_TOO_LARGE = 1,
    ERR_MISSING_OPEN = 2,
    ERR_MISSING_CLOSE = 3,
    ERR_MISSING_IF = 4,
    ERR_ILLEGAL_CHARACTER = 5,
    ERR_DUPLICATE_OUTPUT = 6,
    ERR_LINE_TOO_LONG = 7,
    // The extended language of --chip runs.
    ERR_UNKNOWN_NAME = 8,
    ERR_NAME_TOO_LONG = 9,
    ERR_NAME_TAKEN = 10,
    ERR_RESERVED_WORD = 11,
    ERR_BAD_DECLARATION = 12,
    ERR_FIELD_OPERAND = 13,
    ERR_VALUE_TOO_WIDE = 14,
    ERR_BAD_VALUE = 15,
    ERR_LET_ITSELF = 16,
    ERR_VALUE_TWICE = 17,
    ERR_TABLE_OPEN = 18,
    ERR_TOO_DEEP = 19,
    ERR_NAMES_FULL = 20,
    ERR_NOT_OUTPUT = 21,
    ERR_NOT_INPUT = 22,
};
constexpr std::size_t EQUATION_ERROR_COUNT = 23;
// Tag: EQUATION_ERRORS. The message of each EquationError, by its value.
extern const char* const equation_error_message[EQUATION_ERROR_COUNT];
