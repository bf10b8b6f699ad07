// The names module: keywords, lookups in any case, the closest name.
#include "names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Fills name tables and checks what lookups return: the index of a name in the order it was added,
// or NO_NAME. Both ways of building a table call clear_names before the first add_name. Words go
// in with an explicit length, so the tests also pin where a word ends.
std::unique_ptr<NameTable> table_of(const char* const* names, std::size_t count) {
    auto table = std::make_unique<NameTable>();
    clear_names(*table);
    for (std::size_t i = 0; i < count; ++i) {
        add_name(*table, names[i], std::strlen(names[i]), NameKind::INPUT, 1);
    }
    return table;
}

TEST(Names, KeywordsInAnyCaseAndOnlyWhole) {
    struct Case {
        const char* word;
        Keyword keyword;
    };
    // PINS and PI are one letter longer and shorter than PIN; both must stay ordinary names.
    const Case cases[] = {{"PIN", Keyword::PIN},     {"pin", Keyword::PIN},
                          {"Let", Keyword::LET},     {"FIELD", Keyword::FIELD},
                          {"table", Keyword::TABLE}, {"END", Keyword::END},
                          {"else", Keyword::ELSE},   {"PINS", Keyword::NONE},
                          {"PI", Keyword::NONE},     {"ENDX", Keyword::NONE}};
    for (const Case& c : cases)
        EXPECT_EQ(keyword_of(c.word, std::strlen(c.word)), c.keyword) << c.word;
}

TEST(Names, FoundInAnyCaseClosestWithinAThird) {
    const char* const names[] = {"CASRAM", "RW", "CHAREN"};
    auto table = table_of(names, 3);
    EXPECT_EQ(find_name(*table, "casram", 6), 0);
    EXPECT_EQ(find_name(*table, "rw", 2), 1);
    // A prefix of CASRAM is no match for the exact lookup, though the closest-name search may
    // still suggest the full name.
    EXPECT_EQ(find_name(*table, "CASRA", 5), NO_NAME);
    EXPECT_EQ(closest_name(*table, "CASRM", 5), 0);
    EXPECT_EQ(closest_name(*table, "CHARN", 5), 2);
    // One changed letter in a two-letter word is accepted, so the limit must not round down to
    // zero.
    EXPECT_EQ(closest_name(*table, "RX", 2), 1);
    EXPECT_EQ(closest_name(*table, "XYZ", 3), NO_NAME);
}

TEST(Names, TheTableRefusesNamesBeyondItsCapacity) {
    auto table = std::make_unique<NameTable>();
    clear_names(*table);
    // Room for N, six digits and the closing zero, so names stay distinct through index 999999.
    char text[8];
    for (std::size_t i = 0; i < NAME_CAPACITY; ++i) {
        std::snprintf(text, sizeof text, "N%zu", i);
        EXPECT_NE(add_name(*table, text, std::strlen(text), NameKind::LET, 1), NO_NAME);
    }
    // The table is full now, and the refusal is the same NO_NAME that a failed lookup gives.
    EXPECT_EQ(add_name(*table, "ONE_MORE", 8, NameKind::LET, 1), NO_NAME);
}

}  // namespace
