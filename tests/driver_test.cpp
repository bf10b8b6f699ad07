// The driver: the clock test that refuses a clock that was never set, the
// status of a --chip=list that cannot be delivered, and the files of a run
// in a real directory: what a --verify run leaves alone, a run stopped by a
// file in use that leaves no file behind, and the files the options read
// that cannot be opened.
#include "driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "run.h"
#include "streams.h"
#include "support/expected_messages.h"
#include "support/files.h"
#include "support/in_temp_dir.h"
#include "support/memory_streams.h"
#include "workarea.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The rows sit on both edges of each refused span: 1979 passes, 1980 and 1990 fail, 1991 passes,
// and likewise around 2180 and 2190, while 2080 and 2090 pass.
TEST(Clock, RefusesTheYearsItShould) {
    struct Case {
        const char* year;
        bool accepted;
    } cases[] = {
        {"1970", true},  {"1975", true}, {"1979", true}, {"1980", false}, {"1985", false},
        {"1990", false}, {"1991", true}, {"1999", true}, {"2026", true},  {"2080", true},
        {"2085", true},  {"2090", true}, {"2179", true}, {"2180", false}, {"2185", false},
        {"2190", false}, {"2191", true},
    };
    for (const Case& c : cases) {
        char text[27] = "Wed Jun 30 21:49:08 ";
        // The prefix is 20 characters, so the year starts at offset 20, as in asctime's layout;
        // four digits, newline and terminator take 6 of the 7 bytes left.
        std::snprintf(text + 20, 7, "%s\n", c.year);
        EXPECT_EQ(clock_accepted(text), c.accepted) << c.year;
    }
}

// Standard output as a closed pipe (every write refused, nothing left for
// the flush), as a full disk (the writes taken, the flush refused), or as it
// should be.
class Delivery final : public platform::OutSink {
public:
    enum Fault { NONE, CLOSED_PIPE, FULL_DISK };
    explicit Delivery(Fault fault) : fault_(fault) {}
    bool write(const void* data, std::size_t n) override {
        text.append(static_cast<const char*>(data), n);
        return fault_ != CLOSED_PIPE;
    }
    bool flush() override { return fault_ != FULL_DISK; }
    std::string text;

private:
    Fault fault_;
};

// --chip=list gives nothing but the list: status 0 says that it was delivered.
TEST(ChipListRun, AListThatCannotBeDeliveredFailsTheRun) {
    const struct {
        Delivery::Fault fault;
        int status;
    } cases[] = {{Delivery::NONE, 0}, {Delivery::CLOSED_PIPE, 1}, {Delivery::FULL_DISK, 1}};
    for (const auto& c : cases) {
        auto work = std::make_unique<WorkArea>();
        auto stores = std::make_unique<CheckStores>();
        Delivery out(c.fault);
        streams::StringSink err;
        platform::Console console{out, err};
        const char* args[] = {"tavilorn", "--chip=list"};
        EXPECT_EQ(tool_main(*work, *stores, 2, args, "Mon Jan  4 12:00:00 2027\n", console),
                  c.status)
            << c.fault;
        EXPECT_EQ(out.text.rfind("Part ", 0), 0u) << c.fault;
        EXPECT_EQ(err.text, "") << c.fault;
    }
}

#ifndef _WIN32

using files::read_bytes;
using files::write_bytes;

const std::string EQUATIONS = "O0 = A0\n";
const std::string OLDER = "an older image";
const std::string BIN_LEFTOVER = ".T.BIN.tavilorn-unfinished";

// Runs the whole tool in-process, in a fresh temporary directory.
class DriverFiles : public files::InTempDir {
protected:
    struct Ended {
        int status;
        std::string err;
    };

    static Ended run(std::vector<const char*> args) {
        auto work = std::make_unique<WorkArea>();
        auto stores = std::make_unique<CheckStores>();
        streams::StringSink out, err;
        platform::Console console{out, err};
        int status = tool_main(*work, *stores, static_cast<int>(args.size()), args.data(),
                               "Mon Jan  4 12:00:00 2027\n", console);
        return {status, err.text};
    }

    static std::set<std::string> entries() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(".")) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

// --verify writes no file and removes none: an earlier HEX and BIN file and
// what a killed --bin run left stay as they are, with --bin or without.
TEST_F(DriverFiles, VerifyRunLeavesEveryImageFileAlone) {
    for (bool bin : {false, true}) {
        ASSERT_TRUE(write_bytes("T.EQU", EQUATIONS));
        ASSERT_TRUE(write_bytes("T.HEX", OLDER));
        ASSERT_TRUE(write_bytes("T.BIN", OLDER));
        ASSERT_TRUE(write_bytes(BIN_LEFTOVER, "part of an image"));
        ASSERT_TRUE(write_bytes("D.BIN", std::string(8192, '\xFF')));
        std::vector<const char*> args = {"--verify=D.BIN", "T"};
        if (bin) args.insert(args.begin(), "--bin");
        Ended ended = run(args);
        EXPECT_EQ(ended.err.find(" file "), std::string::npos) << bin << ": " << ended.err;
        EXPECT_EQ(read_bytes("T.HEX"), OLDER) << bin;
        EXPECT_EQ(read_bytes("T.BIN"), OLDER) << bin;
        EXPECT_EQ(read_bytes(BIN_LEFTOVER), "part of an image") << bin;
        EXPECT_EQ(entries(),
                  (std::set<std::string>{"D.BIN", "T.BIN", "T.EQU", "T.HEX", BIN_LEFTOVER}))
            << bin;
    }
}

