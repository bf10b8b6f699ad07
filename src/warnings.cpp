// Warnings: the statements collected, the two readings compared, the lines written.
#include "warnings.h"

#include <cstdio>
#include <cstring>

#include "bitplanes.h"
#include "chips.h"
#include "evaluate.h"
#include "streams.h"
#include "tokens.h"
#include "usual_reading.h"
#include "workarea.h"

using platform::OutSink;

bool StatementCollector::keep(CollectedStatement& kept, const StatementRead& read) {
    char* room = room_ != nullptr ? room_ : line_room_;
    const std::size_t size = room_ != nullptr ? room_size_ : sizeof line_room_;
    const std::size_t longest = room_ != nullptr ? STATEMENT_CHARS : STATEMENT_TEXT_SIZE;
    if (read.length > longest || read.length > size - room_used_) return false;
    kept.output = read.output;
    kept.place = read.start.text;
    kept.offset = read.start.offset;
    kept.active_low = read.active_low;
    kept.let = NO_NAME;
    kept.length = static_cast<std::uint32_t>(read.length);
    kept.text = room + room_used_;
    std::memcpy(room + room_used_, read.text, read.length);
    room_used_ += read.length;
    return true;
}

void StatementCollector::statement(const StatementRead& read) {
    if (count_ >= STATEMENT_LIMIT || !keep(statements_[count_], read)) {
        complete_ = false;
        return;
    }
    ++count_;
}

void StatementCollector::let_read(std::uint16_t let, const StatementRead& read) {
    if (let_count_ >= LET_LIMIT || !keep(lets_[let_count_], read)) {
        complete_ = false;
        return;
    }
    lets_[let_count_++].let = let;
}

