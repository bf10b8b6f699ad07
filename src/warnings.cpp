// Warnings: the statements collected, the two readings compared, the lines written.
#include "warnings.h"

#include <cstdio>
#include <cstring>

#include "bitplanes.h"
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

// What the report needs of one statement.
struct StatementFacts {
    std::uint8_t output;
    TextPlace place;
    std::uint16_t before;  // index of the token before it in exec_buffer
    std::uint16_t inputs;  // bit k: A<k> appears in it
    bool plain_constant;
};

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

std::uint16_t inputs_of(const ExprTree& tree) {
    std::uint16_t inputs = 0;
    for (std::uint16_t i = 0; i < tree.count; ++i) {
        if (tree.node[i].kind == NodeKind::INPUT)
            inputs |= static_cast<std::uint16_t>(1u << tree.node[i].value);
    }
    return inputs;
}

constexpr std::uint32_t NO_DIFFERENCE = 0xFFFFFFFFu;

// Everything the report is made of, held in one place: larger than a stack
// frame should be, and one run reports once.
struct Analysis {
    StatementFacts facts[STATEMENT_LIMIT];
    unsigned count;
    PostfixProgram usual;   // the textbook readings of the statements for O0..O7
    std::uint8_t compared;  // bit n: output n's reading is in usual
    std::uint32_t first_difference[8];
    ExprTree tool_tree;
    ExprTree usual_tree;
    char tool_text[RENDER_SIZE];
    char usual_text[RENDER_SIZE];
};

// Reads the statement of the buffer after position into tool_tree and its
// text into usual_tree; false when either cannot be read or they do not
// match.
bool read_both(const WorkArea& work, const CollectedStatement& statement, std::uint16_t& position,
               Analysis& analysis) {
    std::uint8_t output = 0;
    return read_tool_grouping(work, position, output, analysis.tool_tree) &&
           output == statement.output &&
           read_usual(statement.text, statement.length, analysis.usual_tree) &&
           same_inputs(analysis.tool_tree, analysis.usual_tree);
}

// Pairs the statements collected with those of the buffer, in file order,
// and compiles the textbook readings of O0..O7. False when they do not pair.
bool analyse_statements(const WorkArea& work, const StatementCollector& statements,
                        Analysis& analysis) {
    analysis.count = 0;
    analysis.usual.length = 0;
    analysis.compared = 0;
    std::uint16_t position = 0;  // the token before the next statement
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
        if (output_bit(statement.output) != 0) {
            if (!compile_tree(analysis.usual_tree, statement.output, analysis.usual)) return false;
            analysis.compared =
                static_cast<std::uint8_t>(analysis.compared | output_bit(statement.output));
        }
    }
    // No statement of the buffer is left over.
    return position + 1u == work.exec_index && position < EXEC_LAST_INDEX &&
           work.exec_buffer[position + 1] == EXEC_END;
}

// ---- The image ---------------------------------------------------------------------

// Records, for each output in wanted, the lowest address of bytes[0..count)
// (address first onwards) whose bit differs from the image's; returns the
// outputs found. Eight bytes are looked at together: the mask stands in
// every byte of the word, so the host's byte order does not matter.
std::uint8_t record_differences(const WorkArea& work, const std::uint8_t* bytes, unsigned first,
                                unsigned count, std::uint8_t wanted, std::uint32_t* at) {
    std::uint64_t mask = wanted * 0x0101010101010101ull;
    std::uint8_t found = 0;
    for (unsigned i = 0; i < count; i += 8) {
        std::uint64_t mine, image;
        std::memcpy(&mine, bytes + i, 8);
        std::memcpy(&image, work.rom_image + first + i, 8);
        if (((mine ^ image) & mask) == 0) continue;
        for (unsigned j = i; j < i + 8; ++j) {
            unsigned differ = (bytes[j] ^ work.rom_image[first + j]) & wanted & ~found;
            for (unsigned n = 0; n < 8; ++n) {
                if (differ & (1u << n)) at[n] = first + j;
            }
            found = static_cast<std::uint8_t>(found | differ);
        }
        mask = static_cast<std::uint8_t>(wanted & ~found) * 0x0101010101010101ull;
    }
    return found;
}

// The lowest address at which each compared output's image bit differs from
// its textbook reading.
void find_differences(const WorkArea& work, Analysis& analysis) {
    for (std::uint32_t& first : analysis.first_difference) first = NO_DIFFERENCE;
    std::uint8_t found = 0;
    std::uint8_t block[BLOCK_ADDRESSES];
    static_assert(BLOCK_ADDRESSES % 8 == 0, "blocks are looked at eight bytes at a time");
    for (unsigned at = 0; at < work.eprom_size && found != analysis.compared;
         at += BLOCK_ADDRESSES) {
        std::memset(block, ERASED, sizeof block);
        evaluate_wide(analysis.usual, at, block);
        std::uint8_t wanted = static_cast<std::uint8_t>(analysis.compared & ~found);
        found = static_cast<std::uint8_t>(found | record_differences(work, block, at,
                                                                     BLOCK_ADDRESSES, wanted,
                                                                     analysis.first_difference));
    }
}

