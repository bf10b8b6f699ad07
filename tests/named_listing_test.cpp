// The named listing: a reader who knows only the names can check the chip
// from it. Its statements, compiled again, give the same image; long ones
// are wrapped at 79 columns after an operator.
#include "named_listing.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "chips.h"
#include "evaluate.h"
#include "support/memory_streams.h"
#include "support/work_areas.h"
#include "workarea.h"

namespace {

// Translates small designs in memory, prints the named listing and feeds its body back through the
// same translator. imaged() compiles a text for a fixed chip and fills its ROM image, listing_of()
// prints the work area, and body_of() cuts off the header so that the rest is source again. The
// designs serve both tests, and the second test picks some of them by index.
std::string listing_of(const WorkArea& work) {
    streams::StringSink out;
    print_named_listing(work, out);
    return out.text;
}

// The listing's lines after the EPROM line: declarations and statements.
std::string body_of(const std::string& listing) {
    // Without the marker both searches give npos, npos + 1 wraps to 0, and the whole listing comes
    // back instead of an exception.
    std::size_t eprom = listing.find("EPROM:");
    return listing.substr(listing.find('\n', eprom) + 1);
}

std::unique_ptr<WorkArea> imaged(const std::string& text) {
    auto work = work_areas::translated(text, 0, nullptr, find_chip("27C512"));
    streams::StringSink err;
    EXPECT_TRUE(compute_rom_image(*work, err)) << err.text;
    return work;
}

// Indexes 0, 1 and 3 are used directly below, so a new design belongs at the end.
const char* const DESIGNS[] = {
    "PIN A7 = RW\nPIN A8 = !CS\nPIN O0 = !CASRAM\nFIELD CPU = [A3..A0]\n"
    "LET IO = CPU:0xD & CS\nCASRAM = RW & A6 | IO\nO1 = !CS ^ CPU:[0, 4, 8..9]\n",
    "PIN O3 = !LOW\nFIELD IN = [A5..A2]\nTABLE IN => [O0, O1, O2, LOW]\n0 => 0b0001\n"
    "1..5 => 0b0110\n9 => 0b1111\nELSE => 0b1000\nEND\n",
    "PIN O6 = !ROMH\nPIN A7 = READ\nPIN A8 = PHI2\nPIN A9 = AEC\nPIN A4 = LORAM\n"
    "PIN A5 = HIRAM\nPIN A13 = !EXROM\nPIN A14 = !GAME\nFIELD CPU = [A3..A0]\n"
    "LET CPUREAD = PHI2 & AEC & READ\nLET BANKED = LORAM & HIRAM\n"
    "LET S_ROMH = CPUREAD & CPU:[0xA..0xB] & BANKED & EXROM & GAME\nROMH = S_ROMH\n",
    "PIN A12 = LONG_NAME_OF_AN_INPUT_LINE\nO0 = LONG_NAME_OF_AN_INPUT_LINE & A1 | "
    "LONG_NAME_OF_AN_INPUT_LINE & A2 |\n LONG_NAME_OF_AN_INPUT_LINE & A3 | "
    "LONG_NAME_OF_AN_INPUT_LINE & A4 | LONG_NAME_OF_AN_INPUT_LINE & A5\n",
};

TEST(NamedListing, ItsStatementsCompileToTheSameImage) {
    for (const char* text : DESIGNS) {
        auto work = imaged(text);
        const std::string body = body_of(listing_of(*work));
        auto again = imaged(body);
        // 65536 is the full image of the 27C512 that imaged() picks for both texts; another chip
        // there needs another length here.
        EXPECT_EQ(0, std::memcmp(work->rom_image, again->rom_image, 65536)) << text << body;
    }
}

TEST(NamedListing, NamesDeclarationsAndWrapping) {
    auto work = imaged(DESIGNS[0]);
    const std::string listing = listing_of(*work);
    for (const char* line : {"PIN A7 = RW\n", "PIN A8 = !CS\n", "PIN O0 = !CASRAM\n",
                             "FIELD CPU = [A3..A0]\n", " ; CASRAM, active low\n"}) {
        EXPECT_NE(listing.find(line), std::string::npos) << line << listing;
    }
    auto table = imaged(DESIGNS[1]);
    // LOW sits on O3 as the table's last output column, so its note carries polarity and table.
    EXPECT_NE(listing_of(*table).find("; LOW, active low, from TABLE IN\n"), std::string::npos)
        << listing_of(*table);
    for (const char* text : DESIGNS) {
        std::istringstream all(body_of(listing_of(*imaged(text))));
        std::string each;
        while (std::getline(all, each)) EXPECT_LE(each.size(), 79u) << each;
    }
    auto wide = imaged(DESIGNS[3]);
    std::istringstream lines(body_of(listing_of(*wide)));
    std::string line;
    int statement_lines = 0;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 79u) << line;
        // rfind at position 0 is a starts-with test. Continuation lines are indented by at least
        // five spaces, the width of "O0 = ", so a count of two proves that the statement of some
        // 170 characters was broken.
        if (line.rfind("     ", 0) == 0 || line.rfind("O0 =", 0) == 0) ++statement_lines;
    }
    EXPECT_GE(statement_lines, 2) << listing_of(*wide);
}

}  // namespace
