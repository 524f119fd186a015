// The frame pacer on a clock of the test's own: a swap that returns at once
// is held to 60 frames a second after half a second, one that waits is left
// alone, and the unpaced interval 0 is never held.
#include <gtest/gtest.h>

#include <cstdint>

#include "src/scene/FramePacer.h"

namespace {

using qv::FramePacer;

// A main loop on a fake clock: each frame takes work microseconds, then the
// swap takes swap microseconds (after the pacer's hold, like the engine).
struct Loop {
    FramePacer pacer;
    uint64_t now = 1000000;
    uint32_t count = 0;

    void frame(uint64_t work, uint64_t swap, uint32_t interval = 1) {
        ++count;
        now += work;
        const uint64_t until = pacer.holdUntil(now, interval, count);
        if (until != 0) {
            EXPECT_GT(until, now);
            now = until;
        }
        now += swap;
        pacer.delivered(now, interval);
    }
    // Frames delivered within the span, from now.
    uint32_t framesIn(uint64_t span, uint64_t work, uint64_t swap, uint32_t interval = 1) {
        const uint64_t end = now + span;
        uint32_t n = 0;
        while (now < end) {
            frame(work, swap, interval);
            ++n;
        }
        return n;
    }
};

TEST(FramePacer, TheStepAlternates16And17MillisecondsByFrameCount) {
    EXPECT_EQ(FramePacer::stepMs(1, 0), 16u);
    EXPECT_EQ(FramePacer::stepMs(1, 1), 17u);
    EXPECT_EQ(FramePacer::stepMs(1, 2), 17u);
    EXPECT_EQ(FramePacer::stepMs(1, 3), 16u);
    EXPECT_EQ(FramePacer::stepMs(2, 4), 34u);
    EXPECT_EQ(FramePacer::stepMs(0, 5), 0u);
}

TEST(FramePacer, ASwapThatDoesNotWaitIsHeldTo60FramesASecond) {
    Loop loop;
    loop.pacer.reset(loop.now);
    // Half a second of unpaced frames (2 ms each) before the pacer judges.
    loop.framesIn(FramePacer::kWatchUs - 10000, 1000, 1000);
    EXPECT_FALSE(loop.pacer.holding());
    loop.framesIn(20000, 1000, 1000);
    EXPECT_TRUE(loop.pacer.holding());
    // Then 60 a second to the frame, over ten seconds.
    EXPECT_NEAR(loop.framesIn(10000000, 1000, 1000), 600u, 1u);
}

// A swap that does not wait behind a frame whose work takes most of the
// period (a slow software render: 15 ms, 66 frames a second) is held too.
TEST(FramePacer, AFrameJustShorterThanThePeriodIsHeld) {
    Loop loop;
    loop.pacer.reset(loop.now);
    loop.framesIn(1000000, 14900, 250);
    ASSERT_TRUE(loop.pacer.holding());
    EXPECT_NEAR(loop.framesIn(10000000, 14900, 250), 600u, 1u);
}

TEST(FramePacer, TheHeldRateFollowsTheIntervalCount) {
    Loop loop;
    loop.pacer.reset(loop.now);
    loop.framesIn(1000000, 500, 500, 2);
    ASSERT_TRUE(loop.pacer.holding());
    EXPECT_NEAR(loop.framesIn(3000000, 500, 500, 2), 90u, 1u);
    EXPECT_NEAR(loop.framesIn(3000000, 500, 500, 1), 180u, 1u);
}

TEST(FramePacer, ASwapThatWaitsForTheRefreshIsNotHeld) {
    const struct {
        const char* what;
        uint64_t work, swap;
        uint32_t interval;
    } cases[] = {
        {"60 Hz refresh", 2000, 14667, 1},
        {"a refresh 1 % faster than 60 Hz", 2000, 14500, 1},
        {"every second refresh", 2000, 31333, 2},
        {"slower than asked", 25000, 500, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Loop loop;
        loop.pacer.reset(loop.now);
        loop.framesIn(3000000, c.work, c.swap, c.interval);
        EXPECT_FALSE(loop.pacer.holding());
    }
}

TEST(FramePacer, TheUnpacedIntervalIsNeverHeld) {
    Loop loop;
    loop.pacer.reset(loop.now);
    EXPECT_GT(loop.framesIn(2000000, 500, 500, 0), 1900u);
    EXPECT_FALSE(loop.pacer.holding());

    // Nor after the frame was held at interval 1.
    loop.framesIn(1000000, 500, 500, 1);
    ASSERT_TRUE(loop.pacer.holding());
    EXPECT_GT(loop.framesIn(1000000, 500, 500, 0), 900u);
}

TEST(FramePacer, ALongFrameIsNotMadeUpForWithABurst) {
    Loop loop;
    loop.pacer.reset(loop.now);
    loop.framesIn(1000000, 500, 500);
    ASSERT_TRUE(loop.pacer.holding());
    loop.frame(200000, 500);  // a loading stall of 200 ms
    const uint64_t before = loop.now;
    loop.frame(500, 500);
    // The next frame still comes a step later, not at once.
    EXPECT_GE(loop.now - before, 15000u);
    EXPECT_NEAR(loop.framesIn(1000000, 500, 500), 60u, 1u);
}

}  // namespace
