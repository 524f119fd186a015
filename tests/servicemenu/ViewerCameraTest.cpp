// The viewer's orbit camera: its reset, the moves the engine input's port 1
// and the mouse drive, the dolly's refusals and the guard against looking
// along the up vector.
#include <gtest/gtest.h>

#include <cmath>

#include "servicemenu/viewer/ViewerCamera.h"
#include "src/scene/Camera.h"
#include "src/system/Interface.h"
#include "src/system/System.h"

namespace {

using _sSerial::_sVector3d;

// The moves go through sines and normalising, so results are compared within a tolerance; values
// that are merely stored or left alone are compared exactly elsewhere.
void expectNear(const _sVector3d& got, const _sVector3d& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// The window size, port 1's status and the mouse deltas are globals that outlive a test. The
// fixture therefore puts the size back and zeroes the input after each one.
class ViewerCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        sizeX = _sSystem::ulWindowSizeX;
        sizeY = _sSystem::ulWindowSizeY;
        _sSystem::ulWindowSizeX = 640;
        _sSystem::ulWindowSizeY = 480;
        // The size is set before the camera is built and reset, because its aspect ratio comes
        // from the window: 640 / 480.
        camera = new _sViewerCamera();
        camera->reset();
    }
    void TearDown() override {
        delete camera;
        input(0, 0, 0);
        _sSystem::ulWindowSizeX = sizeX;
        _sSystem::ulWindowSizeY = sizeY;
    }
    // Port 1's held buttons and this frame's mouse movement.
    static void input(unsigned long buttons, int32_t dx, int32_t dy) {
        // The status is written straight into the port's record, so no device has to be polled
        // before procMain reads it.
        _sInterface::getPortInfo(_sInterface::PORT_1)->ulStatus = static_cast<uint32_t>(buttons);
        g_slMouseDX = dx;
        g_slMouseDY = dy;
    }
    // One call is one frame with the modifier held. Nothing is reset in between, so successive
    // calls add up.
    void move(unsigned long buttons, int32_t dx, int32_t dy) {
        input(_sViewerCamera::kModifier | buttons, dx, dy);
        camera->procMain();
    }
    _sCamera& cam() { return *camera->getCamera(); }

    _sViewerCamera* camera = nullptr;
    uint32_t sizeX = 0;
    uint32_t sizeY = 0;
};

