// The image file on disk (platform::ImageFile) and the standard streams' sink:
// the name holds an empty file until the whole image replaces it in one
// step, links and permission bits survive the replacement, a second claim on
// the same file is refused, and a stream remembers a write that failed.
#include "host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "support/files.h"
#include "support/in_temp_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif
#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif

namespace fs = std::filesystem;

namespace {

using files::read_bytes;
using files::write_bytes;

const std::string RECORD = ":00000001FF\r\n";
const std::string OLDER_IMAGE = ":0100000055AA\r\n:00000001FF\r\n";
const std::string LEFTOVER = ".A.HEX.tavilorn-unfinished";

// Runs each test in a fresh temporary directory, its current directory.
class ImageFile : public files::InTempDir {
protected:
    // The names in dir, links and hidden files included.
    static std::set<std::string> entries(const fs::path& dir = ".") {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    static bool write_text(platform::ImageFile& file, const std::string& text) {
        return file.write(text.data(), text.size());
    }
};

TEST_F(ImageFile, NameHoldsAnEmptyFileUntilTheImageIsComplete) {
    ASSERT_TRUE(write_bytes("A.HEX", OLDER_IMAGE));
    platform::ImageFile file;
    ASSERT_TRUE(file.create("A.HEX"));
    EXPECT_EQ(read_bytes("A.HEX"), "") << "an earlier image must not outlive the start of a run";
    ASSERT_TRUE(write_text(file, RECORD));
    EXPECT_EQ(read_bytes("A.HEX"), "") << "records are never written under the name";
    std::set<std::string> during = entries();
    ASSERT_EQ(during.size(), 2u);
    std::string temp = *during.begin() == "A.HEX" ? *during.rbegin() : *during.begin();
    EXPECT_EQ(temp, LEFTOVER);
    EXPECT_GT(temp.size(), platform::HOST_PATH_SIZE - 1)
        << "a temporary file's name must be one no tool name can resolve to";

    ASSERT_TRUE(file.finish());
    EXPECT_EQ(read_bytes("A.HEX"), RECORD);
    EXPECT_EQ(entries(), std::set<std::string>{"A.HEX"});
    // A failure found after the replacement: the image goes again.
    file.discard();
    EXPECT_EQ(read_bytes("A.HEX"), "");
}

TEST_F(ImageFile, StoppedRunLeavesAnEmptyFileAndNoTemporaryFile) {
    for (bool discarded : {false, true}) {
        ASSERT_TRUE(write_bytes("A.HEX", OLDER_IMAGE));
        {
            platform::ImageFile file;
            ASSERT_TRUE(file.create("A.HEX"));
            ASSERT_TRUE(write_text(file, RECORD));
            if (discarded) file.discard();
        }
        EXPECT_EQ(read_bytes("A.HEX"), "") << discarded;
        EXPECT_EQ(entries(), std::set<std::string>{"A.HEX"}) << discarded;
    }
}

TEST_F(ImageFile, LeftoverOfAKilledRunNeitherStopsNorOutlivesTheNextRun) {
    ASSERT_TRUE(write_bytes("A.HEX", ""));
    ASSERT_TRUE(write_bytes(LEFTOVER, ":20000000FFFF"));
    platform::ImageFile file;
    ASSERT_TRUE(file.create("A.HEX"));
    ASSERT_TRUE(write_text(file, RECORD));
    ASSERT_TRUE(file.finish());
    EXPECT_EQ(read_bytes("A.HEX"), RECORD);
    EXPECT_EQ(entries(), std::set<std::string>{"A.HEX"});
}

// A claim takes the name and changes nothing: prepare() empties the file.
// A claim given up leaves the file as it was found, and free for the next.
TEST_F(ImageFile, ClaimChangesNothingUntilPrepared) {
    ASSERT_TRUE(write_bytes("A.HEX", OLDER_IMAGE));
    {
        platform::ImageFile file;
        ASSERT_TRUE(file.claim("A.HEX"));
        EXPECT_EQ(read_bytes("A.HEX"), OLDER_IMAGE) << "a claim must not change the contents";
        EXPECT_EQ(entries(), std::set<std::string>{"A.HEX"}) << "a claim makes no temporary file";
#ifndef _WIN32
        platform::ImageFile second;
        EXPECT_FALSE(second.claim("A.HEX"));
        EXPECT_TRUE(second.in_use()) << "a claim alone already holds the file";
#endif
        ASSERT_TRUE(file.prepare());
        EXPECT_EQ(read_bytes("A.HEX"), "");
        EXPECT_EQ(entries(), (std::set<std::string>{"A.HEX", LEFTOVER}));
        ASSERT_TRUE(write_text(file, RECORD));
        ASSERT_TRUE(file.finish());
        EXPECT_EQ(read_bytes("A.HEX"), RECORD);
    }

    // Given up: a file that was there keeps its image, one the claim made
    // goes again.
    ASSERT_TRUE(write_bytes("A.HEX", OLDER_IMAGE));
    for (const char* name : {"A.HEX", "NEW.HEX"}) {
        platform::ImageFile file;
        ASSERT_TRUE(file.claim(name)) << name;
        file.release();
        platform::ImageFile next;
        EXPECT_TRUE(next.claim(name)) << name << ": a released file must be free again";
        next.release();
    }
    EXPECT_EQ(read_bytes("A.HEX"), OLDER_IMAGE);
    EXPECT_EQ(entries(), std::set<std::string>{"A.HEX"}) << "a claim given up must leave no file";

    // A claim never prepared (its run stopped at another file) is emptied
    // by discard().
    platform::ImageFile held;
    ASSERT_TRUE(held.claim("A.HEX"));
    held.discard();
    EXPECT_EQ(read_bytes("A.HEX"), "") << "discard() must empty a claimed file";
}

#ifndef _WIN32

mode_t mode_of(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(ImageFile, ReplacementKeepsThePermissionBits) {
    mode_t previous_umask = ::umask(022);
    struct Case {
        const char* what;
        bool exists;
        mode_t mode;
        mode_t expected;
    } cases[] = {
        {"owner and group only", true, 0640, 0640},
        {"everyone may write", true, 0666, 0666},
        {"executable", true, 0750, 0750},
        {"new file, umask 022", false, 0, 0644},
    };
    for (const Case& c : cases) {
        fs::remove("A.HEX");
        if (c.exists) {
            ASSERT_TRUE(write_bytes("A.HEX", OLDER_IMAGE));
            ASSERT_EQ(::chmod("A.HEX", c.mode), 0);
        }
        platform::ImageFile file;
        ASSERT_TRUE(file.create("A.HEX")) << c.what;
        ASSERT_TRUE(write_text(file, RECORD));
        ASSERT_TRUE(file.finish()) << c.what;
        EXPECT_EQ(mode_of("A.HEX"), c.expected) << c.what;
        EXPECT_EQ(read_bytes("A.HEX"), RECORD) << c.what;
    }
    ::umask(previous_umask);
}

TEST_F(ImageFile, LinkStaysAndTheFileItLeadsToTakesTheImage) {
    struct Case {
        const char* what;
        bool target_exists;
        const char* name;  // what the image file is opened as
    } cases[] = {
        {"a link", true, "A.HEX"},
        {"a link to a link", true, "B.HEX"},
        {"a dangling link", false, "A.HEX"},
    };
    for (const Case& c : cases) {
        fs::remove_all("OUT");
        fs::remove("A.HEX");
        fs::remove("B.HEX");
        fs::create_directory("OUT");
        if (c.target_exists) {
            ASSERT_TRUE(write_bytes("OUT/T.HEX", OLDER_IMAGE));
        }
        fs::create_symlink("OUT/T.HEX", "A.HEX");
        fs::create_symlink("A.HEX", "B.HEX");

        platform::ImageFile file;
        ASSERT_TRUE(file.create(c.name)) << c.what;
        EXPECT_EQ(read_bytes("OUT/T.HEX"), "") << c.what;
        ASSERT_TRUE(write_text(file, RECORD));
        ASSERT_TRUE(file.finish()) << c.what;
        EXPECT_TRUE(fs::is_symlink("A.HEX")) << c.what;
        EXPECT_TRUE(fs::is_symlink("B.HEX")) << c.what;
        EXPECT_EQ(read_bytes("OUT/T.HEX"), RECORD) << c.what;
        EXPECT_EQ(entries("OUT"), std::set<std::string>{"T.HEX"}) << c.what;
        EXPECT_EQ(entries(), (std::set<std::string>{"A.HEX", "B.HEX", "OUT"})) << c.what;
    }
}

// A file of several names (`ln N.HEX burn/chip.hex`) is written in place:
// every name holds an empty file while the records go into the temporary
// file, and the image once it is complete, in the one file they all name.
TEST_F(ImageFile, HardLinkedFileIsWrittenInPlaceUnderEveryName) {
    fs::create_directory("BURN");
    ASSERT_TRUE(write_bytes("A.HEX", OLDER_IMAGE));
    fs::create_hard_link("A.HEX", "BURN/chip.hex");
    struct stat before {};
    ASSERT_EQ(::stat("A.HEX", &before), 0);
    for (bool completed : {true, false}) {
        platform::ImageFile file;
        ASSERT_TRUE(file.create("A.HEX"));
        ASSERT_TRUE(write_text(file, RECORD));
        EXPECT_EQ(read_bytes("BURN/chip.hex"), "") << "the other name kept the earlier image";
        EXPECT_EQ(entries(), (std::set<std::string>{"A.HEX", "BURN", LEFTOVER}));
        if (completed) {
            ASSERT_TRUE(file.finish());
        } else {
            file.discard();
        }
        const std::string image = completed ? RECORD : "";
        EXPECT_EQ(read_bytes("A.HEX"), image) << completed;
        EXPECT_EQ(read_bytes("BURN/chip.hex"), image) << completed;
        struct stat after {};
        ASSERT_EQ(::stat("BURN/chip.hex", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not written";
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(entries(), (std::set<std::string>{"A.HEX", "BURN"})) << completed;
    }
}

// Where the temporary file cannot be made, here since a directory that
// cannot be removed holds its name, the records go straight into the file,
// which may be written; what is under the temporary name is left alone.
TEST_F(ImageFile, NameTheTemporaryFileCannotTakeIsWrittenInPlace) {
    fs::create_directory(LEFTOVER);
    ASSERT_TRUE(write_bytes(LEFTOVER + "/KEPT", "not the run's"));
    for (bool completed : {true, false}) {
        ASSERT_TRUE(write_bytes("A.HEX", OLDER_IMAGE));
        platform::ImageFile file;
        ASSERT_TRUE(file.create("A.HEX")) << completed;
        EXPECT_EQ(read_bytes("A.HEX"), "");
        ASSERT_TRUE(write_text(file, RECORD));
        if (completed) {
            ASSERT_TRUE(file.finish());
        } else {
            file.discard();
        }
        EXPECT_EQ(read_bytes("A.HEX"), completed ? RECORD : "") << completed;
        EXPECT_EQ(entries(), (std::set<std::string>{"A.HEX", LEFTOVER})) << completed;
        EXPECT_EQ(entries(LEFTOVER), std::set<std::string>{"KEPT"}) << completed;
        EXPECT_EQ(read_bytes(LEFTOVER + "/KEPT"), "not the run's") << completed;
    }
}

// A FIFO is written in place, and held as a file is: a second writer is
// refused, so that its records never mix with the first one's in the reader.
TEST_F(ImageFile, FifoIsWrittenInPlaceByOneWriterAtATime) {
    ASSERT_EQ(::mkfifo("A.HEX", 0600), 0);
    // A reader, so that opening the FIFO for writing does not wait.
    int reader = ::open("A.HEX", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        platform::ImageFile file;
        ASSERT_TRUE(file.create("A.HEX"));
        platform::ImageFile second;
        EXPECT_FALSE(second.create("A.HEX"));
        EXPECT_TRUE(second.in_use()) << "a second writer of the FIFO must be refused";
        EXPECT_FALSE(write_text(second, ":10000000"));
        ASSERT_TRUE(write_text(file, RECORD));
        ASSERT_TRUE(file.finish());
    }
    char got[64] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), static_cast<ssize_t>(RECORD.size()));
    EXPECT_EQ(std::string(got), RECORD);
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo("A.HEX"));
    EXPECT_EQ(entries(), std::set<std::string>{"A.HEX"});
}

#ifdef __linux__

// What the child of DeviceIsWrittenInPlace found, as its exit status.
enum DeviceOutcome : int {
    IN_PLACE = 0,        // written, and still the device, alone in its directory
    NOT_CLAIMED,         // create() failed
    NOT_WRITTEN,         // write() or finish() failed
    REPLACED,            // the name no longer holds the device
    FILES_LEFT,          // another name appeared beside it
    NO_SAFE_PLACE = 77,  // no private place for a device could be made
};

const char* outcome_text(int outcome) {
    switch (outcome) {
    case NOT_CLAIMED: return "the device could not be claimed";
    case NOT_WRITTEN: return "the device could not be written";
    case REPLACED: return "the name no longer holds the device: it was replaced";
    case FILES_LEFT: return "a file was left beside the device";
    default: return "the child ended otherwise";
    }
}

// In a child of its own: a tmpfs on dir, seen only in a private mount
// namespace, and in it a node of the null device under the name N.HEX,
// written as an image. A fault that replaced the name instead of writing in
// place replaces only that node: no device of the system is ever named.
DeviceOutcome write_private_device(const char* dir, dev_t device) {
    if (::unshare(CLONE_NEWNS) != 0) return NO_SAFE_PLACE;
    // Private first: no mount made here may reach the system's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return NO_SAFE_PLACE;
    if (::mount("tavilorn-test", dir, "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0700,size=64k") != 0)
        return NO_SAFE_PLACE;
    const std::string name = std::string(dir) + "/N.HEX";
    if (::mknod(name.c_str(), S_IFCHR | 0600, device) != 0) return NO_SAFE_PLACE;
    {
        platform::ImageFile file;
        if (!file.create(name.c_str())) return NOT_CLAIMED;
        if (!file.write(RECORD.data(), RECORD.size()) || !file.finish()) return NOT_WRITTEN;
    }
    struct stat after;
    if (::lstat(name.c_str(), &after) != 0 || !S_ISCHR(after.st_mode) || after.st_rdev != device)
        return REPLACED;
    std::error_code ec;
    std::size_t names = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); ++it)
        ++names;
    return names == 1 && !ec ? IN_PLACE : FILES_LEFT;
}

