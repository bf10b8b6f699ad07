// Decompile mode: a dump decompiled, written out, noted on and proven by its round trip.
#include "decompile_mode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "address_ranges.h"
#include "bits.h"
#include "checksum.h"
#include "cover_bound.h"
#include "equation_search.h"
#include "equation_text.h"
#include "evaluate.h"
#include "extended_text.h"
#include "gal_fit.h"
#include "messages.h"
#include "minimize.h"
#include "names.h"
#include "pin_file.h"
#include "pla.h"
#include "shared_cover.h"
#include "tokens.h"
#include "translate.h"
#include "verify.h"
#include "warnings.h"
#include "workarea.h"

namespace decompile_mode {

using equation_search::TruthTable;

namespace {

// What the classic execution buffer holds: indices 1 to 1495, EXEC_END
// behind them. Decompiling writes every file within it, a --chip part's too.
constexpr unsigned FILE_TOKENS = EXEC_LAST_INDEX - 1u;
// Each statement's output, '=' and end.
constexpr unsigned STATEMENT_TOKENS = 3;

// The dump decompiled, read as its part, and what is asked of it.
struct ChipDump {
    const std::uint8_t* bytes;  // part.bytes of them
    const ChipPart& part;
    const DecompileRequest& request;
    const Text* instead;  // the text to prove in place of the one found, or nullptr
};

// A sum's cost: its products, then its literals.
struct SumCost {
    unsigned products;
    unsigned literals;
    bool operator<(const SumCost& o) const {
        return products != o.products ? products < o.products : literals < o.literals;
    }
};

SumCost cost_of(const minimize::Cover& cover) {
    return SumCost{static_cast<unsigned>(cover.size()), minimize::literal_count(cover)};
}

struct DumpOutput {
    unsigned number;
    TruthTable table;      // where there are don't-cares, the cheaper sum's choice there
    TruthTable dont_care;  // 1 where the output's value does not matter; empty for none
    SumCost costs[2];      // with don't-cares: the cheaper sum's without them, with them
    equation_search::Facts facts;
    equation_search::FoundEquation found;  // not searched for the PLA
    bool written;                          // it gets an equation: it is not 1 everywhere
    unsigned tokens;                       // its statement's, measured where it fits
};

unsigned word_bytes(const ChipPart& p) { return p.width / 8u; }

// The bytes of the dump itself: a PROM's, else the part's.
std::uint32_t dump_bytes(const ChipDump& d) {
    return d.request.prom_bytes != 0 ? d.request.prom_bytes : d.part.bytes;
}

// The don't-care table's word, or none.
const std::uint64_t* dont_care_of(const DumpOutput& o) {
    return o.dont_care.empty() ? nullptr : o.dont_care.data();
}

// Whether got is the output's table wherever its value matters.
bool same_where_cared(const TruthTable& got, const DumpOutput& o) {
    if (got.size() != o.table.size()) return false;
    for (std::size_t w = 0; w < got.size(); ++w) {
        const std::uint64_t cared = o.dont_care.empty() ? ~std::uint64_t{0} : ~o.dont_care[w];
        if (((got[w] ^ o.table[w]) & cared) != 0) return false;
    }
    return true;
}

// The don't-cares' values chosen as the cheaper of the minimal sums of the
// output and of its complement with them has them (the output's on a tie),
// where that sum is cheaper than the cheaper one without them; and the
// costs of the cheaper sums without and with them.
void choose_dont_cares(DumpOutput& out, unsigned inputs) {
    using minimize::minimal_cover;
    using minimize::TableView;
    TruthTable off = out.table;
    bits::complement(off.data(), off.size(), bits::valid_bits(inputs), off.data());
    const std::uint64_t* dc = out.dont_care.data();
    const minimize::Cover on_free = minimal_cover(TableView{out.table.data(), inputs}, dc);
    const minimize::Cover off_free = minimal_cover(TableView{off.data(), inputs}, dc);
    const SumCost on = cost_of(minimal_cover(TableView{out.table.data(), inputs}));
    const SumCost complement = cost_of(minimal_cover(TableView{off.data(), inputs}));
    out.costs[0] = std::min(on, complement);
    const bool by_complement = cost_of(off_free) < cost_of(on_free);
    out.costs[1] = std::min(cost_of(on_free), cost_of(off_free));
    // The minimiser's minimum is a heuristic one: the dump's own values
    // where they give no more.
    if (!(out.costs[1] < out.costs[0])) {
        out.costs[1] = out.costs[0];
        return;
    }
    out.table = equation_search::cover_table(by_complement ? off_free : on_free, inputs);
    if (by_complement) {
        bits::complement(out.table.data(), out.table.size(), bits::valid_bits(inputs),
                         out.table.data());
    }
}

// The type line of a part with a classic type's image ("/2764" for a
// 27C64), else nullptr.
const char* type_line(const ChipPart& p) {
    const EpromType* type = chip_classic_type(p);
    return type != nullptr ? type->text : nullptr;
}

// Tag: CHIPS. The part a dump of each size is read as, smallest first.
constexpr const char* PART_OF_SIZE[] = {"2716",   "2732",   "2764",   "27128",  "27256",
                                        "27C512", "27C010", "27C020", "27C040", "27C080"};

std::vector<DumpOutput> outputs_of(const ChipDump& d) {
    std::vector<DumpOutput> outputs;
    for (unsigned o = 0; o < d.part.width; ++o) {
        DumpOutput out;
        out.number = o;
        out.table = equation_search::output_table(d.bytes, d.part.inputs, word_bytes(d.part), o);
        out.costs[0] = out.costs[1] = SumCost{0, 0};
        if (d.request.dont_care != nullptr) {
            out.dont_care = equation_search::output_table(d.request.dont_care, d.part.inputs,
                                                          word_bytes(d.part), o);
            choose_dont_cares(out, d.part.inputs);
        }
        out.facts = equation_search::facts_of(out.table, d.part.inputs);
        out.written = !(out.facts.constant && out.facts.value);
        out.tokens = 0;
        outputs.push_back(std::move(out));
    }
    return outputs;
}

// ---- Notes ---------------------------------------------------------------------------------

// "0x" and the value in hexadecimal, at least `digits` digits.
Text hex(std::uint32_t value, int digits) {
    return Text().hex(value, static_cast<unsigned>(digits));
}

Text size_text(std::uint32_t bytes) {
    if (bytes >= 1024 && bytes % 1024 == 0) return num(bytes / 1024) + " KiB";
    return num(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// "A3, A7, A11..A14": runs of three or more inputs as a range.
Text input_list(std::uint32_t inputs) {
    Text text;
    for (unsigned i = 0; i < 32; ++i) {
        if ((inputs >> i & 1u) == 0) continue;
        unsigned end = i;
        while (end + 1 < 32 && (inputs >> (end + 1) & 1u) != 0) ++end;
        auto name = [](unsigned n) { return "A" + num(n); };
        if (!text.empty()) text += ", ";
        if (end >= i + 2) {
            text += name(i) + ".." + name(end);
        } else {
            text += name(i);
            if (end == i + 1) text += ", " + name(end);
        }
        i = end;
    }
    return text;
}

// The smallest part of PART_OF_SIZE that holds the bytes, or nullptr.
const ChipPart* smallest_part_holding(unsigned long long bytes) {
    for (const char* name : PART_OF_SIZE) {
        const ChipPart* p = find_chip(name);
        if (p != nullptr && p->bytes >= bytes) return p;
    }
    return nullptr;
}

// The smallest part of the same width that holds the bytes, when it is
// smaller than the part read; nullptr when there is none.
const char* smaller_part(std::uint32_t bytes, const ChipPart& part) {
    const ChipPart* best = nullptr;
    if (part.width == 8) {
        best = smallest_part_holding(bytes);
    } else {
        for (const ChipPart& p : CHIP_PARTS) {
            if (p.width == part.width && p.bytes >= bytes &&
                (best == nullptr || p.bytes < best->bytes))
                best = &p;
        }
    }
    return best != nullptr && best->bytes < part.bytes ? best->name : nullptr;
}

// The address lines no output depends on, and what follows: above the
// highest line in use the image repeats.
Text unused_note(std::uint32_t unused, const ChipPart& part) {
    const std::uint32_t all = (std::uint32_t{1} << part.inputs) - 1;
    unsigned used_top = part.inputs;  // the lines from used_top up are unused
    while (used_top > 0 && (unused >> (used_top - 1) & 1u) != 0) --used_top;
    const Text names = input_list(unused);
    const bool many = bits::popcount(unused) > 1;
    Text text = names + (many ? " are unused" : " is unused");
    if (used_top == part.inputs || (unused & ~all) != 0) {
        return text + ": no output depends on " + (many ? "them" : "it");
    }
    const std::uint32_t repeat = (std::uint32_t{1} << used_top) * word_bytes(part);
    const std::uint32_t top_run = all & ~((std::uint32_t{1} << used_top) - 1);
    if (unused != top_run) {
        text += ": no output depends on them; above A" + num(used_top - 1) + " the";
    } else {
        text += ": the";
    }
    text += " image repeats every " + size_text(repeat);
    if (const char* smaller = smaller_part(repeat, part))
        text += Text("; a ") + smaller + " holds it";
    return text;
}

bool every_byte_is(const ChipDump& d, std::uint8_t value) {
    for (std::uint32_t a = 0; a < d.part.bytes; ++a) {
        if (d.bytes[a] != value) return false;
    }
    return true;
}

// The outputs that are constant: those that are 1, then those that are 0,
// each list in one note.
void constant_notes(const std::vector<DumpOutput>& outputs, std::vector<Text>& notes) {
    Text ones, zeros;
    unsigned one_count = 0, zero_count = 0;
    for (const DumpOutput& o : outputs) {
        if (!o.facts.constant) continue;
        Text& list = o.facts.value ? ones : zeros;
        ++(o.facts.value ? one_count : zero_count);
        list += (list.empty() ? "O" : ", O") + num(o.number);
    }
    if (one_count > 0) {
        notes.push_back(ones + (one_count > 1 ? " are" : " is") + " 1 at every address: " +
                        (one_count > 1 ? "they need" : "it needs") + " no equation");
    }
    if (zero_count > 0)
        notes.push_back(zeros + (zero_count > 1 ? " are" : " is") + " 0 at every address");
}

// Each output that is not constant and equals an output before it:
// "O9 is O1", the first of them named.
void same_output_notes(const std::vector<DumpOutput>& outputs, std::vector<Text>& notes) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].facts.constant) continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (outputs[j].table != outputs[i].table) continue;
            notes.push_back("O" + num(outputs[i].number) + " is O" + num(outputs[j].number));
            break;
        }
    }
}