namespace {

// ---- The statements -------------------------------------------------------------------

// Both trees read the same inputs in the same order: the text is the one the
// buffer was translated from, as far as the inputs go.
bool same_inputs(const ExprTree& a, const ExprTree& b) {
    std::uint16_t i = 0, j = 0;
    for (;;) {
        while (i < a.count && a.node[i].kind != NodeKind::INPUT) ++i;
        while (j < b.count && b.node[j].kind != NodeKind::INPUT) ++j;
        if (i == a.count || j == b.count) return i == a.count && j == b.count;
        if (a.node[i].value != b.node[j].value) return false;
        ++i;
        ++j;
    }
}

std::uint32_t inputs_of(const ExprTree& tree) {
    std::uint32_t inputs = 0;
    for (std::uint16_t i = 0; i < tree.count; ++i) {
        if (tree.node[i].kind == NodeKind::INPUT) inputs |= std::uint32_t{1} << tree.node[i].value;
    }
    return inputs;
}

// Whether the report can read the run's chip: its own size, a whole
// number of blocks for the textbook readings' wide evaluation.
bool readable(const ChipShape& shape) {
    return shape.known && shape.bytes <= shape.capacity && shape.words % BLOCK_ADDRESSES == 0;
}

constexpr std::uint32_t NO_DIFFERENCE = 0xFFFFFFFFu;

// The textbook reading of a statement's or a LET's text into usual_tree:
// in a --chip run with its names, negated where its head is an
// active-low output's name.
bool read_text(const WorkArea& work, const CollectedStatement& statement, WarningStore& analysis) {
    ExprTree& tree = analysis.usual_tree;
    if (run_chip(work) == nullptr)
        return read_usual(statement.text, statement.length, tree, max_input_token(work));
    UsualNames names{work, analysis.span};
    if (!read_usual_named(statement.text, statement.length, tree, names)) return false;
    if (statement.active_low) tree.root = add_node(tree, NodeKind::NOT, 0, tree.root);
    return tree.root != NO_NODE;
}

// Reads the statement of the buffer after position into tool_tree and its
// text into usual_tree; false when either cannot be read or they do not
// match.
bool read_both(const WorkArea& work, const CollectedStatement& statement, std::uint32_t& position,
               WarningStore& analysis) {
    std::uint8_t output = 0;
    return read_tool_grouping(work, position, output, analysis.tool_tree) &&
           output == statement.output && read_text(work, statement, analysis) &&
           same_inputs(analysis.tool_tree, analysis.usual_tree);
}

// A LET's tokens into tool_tree and its text into usual_tree, as read_both.
bool read_let(const WorkArea& work, const CollectedStatement& let, WarningStore& analysis) {
    const NameTable& names = work.names;
    if (let.let >= names.count) return false;
    const Name& name = names.names[let.let];
    if (name.kind != NameKind::LET || name.let_length == 0 || name.let_length >= SPAN_ROOM)
        return false;
    std::memcpy(analysis.span + 1, names.let_tokens + name.let_start, name.let_length);
    return read_tool_expression(work, ConstTokenStore{analysis.span, name.let_length},
                                analysis.tool_tree) &&
           read_text(work, let, analysis) && same_inputs(analysis.tool_tree, analysis.usual_tree);
}

// The output of the buffer's statement after position comes from a table:
// it has no text of its own.
bool from_table(const WorkArea& work, std::uint32_t position) {
    const ConstTokenStore store = token_store(work);
    if (position >= store.last_index || run_chip(work) == nullptr) return false;
    const std::uint8_t output = store.tokens[position + 1];
    return output < NAMED_OUTPUTS && work.names.table_input[output] != NO_NAME;
}

void record_facts(StatementFacts& facts, const WarningStore& analysis) {
    facts.inputs = inputs_of(analysis.tool_tree);
    facts.plain_constant =
        analysis.tool_tree.node[analysis.tool_tree.root].kind == NodeKind::CONSTANT;
}

// A table's output: its facts from its tokens alone.
bool analyse_table_output(const WorkArea& work, std::uint32_t& position, WarningStore& analysis,
                          std::uint64_t offset) {
    if (analysis.count >= STATEMENT_LIMIT) return false;
    StatementFacts& facts = analysis.facts[analysis.count++];
    facts.place = TextPlace{0, 0};
    facts.offset = offset;
    facts.statement = NO_STATEMENT;
    facts.before = position;
    if (!read_tool_grouping(work, position, facts.output, analysis.tool_tree)) return false;
    record_facts(facts, analysis);
    return true;
}

// Pairs the statements collected with those of the buffer, in file order,
// and compiles the textbook readings of the data lines. False when they do
// not pair.
bool analyse_statements(const WorkArea& work, const ChipShape& shape,
                        const StatementCollector& statements, WarningStore& analysis) {
    analysis.count = 0;
    analysis.usual.length = 0;
    analysis.compared = 0;
    std::uint32_t position = 0;  // the token before the next statement
    std::uint64_t offset = 0;    // where the statement read last starts
    for (unsigned i = 0; i <= statements.count(); ++i) {
        while (from_table(work, position)) {
            if (!analyse_table_output(work, position, analysis, offset)) return false;
        }
        if (i == statements.count()) break;
        const CollectedStatement& statement = statements.at(i);
        if (analysis.count >= STATEMENT_LIMIT) return false;
        StatementFacts& facts = analysis.facts[analysis.count++];
        facts.output = statement.output;
        facts.place = statement.place;
        facts.offset = offset = statement.offset;
        facts.statement = i;
        facts.before = position;
        if (!read_both(work, statement, position, analysis)) return false;
        record_facts(facts, analysis);
        const std::uint16_t bit = data_bit(shape, statement.output);
        if (bit != 0) {
            if (!compile_tree(analysis.usual_tree, statement.output, analysis.usual)) return false;
            analysis.compared = static_cast<std::uint16_t>(analysis.compared | bit);
        }
    }
    // No statement of the buffer is left over.
    const ConstTokenStore store = token_store(work);
    return position + 1u == work.exec_index && position < store.last_index &&
           store.tokens[position + 1] == EXEC_END;
}

// Each LET's text read as its tokens are, before anything is written.
bool lets_readable(const WorkArea& work, const StatementCollector& statements,
                   WarningStore& analysis) {
    for (unsigned i = 0; i < statements.let_count(); ++i) {
        if (!read_let(work, statements.let_at(i), analysis)) return false;
    }
    return true;
}

// ---- The image ---------------------------------------------------------------------

// The data word at word index i of bytes: a byte, or a low and a high byte.
unsigned word_at(const std::uint8_t* bytes, unsigned i, unsigned word_bytes) {
    if (word_bytes == 1) return bytes[i];
    const std::size_t low = std::size_t{2} * i;
    return bytes[low] | (static_cast<unsigned>(bytes[low + 1]) << 8);
}

// The outputs of mask in every data word of a word of eight bytes (read by
// bytes_word, whatever the host's byte order).
std::uint64_t spread(unsigned mask, unsigned word_bytes) {
    return word_bytes == 1 ? (mask & 0xFFu) * 0x0101010101010101ull
                           : (mask & 0xFFFFu) * 0x0001000100010001ull;
}

// Records, for each output in wanted, the lowest address of the count data
// words of bytes (address first onwards) whose bit differs from the
// image's; returns the outputs found. Eight bytes are looked at together.
std::uint16_t record_differences(const WorkArea& work, const ChipShape& shape,
                                 const std::uint8_t* bytes, unsigned first, unsigned count,
                                 std::uint16_t wanted, std::uint32_t* at) {
    const unsigned wb = shape.word_bytes;
    const std::uint8_t* image = work.rom_image + static_cast<std::size_t>(first) * wb;
    std::uint64_t mask = spread(wanted, wb);
    unsigned found = 0;
    for (unsigned i = 0; i < count * wb; i += 8) {
        if (((bytes_word(bytes + i) ^ bytes_word(image + i)) & mask) == 0) continue;
        for (unsigned j = i / wb; j < (i + 8) / wb; ++j) {
            const unsigned differ =
                (word_at(bytes, j, wb) ^ word_at(image, j, wb)) & wanted & ~found;
            for (unsigned n = 0; n < 16; ++n) {
                if (differ & (1u << n)) at[n] = first + j;
            }
            found |= differ;
        }
        mask = spread(wanted & ~found, wb);
    }
    return static_cast<std::uint16_t>(found);
}

// The lowest address at which each compared output's image bit differs from
// its textbook reading.
void find_differences(const WorkArea& work, const ChipShape& shape, WarningStore& analysis) {
    for (std::uint32_t& first : analysis.first_difference) first = NO_DIFFERENCE;
    std::uint16_t found = 0;
    std::uint8_t block[2 * BLOCK_ADDRESSES];
    static_assert(BLOCK_ADDRESSES % 8 == 0, "blocks are looked at eight bytes at a time");
    for (unsigned at = 0; at < shape.words && found != analysis.compared; at += BLOCK_ADDRESSES) {
        std::memset(block, ERASED, sizeof block);
        evaluate_wide(analysis.usual, at, block, shape.word_bytes);
        const std::uint16_t wanted = static_cast<std::uint16_t>(analysis.compared & ~found);
        found = static_cast<std::uint16_t>(found | record_differences(work, shape, block, at,
                                                                      BLOCK_ADDRESSES, wanted,
                                                                      analysis.first_difference));
    }
}

// Bit n: output n has the same value at every address; its value in same_value.
std::uint16_t constant_outputs(const WorkArea& work, const ChipShape& shape,
                               std::uint16_t& same_value) {
    std::uint64_t all_set = ~0ull, any_set = 0;
    for (unsigned a = 0; a < work.eprom_size; a += 8) {
        std::uint64_t word = bytes_word(work.rom_image + a);
        all_set &= word;
        any_set |= word;
    }
    const unsigned bits = 8 * shape.word_bytes, lane = (1u << bits) - 1u;
    unsigned all = lane, any = 0;
    for (unsigned i = 0; i < 64 / bits; ++i) {
        all &= static_cast<unsigned>(all_set >> (bits * i)) & lane;
        any |= static_cast<unsigned>(any_set >> (bits * i)) & lane;
    }
    same_value = static_cast<std::uint16_t>(all);
    return static_cast<std::uint16_t>(~(all ^ any) & lane);
}

// Bit k: some data word changes when address line k alone changes, for the
// chip's address lines. A line whose step is less than eight bytes pairs
// words within a word of eight bytes.
std::uint32_t lines_depended_on(const WorkArea& work, const ChipShape& shape) {
    constexpr std::uint64_t LOW_HALVES[3] = {
        0x00FF00FF00FF00FFull,  // bytes 0, 2, 4, 6, against 1, 3, 5, 7
        0x0000FFFF0000FFFFull,  // bytes 0, 1, 4, 5, against 2, 3, 6, 7
        0x00000000FFFFFFFFull,  // bytes 0 to 3, against 4 to 7
    };
    // The lines of steps of 1, 2 and 4 bytes: A0..A2, or A0 and A1 of 16-bit words.
    const unsigned near_lines = shape.word_bytes == 1 ? 3u : 2u;
    const unsigned near_shift = shape.word_bytes == 1 ? 0u : 1u;  // LOW_HALVES of A0
    const unsigned near_all = (1u << near_lines) - 1u;
    std::uint32_t depended = 0;
    for (unsigned a = 0; a < work.eprom_size && (depended & near_all) != near_all; a += 8) {
        std::uint64_t word = bytes_word(work.rom_image + a);
        for (unsigned k = 0; k < near_lines; ++k) {
            const unsigned h = k + near_shift;
            if (((word ^ (word >> (8u << h))) & LOW_HALVES[h]) != 0) depended |= 1u << k;
        }
    }
    for (unsigned k = near_lines; k < shape.inputs; ++k) {
        const std::size_t step = static_cast<std::size_t>(shape.word_bytes) << k;
        for (std::size_t base = 0; base + step < work.eprom_size; base += 2 * step) {
            if (std::memcmp(work.rom_image + base, work.rom_image + base + step, step) != 0) {
                depended |= std::uint32_t{1} << k;
                break;
            }
        }
    }
    return depended & ((std::uint32_t{1} << shape.inputs) - 1u);
}

// ---- Writing ---------------------------------------------------------------------------

// One message, built in place in the store's room; a part that does not
// fit is cut, and the message counts as not written.
struct Message {
    char* text;
    std::size_t size;
    std::size_t length = 0;
    bool fits = true;

