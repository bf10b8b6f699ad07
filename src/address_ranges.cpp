// Address ranges: the text of --dont-care read into ranges.
#include "address_ranges.h"

#include <cstring>

#include "declarations.h"

namespace address_ranges {

namespace {

void skip_blanks(LineCursor& c) {
    while (c.at < c.length && (c.text[c.at] == ' ' || c.text[c.at] == '\t')) ++c.at;
}

}  // namespace

bool read_ranges(const char* text, std::vector<Range>* ranges) {
    LineCursor cursor{text, std::strlen(text), 0};
    for (;;) {
        skip_blanks(cursor);
        // A bracketed list is a match's value, not an item of these.
        if (cursor.at < cursor.length && cursor.text[cursor.at] == '[') return false;
        ValueSet value{};
        if (!read_value(cursor, 32, value).ok) return false;
        if (ranges != nullptr) ranges->push_back(Range{value.lo[0], value.hi[0]});
        skip_blanks(cursor);
        if (cursor.at == cursor.length) return true;
        if (cursor.text[cursor.at] != ',') return false;
        ++cursor.at;
    }
}

}  // namespace address_ranges
