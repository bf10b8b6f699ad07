// PLA: the covers of a chip's outputs in the Berkeley PLA format.
#include "pla.h"

#include <algorithm>
#include <cstdint>

namespace pla {

using minimize::Cover;
using minimize::Cube;

namespace {

std::uint64_t key_of(Cube c) { return std::uint64_t{c.used} << 32 | c.positive; }

Text names(char letter, std::size_t count) {
    Text text;
    for (std::size_t i = 0; i < count; ++i) (text += ' ', text += letter).number(i);
    return text;
}

// The products of all covers once each, as sorted covers merge: the next
// product and the outputs whose covers hold it. Nothing is copied, so that
// a chip of noise (half a million products an output) costs its covers
// alone.
class Terms {
public:
    explicit Terms(const std::vector<Cover>& covers)
        : covers_(covers), at_(covers.size(), 0), outputs_(covers.size(), false) {}

    // The next product, highest key first; false after the last.
    bool next(Cube& cube) {
        bool any = false;
        std::uint64_t best = 0;
        for (std::size_t o = 0; o < covers_.size(); ++o) {
            if (at_[o] == covers_[o].size()) continue;
            const std::uint64_t key = key_of(covers_[o][at_[o]]);
            if (!any || key > best) best = key;
            any = true;
        }
        if (!any) return false;
        for (std::size_t o = 0; o < covers_.size(); ++o) {
            outputs_[o] = at_[o] < covers_[o].size() && key_of(covers_[o][at_[o]]) == best;
            if (outputs_[o]) cube = covers_[o][at_[o]++];
        }
        return true;
    }
    // Whether output o's cover holds the product next() gave last.
    bool in(std::size_t o) const { return outputs_[o]; }

private:
    const std::vector<Cover>& covers_;
    std::vector<std::size_t> at_;
    std::vector<bool> outputs_;
};

// The .phase line, where some output is written from its complement.
void add_phase_line(Text& text, const std::vector<unsigned char>& complemented) {
    if (std::find_if(complemented.begin(), complemented.end(),
                     [](unsigned char c) { return c != 0; }) == complemented.end())
        return;
    text += ".phase ";
    for (const unsigned char c : complemented) text += c != 0 ? '0' : '1';
    text += '\n';
}

}  // namespace

bool write_pla(platform::OutSink& out, std::vector<Cover> covers, unsigned inputs,
               const std::vector<Text>& comments, const std::vector<unsigned char>& complemented) {
    for (Cover& c : covers) {
        std::sort(c.begin(), c.end(), minimize::descending);
        c.erase(std::unique(c.begin(), c.end()), c.end());
    }
    std::size_t count = 0;
    Cube cube{0, 0};
    for (Terms terms(covers); terms.next(cube);) ++count;
    Text text;
    for (const Text& c : comments) ((text += "# ") += c) += '\n';
    (text += ".i ").number(inputs) += '\n';
    (text += ".o ").number(covers.size()) += '\n';
    text += ".ilb" + names('A', inputs) + "\n";
    text += ".ob" + names('O', covers.size()) + "\n";
    text += ".type f\n";
    add_phase_line(text, complemented);
    (text += ".p ").number(count) += '\n';
    bool written = out.write(text.c_str(), text.size());
    Terms terms(covers);
    while (terms.next(cube)) {
        text.clear();
        for (unsigned i = 0; i < inputs; ++i) {
            const bool used = (cube.used >> i & 1u) != 0;
            text += !used ? '-' : (cube.positive >> i & 1u) != 0 ? '1' : '0';
        }
        text += ' ';
        for (std::size_t o = 0; o < covers.size(); ++o) text += terms.in(o) ? '1' : '0';
        text += '\n';
        written = out.write(text.c_str(), text.size()) && written;
    }
    return out.write(".e\n", 3) && written;
}

}  // namespace pla
