// Web entry tests: runs and checks as on the command line, and the places of errors and statements.
#include <gtest/gtest.h>

#include <cctype>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "chips.h"
#include "messages.h"
#include "streams.h"
#include "support/examples.h"
#include "translate.h"
#include "web_entry.h"
#include "workarea.h"

namespace {

using examples::examples_dir;
using examples::read_bytes;

struct WebRun {
    int status;
    std::string out, err, hex, image, checksum;
};

WebRun web_run_text(const std::string& text, int type_index = 0) {
    WebRun r;
    r.status =
        web_run(reinterpret_cast<const unsigned char*>(text.data()), text.size(), type_index);
    r.out.assign(web_stdout(), web_stdout_length());
    r.err.assign(web_stderr(), web_stderr_length());
    r.hex.assign(web_hex(), web_hex_length());
    r.image.assign(reinterpret_cast<const char*>(web_image()), web_image_length());
    r.checksum = web_checksum();
    return r;
}

// What the last check added on each stream.
std::string pane_out() { return std::string(web_pane_stdout(), web_pane_stdout_length()); }
std::string pane_err() { return std::string(web_pane_stderr(), web_pane_stderr_length()); }

// The selector's index of a command-line type argument, 0 for none.
int type_index_of(const std::string& argument) {
    for (int i = 1; i <= web_type_count(); ++i) {
        if (argument == web_type_text(i)) return i;
    }
    return 0;
}

#ifndef _WIN32

std::string example_text(const char* name) {
    return read_bytes(examples_dir() / (std::string(name) + ".equ"));
}

// The same text and type on the command line and through the web entry.
struct SameRunCase {
    const char* label;
    std::string text;
    const char* argument;  // "" or a type argument
};

TEST(WebEntry, RunsEveryTextAsTheCommandLineDoes) {
    std::vector<SameRunCase> cases;
    for (const auto& example : examples::example_files()) {
        cases.push_back({example.name, example_text(example.name), example.arguments});
    }
    cases.push_back({"sevenseg on a 27256", example_text("sevenseg"), "/27256"});
    cases.push_back({"memmap on a 2716", example_text("memmap"), "/2716"});
    cases.push_back({"type from the file", "/27128\nO0 = A13 ^ A0\n", ""});
    // The parts beyond the classic types: every input of a 27C512, the high
    // byte of a 27C1024, the segments of a 27C080.
    cases.push_back({"27C512", "O0 = A15 & !A0\nO7 = A14 ^ A15\n", "--chip=27C512"});
    cases.push_back({"27C1024", "O15 = A15\nO8 = A0\nO0 = !A0\n", "--chip=27C1024"});
    cases.push_back({"27C080", "O3 = A19 ^ A16\nO0 = A0\n", "--chip=27C080"});
    cases.push_back({"empty file", "", ""});
    cases.push_back({"two faulty lines, CR LF", "O2 = A3 & $ | A1\r\nO3 = (A1\r\nO4 = A2\r\n", ""});
    cases.push_back({"duplicate output", "O1 = A1\nO1 = A1\n", "/2732"});
    cases.push_back({"line too long", "O1 = A1" + std::string(80, ' ') + "\nO2 = A2\n", ""});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        examples::TempDir dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(examples::write_bytes(dir.path() / "T.EQU", c.text));
        std::string command = examples::quoted(TAVILORN_BINARY);
        if (*c.argument != '\0') command += std::string(" ") + c.argument;
        int tool_status = examples::run_in(dir.path(), command + " T");

        WebRun web = web_run_text(c.text, type_index_of(c.argument));
        EXPECT_EQ(web.status, tool_status);
        EXPECT_EQ(web.out, read_bytes(dir.path() / "stdout"));
        EXPECT_EQ(web.err, read_bytes(dir.path() / "stderr"));
        EXPECT_EQ(web.hex, read_bytes(dir.path() / "T.HEX"));
        if (tool_status == EXIT_COMPLETE) {
            // The BIN file is the image the HEX file holds (the reader takes
            // 16-bit addresses only; above 64 KiB --bin below says it).
            std::vector<std::uint8_t> image;
            if (web.image.size() <= 65536) {
                ASSERT_EQ(examples::read_intel_hex(web.hex, image), "");
                EXPECT_EQ(web.image, std::string(image.begin(), image.end()));
            }
            EXPECT_NE(web.checksum, "");
        } else {
            EXPECT_EQ(web.image, "");
            EXPECT_EQ(web.checksum, "");
        }

        // The BIN file as --bin writes it, and the line --sum adds.
        EXPECT_EQ(examples::run_in(dir.path(), command + " --bin --sum T"), tool_status);
        EXPECT_EQ(web.image, read_bytes(dir.path() / "T.BIN"));
        EXPECT_EQ(web.out + web.checksum, read_bytes(dir.path() / "stdout"));
    }
}

enum class Check { WARN, TEST, VERIFY };

// A check of a text through the web entry, beside the command line's run of
// the same text with the check's option.
struct CheckCase {
    std::string label;
    std::string text;
    const char* argument;  // "" or a type argument
    Check check;
    std::string second;  // the vectors or the dump
    // The streams of the pane's pieces in their order ('O' standard output,
    // 'E' standard error); nullptr where the case leaves it open.
    const char* order;
};

// The second input's name, as the command line is given it. The dump's has
// no extension that decides its format: its bytes do, HEX or binary.
const char* second_name(Check check) { return check == Check::VERIFY ? "DUMP" : "T.VEC"; }

std::string option_of(Check check) {
    switch (check) {
    case Check::WARN: return "--warn";
    case Check::TEST: return std::string("--test=") + second_name(check);
    case Check::VERIFY: return std::string("--verify=") + second_name(check);
    }
    return "";
}

// Runs the check on the last run, with the second input handed in as the
// page hands it in: in web_aux_input(), named in web_aux_name().
int web_check(Check check, const std::string& second) {
    std::memcpy(web_aux_input(), second.data(), second.size());
    std::strcpy(web_aux_name(), second_name(check));
    switch (check) {
    case Check::WARN: return web_warnings();
    case Check::TEST: return web_test(web_aux_input(), second.size());
    case Check::VERIFY: return web_verify(web_aux_input(), second.size());
    }
    return WEB_NOT_RUN;
}

// The pieces' streams as letters, after checking that they take turns and
// cover each stream's capture exactly.
std::string piece_order() {
    std::string order;
    std::size_t out = 0, err = 0;
    for (std::size_t i = 0; i < web_pane_piece_count(); ++i) {
        int stream = web_pane_piece_stream(i);
        char letter = stream == WEB_STDOUT ? 'O' : stream == WEB_STDERR ? 'E' : '?';
        EXPECT_NE(web_pane_piece_length(i), 0u) << i;
        EXPECT_TRUE(order.empty() || order.back() != letter) << "pieces " << order << letter;
        (stream == WEB_STDOUT ? out : err) += web_pane_piece_length(i);
        order += letter;
    }
    EXPECT_EQ(out, web_pane_stdout_length());
    EXPECT_EQ(err, web_pane_stderr_length());
    return order;
}

