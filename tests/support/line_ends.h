// Line ends rewritten, for the cases that must hold whatever line ends an
// equation file uses.
#pragma once

#include <cstddef>
#include <string>

namespace line_ends {

// The text with every LF replaced by eol.
inline std::string with_line_end(const std::string& text, const std::string& eol) {
    std::string changed;
    for (char c : text) {
        if (c == '\n') {
            changed += eol;
        } else {
            changed += c;
        }
    }
    return changed;
}

// The equation file's CR LF twin: every LF preceded by a CR.
inline std::string with_crlf(const std::string& text) { return with_line_end(text, "\r\n"); }

// The text with every CR LF pair turned into an LF; lone CRs stay.
inline std::string with_lf(const std::string& text) {
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf += text[i];
    }
    return lf;
}

}  // namespace line_ends
