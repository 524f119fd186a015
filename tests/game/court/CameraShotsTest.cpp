// The ready, match, win and lose shots on the headless root with the
// stage's camera positions written as a camera text and the engine's
// generator seeded: the candidate lists and searches, the subjects, the
// spring camera's set-up and steps (slowed with the replay), the split
// screen and the doubles framing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "sceneframe/CameraPhysics.h"
#include "sceneframe/Scene.h"
#include "src/scene/Random.h"
#include "tests/game/court/CameraShotFixture.h"
#include "tests/sceneframe/HubValues.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/CollisionFixture.h"

namespace {

using namespace shottest;

class ShotsTest : public ShotCourt {
protected:
    match& m() { return court_.theMatch(); }
    ball& b() { return court_.ball0(); }
    // The server at z 50 facing the net, the receiver at z -100.
    void placeServerAndReceiver() {
        court_.setPlayer(m().getServer(), {.position = {0.0f, 0.0f, 50.0f}, .facing = kPi});
        court_.setPlayer(m().getReceiver(), {.position = {0.0f, 0.0f, -100.0f}, .facing = 0.0f});
    }
    void setMotion(long slot, int32_t motion) {
        player& p = court_.pl(slot);
        p.slAnimTop = 0;
        p.animBuffer[0].slMotionID = motion;
    }
    // A spring camera in the state of view 1's, to step beside it.
    void copyInto(KScene::CameraPhysics& c) {
        c.positionSpring = ph().positionSpring;
        c.rotationSpring = ph().rotationSpring;
        c.fovSpring = ph().fovSpring;
        c.targetGoal = ph().targetGoal;
        c.screenOffsetX = ph().screenOffsetX;
        c.screenOffsetY = ph().screenOffsetY;
    }
    // The replay playing in slow motion (its slow counter running) at the
    // speed given.
    void slowReplay(float speed) {
        r().alloc_mem();
        r().reset();
        for (int f = 0; f < 120; ++f) r().rec();
        r().start();
        r().startSlow();
        r().exec();
        ASSERT_TRUE(r().isSlow());
        r().setSlow_speed(speed);
    }
    static std::vector<V3> behindAll(int n) {
        std::vector<V3> p = frontLayout(n);
        for (V3& q : p) q.z = 110.0f;
        return p;
    }
};

// ---- the ready shot ----

TEST_F(ShotsTest, ReadyOnStageOneSearchesElevenWith53AndStageZeroTen) {
    placeServerAndReceiver();
    // Every position behind the server except 53.
    std::vector<V3> p = behindAll(54);
    p[52] = {0.0f, 30.0f, 0.0f};
    court_.setCameraPositions(p);
    // The stage's list (the draw from 50), start drawn next.
    const uint32_t seed = seedWhere(2, [](const std::vector<uint32_t>& x) { return x[0] % 100 >= 50; });
    const std::vector<uint32_t> x = drawsOf(seed, 2);
    for (int stage : {1, 2, 6, 7}) {
        g_pTennis->pField_->stage = stage;
        select(camera::kMODE_READY, seed);
        EXPECT_EQ(p[52], d().vecPos) << stage;
    }
    // Stage 0 has no 53: all ten fail, the one before the start is used.
    g_pTennis->pField_->stage = 0;
    select(camera::kMODE_READY, seed);
    EXPECT_EQ(position(35 + static_cast<int>((x[1] % 10 + 9) % 10)), d().vecPos);
    // Stage 1 with 53 failing too: eleven searched.
    p[52].z = 110.0f;
    court_.setCameraPositions(p);
    g_pTennis->pField_->stage = 1;
    select(camera::kMODE_READY, seed);
    const uint32_t last = (x[1] % 11 + 10) % 11;
    EXPECT_EQ(position(last == 10 ? 53 : 35 + static_cast<int>(last)), d().vecPos);
    // A stage outside the table takes 15 to 34.
    g_pTennis->pField_->stage = 8;
    select(camera::kMODE_READY, seed);
    EXPECT_EQ(position(15 + static_cast<int>((x[1] % 20 + 19) % 20)), d().vecPos);
}

struct HeatupCase {
    const char* name;
    long serverPoints;
    long receiverPoints;
    long kind;
    bool server;
};

TEST_F(ShotsTest, ReadyFramesTheServerOrForKindTwoTheReceiver) {
    const HeatupCase cases[] = {
        {"no heat-up", 0, 0, 0, true},
        {"40-0", 3, 0, 1, true},
        {"0-40", 0, 3, 2, false},
    };
    for (const HeatupCase& c : cases) {
        SCOPED_TRACE(c.name);
        court_.startMatch(2, 0);
        const long server = m().getServer(), receiver = m().getReceiver();
        for (long n = 0; n < c.serverPoints; ++n) court_.winPoint(server);
        for (long n = 0; n < c.receiverPoints; ++n) court_.winPoint(receiver);
        long margin = 0;
        ASSERT_EQ(c.kind, m().checkHeatup(margin));
        ASSERT_EQ(server, m().getServer());
        placeServerAndReceiver();
        select(camera::kMODE_READY, 3);
        const long want = c.server ? server : receiver;
        EXPECT_EQ(want, d().slTar_pl);
        EXPECT_EQ(face(want), ph().targetGoal);
        EXPECT_FLOAT_EQ(5.0f, d().fNear);
    }
}

TEST_F(ShotsTest, ReadySetsUpAZoomThatStopsAtOneDegree) {
    placeServerAndReceiver();
    // Far enough for a view of 8h below the 50 degree cap.
    std::vector<V3> p = frontLayout(54);
    for (V3& q : p) q.z = -100.0f;
    court_.setCameraPositions(p);
    std::set<float> heights;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        select(camera::kMODE_READY, seed);
        const float h = d().fReady_height;
        heights.insert(h);
        EXPECT_FLOAT_EQ(1500.0f / h, ph().dofStrength);
        EXPECT_FLOAT_EQ(1000.0f, ph().dofFar);
        EXPECT_FLOAT_EQ(fovFor(8.0f * h, d().vecPos, face(d().slTar_pl)), ph().fovSpring.goal);
        EXPECT_FLOAT_EQ(30.0f, ph().rotationSpring.stiffness);
        EXPECT_FLOAT_EQ(15.0f, ph().rotationSpring.damping);
        EXPECT_FLOAT_EQ(0.0f, ph().fovSpring.stiffness);
        EXPECT_FLOAT_EQ(4.65f, ph().fovSpring.damping);
        EXPECT_EQ(d().pCamera, ph().boundCamera);
        // Settled on the goal, then one frame of the zoom.
        EXPECT_LT(ph().fovSpring.value, ph().fovSpring.goal);
        EXPECT_NEAR(h / 88.0f, ph().screenOffsetY, 1e-3f);
        EXPECT_EQ(ph().positionSpring.goal, ph().positionSpring.value);
    }
    EXPECT_EQ((std::set<float>{3.0f, 5.0f}), heights);
    for (int f = 0; f < 10000; ++f) d().procMain();
    EXPECT_GE(d().fFov, 1.0f);
    EXPECT_FLOAT_EQ(ph().fovSpring.value * kRadToDeg, d().fFov);
    // The screen offset follows the view as it closes in.
    const float s = d().fov2rad(ph().fovSpring.value);
    EXPECT_FLOAT_EQ((d().fReady_height / s) * (d().fReady_height / 11.0f), ph().screenOffsetY);
}

