// The documentation and the set-up it describes: the usage of --help, the
// manual page, the bash completion, and the README or a page of docs/ each
// mention every option of the option table; the CMake presets hold what the
// README says of them.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "options.h"
#include "support/examples.h"
#include "support/files.h"
#include "support/memory_streams.h"
#include "support/tools.h"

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

// What the built tool writes on standard output with the one option given
// (where the tests cannot start programs, the text it is made from).
std::string tool_output(const char* option) {
#ifndef _WIN32
    files::TempDir dir;
    if (!dir.ok()) return "";
    if (examples::run_in(dir.path(), examples::quoted(TAVILORN_BINARY) + " " + option) != 0) {
        return "";
    }
    return read_bytes(dir.path() / "stdout");
#else
    streams::StringSink out;
    if (std::string(option) == "--help") put_usage(out);
    if (std::string(option) == "--version") put_version(out);
    return out.text;
#endif
}

std::string help_text() { return tool_output("--help"); }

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

// --version says what GNU programs say: the version alone on its first line,
// then the copyright (LICENSE's, in the form "Copyright (C) YEAR HOLDER")
// and the licence.
TEST(Documentation, VersionGivesTheCopyrightAndTheLicence) {
    const std::string version = tool_output("--version");
    ASSERT_EQ(version.substr(0, version.find('\n') + 1), "tavilorn 2.0\n");
    const std::string licence = read_bytes(SOURCE_DIR / "LICENSE");
    const std::size_t at = licence.find("Copyright (c) ");
    ASSERT_NE(at, std::string::npos);
    const std::string holder = licence.substr(at + 14, licence.find('\n', at) - at - 14);
    EXPECT_NE(version.find("\nCopyright (C) " + holder + "\n"), std::string::npos) << version;
    EXPECT_NE(version.find("\nLicense MIT: "), std::string::npos) << version;
    EXPECT_NE(version.find("\nThere is NO WARRANTY, to the extent permitted by law.\n"),
              std::string::npos)
        << version;
}

// The configure presets of CMakePresets.json, each object's text.
std::vector<std::string> configure_presets(const std::string& presets) {
    std::vector<std::string> objects;
    std::size_t at = presets.find("\"configurePresets\"");
    if (at == std::string::npos) return objects;
    at = presets.find('[', at);
    int depth = 0;
    std::size_t start = 0;
    for (; at < presets.size(); ++at) {
        const char c = presets[at];
        if (c == '{' && depth++ == 0) start = at;
        if (c == '}' && --depth == 0) objects.push_back(presets.substr(start, at - start + 1));
        if (c == ']' && depth == 0) break;
    }
    return objects;
}

// The string value of "key" in a preset's text, empty where it has none.
std::string string_value(const std::string& text, const std::string& key) {
    const std::string quoted_key = "\"" + key + "\": \"";
    const std::size_t at = text.find(quoted_key);
    if (at == std::string::npos) return "";
    const std::size_t start = at + quoted_key.size();
    return text.substr(start, text.find('"', start) - start);
}

// The presets' format version needs the CMake it declares: each version of
// the format came with a release of CMake, and a lower minimum lets an older
// CMake fail on the file instead of saying that it is too old.
TEST(Presets, DeclareTheCMakeTheirFormatNeeds) {
    const std::string presets = read_bytes(SOURCE_DIR / "CMakePresets.json");
    const struct {
        int version;
        int minor;  // of CMake 3
    } formats[] = {{2, 20}, {3, 21}, {4, 23}, {5, 24}, {6, 25}};
    const std::size_t required = presets.find("\"cmakeMinimumRequired\": {\"major\": 3, ");
    ASSERT_NE(required, std::string::npos);
    bool known = false;
    for (const auto& format : formats) {
        if (presets.find("\"version\": " + std::to_string(format.version) + ",") ==
            std::string::npos) {
            continue;
        }
        known = true;
        const std::string minor = "\"minor\": " + std::to_string(format.minor) + ",";
        EXPECT_EQ(presets.find(minor, required), presets.find("\"minor\"", required))
            << "format version " << format.version << " needs CMake 3." << format.minor;
    }
    EXPECT_TRUE(known) << "CMakePresets.json has a format version this test does not know";
}

