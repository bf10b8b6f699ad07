// The documentation and the set-up it describes: the usage of --help, the
// manual page, the bash completion, and the README or a page of docs/ each
// mention every option of the option table; the CMake presets hold what the
// README says of them; the commands the README and docs/ show with their
// output give that output; and the installed pages link to installed files.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "options.h"
#include "support/examples.h"
#include "support/files.h"
#include "support/memory_streams.h"
#include "support/tools.h"

namespace {

namespace fs = std::filesystem;
using files::read_bytes;

const fs::path SOURCE_DIR = TAVILORN_SOURCE_DIR;

// Tag: OPTIONS. The option names as the table's rows in src/options.cpp
// give them, each row opening with `{"--name",`; read from the source, so
// that a row added to the table fails here until every place names it.
std::vector<std::string> table_options() {
    const std::string source = read_bytes(SOURCE_DIR / "src" / "options.cpp");
    std::vector<std::string> names;
    std::size_t at = source.find("OPTION_TABLE[] = {");
    if (at == std::string::npos) return names;
    const std::size_t end = source.find("\n};", at);
    const std::string row_start = "{\"--";
    while ((at = source.find(row_start, at)) != std::string::npos && at < end) {
        const std::size_t name_start = at + 2;
        const std::size_t name_end = source.find('"', name_start);
        names.push_back(source.substr(name_start, name_end - name_start));
        at = name_end;
    }
    return names;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Whether text names the option as a word of its own: "--warn" in
// "--warn," or "--diag" in "--diag=gnu", but not "--warn" in "--warning".
bool names_option(const std::string& text, const std::string& option) {
    for (std::size_t at = text.find(option); at != std::string::npos;
         at = text.find(option, at + 1)) {
        const bool starts = at == 0 || !is_name_char(text[at - 1]);
        const std::size_t after = at + option.size();
        const bool ends = after == text.size() || !is_name_char(text[after]);
        if (starts && ends) return true;
    }
    return false;
}

// The manual page with roff's minus signs ("\-") as plain hyphens.
std::string manual_page_text() {
    std::string page = read_bytes(SOURCE_DIR / "tavilorn.1");
    std::string plain;
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\\' && i + 1 < page.size() && page[i + 1] == '-') continue;
        plain += page[i];
    }
    return plain;
}

// The README and every page of docs/, one after the other.
std::string user_documentation_text() {
    std::string text = read_bytes(SOURCE_DIR / "README.md");
    for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE_DIR / "docs")) {
        if (entry.path().extension() == ".md") text += "\n" + read_bytes(entry.path());
    }
    return text;
}

// What the built tool writes on standard output with the one option given
// (where the tests cannot start programs, the text it is made from).
std::string tool_output(const char* option) {
#ifndef _WIN32
    files::TempDir dir;
    if (!dir.ok()) return "";
    if (examples::run_in(dir.path(), examples::quoted(TAVILORN_BINARY) + " " + option) != 0) {
        return "";
    }
    return read_bytes(dir.path() / "stdout");
#else
    streams::StringSink out;
    if (std::string(option) == "--help") put_usage(out);
    if (std::string(option) == "--version") put_version(out);
    return out.text;
#endif
}

std::string help_text() { return tool_output("--help"); }

TEST(Documentation, NamesEveryOptionOfTheOptionTable) {
    const std::vector<std::string> options = table_options();
    ASSERT_FALSE(options.empty()) << "no rows found in src/options.cpp's OPTION_TABLE";

    const struct Place {
        const char* name;
        std::string text;
    } places[] = {
        {"tavilorn --help", help_text()},
        {"the manual page tavilorn.1", manual_page_text()},
        {"the completion contrib/tavilorn.bash-completion",
         read_bytes(SOURCE_DIR / "contrib" / "tavilorn.bash-completion")},
        {"README.md or a page of docs/", user_documentation_text()},
    };
    for (const Place& place : places) {
        ASSERT_FALSE(place.text.empty()) << place.name << " could not be read";
        for (const std::string& option : options) {
            EXPECT_TRUE(names_option(place.text, option))
                << place.name << " does not name " << option;
        }
    }
}

