// Declarations: the declaration lines and the values of matches.
#include "declarations.h"

namespace {

LineOutcome fault(EquationError code, std::size_t column) {
    return LineOutcome{false, code, column, NO_NAME};
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_blank(int c) { return c == ' ' || c == '\t'; }

int peek(const LineCursor& c) {
    return c.at < c.length ? static_cast<unsigned char>(c.text[c.at]) : -1;
}
int peek_at(const LineCursor& c, std::size_t ahead) {
    return c.at + ahead < c.length ? static_cast<unsigned char>(c.text[c.at + ahead]) : -1;
}

void skip_blanks(LineCursor& c) {
    while (is_blank(peek(c))) ++c.at;
}

// The line's meaningful end: its end, or a ';' that starts its comment.
bool at_end(LineCursor& c) {
    skip_blanks(c);
    return peek(c) < 0 || peek(c) == ';';
}

bool take(LineCursor& c, char expected) {
    skip_blanks(c);
    if (peek(c) != expected) return false;
    ++c.at;
    return true;
}

bool take_arrow(LineCursor& c) {
    skip_blanks(c);
    if (peek(c) != '=' || peek_at(c, 1) != '>') return false;
    c.at += 2;
    return true;
}

bool take_dots(LineCursor& c) {
    skip_blanks(c);
    if (peek(c) != '.' || peek_at(c, 1) != '.') return false;
    c.at += 2;
    return true;
}

// A word of name characters at the cursor (after blanks); its length, 0
// when none starts there.
std::size_t take_word(LineCursor& c, std::size_t& start) {
    skip_blanks(c);
    start = c.at;
    if (!is_name_start(peek(c))) return 0;
    while (is_name_char(peek(c))) ++c.at;
    return c.at - start;
}

// A line reference: 'A' or 'O' directly followed by a digit.
bool is_line_word(const char* text, std::size_t length) {
    char first = text[0];
    bool letter = first == 'A' || first == 'a' || first == 'O' || first == 'o';
    return letter && length >= 2 && is_digit(text[1]);
}

//   number := digits | '0x' hexdigits | '0b' binarydigits
// Numbers beyond 64 bits are malformed.
LineOutcome read_number(LineCursor& c, std::uint64_t& value) {
    skip_blanks(c);
    std::size_t start = c.at;
    if (!is_digit(peek(c))) return fault(ERR_BAD_VALUE, c.at);
    unsigned base = 10;
    if (peek(c) == '0' && (peek_at(c, 1) == 'x' || peek_at(c, 1) == 'X')) base = 16;
    if (peek(c) == '0' && (peek_at(c, 1) == 'b' || peek_at(c, 1) == 'B')) base = 2;
    if (base != 10) c.at += 2;
    value = 0;
    std::size_t digits = 0;
    for (;;) {
        int ch = peek(c);
        unsigned d = 99;
        if (is_digit(ch)) d = static_cast<unsigned>(ch - '0');
        if (ch >= 'a' && ch <= 'f') d = static_cast<unsigned>(ch - 'a' + 10);
        if (ch >= 'A' && ch <= 'F') d = static_cast<unsigned>(ch - 'A' + 10);
        if (d >= base) break;
        if (value > (~std::uint64_t{0} - d) / base) return fault(ERR_BAD_VALUE, start);
        value = value * base + d;
        ++digits;
        ++c.at;
    }
    if (digits == 0 || is_name_char(peek(c))) return fault(ERR_BAD_VALUE, c.at);
    return LINE_OK;
}

bool fits(std::uint64_t value, unsigned width) { return width >= 64 || (value >> width) == 0; }

//   item := number [ '..' number ]
LineOutcome read_item(LineCursor& c, unsigned width, std::uint32_t& lo, std::uint32_t& hi) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    skip_blanks(c);
    std::size_t start = c.at;
    LineOutcome r = read_number(c, a);
    if (!r.ok) return r;
    if (!fits(a, width)) return fault(ERR_VALUE_TOO_WIDE, start);
    b = a;
    if (take_dots(c)) {
        skip_blanks(c);
        std::size_t second = c.at;
        r = read_number(c, b);
        if (!r.ok) return r;
        if (!fits(b, width)) return fault(ERR_VALUE_TOO_WIDE, second);
        if (b < a) return fault(ERR_BAD_VALUE, second);
    }
    lo = static_cast<std::uint32_t>(a);
    hi = static_cast<std::uint32_t>(b);
    return LINE_OK;
}

// '[' item { ',' item } ']', the '[' taken.
LineOutcome read_list(LineCursor& c, unsigned width, ValueSet& values) {
    values.count = 0;
    for (;;) {
        if (values.count >= VALUE_ITEMS) return fault(ERR_NAMES_FULL, c.at);
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        LineOutcome r = read_item(c, width, lo, hi);
        if (!r.ok) return r;
        values.lo[values.count] = lo;
        values.hi[values.count] = hi;
        ++values.count;
        if (take(c, ']')) return LINE_OK;
        if (!take(c, ',')) return fault(ERR_BAD_VALUE, c.at);
    }
}

// A new name at the cursor: a word that is no keyword, no line reference,
// not declared yet and not too long.
LineOutcome read_new_name(LineCursor& c, const NameTable& table, std::size_t& start,
                          std::size_t& length) {
    length = take_word(c, start);
    if (length == 0) return fault(ERR_BAD_DECLARATION, c.at);
    const char* word = c.text + start;
    if (is_line_word(word, length)) return fault(ERR_BAD_DECLARATION, start);
    if (length == 1 && (word[0] == 'A' || word[0] == 'a' || word[0] == 'O' || word[0] == 'o'))
        return fault(ERR_BAD_DECLARATION, start);
    if (keyword_of(word, length) != Keyword::NONE) return fault(ERR_RESERVED_WORD, start);
    if (length > NAME_CHARS) return fault(ERR_NAME_TOO_LONG, start + NAME_CHARS);
    if (find_name(table, word, length) != NO_NAME) return fault(ERR_NAME_TAKEN, start);
    return LINE_OK;
}

// A line reference at the cursor: sets output and number.
LineOutcome read_line(LineCursor& c, const LineLimits& limits, bool& output, std::uint8_t& number) {
    skip_blanks(c);
    std::size_t start = c.at;
    int letter = peek(c);
    output = letter == 'O' || letter == 'o';
    if (!output && letter != 'A' && letter != 'a') return fault(ERR_BAD_DECLARATION, c.at);
    ++c.at;
    if (!is_digit(peek(c))) return fault(ERR_NON_DIGIT, c.at);
    unsigned n = 0;
    while (is_digit(peek(c))) {
        n = n * 10 + static_cast<unsigned>(peek(c) - '0');
        unsigned highest = output ? limits.max_output : limits.max_input;
        if (n > highest) return fault(ERR_NUMBER_TOO_LARGE, c.at);
        ++c.at;
    }
    if (is_name_char(peek(c))) return fault(ERR_ILLEGAL_CHARACTER, c.at);
    (void)start;
    number = static_cast<std::uint8_t>(n);
    return LINE_OK;
}

LineOutcome expect_end(LineCursor& c) {
    return at_end(c) ? LINE_OK : fault(ERR_BAD_DECLARATION, c.at);
}

// A declared name at the cursor, of one of the kinds wanted.
LineOutcome read_known_name(LineCursor& c, NameTable& table, std::uint16_t& index) {
    std::size_t start = 0;
    std::size_t length = take_word(c, start);
    if (length == 0) return fault(ERR_BAD_DECLARATION, c.at);
    index = find_name(table, c.text + start, length);
    if (index != NO_NAME) {
        table.names[index].used = true;
        return LINE_OK;
    }
    LineOutcome r = fault(ERR_UNKNOWN_NAME, start);
    r.closest = closest_name(table, c.text + start, length);
    return r;
}

// The lines from line a to line b, in that order, appended to the field.
bool append_range(Name& field, std::uint8_t a, std::uint8_t b) {
    int step = a <= b ? 1 : -1;
    for (int n = a;; n += step) {
        if (field.width >= FIELD_WIDTH) return false;
        field.lines[field.width++] = static_cast<std::uint8_t>(n);
        if (n == b) return true;
    }
}

// One member of a field's list: a line, a range of lines, or an input name.
LineOutcome read_member(LineCursor& c, NameTable& table, const LineLimits& limits, Name& field,
                        bool& outputs) {
    skip_blanks(c);
    std::size_t start = c.at;
    std::size_t word_start = 0;
    LineCursor probe = c;
    std::size_t length = take_word(probe, word_start);
    if (length > 0 && !is_line_word(c.text + word_start, length)) {
        std::uint16_t index = NO_NAME;
        LineOutcome r = read_known_name(c, table, index);
        if (!r.ok) return r;
        const Name& n = table.names[index];
        if (n.kind != NameKind::INPUT) return fault(ERR_BAD_DECLARATION, start);
        if (field.width >= FIELD_WIDTH) return fault(ERR_NAMES_FULL, start);
        if (n.active_low) field.negated |= std::uint64_t{1} << field.width;
        field.lines[field.width++] = n.line;
        return LINE_OK;
    }
    bool output = false;
    std::uint8_t a = 0;
    LineOutcome r = read_line(c, limits, output, a);
    if (!r.ok) return r;
    if (field.width > 0 && output != outputs) return fault(ERR_BAD_DECLARATION, start);
    outputs = output;
    std::uint8_t b = a;
    if (take_dots(c)) {
        skip_blanks(c);
        std::size_t second = c.at;
        bool output_b = false;
        r = read_line(c, limits, output_b, b);
        if (!r.ok) return r;
        if (output_b != output) return fault(ERR_BAD_DECLARATION, second);
    }
    if (!append_range(field, a, b)) return fault(ERR_NAMES_FULL, start);
    return LINE_OK;
}

// A field's lines must be distinct, and an input field is at most 20 wide.
LineOutcome check_field(const Name& field, std::size_t column) {
    for (unsigned i = 0; i < field.width; ++i) {
        for (unsigned j = i + 1; j < field.width; ++j) {
            if (field.lines[i] == field.lines[j]) return fault(ERR_NAME_TAKEN, column);
        }
    }
    if (!field.output_field && field.width > NAMED_INPUTS) return fault(ERR_NAMES_FULL, column);
    return LINE_OK;
}

}  // namespace