// A device (here the null device) is written in place, never replaced: it
// has no contents to replace. The test needs the rights to make a mount
// namespace and a device (root); without them it is skipped rather than
// run on a device of the system.
TEST_F(ImageFile, DeviceIsWrittenInPlace) {
    struct stat null_device;
    if (::stat("/dev/null", &null_device) != 0 || !S_ISCHR(null_device.st_mode))
        GTEST_SKIP() << "no null device to copy";
    ASSERT_TRUE(fs::create_directory("DEV"));
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(write_private_device("DEV", null_device.st_rdev));
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    ASSERT_EQ(waited, child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by a signal";
    int outcome = WEXITSTATUS(status);
    if (outcome == NO_SAFE_PLACE)
        GTEST_SKIP() << "no private mount namespace and device node here (needs root)";
    EXPECT_EQ(outcome, IN_PLACE) << outcome_text(outcome);
    EXPECT_TRUE(fs::is_empty("DEV")) << "the private tmpfs must not be seen outside its child";
}

#endif  // __linux__

TEST_F(ImageFile, SecondClaimOnTheFileIsRefusedAndLeavesItAlone) {
    ASSERT_TRUE(write_bytes("A.HEX", OLDER_IMAGE));
    fs::create_symlink("A.HEX", "LINK.HEX");
    auto first = std::make_unique<platform::ImageFile>();
    ASSERT_TRUE(first->create("A.HEX"));
    ASSERT_FALSE(first->in_use());

    // While the first claim writes, and after its image took the name.
    for (bool finished : {false, true}) {
        if (finished) {
            ASSERT_TRUE(write_text(*first, RECORD));
            ASSERT_TRUE(first->finish());
        }
        std::string before = read_bytes("A.HEX");
        for (const char* name : {"A.HEX", "LINK.HEX"}) {
            platform::ImageFile second;
            EXPECT_FALSE(second.create(name)) << name << ", finished " << finished;
            EXPECT_TRUE(second.in_use()) << name;
            second.discard();
        }
        EXPECT_EQ(read_bytes("A.HEX"), before) << "a refused claim must not touch the file";
        EXPECT_EQ(entries().size(), finished ? 2u : 3u) << "no temporary file of the refused claim";
    }

    // Once the first claim has ended, the file is free again.
    first.reset();
    platform::ImageFile third;
    EXPECT_TRUE(third.create("A.HEX"));
    EXPECT_FALSE(third.in_use());
}

// The temporary file's name never passes the longest name a directory
// takes, even for a link to a target of that length: today's name where it
// fits, a shorter one of fixed form beyond, which a later run still finds as
// the leftover of a killed one.
TEST_F(ImageFile, TemporaryNameFitsBesideALongTargetName) {
    struct Case {
        std::size_t length;  // of the target's name
        bool usual;          // the temporary file is '.', the name and the suffix
    } cases[] = {{16, true}, {234, true}, {235, false}, {255, false}};
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        // A name of multibyte characters: a shortened one must not cut them.
        std::string target(c.length % 2, 'T');
        while (target.size() < c.length) target += "\xC3\xA9";
        ASSERT_TRUE(write_bytes(target, OLDER_IMAGE)) << c.length;
        fs::create_symlink(target, "A.HEX");
        {
            platform::ImageFile file;
            ASSERT_TRUE(file.create("A.HEX")) << c.length;
            std::set<std::string> during = entries();
            during.erase("A.HEX");
            during.erase(target);
            ASSERT_EQ(during.size(), 1u) << c.length;
            const std::string temp = *during.begin();
            EXPECT_LE(temp.size(), platform::NAME_LIMIT) << c.length;
            EXPECT_GT(temp.size(), platform::HOST_PATH_SIZE - 1) << c.length;
            if (c.usual) {
                EXPECT_EQ(temp, "." + target + ".tavilorn-unfinished") << c.length;
            } else {
                EXPECT_EQ(temp.compare(temp.size() - 20, 20, ".tavilorn-unfinished"), 0) << temp;
                // '.', the kept characters, '-', 16 hex digits, the suffix.
                EXPECT_EQ(temp[temp.size() - 37], '-') << temp;
                EXPECT_NE(static_cast<unsigned char>(temp[temp.size() - 38]) & 0xC0, 0xC0u)
                    << c.length << ": a character was cut";
            }
        }
        // A run killed while it wrote leaves its temporary file; the next
        // run on the name finds and removes it.
        std::fflush(nullptr);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::ImageFile killed;
            bool made = killed.create("A.HEX") && killed.write(RECORD.data(), RECORD.size());
            ::_exit(made ? 0 : 1);  // no destructor: the temporary file stays
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.length;
        ASSERT_EQ(entries().size(), 3u) << c.length << ": the killed run left no temporary file";
        platform::ImageFile next;
        ASSERT_TRUE(next.create("A.HEX")) << c.length;
        ASSERT_TRUE(write_text(next, RECORD));
        ASSERT_TRUE(next.finish()) << c.length;
        EXPECT_EQ(read_bytes(target), RECORD) << c.length;
        EXPECT_EQ(entries(), (std::set<std::string>{"A.HEX", target}))
            << c.length << ": the leftover must be found and removed";
    }
}

