// Driver: the command line, the files of a run, then the run sequence on them.
#include "driver.h"

#include <cstdio>
#include <cstring>

#include "chips.h"
#include "decompile_mode.h"
#include "host.h"
#include "messages.h"
#include "options.h"
#include "run.h"

using platform::Console;
using platform::OutSink;
using platform::put_text;

namespace {

// Kept byte for byte, its spelling included: users know it this way.
constexpr const char* HELP_TEXT =
    "\n"
    "  Programs bytewide EPROM as a Boolean Combinational Logic Device.  Enter\n"
    "    TAVILORN    followed by Equation filename to create a .HEX file.\n"
    "\n"
    " Equation filename must be entered in Command Line. EPROM type is listed in\n"
    "  .EQU file, in Command Line, or defaults to a 2764. Other EPROMs are 2716\n"
    "  thru 27256. Enter the part number preceeded by  / .\n"
    "      Command Line Example:\n"
    "\t TAVILORN /2716 TART\t   reads file  TART.EQU or TART  to\n"
    "\t                           create  TART.HEX  for a 2716 EPROM.\n"
    "\t TAVILORN TEXT    reads either  TEXT.EQU or TEXT to create TEXT.HEX .\n"
    "\n"
    " Equation file defines each EPROM output in terms of inputs. Boolean operators\n"
    "  operators are  & AND  | OR  ^ XOR  ! NOT  and  !& !| !^ for NAND, NOR, etc.\n"
    "  Inputs are A0, A1 ...  Outputs are O0, O1 ... etc.    .EQU file Example:\n"
    "\t  /2732                    ; 3 outputs of a 2732 EPROM are defined.\n"
    "\t  O2 = (A3!|A5) ^ !A1      ; All other output remain at logic 1.\n"
    "\t  o5 = 0                   ; .EQU file is written in ASCII.\n"
    "\t  o7 = a0!a7a9?A2:A3\n";

// What the argument loop keeps of the name argument.
struct NameArgument {
    std::size_t name_length = 0;   // characters taken, 0 while none
    std::size_t dot_position = 0;  // index of the last '.', 0 when none
};

// What a step before the run sequence comes to: the run goes on, or it ends
// here with an exit status.
struct Step {
    bool goes_on;
    int status;  // the exit status, when the run ends here
};
constexpr Step GO_ON{true, EXIT_COMPLETE};
constexpr Step end_with(int status) { return Step{false, status}; }
// Writes message (a whole framed line) and fatal_stop's line; the run ends.
Step end_stopped(OutSink& err, const char* message) { return end_with(stop_with(err, message)); }

// Takes the equation file's name into file_name; the run goes on, or ends
// for a name that is a .HEX file's.
Step take_name(WorkArea& work, const char* argument, NameArgument& name, OutSink& err) {
    std::size_t length = std::strlen(argument);
    for (std::size_t i = 0; i < length; ++i) work.file_name[i] = platform::upper(argument[i]);
    work.file_name[length] = '\0';
    name.name_length = length;
    name.dot_position = 0;
    const char* dot = std::strrchr(work.file_name, '.');
    if (dot != nullptr) name.dot_position = static_cast<std::size_t>(dot - work.file_name);
    if (name.dot_position == 0) {
        if (length <= 8) std::memcpy(work.file_name + length, ".EQU", 5);
        return GO_ON;
    }
    if (std::strcmp(work.file_name + name.dot_position, ".HEX") == 0)
        return end_stopped(err, framed::NAME_IS_HEX);
    return GO_ON;
}

// One argument, its tests in their order: the run goes on, or ends with the
// help text or a refusal.
Step take_argument(WorkArea& work, const char* argument, int& types_taken, NameArgument& name,
                   OutSink& err) {
    if (std::strstr(argument, "/?") != nullptr) {
        put_text(err, HELP_TEXT);
        return end_with(EXIT_COMPLETE);
    }
    bool names_type = std::strncmp(argument, "/27", 3) == 0;
    // A second type is refused before it is recognised, valid or not.
    if (names_type && types_taken > 0) return end_stopped(err, framed::MULTIPLE_EPROMS);
    for (const EpromType& type : EPROM_TYPES) {
        if (platform::equal_ignoring_case(argument, type.text)) {
            work.eprom_size = type.size;
            types_taken = 1;
            return GO_ON;
        }
    }
    if (names_type) {
        put_text(err, framed::ASK_FOR_HELP);
        return end_with(EXIT_STOPPED);
    }
    if (std::strlen(argument) > NAME_ARGUMENT_LIMIT) return end_stopped(err, framed::NAME_TOO_LONG);
    if (name.name_length > 0) return end_stopped(err, framed::MULTIPLE_FILES);
    return take_name(work, argument, name, err);
}

// The existence test: NAME.EQU first, then the bare NAME for a name given
// without extension. Leaves the host's spelling in host.
bool find_equation_file(WorkArea& work, const NameArgument& name, char* host) {
    platform::resolve_name(work.file_name, host);
    if (platform::name_exists(host)) return true;
    if (name.dot_position != 0) return false;
    work.file_name[name.name_length] = '\0';
    platform::resolve_name(work.file_name, host);
    return platform::name_exists(host);
}

// The host names of one run's files.
struct HostNames {
    char equations[platform::HOST_PATH_SIZE];
    char hex[platform::HOST_PATH_SIZE];
    char bin[platform::HOST_PATH_SIZE];  // with --bin
};

// The host name of the equation file's name with extension (".HEX",
// ".BIN") put where the name's own extension stands or appended; false when
// that name exists and leads to the equation file itself, which creating it
// would truncate.
bool output_name(WorkArea& work, const NameArgument& name, const char* extension,
                 const HostNames& hosts, char* host) {
    std::size_t at = name.dot_position != 0 ? name.dot_position : name.name_length;
    std::memcpy(work.file_name + at, extension, 5);
    platform::resolve_name(work.file_name, host);
    return !(platform::name_exists(host) && platform::same_file(host, hosts.equations));
}

// The BIN file's host name into hosts.bin; false when --bin is given and
// that name leads to the equation file. Without --bin the name is only
// looked at for a leftover, and left empty where it leads to the equation
// file.
bool bin_name(WorkArea& work, const NameArgument& name, const Options& options, HostNames& hosts) {
    if (output_name(work, name, ".BIN", hosts, hosts.bin)) return true;
    hosts.bin[0] = '\0';
    return !options.bin;
}

// A HEX file that is never there: a --verify run writes no file.
class NoFile final : public platform::ImageSink {
public:
    bool write(const void*, std::size_t) override { return false; }
    bool finish() override { return false; }
    void discard() override {}
};

// A file that the options read, open for the run and closed at its end.
struct OpenFile {
    std::FILE* file = nullptr;
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (file != nullptr) std::fclose(file);
    }
};

