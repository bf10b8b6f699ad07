// Names: the declarations' store and its lookups.
#include "names.h"

#include <cstring>

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_word(const char* a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return b[length] == '\0';
}

struct KeywordText {
    const char* text;
    Keyword keyword;
};
constexpr KeywordText KEYWORDS[] = {
    {"PIN", Keyword::PIN},     {"LET", Keyword::LET}, {"FIELD", Keyword::FIELD},
    {"TABLE", Keyword::TABLE}, {"END", Keyword::END}, {"ELSE", Keyword::ELSE},
};

// The edit distance of two short words, letters compared in any case;
// words longer than NAME_CHARS count as far apart.
unsigned distance(const char* a, std::size_t la, const char* b, std::size_t lb) {
    if (la > NAME_CHARS || lb > NAME_CHARS) return 0xFFFF;
    unsigned row[NAME_CHARS + 1];
    for (std::size_t j = 0; j <= lb; ++j) row[j] = static_cast<unsigned>(j);
    for (std::size_t i = 1; i <= la; ++i) {
        unsigned diagonal = row[0];
        row[0] = static_cast<unsigned>(i);
        for (std::size_t j = 1; j <= lb; ++j) {
            unsigned above = row[j];
            unsigned change = diagonal + (upper(a[i - 1]) == upper(b[j - 1]) ? 0u : 1u);
            unsigned best = above + 1 < row[j - 1] + 1 ? above + 1 : row[j - 1] + 1;
            row[j] = change < best ? change : best;
            diagonal = above;
        }
    }
    return row[lb];
}

}  // namespace

Keyword keyword_of(const char* text, std::size_t length) {
    for (const KeywordText& k : KEYWORDS) {
        if (same_word(text, k.text, length)) return k.keyword;
    }
    return Keyword::NONE;
}

void clear_names(NameTable& table) {
    table.count = 0;
    table.let_used = 0;
    table.row_count = 0;
    table.extended = false;
    table.statement_length = 0;
    table.statement_continued = false;
    table.statement_truncated = false;
    table.dead_row_count = 0;
    for (std::uint16_t& n : table.input_name) n = NO_NAME;
    for (std::uint16_t& n : table.output_name) n = NO_NAME;
    for (std::uint16_t& n : table.table_input) n = NO_NAME;
}

std::uint16_t find_name(const NameTable& table, const char* text, std::size_t length) {
    if (length > NAME_CHARS) return NO_NAME;
    for (std::uint16_t i = 0; i < table.count; ++i) {
        if (same_word(text, table.names[i].text, length)) return i;
    }
    return NO_NAME;
}

std::uint16_t closest_name(const NameTable& table, const char* text, std::size_t length) {
    std::uint16_t best = NO_NAME;
    unsigned best_distance = static_cast<unsigned>((length + 2) / 3 + 1);
    for (std::uint16_t i = 0; i < table.count; ++i) {
        const char* name = table.names[i].text;
        unsigned d = distance(text, length, name, std::strlen(name));
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

std::uint16_t add_name(NameTable& table, const char* text, std::size_t length, NameKind kind,
                       std::uint32_t source_line) {
    if (table.count >= NAME_CAPACITY || length > NAME_CHARS) return NO_NAME;
    Name& n = table.names[table.count];
    n = Name{};
    std::memcpy(n.text, text, length);
    n.text[length] = '\0';
    n.kind = kind;
    n.source_line = source_line;
    return table.count++;
}

void name_line(NameTable& table, std::uint16_t index) {
    const Name& n = table.names[index];
    if (n.kind == NameKind::INPUT && n.line < NAMED_INPUTS) table.input_name[n.line] = index;
    if (n.kind == NameKind::OUTPUT && n.line < NAMED_OUTPUTS) table.output_name[n.line] = index;
}

const Name* input_line_name(const NameTable& table, unsigned n) {
    if (n >= NAMED_INPUTS || table.input_name[n] == NO_NAME) return nullptr;
    return &table.names[table.input_name[n]];
}

const Name* output_line_name(const NameTable& table, unsigned n) {
    if (n >= NAMED_OUTPUTS || table.output_name[n] == NO_NAME) return nullptr;
    return &table.names[table.output_name[n]];
}
