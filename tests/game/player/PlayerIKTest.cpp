// The players' IK on a skeleton built here with known bone lengths (thighs
// and shins 4.5, upper arms and forearms 3, every limb bone along its local
// x axis, the feet's forward +x): the geometry helpers, the leg with its
// reach and ground contact, the toes, chest, arms and wrist, the windows and
// rate limits of the channels, the racket, the catch, the wobble and the
// roll bones.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/court/MotionPlayer.h"
#include "game/match/MatchPeers.h"
#include "game/player/Player.h"
#include "runtime/object/Serializer.h"
#include "src/scene/Node.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "src/serial/SceneDatabase.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/PacketQueue.h"
#include "tests/game/player/HumanoidSkeleton.h"
#include "tools/writers/SkeletonFixture.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

namespace {

using humanoid::body;
using humanoid::kPI;

_sVector3d at(const _sMatrix34& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }
_sVector3d col(const _sMatrix34& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }
float dist(const _sVector3d& a, const _sVector3d& b) { return (a - b).getLength(); }

void expectRotationNear(const _sMatrix34& a, const _sMatrix34& b, float eps) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << r << "," << c;
}
void expectNear(const _sVector3d& a, const _sVector3d& b, float eps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class PlayerIK : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    void SetUp() override {
        manager_.createPacketList(64);
        build(body());
    }
    void TearDown() override {
        tree_.reset();
        testsupport::clearPackets(manager_);
        manager_.destroyPacketList();
        if (db_ != nullptr) db_->unlink();
    }
    void build(const skeletonfixture::Scene& scene) {
        tree_.reset();
        if (db_ != nullptr) db_->unlink();
        db_ = skeletonfixture::load(scene, serializer_);
        ASSERT_NE(nullptr, db_);
        tree_ = std::make_unique<_sTree>();
        tree_->initialize(&manager_, db_, db_->getSkeleton(0));
        p_.pTree = tree_.get();
        for (long i = 0; i < player::kNEED_PARTS; ++i)
            p_.apNode[i] = dynamic_cast<_sSceneNode*>(tree_->getNodeByName(player::l_astrNeedParts[i]));
        p_.pRootNode = p_.apNode[0];
        p_.initIK();
        p_.keepRestMatrices();
    }
    _sSceneNode* n(long i) const { return p_.apNode[i]; }
    _sVector3d pos(long i) const { return at(n(i)->mtxW); }
    // Every node's world matrix.
    std::vector<_sMatrix34> pose() const {
        std::vector<_sMatrix34> out;
        for (long i = 0; i < player::kNEED_PARTS; ++i) out.push_back(n(i) != nullptr ? n(i)->mtxW : _sMatrix34{});
        return out;
    }

    pelorin::Serializer serializer_;
    _sSerial::_sSceneDatabase* db_ = nullptr;
    _sSceneManager manager_;
    std::unique_ptr<_sTree> tree_;
    player p_;
};

TEST_F(PlayerIK, TheNodeTableBySideAndTheMeasuredBones) {
    const long right[11] = {6, 7, 8, 9, 25, 27, 29, 30, 26, 28, 17};
    const long left[11] = {1, 2, 3, 4, 19, 21, 23, 30, 20, 22, 16};
    for (long c = 0; c < player::kIK_COLUMNS; ++c) {
        EXPECT_EQ(right[c], player::aaslNodeID_[0][c]);
        EXPECT_EQ(left[c], player::aaslNodeID_[1][c]);
    }
    for (long s = 0; s < 2; ++s) {
        EXPECT_NEAR(4.5f, p_.aafBoneLength[s][player::kIK_THIGH], 1e-4f);
        EXPECT_NEAR(4.5f, p_.aafBoneLength[s][player::kIK_SHIN], 1e-4f);
        EXPECT_NEAR(3.0f, p_.aafBoneLength[s][player::kIK_UPPER_ARM], 1e-4f);
        EXPECT_NEAR(3.0f, p_.aafBoneLength[s][player::kIK_FOREARM], 1e-4f);
    }
    // The racket's sweet spot from the world origin.
    EXPECT_NEAR(p_.getSweetSpot().getLength(), p_.aafBoneLength[0][player::kIK_RACKET], 1e-4f);
    EXPECT_EQ(0, p_.bIKActive);
}

// The node helpers: a world matrix set and taken back into the local one;
// an update covers the node, its subtree and its following siblings only.
TEST_F(PlayerIK, NodeHelpersCoverTheSubtreeAndTheFollowingSiblings) {
    _sSceneNode* knee = n(7);
    _sMatrix34 w = skeletonfixture::turn(0.3f, 1, 2, 3);
    knee->mtxW = w;
    ma_motion::calcLocalMatrix(knee);
    knee->mtxW = _sMatrix34::unit;
    ma_motion::calcWorldMatrix(knee);
    expectRotationNear(w, knee->mtxW, 1e-5f);
    expectNear(at(w), at(knee->mtxW), 1e-5f);
    // The root moved by hand: an update from the right thigh reaches the
    // right leg and the spine after it, never the left leg before it.
    build(body());
    const _sVector3d leftFoot = pos(3), rightFoot = pos(8), head = pos(15);
    n(0)->mtxW.m[1][3] += 2.0f;
    ma_motion::updateWorldMatrix(n(6));
    EXPECT_EQ(leftFoot, pos(3));
    expectNear(rightFoot + _sVector3d{0, 2, 0}, pos(8), 1e-5f);
    expectNear(head + _sVector3d{0, 2, 0}, pos(15), 1e-5f);
    // The world place of a point in a node's frame.
    const _sVector3d tip{0, 0, 5};
    expectNear(p_.getSweetSpot(), ma_motion::getPartsPos(n(30), &tip), 1e-4f);
    expectNear(pos(30), ma_motion::getPartsPos(n(30), nullptr), 0.0f);
}