    explicit Message(WarningStore& store) : text(store.message), size(sizeof store.message) {
        text[0] = '\0';
    }

    void put(const char* part) {
        std::size_t n = std::strlen(part);
        if (length + n >= size) {
            fits = false;
            return;
        }
        std::memcpy(text + length, part, n + 1);
        length += n;
    }
    void put_number(const char* format, unsigned number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, format, number);
        put(digits);
    }
    void put_address(std::uint32_t address, int digits) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(address));
        put(text);
    }
    // The tree as render_tree writes it.
    void put_tree(const ExprTree& tree) {
        std::size_t n = render_tree(tree, text + length, size - length);
        if (n == 0) fits = false;
        length += n;
    }
    // A line, and its name after it where it has one: "O0 (CASRAM)".
    void put_line(const char* format, unsigned number, const Name* name) {
        put_number(format, number);
        if (name == nullptr) return;
        put(" (");
        put(name->text);
        put(")");
    }
};

struct Reporter {
    WarningStore& store;  // its room for a message
    const NameTable& names;
    OutSink& err;
    const char* file;
    DiagStyle style;
    WarningObserver* observer;
    unsigned statement = 0;  // the statement the warnings are about
    WarningTotals totals{0, 0, true};

    void written(bool ok) {
        if (!ok) totals.complete = false;
    }

