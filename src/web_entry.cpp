// Web entry: runs and checks from memory, their output kept in fixed buffers.
#include "web_entry.h"

#include <cstdio>
#include <cstring>

#include "address_ranges.h"
#include "checksum.h"
#include "chips.h"
#include "decompile_mode.h"
#include "evaluate.h"
#include "grouping.h"
#include "language_limits.h"
#include "messages.h"
#include "names.h"
#include "run.h"
#include "streams.h"
#include "tokens.h"
#include "translate.h"
#include "vectors.h"
#include "warnings.h"
#include "workarea.h"

namespace {

// Keeps the first Capacity bytes written to it; a write that does not fit
// keeps what fits, fails and marks the capture as truncated. Counts every
// byte offered, kept or not.
template <std::size_t Capacity>
class Capture final : public platform::OutSink {
public:
    bool write(const void* data, std::size_t n) override {
        std::size_t room = Capacity - kept_;
        std::size_t taken = n < room ? n : room;
        if (taken > 0) std::memcpy(bytes_ + kept_, data, taken);
        kept_ += taken;
        offered_ += n;
        if (taken < n) truncated_ = true;
        return taken == n;
    }
    void clear() {
        kept_ = 0;
        offered_ = 0;
        truncated_ = false;
    }
    const char* data() const { return bytes_; }
    std::size_t size() const { return kept_; }
    std::size_t offered() const { return offered_; }
    bool truncated() const { return truncated_; }

private:
    char bytes_[Capacity];
    std::size_t kept_ = 0;
    std::size_t offered_ = 0;
    bool truncated_ = false;
};

// A file of the run (HEX, BIN) in memory. It is complete only if every byte
// fitted.
template <std::size_t Capacity>
class FileCapture final : public platform::ImageSink {
public:
    bool write(const void* data, std::size_t n) override {
        return !finished_ && bytes_.write(data, n);
    }
    bool finish() override {
        finished_ = true;
        return !bytes_.truncated();
    }
    void discard() override { bytes_.clear(); }
    void clear() {
        bytes_.clear();
        finished_ = false;
    }
    const char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

private:
    Capture<Capacity> bytes_;
    bool finished_ = false;
};

// The places of a run's equation errors and statements, as the translator
// reports them, in text order; each table keeps its first entries, up to
// its limit.
class RunStructure final : public TranslationObserver {
public:
    struct Error {
        EquationError code;
        SourcePlace at;
    };
    struct Statement {
        std::uint8_t output;
        SourcePlace start;
        SourcePlace end;
    };

    void equation_error(EquationError code, const SourcePlace& at) override {
        if (error_count_ < WEB_ERROR_PLACE_LIMIT) errors_[error_count_++] = {code, at};
    }
    void statement(const StatementRead& read) override {
        if (statement_count_ == WEB_STATEMENT_LIMIT) return;
        Statement& kept = statements_[statement_count_++];
        kept.output = read.output;
        kept.start = read.start;
        kept.end = read.end;
    }
    void clear() {
        error_count_ = 0;
        statement_count_ = 0;
    }

