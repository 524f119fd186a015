// Scene nodes: the four classes and their type masks, the link operations
// and the pre-order walk, the matrix setters, the sphere merge, the two
// createModel forms and setModel, and the skinning matrices of a posed skin.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "src/scene/Node.h"
#include "src/serial/Bone.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/Skeleton.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/Created.h"
#include "tools/writers/SkeletonFixture.h"

using namespace _sSerial;

namespace {

// Nodes end by delete, as the tree ends them.
struct NodeDeleter {
    // Deletes through the base pointer whatever class the node has, which relies on a virtual
    // destructor in _sNode.
    void operator()(_sNode* n) const { delete n; }
};
// One deleter type serves all node classes, so an Owned of a derived class converts to
// Owned<_sNode>, as the case table below needs.
template <class T>
using Owned = std::unique_ptr<T, NodeDeleter>;

template <class T>
Owned<T> made(uint32_t id, uint32_t flags = 9) {
    // The plain node's constructor takes an id and flags, the others a pointer in between. The
    // branch not taken is discarded at compile time, so a class needs just its own form.
    if constexpr (std::is_same_v<T, _sNode>) {
        return Owned<T>(new T(id, flags));
    } else {
        return Owned<T>(new T(id, nullptr, flags));
    }
}

::testing::AssertionResult near(const _sMatrix34& a, const _sMatrix34& b, float tol) {
    // Stops at the first element out of tolerance and names its row and column. The test is
    // written as not less-or-equal so that a NaN counts as a difference.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= tol))
                return ::testing::AssertionFailure() << "[" << r << "][" << c << "] " << a.m[r][c] << " vs " << b.m[r][c];
    return ::testing::AssertionSuccess();
}

// Treats the point as a column with an implied 1, so the fourth column is the translation: unit
// axes with 5 in m[0][3] take (1, 2, 3) to (6, 2, 3). In a product, the right-hand matrix acts
// first.
_sVector3d apply(const _sMatrix34& m, const _sVector3d& p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
            m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}

class SceneNode : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
};

// The masks add up along the class chain as 1, 3, 7 and 15, so testing for a base class's bit also
// holds for the classes derived from it.
TEST_F(SceneNode, EachClassAddsItsTypeBitAndNamesItself) {
    struct Case {
        Owned<_sNode> node;
        uint32_t mask;
        const char* type;
    };
    Case cases[] = {
        {made<_sNode>(7, 3), 1, "_sNode"},
        {made<_sSceneNode>(7, 3), 3, "_sSceneNode"},
        {made<_sModelNode>(7, 3), 7, "_sModelNode"},
        // A skinned model node is a model node by name and by bit 4.
        {made<_sVBModelNode>(7, 3), 15, "_sModelNode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.node->ulTypeMask, c.mask);
        EXPECT_STREQ(c.node->getType(), c.type);
        EXPECT_EQ(c.node->ulNodeID, 7u);
        EXPECT_EQ(c.node->ulNodeFlags, 3u);
        EXPECT_EQ(c.node->getParent(), nullptr);
        EXPECT_EQ(c.node->getChild(), nullptr);
        EXPECT_EQ(c.node->getSibling(), nullptr);
        EXPECT_STREQ(c.node->getName(), "");
    }
    auto scene = made<_sModelNode>(1);
    // An all-zero sphere stands for no sphere yet, which is how mergeBSphere treats it, and a
    // blend index of -1 means that the node drives no skin matrix.
    EXPECT_EQ(scene->vBSphere, _sVector4d::zero);
    EXPECT_EQ(scene->slBlendIndex, -1);
    EXPECT_EQ(scene->mtxL, _sMatrix34::unit);
    EXPECT_EQ(scene->mtxW, _sMatrix34::unit);
    EXPECT_EQ(scene->mtxD, _sMatrix34::unit);
    EXPECT_EQ(scene->pBone, nullptr);
    EXPECT_EQ(scene->getModel(), nullptr);
    EXPECT_TRUE(scene->bDraw);
}

// root (a (a1), b, c), and root's sibling r2 (r2a).
struct Forest {
    // Each node has its own owner here, so deleting a node must not delete the nodes it links to,
    // or they would be freed twice. The ids follow the order of the walk.
    Owned<_sNode> root = made<_sNode>(0), a = made<_sNode>(1), a1 = made<_sNode>(2), b = made<_sNode>(3),
                  c = made<_sNode>(4), r2 = made<_sNode>(5), r2a = made<_sNode>(6);
    Forest() {
        root->addChild(a.get());
        root->addChild(b.get());
        root->addChild(c.get());
        a->addChild(a1.get());
        root->addSibling(r2.get());
        r2->addChild(r2a.get());
    }
};

TEST_F(SceneNode, TheWalkIsPreOrderAndRunsOnIntoTheStartsSiblings) {
    Forest f;
    std::vector<uint32_t> ids;
    // The walk does not end with the start node's subtree: after node 4 it goes on to 5 and 6. A
    // caller that wants one subtree has to stop by itself.
    for (_sNode* n = f.root.get(); n != nullptr; n = n->getNext()) ids.push_back(n->ulNodeID);
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));

    struct Step {
        _sNode* from;
        _sNode* next;
    };
    // From c the walk climbs to root, finds no sibling on the way and takes root's sibling r2.
    // From r2a it climbs to r2, which has neither a sibling nor a parent, and ends.
    const Step steps[] = {
        {f.a.get(), f.a1.get()},    // a child first
        {f.a1.get(), f.b.get()},    // a leaf goes on to its parent's sibling
        {f.c.get(), f.r2.get()},    // and past the root to the root's sibling
        {f.r2a.get(), nullptr},     // the end
    };
    for (const Step& s : steps) EXPECT_EQ(s.from->getNext(), s.next) << s.from->ulNodeID;
}