// A run without a BIN file removes the leftover of a killed run's BIN file
// only where the BIN file is there and free; it never creates one.
TEST_F(ImageFile, LeftoverOfAnotherImageFileGoesOnlyWhenItsFileIsFree) {
    enum class Layout { FREE, NONE, HELD, LINK, DANGLING, DIRECTORY };
    struct Case {
        const char* what;
        Layout layout;
        const char* leftover;
        bool removed;
    } cases[] = {
        {"a free file", Layout::FREE, ".A.BIN.tavilorn-unfinished", true},
        {"no file under the name", Layout::NONE, ".A.BIN.tavilorn-unfinished", false},
        {"a file another run holds", Layout::HELD, ".A.BIN.tavilorn-unfinished", false},
        {"a link elsewhere", Layout::LINK, "OUT/.T.BIN.tavilorn-unfinished", true},
        {"a dangling link", Layout::DANGLING, "OUT/.T.BIN.tavilorn-unfinished", false},
        {"a directory", Layout::DIRECTORY, ".A.BIN.tavilorn-unfinished", false},
    };
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        fs::create_directory("OUT");
        const std::string older = "an older image";
        const char* file = c.layout == Layout::LINK ? "OUT/T.BIN" : "A.BIN";
        switch (c.layout) {
        case Layout::FREE:
        case Layout::HELD: ASSERT_TRUE(write_bytes(file, older)); break;
        case Layout::LINK: ASSERT_TRUE(write_bytes(file, older)); [[fallthrough]];
        case Layout::DANGLING: fs::create_symlink("OUT/T.BIN", "A.BIN"); break;
        case Layout::DIRECTORY: fs::create_directory("A.BIN"); break;
        case Layout::NONE: break;
        }
        int holder = -1;
        if (c.layout == Layout::HELD) {
            holder = ::open("A.BIN", O_RDONLY | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        }
        ASSERT_TRUE(write_bytes(c.leftover, "part of an image"));
        platform::remove_leftover("A.BIN");
        if (holder >= 0) ::close(holder);
        EXPECT_EQ(fs::exists(c.leftover), !c.removed) << c.what;
        if (c.layout == Layout::NONE || c.layout == Layout::DANGLING) {
            EXPECT_FALSE(fs::exists("A.BIN")) << c.what << ": nothing may be created";
            EXPECT_FALSE(fs::exists("OUT/T.BIN")) << c.what << ": nothing may be created";
        } else if (c.layout != Layout::DIRECTORY) {
            EXPECT_EQ(read_bytes(file), older) << c.what;
        }
    }
}