// A preset's label names no build type but its own (the default preset's
// RelWithDebInfo is not "Release").
TEST(Presets, LabelsNameTheirOwnBuildType) {
    const std::vector<std::string> presets =
        configure_presets(read_bytes(SOURCE_DIR / "CMakePresets.json"));
    ASSERT_FALSE(presets.empty());
    const char* const build_types[] = {"Debug", "Release", "RelWithDebInfo", "MinSizeRel"};
    for (const std::string& preset : presets) {
        const std::string label = string_value(preset, "displayName");
        const std::string own = string_value(preset, "CMAKE_BUILD_TYPE");
        for (const char* type : build_types) {
            if (own.empty() || own == type) continue;
            EXPECT_FALSE(names_option(label, type))
                << string_value(preset, "name") << "'s label \"" << label << "\" names " << type
                << ", but it builds " << own;
        }
    }
}

#ifndef _WIN32
// The README's first command builds the tool alone: its preset configures
// on a machine without GoogleTest (find_package is told to find none), as a
// Release build without the tests, whose compiler warnings stay warnings.
TEST(Presets, TheToolPresetNeedsNoTestFramework) {
    SKIP_UNLESS_INSTALLED(!tools::find_on_path("cmake").empty(), "cmake");
    files::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const fs::path build = dir.path() / "build";
    ASSERT_EQ(
        examples::run_in(dir.path(), "cmake -S " + examples::quoted(SOURCE_DIR.string()) +
                                         " --preset tool -B " + examples::quoted(build.string()) +
                                         " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"),
        0)
        << read_bytes(dir.path() / "stderr");
    const std::string cache = read_bytes(build / "CMakeCache.txt");
    for (const char* entry : {"CMAKE_BUILD_TYPE:STRING=Release\n", "TAVILORN_TESTS:BOOL=OFF\n",
                              "TAVILORN_WERROR:BOOL=OFF\n"}) {
        EXPECT_NE(cache.find(entry), std::string::npos) << "the cache lacks " << entry;
    }
}

// The README's commands that show their output, run as the README says (in
// a copy of examples/) and compared with what it shows: the output a
// fenced block after the sentence shows, or the line indented under it that
// the output ends with; and the files the sentence says the run rewrites
// (the checked-in lower-case ones, byte for byte) and writes.
struct ShownCommand {
    const char* sentence;  // the README's text that gives the command
    const char* arguments;
    bool whole;             // the fenced block is the whole standard output
    const char* rewritten;  // a checked-in file of examples/ the run rewrites
    const char* written;    // a file the run makes, or nullptr
};

const ShownCommand README_COMMANDS[] = {
    {"The first set-up command, `tavilorn /2716 helpex` in `examples/`, rewrites\n`helpex.hex`",
     "/2716 helpex", true, "helpex.hex", nullptr},
    {"`tavilorn --bin --sum /2716 sevenseg` in `examples/` rewrites\n`sevenseg.hex`, writes "
     "`SEVENSEG.BIN` and ends its output with",
     "--bin --sum /2716 sevenseg", false, "sevenseg.hex", "SEVENSEG.BIN"},
};

// The output the README shows after at: the next fenced block's text, or
// the next line indented by four blanks (without them).
std::string shown_output(const std::string& readme, std::size_t at, bool whole) {
    if (whole) {
        const std::size_t open = readme.find("```\n", at);
        if (open == std::string::npos) return "";
        const std::size_t close = readme.find("\n```", open + 3);
        return readme.substr(open + 4, close + 1 - open - 4);
    }
    const std::size_t line = readme.find("\n    ", at);
    if (line == std::string::npos) return "";
    return readme.substr(line + 5, readme.find('\n', line + 1) - line - 4);
}

