// Verify: a chip read back from the programmer, compared byte for byte with
// the image the equations give. This module owns reading a dump (its
// format decided by its name's extension or else by its bytes: Intel HEX
// or raw binary), its error reports, the comparison and the report of the
// differences. The reader is offered on its own too, for whatever else
// takes a dump in (read_dump).
#pragma once

#include <cstddef>
#include <cstdint>

#include "chips.h"
#include "workarea.h"

namespace platform {
class ByteSource;
class OutSink;
struct Console;
}  // namespace platform

// Most differences listed one by one; the rest are counted.
constexpr unsigned VERIFY_LIST_LIMIT = 20;

// Most bytes of a dump read: a longer one is an error (an endless device
// such as /dev/zero ends here).
constexpr std::uint32_t DUMP_READ_LIMIT = 16u << 20;

// The addresses of a dump that are kept, from 0: those of the largest chip.
// A HEX dump's bytes above them are counted, not kept.
constexpr std::size_t DUMP_CAPACITY = ROM_CAPACITY;

// ---- The dump's store --------------------------------------------------------
// A dump as it is read: both readings are kept while the bytes leave the
// format open, the raw bytes as they came and the HEX records' data. Only
// DUMP_CAPACITY addresses are stored; a HEX dump can name any of 4 GiB, so
// what lies above them is counted, and its lowest addresses kept for the
// list. Filled anew by each reading (read_dump, verify_dump).
struct DumpStore {
    std::uint8_t raw[DUMP_CAPACITY];                // the first bytes: the binary reading
    std::uint8_t data[DUMP_CAPACITY];               // the HEX reading, valid where present
    std::uint64_t present[DUMP_CAPACITY / 64];      // bit a % 64 of word a / 64: HEX gave address a
    std::uint64_t length;                           // bytes read
    unsigned long long far;                         // HEX bytes at DUMP_CAPACITY and up, each time
    unsigned long long far_low[VERIFY_LIST_LIMIT];  // the lowest of them, ascending, each once
    unsigned far_kept;                              // entries in far_low
    unsigned long long top;                         // the highest HEX address + 1, 0 if none
};

// How a dump was read.
enum class DumpFormat : std::uint8_t {
    RAW_BINARY,  // byte a of the file is the chip's byte at address a
    INTEL_HEX,   // records of addresses and data
};

// What reading a dump found.
struct DumpRead {
    bool read;            // read whole and well-formed; false after an error was reported
    DumpFormat format;    // as decided, also after an error of the records; RAW_BINARY
                          // when a read error or the limit came before the bytes decided
    std::uint64_t size;   // raw binary: its length; Intel HEX: its highest address + 1, 0 if none
    std::uint64_t given;  // raw binary: its length; Intel HEX: each address its data records
                          // give, once (at DUMP_CAPACITY and above: each time given)
    std::size_t kept;     // bytes written into the caller's buffer by read_dump
};

// Reads a whole dump and decides its format:
// - by the extension of file, letters in any case: .bin .rom .img .dat raw
//   binary, .hex .ihx .ihex .mcs Intel HEX;
// - otherwise it is Intel HEX when it holds nothing but record characters
//   (hexadecimal digits, ':', blanks, CR, LF; a UTF-8 byte-order mark at
//   its start; 0x1A bytes that run to its end) and the first of them other
//   than blanks, line ends and the mark is ':'; else raw binary.
// Intel HEX: record types 00, 01, 02 and 04 (03 and 05 ignored), every
// checksum checked, LF or CR LF, any record length, an end record required
// and nothing but 0x1A padding after it; an address given twice with other
// data is an error, with the same data harmless. The first malformed record
// is reported as "FILE:LINE: error: TEXT" on err, a read error as "FILE:
// error: cannot be read", a dump longer than DUMP_READ_LIMIT bytes as
// "FILE: error: TEXT"; then read is false and nothing may be taken from
// bytes. Otherwise bytes[a] holds the dump's byte at address a for every a
// below size, capacity and DUMP_CAPACITY (kept says how many); where a HEX
// dump gives no byte, 0xFF, as an erased chip reads. file is the path as
// given. The dump is read into store; nothing is allocated.
DumpRead read_dump(DumpStore& store, platform::ByteSource& dump, const char* file,
                   std::uint8_t* bytes, std::size_t capacity, platform::OutSink& err);

