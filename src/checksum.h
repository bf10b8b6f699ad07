// Checksums of the image, as programmers show them after loading a file or
// reading a chip: the 16-bit sum of the bytes and the CRC-32 of the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
class OutSink;
}

// The sum of the bytes modulo 65536.
std::uint16_t byte_sum(const std::uint8_t* bytes, std::size_t count);

// The CRC-32 of the bytes: reflected polynomial 0xEDB88320, initial value
// and final XOR 0xFFFFFFFF (the CRC of "123456789" is 0xCBF43926).
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t count);

// Writes "  Checksum: 0xHHHH (sum of N bytes), CRC-32: 0xHHHHHHHH" and its
// line end on out. Returns false when the write failed.
bool put_checksum_line(platform::OutSink& out, const std::uint8_t* bytes, std::size_t count);
