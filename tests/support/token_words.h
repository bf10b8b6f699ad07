// Token strings written as words ("1 OR OPEN 2 AND 3 CLOSE EOS"), so that a
// buffer in a test reads as what it holds, and a failure shows it so.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tokens.h"

namespace token_words {

using Bytes = std::vector<std::uint8_t>;

// Tag: TOKENS. A word for each token value but the numbers.
inline const std::map<std::string, std::uint8_t>& token_names() {
    static const std::map<std::string, std::uint8_t> names = {
        {"NOT", TOK_NOT},       {"AND", TOK_AND},     {"NAND", TOK_NAND}, {"OPEN", TOK_OPEN},
        {"CLOSE", TOK_CLOSE},   {"FALSE", TOK_FALSE}, {"TRUE", TOK_TRUE}, {"ELSE", TOK_ELSE},
        {"ASSIGN", TOK_ASSIGN}, {"IF", TOK_IF},       {"EOS", TOK_EOS},   {"XOR", TOK_XOR},
        {"XNOR", TOK_XNOR},     {"OR", TOK_OR},       {"NOR", TOK_NOR},   {"MARKER", EXEC_MARKER},
        {"END", EXEC_END},
    };
    return names;
}

// "1 OR OPEN 2 AND 3 CLOSE EOS" -> bytes; plain numbers are their own value.
inline Bytes tokens(const std::string& words) {
    Bytes bytes;
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        auto named = token_names().find(word);
        if (named != token_names().end()) {
            bytes.push_back(named->second);
        } else if (!word.empty() && std::all_of(word.begin(), word.end(), ::isdigit)) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(word)));
        } else {
            ADD_FAILURE() << "unknown token word " << word;
        }
    }
    return bytes;
}

// The reverse, for readable failures; a byte outside the table shows in hex.
inline std::string words(const Bytes& bytes) {
    std::string text;
    for (std::uint8_t b : bytes) {
        std::string word;
        if (b <= MAX_NUMBER) word = std::to_string(b);
        for (const auto& named : token_names()) {
            if (named.second == b) word = named.first;
        }
        if (word.empty()) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", b);
            word = hex;
        }
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

}  // namespace token_words
