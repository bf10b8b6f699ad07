// PLA: two-level covers written in the Berkeley PLA format, the input of
// the usual two-level minimisers and PAL/GAL fitters:
//
//   # comment lines
//   .i 11                      inputs
//   .o 8                       outputs
//   .ilb A0 A1 ... A10         the inputs' names, in the order of the columns
//   .ob O0 O1 ... O7           the outputs' names
//   .type f                    the terms give each output's ON-set
//   .phase 10111111            where an output's complement is written: 0 for
//                              such an output, 1 for the others
//   .p 5                       the number of terms
//   1-0------- 10000000        one term a line: 1, 0 or - for each input,
//   ...                        then 1 for each output whose ON-set it is in
//   .e
//
// A product in the covers of several outputs is one term with several 1s.
// An output whose `.phase` is 0 is the complement of the function its
// terms give: its terms are the cover of the OFF-set, for a device that
// inverts the output (a GAL's cell, a PLA's output inverter). The line is
// left out where no output is written so. The text is written a line at a
// time, as the terms come.
#pragma once

#include <vector>

#include "minimize.h"
#include "streams.h"
#include "text.h"

namespace pla {

// Writes the covers (covers[o] the ON-set of output o, over inputs inputs;
// its OFF-set where complemented[o] is not 0) on out, each comment as a line
// "# comment", the terms the products with the higher inputs first.
// complemented is empty or has an entry per output. Returns false when a
// write failed. Takes the covers, to sort them where they are.
bool write_pla(platform::OutSink& out, std::vector<minimize::Cover> covers, unsigned inputs,
               const std::vector<Text>& comments,
               const std::vector<unsigned char>& complemented = {});

}  // namespace pla
