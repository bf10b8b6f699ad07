#include "diagnostics.h"

#include <cstdio>
#include <cstring>

#include "platform.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Writes text without its leading and trailing blanks.
bool put_trimmed(platform::OutSink& err, const char* text) {
    while (is_blank(*text)) ++text;
    std::size_t length = std::strlen(text);
    while (length > 0 && is_blank(text[length - 1])) --length;
    return err.write(text, length);
}

bool put_number(platform::OutSink& err, unsigned number) {
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%u", number);
    return n > 0 && err.write(digits, static_cast<std::size_t>(n));
}

}  // namespace

bool put_diagnostic(platform::OutSink& err, const char* file, TextPlace place, const char* kind,
                    const char* text) {
    bool ok = platform::put_text(err, file);
    ok = platform::put_text(err, ":") && ok;
    ok = put_number(err, place.line) && ok;
    ok = platform::put_text(err, ":") && ok;
    ok = put_number(err, place.column) && ok;
    ok = platform::put_text(err, ": ") && ok;
    ok = platform::put_text(err, kind) && ok;
    ok = platform::put_text(err, ": ") && ok;
    ok = put_trimmed(err, text) && ok;
    return platform::put_text(err, "\n") && ok;
}

bool put_line_diagnostic(platform::OutSink& err, const char* file, unsigned line,
                         const char* text) {
    bool ok = platform::put_text(err, file);
    ok = platform::put_text(err, ":") && ok;
    ok = put_number(err, line) && ok;
    ok = platform::put_text(err, ": ") && ok;
    ok = platform::put_text(err, text) && ok;
    return platform::put_text(err, "\n") && ok;
}
