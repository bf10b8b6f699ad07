// In-memory stand-ins for the host's streams, so that a whole run can be
// driven from memory: the equation file from a byte string, the console and
// the HEX file into fixed buffers. Nothing here allocates; shared by the unit
// tests, the fuzz harnesses and the benchmarks.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform.h"

namespace in_memory {

// The equation file's bytes. Given fail_at, reading goes wrong there: the
// bytes before it arrive, then every read reports an error, as a disk that
// fails in the middle of the file does.
class Bytes final : public platform::ByteSource {
public:
    static constexpr std::size_t NEVER = static_cast<std::size_t>(-1);

    Bytes(const unsigned char* data, std::size_t size, std::size_t fail_at = NEVER)
        : data_(data), size_(size), fail_at_(fail_at) {}
    long read(unsigned char* into, std::size_t capacity) override {
        if (at_ == fail_at_) {
            failed_ = true;
            return -1;
        }
        std::size_t end = fail_at_ < size_ ? fail_at_ : size_;
        std::size_t n = end - at_ < capacity ? end - at_ : capacity;
        if (n > 0) std::memcpy(into, data_ + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }
    // An error has been reported to the reader.
    bool failed() const { return failed_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t fail_at_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// Keeps the first Capacity bytes written to it and counts all of them; bytes
// beyond the capacity are counted and dropped.
template <std::size_t Capacity>
class Capture : public platform::OutSink {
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

// The largest HEX file: 1024 data records of 77 bytes and the end record.
constexpr std::size_t HEX_FILE_CAPACITY = 1024 * 77 + 13;

// The HEX file in memory, with what the run did to it.
class Hex final : public platform::HexSink {
public:
    bool write(const void* data, std::size_t n) override {
        ++writes_;
        if (finished_) return false;
        return bytes_.write(data, n);
    }
    bool finish() override {
        finished_ = true;
        return bytes_.complete();
    }
    void discard() override {
        discarded_ = true;
        bytes_.clear();
    }
    void clear() {
        bytes_.clear();
        writes_ = 0;
        finished_ = discarded_ = false;
    }
    std::size_t size() const { return bytes_.size(); }
    const char* data() const { return bytes_.data(); }
    std::size_t writes() const { return writes_; }
    bool finished() const { return finished_; }
    bool discarded() const { return discarded_; }

private:
    Capture<HEX_FILE_CAPACITY> bytes_;
    std::size_t writes_ = 0;
    bool finished_ = false;
    bool discarded_ = false;
};

}  // namespace in_memory