// --version says what GNU programs say: the version alone on its first line,
// then the copyright (LICENSE's, in the form "Copyright (C) YEAR HOLDER")
// and the licence.
TEST(Documentation, VersionGivesTheCopyrightAndTheLicence) {
    const std::string version = tool_output("--version");
    ASSERT_EQ(version.substr(0, version.find('\n') + 1), "tavilorn 2.0\n");
    const std::string licence = read_bytes(SOURCE_DIR / "LICENSE");
    const std::size_t at = licence.find("Copyright (c) ");
    ASSERT_NE(at, std::string::npos);
    const std::string holder = licence.substr(at + 14, licence.find('\n', at) - at - 14);
    EXPECT_NE(version.find("\nCopyright (C) " + holder + "\n"), std::string::npos) << version;
    EXPECT_NE(version.find("\nLicense MIT: "), std::string::npos) << version;
    EXPECT_NE(version.find("\nThere is NO WARRANTY, to the extent permitted by law.\n"),
              std::string::npos)
        << version;
}

// The configure presets of CMakePresets.json, each object's text.
std::vector<std::string> configure_presets(const std::string& presets) {
    std::vector<std::string> objects;
    std::size_t at = presets.find("\"configurePresets\"");
    if (at == std::string::npos) return objects;
    at = presets.find('[', at);
    int depth = 0;
    std::size_t start = 0;
    for (; at < presets.size(); ++at) {
        const char c = presets[at];
        if (c == '{' && depth++ == 0) start = at;
        if (c == '}' && --depth == 0) objects.push_back(presets.substr(start, at - start + 1));
        if (c == ']' && depth == 0) break;
    }
    return objects;
}

// The string value of "key" in a preset's text, empty where it has none.
std::string string_value(const std::string& text, const std::string& key) {
    const std::string quoted_key = "\"" + key + "\": \"";
    const std::size_t at = text.find(quoted_key);
    if (at == std::string::npos) return "";
    const std::size_t start = at + quoted_key.size();
    return text.substr(start, text.find('"', start) - start);
}

// The presets' format version needs the CMake it declares: each version of
// the format came with a release of CMake, and a lower minimum lets an older
// CMake fail on the file instead of saying that it is too old.
TEST(Presets, DeclareTheCMakeTheirFormatNeeds) {
    const std::string presets = read_bytes(SOURCE_DIR / "CMakePresets.json");
    const struct {
        int version;
        int minor;  // of CMake 3
    } formats[] = {{2, 20}, {3, 21}, {4, 23}, {5, 24}, {6, 25}};
    const std::size_t required = presets.find("\"cmakeMinimumRequired\": {\"major\": 3, ");
    ASSERT_NE(required, std::string::npos);
    bool known = false;
    for (const auto& format : formats) {
        if (presets.find("\"version\": " + std::to_string(format.version) + ",") ==
            std::string::npos) {
            continue;
        }
        known = true;
        const std::string minor = "\"minor\": " + std::to_string(format.minor) + ",";
        EXPECT_EQ(presets.find(minor, required), presets.find("\"minor\"", required))
            << "format version " << format.version << " needs CMake 3." << format.minor;
    }
    EXPECT_TRUE(known) << "CMakePresets.json has a format version this test does not know";
}

// A preset's label names no build type but its own (the default preset's
// RelWithDebInfo is not "Release").
TEST(Presets, LabelsNameTheirOwnBuildType) {
    const std::vector<std::string> presets =
        configure_presets(read_bytes(SOURCE_DIR / "CMakePresets.json"));
    ASSERT_FALSE(presets.empty());
    const char* const build_types[] = {"Debug", "Release", "RelWithDebInfo", "MinSizeRel"};
    for (const std::string& preset : presets) {
        const std::string label = string_value(preset, "displayName");
        const std::string own = string_value(preset, "CMAKE_BUILD_TYPE");
        for (const char* type : build_types) {
            if (own.empty() || own == type) continue;
            EXPECT_FALSE(names_option(label, type))
                << string_value(preset, "name") << "'s label \"" << label << "\" names " << type
                << ", but it builds " << own;
        }
    }
}

