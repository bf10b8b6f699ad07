// Host: what every host does alike, through the standard library: the
// existence test's rules, the clock, and the naming of an image's temporary file.
#include "host.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace platform {

// '.', at least one character of the target's name, and the suffix: longer
// than any name part the tool resolves, so that resolve_name can never match
// a temporary file, neither as the equation file nor as an image file.
static_assert(1 + 1 + (sizeof TEMP_SUFFIX - 1) > HOST_PATH_SIZE - 1,
              "a temporary file's name must be beyond every tool name");

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads these");

ImageSlot slots[IMAGE_SLOTS];

namespace {
char temp_names[IMAGE_SLOTS][TEMP_PATH_SIZE];  // slot i's temporary file's name
}  // namespace

int take_slot() {
    for (int i = 0; i < IMAGE_SLOTS; ++i) {
        ImageSlot& slot = slots[i];
        if (slot.taken.load() != 0) continue;
        slot.name_fd.store(-1);
        slot.temp_fd.store(-1);
        slot.temp_named.store(0);
        slot.temp = temp_names[i];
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

namespace {

constexpr std::size_t SUFFIX_LENGTH = sizeof TEMP_SUFFIX - 1;
constexpr std::size_t DIGEST_DIGITS = 16;
// What a shortened name keeps of the target's name: the rest of NAME_LIMIT
// after '.', '-', the digest and the suffix.
constexpr std::size_t KEPT_LENGTH = NAME_LIMIT - 2 - DIGEST_DIGITS - SUFFIX_LENGTH;
static_assert(KEPT_LENGTH > 0 && KEPT_LENGTH < NAME_LIMIT, "a shortened name keeps a part");

// FNV-1a, 64 bits: the same name always gives the same digest, so that the
// next run on a target finds a killed run's temporary file again.
std::uint64_t name_digest(const char* name, std::size_t length) {
    std::uint64_t digest = 14695981039346656037ULL;
    for (std::size_t i = 0; i < length; ++i) {
        digest ^= static_cast<unsigned char>(name[i]);
        digest *= 1099511628211ULL;
    }
    return digest;
}

// A byte that continues a character of several bytes (UTF-8).
bool continues_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void temp_name_for(const char* target, char* temp) {
    std::size_t length = std::strlen(target);
    std::size_t dir = directory_length(target);
    const char* name = target + dir;
    std::size_t name_length = length - dir;
    std::memcpy(temp, target, dir);
    char* at = temp + dir;
    *at++ = '.';
    if (1 + name_length + SUFFIX_LENGTH <= NAME_LIMIT) {
        std::memcpy(at, name, name_length);
        at += name_length;
    } else {
        std::size_t kept = KEPT_LENGTH;
        while (kept > 0 && continues_character(name[kept])) --kept;
        std::memcpy(at, name, kept);
        at += kept;
        *at++ = '-';
        std::uint64_t digest = name_digest(name, name_length);
        for (int shift = 60; shift >= 0; shift -= 4) {
            *at++ = "0123456789abcdef"[(digest >> shift) & 0xF];
        }
    }
    std::memcpy(at, TEMP_SUFFIX, sizeof TEMP_SUFFIX);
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

bool ImageFile::create(const char* host) { return claim(host) && prepare(); }

}  // namespace platform