// What the don't-cares saved in the outputs' cheaper sums: "the
// don't-cares saved 3 of 7 products and 14 of 20 literals".
Text dont_care_note(const std::vector<DumpOutput>& outputs) {
    SumCost without{0, 0}, with{0, 0};
    for (const DumpOutput& o : outputs) {
        without.products += o.costs[0].products;
        without.literals += o.costs[0].literals;
        with.products += o.costs[1].products;
        with.literals += o.costs[1].literals;
    }
    auto saved = [](unsigned before, unsigned after, const char* what) {
        return num(before - after) + " of " + num(before) + " " + what + (before == 1 ? "" : "s");
    };
    return "the don't-cares saved " + saved(without.products, with.products, "product") + " and " +
           saved(without.literals, with.literals, "literal") + " in the cheaper sums";
}

std::vector<Text> chip_notes(const ChipDump& d, const std::vector<DumpOutput>& outputs) {
    if (every_byte_is(d, 0xFF)) return {"every byte is 0xFF: the chip looks erased"};
    if (every_byte_is(d, 0x00)) return {"every byte is 0x00: every output is 0 at every address"};
    std::vector<Text> notes;
    std::uint32_t used = 0;
    for (const DumpOutput& o : outputs) used |= o.facts.support;
    // A PROM's copies leave the lines above its own unused: the header says
    // the image repeats it.
    const std::uint32_t lines = d.request.prom_bytes != 0 ? d.request.prom_bytes - 1u
                                                          : (std::uint32_t{1} << d.part.inputs) - 1;
    const std::uint32_t unused = lines & ~used;
    if (used != 0 && unused != 0) notes.push_back(unused_note(unused, d.part));
    constant_notes(outputs, notes);
    for (const DumpOutput& o : outputs) {
        if (!o.facts.literal) continue;
        notes.push_back("O" + num(o.number) + " equals " + (o.facts.positive ? "A" : "!A") +
                        num(o.facts.input));
    }
    same_output_notes(outputs, notes);
    if (d.request.dont_care != nullptr) notes.push_back(dont_care_note(outputs));
    return notes;
}