TEST_F(ShotsTest, ReadyAndMatchStepAQuarterFrameAtQuarterSpeed) {
    placeServerAndReceiver();
    for (int32_t mode : {camera::kMODE_READY, camera::kMODE_MATCH}) {
        SCOPED_TRACE(mode);
        select(mode, 5);
        slowReplay(0.25f);
        // The face moves: the look has to follow.
        court_.pl(d().slTar_pl).vFacePos.x += 3.0f;
        KScene::CameraPhysics beside;
        copyInto(beside);
        const float before = ph().fovSpring.value;
        d().procMain();
        beside.screenOffsetY = ph().screenOffsetY;
        beside.setTargetGoal(face(d().slTar_pl));
        beside.exec(0.25f / 60.0f);
        EXPECT_EQ(beside.rotationSpring.value, ph().rotationSpring.value);
        EXPECT_EQ(beside.fovSpring.value, ph().fovSpring.value);
        if (mode == camera::kMODE_READY) {
            EXPECT_NE(before, ph().fovSpring.value);
        }
        r().restore();
    }
}

// ---- the match shot ----

TEST_F(ShotsTest, MatchListsByDrawFramingTheWinnerInSlowMotion) {
    const std::vector<std::vector<int>> lists = {
        {15, 24, 25, 34}, {35, 36, 38, 39, 40, 41, 43, 44}, {45, 46, 48, 49, 50, 52}};
    for (int rv : {0, 29, 30, 69, 70, 99}) {
        SCOPED_TRACE(rv);
        const uint32_t seed = seedWhere(1, [&](const std::vector<uint32_t>& x) { return x[0] % 100 == static_cast<uint32_t>(rv); });
        const std::vector<uint32_t> x = drawsOf(seed, 2);
        const std::vector<int>& l = lists[rv <= 29 ? 0 : rv <= 69 ? 1 : 2];
        // Every candidate passes: the one at the start.
        select(camera::kMODE_MATCH, seed);
        EXPECT_EQ(position(l[x[1] % l.size()]), d().vecPos);
        EXPECT_EQ(m().getWinner(), d().slTar_pl);
        EXPECT_FLOAT_EQ(0.25f, ph().screenOffsetY);
        EXPECT_FLOAT_EQ(5.0f, ph().rotationSpring.stiffness);
        EXPECT_FLOAT_EQ(2.0f, ph().rotationSpring.damping);
        EXPECT_FLOAT_EQ(ph().fovSpring.value * kRadToDeg, d().fFov);
        // The routine counts a frame of its own: two per frame.
        EXPECT_EQ(0, d().slFrame);
        d().procMain();
        EXPECT_EQ(2, d().slFrame);
    }
    // Slow motion from the set-up.
    r().alloc_mem();
    r().reset();
    for (int f = 0; f < 120; ++f) r().rec();
    r().start();
    select(camera::kMODE_MATCH, 1);
    r().exec();
    EXPECT_TRUE(r().isSlow_seq());
}

