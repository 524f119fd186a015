// A translate goal in the space of a node of the branch's followed object:
// the node of a three-bone skeleton (moves 1 in x, 2 in y, 3 in z down the
// chain), converted through the leaf matrix or, when the branch follows the
// trunk's object, through the trunk's placement matrix.
#include <gtest/gtest.h>

#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_translate.h"
#include "tests/effect/draw/DrawFixture.h"
#include "tests/effect/module/ModuleRig.h"
#include "tests/src/scene/TextFixture.h"
#include "tools/writers/SkeletonFixture.h"

using effectbuilder::Param;
using modulerig::Rig;
using modulerig::translation;

namespace {

class GoalNode : public drawtest::Pass {
protected:
    void SetUp() override {
        textfixture::startObjectSystem();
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
        ASSERT_EQ(object->GetNodeCount(), 3u);
    }
    void TearDown() override {
        delete object;
        delete model;
        db->unlink();
        drawtest::Pass::TearDown();
    }

    // A one-goal list reached at once: (30, 0, 0) in space -1 at node.
    static Param goalAt(int32_t node) {
        Param g = Param().f32(30).f32(0).f32(0).s32(0).f32(0).f32(1).u32(0).s32(-1).s32(node).u32(0).s32(0);
        return Param().ref(Param().list({g})).u32(0);
    }

    _sSerial::_sSceneDatabase* db = nullptr;
    HyModel* model = nullptr;
    HyObject3D* object = nullptr;
};

TEST_F(GoalNode, TheGoalIsTakenInTheNodesFrame) {
    const struct {
        int32_t node;
        uint32_t coordMode;
        bool follows;
        KfVector want;
    } cases[] = {
        {2, 0, true, {37, 2, 3, 0}},     // node then leaf matrix (6, 0, 0)
        {2, 1, true, {31, 102, 3, 0}},   // node then the trunk's placement (0, 100, 0)
        {0, 2, true, {37, 0, 0, 0}},
        {3, 0, true, {30, 0, 0, 0}},     // no such node: the goal itself
        {-1, 0, true, {30, 0, 0, 0}},
        {2, 0, false, {30, 0, 0, 0}},    // no followed object: the goal itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.node << " " << c.coordMode);
        Rig rig(goalAt(c.node));
        rig.d.trunks[0]->branches[0].record.coordMode = c.coordMode;
        rig.block = effectbuilder::build(rig.d);
        IzMatrixTranslateXYZ(&rig.base, 6, 0, 0);
        IzMatrixUnit(&rig.trunk.coordMatrix);
        IzMatrixTranslateXYZ(&rig.trunk.coordMatrix, 0, 100, 0);
        rig.branch.coordObject = c.follows ? object : nullptr;
        auto m = rig.make<_vkmTranslateGoal>();
        ASSERT_FALSE(m->IsFailed());
        const KfVector at = translation(rig.run(*m, 0, 2));
        EXPECT_FLOAT_EQ(at.x, c.want.x);
        EXPECT_FLOAT_EQ(at.y, c.want.y);
        EXPECT_FLOAT_EQ(at.z, c.want.z);
    }
}

}  // namespace
