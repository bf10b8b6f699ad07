// The option pre-pass, the checksum line and the editors' lines of
// --diag=gnu.
#include "options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "checksum.h"
#include "run.h"
#include "support/examples.h"
#include "support/line_ends.h"
#include "support/memory_streams.h"
#include "support/work_areas.h"
#include "translate.h"

namespace {

using streams::Source;
using streams::StringSink;

const std::string FATAL = "  ###     Error Terminates Operation.  ###\n";

// The options taken, in a fixed order, for comparing.
std::string summary(const Options& o) {
    std::string s;
    if (o.help) s += " help";
    if (o.version) s += " version";
    if (o.bin) s += " bin";
    if (o.sum) s += " sum";
    if (o.diag == DiagStyle::GNU) s += " gnu";
    if (o.test_file) s += std::string(" test=") + o.test_file;
    if (o.verify_file) s += std::string(" verify=") + o.verify_file;
    if (o.warn) s += " warn";
    if (o.werror) s += " werror";
    return s;
}

// The arguments the argument loop sees, each followed by '|'.
std::string plain_arguments(const std::vector<const char*>& argv) {
    ArgumentWalk walk(static_cast<int>(argv.size()), argv.data());
    std::string s;
    for (const char* a = walk.next_plain(); a != nullptr; a = walk.next_plain())
        s += std::string(a) + "|";
    return s;
}

TEST(OptionPrePass, TakesOptionsWhereverTheyStandAndLeavesTheRestInOrder) {
    struct Case {
        std::vector<const char*> argv;
        std::string options;  // summary() of what was taken
        std::string plain;    // what the argument loop sees
        std::string err;      // empty when the options are valid
    } cases[] = {
        {{}, "", "", ""},
        {{"--bin"}, " bin", "", ""},
        {{"/2716", "--bin", "tart", "--sum"}, " bin sum", "/2716|tart|", ""},
        {{"--test=v.vec", "tart"}, " test=v.vec", "tart|", ""},
        {{"--test", "v.vec", "tart"}, " test=v.vec", "tart|", ""},
        {{"tart", "--verify", "--odd"}, " verify=--odd", "tart|", ""},
        {{"--diag=gnu", "a"}, " gnu", "a|", ""},
        {{"--diag", "plain", "a"}, "", "a|", ""},
        {{"--werror", "a"}, " warn werror", "a|", ""},
        {{"--test=a=b", "x"}, " test=a=b", "x|", ""},
        // "--" ends the options and is neither an option nor a name.
        {{"--", "--bin"}, "", "--bin|", ""},
        {{"--bin", "--", "--sum", "--"}, " bin", "--sum|--|", ""},
        {{"--test", "--", "x"}, " test=--", "x|", ""},
        // An argument with "/?" is the help request of the argument loop.
        {{"--/?", "--bin"}, " bin", "--/?|", ""},
        {{"/?", "--sum"}, " sum", "/?|", ""},
        // A single dash is no option.
        {{"-bin"}, "", "-bin|", ""},
        {{"--help", "--version"}, " help", "", ""},
        {{"--version", "--help", "x"}, " version", "x|", ""},
        // Refused, each with one framed message naming it.
        {{"--frob"}, "", "", "  ###   Unknown option --frob.  ###\n"},
        {{"a", "--frob=3"}, "", "a|", "  ###   Unknown option --frob.  ###\n"},
        {{"--=x"}, "", "", "  ###   Unknown option --.  ###\n"},
        {{"---"}, "", "", "  ###   Unknown option ---.  ###\n"},
        {{"--BIN"}, "", "", "  ###   Unknown option --BIN.  ###\n"},
        {{"--bin=yes"}, "", "", "  ###   Option --bin takes no value.  ###\n"},
        {{"--help=me"}, "", "", "  ###   Option --help takes no value.  ###\n"},
        {{"--test"}, "", "", "  ###   Option --test needs a value.  ###\n"},
        {{"x", "--verify="}, "", "x|", "  ###   Option --verify needs a value.  ###\n"},
        {{"--diag=GNU"}, "", "", "  ###   Option --diag takes plain or gnu, not GNU.  ###\n"},
        {{"--diag"}, "", "", "  ###   Option --diag needs a value.  ###\n"},
        {{"--test=a", "--test", "b"}, "", "", "  ###   Option --test given twice.  ###\n"},
        // The first bad option is named, even after a valid one.
        {{"--sum", "--x", "--y"}, "", "", "  ###   Unknown option --x.  ###\n"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const char* a : c.argv) label += std::string(a) + " ";
        Options options;
        StringSink err;
        bool ok = take_options(static_cast<int>(c.argv.size()), c.argv.data(), options, err);
        EXPECT_EQ(ok, c.err.empty()) << label;
        EXPECT_EQ(err.text, c.err.empty() ? "" : c.err + FATAL) << label;
        if (ok) {
            EXPECT_EQ(summary(options), c.options) << label;
        }
        EXPECT_EQ(plain_arguments(c.argv), c.plain) << label;
    }
}

TEST(OptionPrePass, UsageNamesEveryOption) {
    StringSink out;
    put_usage(out);
    for (const char* name : {"--bin", "--sum", "--diag=STYLE", "--test=FILE", "--verify=DUMP",
                             "--warn", "--werror", "--help", "--version"}) {
        EXPECT_NE(out.text.find(std::string("  ") + name + " "), std::string::npos) << name;
    }
    StringSink version;
    put_version(version);
    EXPECT_EQ(version.text, "tavilorn 2.0\n");
}

// A bitwise CRC-32, written apart from the tool's table-driven one.
std::uint32_t reference_crc32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            bool low = ((crc ^ (byte >> bit)) & 1u) != 0;
            crc = (crc >> 1) ^ (low ? 0xEDB88320u : 0u);
        }
    }
    return ~crc;
}