TEST_F(ShotsTest, MatchInTheFinalRoundAlwaysFramesWide) {
    std::set<float> strengths;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        select(camera::kMODE_MATCH, seed);
        strengths.insert(ph().dofStrength);
    }
    EXPECT_EQ((std::set<float>{150.0f, 300.0f}), strengths);
    m().setRound(6);
    ASSERT_TRUE(m().isFinal_round());
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE(seed);
        select(camera::kMODE_MATCH, seed);
        EXPECT_FLOAT_EQ(150.0f, ph().dofStrength);
        EXPECT_FLOAT_EQ(fovFor(10.0f, d().vecPos, face(d().slTar_pl)), ph().fovSpring.goal);
    }
}

// ---- win and lose ----

TEST_F(ShotsTest, WinloseSplitsOnlyOnZeroWithTwoPlayersOutsideChallenge) {
    // Two positions low enough for the split views.
    std::vector<V3> p = frontLayout(54);
    for (V3& q : p) q.y = 60.0f;
    p[9] = {0.0f, 40.0f, 0.0f};
    p[19] = {5.0f, 40.0f, -20.0f};
    court_.setCameraPositions(p);
    const uint32_t split = seedWhere(1, [](const std::vector<uint32_t>& x) { return x[0] % 10 == 0; });
    const uint32_t single = seedWhere(1, [](const std::vector<uint32_t>& x) { return x[0] % 10 == 1; });
    hubtest::HubValues hub;

    select(camera::kMODE_WINLOSE, single);
    EXPECT_EQ(0, d().isSplit_screen());
    d().procMain();
    EXPECT_NE(KScene::DofParam().value[1], hub.values().dof.value[1]);

    select(camera::kMODE_WINLOSE, split);
    ASSERT_EQ(1, d().isSplit_screen());
    EXPECT_FLOAT_EQ(5.0f, d().fNear);
    EXPECT_EQ(0, d().slTar_pl);
    EXPECT_EQ(1, d().slTar_pl2);
    EXPECT_LE(d().vecPos.y, 50.0f);
    EXPECT_LE(d().vecPos2.y, 50.0f);
    for (KScene::CameraPhysics* c : {d().pPhysics, d().pPhysics2}) {
        EXPECT_FLOAT_EQ(0.5f, c->screenOffsetY);
        EXPECT_FLOAT_EQ(1500.0f / 12.0f, c->dofStrength);
    }
    EXPECT_FLOAT_EQ(fovFor(12.0f, d().vecPos, face(0)), d().pPhysics->fovSpring.goal);
    EXPECT_FLOAT_EQ(fovFor(12.0f, d().vecPos2, face(1)), d().pPhysics2->fovSpring.goal);
    EXPECT_EQ(d().pCamera2, d().pPhysics2->boundCamera);
    for (int f = 0; f < 3; ++f) {
        hub.seed();
        d().procMain();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(KScene::DofParam().value[i], hub.values().dof.value[i]) << i;
    }
    EXPECT_FLOAT_EQ(d().pPhysics2->fovSpring.value * kRadToDeg, d().fFov2);

    // Four players: no split.
    court_.startMatch(4, 0);
    select(camera::kMODE_WINLOSE, split);
    EXPECT_EQ(0, d().isSplit_screen());
}

