// The blended motion player on a loaded player model and the written motion
// file (runs at 0..8 travelling along z, swings at 45..441, stand loops of
// 30 frames elsewhere): the stack, the end turns, the blend drop, the root
// travel and the turn, the paused step, copies and restores. And the IK of a
// swing on a model with known bone lengths, posed as the pose step would.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "game/core/Tennis.h"
#include "game/court/MotionPlayer.h"
#include "game/model/GearModel.h"
#include "game/player/MotionLoad.h"
#include "game/ball/Ball.h"
#include "game/match/Match.h"
#include "game/player/MotScript.h"
#include "game/player/Player.h"
#include "game/player/PlayerLoad.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"
#include "tests/game/player/HumanoidSkeleton.h"
#include "tests/game/player/PlayerFiles.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/HeadlessTennis.h"
#include "tools/writers/MotionFileBuilder.h"
#include "tests/support/RootInFolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

namespace {

constexpr long kRUN = 0;      // z 1.0 a frame, 30 frames
constexpr long kRUN5 = 5;     // z 1.5 a frame
constexpr long kSWING = 45;   // 80 frames, the racket swinging
constexpr long kSTAND = 20;   // 30 frames, still
constexpr long kSTAND2 = 21;
constexpr long kSTAND3 = 22;

// One player's model and animations on the headless root, from motion
// entries and a model the test chooses.
class MotionRig : public testsupport::RootInFolder {
protected:
    MotionRig() : RootInFolder("maMotion") {}
    void TearDown() override {
        g_pTennis->pPlayerLoad_->finish();
        player::removeSwingMap();
        RootInFolder::TearDown();
    }
    void load(const motionfile::Entries& entries, const motionfile::Bytes& model) {
        playerfiles::load(1, {0, 0, 0, 0}, entries, [&model](const player& p) { playerfiles::putPieces(p, model); });
        if (HasFatalFailure()) return;
        player& p = *g_pTennis->pPlayer_[0];
        p.initMotionPerMatch();
        ASSERT_NE(nullptr, p.pSceneObj.get());
        ASSERT_NE(nullptr, p.apAnimation.get());
    }
    player& pl() const { return *g_pTennis->pPlayer_[0]; }
    _sSceneNode* node(const char* name) const { return static_cast<_sSceneNode*>(pl().pTree->getNodeByName(name)); }

};

// The motion player under test plays on the player's model as an official's
// would on its own.
class MotionPlayer : public MotionRig {
protected:
    void SetUp() override {
        MotionRig::SetUp();
        load(motionfile::playerSet(mt_player::kCOUNT), motionfile::playerModel());
        player& p = pl();
        for (long id : {kRUN, kRUN5, kSWING, kSTAND, kSTAND2, kSTAND3}) ASSERT_NE(nullptr, p.apAnimation[id]) << id;
        m_.pSceneObj = p.pSceneObj.get();
        m_.apAnimation = p.apAnimation.get();
        m_.slAnimationNum = player::kBODY_MOTIONS;
        m_.setTree(p.pTree);
        ASSERT_NE(nullptr, m_.pRootNode);
    }
    // Every node's world matrix, in tree order.
    std::vector<_sMatrix34> pose() const {
        std::vector<_sMatrix34> out;
        for (const char* n : player::l_astrNeedParts) out.push_back(node(n)->mtxW);
        return out;
    }