std::string with_byte_changed(std::string bytes, std::size_t at, unsigned char mask) {
    bytes[at] = static_cast<char>(bytes[at] ^ mask);
    return bytes;
}

TEST(WebEntry, ChecksAddWhatTheCommandLinesOptionsAdd) {
    std::vector<CheckCase> cases;
    for (const auto& example : examples::example_files()) {
        std::string name = example.name, text = example_text(example.name);
        std::string vectors = read_bytes(examples_dir() / (name + ".vec"));
        std::string hex = read_bytes(examples_dir() / (name + ".hex"));
        ASSERT_NE(vectors, "") << name;
        cases.push_back({name + " --warn", text, example.arguments, Check::WARN, "", nullptr});
        cases.push_back({name + " --test", text, example.arguments, Check::TEST, vectors, "O"});
        cases.push_back({name + " --verify", text, example.arguments, Check::VERIFY, hex, "O"});
    }
    const std::string decoder = example_text("decoder");
    WebRun plain = web_run_text(decoder);
    ASSERT_EQ(plain.status, EXIT_COMPLETE);
    const std::string& image = plain.image;
    cases.push_back({"a failing vector among passing ones", decoder, "", Check::TEST,
                     "A5..A3=0b001 A2..A0=1 : O1=0\nA5..A3=0b001 A2..A0=0 : O0=1\n", "EOE"});
    cases.push_back({"malformed vectors", decoder, "", Check::TEST,
                     "A3=1 : O9=1\r\nA5..A3 = 0b001 : O0\r\nA3=0 : O7..O0=0xFF\r\n", "EOE"});
    cases.push_back({"no vectors", decoder, "", Check::TEST, "", "EOE"});
    cases.push_back({"a differing dump", decoder, "", Check::VERIFY,
                     with_byte_changed(with_byte_changed(image, 0x123, 0x04), 0x7FF, 0x81), "OE"});
    cases.push_back({"a dump too short", decoder, "", Check::VERIFY, image.substr(0, 2000), "OE"});
    cases.push_back({"a malformed HEX dump", decoder, "", Check::VERIFY,
                     ":10000000FF\r\n:00000001FF\r\n", "E"});
    cases.push_back({"a 2716 dump of a 27256", example_text("sevenseg"), "/27256", Check::VERIFY,
                     read_bytes(examples_dir() / "sevenseg.hex"), "OE"});
    cases.push_back({"warnings and notes", "O9 = A1\nO1 = A13 ^ A2\nO2 = A1 | A2 & A3\nO3 = 1\n",
                     "/2716", Check::WARN, "", "E"});
    // After a stopped run a check adds nothing.
    for (Check check : {Check::WARN, Check::TEST, Check::VERIFY}) {
        cases.push_back(
            {"stopped run, " + option_of(check), "O1 = A1 &\n", "", check, "A0=0 : O1=0\n", ""});
    }

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        examples::TempDir dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(examples::write_bytes(dir.path() / "T.EQU", c.text));
        ASSERT_TRUE(examples::write_bytes(dir.path() / second_name(c.check), c.second));
        std::string command = examples::quoted(TAVILORN_BINARY) + " " + option_of(c.check);
        if (*c.argument != '\0') command += std::string(" ") + c.argument;
        int tool_status = examples::run_in(dir.path(), command + " T");

        WebRun run = web_run_text(c.text, type_index_of(c.argument));
        EXPECT_EQ(web_check(c.check, c.second), tool_status);
        EXPECT_EQ(run.out + pane_out(), read_bytes(dir.path() / "stdout"));
        EXPECT_EQ(run.err + pane_err(), read_bytes(dir.path() / "stderr"));
        std::string order = piece_order();
        if (c.order != nullptr) {
            EXPECT_EQ(order, c.order);
        }
        EXPECT_EQ(web_truncated(), 0u);
        // The run's own output and files stay as they were.
        WebRun after = run;
        after.out.assign(web_stdout(), web_stdout_length());
        after.image.assign(reinterpret_cast<const char*>(web_image()), web_image_length());
        after.hex.assign(web_hex(), web_hex_length());
        EXPECT_EQ(after.out + after.image + after.hex, run.out + run.image + run.hex);
    }
}

// Lines of text that begin with prefix.
unsigned lines_beginning(const std::string& text, const std::string& prefix) {
    unsigned count = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at, prefix.size(), prefix) == 0) ++count;
        if (text.find('\n', at) == std::string::npos) break;
    }
    return count;
}

// The counts the command line's reports give: its warnings and notes, each
// warning's line as --diag=gnu names it, its vector totals and malformed
// vector lines.
struct ReportedCounts {
    unsigned warnings = 0, notes = 0;
    std::vector<unsigned> warned_lines;  // one entry a warning
    unsigned passed = 0, failed = 0, errors = 0;
    std::vector<unsigned> vector_lines;  // of each report about the vector file, in order
};

ReportedCounts counts_of_the_command_line(const std::string& text, const char* argument,
                                          const std::string& vectors) {
    examples::TempDir dir;
    EXPECT_TRUE(dir.ok());
    EXPECT_TRUE(examples::write_bytes(dir.path() / "T.EQU", text));
    EXPECT_TRUE(examples::write_bytes(dir.path() / "T.VEC", vectors));
    std::string command = examples::quoted(TAVILORN_BINARY);
    if (*argument != '\0') command += std::string(" ") + argument;
    ReportedCounts counts;
    examples::run_in(dir.path(), command + " --warn T");
    std::string err = read_bytes(dir.path() / "stderr");
    counts.warnings = lines_beginning(err, "  Warning: ");
    counts.notes = lines_beginning(err, "  Note: ");
    examples::run_in(dir.path(), command + " --warn --diag=gnu T");
    err = read_bytes(dir.path() / "stderr");
    for (std::size_t at = err.find("T.EQU:"); at != std::string::npos;
         at = err.find("\nT.EQU:", at + 1)) {
        std::size_t line_at = err.find(':', at + 1) + 1;
        std::size_t kind = err.find(": warning: ", line_at);
        if (kind != std::string::npos && kind < err.find('\n', line_at)) {
            counts.warned_lines.push_back(std::stoul(err.substr(line_at)));
        }
    }
    examples::run_in(dir.path(), command + " --test=T.VEC T");
    std::string out = read_bytes(dir.path() / "stdout");
    std::size_t totals = out.find("  Test vectors: ");
    if (totals != std::string::npos) {
        counts.passed = std::stoul(out.substr(totals + 16));
        counts.failed = std::stoul(out.substr(out.find(", ", totals) + 2));
    }
    err = read_bytes(dir.path() / "stderr");
    counts.errors = lines_beginning(err, "T.VEC:") - counts.failed;
    for (std::size_t at = err.find("T.VEC:"); at != std::string::npos;
         at = err.find("\nT.VEC:", at + 1)) {
        std::size_t line_at = err.find(':', at + 1) + 1;
        if (std::isdigit(static_cast<unsigned char>(err[line_at]))) {
            counts.vector_lines.push_back(std::stoul(err.substr(line_at)));
        }
    }
    return counts;
}