#ifndef _WIN32
// The README's first command builds the tool alone: its preset configures
// on a machine without GoogleTest (find_package is told to find none), as a
// Release build without the tests, whose compiler warnings stay warnings.
TEST(Presets, TheToolPresetNeedsNoTestFramework) {
    SKIP_UNLESS_INSTALLED(!tools::find_on_path("cmake").empty(), "cmake");
    files::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const fs::path build = dir.path() / "build";
    ASSERT_EQ(
        examples::run_in(dir.path(), "cmake -S " + examples::quoted(SOURCE_DIR.string()) +
                                         " --preset tool -B " + examples::quoted(build.string()) +
                                         " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"),
        0)
        << read_bytes(dir.path() / "stderr");
    const std::string cache = read_bytes(build / "CMakeCache.txt");
    for (const char* entry : {"CMAKE_BUILD_TYPE:STRING=Release\n", "TAVILORN_TESTS:BOOL=OFF\n",
                              "TAVILORN_WERROR:BOOL=OFF\n"}) {
        EXPECT_NE(cache.find(entry), std::string::npos) << "the cache lacks " << entry;
    }
}

// The commands of the README and of docs/ that show their output, run as
// the page says (in a copy of examples/, with the files the page says they
// read) and compared with what it shows; and the files the page says the run
// rewrites (the checked-in lower-case ones, byte for byte) and writes, and
// no other.
enum class Shown : unsigned char {
    FENCED,  // the next fenced block: the whole output
    LINE,    // the next line indented by four blanks: the output's last line
    BLOCK,   // the next indented block: its `$ ` lines the commands, the rest
             // the output, where a line `...` stands for any lines
};
enum class Stream : unsigned char { OUT, ERR, BOTH };  // BOTH: standard output, then error

struct Fixture {
    const char* name;
    std::string bytes;
};

struct ShownCommand {
    const char* page;
    const char* sentence;   // the page's text that the shown output follows
    const char* arguments;  // the command's arguments as the page gives them, or
                            // nullptr for the `$ ` lines of a BLOCK
    Shown shown;
    Stream stream;
    int status;
    const char* rewritten;  // a checked-in file of examples/ the run rewrites, or nullptr
    const char* written;    // a file the run makes, or nullptr
    std::vector<Fixture> fixtures;
};

// The dump of docs/checks.md: gate's image (O0 = A0, O1 = A0 | A1) of a
// 2716 read back one byte short, with bytes 0x0010 and 0x07FE wrong.
std::string damaged_gate_dump() {
    std::string dump;
    for (unsigned a = 0; a < 2048; ++a) {
        dump += static_cast<char>(0xFCU | (a & 1U) | ((a & 3U) != 0 ? 2U : 0U));
    }
    dump[0x0010] = static_cast<char>(0xFE);
    dump[0x07FE] = static_cast<char>(0x7F);
    dump.pop_back();
    return dump;
}

// The design in names of docs/language.md, as the page shows it.
std::string bus_design() {
    return "/ Bus decoder, in names\n"
           "PIN A7 = RW             ; 1 = read\n"
           "PIN A8 = !CS            ; 0 = selected\n"
           "PIN O0 = !RAM\n"
           "PIN O1 = !ROM\n"
           "FIELD PAGE = [A3..A0]   ; the CPU's A15..A12\n"
           "LET READ = CS & RW\n"
           "RAM = CS & PAGE:[0..7]\n"
           "ROM = READ & PAGE:[0xC..0xF]\n"
           "O2 = READ & (PAGE:0xA |         ; a statement goes on after an operator\n"
           "             PAGE:0xB)\n"
           "TABLE PAGE => [O4, O3]\n"
           "    0x8 => 0b01\n"
           "    0x9 => 0b10\n"
           "    ELSE => 0\n"
           "END\n";
}

