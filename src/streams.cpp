// Streams: text reading over a byte source, and the standard streams' sinks.
#include "streams.h"

#include <cstring>

namespace platform {

namespace {

constexpr int NO_BYTE = -2;
constexpr int CTRL_Z = 0x1A;

}  // namespace

int TextReader::next_byte() {
    if (next_ == fill_) {
        fetched_at_ = given_;
        long got = source_.read(block_, sizeof block_);
        if (got < 0) {
            failed_ = true;
            return END_OF_TEXT;
        }
        if (got == 0) return END_OF_TEXT;
        fill_ = static_cast<std::size_t>(got);
        next_ = 0;
        given_ += fill_;
    }
    fetched_at_ = given_ - fill_ + next_;
    return block_[next_++];
}

int TextReader::get() {
    if (ended_) return END_OF_TEXT;
    int c;
    if (held_ != NO_BYTE) {
        c = held_;
        last_at_ = held_at_;
        held_ = NO_BYTE;
    } else {
        c = next_byte();
        last_at_ = fetched_at_;
    }
    if (c == '\r') {
        // A CR arrives alone unless an LF follows it; the byte behind it is
        // kept for the next call.
        int after = next_byte();
        if (after == '\n') return '\n';
        if (after == END_OF_TEXT) {
            if (failed_) {
                ended_ = true;
                return END_OF_TEXT;
            }
        } else {
            held_ = after;
            held_at_ = fetched_at_;
        }
        return c;
    }
    if (c == END_OF_TEXT || c == CTRL_Z) {
        ended_ = true;
        return END_OF_TEXT;
    }
    return c;
}

bool put_text(OutSink& sink, const char* text) { return sink.write(text, std::strlen(text)); }

long MemorySource::read(unsigned char* into, std::size_t capacity) {
    std::size_t n = size_ - taken_;
    if (n > capacity) n = capacity;
    if (n > 0) std::memcpy(into, data_ + taken_, n);
    taken_ += n;
    return static_cast<long>(n);
}

long FileSource::read(unsigned char* into, std::size_t capacity) {
    std::size_t got = std::fread(into, 1, capacity, file_);
    if (got == 0 && std::ferror(file_)) return -1;
    return static_cast<long>(got);
}

bool StreamSink::write(const void* data, std::size_t n) {
    if (first_ != nullptr) first_->flush();
    bool written = n == 0 || std::fwrite(data, 1, n, file_) == n;
    if (!written) ok_ = false;
    return written;
}

bool StreamSink::flush() {
    if (std::fflush(file_) != 0 || std::ferror(file_)) ok_ = false;
    return ok_;
}

}  // namespace platform