// Opens a file the options read, by the path as given; never a directory.
bool open_file(OpenFile& open, const char* path) {
    if (platform::is_directory(path)) return false;
    open.file = platform::open_for_reading(path);
    return open.file != nullptr;
}

// The message for image files that are not both claimed (none of them held
// by another run); nullptr when they are.
const char* claim_failure(bool same_file, bool hex_claimed, bool bin_claimed) {
    if (same_file) return framed::SAME_IMAGE_FILE;
    if (!hex_claimed) return framed::NOT_CREATED;
    if (!bin_claimed) return framed::BIN_NOT_CREATED;
    return nullptr;
}

// The image files created empty, HEX and with --bin BIN; a --verify run
// creates none. Both are claimed before either is emptied, so that a run
// stopped by one never leaves an earlier image in the other: when another
// run holds either, neither is touched; after any other failure each one
// claimed is left empty. A run without --bin removes what a killed run left
// beside a BIN file of the name (hosts.bin; empty for none). The run goes
// on, or ends when one cannot be created.
Step create_image_files(const HostNames& hosts, const Options& options, platform::ImageFile& hex,
                        platform::ImageFile& bin, Console& console) {
    if (options.verify_file != nullptr) return GO_ON;
    bool hex_claimed = hex.claim(hosts.hex);
    bool bin_claimed = !options.bin || bin.claim(hosts.bin);
    // The HEX file under another name: this run's own claim holds it.
    bool same = options.bin && platform::same_file(hosts.hex, hosts.bin);
    if (hex.in_use() || (bin.in_use() && !same)) {
        hex.release();
        bin.release();
        return end_stopped(console.err, hex.in_use() ? framed::HEX_IN_USE : framed::BIN_IN_USE);
    }
    const char* failure = claim_failure(same, hex_claimed, bin_claimed);
    if (failure == nullptr && !options.bin && hosts.bin[0] != '\0')
        platform::remove_leftover(hosts.bin);
    if (failure == nullptr && !hex.prepare()) failure = framed::NOT_CREATED;
    if (failure == nullptr && options.bin && !bin.prepare()) failure = framed::BIN_NOT_CREATED;
    if (failure == nullptr) return GO_ON;
    hex.discard();
    bin.discard();
    return end_stopped(console.err, failure);
}

