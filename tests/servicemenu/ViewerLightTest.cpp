// The viewer's light: its place in the light table, its start values, the
// three modes and the slot given back when it goes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "servicemenu/viewer/Viewer.h"
#include "servicemenu/viewer/ViewerCamera.h"
#include "servicemenu/viewer/ViewerLight.h"
#include "src/scene/Camera.h"
#include "src/scene/Light.h"
#include "src/system/System.h"

namespace {

using _sSerial::_sVector3d;
using _sSerial::_sVector4d;

// For positions and directions that went through a sine or a normalisation; start values and
// copied ones are compared exactly.
void expectNear(const _sVector3d& got, const _sVector3d& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// A viewer that only holds a camera.
class CameraOnlyViewer : public _sViewer {
public:
    // The camera is borrowed from the test. The destructor takes the pointer out again before the
    // base destructor runs, so the base has no hold on an object it does not own.
    explicit CameraOnlyViewer(_sViewerCamera* camera) { pCamera = camera; }
    ~CameraOnlyViewer() override { pCamera = nullptr; }
};

class ViewerLightTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The rotating light takes its place from this global frame count, which the tests
        // overwrite, so the real value is kept for TearDown.
        count = _sSystem::ulCount.load();
        sizeX = _sSystem::ulWindowSizeX;
        sizeY = _sSystem::ulWindowSizeY;
        // Set before any light is built, because its aspect ratio comes from the window size.
        _sSystem::ulWindowSizeX = 800;
        _sSystem::ulWindowSizeY = 600;
    }
    void TearDown() override {
        _sSystem::ulCount = count;
        _sSystem::ulWindowSizeX = sizeX;
        _sSystem::ulWindowSizeY = sizeY;
    }
    uint32_t count = 0;
    uint32_t sizeX = 0;
    uint32_t sizeY = 0;
};

TEST_F(ViewerLightTest, StartsInSlotOneOverTheOriginAndGivesTheSlotBack) {
    // Made with new so that it can be deleted in the middle of the test and the table examined
    // afterwards.
    auto* light = new _sViewerLight();
    _sLight* l = light->getLight();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->ulLightID, 1u);
    EXPECT_EQ(_sLight::get(1), l);
    EXPECT_TRUE(l->bEnable);
    EXPECT_EQ(l->ulLightKind, 1u);
    // The summary lists the lights that are switched on: one entry, holding the light's ID.
    EXPECT_EQ(_sLight::lightInfo.ucLightNumber, 1);
    EXPECT_EQ(_sLight::lightInfo.ucLightID[0], 1);
    EXPECT_EQ(l->vEye, (_sVector3d{0, 1000, 0}));
    EXPECT_EQ(l->vDirection, _sVector3d::unitPY);
    EXPECT_EQ(l->vAmbient, (_sVector4d{0.8f, 0.8f, 0.8f, 1.0f}));
    EXPECT_EQ(l->vDiffuse, (_sVector4d{1, 1, 1, 1}));
    EXPECT_EQ(l->vSpecular, (_sVector4d{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(l->fFovy, 40.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(l->fAspect, 800.0f / 600.0f);
    EXPECT_EQ(l->fNear, 1.0f);
    EXPECT_EQ(l->fFar, 2500.0f);
    EXPECT_EQ(light->getMode(), _sViewerLight::MODE_ROTATE);
    EXPECT_STREQ(light->getModeName(), "rotate");

    delete light;
    EXPECT_EQ(_sLight::get(1), nullptr);
    EXPECT_EQ(_sLight::lightInfo.ucLightNumber, 0) << "switched off as it went";
}

TEST_F(ViewerLightTest, RotateCirclesWithTheFrameCount) {
    _sViewerLight light;
    // An eighth of a turn: 100 * sin 45 degrees, about 70.7.
    const float r = 100.0f / std::numbers::sqrt2_v<float>;
    // A full turn takes 512 frames. With a = frame * 2 pi / 512 the eye is (100 sin a, 100 sin a,
    // 100 cos a): frame 128 is a quarter turn and gives (100, 100, 0), and frame 640 gives the
    // same one turn later.
    struct Case {
        uint32_t frame;
        _sVector3d eye;
    } cases[] = {
        {0, {0, 0, 100}},
        {128, {100, 100, 0}},
        {512 + 128, {100, 100, 0}},
        {64, {r, r, r}},
        {256, {0, 0, -100}},
    };
    // One light serves all the rows, even though the frames jump about, because its place follows
    // from the count alone and not from where it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        _sSystem::ulCount = c.frame;
        light.procMain();
        expectNear(light.getLight()->vEye, c.eye);
        // The light looks from its place to the origin, so its direction is the eye negated and
        // brought to length 1.
        _sVector3d d = -c.eye;
        expectNear(light.getLight()->vDirection, d * (1.0f / d.getLength()));
    }
}

TEST_F(ViewerLightTest, StopHoldsAndCameraFollowsTheViewerCamera) {
    _sViewerCamera camera;
    camera.reset();
    // Eye and target differ only in z, by -12, so the direction has to come out as exactly -Z.
    camera.getCamera()->vEye = {3, 4, 12};
    camera.getCamera()->vTarget = {3, 4, 0};
    CameraOnlyViewer viewer(&camera);
    _sViewerLight light;
    // The light reaches the camera through its viewer, so this has to come before the camera mode
    // is run.
    light.setViewer(&viewer);

    // At frame 128 a rotating light would stand at (100, 100, 0); still finding it at its start
    // place shows that stop really holds it.
    _sSystem::ulCount = 128;
    light.setMode(_sViewerLight::MODE_STOP);
    EXPECT_STREQ(light.getModeName(), "stop");
    light.procMain();
    EXPECT_EQ(light.getLight()->vEye, (_sVector3d{0, 1000, 0}));

    light.setMode(_sViewerLight::MODE_CAMERA);
    EXPECT_STREQ(light.getModeName(), "camera");
    light.procMain();
    EXPECT_EQ(light.getLight()->vEye, (_sVector3d{3, 4, 12}));
    expectNear(light.getLight()->vDirection, _sVector3d::unitNZ);
}

}  // namespace