TEST(PlayerIKGeometry, TwoBoneAngles) {
    const float lengths[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float lengths32[4] = {3.0f, 9.0f, 2.0f, 4.0f};
    const float none[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const struct {
        const float* lengths;
        float dist;
        bool reached;
        float root, joint;
    } rows[] = {
        {lengths, 1.0f, true, kPI / 3.0f, 2.0f * kPI / 3.0f},  // equilateral
        {lengths, 2.0f, true, 0.0f, 0.0f},                     // straight
        {lengths, 2.001f, false, 0.0f, 0.0f},                  // beyond reach
        {lengths32, 5.0f, true, 0.0f, 0.0f},
        {lengths32, 1.0f, true, 0.0f, kPI},                     // folded
        {none, 1.0f, false, 0.0f, 0.0f},                        // no bone
        {lengths, 0.0f, false, 0.0f, 0.0f},                     // goal at the root
    };
    for (const auto& r : rows) {
        float a = 9.0f, b = 9.0f;
        EXPECT_EQ(r.reached, player::calcIKRotZ(r.dist, r.lengths, a, b)) << r.dist;
        EXPECT_NEAR(r.root, a, 2e-3f) << r.dist;
        EXPECT_NEAR(r.joint, b, 2e-3f) << r.dist;
    }
}

TEST(PlayerIKGeometry, TurnsCrossingsAndRotationProducts) {
    _sMatrix34 m;
    player::turnVector({0, 0, 2}, {3, 0, 0}, m);
    expectNear({0, 0, 1}, {m.m[0][0], m.m[1][0], m.m[2][0]}, 1e-6f);  // x onto z
    expectNear({0, 1, 0}, col(m, 1), 1e-6f);                           // the common normal stays
    EXPECT_EQ(_sVector3d{}, at(m));
    // Nearly parallel directions: no turn.
    player::turnVector({1, 0.001f, 0}, {1, 0, 0}, m);
    EXPECT_EQ(_sMatrix34::unit, m);
    _sVector3d out{7, 7, 7};
    EXPECT_TRUE(player::getLinePolyCrossPoint({0, 5, 0}, {0, -2, 0}, {0, 1, 0}, {0, 1, 0}, out));
    expectNear({0, 1, 0}, out, 1e-6f);
    out = {7, 7, 7};
    EXPECT_FALSE(player::getLinePolyCrossPoint({0, 5, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, out));
    EXPECT_EQ((_sVector3d{7, 7, 7}), out);
    _sMatrix34 target = skeletonfixture::turn(0.5f, 1, 2, 3);
    player::multiRotation(&target, skeletonfixture::turn(0.25f, 0, 0, 0));
    expectRotationNear(skeletonfixture::turn(0.75f, 0, 0, 0), target, 1e-6f);
    EXPECT_EQ((_sVector3d{1, 2, 3}), at(target));
}

// Foot goals and leg reach, each by its side.
TEST_F(PlayerIK, ALegReachesItsGoalAndKeepsTheFootsRotation) {
    for (bool left : {false, true}) {
        SCOPED_TRACE(left);
        build(body());
        const long s = left ? 1 : 0;
        const long foot = player::aaslNodeID_[s][player::kIK_FOOT];
        const _sVector3d hip = pos(player::aaslNodeID_[s][player::kIK_THIGH]);
        const _sMatrix34 before = n(foot)->mtxW;
        const _sVector3d goal = at(before) + _sVector3d{0.5f, 1.0f, 1.5f};
        p_.avFootGoal[s] = goal;
        p_.calcFootIK(left);
        expectNear(goal, pos(foot), 2e-3f);
        expectRotationNear(before, n(foot)->mtxW, 1e-4f);
        EXPECT_NEAR(4.5f, dist(hip, pos(player::aaslNodeID_[s][player::kIK_SHIN])), 1e-3f);
        // The other leg stays as it was.
        const long other = player::aaslNodeID_[1 - s][player::kIK_FOOT];
        const _sVector3d there = pos(other);
        p_.calcFootIK(left);
        EXPECT_EQ(there, pos(other));
    }
}

// 10 % beyond reach: pulled in across the floor at the goal's own height to
// 99.5 % of the leg.
TEST_F(PlayerIK, AGoalBeyondReachIsPulledInHorizontally) {
    const _sVector3d hip = pos(1);
    const _sVector3d dir = _sVector3d{0.6f, -0.64f, 0.48f};  // length 1
    const _sVector3d goal = hip + dir * (9.0f * 1.1f);
    const _sMatrix34 before = n(3)->mtxW;
    p_.avFootGoal[1] = goal;
    p_.calcFootIK(true);
    const _sVector3d foot = pos(3);
    EXPECT_NEAR(9.0f * 0.995f, dist(hip, foot), 2e-3f);
    EXPECT_NEAR(goal.y, foot.y, 2e-3f);
    // Toward the hip along the goal's own horizontal direction.
    EXPECT_NEAR(0.0f, (foot.x - hip.x) * dir.z - (foot.z - hip.z) * dir.x, 2e-3f);
    EXPECT_GT((foot.x - hip.x) * dir.x, 0.0f);
    expectRotationNear(before, n(3)->mtxW, 1e-4f);
}

TEST_F(PlayerIK, AGoalAtTheHipLeavesTheLegAsItWas) {
    const std::vector<_sMatrix34> before = pose();
    p_.avFootGoal[0] = pos(6);
    p_.calcFootIK(false);
    const std::vector<_sMatrix34> after = pose();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], after[i]) << i;
}

// The lowest shoe point rises to 0.02 above the court; a model without the
// toes keeps the foot's place as goal only where it can be measured.
TEST_F(PlayerIK, FootGoalsKeepTheShoeAboveTheCourt) {
    const struct {
        float lowest, raised;
    } rows[] = {{0.01f, 0.01f}, {0.02f, 0.0f}, {0.5f, 0.0f}, {-1.0f, 1.02f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lowest);
        tree_->mtxBase = _sMatrix34::unit;
        tree_->updateWorldMatrix();
        p_.restoreToesInfo();
        const float y0 = at(p_.getGroundPos(false)).y;
        tree_->mtxBase.m[1][3] = r.lowest - y0;
        tree_->updateWorldMatrix();
        p_.restoreToesInfo();
        ASSERT_NEAR(r.lowest, at(p_.getGroundPos(false)).y, 1e-5f);
        const _sVector3d foot = pos(8);
        p_.saveFootPos();
        EXPECT_NEAR(foot.y + r.raised, p_.avFootGoal[0].y, 1e-5f);
        EXPECT_EQ(foot.x, p_.avFootGoal[0].x);
    }
}

// The lowest of sole, heel and toe tip; ties keep the earlier one.
TEST_F(PlayerIK, TheGroundPointIsTheLowestShoePoint) {
    const struct {
        const char* what;
        float row1[3];  // the toe frame's y row
        float x;        // the x of the chosen point (x row (1, 0, 0))
    } rows[] = {
        {"heel lowest", {0, 1, 0}, 0.35f},
        {"toe lowest", {0, -1, 0}, -0.3f},
        {"sole lowest", {0, 0, 1}, 0.0f},
        {"all equal: sole", {0, 0, 0}, 0.0f},
        {"heel and toe tie: heel", {0, 0, -1}, 0.35f},
    };
    _sSceneNode* toe = n(9);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        _sMatrix34 w = _sMatrix34::unit;
        for (int c = 0; c < 3; ++c) w.m[1][c] = r.row1[c];
        w.m[2][2] = 1.0f;
        toe->mtxW = w;
        EXPECT_FLOAT_EQ(r.x, at(p_.getGroundPos(false)).x);
    }
}

