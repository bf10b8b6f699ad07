// Output: the listing, the Intel HEX records and file, the raw binary file.
#include "output.h"

#include <cstdio>
#include <cstring>

#include "chips.h"
#include "streams.h"
#include "tokens.h"
#include "workarea.h"

using platform::OutSink;
using platform::put_text;

namespace {

// Tag: EPROM_TYPES. A --chip part as chip_listing_name names it; in a
// classic run a size no chip has is named "error!".
// Several chips of a part are named with their count: "2 x 28C16".
void put_type_name(OutSink& out, const ChipShape& shape) {
    const char* name = shape.type != nullptr ? shape.type->listing_name : "error!";
    if (shape.chips > 1) {
        char count[16];
        std::snprintf(count, sizeof count, "%u x ", shape.chips);
        put_text(out, count);
    }
    put_text(out, shape.part != nullptr ? chip_listing_name(*shape.part) : name);
    put_text(out, "\n");
}

}  // namespace

// Tag: TOKENS. The text of every token that prints as itself or as a pair.
const char* token_text(std::uint8_t token) {
    switch (token) {
    case TOK_NOT: return "!";
    case TOK_AND: return "&";
    case TOK_NAND: return "!&";
    case TOK_OPEN: return "(";
    case TOK_CLOSE: return ")";
    case TOK_FALSE: return "0";
    case TOK_TRUE: return "1";
    case TOK_ELSE: return ":";
    case TOK_IF: return "?";
    case TOK_XOR: return "^";
    case TOK_XNOR: return "!^";
    case TOK_OR: return "|";
    case TOK_NOR: return "!|";
    default: return nullptr;
    }
}

namespace {

// A byte that is no token: a space, the inverted question mark of code page
// 437, a space.
constexpr char UNKNOWN_TOKEN[] = {' ', static_cast<char>(0xA8), ' '};

void put_number(OutSink& out, const char* format, unsigned number) {
    char text[16];
    int n = std::snprintf(text, sizeof text, format, number);
    if (n > 0) out.write(text, static_cast<std::size_t>(n));
}

}  // namespace

void print_listing_head(const WorkArea& work, OutSink& out) {
    if (work.title_text[0] != '\0') {
        put_text(out, "\n   ");
        const void* end = std::memchr(work.title_text, '\0', TITLE_SIZE);
        std::size_t length =
            end != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(end) - work.title_text)
                : TITLE_SIZE;
        out.write(work.title_text, length);
    }
    put_text(out, "      EPROM: ");
    put_type_name(out, chip_shape(work));
}

void print_listing(const WorkArea& work, OutSink& out) {
    print_listing_head(work, out);

    const ConstTokenStore store = token_store(work);
    std::uint32_t position = 1;
    std::uint8_t previous = 0;
    const std::uint8_t highest = max_input_token(work);  // of the number tokens
    // Heads above the inputs' numbers: the outputs of several chips.
    const bool high_heads = chip_shape(work).chips > 1;
    // The walk also ends at the store's last index (1496 in the classic
    // store), so that a buffer without EXEC_END is never read beyond its end.
    while (position <= store.last_index) {
        std::uint8_t token = store.tokens[position++];
        if (token == EXEC_END) break;
        const bool before_assign =
            position <= store.last_index && store.tokens[position] == TOK_ASSIGN;
        if (high_heads && before_assign && head_output(token) >= 0) {
            put_number(out, "O%u = ", static_cast<unsigned>(head_output(token)));
            ++position;
        } else if (is_number_token(token, highest)) {
            if (before_assign) {
                put_number(out, "O%u = ", token);
                ++position;
            } else {
                put_number(out, "A%u", token);
            }
        } else if (token == TOK_EOS) {
            if (previous != TOK_EOS) put_text(out, " \n");
        } else if (const char* text = token_text(token)) {
            put_text(out, text);
        } else {
            out.write(UNKNOWN_TOKEN, sizeof UNKNOWN_TOKEN);
        }
        previous = token;
    }
    put_text(out, "\n");
}

void byte_to_hex(std::uint8_t value, char digits[2]) {
    auto digit = [](unsigned nibble) {
        return static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + (nibble - 10));
    };
    digits[0] = digit(value >> 4);
    digits[1] = digit(value & 0x0Fu);
}

void format_hex_record(const std::uint8_t* data, char* line, std::uint16_t address,
                       std::uint8_t count, std::uint16_t base) {
    char* p = line;
    *p++ = ':';
    if (count == 0) {
        std::memcpy(p, "00000001FF\r\n", 13);  // with its NUL
        return;
    }
    unsigned sum = count;
    byte_to_hex(count, p);
    p += 2;
    std::uint16_t field = address >= base ? static_cast<std::uint16_t>(address - base) : 0;
    std::uint8_t high = static_cast<std::uint8_t>(field >> 8);
    std::uint8_t low = static_cast<std::uint8_t>(field & 0xFF);
    sum += high + low;
    byte_to_hex(high, p);
    byte_to_hex(low, p + 2);
    p[4] = '0';
    p[5] = '0';
    p += 6;
    // The data are taken at the address itself, not at address - base.
    for (unsigned i = 0; i < count; ++i) {
        std::uint8_t byte = data[address + i];
        sum += byte;
        byte_to_hex(byte, p);
        p += 2;
    }
    byte_to_hex(static_cast<std::uint8_t>(0x100u - (sum & 0xFFu)), p);
    std::memcpy(p + 2, "\r\n", 3);
}

