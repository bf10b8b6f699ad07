// The parts table: the lookup of a part number (prefix, number or alias,
// suffix, package, and the near misses it must refuse), the message of a
// name that is no part, the rows against the chips' geometry,
// the names the listing gives, the shape of a run's chip, --chip=list, and
// the completion script's names.
#include "chips.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/expected_messages.h"
#include "support/files.h"
#include "support/memory_streams.h"

namespace {

TEST(ChipLookup, FindsAPartBehindAPrefixAndBeforeASuffix) {
    struct Case {
        const char* text;
        const char* part;  // nullptr: no part
    } cases[] = {
        {"27C512", "27C512"},
        {"27c512", "27C512"},
        {"M27C512", "27C512"},
        {"AT28C256", "28C256"},
        {"at28c256-15pu", "28C256"},
        {"SST39SF010A", "39SF010"},
        {"sst39sf040-70-4c-phe", "39SF040"},
        {"AM29F040B-90PC", "29F040"},
        {"27C512-12", "27C512"},
        {"2732A", "2732"},
        {"2716-", "2716"},
        {"27512", "27512"},
        {"27C16", "27C16"},
        {"27C1024", "27C1024"},
        {"D27C1024-15", "27C1024"},
        // The package after '@', as programmers name it.
        {"27C256@DIP28", "27C256"},
        {"AT28C256-15PU@PLCC32", "28C256"},
        {"sst39sf010a@plcc32", "39SF010"},
        // A suffix that looks like a count after the part.
        {"28C16x2", "28C16"},
        // Other makers' numbers for the same image.
        {"M27C801", "27C080"},
        {"MX27C8000PC-10", "27C080"},
        {"M27C4001-10F1", "27C040"},
        {"MX27C4000", "27C040"},
        {"M27C2001", "27C020"},
        {"MX27C2000", "27C020"},
        {"M27C1001", "27C010"},
        {"27C1001", "27C010"},
        {"MX27C1000", "27C010"},
        {"SST27SF010-70-3C-PH", "27C010"},
        {"SST27SF020", "27C020"},
        {"AT28HC256", "28C256"},
        {"AT28HC64B", "28C64"},
        {"W27E512-45@DIP28", "27C512"},
        {"W27E257", "27C256"},
        {"SST27SF512", "27C512"},
        {"SST27SF256", "27C256"},
        {"M27C4002", "27C4096"},
        // Near misses: a digit right after a part number, a part number cut
        // short, characters outside the rule, no number at all.
        {"27C5120", nullptr},
        {"27160", nullptr},
        {"27C160", nullptr},
        {"39SF0100", nullptr},
        {"27C5", nullptr},
        {"27C999", nullptr},
        {"2864", nullptr},
        {"27C512/12", nullptr},
        {"27C512 ", nullptr},
        {"27C512.", nullptr},
        {"-27C512", nullptr},
        {"2 7C512", nullptr},
        {"/27C512", nullptr},
        {"AT", nullptr},
        {"list", nullptr},
        {"", nullptr},
        // A count before the part; a package that is empty, not a name, or
        // followed by more.
        {"2x28C16", nullptr},
        {"2X27C512", nullptr},
        {"27C256@", nullptr},
        {"27C256@28", nullptr},
        {"27C256@DIP28@", nullptr},
        {"27C256@DIP 28", nullptr},
        {"@DIP28", nullptr},
        {"27C8010", nullptr},
        {"27C40010", nullptr},
    };
    for (const Case& c : cases) {
        const ChipPart* part = find_chip(c.text);
        if (c.part == nullptr) {
            EXPECT_EQ(part, nullptr) << c.text << " found " << part->name;
        } else {
            ASSERT_NE(part, nullptr) << c.text;
            EXPECT_STREQ(part->name, c.part) << c.text;
        }
    }
}

// Every name of the table, a row's or an alias's, with the row it finds.
struct Named {
    const char* name;
    const ChipPart* part;
};

std::vector<Named> every_name() {
    std::vector<Named> names;
    for (const ChipPart& part : CHIP_PARTS) names.push_back({part.name, &part});
    for (const ChipAlias& alias : CHIP_ALIASES) {
        const ChipPart* part = nullptr;
        for (const ChipPart& row : CHIP_PARTS) {
            if (std::strcmp(row.name, alias.part) == 0) part = &row;
        }
        EXPECT_NE(part, nullptr) << alias.name << " is the image of no row";
        names.push_back({alias.name, part});
    }
    return names;
}

TEST(ChipLookup, EveryNameIsFoundAndBeginsNoOtherName) {
    const std::vector<Named> names = every_name();
    for (const Named& named : names) {
        std::string lower = named.name;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        for (const std::string& text :
             {std::string(named.name), lower, "XY" + lower + "b-70", lower + "@dip32"}) {
            EXPECT_EQ(find_chip(text.c_str()), named.part) << text;
        }
        // The uniqueness the lookup relies on: no name, followed by a
        // letter, begins another name, and no two names are the same; so no
        // alias was read as a row with a suffix before it was one.
        for (const Named& other : names) {
            if (&other == &named) continue;
            std::size_t n = std::strlen(named.name);
            bool begins = std::strncmp(other.name, named.name, n) == 0;
            EXPECT_FALSE(begins &&
                         (other.name[n] == '\0' || (other.name[n] >= 'A' && other.name[n] <= 'Z')))
                << named.name << " begins " << other.name;
        }
    }
}

// The message of a name that is no part: what of it was not understood,
// the closest names, and no byte of it sent raw.
TEST(ChipLookup, AnUnknownNameSaysWhatWasNotUnderstoodAndTheClosestParts) {
    const std::string ALL = "; --chip=list names them all.  ###\n";
    struct Case {
        std::string text;
        std::string line;  // between "  ###   Unknown chip " and the frame's end
    } cases[] = {
        // No name reads the number: the number, and the closest names.
        {"27C999", "27C999: \"27C999\" is no part number; closest parts: 27C128, 27C256, 27C512"},
        {"AT28C265-15PU",
         "AT28C265-15PU: \"28C265\" is no part number; closest parts: 28C256, "
         "27C256, 28C16"},
        {"27C1O24",
         "27C1O24: \"27C1O24\" is no part number; closest parts: 27C1024, 27C128, "
         "27C1000"},
        // A count before a part is read from the part on.
        {"2x28C61", "2x28C61: \"28C61\" is no part number; closest parts: 28C16, 28C64, 27C16"},
        {"4xM27C5120",
         "4xM27C5120: \"0\" after 4xM27C512 is not understood; closest parts: 27C512, "
         "27C128, 27C010"},
        {"M27C802",
         "M27C802: \"27C802\" is no part number; closest parts: 27C801, 27C512, "
         "27C020"},
        // A name reads the number but not what follows.
        {"27C5120",
         "27C5120: \"0\" after 27C512 is not understood; closest parts: 27C512, "
         "27C128, 27C010"},
        {"27C512-1/2",
         "27C512-1/2: \"/2\" after 27C512-1 is not understood; closest parts: "
         "27C512, 27E512, 27512"},
        {"27C256@",
         "27C256@: \"@\" after 27C256 is not understood; closest parts: 27C256, "
         "28C256, 27256"},
        {"27C512 ",
         "27C512 : \" \" after 27C512 is not understood; closest parts: 27C512, 27E512, "
         "27512"},
        // Control characters, other bytes outside printable ASCII and the
        // backslash shown escaped.
        {"27C512\x1B[2J",
         "27C512\\x1B[2J: \"\\x1B[2J\" after 27C512 is not understood; "
         "closest parts: 27C512, 27E512, 27512"},
        {"27C512\n\xC3\xA9",
         "27C512\\x0A\\xC3\\xA9: \"\\x0A\\xC3\\xA9\" after 27C512 is not "
         "understood; closest parts: 27C512, 27E512, 27512"},
        {"27C\\512",
         "27C\\\\512: \"27C\\\\512\" is no part number; closest parts: 2716, 2732, "
         "2764"},
    };
    for (const Case& c : cases) {
        streams::StringSink err;
        EXPECT_EQ(stop_unknown_chip(err, c.text.c_str()), 1);
        EXPECT_EQ(err.text, "  ###   Unknown chip " + c.line + ALL + expected::FATAL) << c.text;
    }
    // No number at all: nothing to compare.
    for (const char* text : {"AT", "AT-15", "\x1B[2J"}) {
        streams::StringSink err;
        stop_unknown_chip(err, text);
        const std::string line = err.text.substr(0, err.text.find('\n') + 1);
        EXPECT_EQ(line.find("closest"), std::string::npos) << text;
        EXPECT_NE(line.find(": no part number; --chip=list names the parts.  ###"),
                  std::string::npos)
            << line;
    }
}

// A count of 2 to 4 chips before the part, their images within 1 MiB; a
// count after the part is a suffix, as it always was. A count refused says
// why in the unknown part's line.
TEST(ChipLookup, ACountOfChipsStandsBeforeThePart) {
    struct Case {
        const char* text;
        const char* part;  // nullptr: refused
        unsigned count;
        const char* reason;  // of a refused count of a part; nullptr: none
    } cases[] = {
        {"28C16", "28C16", 1, nullptr},
        {"2x28C16", "28C16", 2, nullptr},
        {"3X2732A", "2732", 3, nullptr},
        {"4xAT28C64B-15PU", "28C64", 4, nullptr},
        {"2x27C040", "27C040", 2, nullptr},
        {"4x27C2048", "27C2048", 4, nullptr},
        {"28C16x2", "28C16", 1, nullptr},
        {"2x27C080", nullptr, 2,
         "2 x 1048576 bytes are more than the 1048576 bytes of a run's images."},
        {"3x27C040", nullptr, 3,
         "3 x 524288 bytes are more than the 1048576 bytes of a run's images."},
        {"3x27C4096", nullptr, 3,
         "3 x 524288 bytes are more than the 1048576 bytes of a run's images."},
        {"1x28C16", nullptr, 1, "a count of chips is 2 to 4."},
        {"5x28C16", nullptr, 5, "a count of chips is 2 to 4."},
        {"0x28C16", nullptr, 0, "a count of chips is 2 to 4."},
        {"2x2x28C16", nullptr, 2, nullptr},
        {"22x28C16", nullptr, 1, nullptr},
        {"2 x 28C16", nullptr, 1, nullptr},
        {"2x", nullptr, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ChipChoice choice = find_chips(c.text);
        EXPECT_EQ(choice.part, c.part != nullptr ? find_chip(c.part) : nullptr);
        if (c.part != nullptr || c.reason != nullptr) {
            EXPECT_EQ(choice.count, c.count);
        }
        if (c.reason == nullptr) continue;
        streams::StringSink err;
        EXPECT_EQ(stop_unknown_chip(err, c.text), 1);
        EXPECT_EQ(err.text, std::string("  ###   Unknown chip ") + c.text + ": " + c.reason +
                                "  ###\n" + expected::FATAL);
    }
}

// A long name is shown up to CHIP_SHOWN_BYTES bytes, each part of the
// message that shows it, so that the line stays one a terminal can show.
TEST(ChipLookup, AnUnknownLongNameIsShownCut) {
    const std::string text = "27C512" + std::string(100, '%');
    const std::string shown = text.substr(0, CHIP_SHOWN_BYTES) + "...";
    const std::string rest = std::string(CHIP_SHOWN_BYTES, '%') + "...";
    streams::StringSink err;
    stop_unknown_chip(err, text.c_str());
    EXPECT_EQ(err.text, "  ###   Unknown chip " + shown + ": \"" + rest +
                            "\" after 27C512 is not understood; closest parts: 27C512, 27E512, "
                            "27512; --chip=list names them all.  ###\n" +
                            expected::FATAL);
}

TEST(ChipLookup, ListIsAskedForInEitherCase) {
    for (const char* text : {"list", "LIST", "List"}) EXPECT_TRUE(is_chip_list_request(text));
    for (const char* text : {"lis", "lists", "list2", " list", ""}) {
        EXPECT_FALSE(is_chip_list_request(text)) << text;
    }
}

// A row whose size, width and inputs disagree would make an image of the
// wrong size or evaluate the wrong address lines.
TEST(ChipTable, EachRowsSizeIsItsWordsTimesItsWidth) {
    std::uint32_t largest = 0;
    for (const ChipPart& part : CHIP_PARTS) {
        SCOPED_TRACE(part.name);
        ASSERT_TRUE(part.width == 8 || part.width == 16);
        ASSERT_LE(part.inputs, CHIP_MOST_INPUTS);
        EXPECT_EQ(part.bytes, (part.width / 8u) << part.inputs);
        EXPECT_LE(part.bytes, ROM_CAPACITY);
        if (part.bytes > largest) largest = part.bytes;
        const EpromType* classic = chip_classic_type(part);
        if (part.classic_bytes == 0) {
            EXPECT_EQ(classic, nullptr);
            EXPECT_GT(part.bytes, 32768u);
            continue;
        }
        ASSERT_NE(classic, nullptr);
        EXPECT_EQ(classic->size, part.bytes);
        EXPECT_EQ(classic->address_lines, part.inputs);
        EXPECT_EQ(part.width, 8);
    }
    EXPECT_EQ(largest, CHIP_LARGEST_BYTES);
    EXPECT_EQ(largest, ROM_CAPACITY);
}

TEST(ChipTable, TheListingNamesAClassicNameAsItsTypeAndAnyOtherPartAsTheTable) {
    struct Case {
        const char* part;
        const char* listed;
    } cases[] = {
        {"2716", "2716"},       {"2732", "2732/2732A"}, {"2764", "2764/2764A"},
        {"27128", "27128"},     {"27256", "27256"},     {"27C32", "27C32"},
        {"27C64", "27C64"},     {"28C64", "28C64"},     {"28C256", "28C256"},
        {"27512", "27512"},     {"27C512", "27C512"},   {"39SF010", "39SF010"},
        {"27C1024", "27C1024"},
    };
    for (const Case& c : cases) {
        const ChipPart* part = find_chip(c.part);
        ASSERT_NE(part, nullptr) << c.part;
        EXPECT_STREQ(chip_listing_name(*part), c.listed) << c.part;
    }
}

// What the modules of a run ask of its chip: a word address a data word of
// one or two bytes, the names the checks' messages give, and a size that is
// not the chip's own told apart.
TEST(ChipShape, OfEachKindOfRun) {
    struct Case {
        const char* part;  // --chip=PART; nullptr: a classic run
        std::uint32_t eprom_size;
        std::uint32_t capacity;
        unsigned word_bytes, words, outputs, inputs;
        const char* name;  // nullptr: none
        bool known;
    } cases[] = {
        {nullptr, 4096, CLASSIC_CAPACITY, 1, 4096, 8, 12, "2732", true},
        {nullptr, 32768, CLASSIC_CAPACITY, 1, 32768, 8, 15, "27256", true},
        {nullptr, 1000, CLASSIC_CAPACITY, 1, 1000, 8, 0, nullptr, false},
        {"28C64", 8192, ROM_CAPACITY, 1, 8192, 8, 13, "28C64", true},
        {"27C080", 1048576, ROM_CAPACITY, 1, 1048576, 8, 20, "27C080", true},
        {"27C1024", 131072, ROM_CAPACITY, 2, 65536, 16, 16, "27C1024", true},
        {"27C4096", 524288, ROM_CAPACITY, 2, 262144, 16, 18, "27C4096", true},
        // A size the part does not have keeps the part's geometry.
        {"27C1024", 2048, ROM_CAPACITY, 2, 1024, 16, 16, "27C1024", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part != nullptr ? c.part : "classic");
        auto work = std::make_unique<WorkArea>();
        initial_settings(*work);
        if (c.part != nullptr) choose_chip(*work, *find_chip(c.part));
        work->eprom_size = c.eprom_size;
        const ChipShape shape = chip_shape(*work);
        EXPECT_EQ(shape.part, c.part != nullptr ? find_chip(c.part) : nullptr);
        EXPECT_EQ(shape.bytes, c.eprom_size);
        EXPECT_EQ(shape.capacity, c.capacity);
        EXPECT_EQ(shape.word_bytes, c.word_bytes);
        EXPECT_EQ(shape.words, c.words);
        EXPECT_EQ(shape.outputs, c.outputs);
        EXPECT_EQ(shape.inputs, c.inputs);
        EXPECT_STREQ(shape.name, c.name);
        EXPECT_EQ(shape.known, c.known);
    }
}

// Every row's image is exactly the words its inputs see, one data word an
// address: the checks walk the words and name the inputs by this.
TEST(ChipShape, EveryPartsWordsAreTheAddressesOfItsInputs) {
    for (const ChipPart& part : CHIP_PARTS) {
        SCOPED_TRACE(part.name);
        auto work = std::make_unique<WorkArea>();
        initial_settings(*work);
        choose_chip(*work, part);
        const ChipShape shape = chip_shape(*work);
        EXPECT_TRUE(shape.known);
        EXPECT_EQ(shape.words, 1u << shape.inputs);
        EXPECT_EQ(shape.words * shape.word_bytes, part.bytes);
        EXPECT_EQ(shape.outputs, 8u * shape.word_bytes);
    }
}

TEST(ChipShape, TheDataBitOfAnOutputIsOneOfTheChipsDataLines) {
    auto bytewide = std::make_unique<WorkArea>(), wide = std::make_unique<WorkArea>();
    initial_settings(*bytewide);
    initial_settings(*wide);
    bytewide->eprom_size = 2048;
    choose_chip(*wide, *find_chip("27C1024"));
    const ChipShape narrow = chip_shape(*bytewide), sixteen = chip_shape(*wide);
    const struct {
        std::uint8_t output;
        std::uint16_t bytewide, wide;
    } cases[] = {
        {0, 0x0001, 0x0001}, {7, 0x0080, 0x0080}, {8, 0, 0x0100},
        {14, 0, 0x4000},     {15, 0, 0x8000},     {16, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(data_bit(narrow, c.output), c.bytewide) << int(c.output);
        EXPECT_EQ(data_bit(sixteen, c.output), c.wide) << int(c.output);
    }
}

TEST(ChipList, OneAlignedLineAPartAfterTheHeading) {
    streams::StringSink out;
    ASSERT_TRUE(put_chip_list(out));
    const std::string& text = out.text;
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "Part       Bytes  Width  Inputs    Kind    Same image as\n");
    for (const char* line : {
             "\n2716        2048  8      A0..A10   EPROM   /2716\n",
             "\n28C256     32768  8      A0..A14   EEPROM  /27256\n",
             "\n27C512     65536  8      A0..A15   EPROM\n",
             "\n27C080   1048576  8      A0..A19   EPROM\n",
             "\n39SF020   262144  8      A0..A17   flash\n",
             "\n27C4096   524288  16     A0..A17   EPROM\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    std::size_t lines = 0, at = 0;
    for (const ChipPart& part : CHIP_PARTS) {
        at = text.find('\n', at) + 1;
        EXPECT_EQ(text.compare(at, std::strlen(part.name) + 1, std::string(part.name) + " "), 0)
            << part.name;
        ++lines;
    }
    // Then the aliases, each with its part.
    at = text.find('\n', at) + 1;
    EXPECT_EQ(text.compare(at, 17, "\nAlias      Part\n"), 0);
    at += 17;
    for (const ChipAlias& alias : CHIP_ALIASES) {
        std::string line = alias.name;
        line.resize(11, ' ');
        line += std::string(alias.part) + "\n";
        EXPECT_EQ(text.compare(at, line.size(), line), 0) << line;
        at += line.size();
    }
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(lines, CHIP_PART_COUNT);
    EXPECT_NE(text.find("\n27C801     27C080\n"), std::string::npos);
}

TEST(ChipList, TheCompletionScriptOffersTheNamesOfTheTable) {
    // Tag: CHIPS. contrib/tavilorn.bash-completion lists the parts, then
    // the aliases, in its chips="..." variable, in the table's order.
    const std::string script =
        files::read_bytes(std::string(TAVILORN_SOURCE_DIR) + "/contrib/tavilorn.bash-completion");
    const std::size_t from = script.find("local chips=\"");
    ASSERT_NE(from, std::string::npos);
    const std::size_t begin = from + std::strlen("local chips=\"");
    std::istringstream names(script.substr(begin, script.find('"', begin) - begin));
    std::string offered, listed;
    for (std::string name; names >> name;) offered += name + " ";
    for (const ChipPart& part : CHIP_PARTS) listed += std::string(part.name) + " ";
    for (const ChipAlias& alias : CHIP_ALIASES) listed += std::string(alias.name) + " ";
    EXPECT_EQ(offered, listed);
}

}  // namespace
