// Web entry: the run driven from memory, for the browser page (the core
// built as a WebAssembly module) and for any host that has no files. It owns
// the run's fixed buffers: the equation text handed in, what the run writes
// on standard output and standard error, the HEX and BIN files, the places
// of the equation errors and statements (as the translator reports them)
// and the checksum line; and the further checks (--warn, --test, --verify)
// on the text of the last run, with what they add to the command line's
// output and what they found (the counts of warnings, notes and vectors,
// the warnings about each statement). A run here is the command line's run of the same text: the
// banner, then the run sequence with the type that a "/27xx" or --chip=NAME
// argument would choose; the clock test and the files are left out. And
// decompiling a chip: --decompile of a dump held in memory, its equation
// file kept in a buffer of its own.
//
// Plain C functions, so that a WebAssembly host can call them by name; every
// pointer they return points into this module's static buffers and stays
// valid, with the same contents, until the next run (the pane captures:
// until the next check).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
struct Console;
}

// Capacities of the buffers.
constexpr std::size_t WEB_INPUT_CAPACITY = 1u << 20;  // the equation text
// A dump or test vectors: room for a HEX dump of the largest part (2.5 MB,
// with room for longer records or line ends) or its binary dump.
constexpr std::size_t WEB_AUX_INPUT_CAPACITY = 3u << 20;
constexpr std::size_t WEB_STDOUT_CAPACITY = 16384;  // banner and listing
constexpr std::size_t WEB_STDERR_CAPACITY = 65536;  // every message of a run
// The HEX file of the largest part, a 27C080 (1 MiB): 32768 records of 32
// bytes (77 characters each), an extended linear address record (17
// characters) for each of its 16 segments of 64 KiB, and the end record (13
// characters); 2,523,421 bytes.
constexpr std::size_t WEB_HEX_CAPACITY = 1048576 / 32 * 77 + 16 * 17 + 13;
// The BIN file: one byte an address of the largest part.
constexpr std::size_t WEB_BIN_CAPACITY = 1048576;
constexpr std::size_t WEB_ERROR_PLACE_LIMIT = 1024;  // equation errors whose place is kept
// Statements whose place is kept: more than a text can hold, since each
// output has one statement at most.
constexpr std::size_t WEB_STATEMENT_LIMIT = 256;
constexpr std::size_t WEB_WARNING_TEXT_LIMIT = 64;  // warning texts kept of one check
constexpr std::size_t WEB_WARNING_TEXT_SIZE = 160;  // each, its NUL included
constexpr std::size_t WEB_CHECKSUM_LINE_SIZE = 80;  // the --sum line, its line end and a NUL
constexpr std::size_t WEB_AUX_NAME_CAPACITY = 256;  // the second input's name and its NUL
// web_dont_care's ranges and their NUL: the page's field takes 1,000 characters,
// at most 3 bytes each in UTF-8.
constexpr std::size_t WEB_DONT_CARE_CAPACITY = 4096;
// Changes of stream in a check's output whose order is kept (web_pane_piece_*).
constexpr std::size_t WEB_PANE_PIECE_LIMIT = 64;
// Places of malformed lines and of failing vectors that a --test check keeps.
constexpr std::size_t WEB_VECTOR_PLACE_LIMIT = 1024;
// The equation file of web_decompile: as much as the editor can run (a
// text that fits its lines takes a few kilobytes; one that does not, with
// its equations written flat, can take megabytes).
constexpr std::size_t WEB_DECOMPILE_CAPACITY = WEB_INPUT_CAPACITY;

// The status of web_run when it did not run (a type index out of range), and
// of a check when there is no run to check.
constexpr int WEB_NOT_RUN = -1;

// web_error_code's answer for an index out of range.
constexpr int WEB_NO_ERROR = -1;

// web_name_kind's answers: the kinds of a declared name, and an index out
// of range.
constexpr int WEB_NAME_INPUT = 0;
constexpr int WEB_NAME_OUTPUT = 1;
constexpr int WEB_NAME_FIELD = 2;
constexpr int WEB_NAME_LET = 3;
constexpr int WEB_NO_NAME = -1;

// web_pane_piece_stream's answers.
constexpr int WEB_STDOUT = 1;
constexpr int WEB_STDERR = 2;

