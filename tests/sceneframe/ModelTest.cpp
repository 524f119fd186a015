// The renderer's model companion without GL: construction from a bone
// record, the draw-phase copies, bounding spheres, texture-list slots and
// the constant block each pass sets up (the batches have no shader variants
// here, so nothing is drawn).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sceneframe/Bone.h"
#include "sceneframe/Model.h"
#include "sceneframe/Scene.h"
#include "sceneframe/ShaderMain.h"
#include "src/scene/Model.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/ShapeHeader.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tools/writers/SceneFixture.h"

namespace {

using KScene::Model;
using _sSerial::_sMatrix34;
using _sSerial::_sMatrix44;

// Drives a Model from an engine model and a Bone, then checks its own state and the shader
// constants its passes write. The setup builds the scene database and hands the engine model the
// address of the `world` member, so a test moves the model by assigning to `world`. A typical test
// then builds a Bone, a Model over both, calls executeInDrawPhase to copy the engine state across,
// and runs a pass. Values set on the engine between draw phases stay invisible to the passes until
// that copy.
_sMatrix34 moved(float x, float y, float z) {
    _sMatrix34 m = _sMatrix34::unit;
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        loadtest::startScene();
        // The scene instance has to exist before the database can be added to it below.
        KScene::Scene::initialize(nullptr);
        db = scenefixture::buildScene();
        ASSERT_NE(db, nullptr);
        KScene::Scene::instance_->addDatabase(db);
        header = db->shapeHeader.data[0];
        engine.initialize(header);
        engine.entryWorldMatrix(&world);
    }
    void TearDown() override {
        // The database leaves the scene while the instance still exists, and is unlinked after the
        // scene has ended.
        KScene::Scene::instance_->removeDatabase(db);
        KScene::Scene::terminate();
        db->unlink();
        _sScene::terminate();
    }
    std::unique_ptr<KScene::Bone> bone(unsigned flags) {
        // The 0.5 is what shadowMapBias() returns, and it scales the shadow depth in
        // NormalPassConstants. The Model takes a raw pointer to this Bone, so tests keep the Bone
        // in a local declared before the Model.
        return std::make_unique<KScene::Bone>(header, flags, KScene::Scene::instance_, 0.5f, nullptr);
    }

    // Members are constructed before SetUp runs, so KIV_DIR is already overridden when the scene
    // is initialised.
    testsupport::ScopedEnv noKiv{"KIV_DIR", nullptr};
    _sSerial::_sSceneDatabase* db = nullptr;
    _sSerial::_sShapeHeader* header = nullptr;
    _sModel engine;
    // The ten units along negative z give the expected depths below, such as -11 under a view that
    // adds -1.
    _sMatrix34 world = moved(0, 0, -10);
    KScene::MainShaderConst constants;
};

TEST_F(ModelTest, WithoutABoneRecordNothingIsDrawn) {
    Model m(&engine, nullptr);
    EXPECT_EQ(m.getBatchNumber(), 0);
    EXPECT_EQ(m.getBatch(0), nullptr);
    EXPECT_FALSE(m.isOpaque(0));
    EXPECT_EQ(m.spheres.size(), 1u);
    EXPECT_EQ(m.lightId, 0);
    EXPECT_EQ(m.groupId, -1);
    // A marker value: if either pass got as far as writing its constants, the transform would no
    // longer be zero.
    constants.transform = _sMatrix44::zero;
    const float light[3] = {0, 1, 0}, eye[3] = {0, 0, 5};
    m.drawNormal(constants, _sMatrix44::unit, light, eye, nullptr, nullptr, 0, 4);
    m.drawSelfShadow(constants, _sMatrix44::unit, false);
    EXPECT_EQ(constants.transform, _sMatrix44::zero);
}

