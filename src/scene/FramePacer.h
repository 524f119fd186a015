// Holds the frame at the rate the swap interval asks for when the buffer
// swap does not wait for it (a driver that ignores the interval, such as a
// software renderer). Everything the programs time counts frames, so a swap
// that returns at once would run every timer fast.
#pragma once

#include <cstdint>

namespace qv {

class FramePacer {
public:
    // How long the delivered frames are watched before the pacer judges them.
    static constexpr uint64_t kWatchUs = 500000;

    // The software frame step in milliseconds: 16 when the frame count is a
    // multiple of three, else 17 (50 ms every three frames at interval 1).
    static uint32_t stepMs(uint32_t intervalCount, uint32_t frameCount);

    // Forgets what was seen; the clock starts at now.
    void reset(uint64_t nowUs);
    // Before the swap: the time to wait until, microseconds of the same
    // clock; 0 when the frame is not held (never while the interval count
    // is 0, the unpaced frame).
    uint64_t holdUntil(uint64_t nowUs, uint32_t intervalCount, uint32_t frameCount);
    // After the swap: one frame delivered at now.
    void delivered(uint64_t nowUs, uint32_t intervalCount);
    // Whether the frames came faster than asked and are held since.
    bool holding() const { return holding_; }

private:
    bool holding_ = false;
    uint64_t watchStart_ = 0;
    uint32_t watchFrames_ = 0;
    uint32_t watchInterval_ = 0;
    uint64_t next_ = 0;
    uint64_t last_ = 0;
};

}  // namespace qv