// Bits of web_truncated(): which captures dropped bytes beyond their capacity.
constexpr unsigned WEB_STDOUT_TRUNCATED = 1u;
constexpr unsigned WEB_STDERR_TRUNCATED = 2u;
constexpr unsigned WEB_PANE_TRUNCATED = 4u;
constexpr unsigned WEB_DECOMPILE_TRUNCATED = 8u;

// Empties the pane captures (web_pane_stdout, web_pane_stderr and their
// pieces) and returns the console that writes into them, for a further check
// run from here. Everything written on it is kept, up to the capacities.
platform::Console& begin_pane_output();

extern "C" {

// ---- Inputs --------------------------------------------------------------------
// The buffer a host writes the equation text into before web_run, and
// where web_run keeps the text it ran for the checks.
unsigned char* web_input(void);
std::size_t web_input_capacity(void);
// The buffer for a second input (a dump read back, test vectors), kept apart
// from the equation text.
unsigned char* web_aux_input(void);
std::size_t web_aux_input_capacity(void);
// The second input's file name as the command line would be given it
// (--test=NAME, --verify=NAME), which its reports name: a NUL-terminated
// text the host writes here before web_test or web_verify; "" at first.
// Its last byte is taken as a NUL whatever the host wrote.
char* web_aux_name(void);
std::size_t web_aux_name_capacity(void);

// ---- The EPROM types, for the host's selector --------------------------------
// Index 0 is "from the file"; 1 to 5 the classic types in the order of the
// core's table, run as their "/27xx" argument runs them; then, to
// web_type_count(), every other part of the parts table (chips.h) in its
// order, run as --chip=NAME runs it (the parts named as a classic type, the
// 2716 to the 27256, are the classic types). The text is the argument as
// the command line takes it ("/2716", "--chip=27C512"), the name the
// listing's ("2732/2732A", "27C512"); both "" for index 0 or an index out
// of range, size, width and inputs 0. The size is the image's bytes, the
// width the bits of a data word (8, or 16 with outputs O0..O15), the inputs
// the address inputs A0.. of a data word.
int web_type_count(void);
const char* web_type_text(int type_index);
const char* web_type_name(int type_index);
unsigned web_type_size(int type_index);
unsigned web_type_width(int type_index);
unsigned web_type_inputs(int type_index);

// ---- The language of a run, by type ----------------------------------------
// What a text run with the type of type_index (as web_run takes it; 0: from
// the file, a classic run whatever its type line chooses) may hold, so that
// a host names the limits the run applies: whether the run reads the
// extended language (names, fields, LETs, tables, statements over lines:
// 1 for a --chip run, 0 for a classic one, which reads the 1992 language),
// the highest n of an input An and of an output On a statement may name
// (beyond it, "Addr # too large"), the bits of a data word (the outputs
// below that number reach the chip), the characters of a statement's line
// with its line end (beyond them, "read too many chars in equation"; a
// directive line keeps LINE_LIMIT) and the levels of the translator's
// operator stack that an equation's groups may take, one of them the
// statement's own (OPERATOR_STACK_LEVELS, or CHIP_STACK_LEVELS in a --chip
// run). 0 for an index out of range.
int web_language_extended(int type_index);
unsigned web_language_highest_input(int type_index);
unsigned web_language_highest_output(int type_index);
unsigned web_language_data_width(int type_index);
unsigned web_language_line_limit(int type_index);
unsigned web_language_nesting_limit(int type_index);

// ---- The run -----------------------------------------------------------------------
// Runs the text (length bytes at text, for instance web_input()) as the
// command line runs an equation file with that content: the banner, then the
// run sequence, with the type chosen beforehand as the argument of
// type_index chooses it (0: no argument, the type comes from the file or
// the default).
// Returns the exit status, or WEB_NOT_RUN (and clears every output) for a
// type_index out of range. Everything from the previous run is replaced, and
// the panes of its checks are emptied. A text handed in from elsewhere is
// copied into web_input() for the checks (which then have nothing to check
// when it is longer than WEB_INPUT_CAPACITY).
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

// The BIN file of the last run, as --bin writes it: the ROM image, byte a
// at address a, eprom_size bytes after a successful run; empty (length 0)
// after a failed one.
const std::uint8_t* web_image(void);
std::size_t web_image_length(void);

// The line --sum adds to standard output after a successful run ("  Checksum:
// 0xHHHH (sum of N bytes), CRC-32: 0xHHHHHHHH" and its line end),
// NUL-terminated; "" after a failed run.
const char* web_checksum(void);

// ---- The structure of the last run's text, as the translator read it --------
// Offsets count bytes of the text handed in from 0 (a CR LF pair is two);
// lines count from 1 (each line ended by a LF, a CR LF or a lone CR), columns
// from 1 with tab stops every 8 columns, as the editors' lines of --diag=gnu
// count them. Each table keeps its first entries in file order, up to its
// limit; an index out of range gives 0 (web_error_code: WEB_NO_ERROR).

// The equation errors: each at the offending character, the one its
// report's marker points at (behind a line's last character when the line
// ended too early), and the error's code (an EquationError). Up to
// WEB_ERROR_PLACE_LIMIT.
std::size_t web_error_count(void);
unsigned web_error_line(std::size_t index);
unsigned web_error_column(std::size_t index);
std::size_t web_error_offset(std::size_t index);
int web_error_code(std::size_t index);
// The message of an error code, as its report writes it after "Error in
// equation: " (trailing spaces and all), NUL-terminated; "" for a code out
// of range.
const char* web_error_message(int code);

// The statements translated without an error: the output they set (the
// number after 'O'), the offset of their 'O' and of the ';' or line end that
// ended them, and the line of their 'O'. Up to WEB_STATEMENT_LIMIT.
std::size_t web_statement_count(void);
unsigned web_statement_output(std::size_t index);
std::size_t web_statement_start(std::size_t index);
std::size_t web_statement_end(std::size_t index);
unsigned web_statement_line(std::size_t index);

// The names the text declared (PIN, FIELD, LET), as the translator read
// them, in the order of their declarations: those of a --chip run's
// extended language, none in a classic run (and those read up to the end
// of a run that stopped). Up to NAME_CAPACITY; an index out of range gives
// "", 0 and WEB_NO_NAME.
//   web_name_text: the name as declared, NUL-terminated;
//   web_name_kind: WEB_NAME_INPUT, WEB_NAME_OUTPUT, WEB_NAME_FIELD or
//     WEB_NAME_LET;
//   web_name_outputs: 1 when its lines are outputs (an output name, a field
//     of outputs), else 0;
//   web_name_width: the lines it names (1 for an input or output name, a
//     field's lines, 0 for a LET);
//   web_name_line: the number n of its line k (An or On), k from 0, a
//     field's first line its most significant bit;
//   web_name_negated: 1 when line k reads negated (an active-low name, a
//     field's member named active low), else 0;
//   web_name_declared: the text line of its declaration, counted from 1;
//   web_name_used: 1 when a statement, a LET, a table or a field read it.
std::size_t web_name_count(void);
const char* web_name_text(std::size_t index);
int web_name_kind(std::size_t index);
int web_name_outputs(std::size_t index);
unsigned web_name_width(std::size_t index);
unsigned web_name_line(std::size_t index, unsigned k);
int web_name_negated(std::size_t index, unsigned k);
unsigned web_name_declared(std::size_t index);
int web_name_used(std::size_t index);

// ---- Further checks ---------------------------------------------------------------
// Each check runs the text and type of the last web_run again as the command
// line runs them with one option more, and keeps what that option adds to
// the plain run's output: standard output after the listing, and standard
// error after the plain run's messages (the plain run's own output is passed
// over, so that the listing stays where it is). Warnings are in the plain
// style, the command line's default. No file of a check is kept: the HEX
// and BIN files stay the plain run's. Each returns the command line's exit
// status, or WEB_NOT_RUN, with the panes empty, when no run is there to
// check (none yet, the last had a type index out of range, or its text did
// not fit web_input()) or the input is nullptr with a length. The text is
// read from web_input(), where web_run left it: a host that writes there
// between a run and its checks checks what it wrote.
//   web_warnings: --warn; web_test: --test=NAME with those vectors;
//   web_verify: --verify=NAME with that dump (which writes no file).
// NAME is web_aux_name(); the host may hand in web_aux_input().
int web_warnings(void);
int web_test(const unsigned char* vectors, std::size_t length);
int web_verify(const unsigned char* dump, std::size_t length);

// What the last check (or begin_pane_output's user) wrote on standard output
// and on standard error; not NUL-terminated.
const char* web_pane_stdout(void);
std::size_t web_pane_stdout_length(void);
const char* web_pane_stderr(void);
std::size_t web_pane_stderr_length(void);

// The order in which the two were written, as a terminal shows them: piece i
// is the next web_pane_piece_length(i) bytes of the stream
// web_pane_piece_stream(i) (WEB_STDOUT or WEB_STDERR), pieces of the two
// streams taking turns. The count is 0 when there was nothing, or when the
// streams changed more than WEB_PANE_PIECE_LIMIT times and the order is not
// kept; an index out of range gives 0.
std::size_t web_pane_piece_count(void);
int web_pane_piece_stream(std::size_t index);
std::size_t web_pane_piece_length(std::size_t index);

// ---- What the checks found -----------------------------------------------------
// Each is kept from the last check of its kind until the next web_run, which
// sets every count to 0.

// The warnings and notes web_warnings wrote (0 when it stopped before them).
// The texts of the first WEB_WARNING_TEXT_LIMIT warnings of the last
// web_warnings(), each without its "  Warning: " lead and cut to fit
// WEB_WARNING_TEXT_SIZE, and the statement each is about (indexed as the
// web_statement_* exports); "" and 0 beyond them.
std::size_t web_warning_text_count(void);
const char* web_warning_text(std::size_t index);
unsigned web_warning_statement(std::size_t index);
unsigned web_warning_count(void);
unsigned web_note_count(void);
// The warnings web_warnings wrote about statement index (as web_statement_*
// counts them), each naming that statement's output; 0 out of range.
unsigned web_statement_warnings(std::size_t index);

// What web_test found: the well-formed vectors that passed and that failed,
// and the malformed lines (0 each when it stopped before the vectors).
unsigned web_vectors_passed(void);
unsigned web_vectors_failed(void);
unsigned web_vector_errors(void);
// The places of web_test's reports in the vector file, up to
// WEB_VECTOR_PLACE_LIMIT, in file order: each malformed line at the column
// its report names, each failing vector at its line with column 0.
std::size_t web_vector_place_count(void);
unsigned web_vector_place_line(std::size_t index);
unsigned web_vector_place_column(std::size_t index);

// ---- From a chip -------------------------------------------------------------------
// The don't-care addresses of the next web_decompile, as --dont-care=RANGES
// takes them ("0x0800..0x0FFF,0x1F00"): a NUL-terminated text the host
// writes here, "" (at first) for no --dont-care. Its last byte is taken as a
// NUL whatever the host wrote.
char* web_dont_care(void);
std::size_t web_dont_care_capacity(void);
// Runs --decompile=NAME (decompile_mode.h) on the dump (length bytes at dump, for
// instance web_aux_input()), NAME being web_aux_name(), as the command line
// runs it with the type argument of type_index: 0 none (the dump's size
// chooses the part), 1 to 5 a classic type ("/2732": its part, the 2732),
// beyond them the part of --chip=NAME; with --dont-care=web_dont_care() when
// that is not "" (ranges that do not read stop the run as that option's
// refusal does, before the dump is read). The equation file (what the command
// line writes on standard output) is kept in web_decompile_text(), up to
// WEB_DECOMPILE_CAPACITY: a text cut there is not delivered, and the run
// ends as on a full disk. The notes and messages (standard error) are the
// panes' (web_pane_stderr), which it empties first; web_pane_stdout stays
// empty. Returns the exit status (0 only when the text is proven to give the
// dump back), or WEB_NOT_RUN, with nothing kept, for a type_index out of
// range or a nullptr dump with a length. Allocates, as the command line's
// mode does: a dump of the largest parts can take tens of megabytes and
// minutes. Independent of web_run and its checks: what it keeps stays until
// the next web_decompile.
int web_decompile(const unsigned char* dump, std::size_t length, int type_index);
// The equation file of the last web_decompile; not NUL-terminated.
const char* web_decompile_text(void);
std::size_t web_decompile_text_length(void);
// 1 when the last web_decompile proved its text (the file says "compiles to
// the same N bytes"), else 0.
int web_decompile_proven(void);
// 1 when every equation fitted its line and the file the equations' tokens,
// else 0 (and 0 when the dump was not decompiled).
int web_decompile_fits(void);
// The selector index of the part the dump was read as (1 to 5 a classic
// type), 0 when it was not read (a malformed dump, a size of no part, or of
// another part than the one given).
int web_decompile_part(void);
// The selector index the text is to be run with: 0 when its type line
// chooses the part (a part with a classic type's image, "/2764"), else the
// part's own (the text says "; compile with --chip=NAME"); 0 when the dump
// was not read.
int web_decompile_run_type(void);

}  // extern "C"
