// The example designs are what people copy and burn. Each one's checked-in
// HEX file is what the tool makes of it today, and it means what the design
// says: the truth tables below are written from the designs' descriptions,
// not from their equations, so a wrong bit cannot hide behind a regenerated
// expectation.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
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

// The memory-map PLA on a 27C512. A0..A3 CPU A12..A15, A4 /LORAM, A5 /HIRAM,
// A6 /CHAREN, A7 R/W, A8 PHI2, A9 AEC, A10..A11 VA12..VA13, A12 /VA14,
// A13 /EXROM, A14 /GAME, A15 /CAS; O0 /CASRAM, O1 /BASIC, O2 /KERNAL,
// O3 /CHAROM, O4 /IO, O5 /ROML, O6 /ROMH, O7 spare.
std::uint8_t pladec(unsigned address) {
    bool cpu = bit(address, 8) && bit(address, 9), read = bit(address, 7);
    unsigned block = address & 15u;  // the CPU's 4 KB block
    bool loram = bit(address, 4), hiram = bit(address, 5), charen = bit(address, 6);
    bool exrom = bit(address, 13), game = bit(address, 14);
    bool both = loram && hiram, either = loram || hiram;
    bool cartridge16 = !exrom && !game;
    bool top = block == 10 || block == 11;  // A000-BFFF
    bool roml = cpu && read && (block == 8 || block == 9) && both && !exrom;
    bool romh = cpu && read && top && both && cartridge16;
    bool basic = cpu && read && top && both && !cartridge16;
    bool kernal = cpu && read && block >= 14 && hiram;
    bool io = cpu && block == 13 && either && charen;
    bool video_char = !cpu && bit(address, 12) && !bit(address, 11) && bit(address, 10);
    bool charom = (cpu && read && block == 13 && either && !charen) || video_char;
    bool ram = !bit(address, 15) && !(roml || romh || basic || kernal || io || charom);
    bool active[8] = {ram, basic, kernal, charom, io, roml, romh, false};
    return active_low(active);
}

// The microcode ROM on a 27C1024: the control word of A0..A3 step, A4..A7
// OP0..OP3, A8..A11 OP4..OP7, A12..A15 flags Z C N V.
std::uint16_t ucode_word(unsigned inputs) {
    enum : std::uint16_t {
        MI = 1u << 0,
        RO = 1u << 1,
        RI = 1u << 2,
        II = 1u << 3,
        AI = 1u << 4,
        AO = 1u << 5,
        BI = 1u << 6,
        EO = 1u << 7,
        CO = 1u << 8,
        CE = 1u << 9,
        J = 1u << 10,
        FI = 1u << 11,
        TR = 1u << 12,
        HLT = 1u << 13,
        F0 = 1u << 14,
        F1 = 1u << 15,
    };
    unsigned step = inputs & 15u, variant = (inputs >> 4) & 15u, op = (inputs >> 8) & 15u;
    bool flag = bit(inputs, 12 + (variant & 3u));
    bool taken = flag != bit(variant, 2);
    bool fetch_address = op >= 1 && op <= 6 && step == 2;
    bool memory_operand = op >= 1 && op <= 3 && step == 3;
    std::uint16_t word = TR;  // any step not below
    if (step == 0)
        word = CO | MI;
    else if (step == 1)
        word = RO | II | CE;
    else if (fetch_address)
        word = CO | MI;
    else if (memory_operand)
        word = RO | MI | CE;
    else if (op == 1 && step == 4)
        word = RO | AI | TR;
    else if (op == 2 && step == 4)
        word = AO | RI | TR;
    else if (op == 3 && step == 4)
        word = RO | BI;
    else if (op == 3 && step == 5)
        word = EO | FI | TR | (bit(variant, 3) ? 0 : AI);
    else if (op == 4 && step == 3)
        word = RO | AI | CE | TR;
    else if (op == 5 && step == 3)
        word = RO | J | TR;
    else if (op == 6 && step == 3)
        word = RO | TR | (taken ? J : CE);
    else if (op == 7 && step == 2)
        word = HLT;
    if (op == 3 && step >= 2 && step <= 5) {
        word = static_cast<std::uint16_t>(word | (bit(variant, 0) ? F0 : 0) |
                                          (bit(variant, 1) ? F1 : 0));
    }
    return word;
}

// Byte a of the 16-bit image: the low byte (O0..O7) of word a / 2 at the
// even address, its high byte behind it.
std::uint8_t ucode(unsigned address) {
    return static_cast<std::uint8_t>(ucode_word(address / 2) >> (address % 2 * 8));
}

