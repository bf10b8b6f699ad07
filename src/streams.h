// Streams: the portable side of the host layer, the same on every host and
// in the browser. The equation file is read as bytes and turned into text
// here, and images are written as bytes, so line ends never depend on the
// host's C library. Byte sources, text reading (CR LF, CTRL-Z), output
// sinks, the image sink the run writes an image through, and the
// locale-free character rule names are compared by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

// A source of raw bytes (a file, or memory in tests).
class ByteSource {
public:
    // Fills up to `capacity` bytes; returns the count, 0 at the end of the
    // data, or a negative value on a read error. Never writes beyond capacity.
    virtual long read(unsigned char* into, std::size_t capacity) = 0;

protected:
    ~ByteSource() = default;
};

// Text-mode reading over a ByteSource: a CR LF pair arrives as one LF, a lone
// CR arrives unchanged, and the byte 0x1A ends the file. After the end (or an
// error) every further get() answers END_OF_TEXT again.
class TextReader {
public:
    static constexpr int END_OF_TEXT = -1;

    explicit TextReader(ByteSource& source) : source_(source) {}

    // Returns the next character, 0 to 255, or END_OF_TEXT.
    int get();

    // True once the source reported a read error. A read error is never
    // taken for the end of the file: callers test this after END_OF_TEXT.
    bool failed() const { return failed_; }

    // Where the character get() returned last began in the source, in bytes
    // from its start: a CR LF pair's CR, the 0x1A that ended the text, or,
    // after the end of the data, the count of bytes the source gave.
    std::uint64_t offset() const { return last_at_; }

private:
    int next_byte();

    ByteSource& source_;
    unsigned char block_[4096];     // bytes read ahead from the source
    std::size_t fill_ = 0;          // valid bytes in block_
    std::size_t next_ = 0;          // next unread byte in block_
    int held_ = -2;                 // a byte looked at behind a CR, -2 when none
    std::uint64_t given_ = 0;       // bytes the source gave so far
    std::uint64_t fetched_at_ = 0;  // the offset of the byte next_byte() returned last
    std::uint64_t held_at_ = 0;     // the offset of held_
    std::uint64_t last_at_ = 0;     // the offset of the character get() returned last
    bool ended_ = false;            // end of data, 0x1A or error seen
    bool failed_ = false;           // the source reported an error
};

// A destination of bytes: standard output, standard error, the HEX file.
class OutSink {
public:
    // Writes n bytes; returns false if they could not all be written.
    virtual bool write(const void* data, std::size_t n) = 0;
    // Hands on whatever the sink still holds; false when that, or any write
    // before it, failed. A sink that holds nothing back only answers.
    virtual bool flush() { return true; }

protected:
    ~OutSink() = default;
};

// An image file (the HEX or the BIN file) as the run sequence sees it.
class ImageSink : public OutSink {
public:
    // Flushes and closes; false when any write, the flush or the close failed.
    virtual bool finish() = 0;
    // Leaves the image file empty (length 0) after a failed write.
    virtual void discard() = 0;

protected:
    ~ImageSink() = default;
};

// A ByteSource over bytes in memory, which must outlive it: each read hands
// out as many of the rest as asked for, then 0 at the end.
class MemorySource final : public ByteSource {
public:
    MemorySource(const void* data, std::size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    long read(unsigned char* into, std::size_t capacity) override;

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t taken_ = 0;
};

// A sink that takes every write and keeps nothing, as a disk with room
// would: standard output that nobody reads, or an image that is dropped. It
// counts the bytes, so that a caller can tell whether anything came at all.
class NullSink final : public ImageSink {
public:
    bool write(const void*, std::size_t n) override {
        written_ += n;
        return true;
    }
    bool finish() override { return true; }
    void discard() override {}
    std::size_t written() const { return written_; }

private:
    std::size_t written_ = 0;
};

// Where the two standard streams go.
struct Console {
    OutSink& out;
    OutSink& err;
};

// The upper-case letter of an a-z letter; any other character unchanged.
// Names and types are compared this way, whatever the host's locale.
constexpr char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The two NUL-terminated texts are equal but for the case of a-z.
inline bool equal_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (upper(*a) != upper(*b)) return false;
    }
    return *a == *b;
}

// The character tests every reader of text shares, on a character as
// TextReader::get() returns it (or a char of a line already read).
constexpr bool is_blank(int c) { return c == ' ' || c == '\t'; }
constexpr bool is_line_end(int c) { return c == '\n' || c == '\r'; }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Writes the characters of text up to its NUL.
bool put_text(OutSink& sink, const char* text);

// A ByteSource over a stdio stream opened in binary mode.
class FileSource final : public ByteSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    long read(unsigned char* into, std::size_t capacity) override;

private:
    std::FILE* file_;
};

// An OutSink over a stdio stream (standard output and standard error). A
// failed write is remembered: flush() reports it however late it is called.
// `first`, when given, is flushed before every write here, so that standard
// output reaches a destination the two streams share (a log) before a
// message written after it to standard error.
class StreamSink final : public OutSink {
public:
    explicit StreamSink(std::FILE* file, OutSink* first = nullptr) : file_(file), first_(first) {}
    bool write(const void* data, std::size_t n) override;
    bool flush() override;

private:
    std::FILE* file_;
    OutSink* first_;
    bool ok_ = true;  // every write so far succeeded
};

}  // namespace platform