// A toe tip at 0.002 bends up toward 0.02, at 0.0021 it keeps the rest
// matrix; never beyond 45 degrees.
TEST_F(PlayerIK, ToesBendOnlyAtTheGround) {
    const struct {
        float tipY;
        float angle;
    } rows[] = {
        {0.0021f, 0.0f},
        {0.002f, std::atan2(0.018f, 0.9f)},
        {-0.1f, std::atan2(0.12f, 0.9f)},
        {-5.0f, 0.7853982f},
    };
    _sSceneNode* toe = n(9);
    _sSceneNode* foot = n(8);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tipY);
        // The toe's frame with exact axes: x down, y forward.
        _sMatrix34 w{{{0, 1, 0, 3}, {-1, 0, 0, r.tipY}, {0, 0, 1, 2}}};
        toe->mtxW = w;
        p_.setToeMatrix(false);
        const _sMatrix34 bent = foot->mtxW * toe->mtxL;
        if (r.angle == 0.0f) {
            EXPECT_EQ((_sVector3d{0.75f, 1.3f, 0}), at(toe->mtxL));
            expectRotationNear(_sMatrix34::unit, toe->mtxL, 0.0f);
            continue;
        }
        const _sVector3d y = col(bent, 1);
        EXPECT_NEAR(r.angle, std::atan2(y.y, y.x), 1e-4f);
        expectNear(at(w), at(bent), 1e-4f);
    }
}

TEST_F(PlayerIK, TheChestLeansAndTheHeadStaysUpright) {
    const _sMatrix34 neck = n(14)->mtxW;
    // No lean: the spine keeps its frame.
    const _sMatrix34 spine = n(11)->mtxW;
    p_.calcChestIK();
    expectRotationNear(spine, n(11)->mtxW, 1e-5f);
    expectRotationNear(neck, n(14)->mtxW, 1e-5f);
    // A lean of 2 along x: the spine aims at Spine1 + 1.
    p_.ikApplied.vChest = {2, 0, 0};
    const _sVector3d a = pos(11), b = pos(12);
    p_.calcChestIK();
    const _sVector3d want = (b + _sVector3d{1, 0, 0} - a) * (1.0f / (b + _sVector3d{1, 0, 0} - a).getLength());
    expectNear(want, col(n(11)->mtxW, 0), 1e-5f);
    expectRotationNear(neck, n(14)->mtxW, 1e-5f);
    EXPECT_GT(pos(14).x, 0.5f);  // the neck moved with the spine
    // The arms follow the chest.
    EXPECT_NEAR(dist(pos(11), pos(13)), 4.0f, 1e-4f);
}

