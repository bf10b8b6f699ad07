// The output module: the listing's rendering of every token, title and
// type, and the Intel HEX writer, record by record and against an
// independent writer and reader.
#include "output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chips.h"
#include "support/files.h"
#include "support/memory_streams.h"
#include "support/tools.h"
#include "support/work_areas.h"
#include "tokens.h"
#include "workarea.h"

namespace {

using streams::StringSink;
using Tokens = std::vector<std::uint8_t>;

// ---- Listing ----------------------------------------------------------------

using work_areas::hand_built;
using work_areas::translated;

// Renders work areas to text and compares whole strings, so spaces and line ends count.
// translated() goes through the translator, while hand_built() places tokens directly and so
// reaches buffers a source text may not produce. The second half checks the Intel HEX writer from
// single digits up to whole files, against a second formatter written here and, where installed,
// against srec_cat. Sizes and checksums given as literals guard against a mistake shared by the
// writer and the formatter.
std::string listing(const WorkArea& work) {
    StringSink out;
    print_listing(work, out);
    return out.text;
}

// The type line of a work area for which the test names no type.
const std::string EPROM_2764 = "      EPROM: 2764/2764A\n";
// 0xA8 is the inverted question mark in the DOS code pages 437 and 850. The space that follows
// also ends the hex escape.
const std::string UNKNOWN = " \xA8 ";

TEST(Listing, HelpTextExample) {
    // Covers what the listing normalises: remarks are dropped, lower case becomes upper case, and
    // factors written side by side gain their '&', so a0!a7a9 reads A0&!A7&A9. A space precedes
    // the end of each statement line, and an empty line closes the listing.
    auto work = translated(
        "/2732                    ; 3 outputs of a 2732 EPROM are defined.\n"
        "O2 = (A3!|A5) ^ !A1      ; All other output remain at logic 1.\n"
        "o5 = 0                   ; .EQU file is written in ASCII.\n"
        "o7 = a0!a7a9?A2:A3\n");
    EXPECT_EQ(listing(*work),
              "      EPROM: 2732/2732A\n"
              "O2 = (A3!|A5)^!A1 \n"
              "O5 = 0 \n"
              "O7 = A0&!A7&A9?A2:A3 \n"
              "\n");
}

TEST(Listing, TranslatedEquationsShowTheirGroups) {
    // An AND below an OR or inside a choice is shown in parentheses, while a group that already
    // has them gains no second pair. A choice without an else part is listed with ":1".
    struct Case {
        const char* equation;
        const char* line;
    } cases[] = {
        {"O1 = A1 | A2 & A3\n", "O1 = A1|(A2&A3) \n"},
        {"O1 = A1 ? A2 & A3 : A4\n", "O1 = A1?(A2&A3):A4 \n"},
        {"O1 = A1 ? A2\n", "O1 = A1?A2:1 \n"},
        {"O3 = A1 & (A2 | A3) ^ A4\n", "O3 = A1&(A2|A3)^A4 \n"},
        {"O1 = A1 | !A2 & A3\n", "O1 = A1|!(A2&A3) \n"},
        {"O9 = A1\n", "O9 = A1 \n"},
        {"O14 = A10 !& A11\n", "O14 = A10!&A11 \n"},
        {"O12 = A13 !| A14\n", "O12 = A13!|A14 \n"},
        {"O10 = A12 !^ A11\n", "O10 = A12!^A11 \n"},
    };
    for (const Case& c : cases) {
        auto work = translated(c.equation);
        EXPECT_EQ(listing(*work), EPROM_2764 + c.line + "\n") << c.equation;
    }
}

TEST(Listing, Titles) {
    // Three of the four spaces come from the listing; the fourth is the title's own, typed after
    // the slash.
    EXPECT_EQ(listing(*translated("/ My first title\n")),
              "\n    My first title\n" + EPROM_2764 + "\n");
    // The command line's type wins; the file's type line becomes the title.
    EXPECT_EQ(listing(*translated("/2732\nO1 = 0\n", 2048)),
              "\n   2732\n      EPROM: 2716\nO1 = 0 \n\n");

    // The line end after a title is part of the title text. Without one the type line follows on
    // the same line.
    auto work = hand_built({});
    std::strcpy(work->title_text, "No line end");
    EXPECT_EQ(listing(*work), "\n   No line end" + EPROM_2764 + "\n");
    // The longest title: TITLE_SIZE - 2 characters, then the line end and the closing zero fill
    // the array exactly.
    std::memset(work->title_text, 'T', TITLE_SIZE - 2);
    work->title_text[TITLE_SIZE - 2] = '\n';
    work->title_text[TITLE_SIZE - 1] = '\0';
    EXPECT_EQ(listing(*work),
              "\n   " + std::string(TITLE_SIZE - 2, 'T') + "\n" + EPROM_2764 + "\n");

    // An empty title drops the blank line above it as well, so the listing opens with the type
    // line.
    work->title_text[0] = '\0';
    EXPECT_EQ(listing(*work), EPROM_2764 + "\n");
}

TEST(Listing, TypeNames) {
    struct Case {
        std::uint16_t size;
        // Five sizes have a name. Neighbours such as 2047 and 8193 and the smaller power of two
        // 1024 must give "error!" rather than the nearest type.
        const char* name;
    } cases[] = {
        {2048, "2716\n"},   {4096, "2732/2732A\n"}, {8192, "2764/2764A\n"}, {16384, "27128\n"},
        {32768, "27256\n"}, {0xFFFF, "error!\n"},   {0, "error!\n"},        {2047, "error!\n"},
        {8193, "error!\n"}, {65535, "error!\n"},    {1024, "error!\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listing(*hand_built({}, c.size)), std::string("      EPROM: ") + c.name + "\n")
            << c.size;
    }
}

TEST(Listing, TokenRenderings) {
    // The rows pin how context decides a token's text. A number followed by TOK_ASSIGN is an
    // output head, "O1 = ", and otherwise an input, "A1". TOK_ASSIGN without a number before it is
    // unknown. TOK_EOS prints a space and a line end unless the token before it was TOK_EOS too;
    // at the very start it still prints.
    struct Case {
        const char* what;
        Tokens tokens;
        std::string lines;
    } cases[] = {
        {"every operator",
         {1,       TOK_ASSIGN, TOK_NOT, 2,         TOK_AND,  3,        TOK_NAND, TOK_OPEN,
          4,       TOK_CLOSE,  TOK_XOR, TOK_FALSE, TOK_XNOR, TOK_TRUE, TOK_OR,   5,
          TOK_NOR, 6,          TOK_IF,  7,         TOK_ELSE, 8,        TOK_EOS},
         "O1 = !A2&A3!&(A4)^0!^1|A5!|A6?A7:A8 \n"},
        {"two digits",
         {10, TOK_ASSIGN, 11, TOK_AND, 12, TOK_EOS, 13, TOK_ASSIGN, 14, TOK_EOS, 14, TOK_ASSIGN, 10,
          TOK_EOS, 0, TOK_ASSIGN, 0, TOK_EOS},
         "O10 = A11&A12 \nO13 = A14 \nO14 = A10 \nO0 = A0 \n"},
        {"TOK_EOS after TOK_EOS",
         {1, TOK_ASSIGN, 2, TOK_EOS, TOK_EOS, TOK_EOS, 3, TOK_ASSIGN, 4, TOK_EOS},
         "O1 = A2 \nO3 = A4 \n"},
        {"TOK_EOS first", {TOK_EOS, 1, TOK_ASSIGN, 2, TOK_EOS}, " \nO1 = A2 \n"},
        {"an output head mid-expression",
         {1, TOK_ASSIGN, 2, TOK_AND, 3, TOK_ASSIGN, 4, TOK_EOS},
         "O1 = A2&O3 = A4 \n"},
        {"TOK_ASSIGN after no number",
         {1, TOK_ASSIGN, TOK_ASSIGN, 2, TOK_EOS},
         "O1 = " + UNKNOWN + "A2 \n"},
        {"TOK_ASSIGN first", {TOK_ASSIGN, TOK_TRUE, TOK_EOS}, UNKNOWN + "1 \n"},
        {"an output head has the number as previous token", {1, TOK_ASSIGN, TOK_EOS}, "O1 =  \n"},
        {"the marker inside", {1, TOK_ASSIGN, EXEC_MARKER, TOK_EOS}, "O1 = " + UNKNOWN + " \n"},
        {"a number before the end", {1, TOK_ASSIGN, 2}, "O1 = A2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listing(*hand_built(c.tokens)), EPROM_2764 + c.lines + "\n") << c.what;
    }
}

TEST(Listing, EveryOtherValueShowsAsAnInvertedQuestionMark) {
    // The tokens are these characters, so the loop passes over them and tests what lies between
    // the numbers and EXEC_END, the value that ends the walk.
    const std::string tokens_text = "!&'():=?N^_|}01";
    for (unsigned value = MAX_NUMBER + 1; value < EXEC_END; ++value) {
        if (tokens_text.find(static_cast<char>(value)) != std::string::npos) continue;
        auto work = hand_built({static_cast<std::uint8_t>(value)});
        EXPECT_EQ(listing(*work), EPROM_2764 + UNKNOWN + "\n") << value;
    }
    // '=' is unknown on its own too, since no number precedes it.
    EXPECT_EQ(listing(*hand_built({TOK_ASSIGN})), EPROM_2764 + UNKNOWN + "\n");
}

TEST(Listing, EmptyBufferAndExecIndex) {
    auto work = hand_built({});
    // The index is set far beyond the empty buffer: the listing has to stop at the end mark, not
    // at exec_index.
    work->exec_index = 1234;
    EXPECT_EQ(listing(*work), EPROM_2764 + "\n");
    EXPECT_EQ(work->exec_index, 1234);
}

// A buffer without EXEC_END: the walk ends at index 1496, and the look-ahead
// after a number never takes the guard byte behind it (here TOK_ASSIGN, which
// would turn the last input into an output head).
TEST(Listing, BufferWithoutEndStopsAtItsLastIndex) {
    auto work = hand_built({});
    // Tokens start at index 1, so EXEC_LAST_INDEX bytes fill the buffer through its last index and
    // overwrite the end mark. The expected text has that same number of inputs.
    std::memset(work->exec_buffer + 1, 5, EXEC_LAST_INDEX);
    work->exec_guard[0] = TOK_ASSIGN;
    std::string inputs;
    for (unsigned i = 0; i < EXEC_LAST_INDEX; ++i) inputs += "A5";
    EXPECT_EQ(listing(*work), EPROM_2764 + inputs + "\n");
}

// A --chip run names its part as the table does, a classic name as the
// slash type; its inputs go up to A19, and 0x14 is no number. A run of
// several chips names their count, and the heads of its outputs above A19's
// number (0x80 + n from O32) are outputs.
TEST(Listing, ChipRunsNameTheirPartAndShowTheirNumbers) {
    // The 27C1024 row with four chips uses 20 twice: before TOK_ASSIGN it is the head O20, after
    // it an unknown value, because inputs stop at 19. Four chips of 16 outputs reach O63, whose
    // head is written with head_token().
    struct Case {
        const char* part;
        Tokens tokens;
        const char* listed;
        // One chip is listed without a count, so rows that leave this out expect no "1 x".
        unsigned count = 1;
    } cases[] = {
        {"28C16", {15, TOK_ASSIGN, 19, TOK_EOS}, "2 x 28C16\nO15 = A19 \n", 2},
        {"2732", {31, TOK_ASSIGN, 0, TOK_EOS}, "4 x 2732/2732A\nO31 = A0 \n", 4},
        {"27C1024",
         {20, TOK_ASSIGN, 20, TOK_EOS, head_token(63), TOK_ASSIGN, 1, TOK_EOS},
         "4 x 27C1024\nO20 =  \xA8  \nO63 = A1 \n",
         4},
        {"27C512", {15, TOK_ASSIGN, 19, TOK_AND, 15, TOK_EOS}, "27C512\nO15 = A19&A15 \n"},
        {"2732", {0, TOK_ASSIGN, 16, TOK_EOS}, "2732/2732A\nO0 = A16 \n"},
        {"AT28C64B", {}, "28C64\n"},
        {"27C1024", {1, TOK_ASSIGN, 20, TOK_EOS}, "27C1024\nO1 =  \xA8  \n"},
    };
    for (const Case& c : cases) {
        // The size 8192 would list as a 2764; with a chip given, the chip's name must win.
        auto work = hand_built(c.tokens, 8192, find_chip(c.part));
        work->chip_count = static_cast<std::uint8_t>(c.count);
        EXPECT_EQ(listing(*work), std::string("      EPROM: ") + c.listed + "\n") << c.part;
    }
}

// ---- Intel HEX ----------------------------------------------------------------

// An independent record formatter: the record as the loaders expect it.
std::string expected_record(const std::uint8_t* data, unsigned field, unsigned count) {
    char text[16];
    std::snprintf(text, sizeof text, ":%02X%04X00", count, field);
    std::string line = text;
    // The sum takes in the count, both bytes of the address field and the data. The record type is
    // 00 and adds nothing.
    unsigned sum = count + (field >> 8) + (field & 0xFF);
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%02X", data[i]);
        line += text;
        sum += data[i];
    }
    // The checksum brings the sum of the record's bytes to 0 modulo 256. For 32 bytes of FF at
    // address 0 the sum is 0x20 + 0x1FE0 = 0x2000, so the inner remainder is 0, and the outer one
    // turns 0x100 into 00 instead of three digits.
    std::snprintf(text, sizeof text, "%02X", (0x100 - sum % 0x100) % 0x100);
    return line + text + "\r\n";
}

std::string expected_file(const std::uint8_t* image, unsigned size) {
    std::string file;
    // Steps in full records of 32 bytes, so size must be a multiple of 32 or the last record would
    // read beyond the image.
    for (unsigned a = 0; a < size; a += 32) file += expected_record(image + a, a, 32);
    return file + ":00000001FF\r\n";
}

std::string hex_of(const WorkArea& work) {
    streams::Hex hex;
    EXPECT_TRUE(write_hex_file(work, hex));
    return hex.bytes;
}

TEST(Hex, ByteToHexForEveryValue) {
    for (unsigned value = 0; value < 256; ++value) {
        // The '#' stands behind the two digits and must survive: byte_to_hex writes no closing
        // zero.
        char digits[3] = {'?', '?', '#'};
        byte_to_hex(static_cast<std::uint8_t>(value), digits);
        char wanted[3];
        std::snprintf(wanted, sizeof wanted, "%02X", value);
        EXPECT_EQ(std::string(digits, 3), std::string(wanted, 2) + "#") << value;
    }
}

TEST(Hex, EndOfFileRecord) {
    std::uint8_t data[4] = {1, 2, 3, 4};
    char line[HEX_LINE_SIZE];
    std::memset(line, '#', sizeof line);
    // A count of 0 asks for the end record; address and base are deliberately not 0 and must leave
    // no mark in it.
    format_hex_record(data, line, 0x1234, 0, 0x10);
    EXPECT_STREQ(line, ":00000001FF\r\n");
    // The 11 characters, the line end and the closing zero take indexes 0 to 13.
    EXPECT_EQ(line[14], '#');  // 2 * 0 + 14 characters, no more
}

TEST(Hex, AddressFieldAndData) {
    std::uint8_t data[256];
    // Since 7 is odd, the 256 values are all different, and data read from a wrong offset cannot
    // match by chance.
    for (unsigned i = 0; i < 256; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    struct Case {
        std::uint16_t address, base;
        std::uint8_t count;
        unsigned field;
    } cases[] = {
        {0x40, 0x20, 32, 0x20},  // field is address - base, data at the address
        {0x10, 0x20, 32, 0},     // base above the address: field 0, data still at the address
        {0x20, 0x20, 4, 0},      // equal: field 0
        {0x80, 0, 1, 0x80},     {0, 0, 16, 0}, {0xC0, 0, 32, 0xC0},
    };
    for (const Case& c : cases) {
        // Sized for the largest count a byte can hold, plus one byte for the '#' behind the
        // closing zero.
        char line[2 * 255 + 14 + 1];
        std::memset(line, '#', sizeof line);
        format_hex_record(data, line, c.address, c.count, c.base);
        // 13 characters besides the data: the colon, two digits of count, four of address, two of
        // type, two of checksum, and the line end. The comparison takes one more to include the
        // closing zero.
        std::size_t length = 2u * c.count + 13;
        EXPECT_EQ(std::string(line, length + 1),
                  expected_record(data + c.address, c.field, c.count) + '\0')
            << c.address << " " << c.base;
        EXPECT_EQ(line[length + 1], '#');
    }
}

// Erased images: every line against the independent formatter, the file
// sizes and the checksums that the loaders must see.
TEST(Hex, ErasedImages) {
    // Each record of 32 bytes takes 2 * 32 + 13 = 77 characters and the end record 13. For 2048
    // bytes that is 64 * 77 + 13 = 4941 characters in 65 lines.
    struct Case {
        std::uint16_t size;
        std::size_t lines, bytes;
        const char* last_address;
        const char* last_checksum;
    } cases[] = {
        {2048, 65, 4941, "07E0", "19"},     {4096, 129, 9869, "0FE0", nullptr},
        {8192, 257, 19725, "1FE0", "01"},   {16384, 513, 39437, "3FE0", nullptr},
        {32768, 1025, 78861, "7FE0", "A1"},
    };
    for (const Case& c : cases) {
        auto work = hand_built({}, c.size);
        std::memset(work->rom_image, ERASED, c.size);
        std::string file = hex_of(*work);
        EXPECT_EQ(file, expected_file(work->rom_image, c.size)) << c.size;
        EXPECT_EQ(file.size(), c.bytes);
        std::size_t lines = 0;
        for (std::size_t at = file.find("\r\n"); at != std::string::npos;
             at = file.find("\r\n", at + 2)) {
            ++lines;
        }
        EXPECT_EQ(lines, c.lines);
        // The last data record lies directly before the end record, hence 13 + 77 back from the
        // end. In it the address starts at 3 and the checksum at 1 + 2 + 4 + 2 + 64 = 73.
        std::string last = file.substr(file.size() - 13 - 77, 77);
        EXPECT_EQ(last.substr(3, 4), c.last_address);
        if (c.last_checksum != nullptr) {
            EXPECT_EQ(last.substr(73, 2), c.last_checksum);
        }
        EXPECT_EQ(file.substr(file.size() - 13), ":00000001FF\r\n");
        // The bytes of the first record sum to 0x2000, so its checksum is 00; later ones fall by
        // the address alone, 0x100 - 0x20 = E0 and then C0.
        if (c.size == 2048) {
            const std::string ffs(64, 'F');
            EXPECT_EQ(file.substr(0, 77), ":20000000" + ffs + "00\r\n");
            EXPECT_EQ(file.substr(77, 77), ":20002000" + ffs + "E0\r\n");
            EXPECT_EQ(file.substr(154, 77), ":20004000" + ffs + "C0\r\n");
        }
    }
}

// Above 64 KiB every segment of 64 KiB opens with its extended linear
// address record, and its data records are addressed within it; 64 KiB
// itself needs none.
TEST(Hex, SegmentsAbove64KiB) {
    std::mt19937 random(0x04u);
    // Exactly one segment, the first size that needs segment records, and sixteen segments.
    for (std::uint32_t size : {65536u, 131072u, 1048576u}) {
        std::vector<std::uint8_t> image(size);
        for (std::uint8_t& byte : image) byte = static_cast<std::uint8_t>(random());
        std::string expected;
        for (std::uint32_t base = 0; base < size; base += 65536) {
            if (size > 65536) {
                char record[32];
                unsigned segment = base >> 16;
                // Count 2, type 4 and the two bytes of the segment number. Segment 1 gives 7 and
                // so the checksum F9.
                unsigned sum = 2 + 4 + (segment >> 8) + (segment & 0xFF);
                std::snprintf(record, sizeof record, ":02000004%04X%02X\r\n", segment,
                              (0x100 - sum % 0x100) % 0x100);
                expected += record;
            }
            // The address restarts at 0 in each segment, which keeps the field at four digits.
            for (std::uint32_t a = 0; a < 65536 && base + a < size; a += 32) {
                expected += expected_record(image.data() + base + a, a, 32);
            }
        }
        expected += ":00000001FF\r\n";
        streams::Hex hex;
        EXPECT_TRUE(write_hex_image(image.data(), size, hex));
        // Compared inside EXPECT_TRUE so that a failure reports the size and not two texts of up
        // to 2.5 million characters.
        EXPECT_TRUE(hex.bytes == expected) << size;
        if (size == 131072) {
            EXPECT_EQ(hex.bytes.substr(0, 17), ":020000040000FA\r\n");
            // A segment record has 17 characters, and 2048 data records of 77 fill the first 64
            // KiB, so the second segment record starts here.
            EXPECT_EQ(hex.bytes.substr(17 + 2048 * 77, 17), ":020000040001F9\r\n");
        }
    }
}

TEST(Hex, LineEndBytesAreDigits) {
    auto work = hand_built({}, 2048);
    std::memset(work->rom_image, ERASED, 2048);
    // 0x0A and 0x0D are the line end characters; as data they must appear as digits and add no
    // bytes to the file. The record sums to 0x1E19, which gives the checksum E7.
    work->rom_image[0] = 0x0A;
    work->rom_image[1] = 0x0D;
    std::string file = hex_of(*work);
    EXPECT_EQ(file.substr(0, 77), ":200000000A0D" + std::string(60, 'F') + "E7\r\n");
    EXPECT_EQ(file.size(), 4941u);
}

TEST(Hex, FailedWriteIsReported) {
    auto work = hand_built({}, 2048);
    streams::Hex hex;
    // The sink refuses the writes, and the failure has to reach the caller as false.
    hex.fail_writes = true;
    EXPECT_FALSE(write_hex_file(*work, hex));
}

// ---- The independent writer and reader ---------------------------------------

bool srec_cat_present() { return std::system("srec_cat --version >/dev/null 2>&1") == 0; }

using files::read_bytes;
using files::write_bytes;

// srec_cat encodes the image we mean into the text our file must hold, byte
// for byte, and reads our file back into the image.
TEST(Hex, AgreesWithAnIndependentWriterAndReader) {
    SKIP_UNLESS_INSTALLED(srec_cat_present(), "srec_cat");
    files::TempDir temp("tavilorn-hex");
    ASSERT_TRUE(temp.ok());
    const std::string dir = temp.path().string();
    // A fixed seed gives the same images on each run, so a mismatch can be repeated.
    std::mt19937 random(20240607);
    for (std::uint16_t size : {2048, 4096, 8192, 16384, 32768}) {
        auto work = hand_built({}, size);
        for (unsigned a = 0; a < size; ++a)
            work->rom_image[a] = static_cast<std::uint8_t>(random());
        // The guard sits one past the image and is left out of the string below, so neither file
        // may contain it.
        work->rom_image[size] = IMAGE_GUARD;
        // The length is passed explicitly because random data may hold zero bytes, which would end
        // a plain C string early.
        const std::string image(reinterpret_cast<const char*>(work->rom_image), size);
        write_bytes(dir + "/IMG.bin", image);
        const std::string ours = hex_of(*work);
        write_bytes(dir + "/OUT.HEX", ours);

        // Record length, address width and line ends are set to those of our writer. Intel HEX
        // leaves them open, so other settings could give a different text for the same bytes.
        const std::string encode = "srec_cat " + dir + "/IMG.bin -Binary -o " + dir +
                                   "/WANT.HEX -Intel -obs 32 -address-length=2 -crlf";
        ASSERT_EQ(std::system(encode.c_str()), 0);
        EXPECT_EQ(ours, read_bytes(dir + "/WANT.HEX")) << size;

        // The other direction: our file alone must be enough to rebuild the image, which does not
        // depend on how the text is laid out.
        const std::string decode =
            "srec_cat " + dir + "/OUT.HEX -Intel -o " + dir + "/OUT.bin -Binary";
        // ASSERT ends the test here if the tool fails, since the next line reads the file it
        // should have written.
        ASSERT_EQ(std::system(decode.c_str()), 0);
        EXPECT_EQ(read_bytes(dir + "/OUT.bin"), image) << size;
    }
}

}  // namespace
