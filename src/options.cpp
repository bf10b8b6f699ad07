// Options: the "--" arguments taken out of the command line, the usage, the version.
#include "options.h"

#include <cstring>

#include "address_ranges.h"
#include "chips.h"
#include "messages.h"
#include "streams.h"

using platform::OutSink;
using platform::put_text;

namespace {

enum class OptionId : unsigned char {
    BIN,
    SUM,
    DIAG,
    TEST,
    VERIFY,
    WARN,
    WERROR,
    CHIP,
    DECOMPILE,
    PLA,
    DONT_CARE,
    PLA_SHARED,
    PINS,
    HELP,
    VERSION
};

struct OptionRow {
    const char* name;  // with its "--"
    OptionId id;
    const char* value_name;  // nullptr for an option without a value
    const char* help;        // one line of the usage
};

// Tag: OPTIONS. The usage below is made from this table; the manual page,
// the README and the completion script (contrib/) list the same options.
constexpr OptionRow OPTION_TABLE[] = {
    {"--bin", OptionId::BIN, nullptr, "also write the image as raw binary, NAME.BIN"},
    {"--sum", OptionId::SUM, nullptr, "show the image's 16-bit sum and CRC-32"},
    {"--diag", OptionId::DIAG, "STYLE", "plain, or gnu: also FILE:LINE:COLUMN: lines"},
    {"--test", OptionId::TEST, "FILE", "check the image against the test vectors in FILE"},
    {"--verify", OptionId::VERIFY, "DUMP", "compare a chip's dump with the image; write no file"},
    {"--warn", OptionId::WARN, nullptr, "warn of what an equation silently does"},
    {"--werror", OptionId::WERROR, nullptr, "as --warn, and any warning fails the run"},
    {"--chip", OptionId::CHIP, "NAME", "make images for NAME or NxNAME; --chip=list names them"},
    {"--decompile", OptionId::DECOMPILE, "DUMP", "write the equations of a chip's dump; no file"},
    {"--pla", OptionId::PLA, nullptr, "with --decompile: the covers in the Berkeley PLA format"},
    {"--dont-care", OptionId::DONT_CARE, "RANGES",
     "with --decompile: addresses whose bytes do not matter"},
    {"--pla-shared", OptionId::PLA_SHARED, nullptr,
     "with --decompile: a PLA whose outputs share products"},
    {"--pins", OptionId::PINS, "FILE", "with --decompile: the equations in the names of FILE"},
    {"--help", OptionId::HELP, nullptr, "show this usage and stop"},
    {"--version", OptionId::VERSION, nullptr, "show the version and stop"},
};

// The version, then the copyright and the licence as GNU programs give them;
// the copyright line is LICENSE's.
constexpr const char* VERSION_TEXT =
    "tavilorn 2.0\n"
    "Copyright (C) 2026 the tavilorn authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr const char* USAGE_HEAD =
    "Usage: tavilorn [OPTION]... [/2716 | /2732 | /2764 | /27128 | /27256] NAME\n"
    "       tavilorn /?\n"
    "\n"
    "Reads the equation file NAME.EQU (or NAME), prints how it reads the\n"
    "equations and writes the EPROM image as NAME.HEX.\n"
    "\n"
    "Options (anywhere on the line; \"--\" ends them):\n";
constexpr std::size_t USAGE_NAME_WIDTH = 20;

// The length of the option's name: up to its '=' or its end.
std::size_t name_length(const char* argument) {
    const char* equals = std::strchr(argument, '=');
    return equals != nullptr ? static_cast<std::size_t>(equals - argument) : std::strlen(argument);
}

const OptionRow* find_option(const char* argument) {
    std::size_t length = name_length(argument);
    for (const OptionRow& row : OPTION_TABLE) {
        if (std::strlen(row.name) == length && std::strncmp(row.name, argument, length) == 0) {
            return &row;
        }
    }
    return nullptr;
}

bool is_option_text(const char* argument) {
    return std::strncmp(argument, "--", 2) == 0 && std::strstr(argument, "/?") == nullptr;
}

// stop_framed's refusal; false, for the checks that end with it.
bool refuse(OutSink& err, const char* before, const char* name, std::size_t name_size,
            const char* after) {
    stop_framed(err, before, name, name_size, after);
    return false;
}

bool refuse(OutSink& err, const char* before, const char* name, const char* after) {
    return refuse(err, before, name, std::strlen(name), after);
}

// A value option met twice would leave one of its files unchecked.
bool set_value(const char*& field, const char* value, const OptionRow& row, OutSink& err) {
    if (field != nullptr) return refuse(err, "Option ", row.name, " given twice.");
    field = value;
    return true;
}

// As --decompile, whose output they choose: one of each of --pla and
// --pla-shared.
bool set_flag(bool& field, const OptionRow& row, OutSink& err) {
    if (field) return refuse(err, "Option ", row.name, " given twice.");
    field = true;
    return true;
}

// --chip=NAME: a part of the table, a count of them (2x28C16), or "list"
// for the table itself.
bool take_chip(const char* value, const OptionRow& row, Options& options, OutSink& err) {
    if (!set_value(options.chip_name, value, row, err)) return false;
    options.chip_list = is_chip_list_request(value);
    if (options.chip_list) return true;
    const ChipChoice choice = find_chips(value);
    options.chip = choice.part;
    options.chip_count = choice.count;
    if (options.chip != nullptr) return true;
    stop_unknown_chip(err, value);
    return false;
}

// --dont-care=RANGES: the ranges must read.
bool take_dont_care(const char* value, const OptionRow& row, Options& options, OutSink& err) {
    if (!set_value(options.dont_care, value, row, err)) return false;
    if (address_ranges::read_ranges(value, nullptr)) return true;
    return refuse(err, framed::DONT_CARE_RANGES, value, ".");
}

bool apply(const OptionRow& row, const char* value, Options& options, OutSink& err) {
    switch (row.id) {
    case OptionId::BIN: options.bin = true; return true;
    case OptionId::SUM: options.sum = true; return true;
    case OptionId::WARN: options.warn = true; return true;
    case OptionId::WERROR: options.warn = options.werror = true; return true;
    case OptionId::HELP: options.help = !options.version; return true;
    case OptionId::VERSION: options.version = !options.help; return true;
    case OptionId::TEST: return set_value(options.test_file, value, row, err);
    case OptionId::VERIFY: return set_value(options.verify_file, value, row, err);
    case OptionId::CHIP: return take_chip(value, row, options, err);
    case OptionId::DECOMPILE: return set_value(options.decompile_file, value, row, err);
    case OptionId::DONT_CARE: return take_dont_care(value, row, options, err);
    case OptionId::PLA: return set_flag(options.pla, row, err);
    case OptionId::PLA_SHARED: return set_flag(options.pla_shared, row, err);
    case OptionId::PINS: return set_value(options.pins, value, row, err);
    case OptionId::DIAG:
        if (std::strcmp(value, "plain") == 0) {
            options.diag = DiagStyle::PLAIN;
        } else if (std::strcmp(value, "gnu") == 0) {
            options.diag = DiagStyle::GNU;
        } else {
            refuse(err, "Option --diag takes plain or gnu, not ", value, ".");
            return false;
        }
        return true;
    }
    return true;
}

}  // namespace