// The dumps of docs/decompile.md's extended language and data note: a
// BCD adder (digits on A3..A0 and A7..A4, the carry in on A8), a sine
// table of 256 bytes repeated, and 32 KiB of xorshift noise.
std::string bcd_adder_dump() {
    std::string dump;
    for (unsigned a = 0; a < 2048; ++a) {
        const unsigned x = a & 15U, y = a >> 4 & 15U, sum = x + y + (a >> 8 & 1U);
        dump += static_cast<char>(x > 9 || y > 9 ? 0xFFU : sum % 10 | (sum >= 10 ? 0x10U : 0U));
    }
    return dump;
}

std::string sine_dump() {
    std::string dump;
    for (unsigned a = 0; a < 2048; ++a) {
        // 127.5 + 127.5 sin(2 pi a / 256), by Bhaskara's approximation.
        const long x = a % 256, p = x < 128 ? x : x - 128;
        const long s = 1275 * 16 * p * (128 - p) / (5 * 128 * 128 - 4 * p * (128 - p));
        dump += static_cast<char>((x < 128 ? 1275 + s : 1275 - s) / 10);
    }
    return dump;
}

std::string noise_dump() {
    std::string dump;
    std::uint32_t x = 29;
    for (unsigned a = 0; a < 32768; ++a) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        dump += static_cast<char>(x >> 24);
    }
    return dump;
}

// The PROMs of docs/decompile.md: 32 x 4, the address modulo 10; and 32 x
// 8 decoding A11..A15, RAM at 0x0000 and 0x2000, I/O at 0xC000, ROM at
// 0xE000 (O0..O3 active low), 0xFF elsewhere.
std::string mod10_prom() {
    std::string prom;
    for (unsigned a = 0; a < 32; ++a) prom += static_cast<char>(a % 10);
    return prom;
}

std::string decoder_prom() {
    std::string prom;
    for (unsigned a = 0; a < 32; ++a) {
        const unsigned low = (a < 4 ? 1U : 0U) | (a >= 4 && a < 8 ? 2U : 0U) | (a == 24 ? 4U : 0U) |
                             (a >= 28 ? 8U : 0U);
        prom += static_cast<char>(0xFFU & ~low);
    }
    return prom;
}

