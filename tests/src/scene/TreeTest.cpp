// Node trees built from skeleton files: ids and links, names (duplicates
// too), world and skinning matrices, spheres, hidden and culled models,
// grafting, replacing and removing subtrees, copies between trees, the
// hooks, and bone data that lies.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "runtime/object/Serializer.h"
#include "src/scene/Tree.h"
#include "src/serial/Bone.h"
#include "src/serial/Skeleton.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/PacketQueue.h"
#include "tools/writers/SkeletonFixture.h"

using namespace _sSerial;
using skeletonfixture::Bone;
using skeletonfixture::move;
using skeletonfixture::Scene;
using skeletonfixture::Skeleton;
using skeletonfixture::turn;

namespace {

// These are positions in the list shapes() returns, so the two must stay in the same order. A bone
// with -1 in this place has no shape.
constexpr int kBox = 0, kSkin = 1, kOffset = 2, kSmall = 3;

// Shapes: a unit box, a skin (sphere (0, 1, 0) radius 2), a sphere off the
// centre, a small one.
std::vector<skeletonfixture::Shape> shapes() {
    // An entry holds the name, whether the shape is skinned, and the sphere as centre x, y, z and
    // radius.
    return {{"box", false, {0, 0, 0, 1}},
            {"skin", true, {0, 1, 0, 2}},
            {"offset", false, {1, 0, 0, 1}},
            {"small", false, {0, 0, 0, 0.5f}}};
}

// root (skinned, blend 0) - spine (blend 1) - head (box, blend 2), armL
// (box) - handL (box), armR (box); and the skeleton "tail" to graft:
// t0 (box) - t1 - t3, t2 (skinned, blend 1) - t4; it counts 5 blend bones;
// and "stub": s0 (skinned, blend 0) - s1 (box), with 1 blend bone.
Scene body() {
    // Tests pick these skeletons by position: 0 is body, 1 is tail, 2 is stub. A bone's parent is
    // a position in its own skeleton's list and its matrix is relative to that parent, so
    // reordering bones changes both the tree and the node ids expected below.
    Scene scene;
    scene.shapes = shapes();
    scene.skeletons = {
        {"body",
         3,
         {{"root", -1, 0, kSkin},
          {"spine", 0, 1, -1, move(0, 1, 0)},
          {"head", 1, 2, kBox, move(0, 1, 0)},
          {"armL", 1, -1, kBox, move(-1, 0, 0)},
          {"handL", 3, -1, kBox, move(-1, 0, 0)},
          {"armR", 1, -1, kBox, move(1, 0, 0)}}},
        {"tail",
         5,
         {{"t0", -1, -1, kBox},
          {"t1", 0, -1, -1, move(0, -1, 0)},
          {"t2", 0, 1, kSkin},
          {"t3", 1},
          {"t4", 2, -1, kBox}}},
        {"stub", 1, {{"s0", -1, 0, kSkin}, {"s1", 0, -1, kBox}}},
    };
    return scene;
}

// The hooks are plain function pointers without a context argument, so what they see goes into
// static fields. These outlive a test, and a test that counts calls sets them back to zero first.
struct TreeHooks {
    static inline int posts = 0, pres = 0;
    static inline _sTree* last = nullptr;
    static void post(_sTree* t) {
        ++posts;
        last = t;
    }
    static void pre(_sTree* t) {
        ++pres;
        last = t;
    }
};

// Google Test builds a new fixture object for each test, so serializer, db and manager start
// afresh. The static tree pointer and the hooks on _sTree do not, and have to be put back by hand.
class SceneTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }

    void SetUp() override { manager.createPacketList(64); }
    // Runs after the test body has returned, when the trees local to it are already destroyed.
    // That is why a pre-destroy hook still sees them go, and why the database is unlinked last.
    // The hooks are cleared here so that they do not fire in the next test.
    void TearDown() override {
        testsupport::clearPackets(manager);
        manager.destroyPacketList();
        _sTree::_fpPostInitialize = nullptr;
        _sTree::_fpPreDestroy = nullptr;
        if (db != nullptr) db->unlink();
    }

    // The scene as its file gives it.
    _sSceneDatabase* load(const Scene& scene) {
        // Lets a test load twice: the fixture gives up its link to the earlier database before db
        // is overwritten.
        if (db != nullptr) db->unlink();
        db = skeletonfixture::load(scene, serializer);
        // An ASSERT cannot be used here, because it returns without a value and this function has
        // to return a pointer.
        EXPECT_NE(db, nullptr);
        return db;
    }

    _sSkeleton* skeleton(int i) const { return db->getSkeleton(i); }
    _sBone* bone(int s, const char* name) const { return db->getSkeleton(s)->getBoneByName(name); }

    // The cast is unchecked. It holds because the nodes these trees create are at least scene
    // nodes.
    static _sSceneNode* sceneNode(_sNode* n) { return static_cast<_sSceneNode*>(n); }
    static _sSceneNode* named(const _sTree& t, const char* name) { return sceneNode(t.getNodeByName(name)); }
    // The translation is the fourth column of the three rows, so rotation is ignored by
    // comparisons made through this.
    static _sVector3d where(const _sMatrix34* m) { return {m->m[0][3], m->m[1][3], m->m[2][3]}; }

    // Turns queued models back into node names by looking for each pointer in the id table of the
    // current tree. The result keeps the order of the queue, and a model the tree does not own
    // adds no name. The static tree must point at a live tree before the call.
    static std::vector<std::string> names(const std::vector<_sModel*>& models) {
        std::vector<std::string> out;
        for (const _sModel* m : models) {
            for (const auto& [id, node] : tree->modelTable)
                if (node->pModel == m) out.push_back(node->getName());
        }
        return out;
    }
    // Follows the first-child link and then the sibling chain, so the order of the names is the
    // order of the links.
    static std::vector<std::string> children(_sNode* n) {
        std::vector<std::string> out;
        for (_sNode* k = n->getChild(); k != nullptr; k = k->getSibling()) out.push_back(k->getName());
        return out;
    }

    pelorin::Serializer serializer;
    _sSceneDatabase* db = nullptr;
    _sSceneManager manager;
    // Static because names() is static. It borrows a tree that lives on the stack of a test, which
    // sets it back to null at its end.
    static inline _sTree* tree = nullptr;
};

