// The node and camera animators: the local matrix from translation,
// rotation and scale, mirrored roots and children, the sign of w, the blend
// steps, the quaternion of a rotation matrix, and the camera's eye, target,
// up, direction, field of view and view matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "anim/Animator.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/AnimFixture.h"

using namespace vrl;
using _sSerial::_sMatrix34;
using _sSerial::_sMatrix44;
using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;
using animfixture::Curve;

namespace {

// Nodes deleted directly, as their tree would.
struct NodeDeleter {
    void operator()(_sSceneNode* n) const { delete n; }
};
using NodePtr = std::unique_ptr<_sSceneNode, NodeDeleter>;

class Animators : public ::testing::Test {
protected:
    // The object system is started once for the suite, before any node or database is made.
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }

    void SetUp() override {
        // The first argument is the node's id, 0 for the root and 1 for the child; the filter test
        // relies on it as an index.
        root.reset(new _sSceneNode(0, nullptr, 9));
        child.reset(new _sSceneNode(1, nullptr, 9));
        // The link gives the child a parent. Mirroring treats nodes with and without a parent
        // differently, so the tests need one of each.
        root->addChild(child.get());
    }

    void TearDown() override {
        // The databases stay in the list until here because the animators hold pointers to
        // properties inside them.
        for (AnimDatabase* db : built) db->unlink();
    }

    AnimDatabase* database(const animfixture::Database& spec) {
        built.push_back(animfixture::build(spec));
        return built.back();
    }

    // A node property with these defaults and channels.
    SceneNodeProperty* property(_sVector3d t, _sQuaternion q, _sVector3d s, std::vector<Curve> curves = {},
                                bool hasAnim = true) {
        animfixture::Database spec;
        spec.nodes = {{"n", hasAnim, t, s, q, std::move(curves)}};
        // The pointer belongs to the database just built and is valid until TearDown unlinks it.
        return database(spec)->_sceneNodePropertyVector.data[0];
    }

    NodePtr root, child;
    std::vector<AnimDatabase*> built;
};

_sMatrix34 rows(std::initializer_list<std::initializer_list<float>> r) {
    _sMatrix34 m;
    int i = 0;
    for (const auto& row : r) {
        int j = 0;
        // Just the entries given are written, so callers pass three full rows of four.
        for (float v : row) m.m[i][j++] = v;
        ++i;
    }
    return m;
}

void expectNear(const _sMatrix34& a, const _sMatrix34& b, const char* what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-6f) << what << " [" << r << "][" << c << "]";
}

TEST_F(Animators, LocalMatrixScalesThenRotatesThenMoves) {
    TransformAnimator a(property({}, {}, {}), root.get());
    // This form takes its values from the caller, so the property's own defaults do not enter the
    // matrix. The scale of 2 lands in the first column and leaves the translation alone.
    a.update({1, 2, 3}, {0, 0, 0, 1}, {2, 1, 1}, false);
    EXPECT_EQ(root->mtxL, rows({{2, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}}));
    // Writing the local matrix also sets the node's matrix flag.
    EXPECT_NE(root->ulNodeFlags & _sNode::kFLAG_MATRIX, 0u);
    // A quarter turn about z: the scaled x axis becomes y; not normalised,
    // so a doubled quaternion scales by 4.
    const float h = std::sqrt(0.5f);
    // The columns are the scaled axes after the turn: x with length 2 becomes (0, 2, 0), and y
    // with length 3 becomes (-3, 0, 0). Scaling after the turn would swap the 2 and the 3.
    a.update({0, 0, 0}, {0, 0, h, h}, {2, 3, 1}, true);
    expectNear(root->mtxL, rows({{0, -3, 0, 0}, {2, 0, 0, 0}, {0, 0, 1, 0}}), "quarter turn");
    a.update({0, 0, 0}, {0, 0, 0, 2}, {1, 1, 1}, false);
    EXPECT_EQ(root->mtxL, rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}));
    // The diagonal is 1 minus twice the squares of the other two axes' parts. With x = 2 that is 1
    // - 2 * 4 = -7 for y and z, while the w of 2 above has nothing to multiply and leaves the
    // identity.
    a.update({0, 0, 0}, {2, 0, 0, 0}, {1, 1, 1}, false);
    EXPECT_EQ(root->mtxL, rows({{1, 0, 0, 0}, {0, -7, 0, 0}, {0, 0, -7, 0}}));
}

