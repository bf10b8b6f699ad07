// Work areas for tests, built as the run would leave them: a hand-built
// token buffer as translation leaves it, or an equation text translated;
// and the image they lead to, compared with a model.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chips.h"
#include "memory_streams.h"
#include "streams.h"
#include "tokens.h"
#include "translate.h"
#include "workarea.h"

namespace work_areas {

// A fresh work area whose buffer holds the tokens from index 1, then
// EXEC_END, with exec_index on it, as a translation would leave it: a
// classic run's exec_buffer, or with part (chosen as --chip chooses it, its
// size then the part's) a --chip run's store.
inline std::unique_ptr<WorkArea> hand_built(const std::vector<std::uint8_t>& tokens,
                                            std::uint32_t eprom_size = 8192,
                                            const ChipPart* part = nullptr) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    work->eprom_size = eprom_size;
    if (part != nullptr) choose_chip(*work, *part);
    const TokenStore store = token_store(*work);
    store.tokens[0] = EXEC_MARKER;
    if (!tokens.empty()) std::memcpy(store.tokens + 1, tokens.data(), tokens.size());
    work->exec_index = static_cast<std::uint32_t>(tokens.size() + 1);
    store.tokens[work->exec_index] = EXEC_END;
    return work;
}

// The equation text translated as the run sequence does it, read in small
// pieces, the default type set when none was chosen; the text must translate
// without a message. command_line_type is 0 when no type is given on the
// command line; observer, when given, is told what the translator reads;
// part, when given, is chosen first as --chip chooses it.
inline std::unique_ptr<WorkArea> translated(const std::string& text,
                                            std::uint16_t command_line_type = 0,
                                            TranslationObserver* observer = nullptr,
                                            const ChipPart* part = nullptr) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    if (part != nullptr) choose_chip(*work, *part);
    if (command_line_type != 0) work->eprom_size = command_line_type;
    streams::Source source(text, streams::Source::SMALL_PIECES);
    platform::TextReader reader(source);
    streams::StringSink out, err;
    platform::Console console{out, err};
    EXPECT_EQ(translate_equations(*work, reader, console, observer), TRANSLATED) << text;
    EXPECT_EQ(work->error_flags, 0) << text;
    EXPECT_EQ(err.text, "") << text;
    if (work->eprom_size == EPROM_UNCHOSEN) work->eprom_size = EPROM_DEFAULT;
    return work;
}

// The equation text translated whole as the run reads it, whatever the
// translator finds in it (errors too), the observer told what it reads; the
// work area as the translator leaves it.
inline std::unique_ptr<WorkArea> translated_anyway(const std::string& text,
                                                   TranslationObserver& observer) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    streams::Source source(text);
    platform::TextReader reader(source);
    streams::StringSink out, err;
    platform::Console console{out, err};
    translate_equations(*work, reader, console, &observer);
    return work;
}

// True when every byte of the image matches model(address); else records
// the first address that does not as a failure.
inline bool image_is(const WorkArea& work, const std::function<std::uint8_t(unsigned)>& model) {
    for (unsigned a = 0; a < work.eprom_size; ++a) {
        if (work.rom_image[a] != model(a)) {
            ADD_FAILURE() << "address " << a << ": " << int(work.rom_image[a]) << " instead of "
                          << int(model(a));
            return false;
        }
    }
    return true;
}

// Bit k of an address: the level of input A_k there.
inline unsigned bit(unsigned address, unsigned k) { return (address >> k) & 1u; }

}  // namespace work_areas
