// Host, Windows: names as given (its file systems ignore case themselves),
// file tests through the C library's _stat64 and the file's identity, image
// files replaced whole through MoveFileEx, no lock and no signals.
#include "host.h"

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include <cstring>

namespace platform {

namespace {

// The file type bits of host (links followed); 0 when it cannot be found.
unsigned file_type(const char* host, struct _stat64& found) {
    if (_stat64(host, &found) != 0) return 0;
    return static_cast<unsigned>(found.st_mode) & _S_IFMT;
}

// A regular file or a directory: what has contents that creating another
// name of it would destroy. Two names of one device are not taken for the
// same file.
bool has_contents(unsigned type) { return type == _S_IFREG || type == _S_IFDIR; }

// The volume and the file index of the file host leads to: the identity
// that st_ino does not hold on Windows. False when it cannot be opened.
bool file_identity(const char* host, BY_HANDLE_FILE_INFORMATION& info) {
    // No access asked, every sharing allowed: opening it disturbs no one.
    // Backup semantics let a directory be opened too.
    HANDLE handle = CreateFileA(host, 0, FILE_SHARE_DELETE | FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
}

}  // namespace

bool is_path_separator(char c) { return c == '/' || c == '\\'; }

void resolve_name(const char* name, char* host) { copy_name(name, host); }

// Windows has no separate test for a link itself here: the entry exists when
// the C library finds it.
bool entry_exists(const char* host) {
    struct _stat64 found;
    return file_type(host, found) != 0;
}

bool is_directory(const char* host) {
    struct _stat64 found;
    return file_type(host, found) == _S_IFDIR;
}

bool same_file(const char* host_a, const char* host_b) {
    struct _stat64 a, b;
    unsigned type = file_type(host_a, a);
    if (!has_contents(type) || file_type(host_b, b) != type || a.st_dev != b.st_dev) return false;
    BY_HANDLE_FILE_INFORMATION info_a, info_b;
    return file_identity(host_a, info_a) && file_identity(host_b, info_b) &&
           info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
           info_a.nFileIndexHigh == info_b.nFileIndexHigh &&
           info_a.nFileIndexLow == info_b.nFileIndexLow;
}

// Windows: the claim opens the file without changing it (creating it where
// there is none) and closes it again, since a file held open cannot be
// replaced; prepare() empties it and makes the temporary file, into which
// the records go and which then takes the name (MoveFileEx, through to the
// disk). No lock, no signals.

ImageFile::~ImageFile() {
    if (slot_ < 0) return;
    if (handles_.file != nullptr) std::fclose(handles_.file);
    if (!replaced_ && slots[slot_].temp_named.load() != 0) std::remove(slots[slot_].temp);
    free_slot(slot_);
}

bool ImageFile::claim(const char* host) {
    if (slot_ >= 0 || !copy_path(host, target_)) return false;
    slot_ = take_slot();
    if (slot_ < 0) return false;
    handles_.made = !entry_exists(target_);
    // Appending changes nothing in a file that is there.
    std::FILE* named = std::fopen(target_, "ab");
    if (named == nullptr || std::fclose(named) != 0) return false;
    struct _stat64 found;
    // A device such as NUL: written in place.
    in_place_ = file_type(target_, found) != _S_IFREG;
    return claimed_ = true;
}

bool ImageFile::prepare() {
    if (!claimed_ || created_) return false;
    if (in_place_) {
        handles_.file = std::fopen(target_, "wb");
        return created_ = handles_.file != nullptr;
    }
    std::FILE* named = std::fopen(target_, "wb");
    if (named == nullptr || std::fclose(named) != 0) return false;
    ImageSlot& slot = slots[slot_];
    temp_name_for(target_, slot.temp);
    slot.temp_named.store(1);
    // A leftover of a stopped run is replaced.
    handles_.file = std::fopen(slot.temp, "wb");
    return created_ = handles_.file != nullptr;
}

// Nothing is held open between the claim and prepare(): there is nothing to
// give up but the slot, and a file the claim created.
void ImageFile::release() {
    if (slot_ < 0 || created_) return;
    if (claimed_ && handles_.made) std::remove(target_);
    free_slot(slot_);
    slot_ = -1;
    claimed_ = in_place_ = false;
}

bool ImageFile::write(const void* data, std::size_t n) {
    if (handles_.file == nullptr) return ok_ = false;
    if (n != 0 && std::fwrite(data, 1, n, handles_.file) != n) ok_ = false;
    return ok_;
}

bool ImageFile::finish() {
    if (!created_ || handles_.file == nullptr) return false;
    if (std::fflush(handles_.file) != 0 || std::ferror(handles_.file)) ok_ = false;
    if (ok_ && _commit(_fileno(handles_.file)) != 0) ok_ = false;
    if (std::fclose(handles_.file) != 0) ok_ = false;
    handles_.file = nullptr;
    if (!ok_ || in_place_) return ok_;
    if (MoveFileExA(slots[slot_].temp, target_,
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        return ok_ = false;
    }
    replaced_ = true;
    slots[slot_].temp_named.store(0);
    return true;
}

void ImageFile::discard() {
    if (slot_ < 0) return;
    if (handles_.file != nullptr) {
        std::fclose(handles_.file);
        handles_.file = nullptr;
    }
    ImageSlot& slot = slots[slot_];
    if (slot.temp_named.load() != 0) {
        std::remove(slot.temp);
        slot.temp_named.store(0);
    }
    if (!claimed_) return;
    // Emptied by opening it for writing again.
    std::FILE* again = std::fopen(target_, "wb");
    if (again != nullptr) std::fclose(again);
}

// Without a lock a killed run cannot be told from one at work: a leftover
// stays until a run on that file itself replaces it.
void claim_together(int) {}

void remove_leftover(const char*) {}

bool guard_process() { return true; }

}  // namespace platform
