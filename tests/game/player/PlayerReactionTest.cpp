// Starting a reaction on a loaded player: placement and turn by the record's
// flags, the area clamp, the member's motion and face, forced right hand.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/Animation.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/court/CourtOfficialManager.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "tests/game/player/MotionFixture.h"

namespace {

using _sSerial::_sVector3d;
using motiontest::MotionSetUp;

constexpr float kPi = 3.1415927f;

float wrap(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

_sVector3d rotated(const _sSerial::_sMatrix34& m, const _sVector3d& v) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z, m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

class Reaction : public MotionSetUp {
protected:
    player& ready(long players, const std::vector<long>& characters, long slot) {
        load(players, characters);
        player& p = pl(slot);
        p.initMotionPerMatch();
        p.initMotionPerPoint();
        return p;
    }
    void start(player& p, long row) {
        p.pEmotion = &l_aEmotionInfo[row];
        p.fEmotion_frame = 0.0f;
        p.startEmoMotion();
        EXPECT_EQ(nullptr, p.pEmotion);
    }
    void TearDown() override {
        g_pTennis->pPlayerLoad_->finish();
        MotionSetUp::TearDown();
    }
};

// 0x11: base yaw plus pi, placed where the motion's root starts.
TEST_F(Reaction, AbsolutePlacementFacesTheOwnBaseline) {
    player& p = ready(2, {0, 1, 0, 0}, 0);
    p.vPos = {20.0f, 0.0f, -90.0f};
    p.changeAngle(1.0f);
    start(p, 103);
    EXPECT_EQ(583, p.newestBuffer().slMotionID);
    EXPECT_NEAR(0.0f, wrap(p.vRot.y - (p.fAngle_base + kPi)), 1e-5f);
    const _sVector3d v = rotated(p.mRot, p.newestBuffer().vMoveBase);
    EXPECT_NEAR(v.x, p.vPos.x, 1e-4f);
    EXPECT_NEAR(v.z, p.vPos.z, 1e-4f);
    EXPECT_EQ(0.0f, p.vPos.y);
}

// 0x94: turned away from the chair, then moved by the root offset; and the
// forced right hand of a left-hander (character 2) until the next point.
TEST_F(Reaction, AwayFromTheChairThenRelative) {
    player& p = ready(4, {2, 0, 6, 11}, 0);
    ASSERT_EQ(1, p.bLefty);
    g_pTennis->pField_->stage = 0;
    const _sVector3d chair = *g_pTennis->pOfficialManager_->getPlayerChairPos(0);
    ASSERT_GT(chair.z, 0.0f);  // on this player's half
    const _sVector3d at{10.0f, 0.0f, 100.0f};
    p.vPos = at;
    start(p, 122);
    EXPECT_EQ(609, p.newestBuffer().slMotionID);
    const _sVector3d toChair = chair - at;
    EXPECT_NEAR(0.0f, wrap(p.vRot.y - std::atan2(toChair.x, toChair.z) - kPi), 1e-4f);
    const _sVector3d v = rotated(p.mRot, p.newestBuffer().vMoveBase);
    EXPECT_NEAR(at.x + v.x + p.mRot.m[0][3], p.vPos.x, 1e-3f);
    EXPECT_NEAR(at.z + v.z + p.mRot.m[2][3], p.vPos.z, 1e-3f);
    EXPECT_EQ(0, p.bLefty);
    EXPECT_EQ(1, p.pPlayerData->slHand);
    p.restoreRightyForced();
    EXPECT_EQ(1, p.bLefty);
}

// A chair on the other half is taken at half its depth, mirrored.
TEST_F(Reaction, AChairOnTheOtherHalfIsMirroredAtHalfDepth) {
    player& p = ready(4, {0, 1, 6, 11}, 0);
    g_pTennis->pField_->stage = 0;
    const _sVector3d chair = *g_pTennis->pOfficialManager_->getPlayerChairPos(0);
    ASSERT_GT(chair.z, 0.0f);  // on the other half
    p.vPos = {10.0f, 0.0f, -100.0f};
    start(p, 122);
    const _sVector3d d = _sVector3d{chair.x, 0.0f, -chair.z / 2.0f} - _sVector3d{10.0f, 0.0f, -100.0f};
    EXPECT_NEAR(0.0f, wrap(p.vRot.y - std::atan2(d.x, d.z) - kPi), 1e-4f);
}

// Outside the area: to its edge (a range of 0 puts x on the centre);
// inside it the player stays where it is.
TEST_F(Reaction, TheAreaClamp) {
    player& p = ready(2, {0, 1, 0, 0}, 0);
    p.vPos = {0.0f, 0.0f, -100.0f};
    start(p, 85);  // centre (0.7, 1.0), ranges 0 and 0.01
    EXPECT_NEAR(-2.0f * 0.2f * 54.85f, p.vPos.x, 1e-3f);
    EXPECT_NEAR(-0.99f * 118.85f, p.vPos.z, 1e-3f);
    const _sVector3d inside{5.0f, 0.0f, -70.0f};
    p.vPos = inside;
    start(p, 0);  // centre (0.5, 0.6), ranges 0.5
    EXPECT_TRUE(inside == p.vPos);
}

// Slot 2 plays a single record's member-0 motion with member 1's face.
TEST_F(Reaction, ASingleRecordInSlotTwo) {
    player& p = ready(4, {0, 1, 6, 11}, 2);
    ASSERT_EQ(2, p.slPlno);
    start(p, 46);  // motion 526, member 1 morph 46
    EXPECT_EQ(526, p.newestBuffer().slMotionID);
    EXPECT_EQ(46, p.slMorphIndex);
    p.stopMorph();
    start(p, 0);  // member 1 has no face
    EXPECT_EQ(472, p.newestBuffer().slMotionID);
    EXPECT_EQ(-1, p.slMorphIndex);
    EXPECT_EQ(-1, p.getEmotionBallID(&l_aEmotionInfo[84]));
    EXPECT_EQ(18, pl(0).getEmotionBallID(&l_aEmotionInfo[84]));
}

TEST_F(Reaction, NothingPendingDoesNothing) {
    player& p = ready(2, {0, 1, 0, 0}, 0);
    p.vPos = {3.0f, 0.0f, -50.0f};
    const long top = p.slAnimTop;
    p.pEmotion = nullptr;
    p.startEmoMotion();
    EXPECT_EQ(top, p.slAnimTop);
    EXPECT_TRUE((_sVector3d{3.0f, 0.0f, -50.0f}) == p.vPos);
}

}  // namespace
