// The host module on a real file system: names matched ignoring case, which
// names exist and which are one file, an image file emptied or finished, and
// a directory opened for reading that reads as a failure; and the copy of a
// path into its fixed buffer.
#include "host.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/in_temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A path of IMAGE_PATH_SIZE - 1 characters and its end fill the buffer; one
// more is refused, and the buffer is left as it was.
TEST(HostPaths, CopyPathFillsItsBufferAndNoMore) {
    const struct {
        std::size_t length;
        bool copied;
    } cases[] = {{0, true},
                 {platform::IMAGE_PATH_SIZE - 1, true},
                 {platform::IMAGE_PATH_SIZE, false},
                 {platform::IMAGE_PATH_SIZE + 1, false}};
    for (const auto& c : cases) {
        const std::string text(c.length, 'p');
        char into[platform::IMAGE_PATH_SIZE + 1];
        std::memset(into, '#', sizeof into);
        EXPECT_EQ(platform::copy_path(text.c_str(), into), c.copied) << c.length;
        EXPECT_EQ(into[platform::IMAGE_PATH_SIZE], '#') << "written beyond IMAGE_PATH_SIZE";
        if (c.copied) {
            EXPECT_EQ(std::string(into), text);
        } else {
            EXPECT_EQ(into[0], '#') << c.length;
        }
    }
}

#ifndef _WIN32

// Runs each test in a fresh temporary directory, its current directory.
class HostFiles : public files::InTempDir {
protected:
    static void make_file(const std::string& name, const std::string& bytes = "O0 = 1\n") {
        ASSERT_TRUE(files::write_bytes(name, bytes)) << name;
    }

    static std::string resolved(const char* name) {
        char host[platform::HOST_PATH_SIZE + 1];
        std::memset(host, '#', sizeof host);
        platform::resolve_name(name, host);
        EXPECT_EQ(host[platform::HOST_PATH_SIZE], '#') << "written beyond HOST_PATH_SIZE";
        EXPECT_NE(std::memchr(host, '\0', platform::HOST_PATH_SIZE), nullptr);
        return host;
    }
};

TEST_F(HostFiles, ResolveNamePrefersTheExactSpelling) {
    make_file("tart.equ");
    make_file("TART.EQU");
    make_file("Tart.Equ");
    EXPECT_EQ(resolved("TART.EQU"), "TART.EQU");
}

TEST_F(HostFiles, ResolveNameTakesTheFirstMatchInByteOrder) {
    // Created out of order, so that directory order cannot pass for byte order.
    make_file("tart.eqU");
    make_file("taRt.equ");
    make_file("tarT.equ");
    make_file("tart.equx");
    EXPECT_EQ(resolved("TART.EQU"), "taRt.equ");
}

TEST_F(HostFiles, ResolveNameMatchesEachPartOfAPath) {
    fs::create_directory("Sub");
    make_file("Sub/tart.Equ");
    EXPECT_EQ(resolved("SUB/TART.EQU"), "Sub/tart.Equ");
    EXPECT_EQ(resolved("SUB/NONE.EQU"), "Sub/NONE.EQU");
    EXPECT_EQ(resolved("NONE/TART.EQU"), "NONE/TART.EQU");
}

TEST_F(HostFiles, ResolveNameFindsEveryKindOfEntry) {
    // A directory and a dangling link are entries like a file.
    fs::create_directory("sub.dir");
    fs::create_symlink("NOWHERE", "dangling.equ");
    EXPECT_EQ(resolved("SUB.DIR"), "sub.dir");
    EXPECT_EQ(resolved("DANGLING.EQU"), "dangling.equ");
    EXPECT_EQ(resolved("SUB.DIR/"), "sub.dir/");
}

TEST_F(HostFiles, ResolveNameKeepsANameWithoutMatch) {
    make_file("tart.equ");
    EXPECT_EQ(resolved("TARTS.EQU"), "TARTS.EQU");
    EXPECT_EQ(resolved("TART"), "TART");
    EXPECT_EQ(resolved(""), "");
}

