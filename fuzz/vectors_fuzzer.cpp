// The test-vector reader and check over a fixed image. The first byte picks
// the chip and the image (see README.md); the rest is the vector file, or,
// in the generator's mode, the choices from which a well-formed vector file
// is written here, whose verdict a plain address-by-address evaluation
// gives exactly. Besides crashes it checks that the reports are lines of
// the vector file in file order and agree with the totals, that a file
// without vectors or with a 0x1A before its end never passes, that the
// totals line reads back as the totals, and that checking the same file
// again, after another image of another size, gives the same totals and
// bytes (the image's bit planes are static).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "evaluate.h"
#include "harness.h"
#include "streams.h"
#include "support/memory_streams.h"
#include "translate.h"
#include "vectors.h"
#include "workarea.h"

namespace {

const char* const FILE_NAME = "v.vec";
constexpr std::size_t IMAGES = 4;
constexpr std::size_t NOISE = 3;  // the image that no equation file gave

WorkArea images[EPROM_TYPE_COUNT][IMAGES];
VectorStore store;  // the planes of the image being checked
streams::Capture<1 << 20> err;
streams::Capture<128> totals_out;

// ---- The images ------------------------------------------------------------------------------

// Equation file i for a chip whose highest address line is `top`.
std::string equations(std::size_t i, unsigned top) {
    const std::string high = "A" + std::to_string(top);
    switch (i) {
    case 0: return "O2 = (A3!|A5) ^ !A1\no5 = 0\no7 = a0!a7a9?A2:A3\n";
    case 1:
        return "O0 = A0 & A1\nO1 = A2 | !A3\nO2 = A4 ^ A9\nO3 = A10 ? A5 : A6\nO4 = " + high +
               "\nO6 = " + high + " & A8 | A7\n";
    default: return "; no equations: the erased chip\n";
    }
}

void translate_image(WorkArea& work, const EpromType& type, const std::string& text) {
    initial_settings(work);
    work.line_length = 0;
    work.eprom_size = type.size;
    streams::Source source(text);
    platform::TextReader reader(source);
    streams::Capture<1 << 12> sink;
    platform::Console console{sink, sink};
    harness::require(translate_equations(work, reader, console) == TRANSLATED &&
                         work.error_flags == 0 && compute_rom_image(work, sink) &&
                         work.eprom_size == type.size,
                     "harness: an image's equations do not translate");
}

void noise_image(WorkArea& work, const EpromType& type) {
    initial_settings(work);
    work.eprom_size = type.size;
    std::uint32_t x = 0x9E3779B9u;
    for (unsigned a = 0; a < type.size; ++a) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        work.rom_image[a] = static_cast<std::uint8_t>(x >> 24);
    }
    work.rom_image[type.size] = IMAGE_GUARD;
}

// ---- A check and what holds after every one ------------------------------------------------

struct Checked {
    VectorTotals totals;
    std::string err;
};

Checked check(const WorkArea& work, const std::uint8_t* text, std::size_t size, std::size_t piece,
              std::size_t fail_at) {
    streams::Source source(text, size, piece, fail_at);
    err.clear();
    Checked c{check_vectors(work, store, source, FILE_NAME, err), ""};
    harness::require(err.complete(), "harness: standard error capture too small");
    c.err = err.text();
    return c;
}

bool same(const Checked& a, const Checked& b) {
    return a.totals.passed == b.totals.passed && a.totals.failed == b.totals.failed &&
           a.totals.errors == b.totals.errors && a.err == b.err;
}

