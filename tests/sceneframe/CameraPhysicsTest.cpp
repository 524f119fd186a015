// The spring camera: angles from vectors, the wrap and the elevation clamp,
// the dead zone, a stiff spring at the frame step, the 3x3 solve, the
// prediction ring, the one-degree floor of the field of view and what one
// step hands the camera and the renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sceneframe/CameraPhysics.h"
#include "sceneframe/Mat3.h"
#include "tests/sceneframe/HubValues.h"
#include "src/scene/Camera.h"

namespace {

using KScene::CameraPhysics;
using Vec = _sSerial::_sVector3d;

constexpr float kPi = 3.1415927f;

TEST(CameraPhysics, VectorToAngle) {
    struct Case {
        Vec v;
        float elevation, azimuth;
    } cases[] = {
        {{0.0f, 5.0f, 0.0f}, 0.0f, 0.0f},  // straight up: not 90 degrees
        {{0.0f, -5.0f, 0.0f}, 0.0f, 0.0f},
        {{0.0f, 0.0f, 2.0f}, 0.0f, 0.0f},
        {{3.0f, 0.0f, 0.0f}, 0.0f, kPi / 2},
        {{0.0f, 1.0f, 1.0f}, kPi / 4, 0.0f},
        {{-1.0f, 0.0f, -1.0f}, 0.0f, -3 * kPi / 4},
    };
    for (const Case& c : cases) {
        float e = 9.0f, a = 9.0f;
        CameraPhysics::vectorToAngle(e, a, c.v);
        EXPECT_NEAR(e, c.elevation, 1e-6f) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_NEAR(a, c.azimuth, 1e-6f) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

TEST(CameraPhysics, GoalsAreClampedAndWrapped) {
    uint32_t bits;
    std::memcpy(&bits, &CameraPhysics::RotationInterporator::MAX_ELEVATION, 4);
    EXPECT_EQ(bits, 0x3FC90590u);
    CameraPhysics::RotationInterporator r;
    r.setGoal({2.0f, 3 * kPi / 2});
    EXPECT_EQ(r.goal.x, CameraPhysics::RotationInterporator::MAX_ELEVATION);
    EXPECT_NEAR(r.goal.y, -kPi / 2, 1e-6f);
    r.setValue({-2.0f, -kPi});
    EXPECT_EQ(r.value.x, -CameraPhysics::RotationInterporator::MAX_ELEVATION);
    EXPECT_FLOAT_EQ(r.value.y, -kPi);  // [-pi, pi): -pi stays
    EXPECT_NEAR(CameraPhysics::wrapAngle(kPi), -kPi, 1e-6f);
}

TEST(CameraPhysics, WithinTheDeadZoneTheValueCoastsUndamped) {
    CameraPhysics::Interporator3D p;
    p.stiffness = 50.0f;
    p.damping = 5.0f;
    p.deadZone = 10.0f;
    p.value = {1.0f, 0.0f, 0.0f};
    p.velocity = {0.5f, 0.0f, 0.0f};
    p.exec(1.0f);
    EXPECT_FLOAT_EQ(p.value.x, 1.5f);
    EXPECT_FLOAT_EQ(p.velocity.x, 0.5f);

    CameraPhysics::Interporator1D f;
    f.stiffness = 50.0f;
    f.damping = 5.0f;
    f.deadZone = 1.0f;
    f.value = 0.5f;
    f.velocity = -0.25f;
    f.exec(1.0f);
    EXPECT_FLOAT_EQ(f.value, 0.25f);
    EXPECT_FLOAT_EQ(f.velocity, -0.25f);
}

TEST(CameraPhysics, StiffSpringsAtTheFrameStepSettle) {
    const float dt = 1.0f / 60.0f;
    CameraPhysics::Interporator3D p;
    p.stiffness = 3600.0f;  // k dt^2 = 1: an explicit step would ring
    p.damping = 20.0f;
    p.goal = {10.0f, -4.0f, 2.0f};
    CameraPhysics::RotationInterporator r;
    r.stiffness = 3600.0f;
    r.damping = 20.0f;
    r.setGoal({0.5f, 3.0f});
    r.setValue({-0.5f, -3.0f});  // the short way round crosses pi
    CameraPhysics::Interporator1D f;
    f.stiffness = 3600.0f;
    f.damping = 20.0f;
    f.goal = 0.8f;
    f.value = 0.2f;
    for (int i = 0; i < 600; ++i) {
        p.exec(dt);
        r.exec(dt);
        f.exec(dt);
        ASSERT_TRUE(std::isfinite(p.value.x) && std::isfinite(r.value.y) && std::isfinite(f.value)) << i;
    }
    EXPECT_NEAR((p.value - p.goal).getLength(), 0.0f, 1e-3f);
    EXPECT_NEAR(r.value.x, 0.5f, 1e-3f);
    EXPECT_NEAR(r.value.y, 3.0f, 1e-3f);
    EXPECT_NEAR(f.value, 0.8f, 1e-3f);
}

TEST(Mat3, SolveAgainstAHandSolvedSystem) {
    // [2 1 0; 1 3 1; 0 1 4] x = (4, 10, 14) has x = (1, 2, 3). The fourth
    // row carries a translation that the solve must not read.
    KScene::Mat3 m{};
    const float rows[4][4] = {{2, 1, 0, 99}, {1, 3, 1, 99}, {0, 1, 4, 99}, {7, 8, 9, 99}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) (&m.row[r].x)[c] = rows[r][c];
    KScene::Vec3 x;
    m.solve(x, {4.0f, 10.0f, 14.0f, 0.0f});
    EXPECT_FLOAT_EQ(x.x, 1.0f);
    EXPECT_FLOAT_EQ(x.y, 2.0f);
    EXPECT_FLOAT_EQ(x.z, 3.0f);
    // Arrays of records keep their fourth rows in place.
    EXPECT_EQ(sizeof(KScene::Mat3[2]), 128u);
}

class CameraStep : public ::testing::Test {
protected:
    hubtest::HubValues hub;

    // Eye at the origin looking down +z, the goal at (x, 0, 10).
    float azimuthGoalAfter(const std::vector<float>& xs, int ring, float prediction) {
        CameraPhysics cam;
        if (ring > 0) cam.createPredictionBuffer(ring);
        cam.setPrediction(prediction);
        for (float x : xs) cam.setTargetGoal({x, 0.0f, 10.0f});
        cam.fovSpring.value = 0.8f;
        cam.exec(0.0f);
        return cam.rotationSpring.goal.y;
    }
};

TEST_F(CameraStep, PredictionLeadsOnlyWithMoreThanTwoSamples) {
    struct Case {
        std::vector<float> xs;
        int ring;
        float prediction;
        float leadX;
    } cases[] = {
        {{0, 1, 2}, 8, 1.0f, 3.0f},      // mean step 1, one frame ahead
        {{0, 1, 2}, 8, 2.0f, 4.0f},
        {{0, 1, 2, 4}, 3, 1.0f, 5.5f},   // ring of 3 keeps 1, 2, 4
        {{1, 2}, 8, 1.0f, 2.0f},         // two samples: not led
        {{0, 1, 2}, 8, 0.0f, 2.0f},      // prediction off
        {{0, 1, 2}, 0, 1.0f, 2.0f},      // no ring
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(azimuthGoalAfter(c.xs, c.ring, c.prediction), std::atan2(c.leadX, 10.0f), 1e-5f)
            << c.ring << " " << c.prediction << " " << c.xs.size();
    }
}

TEST_F(CameraStep, StepWritesCameraDepthOfFieldAndHoldsOneDegree) {
    CameraPhysics cam;
    _sCamera engine;
    engine.fAspect = 1.25f;
    engine.fNear = 2.0f;
    engine.fFar = 800.0f;
    cam.boundCamera = &engine;
    cam.positionSpring.value = {0.0f, 3.0f, -4.0f};
    cam.positionSpring.goal = cam.positionSpring.value;
    cam.setTargetGoal({0.0f, 3.0f, 6.0f});
    cam.dofFar = 400.0f;
    cam.dofStrength = 2.0f;
    cam.fovSpring.value = 0.001f;
    cam.fovSpring.goal = 0.001f;
    cam.exec(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(hub.values().dof.value[0], 400.0f);
    EXPECT_FLOAT_EQ(hub.values().dof.value[1], 2.0f);
    EXPECT_FLOAT_EQ(hub.values().dof.value[3], 10.0f);
    EXPECT_FLOAT_EQ(cam.fovSpring.value, 0.017453292f);
    EXPECT_FLOAT_EQ(engine.fFovy, 0.017453292f);
    EXPECT_FLOAT_EQ(engine.fAspect, 1.25f);
    EXPECT_EQ(engine.vEye, cam.positionSpring.value);
    Vec t;
    cam.calcTarget(t);
    EXPECT_EQ(engine.vTarget, t);

    cam.init();
    EXPECT_EQ(cam.boundCamera, nullptr);
    EXPECT_EQ(cam.fovSpring.value, 0.0f);
    EXPECT_EQ(cam.positionSpring.value, Vec{});
}

}  // namespace
