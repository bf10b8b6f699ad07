// Image formats: the files a run writes its image into, one row of a table
// each (the Intel HEX file, the raw BIN file): how the file is named, which
// option asks for it, its writer, its framed messages, and whether a run
// without it removes what a killed run left beside it. The driver names,
// claims, prepares and releases a run's image files by these rows, the run
// sequence writes and empties them. Also the image files of one run, as the
// run sequence is handed them.
#pragma once

#include <cstddef>

struct Options;
struct WorkArea;

namespace platform {
class ImageSink;
class OutSink;
}  // namespace platform

// The most characters a format puts behind the name argument.
constexpr std::size_t IMAGE_ENDING_LIMIT = 7;

struct ImageFormat {
    // Put where the equation file's name has its extension, or behind a name
    // without one (at most IMAGE_ENDING_LIMIT characters): "TART.EQU" and
    // "TART" both give "TART.HEX".
    const char* extension;
    // The option that asks for the file; nullptr for the file that every run
    // writes but a --verify run, which writes none.
    bool Options::*asked_by;
    // Writes the image of work (of a run of several chips, chip's) into
    // file; false when a write failed.
    bool (*write)(const WorkArea& work, platform::OutSink& file, unsigned chip);
    // The framed messages of the file that cannot be claimed or emptied, of
    // the file another run holds, and of the records that cannot be written.
    const char* not_created;
    const char* in_use;
    const char* not_written;
    // A run that does not write the file removes the temporary file that a
    // killed run writing it left beside it, where the file is free.
    bool removes_leftover;
};

// The formats in the order a run names, claims, prepares, writes and
// empties their files (the first is the HEX file).
struct ImageFormats {
    const ImageFormat* first;
    std::size_t count;

    const ImageFormat* begin() const { return first; }
    const ImageFormat* end() const { return first + count; }
};

// Every format of the table.
ImageFormats image_formats();

// The HEX file's format and the BIN file's (--bin).
const ImageFormat& hex_format();
const ImageFormat& bin_format();

// The ending of format's file: its extension (".HEX") for the file of a
// run of one chip, plain_file; for chip k of a run of several, '_', the
// digit k and the extension ("_1.HEX"). ending holds IMAGE_ENDING_LIMIT
// characters and a NUL.
constexpr int PLAIN_FILE = -1;
void image_file_ending(const ImageFormat& format, int chip, char* ending);

// True when the options ask for a file of the format (a --verify run still
// writes none).
bool asks_for(const Options& options, const ImageFormat& format);

// The most image files one run writes: four chips' images, each as a HEX
// and a BIN file and each of those split into low and high halves. The host
// holds as many at once (platform::IMAGE_SLOTS).
constexpr std::size_t RUN_IMAGE_LIMIT = 16;

// One image file of a run: its format, the file its records go into, and
// the chip whose image it takes (0 in a run of one chip).
struct RunImage {
    const ImageFormat* format;
    platform::ImageSink* file;
    unsigned chip;
};

// The image files of one run, in the order they are written and emptied:
// none in a --verify run.
class RunImages {
public:
    RunImages() = default;
    // The HEX file alone, as a run without --bin writes it: a sink given
    // where a run's image files are asked for stands for it.
    RunImages(platform::ImageSink& hex);
    // Adds file as the next image file, of format, for chip; false, adding
    // nothing, when RUN_IMAGE_LIMIT files are there.
    bool add(const ImageFormat& format, platform::ImageSink& file, unsigned chip = 0);
    const RunImage* begin() const { return files_; }
    const RunImage* end() const { return files_ + count_; }

private:
    RunImage files_[RUN_IMAGE_LIMIT] = {};
    std::size_t count_ = 0;
};