bool put_notes(const std::vector<Text>& notes, const ChipDump& d, platform::OutSink& err) {
    bool written = true;
    for (const Text& n : notes) {
        if (d.request.diag == DiagStyle::GNU) {
            written = put_file_diagnostic(err, d.request.dump_name, "note", n.c_str(),
                                          FileName::PRINTABLE) &&
                      written;
        } else {
            written = platform::put_text(err, ("  Note: " + n + "\n").c_str()) && written;
        }
    }
    return written;
}

// ---- The text ------------------------------------------------------------------------------

// The dump's name in printable ASCII, its start cut off where the line
// would not fit.
Text printable_name(const char* name, std::size_t room) {
    Text text;
    for (const char* c = name; *c != '\0'; ++c) {
        const unsigned char b = static_cast<unsigned char>(*c);
        text += b >= 0x20 && b < 0x7F ? *c : '?';
    }
    if (text.size() <= room) return text;
    return "..." + text.from(text.size() - (room - 3));
}

// The hexadecimal digits of an address in the comment lines.
int address_digits(const ChipDump& d) { return d.part.bytes > 0x10000u ? 5 : 4; }

// Where a HEX dump's records end below the part: "The dump's records end
// at 0x06FF; 0x0700..0x07FF read 0xFF".

Text records_end_line(const ChipDump& d) {
    const int digits = address_digits(d);
    const std::uint32_t end = d.request.records_end;
    const Text rest = hex(end, digits) + ".." + hex(dump_bytes(d) - 1u, digits) + " read 0xFF";
    if (end == 0) return "The dump's records give no byte; " + rest;
    return "The dump's records end at " + hex(end - 1u, digits) + "; " + rest;
}

// The dump's addresses whose bytes do not matter.
std::uint32_t dont_care_count(const ChipDump& d) {
    if (d.request.dont_care == nullptr) return 0;
    std::uint32_t count = 0;
    for (std::uint32_t a = 0; a < dump_bytes(d); ++a) count += d.request.dont_care[a] != 0 ? 1 : 0;
    return count;
}

// "Don't-care: 0x0800..0x0FFF, 0x1F00", ranges of the dump's addresses in
// order, over as many comment lines as they take, each but the last with
// room for the ',' that ends it.
void dont_care_lines(const ChipDump& d, std::vector<Text>& lines) {
    const Text head = "Don't-care: ";
    const int digits = address_digits(d);
    Text line = head;
    const std::uint32_t bytes = dump_bytes(d);
    for (std::uint32_t a = 0; a < bytes; ++a) {
        if (d.request.dont_care[a] == 0) continue;
        std::uint32_t last = a;
        while (last + 1 < bytes && d.request.dont_care[last + 1] != 0) ++last;
        const Text range = last == a ? hex(a, digits) : hex(a, digits) + ".." + hex(last, digits);
        if (line.size() > head.size() &&
            line.size() + 3 + range.size() > equation_text::LINE_CHARACTERS - 2) {
            lines.push_back(line + ",");
            line = head;
        } else if (line.size() > head.size()) {
            line += ", ";
        }
        line += range;
        a = last;
    }
    lines.push_back(line);
}

std::vector<Text> header_lines(const ChipDump& d, bool proven) {
    const Text from = "From the dump ";
    std::vector<Text> lines;
    // Each a comment line of the equation file: "; " and at most 77 more.
    lines.push_back(from + printable_name(d.request.dump_name,
                                          equation_text::LINE_CHARACTERS - 2 - from.size()));
    lines.push_back(num(dump_bytes(d)) + " bytes, CRC-32 " + hex(crc32(d.bytes, dump_bytes(d)), 8));
    if (d.request.ends_short) lines.push_back(records_end_line(d));
    if (d.request.prom_bytes != 0) {
        lines.push_back(num(d.request.prom_bytes) + " bytes, a PROM: the " + d.part.name +
                        "'s image repeats it " + num(d.part.bytes / d.request.prom_bytes) +
                        " times");
    }
    Text chip = Text("Chip: ") + d.part.name;
    const std::uint32_t free = dont_care_count(d);
    if (proven && free == 0) chip += ", compiles to the same " + num(d.part.bytes) + " bytes";
    if (proven && free != 0) {
        chip += ", compiles to the same bytes except " + num(free) + " don't-care " +
                (free == 1 ? "address" : "addresses");
    }
    lines.push_back(chip);
    if (free != 0) dont_care_lines(d, lines);
    return lines;
}

// The type line, or the line that says how to compile the text.
Text type_text(const ChipDump& d) {
    const char* type = type_line(d.part);
    return type != nullptr ? Text(type) + "\n"
                           : Text("; compile with --chip=") + d.part.name + "\n";
}

// The type line and the equations that fit.
Text body(const ChipDump& d, const std::vector<DumpOutput>& outputs) {
    Text text = type_text(d);
    for (const DumpOutput& o : outputs) {
        if (o.written && o.found.fits) text += o.found.line + "\n";
    }
    return text;
}

// The comment lines, then the text.
bool write_file(platform::OutSink& out, const ChipDump& d, bool proven, const Text& rest) {
    Text text;
    for (const Text& line : header_lines(d, proven)) text += "; " + line + "\n";
    text += rest;
    return out.write(text.c_str(), text.size());
}

// ---- The proof -----------------------------------------------------------------------------

// Translates text in work as the text says it is to be compiled, with
// its type line or with --chip, and computes its image; true when that went
// without a message and the part is the one read.
bool image_of(WorkArea& work, const Text& text, const ChipPart& part,
              TranslationObserver* observer) {
    const ChipPart* chip = type_line(part) != nullptr ? nullptr : &part;
    if (!measure(work, text, chip, observer).translated) return false;
    if (work.eprom_size != part.bytes) return false;
    platform::NullSink quiet;
    return compute_rom_image(work, quiet);
}

// The image is the dump, byte for byte, but for the bits that do not matter.
bool same_bytes_where_cared(const ChipDump& d, const std::uint8_t* image) {
    if (d.request.dont_care == nullptr) return std::memcmp(image, d.bytes, d.part.bytes) == 0;
    for (std::uint32_t a = 0; a < d.part.bytes; ++a) {
        if (((image[a] ^ d.bytes[a]) & ~d.request.dont_care[a] & 0xFFu) != 0) return false;
    }
    return true;
}

