// Bytes that look like noise, the same for the same seed: damaged files and
// memories for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

inline std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> b(n);
    uint32_t x = seed;
    for (uint8_t& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

}  // namespace testsupport