TEST_F(SceneNode, LinkOperations) {
    Forest f;
    // Children in the order of the calls, each told its parent.
    EXPECT_EQ(f.root->getChild(), f.a.get());
    EXPECT_EQ(f.a->getSibling(), f.b.get());
    EXPECT_EQ(f.b->getSibling(), f.c.get());
    for (_sNode* n : {f.a.get(), f.b.get(), f.c.get()}) EXPECT_EQ(n->getParent(), f.root.get());
    EXPECT_EQ(f.root->getEndChild(), f.c.get());
    // The two end getters differ when there is nothing further: getEndChild gives null for a leaf,
    // while getEndSibling gives the node itself when it is the last.
    EXPECT_EQ(f.a1->getEndChild(), nullptr);
    EXPECT_EQ(f.a->getEndSibling(), f.c.get());
    EXPECT_EQ(f.c->getEndSibling(), f.c.get());
    // addSibling leaves the parent alone.
    EXPECT_EQ(f.root->getSibling(), f.r2.get());
    EXPECT_EQ(f.r2->getParent(), nullptr);
    auto extra = made<_sNode>(9);
    // The new node goes to the end of the whole sibling chain, behind c, not directly behind a.
    // Its parent stays null until setParent is called.
    f.a->addSibling(extra.get());
    EXPECT_EQ(f.c->getSibling(), extra.get());
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(extra->setParent(f.b.get()), f.b.get());
    EXPECT_EQ(extra->getParent(), f.b.get());
}

TEST_F(SceneNode, TheMatrixSettersCopyAndSetBitZero) {
    // Twelve different values, so a swapped row or column in the copy would show.
    const _sMatrix34 m{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}};
    struct Case {
        void (_sSceneNode::*set)(const _sMatrix34*);
        _sMatrix34 _sSceneNode::*field;
    };
    const Case cases[] = {{&_sSceneNode::setLocalMatrix, &_sSceneNode::mtxL},
                          {&_sSceneNode::setWorldMatrix, &_sSceneNode::mtxW},
                          {&_sSceneNode::setDefaultMatrix, &_sSceneNode::mtxD}};
    for (const Case& c : cases) {
        // The node starts with flag 8, and 9 afterwards shows that bit 0 was added to the word and
        // did not replace it.
        auto node = made<_sSceneNode>(0, 8);
        ((*node).*c.set)(&m);
        EXPECT_EQ((*node).*c.field, m);
        EXPECT_EQ(node->ulNodeFlags, 9u);
    }
}