// The whole text gives the dump back, byte for byte, and no warning.
bool whole_round_trip(const ChipDump& d, const Text& text) {
    auto work = std::make_unique<WorkArea>();
    StatementCollector statements;
    if (!image_of(*work, text, d.part, &statements)) return false;
    if (!same_bytes_where_cared(d, work->rom_image)) return false;
    // The warnings read the runs of the classic types only; a larger
    // part's text is warning-free by the way it is written (equation_text.h).
    if (type_line(d.part) == nullptr) return true;
    platform::NullSink quiet;
    auto store = std::make_unique<WarningStore>();
    WarningTotals totals =
        report_warnings(*work, *store, statements, d.request.dump_name, DiagStyle::PLAIN, quiet);
    return totals.complete && totals.warnings == 0;
}

// ---- Names -----------------------------------------------------------------------------

// The names of a pins file for the dump's lines, as the search and the text
// use them.
struct DumpNames {
    equation_text::Naming naming;            // the inputs' names and the fields
    std::uint32_t active_low = 0;            // the inputs named active low
    std::vector<std::uint16_t> input_name;   // each input's name, or NO_NAME
    std::vector<std::uint16_t> field_names;  // the name of each of naming's fields
};

// The most fields a text's matches are chosen from (Naming::fields_used).
constexpr std::size_t MATCH_FIELDS = 64;

// A field a product's literals can be matched with: of the part's inputs,
// each line once.
bool matchable(const Name& n, const ChipPart& part) {
    if (n.kind != NameKind::FIELD || n.output_field || n.width == 0 || n.width > NAMED_INPUTS)
        return false;
    std::uint32_t seen = 0;
    for (unsigned k = 0; k < n.width; ++k) {
        if (n.lines[k] >= part.inputs || (seen >> n.lines[k] & 1u) != 0) return false;
        seen |= std::uint32_t{1} << n.lines[k];
    }
    return true;
}

DumpNames dump_names(const pin_file::Pins& pins, const ChipPart& part) {
    const NameTable& table = *pins.names;
    DumpNames names;
    names.naming.inputs.assign(part.inputs, Text());
    names.input_name.assign(part.inputs, NO_NAME);
    for (unsigned i = 0; i < part.inputs; ++i) {
        const Name* n = input_line_name(table, i);
        if (n == nullptr) continue;
        names.naming.inputs[i] = n->text;
        names.input_name[i] = static_cast<std::uint16_t>(n - table.names);
        if (n->active_low) names.active_low |= std::uint32_t{1} << i;
    }
    for (std::uint16_t i = 0; i < table.count && names.field_names.size() < MATCH_FIELDS; ++i) {
        const Name& n = table.names[i];
        if (!matchable(n, part)) continue;
        equation_text::FieldNaming field{n.text, {}, 0};
        for (unsigned k = 0; k < n.width; ++k) {
            field.lines.push_back(n.lines[k]);
            const bool low = (names.active_low >> n.lines[k] & 1u) != 0;
            if (low != ((n.negated >> k & 1u) != 0)) field.flipped |= std::uint32_t{1} << k;
        }
        names.naming.fields.push_back(std::move(field));
        names.field_names.push_back(i);
    }
    return names;
}

// The table of the function whose input i is the negation of the table's.
void flip_input(TruthTable& table, unsigned i) {
    if (i < bits::WORD_INPUTS) {
        const unsigned shift = 1u << i;
        const std::uint64_t high = bits::VARIABLE_MASK[i];
        for (std::uint64_t& w : table) w = (w & high) >> shift | (w << shift & high);
        return;
    }
    const std::size_t stride = std::size_t{1} << (i - bits::WORD_INPUTS);
    for (std::size_t w = 0; w < table.size(); ++w) {
        if ((w & stride) == 0) std::swap(table[w], table[w | stride]);
    }
}

void flip_inputs(TruthTable& table, std::uint32_t inputs) {
    for (unsigned i = 0; i < 32; ++i) {
        if ((inputs >> i & 1u) != 0) flip_input(table, i);
    }
}

// The function of the output's asserted level over its inputs' asserted
// levels: the inputs named active low negated, and the whole where the
// output is named active low.
TruthTable asserted(const ChipDump& d, const TruthTable& table, const DumpNames& names,
                    bool complemented) {
    TruthTable out = table;
    flip_inputs(out, names.active_low);
    if (complemented)
        bits::complement(out.data(), out.size(), bits::valid_bits(d.part.inputs), out.data());
    return out;
}

// The output line's name in the pins, or nullptr.
const Name* output_name(const ChipDump& d, unsigned output) {
    return output_line_name(*d.request.pins->names, output);
}

// ---- The two outputs of the mode -----------------------------------------------------------------

// Searches the output's equation and counts its statement's tokens: the
// translator's own count where the line fits.
void search_output(const ChipDump& d, DumpOutput& o, WorkArea& scratch, const DumpNames* names) {
    if (names != nullptr) {
        // In names: the equation of its asserted level, its tokens by the
        // cost model.
        const Name* out = output_name(d, o.number);
        const TruthTable table = asserted(d, o.table, *names, out != nullptr && out->active_low);
        const TruthTable dont_care =
            o.dont_care.empty() ? o.dont_care : asserted(d, o.dont_care, *names, false);
        o.found = equation_search::search_equation(table, d.part.inputs, o.number,
                                                   dont_care.empty() ? nullptr : dont_care.data());
        o.tokens = o.found.tokens + STATEMENT_TOKENS;
        return;
    }
    o.found = equation_search::search_equation(o.table, d.part.inputs, o.number, dont_care_of(o));
    o.tokens = o.found.tokens + STATEMENT_TOKENS;
    if (!o.found.fits) return;
    const ChipPart* chip = type_line(d.part) != nullptr ? nullptr : &d.part;
    const Measured m = measure(scratch, o.found.line + "\n", chip);
    if (m.translated) o.tokens = m.tokens;
}

// The 16-bit part of a bytewide part's size, or nullptr.
const ChipPart* word_part_of(const ChipPart& part) {
    if (part.width != 8) return nullptr;
    for (const ChipPart& p : CHIP_PARTS) {
        if (p.width == 16 && p.bytes == part.bytes) return &p;
    }
    return nullptr;
}

