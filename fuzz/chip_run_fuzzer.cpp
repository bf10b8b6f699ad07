// The whole run of --chip in-process, on every part of the table: the
// translation with the part's inputs (A0..A19) and outputs (O0..O15 on a
// 16-bit part), the listing, every address evaluated and the HEX file, all
// into memory. Besides crashes it checks that nothing is written outside the
// part's image and its guard, that an error is flagged exactly when
// reported, that a run without errors is complete and clean, keeps the
// part's size whatever type line the file holds, names the part in the
// listing, and writes a HEX file that holds exactly the image (a type 04
// record at every 64 KiB segment above 64 KiB), and that the image agrees
// with a plain reading of the tokens: lines above the part read 0, a 16-bit
// word is its low byte at the even address and its high byte behind it.
//
// The first byte picks the part (its value modulo the parts in the table,
// in the table's order); the rest is the equation file. An empty input is
// the first part and an empty file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "chips.h"
#include "harness.h"
#include "messages.h"
#include "run.h"
#include "run_checks.h"
#include "streams.h"
#include "support/expected_messages.h"
#include "support/memory_streams.h"
#include "tokens.h"
#include "workarea.h"

namespace {

harness::FencedWorkArea fenced;
CheckStores stores;
streams::Capture<1 << 22> err;  // about 25 bytes per input byte at worst
streams::Capture<1 << 16> out;  // the listing: at most ~9 KB of statements
streams::Hex hex;

// Of the image, the part's bytes, its guard and a fence behind it, as far as
// the image goes: the largest part's guard is the image's last byte, and the
// fence behind it is the one the harness keeps behind the image.
std::size_t checked_image(const ChipPart& part) {
    std::size_t checked = part.bytes + 1u + harness::FENCE_SIZE;
    return checked < ROM_CAPACITY + 1 ? checked : ROM_CAPACITY + 1;
}

// The state in which the driver hands a --chip run's work area to the run
// sequence, the whole of the part's image holding the pattern.
WorkArea& fresh_chip_work_area(const ChipPart& part) {
    WorkArea& work = harness::fresh_work_area(fenced, EPROM_UNCHOSEN);
    std::memset(work.rom_image, harness::POISON, checked_image(part));
    choose_chip(work, part);
    return work;
}

void check_failed_run(const WorkArea& work, const ChipPart& part) {
    harness::require(work.error_flags != 0, "run stopped although the translation had no error");
    harness::require(out.size() == 0, "listing printed after an equation error");
    harness::require(hex.writes == 0 && hex.bytes.empty(),
                     "HEX file written after an equation error");
    harness::require(err.ends_with(expected::FATAL.c_str()), "stopped run without the fatal line");
    harness::require(harness::untouched(work.rom_image, checked_image(part)),
                     "image touched after an equation error");
}

// Every address would cost a plain reading of every statement at each of up
// to a million words; a spread of them finds a wrong operator as well: the
// first and last words, every 61st, and those on either side of each 64 KiB
// of bytes, where a segment of the HEX file begins.
bool checked_word(unsigned word, unsigned words, unsigned word_bytes) {
    if (word < 32 || word + 32 >= words || word % 61 == 0) return true;
    unsigned in_segment = (word * word_bytes) & 0xFFFFu;
    return in_segment < 64 || in_segment >= 0x10000u - 64;
}

void check_image(const WorkArea& work, const ChipPart& part) {
    const unsigned word_bytes = part.width / 8u;
    const unsigned words = part.bytes / word_bytes;
    harness::Reference reference{work.chip_buffer, 0, 0, CHIP_MAX_INPUT};
    for (unsigned w = 0; w < words; ++w) {
        if (!checked_word(w, words, word_bytes)) continue;
        reference.address = w;
        const std::uint16_t value = reference.word(part.width);
        const std::uint8_t* at = work.rom_image + std::size_t(w) * word_bytes;
        bool same = at[0] == (value & 0xFFu) && (word_bytes == 1 || at[1] == value >> 8);
        harness::require(same, "image word differs from the plain reading");
    }
}

void check_complete_run(const WorkArea& work, const ChipPart& part) {
    harness::require(work.error_flags == 0, "complete run with error flags set");
    harness::require(err.size() == 0, "complete run wrote to standard error");
    harness::require(work.eprom_size == part.bytes && run_chip(work) == &part,
                     "the part of --chip was replaced");
    harness::require(work.rom_image[part.bytes] == IMAGE_GUARD, "IMAGE_GUARD overwritten");
    const std::size_t behind = checked_image(part) - 1 - part.bytes;
    harness::require(harness::untouched(work.rom_image + part.bytes + 1, behind),
                     "write behind the image's guard");
    harness::require(out.complete(), "harness: listing capture too small");
    char line[64];
    std::snprintf(line, sizeof line, "      EPROM: %s\n", chip_listing_name(part));
    harness::require(out.contains(line), "listing does not name the part");
    check_image(work, part);
    harness::require(hex.finishes > 0 && hex.discards == 0, "HEX file not finished");
    harness::require(
        harness::hex_file_matches(hex.bytes.data(), hex.bytes.size(), work.rom_image, part.bytes),
        "HEX file differs from the image");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ChipPart& part = CHIP_PARTS[size > 0 ? data[0] % CHIP_PART_COUNT : 0];
    if (size > 0) {
        ++data;
        --size;
    }
    WorkArea& work = fresh_chip_work_area(part);
    err.clear();
    out.clear();
    hex.clear();
    streams::Source source(data, size);
    platform::TextReader reader(source);
    platform::Console console{out, err};
    int status = run_sequence(work, stores, reader, hex, console);

    harness::check_translation(fenced, err);
    if (status == EXIT_COMPLETE) {
        check_complete_run(work, part);
    } else {
        harness::require(status == EXIT_STOPPED, "unknown exit status");
        check_failed_run(work, part);
    }
    return 0;
}
