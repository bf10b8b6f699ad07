// Host: what every host does alike, through the standard library: the
// existence test's rules, the clock, and the naming of an image's temporary file.
#include "host.h"

#include <atomic>
#include <cstring>
#include <ctime>

namespace platform {

// '.', at least one character of the target's name, and the suffix: longer
// than any name part the tool resolves, so that resolve_name can never match
// a temporary file, neither as the equation file nor as the HEX file.
static_assert(1 + 1 + (sizeof TEMP_SUFFIX - 1) > HOST_PATH_SIZE - 1,
              "a temporary file's name must be beyond every tool name");

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads these");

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

std::size_t copy_name(const char* name, char* host) {
    std::size_t length = std::strlen(name);
    if (length >= HOST_PATH_SIZE) length = HOST_PATH_SIZE - 1;
    std::memcpy(host, name, length);
    host[length] = '\0';
    return length;
}

bool name_exists(const char* host) {
    if (std::strpbrk(host, "?*") != nullptr) return false;
    if (*host == '\0') return false;
    return entry_exists(host);
}

std::FILE* open_for_reading(const char* host) { return std::fopen(host, "rb"); }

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
