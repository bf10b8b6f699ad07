// --decompile as a whole, byte for byte: the equation file of a dump with
// its comment lines and type line, the notes on standard error (a blank or
// all-zero chip, unused address lines and what follows, constant outputs,
// outputs equal to an input, equations too long and too many tokens), the
// dump's name made printable and short enough, the notes in the editors'
// form, the status, the part a dump is read as (by its size or the one
// asked for; a HEX dump that ends below it, with its comment line) and a
// dump that fits none, the proof of the text against the whole dump, and a
// standard output that cannot be written.
#include "decompile_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "address_ranges.h"
#include "evaluate.h"
#include "pin_file.h"
#include "support/decompiling.h"
#include "support/expected_messages.h"
#include "support/memory_streams.h"
#include "support/reference_crc32.h"
#include "support/work_areas.h"
#include "warnings.h"
#include "workarea.h"

namespace {

using decompiling::Image;
using decompiling::Result;

const EpromType& T2716 = EPROM_TYPES[0];
const EpromType& T2732 = EPROM_TYPES[1];
const EpromType& T2764 = EPROM_TYPES[2];

Image image_of(const EpromType& type, const std::function<std::uint8_t(unsigned)>& byte) {
    Image image(type.size);
    for (unsigned a = 0; a < type.size; ++a) image[a] = byte(a);
    return image;
}

// The image of a 16-bit part: word w, low byte first.
Image words_of(const ChipPart& part, const std::function<std::uint16_t(unsigned)>& word) {
    Image image(part.bytes);
    for (unsigned w = 0; w < part.bytes / 2; ++w) {
        image[2 * w] = static_cast<std::uint8_t>(word(w));
        image[2 * w + 1] = static_cast<std::uint8_t>(word(w) >> 8);
    }
    return image;
}

// The image of a text of the extended language, translated as
// `tavilorn --chip=PART` translates it.
Image chip_image(const std::string& text, const ChipPart& part) {
    auto work = work_areas::translated(text, 0, nullptr, &part);
    streams::StringSink err;
    EXPECT_TRUE(compute_rom_image(*work, err)) << text;
    return Image(work->rom_image, work->rom_image + part.bytes);
}

// A random function of A0..A6, 1 where its bit of the address is.
std::vector<bool> noise_of_seven(unsigned seed) {
    random_cases::Random random(seed);
    std::vector<bool> truth(128);
    for (std::size_t i = 0; i < truth.size(); ++i) truth[i] = random.chance(2);
    return truth;
}

// The image of the help text's example, as a 2716.
Image helpex() {
    return image_of(T2716, [](unsigned a) {
        auto in = [a](unsigned i) { return (a >> i & 1u) != 0; };
        const bool o2 = !(in(3) || in(5)) != !in(1);
        const bool o7 = (in(0) && !in(7) && in(9)) ? in(2) : in(3);
        return static_cast<std::uint8_t>(0x5B | o2 << 2 | o7 << 7);
    });
}

TEST(DecompileMode, TheEquationFileAndItsNotes) {
    const Result run = decompiling::decompile(helpex(), T2716);
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_TRUE(run.outcome.proven);
    EXPECT_EQ(run.outcome.tokens, 27u);  // 10, 4 and 13, each with its O, '=' and end
    EXPECT_EQ(run.out,
              "; From the dump chip.bin\n"
              "; 2048 bytes, CRC-32 0x3C20E053\n"
              "; Chip: 2716, compiles to the same 2048 bytes\n"
              "/2716\n"
              "O2 = A1 ^ (A5 | A3)\n"
              "O5 = 0\n"
              "O7 = A9 A0 !A7 ? A2 : A3\n");
    EXPECT_EQ(run.err,
              "  Note: A4, A6, A8, A10 are unused: no output depends on them; above A9 the image "
              "repeats every 1 KiB\n"
              "  Note: O0, O1, O3, O4, O6 are 1 at every address: they need no equation\n"
              "  Note: O5 is 0 at every address\n");
}

TEST(DecompileMode, BlankZeroAndConstantChips) {
    const Result erased = decompiling::decompile(Image(2048, 0xFF), T2716);
    EXPECT_EQ(erased.outcome.status, 0);
    EXPECT_EQ(erased.out,
              "; From the dump chip.bin\n"
              "; 2048 bytes, CRC-32 0x" +
                  std::string("3F55D17F") +
                  "\n"
                  "; Chip: 2716, compiles to the same 2048 bytes\n"
                  "/2716\n");
    EXPECT_EQ(erased.err, "  Note: every byte is 0xFF: the chip looks erased\n");

    const Result zero = decompiling::decompile(Image(4096, 0x00), T2732);
    EXPECT_EQ(zero.outcome.status, 0);
    EXPECT_NE(
        zero.out.find("/2732\nO0 = 0\nO1 = 0\nO2 = 0\nO3 = 0\nO4 = 0\nO5 = 0\nO6 = 0\nO7 = 0\n"),
        std::string::npos)
        << zero.out;
    EXPECT_EQ(zero.err, "  Note: every byte is 0x00: every output is 0 at every address\n");

    // One byte throughout: no output depends on an input, and nothing
    // repeats; the notes are the constant outputs' alone.
    const Result constant = decompiling::decompile(Image(8192, 0x5A), T2764);
    EXPECT_EQ(constant.outcome.status, 0);
    EXPECT_NE(constant.out.find("/2764\nO0 = 0\nO2 = 0\nO5 = 0\nO7 = 0\n"), std::string::npos)
        << constant.out;
    EXPECT_EQ(constant.err,
              "  Note: O1, O3, O4, O6 are 1 at every address: they need no equation\n"
              "  Note: O0, O2, O5, O7 are 0 at every address\n");
}

TEST(DecompileMode, UnusedAddressLinesAndWhatFollows) {
    struct Case {
        const char* part;
        std::uint32_t used;  // the inputs the outputs depend on
        const char* note;
    };
    const Case cases[] = {
        {"2732", 0x1F, "A5..A11 are unused: the image repeats every 32 bytes; a 2716 holds it"},
        {"27256", 0x7FF, "A11..A14 are unused: the image repeats every 2 KiB; a 2716 holds it"},
        {"2764", 0x7F7,
         "A3, A11, A12 are unused: no output depends on them; above A10 the image repeats every "
         "2 KiB; a 2716 holds it"},
        {"2764", 0x1FF7, "A3 is unused: no output depends on it"},
        {"2716", 0x3FF, "A10 is unused: the image repeats every 1 KiB"},
        // Sixteen words of two bytes each.
        {"27C1024", 0xF, "A4..A15 are unused: the image repeats every 32 bytes"},
        {"27C2048", 0x1FFFF & ~0x10u, "A4 is unused: no output depends on it"},
    };
    for (const Case& c : cases) {
        const ChipPart& part = *find_chip(c.part);
        const unsigned word_bytes = part.width / 8;
        // Output n is the XOR of the used inputs n, n + width, ...: every used input counts.
        Image image(part.bytes, 0);
        for (unsigned a = 0; a < part.bytes / word_bytes; ++a) {
            for (unsigned i = 0; i < part.inputs; ++i) {
                if ((c.used >> i & 1u) == 0 || (a >> i & 1u) == 0) continue;
                const unsigned output = i % part.width;
                image[a * word_bytes + output / 8] ^= static_cast<std::uint8_t>(1u << output % 8);
            }
        }
        const Result run = decompiling::decompile(image, part);
        EXPECT_EQ(run.outcome.status, 0) << c.note;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
                  "  Note: " + std::string(c.note) + "\n");
    }
}