// Every report is one line about a line of the file, in file order, but
// for one error of the whole file that ends them; the error lines are as
// many as the errors, at most one more than the limit, the others as the
// failed vectors.
void check_reports(const Checked& c) {
    const std::string prefix = std::string(FILE_NAME) + ":";
    const std::string file_error = std::string(FILE_NAME) + ": error: ";
    unsigned errors = 0, failures = 0, previous = 0;
    for (std::size_t at = 0; at < c.err.size();) {
        const std::size_t end = c.err.find('\n', at);
        harness::require(end != std::string::npos, "report without its line end");
        const std::string line = c.err.substr(at, end - at);
        harness::require(line.compare(0, prefix.size(), prefix) == 0,
                         "report does not begin with the file name");
        unsigned number = 0, column = 0;
        int used = 0;
        const char* rest = line.c_str() + prefix.size();
        if (line.compare(0, file_error.size(), file_error) == 0) {
            ++errors;
            harness::require(end + 1 == c.err.size(), "an error of the whole file not the last");
            break;
        }
        if (std::sscanf(rest, "%u:%u: error: %n", &number, &column, &used) == 2 && used > 0) {
            ++errors;
            harness::require(column >= 1, "error at column 0");
        } else {
            harness::require(std::sscanf(rest, "%u: O%*u is %n", &number, &used) == 1 && used > 0,
                             "report is neither an error nor a failed vector");
            harness::require(line.find(": error:") == std::string::npos,
                             "failed vector's line reads as an error");
            ++failures;
        }
        harness::require(number >= 1 && number >= previous, "reports not in file order");
        previous = number;
        at = end + 1;
    }
    harness::require(errors == c.totals.errors, "error lines differ from the errors counted");
    harness::require(errors <= VECTOR_ERROR_LIMIT + 1, "more errors reported than the limit");
    harness::require(c.totals.passed + c.totals.failed + c.totals.errors > 0,
                     "a file without vectors passed");
    harness::require(failures == c.totals.failed, "failure lines differ from the failures counted");
}

void check_totals_line(const VectorTotals& totals) {
    totals_out.clear();
    harness::require(put_vector_totals(totals_out, totals), "totals line not written");
    const std::string line = totals_out.text();
    unsigned passed = 0, failed = 0;
    int used = 0;
    harness::require(std::sscanf(line.c_str(), "  Test vectors: %u passed, %u failed\n%n", &passed,
                                 &failed, &used) == 2,
                     "totals line does not read back");
    harness::require(static_cast<std::size_t>(used) == line.size() && line.back() == '\n' &&
                         passed == totals.passed && failed == totals.failed,
                     "totals line differs from the totals");
}

// A 0x1A byte with a byte other than 0x1A after it, anywhere.
bool has_stray_ctrl_z(const std::uint8_t* text, std::size_t size) {
    const void* first = std::memchr(text, 0x1A, size);
    if (first == nullptr) return false;
    for (std::size_t i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(first) - text);
         i < size; ++i) {
        if (text[i] != 0x1A) return true;
    }
    return false;
}

// ---- The generator and the plain evaluation --------------------------------------------------

struct Choices {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    bool more() const { return at < size; }
    unsigned next() { return at < size ? data[at++] : 0u; }
};

struct Claim {
    std::uint16_t input_mask, input_value;
    std::uint8_t output_mask, output_value;
    unsigned order[8];
    unsigned outputs;
};

// N in one of the notations the grammar takes, `width` binary digits at most.
std::string number(unsigned value, unsigned width, unsigned style) {
    char text[40];
    switch (style % 5) {
    case 0: std::snprintf(text, sizeof text, "%u", value); break;
    case 1: std::snprintf(text, sizeof text, "0%u", value); break;  // a leading zero
    case 2: std::snprintf(text, sizeof text, "0x%X", value); break;
    case 3: std::snprintf(text, sizeof text, "0X%x", value); break;
    default: {
        std::string bits = style & 8 ? "0B" : "0b";
        for (unsigned j = width; j-- > 0;) bits += ((value >> j) & 1u) ? '1' : '0';
        return bits;
    }
    }
    return text;
}

std::string blanks(Choices& c) {
    const unsigned b = c.next();
    std::string s(1, b & 1 ? '\t' : ' ');
    if (b & 2) s += ' ';
    return s;
}

// A level for a line: the one it has, or a new one from the choices.
unsigned level_of(std::uint16_t mask, std::uint16_t value, unsigned line, unsigned choice) {
    return ((mask >> line) & 1u) != 0 ? (value >> line) & 1u : choice & 1u;
}