TEST(Checksum, MatchesAnIndependentComputation) {
    const std::string check = "123456789";
    std::vector<std::uint8_t> nine(check.begin(), check.end());
    EXPECT_EQ(crc32(nine.data(), nine.size()), 0xCBF43926u);
    EXPECT_EQ(byte_sum(nine.data(), nine.size()), 0x01DDu);

    std::mt19937 random(7);
    for (std::size_t size : {2048u, 4096u, 32768u}) {
        std::vector<std::uint8_t> image(size);
        for (auto& b : image) b = static_cast<std::uint8_t>(random());
        unsigned sum = 0;
        for (auto b : image) sum += b;
        char expected[96];
        std::snprintf(expected, sizeof expected,
                      "  Checksum: 0x%04X (sum of %u bytes), CRC-32: 0x%08X\n", sum % 65536,
                      static_cast<unsigned>(size), static_cast<unsigned>(reference_crc32(image)));
        StringSink out;
        EXPECT_TRUE(put_checksum_line(out, image.data(), image.size()));
        EXPECT_EQ(out.text, expected) << size;
    }
}

// Standard error of a translation of text, with gnu_file for --diag=gnu.
std::string translation_errors(const std::string& text, const char* gnu_file) {
    WorkArea work{};
    initial_settings(work);
    Source source(text);
    platform::TextReader reader(source);
    StringSink out, err;
    platform::Console console{out, err};
    GnuErrorLines gnu(err, gnu_file);
    translate_equations(work, reader, console, gnu_file != nullptr ? &gnu : nullptr);
    return err.text;
}

// The editors' lines a translation writes with --diag=gnu, in order.
std::string gnu_lines(const std::string& text) {
    const std::string errors = translation_errors(text, "t.equ");
    std::string lines;
    std::size_t at = 0;
    while ((at = errors.find("t.equ:", at)) != std::string::npos) {
        std::size_t end = errors.find('\n', at);
        lines += errors.substr(at, end - at + 1);
        at = end;
    }
    return lines;
}

