// The cost of checking test vectors and of verifying a dump, beside the
// run they follow: 1000 whole-chip vectors on a 27256 (no inputs named, so
// each one speaks about all 32768 addresses) checked over the image's bit
// planes, alone and after the whole run in process, on the worst-case and
// the empty equation file; 1000 vectors of one or two lines that hold on
// outputs that follow those lines; and a full dump of a 27256, binary and
// HEX.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "output.h"
#include "run.h"
#include "streams.h"
#include "support/memory_streams.h"
#include "vectors.h"
#include "verify.h"
#include "worst_case.h"

namespace {

constexpr unsigned VECTORS = bench::WHOLE_CHIP_VECTORS;
constexpr std::uint16_t CHIP = 32768;  // a 27256

CheckStores stores;  // static beside the work areas, as the tool's are

// 1000 vectors of one output each, O0 to O7 in turn.
std::string one_output_file() {
    std::string text;
    for (unsigned i = 0; i < VECTORS; ++i) text += ": O" + std::to_string(i % 8) + "=1\n";
    return text;
}

// Outputs that follow a line or two, one of them among A0..A8, so that each
// has both levels in every block of 512 addresses; and 1000 vectors that fix
// one or two lines each and name an output they decide, all holding.
const char* const LINES_EQUATIONS =
    "O0 = A0\nO1 = A1 & A12\nO2 = A2 | A14\nO3 = A3 ^ A9\n"
    "O4 = A4 & A5\nO5 = A6 | A10\nO6 = A7 ^ A8\nO7 = A8 & A13\n";

std::string few_lines_file() {
    static const char* const LINES[] = {
        "A0=1 : O0=1",      "A0=0 : O0=0",      "A1=1 A12=1 : O1=1", "A1=0 : O1=0",
        "A12=0 : O1=0",     "A2=1 : O2=1",      "A14=1 : O2=1",      "A2=0 A14=0 : O2=0",
        "A3=1 A9=0 : O3=1", "A3=0 A9=1 : O3=1", "A4=1 A5=1 : O4=1",  "A4=0 : O4=0",
        "A6=1 : O5=1",      "A10=1 : O5=1",     "A7=1 A8=1 : O6=0",  "A8=0 : O7=0"};
    std::string text;
    for (unsigned i = 0; i < VECTORS; ++i) text += std::string(LINES[i % 16]) + "\n";
    return text;
}

// The run sequence on the equation text into work, as `tavilorn /27256 FILE`.
int run(WorkArea& work, const std::string& equations, platform::Console& console) {
    initial_settings(work);
    work.eprom_size = CHIP;
    streams::Source source = bench::text_source(equations);
    platform::TextReader reader(source);
    platform::NullSink hex;
    return run_sequence(work, stores, reader, hex, console);
}

// A work area after the run on the equation text.
std::unique_ptr<WorkArea> image_after(const std::string& equations) {
    auto work = std::make_unique<WorkArea>();
    platform::NullSink out, err;
    platform::Console console{out, err};
    run(*work, equations, console);
    return work;
}

VectorTotals check(const WorkArea& work, const std::string& vectors, platform::OutSink& err) {
    streams::Source source = bench::text_source(vectors);
    return check_vectors(work, stores.vectors, source, "WHOLE.VEC", err);
}

void count_vectors(benchmark::State& state, unsigned expected_failures, const VectorTotals& last) {
    if (last.passed + last.failed != VECTORS || last.failed != expected_failures ||
        last.errors != 0) {
        state.SkipWithError("the vectors did not come out as they should");
    }
    state.counters["vectors/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * VECTORS, benchmark::Counter::kIsRate);
}

// ": O7..O0=0xFF" holds at every address of the empty file's image and
// fails at nearly every address of the worst case's.
void vectors_alone(benchmark::State& state, const std::string& equations,
                   const std::string& vectors, unsigned expected_failures) {
    auto work = image_after(equations);
    VectorTotals totals{};
    for (auto _ : state) {
        platform::NullSink err;
        totals = check(*work, vectors, err);
        benchmark::DoNotOptimize(totals);
    }
    count_vectors(state, expected_failures, totals);
}

void vectors_all_outputs_hold(benchmark::State& state) {
    vectors_alone(state, "", bench::whole_chip_vectors(), 0);
}
void vectors_all_outputs_fail(benchmark::State& state) {
    vectors_alone(state, bench::worst_case_text(), bench::whole_chip_vectors(), VECTORS);
}
void vectors_one_output_fail(benchmark::State& state) {
    vectors_alone(state, bench::worst_case_text(), one_output_file(), VECTORS);
}
void vectors_few_lines_hold(benchmark::State& state) {
    vectors_alone(state, LINES_EQUATIONS, few_lines_file(), 0);
}

// The whole run in process, then the vectors, as `tavilorn /27256
// --test=WHOLE.VEC FILE` does it without the process and the files; and the
// run alone, the figure to compare with.
void run_then_vectors(benchmark::State& state, const std::string& equations,
                      const std::string& vectors, unsigned expected_failures) {
    auto work = std::make_unique<WorkArea>();
    platform::NullSink out, err;
    platform::Console console{out, err};
    VectorTotals totals{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(run(*work, equations, console));
        if (!vectors.empty()) totals = check(*work, vectors, err);
        benchmark::DoNotOptimize(totals);
    }
    if (!vectors.empty()) count_vectors(state, expected_failures, totals);
}

void run_worst(benchmark::State& state) {
    run_then_vectors(state, bench::worst_case_text(), "", 0);
}
void run_worst_then_vectors(benchmark::State& state) {
    run_then_vectors(state, bench::worst_case_text(), bench::whole_chip_vectors(), VECTORS);
}
void run_lines(benchmark::State& state) { run_then_vectors(state, LINES_EQUATIONS, "", 0); }
void run_lines_then_vectors(benchmark::State& state) {
    run_then_vectors(state, LINES_EQUATIONS, few_lines_file(), 0);
}
void run_empty(benchmark::State& state) { run_then_vectors(state, "", "", 0); }
void run_empty_then_vectors(benchmark::State& state) {
    run_then_vectors(state, "", bench::whole_chip_vectors(), 0);
}

// A dump that matches the worst case's image, binary or as the tool's HEX.
void verify(benchmark::State& state, bool hex) {
    auto work = image_after(bench::worst_case_text());
    streams::StringSink dump;
    if (hex) {
        write_hex_file(*work, dump);
    } else {
        dump.text.assign(reinterpret_cast<const char*>(work->rom_image), CHIP);
    }
    bool passed = false;
    for (auto _ : state) {
        streams::Source source(reinterpret_cast<const unsigned char*>(dump.text.data()),
                               dump.text.size());
        platform::NullSink out, err;
        platform::Console console{out, err};
        passed = verify_passed(verify_dump(*work, stores.dump, source, "DUMP", console));
        benchmark::DoNotOptimize(passed);
    }
    if (!passed) state.SkipWithError("the dump did not match");
}

void verify_binary(benchmark::State& state) { verify(state, false); }
void verify_hex(benchmark::State& state) { verify(state, true); }

}  // namespace

BENCHMARK(vectors_all_outputs_hold)->Unit(benchmark::kMicrosecond);
BENCHMARK(vectors_all_outputs_fail)->Unit(benchmark::kMicrosecond);
BENCHMARK(vectors_one_output_fail)->Unit(benchmark::kMicrosecond);
BENCHMARK(vectors_few_lines_hold)->Unit(benchmark::kMicrosecond);
BENCHMARK(run_worst)->Unit(benchmark::kMicrosecond);
BENCHMARK(run_worst_then_vectors)->Unit(benchmark::kMicrosecond);
BENCHMARK(run_lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(run_lines_then_vectors)->Unit(benchmark::kMicrosecond);
BENCHMARK(run_empty)->Unit(benchmark::kMicrosecond);
BENCHMARK(run_empty_then_vectors)->Unit(benchmark::kMicrosecond);
BENCHMARK(verify_binary)->Unit(benchmark::kMicrosecond);
BENCHMARK(verify_hex)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
