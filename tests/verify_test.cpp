// The verify module (--verify): how a dump's format is decided, dumps in
// Intel HEX and binary against the image, the report's first line, the list
// of differences, the dump's malformed records, the limit, and the reader
// on its own.
#include "verify.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chips.h"
#include "names.h"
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

// The dump under `name`, read into store: its extension, or its bytes when
// it has none of the known ones, decide its format.
Verified verify_in(DumpStore& store, const WorkArea& work, const std::string& dump,
                   const char* name = "d", bool fail_at_end = false, std::size_t piece = 1000) {
    Source source(dump, piece, fail_at_end ? dump.size() : Source::NEVER);
    StringSink out, err;
    platform::Console console{out, err};
    Verified v{verify_dump(work, store, source, name, console), "", ""};
    v.out = out.text;
    v.err = err.text;
    return v;
}

// The same, read into a store of its own.
Verified verify(const WorkArea& work, const std::string& dump, const char* name = "d",
                bool fail_at_end = false, std::size_t piece = 1000) {
    auto store = std::make_unique<DumpStore>();
    return verify_in(*store, work, dump, name, fail_at_end, piece);
}

// The report's first line for the dump "d" of a 2716.
std::string binary_line(unsigned bytes) {
    return "  Dump: d, raw binary, " + std::to_string(bytes) + " bytes" +
           (bytes != 2048 ? "; a 2716 holds 2048" : "") + "\n";
}
std::string hex_line(unsigned bytes) {
    return "  Dump: d, Intel HEX, " + std::to_string(bytes) + " bytes in its records" +
           (bytes != 2048 ? "; a 2716 holds 2048" : "") + "\n";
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

std::string hex_of(const Bytes& chip, const std::string& eol = "\r\n") {
    return data_records(chip, 32, eol) + end_record(eol);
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
        bool passes;
    } cases[] = {
        {"binary, exact", as_text(chip), binary_line(2048) + match, true},
        {"binary, faults at 0x0123 and 0x07FF",
         as_text(with_faults(chip, {{0x0123, 0x04}, {0x07FF, 0x21}})),
         binary_line(2048) + "  0x0123: chip 0x8B, equations 0x8F, differs in O2\n"
                             "  0x07FF: chip 0xFA, equations 0xDB, differs in O0, O5\n"
                             "  Verify: 2 of 2048 bytes differ (O0, O2, O5)\n",
         false},
        {"binary, one byte short", as_text(short_chip), binary_line(2047) + one_missing, false},
        // The chip's bytes all match, but the dump is not the chip's.
        {"binary, one byte long", as_text(long_chip), binary_line(2049) + match, false},
        {"HEX, 32-byte records, CR LF", hex_of(chip), hex_line(2048) + match, true},
        {"HEX, type 04, 16-byte records, LF",
         upper_base(0, "\n") + data_records(chip, 16, "\n") + end_record("\n"),
         hex_line(2048) + match, true},
        {"HEX, faults at 0x0123 and 0x07FF",
         data_records(with_faults(chip, {{0x0123, 0x04}, {0x07FF, 0x21}}), 16, "\n") +
             end_record("\n"),
         hex_line(2048) + "  0x0123: chip 0x8B, equations 0x8F, differs in O2\n"
                          "  0x07FF: chip 0xFA, equations 0xDB, differs in O0, O5\n"
                          "  Verify: 2 of 2048 bytes differ (O0, O2, O5)\n",
         false},
        {"HEX, records of 255 and of 7 bytes, out of order, no line end at the end",
         data_records(Bytes(chip.begin() + 1000, chip.end()), 255, "\n", 1000) +
             data_records(Bytes(chip.begin(), chip.begin() + 1000), 7, "\r\n") + ":00000001FF",
         hex_line(2048) + match, true},
        {"HEX, blank lines, blanks around records, lower-case digits, types 03 and 05",
         "\r\n \n" + record(0x03, 0, Bytes{0, 0, 0, 0}, "\n") + "  " +
             data_records(chip, 32, "  \t\n") + "\n" + record(0x05, 0, Bytes{0, 0, 1, 0}, "\n") +
             ":00000001ff\n\n  \r\n",
         hex_line(2048) + match, true},
        {"HEX, one byte short", hex_of(short_chip), hex_line(2047) + one_missing, false},
        {"HEX, one byte long", hex_of(long_chip),
         hex_line(2049) + "  0x0800: beyond the chip in the dump\n" + match, false},
        {"HEX, a byte given twice with the same data",
         data_records(chip, 32, "\n") + record(0, 0x10, Bytes{chip[0x10]}, "\n") + end_record("\n"),
         hex_line(2048) + match, true},
        {"HEX, type 02: the upper half from segment 0040",
         data_records(Bytes(chip.begin(), chip.begin() + 0x400), 32, "\n") +
             record(0x02, 0, Bytes{0x00, 0x40}, "\n") +
             data_records(Bytes(chip.begin() + 0x400, chip.end()), 32, "\n") + end_record("\n"),
         hex_line(2048) + match, true},
        {"HEX, type 02: offsets wrap in the segment",
         all_but(chip, 0x700, 0x707, "\n") + record(0x02, 0, Bytes{0x00, 0x70}, "\n") +
             record(0x00, 0xFFF8, wrapping, "\n") + end_record("\n"),
         hex_line(2056) + eight_beyond + match, false},
        {"HEX, type 04: addresses wrap at 4 GiB",
         all_but(chip, 0, 7, "\n") + upper_base(0xFFFF, "\n") +
             record(0x00, 0xFFF8, at_the_top, "\n") + end_record("\n"),
         hex_line(2056) + top_beyond + match, false},
        // As many bytes as the chip holds, but not the chip's.
        {"HEX, a type 04 record moves a chip's data beyond it",
         upper_base(0x0001, "\n") + data_records(Bytes(chip.begin(), chip.begin() + 4), 4, "\n") +
             upper_base(0, "\n") + all_but(chip, 0, 3, "\n") + end_record("\n"),
         hex_line(2048) + "  0x0000: missing from the dump, equations 0x80\n"
                          "  0x0001: missing from the dump, equations 0xA5\n"
                          "  0x0002: missing from the dump, equations 0xCA\n"
                          "  0x0003: missing from the dump, equations 0xEF\n"
                          "  0x10000: beyond the chip in the dump\n"
                          "  0x10001: beyond the chip in the dump\n"
                          "  0x10002: beyond the chip in the dump\n"
                          "  0x10003: beyond the chip in the dump\n"
                          "  Verify: 4 of 2048 bytes differ\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Verified v = verify(*work, c.dump);
        EXPECT_EQ(v.err, "");
        EXPECT_EQ(v.out, c.out);
        EXPECT_FALSE(v.result.dump_error);
        EXPECT_EQ(verify_passed(v.result), c.passes);
    }
}

TEST(Verify, TheNameDecidesTheFormatThenTheBytes) {
    // A binary chip that starts with ':' (one design in 256) or with blanks
    // and ':'; the same chip as HEX text; and text that is not all records.
    Bytes colon = chip_bytes(2048);
    colon[0] = ':';
    Bytes blanks_colon = chip_bytes(2048);
    blanks_colon[0] = '\n';
    blanks_colon[1] = ' ';
    blanks_colon[2] = ':';
    const std::string hex = hex_of(colon);
    const std::string mark = "\xEF\xBB\xBF";
    // A HEX file sent by XMODEM: its last block of 128 filled with 0x1A.
    const std::string xmodem = hex + std::string(128 - hex.size() % 128, '\x1A');
    const std::string header = "Dump of U3, 2716\r\n" + hex;
    struct Case {
        const char* name;
        std::string dump;
        const char* read_as;  // the first line after the name
        bool passes;
        const Bytes* image = nullptr;  // the equations' image, when not `colon`
    } cases[] = {
        {"chip.bin", as_text(colon), "raw binary, 2048 bytes", true},
        {"CHIP.BIN", as_text(blanks_colon), "raw binary, 2048 bytes", true, &blanks_colon},
        {"chip.Rom", as_text(colon), "raw binary, 2048 bytes", true},
        {"chip.img", as_text(colon), "raw binary, 2048 bytes", true},
        {"chip.DAT", as_text(colon), "raw binary, 2048 bytes", true},
        {"chip", as_text(colon), "raw binary, 2048 bytes", true},
        {"chip", as_text(blanks_colon), "raw binary, 2048 bytes", true, &blanks_colon},
        {"chip.hex", hex, "Intel HEX, 2048 bytes in its records", true},
        {"chip.IHX", hex, "Intel HEX, 2048 bytes in its records", true},
        {"chip.ihex", hex, "Intel HEX, 2048 bytes in its records", true},
        {"chip.mcs", hex, "Intel HEX, 2048 bytes in its records", true},
        {"chip", hex, "Intel HEX, 2048 bytes in its records", true},
        {"chip.txt", hex, "Intel HEX, 2048 bytes in its records", true},
        {"chip.hex.txt", hex, "Intel HEX, 2048 bytes in its records", true},
        {"dir.bin/chip", hex, "Intel HEX, 2048 bytes in its records", true},
        {"chip", mark + hex, "Intel HEX, 2048 bytes in its records", true},
        {"chip.hex", mark + hex, "Intel HEX, 2048 bytes in its records", true},
        {"chip", xmodem, "Intel HEX, 2048 bytes in its records", true},
        {"chip.hex", xmodem, "Intel HEX, 2048 bytes in its records", true},
        {"chip", hex.substr(0, hex.size() - 2) + "\x1A", "Intel HEX, 2048 bytes in its records",
         true},
        // Not all record characters, so binary: the first line says so.
        {"chip", header, "raw binary, 4959 bytes; a 2716 holds 2048", false},
        {"chip", hex + "\x1A\x1A;", "raw binary, 4944 bytes; a 2716 holds 2048", false},
        {"chip", "\xEF\xBB" + hex, "raw binary, 4943 bytes; a 2716 holds 2048", false},
        {"chip", hex.substr(1), "raw binary, 4940 bytes; a 2716 holds 2048", false},
        {"chip.bin", hex, "raw binary, 4941 bytes; a 2716 holds 2048", false},
        {"chip", "\x80", "raw binary, 1 byte; a 2716 holds 2048", false},
    };
    auto work = work_with(colon);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.dump.substr(0, 12));
        Verified v = verify(c.image != nullptr ? *work_with(*c.image) : *work, c.dump, c.name);
        EXPECT_EQ(v.err, "");
        EXPECT_EQ(v.out.substr(0, v.out.find('\n') + 1),
                  std::string("  Dump: ") + c.name + ", " + c.read_as + "\n");
        EXPECT_EQ(verify_passed(v.result), c.passes);
        EXPECT_EQ(v.result.format, std::string(c.read_as).compare(0, 3, "raw") == 0
                                       ? DumpFormat::RAW_BINARY
                                       : DumpFormat::INTEL_HEX);
    }
    // A HEX name takes the bytes for records whatever they are.
    Verified binary_as_hex = verify(*work, as_text(colon), "chip.hex");
    EXPECT_EQ(binary_as_hex.err, "chip.hex:1: error: unexpected character 0xA5 in a record\n");
    EXPECT_EQ(binary_as_hex.out, "");
}