TEST(DecompileMode, OutputsEqualToAnInput) {
    const Image image = image_of(T2716, [](unsigned a) {
        return static_cast<std::uint8_t>((a >> 5 & 1u) << 2 | (~a >> 7 & 1u) << 4 | 0xEB);
    });
    const Result run = decompiling::decompile(image, T2716);
    EXPECT_NE(run.out.find("O2 = A5\nO4 = !A7\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("  Note: O2 equals A5\n  Note: O4 equals !A7\n"), std::string::npos)
        << run.err;
}

TEST(DecompileMode, WhatDoesNotFitComesBackInTheExtendedLanguage) {
    // O0 noise, the others plain.
    random_cases::Random random(3);
    const Image image = image_of(T2716, [&](unsigned a) {
        return static_cast<std::uint8_t>(random.below(2) | (a >> 3 & 1u) << 1 | 0xFC);
    });
    const Result run = decompiling::decompile(image, T2716);
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_TRUE(run.outcome.proven);
    EXPECT_FALSE(run.outcome.fits);
    // The first line says how to compile it; no type line.
    EXPECT_EQ(run.out.rfind("; compile with --chip=2716\n; From the dump chip.bin\n", 0), 0u)
        << run.out;
    EXPECT_NE(run.out.find("; Chip: 2716, compiles to the same 2048 bytes\nO0 = "),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("/2716"), std::string::npos);
    EXPECT_NE(run.out.find("\nO1 = A3\n"), std::string::npos) << run.out;
    // The long statement, the better sum, over lines of 79 columns at most,
    // each but the last ending after an operator, the others indented.
    std::istringstream out(run.out);
    std::string line;
    unsigned continued = 0;
    bool open = false;  // the line before ended after an operator
    while (std::getline(out, line)) {
        EXPECT_LE(line.size(), 79u) << line;
        EXPECT_EQ(line.rfind("    ", 0) == 0, open) << line;
        continued += open ? 1u : 0u;
        open = !line.empty() && line.back() == '|';
    }
    EXPECT_GT(continued, 20u);
    EXPECT_NE(run.out.find(") |\n    ("), std::string::npos);
    const Image back = chip_image(run.out, *find_chip("2716"));
    EXPECT_TRUE(back == image);
    std::istringstream err(run.err);
    std::string note;
    std::vector<std::string> notes;
    while (std::getline(err, note)) notes.push_back(note);
    ASSERT_EQ(notes.size(), 5u) << run.err;
    EXPECT_EQ(notes[2].rfind("  Note: O0 needs ", 0), 0u) << notes[2];
    EXPECT_NE(notes[2].find(" characters; an equation line holds 79"), std::string::npos);
    EXPECT_EQ(notes[3].rfind("  Note: the equations need ", 0), 0u) << notes[3];
    EXPECT_NE(notes[3].find(" tokens; one file holds 1495"), std::string::npos);
    EXPECT_EQ(notes[4],
              "  Note: the file is in the extended language: compile it with --chip=2716");
}

// Number of characters in "  Note: On needs N characters; ...", or 0.
unsigned needed_chars(const std::string& err, unsigned output) {
    const std::string head = "  Note: O" + std::to_string(output) + " needs ";
    const std::size_t at = err.find(head);
    return at == std::string::npos
               ? 0u
               : static_cast<unsigned>(std::stoul(err.substr(at + head.size())));
}

// A 16-bit part's outputs: O1 and O11 alike, each a function that fits no
// line, and O12 equal to O4. An output equal to one before it is said to
// be, and a line's length counts its head, "O11=" four characters.
TEST(DecompileMode, OutputsOfAWordAlikeAndTooLong) {
    const std::vector<bool> noise = noise_of_seven(11);
    const Image image = words_of(*find_chip("27C1024"), [&](unsigned w) {
        const unsigned n = noise[w & 127] ? 1u : 0u;
        const unsigned a9 = w >> 9 & 1u, a3 = w >> 3 & 1u;
        return static_cast<std::uint16_t>(n << 1 | n << 11 | (a9 ^ a3) << 4 | (a9 ^ a3) << 12);
    });
    const Result run = decompiling::decompile(image, *find_chip("27C1024"));
    EXPECT_EQ(run.outcome.status, 0);
    EXPECT_NE(run.err.find("  Note: O11 is O1\n  Note: O12 is O4\n  Note: O1 needs "),
              std::string::npos)
        << run.err;
    const unsigned o1 = needed_chars(run.err, 1);
    EXPECT_GT(o1, 79u) << run.err;
    EXPECT_EQ(needed_chars(run.err, 11), o1 + 1) << run.err;
    // Constant outputs are noted as constants only.
    EXPECT_EQ(run.err.find("is O0"), std::string::npos) << run.err;
}

// A dump of a 16-bit part's size read by its size, whose equations do not
// fit: the 16-bit part is offered where its even and odd bytes each depend
// on an address line the other does not, as a word's low and high bytes
// do; not where both halves are one function of the same lines, nor where
// a bit gone wrong puts one half on every line, nor where the part was
// asked for.
TEST(DecompileMode, ABytewideReadingOfWordsOffersTheWordPart) {
    const std::vector<bool> noise = noise_of_seven(5);
    const ChipPart& c010 = *find_chip("27C010");
    // Words: the low byte's O1 noise of A0..A6, the high byte's O1 (O9) A10.
    const Image words = words_of(*find_chip("27C1024"), [&](unsigned w) {
        return static_cast<std::uint16_t>((noise[w & 127] ? 1u : 0u) << 1 | (w >> 10 & 1u) << 9);
    });
    // Bytes: O1 noise of A0..A6 at every address.
    const Image bytes = image_of(T2716, [&](unsigned a) {
        return static_cast<std::uint8_t>((noise[a & 127] ? 1u : 0u) << 1);
    });
    Image bytes_010(c010.bytes);
    for (std::size_t a = 0; a < bytes_010.size(); ++a) bytes_010[a] = bytes[a % bytes.size()];
    // The same, one bit gone wrong: the even bytes' O1 depends on every line.
    Image flipped = bytes_010;
    flipped[0x1F2A4] ^= 2;
    const std::string hint =
        "  Note: the even and odd bytes look like the halves of 16-bit words: try "
        "--chip=27C1024\n";
    struct Case {
        const char* what;
        const Image& dump;
        bool by_size;
        bool hint;
    };
    const Case cases[] = {
        {"words read by their size", words, true, true},
        {"words read as the part asked for", words, false, false},
        {"bytes read by their size", bytes_010, true, false},
        {"bytes with a bit gone wrong", flipped, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        decompile_mode::DecompileRequest request{"chip.bin", &c010};
        request.by_size = c.by_size;
        streams::StringSink out, err;
        platform::Console console{out, err};
        const decompile_mode::DecompileOutcome outcome =
            decompile_mode::decompile_dump(c.dump.data(), request, console);
        EXPECT_FALSE(outcome.fits);
        EXPECT_EQ(err.text.find(hint) != std::string::npos, c.hint) << err.text;
    }
    // A dump that fits gets no hint.
    const Image fits = words_of(*find_chip("27C1024"), [](unsigned w) {
        return static_cast<std::uint16_t>((w & 1u) | (w >> 5 & 1u) << 8);
    });
    decompile_mode::DecompileRequest request{"chip.bin", &c010};
    request.by_size = true;
    streams::StringSink out, err;
    platform::Console console{out, err};
    EXPECT_EQ(decompile_mode::decompile_dump(fits.data(), request, console).status, 0);
    EXPECT_EQ(err.text.find("try --chip"), std::string::npos) << err.text;
}

TEST(DecompileMode, TheDumpsNameIsPrintableAndFits) {
    const std::string long_name =
        std::string("dir/with\tan \x81odd/") + std::string(90, 'x') + "-end.bin";
    const Result run = decompiling::decompile(helpex(), T2716, false, long_name.c_str());
    const std::string first = run.out.substr(0, run.out.find('\n'));
    EXPECT_EQ(first.size(), 79u);
    EXPECT_EQ(first.rfind("; From the dump ...xxx", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 8), "-end.bin");
    const Result odd = decompiling::decompile(helpex(), T2716, false,
                                              "a\tb\x81\x7F"
                                              "c.bin");
    EXPECT_EQ(odd.out.substr(0, odd.out.find('\n')), "; From the dump a?b??c.bin");
}

TEST(DecompileMode, NotesInTheEditorsForm) {
    const Result run = decompiling::decompile(helpex(), T2716, false, "dump.hex", DiagStyle::GNU);
    EXPECT_EQ(run.err,
              "dump.hex: note: A4, A6, A8, A10 are unused: no output depends on them; above A9 "
              "the image repeats every 1 KiB\n"
              "dump.hex: note: O0, O1, O3, O4, O6 are 1 at every address: they need no equation\n"
              "dump.hex: note: O5 is 0 at every address\n");
    // The dump's name printable, a control character never sent raw.
    const Result odd = decompiling::decompile(helpex(), T2716, false, "u3\n.hex", DiagStyle::GNU);
    EXPECT_EQ(odd.err.rfind("u3\\n.hex: note: A4, A6, A8, A10 are unused", 0), 0u) << odd.err;
}

// The whole mode on a dump in memory: read as the part its size or the
// request names. Where the dump is not read, or its size is no part's, the
// outcome names no part, and says nothing proven.
// An erased image of that size with the bytes given.
Image erased_but(unsigned size, std::initializer_list<std::pair<unsigned, std::uint8_t>> bytes) {
    Image image(size, 0xFF);
    for (const auto& b : bytes) image[b.first] = b.second;
    return image;
}

TEST(DecompileMode, TheDumpIsReadAsThePartItsSizeOrTheRequestNames) {
    struct Case {
        const char* name;
        std::string dump;
        const char* given;    // the request's part, or none
        const char* read_as;  // the outcome's part, or none
        std::string err;      // standard error
        // Where the dump is read: the comment line on where a HEX dump's
        // records end, or none, and the bytes read (the dump's own where
        // none are given).
        const char* records = nullptr;
        Image read = {};
    };
    const std::string erased = "  Note: every byte is 0xFF: the chip looks erased\n";
    const std::string end = ":00000001FF\n";
    // 0xFE at 0x06FF: a 2716's image that leaves out its last 256 bytes.
    const std::string short_2716 = ":0106FF00FEFC\n" + end;
    const std::string o0_zero_once =
        "  Note: O1, O2, O3, O4, O5, O6, O7 are 1 at every address: they need no equation\n";
    const Case cases[] = {
        {"chip.bin", std::string(2048, '\xFF'), nullptr, "2716", erased},
        {"chip.bin", std::string(65536, '\xFF'), nullptr, "27C512", erased},
        // 128 KiB are a bytewide part's unless a 16-bit one is given.
        {"chip.bin", std::string(131072, '\xFF'), nullptr, "27C010", erased},
        {"chip.bin", std::string(131072, '\xFF'), "27C1024", "27C1024", erased},
        {"chip.bin", std::string(3000, '\xFF'), nullptr, nullptr,
         "  ###   The dump holds 3000 bytes, the size of no part: the nearest are 2048 and 4096.  ###\n" +
             expected::FATAL},
        {"chip.bin", std::string(4096, '\xFF'), "2716", nullptr,
         "  ###   The dump holds 4096 bytes; a 2716 holds 2048.  ###\n" + expected::FATAL},
        // A binary dump is its part's size exactly.
        {"chip.bin", std::string(2047, '\xFF'), "2716", nullptr,
         "  ###   The dump holds 2047 bytes; a 2716 holds 2048.  ###\n" + expected::FATAL},
        // The sizes between, below and above the sizes read are named.
        {"chip.bin", std::string(3, '\xFF'), nullptr, nullptr,
         "  ###   The dump holds 3 bytes, the size of no part: the nearest are 2 and 4.  ###\n" +
             expected::FATAL},
        {"chip.bin", std::string(1025, '\xFF'), nullptr, nullptr,
         "  ###   The dump holds 1025 bytes, the size of no part: the nearest are 1024 and "
         "2048.  ###\n" +
             expected::FATAL},
        {"chip.bin", std::string(2u << 20, '\xFF'), nullptr, nullptr,
         "  ###   The dump holds 2097152 bytes, the size of no part: the nearest is 1048576.  "
         "###\n" +
             expected::FATAL},
        // With a part given, a PROM's size is the part's error.
        {"chip.bin", std::string(256, '\xFF'), "2716", nullptr,
         "  ###   The dump holds 256 bytes; a 2716 holds 2048.  ###\n" + expected::FATAL},
        {"chip.bin", std::string(1, '\0'), nullptr, nullptr,
         "  ###   The dump holds 1 byte, the size of no part: the nearest is 2.  ###\n" +
             expected::FATAL},
        {"chip.hex", ":0100000000FF\n", nullptr, nullptr,
         "chip.hex:1: error: the file ends without an end record\n" + expected::FATAL},
        {"u3\r.hex", ":0100000000FF\n", nullptr, nullptr,
         "u3\\r.hex:1: error: the file ends without an end record\n" + expected::FATAL},
        // A HEX dump that leaves out its trailing erased records: read as
        // the part given, or by its highest address, the rest 0xFF.
        {"chip.hex", short_2716, nullptr, "2716", o0_zero_once,
         "The dump's records end at 0x06FF; 0x0700..0x07FF read 0xFF",
         erased_but(2048, {{0x6FF, 0xFE}})},
        {"chip.hex", short_2716, "2716", "2716", o0_zero_once,
         "The dump's records end at 0x06FF; 0x0700..0x07FF read 0xFF",
         erased_but(2048, {{0x6FF, 0xFE}})},
        {"chip.hex", short_2716, "27C512", "27C512", o0_zero_once,
         "The dump's records end at 0x06FF; 0x0700..0xFFFF read 0xFF",
         erased_but(65536, {{0x6FF, 0xFE}})},
        // Above 64K, five digits.
        {"chip.hex", short_2716, "27C010", "27C010", o0_zero_once,
         "The dump's records end at 0x006FF; 0x00700..0x1FFFF read 0xFF",
         erased_but(131072, {{0x6FF, 0xFE}})},
        // 0xFE at 0x10000: the smallest part that holds it.
        {"chip.hex", ":020000040001F9\n:01000000FE01\n" + end, nullptr, "27C010", o0_zero_once,
         "The dump's records end at 0x10000; 0x10001..0x1FFFF read 0xFF",
         erased_but(131072, {{0x10000, 0xFE}})},
        // Holes in the records read 0xFF; records up to the part's last
        // address need no comment line.
        {"chip.hex", ":0100000000FF\n:0107FF007F7A\n" + end, nullptr, "2716",
         "  Note: O1 is O0\n  Note: O2 is O0\n  Note: O3 is O0\n  Note: O4 is O0\n"
         "  Note: O5 is O0\n  Note: O6 is O0\n",
         nullptr, erased_but(2048, {{0, 0x00}, {0x7FF, 0x7F}})},
        // No record: as the part given, erased; without one, no size.
        {"chip.hex", end, "2764", "2764", erased,
         "The dump's records give no byte; 0x0000..0x1FFF read 0xFF", Image(8192, 0xFF)},
        {"chip.hex", end, nullptr, nullptr,
         "  ###   The dump holds 0 bytes, the size of no part: the nearest is 2.  ###\n" +
             expected::FATAL},
        // A record beyond the part, or beyond the largest.
        {"chip.hex", ":01080000FEF9\n" + end, "2716", nullptr,
         "  ###   The dump holds 2049 bytes; a 2716 holds 2048.  ###\n" + expected::FATAL},
        {"chip.hex", ":020000040010EA\n:01000000FE01\n" + end, nullptr, nullptr,
         "  ###   The dump holds 1048577 bytes, the size of no part: the nearest is 1048576.  ###\n" +
             expected::FATAL},
    };
    for (const Case& c : cases) {
        platform::MemorySource dump(c.dump.data(), c.dump.size());
        streams::StringSink out, err;
        platform::Console console{out, err};
        const decompile_mode::DecompileRequest request{
            c.name, c.given != nullptr ? find_chip(c.given) : nullptr};
        const decompile_mode::DecompileOutcome outcome =
            decompile_mode::run_decompile(dump, request, console);
        SCOPED_TRACE(c.dump.size() < 200 ? c.dump : c.err);
        EXPECT_EQ(err.text, c.err);
        if (c.read_as == nullptr) {
            EXPECT_EQ(outcome.part, nullptr);
            EXPECT_EQ(outcome.status, 1);
            EXPECT_FALSE(outcome.proven || outcome.fits);
            EXPECT_EQ(out.text, "");
            continue;
        }
        ASSERT_NE(outcome.part, nullptr);
        EXPECT_STREQ(outcome.part->name, c.read_as);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.proven && outcome.fits);
        const Image read = c.read.empty() ? Image(c.dump.begin(), c.dump.end()) : c.read;
        char crc[16];
        std::snprintf(crc, sizeof crc, "0x%08X",
                      static_cast<unsigned>(checksums::reference_crc32(read)));
        const std::string head =
            "; From the dump " + std::string(c.name) + "\n; " + std::to_string(read.size()) +
            " bytes, CRC-32 " + crc + "\n" +
            (c.records != nullptr ? "; " + std::string(c.records) + "\n" : "") +
            "; Chip: " + c.read_as + ", compiles to the same";
        EXPECT_EQ(out.text.substr(0, head.size()), head) << out.text;
    }
}

// An Intel HEX dump of the bytes from address 0, 16 a record, then the
// end record.
std::string hex_dump(const Image& bytes) {
    std::string text;
    char piece[16];
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const unsigned n = static_cast<unsigned>(std::min<std::size_t>(16, bytes.size() - at));
        unsigned sum = n + static_cast<unsigned>(at >> 8) + static_cast<unsigned>(at & 0xFF);
        std::snprintf(piece, sizeof piece, ":%02X%04X00", n, static_cast<unsigned>(at));
        text += piece;
        for (unsigned i = 0; i < n; ++i) {
            std::snprintf(piece, sizeof piece, "%02X", bytes[at + i]);
            text += piece;
            sum += bytes[at + i];
        }
        std::snprintf(piece, sizeof piece, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += piece;
    }
    return text + ":00000001FF\n";
}

// The image a decompiled text compiles to, its type line choosing the
// part, or as --chip=PART where the part has no type; empty where it does
// not translate.
Image compiled_image(const std::string& text, const ChipPart* part = nullptr) {
    auto work = std::make_unique<WorkArea>();
    if (part != nullptr && chip_classic_type(*part) != nullptr) part = nullptr;
    if (!decompile_mode::measure(*work, Text(text.c_str()), part).translated) return {};
    platform::NullSink quiet;
    if (!compute_rom_image(*work, quiet)) return {};
    return Image(work->rom_image, work->rom_image + work->eprom_size);
}

// The highest address line an equation of the text names, or -1.
int highest_line_named(const std::string& text) {
    int highest = -1;
    for (std::size_t at = text.find("\nO"); at != std::string::npos;
         at = text.find("\nO", at + 1)) {
        const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
        for (std::size_t a = line.find('A'); a != std::string::npos; a = line.find('A', a + 1))
            highest = std::max(highest, std::atoi(line.c_str() + a + 1));
    }
    return highest;
}

std::string crc_text(const Image& bytes) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08X",
                  static_cast<unsigned>(checksums::reference_crc32(bytes)));
    return crc;
}

