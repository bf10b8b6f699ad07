// The translator alone, on arbitrary bytes: whatever the file holds, it
// stays inside its buffers, reports exactly when it flags an error, and a
// translation without error leaves a buffer of the token grammar.
#include <cstddef>
#include <cstdint>

#include "harness.h"
#include "support/expected_messages.h"
#include "support/memory_streams.h"
#include "translate.h"
#include "workarea.h"

namespace {

harness::FencedWorkArea fenced;
streams::Capture<1 << 22> err;  // about 25 bytes of report per input byte at worst
streams::Capture<64> out;       // the translator writes nothing here

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int result = harness::translate_afresh(fenced, data, size, out, err);
    const WorkArea& work = fenced.work;

    harness::check_translation(fenced, err);
    harness::require(out.size() == 0, "translator wrote to standard output");
    harness::require(harness::untouched(work.rom_image, harness::CHECKED_IMAGE),
                     "translator wrote the image");
    if (result == TRANSLATION_STOPPED) {
        harness::require(err.ends_with(expected::FATAL.c_str()),
                         "stopped translation without fatal line");
    } else {
        harness::require(result == TRANSLATED, "unknown result of translate_equations");
        const ConstTokenStore store = token_store(work);
        harness::require(
            work.exec_index > store.last_index || store.tokens[work.exec_index] == EXEC_END,
            "exec_index not on EXEC_END");
        // The check comes last, so its message ends standard error; an echoed
        // line may hold the same words anywhere.
        harness::require(((work.error_flags & FLAG_EXEC_OVERFLOW) != 0) ==
                             err.ends_with(expected::EXEC_OVERFLOW.c_str()),
                         "overflow flag differs from the overflow message");
    }
    return 0;
}
