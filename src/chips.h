// Chips: the table of the parts a run can be made for with --chip, from the
// 2716 to the 1 MiB 27C080 and the 16-bit 27C4096; the rule by which a
// part number given on the command line finds its row; the table as
// --chip=list writes it; and the shape of a run's chip, part or classic
// type, as the modules of the run ask it.
//
// A part's row is what the rest of the tool asks of a chip: the bytes of
// its image, the width of a data word (8, or 16 with outputs O0..O15), how
// many address inputs it has, and, for the parts whose image is that of one
// of the classic types (EPROM_TYPES), that type.
//
// A --chip run takes inputs up to A19 on every part (those above the part
// read 0) and, on a 16-bit part, outputs up to O15. Otherwise a run for a
// classic name (--chip=2732) is the run of its type argument (/2732),
// listing, image and messages; a run for any other part names it as the
// table does (chip_listing_name).
#pragma once

#include <cstddef>
#include <cstdint>

#include "workarea.h"

namespace platform {
class OutSink;
}

enum class ChipKind : std::uint8_t { EPROM, EEPROM, FLASH };

// One part of the table.
struct ChipPart {
    const char* name;             // the part number, as the table and the listing name it
    std::uint32_t bytes;          // the image's size in bytes (a 16-bit part: 2 a word)
    std::uint8_t width;           // bits of a data word: 8, or 16 (O8..O15 the high byte)
    std::uint8_t inputs;          // address inputs A0 .. A(inputs - 1) of a data word
    ChipKind kind;                //
    std::uint16_t classic_bytes;  // the size of the classic type of the same image; 0: none
};

// The widest chip: its image is ROM_CAPACITY bytes, its address inputs
// A0..A19. Every part's image is a whole number of 64 KiB segments above
// 64 KiB, and of 2 KiB below.
constexpr std::uint32_t CHIP_LARGEST_BYTES = 1048576;
constexpr std::uint8_t CHIP_MOST_INPUTS = 20;

// Tag: CHIPS. The table, in the order --chip=list writes it.
constexpr std::size_t CHIP_PART_COUNT = 27;
extern const ChipPart CHIP_PARTS[CHIP_PART_COUNT];

// Tag: CHIPS. The other names of parts of the table: the numbers other
// makers, and the programmers' software, give a chip whose image is that of
// a part of the table (an 8 Mbit 1M x 8 EPROM numbered 27C801 is a 27C080),
// in the order --chip=list writes them. A run for an alias is the run for
// its part, which the listing names.
struct ChipAlias {
    const char* name;  // the number, as --chip=list gives it
    const char* part;  // the name of the row whose image it has
};
constexpr std::size_t CHIP_ALIAS_COUNT = 17;
extern const ChipAlias CHIP_ALIASES[CHIP_ALIAS_COUNT];

// The row of the part number text names, itself or by an alias, or nullptr
// for none. The rule, on the text as given, every letter in either case:
//   text    := prefix number suffix [ '@' package ]
//   prefix  := { letter }          a maker's prefix (AT, M, SST, AM): ignored
//   number  := a row's or an alias's name, exactly, its letters in either case
//   suffix  := empty | ( letter | '-' ) { letter | digit | '-' }
//   package := letter { letter | digit | '-' }
// The suffix, a revision, speed or package (A, -15PU, -12, B-70-4C), and
// the package after '@' as programmers name it (27C256@DIP28), are
// ignored. So the prefix is every letter before the first other character,
// and a digit right after a name makes that name no match: 27C5120 is not a
// 27C512, nor 27160 a 2716, and a count before the part (2x28C16) is none.
// No name followed by a letter begins another name, so at most one matches.
const ChipPart* find_chip(const char* text);

// Several chips of one part side by side, one design over them all: the
// count before the part (2x28C16), its images together at most
// ROM_CAPACITY bytes. A count after the part (28C16x2) is a suffix.
//   text  := [ count ( 'x' | 'X' ) ] part       part as find_chip reads it
//   count := '2' | '3' | '4'
constexpr unsigned CHIP_MOST_COUNT = 4;
struct ChipChoice {
    const ChipPart* part;  // nullptr: the text is no part, or its count is refused
    unsigned count;        // chips of the part: 1 without a count
};
ChipChoice find_chips(const char* text);

// Writes the framed line of a --chip text that names no part, then
// fatal_stop's line: what of the text the rule above could not read (the
// characters from there on, after the prefix, number and suffix it did
// read; or the number, where no name matches it), and the three names of
// the table closest to its number. Control characters and any byte outside
// printable ASCII are shown as \xHH, a backslash as \\, and no more than
// the first CHIP_SHOWN_BYTES bytes of a text are shown ("..." for the rest).
// A text with a count before its part (a digit and 'x') is read from the
// part on; its count of other than 2 to 4 chips, or more than ROM_CAPACITY
// bytes of them, is the reason instead (find_chips). Returns EXIT_STOPPED.
constexpr std::size_t CHIP_SHOWN_BYTES = 40;
int stop_unknown_chip(platform::OutSink& err, const char* text);