LineOutcome read_value(LineCursor& cursor, unsigned width, ValueSet& values) {
    if (cursor.at < cursor.length && cursor.text[cursor.at] == '[') {
        ++cursor.at;
        return read_list(cursor, width, values);
    }
    values.count = 1;
    return read_item(cursor, width, values.lo[0], values.hi[0]);
}

LineOutcome read_pin(LineCursor& cursor, NameTable& table, const LineLimits& limits,
                     std::uint32_t source_line) {
    bool output = false;
    std::uint8_t number = 0;
    skip_blanks(cursor);
    std::size_t line_column = cursor.at;
    LineOutcome r = read_line(cursor, limits, output, number);
    if (!r.ok) return r;
    if (!take(cursor, '=')) return fault(ERR_BAD_DECLARATION, cursor.at);
    bool low = take(cursor, '!');
    std::size_t start = 0;
    std::size_t length = 0;
    r = read_new_name(cursor, table, start, length);
    if (!r.ok) return r;
    if (!at_end(cursor)) return fault(ERR_BAD_DECLARATION, cursor.at);
    bool named = output ? output_line_name(table, number) != nullptr
                        : input_line_name(table, number) != nullptr;
    if (named) return fault(ERR_NAME_TAKEN, line_column);
    std::uint16_t index = add_name(table, cursor.text + start, length,
                                   output ? NameKind::OUTPUT : NameKind::INPUT, source_line);
    if (index == NO_NAME) return fault(ERR_NAMES_FULL, start);
    table.names[index].line = number;
    table.names[index].active_low = low;
    name_line(table, index);
    return LINE_OK;
}