// Bit n: output n has the same value at every address; its value in same_value.
std::uint8_t constant_outputs(const WorkArea& work, std::uint8_t& same_value) {
    std::uint64_t all_set = ~0ull, any_set = 0;
    for (unsigned a = 0; a < work.eprom_size; a += 8) {
        std::uint64_t word = bytes_word(work.rom_image + a);
        all_set &= word;
        any_set |= word;
    }
    unsigned all = 0xFF, any = 0;
    for (unsigned i = 0; i < 8; ++i) {
        all &= static_cast<unsigned>(all_set >> (8 * i)) & 0xFFu;
        any |= static_cast<unsigned>(any_set >> (8 * i)) & 0xFFu;
    }
    same_value = static_cast<std::uint8_t>(all);
    return static_cast<std::uint8_t>(~(all ^ any));
}

// Bit k: some byte changes when address line k alone changes, for the
// address lines below lines. A0 to A2 pair bytes within a word of eight.
std::uint16_t lines_depended_on(const WorkArea& work, unsigned lines) {
    constexpr std::uint64_t LOW_HALVES[3] = {
        0x00FF00FF00FF00FFull,  // bytes 0, 2, 4, 6, against 1, 3, 5, 7
        0x0000FFFF0000FFFFull,  // bytes 0, 1, 4, 5, against 2, 3, 6, 7
        0x00000000FFFFFFFFull,  // bytes 0 to 3, against 4 to 7
    };
    unsigned depended = 0;
    for (unsigned a = 0; a < work.eprom_size && (depended & 7u) != 7u; a += 8) {
        std::uint64_t word = bytes_word(work.rom_image + a);
        for (unsigned k = 0; k < 3; ++k) {
            if (((word ^ (word >> (8u << k))) & LOW_HALVES[k]) != 0) depended |= 1u << k;
        }
    }
    for (unsigned k = 3; k < lines; ++k) {
        unsigned step = 1u << k;
        for (unsigned base = 0; base + step < work.eprom_size; base += 2 * step) {
            if (std::memcmp(work.rom_image + base, work.rom_image + base + step, step) != 0) {
                depended |= 1u << k;
                break;
            }
        }
    }
    return static_cast<std::uint16_t>(depended & ((1u << lines) - 1u));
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

// Tag: EPROM_TYPES. The chip named as its type text names it.
void warn_inputs_above(Reporter& reporter, const StatementFacts& facts, const EpromType& type) {
    for (unsigned k = type.address_lines; k < INPUT_COUNT; ++k) {
        if ((facts.inputs & (1u << k)) == 0) continue;
        Message message;
        message.put_number("A%u", k);
        message.put(" is not an input of a ");
        message.put(type.text + 1);  // without its '/'
        message.put(": it reads 0");
        reporter.warning(facts.place, message);
    }
}

// Statement i's trees are read again for its message.
void warn_usual_reading(Reporter& reporter, const WorkArea& work,
                        const StatementCollector& statements, unsigned i, Analysis& analysis) {
    const StatementFacts& facts = analysis.facts[i];
    std::uint32_t at = analysis.first_difference[facts.output];
    if (at == NO_DIFFERENCE) return;
    std::uint16_t position = facts.before;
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
    message.put_number("0x%04X", at);
    reporter.warning(facts.place, message);
}

void warn_constant(Reporter& reporter, const StatementFacts& facts, std::uint8_t constant,
                   std::uint8_t value) {
    std::uint8_t bit = output_bit(facts.output);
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

void note_unused_outputs(Reporter& reporter, const Analysis& analysis) {
    unsigned defined = 0;
    for (unsigned i = 0; i < analysis.count; ++i) defined |= output_bit(analysis.facts[i].output);
    if (defined == 0xFF) return;
    Message message;
    message.put("no equation for ");
    bool first = true;
    for (unsigned n = 0; n < 8; ++n) {
        if ((defined & (1u << n)) == 0) put_listed(message, "O%u", n, first);
    }
    message.put(": they stay 1");
    reporter.note(message);
}

void note_free_inputs(Reporter& reporter, const WorkArea& work, const EpromType& type) {
    Message message;
    message.put("no output depends on ");
    bool first = true;
    std::uint16_t depended = lines_depended_on(work, type.address_lines);
    for (unsigned k = 0; k < type.address_lines; ++k) {
        if ((depended & (1u << k)) == 0) put_listed(message, "A%u", k, first);
    }
    if (!first) reporter.note(message);
}

Analysis state;

}  // namespace

WarningTotals report_warnings(const WorkArea& work, const StatementCollector& statements,
                              const char* file, DiagStyle style, OutSink& err,
                              WarningObserver* observer) {
    WarningTotals incomplete{0, 0, false};
    const EpromType* type = eprom_type_of_size(work.eprom_size);
    if (type == nullptr || work.error_flags != 0 || !exec_buffer_well_formed(work))
        return incomplete;
    if (!statements.complete() || !analyse_statements(work, statements, state)) return incomplete;
    find_differences(work, state);
    std::uint8_t same_value = 0;
    std::uint8_t constant = constant_outputs(work, same_value);

    Reporter reporter{err, file, style, observer};
    for (unsigned i = 0; i < state.count; ++i) {
        const StatementFacts& facts = state.facts[i];
        reporter.statement = i;
        if (output_bit(facts.output) == 0) warn_not_an_output(reporter, facts);
        warn_inputs_above(reporter, facts, *type);
        if (output_bit(facts.output) == 0) continue;
        warn_usual_reading(reporter, work, statements, i, state);
        warn_constant(reporter, facts, constant, same_value);
    }
    note_unused_outputs(reporter, state);
    note_free_inputs(reporter, work, *type);
    return reporter.totals;
}
