// Writes WORST.EQU, EMPTY.EQU and the vector file WHOLE.VEC into the
// directory given (default: the current one) and checks that the worst case
// translates cleanly into exactly as many tokens as the execution buffer
// holds.
#include <cstdio>
#include <string>

#include "support/files.h"
#include "worst_case.h"

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? std::string(argv[1]) + "/" : "";
    std::string text = bench::worst_case_text();
    bench::Translation t = bench::translate_text(text);
    std::size_t longest = 0, start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            if (i + 1 - start > longest) longest = i + 1 - start;
            start = i + 1;
        }
    }
    if (!t.clean) {
        std::fprintf(stderr, "make_worst_case: the worst case does not translate cleanly\n");
        return 1;
    }
    if (t.tokens != bench::BUFFER_TOKENS) {
        std::fprintf(stderr, "make_worst_case: %u tokens, not the buffer's %u\n", t.tokens,
                     bench::BUFFER_TOKENS);
        return 1;
    }
    if (!files::write_bytes(dir + "WORST.EQU", text) ||
        !files::write_bytes(dir + "EMPTY.EQU", "") ||
        !files::write_bytes(dir + "WHOLE.VEC", bench::whole_chip_vectors())) {
        std::fprintf(stderr, "make_worst_case: cannot write into '%s'\n", dir.c_str());
        return 1;
    }
    std::printf("WORST.EQU: %u tokens of %u, longest line %zu characters with its line end\n",
                t.tokens, bench::BUFFER_TOKENS, longest);
    return 0;
}