TEST_F(ModelTest, FromTheBoneRecord) {
    // The bone's flags show up unchanged in the model's flags, and later tests pick a pass's
    // behaviour through the same argument.
    std::unique_ptr<KScene::Bone> b = bone(0x40);
    Model m(&engine, b.get());
    EXPECT_EQ(m.getBatchNumber(), 2);
    EXPECT_TRUE(m.isOpaque(0));
    EXPECT_FALSE(m.isOpaque(1));
    EXPECT_EQ(m.flags, 0x40u);
    EXPECT_FLOAT_EQ(m.shadowMapBias(), 0.5f);
    EXPECT_FLOAT_EQ(m.spheres[0].radius, 1.5f);
    EXPECT_TRUE(m.spheres[0].moves);
    EXPECT_TRUE(m.ownMatrix());
    Model::setToQv(&engine, &m);
    EXPECT_EQ(Model::getFromQv(&engine), &m);
    EXPECT_EQ(Model::getFromQv(nullptr), nullptr);

    // A vertex-blended engine model is drawn with the palette.
    engine.ulModelFlags |= _sModel::kFLAG_VERTEX_BLEND;
    // The engine's blend flag is read at construction, so a second Model is built after setting
    // it. Its palette bit is added to the bone's flags and does not replace them.
    Model blended(&engine, b.get());
    EXPECT_EQ(blended.flags, 0x40u | Model::MATRIX_PALETTE);
}

// The caller owns what it puts in a slot: the earlier list comes back and is
// not destroyed (restoring a costume's textures destroys it once, there).
TEST_F(ModelTest, TextureListSlotsHandTheEarlierListBack) {
    std::unique_ptr<KScene::Bone> b = bone(0);
    Model m(&engine, b.get());
    // Two plain ints supply distinct addresses to stand for texture lists. This works because the
    // slots just store and compare the pointers; nothing here may dereference them.
    int storage[2];
    auto* first = reinterpret_cast<KScene::TexList*>(&storage[0]);
    auto* second = reinterpret_cast<KScene::TexList*>(&storage[1]);
    EXPECT_EQ(m.addTextureList(1, first), nullptr);
    EXPECT_EQ(m.textureList(1), first);
    EXPECT_EQ(m.addTextureList(1, second), first);
    EXPECT_EQ(m.addTextureList(1, nullptr), second);
    EXPECT_EQ(m.textureList(1), nullptr);
    // The model has two batches, so 2 and -1 fall just outside the slots. Both calls return null,
    // as an empty slot would, and slot 0 is read afterwards to show that nothing was stored there.
    EXPECT_EQ(m.addTextureList(2, first), nullptr);
    EXPECT_EQ(m.addTextureList(-1, first), nullptr);
    EXPECT_EQ(m.textureList(0), nullptr);
}

TEST_F(ModelTest, DrawPhaseCopiesWhatTheRenderReads) {
    std::unique_ptr<KScene::Bone> b = bone(0);
    Model m(&engine, b.get());
    engine.enableFilterColor(true);
    _sSerial::_sColor8 c;
    // As bytes over 255 these become 1.0, 0.2 (51 / 255) and 0.0.
    c.set(255, 51, 0, 0);
    engine.setFilterColor(c);
    engine.enableForcedAlpha(true);
    engine.setTransparency(0.6f);
    m.setRootPosition({1, 2, 3});
    m.spheres[0].local = {0, 1, 0};
    // Nothing changes until the draw phase.
    EXPECT_FLOAT_EQ(m.filterColour()[1], 1.0f);
    EXPECT_EQ(m.worldMatrix(), _sMatrix34::unit);
    m.executeInDrawPhase();
    EXPECT_FLOAT_EQ(m.filterColour()[0], 1.0f);
    EXPECT_FLOAT_EQ(m.filterColour()[1], 0.2f);
    EXPECT_FLOAT_EQ(m.filterColour()[2], 0.0f);
    // The tolerance is one step of an 8-bit alpha.
    EXPECT_NEAR(m.alpha(), 0.6f, 1.0f / 255.0f);
    EXPECT_EQ(m.worldMatrix(), world);
    EXPECT_FLOAT_EQ(m.rootPosition().y, 2.0f);

    // View-space centres: with the world matrix while the own matrix is on.
    const _sMatrix34 view = moved(0, 0, -1);
    // The local centre (0, 1, 0) goes to z = -10 by the world matrix and to -11 by the view, while
    // y stays 1.
    m.calcBoundingSphere(view);
    EXPECT_FLOAT_EQ(m.spheres[0].view.y, 1.0f);
    EXPECT_FLOAT_EQ(m.spheres[0].view.z, -11.0f);
    m.setApplyWorldTransform(false);
    // With the own matrix off, this new position must not count: using it would give -51, and the
    // view alone gives -1.
    world = moved(0, 0, -50);
    m.executeInDrawPhase();
    m.calcBoundingSphere(view);
    EXPECT_FLOAT_EQ(m.spheres[0].view.z, -1.0f);

    // At least one sphere: the first gives the sorting depth.
    EXPECT_EQ(m.createSphereArray(0), m.spheres.data());
    EXPECT_EQ(m.spheres.size(), 1u);
    m.createSphereArray(3);
    EXPECT_EQ(m.spheres.size(), 3u);
    EXPECT_FLOAT_EQ(m.spheres[2].radius, 0.0f);
}

