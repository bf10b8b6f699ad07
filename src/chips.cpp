// Chips: the parts table, the lookup of a part number, and --chip=list.
#include "chips.h"

#include <cstdio>
#include <cstring>

#include "streams.h"

using platform::OutSink;
using platform::put_text;

namespace {

constexpr ChipKind EPROM = ChipKind::EPROM;
constexpr ChipKind EEPROM = ChipKind::EEPROM;
constexpr ChipKind FLASH = ChipKind::FLASH;
constexpr std::uint32_t KIB = 1024;

}  // namespace

// Tag: CHIPS. The 27C and 28C parts of classic sizes have the classic
// types' images; the EEPROMs are written by the programmer as the EPROMs of
// their size are.
const ChipPart CHIP_PARTS[CHIP_PART_COUNT] = {
    {"2716", 2 * KIB, 8, 11, EPROM, 2048},      {"2732", 4 * KIB, 8, 12, EPROM, 4096},
    {"2764", 8 * KIB, 8, 13, EPROM, 8192},      {"27128", 16 * KIB, 8, 14, EPROM, 16384},
    {"27256", 32 * KIB, 8, 15, EPROM, 32768},   {"27C16", 2 * KIB, 8, 11, EPROM, 2048},
    {"27C32", 4 * KIB, 8, 12, EPROM, 4096},     {"27C64", 8 * KIB, 8, 13, EPROM, 8192},
    {"27C128", 16 * KIB, 8, 14, EPROM, 16384},  {"27C256", 32 * KIB, 8, 15, EPROM, 32768},
    {"28C16", 2 * KIB, 8, 11, EEPROM, 2048},    {"28C64", 8 * KIB, 8, 13, EEPROM, 8192},
    {"28C256", 32 * KIB, 8, 15, EEPROM, 32768}, {"27512", 64 * KIB, 8, 16, EPROM, 0},
    {"27C512", 64 * KIB, 8, 16, EPROM, 0},      {"27C010", 128 * KIB, 8, 17, EPROM, 0},
    {"27C020", 256 * KIB, 8, 18, EPROM, 0},     {"27C040", 512 * KIB, 8, 19, EPROM, 0},
    {"27C080", 1024 * KIB, 8, 20, EPROM, 0},    {"29F010", 128 * KIB, 8, 17, FLASH, 0},
    {"29F040", 512 * KIB, 8, 19, FLASH, 0},     {"39SF010", 128 * KIB, 8, 17, FLASH, 0},
    {"39SF020", 256 * KIB, 8, 18, FLASH, 0},    {"39SF040", 512 * KIB, 8, 19, FLASH, 0},
    {"27C1024", 128 * KIB, 16, 16, EPROM, 0},   {"27C2048", 256 * KIB, 16, 17, EPROM, 0},
    {"27C4096", 512 * KIB, 16, 18, EPROM, 0},
};

namespace {

bool is_letter(char c) { return platform::upper(c) >= 'A' && platform::upper(c) <= 'Z'; }

// The length of name when text begins with it, letters in either case; 0
// when it does not.
std::size_t matched_length(const char* text, const char* name) {
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (platform::upper(text[i]) != platform::upper(name[i])) return 0;
    }
    return i;
}

// The suffix rule: empty, or a letter or '-' then letters, digits and '-'.
bool is_suffix(const char* text) {
    if (*text == '\0') return true;
    if (!is_letter(*text) && *text != '-') return false;
    for (; *text != '\0'; ++text) {
        if (!is_letter(*text) && !platform::is_digit(*text) && *text != '-') return false;
    }
    return true;
}

}  // namespace

const ChipPart* find_chip(const char* text) {
    while (is_letter(*text)) ++text;
    for (const ChipPart& part : CHIP_PARTS) {
        std::size_t length = matched_length(text, part.name);
        if (length != 0 && is_suffix(text + length)) return &part;
    }
    return nullptr;
}

bool is_chip_list_request(const char* text) {
    std::size_t length = matched_length(text, "LIST");
    return length != 0 && text[length] == '\0';
}

const EpromType* chip_classic_type(const ChipPart& part) {
    return part.classic_bytes != 0 ? eprom_type_of_size(part.classic_bytes) : nullptr;
}

const char* chip_listing_name(const ChipPart& part) {
    const EpromType* type = chip_classic_type(part);
    // A classic type's text is its part number after a '/'.
    bool classic_name = type != nullptr && std::strcmp(type->text + 1, part.name) == 0;
    return classic_name ? type->listing_name : part.name;
}

namespace {

const char* kind_name(ChipKind kind) {
    switch (kind) {
    case ChipKind::EPROM: return "EPROM";
    case ChipKind::EEPROM: return "EEPROM";
    case ChipKind::FLASH: return "flash";
    }
    return "";
}

// The table's columns: part, bytes (right-aligned), width, inputs, kind,
// and the classic type whose image the part's equals.
constexpr const char* LIST_HEADING = "Part       Bytes  Width  Inputs    Kind    Same image as\n";

bool put_chip_line(OutSink& out, const ChipPart& part) {
    char inputs[12];
    std::snprintf(inputs, sizeof inputs, "A0..A%u", part.inputs - 1u);
    const EpromType* classic = chip_classic_type(part);
    char line[96];
    int n = std::snprintf(line, sizeof line, "%-8s %7lu  %-5u  %-8s  %-6s  %s", part.name,
                          static_cast<unsigned long>(part.bytes), static_cast<unsigned>(part.width),
                          inputs, kind_name(part.kind), classic != nullptr ? classic->text : "");
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof line) return false;
    // No blanks at the end of a line without a classic type.
    while (n > 0 && line[n - 1] == ' ') --n;
    line[n++] = '\n';
    return out.write(line, static_cast<std::size_t>(n));
}

}  // namespace

bool put_chip_list(OutSink& out) {
    bool written = put_text(out, LIST_HEADING);
    for (const ChipPart& part : CHIP_PARTS) written = put_chip_line(out, part) && written;
    return written;
}

void choose_chip(WorkArea& work, const ChipPart& part) {
    work.chip = static_cast<std::uint8_t>(&part - CHIP_PARTS + 1);
    work.eprom_size = part.bytes;
}

const ChipPart* run_chip(const WorkArea& work) {
    bool names_a_row = work.chip != NO_CHIP && work.chip <= CHIP_PART_COUNT;
    return names_a_row ? &CHIP_PARTS[work.chip - 1] : nullptr;
}

namespace {

void take_part(ChipShape& shape, const ChipPart& part) {
    shape.capacity = ROM_CAPACITY;
    shape.word_bytes = part.width / 8u;
    shape.outputs = part.width;
    shape.inputs = part.inputs;
    shape.name = part.name;
    shape.known = shape.bytes == part.bytes;
}

// Tag: EPROM_TYPES. A classic chip is named as its type text names it.
void take_type(ChipShape& shape, const EpromType* type) {
    shape.capacity = CLASSIC_CAPACITY;
    shape.word_bytes = 1;
    shape.outputs = 8;
    shape.inputs = type != nullptr ? type->address_lines : 0u;
    shape.name = type != nullptr ? type->text + 1 : nullptr;
    shape.known = type != nullptr;
}

}  // namespace

ChipShape chip_shape(const WorkArea& work) {
    ChipShape shape{};
    shape.part = run_chip(work);
    shape.bytes = work.eprom_size;
    if (shape.part != nullptr) {
        take_part(shape, *shape.part);
    } else {
        shape.type = eprom_type_of_size(shape.bytes);
        take_type(shape, shape.type);
    }
    shape.words = shape.bytes / shape.word_bytes;
    return shape;
}
