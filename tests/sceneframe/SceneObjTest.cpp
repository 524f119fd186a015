// Scene objects over databases loaded through their manager: trees, the
// companions the renderer's tree hooks make, palettes of vertex-blended
// trees and their draw-phase copy, animation calls, sub-tree grafts and the
// tear-down that leaves the renderer's bone map and materials empty. No GL:
// without shader sources the shapes get no variants and nothing draws.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "anim/SceneObject.h"
#include "runtime/thread/ThreadPool.h"
#include "sceneframe/Batch.h"
#include "sceneframe/Model.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Model.h"
#include "src/scene/Node.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/Skeleton.h"
#include "src/system/System.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tools/writers/AnimFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tools/writers/SceneFixture.h"
#include "tools/writers/SkeletonFixture.h"
#include "tests/support/Wait.h"

namespace {

using KScene::Model;
using KScene::SceneDatabase;
using KScene::SceneObj;
namespace sk = skeletonfixture;

// A vertex-blended body of three bones (the skin on the first) and a racket
// of two bones, each with a plain shape; a third skeleton holds a hat.
sk::Scene bodyAndRacket() {
    sk::Scene scene;
    scene.name = "player";
    scene.shapes = {{"skin", true, {0.0f, 1.0f, 0.0f, 2.0f}},
                    {"racket", false, {0.0f, 0.0f, 0.0f, 0.5f}},
                    {"hat", false, {0.0f, 0.2f, 0.0f, 0.3f}}};
    sk::Skeleton body{"body", 3, {}};
    body.bones = {{"hip", -1, 0, 0}, {"spine", 0, 1, -1, sk::move(0, 1, 0)}, {"head", 1, 2, -1, sk::move(0, 1, 0)}};
    for (sk::Bone& b : body.bones) b.bind = b.local.getInverse();
    sk::Skeleton racket{"racket", 0, {}};
    racket.bones = {{"grip", -1, -1, 1}, {"face", 0, -1, 1, sk::move(1, 0, 0)}};
    sk::Skeleton costume{"costume", 0, {{"hat", -1, -1, 2}}};
    scene.skeletons = {body, racket, costume};
    return scene;
}

const char* headerName(const Model* m) {
    const _sSerial::_sShapeHeader* h = m->engineModel() != nullptr ? m->engineModel()->getShapeHeader() : nullptr;
    return h != nullptr ? h->name.getText() : "";
}

class SceneObjTest : public ::testing::Test {
protected:
    void SetUp() override {
        loadtest::startScene();
        _sSystem::pThreadPool = new quorin::ThreadPool();
        ASSERT_TRUE(_sSystem::pThreadPool->initialize(1));
        KScene::Scene::initialize(nullptr);
        SceneDatabase::initializeManager();
        KScene::Batch::initializeManager();
        SceneObj::initializeManager();
        pass.initialize(7);
        pass.beginPacketList();
    }
    void TearDown() override {
        SceneObj::terminateManager();
        KScene::Batch::terminateManager();
        SceneDatabase::terminateManager();
        pass.terminate();
        KScene::Scene::terminate();
        _sSystem::pThreadPool->terminate();
        delete _sSystem::pThreadPool;
        _sSystem::pThreadPool = nullptr;
        _sSerial::_sSceneDatabase::checkKill();
        _sScene::terminate();
    }

    SceneDatabase* load(_sSerial::_sSceneDatabase* scene) {
        files.push_back(scenefixture::writeScene(scene, "qfo", "player"));
        scene->unlink();
        scenefixture::Bytes& file = files.back();
        SceneDatabase* db = SceneDatabase::create(file.data(), unsigned(file.size()), true, false);
        EXPECT_TRUE(testsupport::waitUntil([&] {
            SceneDatabase::executeManager();
            return db->isInitialized() && db->database() != nullptr;
        }));
        return db;
    }

