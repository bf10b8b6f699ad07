// Verify: the dump read as Intel HEX or binary and compared with the image byte for byte.
#include "verify.h"

#include <cstdio>
#include <cstring>

#include "diagnostics.h"
#include "streams.h"
#include "workarea.h"

using platform::OutSink;
using platform::put_text;

namespace {

// ---- The dump as read ------------------------------------------------------------------
// Only the chip's addresses are stored; a HEX dump can name any of 4 GiB,
// so what lies beyond the chip is counted, and its lowest addresses kept for
// the list.
struct Dump {
    unsigned size;                             // the chip's, in bytes
    std::uint8_t bytes[ROM_CAPACITY];          // valid where present
    std::uint64_t present[ROM_CAPACITY / 64];  // bit a % 64 of word a / 64: the dump gave address a
    unsigned long long beyond;                 // bytes given beyond the chip, each time given
    unsigned long long beyond_low[VERIFY_LIST_LIMIT];  // the lowest of them, ascending, each once
    unsigned beyond_kept;                              // entries in beyond_low
    unsigned long long end;  // one past the highest address given, the chip's or beyond
};

Dump dump_image;

void clear_dump(Dump& d, unsigned size) {
    d.size = size;
    std::memset(d.present, 0, sizeof d.present);
    d.beyond = 0;
    d.beyond_kept = 0;
    d.end = 0;
}

bool is_present(const Dump& d, unsigned address) {
    return ((d.present[address / 64] >> (address % 64)) & 1u) != 0;
}

// Inserts the address into the ascending list of the lowest ones, once.
void keep_beyond(Dump& d, unsigned long long address) {
    unsigned at = 0;
    while (at < d.beyond_kept && d.beyond_low[at] < address) ++at;
    if (at < d.beyond_kept && d.beyond_low[at] == address) return;
    if (at == VERIFY_LIST_LIMIT) return;
    unsigned end = d.beyond_kept < VERIFY_LIST_LIMIT ? d.beyond_kept : VERIFY_LIST_LIMIT - 1;
    for (unsigned i = end; i > at; --i) d.beyond_low[i] = d.beyond_low[i - 1];
    d.beyond_low[at] = address;
    if (d.beyond_kept < VERIFY_LIST_LIMIT) ++d.beyond_kept;
}

// Takes one byte of the dump; false when the address already holds other data.
bool place_byte(Dump& d, unsigned long long address, std::uint8_t value) {
    if (address >= d.end) d.end = address + 1;
    if (address >= d.size) {
        ++d.beyond;
        keep_beyond(d, address);
        return true;
    }
    const unsigned a = static_cast<unsigned>(address);
    if (is_present(d, a)) return d.bytes[a] == value;
    d.bytes[a] = value;
    d.present[a / 64] |= std::uint64_t{1} << (a % 64);
    return true;
}

// ---- Reading the dump --------------------------------------------------------------------

// Until the first byte other than blanks and line ends the format is open.
enum class Phase : std::uint8_t {
    LEADING,  // only blanks and line ends so far: stored as binary, lines counted for HEX
    BINARY,   // raw bytes from address 0
    HEX,      // Intel HEX records
};

// Where a HEX dump's line stands.
enum class HexState : std::uint8_t {
    LINE_START,  // blanks, a line end or ':'
    RECORD,      // hexadecimal digits; a blank or line end ends the record
    TRAILING,    // blanks after the record, then the line end
    AFTER_CR,    // a CR: only LF may follow
};

constexpr unsigned RECORD_CAPACITY = 255 + 5;  // count, address, type, data, checksum

struct Reader {
    Dump& dump;
    const char* file;
    OutSink& err;
    Phase phase;
    unsigned long long offset;  // bytes read so far
    PlaceCounter places;        // told of the line ends only: a dump's reports name no column
    unsigned lone_cr_line;      // while LEADING: the first line with a CR without LF, 0 if none
    HexState state;
    bool ended;   // the end record has been read
    bool failed;  // an error has been reported
    std::uint8_t record[RECORD_CAPACITY];
    unsigned record_bytes;    // bytes of the record so far, stored or not
    int high_nibble;          // the first digit of a byte, -1 when none is pending
    unsigned record_line;     // the line of the last record
    unsigned long long base;  // from the last type 02 or 04 record
    bool segmented;           // base is a segment's (type 02): offsets wrap at 64 KiB
};

using platform::is_blank;
using platform::is_line_end;

// The line being read, from 1: every LF ends one (a CR only goes with it).
unsigned line_of(const Reader& r) { return r.places.next.line; }

int hex_value(unsigned char b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    return -1;
}

// "DUMP:LINE: error: TEXT"; the reader stops.
void hex_error(Reader& r, unsigned line, const char* text) {
    char message[96];
    std::snprintf(message, sizeof message, "error: %s", text);
    put_line_diagnostic(r.err, r.file, line, message);
    r.failed = true;
}

// A data record's bytes into the dump.
void take_data(Reader& r, unsigned count, unsigned offset) {
    for (unsigned i = 0; i < count; ++i) {
        unsigned long long address =
            r.segmented ? r.base + ((offset + i) & 0xFFFFu) : (r.base + offset + i) & 0xFFFFFFFFull;
        if (!place_byte(r.dump, address, r.record[4 + i])) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%04llX given twice with different data", address);
            return hex_error(r, r.record_line, text);
        }
    }
}

