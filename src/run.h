// The run sequence: one run of the tool on an equation text, from the
// translation through the listing, the ROM image and the checks to the
// written image files. The command line (driver) and the browser build
// (web_entry) both run it; it opens no file itself.
#pragma once

#include "chips.h"
#include "diagnostics.h"
#include "image_formats.h"
#include "translate.h"
#include "vectors.h"
#include "verify.h"
#include "warnings.h"
#include "workarea.h"

namespace platform {
class ByteSource;
class OutSink;
class TextReader;
struct Console;
}  // namespace platform

// Writes the banner, with which the standard output of every run that
// passes the clock test begins. Returns false if the write failed.
bool put_banner(platform::OutSink& out);

// --diag=gnu for equation errors: each error's report is preceded by the
// editors' line "FILE:LINE:COLUMN: error: MESSAGE" for the offending
// character, written on err.
class GnuErrorLines final : public TranslationObserver {
public:
    GnuErrorLines(platform::OutSink& err, const char* file) : err_(err), file_(file) {}
    void equation_error(EquationError code, const SourcePlace& at) override;

private:
    platform::OutSink& err_;
    const char* file_;
};

// The checks' stores: what each check the options can ask for keeps while
// it runs, each in its check's own type. With the work area they are the
// whole state of a run: a process owns them beside its work area and hands
// both to each run, so that runs on other work areas and stores never
// touch them.
struct CheckStores {
    VectorStore vectors;    // --test (first: its planes' alignment costs no padding)
    WarningStore warnings;  // --warn
    DumpStore dump;         // --verify
};

// What the options add to one run, with the files they use; the default is
// the plain run.
struct RunExtras {
    DiagStyle diag = DiagStyle::PLAIN;            // --diag
    const char* equation_name = nullptr;          // as found on disk, for the editors' lines
    bool sum = false;                             // --sum
    bool warn = false;                            // --warn: the warnings after the listing
    bool werror = false;                          // --werror: a warning fails the run
    WarningObserver* warning_observer = nullptr;  //   told of each warning
    WarningTotals* warning_totals = nullptr;      //   receives the warnings' totals
    platform::ByteSource* vectors = nullptr;      // --test: the vector file
    const char* vectors_name = nullptr;           //   as given
    VectorObserver* vector_observer = nullptr;    //   told of each report's place
    VectorTotals* vector_totals = nullptr;        //   receives the vectors' totals
    platform::ByteSource* dump = nullptr;         // --verify: the dump; no image is written
    const char* dump_name = nullptr;              //   as given
    // In a run of several chips, each chip's dump (dump is chip 0's) and its
    // name as given, compared chip by chip.
    platform::ByteSource* chip_dumps[CHIP_MOST_COUNT] = {};
    const char* chip_dump_names[CHIP_MOST_COUNT] = {};
    TranslationObserver* observer = nullptr;  // told of errors and statements after --diag's lines
};

// The run sequence, from translation to the written image files (images,
// each by its format's writer, in their order), on work and, for the checks
// the extras ask for, stores. Returns the exit status; every image file is
// left empty after every failure. With a dump (--verify) the image is
// compared with it instead of written, and the status is 0 only when every
// byte matches.
int run_sequence(WorkArea& work, CheckStores& stores, platform::TextReader& equations,
                 const RunImages& images, platform::Console& console,
                 const RunExtras& extras = RunExtras{});
