// The drawing resources and the 3D object: cameras built from camera
// resources (field of view, orthographic box, eye and target repair, roll,
// the default pass's shared camera), the wrappers' releases, the screen
// helpers, and the 3D object's node queries, UV sets and what Draw hands to
// its tree.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/SceneObject.h"
#include "effect/draw/VelkoraCameraResource.h"
#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "runtime/object/ClassObject.h"
#include "src/scene/GL/Render.h"
#include "src/scene/Model.h"
#include "src/scene/Tree.h"
#include "src/system/System.h"
#include "tests/effect/draw/DrawFixture.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/SkeletonFixture.h"

namespace {

class DrawResource : public drawtest::Pass {
protected:
    void SetUp() override {
        serialtest::startObjectSystem();
        drawtest::Pass::SetUp();
        enter(&other, 2);
        other.setViewport(0, 0, 640, 480);
    }

    VelkoraCameraResource* resource(uint8_t pass, bool perspective, float eyeZ = 360.0f) {
        auto* r = pelorin::createObject<VelkoraCameraResource>();
        r->_cameraID = pass;
        r->_position = {0.0f, 0.0f, eyeZ};
        r->_target = {0.0f, 0.0f, 0.0f};
        r->_upVector = {0.0f, 1.0f, 0.0f};
        r->_fFovY = 45.0f;
        r->_width = 640;
        r->_height = 480;
        r->_fNear = 2.0f;
        r->_fFar = 900.0f;
        r->_bPerspective = perspective;
        return r;
    }