LineOutcome read_field(LineCursor& cursor, NameTable& table, const LineLimits& limits,
                       std::uint32_t source_line) {
    std::size_t start = 0;
    std::size_t length = 0;
    LineOutcome r = read_new_name(cursor, table, start, length);
    if (!r.ok) return r;
    if (!take(cursor, '=') || !take(cursor, '[')) return fault(ERR_BAD_DECLARATION, cursor.at);
    Name field{};
    bool outputs = false;
    for (;;) {
        r = read_member(cursor, table, limits, field, outputs);
        if (!r.ok) return r;
        if (take(cursor, ']')) break;
        if (!take(cursor, ',')) return fault(ERR_BAD_DECLARATION, cursor.at);
    }
    field.output_field = outputs;
    r = check_field(field, start);
    if (!r.ok) return r;
    r = expect_end(cursor);
    if (!r.ok) return r;
    std::uint16_t index =
        add_name(table, cursor.text + start, length, NameKind::FIELD, source_line);
    if (index == NO_NAME) return fault(ERR_NAMES_FULL, start);
    Name& stored = table.names[index];
    stored.output_field = field.output_field;
    stored.width = field.width;
    stored.negated = field.negated;
    for (unsigned i = 0; i < field.width; ++i) stored.lines[i] = field.lines[i];
    return LINE_OK;
}

