// The HEX file goes on to tools we do not write: a programmer's software, or
// a converter to a raw binary. Each example's HEX file, as the tool writes
// it, must turn into exactly the image the tool computed in srecord,
// binutils and Python's intelhex; and the empty HEX file that a failed run
// leaves must not pass for an image. Each tool's test is skipped where the
// tool is not installed (it fails instead under TAVILORN_REQUIRE_TOOLS=1).
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cstdio>
#include <string>
#include <vector>

#include "evaluate.h"
#include "streams.h"
#include "support/examples.h"
#include "support/memory_streams.h"
#include "support/tools.h"
#include "translate.h"
#include "workarea.h"

namespace {

using namespace examples;

// The image as the tool computes it, in this process, before any HEX writing.
std::string computed_image(const ExampleFile& example) {
    static WorkArea work;
    initial_settings(work);
    work.line_length = 0;
    if (*example.arguments != '\0') work.eprom_size = static_cast<std::uint16_t>(example.size);
    std::string path = (examples_dir() / (std::string(example.name) + ".equ")).string();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "";
    platform::FileSource source(file);
    platform::TextReader reader(source);
    platform::NullSink out, err;
    platform::Console console{out, err};
    int translated = translate_equations(work, reader, console);
    std::fclose(file);
    if (translated != TRANSLATED || work.error_flags != 0) return "";
    if (work.eprom_size == EPROM_UNCHOSEN) work.eprom_size = EPROM_DEFAULT;
    if (!compute_rom_image(work, err)) return "";
    return std::string(reinterpret_cast<const char*>(work.rom_image), work.eprom_size);
}

bool installed(const std::string& probe) {
    TempDir dir;
    return run_in(dir.path(), probe) == 0;
}

const char* const PYTHON = "/usr/bin/python3";
const char* const HEX2BIN = "/usr/share/python3-intelhex/hex2bin.py";

bool have_srecord() { return installed("command -v srec_cat && command -v srec_info"); }
bool have_objcopy() { return installed("command -v objcopy"); }
bool have_intelhex() {
    return installed(std::string(PYTHON) + " -c 'import intelhex' && test -f " + HEX2BIN);
}

std::string hex2bin(const std::string& options) {
    return std::string(PYTHON) + " " + HEX2BIN + options;
}

// text with every placeholder replaced by value.
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = 0; (at = text.find(placeholder, at)) != std::string::npos;) {
        text.replace(at, placeholder.size(), value);
        at += value.size();
    }
    return text;
}

// Runs command on the tool's HEX file of every example and compares the
// out.bin it writes with the computed image. In command, HEX stands for the
// HEX file's name, SIZE for the EPROM's size in hexadecimal, BYTES in decimal.
void expect_every_example_converts(const std::string& tool, const std::string& command) {
    for (const ExampleFile& example : example_files()) {
        SCOPED_TRACE(example.name);
        std::string image = computed_image(example);
        ASSERT_EQ(image.size(), example.size);
        TempDir dir;
        ASSERT_EQ(run_tool_on_example(dir.path(), example), 0);
        std::string hex = tool_hex_path(dir.path(), example).filename().string();
        char size[16], bytes[16];
        std::snprintf(size, sizeof size, "0x%zX", example.size);
        std::snprintf(bytes, sizeof bytes, "%zu", example.size);
        std::string line =
            replaced(replaced(replaced(command, "HEX", hex), "SIZE", size), "BYTES", bytes);
        ASSERT_EQ(run_in(dir.path(), line), 0) << tool << ": " << read_bytes(dir.path() / "stderr");
        EXPECT_TRUE(read_bytes(dir.path() / "out.bin") == image) << tool << " image differs";
    }
}

// The HEX file that a run with an equation error leaves: present and empty.
void make_failed_run(const fs::path& dir) {
    ASSERT_TRUE(write_bytes(dir / "bad.equ", "O1 = A1 &\n"));
    ASSERT_EQ(run_in(dir, quoted(TAVILORN_BINARY) + " /2716 bad"), 1);
    ASSERT_TRUE(fs::exists(dir / "BAD.HEX"));
    ASSERT_EQ(fs::file_size(dir / "BAD.HEX"), 0u);
}

