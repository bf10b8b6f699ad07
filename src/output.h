// Output: the listing of the translated equations, the Intel HEX writer and
// the raw binary writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
class OutSink;
}

struct WorkArea;

// Prints the title, the EPROM type and every statement of exec_buffer as it
// will be evaluated. Changes nothing in the work area. A failed write is not
// reported here: out keeps it for its flush, which the run sequence checks
// before an image is written.
void print_listing(const WorkArea& work, platform::OutSink& out);

// The listing's text of a token that prints as itself or as a pair (an
// operator, a parenthesis, a constant, '?', ':'); nullptr for numbers,
// TOK_EOS and values outside the token set.
const char* token_text(std::uint8_t token);

// The title line and the EPROM line with which every listing opens.
void print_listing_head(const WorkArea& work, platform::OutSink& out);

// A record: ':', count, address, type, 32 data bytes, checksum, CR LF, NUL.
constexpr std::size_t HEX_LINE_SIZE = 78;
constexpr std::uint8_t HEX_RECORD_BYTES = 32;

// The two upper-case hexadecimal digits of value, high nibble first.
void byte_to_hex(std::uint8_t value, char digits[2]);

// Builds one record, CR LF and NUL included, into line (2 * count + 14
// characters). A count of 0 builds the end-of-file record. The data are taken
// at data + address; the address field is address - base (0 below base).
void format_hex_record(const std::uint8_t* data, char* line, std::uint16_t address,
                       std::uint8_t count, std::uint16_t base);

// Up to this many bytes an image's records carry their addresses whole;
// a larger image is written in segments of this size.
constexpr std::uint32_t HEX_SEGMENT_BYTES = 65536;

// Writes the size bytes of image as Intel HEX: 32-byte data records and
// the end-of-file record, every line ended by CR LF. Above 64 KiB each
// 64 KiB segment, the first included, opens with its extended linear
// address record (type 04) and its data records are addressed within it.
// size is a multiple of 32. Returns false if a write failed.
bool write_hex_image(const std::uint8_t* image, std::uint32_t size, platform::OutSink& hex);

// Writes the first eprom_size bytes of rom_image (of a run of several
// chips, chip's eprom_size bytes from chip * eprom_size) by write_hex_image.
// Returns false if a write failed.
bool write_hex_file(const WorkArea& work, platform::OutSink& hex, unsigned chip = 0);

// Writes the same bytes as they are, the raw binary image. Returns false
// if a write failed.
bool write_bin_file(const WorkArea& work, platform::OutSink& bin, unsigned chip = 0);