// The value of --chip that asks for the table instead of a run: "list", in
// either case.
bool is_chip_list_request(const char* text);

// How the listing names the part ("EPROM: ..."): a part whose name is one
// of the classic types' as the classic type names it ("2732/2732A"), any
// other by its name as the table gives it ("27C512", "28C256").
const char* chip_listing_name(const ChipPart& part);

// The classic type whose image the part's equals (27C64 and 28C64: the
// 2764), or nullptr for a part larger than the classic types.
const EpromType* chip_classic_type(const ChipPart& part);

// ---- The chip of a run -----------------------------------------------------
// What the modules of a run ask of its chip, a --chip part or a classic
// type alike.

// Makes the run one for count chips of part: it in work.chip, the count in
// chip_count, one chip's bytes in eprom_size.
void choose_chip(WorkArea& work, const ChipPart& part, unsigned count = 1);

// The part of a --chip run; nullptr in a classic run, and for a chip field
// that names no row. Inline: the run's token store asks it of every token.
inline const ChipPart* run_chip(const WorkArea& work) {
    bool names_a_row = work.chip != NO_CHIP && work.chip <= CHIP_PART_COUNT;
    return names_a_row ? &CHIP_PARTS[work.chip - 1] : nullptr;
}

// The shape of a run's chip, as every module of the run needs it: asked
// once by each, after the type is chosen.
struct ChipShape {
    const ChipPart* part;    // the part of a --chip run (run_chip); nullptr in a classic run
    const EpromType* type;   // a classic run's type of eprom_size; nullptr for a size no type has
                             // and in a --chip run
    std::uint32_t bytes;     // the image's bytes: eprom_size
    std::uint32_t capacity;  // the most the image may have: ROM_CAPACITY in a --chip run,
                             // CLASSIC_CAPACITY in a classic one; a larger eprom_size is
                             // software error 6, and nothing is evaluated or written for it
    unsigned word_bytes;     // bytes of a data word: 1, or 2 on a 16-bit part (low byte first)
    unsigned words;          // the addresses the inputs see: bytes / word_bytes
    unsigned outputs;        // data lines O0 .. O(outputs - 1): the part's width, else 8
    unsigned inputs;         // address inputs A0 .. A(inputs - 1): the part's, else the type's
                             // address lines; 0 for a size no type has
    const char* name;        // the chip as the checks' messages name it: the part as the table
                             // does ("27C512"), a type as its text does ("2732"); nullptr for a
                             // size no type has
    bool known;              // bytes is the chip's own size: the part's, or a type's
    unsigned chips;          // chips side by side (--chip=2x28C16), 1 in every other run: chip
                             // k holds the outputs O(outputs * k) .. O(outputs * k + outputs - 1)
    std::uint32_t image_bytes;  // the images of all of them, chip k's at k * bytes in rom_image
};

// The shape of the run's chip, from its chip field and eprom_size.
ChipShape chip_shape(const WorkArea& work);

// The hexadecimal digits of an address the inputs see, as the checks'
// reports write it: four, five on a chip of more than 64K addresses.
inline int address_digits(const ChipShape& shape) { return shape.words > 0x10000u ? 5 : 4; }

// The bits of a data word that output's value flips: output_bit (O0..O7)
// on a bytewide chip; bit n for On, n up to 15, on a 16-bit part, whose
// word is its low byte (O0..O7) at the even address and its high byte
// (O8..O15) behind it. 0 for an output that is no data line.
constexpr std::uint16_t data_bit(const ChipShape& shape, std::uint8_t output) {
    if (shape.outputs != 16) return output_bit(output);
    return output < 16 ? static_cast<std::uint16_t>(1u << output) : 0;
}

// The chip of a run of several that holds output, and the output's line on
// it (O9 of 2 x 28C16: chip 1, its O1); in a run of one chip, chip 0 and the
// output itself.
constexpr unsigned chip_of_output(const ChipShape& shape, std::uint8_t output) {
    return shape.chips > 1 ? output / shape.outputs : 0u;
}
constexpr std::uint8_t line_on_chip(const ChipShape& shape, std::uint8_t output) {
    return shape.chips > 1 ? static_cast<std::uint8_t>(output % shape.outputs) : output;
}

// Writes the table as --chip=list shows it: a heading line, then one line a
// part, its name, bytes, width, inputs, kind and the classic type of the
// same image; then, after an empty line, a heading line and one line an
// alias, its name and its part. Returns false when a write failed.
bool put_chip_list(platform::OutSink& out);
