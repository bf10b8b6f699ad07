// In-memory stand-ins for the host's streams, so that a whole run can be
// driven from memory: the equation file from bytes, the console and the HEX
// file into memory, with the faults a disk can have. Shared by the unit
// tests, the fuzz targets and the benchmarks.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "streams.h"

namespace streams {

// The equation file's bytes, owned or borrowed, read through the one
// in-memory source (platform::MemorySource), with the faults a disk can
// have. Each read hands out at most `piece` bytes (small pieces make reads
// cross block boundaries). Reading goes wrong at byte fail_at: the bytes
// before it arrive, then every read reports an error, as a disk that fails
// in the middle of the file does (fail_at equal to the size: an error
// instead of the end). Counts the reads.
class Source final : public platform::ByteSource {
public:
    static constexpr std::size_t WHOLE = static_cast<std::size_t>(-1);  // as much as asked for
    static constexpr std::size_t SMALL_PIECES = 7;
    static constexpr std::size_t NEVER = static_cast<std::size_t>(-1);

    explicit Source(std::string bytes, std::size_t piece = WHOLE, std::size_t fail_at = NEVER)
        : owned_(std::move(bytes)),
          bytes_(owned_.data(), fail_at < owned_.size() ? fail_at : owned_.size()),
          piece_(piece),
          fail_at_(fail_at) {}
    // The bytes must outlive the source.
    Source(const unsigned char* data, std::size_t size, std::size_t piece = WHOLE,
           std::size_t fail_at = NEVER)
        : bytes_(data, fail_at < size ? fail_at : size), piece_(piece), fail_at_(fail_at) {}
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    long read(unsigned char* into, std::size_t capacity) override {
        ++reads_;
        if (at_ == fail_at_) {
            failed_ = true;
            return -1;
        }
        long n = bytes_.read(into, capacity < piece_ ? capacity : piece_);
        at_ += static_cast<std::size_t>(n);
        return n;
    }
    int reads() const { return reads_; }
    // An error has been reported to the reader.
    bool failed() const { return failed_; }

private:
    std::string owned_;  // declared before bytes_, which reads it
    platform::MemorySource bytes_;
    std::size_t piece_;
    std::size_t fail_at_;
    std::size_t at_ = 0;
    int reads_ = 0;
    bool failed_ = false;
};

// Collects everything written to it.
class StringSink final : public platform::OutSink {
public:
    bool write(const void* data, std::size_t n) override {
        text.append(static_cast<const char*>(data), n);
        return true;
    }
    std::string text;
};

// Keeps the first Capacity bytes written to it and counts all of them; bytes
// beyond the capacity are counted and dropped. Never allocates, so a fuzz
// target can keep one for all its inputs.
template <std::size_t Capacity>
class Capture final : public platform::OutSink {
public:
    bool write(const void* data, std::size_t n) override {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            if (length_ < Capacity) text_[length_] = static_cast<char>(bytes[i]);
            ++length_;
        }
        return true;
    }
    void clear() { length_ = 0; }
    // Everything written so far fitted.
    bool complete() const { return length_ <= Capacity; }
    std::size_t size() const { return length_ < Capacity ? length_ : Capacity; }
    const char* data() const { return text_; }
    std::string text() const { return std::string(text_, size()); }
    // The kept text contains needle.
    bool contains(const char* needle) const {
        std::size_t n = std::strlen(needle);
        for (std::size_t i = 0; i + n <= size(); ++i) {
            if (std::memcmp(text_ + i, needle, n) == 0) return true;
        }
        return false;
    }
    bool ends_with(const char* tail) const {
        std::size_t n = std::strlen(tail);
        return size() >= n && std::memcmp(text_ + size() - n, tail, n) == 0;
    }

private:
    char text_[Capacity];
    std::size_t length_ = 0;
};

// The HEX file in memory, with what the run did to it. fail_writes makes
// every write fail (nothing is kept, as on a full disk); fail_finish makes
// only the flush or close fail. A finished file takes no more writes, and
// discard() empties it, as the real file is truncated.
class Hex final : public platform::ImageSink {
public:
    bool write(const void* data, std::size_t n) override {
        ++writes;
        if (fail_writes || finishes > 0) {
            failed_ = true;
            return false;
        }
        bytes.append(static_cast<const char*>(data), n);
        return true;
    }
    bool finish() override {
        ++finishes;
        return !failed_ && !fail_finish;
    }
    void discard() override {
        ++discards;
        bytes.clear();
    }
    // Empty and unused again, the faults kept.
    void clear() {
        bytes.clear();
        writes = finishes = discards = 0;
        failed_ = false;
    }

    bool fail_writes = false;
    bool fail_finish = false;
    int writes = 0;
    int finishes = 0;
    int discards = 0;
    std::string bytes;

private:
    bool failed_ = false;
};

}  // namespace streams
