// The cost of two-level minimisation, per function and its complement:
// random sparse and dense functions of 11 and 14 inputs, the outputs of a
// 15-input ALU slice and of a 16-input memory-map decoder, and a sparse
// function of 20 inputs. Counters: the products and literals of the cover.
#include <benchmark/benchmark.h>

#include <string>

#include "minimize.h"
#include "support/logic_functions.h"

namespace {

using logic_functions::Table;

void minimize_table(benchmark::State& state, const Table& table, unsigned inputs) {
    minimize::Cover cover;
    for (auto _ : state) {
        cover = minimize::minimal_cover(minimize::TableView{table.data(), inputs});
        benchmark::DoNotOptimize(cover.data());
    }
    state.counters["products"] = static_cast<double>(cover.size());
    state.counters["literals"] = static_cast<double>(minimize::literal_count(cover));
}

// A function and its complement, as two benchmarks.
void register_pair(const std::string& name, const Table& table, unsigned inputs) {
    Table complement = logic_functions::complement(table, inputs);
    benchmark::RegisterBenchmark((name + "/f").c_str(), [table, inputs](benchmark::State& s) {
        minimize_table(s, table, inputs);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/not_f").c_str(), [complement,
                                                             inputs](benchmark::State& s) {
        minimize_table(s, complement, inputs);
    })->Unit(benchmark::kMillisecond);
}

// Every output of a function giving a byte per combination, each with its
// complement, in one benchmark: what a dump of the chip asks for.
template <class F>
void register_outputs(const std::string& name, unsigned inputs, unsigned outputs, F f) {
    std::vector<Table> tables;
    for (unsigned o = 0; o < outputs; ++o) {
        tables.push_back(logic_functions::output_table(inputs, o, f));
        tables.push_back(logic_functions::complement(tables.back(), inputs));
    }
    for (unsigned o = 0; o < outputs; ++o)
        register_pair(name + "/O" + std::to_string(o), tables[2 * o], inputs);
    benchmark::RegisterBenchmark((name + "/all").c_str(), [tables, inputs](benchmark::State& s) {
        std::size_t products = 0;
        for (auto _ : s) {
            products = 0;
            for (const Table& t : tables) {
                products += minimize::minimal_cover(minimize::TableView{t.data(), inputs}).size();
            }
        }
        s.counters["products"] = static_cast<double>(products);
    })->Unit(benchmark::kMillisecond);
}

void register_all() {
    const unsigned SPARSE = 16, DENSE = 128;  // ON combinations in 256
    for (unsigned inputs : {11u, 14u}) {
        register_pair("random" + std::to_string(inputs) + "_sparse",
                      logic_functions::random_table(inputs, SPARSE, 0x1000u + inputs), inputs);
        register_pair("random" + std::to_string(inputs) + "_dense",
                      logic_functions::random_table(inputs, DENSE, 0x2000u + inputs), inputs);
    }
    register_outputs("alu_slice15", 15, 8, logic_functions::alu_slice);
    register_outputs("memory_map16", 16, 8, logic_functions::memory_map);
    register_pair("random20_sparse", logic_functions::random_table(20, 2, 0x3000u), 20);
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
