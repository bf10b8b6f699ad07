// Driver: the command line, the files of a run, then the run sequence on them.
#include "driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "chips.h"
#include "decompile_mode.h"
#include "diagnostics.h"
#include "host.h"
#include "image_formats.h"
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

// A name argument and the longest ending a format gives it fit the work
// area's name, which fits the host's; a run holds as many image files as
// the host can claim.
static_assert(NAME_ARGUMENT_LIMIT + IMAGE_ENDING_LIMIT < FILE_NAME_SIZE, "an image file's name");
static_assert(FILE_NAME_SIZE <= platform::HOST_PATH_SIZE, "a name the host resolves");
static_assert(RUN_IMAGE_LIMIT <= static_cast<std::size_t>(platform::IMAGE_SLOTS), "slots");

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

// What the run does with its image file of a format.
enum class ImageUse : unsigned char {
    WRITTEN,        // asked for: claimed, emptied, then written
    LEFTOVER_ONLY,  // not asked for: what a killed run left beside it removed
    UNTOUCHED,      // a --verify run's, or a name that leads to the equation file
};

// One image file of the run: its format and chip (PLAIN_FILE: NAME.HEX),
// its host name, what the run does with it, and the file on disk.
struct RunFile {
    const ImageFormat* format = nullptr;
    int chip = PLAIN_FILE;
    char host[platform::HOST_PATH_SIZE] = {};
    ImageUse use = ImageUse::UNTOUCHED;
    platform::ImageFile file;
    bool claimed = false;
    bool repeated = false;  // an earlier one's file under another name: that claim holds it

    bool written() const { return use == ImageUse::WRITTEN; }
};

// The image files of a run, a file of each format in the table's order;
// in a --chip run then, chip by chip, a file of each format for each chip
// a run can have (NAME_0.HEX, NAME_0.BIN, NAME_1.HEX, ...).
static_assert(std::size_t{2} * (1 + CHIP_MOST_COUNT) <= RUN_IMAGE_LIMIT,
              "the files of a run of chips");
struct RunFiles {
    RunFile files[RUN_IMAGE_LIMIT];
    std::size_t count = 0;

    RunFile* begin() { return files; }
    RunFile* end() { return files + count; }
    const RunFile* begin() const { return files; }
    const RunFile* end() const { return files + count; }
};

// The host name of the equation file's name with extension put where the
// name's own extension stands or appended; false when that name exists and
// leads to the equation file itself, which creating it would truncate.
bool output_name(WorkArea& work, const NameArgument& name, const char* extension,
                 const char* equations, char* host) {
    std::size_t at = name.dot_position != 0 ? name.dot_position : name.name_length;
    std::memcpy(work.file_name + at, extension, std::strlen(extension) + 1);
    platform::resolve_name(work.file_name, host);
    return !(platform::name_exists(host) && platform::same_file(host, equations));
}

// The chips of the run: the count of --chip, else 1.
unsigned run_chips(const Options& options) {
    return options.chip != nullptr && options.chip_count > 1 ? options.chip_count : 1u;
}

// Whether the options ask the run for its file of format and chip: the
// plain file in a run of one chip, a chip's file for each of several.
bool asked_for(const ImageFormat& format, int chip, const Options& options) {
    const unsigned chips = run_chips(options);
    const bool own =
        chips > 1 ? chip >= 0 && static_cast<unsigned>(chip) < chips : chip == PLAIN_FILE;
    return own && asks_for(options, format);
}

// What the run does with its file of format and chip: a --verify run
// touches none. Beside every chip's file it does not write, what a killed
// run left is removed.
ImageUse image_use(const ImageFormat& format, int chip, const Options& options) {
    if (options.verify_file != nullptr) return ImageUse::UNTOUCHED;
    if (asked_for(format, chip, options)) return ImageUse::WRITTEN;
    const bool removes = chip != PLAIN_FILE || format.removes_leftover;
    return removes ? ImageUse::LEFTOVER_ONLY : ImageUse::UNTOUCHED;
}

