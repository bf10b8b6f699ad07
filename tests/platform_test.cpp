/*
 * Checks how the program meets the host: the text reader that turns raw bytes into equation text,
 * and the functions that find, compare and write files by name. The reader tests feed TextReader
 * from an in-memory Source that controls how many bytes a read returns and where a read error
 * strikes, so block boundaries and failures can be placed exactly. The file tests work on real
 * files in a temporary directory that is also the current one, so they use short relative names.
 * They are left out on Windows. The last of them joins both halves by reading a directory through
 * FileSource and TextReader.
 */
#include "host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "support/files.h"
#include "support/in_temp_dir.h"
#include "support/memory_streams.h"

namespace fs = std::filesystem;

namespace {

using streams::Source;

// Everything the reader delivers up to its end.
std::string read_all(platform::TextReader& reader) {
    std::string text;
    // The character stays an int until it has been compared with END_OF_TEXT; narrowed to char
    // first, a data byte such as 0xFF could be mistaken for the end.
    for (int c = reader.get(); c != platform::TextReader::END_OF_TEXT; c = reader.get()) {
        text += static_cast<char>(c);
    }
    return text;
}

// CR LF becomes LF, but a CR followed by something else is kept, so the reader must know the next
// byte before it can deliver a CR. With "a\r\r\nb" the first CR stays and the second joins the LF.
TEST(TextReader, TurnsTheBytesIntoText) {
    struct Case {
        const char* what;
        // Texts with a NUL are built with a length, as the terminator would otherwise cut them.
        // Where b follows 0x1A the literal is split, because b is a hex digit and would be taken
        // into the escape.
        std::string bytes;
        std::string text;
    } cases[] = {
        {"CR LF is one LF", "O1 = A1\r\nO2 = A2\r\n", "O1 = A1\nO2 = A2\n"},
        {"a lone CR stays", "a\rb\n", "a\rb\n"},
        {"CR at the end of the data", "a\r", "a\r"},
        {"CR CR LF", "a\r\r\nb", "a\r\nb"},
        {"CR CR at the end", "\r\r", "\r\r"},
        {"LF CR", "a\n\rb", "a\n\rb"},
        {"0x1A ends the file",
         std::string("a\n\x1A"
                     "b\n",
                     5),
         "a\n"},
        {"0x1A behind a CR",
         std::string("a\r\x1A"
                     "b",
                     4),
         "a\r"},
        {"0x1A first", std::string("\x1A\x1A", 2), ""},
        {"NUL and high bytes pass", std::string("a\0\xFF\x80", 4), std::string("a\0\xFF\x80", 4)},
        {"no data", "", ""},
    };
    // Pieces of one byte put every CR at the end of a read.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
        for (const Case& c : cases) {
            // The second argument is the most bytes one read returns.
            Source source(c.bytes, piece);
            platform::TextReader reader(source);
            EXPECT_EQ(read_all(reader), c.text) << c.what << ", pieces of " << piece;
            // An ordinary end, whether by 0x1A or by lack of data, must not count as a failure,
            // and asking again must give the end again.
            EXPECT_FALSE(reader.failed()) << c.what;
            EXPECT_EQ(reader.get(), platform::TextReader::END_OF_TEXT) << c.what;
        }
    }
}

TEST(TextReader, StaysEndedAfterCtrlZ) {
    // With one byte a read, the bytes behind 0x1A have not been fetched when the end is reported,
    // so going on would raise the read count.
    Source source(std::string("a\x1A"
                              "O1 = 0\n",
                              9),
                  1);
    platform::TextReader reader(source);
    EXPECT_EQ(read_all(reader), "a");
    int reads = source.reads();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.get(), platform::TextReader::END_OF_TEXT);
    EXPECT_EQ(source.reads(), reads) << "nothing behind 0x1A may be read";
}

