// PLA: the covers of a chip's outputs in the Berkeley PLA format.
#include "pla.h"

#include <cstdint>
#include <map>

namespace pla {

using minimize::Cover;
using minimize::Cube;

namespace {

struct Term {
    Cube cube;
    std::vector<bool> outputs;
};

// Each product once, in the order first met, with the outputs it is in.
std::vector<Term> terms_of(const std::vector<Cover>& covers) {
    std::vector<Term> terms;
    std::map<std::uint64_t, std::size_t> index;  // a product's term
    for (std::size_t o = 0; o < covers.size(); ++o) {
        for (Cube c : covers[o]) {
            const std::uint64_t key = std::uint64_t{c.used} << 32 | c.positive;
            auto found = index.emplace(key, terms.size());
            if (found.second) terms.push_back(Term{c, std::vector<bool>(covers.size(), false)});
            terms[found.first->second].outputs[o] = true;
        }
    }
    return terms;
}

std::string names(char letter, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += std::string(" ") + letter + std::to_string(i);
    return text;
}

}  // namespace

bool write_pla(platform::OutSink& out, const std::vector<Cover>& covers, unsigned inputs,
               const std::vector<std::string>& comments) {
    std::string text;
    for (const std::string& c : comments) text += "# " + c + "\n";
    text += ".i " + std::to_string(inputs) + "\n";
    text += ".o " + std::to_string(covers.size()) + "\n";
    text += ".ilb" + names('A', inputs) + "\n";
    text += ".ob" + names('O', covers.size()) + "\n";
    text += ".type f\n";
    const std::vector<Term> terms = terms_of(covers);
    text += ".p " + std::to_string(terms.size()) + "\n";
    for (const Term& t : terms) {
        for (unsigned i = 0; i < inputs; ++i) {
            const bool used = (t.cube.used >> i & 1u) != 0;
            text += !used ? '-' : (t.cube.positive >> i & 1u) != 0 ? '1' : '0';
        }
        text += ' ';
        for (bool in : t.outputs) text += in ? '1' : '0';
        text += '\n';
    }
    text += ".e\n";
    return out.write(text.data(), text.size());
}

}  // namespace pla