// What comparing the dump with the image found.
struct VerifyResult {
    bool dump_error;                // malformed, unreadable or too long: nothing was compared
    DumpFormat format;              // how the dump was read
    unsigned long long dump_bytes;  // as the report's first line gives them (DumpRead::given)
    unsigned changed;               // chip addresses whose byte differs from the image's
    unsigned missing;               // chip addresses the dump gives no byte for
    unsigned long long beyond;      // bytes the dump gives beyond the chip
    std::uint16_t changed_outputs;  // the outputs that differ among the changed bytes: bit n
                                    // for On, O8..O15 the odd bytes of a 16-bit part
};

// Reads the whole dump as read_dump does and compares it with the first
// eprom_size bytes of rom_image, by byte address whatever the chip (a
// 16-bit part's word at address w is its bytes 2w and 2w + 1, the high
// byte's bits named O8..O15). After an error (on console.err, as above)
// nothing is compared, dump_error is set and console.out gets nothing.
// Otherwise console.out gets the first line, how the dump was read,
//   "  Dump: FILE, raw binary, S bytes" or
//   "  Dump: FILE, Intel HEX, S bytes in its records",
// with "; a 2716 holds 2048" before its line end when S is not the chip's
// size (the part of --chip named as the table does: "; a 27C010 holds
// 131072"); then the lowest VERIFY_LIST_LIMIT differences, one line each, the
// chip's in ascending address order, then the HEX dump's addresses beyond
// the chip, ascending, each once (a binary dump's are its tail, which the
// first line gives):
//   "  0x1F20: chip 0xFB, equations 0xFF, differs in O2, O5"
//   "  0x07FF: missing from the dump, equations 0xFF"
//   "  0x0800: beyond the chip in the dump"
// (in a --chip run whose text declared names, a named line with its
// signal beside it: "differs in O0 (CASRAM), O5")
// then "  ... and N more" when there are more, then the closing line about
// the chip's addresses, "  Verify: all S bytes match" or "  Verify: N of S
// bytes differ (O2, O5)", S the chip's size, N its changed and missing
// addresses, the outputs listed those of the changed bytes (no list when
// none changed). file is the path as given. The dump is read into store;
// nothing is allocated.
VerifyResult verify_dump(const WorkArea& work, DumpStore& store, platform::ByteSource& dump,
                         const char* file, platform::Console& console);

// Compares the dump with chip's image in a run of several chips (chip k's
// image at k * eprom_size in rom_image), as verify_dump does, the outputs
// named as the design numbers them (O9, not chip 1's O1) and the closing
// line naming the chip and its outputs: "  Verify: chip 1 (O8..O15): all
// 2048 bytes match" or "  Verify: chip 1 (O8..O15): 3 of 2048 bytes differ
// (O9)".
VerifyResult verify_chip_dump(const WorkArea& work, DumpStore& store, platform::ByteSource& dump,
                              const char* file, unsigned chip, platform::Console& console);

// The dumps of a run of several chips, --verify=A.bin,B.bin: the value
// split on its commas, one name a chip, in the chips' order. The names are
// kept in text; a value of DUMP_LIST_CHARS characters or more is not split.
constexpr std::size_t DUMP_LIST_CHARS = 4096;
struct DumpList {
    char text[DUMP_LIST_CHARS];
    const char* names[CHIP_MOST_COUNT];  // the first of them
    unsigned count;                      // the names the value holds, all of them counted
};

// Splits value on its commas into list (an empty name counts as one);
// false, with nothing split, when the value is too long to keep.
bool split_dump_list(const char* value, DumpList& list);

// True when the dump is the chip's size and every byte matches: the only
// outcome with exit status 0.
constexpr bool verify_passed(const VerifyResult& result) {
    return !result.dump_error && result.changed == 0 && result.missing == 0 && result.beyond == 0;
}