    // nullptr for an index out of range.
    const Error* error(std::size_t index) const {
        return index < error_count_ ? &errors_[index] : nullptr;
    }
    const Statement* statement_at(std::size_t index) const {
        return index < statement_count_ ? &statements_[index] : nullptr;
    }
    std::size_t error_count() const { return error_count_; }
    std::size_t statement_count() const { return statement_count_; }

private:
    Error errors_[WEB_ERROR_PLACE_LIMIT];
    std::size_t error_count_ = 0;
    Statement statements_[WEB_STATEMENT_LIMIT];
    std::size_t statement_count_ = 0;
};

// ---- The panes ---------------------------------------------------------------------
// The order of a check's two streams: runs of bytes of one stream, taking
// turns. Once more changes come than it holds, the order is lost.
class PieceOrder {
public:
    void clear() {
        count_ = 0;
        lost_ = false;
    }
    void note(int stream, std::size_t bytes) {
        if (bytes == 0 || lost_) return;
        if (count_ > 0 && pieces_[count_ - 1].stream == stream) {
            pieces_[count_ - 1].length += bytes;
        } else if (count_ == WEB_PANE_PIECE_LIMIT) {
            lost_ = true;
        } else {
            pieces_[count_++] = {stream, bytes};
        }
    }
    std::size_t count() const { return lost_ ? 0 : count_; }
    int stream(std::size_t index) const { return index < count() ? pieces_[index].stream : 0; }
    std::size_t length(std::size_t index) const {
        return index < count() ? pieces_[index].length : 0;
    }

private:
    struct Piece {
        int stream;
        std::size_t length;
    };
    Piece pieces_[WEB_PANE_PIECE_LIMIT];
    std::size_t count_ = 0;
    bool lost_ = false;
};

// One stream of the panes. A check run passes over the first bytes, those
// the plain run wrote too; the rest are kept and their place in the order
// noted.
template <std::size_t Capacity>
class PaneStream final : public platform::OutSink {
public:
    PaneStream(int stream, PieceOrder& order) : stream_(stream), order_(order) {}

    bool write(const void* data, std::size_t n) override {
        std::size_t passed = n < pass_over_ ? n : pass_over_;
        pass_over_ -= passed;
        std::size_t before = bytes_.size();
        bool written = bytes_.write(static_cast<const char*>(data) + passed, n - passed);
        order_.note(stream_, bytes_.size() - before);
        return written;
    }
    void clear() {
        bytes_.clear();
        pass_over_ = 0;
    }
    void pass_over(std::size_t n) { pass_over_ = n; }
    const Capture<Capacity>& bytes() const { return bytes_; }

private:
    Capture<Capacity> bytes_;
    int stream_;
    PieceOrder& order_;
    std::size_t pass_over_ = 0;
};

// ---- What the checks found ---------------------------------------------------------
// The places of a --test check's reports in the vector file, in file order,
// up to their limit, as the vector check tells them.
class VectorPlaces final : public VectorObserver {
public:
    void clear() { count_ = 0; }
    // A malformed line, at the column its report names.
    void malformed(const TextPlace& at) override { keep(at); }
    // A failing vector, at its line.
    void failed(unsigned line) override { keep(TextPlace{line, 0}); }
    std::size_t count() const { return count_; }
    // nullptr for an index out of range.
    const TextPlace* at(std::size_t index) const {
        return index < count_ ? &places_[index] : nullptr;
    }

private:
    void keep(const TextPlace& at) {
        if (count_ < WEB_VECTOR_PLACE_LIMIT) places_[count_++] = at;
    }
    TextPlace places_[WEB_VECTOR_PLACE_LIMIT];
    std::size_t count_ = 0;
};

struct CheckFindings {
    WarningTotals warnings{0, 0, false};
    unsigned statement_warnings[WEB_STATEMENT_LIMIT];
    VectorTotals vectors{0, 0, 0};
    VectorPlaces vector_places;

