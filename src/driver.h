// Driver: the work area, start-up and the command line, the run sequence
// that computes the ROM image, and the single fatal stop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "translate.h"

namespace platform {
class TextReader;
class HexSink;
class OutSink;
struct Console;
}  // namespace platform

constexpr std::size_t ROM_CAPACITY = 32768;   // the largest EPROM, a 27256
constexpr std::uint8_t IMAGE_GUARD = 'Z';     // behind the last address in use
constexpr std::uint8_t ERASED = 0xFF;
constexpr std::uint16_t EPROM_UNCHOSEN = 0xFFFF;
constexpr std::uint16_t EPROM_DEFAULT = 8192; // the 2764
constexpr std::size_t INPUT_COUNT = 15;       // A0..A14
constexpr std::size_t FILE_NAME_SIZE = 17;    // 12 characters, ".EQU"/".HEX", NUL
constexpr std::size_t NAME_ARGUMENT_LIMIT = 12;

// The whole state of one run. Static in the tool; a test builds a fresh one.
struct WorkArea {
    std::uint8_t exec_buffer[EXEC_BUFFER_SIZE];  // marker, statements, EXEC_END
    std::uint8_t exec_guard[EXEC_GUARD_SIZE];    // directly behind index 1496
    std::uint16_t exec_index;                    // shared position in exec_buffer
    std::uint8_t rom_image[ROM_CAPACITY + 1];    // the "Hex Buffer" and its guard
    std::int16_t input_values[INPUT_COUNT];      // levels of A0..A14 at one address
    std::uint16_t eprom_size;                    // bytes; EPROM_UNCHOSEN until chosen
    std::uint16_t error_flags;                   // FLAG_EQUATION_ERROR, FLAG_EXEC_OVERFLOW
    char title_text[TITLE_SIZE];                 // first title line, its line end kept
    char line_buffer[LINE_BUFFER_SIZE];          // the current line, 7-bit, line end kept
    std::uint16_t line_length;                   // characters in line_buffer
    char file_name[FILE_NAME_SIZE];              // equation file's name, later the HEX file's
};

// Exit statuses.
constexpr int EXIT_COMPLETE = 0;
constexpr int EXIT_STOPPED = 1;

// Writes fatal_stop's line on err. Returns EXIT_STOPPED, the status with
// which the caller ends the process; nothing after it may run.
int fatal_stop(platform::OutSink& err);

// The clock test on a 26-character ctime text: false for the years it refuses
// (second digit not '0' and last two digits 80 to 90).
bool clock_accepted(const char* ctime_text);

// The initial settings, in their order.
void initial_settings(WorkArea& work);

// The entry routine: clock test, banner, command line, files, run sequence.
// Returns the exit status. ctime_text is the host's local time.
int tool_main(WorkArea& work, int argc, const char* const* argv, const char* ctime_text,
              platform::Console& console);

// The run sequence, from translation to the written HEX file. Returns the
// exit status; the HEX file is left empty after every failure.
int run_sequence(WorkArea& work, platform::TextReader& equations, platform::HexSink& hex,
                 platform::Console& console);

// Fills the ROM image for every address and checks it. Returns false after
// "Error reading Execution Buffer" or "Error while writing into Hex Buffer".
// A buffer that passes exec_buffer_well_formed is evaluated with
// evaluate_addresses_wide, any other with evaluate_each_address.
bool compute_rom_image(WorkArea& work, platform::OutSink& err);

// The two ways of evaluating every address into an erased image with its
// guard in place; compute_rom_image does the rest.
//
// The per-address walk. Returns false after "Error reading Execution
// Buffer", which ends the loop at once; end_index is where every walk must
// end (exec_index right after translation).
bool evaluate_each_address(WorkArea& work, std::uint16_t end_index, platform::OutSink& err);
//
// The same image for a well-formed buffer, many addresses at a time; leaves
// exec_index and input_values as the last walk would. Returns false, with
// the image untouched, when the buffer does not compile or eprom_size is not
// a multiple of WIDE_ADDRESSES.
bool evaluate_addresses_wide(WorkArea& work);
