// Writes the equation files bench/chips_bench.sh measures --chip runs with
// into the directory given (default: the current one): for each part, its
// worst case WNAME.EQU (the buffer full, the operators through all of the
// part's inputs), checked to translate cleanly into exactly as many tokens
// as the execution buffer holds; and EMPTY.EQU.
#include <cstdio>
#include <string>

#include "chips.h"
#include "support/files.h"
#include "worst_case.h"

namespace {

// The parts measured, and the names of their files.
struct Case {
    const char* part;
    const char* file;
};
constexpr Case CASES[] = {{"27C080", "W080.EQU"}, {"27C512", "W512.EQU"}, {"27C4096", "W4096.EQU"}};

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? std::string(argv[1]) + "/" : "";
    for (const Case& c : CASES) {
        const ChipPart* part = find_chip(c.part);
        std::string text = bench::worst_case_text(part);
        bench::Translation t = bench::translate_text(text, part);
        if (!t.clean || t.tokens != bench::BUFFER_TOKENS) {
            std::fprintf(stderr, "make_chip_cases: %s: %u tokens, not the buffer's %u%s\n", c.part,
                         t.tokens, bench::BUFFER_TOKENS, t.clean ? "" : ", not clean");
            return 1;
        }
        if (!files::write_bytes(dir + c.file, text)) {
            std::fprintf(stderr, "make_chip_cases: cannot write into '%s'\n", dir.c_str());
            return 1;
        }
        std::printf("%s: %s, %u tokens\n", c.file, c.part, t.tokens);
    }
    return files::write_bytes(dir + "EMPTY.EQU", "") ? 0 : 1;
}