using TruthTable = std::uint8_t (*)(unsigned);

// The classic examples and those of --chip parts.
std::vector<ExampleFile> all_examples() {
    std::vector<ExampleFile> all = example_files();
    all.insert(all.end(), chip_example_files().begin(), chip_example_files().end());
    return all;
}

const std::map<std::string, TruthTable>& truth_tables() {
    static const std::map<std::string, TruthTable> tables = {
        {"sevenseg", sevenseg}, {"memmap", memmap}, {"compare", compare}, {"decoder", decoder},
        {"glue", glue},         {"helpex", helpex}, {"pladec", pladec},   {"ucode", ucode},
    };
    return tables;
}

// The design whose truth table an equation file's image is held to: its
// own, or for a named example the one of its classic twin.
std::string design_of(const std::string& name) {
    for (const NamedExample& named : named_examples()) {
        if (name == named.file.name) return named.same_as;
    }
    return name;
}

TEST(Examples, EveryEquationFileIsListedAndFitsTheLineLimit) {
    for (const auto& entry : fs::directory_iterator(examples_dir())) {
        if (entry.path().extension() != ".equ") continue;
        std::string name = entry.path().stem().string();
        bool listed = false;
        for (const ExampleFile& example : all_examples()) listed |= name == example.name;
        for (const NamedExample& named : named_examples()) listed |= name == named.file.name;
        EXPECT_TRUE(listed) << name << ".equ has no entry in example_files()";
        EXPECT_TRUE(truth_tables().count(design_of(name)) == 1)
            << name << ".equ has no truth table";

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
    for (const ExampleFile& example : all_examples()) {
        SCOPED_TRACE(example.name);
        std::vector<std::uint8_t> image;
        std::string fault =
            read_intel_hex(read_bytes(examples_dir() / (std::string(example.name) + ".hex")), image,
                           example.size > 65536);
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

TEST(Examples, SegmentedIntelHexReaderRefusesDamagedRecords) {
    // Images above 64 KiB are read with their type 04 records; a malformed
    // one, or a segment that gives the bytes of another again, is refused.
    std::vector<std::uint8_t> image;
    struct Case {
        const char* why;
        std::string text;
    } cases[] = {
        {"three bytes", ":03000004000100F8\r\n:0100000001FE\r\n:00000001FF\r\n"},
        {"at an address", ":020010040001E9\r\n:0100000001FE\r\n:00000001FF\r\n"},
        {"segment again",
         ":020000040000FA\r\n:0100000001FE\r\n:020000040000FA\r\n:0100000001FE\r\n"
         ":00000001FF\r\n"},
    };
    for (const Case& c : cases) EXPECT_NE(read_intel_hex(c.text, image, true), "") << c.why;
}

// ---- The vector files of the --chip examples ----------------------------
// Read here with a reader of their own, so that a vector file that says
// something else than its design's description is found by the truth table.

// One vector: the address lines it fixes, and the output bits it names.
struct Claim {
    unsigned line;
    std::uint32_t in_mask, in_value;
    std::uint32_t out_mask, out_value;
};

// A number as the vector files write it: decimal, 0x hex or 0b binary.
bool parse_number(const std::string& text, std::uint32_t& value) {
    int base = 10;
    std::size_t at = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'b')) {
        base = text[1] == 'x' ? 16 : 2;
        at = 2;
    }
    if (at >= text.size()) return false;
    value = 0;
    for (; at < text.size(); ++at) {
        int digit = hex_digit(text[at]);
        if (digit < 0 || digit >= base) return false;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    return true;
}

// "Ln=V" or "Ln..Lm=V" with L the letter: the first line named takes V's
// most significant bit. Adds the lines to mask and their levels to value.
bool parse_lines(const std::string& token, char letter, std::uint32_t& mask, std::uint32_t& value) {
    std::size_t equals = token.find('=');
    if (token.empty() || token[0] != letter || equals == std::string::npos) return false;
    std::string names = token.substr(0, equals);
    std::size_t dots = names.find("..");
    std::uint32_t first = 0, last = 0, level = 0;
    if (!parse_number(names.substr(1, dots == std::string::npos ? std::string::npos : dots - 1),
                      first)) {
        return false;
    }
    last = first;
    if (dots != std::string::npos && (names.size() < dots + 3 || names[dots + 2] != letter ||
                                      !parse_number(names.substr(dots + 3), last))) {
        return false;
    }
    if (!parse_number(token.substr(equals + 1), level)) return false;
    unsigned count = (first > last ? first - last : last - first) + 1;
    if (count < 32 && (level >> count) != 0) return false;
    for (unsigned i = 0; i < count; ++i) {
        unsigned n = first > last ? last + i : last - i;  // the line of bit i
        mask |= 1u << n;
        if ((level >> i) & 1u) value |= 1u << n;
    }
    return true;
}

// A signal of a named example as its vector file names it: its lines, the
// first the most significant bit, each with whether it reads negated (an
// active-low name, or such a name in a field).
struct Signal {
    const char* name;
    bool output;
    std::vector<std::pair<unsigned, bool>> lines;
};

// "NAME=V" for a signal of signals on the side given (inputs or outputs):
// V is the signal's asserted levels, each bit taken as the negation of its
// line's level where that line reads negated. Adds the lines to mask and
// their levels to value.
bool parse_signal(const std::string& token, const std::vector<Signal>& signals, bool output,
                  std::uint32_t& mask, std::uint32_t& value) {
    const std::size_t equals = token.find('=');
    if (equals == std::string::npos) return false;
    std::uint32_t level = 0;
    if (!parse_number(token.substr(equals + 1), level)) return false;
    for (const Signal& signal : signals) {
        if (signal.output != output || token.compare(0, equals, signal.name) != 0 ||
            std::string(signal.name).size() != equals) {
            continue;
        }
        const std::size_t width = signal.lines.size();
        if (width < 32 && (level >> width) != 0) return false;
        for (std::size_t i = 0; i < width; ++i) {
            const auto& line = signal.lines[width - 1 - i];  // the line of bit i
            mask |= 1u << line.first;
            if ((((level >> i) & 1u) != 0) != line.second) value |= 1u << line.first;
        }
        return true;
    }
    return false;
}

// The vectors of text, every input line below inputs; a line that is not a
// vector is a test failure. Where signals are given, a vector may name them
// beside the lines.
std::vector<Claim> read_claims(const std::string& text, unsigned inputs,
                               const std::vector<Signal>& signals = {}) {
    std::vector<Claim> claims;
    std::istringstream lines(text);
    std::string row;
    for (unsigned number = 1; std::getline(lines, row); ++number) {
        row = row.substr(0, row.find(';'));
        std::size_t colon = row.find(':');
        std::istringstream left(row.substr(0, colon)), right;
        if (colon == std::string::npos) {
            std::string rest;
            EXPECT_FALSE(left >> rest) << "line " << number << " is no vector";
            continue;
        }
        right.str(row.substr(colon + 1));
        Claim claim{number, 0, 0, 0, 0};
        for (std::string token; left >> token;) {
            bool whole = token[0] == '@' && parse_number(token.substr(1), claim.in_value);
            if (whole) claim.in_mask = (1u << inputs) - 1;
            EXPECT_TRUE(whole || parse_lines(token, 'A', claim.in_mask, claim.in_value) ||
                        parse_signal(token, signals, false, claim.in_mask, claim.in_value))
                << "line " << number << ": " << token;
        }
        for (std::string token; right >> token;) {
            EXPECT_TRUE(parse_lines(token, 'O', claim.out_mask, claim.out_value) ||
                        parse_signal(token, signals, true, claim.out_mask, claim.out_value))
                << "line " << number << ": " << token;
        }
        EXPECT_EQ(claim.in_mask >> inputs, 0u) << "line " << number;
        EXPECT_NE(claim.out_mask, 0u) << "line " << number;
        claims.push_back(claim);
    }
    return claims;
}

// Every vector of a vector file holds on the design's truth table (a data
// width of 8 or 16 bits), and at every address some vector names every
// output bit.
void expect_vectors_hold(const std::string& design, std::size_t size, unsigned width,
                         const std::string& text, const std::vector<Signal>& signals) {
    unsigned words = static_cast<unsigned>(size) / (width / 8);
    unsigned inputs = 0;
    while ((1u << inputs) < words) ++inputs;
    ASSERT_FALSE(text.empty());
    std::vector<Claim> claims = read_claims(text, inputs, signals);
    TruthTable byte = truth_tables().at(design);
    std::vector<std::uint32_t> named(words, 0);  // the output bits some vector names
    for (const Claim& claim : claims) {
        unsigned failing = 0, first = 0;
        for (unsigned w = 0; w < words; ++w) {
            if ((w & claim.in_mask) != claim.in_value) continue;
            std::uint32_t word = byte(w * (width / 8));
            if (width == 16) word |= static_cast<std::uint32_t>(byte(w * 2 + 1)) << 8;
            if ((word & claim.out_mask) != claim.out_value && failing++ == 0) first = w;
            named[w] |= claim.out_mask;
        }
        EXPECT_EQ(failing, 0u) << "vector of line " << claim.line << " fails at 0x" << std::hex
                               << first;
    }
    unsigned unnamed = 0;
    for (unsigned w = 0; w < words; ++w) {
        if (named[w] != (1u << width) - 1 && unnamed++ == 0) {
            ADD_FAILURE() << "no vector names every output at 0x" << std::hex << w;
        }
    }
    EXPECT_EQ(unnamed, 0u);
}

const std::map<std::string, unsigned>& data_widths() {
    static const std::map<std::string, unsigned> widths = {
        {"pladec", 8}, {"ucode", 16}, {"sevenseg", 8}};
    return widths;
}

TEST(Examples, ChipExampleVectorsHoldOnTheirDesignsAndNameEveryBit) {
    for (const ExampleFile& example : chip_example_files()) {
        SCOPED_TRACE(example.name);
        expect_vectors_hold(example.name, example.size, data_widths().at(example.name),
                            read_bytes(examples_dir() / (std::string(example.name) + ".vec")), {});
    }
}

// Lines high down to low, none negated.
std::vector<std::pair<unsigned, bool>> lines(unsigned high, unsigned low) {
    std::vector<std::pair<unsigned, bool>> list;
    for (unsigned n = high + 1; n-- > low;) list.emplace_back(n, false);
    return list;
}

// The signals each named example declares, as its equation file says and
// independently of the tool's reading of it.
const std::map<std::string, std::vector<Signal>>& named_signals() {
    static const std::map<std::string, std::vector<Signal>> signals = {
        {"pladecn",
         {{"CPU", false, lines(3, 0)},
          {"LORAM", false, lines(4, 4)},
          {"HIRAM", false, lines(5, 5)},
          {"CHAREN", false, lines(6, 6)},
          {"READ", false, lines(7, 7)},
          {"PHI2", false, lines(8, 8)},
          {"AEC", false, lines(9, 9)},
          {"VA12", false, lines(10, 10)},
          {"VA13", false, lines(11, 11)},
          {"VA14", false, {{12, true}}},
          {"VA", false, {{12, true}, {11, false}, {10, false}}},
          {"EXROM", false, {{13, true}}},
          {"GAME", false, {{14, true}}},
          {"CAS", false, {{15, true}}},
          {"CASRAM", true, {{0, true}}},
          {"BASIC", true, {{1, true}}},
          {"KERNAL", true, {{2, true}}},
          {"CHAROM", true, {{3, true}}},
          {"IO", true, {{4, true}}},
          {"ROML", true, {{5, true}}},
          {"ROMH", true, {{6, true}}}}},
        {"sevsegn",
         {{"DIGIT", false, lines(3, 0)},
          {"BLANK", false, lines(4, 4)},
          {"DP", false, lines(5, 5)},
          {"SHOWN", false, lines(4, 0)},
          {"POINT", true, lines(7, 7)},
          {"SEGMENTS", true, lines(6, 0)}}},
        {"ucoden",
         {{"STEP", false, lines(3, 0)}, {"OP0", false, lines(4, 4)},  {"OP1", false, lines(5, 5)},
          {"OP2", false, lines(6, 6)},  {"OP3", false, lines(7, 7)},  {"OP", false, lines(11, 8)},
          {"Z", false, lines(12, 12)},  {"C", false, lines(13, 13)},  {"N", false, lines(14, 14)},
          {"V", false, lines(15, 15)},  {"TEST", false, lines(5, 4)}, {"MI", true, lines(0, 0)},
          {"RO", true, lines(1, 1)},    {"RI", true, lines(2, 2)},    {"II", true, lines(3, 3)},
          {"AI", true, lines(4, 4)},    {"AO", true, lines(5, 5)},    {"BI", true, lines(6, 6)},
          {"EO", true, lines(7, 7)},    {"CO", true, lines(8, 8)},    {"CE", true, lines(9, 9)},
          {"J", true, lines(10, 10)},   {"FI", true, lines(11, 11)},  {"TR", true, lines(12, 12)},
          {"HLT", true, lines(13, 13)}, {"F0", true, lines(14, 14)},  {"F1", true, lines(15, 15)}}},
    };
    return signals;
}

// The vector files of the named examples say, in names, what their design
// does: an active-low name is asserted where its line reads 0.
TEST(Examples, NamedExampleVectorsHoldOnTheirDesignsAndNameEveryBit) {
    std::uint32_t mask = 0, value = 0;
    const std::vector<Signal>& pla = named_signals().at("pladecn");
    ASSERT_TRUE(parse_signal("VA=0b001", pla, false, mask, value));
    EXPECT_EQ(mask, 0x1C00u);
    EXPECT_EQ(value, 0x1400u);                                         // VA14 0 is A12 at 1
    EXPECT_FALSE(parse_signal("VA=0b1000", pla, false, mask, value));  // too wide
    EXPECT_FALSE(parse_signal("CASRAM=1", pla, false, mask, value));   // an output
    EXPECT_FALSE(parse_signal("VA1=1", pla, false, mask, value));      // no such name

    for (const NamedExample& named : named_examples()) {
        SCOPED_TRACE(named.file.name);
        expect_vectors_hold(named.same_as, named.file.size, data_widths().at(named.same_as),
                            read_bytes(examples_dir() / (std::string(named.file.name) + ".vec")),
                            named_signals().at(named.file.name));
    }
}

#ifndef _WIN32

TEST(Examples, ToolRegeneratesEveryCheckedInImageFile) {
    for (const ExampleFile& example : all_examples()) {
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

// Each named example, compiled with its part of --chip, gives the image of
// its classic twin compiled as that one is, and so what the design says.
TEST(Examples, NamedExamplesCompileToTheImagesOfTheirTwins) {
    for (const NamedExample& named : named_examples()) {
        SCOPED_TRACE(named.file.name);
        ExampleFile twin{nullptr, "", 0};
        for (const ExampleFile& example : all_examples()) {
            if (named.same_as == std::string(example.name)) twin = example;
        }
        ASSERT_NE(twin.name, nullptr);
        std::vector<std::uint8_t> images[2];
        const ExampleFile* runs[2] = {&named.file, &twin};
        for (int i = 0; i < 2; ++i) {
            TempDir dir;
            ASSERT_FALSE(dir.path().empty());
            ASSERT_EQ(run_tool_on_example(dir.path(), *runs[i]), 0)
                << read_bytes(dir.path() / "stderr");
            EXPECT_EQ(read_bytes(dir.path() / "stderr"), "");
            ASSERT_EQ(read_intel_hex(read_bytes(tool_hex_path(dir.path(), *runs[i])), images[i],
                                     runs[i]->size > 65536),
                      "");
        }
        ASSERT_EQ(images[0].size(), named.file.size);
        unsigned wrong = 0;
        for (std::size_t a = 0; a < images[0].size(); ++a) {
            if (images[0][a] != images[1][a] && wrong++ == 0) {
                ADD_FAILURE() << "address 0x" << std::hex << a << ": 0x" << unsigned(images[0][a])
                              << ", " << named.same_as << " 0x" << unsigned(images[1][a]);
            }
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(images[1], images[0]);
    }
}

// The tool's --test takes each named example's vectors in its names: every
// one of them passes on the image.
TEST(Examples, NamedExampleVectorsPassTheToolsTest) {
    for (const NamedExample& named : named_examples()) {
        SCOPED_TRACE(named.file.name);
        const std::string vectors = std::string(named.file.name) + ".vec";
        const std::string text = read_bytes(examples_dir() / vectors);
        const std::size_t count = read_claims(text, 20, named_signals().at(named.file.name)).size();
        TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(write_bytes(dir.path() / vectors, text));
        ExampleFile run = named.file;
        const std::string arguments = std::string(run.arguments) + " --test=" + vectors;
        run.arguments = arguments.c_str();
        ASSERT_EQ(run_tool_on_example(dir.path(), run), 0) << read_bytes(dir.path() / "stderr");
        EXPECT_EQ(read_bytes(dir.path() / "stderr"), "");
        const std::string report =
            "\n  Test vectors: " + std::to_string(count) + " passed, 0 failed\n";
        const std::string out = read_bytes(dir.path() / "stdout");
        EXPECT_NE(out.find(report), std::string::npos) << out.substr(out.rfind("\n\n") + 1);
    }
}

#endif  // _WIN32

}  // namespace