    // A warning about a statement at place; one with no place (a table's
    // output's) is about the file, as file_warning's.
    void warning(TextPlace place, const Message& message) {
        if (place.line == 0) return file_warning(message);
        written(message.fits);
        ++totals.warnings;
        if (observer != nullptr) observer->warning(statement, message.text);
        if (style == DiagStyle::GNU) {
            return written(put_diagnostic(err, file, place, "warning", message.text));
        }
        bool ok = platform::put_text(err, "  Warning: ");
        ok = platform::put_text(err, message.text) && ok;
        written(platform::put_text(err, "\n") && ok);
    }

    // A warning about no statement: the observer is told of it as about
    // NO_STATEMENT; with DiagStyle::GNU it is "FILE: warning: TEXT".
    void file_warning(const Message& message) {
        written(message.fits);
        ++totals.warnings;
        if (observer != nullptr) observer->warning(NO_STATEMENT, message.text);
        if (style == DiagStyle::GNU)
            return written(put_file_diagnostic(err, file, "warning", message.text));
        bool ok = platform::put_text(err, "  Warning: ");
        ok = platform::put_text(err, message.text) && ok;
        written(platform::put_text(err, "\n") && ok);
    }

    void note(const Message& message) {
        written(message.fits);
        ++totals.notes;
        if (style == DiagStyle::GNU)
            return written(put_file_diagnostic(err, file, "note", message.text));
        bool ok = platform::put_text(err, "  Note: ");
        ok = platform::put_text(err, message.text) && ok;
        written(platform::put_text(err, "\n") && ok);
    }
};

