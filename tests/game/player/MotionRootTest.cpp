// Root motion, the waist blend and the pose on the written motion file: the
// root bone's travel moving the player (across a loop's wrap, limited for
// runs, blended, shifted for a swing, mirrored for a left-hander), the
// predictions that must leave the buffers as they were, the root bone's
// blend with its detour through a preset, the display yaw's lag and the
// swing speed adjustment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "anim/Animation.h"
#include "game/player/Player.h"
#include "tests/game/player/MotionFixture.h"
#include "tools/writers/MotionFileBuilder.h"

namespace {

using _sSerial::_sMatrix34;
using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;

constexpr float kDEG = 0.017453292f;

// A stand whose root bone turns about y: yaw(frame) radians.
animfixture::Database turn(int32_t frames, const std::function<float(int32_t)>& yaw) {
    animfixture::Database d = motionfile::stand(frames);
    for (animfixture::Node& n : d.nodes) {
        if (n.name != "bobobone") continue;
        animfixture::Curve y{animfixture::Curve::FloatPlot, {}, {}}, w{animfixture::Curve::FloatPlot, {}, {}};
        for (int32_t f = 0; f < frames; ++f) {
            y.samples.push_back(std::sin(yaw(f) * 0.5f));
            w.samples.push_back(std::cos(yaw(f) * 0.5f));
        }
        n.curves.assign(10, animfixture::Curve{});
        n.curves[4] = y;
        n.curves[6] = w;
    }
    return d;
}

float dot(const _sQuaternion& a, const _sQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// The rotation a node's local matrix holds.
_sQuaternion rotationOf(const _sMatrix34& m) {
    _sQuaternion q;
    q.set(m);
    return q;
}

// r (either sign) lies on the arc from a to b as they are signed: the
// blend settles signs beforehand, so the arc may be the longer one.
bool onArc(const _sQuaternion& r, const _sQuaternion& a, const _sQuaternion& b) {
    const auto angle = [](float c) { return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))); };
    for (float k : {1.0f, -1.0f}) {
        const _sQuaternion s{r.x * k, r.y * k, r.z * k, r.w * k};
        if (std::fabs(angle(dot(s, a)) + angle(dot(s, b)) - angle(dot(a, b))) < 2e-3f) return true;
    }
    return false;
}

// Runs at 3..7 with their own steps; the rest as the builder makes them.
class MotionRoot : public motiontest::MotionPlay {
protected:
    player& readyFacingZ(motionfile::Entries e = motionfile::playerSet(mt_player::kCOUNT)) {
        e[3] = motionfile::run(30, {0.0f, 0.0f, 1.0f});
        e[4] = motionfile::run(30, {1.2f, 0.0f, 0.1f});
        e[5] = motionfile::run(30, {0.9f, 0.0f, 0.95f});
        e[6] = motionfile::run(30, {0.4f, 0.2f, 0.0f});
        e[7] = motionfile::run(30, {0.0f, 0.0f, 0.4f});
        player& p = ready(e);
        p.changeAngle(0.0f);
        p.vPos = {};
        return p;
    }
};

// One frame's travel every frame, the wrap included (its end part plus its
// start part); root motion off leaves the player where it is.
TEST_F(MotionRoot, ALoopingRunTravelsOneStepAFrameAcrossTheWrap) {
    player& p = readyFacingZ();
    // Between whole frames: the wrap splits a frame's travel in two halves.
    p.setMotion(3, 0.0f, 1.0f, 1.5f, true, player::kKIND_PLAIN);
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        const float z = p.vPos.z;
        p.execMotion();
        EXPECT_NEAR(1.0f, p.vPos.z - z, 1e-4f);
        EXPECT_FLOAT_EQ(0.0f, p.vPos.x);
    }
    EXPECT_EQ(1, p.animBuffer[0].bLooped);
    p.slMoveMode = -1;
    const _sVector3d at = p.vPos;
    for (int frame = 0; frame < 5; ++frame) p.execMotion();
    EXPECT_EQ(at, p.vPos);
}