// The base of a type 02 or 04 record.
void take_base(Reader& r, unsigned type, unsigned count) {
    if (count != 2) {
        char text[64];
        std::snprintf(text, sizeof text, "a type %02X record holds 2 data bytes, not %u", type,
                      count);
        return hex_error(r, r.record_line, text);
    }
    const unsigned long long value =
        static_cast<unsigned long long>(r.record[4]) << 8 | r.record[5];
    r.segmented = type == 0x02;
    r.base = r.segmented ? value << 4 : value << 16;
}

bool record_well_formed(Reader& r) {
    if (r.high_nibble >= 0) {
        hex_error(r, r.record_line, "odd number of hexadecimal digits");
    } else if (r.record_bytes < 5) {
        hex_error(r, r.record_line, "record too short");
    } else if (r.record_bytes != r.record[0] + 5u) {
        hex_error(r, r.record_line, "record length does not match its count");
    } else {
        unsigned sum = 0;
        for (unsigned i = 0; i + 1 < r.record_bytes; ++i) sum += r.record[i];
        const unsigned expected = (0x100u - (sum & 0xFFu)) & 0xFFu;
        const unsigned given = r.record[r.record_bytes - 1];
        if (given == expected) return true;
        char text[64];
        std::snprintf(text, sizeof text, "wrong checksum 0x%02X, expected 0x%02X", given, expected);
        hex_error(r, r.record_line, text);
    }
    return false;
}

// A record has ended (at a blank, a line end or the end of the file).
void finish_record(Reader& r) {
    if (!record_well_formed(r)) return;
    const unsigned count = r.record[0];
    const unsigned type = r.record[3];
    switch (type) {
    case 0x00: return take_data(r, count, static_cast<unsigned>(r.record[1]) << 8 | r.record[2]);
    case 0x01:
        if (count != 0) return hex_error(r, r.record_line, "end record with data");
        r.ended = true;
        return;
    case 0x02:
    case 0x04: return take_base(r, type, count);
    case 0x03:
    case 0x05: return;  // start addresses mean nothing to a ROM
    default: {
        char text[48];
        std::snprintf(text, sizeof text, "unknown record type %02X", type);
        return hex_error(r, r.record_line, text);
    }
    }
}

void start_record(Reader& r) {
    r.record_bytes = 0;
    r.high_nibble = -1;
    r.record_line = line_of(r);
    r.state = HexState::RECORD;
}

void record_digit(Reader& r, int value) {
    if (r.high_nibble < 0) {
        r.high_nibble = value;
        return;
    }
    if (r.record_bytes < RECORD_CAPACITY) {
        r.record[r.record_bytes] = static_cast<std::uint8_t>(r.high_nibble << 4 | value);
    }
    ++r.record_bytes;  // beyond the capacity it can only mismatch the count
    r.high_nibble = -1;
}

// Ends the line a LF ends, or goes on after a CR or a record's last digit.
void line_end(Reader& r, unsigned char b) {
    if (b == '\r') {
        r.state = HexState::AFTER_CR;
    } else {
        r.places.count(b);
        r.state = HexState::LINE_START;
    }
}