TEST(Verify, DifferencesAreListedInAddressOrderUpToTwenty) {
    // An erased 2764 (no equations): the fault docs/checks.md shows, then a dump
    // with 24 differences of all three kinds.
    const Bytes erased(8192, 0xFF);
    auto work = work_with(erased);
    Verified one = verify(*work, as_text(with_faults(erased, {{0x1F20, 0x04}})), "chip.bin");
    EXPECT_EQ(one.out,
              "  Dump: chip.bin, raw binary, 8192 bytes\n"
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
        record(0x00, 0x2000, Bytes{2}, "\n") + record(0x00, 0x2001, Bytes{1}, "\n");
    const std::string dump = beyond_records + all_but(faulty, 0x10, 0x13, "\n") + end_record("\n");
    Verified many = verify(*work, dump, "chip.hex");
    std::string expected =
        "  Dump: chip.hex, Intel HEX, 8191 bytes in its records; a 2764 holds 8192\n"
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
        "  ... and 5 more\n"
        "  Verify: 22 of 8192 bytes differ (O0, O5, O7)\n";
    EXPECT_EQ(many.out, expected);
    EXPECT_EQ(many.err, "");
    EXPECT_EQ(many.result.changed, 18u);
    EXPECT_EQ(many.result.missing, 4u);
    EXPECT_EQ(many.result.beyond, 3u);

    // With the chip's own bytes all present, the bytes beyond are listed
    // once each, lowest first; a byte given twice is one byte.
    Verified beyond =
        verify(*work, beyond_records + data_records(erased, 32, "\n") + end_record("\n"), "d.hex");
    EXPECT_EQ(beyond.out,
              "  Dump: d.hex, Intel HEX, 8195 bytes in its records; a 2764 holds 8192\n"
              "  0x2000: beyond the chip in the dump\n"
              "  0x2001: beyond the chip in the dump\n"
              "  0x2002: beyond the chip in the dump\n"
              "  Verify: all 8192 bytes match\n");
    EXPECT_FALSE(verify_passed(beyond.result));
}

// A store read again keeps nothing of the dump before: after a whole HEX
// dump with a byte far beyond the chip, a HEX dump with holes lacks them
// and has nothing beyond, and a shorter binary dump ends where it ends.
TEST(Verify, AStoreReadAgainKeepsNothingOfTheDumpBefore) {
    const Bytes chip = chip_bytes(2048);
    auto work = work_with(chip);
    const std::string whole = data_records(chip, 32, "\n") + upper_base(0x20, "\n") +
                              record(0x00, 0, Bytes{7}, "\n") + end_record("\n");
    const std::string holes = all_but(chip, 0x10, 0x13, "\n") + end_record("\n");
    const std::string shorter = as_text(Bytes(chip.begin(), chip.begin() + 1024));
    const struct {
        const std::string* dump;
        const char* name;
    } seconds[] = {{&holes, "d.hex"}, {&shorter, "d.bin"}};
    auto store = std::make_unique<DumpStore>();
    for (const auto& second : seconds) {
        SCOPED_TRACE(second.name);
        EXPECT_NE(verify_in(*store, *work, whole, "d.hex").out.find("beyond the chip"),
                  std::string::npos);
        const Verified again = verify_in(*store, *work, *second.dump, second.name);
        const Verified alone = verify(*work, *second.dump, second.name);
        EXPECT_NE(alone.out.find("missing from the dump"), std::string::npos);
        EXPECT_EQ(again.out, alone.out);
        EXPECT_EQ(again.result.missing, alone.result.missing);
        EXPECT_EQ(again.result.beyond, 0u);
    }
}

TEST(Verify, CountsNeverExceedWhatTheLinesName) {
    // Far too long a dump: its length is the first line's, and the closing
    // line counts the chip's bytes only.
    const Bytes chip = chip_bytes(2048);
    auto work = work_with(chip);
    Bytes big = with_faults(chip, {{0x0040, 0x01}});
    big.resize(1 << 20, 0x5A);
    Verified v = verify(*work, as_text(big), "big.bin");
    EXPECT_EQ(v.out,
              "  Dump: big.bin, raw binary, 1048576 bytes; a 2716 holds 2048\n"
              "  0x0040: chip 0xC1, equations 0xC0, differs in O0\n"
              "  Verify: 1 of 2048 bytes differ (O0)\n");
    EXPECT_EQ(v.result.beyond, (1u << 20) - 2048);
    EXPECT_EQ(v.result.dump_bytes, 1u << 20);
    EXPECT_FALSE(verify_passed(v.result));
}

// ---- The parts of --chip -------------------------------------------------------------------

// A work area for the part of --chip=name holding image.
std::unique_ptr<WorkArea> chip_work_with(const char* name, const Bytes& image) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    choose_chip(*work, *find_chip(name));
    for (std::size_t a = 0; a < image.size(); ++a) work->rom_image[a] = image[a];
    work->rom_image[image.size()] = IMAGE_GUARD;
    return work;
}