TEST_F(ModelTest, HairDrawsWithoutItsWorldMatrixUntilTheDeformableIsOff) {
    // The hair behaviour below depends on this feature bit, so a scene without it should stop the
    // test here.
    ASSERT_NE(KScene::Scene::instance_->feature & KScene::Scene::FEATURE_HAIR, 0u);
    std::unique_ptr<KScene::Bone> hairBone = bone(KScene::Bone::HAIR);
    Model hair(&engine, hairBone.get());
    EXPECT_FALSE(hair.ownMatrix());
    hair.executeInDrawPhase();
    hair.calcBoundingSphere(_sMatrix34::unit);
    // The world matrix would have put the centre at -10.
    EXPECT_FLOAT_EQ(hair.spheres[0].view.z, 0.0f);
    // The switch is only a request until the next draw phase: ownMatrix() is still false straight
    // after the call and turns true after executeInDrawPhase.
    hair.setEnableDeformable(false);
    EXPECT_FALSE(hair.ownMatrix());
    hair.executeInDrawPhase();
    EXPECT_TRUE(hair.ownMatrix());
    hair.setEnableDeformable(true);
    hair.executeInDrawPhase();
    EXPECT_FALSE(hair.ownMatrix());

    // Not hair: both calls leave the model alone.
    std::unique_ptr<KScene::Bone> plainBone = bone(0);
    Model plain(&engine, plainBone.get());
    plain.setEnableDeformable(true);
    plain.resetDeformable();
    plain.executeInDrawPhase();
    EXPECT_TRUE(plain.ownMatrix());
}

TEST_F(ModelTest, NormalPassConstants) {
    std::unique_ptr<KScene::Bone> b = bone(0x40);
    Model m(&engine, b.get());
    // Turned a quarter about y and moved: light and eye go to model space.
    world = _sMatrix34{{{0, 0, 1, 2}, {0, 1, 0, 0}, {-1, 0, 0, 0}}};
    m.executeInDrawPhase();
    _sMatrix44 viewProj = _sMatrix44::unit;
    // Doubling x shows the order of the product: viewProj x world turns the x translation 2 into
    // 4, while world x viewProj would leave it at 2.
    viewProj.m[0][0] = 2;
    _sMatrix44 shadow = _sMatrix44::unit, shadowTex = _sMatrix44::unit;
    shadow.m[2][3] = 4;
    // The world matrix maps x' = z + 2 and z' = -x. Undoing it sends the eye (2, 0, 5) to (-5, 0,
    // 0). The light is a direction, so it ignores the translation: (0, 0, 2) becomes (-2, 0, 0),
    // then length 1.
    const float light[3] = {0, 0, 2}, eye[3] = {2, 0, 5};
    m.drawNormal(constants, viewProj, light, eye, &shadow, &shadowTex, 0, 2);
    EXPECT_FLOAT_EQ(constants.transform.m[0][3], 4.0f);
    EXPECT_FLOAT_EQ(constants.world.m[0][2], 1.0f);
    EXPECT_FLOAT_EQ(constants.world.m[3][3], 1.0f);
    // World z is model x; the light normalised.
    EXPECT_NEAR(constants.lightVec[0], -1.0f, 1e-6f);
    EXPECT_NEAR(constants.lightVec[2], 0.0f, 1e-6f);
    EXPECT_NEAR(constants.eyePos[0], -5.0f, 1e-6f);
    // A self-shadow receiver: texture x shadow x world, the depth row's last
    // element times the bias.
    EXPECT_FLOAT_EQ(constants.shadowTexMatrix.m[2][3], 4.0f);
    EXPECT_FLOAT_EQ(constants.depthVector.x, -1.0f);
    // The third row of shadow x world is (-1, 0, 0, 4). Its last element times the bias of 0.5
    // gives 2, and the x element stays unscaled.
    EXPECT_FLOAT_EQ(constants.depthVector.w, 2.0f);
    EXPECT_EQ(constants.matrixPallet, nullptr);

    // A planar-only receiver takes the texture matrix alone.
    std::unique_ptr<KScene::Bone> planarBone = bone(0x20);
    Model planar(&engine, planarBone.get());
    planar.setApplyWorldTransform(false);
    planar.executeInDrawPhase();
    // Draws the self-shadow receiver again first, so the constants hold its matrices and the
    // planar draw has to replace them.
    m.drawNormal(constants, viewProj, light, eye, &shadow, &shadowTex, 0, 2);
    planar.drawNormal(constants, viewProj, light, eye, &shadow, &shadowTex, 0, 2);
    EXPECT_EQ(constants.shadowTexMatrix, shadowTex);
    EXPECT_EQ(constants.world, _sMatrix44::unit);
    EXPECT_EQ(constants.transform, viewProj);
    // Without an own matrix the light is passed on as given, neither turned nor normalised, so its
    // length of 2 remains.
    EXPECT_FLOAT_EQ(constants.lightVec[2], 2.0f);
}