TEST_F(ShotsTest, WinloseInChallengeFramesTheGameMaster) {
    b().ucHitter_ = 0;
    g_pTennis->pLoopManager_->setMode(4);
    g_pTennis->pLoopManager_->exec();
    ASSERT_TRUE(g_pTennis->isChallenge());
    g_pTennis->slPlayerNum_ = 2;
    g_pTennis->pVs_->master = 1;
    ASSERT_EQ(1, g_pTennis->pVs_->getGame_master_plno());
    const uint32_t split = seedWhere(1, [](const std::vector<uint32_t>& x) { return x[0] % 10 == 0; });
    for (uint32_t seed : {split, 7u}) {
        select(camera::kMODE_WINLOSE, seed);
        EXPECT_EQ(0, d().isSplit_screen());
        EXPECT_EQ(1, d().slTar_pl);
        EXPECT_EQ(face(1), ph().targetGoal);
    }
}

TEST_F(ShotsTest, WinloseFramesTheLastHitter) {
    for (uint8_t hitter : {0, 1}) {
        b().ucHitter_ = hitter;
        select(camera::kMODE_WINLOSE, 7);
        EXPECT_EQ(hitter, d().slTar_pl);
    }
}

struct Draws {
    bool split;
    float R;
    float offsetY;
    uint32_t start;
};

// initWinlose's draws: the split draw, the radius, the start.
Draws winloseDraws(const std::vector<uint32_t>& x, int count) {
    static const float radii[] = {2.5f, 4.0f, 6.0f, 12.0f, 25.0f};
    static const float offsets[] = {0.1f, 0.2f, 0.4f, 0.6f, 0.5f};
    const uint32_t q = x[1] % 100;
    const int row = q < 33 ? 0 : q < 66 ? 1 : q < 77 ? 2 : q < 94 ? 3 : 4;
    return {x[0] % 10 == 0, radii[row], offsets[row], x[2] % static_cast<uint32_t>(count)};
}

TEST_F(ShotsTest, TurnedAwayReactionsAreFilmedFromBehindUnlessTheRadiusIs25) {
    court_.setCameraPositions(frontBackLayout(54));
    b().ucHitter_ = 0;
    for (int32_t motion : {474, 489, 100}) {
        std::set<bool> behindSeen;
        int wide = 0;
        for (uint32_t seed = 1; seed <= 200; ++seed) {
            const Draws w = winloseDraws(drawsOf(seed, 3), 54);
            if (w.split) continue;
            if (w.R != 25.0f && seed > 60) continue;
            SCOPED_TRACE(testing::Message() << "motion " << motion << " seed " << seed << " R " << w.R);
            setMotion(0, motion);
            select(camera::kMODE_WINLOSE, seed);
            const bool behind = d().vecPos.z > body(0).z;
            const bool turned = motion != 100;
            if (w.R == 25.0f && turned) {
                // Any direction: the first candidate.
                ++wide;
                behindSeen.insert(behind);
                EXPECT_EQ(position(static_cast<int>(w.start) + 1), d().vecPos);
            } else {
                EXPECT_EQ(turned, behind);
            }
            // 489 turns slowly and frames 12 whatever was drawn.
            const bool slow = motion == 489;
            const float R = slow ? 12.0f : w.R;
            EXPECT_FLOAT_EQ(slow ? 2.0f : 10.0f, ph().rotationSpring.stiffness);
            EXPECT_FLOAT_EQ(slow ? 1.0f : 2.0f, ph().rotationSpring.damping);
            EXPECT_FLOAT_EQ(1500.0f / R, ph().dofStrength);
            EXPECT_FLOAT_EQ(fovFor(R, d().vecPos, face(0)), ph().fovSpring.goal);
            EXPECT_FLOAT_EQ(w.offsetY, ph().screenOffsetY);
        }
        if (motion != 100) {
            EXPECT_GT(wide, 1);
            EXPECT_EQ((std::set<bool>{false, true}), behindSeen);
        }
    }
}