// Records for the whole chip, an extended linear address (type 04) record
// before every 64 KiB segment.
std::string linear_hex_of(const Bytes& chip) {
    std::string text;
    for (unsigned segment = 0; segment * 65536u < chip.size(); ++segment) {
        text += upper_base(segment, "\r\n");
        const auto from = chip.begin() + static_cast<long>(segment * 65536u);
        text += data_records(Bytes(from, from + 65536), 32, "\r\n");
    }
    return text + end_record("\r\n");
}

TEST(ChipVerify, DumpsOfLargePartsByByteAddress) {
    const Bytes chip = chip_bytes(131072);
    auto work = chip_work_with("27C010", chip);
    const Bytes faulty = with_faults(chip, {{0x00005, 0x01}, {0x1FFFF, 0x80}});
    // Binary, and HEX with type 04 records: the same report.
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "  0x0005: chip 0x%02X, equations 0x%02X, differs in O0\n"
                  "  0x1FFFF: chip 0x%02X, equations 0x%02X, differs in O7\n"
                  "  Verify: 2 of 131072 bytes differ (O0, O7)\n",
                  faulty[5], chip[5], faulty[0x1FFFF], chip[0x1FFFF]);
    Verified bin = verify(*work, as_text(faulty), "d.bin");
    EXPECT_EQ(bin.err, "");
    EXPECT_EQ(bin.out, "  Dump: d.bin, raw binary, 131072 bytes\n" + std::string(expected));
    Verified hex = verify(*work, linear_hex_of(faulty), "d.hex");
    EXPECT_EQ(hex.err, "");
    EXPECT_EQ(hex.out.substr(hex.out.find('\n')), bin.out.substr(bin.out.find('\n')));
    EXPECT_TRUE(verify_passed(verify(*work, linear_hex_of(chip), "d.hex").result));
    // A type 02 record (segment base 0x1000 is address 0x10000) reaches the
    // second segment too: the dump of the first half only lacks the rest.
    const std::string second =
        record(0x02, 0, Bytes{0x10, 0x00}, "\r\n") +
        data_records(Bytes(chip.begin() + 65536, chip.begin() + 65600), 32, "\r\n") +
        end_record("\r\n");
    Verified part = verify(*work, second, "d.hex");
    EXPECT_EQ(part.out.substr(0, part.out.find('\n') + 1),
              "  Dump: d.hex, Intel HEX, 64 bytes in its records; a 27C010 holds 131072\n");
    EXPECT_NE(part.out.find("  0x0000: missing from the dump"), std::string::npos);
    EXPECT_EQ(part.out.find("  0x10000: missing"), std::string::npos);
    EXPECT_NE(part.out.find("  Verify: 131008 of 131072 bytes differ\n"), std::string::npos)
        << part.out;
}