TEST_F(SceneTree, OneNodePerBoneWithTheBoneIndexAsIdLinkedByParentIndex) {
    load(body());
    TreeHooks::posts = 0;
    _sTree::_fpPostInitialize = &TreeHooks::post;
    _sTree t;
    tree = &t;
    // Without a skeleton argument the first one in the database is built, here body.
    t.initialize(&manager, db);
    EXPECT_EQ(TreeHooks::posts, 1);
    EXPECT_EQ(TreeHooks::last, &t);
    EXPECT_EQ(t.pSceneManager, &manager);
    EXPECT_EQ(t.pSceneDatabase, db);
    EXPECT_EQ(t.ulNodeNumber, 6u);

    const char* boneNames[] = {"root", "spine", "head", "armL", "handL", "armR"};
    // Bits add up by kind: 3 for a bone without a shape, 7 with a plain shape, 15 with a skinned
    // one. The counts by type further down follow from this: root has the bits of all three kinds,
    // so it is counted as node, model and skinned model.
    const uint32_t masks[] = {15, 3, 7, 7, 7, 7};
    for (uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(boneNames[i]);
        _sNode* n = t.getNode(i);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->ulNodeID, i);
        EXPECT_STREQ(n->getName(), boneNames[i]);
        EXPECT_EQ(n->ulTypeMask, masks[i]);
        EXPECT_EQ(n->ulNodeFlags, 9u);
        EXPECT_EQ(sceneNode(n)->pBone, bone(0, boneNames[i]));
        EXPECT_EQ(t.getNodeByName(boneNames[i]), n);
    }
    EXPECT_EQ(t.pRoot, t.getNode(0));
    EXPECT_EQ(children(t.pRoot), (std::vector<std::string>{"spine"}));
    EXPECT_EQ(children(t.getNode(1)), (std::vector<std::string>{"head", "armL", "armR"}));
    EXPECT_EQ(children(t.getNode(3)), (std::vector<std::string>{"handL"}));
    EXPECT_EQ(t.getNodeNumber(_sNode::kTYPE_NODE), 6u);
    EXPECT_EQ(t.getNodeNumber(_sNode::kTYPE_MODEL_NODE), 5u);
    EXPECT_EQ(t.getNodeNumber(_sNode::kTYPE_VBMODEL_NODE), 1u);
    EXPECT_EQ(t.modelTable.size(), 5u);
    // Ids run from 0 to 5, so 6 is the first one past the end; the lookups answer null instead of
    // failing.
    EXPECT_EQ(t.getNodeWorldMatrix(6), nullptr);
    EXPECT_EQ(t.getNodeLocalMatrix(6), nullptr);
    EXPECT_EQ(t.getNode(6), nullptr);

    // World matrices down the chain, and from the base matrix.
    EXPECT_EQ(where(t.getNodeLocalMatrix(4)), (_sVector3d{-1, 0, 0}));
    // The translations add up along the parents: spine (0, 1, 0), armL (-1, 0, 0) and handL (-1,
    // 0, 0) give (-2, 1, 0). No update was called yet, so initialize has already worked out the
    // world matrices.
    EXPECT_EQ(where(t.getNodeWorldMatrix(4)), (_sVector3d{-2, 1, 0}));
    EXPECT_EQ(where(t.getNodeWorldMatrix(2)), (_sVector3d{0, 2, 0}));
    // The base matrix takes effect at the next update. It moves handL from x = -2 to x = 8.
    t.mtxBase = move(10, 0, 0);
    t.update();
    EXPECT_EQ(where(t.getNodeWorldMatrix(4)), (_sVector3d{8, 1, 0}));

    // One skinning array of the skeleton's size, shared by the skinned
    // models and filled by the update: bind poses are the identity here.
    ASSERT_NE(t.pVertexBlendMtx, nullptr);
    EXPECT_EQ(t.ulVertexBlendMtxNumber, 3u);
    // The cast relies on root having been built from a skinned shape, which its mask of 15
    // confirmed above.
    auto* skin = static_cast<_sVBModelNode*>(t.pRoot)->getVertexBlendModel();
    EXPECT_EQ(skin->getVertexBlendMtxList(), t.pVertexBlendMtx);
    EXPECT_EQ(skin->getVertexBlendMtxNumber(), 3u);
    // The base offset does not show up in the skinning matrices: after the move head stands at
    // (10, 2, 0) in the world, yet its entry, number 2, stays (0, 2, 0).
    EXPECT_EQ(t.pVertexBlendMtx[0], _sMatrix34::unit);
    EXPECT_EQ(t.pVertexBlendMtx[2], move(0, 2, 0));

    tree = nullptr;
}

