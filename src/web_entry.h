// Web entry: the run driven from memory, for the browser page (the core
// built as a WebAssembly module) and for any host that has no files. It owns
// the run's fixed buffers: the equation text handed in, what the run writes
// on standard output and standard error, the HEX file, the places of the
// equation errors and the checksum line. A run here is the command line's run
// of the same text: the banner, then the run sequence with the type that a
// "/27xx" argument would choose; the clock test and the files are left out.
//
// Plain C functions, so that a WebAssembly host can call them by name; every
// pointer they return points into this module's static buffers and stays
// valid, with the same contents, until the next run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
struct Console;
}

// Capacities of the buffers.
constexpr std::size_t WEB_INPUT_CAPACITY = 1u << 20;      // the equation text
constexpr std::size_t WEB_AUX_INPUT_CAPACITY = 1u << 18;  // a dump or test vectors
constexpr std::size_t WEB_STDOUT_CAPACITY = 16384;        // banner and listing
constexpr std::size_t WEB_STDERR_CAPACITY = 65536;        // every message of a run
// A 27256's HEX file: 1024 records of 32 bytes (77 characters each) and the
// end record (13 characters).
constexpr std::size_t WEB_HEX_CAPACITY = 32768 / 32 * 77 + 13;
constexpr std::size_t WEB_ERROR_PLACE_LIMIT = 1024;  // equation errors whose place is kept
constexpr std::size_t WEB_CHECKSUM_LINE_SIZE = 80;

// web_run's status when it did not run: a type index out of range.
constexpr int WEB_NOT_RUN = -1;

// Bits of web_truncated(): which captures dropped bytes beyond their capacity.
constexpr unsigned WEB_STDOUT_TRUNCATED = 1u;
constexpr unsigned WEB_STDERR_TRUNCATED = 2u;
constexpr unsigned WEB_PANE_TRUNCATED = 4u;

// Writes the checksum line of an image into line (size bytes, at least
// WEB_CHECKSUM_LINE_SIZE): "  Checksum: 0xHHHH (sum of N bytes), CRC-32:
// 0xHHHHHHHH", without a line end. The checksum is the sum of the bytes
// modulo 65536, the CRC the one zlib computes; hexadecimal digits are upper
// case. Returns false, with line empty, when size is too small.
bool format_checksum_line(const std::uint8_t* bytes, std::size_t count, char* line,
                          std::size_t size);

// Empties the pane captures (web_pane_stdout, web_pane_stderr) and returns
// the console that writes into them, for a further check run from here.
platform::Console& begin_pane_output();

extern "C" {

// ---- Inputs --------------------------------------------------------------------
// The buffer a host writes the equation text into before web_run.
unsigned char* web_input(void);
std::size_t web_input_capacity(void);
// The buffer for a second input (a dump read back, test vectors), kept apart
// from the equation text.
unsigned char* web_aux_input(void);
std::size_t web_aux_input_capacity(void);

// ---- The EPROM types, for the host's selector --------------------------------
// Index 0 is "from the file"; 1 to web_type_count() the chips in the order of
// the core's table. The text is the argument as the command line takes it
// ("/2716"), the name the listing's ("2732/2732A"); both "" for index 0 or
// an index out of range, size 0.
int web_type_count(void);
const char* web_type_text(int type_index);
const char* web_type_name(int type_index);
unsigned web_type_size(int type_index);

// ---- The run -----------------------------------------------------------------------
// Runs the text (length bytes at text, for instance web_input()) as the
// command line runs an equation file with that content: the banner, then the
// run sequence, with eprom_size set beforehand as the argument of type_index
// sets it (0: no argument, the type comes from the file or the default).
// Returns the exit status, or WEB_NOT_RUN (and clears every output) for a
// type_index out of range. Everything from the previous run is replaced.
int web_run(const unsigned char* text, std::size_t length, int type_index);

// What the last run wrote on standard output (the banner and the listing) and
// on standard error (every message); not NUL-terminated.
const char* web_stdout(void);
std::size_t web_stdout_length(void);
const char* web_stderr(void);
std::size_t web_stderr_length(void);
// WEB_*_TRUNCATED bits for the captures that dropped bytes.
unsigned web_truncated(void);

// The HEX file the last run left: its whole contents after a successful run,
// empty after a failed one.
const char* web_hex(void);
std::size_t web_hex_length(void);

// The ROM image of the last run, byte a at address a: eprom_size bytes after
// a successful run, none (length 0) after a failed one. The BIN file.
const std::uint8_t* web_image(void);
std::size_t web_image_length(void);

// The checksum line of that image (format_checksum_line), NUL-terminated;
// "" after a failed run.
const char* web_checksum(void);

// The equation errors the last run reported, in file order. Line counts from
// 1 in the text handed in (each line ended by a LF, a CR LF or a lone CR);
// byte is where the report's marker points within that line, counted in
// bytes from 1 (tabs count one). Only the first WEB_ERROR_PLACE_LIMIT are
// kept; an index out of range gives 0.
std::size_t web_error_count(void);
unsigned web_error_line(std::size_t index);
unsigned web_error_byte(std::size_t index);

// ---- Further panes ------------------------------------------------------------------
// The text a further check (a warning report, a test-vector run, a dump
// verification) wrote, kept apart from the run's own output so that the
// listing stays as it is. Such a check is a further entry function of this
// module that fills these captures through begin_pane_output().
const char* web_pane_stdout(void);
std::size_t web_pane_stdout_length(void);
const char* web_pane_stderr(void);
std::size_t web_pane_stderr_length(void);

}  // extern "C"
