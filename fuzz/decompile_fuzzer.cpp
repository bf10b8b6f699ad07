// Decompiling images made from arbitrary bytes: the input is turned into an
// image of a classic type, which --decompile gives back as equations.
// Besides crashes it checks that the run is proven exactly when its status
// is 0, that a text in the extended language (where the 1992 language
// cannot hold the equations) is proven and compiles again as --chip runs
// it, that the data note is never on a proven text, that a run that is not names the limit it met and never a fault of
// the tool, that a proven text compiled again by the translator is the
// image byte for byte with every line within 79 characters and without a
// warning, and that the equations take no more tokens than the yardstick
// (the minimiser's sums in the better polarity, products in parentheses),
// fitting wherever it fits.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chips.h"
#include "decompile_mode.h"
#include "equation_search.h"
#include "evaluate.h"
#include "harness.h"
#include "support/decompiling.h"
#include "support/memory_streams.h"
#include "translate.h"
#include "warnings.h"
#include "workarea.h"

namespace {

using decompiling::Image;

// The image the input stands for: its first byte picks the type (bits 0-2,
// modulo 5) and how the rest makes the image (bits 3-5):
//   0, 1  the rest as the image's bytes, cut to a power of two and repeated
//         to fill it: only the address lines below that period count
//   2     the rest seeds each output as a function of a few inputs
//   3     the rest seeds a few addresses apart from the others (on the two
//         smallest types only: the slowest images to search)
//   4     the rest as an equation file, its image as the tool computes it
//         (an erased chip where it does not translate)
//   5     the rest as bytes, each an address that is 0 in every output
//   6, 7  the rest seeds noise (on a 2716 only: the slowest to minimise)
Image image_of(const std::uint8_t* data, std::size_t size, const EpromType*& type) {
    const unsigned mode = size > 0 ? data[0] : 0;
    type = &EPROM_TYPES[(mode & 7u) % EPROM_TYPE_COUNT];
    const std::uint8_t* rest = size > 0 ? data + 1 : data;
    const std::size_t n = size > 0 ? size - 1 : 0;
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < n; ++i) seed = (seed ^ rest[i]) * 0x100000001B3ull;
    random_cases::Random random(seed | 1);
    Image image(type->size, 0xFF);
    switch (mode >> 3 & 7u) {
    case 0:
    case 1: {
        std::size_t period = 1;
        while (period * 2 <= n) period *= 2;
        for (std::size_t a = 0; a < image.size() && n > 0; ++a) image[a] = rest[a % period];
        break;
    }
    case 2: image = decompiling::few_input_image(*type, random); break;
    case 3:
        type = &EPROM_TYPES[mode & 1u];
        image = decompiling::sparse_image(*type, random);
        break;
    case 4: {
        auto work = std::make_unique<WorkArea>();
        initial_settings(*work);
        work->eprom_size = type->size;
        streams::Source source(rest, n);
        platform::TextReader reader(source);
        platform::NullSink out, err;
        platform::Console console{out, err};
        if (translate_equations(*work, reader, console) == TRANSLATED && work->error_flags == 0 &&
            work->eprom_size == type->size && compute_rom_image(*work, err)) {
            image.assign(work->rom_image, work->rom_image + type->size);
        }
        break;
    }
    case 5:
        for (std::size_t i = 0; i + 1 < n; i += 2)
            image[(rest[i] | rest[i + 1] << 8) % type->size] = 0x00;
        break;
    default:
        type = &EPROM_TYPES[0];
        image = decompiling::noise_image(*type, random);
        break;
    }
    return image;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string line_of_output(const std::vector<std::string>& lines, unsigned o) {
    const std::string name = "O" + std::to_string(o);
    for (const std::string& line : lines) {
        if (line.compare(0, name.size(), name) == 0 &&
            (line[name.size()] == ' ' || line[name.size()] == '='))
            return line;
    }
    return "";
}

// The text compiled again, as `tavilorn --werror` would: its image, and
// whether it had a warning.
void check_compiles_back(const std::string& text, const Image& image,
                         const ChipPart* part = nullptr) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    if (part != nullptr) choose_chip(*work, *part);
    StatementCollector statements;
    streams::Source source(text);
    platform::TextReader reader(source);
    streams::Capture<1 << 12> out, err;
    platform::Console console{out, err};
    harness::require(translate_equations(*work, reader, console, &statements) == TRANSLATED &&
                         work->error_flags == 0 && err.size() == 0,
                     "a proven text does not translate cleanly");
    harness::require(work->eprom_size == image.size(), "a proven text's type is not the chip's");
    harness::require(compute_rom_image(*work, err), "a proven text's image cannot be computed");
    harness::require(Image(work->rom_image, work->rom_image + image.size()) == image,
                     "a proven text compiles to another image");
    auto store = std::make_unique<WarningStore>();
    const WarningTotals w =
        report_warnings(*work, *store, statements, "D.EQU", DiagStyle::PLAIN, err);
    harness::require(w.complete && w.warnings == 0, "a proven text has a warning");
}