TEST_F(SceneTree, TheHooksSeeEachBuildAndTheDestructionOnce) {
    load(body());
    TreeHooks::posts = TreeHooks::pres = 0;
    _sTree::_fpPostInitialize = &TreeHooks::post;
    _sTree::_fpPreDestroy = &TreeHooks::pre;
    {
        // The inner block ends the tree's life before the last two checks, so that the
        // destructor's hook call can be counted.
        _sTree t;
        t.initialize(&manager, db, skeleton(0));
        EXPECT_EQ(TreeHooks::posts, 1);
        // Built again: the old nodes go, no destruction is reported.
        t.initialize(&manager, db, skeleton(1));
        EXPECT_EQ(TreeHooks::posts, 2);
        EXPECT_EQ(TreeHooks::pres, 0);
        EXPECT_EQ(t.getNodeNumber(_sNode::kTYPE_NODE), 5u);
        EXPECT_EQ(t.getNodeByName("root"), nullptr);
        EXPECT_STREQ(t.pRoot->getName(), "t0");
        // The size comes from the count the skeleton declares, 5, and not from the indices in use:
        // t2 is the one bone of tail with a blend index, and it is 1.
        EXPECT_EQ(t.ulVertexBlendMtxNumber, 5u);
    }
    EXPECT_EQ(TreeHooks::pres, 1);
    EXPECT_EQ(TreeHooks::posts, 2);
}

TEST_F(SceneTree, ASkeletonWithoutBonesLeavesTheTreeEmptyAndCallsNoHook) {
    Scene scene;
    // The skeleton declares 4 blend matrices but has no bones, so the check for a null array below
    // shows that nothing is allocated on the strength of the count alone.
    scene.skeletons = {{"empty", 4, {}}};
    load(scene);
    TreeHooks::posts = 0;
    _sTree::_fpPostInitialize = &TreeHooks::post;
    _sTree t;
    t.initialize(&manager, db);
    EXPECT_EQ(TreeHooks::posts, 0);
    EXPECT_EQ(t.pRoot, nullptr);
    EXPECT_EQ(t.pVertexBlendMtx, nullptr);
    EXPECT_EQ(t.getNodeNumber(_sNode::kTYPE_NODE), 0u);
    // Both calls have to cope with a null root, since initialize gives no sign that nothing was
    // built.
    t.update();
    t.addScene();
    EXPECT_TRUE(testsupport::queuedModels(manager).empty());
}

TEST_F(SceneTree, ADuplicateNameIsFoundOnlyByOccurrenceAndRenamingMovesTheEntry) {
    Scene scene;
    scene.shapes = shapes();
    scene.skeletons = {{"hands", 0, {{"root"}, {"hand", 0, -1, kBox}, {"hand", 0, -1, kBox}, {"finger", 2}}},
                       {"donor", 0, {{"thumb", -1, -1, kOffset}}}};
    load(scene);
    _sTree t;
    t.initialize(&manager, db);
    // A plain lookup answers null when two nodes share the name, so it never picks one of them
    // silently. With an occurrence number, counted from 0 in id order, each can be reached.
    EXPECT_EQ(t.getNodeByName("hand"), nullptr);
    EXPECT_EQ(t.getNodeByName("hand", 0), t.getNode(1));
    EXPECT_EQ(t.getNodeByName("hand", 1), t.getNode(2));
    EXPECT_EQ(t.getNodeByName("hand", 2), nullptr);
    EXPECT_EQ(t.getNodeByName("nobody"), nullptr);
    EXPECT_EQ(t.getNodeByName(nullptr), nullptr);

    _sNode* second = t.getNode(2);
    // Giving the node another bone changes its name entry and its shape, while id and place in the
    // tree stay. One "hand" is left afterwards, so the plain lookup that failed above now finds
    // node 1.
    t.setNodeBone(second, bone(1, "thumb"));
    EXPECT_EQ(t.getNodeByName("hand"), t.getNode(1));
    EXPECT_EQ(t.getNodeByName("thumb"), second);
    EXPECT_EQ(sceneNode(second)->pBone, bone(1, "thumb"));
    EXPECT_EQ(static_cast<_sModelNode*>(second)->pModel->getShapeHeader(), db->getShapeHeader(kOffset));
    // Still drawn, in id order.
    t.addScene();
    tree = &t;
    EXPECT_EQ(names(testsupport::queuedModels(manager)), (std::vector<std::string>{"hand", "thumb"}));
    tree = nullptr;
}

