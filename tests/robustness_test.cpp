// How a run ends under faults that act on the process itself, so each case
// runs the built tool as a child process: a file size limit, memory that
// runs out in decompiling a dump, signals at each
// step of the image's write, two runs on one HEX name, closed standard
// descriptors, a standard output that cannot take the listing, and a log
// that takes both streams. After each run the HEX file is read with the
// strict reader of the tests: it holds nothing, or exactly one design's
// complete image; the equation file is never changed.
#ifndef _WIN32

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;  // POSIX: the process environment

#include <gtest/gtest.h>

#include <bitset>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/examples.h"
#include "support/expected_messages.h"
#include "support/files.h"
#include "support/sanitizers.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

using files::read_bytes;
using files::write_bytes;

using expected::BANNER;
const std::string NOT_WRITTEN = expected::NOT_WRITTEN + expected::FATAL;
const std::string LISTING_LOST = expected::LISTING_NOT_WRITTEN + expected::FATAL;
const std::string IN_USE = expected::HEX_IN_USE + expected::FATAL;
const std::string BIN_IN_USE =
    "  ###   .BIN file is in use by another run.  ###\n" + expected::FATAL;
const std::string TEMP_SUFFIX = ".tavilorn-unfinished";

// ---- Designs and what a HEX file holds ----------------------------------------

struct Design {
    const char* name;  // what a verdict calls it
    const char* file;  // the equation file
    const char* text;  // its contents
    const char* type;  // the command line's EPROM type
    std::size_t size;  // bytes of that EPROM
    std::uint8_t (*byte)(unsigned address);
};

const Design BIG = {"BIG", "big.equ", "O0 = A0 ^ A14\n", "/27256", 32768, [](unsigned a) {
                        return static_cast<std::uint8_t>(0xFE | ((a ^ (a >> 14)) & 1u));
                    }};
const Design P = {"P",     "p.equ", "O1 = 1\nO2 = 0\n",
                  "/2716", 2048,    [](unsigned) { return std::uint8_t{0xFB}; }};
const Design Q = {"Q",     "p.txt", "O1 = 0\n",
                  "/2732", 4096,    [](unsigned) { return std::uint8_t{0xFD}; }};
// O1 is 1 at every address: a warning of --warn.
const Design WARNED = {"WARNED", "w.equ", "O1 = A1 | !A1\n",
                       "/2716",  2048,    [](unsigned) { return std::uint8_t{0xFF}; }};
// Two equations for one output: the run stops after translation.
const Design BAD = {"BAD", "p.equ", "O1 = A1\nO1 = A2\n", "/2716", 2048, nullptr};

// What the HEX file holds: "empty", the name of the one design whose
// complete image it is, or what is wrong with it.
std::string verdict(const std::string& hex, std::initializer_list<const Design*> designs) {
    if (hex.empty()) return "empty";
    std::vector<std::uint8_t> image;
    std::string fault = examples::read_intel_hex(hex, image);
    if (!fault.empty()) return "damaged: " + fault;
    for (const Design* d : designs) {
        if (d->byte == nullptr || image.size() != d->size) continue;
        bool same = true;
        for (unsigned a = 0; a < d->size && same; ++a) same = image[a] == d->byte(a);
        if (same) return d->name;
    }
    return "a whole image of no design here (" + std::to_string(image.size()) + " bytes)";
}

// ---- Running the tool -----------------------------------------------------------

// What a standard descriptor of the child is.
enum class Stream {
    CAPTURED,     // a file of the capture directory (standard input: /dev/null)
    CLOSED,       // not open at all
    DEV_FULL,     // /dev/full: every write fails with ENOSPC
    BROKEN_PIPE,  // a pipe whose reading end is closed: SIGPIPE, or EPIPE
    WITH_STDOUT,  // standard error only: the same file as standard output
};

struct Launch {
    std::vector<std::string> argv;  // the program and its arguments
    Stream in = Stream::CAPTURED;
    Stream out = Stream::CAPTURED;
    Stream err = Stream::CAPTURED;
    long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, SIGXFSZ at its default; -1: none
    long data_limit = -1;       // RLIMIT_DATA in bytes (the heap and private mappings); -1: none
    bool ignore_sigpipe = false;
    bool traced = false;   // under strace: LeakSanitizer cannot run its own tracer there
    uid_t user = 0;        // the child's user and group id; 0: the test's own
    bool stopped = false;  // stops itself (SIGSTOP) just before the program starts
};

struct Ended {
    int status = -1;      // exit status, -1 when it did not exit
    int signal = 0;       // the signal that ended it, 0 when none
    std::string out;      // standard output (and error, WITH_STDOUT)
    std::string err;      // standard error
    std::string failure;  // why it could not be run or waited for
};

// The tool's command line for a design: its type and its equation file.
std::vector<std::string> tool_args(const Design& d) { return {TAVILORN_BINARY, d.type, d.file}; }

// A started child; the capture directory keeps its standard streams.
struct Child {
    pid_t pid = -1;
    fs::path capture;
    std::string failure;
};

