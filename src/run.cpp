// The run sequence: translation, listing, image, the options' checks, the image files.
#include "run.h"

#include "checksum.h"
#include "chips.h"
#include "diagnostics.h"
#include "evaluate.h"
#include "image_formats.h"
#include "messages.h"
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
        bool written = image.format->write(work, *image.file);
        written = image.file->finish() && written;
        if (written) continue;
        discard_images(images, &image);
        return stop_with(console.err, image.format->not_written);
    }
    return EXIT_COMPLETE;
}

// The checks the options ask for, on the computed image, before anything
// is written. Returns EXIT_COMPLETE when the run may go on.
int run_checks(const WorkArea& work, const RunExtras& extras, const StatementCollector& statements,
               Console& console) {
    bool passed = true;
    if (extras.warn) {
        WarningTotals totals = report_warnings(work, statements, extras.equation_name, extras.diag,
                                               console.err, extras.warning_observer);
        if (extras.warning_totals != nullptr) *extras.warning_totals = totals;
        if (!totals.complete) return stop_with(console.err, framed::NOT_CHECKED);
        if (extras.werror && totals.warnings > 0) passed = false;
    }
    if (extras.vectors != nullptr) {
        VectorTotals totals = check_vectors(work, *extras.vectors, extras.vectors_name, console.err,
                                            extras.vector_observer);
        if (extras.vector_totals != nullptr) *extras.vector_totals = totals;
        put_vector_totals(console.out, totals);
        if (!vectors_passed(totals)) passed = false;
    }
    if (extras.dump != nullptr) {
        VerifyResult result = verify_dump(work, *extras.dump, extras.dump_name, console);
        if (!verify_passed(result)) passed = false;
    }
    return passed ? EXIT_COMPLETE : fatal_stop(console.err);
}

}  // namespace

int run_sequence(WorkArea& work, platform::TextReader& equations, const RunImages& images,
                 Console& console, const RunExtras& extras) {
    GnuErrorLines gnu(console.err, extras.equation_name);
    StatementCollector statements;  // what --warn needs of each statement
    RunObserver observer(extras.diag == DiagStyle::GNU ? &gnu : nullptr,
                         extras.warn ? &statements : nullptr, extras.observer);
    if (translate_equations(work, equations, console, &observer) != TRANSLATED) return EXIT_STOPPED;
    if (work.eprom_size == EPROM_UNCHOSEN) work.eprom_size = EPROM_DEFAULT;
    if (work.error_flags != 0) return fatal_stop(console.err);
    print_listing(work, console.out);
    if (work.eprom_size > image_capacity(work)) {
        put_software_error(console.err, SoftwareError::IMAGE_TOO_LARGE);
        return fatal_stop(console.err);
    }
    // A damaged image is never written: the HEX file stays empty.
    if (!compute_rom_image(work, console.err)) return fatal_stop(console.err);
    int status = run_checks(work, extras, statements, console);
    if (status != EXIT_COMPLETE) return status;
    // Everything standard output has taken so far, the banner and the
    // listing, must have been delivered before an image is written: status 0
    // says that the listing was there to be read before burning.
    if (!console.out.flush()) return stop_with(console.err, framed::LISTING_NOT_WRITTEN);
    // A --verify run writes no file: the dump was compared instead.
    if (extras.dump == nullptr) status = write_image_files(work, images, console);
    if (status != EXIT_COMPLETE || !extras.sum) return status;
    // The checksum is what a user compares with the programmer's display:
    // status 0 says it was delivered too.
    put_checksum_line(console.out, work.rom_image, work.eprom_size);
    if (console.out.flush()) return EXIT_COMPLETE;
    discard_images(images);
    return stop_with(console.err, framed::LISTING_NOT_WRITTEN);
}
