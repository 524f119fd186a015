// The camera: the four projection setters with their element positions,
// and its frustum planes tested against spheres in front, behind, beyond
// far and touching the near plane.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/scene/Camera.h"

namespace {

using _sSerial::_sVector4d;

TEST(Camera, PerspectiveFillsFiveElementsAndNamesItsKind) {
    _sCamera camera;
    // Set to the other kind first, so the perspective setter has to write it for the next check to
    // pass.
    camera.projKind = _sCamera::kPROJ_ORTHO;
    // The angle is pi / 2, so the scale 1 / tan 45 degrees is 1, and with an aspect of 1 both axes
    // get it. With near 1 and far 100 the depth row is -(100 + 1) / 99 and -2 * 100 * 1 / 99.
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

TEST(Camera, TheOtherSettersPlaceTheirElementsAndKeepTheFieldOfView) {
    struct Element {
        int r, c;
        float v;
    };
    // The vertical scale for a field of view of 1 radian, about 1.83; the horizontal one is this
    // divided by the aspect of 2.
    const float f = 1.0f / std::tan(1.0f * 0.5f);
    // The setters do not share one layout. setPerspective and setOrtho keep their depth offset at
    // [2][3], while the offset-centre and frustum setters have it at [3][2] with -1 at [2][3]. The
    // offset-centre setter also negates [1][1] and its y offset: -0.25 goes in as 0.25. setFrustum
    // takes top, bottom, left, right; setOrtho takes bottom, top, left, right. Mixing up either
    // order flips or swaps elements.
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*set)(_sCamera&);
        std::vector<Element> elements;  // every other element is 0
        _sCamera::PROJ_KIND kind;
        // -1 is what a new camera holds here: setFrustum and setOrtho leave both values alone.
        float fovy, aspect;
    } cases[] = {
        {"offset centre without offsets",
         [](_sCamera& c) { c.setPerspectiveOffsetCenter(1.0f, 2.0f, 1.0f, 100.0f, 0.0f, 0.0f); },
         {{0, 0, f / 2.0f}, {1, 1, -f}, {2, 2, -101.0f / 99.0f}, {2, 3, -1.0f}, {3, 2, -200.0f / 99.0f}},
         _sCamera::kPROJ_PERSPECTIVE, 1.0f, 2.0f},
        {"offset centre moved right and down",
         [](_sCamera& c) { c.setPerspectiveOffsetCenter(1.0f, 2.0f, 1.0f, 100.0f, 0.5f, -0.25f); },
         {{0, 0, f / 2.0f}, {1, 1, -f}, {2, 0, 0.5f}, {2, 1, 0.25f}, {2, 2, -101.0f / 99.0f}, {2, 3, -1.0f},
          {3, 2, -200.0f / 99.0f}},
         _sCamera::kPROJ_PERSPECTIVE, 1.0f, 2.0f},
        {"frustum, top first",
         [](_sCamera& c) { c.setFrustum(2.0f, -1.0f, -4.0f, 2.0f, 1.0f, 3.0f); },
         {{0, 0, 2.0f / 6.0f}, {1, 1, 2.0f / 3.0f}, {2, 0, -2.0f / 6.0f}, {2, 1, 1.0f / 3.0f}, {2, 2, -2.0f},
          {2, 3, -1.0f}, {3, 2, -3.0f}},
         _sCamera::kPROJ_PERSPECTIVE, -1.0f, -1.0f},
        {"ortho, bottom first",
         [](_sCamera& c) { c.setOrtho(-240.0f, 240.0f, -320.0f, 320.0f, 1.0f, 1000.0f); },
         {{0, 0, 1.0f / 320.0f}, {1, 1, 1.0f / 240.0f}, {2, 2, -2.0f / 999.0f}, {2, 3, -1001.0f / 999.0f},
          {3, 3, 1.0f}},
         _sCamera::kPROJ_ORTHO, -1.0f, -1.0f},
        {"ortho off centre",
         [](_sCamera& c) { c.setOrtho(0.0f, 480.0f, 0.0f, 640.0f, 0.0f, 1.0f); },
         {{0, 0, 2.0f / 640.0f}, {0, 3, -1.0f}, {1, 1, 2.0f / 480.0f}, {1, 3, -1.0f}, {2, 2, -2.0f},
          {2, 3, -1.0f}, {3, 3, 1.0f}},
         _sCamera::kPROJ_ORTHO, -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new camera for each row, otherwise an angle left by an earlier perspective would hide
        // the -1 values.
        _sCamera camera;
        c.set(camera);
        float expected[4][4] = {};
        for (const Element& e : c.elements) expected[e.r][e.c] = e.v;
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(camera.mtxProj.m[r][k], expected[r][k], 1e-5f) << r << "," << k;
        EXPECT_EQ(camera.projKind, c.kind);
        EXPECT_EQ(camera.fFovy, c.fovy);
        EXPECT_EQ(camera.fAspect, c.aspect);
    }
    // One camera goes through two setters here: the second replaces near and far but leaves the
    // angle from the first.
    _sCamera camera;
    camera.setPerspectiveOffsetCenter(1.0f, 2.0f, 3.0f, 40.0f, 0.5f, -0.25f);
    EXPECT_EQ(camera.fNear, 3.0f);
    EXPECT_EQ(camera.fFar, 40.0f);
    EXPECT_EQ(camera.fOffsetX, 0.5f);
    EXPECT_EQ(camera.fOffsetY, -0.25f);
    // A caller can't tell from fFovy that the camera is now orthographic; projKind says so.
    camera.setOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 2.0f, 5.0f);
    EXPECT_EQ(camera.fNear, 2.0f);
    EXPECT_EQ(camera.fFar, 5.0f);
    EXPECT_EQ(camera.fFovy, 1.0f);  // the last perspective's
}

TEST(Camera, SpheresWhollyBehindAPlaneAreNotVisible) {
    _sCamera camera;
    // From z = 5 looking down -Z, the near plane is at z = 4 and the far plane at z = -95. The
    // half angle is 45 degrees, so at z = 0, five units away, the sides are at x = -5 and 5.
    camera.vEye = {0.0f, 0.0f, 5.0f};
    camera.vTarget = {0.0f, 0.0f, 0.0f};
    camera.vUp = {0.0f, 1.0f, 0.0f};
    camera.setLookAt();
    camera.setPerspective(1.5707964f, 1.0f, 1.0f, 100.0f);
    // Comes after both the view and the projection are set, since the planes have to match the
    // two; a later change to either needs this call again.
    camera.updateViewFrustum();
    // The test is strict: a sphere centred at z = 5 with radius 1 just reaches the near plane at z
    // = 4 and counts as outside. At x = -6 the centre is 1 / sqrt 2, about 0.71, beyond the
    // slanted left plane, less than its radius, so it is visible; at x = -8 it is 3 / sqrt 2,
    // about 2.12, and is not.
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
        // x, y and z are the centre and w is the radius.
        EXPECT_EQ(camera.isVisible(&c.sphere), c.visible);
    }
}

TEST(Camera, BeforeItsFirstFrustumEverySphereWithARadiusIsVisible) {
    _sCamera camera;
    // With no planes worked out yet the place does not matter: a sphere far off to the side
    // passes, while a point of radius 0 at the origin fails the strict test.
    const _sVector4d sphere{100.0f, -100.0f, 100.0f, 0.5f};
    const _sVector4d point{0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(camera.isVisible(&sphere));
    EXPECT_FALSE(camera.isVisible(&point));
}

}  // namespace
