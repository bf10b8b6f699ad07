// The run module: the run sequence on one equation text, from translation
// through the listing, the image and the checks to the written image files,
// driven from memory; two runs side by side in one process; and the BIN
// file and checksum line of the whole tool.
#include "run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chips.h"
#include "messages.h"
#include "streams.h"
#include "support/examples.h"
#include "support/expected_messages.h"
#include "support/memory_streams.h"
#include "support/reference_crc32.h"
#include "support/work_areas.h"
#include "tokens.h"
#include "workarea.h"

namespace {

using checksums::reference_crc32;
using expected::EXEC_READ_ERROR;
using expected::FATAL;
using expected::NOT_WRITTEN;
using streams::StringSink;
using work_areas::bit;
using work_areas::image_is;
const std::string& ERROR_4 = expected::software_error(4);

// Standard output that can damage the work area while the listing is
// printed, that is after translation and before the image is computed.
class ListingOut final : public platform::OutSink {
public:
    // The text is stored before the hook runs, and the hook runs on each write, not once. A hook
    // must therefore bear being called again on a work area it has already changed.
    bool write(const void* data, std::size_t n) override {
        text.append(static_cast<const char*>(data), n);
        // An empty std::function tests false, so a run that sets no hook just collects text;
        // calling it empty would throw.
        if (damage) damage();
        return true;
    }
    std::string text;
    std::function<void()> damage;
};

struct ToolRun {
    std::unique_ptr<WorkArea> work = std::make_unique<WorkArea>();
    std::unique_ptr<CheckStores> stores = std::make_unique<CheckStores>();
    ListingOut out;
    StringSink err;
    streams::Hex hex;
    int status = -1;