TEST(Documentation, TheReadmesCommandsGiveTheOutputItShows) {
    const std::string readme = read_bytes(SOURCE_DIR / "README.md");
    for (const ShownCommand& command : README_COMMANDS) {
        const std::size_t at = readme.find(command.sentence);
        ASSERT_NE(at, std::string::npos) << "the README no longer says: " << command.sentence;
        const std::string shown = shown_output(readme, at, command.whole);
        ASSERT_FALSE(shown.empty()) << command.arguments;

        files::TempDir dir;
        ASSERT_TRUE(dir.ok());
        for (const fs::directory_entry& entry : fs::directory_iterator(examples::examples_dir())) {
            fs::copy_file(entry.path(), dir.path() / entry.path().filename());
        }
        ASSERT_EQ(examples::run_in(dir.path(),
                                   examples::quoted(TAVILORN_BINARY) + " " + command.arguments),
                  0)
            << command.arguments;
        const std::string out = read_bytes(dir.path() / "stdout");
        if (command.whole) {
            EXPECT_EQ(out, shown) << command.arguments;
        } else {
            ASSERT_GE(out.size(), shown.size()) << command.arguments;
            EXPECT_EQ(out.substr(out.size() - shown.size()), shown) << command.arguments;
        }
        EXPECT_EQ(read_bytes(dir.path() / command.rewritten),
                  read_bytes(examples::examples_dir() / command.rewritten))
            << command.arguments;
        const auto count = [](const fs::path& path) {
            return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), {}));
        };
        // The examples, stdout and stderr, and the one file the run makes.
        EXPECT_EQ(count(dir.path()),
                  count(examples::examples_dir()) + 2 + (command.written != nullptr ? 1 : 0))
            << command.arguments << ": a file beside the rewritten one";
        if (command.written != nullptr) {
            EXPECT_TRUE(fs::exists(dir.path() / command.written)) << command.written;
        }
    }
}

// The commands of the code block after at in a page: its lines, each
// without the blanks that indent it, joined by `&&`.
std::string shown_commands(const std::string& page, std::size_t at) {
    std::size_t line = page.find("\n\n", at);
    if (line == std::string::npos) return "";
    std::string commands;
    for (line += 2; page.compare(line, 4, "    ") == 0; line = page.find('\n', line) + 1) {
        const std::size_t start = page.find_first_not_of(' ', line);
        commands +=
            (commands.empty() ? "" : " && ") + page.substr(start, page.find('\n', start) - start);
    }
    return commands;
}

// The check of docs/programmer.md that the HEX file of a large part is what
// srec_cat makes of its BIN file, run on a part of each kind against the
// real srec_cat.
TEST(Documentation, TheSrecCatCheckOfALargePartHolds) {
    SKIP_UNLESS_INSTALLED(!tools::find_on_path("srec_cat").empty(), "srecord");
    const std::string page = read_bytes(SOURCE_DIR / "docs" / "programmer.md");
    struct {
        const char* sentence;
        const char* part;
    } const checks[] = {
        {"check with a `--bin` run. For a 27C010 and larger:", "27C010"},
        {"check with a `--bin` run. For a 27C010 and larger:", "27C4096"},
        {"For a 27512 or 27C512, whose file has no type 04 record, add", "27C512"},
    };
    for (const auto& check : checks) {
        const std::size_t at = page.find(check.sentence);
        ASSERT_NE(at, std::string::npos) << "the page no longer says: " << check.sentence;
        std::string commands = shown_commands(page, at);
        ASSERT_NE(commands.find("srec_cat NAME.BIN"), std::string::npos) << commands;
        for (std::size_t name = commands.find("NAME"); name != std::string::npos;
             name = commands.find("NAME", name)) {
            commands.replace(name, 4, "CHIP");
        }
        files::TempDir dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(files::write_bytes(dir.path() / "chip.equ", "O0 = A0 ^ A15\nO5 = A3 !A12\n"));
        ASSERT_EQ(examples::run_in(dir.path(), examples::quoted(TAVILORN_BINARY) +
                                                   " --bin --chip=" + check.part + " chip"),
                  0)
            << read_bytes(dir.path() / "stderr");
        EXPECT_EQ(examples::run_in(dir.path(), commands), 0)
            << check.part << ": " << commands << "\n"
            << read_bytes(dir.path() / "stdout") << read_bytes(dir.path() / "stderr");
    }
}