TEST(ChipVerify, OddBytesOfSixteenBitPartsAreO8ToO15) {
    const Bytes chip = chip_bytes(131072);  // a 27C1024: 64K words
    auto work = chip_work_with("27C1024", chip);
    const Bytes faulty = with_faults(chip, {{0x10000, 0x02}, {0x10001, 0x02}, {0x1FFFF, 0x81}});
    Verified v = verify(*work, as_text(faulty), "d.bin");
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "  Dump: d.bin, raw binary, 131072 bytes\n"
                  "  0x10000: chip 0x%02X, equations 0x%02X, differs in O1\n"
                  "  0x10001: chip 0x%02X, equations 0x%02X, differs in O9\n"
                  "  0x1FFFF: chip 0x%02X, equations 0x%02X, differs in O8, O15\n"
                  "  Verify: 3 of 131072 bytes differ (O1, O8, O9, O15)\n",
                  faulty[0x10000], chip[0x10000], faulty[0x10001], chip[0x10001], faulty[0x1FFFF],
                  chip[0x1FFFF]);
    EXPECT_EQ(v.out, expected);
    EXPECT_EQ(v.result.changed_outputs, 0x8302u);
    // Past the list, the outputs are counted the same way.
    Bytes many = chip;
    for (unsigned a = 0; a < 42; ++a) many[2 * a + 1] ^= 0x40;  // O14, 42 odd bytes
    many[0x1FFFE] ^= 0x04;                                      // O2, an even byte
    v = verify(*work, as_text(many), "d.bin");
    EXPECT_NE(v.out.find("  ... and 23 more\n  Verify: 43 of 131072 bytes differ (O2, O14)\n"),
              std::string::npos)
        << v.out;
}