// The files the options read: the vector file, the dump. The run goes on,
// or ends when one cannot be opened.
Step open_option_files(const Options& options, OpenFile& vectors, OpenFile& dump,
                       Console& console) {
    if (options.test_file != nullptr && !open_file(vectors, options.test_file)) {
        return end_stopped(console.err, framed::VECTORS_NOT_OPENED);
    }
    if (options.verify_file != nullptr && !open_file(dump, options.verify_file)) {
        return end_stopped(console.err, framed::DUMP_NOT_OPENED);
    }
    return GO_ON;
}

// The equation file open: the image files created, the options' files
// opened, then the run sequence on them.
int run_with_files(WorkArea& work, std::FILE* equations, const HostNames& hosts,
                   const Options& options, Console& console) {
    platform::ImageFile hex, bin;
    Step created = create_image_files(hosts, options, hex, bin, console);
    if (!created.goes_on) return created.status;
    OpenFile vectors, dump;
    Step opened = open_option_files(options, vectors, dump, console);
    if (!opened.goes_on) return opened.status;

    platform::FileSource source(equations), vector_source(vectors.file), dump_source(dump.file);
    platform::TextReader reader(source);
    RunExtras extras;
    extras.diag = options.diag;
    extras.equation_name = hosts.equations;
    extras.sum = options.sum;
    extras.warn = options.warn;
    extras.werror = options.werror;
    extras.vectors_name = options.test_file;
    extras.dump_name = options.verify_file;
    if (options.bin && options.verify_file == nullptr) extras.bin = &bin;
    if (options.test_file != nullptr) extras.vectors = &vector_source;
    if (options.verify_file != nullptr) extras.dump = &dump_source;
    NoFile no_file;
    platform::ImageSink& image = options.verify_file == nullptr
                                     ? static_cast<platform::ImageSink&>(hex)
                                     : static_cast<platform::ImageSink&>(no_file);
    return run_sequence(work, reader, image, console, extras);
}

// Names, tests and opens the files; returns the run's status.
int run_on_files(WorkArea& work, const NameArgument& name, const Options& options,
                 Console& console) {
    HostNames hosts;
    if (!find_equation_file(work, name, hosts.equations))
        return stop_with(console.err, framed::NOT_FOUND);
    // Opening a directory for reading succeeds on some hosts.
    std::FILE* equations = platform::is_directory(hosts.equations)
                               ? nullptr
                               : platform::open_for_reading(hosts.equations);
    if (equations == nullptr) return stop_with(console.err, framed::NOT_OPENED);
    int status = EXIT_STOPPED;
    if (!output_name(work, name, ".HEX", hosts, hosts.hex)) {
        status = stop_with(console.err, framed::NOT_CREATED);
    } else if (!bin_name(work, name, options, hosts)) {
        status = stop_with(console.err, framed::BIN_NOT_CREATED);
    } else {
        status = run_with_files(work, equations, hosts, options, console);
    }
    std::fclose(equations);
    return status;
}