// The look leads the face by 8 frames of its recent motion.
TEST_F(ShotsTest, TheSinglesViewLeadsAMovingFace) {
    b().ucHitter_ = 0;
    const uint32_t seed = seedWhere(1, [](const std::vector<uint32_t>& x) { return x[0] % 10 != 0; });
    select(camera::kMODE_WINLOSE, seed);
    ASSERT_EQ(0, d().isSplit_screen());
    for (int f = 0; f < 20; ++f) {
        court_.pl(0).vFacePos.x += 1.0f;
        d().procMain();
    }
    // 8 units ahead of the face, not at it (0.15 apart here); the screen
    // offset moves the aim a little.
    const V3 to = face(0) + V3{8.0f, 0.0f, 0.0f} - d().vecPos;
    EXPECT_NEAR(std::atan2(to.x, to.z), ph().rotationSpring.goal.y, 0.01f);
}

TEST_F(ShotsTest, WinloseAvoidsTheReplaysPositionWhileAnotherPasses) {
    // Twenty positions, all passing.
    court_.setCameraPositions(frontLayout(20));
    b().ucHitter_ = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const Draws w = winloseDraws(drawsOf(seed, 3), 20);
        if (w.split) continue;
        SCOPED_TRACE(seed);
        const int first = static_cast<int>(w.start) + 1;
        d().slShot_pos_no = -1;
        select(camera::kMODE_WINLOSE, seed);
        EXPECT_EQ(position(first), d().vecPos);
        d().slShot_pos_no = first;
        select(camera::kMODE_WINLOSE, seed);
        EXPECT_EQ(position(first % 20 + 1), d().vecPos);
    }
}

struct NumberCase {
    const char* name;
    int stage;
    // A close-up (R 12 or less) or the wide view (R 25).
    bool wide;
    // The player deep in the court, the position on its side of the net.
    bool deep;
    int number;
    bool used;
};

// Only `number` passes the facing test; whether the close-up, the stage
// and a deep player let it be used.
TEST_F(ShotsTest, WinloseNumbersTheCloseUpsAndTheStagesReject) {
    const NumberCase cases[] = {
        {"45 close", 0, false, false, 45, false},    {"52 close", 0, false, false, 52, false},
        {"44 close", 0, false, false, 44, true},     {"45 wide", 0, true, false, 45, true},
        {"53 close stage 4", 4, false, false, 53, false}, {"53 close stage 0", 0, false, false, 53, true},
        {"54 close stage 0", 0, false, false, 54, false}, {"54 close stage 2", 2, false, false, 54, true},
        {"54 wide stage 4", 4, true, false, 54, false},   {"54 wide stage 0", 0, true, false, 54, true},
        {"36 deep wide", 0, true, true, 36, false},       {"37 deep wide", 0, true, true, 37, true},
        {"53 deep wide stage 7", 7, true, true, 53, false}, {"54 deep wide stage 2", 2, true, true, 54, false},
        {"36 deep close below 12", 0, false, true, 36, true},
    };
    b().ucHitter_ = 0;
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_pTennis->pField_->stage = c.stage;
        const float z = c.deep ? 110.0f : 50.0f;
        court_.setPlayer(0, {.position = {0.0f, 0.0f, z}, .facing = kPi});
        // Everything behind the player but the number, in front of it on
        // its side of the net.
        std::vector<V3> p = behindAll(54);
        for (V3& q : p) q.z = z + 60.0f;
        p[static_cast<size_t>(c.number - 1)] = {0.0f, 30.0f, z - 40.0f};
        court_.setCameraPositions(p);
        int runs = 0;
        for (uint32_t seed = 1; seed <= 400 && runs < 4; ++seed) {
            const Draws w = winloseDraws(drawsOf(seed, 3), 54);
            // The fallback (the one before the start) must not be the number.
            if (w.split || (w.R == 25.0f) != c.wide || (c.deep && !c.wide && w.R >= 12.0f) ||
                static_cast<int>((w.start + 53) % 54) + 1 == c.number)
                continue;
            ++runs;
            select(camera::kMODE_WINLOSE, seed);
            EXPECT_EQ(c.used, d().vecPos == p[static_cast<size_t>(c.number - 1)]) << seed;
        }
        EXPECT_EQ(4, runs);
    }
}

