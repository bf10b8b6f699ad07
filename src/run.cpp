// The run sequence: translation, listing, image, the options' checks, the image files.
#include "run.h"

#include <cstdio>

#include "checksum.h"
#include "chips.h"
#include "diagnostics.h"
#include "evaluate.h"
#include "image_formats.h"
#include "messages.h"
#include "named_listing.h"
#include "output.h"
#include "streams.h"
#include "translate.h"
#include "vectors.h"
#include "verify.h"
#include "warnings.h"

using platform::Console;
using platform::put_text;

namespace {

constexpr const char* BANNER =
    "\n            COMBINATIONAL LOGIC in EPROM Program           Rev 2.0\n"
    "                                                            2 Jan 1992\n";

// Hands what the translator reports to the --diag=gnu lines and the
// warnings' statement collector, each when asked for, then to the caller's
// observer.
class RunObserver final : public TranslationObserver {
public:
    RunObserver(TranslationObserver* gnu, TranslationObserver* statements,
                TranslationObserver* caller)
        : to_{gnu, statements, caller} {}
    void equation_error(EquationError code, const SourcePlace& at) override {
        for (TranslationObserver* to : to_) {
            if (to != nullptr) to->equation_error(code, at);
        }
    }
    void statement(const StatementRead& statement) override {
        for (TranslationObserver* to : to_) {
            if (to != nullptr) to->statement(statement);
        }
    }
    void let_read(std::uint16_t let, const StatementRead& statement) override {
        for (TranslationObserver* to : to_) {
            if (to != nullptr) to->let_read(let, statement);
        }
    }

private:
    TranslationObserver* to_[3];
};

}  // namespace

void GnuErrorLines::equation_error(EquationError code, const SourcePlace& at) {
    put_diagnostic(err_, file_, at.text, "error", equation_error_message[code]);
}

bool put_banner(platform::OutSink& out) { return put_text(out, BANNER); }

namespace {

// Leaves every image file empty, the one that failed (when given) first.
void discard_images(const RunImages& images, const RunImage* failed = nullptr) {
    if (failed != nullptr) failed->file->discard();
    for (const RunImage& image : images) {
        if (&image != failed) image.file->discard();
    }
}

// Writes the image into each image file in turn; after any failure all are
// left empty. Returns the status.
int write_image_files(const WorkArea& work, const RunImages& images, Console& console) {
    for (const RunImage& image : images) {
        bool written = image.format->write(work, *image.file, image.chip);
        written = image.file->finish() && written;
        if (written) continue;
        discard_images(images, &image);
        return stop_with(console.err, image.format->not_written);
    }
    return EXIT_COMPLETE;
}

// ---- The checks ----------------------------------------------------------------------

// What a check is handed: the run's image and its stores, the statements
// as the translator read them, what the options ask and the console.
struct CheckCall {
    const WorkArea& work;
    CheckStores& stores;
    const StatementCollector& statements;
    const RunExtras& extras;
    Console& console;
};

// What a check comes to.
enum class Verdict : std::uint8_t {
    PASSED,   // nothing against writing the image
    FAILED,   // the run fails once every check has run, with fatal_stop's line
    STOPPED,  // the run ends here: the check has said why (EXIT_STOPPED)
};

// --warn: the warnings, their totals for the caller; a report that could
// not be made whole stops the run, and with --werror a warning fails it.
Verdict warnings_check(const CheckCall& call) {
    const RunExtras& extras = call.extras;
    const WarningTotals totals =
        report_warnings(call.work, call.stores.warnings, call.statements, extras.equation_name,
                        extras.diag, call.console.err, extras.warning_observer);
    if (extras.warning_totals != nullptr) *extras.warning_totals = totals;
    if (!totals.complete) {
        stop_with(call.console.err, framed::NOT_CHECKED);
        return Verdict::STOPPED;
    }
    if (!extras.werror || totals.warnings == 0) return Verdict::PASSED;
    put_text(call.console.err, framed::WARNINGS_FAIL);
    return Verdict::FAILED;
}

// --test: the vectors' reports, their totals for the caller and on
// standard output.
Verdict vectors_check(const CheckCall& call) {
    const RunExtras& extras = call.extras;
    const VectorTotals totals =
        check_vectors(call.work, call.stores.vectors, *extras.vectors, extras.vectors_name,
                      call.console.err, extras.vector_observer);
    if (extras.vector_totals != nullptr) *extras.vector_totals = totals;
    put_vector_totals(call.console.out, totals);
    return vectors_passed(totals) ? Verdict::PASSED : Verdict::FAILED;
}

// --verify: the dump's report; in a run of several chips, each chip's
// dump against its image in turn, failing when any differs.
Verdict verify_check(const CheckCall& call) {
    const RunExtras& extras = call.extras;
    const unsigned chips = chip_shape(call.work).chips;
    if (chips <= 1) {
        const VerifyResult result =
            verify_dump(call.work, call.stores.dump, *extras.dump, extras.dump_name, call.console);
        return verify_passed(result) ? Verdict::PASSED : Verdict::FAILED;
    }
    // A caller that hands one dump alone (the page's pane) is told that a
    // chip's dump is missing rather than have chip 0 stand for the design.
    unsigned given = 0;
    while (given < CHIP_MOST_COUNT && extras.chip_dumps[given] != nullptr) ++given;
    if (given < chips) {
        char line[160];
        std::snprintf(line, sizeof line, framed::VERIFY_DUMP_COUNT, chips, given > 0 ? given : 1u,
                      given > 1 ? "s" : "");
        put_text(call.console.err, line);
        return Verdict::FAILED;
    }
    bool passed = true;
    for (unsigned chip = 0; chip < chips && chip < CHIP_MOST_COUNT; ++chip) {
        platform::ByteSource* dump = extras.chip_dumps[chip];
        const VerifyResult result = verify_chip_dump(
            call.work, call.stores.dump, *dump, extras.chip_dump_names[chip], chip, call.console);
        passed = verify_passed(result) && passed;
    }
    return passed ? Verdict::PASSED : Verdict::FAILED;
}

bool warnings_asked(const RunExtras& extras) { return extras.warn; }
bool vectors_asked(const RunExtras& extras) { return extras.vectors != nullptr; }
bool verify_asked(const RunExtras& extras) { return extras.dump != nullptr; }

// A check the options can ask for.
struct CheckRow {
    bool (*asked)(const RunExtras&);   // whether the options ask for it
    Verdict (*run)(const CheckCall&);  // its run, its totals kept and written
    bool reads_statements;             // it needs the statements as the translator read them
    bool replaces_image_files;         // it is made instead of writing the image files
};

// The checks in the order they run and write, after the listing and before
// any image file: the warnings, the vectors, the dump.
constexpr CheckRow CHECKS[] = {
    {warnings_asked, warnings_check, true, false},
    {vectors_asked, vectors_check, false, false},
    {verify_asked, verify_check, false, true},
};

// Whether a check the extras ask for has the property.
bool any_asked(const RunExtras& extras, bool CheckRow::*property) {
    for (const CheckRow& check : CHECKS) {
        if (check.*property && check.asked(extras)) return true;
    }
    return false;
}

// The checks the options ask for, on the computed image, before anything
// is written, each in its turn. Returns EXIT_COMPLETE when the run may go
// on.
int run_checks(const CheckCall& call) {
    bool passed = true;
    for (const CheckRow& check : CHECKS) {
        if (!check.asked(call.extras)) continue;
        const Verdict verdict = check.run(call);
        if (verdict == Verdict::STOPPED) return EXIT_STOPPED;
        if (verdict == Verdict::FAILED) passed = false;
    }
    return passed ? EXIT_COMPLETE : fatal_stop(call.console.err);
}

}  // namespace

