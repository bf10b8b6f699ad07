// A bitwise CRC-32, written apart from the tool's table-driven one, for the
// tests that check the checksum line of --sum.
#pragma once

#include <cstdint>
#include <vector>

namespace checksums {

inline std::uint32_t reference_crc32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            bool low = ((crc ^ (byte >> bit)) & 1u) != 0;
            crc = (crc >> 1) ^ (low ? 0xEDB88320u : 0u);
        }
    }
    return ~crc;
}

}  // namespace checksums
