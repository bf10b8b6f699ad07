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

void StatementCollector::statement(const StatementRead& read) {
    if (count_ >= STATEMENT_LIMIT || read.length > STATEMENT_TEXT_SIZE) {
        complete_ = false;
        return;
    }
    CollectedStatement& kept = statements_[count_++];
    kept.output = read.output;
    kept.place = read.start.text;
    kept.length = static_cast<std::uint8_t>(read.length);
    std::memcpy(kept.text, read.text, read.length);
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

// Reads the statement of the buffer after position into tool_tree and its
// text into usual_tree; false when either cannot be read or they do not
// match.
bool read_both(const WorkArea& work, const CollectedStatement& statement, std::uint32_t& position,
               WarningStore& analysis) {
    std::uint8_t output = 0;
    return read_tool_grouping(work, position, output, analysis.tool_tree) &&
           output == statement.output &&
           read_usual(statement.text, statement.length, analysis.usual_tree,
                      max_input_token(work)) &&
           same_inputs(analysis.tool_tree, analysis.usual_tree);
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
    for (unsigned i = 0; i < statements.count(); ++i) {
        const CollectedStatement& statement = statements.at(i);
        StatementFacts& facts = analysis.facts[analysis.count++];
        facts.output = statement.output;
        facts.place = statement.place;
        facts.before = position;
        if (!read_both(work, statement, position, analysis)) return false;
        facts.inputs = inputs_of(analysis.tool_tree);
        facts.plain_constant =
            analysis.tool_tree.node[analysis.tool_tree.root].kind == NodeKind::CONSTANT;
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

// One message, built in place; a part that does not fit is cut, and the
// message counts as not written.
constexpr std::size_t MESSAGE_SIZE = 2 * RENDER_SIZE + 128;

struct Message {
    char text[MESSAGE_SIZE];
    std::size_t length = 0;
    bool fits = true;

    Message() { text[0] = '\0'; }

    void put(const char* part) {
        std::size_t n = std::strlen(part);
        if (length + n >= MESSAGE_SIZE) {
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
};

struct Reporter {
    OutSink& err;
    const char* file;
    DiagStyle style;
    WarningObserver* observer;
    unsigned statement = 0;  // the statement the warnings are about
    WarningTotals totals{0, 0, true};

    void written(bool ok) {
        if (!ok) totals.complete = false;
    }

    void warning(TextPlace place, const Message& message) {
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
    Message message;
    message.put_number("O%u", facts.output);
    message.put(" is not an output of the EPROM: its equation changes no byte");
    reporter.warning(facts.place, message);
}

void warn_inputs_above(Reporter& reporter, const StatementFacts& facts, const ChipShape& shape) {
    for (unsigned k = shape.inputs; k < INPUT_COUNT; ++k) {
        if ((facts.inputs & (std::uint32_t{1} << k)) == 0) continue;
        Message message;
        message.put_number("A%u", k);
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
    std::uint32_t at = analysis.first_difference[facts.output];
    if (at == NO_DIFFERENCE) return;
    std::uint32_t position = facts.before;
    Message message;
    if (!read_both(work, statements.at(i), position, analysis) ||
        render_tree(analysis.tool_tree, analysis.tool_text, RENDER_SIZE) == 0 ||
        render_tree(analysis.usual_tree, analysis.usual_text, RENDER_SIZE) == 0) {
        message.fits = false;
    }
    message.put_number("O%u", facts.output);
    message.put(" is evaluated as ");
    message.put(analysis.tool_text);
    message.put(", not as ");
    message.put(analysis.usual_text);
    message.put(" as usual precedence reads it; they differ at ");
    message.put_address(at, address_digits(shape));
    reporter.warning(facts.place, message);
}

void warn_constant(Reporter& reporter, const StatementFacts& facts, std::uint16_t bit,
                   std::uint16_t constant, std::uint16_t value) {
    if (facts.plain_constant || (constant & bit) == 0) return;
    Message message;
    message.put_number("O%u", facts.output);
    message.put((value & bit) != 0 ? " is 1 at every address" : " is 0 at every address");
    reporter.warning(facts.place, message);
}

// Appends ", " before every name but the first.
void put_listed(Message& message, const char* format, unsigned number, bool& first) {
    if (!first) message.put(", ");
    first = false;
    message.put_number(format, number);
}

void note_unused_outputs(Reporter& reporter, const ChipShape& shape, const WarningStore& analysis) {
    unsigned defined = 0;
    for (unsigned i = 0; i < analysis.count; ++i)
        defined |= data_bit(shape, analysis.facts[i].output);
    if (defined == (1u << shape.outputs) - 1u) return;
    Message message;
    message.put("no equation for ");
    bool first = true;
    unsigned missing = 0;
    for (unsigned n = 0; n < shape.outputs; ++n) {
        if ((defined & (1u << n)) != 0) continue;
        put_listed(message, "O%u", n, first);
        ++missing;
    }
    message.put(missing == 1 ? ": it stays 1" : ": they stay 1");
    reporter.note(message);
}

void note_free_inputs(Reporter& reporter, const WorkArea& work, const ChipShape& shape) {
    Message message;
    message.put("no output depends on ");
    bool first = true;
    const std::uint32_t depended = lines_depended_on(work, shape);
    for (unsigned k = 0; k < shape.inputs; ++k) {
        if ((depended & (std::uint32_t{1} << k)) == 0) put_listed(message, "A%u", k, first);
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
    Message message;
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
    Message message;
    message.put("the command line's ");
    message.put(shape.name);
    message.put(" wins over the file's ");
    message.put(type->text);
    reporter.note(message);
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
    if (!statements.complete() || !analyse_statements(work, shape, statements, store))
        return incomplete;
    find_differences(work, shape, store);
    std::uint16_t same_value = 0;
    const std::uint16_t constant = constant_outputs(work, shape, same_value);

    Reporter reporter{err, file, style, observer};
    warn_title_part(reporter, work, shape);
    for (unsigned i = 0; i < store.count; ++i) {
        const StatementFacts& facts = store.facts[i];
        const std::uint16_t bit = data_bit(shape, facts.output);
        reporter.statement = i;
        if (bit == 0) warn_not_an_output(reporter, facts);
        warn_inputs_above(reporter, facts, shape);
        if (bit == 0) continue;
        warn_usual_reading(reporter, work, shape, statements, i, store);
        warn_constant(reporter, facts, bit, constant, same_value);
    }
    note_type_overruled(reporter, work, shape, statements.chip_given());
    note_unused_outputs(reporter, shape, store);
    note_free_inputs(reporter, work, shape);
    return reporter.totals;
}
