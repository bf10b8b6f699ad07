// Chips: the parts table, the lookup of a part number, and --chip=list.
#include "chips.h"

#include <cstdio>
#include <cstring>

#include "messages.h"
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

// Tag: CHIPS. Each alias's size and width are its maker's: the 27E257 and
// 27SF256 are 32K x 8, the 28HC64 8K x 8, the 28HC256 32K x 8, the 27E512
// and 27SF512 64K x 8, the 27C1000, 27C1001 and 27SF010 128K x 8, the
// 27C2000, 27C2001 and 27SF020 256K x 8, the 27C4000 and 27C4001 512K x 8,
// the 27C801 and 27C8000 1M x 8, the 27C4002 256K x 16; each has the
// byte-wide (or, the 27C4002, word-wide) pinout of its part.
const ChipAlias CHIP_ALIASES[CHIP_ALIAS_COUNT] = {
    {"27E257", "27C256"},   {"27SF256", "27C256"}, {"28HC64", "28C64"},   {"28HC256", "28C256"},
    {"27E512", "27C512"},   {"27SF512", "27C512"}, {"27C1000", "27C010"}, {"27C1001", "27C010"},
    {"27SF010", "27C010"},  {"27C2000", "27C020"}, {"27C2001", "27C020"}, {"27SF020", "27C020"},
    {"27C4000", "27C040"},  {"27C4001", "27C040"}, {"27C801", "27C080"},  {"27C8000", "27C080"},
    {"27C4002", "27C4096"},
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

bool is_suffix_character(char c) { return is_letter(c) || platform::is_digit(c) || c == '-'; }

// How much of text, which follows a name, the suffix and package rule
// reads: the index of the first character it cannot take, which is the
// text's end when the rule takes it whole.
std::size_t suffix_length(const char* text) {
    std::size_t i = 0;
    if (is_letter(text[0]) || text[0] == '-') {
        while (is_suffix_character(text[i])) ++i;
    }
    if (text[i] == '@' && is_letter(text[i + 1])) {
        ++i;
        while (is_suffix_character(text[i])) ++i;
    }
    return i;
}

// The row named exactly name, which a name of the table is.
const ChipPart* row_named(const char* name) {
    for (const ChipPart& part : CHIP_PARTS) {
        if (std::strcmp(part.name, name) == 0) return &part;
    }
    return nullptr;
}

// The characters before the number: the maker's prefix, every letter.
std::size_t prefix_length(const char* text) {
    std::size_t i = 0;
    while (is_letter(text[i])) ++i;
    return i;
}

// How far the rule reads text with this name as its number: the index of
// the first character it cannot take; 0 when the number is not this name.
std::size_t reading_length(const char* text, std::size_t number_at, const char* name) {
    std::size_t length = matched_length(text + number_at, name);
    if (length == 0) return 0;
    std::size_t after = number_at + length;
    return after + suffix_length(text + after);
}

// Each name of the table, the rows' then the aliases', with its row.
template <class Visit>
void for_each_name(Visit visit) {
    for (const ChipPart& part : CHIP_PARTS) visit(part.name, &part);
    for (const ChipAlias& alias : CHIP_ALIASES) visit(alias.name, row_named(alias.part));
}

}  // namespace

const ChipPart* find_chip(const char* text) {
    const std::size_t number_at = prefix_length(text);
    const std::size_t whole = std::strlen(text);
    const ChipPart* found = nullptr;
    for_each_name([&](const char* name, const ChipPart* part) {
        const std::size_t length = reading_length(text, number_at, name);
        if (length != 0 && length == whole) found = part;
    });
    return found;
}

namespace {

// The characters of a count before the part: a digit and 'x'; 0 for none.
constexpr std::size_t COUNT_LENGTH = 2;
std::size_t count_length(const char* text) {
    const bool count = platform::is_digit(text[0]) && platform::upper(text[1]) == 'X';
    return count ? COUNT_LENGTH : 0;
}

// A count's chips of part fit: 2 to CHIP_MOST_COUNT of them, their images
// within ROM_CAPACITY bytes.
bool count_taken(unsigned count) { return count >= 2 && count <= CHIP_MOST_COUNT; }
bool count_fits(const ChipPart& part, unsigned count) {
    return std::uint64_t{part.bytes} * count <= ROM_CAPACITY;
}

}  // namespace

ChipChoice find_chips(const char* text) {
    const std::size_t counted = count_length(text);
    if (counted == 0) return ChipChoice{find_chip(text), 1};
    const unsigned count = static_cast<unsigned>(text[0] - '0');
    const ChipPart* part = find_chip(text + counted);
    const bool taken = part != nullptr && count_taken(count) && count_fits(*part, count);
    return ChipChoice{taken ? part : nullptr, count};
}