void warn_not_an_output(Reporter& reporter, const StatementFacts& facts) {
    Message message(reporter.store);
    message.put_line("O%u", facts.output, output_line_name(reporter.names, facts.output));
    message.put(" is not an output of the EPROM: its equation changes no byte");
    reporter.warning(facts.place, message);
}

void warn_inputs_above(Reporter& reporter, const StatementFacts& facts, const ChipShape& shape) {
    for (unsigned k = shape.inputs; k < INPUT_COUNT; ++k) {
        if ((facts.inputs & (std::uint32_t{1} << k)) == 0) continue;
        Message message(reporter.store);
        message.put_line("A%u", k, input_line_name(reporter.names, k));
        message.put(" is not an input of a ");
        message.put(shape.name);
        message.put(": it reads 0");
        reporter.warning(facts.place, message);
    }
}

// Statement i's trees are read again for its message.
void warn_usual_reading(Reporter& reporter, const WorkArea& work, const ChipShape& shape,
                        const StatementCollector& statements, unsigned i, WarningStore& analysis) {
    const StatementFacts& facts = analysis.facts[i];
    if (facts.statement == NO_STATEMENT) return;
    std::uint32_t at = analysis.first_difference[facts.output];
    if (at == NO_DIFFERENCE) return;
    std::uint32_t position = facts.before;
    Message message(reporter.store);
    const bool read = read_both(work, statements.at(facts.statement), position, analysis);
    message.put_line("O%u", facts.output, output_line_name(reporter.names, facts.output));
    message.put(" is evaluated as ");
    if (read) message.put_tree(analysis.tool_tree);
    message.put(", not as ");
    if (read) message.put_tree(analysis.usual_tree);
    message.put(" as usual precedence reads it; they differ at ");
    message.put_address(at, address_digits(shape));
    if (!read) message.fits = false;
    reporter.warning(facts.place, message);
}