    ma_motion m_;
};

TEST(MotionPlayerAlone, ANewPlayerIsEmptyAndStartsNothingWithoutATable) {
    ma_motion m;
    EXPECT_EQ(0, m.getPlayNum());
    for (long i = 0; i < ma_motion::kBUFFERS; ++i) EXPECT_EQ(-1, m.getAnimBuff(i)->slIndex);
    EXPECT_EQ(nullptr, m.getAnimBuff(30));
    m.set(0, 0.0f, 1.0f, true, 0.0f, 0.0f);
    EXPECT_EQ(0, m.getPlayNum());
    m.update(false);  // nothing runs: nothing moves
    EXPECT_EQ(_sVector3d{}, m.vPos);
    EXPECT_EQ(nullptr, m.getName(0));
    EXPECT_EQ(_sVector3d{}, m.getTotalTranslate(0));
}

// The yaw wraps back by a whole turn once it passes a half turn either way.
TEST(MotionPlayerAlone, AddRotationWrapsPastAHalfTurn) {
    const struct {
        float from, add, want;
    } rows[] = {
        {3.0f, 0.2f, 3.2f - 6.2831854f},
        {-3.0f, -0.2f, -3.2f + 6.2831854f},
        {3.0f, 0.1f, 3.1f},
        {0.0f, 3.1415927f, 3.1415927f},
    };
    for (const auto& r : rows) {
        ma_motion m;
        m.fRotation = r.from;
        m.addRotation(r.add);
        EXPECT_FLOAT_EQ(r.want, m.fRotation) << r.from << " + " << r.add;
    }
}

TEST(MotionPlayerAlone, LocalRotationAnglesAndTheirZeroCases) {
    const struct {
        _sVector3d v;
        float a, b;
    } rows[] = {
        {{0, 1, 0}, 0.0f, 0.0f},
        {{0, 0, 1}, 1.5707964f, 0.0f},
        {{1, 0, 0}, 0.0f, -1.5707964f},
        {{0, 0, 0}, 0.0f, 0.0f},
        {{-1, 0, -1}, std::atan2(-1.0f, 0.0f), std::atan2(1.0f, 1.0f)},
    };
    for (const auto& r : rows) {
        float a = 9.0f, b = 9.0f;
        ma_motion::getLocalRotation(r.v, a, b);
        EXPECT_FLOAT_EQ(r.a, a) << r.v.x << "," << r.v.y << "," << r.v.z;
        EXPECT_FLOAT_EQ(r.b, b) << r.v.x << "," << r.v.y << "," << r.v.z;
    }
    // No node: nothing happens and nothing is read.
    ma_motion::calcLocalMatrix(nullptr);
    ma_motion::calcWorldMatrix(nullptr);
    ma_motion::updateWorldMatrix(nullptr);
    EXPECT_EQ(_sVector3d{}, ma_motion::getPartsPos(nullptr, nullptr));
}

// Indices outside the table or without an animation start nothing.
TEST_F(MotionPlayer, AnIndexOutsideTheTableOrWithoutAnimationStartsNothing) {
    m_.set(kSTAND, 3.0f, 1.0f, true, 0.0f, 0.0f);
    ASSERT_EQ(1, m_.getPlayNum());
    pl().apAnimation[kSTAND2] = nullptr;
    for (long id : {-1L, player::kBODY_MOTIONS, 5000L, kSTAND2}) {
        SCOPED_TRACE(id);
        m_.set(id, 0.0f, 1.0f, true, 0.5f, 0.0f);
        m_.set(id, 0.0f, 1.0f, true, 0.0f, 0.0f);
        EXPECT_EQ(1, m_.getPlayNum());
        EXPECT_EQ(kSTAND, m_.getID());
        EXPECT_EQ(nullptr, m_.getName(id));
    }
    EXPECT_STREQ("entry 20", m_.getName(kSTAND));
}

// Blend 0.5 on an empty player: buffer 0 at weight 0 still drives the model
// fully, its travel included.
TEST_F(MotionPlayer, AFirstBlendedStartTakesBufferZeroAndDrivesTheModel) {
    m_.set(kRUN, 0.0f, 1.0f, true, 0.5f, 0.0f);
    ASSERT_EQ(1, m_.getPlayNum());
    EXPECT_EQ(kRUN, m_.getAnimBuffTop()->slIndex);
    EXPECT_EQ(0.0f, m_.getAnimBuffTop()->fBlend);
    EXPECT_EQ(29.0f, m_.getAnimBuffTop()->fLastFrame);
    m_.update(false);
    EXPECT_FLOAT_EQ(1.0f, m_.getFrame());
    EXPECT_FLOAT_EQ(1.0f, m_.vPos.z);
    EXPECT_FLOAT_EQ(0.0f, m_.vPos.x);
    // The root's own x and z travel is taken out of the pose; the tree's
    // root matrix carries the place.
    EXPECT_EQ(0.0f, m_.pRootNode->mtxL.m[2][3]);
    m_.update(false);
    EXPECT_FLOAT_EQ(2.0f, m_.vPos.z);
    EXPECT_FLOAT_EQ(1.0f, m_.pTree->mtxBase.m[2][3]);
}

// A match starts from no pose: the run search's first blend reads the
// body's yaw, which must not be where the last match left it.
TEST_F(MotionPlayer, ANewMatchForgetsTheLastMatchsPose) {
    player& p = pl();
    p.fAngle_motion = 2.0f;
    p.animBuffer[3].slMotionID = 7;
    p.keepEmotion.slMotionID = 5;
    p.slAnimTop = 3;
    p.initMotionPerMatch();
    EXPECT_EQ(0.0f, p.fAngle_motion);
    EXPECT_EQ(-1, p.animBuffer[3].slMotionID);
    EXPECT_EQ(-1, p.keepEmotion.slMotionID);
    EXPECT_EQ(0, p.slAnimTop);
}

// Travel turns with the yaw; the end turn comes after the move.
TEST_F(MotionPlayer, RootTravelFollowsTheYawThenTheEndTurnApplies) {
    m_.fRotation = 1.5707964f;
    m_.set(kRUN, 27.0f, 1.0f, false, 0.0f, 1.5707964f);
    m_.update(false);  // frame 28: travel 1 along the turned z, i.e. +x
    EXPECT_NEAR(1.0f, m_.vPos.x, 1e-5f);
    EXPECT_NEAR(0.0f, m_.vPos.z, 1e-5f);
    m_.update(false);  // frame 29, the end: moved first, then turned
    EXPECT_NEAR(2.0f, m_.vPos.x, 1e-5f);
    EXPECT_NEAR(3.1415927f, m_.fRotation, 1e-6f);
    EXPECT_TRUE(m_.isLooped());
    m_.update(false);  // held at the end: no travel, no second turn
    EXPECT_NEAR(2.0f, m_.vPos.x, 1e-5f);
    EXPECT_NEAR(3.1415927f, m_.fRotation, 1e-6f);
    EXPECT_EQ(0.0f, m_.getAfterRotation());
}

// A loop turns at every wrap and carries the travel across it.
TEST_F(MotionPlayer, ALoopTurnsAtEveryWrap) {
    m_.set(kRUN, 27.0f, 1.0f, true, 0.0f, 0.5f);
    long turns = 0;
    for (long f = 0; f < 2 + 29 + 5; ++f) {
        const _sVector3d was = m_.vPos;
        m_.update(false);
        if (m_.isLooped()) ++turns;
        // One unit a frame, the wrap's frame included.
        const _sVector3d step = m_.vPos - was;
        EXPECT_NEAR(1.0f, step.getLength(), 1e-4f) << f;
    }
    EXPECT_EQ(2, turns);
    EXPECT_FLOAT_EQ(1.0f, m_.fRotation);
    EXPECT_FLOAT_EQ(0.5f, m_.getAfterRotation());
}

TEST_F(MotionPlayer, AFrameWithinTheToleranceOfTheLastCountsAsTheEnd) {
    const struct {
        float frame;
        bool end;
    } rows[] = {{29.0f - 0.0001f, true}, {29.0f - 0.0002f, false}, {29.0f, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.frame);
        m_.set(kSTAND, r.frame, 0.0f, false, 0.0f, 1.0f);
        m_.fRotation = 0.0f;
        m_.update(false);
        EXPECT_EQ(r.end, m_.isLooped());
        EXPECT_EQ(r.end ? 1.0f : 0.0f, m_.fRotation);
        EXPECT_EQ(r.end ? 29.0f : r.frame, m_.getFrame());
    }
}

TEST_F(MotionPlayer, AThirtyFirstBlendedStartReplacesBuffer29) {
    m_.set(kSTAND, 0.0f, 1.0f, true, 0.0f, 0.0f);
    for (long i = 1; i < ma_motion::kBUFFERS; ++i) m_.set(i % 2 ? kSTAND2 : kSTAND, 0.0f, 1.0f, true, 0.01f, 0.0f);
    ASSERT_EQ(30, m_.getPlayNum());
    const long before28 = m_.getAnimBuff(28)->slIndex;
    m_.set(kSTAND3, 0.0f, 1.0f, true, 0.01f, 0.0f);
    EXPECT_EQ(30, m_.getPlayNum());
    EXPECT_EQ(kSTAND3, m_.getAnimBuff(29)->slIndex);
    EXPECT_EQ(before28, m_.getAnimBuff(28)->slIndex);
    EXPECT_EQ(kSTAND3, m_.getID());
}

// Buffer 1 reaches full weight before buffer 2: buffer 0 goes, 1 and 2
// move down, the old place of 2 is cleared.
TEST_F(MotionPlayer, AFullWeightDropsTheOlderBuffers) {
    m_.set(kSTAND, 0.0f, 1.0f, true, 0.0f, 0.0f);
    m_.set(kSTAND2, 0.0f, 1.0f, true, 0.5f, 0.0f);
    m_.set(kSTAND3, 0.0f, 1.0f, true, 0.25f, 0.0f);
    m_.update(false);
    ASSERT_EQ(3, m_.getPlayNum());
    m_.update(false);
    ASSERT_EQ(2, m_.getPlayNum());
    EXPECT_EQ(kSTAND2, m_.getAnimBuff(0)->slIndex);
    EXPECT_EQ(1.0f, m_.getAnimBuff(0)->fBlend);
    EXPECT_EQ(kSTAND3, m_.getAnimBuff(1)->slIndex);
    EXPECT_EQ(0.5f, m_.getAnimBuff(1)->fBlend);
    EXPECT_EQ(-1, m_.getAnimBuff(2)->slIndex);
    EXPECT_EQ(nullptr, m_.getAnimBuff(2)->pAnimation);
    // The weights grow no further than 1.
    m_.update(false);
    m_.update(false);
    EXPECT_EQ(1, m_.getPlayNum());
    EXPECT_EQ(kSTAND3, m_.getID());
    EXPECT_EQ(1.0f, m_.getAnimBuff(0)->fBlend);
}

// Paused: re-blended and re-posed, nothing advances.
TEST_F(MotionPlayer, APausedUpdateOnlyReposes) {
    m_.set(kRUN, 0.0f, 1.0f, true, 0.0f, 0.0f);
    m_.set(kRUN5, 3.0f, 1.0f, true, 0.25f, 0.0f);
    m_.update(false);
    const ma_motion before = m_;
    for (int i = 0; i < 3; ++i) m_.update(true);
    EXPECT_EQ(before.vPos, m_.vPos);
    EXPECT_EQ(before.fRotation, m_.fRotation);
    ASSERT_EQ(2, m_.getPlayNum());
    for (long i = 0; i < 2; ++i) {
        EXPECT_EQ(before.animBuff[i].fFrame, m_.animBuff[i].fFrame);
        EXPECT_EQ(before.animBuff[i].fBlend, m_.animBuff[i].fBlend);
        EXPECT_EQ(before.animBuff[i].vMoveBase, m_.animBuff[i].vMoveBase);
    }
}

// The replay's round trip: a copy taken, the motion played on, the copy
// assigned back and rehashed gives the copy's pose again; copies freed
// leave the original whole.
TEST_F(MotionPlayer, ACopyAssignedBackAndRehashedGivesItsPoseAgain) {
    m_.set(kSWING, 20.0f, 1.0f, false, 0.0f, 0.0f);
    for (int i = 0; i < 5; ++i) m_.update(false);
    const std::vector<_sMatrix34> at25 = pose();
    auto copies = std::make_unique<ma_motion[]>(3);
    for (int i = 0; i < 3; ++i) copies[i] = m_;
    EXPECT_EQ(m_.pSceneObj, copies[0].pSceneObj);
    EXPECT_EQ(m_.pTree, copies[0].pTree);
    for (int i = 0; i < 15; ++i) m_.update(false);
    ASSERT_NE(at25[30].m[0][3], pose()[30].m[0][3]);  // the racket moved
    m_ = copies[1];
    copies.reset();
    m_.rehash();
    m_.update(true);
    const std::vector<_sMatrix34> again = pose();
    for (size_t n = 0; n < at25.size(); ++n)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(at25[n].m[r][c], again[n].m[r][c], 1e-5f) << n;
    m_.update(false);
    EXPECT_FLOAT_EQ(26.0f, m_.getFrame());
}

TEST_F(MotionPlayer, TranslationsNamesAndAProbePose) {
    EXPECT_FLOAT_EQ(29.0f, m_.getTotalTranslate(kRUN).z);
    EXPECT_FLOAT_EQ(43.5f, m_.getTotalTranslate(kRUN5).z);
    EXPECT_FLOAT_EQ(5.0f, m_.getTranslate(kRUN, 2.0f, 7.0f).z);
    // Each end is clamped to the last frame.
    EXPECT_FLOAT_EQ(9.0f, m_.getTranslate(kRUN, 20.0f, 100.0f).z);
    EXPECT_STREQ("entry 0", m_.getName(kRUN));
    // The probe: the root's place at frame 10 with its travel in x and z.
    const _sVector3d p = m_.getPartsPosition(kRUN, 10.0f, m_.pRootNode);
    EXPECT_FLOAT_EQ(10.0f, p.z);
    EXPECT_FLOAT_EQ(0.0f, p.x);
}

// The IK callback takes the place of the tree update.
TEST_F(MotionPlayer, TheCallbackRunsInPlaceOfTheTreeUpdate) {
    struct Seen {
        long calls = 0;
        _sMatrix34 base{};
        ma_motion* m = nullptr;
    } seen;
    seen.m = &m_;
    m_.setIKCallback(&seen, [](void* c) {
        Seen& s = *static_cast<Seen*>(c);
        ++s.calls;
        s.base = s.m->pTree->mtxBase;
    });
    m_.vPos = {3.0f, 0.0f, 4.0f};
    m_.set(kSTAND, 0.0f, 1.0f, true, 0.0f, 0.0f);
    m_.update(false);
    m_.update(true);
    EXPECT_EQ(2, seen.calls);
    EXPECT_EQ(3.0f, seen.base.m[0][3]);
    EXPECT_EQ(4.0f, seen.base.m[2][3]);
}

// ---- the IK of a swing on the humanoid skeleton ----

// The humanoid's rest pose as a motion: every node at its place, still.
animfixture::Database humanoidPose(const std::string& name, int32_t frames) {
    animfixture::Database d;
    d.animationName = name;
    d.frameNumber = frames;
    for (size_t i = 0; i < humanoid::bones().size(); ++i) {
        animfixture::Node n;
        n.name = humanoid::bones()[i].name;
        n.translation = humanoid::bones()[i].offset;
        const float a = humanoid::localAngle(i);
        n.rotation = {0.0f, 0.0f, std::sin(a / 2.0f), std::cos(a / 2.0f)};
        n.curves.assign(10, animfixture::Curve{});
        d.nodes.push_back(n);
    }
    return d;
}

motionfile::Bytes humanoidModel() {
    _sSerial::_sSceneDatabase* db = skeletonfixture::build(humanoid::body());
    if (db == nullptr) return {};
    motionfile::Bytes out = scenefixture::writeScene(db, "qfo", "player");
    db->unlink();
    return out;
}

class SwingIK : public MotionRig {
protected:
    static constexpr long kTWIST = kSWING + 1;
    void SetUp() override {
        MotionRig::SetUp();
        motionfile::Entries e = motionfile::playerSet(mt_player::kCOUNT);
        e[kSWING] = humanoidPose("swing", 80);
        // The left upper arm twisted by 0.8 about its own x axis.
        e[kTWIST] = humanoidPose("twist", 30);
        for (animfixture::Node& n : e[kTWIST].nodes)
            if (n.name == "Arm_L") n.rotation = {std::sin(0.4f), 0.0f, 0.0f, std::cos(0.4f)};
        load(e, humanoidModel());
        player::memcpySwing_table_keep_ID(player::aSwingData, nullptr, player::kSWING_TABLE_SIZE);
        player& p = pl();
        p.initMotionPerPoint();
        p.setMotion(kSWING, 0.0f, 1.0f, 0.0f, false, player::kKIND_SWING);
        ASSERT_EQ(0, p.slAnimTop);
        swing_ = &p.animBuffer[0];
        ASSERT_NE(nullptr, swing_->pSwingData);
        ik_ = p.getSwingIKInfo(swing_->pSwingData);
        ASSERT_NE(nullptr, ik_);
        saved_ = *ik_;
        impact_ = static_cast<float>(swing_->pSwingData->slImpactFrame);
        ASSERT_GE(impact_, 5.0f);
        ASSERT_LT(impact_, 79.0f);
        limits(-5, -5, -5, 5, 5, 5);
        ik_->fIKScaleMin = 0.5f;
        ik_->fIKScaleMax = 2.0f;
        for (int32_t* w : {ik_->alIKCurveShift, ik_->alIKCurveShiftY, ik_->alIKCurveArm, ik_->alIKCurveChest,
                           ik_->alIKCurveWrist, ik_->alIKCurveScale}) {
            const int32_t window[4] = {0, 0, 200, 210};
            for (int i = 0; i < 4; ++i) w[i] = window[i];
        }
        ik_->alIKCatch[0] = ik_->alIKCatch[1] = 0;
    }
    void TearDown() override {
        if (ik_ != nullptr) *ik_ = saved_;
        MotionRig::TearDown();
    }
    void limits(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
        ik_->fIKMinX = minX;
        ik_->fIKMinY = minY;
        ik_->fIKMinZ = minZ;
        ik_->fIKMaxX = maxX;
        ik_->fIKMaxY = maxY;
        ik_->fIKMaxZ = maxZ;
    }
    // Frame f posed as the pose step builds it, then (with ik) the IK and
    // the tree update after it.
    void poseAt(float f, bool ik) {
        player& p = pl();
        swing_->fFrame = f;
        swing_->pAnimation->update(f);
        _sMatrix34 root = p.pRootNode->mtxL;
        root.m[0][3] = root.m[2][3] = 0.0f;
        p.pRootNode->setLocalMatrix(&root);
        _sMatrix34 base = player::yawMatrix(p.vRot.y);
        base.m[0][3] = p.vPos.x;
        base.m[1][3] = p.vPos.y;
        base.m[2][3] = p.vPos.z;
        p.pTree->mtxBase = base;
        p.pTree->updateWorldMatrix();
        if (!ik) return;
        p.saveRacketMatrix();
        p.execIK();
        p.pTree->updateWorldMatrix();
    }
    // The swing decided for a ball at target, met at the authored impact
    // point.
    void decide(const _sVector3d& impact, const _sVector3d& target) {
        player& p = pl();
        p.ulFlag |= 0x100;
        p.swingSearch.vImpact = impact;
        p.swingSearch.vBall = target;
        p.swingSearch.fMissX = 0.0f;
        p.swingSearch.slEntry = 0;
        // The swing's start decided again for this ball: the decision its
        // setMotion made (for no ball) is dropped, as a fresh start drops it.
        p.resetIK();
        p.desideIKBallInfo();
        // The record's hand point as the motions bring it there: no gap for
        // the impact point to move or spread.
        const float blend = swing_->fBlendSpeed;
        const _sVector3d travel = p.calcMoveElementsBlend(swing_->pAnimation, swing_->fFrame, impact_, swing_->fSpeed,
                                                          blend) +
                                  p.getMoveElementsAfterBlend(blend) - p.getMoveElementsAfterBlend();
        ik_->avIKHand[0] = {travel.x * p.handedness(), travel.y, travel.z};
        p.calcImpactpPoint(*swing_);
        p.desideIKAllocation();
    }
    static float distance(const _sVector3d& a, const _sVector3d& b) { return (a - b).getLength(); }