// Opens what the descriptor `fd` of the child is to be; -1 for CLOSED and
// for WITH_STDOUT, which are made in the child.
int open_stream(int fd, Stream stream, const fs::path& capture) {
    switch (stream) {
    case Stream::CAPTURED:
        if (fd == 0) return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        return ::open((capture / (fd == 1 ? "stdout" : "stderr")).c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    case Stream::DEV_FULL: return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    case Stream::BROKEN_PIPE: {
        int ends[2];
        if (::pipe(ends) != 0) return -1;
        ::close(ends[0]);
        ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
        return ends[1];
    }
    case Stream::CLOSED:
    case Stream::WITH_STDOUT: return -1;
    }
    return -1;
}

Child start(const fs::path& dir, const fs::path& capture, const Launch& launch) {
    Child child;
    child.capture = capture;
    fs::create_directories(capture);
    // Everything the child needs is made before the fork.
    std::vector<std::string> environment;
    std::string asan;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) {
            asan = *e + 13;
        } else {
            environment.push_back(*e);
        }
    }
    if (launch.traced) asan += asan.empty() ? "detect_leaks=0" : ":detect_leaks=0";
    if (!asan.empty()) environment.push_back("ASAN_OPTIONS=" + asan);
    std::vector<std::string> words = launch.argv;
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const Stream streams[3] = {launch.in, launch.out, launch.err};
    int opened[3];
    for (int fd = 0; fd < 3; ++fd) {
        opened[fd] = open_stream(fd, streams[fd], capture);
        bool needed = streams[fd] != Stream::CLOSED && streams[fd] != Stream::WITH_STDOUT;
        if (needed && opened[fd] < 0)
            child.failure = "cannot prepare descriptor " + std::to_string(fd);
    }
    std::string work = dir.string();
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(launch.file_size_limit);
    rlimit data{};
    data.rlim_cur = data.rlim_max = static_cast<rlim_t>(launch.data_limit);

    if (child.failure.empty()) {
        std::fflush(nullptr);
        child.pid = ::fork();
        if (child.pid < 0) child.failure = std::string("fork: ") + std::strerror(errno);
    }
    if (child.pid == 0) {
        ::setpgid(0, 0);
        for (int fd = 0; fd < 3; ++fd) {
            if (opened[fd] >= 0 && ::dup2(opened[fd], fd) < 0) ::_exit(126);
        }
        if (streams[2] == Stream::WITH_STDOUT && ::dup2(1, 2) < 0) ::_exit(126);
        for (int fd = 0; fd < 3; ++fd) {
            if (streams[fd] == Stream::CLOSED) ::close(fd);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(s, SIG_DFL);
        if (launch.ignore_sigpipe) ::signal(SIGPIPE, SIG_IGN);
        if (launch.file_size_limit >= 0 && ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        if (launch.data_limit >= 0 && ::setrlimit(RLIMIT_DATA, &data) != 0) ::_exit(126);
        if (launch.user != 0) {
            // The child alone gives up root: the test process keeps it.
            gid_t group = static_cast<gid_t>(launch.user);
            if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(launch.user) != 0)
                ::_exit(126);
        }
        if (::chdir(work.c_str()) != 0) ::_exit(126);
        if (launch.stopped) ::raise(SIGSTOP);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    for (int fd : opened) {
        if (fd >= 0) ::close(fd);
    }
    return child;
}

constexpr int RUN_TIME_LIMIT_MS = 60000;  // far beyond any run of the tool

Ended wait_for(const Child& child) {
    Ended ended;
    ended.failure = child.failure;
    if (child.pid <= 0) return ended;
    int wait_status = 0;
    for (int waited_ms = 0;; ++waited_ms) {
        pid_t done = ::waitpid(child.pid, &wait_status, WNOHANG);
        if (done == child.pid) break;
        if (done < 0 && errno != EINTR) {
            ended.failure = std::string("waitpid: ") + std::strerror(errno);
            return ended;
        }
        if (waited_ms >= RUN_TIME_LIMIT_MS) {
            ::kill(-child.pid, SIGKILL);
            ::waitpid(child.pid, &wait_status, 0);
            ended.failure = "the run did not end within a minute";
            return ended;
        }
        ::usleep(1000);
    }
    if (WIFEXITED(wait_status)) ended.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) ended.signal = WTERMSIG(wait_status);
    if (ended.status == 126 || ended.status == 127) ended.failure = "the program did not start";
    ended.out = read_bytes(child.capture / "stdout");
    ended.err = read_bytes(child.capture / "stderr");
    return ended;
}

// One step of a run of BIG on a HEX file holding an earlier image, found in
// a trace of the run: the first `call` in a line holding `marker`, or with
// `after`, the first `call` after such a line. The steps are counted in a
// trace rather than written down, since a sanitizer's own calls (writes into
// its pipes) come between the tool's.
struct Step {
    const char* what;
    const char* call;
    const char* marker;
    bool after;
    bool named;  // the image holds the name by then (strace signals as the call starts)
};

const Step HALF_OF_THE_RECORDS = {"half of the records", "write", "\":20400000", false, false};

const Step STEPS[] = {
    {"the earlier image emptied", "fsync", "", false, false},
    {"the listing", "write", "write(1,", false, false},
    {"the first records", "write", "\":20000000", false, false},
    HALF_OF_THE_RECORDS,
    {"the end record", "write", "\":00000001FF", false, false},
    {"the records synced", "fsync", "\":00000001FF", true, false},
    {"the image taking the name", "rename", "", false, false},
    {"the directory synced", "fsync", "rename(", true, true},
};

// The step's call as strace counts it (1 for the first such call); 0 when
// the trace lacks it.
int nth_call(const std::string& trace, const Step& step) {
    std::istringstream lines(trace);
    const std::string call = std::string(step.call) + "(";
    bool armed = !step.after;
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        bool marked = line.find(step.marker) != std::string::npos;
        if (line.compare(0, call.size(), call) == 0) {
            ++count;
            if (armed && (step.after || marked)) return count;
        }
        if (step.after && marked) armed = true;
    }
    return 0;
}

// ---- The directory of a run -----------------------------------------------------

// A fresh directory: work/ is the tool's current directory, capture/ keeps
// the children's standard streams out of it.
class RunEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root_.ok()); }

    fs::path work() const { return root_.path() / "work"; }
    fs::path capture(const std::string& run = "run") const {
        return root_.path() / "capture" / run;
    }

    // Clears the work directory and lays out the designs' equation files,
    // and under hex_name (when given) an earlier image that every run must
    // replace or empty.
    void lay_out(std::initializer_list<const Design*> designs, const std::string& hex_name = "") {
        fs::remove_all(work());
        fs::create_directories(work());
        for (const Design* d : designs) ASSERT_TRUE(write_bytes(work() / d->file, d->text));
        if (!hex_name.empty()) {
            ASSERT_TRUE(write_bytes(work() / hex_name, ":0100000055AA\r\n:00000001FF\r\n"));
        }
    }

    Ended run(const Launch& launch, const std::string& name = "run") {
        return wait_for(start(work(), capture(name), launch));
    }

    // The work directory's names; a run leaves only the equation files and
    // the HEX file behind.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(work()))
            names.insert(e.path().filename().string());
        return names;
    }

    std::string hex(const std::string& name = "P.HEX") const { return read_bytes(work() / name); }

    // The step's call as strace counts it in an undisturbed run of BIG
    // (traced once); 0 when the trace lacks it.
    int traced_call(const Step& step);

    // The equation files must be exactly as laid out.
    void expect_unchanged(std::initializer_list<const Design*> designs) const {
        for (const Design* d : designs) {
            EXPECT_EQ(read_bytes(work() / d->file), d->text) << d->file << " was changed";
        }
    }

private:
    files::TempDir root_{"tavilorn-robust"};
    std::string trace_;  // strace's lines of an undisturbed run of BIG
};

// strace where it is installed and may trace here; empty otherwise.
std::string usable_strace() {
    static const std::string found = [] {
        std::string strace = tools::find_on_path("strace");
        if (strace.empty()) return std::string();
        int status = std::system((strace + " -qq -o /dev/null /bin/true >/dev/null 2>&1").c_str());
        return (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) ? strace
                                                                               : std::string();
    }();
    return found;
}

