// End-to-end tests: the real tool, run in a fresh directory, its standard
// output, standard error, exit status and the files it leaves behind compared
// byte for byte. Each directory under tests/e2e/ is one case; the format is
// in tests/e2e/README.md.
#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;  // POSIX: the process environment

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/expected_messages.h"
#include "support/files.h"
#include "support/line_ends.h"
#include "support/sanitizers.h"
#include "support/tools.h"
#include "translate.h"

namespace fs = std::filesystem;

namespace {

const fs::path CASES_DIR = fs::path(TAVILORN_SOURCE_DIR) / "tests" / "e2e";

using files::read_bytes;
using files::write_bytes;

// One argument a line; an empty file is no argument at all.
std::vector<std::string> read_lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(read_bytes(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

using line_ends::with_crlf;

bool is_equation_file_name(const fs::path& path) {
    std::string ext = path.extension().string();
    return ext == ".EQU" || ext == ".equ";
}

}  // namespace

// ---- Running the tool -------------------------------------------------------

constexpr int RUN_TIME_LIMIT_MS = 60000;  // far beyond any run of the tool

struct ToolRun {
    std::vector<std::string> args;
    std::string faketime;       // a date for the clock; empty: the host's clock
    long file_size_limit = -1;  // RLIMIT_FSIZE in bytes for the tool; -1: none
};

struct ToolResult {
    std::string out;
    std::string err;
    int status = -1;      // exit status, -1 when the tool did not exit
    int signal = 0;       // the signal that ended it, 0 when none
    std::string failure;  // why the tool could not be run at all
};

// Runs the tool with work_dir as its current directory; its standard output
// and error are captured in capture_dir, which must lie outside work_dir.
ToolResult run_tool(const fs::path& work_dir, const fs::path& capture_dir, const ToolRun& run) {
    ToolResult result;
    const fs::path out_path = capture_dir / "stdout";
    const fs::path err_path = capture_dir / "stderr";

    // Everything the child needs is built before the fork.
    std::vector<std::string> words;
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) environment.push_back(*e);
    }
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    std::string asan = asan_options != nullptr ? asan_options : "";
    if (!run.faketime.empty()) {
        words.push_back(tools::find_on_path("faketime"));
        words.push_back(run.faketime);
        // faketime preloads its library, which a sanitized tool would refuse.
        asan += asan.empty() ? "verify_asan_link_order=0" : ":verify_asan_link_order=0";
    }
    if (!asan.empty()) environment.push_back("ASAN_OPTIONS=" + asan);
    words.push_back(TAVILORN_BINARY);
    words.insert(words.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string dir = work_dir.string(), out_name = out_path.string(), err_name = err_path.string();
    rlimit limit{};
    if (run.file_size_limit >= 0) {
        limit.rlim_cur = static_cast<rlim_t>(run.file_size_limit);
        limit.rlim_max = static_cast<rlim_t>(run.file_size_limit);
    }

    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) {
        result.failure = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    if (child == 0) {
        ::setpgid(0, 0);
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        if (run.file_size_limit >= 0) {
            // With SIGXFSZ ignored, a write beyond the limit fails with EFBIG
            // instead of killing the tool: the tool must notice it.
            ::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // A run that hangs fails its case instead of holding up the suite: the
    // child leads a process group of its own, so faketime's child goes too.
    int wait_status = 0;
    for (int waited_ms = 0;; waited_ms += 10) {
        pid_t done = ::waitpid(child, &wait_status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            result.failure = std::string("waitpid: ") + std::strerror(errno);
            return result;
        }
        if (waited_ms >= RUN_TIME_LIMIT_MS) {
            ::kill(-child, SIGKILL);
            ::waitpid(child, &wait_status, 0);
            result.failure =
                "the tool did not end within " + std::to_string(RUN_TIME_LIMIT_MS / 1000) + " s";
            return result;
        }
        ::usleep(10000);
    }
    if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
    if (result.status == 126 || result.status == 127) {
        result.failure =
            "the tool could not be started (status " + std::to_string(result.status) + ")";
    }
    result.out = read_bytes(out_path);
    result.err = read_bytes(err_path);
    // faketime runs the tool as its child and turns a signal into status 1 with
    // a "Caught <signal>" line of its own.
    if (!run.faketime.empty() && result.err.find("Caught ") != std::string::npos) {
        result.signal = -1;
    }
    return result;
}

// A fresh directory for one run: work/ is the tool's current directory,
// capture/ keeps its standard streams out of the files being compared.
class Scratch {
public:
    Scratch() : root_("tavilorn-e2e") {
        if (root_.ok()) {
            fs::create_directory(work());
            fs::create_directory(capture());
        }
    }

    bool ok() const { return root_.ok(); }
    fs::path work() const { return root_.path() / "work"; }
    fs::path capture() const { return root_.path() / "capture"; }

private:
    files::TempDir root_;
};

// The regular files under dir by relative path, with their bytes. Links are
// not followed; directories count only through the files they hold.
std::map<std::string, std::string> regular_files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    if (!fs::exists(dir)) return files;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->is_symlink() || !it->is_regular_file()) continue;
        files[fs::relative(it->path(), dir).generic_string()] = read_bytes(it->path());
    }
    return files;
}