// Names a line as a PIN line does: O0 = !CASRAM is ("CASRAM", 0, true).
void declare_output(WorkArea& work, const std::string& name, unsigned line, bool low) {
    const std::uint16_t index =
        add_name(work.names, name.c_str(), name.size(), NameKind::OUTPUT, 1);
    work.names.names[index].line = static_cast<std::uint8_t>(line);
    work.names.names[index].active_low = low;
    name_line(work.names, index);
}

TEST(ChipVerify, ANamedLineHasItsSignalBesideIt) {
    // A 16-bit part whose text names O0, O9 and O15 (the odd bytes' O1 and
    // O7) and, with the longest names, every line of the high byte: a
    // difference names each named line's signal, the closing line the
    // lines alone.
    const Bytes chip = chip_bytes(131072);
    auto work = chip_work_with("27C1024", chip);
    clear_names(work->names);
    declare_output(*work, "CASRAM", 0, true);
    declare_output(*work, "IO", 9, false);
    const std::string longest(NAME_CHARS, 'N');
    declare_output(*work, longest, 15, false);
    const Bytes faulty =
        with_faults(chip, {{0x10000, 0x03}, {0x10001, 0x02}, {0x1FFFF, 0x81}, {0x20, 0x80}});
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "  Dump: d.bin, raw binary, 131072 bytes\n"
                  "  0x0020: chip 0x%02X, equations 0x%02X, differs in O7\n"
                  "  0x10000: chip 0x%02X, equations 0x%02X, differs in O0 (CASRAM), O1\n"
                  "  0x10001: chip 0x%02X, equations 0x%02X, differs in O9 (IO)\n"
                  "  0x1FFFF: chip 0x%02X, equations 0x%02X, differs in O8, O15 (%s)\n"
                  "  Verify: 4 of 131072 bytes differ (O0, O1, O7, O8, O9, O15)\n",
                  faulty[0x20], chip[0x20], faulty[0x10000], chip[0x10000], faulty[0x10001],
                  chip[0x10001], faulty[0x1FFFF], chip[0x1FFFF], longest.c_str());
    EXPECT_EQ(verify(*work, as_text(faulty), "d.bin").out, expected);
    // Every line of a byte named with the longest names: the line holds them all.
    clear_names(work->names);
    std::string all = "differs in";
    for (unsigned n = 8; n < 16; ++n) {
        const std::string name = std::string(NAME_CHARS - 1, 'A' + n) + "_";
        declare_output(*work, name, n, n % 2 == 0);
        all += std::string(n == 8 ? " " : ", ") + "O" + std::to_string(n) + " (" + name + ")";
    }
    const std::string out = verify(*work, as_text(with_faults(chip, {{0x101, 0xFF}})), "d.bin").out;
    EXPECT_NE(out.find(all + "\n"), std::string::npos) << out;
}

// A run of count chips of the part, their images one after another.
std::unique_ptr<WorkArea> chips_work_with(const char* name, unsigned count, const Bytes& images) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    choose_chip(*work, *find_chip(name), count);
    for (std::size_t a = 0; a < images.size(); ++a) work->rom_image[a] = images[a];
    work->rom_image[images.size()] = IMAGE_GUARD;
    return work;
}