// Names the run's image files, format by format, then in a --chip run each
// chip's; the framed message of the first one asked for whose name leads
// to the equation file (in a --verify run too), nullptr when there is none.
// A file not asked for whose name leads there is left untouched.
const char* name_image_files(WorkArea& work, const NameArgument& name, const Options& options,
                             const char* equations, RunFiles& files) {
    const int last = options.chip != nullptr ? static_cast<int>(CHIP_MOST_COUNT) - 1 : PLAIN_FILE;
    for (int chip = PLAIN_FILE; chip <= last; ++chip) {
        for (const ImageFormat& format : image_formats()) {
            RunFile& file = files.files[files.count++];
            file.format = &format;
            file.chip = chip;
            file.use = image_use(format, chip, options);
            char ending[IMAGE_ENDING_LIMIT + 1];
            image_file_ending(format, chip, ending);
            if (output_name(work, name, ending, equations, file.host)) continue;
            if (asked_for(format, chip, options)) return format.not_created;
            file.use = ImageUse::UNTOUCHED;
        }
    }
    return nullptr;
}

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

// Why a file could not be opened for reading, from the error the C
// library set.
const char* open_failure(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return "no such file";
    case EACCES:
    case EPERM: return "permission denied";
    case ENAMETOOLONG: return "name too long";
    case EISDIR: return "is a directory";
    default: return std::strerror(error);
    }
}

// Opens a file the options read, by the path as given; never a directory.
// nullptr when it is open, else why it is not.
const char* open_file(OpenFile& open, const char* path) {
    if (platform::is_directory(path)) return "is a directory";
    errno = 0;
    open.file = platform::open_for_reading(path);
    return open.file != nullptr ? nullptr : open_failure(errno);
}

// The refusal of a file an option reads: "  ###   Dump file NAME cannot be
// opened: REASON.  ###", its name printable, and fatal_stop's line.
int stop_not_opened(OutSink& err, const char* kind, const char* path, const char* reason) {
    put_text(err, framed::FRAME_OPEN);
    put_text(err, kind);
    put_printable(err, path);
    put_text(err, framed::NOT_OPENED_BECAUSE);
    put_text(err, reason);
    put_text(err, ".");
    put_text(err, framed::FRAME_CLOSE);
    return fatal_stop(err);
}

// Claims every file the run writes, together (a signal before the last
// claim empties none of them), then finds each one that is an earlier one's
// under another name.
void claim_all(RunFiles& files) {
    int written = 0;
    for (const RunFile& file : files) written += file.written() ? 1 : 0;
    platform::claim_together(written);
    for (RunFile& file : files) file.claimed = !file.written() || file.file.claim(file.host);
    for (RunFile& later : files) {
        for (RunFile* earlier = files.begin(); earlier != &later && !later.repeated; ++earlier) {
            later.repeated = earlier->written() && later.written() &&
                             platform::same_file(earlier->host, later.host);
        }
    }
}

// The framed message of the first file that another run holds; nullptr
// when there is none.
const char* held_elsewhere(const RunFiles& files) {
    for (const RunFile& file : files) {
        if (file.file.in_use() && !file.repeated) return file.format->in_use;
    }
    return nullptr;
}

// The framed message for files that are not all claimed (none of them held
// by another run); nullptr when they are.
const char* claim_failure(const RunFiles& files) {
    for (const RunFile& file : files) {
        if (file.repeated) return framed::SAME_IMAGE_FILE;
    }
    for (const RunFile& file : files) {
        if (!file.claimed) return file.format->not_created;
    }
    return nullptr;
}

// Removes what killed runs left beside the files the run does not write,
// then empties every file it writes; the framed message of the first that
// cannot be emptied, nullptr when all are.
const char* prepare_all(RunFiles& files) {
    for (const RunFile& file : files) {
        if (file.use == ImageUse::LEFTOVER_ONLY) platform::remove_leftover(file.host);
    }
    for (RunFile& file : files) {
        if (file.written() && !file.file.prepare()) return file.format->not_created;
    }
    return nullptr;
}

