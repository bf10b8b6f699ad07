// The checksum module (--sum): the 16-bit sum, the CRC-32 and the checksum
// line of an image, against an independent computation.
#include "checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/memory_streams.h"
#include "support/reference_crc32.h"

namespace {

using checksums::reference_crc32;
using streams::StringSink;

TEST(Checksum, MatchesAnIndependentComputation) {
    const std::string check = "123456789";
    std::vector<std::uint8_t> nine(check.begin(), check.end());
    EXPECT_EQ(crc32(nine.data(), nine.size()), 0xCBF43926u);
    EXPECT_EQ(byte_sum(nine.data(), nine.size()), 0x01DDu);

    std::mt19937 random(7);
    for (std::size_t size : {2048u, 4096u, 32768u}) {
        std::vector<std::uint8_t> image(size);
        for (auto& b : image) b = static_cast<std::uint8_t>(random());
        unsigned sum = 0;
        for (auto b : image) sum += b;
        char expected[96];
        std::snprintf(expected, sizeof expected,
                      "  Checksum: 0x%04X (sum of %u bytes), CRC-32: 0x%08X\n", sum % 65536,
                      static_cast<unsigned>(size), static_cast<unsigned>(reference_crc32(image)));
        StringSink out;
        EXPECT_TRUE(put_checksum_line(out, image.data(), image.size()));
        EXPECT_EQ(out.text, expected) << size;
    }
}

}  // namespace