TEST(TextReader, JoinsCrLfAcrossABlockBoundary) {
    // The reader takes 4096 bytes a read: the CR is the last byte of the first
    // block and its LF the first of the next.
    std::string before(4095, 'x');
    // 4095 letters and the CR fill the first block exactly. The CR must be held over until the
    // next read shows the LF.
    Source pair(before + "\r\ny", 4096);
    platform::TextReader reader(pair);
    EXPECT_EQ(read_all(reader), before + "\ny");

    // The same boundary without an LF: both the held CR and the z that decided about it must be
    // delivered.
    Source lone(before + "\rz", 4096);
    platform::TextReader lone_reader(lone);
    EXPECT_EQ(read_all(lone_reader), before + "\rz");
}

TEST(TextReader, ReportsAReadErrorAsFailureNotAsTheEnd) {
    // The bytes before the error arrive; a CR whose follower could not be
    // read is dropped with the rest of the file.
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {{"O1 = A1\n", "O1 = A1\n"}, {"O1 = A1\r", "O1 = A1"}, {"", ""}};
    for (const Case& c : cases) {
        // The third argument places the error behind the last byte. For "O1 = A1\r" the eight
        // bytes arrive, then the search for the CR's follower fails and the CR is lost. For the
        // empty text the first read already fails.
        Source source(c.bytes, 3, std::strlen(c.bytes));  // an error instead of the end
        platform::TextReader reader(source);
        EXPECT_EQ(read_all(reader), c.text);
        EXPECT_TRUE(reader.failed()) << c.bytes;
        // The count is taken after the failure, so a further get() must answer from the remembered
        // state.
        int reads = source.reads();
        EXPECT_EQ(reader.get(), platform::TextReader::END_OF_TEXT);
        EXPECT_EQ(source.reads(), reads) << "a failed source is not read again";
    }
}

#ifndef _WIN32

// Runs each test in a fresh temporary directory, its current directory.
class HostFiles : public files::InTempDir {
protected:
    static void make_file(const std::string& name, const std::string& bytes = "O0 = 1\n") {
        // An ASSERT needs a function returning void and leaves just that function: the test itself
        // goes on after a failure here.
        ASSERT_TRUE(files::write_bytes(name, bytes)) << name;
    }

    static std::string resolved(const char* name) {
        // One byte more than resolve_name may use. It is marked with '#', so a write past the
        // limit becomes visible.
        char host[platform::HOST_PATH_SIZE + 1];
        std::memset(host, '#', sizeof host);
        platform::resolve_name(name, host);
        EXPECT_EQ(host[platform::HOST_PATH_SIZE], '#') << "written beyond HOST_PATH_SIZE";
        // The terminator must lie within the limit, since the buffer is turned into a string
        // below.
        EXPECT_NE(std::memchr(host, '\0', platform::HOST_PATH_SIZE), nullptr);
        return host;
    }
};

TEST_F(HostFiles, ResolveNamePrefersTheExactSpelling) {
    // Three names that differ in case alone; the one spelled as requested must win.
    make_file("tart.equ");
    make_file("TART.EQU");
    make_file("Tart.Equ");
    EXPECT_EQ(resolved("TART.EQU"), "TART.EQU");
}

TEST_F(HostFiles, ResolveNameTakesTheFirstMatchInByteOrder) {
    // Created out of order, so that directory order cannot pass for byte order.
    make_file("tart.eqU");
    // Capitals sort before small letters, so taRt.equ comes first: its third character R is below
    // the r of the others. tart.equx is longer than the name asked for and is no match.
    make_file("taRt.equ");
    make_file("tarT.equ");
    make_file("tart.equx");
    EXPECT_EQ(resolved("TART.EQU"), "taRt.equ");
}

TEST_F(HostFiles, ResolveNameMatchesEachPartOfAPath) {
    fs::create_directory("Sub");
    make_file("Sub/tart.Equ");
    // Parts are resolved from left to right. A matched directory keeps its real spelling even if
    // the file is not found, and below an unmatched directory the name stays as given.
    EXPECT_EQ(resolved("SUB/TART.EQU"), "Sub/tart.Equ");
    EXPECT_EQ(resolved("SUB/NONE.EQU"), "Sub/NONE.EQU");
    EXPECT_EQ(resolved("NONE/TART.EQU"), "NONE/TART.EQU");
}