TEST(WebEntry, ChecksCountWhatTheirReportsSay) {
    struct Case {
        std::string label;
        std::string text;
        const char* argument;
        std::string vectors;
    };
    std::vector<Case> cases;
    for (const auto& example : examples::example_files()) {
        cases.push_back({example.name, example_text(example.name), example.arguments,
                         read_bytes(examples_dir() / (std::string(example.name) + ".vec"))});
    }
    const std::string decoder = example_text("decoder");
    cases.push_back({"failing and malformed vectors", decoder, "",
                     "A5..A3=0b001 A2..A0=1 : O1=0\nA5..A3=0b001 A2..A0=0 : O0=1\n"
                     "A3=1 : O9=1\nA5..A3 = 0b001 : O0\n"});
    // Several warnings about one statement, none about another, one note.
    cases.push_back({"warnings by statement",
                     "/2716\nO9 = A13\nO0 = A1\nO1 = A12 ^ A2 | A14\n\nO2 = A1 | A2 ^ A3 & A4\n"
                     "O3 = A1 | !A1\nO4 = 0\nO5 = A4 & A5 & A6 & A7 & A8 & A9 & A10 & A0 & A3\n"
                     "O6 = A1\nO7 = A1\n",
                     "", "A1=1 : O0=1 O6=1\n"});
    cases.push_back({"stopped", "O1 = A1 &\n", "", "A0=0 : O1=0\n"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ReportedCounts tool = counts_of_the_command_line(c.text, c.argument, c.vectors);
        web_run_text(c.text, type_index_of(c.argument));
        web_warnings();
        std::memcpy(web_aux_input(), c.vectors.data(), c.vectors.size());
        std::strcpy(web_aux_name(), "T.VEC");
        web_test(web_aux_input(), c.vectors.size());
        EXPECT_EQ(web_warning_count(), tool.warnings);
        EXPECT_EQ(web_note_count(), tool.notes);
        std::vector<unsigned> warned_lines;
        for (std::size_t i = 0; i < web_statement_count(); ++i) {
            warned_lines.insert(warned_lines.end(), web_statement_warnings(i),
                                web_statement_line(i));
        }
        EXPECT_EQ(warned_lines, tool.warned_lines);
        EXPECT_EQ(web_vectors_passed(), tool.passed);
        EXPECT_EQ(web_vectors_failed(), tool.failed);
        EXPECT_EQ(web_vector_errors(), tool.errors);
        // The vector box's marks: every report's line, as the command line
        // writes them.
        std::vector<unsigned> marked;
        for (std::size_t i = 0; i < web_vector_place_count(); ++i) {
            marked.push_back(web_vector_place_line(i));
        }
        EXPECT_EQ(marked, tool.vector_lines);
    }
    // A new run forgets what the checks of the last found.
    web_run_text("O1 = A1\n");
    EXPECT_EQ(web_warning_count() + web_note_count() + web_vectors_passed(), 0u);
    EXPECT_EQ(web_statement_warnings(0), 0u);
}

// A text of exactly WEB_INPUT_CAPACITY bytes (length more, with extra > 0):
// comment lines, then an equation.
std::string text_of_input_capacity(std::size_t extra = 0) {
    const std::string equation = "O0 = A0 ^ A1\n";
    std::string text;
    text.reserve(WEB_INPUT_CAPACITY + extra);
    std::size_t comments = WEB_INPUT_CAPACITY + extra - equation.size();
    while (text.size() + 80 < comments) text += "; a comment line of forty characters ...\n";
    // The last comment line takes the rest: fewer than 80 characters.
    text += ";" + std::string(comments - text.size() - 2, ' ') + "\n";
    return text + equation;
}

TEST(WebEntry, ATextOfTheInputCapacityIsChecked) {
    const std::string text = text_of_input_capacity();
    ASSERT_EQ(text.size(), WEB_INPUT_CAPACITY);
    examples::TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(examples::write_bytes(dir.path() / "T.EQU", text));
    ASSERT_TRUE(examples::write_bytes(dir.path() / "T.VEC", "A1..A0=0b01 : O0=1\n"));
    std::string command = examples::quoted(TAVILORN_BINARY) + " /2716 --warn --test=T.VEC T";
    int tool_status = examples::run_in(dir.path(), command);
    ASSERT_EQ(tool_status, EXIT_COMPLETE);
    const std::string vectors = "A1..A0=0b01 : O0=1\n";
    // Handed in from elsewhere, and written into the input buffer itself.
    for (bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "in web_input()" : "from elsewhere");
        WebRun run;
        if (in_place) {
            std::memcpy(web_input(), text.data(), text.size());
            run.status = web_run(web_input(), text.size(), type_index_of("/2716"));
            run.out.assign(web_stdout(), web_stdout_length());
            run.err.assign(web_stderr(), web_stderr_length());
            run.image.assign(reinterpret_cast<const char*>(web_image()), web_image_length());
        } else {
            run = web_run_text(text, type_index_of("/2716"));
        }
        ASSERT_EQ(run.status, EXIT_COMPLETE);
        EXPECT_EQ(web_warnings(), EXIT_COMPLETE);
        std::string warned = pane_err();
        std::strcpy(web_aux_name(), "T.VEC");
        EXPECT_EQ(web_test(reinterpret_cast<const unsigned char*>(vectors.data()), vectors.size()),
                  EXIT_COMPLETE);
        EXPECT_EQ(run.out + pane_out(), read_bytes(dir.path() / "stdout"));
        EXPECT_EQ(run.err + warned + pane_err(), read_bytes(dir.path() / "stderr"));
        EXPECT_EQ(web_vectors_passed(), 1u);
        EXPECT_EQ(
            web_verify(reinterpret_cast<const unsigned char*>(run.image.data()), run.image.size()),
            EXIT_COMPLETE);
    }
    // One byte more is run, but not kept for the checks.
    const std::string longer = text_of_input_capacity(1);
    ASSERT_EQ(longer.size(), WEB_INPUT_CAPACITY + 1);
    EXPECT_EQ(web_run_text(longer, type_index_of("/2716")).status, EXIT_COMPLETE);
    EXPECT_EQ(web_warnings(), WEB_NOT_RUN);
    EXPECT_EQ(web_test(reinterpret_cast<const unsigned char*>(vectors.data()), vectors.size()),
              WEB_NOT_RUN);
    EXPECT_EQ(web_verify(nullptr, 0), WEB_NOT_RUN);
}

// ---- From a chip --------------------------------------------------------------------

