// The whole run in-process: translation, listing, evaluation of every
// address and the HEX file, all into memory. Besides crashes it checks what
// a run promises: the buffers are left as they must be, an error is flagged
// exactly when reported, a run without errors is complete and clean, and the
// listing reads back as the same statements.
//
// A first byte 0x01 to 0x05 stands for an EPROM type on the command line
// (2716 to 27256) and is not part of the equation file; any other first byte
// is. A first byte 0x06 and a second byte n make reading fail after 8 * n
// bytes of the rest. Those bytes can never start a valid equation file, so
// no file is lost.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "harness.h"
#include "messages.h"
#include "run.h"
#include "run_checks.h"
#include "streams.h"
#include "support/expected_messages.h"
#include "support/memory_streams.h"
#include "translate.h"
#include "workarea.h"

namespace {

constexpr std::uint16_t COMMAND_LINE_SIZES[] = {2048, 4096, 8192, 16384, 32768};

harness::FencedWorkArea fenced;
harness::FencedWorkArea reread;  // the listing translated again
CheckStores stores;
streams::Capture<1 << 22> err;  // about 25 bytes per input byte at worst
streams::Capture<1 << 16> out;  // the listing: at most ~9 KB of statements
streams::Capture<1 << 16> reread_err;
streams::Capture<64> reread_out;
streams::Hex hex;
unsigned char listing_file[1 << 16];

void check_failed_run(const WorkArea& work) {
    harness::require(work.error_flags != 0, "run stopped although the translation had no error");
    harness::require(out.size() == 0, "listing printed after an equation error");
    harness::require(hex.writes == 0 && hex.bytes.empty(),
                     "HEX file written after an equation error");
    harness::require(err.ends_with(expected::FATAL.c_str()), "stopped run without the fatal line");
    harness::require(harness::untouched(work.rom_image, harness::CHECKED_IMAGE),
                     "image touched after an equation error");
}

void check_complete_run(const WorkArea& work) {
    harness::require(work.error_flags == 0, "complete run with error flags set");
    harness::require(err.size() == 0, "complete run wrote to standard error");
    harness::require(!err.contains(expected::SOFTWARE_ERROR_PREFIX.c_str()),
                     "Software Error in a complete run");
    harness::require(!err.contains(expected::EXEC_READ_ERROR.c_str()),
                     "Error reading Execution Buffer");
    harness::require(!err.contains(expected::IMAGE_WRITE_ERROR.c_str()),
                     "Error while writing into Hex Buffer");
    harness::require(work.rom_image[work.eprom_size] == IMAGE_GUARD, "IMAGE_GUARD overwritten");
    std::size_t behind = harness::CHECKED_IMAGE - 1 - work.eprom_size;
    harness::require(harness::untouched(work.rom_image + work.eprom_size + 1, behind),
                     "write behind the image's guard");
    // Every address would double the cost of a run; a spread of them, the
    // first and the last block included, finds a wrong operator as well.
    harness::Reference reference{work.exec_buffer, 0, 0};
    for (unsigned a = 0; a < work.eprom_size; ++a) {
        if (a >= 32 && a + 32 < work.eprom_size && a % 61 != 0) continue;
        reference.address = a;
        harness::require(work.rom_image[a] == reference.byte(),
                         "image byte differs from the plain reading");
    }
    harness::require(hex.finishes > 0 && hex.discards == 0, "HEX file not finished");
    harness::require(harness::hex_file_matches(hex.bytes.data(), hex.bytes.size(), work.rom_image,
                                               work.eprom_size),
                     "HEX file differs from the image");
}

// The statements of the listing, read back, give the same tokens.
void check_listing(const WorkArea& work) {
    harness::require(out.complete(), "harness: listing capture too small");
    std::size_t head = harness::listing_head_length(work, out.data(), out.size());
    harness::require(head != 0, "listing does not begin with the title and the EPROM line");
    harness::require(out.ends_with("\n"), "listing does not end with its empty line");
    const char* statements = out.data() + head;
    std::size_t length = out.size() - head - 1;  // without the closing empty line
    harness::require(length == 0 || statements[length - 1] == '\n',
                     "listing's last statement line open");

    // A statement line longer than a line may be cannot be read back; the
    // groups written out make a listing line longer than its source line.
    if (harness::longest_line(statements, length) > LINE_LIMIT) return;
    if (harness::has_constant_before_negated_operator(work.exec_buffer, work.exec_index)) return;
    std::memcpy(listing_file, statements, length);
    int result = harness::translate_afresh(reread, listing_file, length, reread_out, reread_err);
    const WorkArea& again = reread.work;
    harness::require(result == TRANSLATED && again.error_flags == 0 && reread_err.size() == 0,
                     "the listing read back as an equation file has errors");
    bool same = again.exec_index == work.exec_index &&
                std::memcmp(again.exec_buffer, work.exec_buffer, work.exec_index + 1u) == 0;
    if (!same && harness::has_regrouping_shape(work.exec_buffer, work.exec_index)) return;
    harness::require(same, "the listing read back gives other statements");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint16_t command_line_size = EPROM_UNCHOSEN;
    std::size_t fail_at = streams::Source::NEVER;
    if (size > 0 && data[0] >= 1 && data[0] <= 5) {
        command_line_size = COMMAND_LINE_SIZES[data[0] - 1];
        ++data;
        --size;
    } else if (size > 1 && data[0] == 6) {
        fail_at = 8u * data[1];
        data += 2;
        size -= 2;
    }
    WorkArea& work = harness::fresh_work_area(fenced, command_line_size);
    err.clear();
    out.clear();
    hex.clear();
    streams::Source source(data, size, streams::Source::WHOLE, fail_at);
    platform::TextReader reader(source);
    platform::Console console{out, err};
    int status = run_sequence(work, stores, reader, hex, console);

    harness::check_writes(fenced);
    if (source.failed()) {
        // Whatever had been read, a file that could not be read to its end
        // never gives a listing or a HEX file.
        harness::require(status == EXIT_STOPPED, "run completed although reading failed");
        harness::require(out.size() == 0 && hex.writes == 0, "output after a read error");
        harness::require(err.ends_with(expected::FATAL.c_str()),
                         "read error without the fatal line");
        return 0;
    }
    harness::check_translation(fenced, err);
    if (command_line_size != EPROM_UNCHOSEN && work.error_flags == 0) {
        harness::require(work.eprom_size == command_line_size,
                         "the command line's type was replaced");
    }
    if (status == EXIT_COMPLETE) {
        check_complete_run(work);
        check_listing(work);
    } else {
        harness::require(status == EXIT_STOPPED, "unknown exit status");
        check_failed_run(work);
    }
    return 0;
}