// Whether a bytewide reading looks like a 16-bit part's words: some output
// depends on A0, and of the address lines from A1 up its even bytes depend
// on one that its odd bytes do not, and its odd bytes on one that its even
// bytes do not, as two unrelated outputs of a word do (the low byte's and
// the high byte's). Noise has both halves on every line, and one bit gone
// wrong in a bytewide image puts one half on every line.
bool looks_like_words(const ChipDump& d, const std::vector<DumpOutput>& outputs) {
    const unsigned word_inputs = d.part.inputs - 1;
    auto half = [&](unsigned output) {
        const TruthTable t = equation_search::output_table(d.bytes, word_inputs, 2, output);
        return equation_search::facts_of(t, word_inputs).support;
    };
    return std::any_of(outputs.begin(), outputs.end(), [&](const DumpOutput& o) {
        if (o.facts.constant || (o.facts.support & 1u) == 0) return false;
        const std::uint32_t even = half(o.number), odd = half(o.number + 8);
        return (even & ~odd) != 0 && (odd & ~even) != 0;
    });
}

// For a dump read by its size whose equations do not fit: the 16-bit part
// of its size where its bytes look like words.
void words_note(const ChipDump& d, const std::vector<DumpOutput>& outputs,
                std::vector<Text>& notes) {
    const ChipPart* words = d.request.by_size ? word_part_of(d.part) : nullptr;
    if (words == nullptr || !looks_like_words(d, outputs)) return;
    notes.push_back(Text("the even and odd bytes look like the halves of 16-bit words: try "
                         "--chip=") +
                    words->name);
}

Text too_long_note(const DumpOutput& o) {
    return "O" + num(o.number) + " needs " + num(o.found.needed_chars) +
           " characters; an equation line holds " + num(equation_text::LINE_CHARACTERS);
}

// The file that waited for the proof, every equation searched and fitting
// its line (or the text given instead): proven whole, then written.
// Returns whether it gives the dump back.
bool write_whole(const ChipDump& d, const std::vector<DumpOutput>& outputs, platform::OutSink& out,
                 DecompileOutcome& outcome) {
    const Text text = d.instead != nullptr ? *d.instead : body(d, outputs);
    outcome.proven = whole_round_trip(d, text);
    write_file(out, d, outcome.proven, text);
    return outcome.proven;
}

// ---- Data, not logic -----------------------------------------------------------------------

// What the cover bound says of the dump before any search: the tokens of
// the equations at least, and each written output's products at least.
struct DataBound {
    std::uint64_t tokens = 0;
    std::vector<std::uint64_t> output_tokens;  // each output's statement's, at least
    Text products;                             // "O0 5210, O1 5188"
};

// Below this many tokens of the weaker bound, the squares are not
// counted: they would have to raise it more than 16 times to pass the store,
// and the search of a dump that small is quick.
constexpr std::uint64_t SQUARES_FROM = CHIP_TOKENS / 16;

DataBound data_bound(const ChipDump& d, const std::vector<DumpOutput>& outputs,
                     bool squares = false) {
    DataBound bound;
    bound.output_tokens.assign(outputs.size(), 0);
    for (const DumpOutput& o : outputs) {
        if (!o.written) continue;
        const cover_bound::Bound b =
            cover_bound::output_bound(o.table.data(), d.part.inputs, squares);
        bound.output_tokens[o.number] = b.tokens + STATEMENT_TOKENS;
        bound.tokens += b.tokens + STATEMENT_TOKENS;
        if (!bound.products.empty()) bound.products += ", ";
        bound.products += "O" + num(o.number) + " " + num(b.products);
    }
    return bound;
}

// The dump's equations cannot fit a --chip run's store: the comment lines
// and the note, on both streams, and status 1. `found`: the figure is the
// tokens of the equations found so far and the bound of the others, else
// the bound's alone.
DecompileOutcome data_stop(const ChipDump& d, const DataBound& bound, std::uint64_t tokens,
                           bool found, platform::Console& console) {
    const std::vector<Text> notes = {Text("data, not logic: the equations ") +
                                         (found ? "found " : "") + "need at least " + num(tokens) +
                                         " tokens; a --chip run holds " + num(CHIP_TOKENS),
                                     "products at least: " + bound.products};
    Text rest;
    for (const Text& n : notes) rest += "; " + n + "\n";
    write_file(console.out, d, false, rest);
    put_notes(notes, d, console.err);
    return DecompileOutcome{EXIT_STOPPED,
                            &d.part,
                            false,
                            false,
                            static_cast<unsigned>(std::min<std::uint64_t>(tokens, ~0u)),
                            false};
}

// ---- The extended language ------------------------------------------------------------------

// The line that opens a text of the extended language.
Text compile_line(const ChipDump& d) { return Text("; compile with --chip=") + d.part.name + "\n"; }

// Every written output's statement, a line too long continued over lines.
Text extended_equations(const std::vector<DumpOutput>& outputs) {
    Text text;
    for (const DumpOutput& o : outputs) {
        if (!o.written) continue;
        text += extended_text::continued(
            o.found.fits ? o.found.line : equation_search::flat_line(o.found, o.number));
    }
    return text;
}

// The text translated as `tavilorn --chip=PART` does gives the dump back;
// tokens: what its statements took.
bool extended_round_trip(const ChipDump& d, const Text& text, unsigned& tokens) {
    auto work = std::make_unique<WorkArea>();
    const Measured m = measure(*work, text, &d.part);
    tokens = m.tokens;
    if (!m.translated || work->eprom_size != d.part.bytes) return false;
    platform::NullSink quiet;
    return compute_rom_image(*work, quiet) &&
           std::memcmp(work->rom_image, d.bytes, d.part.bytes) == 0;
}