// Shows bytes as text with control bytes escaped, for failure messages:
// from the start of the line that holds byte `from`, at most limit bytes.
std::string visible(const std::string& bytes, std::size_t from = 0, std::size_t limit = 1500) {
    std::string shown;
    std::size_t start = std::min(from, bytes.size());
    while (start > 0 && bytes[start - 1] != '\n') --start;
    if (start > 0) shown += "...\n";
    for (std::size_t i = start; i < bytes.size() && i < start + limit; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            shown += "\\n\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        } else {
            shown += static_cast<char>(c);
        }
    }
    if (bytes.size() > start + limit) shown += "...";
    return shown;
}

void expect_same_bytes(const std::string& what, const std::string& expected,
                       const std::string& actual) {
    if (expected == actual) return;
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    ADD_FAILURE() << what << " differs at byte " << at << " (expected " << expected.size()
                  << " bytes, got " << actual.size() << ")\n--- expected:\n"
                  << visible(expected, at) << "\n--- actual:\n"
                  << visible(actual, at);
}

// ---- Fixture cases ------------------------------------------------------------

struct E2eCase {
    std::string name;  // the test's name
    fs::path dir;      // the case's directory
    bool crlf_twin;    // equation files converted to CR LF
};

std::ostream& operator<<(std::ostream& os, const E2eCase& c) { return os << c.name; }

namespace {

const std::set<std::string> CASE_ENTRIES = {"args",   "stdout", "stderr",   "status", "files",
                                            "expect", "setup",  "faketime", "twin",   "fsize"};

std::string test_name(const std::string& dir_name) {
    std::string name;
    for (char c : dir_name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::vector<E2eCase> all_cases() {
    std::vector<E2eCase> cases;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(CASES_DIR, ec)) {
        if (!entry.is_directory()) continue;
        std::string name = test_name(entry.path().filename().string());
        cases.push_back({name, entry.path(), false});
        if (fs::exists(entry.path() / "twin"))
            cases.push_back({name + "_crlf", entry.path(), true});
    }
    std::sort(cases.begin(), cases.end(),
              [](const E2eCase& a, const E2eCase& b) { return a.name < b.name; });
    return cases;
}

// Copies files/ into the work directory, turning equation files into their
// CR LF twins when asked.
void lay_out_inputs(const fs::path& from, const fs::path& to, bool crlf) {
    if (!fs::exists(from)) return;
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator();
         ++it) {
        fs::path target = to / fs::relative(it->path(), from);
        if (it->is_directory()) {
            fs::create_directories(target);
        } else {
            std::string bytes = read_bytes(it->path());
            write_bytes(target, crlf && is_equation_file_name(target) ? with_crlf(bytes) : bytes);
        }
    }
}

}  // namespace

class EndToEnd : public ::testing::TestWithParam<E2eCase> {};

