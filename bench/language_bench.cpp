// The extended language of --chip runs in process: a microcode ROM written
// as a table of 4,096 rows, translated and evaluated; tables and texts that
// cannot fit the store, to their capacity error; and the wide evaluation of
// a full store of 65,535 tokens on a 27C080 beside that of a full classic
// buffer of 1,495 tokens on the same part.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "chips.h"
#include "evaluate.h"
#include "messages.h"
#include "streams.h"
#include "support/memory_streams.h"
#include "translate.h"
#include "workarea.h"
#include "worst_case.h"

namespace {

// ---- The microcode ROM ----------------------------------------------------------
// A 12-bit microaddress: an instruction class (bits 11..8), a register
// (7..4) and a step (3..0). Each class runs a few steps; the control word
// is made of fields, as a sequencer's is, with a few bits that only a
// generator's whim explains.

std::uint32_t mix(std::uint32_t x) {  // a fixed pseudo-random function
    x = x * 1103515245u + 12345u;
    x ^= x >> 13;
    return x * 2654435761u;
}

std::uint32_t steps_of(unsigned op_class) { return 2 + (op_class * 5) % 7; }

// The control word at microaddress u, bit 15 down to bit 0.
std::uint32_t control_word(unsigned u) {
    const unsigned op_class = u >> 8, reg = (u >> 4) & 0xF, step = u & 0xF;
    const unsigned last = steps_of(op_class) - 1;
    if (step > last) return 0;  // no such step: idle
    std::uint32_t w = 0;
    if (step >= 1) w |= (op_class * 7 + 3) & 0xF;      // ALU operation
    if (step == 1 || step == 2) w |= (reg & 7u) << 4;  // register select
    bool load = op_class == 2 || op_class == 3 || op_class == 10;
    if (step == 0 || (load && step == 2)) w |= 1u << 7;  // memory read
    bool store = op_class == 4 || op_class == 5 || op_class == 11;
    if (store && step == last) w |= 1u << 8;                                 // memory write
    if (step == last) w |= 1u << 9;                                          // end of instruction
    if ((op_class == 6 || op_class == 7) && (reg & 1u) != 0) w |= 1u << 10;  // carry in
    if (step == last && op_class < 8) w |= 1u << 11;                         // flags written
    w |= ((mix(op_class * 16 + step) >> 20) & 7u) << 12;                     // sequencer hints
    w |= ((mix(0x1000 + op_class * 16 + reg) >> 24) & 1u) << 15;
    return w;
}

// The ROM as a table: FIELD UC of inputs_wide lines, an output field of
// outputs lines, and one row for each value from 0 to rows - 1 with
// value_of's word.
std::string table_text(unsigned inputs_wide, unsigned outputs, unsigned rows,
                       std::uint32_t (*value_of)(unsigned)) {
    std::string text = "/ microcode\nFIELD UC = [A" + std::to_string(inputs_wide - 1) + "..A0]\n";
    text += "FIELD CTL = [O" + std::to_string(outputs - 1) + "..O0]\nTABLE UC => CTL\n";
    const std::uint32_t mask = (1u << outputs) - 1;
    char row[40];
    for (unsigned u = 0; u < rows; ++u) {
        std::snprintf(row, sizeof row, "0x%04X => 0x%04X\n", u, value_of(u) & mask);
        text += row;
    }
    return text + "END\n";
}

constexpr unsigned MICROCODE_ROWS = 4096;

// ---- Runs -----------------------------------------------------------------------

// What one in-process run of translation and evaluation gave.
struct Outcome {
    int status = 0;      // translate_equations'
    bool image = false;  // compute_rom_image ran and succeeded
    ImagePath path = ImagePath::NONE;
    unsigned tokens = 0;
};

// Translation and evaluation as a --chip=part run does them, its messages
// into err; the image only when the text translated without an error.
Outcome translate_and_run(WorkArea& work, const ChipPart& part, const std::string& text,
                          platform::OutSink& err) {
    platform::NullSink out;
    platform::Console console{out, err};
    initial_settings(work);
    choose_chip(work, part);
    streams::Source source = bench::text_source(text);
    platform::TextReader reader(source);
    Outcome o;
    o.status = translate_equations(work, reader, console);
    o.tokens = work.exec_index > 0 ? work.exec_index - 1u : 0;
    if (o.status == TRANSLATED && work.error_flags == 0) {
        o.image = compute_rom_image(work, err, &o.path);
    }
    return o;
}

// The image holds the table's words at every address (the address lines
// above the field change nothing).
bool image_follows_table(const WorkArea& work, const ChipPart& part, unsigned outputs) {
    const unsigned bytes = part.width / 8;
    const unsigned words = static_cast<unsigned>(work.eprom_size / bytes);
    const std::uint32_t mask = (1u << outputs) - 1;
    for (unsigned a = 0; a < words; ++a) {
        std::uint32_t w = control_word(a % MICROCODE_ROWS) & mask;
        for (unsigned b = 0; b < bytes; ++b) {
            if (work.rom_image[a * bytes + b] != ((w >> (8 * b)) & 0xFF)) return false;
        }
    }
    return true;
}

// A microcode ROM of 4,096 rows on part, its outputs O0..O(outputs - 1):
// translated and evaluated.
void microcode_table(benchmark::State& state, const char* part_name, unsigned outputs) {
    const ChipPart& part = *find_chip(part_name);
    const std::string text = table_text(12, outputs, MICROCODE_ROWS, control_word);
    auto work = std::make_unique<WorkArea>();
    streams::StringSink err;
    Outcome o;
    for (auto _ : state) {
        err.text.clear();
        o = translate_and_run(*work, part, text, err);
        benchmark::DoNotOptimize(work->rom_image[0]);
    }
    if (!o.image || !err.text.empty()) {
        state.SkipWithError(("the table did not run cleanly: " + err.text.substr(0, 200)).c_str());
    } else if (!image_follows_table(*work, part, outputs)) {
        state.SkipWithError("the image does not hold the table");
    }
    state.counters["tokens"] = o.tokens;
    state.counters["wide"] = o.path == ImagePath::WIDE ? 1 : 0;
}

void microcode_table_27C512(benchmark::State& state) {
    microcode_table(state, "27C512", 15);  // O0..O14, the most a bytewide part names
}
void microcode_table_27C1024(benchmark::State& state) {
    microcode_table(state, "27C1024", 16);  // 16-bit words: all sixteen outputs in the image
}

// A text that cannot fit the store on part ends with the message expected
// and no image.
void over_capacity(benchmark::State& state, const std::string& text, const char* expected) {
    const ChipPart& part = *find_chip("27C512");
    auto work = std::make_unique<WorkArea>();
    streams::StringSink err;
    Outcome o;
    for (auto _ : state) {
        err.text.clear();
        o = translate_and_run(*work, part, text, err);
        benchmark::DoNotOptimize(work->error_flags);
    }
    if (o.image || err.text.find(expected) == std::string::npos) {
        state.SkipWithError(("not the capacity error: " + err.text.substr(0, 200)).c_str());
    }
    state.counters["message_bytes"] = static_cast<double>(err.text.size());
}

// More rows than a table holds: every value of a 14-bit field.
void table_rows_over_capacity(benchmark::State& state) {
    static const std::string text = table_text(14, 8, 16384, control_word);
    over_capacity(state, text, equation_error_message[ERR_NAMES_FULL]);
}

// A table whose outputs, minimised, need more tokens than the store holds:
// 4,096 rows of noise on fifteen outputs.
std::uint32_t noise_word(unsigned u) { return mix(u) >> 8; }
void table_tokens_over_capacity(benchmark::State& state) {
    static const std::string text = table_text(12, 15, MICROCODE_ROWS, noise_word);
    over_capacity(state, text, "too many chars in all equations combined");
}

// Long statements of twice the store's tokens.
void text_over_capacity(benchmark::State& state) {
    static const std::string text =
        bench::long_statements_text(*find_chip("27C512"), 2 * bench::CHIP_STORE_TOKENS);
    over_capacity(state, text, "too many chars in all equations combined");
}

// ---- The wide evaluation of a full store ---------------------------------------

// Evaluates text, translated once on a 27C080, into its image, as
// compute_rom_image does in a run (the program compiled each time).
// Counts tokens × addresses a second.
void full_store(benchmark::State& state, const std::string& text, unsigned tokens) {
    const ChipPart& part = *find_chip("27C080");
    auto work = std::make_unique<WorkArea>();
    bench::Translation t = bench::translate_into(*work, text, &part);
    if (!t.clean || t.tokens != tokens) {
        state.SkipWithError(
            ("the text is not a clean full store: " + std::to_string(t.tokens) + " tokens")
                .c_str());
        return;
    }
    const auto end = work->exec_index;
    platform::NullSink err;
    ImagePath path = ImagePath::NONE;
    for (auto _ : state) {
        work->exec_index = end;
        benchmark::DoNotOptimize(compute_rom_image(*work, err, &path));
        benchmark::ClobberMemory();
    }
    if (path != ImagePath::WIDE) state.SkipWithError("not the wide evaluation");
    state.counters["token_addresses/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * tokens * static_cast<double>(work->eprom_size),
        benchmark::Counter::kIsRate);
}

// The classic language's worst case, 1,495 tokens, made for the 27C080.
void wide_classic_buffer_27C080(benchmark::State& state) {
    static const std::string text = bench::worst_case_text(find_chip("27C080"));
    full_store(state, text, bench::BUFFER_TOKENS);
}

// The same pieces in long statements, 65,535 tokens.
void wide_full_store_27C080(benchmark::State& state) {
    static const std::string text =
        bench::long_statements_text(*find_chip("27C080"), bench::CHIP_STORE_TOKENS);
    full_store(state, text, bench::CHIP_STORE_TOKENS);
}

}  // namespace

BENCHMARK(microcode_table_27C512)->Unit(benchmark::kMillisecond);
BENCHMARK(microcode_table_27C1024)->Unit(benchmark::kMillisecond);
BENCHMARK(table_rows_over_capacity)->Unit(benchmark::kMillisecond);
BENCHMARK(table_tokens_over_capacity)->Unit(benchmark::kMillisecond);
BENCHMARK(text_over_capacity)->Unit(benchmark::kMillisecond);
BENCHMARK(wide_classic_buffer_27C080)->Unit(benchmark::kMillisecond);
BENCHMARK(wide_full_store_27C080)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