TEST_F(Animators, MirroredRootsTurnRoundAndWStaysNonNegative) {
    const struct {
        const char* what;
        bool onRoot, mirror;
        _sQuaternion rotation, want;
    } cases[] = {
        // Mirror: (0, 0, 0, -1); the half turn: (0, -1, 0, 0), w zero stays.
        {"mirrored root", true, true, {0, 0, 0, 1}, {0, -1, 0, 0}},
        // Mirror: w = -1, then all four negated.
        {"mirrored child", false, true, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"root", true, false, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"negative w", false, false, {0.1f, -0.2f, 0.3f, -0.5f}, {-0.1f, 0.2f, -0.3f, 0.5f}},
        // Mirrored (0.1, 0.2, -0.3, -0.9), turned (-z, w, x, -y) to (0.3,
        // -0.9, 0.1, -0.2), then negated.
        {"mirrored root, turned", true, true, {0.1f, 0.2f, 0.3f, 0.9f}, {-0.3f, 0.9f, -0.1f, 0.2f}},
    };
    for (const auto& c : cases) {
        _sSceneNode* node = c.onRoot ? root.get() : child.get();
        // The property is marked as not animated, so the rotation under test comes straight from
        // its defaults whatever the frame.
        TransformAnimator a(property({1, 2, 3}, c.rotation, {1, 1, 1}, {}, false), node);
        _sQuaternion q;
        // The steps run in a fixed order: mirroring negates z and w, a node without a parent is
        // then turned to (-z, w, x, -y), and last a negative w flips the four signs, which leaves
        // the rotation the same.
        a.calcQuaternion(q, 0.0f, c.mirror);
        EXPECT_EQ(q, c.want) << c.what;
        a.update(0.0f, c.mirror, nullptr);
        _sMatrix44 r;
        // The expected matrix is made from the wanted quaternion, so update() is held to the same
        // rotation that calcQuaternion returned.
        c.want.get(&r);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(node->mtxL.m[i][0], r.m[i][0]) << c.what;
        // The mirror negates z of the translation for the root and the child alike; the half turn
        // of the root does not touch the position.
        EXPECT_EQ(node->mtxL.m[2][3], c.mirror ? -3.0f : 3.0f) << c.what;
    }
    // The mirrored root's whole matrix: a half turn about y at (1, 2, -3).
    TransformAnimator a(property({1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}, {}, false), root.get());
    a.update(5.0f, true, nullptr);
    EXPECT_EQ(root->mtxL, rows({{-1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, -1, -3}}));
}

TEST_F(Animators, UpdateTakesTheFilterOffsetOfTheNodesId) {
    const _sVector3d offsets[2] = {{0, 0, 0}, {10, 20, 30}};
    // Offsets are indexed by node id and carry their count. The child has id 1 and takes (10, 20,
    // 30), added to the animated translation: 4 + 10, 2 + 20 and 3 + 30.
    const SkeletonFilter filter{offsets, 2};
    TransformAnimator a(property({1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}, {animfixture::ramp(5, 0.0f)}), child.get());
    a.update(4.0f, false, &filter);
    EXPECT_EQ(child->mtxL, rows({{1, 0, 0, 14}, {0, 1, 0, 22}, {0, 0, 1, 33}}));
    // Left out, the mirror and filter arguments mean neither, so the plain animated translation
    // returns.
    a.update(4.0f);
    EXPECT_EQ(child->mtxL, rows({{1, 0, 0, 4}, {0, 1, 0, 2}, {0, 0, 1, 3}}));
}

TEST_F(Animators, BlendStepsPullTheRunningValueByTheRate) {
    const float h = std::sqrt(0.5f);
    TransformAnimator a(property({4, 8, -2}, {0, 0, h, h}, {2, 2, 2}, {}, false), child.get());
    const _sVector3d start{0, 0, 0};
    const _sQuaternion startQ{0, 0, 0, 1};
    for (float rate : {0.0f, 1.0f, 0.25f}) {
        // The running values start afresh for each rate, because every step overwrites the value
        // it is given.
        _sVector3d t = start, s = start;
        _sQuaternion q = startQ;
        a.calcTranslation(t, 0.0f, rate, false, nullptr);
        a.calcScale(s, 0.0f, rate);
        a.calcQuaternion(q, 0.0f, rate, false);
        _sQuaternion want;
        // The property's rotation is the first argument and the running one the second, so the
        // rate is the weight of the property: 0 returns the running rotation and 1 the property's.
        want.setSlerp({0, 0, h, h}, startQ, rate);
        // With rate 0.25 and a target of 4 the running 0 becomes 4 + (0 - 4) * 0.75 = 1, a quarter
        // of the way. The test writes the same formula, so exact equality can be asked for.
        EXPECT_EQ(t, (_sVector3d{4, 8, -2} + (start - _sVector3d{4, 8, -2}) * (1.0f - rate))) << rate;
        EXPECT_EQ(s, (_sVector3d{2, 2, 2} + (start - _sVector3d{2, 2, 2}) * (1.0f - rate))) << rate;
        EXPECT_EQ(q, want) << rate;
    }
    // Rate 0 keeps, 1 takes, whatever the running value; the rotation is
    // taken on the shorter arc (the same rotation, either sign).
    _sVector3d t{7, 7, 7}, s{9, 9, 9};
    // This is the property's rotation with the opposite sign. Blending may return either sign, so
    // the checks below compare magnitudes and that z equals w.
    _sQuaternion q{0, 0, -h, -h};
    a.calcTranslation(t, 0.0f, 0.0f, true, nullptr);
    EXPECT_EQ(t, (_sVector3d{7, 7, 7}));
    a.calcTranslation(t, 0.0f, 1.0f, true, nullptr);
    a.calcScale(s, 0.0f, 1.0f);
    a.calcQuaternion(q, 0.0f, 1.0f, false);
    // The mirror flag was set for the translation, so its target is z = 2 instead of the
    // property's -2.
    EXPECT_EQ(t, (_sVector3d{4, 8, 2}));
    EXPECT_EQ(s, (_sVector3d{2, 2, 2}));
    EXPECT_NEAR(std::fabs(q.z), h, 1e-6f);
    EXPECT_NEAR(q.z, q.w, 1e-6f);
}