namespace {

// One output of a table's list: an output name or an output line.
LineOutcome read_table_output(LineCursor& c, NameTable& table, const LineLimits& limits,
                              TableHead& head) {
    skip_blanks(c);
    std::size_t start = c.at;
    if (head.width >= FIELD_WIDTH) return fault(ERR_NAMES_FULL, start);
    std::size_t word_start = 0;
    LineCursor probe = c;
    std::size_t length = take_word(probe, word_start);
    if (length > 0 && is_line_word(c.text + word_start, length)) {
        bool output = false;
        std::uint8_t number = 0;
        LineOutcome r = read_line(c, limits, output, number);
        if (!r.ok) return r;
        if (!output) return fault(ERR_NOT_OUTPUT, start);
        head.outputs[head.width++] = number;
        return LINE_OK;
    }
    std::uint16_t index = NO_NAME;
    LineOutcome r = read_known_name(c, table, index);
    if (!r.ok) return r;
    const Name& n = table.names[index];
    if (n.kind != NameKind::OUTPUT) return fault(ERR_NOT_OUTPUT, start);
    if (n.active_low) head.active_low |= std::uint64_t{1} << head.width;
    head.outputs[head.width++] = n.line;
    return LINE_OK;
}

// The outputs of a table: an output field, or a list of outputs.
LineOutcome read_table_outputs(LineCursor& c, NameTable& table, const LineLimits& limits,
                               TableHead& head) {
    bool bracketed = take(c, '[');
    LineCursor probe = c;
    std::size_t start = 0;
    std::size_t length = take_word(probe, start);
    std::uint16_t index = length > 0 ? find_name(table, c.text + start, length) : NO_NAME;
    if (!bracketed && index != NO_NAME && table.names[index].kind == NameKind::FIELD) {
        Name& field = table.names[index];
        if (!field.output_field) return fault(ERR_NOT_OUTPUT, start);
        field.used = true;
        c = probe;
        for (unsigned k = 0; k < field.width; ++k) {
            head.outputs[head.width++] = field.lines[k];
            const Name* named = output_line_name(table, field.lines[k]);
            if (named != nullptr && named->active_low) head.active_low |= std::uint64_t{1} << k;
        }
        return expect_end(c);
    }
    for (;;) {
        LineOutcome r = read_table_output(c, table, limits, head);
        if (!r.ok) return r;
        if (bracketed && take(c, ']')) break;
        if (!take(c, ',')) break;
    }
    return expect_end(c);
}

}  // namespace

