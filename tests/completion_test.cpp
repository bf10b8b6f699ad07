// The bash completion script, contrib/tavilorn.bash-completion, as a user
// meets it: an interactive bash on a terminal of its own, with the word
// breaks bash sets (`=` among them), completing what is typed with
// readline's own commands. Each case types a line and the completion keys,
// then a key bound to print the line as readline holds it.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/tools.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An interactive bash on a pseudo-terminal, started in a directory with an
// rc file. Its output is read as it comes; a wait for a text fails only when
// bash stops writing for a long time (a guard against a hang, not a delay).
class TerminalBash {
public:
    TerminalBash(const std::string& bash, const fs::path& dir, const fs::path& rc_file) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        const char* slave_name = ::ptsname(master_);
        if (slave_name == nullptr) return;
        const std::string slave = slave_name;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            const int tty = ::open(slave.c_str(), O_RDWR);
            if (tty < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
            ::dup2(tty, 0);
            ::dup2(tty, 1);
            ::dup2(tty, 2);
            const std::string home = "HOME=" + dir.string();
            const std::string path = std::string("PATH=") + std::getenv("PATH");
            const std::string inputrc = "INPUTRC=" + (dir / "inputrc").string();
            char* const env[] = {const_cast<char*>("TERM=dumb"), const_cast<char*>(home.c_str()),
                                 const_cast<char*>(path.c_str()),
                                 const_cast<char*>(inputrc.c_str()), nullptr};
            char* const argv[] = {const_cast<char*>("bash"),     const_cast<char*>("--noprofile"),
                                  const_cast<char*>("--rcfile"), const_cast<char*>(rc_file.c_str()),
                                  const_cast<char*>("-i"),       nullptr};
            ::execve(bash.c_str(), argv, env);
            ::_exit(127);
        }
    }
    ~TerminalBash() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    TerminalBash(const TerminalBash&) = delete;
    TerminalBash& operator=(const TerminalBash&) = delete;

    bool started() const { return master_ >= 0 && pid_ > 0; }

    bool type(const std::string& keys) const {
        return ::write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }

    // The text between the next `start` in the output and the `end` after
    // it; false when bash ends or writes nothing for 30 s first.
    bool read_between(const std::string& start, const std::string& end, std::string& text) {
        for (;;) {
            const std::size_t from = seen_.find(start);
            const std::size_t to =
                from == std::string::npos ? from : seen_.find(end, from + start.size());
            if (to != std::string::npos) {
                text = seen_.substr(from + start.size(), to - from - start.size());
                seen_.erase(0, to + end.size());
                return true;
            }
            pollfd ready = {master_, POLLIN, 0};
            if (::poll(&ready, 1, 30000) != 1) return false;
            char block[4096];
            const ssize_t got = ::read(master_, block, sizeof block);
            if (got <= 0) return false;
            seen_.append(block, static_cast<std::size_t>(got));
        }
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    std::string seen_;
};

const char TAB[] = "\t";
const char ALL[] = "\x02";   // bound to insert-completions: every match, in order
const char SHOW[] = "\x0f";  // bound to print the line as `LINE[...]` and clear it

struct Case {
    const char* typed;
    const char* keys;
    const char* line;  // the line after the keys
};