// The lowest address at which a LET's two readings, in tool_tree and
// usual_tree, differ; NO_DIFFERENCE where they agree, or where they do not
// compile.
std::uint32_t let_difference(const ChipShape& shape, WarningStore& analysis) {
    PostfixProgram& program = analysis.let_readings;
    program.length = 0;
    if (!compile_tree(analysis.tool_tree, 0, program) ||
        !compile_tree(analysis.usual_tree, 1, program))
        return NO_DIFFERENCE;
    std::uint8_t block[2 * BLOCK_ADDRESSES];
    const unsigned wb = shape.word_bytes;
    for (unsigned at = 0; at < shape.words; at += BLOCK_ADDRESSES) {
        std::memset(block, ERASED, sizeof block);
        evaluate_wide(program, at, block, wb);
        for (unsigned j = 0; j < BLOCK_ADDRESSES; ++j) {
            const unsigned word = block[static_cast<std::size_t>(j) * wb];
            if (((word ^ (word >> 1)) & 1u) != 0) return at + j;
        }
    }
    return NO_DIFFERENCE;
}

// A LET whose grouping is not the textbook one, named as declared.
void warn_let_reading(Reporter& reporter, const WorkArea& work, const ChipShape& shape,
                      const CollectedStatement& let, WarningStore& analysis) {
    if (!read_let(work, let, analysis)) {
        reporter.written(false);
        return;
    }
    const std::uint32_t at = let_difference(shape, analysis);
    if (at == NO_DIFFERENCE) return;
    Message message(reporter.store);
    message.put("LET ");
    message.put(work.names.names[let.let].text);
    message.put(" is evaluated as ");
    message.put_tree(analysis.tool_tree);
    message.put(", not as ");
    message.put_tree(analysis.usual_tree);
    message.put(" as usual precedence reads it; they differ at ");
    message.put_address(at, address_digits(shape));
    reporter.warning(let.place, message);
}

void warn_constant(Reporter& reporter, const StatementFacts& facts, std::uint16_t bit,
                   std::uint16_t constant, std::uint16_t value) {
    if (facts.plain_constant || (constant & bit) == 0) return;
    Message message(reporter.store);
    message.put_line("O%u", facts.output, output_line_name(reporter.names, facts.output));
    message.put((value & bit) != 0 ? " is 1 at every address" : " is 0 at every address");
    reporter.warning(facts.place, message);
}

// Appends ", " before every line but the first, and the line with its name.
void put_listed(Message& message, const char* format, unsigned number, const Name* name,
                bool& first) {
    if (!first) message.put(", ");
    first = false;
    message.put_line(format, number, name);
}

void note_unused_outputs(Reporter& reporter, const ChipShape& shape, const WarningStore& analysis) {
    unsigned defined = 0;
    for (unsigned i = 0; i < analysis.count; ++i)
        defined |= data_bit(shape, analysis.facts[i].output);
    if (defined == (1u << shape.outputs) - 1u) return;
    Message message(reporter.store);
    message.put("no equation for ");
    bool first = true;
    unsigned missing = 0;
    for (unsigned n = 0; n < shape.outputs; ++n) {
        if ((defined & (1u << n)) != 0) continue;
        put_listed(message, "O%u", n, output_line_name(reporter.names, n), first);
        ++missing;
    }
    message.put(missing == 1 ? ": it stays 1" : ": they stay 1");
    reporter.note(message);
}

void note_free_inputs(Reporter& reporter, const WorkArea& work, const ChipShape& shape) {
    Message message(reporter.store);
    message.put("no output depends on ");
    bool first = true;
    const std::uint32_t depended = lines_depended_on(work, shape);
    for (unsigned k = 0; k < shape.inputs; ++k) {
        if ((depended & (std::uint32_t{1} << k)) == 0)
            put_listed(message, "A%u", k, input_line_name(reporter.names, k), first);
    }
    if (!first) reporter.note(message);
}

// The title without its blanks and line end, in name.
void trimmed_title(const WorkArea& work, char (&name)[TITLE_SIZE]) {
    const char* text = work.title_text;
    std::size_t length = 0;
    while (length < TITLE_SIZE - 1 && text[length] != '\0') ++length;
    while (length > 0 && platform::is_blank(*text)) {
        ++text;
        --length;
    }
    while (length > 0 && (platform::is_blank(text[length - 1]) ||
                          platform::is_line_end(static_cast<unsigned char>(text[length - 1]))))
        --length;
    std::memcpy(name, text, length);
    name[length] = '\0';
}

