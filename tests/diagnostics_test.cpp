// The diagnostics module through the translator: the editors' lines of
// --diag=gnu name each equation error's physical line and column (tab stops
// every 8) and stand just before its echo.
#include "diagnostics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run.h"
#include "support/memory_streams.h"
#include "translate.h"
#include "workarea.h"

namespace {

using streams::Source;
using streams::StringSink;

// Standard error of a translation of text, with gnu_file for --diag=gnu.
std::string translation_errors(const std::string& text, const char* gnu_file) {
    auto work = std::make_unique<WorkArea>();  // too large for a small stack
    initial_settings(*work);
    Source source(text);
    platform::TextReader reader(source);
    StringSink out, err;
    platform::Console console{out, err};
    GnuErrorLines gnu(err, gnu_file);
    translate_equations(*work, reader, console, gnu_file != nullptr ? &gnu : nullptr);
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
        // A tab standing on a tab stop's own column still moves to the next stop.
        {"a tab at column 8", "O1 = A1\t$\n", "t.equ:1:9: error: illegal character\n"},
        {"tabs at columns 8 and 16", "O1 = A1\t& A2 & \t$\n",
         "t.equ:1:17: error: illegal character\n"},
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

}  // namespace
