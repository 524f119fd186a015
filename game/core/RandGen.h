// An index from 0 to n - 1 that rarely comes twice in a row: each index has
// a weight (all summing to 0xFFFFFFFF); the drawn one's weight is spread over
// the others, so it cannot come next and a long-missing one grows likelier.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class RandGen {
public:
    explicit RandGen(int n);
    ~RandGen() = default;

    // Below two indices the answer is always 0.
    int get();

    std::span<const uint32_t> getWeights() const { return weights_; }

private:
    std::vector<uint32_t> weights_;
};
