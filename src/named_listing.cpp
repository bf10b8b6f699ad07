// Named listing: declarations and statements in the names of the text.
#include "named_listing.h"

#include <cstdio>
#include <cstring>

#include "names.h"
#include "output.h"
#include "streams.h"
#include "tokens.h"
#include "workarea.h"

using platform::OutSink;
using platform::put_text;

namespace {

constexpr std::size_t LISTING_WIDTH = 79;
constexpr char INDENT[] = "     ";
constexpr std::size_t INDENT_WIDTH = sizeof INDENT - 1;

// One listing line being built, broken after an operator when it would
// pass LISTING_WIDTH.
class WrappedLine {
public:
    explicit WrappedLine(OutSink& out) : out_(out) {}

    // Appends a piece that may not be split; breakable: a line may end
    // after it.
    void piece(const char* text, bool breakable) {
        std::size_t n = std::strlen(text);
        if (length_ + n > LISTING_WIDTH && break_at_ > INDENT_WIDTH) wrap();
        if (length_ + n > sizeof text_) flush_whole();
        std::memcpy(text_ + length_, text, n);
        length_ += n;
        if (breakable) break_at_ = length_;
    }

    // Ends the line with its comment, if any: where the comment does not
    // fit beside it, the line breaks once more, and a comment that still
    // does not fit stands on a line of its own below.
    void finish(const char* comment) {
        const std::size_t room = comment[0] != '\0' ? std::strlen(comment) + 3 : 0;
        if (length_ + room > LISTING_WIDTH && break_at_ > INDENT_WIDTH) wrap();
        out_.write(text_, length_);
        if (room > 0) {
            put_text(out_, length_ + room > LISTING_WIDTH ? "\n     ; " : " ; ");
            put_text(out_, comment);
        }
        put_text(out_, "\n");
        length_ = 0;
        break_at_ = 0;
    }

private:
    // Writes the line up to its last break and carries the rest to an
    // indented line.
    void wrap() {
        out_.write(text_, break_at_);
        put_text(out_, "\n");
        std::size_t rest = length_ - break_at_;
        std::memmove(text_ + INDENT_WIDTH, text_ + break_at_, rest);
        std::memcpy(text_, INDENT, INDENT_WIDTH);
        length_ = INDENT_WIDTH + rest;
        break_at_ = 0;
    }

    // A piece with no break before it in a full line: written as it is.
    void flush_whole() {
        out_.write(text_, length_);
        length_ = 0;
        break_at_ = 0;
    }

