// Verify: a chip read back from the programmer, compared byte for byte with
// the image the equations give. This module owns reading the dump (Intel
// HEX, or raw binary when its first byte other than blanks and line ends is
// not ':'), its error reports, the comparison and the report of the
// differences.
#pragma once

#include <cstdint>

namespace platform {
class ByteSource;
class OutSink;
struct Console;
}  // namespace platform

struct WorkArea;

// Most differences listed one by one; the rest are counted.
constexpr unsigned VERIFY_LIST_LIMIT = 20;

// What comparing the dump with the image found.
struct VerifyResult {
    bool dump_error;               // malformed or unreadable: nothing was compared
    unsigned changed;              // chip addresses whose byte differs from the image's
    unsigned missing;              // chip addresses the dump gives no byte for
    unsigned long long beyond;     // bytes the dump gives beyond the chip, each time given
    std::uint8_t changed_outputs;  // the bits that differ among the changed bytes
};

// Reads the whole dump and compares it with the first eprom_size bytes of
// rom_image. A malformed HEX record is reported as "DUMP:LINE: error: TEXT"
// on console.err, a read error as "DUMP: error: cannot be read"; either way
// nothing is compared and dump_error is set. Otherwise console.out gets the
// lowest VERIFY_LIST_LIMIT differences in ascending address order, one line
// each:
//   "  0x1F20: chip 0xFB, equations 0xFF, differs in O2, O5"
//   "  0x07FF: missing from the dump, equations 0xFF"
//   "  0x0800: beyond the chip in the dump"
// then "  ... and N more" when there are more, then the closing line,
// "  Verify: all S bytes match" or "  Verify: N of S bytes differ (O2, O5)",
// where N counts changed, missing and beyond alike and the outputs listed
// are those of the changed bytes (no list when none changed). In a HEX dump
// a chip address given twice with different data is an error, with the same
// data harmless. file is the path as given. Allocates nothing; not
// reentrant (the dump is held in static buffers).
VerifyResult verify_dump(const WorkArea& work, platform::ByteSource& dump, const char* file,
                         platform::Console& console);

// A dump read whole, for --decompile.
struct DumpContents {
    const std::uint8_t* bytes;  // from address 0, ROM_CAPACITY of them; 0xFF where none was given
    unsigned long long size;    // a binary dump's length; a HEX dump's highest address + 1
};

// Reads the whole dump as verify_dump does, with its format rule and its
// error reports on err, into room for the largest part: bytes beyond
// ROM_CAPACITY are counted in size and not kept. False after an error was
// reported. The bytes stay valid until the next reading of a dump (they
// are the static buffer verify_dump uses too).
bool read_dump_contents(platform::ByteSource& dump, const char* file, platform::OutSink& err,
                        DumpContents& contents);

// True when every byte matches: the only outcome with exit status 0.
constexpr bool verify_passed(const VerifyResult& result) {
    return !result.dump_error && result.changed == 0 && result.missing == 0 && result.beyond == 0;
}