// Models in front of a camera at (0, 0, 5) looking at the origin, one
// behind it, one past its far plane, one hidden, one switched off.
TEST_F(SceneTree, HiddenSwitchedOffAndCulledModelsAreNotQueued) {
    // The far plane lies at z = 5 - 100 = -95. The model at z = -96 with radius 0.5 reaches to
    // -95.5 and is wholly past it; the box with radius 1 would reach to -95 and just touch the
    // plane, which is why the small shape is used.
    Scene scene;
    scene.shapes = shapes();
    scene.skeletons = {{"stage",
                        0,
                        {{"root"},
                         {"front", 0, -1, kBox},
                         {"behind", 0, -1, kBox, move(0, 0, 10)},
                         {"hidden", 0, -1, kBox},
                         {"off", 0, -1, kBox},
                         {"far", 0, -1, kSmall, move(0, 0, -96)}}}};
    load(scene);
    _sCamera camera;
    camera.vEye = {0, 0, 5};
    camera.vUp = {0, 1, 0};
    // Called once eye and up vector are set, since the view is worked out from them.
    camera.setLookAt();
    camera.setPerspective(1.5707964f, 1.0f, 1.0f, 100.0f);
    manager.attachCamera(&camera);
    _sTree t;
    tree = &t;
    t.initialize(&manager, db);
    // Two separate switches are tested: a flag on the node, and the draw setting of the model
    // node. Either one keeps the model out of the queue.
    named(t, "hidden")->ulNodeFlags |= _sNode::kFLAG_HIDE;
    static_cast<_sModelNode*>(t.getNodeByName("off"))->bDraw = false;

    t.update();
    t.addScene();
    // An attached camera alone culls nothing; until culling is enabled on the tree, the models
    // behind the eye and past the far plane are queued too.
    EXPECT_EQ(names(testsupport::queuedModels(manager)), (std::vector<std::string>{"front", "behind", "far"}));
    for (_sModel* m : testsupport::queuedModels(manager)) EXPECT_TRUE(m->ulModelFlags & _sModel::kFLAG_QUEUED);

    // Without this the packets of the first pass would still be listed along with those of the
    // second.
    testsupport::clearPackets(manager);
    t.setEnableCulling(true);
    EXPECT_EQ(t.ulTreeFlags, _sTree::kFLAG_CULLING);
    t.update();
    t.addScene();
    EXPECT_EQ(names(testsupport::queuedModels(manager)), (std::vector<std::string>{"front"}));

    // Another pass takes the models; the tree's own pass camera culls them.
    _sSceneManager other;
    // This manager has no camera attached. That front alone arrives in it shows that the culling
    // uses the manager given to initialize.
    other.createPacketList(4);
    t.addScene(&other);
    EXPECT_EQ(names(testsupport::queuedModels(other)), (std::vector<std::string>{"front"}));
    other.destroyPacketList();
    t.setEnableCulling(false);
    EXPECT_EQ(t.ulTreeFlags, 0u);
    tree = nullptr;
}