TEST_F(Animators, BlendRotationFollowsTheNodeWhenTheSettingAsksForIt) {
    const float h = std::sqrt(0.5f);
    TransformAnimator a(property({}, {0, 0, h, h}, {1, 1, 1}, {}, false), child.get());
    // The node's current matrix: a half turn about z.
    a.update({0, 0, 0}, {0, 0, 1, 0}, {1, 1, 1}, false);
    const float saved = Environment::_invSlerpEpsilon;
    // The setting is global. It is raised for the one blend and its reference, then put back
    // before the checks so that other tests see the saved value.
    Environment::_invSlerpEpsilon = 2.0f;
    _sQuaternion q{0, 0, 0, 1};
    a.calcQuaternion(q, 0.0f, 0.5f, false);
    _sQuaternion reference;
    // The reference is the rotation read back from the node's current matrix, which is what the
    // animator has to consult by itself in the call above.
    reference.set(child->mtxL);
    _sQuaternion want;
    SceneElementProperty::slerp(want, {0, 0, h, h}, {0, 0, 0, 1}, 0.5f, &reference);
    Environment::_invSlerpEpsilon = saved;
    EXPECT_EQ(q, want);
    // The longer arc, toward the node's half turn.
    EXPECT_LT(q.z, 0.0f);
}

TEST(QuaternionOfMatrix, EveryBranchGivesTheRotationBack) {
    const float h = std::sqrt(0.5f);
    const struct {
        const char* what;
        _sQuaternion q;
    } cases[] = {
        {"identity", {0, 0, 0, 1}},
        {"half turn about x (trace -1)", {1, 0, 0, 0}},
        {"half turn about y", {0, 1, 0, 0}},
        {"half turn about z", {0, 0, 1, 0}},
        {"quarter about z", {0, 0, h, h}},
        {"mostly about x", {0.8f, 0.2f, 0.4f, 0.4f}},
        {"mostly about y", {0.2f, -0.9f, 0.1f, 0.3843f}},
        {"mostly about z", {-0.1f, 0.3f, 0.9f, 0.3f}},
    };
    for (const auto& c : cases) {
        // Some of the listed quaternions are not quite of unit length, and the matrix form does
        // not normalise, so they are scaled first to make the round trip comparable.
        const float n = std::sqrt(c.q.x * c.q.x + c.q.y * c.q.y + c.q.z * c.q.z + c.q.w * c.q.w);
        const _sQuaternion u{c.q.x / n, c.q.y / n, c.q.z / n, c.q.w / n};
        _sMatrix44 r;
        u.get(&r);
        _sMatrix34 m;
        // The fourth column is filled with 7 to show that the translation part has no influence on
        // the rotation read back.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) m.m[i][j] = j < 3 ? r.m[i][j] : 7.0f;
        _sQuaternion back;
        EXPECT_EQ(&back.set(m), &back);
        // The same rotation: q or -q.
        const float sign = back.x * u.x + back.y * u.y + back.z * u.z + back.w * u.w < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(back.x, sign * u.x, 1e-5f) << c.what;
        EXPECT_NEAR(back.y, sign * u.y, 1e-5f) << c.what;
        EXPECT_NEAR(back.z, sign * u.z, 1e-5f) << c.what;
        EXPECT_NEAR(back.w, sign * u.w, 1e-5f) << c.what;
    }
    _sQuaternion q;
    EXPECT_EQ(q.set(_sMatrix34::unit), (_sQuaternion{0, 0, 0, 1}));
    EXPECT_EQ(q.set(rows({{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}})), (_sQuaternion{1, 0, 0, 0}));
}

