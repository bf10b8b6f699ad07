// The vectors module (--test): the vector file's grammar and its errors,
// the check of the image with its reports and totals, and the examples'
// vector files.
#include "vectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "chips.h"
#include "names.h"
#include "streams.h"
#include "support/examples.h"
#include "support/memory_streams.h"
#include "workarea.h"

namespace {

using streams::Source;
using streams::StringSink;

using Model = std::function<std::uint8_t(unsigned)>;

// A work area whose image of `size` bytes is model(a) at address a.
std::unique_ptr<WorkArea> image_of(unsigned size, const Model& model) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    work->eprom_size = static_cast<std::uint16_t>(size);
    for (unsigned a = 0; a < size; ++a) work->rom_image[a] = model(a);
    work->rom_image[size] = IMAGE_GUARD;
    return work;
}

// Each output On follows An: byte a is a's low byte.
std::uint8_t low_byte(unsigned a) { return static_cast<std::uint8_t>(a & 0xFFu); }

struct Checked {
    VectorTotals totals;
    std::string err;
};

Checked check(const WorkArea& work, const std::string& file_text, bool fail_at_end = false,
              std::size_t piece = Source::SMALL_PIECES, const char* name = "v.vec") {
    Source source(file_text, piece, fail_at_end ? file_text.size() : Source::NEVER);
    StringSink err;
    auto store = std::make_unique<VectorStore>();
    Checked result{check_vectors(work, *store, source, name, err), ""};
    result.err = err.text;
    return result;
}

void expect_totals(const VectorTotals& totals, unsigned passed, unsigned failed, unsigned errors) {
    EXPECT_EQ(totals.passed, passed);
    EXPECT_EQ(totals.failed, failed);
    EXPECT_EQ(totals.errors, errors);
}

TEST(TestVectors, WellFormedVectorsThatHold) {
    // On a 2716 whose output On is An, every line below is a true claim.
    auto work = image_of(2048, low_byte);
    const char* const lines[] = {
        "A0=1 : O0=1",
        "a0=1 : o0=1",
        "A3..A0=0xA : O3..O0=0xA",     // A3=1 A2=0 A1=1 A0=0
        "A0..A3=0xA : O0..O3=0b1010",  // A0=1 A1=0 A2=1 A3=0
        "A0..A3=0xA : O3..O0=5",       // the same, read the other way
        "A7..A0=200 : O7..O0=0xC8",    // decimal
        "A7..A0=0X0F : O3..O0=0B1111 O7..O4=0",
        "@0x123 : O7..O0=0x23",
        "@291 A0=1 : O0=1",  // 291 is 0x123: A0 agrees
        "A0=1 @0x123 : O0=1",
        "A10=1 A7..A0=0 : O7..O0=0",  // A10 changes no output
        "A1=1 A1=1 : O1=1 O1=1",      // the same level twice
        "A5=0:O5=0",                  // no blanks around ':'
        "\tA5=0 \t:\tO5=0\t; a comment",
        "A5=0 : O5=0;comment",
        "A2..A2=1 : O2..O2=0x1",  // a range of one line
        "A10..A0=0x7FF : O7..O0=0xFF",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Checked c = check(*work, std::string(line) + "\n");
        EXPECT_EQ(c.err, "");
        expect_totals(c.totals, 1, 0, 0);
    }
}