    // Without sources the hub builds no shader: nothing here needs GL.
    testsupport::ScopedEnv noKiv{"KIV_DIR", nullptr};
    _sSceneManager pass;
    std::vector<scenefixture::Bytes> files;
};

TEST_F(SceneObjTest, TwoSkeletonsOneBlendedPalettesAndModels) {
    SceneDatabase* db = load(sk::build(bodyAndRacket()));
    auto* obj = new SceneObj(&pass, db);
    // -1 for the counts: 32 animations, 1 blend row of 32 entries.
    EXPECT_EQ(obj->sceneObject()->_animationNumber, 32u);
    EXPECT_EQ(obj->sceneObject()->_blendRowNumber, 1u);
    EXPECT_EQ(obj->sceneObject()->_blendColumnNumber, 32u);
    ASSERT_EQ(obj->getTreeNumber(), 3);
    EXPECT_EQ(obj->getTree(3), nullptr);
    EXPECT_EQ(obj->getTree(-1), nullptr);
    EXPECT_EQ(obj->getRootNode(), obj->getTree(0)->getRoot());

    // Tree order, then each tree's node order.
    ASSERT_EQ(obj->getModelNumber(), 4);
    const char* names[] = {"skin", "racket", "racket", "hat"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(headerName(obj->getModel(i)), names[i]) << i;
    const Model* skin = obj->getModel(0);
    EXPECT_EQ(skin->flags & Model::MATRIX_PALETTE, Model::MATRIX_PALETTE);
    EXPECT_FLOAT_EQ(skin->spheres[0].radius, 2.0f);

    // b + 1 matrices, the identity last; trees without blending have none
    // and their models keep theirs.
    ASSERT_NE(obj->palette(0), nullptr);
    EXPECT_EQ(obj->paletteSize(0), 4);
    EXPECT_EQ(obj->palette(0)[3], _sSerial::_sMatrix34::unit);
    EXPECT_EQ(obj->palette(1), nullptr);
    EXPECT_EQ(obj->paletteSize(1), 0);
    EXPECT_EQ(skin->matrixPalette(), obj->palette(0));
    EXPECT_EQ(skin->paletteSize(), 4);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(obj->getModel(i)->matrixPalette(), nullptr);

    // The update writes the tree's matrices; the palette takes them only in
    // the draw phase, and queues every model into the pass.
    _sTree* body = obj->getTree(0);
    auto* spine = static_cast<_sSceneNode*>(body->getNodeByName("spine"));
    ASSERT_NE(spine, nullptr);
    const _sSerial::_sMatrix34 bent = sk::turn(0.5f, 0, 1, 0);
    spine->setLocalMatrix(&bent);
    obj->updateTree();
    ASSERT_NE(body->pVertexBlendMtx, nullptr);
    ASSERT_NE(body->pVertexBlendMtx[1], obj->palette(0)[1]);
    obj->executeInDrawPhase();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(obj->palette(0)[i], body->pVertexBlendMtx[i]) << i;
    EXPECT_EQ(obj->palette(0)[3], _sSerial::_sMatrix34::unit);
    EXPECT_EQ(pass.ulPacketNumber, 4u);

    // The root position of tree 0's placement reaches the models in the
    // draw phase.
    _sSerial::_sMatrix34 place = sk::move(3, 4, 5);
    obj->setWorldMatrix(&place);
    obj->updateTree();
    EXPECT_FLOAT_EQ(skin->rootPosition().x, 0.0f);
    obj->executeInDrawPhase();
    EXPECT_FLOAT_EQ(skin->rootPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(skin->rootPosition().z, 5.0f);

    SceneObj::destroy(obj);
    EXPECT_EQ(obj, nullptr);
    SceneDatabase::destroy(db);
}

TEST_F(SceneObjTest, AnimationsCountFromOne) {
    SceneDatabase* db = load(sk::build(bodyAndRacket()));
    SceneObj obj(&pass, db, 0, false, 4, 2, 8);
    EXPECT_EQ(obj.getTreeNumber(), 1);
    EXPECT_EQ(obj.sceneObject()->_animationNumber, 4u);
    EXPECT_EQ(obj.getAnimation(0), nullptr);
    EXPECT_EQ(obj.getAnimation(1), nullptr);
    EXPECT_EQ(obj.addResource(nullptr, 0, true, false), 0);

    vrl::AnimDatabase* clip = animfixture::build(animfixture::motion({"hip", "spine", "head"}, 30));
    ASSERT_NE(clip, nullptr);
    const int id = obj.addResource(clip, 0, true, false);
    EXPECT_EQ(id, 1);
    ASSERT_NE(obj.getAnimation(1), nullptr);
    EXPECT_EQ(obj.getAnimation(2), nullptr);
    EXPECT_EQ(obj.getAnimation(5), nullptr);

    // A negative mode plays as mode 0; a frame moves the skin's matrices.
    obj.startAnimation(-3, 0.0f);
    obj.update(0.0f);
    obj.executeInDrawPhase();
    const _sSerial::_sMatrix34 atStart = obj.palette(0)[2];
    obj.update(12.0f);
    obj.executeInDrawPhase();
    EXPECT_NE(obj.palette(0)[2], atStart);
    obj.stopAnimation();
    obj.destroyAnimation(id);
    EXPECT_EQ(obj.getAnimation(1), nullptr);
    clip->unlink();
    SceneDatabase::destroy(db);
}

TEST_F(SceneObjTest, ReplacedSubTreeSwapsTheModelList) {
    SceneDatabase* db = load(sk::build(bodyAndRacket()));
    SceneObj obj(&pass, db, 1);
    ASSERT_EQ(obj.getModelNumber(), 2);
    _sTree* tree = obj.getTree(0);
    auto* face = static_cast<_sSceneNode*>(tree->getNodeByName("face"));
    ASSERT_NE(face, nullptr);
    _sModel* old = static_cast<_sModelNode*>(static_cast<_sNode*>(face))->getModel();
    ASSERT_NE(Model::getFromQv(old), nullptr);

    _sSerial::_sSkeleton* costume = db->getSkeleton(2);
    obj.replaceSubTree(face, costume->bone.data[0], costume, 0);
    ASSERT_EQ(obj.getModelNumber(), 2);
    EXPECT_STREQ(headerName(obj.getModel(0)), "racket");
    EXPECT_STREQ(headerName(obj.getModel(1)), "hat");
    EXPECT_EQ(tree->getNodeByName("face"), nullptr);

    // Grafting under a node adds its models; an unknown tree does nothing.
    auto* grip = static_cast<_sSceneNode*>(tree->getNodeByName("grip"));
    obj.appendSubTree(grip, costume->bone.data[0], costume, 0);
    EXPECT_EQ(obj.getModelNumber(), 3);
    obj.appendSubTree(grip, costume->bone.data[0], costume, 4);
    EXPECT_EQ(obj.getModelNumber(), 3);
    // A root has no parent: nothing is replaced and its model stays.
    obj.replaceSubTree(grip, costume->bone.data[0], costume, 0);
    EXPECT_EQ(obj.getModelNumber(), 3);
    EXPECT_STREQ(headerName(obj.getModel(0)), "racket");
    SceneDatabase::destroy(db);
}

TEST_F(SceneObjTest, PerModelSettings) {
    _sSerial::_sSceneDatabase* scene = scenefixture::buildScene();
    // The root's "ReceiveSelfShadow" makes its model a self-shadow receiver.
    SceneDatabase* db = load(scene);
    SceneObj obj(&pass, db);
    ASSERT_EQ(obj.getModelNumber(), 1);
    Model* m = obj.getModel(0);
    EXPECT_EQ(m->getBatchNumber(), 2);
    EXPECT_TRUE(m->isOpaque(0));
    EXPECT_FALSE(m->isOpaque(1));
    obj.setLightId(2);
    obj.setShadowmapGroupId(1);
    EXPECT_EQ(m->lightId, 2);
    EXPECT_EQ(m->groupId, 1);
    obj.disableWorldTransform();
    EXPECT_TRUE(m->ownMatrix());
    obj.executeInDrawPhase();
    EXPECT_FALSE(m->ownMatrix());
    std::vector<KScene::Morphing*> morphs;
    obj.getMorphingArray(morphs);
    EXPECT_TRUE(morphs.empty());
    SceneDatabase::destroy(db);

    // Only casters and receivers of the self shadow join a group.
    SceneDatabase* bodies = load(sk::build(bodyAndRacket()));
    SceneObj plain(&pass, bodies, 1);
    plain.setShadowmapGroupId(3);
    EXPECT_EQ(plain.getModel(0)->groupId, -1);
    SceneDatabase::destroy(bodies);
}

// Scene objects and databases destroyed through their managers take every
// companion, bone record and material with them.
TEST_F(SceneObjTest, EverythingDestroyedLeavesNoBonesOrMaterials) {
    KScene::Scene& hub = *KScene::Scene::instance_;
    SceneDatabase* quad = load(scenefixture::buildScene());
    SceneDatabase* bodies = load(sk::build(bodyAndRacket()));
    EXPECT_EQ(hub.materialCount(), 2u);
    EXPECT_GT(hub.boneCount(), 0u);
    auto* a = new SceneObj(&pass, quad);
    auto* b = new SceneObj(&pass, bodies);
    a->addScene();
    b->addScene();
    // The quad's opaque and translucent shapes are two packets.
    KScene::Scene::executeInDrawPhase();
    EXPECT_EQ(pass.ulPacketNumber, 6u);
    // The queue was emptied: nothing more without a new addScene.
    KScene::Scene::executeInDrawPhase();
    EXPECT_EQ(pass.ulPacketNumber, 6u);
    SceneObj::destroy(a);
    SceneObj::destroy(b);
    SceneObj::executeManager();
    SceneObj::executeManager();
    SceneDatabase::destroy(quad);
    SceneDatabase::destroy(bodies);
    for (int i = 0; i < 3; ++i) SceneDatabase::executeManager();
    _sSerial::_sSceneDatabase::checkKill();
    EXPECT_EQ(hub.boneCount(), 0u);
    EXPECT_EQ(hub.materialCount(), 0u);
}

}  // namespace
