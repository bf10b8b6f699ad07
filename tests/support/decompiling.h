// What the tests, the fuzz target and the benchmark of decompiling share: a
// dump decompiled in memory, the yardstick the equations are held to (the
// minimiser's sum of products of each output in the better polarity, every
// product of two or more inputs in parentheses), and random images:
// functions of a few inputs, sparse and dense noise, and the images of
// random equation files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chips.h"
#include "decompile_mode.h"
#include "equation_search.h"
#include "equation_text.h"
#include "memory_streams.h"
#include "minimize.h"
#include "random.h"
#include "workarea.h"

namespace decompiling {

using Image = std::vector<std::uint8_t>;

// The part of a classic type: its row of the parts table.
inline const ChipPart* classic_part(const EpromType& type) { return find_chip(type.text + 1); }

struct Result {
    decompile_mode::DecompileOutcome outcome;
    std::string out;
    std::string err;
};

// --decompile of the image as the request asks (its part given).
inline Result decompile(const Image& image, const decompile_mode::DecompileRequest& request) {
    streams::StringSink out, err;
    platform::Console console{out, err};
    Result run{decompile_mode::decompile_dump(image.data(), request, console), "", ""};
    run.out = out.text;
    run.err = err.text;
    return run;
}

// --decompile of the image, read as the part.
inline Result decompile(const Image& image, const ChipPart& part, bool pla = false,
                        const char* name = "chip.bin", DiagStyle diag = DiagStyle::PLAIN) {
    return decompile(image, decompile_mode::DecompileRequest{name, &part, pla, diag});
}

// The same, read as the classic type.
inline Result decompile(const Image& image, const EpromType& type, bool pla = false,
                        const char* name = "chip.bin", DiagStyle diag = DiagStyle::PLAIN) {
    return decompile(image, *classic_part(type), pla, name, diag);
}

// ---- The yardstick --------------------------------------------------------------------

struct Yardstick {
    unsigned tokens;  // the statement's, with its output, '=' and end
    unsigned chars;   // of its compact line, "O3=(A2!A1)|A0"
};

// A cover as the yardstick writes it: every product of two or more inputs
// in parentheses, the complement's in "!(...)".
inline Yardstick yardstick_of(const minimize::Cover& cover, bool negated, unsigned output) {
    std::string text;
    unsigned tokens = 3;
    bool tautology = false;
    for (minimize::Cube c : cover) tautology = tautology || c.used == 0;
    if (cover.empty() || tautology) {
        text = "0";
        tokens += 1;
    } else {
        for (std::size_t p = 0; p < cover.size(); ++p) {
            const minimize::Cube c = cover[p];
            const unsigned literals = minimize::literal_count(c);
            if (p > 0) text += "|", tokens += 1;
            if (literals > 1) text += "(", tokens += 2;
            for (unsigned i = 0; i < 32; ++i) {
                if ((c.used >> i & 1u) == 0) continue;
                const bool positive = (c.positive >> i & 1u) != 0;
                text += (positive ? "A" : "!A") + std::to_string(i);
                tokens += positive ? 1 : 2;
            }
            tokens += literals - 1;  // the ANDs
            if (literals > 1) text += ")";
        }
        if (negated) text = "!(" + text + ")", tokens += 3;
    }
    const std::string head = "O" + std::to_string(output) + "=";
    return Yardstick{tokens, static_cast<unsigned>(head.size() + text.size())};
}

// The better polarity: the fewer tokens.
inline Yardstick yardstick(const equation_search::TruthTable& table, unsigned inputs,
                           unsigned output) {
    const minimize::Cover on = minimize::minimal_cover(minimize::TableView{table.data(), inputs});
    equation_search::TruthTable complement = table;
    for (std::uint64_t& w : complement) w = ~w;
    const minimize::Cover off =
        minimize::minimal_cover(minimize::TableView{complement.data(), inputs});
    const Yardstick a = yardstick_of(on, false, output), b = yardstick_of(off, true, output);
    return a.tokens <= b.tokens ? a : b;
}

// ---- Random images ------------------------------------------------------------------

using random_cases::Random;

// Each output a random function of a few random inputs (up to 5).
inline Image few_input_image(const EpromType& type, Random& random) {
    Image image(type.size, 0);
    for (unsigned o = 0; o < 8; ++o) {
        std::vector<unsigned> inputs;
        for (unsigned n = 2 + random.below(4); n > 0; --n)
            inputs.push_back(random.below(type.address_lines));
        std::vector<bool> truth(128);
        for (std::size_t i = 0; i < truth.size(); ++i) truth[i] = random.chance(2);
        for (unsigned a = 0; a < type.size; ++a) {
            unsigned index = 0;
            for (std::size_t k = 0; k < inputs.size(); ++k) index |= ((a >> inputs[k]) & 1u) << k;
            if (truth[index]) image[a] |= static_cast<std::uint8_t>(1u << o);
        }
    }
    return image;
}

// Each output 1 at a few addresses, or 0 at a few.
inline Image sparse_image(const EpromType& type, Random& random) {
    Image image(type.size, 0);
    for (unsigned o = 0; o < 8; ++o) {
        for (unsigned n = 1 + random.below(8); n > 0; --n)
            image[random.below(type.size)] |= static_cast<std::uint8_t>(1u << o);
    }
    if (random.chance(2)) {
        for (std::uint8_t& b : image) b = static_cast<std::uint8_t>(~b);
    }
    return image;
}

inline Image noise_image(const EpromType& type, Random& random) {
    Image image(type.size);
    for (std::uint8_t& b : image) b = static_cast<std::uint8_t>(random.below(256));
    return image;
}

// A random equation of the language over the type's inputs; it may not
// translate (a negated operator after a group, for one).
inline std::string random_expression(Random& random, unsigned inputs, unsigned depth) {
    static const char* const OPERATORS[] = {" & ", " | ", " ^ ", " !& ", " !| ", " !^ ", " "};
    std::string text;
    for (unsigned n = 1 + random.below(3); n > 0; --n) {
        if (!text.empty()) text += OPERATORS[random.below(7)];
        if (random.chance(3)) text += "!";
        if (depth > 0 && random.chance(3)) {
            text += "(" + random_expression(random, inputs, depth - 1) + ")";
        } else {
            text += "A" + std::to_string(random.below(inputs));
        }
    }
    if (depth > 0 && random.chance(4)) {
        text = "A" + std::to_string(random.below(inputs)) + " ? (" + text + ") : (" +
               random_expression(random, inputs, depth - 1) + ")";
    }
    return text;
}

// An equation file of the type with an equation for each output, each line
// one the tool translates without a message.
inline std::string random_equation_file(const EpromType& type, Random& random) {
    auto scratch = std::make_unique<WorkArea>();
    std::string text = std::string(type.text) + "\n";
    for (unsigned o = 0; o < 8; ++o) {
        std::string line;
        do {
            line = "O" + std::to_string(o) + " = " +
                   random_expression(random, type.address_lines, 1 + random.below(2));
        } while (line.size() > 79 ||
                 !decompile_mode::measure(*scratch, Text((line + "\n").c_str())).translated);
        text += line + "\n";
    }
    return text;
}

}  // namespace decompiling
