// Host layer: the few services the tool needs from the system it runs on,
// the same on every host. Streams are our own: the equation file is read
// as bytes and turned into text here, and the HEX file is written as bytes,
// so line ends never depend on the host's C library. It also owns what a
// run must survive on the host: closed standard descriptors, signals, size
// limits, a second run on the same image file, and a write cut short, none
// of which may leave part of an image under an image file's name.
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
    // Hands on whatever the sink still holds; false when that, or any write
    // before it, failed. A sink that holds nothing back only answers.
    virtual bool flush() { return true; }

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

// Longest path of an image file's target (the file a link leads to) that
// this layer handles, its NUL included.
constexpr std::size_t IMAGE_PATH_SIZE = 4096;

// An image file on disk (the HEX file, or any file that receives an image),
// written so that its name only ever holds an empty file or the complete
// image of one run:
// - create() claims the name for this run: the file is opened (created if
//   need be) and locked against other runs, then emptied, and a temporary
//   file is made beside it. The records go into the temporary file, and
//   finish() puts it in the file's place in one step. Where the name is a
//   symbolic link, the link stays and the file it leads to is replaced.
// - A name that is not a regular file (a FIFO, a device) is written in place:
//   it has no contents to replace.
// - The temporary file lies in the target's directory, named '.', the
//   target's name and ".tavilorn-unfinished": more than HOST_PATH_SIZE - 1
//   characters, a name no tool name can take. A leftover of a killed run is
//   removed by the next run on the name, which holds the lock.
// - At most four image files are claimed at once in one process.
// - On Windows the file is not locked, and a link is replaced itself.
class HexFile final : public HexSink {
public:
    HexFile() = default;
    HexFile(const HexFile&) = delete;
    HexFile& operator=(const HexFile&) = delete;
    // Removes the temporary file of an unfinished image; the name keeps what
    // it holds. In a process prepared by guard_process() the file stays open
    // and locked until the process ends, so that no other run takes the name
    // before this one has ended and a late signal still empties it;
    // elsewhere (tests) the file is closed and its lock given up here.
    ~HexFile();
    // Claims the file named host (at most IMAGE_PATH_SIZE - 1 characters)
    // and leaves it empty; false when that fails. When another run holds the
    // file, in_use() is true and the file is left untouched; after any other
    // failure the file is empty or was never opened.
    bool create(const char* host);
    // True after create() failed because another run holds the file.
    bool in_use() const { return in_use_; }
    // Adds n bytes to the image; false once any write failed (a full disk,
    // the file size limit).
    bool write(const void* data, std::size_t n) override;
    // Makes the written records the file's contents, on the disk: they are
    // synced and take the name in one step, with the permission bits of the
    // file they replace. False when any write or step failed; the name then
    // holds an empty file or, after a failure behind the replacement, the
    // image until discard() empties it.
    bool finish() override;
    // Leaves the file under the name empty and removes the temporary file.
    void discard() override;

private:
    int slot_ = -1;          // this file's entry among those a signal empties
    bool created_ = false;   // create() succeeded
    bool in_use_ = false;    // create() found the file held by another run
    bool in_place_ = false;  // the records go straight to the named file
    bool replaced_ = false;  // the temporary file has taken the name
    bool ok_ = true;         // every write so far succeeded
#if defined(_WIN32)
    std::FILE* file_ = nullptr;  // the temporary file, or the named file in place
#else
    int name_fd_ = -1;  // the file found under the name, locked
    int temp_fd_ = -1;  // the temporary file, locked too
#endif
    char target_[IMAGE_PATH_SIZE] = {};  // the file the name leads to
};

// Prepares the process for runs; called first in main, before any file is
// opened. Each of the descriptors 0, 1 and 2 that is closed is opened on
// the null device for reading only, so that no file opened later takes its
// number and whatever is written to that stream fails as a write (and is
// seen to fail). A write beyond the file size limit fails instead of killing
// the process. SIGINT, SIGTERM, SIGHUP and SIGPIPE (those not ignored
// already) empty every image file the process holds, remove its temporary
// file, and end the process by the same signal. False when any of this
// failed (a closed descriptor that could not be opened): the process must
// end without writing.
// On Windows it does nothing and answers true.
bool guard_process();

// The host's local time in the 26-character ctime layout
// ("Wed Jun 30 21:49:08 1993\n" and NUL), written into text.
void local_time_text(char text[26]);

}  // namespace platform