// The file in the extended language: the equations, or the image as a
// table where its text is shorter (in characters); proven by the round
// trip (the table's, else the equations'), then written.
bool write_extended(const ChipDump& d, const std::vector<DumpOutput>& outputs,
                    platform::OutSink& out, DecompileOutcome& outcome) {
    std::vector<Text> texts;
    if (d.instead != nullptr) {
        texts.push_back(*d.instead);
    } else {
        texts.push_back(extended_equations(outputs));
        std::uint32_t used = 0;
        for (const DumpOutput& o : outputs) used |= o.facts.support;
        Text table = extended_text::image_table(d.bytes, used, d.part.width);
        if (!table.empty() && table.size() < texts[0].size())
            texts.insert(texts.begin(), std::move(table));
    }
    for (const Text& text : texts) {
        unsigned tokens = 0;
        if (!extended_round_trip(d, text, tokens)) continue;
        outcome.proven = true;
        outcome.extended = true;
        outcome.tokens = tokens;
        Text file = compile_line(d);
        for (const Text& line : header_lines(d, true)) file += "; " + line + "\n";
        file += text;
        out.write(file.c_str(), file.size());
        return true;
    }
    write_file(out, d, false, compile_line(d) + texts.back());
    return false;
}

// ---- The text in names ---------------------------------------------------------------

// The output's statement in names, a long one over lines, of the equation
// found for its asserted level (asserted_table).
Text named_statement(const ChipDump& d, const DumpOutput& o, equation_text::Naming& naming) {
    const Name* out = output_name(d, o.number);
    naming.output = out != nullptr ? Text(out->text) : Text();
    const equation_text::Form& f = o.found.forms[o.found.form];
    const Text line =
        o.found.fits
            ? equation_text::named_line(o.number, o.found.forms, o.found.form, naming)
            : equation_text::named_flat_sum(o.number, f.products,
                                            f.kind == equation_text::FormKind::NOT_SUM, naming);
    return extended_text::continued(line);
}

// The names a field's declaration line reads: the input names in its list.
void names_of_field(const NameTable& table, const Text& line, std::vector<bool>& wanted) {
    for (std::size_t at = 0; at < line.size() && line[at] != ';';) {
        if (!is_name_start(line[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && is_name_char(line[end])) ++end;
        const std::uint16_t n = find_name(table, line.c_str() + at, end - at);
        if (n != NO_NAME && table.names[n].kind == NameKind::INPUT) wanted[n] = true;
        at = end;
    }
}

// The declaration lines the statements use, in the pins file's order.
Text named_declarations(const ChipDump& d, const std::vector<DumpOutput>& outputs,
                        const DumpNames& names, const equation_text::Naming& used) {
    const pin_file::Pins& pins = *d.request.pins;
    const NameTable& table = *pins.names;
    std::vector<bool> wanted(table.count, false);
    for (unsigned i = 0; i < names.input_name.size(); ++i) {
        if ((used.inputs_used >> i & 1u) != 0) wanted[names.input_name[i]] = true;
    }
    for (std::size_t f = 0; f < names.field_names.size(); ++f) {
        if ((used.fields_used >> f & 1u) == 0) continue;
        wanted[names.field_names[f]] = true;
        names_of_field(table, pins.lines[names.field_names[f]], wanted);
    }
    for (const DumpOutput& o : outputs) {
        const Name* out = output_name(d, o.number);
        if (o.written && out != nullptr) wanted[static_cast<std::size_t>(out - table.names)] = true;
    }
    Text text;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i]) text += pins.lines[i] + "\n";
    }
    return text;
}

// The text translated as `tavilorn --chip=PART` does gives the dump back
// (but for its don't-cares), without a warning of --werror; tokens: what its
// statements took.
bool named_round_trip(const ChipDump& d, const Text& text, unsigned& tokens) {
    auto work = std::make_unique<WorkArea>();
    auto store = std::make_unique<WarningStore>();
    // As the run of --chip keeps them: the statements' texts over lines.
    StatementCollector statements;
    statements.set_chip_given(true);
    statements.set_text_room(store->texts, sizeof store->texts);
    const Measured m = measure(*work, text, &d.part, &statements);
    tokens = m.tokens;
    if (!m.translated || work->eprom_size != d.part.bytes) return false;
    platform::NullSink quiet;
    if (!compute_rom_image(*work, quiet) || !same_bytes_where_cared(d, work->rom_image))
        return false;
    WarningTotals totals =
        report_warnings(*work, *store, statements, d.request.dump_name, DiagStyle::PLAIN, quiet);
    return totals.complete && totals.warnings == 0;
}

// The file in the pins file's names, the equations found for it: the
// declarations they use, then the statements; proven, then written.
bool write_named(const ChipDump& d, const std::vector<DumpOutput>& outputs, const DumpNames& names,
                 platform::OutSink& out, DecompileOutcome& outcome) {
    equation_text::Naming naming = names.naming;
    Text statements;
    for (const DumpOutput& o : outputs) {
        if (o.written) statements += named_statement(d, o, naming);
    }
    const Text text = d.instead != nullptr
                          ? *d.instead
                          : named_declarations(d, outputs, names, naming) + statements;
    outcome.extended = true;
    outcome.proven = named_round_trip(d, text, outcome.tokens);
    Text file = compile_line(d);
    for (const Text& line : header_lines(d, outcome.proven)) file += "; " + line + "\n";
    file += text;
    out.write(file.c_str(), file.size());
    return outcome.proven;
}

// The equations in names, found: written in the extended language, proven.
DecompileOutcome named_equations(const ChipDump& d, const std::vector<DumpOutput>& outputs,
                                 const DumpNames& names, platform::Console& console,
                                 std::vector<Text>& notes, DecompileOutcome outcome) {
    notes.push_back(Text("the file is in the extended language: compile it with --chip=") +
                    d.part.name);
    const bool right = write_named(d, outputs, names, console.out, outcome);
    put_notes(notes, d, console.err);
    if (!right) {
        outcome.status = stop_with(console.err, framed::DECOMPILE_FAULT);
        return outcome;
    }
    outcome.status = EXIT_COMPLETE;
    return outcome;
}

