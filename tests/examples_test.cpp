// The example designs are what people copy and burn. Each one's checked-in
// HEX file is what the tool makes of it today, and it means what the design
// says: the truth tables below are written from the designs' descriptions,
// not from their equations, so a wrong bit cannot hide behind a regenerated
// expectation.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/examples.h"

namespace {

using namespace examples;

bool bit(unsigned address, unsigned n) { return ((address >> n) & 1u) != 0; }

// Outputs listed as active (0 = selected) leave the others at 1.
std::uint8_t active_low(const bool (&active)[8]) {
    std::uint8_t byte = 0xFF;
    for (unsigned n = 0; n < 8; ++n) {
        if (active[n]) byte = static_cast<std::uint8_t>(byte & ~(1u << n));
    }
    return byte;
}

// A0..A3 digit, A4 blank, A5 decimal point; O0..O6 segments a..g, O7 dp.
std::uint8_t sevenseg(unsigned address) {
    static const char* const lit[16] = {
        "abcdef",  "bc",     "abdeg",  "abcdg", "bcfg", "acdfg", "acdefg", "abc",
        "abcdefg", "abcdfg", "abcefg", "cdefg", "adef", "bcdeg", "adefg",  "aefg",
    };
    if (bit(address, 4)) return 0x00;
    std::uint8_t byte = bit(address, 5) ? 0x80 : 0x00;
    for (const char* s = lit[address & 15u]; *s != '\0'; ++s) {
        byte = static_cast<std::uint8_t>(byte | (1u << (*s - 'a')));
    }
    return byte;
}

// A0..A11 CPU A4..A15, A12 R/W; active-low selects of the memory map.
std::uint8_t memmap(unsigned address) {
    struct Range {
        unsigned first, last;
        bool reads_only;
    };
    static const Range ranges[7] = {
        {0x0000, 0x7FFF, false}, {0x8000, 0xBFFF, false}, {0xC000, 0xC00F, false},
        {0xC010, 0xC01F, false}, {0xD000, 0xDFFF, false}, {0xE000, 0xFFFF, true},
        {0xC000, 0xCFFF, false},
    };
    unsigned cpu = (address & 0x0FFFu) << 4;  // the first CPU address of the block
    bool read = bit(address, 12);
    bool active[8] = {};
    for (unsigned n = 0; n < 7; ++n) {
        active[n] =
            cpu >= ranges[n].first && cpu + 15 <= ranges[n].last && (read || !ranges[n].reads_only);
    }
    return active_low(active);
}

// P = A0..A3, Q = A4..A7, cascade A8 (<), A9 (=), A10 (>); O0 <, O1 =, O2 >.
std::uint8_t compare(unsigned address) {
    unsigned p = address & 15u, q = (address >> 4) & 15u;
    bool less = p < q || (p == q && bit(address, 8));
    bool equal = p == q && bit(address, 9);
    bool greater = p > q || (p == q && bit(address, 10));
    return static_cast<std::uint8_t>(0xF8 | less | equal << 1 | greater << 2);
}

// A0..A2 select, A3 G1, A4 /G2A, A5 /G2B; O0..O7 active low.
std::uint8_t decoder(unsigned address) {
    bool enabled = bit(address, 3) && !bit(address, 4) && !bit(address, 5);
    bool active[8] = {};
    if (enabled) active[address & 7u] = true;
    return active_low(active);
}

// Z80 glue: A0..A2 CPU A13..A15, A3 /MREQ, A4 /IORQ, A5 /RD, A6 /WR, A7 /M1,
// A8 BOOT, A9 A10 CPU A6 A7.
std::uint8_t glue(unsigned address) {
    bool mreq = !bit(address, 3), iorq = !bit(address, 4), rd = !bit(address, 5);
    bool wr = !bit(address, 6), m1 = !bit(address, 7), boot = bit(address, 8);
    unsigned block = address & 7u;  // 8 KB block of the CPU address
    unsigned port = (bit(address, 10) ? 0x80u : 0u) | (bit(address, 9) ? 0x40u : 0u);
    bool io = iorq && !m1;
    bool rom = mreq && rd && boot && block == 0;
    bool active[8] = {
        rom,
        mreq && !rom,
        io && port < 0x40,
        io && port >= 0x40 && port < 0x80,
        io && wr && port >= 0x80 && port < 0xC0,
        iorq && m1,
        io && rd && port >= 0xC0,
        false,
    };
    return active_low(active);
}

// The help text's example, on a 2716 as the README runs it.
std::uint8_t helpex(unsigned address) {
    bool o2 = !(bit(address, 3) || bit(address, 5)) != !bit(address, 1);
    bool o7 = (bit(address, 0) && !bit(address, 7) && bit(address, 9)) ? bit(address, 2)
                                                                       : bit(address, 3);
    bool active[8] = {};
    active[2] = !o2;
    active[5] = true;  // o5 = 0
    active[7] = !o7;
    return active_low(active);
}

using TruthTable = std::uint8_t (*)(unsigned);

const std::map<std::string, TruthTable>& truth_tables() {
    static const std::map<std::string, TruthTable> tables = {
        {"sevenseg", sevenseg}, {"memmap", memmap}, {"compare", compare},
        {"decoder", decoder},   {"glue", glue},     {"helpex", helpex},
    };
    return tables;
}

TEST(Examples, EveryEquationFileIsListedAndFitsTheLineLimit) {
    for (const auto& entry : fs::directory_iterator(examples_dir())) {
        if (entry.path().extension() != ".equ") continue;
        std::string name = entry.path().stem().string();
        bool listed = false;
        for (const ExampleFile& example : example_files()) listed |= name == example.name;
        EXPECT_TRUE(listed) << name << ".equ has no entry in example_files()";
        EXPECT_TRUE(truth_tables().count(name) == 1) << name << ".equ has no truth table";

        // 80 characters a line, its line end included.
        std::string text = read_bytes(entry.path());
        std::size_t start = 0, line = 1;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size() - 1;
            EXPECT_LE(end - start + 1, 80u) << name << ".equ line " << line;
            start = end + 1;
            ++line;
        }
    }
}