namespace {

// ---- The message of a name that is no part -----------------------------------------

// Writes at most CHIP_SHOWN_BYTES bytes of text: printable ASCII as it is,
// a backslash doubled, any other byte as \xHH; "..." for what is left out.
void put_shown(OutSink& out, const char* text, std::size_t size) {
    const std::size_t shown = size < CHIP_SHOWN_BYTES ? size : CHIP_SHOWN_BYTES;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char escaped[5];
        if (byte == '\\') {
            put_text(out, "\\\\");
        } else if (byte >= 0x20 && byte < 0x7F) {
            out.write(&text[i], 1);
        } else {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
            out.write(escaped, 4);
        }
    }
    if (shown < size) put_text(out, "...");
}

// Where the reading of a text that names no part stops: the name that
// reads it furthest (nullptr when none is its number) and the index of the
// first character not read.
struct Reading {
    const char* name;
    std::size_t stop;
};

Reading read_as_far_as_possible(const char* text, std::size_t number_at) {
    Reading reading{nullptr, number_at};
    for_each_name([&](const char* name, const ChipPart*) {
        std::size_t length = reading_length(text, number_at, name);
        if (length != 0 && (reading.name == nullptr || length > reading.stop)) {
            reading = Reading{name, length};
        }
    });
    return reading;
}

// The edit distance of two short texts, letters in either case, a swap of
// two neighbours one edit; b at most MAX_COMPARED characters are compared.
constexpr std::size_t MAX_COMPARED = 16;

unsigned edit_distance(const char* a, std::size_t a_size, const char* b, std::size_t b_size) {
    if (a_size > MAX_COMPARED) a_size = MAX_COMPARED;
    if (b_size > MAX_COMPARED) b_size = MAX_COMPARED;
    unsigned rows[3][MAX_COMPARED + 1];
    for (std::size_t j = 0; j <= b_size; ++j) rows[0][j] = static_cast<unsigned>(j);
    for (std::size_t i = 1; i <= a_size; ++i) {
        unsigned* row = rows[i % 3];
        const unsigned* up = rows[(i - 1) % 3];
        const unsigned* up2 = rows[(i + 1) % 3];
        row[0] = static_cast<unsigned>(i);
        for (std::size_t j = 1; j <= b_size; ++j) {
            const bool same = platform::upper(a[i - 1]) == platform::upper(b[j - 1]);
            unsigned best = up[j - 1] + (same ? 0u : 1u);
            if (up[j] + 1 < best) best = up[j] + 1;
            if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
            const bool swapped = i > 1 && j > 1 &&
                                 platform::upper(a[i - 1]) == platform::upper(b[j - 2]) &&
                                 platform::upper(a[i - 2]) == platform::upper(b[j - 1]);
            if (swapped && up2[j - 2] + 1 < best) best = up2[j - 2] + 1;
            row[j] = best;
        }
    }
    return rows[a_size % 3][b_size];
}

// The names of the table closest to a number: by edit distance, then by
// the difference in length, then in the table's order.
constexpr std::size_t CLOSEST_COUNT = 3;

struct Closest {
    const char* names[CLOSEST_COUNT];
    unsigned keys[CLOSEST_COUNT];
    std::size_t count;
};

void offer(Closest& closest, const char* name, unsigned key) {
    std::size_t at = closest.count;
    while (at > 0 && closest.keys[at - 1] > key) --at;
    if (at == CLOSEST_COUNT) return;
    std::size_t last = closest.count < CLOSEST_COUNT ? closest.count : CLOSEST_COUNT - 1;
    for (std::size_t i = last; i > at; --i) {
        closest.names[i] = closest.names[i - 1];
        closest.keys[i] = closest.keys[i - 1];
    }
    closest.names[at] = name;
    closest.keys[at] = key;
    if (closest.count < CLOSEST_COUNT) ++closest.count;
}

Closest closest_names(const char* number, std::size_t size) {
    Closest closest{};
    for_each_name([&](const char* name, const ChipPart*) {
        const std::size_t length = std::strlen(name);
        const std::size_t apart = length > size ? length - size : size - length;
        const unsigned key = edit_distance(number, size, name, length) * 64u +
                             static_cast<unsigned>(apart < 63 ? apart : 63);
        offer(closest, name, key);
    });
    return closest;
}

// The number a text gives: from its prefix's end, its letters and digits.
std::size_t number_length(const char* text) {
    std::size_t i = 0;
    while (is_letter(text[i]) || platform::is_digit(text[i])) ++i;
    return i;
}