// The equations. The file is proven before it is written: in the 1992
// language where every equation fits its line and the file holds their
// tokens, else in the extended language of --chip runs.
DecompileOutcome equations(const ChipDump& d, std::vector<DumpOutput>& outputs,
                           platform::Console& console, std::vector<Text>& notes) {
    DataBound bound = data_bound(d, outputs);
    if (bound.tokens <= CHIP_TOKENS && bound.tokens >= SQUARES_FROM)
        bound = data_bound(d, outputs, true);
    if (bound.tokens > CHIP_TOKENS) return data_stop(d, bound, bound.tokens, false, console);
    DecompileOutcome outcome{EXIT_STOPPED, &d.part, false, true, 0, false};
    auto scratch = std::make_unique<WorkArea>();
    std::unique_ptr<DumpNames> names;
    if (d.request.pins != nullptr)
        names = std::make_unique<DumpNames>(dump_names(*d.request.pins, d.part));
    std::uint64_t unsearched = bound.tokens;  // the bound of the outputs not searched yet
    for (DumpOutput& o : outputs) {
        if (!o.written) continue;
        search_output(d, o, *scratch, names.get());
        outcome.tokens += o.tokens;
        unsearched -= bound.output_tokens[o.number];
        // Where the search cannot pay, it stops: the equations found and
        // the least the others take already exceed the store.
        if (outcome.tokens + unsearched > CHIP_TOKENS)
            return data_stop(d, bound, outcome.tokens + unsearched, true, console);
        if (o.found.fits) continue;
        outcome.fits = false;
        if (names == nullptr) notes.push_back(too_long_note(o));
    }
    if (names != nullptr) return named_equations(d, outputs, *names, console, notes, outcome);
    if (outcome.tokens > FILE_TOKENS) {
        outcome.fits = false;
        notes.push_back("the equations need " + num(outcome.tokens) + " tokens; one file holds " +
                        num(FILE_TOKENS));
    }
    bool right = false;
    if (outcome.fits) {
        right = write_whole(d, outputs, console.out, outcome);
    } else {
        words_note(d, outputs, notes);
        notes.push_back(Text("the file is in the extended language: compile it with --chip=") +
                        d.part.name);
        right = write_extended(d, outputs, console.out, outcome);
    }
    put_notes(notes, d, console.err);
    if (!right)
        return DecompileOutcome{stop_with(console.err, framed::DECOMPILE_FAULT),
                                &d.part,
                                false,
                                outcome.fits,
                                outcome.tokens,
                                outcome.extended};
    outcome.status = EXIT_COMPLETE;
    return outcome;
}

// The notes after a PLA, and the status: a cover that does not give its
// output back is a fault of the tool.
DecompileOutcome pla_written(const ChipDump& d, platform::Console& console,
                             const std::vector<Text>& notes, bool right) {
    put_notes(notes, d, console.err);
    if (!right)
        return DecompileOutcome{
            stop_with(console.err, framed::DECOMPILE_FAULT), &d.part, false, true, 0, false};
    return DecompileOutcome{EXIT_COMPLETE, &d.part, true, true, 0, false};
}

// --pla: each output in its cheaper polarity, its products in a comment, and
// the GAL cells they fit in the notes.
DecompileOutcome covers(const ChipDump& d, const std::vector<DumpOutput>& outputs,
                        platform::Console& console, std::vector<Text>& notes) {
    std::vector<minimize::Cover> all;
    std::vector<unsigned char> complemented;
    std::vector<Text> lines = header_lines(d, false);
    std::vector<gal_fit::Counted> counted;
    bool right = true;
    for (const DumpOutput& o : outputs) {
        gal_fit::OutputCover c = gal_fit::cheaper_polarity(
            minimize::TableView{o.table.data(), d.part.inputs}, dont_care_of(o));
        TruthTable table = equation_search::cover_table(c.cover, d.part.inputs);
        if (c.complemented) {
            bits::complement(table.data(), table.size(), bits::valid_bits(d.part.inputs),
                             table.data());
        }
        right = right && same_where_cared(table, o);
        lines.push_back(gal_fit::cover_comment(o.number, c));
        if (!o.facts.constant) counted.push_back(gal_fit::Counted{o.number, c.cover.size()});
        complemented.push_back(c.complemented ? 1 : 0);
        all.push_back(std::move(c.cover));
    }
    pla::write_pla(console.out, std::move(all), d.part.inputs, lines, complemented);
    for (Text& n : gal_fit::fit_notes(counted)) notes.push_back(std::move(n));
    return pla_written(d, console, notes, right);
}

// --pla-shared: one cover of all outputs, its products shared.
DecompileOutcome shared_covers(const ChipDump& d, const std::vector<DumpOutput>& outputs,
                               platform::Console& console, const std::vector<Text>& notes) {
    std::vector<const std::uint64_t*> tables;
    for (const DumpOutput& o : outputs) tables.push_back(o.table.data());
    shared_cover::SharedCover found = shared_cover::shared_cover(tables, d.part.inputs);
    std::vector<minimize::Cover>& all = found.covers;
    bool right = true;
    for (std::size_t o = 0; o < all.size(); ++o)
        right = right && equation_search::cover_table(all[o], d.part.inputs) == outputs[o].table;
    std::vector<Text> lines = header_lines(d, false);
    lines.push_back(num(shared_cover::distinct_products(all)) +
                    " products shared among the outputs, whose own covers take " +
                    num(found.own_products));
    pla::write_pla(console.out, std::move(all), d.part.inputs, lines);
    return pla_written(d, console, notes, right);
}

}  // namespace

DecompileOutcome decompile_dump(const std::uint8_t* dump, const DecompileRequest& request,
                                platform::Console& console, const Text* instead) {
    const ChipDump d{dump, *request.part, request, instead};
    std::vector<DumpOutput> outputs = outputs_of(d);
    std::vector<Text> notes = chip_notes(d, outputs);
    DecompileOutcome outcome = request.pla_shared ? shared_covers(d, outputs, console, notes)
                               : request.pla      ? covers(d, outputs, console, notes)
                                                  : equations(d, outputs, console, notes);
    // Status 0 says the text was delivered, as it says of the listing.
    if (!console.out.flush() && outcome.status == EXIT_COMPLETE) {
        outcome.status = stop_with(console.err, framed::DECOMPILED_NOT_WRITTEN);
    }
    return outcome;
}

Measured measure(WorkArea& scratch, const Text& text, const ChipPart* part,
                 TranslationObserver* observer) {
    initial_settings(scratch);
    if (part != nullptr) choose_chip(scratch, *part);
    platform::MemorySource source(text.c_str(), text.size());
    platform::TextReader reader(source);
    platform::NullSink out, err;
    platform::Console console{out, err};
    int status = translate_equations(scratch, reader, console, observer);
    bool translated = status == TRANSLATED && scratch.error_flags == 0 && err.written() == 0;
    return Measured{translated, static_cast<unsigned>(scratch.exec_index - 1u)};
}