    player::tnsAnimBuffer* swing_ = nullptr;
    tnsSwingIKInfo* ik_ = nullptr;
    tnsSwingIKInfo saved_{};
    float impact_ = 0.0f;
};

// A ball off the swing's authored line: at the impact frame the sweet spot
// lies nearer the ball with the IK than without it.
TEST_F(SwingIK, ABallOffTheLineIsMetNearerWithTheIK) {
    poseAt(impact_, false);
    const _sVector3d authored = pl().getSweetSpot();
    const _sVector3d ball = authored + _sVector3d{1.2f, -0.8f, 0.9f};
    decide(authored, ball);
    player& p = pl();
    EXPECT_EQ(ball, p.vIKTarget);
    EXPECT_EQ(authored, p.vIKBase);
    EXPECT_EQ(1, p.bIKActive);
    EXPECT_EQ(1, p.abIKChannel[player::kIK_SHIFT]);
    EXPECT_EQ(1, p.abIKChannel[player::kIK_SHIFT_Y]);
    for (float f = 0.0f; f <= impact_; f += 1.0f) poseAt(f, true);
    const _sVector3d met = p.getSweetSpot();
    EXPECT_LT(distance(met, ball), 0.5f * distance(authored, ball)) << distance(met, ball);
}

// Met already: no channel, but the always-run steps go on.
TEST_F(SwingIK, ABallOnTheLineSwitchesNoChannel) {
    poseAt(impact_, false);
    const _sVector3d authored = pl().getSweetSpot();
    decide(authored, authored);
    player& p = pl();
    EXPECT_EQ(1, p.bIKActive);
    for (long c = 0; c < player::kIK_CHANNELS; ++c) EXPECT_EQ(0, p.abIKChannel[c]) << c;
    p.slRacketFlipFrame = 3;
    for (float f = 0.0f; f <= impact_; f += 1.0f) poseAt(f, true);
    const _sVector3d met = p.getSweetSpot();
    EXPECT_LT(distance(met, authored), 1e-3f);
    EXPECT_EQ(0, p.slRacketFlipFrame - 3 - static_cast<int32_t>(impact_) - 1);
}

// The body shift is clamped per component in the player's frame, the upper
// limit tested first; the lower y limit scaled by the character's rate.
TEST_F(SwingIK, TheBodyShiftIsClampedInThePlayersFrame) {
    const struct {
        float minX, minY, minZ, maxX, maxY, maxZ;
        _sVector3d offset, shift;
    } rows[] = {
        {-0.2f, -2, -0.4f, 0.3f, 1, 0.5f, {8, 8, 8}, {0.2f, 1, 0.4f}},
        {-0.2f, -2, -0.4f, 0.3f, 1, 0.5f, {-8, -8, -8}, {-0.3f, -1.6f, -0.5f}},
        // Crossed x limits: the upper one wins.
        {1, -2, -0.4f, -1, 1, 0.5f, {0, 0, -8}, {1, 0, -0.5f}},
    };
    player& p = pl();
    ASSERT_EQ(0, p.slChara);  // rate 0.8
    poseAt(impact_, false);
    const _sVector3d authored = p.getSweetSpot();
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.offset.x << "," << r.offset.y << "," << r.offset.z);
        limits(r.minX, r.minY, r.minZ, r.maxX, r.maxY, r.maxZ);
        p.resetIK();
        decide(authored, authored + r.offset);
        EXPECT_NEAR(r.shift.x, p.ikDecided.vTranslate.x, 1e-4f);
        EXPECT_NEAR(r.shift.y, p.ikDecided.vTranslate.y, 1e-4f);
        EXPECT_NEAR(r.shift.z, p.ikDecided.vTranslate.z, 1e-4f);
    }
}