std::vector<ShownCommand> shown_commands() {
    return {
        {"README.md",
         "The first set-up command, `tavilorn /2716 helpex` in `examples/`, rewrites\n"
         "`helpex.hex`",
         "/2716 helpex",
         Shown::FENCED,
         Stream::OUT,
         0,
         "helpex.hex",
         nullptr,
         {}},
        {"README.md",
         "`tavilorn --bin --sum /2716 sevenseg` in `examples/` rewrites\n`sevenseg.hex`, writes "
         "`SEVENSEG.BIN` and ends its output with",
         "--bin --sum /2716 sevenseg",
         Shown::LINE,
         Stream::OUT,
         0,
         "sevenseg.hex",
         "SEVENSEG.BIN",
         {}},
        {"docs/language.md",
         "A run of `tavilorn /2716 helpex` prints:",
         "/2716 helpex",
         Shown::FENCED,
         Stream::OUT,
         0,
         "helpex.hex",
         nullptr,
         {}},
        {"docs/language.md",
         "a run of `tavilorn --chip=27C256 bus` prints:",
         "--chip=27C256 bus",
         Shown::FENCED,
         Stream::OUT,
         0,
         nullptr,
         "BUS.HEX",
         {{"bus.equ", bus_design()}}},
        {"docs/checks.md",
         "with `grp.equ` holding `O1 = A1 | A2 ^ A3 & A4` and `O2 = A13` prints, on\n"
         "standard error after the listing:",
         "--warn grp",
         Shown::BLOCK,
         Stream::ERR,
         0,
         nullptr,
         "GRP.HEX",
         {{"grp.equ", "O1 = A1 | A2 ^ A3 & A4\nO2 = A13\n"}}},
        {"docs/checks.md",
         "`gate.equ` holding `O0 = A0` and `O1 = A0 | A1`, and a `chip.bin` of 2047\n"
         "bytes whose bytes 0x0010 and 0x07FE came back as 0xFE and 0x7F:",
         "--verify=chip.bin /2716 gate",
         Shown::BLOCK,
         Stream::OUT,
         1,
         nullptr,
         nullptr,
         {{"gate.equ", "O0 = A0\nO1 = A0 | A1\n"}, {"chip.bin", damaged_gate_dump()}}},
        {"docs/decompile.md",
         "The seven-segment decoder's image, `examples/sevenseg.hex`:",
         nullptr,
         Shown::BLOCK,
         Stream::BOTH,
         0,
         nullptr,
         nullptr,
         {}},
        {"docs/decompile.md",
         "Compile it again and compare, as the tool itself did:",
         nullptr,
         Shown::BLOCK,
         Stream::OUT,
         0,
         nullptr,
         "SEVEN.EQU",
         {}},
        {"docs/decompile.md",
         "on XORed pairs, one bit position at a time, the way it was written:",
         nullptr,
         Shown::BLOCK,
         Stream::OUT,
         0,
         nullptr,
         nullptr,
         {}},
        {"docs/decompile.md",
         "polarities take 8:",
         nullptr,
         Shown::BLOCK,
         Stream::BOTH,
         0,
         nullptr,
         nullptr,
         {}},
        {"docs/decompile.md",
         "covers take 27 (and the decimal point one more):",
         nullptr,
         Shown::BLOCK,
         Stream::OUT,
         0,
         nullptr,
         nullptr,
         {}},
        {"docs/decompile.md",
         "on O3..O0, the carry out on O4, 0xFF where a digit is not one) needs 2099\ntokens:",
         nullptr,
         Shown::BLOCK,
         Stream::BOTH,
         0,
         nullptr,
         nullptr,
         {{"bcd.bin", bcd_adder_dump()}}},
        {"docs/decompile.md",
         "and comes back as its table:",
         nullptr,
         Shown::BLOCK,
         Stream::OUT,
         0,
         nullptr,
         nullptr,
         {{"sine.bin", sine_dump()}}},
        {"docs/decompile.md",
         "the comment lines and the note on both standard output and standard error:",
         nullptr,
         Shown::BLOCK,
         Stream::BOTH,
         1,
         nullptr,
         nullptr,
         {{"noise.bin", noise_dump()}}},
        {"docs/decompile.md",
         "after the other; the round trip compares every copy, and a comment line\n"
         "says so. A 32 x 4 PROM that counts modulo 10, `mod10.bin`:",
         nullptr,
         Shown::BLOCK,
         Stream::BOTH,
         0,
         nullptr,
         nullptr,
         {{"mod10.bin", mod10_prom()}}},
        {"docs/decompile.md",
         "25..27, which its programmer left 0xFF; `decode.bin`:",
         nullptr,
         Shown::BLOCK,
         Stream::BOTH,
         0,
         nullptr,
         nullptr,
         {{"decode.bin", decoder_prom()}}},
        {"docs/decompile.md",
         "of `pladecn.equ` (the design as written in names, whose LETs the\n"
         "decompiler does not read):",
         nullptr,
         Shown::BLOCK,
         Stream::BOTH,
         0,
         nullptr,
         nullptr,
         {}},
        {"docs/decompile.md",
         "not there: no statement reads them. Compiled again with `--werror` and\n"
         "compared with the dump:",
         nullptr,
         Shown::BLOCK,
         Stream::OUT,
         0,
         nullptr,
         "PLA.EQU",
         {}},
        {"docs/decompile.md",
         "comes back in the shape it was written in:",
         nullptr,
         Shown::BLOCK,
         Stream::OUT,
         0,
         nullptr,
         nullptr,
         {}},
    };
}

// What a page shows after at: the output, and for a BLOCK the commands of
// its `$ ` lines, each a run of the tool, joined by `&&`.
struct ShownRun {
    std::string output;
    std::string commands;
};