ArgumentWalk::Kind ArgumentWalk::classify(int i, int& value_at) const {
    const char* argument = argv_[i];
    value_at = -1;
    if (options_over_ || !is_option_text(argument)) return Kind::PLAIN;
    if (std::strcmp(argument, "--") == 0) return Kind::END_OF_OPTIONS;
    const OptionRow* row = find_option(argument);
    bool separate =
        row != nullptr && row->value_name != nullptr && std::strchr(argument, '=') == nullptr;
    if (separate && i + 1 < argc_) value_at = i + 1;
    return Kind::OPTION;
}

const char* ArgumentWalk::next_plain() {
    while (next_ < argc_) {
        int i = next_, value_at;
        Kind kind = classify(i, value_at);
        next_ = (value_at >= 0 ? value_at : i) + 1;
        if (kind == Kind::END_OF_OPTIONS) options_over_ = true;
        if (kind == Kind::PLAIN) return argv_[i];
    }
    return nullptr;
}

bool ArgumentWalk::next_option(const char*& option, const char*& value) {
    while (next_ < argc_) {
        int i = next_, value_at;
        Kind kind = classify(i, value_at);
        next_ = (value_at >= 0 ? value_at : i) + 1;
        if (kind == Kind::END_OF_OPTIONS) options_over_ = true;
        if (kind != Kind::OPTION) continue;
        option = argv_[i];
        const char* equals = std::strchr(option, '=');
        value = equals != nullptr ? equals + 1 : value_at >= 0 ? argv_[value_at] : nullptr;
        return true;
    }
    return false;
}