    void clear_warnings() {
        warnings = WarningTotals{0, 0, false};
        std::memset(statement_warnings, 0, sizeof statement_warnings);
    }
    void clear_vectors() {
        vectors = VectorTotals{0, 0, 0};
        vector_places.clear();
    }
};

// ---- The module's state -------------------------------------------------------------
// Static, as the tool's own work area is; one run at a time.
WorkArea work;
unsigned char input[WEB_INPUT_CAPACITY];
unsigned char aux_input[WEB_AUX_INPUT_CAPACITY];
char aux_name[WEB_AUX_NAME_CAPACITY];
char dont_care_ranges[WEB_DONT_CARE_CAPACITY];
Capture<WEB_STDOUT_CAPACITY> run_out;
Capture<WEB_STDERR_CAPACITY> run_err;
RunStructure run_structure;
FileCapture<WEB_HEX_CAPACITY> run_hex;
FileCapture<WEB_BIN_CAPACITY> run_bin;
char checksum_line[WEB_CHECKSUM_LINE_SIZE];

// What a check needs of the last run: its text and type, and how much it
// wrote on each stream beyond the banner.
struct LastRun {
    const unsigned char* text = nullptr;
    std::size_t length = 0;
    int type_index = WEB_NOT_RUN;  // WEB_NOT_RUN: nothing to check
    std::size_t listing_bytes = 0;
    std::size_t message_bytes = 0;
    bool complete = false;  // the run's status was EXIT_COMPLETE: a check gets to its option
};
LastRun last_run;
CheckFindings findings;

// A check has a work area of its own, so that the image of the run stays;
// the checks' stores are beside it (the plain run asks for no check, and
// leaves them alone).
WorkArea check_work;
CheckStores check_stores;
PieceOrder pane_order;
PaneStream<WEB_STDOUT_CAPACITY> pane_out{WEB_STDOUT, pane_order};
PaneStream<WEB_STDERR_CAPACITY> pane_err{WEB_STDERR, pane_order};
platform::Console pane_console{pane_out, pane_err};

// ---- The selector's types ---------------------------------------------------------
// The classic types first, then the parts of the table that are not named
// as one of them (a part named as a classic type runs as that type).
bool named_as_classic_type(const ChipPart& part) {
    const EpromType* classic = chip_classic_type(part);
    return classic != nullptr && std::strcmp(classic->text + 1, part.name) == 0;
}

std::size_t part_choice_count() {
    std::size_t count = 0;
    for (const ChipPart& part : CHIP_PARTS) count += named_as_classic_type(part) ? 0 : 1;
    return count;
}

int type_count() { return static_cast<int>(EPROM_TYPE_COUNT + part_choice_count()); }

const EpromType* type_at(int type_index) {
    if (type_index < 1 || type_index > static_cast<int>(EPROM_TYPE_COUNT)) return nullptr;
    return &EPROM_TYPES[type_index - 1];
}

// The part of a selector index beyond the classic types, or nullptr.
const ChipPart* part_at(int type_index) {
    if (type_index <= static_cast<int>(EPROM_TYPE_COUNT)) return nullptr;
    int left = type_index - static_cast<int>(EPROM_TYPE_COUNT);
    for (const ChipPart& part : CHIP_PARTS) {
        if (!named_as_classic_type(part) && --left == 0) return &part;
    }
    return nullptr;
}

// The argument texts of the parts, "--chip=NAME", made once.
constexpr std::size_t PART_ARGUMENT_SIZE = 24;
char part_arguments[CHIP_PART_COUNT][PART_ARGUMENT_SIZE];

const char* part_argument(const ChipPart& part) {
    char* text = part_arguments[&part - CHIP_PARTS];
    if (text[0] == '\0') std::snprintf(text, PART_ARGUMENT_SIZE, "--chip=%s", part.name);
    return text;
}

// Chooses the type as the command line's type argument does, before the
// file is read; type_index is in range.
void start_work(WorkArea& area, int type_index) {
    initial_settings(area);
    if (const EpromType* type = type_at(type_index)) area.eprom_size = type->size;
    if (const ChipPart* part = part_at(type_index)) choose_chip(area, *part);
}

// ---- The language of a run ---------------------------------------------------
// A work area started for the type as a run of it starts, for what the
// run's language allows; nullptr for an index out of range. The checks'
// work area serves, since every check starts it afresh.
const WorkArea* language_of(int type_index) {
    if (type_index < 0 || type_index > type_count()) return nullptr;
    start_work(check_work, type_index);
    return &check_work;
}

void clear_run_outputs() {
    run_out.clear();
    run_err.clear();
    run_structure.clear();
    run_hex.clear();
    run_bin.clear();
    checksum_line[0] = '\0';
    clear_names(work.names);
    last_run = LastRun{};
    findings.clear_warnings();
    findings.clear_vectors();
    begin_pane_output();
}

// The line --sum writes, kept with a NUL behind it.
void keep_checksum_line(const WorkArea& area) {
    Capture<WEB_CHECKSUM_LINE_SIZE - 1> line;
    bool written = put_checksum_line(line, area.rom_image, area.eprom_size);
    std::size_t length = written ? line.size() : 0;
    std::memcpy(checksum_line, line.data(), length);
    checksum_line[length] = '\0';
}

// The check's second input by its name; never read beyond the buffer.
const char* second_input_name() {
    aux_name[WEB_AUX_NAME_CAPACITY - 1] = '\0';
    return aux_name;
}

// Keeps the text of a run in the input buffer for the checks, unless it is
// there already; false when it does not fit.
bool keep_text(const unsigned char* text, std::size_t length) {
    if (length > WEB_INPUT_CAPACITY) return false;
    // The text may lie within the buffer itself.
    if (length > 0 && text != input) std::memmove(input, text, length);
    return true;
}

bool checkable(const unsigned char* second, std::size_t length) {
    return last_run.type_index != WEB_NOT_RUN && (second != nullptr || length == 0);
}

// The last run's text and type through the run sequence again, with what
// extras adds, on the panes' console, which passes over the plain run's
// own output.
int run_again(platform::Console& console, const RunExtras& extras) {
    pane_out.pass_over(last_run.listing_bytes);
    pane_err.pass_over(last_run.message_bytes);
    start_work(check_work, last_run.type_index);
    platform::MemorySource source(last_run.text, last_run.length);
    platform::TextReader reader(source);
    platform::NullSink files;  // the plain run's image, kept already: dropped
    return run_sequence(check_work, check_stores, reader, files, console, extras);
}

// ---- What the checks report --------------------------------------------------
// The warnings module tells of each warning it writes, by statement; the
// count of each statement's warnings is kept for the page's underlines, the
// first warnings' texts for its list.
class WarningFindings final : public WarningObserver {
public:
    void warning(unsigned statement, const char* text) override {
        if (statement < WEB_STATEMENT_LIMIT) ++findings.statement_warnings[statement];
        if (kept_ == WEB_WARNING_TEXT_LIMIT) return;
        Kept& k = kept_texts_[kept_++];
        k.statement = statement;
        std::size_t length = std::strlen(text);
        if (length >= sizeof k.text) length = sizeof k.text - 1;
        std::memcpy(k.text, text, length);
        k.text[length] = '\0';
    }
    void clear() { kept_ = 0; }
    std::size_t count() const { return kept_; }
    const char* text(std::size_t i) const { return i < kept_ ? kept_texts_[i].text : ""; }
    unsigned statement(std::size_t i) const { return i < kept_ ? kept_texts_[i].statement : 0; }

private:
    struct Kept {
        unsigned statement;
        char text[WEB_WARNING_TEXT_SIZE];
    };
    Kept kept_texts_[WEB_WARNING_TEXT_LIMIT];
    std::size_t kept_ = 0;
};
WarningFindings warning_findings;

// ---- From a chip -------------------------------------------------------------------
// The equation file of a decompile, kept as a file is: a flush after a
// write that did not fit fails, as on a full disk, so that a text cut short
// is never taken for delivered.
class DecompiledText final : public platform::OutSink {
public:
    bool write(const void* data, std::size_t n) override { return bytes_.write(data, n); }
    bool flush() override { return !bytes_.truncated(); }
    void clear() { bytes_.clear(); }
    const Capture<WEB_DECOMPILE_CAPACITY>& bytes() const { return bytes_; }

private:
    Capture<WEB_DECOMPILE_CAPACITY> bytes_;
};
DecompiledText decompiled_text;
decompile_mode::DecompileOutcome decompiled{WEB_NOT_RUN, nullptr, false, false, 0, false};

// The part a selector index names, as its type argument names it; nullptr
// for index 0 (or one out of range).
const ChipPart* part_chosen(int type_index) {
    if (const EpromType* type = type_at(type_index)) return find_chip(type->text + 1);
    return part_at(type_index);
}

// The selector index of a part: a classic type's for a part named as one.
int type_index_of(const ChipPart& part) {
    for (int i = 1; i <= type_count(); ++i) {
        if (part_chosen(i) == &part) return i;
    }
    return 0;
}

// The last run's declared name of that index, or nullptr.
const Name* declared_name(std::size_t index) {
    const NameTable& table = work.names;
    return index < table.count ? &table.names[index] : nullptr;
}

// The lines a name names: one for an input or output name, none for a LET.
unsigned name_width(const Name& name) {
    if (name.kind == NameKind::FIELD) return name.width;
    return name.kind == NameKind::LET ? 0u : 1u;
}

}  // namespace

