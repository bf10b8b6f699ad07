/*
 * Computes a 16-bit byte sum and a table-driven CRC-32, the table built at compile time, and
 * writes both as one text line, reading the bytes once for each.
 */
#include "checksum.h"

#include <cstdio>

#include "streams.h"

namespace {

struct CrcTable {
    std::uint32_t entry[256];
};

constexpr CrcTable make_crc_table() {
    CrcTable table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // One step for each bit of n: 128 shifts down to 1, then the last step makes it
        // 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table.entry[n] = c;
    }
    return table;
}

constexpr CrcTable CRC_TABLE = make_crc_table();

}  // namespace

std::uint16_t byte_sum(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t sum = 0;
    // Wrapping at 2^32 leaves the low 16 bits right, as 65536 divides 2^32.
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    return static_cast<std::uint16_t>(sum & 0xFFFFu);
}

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t count) {
    // With count 0 the final XOR cancels this, giving 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) c = CRC_TABLE.entry[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool put_checksum_line(platform::OutSink& out, const std::uint8_t* bytes, std::size_t count) {
    // Even a 20-digit count makes only 75 characters, so n stays within line.
    char line[96];
    int n =
        std::snprintf(line, sizeof line, "  Checksum: 0x%04X (sum of %zu bytes), CRC-32: 0x%08lX\n",
                      static_cast<unsigned>(byte_sum(bytes, count)), count,
                      static_cast<unsigned long>(crc32(bytes, count)));
    return n > 0 && out.write(line, static_cast<std::size_t>(n));
}