TEST(Interop, SrecordReadsEveryExampleAsComputed) {
    SKIP_UNLESS_INSTALLED(have_srecord(), "srecord");
    expect_every_example_converts("srec_cat", "srec_cat HEX -Intel -o out.bin -Binary");
    expect_every_example_converts("srec_cat -fill",
                                  "srec_cat HEX -Intel -fill 0xFF 0 SIZE -o out.bin -Binary");
    for (const ExampleFile& example : example_files()) {
        SCOPED_TRACE(example.name);
        TempDir dir;
        ASSERT_EQ(run_tool_on_example(dir.path(), example), 0);
        std::string hex = tool_hex_path(dir.path(), example).filename().string();
        ASSERT_EQ(run_in(dir.path(), "srec_info " + hex + " -Intel"), 0);
        char range[32];
        std::snprintf(range, sizeof range, "Data:   0000 - %04zX", example.size - 1);
        EXPECT_NE(read_bytes(dir.path() / "stdout").find(range), std::string::npos)
            << read_bytes(dir.path() / "stdout");
    }
}

TEST(Interop, BinutilsReadsEveryExampleAsComputed) {
    SKIP_UNLESS_INSTALLED(have_objcopy(), "objcopy");
    expect_every_example_converts("objcopy", "objcopy -I ihex -O binary HEX out.bin");
}

TEST(Interop, PythonIntelhexReadsEveryExampleAsComputed) {
    SKIP_UNLESS_INSTALLED(have_intelhex(), "python3-intelhex");
    expect_every_example_converts("hex2bin", hex2bin(" HEX out.bin"));
    expect_every_example_converts("hex2bin --size", hex2bin(" --size=BYTES HEX out.bin"));
}

TEST(Interop, SrecordRefusesTheEmptyHexOfAFailedRun) {
    SKIP_UNLESS_INSTALLED(have_srecord(), "srecord");
    TempDir dir;
    make_failed_run(dir.path());
    EXPECT_NE(run_in(dir.path(), "srec_info BAD.HEX -Intel"), 0);
    EXPECT_NE(read_bytes(dir.path() / "stderr").find("file contains no data"), std::string::npos);
    EXPECT_NE(run_in(dir.path(), "srec_cat BAD.HEX -Intel -fill 0xFF 0 0x800 -o out.bin -Binary"),
              0);
    EXPECT_FALSE(fs::exists(dir.path() / "out.bin"));
}

TEST(Interop, BinutilsRefusesTheEmptyHexOfAFailedRun) {
    SKIP_UNLESS_INSTALLED(have_objcopy(), "objcopy");
    TempDir dir;
    make_failed_run(dir.path());
    EXPECT_NE(run_in(dir.path(), "objcopy -I ihex -O binary BAD.HEX out.bin"), 0);
    EXPECT_FALSE(fs::exists(dir.path() / "out.bin"));
}

// hex2bin does not refuse an empty file: it succeeds with an empty binary,
// and given an address range it hands out an erased chip's worth of 0xFF.
// docs/programmer.md tells users to check the size and never to pass a range; this
// test notices if that advice stops being true (or necessary).
TEST(Interop, PythonIntelhexTakesTheEmptyHexOfAFailedRunForNoData) {
    SKIP_UNLESS_INSTALLED(have_intelhex(), "python3-intelhex");
    TempDir dir;
    make_failed_run(dir.path());
    ASSERT_EQ(run_in(dir.path(), hex2bin(" BAD.HEX out.bin")), 0);
    EXPECT_EQ(fs::file_size(dir.path() / "out.bin"), 0u);
    ASSERT_EQ(run_in(dir.path(), hex2bin(" --range=0000:07FF BAD.HEX ranged.bin")), 0);
    EXPECT_EQ(read_bytes(dir.path() / "ranged.bin"), std::string(2048, '\xFF'));
    // With a size instead, it fails.
    EXPECT_NE(run_in(dir.path(), hex2bin(" --size=2048 BAD.HEX sized.bin")), 0);
    EXPECT_FALSE(fs::exists(dir.path() / "sized.bin"));
}

}  // namespace

#endif  // _WIN32
