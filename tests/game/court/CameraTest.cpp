// The camera director on the headless root: its state after construction,
// the dispatch of reset and of every frame, the projections, the split
// screen's view 2, the field-of-view helpers; the framing points of the
// in-play camera and its pan, dolly, slide, fit loop and blend; and a seeded
// sweep of court states through the whole in-play routine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "game/ball/Ball.h"
#include "game/core/MtrMath.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tests/sceneframe/HubValues.h"
#include "tests/support/CourtState.h"

namespace {

using V3 = _sSerial::_sVector3d;
using testsupport::CourtState;

// Degrees to radians, pi / 180. The director's fields of view are kept in degrees and the engine
// cameras' fFovy in radians, so the checks multiply by this: 45 degrees becomes about 0.785.
constexpr float kDeg = 0.017453292f;

// The window size for the test, restored after it.
class WindowSize {
public:
    // The old size is saved in the initialisers, before the body overwrites it. Restoring in the
    // destructor also covers a test that leaves early through a failed ASSERT, so a later test
    // never sees a leftover size.
    WindowSize(uint32_t w, uint32_t h) : w_(_sSystem::ulWindowSizeX), h_(_sSystem::ulWindowSizeY) {
        _sSystem::ulWindowSizeX = w;
        _sSystem::ulWindowSizeY = h;
    }
    ~WindowSize() {
        _sSystem::ulWindowSizeX = w_;
        _sSystem::ulWindowSizeY = h_;
    }

private:
    uint32_t w_, h_;
};

// A director that records the operations reached through its table.
class RecordingDirector : public camera {
public:
    // KeyAction and the two set-ups record a letter and then run the base version, so the frame
    // still does its work. PXAction and calcParameter below only record, so their base bodies
    // never run on this director. A letter appears only when the caller goes through the virtual
    // table; a call bound to camera:: would leave the string without it.
    void KeyAction() override {
        calls += "K";
        camera::KeyAction();
    }
    void setupCamera(_sCamera* c) override {
        calls += "S";
        camera::setupCamera(c);
    }
    void setupCamera2(_sCamera* c) override {
        calls += "2";
        camera::setupCamera2(c);
    }
    void PXAction() override { calls += "P"; }
    void calcParameter() override { calls += "C"; }
    std::string calls;
};

class CameraTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, but TearDown still runs. The director
    // belongs to the root: director_ only borrows the pointer, and it must not be used after
    // court_.stop().
    void SetUp() override {
        ASSERT_TRUE(court_.start());
        director_ = g_pTennis->pCamera_;
        ASSERT_NE(nullptr, director_);
    }
    void TearDown() override { court_.stop(); }

    camera& d() { return *director_; }

    // The in-play camera's trial camera on its base view, as the frame
    // routine puts it before the framing points.
    void baseTrial(bool reversed = false) {
        // The mode is set before reset because reset picks its set-up from slMode. The flags are
        // written after it because an in-play reset works them out from the match and would
        // overwrite the choice made here. The target lies one unit ahead of the eye: with a tilt
        // of 0.33431, from (0, 79, 251) to about (0, 78.67, 250.06). The set-up comes last, once
        // eye and target are final.
        d().slMode = camera::kMODE_GAME;
        d().reset();
        d().ulPlayFlags = reversed ? camera::kPLAY_REVERSED : 0;
        V3 e = d().vecPlayPos;
        if (reversed) e.z = -e.z;
        const float t = d().fPlayTilt;
        d().pCalcCamera->vEye = e;
        d().pCalcCamera->vTarget = e + V3{0.0f, -std::sin(t), reversed ? std::cos(t) : -std::cos(t)};
        d().setupCamera_for_calc(d().pCalcCamera);
    }
    // A level trial camera far behind the south baseline at height h.
    void levelTrial(float h) {
        // Eye and target share the height h, so the axis is level and a point at height h projects
        // onto the middle line of the screen. At z 600 the court is far enough away that the
        // points used with this view are not moved by its clip planes, and the tests see the plain
        // framing rules.
        d().pCalcCamera->vEye = {0.0f, h, 600.0f};
        d().pCalcCamera->vTarget = {0.0f, h, 599.0f};
        d().setupCamera_for_calc(d().pCalcCamera);
    }
    std::vector<V3> points(float side = 1.0f) {
        // player_scr_limit writes through a raw pointer, so the buffer must hold one point for
        // each framed player plus the ball. The count depends on the running match, so startMatch
        // has to come before this. The ball's point is the last one.
        std::vector<V3> out(static_cast<size_t>(camera::framingPlayers() + 1));
        d().player_scr_limit(d().pCalcCamera, out.data(), side);
        return out;
    }
    V3 ballPoint(float side = 1.0f) { return points(side).back(); }
    // A singles match with both players out of the way of the ball's point.
    void singles() {
        court_.startMatch(2, 1);
        court_.setPlayer(0, {.position = {0.0f, 0.0f, 110.0f}});
        court_.setPlayer(1, {.position = {0.0f, 0.0f, -110.0f}});
    }
    // Projects with the trial camera as it stands now, so the caller must have run
    // setupCamera_for_calc for the view it means. The result of the check is ignored; only the
    // coordinates are used.
    V3 screen(const V3& p) {
        float x = 0.0f, y = 0.0f;
        mtrMath::vecToScr_check(p, &x, &y, d().pCalcCamera);
        return {x, y, 0.0f};
    }

    CourtState court_;
    camera* director_ = nullptr;
};

// ---- the object ----

TEST_F(CameraTest, AfterConstructionViewOneIsTheNormalCamera) {
    // Set before the director is built, because its constructor derives the aspect from the
    // window: 800 / 600 is 1.333.
    WindowSize window(800, 600);
    camera c;
    EXPECT_EQ(camera::kMODE_NORMAL, c.slMode);
    EXPECT_EQ(0, c.slMode_save);
    EXPECT_EQ(V3(0.0f, 0.0f, -1.0f), c.vecTar);
    EXPECT_EQ(V3(0.0f, 0.0f, 0.0f), c.vecPos);
    EXPECT_FLOAT_EQ(45.0f, c.fFov);
    EXPECT_FLOAT_EQ(1.0f, c.fNear);
    EXPECT_FLOAT_EQ(3000.0f, c.fFar);
    EXPECT_FLOAT_EQ(800.0f / 600.0f, c.fAspect);
    EXPECT_EQ(0, c.isSplit_screen());
    EXPECT_EQ(-1, c.slReplay_type);
    EXPECT_EQ(-1, c.slShot_pos_no);
    EXPECT_EQ(-1, c.slSceneAnim_no);
    EXPECT_EQ(nullptr, c.pSceneAnim);
    EXPECT_FLOAT_EQ(1.0f, c.fVreel_speed);
    EXPECT_EQ(-12288, c.slEnding_angle);
    EXPECT_EQ(1, c.bAltFirst);
    EXPECT_EQ(0u, c.ulPlayFlags);
    EXPECT_EQ(0, c.getTar_pl());
    EXPECT_EQ(0, c.getTar_pl2());
    EXPECT_FLOAT_EQ(20.0f, c.fLength);
    EXPECT_EQ(0, c.slFrame);
    // The engine camera of view 1 holds the same view and its projection.
    const _sCamera* v = c.getCamera();
    EXPECT_EQ(c.vecPos, v->vEye);
    EXPECT_EQ(c.vecTar, v->vTarget);
    EXPECT_EQ(camera::vecGameUpVec, v->vUp);
    EXPECT_EQ(camera::vecGameDir, v->vDirection);
    // The director holds 45 in degrees while the engine camera holds the same angle in radians, so
    // a missing conversion shows up here.
    EXPECT_FLOAT_EQ(45.0f * kDeg, v->fFovy);
    EXPECT_FLOAT_EQ(1.0f, v->fNear);
    // View 2 on its defaults.
    EXPECT_EQ(camera::vecGamePos, c.vecPos2);
    EXPECT_EQ(camera::vecGameTar, c.vecTar2);
    EXPECT_FLOAT_EQ(20.0f, c.fFov2);
    EXPECT_EQ(camera::vecGamePos, c.getCamera2()->vEye);
    EXPECT_FLOAT_EQ(20.0f * kDeg, c.getCamera2()->fFovy);
    EXPECT_NE(nullptr, c.pCalcCamera);
    EXPECT_NE(nullptr, c.pPhysics);
    EXPECT_NE(nullptr, c.pPhysics2);
}

