// GAL fit: the cheaper polarity of each output, and the cells its products fit.
#include "gal_fit.h"

#include <cstdint>

#include "bits.h"

namespace gal_fit {

namespace {

// The bands of products a note names, each up to `most` products: the
// verb after its outputs ("fit", "fits" after one; nullptr for none) and
// the rest of its part.
struct Band {
    std::size_t most;
    const char* verb;
    const char* rest;
};

constexpr std::size_t ANY = ~std::size_t{0};

// A GAL16V8 output cell sums 8 products, 7 beside its output-enable product.
constexpr Band GAL16V8_BANDS[] = {
    {7, "fit", "an output cell beside its output-enable product (7 products or fewer)"},
    {8, "fit", "one without (8)"},
    {ANY, "fit", "none (more than 8)"},
};

// The GAL22V10's cells sum 8 (pins 14, 23), 10 (15, 22), 12 (16, 21), 14
// (17, 20) or 16 products (18, 19).
constexpr Band GAL22V10_BANDS[] = {
    {8, "fit", "any cell (8 products or fewer)"},
    {10, nullptr, "the cells of 10 or more (pins 15..22)"},
    {12, nullptr, "the cells of 12 or more (pins 16..21)"},
    {14, nullptr, "the cells of 14 or more (pins 17..20)"},
    {16, nullptr, "the cells of 16 or more (pins 18, 19)"},
    {ANY, nullptr, "none (more than 16)"},
};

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

// "DEVICE: PART; PART...": each band's outputs and its text, the bands
// without an output left out.
Text note(const char* device, const Band* bands, std::size_t count,
          const std::vector<Counted>& outputs) {
    Text text = device;
    std::size_t low = 0;
    for (const Band* band_at = bands; band_at != bands + count; ++band_at) {
        const Band& band = *band_at;
        std::vector<unsigned> in;
        for (const Counted& c : outputs) {
            if (c.products >= low && c.products <= band.most) in.push_back(c.output);
        }
        low = band.most + 1;
        if (in.empty()) continue;
        if (text[text.size() - 1] != ':') text += ';';
        (text += ' ') += output_list(in);
        if (band.verb != nullptr) ((text += ' ') += band.verb) += in.size() == 1 ? "s" : "";
        (text += ' ') += band.rest;
    }
    return text;
}

}  // namespace
OutputCover cheaper_polarity(minimize::TableView on, const std::uint64_t* dont_care) {
    OutputCover chosen{minimize::minimal_cover(on, dont_care), false};
    const bool constant =
        chosen.cover.empty() || (chosen.cover.size() == 1 && chosen.cover[0] == cubes::TAUTOLOGY);
    if (constant || on.inputs > minimize::MAX_INPUTS) return chosen;
    const std::size_t words = bits::table_words(on.inputs);
    std::vector<std::uint64_t> off(words);
    bits::complement(on.words, words, bits::valid_bits(on.inputs), off.data());
    // A don't-care is no ON combination of the complement either.
    if (dont_care != nullptr) {
        for (std::size_t w = 0; w < words; ++w) off[w] &= ~dont_care[w];
    }
    minimize::Cover other =
        minimize::minimal_cover(minimize::TableView{off.data(), on.inputs}, dont_care);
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
    return {
        note("GAL16V8:", GAL16V8_BANDS, sizeof GAL16V8_BANDS / sizeof *GAL16V8_BANDS, outputs),
        note("GAL22V10:", GAL22V10_BANDS, sizeof GAL22V10_BANDS / sizeof *GAL22V10_BANDS, outputs)};
}

}  // namespace gal_fit