TEST_F(ShotsTest, WinloseAndReadyRejectACourtHitOnTheLineToTheFace) {
    serialtest::startObjectSystem();
    placeServerAndReceiver();
    b().ucHitter_ = static_cast<uint8_t>(m().getServer());
    // A small wall just before the server's face; the lines to its body
    // pass below it and beside it.
    const std::vector<V3> pts = {{-200, -50, -200}, {200, -50, -200}, {200, -50.5f, 200},
                                 {-2, 13, 48},      {2, 13, 48},      {0, 19, 48}};
    _sSerial::_sSceneDatabase* db = collisionfixture::build(pts, collisionfixture::stripOf({0, 1, 2, 3, 4, 5}));
    ASSERT_NE(nullptr, db);
    g_pTennis->pField_->createCollisionTriangleList(db->getDisplayList(0));
    std::vector<V3> p = behindAll(54);
    p[14] = {0.0f, 30.0f, 0.0f};
    p[15] = {-24.0f, 30.0f, 0.0f};
    court_.setCameraPositions(p);
    ASSERT_TRUE(camera::testCamera(p[14], body(m().getServer()), 5.0f, nullptr, 0.0f, 3));
    // The ready shot's first group (15 to 34) from its start at 15 and
    // the win and lose shot from number 15.
    const uint32_t ready = seedWhere(2, [](const std::vector<uint32_t>& x) { return x[0] % 100 <= 49 && x[1] % 20 == 0; });
    select(camera::kMODE_READY, ready);
    EXPECT_EQ(p[15], d().vecPos);
    const uint32_t winlose = seedWhere(3, [](const std::vector<uint32_t>& x) { return x[0] % 10 != 0 && x[2] % 54 == 14; });
    select(camera::kMODE_WINLOSE, winlose);
    EXPECT_EQ(p[15], d().vecPos);
    g_pTennis->pField_->terminateCollision();
    db->unlink();
}

// ---- doubles ----

class DoublesShotsTest : public ShotsTest {
protected:
    void SetUp() override {
        ShotsTest::SetUp();
        court_.startMatch(4, 0);
        officials().officialCount = 0;
        b().ucHitter_ = 0;
        court_.setPlayer(1, {.position = {-20.0f, 0.0f, -100.0f}});
        court_.setPlayer(3, {.position = {20.0f, 0.0f, -100.0f}});
    }
    // Player 0 and its partner 2 side by side at z 50, `apart` across.
    void partners(float apart) {
        court_.setPlayer(0, {.position = {0.0f, 0.0f, 50.0f}, .facing = kPi});
        court_.setPlayer(2, {.position = {apart, 0.0f, 50.0f}, .facing = kPi});
    }
};

TEST_F(DoublesShotsTest, PartnersCloseAreFramedTogetherFarOnlyOneOfThem) {
    partners(6.5f);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        select(camera::kMODE_WINLOSE, seed);
        EXPECT_EQ(camera::kWINLOSE_BOTH, d().slShot);
        const V3 mid = (face(0) + face(2)) * 0.5f;
        EXPECT_FLOAT_EQ(1500.0f / 8.0f, ph().dofStrength);
        EXPECT_FLOAT_EQ(fovFor(8.0f, d().vecPos, mid), ph().fovSpring.goal);
        EXPECT_FLOAT_EQ(4.0f, ph().rotationSpring.stiffness);
        EXPECT_FLOAT_EQ(0.25f, ph().screenOffsetY);
    }
    partners(30.0f);
    std::set<int32_t> framed;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        select(camera::kMODE_WINLOSE, seed);
        EXPECT_EQ(0, d().slShot);
        framed.insert(d().slTar_pl);
        EXPECT_EQ(face(d().slTar_pl), ph().targetGoal);
        EXPECT_TRUE(ph().dofStrength == 1500.0f / 12.0f || ph().dofStrength == 1500.0f / 25.0f);
    }
    EXPECT_EQ((std::set<int32_t>{0, 2}), framed);
}