namespace {

constexpr std::size_t RECORD_LENGTH = HEX_LINE_SIZE - 1;  // without the NUL
constexpr std::size_t RECORDS_PER_BLOCK = 64;
constexpr std::size_t BLOCK_FILL = RECORDS_PER_BLOCK * RECORD_LENGTH;
// ":02000004", the segment, the checksum, CR LF.
constexpr std::size_t SEGMENT_RECORD_LENGTH = 17;

// Records are gathered into blocks, so the file is written in a few large
// writes rather than one call a line: a block goes out once it holds 64
// data records' worth, and the last one with the end record.
struct HexBlocks {
    OutSink& out;
    char block[BLOCK_FILL + HEX_LINE_SIZE + SEGMENT_RECORD_LENGTH];
    std::size_t fill = 0;
    bool ok = true;

    explicit HexBlocks(OutSink& sink) : out(sink) {}
    // Where the next record is built; room for one of any kind and its NUL.
    char* next() { return block + fill; }
    void added(std::size_t length) {
        fill += length;
        if (fill >= BLOCK_FILL) write_out();
    }
    void write_out() {
        ok = out.write(block, fill) && ok;
        fill = 0;
    }
};

// What an extended linear address record holds before its segment: two
// data bytes, address 0000, type 04. No NUL: the segment follows.
constexpr char SEGMENT_RECORD_START[] = {':', '0', '2', '0', '0', '0', '0', '0', '4'};

// The extended linear address record of a 64 KiB segment, CR LF and NUL.
void format_segment_record(char* line, std::uint16_t segment) {
    std::uint8_t high = static_cast<std::uint8_t>(segment >> 8);
    std::uint8_t low = static_cast<std::uint8_t>(segment & 0xFF);
    std::memcpy(line, SEGMENT_RECORD_START, sizeof SEGMENT_RECORD_START);
    byte_to_hex(high, line + 9);
    byte_to_hex(low, line + 11);
    byte_to_hex(static_cast<std::uint8_t>(0x100u - ((2u + 4u + high + low) & 0xFFu)), line + 13);
    std::memcpy(line + 15, "\r\n", 3);
}

// The data records of count bytes (64 KiB at most) from data, addressed
// from 0.
void add_data_records(HexBlocks& blocks, const std::uint8_t* data, std::uint32_t count) {
    for (std::uint32_t offset = 0; offset < count; offset += HEX_RECORD_BYTES) {
        format_hex_record(data, blocks.next(), static_cast<std::uint16_t>(offset), HEX_RECORD_BYTES,
                          0);
        blocks.added(RECORD_LENGTH);
    }
}

}  // namespace

bool write_hex_image(const std::uint8_t* image, std::uint32_t size, OutSink& hex) {
    HexBlocks blocks(hex);
    if (size <= HEX_SEGMENT_BYTES) {
        add_data_records(blocks, image, size);
    } else {
        for (std::uint32_t base = 0; base < size; base += HEX_SEGMENT_BYTES) {
            format_segment_record(blocks.next(), static_cast<std::uint16_t>(base >> 16));
            blocks.added(SEGMENT_RECORD_LENGTH);
            std::uint32_t left = size - base;
            add_data_records(blocks, image + base,
                             left < HEX_SEGMENT_BYTES ? left : HEX_SEGMENT_BYTES);
        }
    }
    // The end record's address field is 0000 whatever the data's address.
    format_hex_record(image, blocks.next(), 0, 0, 0);
    blocks.added(std::strlen(blocks.next()));
    blocks.write_out();
    return blocks.ok;
}

namespace {

// Chip's image in rom_image, never beyond the chip's capacity.
struct ImageSlice {
    const std::uint8_t* bytes;
    std::uint32_t size;
};

ImageSlice image_of_chip(const WorkArea& work, unsigned chip) {
    const std::uint32_t capacity = chip_shape(work).capacity;
    const std::uint64_t from = std::uint64_t{chip} * work.eprom_size;
    if (from >= capacity) return ImageSlice{work.rom_image, 0};
    const std::uint64_t room = capacity - from;
    const std::uint32_t size =
        work.eprom_size <= room ? work.eprom_size : static_cast<std::uint32_t>(room);
    return ImageSlice{work.rom_image + from, size};
}

}  // namespace

bool write_hex_file(const WorkArea& work, OutSink& hex, unsigned chip) {
    const ImageSlice slice = image_of_chip(work, chip);
    return write_hex_image(slice.bytes, slice.size, hex);
}

bool write_bin_file(const WorkArea& work, OutSink& bin, unsigned chip) {
    const ImageSlice slice = image_of_chip(work, chip);
    return bin.write(slice.bytes, slice.size);
}