// strace is needed where the tests of the other tools are: CI installs it.
#define NEED_STRACE() \
    SKIP_UNLESS_INSTALLED(!usable_strace().empty(), "strace (able to trace processes here)")

const char* signal_name(int s) {
    switch (s) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGKILL: return "SIGKILL";
    case SIGPIPE: return "SIGPIPE";
    default: return "a signal";
    }
}

// ---- A size limit ----------------------------------------------------------------

// The limit acts on every file the run writes: below the listing's size it
// is the listing that cannot be written. SIGXFSZ is left at its default,
// which kills a process that does not ignore it.
TEST_F(RunEnd, SizeLimitIsAWriteFailure) {
    struct Case {
        const char* what;
        long limit;
        std::string err;
    } cases[] = {
        {"in the middle of the records", 39424, NOT_WRITTEN},
        {"in the first records", 1000, NOT_WRITTEN},
        {"in the banner", 100, LISTING_LOST},
    };
    for (const Case& c : cases) {
        lay_out({&BIG}, "BIG.HEX");
        Launch launch;
        launch.argv = tool_args(BIG);
        launch.file_size_limit = c.limit;
        Ended ended = run(launch);
        ASSERT_EQ(ended.failure, "") << c.what;
        EXPECT_EQ(ended.signal, 0) << c.what << ": the limit killed the run";
        EXPECT_EQ(ended.status, 1) << c.what;
        EXPECT_EQ(ended.err, c.err) << c.what;
        EXPECT_EQ(verdict(hex("BIG.HEX"), {&BIG}), "empty") << c.what;
        EXPECT_EQ(entries(), (std::set<std::string>{"BIG.HEX", "big.equ"})) << c.what;
        expect_unchanged({&BIG});
    }
}

// Decompiling a dump is the one mode that allocates: where memory
// runs out it says so and fails, as any other stop does, rather than being
// killed by an abort. O0 of a 27C080 1 where ten or more of the 20
// address lines are, the other outputs 1: the cover bound leaves it to the
// search (a cube through a combination of ten 1s may go along each of its
// ten 0s), whose minimiser meets its 184,756 products and runs out of 16 MiB
// of data (the tool's static work area is under 5 MiB). The file waits for
// its proof, so nothing of it is written.
TEST_F(RunEnd, MemoryThatRunsOutIsAStop) {
    if (UNDER_ADDRESS_SANITIZER) GTEST_SKIP() << "the sanitizer's runtime needs its own memory";
    lay_out({});
    std::string threshold(1u << 20, '\0');
    for (std::uint32_t a = 0; a < threshold.size(); ++a)
        threshold[a] = static_cast<char>(0xFE | (std::bitset<20>(a).count() >= 10 ? 1 : 0));
    ASSERT_TRUE(write_bytes(work() / "threshold.bin", threshold));
    Launch launch;
    launch.argv = {TAVILORN_BINARY, "--decompile=threshold.bin"};
    launch.data_limit = 16l << 20;
    Ended ended = run(launch);
    ASSERT_EQ(ended.failure, "");
    EXPECT_EQ(ended.signal, 0) << "the run was killed";
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.out, "");
    EXPECT_EQ(ended.err, expected::OUT_OF_MEMORY + expected::FATAL);
    EXPECT_EQ(entries(), (std::set<std::string>{"threshold.bin"}));
}

// ---- Signals ---------------------------------------------------------------------

// The tool's command line for BIG under strace with the given options.
std::vector<std::string> under_strace(std::initializer_list<std::string> options) {
    std::vector<std::string> argv = {usable_strace(), "-qq"};
    argv.insert(argv.end(), options);
    argv.push_back("--");
    for (const std::string& a : tool_args(BIG)) argv.push_back(a);
    return argv;
}

int RunEnd::traced_call(const Step& step) {
    if (trace_.empty()) {
        lay_out({&BIG}, "BIG.HEX");
        const fs::path file = capture("trace") / "strace";
        fs::create_directories(file.parent_path());
        Launch traced;
        traced.traced = true;
        traced.argv = under_strace({"-o", file.string(), "-e", "trace=write,fsync,rename"});
        EXPECT_EQ(run(traced, "traced").status, 0);
        trace_ = read_bytes(file);
    }
    return nth_call(trace_, step);
}

// strace delivers the signal at each step: SIGINT, SIGTERM and SIGHUP
// leave the HEX file empty and no temporary file; SIGKILL, which no process
// can catch, leaves the file empty until the image has taken the name and
// complete after, and the next run takes the name again (its lock went with
// the killed process) and removes the leftover.
TEST_F(RunEnd, SignalAtEachStepOfTheWrite) {
    NEED_STRACE();
    for (const Step& step : STEPS) {
        const int nth = traced_call(step);
        ASSERT_GT(nth, 0) << "the trace lacks " << step.what;
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
            std::string where = std::string(signal_name(s)) + " at " + step.what;
            lay_out({&BIG}, "BIG.HEX");
            Launch launch;
            launch.traced = true;
            launch.argv =
                under_strace({"-o", "/dev/null", "-e",
                              std::string("inject=") + step.call + ":signal=" + std::to_string(s) +
                                  ":when=" + std::to_string(nth)});
            Ended ended = run(launch);
            ASSERT_EQ(ended.failure, "") << where;
            EXPECT_EQ(ended.signal, s)
                << where << ": not ended by the signal (status " << ended.status << ")";
            std::string found = verdict(hex("BIG.HEX"), {&BIG});
            expect_unchanged({&BIG});
            if (s != SIGKILL) {
                EXPECT_EQ(found, "empty") << where;
                EXPECT_EQ(entries(), (std::set<std::string>{"BIG.HEX", "big.equ"})) << where;
                continue;
            }
            EXPECT_EQ(found, step.named ? "BIG" : "empty") << where;
            Launch again;
            again.argv = tool_args(BIG);
            Ended next = run(again, "again");
            EXPECT_EQ(next.status, 0) << where << ", the next run: " << next.err;
            EXPECT_EQ(verdict(hex("BIG.HEX"), {&BIG}), "BIG") << where << ", the next run";
            EXPECT_EQ(entries(), (std::set<std::string>{"BIG.HEX", "big.equ"}))
                << where << ": the next run must remove the leftover";
        }
    }
}

// Reads strace's log, the FIFO open on log without blocking, until it holds
// text; false when strace closed it first or nothing came for a minute (a
// bound for a broken run, never what the test waits for).
bool read_until(int log, const std::string& text, std::string& read) {
    char block[4096];
    while (read.find(text) == std::string::npos) {
        pollfd ready{log, POLLIN, 0};
        int polled = ::poll(&ready, 1, RUN_TIME_LIMIT_MS);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return false;
        ssize_t got = ::read(log, block, sizeof block);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got <= 0) return false;
        read.append(block, static_cast<std::size_t>(got));
    }
    return true;
}

