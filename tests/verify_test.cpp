// The verify module (--verify): dumps in Intel HEX and binary against the
// image, the list of differences, and the dump's malformed records.
#include "verify.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "streams.h"
#include "support/memory_streams.h"
#include "workarea.h"

namespace {

using streams::Source;
using streams::StringSink;
using Bytes = std::vector<std::uint8_t>;

// The image the equations give in these tests: every byte different from
// its neighbours, none of them blank or a line end.
std::uint8_t pattern(unsigned a) { return static_cast<std::uint8_t>(0x80u | ((a * 37u) & 0x7Fu)); }

Bytes chip_bytes(unsigned size) {
    Bytes bytes(size);
    for (unsigned a = 0; a < size; ++a) bytes[a] = pattern(a);
    return bytes;
}

std::unique_ptr<WorkArea> work_with(const Bytes& image) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    work->eprom_size = static_cast<std::uint16_t>(image.size());
    for (std::size_t a = 0; a < image.size(); ++a) work->rom_image[a] = image[a];
    work->rom_image[image.size()] = IMAGE_GUARD;
    return work;
}

// ---- Intel HEX written here, independently of the tool's writer ----------------------------

std::string record(unsigned type, unsigned address, const Bytes& data, const std::string& eol) {
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFFu) + type;
    char field[16];
    std::snprintf(field, sizeof field, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address,
                  type);
    std::string text = field;
    for (std::uint8_t b : data) {
        std::snprintf(field, sizeof field, "%02X", b);
        text += field;
        sum += b;
    }
    std::snprintf(field, sizeof field, "%02X", (0x100u - (sum & 0xFFu)) & 0xFFu);
    return text + field + eol;
}

std::string upper_base(unsigned upper, const std::string& eol) {
    return record(0x04, 0,
                  Bytes{static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)},
                  eol);
}

std::string end_record(const std::string& eol) { return record(0x01, 0, Bytes{}, eol); }

// Data records of `per_record` bytes for bytes[0..] from address `first`.
std::string data_records(const Bytes& bytes, unsigned per_record, const std::string& eol,
                         unsigned first = 0) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += per_record) {
        std::size_t n = bytes.size() - at < per_record ? bytes.size() - at : per_record;
        text += record(
            0x00, static_cast<unsigned>(first + at),
            Bytes(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n)),
            eol);
    }
    return text;
}

std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Verified {
    VerifyResult result;
    std::string out, err;
};

Verified verify(const WorkArea& work, const std::string& dump, bool fail_at_end = false) {
    Source source(dump, 1000, fail_at_end ? dump.size() : Source::NEVER);
    StringSink out, err;
    platform::Console console{out, err};
    Verified v{verify_dump(work, source, "d.hex", console), "", ""};
    v.out = out.text;
    v.err = err.text;
    return v;
}

Bytes with_faults(Bytes bytes, const std::vector<std::pair<unsigned, std::uint8_t>>& flips) {
    for (const auto& f : flips) bytes[f.first] ^= f.second;
    return bytes;
}

// Records for the whole chip but the bytes from `from` to `to`.
std::string all_but(const Bytes& chip, unsigned from, unsigned to, const std::string& eol) {
    return data_records(Bytes(chip.begin(), chip.begin() + from), 32, eol) +
           data_records(Bytes(chip.begin() + to + 1, chip.end()), 32, eol, to + 1);
}