    OutSink& out_;
    char text_[512] = {};
    std::size_t length_ = 0;
    std::size_t break_at_ = 0;
};

void line_text(char* text, std::size_t size, char letter, unsigned n) {
    std::snprintf(text, size, "%c%u", letter, n);
}

// An input line as the listing names it: its name, or "An"; an active-low
// name's line is the negation of the name.
void put_input(WrappedLine& line, const NameTable& names, unsigned n, bool negated) {
    const Name* name = input_line_name(names, n);
    char text[NAME_CHARS + 4];
    if (name == nullptr) {
        line_text(text, sizeof text, 'A', n);
        line.piece(negated ? "!" : "", false);
        line.piece(text, false);
        return;
    }
    bool shown_negated = negated != name->active_low;
    std::snprintf(text, sizeof text, "%s%s", shown_negated ? "!" : "", name->text);
    line.piece(text, false);
}

bool breaks_after(std::uint8_t token) {
    PostfixOp op;
    return infix_op(token, op) || token == TOK_IF || token == TOK_ELSE || token == TOK_OPEN;
}

// The tokens [from, to) of the store as an expression in names.
void put_expression(WrappedLine& line, const WorkArea& work, const std::uint8_t* tokens,
                    std::uint32_t from, std::uint32_t to) {
    const std::uint8_t highest = max_input_token(work);
    for (std::uint32_t i = from; i < to; ++i) {
        std::uint8_t token = tokens[i];
        bool negated_input =
            token == TOK_NOT && i + 1 < to && is_number_token(tokens[i + 1], highest);
        if (negated_input) {
            put_input(line, work.names, tokens[++i], true);
        } else if (is_number_token(token, highest)) {
            put_input(line, work.names, token, false);
        } else if (const char* text = token_text(token)) {
            line.piece(text, breaks_after(token));
        }
    }
}

// The comment of an output's statement: its name and polarity, and the
// table it came from.
void output_comment(const NameTable& names, unsigned output, char* text, std::size_t size) {
    text[0] = '\0';
    const Name* name = output_line_name(names, output);
    std::size_t n = 0;
    if (name != nullptr) {
        n = static_cast<std::size_t>(
            std::snprintf(text, size, "%s%s", name->text, name->active_low ? ", active low" : ""));
    }
    std::uint16_t table = output < NAMED_OUTPUTS ? names.table_input[output] : NO_NAME;
    if (table != NO_NAME && n < size) {
        std::snprintf(text + n, size - n, "%sfrom TABLE %s", n > 0 ? ", " : "",
                      names.names[table].text);
    }
}

// PIN An = [!]NAME, one line each, inputs then outputs, by line.
void put_pins(const NameTable& names, OutSink& out) {
    char text[NAME_CHARS + 24];
    auto put_pin = [&](char letter, unsigned n, const Name* name) {
        if (name == nullptr) return;
        std::snprintf(text, sizeof text, "PIN %c%u = %s%s\n", letter, n,
                      name->active_low ? "!" : "", name->text);
        put_text(out, text);
    };
    for (unsigned n = 0; n < NAMED_INPUTS; ++n) put_pin('A', n, input_line_name(names, n));
    for (unsigned n = 0; n < NAMED_OUTPUTS; ++n) put_pin('O', n, output_line_name(names, n));
}

// A field's members, runs of lines as ranges, active-low members by name.
void put_field(const NameTable& names, const Name& field, OutSink& out) {
    WrappedLine line(out);
    char text[NAME_CHARS + 24];
    std::snprintf(text, sizeof text, "FIELD %s = [", field.text);
    line.piece(text, false);
    const char letter = field.output_field ? 'O' : 'A';
    for (unsigned k = 0; k < field.width;) {
        unsigned end = k;
        while (end + 1 < field.width && ((field.negated >> end) & 3u) == 0 &&
               (field.lines[end + 1] + 1 == field.lines[end] ||
                field.lines[end] + 1 == field.lines[end + 1]) &&
               (end == k || (field.lines[end + 1] > field.lines[end]) ==
                                (field.lines[k + 1] > field.lines[k]))) {
            ++end;
        }
        const Name* member = field.output_field ? nullptr : input_line_name(names, field.lines[k]);
        if (((field.negated >> k) & 1u) != 0 && member != nullptr) {
            std::snprintf(text, sizeof text, "%s", member->text);
        } else if (end > k) {
            std::snprintf(text, sizeof text, "%c%u..%c%u", letter, field.lines[k], letter,
                          field.lines[end]);
        } else {
            line_text(text, sizeof text, letter, field.lines[k]);
        }
        line.piece(text, false);
        k = end + 1;
        line.piece(k < field.width ? ", " : "]", true);
    }
    line.finish("");
}

void put_let(const WorkArea& work, const Name& let, OutSink& out) {
    WrappedLine line(out);
    char text[NAME_CHARS + 16];
    std::snprintf(text, sizeof text, "LET %s = ", let.text);
    line.piece(text, true);
    put_expression(line, work, work.names.let_tokens, let.let_start,
                   let.let_start + let.let_length);
    line.finish("");
}

void put_declarations(const WorkArea& work, OutSink& out) {
    const NameTable& names = work.names;
    put_pins(names, out);
    for (std::uint16_t i = 0; i < names.count; ++i) {
        const Name& n = names.names[i];
        if (n.kind == NameKind::FIELD) put_field(names, n, out);
        if (n.kind == NameKind::LET) put_let(work, n, out);
    }
}

}  // namespace

void print_named_listing(const WorkArea& work, OutSink& out) {
    print_listing_head(work, out);
    put_declarations(work, out);
    const ConstTokenStore store = token_store(work);
    const std::uint8_t highest = max_output_token(work);
    std::uint32_t position = 1;
    WrappedLine line(out);
    char comment[2 * NAME_CHARS + 32];
    while (position + 1 <= store.last_index) {
        if (store.tokens[position] == EXEC_END) break;
        const int head = head_output(store.tokens[position]);
        if (head < 0 || head > highest || store.tokens[position + 1] != TOK_ASSIGN) {
            ++position;
            continue;
        }
        std::uint32_t end = position + 2;
        while (end <= store.last_index && store.tokens[end] != TOK_EOS &&
               store.tokens[end] != EXEC_END) {
            ++end;
        }
        const unsigned output = static_cast<unsigned>(head);
        char head_text[16];
        std::snprintf(head_text, sizeof head_text, "O%u = ", output);
        line.piece(head_text, true);
        put_expression(line, work, store.tokens, position + 2, end);
        output_comment(work.names, output, comment, sizeof comment);
        line.finish(comment);
        position = end + 1;
    }
    put_text(out, "\n");
}