// The part a text in the extended language names on its first line
// ("; compile with --chip=2716"), or nullptr for a text of the 1992
// language.
const ChipPart* part_of_extended(const std::string& text) {
    const std::string head = "; compile with --chip=";
    if (text.compare(0, head.size(), head) != 0) return nullptr;
    const std::string name = text.substr(head.size(), text.find('\n') - head.size());
    const ChipPart* part = find_chip(name.c_str());
    harness::require(part != nullptr, "an extended text names no part");
    return part;
}

// A text in the extended language: proven, and compiled again as --chip
// runs it, the image byte for byte; or the data note, never proven.
void check_extended_or_data(const decompiling::Result& run, const Image& image) {
    if (run.err.find("data, not logic") != std::string::npos) {
        harness::require(!run.outcome.proven, "the data note on a proven text");
        return;
    }
    const ChipPart* part = part_of_extended(run.out);
    harness::require(run.outcome.proven, "an extended text that is not proven");
    check_compiles_back(run.out, image, part);
}

}  // namespace

// What AddressSanitizer keeps from one input to the next: every distinct
// stack that allocated or freed, up to 30 frames deep by default, in a store
// that never shrinks, and 256 MB of freed memory held back. The minimiser's
// search allocates from ever new stacks, so a campaign grew by gigabytes in
// a few hundred images. Eight frames still name the caller in a report; a
// quarantine of 32 MB still catches a use after free within an input.
// ASAN_OPTIONS set in the environment take precedence.
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=8:quarantine_size_mb=32";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const EpromType* type = nullptr;
    const Image image = image_of(data, size, type);
    const decompiling::Result run = decompiling::decompile(image, *type);
    harness::require(run.err.find("fault of the tool") == std::string::npos,
                     "the equations do not give the dump back");
    harness::require((run.outcome.status == 0) == run.outcome.proven,
                     "status 0 and a proven text disagree");
    // Where the 1992 language cannot hold the equations, the text is in
    // the extended language, or the dump is found to be data.
    if (part_of_extended(run.out) != nullptr ||
        run.err.find("data, not logic") != std::string::npos) {
        check_extended_or_data(run, image);
        return 0;
    }
    const std::vector<std::string> lines = lines_of(run.out);
    unsigned yardstick = 0;
    for (unsigned o = 0; o < 8; ++o) {
        const equation_search::TruthTable t =
            equation_search::output_table(image.data(), type->address_lines, 1, o);
        const equation_search::Facts f = equation_search::facts_of(t, type->address_lines);
        const std::string line = line_of_output(lines, o);
        if (f.constant && f.value) {
            harness::require(line.empty(), "an output 1 everywhere got an equation");
            continue;
        }
        harness::require(!line.empty(), "an output has no equation");
        const decompiling::Yardstick y = decompiling::yardstick(t, type->address_lines, o);
        yardstick += y.tokens;
        harness::require(y.chars > 79 || line.size() <= 79,
                         "the yardstick fits its line and the equation does not");
    }
    harness::require(run.outcome.tokens <= yardstick, "more tokens than the yardstick");
    if (!run.outcome.proven) {
        const bool limit =
            run.err.find(" characters; an equation line holds 79") != std::string::npos ||
            run.err.find(" tokens; one file holds 1495") != std::string::npos;
        harness::require(limit, "not proven, and no limit named");
        return 0;
    }
    for (const std::string& line : lines)
        harness::require(line.size() <= 79, "a line of a proven text is too long");
    check_compiles_back(run.out, image);
    return 0;
}
