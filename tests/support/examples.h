// What the example tests share: the list of example designs, a reader of
// Intel HEX written here independently of the tool's writer, and (on POSIX
// hosts) a shell runner for the built tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace examples {

namespace fs = std::filesystem;
using files::read_bytes;
using files::TempDir;
using files::write_bytes;

// One design in examples/: NAME.equ and its expected NAME.hex.
struct ExampleFile {
    const char* name;       // lower case, without extension
    const char* arguments;  // command-line arguments before the name
    std::size_t size;       // bytes of the EPROM the design is for
};

// Every example, with the command line that makes its checked-in HEX file.
// helpex is run as the README's first set-up command runs it.
inline const std::vector<ExampleFile>& example_files() {
    static const std::vector<ExampleFile> files = {
        {"sevenseg", "", 2048}, {"memmap", "", 8192}, {"compare", "", 2048},
        {"decoder", "", 2048},  {"glue", "", 2048},   {"helpex", "/2716", 2048},
    };
    return files;
}

// The examples made for a part of --chip, larger than the classic types:
// the tool regenerates their images and they mean what their designs say,
// as the examples above; their vector files are held to the designs' truth
// tables by the example tests themselves.
inline const std::vector<ExampleFile>& chip_example_files() {
    static const std::vector<ExampleFile> files = {
        {"pladec", "--chip=27C512", 65536},
        {"ucode", "--chip=27C1024", 131072},
    };
    return files;
}

// The examples written in names (the extended language of --chip runs),
// each the design of a classic example, compiled with the part of --chip
// whose image is that example's: the same image, byte for byte.
struct NamedExample {
    ExampleFile file;
    const char* same_as;  // the example of the same design and image
};

inline const std::vector<NamedExample>& named_examples() {
    static const std::vector<NamedExample> examples = {
        {{"pladecn", "--chip=27C512", 65536}, "pladec"},
        {{"sevsegn", "--chip=27C16", 2048}, "sevenseg"},
        {{"ucoden", "--chip=27C1024", 131072}, "ucode"},
    };
    return examples;
}

inline fs::path examples_dir() { return fs::path(TAVILORN_SOURCE_DIR) / "examples"; }

inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads a whole Intel HEX file as a programmer would: records of type 00 and
// one end record 01, each line ':' ... checksum CR LF, nothing after the end
// record, every byte given once. With segments, also extended linear address
// records (type 04, two bytes at address 0000: the upper 16 bits of the
// addresses that follow), as images above 64 KiB have them. Fills image
// (addresses 0 up) and returns an empty string, or returns what is wrong
// with the file.
inline std::string read_intel_hex(const std::string& text, std::vector<std::uint8_t>& image,
                                  bool segments = false) {
    unsigned long upper = 0;  // the address bits above 16 of the data records
    image.clear();
    std::vector<bool> given;
    std::size_t at = 0;
    for (int line = 1;; ++line) {
        std::string where = "line " + std::to_string(line) + ": ";
        if (at >= text.size()) return where + "file ends without an end record";
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return where + "no CR LF at the end of the line";
        std::string record = text.substr(at, end - at);
        at = end + 2;
        if (record.size() < 11 || record[0] != ':' || record.size() % 2 == 0) {
            return where + "not a record";
        }
        std::vector<unsigned> bytes;
        for (std::size_t i = 1; i < record.size(); i += 2) {
            int high = hex_digit(record[i]), low = hex_digit(record[i + 1]);
            if (high < 0 || low < 0) return where + "not a hexadecimal digit";
            bytes.push_back(static_cast<unsigned>(high * 16 + low));
        }
        unsigned count = bytes[0];
        if (bytes.size() != count + 5) return where + "byte count does not match the line";
        unsigned sum = 0;
        for (unsigned b : bytes) sum += b;
        if (sum % 256 != 0) return where + "checksum wrong";
        unsigned long address = upper + bytes[1] * 256ul + bytes[2];
        unsigned type = bytes[3];
        if (type == 1) {
            if (count != 0) return where + "end record with data";
            if (at != text.size()) return where + "bytes after the end record";
            break;
        }
        if (type == 4 && segments) {
            if (count != 2 || bytes[1] != 0 || bytes[2] != 0) return where + "bad type 04 record";
            upper = (bytes[4] * 256ul + bytes[5]) << 16;
            continue;
        }
        if (type != 0) return where + "record type " + std::to_string(type);
        if (image.size() < address + count) {
            image.resize(address + count, 0);
            given.resize(address + count, false);
        }
        for (unsigned i = 0; i < count; ++i) {
            if (given[address + i]) return where + "address given twice";
            given[address + i] = true;
            image[address + i] = static_cast<std::uint8_t>(bytes[4 + i]);
        }
    }
    for (std::size_t a = 0; a < given.size(); ++a) {
        if (!given[a]) return "address " + std::to_string(a) + " missing";
    }
    return "";
}

#ifndef _WIN32

// A path as one word for sh.
inline std::string quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs command with sh in dir, standard output and error into the files
// "stdout" and "stderr" there; returns the exit status, -1 if it did not exit.
inline int run_in(const fs::path& dir, const std::string& command) {
    std::string line = "cd " + quoted(dir.string()) + " && " + command + " >stdout 2>stderr";
    int status = std::system(line.c_str());
    return (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
}

// Runs the built tool on examples/NAME.equ copied into dir (as NAME.equ, so
// the tool finds it ignoring case, and writes NAME.HEX there). Returns the
// exit status.
inline int run_tool_on_example(const fs::path& dir, const ExampleFile& example) {
    fs::copy_file(examples_dir() / (std::string(example.name) + ".equ"),
                  dir / (std::string(example.name) + ".equ"), fs::copy_options::overwrite_existing);
    std::string command = quoted(TAVILORN_BINARY);
    if (*example.arguments != '\0') command += std::string(" ") + example.arguments;
    return run_in(dir, command + " " + example.name);
}

// The HEX file the tool wrote for NAME in dir.
inline fs::path tool_hex_path(const fs::path& dir, const ExampleFile& example) {
    std::string upper = example.name;
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return dir / (upper + ".HEX");
}

#endif  // _WIN32

}  // namespace examples
