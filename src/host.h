// Host: the services the command line needs from the system it runs on,
// behind one interface, with an implementation per system (host_posix.cpp,
// host_win32.cpp) and the part common to both in host.cpp. Names on a
// case-sensitive file system, image files on disk (locked, replaced whole),
// the process guard (closed standard descriptors, signals, size limits) and
// the clock. Not part of the browser build, which has no files.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>

#include "streams.h"

namespace platform {

// The size of a tool name this layer resolves: a name argument of 12
// characters, the longest ending an image file's name is given (room for
// one of 7 characters such as "_LO.HEX"), and a NUL.
constexpr std::size_t HOST_PATH_SIZE = 20;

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

// What the host keeps of one image file; each host uses its own part.
struct ImageHandles {
    int name_fd = -1;           // POSIX: the file found under the name, locked
    int temp_fd = -1;           // POSIX: the temporary file, locked too
    bool made = false;          // the claim created the file under the name
    std::FILE* file = nullptr;  // Windows: the temporary file, or the named file in place
};

// An image file on disk (the HEX file, or any file that receives an image),
// written so that its name only ever holds an empty file or the complete
// image of one run:
// - claim() takes the name for this run: the file is opened (created if
//   need be) and locked against other runs, its contents as they were;
//   prepare() then empties it, on the disk, and makes a temporary file
//   beside it. A run with several image files claims them all before it
//   empties any, so that one it cannot claim never leaves an earlier image
//   in another. The records go into the temporary file, and finish() puts
//   it in the file's place in one step. Where the name is a symbolic link,
//   the link stays and the file it leads to is replaced.
// - A name that is not a regular file (a FIFO, a device) is written in place:
//   it has no contents to replace. A FIFO is locked as a file is, so that a
//   second run never mixes its records into the first one's. So is a file of several names (hard
//   links), whose other names a replacement would leave with the old file,
//   and a file whose directory refuses the replacement although the file
//   itself may be written (a sticky directory such as /tmp, a file of
//   another user): the records go into the temporary file, then over the
//   file itself, where a kill that cannot be caught, or a power cut, can
//   leave part of an image.
// - The temporary file lies in the target's directory, named '.', the
//   target's name and ".tavilorn-unfinished" (for a target name too long
//   for that, '.', its first characters, '-', a digest of the whole name
//   and the suffix): more than HOST_PATH_SIZE - 1 characters, a name no
//   tool name can take. A leftover of a killed run is removed by the next
//   run on the name, which holds the lock. Where the temporary file cannot
//   be made (a directory that may not be written, a file under its name
//   that may not be removed), the records go straight into the file, and
//   what is under the temporary name is left alone.
// - At most IMAGE_SLOTS image files are claimed at once in one process.
// - On Windows the file is not locked, and a link is replaced itself.
class ImageFile final : public ImageSink {
public:
    ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    // Removes the temporary file of an unfinished image; the name keeps what
    // it holds. In a process prepared by guard_process() the file stays open
    // and locked until the process ends, so that no other run takes the name
    // before this one has ended and a late signal still empties it;
    // elsewhere (tests) the file is closed and its lock given up here.
    ~ImageFile();
    // Claims the file named host (at most IMAGE_PATH_SIZE - 1 characters)
    // for this run and finds the file it leads to, its contents unchanged;
    // from here an ending signal empties it (once every file claimed with
    // it is held, after claim_together()). False when that fails: when
    // another run holds the file, in_use() is true and the file was not
    // touched; after any other failure the file was never opened or is held
    // still, so that discard() can empty it.
    bool claim(const char* host);
    // Empties the claimed file, on the disk, so that no earlier image comes
    // back after a power cut, and makes the temporary file (a leftover of a
    // killed run is removed first). False when that fails or nothing was
    // claimed; discard() then leaves the file empty.
    bool prepare();
    // claim(), then prepare().
    bool create(const char* host);
    // Gives up a claim that prepare() has not acted on, leaving the file as
    // it was found: closed, unlocked, no longer emptied by a signal, and
    // removed again where the claim created it. For a run that stops because
    // another of its image files is in use.
    void release();
    // True after claim() failed because another run holds the file.
    bool in_use() const { return in_use_; }
    // Adds n bytes to the image; false once any write failed (a full disk,
    // the file size limit).
    bool write(const void* data, std::size_t n) override;
    // Makes the written records the file's contents, on the disk: they are
    // synced and take the name in one step, with the permission bits of the
    // file they replace (or, where the directory refuses that, overwrite the
    // file in place and are synced). False when any write or step failed;
    // the name then holds an empty file or, after a failure behind the
    // replacement, the image until discard() empties it.
    bool finish() override;
    // Leaves the file under the name empty, on the disk, and removes the
    // temporary file; a claimed file too, whether prepared or not.
    void discard() override;

private:
    int slot_ = -1;           // this file's entry among those a signal empties
    bool claimed_ = false;    // claim() succeeded
    bool created_ = false;    // prepare() succeeded: the records may come
    bool in_use_ = false;     // claim() found the file held by another run
    bool in_place_ = false;   // the records go straight to the named file
    bool copy_back_ = false;  // the records are copied over the named file, never renamed
    bool direct_ = false;     // a regular file that takes the records straight: no temporary file
    bool replaced_ = false;   // the temporary file has taken the name
    bool ok_ = true;          // every write so far succeeded
    ImageHandles handles_;
    char target_[IMAGE_PATH_SIZE] = {};  // the file the name leads to
};

// Says that the next count claims (ImageFile::claim) are the image files of
// one run: until the last of them holds its file, an ending signal leaves
// every file claimed so far as it was (none has been emptied yet), and from
// then on it empties every one, so that a signal never empties one image of
// the run and leaves another. Without it each claim stands alone. On
// Windows, which has no such signal handler, it does nothing.
void claim_together(int count);

// Removes the temporary file that a killed run left beside the image file
// named host (one of a format the run does not write), when that file exists
// as a regular file and no run holds it; creates nothing and says nothing,
// since nothing of the run depends on it. On Windows, which has no lock to
// tell a killed run from one at work, it does nothing.
void remove_leftover(const char* host);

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

// ---- Shared by the host files, not for other modules ----------------------

// The suffix of an image file's temporary file.
constexpr char TEMP_SUFFIX[] = ".tavilorn-unfinished";
constexpr std::size_t TEMP_PATH_SIZE = IMAGE_PATH_SIZE + 1 + sizeof TEMP_SUFFIX;

// True for a character that separates a path's parts on this host.
bool is_path_separator(char c);

// True when a directory entry of that host name exists, links not followed
// (name_exists() without its rules for wildcards and the empty name).
bool entry_exists(const char* host);

// The length of target's directory part, its last separator included.
std::size_t directory_length(const char* target);

// The longest name of one directory entry on the hosts the tool runs on.
constexpr std::size_t NAME_LIMIT = 255;

// The temporary file beside target: same directory, '.', target's name, the
// suffix; where that name would be longer than NAME_LIMIT, '.', the first
// characters of target's name, '-', 16 hex digits of a digest of the whole
// name, and the suffix, exactly NAME_LIMIT characters or a few less (a
// character of several bytes is not cut). temp holds TEMP_PATH_SIZE bytes,
// enough for any target.
void temp_name_for(const char* target, char* temp);

// Copies text into a buffer of IMAGE_PATH_SIZE bytes; false when it is too long.
bool copy_path(const char* text, char* into);

// What the signal handler needs of one claimed image file. The handler only
// reads it; temp is set when the slot is taken, and filled before
// temp_named is set. Every member has its initial value, so that the slots
// are constant-initialised: no code runs for them when the program starts.
// The names themselves lie in an array of their own, all zero, so that
// they take no room in the program file.
struct ImageSlot {
    std::atomic<int> taken{0};       // held by an ImageFile
    std::atomic<int> name_fd{-1};    // the file found under the name
    std::atomic<int> temp_fd{-1};    // the temporary file, under the name once it replaced it
    std::atomic<int> temp_named{0};  // a temporary file may exist under temp
    char* temp = nullptr;            // TEMP_PATH_SIZE bytes, this slot's
};

// The image files this process claims at once: room for a run of several
// images (four chips' images as HEX and BIN files are 8, and 16 once each is
// split into its low and high halves). Each slot keeps a temporary file's
// name for the signal handler.
constexpr int IMAGE_SLOTS = 16;
extern ImageSlot slots[IMAGE_SLOTS];

// A free slot, cleared and taken; -1 when all are taken.
int take_slot();

// Gives a slot back.
void free_slot(int index);

// Copies a tool name into host (HOST_PATH_SIZE bytes), cut to fit; returns
// its length.
std::size_t copy_name(const char* name, char* host);

}  // namespace platform