int run_sequence(WorkArea& work, CheckStores& stores, platform::TextReader& equations,
                 const RunImages& images, Console& console, const RunExtras& extras) {
    GnuErrorLines gnu(console.err, extras.equation_name);
    StatementCollector statements;  // what the checks need of each statement (--warn)
    RunObserver observer(extras.diag == DiagStyle::GNU ? &gnu : nullptr,
                         any_asked(extras, &CheckRow::reads_statements) ? &statements : nullptr,
                         extras.observer);
    statements.set_chip_given(work.eprom_size != EPROM_UNCHOSEN);
    // A --chip run's statements go over lines: their texts are kept in the store.
    if (run_chip(work) != nullptr)
        statements.set_text_room(stores.warnings.texts, sizeof stores.warnings.texts);
    if (translate_equations(work, equations, console, &observer) != TRANSLATED) return EXIT_STOPPED;
    if (work.eprom_size == EPROM_UNCHOSEN) work.eprom_size = EPROM_DEFAULT;
    if (work.error_flags != 0) return fatal_stop(console.err);
    if (work.names.extended) {
        print_named_listing(work, console.out);
    } else {
        print_listing(work, console.out);
    }
    const ChipShape shape = chip_shape(work);
    if (shape.image_bytes > shape.capacity) {
        put_software_error(console.err, SoftwareError::IMAGE_TOO_LARGE);
        return fatal_stop(console.err);
    }
    // A damaged image is never written: the HEX file stays empty.
    if (!compute_rom_image(work, console.err)) return fatal_stop(console.err);
    int status = run_checks(CheckCall{work, stores, statements, extras, console});
    if (status != EXIT_COMPLETE) return status;
    // Everything standard output has taken so far, the banner and the
    // listing, must have been delivered before an image is written: status 0
    // says that the listing was there to be read before burning.
    if (!console.out.flush()) return stop_with(console.err, framed::LISTING_NOT_WRITTEN);
    // A run whose check takes the place of the image files writes none
    // (--verify: the dump was compared instead).
    if (!any_asked(extras, &CheckRow::replaces_image_files))
        status = write_image_files(work, images, console);
    if (status != EXIT_COMPLETE || !extras.sum) return status;
    // The checksum is what a user compares with the programmer's display:
    // status 0 says it was delivered too.
    // One line an image, chip by chip in a run of several.
    for (unsigned chip = 0; chip < shape.chips; ++chip) {
        put_checksum_line(console.out, work.rom_image + std::size_t{chip} * work.eprom_size,
                          work.eprom_size);
    }
    if (console.out.flush()) return EXIT_COMPLETE;
    discard_images(images);
    return stop_with(console.err, framed::LISTING_NOT_WRITTEN);
}