ShownRun shown_run(const std::string& page, std::size_t at, Shown shown) {
    ShownRun run;
    if (shown == Shown::FENCED) {
        const std::size_t open = page.find("```\n", at);
        if (open == std::string::npos) return run;
        const std::size_t close = page.find("\n```", open + 3);
        run.output = page.substr(open + 4, close + 1 - open - 4);
    } else if (shown == Shown::LINE) {
        const std::size_t line = page.find("\n    ", at);
        if (line == std::string::npos) return run;
        run.output = "...\n" + page.substr(line + 5, page.find('\n', line + 1) - line - 4);
    } else {
        std::size_t line = page.find("\n\n", at);
        if (line == std::string::npos) return run;
        for (line += 2; page.compare(line, 4, "    ") == 0; line = page.find('\n', line) + 1) {
            const std::string text = page.substr(line + 4, page.find('\n', line) - line - 4);
            if (text.rfind("$ tavilorn ", 0) == 0) {
                run.commands += (run.commands.empty() ? "" : " && ") +
                                examples::quoted(TAVILORN_BINARY) + text.substr(10);
            } else {
                run.output += text + "\n";
            }
        }
    }
    return run;
}

// Whether out is what the page shows: the same text, where each line `...`
// of shown stands for any lines (none included).
bool shows(const std::string& shown, const std::string& out) {
    std::vector<std::string> pieces{""};
    for (std::size_t line = 0; line < shown.size(); line = shown.find('\n', line) + 1) {
        const std::string text = shown.substr(line, shown.find('\n', line) + 1 - line);
        if (text == "...\n") {
            pieces.emplace_back();
        } else {
            pieces.back() += text;
        }
    }
    if (pieces.size() == 1) return out == shown;
    const std::string& last = pieces.back();
    if (out.compare(0, pieces.front().size(), pieces.front()) != 0) return false;
    if (out.size() < pieces.front().size() + last.size()) return false;
    const std::size_t end = out.size() - last.size();
    if (out.compare(end, last.size(), last) != 0) return false;
    std::size_t from = pieces.front().size();
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        from = out.find(pieces[i], from);
        if (from == std::string::npos || from + pieces[i].size() > end) return false;
        from += pieces[i].size();
    }
    return true;
}

TEST(Documentation, ShownOutputMatchesWithItsElisions) {
    const struct {
        const char* shown;
        const char* out;
        bool match;
    } cases[] = {
        {"a\nb\n", "a\nb\n", true},
        {"a\nb\n", "a\nb\nc\n", false},
        {"...\nc\n", "a\nb\nc\n", true},
        {"...\nc\n", "a\nc\nb\n", false},
        {"a\n...\nc\n", "a\nc\n", true},
        {"a\n...\nb\n...\n", "a\nx\nb\ny\n", true},
        {"a\n...\nb\n...\n", "a\nx\ny\n", false},
        {"...\nb\n...\nb\n", "b\n", false},  // the pieces may not overlap
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shows(c.shown, c.out), c.match) << c.shown << "against\n" << c.out;
    }
}