TEST_F(PlayerIK, AnArmReachesOrStraightensTowardItsGoal) {
    const _sVector3d hand = pos(29);
    const _sMatrix34 handBefore = n(29)->mtxW;
    p_.ikApplied.vArm = {0.5f, 1.0f, 1.0f};
    p_.calcArmIK(false);
    expectNear(hand + p_.ikApplied.vArm, pos(29), 2e-3f);
    expectRotationNear(handBefore, n(29)->mtxW, 1e-4f);
    // The racket moves rigidly with the hand.
    EXPECT_NEAR(1.0f, dist(pos(29), pos(30)), 1e-4f);
    // Beyond reach: a straight arm aimed at the goal, the hand short of it.
    build(body());
    const _sVector3d s = pos(25);
    const _sVector3d goal = s + _sVector3d{0, -8, 0};
    p_.ikApplied.vArm = goal - pos(29);
    p_.calcArmIK(false);
    expectRotationNear(n(25)->mtxW, n(27)->mtxW, 1e-4f);
    expectNear({0, -1, 0}, col(n(25)->mtxW, 0), 1e-4f);
    EXPECT_NEAR(6.0f, dist(s, pos(29)), 1e-3f);
    // A goal at the shoulder changes nothing.
    build(body());
    const std::vector<_sMatrix34> before = pose();
    p_.ikApplied.vArm = pos(25) - pos(29);
    p_.calcArmIK(false);
    const std::vector<_sMatrix34> after = pose();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], after[i]) << i;
}

// A left-hander's racket side is row 1: the left arm reaches, the left hand
// turns.
TEST_F(PlayerIK, ALeftHandersRacketSideIsTheLeftArm) {
    p_.bLefty = 1;
    const _sVector3d right = pos(29), left = pos(23);
    p_.ikApplied.vArm = {0, 1, 1};
    p_.calcArmIK(p_.bLefty != 0);
    expectNear(left + p_.ikApplied.vArm, pos(23), 2e-3f);
    EXPECT_EQ(right, pos(29));
    const _sMatrix34 rightHand = n(29)->mtxW;
    const _sMatrix34 leftHand = n(23)->mtxW;
    p_.ikApplied.fWrist = 0.3f;
    p_.calcWristIK();
    EXPECT_EQ(rightHand, n(29)->mtxW);
    EXPECT_NE(leftHand, n(23)->mtxW);
}

TEST_F(PlayerIK, TheWristTurnsTheRacketAboutItsOwnY) {
    const _sMatrix34 hand = n(29)->mtxW;
    p_.ikApplied.fWrist = 0.0f;
    p_.calcWristIK();
    EXPECT_EQ(hand, n(29)->mtxW);
    const _sMatrix34 r = n(30)->mtxW;
    p_.ikApplied.fWrist = 0.4f;
    p_.calcWristIK();
    const _sVector3d z = col(r, 0) * std::sin(0.4f) + col(r, 2) * std::cos(0.4f);
    expectNear(z, col(n(30)->mtxW, 2), 1e-5f);
    expectNear(col(r, 1), col(n(30)->mtxW, 1), 1e-5f);
}

// With the weight at 0.5 the free hand goes halfway to its place beside the
// racket hand.
TEST_F(PlayerIK, TheFreeHandFollowsTheRacketByItsCatchWeight) {
    p_.getHandRelation();
    const _sVector3d beside = pos(23);  // as animated: the relation's own place
    // The racket hand moves; the free hand is drawn half the way after it.
    p_.ikApplied.vArm = {0, 1, 1};
    p_.calcArmIK(false);
    const _sVector3d h = pos(23);
    // The relation moved rigidly with the racket hand.
    const _sVector3d place = beside + p_.ikApplied.vArm;
    p_.bCatchRacket = 1;
    p_.fCatchWeight = 0.5f;
    p_.calcSubArmIK();
    expectNear(h * 0.5f + place * 0.5f, pos(23), 2e-3f);
    // Neither caught nor weighted: nothing runs.
    build(body());
    const _sVector3d still = pos(23);
    p_.bCatchRacket = 0;
    p_.fCatchWeight = 0.0f;
    p_.avHandRelation[0] = {5, 5, 5};
    p_.calcSubArmIK();
    EXPECT_EQ(still, pos(23));
}

