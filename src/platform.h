// Host layer: the few services the tool needs from the system it runs on,
// the same on every host. Streams are our own: the equation file is read
// as bytes and turned into text here, and the HEX file is written as bytes,
// so line ends never depend on the host's C library.
#pragma once

#include <cstddef>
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

private:
    int next_byte();

    ByteSource& source_;
    unsigned char block_[4096];  // bytes read ahead from the source
    std::size_t fill_ = 0;       // valid bytes in block_
    std::size_t next_ = 0;       // next unread byte in block_
    int held_ = -2;              // a byte looked at behind a CR, -2 when none
    bool ended_ = false;         // end of data, 0x1A or error seen
    bool failed_ = false;        // the source reported an error
};

// A destination of bytes: standard output, standard error, the HEX file.
class OutSink {
public:
    // Writes n bytes; returns false if they could not all be written.
    virtual bool write(const void* data, std::size_t n) = 0;

protected:
    ~OutSink() = default;
};

// The HEX file as the run sequence sees it.
class HexSink : public OutSink {
public:
    // Flushes and closes; false when any write, the flush or the close failed.
    virtual bool finish() = 0;
    // Leaves the HEX file empty (length 0) after a failed write.
    virtual void discard() = 0;

protected:
    ~HexSink() = default;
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

// An OutSink over a stdio stream (standard output and standard error).
class StreamSink final : public OutSink {
public:
    explicit StreamSink(std::FILE* file) : file_(file) {}
    bool write(const void* data, std::size_t n) override;

private:
    std::FILE* file_;
};

// Longest host path this layer handles: a name argument of 12 characters
// with ".HEX" or ".EQU" appended, and its NUL.
constexpr std::size_t HOST_PATH_SIZE = 17;

// Maps an upper-cased tool name onto the host's spelling of it, so that the
// case-insensitive naming the tool assumes also holds on a case-sensitive
// file system. Each part of the name (split at '/') keeps its exact spelling
// if that exists, otherwise takes the first directory entry in byte order
// that matches it ignoring the case of a-z, and otherwise stays as given. On
// Windows, whose file systems ignore case themselves, the name stays as
// given. Writes a NUL-terminated name of the same length into host
// (HOST_PATH_SIZE bytes); never writes more.
void resolve_name(const char* name, char* host);

// The existence test: true when a directory entry of that host name exists
// (a directory or a dangling link included). A name with '?' or '*' never
// exists.
bool name_exists(const char* host);

// True when the host name is a directory (links followed).
bool is_directory(const char* host);

// True when both host names exist and lead to the same file.
bool same_file(const char* host_a, const char* host_b);

// Opens the equation file for binary reading; nullptr on failure.
std::FILE* open_for_reading(const char* host);

// The HEX file on disk: created or truncated, written in binary mode.
class HexFile final : public HexSink {
public:
    HexFile() = default;
    HexFile(const HexFile&) = delete;
    HexFile& operator=(const HexFile&) = delete;
    // Closes a file that a stopped run left open; its contents stay as they are.
    ~HexFile();
    // Creates or truncates the file; false when that fails.
    bool create(const char* host);
    bool write(const void* data, std::size_t n) override;
    bool finish() override;
    void discard() override;

private:
    std::FILE* file_ = nullptr;
    char host_[HOST_PATH_SIZE] = {};
    bool ok_ = true;  // every write so far succeeded
};

// The host's local time in the 26-character ctime layout
// ("Wed Jun 30 21:49:08 1993\n" and NUL), written into text.
void local_time_text(char text[26]);

}  // namespace platform
