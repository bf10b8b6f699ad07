// In-memory stand-ins for the host's streams, for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "evaluate.h"
#include "messages.h"
#include "tokens.h"
#include "platform.h"
#include "translate.h"

namespace memory_streams {

// Collects everything written to it.
class StringSink final : public platform::OutSink {
public:
    bool write(const void* data, std::size_t n) override {
        text.append(static_cast<const char*>(data), n);
        return true;
    }
    std::string text;
};

// The bytes of an equation file, handed out in pieces of at most `piece`
// bytes (small by default, so that reads cross block boundaries), then the
// end (0) or, with fail_at_end, a read error (-1) on every further read.
// Counts the reads.
class MemorySource final : public platform::ByteSource {
public:
    static constexpr std::size_t SMALL_PIECES = 7;
    static constexpr std::size_t WHOLE_READS = static_cast<std::size_t>(-1);

    explicit MemorySource(std::string bytes, std::size_t piece = SMALL_PIECES, bool fail_at_end = false)
        : bytes_(std::move(bytes)), piece_(piece), fail_at_end_(fail_at_end) {}

    long read(unsigned char* into, std::size_t capacity) override {
        ++reads;
        if (at_ == bytes_.size()) return fail_at_end_ ? -1 : 0;
        std::size_t n = bytes_.size() - at_;
        if (n > capacity) n = capacity;
        if (n > piece_) n = piece_;
        std::memcpy(into, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }

    int reads = 0;

private:
    std::string bytes_;
    std::size_t piece_;
    bool fail_at_end_;
    std::size_t at_ = 0;
};

// A HEX file in memory. fail_writes makes every write fail (nothing is
// recorded, as on a full disk); fail_finish makes only the flush or close
// fail. discard() empties it, as the real file is truncated.
class MemoryHex final : public platform::HexSink {
public:
    bool write(const void* data, std::size_t n) override {
        ++writes;
        if (fail_writes) return ok = false;
        bytes.append(static_cast<const char*>(data), n);
        return ok;
    }
    bool finish() override {
        ++finishes;
        return ok && !fail_finish;
    }
    void discard() override {
        ++discards;
        bytes.clear();
    }

    bool fail_writes = false;
    bool fail_finish = false;
    bool ok = true;
    int writes = 0;
    int finishes = 0;
    int discards = 0;
    std::string bytes;
};

// The text with every LF replaced by eol.
inline std::string with_line_end(const std::string& text, const std::string& eol) {
    std::string changed;
    for (char c : text) {
        if (c == '\n') {
            changed += eol;
        } else {
            changed += c;
        }
    }
    return changed;
}

// The equation file's CR LF twin: every LF preceded by a CR.
inline std::string with_crlf(const std::string& text) { return with_line_end(text, "\r\n"); }

// A fresh work area whose buffer holds the tokens from index 1, then
// EXEC_END, with exec_index on it, as a translation would leave it.
inline std::unique_ptr<WorkArea> hand_built(const std::vector<std::uint8_t>& tokens,
                                            std::uint16_t eprom_size = 8192) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    work->eprom_size = eprom_size;
    work->exec_buffer[0] = EXEC_MARKER;
    if (!tokens.empty()) std::memcpy(work->exec_buffer + 1, tokens.data(), tokens.size());
    work->exec_index = static_cast<std::uint16_t>(tokens.size() + 1);
    work->exec_buffer[work->exec_index] = EXEC_END;
    return work;
}

// The equation text translated as the run sequence does it, the default
// type set when none was chosen; the text must translate without a message.
// command_line_type is 0 when no type is given on the command line.
inline std::unique_ptr<WorkArea> translated(const std::string& text, std::uint16_t command_line_type = 0) {
    auto work = std::make_unique<WorkArea>();
    initial_settings(*work);
    if (command_line_type != 0) work->eprom_size = command_line_type;
    MemorySource source(text);
    platform::TextReader reader(source);
    StringSink out, err;
    platform::Console console{out, err};
    EXPECT_EQ(translate_equations(*work, reader, console), TRANSLATED) << text;
    EXPECT_EQ(work->error_flags, 0) << text;
    EXPECT_EQ(err.text, "") << text;
    if (work->eprom_size == EPROM_UNCHOSEN) work->eprom_size = EPROM_DEFAULT;
    return work;
}

}  // namespace memory_streams
