// Diagnostics: the editors' lines and the wording of an unexpected character.
#include "diagnostics.h"

#include <cstdio>
#include <cstring>

#include "streams.h"

namespace {

// Writes text without its leading and trailing blanks, each run of blanks
// inside it as one space: the messages' padding is for the tool's own frame.
bool put_trimmed(platform::OutSink& err, const char* text) {
    bool ok = true;
    bool any = false;            // a character other than a blank was written
    bool blank_pending = false;  // blanks stood since the last one
    for (; *text != '\0'; ++text) {
        if (platform::is_blank(*text)) {
            blank_pending = true;
            continue;
        }
        if (blank_pending && any) ok = err.write(" ", 1) && ok;
        ok = err.write(text, 1) && ok;
        blank_pending = false;
        any = true;
    }
    return ok;
}

bool put_number(platform::OutSink& err, unsigned number) {
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%u", number);
    return n > 0 && err.write(digits, static_cast<std::size_t>(n));
}

bool put_file_name(platform::OutSink& err, const char* file, FileName form) {
    return form == FileName::PRINTABLE ? put_printable(err, file) : platform::put_text(err, file);
}

// The escape of a control character c.
void escape(unsigned char c, char (&text)[5]) {
    const char* named = c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
    if (named != nullptr) {
        std::memcpy(text, named, 3);
        return;
    }
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(c));
}

}  // namespace

bool put_printable(platform::OutSink& out, const char* name) {
    bool ok = true;
    const char* run = name;  // the first byte not yet written
    for (const char* c = name;; ++c) {
        const unsigned char b = static_cast<unsigned char>(*c);
        if (b >= 0x20 && b != 0x7F) continue;
        if (c != run) ok = out.write(run, static_cast<std::size_t>(c - run)) && ok;
        if (b == 0) return ok;
        char text[5];
        escape(b, text);
        ok = platform::put_text(out, text) && ok;
        run = c + 1;
    }
}

bool put_diagnostic(platform::OutSink& err, const char* file, TextPlace place, const char* kind,
                    const char* text, FileName form) {
    bool ok = put_file_name(err, file, form);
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

bool put_line_diagnostic(platform::OutSink& err, const char* file, unsigned line, const char* text,
                         FileName form) {
    bool ok = put_file_name(err, file, form);
    ok = platform::put_text(err, ":") && ok;
    ok = put_number(err, line) && ok;
    ok = platform::put_text(err, ": ") && ok;
    ok = platform::put_text(err, text) && ok;
    return platform::put_text(err, "\n") && ok;
}

bool put_file_diagnostic(platform::OutSink& err, const char* file, const char* kind,
                         const char* text, FileName form) {
    bool ok = put_file_name(err, file, form);
    ok = platform::put_text(err, ": ") && ok;
    ok = platform::put_text(err, kind) && ok;
    ok = platform::put_text(err, ": ") && ok;
    ok = platform::put_text(err, text) && ok;
    return platform::put_text(err, "\n") && ok;
}

UnexpectedText unexpected_character(int c) {
    UnexpectedText unexpected;
    if (c > ' ' && c < 0x7F) {
        std::snprintf(unexpected.text, sizeof unexpected.text, "unexpected '%c'", c);
    } else {
        std::snprintf(unexpected.text, sizeof unexpected.text, "unexpected character 0x%02X",
                      static_cast<unsigned>(c) & 0xFFu);
    }
    return unexpected;
}