TEST_F(HostFiles, ResolveNameStaysInsideItsBuffer) {
    // The longest name a run resolves: a name argument of 12 characters and
    // the longest ending an image file's name is given.
    make_file("abcdefghijkl_lo.hex");
    EXPECT_EQ(resolved("ABCDEFGHIJKL_LO.HEX"), "abcdefghijkl_lo.hex");
    const std::string longer = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    EXPECT_EQ(resolved(longer.c_str()), longer.substr(0, platform::HOST_PATH_SIZE - 1));
}

TEST_F(HostFiles, NameExistsCountsEveryEntryButWildcards) {
    make_file("TART.EQU");
    make_file("T?RT.EQU");
    make_file("T*RT.EQU");
    fs::create_directory("DIR.EQU");
    fs::create_symlink("NOWHERE", "DANGLING.EQU");
    EXPECT_TRUE(platform::name_exists("TART.EQU"));
    EXPECT_TRUE(platform::name_exists("DIR.EQU"));
    EXPECT_TRUE(platform::name_exists("DANGLING.EQU"));
    EXPECT_FALSE(platform::name_exists("T?RT.EQU"));
    EXPECT_FALSE(platform::name_exists("T*RT.EQU"));
    EXPECT_FALSE(platform::name_exists("MISSING.EQU"));
    EXPECT_FALSE(platform::name_exists(""));
}

TEST_F(HostFiles, SameFileSeesThroughLinks) {
    make_file("TART.EQU");
    make_file("COPY.EQU");
    fs::create_symlink("TART.EQU", "SOFT.HEX");
    fs::create_hard_link("TART.EQU", "HARD.HEX");
    EXPECT_TRUE(platform::same_file("SOFT.HEX", "TART.EQU"));
    EXPECT_TRUE(platform::same_file("HARD.HEX", "TART.EQU"));
    EXPECT_FALSE(platform::same_file("COPY.EQU", "TART.EQU"));
    EXPECT_FALSE(platform::same_file("MISSING.HEX", "TART.EQU"));
}

TEST_F(HostFiles, SameFileIsNeverAFifoOrADevice) {
    // Only a file with contents can be destroyed by creating another name of
    // it; two names of one FIFO (or of one device) are left to the run.
    ASSERT_EQ(::mkfifo("PIPE.EQU", 0600), 0);
    fs::create_symlink("PIPE.EQU", "PIPE.HEX");
    fs::create_symlink("/dev/null", "NULL.EQU");
    EXPECT_FALSE(platform::same_file("PIPE.HEX", "PIPE.EQU"));
    EXPECT_FALSE(platform::same_file("NULL.EQU", "/dev/null"));
    fs::create_directory("DIR");
    fs::create_symlink("DIR", "DIR.HEX");
    EXPECT_TRUE(platform::same_file("DIR.HEX", "DIR"));
}

TEST_F(HostFiles, ImageFileDiscardLeavesAnEmptyFile) {
    make_file("A.HEX", "an older image\r\n");
    make_file("B.HEX", "an older image\r\n");
    const char record[] = ":00000001FF\r\n";

    platform::ImageFile unfinished;
    ASSERT_TRUE(unfinished.create("A.HEX"));
    EXPECT_TRUE(unfinished.write(record, sizeof record - 1));
    unfinished.discard();
    EXPECT_EQ(fs::file_size("A.HEX"), 0u);

    platform::ImageFile finished;
    ASSERT_TRUE(finished.create("B.HEX"));
    EXPECT_TRUE(finished.write(record, sizeof record - 1));
    EXPECT_TRUE(finished.finish());
    EXPECT_EQ(fs::file_size("B.HEX"), sizeof record - 1) << "lines end exactly as written";
    finished.discard();
    EXPECT_EQ(fs::file_size("B.HEX"), 0u);
}

TEST_F(HostFiles, ReadingADirectoryIsAFailure) {
    // Opening a directory for reading succeeds here; reading it fails, and
    // that must never pass for an empty equation file.
    fs::create_directory("DIR.EQU");
    std::FILE* file = platform::open_for_reading("DIR.EQU");
    if (file == nullptr) GTEST_SKIP() << "this host refuses to open a directory";
    platform::FileSource source(file);
    platform::TextReader reader(source);
    EXPECT_EQ(reader.get(), platform::TextReader::END_OF_TEXT);
    EXPECT_TRUE(reader.failed());
    std::fclose(file);
}

#endif  // _WIN32

}  // namespace