TEST_F(SceneTree, SpheresFollowTheWorldMatricesDoubleForSkinsAndLeaveHiddenChildrenOut) {
    Scene scene;
    scene.shapes = shapes();
    scene.skeletons = {{"spheres",
                        0,
                        {{"root"},
                         {"a", 0, -1, kOffset, turn(1.5707964f, 2, 0, 0)},
                         {"b", 0, -1, kBox, move(-2, 0, 0)},
                         {"c", 0, -1, kBox, move(0, 10, 0)},
                         {"skin", -1, -1, kSkin, move(0, 0, 3)}}}};
    load(scene);
    _sTree t;
    t.initialize(&manager, db);
    // The turn takes the sphere's centre (1, 0, 0) to (0, 1, 0), and the move by 2 along x then
    // gives (2, 1, 0). The radius stays 1. The tolerance is for the rounding in the rotation; b is
    // only moved and can be compared exactly.
    const _sVector4d& a = named(t, "a")->vBSphere;
    EXPECT_NEAR(a.x, 2.0f, 1e-6f);
    EXPECT_NEAR(a.y, 1.0f, 1e-6f);
    EXPECT_EQ(a.w, 1.0f);
    EXPECT_EQ(named(t, "b")->vBSphere, (_sVector4d{-2, 0, 0, 1}));
    // The root has no model: its sphere is its children's.
    const _sVector4d all = sceneNode(t.pRoot)->vBSphere;
    // Merging a and b gives centre (0, 0.5, 0) and radius (4.12 + 2) / 2 = 3.06. With c, the span
    // in y runs from -2.56 to 11, so the centre is at about 4.22 and the radius is about 6.78.
    EXPECT_NEAR(all.y, 4.2f, 0.1f);
    EXPECT_GT(all.w, 6.0f);

    named(t, "c")->ulNodeFlags |= _sNode::kFLAG_HIDE;
    t.update();
    // A copy, because mergeBSphere writes its result into the first argument. Merging in the order
    // of the children allows an exact comparison with the root's sphere.
    _sVector4d ab = named(t, "a")->vBSphere;
    _sSceneNode::mergeBSphere(&ab, &named(t, "b")->vBSphere);
    EXPECT_EQ(sceneNode(t.pRoot)->vBSphere, ab);

    // A parentless later bone is never updated: its sphere stays none. Built
    // alone, a skinned model's sphere is twice its shape's.
    EXPECT_EQ(named(t, "skin")->vBSphere, _sVector4d::zero);
    Scene alone;
    alone.shapes = shapes();
    alone.skeletons = {{"skin", 1, {{"skin", -1, 0, kSkin, move(0, 0, 3)}}}};
    load(alone);
    _sTree s;
    s.initialize(&manager, db);
    // The centre (0, 1, 0) moves by 3 along z, and the shape's radius 2 becomes 4.
    EXPECT_EQ(sceneNode(s.pRoot)->vBSphere, (_sVector4d{0, 1, 3, 4}));
}

