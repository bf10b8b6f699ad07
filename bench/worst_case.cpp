#include "worst_case.h"

#include <cstring>

#include "chips.h"
#include "streams.h"
#include "support/memory_streams.h"
#include "tokens.h"
#include "translate.h"
#include "workarea.h"

namespace bench {

namespace {

// Where the generator tries its lines.
WorkArea scratch_work;

constexpr std::size_t LINE_VISIBLE = LINE_LIMIT - 1;  // the line end is the 80th

// Pieces that follow an operand; {} stands for the next input in turn. Each
// keeps the buffer well formed after any operand: a then part never starts
// with a group that an operator follows. Every statement begins with a few
// pieces of the operator kinds, then takes the densest pieces (conditionals
// whose then parts open groups) as long as they fit, then small ones.
const char* const OPERATOR_PIECES[] = {
    "!&{}",          // NAND
    "|!({}^{})",     // OR of a negated group
    "?{}:{}!|{}",    // conditional whose else part opens a group at its NOR
    "^{}!{}",        // XOR, then an AND NOT that opens a group
    "!^({}|{}{})",   // XNOR of a group holding an implicit group
    "&({}?{}:!{})",  // group holding a conditional
    "!|{}",          // NOR
    "|{}{}",         // OR, then an implied AND that opens a group
    "&!({}!^{})",    // AND of a negated group
    "^!{}",          // XOR of a negated input
};
const char* const DENSE_PIECES[] = {
    "?{}{}", "?1({})", "?!{}{}", "?0", "?{}!{}", "?0({}^{})", "?1(!{})", "?{}",
};
const char* const SMALL_PIECES[] = {"!{}", "{}", "&!{}", "&{}"};

constexpr unsigned OPERATOR_PIECES_PER_STATEMENT = 2;

template <std::size_t N>
constexpr std::size_t count_of(const char* const (&)[N]) {
    return N;
}

// Inputs in turn: the operator pieces go through all fifteen, the others
// through A0 to A9, whose names are shorter.
struct Inputs {
    unsigned all = 0;
    unsigned short_named = 0;
};

std::string input_name(unsigned& next, unsigned count) {
    std::string name = "A" + std::to_string(next);
    next = (next + 1) % count;
    return name;
}

std::string expand(const char* piece, unsigned& next, unsigned count) {
    std::string text;
    for (const char* p = piece; *p != '\0'; ++p) {
        if (p[0] == '{' && p[1] == '}') {
            text += input_name(next, count);
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

// The chip the worst case is made for: a part of --chip, or nullptr for the
// classic types.
const ChipPart* made_for = nullptr;

// Appends piece to line when the line still fits and stays within budget.
bool append(std::string& line, const char* piece, unsigned& next, unsigned count, unsigned budget) {
    unsigned saved = next;
    std::string longer = line + expand(piece, next, count);
    Translation t = translate_text(longer + "\n", made_for);
    if (longer.size() > LINE_VISIBLE || !t.clean || t.tokens > budget) {
        next = saved;
        return false;
    }
    line = longer;
    return true;
}

// Appends pieces in turn from first until none of them fits any more.
template <std::size_t N>
void fill(std::string& line, const char* const (&pieces)[N], std::size_t first, unsigned& next,
          unsigned count, unsigned budget) {
    for (std::size_t misses = 0, i = first; misses < N; ++i) {
        misses = append(line, pieces[i % N], next, count, budget) ? 0 : misses + 1;
    }
}

// The inputs the operator pieces go through: the chip's address lines.
unsigned input_count() { return made_for != nullptr ? made_for->inputs : MAX_NUMBER + 1u; }

// The outputs with a statement: O0 to O14, and O15 of a 16-bit part.
unsigned output_count() {
    return made_for != nullptr && made_for->width == 16 ? WIDE_MAX_OUTPUT + 1u : MAX_NUMBER + 1u;
}

// One statement of at most budget tokens, its line end included.
std::string statement(unsigned output, unsigned budget, Inputs& inputs) {
    std::string line = "O" + std::to_string(output) + "=!" + input_name(inputs.all, input_count());
    for (unsigned i = 0; i < OPERATOR_PIECES_PER_STATEMENT; ++i) {
        std::size_t piece =
            (output * OPERATOR_PIECES_PER_STATEMENT + i) % count_of(OPERATOR_PIECES);
        append(line, OPERATOR_PIECES[piece], inputs.all, input_count(), budget);
    }
    fill(line, DENSE_PIECES, output, inputs.short_named, 10, budget);
    fill(line, SMALL_PIECES, 0, inputs.short_named, 10, budget);
    return line + "\n";
}

// The statements, each given an even share of the tokens left plus bonus,
// but always leaving the later statements a few tokens each.
std::string statements(unsigned bonus, unsigned& tokens) {
    std::string text;
    tokens = 0;
    Inputs inputs;
    for (unsigned output = 0; output < output_count(); ++output) {
        unsigned left = output_count() - output;
        unsigned share = (BUFFER_TOKENS - tokens + left - 1) / left + bonus;
        unsigned reserve = (left - 1) * 8;
        unsigned budget = BUFFER_TOKENS - tokens - reserve;
        if (share < budget) budget = share;
        std::string line = statement(output, budget, inputs);
        tokens += translate_text(line, made_for).tokens;
        text += line;
    }
    return text;
}

// ---- Long statements -------------------------------------------------------------
// The worst case's pieces in a --chip run's long statements: each
// statement continues on a new line after an operator where its line
// reaches LONG_LINE characters.
constexpr std::size_t LONG_LINE = 1000;  // within a --chip line's 1,024

// Characters of the operator that begins an expanded piece, after which its
// line may end; 0 for a piece that begins with an operand.
std::size_t operator_length(const std::string& piece) {
    const bool binary = std::strchr("&|^?", piece[0]) != nullptr;
    if (binary) return 1;
    return piece[0] == '!' && piece.size() > 1 && std::strchr("&|^", piece[1]) != nullptr ? 2 : 0;
}

// A statement being written over lines: its text and where its last line
// begins.
struct LongStatement {
    std::string text;
    std::size_t line_start = 0;
};

// Appends piece as append does, ending the line after the piece's operator
// where the line would grow beyond LONG_LINE.
bool append_long(LongStatement& s, const char* piece, unsigned& next, unsigned budget) {
    unsigned saved = next;
    std::string added = expand(piece, next, input_count());
    LongStatement longer = s;
    if (s.text.size() - s.line_start + added.size() > LONG_LINE) {
        std::size_t split = operator_length(added);
        if (split == 0) {
            next = saved;
            return false;
        }
        longer.text += added.substr(0, split) + "\n";
        longer.line_start = longer.text.size();
        added.erase(0, split);
    }
    longer.text += added;
    Translation t = translate_text(longer.text + "\n", made_for);
    if (!t.clean || t.tokens > budget) {
        next = saved;
        return false;
    }
    s = longer;
    return true;
}

// Appends pieces in turn, as fill does, over as many lines as they take.
template <std::size_t N>
void fill_long(LongStatement& s, const char* const (&pieces)[N], unsigned& next, unsigned budget) {
    for (std::size_t misses = 0, i = 0; misses < N; ++i) {
        misses = append_long(s, pieces[i % N], next, budget) ? 0 : misses + 1;
    }
}

// Rounds of the worst case's mix: two operator pieces, then dense ones.
constexpr unsigned DENSE_PIECES_PER_ROUND = 8;

// One long statement of at most budget tokens: rounds of the worst case's
// mix while they fit, then small pieces.
std::string long_statement(unsigned output, unsigned budget, unsigned& next) {
    LongStatement s;
    s.text = "O" + std::to_string(output) + "=!" + input_name(next, input_count());
    for (unsigned round = 0;; ++round) {
        std::size_t before = s.text.size();
        for (unsigned i = 0; i < OPERATOR_PIECES_PER_STATEMENT; ++i) {
            std::size_t piece =
                (round * OPERATOR_PIECES_PER_STATEMENT + i) % count_of(OPERATOR_PIECES);
            append_long(s, OPERATOR_PIECES[piece], next, budget);
        }
        for (unsigned i = 0; i < DENSE_PIECES_PER_ROUND; ++i) {
            append_long(s, DENSE_PIECES[(round + i) % count_of(DENSE_PIECES)], next, budget);
        }
        if (s.text.size() == before) break;
    }
    fill_long(s, SMALL_PIECES, next, budget);
    return s.text + "\n";
}

}  // namespace

Translation translate_text(const std::string& text, const ChipPart* part) {
    return translate_into(scratch_work, text, part);
}

Translation translate_into(WorkArea& work, const std::string& text, const ChipPart* part) {
    platform::NullSink out, err;  // a clean translation writes nothing on err
    platform::Console console{out, err};
    initial_settings(work);
    if (part != nullptr) choose_chip(work, *part);
    streams::Source source = text_source(text);
    platform::TextReader reader(source);
    Translation result;
    int status = translate_equations(work, reader, console);
    result.clean = status == TRANSLATED && work.error_flags == 0 && err.written() == 0 &&
                   exec_buffer_well_formed(work);
    result.tokens = work.exec_index > 0 ? work.exec_index - 1u : 0;
    return result;
}

std::string worst_case_text(const ChipPart* part) {
    made_for = part;
    // Lines that reach their share before their 80th character leave room
    // that only a larger share for the earlier lines can use.
    std::string best;
    unsigned best_tokens = 0;
    for (unsigned bonus = 0; bonus <= 40 && best_tokens < BUFFER_TOKENS; ++bonus) {
        unsigned tokens = 0;
        std::string text = statements(bonus, tokens);
        if (tokens > best_tokens) {
            best = text;
            best_tokens = tokens;
        }
    }
    return best;
}

std::string long_statements_text(const ChipPart& part, unsigned tokens) {
    made_for = &part;
    // The last statement's small pieces may miss the count by a token or
    // two; a first statement a little shorter moves what is left.
    std::string best;
    unsigned best_tokens = 0;
    for (unsigned shave = 0; shave <= 16 && best_tokens != tokens; ++shave) {
        std::string text;
        unsigned used = 0;
        unsigned next = 0;
        for (unsigned output = 0; output < output_count(); ++output) {
            unsigned left = output_count() - output;
            unsigned budget = left == 1 ? tokens - used : (tokens - used) / left;
            if (output == 0) budget -= shave;
            std::string statement = long_statement(output, budget, next);
            used += translate_text(statement, made_for).tokens;
            text += statement;
        }
        if (used > best_tokens) {
            best = text;
            best_tokens = used;
        }
    }
    return best;
}

std::string whole_chip_vectors() {
    std::string text;
    for (unsigned i = 0; i < WHOLE_CHIP_VECTORS; ++i) text += ": O7..O0=0xFF\n";
    return text;
}

}  // namespace bench
