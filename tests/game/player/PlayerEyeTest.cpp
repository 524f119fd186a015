// The eye target's timing and kind, on a player without a model (the point
// ahead is then the face position itself).
#include <gtest/gtest.h>

#include <set>

#include "game/player/Player.h"

namespace {

using _sSerial::_sVector3d;

TEST(EyeTarget, WaitThirtyAndTimeSixty) {
    for (unsigned long seed : {1UL, 2UL, 3UL, 4UL}) {
        SCOPED_TRACE(seed);
        player p;
        p.random.init_genrand(seed);
        p.vPos = {0.0f, 0.0f, -100.0f};
        p.setEyeTarget(2, 30, 60);
        // The wait asked for is a minimum: the seeded draw may lengthen it by up to a tenth, 30 to
        // 33 frames, and the hold likewise, 60 to 66.
        EXPECT_GE(p.slEyeFrom, 30);
        EXPECT_LE(p.slEyeFrom, 33);
        EXPECT_GE(p.slEyeTo - p.slEyeFrom, 60);
        EXPECT_LE(p.slEyeTo - p.slEyeFrom, 66);
        _sVector3d stand;
        p.getEyePosition(2, stand);
        EXPECT_EQ((_sVector3d{-41.15f * 2.5f, 20.0f, -2.0f * 118.85f}), stand);
        const int32_t from = p.slEyeFrom, to = p.slEyeTo;
        for (int32_t f = 1; f <= to + 12; ++f) {
            ASSERT_TRUE(p.calcEyeTarget());
            ASSERT_EQ(f, p.slEyeFrame);
            _sVector3d want{};
            // The target grows from zero by a tenth of the stand per frame: 0 at from, 0.5 at from
            // + 5, whole from from + 10 on.
            if (f >= from && f < to) want = f - from <= 9 ? stand * (static_cast<float>(f - from) / 10.0f) : stand;
            // From to on it shrinks at the same rate, 0.1 at to + 9 and zero from to + 10.
            if (f >= to) want = f - to < 10 ? stand * (1.0f - static_cast<float>(f - to) / 10.0f) : _sVector3d{};
            ASSERT_NEAR(want.x, p.vEyeTarget.x, 1e-3f) << f;
            ASSERT_NEAR(want.z, p.vEyeTarget.z, 1e-3f) << f;
        }
        // The kind outlasts the fade, so calcEyeTarget still returns true with a zero target.
        EXPECT_EQ(2, p.slEyeKind);
    }
}

TEST(EyeTarget, AtRestThereIsNoTarget) {
    player p;
    EXPECT_EQ(0, p.slEyeKind);
    EXPECT_FALSE(p.calcEyeTarget());
}

// Mask 0 looks ahead; otherwise one of the mask's stands.
TEST(EyeTarget, KindsFromTheReactionsMask) {
    player p;
    p.random.init_genrand(7);
    // A copy, so the mask set below leaves the shared table unchanged.
    tnsEmotionData r = l_aEmotionInfo[2];  // eye mask 0
    ASSERT_EQ(0u, r.ulEyeMask);
    p.setEyeEmotion(&r);
    EXPECT_EQ(1, p.slEyeKind);
    std::set<int32_t> kinds;
    // Bits 1 and 3 give kinds 3 and 5: the kind is the bit's index plus 2.
    r.ulEyeMask = 0xA;
    for (int i = 0; i < 100; ++i) {
        p.setEyeEmotion(&r);
        kinds.insert(p.slEyeKind);
    }
    EXPECT_EQ((std::set<int32_t>{3, 5}), kinds);
}

}  // namespace