TEST_F(SceneTree, AppendBoneGraftsLevelsAlongFirstChildrenAndSharesTheSkinningArray) {
    load(body());
    _sTree t;
    tree = &t;
    t.initialize(&manager, db, skeleton(0));
    // Node 5 is armR. The grafted nodes take the next free ids, row by row: t0 is 6, then t1 and
    // t2 are 7 and 8, then t3 is 9.
    t.appendBone(5u, bone(1, "t0"), skeleton(1));

    _sNode* t0 = t.getNodeByName("t0");
    ASSERT_NE(t0, nullptr);
    EXPECT_EQ(t0->getParent(), t.getNodeByName("armR"));
    EXPECT_EQ(children(t0), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(children(t.getNodeByName("t1")), (std::vector<std::string>{"t3"}));
    // t4 hangs under the second bone of its row: not grafted.
    EXPECT_EQ(t.getNodeByName("t4"), nullptr);
    EXPECT_TRUE(children(t.getNodeByName("t2")).empty());
    const char* grafted[] = {"t0", "t1", "t2", "t3"};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(t.getNodeByName(grafted[i])->ulNodeID, 6 + i);
    EXPECT_EQ(t.ulNodeNumber, 10u);

    // The grafted skin points into the tree's array, no further than it.
    auto* skin = static_cast<_sVBModelNode*>(t.getNodeByName("t2"))->getVertexBlendModel();
    EXPECT_EQ(skin->getVertexBlendMtxList(), t.pVertexBlendMtx);
    // Tail declares 5 matrices, but the array was made for body and keeps its 3. The blend index
    // of t2 is 1, so it still falls inside.
    EXPECT_EQ(skin->getVertexBlendMtxNumber(), 3u);
    t.update();
    // No offset of its own: t0 sits where armR does, at (0, 1, 0) + (1, 0, 0).
    EXPECT_EQ(where(t.getNodeWorldMatrix(6)), (_sVector3d{1, 1, 0}));
    t.addScene();
    EXPECT_EQ(names(testsupport::queuedModels(manager)),
              (std::vector<std::string>{"root", "head", "armL", "handL", "armR", "t0", "t2"}));

    // The first bone's own siblings stay behind: t1 brings t3, not t2.
    _sSceneNode* head = named(t, "head");
    // From here on two nodes are called t1 and two t3, so a plain lookup of those names would give
    // null. The checks go through head's child links instead.
    t.appendBone(head, bone(1, "t1"), skeleton(1));
    EXPECT_EQ(children(head), (std::vector<std::string>{"t1"}));
    EXPECT_EQ(children(head->getChild()), (std::vector<std::string>{"t3"}));
    EXPECT_EQ(t.ulNodeNumber, 12u);
    tree = nullptr;
}

TEST_F(SceneTree, SwapBoneReplacesANodeAndItsSubtreeInPlace) {
    load(body());
    _sTree t;
    t.initialize(&manager, db, skeleton(0));
    _sNode* spine = t.getNodeByName("spine");
    // Node 3 is armL. The new node takes over its place between head and armR, and handL goes
    // along with the old one.
    _sNode* grown = t.swapBone(3u, bone(1, "t0"), skeleton(1));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown, t.getNodeByName("t0"));
    EXPECT_EQ(grown->getParent(), spine);
    EXPECT_EQ(children(spine), (std::vector<std::string>{"head", "t0", "armR"}));
    EXPECT_EQ(children(grown), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(t.getNodeByName("armL"), nullptr);
    EXPECT_EQ(t.getNodeByName("handL"), nullptr);
    // The replacement t0 has a model too, so the missing key 3 also shows that it did not take
    // over the old id.
    EXPECT_EQ(t.modelTable.count(3), 0u);
    EXPECT_EQ(t.modelTable.count(4), 0u);
    // Six nodes, less armL and handL, plus t0, t1, t2 and t3.
    EXPECT_EQ(t.getNodeNumber(_sNode::kTYPE_NODE), 8u);

    // The first child swapped: the parent's first link moves.
    _sNode* head = t.swapBone(static_cast<_sSceneNode*>(t.getNodeByName("head")), bone(1, "t3"), skeleton(1));
    ASSERT_NE(head, nullptr);
    // This second t3 comes alone, as its bone has no children.
    EXPECT_EQ(children(spine), (std::vector<std::string>{"t3", "t0", "armR"}));
    // A node without a parent cannot be replaced.
    EXPECT_EQ(t.swapBone(static_cast<_sSceneNode*>(t.pRoot), bone(1, "t0"), skeleton(1)), nullptr);
    EXPECT_STREQ(t.pRoot->getName(), "root");
}

TEST_F(SceneTree, RemoveNodeTakesTheNodeItsSubtreeAndItsLaterSiblings) {
    load(body());
    _sTree t;
    tree = &t;
    t.initialize(&manager, db, skeleton(0));
    _sNode* spine = t.getNodeByName("spine");
    t.removeNode(t.getNodeByName("head"));
    // The caller has to cut the parent's link itself. The count and the update below walk down
    // from the root and must not reach the removed nodes.
    spine->pChild = nullptr;
    for (const char* gone : {"head", "armL", "handL", "armR"}) EXPECT_EQ(t.getNodeByName(gone), nullptr) << gone;
    EXPECT_EQ(t.getNodeNumber(_sNode::kTYPE_NODE), 2u);
    EXPECT_EQ(t.modelTable.size(), 1u);
    t.update();
    t.addScene();
    EXPECT_EQ(names(testsupport::queuedModels(manager)), (std::vector<std::string>{"root"}));
    // Without an argument the whole tree goes and the root pointer is cleared as well, so no link
    // has to be cut by hand here.
    t.removeNode();
    EXPECT_EQ(t.pRoot, nullptr);
    EXPECT_TRUE(t.modelTable.empty());
    tree = nullptr;
}

TEST_F(SceneTree, CopyModelWorldMatrixGoesInStepUpToTheShorterTree) {
    load(body());
    _sTree a, b, small;
    a.initialize(&manager, db, skeleton(0));
    b.initialize(&manager, db, skeleton(0));
    small.initialize(&manager, db, skeleton(2));
    static_cast<_sSceneNode*>(a.getNodeByName("spine"))->mtxL = turn(0.5f, 0, 1, 0);
    a.mtxBase = move(3, 0, 0);
    // The copy takes finished world and skinning matrices, not local ones, so the source has to be
    // updated after its spine and base have changed.
    a.update();
    b.copyModelWorldMatrix(&a);
    // Spine is left out because it has no model, and the copy goes from model node to model node.
    for (const char* name : {"root", "head", "armL", "handL", "armR"})
        EXPECT_EQ(named(b, name)->mtxW, named(a, name)->mtxW) << name;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.pVertexBlendMtx[i], a.pVertexBlendMtx[i]) << i;

    // Two models (s0 skinned with one matrix, s1 plain) against five (root
    // skinned with three): s0 takes root's, s1 head's, one skinning matrix.
    small.copyModelWorldMatrix(&a);
    // Models are paired by their position in id order, not by name or id: the second model of body
    // is head, node 2, because spine has none.
    EXPECT_EQ(named(small, "s0")->mtxW, named(a, "root")->mtxW);
    EXPECT_EQ(named(small, "s1")->mtxW, named(a, "head")->mtxW);
    EXPECT_EQ(small.pVertexBlendMtx[0], a.pVertexBlendMtx[0]);
    // The longer tree copies from the shorter only as far as it goes.
    const _sMatrix34 hand = named(a, "armL")->mtxW, second = a.pVertexBlendMtx[1], third = a.pVertexBlendMtx[2];
    // Values that occur nowhere in the longer tree, so that what is copied can be told from what
    // was there before.
    small.pVertexBlendMtx[0] = move(4, 5, 6);
    named(small, "s1")->mtxW = move(7, 8, 9);
    a.copyModelWorldMatrix(&small);
    EXPECT_EQ(named(a, "head")->mtxW, move(7, 8, 9));
    // Armed as the third model, armL has no partner in the two-model tree and must keep its
    // matrix.
    EXPECT_EQ(named(a, "armL")->mtxW, hand);
    EXPECT_EQ(a.pVertexBlendMtx[0], move(4, 5, 6));
    EXPECT_EQ(a.pVertexBlendMtx[1], second);
    EXPECT_EQ(a.pVertexBlendMtx[2], third);
}