// A stance that replaces the stack takes the outgoing motion's travel of
// this frame first; one that blends in leaves it to the frame's step.
TEST_F(MotionRoot, AReplacingStanceTakesTheOutgoingTravelFirst) {
    player& p = readyFacingZ();
    for (float blend : {0.0f, 0.25f}) {
        SCOPED_TRACE(blend);
        p.initMotionPerPoint();
        p.vPos = {};
        p.setMotion(3, 0.0f, 1.0f, 1.5f, true, player::kKIND_PLAIN);
        p.setMotion(621, blend, 1.0f, 0.0f, true, player::kKIND_STANCE);
        EXPECT_NEAR(blend == 0.0f ? 1.0f : 0.0f, p.vPos.z, 1e-4f);
    }
}

// A motion whose file does not bind the root bone: no travel of its own,
// and the root blend leaves the pose to the library.
TEST_F(MotionRoot, AMotionWithoutTheRootBoneGivesNoTravel) {
    motionfile::Entries e = motionfile::playerSet(mt_player::kCOUNT);
    e[8] = motionfile::run(30, {0.0f, 0.0f, 1.0f});
    e[8].nodes.erase(e[8].nodes.begin());
    ASSERT_NE("bobobone", e[8].nodes.front().name);
    player& p = readyFacingZ(e);
    p.setMotion(8, 0.0f, 1.0f, 1.0f, true, player::kKIND_PLAIN);
    for (int frame = 0; frame < 3; ++frame) p.execMotion();
    EXPECT_EQ(_sVector3d{}, p.vPos);
    // Blended under a run at 0.25: the run's travel counts by its weight.
    p.setMotion(3, 0.25f, 1.0f, 1.5f, true, player::kKIND_PLAIN);
    p.animBuffer[1].fBlend = 0.25f;
    p.calcMoveElements();
    EXPECT_NEAR(0.25f, p.vPos.z, 1e-4f);
    p.execMotion();
    EXPECT_EQ(player::tnsAnimBuffer{}.qWaist, p.animBuffer[0].qWaist);
}

// A run (kind 0) is held to 0.9 across and 0.95 along, then to a length of
// 0.925; other kinds are not; y is the root's height, not a difference; a
// left-hander's travel is mirrored in x only.
TEST_F(MotionRoot, RunTravelIsLimitedAndALeftHanderMirrorsX) {
    player& p = readyFacingZ();
    const struct {
        long motion;
        signed char kind;
        int32_t hand;
        _sVector3d travel;
    } rows[] = {
        {4, player::kKIND_STANCE, 1, {0.9f, 0.0f, 0.1f}},
        {5, player::kKIND_STANCE, 1, {0.636f, 0.0f, 0.672f}},
        {4, player::kKIND_PLAIN, 1, {1.2f, 0.0f, 0.1f}},
        {6, player::kKIND_PLAIN, 1, {0.4f, 0.6f, 0.0f}},
        {6, player::kKIND_PLAIN, -1, {-0.4f, 0.6f, 0.0f}},
        {5, player::kKIND_STANCE, -1, {-0.636f, 0.0f, 0.672f}},
    };
    const int32_t hand = p.pPlayerData->slHand;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.motion * 10 + r.kind);
        p.pPlayerData->slHand = r.hand;
        p.initMotionPerPoint();
        p.setMotion(r.motion, 0.0f, 1.0f, 3.0f, true, r.kind);
        const _sVector3d d = p.getMoveElements(&p.animBuffer[0]);
        EXPECT_NEAR(r.travel.x, d.x, 1e-3f);
        EXPECT_NEAR(r.travel.y, d.y, 1e-3f);
        EXPECT_NEAR(r.travel.z, d.z, 1e-3f);
        EXPECT_FLOAT_EQ(3.0f, p.animBuffer[0].fMoveFrame);
    }
    p.pPlayerData->slHand = hand;
}

