// The camera: the perspective matrix, and its frustum planes tested against
// spheres in front, behind, beyond far and touching the near plane.
#include <gtest/gtest.h>

#include "src/scene/Camera.h"

namespace {

using _sSerial::_sVector4d;

TEST(Camera, PerspectiveFillsFiveElementsAndNamesItsKind) {
    _sCamera camera;
    camera.projKind = _sCamera::kPROJ_ORTHO;
    camera.setPerspective(1.5707964f, 1.0f, 1.0f, 100.0f);
    EXPECT_EQ(camera.projKind, _sCamera::kPROJ_PERSPECTIVE);
    EXPECT_EQ(camera.fNear, 1.0f);
    EXPECT_EQ(camera.fFar, 100.0f);
    EXPECT_EQ(camera.fFovy, 1.5707964f);
    EXPECT_EQ(camera.fAspect, 1.0f);
    float expected[4][4] = {};
    expected[0][0] = 1.0f;
    expected[1][1] = 1.0f;
    expected[2][2] = -101.0f / 99.0f;
    expected[2][3] = -200.0f / 99.0f;
    expected[3][2] = -1.0f;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(camera.mtxProj.m[r][c], expected[r][c], 1e-6f) << r << "," << c;
}

TEST(Camera, SpheresWhollyBehindAPlaneAreNotVisible) {
    _sCamera camera;
    camera.vEye = {0.0f, 0.0f, 5.0f};
    camera.vTarget = {0.0f, 0.0f, 0.0f};
    camera.vUp = {0.0f, 1.0f, 0.0f};
    camera.setLookAt();
    camera.setPerspective(1.5707964f, 1.0f, 1.0f, 100.0f);
    camera.updateViewFrustum();
    struct Case {
        const char* what;
        _sVector4d sphere;
        bool visible;
    } cases[] = {
        {"at the target", {0.0f, 0.0f, 0.0f, 1.0f}, true},
        {"behind the camera", {0.0f, 0.0f, 10.0f, 1.0f}, false},
        {"beyond far", {0.0f, 0.0f, -96.0f, 0.5f}, false},
        {"touching near from outside", {0.0f, 0.0f, 5.0f, 1.0f}, false},
        {"across the left plane", {-6.0f, 0.0f, 0.0f, 1.0f}, true},
        {"left of the left plane", {-8.0f, 0.0f, 0.0f, 1.0f}, false},
        {"above the top plane", {0.0f, 8.0f, 0.0f, 1.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(camera.isVisible(&c.sphere), c.visible);
    }
}

TEST(Camera, BeforeItsFirstFrustumEverySphereWithARadiusIsVisible) {
    _sCamera camera;
    const _sVector4d sphere{100.0f, -100.0f, 100.0f, 0.5f};
    const _sVector4d point{0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(camera.isVisible(&sphere));
    EXPECT_FALSE(camera.isVisible(&point));
}

}  // namespace
