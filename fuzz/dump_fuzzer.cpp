// The dump reader and the comparison on arbitrary bytes: the whole input is
// the dump, compared with the image of each of the five chips in turn under
// a name that leaves the format to its bytes, and with the 2716's under a
// binary and a HEX name. Besides crashes it checks that the format is the
// one the rule, written once more here, gives; that the report agrees with
// the result (the first line, the closing line, the count of listed lines,
// the verdict); that a binary dump gives exactly what a plain byte-by-byte
// comparison gives; that reading the same dump again (after the other
// chips) gives the same bytes; that the reader on its own hands out what
// the comparison saw; and that a read failure halfway leaves nothing
// compared.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "harness.h"
#include "streams.h"
#include "support/memory_streams.h"
#include "verify.h"
#include "workarea.h"

namespace {

// The bytes decide, a binary name, a HEX name.
const char* const OPEN_NAME = "d";
const char* const BINARY_NAME = "d.bin";
const char* const HEX_NAME = "d.hex";

WorkArea works[EPROM_TYPE_COUNT];
DumpStore store;  // the dump, read by each comparison and by the reader alone
streams::Capture<1 << 16> out;
streams::Capture<1 << 12> err;
std::uint8_t read_back[DUMP_CAPACITY];

// The image of each chip: even entries of the table an erased chip, odd
// ones the low byte of the address, so that a dump can match either.
std::uint8_t image_byte(std::size_t type, unsigned address) {
    return type % 2 == 0 ? 0xFF : static_cast<std::uint8_t>(address & 0xFFu);
}

void set_up_images() {
    for (std::size_t t = 0; t < EPROM_TYPE_COUNT; ++t) {
        WorkArea& work = works[t];
        initial_settings(work);
        work.eprom_size = EPROM_TYPES[t].size;
        for (unsigned a = 0; a < work.eprom_size; ++a) work.rom_image[a] = image_byte(t, a);
        work.rom_image[work.eprom_size] = IMAGE_GUARD;
    }
}

struct Outcome {
    VerifyResult result;
    std::string out;
    std::string err;
};

Outcome verify(std::size_t type, const char* name, const std::uint8_t* data, std::size_t size,
               std::size_t piece = streams::Source::WHOLE,
               std::size_t fail_at = streams::Source::NEVER) {
    streams::Source source(data, size, piece, fail_at);
    out.clear();
    err.clear();
    platform::Console console{out, err};
    Outcome o{verify_dump(works[type], store, source, name, console), "", ""};
    harness::require(out.complete() && err.complete(), "harness: capture too small");
    o.out = out.text();
    o.err = err.text();
    return o;
}

bool same_result(const VerifyResult& x, const VerifyResult& y) {
    return x.dump_error == y.dump_error && x.format == y.format && x.dump_bytes == y.dump_bytes &&
           x.changed == y.changed && x.missing == y.missing && x.beyond == y.beyond &&
           x.changed_outputs == y.changed_outputs;
}

bool same(const Outcome& a, const Outcome& b) {
    return same_result(a.result, b.result) && a.out == b.out && a.err == b.err;
}

// The format rule, plainly: Intel HEX when every byte is a record character
// (a byte-order mark at the start, hexadecimal digits, ':', blanks, CR, LF,
// then 0x1A to the end) and the first byte other than blanks, line ends and
// the mark is ':'.
bool hex_by_content(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) i = 3;
    bool any = false, colon_first = false, padding = false;
    for (; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (padding || b == 0x1A) {
            if (b != 0x1A) return false;
            padding = true;
            continue;
        }
        if (b == ' ' || b == '\t' || b == '\r' || b == '\n') continue;
        if (!any) colon_first = b == ':';
        any = true;
        const bool digit =
            (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
        if (b != ':' && !digit) return false;
    }
    return colon_first;
}

std::string output_names(std::uint8_t outputs) {
    std::string names;
    for (unsigned n = 0; n < 8; ++n) {
        if (((outputs >> n) & 1u) == 0) continue;
        if (!names.empty()) names += ", ";
        names += "O" + std::to_string(n);
    }
    return names;
}

std::string dump_line(const char* name, const VerifyResult& r, std::size_t type) {
    const EpromType& chip = EPROM_TYPES[type];
    const bool hex = r.format == DumpFormat::INTEL_HEX;
    std::string line = std::string("  Dump: ") + name + (hex ? ", Intel HEX, " : ", raw binary, ") +
                       std::to_string(r.dump_bytes) + (r.dump_bytes == 1 ? " byte" : " bytes") +
                       (hex ? " in its records" : "");
    if (r.dump_bytes != chip.size) {
        line += std::string("; a ") + (chip.text + 1) + " holds " + std::to_string(chip.size);
    }
    return line + "\n";
}

std::string closing_line(const VerifyResult& r, unsigned size) {
    const unsigned differ = r.changed + r.missing;
    if (differ == 0) return "  Verify: all " + std::to_string(size) + " bytes match\n";
    std::string line =
        "  Verify: " + std::to_string(differ) + " of " + std::to_string(size) + " bytes differ";
    if (r.changed_outputs != 0) line += " (" + output_names(r.changed_outputs) + ")";
    return line + "\n";
}

// Holds for every dump: the report and the result tell the same story.
void check_consistent(const Outcome& o, const char* name, std::size_t type) {
    const unsigned size = EPROM_TYPES[type].size;
    const VerifyResult& r = o.result;
    if (r.dump_error) {
        harness::require(o.out.empty(), "report written for a dump with an error");
        harness::require(o.err.compare(0, std::strlen(name) + 1, std::string(name) + ":") == 0,
                         "dump error line without the dump's name");
        harness::require(o.err.find('\n') == o.err.size() - 1, "dump error not one line");
        harness::require(o.err.find(" error: ") != std::string::npos,
                         "dump error line without error:");
        harness::require(!verify_passed(r), "a dump with an error passed");
        return;
    }
    harness::require(o.err.empty(), "standard error written for a dump without error");
    harness::require(r.changed + r.missing <= size, "more differences than chip addresses");
    harness::require((r.changed == 0) == (r.changed_outputs == 0),
                     "changed bytes and changed outputs disagree");
    const std::string first = dump_line(name, r, type);
    harness::require(o.out.compare(0, first.size(), first) == 0,
                     "first line differs from the result");
    const std::string closing = closing_line(r, size);
    harness::require(o.out.size() >= closing.size() &&
                         o.out.compare(o.out.size() - closing.size(), closing.size(), closing) == 0,
                     "closing line differs from the result");
    const bool all_match = closing.compare(0, 14, "  Verify: all ") == 0;
    const bool size_differs = first.find("; a ") != std::string::npos;
    harness::require(verify_passed(r) == (all_match && !size_differs),
                     "verdict differs from the first and the closing line");
    // The listed lines: the lowest differences, ascending, then the rest
    // counted; a HEX dump's bytes beyond the chip among them.
    const bool hex = r.format == DumpFormat::INTEL_HEX;
    const unsigned long long listable = r.changed + r.missing + (hex ? r.beyond : 0);
    const unsigned long long listed = listable < VERIFY_LIST_LIMIT ? listable : VERIFY_LIST_LIMIT;
    std::size_t at = first.size();
    unsigned long long previous = 0;
    for (unsigned long long i = 0; i < listed; ++i) {
        const std::size_t end = o.out.find('\n', at);
        harness::require(end != std::string::npos, "listed line missing");
        unsigned long long address = 0;
        harness::require(std::sscanf(o.out.c_str() + at, "  0x%llX:", &address) == 1,
                         "listed line without an address");
        harness::require(i == 0 || address > previous, "listed addresses not ascending");
        previous = address;
        at = end + 1;
    }
    std::string rest = o.out.substr(at);
    if (listable > listed) {
        const std::string more = "  ... and " + std::to_string(listable - listed) + " more\n";
        harness::require(rest.compare(0, more.size(), more) == 0,
                         "count of the unlisted lines wrong");
        rest = rest.substr(more.size());
    }
    harness::require(rest == closing, "report holds other lines than the list and the closing");
}

// A binary dump: byte a of the input is the chip's byte at a; what the
// input lacks is missing, what it has beyond the chip is beyond and given
// by the first line alone. The whole report, written plainly.
[[clang::no_sanitize("coverage")]] void check_binary(const Outcome& o, const char* name,
                                                     std::size_t type, const std::uint8_t* data,
                                                     std::size_t size) {
    const unsigned chip = EPROM_TYPES[type].size;
    VerifyResult expected{false, DumpFormat::RAW_BINARY, size, 0, 0, 0, 0};
    std::string list;
    unsigned listed = 0;
    char line[96];
    for (unsigned a = 0; a < chip; ++a) {
        const std::uint8_t want = image_byte(type, a);
        const bool lists = listed < VERIFY_LIST_LIMIT;
        if (a >= size) {
            ++expected.missing;
            if (lists) {
                std::snprintf(line, sizeof line,
                              "  0x%04X: missing from the dump, equations 0x%02X\n", a, want);
            }
        } else if (data[a] != want) {
            ++expected.changed;
            const std::uint8_t outputs = static_cast<std::uint8_t>(data[a] ^ want);
            expected.changed_outputs =
                static_cast<std::uint8_t>(expected.changed_outputs | outputs);
            if (lists) {
                std::snprintf(line, sizeof line,
                              "  0x%04X: chip 0x%02X, equations 0x%02X, differs in %s\n", a,
                              data[a], want, output_names(outputs).c_str());
            }
        } else {
            continue;
        }
        if (lists) {
            list += line;
            ++listed;
        }
    }
    expected.beyond = size > chip ? size - chip : 0;
    const unsigned long long differ = expected.changed + expected.missing;
    if (differ > listed) list += "  ... and " + std::to_string(differ - listed) + " more\n";
    list = dump_line(name, expected, type) + list + closing_line(expected, chip);
    const Outcome want{expected, list, ""};
    harness::require(same(o, want), "binary dump: report differs from the plain comparison");
}

// The reader on its own, into a buffer of the largest chip's size: the
// same verdict and format as the comparison, and for a binary dump its
// bytes.
void check_read_dump(const Outcome& o, const char* name, const std::uint8_t* data,
                     std::size_t size) {
    streams::Source source(data, size);
    err.clear();
    const DumpRead read = read_dump(store, source, name, read_back, sizeof read_back, err);
    harness::require(read.read == !o.result.dump_error && err.text() == o.err,
                     "the reader alone differs from the comparison in its errors");
    if (!read.read) return;
    harness::require(read.format == o.result.format && read.given == o.result.dump_bytes,
                     "the reader alone differs from the comparison in what it read");
    const std::size_t kept = read.size < sizeof read_back ? read.size : sizeof read_back;
    harness::require(read.kept == kept, "the reader kept other than the size allows");
    if (read.format == DumpFormat::RAW_BINARY) {
        harness::require(read.size == size && std::memcmp(read_back, data, kept) == 0,
                         "the reader alone gave other bytes than the binary dump's");
    } else {
        harness::require(read.given <= size / 2, "more HEX bytes than the records can hold");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_up_images();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const DumpFormat by_content =
        hex_by_content(data, size) ? DumpFormat::INTEL_HEX : DumpFormat::RAW_BINARY;
    Outcome first;
    for (std::size_t t = 0; t < EPROM_TYPE_COUNT; ++t) {
        const Outcome o = verify(t, OPEN_NAME, data, size);
        check_consistent(o, OPEN_NAME, t);
        harness::require(o.result.format == by_content, "format differs from the rule");
        if (by_content == DumpFormat::RAW_BINARY) check_binary(o, OPEN_NAME, t, data, size);
        if (t == 0) first = o;
    }
    // The dump is held in static buffers, last filled for the largest chip.
    harness::require(same(verify(0, OPEN_NAME, data, size), first),
                     "second reading of the dump differs");
    check_read_dump(first, OPEN_NAME, data, size);
    // A name decides: anything is binary under the one, records under the
    // other, where the bytes that are records read as without the name.
    const Outcome binary = verify(0, BINARY_NAME, data, size);
    check_binary(binary, BINARY_NAME, 0, data, size);
    const Outcome hex = verify(0, HEX_NAME, data, size);
    check_consistent(hex, HEX_NAME, 0);
    harness::require(hex.result.format == DumpFormat::INTEL_HEX, "a HEX name read otherwise");
    if (by_content == DumpFormat::INTEL_HEX) {
        harness::require(same_result(hex.result, first.result),
                         "records read otherwise under a HEX name");
    }
    // Reading fails halfway: nothing is compared. Without an error in the
    // whole dump, none is found in its first half either.
    const Outcome cut = verify(0, OPEN_NAME, data, size, streams::Source::SMALL_PIECES, size / 2);
    harness::require(cut.result.dump_error && cut.out.empty(),
                     "a dump that failed to read was compared");
    if (!first.result.dump_error) {
        harness::require(cut.err == std::string(OPEN_NAME) + ": error: cannot be read\n",
                         "read failure not reported as such");
    }
    check_consistent(cut, OPEN_NAME, 0);
    return 0;
}