// Two buffers, the newer at 0.25: three quarters of the older's travel and
// a quarter of the newer's.
TEST_F(MotionRoot, TwoBuffersMixTheirTravelByTheNewersWeight) {
    player& p = readyFacingZ();
    p.setMotion(7, 0.0f, 1.0f, 1.0f, true, player::kKIND_PLAIN);
    p.setMotion(6, 0.25f, 1.0f, 1.0f, true, player::kKIND_PLAIN);
    p.animBuffer[1].fBlend = 0.25f;
    p.calcMoveElements();
    EXPECT_NEAR(0.1f, p.vPos.x, 1e-5f);
    EXPECT_NEAR(0.3f, p.vPos.z, 1e-5f);
    // Facing -z the same travel goes the other way.
    p.changeAngle(_sMath::PI);
    p.vPos = {};
    p.animBuffer[0].fFrame += 1.0f;
    p.animBuffer[1].fFrame += 1.0f;
    p.calcMoveElements();
    EXPECT_NEAR(-0.1f, p.vPos.x, 1e-5f);
    EXPECT_NEAR(-0.3f, p.vPos.z, 1e-5f);
}

// A swing blending in by 0.25 with a contact expected adds its shift with
// the factors 0, 0.5, 1, 0.5; without the contact nothing.
TEST_F(MotionRoot, ASwingAddsItsShiftOverTheBlendInATriangle) {
    player& p = readyFacingZ();
    for (bool contact : {true, false}) {
        SCOPED_TRACE(contact);
        p.initMotionPerPoint();
        p.setMotion(621, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
        p.setMotion(45, 0.25f, 1.0f, 0.0f, false, player::kKIND_SWING);
        ASSERT_EQ(1, p.slAnimTop);
        ASSERT_EQ(player::kKIND_SWING, p.animBuffer[1].scKind);
        p.animBuffer[1].vSwingShift = {2.0f, 0.0f, 0.0f};
        p.ulFlag = contact ? uint32_t{player::kFLAG_CONTACT} : 0u;
        const float factors[] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
        for (float k : factors) {
            const float x = p.vPos.x;
            p.execMotion();
            EXPECT_NEAR(contact ? 2.0f * k : 0.0f, p.vPos.x - x, 1e-5f) << k;
        }
        EXPECT_EQ(0, p.slAnimTop);
    }
    p.ulFlag = 0;
}

// The ten-frame drift: weights 1.0 down to 0.1 (sum 5.5); the buffers are
// byte-equal afterwards and a second call in the frame returns the cache.
TEST_F(MotionRoot, TheDriftPredictionLeavesTheBuffersAndIsCachedPerFrame) {
    player& p = readyFacingZ();
    p.setMotion(7, 0.0f, 1.0f, 1.0f, true, player::kKIND_PLAIN);
    p.setMotion(3, 0.5f, 1.0f, 1.0f, true, player::kKIND_PLAIN);
    p.animBuffer[1].fBlend = 1.0f;
    player::tnsAnimBuffer before[player::kANIM_BUFFERS];
    std::memcpy(before, p.animBuffer, sizeof before);
    // The newer buffer is full from the first round: only its travel counts.
    const _sVector3d d = p.getMoveElementsAfterBlend();
    EXPECT_NEAR(5.5f, d.z, 1e-4f);
    EXPECT_EQ(0.0f, d.x);
    EXPECT_EQ(0.0f, d.y);
    EXPECT_EQ(0, std::memcmp(before, p.animBuffer, sizeof before));
    p.animBuffer[1].fSpeed = 2.0f;
    std::memcpy(before, p.animBuffer, sizeof before);
    EXPECT_EQ(d, p.getMoveElementsAfterBlend());
    EXPECT_EQ(0, std::memcmp(before, p.animBuffer, sizeof before));
    ++p.slFrame;
    EXPECT_NEAR(5.5f + 0.5f * 9.0f, p.getMoveElementsAfterBlend().z, 1e-3f);
    // A new point starts its frame count again: no stale prediction.
    const int32_t frame = p.slFrame;
    p.initMotionPerPoint();
    p.slFrame = frame;
    p.setMotion(7, 0.0f, 1.0f, 1.0f, true, player::kKIND_PLAIN);
    EXPECT_NEAR(0.4f * 5.5f, p.getMoveElementsAfterBlend().z, 1e-4f);
}

// The older buffers while the newest blends in by 0.25: weights 1, 0.75,
// 0.5, 0.25; no step predicts nothing (and does not hang).
TEST_F(MotionRoot, TheOlderBuffersDriftWhileTheNewestBlendsIn) {
    player& p = readyFacingZ();
    p.setMotion(7, 0.0f, 1.0f, 1.0f, true, player::kKIND_PLAIN);
    p.setMotion(621, 0.25f, 1.0f, 0.0f, true, player::kKIND_PLAIN);
    player::tnsAnimBuffer before[player::kANIM_BUFFERS];
    std::memcpy(before, p.animBuffer, sizeof before);
    const _sVector3d d = p.getMoveElementsAfterBlend(0.25f);
    EXPECT_NEAR(0.4f * 2.5f, d.z, 1e-4f);
    EXPECT_EQ(0, std::memcmp(before, p.animBuffer, sizeof before));
    EXPECT_EQ(_sVector3d{}, p.getMoveElementsAfterBlend(0.0f));
    EXPECT_EQ(_sVector3d{}, p.getMoveElementsAfterBlend(-0.5f));
}

// A motion blending in from frame 0 to 10 by 0.25: weights 0, 0.25, 0.5,
// 0.75, then the rest of the way whole (0 + 0.25 + 0.5 + 0.75 + 7 = 8.5).
TEST_F(MotionRoot, ABlendingMotionsTravelCountsByItsWeights) {
    player& p = readyFacingZ();
    vrl::Animation* run = p.apAnimation[3];
    ASSERT_NE(nullptr, run);
    const _sVector3d d = p.calcMoveElementsBlend(run, 0.0f, 10.0f, 1.0f, 0.25f);
    EXPECT_NEAR(8.5f, d.z, 1e-4f);
    EXPECT_EQ(0.0f, d.y);
    // Reaching the end before full weight adds nothing more.
    EXPECT_NEAR(0.25f + 0.5f, p.calcMoveElementsBlend(run, 0.0f, 2.0f, 1.0f, 0.25f).z, 1e-4f);
    EXPECT_EQ(_sVector3d{}, p.calcMoveElementsBlend(run, 0.0f, 10.0f, 0.0f, 0.0f));
    EXPECT_NEAR(3.0f, p.getMoveElements(run, 2.0f, 5.0f).z, 1e-4f);
    const int32_t hand = p.pPlayerData->slHand;
    p.pPlayerData->slHand = -1;
    EXPECT_NEAR(-1.2f * 3.0f, p.getMoveElements(p.apAnimation[4], 2.0f, 5.0f).x, 1e-4f);
    EXPECT_NEAR(-1.2f * 8.5f, p.calcMoveElementsBlend(p.apAnimation[4], 0.0f, 10.0f, 1.0f, 0.25f).x, 1e-3f);
    p.pPlayerData->slHand = hand;
}

// ---- the waist blend and the pose ----

class MotionWaist : public MotionRoot {
protected:
    player& readyTurning() {
        motionfile::Entries e = motionfile::playerSet(mt_player::kCOUNT);
        // Within 90 degrees: 60 degrees throughout.
        e[10] = turn(30, [](int32_t) { return 60.0f * kDEG; });
        // From 30 degrees, half a turn further by frame 2, then held.
        e[11] = turn(30, [](int32_t f) { return (30.0f + 90.0f * static_cast<float>(std::min(f, 2))) * kDEG; });
        player& p = readyFacingZ(e);
        p.setMotion(621, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
        p.execMotion();
        return p;
    }
    static float yawOf(const _sMatrix34& m) { return std::atan2(m.m[0][2], m.m[0][0]); }
};

TEST_F(MotionWaist, WithinNinetyDegreesTheRootSlerpsByTheWeight) {
    player& p = readyTurning();
    ASSERT_NE(nullptr, p.pRootNode);
    p.setMotion(10, 0.25f, 1.0f, 0.0f, true, player::kKIND_PLAIN);
    for (float w : {0.0f, 0.25f, 0.5f, 0.75f}) {
        SCOPED_TRACE(w);
        p.execMotion();
        EXPECT_EQ(0, p.animBuffer[p.slAnimTop].bWaistVia);
        EXPECT_NEAR(60.0f * kDEG * w, yawOf(p.pRootNode->mtxL), 1e-4f);
    }
    EXPECT_EQ(0, p.slAnimTop);
}

// A turn of half a circle by the middle of the blend: the root goes through
// the preset nearest the half-way orientation, each frame on the arc from
// the stance to the detour or from the detour to the motion.
TEST_F(MotionWaist, HalfATurnAwayTheRootDetoursThroughTheNearestPreset) {
    static const _sQuaternion presets[9] = {
        {-0.41766f, -0.536453f, 0.425954f, 0.596944f},  {-0.540546f, -0.755199f, 0.155734f, 0.336498f},
        {-0.272103f, -0.296067f, 0.492345f, 0.771946f}, {-0.604747f, -0.794105f, 0.011231f, 0.059601f},
        {-0.139682f, -0.036356f, 0.592038f, 0.79288f},  {0.572666f, 0.797111f, 0.12169f, 0.147849f},
        {0.002901f, 0.197763f, 0.607672f, 0.769166f},   {0.597871f, 0.699342f, 0.203678f, 0.334643f},
        {0.254873f, 0.411803f, 0.587342f, 0.64845f},
    };
    player& p = readyTurning();
    ASSERT_NE(nullptr, p.pRootNode);
    const _sQuaternion stance = rotationOf(p.pRootNode->mtxL);
    p.setMotion(11, 0.25f, 1.0f, 0.0f, true, player::kKIND_REACTION);
    p.execMotion();
    const player::tnsAnimBuffer& b = p.animBuffer[1];
    ASSERT_EQ(1, b.bWaistVia);
    // The half-way orientation, and the preset (or its negation) nearest it.
    const _sQuaternion m = player::slerpWaist(stance, b.qWaist, 0.5f);
    float best = -1.0f;
    _sQuaternion nearest{};
    for (const _sQuaternion& q : presets) {
        for (const _sQuaternion c : {q, _sQuaternion{-q.x, -q.y, -q.z, -q.w}}) {
            if (dot(c, m) > best) {
                best = dot(c, m);
                nearest = c;
            }
        }
    }
    const _sQuaternion via = player::slerpWaist(m, nearest, 0.5f);
    EXPECT_NEAR(1.0f, std::fabs(dot(via, b.qWaistVia)), 1e-5f);
    bool leftTheAxis = false;
    _sQuaternion last = b.qWaist;
    for (int frame = 1; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        p.execMotion();
        const player::tnsAnimBuffer& now = p.animBuffer[p.slAnimTop];
        // The motion's own rotation stays on last frame's side of the
        // sphere, though its w turns negative at 210 degrees.
        EXPECT_GT(dot(last, now.qWaist), 0.0f);
        last = now.qWaist;
        const _sQuaternion r = rotationOf(p.pRootNode->mtxL);
        EXPECT_TRUE(onArc(r, stance, now.qWaistVia) || onArc(r, now.qWaistVia, now.qWaist));
        // Not the shortest path, which turns about y only.
        if (std::fabs(r.x) + std::fabs(r.z) > 0.05f) leftTheAxis = true;
    }
    EXPECT_TRUE(leftTheAxis);
}

TEST_F(MotionWaist, TheRootSlerpIsLinearNearEitherPole) {
    const _sQuaternion a = _sQuaternion::unit;
    const float s = std::sqrt(1.0f - 0.9999f * 0.9999f);
    const _sQuaternion b{0.0f, s, 0.0f, 0.9999f};
    const _sQuaternion r = player::slerpWaist(a, b, 0.3f);
    const _sQuaternion l{0.0f, 0.3f * s, 0.0f, 1.0f + 0.3f * (0.9999f - 1.0f)};
    const float len = std::sqrt(dot(l, l));
    EXPECT_FLOAT_EQ(l.y / len, r.y);
    EXPECT_FLOAT_EQ(l.w / len, r.w);
    // Equal ends stay finite; opposite ends keep the start half way.
    EXPECT_EQ(a, player::slerpWaist(a, a, 0.5f));
    EXPECT_EQ(a, player::slerpWaist(a, _sQuaternion{0.0f, 0.0f, 0.0f, -1.0f}, 0.5f));
    // A quarter turn apart: the true arc, half way at 45 degrees.
    const _sQuaternion q90{0.0f, std::sin(45.0f * kDEG), 0.0f, std::cos(45.0f * kDEG)};
    const _sQuaternion h = player::slerpWaist(a, q90, 0.5f);
    EXPECT_NEAR(std::sin(22.5f * kDEG), h.y, 1e-6f);
    EXPECT_NEAR(std::cos(22.5f * kDEG), h.w, 1e-6f);
}

// Ten degrees between the facing and the drawn body: half a degree a frame
// for twenty frames, the tree's base at the drawn yaw and the position.
TEST_F(MotionWaist, TheDrawnBodyTurnsHalfADegreeAFrame) {
    player& p = readyTurning();
    for (float sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(sign);
        p.vPos = {3.0f, 0.0f, -40.0f};
        p.slMoveMode = -1;
        const float start = p.fAngle_disp;
        p.vRot.y = start + sign * 10.0f * kDEG;
        for (int frame = 1; frame <= 20; ++frame) {
            p.execMotion();
            EXPECT_NEAR(start + sign * 0.5f * kDEG * static_cast<float>(frame), p.fAngle_disp, 1e-5f) << frame;
        }
        // Single-precision steps may leave a last sliver: it lands then.
        p.execMotion();
        EXPECT_EQ(p.vRot.y, p.fAngle_disp);
        _sMatrix34 base = player::yawMatrix(p.fAngle_disp);
        base.m[0][3] = 3.0f;
        base.m[2][3] = -40.0f;
        EXPECT_EQ(base, p.pTree->mtxBase);
        EXPECT_FLOAT_EQ(3.0f, p.vRootPos.x);
        EXPECT_FLOAT_EQ(-40.0f, p.vRootPos.z);
    }
}

// The quick re-pose takes the facing as it is (no display lag) and
// records the bones; the face sits between the eyes, or at zero without
// "eye_R".
TEST_F(MotionWaist, TheQuickReposeSkipsTheLagAndTheFaceNeedsItsEyes) {
    player& p = readyTurning();
    p.vPos = {-5.0f, 0.0f, 30.0f};
    p.vRot.y = 1.0f;
    p.fAngle_disp = 0.0f;
    p.updateBonePosition();
    _sMatrix34 base = player::yawMatrix(1.0f);
    base.m[0][3] = -5.0f;
    base.m[2][3] = 30.0f;
    EXPECT_EQ(base, p.pTree->mtxBase);
    EXPECT_EQ(0.0f, p.fAngle_disp);
    EXPECT_FLOAT_EQ(-5.0f, p.vRootPos.x);
    EXPECT_FLOAT_EQ(30.0f, p.vRootPos.z);
    // The still motion holds every bone at the root: part the eyes.
    p.apNode[16]->mtxW.m[1][3] = 16.0f;
    p.apNode[17]->mtxW.m[1][3] = 17.0f;
    p.calcFacePosition();
    EXPECT_FLOAT_EQ(16.5f, p.vFacePos.y);
    EXPECT_FLOAT_EQ(-5.0f, p.vFacePos.x);
    _sSceneNode* eye = p.apNode[17];
    p.apNode[17] = nullptr;
    p.calcFacePosition();
    EXPECT_EQ(_sVector3d{}, p.vFacePos);
    p.apNode[17] = eye;
}

// ---- swing speed adjustment ----

// The swing record of motion 45 with impact frame e, its IK record's split
// frame b and speed r; the search's speed s, start f and frames N.
TEST_F(MotionRoot, TheSwingSpeedAdjustmentSplitsAtTheSplitFrame) {
    player& p = readyFacingZ();
    tnsSwingData* swing = player::getSwingData(45);
    ASSERT_NE(nullptr, swing);
    tnsSwingIKInfo* ik = p.getSwingIKInfo(swing);
    ASSERT_NE(nullptr, ik);
    const tnsSwingData keepSwing = *swing;
    const tnsSwingIKInfo keepIK = *ik;
    const struct {
        const char* what;
        int32_t e, b;
        float r, s, f;
        int32_t n;
        float frames;
        bool contact, adjusted;
        float p, q;
        int32_t len;
    } rows[] = {
        {"plain", 40, 20, 1.5f, 1.0f, 0.0f, 30, 10.0f, true, true, 20.0f / 17.0f, 1.5f, 17},
        {"slowest first speed", 40, 20, 1.5f, 1.0f, 19.0f, 30, 1.0f, true, true, 0.1f, 1.0f, 10},
        {"past the split", 40, 20, 1.5f, 1.0f, 15.0f, 30, 10.0f, true, false, 0, 0, 0},
        {"no contact", 40, 20, 1.5f, 1.0f, 0.0f, 30, 10.0f, false, false, 0, 0, 0},
        {"not slower", 40, 20, 1.0f, 1.0f, 0.0f, 30, 10.0f, true, false, 0, 0, 0},
        {"no frames before the split", 40, 20, 1.5f, 1.0f, 0.0f, 13, 10.0f, true, false, 0, 0, 0},
        {"no frames after the hold", 40, 20, 1.5f, 1.0f, 19.0f, 10, 1.0f, true, false, 0, 0, 0},
        {"too slow after", 21, 20, 1.5f, 1.0f, 19.0f, 30, 1.0f, true, false, 0, 0, 0},
        {"split speed 0 counts as 1", 40, 20, 0.0f, 0.5f, 0.0f, 30, 10.0f, true, true, 2.0f, 1.0f, 10},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        swing->slImpactFrame = r.e;
        ik->slSplitFrame = r.b;
        ik->fSplitSpeed = r.r;
        p.swingSearch.pSwingData = swing;
        p.swingSearch.fSpeed = r.s;
        p.swingSearch.fStartFrame = r.f;
        p.swingSearch.slImpactFrames = r.n;
        p.swingSearch.fAdjustSpeed = p.swingSearch.fAdjustSpeedAfter = -1.0f;
        p.swingSearch.slAdjustFrames = -1;
        p.ulFlag = r.contact ? uint32_t{player::kFLAG_CONTACT} : 0u;
        p.calcSwingSpeedAdjust(r.frames);
        EXPECT_EQ(r.adjusted, (p.ulFlag & player::kFLAG_SPEED_ADJUST) != 0);
        EXPECT_FLOAT_EQ(r.adjusted ? r.p : r.s, p.swingSearch.fAdjustSpeed);
        EXPECT_FLOAT_EQ(r.adjusted ? r.q : r.s, p.swingSearch.fAdjustSpeedAfter);
        EXPECT_EQ(r.adjusted ? r.len : 0, p.swingSearch.slAdjustFrames);
        EXPECT_FLOAT_EQ(r.adjusted ? r.p : r.s, p.swingSearch.fSpeed);
    }
    // Played: the first speed for its frames, then the speed after.
    p.ulFlag = player::kFLAG_CONTACT;
    swing->slImpactFrame = 40;
    ik->slSplitFrame = 20;
    ik->fSplitSpeed = 1.5f;
    p.swingSearch.fSpeed = 1.0f;
    p.swingSearch.fStartFrame = 0.0f;
    p.swingSearch.slImpactFrames = 30;
    p.calcSwingSpeedAdjust(10.0f);
    p.restoreSwingSpeedAdjust();  // no swing plays yet: nothing counts
    EXPECT_EQ(17, p.swingSearch.slAdjustFrames);
    p.setMotion(45, 0.0f, p.swingSearch.fSpeed, 0.0f, false, player::kKIND_SWING);
    for (int frame = 1; frame < 17; ++frame) p.restoreSwingSpeedAdjust();
    EXPECT_NE(0u, p.ulFlag & player::kFLAG_SPEED_ADJUST);
    EXPECT_FLOAT_EQ(20.0f / 17.0f, p.animBuffer[0].fSpeed);
    p.restoreSwingSpeedAdjust();
    EXPECT_EQ(0u, p.ulFlag & player::kFLAG_SPEED_ADJUST);
    EXPECT_FLOAT_EQ(1.5f, p.animBuffer[0].fSpeed);
    *swing = keepSwing;
    *ik = keepIK;
    p.ulFlag = 0;
}

}  // namespace
