// Verify: the dump read as Intel HEX or binary, by its name or bytes, and compared byte for byte.
#include "verify.h"

#include <cstdio>
#include <cstring>

#include "bits.h"
#include "chips.h"
#include "diagnostics.h"
#include "names.h"
#include "streams.h"

using platform::OutSink;
using platform::put_text;

namespace {

constexpr unsigned char CTRL_Z = 0x1A;
constexpr unsigned char BYTE_ORDER_MARK[3] = {0xEF, 0xBB, 0xBF};

// ---- The dump as read ------------------------------------------------------------------

void clear_dump(DumpStore& d) {
    std::memset(d.present, 0, sizeof d.present);
    d.length = 0;
    d.far = 0;
    d.far_kept = 0;
    d.top = 0;
}

bool hex_present(const DumpStore& d, std::size_t address) {
    return ((d.present[address / 64] >> (address % 64)) & 1u) != 0;
}

// HEX addresses given from `from` up to DUMP_CAPACITY, each once.
unsigned long long hex_present_from(const DumpStore& d, std::size_t from) {
    unsigned long long n = 0;
    for (std::size_t a = from; a < DUMP_CAPACITY && a % 64 != 0; ++a) n += hex_present(d, a);
    for (std::size_t w = (from + 63) / 64; w < DUMP_CAPACITY / 64; ++w)
        n += bits::popcount(d.present[w]);
    return n;
}

// Inserts the address into the ascending list of the lowest ones, once.
void keep_far(DumpStore& d, unsigned long long address) {
    unsigned at = 0;
    while (at < d.far_kept && d.far_low[at] < address) ++at;
    if (at < d.far_kept && d.far_low[at] == address) return;
    if (at == VERIFY_LIST_LIMIT) return;
    unsigned end = d.far_kept < VERIFY_LIST_LIMIT ? d.far_kept : VERIFY_LIST_LIMIT - 1;
    for (unsigned i = end; i > at; --i) d.far_low[i] = d.far_low[i - 1];
    d.far_low[at] = address;
    if (d.far_kept < VERIFY_LIST_LIMIT) ++d.far_kept;
}

// Takes one byte of a HEX record; false when the address already holds
// other data.
bool place_hex_byte(DumpStore& d, unsigned long long address, std::uint8_t value) {
    if (address + 1 > d.top) d.top = address + 1;
    if (address >= DUMP_CAPACITY) {
        ++d.far;
        keep_far(d, address);
        return true;
    }
    const std::size_t a = static_cast<std::size_t>(address);
    if (hex_present(d, a)) return d.data[a] == value;
    d.data[a] = value;
    d.present[a / 64] |= std::uint64_t{1} << (a % 64);
    return true;
}

// ---- The format -----------------------------------------------------------------------------

// How the bytes are being read.
enum class Reading : std::uint8_t {
    OPEN,    // no extension decided and every byte so far a record character: both ways
    BINARY,  // raw bytes from address 0
    HEX,     // Intel HEX records
};

// The extension of the file's last path part, after its last '.'; "" if none.
const char* extension_of(const char* file) {
    const char* dot = nullptr;
    for (const char* c = file; *c != '\0'; ++c) {
        if (*c == '.') dot = c;
        if (*c == '/' || *c == '\\') dot = nullptr;
    }
    return dot != nullptr ? dot + 1 : "";
}

// The reading the name decides, or OPEN.
Reading reading_by_name(const char* file) {
    static const char* const BINARY_EXTENSIONS[] = {"bin", "rom", "img", "dat"};
    static const char* const HEX_EXTENSIONS[] = {"hex", "ihx", "ihex", "mcs"};
    const char* extension = extension_of(file);
    for (const char* e : BINARY_EXTENSIONS) {
        if (platform::equal_ignoring_case(extension, e)) return Reading::BINARY;
    }
    for (const char* e : HEX_EXTENSIONS) {
        if (platform::equal_ignoring_case(extension, e)) return Reading::HEX;
    }
    return Reading::OPEN;
}

// The value of each byte as a hexadecimal digit, -1 for the others: a
// HEX dump is mostly digits, each looked up once.
struct HexDigits {
    std::int8_t value[256];
    constexpr HexDigits() : value() {
        for (int b = 0; b < 256; ++b) value[b] = -1;
        for (int d = 0; d < 10; ++d) value['0' + d] = static_cast<std::int8_t>(d);
        for (int d = 0; d < 6; ++d) {
            value['A' + d] = static_cast<std::int8_t>(10 + d);
            value['a' + d] = static_cast<std::int8_t>(10 + d);
        }
    }
};
constexpr HexDigits HEX_DIGITS{};

int hex_value(unsigned char b) { return HEX_DIGITS.value[b]; }

using platform::is_blank;
using platform::is_line_end;

// The record characters of an open reading, in their order: the mark, then
// digits, ':', blanks and line ends, then 0x1A padding to the end.
struct ContentScan {
    unsigned mark;     // bytes of a byte-order mark matched at the start
    bool padding;      // a 0x1A has been seen: only 0x1A may follow
    bool any;          // a byte other than blanks, line ends and the mark has been seen
    bool colon_first;  // and the first of them was ':'
};

bool is_record_character(ContentScan& s, std::uint64_t offset, unsigned char b) {
    if (offset < 3) {
        if (s.mark == offset && b == BYTE_ORDER_MARK[offset]) {
            ++s.mark;
            return true;
        }
        if (s.mark != 0) return false;  // a mark cut short
    }
    if (s.padding) return b == CTRL_Z;
    if (b == CTRL_Z) {
        s.padding = true;
        return true;
    }
    if (is_blank(b) || is_line_end(b)) return true;
    if (!s.any) {
        s.any = true;
        s.colon_first = b == ':';
    }
    return b == ':' || hex_value(b) >= 0;
}

// ---- Reading Intel HEX ----------------------------------------------------------------------

// Where a HEX dump's line stands.
enum class HexState : std::uint8_t {
    LINE_START,  // blanks, a line end or ':'
    RECORD,      // hexadecimal digits; a blank or line end ends the record
    TRAILING,    // blanks after the record, then the line end
    AFTER_CR,    // a CR: only LF may follow
    PADDING,     // 0x1A bytes to the end of the file
};

constexpr unsigned RECORD_CAPACITY = 255 + 5;  // count, address, type, data, checksum

// The first error of the records is held rather than written: an open
// reading may still turn out to be binary.
struct HexReader {
    DumpStore& dump;
    std::uint64_t offset;  // of the byte being read
    PlaceCounter places;   // told of the line ends only: a dump's reports name no column
    HexState state;
    unsigned mark;  // bytes of a byte-order mark read at the start
    bool ended;     // the end record has been read
    bool failed;    // an error has been found: the records are read no further
    unsigned error_line;
    char error[96];
    std::uint8_t record[RECORD_CAPACITY];
    unsigned record_bytes;    // bytes of the record so far, stored or not
    int high_nibble;          // the first digit of a byte, -1 when none is pending
    unsigned record_line;     // the line of the last record
    unsigned long long base;  // from the last type 02 or 04 record
    bool segmented;           // base is a segment's (type 02): offsets wrap at 64 KiB
};

// The line being read, from 1: every LF ends one (a CR only goes with it).
unsigned line_of(const HexReader& r) { return r.places.next.line; }

void hex_error(HexReader& r, unsigned line, const char* text) {
    if (r.failed) return;
    r.failed = true;
    r.error_line = line;
    std::snprintf(r.error, sizeof r.error, "error: %s", text);
}

// A data record's bytes into the dump.
void take_data(HexReader& r, unsigned count, unsigned offset) {
    for (unsigned i = 0; i < count; ++i) {
        unsigned long long address =
            r.segmented ? r.base + ((offset + i) & 0xFFFFu) : (r.base + offset + i) & 0xFFFFFFFFull;
        if (!place_hex_byte(r.dump, address, r.record[4 + i])) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%04llX given twice with different data", address);
            return hex_error(r, r.record_line, text);
        }
    }
}