// A name asked for that leads to the equation file is refused before the
// run looks at --verify; one not asked for is passed over.
TEST_F(DriverFiles, BinNameThatLeadsToTheEquationFile) {
    const std::string refused = "  ###   .BIN file cannot be created.  ###\n" + expected::FATAL;
    ASSERT_TRUE(write_bytes("T.EQU", EQUATIONS));
    ASSERT_TRUE(write_bytes("D.BIN", std::string(8192, '\xFF')));
    fs::create_symlink("T.EQU", "T.BIN");
    struct Case {
        std::vector<const char*> args;
        bool refused;
    } cases[] = {
        {{"--bin", "T"}, true},
        {{"--bin", "--verify=D.BIN", "T"}, true},
        {{"--verify=D.BIN", "T"}, false},
        {{"T"}, false},
    };
    for (const Case& c : cases) {
        std::string what = c.args.size() == 1 ? "T" : std::string(c.args[0]) + " " + c.args[1];
        Ended ended = run(c.args);
        if (c.refused) {
            EXPECT_EQ(ended.status, 1) << what;
            EXPECT_EQ(ended.err, refused) << what;
        } else {
            EXPECT_EQ(ended.err.find(".BIN"), std::string::npos) << what << ": " << ended.err;
        }
        EXPECT_EQ(read_bytes("T.EQU"), EQUATIONS) << what;
        EXPECT_TRUE(fs::is_symlink("T.BIN")) << what;
    }
}

// A run that finds one of its files held by another run gives up its claim
// on the others, and a file that only its claim made goes again.
TEST_F(DriverFiles, FileInUseLeavesNoOtherFileBehind) {
    struct Case {
        const char* held;
        const char* absent;
        std::string err;
    } cases[] = {
        {"T.HEX", "T.BIN", expected::HEX_IN_USE + expected::FATAL},
        {"T.BIN", "T.HEX", "  ###   .BIN file is in use by another run.  ###\n" + expected::FATAL},
    };
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        ASSERT_TRUE(write_bytes("T.EQU", EQUATIONS));
        ASSERT_TRUE(write_bytes(c.held, OLDER));
        int holder = ::open(c.held, O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        Ended ended = run({"--bin", "T"});
        ::close(holder);
        EXPECT_EQ(ended.status, 1) << c.held;
        EXPECT_EQ(ended.err, c.err) << c.held;
        EXPECT_EQ(read_bytes(c.held), OLDER) << c.held;
        EXPECT_EQ(entries(), (std::set<std::string>{"T.EQU", c.held}))
            << c.held << ": " << c.absent << " was left behind";
    }
}

// A vector file, a dump or a pins file that cannot be opened is named,
// printable, with the reason; the run ends before the listing, the HEX file
// left empty.
TEST_F(DriverFiles, AFileAnOptionReadsThatCannotBeOpenedIsNamedWithTheReason) {
    ASSERT_TRUE(write_bytes("T.EQU", EQUATIONS));
    fs::create_directory("dir");
    ASSERT_TRUE(write_bytes("locked", "; nothing\n"));
    fs::permissions("locked", fs::perms::none);
    const bool root = ::geteuid() == 0;  // reads whatever the permissions say
    struct Case {
        const char* option;
        const char* kind;
        const char* path;
        const char* shown;
        const char* reason;
    } cases[] = {
        {"--test=", "Test vector file ", "absent.vec", "absent.vec", "no such file"},
        {"--test=", "Test vector file ", "dir", "dir", "is a directory"},
        {"--test=", "Test vector file ", "locked", "locked", "permission denied"},
        {"--test=", "Test vector file ", "T.EQU/v.vec", "T.EQU/v.vec", "no such file"},
        {"--verify=", "Dump file ", "absent.bin", "absent.bin", "no such file"},
        {"--verify=", "Dump file ", "dir/", "dir/", "is a directory"},
        {"--verify=", "Dump file ", "a\nb\tc\x1B[2J\x7F.bin", "a\\nb\\tc\\x1B[2J\\x7F.bin",
         "no such file"},
        {"--decompile=", "Dump file ", "absent.bin", "absent.bin", "no such file"},
        {"--decompile=", "Dump file ", "dir", "dir", "is a directory"},
        {"--decompile=", "Dump file ", "locked", "locked", "permission denied"},
        {"--decompile=", "Dump file ", "new\rline", "new\\rline", "no such file"},
        {"--pins=", "Pins file ", "absent.equ", "absent.equ", "no such file"},
        {"--pins=", "Pins file ", "dir", "dir", "is a directory"},
        {"--pins=", "Pins file ", "locked", "locked", "permission denied"},
    };
    for (const Case& c : cases) {
        if (root && std::string(c.path) == "locked") continue;
        const std::string option = c.option + std::string(c.path);
        SCOPED_TRACE(option);
        const bool decompile = std::string(c.option) == "--decompile=";
        // A pins file is opened after the dump, which opens.
        const bool pins = std::string(c.option) == "--pins=";
        Ended ended = decompile ? run({option.c_str()})
                      : pins    ? run({"--decompile=T.EQU", option.c_str()})
                                : run({option.c_str(), "T"});
        EXPECT_EQ(ended.status, 1);
        EXPECT_EQ(ended.err, std::string("  ###   ") + c.kind + c.shown +
                                 " cannot be opened: " + c.reason + ".  ###\n" + expected::FATAL);
        if (!decompile && !pins) {
            EXPECT_EQ(read_bytes("T.HEX"), "");
        }
    }
}

#endif  // _WIN32

}  // namespace