// The manual page names the documents' directory under the prefix it is
// installed with, never a directory it was not installed in.
TEST(Installation, TheManualPageNamesItsOwnPrefix) {
    SKIP_UNLESS_INSTALLED(!tools::find_on_path("cmake").empty(), "cmake");
    files::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string script = (SOURCE_DIR / "cmake" / "install_manual.cmake").string();
    const std::string page = (SOURCE_DIR / "tavilorn.1").string();
    ASSERT_EQ(examples::run_in(dir.path(),
                               "DESTDIR=\"$PWD/dest\" cmake -DCMAKE_INSTALL_PREFIX=/opt/tv"
                               " -DTAVILORN_MAN_SOURCE=" +
                                   examples::quoted(page) +
                                   " -DTAVILORN_MAN_WORK=\"$PWD/work\""
                                   " -DTAVILORN_DOCDIR=share/doc/tavilorn"
                                   " -DTAVILORN_MANDIR=share/man -DTAVILORN_GZIP= -P " +
                                   examples::quoted(script)),
              0)
        << read_bytes(dir.path() / "stderr");
    const std::string installed =
        read_bytes(dir.path() / "dest" / "opt" / "tv" / "share" / "man" / "man1" / "tavilorn.1");
    ASSERT_FALSE(installed.empty());
    EXPECT_NE(installed.find(".IR /opt/tv/share/doc/tavilorn/examples ."), std::string::npos);
    for (const char* stale : {"@DOCDIR@", "/usr/share/doc", "/usr/local/share/doc"}) {
        EXPECT_EQ(installed.find(stale), std::string::npos) << "the page names " << stale;
    }
}

// The relative link targets of a Markdown text, `[text](target)` and
// `![alt](target)`, without their `#anchor`; web addresses and links
// within the page are left out.
std::vector<std::string> relative_links(const std::string& text) {
    std::vector<std::string> links;
    for (std::size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
        const std::size_t end = text.find(')', at + 2);
        if (end == std::string::npos) break;
        const std::string target = text.substr(at + 2, end - at - 2);
        const std::string file = target.substr(0, target.find('#'));
        if (file.empty() || file.find("://") != std::string::npos ||
            file.rfind("mailto:", 0) == 0) {
            continue;
        }
        links.push_back(file);
    }
    return links;
}

TEST(Installation, TheLinksOfTheInstalledDocsLeadToInstalledFiles) {
    const std::vector<std::string> links =
        relative_links("[a](docs/x.md#y) ![p](p.png) [w](https://e.invalid/) [s](#z)");
    ASSERT_EQ(links, (std::vector<std::string>{"docs/x.md", "p.png"}));

    // What every install holds: the files of the Debian package's and the
    // plain install's other components differ (`copyright` or `LICENSE`).
    SKIP_UNLESS_INSTALLED(!tools::find_on_path("cmake").empty(), "cmake");
    files::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const fs::path build = fs::path(TAVILORN_BINARY).parent_path();
    ASSERT_EQ(examples::run_in(dir.path(), "cmake --install " + examples::quoted(build.string()) +
                                               " --component program --prefix \"$PWD/inst\""),
              0)
        << read_bytes(dir.path() / "stderr");
    const fs::path docs = dir.path() / "inst" / "share" / "doc" / "tavilorn";
    ASSERT_TRUE(fs::exists(docs / "README.md"));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(docs)) {
        if (entry.path().extension() != ".md") continue;
        for (const std::string& link : relative_links(read_bytes(entry.path()))) {
            EXPECT_TRUE(fs::exists(entry.path().parent_path() / link))
                << fs::relative(entry.path(), docs).string() << " links " << link
                << ", which is not installed";
        }
    }
}
#endif

}  // namespace
