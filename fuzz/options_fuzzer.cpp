// The option pre-pass on an arbitrary command line: the input split at its
// NUL bytes is argv. Besides crashes it checks that the walk accounts for
// every argument exactly once, as a second and plain reading of the rule in
// options.h classifies it, and that take_options accepts, refuses and
// reports exactly as that reading says: on refusal one framed line naming
// the first bad option, then the fatal line; on acceptance nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "address_ranges.h"
#include "chips.h"
#include "harness.h"
#include "messages.h"
#include "options.h"
#include "support/expected_messages.h"
#include "support/memory_streams.h"

namespace {

// Cuts the input in place into static arrays and judges the option code against a model built
// here. classify runs first and fills roles, which the later steps read instead of deciding again
// what an argument is. check_walk then compares the pointers ArgumentWalk hands out with argv, and
// check_take_options compares the outcome of take_options with the Options and message that
// expected_refusal builds. The arrays are not cleared between inputs, so just the entries below
// argc hold for the current one.
constexpr std::size_t MAX_INPUT = 1 << 16;
// One argument starts at the front and one more behind each NUL, so 65536 NUL bytes give 65537
// empty arguments.
constexpr std::size_t MAX_ARGS = MAX_INPUT + 1;

// The extra byte ends the last argument; after a trailing NUL that byte is itself an empty
// argument.
char text[MAX_INPUT + 1];
const char* argv[MAX_ARGS];
streams::Capture<1 << 18> err;

enum class Role : unsigned char { PLAIN, OPTION, VALUE, END_OF_OPTIONS };
Role roles[MAX_ARGS];

// ---- The rule, read plainly --------------------------------------------------------------

struct Known {
    const char* name;
    bool takes_value;
};

constexpr Known KNOWN[] = {
    {"--bin", false},        {"--sum", false},      {"--diag", true},      {"--test", true},
    {"--verify", true},      {"--warn", false},     {"--werror", false},   {"--help", false},
    {"--version", false},    {"--chip", true},      {"--decompile", true}, {"--pla", false},
    {"--pla-shared", false}, {"--dont-care", true}, {"--pins", true},
};

// The option's name: up to its first '=' or its end.
std::string name_of(const char* argument) {
    const char* equals = std::strchr(argument, '=');
    return equals != nullptr ? std::string(argument, equals) : std::string(argument);
}

// The whole name must match, without its value: "--bin=1" finds --bin and is later refused for its
// value, not as unknown.
const Known* known(const char* argument) {
    const std::string name = name_of(argument);
    for (const Known& k : KNOWN) {
        if (name == k.name) return &k;
    }
    return nullptr;
}

void classify(int argc) {
    bool over = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // "/?" anywhere makes an argument plain, even behind "--". An empty or one-character
        // argument is simply unequal to "--" here.
        if (over || a.compare(0, 2, "--") != 0 || a.find("/?") != std::string::npos) {
            roles[i] = Role::PLAIN;
        } else if (a == "--") {
            roles[i] = Role::END_OF_OPTIONS;
            over = true;
        } else {
            roles[i] = Role::OPTION;
            const Known* k = known(argv[i]);
            // The next argument is taken whatever it looks like: in "--test" "--" the second is a
            // value and does not end the options. With nothing following, no VALUE is recorded and
            // value_of gives null.
            if (k != nullptr && k->takes_value && a.find('=') == std::string::npos &&
                i + 1 < argc) {
                roles[++i] = Role::VALUE;
            }
        }
    }
}

// The value of the option at index i: after its first '=', else its
// separate value, else none.
const char* value_of(int argc, int i) {
    // The result points into argv's text and is no copy, which lets check_walk and same_options
    // compare by address.
    const char* equals = std::strchr(argv[i], '=');
    if (equals != nullptr) return equals + 1;
    return i + 1 < argc && roles[i + 1] == Role::VALUE ? argv[i + 1] : nullptr;
}

// The refusal of a --chip value that names no part begins so; the rest of
// its line (what was not understood, the closest parts) chips_test holds.
const std::string UNKNOWN_CHIP = "Unknown chip ";

// --chip's value: "list" in any case asks for the table, anything else
// must name a part, or a count of 2 to 4 and 'x' before one (chips_test
// holds the lookup and the count to their rule).
bool chip_value(const char* value, Options& options) {
    std::string lower = value;
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    options.chip_list = lower == "list";
    if (options.chip_list) {
        options.chip = nullptr;
        return true;
    }
    const ChipChoice choice = find_chips(value);
    options.chip = choice.part;
    options.chip_count = choice.count;
    return options.chip != nullptr;
}