// The base of a type 02 or 04 record.
void take_base(HexReader& r, unsigned type, unsigned count) {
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

bool record_well_formed(HexReader& r) {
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

// A record has ended (at a blank, a line end, padding or the end of the file).
void finish_record(HexReader& r) {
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

void start_record(HexReader& r) {
    r.record_bytes = 0;
    r.high_nibble = -1;
    r.record_line = line_of(r);
    r.state = HexState::RECORD;
}

void record_digit(HexReader& r, int value) {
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
void line_end(HexReader& r, unsigned char b) {
    if (b == '\r') {
        r.state = HexState::AFTER_CR;
    } else {
        r.places.count(b);
        r.state = HexState::LINE_START;
    }
}

void unexpected(HexReader& r, unsigned char b, const char* where) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %s", unexpected_character(b).text, where);
    hex_error(r, line_of(r), text);
}

// A blank, a line end or the padding where a record may end or start.
void between_records(HexReader& r, unsigned char b) {
    if (b == CTRL_Z) {
        r.state = HexState::PADDING;
    } else if (is_line_end(b)) {
        line_end(r, b);
    }
}

// The first three bytes may be a byte-order mark: true when b is one of
// its bytes, or cuts it short (an error), and is taken.
bool took_mark(HexReader& r, unsigned char b) {
    if (r.offset >= 3) return false;
    if (r.mark == r.offset && b == BYTE_ORDER_MARK[r.offset]) {
        ++r.mark;
        return true;
    }
    if (r.mark == 0) return false;
    hex_error(r, 1, "byte-order mark cut short");
    return true;
}

void hex_byte(HexReader& r, unsigned char b) {
    if (took_mark(r, b)) return;
    switch (r.state) {
    case HexState::LINE_START:
        if (is_blank(b) || is_line_end(b) || b == CTRL_Z) return between_records(r, b);
        if (r.ended) return hex_error(r, line_of(r), "data after the end record");
        if (b == ':') return start_record(r);
        return unexpected(r, b, "where a record should start");
    case HexState::RECORD: {
        const int value = hex_value(b);
        if (value >= 0) return record_digit(r, value);
        if (!is_blank(b) && !is_line_end(b) && b != CTRL_Z) {
            return unexpected(r, b, "in a record");
        }
        finish_record(r);
        r.state = HexState::TRAILING;
        return between_records(r, b);
    }
    case HexState::TRAILING:
        if (is_blank(b) || is_line_end(b) || b == CTRL_Z) return between_records(r, b);
        return unexpected(r, b, "after the record");
    case HexState::AFTER_CR:
        if (b == '\n') return line_end(r, b);
        return hex_error(r, line_of(r), "CR without LF");
    case HexState::PADDING:
        if (b == CTRL_Z) return;
        return unexpected(r, b, "after the 0x1A padding");
    }
}

// The end of the data: a HEX dump's last record may lack its line end, but
// not the end record.
void finish_hex(HexReader& r) {
    if (r.failed) return;
    if (r.state == HexState::RECORD) finish_record(r);
    if (r.state == HexState::AFTER_CR) hex_error(r, line_of(r), "CR without LF");
    if (!r.ended) hex_error(r, r.record_line, "the file ends without an end record");
}

// ---- Reading the whole dump -----------------------------------------------------------------

struct Reader {
    DumpStore& dump;
    Reading reading;
    ContentScan scan;
    HexReader hex;
};

// A byte stored as the binary reading has it.
void take_raw(DumpStore& d, unsigned char b) {
    if (d.length < DUMP_CAPACITY) d.raw[d.length] = b;
}

void take_byte(Reader& r, unsigned char b) {
    DumpStore& d = r.dump;
    switch (r.reading) {
    case Reading::OPEN:
        take_raw(d, b);
        if (!is_record_character(r.scan, d.length, b)) {
            r.reading = Reading::BINARY;
        } else if (!r.hex.failed) {
            r.hex.offset = d.length;
            hex_byte(r.hex, b);
        }
        break;
    case Reading::BINARY: take_raw(d, b); break;
    case Reading::HEX:
        r.hex.offset = d.length;
        hex_byte(r.hex, b);
        break;
    }
    ++d.length;
}

// Bytes of a binary reading a block at a time: nothing is looked at.
void take_raw_block(DumpStore& d, const unsigned char* block, std::size_t n) {
    if (d.length < DUMP_CAPACITY) {
        const std::size_t room = static_cast<std::size_t>(DUMP_CAPACITY - d.length);
        std::memcpy(d.raw + d.length, block, n < room ? n : room);
    }
    d.length += n;
}

// The digits that go on a record, the bulk of a HEX dump, as a run: in a
// record no byte-order mark or padding can stand, so the digits are record
// characters of an open reading too. The count taken.
std::size_t take_digits(Reader& r, const unsigned char* block, std::size_t n) {
    std::size_t i = 0;
    for (int value; i < n && (value = hex_value(block[i])) >= 0; ++i) record_digit(r.hex, value);
    if (r.reading == Reading::OPEN) {
        take_raw_block(r.dump, block, i);
    } else {
        r.dump.length += i;
    }
    return i;
}

void take_block(Reader& r, const unsigned char* block, std::size_t n) {
    std::size_t i = 0;
    while (i < n && r.reading != Reading::BINARY) {
        if (!r.hex.failed && r.hex.state == HexState::RECORD) {
            i += take_digits(r, block + i, n - i);
            if (i == n) return;
        }
        take_byte(r, block[i++]);
        if (r.reading == Reading::HEX && r.hex.failed) return;
    }
    take_raw_block(r.dump, block + i, n - i);
}

// Reads the whole dump into the store; false after an error was reported.
bool read_all(platform::ByteSource& source, const char* file, OutSink& err, Reader& r) {
    unsigned char block[4096];
    for (;;) {
        // A byte more than the room, to see whether the dump goes on beyond it.
        const std::uint64_t room = DUMP_READ_LIMIT - r.dump.length;
        const std::size_t asked =
            room < sizeof block ? static_cast<std::size_t>(room) + 1 : sizeof block;
        const long got = source.read(block, asked);
        if (got < 0) {
            put_file_diagnostic(err, file, "error", "cannot be read", FileName::PRINTABLE);
            return false;
        }
        if (got == 0) break;
        const std::size_t n = static_cast<std::size_t>(got);
        take_block(r, block, n < room ? n : static_cast<std::size_t>(room));
        if (r.reading == Reading::HEX && r.hex.failed) break;
        if (n > room) {
            char text[64];
            std::snprintf(text, sizeof text, "longer than %u MiB: read no further",
                          static_cast<unsigned>(DUMP_READ_LIMIT >> 20));
            put_file_diagnostic(err, file, "error", text, FileName::PRINTABLE);
            return false;
        }
    }
    if (r.reading == Reading::OPEN) r.reading = r.scan.colon_first ? Reading::HEX : Reading::BINARY;
    if (r.reading == Reading::BINARY) return true;
    finish_hex(r.hex);
    if (!r.hex.failed) return true;
    put_line_diagnostic(err, file, r.hex.error_line, r.hex.error, FileName::PRINTABLE);
    return false;
}

// Reads the dump into the store: read is false after an error was reported.
DumpRead read_into_store(DumpStore& d, platform::ByteSource& source, const char* file,
                         OutSink& err) {
    clear_dump(d);
    Reader r{d, reading_by_name(file), ContentScan{0, false, false, false},
             HexReader{d,
                       0,
                       PlaceCounter{},
                       HexState::LINE_START,
                       0,
                       false,
                       false,
                       0,
                       {},
                       {},
                       0,
                       -1,
                       1,
                       0,
                       false}};
    DumpRead read{read_all(source, file, err, r), DumpFormat::RAW_BINARY, d.length, d.length, 0};
    if (r.reading == Reading::HEX) {
        read.format = DumpFormat::INTEL_HEX;
        read.size = d.top;
        read.given = hex_present_from(d, 0) + d.far;
    }
    return read;
}

// ---- The comparison -------------------------------------------------------------------------

// The chip as the comparison looks at it: its image by byte address.
struct ChipImage {
    const std::uint8_t* bytes;  // the image
    unsigned size;              // the bytes compared: eprom_size, at most DUMP_CAPACITY
    bool odd_bytes_high;        // a 16-bit part's: the odd bytes are the high bytes of its words
    const char* name;           // as the first line names it
    const NameTable* names;     // a --chip run's declared names, or nullptr
    unsigned first_output;      // the design's number of the chip's O0: 8k or 16k on chip k
    int chip;                   // the chip in a run of several, as the closing line names it;
                                // -1 in a run of one
    unsigned outputs;           // the chip's data lines
};

// The outputs whose bits differ in the byte at address a: O0..O7, or on a
// 16-bit part O8..O15 at an odd address.
std::uint16_t outputs_of(const ChipImage& chip, unsigned a, unsigned differ) {
    const bool high_byte = chip.odd_bytes_high && (a & 1u) != 0;
    return static_cast<std::uint16_t>(high_byte ? differ << 8 : differ);
}

// "O2, O5" for the bits set in outputs, bit n the design's output
// first + n; with names, each named line with its signal beside it, "O0
// (CASRAM), O5".
void name_outputs(std::uint16_t outputs, const NameTable* names, unsigned first, char* text,
                  std::size_t size) {
    std::size_t length = 0;
    text[0] = '\0';
    for (unsigned bit = 0; bit < 16 && length < size; ++bit) {
        if (((outputs >> bit) & 1u) == 0) continue;
        const unsigned n = first + bit;
        const Name* named = names != nullptr ? output_line_name(*names, n) : nullptr;
        const char* separator = length == 0 ? "" : ", ";
        int wrote = named != nullptr
                        ? std::snprintf(text + length, size - length, "%sO%u (%s)", separator, n,
                                        named->text)
                        : std::snprintf(text + length, size - length, "%sO%u", separator, n);
        if (wrote > 0) length += static_cast<std::size_t>(wrote);
    }
}

// Each of O0..O15 with its name and ", ": the longest list of names.
constexpr std::size_t OUTPUT_LIST_CHARS = 16 * (NAME_CHARS + 8);

// The dump as the comparison looks at it, either reading.
struct DumpView {
    const DumpStore& dump;
    bool hex;

    bool present(std::size_t a) const { return hex ? hex_present(dump, a) : a < dump.length; }
    std::uint8_t byte(std::size_t a) const { return hex ? dump.data[a] : dump.raw[a]; }
    const std::uint8_t* bytes() const { return hex ? dump.data : dump.raw; }
    // Bit i: address 64w + i is present.
    std::uint64_t present_word(std::size_t w) const {
        if (hex) return dump.present[w];
        const std::uint64_t first = 64 * static_cast<std::uint64_t>(w);
        if (dump.length >= first + 64) return ~std::uint64_t{0};
        if (dump.length <= first) return 0;
        return (std::uint64_t{1} << (dump.length - first)) - 1;
    }
};

struct Listing {
    OutSink& out;
    unsigned shown;
};

void list_line(Listing& list, const char* line) {
    if (list.shown >= VERIFY_LIST_LIMIT) return;
    put_text(list.out, line);
    ++list.shown;
}

// One address that is missing or differs.
void compare_address(const ChipImage& chip, const DumpView& d, unsigned a, VerifyResult& result,
                     Listing& list) {
    char line[OUTPUT_LIST_CHARS + 96];  // room for every name of O0..O15
    const unsigned expected = chip.bytes[a];
    if (!d.present(a)) {
        ++result.missing;
        if (list.shown >= VERIFY_LIST_LIMIT) return;
        std::snprintf(line, sizeof line, "  0x%04X: missing from the dump, equations 0x%02X\n", a,
                      expected);
        list_line(list, line);
    } else if (d.byte(a) != expected) {
        const std::uint16_t outputs = outputs_of(chip, a, d.byte(a) ^ expected);
        ++result.changed;
        result.changed_outputs = static_cast<std::uint16_t>(result.changed_outputs | outputs);
        if (list.shown >= VERIFY_LIST_LIMIT) return;
        char names[OUTPUT_LIST_CHARS];
        name_outputs(outputs, chip.names, chip.first_output, names, sizeof names);
        std::snprintf(line, sizeof line, "  0x%04X: chip 0x%02X, equations 0x%02X, differs in %s\n",
                      a, d.byte(a), expected, names);
        list_line(list, line);
    }
}

// The chip's addresses 64 at a time: a run of matching bytes is passed
// over whole, and once the list is full the rest are only counted.
void compare_chip(const ChipImage& chip, const DumpView& d, VerifyResult& result, Listing& list) {
    for (unsigned first = 0; first < chip.size; first += 64) {
        const std::uint64_t present = d.present_word(first / 64);
        if (present == ~std::uint64_t{0} &&
            std::memcmp(d.bytes() + first, chip.bytes + first, 64) == 0)
            continue;
        if (list.shown < VERIFY_LIST_LIMIT) {
            for (unsigned a = first; a < first + 64; ++a) compare_address(chip, d, a, result, list);
            continue;
        }
        const std::uint8_t* got = d.bytes() + first;
        const std::uint8_t* wanted = chip.bytes + first;
        for (unsigned i = 0; i < 64; ++i) {
            const unsigned differ = got[i] ^ wanted[i];
            if (((present >> i) & 1u) == 0) {
                ++result.missing;
            } else if (differ != 0) {
                ++result.changed;
                result.changed_outputs = static_cast<std::uint16_t>(
                    result.changed_outputs | outputs_of(chip, first + i, differ));
            }
        }
    }
}

void list_beyond(Listing& list, unsigned long long address) {
    char line[64];
    std::snprintf(line, sizeof line, "  0x%04llX: beyond the chip in the dump\n", address);
    list_line(list, line);
}

// A HEX dump's addresses beyond the chip, lowest first: those stored, then
// those above the store.
void list_hex_beyond(const DumpStore& d, unsigned size, Listing& list) {
    for (std::size_t a = size; a < DUMP_CAPACITY && list.shown < VERIFY_LIST_LIMIT; ++a) {
        if (hex_present(d, a)) list_beyond(list, a);
    }
    for (unsigned i = 0; i < d.far_kept && list.shown < VERIFY_LIST_LIMIT; ++i)
        list_beyond(list, d.far_low[i]);
}

// "  Dump: FILE, raw binary, S bytes; a 2716 holds 2048".
void put_dump_line(OutSink& out, const char* file, const DumpRead& read, unsigned size,
                   const char* chip) {
    put_text(out, "  Dump: ");
    put_printable(out, file);
    char text[128];
    const bool hex = read.format == DumpFormat::INTEL_HEX;
    std::snprintf(text, sizeof text, ", %s, %llu byte%s%s", hex ? "Intel HEX" : "raw binary",
                  static_cast<unsigned long long>(read.given), read.given == 1 ? "" : "s",
                  hex ? " in its records" : "");
    put_text(out, text);
    if (read.given != size) {
        std::snprintf(text, sizeof text, "; a %s holds %u", chip, size);
        put_text(out, text);
    }
    put_text(out, "\n");
}

// "  Verify: ", with "chip 1 (O8..O15): " after it in a run of several
// chips, then how the chip's bytes compare.
void put_closing(OutSink& out, const ChipImage& chip, const VerifyResult& result) {
    char line[192];
    put_text(out, "  Verify: ");
    if (chip.chip >= 0) {
        std::snprintf(line, sizeof line, "chip %d (O%u..O%u): ", chip.chip, chip.first_output,
                      chip.first_output + chip.outputs - 1);
        put_text(out, line);
    }
    const unsigned size = chip.size;
    const unsigned differ = result.changed + result.missing;
    if (differ == 0) {
        std::snprintf(line, sizeof line, "all %u bytes match\n", size);
    } else if (result.changed_outputs == 0) {
        std::snprintf(line, sizeof line, "%u of %u bytes differ\n", differ, size);
    } else {
        char names[96];
        name_outputs(result.changed_outputs, nullptr, chip.first_output, names, sizeof names);
        std::snprintf(line, sizeof line, "%u of %u bytes differ (%s)\n", differ, size, names);
    }
    put_text(out, line);
}

void report(const ChipImage& chip, const DumpStore& d, const DumpRead& read, const char* file,
            VerifyResult& result, OutSink& out) {
    const bool hex = read.format == DumpFormat::INTEL_HEX;
    const unsigned size = chip.size;
    put_dump_line(out, file, read, size, chip.name);
    Listing list{out, 0};
    compare_chip(chip, DumpView{d, hex}, result, list);
    // A binary dump's bytes beyond the chip are its tail, which the first
    // line gives; a HEX dump's may lie anywhere.
    unsigned long long listable = result.changed + result.missing;
    if (hex) {
        result.beyond = hex_present_from(d, size) + d.far;
        listable += result.beyond;
        list_hex_beyond(d, size, list);
    } else {
        result.beyond = d.length > size ? d.length - size : 0;
    }
    if (listable > list.shown) {
        char line[64];
        std::snprintf(line, sizeof line, "  ... and %llu more\n", listable - list.shown);
        put_text(out, line);
    }
    put_closing(out, chip, result);
}

}  // namespace

DumpRead read_dump(DumpStore& store, platform::ByteSource& dump, const char* file,
                   std::uint8_t* bytes, std::size_t capacity, OutSink& err) {
    DumpRead read = read_into_store(store, dump, file, err);
    if (!read.read) return read;
    std::size_t kept = capacity < DUMP_CAPACITY ? capacity : DUMP_CAPACITY;
    if (read.size < kept) kept = static_cast<std::size_t>(read.size);
    const DumpView view{store, read.format == DumpFormat::INTEL_HEX};
    for (std::size_t a = 0; a < kept; ++a) bytes[a] = view.present(a) ? view.byte(a) : ERASED;
    read.kept = kept;
    return read;
}

namespace {

// Chip's dump against its image; chip -1 in a run of one chip.
VerifyResult verify_image(const WorkArea& work, DumpStore& store, platform::ByteSource& dump,
                          const char* file, int chip, platform::Console& console) {
    VerifyResult result{false, DumpFormat::RAW_BINARY, 0, 0, 0, 0, 0};
    const ChipShape shape = chip_shape(work);
    const unsigned index = chip > 0 ? static_cast<unsigned>(chip) : 0u;
    const unsigned size = shape.bytes <= DUMP_CAPACITY ? shape.bytes : DUMP_CAPACITY;
    // The part of --chip named as the table does, a classic type as its
    // type text does.
    // A --chip run's names, where its text declared any, stand beside
    // their lines in the list.
    const NameTable* names = shape.part != nullptr && work.names.count > 0 ? &work.names : nullptr;
    const ChipImage image{work.rom_image + std::size_t{index} * shape.bytes,
                          size,
                          shape.word_bytes == 2,
                          shape.name != nullptr ? shape.name : "chip",
                          names,
                          index * shape.outputs,
                          chip,
                          shape.outputs};
    const DumpRead read = read_into_store(store, dump, file, console.err);
    result.format = read.format;
    result.dump_bytes = read.given;
    if (!read.read) {
        result.dump_error = true;
        return result;
    }
    report(image, store, read, file, result, console.out);
    return result;
}

}  // namespace

VerifyResult verify_dump(const WorkArea& work, DumpStore& store, platform::ByteSource& dump,
                         const char* file, platform::Console& console) {
    return verify_image(work, store, dump, file, -1, console);
}

VerifyResult verify_chip_dump(const WorkArea& work, DumpStore& store, platform::ByteSource& dump,
                              const char* file, unsigned chip, platform::Console& console) {
    return verify_image(work, store, dump, file, static_cast<int>(chip), console);
}

bool split_dump_list(const char* value, DumpList& list) {
    list.count = 0;
    const std::size_t length = std::strlen(value);
    if (length >= DUMP_LIST_CHARS) return false;
    std::memcpy(list.text, value, length + 1);
    char* name = list.text;
    for (;;) {
        if (list.count < CHIP_MOST_COUNT) list.names[list.count] = name;
        ++list.count;
        char* comma = std::strchr(name, ',');
        if (comma == nullptr) return true;
        *comma = '\0';
        name = comma + 1;
    }
}
