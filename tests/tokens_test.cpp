// The token format's reader discipline and the grammar walker that checks
// a buffer (and compiles it for the wide evaluation).
#include "tokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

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
    } cases[] = {
        {"MARKER END", true},
        {"MARKER 1 ASSIGN 1 EOS END", true},
        {"MARKER 14 ASSIGN NOT OPEN 1 IF 2 ELSE TRUE CLOSE XNOR NOT 3 EOS 0 ASSIGN FALSE EOS END", true},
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        auto work = std::make_unique<WorkArea>();
        Bytes bytes = tokens(c.buffer);
        std::copy(bytes.begin(), bytes.end(), work->exec_buffer);
        work->exec_index = static_cast<std::uint16_t>(bytes.size() - 1);
        EXPECT_EQ(exec_buffer_well_formed(*work), c.well_formed);
    }
}

TEST(WellFormed, EndsAtTheLastIndex) {
    auto work = std::make_unique<WorkArea>();
    work->exec_buffer[0] = EXEC_MARKER;
    // One statement "1 = 1 & 1 & ..." over the whole buffer, without its end.
    work->exec_buffer[1] = 1;
    work->exec_buffer[2] = TOK_ASSIGN;
    for (std::size_t i = 3; i < EXEC_BUFFER_SIZE; ++i) work->exec_buffer[i] = i % 2 ? 1 : TOK_AND;
    std::memcpy(work->exec_guard, EXEC_GUARD, EXEC_GUARD_SIZE);
    work->exec_index = EXEC_LAST_INDEX + 1;
    EXPECT_FALSE(exec_buffer_well_formed(*work));
}

}  // namespace
