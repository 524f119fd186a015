/*
 * Draws an index by subtracting weights from a random number, then moves the drawn weight to the
 * other indices so that the total stays the same.
 */
#include "game/core/RandGen.h"

#include "src/scene/Random.h"

RandGen::RandGen(int n) {
    if (n <= 0) return;
    const uint32_t each = 0xFFFFFFFFu / static_cast<uint32_t>(n);
    weights_.assign(static_cast<size_t>(n), each);
    weights_[0] += 0xFFFFFFFFu - static_cast<uint32_t>(n) * each;
}

int RandGen::get() {
    const size_t n = weights_.size();
    if (n < 2) return 0;
    uint32_t r = _sRandom::getRandMT_U32();
    // A draw of the whole total passes every weight: it falls to the last.
    size_t i = n - 1;
    for (size_t k = 0; k < n; ++k) {
        if (r < weights_[k]) {
            i = k;
            break;
        }
        r -= weights_[k];
    }
    const uint32_t v = weights_[i];
    const uint32_t others = static_cast<uint32_t>(n - 1);
    const uint32_t share = v / others;
    // The drawn index gets a share too, but is cleared next. A weight of 11 among four indices
    // gives shares of 3, and the following index takes the remaining 2.
    for (uint32_t& w : weights_) w += share;
    weights_[i] = 0;
    weights_[(i + 1) % n] += v - share * others;
    return static_cast<int>(i);
}
