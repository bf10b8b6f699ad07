#include "driver.h"

#include <cstdio>
#include <cstring>

#include "evaluate.h"
#include "messages.h"
#include "output.h"
#include "platform.h"
#include "translate.h"

using platform::Console;
using platform::OutSink;
using platform::put_text;

namespace {

// Tag: MESSAGES. Framed as two spaces, "###", three spaces, the text, two
// spaces, "###".
constexpr const char* CLOCK_NOT_SET = "  ###   System Clock not set.  ###\n";
constexpr const char* NO_FILENAME = "  ###   Equation filename not provided.  ###\n";
constexpr const char* MULTIPLE_EPROMS = "  ###   Multiple EPROMs selected.  ###\n";
constexpr const char* ASK_FOR_HELP = "\n    Enter   TAVILORN /?   for assistance.\n";
constexpr const char* NAME_TOO_LONG = "  ###   Equation filename too long.  ###\n";
constexpr const char* MULTIPLE_FILES = "  ###   Multiple equation files requested.  ###\n";
constexpr const char* NAME_IS_HEX = "  ###   Equation filename contains .HEX .  ###\n";
constexpr const char* NOT_FOUND = "  ###   Equation file cannot be found.  ###\n";
constexpr const char* NOT_OPENED = "  ###   Equation file cannot be opened.  ###\n";
constexpr const char* NOT_CREATED = "  ###   .HEX file cannot be created.  ###\n";
constexpr const char* NOT_WRITTEN = "  ###   .HEX file cannot be written.  ###\n";

constexpr const char* BANNER =
    "\n            COMBINATIONAL LOGIC in EPROM Program           Rev 2.0\n"
    "                                                            2 Jan 1992\n";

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

bool equal_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (platform::upper(*a) != platform::upper(*b)) return false;
    }
    return *a == *b;
}

// What the argument loop keeps of the name argument.
struct NameArgument {
    std::size_t name_length = 0;   // characters taken, 0 while none
    std::size_t dot_position = 0;  // index of the last '.', 0 when none
};

constexpr int GO_ON = -1;  // the argument loop's "no exit status yet"

// Takes the equation file's name into file_name; returns GO_ON or a status.
int take_name(WorkArea& work, const char* argument, NameArgument& name, OutSink& err) {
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
        return stop_with(err, NAME_IS_HEX);
    return GO_ON;
}

// One argument, its tests in their order; returns GO_ON or a status.
int take_argument(WorkArea& work, const char* argument, int& types_taken, NameArgument& name,
                  OutSink& err) {
    if (std::strstr(argument, "/?") != nullptr) {
        put_text(err, HELP_TEXT);
        return EXIT_COMPLETE;
    }
    bool names_type = std::strncmp(argument, "/27", 3) == 0;
    // A second type is refused before it is recognised, valid or not.
    if (names_type && types_taken > 0) return stop_with(err, MULTIPLE_EPROMS);
    for (const EpromType& type : EPROM_TYPES) {
        if (equal_ignoring_case(argument, type.text)) {
            work.eprom_size = type.size;
            types_taken = 1;
            return GO_ON;
        }
    }
    if (names_type) {
        put_text(err, ASK_FOR_HELP);
        return EXIT_STOPPED;
    }
    if (std::strlen(argument) > NAME_ARGUMENT_LIMIT) return stop_with(err, NAME_TOO_LONG);
    if (name.name_length > 0) return stop_with(err, MULTIPLE_FILES);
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

// Both files open: the rest of the run, then the equation file is closed.
int run_with_files(WorkArea& work, std::FILE* equations, const char* hex_host, Console& console) {
    platform::HexFile hex;
    if (!hex.create(hex_host)) {
        std::fclose(equations);
        return stop_with(console.err, NOT_CREATED);
    }
    platform::FileSource source(equations);
    platform::TextReader reader(source);
    int status = run_sequence(work, reader, hex, console);
    std::fclose(equations);
    return status;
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

bool put_banner(OutSink& out) { return put_text(out, BANNER); }

int tool_main(WorkArea& work, int argc, const char* const* argv, const char* ctime_text,
              Console& console) {
    if (!clock_accepted(ctime_text)) return stop_with(console.err, CLOCK_NOT_SET);
    put_banner(console.out);
    if (argc < 1) return stop_with(console.err, NO_FILENAME);
    initial_settings(work);

    work.file_name[0] = '\0';
    int types_taken = 0;
    NameArgument name;
    for (int i = 0; i < argc; ++i) {
        int status = take_argument(work, argv[i], types_taken, name, console.err);
        if (status != GO_ON) return status;
    }

    char equ_host[platform::HOST_PATH_SIZE];
    if (!find_equation_file(work, name, equ_host)) return stop_with(console.err, NOT_FOUND);
    // Opening a directory for reading succeeds on some hosts.
    std::FILE* equations =
        platform::is_directory(equ_host) ? nullptr : platform::open_for_reading(equ_host);
    if (equations == nullptr) return stop_with(console.err, NOT_OPENED);

    std::size_t hex_at = name.dot_position != 0 ? name.dot_position : name.name_length;
    std::memcpy(work.file_name + hex_at, ".HEX", 5);
    char hex_host[platform::HOST_PATH_SIZE];
    platform::resolve_name(work.file_name, hex_host);
    // Creating the HEX file would truncate the equations themselves.
    if (platform::name_exists(hex_host) && platform::same_file(hex_host, equ_host)) {
        std::fclose(equations);
        return stop_with(console.err, NOT_CREATED);
    }
    return run_with_files(work, equations, hex_host, console);
}

int run_sequence(WorkArea& work, platform::TextReader& equations, platform::HexSink& hex,
                 Console& console) {
    if (translate_equations(work, equations, console) != TRANSLATED) return EXIT_STOPPED;
    if (work.eprom_size == EPROM_UNCHOSEN) work.eprom_size = EPROM_DEFAULT;
    if (work.error_flags != 0) return fatal_stop(console.err);
    print_listing(work, console.out);
    if (work.eprom_size > ROM_CAPACITY) {
        put_software_error(console.err, SoftwareError::IMAGE_TOO_LARGE);
        return fatal_stop(console.err);
    }
    // A damaged image is never written: the HEX file stays empty.
    if (!compute_rom_image(work, console.err)) return fatal_stop(console.err);
    bool written = write_hex_file(work, hex);
    written = hex.finish() && written;
    if (!written) {
        hex.discard();
        return stop_with(console.err, NOT_WRITTEN);
    }
    return EXIT_COMPLETE;
}
