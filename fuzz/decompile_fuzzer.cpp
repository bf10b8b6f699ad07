// Decompiling images made from arbitrary bytes: the input is turned into an
// image of a classic type, which --decompile gives back as equations.
// Besides crashes it checks that the run is proven exactly when its status
// is 0, that a run that is not names the limit it met and never a fault of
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
void check_compiles_back(const std::string& text, const Image& image) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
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
