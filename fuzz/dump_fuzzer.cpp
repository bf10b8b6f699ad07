// The dump reader and the comparison on arbitrary bytes: the whole input is
// the dump, compared with the image of each of the five chips in turn.
// Besides crashes it checks that the report agrees with the result (the
// closing line, the count of listed lines, the verdict), that a binary dump
// gives exactly what a plain byte-by-byte comparison gives, that reading the
// same dump again (after the other chips) gives the same bytes, and that a
// read failure halfway leaves nothing compared.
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

const char* const DUMP_NAME = "d.hex";

WorkArea works[EPROM_TYPE_COUNT];
streams::Capture<1 << 16> out;
streams::Capture<1 << 12> err;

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

Outcome verify(std::size_t type, const std::uint8_t* data, std::size_t size,
               std::size_t piece = streams::Source::WHOLE,
               std::size_t fail_at = streams::Source::NEVER) {
    streams::Source source(data, size, piece, fail_at);
    out.clear();
    err.clear();
    platform::Console console{out, err};
    Outcome o{verify_dump(works[type], source, DUMP_NAME, console), "", ""};
    harness::require(out.complete() && err.complete(), "harness: capture too small");
    o.out = out.text();
    o.err = err.text();
    return o;
}

bool same(const Outcome& a, const Outcome& b) {
    const VerifyResult &x = a.result, &y = b.result;
    return x.dump_error == y.dump_error && x.changed == y.changed && x.missing == y.missing &&
           x.beyond == y.beyond && x.changed_outputs == y.changed_outputs && a.out == b.out &&
           a.err == b.err;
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

std::string closing_line(const VerifyResult& r, unsigned size) {
    const unsigned long long differ = r.changed + r.missing + r.beyond;
    if (differ == 0) return "  Verify: all " + std::to_string(size) + " bytes match\n";
    std::string line =
        "  Verify: " + std::to_string(differ) + " of " + std::to_string(size) + " bytes differ";
    if (r.changed_outputs != 0) line += " (" + output_names(r.changed_outputs) + ")";
    return line + "\n";
}

// Holds for every dump: the report and the result tell the same story.
void check_consistent(const Outcome& o, unsigned size) {
    const VerifyResult& r = o.result;
    if (r.dump_error) {
        harness::require(o.out.empty(), "report written for a dump with an error");
        harness::require(
            o.err.compare(0, std::strlen(DUMP_NAME) + 1, std::string(DUMP_NAME) + ":") == 0,
            "dump error line without the dump's name");
        harness::require(o.err.find('\n') == o.err.size() - 1, "dump error not one line");
        harness::require(o.err.find(" error: ") != std::string::npos,
                         "dump error line without error:");
        return;
    }
    harness::require(o.err.empty(), "standard error written for a dump without error");
    harness::require(r.changed + r.missing <= size, "more differences than chip addresses");
    harness::require((r.changed == 0) == (r.changed_outputs == 0),
                     "changed bytes and changed outputs disagree");
    const std::string closing = closing_line(r, size);
    harness::require(o.out.size() >= closing.size() &&
                         o.out.compare(o.out.size() - closing.size(), closing.size(), closing) == 0,
                     "closing line differs from the result");
    const bool all_match = closing.compare(0, 14, "  Verify: all ") == 0;
    harness::require(verify_passed(r) == all_match, "verdict differs from the closing line");
    // The listed lines: the lowest differences, ascending, then the rest counted.
    const unsigned long long differ = r.changed + r.missing + r.beyond;
    const unsigned long long listed = differ < VERIFY_LIST_LIMIT ? differ : VERIFY_LIST_LIMIT;
    std::size_t at = 0;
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
    if (differ > listed) {
        const std::string more = "  ... and " + std::to_string(differ - listed) + " more\n";
        harness::require(rest.compare(0, more.size(), more) == 0,
                         "count of the unlisted lines wrong");
        rest = rest.substr(more.size());
    }
    harness::require(rest == closing, "report holds other lines than the list and the closing");
}

// A binary dump (its first byte other than blanks and line ends is not
// ':'): byte a of the input is the chip's byte at a; what the input lacks
// is missing, what it has beyond the chip is beyond. The whole report,
// written plainly.
bool is_binary(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b == ' ' || b == '\t' || b == '\r' || b == '\n') continue;
        return b != ':';
    }
    return true;
}

[[clang::no_sanitize("coverage")]] void check_binary(const Outcome& o, std::size_t type,
                                                     const std::uint8_t* data, std::size_t size) {
    const unsigned chip = EPROM_TYPES[type].size;
    VerifyResult expected{false, 0, 0, 0, 0};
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
    for (std::size_t a = chip; a < size && listed < VERIFY_LIST_LIMIT; ++a, ++listed) {
        std::snprintf(line, sizeof line, "  0x%04zX: beyond the chip in the dump\n", a);
        list += line;
    }
    const unsigned long long differ = expected.changed + expected.missing + expected.beyond;
    if (differ > listed) list += "  ... and " + std::to_string(differ - listed) + " more\n";
    list += closing_line(expected, chip);
    const Outcome want{expected, list, ""};
    harness::require(same(o, want), "binary dump: report differs from the plain comparison");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_up_images();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool binary = is_binary(data, size);
    Outcome first;
    for (std::size_t t = 0; t < EPROM_TYPE_COUNT; ++t) {
        const Outcome o = verify(t, data, size);
        check_consistent(o, EPROM_TYPES[t].size);
        if (binary) check_binary(o, t, data, size);
        if (t == 0) first = o;
    }
    // The dump is held in static buffers, last filled for the largest chip.
    harness::require(same(verify(0, data, size), first), "second reading of the dump differs");
    // Reading fails halfway: nothing is compared. Without an error in the
    // whole dump, none is found in its first half either.
    const Outcome cut = verify(0, data, size, streams::Source::SMALL_PIECES, size / 2);
    harness::require(cut.result.dump_error && cut.out.empty(),
                     "a dump that failed to read was compared");
    if (!first.result.dump_error) {
        harness::require(cut.err == std::string(DUMP_NAME) + ": error: cannot be read\n",
                         "read failure not reported as such");
    }
    check_consistent(cut, EPROM_TYPES[0].size);
    return 0;
}