// A process holds as many image files as the host has slots, and a signal
// that ends it empties every one of them, finished or still being written,
// and removes their temporary files. In a child of its own, guarded as the
// tool is; its exit status says what went wrong before the signal.
TEST_F(ImageFile, SignalEmptiesEveryFileOfAFullSlotTable) {
    enum : int { CLAIMED_BEYOND = 1, NOT_CLAIMED = 2, NOT_WRITTEN = 3, NOT_GUARDED = 4 };
    const auto name = [](int i) { return "F" + std::to_string(i) + ".HEX"; };
    for (int i = 0; i < platform::IMAGE_SLOTS; ++i) ASSERT_TRUE(write_bytes(name(i), OLDER_IMAGE));
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!platform::guard_process()) ::_exit(NOT_GUARDED);
        platform::ImageFile files[platform::IMAGE_SLOTS];
        for (int i = 0; i < platform::IMAGE_SLOTS; ++i) {
            if (!files[i].create(name(i).c_str())) ::_exit(NOT_CLAIMED);
            if (!write_text(files[i], RECORD)) ::_exit(NOT_WRITTEN);
            // Every other one finished: its image under the name already.
            if (i % 2 == 0 && !files[i].finish()) ::_exit(NOT_WRITTEN);
        }
        platform::ImageFile beyond;
        if (beyond.claim("BEYOND.HEX") || beyond.in_use()) ::_exit(CLAIMED_BEYOND);
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFEXITED(status))
        << "the child stopped before the signal: " << WEXITSTATUS(status);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    std::set<std::string> expected;
    for (int i = 0; i < platform::IMAGE_SLOTS; ++i) {
        EXPECT_EQ(read_bytes(name(i)), "") << name(i);
        expected.insert(name(i));
    }
    EXPECT_EQ(entries(), expected)
        << "a temporary file was left, or a claim beyond the slots made a file";
}