TEST_F(CameraTest, ConstantsStaticsAndInPlayDefaults) {
    // Checked at compile time: decltype of the member gives its declared type, so dropping const
    // or changing the width stops the build instead of failing a run.
    static_assert(std::is_same_v<decltype(camera::kCAM_INSIGHT_LIMIT), const int32_t>);
    EXPECT_EQ(10000, camera::kCAM_INSIGHT_LIMIT);
    EXPECT_FLOAT_EQ(15.0f, camera::kCAM_POS_UNDER_LIMIT);
    EXPECT_FLOAT_EQ(40.0f, camera::kCAMERA_PERS);
    EXPECT_EQ(V3(0.0f, 0.0f, -1.0f), camera::vecGameDir);
    EXPECT_EQ(V3(0.0f, 0.0f, 57.0f), camera::vecGameTar);
    EXPECT_EQ(V3(0.0f, 120.0f, 250.0f), camera::vecGamePos);
    EXPECT_EQ(V3(0.0f, 1.0f, 0.0f), camera::vecGameUpVec);
    EXPECT_EQ(V3(84.85f, 0.0f, 168.85f), camera::vOut_);

    const camera& c = d();
    EXPECT_EQ(V3(0.0f, 79.0f, 251.0f), c.vecPlayPos);
    EXPECT_NEAR(0.33431f, c.fPlayTilt, 1e-5f);
    // Each pair is the value read from the director and the value wanted. The loop below prints
    // the index of a failing pair, counted from 0 along the rows.
    const std::pair<float, float> tuning[] = {
        {c.fLift_far, 25.0f},        {c.fPull_near, 10.0f},         {c.fBall_serve_height, 48.0f},
        {c.fBall_min_height, 25.0f}, {c.fRaise_far_serve, 6.0f},    {c.fBall_lead, 15.0f},
        {c.fBall_lead_speed, 2.5f},  {c.fPan_gain, 0.05f},          {c.fRoom_bottom_weight, 0.6f},
        {c.fSlide_y_weight, 0.6f},   {c.fSlide_gain, 1.0f},         {c.fPan_window, 100.0f},
        {c.fLimit_top, -224.0f},     {c.fLimit_bottom, 230.0f},     {c.fRoom_top, -220.0f},
        {c.fRoom_bottom, 260.0f},    {c.fLimit_side, 280.0f},       {c.fClip_side, 16.0f},
        {c.fClip_top, 2.0f},         {c.fClip_bottom, 12.0f},       {c.fStep_up_angle, 20.0f},
        {c.fStep_up_length, 0.5f},   {c.fStep_back_angle, 170.0f},  {c.fStep_back_length, 1.0f},
        {c.fStep_side_angle, 150.0f}, {c.fStep_side_length, 0.3f},  {c.fBlend_in, 0.012f},
        {c.fBlend_out, 0.03f},
    };
    for (size_t i = 0; i < std::size(tuning); ++i) EXPECT_FLOAT_EQ(tuning[i].second, tuning[i].first) << i;
}

TEST_F(CameraTest, FieldsStandInDeclarationOrder) {
    camera& c = d();
    // Each address is compared with the one before it, so the whole list must rise strictly.
    // Swapping two listed fields fails, while a new field placed between two of them passes, since
    // gaps are not checked. The comparison is made on char pointers, in bytes.
    const void* order[] = {
        &c.pCamera,     &c.pCalcCamera, &c.fNear,        &c.fFar,          &c.fYaw,
        &c.fPitch,      &c.fLength,     &c.slMode,       &c.slMode_save,   &c.vecTar,
        &c.vecPos,      &c.fFov,        &c.fAspect,      &c.fTilt,         &c.vecAltDir,
        &c.fAltDist,    &c.vecAltAim,   &c.vecAltFollow, &c.vecPlayPos,    &c.fPlayTilt,
        &c.fLift_far,   &c.fBlend_out,  &c.pCamera2,     &c.vecTar2,       &c.vecPos2,
        &c.fFov2,       &c.bSplit_screen, &c.pPhysics2,  &c.vecHoldPos,    &c.vecHoldVel,
        &c.slHoldTimer, &c.bHoldSet,    &c.slHoldSign,   &c.fHoldLimit,    &c.ulPlayFlags,
        &c.slTar_pl,    &c.slTar_pl2,   &c.slEnding_angle, &c.slFrame,     &c.bAltFirst,
        &c.slReplay_type, &c.slShot,    &c.slShot_pos_no, &c.fReady_height, &c.pPhysics,
        &c.pSceneAnim,  &c.slSceneAnim_no, &c.fVreel_speed,
    };
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(static_cast<const char*>(order[i - 1]), static_cast<const char*>(order[i])) << i;
}

// Under the Itanium C++ ABI a pointer to a virtual member holds one plus
// the byte offset of its slot.
template <typename F>
long slotOf(F f) {
    // A member function pointer is two words here, the function part and the adjustment of this;
    // only the first is used. With 8-byte pointers a first word of 17 gives (17 - 1) / 8, slot 2.
    // The static_assert stops the build where member pointers have another size, because the
    // memcpy would then read the wrong number of bytes.
    uintptr_t words[2];
    static_assert(sizeof(f) == sizeof(words));
    std::memcpy(words, &f, sizeof words);
    return static_cast<long>((words[0] - 1) / sizeof(void*));
}

TEST_F(CameraTest, VirtualSlotsFollowTheDestructorsInOrder) {
    // The first tested slot is 2 because this ABI gives a virtual destructor two entries, the
    // complete and the deleting one, in slots 0 and 1. Adding, removing or moving a virtual member
    // shifts the numbers after it.
    EXPECT_EQ(2, slotOf(&camera::getCamera));
    EXPECT_EQ(3, slotOf(&camera::procMain));
    EXPECT_EQ(4, slotOf(&camera::reset));
    EXPECT_EQ(5, slotOf(&camera::calcParameter));
    EXPECT_EQ(6, slotOf(&camera::setupCamera_for_calc));
    EXPECT_EQ(7, slotOf(&camera::setupCamera));
    EXPECT_EQ(8, slotOf(&camera::KeyAction));
    EXPECT_EQ(9, slotOf(&camera::DXPCAction));
    EXPECT_EQ(10, slotOf(&camera::XBOXAction));
    EXPECT_EQ(11, slotOf(&camera::PXAction));
    EXPECT_EQ(12, slotOf(&camera::DOLPHINAction));
    EXPECT_EQ(13, slotOf(&camera::getCamera2));
    EXPECT_EQ(14, slotOf(&camera::setupCamera2));
}