// Beside --decompile only --chip (not --chip=list), --pla and --diag; the
// first other option is named. --pla only beside --decompile.
std::string decompile_refusal(int argc, const Options& options) {
    if (options.decompile_file == nullptr) {
        if (options.pla) return "Option --pla needs --decompile.";
        if (options.pla_shared) return "Option --pla-shared needs --decompile.";
        if (options.pins != nullptr) return framed::PINS_WITHOUT_DECOMPILE;
        return options.dont_care != nullptr ? "Option --dont-care needs --decompile." : "";
    }
    if (options.pla && options.pla_shared)
        return "Option --pla cannot be combined with --pla-shared.";
    if (options.pla && options.pins != nullptr) return framed::PINS_WITH_PLA;
    if (options.pla_shared && options.pins != nullptr)
        return "Option --pins cannot be combined with --pla-shared.";
    for (int i = 0; i < argc; ++i) {
        if (roles[i] != Role::OPTION) continue;
        const std::string name = name_of(argv[i]);
        if (name == "--chip" && options.chip_list) {
            return "Option --decompile cannot be combined with --chip=list.";
        }
        if (name == "--decompile" || name == "--chip" || name == "--pla" || name == "--diag" ||
            name == "--pla-shared" || name == "--dont-care" || name == "--pins")
            continue;
        return "Option --decompile cannot be combined with " + name + ".";
    }
    return "";
}

// What take_options must write for these options: "" when they are all
// valid, else the framed message about the first bad one. Fills options.
std::string expected_refusal(int argc, Options& options) {
    for (int i = 0; i < argc; ++i) {
        if (roles[i] != Role::OPTION) continue;
        const Known* k = known(argv[i]);
        const char* value = value_of(argc, i);
        const std::string name = name_of(argv[i]);
        if (k == nullptr) return "Unknown option " + name + ".";
        if (!k->takes_value && value != nullptr) return "Option " + name + " takes no value.";
        if (k->takes_value && (value == nullptr || *value == '\0')) {
            return "Option " + name + " needs a value.";
        }
        if (name == "--bin") options.bin = true;
        if (name == "--sum") options.sum = true;
        if (name == "--warn") options.warn = true;
        if (name == "--werror") options.warn = options.werror = true;
        if (name == "--help") options.help = !options.version;
        if (name == "--version") options.version = !options.help;
        if (name == "--pla") {
            // A flag that changes the mode's output is refused twice, as
            // --decompile is; --bin and the like may repeat.
            if (options.pla) return "Option --pla given twice.";
            options.pla = true;
        }
        if (name == "--pla-shared") {
            if (options.pla_shared) return "Option --pla-shared given twice.";
            options.pla_shared = true;
        }
        const char** field = name == "--test"        ? &options.test_file
                             : name == "--verify"    ? &options.verify_file
                             : name == "--chip"      ? &options.chip_name
                             : name == "--decompile" ? &options.decompile_file
                             : name == "--dont-care" ? &options.dont_care
                             : name == "--pins"      ? &options.pins
                                                     : nullptr;
        if (field != nullptr) {
            if (*field != nullptr) return "Option " + name + " given twice.";
            *field = value;
        }
        if (name == "--chip" && !chip_value(value, options)) return UNKNOWN_CHIP;
        // The ranges' own grammar is address_ranges_test's to hold.
        if (name == "--dont-care" && !address_ranges::read_ranges(value, nullptr)) {
            return std::string(framed::DONT_CARE_RANGES) + value + ".";
        }
        if (name == "--diag") {
            if (std::strcmp(value, "plain") == 0) {
                options.diag = DiagStyle::PLAIN;
            } else if (std::strcmp(value, "gnu") == 0) {
                options.diag = DiagStyle::GNU;
            } else {
                return std::string("Option --diag takes plain or gnu, not ") + value + ".";
            }
        }
    }
    return decompile_refusal(argc, options);
}

// ---- The walk against it -------------------------------------------------------------------

int index_of(int argc, const char* argument) {
    // Compares addresses, not text, since equal arguments such as "--bin" "--bin" must be told
    // apart.
    for (int i = 0; i < argc; ++i) {
        if (argv[i] == argument) return i;
    }
    harness::fail("the walk returned a pointer that is no argument");
}