TEST(ChipVerify, EachChipOfSeveralAgainstItsOwnImage) {
    // A chip's dump is compared with its own slice of the images, its lines
    // named as the design numbers them and the closing line naming the
    // chip; a named line of a later chip has its signal beside it.
    struct Case {
        const char* part;
        unsigned count, chip;
        std::vector<std::pair<unsigned, std::uint8_t>> flips;  // in the chip's own addresses
        std::vector<std::string> lines;  // after the first line; %c the dump's and image's bytes
    };
    const Case cases[] = {
        {"28C16",
         2,
         1,
         {{5, 0x02}, {7, 0x01}},
         {"  0x0005: chip %c, differs in O9", "  0x0007: chip %c, differs in O8",
          "  Verify: chip 1 (O8..O15): 2 of 2048 bytes differ (O8, O9)"}},
        {"28C16", 3, 2, {}, {"  Verify: chip 2 (O16..O23): all 2048 bytes match"}},
        {"28C16",
         4,
         0,
         {{0x7FF, 0x80}},
         {"  0x07FF: chip %c, differs in O7",
          "  Verify: chip 0 (O0..O7): 1 of 2048 bytes differ (O7)"}},
        // Four 16-bit parts: chip 3 holds O48..O63, its odd bytes O56..O63.
        {"27C1024",
         4,
         3,
         {{0x10, 0x01}, {0x1FFFF, 0x82}},
         {"  0x0010: chip %c, differs in O48", "  0x1FFFF: chip %c, differs in O57 (LAST), O63",
          "  Verify: chip 3 (O48..O63): 2 of 131072 bytes differ (O48, O57, O63)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " chip " + std::to_string(c.chip));
        const unsigned size = find_chip(c.part)->bytes;
        Bytes images = chip_bytes(size * c.count);
        for (std::size_t a = 0; a < images.size(); ++a) images[a] ^= 0x11u * (a / size);
        auto work = chips_work_with(c.part, c.count, images);
        clear_names(work->names);
        declare_output(*work, "LAST", 57, false);
        const Bytes own(images.begin() + std::size_t{c.chip} * size,
                        images.begin() + std::size_t{c.chip + 1} * size);
        const Bytes dump = with_faults(own, c.flips);
        std::string expected = "  Dump: d.bin, raw binary, " + std::to_string(size) + " bytes\n";
        std::size_t flip = 0;
        for (std::string line : c.lines) {
            const std::size_t at = line.find("%c");
            if (at != std::string::npos) {
                const unsigned a = c.flips[flip++].first;
                char bytes[40];
                std::snprintf(bytes, sizeof bytes, "0x%02X, equations 0x%02X", dump[a], own[a]);
                line.replace(at, 2, bytes);
            }
            expected += line + "\n";
        }
        auto store = std::make_unique<DumpStore>();
        Source source(as_text(dump), 1000, Source::NEVER);
        StringSink out, err;
        platform::Console console{out, err};
        const VerifyResult result =
            verify_chip_dump(*work, *store, source, "d.bin", c.chip, console);
        EXPECT_EQ(out.text, expected);
        EXPECT_EQ(err.text, "");
        EXPECT_EQ(verify_passed(result), c.flips.empty());
        // Another chip's dump never passes for this one.
        const unsigned other = (c.chip + 1) % c.count;
        Source wrong(as_text(Bytes(images.begin() + std::size_t{other} * size,
                                   images.begin() + std::size_t{other + 1} * size)),
                     1000, Source::NEVER);
        StringSink out2, err2;
        platform::Console console2{out2, err2};
        EXPECT_FALSE(
            verify_passed(verify_chip_dump(*work, *store, wrong, "d.bin", c.chip, console2)));
    }
}

TEST(DumpList, TheValueIsSplitOnEveryComma) {
    struct Case {
        const char* value;
        unsigned count;
        std::vector<std::string> names;  // the first CHIP_MOST_COUNT of them
    };
    const Case cases[] = {
        {"a.bin", 1, {"a.bin"}},
        {"a,b.bin", 2, {"a", "b.bin"}},
        {"lo.hex,,hi.hex", 3, {"lo.hex", "", "hi.hex"}},
        {"a,b,", 3, {"a", "b", ""}},
        {"1,2,3,4,5,6", 6, {"1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto list = std::make_unique<DumpList>();
        ASSERT_TRUE(split_dump_list(c.value, *list));
        EXPECT_EQ(list->count, c.count);
        for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(list->names[i], c.names[i]);
    }
    auto list = std::make_unique<DumpList>();
    const std::string longest(DUMP_LIST_CHARS - 1, 'a');
    EXPECT_TRUE(split_dump_list(longest.c_str(), *list));
    EXPECT_EQ(list->names[0], longest);
    EXPECT_FALSE(split_dump_list((longest + "a").c_str(), *list));
}

TEST(Verify, NamesOfAClassicRunsTableAreNeverShown) {
    // Only a --chip run reads names; a classic run's list is today's,
    // whatever its table holds.
    const Bytes chip = chip_bytes(2048);
    auto work = work_with(chip);
    clear_names(work->names);
    declare_output(*work, "CASRAM", 0, true);
    const Bytes faulty = with_faults(chip, {{0x10, 0x01}});
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "  0x0010: chip 0x%02X, equations 0x%02X, differs in O0\n", faulty[0x10],
                  chip[0x10]);
    EXPECT_EQ(verify(*work, as_text(faulty)).out,
              binary_line(2048) + expected + "  Verify: 1 of 2048 bytes differ (O0)\n");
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
    Verified empty = verify(*work, "");
    EXPECT_EQ(empty.out, binary_line(0) + expected);
    Verified end_only = verify(*work, end_record("\n"));
    EXPECT_EQ(end_only.out, hex_line(0) + expected);
    for (const Verified& v : {empty, end_only}) EXPECT_EQ(v.result.missing, 2048u);
}

TEST(Verify, BinaryDumpMayStartWithBlanksAndLineEnds) {
    // The first byte other than blanks and line ends decides: here it is
    // 0x80, so the blanks before it were data.
    Bytes chip = chip_bytes(2048);
    const std::uint8_t start[] = {' ', '\n', '\r', '\t', '\r', '\r', ' ', '\n'};
    for (unsigned a = 0; a < sizeof start; ++a) chip[a] = start[a];
    auto work = work_with(chip);
    Verified v = verify(*work, as_text(chip));
    EXPECT_EQ(v.out, binary_line(2048) + "  Verify: all 2048 bytes match\n");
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
        // Beyond the chip too: the address is kept.
        {":0110000001EE\n:0110000002ED\n:00000001FF\n",
         "d.hex:2: error: 0x1000 given twice with different data"},
        {":0100000001FE\n:0100000001FE\n", "d.hex:2: error: the file ends without an end record"},
        {":0100000001FE\r:00000001FF\n", "d.hex:1: error: CR without LF"},
        {":00000001FF\r", "d.hex:1: error: CR without LF"},
        {"\r:00000001FF\n", "d.hex:1: error: CR without LF"},
        {"\n\n\r \n:00000001FF\n", "d.hex:3: error: CR without LF"},
        {":00000001FF\r\x1A", "d.hex:1: error: CR without LF"},
        // Padding ends the file; it does not stand for the end record.
        {":00000001FF\n\x1A\x1A\n",
         "d.hex:2: error: unexpected character 0x0A after the 0x1A padding"},
        {":00000001FF\n\x1A :00000001FF\n",
         "d.hex:2: error: unexpected character 0x20 after the 0x1A padding"},
        {":0100000001FE\n\x1A", "d.hex:1: error: the file ends without an end record"},
        {"\xEF\xBB:00000001FF\n", "d.hex:1: error: byte-order mark cut short"},
        {":00000001FF\n\xEF\xBB\xBF", "d.hex:2: error: data after the end record"},
        // Blanks and line ends first, then ':': a HEX dump, whatever was meant.
        {" \n:A5B", "d.hex:2: error: odd number of hexadecimal digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dump.substr(0, 40));
        Verified v = verify(*work, c.dump, "d.hex");
        EXPECT_EQ(v.err, std::string(c.err) + "\n");
        EXPECT_EQ(v.out, "");
        EXPECT_TRUE(v.result.dump_error);
        EXPECT_FALSE(verify_passed(v.result));
    }
}

TEST(Verify, RecordsThatAreAllRecordCharactersAreHexWhateverTheirErrors) {
    // Without a name that decides, the first error of records counts once the
    // whole file turned out to be record characters, and only then.
    auto work = work_with(chip_bytes(2048));
    Verified bad = verify(*work, ":0100000001FF\n:00000001FF\n\x1A\x1A");
    EXPECT_EQ(bad.err, "d:1: error: wrong checksum 0xFF, expected 0xFE\n");
    EXPECT_TRUE(bad.result.dump_error);
    EXPECT_EQ(bad.result.format, DumpFormat::INTEL_HEX);
    Verified binary = verify(*work, ":0100000001FF\n:00000001FF\n\x80");
    EXPECT_EQ(binary.err, "");
    EXPECT_EQ(binary.out.substr(0, binary.out.find('\n') + 1), binary_line(27));
}

TEST(Verify, ReadErrorIsNeverTakenForTheEnd) {
    const Bytes chip = chip_bytes(2048);
    auto work = work_with(chip);
    // A HEX name stops at the binary chip's first byte, before the error.
    const struct {
        const char* name;
        std::string dump;
    } cases[] = {{"d", as_text(chip)},
                 {"d", hex_of(chip)},
                 {"d.bin", as_text(chip)},
                 {"d.bin", hex_of(chip)},
                 {"d.hex", hex_of(chip)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (" " + c.dump.substr(0, 4)));
        Verified v = verify(*work, c.dump, c.name, true);
        EXPECT_EQ(v.err, std::string(c.name) + ": error: cannot be read\n");
        EXPECT_EQ(v.out, "");
        EXPECT_TRUE(v.result.dump_error);
    }
}

TEST(Verify, TheDumpsNameIsWrittenPrintable) {
    const Bytes chip = chip_bytes(2048);
    auto work = work_with(chip);
    const Verified v = verify(*work, as_text(chip), "u3\n\x1B[31m\x7F.bin");
    EXPECT_EQ(v.out,
              "  Dump: u3\\n\\x1B[31m\\x7F.bin, raw binary, 2048 bytes\n"
              "  Verify: all 2048 bytes match\n");
    const Verified record = verify(*work, ":0100000001FF\n", "u3\t.hex");
    EXPECT_EQ(record.err, "u3\\t.hex:1: error: wrong checksum 0xFF, expected 0xFE\n");
    const Verified unread = verify(*work, as_text(chip), "u3\r.bin", true);
    EXPECT_EQ(unread.err, "u3\\r.bin: error: cannot be read\n");
}

TEST(Verify, EndlessDumpsEndAtTheLimit) {
    // /dev/zero or /dev/urandom as the dump: read to DUMP_READ_LIMIT bytes,
    // then one line says so and nothing is compared.
    ASSERT_EQ(DUMP_READ_LIMIT, 16u << 20);
    const Bytes chip = chip_bytes(2048);
    auto work = work_with(chip);
    std::string full = as_text(chip);
    full.resize(DUMP_READ_LIMIT, '\0');
    Verified fits = verify(*work, full, "d", false, Source::WHOLE);
    EXPECT_EQ(fits.err, "");
    EXPECT_EQ(fits.out, binary_line(DUMP_READ_LIMIT) + "  Verify: all 2048 bytes match\n");
    const std::string too_long = ": error: longer than 16 MiB: read no further\n";
    struct Case {
        const char* name;
        std::string dump;
    } cases[] = {
        {"d", full + '\0'},
        {"d.bin", full + '\0'},
        {"d", std::string(DUMP_READ_LIMIT + 5000, '\0')},
        // Records, then blank lines without end.
        {"d", hex_of(chip) + std::string(DUMP_READ_LIMIT, '\n')},
        {"d.hex", hex_of(chip) + std::string(DUMP_READ_LIMIT, '\x1A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Verified v = verify(*work, c.dump, c.name, false, Source::WHOLE);
        EXPECT_EQ(v.err, c.name + too_long);
        EXPECT_EQ(v.out, "");
        EXPECT_TRUE(v.result.dump_error);
    }
}

// ---- The reader on its own -------------------------------------------------------------------

struct ReadBack {
    DumpRead read;
    Bytes bytes;
    std::string err;
};

ReadBack read_back(const std::string& dump, const char* name, std::size_t capacity) {
    Source source(dump, Source::SMALL_PIECES);
    StringSink err;
    ReadBack r{{}, Bytes(capacity + 1, 0x5A), ""};
    auto store = std::make_unique<DumpStore>();
    r.read = read_dump(*store, source, name, r.bytes.data(), capacity, err);
    r.err = err.text;
    return r;
}

TEST(ReadDump, GivesTheBytesWithTheHolesErased) {
    // Data at 0x0010..0x0013 and 0x0100: the size runs to the highest
    // address, and what the records leave out reads as an erased chip.
    const std::string hex = record(0x00, 0x0010, Bytes{1, 2, 3, 4}, "\n") +
                            record(0x00, 0x0100, Bytes{5}, "\n") + end_record("\n");
    ReadBack whole = read_back(hex, "x", 1024);
    EXPECT_TRUE(whole.read.read);
    EXPECT_EQ(whole.read.format, DumpFormat::INTEL_HEX);
    EXPECT_EQ(whole.read.size, 0x101u);
    EXPECT_EQ(whole.read.given, 5u);
    EXPECT_EQ(whole.read.kept, 0x101u);
    Bytes expected(0x101, 0xFF);
    for (unsigned i = 0; i < 4; ++i) expected[0x10 + i] = static_cast<std::uint8_t>(1 + i);
    expected[0x100] = 5;
    expected.resize(1025, 0x5A);  // nothing written beyond kept
    EXPECT_EQ(whole.bytes, expected);

    // A buffer smaller than the dump takes what fits.
    ReadBack part = read_back(hex, "x", 0x12);
    EXPECT_EQ(part.read.size, 0x101u);
    EXPECT_EQ(part.read.kept, 0x12u);
    EXPECT_EQ(part.bytes, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 0x5A}));

    // Binary: its length, byte for byte.
    ReadBack binary = read_back(std::string("\x01:\x02", 3), "x.bin", 16);
    EXPECT_EQ(binary.read.format, DumpFormat::RAW_BINARY);
    EXPECT_EQ(binary.read.size, 3u);
    EXPECT_EQ(binary.read.kept, 3u);
    EXPECT_EQ(Bytes(binary.bytes.begin(), binary.bytes.begin() + 4), Bytes({1, ':', 2, 0x5A}));

    // Records far above the largest chip: counted in the size, never kept.
    ReadBack far = read_back(upper_base(0x0010, "\n") + hex, "x", 1024);
    EXPECT_EQ(far.read.size, 0x100101u);
    EXPECT_EQ(far.read.given, 5u);
    EXPECT_EQ(far.read.kept, 1024u);
    Bytes erased(1025, 0xFF);
    erased[1024] = 0x5A;
    EXPECT_EQ(far.bytes, erased);

    ReadBack bad = read_back(":00000001FE\n", "x.hex", 16);
    EXPECT_FALSE(bad.read.read);
    EXPECT_EQ(bad.err, "x.hex:1: error: wrong checksum 0xFE, expected 0xFF\n");
}

}  // namespace