void put_closest(OutSink& err, const char* number, std::size_t size) {
    const Closest closest = closest_names(number, size);
    put_text(err, framed::UNKNOWN_CHIP_CLOSEST);
    for (std::size_t i = 0; i < closest.count; ++i) {
        if (i != 0) put_text(err, ", ");
        put_text(err, closest.names[i]);
    }
    put_text(err, framed::UNKNOWN_CHIP_ALL);
}

// What of text, whose number is number characters at number_at, was not
// understood: from where the reading stops up to the end; or, where no name
// reads the number and what follows it is a suffix, the number alone.
void put_not_understood(OutSink& err, const char* text, std::size_t number_at, std::size_t number) {
    const std::size_t size = std::strlen(text);
    const Reading reading = read_as_far_as_possible(text, number_at);
    const std::size_t after = number_at + number;
    const bool suffix_after = text[after + suffix_length(text + after)] == '\0';
    const std::size_t end = reading.name == nullptr && suffix_after ? after : size;
    put_text(err, "\"");
    put_shown(err, text + reading.stop, end - reading.stop);
    put_text(err, "\"");
    if (reading.name == nullptr) {
        put_text(err, framed::UNKNOWN_CHIP_NO_PART);
        return;
    }
    put_text(err, framed::UNKNOWN_CHIP_AFTER);
    put_shown(err, text, reading.stop);
    put_text(err, framed::UNKNOWN_CHIP_NOT_READ);
}

}  // namespace

namespace {

// Why a count of chips of a part that the table has is refused: too many
// or too few chips, or more bytes than a run's images hold.
void put_count_refused(OutSink& err, const ChipPart& part, unsigned count) {
    if (!count_taken(count)) {
        put_text(err, framed::UNKNOWN_CHIP_COUNT);
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, framed::UNKNOWN_CHIP_TOO_LARGE, count,
                  static_cast<unsigned long>(part.bytes), static_cast<unsigned long>(ROM_CAPACITY));
    put_text(err, text);
}

}  // namespace

int stop_unknown_chip(OutSink& err, const char* text) {
    const std::size_t counted = count_length(text);
    const std::size_t number_at = counted + prefix_length(text + counted);
    const std::size_t number = number_length(text + number_at);
    const ChipPart* counted_part = counted != 0 ? find_chip(text + counted) : nullptr;
    put_text(err, framed::FRAME_OPEN);
    put_text(err, framed::UNKNOWN_CHIP);
    put_shown(err, text, std::strlen(text));
    put_text(err, ": ");
    if (counted_part != nullptr) {
        put_count_refused(err, *counted_part, static_cast<unsigned>(text[0] - '0'));
    } else if (number == 0) {
        put_text(err, framed::UNKNOWN_CHIP_NO_NUMBER);
    } else {
        put_not_understood(err, text, number_at, number);
        put_closest(err, text + number_at, number);
    }
    put_text(err, framed::FRAME_CLOSE);
    return fatal_stop(err);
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

// The aliases' columns: the alias, and the part whose image it has.
constexpr const char* ALIAS_HEADING = "\nAlias      Part\n";

bool put_alias_line(OutSink& out, const ChipAlias& alias) {
    char line[32];
    int n = std::snprintf(line, sizeof line, "%-10s %s\n", alias.name, alias.part);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof line) return false;
    return out.write(line, static_cast<std::size_t>(n));
}

}  // namespace

bool put_chip_list(OutSink& out) {
    bool written = put_text(out, LIST_HEADING);
    for (const ChipPart& part : CHIP_PARTS) written = put_chip_line(out, part) && written;
    written = put_text(out, ALIAS_HEADING) && written;
    for (const ChipAlias& alias : CHIP_ALIASES) written = put_alias_line(out, alias) && written;
    return written;
}

void choose_chip(WorkArea& work, const ChipPart& part, unsigned count) {
    work.chip = static_cast<std::uint8_t>(&part - CHIP_PARTS + 1);
    work.chip_count = static_cast<std::uint8_t>(count);
    work.eprom_size = part.bytes;
}

namespace {

void take_part(ChipShape& shape, const ChipPart& part, unsigned count) {
    shape.chips = count > 1 ? count : 1u;
    shape.capacity = ROM_CAPACITY;
    shape.word_bytes = part.width / 8u;
    shape.outputs = part.width;
    shape.inputs = part.inputs;
    shape.name = part.name;
    shape.known = shape.bytes == part.bytes;
}

// Tag: EPROM_TYPES. A classic chip is named as its type text names it.
void take_type(ChipShape& shape, const EpromType* type) {
    shape.chips = 1;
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
        take_part(shape, *shape.part, work.chip_count);
    } else {
        shape.type = eprom_type_of_size(shape.bytes);
        take_type(shape, shape.type);
    }
    shape.words = shape.bytes / shape.word_bytes;
    shape.image_bytes = shape.bytes * shape.chips;
    return shape;
}
