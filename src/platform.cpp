#include "platform.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#endif

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr int NO_BYTE = -2;
constexpr int CTRL_Z = 0x1A;

bool entry_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

#if !defined(_WIN32)

bool is_separator(char c) { return c == '/'; }

// Equal ignoring the case of a-z only.
bool same_ignoring_case(const char* a, std::size_t length, const std::string& b) {
    if (b.size() != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

// The host spelling of one name part inside dir: the exact spelling if it
// exists, else the first matching entry in byte order, else none (false).
bool match_part(const fs::path& dir, const char* part, std::size_t length, std::string& found) {
    std::string exact(part, length);
    if (entry_exists(dir / exact)) {
        found = exact;
        return true;
    }
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    bool any = false;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (same_ignoring_case(part, length, name) && (!any || name < found)) {
            found = name;
            any = true;
        }
    }
    return any;
}

#endif  // !_WIN32

}  // namespace

int TextReader::next_byte() {
    if (next_ == fill_) {
        long got = source_.read(block_, sizeof block_);
        if (got < 0) {
            failed_ = true;
            return END_OF_TEXT;
        }
        if (got == 0) return END_OF_TEXT;
        fill_ = static_cast<std::size_t>(got);
        next_ = 0;
    }
    return block_[next_++];
}

int TextReader::get() {
    if (ended_) return END_OF_TEXT;
    int c;
    if (held_ != NO_BYTE) {
        c = held_;
        held_ = NO_BYTE;
    } else {
        c = next_byte();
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

namespace {

std::size_t copy_name(const char* name, char* host) {
    std::size_t length = std::strlen(name);
    if (length >= HOST_PATH_SIZE) length = HOST_PATH_SIZE - 1;
    std::memcpy(host, name, length);
    host[length] = '\0';
    return length;
}

}  // namespace

#if defined(_WIN32)

// Windows file systems ignore the case of names themselves: the name is
// used as given.
void resolve_name(const char* name, char* host) { copy_name(name, host); }

#else

void resolve_name(const char* name, char* host) {
    std::size_t length = copy_name(name, host);
    fs::path dir;
    std::size_t start = 0;
    if (length > 0 && is_separator(name[0])) {
        dir = fs::path(std::string(1, name[0]));
        start = 1;
    }
    while (start < length) {
        std::size_t end = start;
        while (end < length && !is_separator(name[end])) ++end;
        std::string found;
        if (end > start && match_part(dir, name + start, end - start, found)) {
            // Only the case of a-z can differ, so the length is the same.
            std::memcpy(host + start, found.data(), end - start);
            dir /= found;
        } else {
            dir /= std::string(name + start, end - start);
        }
        start = end + 1;
    }
}

#endif  // _WIN32

bool name_exists(const char* host) {
    if (std::strpbrk(host, "?*") != nullptr) return false;
    if (*host == '\0') return false;
    return entry_exists(fs::path(host));
}

bool is_directory(const char* host) {
    std::error_code ec;
    return fs::is_directory(fs::path(host), ec);
}

bool same_file(const char* host_a, const char* host_b) {
    std::error_code ec;
    bool same = fs::equivalent(fs::path(host_a), fs::path(host_b), ec);
    return !ec && same;
}

std::FILE* open_for_reading(const char* host) { return std::fopen(host, "rb"); }

// ---- Image files ------------------------------------------------------------

namespace {

constexpr char TEMP_SUFFIX[] = ".tavilorn-unfinished";
// '.', at least one character of the target's name, and the suffix: longer
// than any name part the tool resolves, so that resolve_name can never match
// a temporary file, neither as the equation file nor as the HEX file.
static_assert(1 + 1 + (sizeof TEMP_SUFFIX - 1) > HOST_PATH_SIZE - 1,
              "a temporary file's name must be beyond every tool name");
constexpr std::size_t TEMP_PATH_SIZE = IMAGE_PATH_SIZE + 1 + sizeof TEMP_SUFFIX;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads these");

// What the signal handler needs of one claimed image file. The handler only
// reads it; temp is filled before temp_named is set.
struct ImageSlot {
    std::atomic<int> taken{0};       // held by a HexFile
    std::atomic<int> name_fd{-1};    // the file found under the name
    std::atomic<int> temp_fd{-1};    // the temporary file, under the name once it replaced it
    std::atomic<int> temp_named{0};  // a temporary file may exist under temp
    char temp[TEMP_PATH_SIZE];
};

constexpr int IMAGE_SLOTS = 4;
ImageSlot slots[IMAGE_SLOTS];

int take_slot() {
    for (int i = 0; i < IMAGE_SLOTS; ++i) {
        ImageSlot& slot = slots[i];
        if (slot.taken.load() != 0) continue;
        slot.name_fd.store(-1);
        slot.temp_fd.store(-1);
        slot.temp_named.store(0);
        slot.temp[0] = '\0';
        slot.taken.store(1);
        return i;
    }
    return -1;
}

void free_slot(int index) {
    ImageSlot& slot = slots[index];
    slot.taken.store(0);
    slot.name_fd.store(-1);
    slot.temp_fd.store(-1);
    slot.temp_named.store(0);
}

bool is_path_separator(char c) {
#if defined(_WIN32)
    if (c == '\\') return true;
#endif
    return c == '/';
}

// The length of target's directory part, its last separator included.
std::size_t directory_length(const char* target) {
    std::size_t length = std::strlen(target);
    while (length > 0 && !is_path_separator(target[length - 1])) --length;
    return length;
}

// The temporary file beside target: same directory, '.', target's name, the
// suffix. temp holds TEMP_PATH_SIZE bytes, enough for any target.
void temp_name_for(const char* target, char* temp) {
    std::size_t length = std::strlen(target);
    std::size_t dir = directory_length(target);
    std::memcpy(temp, target, dir);
    temp[dir] = '.';
    std::memcpy(temp + dir + 1, target + dir, length - dir);
    std::memcpy(temp + length + 1, TEMP_SUFFIX, sizeof TEMP_SUFFIX);
}

// Copies text into a buffer of IMAGE_PATH_SIZE bytes; false when it is too long.
bool copy_path(const char* text, char* into) {
    std::size_t length = std::strlen(text);
    if (length >= IMAGE_PATH_SIZE) return false;
    std::memcpy(into, text, length + 1);
    return true;
}

}  // namespace

#if defined(_WIN32)

// Windows: the file is emptied at once and closed again, since a file held
// open cannot be replaced; the records go into the temporary file, which
// then takes the name (MoveFileEx, through to the disk). No lock, no signals.

HexFile::~HexFile() {
    if (slot_ < 0) return;
    if (file_ != nullptr) std::fclose(file_);
    if (!replaced_ && slots[slot_].temp_named.load() != 0) std::remove(slots[slot_].temp);
    free_slot(slot_);
}

bool HexFile::create(const char* host) {
    if (slot_ >= 0 || !copy_path(host, target_)) return false;
    slot_ = take_slot();
    if (slot_ < 0) return false;
    std::FILE* named = std::fopen(target_, "wb");
    if (named == nullptr || std::fclose(named) != 0) return false;
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(target_), ec)) {
        // A device such as NUL: written in place.
        in_place_ = true;
        file_ = std::fopen(target_, "wb");
        return created_ = file_ != nullptr;
    }
    ImageSlot& slot = slots[slot_];
    temp_name_for(target_, slot.temp);
    slot.temp_named.store(1);
    // A leftover of a stopped run is replaced.
    file_ = std::fopen(slot.temp, "wb");
    return created_ = file_ != nullptr;
}