TEST_F(SceneTree, PerModelSettingsReachEveryModel) {
    load(body());
    _sTree t;
    t.initialize(&manager, db, skeleton(0));
    struct Case {
        const char* what;
        std::function<void(_sTree&)> set;
        std::function<bool(const _sModel&)> check;
    };
    // A few expected values differ from what is passed in. A filter colour given with alpha 0
    // reads back with alpha 0xFF, and a transparency of 0.5 gives 127, which is 127.5 cut down.
    // The UV case sets slot 1 and checks that slot 0 stays zero.
    const Case cases[] = {
        {"uv offset", [](_sTree& x) { x.setUVOffset({0.25f, 0.5f}, 1); },
         [](const _sModel& m) { return m.getUVOffset(1) == _sVector2d{0.25f, 0.5f} && m.getUVOffset(0) == _sVector2d{}; }},
        {"filter colour on", [](_sTree& x) { x.enableFilterColor(true); },
         [](const _sModel& m) { return m.isEnableFilterColor(); }},
        {"filter colour", [](_sTree& x) { x.setFilterColor({0x00102030u}); },
         [](const _sModel& m) { return m.getFilterColor().argb == 0xFF102030u; }},
        {"forced alpha", [](_sTree& x) { x.enableForcedAlpha(true); },
         [](const _sModel& m) { return m.isEnableForcedAlpha(); }},
        {"transparency", [](_sTree& x) { x.setTransparency(0.5f); },
         [](const _sModel& m) { return m.getFilterColor().getA() == 127; }},
        {"forced blend", [](_sTree& x) { x.setEnalbleForcedBlendMode(true); },
         [](const _sModel& m) { return m.isEnableForcedBlendMode(); }},
        {"blend", [](_sTree& x) { x.setBlendMode(1, 2, 3); },
         [](const _sModel& m) {
             return m.getBlendMode() == 1 && m.getBlendFactorSrc() == 2 && m.getBlendFactorDst() == 3;
         }},
        {"sort group", [](_sTree& x) { x.setSortGroup(7); }, [](const _sModel& m) { return m.getSortGroup() == 7; }},
    };
    // The cases share one tree, so settings pile up from case to case, and a check has to hold
    // whatever the earlier cases have set.
    for (const Case& c : cases) {
        c.set(t);
        for (const auto& [id, node] : t.modelTable) EXPECT_TRUE(c.check(*node->pModel)) << c.what << " " << id;
    }
}

TEST_F(SceneTree, CreateSceneNodeByTableIds) {
    load(body());
    // Enters the database under id 7 in a static table, which outlives the test; hence the erase
    // at the end, before TearDown unlinks the database.
    _sSceneDatabase::entrySceneDatabase(7, db);
    // The arguments are database id, skeleton, bone and the id for the new node. The node belongs
    // to no tree, so its id is free to choose and the caller has to delete it.
    _sSceneNode* node = _sTree::createSceneNode(7, 0, 2, 42, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->ulNodeID, 42u);
    EXPECT_STREQ(node->getName(), "head");
    EXPECT_EQ(node->mtxL, move(0, 1, 0));
    EXPECT_EQ(node->slBlendIndex, 2);
    EXPECT_EQ(node->ulTypeMask, 7u);
    delete node;
    // Each call has one number out of range: skeleton 3 of 3, bone 6 of 6, and a database id that
    // was not entered.
    EXPECT_EQ(_sTree::createSceneNode(7, 3, 0, 1, nullptr), nullptr);
    EXPECT_EQ(_sTree::createSceneNode(7, 0, 6, 1, nullptr), nullptr);
    EXPECT_EQ(_sTree::createSceneNode(8, 0, 0, 1, nullptr), nullptr);
    _sSceneDatabase::eraseSceneDatabase(7);
}