TEST_F(ModelTest, PlanarShadowProjectsOntoTheGround) {
    std::unique_ptr<KScene::Bone> b = bone(0x4);
    Model m(&engine, b.get());
    m.setApplyWorldTransform(false);
    m.setRootPosition({1, 2, 0});
    m.executeInDrawPhase();
    // Light at (1, 6, 3): d = (0, -4, -3), |d| = 5.
    constants.lightVec[0] = 1;
    constants.lightVec[1] = 6;
    constants.lightVec[2] = 3;
    // The projection slides a point along d until its height is 0, so the y column holds -d.x /
    // d.y = 0 and -d.z / d.y = -0.75. A point at height 4 lands 3 further along negative z. The 5
    // and 10 passed here come out as 1 and 2, divided by |d|.
    m.drawPlanarShadow(constants, _sMatrix44::unit, {5, 10, 0});
    EXPECT_FLOAT_EQ(constants.world.m[0][1], 0.0f);
    EXPECT_FLOAT_EQ(constants.world.m[1][1], 0.0f);
    EXPECT_FLOAT_EQ(constants.world.m[2][1], -0.75f);
    EXPECT_FLOAT_EQ(constants.planarShadowColor.x, 1.0f);
    EXPECT_FLOAT_EQ(constants.planarShadowColor.y, 2.0f);
    EXPECT_FLOAT_EQ(constants.planarShadowColor.w, 1.0f);
    // A light level with the root: that draw is skipped.
    constants.world = _sMatrix44::zero;
    // The root's y is also 2, so d.y is 0 and the slope above would divide by zero. The zeroed
    // world matrix shows that no constants were written.
    constants.lightVec[1] = 2;
    m.drawPlanarShadow(constants, _sMatrix44::unit, {5, 10, 0});
    EXPECT_EQ(constants.world, _sMatrix44::zero);
}

TEST_F(ModelTest, DepthOfFieldDepthIsViewDistanceOverRange) {
    std::unique_ptr<KScene::Bone> b = bone(0x8);
    Model m(&engine, b.get());
    m.executeInDrawPhase();
    // With a range of 20, depth is -z / 20 in view space. The model's z therefore gets the factor
    // -0.05 and the translation of -10 gives the constant 0.5. A point at model z = 2 has depth
    // -0.1 + 0.5 = 0.4, which is view z -8 over 20.
    m.drawDof(constants, _sMatrix44::unit, _sMatrix34::unit, 20.0f);
    // View z of the model's origin is -10: depth 0.5.
    EXPECT_FLOAT_EQ(constants.depthVector.z, -0.05f);
    EXPECT_FLOAT_EQ(constants.depthVector.w, 0.5f);
    EXPECT_FLOAT_EQ(constants.transform.m[2][3], -10.0f);
}

TEST_F(ModelTest, ZGreaterPutsTheNearerFirst) {
    Model near(&engine, nullptr), far(&engine, nullptr);
    // View space looks along negative z, so the nearer model has the greater z. The first sphere
    // alone is set, since it is the one that gives the sorting depth.
    near.spheres[0].view.z = -2;
    far.spheres[0].view.z = -9;
    EXPECT_TRUE(Model::ZGreater()(&near, &far));
    EXPECT_FALSE(Model::ZGreater()(&far, &near));
}

}  // namespace