// Waits until the child started with Launch::stopped has stopped itself;
// false when it ended instead.
bool wait_until_stopped(const Child& child) {
    int wait_status = 0;
    pid_t done;
    do {
        done = ::waitpid(child.pid, &wait_status, WUNTRACED);
    } while (done < 0 && errno == EINTR);
    return done == child.pid && WIFSTOPPED(wait_status);
}

// A signal sent from outside, as a terminal or a build system sends it, in
// the middle of the records. The tool is the test's own child, stopped
// before it starts; strace attaches to it (and says so in its log, a FIFO
// this test reads: the stop it finds), and only then is the tool let go.
// strace stops it again (SIGSTOP) as it starts to write the second half and
// says so in its log; only then is the signal sent, then SIGCONT, so the
// signal arrives before any further record however busy the machine is. The
// tool's end is seen by the test itself: strace may fail on a tool killed
// under it, and its status says nothing of the tool.
TEST_F(RunEnd, SignalFromOutsideInTheMiddleOfTheWrite) {
    NEED_STRACE();
    const int nth = traced_call(HALF_OF_THE_RECORDS);
    ASSERT_GT(nth, 0) << "the trace lacks " << HALF_OF_THE_RECORDS.what;
    const fs::path temp = work() / (".BIG.HEX" + TEMP_SUFFIX);
    const fs::path log_name = capture("log") / "strace";
    const std::string stop_line = "--- stopped by SIGSTOP ---";
    fs::create_directories(log_name.parent_path());
    ASSERT_EQ(::mkfifo(log_name.c_str(), 0600), 0);
    for (int s : {SIGINT, SIGTERM, SIGKILL}) {
        lay_out({&BIG}, "BIG.HEX");
        Launch tool;
        tool.argv = tool_args(BIG);
        tool.traced = true;
        tool.stopped = true;
        Child child = start(work(), capture(), tool);
        ASSERT_TRUE(child.failure.empty() && wait_until_stopped(child))
            << signal_name(s) << ": the tool did not wait for strace " << child.failure;
        // Opened before strace opens it for writing; until then poll() waits.
        int log = ::open(log_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(log, 0);
        Launch tracer;
        tracer.argv = {usable_strace(),
                       "-qq",
                       "-p",
                       std::to_string(child.pid),
                       "-o",
                       log_name.string(),
                       "-e",
                       "trace=write",
                       "-e",
                       "inject=write:signal=SIGSTOP:when=" + std::to_string(nth)};
        Child strace = start(work(), capture("strace"), tracer);
        std::string read;
        bool attached = strace.failure.empty() && read_until(log, stop_line, read);
        if (attached) read.erase(0, read.find(stop_line) + stop_line.size());
        bool held = attached && ::kill(child.pid, SIGCONT) == 0 && read_until(log, stop_line, read);
        if (!held) {
            ::kill(-child.pid, SIGKILL);
            wait_for(child);
            if (strace.pid > 0) ::kill(-strace.pid, SIGKILL);
            wait_for(strace);
            ::close(log);
            FAIL() << signal_name(s) << ": the tool was never held in its records\n"
                   << strace.failure << read;
        }
        std::error_code ec;
        EXPECT_GT(fs::file_size(temp, ec), 0u) << signal_name(s) << ": no records yet";
        EXPECT_EQ(hex("BIG.HEX"), "") << signal_name(s) << ": the name must hold an empty file";
        bool sent = ::kill(child.pid, s) == 0 && (s == SIGKILL || ::kill(child.pid, SIGCONT) == 0);
        const int kill_error = sent ? 0 : errno;
        if (!sent) ::kill(-child.pid, SIGKILL);
        Ended ended = wait_for(child);
        Ended traced = wait_for(strace);
        // Open until strace has ended: a closed log would end strace by SIGPIPE.
        ::close(log);
        ASSERT_TRUE(sent) << signal_name(s) << ": " << std::strerror(kill_error);
        ASSERT_EQ(ended.failure + traced.failure, "");
        EXPECT_EQ(ended.signal, s) << signal_name(s) << " (status " << ended.status << ")";
        EXPECT_EQ(verdict(hex("BIG.HEX"), {&BIG}), "empty") << signal_name(s);
        // SIGKILL cannot be caught: it leaves the temporary file to the next run.
        std::set<std::string> left = {"BIG.HEX", "big.equ"};
        if (s == SIGKILL) left.insert(temp.filename().string());
        EXPECT_EQ(entries(), left) << signal_name(s);
        expect_unchanged({&BIG});
    }
}

// ---- Two runs on one HEX name ---------------------------------------------------

// P.EQU (a 2716) and P.TXT (a 2732) both make P.HEX. The later run is
// refused with a message and leaves the file alone, so the file always holds
// the image of a run that ended with status 0.
TEST_F(RunEnd, TwoRunsOnOneHexNameNeverMix) {
    lay_out({&P, &Q});
    int refused = 0;
    for (int round = 1; round <= 200; ++round) {
        Launch a, b;
        a.argv = tool_args(P);
        b.argv = tool_args(Q);
        Child first = start(work(), capture("a"), a);
        Child second = start(work(), capture("b"), b);
        Ended p = wait_for(first), q = wait_for(second);
        ASSERT_EQ(p.failure + q.failure, "") << "round " << round;
        for (const Ended* e : {&p, &q}) {
            ASSERT_EQ(e->signal, 0) << "round " << round;
            ASSERT_TRUE(e->status == 0 || (e->status == 1 && e->err == IN_USE))
                << "round " << round << ": status " << e->status << "\n"
                << e->err;
            if (e->status == 0) {
                ASSERT_EQ(e->err, "") << "round " << round;
            }
        }
        ASSERT_TRUE(p.status == 0 || q.status == 0) << "round " << round << ": neither run wrote";
        refused += (p.status != 0) + (q.status != 0);
        std::string found = verdict(hex(), {&P, &Q});
        if (p.status != 0) {
            ASSERT_EQ(found, "Q") << "round " << round;
        } else if (q.status != 0) {
            ASSERT_EQ(found, "P") << "round " << round;
        } else {
            ASSERT_TRUE(found == "P" || found == "Q") << "round " << round << ": " << found;
        }
        ASSERT_EQ(entries(), (std::set<std::string>{"P.HEX", "p.equ", "p.txt"}))
            << "round " << round;
    }
    expect_unchanged({&P, &Q});
    RecordProperty("refused_runs", refused);
}

// A run that finds the HEX file locked by another process stops at once:
// the file and its contents stay as they were. Once the lock is gone, the
// next run writes.
TEST_F(RunEnd, ImageFileHeldByAnotherProcessIsLeftAlone) {
    lay_out({&P}, "P.HEX");
    const std::string earlier = hex();
    int holder = ::open((work() / "P.HEX").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    Launch launch;
    launch.argv = tool_args(P);
    Ended ended = run(launch);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.out, BANNER);
    EXPECT_EQ(ended.err, IN_USE);
    EXPECT_EQ(hex(), earlier);
    EXPECT_EQ(entries(), (std::set<std::string>{"P.HEX", "p.equ"}));
    ::close(holder);
    Ended next = run(launch, "next");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(verdict(hex(), {&P}), "P");
    expect_unchanged({&P});
}

// A --bin run claims both files before it empties either: when another run
// holds one of them, neither is touched, and a run without --bin leaves the
// leftover of a BIN file that another run holds alone.
TEST_F(RunEnd, ImageFilesHeldByAnotherProcessAreBothLeftAlone) {
    const std::string leftover = ".P.BIN" + TEMP_SUFFIX;
    struct Case {
        const char* what;
        const char* held;
        bool bin;
        int status;
        std::string err;
    } cases[] = {
        {"the BIN file held", "P.BIN", true, 1, BIN_IN_USE},
        {"the HEX file held", "P.HEX", true, 1, IN_USE},
        {"the BIN file held, a run without --bin", "P.BIN", false, 0, ""},
    };
    for (const Case& c : cases) {
        lay_out({&P}, "P.HEX");
        const std::string earlier = hex();
        ASSERT_TRUE(write_bytes(work() / "P.BIN", "an earlier binary image"));
        ASSERT_TRUE(write_bytes(work() / leftover, "part of a binary image"));
        int holder = ::open((work() / c.held).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        Launch launch;
        launch.argv = {TAVILORN_BINARY, P.type, P.file};
        if (c.bin) launch.argv.insert(launch.argv.begin() + 1, "--bin");
        Ended ended = run(launch);
        ::close(holder);
        ASSERT_EQ(ended.failure, "") << c.what;
        EXPECT_EQ(ended.status, c.status) << c.what;
        EXPECT_EQ(ended.err, c.err) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(verdict(hex(), {&P}), "P") << c.what;
        } else {
            EXPECT_EQ(hex(), earlier) << c.what << ": the HEX file was touched";
        }
        EXPECT_EQ(hex("P.BIN"), "an earlier binary image") << c.what;
        EXPECT_EQ(hex(leftover), "part of a binary image")
            << c.what << ": the leftover of a held file must stay";
        EXPECT_EQ(entries(), (std::set<std::string>{"P.BIN", "P.HEX", leftover, "p.equ"}))
            << c.what;
        expect_unchanged({&P});
    }
}

// A signal while a --bin run claims its files leaves both as they were,
// since neither has been emptied; from the last claim on, however far the
// emptying had come, neither earlier image survives. Never one of the two
// alone: a binary-only programmer would burn the earlier design.
TEST_F(RunEnd, SignalWhileTheImagesAreClaimedOrEmptiedActsOnBoth) {
    NEED_STRACE();
    const auto bin_run = [](std::initializer_list<std::string> options) {
        std::vector<std::string> argv = {usable_strace(), "-qq"};
        argv.insert(argv.end(), options);
        argv.insert(argv.end(), {"--", TAVILORN_BINARY, "--bin", P.type, P.file});
        return argv;
    };
    const auto lay_out_both = [this] {
        lay_out({&P}, "P.HEX");
        ASSERT_TRUE(write_bytes(work() / "P.BIN", "an earlier binary image"));
    };
    lay_out_both();
    const std::string earlier = hex();
    const fs::path trace_file = capture("trace") / "strace";
    fs::create_directories(trace_file.parent_path());
    Launch traced;
    traced.traced = true;
    traced.argv = bin_run({"-o", trace_file.string(), "-e", "trace=openat,flock,fsync"});
    ASSERT_EQ(run(traced, "traced").status, 0);
    const std::string trace = read_bytes(trace_file);
    const struct Case {
        Step step;
        bool emptied;  // both files left empty; otherwise both as they were
    } cases[] = {
        {{"the BIN file opened", "openat", "\"P.BIN\"", false, false}, false},
        {{"the BIN file locked", "flock", "\"P.BIN\"", true, false}, false},
        {{"the HEX file emptied", "fsync", "", false, false}, true},
        {{"the BIN file emptied", "fsync", "\".P.HEX.tavilorn-unfinished\"", true, false}, true},
    };
    for (const Case& c : cases) {
        const int nth = nth_call(trace, c.step);
        ASSERT_GT(nth, 0) << "the trace lacks " << c.step.what;
        for (int s : {SIGINT, SIGTERM, SIGHUP}) {
            std::string where = std::string(signal_name(s)) + " at " + c.step.what;
            lay_out_both();
            Launch launch;
            launch.traced = true;
            launch.argv =
                bin_run({"-o", "/dev/null", "-e",
                         "inject=" + std::string(c.step.call) + ":signal=" + std::to_string(s) +
                             ":when=" + std::to_string(nth)});
            Ended ended = run(launch);
            ASSERT_EQ(ended.failure, "") << where;
            EXPECT_EQ(ended.signal, s) << where << ": status " << ended.status;
            if (c.emptied) {
                EXPECT_EQ(verdict(hex(), {&P}), "empty") << where;
                EXPECT_EQ(hex("P.BIN"), "") << where << ": the earlier binary image survived";
            } else {
                EXPECT_EQ(hex(), earlier) << where << ": the HEX file was touched";
                EXPECT_EQ(hex("P.BIN"), "an earlier binary image") << where;
            }
            EXPECT_EQ(entries(), (std::set<std::string>{"P.BIN", "P.HEX", "p.equ"})) << where;
            expect_unchanged({&P});
        }
    }
}

// ---- The image files of several chips -------------------------------------------

// Three chips of a 28C16, each with an image of its own, as HEX and BIN
// files: six files of one run.
const Design MULTI = {"MULTI",          "m.equ", "O0 = A0\nO8 = !A1\nO16 = A2 ^ A3\n",
                      "--chip=3x28C16", 2048,    nullptr};
// The files in the order the run writes them: chip by chip, HEX then BIN,
// two a chip.
const char* const MULTI_FILES[] = {"M_0.HEX", "M_0.BIN", "M_1.HEX",
                                   "M_1.BIN", "M_2.HEX", "M_2.BIN"};
const std::string EARLIER = "an earlier image";
const std::string BIN_NOT_WRITTEN = "  ###   .BIN file cannot be written.  ###\n" + expected::FATAL;

std::vector<std::string> multi_args() { return {TAVILORN_BINARY, "--bin", MULTI.type, MULTI.file}; }

std::uint8_t multi_byte(unsigned chip, unsigned a) {
    const unsigned level = chip == 0 ? a : chip == 1 ? ~a >> 1 : (a >> 2) ^ (a >> 3);
    return static_cast<std::uint8_t>(0xFE | (level & 1u));
}

// What file i of MULTI_FILES holds: "empty", "earlier" (as laid out),
// "complete" (its chip's image), or what else.
std::string multi_verdict(const std::string& contents, std::size_t i) {
    if (contents.empty()) return "empty";
    if (contents == EARLIER) return "earlier";
    std::vector<std::uint8_t> image;
    if (i % 2 == 0) {
        const std::string fault = examples::read_intel_hex(contents, image);
        if (!fault.empty()) return "damaged: " + fault;
    } else {
        image.assign(contents.begin(), contents.end());
    }
    if (image.size() != MULTI.size) return "a whole image of another size";
    for (unsigned a = 0; a < MULTI.size; ++a) {
        if (image[a] != multi_byte(static_cast<unsigned>(i / 2), a)) return "another image";
    }
    return "complete";
}

std::set<std::string> multi_entries() {
    std::set<std::string> names(std::begin(MULTI_FILES), std::end(MULTI_FILES));
    names.insert(MULTI.file);
    return names;
}

class SeveralChips : public RunEnd {
protected:
    // The equation file, and an earlier image in each of the run's files.
    void lay_out_all() {
        lay_out({&MULTI});
        for (const char* name : MULTI_FILES) ASSERT_TRUE(write_bytes(work() / name, EARLIER));
    }
    // Each file's verdict, in MULTI_FILES's order.
    std::vector<std::string> verdicts() const {
        std::vector<std::string> found;
        for (std::size_t i = 0; i < std::size(MULTI_FILES); ++i)
            found.push_back(multi_verdict(hex(MULTI_FILES[i]), i));
        return found;
    }
};

// Another run holds one of the files: the run stops before it empties any,
// and every file keeps its earlier image; a write that fails (the file
// size limit, as a full disk) leaves every one of them empty.
TEST_F(SeveralChips, AHeldFileOrAFailedWriteActsOnEveryFile) {
    const std::vector<std::string> earlier(std::size(MULTI_FILES), "earlier");
    const std::vector<std::string> empty(std::size(MULTI_FILES), "empty");
    const struct {
        const char* held;  // nullptr: none
        long limit;
        std::string err;
        std::vector<std::string> left;
    } cases[] = {
        {"M_0.HEX", -1, IN_USE, earlier},
        {"M_1.BIN", -1, BIN_IN_USE, earlier},
        {"M_2.HEX", -1, IN_USE, earlier},
        {nullptr, 3000, NOT_WRITTEN, empty},
    };
    for (const auto& c : cases) {
        const std::string what = c.held != nullptr ? std::string(c.held) + " held" : "a full disk";
        lay_out_all();
        int holder = -1;
        if (c.held != nullptr) {
            holder = ::open((work() / c.held).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        }
        Launch launch;
        launch.argv = multi_args();
        launch.file_size_limit = c.limit;
        Ended ended = run(launch);
        if (holder >= 0) ::close(holder);
        ASSERT_EQ(ended.failure, "") << what;
        EXPECT_EQ(ended.signal, 0) << what;
        EXPECT_EQ(ended.status, 1) << what;
        EXPECT_EQ(ended.err, c.err) << what;
        EXPECT_EQ(verdicts(), c.left) << what;
        EXPECT_EQ(entries(), multi_entries()) << what;
        expect_unchanged({&MULTI});
    }
}

// strace delivers a signal as each file's image is about to take its name:
// SIGINT and SIGTERM, or that rename failing, leave every file empty (those
// renamed before it too) and no temporary file;
// after SIGKILL each file is empty or complete on its own (those renamed
// before it complete), and the next run of fewer chips writes its own and
// removes what the killed run left beside the files of the chip it no
// longer has.
TEST_F(SeveralChips, SignalAsEachFileTakesItsName) {
    NEED_STRACE();
    const auto traced_args = [](std::initializer_list<std::string> options) {
        std::vector<std::string> argv = {usable_strace(), "-qq"};
        argv.insert(argv.end(), options);
        argv.push_back("--");
        for (const std::string& a : multi_args()) argv.push_back(a);
        return argv;
    };
    for (std::size_t n = 1; n <= std::size(MULTI_FILES); ++n) {
        // 0: no signal, the rename fails as on a full disk.
        for (int s : {SIGTERM, SIGINT, SIGKILL, 0}) {
            const std::string where = (s != 0 ? std::string(signal_name(s)) : "a failure") +
                                      " at rename " + std::to_string(n);
            lay_out_all();
            Launch launch;
            launch.traced = true;
            const std::string fault = s != 0 ? "signal=" + std::to_string(s) : "error=ENOSPC";
            launch.argv = traced_args(
                {"-o", "/dev/null", "-e", "inject=rename:" + fault + ":when=" + std::to_string(n)});
            Ended ended = run(launch);
            ASSERT_EQ(ended.failure, "") << where;
            EXPECT_EQ(ended.signal, s) << where << ": status " << ended.status;
            const std::string failed = n % 2 == 1 ? NOT_WRITTEN : BIN_NOT_WRITTEN;
            EXPECT_EQ(ended.err, s != 0 ? "" : failed) << where;
            expect_unchanged({&MULTI});
            std::vector<std::string> wanted(std::size(MULTI_FILES), "empty");
            if (s != SIGKILL) {
                EXPECT_EQ(verdicts(), wanted) << where;
                EXPECT_EQ(entries(), multi_entries()) << where;
                continue;
            }
            for (std::size_t i = 0; i + 1 < n; ++i) wanted[i] = "complete";
            EXPECT_EQ(verdicts(), wanted) << where;
            ASSERT_TRUE(write_bytes(work() / MULTI.file, "O0 = A0\nO8 = !A1\n"));
            Launch again;
            again.argv = {TAVILORN_BINARY, "--bin", "--chip=2x28C16", MULTI.file};
            Ended next = run(again, "again");
            EXPECT_EQ(next.status, 0) << where << ", the next run: " << next.err;
            const std::vector<std::string> after = verdicts();
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ(after[i], "complete") << where << ", " << MULTI_FILES[i];
            EXPECT_EQ(entries(), multi_entries())
                << where << ": the next run must remove every leftover";
        }
    }
}

// ---- A HEX file of another user ---------------------------------------------------

// In a sticky directory (mode 1777, such as /tmp) the HEX file of another
// user that everyone may write cannot be replaced: the rename is refused.
// The image is written into it in place instead, as a tool without a
// temporary file would; a failure or a signal there leaves it empty. So it
// is where the temporary file cannot be made: another user's file under its
// name (which stays as it was), a directory the run may not write. Needs
// root to give the files away and run the tool as a third user; the child
// alone changes its user.
// True when a user other than the owner may start the program at path: it
// can be run by others, and every directory on its way searched by them.
bool reachable_by_others(const fs::path& path) {
    struct stat entry {};
    if (::stat(path.c_str(), &entry) != 0 || (entry.st_mode & S_IXOTH) == 0) return false;
    for (fs::path dir = fs::absolute(path).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (::stat(dir.c_str(), &entry) != 0 || (entry.st_mode & S_IXOTH) == 0) return false;
        if (dir == dir.root_path()) break;
    }
    return true;
}

TEST_F(RunEnd, WritableHexOfAnotherUserInAStickyDirectory) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as other users";
    if (!reachable_by_others(TAVILORN_BINARY)) {
        GTEST_SKIP() << "another user cannot reach " << TAVILORN_BINARY
                     << " (a directory on its way is closed to others)";
    }
    const uid_t owner = 65534, runner = 61234;  // neither the directory's owner nor each other
    const std::string leftover = ".P.HEX" + TEMP_SUFFIX;
    struct Case {
        const char* what;
        std::string inject;  // strace's injection into the write in place; empty: none
        int status;
        int signal;
        std::string err;
        std::string found;
        bool leftover = false;     // the owner's file under the temporary name
        mode_t directory = 01777;  // the work directory's mode
    } cases[] = {
        {"undisturbed", "", 0, 0, "", "P"},
        {"a write in place that fails", "inject=pwrite64:error=ENOSPC", 1, 0, NOT_WRITTEN, "empty"},
        {"SIGTERM in the write in place", "inject=pwrite64:signal=SIGTERM", -1, SIGTERM, "",
         "empty"},
        {"another user's file under the temporary name", "", 0, 0, "", "P", true},
        {"a directory that may not be written", "", 0, 0, "", "P", false, 0555},
    };
    for (const Case& c : cases) {
        if (!c.inject.empty() && usable_strace().empty()) continue;
        lay_out({&P}, "P.HEX");
        const fs::path file = work() / "P.HEX";
        std::set<std::string> left = {"P.HEX", "p.equ"};
        if (c.leftover) {
            ASSERT_TRUE(write_bytes(work() / leftover, "another user's"));
            ASSERT_EQ(::chown((work() / leftover).c_str(), owner, owner), 0);
            left.insert(leftover);
        }
        ASSERT_EQ(::chmod(work().parent_path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(work().c_str(), c.directory), 0);
        ASSERT_EQ(::chmod((work() / P.file).c_str(), 0644), 0);
        ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        Launch launch;
        launch.user = runner;
        launch.argv = tool_args(P);
        if (!c.inject.empty()) {
            launch.traced = true;
            launch.argv.insert(launch.argv.begin(),
                               {usable_strace(), "-qq", "-o", "/dev/null", "-e", c.inject, "--"});
        }
        Ended ended = run(launch);
        ASSERT_EQ(ended.failure, "") << c.what;
        EXPECT_EQ(ended.status, c.status) << c.what;
        EXPECT_EQ(ended.signal, c.signal) << c.what;
        EXPECT_EQ(ended.err, c.err) << c.what;
        EXPECT_EQ(verdict(hex(), {&P}), c.found) << c.what;
        struct stat after {};
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, owner) << c.what << ": the file was replaced";
        EXPECT_EQ(after.st_mode & 07777, 0666u) << c.what;
        EXPECT_EQ(entries(), left) << c.what;
        if (c.leftover) {
            EXPECT_EQ(hex(leftover), "another user's") << c.what;
        }
        expect_unchanged({&P});
    }
}

// ---- Standard descriptors and streams --------------------------------------------

// Every combination of closed descriptors 0, 1 and 2, for a run that writes
// its image and one that stops at an equation error. A closed descriptor
// never becomes a file's, so no message lands in the HEX file; a closed
// standard output means an undelivered listing, a fatal error.
TEST_F(RunEnd, ClosedStandardDescriptors) {
    Launch plain;
    plain.argv = tool_args(P);
    lay_out({&P});
    const Ended clean = run(plain, "clean");
    ASSERT_EQ(clean.status, 0);
    lay_out({&BAD});
    const Ended failed = run(plain, "failed");
    ASSERT_EQ(failed.status, 1);
    ASSERT_EQ(failed.out, BANNER);

    for (const Design* d : {&P, &BAD}) {
        for (int closed = 0; closed < 8; ++closed) {
            bool in_closed = closed & 1, out_closed = closed & 2, err_closed = closed & 4;
            std::string what = std::string(d->name) + (in_closed ? ", 0" : "") +
                               (out_closed ? ", 1" : "") + (err_closed ? ", 2" : "") + " closed";
            lay_out({d}, "P.HEX");
            Launch launch = plain;
            if (in_closed) launch.in = Stream::CLOSED;
            if (out_closed) launch.out = Stream::CLOSED;
            if (err_closed) launch.err = Stream::CLOSED;
            Ended ended = run(launch);
            ASSERT_EQ(ended.failure, "") << what;
            EXPECT_EQ(ended.signal, 0) << what;
            bool writes = d == &P && !out_closed;
            EXPECT_EQ(ended.status, writes ? 0 : 1) << what;
            EXPECT_EQ(verdict(hex(), {&P}), writes ? "P" : "empty") << what;
            if (!out_closed) {
                EXPECT_EQ(ended.out, d == &P ? clean.out : failed.out) << what;
            }
            if (!err_closed) {
                std::string expected = d == &P ? (out_closed ? LISTING_LOST : "") : failed.err;
                EXPECT_EQ(ended.err, expected) << what;
            }
            EXPECT_EQ(entries(), (std::set<std::string>{"P.HEX", d->file})) << what;
            expect_unchanged({d});
        }
    }
}

// A listing that cannot be delivered is never passed over: the run stops
// before its image, or ends by SIGPIPE as a pipeline expects.
TEST_F(RunEnd, StandardOutputThatCannotTakeTheListing) {
    struct Case {
        const char* what;
        Stream out;
        bool ignore_sigpipe;
        int status;  // -1: ended by SIGPIPE
    } cases[] = {
        {"/dev/full", Stream::DEV_FULL, false, 1},
        {"a pipe nobody reads", Stream::BROKEN_PIPE, false, -1},
        {"a pipe nobody reads, SIGPIPE ignored", Stream::BROKEN_PIPE, true, 1},
    };
    for (const Case& c : cases) {
        lay_out({&P}, "P.HEX");
        Launch launch;
        launch.argv = tool_args(P);
        launch.out = c.out;
        launch.ignore_sigpipe = c.ignore_sigpipe;
        Ended ended = run(launch);
        ASSERT_EQ(ended.failure, "") << c.what;
        if (c.status < 0) {
            EXPECT_EQ(ended.signal, SIGPIPE) << c.what << " (status " << ended.status << ")";
            EXPECT_EQ(ended.err, "") << c.what;
        } else {
            EXPECT_EQ(ended.signal, 0) << c.what;
            EXPECT_EQ(ended.status, c.status) << c.what;
            EXPECT_EQ(ended.err, LISTING_LOST) << c.what;
        }
        EXPECT_EQ(verdict(hex(), {&P}), "empty") << c.what;
        EXPECT_EQ(entries(), (std::set<std::string>{"P.HEX", "p.equ"})) << c.what;
        expect_unchanged({&P});
    }
}

// --help and --version give nothing but their text: status 0 says that it
// was delivered. The help text of "/?" keeps status 0 whatever became of it.
TEST_F(RunEnd, UsageAndVersionThatCannotBeDeliveredFailTheRun) {
    struct Case {
        const char* what;
        const char* argument;
        Stream out, err;
        bool ignore_sigpipe;
        int status;  // -1: ended by SIGPIPE
    } cases[] = {
        {"--help", "--help", Stream::CAPTURED, Stream::CAPTURED, false, 0},
        {"--version", "--version", Stream::CAPTURED, Stream::CAPTURED, false, 0},
        {"--help to /dev/full", "--help", Stream::DEV_FULL, Stream::CAPTURED, false, 1},
        {"--version to /dev/full", "--version", Stream::DEV_FULL, Stream::CAPTURED, false, 1},
        {"--version to a closed stdout", "--version", Stream::CLOSED, Stream::CAPTURED, false, 1},
        {"--help to a pipe nobody reads", "--help", Stream::BROKEN_PIPE, Stream::CAPTURED, false,
         -1},
        {"--version to a pipe nobody reads, SIGPIPE ignored", "--version", Stream::BROKEN_PIPE,
         Stream::CAPTURED, true, 1},
        {"/? to /dev/full", "/?", Stream::CAPTURED, Stream::DEV_FULL, false, 0},
    };
    for (const Case& c : cases) {
        lay_out({});
        Launch launch;
        launch.argv = {TAVILORN_BINARY, c.argument};
        launch.out = c.out;
        launch.err = c.err;
        launch.ignore_sigpipe = c.ignore_sigpipe;
        Ended ended = run(launch);
        ASSERT_EQ(ended.failure, "") << c.what;
        if (c.status < 0) {
            EXPECT_EQ(ended.signal, SIGPIPE) << c.what << " (status " << ended.status << ")";
        } else {
            EXPECT_EQ(ended.signal, 0) << c.what;
            EXPECT_EQ(ended.status, c.status) << c.what;
        }
        if (c.out == Stream::CAPTURED && c.err == Stream::CAPTURED) {
            EXPECT_FALSE(ended.out.empty()) << c.what;
        }
        if (c.err == Stream::CAPTURED) {
            EXPECT_EQ(ended.err, "") << c.what;
        }
        EXPECT_TRUE(entries().empty()) << c.what;
    }
}

// The warnings are what a --warn run is for: when standard error cannot
// take them, the run stops and leaves no image to burn.
TEST_F(RunEnd, WarningsThatCannotBeDeliveredStopTheRun) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        Stream err;
        int status;
        const char* found;  // the HEX file's verdict
    } cases[] = {
        {"delivered", {"--warn"}, Stream::CAPTURED, 0, "WARNED"},
        {"to /dev/full", {"--warn"}, Stream::DEV_FULL, 1, "empty"},
        {"to /dev/full, --diag=gnu", {"--warn", "--diag=gnu"}, Stream::DEV_FULL, 1, "empty"},
        {"to a closed stderr", {"--warn"}, Stream::CLOSED, 1, "empty"},
    };
    for (const Case& c : cases) {
        lay_out({&WARNED}, "W.HEX");
        Launch launch;
        launch.argv = tool_args(WARNED);
        launch.argv.insert(launch.argv.begin() + 1, c.options.begin(), c.options.end());
        launch.err = c.err;
        Ended ended = run(launch);
        ASSERT_EQ(ended.failure, "") << c.what;
        EXPECT_EQ(ended.signal, 0) << c.what;
        EXPECT_EQ(ended.status, c.status) << c.what;
        if (c.err == Stream::CAPTURED) {
            EXPECT_NE(ended.err.find("O1 is 1 at every address"), std::string::npos) << c.what;
        }
        EXPECT_EQ(verdict(hex("W.HEX"), {&WARNED}), c.found) << c.what;
        EXPECT_EQ(entries(), (std::set<std::string>{"W.HEX", "w.equ"})) << c.what;
        expect_unchanged({&WARNED});
    }
}

