#include "src/scene/FramePacer.h"

namespace qv {

namespace {

// The period one interval step asks for: a 60 Hz display refresh.
constexpr uint64_t kRefreshUs = 50000 / 3;

}  // namespace

uint32_t FramePacer::stepMs(uint32_t intervalCount, uint32_t frameCount) {
    return intervalCount * (frameCount % 3 == 0 ? 16u : 17u);
}

void FramePacer::reset(uint64_t nowUs) {
    holding_ = false;
    watchStart_ = nowUs;
    watchFrames_ = 0;
    watchInterval_ = 0;
    next_ = nowUs;
    last_ = nowUs;
}

uint64_t FramePacer::holdUntil(uint64_t nowUs, uint32_t intervalCount, uint32_t frameCount) {
    if (!holding_ || intervalCount == 0) return 0;
    const uint64_t step = uint64_t(stepMs(intervalCount, frameCount)) * 1000u;
    next_ += step;
    // A frame that ran long is not made up for with a burst of short ones.
    if (nowUs > next_ + step) next_ = nowUs;
    return next_ > nowUs ? next_ : 0;
}

void FramePacer::delivered(uint64_t nowUs, uint32_t intervalCount) {
    last_ = nowUs;
    if (intervalCount == 0 || intervalCount != watchInterval_) {
        watchStart_ = nowUs;
        watchFrames_ = 0;
        watchInterval_ = intervalCount;
        if (holding_) next_ = nowUs;
        return;
    }
    ++watchFrames_;
    const uint64_t elapsed = nowUs - watchStart_;
    if (elapsed < kWatchUs) return;
    // More than 2 % faster than asked: the swap did not wait (a refresh
    // that paces keeps the average of half a second far closer). A frame
    // that happens to take most of the period, as a slow software render
    // does, must be caught too: it runs every timer fast all the same.
    // Once held, the frame stays held; a driver that paces too then only
    // finds the swap's wait already spent.
    if (!holding_ && elapsed * 50 < uint64_t(watchFrames_) * intervalCount * kRefreshUs * 49) {
        holding_ = true;
        next_ = nowUs;
    }
    watchStart_ = nowUs;
    watchFrames_ = 0;
}

}  // namespace qv