namespace {

// What may stand beside --decompile: the part, the PLA, the don't-cares,
// the names and the style of the notes.
bool goes_with_decompile(OptionId id) {
    return id == OptionId::DECOMPILE || id == OptionId::CHIP || id == OptionId::PLA ||
           id == OptionId::DONT_CARE || id == OptionId::PLA_SHARED || id == OptionId::PINS ||
           id == OptionId::DIAG;
}

// --decompile with none but those options, --pla, --pla-shared and
// --dont-care with --decompile, and --pla and --pla-shared not both.
bool decompile_alone(int argc, const char* const* argv, const Options& options, OutSink& err) {
    if (options.decompile_file == nullptr) {
        if (options.pla) return refuse(err, framed::PLA_WITHOUT_DECOMPILE, "", "");
        if (options.pla_shared)
            return refuse(err, "Option --pla-shared needs --decompile.", "", "");
        if (options.pins != nullptr) return refuse(err, framed::PINS_WITHOUT_DECOMPILE, "", "");
        return options.dont_care == nullptr ||
               refuse(err, framed::DONT_CARE_WITHOUT_DECOMPILE, "", "");
    }
    if (options.pla && options.pla_shared)
        return refuse(err, "Option --pla cannot be combined with --pla-shared.", "", "");
    if (options.pla && options.pins != nullptr) return refuse(err, framed::PINS_WITH_PLA, "", "");
    if (options.pla_shared && options.pins != nullptr)
        return refuse(err, "Option --pins cannot be combined with --pla-shared.", "", "");
    ArgumentWalk walk(argc, argv);
    const char* option;
    const char* value;
    while (walk.next_option(option, value)) {
        const OptionRow* row = find_option(option);
        if (row == nullptr) continue;
        const bool list = row->id == OptionId::CHIP && options.chip_list;
        if (goes_with_decompile(row->id) && !list) continue;
        return refuse(err, framed::DECOMPILE_WITH, list ? "--chip=list" : row->name, ".");
    }
    return true;
}

}  // namespace

bool take_options(int argc, const char* const* argv, Options& options, OutSink& err) {
    ArgumentWalk walk(argc, argv);
    const char* option;
    const char* value;
    while (walk.next_option(option, value)) {
        const OptionRow* row = find_option(option);
        if (row == nullptr) return refuse(err, "Unknown option ", option, name_length(option), ".");
        bool takes_value = row->value_name != nullptr;
        if (!takes_value && value != nullptr) {
            return refuse(err, "Option ", row->name, " takes no value.");
        }
        if (takes_value && (value == nullptr || *value == '\0')) {
            return refuse(err, "Option ", row->name, " needs a value.");
        }
        if (!apply(*row, value, options, err)) return false;
    }
    return decompile_alone(argc, argv, options, err);
}

void put_usage(OutSink& out) {
    put_text(out, USAGE_HEAD);
    for (const OptionRow& row : OPTION_TABLE) {
        std::size_t width = std::strlen(row.name);
        put_text(out, "  ");
        put_text(out, row.name);
        if (row.value_name != nullptr) {
            put_text(out, "=");
            put_text(out, row.value_name);
            width += 1 + std::strlen(row.value_name);
        }
        for (; width < USAGE_NAME_WIDTH; ++width) put_text(out, " ");
        put_text(out, row.help);
        put_text(out, "\n");
    }
}

void put_version(OutSink& out) { put_text(out, VERSION_TEXT); }