TEST(GnuDiagnostics, NameTheOffendingCharactersPhysicalPlace) {
    const std::string long_tail(79, 'x');
    struct Case {
        const char* label;
        std::string text;
        std::string lines;
    } cases[] = {
        {"code 0", "O1 = AB\n", "t.equ:1:7: error: unexpected non-digit\n"},
        {"code 1", "\nO15 = A1\n", "t.equ:2:3: error: Addr # too large\n"},
        {"code 2", "O1 = A1)\n", "t.equ:1:8: error: missing (\n"},
        {"code 3 at the line end", "O1 = (A1\n", "t.equ:1:9: error: missing )\n"},
        {"code 3 at the end of the file", "O1 = (A1", "t.equ:1:9: error: missing )\n"},
        {"code 4", "O1 = A1 : A2\n", "t.equ:1:9: error: missing ? in conditional\n"},
        {"code 5", "O1 = A1 $ A2\n", "t.equ:1:9: error: illegal character\n"},
        {"code 6", "O1 = A1\nO1 = A2\n", "t.equ:2:4: error: duplicate equation for Output\n"},
        {"code 7", "O1 = A1 " + std::string(80, ' ') + "\n",
         "t.equ:1:81: error: read too many chars in equation\n"},
        // The line count restarts after ';', the column does not.
        {"code 7 after a ';'", "O1 = A1;" + long_tail + "y\n",
         "t.equ:1:89: error: read too many chars in equation\n"},
        {"a ';' line end", "O1 = (A1;\n", "t.equ:1:9: error: missing )\n"},
        {"tabs", "\tO1 = A1 $\n", "t.equ:1:17: error: illegal character\n"},
        {"tab after text", "O1 =\tA1\t$\n", "t.equ:1:17: error: illegal character\n"},
        {"lone CR line ends", "O1 = A1\rO2 = (A2\r", "t.equ:2:9: error: missing )\n"},
        {"CR LF line ends", "O1 = A1\r\n\r\nO2 = $\r\n", "t.equ:3:6: error: illegal character\n"},
        {"every error of a file", "O1 = $\n/ title\nO2 = A1 A\n",
         "t.equ:1:6: error: illegal character\nt.equ:3:10: error: unexpected non-digit\n"},
        {"no error", "O1 = A1 & A2\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(gnu_lines(c.text), c.lines) << c.label;
}

TEST(GnuDiagnostics, StandJustBeforeTheirEchoAndAreAbsentByDefault) {
    const std::string text = "O1 = (A1\n";
    const std::string plain = translation_errors(text, nullptr);
    const std::string gnu = translation_errors(text, "t.equ");
    EXPECT_EQ(gnu, "t.equ:1:9: error: missing )\n" + plain);
    EXPECT_EQ(plain.find("t.equ"), std::string::npos);
}

#ifndef _WIN32

// Every example with --bin --sum: the BIN file is the image the strict
// reader reads from the HEX file, byte for byte and exactly the chip's size,
// and the checksum line is that image's.
TEST(BinaryImage, IsTheImageFilesImageForEveryExample) {
    using namespace examples;
    for (const ExampleFile& example : example_files()) {
        SCOPED_TRACE(example.name);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        fs::copy_file(examples_dir() / (std::string(example.name) + ".equ"),
                      dir.path() / (std::string(example.name) + ".equ"));
        std::string command =
            quoted(TAVILORN_BINARY) + " --bin " + example.arguments + " " + example.name + " --sum";
        ASSERT_EQ(run_in(dir.path(), command), 0) << read_bytes(dir.path() / "stderr");
        fs::path hex_path = tool_hex_path(dir.path(), example);
        fs::path bin_path = hex_path;
        bin_path.replace_extension(".BIN");
        std::vector<std::uint8_t> image;
        ASSERT_EQ(read_intel_hex(read_bytes(hex_path), image), "");
        std::string bin = read_bytes(bin_path);
        ASSERT_EQ(bin.size(), example.size);
        EXPECT_TRUE(std::string(image.begin(), image.end()) == bin);

        unsigned sum = 0;
        for (std::uint8_t b : image) sum += b;
        char line[96];
        std::snprintf(line, sizeof line, "  Checksum: 0x%04X (sum of %u bytes), CRC-32: 0x%08X\n",
                      sum % 65536, static_cast<unsigned>(image.size()),
                      static_cast<unsigned>(reference_crc32(image)));
        std::string out = read_bytes(dir.path() / "stdout");
        ASSERT_GE(out.size(), std::strlen(line));
        EXPECT_EQ(out.substr(out.size() - std::strlen(line)), line);
    }
}

#endif  // _WIN32

}  // namespace
