// Text: a growing string of characters on a vector, always ended by a NUL.
#include "text.h"

#include <cstring>

Text& Text::append(const char* text, std::size_t length) {
    chars_.pop_back();
    chars_.insert(chars_.end(), text, text + length);
    chars_.push_back('\0');
    return *this;
}

Text& Text::operator+=(const char* text) { return append(text, std::strlen(text)); }

Text& Text::operator+=(char c) { return append(&c, 1); }

Text& Text::number(unsigned long long value) {
    char digits[24];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *this += digits[--n];
    return *this;
}

Text& Text::hex(unsigned long value, unsigned digits) {
    static const char DIGITS[] = "0123456789ABCDEF";
    char text[sizeof value * 2];
    unsigned n = 0;
    do {
        text[n++] = DIGITS[value & 0xFu];
        value >>= 4;
    } while ((value != 0 || n < digits) && n < sizeof text);
    *this += "0x";
    while (n > 0) *this += text[--n];
    return *this;
}

Text Text::from(std::size_t at) const {
    Text out;
    if (at < size()) out.append(c_str() + at, size() - at);
    return out;
}

bool operator==(const Text& a, const Text& b) {
    return a.size() == b.size() && std::memcmp(a.c_str(), b.c_str(), a.size()) == 0;
}

Text operator+(Text a, const Text& b) { return a += b; }