bool HexFile::write(const void* data, std::size_t n) {
    if (file_ == nullptr) return ok_ = false;
    if (n != 0 && std::fwrite(data, 1, n, file_) != n) ok_ = false;
    return ok_;
}

bool HexFile::finish() {
    if (!created_ || file_ == nullptr) return false;
    if (std::fflush(file_) != 0 || std::ferror(file_)) ok_ = false;
    if (ok_ && _commit(_fileno(file_)) != 0) ok_ = false;
    if (std::fclose(file_) != 0) ok_ = false;
    file_ = nullptr;
    if (!ok_ || in_place_) return ok_;
    if (MoveFileExA(slots[slot_].temp, target_,
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        return ok_ = false;
    }
    replaced_ = true;
    slots[slot_].temp_named.store(0);
    return true;
}

void HexFile::discard() {
    if (slot_ < 0) return;
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    ImageSlot& slot = slots[slot_];
    if (slot.temp_named.load() != 0) {
        std::remove(slot.temp);
        slot.temp_named.store(0);
    }
    if (!created_) return;
    // Emptied by opening it for writing again.
    std::FILE* again = std::fopen(target_, "wb");
    if (again != nullptr) std::fclose(again);
}

bool guard_process() { return true; }

#else  // POSIX

namespace {

bool process_guarded = false;  // guard_process() ran: image files stay open until the end

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Empties every claimed image file and removes its temporary file. Runs in
// the signal handler: only unlink, ftruncate and lock-free atomics. Either
// descriptor may be the one under the name (before and after the
// replacement), so both are emptied.
void empty_images() {
    for (ImageSlot& slot : slots) {
        if (slot.taken.load() == 0) continue;
        if (slot.temp_named.load() != 0) ::unlink(slot.temp);
        for (int fd : {slot.name_fd.load(), slot.temp_fd.load()}) {
            if (fd < 0) continue;
            int ignored = ::ftruncate(fd, 0);  // a FIFO cannot be emptied; nothing else to try
            static_cast<void>(ignored);
        }
    }
}

void on_ending_signal(int signal_number) {
    int saved_errno = errno;
    empty_images();
    // The signal stays blocked while this handler runs; once it returns, the
    // default action ends the process by the same signal (status 128+n).
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    errno = saved_errno;
}

bool open_closed_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Read-only: a write to a stream that was closed still fails.
        int opened = ::open("/dev/null", O_RDONLY);
        if (opened < 0) return false;
        if (opened == fd) continue;
        bool moved = ::dup2(opened, fd) == fd;
        ::close(opened);
        if (!moved) return false;
    }
    return true;
}

