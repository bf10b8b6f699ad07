// In-memory stand-ins for the host's streams, so that a whole run can be
// driven from memory: the equation file from a byte string, the console and
// the HEX file into fixed buffers. Nothing here allocates; shared by the unit
// tests and the fuzz harnesses.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform.h"

namespace in_memory {

// The equation file's bytes.
class Bytes final : public platform::ByteSource {
public:
    Bytes(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    long read(unsigned char* into, std::size_t capacity) override {
        std::size_t n = size_ - at_ < capacity ? size_ - at_ : capacity;
        if (n > 0) std::memcpy(into, data_ + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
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