TEST_F(HostFiles, ResolveNameKeepsANameWithoutMatch) {
    // The whole name must match: TARTS.EQU is longer and TART is a mere beginning, so neither
    // finds this file.
    make_file("tart.equ");
    EXPECT_EQ(resolved("TARTS.EQU"), "TARTS.EQU");
    EXPECT_EQ(resolved("TART"), "TART");
    EXPECT_EQ(resolved(""), "");
}

TEST_F(HostFiles, ResolveNameStaysInsideItsBuffer) {
    // A name that is too long is cut, here from 26 letters to 16, and resolved() checks that the
    // terminator still fits.
    EXPECT_EQ(resolved("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "ABCDEFGHIJKLMNOP");
}

TEST_F(HostFiles, NameExistsCountsEveryEntryButWildcards) {
    make_file("TART.EQU");
    // Files with these very names exist, so the false below comes from the wildcard characters and
    // not from a missing file.
    make_file("T?RT.EQU");
    make_file("T*RT.EQU");
    fs::create_directory("DIR.EQU");
    // The link's target does not exist. The entry itself counts, so the name is taken.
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
    // Has the same contents as TART.EQU, so the comparison must go by file identity and not by
    // bytes.
    make_file("COPY.EQU");
    fs::create_symlink("TART.EQU", "SOFT.HEX");
    fs::create_hard_link("TART.EQU", "HARD.HEX");
    EXPECT_TRUE(platform::same_file("SOFT.HEX", "TART.EQU"));
    EXPECT_TRUE(platform::same_file("HARD.HEX", "TART.EQU"));
    EXPECT_FALSE(platform::same_file("COPY.EQU", "TART.EQU"));
    EXPECT_FALSE(platform::same_file("MISSING.HEX", "TART.EQU"));
}

TEST_F(HostFiles, ImageFileDiscardLeavesAnEmptyFile) {
    // The older contents show that a discarded file keeps neither them nor the part already
    // written.
    make_file("A.HEX", "an older image\r\n");
    make_file("B.HEX", "an older image\r\n");
    const char record[] = ":00000001FF\r\n";

    platform::ImageFile unfinished;
    ASSERT_TRUE(unfinished.create("A.HEX"));
    // The size of the array includes the terminator, which must not reach the file.
    EXPECT_TRUE(unfinished.write(record, sizeof record - 1));
    unfinished.discard();
    EXPECT_EQ(fs::file_size("A.HEX"), 0u);

    platform::ImageFile finished;
    ASSERT_TRUE(finished.create("B.HEX"));
    EXPECT_TRUE(finished.write(record, sizeof record - 1));
    EXPECT_TRUE(finished.finish());
    EXPECT_EQ(fs::file_size("B.HEX"), sizeof record - 1) << "lines end exactly as written";
    // Discarding works after finish() as well, and again the file remains, with no bytes in it.
    finished.discard();
    EXPECT_EQ(fs::file_size("B.HEX"), 0u);
}

TEST_F(HostFiles, ReadingADirectoryIsAFailure) {
    // Opening a directory for reading succeeds here; reading it fails, and
    // that must never pass for an empty equation file.
    fs::create_directory("DIR.EQU");
    std::FILE* file = platform::open_for_reading("DIR.EQU");
    if (file == nullptr) GTEST_SKIP() << "this host refuses to open a directory";
    // The test opened the file and closes it itself, after the reader has made its last call.
    platform::FileSource source(file);
    platform::TextReader reader(source);
    EXPECT_EQ(reader.get(), platform::TextReader::END_OF_TEXT);
    EXPECT_TRUE(reader.failed());
    std::fclose(file);
}

#endif  // _WIN32

}  // namespace