TEST(Verify, DumpsAgainstTheImage) {
    const Bytes chip = chip_bytes(2048);
    auto work = work_with(chip);
    const Bytes short_chip(chip.begin(), chip.end() - 1);
    Bytes long_chip = chip;
    long_chip.push_back(0x5A);
    const std::string match = "  Verify: all 2048 bytes match\n";
    const std::string one_missing =
        "  0x07FF: missing from the dump, equations 0xDB\n"
        "  Verify: 1 of 2048 bytes differ\n";
    const std::string one_beyond =
        "  0x0800: beyond the chip in the dump\n"
        "  Verify: 1 of 2048 bytes differ\n";
    // A segment record's offsets wrap inside its 64 KiB: the last 8 bytes of
    // a record at offset FFF8 in segment 0070 land at 0x0700..0x0707.
    Bytes wrapping(8, 0x11);
    for (unsigned a = 0x700; a < 0x708; ++a) wrapping.push_back(chip[a]);
    // A linear base's addresses wrap at 4 GiB: the same bytes at FFFF:FFF8
    // end at 0x00000000..0x00000007.
    Bytes at_the_top(8, 0x22);
    for (unsigned a = 0; a < 8; ++a) at_the_top.push_back(chip[a]);
    std::string eight_beyond;
    for (unsigned a = 0x106F8; a <= 0x106FF; ++a) {
        char line[64];
        std::snprintf(line, sizeof line, "  0x%X: beyond the chip in the dump\n", a);
        eight_beyond += line;
    }
    std::string top_beyond;
    for (unsigned a = 0xFFFFFFF8; a != 0; ++a) {
        char line[64];
        std::snprintf(line, sizeof line, "  0x%X: beyond the chip in the dump\n", a);
        top_beyond += line;
    }
    struct Case {
        const char* what;
        std::string dump;
        std::string out;
    } cases[] = {
        {"binary, exact", as_text(chip), match},
        {"binary, faults at 0x0123 and 0x07FF",
         as_text(with_faults(chip, {{0x0123, 0x04}, {0x07FF, 0x21}})),
         "  0x0123: chip 0x8B, equations 0x8F, differs in O2\n"
         "  0x07FF: chip 0xFA, equations 0xDB, differs in O0, O5\n"
         "  Verify: 2 of 2048 bytes differ (O0, O2, O5)\n"},
        {"binary, one byte short", as_text(short_chip), one_missing},
        {"binary, one byte long", as_text(long_chip), one_beyond},
        {"HEX, 32-byte records, CR LF", data_records(chip, 32, "\r\n") + end_record("\r\n"), match},
        {"HEX, type 04, 16-byte records, LF",
         upper_base(0, "\n") + data_records(chip, 16, "\n") + end_record("\n"), match},
        {"HEX, faults at 0x0123 and 0x07FF",
         data_records(with_faults(chip, {{0x0123, 0x04}, {0x07FF, 0x21}}), 16, "\n") +
             end_record("\n"),
         "  0x0123: chip 0x8B, equations 0x8F, differs in O2\n"
         "  0x07FF: chip 0xFA, equations 0xDB, differs in O0, O5\n"
         "  Verify: 2 of 2048 bytes differ (O0, O2, O5)\n"},
        {"HEX, records of 255 and of 7 bytes, out of order, no line end at the end",
         data_records(Bytes(chip.begin() + 1000, chip.end()), 255, "\n", 1000) +
             data_records(Bytes(chip.begin(), chip.begin() + 1000), 7, "\r\n") + ":00000001FF",
         match},
        {"HEX, blank lines, blanks around records, lower-case digits, types 03 and 05",
         "\r\n \n" + record(0x03, 0, Bytes{0, 0, 0, 0}, "\n") + "  " +
             data_records(chip, 32, "  \t\n") + "\n" + record(0x05, 0, Bytes{0, 0, 1, 0}, "\n") +
             ":00000001ff\n\n  \r\n",
         match},
        {"HEX, one byte short", data_records(short_chip, 32, "\r\n") + end_record("\r\n"),
         one_missing},
        {"HEX, one byte long", data_records(long_chip, 32, "\r\n") + end_record("\r\n"),
         one_beyond},
        {"HEX, a byte given twice with the same data",
         data_records(chip, 32, "\n") + record(0, 0x10, Bytes{chip[0x10]}, "\n") + end_record("\n"),
         match},
        {"HEX, type 02: the upper half from segment 0040",
         data_records(Bytes(chip.begin(), chip.begin() + 0x400), 32, "\n") +
             record(0x02, 0, Bytes{0x00, 0x40}, "\n") +
             data_records(Bytes(chip.begin() + 0x400, chip.end()), 32, "\n") + end_record("\n"),
         match},
        {"HEX, type 02: offsets wrap in the segment",
         all_but(chip, 0x700, 0x707, "\n") + record(0x02, 0, Bytes{0x00, 0x70}, "\n") +
             record(0x00, 0xFFF8, wrapping, "\n") + end_record("\n"),
         eight_beyond + "  Verify: 8 of 2048 bytes differ\n"},
        {"HEX, type 04: addresses wrap at 4 GiB",
         all_but(chip, 0, 7, "\n") + upper_base(0xFFFF, "\n") +
             record(0x00, 0xFFF8, at_the_top, "\n") + end_record("\n"),
         top_beyond + "  Verify: 8 of 2048 bytes differ\n"},
        {"HEX, a type 04 record moves a chip's data beyond it",
         upper_base(0x0001, "\n") + data_records(Bytes(chip.begin(), chip.begin() + 4), 4, "\n") +
             upper_base(0, "\n") + all_but(chip, 0, 3, "\n") + end_record("\n"),
         "  0x0000: missing from the dump, equations 0x80\n"
         "  0x0001: missing from the dump, equations 0xA5\n"
         "  0x0002: missing from the dump, equations 0xCA\n"
         "  0x0003: missing from the dump, equations 0xEF\n"
         "  0x10000: beyond the chip in the dump\n"
         "  0x10001: beyond the chip in the dump\n"
         "  0x10002: beyond the chip in the dump\n"
         "  0x10003: beyond the chip in the dump\n"
         "  Verify: 8 of 2048 bytes differ\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Verified v = verify(*work, c.dump);
        EXPECT_EQ(v.err, "");
        EXPECT_EQ(v.out, c.out);
        EXPECT_FALSE(v.result.dump_error);
        EXPECT_EQ(verify_passed(v.result), c.out == match);
    }
}

TEST(Verify, DifferencesAreListedInAddressOrderUpToTwenty) {
    // An erased 2764 (no equations): the fault docs/checks.md shows, then a dump
    // with 25 differences of all three kinds.
    const Bytes erased(8192, 0xFF);
    auto work = work_with(erased);
    Verified one = verify(*work, as_text(with_faults(erased, {{0x1F20, 0x04}})));
    EXPECT_EQ(one.out,
              "  0x1F20: chip 0xFB, equations 0xFF, differs in O2\n"
              "  Verify: 1 of 8192 bytes differ (O2)\n");
    EXPECT_FALSE(verify_passed(one.result));

    Bytes faulty = erased;
    faulty[0x0005] = 0xDF;                                      // O5
    for (unsigned a = 0x100; a < 0x110; ++a) faulty[a] = 0xFE;  // O0, sixteen times
    faulty[0x1FFF] = 0x7F;                                      // O7
    // Beyond the chip, given in descending order, 0x2001 twice.
    const std::string beyond_records =
        record(0x00, 0x2002, Bytes{0}, "\n") + record(0x00, 0x2001, Bytes{1}, "\n") +
        record(0x00, 0x2000, Bytes{2}, "\n") + record(0x00, 0x2001, Bytes{3}, "\n");
    const std::string dump = beyond_records + all_but(faulty, 0x10, 0x13, "\n") + end_record("\n");
    Verified many = verify(*work, dump);
    std::string expected =
        "  0x0005: chip 0xDF, equations 0xFF, differs in O5\n"
        "  0x0010: missing from the dump, equations 0xFF\n"
        "  0x0011: missing from the dump, equations 0xFF\n"
        "  0x0012: missing from the dump, equations 0xFF\n"
        "  0x0013: missing from the dump, equations 0xFF\n";
    for (unsigned a = 0x100; a < 0x10F; ++a) {
        char line[80];
        std::snprintf(line, sizeof line, "  0x%04X: chip 0xFE, equations 0xFF, differs in O0\n", a);
        expected += line;
    }
    expected +=
        "  ... and 6 more\n"
        "  Verify: 26 of 8192 bytes differ (O0, O5, O7)\n";
    EXPECT_EQ(many.out, expected);
    EXPECT_EQ(many.err, "");
    EXPECT_EQ(many.result.changed, 18u);
    EXPECT_EQ(many.result.missing, 4u);
    EXPECT_EQ(many.result.beyond, 4u);

    // With the chip's own bytes all present, the bytes beyond are listed
    // once each, lowest first.
    Verified beyond =
        verify(*work, beyond_records + data_records(erased, 32, "\n") + end_record("\n"));
    EXPECT_EQ(beyond.out,
              "  0x2000: beyond the chip in the dump\n"
              "  0x2001: beyond the chip in the dump\n"
              "  0x2002: beyond the chip in the dump\n"
              "  ... and 1 more\n"
              "  Verify: 4 of 8192 bytes differ\n");
}

TEST(Verify, EmptyDumpLacksEveryByte) {
    const Bytes chip = chip_bytes(2048);
    auto work = work_with(chip);
    std::string expected;
    for (unsigned a = 0; a < VERIFY_LIST_LIMIT; ++a) {
        char line[80];
        std::snprintf(line, sizeof line, "  0x%04X: missing from the dump, equations 0x%02X\n", a,
                      chip[a]);
        expected += line;
    }
    expected += "  ... and 2028 more\n  Verify: 2048 of 2048 bytes differ\n";
    for (const std::string& dump : {std::string(), end_record("\n")}) {
        Verified v = verify(*work, dump);
        EXPECT_EQ(v.out, expected);
        EXPECT_EQ(v.result.missing, 2048u);
    }
}

TEST(Verify, BinaryDumpMayStartWithBlanksAndLineEnds) {
    // The first byte other than blanks and line ends decides: here it is
    // 0x80, so the blanks before it were data.
    Bytes chip = chip_bytes(2048);
    const std::uint8_t start[] = {' ', '\n', '\r', '\t', '\r', '\r', ' ', '\n'};
    for (unsigned a = 0; a < sizeof start; ++a) chip[a] = start[a];
    auto work = work_with(chip);
    Verified v = verify(*work, as_text(chip));
    EXPECT_EQ(v.out, "  Verify: all 2048 bytes match\n");
    EXPECT_EQ(v.err, "");

    // A chip of blanks only is binary too.
    Bytes blanks(2048, ' ');
    auto blank_work = work_with(blanks);
    EXPECT_TRUE(verify_passed(verify(*blank_work, as_text(blanks)).result));
}

TEST(Verify, MalformedHexDumpsAreErrorsOfTheirLine) {
    auto work = work_with(chip_bytes(2048));
    struct Case {
        std::string dump;
        const char* err;
    } cases[] = {
        {":0100000001FF\n:00000001FF\n", "d.hex:1: error: wrong checksum 0xFF, expected 0xFE"},
        {"\n\n:0100000001FF\n:00000001FF\n", "d.hex:3: error: wrong checksum 0xFF, expected 0xFE"},
        {"\r\n \r\n:0100000001FF\r\n:00000001FF\r\n",
         "d.hex:3: error: wrong checksum 0xFF, expected 0xFE"},
        {":01000000G1FE\n", "d.hex:1: error: unexpected 'G' in a record"},
        {":01000000\x01"
         "1FE\n",
         "d.hex:1: error: unexpected character 0x01 in a record"},
        {":0100000001F\n:00000001FF\n", "d.hex:1: error: odd number of hexadecimal digits"},
        {":\n", "d.hex:1: error: record too short"},
        {":00\n", "d.hex:1: error: record too short"},
        {":0200000001FD\n", "d.hex:1: error: record length does not match its count"},
        {":01" + std::string(600, '0') + "\n",
         "d.hex:1: error: record length does not match its count"},
        {":00000006FA\n", "d.hex:1: error: unknown record type 06"},
        {":01000001AA54\n", "d.hex:1: error: end record with data"},
        {":0100000400FB\n", "d.hex:1: error: a type 04 record holds 2 data bytes, not 1"},
        {":03000002000000FB\n", "d.hex:1: error: a type 02 record holds 2 data bytes, not 3"},
        {":00000001FF\n:00000001FF\n", "d.hex:2: error: data after the end record"},
        {":00000001FF\n\n  x\n", "d.hex:3: error: data after the end record"},
        {":00000001FF x\n", "d.hex:1: error: unexpected 'x' after the record"},
        {":0100000001FE\nx\n", "d.hex:2: error: unexpected 'x' where a record should start"},
        {":0100000001FE\n:0100000002FD\n:00000001FF\n",
         "d.hex:2: error: 0x0000 given twice with different data"},
        {":0100000001FE\n:0100000001FE\n", "d.hex:2: error: the file ends without an end record"},
        {":0100000001FE\r:00000001FF\n", "d.hex:1: error: CR without LF"},
        {":00000001FF\r", "d.hex:1: error: CR without LF"},
        {"\r:00000001FF\n", "d.hex:1: error: CR without LF"},
        {"\n\n\r \n:00000001FF\n", "d.hex:3: error: CR without LF"},
        // Blanks and line ends first, then ':': a HEX dump, whatever was meant.
        {" \n:A5B", "d.hex:2: error: odd number of hexadecimal digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dump.substr(0, 40));
        Verified v = verify(*work, c.dump);
        EXPECT_EQ(v.err, std::string(c.err) + "\n");
        EXPECT_EQ(v.out, "");
        EXPECT_TRUE(v.result.dump_error);
        EXPECT_FALSE(verify_passed(v.result));
    }
}

TEST(Verify, ReadErrorIsNeverTakenForTheEnd) {
    const Bytes chip = chip_bytes(2048);
    auto work = work_with(chip);
    for (const std::string& dump :
         {as_text(chip), data_records(chip, 32, "\n") + end_record("\n")}) {
        Verified v = verify(*work, dump, true);
        EXPECT_EQ(v.err, "d.hex: error: cannot be read\n");
        EXPECT_EQ(v.out, "");
        EXPECT_TRUE(v.result.dump_error);
    }
}

}  // namespace