// A dump smaller than a 2716, read by its size: a PROM over its own
// address lines, written for a 2716 whose image repeats it. Every size from
// 2 bytes to 1 KiB, 4-bit PROMs (a high nibble of 0s or of 1s: constant
// outputs, noted as such), and HEX dumps whose records end below a power of
// two. The text compiles to the PROM's copies, every one of them, and names
// no line above the PROM's.
TEST(DecompileMode, ADumpSmallerThanA2716IsAPromTheImageRepeats) {
    struct Case {
        std::string what;
        std::string dump;
        Image prom;           // the PROM as read
        const char* records;  // the comment line of a HEX dump that ends short, or none
        const char* notes;    // standard error, where it is compared
    };
    // Gray code, and the parity of the address at O7.
    auto gray = [](unsigned bytes) {
        Image image(bytes);
        for (unsigned a = 0; a < bytes; ++a) {
            unsigned parity = 0;
            for (unsigned v = a; v != 0; v >>= 1) parity ^= v & 1u;
            image[a] = static_cast<std::uint8_t>(((a ^ a >> 1) & 0x7F) | parity << 7);
        }
        return image;
    };
    std::vector<Case> cases;
    for (unsigned bytes = 2; bytes <= 1024; bytes *= 2) {
        const Image prom = gray(bytes);
        cases.push_back({std::to_string(bytes) + " bytes", std::string(prom.begin(), prom.end()),
                         prom, nullptr, nullptr});
    }
    // A 32 x 4 PROM, 0s or 1s above: the count modulo 10.
    Image low(32), high(32);
    for (unsigned a = 0; a < 32; ++a) {
        low[a] = static_cast<std::uint8_t>(a % 10);
        high[a] = static_cast<std::uint8_t>(0xF0 | a % 10);
    }
    cases.push_back({"4 bits, 0s above", std::string(low.begin(), low.end()), low, nullptr,
                     "  Note: O4, O5, O6, O7 are 0 at every address\n  Note: O0 equals A0\n"});
    cases.push_back({"4 bits, 1s above", std::string(high.begin(), high.end()), high, nullptr,
                     "  Note: O4, O5, O6, O7 are 1 at every address: they need no equation\n"
                     "  Note: O0 equals A0\n"});
    // HEX: 20 bytes are a 32-byte PROM's, 1 byte a 2-byte one's, 512 exactly one of 512.
    Image twenty = Image(low.begin(), low.begin() + 20);
    Image read_32 = twenty;
    read_32.resize(32, 0xFF);
    cases.push_back({"HEX, 20 bytes", hex_dump(twenty), read_32,
                     "The dump's records end at 0x0013; 0x0014..0x001F read 0xFF", nullptr});
    cases.push_back({"HEX, 1 byte", hex_dump(Image{0x01}), Image{0x01, 0xFF},
                     "The dump's records end at 0x0000; 0x0001..0x0001 read 0xFF", nullptr});
    cases.push_back({"HEX, 512 bytes", hex_dump(gray(512)), gray(512), nullptr, nullptr});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool hex = c.what.rfind("HEX", 0) == 0;
        platform::MemorySource dump(c.dump.data(), c.dump.size());
        streams::StringSink out, err;
        platform::Console console{out, err};
        const decompile_mode::DecompileRequest request{hex ? "prom.hex" : "prom.bin"};
        const decompile_mode::DecompileOutcome outcome =
            decompile_mode::run_decompile(dump, request, console);
        EXPECT_EQ(outcome.status, 0) << err.text;
        ASSERT_NE(outcome.part, nullptr);
        EXPECT_STREQ(outcome.part->name, "2716");
        const std::size_t bytes = c.prom.size();
        const std::string head =
            "; From the dump " + std::string(request.dump_name) + "\n; " + std::to_string(bytes) +
            " bytes, CRC-32 " + crc_text(c.prom) + "\n" +
            (c.records != nullptr ? "; " + std::string(c.records) + "\n" : "") + "; " +
            std::to_string(bytes) + " bytes, a PROM: the 2716's image repeats it " +
            std::to_string(2048 / bytes) +
            " times\n; Chip: 2716, compiles to the same 2048 bytes\n"
            "/2716\n";
        EXPECT_EQ(out.text.substr(0, head.size()), head) << out.text;
        Image copies(2048);
        for (std::size_t a = 0; a < copies.size(); ++a) copies[a] = c.prom[a % bytes];
        EXPECT_TRUE(compiled_image(out.text) == copies) << out.text;
        unsigned lines = 0;
        while ((2u << lines) <= bytes) ++lines;
        EXPECT_LT(highest_line_named(out.text), static_cast<int>(lines)) << out.text;
        if (c.notes != nullptr) {
            EXPECT_EQ(err.text, c.notes);
        }
        // The copies are the PROM's: its own lines are never said unused.
        EXPECT_EQ(err.text.find("A" + std::to_string(lines)), std::string::npos) << err.text;
    }
}

