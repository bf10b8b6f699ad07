// GAL fit: each output of a dump in the polarity whose cover has fewer
// products, as a GAL's output cell takes it (the cell's programmable
// inverter gives back the output from its complement's cover), and which
// outputs fit the cells of a GAL16V8 and of a GAL22V10 by their products:
//   - a GAL16V8 output cell sums 8 products, or 7 beside the product that
//     enables its output;
//   - a GAL22V10 cell sums 8 (pins 14 and 23), 10 (15, 22), 12 (16, 21),
//     14 (17, 20) or 16 (18, 19), its output enable a product of its own.
// Products only: the inputs a device has and how its pins are shared are
// the fitter's to weigh.
#pragma once

#include <cstddef>
#include <vector>

#include "minimize.h"
#include "text.h"

namespace gal_fit {

// An output's cover in the polarity chosen.
struct OutputCover {
    minimize::Cover cover;
    bool complemented;  // the cover is of the output's OFF-set
};

// The cover of the ON-set, or of its complement where that has fewer
// products. A constant output keeps its ON-set: no product for 0, the one
// product of every combination for 1. dont_care, a table of the same shape
// or nullptr, marks the combinations either cover may give any value.
// Allocates.
OutputCover cheaper_polarity(minimize::TableView on, const std::uint64_t* dont_care = nullptr);

// The comment line of output o's cover: "O3: 2 products, complement
// (phase 0)", "O0: 1 product, ON-set (phase 1)".
Text cover_comment(unsigned output, const OutputCover& c);

// An output and the products of its cover.
struct Counted {
    unsigned output;
    std::size_t products;
};

// The two notes on the outputs given (those that are not constant), O0
// first:
//   "GAL16V8: O0..O2 fit an output cell beside its output-enable product
//    (7 products or fewer); O3 fits one without (8); O4 fits none (more
//    than 8)"
//   "GAL22V10: O0..O3 fit any cell (8 products or fewer); O4 the cells of
//    10 or more (pins 15..22); O5 none (more than 16)"
// each part only where some output is in it. None for no output.
std::vector<Text> fit_notes(const std::vector<Counted>& outputs);

}  // namespace gal_fit
