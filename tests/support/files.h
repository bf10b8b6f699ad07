// Files for tests: whole files read and written as bytes, and temporary
// directories that go away with everything in them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace files {

namespace fs = std::filesystem;

// The file's bytes; empty when it cannot be opened.
inline std::string read_bytes(const fs::path& path) {
    std::string bytes;
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) return bytes;
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
    std::fclose(file);
    return bytes;
}

// Creates or truncates the file and writes the bytes; false when that fails.
inline bool write_bytes(const fs::path& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// A new directory of its own under the system's temporary directory (TMPDIR
// where set), for the owner only; removed with everything in it at the end
// of its scope. path() is empty when none could be made.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tavilorn") {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) return;
        std::mt19937_64 random(std::random_device{}());
        // A name taken already is never reused: create_directory says so.
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            fs::path candidate = base / (prefix + "-" + std::to_string(random()));
            if (fs::create_directory(candidate, ec)) path_ = candidate;
        }
        if (!path_.empty()) fs::permissions(path_, fs::perms::owner_all, ec);
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace files
