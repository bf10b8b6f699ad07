// The token format's reader discipline and the grammar walker that checks
// a buffer (and compiles it for the wide evaluation).
#include "tokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "support/token_words.h"
#include "support/work_areas.h"
#include "workarea.h"

namespace {

using token_words::Bytes;
using token_words::tokens;
using work_areas::hand_built;

TEST(TakeToken, StopsAtTheLastIndex) {
    auto work = hand_built({});
    work->exec_buffer[EXEC_LAST_INDEX] = TOK_TRUE;
    work->exec_guard[0] = TOK_FALSE;
    work->exec_index = EXEC_LAST_INDEX - 1;
    EXPECT_EQ(take_token(*work), TOK_TRUE);
    EXPECT_EQ(work->exec_index, EXEC_LAST_INDEX);
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(take_token(*work), EXEC_END);
        EXPECT_EQ(work->exec_index, EXEC_LAST_INDEX + 1);
    }
}

TEST(WellFormed, RefusesMalformedBuffers) {
    const struct {
        const char* buffer;  // from index 0; exec_index is its last index
        bool well_formed;
        int moved = 0;  // exec_index moved by this many places
    } cases[] = {
        {"MARKER END", true},
        {"MARKER 1 ASSIGN 1 EOS END", true},
        {"MARKER 14 ASSIGN NOT OPEN 1 IF 2 ELSE TRUE CLOSE XNOR NOT 3 EOS 0 ASSIGN FALSE EOS END",
         true},
        {"0 END", false},
        {"MARKER 1 ASSIGN 1 EOS", false},
        {"MARKER 1 ASSIGN 1 END", false},
        {"MARKER 1 1 EOS END", false},
        {"MARKER 15 ASSIGN 1 EOS END", false},
        {"MARKER 1 ASSIGN 15 EOS END", false},
        {"MARKER 1 ASSIGN EOS END", false},
        {"MARKER 1 ASSIGN 1 AND EOS END", false},
        {"MARKER 1 ASSIGN 1 2 EOS END", false},
        {"MARKER 1 ASSIGN NOT TRUE EOS END", false},
        {"MARKER 1 ASSIGN NOT NOT 1 EOS END", false},
        {"MARKER 1 ASSIGN OPEN 1 EOS END", false},
        {"MARKER 1 ASSIGN 1 CLOSE EOS END", false},
        {"MARKER 1 ASSIGN 1 IF 2 EOS END", false},
        {"MARKER 1 ASSIGN 1 IF 2 AND 3 ELSE 4 EOS END", false},
        {"MARKER 1 ASSIGN 1 IF OPEN 2 CLOSE AND 3 ELSE 4 EOS END", false},
        {"MARKER 1 ASSIGN 1 ELSE 2 EOS END", false},
        {"MARKER 1 ASSIGN 1 EOS MARKER END", false},
        // EXEC_END elsewhere than where translation left exec_index.
        {"MARKER END", false, 1},
        {"MARKER 1 ASSIGN 1 EOS END", false, 1},
        {"MARKER 1 ASSIGN 1 EOS END", false, -1},
        {"MARKER 1 ASSIGN 1 EOS END 2 ASSIGN 2 EOS END", false},
        // What lies behind the END at exec_index is never read.
        {"MARKER 1 ASSIGN 1 EOS END 2 ASSIGN 2 EOS END", true, -5},
        {"MARKER 1 ASSIGN 1 EOS END OPEN", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        auto work = std::make_unique<WorkArea>();
        Bytes bytes = tokens(c.buffer);
        std::copy(bytes.begin(), bytes.end(), work->exec_buffer);
        work->exec_index = static_cast<std::uint16_t>(static_cast<int>(bytes.size()) - 1 + c.moved);
        EXPECT_EQ(exec_buffer_well_formed(*work), c.well_formed)
            << "exec_index " << work->exec_index;
    }
}

// A buffer without EXEC_END, its last statement running up to index 1496.
// The guard bytes behind it are set to complete that statement and end the
// buffer where exec_index points, so a walker that read one, two or three
// bytes beyond index 1496 would take the buffer for well formed.
TEST(WellFormed, EndsAtTheLastIndex) {
    const struct {
        const char* what;
        const char* head;  // from index 3, before the " AND 1" pairs
        const char* tail;  // after them, ending at index 1496
        std::uint8_t behind[EXEC_GUARD_SIZE];
        std::uint16_t exec_index;
    } cases[] = {
        {"the guard as translation leaves it", "1", "AND", {0x05, 0x0A, 0x5C}, EXEC_LAST_INDEX + 1},
        {"one byte behind ends the buffer",
         "1",
         "EOS",
         {EXEC_END, 0x0A, 0x5C},
         EXEC_LAST_INDEX + 1},
        {"two bytes behind end the statement and the buffer",
         "NOT 1",
         "",
         {TOK_EOS, EXEC_END, 0x5C},
         EXEC_LAST_INDEX + 2},
        {"three bytes behind give the last operand, the statement's end and the buffer's",
         "1",
         "AND",
         {1, TOK_EOS, EXEC_END},
         EXEC_LAST_INDEX + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes head = tokens(std::string("MARKER 1 ASSIGN ") + c.head);
        Bytes tail = tokens(c.tail);
        std::size_t pairs = (EXEC_BUFFER_SIZE - head.size() - tail.size()) / 2;
        ASSERT_EQ(head.size() + 2 * pairs + tail.size(), EXEC_BUFFER_SIZE);
        auto work = std::make_unique<WorkArea>();
        std::copy(head.begin(), head.end(), work->exec_buffer);
        for (std::size_t i = 0; i < pairs; ++i) {
            work->exec_buffer[head.size() + 2 * i] = TOK_AND;
            work->exec_buffer[head.size() + 2 * i + 1] = 1;
        }
        std::copy(tail.begin(), tail.end(), work->exec_buffer + EXEC_BUFFER_SIZE - tail.size());
        std::memcpy(work->exec_guard, c.behind, EXEC_GUARD_SIZE);
        work->exec_index = c.exec_index;
        EXPECT_FALSE(exec_buffer_well_formed(*work));
    }
}

}  // namespace
