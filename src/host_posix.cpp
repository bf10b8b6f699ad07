// Host, POSIX: names matched ignoring case on a case-sensitive file system,
// image files locked with flock and replaced by rename, the process guard
// with its signal handler.
#include "host.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Equal ignoring the case of a-z only.
bool same_ignoring_case(const char* a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

// The first entry of the directory dir ("." for the current one) in byte
// order whose name matches part (length characters) ignoring case, copied
// into found (length characters, no NUL); false when none does. "." and
// ".." are not entries.
bool first_match(const char* dir, const char* part, std::size_t length, char* found) {
    DIR* stream = ::opendir(dir);
    if (stream == nullptr) return false;
    bool any = false;
    // A read error ends the search as the end of the directory does.
    while (const struct dirent* entry = ::readdir(stream)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (std::strlen(name) != length || !same_ignoring_case(part, name, length)) continue;
        if (!any || std::memcmp(name, found, length) < 0) {
            std::memcpy(found, name, length);
            any = true;
        }
    }
    ::closedir(stream);
    return any;
}

// A regular file or a directory: what has contents that creating another
// name of it would destroy. Two names of one FIFO or device are not taken
// for the same file.
bool has_contents(const struct stat& s) { return S_ISREG(s.st_mode) || S_ISDIR(s.st_mode); }

bool same_inode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool is_path_separator(char c) { return c == '/'; }

bool entry_exists(const char* host) {
    struct stat entry;
    return ::lstat(host, &entry) == 0;
}

void resolve_name(const char* name, char* host) {
    std::size_t length = copy_name(name, host);
    // host holds the name resolved up to start; each part is looked up in
    // the directory so far and takes the host's spelling in place (only the
    // case of a-z can differ, so the length stays).
    std::size_t start = (length > 0 && is_path_separator(host[0])) ? 1 : 0;
    while (start < length) {
        std::size_t end = start;
        while (end < length && !is_path_separator(host[end])) ++end;
        char path[HOST_PATH_SIZE];
        std::memcpy(path, host, end);
        path[end] = '\0';
        if (end > start && !entry_exists(path)) {
            // The directory part, its separator included: "/" stays itself.
            if (start == 0)
                std::memcpy(path, ".", 2);
            else
                path[start] = '\0';
            char found[HOST_PATH_SIZE];
            if (first_match(path, host + start, end - start, found)) {
                std::memcpy(host + start, found, end - start);
            }
        }
        start = end + 1;
    }
}

bool is_directory(const char* host) {
    struct stat entry;
    return ::stat(host, &entry) == 0 && S_ISDIR(entry.st_mode);
}

bool same_file(const char* host_a, const char* host_b) {
    struct stat a, b;
    if (::stat(host_a, &a) != 0 || ::stat(host_b, &b) != 0) return false;
    return has_contents(a) && has_contents(b) && same_inode(a, b);
}

namespace {

bool process_guarded = false;  // guard_process() ran: image files stay open until the end

// The claims still to come of the image files claimed together; the signal
// handler empties nothing while there are any.
std::atomic<int> claims_to_come{0};

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Empties every claimed image file and removes its temporary file. Runs in
// the signal handler: only unlink, ftruncate and lock-free atomics. Either
// descriptor may be the one under the name (before and after the
// replacement), so both are emptied.
void empty_images() {
    for (ImageSlot& slot : slots) {
        if (slot.taken.load() == 0) continue;
        if (slot.temp_named.load() != 0) ::unlink(slot.temp);
        const int descriptors[] = {slot.name_fd.load(), slot.temp_fd.load()};
        for (int fd : descriptors) {
            if (fd < 0) continue;
            int ignored = ::ftruncate(fd, 0);  // a FIFO cannot be emptied; nothing else to try
            static_cast<void>(ignored);
        }
    }
}

void on_ending_signal(int signal_number) {
    int saved_errno = errno;
    if (claims_to_come.load() == 0) empty_images();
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

enum class Claim { LOCKED, IN_PLACE, IN_USE, REPLACED, FAILED };

// Locks the file open on fd, found under host. REPLACED when the name no
// longer leads to it by the time the lock is held (another run replaced it).
// A FIFO is locked too, so that two runs never mix their records in its
// reader, and written in place; a device is neither.
Claim lock_found(const char* host, int fd, struct stat& found) {
    if (::fstat(fd, &found) != 0) return Claim::FAILED;
    bool fifo = S_ISFIFO(found.st_mode);
    if (!S_ISREG(found.st_mode) && !fifo) return Claim::IN_PLACE;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK || errno == EAGAIN) return Claim::IN_USE;
        // A FIFO where the host gives no lock is written as it always was.
        return fifo ? Claim::IN_PLACE : Claim::FAILED;
    }
    if (fifo) return Claim::IN_PLACE;
    struct stat now;
    if (::stat(host, &now) == 0 && same_inode(now, found)) return Claim::LOCKED;
    return Claim::REPLACED;
}

// Opens the file under host for writing, making it where there is none (a
// dangling link makes the file it leads to); made says that this open made
// the file under the name itself. A file that exists is opened without
// O_CREAT, which a sticky directory refuses for another user's file
// (protected_regular) even where that file may be written.
int open_named(const char* host, bool& made) {
    made = false;
    int fd = open_file(host, O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = open_file(host, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    made = fd >= 0;
    if (fd >= 0 || errno != EEXIST) return fd;
    // A dangling link, which O_EXCL never follows, or a file made meanwhile.
    return open_file(host, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
}

constexpr int CLAIM_ATTEMPTS = 8;

// Opens (or creates) the file under host and locks it; fd is left open for
// LOCKED and IN_PLACE, closed otherwise. The lock is flock's: the kernel
// gives it up with the last descriptor, so a killed run never blocks a later one.
Claim claim_name(const char* host, int& fd, bool& made, struct stat& found) {
    for (int attempt = 0; attempt < CLAIM_ATTEMPTS; ++attempt) {
        fd = open_named(host, made);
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
// after a power cut; its permission bits go into mode.
bool empty_on_disk(int fd, mode_t& mode) {
    struct stat found;
    if (::fstat(fd, &found) != 0) return false;
    mode = found.st_mode & 0777;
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

bool write_all_at(int fd, const char* data, std::size_t n, off_t at) {
    while (n > 0) {
        ssize_t done = ::pwrite(fd, data, n, at);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        at += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

// Writes what the temporary file from holds over the file to, in place, and
// syncs it: for a file whose directory refuses the replacement.
bool write_in_place(int from, int to) {
    if (::ftruncate(to, 0) != 0) return false;
    char block[8192];
    for (off_t at = 0;;) {
        ssize_t got = ::pread(from, block, sizeof block, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        if (!write_all_at(to, block, static_cast<std::size_t>(got), at)) return false;
        at += got;
    }
    return ::fsync(to) == 0;
}

// Removes target, a file that the claim made and holds open on fd, while
// the name still leads to it.
void remove_made_file(const char* target, int fd) {
    struct stat held, named;
    if (::fstat(fd, &held) != 0 || ::lstat(target, &named) != 0) return;
    if (same_inode(held, named)) ::unlink(target);
}

}  // namespace

ImageFile::~ImageFile() {
    if (slot_ < 0) return;
    ImageSlot& slot = slots[slot_];
    if (!replaced_ && slot.temp_named.load() != 0) {
        ::unlink(slot.temp);
        slot.temp_named.store(0);
    }
    // In the tool the descriptors close when the process ends.
    if (process_guarded) return;
    free_slot(slot_);
    if (handles_.name_fd >= 0) ::close(handles_.name_fd);
    if (handles_.temp_fd >= 0) ::close(handles_.temp_fd);
}

bool ImageFile::claim(const char* host) {
    if (slot_ >= 0 || std::strlen(host) >= IMAGE_PATH_SIZE) return false;
    slot_ = take_slot();
    if (slot_ < 0) return false;
    struct stat found;
    Claim claim = claim_name(host, handles_.name_fd, handles_.made, found);
    in_use_ = claim == Claim::IN_USE;
    if (claim != Claim::LOCKED && claim != Claim::IN_PLACE) return false;
    // From here an ending signal empties it (once the files claimed with it
    // are all held).
    slots[slot_].name_fd.store(handles_.name_fd);
    if (claims_to_come.load() > 0) claims_to_come.fetch_sub(1);
    in_place_ = claim == Claim::IN_PLACE;
    // A file of several names keeps them all: the image is copied over it.
    copy_back_ = !in_place_ && found.st_nlink > 1;
    // Held even when its target is not found, so that discard() empties it.
    if (!in_place_ && !find_target(host, found, target_)) return false;
    return claimed_ = true;
}

bool ImageFile::prepare() {
    if (!claimed_ || created_) return false;
    if (in_place_) return created_ = true;
    ImageSlot& slot = slots[slot_];
    mode_t mode = 0;
    if (!empty_on_disk(handles_.name_fd, mode)) return false;
    // With the lock held, a temporary file already there is a killed run's:
    // it is removed (by a signal too, from here on) and made anew. It is
    // read again where the directory refuses to let it take the name.
    temp_name_for(target_, slot.temp);
    slot.temp_named.store(1);
    // Where the temporary file cannot be made (a directory that may not be
    // written, a file under its name that this run may not remove, such as
    // another user's in a sticky directory), the records go straight into
    // the file, which may be written: what is under the temporary name was
    // not made by this run and is never opened or removed.
    bool cleared = ::unlink(slot.temp) == 0 || errno == ENOENT;
    if (cleared) {
        handles_.temp_fd =
            open_file(slot.temp, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    }
    if (handles_.temp_fd < 0) {
        slot.temp_named.store(0);
        return in_place_ = direct_ = created_ = true;
    }
    slot.temp_fd.store(handles_.temp_fd);
    // Locked before it takes the name, so that a run finding it there is
    // refused while this one lives.
    if (::flock(handles_.temp_fd, LOCK_EX | LOCK_NB) != 0) return false;
    if (::fchmod(handles_.temp_fd, mode) != 0) return false;
    return created_ = true;
}

void ImageFile::release() {
    if (slot_ < 0 || created_) return;
    if (claimed_ && handles_.made) remove_made_file(target_, handles_.name_fd);
    // Out of the slots first: a signal from here on leaves the file alone.
    free_slot(slot_);
    slot_ = -1;
    if (handles_.name_fd >= 0) ::close(handles_.name_fd);
    handles_.name_fd = -1;
    claimed_ = in_place_ = false;
}

bool ImageFile::write(const void* data, std::size_t n) {
    int fd = in_place_ ? handles_.name_fd : handles_.temp_fd;
    if (!created_ || replaced_ || fd < 0) return ok_ = false;
    if (!write_all(fd, data, n)) ok_ = false;
    return ok_;
}

bool ImageFile::finish() {
    if (!created_ || !ok_) return false;
    if (direct_) return ok_ = ::fsync(handles_.name_fd) == 0;
    if (in_place_ || replaced_) return true;
    ImageSlot& slot = slots[slot_];
    if (::fsync(handles_.temp_fd) != 0) return ok_ = false;
    // A sticky directory (such as /tmp) refuses to replace another user's
    // file even where that file may be written, and a rename would leave
    // the other names of a hard-linked file with the old one: the records
    // are written into it, as a tool without a temporary file would.
    bool renamed = !copy_back_ && ::rename(slot.temp, target_) == 0;
    if (!renamed) {
        if (!copy_back_ && errno != EPERM && errno != EACCES) return ok_ = false;
        if (!write_in_place(handles_.temp_fd, handles_.name_fd) || ::unlink(slot.temp) != 0)
            return ok_ = false;
        slot.temp_named.store(0);
        return true;
    }
    replaced_ = true;
    slot.temp_named.store(0);
    if (!sync_directory(target_)) return ok_ = false;
    return true;
}

void ImageFile::discard() {
    if (slot_ < 0) return;
    ImageSlot& slot = slots[slot_];
    if (slot.temp_named.load() != 0) {
        ::unlink(slot.temp);
        slot.temp_named.store(0);
    }
    // A FIFO or a device cannot be emptied or synced: nothing else to try.
    int fd = replaced_ ? handles_.temp_fd : handles_.name_fd;
    if (fd >= 0 && ::ftruncate(fd, 0) == 0) {
        int ignored = ::fsync(fd);
        static_cast<void>(ignored);
    }
}

void claim_together(int count) { claims_to_come.store(count > 0 ? count : 0); }

void remove_leftover(const char* host) {
    // Only a regular file: opening a device or a FIFO may act on it.
    struct stat entry;
    if (std::strlen(host) >= IMAGE_PATH_SIZE || ::stat(host, &entry) != 0 ||
        !S_ISREG(entry.st_mode))
        return;
    // Any access serves for the lock; neither way creates anything.
    int fd = open_file(host, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) fd = open_file(host, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return;
    struct stat found;
    char target[IMAGE_PATH_SIZE];
    if (lock_found(host, fd, found) == Claim::LOCKED && find_target(host, found, target)) {
        char temp[TEMP_PATH_SIZE];
        temp_name_for(target, temp);
        ::unlink(temp);  // nothing of the run depends on it
    }
    ::close(fd);
}

bool guard_process() {
    if (!open_closed_descriptors()) return false;
    process_guarded = true;
    return catch_ending_signals();
}

}  // namespace platform