void check_walk(int argc) {
    static unsigned char seen[MAX_ARGS];
    // Clearing argc entries is enough, as no index from argc on is used.
    std::memset(seen, 0, static_cast<std::size_t>(argc));
    ArgumentWalk plain(argc, argv);
    int last = -1;
    for (const char* a = plain.next_plain(); a != nullptr; a = plain.next_plain()) {
        const int i = index_of(argc, a);
        harness::require(i > last, "next_plain out of order");
        harness::require(roles[i] == Role::PLAIN, "next_plain returned what is no plain argument");
        ++seen[i];
        last = i;
    }
    // A fresh walk, so the options are read from the start, independently of the plain arguments
    // taken above.
    ArgumentWalk walk(argc, argv);
    const char* option;
    const char* value;
    last = -1;
    while (walk.next_option(option, value)) {
        const int i = index_of(argc, option);
        harness::require(i > last, "next_option out of order");
        harness::require(roles[i] == Role::OPTION, "next_option returned what is no option");
        harness::require(value == value_of(argc, i), "next_option gave the wrong value");
        ++seen[i];
        // Counts a separate value as taken. With "--test=x" the value lies inside the option's own
        // argument and equals no argv entry, so the next argument stays uncounted.
        if (i + 1 < argc && value == argv[i + 1]) ++seen[i + 1];
        last = i;
    }
    int unseen = 0;
    for (int i = 0; i < argc; ++i) {
        harness::require(seen[i] <= 1, "an argument taken twice by the walk");
        if (seen[i] == 0) {
            harness::require(roles[i] == Role::END_OF_OPTIONS,
                             "an argument neither plain, an option nor a value");
            ++unseen;
        }
    }
    // classify makes everything behind the first ending "--" plain, so one argument at most may
    // stay untaken.
    harness::require(unseen <= 1, "more than one \"--\" ended the options");
}

bool same_options(const Options& a, const Options& b) {
    return a.help == b.help && a.version == b.version && a.bin == b.bin && a.sum == b.sum &&
           a.diag == b.diag && a.test_file == b.test_file && a.verify_file == b.verify_file &&
           a.warn == b.warn && a.werror == b.werror && a.chip_name == b.chip_name &&
           a.chip == b.chip && a.chip_list == b.chip_list && a.decompile_file == b.decompile_file &&
           a.pla == b.pla && a.pla_shared == b.pla_shared && a.dont_care == b.dont_care &&
           a.pins == b.pins && a.chip_count == b.chip_count;
}

// One framed line naming the value, shown printable: no byte of it sent
// raw that a terminal would act on.
void check_unknown_chip() {
    const std::string text = err.text();
    const std::string open = "  ###   " + UNKNOWN_CHIP;
    const std::string close = "  ###\n" + expected::FATAL;
    harness::require(text.size() > open.size() + close.size() &&
                         text.compare(0, open.size(), open) == 0 &&
                         text.compare(text.size() - close.size(), close.size(), close) == 0,
                     "an unknown chip's refusal is not its framed line and the fatal line");
    for (std::size_t i = 0; i + close.size() < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        harness::require(byte >= 0x20 && byte < 0x7F, "an unknown chip's name shown raw");
    }
}

void check_take_options(int argc) {
    Options expected;
    const std::string refusal = expected_refusal(argc, expected);
    Options options;
    err.clear();
    const bool taken = take_options(argc, argv, options, err);
    harness::require(err.complete(), "harness: standard error capture too small");
    if (refusal.empty()) {
        harness::require(taken, "take_options refused valid options");
        harness::require(err.size() == 0, "take_options wrote on accepting");
        harness::require(same_options(options, expected), "take_options set other options");
        return;
    }
    harness::require(!taken, "take_options accepted a bad option");
    if (refusal == UNKNOWN_CHIP) {
        check_unknown_chip();
        return;
    }
    const std::string framed = "  ###   " + refusal + "  ###\n";
    harness::require(
        err.text() == framed + expected::FATAL,
        "refusal is not the framed line about the first bad option and the fatal line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > MAX_INPUT) return 0;
    std::memcpy(text, data, size);
    text[size] = '\0';
    int argc = 0;
    // An empty input means no arguments at all, whereas a single NUL byte means two empty ones.
    if (size > 0) {
        argv[argc++] = text;
        for (std::size_t i = 0; i < size; ++i) {
            if (text[i] == '\0') argv[argc++] = text + i + 1;
        }
    }
    classify(argc);
    check_walk(argc);
    check_take_options(argc);
    return 0;
}
