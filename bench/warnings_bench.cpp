// The cost of the warnings on a 27256: the whole run in process (translation,
// listing, evaluation, HEX records) without them and with them, the
// statements collected as the translator reads them; and the report alone:
// for the worst-case file, for the empty one, whose notes look at every
// address line without finding one that an output depends on, and for
// equations whose readings agree everywhere.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "evaluate.h"
#include "messages.h"
#include "run.h"
#include "streams.h"
#include "support/memory_streams.h"
#include "translate.h"
#include "warnings.h"
#include "worst_case.h"

namespace {

constexpr std::uint16_t CHIP = 32768;

CheckStores stores;  // static beside the work areas, as the tool's are

void count_lines(benchmark::State& state, const WarningTotals& totals) {
    state.counters["warnings"] = totals.warnings;
    state.counters["notes"] = totals.notes;
    if (!totals.complete) state.SkipWithError("the report was not complete");
}

// As `tavilorn /27256 FILE` does it, without the process and the files; with
// warn, as `tavilorn /27256 --warn FILE`, the report following the listing.
void whole_run(benchmark::State& state, const std::string& text, bool warn) {
    auto work = std::make_unique<WorkArea>();
    platform::NullSink out, err;
    platform::Console console{out, err};
    RunExtras extras;
    extras.warn = warn;
    int status = EXIT_COMPLETE;
    for (auto _ : state) {
        initial_settings(*work);
        work->eprom_size = CHIP;
        streams::Source source = bench::text_source(text);
        platform::TextReader reader(source);
        platform::NullSink hex;
        status = run_sequence(*work, stores, reader, hex, console, extras);
        benchmark::DoNotOptimize(hex.written());
    }
    // With warn, err holds the warnings; a report that could not be
    // completed would have stopped the run.
    if (status != EXIT_COMPLETE || (!warn && err.written() != 0))
        state.SkipWithError("the run gave a message");
}

void run_plain(benchmark::State& state) { whole_run(state, bench::worst_case_text(), false); }
void run_with_warnings(benchmark::State& state) {
    whole_run(state, bench::worst_case_text(), true);
}

// The report alone, on a run already made.
void report_alone(benchmark::State& state, const std::string& text) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    work->eprom_size = CHIP;
    streams::Source source = bench::text_source(text);
    platform::TextReader reader(source);
    platform::NullSink out, err;
    platform::Console console{out, err};
    StatementCollector statements;
    translate_equations(*work, reader, console, &statements);
    if (err.written() != 0 || !compute_rom_image(*work, err)) state.SkipWithError("no image");
    WarningTotals totals{0, 0, true};
    for (auto _ : state) {
        totals =
            report_warnings(*work, stores.warnings, statements, "WORST.EQU", DiagStyle::PLAIN, err);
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
