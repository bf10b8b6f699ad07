#include "web_entry.h"

#include <cstdio>
#include <cstring>

#include "messages.h"
#include "platform.h"
#include "run.h"
#include "translate.h"
#include "workarea.h"

namespace {

// Keeps the first Capacity bytes written to it; a write that does not fit
// keeps what fits, fails and marks the capture as truncated.
template <std::size_t Capacity>
class Capture final : public platform::OutSink {
public:
    bool write(const void* data, std::size_t n) override {
        std::size_t room = Capacity - kept_;
        std::size_t taken = n < room ? n : room;
        if (taken > 0) std::memcpy(bytes_ + kept_, data, taken);
        kept_ += taken;
        if (taken < n) truncated_ = true;
        return taken == n;
    }
    void clear() {
        kept_ = 0;
        truncated_ = false;
    }
    const char* data() const { return bytes_; }
    std::size_t size() const { return kept_; }
    bool truncated() const { return truncated_; }

private:
    char bytes_[Capacity];
    std::size_t kept_ = 0;
    bool truncated_ = false;
};

// The HEX file in memory. It is complete only if every byte fitted.
class HexCapture final : public platform::HexSink {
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
    Capture<WEB_HEX_CAPACITY> bytes_;
    bool finished_ = false;
};

// The equation text, handed to the reader one byte a read, so that the count
// of bytes taken tells where the translator stands when it reports an error.
class TrackedText final : public platform::ByteSource {
public:
    TrackedText(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    long read(unsigned char* into, std::size_t capacity) override {
        if (taken_ == size_) {
            ended_ = true;
            return 0;
        }
        if (capacity == 0) return 0;
        into[0] = data_[taken_++];
        return 1;
    }

    // The line, from 1, of the last character the translator has been given.
    unsigned current_line() const {
        if (taken_ == 0) return 1;
        std::size_t last = taken_ - 1;
        // Behind a CR the reader looks at one more byte and keeps it for
        // later unless it is the LF of a CR LF; a source at its end has
        // nothing kept back.
        if (!ended_ && last >= 1 && data_[last - 1] == '\r' && data_[last] != '\n') --last;
        return line_of(last);
    }

private:
    // The line of the byte at index at: line ends before it, a CR LF once.
    unsigned line_of(std::size_t at) const {
        unsigned line = 1;
        for (std::size_t i = 0; i < at; ++i) {
            bool lone_cr = data_[i] == '\r' && data_[i + 1] != '\n';
            if (data_[i] == '\n' || lone_cr) ++line;
        }
        return line;
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t taken_ = 0;
    bool ended_ = false;  // a read found no byte left
};

struct ErrorPlace {
    unsigned line;
    unsigned byte;
};

// Standard error of a run, which also notes the place of each equation
// error. The translator writes an error report's marker line (spaces, the
// marker, a LF) in one write, once it has read the faulty line to its end;
// the spaces count the bytes of the line up to the offending one.
class RunErrors final : public platform::OutSink {
public:
    bool write(const void* data, std::size_t n) override {
        const char* bytes = static_cast<const char*>(data);
        if (text_ != nullptr && is_marker_line(bytes, n)) note_place(n - 2);
        return capture_.write(data, n);
    }
    void start(const TrackedText* text) {
        capture_.clear();
        text_ = text;
        place_count_ = 0;
    }
    void stop() { text_ = nullptr; }

    const Capture<WEB_STDERR_CAPACITY>& capture() const { return capture_; }
    std::size_t place_count() const { return place_count_; }
    const ErrorPlace& place(std::size_t index) const { return places_[index]; }

private:
    static bool is_marker_line(const char* bytes, std::size_t n) {
        if (n < 2 || bytes[n - 2] != ERROR_MARKER || bytes[n - 1] != '\n') return false;
        for (std::size_t i = 0; i + 2 < n; ++i) {
            if (bytes[i] != ' ') return false;
        }
        return true;
    }
    void note_place(std::size_t spaces) {
        if (place_count_ == WEB_ERROR_PLACE_LIMIT) return;
        places_[place_count_++] = {text_->current_line(), static_cast<unsigned>(spaces)};
    }

    Capture<WEB_STDERR_CAPACITY> capture_;
    const TrackedText* text_ = nullptr;
    ErrorPlace places_[WEB_ERROR_PLACE_LIMIT];
    std::size_t place_count_ = 0;
};

// ---- CRC-32 -----------------------------------------------------------------------
// The reflected polynomial of zlib's CRC-32, one table entry a byte value.
struct CrcTable {
    std::uint32_t entry[256];
};

constexpr CrcTable make_crc_table() {
    CrcTable table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table.entry[n] = c;
    }
    return table;
}

constexpr CrcTable CRC_TABLE = make_crc_table();

std::uint32_t crc32_of(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) c = CRC_TABLE.entry[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// ---- The module's state -------------------------------------------------------------
// Static, as the tool's own work area is; one run at a time.
WorkArea work;
unsigned char input[WEB_INPUT_CAPACITY];
unsigned char aux_input[WEB_AUX_INPUT_CAPACITY];
Capture<WEB_STDOUT_CAPACITY> run_out;
RunErrors run_err;
HexCapture run_hex;
std::size_t image_length = 0;
char checksum_line[WEB_CHECKSUM_LINE_SIZE];
Capture<WEB_STDOUT_CAPACITY> pane_out;
Capture<WEB_STDERR_CAPACITY> pane_err;
platform::Console pane_console{pane_out, pane_err};

const EpromType* type_at(int type_index) {
    if (type_index < 1 || type_index > static_cast<int>(EPROM_TYPE_COUNT)) return nullptr;
    return &EPROM_TYPES[type_index - 1];
}

void clear_run_outputs() {
    run_out.clear();
    run_err.start(nullptr);
    run_hex.clear();
    image_length = 0;
    checksum_line[0] = '\0';
}

}  // namespace

bool format_checksum_line(const std::uint8_t* bytes, std::size_t count, char* line,
                          std::size_t size) {
    if (size < WEB_CHECKSUM_LINE_SIZE) {
        if (size > 0) line[0] = '\0';
        return false;
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum = (sum + bytes[i]) & 0xFFFFu;
    int n = std::snprintf(line, size, "  Checksum: 0x%04X (sum of %lu bytes), CRC-32: 0x%08lX", sum,
                          static_cast<unsigned long>(count),
                          static_cast<unsigned long>(crc32_of(bytes, count)));
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        line[0] = '\0';
        return false;
    }
    return true;
}

platform::Console& begin_pane_output() {
    pane_out.clear();
    pane_err.clear();
    return pane_console;
}

extern "C" {

unsigned char* web_input(void) { return input; }
std::size_t web_input_capacity(void) { return WEB_INPUT_CAPACITY; }
unsigned char* web_aux_input(void) { return aux_input; }
std::size_t web_aux_input_capacity(void) { return WEB_AUX_INPUT_CAPACITY; }

int web_type_count(void) { return static_cast<int>(EPROM_TYPE_COUNT); }
const char* web_type_text(int type_index) {
    const EpromType* type = type_at(type_index);
    return type != nullptr ? type->text : "";
}
const char* web_type_name(int type_index) {
    const EpromType* type = type_at(type_index);
    return type != nullptr ? type->listing_name : "";
}
unsigned web_type_size(int type_index) {
    const EpromType* type = type_at(type_index);
    return type != nullptr ? type->size : 0;
}

int web_run(const unsigned char* text, std::size_t length, int type_index) {
    clear_run_outputs();
    if (type_index < 0 || type_index > static_cast<int>(EPROM_TYPE_COUNT)) return WEB_NOT_RUN;
    if (text == nullptr && length > 0) return WEB_NOT_RUN;
    initial_settings(work);
    // As the command line's type argument does, before the file is read.
    if (type_index > 0) work.eprom_size = type_at(type_index)->size;

    TrackedText source(text, length);
    platform::TextReader reader(source);
    platform::Console console{run_out, run_err};
    run_err.start(&source);
    put_banner(run_out);
    int status = run_sequence(work, reader, run_hex, console);
    run_err.stop();
    if (status == EXIT_COMPLETE) {
        image_length = work.eprom_size;
        format_checksum_line(work.rom_image, image_length, checksum_line, sizeof checksum_line);
    }
    return status;
}

const char* web_stdout(void) { return run_out.data(); }
std::size_t web_stdout_length(void) { return run_out.size(); }
const char* web_stderr(void) { return run_err.capture().data(); }
std::size_t web_stderr_length(void) { return run_err.capture().size(); }

unsigned web_truncated(void) {
    unsigned bits = 0;
    if (run_out.truncated()) bits |= WEB_STDOUT_TRUNCATED;
    if (run_err.capture().truncated()) bits |= WEB_STDERR_TRUNCATED;
    if (pane_out.truncated() || pane_err.truncated()) bits |= WEB_PANE_TRUNCATED;
    return bits;
}

const char* web_hex(void) { return run_hex.data(); }
std::size_t web_hex_length(void) { return run_hex.size(); }
const std::uint8_t* web_image(void) { return work.rom_image; }
std::size_t web_image_length(void) { return image_length; }
const char* web_checksum(void) { return checksum_line; }

std::size_t web_error_count(void) { return run_err.place_count(); }
unsigned web_error_line(std::size_t index) {
    return index < run_err.place_count() ? run_err.place(index).line : 0;
}
unsigned web_error_byte(std::size_t index) {
    return index < run_err.place_count() ? run_err.place(index).byte : 0;
}

const char* web_pane_stdout(void) { return pane_out.data(); }
std::size_t web_pane_stdout_length(void) { return pane_out.size(); }
const char* web_pane_stderr(void) { return pane_err.data(); }
std::size_t web_pane_stderr_length(void) { return pane_err.size(); }

}  // extern "C"