// `tavilorn ... > log 2>&1`: the log holds what the run wrote in the order it
// wrote it, standard output first wherever it came first.
TEST_F(RunEnd, CombinedLogReadsInTheOrderOfTheRun) {
    struct Case {
        const char* what;
        const Design* design;
        std::vector<std::string> args;  // after the program; empty: the design's own
        long file_size_limit;
    } cases[] = {
        {"an equation error", &BAD, {}, -1},
        {"a HEX file that cannot be written", &BIG, {}, 39424},
        {"the help text", &P, {"/?"}, -1},
    };
    for (const Case& c : cases) {
        lay_out({c.design});
        Launch launch;
        launch.argv = tool_args(*c.design);
        if (!c.args.empty()) {
            launch.argv = {TAVILORN_BINARY};
            for (const std::string& a : c.args) launch.argv.push_back(a);
        }
        launch.file_size_limit = c.file_size_limit;
        Ended separate = run(launch, "separate");
        ASSERT_EQ(separate.failure, "") << c.what;
        ASSERT_FALSE(separate.out.empty() || separate.err.empty()) << c.what;
        lay_out({c.design});
        launch.err = Stream::WITH_STDOUT;
        Ended combined = run(launch, "combined");
        ASSERT_EQ(combined.failure, "") << c.what;
        EXPECT_EQ(combined.status, separate.status) << c.what;
        EXPECT_EQ(combined.out, separate.out + separate.err) << c.what;
    }
}

}  // namespace

#endif  // _WIN32