// An input item that agrees with what the vector already fixes.
std::string input_item(Choices& c, Claim& v, const EpromType& type) {
    const unsigned kind = c.next(), lines = type.address_lines;
    const char letter = kind & 0x80 ? 'a' : 'A';
    if (kind % 4 == 3) {  // @N
        unsigned address = (c.next() << 8 | c.next()) & (type.size - 1u);
        for (unsigned line = 0; line < lines; ++line) {
            const unsigned level = level_of(v.input_mask, v.input_value, line, address >> line);
            address = (address & ~(1u << line)) | level << line;
        }
        v.input_mask = static_cast<std::uint16_t>(type.size - 1u);
        v.input_value = static_cast<std::uint16_t>(address);
        return "@" + number(address, lines, kind >> 2);
    }
    const unsigned first = c.next() % lines;
    const unsigned last = kind % 4 == 2 ? c.next() % lines : first;
    const unsigned width = (first > last ? first - last : last - first) + 1;
    const unsigned random = c.next() << 8 | c.next();
    unsigned n = 0;
    for (unsigned j = 0; j < width; ++j) {
        const unsigned line = first > last ? first - j : first + j;
        const unsigned level = level_of(v.input_mask, v.input_value, line, random >> j);
        v.input_mask = static_cast<std::uint16_t>(v.input_mask | 1u << line);
        v.input_value = static_cast<std::uint16_t>((v.input_value & ~(1u << line)) | level << line);
        n = n << 1 | level;
    }
    std::string item = letter + std::to_string(first);
    if (kind % 4 == 2) item += ".." + std::string(1, letter) + std::to_string(last);
    return item + "=" + number(n, width, kind >> 2);
}

// An output item that agrees with the levels already named. Its new levels
// are from the choices, or those of the lowest matching address, so that
// vectors pass as well as fail.
std::string output_item(Choices& c, Claim& v, const WorkArea& work) {
    const unsigned kind = c.next();
    const char letter = kind & 0x80 ? 'o' : 'O';
    const unsigned first = c.next() % 8;
    const unsigned last = kind & 1 ? c.next() % 8 : first;
    const unsigned width = (first > last ? first - last : last - first) + 1;
    const unsigned levels = kind & 0x40 ? work.rom_image[v.input_value] : c.next();
    unsigned n = 0;
    for (unsigned j = 0; j < width; ++j) {
        const unsigned line = first > last ? first - j : first + j;
        const unsigned level = level_of(v.output_mask, v.output_value, line, levels >> line);
        if (((v.output_mask >> line) & 1u) == 0) v.order[v.outputs++] = line;
        v.output_mask = static_cast<std::uint8_t>(v.output_mask | 1u << line);
        v.output_value =
            static_cast<std::uint8_t>((v.output_value & ~(1u << line)) | level << line);
        n = n << 1 | level;
    }
    std::string item = letter + std::to_string(first);
    if (kind & 1) item += ".." + std::string(1, letter) + std::to_string(last);
    return item + "=" + number(n, width, kind >> 1);
}

// The report of a vector, by looking at every address of the chip. Its
// comparisons guide no mutation, so they are left untraced: they would cost
// most of the time of an input.
[[clang::no_sanitize("coverage")]] std::string evaluate_plainly(const WorkArea& work,
                                                                const Claim& v, unsigned number,
                                                                VectorTotals& totals) {
    unsigned matching = 0, failing = 0, first = 0;
    for (unsigned a = 0; a < work.eprom_size; ++a) {
        if ((a & v.input_mask) != v.input_value) continue;
        ++matching;
        if (((work.rom_image[a] ^ v.output_value) & v.output_mask) == 0) continue;
        if (failing++ == 0) first = a;
    }
    if (failing == 0) {
        ++totals.passed;
        return "";
    }
    ++totals.failed;
    const unsigned byte = work.rom_image[first];
    unsigned output = 0;
    for (unsigned k = 0; k < v.outputs; ++k) {
        output = v.order[k];
        if ((((byte ^ v.output_value) >> output) & 1u) != 0) break;
    }
    char line[160];
    std::snprintf(line, sizeof line,
                  "%s:%u: O%u is %u at 0x%04X, expected %u (%u of %u matching addresses fail)\n",
                  FILE_NAME, number, output, (byte >> output) & 1u, first,
                  (v.output_value >> output) & 1u, failing, matching);
    return line;
}

