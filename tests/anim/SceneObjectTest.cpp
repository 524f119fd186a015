// Scene objects: their trees, slot ids and names, destroying animations
// (playing or entered in a blend row), the whole-object commands, the blend
// rows (sequential mixing, rates 0.25 and 1, rows and entries past the
// table, per-bone rates, a later row over an earlier one), and a played
// character whose model moves between two frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/SceneObject.h"
#include "tests/anim/AnimPlaySupport.h"

using namespace vrl;
using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;
using animfixture::Database;
using animplay::moving;

namespace {

// Fixture for scene objects whose clips encode their own identity: a node's local x is its clip's
// offset plus the frame, so one number tells which animation wrote the pose and at which frame.
// With offsets 0 and 100, x = 103 can be read as the second clip at frame 3.
class SceneObjects : public animplay::Play {
protected:
    // A 30-frame clip of the name moving the named nodes, each to
    // x = offset + frame.
    AnimDatabase* clip(const char* name, const std::vector<const char*>& nodes, float offset) {
        Database spec;
        spec.animationName = name;
        for (const char* n : nodes) spec.nodes.push_back(moving(n, 30, offset));
        return registered(spec);
    }
    // Reads tree 0, so it needs an object that was made with at least one tree.
    float x(const SceneObject& o, const char* name) const { return localX(node(o, 0, name)); }
};

TEST_F(SceneObjects, TreesPerSkeletonOrOne) {
    EXPECT_EQ(object()._treeNumber, 2u);
    const SceneObject& body = object(true, false, 0);
    ASSERT_EQ(body._treeNumber, 1u);
    EXPECT_EQ(body._ppTree[0]->ulNodeNumber, animplay::kBodyBones.size());
    EXPECT_EQ(body._ppTree[0]->pSceneManager, &manager);
    // A skeleton the database lacks: one empty tree.
    const SceneObject& none = object(true, false, 7);
    ASSERT_EQ(none._treeNumber, 1u);
    EXPECT_EQ(none._ppTree[0]->pRoot, nullptr);
    EXPECT_EQ(object(false)._treeNumber, 0u);
    // With per-bone rates an entry holds one rate per node over both trees: the body's bones, then
    // 2 for the second tree. Without them a single rate serves the whole entry.
    EXPECT_EQ(object(true, true)._blendRateNumber, animplay::kBodyBones.size() + 2);
    EXPECT_EQ(object(true, false)._blendRateNumber, 1);
}

// Id 0 asks for the lowest free slot, any other id for that very slot, and a result of 0 means
// nothing was made. The default object has slots 1 to 4. Destroying 1 while 2 lives shows that a
// freed slot is used again before 3 is touched.
TEST_F(SceneObjects, IdsAreTheFirstFreeSlotsAndBadIdsMakeNothing) {
    SceneObject& o = object();
    AnimDatabase* db = clip("a", {"Hip"}, 0.0f);
    EXPECT_EQ(o.addResource(db, 0, true, false), 1u);
    EXPECT_EQ(o.addResource(db, 0, true, false), 2u);
    o.destroyAnimation(1);
    EXPECT_EQ(o.getAnimation(1), nullptr);
    EXPECT_EQ(o.addResource(db, 0, true, false), 1u);
    EXPECT_EQ(o.getAnimation(1)->_id, 1);
    EXPECT_EQ(o.addResource(db, 4, true, false), 4u);
    const struct {
        const char* what;
        AnimDatabase* db;
        uint32_t id;
    } refused[] = {{"taken", db, 4}, {"past the slots", db, 5}, {"far past", db, 0x10001}, {"no database", nullptr, 0}};
    for (const auto& r : refused) EXPECT_EQ(o.addResource(r.db, r.id, true, false), 0u) << r.what;
    // The refusals above used up no slot: 3 is still free. Taking it fills all four, so the next
    // request for any free slot fails.
    EXPECT_EQ(o.addResource(db, 3, true, false), 3u);
    EXPECT_EQ(o.addResource(db, 0, true, false), 0u) << "full";
    EXPECT_EQ(o._pId2AnimationMap->size(), 4u);
    // An id or a name that nothing holds is ignored, and the map keeps its four animations.
    o.destroyAnimation(9);
    o.destroyAnimation("nothing");
    EXPECT_EQ(o._pId2AnimationMap->size(), 4u);
}

// Both clips carry the same name and get different ids, but the name map has room for one of them.
// Destroying the second must not remove the entry that points to the first.
TEST_F(SceneObjects, TheFirstAnimationOfANameKeepsIt) {
    SceneObject& o = object();
    const uint32_t first = o.addResource(clip("same", {"Hip"}, 0.0f), 0, true, false);
    const uint32_t second = o.addResource(clip("same", {"Hip"}, 0.0f), 0, true, false);
    EXPECT_EQ(o.name2id("same"), first);
    // The name stays with the animation that holds it.
    o.destroyAnimation(second);
    EXPECT_EQ(o.name2id("same"), first);
    o.destroyAnimation("same");
    EXPECT_EQ(o.getAnimation(first), nullptr);
    EXPECT_EQ(o.name2id("same"), 0u);
}

TEST_F(SceneObjects, DestroyedAnimationsAreNotUpdated) {
    SceneObject& o = object();
    const uint32_t id = o.addResource(clip("a", {"Hip"}, 0.0f), 0, true, false);
    o.startAnimation(Animation::kLOOP, 5.0f);
    o.update();
    EXPECT_EQ(x(o, "Hip"), 5.0f);
    // Destroying has to take the animation out of the playing map as well, or the next update
    // would still reach it. Hip then keeps its last matrix: x stays 5, where a live animation
    // would have moved it to 6.
    o.destroyAnimation(id);
    EXPECT_TRUE(o._pPlayingMap->empty());
    o.update();
    EXPECT_EQ(x(o, "Hip"), 5.0f);

    // Entered in a blend row, then destroyed: the row goes on without it.
    const uint32_t base = o.addResource(clip("base", {"Hip"}, 100.0f), 0, true, false);
    const uint32_t gone = o.addResource(clip("gone", {"Hip"}, 200.0f), 0, true, false);
    o.addAnimBlend(o.getAnimation(base), 1.0f, 2.0f, 0);
    o.addAnimBlend(o.getAnimation(gone), 1.0f, 2.0f, 0);
    o.addAnimBlend(o.getAnimation(gone), 1.0f, 2.0f, 1);
    // The animation sits in row 0 behind the base and alone in row 1, so both rows must let go of
    // it. What remains is the base at frame 2: 100 + 2 = 102. Either leftover entry would pull Hip
    // to 202.
    o.destroyAnimation(gone);
    o.update();
    EXPECT_EQ(x(o, "Hip"), 102.0f);
}

TEST_F(SceneObjects, WholeObjectCommands) {
    SceneObject& o = object();
    AnimDatabase* db = clip("a", {"Hip"}, 0.0f);
    for (int i = 0; i < 3; ++i) o.addResource(db, 0, true, false);
    // One of the three is already looping when the whole object is started. It must take the new
    // mode and frame like the others and appear once in the playing map, hence the size of 3
    // below.
    o.getAnimation(2)->start(Animation::kLOOP, 0.0f);
    o.setAnimationSpeed(0.5f);
    for (uint32_t id = 1; id <= 3; ++id) EXPECT_EQ(o.getAnimation(id)->_speed, 0.5f) << id;
    o.startAnimation(Animation::kONCE, 2.0f);
    EXPECT_EQ(o._pPlayingMap->size(), 3u);
    for (uint32_t id = 1; id <= 3; ++id) {
        EXPECT_EQ(o.getAnimation(id)->_playMode, Animation::kONCE);
        EXPECT_EQ(o.getAnimation(id)->_currentFrame, 2.0f);
    }
    // Posing at a given frame also makes it the current frame, but does not step. The separate
    // state update does the stepping, by the speed set above: 6 + 0.5 = 6.5.
    o.updateLocalMatrix(6.0f);
    EXPECT_EQ(x(o, "Hip"), 6.0f);
    EXPECT_EQ(o.getAnimation(1)->_currentFrame, 6.0f);
    o.updateAnimationState();
    EXPECT_EQ(o.getAnimation(1)->_currentFrame, 6.5f);
    // Suspending empties the playing map yet keeps the animations resumable, so restarting brings
    // all three back. Stopping empties it too, and leaves them in kSTOP.
    o.suspendAnimation();
    EXPECT_TRUE(o._pPlayingMap->empty());
    o.restartAnimation();
    EXPECT_EQ(o._pPlayingMap->size(), 3u);
    o.stopAnimation();
    EXPECT_TRUE(o._pPlayingMap->empty());
    for (uint32_t id = 1; id <= 3; ++id) EXPECT_EQ(o.getAnimation(id)->_state, Animation::kSTOP);
    o.destroyAllAnimation();
    EXPECT_TRUE(o._pId2AnimationMap->empty());
    EXPECT_TRUE(o._pName2IdMap->empty());
    o.destroy();
    // The second call finds the object already torn down and must leave it at zero trees.
    o.destroy();
    EXPECT_EQ(o._treeNumber, 0u);
}

TEST_F(SceneObjects, ARowPullsItsBaseTowardEachEntryByItsRate) {
    SceneObject& o = object();
    Animation& a = *o.getAnimation(o.addResource(clip("A", {"Hip", "Foot_L"}, 0.0f), 0, true, false));
    Animation& b = *o.getAnimation(o.addResource(clip("B", {"Hip"}, 100.0f), 0, true, false));
    // B plays on its own and is also entered in the row, so one update meets it twice. Its own
    // play would put Hip at 120; the row's result has to be what stays.
    b.start(Animation::kLOOP, 20.0f);
    o.addAnimBlend(&a, 1.0f, 10.0f, 0);
    o.addAnimBlend(&b, 0.25f, 3.0f, 0);
    EXPECT_EQ(a._state, Animation::kBLEND);
    EXPECT_EQ(o._pBlendInfoNumber[0], 2);
    o.update();
    // The first entry sets x to 10, then the second moves it a quarter of the way to 103: 10 +
    // 0.25 * 93 = 33.25.
    EXPECT_FLOAT_EQ(x(o, "Hip"), 0.75f * 10.0f + 0.25f * 103.0f);
    // B has no animator there: A's alone.
    EXPECT_EQ(x(o, "Foot_L"), 10.0f);
    // The rows are empty; A stays blend-driven and stepped once; B, also
    // playing, was suspended by its own update and stepped only there.
    EXPECT_EQ(o._pBlendInfoNumber[0], 0);
    // An update uses the rows up, down to the pointers and rates of their entries. A blend that
    // should last must therefore be entered again before each update.
    EXPECT_EQ(o._ppBlendInfo[0][0]._pAnimation, nullptr);
    EXPECT_EQ(o._ppBlendInfo[0][1]._pRate[0], 0.0f);
    EXPECT_EQ(a._state, Animation::kBLEND);
    // The frame given with an entry picks the pose and does not become the current frame: A steps
    // from 0 to 1, not from 10 to 11.
    EXPECT_EQ(a._currentFrame, 1.0f);
    EXPECT_EQ(b._state, Animation::kSUSPEND);
    EXPECT_EQ(b._currentFrame, 21.0f);
    EXPECT_TRUE(o._pPlayingMap->empty());

    // A row of A alone, and a later row of B alone: the later row wins.
    o.addAnimBlend(&a, 1.0f, 10.0f, 0);
    o.addAnimBlend(&b, 1.0f, 3.0f, 1);
    o.update();
    EXPECT_EQ(x(o, "Hip"), 103.0f);
    EXPECT_EQ(x(o, "Foot_L"), 10.0f);
}

TEST_F(SceneObjects, RateOneTakesTheLastEntrysPose) {
    SceneObject& o = object();
    AnimDatabase* dbB = registered(animfixture::motion({"Hip", "Foot_L"}, 30, 1.0f));
    Animation& a = *o.getAnimation(o.addResource(registered(animfixture::motion({"Hip", "Foot_L"}, 30)), 0, true, false));
    Animation& b = *o.getAnimation(o.addResource(dbB, 0, true, true));
    o.addAnimBlend(&a, 1.0f, 10.0f, 0);
    o.addAnimBlend(&b, 1.0f, 3.0f, 0);
    o.update();
    // Copied by value, because the animator call and the second blend below write to the node
    // matrices again.
    const _sMatrix34 blended = node(o, 0, "Foot_L")->mtxL;
    // B's own pose at frame 3, mirrored (it was bound swapped: its Foot_L
    // drives Foot_R, and its Foot_R property is missing).
    b.getAnimator("Hip", 0)->update(3.0f, true, nullptr);
    // The expected Hip pose, written by B's animator without any blending. It must be copied
    // before the row is entered again, since the next update overwrites the matrix.
    const _sMatrix34 hip = node(o, 0, "Hip")->mtxL;
    o.addAnimBlend(&a, 1.0f, 10.0f, 0);
    o.addAnimBlend(&b, 1.0f, 3.0f, 0);
    o.update();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(node(o, 0, "Hip")->mtxL.m[r][c], hip.m[r][c], 1e-5f) << r << c;
    // A drives Foot_L, which B (swapped) does not: A's pose.
    a.getAnimator("Foot_L", 0)->update(10.0f, false, nullptr);
    // Exact equality holds because A is the one entry that drives this bone, so no mixing touches
    // its pose.
    EXPECT_EQ(node(o, 0, "Foot_L")->mtxL, blended);
}

// The table has two rows of three entries here. A fourth entry, row 2 and a null animation are
// each dropped without changing the counts, and a dropped animation keeps its state kSTOP instead
// of becoming blend-driven.
TEST_F(SceneObjects, EntriesPastTheTableAreDropped) {
    SceneObject& o = object();
    AnimDatabase* db = clip("a", {"Hip"}, 0.0f);
    std::vector<Animation*> all;
    for (int i = 0; i < 4; ++i) all.push_back(o.getAnimation(o.addResource(db, 0, true, false)));
    for (int i = 0; i < 3; ++i) o.addAnimBlend(all[static_cast<size_t>(i)], 0.5f, 1.0f, 0);
    o.addAnimBlend(all[3], 0.5f, 1.0f, 0);
    o.addAnimBlend(all[3], 0.5f, 1.0f, 2);
    o.addAnimBlend(nullptr, 0.5f);
    EXPECT_EQ(o._pBlendInfoNumber[0], 3);
    EXPECT_EQ(o._pBlendInfoNumber[1], 0);
    EXPECT_EQ(all[3]->_state, Animation::kSTOP);
    // Row 0 is full, so this opens no entry. The rate and end calls that follow must then do
    // nothing, rather than change an entry that was added earlier.
    o.startAnimBlendSettingPerBone(all[3], 1.0f, 0);
    o.setBlendRatePerBone(0, 1.0f, 0);
    o.endAnimBlendSettingPerBone();
    EXPECT_EQ(o._pBlendInfoNumber[0], 3);
    EXPECT_EQ(all[3]->_state, Animation::kSTOP);
    o.update();
    EXPECT_EQ(o._pBlendInfoNumber[0], 0);
}

// Per-bone entries are built in steps: start opens the entry, the rate calls fill it, end closes
// it and leaves the animation in kBLEND.
TEST_F(SceneObjects, PerBoneRatesBlendOnlyTheBonesGiven) {
    SceneObject& o = object(true, true);
    Animation& a = *o.getAnimation(o.addResource(clip("A", {"Hip", "Foot_L", "Foot_R"}, 0.0f), 0, true, false));
    Animation& b = *o.getAnimation(o.addResource(clip("B", {"Hip", "Foot_L", "Foot_R", "tip"}, 100.0f), 0, true, false));
    o.addAnimBlend(&a, 1.0f, 10.0f, 0);
    o.startAnimBlendSettingPerBone(&b, 4.0f, 0);
    // The rate for all bones comes first, since it would overwrite single rates set before it.
    // With A at 10 and B at 104, Hip (rate 1) gets 104, Foot_L (0.5) gets 57 and Foot_R (0) stays
    // at 10.
    o.setBlendRateAllBone(0.5f, 0);
    o.setBlendRatePerBone(animplay::kHip, 1.0f, 0);
    o.setBlendRatePerBone(animplay::kFootR, 0.0f, 0);
    // Past the rates, past the trees: dropped.
    o.setBlendRatePerBone(500, 1.0f, 0);
    o.setBlendRateAllBone(1.0f, 2);
    o.endAnimBlendSettingPerBone();
    EXPECT_EQ(b._state, Animation::kBLEND);
    EXPECT_EQ(o._ppBlendInfo[0][1]._boneOffset, 0u);
    o.update();
    EXPECT_EQ(x(o, "Hip"), 104.0f);
    EXPECT_EQ(x(o, "Foot_L"), 0.5f * 10.0f + 0.5f * 104.0f);
    EXPECT_EQ(x(o, "Foot_R"), 10.0f);

    // Rates of the second tree start after the first's nodes.
    o.addAnimBlend(&a, 1.0f, 10.0f, 0);
    o.startAnimBlendSettingPerBone(&b, 4.0f, 0);
    o.setBlendRateAllBone(1.0f, 1);
    const SceneObject::BlendInfo& entry = o._ppBlendInfo[0][1];
    const uint32_t first = static_cast<uint32_t>(animplay::kBodyBones.size());
    EXPECT_EQ(entry._boneOffset, first);
    // This entry held rates of 0.5 and 1 for the first tree in the blend above. The zeros show
    // that nothing of them carries over into its next use.
    for (uint32_t i = 0; i < o._blendRateNumber; ++i) EXPECT_EQ(entry._pRate[i], i >= first ? 1.0f : 0.0f) << i;
    o.endAnimBlendSettingPerBone();
}

TEST_F(SceneObjects, WithoutADatabaseAnimationsStillPlayCamerasAndParameters) {
    Database spec;
    spec.nodes = {moving("Hip", 30, 0.0f)};
    animfixture::Camera c;
    c.target = {0, 0, -1};
    c.curves = {animfixture::ramp(30, 0.0f)};
    spec.cameras = {c};
    spec.parameterSets = {{"_ShapeWeights", {{"w", true, 0.0f, animfixture::ramp(30, 0.0f)}}}};
    camera.fAspect = 1.0f;
    camera.fNear = 1.0f;
    camera.fFar = 10.0f;
    // Without trees there are no nodes to bind, hence no transform animators. The camera and the
    // parameter set do not depend on them.
    SceneObject& o = object(false);
    Animation& a = *o.getAnimation(o.addResource(registered(spec), 0, true, false));
    EXPECT_EQ(a._transformAnimatorNumber, 0);
    a.start(Animation::kLOOP, 3.0f);
    o.update();
    o.update();
    // An update applies the current frame and then steps. Two updates from 3 apply frames 3 and 4
    // and end at 5, so the camera and the parameter read 4, one behind the current frame.
    EXPECT_EQ(a._currentFrame, 5.0f);
    EXPECT_EQ(camera.vEye.x, 4.0f);
    EXPECT_EQ(a.getCustomParameterSet("_ShapeWeights")->getValue(uint16_t{0}), 4.0f);
}

// The character bound by name and played: its quad's world matrix, which
// its model draws with, moves from one frame to the next.
TEST_F(SceneObjects, ModelsMove) {
    SceneObject& o = object();
    o.addResource(registered(animfixture::motion({"Hip", "quad"}, 30)), 0, true, false);
    o.startAnimation(Animation::kLOOP, 0.0f);
    const _sSceneNode* quad = node(o, 0, "quad");
    const auto* model = static_cast<const _sModelNode*>(quad)->pModel;
    ASSERT_NE(model, nullptr);
    // The model points at the node's own matrix instead of holding a copy, so a new pose reaches
    // drawing without a further step.
    EXPECT_EQ(model->pWorldMatrix, &quad->mtxW);
    std::vector<_sMatrix34> frames;
    for (int i = 0; i < 3; ++i) {
        o.update();
        o.addScene();
        // Stored by value: the node reuses one matrix, and references to it would make all three
        // frames compare equal.
        frames.push_back(quad->mtxW);
    }
    EXPECT_NE(frames[0], frames[1]);
    EXPECT_NE(frames[1], frames[2]);
    // World = Hip's world * quad's local.
    const _sMatrix34 want = node(o, 0, "Hip")->mtxW * quad->mtxL;
    // The parent's world matrix stands on the left of the product. Both factors come from the last
    // update, so they match the world matrix the node holds now.
    EXPECT_EQ(quad->mtxW, want);
    const std::vector<_sModel*> queued = testsupport::queuedModels(manager);
    // Each of the three passes queued the model once, and nothing in the loop empties the queue.
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0], model);
}

}  // namespace
