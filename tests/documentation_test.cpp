// The documentation names every option: the usage of --help, the manual
// page, the bash completion, and the README or a page of docs/ each mention
// every option of the option table.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "options.h"
#include "support/examples.h"
#include "support/files.h"
#include "support/memory_streams.h"

namespace {

namespace fs = std::filesystem;
using files::read_bytes;

const fs::path SOURCE_DIR = TAVILORN_SOURCE_DIR;

// Tag: OPTIONS. The option names as the table's rows in src/options.cpp
// give them, each row opening with `{"--name",`; read from the source, so
// that a row added to the table fails here until every place names it.
std::vector<std::string> table_options() {
    const std::string source = read_bytes(SOURCE_DIR / "src" / "options.cpp");
    std::vector<std::string> names;
    std::size_t at = source.find("OPTION_TABLE[] = {");
    if (at == std::string::npos) return names;
    const std::size_t end = source.find("\n};", at);
    const std::string row_start = "{\"--";
    while ((at = source.find(row_start, at)) != std::string::npos && at < end) {
        const std::size_t name_start = at + 2;
        const std::size_t name_end = source.find('"', name_start);
        names.push_back(source.substr(name_start, name_end - name_start));
        at = name_end;
    }
    return names;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// Whether text names the option as a word of its own: "--warn" in
// "--warn," or "--diag" in "--diag=gnu", but not "--warn" in "--warning".
bool names_option(const std::string& text, const std::string& option) {
    for (std::size_t at = text.find(option); at != std::string::npos;
         at = text.find(option, at + 1)) {
        const bool starts = at == 0 || !is_name_char(text[at - 1]);
        const std::size_t after = at + option.size();
        const bool ends = after == text.size() || !is_name_char(text[after]);
        if (starts && ends) return true;
    }
    return false;
}

// The manual page with roff's minus signs ("\-") as plain hyphens.
std::string manual_page_text() {
    std::string page = read_bytes(SOURCE_DIR / "tavilorn.1");
    std::string plain;
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\\' && i + 1 < page.size() && page[i + 1] == '-') continue;
        plain += page[i];
    }
    return plain;
}

// The README and every page of docs/, one after the other.
std::string user_documentation_text() {
    std::string text = read_bytes(SOURCE_DIR / "README.md");
    for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE_DIR / "docs")) {
        if (entry.path().extension() == ".md") text += "\n" + read_bytes(entry.path());
    }
    return text;
}

// What `tavilorn --help` writes on standard output (where the tests cannot
// start programs, the usage it is made from).
std::string help_text() {
#ifndef _WIN32
    files::TempDir dir;
    if (!dir.ok()) return "";
    if (examples::run_in(dir.path(), examples::quoted(TAVILORN_BINARY) + " --help") != 0) {
        return "";
    }
    return read_bytes(dir.path() / "stdout");
#else
    streams::StringSink out;
    put_usage(out);
    return out.text;
#endif
}

TEST(Documentation, NamesEveryOptionOfTheOptionTable) {
    const std::vector<std::string> options = table_options();
    ASSERT_FALSE(options.empty()) << "no rows found in src/options.cpp's OPTION_TABLE";

    const struct Place {
        const char* name;
        std::string text;
    } places[] = {
        {"tavilorn --help", help_text()},
        {"the manual page tavilorn.1", manual_page_text()},
        {"the completion contrib/tavilorn.bash-completion",
         read_bytes(SOURCE_DIR / "contrib" / "tavilorn.bash-completion")},
        {"README.md or a page of docs/", user_documentation_text()},
    };
    for (const Place& place : places) {
        ASSERT_FALSE(place.text.empty()) << place.name << " could not be read";
        for (const std::string& option : options) {
            EXPECT_TRUE(names_option(place.text, option))
                << place.name << " does not name " << option;
        }
    }
}

}  // namespace