// A dump of size bytes whose byte at a is byte(a).
template <class Byte>
std::string dump_of(std::size_t size, Byte byte) {
    std::string bytes(size, '\0');
    for (std::size_t a = 0; a < size; ++a) bytes[a] = static_cast<char>(byte(a));
    return bytes;
}

// A 27C512's dump whose equations fit: On = A(n+8) ^ An.
std::string wide_dump() {
    return dump_of(65536, [](std::size_t a) { return (a >> 8) ^ a; });
}

// A 27C1024's: On = An, each word its address (its low byte first).
std::string sixteen_bit_dump() {
    return dump_of(131072, [](std::size_t a) { return a % 2 == 0 ? a / 2 : a / 512; });
}

// A dump handed to web_decompile as the page hands it: in web_aux_input(),
// named in web_aux_name().
int web_decompile_dump(const std::string& dump, const char* name, int type_index) {
    std::memcpy(web_aux_input(), dump.data(), dump.size());
    std::strcpy(web_aux_name(), name);
    return web_decompile(web_aux_input(), dump.size(), type_index);
}

TEST(WebEntry, DecompilesEveryDumpAsTheCommandLineDoes) {
    struct Case {
        std::string label;
        std::string dump;
        const char* argument;  // "" or a type argument
        // What the page is told: proven, fits, the part read (its --chip
        // name, "" for none) and whether the text runs by its type line.
        bool proven, fits;
        const char* part;
        bool by_type_line;
        const char* dont_care = "";  // --dont-care's ranges, "" for none
    };
    std::vector<Case> cases;
    for (const auto& example : examples::example_files()) {
        std::string hex = read_bytes(examples_dir() / (std::string(example.name) + ".hex"));
        const char* part = example.size == 2048 ? "2716" : "2764";
        cases.push_back({example.name, hex, "", true, true, part, true});
    }
    // The chip examples come back; the microcode ROM read as the 8-bit part
    // of its size has halves of words for outputs, too long for their lines.
    std::string pladec = read_bytes(examples_dir() / "pladec.hex");
    std::string ucode = read_bytes(examples_dir() / "ucode.hex");
    cases.push_back({"pladec, by its size", pladec, "", true, true, "27C512", false});
    cases.push_back({"ucode, 16 bits", ucode, "--chip=27C1024", true, true, "27C1024", false});
    // Read by its size, its equations do not fit their lines: the extended language.
    cases.push_back({"ucode, by its size", ucode, "", true, false, "27C010", false});
    cases.push_back({"a 27C512", wide_dump(), "", true, true, "27C512", false});
    cases.push_back(
        {"a 27C1024", sixteen_bit_dump(), "--chip=27C1024", true, true, "27C1024", false});
    // A part with a classic type's image has that type's line.
    cases.push_back({"a 27C64", dump_of(8192, [](std::size_t a) { return a >> 5; }), "--chip=27C64",
                     true, true, "27C64", true});
    cases.push_back({"a classic type given", dump_of(4096, [](std::size_t a) { return a >> 4; }),
                     "/2732", true, true, "2732", true});
    cases.push_back({"blank", std::string(2048, '\xFF'), "", true, true, "2716", true});
    // Noise: equations too long for their lines, a table of the extended
    // language, compiled as --chip=2716.
    std::uint32_t seed = 12345;
    cases.push_back({"noise",
                     dump_of(2048,
                             [&](std::size_t) {
                                 seed = seed * 1103515245u + 12345u;
                                 return seed >> 16;
                             }),
                     "", true, false, "2716", false});
    cases.push_back({"a size of no part", std::string(3000, '\0'), "", false, false, "", true});
    cases.push_back(
        {"another part's size", std::string(2048, '\xFF'), "/27256", false, false, "", true});
    // A HEX dump is read as the part given, the addresses beyond its records 0xFF.
    cases.push_back({"a HEX dump shorter than its part",
                     read_bytes(examples_dir() / "sevenseg.hex"), "/27256", true, true, "27256",
                     true});
    cases.push_back(
        {"a malformed HEX dump", ":10000000FF\r\n:00000001FF\r\n", "", false, false, "", true});
    cases.push_back({"empty", "", "", false, false, "", true});
    // A PROM decoding A11..A15 of a CPU's map: the equations take the
    // don't-cares; ranges that do not read are refused before the dump is
    // read (the dump is malformed), one beyond the dump after it.
    const std::string decode = dump_of(32, [](std::size_t a) {
        if (a < 8) return a < 4 ? 0xFE : 0xFD;
        if (a == 24) return 0xFB;
        return a >= 28 ? 0xF7 : 0xFF;
    });
    cases.push_back({"don't-cares", decode, "", true, true, "2716", true, "8..23, 25..27"});
    cases.push_back(
        {"don't-cares that do not read", ":10000000FF\r\n", "", false, false, "", true, "12-"});
    cases.push_back(
        {"a don't-care beyond the dump", decode, "", false, false, "", true, "8..0x20"});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        examples::TempDir dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(examples::write_bytes(dir.path() / "DUMP", c.dump));
        std::string command = examples::quoted(TAVILORN_BINARY) + " --decompile=DUMP";
        if (*c.argument != '\0') command += std::string(" ") + c.argument;
        if (*c.dont_care != '\0')
            command += " " + examples::quoted(std::string("--dont-care=") + c.dont_care);
        std::strcpy(web_dont_care(), c.dont_care);
        int tool_status = examples::run_in(dir.path(), command);

        EXPECT_EQ(web_decompile_dump(c.dump, "DUMP", type_index_of(c.argument)), tool_status);
        EXPECT_EQ(std::string(web_decompile_text(), web_decompile_text_length()),
                  read_bytes(dir.path() / "stdout"));
        EXPECT_EQ(pane_err(), read_bytes(dir.path() / "stderr"));
        EXPECT_EQ(pane_out(), "");
        EXPECT_EQ(web_truncated(), 0u);
        EXPECT_EQ(tool_status == EXIT_COMPLETE, c.proven);
        EXPECT_EQ(web_decompile_proven(), c.proven ? 1 : 0);
        EXPECT_EQ(web_decompile_fits(), c.fits ? 1 : 0);
        const int part = *c.part != '\0' ? type_index_of(std::string("--chip=") + c.part) : 0;
        const int classic = *c.part != '\0' ? type_index_of(std::string("/") + c.part) : 0;
        EXPECT_EQ(web_decompile_part(), classic != 0 ? classic : part);
        // A text of a part the selector offers runs as that part; one of
        // the extended language for a part named as a classic type (noise
        // on a 2716) as a part of the same image the selector offers.
        if (c.by_type_line || part != 0) {
            EXPECT_EQ(web_decompile_run_type(), c.by_type_line ? 0 : part);
        } else if (c.proven) {
            EXPECT_NE(web_decompile_run_type(), 0);
        }
        if (*c.part != '\0') {
            EXPECT_NE(web_decompile_part(), 0);
        }
        if (c.proven && !c.by_type_line && part != 0) {
            // The text runs as its comment says, with the part's index.
            const std::string text(web_decompile_text(), web_decompile_text_length());
            EXPECT_NE(text.find(std::string("; compile with ") + web_type_text(part)),
                      std::string::npos);
        }
    }
    web_dont_care()[0] = '\0';
}