// Bone data from a file that lies: parents that are not earlier bones,
// parents out of reach, blend indices past the array, and bone links that
// loop. The tree links what it can, keeps the rest by name and frees it.
TEST_F(SceneTree, BoneDataThatLiesBuildsWhatItCanAndNothingOutsideItsTables) {
    // The array has 2 entries, so blend index 2 is the first one outside. "under self" names an
    // earlier bone as its parent, but that parent is itself cut off, so it is out of reach too.
    Scene scene;
    scene.shapes = shapes();
    scene.skeletons = {{"lies",
                        2,
                        {{"root", -1, 0, kBox},
                         {"self", 1, -1, kBox},
                         {"later", 6, -1},
                         {"negative", -7, 1},
                         {"second root", -1, -1, kBox},
                         {"under self", 1, -1},
                         {"past the array", 0, 2, kSkin},
                         {"far past", 0, 1000000},
                         {"below -1", 0, -3}}},
                       {"loops", 9, {{"l0"}, {"l1", 0}, {"l2", 1}}}};
    // Built by hand instead of through load(), because the bone links have to be changed before
    // the file is written.
    _sSceneDatabase* built = skeletonfixture::build(scene);
    ASSERT_NE(built, nullptr);
    // A cycle of first children and a row that is its own next sibling.
    _sSkeleton* loops = built->getSkeleton(1);
    // The chain of first children now runs l0, l1, l2 and back to l0, and l1 follows itself in its
    // row. Either loop would keep a plain walk going forever.
    loops->bone.data[2]->child = loops->bone.data[0];
    loops->bone.data[1]->sibling = loops->bone.data[1];
    const skeletonfixture::Bytes file = scenefixture::writeScene(built, "qfo");
    built->unlink();
    db = pelorin::dynamicCast<_sSceneDatabase>(scenefixture::readScene(serializer, file, "qfo"));
    ASSERT_NE(db, nullptr);

    _sTree t;
    tree = &t;
    t.initialize(&manager, db);
    EXPECT_EQ(t.ulNodeNumber, 9u);
    // Two different counts: 9 nodes were made, but this one walks down from the root and meets
    // root and its three children.
    EXPECT_EQ(t.getNodeNumber(_sNode::kTYPE_NODE), 4u);
    EXPECT_EQ(children(t.pRoot), (std::vector<std::string>{"past the array", "far past", "below -1"}));
    for (const char* name : {"self", "later", "negative", "second root", "under self"}) {
        SCOPED_TRACE(name);
        _sNode* n = t.getNodeByName(name);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->getParent(), nullptr);
        // Lookup by id also starts at the root, so it misses these nodes, while the name table
        // still has them.
        EXPECT_EQ(t.getNode(n->ulNodeID), nullptr);
    }
    // Written only through indices inside the array: root's.
    EXPECT_EQ(t.pVertexBlendMtx[0], _sMatrix34::unit);
    t.update();
    t.addScene();
    // Unreachable models are still in the id table.
    EXPECT_EQ(names(testsupport::queuedModels(manager)), (std::vector<std::string>{"root", "self", "second root", "past the array"}));

    const uint32_t before = t.getNodeNumber(_sNode::kTYPE_NODE);
    t.appendBone(t.pRoot->ulNodeID, db->getSkeleton(1)->getBoneByName("l0"), db->getSkeleton(1));
    // Each bone of the loop is grafted once, l0, l1 and l2, although the links lead round again.
    EXPECT_EQ(t.getNodeNumber(_sNode::kTYPE_NODE), before + 3);
    // Walks the new nodes; it would not return if the loops had been carried over into the tree's
    // own links.
    t.update();
    tree = nullptr;
}

TEST(SceneItemTable, EntriesOfAKeyKeepTheirOrderAndCount) {
    _sItemTable<std::string, int> table;
    table.insert("b", 1);
    table.insert("a", 2);
    table.insert("b", 3);
    table.insert("b", 1);
    int v = -1;
    // The number is an occurrence counted from 0, so this asks for a third "b". Equal values are
    // kept as separate entries.
    EXPECT_TRUE(table.isExist("b", 2));
    EXPECT_FALSE(table.isExist("b", 3));
    EXPECT_TRUE(table.isExist("a", 0));
    EXPECT_FALSE(table.isExist("a", 1));
    EXPECT_FALSE(table.isExist("c", 0));
    std::vector<int> got;
    // The walk ends when get returns false at the first number past the entries.
    for (unsigned long n = 0; table.get("b", n, &v); ++n) got.push_back(v);
    EXPECT_EQ(got, (std::vector<int>{1, 3, 1}));
    EXPECT_FALSE(table.get("b", 3, &v));
    // A failed get overwrites the output with 0; the last value read, 1, is not kept.
    EXPECT_EQ(v, 0);

    // The first matching entry goes; a value the key lacks changes nothing.
    table.remove("b", 1);
    table.remove("b", 9);
    got.clear();
    for (unsigned long n = 0; table.get("b", n, &v); ++n) got.push_back(v);
    EXPECT_EQ(got, (std::vector<int>{3, 1}));
    EXPECT_TRUE(table.isExist("b", 1));
    table.remove("a", 2);
    EXPECT_FALSE(table.isExist("a", 0));
    // A key whose last entry was removed can be used again, and its numbering starts at 0.
    table.insert("a", 5);
    EXPECT_TRUE(table.get("a", 0, &v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(table.isExist("a", 1));
}

}  // namespace