// The upper-arm roll takes half the arm's twist about its x axis, signed by
// the hand; a left-hander's right roll bone follows "Arm_L".
TEST_F(SwingIK, TheSleeveRollFollowsTheArmsTwist) {
    player& p = pl();
    p.setMotion(kTWIST, 0.0f, 1.0f, 0.0f, true, player::kKIND_PLAIN);
    ASSERT_EQ(kTWIST, p.animBuffer[0].slMotionID);
    const float h = p.pPlayerData->slHand < 0 ? -1.0f : 1.0f;
    const struct {
        uint8_t lefty;
        float right, left;  // roll angles of the two roll bones
    } rows[] = {{0, 0.0f, -0.4f * h}, {1, -0.4f * h, 0.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.lefty));
        p.bLefty = r.lefty;
        p.setRollSleeve();
        const _sSceneNode* bones[2] = {node("ArmRoll_R"), node("ArmRoll_L")};
        const float angles[2] = {r.right, r.left};
        for (int i = 0; i < 2; ++i) {
            const _sMatrix34& m = bones[i]->mtxL;
            EXPECT_NEAR(1.5f, m.m[0][3], 1e-6f) << i;
            EXPECT_NEAR(0.0f, m.m[1][3], 1e-6f) << i;
            EXPECT_NEAR(std::cos(angles[i]), m.m[1][1], 1e-5f) << i;
            EXPECT_NEAR(std::sin(angles[i]), m.m[2][1], 1e-5f) << i;
            EXPECT_NEAR(1.0f, m.m[0][0], 1e-6f) << i;
        }
    }
    p.bLefty = 0;
}