// Writes a well-formed vector file into text from the choices, and what
// checking it must give.
Checked generate(Choices& c, const WorkArea& work, std::string& text) {
    const EpromType& type = *eprom_type_of_size(work.eprom_size);
    static const char* const LINE_ENDS[] = {"\n", "\r\n", "\r", "\n"};
    Checked expected{VectorTotals{0, 0, 0}, ""};
    bool after_cr = false;
    for (unsigned number = 1; number <= 32 && c.more(); ++number) {
        const unsigned shape = c.next();
        std::string line = shape & 0x40 ? blanks(c) : "";
        if (shape % 8 != 0) {  // a vector; else a line of blanks and a comment
            Claim v{0, 0, 0, 0, {}, 0};
            const unsigned inputs = (shape >> 3) % 4, outputs = 1 + (shape >> 5) % 3;
            for (unsigned i = 0; i < inputs; ++i) line += input_item(c, v, type) + blanks(c);
            line += ":";
            for (unsigned i = 0; i < outputs; ++i) line += blanks(c) + output_item(c, v, work);
            expected.err += evaluate_plainly(work, v, number, expected.totals);
        }
        if (shape & 0x80) line += "; a comment: @0x FFFF O9=2";
        // An empty line behind a lone CR would join it into a CR LF.
        if (line.empty() && after_cr) line = " ";
        harness::require(line.size() <= VECTOR_LINE_LIMIT, "harness: generated line too long");
        text += line;
        after_cr = shape % 4 == 2;
        if (c.more()) text += LINE_ENDS[shape % 4];
    }
    if (expected.totals.passed + expected.totals.failed == 0) {
        expected.err += std::string(FILE_NAME) + ": error: no test vectors\n";
        expected.totals.errors = 1;
    }
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (std::size_t t = 0; t < EPROM_TYPE_COUNT; ++t) {
        const EpromType& type = EPROM_TYPES[t];
        for (std::size_t i = 0; i < NOISE; ++i)
            translate_image(images[t][i], type, equations(i, type.address_lines - 1u));
        noise_image(images[t][NOISE], type);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const unsigned mode = size > 0 ? data[0] : 0u;
    const std::uint8_t* rest = size > 0 ? data + 1 : data;
    const std::size_t rest_size = size > 0 ? size - 1 : 0;
    const WorkArea& work = images[(mode & 7u) % EPROM_TYPE_COUNT][(mode >> 3) & 3u];
    // Another image, of another size unless the chip is the smallest.
    const WorkArea& other = &work == &images[0][NOISE] ? images[0][0] : images[0][NOISE];
    const std::size_t piece = mode & 0x80 ? streams::Source::SMALL_PIECES : streams::Source::WHOLE;

    std::string generated;
    Checked expected{};
    const bool generating = (mode & 0x40) != 0;
    if (generating) {
        Choices choices{rest, rest_size, 0};
        expected = generate(choices, work, generated);
        rest = reinterpret_cast<const std::uint8_t*>(generated.data());
    }
    const std::size_t text_size = generating ? generated.size() : rest_size;
    const bool fails = !generating && (mode & 0x20) != 0;
    const std::size_t fail_at = fails ? text_size : streams::Source::NEVER;

    const Checked first = check(work, rest, text_size, piece, fail_at);
    check_reports(first);
    check_totals_line(first.totals);
    if (first.totals.errors == 0) {
        harness::require(first.err.find(": error: ") == std::string::npos,
                         "an error line without an error counted");
    }
    // A 0x1A that anything else follows is an error wherever it stands.
    if (has_stray_ctrl_z(rest, text_size)) {
        harness::require(first.totals.errors > 0, "a 0x1A before the end passed");
    }
    // Only the error limit stops reading before a read failure.
    if (fails && first.totals.errors <= VECTOR_ERROR_LIMIT) {
        const std::string tail = ": error: cannot be read beyond this point\n";
        harness::require(
            first.err.size() >= tail.size() &&
                first.err.compare(first.err.size() - tail.size(), tail.size(), tail) == 0,
            "read failure not the last report");
    }
    if (generating) {
        harness::require(same(first, expected), "verdict differs from the plain evaluation");
    }
    check(other, rest, text_size, piece, fail_at);
    harness::require(same(check(work, rest, text_size, piece, fail_at), first),
                     "second check of the same file differs");
    return 0;
}