TEST(PlayerIKCurve, WindowsWeighAndEase) {
    const struct {
        float window[4];
        float frame;
        float weight;
        bool ended;
    } rows[] = {
        {{10, 20, 30, 40}, 5, 0.0f, false},
        {{10, 20, 30, 40}, 12.5f, 0.0625f, false},  // w 0.25 eased
        {{10, 20, 30, 40}, 17.5f, 0.9375f, false},  // w 0.75 eased
        {{10, 20, 30, 40}, 25, 1.0f, false},
        {{10, 20, 30, 40}, 35, 0.5f, false},
        {{10, 20, 30, 40}, 40, 0.0f, true},  // f = c3 ends it
        {{10, 10, 30, 40}, 10, 1.0f, false},  // c0 = c1: full at c0
        {{10, 10, 30, 30}, 30, 0.0f, true},
    };
    for (const auto& r : rows) {
        float w = -1.0f;
        EXPECT_EQ(r.ended, player::calcIKCurve(r.window, r.frame, w)) << r.frame;
        EXPECT_FLOAT_EQ(r.weight, w) << r.frame;
    }
}

class PlayerIKChannels : public ::testing::Test {
protected:
    void open(long channel, float c0, float c1, float c2, float c3) {
        p.abIKChannel[channel] = 1;
        const float w[4] = {c0, c1, c2, c3};
        for (int i = 0; i < 4; ++i) p.aafIKCurve[channel][i] = w[i];
    }
    player p;
};

// A stretch below 1 applies whole before its window opens; above 1 it
// follows the window's weight; the window's end switches it off.
TEST_F(PlayerIKChannels, StretchesBelowAndAboveOne) {
    p.fIKSpeed = 5.0f;
    open(player::kIK_SCALE, 10, 20, 30, 40);
    p.ikDecided.fScale = 0.7f;
    p.execIKCurve();
    EXPECT_FLOAT_EQ(0.7f, p.ikApplied.fScale);
    p.ikDecided.fScale = 1.3f;
    p.fIKFrame = 0.0f;
    const float want[] = {1.0f, 1.0f, 1.0f, 1.15f, 1.3f, 1.3f, 1.3f, 1.15f};
    for (float w : want) {
        SCOPED_TRACE(p.fIKFrame);
        p.execIKCurve();
        EXPECT_FLOAT_EQ(w, p.ikApplied.fScale);
        EXPECT_EQ(1, p.abIKChannel[player::kIK_SCALE]);
    }
    p.execIKCurve();  // frame 40
    EXPECT_EQ(0, p.abIKChannel[player::kIK_SCALE]);
    EXPECT_EQ(1.0f, p.ikApplied.fScale);
}

// Each channel's step grows by its increment up to its cap; a channel whose
// window ended moves toward 0 at that rate and switches off only below its
// threshold.
TEST_F(PlayerIKChannels, RateLimitsAndFadingOff) {
    const struct {
        long channel;
        float increment, cap;
    } rows[] = {
        {player::kIK_SHIFT, 0.05f, 0.5f},
        {player::kIK_SHIFT_Y, 0.04f, 0.2f},
        {player::kIK_CHEST, 0.01f, 0.1f},
        {player::kIK_ARM, 0.1f, 0.5f},
        {player::kIK_WRIST, 0.017453292f, 0.05235988f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.channel);
        player q;
        auto value = [&]() -> float {
            switch (r.channel) {
                case player::kIK_SHIFT: return q.ikApplied.vTranslate.x;
                case player::kIK_SHIFT_Y: return q.ikApplied.vTranslate.y;
                case player::kIK_CHEST: return q.ikApplied.vChest.x;
                case player::kIK_ARM: return q.ikApplied.vArm.x;
                default: return q.ikApplied.fWrist;
            }
        };
        const float big = 20.0f;
        q.ikDecided.vTranslate = {big, big, 0};
        q.ikDecided.vChest = {big, 0, 0};
        q.ikDecided.vArm = {big, 0, 0};
        q.ikDecided.fWrist = big;
        q.abIKChannel[r.channel] = 1;
        const float window[4] = {0, 0, 100, 100};
        for (int i = 0; i < 4; ++i) q.aafIKCurve[r.channel][i] = window[i];
        q.fIKSpeed = 1.0f;
        float expect = 0.0f, step = 0.0f;
        for (int f = 0; f < 30; ++f) {
            step = std::min(step + r.increment, r.cap);
            expect += step;
            q.execIKCurve();
            ASSERT_NEAR(expect, value(), 1e-4f) << f;
        }
        // The window ends with the amount still large: it falls at the
        // capped rate and only then switches off.
        q.fIKFrame = 100.0f;
        q.fIKSpeed = 0.0f;
        int frames = 0;
        while (q.abIKChannel[r.channel] && frames < 10000) {
            const float was = value();
            q.execIKCurve();
            ++frames;
            if (q.abIKChannel[r.channel]) {
                EXPECT_LE(std::fabs(value()), std::fabs(was) + 1e-6f);
            }
        }
        EXPECT_GT(frames, 10);
        EXPECT_EQ(0.0f, value());
    }
}

// A channel at its goal switches off at the window's end only when small.
TEST_F(PlayerIKChannels, AWristTurnBelowTwoDegreesEndsAtOnce) {
    open(player::kIK_WRIST, 0, 0, 0, 0);
    p.ikApplied.fWrist = 0.03f;
    p.execIKCurve();
    EXPECT_EQ(0, p.abIKChannel[player::kIK_WRIST]);
    EXPECT_EQ(0.0f, p.ikApplied.fWrist);
}

