// Builders of JVS answer frames for the cabinet tests and the fuzz target.
#pragma once

#include <cstdint>
#include <vector>

namespace jvstest {

// An answer frame around body (the status and the reports): SYNC,
// destination, length, body, SUM. Not escaped.
inline std::vector<uint8_t> answerFrame(const std::vector<uint8_t>& body, uint8_t destination = 0x00) {
    std::vector<uint8_t> f{0xE0, destination, static_cast<uint8_t>(body.size() + 1)};
    f.insert(f.end(), body.begin(), body.end());
    uint8_t sum = 0;
    for (size_t i = 1; i < f.size(); ++i) sum = static_cast<uint8_t>(sum + f[i]);
    f.push_back(sum);
    return f;
}

// The wire form: every byte after SYNC that is 0xE0 or 0xD0 as 0xD0, byte - 1.
inline std::vector<uint8_t> escaped(const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < frame.size(); ++i) {
        uint8_t b = frame[i];
        if (i > 0 && (b == 0xE0 || b == 0xD0)) {
            out.push_back(0xD0);
            out.push_back(static_cast<uint8_t>(b - 1));
        } else {
            out.push_back(b);
        }
    }
    return out;
}

}  // namespace jvstest
