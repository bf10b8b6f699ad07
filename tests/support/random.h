// A small random generator for the tests: the same sequence on every host
// and standard library, so a failing case can be found again by its seed.
#pragma once

#include <cstdint>

namespace random_cases {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // A number from 0 to n - 1.
    unsigned below(unsigned n) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<unsigned>((state_ >> 11) % n);
    }
    // True once in `in` times.
    bool chance(unsigned in) { return below(in) == 0; }

private:
    std::uint64_t state_;
};

}  // namespace random_cases