// The type the title names as a directive line's type test finds it (the
// line from its first '/', which the title follows): a type line read
// after the type was chosen, which the title rule took. nullptr otherwise.
const EpromType* type_in_title(const WorkArea& work) {
    char line[TITLE_SIZE + 1] = "/";
    std::size_t length = 0;
    while (length < TITLE_SIZE - 1 && work.title_text[length] != '\0') ++length;
    std::memcpy(line + 1, work.title_text, length);
    line[length + 1] = '\0';
    for (const EpromType& type : EPROM_TYPES) {
        if (std::strstr(line, type.text) != nullptr) return &type;
    }
    return nullptr;
}

// Whether a chip of bytes and width is the one the run is for: a part of
// the same image, the part itself among them.
bool in_force(const ChipShape& shape, std::uint32_t bytes, unsigned width) {
    return shape.bytes == bytes && 8 * shape.word_bytes == width;
}

// A title line that names a part (the whole title a part number, such as
// /27C512, which names no classic type) of another image than the run's.
void warn_title_part(Reporter& reporter, const WorkArea& work, const ChipShape& shape) {
    if (type_in_title(work) != nullptr) return;
    char name[TITLE_SIZE];
    trimmed_title(work, name);
    const ChipPart* part = name[0] != '\0' ? find_chip(name) : nullptr;
    if (part == nullptr || in_force(shape, part->bytes, part->width)) return;
    Message message(reporter.store);
    message.put("the title line names a ");
    message.put(part->name);
    message.put(", but the run is for a ");
    message.put(shape.name);
    message.put(": give it with --chip=");
    message.put(part->name);
    reporter.file_warning(message);
}

// A type line of the file that the command line's type or --chip overruled
// (the title rule took it) is told of, unless it names the chip in force.
void note_type_overruled(Reporter& reporter, const WorkArea& work, const ChipShape& shape,
                         bool chip_given) {
    const EpromType* type = type_in_title(work);
    if (!chip_given || type == nullptr || in_force(shape, type->size, 8)) return;
    Message message(reporter.store);
    message.put("the command line's ");
    message.put(shape.name);
    message.put(" wins over the file's ");
    message.put(type->text);
    reporter.note(message);
}

// ---- The declarations -------------------------------------------------------------

// A declaration's place: its line, from its start.
TextPlace declared_at(const Name& name) { return TextPlace{name.source_line, 1}; }

void warn_never_used(Reporter& reporter, const Name& name) {
    if (name.used) return;
    Message message(reporter.store);
    message.put(name.kind == NameKind::LET ? "the LET " : "the name ");
    message.put(name.text);
    message.put(" is never used");
    reporter.warning(declared_at(name), message);
}

// A line of name (its own, or a field's member) that the part does not
// have: an input at or above its address inputs, an output above its data
// lines.
void warn_line_above(Reporter& reporter, const Name& name, const ChipShape& shape, unsigned line,
                     bool output) {
    const bool above =
        output ? data_bit(shape, static_cast<std::uint8_t>(line)) == 0 : line >= shape.inputs;
    if (!above) return;
    Message message(reporter.store);
    message.put(name.kind == NameKind::FIELD ? "the field " : "the name ");
    message.put(name.text);
    message.put(name.kind == NameKind::FIELD ? " holds " : " is ");
    message.put_number(output ? "O%u" : "A%u", line);
    if (output) {
        message.put(", which is not an output of the EPROM: its equation changes no byte");
    } else {
        message.put(", which is not an input of a ");
        message.put(shape.name);
        message.put(": it reads 0");
    }
    reporter.warning(declared_at(name), message);
}