TEST(WebEntry, DecompiledTextRunsToTheDump) {
    // What the page does with it: the text into the editor, run with the
    // type it says, gives the dump's image.
    struct Case {
        const char* label;
        std::string dump;
        std::string image;
    };
    std::vector<Case> cases;
    for (const char* name : {"sevenseg", "memmap"}) {
        std::string hex = read_bytes(examples_dir() / (std::string(name) + ".hex"));
        std::vector<std::uint8_t> image;
        ASSERT_EQ(examples::read_intel_hex(hex, image), "");
        cases.push_back({name, hex, std::string(image.begin(), image.end())});
    }
    cases.push_back({"a 27C512", wide_dump(), wide_dump()});
    cases.push_back({"a 27C1024", sixteen_bit_dump(), sixteen_bit_dump()});
    // Noise on a 2716: a table of the extended language, for --chip=2716,
    // which the page runs as the part of its image it offers.
    std::uint32_t seed = 12345;
    const std::string noise = dump_of(2048, [&](std::size_t) {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    });
    cases.push_back({"noise on a 2716", noise, noise});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const int given = c.dump.size() == 131072 ? type_index_of("--chip=27C1024") : 0;
        ASSERT_EQ(web_decompile_dump(c.dump, "DUMP", given), EXIT_COMPLETE);
        const std::string text(web_decompile_text(), web_decompile_text_length());
        WebRun run = web_run_text(text, web_decompile_run_type());
        ASSERT_EQ(run.status, EXIT_COMPLETE);
        EXPECT_EQ(run.image, c.image);
        // A run leaves the decompile's text as it was.
        EXPECT_EQ(std::string(web_decompile_text(), web_decompile_text_length()), text);
    }
}

#endif  // _WIN32

std::size_t piece_length(std::size_t i) { return i % 2 == 0 ? 256 : 512; }

TEST(WebEntry, PaneOrderIsKeptUpToItsLimit) {
    for (std::size_t pieces : {WEB_PANE_PIECE_LIMIT, WEB_PANE_PIECE_LIMIT + 1}) {
        SCOPED_TRACE(pieces);
        platform::Console& console = begin_pane_output();
        std::string out, err;
        // Piece i is on standard output for even i, standard error for odd;
        // the lengths differ by stream and are whole multiples of 256, so
        // that a piece stored beyond the table does not pass unseen as the
        // table's own bookkeeping.
        for (std::size_t i = 0; i < pieces; ++i) {
            std::string bytes(piece_length(i), i % 2 == 0 ? 'o' : 'e');
            ASSERT_TRUE((i % 2 == 0 ? console.out : console.err).write(bytes.data(), bytes.size()));
            (i % 2 == 0 ? out : err) += bytes;
        }
        EXPECT_EQ(pane_out(), out);
        EXPECT_EQ(pane_err(), err);
        if (pieces > WEB_PANE_PIECE_LIMIT) {
            // The order is lost: nothing of it is told.
            EXPECT_EQ(web_pane_piece_count(), 0u);
            EXPECT_EQ(web_pane_piece_stream(0), 0);
            EXPECT_EQ(web_pane_piece_length(0), 0u);
            continue;
        }
        ASSERT_EQ(web_pane_piece_count(), pieces);
        for (std::size_t i = 0; i < pieces; ++i) {
            EXPECT_EQ(web_pane_piece_stream(i), i % 2 == 0 ? WEB_STDOUT : WEB_STDERR) << i;
            EXPECT_EQ(web_pane_piece_length(i), piece_length(i)) << i;
        }
        EXPECT_EQ(web_pane_piece_length(pieces), 0u);
    }
}

// The errors as "line:column@offset code", in report order; each offset
// is checked to point at the marked character or a line end.
std::vector<std::string> error_places(const std::string& text) {
    web_run_text(text);
    std::vector<std::string> places;
    for (std::size_t i = 0; i < web_error_count(); ++i) {
        std::size_t offset = web_error_offset(i);
        places.push_back(std::to_string(web_error_line(i)) + ":" +
                         std::to_string(web_error_column(i)) + "@" + std::to_string(offset) + " " +
                         std::to_string(web_error_code(i)));
    }
    return places;
}

TEST(WebEntry, ErrorPlacesAreTheOffendingCharacters) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> places;
    };
    const std::vector<Case> cases = {
        {"second line", "O1 = A1\nO2 = A3 & $ | A1\n", {"2:11@18 5"}},
        {"every faulty line",
         "O1 = $\nO2 = A2\nO3 = A1)\nO4 = A1 :\n",
         {"1:6@5 5", "3:8@22 2", "4:9@32 4"}},
        // The same line twice: the second is the faulty one, found at its '='.
        {"duplicate output", "O1 = A1\nO1 = A1\n", {"2:4@11 6"}},
        // A CR LF pair is two bytes but one line end.
        {"CR LF", "O1 = A1\r\nO2 = $\r\nO3 = (A1\r\n", {"2:6@14 5", "3:9@25 3"}},
        {"lone CR", "O1 = A1\rO2 = $\rO3 = A2\r", {"2:6@13 5"}},
        {"lone CR, faulty line before it", "O2 = $\rO3 = A1\n", {"1:6@5 5"}},
        {"lone CR, faulty last line", "O1 = A1\rO2 = $", {"2:6@13 5"}},
        {"lone CR, one-byte faulty last line", "O1 = A1\r$", {"2:1@8 5"}},
        {"CR at the end of a faulty line", "O1 = A1\nO2 = A1 &\r", {"2:10@17 5"}},
        {"end of file inside a group", "O1 = A1\nO2 = (A1", {"2:9@16 3"}},
        {"empty lines between", "\n\n\nO2 = 1A2\n\n", {"4:7@9 5"}},
        // A tab is one byte, and columns go on to the next stop.
        {"tab", "\tO2 = $\n", {"1:14@6 5"}},
        {"line too long ends the run",
         "O1 = $\n" + std::string(90, ' ') + "\nO3 = $\n",
         {"1:6@5 5", "2:81@87 7"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_places(c.text), c.places) << c.label;
    }
    // Out of range.
    EXPECT_EQ(web_error_line(web_error_count()), 0u);
    EXPECT_EQ(web_error_offset(web_error_count()), 0u);
    EXPECT_EQ(web_error_code(web_error_count()), WEB_NO_ERROR);
}

// A statement nested deeper than a --chip run takes: a LET's group within
// groups, each level of which the operator stack holds.
std::string nested_too_deeply() {
    const std::string open(200, '('), close(200, ')');
    return "LET X = " + open + "A1" + close + "\nO0 = " + open + "X" + close + "\n";
}