// No channel on, the IK decided: the racket and toe steps run every frame;
// undecided, nothing runs.
TEST_F(PlayerIK, WithoutChannelsTheAlwaysStepsStillRun) {
    _sMatrix34 moved = skeletonfixture::move(0.1f, 0.2f, 0.3f);
    n(9)->setLocalMatrix(&moved);
    p_.slRacketFlipFrame = 5;
    p_.execIK();
    EXPECT_EQ(moved, n(9)->mtxL);
    EXPECT_EQ(5, p_.slRacketFlipFrame);
    p_.bIKActive = 1;
    p_.execIK();
    EXPECT_EQ((_sVector3d{0.75f, 1.3f, 0}), at(n(9)->mtxL));
    EXPECT_EQ(6, p_.slRacketFlipFrame);
    for (long c = 0; c < player::kIK_CHANNELS; ++c) EXPECT_EQ(0, p_.abIKChannel[c]);
}

// A body shift moves the tree's root and keeps the feet planted.
TEST_F(PlayerIK, ABodyShiftKeepsTheFeetWhereTheyWere) {
    p_.bIKActive = 1;
    p_.abIKChannel[player::kIK_SHIFT] = 1;
    p_.ikDecided.vTranslate = {0.3f, 0, 0.2f};
    const float window[4] = {0, 0, 100, 100};
    for (int i = 0; i < 4; ++i) p_.aafIKCurve[player::kIK_SHIFT][i] = window[i];
    // The feet well above the court: their goals are their own places.
    tree_->mtxBase.m[1][3] = 5.0f;
    tree_->updateWorldMatrix();
    const _sVector3d left = pos(3), right = pos(8);
    const _sMatrix34 leftFoot = n(3)->mtxW;
    p_.execIK();
    // The first step of the shift: 0.05 along its direction.
    expectNear(_sVector3d{0.3f, 0.0f, 0.2f} * (0.05f / std::sqrt(0.13f)) + _sVector3d{0, 5, 0}, at(tree_->mtxBase),
               1e-5f);
    expectNear(left, pos(3), 2e-3f);
    expectNear(right, pos(8), 2e-3f);
    expectRotationNear(leftFoot, n(3)->mtxW, 1e-4f);
}

// A model without a node skips what needs it.
TEST_F(PlayerIK, AMissingNodeSkipsItsSolvers) {
    build(body("Leg_L"));
    ASSERT_EQ(nullptr, n(2));
    EXPECT_EQ(0.0f, p_.aafBoneLength[1][player::kIK_THIGH]);
    const _sVector3d foot = pos(3);
    p_.avFootGoal[1] = foot + _sVector3d{1, 1, 1};
    p_.calcFootIK(true);
    EXPECT_EQ(foot, pos(3));
    build(body("spine"));
    p_.ikApplied.vChest = {2, 0, 0};
    p_.calcChestIK();
    build(body("racket_model"));
    p_.ikApplied.fWrist = 0.5f;
    const _sMatrix34 hand = n(29)->mtxW;
    p_.calcWristIK();
    EXPECT_EQ(hand, n(29)->mtxW);
    EXPECT_EQ(_sVector3d{}, p_.getSweetSpot());
}

// ---- racket ----

TEST_F(PlayerIK, TheSweetSpotAndTheLeftHandersGrip) {
    const _sMatrix34 r = n(30)->mtxW;
    const _sVector3d sweet = at(r) + col(r, 2) * 5.0f;
    expectNear(sweet, p_.getSweetSpot(), 1e-5f);
    // A right-hander's racket is never touched.
    const _sMatrix34 local = n(30)->mtxL;
    p_.calcRacketMatrix();
    EXPECT_EQ(local, n(30)->mtxL);
    EXPECT_EQ(r, n(30)->mtxW);
    // A left-hander's hangs in the left hand, turned over about y then z.
    p_.bLefty = 1;
    p_.calcRacketMatrix();
    const _sMatrix34 world = n(23)->mtxW * local;
    expectNear(at(world), at(n(30)->mtxW), 1e-5f);
    expectNear(col(world, 0), col(n(30)->mtxW, 0), 1e-5f);   // x: -x then -x again
    expectNear(col(world, 1) * -1.0f, col(n(30)->mtxW, 1), 1e-5f);
    expectNear(col(world, 2) * -1.0f, col(n(30)->mtxW, 2), 1e-5f);
    expectNear(at(n(30)->mtxW), at(n(29)->mtxW * n(30)->mtxL), 1e-4f);
    // The saved local matrix comes back.
    p_.saveRacketMatrix();
    const _sMatrix34 saved = n(30)->mtxL;
    const _sMatrix34 other = _sMatrix34::unit;
    n(30)->setLocalMatrix(&other);
    p_.restoreRacketMatrix();
    EXPECT_EQ(saved, n(30)->mtxL);
    p_.resetIK();
    EXPECT_EQ(_sMatrix34::unit, p_.mRacketLocal);
}