// --chip gives the type, as a "/27" argument does: the first argument of
// the argument loop that begins with "/27", valid or not, is a second type,
// unless a help request comes before it. True, after the framed message and
// fatal_stop's line on err, for such an argument.
bool chip_beside_type(const Options& options, int argc, const char* const* argv, OutSink& err) {
    if (options.chip == nullptr) return false;
    ArgumentWalk walk(argc, argv);
    for (const char* argument = walk.next_plain(); argument != nullptr;
         argument = walk.next_plain()) {
        if (std::strstr(argument, "/?") != nullptr) return false;
        if (std::strncmp(argument, "/27", 3) != 0) continue;
        stop_framed(err, framed::CHIP_AND_TYPE, argument, framed::CHIP_AND_TYPE_END);
        return true;
    }
    return false;
}

// --chip=list: the table of parts on standard output, and nothing else.
int list_chips(Console& console) {
    bool written = put_chip_list(console.out);
    return console.out.flush() && written ? EXIT_COMPLETE : EXIT_STOPPED;
}

// --decompile: no banner and no equation file; the dump given back as
// equations (decompile_mode.h). Of the arguments only a type and a help request
// are taken, each as the argument loop takes it.
int decompile_run(WorkArea& work, int argc, const char* const* argv, const Options& options,
                  Console& console) {
    initial_settings(work);
    ArgumentWalk walk(argc, argv);
    int types_taken = 0;
    NameArgument name;
    for (const char* argument = walk.next_plain(); argument != nullptr;
         argument = walk.next_plain()) {
        if (std::strncmp(argument, "/27", 3) != 0 && std::strstr(argument, "/?") == nullptr) {
            return stop_framed(console.err, framed::DECOMPILE_NAME, argument, ".");
        }
        Step taken = take_argument(work, argument, types_taken, name, console.err);
        if (!taken.goes_on) return taken.status;
    }
    const ChipPart* part = options.chip;
    if (part == nullptr && types_taken > 0) {
        part = find_chip(eprom_type_of_size(work.eprom_size)->text + 1);
    }
    OpenFile dump;
    if (!open_file(dump, options.decompile_file))
        return stop_with(console.err, framed::DUMP_NOT_OPENED);
    platform::FileSource source(dump.file);
    const decompile_mode::DecompileRequest request{options.decompile_file, part, options.pla,
                                                   options.diag};
    return decompile_mode::run_decompile(source, request, console).status;
}

// Writes what --help or --version asks for. Status 0 says that the text was
// delivered: a script that reads the version from a full disk or a closed
// pipe must not take nothing for it. (The help text of "/?" keeps its own
// status, whatever became of it.)
int put_information(const Options& options, OutSink& out) {
    if (options.help) put_usage(out);
    if (options.version) put_version(out);
    return out.flush() ? EXIT_COMPLETE : EXIT_STOPPED;
}

}  // namespace

bool clock_accepted(const char* ctime_text) {
    // Only the year's second, third and fourth digits are looked at.
    char second = ctime_text[21], third = ctime_text[22], fourth = ctime_text[23];
    if (second == '0') return true;
    if (third == '8') return false;
    if (third == '9' && fourth == '0') return false;
    return true;
}

int tool_main(WorkArea& work, int argc, const char* const* argv, const char* ctime_text,
              Console& console) {
    Options options;
    if (!take_options(argc, argv, options, console.err)) return EXIT_STOPPED;
    if (chip_beside_type(options, argc, argv, console.err)) return EXIT_STOPPED;
    if (options.help || options.version) return put_information(options, console.out);
    if (options.chip_list) return list_chips(console);
    if (options.decompile_file != nullptr) return decompile_run(work, argc, argv, options, console);
    if (!clock_accepted(ctime_text)) return stop_with(console.err, framed::CLOCK_NOT_SET);
    put_banner(console.out);
    ArgumentWalk walk(argc, argv);
    const char* argument = walk.next_plain();
    if (argument == nullptr) return stop_with(console.err, framed::NO_FILENAME);
    initial_settings(work);
    // --chip gives the type before any argument or type line can.
    if (options.chip != nullptr) choose_chip(work, *options.chip);

    work.file_name[0] = '\0';
    int types_taken = 0;
    NameArgument name;
    for (; argument != nullptr; argument = walk.next_plain()) {
        Step taken = take_argument(work, argument, types_taken, name, console.err);
        if (!taken.goes_on) return taken.status;
    }
    return run_on_files(work, name, options, console);
}