TEST_F(CameraTest, FramesAndTheDebugModesCallThroughTheTable) {
    RecordingDirector r;
    struct Case {
        int32_t mode;
        bool split;
        const char* calls;
    };
    // The order of the letters is the order of the calls in a frame. Key handling comes first and
    // the set-up of view 1 follows; view 2 is added only while split. The debug modes put PXAction
    // and then calcParameter between the two, so the view is set up from the new parameters. Modes
    // 21 and 25 take the debug path as well.
    const Case cases[] = {
        {camera::kMODE_NORMAL, false, "KS"},  {camera::kMODE_NORMAL, true, "KS2"}, {camera::kMODE_DEBUG, false, "KPCS"},
        {camera::kMODE_VK, false, "KS"},      {camera::kMODE_DEBUG2, false, "KPCS"}, {camera::kMODE_NONE, false, "KS"},
        {21, false, "KPCS"},                  {25, false, "KPCS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The mode is written directly, without a reset, so that no set-up calls are mixed into
        // the recorded string. The string is cleared for each case because it otherwise keeps
        // growing.
        r.slMode = c.mode;
        r.bSplit_screen = c.split ? 1 : 0;
        const int32_t frame = r.slFrame;
        r.calls.clear();
        r.procMain();
        EXPECT_EQ(c.calls, r.calls);
        EXPECT_EQ(frame + 1, r.slFrame);
    }
    // reset sets view 1 up, and view 2 whether split or not.
    r.calls.clear();
    // The last case above left the split off, so the 2 in the string comes from reset itself and
    // not from a split left on.
    r.slMode = camera::kMODE_NORMAL;
    r.reset();
    EXPECT_EQ("S2", r.calls);
}

TEST_F(CameraTest, ResetRunsTheModesSetUpAndItsNearPlane) {
    struct Case {
        int32_t mode;
        float near;
        bool debug;
    };
    // Modes 5, 7 and 9 use a near plane of 5, the other listed modes 1. Mode 0 appears twice on
    // purpose: the second time it follows the debug modes, which shows that the normal view comes
    // back after them, and it leaves the director in the state checked after the loop.
    const Case cases[] = {
        {0, 1.0f, false},  {1, 1.0f, false},  {2, 1.0f, false},  {4, 1.0f, false},  {5, 5.0f, false},
        {6, 1.0f, false},  {7, 5.0f, false},  {9, 5.0f, false},  {18, 1.0f, false}, {17, 1.0f, true},
        {19, 1.0f, true},  {20, 1.0f, true},  {25, 1.0f, true},  {0, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Every field that reset has to restore is first given a wrong value, and the split is
        // switched on. A field that reset forgot would keep that value, or the one from the
        // previous case, and fail below.
        d().slFrame = 9;
        d().fYaw = d().fPitch = 1.0f;
        d().fLength = 3.0f;
        d().setSplit_screen();
        d().vecPos = {5.0f, 6.0f, 7.0f};
        d().vecTar = {1.0f, 1.0f, 1.0f};
        d().slMode = c.mode;
        d().reset();
        EXPECT_FLOAT_EQ(c.near, d().fNear);
        EXPECT_FLOAT_EQ(3000.0f, d().fFar);
        EXPECT_FLOAT_EQ(c.near, d().getCamera()->fNear);
        EXPECT_EQ(0, d().isSplit_screen());
        EXPECT_EQ(0, d().slFrame);
        EXPECT_FLOAT_EQ(20.0f, d().fLength);
        EXPECT_EQ(0.0f, d().fYaw + d().fPitch);
        if (c.debug) {
            EXPECT_EQ(V3(0.0f, 0.0f, 0.0f), d().vecTar);
            // With yaw and pitch at 0 the debug eye stands straight out on +z from the origin, at
            // 20, the same value reset gives fLength.
            EXPECT_EQ(V3(0.0f, 0.0f, 20.0f), d().vecPos);
        }
        EXPECT_EQ(d().vecPos, d().getCamera()->vEye);
        EXPECT_EQ(d().vecTar, d().getCamera()->vTarget);
    }
    // Mode 0 again: the normal camera.
    EXPECT_EQ(V3(0.0f, 0.0f, -1.0f), d().vecTar);
    EXPECT_FLOAT_EQ(45.0f, d().fFov);
}

TEST_F(CameraTest, ModeTwentyHoldsItsViewAndStillProjectsEveryFrame) {
    d().slMode = camera::kMODE_NONE;
    d().reset();
    // A copy, not a reference, since the next line overwrites the live matrix. The field of view
    // is spoilt too: the old projection can only return if a frame restores the angle and then
    // builds the matrix again. View 1's eye and target must stay where reset put them.
    const _sSerial::_sMatrix44 projection = d().getCamera()->mtxProj;
    d().getCamera()->mtxProj = _sSerial::_sMatrix44::unit;
    d().getCamera()->fFovy = 2.0f;
    for (int i = 0; i < 3; ++i) d().procMain();
    EXPECT_EQ(V3(0.0f, 0.0f, 20.0f), d().getCamera()->vEye);
    EXPECT_EQ(V3(0.0f, 0.0f, 0.0f), d().getCamera()->vTarget);
    EXPECT_FLOAT_EQ(projection.m[0][0], d().getCamera()->mtxProj.m[0][0]);
    EXPECT_FLOAT_EQ(projection.m[1][1], d().getCamera()->mtxProj.m[1][1]);
    EXPECT_EQ(3, d().slFrame);
}

TEST_F(CameraTest, AspectFromTheWindowHalvedWhileSplit) {
    struct Case {
        uint32_t w, h;
        bool split;
        float aspect;
    };
    // Split halves the width only: 640x480 gives 320 / 480, about 0.667. A window of zero height
    // cannot be divided by, so the aspect falls back to 4 / 3, and the split does not halve that.
    const Case cases[] = {
        {640, 480, false, 640.0f / 480.0f}, {640, 480, true, 320.0f / 480.0f},
        {1280, 720, false, 1280.0f / 720.0f}, {1280, 720, true, 640.0f / 720.0f},
        {640, 0, false, 4.0f / 3.0f},       {640, 0, true, 4.0f / 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.split ? " split" : ""));
        WindowSize window(c.w, c.h);
        d().bSplit_screen = c.split ? 1 : 0;
        d().setupCamera(d().getCamera());
        EXPECT_FLOAT_EQ(c.aspect, d().fAspect);
        EXPECT_FLOAT_EQ(c.aspect, d().getCamera()->fAspect);
        d().setupCamera2(d().getCamera2());
        EXPECT_FLOAT_EQ(c.aspect, d().getCamera2()->fAspect);
        EXPECT_FLOAT_EQ(d().fFov2 * kDeg, d().getCamera2()->fFovy);
    }
}

TEST_F(CameraTest, TheTrialCameraKeepsTheAspectAndLooksWithYDown) {
    WindowSize window(1280, 720);
    // An aspect of 2 on purpose differs from the window's 1280 / 720, about 1.78. The trial set-up
    // must use the value already in the director; if it took the window's aspect again, both the
    // check on fAspect and the one at the right edge would fail.
    d().fAspect = 2.0f;
    d().fFov = 20.0f;
    _sCamera* t = d().pCalcCamera;
    t->vEye = {0.0f, 0.0f, 10.0f};
    t->vTarget = {0.0f, 0.0f, 0.0f};
    d().setupCamera_for_calc(t);
    EXPECT_FLOAT_EQ(2.0f, d().fAspect);
    EXPECT_LT(t->mtxProj.m[1][1], 0.0f);
    // A point at the top edge of the view is at screen y -240, at the right
    // edge x 320.
    const float h = std::tan(10.0f * kDeg) * 10.0f;
    // Half of the 20 degree view at distance 10 is 10 x tan 10, about 1.763 high, and with aspect
    // 2 twice that wide. These points land on the edges of a 640 by 480 screen whose origin is in
    // the middle. The negative m[1][1] turns y over, so a point above the axis gets a negative y.
    EXPECT_NEAR(-240.0f, screen({0.0f, h, 0.0f}).y, 0.01f);
    EXPECT_NEAR(320.0f, screen({2.0f * h, 0.0f, 0.0f}).x, 0.01f);
}

TEST_F(CameraTest, SplitScreenAndItsEndRestoreViewTwo) {
    d().setSplit_screen();
    EXPECT_EQ(1, d().isSplit_screen());
    // View 2 gets values away from its defaults and one frame applies them. After
    // resetSplit_screen no further frame is run, so both the director's fields and the engine
    // camera of view 2 must be restored by that call alone.
    d().vecPos2 = {1.0f, 2.0f, 3.0f};
    d().vecTar2 = {4.0f, 5.0f, 6.0f};
    d().fFov2 = 33.0f;
    d().procMain();
    EXPECT_FLOAT_EQ(33.0f * kDeg, d().getCamera2()->fFovy);
    d().resetSplit_screen();
    EXPECT_EQ(0, d().isSplit_screen());
    EXPECT_EQ(camera::vecGamePos, d().vecPos2);
    EXPECT_EQ(camera::vecGameTar, d().vecTar2);
    EXPECT_FLOAT_EQ(20.0f, d().fFov2);
    EXPECT_EQ(camera::vecGamePos, d().getCamera2()->vEye);
    EXPECT_EQ(camera::vecGameTar, d().getCamera2()->vTarget);
    EXPECT_EQ(camera::vecGameUpVec, d().getCamera2()->vUp);
}

// The root's viewports follow the split at its next draw: view 1's pass on
// the left half, view 2's on the right, and all whole again at its end.
TEST_F(CameraTest, TheSplitAsksTheRootForItsViewports) {
    const uint32_t w = _sSystem::ulWindowSizeX, h = _sSystem::ulWindowSizeY;
    ASSERT_NE(nullptr, g_pTennis->pSceneManager_);
    // getViewport writes left, top, width and height through its four pointers. The vector
    // returned makes it possible to compare all four at once.
    auto viewport = [](int pass) {
        uint32_t v[4];
        g_pTennis->pSceneManager_[pass]->getViewport(&v[0], &v[1], &v[2], &v[3]);
        return std::vector<uint32_t>(v, v + 4);
    };
    d().setSplit_screen();
    g_pTennis->draw();
    EXPECT_EQ((std::vector<uint32_t>{0, 0, w / 2, h}), viewport(5));
    EXPECT_EQ((std::vector<uint32_t>{w / 2, 0, w / 2, h}), viewport(4));
    // A reset ends it.
    d().reset();
    g_pTennis->draw();
    EXPECT_EQ((std::vector<uint32_t>{0, 0, w, h}), viewport(5));
    EXPECT_EQ((std::vector<uint32_t>{0, 0, w, h}), viewport(4));
}

TEST_F(CameraTest, FieldOfViewHelpers) {
    d().vecPos = {0.0f, 0.0f, 10.0f};
    d().vecTar = {0.0f, 0.0f, 0.0f};
    // The angle is twice the arc tangent of h over the distance from eye to target, here 10: h = 1
    // gives about 0.199 radians. It is capped at 50 degrees, 0.8727 radians; h = 100 would give
    // about 2.94. The inverse uses half the angle: 10 x tan 0.25 is about 2.55. The round trip
    // below works because 2.5 gives about 0.49, under the cap.
    EXPECT_FLOAT_EQ(2.0f * std::atan2(1.0f, 10.0f), d().rad2fov(1.0f));
    EXPECT_FLOAT_EQ(0.87266463f, d().rad2fov(100.0f));
    EXPECT_FLOAT_EQ(10.0f * std::tan(0.25f), d().fov2rad(0.5f));
    // The two undo each other below the cap.
    EXPECT_NEAR(2.5f, d().fov2rad(d().rad2fov(2.5f)), 1e-4f);
    // A target at the eye: the full 50 degrees for any positive h.
    d().vecTar = d().vecPos;
    // With no distance the arc tangent is 90 degrees for any positive h, doubled to 180 and then
    // capped. The inverse multiplies by a distance of 0 and so returns 0.
    EXPECT_FLOAT_EQ(0.87266463f, d().rad2fov(0.001f));
    EXPECT_FLOAT_EQ(0.0f, d().fov2rad(0.5f));
}

TEST_F(CameraTest, EveryResetPutsTheDepthOfFieldBackAndEndsSlowMotion) {
    {
        // The inner block ends the life of hub before the replay part begins. dofWritten is
        // asserted first so that the two values are read only when reset has really written them.
        hubtest::HubValues hub;
        d().reset();
        ASSERT_TRUE(hub.dofWritten());
        EXPECT_EQ(1000.0f, hub.values().dof.value[0]);
        EXPECT_EQ(0.0f, hub.values().dof.value[1]);
        hub.seed();
        d().resetDofParam();
        EXPECT_EQ(1000.0f, hub.values().dof.value[0]);
    }
    replay& r = *g_pTennis->pReplay_;
    r.alloc_mem();
    // Some frames have to be recorded before the replay can start. The ASSERT after exec proves
    // that slow motion is on; without it, the later check that reset ended it would pass even if
    // it had never begun.
    for (int f = 0; f < 16; ++f) r.rec();
    r.start();
    r.startSlow();
    r.exec();
    ASSERT_TRUE(r.isSlow_seq());
    d().slMode = camera::kMODE_REPLAY;
    d().reset();
    EXPECT_FALSE(r.isSlow_seq());
    r.restore();
}

TEST_F(CameraTest, TheRootWritesNothingAfterCreatingTheDirector) {
    // The root's director is as construction leaves it.
    EXPECT_EQ(camera::kMODE_NORMAL, d().slMode);
    EXPECT_FLOAT_EQ(45.0f, d().fFov);
}

// ---- framing points ----

TEST_F(CameraTest, FramingPointsAreThePlayersOnCourtAndTheBall) {
    for (long players : {2L, 4L}) {
        SCOPED_TRACE(players);
        court_.startMatch(players, 1);
        EXPECT_EQ(players, camera::framingPlayers());
        // Even slots go to the near half at z 80, odd ones to the far half at z -80, each with its
        // own x from -30 up to 30 in steps of 20. Points that came out in the wrong order would
        // therefore be noticed.
        for (long s = 0; s < players; ++s)
            court_.setPlayer(s, {.position = {-30.0f + 20.0f * static_cast<float>(s), 0.0f, s & 1 ? -80.0f : 80.0f}});
        court_.setBall({12.0f, 40.0f, -20.0f}, {0.0f, 0.0f, 0.0f});
        levelTrial(40.0f);
        const std::vector<V3> p = points();
        ASSERT_EQ(static_cast<size_t>(players + 1), p.size());
        // Near players pulled 10 toward the camera, far ones lifted 25.
        for (long s = 0; s < players; ++s) {
            const V3 at = court_.pl(s).vPos;
            const V3 want = (s & 1) ? V3{at.x, 25.0f, at.z} : V3{at.x, 0.0f, at.z + 10.0f};
            EXPECT_EQ(want, p[static_cast<size_t>(s)]) << s;
        }
        // The ball is still, so it is not led and keeps x and z. Its height of 40 is above the
        // least height of 25, and the lift for the far half adds 25 to make 65.
        EXPECT_EQ(V3(12.0f, 65.0f, -20.0f), p.back());
    }
}

TEST_F(CameraTest, TheBallsPointByHalfServeAndHeight) {
    singles();
    struct Case {
        const char* what;
        V3 ball;
        bool served;
        V3 point;
    };
    // Near half, traced for (5, 10, 22): the height rises to the least value 25, z becomes 32, and
    // the height is scaled by 1 - 32 / 64 to 12.5. From z 64 on the scale is 0. On the far half
    // the height is first raised to 25 if lower, then lifted by 25: 3 gives 50 and 30 gives 55.
    // While the serve is awaited 48 replaces the ball's height, so the result is 73 whatever it
    // was.
    const Case cases[] = {
        // Near half: pulled 10, then sinking with |z| / 64 (at least 25 first).
        {"sinks to the ground at 64", {5.0f, 0.0f, 54.0f}, true, {5.0f, 0.0f, 64.0f}},
        {"beyond 64 stays on the ground", {5.0f, 30.0f, 80.0f}, true, {5.0f, 0.0f, 90.0f}},
        {"half its height at 32", {5.0f, 10.0f, 22.0f}, true, {5.0f, 12.5f, 32.0f}},
        {"half of a higher ball", {5.0f, 60.0f, 22.0f}, true, {5.0f, 30.0f, 32.0f}},
        // Far half: lifted 25; waiting for the serve at 48 first.
        {"far, waiting for the serve", {5.0f, 30.0f, -100.0f}, false, {5.0f, 73.0f, -100.0f}},
        {"far, waiting, even on the ground", {5.0f, 0.0f, -100.0f}, false, {5.0f, 73.0f, -100.0f}},
        {"far, served", {5.0f, 30.0f, -100.0f}, true, {5.0f, 55.0f, -100.0f}},
        {"far, low", {5.0f, 3.0f, -100.0f}, true, {5.0f, 50.0f, -100.0f}},
        // The wait plays no part on the camera's half.
        {"near, waiting", {5.0f, 10.0f, 22.0f}, false, {5.0f, 12.5f, 32.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        court_.setBall(c.ball, {0.0f, 0.0f, 0.0f}, c.served);
        levelTrial(73.0f);
        const V3 p = ballPoint();
        EXPECT_NEAR(c.point.x, p.x, 1e-4f);
        EXPECT_NEAR(c.point.y, p.y, 1e-4f);
        EXPECT_NEAR(c.point.z, p.z, 1e-4f);
    }
}

TEST_F(CameraTest, TheBallIsLedAlongItsVelocity) {
    singles();
    // The lead is 15 times the velocity. Away from the camera it is halved: (2, -4) gives 30 / 2
    // in x and -60 / 2 in z, so z is -80. Toward it, a z speed below 2.5 counts as 2.5: 37.5 from
    // -50 is -12.5. For a moving player x is led in full and z by a quarter, -60 / 4, giving -65.
    // A speed of -40 would reach -200 but stops at the player's own -90.
    struct Case {
        const char* what;
        V3 velocity;
        bool mover;
        float x, z;
    };
    // From (0, 40, -50) on the far half, the camera behind the south
    // baseline: toward the camera is +z.
    const Case cases[] = {
        {"away from the camera: halved", {2.0f, 0.0f, -4.0f}, false, 15.0f, -80.0f},
        // Led onto the camera's half, then pulled 10 toward it.
        {"toward it, fast: as it is", {2.0f, 0.0f, 4.0f}, false, 30.0f, 20.0f},
        {"toward it, slowly: 37.5 long", {0.0f, 0.0f, 0.5f}, false, 0.0f, -12.5f},
        {"toward it, slower still", {0.0f, 0.0f, 0.1f}, false, 0.0f, -12.5f},
        {"across only: no lead in z", {3.0f, 0.0f, 0.0f}, false, 45.0f, -50.0f},
        {"standing: no lead", {0.0f, 0.0f, 0.0f}, false, 0.0f, -50.0f},
        {"a mover: x full, z a quarter", {2.0f, 0.0f, -4.0f}, true, 30.0f, -65.0f},
        {"a mover: no deeper than the mover", {0.0f, 0.0f, -40.0f}, true, 0.0f, -90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Player 1 stands deeper than the ball on the far half and is the one who may be moving;
        // his z of -90 is the limit in the last case. The trial camera is at 65, the height of the
        // ball's point after the lift.
        court_.setPlayer(1, {.position = {0.0f, 0.0f, -90.0f}, .moving = c.mover});
        court_.setBall({0.0f, 40.0f, -50.0f}, c.velocity);
        levelTrial(65.0f);
        const V3 p = ballPoint();
        EXPECT_NEAR(c.x, p.x, 1e-4f);
        EXPECT_NEAR(c.z, p.z, 1e-4f);
    }
}

TEST_F(CameraTest, ABallInFlightIsLedByItsFlightsVelocity) {
    singles();
    // The expected point uses the ball's current velocity, not the one given at launch. The
    // asserts keep the case on the plain rule: above 2.5 the least lead speed plays no part, and a
    // z beyond -100 shows that the ball has moved. The led point must also stay on the far half,
    // since the expected z has no pull of 10.
    court_.setBallFlight({10.0f, 30.0f, -100.0f}, {0.5f, 0.8f, 3.0f}, 10);
    const ball& b = court_.ball0();
    const V3 v = b.getBallSpeed();
    // Toward the camera and faster than the least lead speed.
    ASSERT_GT(v.z, 2.5f);
    ASSERT_GT(b.vPos_.z, -100.0f);
    levelTrial(70.0f);
    const V3 p = ballPoint();
    EXPECT_NEAR(b.vPos_.x + 15.0f * v.x, p.x, 1e-3f);
    EXPECT_NEAR(b.vPos_.z + 15.0f * v.z, p.z, 1e-3f);
}

TEST_F(CameraTest, PointsEndOnTheCourtBox) {
    // All the positions lie outside the court box of 84.85 by 168.85 and must end on its edge,
    // with the sign kept. The pull of 10 for the near player makes no difference, since 310 is
    // clamped like 300. The eye is moved back to z 1500 so that the view's own planes do not move
    // the points.
    singles();
    court_.setPlayer(0, {.position = {120.0f, 0.0f, 300.0f}});
    court_.setPlayer(1, {.position = {-95.0f, 0.0f, -250.0f}});
    court_.setBall({0.0f, 40.0f, -20.0f}, {0.0f, 0.0f, 0.0f});
    d().pCalcCamera->vEye = {0.0f, 40.0f, 1500.0f};
    d().pCalcCamera->vTarget = {0.0f, 40.0f, 1499.0f};
    d().setupCamera_for_calc(d().pCalcCamera);
    const std::vector<V3> p = points();
    EXPECT_FLOAT_EQ(84.85f, p[0].x);
    EXPECT_FLOAT_EQ(168.85f, p[0].z);
    EXPECT_FLOAT_EQ(-84.85f, p[1].x);
    EXPECT_FLOAT_EQ(-168.85f, p[1].z);
}

TEST_F(CameraTest, PointsOutsideTheClipPlanesAreMovedOntoThem) {
    singles();
    baseTrial();
    // With a 20 degree view the top plane lies 12 degrees above the axis:
    // screen y -240 x tan 12 / tan 10; the bottom one 22 below, the sides 26.
    const float top = -240.0f * std::tan(12.0f * kDeg) / std::tan(10.0f * kDeg);
    // The angles are half of the 20 degree view plus the clip margins: 10 + 2 at the top, 10 + 12
    // at the bottom, 10 + 16 at the sides. That gives a y of about -289 and 550, outside the
    // visible -240 to 240, so a clipped point may still lie off the screen.
    const float bottom = 240.0f * std::tan(22.0f * kDeg) / std::tan(10.0f * kDeg);
    const float aspect = d().fAspect;
    // The width of the view is its height times the aspect, so the tangent of half the width is
    // tan 10 x aspect. For an aspect of 4 / 3 the side plane falls at about x 664.
    const float side = 320.0f * std::tan(26.0f * kDeg) / (std::tan(10.0f * kDeg) * aspect);
    struct Case {
        const char* what;
        long slot;
        V3 at;
        bool zKept;
        bool xKept;
        float sx, sy;  // the screen position expected, 0 when not compared
    };
    // The top plane runs about 7.15 degrees below the horizontal from the eye at (0, 79, 251). The
    // near point stands at height 60 and z 30, where the plane is at about 51; moving along z
    // meets it near z 100, on the same half. The far point, lifted to 60 at z -10, would also have
    // to go to z 100, across the net, so it drops to about 46 instead.
    const Case cases[] = {
        // Far half, above the top plane: carried toward the camera along z
        // it would cross the net, so it moves down instead and keeps its z.
        {"top, across the net: down", 1, {0.0f, 35.0f, -10.0f}, true, true, 0.0f, top},
        // Near half, above the top plane: along z onto it.
        {"top, same half: along z", 0, {0.0f, 60.0f, 20.0f}, false, true, 0.0f, top},
        // Under the bottom plane, right below the eye: along z onto it.
        {"bottom: along z", 0, {0.0f, 0.0f, 170.0f}, false, true, 0.0f, bottom},
        // Beyond a side plane: along x onto it.
        {"right: along x", 0, {80.0f, 30.0f, 110.0f}, true, false, side, 0.0f},
        {"left: along x", 0, {-80.0f, 30.0f, 110.0f}, true, false, -side, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts the match again for every case, which puts back the player that the previous case
        // moved. Otherwise one case would leave its position to the next.
        singles();
        court_.setPlayer(c.slot, {.position = c.at});
        // Where the point stands before clipping, from a camera that clips
        // nothing.
        d().pCalcCamera->vEye = {0.0f, 40.0f, 3000.0f};
        d().pCalcCamera->vTarget = {0.0f, 40.0f, 2999.0f};
        d().setupCamera_for_calc(d().pCalcCamera);
        // The court is the same for both readings and only the camera differs, so any change
        // between before and after is the work of the clip planes. The base view is set up last
        // because the projection further down uses it.
        const V3 before = points()[static_cast<size_t>(c.slot)];
        baseTrial();
        const V3 after = points()[static_cast<size_t>(c.slot)];
        if (c.zKept) {
            EXPECT_FLOAT_EQ(before.z, after.z);
        } else {
            EXPECT_NE(before.z, after.z);
        }
        if (c.xKept) {
            EXPECT_FLOAT_EQ(before.x, after.x);
        } else {
            EXPECT_NE(before.x, after.x);
        }
        const V3 s = screen(after);
        if (c.sy != 0.0f) {
            EXPECT_NEAR(c.sy, s.y, 0.5f);
        }
        if (c.sx != 0.0f) {
            EXPECT_NEAR(c.sx, s.x, 0.5f);
        }
    }
}

TEST_F(CameraTest, TheBoxSpansTheProjectedPoints) {
    singles();
    baseTrial();
    // One entry for each framed player and one for the ball; singles makes that three. The points
    // have different x, y and z, so the least and greatest screen values do not all come from the
    // same one.
    V3 p[3] = {{0.0f, 0.0f, 0.0f}, {-20.0f, 0.0f, -50.0f}, {30.0f, 40.0f, 60.0f}};
    float minX, minY, maxX, maxY;
    d().player_scr_in_all(d().pCalcCamera, p, 1.0f, &minX, &minY, &maxX, &maxY);
    float xs[3], ys[3];
    for (int i = 0; i < 3; ++i) {
        const V3 s = screen(p[i]);
        xs[i] = s.x;
        ys[i] = s.y;
    }
    EXPECT_FLOAT_EQ(std::min({xs[0], xs[1], xs[2]}), minX);
    EXPECT_FLOAT_EQ(std::max({xs[0], xs[1], xs[2]}), maxX);
    EXPECT_FLOAT_EQ(std::min({ys[0], ys[1], ys[2]}), minY);
    EXPECT_FLOAT_EQ(std::max({ys[0], ys[1], ys[2]}), maxY);
}

// ---- the in-play camera ----

TEST_F(CameraTest, InPlayTheCameraReversesEveryTwoGames) {
    // Stage 1 starts the camera normal, stage 3 reversed.
    struct Case {
        int stage;
        long games0, games1;
        bool reversed;
    };
    // The side depends on the games played in total, halved and rounded down: an odd result turns
    // the camera round. At 2-1 that is 3 / 2 = 1, reversed, and at 2-2 it is 2, normal again.
    // Stage 3 starts reversed, so the same count gives the opposite side. Uneven scores show that
    // the sum matters, not one player's games.
    const Case cases[] = {
        {1, 0, 0, false}, {1, 1, 0, false}, {1, 1, 1, true},  {1, 2, 1, true},  {1, 2, 2, false},
        {1, 3, 2, false}, {1, 3, 3, true},  {3, 0, 0, true},  {3, 1, 0, true},  {3, 1, 1, false},
        {3, 2, 1, false}, {3, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + ": " + std::to_string(c.games0) + "-" + std::to_string(c.games1));
        court_.startMatch(2, c.stage);
        court_.winGames(0, c.games0);
        court_.winGames(1, c.games1);
        ASSERT_EQ(c.games0, court_.theMatch().getGames_now(0));
        ASSERT_EQ(c.games1, court_.theMatch().getGames_now(1));
        d().slMode = camera::kMODE_GAME;
        d().reset();
        EXPECT_EQ(c.reversed ? 1u : 0u, d().ulPlayFlags & camera::kPLAY_REVERSED);
        EXPECT_FLOAT_EQ(c.reversed ? -251.0f : 251.0f, d().vecPos.z);
        EXPECT_FLOAT_EQ(79.0f, d().vecPos.y);
        // One unit ahead, tilted down.
        const V3 ahead = d().vecTar - d().vecPos;
        // The sine and cosine of the tilt make a vector of length 1. A reversed eye stands at z
        // -251 and has to look toward +z to see the court.
        EXPECT_NEAR(1.0f, ahead.getLengthSq(), 1e-5f);
        EXPECT_NEAR(-std::sin(d().fPlayTilt), ahead.y, 1e-5f);
        EXPECT_EQ(c.reversed, ahead.z > 0.0f);
        EXPECT_FLOAT_EQ(20.0f, d().fFov);
    }
}

TEST_F(CameraTest, WithoutAMatchTheCameraIsNeverReversed) {
    ::match* m = g_pTennis->pMatch_;
    court_.startMatch(2, 3);
    ASSERT_TRUE(m->isCam_first_reverse());
    // The match is taken away only around the reset and put back before any check, so the teardown
    // finds it again. The ASSERT comes before this because a failure there returns at once and
    // must not leave the pointer null. Stage 3 would reverse the camera, so the 0 below shows that
    // a null match is handled.
    g_pTennis->pMatch_ = nullptr;
    d().slMode = camera::kMODE_GAME2;
    d().reset();
    g_pTennis->pMatch_ = m;
    EXPECT_EQ(0u, d().ulPlayFlags);
    EXPECT_FLOAT_EQ(251.0f, d().vecPos.z);
}

TEST_F(CameraTest, PanFollowsTheHorizontalOvershoot) {
    struct Case {
        const char* what;
        int32_t mode;
        bool reversed;
        float minX, maxX;
        float eyeX, targetX;
    };
    // The overshoot is what lies beyond 100 on either side, right minus left, times 0.05: 160
    // gives 60 x 0.05 = 3, and -130 with 180 gives (80 - 30) x 0.05 = 2.5. A reversed view changes
    // the sign, because its right is the world's -x. Mode 2 moves the target ten times as far as
    // the eye, so the view turns more than it travels.
    const Case cases[] = {
        {"inside the window", 1, false, -100.0f, 100.0f, 0.0f, 0.0f},
        {"equal overshoots cancel", 1, false, -150.0f, 150.0f, 0.0f, 0.0f},
        {"right overshoot", 1, false, -20.0f, 160.0f, 3.0f, 3.0f},
        {"left overshoot", 1, false, -160.0f, 20.0f, -3.0f, -3.0f},
        {"right overshoot, reversed", 1, true, -20.0f, 160.0f, -3.0f, -3.0f},
        {"both sides, unequal", 1, false, -130.0f, 180.0f, 2.5f, 2.5f},
        {"mode 2, 100 over", 2, false, 0.0f, 200.0f, 0.002f, 0.02f},
        {"mode 2, reversed", 2, true, -200.0f, 0.0f, 0.002f, 0.02f},
        {"another mode: none", 5, false, 0.0f, 200.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d().slMode = c.mode;
        d().ulPlayFlags = c.reversed ? camera::kPLAY_REVERSED : 0;
        V3 E{0.0f, 79.0f, 251.0f}, T{0.0f, 78.7f, 250.0f};
        d().gamePan(E, T, c.minX, c.maxX);
        EXPECT_NEAR(c.eyeX, E.x, 1e-6f);
        EXPECT_NEAR(c.targetX, T.x, 1e-6f);
        EXPECT_FLOAT_EQ(79.0f, E.y);
        EXPECT_FLOAT_EQ(250.0f, T.z);
    }
}

TEST_F(CameraTest, DollyAndSlideByTheFreeRoom) {
    const float t = d().fPlayTilt;
    const V3 u{0.0f, -std::sin(t), -std::cos(t)};
    struct Case {
        const char* what;
        float minY, maxY;
        float k;   // the dolly along u
        float k2;  // the slide
    };
    // The room at the top is minY + 220, the one at the bottom 0.6 x (260 - maxY), and neither
    // goes below 0. With -200 and 160 they are 20 and 60: the dolly is their sum, 80, and the
    // slide is bottom less top, 40. A negative slide moves the eye back along z only.
    const Case cases[] = {
        {"no room: nothing", -220.0f, 260.0f, 0.0f, 0.0f},
        {"beyond the room: nothing", -230.0f, 300.0f, 0.0f, 0.0f},
        {"room at the top", -200.0f, 270.0f, 20.0f, -20.0f},
        {"room at the bottom", -230.0f, 160.0f, 60.0f, 60.0f},
        {"room on both", -200.0f, 160.0f, 20.0f + 60.0f, 60.0f - 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const V3 E0{0.0f, 79.0f, 251.0f};
        const V3 T0 = E0 + u;
        V3 E = E0, T = T0;
        d().gameRoom(E, T, c.minY, c.maxY);
        // The expected slide direction.
        V3 w = c.k2 > 0.0f ? V3{0.0f, 0.6f * u.y, u.z} : V3{0.0f, 0.0f, u.z};
        // Made a unit vector again, so that k2 is the true length of the slide. For a positive
        // slide this gives about (0, -0.204, -0.979), flatter than the view direction because y is
        // weighted by 0.6.
        w = w * (1.0f / std::sqrt(w.getLengthSq()));
        const V3 want = E0 + u * c.k + w * c.k2;
        EXPECT_NEAR(want.x, E.x, 1e-3f);
        EXPECT_NEAR(want.y, E.y, 1e-3f);
        EXPECT_NEAR(want.z, E.z, 1e-3f);
        // The target moves with the eye.
        const V3 ahead = T - E;
        EXPECT_NEAR(u.y, ahead.y, 1e-4f);
        EXPECT_NEAR(u.z, ahead.z, 1e-4f);
    }
}

TEST_F(CameraTest, ADollyBelowTheFloorIsTakenBackByTheShortfall) {
    const float t = d().fPlayTilt;
    const V3 u{0.0f, -std::sin(t), -std::cos(t)};
    V3 E{0.0f, 20.0f, 100.0f};
    V3 T = E + u;
    // Room at the bottom only, 0.6 x 100 = 60 forward: below 15.
    d().gameRoom(E, T, -230.0f, 160.0f);
    V3 want{0.0f, 20.0f, 100.0f};
    // The step takes the eye from 20 down to about 0.3, a shortfall of 14.7 under the limit of 15.
    // Going 14.7 back along u raises it by only 14.7 x 0.328, about 4.8, so the dolly ends near
    // 5.1 and the slide starts from there.
    want = want + u * 60.0f;
    ASSERT_LT(want.y, 15.0f);
    want = want - u * (15.0f - want.y);
    // The eye may still end below 15: the step is taken back along its
    // own slope.
    EXPECT_LT(want.y, 15.0f);
    // Then the slide of 60 along its own direction, with its own floor.
    V3 w{0.0f, 0.6f * u.y, u.z};
    w = w * (1.0f / std::sqrt(w.getLengthSq()));
    want = want + w * 60.0f;
    // The slide is checked against the floor separately and is taken back along its own direction
    // w. A shared correction after both moves would give a different y and z.
    if (want.y < 15.0f) want = want - w * (15.0f - want.y);
    EXPECT_NEAR(want.y, E.y, 1e-3f);
    EXPECT_NEAR(want.z, E.z, 1e-3f);
}

TEST_F(CameraTest, TheFitLoopBacksTheEyeOffWhileBothSidesAreOut) {
    singles();
    baseTrial();
    // Two points far beyond both sides at the trial's depth.
    V3 p[3] = {{-400.0f, 0.0f, 0.0f}, {400.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    V3 E = d().pCalcCamera->vEye, T = d().pCalcCamera->vTarget;
    const V3 E0 = E, T0 = T;
    // E and T are changed in place and the number of adjustments is returned; 0 would mean that
    // the points fitted from the start. The box below is measured with the trial camera as gameFit
    // leaves it.
    const int32_t made = d().gameFit(E, T, p, 1.0f);
    ASSERT_GT(made, 0);
    ASSERT_LT(made, camera::kCAM_INSIGHT_LIMIT);
    // The target stays; the eye went back one unit per adjustment while
    // both were out (and sideways steps afterwards move both).
    const V3 back = E0 - E;
    EXPECT_GT(back.getLengthSq(), 1.0f);
    float minX, minY, maxX, maxY;
    d().player_scr_in_all(d().pCalcCamera, p, 1.0f, &minX, &minY, &maxX, &maxY);
    EXPECT_LE(std::fabs(minX), 280.0f);
    EXPECT_LE(std::fabs(maxX), 280.0f);
    // The two outer points are symmetrical, at x -400 and 400, so neither side needs a sideways
    // step, and only such a step would move the target. Backing off moves the eye alone.
    EXPECT_EQ(T0, T);
}

TEST_F(CameraTest, TheFitLoopStopsAtItsBudget) {
    singles();
    baseTrial();
    // A point at the eye's own place can never be brought inside.
    V3 p[3] = {{-400.0f, 0.0f, 0.0f}, {400.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // With a side limit of 0 the points at x -400 and 400 remain outside on both sides however far
    // the eye backs off, so only the budget can end the loop.
    d().fLimit_side = 0.0f;
    V3 E = d().pCalcCamera->vEye, T = d().pCalcCamera->vTarget;
    // One more than the limit is how a caller learns that the budget ran out; the sweep further
    // down relies on this to tell such goals from framed ones.
    EXPECT_EQ(camera::kCAM_INSIGHT_LIMIT + 1, d().gameFit(E, T, p, 1.0f));
}

TEST_F(CameraTest, TheBlendEasesSlowerTowardTheCentre) {
    struct Case {
        V3 goal;
        float rate;
    };
    // Only a goal farther from the centre than the present eye uses the faster rate; an equal one
    // counts as nearer. The last case moves z by 9 x 0.03, from 251 to 251.27, the first by -11 x
    // 0.012, to about 250.87.
    const Case cases[] = {
        {{0.0f, 70.0f, 240.0f}, 0.012f},  // nearer the centre
        {{0.0f, 79.0f, 251.0f}, 0.012f},  // as far
        {{0.0f, 85.0f, 260.0f}, 0.03f},   // farther
    };
    for (const Case& c : cases) {
        // Put back for each case, because gameBlend writes its result into vecPos and vecTar. It
        // also passes the view to the engine camera itself, which is checked without running a
        // frame.
        d().vecPos = {0.0f, 79.0f, 251.0f};
        d().vecTar = {0.0f, 79.0f, 250.0f};
        const V3 target = c.goal + V3{0.0f, -1.0f, -1.0f};
        d().gameBlend(c.goal, target);
        const V3 wantPos = V3{0.0f, 79.0f, 251.0f} + (c.goal - V3{0.0f, 79.0f, 251.0f}) * c.rate;
        EXPECT_NEAR(wantPos.y, d().vecPos.y, 1e-4f);
        EXPECT_NEAR(wantPos.z, d().vecPos.z, 1e-4f);
        EXPECT_EQ(d().vecPos, d().getCamera()->vEye);
        EXPECT_EQ(d().vecTar, d().getCamera()->vTarget);
    }
}

TEST_F(CameraTest, UntilTheFarServeTheEyeStandsHigher) {
    singles();
    court_.setPlayer(0, {.position = {0.0f, 0.0f, 110.0f}});
    court_.setPlayer(1, {.position = {0.0f, 0.0f, -110.0f}});
    V3 E[2], T[2];
    for (int served = 0; served < 2; ++served) {
        court_.setBall({5.0f, 40.0f, -110.0f}, {0.0f, 0.0f, 0.0f}, served == 1);
        d().slMode = camera::kMODE_GAME;
        d().reset();
        // Cleared after reset so that the eye is on the normal side whatever reset made of the
        // match. The ball at z -110 is then on the far half, where waiting for the serve adds 6 to
        // the height: 79 becomes 85.
        d().ulPlayFlags = 0;
        d().fRoom_top = d().fRoom_bottom = 0.0f;  // no dolly or slide
        d().fLimit_side = d().fLimit_top = d().fLimit_bottom = 1000.0f;  // no fit
        d().calcGameGoal(E[served], T[served], nullptr);
    }
    EXPECT_FLOAT_EQ(85.0f, E[0].y);
    EXPECT_FLOAT_EQ(79.0f, E[1].y);
    // The target rises by the same 6 as the eye, so the tilt stays as it was and only the height
    // changes.
    EXPECT_NEAR(6.0f, T[0].y - T[1].y, 1e-5f);
}

// Seeded court states through the whole in-play routine: the view stays
// finite and the goal ends inside the limits unless the budget ran out.
TEST_F(CameraTest, ASeededSweepStaysFiniteAndFramed) {
    // A fixed seed makes a failing frame come back on the next run with the same compiler and
    // standard library; the distributions may give other numbers elsewhere.
    std::mt19937 rng(20261218u);
    std::uniform_real_distribution<float> x(-60.0f, 60.0f), z(10.0f, 150.0f), h(0.0f, 120.0f), v(-4.0f, 4.0f);
    int exhausted = 0;
    for (long players : {2L, 4L}) {
        SCOPED_TRACE(players);
        court_.startMatch(players, 1);
        for (int32_t mode : {camera::kMODE_GAME, camera::kMODE_GAME2}) {
            d().slMode = mode;
            d().reset();
            for (int frame = 0; frame < 600; ++frame) {
                // Even slots are drawn on the near half and odd ones on the far half, never closer
                // than 10 to the net. One player in four is moving, on average.
                for (long s = 0; s < players; ++s)
                    court_.setPlayer(s, {.position = {x(rng), 0.0f, (s & 1) ? -z(rng) : z(rng)},
                                         .moving = (rng() & 3) == 0});
                // The ball may be on either half and up to 120 high, well above the players. On
                // average one state in eight is still waiting for the serve, so that path is
                // covered too.
                court_.setBall({x(rng), h(rng), (rng() & 1) ? z(rng) : -z(rng)}, {v(rng), v(rng), v(rng)},
                               (rng() & 7) != 0);
                V3 E, T;
                int32_t passes = 0;
                std::vector<V3> p(static_cast<size_t>(players + 1));
                // The goal comes back in E and T and the number of adjustments in passes. p
                // receives the framing points, which lets the check below measure the box of the
                // same points that the routine framed. The single test above passes null for the
                // count, so that one is optional.
                d().calcGameGoal(E, T, &passes, p.data());
                ASSERT_TRUE(std::isfinite(E.x) && std::isfinite(E.y) && std::isfinite(E.z)) << frame;
                ASSERT_TRUE(std::isfinite(T.x) && std::isfinite(T.y) && std::isfinite(T.z)) << frame;
                ASSERT_LE(passes, camera::kCAM_INSIGHT_LIMIT + 1);
                for (const V3& q : p) ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
                // A count over the limit marks a goal that was given up before everything fitted;
                // it is only counted, as its box need not be inside. All the others are projected
                // again from E and T with a fresh set-up, against 280 at the sides, 224 at the top
                // and 230 at the bottom.
                if (passes <= camera::kCAM_INSIGHT_LIMIT) {
                    // The goal frames every point within the limits.
                    d().pCalcCamera->vEye = E;
                    d().pCalcCamera->vTarget = T;
                    d().setupCamera_for_calc(d().pCalcCamera);
                    float minX, minY, maxX, maxY;
                    d().player_scr_in_all(d().pCalcCamera, p.data(), 1.0f, &minX, &minY, &maxX, &maxY);
                    EXPECT_LE(std::fabs(minX), 280.0f) << frame;
                    EXPECT_LE(std::fabs(maxX), 280.0f) << frame;
                    EXPECT_LE(std::fabs(minY), 224.0f) << frame;
                    EXPECT_LE(std::fabs(maxY), 230.0f) << frame;
                } else {
                    ++exhausted;
                }
                // The director's own frame runs on the same court and eases its view on. The view
                // is carried from frame to frame while the court jumps to a new state each time,
                // so a value that is not finite would persist and be caught here.
                d().procMain();
                const V3 pos = d().getCamera()->vEye;
                ASSERT_TRUE(std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(pos.z)) << frame;
            }
        }
    }
    // The budget is for what cannot be framed, not for ordinary play.
    EXPECT_EQ(0, exhausted);
}

// ---- the stage's camera positions through the fixture ----

TEST_F(CameraTest, TheCourtFixtureParsesItsCameraText) {
    // Negative and fractional numbers test the sign and the decimal point. All of them can be held
    // exactly as floats, so the comparison below can be exact. The count is asserted before the
    // second point is read.
    court_.setCameraPositions({{1.0f, 2.0f, 3.0f}, {-40.5f, 60.0f, -250.25f}});
    const field& f = *g_pTennis->pField_;
    ASSERT_EQ(2, f.cameraData_.count);
    EXPECT_EQ(V3(-40.5f, 60.0f, -250.25f), f.cameraData_.points[1]);
}

}  // namespace