// What the script offers. The directory holds equation files whose names
// the tool can and cannot open, other files, and a directory.
const Case CASES[] = {
    // A value after `=`, a word break of bash's.
    {"tavilorn --chip=27C08", TAB, "tavilorn --chip=27C080 "},
    {"tavilorn --chip=27c0", ALL, "tavilorn --chip=27C010 27C020 27C040 27C080 "},
    {"tavilorn --chip=li", TAB, "tavilorn --chip=list "},
    {"tavilorn --diag=", ALL, "tavilorn --diag=gnu plain "},
    {"tavilorn --diag=g", TAB, "tavilorn --diag=gnu "},
    {"tavilorn --test=sev", ALL, "tavilorn --test=sevenseg.equ sevenseg.hex sevenseg.vec "},
    {"tavilorn --verify=ch", TAB, "tavilorn --verify=chip.bin "},
    {"tavilorn --decompile=bu", TAB, "tavilorn --decompile=burn/"},
    {"tavilorn --pins=sev", ALL, "tavilorn --pins=sevenseg.equ sevenseg.hex sevenseg.vec "},
    // Address ranges have no candidates, and are no file's name.
    {"tavilorn --dont-care=0x", TAB, "tavilorn --dont-care=0x"},
    {"tavilorn --dont-care se", ALL, "tavilorn --dont-care se"},
    // A value as the next argument.
    {"tavilorn --chip 27C51", TAB, "tavilorn --chip 27C512 "},
    {"tavilorn --test se", ALL, "tavilorn --test sevenseg.equ sevenseg.hex sevenseg.vec "},
    // Options and types; an option that takes a value ends at its `=`.
    {"tavilorn --te", TAB, "tavilorn --test="},
    {"tavilorn --w", ALL, "tavilorn --warn --werror "},
    {"tavilorn --do", TAB, "tavilorn --dont-care="},
    {"tavilorn --pla", ALL, "tavilorn --pla --pla-shared "},
    {"tavilorn --pi", TAB, "tavilorn --pins="},
    {"tavilorn /273", TAB, "tavilorn /2732 "},
    // Equation files under the names the tool opens them by: NAME.EQU as
    // NAME (at most 8 characters), any other name of at most 12 as it is;
    // no HEX or BIN file, and no name the tool cannot open.
    {"tavilorn sev", TAB, "tavilorn sevenseg"},
    {"tavilorn dec", TAB, "tavilorn decoder "},
    {"tavilorn t", TAB, "tavilorn tart "},
    {"tavilorn no", TAB, "tavilorn notes.txt "},
    {"tavilorn ch", ALL, "tavilorn ch"},
    {"tavilorn av", ALL, "tavilorn av"},
    {"tavilorn --bin bu", TAB, "tavilorn --bin burn/"},
};

TEST(Completion, CompletesAsBashCompletesInteractively) {
    const std::string bash = tools::find_on_path("bash");
    SKIP_UNLESS_INSTALLED(!bash.empty(), "bash");
    files::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const fs::path d = dir.path();
    for (const char* name :
         {"sevenseg.equ", "sevenseg.vec", "sevenseg.hex", "decoder.equ", "decoder38.equ",
          "tart.EQU", "notes.txt", "chip.bin", "averyverylongname.equ", "averyverylongname"}) {
        ASSERT_TRUE(files::write_bytes(d / name, "")) << name;
    }
    fs::create_directory(d / "burn");
    const fs::path script = fs::path(TAVILORN_SOURCE_DIR) / "contrib" / "tavilorn.bash-completion";
    ASSERT_TRUE(files::write_bytes(d / "inputrc", "set bell-style none\n"));
    ASSERT_TRUE(files::write_bytes(
        d / "rc",
        "unset HISTFILE\nPS1='$ '\n"
        "source '" +
            script.string() +
            "'\n"
            "bind '\"\\C-b\": insert-completions'\n"
            "bind -x '\"\\C-o\": printf \"LINE[%s]\\n\" \"$READLINE_LINE\"; READLINE_LINE=; "
            "READLINE_POINT=0'\n"
            "printf 'READY[%s]\\n' \"$COMP_WORDBREAKS\"\n"));

    TerminalBash shell(bash, d, d / "rc");
    ASSERT_TRUE(shell.started());
    std::string breaks;
    ASSERT_TRUE(shell.read_between("READY[", "]", breaks)) << "bash did not start";
    ASSERT_NE(breaks.find('='), std::string::npos) << "bash's word breaks lack `=`: " << breaks;

    for (const Case& c : CASES) {
        ASSERT_TRUE(shell.type(std::string(c.typed) + c.keys + SHOW));
        std::string line;
        ASSERT_TRUE(shell.read_between("LINE[", "]\r\n", line)) << c.typed;
        EXPECT_EQ(line, c.line) << "typed: " << c.typed;
    }
}

}  // namespace

#endif  // _WIN32