TEST_F(ViewerCameraTest, ResetLooksAtTheOriginFromTheOrbitDistance) {
    EXPECT_EQ(camera->getDistance(), 40.0f);
    EXPECT_EQ(camera->getNear(), 1.0f);
    EXPECT_EQ(camera->getFar(), 1000.0f);
    EXPECT_EQ(camera->getFov(), 40.0f);
    EXPECT_FLOAT_EQ(camera->getAspect(), 640.0f / 480.0f);

    // The eye is pushed away first so that the second reset has something to undo.
    cam().vEye = {5, 6, 7};
    camera->reset();
    EXPECT_EQ(cam().vEye, (_sVector3d{0, 0, 40}));
    EXPECT_EQ(cam().vTarget, _sVector3d::zero);
    EXPECT_EQ(cam().vUp, _sVector3d::unitPY);
    EXPECT_EQ(cam().vDirection, _sVector3d::unitNZ);
    // The viewer camera keeps its field of view in degrees while the engine camera wants radians,
    // hence the factor pi / 180.
    EXPECT_FLOAT_EQ(cam().fFovy, 40.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(cam().fAspect, 640.0f / 480.0f);
    EXPECT_EQ(cam().fNear, 1.0f);
    EXPECT_EQ(cam().fFar, 1000.0f);
    // The view moves the eye to the origin.
    EXPECT_FLOAT_EQ(cam().mtxView.m[2][3], -40.0f);
    EXPECT_FLOAT_EQ(cam().mtxView.m[0][0], 1.0f);
}

TEST_F(ViewerCameraTest, SecondConstructorTakesNearFarAndFieldOfView) {
    _sViewerCamera other(2.0f, 300.0f, 60.0f);
    other.reset();
    EXPECT_EQ(other.getCamera()->fNear, 2.0f);
    EXPECT_EQ(other.getCamera()->fFar, 300.0f);
    EXPECT_FLOAT_EQ(other.getCamera()->fFovy, 60.0f * 0.017453292f);
}

TEST_F(ViewerCameraTest, NothingMovesWithoutTheModifier) {
    // All three move buttons and a mouse movement are present; the modifier alone is lacking.
    input(_sViewerCamera::kButtonA | _sViewerCamera::kButtonB | _sViewerCamera::kButtonC, 30, 40);
    camera->procMain();
    EXPECT_EQ(cam().vEye, (_sVector3d{0, 0, 40}));
    EXPECT_EQ(cam().vTarget, _sVector3d::zero);
}

TEST_F(ViewerCameraTest, ButtonsChooseTheMove) {
    // The orbit turns 0.015 radians for each unit of mouse movement, so the 50 used further down
    // gives 0.75.
    const float a = 100 * 0.015f;   // 1.5 radians
    // The dolly goes 1.2 nearer per unit of dx + dy: (5, 5) gives 12, from 40 to 28, and (-10, 0)
    // backs off to 52. The fine dolly goes 0.48 per unit: 25 * 0.48 = 12. A pan shifts eye and
    // target together by 0.06 per unit, against the mouse in x. Button C wins over A, and A with B
    // is the fine dolly, neither a pan nor an orbit.
    struct Case {
        const char* what;
        unsigned long buttons;
        int32_t dx, dy;
        _sVector3d eye, target;
    } cases[] = {
        {"fine dolly", _sViewerCamera::kButtonA | _sViewerCamera::kButtonB, 20, 5, {0, 0, 28}, {0, 0, 0}},
        {"dolly", _sViewerCamera::kButtonC, 5, 5, {0, 0, 28}, {0, 0, 0}},
        {"dolly wins over pan", _sViewerCamera::kButtonC | _sViewerCamera::kButtonA, 5, 5, {0, 0, 28}, {0, 0, 0}},
        {"dolly back", _sViewerCamera::kButtonC, -10, 0, {0, 0, 52}, {0, 0, 0}},
        {"pan", _sViewerCamera::kButtonA, 10, 5, {-0.6f, 0.3f, 40}, {-0.6f, 0.3f, 0}},
        {"orbit about up", _sViewerCamera::kButtonB, 100, 0, {40 * std::sin(a), 0, 40 * std::cos(a)}, {0, 0, 0}},
        {"orbit about the horizontal", _sViewerCamera::kButtonB, 0, 50,
         {0, -40 * std::sin(0.75f), 40 * std::cos(0.75f)}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row's numbers start from the eye at (0, 0, 40), so the previous row's move has to
        // be undone.
        camera->reset();
        move(c.buttons, c.dx, c.dy);
        expectNear(cam().vEye, c.eye);
        expectNear(cam().vTarget, c.target);
        // The direction has to stay the unit vector from eye to target, whichever of the two has
        // moved.
        _sVector3d d = c.target - c.eye;
        expectNear(cam().vDirection, d * (1.0f / d.getLength()));
    }
}

TEST_F(ViewerCameraTest, DollyRefusesToComeTooNearOrPassTheTarget) {
    // 33 * 1.2 = 39.6. The next unit would need 1.2 of the remaining 0.4, and it is refused as a
    // whole, not shortened to fit.
    move(_sViewerCamera::kButtonC, 0, 33);   // 39.6 nearer: 0.4 left
    expectNear(cam().vEye, {0, 0, 0.4f});
    move(_sViewerCamera::kButtonC, 0, 1);    // would pass the target
    expectNear(cam().vEye, {0, 0, 0.4f});

    // From 1.25 a dolly of 1.2 would stop short of the target but leave 0.05, under the limit of
    // 0.1.
    cam().vEye = {0, 0, 1.25f};
    move(_sViewerCamera::kButtonC, 1, 0);    // 0.05 left: nearer than 0.1
    expectNear(cam().vEye, {0, 0, 1.25f});
    // 2 * 0.48 = 0.96 leaves 0.29, so the move is taken: an earlier refusal does not block a
    // later, smaller step.
    move(_sViewerCamera::kButtonA | _sViewerCamera::kButtonB, 1, 1);   // 0.96 nearer: 0.29 left
    expectNear(cam().vEye, {0, 0, 0.29f});
}

TEST_F(ViewerCameraTest, EyeOverThePoleKeepsThePreviousView) {
    // 1.5 radians up from the horizon: |view . up| = sin 1.5 > 0.99.
    move(_sViewerCamera::kButtonB, 0, 100);
    // A refused orbit leaves eye, direction and view matrix all as they were, so they still agree
    // with one another and can be compared exactly.
    EXPECT_EQ(cam().vEye, (_sVector3d{0, 0, 40}));
    EXPECT_EQ(cam().vDirection, _sVector3d::unitNZ);
    EXPECT_FLOAT_EQ(cam().mtxView.m[2][3], -40.0f);

    // Two steps of 0.75: the first is taken, the second would pass the pole.
    move(_sViewerCamera::kButtonB, 0, 50);
    _sVector3d eye = cam().vEye;
    // After 0.75 radians |view . up| is sin 0.75, about 0.68. A second step would bring it to sin
    // 1.5, about 0.997, over the limit of 0.99.
    EXPECT_LT(std::fabs(cam().vDirection.dot(_sVector3d::unitPY)), 0.99f);
    move(_sViewerCamera::kButtonB, 0, 50);
    EXPECT_EQ(cam().vEye, eye);
}

}  // namespace