platform::Console& begin_pane_output() {
    pane_order.clear();
    pane_out.clear();
    pane_err.clear();
    return pane_console;
}

namespace {

// The selector's part for a text of the extended language: the part
// itself, or for a part named as a classic type (the 2716, which the
// selector offers as the classic type) the first part it offers of the
// same image (the 27C16), so that the text runs as --chip runs it.
int extended_type_index(const ChipPart& part) {
    for (int i = 1; i <= type_count(); ++i) {
        if (part_at(i) == &part) return i;
    }
    for (int i = 1; i <= type_count(); ++i) {
        const ChipPart* p = part_at(i);
        bool same_image = p != nullptr && p->bytes == part.bytes && p->width == part.width &&
                          p->inputs == part.inputs;
        if (same_image) return i;
    }
    return 0;
}

}  // namespace

extern "C" {

unsigned char* web_input(void) { return input; }
std::size_t web_input_capacity(void) { return WEB_INPUT_CAPACITY; }
unsigned char* web_aux_input(void) { return aux_input; }
std::size_t web_aux_input_capacity(void) { return WEB_AUX_INPUT_CAPACITY; }
char* web_aux_name(void) { return aux_name; }
std::size_t web_aux_name_capacity(void) { return WEB_AUX_NAME_CAPACITY; }

int web_type_count(void) { return type_count(); }
const char* web_type_text(int type_index) {
    if (const ChipPart* part = part_at(type_index)) return part_argument(*part);
    const EpromType* type = type_at(type_index);
    return type != nullptr ? type->text : "";
}
const char* web_type_name(int type_index) {
    if (const ChipPart* part = part_at(type_index)) return chip_listing_name(*part);
    const EpromType* type = type_at(type_index);
    return type != nullptr ? type->listing_name : "";
}
unsigned web_type_size(int type_index) {
    if (const ChipPart* part = part_at(type_index)) return part->bytes;
    const EpromType* type = type_at(type_index);
    return type != nullptr ? type->size : 0;
}
unsigned web_type_width(int type_index) {
    if (const ChipPart* part = part_at(type_index)) return part->width;
    return type_at(type_index) != nullptr ? 8u : 0u;
}
unsigned web_type_inputs(int type_index) {
    if (const ChipPart* part = part_at(type_index)) return part->inputs;
    const EpromType* type = type_at(type_index);
    return type != nullptr ? type->address_lines : 0;
}

int web_language_extended(int type_index) {
    const WorkArea* area = language_of(type_index);
    return area != nullptr && run_chip(*area) != nullptr ? 1 : 0;
}
unsigned web_language_highest_input(int type_index) {
    const WorkArea* area = language_of(type_index);
    return area != nullptr ? max_input_token(*area) : 0u;
}
unsigned web_language_highest_output(int type_index) {
    const WorkArea* area = language_of(type_index);
    return area != nullptr ? max_output_token(*area) : 0u;
}
unsigned web_language_data_width(int type_index) {
    const WorkArea* area = language_of(type_index);
    return area != nullptr ? chip_shape(*area).outputs : 0u;
}
unsigned web_language_line_limit(int type_index) {
    const WorkArea* area = language_of(type_index);
    if (area == nullptr) return 0u;
    return run_chip(*area) != nullptr ? CHIP_LINE_LIMIT : LINE_LIMIT;
}
unsigned web_language_nesting_limit(int type_index) {
    const WorkArea* area = language_of(type_index);
    if (area == nullptr) return 0u;
    std::size_t levels = run_chip(*area) != nullptr ? CHIP_STACK_LEVELS : OPERATOR_STACK_LEVELS;
    return static_cast<unsigned>(levels);
}

int web_run(const unsigned char* text, std::size_t length, int type_index) {
    clear_run_outputs();
    if (type_index < 0 || type_index > type_count()) return WEB_NOT_RUN;
    if (text == nullptr && length > 0) return WEB_NOT_RUN;
    start_work(work, type_index);

    platform::MemorySource source(text, length);
    platform::TextReader reader(source);
    platform::Console console{run_out, run_err};
    put_banner(run_out);
    std::size_t banner_bytes = run_out.offered();
    // As --bin writes it; the HEX file and the BIN file go together.
    RunImages images(run_hex);
    images.add(bin_format(), run_bin);
    RunExtras extras;
    extras.observer = &run_structure;
    int status = run_sequence(work, check_stores, reader, images, console, extras);
    if (keep_text(text, length)) {
        last_run = {input,
                    length,
                    type_index,
                    run_out.offered() - banner_bytes,
                    run_err.offered(),
                    status == EXIT_COMPLETE};
    }
    if (status == EXIT_COMPLETE) keep_checksum_line(work);
    return status;
}

const char* web_stdout(void) { return run_out.data(); }
std::size_t web_stdout_length(void) { return run_out.size(); }
const char* web_stderr(void) { return run_err.data(); }
std::size_t web_stderr_length(void) { return run_err.size(); }

unsigned web_truncated(void) {
    unsigned bits = 0;
    if (run_out.truncated()) bits |= WEB_STDOUT_TRUNCATED;
    if (run_err.truncated()) bits |= WEB_STDERR_TRUNCATED;
    if (pane_out.bytes().truncated() || pane_err.bytes().truncated()) bits |= WEB_PANE_TRUNCATED;
    if (decompiled_text.bytes().truncated()) bits |= WEB_DECOMPILE_TRUNCATED;
    return bits;
}

const char* web_hex(void) { return run_hex.data(); }
std::size_t web_hex_length(void) { return run_hex.size(); }
const std::uint8_t* web_image(void) {
    return reinterpret_cast<const std::uint8_t*>(run_bin.data());
}
std::size_t web_image_length(void) { return run_bin.size(); }
const char* web_checksum(void) { return checksum_line; }

std::size_t web_error_count(void) { return run_structure.error_count(); }
unsigned web_error_line(std::size_t index) {
    const RunStructure::Error* e = run_structure.error(index);
    return e != nullptr ? e->at.text.line : 0;
}
unsigned web_error_column(std::size_t index) {
    const RunStructure::Error* e = run_structure.error(index);
    return e != nullptr ? e->at.text.column : 0;
}
std::size_t web_error_offset(std::size_t index) {
    const RunStructure::Error* e = run_structure.error(index);
    return e != nullptr ? static_cast<std::size_t>(e->at.offset) : 0;
}
int web_error_code(std::size_t index) {
    const RunStructure::Error* e = run_structure.error(index);
    return e != nullptr ? static_cast<int>(e->code) : WEB_NO_ERROR;
}
const char* web_error_message(int code) {
    bool known = code >= 0 && code < static_cast<int>(EQUATION_ERROR_COUNT);
    return known ? equation_error_message[code] : "";
}

std::size_t web_statement_count(void) { return run_structure.statement_count(); }
unsigned web_statement_output(std::size_t index) {
    const RunStructure::Statement* st = run_structure.statement_at(index);
    return st != nullptr ? st->output : 0;
}
std::size_t web_statement_start(std::size_t index) {
    const RunStructure::Statement* st = run_structure.statement_at(index);
    return st != nullptr ? static_cast<std::size_t>(st->start.offset) : 0;
}
std::size_t web_statement_end(std::size_t index) {
    const RunStructure::Statement* st = run_structure.statement_at(index);
    return st != nullptr ? static_cast<std::size_t>(st->end.offset) : 0;
}
unsigned web_statement_line(std::size_t index) {
    const RunStructure::Statement* st = run_structure.statement_at(index);
    return st != nullptr ? st->start.text.line : 0;
}

std::size_t web_name_count(void) { return work.names.count; }
const char* web_name_text(std::size_t index) {
    const Name* name = declared_name(index);
    return name != nullptr ? name->text : "";
}
int web_name_kind(std::size_t index) {
    const Name* name = declared_name(index);
    if (name == nullptr) return WEB_NO_NAME;
    switch (name->kind) {
    case NameKind::INPUT: return WEB_NAME_INPUT;
    case NameKind::OUTPUT: return WEB_NAME_OUTPUT;
    case NameKind::FIELD: return WEB_NAME_FIELD;
    case NameKind::LET: break;
    }
    return WEB_NAME_LET;
}
int web_name_outputs(std::size_t index) {
    const Name* name = declared_name(index);
    if (name == nullptr) return 0;
    return name->kind == NameKind::OUTPUT || (name->kind == NameKind::FIELD && name->output_field)
               ? 1
               : 0;
}
unsigned web_name_width(std::size_t index) {
    const Name* name = declared_name(index);
    return name != nullptr ? name_width(*name) : 0u;
}
unsigned web_name_line(std::size_t index, unsigned k) {
    const Name* name = declared_name(index);
    if (name == nullptr || k >= name_width(*name)) return 0u;
    return name->kind == NameKind::FIELD ? name->lines[k] : name->line;
}
int web_name_negated(std::size_t index, unsigned k) {
    const Name* name = declared_name(index);
    if (name == nullptr || k >= name_width(*name)) return 0;
    if (name->kind != NameKind::FIELD) return name->active_low ? 1 : 0;
    return ((name->negated >> k) & 1u) != 0 ? 1 : 0;
}
unsigned web_name_declared(std::size_t index) {
    const Name* name = declared_name(index);
    return name != nullptr ? name->source_line : 0u;
}
int web_name_used(std::size_t index) {
    const Name* name = declared_name(index);
    return name != nullptr && name->used ? 1 : 0;
}

int web_warnings(void) {
    platform::Console& c = begin_pane_output();
    if (!checkable(nullptr, 0)) return WEB_NOT_RUN;
    findings.clear_warnings();
    warning_findings.clear();
    RunExtras extras;
    extras.warn = true;
    extras.warning_observer = &warning_findings;
    extras.warning_totals = &findings.warnings;
    return run_again(c, extras);
}

int web_test(const unsigned char* vectors, std::size_t length) {
    platform::Console& c = begin_pane_output();
    if (!checkable(vectors, length)) return WEB_NOT_RUN;
    platform::MemorySource source(vectors, length);
    RunExtras extras;
    extras.vectors = &source;
    extras.vectors_name = second_input_name();
    findings.clear_vectors();
    extras.vector_totals = &findings.vectors;
    extras.vector_observer = &findings.vector_places;
    return run_again(c, extras);
}

int web_verify(const unsigned char* dump, std::size_t length) {
    platform::Console& c = begin_pane_output();
    if (!checkable(dump, length)) return WEB_NOT_RUN;
    platform::MemorySource source(dump, length);
    RunExtras extras;
    extras.dump = &source;
    extras.dump_name = second_input_name();
    return run_again(c, extras);
}

const char* web_pane_stdout(void) { return pane_out.bytes().data(); }
std::size_t web_pane_stdout_length(void) { return pane_out.bytes().size(); }
const char* web_pane_stderr(void) { return pane_err.bytes().data(); }
std::size_t web_pane_stderr_length(void) { return pane_err.bytes().size(); }

std::size_t web_pane_piece_count(void) { return pane_order.count(); }
int web_pane_piece_stream(std::size_t index) { return pane_order.stream(index); }
std::size_t web_pane_piece_length(std::size_t index) { return pane_order.length(index); }

std::size_t web_warning_text_count(void) { return warning_findings.count(); }
const char* web_warning_text(std::size_t index) { return warning_findings.text(index); }
unsigned web_warning_statement(std::size_t index) { return warning_findings.statement(index); }
unsigned web_warning_count(void) { return findings.warnings.warnings; }
unsigned web_note_count(void) { return findings.warnings.notes; }
unsigned web_statement_warnings(std::size_t index) {
    return index < run_structure.statement_count() ? findings.statement_warnings[index] : 0;
}

unsigned web_vectors_passed(void) { return findings.vectors.passed; }
unsigned web_vectors_failed(void) { return findings.vectors.failed; }
unsigned web_vector_errors(void) { return findings.vectors.errors; }
std::size_t web_vector_place_count(void) { return findings.vector_places.count(); }
unsigned web_vector_place_line(std::size_t index) {
    const TextPlace* at = findings.vector_places.at(index);
    return at != nullptr ? at->line : 0;
}
unsigned web_vector_place_column(std::size_t index) {
    const TextPlace* at = findings.vector_places.at(index);
    return at != nullptr ? at->column : 0;
}

char* web_dont_care(void) { return dont_care_ranges; }
std::size_t web_dont_care_capacity(void) { return WEB_DONT_CARE_CAPACITY; }

int web_decompile(const unsigned char* dump, std::size_t length, int type_index) {
    platform::Console& pane = begin_pane_output();
    decompiled_text.clear();
    decompiled = {WEB_NOT_RUN, nullptr, false, false, 0, false};
    if (type_index < 0 || type_index > type_count()) return WEB_NOT_RUN;
    if (dump == nullptr && length > 0) return WEB_NOT_RUN;
    // As the command line refuses the option, before it reads the dump.
    dont_care_ranges[WEB_DONT_CARE_CAPACITY - 1] = '\0';
    const char* ranges = dont_care_ranges[0] != '\0' ? dont_care_ranges : nullptr;
    if (ranges != nullptr && !address_ranges::read_ranges(ranges, nullptr)) {
        decompiled.status = stop_framed(pane.err, framed::DONT_CARE_RANGES, ranges, ".");
        return decompiled.status;
    }
    platform::MemorySource source(dump, length);
    platform::Console console{decompiled_text, pane.err};
    decompile_mode::DecompileRequest request{second_input_name(), part_chosen(type_index)};
    request.dont_care_ranges = ranges;
    decompiled = decompile_mode::run_decompile(source, request, console);
    return decompiled.status;
}

const char* web_decompile_text(void) { return decompiled_text.bytes().data(); }
std::size_t web_decompile_text_length(void) { return decompiled_text.bytes().size(); }
int web_decompile_proven(void) { return decompiled.proven ? 1 : 0; }
int web_decompile_fits(void) { return decompiled.fits ? 1 : 0; }
int web_decompile_part(void) {
    return decompiled.part != nullptr ? type_index_of(*decompiled.part) : 0;
}
int web_decompile_run_type(void) {
    const ChipPart* part = decompiled.part;
    if (part == nullptr) return 0;
    // A text of the extended language is compiled as its --chip part,
    // whatever its image.
    if (decompiled.extended) return extended_type_index(*part);
    return chip_classic_type(*part) != nullptr ? 0 : type_index_of(*part);
}

}  // extern "C"