TEST_P(EndToEnd, MatchesItsFixture) {
    const E2eCase& c = GetParam();
    for (const auto& entry : fs::directory_iterator(c.dir)) {
        ASSERT_TRUE(CASE_ENTRIES.count(entry.path().filename().string()))
            << "unknown entry in the case: " << entry.path();
    }
    for (const char* required : {"args", "stdout", "stderr", "status"}) {
        ASSERT_TRUE(fs::exists(c.dir / required)) << "the case lacks its " << required << " file";
    }

    ToolRun run;
    run.args = read_lines(c.dir / "args");
    if (fs::exists(c.dir / "faketime")) {
        run.faketime = trimmed(read_bytes(c.dir / "faketime"));
        SKIP_UNLESS_INSTALLED(!tools::find_on_path("faketime").empty(), "faketime");
        if (UNDER_ADDRESS_SANITIZER) {
            // libfaketime's clock functions and the sanitizer's start-up wait
            // on each other: the tool never starts. The clock rule itself is
            // a unit test, which does run here.
            GTEST_SKIP() << "faketime cannot run a tool built with AddressSanitizer";
        }
    }
    if (fs::exists(c.dir / "fsize")) run.file_size_limit = std::stol(read_bytes(c.dir / "fsize"));

    Scratch scratch;
    ASSERT_TRUE(scratch.ok()) << "no temporary directory";
    lay_out_inputs(c.dir / "files", scratch.work(), c.crlf_twin);
    if (fs::exists(c.dir / "setup")) {
        std::string command =
            "cd '" + scratch.work().string() + "' && /bin/sh '" + (c.dir / "setup").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "setup failed";
    }

    ToolResult result = run_tool(scratch.work(), scratch.capture(), run);
    ASSERT_EQ(result.failure, "");
    ASSERT_EQ(result.signal, 0) << "the tool crashed; standard error:\n" << visible(result.err);
    EXPECT_EQ(result.status, std::stoi(read_bytes(c.dir / "status")));
    expect_same_bytes("standard output", read_bytes(c.dir / "stdout"), result.out);
    expect_same_bytes("standard error", read_bytes(c.dir / "stderr"), result.err);

    std::map<std::string, std::string> expected = regular_files(c.dir / "expect");
    if (c.crlf_twin) {
        for (auto& [path, bytes] : expected) {
            if (is_equation_file_name(path)) bytes = with_crlf(bytes);
        }
    }
    std::map<std::string, std::string> actual = regular_files(scratch.work());
    for (const auto& [path, bytes] : expected) {
        auto found = actual.find(path);
        if (found == actual.end()) {
            ADD_FAILURE() << "expected file missing afterwards: " << path;
            continue;
        }
        expect_same_bytes("file " + path, bytes, found->second);
    }
    for (const auto& [path, bytes] : actual) {
        if (!expected.count(path)) ADD_FAILURE() << "unexpected file afterwards: " << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<E2eCase>& info) {
                             return info.param.name;
                         });

// ---- Names a fixture directory cannot carry everywhere -------------------------

// Names with '?' or '*' are never found, even when the host holds a file of
// exactly that name.
TEST(EndToEndNames, WildcardNamesNeverExist) {
    const std::string not_found = expected::NOT_FOUND + expected::FATAL;
    for (const char* name : {"T?RT", "T*RT", "T?RT.EQU", "*"}) {
        Scratch scratch;
        ASSERT_TRUE(scratch.ok());
        for (const char* file : {"T?RT.EQU", "T?RT", "T*RT.EQU", "T*RT", "*", "*.EQU"}) {
            write_bytes(scratch.work() / file, "O0 = 1\n");
        }
        ToolRun run;
        run.args = {name};
        ToolResult result = run_tool(scratch.work(), scratch.capture(), run);
        ASSERT_EQ(result.failure, "");
        ASSERT_EQ(result.signal, 0) << name;
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.out, expected::BANNER) << name;
        EXPECT_EQ(result.err, not_found) << name;
        EXPECT_EQ(regular_files(scratch.work()).size(), 6u) << name << ": no HEX file may appear";
    }
}

// A file of one 10 MB line stops at the line limit: the report shows what
// was read of the line, the run ends at once, and the file is left as it was.
TEST(EndToEndLarge, TenMegabyteLineStopsAtTheLineLimit) {
    Scratch scratch;
    ASSERT_TRUE(scratch.ok());
    const std::string line = "; " + std::string(10 * 1024 * 1024, 'x') + "\n";
    write_bytes(scratch.work() / "BIG.EQU", line);
    ToolRun run;
    run.args = {"big"};
    ToolResult result = run_tool(scratch.work(), scratch.capture(), run);
    ASSERT_EQ(result.failure, "");
    ASSERT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 1);
    const std::string echoed = line.substr(0, 81);
    EXPECT_EQ(result.err,
              expected::equation_report(echoed, 81, expected::EQUATION_ERRORS[ERR_LINE_TOO_LONG]) +
                  expected::FATAL);
    std::map<std::string, std::string> files = regular_files(scratch.work());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files["BIG.EQU"] == line) << "the equation file must be left unchanged";
    EXPECT_EQ(files["BIG.HEX"], "");
}

#endif  // _WIN32
