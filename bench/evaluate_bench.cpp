// Evaluation alone, per-address walk against wide evaluation, and the whole
// run in process (translation, listing, evaluation, HEX records) for the
// worst-case and the empty equation file.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "evaluate.h"
#include "run.h"
#include "streams.h"
#include "support/memory_streams.h"
#include "workarea.h"
#include "worst_case.h"

namespace {

CheckStores stores;  // static beside the work areas, as the tool's are

// The worst case, translated once.
const WorkArea& worst_case_work() {
    static const std::unique_ptr<WorkArea> work = [] {
        auto translated = std::make_unique<WorkArea>();
        bench::translate_into(*translated, bench::worst_case_text());
        return translated;
    }();
    return *work;
}

void erase_image(WorkArea& work) {
    std::memset(work.rom_image, ERASED, work.eprom_size);
    work.rom_image[work.eprom_size] = IMAGE_GUARD;
}

void count_addresses(benchmark::State& state) {
    state.counters["addresses/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate);
}

void per_address(benchmark::State& state) {
    auto work = std::make_unique<WorkArea>(worst_case_work());
    work->eprom_size = static_cast<std::uint16_t>(state.range(0));
    const std::uint32_t end_index = work->exec_index;
    platform::NullSink err;
    for (auto _ : state) {
        erase_image(*work);
        benchmark::DoNotOptimize(evaluate_each_address(*work, end_index, err));
        benchmark::ClobberMemory();
    }
    if (err.written() != 0) state.SkipWithError("the worst case gave a message");
    count_addresses(state);
}

void wide(benchmark::State& state) {
    auto work = std::make_unique<WorkArea>(worst_case_work());
    work->eprom_size = static_cast<std::uint16_t>(state.range(0));
    for (auto _ : state) {
        erase_image(*work);
        benchmark::DoNotOptimize(evaluate_addresses_wide(*work));
        benchmark::ClobberMemory();
    }
    count_addresses(state);
}

// As `tavilorn /27256 FILE` does it, without the process and the files.
void whole_run(benchmark::State& state, const std::string& text) {
    auto work = std::make_unique<WorkArea>();
    platform::NullSink out, err;
    platform::Console console{out, err};
    for (auto _ : state) {
        initial_settings(*work);
        work->eprom_size = 32768;
        streams::Source source = bench::text_source(text);
        platform::TextReader reader(source);
        platform::NullSink hex;
        benchmark::DoNotOptimize(run_sequence(*work, stores, reader, hex, console));
        benchmark::DoNotOptimize(hex.written());
    }
    if (err.written() != 0) state.SkipWithError("the run gave a message");
}

void whole_run_worst(benchmark::State& state) { whole_run(state, bench::worst_case_text()); }
void whole_run_empty(benchmark::State& state) { whole_run(state, ""); }

}  // namespace

BENCHMARK(per_address)->Arg(2048)->Arg(32768)->Unit(benchmark::kMicrosecond);
BENCHMARK(wide)->Arg(2048)->Arg(32768)->Unit(benchmark::kMicrosecond);
BENCHMARK(whole_run_worst)->Unit(benchmark::kMicrosecond);
BENCHMARK(whole_run_empty)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