// The image files the run writes created empty; a --verify run creates
// none. All are claimed before any is emptied, so that a run stopped by one
// never leaves an earlier image in another: when another run holds any,
// none is touched; after any other failure each one claimed is left empty.
// Beside a file of a format the run does not write, what a killed run left
// is removed. The run goes on, or ends when one cannot be created.
Step create_image_files(RunFiles& files, Console& console) {
    claim_all(files);
    if (const char* held = held_elsewhere(files)) {
        for (RunFile& file : files) file.file.release();
        return end_stopped(console.err, held);
    }
    const char* failure = claim_failure(files);
    if (failure == nullptr) failure = prepare_all(files);
    if (failure == nullptr) return GO_ON;
    for (RunFile& file : files) file.file.discard();
    return end_stopped(console.err, failure);
}

// The dumps a run of several chips compares, one a chip, each opened; the
// run goes on, or ends when one cannot be opened.
Step open_chip_dumps(const DumpList& list, OpenFile (&dumps)[CHIP_MOST_COUNT], Console& console) {
    for (unsigned chip = 0; chip < list.count && chip < CHIP_MOST_COUNT; ++chip) {
        if (const char* reason = open_file(dumps[chip], list.names[chip]))
            return end_with(
                stop_not_opened(console.err, framed::DUMP_NOT_OPENED, list.names[chip], reason));
    }
    return GO_ON;
}

// The files the options read: the vector file, the dump (in a run of
// several chips, the dumps of list). The run goes on, or ends when one
// cannot be opened.
Step open_option_files(const Options& options, const DumpList* list, OpenFile& vectors,
                       OpenFile& dump, OpenFile (&dumps)[CHIP_MOST_COUNT], Console& console) {
    if (options.test_file != nullptr) {
        if (const char* reason = open_file(vectors, options.test_file))
            return end_with(stop_not_opened(console.err, framed::VECTORS_NOT_OPENED,
                                            options.test_file, reason));
    }
    if (list != nullptr) return open_chip_dumps(*list, dumps, console);
    if (options.verify_file != nullptr) {
        if (const char* reason = open_file(dump, options.verify_file))
            return end_with(
                stop_not_opened(console.err, framed::DUMP_NOT_OPENED, options.verify_file, reason));
    }
    return GO_ON;
}

// The equation file open (equations, its host name): the image files named
// and created, the options' files opened, then the run sequence on them.
int run_with_files(WorkArea& work, CheckStores& stores, const NameArgument& name,
                   std::FILE* equations, const char* equations_host, const Options& options,
                   const DumpList* list, Console& console) {
    RunFiles files;
    const char* refused = name_image_files(work, name, options, equations_host, files);
    if (refused != nullptr) return stop_with(console.err, refused);
    Step created = create_image_files(files, console);
    if (!created.goes_on) return created.status;
    OpenFile vectors, dump, chip_dumps[CHIP_MOST_COUNT];
    Step opened = open_option_files(options, list, vectors, dump, chip_dumps, console);
    if (!opened.goes_on) return opened.status;

    platform::FileSource source(equations), vector_source(vectors.file), dump_source(dump.file);
    platform::FileSource chip_sources[CHIP_MOST_COUNT] = {
        platform::FileSource(chip_dumps[0].file), platform::FileSource(chip_dumps[1].file),
        platform::FileSource(chip_dumps[2].file), platform::FileSource(chip_dumps[3].file)};
    platform::TextReader reader(source);
    RunExtras extras;
    extras.diag = options.diag;
    extras.equation_name = equations_host;
    extras.sum = options.sum;
    extras.warn = options.warn;
    extras.werror = options.werror;
    extras.vectors_name = options.test_file;
    extras.dump_name = options.verify_file;
    if (options.test_file != nullptr) extras.vectors = &vector_source;
    if (options.verify_file != nullptr) extras.dump = &dump_source;
    for (unsigned chip = 0; list != nullptr && chip < list->count; ++chip) {
        extras.chip_dumps[chip] = &chip_sources[chip];
        extras.chip_dump_names[chip] = list->names[chip];
    }
    if (list != nullptr) extras.dump = extras.chip_dumps[0];
    RunImages images;
    for (RunFile& file : files) {
        if (file.written())
            images.add(*file.format, file.file,
                       file.chip > 0 ? static_cast<unsigned>(file.chip) : 0u);
    }
    return run_sequence(work, stores, reader, images, console, extras);
}