class CameraAnimators : public Animators {
protected:
    void SetUp() override {
        Animators::SetUp();
        camera.fAspect = 1.5f;
        camera.fNear = 0.5f;
        camera.fFar = 200.0f;
        // The direction gets a value that no case computes, so a test can tell whether the
        // animator wrote it.
        camera.vDirection = {9, 9, 9};
    }

    CameraProperty* property(std::vector<Curve> curves, bool hasAnim = true) {
        animfixture::Database spec;
        animfixture::Camera c;
        c.name = "camera";
        c.hasAnim = hasAnim;
        c.position = {0, 0, 10};
        c.up = {0, 1, 0};
        c.target = {0, 0, 4};
        c.fovY = 0.8f;
        c.curves = std::move(curves);
        spec.cameras = {c};
        return database(spec)->_cameraPropertyVector.data[0];
    }

    // What the camera should hold for eye, target, up and field of view.
    void expectCamera(_sVector3d eye, _sVector3d target, _sVector3d up, float fov, const char* what) {
        EXPECT_EQ(camera.vEye, eye) << what;
        EXPECT_EQ(camera.vTarget, target) << what;
        EXPECT_EQ(camera.vUp, up) << what;
        // A second camera goes through the ordinary look-at and perspective calls. Both sides do
        // the same arithmetic on the same input, which is why the matrices are compared exactly.
        _sCamera want;
        want.vEye = eye;
        want.vTarget = target;
        want.vUp = up;
        want.setLookAt();
        want.setPerspective(fov, 1.5f, 0.5f, 200.0f);
        EXPECT_EQ(camera.mtxView, want.mtxView) << what;
        EXPECT_EQ(camera.mtxProj, want.mtxProj) << what;
        EXPECT_EQ(camera.fFovy, fov) << what;
        // The animator changes the field of view but has to leave the aspect and the clip
        // distances it read.
        EXPECT_EQ(camera.fAspect, 1.5f) << what;
        EXPECT_EQ(camera.fNear, 0.5f) << what;
        EXPECT_EQ(camera.fFar, 200.0f) << what;
    }

    _sCamera camera;
};

TEST_F(CameraAnimators, ChannelsAndDefaults) {
    const Curve ramp = animfixture::ramp(10, 0.0f);
    // The three ramps would move the eye by frame 3, but the property is marked as not animated,
    // so its defaults are used throughout.
    CameraAnimator still(property({ramp, ramp, ramp}, false), &camera);
    EXPECT_FALSE(still.hasAnim());
    still.update(3.0f);
    expectCamera({0, 0, 10}, {0, 0, 4}, {0, 1, 0}, 0.8f, "unanimated");
    EXPECT_EQ(camera.vDirection, (_sVector3d{0, 0, -1}));

    // Eye x, up z, target y and the field of view animated; no curve past
    // channel 9, and a short vector, mean the defaults.
    const Curve fov = animfixture::ramp(10, 0.5f, 0.125f);
    // The channels are eye 0 to 2, up 3 to 5, target 6 to 8 and field of view 9; an empty curve
    // means the default. At frame 4 the field of view is 0.5 + 4 * 0.125 = 1.
    CameraAnimator moving(property({ramp, {}, {}, {}, {}, ramp, {}, ramp, {}, fov}), &camera);
    EXPECT_TRUE(moving.hasAnim());
    moving.update(4.0f);
    expectCamera({4, 0, 10}, {0, 4, 4}, {0, 1, 4}, 1.0f, "animated");
    // The direction is target minus eye, (0, 4, 4) - (4, 0, 10) = (-4, 4, -6), divided by its
    // length, the root of 68.
    const float d = std::sqrt(16.0f + 16.0f + 36.0f);
    EXPECT_EQ(camera.vDirection, (_sVector3d{-4 / d, 4 / d, -6 / d}));

    CameraAnimator noFov(property({ramp}), &camera);
    noFov.update(2.0f);
    expectCamera({2, 0, 10}, {0, 0, 4}, {0, 1, 0}, 0.8f, "no field-of-view curve");
}

TEST_F(CameraAnimators, EyeOnTheTargetKeepsTheDirection) {
    // A ramp with step 0 holds 4, and on channel 2 it moves the eye from z = 10 onto the target at
    // z = 4.
    const Curve to4 = animfixture::ramp(10, 4.0f, 0.0f);
    CameraAnimator a(property({{}, {}, to4}), &camera);
    a.update(0.0f);
    EXPECT_EQ(camera.vEye, camera.vTarget);
    // Eye and target coincide, so their difference has no length to divide by, and the direction
    // from SetUp is left in place.
    EXPECT_EQ(camera.vDirection, (_sVector3d{9, 9, 9}));
}

}  // namespace