TEST_F(ImageFile, FailedClaimIsNotInUse) {
    fs::create_directory("DIR.HEX");
    platform::ImageFile file;
    EXPECT_FALSE(file.create("DIR.HEX"));
    EXPECT_FALSE(file.in_use());
    EXPECT_FALSE(write_text(file, RECORD));
    EXPECT_FALSE(file.finish());
    EXPECT_TRUE(fs::is_directory("DIR.HEX"));
}

TEST(StreamSink, RemembersAWriteThatFailed) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full on this host";
    platform::StreamSink sink(full);
    // Buffered: the write itself succeeds, its delivery fails.
    EXPECT_TRUE(sink.write("listing\n", 8));
    EXPECT_FALSE(sink.flush());
    EXPECT_FALSE(sink.flush()) << "a failure found once must stay reported";
    std::fclose(full);
}

#endif  // _WIN32

// Two streams into one file, as `tool > log 2>&1` makes them: whatever the
// buffered one holds goes out before the other one writes.
TEST_F(ImageFile, MessageStreamDeliversTheOtherStreamFirst) {
    std::FILE* out_file = std::fopen("log", "ab");
    std::FILE* err_file = std::fopen("log", "ab");
    ASSERT_NE(out_file, nullptr);
    ASSERT_NE(err_file, nullptr);
    ASSERT_EQ(std::setvbuf(out_file, nullptr, _IOFBF, 4096), 0);
    ASSERT_EQ(std::setvbuf(err_file, nullptr, _IONBF, 0), 0);
    platform::StreamSink out(out_file);
    platform::StreamSink err(err_file, &out);
    EXPECT_TRUE(out.write("banner\n", 7));
    EXPECT_TRUE(err.write("error\n", 6));
    EXPECT_TRUE(out.flush());
    std::fclose(out_file);
    std::fclose(err_file);
    EXPECT_EQ(read_bytes("log"), "banner\nerror\n");
}

}  // namespace