// More names than a --chip run's table holds.
std::string too_many_names() {
    std::string text;
    for (int i = 0; i < 257; ++i) text += "LET L" + std::to_string(i) + " = A1\n";
    return text;
}

TEST(WebEntry, ErrorMessagesAreTheReportsMessages) {
    // Every code's message is the one its report writes: the classic codes
    // in a classic run, those of the extended language in a --chip run.
    struct Case {
        EquationError code;
        std::string text;
        bool chip;
    };
    const std::string field = "FIELD F = [A1, A2]\n";
    const std::vector<Case> cases = {
        {ERR_NON_DIGIT, "O1 = AB\n", false},
        {ERR_NUMBER_TOO_LARGE, "O1 = A99\n", false},
        {ERR_MISSING_OPEN, "O1 = A1)\n", false},
        {ERR_MISSING_CLOSE, "O1 = (A1\n", false},
        {ERR_MISSING_IF, "O1 = A1 : A2\n", false},
        {ERR_ILLEGAL_CHARACTER, "O1 = $\n", false},
        {ERR_DUPLICATE_OUTPUT, "O1 = A1\nO1 = A2\n", false},
        {ERR_LINE_TOO_LONG, std::string(90, ' ') + "\n", false},
        {ERR_UNKNOWN_NAME, "O0 = FOO\n", true},
        {ERR_NAME_TOO_LONG, "PIN A1 = " + std::string(32, 'N') + "\n", true},
        {ERR_NAME_TAKEN, "PIN A1 = X\nPIN A2 = X\n", true},
        {ERR_RESERVED_WORD, "PIN A1 = END\n", true},
        {ERR_BAD_DECLARATION, "PIN A1\n", true},
        {ERR_FIELD_OPERAND, field + "O0 = F\n", true},
        {ERR_VALUE_TOO_WIDE, field + "O0 = F:7\n", true},
        {ERR_BAD_VALUE, field + "O0 = F:0x\n", true},
        {ERR_LET_ITSELF, "LET X = X\n", true},
        {ERR_VALUE_TWICE, field + "TABLE F => [O0]\n0 => 1\n0 => 0\nEND\n", true},
        {ERR_TABLE_OPEN, field + "TABLE F => [O0]\n0 => 1\n", true},
        {ERR_TOO_DEEP, nested_too_deeply(), true},
        {ERR_NAMES_FULL, too_many_names(), true},
        {ERR_NOT_OUTPUT, "PIN A1 = X\nX = A2\n", true},
        {ERR_NOT_INPUT, "PIN O1 = Y\nO0 = Y\n", true},
    };
    const int chip = type_index_of("--chip=27C512");
    ASSERT_NE(chip, 0);
    std::set<int> codes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        WebRun r = web_run_text(c.text, c.chip ? chip : 0);
        ASSERT_EQ(web_error_count(), 1u);
        int code = web_error_code(0);
        EXPECT_EQ(code, c.code);
        codes.insert(code);
        std::string line = std::string("  Error in equation: ") + web_error_message(code) + "\n";
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    }
    EXPECT_EQ(codes.size(), EQUATION_ERROR_COUNT);
    EXPECT_STREQ(web_error_message(-1), "");
    EXPECT_STREQ(web_error_message(static_cast<int>(EQUATION_ERROR_COUNT)), "");
}

// The statements as "O<output> start-end (line)", in text order.
std::vector<std::string> statement_places(const std::string& text) {
    web_run_text(text);
    std::vector<std::string> places;
    for (std::size_t i = 0; i < web_statement_count(); ++i) {
        places.push_back("O" + std::to_string(web_statement_output(i)) + " " +
                         std::to_string(web_statement_start(i)) + "-" +
                         std::to_string(web_statement_end(i)) + " (" +
                         std::to_string(web_statement_line(i)) + ")");
    }
    return places;
}

TEST(WebEntry, StatementPlacesSpanFromTheirOToTheirEnd) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> places;
    };
    const std::vector<Case> cases = {
        {"one a line", "O1 = A1\nO2 = A2 & A3\n", {"O1 0-7 (1)", "O2 8-20 (2)"}},
        // A ';' ends a statement; the rest of its line is a comment.
        {"a comment behind, CR LF",
         "O1 = A1; O3 = A2\r\nO4 = 1\r\n",
         {"O1 0-7 (1)", "O4 18-24 (2)"}},
        {"a faulty one is left out", "O1 = $\nO2 = A2\n", {"O2 7-14 (2)"}},
        {"after a directive and a comment", "/2732\n; note\n  O0 = A0\n", {"O0 15-22 (3)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statement_places(c.text), c.places) << c.label;
    }
    EXPECT_EQ(web_statement_start(web_statement_count()), 0u);
    EXPECT_EQ(web_statement_output(web_statement_count()), 0u);
}

// The declared names of the last run, each as "NAME kind lines (line)"
// with its lines most significant first, '!' before a line read negated,
// ' used' when read.
std::vector<std::string> declared_names() {
    static const char* const kinds[] = {"input", "output", "field", "let"};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < web_name_count(); ++i) {
        std::string text = web_name_text(i);
        text += std::string(" ") + kinds[web_name_kind(i)];
        const char letter = web_name_outputs(i) != 0 ? 'O' : 'A';
        for (unsigned k = 0; k < web_name_width(i); ++k) {
            text += std::string(k == 0 ? " " : ",") + (web_name_negated(i, k) != 0 ? "!" : "") +
                    letter + std::to_string(web_name_line(i, k));
        }
        text += " (" + std::to_string(web_name_declared(i)) + ")";
        if (web_name_used(i) != 0) text += " used";
        names.push_back(text);
    }
    return names;
}

TEST(WebEntry, NamesAreThoseTheTextDeclared) {
    const int chip = type_index_of("--chip=27C512");
    ASSERT_NE(chip, 0);
    struct Case {
        const char* label;
        std::string text;
        int type_index;
        std::vector<std::string> names;
    };
    const std::string pins = "PIN A7 = RW\nPIN A8 = !CS\nPIN O0 = !CASRAM\nPIN O1 = IO\n";
    const std::vector<Case> cases = {
        {"pins, fields and a LET",
         pins + "FIELD CPU = [A3..A0]\nFIELD BUS = [CS, A9, RW]\nFIELD SEG = [O5..O3]\n"
                "LET SEL = CPU:0xD & CS\nCASRAM = SEL & RW\nIO = A1\n",
         chip,
         {"RW input A7 (1) used", "CS input !A8 (2) used", "CASRAM output !O0 (3) used",
          "IO output O1 (4) used", "CPU field A3,A2,A1,A0 (5) used", "BUS field !A8,A9,A7 (6)",
          "SEG field O5,O4,O3 (7)", "SEL let (8) used"}},
        // What was read up to an error is kept; the run stopped there.
        {"up to an error",
         "PIN A1 = X\nO0 = Y\nPIN A2 = Z\n",
         chip,
         {"X input A1 (1)", "Z input A2 (3)"}},
        {"a classic run declares none", pins, 0, {}},
        {"the next run's own", "O0 = A1\n", chip, {}},
    };
    for (const auto& c : cases) {
        web_run_text(c.text, c.type_index);
        EXPECT_EQ(declared_names(), c.names) << c.label;
    }
    // A type out of range leaves no name of the run before.
    web_run_text(cases[0].text, chip);
    ASSERT_GT(web_name_count(), 0u);
    EXPECT_EQ(web_run_text(cases[0].text, -1).status, WEB_NOT_RUN);
    EXPECT_EQ(web_name_count(), 0u);
    const std::size_t out = web_name_count();
    EXPECT_STREQ(web_name_text(out), "");
    EXPECT_EQ(web_name_kind(out), WEB_NO_NAME);
    EXPECT_EQ(web_name_width(out) + web_name_line(out, 0) + web_name_declared(out), 0u);
    EXPECT_EQ(web_name_negated(out, 0) + web_name_outputs(out) + web_name_used(out), 0);
}

