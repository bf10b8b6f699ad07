// The parts table: the lookup of a part number (prefix, number, suffix, and
// the near misses it must refuse), the rows against the chips' geometry,
// the names the listing gives, the shape of a run's chip, --chip=list, and
// the completion script's names.
#include "chips.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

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

TEST(ChipLookup, EveryRowIsFoundByItsNameAndByNoOtherRowsName) {
    for (const ChipPart& part : CHIP_PARTS) {
        std::string lower = part.name;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        for (const std::string& text : {std::string(part.name), lower, "XY" + lower + "b-70"}) {
            EXPECT_EQ(find_chip(text.c_str()), &part) << text;
        }
        // The uniqueness the lookup relies on: no row's name, followed by a
        // letter, begins another row's name.
        for (const ChipPart& other : CHIP_PARTS) {
            std::size_t n = std::strlen(part.name);
            bool begins = &other != &part && std::strncmp(other.name, part.name, n) == 0;
            EXPECT_FALSE(begins && other.name[n] >= 'A' && other.name[n] <= 'Z')
                << part.name << " begins " << other.name;
        }
    }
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
    EXPECT_EQ(text.find('\n', at), text.size() - 1);
    EXPECT_EQ(lines, CHIP_PART_COUNT);
}

TEST(ChipList, TheCompletionScriptOffersThePartsOfTheTable) {
    // Tag: CHIPS. contrib/tavilorn.bash-completion lists the parts in its
    // chips="..." variable, in the table's order.
    const std::string script =
        files::read_bytes(std::string(TAVILORN_SOURCE_DIR) + "/contrib/tavilorn.bash-completion");
    const std::size_t from = script.find("local chips=\"");
    ASSERT_NE(from, std::string::npos);
    const std::size_t begin = from + std::strlen("local chips=\"");
    std::istringstream names(script.substr(begin, script.find('"', begin) - begin));
    std::string offered, listed;
    for (std::string name; names >> name;) offered += name + " ";
    for (const ChipPart& part : CHIP_PARTS) listed += std::string(part.name) + " ";
    EXPECT_EQ(offered, listed);
}

}  // namespace
