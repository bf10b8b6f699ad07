// Extended text: statements over lines and the image as a table.
#include "extended_text.h"

#include <utility>
#include <vector>

#include "bits.h"
#include "language_limits.h"
#include "names.h"

namespace extended_text {

namespace {

constexpr std::size_t COLUMNS = LINE_LIMIT - 1u;

bool is_operator(char c) { return c == '|' || c == '&' || c == '^' || c == '?' || c == ':'; }

// The positions just after each operator of the line, from `from` on.
std::vector<std::size_t> breaks_of(const Text& line, std::size_t from) {
    std::vector<std::size_t> out;
    for (std::size_t i = from; i < line.size(); ++i) {
        if (is_operator(line[i])) out.push_back(i + 1);
    }
    return out;
}

// The piece [from, to) of the line, the blanks at both ends left off.
Text piece(const Text& line, std::size_t from, std::size_t to) {
    while (from < to && line[from] == ' ') ++from;
    while (to > from && line[to - 1] == ' ') --to;
    Text text;
    text.append(line.c_str() + from, to - from);
    return text;
}

// The word of the image at the address whose used inputs hold the value
// (the highest used input its most significant bit), the others 0.
std::uint32_t word_at(const std::uint8_t* image, std::uint32_t used, std::uint32_t value,
                      unsigned width) {
    std::uint32_t address = 0;
    for (unsigned i = 0; i < 32; ++i) {
        if ((used >> i & 1u) == 0) continue;
        address |= (value & 1u) << i;
        value >>= 1;
    }
    if (width == 8) return image[address];
    const std::size_t low = std::size_t{2} * address;
    return static_cast<std::uint32_t>(image[low]) | static_cast<std::uint32_t>(image[low + 1]) << 8;
}

// The value most rows hold, and how many hold it.
std::pair<std::uint32_t, std::uint32_t> most_frequent(const std::vector<std::uint32_t>& values,
                                                      unsigned width) {
    std::vector<std::uint32_t> counts(std::size_t{1} << width, 0);
    for (std::uint32_t v : values) ++counts[v];
    std::uint32_t best = 0;
    for (std::uint32_t v = 1; v < counts.size(); ++v) {
        if (counts[v] > counts[best]) best = v;
    }
    return {best, counts[best]};
}

// "[A10..A8, A6, A3..A0]": the used inputs, highest first, runs as ranges.
Text field_lines(std::uint32_t used) {
    Text text = "[";
    for (unsigned i = 32; i-- > 0;) {
        if ((used >> i & 1u) == 0) continue;
        unsigned low = i;
        while (low > 0 && (used >> (low - 1) & 1u) != 0) --low;
        if (text.size() > 1) text += ", ";
        text += "A" + Text().number(i);
        if (low < i) text += "..A" + Text().number(low);
        i = low;
    }
    return text + "]";
}

Text table_head(std::uint32_t used, unsigned width) {
    Text text = "FIELD ADDR = " + field_lines(used) + "\nTABLE ADDR => [";
    for (unsigned o = width; o-- > 0;) {
        text += "O" + Text().number(o);
        if (o > 0) text += ", ";
    }
    return text + "]\n";
}

}  // namespace

Text continued(const Text& line) {
    const std::vector<std::size_t> breaks = breaks_of(line, 0);
    Text text;
    std::size_t start = 0, next = 0;  // next: the first break after start
    unsigned indent = 0;
    auto width = [&](std::size_t to) {
        std::size_t from = start;
        while (from < to && line[from] == ' ') ++from;
        return to - from + indent;
    };
    while (width(line.size()) > COLUMNS) {
        // The last break that keeps the line within its columns, else the
        // first there is.
        std::size_t chosen = 0;
        for (; next < breaks.size(); ++next) {
            if (width(breaks[next]) > COLUMNS) {
                if (chosen == 0) chosen = breaks[next++];
                break;
            }
            chosen = breaks[next];
        }
        if (chosen == 0 || chosen >= line.size()) break;
        text += Text(indent == 0 ? "" : "    ") + piece(line, start, chosen) + "\n";
        start = chosen;
        indent = CONTINUATION_INDENT;
    }
    return text + (indent == 0 ? "" : "    ") + piece(line, start, line.size()) + "\n";
}

Text image_table(const std::uint8_t* image, std::uint32_t used, unsigned width) {
    if (used == 0) return Text();
    const unsigned field_width = bits::popcount(used);
    std::vector<std::uint32_t> values(std::size_t{1} << field_width);
    for (std::uint32_t v = 0; v < values.size(); ++v) values[v] = word_at(image, used, v, width);
    const auto common = most_frequent(values, width);
    const bool with_else = common.second >= 2;
    const unsigned field_digits = (field_width + 3) / 4, value_digits = width / 4;
    Text rows;
    std::uint32_t row_count = with_else ? 1 : 0;
    for (std::uint32_t v = 0; v < values.size();) {
        std::uint32_t end = v + 1;
        while (end < values.size() && values[end] == values[v]) ++end;
        if (!with_else || values[v] != common.first) {
            if (++row_count > TABLE_ROWS) return Text();
            rows += Text().hex(v, field_digits);
            if (end > v + 1) rows += ".." + Text().hex(end - 1, field_digits);
            rows += " => " + Text().hex(values[v], value_digits) + "\n";
        }
        v = end;
    }
    if (with_else) rows += "ELSE => " + Text().hex(common.first, value_digits) + "\n";
    return table_head(used, width) + rows + "END\n";
}

}  // namespace extended_text