TEST(Examples, CheckedInImagesMeanWhatTheDesignsSay) {
    for (const ExampleFile& example : example_files()) {
        SCOPED_TRACE(example.name);
        std::vector<std::uint8_t> image;
        std::string fault = read_intel_hex(
            read_bytes(examples_dir() / (std::string(example.name) + ".hex")), image);
        ASSERT_EQ(fault, "");
        ASSERT_EQ(image.size(), example.size);
        TruthTable expected = truth_tables().at(example.name);
        int wrong = 0;
        for (unsigned address = 0; address < image.size() && wrong < 8; ++address) {
            if (image[address] != expected(address)) {
                ++wrong;
                ADD_FAILURE() << "address 0x" << std::hex << address << ": image 0x"
                              << unsigned(image[address]) << ", design 0x"
                              << unsigned(expected(address));
            }
        }
    }
}

TEST(Examples, IntelHexReaderRefusesDamagedFiles) {
    // The reader above is what vouches for the images: it must not let a
    // broken file through.
    const std::string good =
        ":0400000001020304F2\r\n"
        ":00000001FF\r\n";
    std::vector<std::uint8_t> image;
    ASSERT_EQ(read_intel_hex(good, image), "");
    EXPECT_EQ(image, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    struct Case {
        const char* why;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no end record", ":0400000001020304F2\r\n"},
        {"checksum", ":0400000001020304F3\r\n:00000001FF\r\n"},
        {"LF only", ":0400000001020304F2\n:00000001FF\n"},
        {"count", ":0500000001020304F1\r\n:00000001FF\r\n"},
        {"hole", ":020002000304F5\r\n:00000001FF\r\n"},  // bytes 0, 1 missing
        {"twice", ":0100000001FE\r\n:0100000001FE\r\n:00000001FF\r\n"},
        {"after end", ":00000001FF\r\n:00000001FF\r\n"},
        {"type", ":020000040000FA\r\n:00000001FF\r\n"},
    };
    for (const Case& c : cases) EXPECT_NE(read_intel_hex(c.text, image), "") << c.why;
}

#ifndef _WIN32

TEST(Examples, ToolRegeneratesEveryCheckedInImageFile) {
    for (const ExampleFile& example : example_files()) {
        SCOPED_TRACE(example.name);
        TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        ASSERT_EQ(run_tool_on_example(dir.path(), example), 0) << read_bytes(dir.path() / "stderr");
        EXPECT_EQ(read_bytes(dir.path() / "stderr"), "");
        std::string made = read_bytes(tool_hex_path(dir.path(), example));
        std::string kept = read_bytes(examples_dir() / (std::string(example.name) + ".hex"));
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(made == kept) << "examples/" << example.name
                                  << ".hex differs from what the tool writes now";
    }
}

#endif  // _WIN32

}  // namespace