    // The run sequence on an equation file, with the type from the command
    // line (0 when none) or the part of --chip (nullptr when none) set
    // before it as the entry routine does.
    void on(const std::string& file, std::uint16_t command_line_type = 0,
            const ChipPart* part = nullptr) {
        initial_settings(*work);
        if (command_line_type != 0) work->eprom_size = command_line_type;
        if (part != nullptr) choose_chip(*work, *part);
        streams::Source source(file, streams::Source::SMALL_PIECES);
        platform::TextReader reader(source);
        platform::Console console{out, err};
        status = run_sequence(*work, *stores, reader, hex, console);
    }
};

TEST(RunSequence, TypicalRun) {
    ToolRun run;
    run.on("O2 = (A3!|A5) ^ !A1\n", 2048);
    EXPECT_EQ(run.status, EXIT_COMPLETE);
    EXPECT_EQ(run.err.text, "");
    // The listing is rebuilt from tokens, not copied: the blanks around ^ are gone, and a blank
    // precedes each line end.
    EXPECT_EQ(run.out.text, "      EPROM: 2716\nO2 = (A3!|A5)^!A1 \n\n");
    const std::uint8_t tokens[] = {EXEC_MARKER, 2,       TOK_ASSIGN, TOK_OPEN, 3,       TOK_NOR, 5,
                                   TOK_CLOSE,   TOK_XOR, TOK_NOT,    1,        TOK_EOS, EXEC_END};
    // Thirteen bytes, index 0 to 12, so exec_index 12 stands on EXEC_END and not behind it.
    EXPECT_EQ(std::memcmp(run.work->exec_buffer, tokens, sizeof tokens), 0);
    EXPECT_EQ(run.work->exec_index, 12);
    EXPECT_EQ(run.work->eprom_size, 2048);
    // O2 is data bit 2, so a 0 result clears 0x04 and gives 0xFB, while the data bits without an
    // equation stay 1.
    EXPECT_TRUE(image_is(*run.work, [](unsigned a) {
        unsigned value = (!(bit(a, 3) | bit(a, 5))) ^ !bit(a, 1);
        return static_cast<std::uint8_t>(value ? 0xFF : 0xFB);
    }));
    // Worked by hand, apart from the model above. Address 0: A3 and A5 are 0, so the NOR is 1, !A1
    // is 1, and 1 ^ 1 = 0. Address 2 turns !A1 to 0 and address 8 turns the NOR to 0, each giving
    // 1. Address 10 does both, giving 0 again.
    EXPECT_EQ(run.work->rom_image[0], 0xFB);
    EXPECT_EQ(run.work->rom_image[2], 0xFF);
    EXPECT_EQ(run.work->rom_image[8], 0xFF);
    EXPECT_EQ(run.work->rom_image[10], 0xFB);
    EXPECT_EQ(run.work->rom_image[2048], IMAGE_GUARD);
    const std::string& hex = run.hex.bytes;
    // One record is 77 characters: colon, 2 for the length, 4 for the address, 2 for the type, 64
    // for 32 data bytes, 2 for the checksum, CR and LF. The checksum: 16 * 0xFB + 16 * 0xFF + 0x20
    // = 0x1FC0, and 0xC0 + 0x40 ends in 00.
    EXPECT_EQ(hex.substr(0, 77),
              ":20000000FBFBFFFFFBFBFFFFFFFFFBFBFFFFFBFBFBFBFFFFFBFBFFFFFFFFFBFBFFFFFBFB40\r\n");
    // 2048 / 32 = 64 records of 77 characters are 4928, and the end record adds 13.
    EXPECT_EQ(hex.size(), 4941u);
    EXPECT_EQ(hex.substr(hex.size() - 13), ":00000001FF\r\n");
    EXPECT_EQ(run.hex.finishes, 1);
    EXPECT_EQ(run.hex.discards, 0);
}

TEST(RunSequence, ImagesOfSmallFiles) {
    struct Case {
        const char* what;
        std::string file;
        std::uint16_t command_line_type;
        std::uint16_t size;
        std::string listing;
        // Gives the byte expected at an address. In the last case O0 to O7 follow A7 to A14, so
        // the byte is the address shifted right by 7: 0x4080 has A14 and A7 set and gives 0x81.
        std::function<std::uint8_t(unsigned)> model;
    } cases[] = {
        {"no equations", "; only a comment\n\n/ a title\n", 0, 8192,
         "\n    a title\n      EPROM: 2764/2764A\n\n", [](unsigned) { return std::uint8_t{0xFF}; }},
        {"O1 = 0", "O1 = 0\n", 0, 8192, "      EPROM: 2764/2764A\nO1 = 0 \n\n",
         [](unsigned) { return std::uint8_t{0xFD}; }},
        {"O9 = A1 and O14 = 0 change nothing", "O9 = A1\nO14 = 0\n", 0, 8192,
         "      EPROM: 2764/2764A\nO9 = A1 \nO14 = 0 \n\n",
         [](unsigned) { return std::uint8_t{0xFF}; }},
        {"an output that is always 1", "o3 = a0 | !a0\n", 4096, 4096,
         "      EPROM: 2732/2732A\nO3 = A0|!A0 \n\n", [](unsigned) { return std::uint8_t{0xFF}; }},
        {"the command line's type wins", "/2732\nO1 = 0\n", 2048, 2048,
         "\n   2732\n      EPROM: 2716\nO1 = 0 \n\n", [](unsigned) { return std::uint8_t{0xFD}; }},
        {"every data bit from a high address line",
         "/27256\nO0 = A7\nO1 = A8\nO2 = A9\nO3 = A10\nO4 = A11\nO5 = A12\nO6 = A13\nO7 = A14\n", 0,
         32768,
         "      EPROM: 27256\nO0 = A7 \nO1 = A8 \nO2 = A9 \nO3 = A10 \nO4 = A11 \nO5 = A12 \nO6 = A13 \n"
         "O7 = A14 \n\n",
         [](unsigned a) { return static_cast<std::uint8_t>(a >> 7); }},
    };
    for (const Case& c : cases) {
        ToolRun run;
        run.on(c.file, c.command_line_type);
        EXPECT_EQ(run.status, EXIT_COMPLETE) << c.what;
        EXPECT_EQ(run.err.text, "") << c.what;
        EXPECT_EQ(run.out.text, c.listing) << c.what;
        EXPECT_EQ(run.work->eprom_size, c.size) << c.what;
        EXPECT_TRUE(image_is(*run.work, c.model)) << c.what;
        // For 8192 bytes this is 256 * 77 + 13 = 19725 characters.
        EXPECT_EQ(run.hex.bytes.size(), (c.size / 32u) * 77u + 13u) << c.what;
    }
}

// A --chip run's store holds far more than the classic buffer's 1495
// tokens. Lines of 79 visible characters, each then part without ':' four
// tokens of two characters: O8..O14 first, whose equations change no byte,
// then On = An ^ A(n+7) & (A(n+1)?1?1...?1), which is An ^ A(n+7), for the
// data lines, whose tokens lie beyond index 1496. On a 27C512 the run
// translates, lists every statement and computes the image; a run without
// --chip stops on the same text with the overflow of its buffer.
TEST(RunSequence, ChipRunHoldsMoreTokensThanTheClassicBuffer) {
    std::string text;
    for (unsigned n : {8u, 9u, 10u, 11u, 12u, 13u, 14u, 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
        const std::string o = std::to_string(n);
        std::string head = "O" + o + "=1", tail;
        if (n < 8) {
            head =
                "O" + o + "=A" + o + "^A" + std::to_string(n + 7) + "&(A" + std::to_string(n + 1);
            tail = ")";
        }
        std::string line = head;
        while (line.size() + 2 + tail.size() <= 79) line += "?1";
        text += line + tail + "\n";
    }
    ToolRun chip;
    chip.on(text, 0, find_chip("27C512"));
    EXPECT_EQ(chip.status, EXIT_COMPLETE);
    EXPECT_EQ(chip.err.text, "");
    EXPECT_GT(chip.work->exec_index - 1u, 2000u) << "tokens";
    EXPECT_EQ(chip.work->chip_buffer[chip.work->exec_index], EXEC_END);
    EXPECT_NE(chip.out.text.find("\nO7 = A7^(A14&(A8?1:1?1:1?1:1?"), std::string::npos);
    EXPECT_EQ(chip.out.text.substr(chip.out.text.size() - 13), "?1:1?1:1)) \n\n");
    EXPECT_TRUE(image_is(*chip.work, [](unsigned a) {
        unsigned flipped = 0;
        for (unsigned n = 0; n < 8; ++n) {
            if (bit(a, n) == bit(a, n + 7)) flipped |= 1u << n;
        }
        return static_cast<std::uint8_t>(0xFFu ^ flipped);
    }));
    EXPECT_EQ(chip.hex.bytes.size(), 65536u / 32u * 77u + 13u);

    ToolRun classic;
    classic.on(text);
    EXPECT_EQ(classic.status, EXIT_STOPPED);
    EXPECT_EQ(classic.err.text, expected::EXEC_OVERFLOW + FATAL);
    EXPECT_EQ(classic.work->exec_index, EXEC_LAST_INDEX + 1);
    EXPECT_EQ(classic.hex.bytes, "");
}

TEST(RunSequence, NoEquationsLeaveOnlyMarkerAndEnd) {
    ToolRun run;
    run.on("\n; nothing here\n");
    EXPECT_EQ(run.work->exec_buffer[0], EXEC_MARKER);
    EXPECT_EQ(run.work->exec_buffer[1], EXEC_END);
    EXPECT_EQ(run.work->exec_index, 1);
    // Thirty-two bytes of 0xFF sum to 0x1FE0; with the length 0x20 that is 0x2000, so the checksum
    // is 00.
    EXPECT_EQ(run.hex.bytes.substr(0, 77), ":20000000" + std::string(64, 'F') + "00\r\n");
}

TEST(RunSequence, EquationErrorStopsBeforeTheListing) {
    ToolRun run;
    run.on("O1 = A1\nO1 = A2\n");
    EXPECT_EQ(run.status, EXIT_STOPPED);
    EXPECT_EQ(run.out.text, "");
    // Without this check a shorter text would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GE(run.err.text.size(), FATAL.size());
    EXPECT_EQ(run.err.text.substr(run.err.text.size() - FATAL.size()), FATAL);
    EXPECT_EQ(run.hex.bytes, "");
    // Empty bytes alone could also mean written and then discarded; the count shows that no write
    // was tried.
    EXPECT_EQ(run.hex.writes, 0);
}

TEST(RunSequence, SizeBeyondTheImageIsSoftwareError6) {
    ToolRun run;
    run.on("O1 = 0\n", 40000);
    EXPECT_EQ(run.status, EXIT_STOPPED);
    // The size is refused only after the listing, which prints "error!" where the chip's name
    // would stand.
    EXPECT_EQ(run.out.text, "      EPROM: error!\nO1 = 0 \n\n");
    EXPECT_EQ(run.err.text, expected::software_error(6) + FATAL);
    EXPECT_EQ(run.hex.writes, 0);
}

TEST(RunSequence, FailedHexWriteLeavesTheFileEmpty) {
    // The first pass fails in the writes, the second only at the finish; both must end in exactly
    // one discard.
    for (bool writes_fail : {true, false}) {
        ToolRun run;
        run.hex.fail_writes = writes_fail;
        run.hex.fail_finish = !writes_fail;
        run.on("O1 = 0\n");
        EXPECT_EQ(run.status, EXIT_STOPPED) << writes_fail;
        EXPECT_EQ(run.err.text, NOT_WRITTEN + FATAL) << writes_fail;
        EXPECT_EQ(run.hex.discards, 1) << writes_fail;
        EXPECT_EQ(run.hex.bytes, "") << writes_fail;
    }
}

// The then part of two operands that the translator never writes: at
// address 0 the evaluator gives code 4, the walk loses step, and the run
// stops without writing the damaged image.
TEST(RunSequence, MisalignedWalkStopsTheRun) {
    ToolRun run;
    // The hook runs at each listing write. Its test of b[7] makes the change happen once, since
    // b[7] is TOK_CLOSE afterwards.
    run.out.damage = [&run] {
        std::uint8_t* b = run.work->exec_buffer;
        // As translated from "O1 = A1 ? A2 & A3 : A4": 1 ? ( 2 & 3 ) : 4.
        if (b[7] == TOK_AND) {
            const std::uint8_t translated[] = {EXEC_MARKER, 1, TOK_ASSIGN, 1,       TOK_IF,
                                               TOK_OPEN,    2, TOK_AND,    3,       TOK_CLOSE,
                                               TOK_ELSE,    4, TOK_EOS,    EXEC_END};
            // Proves that the indexes below hit the intended tokens. A failed ASSERT leaves only
            // the lambda, but still fails the test.
            ASSERT_EQ(std::memcmp(b, translated, sizeof translated), 0);
            // Turns ( 2 & 3 ) into ( 2 ) & 3 by rotating three tokens. The length is unchanged, so
            // EXEC_END stays where exec_index expects it.
            b[7] = TOK_CLOSE;
            b[8] = TOK_AND;
            b[9] = 3;
        }
    };
    run.on("O1 = A1 ? A2 & A3 : A4\n", 2048);
    EXPECT_EQ(run.status, EXIT_STOPPED);
    EXPECT_EQ(run.err.text, ERROR_4 + EXEC_READ_ERROR + FATAL);
    EXPECT_EQ(run.hex.bytes, "");
    EXPECT_EQ(run.hex.writes, 0);
}

TEST(RunSequence, DamagedMarkerStopsTheRun) {
    ToolRun run;
    // Storing the same 0 at each write does no further harm, so this hook needs no guard.
    run.out.damage = [&run] { run.work->exec_buffer[0] = 0; };
    run.on("O1 = 0\n", 2048);
    EXPECT_EQ(run.status, EXIT_STOPPED);
    EXPECT_EQ(run.err.text, EXEC_READ_ERROR + FATAL);
    EXPECT_EQ(run.hex.bytes, "");
}

}  // namespace

namespace {

// Standard output whose flush fails once text containing `after` has been
// written: the listing arrives, a later line does not.
class LateFailingOut final : public platform::OutSink {
public:
    explicit LateFailingOut(std::string after) : after_(std::move(after)) {}
    bool write(const void* data, std::size_t n) override {
        text.append(static_cast<const char*>(data), n);
        return true;
    }
    // Succeeds until the text turns up, and fails at each flush from then on. As write reports
    // success throughout, only a caller that checks its flush notices.
    bool flush() override { return text.find(after_) == std::string::npos; }
    std::string text;

private:
    std::string after_;
};

// The checksum line is part of what status 0 promises: when it cannot be
// delivered, the images already written are emptied again.
TEST(RunSequence, UndeliveredChecksumLineLeavesBothImagesEmpty) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    work->eprom_size = 2048;
    streams::Source source(std::string("O1 = A1\n"));
    platform::TextReader reader(source);
    LateFailingOut out("Checksum:");
    StringSink err;
    platform::Console console{out, err};
    streams::Hex hex, bin;
    RunImages images(hex);
    images.add(bin_format(), bin);
    RunExtras extras;
    extras.sum = true;
    auto stores = std::make_unique<CheckStores>();
    EXPECT_EQ(run_sequence(*work, *stores, reader, images, console, extras), EXIT_STOPPED);
    EXPECT_NE(out.text.find("  Checksum: 0x"), std::string::npos);
    EXPECT_EQ(err.text, "  ###   Listing cannot be written.  ###\n" + FATAL);
    EXPECT_EQ(hex.bytes, "");
    EXPECT_EQ(bin.bytes, "");
}

// ---- The checks ----------------------------------------------------------------------

// Standard error that keeps every byte offered; with lose_warnings its
// writes of a warning's lead fail, so that the warnings' report cannot be
// delivered whole.
class ErrorOut final : public platform::OutSink {
public:
    bool write(const void* data, std::size_t n) override {
        const std::string piece(static_cast<const char*>(data), n);
        text += piece;
        return !lose_warnings || piece != "  Warning: ";
    }
    std::string text;
    bool lose_warnings = false;
};

// The checks a run asks for come in one order, each whatever the ones
// before it found; only then does a failing one end the run, with one
// fatal line; a report that cannot be delivered ends it at once; a dump
// compared takes the place of the image files.
TEST(RunSequence, TheChecksRunInTheirOrderBeforeTheRunEnds) {
    const std::string equations = "O0 = A1 & !A1\nO1 = A2\n";
    const std::string listing = "      EPROM: 2716\nO0 = A1&!A1 \nO1 = A2 \n\n";
    const std::string warnings =
        "  Warning: O0 is 0 at every address\n"
        "  Note: no equation for O2, O3, O4, O5, O6, O7: they stay 1\n"
        "  Note: no output depends on A0, A1, A3, A4, A5, A6, A7, A8, A9, A10\n";
    const std::string holds = "A2=1 : O1=1\n", fails = "A2=1 : O1=0\n";
    const std::string failure =
        "v.vec:1: O1 is 1 at 0x0004, expected 0 (1024 of 1024 matching addresses fail)\n";
    const std::string passed = "  Test vectors: 1 passed, 0 failed\n";
    const std::string failed = "  Test vectors: 0 passed, 1 failed\n";
    // The image, O0 0 and O1 A2, and the same with address 5 erased.
    std::string image(2048, '\0');
    for (unsigned a = 0; a < image.size(); ++a) image[a] = static_cast<char>(0xFC | (a >> 1 & 2));
    std::string erased_at_5 = image;
    erased_at_5[5] = '\xFF';
    const std::string dump_line = "  Dump: d.bin, raw binary, 2048 bytes\n";
    const std::string matches = dump_line + "  Verify: all 2048 bytes match\n";
    const std::string differs = dump_line +
                                "  0x0005: chip 0xFF, equations 0xFE, differs in O0\n"
                                "  Verify: 1 of 2048 bytes differ (O0)\n";
    const std::string not_checked = framed::NOT_CHECKED;
    struct Case {
        const char* what;
        bool warn, werror, warnings_lost;
        const std::string* vectors;  // nullptr: no --test
        const std::string* dump;     // nullptr: no --verify
        int status;
        std::string out, err;
        bool hex_written;
    } cases[] = {
        {"every check passes", true, false, false, &holds, &image, EXIT_COMPLETE,
         listing + passed + matches, warnings, false},
        {"every check fails, each in its turn", true, true, false, &fails, &erased_at_5,
         EXIT_STOPPED, listing + failed + differs,
         warnings + "  ###   Warnings fail the run with --werror.  ###\n" + failure + FATAL, false},
        {"the report not delivered stops the run before the others", true, false, true, &holds,
         &image, EXIT_STOPPED, listing, warnings + not_checked + FATAL, false},
        {"vectors that hold, the image written", false, false, false, &holds, nullptr,
         EXIT_COMPLETE, listing + passed, "", true},
        {"a vector that fails, no image", false, false, false, &fails, nullptr, EXIT_STOPPED,
         listing + failed, failure + FATAL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto work = std::make_unique<WorkArea>();
        auto stores = std::make_unique<CheckStores>();
        initial_settings(*work);
        choose_chip(*work, *find_chip("2716"));
        streams::Source text(equations);
        platform::TextReader reader(text);
        streams::Source vector_file(c.vectors != nullptr ? *c.vectors : "");
        streams::Source dump_file(c.dump != nullptr ? *c.dump : "");
        StringSink out;
        ErrorOut err;
        err.lose_warnings = c.warnings_lost;
        platform::Console console{out, err};
        streams::Hex hex;
        RunExtras extras;
        extras.warn = c.warn;
        extras.werror = c.werror;
        if (c.vectors != nullptr) extras.vectors = &vector_file;
        extras.vectors_name = "v.vec";
        if (c.dump != nullptr) extras.dump = &dump_file;
        extras.dump_name = "d.bin";
        EXPECT_EQ(run_sequence(*work, *stores, reader, hex, console, extras), c.status);
        EXPECT_EQ(out.text, c.out);
        EXPECT_EQ(err.text, c.err);
        EXPECT_EQ(hex.bytes.empty(), !c.hex_written);
    }
}

// A run of several chips compares each chip's dump with its own image;
// one dump alone, as a caller may hand it, is a missing dump, never chip 0
// standing for the design.
TEST(RunSequence, EachChipOfSeveralIsComparedWithItsOwnDump) {
    std::string low(2048, '\0'), high(2048, '\0');
    for (unsigned a = 0; a < 2048; ++a) {
        low[a] = static_cast<char>(0xFE | (a & 1));                // O0 = A0
        high[a] = static_cast<char>(0xFD | ((~a >> 1 & 1) << 1));  // O9 = !A1
    }
    struct Case {
        const char* what;
        std::vector<const std::string*> dumps;  // one alone: extras.dump only
        int status;
        std::string out_tail, err;
    } cases[] = {
        {"each chip's own dump",
         {&low, &high},
         EXIT_COMPLETE,
         "  Verify: chip 1 (O8..O15): all 2048 bytes match\n",
         ""},
        {"the dumps swapped",
         {&high, &low},
         EXIT_STOPPED,
         "  Verify: chip 1 (O8..O15): 1536 of 2048 bytes differ (O8, O9)\n",
         FATAL},
        {"one dump alone",
         {&low},
         EXIT_STOPPED,
         "O9 = !A1 \n\n",
         "  ###   --verify takes one dump a chip, split by commas: 2 chips, 1 dump given.  ###\n" +
             std::string(FATAL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto work = std::make_unique<WorkArea>();
        auto stores = std::make_unique<CheckStores>();
        initial_settings(*work);
        choose_chip(*work, *find_chip("28C16"), 2);
        streams::Source text("O0 = A0\nO9 = !A1\n");
        platform::TextReader reader(text);
        streams::Source first(*c.dumps[0]), second(c.dumps.size() > 1 ? *c.dumps[1] : "");
        StringSink out, err;
        platform::Console console{out, err};
        streams::Hex hex;
        RunExtras extras;
        extras.dump = &first;
        extras.dump_name = "lo.bin";
        if (c.dumps.size() > 1) {
            extras.chip_dumps[0] = &first;
            extras.chip_dumps[1] = &second;
            extras.chip_dump_names[0] = "lo.bin";
            extras.chip_dump_names[1] = "hi.bin";
        }
        EXPECT_EQ(run_sequence(*work, *stores, reader, hex, console, extras), c.status);
        ASSERT_GE(out.text.size(), c.out_tail.size());
        EXPECT_EQ(out.text.substr(out.text.size() - c.out_tail.size()), c.out_tail) << out.text;
        EXPECT_EQ(err.text, c.err);
        EXPECT_TRUE(hex.bytes.empty());
    }
}

// ---- Two runs side by side -------------------------------------------------------

// A run with --warn, --test and --verify on its own work area and check
// stores, its files in memory.
struct CheckedRun {
    const char* part;  // chosen as --chip chooses it
    std::string equations, vectors, dump;
    std::unique_ptr<WorkArea> work = std::make_unique<WorkArea>();
    std::unique_ptr<CheckStores> stores = std::make_unique<CheckStores>();

    struct Written {
        int status;
        std::string out, err;
    };

    // out and the observers, when given, see the run as it goes.
    Written run(ListingOut& out, WarningObserver* warnings = nullptr,
                VectorObserver* failures = nullptr) {
        initial_settings(*work);
        choose_chip(*work, *find_chip(part));
        streams::Source text(equations), vector_file(vectors), dump_file(dump);
        platform::TextReader reader(text);
        StringSink err;
        platform::Console console{out, err};
        streams::Hex hex;
        RunExtras extras;
        extras.warn = true;
        extras.warning_observer = warnings;
        extras.vectors = &vector_file;
        extras.vectors_name = "v.vec";
        extras.vector_observer = failures;
        extras.dump = &dump_file;
        extras.dump_name = "d.bin";
        const int status = run_sequence(*work, *stores, reader, hex, console, extras);
        return Written{status, out.text, err.text};
    }
    Written run() {
        ListingOut out;
        return run(out);
    }
};

// Runs `meanwhile` at the first warning or failing vector it is told of.
class Meanwhile final : public WarningObserver, public VectorObserver {
public:
    explicit Meanwhile(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}
    void warning(unsigned, const char*) override { once(); }
    void failed(unsigned) override { once(); }

private:
    void once() {
        if (meanwhile_) meanwhile_();
        meanwhile_ = nullptr;
    }
    std::function<void()> meanwhile_;
};

// The whole state of a run is its work area and its check stores: another
// run, on a chip of another shape, made in the middle of each of the
// first run's checks (after its first warning, after its first failing
// vector, once its dump is read) leaves the first one's findings as they
// are alone, and comes out as it does alone itself.
TEST(RunSequence, RunsOnTheirOwnWorkAreasAndStoresDoNotDisturbEachOther) {
    std::string bytes(2048, '\0');
    for (unsigned a = 0; a < bytes.size(); ++a) bytes[a] = static_cast<char>(a * 7);
    CheckedRun first{"2716", "O0 = A1 | A2 & A3\nO1 = A4 & !A4\nO2 = A12 ^ A5\nO3 = A6 | A7 & A8\n",
                     ": O0=1\nA1=1 : O0=1\nA0=1 : O1=0\nA5=1 : O2=1\nA9=1 : O3=0\n"
                     "A2..A1=3 : O0=1\n",
                     bytes};
    CheckedRun second{"27C1024", "O15 = A15 & A0\nO8 = A3 | A4\nO0 = A17\n",
                      "A15=1 A0=1 : O15=1\n@1 : O15=0\n: O8=0\n", std::string(131072, '\xFF')};
    const CheckedRun::Written first_alone = first.run(), second_alone = second.run();
    // Each check finds something, so that each has findings to disturb.
    EXPECT_NE(first_alone.err.find("  Warning: A12 is not an input of a 2716"), std::string::npos);
    EXPECT_NE(first_alone.out.find("  Test vectors: 4 passed, 2 failed\n"), std::string::npos);
    EXPECT_NE(first_alone.out.find("  Verify: 2028 of 2048 bytes differ"), std::string::npos);
    EXPECT_NE(second_alone.out.find("  Test vectors: 2 passed, 1 failed\n"), std::string::npos);

    std::vector<CheckedRun::Written> meanwhile;
    auto run_second = [&] { meanwhile.push_back(second.run()); };
    Meanwhile at_warning(run_second), at_failure(run_second);
    ListingOut out;
    bool dump_read = false;
    out.damage = [&] {
        if (dump_read || out.text.find("  Dump: ") == std::string::npos) return;
        dump_read = true;
        run_second();
    };
    const CheckedRun::Written interleaved = first.run(out, &at_warning, &at_failure);
    EXPECT_EQ(interleaved.status, first_alone.status);
    EXPECT_EQ(interleaved.out, first_alone.out);
    EXPECT_EQ(interleaved.err, first_alone.err);
    ASSERT_EQ(meanwhile.size(), 3u);
    for (const CheckedRun::Written& written : meanwhile) {
        EXPECT_EQ(written.status, second_alone.status);
        EXPECT_EQ(written.out, second_alone.out);
        EXPECT_EQ(written.err, second_alone.err);
    }
}

// An image file that tells a log shared with the run's other files when it
// is finished and when it is emptied.
class LoggedImage final : public platform::ImageSink {
public:
    LoggedImage(std::string name, std::string& log) : name_(std::move(name)), log_(log) {}
    bool write(const void* data, std::size_t n) override {
        if (fail_writes) return false;
        bytes.append(static_cast<const char*>(data), n);
        return true;
    }
    bool finish() override {
        log_ += name_ + " finished; ";
        return !fail_finish;
    }
    void discard() override {
        log_ += name_ + " emptied; ";
        bytes.clear();
    }
    std::string bytes;
    bool fail_writes = false;
    bool fail_finish = false;

private:
    std::string name_;
    std::string& log_;
};

// However many image files a run writes, each takes its format's records in
// turn; after a failure in any of them, that one and then every other is
// left empty, and the message is the failing one's.
TEST(RunSequence, ImageFilesAreWrittenInTurnAndAllEmptiedAfterAFailure) {
    const std::string BIN_NOT_WRITTEN = "  ###   .BIN file cannot be written.  ###\n";
    struct Case {
        const char* what;
        int failing;  // -1: none
        bool at_finish;
        std::string log;
        std::string err;
    } cases[] = {
        {"none fails", -1, false, "A finished; B finished; C finished; ", ""},
        {"the first one's records", 0, false, "A finished; A emptied; B emptied; C emptied; ",
         NOT_WRITTEN + FATAL},
        {"the second one's finish", 1, true,
         "A finished; B finished; B emptied; A emptied; C emptied; ", BIN_NOT_WRITTEN + FATAL},
        {"the last one's records", 2, false,
         "A finished; B finished; C finished; C emptied; A emptied; B emptied; ",
         NOT_WRITTEN + FATAL},
    };
    for (const Case& c : cases) {
        auto work = std::make_unique<WorkArea>();
        initial_settings(*work);
        work->eprom_size = 2048;
        streams::Source source(std::string("O1 = A1\n"));
        platform::TextReader reader(source);
        StringSink out, err;
        platform::Console console{out, err};
        std::string log;
        LoggedImage a("A", log), b("B", log), c_file("C", log);
        LoggedImage* files[] = {&a, &b, &c_file};
        if (c.failing >= 0) {
            (c.at_finish ? files[c.failing]->fail_finish : files[c.failing]->fail_writes) = true;
        }
        RunImages images;
        ASSERT_TRUE(images.add(hex_format(), a));
        ASSERT_TRUE(images.add(bin_format(), b));
        ASSERT_TRUE(images.add(hex_format(), c_file));
        auto stores = std::make_unique<CheckStores>();
        int status = run_sequence(*work, *stores, reader, images, console);
        EXPECT_EQ(status, c.failing < 0 ? EXIT_COMPLETE : EXIT_STOPPED) << c.what;
        EXPECT_EQ(err.text, c.err) << c.what;
        EXPECT_EQ(log, c.log) << c.what;
        if (c.failing >= 0) {
            EXPECT_EQ(a.bytes + b.bytes + c_file.bytes, "") << c.what;
            continue;
        }
        std::vector<std::uint8_t> image;
        ASSERT_EQ(examples::read_intel_hex(a.bytes, image), "") << c.what;
        EXPECT_EQ(std::string(image.begin(), image.end()), b.bytes) << c.what;
        EXPECT_EQ(b.bytes.size(), 2048u) << c.what;
        EXPECT_EQ(c_file.bytes, a.bytes) << c.what;
    }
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
        // A failed ASSERT in this loop ends the whole test, so later examples go untried; a failed
        // EXPECT lets the loop go on.
        ASSERT_TRUE(dir.ok());
        fs::copy_file(examples_dir() / (std::string(example.name) + ".equ"),
                      dir.path() / (std::string(example.name) + ".equ"));
        // The options stand on both sides of the example's own arguments and name, so the tool has
        // to take them in either place.
        std::string command =
            quoted(TAVILORN_BINARY) + " --bin " + example.arguments + " " + example.name + " --sum";
        ASSERT_EQ(run_in(dir.path(), command), 0) << read_bytes(dir.path() / "stderr");
        fs::path hex_path = tool_hex_path(dir.path(), example);
        fs::path bin_path = hex_path;
        bin_path.replace_extension(".BIN");
        std::vector<std::uint8_t> image;
        // The reader returns its complaint as text, so an empty string means the file was read
        // without one.
        ASSERT_EQ(read_intel_hex(read_bytes(hex_path), image), "");
        std::string bin = read_bytes(bin_path);
        ASSERT_EQ(bin.size(), example.size);
        // Compared inside EXPECT_TRUE, so a mismatch does not print two whole binary images.
        EXPECT_TRUE(std::string(image.begin(), image.end()) == bin);

        unsigned sum = 0;
        for (std::uint8_t b : image) sum += b;
        char line[96];
        // The sum is cut to 16 bits to fit the four digits: 2048 bytes of 0xFF sum to 522240,
        // which leaves 0xF800.
        std::snprintf(line, sizeof line, "  Checksum: 0x%04X (sum of %u bytes), CRC-32: 0x%08X\n",
                      sum % 65536, static_cast<unsigned>(image.size()),
                      static_cast<unsigned>(reference_crc32(image)));
        std::string out = read_bytes(dir.path() / "stdout");
        // Keeps the subtraction below from wrapping. Only the end of the output is compared, as
        // the listing comes before the checksum line.
        ASSERT_GE(out.size(), std::strlen(line));
        EXPECT_EQ(out.substr(out.size() - std::strlen(line)), line);
    }
}

#endif  // _WIN32

}  // namespace
