// Image formats: the table of the files a run writes its image into.
#include "image_formats.h"

#include "messages.h"
#include "options.h"
#include "output.h"

namespace {

// The first row is the HEX file's, which every run writes (but --verify's),
// the rest in the order of their options.
constexpr ImageFormat FORMATS[] = {
    {".HEX", nullptr, write_hex_file, framed::NOT_CREATED, framed::HEX_IN_USE, framed::NOT_WRITTEN,
     false},
    {".BIN", &Options::bin, write_bin_file, framed::BIN_NOT_CREATED, framed::BIN_IN_USE,
     framed::BIN_NOT_WRITTEN, true},
};
constexpr std::size_t FORMAT_COUNT = sizeof FORMATS / sizeof FORMATS[0];
constexpr std::size_t HEX_ROW = 0;
constexpr std::size_t BIN_ROW = 1;

constexpr std::size_t length_of(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

constexpr bool endings_fit() {
    for (const ImageFormat& format : FORMATS) {
        // "_1" before the extension in a run of several chips.
        if (length_of(format.extension) + 2 > IMAGE_ENDING_LIMIT) return false;
    }
    return true;
}
static_assert(endings_fit(), "a name and its format's ending must fit the file name buffers");
static_assert(FORMAT_COUNT <= RUN_IMAGE_LIMIT, "a run may write a file of every format");

}  // namespace

ImageFormats image_formats() { return ImageFormats{FORMATS, FORMAT_COUNT}; }

const ImageFormat& hex_format() { return FORMATS[HEX_ROW]; }
const ImageFormat& bin_format() { return FORMATS[BIN_ROW]; }

void image_file_ending(const ImageFormat& format, int chip, char* ending) {
    std::size_t at = 0;
    if (chip != PLAIN_FILE) {
        ending[at++] = '_';
        ending[at++] = static_cast<char>('0' + chip);
    }
    for (const char* c = format.extension; *c != '\0'; ++c) ending[at++] = *c;
    ending[at] = '\0';
}

bool asks_for(const Options& options, const ImageFormat& format) {
    return format.asked_by == nullptr || options.*format.asked_by;
}

RunImages::RunImages(platform::ImageSink& hex) { add(hex_format(), hex); }

bool RunImages::add(const ImageFormat& format, platform::ImageSink& file, unsigned chip) {
    if (count_ == RUN_IMAGE_LIMIT) return false;
    files_[count_++] = RunImage{&format, &file, chip};
    return true;
}