TEST_F(PlayerIK, TheHandsRelation) {
    p_.getHandRelation();
    expectNear(pos(29) - pos(0), p_.avHandFromRoot[0], 1e-5f);
    expectNear(pos(23) - pos(0), p_.avHandFromRoot[1], 1e-5f);
    // Hand 0's frame applied to its relation gives the other hand.
    const _sMatrix34& h = n(29)->mtxW;
    const _sVector3d r = p_.avHandRelation[0];
    const _sVector3d back{h.m[0][0] * r.x + h.m[0][1] * r.y + h.m[0][2] * r.z,
                          h.m[1][0] * r.x + h.m[1][1] * r.y + h.m[1][2] * r.z,
                          h.m[2][0] * r.x + h.m[2][1] * r.y + h.m[2][2] * r.z};
    expectNear(pos(23), pos(29) + back, 1e-4f);
}

class PlayerCatch : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = player::aSwingIKInfo[kRECORD];
        swing_ = &player::aSwingData[kRECORD];
        p.slAnimTop = 0;
        p.animBuffer[0].scKind = player::kKIND_SWING;
        p.animBuffer[0].pSwingData = swing_;
        p.animBuffer[0].fSpeed = 1.0f;
        // The catch reads only the swing buffer's frame, speed and record;
        // any animation marks the buffer as playing.
        p.animBuffer[0].pAnimation = reinterpret_cast<vrl::Animation*>(&anyAnimation_);
    }
    void TearDown() override {
        p.animBuffer[0].pAnimation = nullptr;
        player::aSwingIKInfo[kRECORD] = saved_;
    }
    void window(int32_t a, int32_t b) {
        player::aSwingIKInfo[kRECORD].alIKCatch[0] = a;
        player::aSwingIKInfo[kRECORD].alIKCatch[1] = b;
    }
    static constexpr long kRECORD = 7;
    tnsSwingIKInfo saved_{};
    tnsSwingData* swing_ = nullptr;
    long anyAnimation_ = 0;
    player p;
};

TEST_F(PlayerCatch, CatchWindows) {
    const struct {
        int32_t a, b;
        float frame, weightBefore;
        uint8_t caught;
        float weight;
    } rows[] = {
        {0, 0, 5, 0.5f, 0, 0.4f},     // never held; runs down
        {0, 0, 5, 0.05f, 0, 0.0f},    // not below 0
        {10, 20, 5, 0.0f, 1, 1.0f},   // before a: forced full
        {10, 20, 15, 1.0f, 0, 0.9f},  // let go between a and b
        {10, 20, 25, 0.5f, 1, 0.6f},  // held again after b
        {10, 10, 10, 0.5f, 1, 0.6f},  // a = b: held from b
        {30, 10, 15, 0.0f, 1, 0.5f},  // taken from b: (15 - 10) / 10 - 0.1 + 0.1
        {30, 10, 10, 0.7f, 1, 0.0f},  // at b: -0.1 + 0.1
        {30, 10, 30, 0.7f, 0, 0.6f},  // from a on: let go
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.a << "," << r.b << " at " << r.frame);
        window(r.a, r.b);
        p.animBuffer[0].fFrame = r.frame;
        p.fCatchWeight = r.weightBefore;
        p.bCatchRacket = 1 - r.caught;
        p.checkCatchRacket();
        EXPECT_EQ(r.caught, p.bCatchRacket);
        EXPECT_NEAR(r.weight, p.fCatchWeight, 1e-6f);
    }
    // Without a swing buffer nothing but the flag changes.
    p.animBuffer[0].scKind = player::kKIND_PLAIN;
    p.bCatchRacket = 1;
    p.fCatchWeight = 0.5f;
    p.checkCatchRacket();
    EXPECT_EQ(0, p.bCatchRacket);
    EXPECT_EQ(0.5f, p.fCatchWeight);
}

TEST_F(PlayerIK, TheWobbleAfterAShot) {
    const struct {
        float missX, missZ, amp;
    } rows[] = {{0, 0, 0}, {10, 10, 1.5707964f}, {30, 0, 1.5707964f}, {4, 6, 0.5f * 1.5707964f}};
    for (const auto& r : rows) {
        p_.swingSearch.fMissX = r.missX;
        p_.swingSearch.fMissZ = r.missZ;
        p_.setRacketFlip();
        EXPECT_EQ(1, p_.slRacketFlipFrame);
        EXPECT_FLOAT_EQ(r.amp, p_.fRacketFlipAmp);
    }
    // Without misses the counter runs its 70 frames and the hand stays.
    p_.swingSearch.fMissX = p_.swingSearch.fMissZ = 0.0f;
    p_.setRacketFlip();
    const _sMatrix34 hand = n(29)->mtxL;
    for (int f = 1; f < 70; ++f) {
        p_.calcRacketFlip();
        ASSERT_EQ(f + 1, p_.slRacketFlipFrame);
    }
    expectRotationNear(hand, n(29)->mtxL, 1e-6f);
    p_.calcRacketFlip();
    EXPECT_EQ(0, p_.slRacketFlipFrame);
    // Full misses: the racket hand turns, a left-hander's is the left one.
    p_.swingSearch.fMissX = 20.0f;
    p_.setRacketFlip();
    p_.calcRacketFlip();
    EXPECT_NE(hand, n(29)->mtxL);
    expectRotationNear(n(27)->mtxW * n(29)->mtxL, n(29)->mtxW, 1e-6f);
    const _sMatrix34 left = n(23)->mtxL;
    p_.bLefty = 1;
    const _sMatrix34 right = n(29)->mtxL;
    p_.calcRacketFlip();
    EXPECT_EQ(right, n(29)->mtxL);
    EXPECT_NE(left, n(23)->mtxL);
    p_.resetRacketFlip();
    EXPECT_EQ(0, p_.slRacketFlipFrame);
}