void warn_lines_above(Reporter& reporter, const Name& name, const ChipShape& shape) {
    switch (name.kind) {
    case NameKind::INPUT: return warn_line_above(reporter, name, shape, name.line, false);
    case NameKind::OUTPUT: return warn_line_above(reporter, name, shape, name.line, true);
    case NameKind::FIELD:
        for (unsigned k = 0; k < name.width && k < FIELD_WIDTH; ++k)
            warn_line_above(reporter, name, shape, name.lines[k], name.output_field);
        return;
    case NameKind::LET: return;
    }
}

void warn_dead_rows(Reporter& reporter, const NameTable& names, const ChipShape& shape) {
    for (std::uint32_t i = 0; i < names.dead_row_count && i < DEAD_ROWS; ++i) {
        Message message(reporter.store);
        message.put("the table row of line ");
        message.put_number("%u", names.dead_rows[i]);
        message.put(" can never match on a ");
        message.put(shape.name);
        message.put(": it needs an input the part does not have");
        reporter.warning(TextPlace{names.dead_rows[i], 1}, message);
    }
}

// The warnings about the declarations of a --chip run, in their order.
void warn_declarations(Reporter& reporter, const WorkArea& work, const ChipShape& shape) {
    reporter.statement = NO_STATEMENT;
    const NameTable& names = work.names;
    for (unsigned i = 0; i < names.count && i < NAME_CAPACITY; ++i) {
        warn_never_used(reporter, names.names[i]);
        warn_lines_above(reporter, names.names[i], shape);
    }
    warn_dead_rows(reporter, names, shape);
}

// The statement's own warnings, each statement's lines in their order.
void warn_statement(Reporter& reporter, const WorkArea& work, const ChipShape& shape,
                    const StatementCollector& statements, unsigned i, WarningStore& store,
                    std::uint16_t constant, std::uint16_t same_value) {
    const StatementFacts& facts = store.facts[i];
    const std::uint16_t bit = data_bit(shape, facts.output);
    reporter.statement = facts.statement;
    if (bit == 0) warn_not_an_output(reporter, facts);
    warn_inputs_above(reporter, facts, shape);
    if (bit == 0) return;
    warn_usual_reading(reporter, work, shape, statements, i, store);
    warn_constant(reporter, facts, bit, constant, same_value);
}

}  // namespace

WarningTotals report_warnings(const WorkArea& work, WarningStore& store,
                              const StatementCollector& statements, const char* file,
                              DiagStyle style, OutSink& err, WarningObserver* observer) {
    WarningTotals incomplete{0, 0, false};
    const ChipShape shape = chip_shape(work);
    // Only a buffer that compiles is read: its program, compiled into the
    // store's, gives way to the textbook readings.
    if (!readable(shape) || work.error_flags != 0 || !compile_postfix(work, store.usual))
        return incomplete;
    if (!statements.complete() || !analyse_statements(work, shape, statements, store) ||
        !lets_readable(work, statements, store))
        return incomplete;
    find_differences(work, shape, store);
    std::uint16_t same_value = 0;
    const std::uint16_t constant = constant_outputs(work, shape, same_value);

    Reporter reporter{store, work.names, err, file, style, observer};
    warn_title_part(reporter, work, shape);
    // The statements and the LETs in the order of the file.
    unsigned let = 0;
    for (unsigned i = 0; i <= store.count; ++i) {
        while (let < statements.let_count() &&
               (i == store.count || statements.let_at(let).offset < store.facts[i].offset)) {
            reporter.statement = NO_STATEMENT;
            warn_let_reading(reporter, work, shape, statements.let_at(let++), store);
        }
        if (i < store.count)
            warn_statement(reporter, work, shape, statements, i, store, constant, same_value);
    }
    if (run_chip(work) != nullptr) warn_declarations(reporter, work, shape);
    note_type_overruled(reporter, work, shape, statements.chip_given());
    note_unused_outputs(reporter, shape, store);
    note_free_inputs(reporter, work, shape);
    return reporter.totals;
}