// ---- the head ----

// The humanoid at rest, watching a point straight behind it: the judged
// point keeps the watched point as set, and with no serve waiting the head
// is not left to its animation.
class HeadIK : public MotionRig {
protected:
    void SetUp() override {
        MotionRig::SetUp();
        load(motionfile::playerSet(mt_player::kCOUNT), humanoidModel());
        player& p = pl();
        p.pTree->mtxBase = player::yawMatrix(p.vRot.y);
        p.pTree->updateWorldMatrix();
        p.calcFacePosition();
        g_pTennis->pMatch_->setStatus_judge();
        g_pTennis->pFirstBall_->ulState_ = 0;  // not waiting for a serve
        const _sSerial::_sMatrix34& head = p.apNode[15]->mtxW;
        p.slHeadMode = 1;
        p.vHeadTarget = behind_ = p.vFacePos + _sVector3d{head.m[0][1], head.m[1][1], head.m[2][1]} * 100.0f;
    }
    _sVector3d behind_{};
    float turnAfter(int frames) {
        for (int i = 0; i < frames; ++i) pl().calcHeadIK();
        return pl().fHeadTurn;
    }
};

TEST_F(HeadIK, ATargetBehindStopsAtTheRange) {
    struct Case {
        uint32_t flag;
        float step, range;
    };
    for (const Case c : {Case{0, 0.8f * 0.0872665f, 0.7f * 1.5707963f}, Case{0x8, 0.0872665f, 1.5707963f}}) {
        SCOPED_TRACE(c.flag);
        pl().initHead();
        pl().slHeadMode = 1;
        pl().vHeadTarget = behind_;
        pl().ulFlag = c.flag;
        EXPECT_NEAR(c.step, std::fabs(turnAfter(1)), 1e-5f);
        EXPECT_NEAR(c.range, std::fabs(turnAfter(40)), 1e-5f);
        EXPECT_NEAR(0.0f, pl().fHeadTilt, 1e-3f);
    }
}

TEST_F(HeadIK, ATinyChangeIsDroppedAndAScriptStopsTheHead) {
    const float range = 0.7f * 1.5707963f;
    const float sign = turnAfter(40) < 0.0f ? -1.0f : 1.0f;
    pl().fHeadTurn = sign * (range - 0.00001f);
    EXPECT_EQ(sign * (range - 0.00001f), turnAfter(1));
    pl().fHeadTurn = sign * (range - 0.001f);
    EXPECT_NEAR(sign * range, turnAfter(1), 1e-6f);
    pl().fHeadTurn = 0.0f;
    g_pTennis->pMotScript_->set(0);
    EXPECT_EQ(0.0f, turnAfter(5));
    g_pTennis->pMotScript_->set(-1);
    pl().slHeadMode = 3;
    EXPECT_EQ(0.0f, turnAfter(5));
}

}  // namespace
