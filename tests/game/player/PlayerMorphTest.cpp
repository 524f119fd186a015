// The face morph on the written morph file (its stand entries carry no morph
// weights): starting, stepping with the match status, wrapping, stopping and
// the neutral face.
#include <gtest/gtest.h>

#include "anim/Animation.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "tests/game/player/MotionFixture.h"

namespace {

using motiontest::MotionPlay;

class FaceMorph : public MotionPlay {
protected:
    match& m() { return *g_pTennis->pMatch_; }
};

TEST_F(FaceMorph, StartsStepsAndWraps) {
    player& p = ready();
    m().setStatus_judge();
    p.startMorph(10, 0.0f, 2.0f);
    ASSERT_EQ(10, p.slMorphIndex);
    player::tnsMorphBuffer& r = p.pMorphBuffer[10];
    ASSERT_NE(nullptr, r.pAnimation);
    EXPECT_EQ(r.pAnimation, p.apAnimation[682 + 10]);
    EXPECT_EQ(nullptr, r.pMorphAnimSet);
    const float last = static_cast<float>(r.pAnimation->_frameNumber) - 1.0f;
    ASSERT_GT(last, 4.0f);
    p.execMorph();
    p.execMorph();
    EXPECT_EQ(4.0f, r.fFrame);
    // The running morph again: not restarted.
    p.startMorph(10, 0.0f, 1.0f);
    EXPECT_EQ(4.0f, r.fFrame);
    EXPECT_EQ(2.0f, r.fSpeed);
    // Past the last frame it wraps by the frame count less one.
    r.fFrame = last - 1.0f;
    p.execMorph();
    EXPECT_FLOAT_EQ(1.0f, r.fFrame);
}

TEST_F(FaceMorph, NotSteppedBeforeThePointIsJudged) {
    player& p = ready();
    p.startMorph(3, 5.0f, 1.0f);
    m().setStatus_ready();
    p.execMorph();
    p.execMorph();
    EXPECT_EQ(5.0f, p.pMorphBuffer[3].fFrame);
    m().setStatus_demo();
    p.execMorph();
    EXPECT_EQ(6.0f, p.pMorphBuffer[3].fFrame);
}

// Without weights nothing was applied: stopping never asks for a reset.
TEST_F(FaceMorph, AMorphWithoutWeightsNeverAsksForAReset) {
    player& p = ready();
    p.execMorph();  // the constructor's reset request is served once
    EXPECT_EQ(0, p.bMorphReset);
    m().setStatus_judge();
    p.startMorph(20, 0.0f, 1.0f);
    for (int i = 0; i < 10; ++i) p.execMorph();
    EXPECT_EQ(0, p.pMorphBuffer[20].bApplied);
    p.stopMorph();
    EXPECT_EQ(-1, p.slMorphIndex);
    EXPECT_EQ(0, p.bMorphReset);
}

TEST_F(FaceMorph, IdsOutsideTheTableAreIgnored) {
    player& p = ready();
    p.startMorph(7, 0.0f, 1.0f);
    for (long id : {-1L, 95L, 1000L}) {
        p.startMorph(id, 0.0f, 1.0f);
        EXPECT_EQ(7, p.slMorphIndex) << id;
    }
    // A new point stops the face.
    p.initMotionPerPoint();
    EXPECT_EQ(-1, p.slMorphIndex);
}

}  // namespace
