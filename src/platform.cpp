#include "platform.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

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
    return n == 0 || std::fwrite(data, 1, n, file_) == n;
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

HexFile::~HexFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool HexFile::create(const char* host) {
    std::strncpy(host_, host, HOST_PATH_SIZE - 1);
    host_[HOST_PATH_SIZE - 1] = '\0';
    file_ = std::fopen(host_, "wb");
    return file_ != nullptr;
}

bool HexFile::write(const void* data, std::size_t n) {
    if (file_ == nullptr) return ok_ = false;
    if (n != 0 && std::fwrite(data, 1, n, file_) != n) ok_ = false;
    return ok_;
}

bool HexFile::finish() {
    if (file_ == nullptr) return false;
    if (std::fflush(file_) != 0) ok_ = false;
    if (std::ferror(file_)) ok_ = false;
    if (std::fclose(file_) != 0) ok_ = false;
    file_ = nullptr;
    return ok_;
}

void HexFile::discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // Opening for writing again truncates whatever part of the image reached
    // the disk: a programmer must never be handed half an image.
    std::FILE* again = std::fopen(host_, "wb");
    if (again != nullptr) std::fclose(again);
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