void expect_the_output_shown(const ShownCommand& command) {
    const std::string page = read_bytes(SOURCE_DIR / command.page);
    const std::size_t at = page.find(command.sentence);
    ASSERT_NE(at, std::string::npos) << command.page << " no longer says: " << command.sentence;
    ShownRun run = shown_run(page, at, command.shown);
    ASSERT_FALSE(run.output.empty());
    if (command.arguments != nullptr) {
        ASSERT_TRUE(run.commands.empty()) << run.commands;
        ASSERT_NE(page.find(std::string("tavilorn ") + command.arguments), std::string::npos)
            << command.page << " no longer gives the command";
        run.commands = examples::quoted(TAVILORN_BINARY) + " " + command.arguments;
    }
    ASSERT_FALSE(run.commands.empty()) << "no `$ tavilorn` line in the block";

    files::TempDir dir;
    ASSERT_TRUE(dir.ok());
    for (const fs::directory_entry& entry : fs::directory_iterator(examples::examples_dir())) {
        fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    for (const Fixture& fixture : command.fixtures) {
        ASSERT_TRUE(files::write_bytes(dir.path() / fixture.name, fixture.bytes));
    }
    ASSERT_EQ(examples::run_in(dir.path(), "{ " + run.commands + "; }"), command.status)
        << read_bytes(dir.path() / "stderr");
    const std::string out = read_bytes(dir.path() / "stdout");
    const std::string err = read_bytes(dir.path() / "stderr");
    const std::string& compared =
        command.stream == Stream::OUT ? out : (command.stream == Stream::ERR ? err : out + err);
    EXPECT_TRUE(shows(run.output, compared)) << "shown:\n" << run.output << "given:\n" << compared;

    if (command.rewritten != nullptr) {
        EXPECT_EQ(read_bytes(dir.path() / command.rewritten),
                  read_bytes(examples::examples_dir() / command.rewritten));
    }
    if (command.written != nullptr) {
        EXPECT_TRUE(fs::exists(dir.path() / command.written)) << command.written;
    }
    const auto count = [](const fs::path& path) {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), {}));
    };
    // The examples, the fixtures, stdout and stderr, and the file the run makes.
    EXPECT_EQ(count(dir.path()), count(examples::examples_dir()) + command.fixtures.size() + 2 +
                                     (command.written != nullptr ? 1 : 0))
        << "a file the page does not name";
}

TEST(Documentation, TheCommandsOfTheReadmeAndDocsGiveTheOutputTheyShow) {
    for (const ShownCommand& command : shown_commands()) {
        SCOPED_TRACE(std::string(command.page) + ": " + command.sentence);
        expect_the_output_shown(command);
    }
}

// The commands of the code block after at in a page: its lines, each
// without the blanks that indent it, joined by `&&`.
std::string shown_commands(const std::string& page, std::size_t at) {
    std::size_t line = page.find("\n\n", at);
    if (line == std::string::npos) return "";
    std::string commands;
    for (line += 2; page.compare(line, 4, "    ") == 0; line = page.find('\n', line) + 1) {
        const std::size_t start = page.find_first_not_of(' ', line);
        commands +=
            (commands.empty() ? "" : " && ") + page.substr(start, page.find('\n', start) - start);
    }
    return commands;
}

// The check of docs/programmer.md that the HEX file of a large part is what
// srec_cat makes of its BIN file, run on a part of each kind against the
// real srec_cat.
TEST(Documentation, TheSrecCatCheckOfALargePartHolds) {
    SKIP_UNLESS_INSTALLED(!tools::find_on_path("srec_cat").empty(), "srecord");
    const std::string page = read_bytes(SOURCE_DIR / "docs" / "programmer.md");
    struct {
        const char* sentence;
        const char* part;
    } const checks[] = {
        {"check with a `--bin` run. For a 27C010 and larger:", "27C010"},
        {"check with a `--bin` run. For a 27C010 and larger:", "27C4096"},
        {"For a 27512 or 27C512, whose file has no type 04 record, add", "27C512"},
    };
    for (const auto& check : checks) {
        const std::size_t at = page.find(check.sentence);
        ASSERT_NE(at, std::string::npos) << "the page no longer says: " << check.sentence;
        std::string commands = shown_commands(page, at);
        ASSERT_NE(commands.find("srec_cat NAME.BIN"), std::string::npos) << commands;
        for (std::size_t name = commands.find("NAME"); name != std::string::npos;
             name = commands.find("NAME", name)) {
            commands.replace(name, 4, "CHIP");
        }
        files::TempDir dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(files::write_bytes(dir.path() / "chip.equ", "O0 = A0 ^ A15\nO5 = A3 !A12\n"));
        ASSERT_EQ(examples::run_in(dir.path(), examples::quoted(TAVILORN_BINARY) +
                                                   " --bin --chip=" + check.part + " chip"),
                  0)
            << read_bytes(dir.path() / "stderr");
        EXPECT_EQ(examples::run_in(dir.path(), commands), 0)
            << check.part << ": " << commands << "\n"
            << read_bytes(dir.path() / "stdout") << read_bytes(dir.path() / "stderr");
    }
}

