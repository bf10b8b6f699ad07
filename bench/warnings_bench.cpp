// The cost of the warnings on a 27256: the whole run in process (translation,
// listing, evaluation, HEX records) without them and with them, the
// equation text read a second time as --warn reads the file again; and the
// report alone: for the worst-case file, for the empty one, whose notes
// look at every address line without finding one that an output depends on,
// and for equations whose readings agree everywhere.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "evaluate.h"
#include "run.h"
#include "streams.h"
#include "support/memory_streams.h"
#include "warnings.h"
#include "worst_case.h"

namespace {

constexpr std::uint16_t CHIP = 32768;

void count_lines(benchmark::State& state, const WarningTotals& totals) {
    state.counters["warnings"] = totals.warnings;
    state.counters["notes"] = totals.notes;
    if (!totals.complete) state.SkipWithError("the report was not complete");
}

// As `tavilorn /27256 FILE` does it, without the process and the files; with
// warn, the report follows the run.
void whole_run(benchmark::State& state, const std::string& text, bool warn) {
    auto work = std::make_unique<WorkArea>();
    streams::Counter out, err, warnings;
    platform::Console console{out, err};
    WarningTotals totals{0, 0, true};
    for (auto _ : state) {
        initial_settings(*work);
        work->eprom_size = CHIP;
        streams::Source source = bench::text_source(text);
        platform::TextReader reader(source);
        streams::Counter hex;
        benchmark::DoNotOptimize(run_sequence(*work, reader, hex, console));
        if (warn) {
            streams::Source again = bench::text_source(text);
            platform::TextReader second(again);
            totals = report_warnings(*work, second, "WORST.EQU", DiagStyle::PLAIN, warnings);
        }
        benchmark::DoNotOptimize(hex.written);
    }
    if (err.written != 0) state.SkipWithError("the run gave a message");
    if (warn) count_lines(state, totals);
}

void run_plain(benchmark::State& state) { whole_run(state, bench::worst_case_text(), false); }
void run_with_warnings(benchmark::State& state) {
    whole_run(state, bench::worst_case_text(), true);
}

// The report alone, on a run already made.
void report_alone(benchmark::State& state, const std::string& text) {
    auto work = std::make_unique<WorkArea>();
    bench::translate_into(*work, text);
    work->eprom_size = CHIP;
    streams::Counter err;
    if (!compute_rom_image(*work, err)) state.SkipWithError("no image");
    WarningTotals totals{0, 0, true};
    for (auto _ : state) {
        streams::Source source = bench::text_source(text);
        platform::TextReader reader(source);
        totals = report_warnings(*work, reader, "WORST.EQU", DiagStyle::PLAIN, err);
        benchmark::DoNotOptimize(totals);
    }
    count_lines(state, totals);
}

void report_worst(benchmark::State& state) { report_alone(state, bench::worst_case_text()); }
void report_empty(benchmark::State& state) { report_alone(state, ""); }

// Eight long equations that read alike both ways: the comparison runs over
// every address, where on the worst case it stops once every output differs.
std::string agreeing_text() {
    std::string text;
    for (unsigned output = 0; output < 8; ++output) {
        std::string line = "O" + std::to_string(output) + "=";
        for (unsigned k = output; line.size() + 9 < LINE_LIMIT; k += 2) {
            if (k != output) line += "|";
            line += "A" + std::to_string(k % 15) + "!A" + std::to_string((k + 1) % 15);
        }
        text += line + "\n";
    }
    return text;
}
void report_agreeing(benchmark::State& state) { report_alone(state, agreeing_text()); }

}  // namespace

BENCHMARK(run_plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(run_with_warnings)->Unit(benchmark::kMicrosecond);
BENCHMARK(report_worst)->Unit(benchmark::kMicrosecond);
BENCHMARK(report_empty)->Unit(benchmark::kMicrosecond);
BENCHMARK(report_agreeing)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
