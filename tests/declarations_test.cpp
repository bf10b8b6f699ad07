// The declarations module: match values, fields and table rows read from
// a line, and where each fault is.
#include "declarations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

LineCursor cursor_of(const std::string& text) { return LineCursor{text.data(), text.size(), 0}; }

std::unique_ptr<NameTable> empty_table() {
    auto table = std::make_unique<NameTable>();
    clear_names(*table);
    return table;
}

constexpr LineLimits LIMITS{19, 15};

TEST(Declarations, MatchValues) {
    struct Case {
        std::string text;
        unsigned width;
        std::vector<std::uint32_t> ranges;  // lo, hi, lo, hi, ...
    };
    const Case cases[] = {
        {"0xD", 4, {13, 13}},
        {"13", 4, {13, 13}},
        {"0b1101", 4, {13, 13}},
        {"[0x8..0x9]", 4, {8, 9}},
        {"[0, 4, 8..9]", 4, {0, 0, 4, 4, 8, 9}},
        {"[ 1 .. 3 ,7]", 3, {1, 3, 7, 7}},
        {"0xFFFFF", 20, {0xFFFFF, 0xFFFFF}},
    };
    for (const Case& c : cases) {
        LineCursor cursor = cursor_of(c.text);
        ValueSet values{};
        LineOutcome r = read_value(cursor, c.width, values);
        ASSERT_TRUE(r.ok) << c.text;
        EXPECT_EQ(cursor.at, c.text.size()) << c.text;
        ASSERT_EQ(values.count * 2, c.ranges.size()) << c.text;
        for (std::size_t i = 0; i < values.count; ++i) {
            EXPECT_EQ(values.lo[i], c.ranges[2 * i]) << c.text;
            EXPECT_EQ(values.hi[i], c.ranges[2 * i + 1]) << c.text;
        }
    }
}

TEST(Declarations, FaultyValuesSayWhere) {
    struct Case {
        std::string text;
        unsigned width;
        EquationError code;
        std::size_t column;
    };
    const Case cases[] = {
        {"16", 4, ERR_VALUE_TOO_WIDE, 0},
        {"[1, 0x10]", 4, ERR_VALUE_TOO_WIDE, 4},
        {"0x", 4, ERR_BAD_VALUE, 2},
        {"0b102", 4, ERR_BAD_VALUE, 4},
        {"[3..1]", 4, ERR_BAD_VALUE, 4},
        {"[1 2]", 4, ERR_BAD_VALUE, 3},
        {"[1,", 4, ERR_BAD_VALUE, 3},
        {"x", 4, ERR_BAD_VALUE, 0},
        {"99999999999999999999999", 64, ERR_BAD_VALUE, 0},
    };
    for (const Case& c : cases) {
        LineCursor cursor = cursor_of(c.text);
        ValueSet values{};
        LineOutcome r = read_value(cursor, c.width, values);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.column, c.column) << c.text;
    }
}

TEST(Declarations, FieldsListTheirLinesMostSignificantFirst) {
    auto table = empty_table();
    std::string pin = " A9 = !E";
    LineCursor c = cursor_of(pin);
    ASSERT_TRUE(read_pin(c, *table, LIMITS, 1).ok);
    std::string field = " F = [A3..A1, E, A7, A10..A11] ; comment";
    c = cursor_of(field);
    ASSERT_TRUE(read_field(c, *table, LIMITS, 2).ok);
    const Name& f = table->names[find_name(*table, "F", 1)];
    const std::vector<unsigned> lines(f.lines, f.lines + f.width);
    EXPECT_EQ(lines, (std::vector<unsigned>{3, 2, 1, 9, 7, 10, 11}));
    EXPECT_EQ(f.negated, 1u << 3);  // E, active low
    EXPECT_FALSE(f.output_field);
    std::string outputs = " SEG = [O6..O0]";
    c = cursor_of(outputs);
    ASSERT_TRUE(read_field(c, *table, LIMITS, 3).ok);
    EXPECT_TRUE(table->names[find_name(*table, "SEG", 3)].output_field);
}

TEST(Declarations, FaultyDeclarationsSayWhere) {
    struct Case {
        std::string keyword;  // "PIN" or "FIELD"
        std::string text;
        EquationError code;
        std::size_t column;
    };
    const Case cases[] = {
        {"PIN", " A20 = X", ERR_NUMBER_TOO_LARGE, 3},
        {"PIN", " O16 = X", ERR_NUMBER_TOO_LARGE, 3},
        {"PIN", " A1 = X Y", ERR_BAD_DECLARATION, 8},
        {"PIN", " A1 = O1", ERR_BAD_DECLARATION, 6},
        {"PIN", " A1 = A", ERR_BAD_DECLARATION, 6},
        {"PIN", " A1 = else", ERR_RESERVED_WORD, 6},
        {"PIN", " B1 = X", ERR_BAD_DECLARATION, 1},
        {"FIELD", " F = [A1, O1]", ERR_BAD_DECLARATION, 10},
        {"FIELD", " F = [A1, A1]", ERR_NAME_TAKEN, 1},
        {"FIELD", " F = [A0..A20]", ERR_NUMBER_TOO_LARGE, 12},
        {"FIELD", " F = A1", ERR_BAD_DECLARATION, 5},
        {"FIELD", " F = [Q]", ERR_UNKNOWN_NAME, 6},
    };
    for (const Case& c : cases) {
        auto table = empty_table();
        LineCursor cursor = cursor_of(c.text);
        LineOutcome r = c.keyword == "PIN" ? read_pin(cursor, *table, LIMITS, 1)
                                           : read_field(cursor, *table, LIMITS, 1);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.column, c.column) << c.text;
    }
}

TEST(Declarations, TableRows) {
    auto table = empty_table();
    struct Case {
        std::string text;
        RowKind kind;
        bool ok;
    };
    const Case cases[] = {
        {"0x0 => 0x3F", RowKind::ROW, true},   {"  ", RowKind::EMPTY, true},
        {"; a comment", RowKind::EMPTY, true}, {"8..9 => 0b1111111 ; c", RowKind::ROW, true},
        {"[1, 3] => 0", RowKind::ROW, true},   {"else => 1", RowKind::ELSE_ROW, true},
        {"End", RowKind::END, true},           {"3 => 0x80", RowKind::ROW, false},
        {"9 => 1", RowKind::ROW, false},       {"2 0", RowKind::ROW, false},
        {"16 => 1", RowKind::ROW, false},      {"END x", RowKind::END, false},
    };
    for (const Case& c : cases) {
        LineCursor cursor = cursor_of(c.text);
        RowKind kind = RowKind::EMPTY;
        std::uint64_t else_value = 0;
        LineOutcome r = read_row(cursor, *table, 4, 7, 1, kind, else_value);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        if (r.ok) {
            EXPECT_EQ(kind, c.kind) << c.text;
        }
    }
    // 0, 8..9, 1 and 3 were named: 9 again is a value named twice.
    EXPECT_EQ(table->row_count, 4u);
}

}  // namespace