// Names, tests and opens the files; returns the run's status.
int run_on_files(WorkArea& work, CheckStores& stores, const NameArgument& name,
                 const Options& options, const DumpList* list, Console& console) {
    char equations_host[platform::HOST_PATH_SIZE];
    if (!find_equation_file(work, name, equations_host))
        return stop_with(console.err, framed::NOT_FOUND);
    // Opening a directory for reading succeeds on some hosts.
    std::FILE* equations = platform::is_directory(equations_host)
                               ? nullptr
                               : platform::open_for_reading(equations_host);
    if (equations == nullptr) return stop_with(console.err, framed::NOT_OPENED);
    int status =
        run_with_files(work, stores, name, equations, equations_host, options, list, console);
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
    if (const char* reason = open_file(dump, options.decompile_file))
        return stop_not_opened(console.err, framed::DUMP_NOT_OPENED, options.decompile_file,
                               reason);
    OpenFile pins;
    if (options.pins != nullptr) {
        if (const char* reason = open_file(pins, options.pins))
            return stop_not_opened(console.err, framed::PINS_NOT_OPENED, options.pins, reason);
    }
    platform::FileSource source(dump.file), pins_source(pins.file);
    decompile_mode::DecompileRequest request{options.decompile_file, part, options.pla,
                                             options.diag};
    request.dont_care_ranges = options.dont_care;
    request.pla_shared = options.pla_shared;
    if (options.pins != nullptr) {
        request.pins_name = options.pins;
        request.pins_source = &pins_source;
    }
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

// --verify's dumps of a run of several chips split into list: false, after
// the framed message and fatal_stop's line on err, when they are not one a
// chip.
bool take_dump_list(const Options& options, DumpList& list, OutSink& err) {
    if (!split_dump_list(options.verify_file, list)) {
        stop_with(err, framed::VERIFY_DUMPS_TOO_LONG);
        return false;
    }
    if (list.count == options.chip_count) return true;
    char line[160];
    std::snprintf(line, sizeof line, framed::VERIFY_DUMP_COUNT, options.chip_count, list.count,
                  list.count == 1 ? "" : "s");
    stop_with(err, line);
    return false;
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

int tool_main(WorkArea& work, CheckStores& stores, int argc, const char* const* argv,
              const char* ctime_text, Console& console) {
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
    if (options.chip != nullptr) choose_chip(work, *options.chip, options.chip_count);
    // A run of several chips compares one dump a chip, named split by
    // commas; elsewhere a comma is part of the dump's name. The warnings of
    // the first chip alone would call the others' outputs no outputs.
    DumpList dumps;
    const bool several_dumps = options.verify_file != nullptr && options.chip_count > 1;
    if (several_dumps && !take_dump_list(options, dumps, console.err)) return EXIT_STOPPED;
    if ((options.warn || options.werror) && options.chip_count > 1)
        return stop_with(console.err, framed::WARN_SEVERAL_CHIPS);

    work.file_name[0] = '\0';
    int types_taken = 0;
    NameArgument name;
    for (; argument != nullptr; argument = walk.next_plain()) {
        Step taken = take_argument(work, argument, types_taken, name, console.err);
        if (!taken.goes_on) return taken.status;
    }
    return run_on_files(work, stores, name, options, several_dumps ? &dumps : nullptr, console);
}