// A run of the whole mode with the don't-care ranges given.
struct DontCareRun {
    decompile_mode::DecompileOutcome outcome;
    std::string out, err;
};

DontCareRun with_dont_cares(const Image& image, const char* part, const char* ranges,
                            bool pla = false) {
    platform::MemorySource dump(image.data(), image.size());
    streams::StringSink out, err;
    platform::Console console{out, err};
    decompile_mode::DecompileRequest request{"chip.bin",
                                             part != nullptr ? find_chip(part) : nullptr, pla};
    request.dont_care_ranges = ranges;
    return DontCareRun{decompile_mode::run_decompile(dump, request, console), out.text, err.text};
}

// The chip line of a text and the don't-care lines after it.
std::string chip_lines(const std::string& text) {
    const std::size_t at = text.find("; Chip: ");
    if (at == std::string::npos) return "";
    std::size_t end = text.find('\n', at) + 1;
    while (text.compare(end, 14, "; Don't-care: ") == 0) end = text.find('\n', end) + 1;
    return text.substr(at, end - at);
}

// Don't-care addresses: the equations take fewer tokens than without them,
// and compile to the dump at every other address (of every copy of a
// PROM, and of the half of a 16-bit word that matters); the chip line says
// how many there are and the next lines list them as ranges; a note says
// what they saved.
TEST(DecompileMode, DontCaresGiveShorterEquationsThatKeepEveryOtherByte) {
    // A 2764's memory map: O0 low on 0x0000..0x03FF, O1 on 0x0800..0x0FFF,
    // O2 on 0x1400..0x17FF; 0x0400..0x07FF, never addressed, hold junk.
    Image map(8192);
    for (unsigned a = 0; a < map.size(); ++a) {
        const unsigned k = a >> 10;
        map[a] = static_cast<std::uint8_t>(0xFF & ~(k == 0 ? 1u : 0u) &
                                           ~(k == 2 || k == 3 ? 2u : 0u) & ~(k == 5 ? 4u : 0u));
        if (k == 1) map[a] = static_cast<std::uint8_t>(a * 37u);
    }
    // A 32-byte PROM decoding A11..A15 of a CPU: RAM, RAM, I/O at 0xC000,
    // ROM at 0xE000; 0x4000..0xBFFF and 0xC800..0xDFFF never addressed.
    Image prom(32);
    for (unsigned a = 0; a < 32; ++a) {
        prom[a] =
            static_cast<std::uint8_t>(0xFF & ~(a < 4 ? 1u : 0u) & ~(a >= 4 && a < 8 ? 2u : 0u) &
                                      ~(a == 24 ? 4u : 0u) & ~(a >= 28 ? 8u : 0u));
    }
    // A 16-bit part: O8 is A1 but for junk in the high bytes of words 0..7.
    Image words(131072);
    for (unsigned w = 0; w < words.size() / 2; ++w) {
        words[2 * w] = static_cast<std::uint8_t>(w & 1u);
        words[2 * w + 1] = static_cast<std::uint8_t>(w < 8 ? (w * 5u) & 1u : (w >> 1 & 1u));
    }
    // Every 16th byte of a 2716 junk: 128 single addresses, over many lines.
    Image sixteenth(2048);
    std::string every_16th;
    for (unsigned a = 0; a < sixteenth.size(); ++a) {
        sixteenth[a] = static_cast<std::uint8_t>((a >> 4 & 1u) | (a % 16 == 0 ? 0xFEu : 0u));
        if (a % 16 == 0) every_16th += (every_16th.empty() ? "" : ",") + std::to_string(a);
    }
    struct Case {
        const char* what;
        const Image& dump;
        const char* part;
        std::string ranges;
        unsigned bytes;                                   // the dump's own
        std::vector<std::pair<unsigned, unsigned>> free;  // the ranges, as the dump's addresses
        std::string chip_lines;                           // where compared
        const char* note;
    };
    const Case cases[] = {
        {"a memory map",
         map,
         nullptr,
         "0x0400..0x07FF, 6144..0x1BFF",
         8192,
         {{0x400, 0x7FF}, {0x1800, 0x1BFF}},
         "; Chip: 2764, compiles to the same bytes except 2048 don't-care addresses\n"
         "; Don't-care: 0x0400..0x07FF, 0x1800..0x1BFF\n",
         "  Note: the don't-cares saved 133 of 136 products and 1152 of 1158 literals in the "
         "cheaper "
         "sums\n"},
        {"a PROM decoder",
         prom,
         nullptr,
         "8..23,0b11001..0x1B",
         32,
         {{8, 23}, {25, 27}},
         "; Chip: 2716, compiles to the same bytes except 19 don't-care addresses\n"
         "; Don't-care: 0x0008..0x0017, 0x0019..0x001B\n",
         "  Note: the don't-cares saved 0 of 4 products and 6 of 14 literals in the cheaper "
         "sums\n"},
        {"the high bytes of a 16-bit part",
         words,
         "27C1024",
         "1,3,5,7,9,11,13,15",
         131072,
         {{1, 1}, {3, 3}, {5, 5}, {7, 7}, {9, 9}, {11, 11}, {13, 13}, {15, 15}},
         "; Chip: 27C1024, compiles to the same bytes except 8 don't-care addresses\n"
         "; Don't-care: 0x00001, 0x00003, 0x00005, 0x00007, 0x00009, 0x0000B, 0x0000D,\n"
         "; Don't-care: 0x0000F\n",
         nullptr},
        {"128 single addresses", sixteenth, nullptr, every_16th, 2048, {}, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DontCareRun run = with_dont_cares(c.dump, c.part, c.ranges.c_str());
        const DontCareRun plain = with_dont_cares(c.dump, c.part, nullptr);
        EXPECT_EQ(run.outcome.status, 0) << run.err;
        EXPECT_TRUE(run.outcome.proven);
        EXPECT_LT(run.outcome.tokens, plain.outcome.tokens) << run.out;
        std::vector<bool> free(c.bytes, false);
        for (const auto& r : c.free)
            std::fill(free.begin() + r.first, free.begin() + r.second + 1, true);
        if (c.free.empty()) {
            for (unsigned a = 0; a < c.bytes; a += 16) free[a] = true;
        }
        const Image back = compiled_image(run.out, c.part != nullptr ? find_chip(c.part) : nullptr);
        ASSERT_FALSE(back.empty()) << run.out;
        for (std::size_t a = 0; a < back.size(); ++a) {
            if (!free[a % c.bytes]) {
                ASSERT_EQ(back[a], c.dump[a % c.bytes]) << "at " << a;
            }
        }
        const std::string lines = chip_lines(run.out);
        if (!c.chip_lines.empty()) {
            EXPECT_EQ(lines, c.chip_lines);
        }
        if (c.note != nullptr) {
            EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
        }
        // The lines list the addresses: read as ranges again, they are the
        // ones given, and each fits its line.
        std::string listed;
        for (std::size_t at = lines.find("; Don't-care: "); at != std::string::npos;
             at = lines.find("; Don't-care: ", at + 1)) {
            const std::string line = lines.substr(at, lines.find('\n', at) - at);
            EXPECT_LE(line.size(), 79u) << line;
            listed += line.substr(14);
        }
        std::vector<address_ranges::Range> ranges;
        ASSERT_TRUE(address_ranges::read_ranges(listed.c_str(), &ranges)) << listed;
        std::vector<bool> again(c.bytes, false);
        for (const address_ranges::Range& r : ranges)
            std::fill(again.begin() + r.first, again.begin() + r.last + 1, true);
        EXPECT_TRUE(again == free) << listed;
    }
    // The PLA: its covers take the don't-cares too, and are checked against
    // every other byte.
    const DontCareRun pla = with_dont_cares(map, nullptr, "0x0400..0x07FF,0x1800..0x1BFF", true);
    EXPECT_EQ(pla.outcome.status, 0) << pla.err;
    EXPECT_NE(pla.out.find("# Chip: 2764\n# Don't-care: 0x0400..0x07FF, 0x1800..0x1BFF\n"),
              std::string::npos)
        << pla.out;
    // Each output in its cheaper polarity, the don't-cares taken: 4 terms.
    EXPECT_NE(pla.out.find("\n.p 4\n"), std::string::npos) << pla.out;
    EXPECT_EQ(with_dont_cares(map, nullptr, nullptr, true).out.find("\n.p 4\n"), std::string::npos);
}

// Don't-care ranges that do not lie in the dump, or do not read: the run
// stops before anything is written.
TEST(DecompileMode, DontCaresBeyondTheDumpAreRefused) {
    const struct {
        const char* part;
        unsigned bytes;
        const char* ranges;
        const char* err;
    } cases[] = {
        {"2716", 2048, "0x0800",
         "The don't-care address 0x0800 is beyond the dump: it holds 2048 bytes."},
        {nullptr, 2048, "0x07F0..0x0801",
         "The don't-care address 0x0800 is beyond the dump: it holds 2048 bytes."},
        // A PROM's addresses are its own.
        {nullptr, 32, "3,32..40",
         "The don't-care address 0x0020 is beyond the dump: it holds 32 bytes."},
        {"27C010", 131072, "0x20000",
         "The don't-care address 0x20000 is beyond the dump: it holds 131072 bytes."},
        {nullptr, 2048, "1..",
         "Option --dont-care takes address ranges such as 0x0800..0x0FFF,0x1F00, not 1..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ranges);
        const DontCareRun run = with_dont_cares(Image(c.bytes, 0x5A), c.part, c.ranges);
        EXPECT_EQ(run.outcome.status, 1);
        EXPECT_EQ(run.outcome.part, nullptr);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "  ###   " + std::string(c.err) + "  ###\n" + expected::FATAL);
    }
}

// The proof, handed a text that does not give the dump back in full: each
// ends as a fault of the tool, written without the line that says it is
// proven. The right text beside them is proven.
TEST(DecompileMode, TheProofHoldsTheWholeTextToTheDump) {
    const ChipPart& c512 = *find_chip("27C512");
    // O0 is A3, the other outputs 1.
    Image a3(c512.bytes);
    for (unsigned a = 0; a < c512.bytes; ++a)
        a3[a] = static_cast<std::uint8_t>(0xFE | (a >> 3 & 1u));
    const Image erased(2048, 0xFF);
    // O0 is A1, the other outputs 1.
    Image a1(2048);
    for (unsigned a = 0; a < 2048; ++a) a1[a] = static_cast<std::uint8_t>(0xFE | (a >> 1 & 1u));
    struct Case {
        const char* what;
        const Image& dump;
        const ChipPart& part;
        const char* text;
        bool proven;
    };
    const Case cases[] = {
        {"right", a3, c512, "; compile with --chip=27C512\nO0 = A3\n", true},
        // Wrong only where A15 is 1 and A3 is 0.
        {"wrong in the upper half", a3, c512, "; compile with --chip=27C512\nO0 = A3 | A15\n",
         false},
        {"the same image, with a warning", erased, *find_chip("2716"), "/2716\nO0 = A1 | !A1\n",
         false},
        {"not translated", a1, *find_chip("2716"), "/2716\nO0 = A1\nO1 = A1 &\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const decompile_mode::DecompileRequest request{"chip.bin", &c.part};
        streams::StringSink out, err;
        platform::Console console{out, err};
        const Text text(c.text);
        const decompile_mode::DecompileOutcome outcome =
            decompile_mode::decompile_dump(c.dump.data(), request, console, &text);
        EXPECT_EQ(outcome.proven, c.proven);
        EXPECT_EQ(outcome.status, c.proven ? 0 : 1);
        const std::size_t chip_line = out.text.find("; Chip: ");
        ASSERT_NE(chip_line, std::string::npos) << out.text;
        EXPECT_EQ(out.text.substr(out.text.find('\n', chip_line) + 1), c.text);
        EXPECT_EQ(out.text.find("compiles to the same") != std::string::npos, c.proven) << out.text;
        EXPECT_EQ(err.text.find(expected::DECOMPILE_FAULT + expected::FATAL) != std::string::npos,
                  !c.proven)
            << err.text;
    }
}

// Takes the text, then fails at the flush, as a full disk does.
class FullDisk final : public platform::OutSink {
public:
    bool write(const void*, std::size_t) override { return true; }
    bool flush() override { return false; }
};

TEST(DecompileMode, AnEquationFileThatCannotBeWrittenFails) {
    const Image image = helpex();
    FullDisk out;
    streams::StringSink err;
    platform::Console console{out, err};
    const decompile_mode::DecompileRequest request{"chip.bin", decompiling::classic_part(T2716)};
    EXPECT_EQ(decompile_mode::decompile_dump(image.data(), request, console).status, 1);
    EXPECT_NE(err.text.find(expected::DECOMPILED_NOT_WRITTEN + expected::FATAL), std::string::npos)
        << err.text;
}

}  // namespace

namespace {

// ---- Generated ROMs of every kind ----------------------------------------------------------

// How a dump comes back.
// DATA: the bound says so before the search; FOUND: the search's
// equations and the others' bound do.
enum class Form { CLASSIC, EQUATIONS, TABLE, DATA, FOUND };

unsigned sine(unsigned a, unsigned steps) {
    // A quarter wave by its table of squares is exact enough: the value of
    // 127.5 + 127.5 sin(2 pi a / steps), by the Bhaskara approximation.
    const long x = static_cast<long>(a % steps), half = static_cast<long>(steps / 2);
    const long p = x < half ? x : x - half;
    const long num = 16 * p * (half - p), den = 5 * half * half - 4 * p * (half - p);
    const long s = 1275 * num / den;  // tenths of 127.5 sin
    return static_cast<unsigned>((x < half ? 1275 + s : 1275 - s) / 10);
}

unsigned bcd_adder(unsigned a) {
    const unsigned x = a & 15, y = a >> 4 & 15, sum = x + y + (a >> 8 & 1u);
    if (x > 9 || y > 9) return 0xFF;
    return sum % 10 | (sum >= 10 ? 0x10u : 0u);
}

unsigned char_generator(unsigned a) {
    static const std::uint8_t rows[10] = {0x00, 0x18, 0x24, 0x42, 0x7E,
                                          0x66, 0x3C, 0x81, 0xFF, 0x5A};
    return rows[(a >> 4) * 7 % 11 * (a & 15) % 10];
}

unsigned noise(unsigned a) {
    std::uint32_t x = a * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    return (x ^ x >> 13) & 0xFF;
}

TEST(DecompileMode, GeneratedRomsOfEveryKindComeBackOrAreData) {
    const struct {
        const char* what;
        const char* part;
        std::function<unsigned(unsigned)> word;
        Form form;
    } cases[] = {
        {"counter", "2716",
         [](unsigned a) { return a >> 9 & 1u ? 0u : (a + (a >> 8 & 1u)) & 0xFF; }, Form::CLASSIC},
        {"decoder", "2764",
         [](unsigned a) { return (a >> 3 & 3u) == 2 ? 0xFFu ^ 1u << (a & 7u) : 0xFFu; },
         Form::CLASSIC},
        {"BCD adder", "2716", bcd_adder, Form::EQUATIONS},
        {"4x4 multiplier", "2716", [](unsigned a) { return (a & 15) * (a >> 4 & 15); },
         Form::EQUATIONS},
        {"4x4 multiplier", "27C512", [](unsigned a) { return (a & 15) * (a >> 4 & 15); },
         Form::EQUATIONS},
        {"sine", "2716", [](unsigned a) { return sine(a, 256); }, Form::TABLE},
        {"sine", "27C010", [](unsigned a) { return sine(a, 1024); }, Form::TABLE},
        {"character generator", "2716", char_generator, Form::TABLE},
        {"noise", "2716", noise, Form::TABLE},
        {"noise", "2732", noise, Form::FOUND},
        {"noise", "27C080", noise, Form::DATA},
        {"8x8 multiplier", "27C512", [](unsigned a) { return (a & 255) * (a >> 8) & 255; },
         Form::FOUND},
        // 1 where 8 or more of the 16 lines are: a bound of 90 products, a
        // cover of 12,870.
        {"a threshold", "27C512",
         [](unsigned a) { return 0xFEu | (std::bitset<16>(a).count() >= 8 ? 1u : 0u); },
         Form::FOUND},
        // Noise on O0 alone: a cube goes along the ON neighbours that close
        // squares with each other, not along every ON neighbour.
        {"noise on one output", "27C080", [](unsigned a) { return 0xFEu | (noise(a) & 1u); },
         Form::DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " on a " + c.part);
        const ChipPart& part = *find_chip(c.part);
        Image image(part.bytes);
        for (unsigned a = 0; a < part.bytes; ++a) image[a] = static_cast<std::uint8_t>(c.word(a));
        const Result run = decompiling::decompile(image, part);
        if (c.form == Form::DATA || c.form == Form::FOUND) {
            EXPECT_EQ(run.outcome.status, 1);
            // The comment lines and the note, on both streams.
            const std::size_t note = run.out.find(
                c.form == Form::DATA ? "; data, not logic: the equations need at least "
                                     : "; data, not logic: the equations found need at least ");
            ASSERT_NE(note, std::string::npos) << run.out;
            const std::string text = run.out.substr(note);
            EXPECT_NE(text.find(" tokens; a --chip run holds 65535\n; products at least: O0 "),
                      std::string::npos)
                << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
            EXPECT_EQ(run.out.find("\nO0"), std::string::npos);
            EXPECT_NE(run.err.find("  Note: data, not logic: the equations "), std::string::npos);
            EXPECT_NE(run.err.find("  Note: products at least: O0 "), std::string::npos);
            continue;
        }
        EXPECT_EQ(run.outcome.status, 0) << run.err;
        EXPECT_TRUE(run.outcome.proven);
        EXPECT_EQ(run.outcome.fits, c.form == Form::CLASSIC) << run.err;
        EXPECT_EQ(
            run.out.find("TABLE ADDR => [O7, O6, O5, O4, O3, O2, O1, O0]\n") != std::string::npos,
            c.form == Form::TABLE);
        if (c.form == Form::CLASSIC) continue;
        EXPECT_EQ(run.out.rfind("; compile with --chip=" + std::string(c.part) + "\n", 0), 0u);
        EXPECT_TRUE(chip_image(run.out, part) == image);
    }
}

// ---- --pins ------------------------------------------------------------------------------

// A run of the whole mode with a pins file, its text given.
DontCareRun with_pins(const Image& image, const char* part, const std::string& pins,
                      const char* ranges = nullptr) {
    platform::MemorySource dump(image.data(), image.size());
    platform::MemorySource pins_source(pins.data(), pins.size());
    streams::StringSink out, err;
    platform::Console console{out, err};
    decompile_mode::DecompileRequest request{"chip.bin", find_chip(part)};
    request.dont_care_ranges = ranges;
    request.pins_name = "PINS.EQU";
    request.pins_source = &pins_source;
    return DontCareRun{decompile_mode::run_decompile(dump, request, console), out.text, err.text};
}

// The lines of a text after its comment lines.
std::string body_of(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ';') at = text.find('\n', at) + 1;
    return text.substr(at);
}

// What a --chip=PART --werror run says of a text: its image, and the
// warnings it gives, all of them read.
struct Werror {
    Image image;
    unsigned warnings;
    bool complete;
    std::string report;
};

Werror werror_run(const std::string& text, const ChipPart& part) {
    auto store = std::make_unique<WarningStore>();
    auto statements = std::make_unique<StatementCollector>();
    statements->set_chip_given(true);
    statements->set_text_room(store->texts, sizeof store->texts);
    auto work = work_areas::translated(text, 0, statements.get(), &part);
    streams::StringSink messages, err;
    EXPECT_TRUE(compute_rom_image(*work, messages));
    const WarningTotals totals =
        report_warnings(*work, *store, *statements, "OUT.EQU", DiagStyle::PLAIN, err);
    return Werror{Image(work->rom_image, work->rom_image + part.bytes), totals.warnings,
                  totals.complete, err.text};
}

// --pins: the equations come back in the pins file's names, of each
// output's asserted level and over its inputs' (an active-low name for the
// negated line), a product's lines of a field as its match where the match
// is shorter; only the declarations the statements use are written, in the
// file's order and as the file has them, before the statements; the text is
// in the extended language, proven, and passes --werror in a --chip run
// that gives the dump back.
TEST(DecompileMode, PinsNameTheEquationsInTheExtendedLanguage) {
    struct Case {
        const char* what;
        const char* part;
        std::string design;  // compiled for the dump (--chip=PART)
        std::string pins;    // the pins file; the design where empty
        std::string body;    // the declarations and statements written
    };
    const Case cases[] = {
        {"names, an active-low output and input, declarations left out", "2716",
         "PIN A7 = RW             ; 1 = read\nPIN A8 = !CS\nPIN A9 = SPARE\nPIN O0 = !RAM\n"
         "PIN O5 = !LED  ; stays 1: no equation\nPIN O6 = OFF\nLET R = CS & RW\n"
         "RAM = R & A1\nO1 = CS ^ A2 ^ A3\nOFF = 0\n",
         "",
         "PIN A7 = RW             ; 1 = read\nPIN A8 = !CS\nPIN O0 = !RAM\nPIN O6 = OFF\n"
         "RAM = CS RW A1\nO1 = CS ^ A3 ^ A2\nOFF = 0\n"},
        {"a match where it is shorter than its lines' product, and literals where not", "2716",
         "FIELD CPU = [A3..A0]\nO0 = CPU:0xD & A5\nO1 = CPU:[8..0xB] & A5\n", "",
         "FIELD CPU = [A3..A0]\nO0 = CPU:0xD A5\nO1 = A5 A3 !A2\n"},
        {"a field with an active-low member, declared before it by its name", "27C512",
         "PIN A2 = !E\nFIELD F = [A3, E, A1, A0]\nO0 = F:0b1011 | A15\n", "",
         "PIN A2 = !E\nFIELD F = [A3, E, A1, A0]\nO0 = F:0xB | A15\n"},
        {"a field listing an active-low name's line by the line: its level, not the name's",
         "27C512", "PIN A2 = !E\nFIELD F = [A3..A0]\nO0 = F:0b1011 | A15\n", "",
         "FIELD F = [A3..A0]\nO0 = F:0xB | A15\n"},
        {"a field of named lines given by line: the lines' names left out", "2716",
         "O0 = A3 !A2 A1 !A0 | A6\n",
         "PIN A3 = TOP\nPIN A2 = MID\nFIELD F = [A3..A0]\nTABLE F => O1\nEND\nO0 = ((\n",
         "FIELD F = [A3..A0]\nO0 = F:0xA | A6\n"},
        {"a match of several values, its field of names declaring them all", "2716",
         "PIN A0 = BIT_0\nPIN A1 = BIT_1\nPIN A2 = BIT_2\nPIN A3 = BIT_3\n"
         "FIELD F = [BIT_3, BIT_2, BIT_1, BIT_0]\nO0 = BIT_3 !BIT_2 BIT_0 A5\n",
         "",
         "PIN A0 = BIT_0\nPIN A1 = BIT_1\nPIN A2 = BIT_2\nPIN A3 = BIT_3\n"
         "FIELD F = [BIT_3, BIT_2, BIT_1, BIT_0]\nO0 = F:[0x9, 0xB] A5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChipPart& part = *find_chip(c.part);
        const Image dump = chip_image(c.design, part);
        const DontCareRun run = with_pins(dump, c.part, c.pins.empty() ? c.design : c.pins);
        EXPECT_EQ(run.outcome.status, 0) << run.err;
        EXPECT_TRUE(run.outcome.proven);
        EXPECT_TRUE(run.outcome.extended);
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
                  "; compile with --chip=" + std::string(c.part) + "\n");
        EXPECT_NE(run.out.find("; Chip: " + std::string(c.part) + ", compiles to the same"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(body_of(run.out), c.body);
        EXPECT_NE(run.err.find("  Note: the file is in the extended language: compile it with "
                               "--chip=" +
                               std::string(c.part) + "\n"),
                  std::string::npos)
            << run.err;
        const Werror check = werror_run(run.out, part);
        EXPECT_TRUE(check.complete);
        EXPECT_EQ(check.warnings, 0u) << check.report;
        EXPECT_TRUE(check.image == dump);
    }
}

// Long statements in names go over lines, and don't-cares are read over
// the names' levels: on a 27C512 with every input named, half of them
// active low, every output named and the dump's first half don't-care.
TEST(DecompileMode, PinsKeepTheRoundTripOnEveryInputNamed) {
    std::string pins;
    for (unsigned i = 0; i < 16; ++i) {
        pins += "PIN A" + std::to_string(i) + " = " + (i % 2 != 0 ? "!" : "") + "IN_" +
                std::to_string(i) + "_LONG_NAME\n";
    }
    for (unsigned o = 0; o < 8; ++o)
        pins += "PIN O" + std::to_string(o) + " = " + (o % 3 == 0 ? "!" : "") + "Q" +
                std::to_string(o) + "\n";
    const ChipPart& part = *find_chip("27C512");
    Image dump(part.bytes);
    random_cases::Random random(7);
    for (unsigned a = 0; a < part.bytes; ++a) {
        // Each output a few products of the top lines, and noise where A15 is 0.
        const unsigned top = a >> 10;
        std::uint8_t byte = 0;
        for (unsigned o = 0; o < 8; ++o) {
            const bool on = ((top * (2 * o + 3)) >> 3 & 1u) != 0 || (a & (1u << o)) == 0;
            byte = static_cast<std::uint8_t>(byte | (on ? 1u : 0u) << o);
        }
        dump[a] = a < 0x8000 ? static_cast<std::uint8_t>(random.below(256)) : byte;
    }
    const DontCareRun run = with_pins(dump, "27C512", pins, "0..0x7FFF");
    ASSERT_EQ(run.outcome.status, 0) << run.err << run.out;
    EXPECT_TRUE(run.outcome.proven);
    bool continued = false;
    for (std::size_t at = 0; at < run.out.size(); at = run.out.find('\n', at) + 1) {
        const std::size_t end = run.out.find('\n', at);
        EXPECT_LE(end - at, 79u) << run.out.substr(at, end - at);
        continued = continued || run.out.compare(at, 4, "    ") == 0;
    }
    EXPECT_TRUE(continued) << run.out;
    // No line of the statements names a line by its number.
    const std::string statements = run.out.substr(run.out.find("\nQ0 = ") + 1);
    for (std::size_t a = statements.find('A'); a != std::string::npos;
         a = statements.find('A', a + 1)) {
        const bool in_name = a > 0 && statements[a - 1] != ' ' && statements[a - 1] != '(' &&
                             statements[a - 1] != '!';
        EXPECT_TRUE(in_name || !std::isdigit(static_cast<unsigned char>(statements[a + 1])))
            << statements;
    }
    const Werror check = werror_run(run.out, part);
    EXPECT_EQ(check.warnings, 0u) << check.report;
    for (unsigned a = 0x8000; a < part.bytes; ++a) ASSERT_EQ(check.image[a], dump[a]) << a;
}

// The proof of a text in names holds it to --werror too: a text that gives
// the dump back but declares a name it never uses is no proof.
TEST(DecompileMode, APinsTextWithAWarningIsNoProof) {
    const ChipPart& part = *find_chip("2716");
    const Image dump = chip_image("O0 = A1\n", part);
    pin_file::Pins pins;
    platform::MemorySource source("PIN A1 = X\n", 11);
    streams::StringSink read_err;
    ASSERT_TRUE(pin_file::read_pins(source, "PINS.EQU", LineLimits{19, 14}, pins, read_err).read);
    for (const auto& text : {std::make_pair("PIN A1 = X\nO0 = X\n", true),
                             std::make_pair("PIN A1 = X\nPIN A2 = Y\nO0 = X\n", false)}) {
        decompile_mode::DecompileRequest request{"chip.bin", &part};
        request.pins = &pins;
        streams::StringSink out, err;
        platform::Console console{out, err};
        const Text instead(text.first);
        const decompile_mode::DecompileOutcome outcome =
            decompile_mode::decompile_dump(dump.data(), request, console, &instead);
        EXPECT_EQ(outcome.proven, text.second) << text.first;
        EXPECT_EQ(outcome.status, text.second ? 0 : 1) << err.text;
    }
}

// A pins file's faulty PIN and FIELD lines are reported as the translator
// reports an equation error, after the editors' line with the pins file's
// name and the fault's line and column (tabs counted to their stops),
// every faulty line of the file; then the run stops, having written
// nothing on standard output. Its other lines are not read.
TEST(DecompileMode, APinsFileWithErrorsStopsTheRun) {
    const std::string marker(1, '\x17');
    struct Case {
        const char* what;
        std::string pins;
        std::string err;  // before fatal_stop's line
    };
    const Case cases[] = {
        {"a malformed PIN line", "; names\nPIN A1 = 9CS\n",
         "PINS.EQU:2:10: error: malformed declaration\n\n PIN A1 = 9CS\n          " + marker +
             "\n  Error in equation: malformed declaration\n"},
        {"an undeclared name in a field, with the closest one, after a tab",
         "PIN A1 = RESET\n\tFIELD F = [A3, RESTE]\n",
         "PINS.EQU:2:24: error: undeclared name\n\n \tFIELD F = [A3, RESTE]\n                 " +
             marker + "\n  Error in equation: undeclared name; did you mean RESET?\n"},
        {"two faulty lines, each reported; equations, LETs and tables not read",
         "O0 = ((\nLET = 3\nPIN A1 = X\nPIN A2 = X\nTABLE Q => R\nfield Y = A1\n",
         "PINS.EQU:4:10: error: name or line declared twice\n\n PIN A2 = X\n          " + marker +
             "\n  Error in equation: name or line declared twice\n"
             "PINS.EQU:6:11: error: malformed declaration\n\n field Y = A1\n           " +
             marker + "\n  Error in equation: malformed declaration\n"},
    };
    const Image dump = chip_image("O0 = A1\n", *find_chip("2716"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DontCareRun run = with_pins(dump, "2716", c.pins);
        EXPECT_EQ(run.outcome.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err + expected::FATAL);
    }
}

}  // namespace