void unexpected(Reader& r, unsigned char b, const char* where) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %s", unexpected_character(b).text, where);
    hex_error(r, line_of(r), text);
}

void hex_byte(Reader& r, unsigned char b) {
    switch (r.state) {
    case HexState::LINE_START:
        if (is_blank(b)) return;
        if (is_line_end(b)) return line_end(r, b);
        if (r.ended) return hex_error(r, line_of(r), "data after the end record");
        if (b == ':') return start_record(r);
        return unexpected(r, b, "where a record should start");
    case HexState::RECORD: {
        const int value = hex_value(b);
        if (value >= 0) return record_digit(r, value);
        if (!is_blank(b) && !is_line_end(b)) return unexpected(r, b, "in a record");
        finish_record(r);
        r.state = HexState::TRAILING;
        if (!is_blank(b)) line_end(r, b);
        return;
    }
    case HexState::TRAILING:
        if (is_blank(b)) return;
        if (is_line_end(b)) return line_end(r, b);
        return unexpected(r, b, "after the record");
    case HexState::AFTER_CR:
        if (b == '\n') return line_end(r, b);
        return hex_error(r, line_of(r), "CR without LF");
    }
}

// A byte while the format is still open.
void leading_byte(Reader& r, unsigned char b) {
    if (b == ':') {
        if (r.lone_cr_line != 0) return hex_error(r, r.lone_cr_line, "CR without LF");
        if (r.state == HexState::AFTER_CR) return hex_error(r, line_of(r), "CR without LF");
        clear_dump(r.dump, r.dump.size);  // the blanks before were no data
        r.phase = Phase::HEX;
        r.state = HexState::LINE_START;
        return hex_byte(r, b);
    }
    place_byte(r.dump, r.offset, b);
    if (!is_blank(b) && !is_line_end(b)) {
        r.phase = Phase::BINARY;
        return;
    }
    if (r.state == HexState::AFTER_CR && b != '\n' && r.lone_cr_line == 0)
        r.lone_cr_line = line_of(r);
    r.state = b == '\r' ? HexState::AFTER_CR : HexState::LINE_START;
    if (b == '\n') r.places.count(b);
}

void take_byte(Reader& r, unsigned char b) {
    switch (r.phase) {
    case Phase::LEADING: leading_byte(r, b); break;
    case Phase::BINARY: place_byte(r.dump, r.offset, b); break;
    case Phase::HEX: hex_byte(r, b); break;
    }
    ++r.offset;
}

// The end of the data: a HEX dump's last record may lack its line end, but
// not the end record.
void finish_reading(Reader& r) {
    if (r.phase != Phase::HEX) return;
    if (r.state == HexState::RECORD) finish_record(r);
    if (r.failed) return;
    if (r.state == HexState::AFTER_CR) return hex_error(r, line_of(r), "CR without LF");
    if (!r.ended) hex_error(r, r.record_line, "the file ends without an end record");
}

// Reads the whole dump into dump_image; false after an error was reported.
bool read_dump(platform::ByteSource& source, Reader& r) {
    unsigned char block[4096];
    for (;;) {
        const long got = source.read(block, sizeof block);
        if (got < 0) {
            put_file_diagnostic(r.err, r.file, "error", "cannot be read");
            return false;
        }
        if (got == 0) break;
        for (long i = 0; i < got && !r.failed; ++i) take_byte(r, block[i]);
        if (r.failed) return false;
    }
    finish_reading(r);
    return !r.failed;
}

// ---- The comparison -------------------------------------------------------------------------

// "O2, O5" for the bits set in outputs.
void name_outputs(std::uint8_t outputs, char* text, std::size_t size) {
    std::size_t length = 0;
    text[0] = '\0';
    for (unsigned n = 0; n < 8; ++n) {
        if (((outputs >> n) & 1u) == 0) continue;
        int wrote =
            std::snprintf(text + length, size - length, "%sO%u", length == 0 ? "" : ", ", n);
        if (wrote > 0) length += static_cast<std::size_t>(wrote);
    }
}

struct Listing {
    OutSink& out;
    unsigned shown;
};