// The manual page names the documents' directory under the prefix it is
// installed with, never a directory it was not installed in.
TEST(Installation, TheManualPageNamesItsOwnPrefix) {
    SKIP_UNLESS_INSTALLED(!tools::find_on_path("cmake").empty(), "cmake");
    files::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string script = (SOURCE_DIR / "cmake" / "install_manual.cmake").string();
    const std::string page = (SOURCE_DIR / "tavilorn.1").string();
    ASSERT_EQ(examples::run_in(dir.path(),
                               "DESTDIR=\"$PWD/dest\" cmake -DCMAKE_INSTALL_PREFIX=/opt/tv"
                               " -DTAVILORN_MAN_SOURCE=" +
                                   examples::quoted(page) +
                                   " -DTAVILORN_MAN_WORK=\"$PWD/work\""
                                   " -DTAVILORN_DOCDIR=share/doc/tavilorn"
                                   " -DTAVILORN_MANDIR=share/man -DTAVILORN_GZIP= -P " +
                                   examples::quoted(script)),
              0)
        << read_bytes(dir.path() / "stderr");
    const std::string installed =
        read_bytes(dir.path() / "dest" / "opt" / "tv" / "share" / "man" / "man1" / "tavilorn.1");
    ASSERT_FALSE(installed.empty());
    EXPECT_NE(installed.find(".IR /opt/tv/share/doc/tavilorn/examples ."), std::string::npos);
    for (const char* stale : {"@DOCDIR@", "/usr/share/doc", "/usr/local/share/doc"}) {
        EXPECT_EQ(installed.find(stale), std::string::npos) << "the page names " << stale;
    }
}

// The relative link targets of a Markdown text, `[text](target)` and
// `![alt](target)`, without their `#anchor`; web addresses and links
// within the page are left out.
std::vector<std::string> relative_links(const std::string& text) {
    std::vector<std::string> links;
    for (std::size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
        const std::size_t end = text.find(')', at + 2);
        if (end == std::string::npos) break;
        const std::string target = text.substr(at + 2, end - at - 2);
        const std::string file = target.substr(0, target.find('#'));
        if (file.empty() || file.find("://") != std::string::npos ||
            file.rfind("mailto:", 0) == 0) {
            continue;
        }
        links.push_back(file);
    }
    return links;
}

TEST(Installation, TheLinksOfTheInstalledDocsLeadToInstalledFiles) {
    const std::vector<std::string> links =
        relative_links("[a](docs/x.md#y) ![p](p.png) [w](https://e.invalid/) [s](#z)");
    ASSERT_EQ(links, (std::vector<std::string>{"docs/x.md", "p.png"}));

    // What every install holds: the files of the Debian package's and the
    // plain install's other components differ (`copyright` or `LICENSE`).
    SKIP_UNLESS_INSTALLED(!tools::find_on_path("cmake").empty(), "cmake");
    files::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const fs::path build = fs::path(TAVILORN_BINARY).parent_path();
    ASSERT_EQ(examples::run_in(dir.path(), "cmake --install " + examples::quoted(build.string()) +
                                               " --component program --prefix \"$PWD/inst\""),
              0)
        << read_bytes(dir.path() / "stderr");
    const fs::path docs = dir.path() / "inst" / "share" / "doc" / "tavilorn";
    ASSERT_TRUE(fs::exists(docs / "README.md"));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(docs)) {
        if (entry.path().extension() != ".md") continue;
        for (const std::string& link : relative_links(read_bytes(entry.path()))) {
            EXPECT_TRUE(fs::exists(entry.path().parent_path() / link))
                << fs::relative(entry.path(), docs).string() << " links " << link
                << ", which is not installed";
        }
    }
}
#endif

}  // namespace
