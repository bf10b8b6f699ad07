// The streams module: the text reader turns an equation file's bytes into
// text (CR LF as LF, Ctrl-Z as the end) and never takes a read error for the end.
#include "streams.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "support/memory_streams.h"

namespace {

using streams::Source;

// Everything the reader delivers up to its end.
std::string read_all(platform::TextReader& reader) {
    std::string text;
    for (int c = reader.get(); c != platform::TextReader::END_OF_TEXT; c = reader.get()) {
        text += static_cast<char>(c);
    }
    return text;
}

TEST(TextReader, TurnsTheBytesIntoText) {
    struct Case {
        const char* what;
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
            Source source(c.bytes, piece);
            platform::TextReader reader(source);
            EXPECT_EQ(read_all(reader), c.text) << c.what << ", pieces of " << piece;
            EXPECT_FALSE(reader.failed()) << c.what;
            EXPECT_EQ(reader.get(), platform::TextReader::END_OF_TEXT) << c.what;
        }
    }
}

TEST(TextReader, StaysEndedAfterCtrlZ) {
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
    Source pair(before + "\r\ny", 4096);
    platform::TextReader reader(pair);
    EXPECT_EQ(read_all(reader), before + "\ny");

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
        Source source(c.bytes, 3, std::strlen(c.bytes));  // an error instead of the end
        platform::TextReader reader(source);
        EXPECT_EQ(read_all(reader), c.text);
        EXPECT_TRUE(reader.failed()) << c.bytes;
        int reads = source.reads();
        EXPECT_EQ(reader.get(), platform::TextReader::END_OF_TEXT);
        EXPECT_EQ(source.reads(), reads) << "a failed source is not read again";
    }
}

}  // namespace
