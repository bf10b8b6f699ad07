// Named listing: the listing of a --chip run whose text uses names,
// fields, LETs or tables. After the title and EPROM lines it gives the
// declarations read (PIN, FIELD, LET), then each output's statement as the
// chip computes it: the line on the left, every named input by its name
// (an active-low one's line reads as the negation of its name), the
// output's name and polarity and the table it came from in a comment, long
// statements wrapped at 79 columns after an operator, with an indent. A
// text in the 1992 language keeps the listing of output.h.
#pragma once

namespace platform {
class OutSink;
}

struct WorkArea;

// Prints the named listing of the run's store. Changes nothing in the work
// area; a failed write is left to out's flush, as print_listing's.
void print_named_listing(const WorkArea& work, platform::OutSink& out);