void list_line(Listing& list, const char* line) {
    if (list.shown >= VERIFY_LIST_LIMIT) return;
    put_text(list.out, line);
    ++list.shown;
}

void compare_chip(const WorkArea& work, const Dump& d, VerifyResult& result, Listing& list) {
    char line[128];
    for (unsigned a = 0; a < d.size; ++a) {
        const unsigned expected = work.rom_image[a];
        if (!is_present(d, a)) {
            ++result.missing;
            if (list.shown >= VERIFY_LIST_LIMIT) continue;
            std::snprintf(line, sizeof line, "  0x%04X: missing from the dump, equations 0x%02X\n",
                          a, expected);
            list_line(list, line);
        } else if (d.bytes[a] != expected) {
            const std::uint8_t outputs = static_cast<std::uint8_t>(d.bytes[a] ^ expected);
            ++result.changed;
            result.changed_outputs = static_cast<std::uint8_t>(result.changed_outputs | outputs);
            if (list.shown >= VERIFY_LIST_LIMIT) continue;
            char names[48];
            name_outputs(outputs, names, sizeof names);
            std::snprintf(line, sizeof line,
                          "  0x%04X: chip 0x%02X, equations 0x%02X, differs in %s\n", a, d.bytes[a],
                          expected, names);
            list_line(list, line);
        }
    }
}

void put_closing(OutSink& out, const VerifyResult& result, unsigned size) {
    char line[128];
    const unsigned long long differ = result.changed + result.missing + result.beyond;
    if (differ == 0) {
        std::snprintf(line, sizeof line, "  Verify: all %u bytes match\n", size);
    } else if (result.changed_outputs == 0) {
        std::snprintf(line, sizeof line, "  Verify: %llu of %u bytes differ\n", differ, size);
    } else {
        char names[48];
        name_outputs(result.changed_outputs, names, sizeof names);
        std::snprintf(line, sizeof line, "  Verify: %llu of %u bytes differ (%s)\n", differ, size,
                      names);
    }
    put_text(out, line);
}

void report(const WorkArea& work, const Dump& d, VerifyResult& result, OutSink& out) {
    Listing list{out, 0};
    compare_chip(work, d, result, list);
    result.beyond = d.beyond;
    char line[64];
    for (unsigned i = 0; i < d.beyond_kept && list.shown < VERIFY_LIST_LIMIT; ++i) {
        std::snprintf(line, sizeof line, "  0x%04llX: beyond the chip in the dump\n",
                      d.beyond_low[i]);
        list_line(list, line);
    }
    const unsigned long long differ = result.changed + result.missing + result.beyond;
    if (differ > list.shown) {
        std::snprintf(line, sizeof line, "  ... and %llu more\n", differ - list.shown);
        put_text(out, line);
    }
    put_closing(out, result, d.size);
}

// Reads the whole dump into dump_image, room for size bytes; false after
// an error was reported on err.
bool read_dump_image(platform::ByteSource& dump, const char* file, OutSink& err, unsigned size) {
    clear_dump(dump_image, size);
    Reader reader{dump_image, file,
                  err,        Phase::LEADING,
                  0,          PlaceCounter{},
                  0,          HexState::LINE_START,
                  false,      false,
                  {},         0,
                  -1,         1,
                  0,          false};
    return read_dump(dump, reader);
}

}  // namespace

VerifyResult verify_dump(const WorkArea& work, platform::ByteSource& dump, const char* file,
                         platform::Console& console) {
    VerifyResult result{false, 0, 0, 0, 0};
    const unsigned size = work.eprom_size <= ROM_CAPACITY ? work.eprom_size : ROM_CAPACITY;
    if (!read_dump_image(dump, file, console.err, size)) {
        result.dump_error = true;
        return result;
    }
    report(work, dump_image, result, console.out);
    return result;
}

bool read_dump_contents(platform::ByteSource& dump, const char* file, OutSink& err,
                        DumpContents& contents) {
    if (!read_dump_image(dump, file, err, ROM_CAPACITY)) return false;
    for (unsigned a = 0; a < ROM_CAPACITY; ++a) {
        if (!is_present(dump_image, a)) dump_image.bytes[a] = ERASED;
    }
    contents.bytes = dump_image.bytes;
    contents.size = dump_image.end;
    return true;
}