TEST(TestVectors, FailingVectorsReportTheirLowestAddressAndFirstOutput) {
    auto work = image_of(2048, low_byte);
    struct Case {
        const char* line;
        const char* report;  // after "v.vec:1: "
    } cases[] = {
        // No inputs: a claim about every address.
        {": O7..O0=0xFF", "O7 is 0 at 0x0000, expected 1 (2040 of 2048 matching addresses fail)"},
        {": O6=1", "O6 is 0 at 0x0000, expected 1 (1024 of 2048 matching addresses fail)"},
        {"A6=1 : O6=0", "O6 is 1 at 0x0040, expected 0 (1024 of 1024 matching addresses fail)"},
        // The first bit order read the wrong way round: wrong at every address.
        {"A3..A0=0xA : O0..O3=0xA",
         "O0 is 0 at 0x000A, expected 1 (128 of 128 matching addresses fail)"},
        // Both outputs are wrong at 0x0000; the one named first is reported.
        {"A1=0 : O2=1 O1=1",
         "O2 is 0 at 0x0000, expected 1 (1024 of 1024 matching addresses fail)"},
        {"A1=0 : O1=1 O2=1",
         "O1 is 0 at 0x0000, expected 1 (1024 of 1024 matching addresses fail)"},
        // A range names its outputs from the first: O7 before O0.
        {"A7..A0=0 : O7..O0=0x81",
         "O7 is 0 at 0x0000, expected 1 (8 of 8 matching addresses fail)"},
        {"@0x7FF : O0=0", "O0 is 1 at 0x07FF, expected 0 (1 of 1 matching addresses fail)"},
        // Right at 0x0000 and 0x0001, wrong from 0x0002 on.
        {"A10=0 A9..A8=0 A7..A2=0 : O1=0",
         "O1 is 1 at 0x0002, expected 0 (2 of 4 matching addresses fail)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Checked got = check(*work, std::string(c.line) + "\n");
        EXPECT_EQ(got.err, std::string("v.vec:1: ") + c.report + "\n");
        expect_totals(got.totals, 0, 1, 0);
    }
}

TEST(TestVectors, FaultsAtKnownAddressesAreFound) {
    // An erased 2716 with O2 stuck at 0 at sixteen addresses from 0x0028
    // (A10 = 0), and one more at 0x0500 (A10 = 1).
    auto work = image_of(2048, [](unsigned a) {
        bool stuck = (a >= 0x28 && a < 0x28 + 16 * 0x40 && (a - 0x28) % 0x40 == 0) || a == 0x500;
        return static_cast<std::uint8_t>(stuck ? 0xFB : 0xFF);
    });
    Checked c = check(*work,
                      "A10=0 : O2=1\n"              // line 1: the sixteen
                      "A10=1 : O2=1\n"              // line 2: the one
                      "A5=0 : O2=1\n"               // line 3: none has A5 = 0 but 0x0500
                      "A5=1 A8=1 : O2=1\n"          // line 4: 0x0128, 0x0168, ...
                      ": O7..O3=0x1F O1..O0=3\n");  // line 5: O2 left out
    EXPECT_EQ(c.err,
              "v.vec:1: O2 is 0 at 0x0028, expected 1 (16 of 1024 matching addresses fail)\n"
              "v.vec:2: O2 is 0 at 0x0500, expected 1 (1 of 1024 matching addresses fail)\n"
              "v.vec:3: O2 is 0 at 0x0500, expected 1 (1 of 1024 matching addresses fail)\n"
              "v.vec:4: O2 is 0 at 0x0128, expected 1 (8 of 512 matching addresses fail)\n");
    expect_totals(c.totals, 1, 4, 0);
}

TEST(TestVectors, EveryChipsLinesAndAddresses) {
    for (const EpromType& type : EPROM_TYPES) {
        SCOPED_TRACE(type.text);
        unsigned last_line = type.address_lines - 1u;
        auto work = image_of(type.size, [&](unsigned a) {
            return static_cast<std::uint8_t>(a == type.size - 1u ? 0x7F : 0xFF);
        });
        std::string top = "A" + std::to_string(last_line);
        std::string beyond = "A" + std::to_string(last_line + 1);
        char last[16];
        std::snprintf(last, sizeof last, "0x%04X", type.size - 1u);
        Checked c = check(*work, top + "=0 : O7=1\n" +                  // holds
                                     top + "=1 : O7=1\n" +              // fails at the top
                                     "@" + last + " : O6..O0=0x7F\n" +  // holds
                                     beyond + "=1 : O0=1\n");           // no such line
        EXPECT_EQ(c.err, "v.vec:2: O7 is 0 at " + std::string(last) + ", expected 1 (1 of " +
                             std::to_string(type.size / 2) + " matching addresses fail)\n" +
                             "v.vec:4:1: error: " + beyond + " is not an address line of the " +
                             (type.text + 1) + " (A0.." + top + ")\n");
        expect_totals(c.totals, 2, 1, 1);
    }
}

TEST(TestVectors, MalformedLinesAreErrorsAtTheirColumn) {
    auto work = image_of(2048, low_byte);
    struct Case {
        const char* line;
        unsigned column;
        const char* error;
    } cases[] = {
        {"A11=1 : O0=1", 1, "A11 is not an address line of the 2716 (A0..A10)"},
        {"A99999=1 : O0=1", 1, "A99999 is not an address line of the 2716 (A0..A10)"},
        {"A0=1 : O8=1", 8, "O8 is not a data output (O0..O7)"},
        {"A3..A11=1 : O0=1", 5, "A11 is not an address line of the 2716 (A0..A10)"},
        {"A3=1 A3=0 : O0=1", 6, "A3 is given as 1 and as 0"},
        {"A3..A0=5 A2=0 : O0=1", 10, "A2 is given as 1 and as 0"},
        {"@0x10 A4=0 : O0=1", 7, "A4 is given as 1 and as 0"},
        {"A4=0 @0x10 : O0=1", 6, "@0x10 disagrees with A4=0"},
        {"@1 @2 : O0=1", 4, "@2 disagrees with A0=1"},
        {": O1=1 O0..O1=2", 8, "O1 is given as 1 and as 0"},
        {"A3..A0=0x1F : O0=1", 8, "0x1F does not fit in 4 lines"},
        {": O7..O0=256", 10, "256 does not fit in 8 lines"},
        {"A10..A0=99999999999999 : O0=1", 9, "99999999999999 does not fit in 11 lines"},
        {"A0=2 : O0=1", 4, "2 is not 0 or 1"},
        {"A0=0x1 : O0=0b10", 13, "0b10 is not 0 or 1"},
        {"@0x800 : O0=1", 1, "@0x800 is beyond the last address of the 2716, 0x07FF"},
        {"A0=1 O0=1", 6, "outputs come after ':'"},
        {": A0=1", 3, "inputs come before ':'"},
        {": @3", 3, "the address comes before ':'"},
        {"A0=1", 5, "expected ':' and the outputs"},
        {"A0=1 ; no outputs", 6, "expected ':' and the outputs"},
        {"A0=1 :", 7, "expected an output after ':'"},
        {"A0=1 : ; nothing", 8, "expected an output after ':'"},
        {": O0=1 : O1=1", 8, "a second ':'"},
        {"A=1 : O0=1", 2, "expected a line number after 'A'"},
        {": o=1", 4, "expected a line number after 'O'"},
        {"A0 : O0=1", 3, "expected '='"},
        {"A0= 1 : O0=1", 4, "expected a number"},
        {"A0=x : O0=1", 4, "expected a number"},
        {"@ : O0=1", 2, "expected a number"},
        {"A3..A0=0x : O0=1", 10, "expected hexadecimal digits"},
        {"A3..A0=0b : O0=1", 10, "expected binary digits"},
        {"A3..A0=0b102 : O0=1", 12, "'2' is not a binary digit"},
        {"A3..A0=0xAG : O0=1", 11, "'G' is not a hexadecimal digit"},
        {"A3..A0=12a : O0=1", 10, "'a' is not a decimal digit"},
        {"A0=1O0=1", 5, "'O' is not a decimal digit"},
        {"A3.A0=1 : O0=1", 3, "expected '..'"},
        {"A3..O0=1 : O0=1", 5, "expected A and a line number after '..'"},
        {"A3.. A0=1 : O0=1", 5, "expected A and a line number after '..'"},
        {"A0=1,A1=1 : O0=1", 5, "unexpected ','"},
        {"A0=1 : O0=1 x", 13, "unexpected 'x'"},
        {"B0=1 : O0=1", 1, "unexpected 'B'"},
        {"A0=1 : O0=1\x01", 12, "unexpected character 0x01"},
        {"A0=1 : O0=1 \xE9", 13, "unexpected character 0xE9"},
        {"\tA11=1 : O0=1", 9, "A11 is not an address line of the 2716 (A0..A10)"},
        {"A0=1\t\tO0=1", 17, "outputs come after ':'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Checked got = check(*work, std::string(c.line) + "\n");
        EXPECT_EQ(got.err, "v.vec:1:" + std::to_string(c.column) + ": error: " + c.error + "\n");
        expect_totals(got.totals, 0, 0, 1);
    }
}

TEST(TestVectors, EveryLineIsReportedWithItsNumberWhateverItsEnd) {
    // LF, CR LF and a lone CR each end a line; comments and blank lines
    // count as lines. Every malformed line is reported and every
    // well-formed one checked.
    auto work = image_of(2048, low_byte);
    const std::string file =
        "; vectors for the identity chip\r\n"  // 1
        "\r\n"                                 // 2
        "A0=1 : O0=1\r"                        // 3, ended by a lone CR
        "A11=1 : O0=1\n"                       // 4
        "   ; indented comment\n"              // 5
        ": O6=1\r\n"                           // 6
        "  \t \n"                              // 7
        "bad\n"                                // 8
        "A1=1 : O1=1";                         // 9, no line end
    Checked c = check(*work, file);
    EXPECT_EQ(c.err,
              "v.vec:4:1: error: A11 is not an address line of the 2716 (A0..A10)\n"
              "v.vec:6: O6 is 0 at 0x0000, expected 1 (1024 of 2048 matching addresses fail)\n"
              "v.vec:8:1: error: unexpected 'b'\n");
    expect_totals(c.totals, 2, 1, 2);
}

TEST(TestVectors, AFileWithoutVectorsIsAnError) {
    // It would pass while it checks nothing: an empty pipe, /dev/null, a file
    // emptied by mistake.
    auto work = image_of(2048, low_byte);
    for (const char* text : {"", "\n", "; only a comment\r\n\r\n   \t\n", "\x1A\x1A"}) {
        SCOPED_TRACE(text);
        Checked c = check(*work, text);
        EXPECT_EQ(c.err, "v.vec: error: no test vectors\n");
        expect_totals(c.totals, 0, 0, 1);
        EXPECT_FALSE(vectors_passed(c.totals));
    }
    // Malformed lines are errors enough.
    Checked bad = check(*work, "bad\n");
    EXPECT_EQ(bad.err, "v.vec:1:1: error: unexpected 'b'\n");
    expect_totals(bad.totals, 0, 0, 1);
}

TEST(TestVectors, TheFilesNameIsWrittenPrintable) {
    // Every kind of report: a failing vector, a malformed line, the file's own error.
    auto work = image_of(2048, low_byte);
    const char* name = "new\nline\t\x1B[2J.vec";
    const std::string shown = "new\\nline\\t\\x1B[2J.vec";
    Checked failing = check(*work, ": O0=0\nA11=1 : O0=1\n", false, Source::SMALL_PIECES, name);
    EXPECT_EQ(failing.err,
              shown + ":1: O0 is 1 at 0x0001, expected 0 (1024 of 2048 matching addresses fail)\n" +
                  shown + ":2:1: error: A11 is not an address line of the 2716 (A0..A10)\n");
    Checked empty = check(*work, "", false, Source::SMALL_PIECES, name);
    EXPECT_EQ(empty.err, shown + ": error: no test vectors\n");
}

TEST(TestVectors, CtrlZEndsTheFileOnlyAsItsLastBytes) {
    // 0x1A bytes that run to the end are padding (a DOS editor, a transfer).
    // A 0x1A with anything after it, even in a comment, is an error at its
    // place, and the file is read on: the vectors after it are checked.
    auto work = image_of(2048, low_byte);
    const std::string fails_on_3 =
        "v.vec:3: O0 is 1 at 0x0001, expected 0 (1024 of 1024 matching addresses fail)\n";
    const std::string ctrl_z_error =
        ": error: unexpected character 0x1A (Ctrl-Z) before the end of the file\n";
    struct Case {
        const char* what;
        std::string text;
        std::string err;
        unsigned passed, failed, errors;
    } cases[] = {
        {"one at the end", "A0=1 : O0=1\n\x1A", "", 1, 0, 0},
        {"a run at the end", "A0=1 : O0=1\n" + std::string(5000, '\x1A'), "", 1, 0, 0},
        {"straight after the vector", "A0=1 : O0=1\x1A\x1A", "", 1, 0, 0},
        {"after a lone CR", "A0=1 : O0=1\r\x1A", "", 1, 0, 0},
        {"files joined with one between them", "A0=1 : O0=1\n\x1A\nA0=1 : O0=0\n",
         "v.vec:2:1" + ctrl_z_error + fails_on_3, 1, 1, 1},
        {"a run between them", "A0=1 : O0=1\n\x1A\x1A\x1A\r\nA0=1 : O0=0",
         "v.vec:2:1" + ctrl_z_error + fails_on_3, 1, 1, 1},
        {"a line end after it", "A0=1 : O0=1\n\x1A\n", "v.vec:2:1" + ctrl_z_error, 1, 0, 1},
        {"in a comment", "A0=1 : O0=1 ;\tend\x1A more\n", "v.vec:1:20" + ctrl_z_error, 0, 0, 1},
        {"in a vector", "A0=1 \x1A: O0=1\n", "v.vec:1:6" + ctrl_z_error, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Checked got = check(*work, c.text);
        EXPECT_EQ(got.err, c.err);
        expect_totals(got.totals, c.passed, c.failed, c.errors);
    }
}

TEST(TestVectors, LineLimit) {
    auto work = image_of(2048, low_byte);
    const std::string vector = "A0=1 : O0=1 ;";
    const std::string longest = vector + std::string(VECTOR_LINE_LIMIT - vector.size(), 'x');
    ASSERT_EQ(longest.size(), 255u);
    Checked fits = check(*work, longest + "\n");
    EXPECT_EQ(fits.err, "");
    expect_totals(fits.totals, 1, 0, 0);

    // One more character: an error at its column, and the next line is read
    // as a line of its own.
    Checked over = check(*work, longest + "yy\n: O6=1\n");
    EXPECT_EQ(over.err,
              "v.vec:1:256: error: line longer than 255 characters\n"
              "v.vec:2: O6 is 0 at 0x0000, expected 1 (1024 of 2048 matching addresses fail)\n");
    expect_totals(over.totals, 0, 1, 1);

    // Tabs move the column, not the count of characters.
    Checked tabs = check(*work, "\t" + longest.substr(1) + "y");
    EXPECT_EQ(tabs.err, "v.vec:1:263: error: line longer than 255 characters\n");
}

TEST(TestVectors, ReadErrorIsNeverTakenForTheEnd) {
    auto work = image_of(2048, low_byte);
    // The line the error cuts short is not checked: "0x" might have gone on.
    Checked cut = check(*work, "A0=1 : O0=1\nA3..A0=0x", true);
    EXPECT_EQ(cut.err, "v.vec:2:10: error: cannot be read beyond this point\n");
    expect_totals(cut.totals, 1, 0, 1);
    EXPECT_FALSE(vectors_passed(cut.totals));

    Checked after_line = check(*work, "A0=1 : O0=1\n", true);
    EXPECT_EQ(after_line.err, "v.vec:2:1: error: cannot be read beyond this point\n");
    expect_totals(after_line.totals, 1, 0, 1);

    // Padding is padding only up to the end of the file, which an error
    // leaves unknown.
    Checked padding = check(*work, "A0=1 : O0=1\n\x1A\x1A", true);
    EXPECT_EQ(padding.err, "v.vec:2:1: error: cannot be read beyond this point\n");
    expect_totals(padding.totals, 1, 0, 1);
}

// Lines of comment, each `length` bytes with its LF, filling `bytes` bytes
// (a multiple of the length).
std::string comment_lines(std::size_t bytes, std::size_t length = 128) {
    const std::string line = ";" + std::string(length - 2, 'c') + "\n";
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) text += line;
    return text;
}

TEST(TestVectors, EndlessFilesEndAtTheLimits) {
    // /dev/zero, /dev/urandom, a runaway generator: read to VECTOR_FILE_LIMIT
    // bytes and VECTOR_ERROR_LIMIT errors, then one line says so.
    auto work = image_of(2048, low_byte);
    const std::string vector = ": O7=1\n";  // fails at 0x0000 and on
    const std::string fails_on_1 =
        "v.vec:1: O7 is 0 at 0x0000, expected 1 (1024 of 2048 matching addresses fail)\n";
    const std::string too_long = "v.vec: error: longer than 16 MiB: read no further\n";
    ASSERT_EQ(VECTOR_FILE_LIMIT, 16u << 20);
    const std::string full = vector + comment_lines(VECTOR_FILE_LIMIT - 128) + ";" +
                             std::string(128 - vector.size() - 2, 'c') + "\n";
    ASSERT_EQ(full.size(), VECTOR_FILE_LIMIT);
    Checked fits = check(*work, full, false, Source::WHOLE);
    EXPECT_EQ(fits.err, fails_on_1);
    expect_totals(fits.totals, 0, 1, 0);

    // One byte more, a vector that holds: the line it starts is never checked.
    Checked over = check(*work, full + ":", false, Source::WHOLE);
    EXPECT_EQ(over.err, fails_on_1 + too_long);
    expect_totals(over.totals, 0, 1, 1);

    // A line that never ends.
    Checked zeros = check(*work, std::string(VECTOR_FILE_LIMIT + 4096, '\0'), false, Source::WHOLE);
    EXPECT_EQ(zeros.err, "v.vec:1:256: error: line longer than 255 characters\n" + too_long);
    expect_totals(zeros.totals, 0, 0, 2);

    // A padding that never ends.
    Checked padding =
        check(*work, vector + std::string(VECTOR_FILE_LIMIT, '\x1A'), false, Source::WHOLE);
    EXPECT_EQ(padding.err, fails_on_1 + too_long);

    // Errors: the 100th is reported, the 101st is the last line, and the
    // vectors after it are not read.
    std::string hundred, expected;
    for (unsigned line = 1; line <= VECTOR_ERROR_LIMIT; ++line) {
        hundred += "x\n";
        expected += "v.vec:" + std::to_string(line) + ":1: error: unexpected 'x'\n";
    }
    Checked at_limit = check(*work, hundred + vector);
    EXPECT_EQ(at_limit.err, expected +
                                "v.vec:101: O7 is 0 at 0x0000, expected 1 (1024 of 2048 matching "
                                "addresses fail)\n");
    expect_totals(at_limit.totals, 0, 1, VECTOR_ERROR_LIMIT);
    Checked past = check(*work, hundred + "y\n" + vector);
    EXPECT_EQ(past.err, expected + "v.vec: error: more than 100 errors: read no further\n");
    expect_totals(past.totals, 0, 0, VECTOR_ERROR_LIMIT + 1);
    // Two errors of one line count as two.
    const std::string ninety_nine = expected.substr(0, expected.rfind("v.vec:100:"));
    Checked two_in_a_line = check(*work, hundred.substr(2) + "\x1A" + std::string(300, 'z') + "\n");
    EXPECT_EQ(two_in_a_line.err,
              ninety_nine +
                  "v.vec:100:1: error: unexpected character 0x1A (Ctrl-Z) before the end of the "
                  "file\n"
                  "v.vec: error: more than 100 errors: read no further\n");
}

TEST(TestVectors, TotalsLineAndVerdict) {
    struct Case {
        VectorTotals totals;
        const char* line;
        bool passed;
    } cases[] = {
        {{0, 0, 0}, "  Test vectors: 0 passed, 0 failed\n", true},
        {{12, 0, 0}, "  Test vectors: 12 passed, 0 failed\n", true},
        {{3, 1, 0}, "  Test vectors: 3 passed, 1 failed\n", false},
        {{3, 0, 2}, "  Test vectors: 3 passed, 0 failed\n", false},
    };
    for (const Case& c : cases) {
        StringSink out;
        EXPECT_TRUE(put_vector_totals(out, c.totals));
        EXPECT_EQ(out.text, c.line);
        EXPECT_EQ(vectors_passed(c.totals), c.passed) << c.line;
    }
}

// The claim checked word by word over `words` data words, word_at(a) the
// word at address a, as the report must state it.
template <class WordAt>
std::string reference_report_of(unsigned words, WordAt word_at, unsigned in_mask, unsigned in_value,
                                const std::vector<unsigned>& outputs, std::uint64_t out_value) {
    unsigned matching = 0, failing = 0, first = 0, output = 0;
    for (unsigned a = 0; a < words; ++a) {
        if ((a & in_mask) != in_value) continue;
        ++matching;
        const std::uint64_t w = word_at(a);
        for (unsigned n : outputs) {
            if (((w >> n) & 1u) != ((out_value >> n) & 1u)) {
                if (failing++ == 0) {
                    first = a;
                    output = n;
                }
                break;
            }
        }
    }
    if (failing == 0) return "";
    char text[128];
    std::snprintf(text, sizeof text,
                  "v.vec:1: O%u is %u at 0x%0*X, expected %u (%u of %u matching addresses fail)\n",
                  output, static_cast<unsigned>((std::uint64_t{word_at(first)} >> output) & 1u),
                  words > 0x10000u ? 5 : 4, first,
                  static_cast<unsigned>((out_value >> output) & 1u), failing, matching);
    return text;
}

// The claim checked address by address on a classic type's image.
std::string reference_report(const WorkArea& work, unsigned in_mask, unsigned in_value,
                             const std::vector<unsigned>& outputs, unsigned out_value) {
    return reference_report_of(
        work.eprom_size, [&](unsigned a) { return unsigned{work.rom_image[a]}; }, in_mask, in_value,
        outputs, out_value);
}

TEST(TestVectors, WordWideCheckAgreesWithAnAddressByAddressCheck) {
    // Random images with sparse faults and random vectors, on every chip:
    // the words of bit planes must give what a walk over the bytes gives.
    std::mt19937 random(20240611);
    for (const EpromType& type : EPROM_TYPES) {
        SCOPED_TRACE(type.text);
        std::uniform_int_distribution<unsigned> byte(0, 255), address(0, type.size - 1u);
        auto work = image_of(type.size, [](unsigned a) { return low_byte(a * 0x9Du >> 3); });
        for (int round = 0; round < 200; ++round) {
            for (int fault = 0; fault < 3; ++fault)
                work->rom_image[address(random)] ^= 1u << (byte(random) % 8);
            unsigned in_mask = address(random) & address(random) & address(random);
            unsigned in_value = address(random) & in_mask;
            std::string text;
            for (unsigned line = 0; line < type.address_lines; ++line) {
                if ((in_mask >> line) & 1u) {
                    text += "A" + std::to_string(line) + "=" +
                            std::to_string((in_value >> line) & 1u) + " ";
                }
            }
            text += ":";
            std::vector<unsigned> outputs;
            unsigned out_value = byte(random);
            for (unsigned n = 0; n < 8; ++n) {
                if (byte(random) % 3 == 0) outputs.push_back(n);
            }
            if (outputs.empty()) outputs.push_back(byte(random) % 8);
            std::shuffle(outputs.begin(), outputs.end(), random);
            for (unsigned n : outputs)
                text += " O" + std::to_string(n) + "=" + std::to_string((out_value >> n) & 1u);
            SCOPED_TRACE(text);
            Checked c = check(*work, text + "\n");
            std::string expected = reference_report(*work, in_mask, in_value, outputs, out_value);
            ASSERT_EQ(c.err, expected);
            expect_totals(c.totals, expected.empty() ? 1 : 0, expected.empty() ? 0 : 1, 0);
        }
    }
}

// ---- The parts of --chip -------------------------------------------------------------------

using WordModel = std::function<unsigned(unsigned)>;

// A work area for the part whose data word at address a (a word address on
// a 16-bit part) is model(a): its low byte at the even byte, its high byte
// behind it.
std::unique_ptr<WorkArea> chip_image(const char* name, const WordModel& model) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    const ChipPart& part = *find_chip(name);
    choose_chip(*work, part);
    const unsigned word_bytes = part.width / 8u;
    for (unsigned a = 0; a < part.bytes / word_bytes; ++a) {
        const unsigned word = model(a);
        work->rom_image[word_bytes * a] = static_cast<std::uint8_t>(word & 0xFFu);
        if (word_bytes == 2) work->rom_image[2 * a + 1] = static_cast<std::uint8_t>(word >> 8);
    }
    work->rom_image[part.bytes] = IMAGE_GUARD;
    return work;
}

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

TEST(ChipVectors, EveryPartsLinesOutputsAndLastAddress) {
    // The top output is 0 at the last address only, so the top input line
    // decides; a line or output beyond the part's is an error naming it.
    for (const ChipPart& part : CHIP_PARTS) {
        SCOPED_TRACE(part.name);
        const unsigned words = part.bytes / (part.width / 8u), top_output = part.width - 1u;
        const unsigned all = (1u << part.width) - 1u;
        auto work = chip_image(part.name, [&](unsigned a) {
            return a == words - 1u ? all & ~(1u << top_output) : all;
        });
        const std::string top = "A" + std::to_string(part.inputs - 1u);
        const std::string beyond = "A" + std::to_string(part.inputs);
        const std::string out = "O" + std::to_string(top_output);
        const std::string no_output = "O" + std::to_string(part.width);
        Checked c = check(*work, top + "=0 : " + out + "=1\n" +      // holds
                                     top + "=1 : " + out + "=1\n" +  // fails at the top
                                     "@" + hex(words - 1u) + " : " + out + "=0\n" +  // holds
                                     beyond + "=1 : O0=1\n" +                        // no such line
                                     ": " + no_output + "=1\n");  // no such output
        EXPECT_EQ(c.err, "v.vec:2: " + out + " is 0 at " + hex(words - 1u) + ", expected 1 (1 of " +
                             std::to_string(words / 2) + " matching addresses fail)\n" +
                             "v.vec:4:1: error: " + beyond + " is not an address line of the " +
                             part.name + " (A0.." + top + ")\n" + "v.vec:5:3: error: " + no_output +
                             " is not a data output (O0.." + out + ")\n");
        expect_totals(c.totals, 2, 1, 2);
    }
}

TEST(ChipVectors, AnAddressBeyondTheLastWordIsAnError) {
    auto bytewide = chip_image("27C080", [](unsigned) { return 0xFFu; });
    Checked c = check(*bytewide, "@0x100000 : O0=1\n@0xFFFFF : O0=1\nA19..A0=0xFFFFF : O0=1\n");
    EXPECT_EQ(c.err,
              "v.vec:1:1: error: @0x100000 is beyond the last address of the 27C080, 0xFFFFF\n");
    expect_totals(c.totals, 2, 0, 1);
    // A 16-bit part's addresses are its words: 256K of them on a 27C4096.
    auto wordwide = chip_image("27C4096", [](unsigned) { return 0xFFFFu; });
    c = check(*wordwide, "@0x40000 : O0=1\n@0x3FFFF : O15=1\n");
    EXPECT_EQ(c.err,
              "v.vec:1:1: error: @0x40000 is beyond the last address of the 27C4096, 0x3FFFF\n");
    expect_totals(c.totals, 1, 0, 1);
}

TEST(ChipVectors, SixteenBitWordsAreTheLowByteThenTheHighByte) {
    // Low byte: the word address's low byte; high byte: its complement, so
    // the two differ at every address.
    auto work = chip_image("27C1024", [](unsigned a) { return (a & 0xFFu) | ((~a & 0xFFu) << 8); });
    Checked c = check(*work,
                      "A7..A0=0x5A : O15..O8=0xA5 O7..O0=0x5A\n"  // holds
                      "A15=1 A7..A0=0x00 : O8=1\n"                // holds
                      "A15=1 : O0=0 O8=1\n"  // fails where A0 is 1: O0 first named
                      ": O15=0\n");          // fails where A7 is 0
    EXPECT_EQ(c.err,
              "v.vec:3: O0 is 1 at 0x8001, expected 0 (16384 of 32768 matching addresses fail)\n"
              "v.vec:4: O15 is 1 at 0x0000, expected 0 (32768 of 65536 matching addresses fail)\n");
    expect_totals(c.totals, 2, 2, 0);
}

TEST(ChipVectors, AddressesHaveFiveDigitsOnPartsAboveSixtyFourKAddresses) {
    // Every output is 1 everywhere; the claims fail at 0 and at 0x10. A
    // 27C1024's addresses are its 64K words: four digits.
    const struct {
        const char* part;
        const char* at_zero;
        const char* at_sixteen;
    } cases[] = {
        {"27C512", "0x0000", "0x0010"},    {"27C010", "0x00000", "0x00010"},
        {"27C080", "0x00000", "0x00010"},  {"27C1024", "0x0000", "0x0010"},
        {"27C4096", "0x00000", "0x00010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        auto work = chip_image(c.part, [](unsigned) { return 0xFFFFu; });
        const unsigned words = find_chip(c.part)->bytes / (find_chip(c.part)->width / 8u);
        const std::string all = std::to_string(words), half = std::to_string(words / 2);
        Checked checked = check(*work, ": O0=0\nA4=1 : O1=0\n");
        EXPECT_EQ(checked.err, std::string("v.vec:1: O0 is 1 at ") + c.at_zero + ", expected 0 (" +
                                   all + " of " + all + " matching addresses fail)\n" +
                                   "v.vec:2: O1 is 1 at " + c.at_sixteen + ", expected 0 (" + half +
                                   " of " + half + " matching addresses fail)\n");
    }
}

// The claim checked word by word on a part's image.
std::string reference_word_report(const WorkArea& work, const ChipPart& part, unsigned in_mask,
                                  unsigned in_value, const std::vector<unsigned>& outputs,
                                  unsigned out_value) {
    const unsigned word_bytes = part.width / 8u, words = part.bytes / word_bytes;
    auto word_at = [&](unsigned a) {
        unsigned w = work.rom_image[word_bytes * a];
        if (word_bytes == 2) w |= static_cast<unsigned>(work.rom_image[2 * a + 1]) << 8;
        return w;
    };
    return reference_report_of(words, word_at, in_mask, in_value, outputs, out_value);
}

TEST(ChipVectors, WordWideCheckAgreesWithAWordByWordCheck) {
    std::mt19937 random(20261225);
    for (const char* name : {"27C512", "27C080", "27C1024", "27C4096"}) {
        SCOPED_TRACE(name);
        const ChipPart& part = *find_chip(name);
        const unsigned words = part.bytes / (part.width / 8u);
        std::uniform_int_distribution<unsigned> bits(0, 0xFFFFu), address(0, words - 1u);
        auto work = chip_image(name, [](unsigned a) { return (a * 0x9E37u >> 3) & 0xFFFFu; });
        for (int round = 0; round < 40; ++round) {
            for (int fault = 0; fault < 3; ++fault) {
                const unsigned n = bits(random) % part.width;
                work->rom_image[(part.width / 8u) * address(random) + n / 8] ^= 1u << (n % 8);
            }
            const unsigned in_mask = address(random) & address(random) & address(random);
            const unsigned in_value = address(random) & in_mask;
            std::string text;
            for (unsigned line = 0; line < part.inputs; ++line) {
                if ((in_mask >> line) & 1u) {
                    text += "A" + std::to_string(line) + "=" +
                            std::to_string((in_value >> line) & 1u) + " ";
                }
            }
            text += ":";
            std::vector<unsigned> outputs;
            const unsigned out_value = bits(random);
            for (unsigned n = 0; n < part.width; ++n) {
                if (bits(random) % 3 == 0) outputs.push_back(n);
            }
            if (outputs.empty()) outputs.push_back(bits(random) % part.width);
            std::shuffle(outputs.begin(), outputs.end(), random);
            for (unsigned n : outputs)
                text += " O" + std::to_string(n) + "=" + std::to_string((out_value >> n) & 1u);
            SCOPED_TRACE(text);
            Checked c = check(*work, text + "\n");
            const std::string expected =
                reference_word_report(*work, part, in_mask, in_value, outputs, out_value);
            ASSERT_EQ(c.err, expected);
            expect_totals(c.totals, expected.empty() ? 1 : 0, expected.empty() ? 0 : 1, 0);
        }
    }
}

TEST(ChipVectors, VectorsOfFewLinesAgreeWithAWordByWordCheck) {
    // Each output follows one address line, A0..A7 or one above A8, so a
    // vector that fixes the lines of the outputs it names holds but where a
    // fault lies among the addresses it matches; the faults are flipped
    // bits, half of them at a matching address. One store for every check,
    // as the tool's is.
    std::mt19937 random(20270101);
    auto store = std::make_unique<VectorStore>();
    for (const char* name : {"2716", "27C512", "27C080", "27C4096"}) {
        SCOPED_TRACE(name);
        const ChipPart& part = *find_chip(name);
        const unsigned word_bytes = part.width / 8u, words = part.bytes / word_bytes;
        const unsigned high_lines = part.inputs - 9u;
        auto line_of = [&](unsigned n) { return n % 2 == 0 ? n / 2 : 9 + n % high_lines; };
        auto work = chip_image(name, [&](unsigned a) {
            unsigned w = 0;
            for (unsigned n = 0; n < part.width; ++n) w |= ((a >> line_of(n)) & 1u) << n;
            return w;
        });
        std::uniform_int_distribution<unsigned> bits(0, 0xFFFFu), address(0, words - 1u);
        for (int round = 0; round < 60; ++round) {
            unsigned in_mask = 0, in_value = 0, out_value = 0;
            std::vector<unsigned> outputs;
            auto fix = [&](unsigned line) {
                if ((in_mask >> line) & 1u) return;
                in_mask |= 1u << line;
                in_value |= (bits(random) & 1u) << line;
            };
            for (unsigned k = 1 + bits(random) % 2; outputs.size() < k;) {
                const unsigned n = bits(random) % part.width;
                if (std::find(outputs.begin(), outputs.end(), n) != outputs.end()) continue;
                outputs.push_back(n);
                fix(line_of(n));
                out_value |= ((in_value >> line_of(n)) & 1u) << n;
            }
            if (bits(random) % 2 == 0) fix(bits(random) % part.inputs);
            std::string text;
            for (unsigned line = 0; line < part.inputs; ++line) {
                if ((in_mask >> line) & 1u)
                    text += "A" + std::to_string(line) + "=" +
                            std::to_string((in_value >> line) & 1u) + " ";
            }
            text += ":";
            for (unsigned n : outputs)
                text += " O" + std::to_string(n) + "=" + std::to_string((out_value >> n) & 1u);
            std::vector<std::pair<std::size_t, std::uint8_t>> faults;  // byte, bit
            for (unsigned f = bits(random) % 3; f > 0; --f) {
                unsigned a = address(random);
                if (bits(random) % 2 == 0) a = (a & ~in_mask) | in_value;
                const unsigned n = outputs[bits(random) % outputs.size()];
                faults.emplace_back(word_bytes * std::size_t{a} + n / 8,
                                    static_cast<std::uint8_t>(1u << (n % 8)));
                work->rom_image[faults.back().first] ^= faults.back().second;
            }
            SCOPED_TRACE(text);
            streams::Source source(text + "\n");
            StringSink err;
            const VectorTotals totals = check_vectors(*work, *store, source, "v.vec", err);
            const std::string expected =
                reference_word_report(*work, part, in_mask, in_value, outputs, out_value);
            ASSERT_EQ(err.text, expected);
            expect_totals(totals, expected.empty() ? 1 : 0, expected.empty() ? 0 : 1, 0);
            for (const auto& fault : faults) work->rom_image[fault.first] ^= fault.second;
        }
    }
}

// ---- Names of a --chip run ----------------------------------------------------------------

// Declares a line's name as a PIN line does.
void declare_pin(NameTable& names, const char* text, NameKind kind, unsigned line, bool low) {
    const std::uint16_t index = add_name(names, text, std::strlen(text), kind, 1);
    names.names[index].line = static_cast<std::uint8_t>(line);
    names.names[index].active_low = low;
    name_line(names, index);
}

// Declares a field as a FIELD line does: its lines from the most
// significant, negated bit k where lines[k] is an active-low input name.
void declare_field(NameTable& names, const char* text, bool outputs,
                   const std::vector<unsigned>& lines, std::uint64_t negated = 0) {
    const std::uint16_t index = add_name(names, text, std::strlen(text), NameKind::FIELD, 1);
    Name& field = names.names[index];
    field.output_field = outputs;
    field.width = static_cast<std::uint8_t>(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
        field.lines[k] = static_cast<std::uint8_t>(lines[k]);
    field.negated = negated;
}

// A 27C512 as a text with these names would give it:
//   PIN A7 = RW, PIN A8 = !CS, PIN A9 = _HI2, PIN A19 = HIGH (above the part)
//   PIN O0 = !CASRAM, PIN O1 = IO, PIN O12 = LAMP (above the part)
//   FIELD CPU = [A3..A0], FIELD BUS = [CS, A5], FIELD WIDE = [A17..A14]
//   FIELD SEG = [O4..O2], FIELD CTL = [O1, O0], LET SEL = ...
//   CASRAM = CPU:0xD & RW, IO = CS, SEG = A2..A0, O7 = A9 (no name)
std::unique_ptr<WorkArea> named_chip() {
    auto work = chip_image("27C512", [](unsigned a) {
        const bool casram = (a & 0xFu) == 0xDu && ((a >> 7) & 1u) != 0;
        const bool cs = ((a >> 8) & 1u) == 0;
        return (casram ? 0u : 1u) | (cs ? 2u : 0u) | ((a & 7u) << 2) | (((a >> 9) & 1u) << 7);
    });
    NameTable& names = work->names;
    clear_names(names);
    declare_pin(names, "RW", NameKind::INPUT, 7, false);
    declare_pin(names, "CS", NameKind::INPUT, 8, true);
    declare_pin(names, "_HI2", NameKind::INPUT, 9, false);
    declare_pin(names, "HIGH", NameKind::INPUT, 19, false);
    declare_pin(names, "CASRAM", NameKind::OUTPUT, 0, true);
    declare_pin(names, "IO", NameKind::OUTPUT, 1, false);
    declare_pin(names, "LAMP", NameKind::OUTPUT, 12, false);
    declare_field(names, "CPU", false, {3, 2, 1, 0});
    declare_field(names, "BUS", false, {8, 5}, 0b01);
    declare_field(names, "WIDE", false, {17, 16, 15, 14});
    declare_field(names, "SEG", true, {4, 3, 2});
    declare_field(names, "CTL", true, {1, 0});
    add_name(names, "SEL", 3, NameKind::LET, 1);
    return work;
}

TEST(NamedVectors, NamesAndFieldsSayWhereAndWhatTheSignalsAre) {
    // Each line below is a true claim about the named chip.
    auto work = named_chip();
    const char* const lines[] = {
        "CPU=0xD RW=1 : CASRAM=1",  // asserted: O0 reads 0
        "cpu=0xd rw=1 : casram=1",  // names in any case
        "CPU=0xD RW=1 : O0=0",      // a line name is its level
        "CPU=0b1101 A7=1 : O0=0",   // a field beside the line it names
        "CPU=13 RW=0 : CASRAM=0",   // decimal
        "CPU=0xD RW=1 A7=1 : CASRAM=1",
        "CS=1 : IO=1",  // CS is active low: A8 = 0
        "A8=1 : IO=0",
        "BUS=0b10 : IO=1",  // CS asserted, A5 = 0
        "BUS=0b01 : IO=0",  // CS not asserted
        "CPU=5 : SEG=5",    // an output field, its first line the top bit
        "A2..A0=6 : SEG=0b110",
        "CPU=0xD RW=1 CS=1 : CTL=3",  // CASRAM's line of CTL reads 0 when asserted
        "_HI2=1 : O7=1",
        "A0=1 : O2=1",  // lines keep their grammar
        "@0x008D : CASRAM=1 IO=1 SEG=5\t; a comment",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Checked c = check(*work, std::string(line) + "\n");
        EXPECT_EQ(c.err, "");
        expect_totals(c.totals, 1, 0, 0);
    }
}

TEST(NamedVectors, ANamedOutputIsReportedByNameLineAndPolarity) {
    auto work = named_chip();
    struct Case {
        const char* line;
        const char* report;  // after "v.vec:1: "
    } cases[] = {
        {"CPU=0xD RW=0 : CASRAM=1",
         "CASRAM (O0) is not asserted at 0x000D (2048 of 2048 matching addresses fail)"},
        {"CPU=0xD RW=1 : CASRAM=0",
         "CASRAM (O0) is asserted at 0x008D (2048 of 2048 matching addresses fail)"},
        // However the vector names the line, its report names the signal.
        {"CPU=0xD RW=1 : O0=1",
         "CASRAM (O0) is asserted at 0x008D (2048 of 2048 matching addresses fail)"},
        {"CS=0 : IO=1",
         "IO (O1) is not asserted at 0x0100 (32768 of 32768 matching addresses fail)"},
        {"A8=0 : O1=0", "IO (O1) is asserted at 0x0000 (32768 of 32768 matching addresses fail)"},
        {"CPU=0xD RW=1 CS=1 : CTL=0",
         "IO (O1) is asserted at 0x008D (1024 of 1024 matching addresses fail)"},
        // Lines without a name of their own keep today's report.
        {"A9=0 : O7=1", "O7 is 0 at 0x0000, expected 1 (32768 of 32768 matching addresses fail)"},
        {"CPU=5 : SEG=4", "O2 is 1 at 0x0005, expected 0 (4096 of 4096 matching addresses fail)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Checked got = check(*work, std::string(c.line) + "\n");
        EXPECT_EQ(got.err, std::string("v.vec:1: ") + c.report + "\n");
        expect_totals(got.totals, 0, 1, 0);
    }
}

TEST(NamedVectors, MalformedNamesAreErrorsAtTheirColumn) {
    auto work = named_chip();
    struct Case {
        const char* line;
        unsigned column;
        const char* error;
    } cases[] = {
        {"CPX=1 : O0=1", 1, "undeclared name CPX; did you mean CPU?"},
        {"RWX=1 : O0=1", 1, "undeclared name RWX; did you mean RW?"},
        {"A0=1 ZZZZZZ=1 : O0=1", 6, "undeclared name ZZZZZZ"},
        {"B0=1 : O0=1", 1, "undeclared name B0"},
        {"CPU=0x10 : O0=1", 5, "0x10 does not fit in CPU (4 lines)"},
        {": SEG=8", 7, "8 does not fit in SEG (3 lines)"},
        {"RW=2 : O0=1", 4, "2 is not 0 or 1"},
        {": CASRAM=0b10", 10, "0b10 is not 0 or 1"},
        {": RW=1", 3, "inputs come before ':'"},
        {": CPU=1", 3, "inputs come before ':'"},
        {"CASRAM=1 : O0=1", 1, "outputs come after ':'"},
        {"SEG=1 : O0=1", 1, "outputs come after ':'"},
        {"SEL=1 : O0=1", 1, "SEL is a LET, not a line or a field"},
        {"RW : O0=1", 3, "expected '='"},
        {"CPU:0xD : O0=1", 4, "expected '='"},
        {"RW=x : O0=1", 4, "expected a number"},
        {"RW=1x : O0=1", 5, "'x' is not a decimal digit"},
        {"RW=1,CS=1 : O0=1", 5, "unexpected ','"},
        {"RW=1 A7=0 : O0=1", 6, "A7 is given as 1 and as 0"},
        {"CS=1 BUS=0 : O0=1", 6, "A8 is given as 0 and as 1"},
        {": CASRAM=1 O0=1", 12, "O0 is given as 0 and as 1"},
        {"HIGH=1 : O0=1", 1, "HIGH (A19) is not an address line of the 27C512 (A0..A15)"},
        {"WIDE=0 : O0=1", 1, "WIDE's A17 is not an address line of the 27C512 (A0..A15)"},
        {": LAMP=1", 3, "LAMP (O12) is not a data output (O0..O7)"},
        // An A or an O and a digit is a line, and a lone A or O is no name.
        {"A1B=1 : O0=1", 3, "expected '='"},
        {"A=1 : O0=1", 2, "expected a line number after 'A'"},
        {": O=1", 4, "expected a line number after 'O'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Checked got = check(*work, std::string(c.line) + "\n");
        EXPECT_EQ(got.err, "v.vec:1:" + std::to_string(c.column) + ": error: " + c.error + "\n");
        expect_totals(got.totals, 0, 0, 1);
    }
}

TEST(NamedVectors, WithoutDeclaredNamesOfAChipRunTheFileReadsAsEver) {
    // The same lines on a chip whose text declared no names, and on a
    // classic run whose table holds names all the same: today's errors,
    // and a failing output's report by its line.
    auto none = named_chip();
    clear_names(none->names);
    auto classic = image_of(2048, low_byte);
    clear_names(classic->names);
    declare_pin(classic->names, "RW", NameKind::INPUT, 7, false);
    declare_pin(classic->names, "CASRAM", NameKind::OUTPUT, 0, true);
    struct Case {
        const WorkArea& work;
        const char* failing;  // a vector that fails on O0, and its report
        const char* report;
    } cases[] = {
        {*none, "A0=0 : O0=0", "O0 is 1 at 0x0000, expected 0 (32768 of 32768"},
        {*classic, "A0=0 : O0=1", "O0 is 0 at 0x0000, expected 1 (1024 of 1024"},
    };
    for (const Case& c : cases) {
        Checked got =
            check(c.work, "RW=1 : O0=1\nA0=1 : CASRAM=1\n" + std::string(c.failing) + "\n");
        EXPECT_EQ(got.err,
                  "v.vec:1:1: error: unexpected 'R'\n"
                  "v.vec:2:8: error: unexpected 'C'\n"
                  "v.vec:3: " +
                      std::string(c.report) + " matching addresses fail)\n");
        expect_totals(got.totals, 0, 1, 2);
    }
}

// ---- Several chips of one part ------------------------------------------------------------

using ChipsModel = std::function<unsigned(unsigned, unsigned)>;

// A work area for count chips of the part, chip k's data word at address a
// model(k, a), its image behind chip k - 1's.
std::unique_ptr<WorkArea> chips_image(const char* name, unsigned count, const ChipsModel& model) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    const ChipPart& part = *find_chip(name);
    choose_chip(*work, part, count);
    const unsigned word_bytes = part.width / 8u;
    for (unsigned k = 0; k < count; ++k) {
        std::uint8_t* image = work->rom_image + std::size_t{k} * part.bytes;
        for (unsigned a = 0; a < part.bytes / word_bytes; ++a) {
            const unsigned word = model(k, a);
            image[word_bytes * a] = static_cast<std::uint8_t>(word & 0xFFu);
            if (word_bytes == 2) image[2 * a + 1] = static_cast<std::uint8_t>(word >> 8);
        }
    }
    work->rom_image[std::size_t{count} * part.bytes] = IMAGE_GUARD;
    return work;
}

struct ChipsCase {
    const char* part;
    unsigned count;
};
const ChipsCase CHIPS_CASES[] = {{"28C16", 2}, {"27C512", 4}, {"27C1024", 2}, {"27C1024", 4}};

TEST(SeveralChipsVectors, EveryOutputOfEveryChipIsCheckedAgainstItsChipsImage) {
    // Each chip's image is its own, with sparse faults on every chip; the
    // random vectors name outputs of any chip, and must be judged as a walk
    // over the words of the chips at each address judges them.
    std::mt19937 random(20270107);
    auto store = std::make_unique<VectorStore>();
    for (const ChipsCase& k : CHIPS_CASES) {
        SCOPED_TRACE(std::to_string(k.count) + "x" + k.part);
        const ChipPart& part = *find_chip(k.part);
        const unsigned word_bytes = part.width / 8u, words = part.bytes / word_bytes;
        const unsigned outputs = part.width * k.count;
        auto work = chips_image(k.part, k.count, [](unsigned chip, unsigned a) {
            return ((a + 0x51u * chip) * 0x9E37u >> (3 + chip)) & 0xFFFFu;
        });
        auto word_at = [&](unsigned a) {
            std::uint64_t w = 0;
            for (unsigned chip = 0; chip < k.count; ++chip) {
                const std::uint8_t* at = work->rom_image + std::size_t{chip} * part.bytes;
                std::uint64_t own = at[word_bytes * a];
                if (word_bytes == 2) own |= std::uint64_t{at[2 * a + 1]} << 8;
                w |= own << (part.width * chip);
            }
            return w;
        };
        std::uniform_int_distribution<unsigned> bits(0, 0xFFFFu), address(0, words - 1u);
        std::uniform_int_distribution<std::uint64_t> levels;
        for (int round = 0; round < 40; ++round) {
            for (int fault = 0; fault < 3; ++fault) {
                const unsigned n = bits(random) % outputs;
                const std::size_t byte = std::size_t{n / part.width} * part.bytes +
                                         std::size_t{word_bytes} * address(random) +
                                         (n % part.width) / 8;
                work->rom_image[byte] ^= 1u << (n % 8);
            }
            const unsigned in_mask = address(random) & address(random) & address(random);
            const unsigned in_value = address(random) & in_mask;
            std::string text;
            for (unsigned line = 0; line < part.inputs; ++line) {
                if ((in_mask >> line) & 1u)
                    text += "A" + std::to_string(line) + "=" +
                            std::to_string((in_value >> line) & 1u) + " ";
            }
            text += ":";
            // A vector's outputs from every chip, the last chip's top one often.
            std::vector<unsigned> named;
            const std::uint64_t out_value = levels(random);
            for (unsigned n = 0; n < outputs; ++n) {
                if (bits(random) % 5 == 0 || (n == outputs - 1 && round % 2 == 0))
                    named.push_back(n);
            }
            if (named.empty()) named.push_back(bits(random) % outputs);
            std::shuffle(named.begin(), named.end(), random);
            for (unsigned n : named)
                text += " O" + std::to_string(n) + "=" + std::to_string((out_value >> n) & 1u);
            SCOPED_TRACE(text);
            streams::Source source(text + "\n");
            StringSink err;
            const VectorTotals totals = check_vectors(*work, *store, source, "v.vec", err);
            const std::string expected =
                reference_report_of(words, word_at, in_mask, in_value, named, out_value);
            ASSERT_EQ(err.text, expected);
            expect_totals(totals, expected.empty() ? 1 : 0, expected.empty() ? 0 : 1, 0);
        }
    }
}

TEST(SeveralChipsVectors, AVectorOnOneChipIsJudgedByThatChipsImageAlone) {
    // Chip k drives every output of its own to k's bits at every address: a
    // claim of chip 1's levels on chip 0's lines, or the other way round,
    // fails, and an output above the last chip is no output.
    auto work = chips_image("28C16", 3, [](unsigned chip, unsigned) { return 0x11u << chip; });
    const struct {
        const char* line;
        const char* err;
    } rows[] = {
        {": O0=1 O4=1 O9=1 O13=1 O18=1 O22=1", ""},
        {"@5 : O7..O0=0x11 O15..O8=0x22 O23..O16=0x44", ""},
        {"A10=1 : O9=0",
         "v.vec:1: O9 is 1 at 0x0400, expected 0 (1024 of 1024 matching addresses fail)\n"},
        {": O22=1 O23=1",
         "v.vec:1: O23 is 0 at 0x0000, expected 1 (2048 of 2048 matching addresses fail)\n"},
        {": O1=1",
         "v.vec:1: O1 is 0 at 0x0000, expected 1 (2048 of 2048 matching addresses fail)\n"},
        {": O24=0", "v.vec:1:3: error: O24 is not a data output (O0..O23)\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        Checked c = check(*work, std::string(row.line) + "\n");
        EXPECT_EQ(c.err, row.err);
    }
    // Named outputs on the second and third chips, as a text declares them.
    NameTable& names = work->names;
    clear_names(names);
    declare_pin(names, "LOAD", NameKind::OUTPUT, 9, false);
    declare_pin(names, "HALT", NameKind::OUTPUT, 18, true);
    declare_pin(names, "FAR", NameKind::OUTPUT, 30, false);
    const struct {
        const char* line;
        const char* err;
    } named[] = {
        {": LOAD=1 HALT=0", ""},
        {": HALT=1",
         "v.vec:1: HALT (O18) is not asserted at 0x0000 (2048 of 2048 matching addresses "
         "fail)\n"},
        {": FAR=1", "v.vec:1:3: error: FAR (O30) is not a data output (O0..O23)\n"},
    };
    for (const auto& row : named) {
        SCOPED_TRACE(row.line);
        Checked c = check(*work, std::string(row.line) + "\n");
        EXPECT_EQ(c.err, row.err);
    }
}

// ---- The examples' vector files -----------------------------------------------------------

using namespace examples;

// The example's checked-in image in a work area, read with the tests' own
// strict HEX reader.
std::unique_ptr<WorkArea> example_image(const ExampleFile& example) {
    std::vector<std::uint8_t> image;
    std::string fault =
        read_intel_hex(read_bytes(examples_dir() / (std::string(example.name) + ".hex")), image);
    EXPECT_EQ(fault, "");
    EXPECT_EQ(image.size(), example.size);
    image.resize(example.size, ERASED);
    return image_of(static_cast<unsigned>(example.size), [&](unsigned a) { return image[a]; });
}

std::string example_vectors(const ExampleFile& example) {
    return read_bytes(examples_dir() / (std::string(example.name) + ".vec"));
}

TEST(ExampleVectors, EveryExampleHasVectorsAndPassesThem) {
    for (const ExampleFile& example : example_files()) {
        SCOPED_TRACE(example.name);
        std::string text = example_vectors(example);
        ASSERT_FALSE(text.empty()) << "examples/" << example.name << ".vec is missing or empty";
        auto work = example_image(example);
        Checked c = check(*work, text);
        EXPECT_EQ(c.err, "");
        EXPECT_GT(c.totals.passed, 0u);
        expect_totals(c.totals, c.totals.passed, 0, 0);
    }
}

TEST(ExampleVectors, EveryVectorOfEveryExampleFailsOnTheInvertedImage) {
    // No vector is empty of meaning: each one names an output and checks it.
    for (const ExampleFile& example : example_files()) {
        SCOPED_TRACE(example.name);
        auto work = example_image(example);
        for (unsigned a = 0; a < example.size; ++a) work->rom_image[a] ^= 0xFFu;
        Checked c = check(*work, example_vectors(example));
        EXPECT_EQ(c.totals.passed, 0u);
        EXPECT_GT(c.totals.failed, 0u);
        EXPECT_EQ(c.totals.errors, 0u);
    }
}

TEST(ExampleVectors, ASingleFlippedBitIsCaught) {
    // Each example's vectors speak about every output at every address, so
    // one wrong bit anywhere fails a vector. Checked at spread-out addresses
    // (all of them take a few seconds) and at the first and last.
    for (const ExampleFile& example : example_files()) {
        SCOPED_TRACE(example.name);
        auto work = example_image(example);
        const std::string text = example_vectors(example);
        const unsigned size = static_cast<unsigned>(example.size);
        for (unsigned i = 0; i <= 128; ++i) {
            unsigned address = i == 128 ? size - 1 : (i * 1013u) % size;
            for (unsigned bit = 0; bit < 8; ++bit) {
                work->rom_image[address] ^= 1u << bit;
                EXPECT_GT(check(*work, text).totals.failed, 0u)
                    << "O" << bit << " flipped at address " << address;
                work->rom_image[address] ^= 1u << bit;
            }
        }
    }
}

#ifndef _WIN32

// The command line as a user runs it: each example with --test on its own
// vector file passes them all and writes the checked-in image.
TEST(ExampleVectors, TheToolPassesEachExampleWithItsVectors) {
    for (const ExampleFile& example : example_files()) {
        SCOPED_TRACE(example.name);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        for (const char* extension : {".equ", ".vec"}) {
            std::string name = std::string(example.name) + extension;
            ASSERT_TRUE(write_bytes(dir.path() / name, read_bytes(examples_dir() / name)));
        }
        std::string command = quoted(TAVILORN_BINARY) + " --test=" + example.name + ".vec " +
                              example.arguments + " " + example.name;
        ASSERT_EQ(run_in(dir.path(), command), 0) << read_bytes(dir.path() / "stderr");
        std::string out = read_bytes(dir.path() / "stdout");
        // The totals are the last line: some passed, none failed.
        EXPECT_TRUE(
            std::regex_search(out, std::regex("\n  Test vectors: [1-9][0-9]* passed, 0 failed\n$")))
            << out;
        EXPECT_TRUE(read_bytes(tool_hex_path(dir.path(), example)) ==
                    read_bytes(examples_dir() / (std::string(example.name) + ".hex")));
    }
}

#endif  // _WIN32

}  // namespace
