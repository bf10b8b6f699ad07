// What both fuzz targets share: a work area fenced by canaries and filled
// with a known pattern, so that a write anywhere it must not go shows up
// afterwards, and the checks that hold after every translation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "streams.h"
#include "support/expected_messages.h"
#include "support/memory_streams.h"
#include "tokens.h"
#include "translate.h"
#include "workarea.h"

namespace harness {

// A broken invariant is a finding: say which, then abort so that libFuzzer
// keeps the input.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "\n*** invariant broken: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what) {
    if (!holds) fail(what);
}

constexpr std::uint8_t POISON = 0xA5;  // no step of a run stores this where checked
constexpr std::size_t FENCE_SIZE = 256;

struct FencedWorkArea {
    std::uint8_t before[FENCE_SIZE];
    WorkArea work;
    std::uint8_t after[FENCE_SIZE];
};

// Of the image, the part a run without --chip can reach (CLASSIC_CAPACITY
// bytes and the guard) and a fence's worth behind it hold the pattern and
// are checked; the rest of the 1 MiB is left alone, which would otherwise
// cost every input a megabyte to write and another to read.
constexpr std::size_t CHECKED_IMAGE = CLASSIC_CAPACITY + 1 + FENCE_SIZE;

inline bool untouched(const void* from, std::size_t n) {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(from);
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != POISON) return false;
    }
    return true;
}

// The state in which the entry routine hands the work area to the run
// sequence; everything the run has no business reading holds the pattern.
inline WorkArea& fresh_work_area(FencedWorkArea& fenced, std::uint16_t command_line_size) {
    WorkArea& work = fenced.work;
    unsigned char* area = reinterpret_cast<unsigned char*>(&work);
    const std::size_t image = offsetof(WorkArea, rom_image);
    const std::size_t behind_image = offsetof(WorkArea, input_values);
    std::memset(fenced.before, POISON, FENCE_SIZE);
    std::memset(area, POISON, image + CHECKED_IMAGE);
    std::memset(area + behind_image, POISON, sizeof(WorkArea) - behind_image);
    std::memset(fenced.after, POISON, FENCE_SIZE);
    initial_settings(work);
    work.line_length = 0;  // zero at program start in the static work area
    if (command_line_size != EPROM_UNCHOSEN) work.eprom_size = command_line_size;
    return work;
}

// Translates the bytes as an equation file into the fenced work area, set
// up afresh with no type from the command line, both captures emptied first.
// Returns what translate_equations returns.
template <typename Out, typename Err>
int translate_afresh(FencedWorkArea& fenced, const unsigned char* data, std::size_t size, Out& out,
                     Err& err) {
    WorkArea& work = fresh_work_area(fenced, EPROM_UNCHOSEN);
    out.clear();
    err.clear();
    streams::Source source(data, size);
    platform::TextReader reader(source);
    platform::Console console{out, err};
    return translate_equations(work, reader, console);
}

// Holds after every run of the translator, even one cut short.
inline void check_writes(const FencedWorkArea& fenced) {
    const WorkArea& work = fenced.work;
    require(untouched(fenced.before, FENCE_SIZE), "write before the work area");
    require(untouched(fenced.after, FENCE_SIZE), "write behind the work area");
    require(std::memcmp(work.exec_guard, EXEC_GUARD, EXEC_GUARD_SIZE) == 0,
            "execution buffer guard bytes changed");
    // The run's store: the classic exec_buffer, or a --chip run's own.
    const ConstTokenStore store = token_store(work);
    require(work.exec_index <= store.last_index + 1u, "exec_index beyond the buffer");
    // Writers store at exec_index and advance; nothing lands behind the end.
    // A --chip run's translator writes a LET's tokens where a statement
    // would stand and then moves them to the name table, so the statements
    // after it may leave some of them behind the end: never more than the
    // LETs' tokens together.
    const std::uint32_t moved = store.tokens == work.chip_buffer ? work.names.let_used : 0u;
    const std::uint64_t first_untouched = std::uint64_t{work.exec_index} + 1u + moved;
    if (first_untouched <= store.last_index) {
        require(untouched(store.tokens + first_untouched,
                          static_cast<std::size_t>(store.last_index + 1u - first_untouched)),
                "write behind EXEC_END in the execution buffer");
    }
    // The other store is never written beyond the index 0 that
    // initial_settings clears.
    const bool chip_run = store.tokens == work.chip_buffer;
    require(chip_run ? untouched(work.exec_buffer + 1, EXEC_LAST_INDEX)
                     : untouched(work.chip_buffer + 1, CHIP_LAST_INDEX),
            "write into the store of the other kind of run");
    // A title line may hold NUL bytes of its own, which are copied with it;
    // the listing shows the title up to the first.
    require(std::memchr(work.title_text, '\0', TITLE_SIZE) != nullptr,
            "title_text without its NUL");
    require(untouched(work.file_name, FILE_NAME_SIZE), "file_name changed by the run");
}

// Holds after every translation that read the whole file.
template <typename Err>
void check_translation(const FencedWorkArea& fenced, const Err& err) {
    const WorkArea& work = fenced.work;
    check_writes(fenced);
    require(err.complete(), "harness: standard error capture too small");
    bool reported = err.contains(expected::REPORT_LINE.c_str());
    require(((work.error_flags & FLAG_EQUATION_ERROR) != 0) == reported,
            "error_flags bit 0 differs from whether an equation error was reported");
    if (work.error_flags == 0) {
        require(exec_buffer_well_formed(work), "translation without error left a malformed buffer");
    }
}

}  // namespace harness
