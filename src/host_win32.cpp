// Host, Windows: names as given (its file systems ignore case themselves),
// image files replaced whole through MoveFileEx, no lock and no signals.
#include "host.h"

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

bool is_path_separator(char c) { return c == '/' || c == '\\'; }

void resolve_name(const char* name, char* host) { copy_name(name, host); }

// Windows: the file is emptied at once and closed again, since a file held
// open cannot be replaced; the records go into the temporary file, which
// then takes the name (MoveFileEx, through to the disk). No lock, no signals.

ImageFile::~ImageFile() {
    if (slot_ < 0) return;
    if (handles_.file != nullptr) std::fclose(handles_.file);
    if (!replaced_ && slots[slot_].temp_named.load() != 0) std::remove(slots[slot_].temp);
    free_slot(slot_);
}

bool ImageFile::create(const char* host) {
    if (slot_ >= 0 || !copy_path(host, target_)) return false;
    slot_ = take_slot();
    if (slot_ < 0) return false;
    std::FILE* named = std::fopen(target_, "wb");
    if (named == nullptr || std::fclose(named) != 0) return false;
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(target_), ec)) {
        // A device such as NUL: written in place.
        in_place_ = true;
        handles_.file = std::fopen(target_, "wb");
        return created_ = handles_.file != nullptr;
    }
    ImageSlot& slot = slots[slot_];
    temp_name_for(target_, slot.temp);
    slot.temp_named.store(1);
    // A leftover of a stopped run is replaced.
    handles_.file = std::fopen(slot.temp, "wb");
    return created_ = handles_.file != nullptr;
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
    if (!created_) return;
    // Emptied by opening it for writing again.
    std::FILE* again = std::fopen(target_, "wb");
    if (again != nullptr) std::fclose(again);
}

bool guard_process() { return true; }

}  // namespace platform
