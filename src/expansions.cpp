// Expansions: matches and table outputs as minimal token sequences.
#include "expansions.h"

#include <vector>

#include "bits.h"
#include "minimize.h"
#include "tokens.h"

namespace {

using minimize::Cover;
using minimize::Cube;

// The length grows even when nothing is stored, so the same writers serve to measure an
// expression, and a null token pointer is fine while capacity is 0.
void put(TokenOut& out, std::uint8_t token) {
    if (out.length < out.capacity) out.tokens[out.length] = token;
    ++out.length;
}

// The line of minimiser input j: inputs count from the field's least
// significant member.
struct Lines {
    const Name& field;
    // In a field of width 4, input 0 is lines[3] and input 3 is lines[0].
    std::uint8_t line(unsigned j) const { return field.lines[field.width - 1u - j]; }
    bool member_negated(unsigned j) const {
        // Bit i of negated belongs to lines[i], so it needs the same reversal as the line itself.
        return ((field.negated >> (field.width - 1u - j)) & 1u) != 0;
    }
};

// One literal: the member asserted (positive) or not; an active-low member
// reads the negation of its line.
void put_literal(TokenOut& out, const Lines& lines, unsigned j, bool positive) {
    // The two signs cancel: an asserted active-low member and an unasserted active-high one need
    // TOK_NOT, the other two cases read the bare line.
    bool negated = positive == lines.member_negated(j);
    if (negated) put(out, TOK_NOT);
    put(out, lines.line(j));
}

void put_product(TokenOut& out, const Lines& lines, Cube c) {
    unsigned count = minimize::literal_count(c);
    if (count == 0) {
        put(out, TOK_TRUE);
        return;
    }
    // Evaluation runs strictly left to right, so without the group a | b & c would be taken as (a
    // | b) & c.
    if (count > 1) put(out, TOK_OPEN);
    bool first = true;
    for (unsigned j = 0; j < lines.field.width; ++j) {
        if (((c.used >> j) & 1u) == 0) continue;
        if (!first) put(out, TOK_AND);
        put_literal(out, lines, j, ((c.positive >> j) & 1u) != 0);
        first = false;
    }
    if (count > 1) put(out, TOK_CLOSE);
}

void put_sum(TokenOut& out, const Lines& lines, const Cover& cover) {
    if (cover.empty()) {
        put(out, TOK_FALSE);
        return;
    }
    for (std::size_t i = 0; i < cover.size(); ++i) {
        if (i > 0) put(out, TOK_OR);
        put_product(out, lines, cover[i]);
    }
}

// The negation of a sum: a constant flipped, a literal's sign changed, a
// group negated, a longer sum negated as one group.
void put_negated_sum(TokenOut& out, const Lines& lines, const Cover& cover) {
    if (cover.empty()) {
        put(out, TOK_TRUE);
        return;
    }
    if (cover.size() == 1 && minimize::literal_count(cover[0]) == 0) {
        put(out, TOK_FALSE);
        return;
    }
    // Flipping the sign here saves a TOK_NOT: the negation of a negated line is the bare line, not
    // two negations.
    if (cover.size() == 1 && minimize::literal_count(cover[0]) == 1) {
        const Cube c = cover[0];
        unsigned j = bits::lowest_bit(c.used);
        put_literal(out, lines, j, ((c.positive >> j) & 1u) == 0);
        return;
    }
    put(out, TOK_NOT);
    // At least two literals are left at this point, so put_product writes its own group and the
    // TOK_NOT before it covers the whole product.
    if (cover.size() == 1) {
        put_product(out, lines, cover[0]);
        return;
    }
    put(out, TOK_OPEN);
    put_sum(out, lines, cover);
    put(out, TOK_CLOSE);
}

// A dry run with capacity 0, through the same writers that later store the tokens, so the measured
// length cannot differ from the written one.
std::uint32_t measure(const Lines& lines, const Cover& cover, bool negated) {
    TokenOut count{nullptr, 0, 0};
    if (negated) {
        put_negated_sum(count, lines, cover);
    } else {
        put_sum(count, lines, cover);
    }
    return count.length;
}

}  // namespace

bool write_field_function(const FieldFunction& function, TokenOut& out) {
    const Name& field = *function.field;
    const unsigned inputs = field.width;
    const std::size_t words = bits::table_words(inputs);
    std::vector<std::uint64_t> off(words);
    bits::complement(function.words, words, bits::valid_bits(inputs), off.data());
    const Cover on_cover = minimize::minimal_cover(minimize::TableView{function.words, inputs});
    const Cover off_cover = minimize::minimal_cover(minimize::TableView{off.data(), inputs});
    const Lines lines{field};
    const std::uint32_t before = out.length;
    // On a tie the plain sum stays. For an active-high field of 4 lines matching all but 15, the
    // sum of four negated lines takes 11 tokens and the negated product 10, so the negation is
    // written; with 3 lines both take 8.
    if (measure(lines, off_cover, true) < measure(lines, on_cover, false)) {
        put_negated_sum(out, lines, off_cover);
    } else {
        put_sum(out, lines, on_cover);
    }
    // The second test catches a length that wrapped around. On false, out may hold the beginning
    // of the expression.
    return out.length <= out.capacity && out.length >= before;
}

void match_function(const Name& field, const ValueSet& values, std::uint64_t* words) {
    const std::size_t count = bits::table_words(field.width);
    for (std::size_t w = 0; w < count; ++w) words[w] = 0;
    for (std::size_t i = 0; i < values.count; ++i) {
        // Both ends are included, and overlapping ranges merely set a bit twice. The values must
        // lie within the field's width, or the write lands beyond words: value 70 is bit 6 of
        // words[1].
        for (std::uint64_t v = values.lo[i]; v <= values.hi[i]; ++v) {
            words[v / 64] |= std::uint64_t{1} << (v % 64);
        }
    }
}

namespace {

void set_level(std::uint64_t* words, std::uint64_t v, bool level) {
    const std::uint64_t bit = std::uint64_t{1} << (v % 64);
    words[v / 64] = level ? words[v / 64] | bit : words[v / 64] & ~bit;
}

}  // namespace

void table_function(const NameTable& table, const TableHead& head, unsigned k, bool has_else,
                    std::uint64_t else_value, std::uint64_t* words) {
    const Name& field = table.names[head.input];
    const std::uint64_t values = std::uint64_t{1} << field.width;
    // Output 0 is the top bit of a row's value: with a head of width 8, k = 0 shifts by 7. The
    // active_low mask is indexed by k itself.
    const unsigned shift = head.width - 1u - k;
    const bool low = ((head.active_low >> k) & 1u) != 0;
    const bool otherwise = has_else ? (((else_value >> shift) & 1u) != 0) != low : true;
    // The default goes in first, since the rows then overwrite their own values in either
    // direction; where rows overlap, the later one holds.
    for (std::uint64_t v = 0; v < values; ++v) set_level(words, v, otherwise);
    for (std::uint32_t r = 0; r < table.row_count; ++r) {
        const TableRow& row = table.rows[r];
        const bool level = (((row.value >> shift) & 1u) != 0) != low;
        for (std::uint64_t v = row.lo; v <= row.hi; ++v) set_level(words, v, level);
    }
}