TEST(WebEntry, TypeIndexIsTheCommandLineArgument) {
    const std::string text = "/2732 the file's type\nO0 = A0\n";
    EXPECT_EQ(web_run_text(text).image.size(), 4096u);
    for (int i = 1; i <= web_type_count(); ++i) {
        WebRun r = web_run_text(text, i);
        EXPECT_EQ(r.status, EXIT_COMPLETE) << i;
        EXPECT_EQ(r.image.size(), web_type_size(i)) << i;
        EXPECT_NE(r.out.find(std::string("EPROM: ") + web_type_name(i)), std::string::npos) << i;
    }
    EXPECT_STREQ(web_type_text(1), "/2716");
    EXPECT_EQ(web_type_size(5), 32768u);
    EXPECT_EQ(web_type_inputs(5), 15u);

    // Out of range: nothing runs and nothing of the last run is left.
    for (int bad : {-1, web_type_count() + 1}) {
        WebRun r = web_run_text(text, bad);
        EXPECT_EQ(r.status, WEB_NOT_RUN) << bad;
        EXPECT_EQ(r.out + r.err + r.hex + r.image + r.checksum, "") << bad;
        EXPECT_EQ(web_error_count(), 0u) << bad;
    }
}

// Every part of the table is in the selector once: a part named as a
// classic type as that type, any other as its --chip argument, with the
// part's size, width and inputs.
TEST(WebEntry, SelectorHoldsEveryPart) {
    std::set<int> indices;
    for (const ChipPart& part : CHIP_PARTS) {
        SCOPED_TRACE(part.name);
        int slash = type_index_of(std::string("/") + part.name);
        int chip = type_index_of(std::string("--chip=") + part.name);
        EXPECT_TRUE((slash == 0) != (chip == 0));
        int i = slash + chip;
        EXPECT_TRUE(indices.insert(i).second);
        EXPECT_EQ(web_type_size(i), part.bytes);
        EXPECT_EQ(web_type_width(i), part.width);
        EXPECT_EQ(web_type_inputs(i), part.inputs);
        if (chip != 0) {
            EXPECT_STREQ(web_type_name(i), part.name);
        }
    }
    EXPECT_EQ(indices.size(), static_cast<std::size_t>(web_type_count()));
    for (int bad : {0, web_type_count() + 1}) {
        EXPECT_EQ(web_type_width(bad) + web_type_inputs(bad) + web_type_size(bad), 0u);
    }
}

// The codes of the equation errors a run of the text with that type found.
std::vector<int> error_codes(const std::string& text, int type_index) {
    web_run_text(text, type_index);
    std::vector<int> codes;
    for (std::size_t i = 0; i < web_error_count(); ++i) codes.push_back(web_error_code(i));
    return codes;
}

// Each type's language, held to what its runs take: the highest input and
// output named without an error and the next one refused, the longest line
// taken and one more refused, the data word's highest output changing the
// image and the next one none.
TEST(WebEntry, LanguageLimitsAreThoseTheRunApplies) {
    const std::vector<int> none;
    const std::vector<int> too_large = {ERR_NUMBER_TOO_LARGE};
    const std::vector<int> too_long = {ERR_LINE_TOO_LONG};
    const std::vector<int> illegal = {ERR_ILLEGAL_CHARACTER};
    for (int i = 0; i <= web_type_count(); ++i) {
        SCOPED_TRACE(i);
        const std::string input = std::to_string(web_language_highest_input(i));
        const std::string output = std::to_string(web_language_highest_output(i));
        const std::string next_input = std::to_string(web_language_highest_input(i) + 1);
        const std::string next_output = std::to_string(web_language_highest_output(i) + 1);
        EXPECT_EQ(error_codes("O0 = A" + input + "\n", i), none);
        EXPECT_EQ(error_codes("O0 = A" + next_input + "\n", i), too_large);
        EXPECT_EQ(error_codes("O" + output + " = A0\n", i), none);
        EXPECT_EQ(error_codes("O" + next_output + " = A0\n", i), too_large);

        const unsigned limit = web_language_line_limit(i);
        ASSERT_GT(limit, 2u);
        EXPECT_EQ(error_codes(";" + std::string(limit - 2, 'c') + "\n", i), none);
        EXPECT_EQ(error_codes(";" + std::string(limit - 1, 'c') + "\n", i), too_long);
        // A run of a part reads the extended language, a classic one not.
        const bool chip = web_language_extended(i) != 0;
        EXPECT_EQ(chip, std::string(web_type_text(i)).rfind("--chip=", 0) == 0);
        EXPECT_EQ(error_codes("PIN A0 = X\n", i), chip ? none : illegal);

        // The stack's levels: one for the statement, the rest for groups,
        // as far as a line holds them.
        const unsigned levels = web_language_nesting_limit(i);
        ASSERT_GT(levels, 1u);
        if (2 * levels + 8 < limit) {
            const std::string deepest(levels - 1, '(');
            const std::string closing(levels - 1, ')');
            EXPECT_EQ(error_codes("O0 = " + deepest + "A1" + closing + "\n", i), none);
            EXPECT_EQ(error_codes("O0 = (" + deepest + "A1" + closing + ")\n", i), illegal);
        }

        const unsigned width = web_language_data_width(i);
        ASSERT_GT(width, 0u);
        const std::string erased = web_run_text("", i).image;
        EXPECT_NE(web_run_text("O" + std::to_string(width - 1) + " = 0\n", i).image, erased);
        if (width <= web_language_highest_output(i)) {
            EXPECT_EQ(web_run_text("O" + std::to_string(width) + " = 0\n", i).image, erased);
        }
    }
    for (int bad : {-1, web_type_count() + 1}) {
        EXPECT_EQ(web_language_highest_input(bad) + web_language_highest_output(bad) +
                      web_language_data_width(bad) + web_language_line_limit(bad) +
                      web_language_nesting_limit(bad) + web_language_extended(bad),
                  0u)
            << bad;
    }
}