bool catch_ending_signals() {
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (int s : ENDING_SIGNALS) sigaddset(&action.sa_mask, s);
    for (int s : ENDING_SIGNALS) {
        struct sigaction previous {};
        if (::sigaction(s, nullptr, &previous) != 0) return false;
        // An ignored signal (nohup, a background job) stays ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        if (::sigaction(s, &action, nullptr) != 0) return false;
    }
    // Beyond the size limit a write then fails with EFBIG, a write failure
    // like any other, instead of killing the process half-way.
    return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
}

int open_file(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool write_all(int fd, const void* data, std::size_t n) {
    const char* at = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t done = ::write(fd, at, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        at += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

bool same_inode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Claim { LOCKED, IN_PLACE, IN_USE, REPLACED, FAILED };

// Locks the file open on fd, found under host. REPLACED when the name no
// longer leads to it by the time the lock is held (another run replaced it).
Claim lock_found(const char* host, int fd, struct stat& found) {
    if (::fstat(fd, &found) != 0) return Claim::FAILED;
    if (!S_ISREG(found.st_mode)) return Claim::IN_PLACE;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return (errno == EWOULDBLOCK || errno == EAGAIN) ? Claim::IN_USE : Claim::FAILED;
    }
    struct stat now;
    if (::stat(host, &now) == 0 && same_inode(now, found)) return Claim::LOCKED;
    return Claim::REPLACED;
}

constexpr int CLAIM_ATTEMPTS = 8;

// Opens (or creates) the file under host and locks it; fd is left open for
// LOCKED and IN_PLACE, closed otherwise. The lock is flock's: the kernel
// gives it up with the last descriptor, so a killed run never blocks a later one.
Claim claim_name(const char* host, int& fd, struct stat& found) {
    for (int attempt = 0; attempt < CLAIM_ATTEMPTS; ++attempt) {
        fd = open_file(host, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) return Claim::FAILED;
        Claim claim = lock_found(host, fd, found);
        if (claim == Claim::LOCKED || claim == Claim::IN_PLACE) return claim;
        ::close(fd);
        fd = -1;
        if (claim != Claim::REPLACED) return claim;
    }
    // Replaced every time it was locked: other runs are at work on it.
    return Claim::IN_USE;
}

// Empties the locked file, on the disk, so that no earlier image comes back
// after a power cut.
bool empty_on_disk(int fd, const struct stat& found) {
    if (found.st_size == 0) return true;
    return ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0;
}

// The file host leads to, into target: host itself, or the end of its chain
// of links, which must be the file claimed.
bool find_target(const char* host, const struct stat& found, char* target) {
    struct stat entry;
    if (::lstat(host, &entry) != 0) return false;
    if (!S_ISLNK(entry.st_mode)) return copy_path(host, target);
    static_assert(PATH_MAX <= IMAGE_PATH_SIZE, "realpath writes up to PATH_MAX bytes");
    if (::realpath(host, target) == nullptr) return false;
    struct stat resolved;
    return ::stat(target, &resolved) == 0 && same_inode(resolved, found);
}

// Syncs the directory that holds target, so that the replacement survives a
// power cut. Some file systems cannot sync a directory (EINVAL); there the
// rename is as lasting as the host makes it.
bool sync_directory(const char* target) {
    char dir[IMAGE_PATH_SIZE];
    std::size_t length = directory_length(target);
    if (length == 0) {
        std::memcpy(dir, ".", 2);
    } else {
        // The separator stays only where it is the whole directory ("/").
        if (length > 1) --length;
        std::memcpy(dir, target, length);
        dir[length] = '\0';
    }
    int fd = open_file(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

}  // namespace

HexFile::~HexFile() {
    if (slot_ < 0) return;
    ImageSlot& slot = slots[slot_];
    if (!replaced_ && slot.temp_named.load() != 0) {
        ::unlink(slot.temp);
        slot.temp_named.store(0);
    }
    // In the tool the descriptors close when the process ends.
    if (process_guarded) return;
    free_slot(slot_);
    if (name_fd_ >= 0) ::close(name_fd_);
    if (temp_fd_ >= 0) ::close(temp_fd_);
}

bool HexFile::create(const char* host) {
    if (slot_ >= 0 || std::strlen(host) >= IMAGE_PATH_SIZE) return false;
    slot_ = take_slot();
    if (slot_ < 0) return false;
    ImageSlot& slot = slots[slot_];
    struct stat found;
    switch (claim_name(host, name_fd_, found)) {
    case Claim::LOCKED: break;
    case Claim::IN_PLACE:
        in_place_ = true;
        slot.name_fd.store(name_fd_);
        return created_ = true;
    case Claim::IN_USE: in_use_ = true; return false;
    case Claim::REPLACED:
    case Claim::FAILED: return false;
    }
    slot.name_fd.store(name_fd_);
    if (!empty_on_disk(name_fd_, found) || !find_target(host, found, target_)) return false;
    // With the lock held, a temporary file already there is a killed run's:
    // it is removed (by a signal too, from here on) and made anew.
    temp_name_for(target_, slot.temp);
    slot.temp_named.store(1);
    if (::unlink(slot.temp) != 0 && errno != ENOENT) return false;
    temp_fd_ = open_file(slot.temp, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    if (temp_fd_ < 0) return false;
    slot.temp_fd.store(temp_fd_);
    // Locked before it takes the name, so that a run finding it there is
    // refused while this one lives.
    if (::flock(temp_fd_, LOCK_EX | LOCK_NB) != 0) return false;
    if (::fchmod(temp_fd_, found.st_mode & 0777) != 0) return false;
    return created_ = true;
}

bool HexFile::write(const void* data, std::size_t n) {
    int fd = in_place_ ? name_fd_ : temp_fd_;
    if (!created_ || replaced_ || fd < 0) return ok_ = false;
    if (!write_all(fd, data, n)) ok_ = false;
    return ok_;
}

bool HexFile::finish() {
    if (!created_ || !ok_) return false;
    if (in_place_ || replaced_) return true;
    ImageSlot& slot = slots[slot_];
    if (::fsync(temp_fd_) != 0 || ::rename(slot.temp, target_) != 0) return ok_ = false;
    replaced_ = true;
    slot.temp_named.store(0);
    if (!sync_directory(target_)) return ok_ = false;
    return true;
}

void HexFile::discard() {
    if (slot_ < 0) return;
    ImageSlot& slot = slots[slot_];
    if (slot.temp_named.load() != 0) {
        ::unlink(slot.temp);
        slot.temp_named.store(0);
    }
    int fd = replaced_ ? temp_fd_ : name_fd_;
    if (fd >= 0) {
        int ignored = ::ftruncate(fd, 0);  // a FIFO cannot be emptied: nothing else to try
        static_cast<void>(ignored);
    }
}

bool guard_process() {
    if (!open_closed_descriptors()) return false;
    process_guarded = true;
    return catch_ending_signals();
}

#endif  // _WIN32

void local_time_text(char text[26]) {
    std::time_t now = std::time(nullptr);
    const char* formatted = std::ctime(&now);
    if (formatted == nullptr) {
        // No usable clock: a text the clock test refuses.
        std::memcpy(text, "Thu Jan  1 00:00:00 1980\n", 26);
        return;
    }
    std::memcpy(text, formatted, 25);
    text[25] = '\0';
}

}  // namespace platform
