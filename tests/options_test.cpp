// The options module: the option pre-pass (what it takes, what it leaves to
// the argument loop, what it refuses), the usage and the version line.
#include "options.h"

#include <gtest/gtest.h>

#include "chips.h"

#include <string>
#include <vector>

#include "support/memory_streams.h"

namespace {

using streams::StringSink;

// Runs argument lists through take_options and compares three results: the options taken, the
// error text, and the arguments left for the argument loop. summary() turns an Options into one
// string, and plain_arguments() walks the same list separately through ArgumentWalk, so the two
// readers must agree on which arguments are options and which are their values. A refused list
// yields one message followed by the FATAL line. The last test checks the usage text and the
// version line.
const std::string FATAL = "  ###     Error Terminates Operation.  ###\n";

// The options taken, in a fixed order, for comparing.
std::string summary(const Options& o) {
    std::string s;
    if (o.help) s += " help";
    if (o.version) s += " version";
    if (o.bin) s += " bin";
    if (o.sum) s += " sum";
    // The plain style leaves no trace, so "--diag plain" is expected as an empty summary.
    if (o.diag == DiagStyle::GNU) s += " gnu";
    if (o.test_file) s += std::string(" test=") + o.test_file;
    if (o.verify_file) s += std::string(" verify=") + o.verify_file;
    // --werror turns on warn as well, which is why its row expects " warn werror".
    if (o.warn) s += " warn";
    if (o.werror) s += " werror";
    // Shows the name the chip table lists, not the one typed: AT28C256-15PU comes out as 28C256.
    if (o.chip) s += std::string(" chip=") + chip_listing_name(*o.chip);
    // The list request is a flag of its own and is accepted in either case, as --chip=LIST shows.
    if (o.chip_list) s += " chip=list";
    if (o.decompile_file) s += std::string(" decompile=") + o.decompile_file;
    if (o.pla) s += " pla";
    if (o.dont_care) s += std::string(" dont-care=") + o.dont_care;
    if (o.pla_shared) s += " pla-shared";
    if (o.pins) s += std::string(" pins=") + o.pins;
    return s;
}

// The arguments the argument loop sees, each followed by '|'.
std::string plain_arguments(const std::vector<const char*>& argv) {
    // The vectors hold no program name, so the walk has to treat element 0 as an argument already.
    ArgumentWalk walk(static_cast<int>(argv.size()), argv.data());
    std::string s;
    // A null pointer ends the walk. The bar after each argument keeps "a", "b" apart from "ab" and
    // makes an empty result mean that nothing was left.
    for (const char* a = walk.next_plain(); a != nullptr; a = walk.next_plain())
        s += std::string(a) + "|";
    return s;
}

TEST(OptionPrePass, TakesOptionsWhereverTheyStandAndLeavesTheRestInOrder) {
    // Rules spread over the rows: a name ends at the first '=', so --test=a=b has the value a=b
    // and --=x is reported as "--". An option that needs a value takes the next argument whatever
    // it looks like, even "--" or --odd. Names and the --diag styles are matched in exact case.
    // Repeating --bin is accepted, while repeating --pla, --pla-shared or an option with a value
    // such as --test or --chip is refused.
    struct Case {
        // The elements point to string literals, which live as long as the program, so pointers
        // kept in Options stay valid while summary() reads them.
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
        {{"x", "--verify=d.bin", "--verify", "d.bin"},
         "",
         "x|",
         "  ###   Option --verify given twice.  ###\n"},
        {{"--chip=AT28C256-15PU", "x"}, " chip=28C256", "x|", ""},
        {{"--chip", "27c512", "x"}, " chip=27C512", "x|", ""},
        {{"--chip=list"}, " chip=list", "", ""},
        {{"--chip=LIST", "/2764"}, " chip=list", "/2764|", ""},
        {{"--chip=M27C801@DIP32", "x"}, " chip=27C080", "x|", ""},
        {{"--chip=27C999"},
         "",
         "",
         "  ###   Unknown chip 27C999: \"27C999\" is no part number; closest parts: 27C128, "
         "27C256, 27C512; --chip=list names them all.  ###\n"},
        {{"--chip"}, "", "", "  ###   Option --chip needs a value.  ###\n"},
        {{"--chip=2716", "--chip=2716"}, "", "", "  ###   Option --chip given twice.  ###\n"},
        {{"--chip=list", "--chip=27C512"}, "", "", "  ###   Option --chip given twice.  ###\n"},
        // --decompile stands beside --chip, --pla and --diag alone; the
        // first other option is named, and --pla needs it.
        {{"--decompile=d.bin", "--chip=27C512", "--pla", "--diag=gnu", "/2716"},
         " gnu chip=27C512 decompile=d.bin pla",
         "/2716|",
         ""},
        {{"--decompile", "d.bin"}, " decompile=d.bin", "", ""},
        {{"--sum", "--decompile=d.bin", "--bin"},
         "",
         "",
         "  ###   Option --decompile cannot be combined with --sum.  ###\n"},
        {{"--decompile=d.bin", "--help"},
         "",
         "",
         "  ###   Option --decompile cannot be combined with --help.  ###\n"},
        {{"--decompile=d.bin", "--chip=list"},
         "",
         "",
         "  ###   Option --decompile cannot be combined with --chip=list.  ###\n"},
        {{"--pla", "x"}, "", "x|", "  ###   Option --pla needs --decompile.  ###\n"},
        {{"--decompile=a", "--decompile=b"},
         "",
         "",
         "  ###   Option --decompile given twice.  ###\n"},
        {{"--decompile=a", "--pla", "--pla"}, "", "", "  ###   Option --pla given twice.  ###\n"},
        // --dont-care beside --decompile alone, its ranges read; its value
        // may be the next argument.
        {{"--decompile=d.bin", "--dont-care=0x0800..0x0FFF, 0b11,7"},
         " decompile=d.bin dont-care=0x0800..0x0FFF, 0b11,7",
         "",
         ""},
        {{"--decompile=d.bin", "--dont-care", "12..12", "--pla"},
         " decompile=d.bin pla dont-care=12..12",
         "",
         ""},
        {{"--dont-care=1", "x"}, "", "x|", "  ###   Option --dont-care needs --decompile.  ###\n"},
        {{"--dont-care=1", "--bin", "x"},
         "",
         "x|",
         "  ###   Option --dont-care needs --decompile.  ###\n"},
        {{"--decompile=d.bin", "--dont-care=1", "--dont-care=2"},
         "",
         "",
         "  ###   Option --dont-care given twice.  ###\n"},
        {{"--decompile=d.bin", "--dont-care="},
         "",
         "",
         "  ###   Option --dont-care needs a value.  ###\n"},
        {{"--decompile=d.bin", "--dont-care=0x10..0x08"},
         "",
         "",
         "  ###   Option --dont-care takes address ranges such as 0x0800..0x0FFF,0x1F00, not "
         "0x10..0x08.  ###\n"},
        {{"--decompile=d.bin", "--dont-care=A3"},
         "",
         "",
         "  ###   Option --dont-care takes address ranges such as 0x0800..0x0FFF,0x1F00, not "
         "A3.  ###\n"},
        // --pla-shared is a flag of its own: the next argument is no value
        // of it, it needs --decompile, and it chooses the output as --pla does.
        {{"--decompile=d.bin", "--pla-shared", "x"}, " decompile=d.bin pla-shared", "x|", ""},
        {{"--pla-shared=yes", "--decompile=d.bin"},
         "",
         "",
         "  ###   Option --pla-shared takes no value.  ###\n"},
        {{"--pla-shared"}, "", "", "  ###   Option --pla-shared needs --decompile.  ###\n"},
        {{"--pla-shared", "--pla-shared", "--decompile=a"},
         "",
         "",
         "  ###   Option --pla-shared given twice.  ###\n"},
        {{"--pla-shared", "--decompile=a", "--pla"},
         "",
         "",
         "  ###   Option --pla cannot be combined with --pla-shared.  ###\n"},
        // --pins beside --decompile, not with --pla; its value may be the
        // next argument.
        {{"--decompile=d.bin", "--pins", "p.equ", "--chip=2716"},
         " chip=2716 decompile=d.bin pins=p.equ",
         "",
         ""},
        {{"--pins=p.equ", "x"}, "", "x|", "  ###   Option --pins needs --decompile.  ###\n"},
        {{"--decompile=d.bin", "--pins=p.equ", "--pla"},
         "",
         "",
         "  ###   Option --pins cannot be combined with --pla.  ###\n"},
        {{"--decompile=d.bin", "--pins=a", "--pins=b"},
         "",
         "",
         "  ###   Option --pins given twice.  ###\n"},
        {{"--bin", "x", "--bin"}, " bin", "x|", ""},
        // The first bad option is named, even after a valid one.
        {{"--sum", "--x", "--y"}, "", "", "  ###   Unknown option --x.  ###\n"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const char* a : c.argv) label += std::string(a) + " ";
        // Fresh options and a fresh sink for every row keep one row's settings and messages out of
        // the next.
        Options options;
        StringSink err;
        bool ok = take_options(static_cast<int>(c.argv.size()), c.argv.data(), options, err);
        // The empty err string doubles as the mark of a valid row, so the return value and the
        // message are checked against the same field.
        EXPECT_EQ(ok, c.err.empty()) << label;
        // FATAL is appended here, so a row holds just the line that names the option. A valid row
        // must print nothing at all.
        EXPECT_EQ(err.text, c.err.empty() ? "" : c.err + FATAL) << label;
        // After a refusal the options may be partly filled and are not compared; the empty options
        // string in those rows is a filler.
        if (ok) {
            EXPECT_EQ(summary(options), c.options) << label;
        }
        // Checked for refused rows too: the walk does not depend on the outcome of take_options.
        // It must skip unknown options and still know which ones consume the next argument, so
        // "--test v.vec tart" leaves "tart|" while "--pla-shared x" leaves "x|".
        EXPECT_EQ(plain_arguments(c.argv), c.plain) << label;
    }
}

TEST(OptionPrePass, UsageNamesEveryOption) {
    StringSink out;
    put_usage(out);
    for (const char* name :
         {"--bin", "--sum", "--diag=STYLE", "--test=FILE", "--verify=DUMP", "--warn", "--werror",
          "--chip=NAME", "--decompile=DUMP", "--pla", "--pla-shared", "--dont-care=RANGES",
          "--pins=FILE", "--help", "--version"}) {
        // The two spaces before and the one after make the match whole: without the trailing
        // space, --pla would be found inside --pla-shared.
        EXPECT_NE(out.text.find(std::string("  ") + name + " "), std::string::npos) << name;
    }
    StringSink version;
    put_version(version);
    // Compares the first line with its line end. Were there no line end, npos + 1 would wrap to 0
    // and the empty string would fail the test.
    EXPECT_EQ(version.text.substr(0, version.text.find('\n') + 1), "tavilorn 2.0\n");
}

}  // namespace