    _sSceneManager other;
};

// Authored for the viewport: the resource's field of view; otherwise the
// one that makes the viewport's height cover z = 0 from the eye.
TEST_F(DrawResource, FieldOfViewFromTheResourceOrFromTheEyesDistance) {
    struct Case {
        uint32_t w, h;
        float fov;
    };
    for (Case c : {Case{640, 480, 0.785398f}, Case{1280, 720, 1.570796f}}) {
        other.setViewport(0, 0, c.w, c.h);
        HyCamera& camera = *new HyCamera(resource(2, true));
        ASSERT_NE(camera.camera, nullptr);
        ASSERT_NE(camera.camera, &engineCamera);
        EXPECT_NEAR(camera.camera->fFovy, c.fov, 1e-6) << c.w;
        EXPECT_FLOAT_EQ(camera.camera->fAspect, static_cast<float>(c.w) / static_cast<float>(c.h));
        EXPECT_EQ(camera.camera->fNear, 2.0f);
        EXPECT_EQ(camera.camera->fFar, 900.0f);
        // Eye to target, unit length.
        EXPECT_EQ(camera.camera->vDirection.z, -1.0f);
        camera.Destroy();
        HyContainer::DeleteAll();
        HyContainer::Init(512);
    }
}

// Orthographic: one world unit per pixel over the viewport.
TEST_F(DrawResource, AnOrthographicCameraCoversTheViewportOneUnitAPixel) {
    HyCamera& camera = *new HyCamera(resource(2, false));
    const _sSerial::_sMatrix44& p = camera.camera->mtxProj;
    EXPECT_FLOAT_EQ(p.m[0][0], 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(p.m[1][1], 2.0f / 480.0f);
    EXPECT_EQ(p.m[0][3], 0.0f);
    EXPECT_EQ(p.m[1][3], 0.0f);
    EXPECT_FLOAT_EQ(p.m[2][2], -2.0f / 898.0f);
    camera.Destroy();
}

TEST_F(DrawResource, ATargetOnTheEyeIsRepairedAndRollStartsFromTheYAxis) {
    HyCamera& camera = *new HyCamera(resource(2, true));
    const KfVector eye = {10.0f, 0.0f, 0.0f, 0.0f};
    camera.SetPosition(&eye);
    camera.SetTarget(&eye);
    KfVector t;
    camera.GetTarget(&t);
    const float length = std::sqrt(101.0f);
    EXPECT_FLOAT_EQ(t.x, 10.0f / length);
    EXPECT_EQ(t.y, 0.0f);
    EXPECT_FLOAT_EQ(t.z, -1.0f / length);
    EXPECT_EQ(t.w, 0.0f);
    EXPECT_EQ(camera.GetTarget()->x, t.x);

    // The stored direction is still the constructor's (0, 0, -1).
    struct Case {
        int32_t angle;
        float x, y, z;
    };
    for (Case c : {Case{16384, 1.0f, 0.0f, 0.0f}, Case{0, 0.0f, 1.0f, 0.0f}, Case{-16384, -1.0f, 0.0f, 0.0f}}) {
        camera.SetRoll(c.angle);
        KfVector up;
        camera.GetUpVector(&up);
        EXPECT_NEAR(up.x, c.x, 1e-6) << c.angle;
        EXPECT_NEAR(up.y, c.y, 1e-6) << c.angle;
        EXPECT_NEAR(up.z, c.z, 1e-6) << c.angle;
    }
    camera.SetRoll(1000);
    EXPECT_EQ(camera.GetRoll(), 0);
    camera.Destroy();
}

// A camera of the default pass shares the pass's engine camera and leaves
// it alive; another is released with its own; a pass without an
// environment is no obstacle.
TEST_F(DrawResource, DestroyingCamerasKeepsTheDefaultPasssEngineCamera) {
    auto* shared = new HyCamera(resource(kNumber, true));
    EXPECT_EQ(shared->camera, &engineCamera);
    env->registCamera("shared", shared);
    shared->Destroy();
    EXPECT_EQ(env->getCamera("shared"), nullptr);
    // An own camera shown on its pass: the pass lets go of it, back to
    // what the slots still hold.
    HyEnv* second = HyEnv::createHyEnv(&other, false);
    ASSERT_NE(second, nullptr);
    _sCamera kept;
    auto* stays = new HyCamera(&kept);
    second->SetCamera(stays);
    auto* own = new HyCamera(resource(2, true));
    second->registCamera("own", own);
    second->SetCameraByIndex(1);
    EXPECT_EQ(other.getAttachedCamera(), own->camera);
    own->Destroy();
    EXPECT_EQ(other.getAttachedCamera(), &kept);
    second->removeCamera(stays);
    delete stays;
    auto* nowhere = new HyCamera(resource(40, true));
    nowhere->Destroy();
    HyContainer::DeleteCheck();
    HyContainer::DeleteCheck();
    EXPECT_EQ(HyContainer::PendingCount(), 0u);
    engineCamera.setLookAt();  // still there
}

TEST_F(DrawResource, WrappersReleaseSafelyWithoutTheirObjects) {
    auto* motion = new HyMotion(nullptr);
    EXPECT_EQ(motion->GetMaxMotionFrame(), 0.0f);
    EXPECT_EQ(motion->Destroy(), 1);
    auto* model = new HyModel(nullptr, true);
    EXPECT_EQ(model->Destroy(), 1);
    auto* font = new HyDalventFont(nullptr);
    EXPECT_EQ(font->Destroy(), 1);
    auto* texture = new HyTexture(nullptr, 0);
    EXPECT_EQ(texture->Destroy(), 1);
    EXPECT_EQ(HyContainer::PendingCount(), 4u);
    HyMorphMotion morph;
    morph.SetFrame(5.0f);
    EXPECT_EQ(morph.GetFrame(), 0.0f);
}

TEST_F(DrawResource, TheScreenHelpers) {
    const uint32_t x = _sSystem::ulWindowSizeX, y = _sSystem::ulWindowSizeY;
    _sSystem::ulWindowSizeX = 800;
    _sSystem::ulWindowSizeY = 600;
    float a = 0, b = 0;
    HyScreen::GetCenter(&a, &b);
    EXPECT_EQ(a, 400.0f);
    EXPECT_EQ(b, 300.0f);
    EXPECT_EQ(HySystemGetDisplayWidth(), 800.0f);
    HyScreen::GetCenter2D(&a, &b);
    EXPECT_EQ(a, 0.5f);
    HyScreen::GetAspect2D(&a, &b);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);
    const KfVector far = {1e9f, 1e9f, 1e9f, 0.0f};
    EXPECT_EQ(HyScreen::CheckInnerSphere(nullptr, &far, 0.0f), 1);
    _sSystem::ulWindowSizeX = x;
    _sSystem::ulWindowSizeY = y;

    // Through the pass's projection (unit snapshot): clip x 0.5 lands at
    // three quarters of the 640-pixel viewport; z and w stay.
    IzMatrix m;
    IzMatrixUnit(&m);
    IzMatrixTranslateXYZ(&m, 0.5f, 0.0f, 0.0f);
    const KfVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
    KfVector out = {9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_EQ(HyScreen::CalculateProjection(&m, &origin, &out), 1);
    EXPECT_FLOAT_EQ(out.x, 480.0f);
    EXPECT_FLOAT_EQ(out.y, 240.0f);
    EXPECT_EQ(out.z, 9.0f);
    EXPECT_EQ(out.w, 9.0f);
    HyScreen::CalculateProjection(nullptr, &origin, &a, &b);
    EXPECT_FLOAT_EQ(a, 320.0f);
}

// ---- the 3D object ---------------------------------------------------------------------------------

class DrawObject : public drawtest::Pass {
protected:
    void SetUp() override {
        serialtest::startObjectSystem();
        drawtest::Pass::SetUp();
        skeletonfixture::Scene scene;
        scene.shapes = {{"body", false, {0, 0, 0, 1}}};
        scene.skeletons = {{"skeleton",
                            0,
                            {{"root", -1, -1, -1, skeletonfixture::move(1, 0, 0)},
                             {"arm", 0, -1, 0, skeletonfixture::move(0, 2, 0)},
                             {"hand", 1, -1, -1, skeletonfixture::move(0, 0, 3)}}}};
        db = skeletonfixture::build(scene);
        ASSERT_NE(db, nullptr);
        model = new HyModel(db, false);
        object = new HyObject3D(model, nullptr);
    }
    void TearDown() override {
        delete object;
        delete model;
        db->unlink();
        drawtest::Pass::TearDown();
    }

    _sModel* firstModel() const {
        _sTree* tree = object->sceneObject->_ppTree[0];
        return tree->modelTable.empty() ? nullptr : tree->modelTable.begin()->second->getModel();
    }

    _sSerial::_sSceneDatabase* db = nullptr;
    HyModel* model = nullptr;
    HyObject3D* object = nullptr;
};

// Node n's matrix is its chain of local matrices up to the root; an index
// at or past the count answers 0 and leaves the output alone.
TEST_F(DrawObject, NodeMatricesFollowTheParentChainAndStopAtTheCount) {
    ASSERT_EQ(object->GetNodeCount(), 3u);
    IzMatrix m;
    ASSERT_EQ(object->GetNodeMatrix(&m, 2), 1);
    EXPECT_EQ(m[3], 1.0f);
    EXPECT_EQ(m[7], 2.0f);
    EXPECT_EQ(m[11], 3.0f);
    EXPECT_EQ(m[15], 1.0f);

    IzMatrix unit;
    IzMatrixUnit(&unit);
    IzMatrix converted;
    ASSERT_EQ(object->GetNodeConverted(&converted, &unit, 2), 1);
    EXPECT_EQ(converted, m);
    const KfVector t = {10.0f, 0.0f, 0.0f, 0.0f};
    const KfVector s = {2.0f, 2.0f, 2.0f, 0.0f};
    ASSERT_EQ(object->GetNodeConverted(&converted, &t, nullptr, &s, 1), 1);
    EXPECT_EQ(converted[3], 12.0f);
    EXPECT_EQ(converted[7], 4.0f);

    IzMatrix untouched = unit;
    for (int n : {3, 100, -1}) {
        EXPECT_EQ(object->GetNodeMatrix(&untouched, n), 0) << n;
        EXPECT_EQ(object->GetNodeConverted(&untouched, &unit, n), 0) << n;
    }
    EXPECT_EQ(untouched, unit);

    HyObject3D empty(nullptr, nullptr);
    EXPECT_EQ(empty.GetNodeCount(), 0u);
    EXPECT_EQ(empty.GetNodeMatrix(&untouched, 0), 0);
    EXPECT_EQ(empty.GetTextureSurfaceNumber(), 0);
    EXPECT_EQ(empty.Draw(), 1);
}

TEST_F(DrawObject, OnlyUvSetsZeroAndOneExist) {
    object->SetUvOffset(1, 0.25f, 0.5f);
    object->AddUvOffset(0.25f, 0.0f, uint8_t{1});
    object->SetUvOffset(2, 0.5f, 0.5f);
    object->SetUvOffset(-1, 0.5f, 0.5f);
    float u = 9, v = 9;
    EXPECT_EQ(object->GetUvOffset(2, &u, &v), 0);
    EXPECT_EQ(u, 9.0f);
    EXPECT_EQ(object->GetUvOffset(&u, &v, uint8_t{1}), 1);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(v, 0.5f);
    object->GetUvOffset(0, &u, &v);
    EXPECT_EQ(u, 0.0f);
}

// Draw hands the top attribute to the tree: filter colour (clamped above,
// truncated), transparency up to byte 253, forced alpha, blend override,
// sort group, UV offsets and the placement.
TEST_F(DrawObject, DrawHandsTheAttributeToTheTree) {
    struct Case {
        HyColorReal color;
        uint32_t flags;
        uint32_t filter;        // 0: filter colour off
        float transparency;     // -1: not set
        bool forcedAlpha;
    };
    const Case cases[] = {
        {{1.2f, 0.5f, 0.0f, 1.0f}, 0x1, 0xFFFF7F00u, -1.0f, false},
        {{1.0f, 1.0f, 1.0f, 0.5f}, 0x10000000, 0x7FFFFFFFu, 127.0f / 255.0f, false},
        {{1.0f, 1.0f, 1.0f, 0.996f}, 0x1 | 0x8, 0xFDFFFFFFu, 253.0f / 255.0f, true},
        {{1.0f, 1.0f, 1.0f, 0.999f}, 0x1, 0xFEFFFFFFu, -1.0f, false},
        {{1.0f, 1.0f, 1.0f, 0.5f}, 0x8 | 0x08000000, 0, -1.0f, false},
        {{1.0f, 1.0f, 1.0f, 0.5f}, 0x4, 0, -1.0f, true},
    };
    for (const Case& c : cases) {
        _sModel* m = firstModel();
        ASSERT_NE(m, nullptr);
        m->setTransparency(0.75f);
        HyAttribute* a = env->PushAttribute();
        a->color = c.color;
        a->flags = c.flags;
        a->blendCode = 4;
        env->SetSortGroup(6);
        object->SetUvOffset(1, 0.5f, 0.25f);
        HyMatrixTranslateXYZ(0.0f, 0.0f, -5.0f);
        EXPECT_EQ(object->Draw(), 1);
        EXPECT_EQ(m->isEnableFilterColor(), c.filter != 0) << c.flags;
        if (c.filter != 0) {
            EXPECT_EQ(m->getFilterColor().getR(), static_cast<uint8_t>(c.filter >> 16)) << c.flags;
            EXPECT_EQ(m->getFilterColor().getG(), static_cast<uint8_t>(c.filter >> 8)) << c.flags;
            EXPECT_EQ(m->getFilterColor().getB(), static_cast<uint8_t>(c.filter)) << c.flags;
        }
        // The model keeps it as a byte.
        EXPECT_NEAR(m->getTransparency(), c.transparency < 0 ? 0.75f : c.transparency, 1.5f / 255.0f) << c.flags;
        EXPECT_EQ(m->isEnableForcedAlpha(), c.forcedAlpha) << c.flags;
        EXPECT_EQ(m->isEnableForcedBlendMode(), (c.flags & 0x4) != 0) << c.flags;
        if ((c.flags & 0x4) != 0) {
            EXPECT_EQ(m->getBlendFactorSrc(), 4u);
            EXPECT_EQ(m->getBlendFactorDst(), 1u);
        }
        EXPECT_EQ(m->getSortGroup(), 6u);
        EXPECT_EQ(m->getUVOffset(1).x, 0.5f);
        EXPECT_EQ(object->sceneObject->_ppTree[0]->mtxBase.m[2][3], -5.0f);
        env->PopAttribute();
        HyMatrixUnit();
    }
    // The model went to the pass.
    bool shapes = false;
    for (const drawtest::Packet& p : drawtest::packetsOf(&pass)) shapes = shapes || p.kind == scenePacket::kKIND_SHAPE;
    EXPECT_TRUE(shapes);
}

}  // namespace