// ---- roll bones ----

TEST_F(PlayerIK, RollBonesAtRestAndWithoutTwist) {
    // No animation: no twist; the upper-arm rolls sit 1.5 along x, unturned.
    p_.setRollSleeve();
    for (long r = 0; r < 2; ++r) {
        const _sMatrix34& m = n(player::aaslNodeID_[r][player::kIK_ARM_ROLL])->mtxL;
        EXPECT_EQ((_sVector3d{1.5f, 0, 0}), at(m));
        expectRotationNear(_sMatrix34::unit, m, 0.0f);
    }
    // Hands at rest: the forearm rolls keep their rest rotation.
    const _sMatrix34 roll = n(28)->mtxL;
    p_.setRollWrist();
    expectRotationNear(roll, n(28)->mtxL, 1e-6f);
    EXPECT_EQ(at(roll), at(n(28)->mtxL));
    // A hand turned about its x axis turns the forearm roll after it.
    _sMatrix34 hand = n(29)->mtxL;
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const _sVector3d y = col(hand, 1), z = col(hand, 2);
    for (int i = 0; i < 3; ++i) {
        const float yi = i == 0 ? y.x : i == 1 ? y.y : y.z;
        const float zi = i == 0 ? z.x : i == 1 ? z.y : z.z;
        hand.m[i][1] = c * yi + s * zi;
        hand.m[i][2] = -s * yi + c * zi;
    }
    n(29)->setLocalMatrix(&hand);
    p_.setRollWrist();
    const _sMatrix34& m = n(28)->mtxL;
    EXPECT_GT(std::fabs(m.m[1][2] - roll.m[1][2]) + std::fabs(m.m[2][1] - roll.m[2][1]), 0.1f);
    // Still a rotation: unit, orthogonal columns.
    EXPECT_NEAR(1.0f, col(m, 0).getLength(), 1e-5f);
    EXPECT_NEAR(0.0f, col(m, 0).dot(col(m, 1)), 1e-5f);
    EXPECT_NEAR(0.0f, col(m, 1).dot(col(m, 2)), 1e-5f);
    EXPECT_EQ(at(roll), at(m));
}

}  // namespace

namespace {

// ---- the ball's place for the IK ----

class PlayerIKBall : public PlayerIK {};

// Contact expected: the ball's place at the impact, drawn toward the planned
// impact point by a tenth of the miss; no miss, no pull.
TEST_F(PlayerIKBall, AnExpectedContactAimsAtTheBallLessATenthOfTheMiss) {
    p_.ulFlag = 0x100;
    p_.swingSearch.vImpact = {1, 2, 3};
    p_.swingSearch.vBall = {1, 2, 8};
    p_.swingSearch.fMissX = 0.0f;
    p_.desideIKBallInfo();
    EXPECT_EQ((_sVector3d{1, 2, 3}), p_.vIKBase);
    EXPECT_EQ((_sVector3d{1, 2, 8}), p_.vIKTarget);
    p_.swingSearch.fMissX = 20.0f;
    p_.desideIKBallInfo();
    expectNear({1, 2, 6}, p_.vIKTarget, 1e-5f);
    // The ball at the impact point itself: pulled along the racket's x axis.
    p_.swingSearch.vBall = {1, 2, 3};
    p_.desideIKBallInfo();
    const _sVector3d x = col(n(30)->mtxW, 0);
    expectNear(_sVector3d{1, 2, 3} + x * (2.0f / x.getLength()), p_.vIKTarget, 1e-5f);
}

// No contact expected: one unit beyond the swing's sideways reach along the
// line to where the ball crosses the impact depth; a ball there already
// leaves the impact point as the target.
TEST_F(PlayerIKBall, WithoutContactTheRacketReachesTowardTheBallsCrossing) {
    ball& b = matchPeers::ball0();
    const long count = b.slLocus_num_;
    std::vector<_sVector3d> kept;
    for (const tnsBallLocus& l : b.locus_) kept.push_back(l.pos);
    for (tnsBallLocus& l : b.locus_) l.pos = {4, 2, 3};
    b.slLocus_num_ = 10;
    p_.ulFlag = 0;
    p_.swingSearch.vImpact = {1, 2, 3};
    p_.desideIKBallInfo();
    expectNear({2, 2, 3}, p_.vIKTarget, 1e-5f);  // no swing: no reach beyond the unit
    EXPECT_EQ((_sVector3d{1, 2, 3}), p_.vIKBase);
    for (tnsBallLocus& l : b.locus_) l.pos = {1, 2, 3};
    p_.desideIKBallInfo();
    EXPECT_EQ((_sVector3d{1, 2, 3}), p_.vIKTarget);
    for (size_t i = 0; i < kept.size(); ++i) b.locus_[i].pos = kept[i];
    b.slLocus_num_ = count;
}

}  // namespace
