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
        if (length_of(format.extension) > IMAGE_ENDING_LIMIT) return false;
    }
    return true;
}
static_assert(endings_fit(), "a name and its format's ending must fit the file name buffers");
static_assert(FORMAT_COUNT <= RUN_IMAGE_LIMIT, "a run may write a file of every format");

}  // namespace

ImageFormats image_formats() { return ImageFormats{FORMATS, FORMAT_COUNT}; }

const ImageFormat& hex_format() { return FORMATS[HEX_ROW]; }
const ImageFormat& bin_format() { return FORMATS[BIN_ROW]; }

bool asks_for(const Options& options, const ImageFormat& format) {
    return format.asked_by == nullptr || options.*format.asked_by;
}

RunImages::RunImages(platform::ImageSink& hex) { add(hex_format(), hex); }

bool RunImages::add(const ImageFormat& format, platform::ImageSink& file) {
    if (count_ == RUN_IMAGE_LIMIT) return false;
    files_[count_++] = RunImage{&format, &file};
    return true;
}
