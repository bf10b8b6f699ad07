// Text: a string of characters that grows as it is written, for the one
// mode that allocates (decompiling a chip's dump). It asks nothing of the
// C++ library's compiled parts, so that the tool links none of them (see
// main.cpp): its characters are a std::vector<char>, always ended by a NUL.
#pragma once

#include <cstddef>
#include <vector>

class Text {
public:
    Text() : chars_(1, '\0') {}
    Text(const char* text) : Text() { *this += text; }  // a literal reads as a Text

    Text& operator+=(const char* text);
    Text& operator+=(char c);
    Text& operator+=(const Text& text) { return append(text.c_str(), text.size()); }
    Text& append(const char* text, std::size_t length);
    // The number in decimal.
    Text& number(unsigned long long value);
    // "0x" and the value in hexadecimal, at least `digits` digits.
    Text& hex(unsigned long value, unsigned digits);

    const char* c_str() const { return chars_.data(); }
    std::size_t size() const { return chars_.size() - 1; }
    bool empty() const { return size() == 0; }
    char operator[](std::size_t i) const { return chars_[i]; }
    void clear() { chars_.assign(1, '\0'); }

    // The characters from `from` on (none past the end).
    Text from(std::size_t at) const;

private:
    std::vector<char> chars_;
};

bool operator==(const Text& a, const Text& b);
inline bool operator!=(const Text& a, const Text& b) { return !(a == b); }
Text operator+(Text a, const Text& b);

// The number in decimal, as a Text of its own.
inline Text num(unsigned long long value) { return Text().number(value); }