TEST(WebEntry, FailedRunLeavesNothingToBurn) {
    WebRun good = web_run_text("O0 = A0\n", 1);
    ASSERT_EQ(good.status, EXIT_COMPLETE);
    ASSERT_EQ(good.image.size(), 2048u);
    WebRun bad = web_run_text("O0 = A0 &\n", 1);
    EXPECT_EQ(bad.status, EXIT_STOPPED);
    EXPECT_EQ(bad.hex, "");
    EXPECT_EQ(bad.image, "");
    EXPECT_EQ(bad.checksum, "");
    EXPECT_NE(bad.err.find("Error Terminates Operation."), std::string::npos);
}

TEST(WebEntry, ChecksumLineIsTheLineOfSum) {
    // An erased 2716: the sum wraps at 65536.
    WebRun erased = web_run_text("", 1);
    EXPECT_EQ(erased.checksum, "  Checksum: 0xF800 (sum of 2048 bytes), CRC-32: 0x3F55D17F\n");
    WebRun none = web_run_text("", 0);
    EXPECT_EQ(none.checksum.substr(0, 39), "  Checksum: 0xE000 (sum of 8192 bytes),");
}

TEST(WebEntry, DecompileRefusesWhatNoCommandLineGives) {
    const unsigned char dump[2048] = {};
    EXPECT_EQ(web_decompile(dump, sizeof dump, -1), WEB_NOT_RUN);
    EXPECT_EQ(web_decompile(dump, sizeof dump, web_type_count() + 1), WEB_NOT_RUN);
    EXPECT_EQ(web_decompile(nullptr, 5, 0), WEB_NOT_RUN);
    EXPECT_EQ(web_decompile_text_length() + web_pane_stderr_length(), 0u);
    EXPECT_EQ(web_decompile_proven() + web_decompile_part() + web_decompile_run_type(), 0);
    // The last index is a part's.
    std::strcpy(web_aux_name(), "DUMP");
    EXPECT_NE(web_decompile(dump, sizeof dump, web_type_count()), WEB_NOT_RUN);
}

TEST(WebEntry, ChecksNeedARun) {
    const unsigned char vectors[] = "A0=0 : O0=1\n";
    // No run: a type index out of range, and a run whose check gets no input.
    for (int bad : {-1, web_type_count() + 1}) {
        web_run_text("O0 = A0\n", bad);
        EXPECT_EQ(web_warnings(), WEB_NOT_RUN) << bad;
        EXPECT_EQ(web_test(vectors, sizeof vectors - 1), WEB_NOT_RUN) << bad;
        EXPECT_EQ(web_verify(vectors, sizeof vectors - 1), WEB_NOT_RUN) << bad;
        EXPECT_EQ(pane_out() + pane_err(), "") << bad;
        EXPECT_EQ(web_pane_piece_count(), 0u) << bad;
    }
    web_run_text("O0 = A0\n", 1);
    EXPECT_EQ(web_test(nullptr, 5), WEB_NOT_RUN);
    EXPECT_EQ(web_verify(nullptr, 5), WEB_NOT_RUN);

    // A new run empties the panes of the last.
    ASSERT_EQ(web_test(vectors, sizeof vectors - 1), EXIT_STOPPED);
    ASSERT_NE(pane_err(), "");
    web_run_text("O0 = A0\n", 1);
    EXPECT_EQ(pane_out() + pane_err(), "");
    EXPECT_EQ(web_pane_piece_count(), 0u);
    EXPECT_EQ(web_pane_piece_stream(0), 0);
    EXPECT_EQ(web_pane_piece_length(0), 0u);

    // A name that fills its buffer is cut at the buffer's last byte.
    std::memset(web_aux_name(), 'N', web_aux_name_capacity());
    EXPECT_EQ(web_test(vectors, sizeof vectors - 1), EXIT_STOPPED);
    std::string name(web_aux_name_capacity() - 1, 'N');
    EXPECT_EQ(pane_err().substr(0, name.size() + 3), name + ":1:");
}

TEST(WebEntry, ManyFailingVectorsAreCutAtThePanesCapacity) {
    ASSERT_EQ(web_run_text("O0 = A0\n", 1).status, EXIT_COMPLETE);
    std::string vectors;
    for (unsigned a = 0; a < 2048; ++a) vectors += "A10..A0=" + std::to_string(a) + " : O0=0\n";
    std::strcpy(web_aux_name(), "MANY.VEC");
    EXPECT_EQ(web_test(reinterpret_cast<const unsigned char*>(vectors.data()), vectors.size()),
              EXIT_STOPPED);
    EXPECT_EQ(web_pane_stderr_length(), WEB_STDERR_CAPACITY);
    EXPECT_NE(web_truncated() & WEB_PANE_TRUNCATED, 0u);
    EXPECT_EQ(web_truncated() & (WEB_STDOUT_TRUNCATED | WEB_STDERR_TRUNCATED), 0u);
    // Half of them fail; the totals still reach standard output.
    EXPECT_EQ(pane_out(), "  Test vectors: 1024 passed, 1024 failed\n");
}

TEST(WebEntry, ManyMessagesAreCutAtTheCapacities) {
    std::string text;
    for (std::size_t i = 0; i < WEB_ERROR_PLACE_LIMIT + 500; ++i) {
        text += "O1 = A1 & A2 & A3 & A4 & A5 & A6 & A7 & A8 & A9 & A10 & A11 & A12 & $\n";
    }
    WebRun r = web_run_text(text);
    EXPECT_EQ(r.status, EXIT_STOPPED);
    EXPECT_EQ(r.err.size(), WEB_STDERR_CAPACITY);
    EXPECT_NE(web_truncated() & WEB_STDERR_TRUNCATED, 0u);
    EXPECT_EQ(web_truncated() & WEB_STDOUT_TRUNCATED, 0u);
    // The places are kept beyond what the text capture holds, up to their
    // limit; every line after the first repeats O1, found at its '='.
    ASSERT_EQ(web_error_count(), WEB_ERROR_PLACE_LIMIT);
    EXPECT_EQ(web_error_line(WEB_ERROR_PLACE_LIMIT - 1), WEB_ERROR_PLACE_LIMIT);
    EXPECT_EQ(web_error_column(WEB_ERROR_PLACE_LIMIT - 1), 4u);
    std::size_t line_bytes = text.find('\n') + 1;
    EXPECT_EQ(web_error_offset(WEB_ERROR_PLACE_LIMIT - 1),
              (WEB_ERROR_PLACE_LIMIT - 1) * line_bytes + 3);
    EXPECT_EQ(web_error_line(WEB_ERROR_PLACE_LIMIT), 0u);

    web_run_text("O0 = A0\n");
    EXPECT_EQ(web_truncated(), 0u);
}

}  // namespace