TEST_F(DoublesShotsTest, TheDoublesViewSwitchesOnce) {
    partners(30.0f);
    // Draws: the split, the start, the radius, the player.
    const uint32_t seed = seedWhere(4, [](const std::vector<uint32_t>& x) { return x[3] % 100 <= 49; });
    select(camera::kMODE_WINLOSE, seed);
    ASSERT_EQ(0, d().slShot);
    ASSERT_EQ(0, d().slTar_pl);
    d().procMain();
    EXPECT_EQ(0, d().slShot);
    // The partner comes within the view: both, closing in.
    partners(4.0f);
    const float fov = d().fFov;
    d().procMain();
    EXPECT_EQ(camera::kWINLOSE_SWITCHED | camera::kWINLOSE_BOTH, d().slShot);
    EXPECT_FLOAT_EQ(-0.002f * fov, ph().fovSpring.velocity);
    EXPECT_EQ((face(0) + face(2)) * 0.5f, ph().targetGoal);
    // It never switches back.
    partners(60.0f);
    for (int f = 0; f < 5; ++f) d().procMain();
    EXPECT_EQ(camera::kWINLOSE_SWITCHED | camera::kWINLOSE_BOTH, d().slShot);

    // Framed together, then apart: one player, widening.
    partners(6.5f);
    select(camera::kMODE_WINLOSE, seed);
    ASSERT_EQ(camera::kWINLOSE_BOTH, d().slShot);
    partners(60.0f);
    const float fov2 = d().fFov;
    d().procMain();
    EXPECT_EQ(camera::kWINLOSE_SWITCHED, d().slShot);
    EXPECT_FLOAT_EQ(0.002f * fov2, ph().fovSpring.velocity);
    EXPECT_EQ(face(0), ph().targetGoal);
}

TEST_F(DoublesShotsTest, PartnersHidingEachOtherOrOfficialsInTheWayAreRejected) {
    partners(6.5f);
    std::vector<V3> p = frontLayout(54);
    // Straight in line behind the partner, and beside an official: only 7
    // sees both clearly.
    for (V3& q : p) q = {80.0f, 9.0f, 50.0f};
    p[6] = {3.0f, 30.0f, -20.0f};
    court_.setCameraPositions(p);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        select(camera::kMODE_WINLOSE, seed);
        EXPECT_EQ(p[6], d().vecPos);
    }
    officials().officialCount = 1;
    officials().positions[0] = {3.0f, 20.0f, 10.0f};
    p[9] = {-60.0f, 60.0f, -40.0f};
    court_.setCameraPositions(p);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        select(camera::kMODE_WINLOSE, seed);
        EXPECT_EQ(p[9], d().vecPos);
    }
}

// ---- short stage lists ----

TEST_F(ShotsTest, StagesOfThreePositionsAndOfNone) {
    placeServerAndReceiver();
    court_.setCameraPositions(frontLayout(3));
    for (int32_t mode : {camera::kMODE_READY, camera::kMODE_MATCH}) {
        // None of their numbers is on the stage: the eye stays.
        d().vecPos = {1.0f, 2.0f, 3.0f};
        select(mode, 4);
        EXPECT_EQ(V3(1.0f, 2.0f, 3.0f), d().vecPos) << mode;
        d().procMain();
    }
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        select(camera::kMODE_WINLOSE, seed);
        const V3 e = d().vecPos;
        EXPECT_TRUE(e == position(1) || e == position(2) || e == position(3));
        d().procMain();
    }
    court_.setCameraPositions({});
    ASSERT_EQ(0, g_pTennis->pField_->cameraData_.count);
    for (long players : {2L, 4L}) {
        court_.startMatch(players, 0);
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            d().vecPos = {1.0f, 2.0f, 3.0f};
            select(camera::kMODE_WINLOSE, seed);
            EXPECT_EQ(V3(1.0f, 2.0f, 3.0f), d().vecPos);
            d().procMain();
        }
    }
}

}  // namespace