const ChipPart* part_of_size(unsigned long long bytes) {
    for (const char* name : PART_OF_SIZE) {
        const ChipPart* p = find_chip(name);
        if (p != nullptr && p->bytes == bytes) return p;
    }
    return nullptr;
}

namespace {

// A dump read whole: its bytes from address 0, and its size (a binary
// dump's length, a HEX dump's highest address + 1).
struct DumpContents {
    const std::uint8_t* bytes;
    unsigned long long size;
};

int stop_with_text(platform::OutSink& err, const Text& text) {
    return stop_framed(err, "", text.c_str(), "");
}

// The smallest dump read: a PROM of one address line.
constexpr std::uint32_t SMALLEST_DUMP = 2;

// A dump read without a part that is smaller than the smallest part: the
// size of the PROM it is read as (a binary dump's length where it is a
// power of two, a HEX dump's highest address + 1 rounded up to one), or 0.
std::uint32_t prom_size(unsigned long long size, bool may_end_short) {
    const std::uint32_t smallest = find_chip(PART_OF_SIZE[0])->bytes;
    if (size == 0 || size >= smallest) return 0;
    std::uint32_t prom = SMALLEST_DUMP;
    while (prom < size) prom *= 2;
    return prom < smallest && (prom == size || may_end_short) ? prom : 0;
}

// The sizes a dump may have nearest to one it may not: "are 2048 and 4096.",
// "is 2.".
Text nearest_sizes(unsigned long long size) {
    const unsigned long long largest = find_chip(PART_OF_SIZE[std::size(PART_OF_SIZE) - 1])->bytes;
    if (size < SMALLEST_DUMP) return "is " + num(SMALLEST_DUMP) + ".";
    if (size > largest) return "is " + num(largest) + ".";
    unsigned long long low = SMALLEST_DUMP;
    while (low * 2 <= size) low *= 2;
    return "are " + num(low) + " and " + num(low * 2) + ".";
}

// The don't-care bytes of request's ranges, over the dump's `bytes`
// addresses and their copies up to the part's size; false after the message
// of a range beyond the dump.
bool read_dont_cares(const DecompileRequest& request, std::uint32_t bytes, const ChipPart& part,
                     std::vector<std::uint8_t>& mask, platform::OutSink& err) {
    std::vector<address_ranges::Range> ranges;
    if (!address_ranges::read_ranges(request.dont_care_ranges, &ranges)) {
        stop_framed(err, framed::DONT_CARE_RANGES, request.dont_care_ranges, ".");
        return false;
    }
    mask.assign(part.bytes, 0);
    for (const address_ranges::Range& r : ranges) {
        if (r.last >= bytes) {
            const int digits = part.bytes > 0x10000u ? 5 : 4;
            stop_with_text(err, framed::DONT_CARE_BEYOND + hex(std::max(r.first, bytes), digits) +
                                    " is beyond the dump: it holds " + num(bytes) + " bytes.");
            return false;
        }
        std::fill(mask.begin() + r.first, mask.begin() + r.last + 1, std::uint8_t{0xFF});
    }
    for (std::uint32_t a = bytes; a < part.bytes; ++a) mask[a] = mask[a % bytes];
    return true;
}

}  // namespace

DecompileOutcome run_decompile(platform::ByteSource& dump, const DecompileRequest& request,
                               platform::Console& console) {
    auto not_read = [](int status) {
        return DecompileOutcome{status, nullptr, false, false, 0, false};
    };
    // Room for the largest part; a HEX dump's holes and what lies beyond the
    // dump read 0xFF, as an erased chip does.
    std::vector<std::uint8_t> bytes(DUMP_CAPACITY, ERASED);
    // The reader's store is held only while the dump is read.
    DumpRead read = read_dump(*std::make_unique<DumpStore>(), dump, request.dump_name, bytes.data(),
                              bytes.size(), console.err);
    if (!read.read) return not_read(fatal_stop(console.err));
    const DumpContents contents{bytes.data(), read.size};
    // A HEX dump may leave out its trailing erased records: it falls short
    // of its part. A binary dump is its part's size exactly.
    const bool may_end_short = read.format == DumpFormat::INTEL_HEX;
    const Text holds =
        framed::DUMP_HOLDS + num(contents.size) + (contents.size == 1 ? " byte" : " bytes");
    const ChipPart* part = request.part;
    if (part != nullptr &&
        (part->bytes < contents.size || (part->bytes != contents.size && !may_end_short))) {
        return not_read(stop_with_text(
            console.err, holds + "; a " + part->name + " holds " + num(part->bytes) + "."));
    }
    const std::uint32_t prom = part == nullptr ? prom_size(contents.size, may_end_short) : 0;
    if (prom != 0) {
        part = find_chip(PART_OF_SIZE[0]);
        for (std::uint32_t a = prom; a < part->bytes; ++a) bytes[a] = bytes[a % prom];
    } else if (part == nullptr) {
        part = may_end_short && contents.size > 0 ? smallest_part_holding(contents.size)
                                                  : part_of_size(contents.size);
    }
    if (part == nullptr) {
        return not_read(stop_with_text(
            console.err, holds + framed::DUMP_OF_NO_PART + nearest_sizes(contents.size)));
    }
    DecompileRequest as_part{request.dump_name, part, request.pla, request.diag,
                             request.part == nullptr};
    as_part.pla_shared = request.pla_shared;
    as_part.prom_bytes = prom;
    const std::uint32_t read_bytes = prom != 0 ? prom : part->bytes;
    if (contents.size < read_bytes) {
        as_part.ends_short = true;
        as_part.records_end = static_cast<std::uint32_t>(contents.size);
    }
    std::vector<std::uint8_t> dont_care;
    if (request.dont_care_ranges != nullptr) {
        if (!read_dont_cares(request, read_bytes, *part, dont_care, console.err))
            return not_read(EXIT_STOPPED);
        as_part.dont_care = dont_care.data();
    }
    pin_file::Pins pins;
    if (request.pins_source != nullptr) {
        const LineLimits limits{CHIP_MAX_INPUT, part->width == 16 ? WIDE_MAX_OUTPUT : MAX_NUMBER};
        if (!pin_file::read_pins(*request.pins_source, request.pins_name, limits, pins, console.err)
                 .read)
            return not_read(fatal_stop(console.err));
        as_part.pins = &pins;
    }
    return decompile_dump(contents.bytes, as_part, console);
}

}  // namespace decompile_mode
