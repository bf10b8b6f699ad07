// Checks on the products of a whole run: the HEX text against the image, the
// listing's layout, and the listing read back as an equation file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "tokens.h"
#include "workarea.h"

namespace harness {

inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case is not what the writer produces
}

inline int hex_byte(const char* p) {
    int high = hex_digit(p[0]), low = hex_digit(p[1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The record ":LLAAAATT<data>CC" CR LF at p, its count, address, type and
// data bytes read and its checksum checked; false when it is not one.
inline bool read_record(const char* p, int count, unsigned address, int type,
                        const std::uint8_t* data) {
    if (p[0] != ':' || hex_byte(p + 1) != count || hex_byte(p + 3) != int(address >> 8) ||
        hex_byte(p + 5) != int(address & 0xFF) || hex_byte(p + 7) != type) {
        return false;
    }
    unsigned sum = unsigned(count) + (address >> 8) + (address & 0xFF) + unsigned(type);
    for (int i = 0; i < count; ++i) {
        if (hex_byte(p + 9 + 2 * i) != data[i]) return false;
        sum += data[i];
    }
    const char* end = p + 9 + 2 * count;
    return hex_byte(end) == int((0x100 - (sum & 0xFF)) & 0xFF) && end[2] == '\r' && end[3] == '\n';
}

// True when text is exactly the HEX file of image[0..size): full 32-byte
// data records at ascending addresses with right checksums, CR LF after
// every line, the end-of-file record last and nothing after it. Above
// 64 KiB every 64 KiB segment, the first included, begins with its extended
// linear address record (type 04, the segment's number), and its data
// records are addressed within it.
inline bool hex_file_matches(const char* text, std::size_t length, const std::uint8_t* image,
                             std::size_t size) {
    constexpr std::size_t LINE = 77, SEGMENT_LINE = 17, SEGMENT = 0x10000;
    const bool segmented = size > SEGMENT;
    const std::size_t segments = segmented ? (size + SEGMENT - 1) / SEGMENT : 0;
    if (length != size / 32 * LINE + segments * SEGMENT_LINE + 13) return false;
    const char* p = text;
    for (std::size_t address = 0; address < size; address += 32, p += LINE) {
        if (segmented && address % SEGMENT == 0) {
            const std::uint8_t number[2] = {std::uint8_t(address >> 24),
                                            std::uint8_t(address >> 16)};
            if (!read_record(p, 2, 0, 4, number)) return false;
            p += SEGMENT_LINE;
        }
        if (!read_record(p, 32, unsigned(address % SEGMENT), 0, image + address)) return false;
    }
    return std::memcmp(p, ":00000001FF\r\n", 13) == 0;
}

// Length of the listing's head (the title and the EPROM line) when the
// listing begins as it must for this work area, else 0.
inline std::size_t listing_head_length(const WorkArea& work, const char* listing,
                                       std::size_t length) {
    std::size_t at = 0;
    if (work.title_text[0] != '\0') {
        std::size_t title = std::strlen(work.title_text);
        if (length < 4 + title || std::memcmp(listing, "\n   ", 4) != 0 ||
            std::memcmp(listing + 4, work.title_text, title) != 0) {
            return 0;
        }
        at = 4 + title;
    }
    // Tag: EPROM_TYPES. The listing names the chip as the one table does.
    const EpromType* type = eprom_type_of_size(work.eprom_size);
    if (type == nullptr) return 0;
    for (const char* piece : {"      EPROM: ", type->listing_name, "\n"}) {
        std::size_t n = std::strlen(piece);
        if (length < at + n || std::memcmp(listing + at, piece, n) != 0) return 0;
        at += n;
    }
    return at;
}

// The longest line, its line end included, of text[0..length).
inline std::size_t longest_line(const char* text, std::size_t length) {
    std::size_t longest = 0, current = 0;
    for (std::size_t i = 0; i < length; ++i) {
        ++current;
        if (text[i] == '\n') {
            if (current > longest) longest = current;
            current = 0;
        }
    }
    return current > longest ? current : longest;
}

// Operator classes in the order in which they bind: AND, XOR, OR.
inline int operator_class(std::uint8_t token) {
    switch (token) {
    case TOK_AND:
    case TOK_NAND: return 1;
    case TOK_XOR:
    case TOK_XNOR: return 2;
    case TOK_OR:
    case TOK_NOR: return 3;
    default: return 0;
    }
}

// The one shape whose listing does not read back as the same tokens. A group
// that the translator opens itself records AND at its level, not the
// operator that opened it, so in "A1 | A2 ^ A3 & A4" the AND joins the group
// opened by the XOR: OR ( A2 XOR A3 AND A4 ), evaluated left to right as
// (A2 ^ A3) & A4. The listing prints that as "A1|(A2^A3&A4)"; read back, the
// parentheses are explicit, their XOR is recorded, and the AND after it
// opens a group of its own. The same holds for the group put around a then
// part that goes on after its first group. Looks, in the statements from
// index 1, for a group whose second operator at its own depth follows a
// plain operand and binds tighter than its first, with no ')', '?' or ':'
// of that depth between them: a group written from '(' never holds that.
inline bool has_regrouping_shape(const std::uint8_t* buffer, std::size_t end) {
    constexpr int DEPTHS = 64;
    constexpr int NOT_TRACKED = -1;
    int first[DEPTHS];  // class of the first operator at each depth, 0 before it
    int depth = 0;
    first[0] = NOT_TRACKED;
    bool after_group = false;
    for (std::size_t i = 1; i < end; ++i) {
        std::uint8_t t = buffer[i];
        bool closes = false;
        if (i + 1 < end && t <= MAX_NUMBER && buffer[i + 1] == TOK_ASSIGN) {
            depth = 0;
            first[0] = NOT_TRACKED;
            ++i;
        } else if (t == TOK_OPEN) {
            if (depth + 1 >= DEPTHS) return false;
            first[++depth] = 0;
        } else if (t == TOK_CLOSE) {
            if (depth > 0) --depth;
            if (first[depth] > 0) first[depth] = NOT_TRACKED;
            closes = true;
        } else if (t == TOK_IF || t == TOK_ELSE) {
            first[depth] = NOT_TRACKED;
        } else if (int c = operator_class(t)) {
            if (first[depth] == 0) {
                first[depth] = c;
            } else if (first[depth] > 0) {
                if (!after_group && c < first[depth]) return true;
                first[depth] = NOT_TRACKED;
            }
        }
        after_group = closes;
    }
    return false;
}

// A constant followed by a negated operator: "0 !&A1" is accepted, but the
// listing prints it as "0!&A1", and directly after a constant a '!' is
// refused. Such a listing line does not read back.
inline bool has_constant_before_negated_operator(const std::uint8_t* buffer, std::size_t end) {
    for (std::size_t i = 1; i + 1 < end; ++i) {
        bool constant = buffer[i] == TOK_FALSE || buffer[i] == TOK_TRUE;
        std::uint8_t next = buffer[i + 1];
        if (constant && (next == TOK_NAND || next == TOK_XNOR || next == TOK_NOR)) return true;
    }
    return false;
}

// A second, plain reading of a well-formed buffer: each tail applied left to
// right to the value so far, every operand evaluated (no skipping), so that
// the image can be checked against it.
struct Reference {
    const std::uint8_t* buffer;
    unsigned address;                         // of a data word
    std::size_t at;                           // next token
    std::uint8_t highest_input = MAX_NUMBER;  // CHIP_MAX_INPUT in a --chip run

    int input(std::uint8_t token) const { return int((address >> token) & 1u); }

    int operand() {
        std::uint8_t t = buffer[at++];
        if (t <= highest_input) return input(t);
        if (t == TOK_TRUE) return 1;
        if (t == TOK_FALSE) return 0;
        if (t == TOK_NOT) return 1 - operand();
        int value = expression();  // t is TOK_OPEN
        ++at;                      // its TOK_CLOSE
        return value;
    }

    int expression() {
        int value = operand();
        for (;;) {
            std::uint8_t t = buffer[at];
            if (t == TOK_CLOSE || t == TOK_EOS) return value;
            ++at;
            if (t == TOK_IF) {
                int then_part = operand();
                ++at;  // TOK_ELSE
                int else_part = operand();
                value = value == 1 ? then_part : else_part;
                continue;
            }
            int right = operand();
            switch (t) {
            case TOK_AND: value = value & right; break;
            case TOK_NAND: value = 1 - (value & right); break;
            case TOK_XOR: value = value ^ right; break;
            case TOK_XNOR: value = 1 - (value ^ right); break;
            case TOK_OR: value = value | right; break;
            default: value = 1 - (value | right); break;  // TOK_NOR
            }
        }
    }

    // The data word at the address, from the statements from index 1: bit n
    // output On, for the outputs below outputs (8 on a bytewide chip, whose
    // O8 and above change nothing, or 16).
    std::uint16_t word(unsigned outputs) {
        std::uint16_t result = 0xFFFF;
        at = 1;
        while (buffer[at] != EXEC_END) {
            std::uint8_t output = buffer[at];
            at += 2;  // the output number and TOK_ASSIGN
            int value = expression();
            ++at;  // TOK_EOS
            if (value == 0 && output < outputs) result = std::uint16_t(result & ~(1u << output));
        }
        return std::uint16_t(result & ((1u << outputs) - 1));
    }

    // The image byte at the address of a classic run.
    std::uint8_t byte() { return std::uint8_t(word(8)); }
};

}  // namespace harness
