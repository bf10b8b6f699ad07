// Output: the listing, the Intel HEX records and file, the raw binary file.
#include "output.h"

#include <cstdio>
#include <cstring>

#include "streams.h"
#include "tokens.h"
#include "workarea.h"

using platform::OutSink;
using platform::put_text;

namespace {

// Tag: EPROM_TYPES. A size no chip has is named "error!".
void put_type_name(OutSink& out, std::uint16_t eprom_size) {
    const EpromType* type = eprom_type_of_size(eprom_size);
    put_text(out, type != nullptr ? type->listing_name : "error!");
    put_text(out, "\n");
}

// Tag: TOKENS. The text of every token that prints as itself or as a pair;
// nullptr for numbers, TOK_EOS and values outside the token set.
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

// A byte that is no token: a space, the inverted question mark of code page
// 437, a space.
constexpr char UNKNOWN_TOKEN[] = {' ', static_cast<char>(0xA8), ' '};

void put_number(OutSink& out, const char* format, unsigned number) {
    char text[16];
    int n = std::snprintf(text, sizeof text, format, number);
    if (n > 0) out.write(text, static_cast<std::size_t>(n));
}

}  // namespace

void print_listing(const WorkArea& work, OutSink& out) {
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
    put_type_name(out, work.eprom_size);

    std::uint16_t position = 1;
    std::uint8_t previous = 0;
    // The walk also ends at index 1496, so that a buffer without EXEC_END is
    // never read beyond its end.
    while (position <= EXEC_LAST_INDEX) {
        std::uint8_t token = work.exec_buffer[position++];
        if (token == EXEC_END) break;
        if (is_number_token(token)) {
            if (position <= EXEC_LAST_INDEX && work.exec_buffer[position] == TOK_ASSIGN) {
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

// Records are gathered into blocks, so the file is written in a few large
// writes rather than one call a line.
constexpr std::size_t RECORD_LENGTH = HEX_LINE_SIZE - 1;  // without the NUL
constexpr std::size_t RECORDS_PER_BLOCK = 64;

}  // namespace

bool write_hex_file(const WorkArea& work, OutSink& hex) {
    char block[RECORDS_PER_BLOCK * RECORD_LENGTH + 1];
    std::size_t fill = 0;
    bool ok = true;
    unsigned limit = work.eprom_size <= ROM_CAPACITY ? work.eprom_size : ROM_CAPACITY;
    unsigned offset = 0;
    for (; offset < limit; offset += HEX_RECORD_BYTES) {
        format_hex_record(work.rom_image, block + fill, static_cast<std::uint16_t>(offset),
                          HEX_RECORD_BYTES, 0);
        fill += RECORD_LENGTH;
        if (fill == RECORDS_PER_BLOCK * RECORD_LENGTH) {
            ok = hex.write(block, fill) && ok;
            fill = 0;
        }
    }
    format_hex_record(work.rom_image, block + fill, static_cast<std::uint16_t>(offset), 0, 0);
    fill += std::strlen(block + fill);
    return hex.write(block, fill) && ok;
}

bool write_bin_file(const WorkArea& work, OutSink& bin) {
    std::size_t size = work.eprom_size <= ROM_CAPACITY ? work.eprom_size : ROM_CAPACITY;
    return bin.write(work.rom_image, size);
}
