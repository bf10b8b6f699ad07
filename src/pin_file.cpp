// Pin file: the PIN and FIELD lines of an equation file read into a name table.
#include "pin_file.h"

#include <cstdio>
#include <cstring>

#include "diagnostics.h"
#include "language_limits.h"
#include "messages.h"
#include "translate.h"

namespace pin_file {

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The column of line[index], counted as the editors count it.
unsigned column_of(const Text& line, std::size_t index) {
    // Counts from 1 and stops at the line's end, so an index at or past it gives the column just
    // behind the last character.
    unsigned column = 1;
    for (std::size_t i = 0; i < index && i < line.size(); ++i)
        column = next_column(column, line[i]);
    return column;
}

// The echoed line and the marker under its character at index, as the
// translator writes them.
void put_echo(platform::OutSink& err, const char* line, std::size_t index) {
    platform::put_text(err, "\n ");
    platform::put_text(err, line);
    platform::put_text(err, "\n");
    // The echo puts one space before the line, so line[index] stands index + 1 places in, and the
    // marker needs that many spaces before it.
    std::size_t width = index + 1u;
    if (width > LINE_LIMIT + 1u) width = LINE_LIMIT + 1u;
    Text marker;
    for (std::size_t i = 0; i < width; ++i) marker += ' ';
    marker += ERROR_MARKER;
    marker += '\n';
    err.write(marker.c_str(), marker.size());
}

// A line too long to echo whole: the part around the fault, between "...",
// and the fault's column.
void put_long_echo(platform::OutSink& err, const Text& line, std::size_t index, unsigned column) {
    constexpr std::size_t SHOWN = 60;
    const std::size_t width = index + 1u;
    // At most 30 characters up to and including the fault are kept, the rest of the 60 follow it.
    // With index 99 in a line of 200, width is 100, from 70 and to 130.
    const std::size_t from = width > SHOWN / 2 ? width - SHOWN / 2 : 0;
    const std::size_t to = from + SHOWN < line.size() ? from + SHOWN : line.size();
    Text part = from > 0 ? "..." : "";
    part.append(line.c_str() + from, to - from);
    if (to < line.size()) part += "...";
    // The fault's index within part: its distance from the cut, moved 3 to the right by a leading
    // "...". For index 99 and from 70 that is 100 - 70 + 3 - 1 = 32, where line[99] now stands.
    put_echo(err, part.c_str(), width - from + (from > 0 ? 3u : 0u) - 1u);
    char text[32];
    const int written = std::snprintf(text, sizeof text, "  (column %u)\n", column);
    if (written > 0) err.write(text, static_cast<std::size_t>(written));
}

// The report of a declaration's fault at line[index].
void report(platform::OutSink& err, const char* name, unsigned number, const Text& line,
            std::size_t index, const LineOutcome& r, const NameTable& names) {
    // The column is for the reader's editor; the echoes below place their marker by the plain
    // index instead.
    const unsigned column = column_of(line, index);
    put_diagnostic(err, name, TextPlace{number, column}, "error", equation_error_message[r.code],
                   FileName::PRINTABLE);
    if (line.size() > LINE_LIMIT - 1u) {
        put_long_echo(err, line, index, column);
    } else {
        put_echo(err, line.c_str(), index);
    }
    platform::put_text(err, "  Error in equation: ");
    platform::put_text(err, equation_error_message[r.code]);
    // closest is an index into names, so it is tested against NO_NAME before it is used.
    if (r.code == ERR_UNKNOWN_NAME && r.closest != NO_NAME) {
        platform::put_text(err, "; did you mean ");
        platform::put_text(err, names.names[r.closest].text);
        platform::put_text(err, "?");
    }
    platform::put_text(err, "\n");
}

// One line of the file; false after a fault's report.
bool read_line(const Text& line, unsigned number, const char* name, const LineLimits& limits,
               Pins& pins, platform::OutSink& err) {
    std::size_t at = 0;
    while (at < line.size() && is_blank(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && is_name_char(line[end])) ++end;
    // The whole run of name characters is looked up, so a word such as PINS is not cut down to
    // PIN.
    const Keyword keyword = keyword_of(line.c_str() + at, end - at);
    if (keyword != Keyword::PIN && keyword != Keyword::FIELD) return true;
    // Tested only after the keyword, so an overlong line of another kind is skipped without a
    // report. The fault is placed on the first character beyond the limit.
    if (line.size() > CHIP_LINE_LIMIT) {
        const LineOutcome r{false, ERR_LINE_TOO_LONG, CHIP_LINE_LIMIT, NO_NAME};
        report(err, name, number, line, CHIP_LINE_LIMIT, r, *pins.names);
        return false;
    }
    // The cursor starts behind the keyword, so its columns count from there; the report adds end
    // to get back to an index in line.
    LineCursor cursor{line.c_str() + end, line.size() - end, 0};
    NameTable& names = *pins.names;
    const std::uint16_t before = names.count;
    const LineOutcome r = keyword == Keyword::PIN ? read_pin(cursor, names, limits, number)
                                                  : read_field(cursor, names, limits, number);
    if (!r.ok) {
        report(err, name, number, line, end + r.column, r, names);
        return false;
    }
    std::size_t length = line.size();
    while (length > 0 && is_blank(line[length - 1])) --length;
    Text kept;
    kept.append(line.c_str(), length);
    // A line may add several names, and each gets the same text. A faulty line returns before
    // this, so a name it left in the table would get an empty text at the next resize.
    pins.lines.resize(names.count);
    for (std::uint16_t i = before; i < names.count; ++i) pins.lines[i] = kept;
    return true;
}

}  // namespace

PinsRead read_pins(platform::ByteSource& source, const char* name, const LineLimits& limits,
                   Pins& pins, platform::OutSink& err) {
    pins.names = std::make_unique<NameTable>();
    clear_names(*pins.names);
    pins.lines.clear();
    platform::TextReader reader(source);
    PinsRead outcome{true, 0};
    Text line;
    unsigned number = 1;
    for (;;) {
        const int c = reader.get();
        if (c != platform::TextReader::END_OF_TEXT && !platform::is_line_end(c)) {
            line += static_cast<char>(c);
            continue;
        }
        // Runs at the end of the text too, so a last line without a line end is still read; after
        // a final line end it sees an empty line, which is skipped.
        if (!read_line(line, number, name, limits, pins, err)) {
            outcome.read = false;
            ++outcome.errors;
        }
        line.clear();
        ++number;
        if (c == platform::TextReader::END_OF_TEXT) break;
    }
    // A read error reaches the loop as the end of the text and is told apart only here. It clears
    // read but is not counted in errors.
    if (reader.failed()) {
        put_file_diagnostic(err, name, "error", "cannot be read", FileName::PRINTABLE);
        outcome.read = false;
    }
    // Keeps one text per name even when the last declaration was faulty and no later line resized
    // the list.
    pins.lines.resize(pins.names->count);
    return outcome;
}

}  // namespace pin_file