LineOutcome read_table_head(LineCursor& cursor, NameTable& table, const LineLimits& limits,
                            TableHead& head) {
    head = TableHead{};
    skip_blanks(cursor);
    std::size_t start = cursor.at;
    std::uint16_t index = NO_NAME;
    LineOutcome r = read_known_name(cursor, table, index);
    if (!r.ok) return r;
    const Name& field = table.names[index];
    if (field.kind != NameKind::FIELD || field.output_field)
        return fault(ERR_BAD_DECLARATION, start);
    head.input = index;
    if (!take_arrow(cursor)) return fault(ERR_BAD_DECLARATION, cursor.at);
    r = read_table_outputs(cursor, table, limits, head);
    if (!r.ok) return r;
    for (unsigned i = 0; i < head.width; ++i) {
        for (unsigned j = i + 1; j < head.width; ++j) {
            if (head.outputs[i] == head.outputs[j]) return fault(ERR_NAME_TAKEN, start);
        }
    }
    return LINE_OK;
}

namespace {

// Whether lo..hi meets a row of the table already read.
bool named_before(const NameTable& table, std::uint32_t lo, std::uint32_t hi) {
    for (std::uint32_t i = 0; i < table.row_count; ++i) {
        if (lo <= table.rows[i].hi && table.rows[i].lo <= hi) return true;
    }
    return false;
}

// The values of a row: ELSE, a range, or a bracketed list.
LineOutcome read_row_values(LineCursor& c, unsigned in_width, ValueSet& values, bool& is_else) {
    skip_blanks(c);
    std::size_t start = 0;
    LineCursor probe = c;
    std::size_t length = take_word(probe, start);
    is_else = length > 0 && keyword_of(c.text + start, length) == Keyword::ELSE;
    if (is_else) {
        c = probe;
        values.count = 0;
        return LINE_OK;
    }
    return read_value(c, in_width, values);
}

}  // namespace

LineOutcome read_row(LineCursor& cursor, NameTable& table, unsigned in_width, unsigned out_width,
                     std::uint32_t source_line, RowKind& kind, std::uint64_t& else_value) {
    if (at_end(cursor)) {
        kind = RowKind::EMPTY;
        return LINE_OK;
    }
    std::size_t start = 0;
    LineCursor probe = cursor;
    std::size_t length = take_word(probe, start);
    if (length > 0 && keyword_of(cursor.text + start, length) == Keyword::END) {
        kind = RowKind::END;
        cursor = probe;
        return expect_end(cursor);
    }
    ValueSet values{};
    bool is_else = false;
    skip_blanks(cursor);
    std::size_t values_column = cursor.at;
    LineOutcome r = read_row_values(cursor, in_width, values, is_else);
    if (!r.ok) return r;
    if (!take_arrow(cursor)) return fault(ERR_BAD_DECLARATION, cursor.at);
    skip_blanks(cursor);
    std::size_t value_column = cursor.at;
    std::uint64_t value = 0;
    r = read_number(cursor, value);
    if (!r.ok) return r;
    if (!fits(value, out_width)) return fault(ERR_VALUE_TOO_WIDE, value_column);
    r = expect_end(cursor);
    if (!r.ok) return r;
    if (is_else) {
        kind = RowKind::ELSE_ROW;
        else_value = value;
        return LINE_OK;
    }
    kind = RowKind::ROW;
    for (std::size_t i = 0; i < values.count; ++i) {
        if (named_before(table, values.lo[i], values.hi[i]))
            return fault(ERR_VALUE_TWICE, values_column);
        if (table.row_count >= TABLE_ROWS) return fault(ERR_NAMES_FULL, values_column);
        table.rows[table.row_count++] = TableRow{values.lo[i], values.hi[i], value, source_line};
    }
    return LINE_OK;
}
