// The web entry runs a text as the command line runs a file with that
// content, and tells the page where each equation error is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "messages.h"
#include "support/examples.h"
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

#ifndef _WIN32

// The selector's index of a command-line type argument, 0 for none.
int type_index_of(const std::string& argument) {
    for (int i = 1; i <= web_type_count(); ++i) {
        if (argument == web_type_text(i)) return i;
    }
    return 0;
}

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
            // The BIN file is the image the HEX file holds.
            std::vector<std::uint8_t> image;
            ASSERT_EQ(examples::read_intel_hex(web.hex, image), "");
            EXPECT_EQ(web.image, std::string(image.begin(), image.end()));
            EXPECT_NE(web.checksum, "");
        } else {
            EXPECT_EQ(web.image, "");
            EXPECT_EQ(web.checksum, "");
        }
    }
}

#endif  // _WIN32

// Places as "line:byte", in report order.
std::vector<std::string> error_places(const std::string& text) {
    web_run_text(text);
    std::vector<std::string> places;
    for (std::size_t i = 0; i < web_error_count(); ++i) {
        places.push_back(std::to_string(web_error_line(i)) + ":" +
                         std::to_string(web_error_byte(i)));
    }
    return places;
}

TEST(WebEntry, ErrorPlacesAreTheFaultyLineAndTheMarkedByte) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> places;
    };
    const std::vector<Case> cases = {
        {"second line", "O1 = A1\nO2 = A3 & $ | A1\n", {"2:11"}},
        {"every faulty line", "O1 = $\nO2 = A2\nO3 = A1)\nO4 = A1 :\n", {"1:6", "3:8", "4:9"}},
        // The same line twice: the second is the faulty one.
        {"duplicate output", "O1 = A1\nO1 = A1\n", {"2:4"}},
        {"CR LF", "O1 = A1\r\nO2 = $\r\nO3 = (A1\r\n", {"2:6", "3:9"}},
        {"lone CR", "O1 = A1\rO2 = $\rO3 = A2\r", {"2:6"}},
        {"lone CR, faulty line before it", "O2 = $\rO3 = A1\n", {"1:6"}},
        {"lone CR, faulty last line", "O1 = A1\rO2 = $", {"2:6"}},
        {"lone CR, one-byte faulty last line", "O1 = A1\r$", {"2:1"}},
        {"CR at the end of a faulty line", "O1 = A1\nO2 = A1 &\r", {"2:10"}},
        {"end of file inside a group", "O1 = A1\nO2 = (A1", {"2:9"}},
        {"empty lines between", "\n\n\nO2 = 1A2\n\n", {"4:7"}},
        {"tab counts one byte", "\tO2 = $\n", {"1:7"}},
        {"line too long ends the run",
         "O1 = $\n" + std::string(90, ' ') + "\nO3 = $\n",
         {"1:6", "2:81"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_places(c.text), c.places) << c.label;
    }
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
    EXPECT_EQ(web_type_size(web_type_count()), 32768u);

    // Out of range: nothing runs and nothing of the last run is left.
    for (int bad : {-1, web_type_count() + 1}) {
        WebRun r = web_run_text(text, bad);
        EXPECT_EQ(r.status, WEB_NOT_RUN) << bad;
        EXPECT_EQ(r.out + r.err + r.hex + r.image + r.checksum, "") << bad;
        EXPECT_EQ(web_error_count(), 0u) << bad;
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

TEST(WebEntry, ChecksumLine) {
    const std::string digits = "123456789";
    char line[WEB_CHECKSUM_LINE_SIZE];
    ASSERT_TRUE(format_checksum_line(reinterpret_cast<const std::uint8_t*>(digits.data()),
                                     digits.size(), line, sizeof line));
    EXPECT_STREQ(line, "  Checksum: 0x01DD (sum of 9 bytes), CRC-32: 0xCBF43926");

    // An erased 2716: the sum wraps at 65536.
    WebRun erased = web_run_text("", 1);
    EXPECT_EQ(erased.checksum, "  Checksum: 0xF800 (sum of 2048 bytes), CRC-32: 0x3F55D17F");
    WebRun none = web_run_text("", 0);
    EXPECT_EQ(none.checksum.substr(0, 39), "  Checksum: 0xE000 (sum of 8192 bytes),");

    char small[WEB_CHECKSUM_LINE_SIZE - 1];
    EXPECT_FALSE(format_checksum_line(nullptr, 0, small, sizeof small));
    EXPECT_STREQ(small, "");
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
    EXPECT_EQ(web_error_byte(WEB_ERROR_PLACE_LIMIT - 1), 4u);
    EXPECT_EQ(web_error_line(WEB_ERROR_PLACE_LIMIT), 0u);

    web_run_text("O0 = A0\n");
    EXPECT_EQ(web_truncated(), 0u);
}

}  // namespace
