// The cost of --decompile, the whole mode in process (the search of every
// output, the text, the round trip through the translator, the notes): the
// examples' images, those of --chip parts read as their parts; random dumps of the 2716 to the 27128, dense noise and
// a few addresses apart from the rest (the slowest to search); a 15-input
// ALU slice on a 27256; a 16-input memory-map decoder on a 27C512; and a
// decoder on a 27C080; generated ROMs of every kind (counters, decoders,
// adders, multipliers, tables, noise) on every part up to the 27128.
// Counters: the equations' tokens, and whether every equation fitted and
// the text was proven.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chips.h"
#include "decompile_mode.h"
#include "support/decompiling.h"
#include "support/examples.h"
#include "support/logic_functions.h"
#include "support/memory_streams.h"

namespace {

using decompiling::Image;

void decompile_image(benchmark::State& state, const Image& image, const ChipPart* part) {
    platform::NullSink out, err;
    platform::Console console{out, err};
    decompile_mode::DecompileOutcome outcome{};
    const decompile_mode::DecompileRequest request{"chip.bin", part};
    for (auto _ : state) {
        outcome = decompile_mode::decompile_dump(image.data(), request, console);
        benchmark::DoNotOptimize(out.written());
    }
    state.counters["tokens"] = outcome.tokens;
    state.counters["proven"] = outcome.proven ? 1 : 0;
}

void register_image(const std::string& name, Image image, const char* part_name) {
    const ChipPart* part = find_chip(part_name);
    benchmark::RegisterBenchmark(name.c_str(), [image, part](benchmark::State& s) {
        decompile_image(s, image, part);
    })->Unit(benchmark::kMillisecond);
}

template <class F>
Image image_of(unsigned inputs, F f) {
    Image image(std::size_t{1} << inputs);
    for (std::uint32_t a = 0; a < image.size(); ++a) image[a] = static_cast<std::uint8_t>(f(a));
    return image;
}

// A generated ROM of each kind on each part from the 2716 to the 27128 (n
// address lines): a counter (the address + 1), a one-of-8 decoder of the
// top three lines, an adder and a multiplier of the two halves of the
// address (the low byte), a sine table of 256 steps, and noise; and, on a
// 27C080, noise on O0 with the other outputs 1 (the data note's hardest
// case: the bound must count its squares).
void register_generated() {
    struct Kind {
        const char* name;
        std::uint8_t (*byte)(std::uint32_t a, unsigned n);
    };
    static const Kind kinds[] = {
        {"counter", [](std::uint32_t a, unsigned) { return static_cast<std::uint8_t>(a + 1); }},
        {"decoder",
         [](std::uint32_t a, unsigned n) {
             return static_cast<std::uint8_t>(~(1u << (a >> (n - 3) & 7u)));
         }},
        {"adder",
         [](std::uint32_t a, unsigned n) {
             const unsigned half = n / 2;
             return static_cast<std::uint8_t>((a & ((1u << half) - 1)) + (a >> half));
         }},
        {"multiplier",
         [](std::uint32_t a, unsigned n) {
             const unsigned half = n / 2;
             return static_cast<std::uint8_t>((a & ((1u << half) - 1)) * (a >> half));
         }},
        {"sine",
         [](std::uint32_t a, unsigned) {
             // 127.5 + 127.5 sin(2 pi a / 256), by Bhaskara's approximation.
             const long x = a % 256, p = x < 128 ? x : x - 128;
             const long s = 1275 * 16 * p * (128 - p) / (5 * 128 * 128 - 4 * p * (128 - p));
             return static_cast<std::uint8_t>((x < 128 ? 1275 + s : 1275 - s) / 10);
         }},
        {"noise",
         [](std::uint32_t a, unsigned) {
             std::uint32_t x = a * 2654435761u;
             x ^= x >> 15;
             x *= 2246822519u;
             return static_cast<std::uint8_t>(x ^ x >> 13);
         }},
    };
    for (const Kind& kind : kinds) {
        for (unsigned t = 0; t < 4; ++t) {
            const EpromType& type = EPROM_TYPES[t];
            unsigned n = 0;
            while ((1u << n) < type.size) ++n;
            register_image(std::string("generated/") + kind.name + "/" + (type.text + 1),
                           image_of(n, [&](std::uint32_t a) { return kind.byte(a, n); }),
                           type.text + 1);
        }
    }
    register_image("generated/noise_on_o0/27C080",
                   image_of(20,
                            [](std::uint32_t a) {
                                std::uint32_t x = a * 2654435761u;
                                x ^= x >> 15;
                                x *= 2246822519u;
                                return static_cast<std::uint8_t>(0xFEu | ((x ^ x >> 13) & 1u));
                            }),
                   "27C080");
}

void register_all() {
    for (const examples::ExampleFile& e : examples::example_files()) {
        Image image;
        examples::read_intel_hex(
            files::read_bytes(examples::examples_dir() / (std::string(e.name) + ".hex")), image);
        register_image(std::string("example/") + e.name, image,
                       eprom_type_of_size(static_cast<std::uint32_t>(image.size()))->text + 1);
    }
    for (const examples::ExampleFile& e : examples::chip_example_files()) {
        Image image;
        examples::read_intel_hex(
            files::read_bytes(examples::examples_dir() / (std::string(e.name) + ".hex")), image,
            true);
        register_image(std::string("example/") + e.name, image, e.arguments + 7);  // "--chip="
    }
    random_cases::Random random(0xBE4C);
    for (unsigned t = 0; t < 4; ++t) {
        const EpromType& type = EPROM_TYPES[t];
        register_image(std::string("noise/") + (type.text + 1),
                       decompiling::noise_image(type, random), type.text + 1);
        register_image(std::string("sparse/") + (type.text + 1),
                       decompiling::sparse_image(type, random), type.text + 1);
    }
    register_generated();
    register_image("alu_slice/27256", image_of(15, logic_functions::alu_slice), "27256");
    register_image("memory_map/27C512", image_of(16, logic_functions::memory_map), "27C512");
    // A 1 MiB decoder: eight 128 KiB banks, one select each.
    register_image(
        "bank_decoder/27C080",
        image_of(20, [](std::uint32_t a) { return static_cast<std::uint8_t>(~(1u << (a >> 17))); }),
        "27C080");
}

}  // namespace

int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
