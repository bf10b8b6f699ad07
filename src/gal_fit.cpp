// GAL fit: the cheaper polarity of each output, and the cells its products fit.
#include "gal_fit.h"

#include <cstdint>

#include "bits.h"

namespace gal_fit {

namespace {

// The most products of a GAL16V8 output cell: with and without its
// output-enable product.
constexpr std::size_t GAL16V8_BESIDE_ENABLE = 7;
constexpr std::size_t GAL16V8_CELL = 8;

// The GAL22V10's cells by their products, smallest first: the pins of the
// cells of that many products or more.
struct CellSize {
    std::size_t products;
    const char* pins;
};
constexpr CellSize GAL22V10_CELLS[] = {
    {8, nullptr}, {10, "15..22"}, {12, "16..21"}, {14, "17..20"}, {16, "18, 19"}};

Text num(unsigned long long value) { return Text().number(value); }

// "O0..O3, O5, O6": the outputs of the list, runs of three or more as a
// range.
Text output_list(const std::vector<unsigned>& outputs) {
    Text text;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        std::size_t end = i;
        while (end + 1 < outputs.size() && outputs[end + 1] == outputs[end] + 1) ++end;
        if (!text.empty()) text += ", ";
        text += "O" + num(outputs[i]);
        if (end >= i + 2) {
            text += "..O" + num(outputs[end]);
            i = end;
        }
    }
    return text;
}

// The outputs whose products are in [low, high].
std::vector<unsigned> between(const std::vector<Counted>& outputs, std::size_t low,
                              std::size_t high) {
    std::vector<unsigned> found;
    for (const Counted& c : outputs) {
        if (c.products >= low && c.products <= high) found.push_back(c.output);
    }
    return found;
}

// Adds "; PART" to the note, the outputs first, then the verb where the
// part names it ("fit", or "fits" after one output).
void add_part(Text& note, const std::vector<unsigned>& outputs, const char* verb,
              const Text& rest) {
    if (outputs.empty()) return;
    if (note[note.size() - 1] != ':') note += ';';
    (note += ' ') += output_list(outputs);
    if (verb != nullptr) ((note += ' ') += verb) += outputs.size() == 1 ? "s" : "";
    (note += ' ') += rest;
}

Text gal16v8_note(const std::vector<Counted>& outputs) {
    Text note = "GAL16V8:";
    add_part(note, between(outputs, 0, GAL16V8_BESIDE_ENABLE), "fit",
             "an output cell beside its output-enable product (" + num(GAL16V8_BESIDE_ENABLE) +
                 " products or fewer)");
    add_part(note, between(outputs, GAL16V8_CELL, GAL16V8_CELL), "fit",
             "one without (" + num(GAL16V8_CELL) + ")");
    add_part(note, between(outputs, GAL16V8_CELL + 1, ~std::size_t{0}), "fit",
             "none (more than " + num(GAL16V8_CELL) + ")");
    return note;
}

Text gal22v10_note(const std::vector<Counted>& outputs) {
    Text note = "GAL22V10:";
    std::size_t low = 0;
    for (const CellSize& cell : GAL22V10_CELLS) {
        const std::vector<unsigned> fit = between(outputs, low, cell.products);
        if (cell.pins == nullptr) {
            add_part(note, fit, "fit", "any cell (" + num(cell.products) + " products or fewer)");
        } else {
            add_part(note, fit, nullptr,
                     "the cells of " + num(cell.products) + " or more (pins " + cell.pins + ")");
        }
        low = cell.products + 1;
    }
    const std::size_t most =
        GAL22V10_CELLS[sizeof GAL22V10_CELLS / sizeof *GAL22V10_CELLS - 1].products;
    add_part(note, between(outputs, most + 1, ~std::size_t{0}), nullptr,
             "none (more than " + num(most) + ")");
    return note;
}

}  // namespace

OutputCover cheaper_polarity(minimize::TableView on) {
    OutputCover chosen{minimize::minimal_cover(on), false};
    const bool constant =
        chosen.cover.empty() || (chosen.cover.size() == 1 && chosen.cover[0] == cubes::TAUTOLOGY);
    if (constant || on.inputs > minimize::MAX_INPUTS) return chosen;
    const std::size_t words = bits::table_words(on.inputs);
    std::vector<std::uint64_t> off(words);
    bits::complement(on.words, words, bits::valid_bits(on.inputs), off.data());
    minimize::Cover other = minimize::minimal_cover(minimize::TableView{off.data(), on.inputs});
    if (other.size() < chosen.cover.size()) chosen = OutputCover{std::move(other), true};
    return chosen;
}

Text cover_comment(unsigned output, const OutputCover& c) {
    const std::size_t n = c.cover.size();
    return "O" + num(output) + ": " + num(n) + (n == 1 ? " product, " : " products, ") +
           (c.complemented ? "complement (phase 0)" : "ON-set (phase 1)");
}

std::vector<Text> fit_notes(const std::vector<Counted>& outputs) {
    if (outputs.empty()) return {};
    return {gal16v8_note(outputs), gal22v10_note(outputs)};
}

}  // namespace gal_fit