TEST_F(SceneNode, MergingSpheres) {
    struct Case {
        const char* what;
        // The first three components are the centre and the fourth is the radius.
        _sVector4d a, b, result;
    };
    // The result is the smallest sphere around both. For the disjoint pair the span along x runs
    // from -1 to 5, which gives centre 2 and radius 3; the overlapping pair spans -1 to 4 along y,
    // so centre 1.5 and radius 2.5. A sphere counts as none when all four values are zero; (0, 0,
    // 3, 0) is a point and is still merged.
    const Case cases[] = {
        {"a none: b", {0, 0, 0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"b none: a", {1, 2, 3, 4}, {0, 0, 0, 0}, {1, 2, 3, 4}},
        {"b inside a", {0, 0, 0, 5}, {1, 0, 0, 1}, {0, 0, 0, 5}},
        {"a inside b", {1, 0, 0, 1}, {0, 0, 0, 5}, {0, 0, 0, 5}},
        {"inside, touching", {0, 0, 0, 2}, {1, 0, 0, 1}, {0, 0, 0, 2}},
        {"equal", {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"disjoint", {0, 0, 0, 1}, {4, 0, 0, 1}, {2, 0, 0, 3}},
        {"overlapping", {0, 0, 0, 1}, {0, 2, 0, 2}, {0, 1.5f, 0, 2.5f}},
        {"b touching a from inside", {0, 0, 0, 1}, {0, 2, 0, 3}, {0, 2, 0, 3}},
        // A zero centre with a radius is a sphere.
        {"centre at the origin", {0, 0, 0, 1}, {0, 0, 3, 0}, {0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        // The merge writes its result into the first argument, so it works on a copy of the const
        // table entry.
        _sVector4d a = c.a;
        _sSceneNode::mergeBSphere(&a, &c.b);
        EXPECT_EQ(a, c.result) << c.what;
    }
}

class SceneNodeModel : public SceneNode {
protected:
    // The two headers carry different flags and names, so the model created from a bone shows
    // which header it took.
    void SetUp() override {
        plain->name.set("plain");
        plain->flag = _sShapeHeader::kFLAG_FOG_OFF;
        skin->name.set("skin");
        skin->flag = _sShapeHeader::kFLAG_VERTEX_BLEND;
        bone->shapeHeader = plain.object;
        skinBone->shapeHeader = skin.object;
        // This count becomes the length of the skinned model's matrix list and matches the three
        // entries of the palette.
        skeleton->blendBoneNumber = 3;
    }

    // Members are destroyed in reverse order, so the skeleton and the bones go before the shape
    // headers that the bones refer to.
    testsupport::Created<_sShapeHeader> plain, skin;
    testsupport::Created<_sBone> bone, skinBone;
    testsupport::Created<_sSkeleton> skeleton;
    _sMatrix34 palette[3];
};

TEST_F(SceneNodeModel, CreateModelDrawsTheBonesShapeAtTheNodesWorldMatrix) {
    auto node = made<_sModelNode>(0);
    node->createModel(nullptr, nullptr, bone.object);
    _sModel* m = node->getModel();
    ASSERT_NE(m, nullptr);
    // The model points at the node's own matrix, so a change to mtxW reaches it without another
    // call.
    EXPECT_EQ(m->pWorldMatrix, &node->mtxW);
    EXPECT_EQ(m->getShapeHeader(), plain.object);
    EXPECT_EQ(m->ulModelFlags, _sModel::kFLAG_AVAILABLE | _sModel::kFLAG_NO_FOG);
    EXPECT_STREQ(m->pName, "plain");

    auto skinned = made<_sVBModelNode>(1);
    // The skinned form also takes a list owned by the caller, which must outlive the model. The
    // number of matrices comes from the skeleton.
    skinned->createModel(nullptr, skeleton.object, skinBone.object, palette);
    auto* vb = skinned->getVertexBlendModel();
    ASSERT_NE(vb, nullptr);
    EXPECT_TRUE(vb->isVertexBlendModel());
    // The blend flag comes from the skin's header. That header does not switch fog off, so the fog
    // bit is missing here, unlike in the plain model.
    EXPECT_EQ(vb->ulModelFlags, _sModel::kFLAG_AVAILABLE | _sModel::kFLAG_VERTEX_BLEND);
    EXPECT_EQ(vb->getVertexBlendMtxList(), palette);
    EXPECT_EQ(vb->getVertexBlendMtxNumber(), 3u);
    EXPECT_EQ(vb->pWorldMatrix, &skinned->mtxW);
    EXPECT_EQ(vb->getShapeHeader(), skin.object);
}

TEST_F(SceneNodeModel, SetModelHandsOverOwnershipAndTheSkinnedFormTheMatrixList) {
    auto node = made<_sModelNode>(0);
    node->createModel(nullptr, nullptr, bone.object);
    // The node takes ownership in setModel, so the test must not delete this object.
    auto* other = new _sModel();
    // The node frees the model it held (the sanitizer sees a leak otherwise).
    node->setModel(other);
    EXPECT_EQ(node->getModel(), other);
    EXPECT_EQ(other->pWorldMatrix, &node->mtxW);
    // Destroy frees the model and clears the pointer, so the node's later deletion has nothing
    // left to free and other must not be used any more.
    node->destroy();
    EXPECT_EQ(node->getModel(), nullptr);

    auto skinned = made<_sVBModelNode>(1);
    skinned->createModel(nullptr, skeleton.object, skinBone.object, palette);
    auto* replacement = new _sVertexBlendModel();
    // The flag is set by hand because this model was not initialized from a header that carries
    // it.
    replacement->ulModelFlags |= _sModel::kFLAG_VERTEX_BLEND;
    skinned->setModel(replacement);
    EXPECT_EQ(skinned->getModel(), replacement);
    // The replacement was given no list, so these values come from the model it displaced and have
    // to be read before that one is freed.
    EXPECT_EQ(replacement->getVertexBlendMtxList(), palette);
    EXPECT_EQ(replacement->getVertexBlendMtxNumber(), 3u);
    EXPECT_EQ(replacement->pWorldMatrix, &skinned->mtxW);
}

// A skin whose model sits at (5, 0, 0) over two bones: its blend matrices
// carry bind-pose points to where the posed bones put them, in the skin's
// own space. Nodes outside the list's range, without a blend index or not
// scene nodes leave the list alone.
TEST_F(SceneNodeModel, BlendMatricesOfAPosedTwoBoneSkin) {
    auto skinNode = made<_sVBModelNode>(0);
    auto upper = made<_sSceneNode>(1), lower = made<_sSceneNode>(2), noBlend = made<_sSceneNode>(3),
         outside = made<_sSceneNode>(4), negative = made<_sSceneNode>(5);
    auto bare = made<_sNode>(6);
    skinNode->addChild(upper.get());
    upper->addChild(lower.get());
    upper->addChild(noBlend.get());
    upper->addChild(outside.get());
    upper->addChild(negative.get());
    upper->addChild(bare.get());
    // With a count of 2 the valid indices are 0 and 1. Index 2 is the first one too high, -5 is
    // negative, and noBlend keeps its default of -1.
    upper->slBlendIndex = 0;
    lower->slBlendIndex = 1;
    outside->slBlendIndex = 2;
    negative->slBlendIndex = -5;

    const _sMatrix34 sentinel{{{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}};
    // The array has one entry more than the count, so a write at index 2 would show in the
    // sentinel instead of running past the array.
    _sMatrix34 list[3] = {sentinel, sentinel, sentinel};
    skeleton->blendBoneNumber = 2;
    skinNode->createModel(nullptr, skeleton.object, skinBone.object, list);

    // Rest pose: upper at (0, 1, 0), lower one unit above it. Posed: both
    // turned, upper moved.
    const _sMatrix34 restUpper = skeletonfixture::move(0, 1, 0), restLower = restUpper * skeletonfixture::move(0, 1, 0);
    // The world matrices are written directly, which fixes the pose without any update of the
    // tree. The skin's offset makes its own space differ from world space.
    skinNode->mtxW = skeletonfixture::move(5, 0, 0);
    upper->mtxW = skeletonfixture::turn(0.5f, 5, 1.5f, 0);
    lower->mtxW = upper->mtxW * skeletonfixture::turn(-0.25f, 0, 1, 0);
    // The default matrix is the inverse of the rest pose: it takes a bind-pose point in the skin's
    // space into the bone's own space.
    upper->mtxD = restUpper.getInverse();
    lower->mtxD = restLower.getInverse();
    // These nodes get a matrix of their own so that a wrong write into the list would not pass for
    // a bone's result.
    for (auto* n : {noBlend.get(), outside.get(), negative.get()}) n->mtxW = skeletonfixture::move(9, 9, 9);

    skinNode->setVertexBlendMatrix(skinNode.get());

    const _sMatrix34 toSkin = skinNode->mtxW.getInverse();
    // Read from the right: bind pose to bone, bone to posed world, world to skin. Without the last
    // step the skin's offset of 5 would count twice once the model is drawn at its world matrix.
    EXPECT_TRUE(near(list[0], toSkin * upper->mtxW * upper->mtxD, 1e-6f));
    EXPECT_TRUE(near(list[1], toSkin * lower->mtxW * lower->mtxD, 1e-6f));
    EXPECT_EQ(list[2], sentinel);
    // A point 0.5 along the lower bone in the bind pose lands 0.5 along the
    // posed lower bone, seen from the skin.
    const _sVector3d local{0.5f, 0.25f, 0.0f};
    // The rest matrix puts the local point at (0.5, 2.25, 0). The default matrix inside list[1]
    // undoes that step, which leaves the posed lower bone applied to the local point, as in the
    // next line.
    const _sVector3d skinned = apply(list[1], apply(restLower, local));
    const _sVector3d want = apply(toSkin, apply(lower->mtxW, local));
    EXPECT_NEAR(skinned.x, want.x, 1e-5f);
    EXPECT_NEAR(skinned.y, want.y, 1e-5f);
    EXPECT_NEAR(skinned.z, want.z, 1e-5f);
}

}  // namespace
