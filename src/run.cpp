// The run sequence: translation, listing, image, the options' checks, the image files.
#include "run.h"

#include "checksum.h"
#include "chips.h"
#include "diagnostics.h"
#include "evaluate.h"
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

// Writes the image into the HEX file and, with --bin, the BIN file; after
// any failure both are left empty. Returns the status.
int write_image_files(WorkArea& work, platform::ImageSink& hex, const RunExtras& extras,
                      Console& console) {
    bool written = write_hex_file(work, hex);
    written = hex.finish() && written;
    if (!written) {
        hex.discard();
        if (extras.bin != nullptr) extras.bin->discard();
        return stop_with(console.err, framed::NOT_WRITTEN);
    }
    if (extras.bin == nullptr) return EXIT_COMPLETE;
    written = write_bin_file(work, *extras.bin);
    written = extras.bin->finish() && written;
    if (!written) {
        extras.bin->discard();
        hex.discard();
        return stop_with(console.err, framed::BIN_NOT_WRITTEN);
    }
    return EXIT_COMPLETE;
}

// The checks the options ask for, on the computed image, before anything
// is written. Returns EXIT_COMPLETE when the run may go on.
int run_checks(const WorkArea& work, CheckStores& stores, const RunExtras& extras,
               const StatementCollector& statements, Console& console) {
    bool passed = true;
    if (extras.warn) {
        WarningTotals totals =
            report_warnings(work, stores.warnings, statements, extras.equation_name, extras.diag,
                            console.err, extras.warning_observer);
        if (extras.warning_totals != nullptr) *extras.warning_totals = totals;
        if (!totals.complete) return stop_with(console.err, framed::NOT_CHECKED);
        if (extras.werror && totals.warnings > 0) passed = false;
    }
    if (extras.vectors != nullptr) {
        VectorTotals totals =
            check_vectors(work, stores.vectors, *extras.vectors, extras.vectors_name, console.err,
                          extras.vector_observer);
        if (extras.vector_totals != nullptr) *extras.vector_totals = totals;
        put_vector_totals(console.out, totals);
        if (!vectors_passed(totals)) passed = false;
    }
    if (extras.dump != nullptr) {
        VerifyResult result =
            verify_dump(work, stores.dump, *extras.dump, extras.dump_name, console);
        if (!verify_passed(result)) passed = false;
    }
    return passed ? EXIT_COMPLETE : fatal_stop(console.err);
}

}  // namespace

int run_sequence(WorkArea& work, CheckStores& stores, platform::TextReader& equations,
                 platform::ImageSink& hex, Console& console, const RunExtras& extras) {
    GnuErrorLines gnu(console.err, extras.equation_name);
    StatementCollector statements;  // what --warn needs of each statement
    RunObserver observer(extras.diag == DiagStyle::GNU ? &gnu : nullptr,
                         extras.warn ? &statements : nullptr, extras.observer);
    if (translate_equations(work, equations, console, &observer) != TRANSLATED) return EXIT_STOPPED;
    if (work.eprom_size == EPROM_UNCHOSEN) work.eprom_size = EPROM_DEFAULT;
    if (work.error_flags != 0) return fatal_stop(console.err);
    print_listing(work, console.out);
    const ChipShape shape = chip_shape(work);
    if (shape.bytes > shape.capacity) {
        put_software_error(console.err, SoftwareError::IMAGE_TOO_LARGE);
        return fatal_stop(console.err);
    }
    // A damaged image is never written: the HEX file stays empty.
    if (!compute_rom_image(work, console.err)) return fatal_stop(console.err);
    int status = run_checks(work, stores, extras, statements, console);
    if (status != EXIT_COMPLETE) return status;
    // Everything standard output has taken so far, the banner and the
    // listing, must have been delivered before an image is written: status 0
    // says that the listing was there to be read before burning.
    if (!console.out.flush()) return stop_with(console.err, framed::LISTING_NOT_WRITTEN);
    // A --verify run writes no file: the dump was compared instead.
    if (extras.dump == nullptr) status = write_image_files(work, hex, extras, console);
    if (status != EXIT_COMPLETE || !extras.sum) return status;
    // The checksum is what a user compares with the programmer's display:
    // status 0 says it was delivered too.
    put_checksum_line(console.out, work.rom_image, work.eprom_size);
    if (console.out.flush()) return EXIT_COMPLETE;
    hex.discard();
    if (extras.bin != nullptr) extras.bin->discard();
    return stop_with(console.err, framed::LISTING_NOT_WRITTEN);
}
