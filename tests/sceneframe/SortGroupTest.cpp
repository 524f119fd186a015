/*
 * Checks how models become draw entries, how those entries are filed into lists and in which order
 * they are drawn. A SortGroup takes its kind and depth key from a model and a batch range;
 * ViewLists then files it by the model's flags, group and visibility, and sorts the view list and
 * each group's list by separate calls. Further tests cover the packet lists that one pass borrows
 * from another for a frame, the fallback for light ids, the vertices of full-screen shapes and the
 * frustum test on a model's spheres. The models come from one helper and are placed directly in
 * view space, where the camera looks down negative z.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "sceneframe/Frustum.h"
#include "sceneframe/SortGroup.h"
#include "src/scene/SceneManager.h"
#include "tests/sceneframe/ModelTestAccess.h"

namespace {

using KScene::DrawCopy;
using KScene::Frustum;
using KScene::Model;
using KScene::SortGroup;
using KScene::ViewLists;

// Companions without bone records live until the program ends.
std::deque<std::unique_ptr<Model>> gModels;

// The model is held through a pointer in gModels, so the returned reference stays valid while
// later calls add more. Its one sphere has radius 1, its eight batches share the same opaque flag,
// and group -1 means no group.
Model& modelAt(float x, float z, bool opaque, uint32_t flags = 0, int group = -1) {
    Model& m = *gModels.emplace_back(std::make_unique<Model>(nullptr, nullptr));
    m.spheres[0].view = {x, 0, z};
    m.spheres[0].radius = 1;
    KScene::ModelTestAccess::setOpaque(m, std::vector<bool>(8, opaque));
    m.flags = flags;
    m.groupId = group;
    return m;
}

TEST(SortGroup, KindsKeysAndOrder) {
    const Model& nearOpaque = modelAt(0, -2, true), &farOpaque = modelAt(0, -9, true);
    const Model& nearGlass = modelAt(0, -3, false), &farGlass = modelAt(0, -8, false);
    // Built without a batch range, an entry is a shadow caster, whatever the model's batches are.
    const SortGroup caster(&farOpaque);
    EXPECT_EQ(caster.kind, SortGroup::kCaster);
    EXPECT_EQ(caster.group, -1);
    EXPECT_EQ(caster.depthKey, 9.0f);
    const SortGroup opaque(&nearOpaque, 2, 5);
    EXPECT_EQ(opaque.kind, SortGroup::kOpaque);
    EXPECT_EQ(opaque.depthKey, 2.0f);
    EXPECT_EQ(opaque.firstBatch, 2);
    EXPECT_EQ(opaque.endBatch, 5);
    const SortGroup glass(&nearGlass, 0, 1);
    EXPECT_EQ(glass.kind, SortGroup::kTranslucent);
    // The key of a translucent entry is the negated distance, so one ascending sort puts solid
    // entries nearest first (2 before 9) and translucent ones farthest first (-8 before -3).
    EXPECT_EQ(glass.depthKey, -3.0f);
    // The kind follows the entry's first batch.
    Model& mixed = modelAt(0, -2, true);
    KScene::ModelTestAccess::setOpaque(mixed, {true, false});
    // Batch 1 is translucent and starts this range. The range 0 to 2 on the next line contains it
    // too, but starts with the opaque batch 0.
    EXPECT_EQ(SortGroup(&mixed, 1, 2).kind, SortGroup::kTranslucent);
    EXPECT_EQ(SortGroup(&mixed, 0, 2).kind, SortGroup::kOpaque);

    SortGroup background(&farOpaque, 0, 1);
    // The constructor derives the kind from the batches, so a background entry has its kind set
    // afterwards.
    background.kind = SortGroup::kBackground;
    std::vector<SortGroup> list = {SortGroup(&nearGlass, 0, 1), background, SortGroup(&farGlass, 0, 1),
                                   SortGroup(&farOpaque, 0, 1), caster, SortGroup(&nearOpaque, 0, 1)};
    std::sort(list.begin(), list.end());
    // Kind decides first and the depth key second. farOpaque appears three times, as caster,
    // opaque and background, so the kinds are compared as well as the models.
    const Model* expect[] = {&farOpaque, &nearOpaque, &farOpaque, &farOpaque, &farGlass, &nearGlass};
    const int kinds[] = {0, 1, 1, 2, 3, 3};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(list[k].model, expect[k]) << k;
        EXPECT_EQ(list[k].kind, kinds[k]) << k;
    }
}

TEST(SortGroup, GroupCentreIsTheMeanViewDepth) {
    const Model& a = modelAt(0, -2, true), &b = modelAt(0, -6, false), &c = modelAt(0, -10, true);
    KScene::ShadowmapGroup g;
    g.list = {SortGroup(&a, 0, 1), SortGroup(&b, 0, 1), SortGroup(&c)};
    // The mean is over signed view depths and counts entries of each kind, the caster included:
    // (-2 - 6 - 10) / 3 = -6.
    EXPECT_FLOAT_EQ(g.calcCenterZ(), -6.0f);
}

TEST(ViewLists, FilingTable) {
    const Frustum frustum(1.5707963f, 1.0f);
    constexpr uint32_t kSil = KScene::kViewSilhouette;
    // The four numbers are the expected lengths of the lists after one model is filed. kind is -1
    // where neither the view list nor group 0 receives an entry.
    struct Case {
        const char* what;
        const Model& model;
        int sorted, group0, planar, dof;
        int kind;  // of the entry filed, when one is
    } cases[] = {
        {"visible", modelAt(0, -5, true), 1, 0, 0, 0, 1},
        {"outside", modelAt(50, -5, true), 0, 0, 0, 0, -1},
        {"background", modelAt(0, -5, true, KScene::kViewBackground), 1, 0, 0, 0, 2},
        {"in group 0", modelAt(0, -5, false, 0, 0), 0, 1, 0, 0, 3},
        {"group too large", modelAt(0, -5, true, 0, 2), 1, 0, 0, 0, 1},
        {"group -1", modelAt(0, -5, true, 0, -1), 1, 0, 0, 0, 1},
        {"caster outside kept", modelAt(50, -5, true, kSil | KScene::kViewSelfShadow, 0), 0, 1, 0, 0, 0},
        {"caster without group", modelAt(0, -5, true, kSil | KScene::kViewSelfShadow, -1), 0, 0, 0, 0, -1},
        {"planar caster outside", modelAt(50, -5, true, kSil | KScene::kViewPlanarShadow), 0, 0, 1, 0, -1},
        {"dof inside", modelAt(0, -5, true, kSil | KScene::kViewDepthOfField), 0, 0, 0, 1, -1},
        {"dof outside dropped", modelAt(50, -5, true, kSil | KScene::kViewDepthOfField), 0, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        ViewLists v;
        // Two groups make 0 and 1 the valid ids. Id 2 in the table is therefore too large, and
        // that model goes to the view list like one without a group.
        v.groups.resize(2);
        // Models flagged as silhouettes skip the view list. Shadow casters are kept even outside
        // the frustum, since their shadow can still fall into view, while a depth of field model
        // outside it is dropped.
        v.entryModel(c.model, 0, 1, frustum);
        EXPECT_EQ(static_cast<int>(v.sortList.size()), c.sorted) << c.what;
        EXPECT_EQ(static_cast<int>(v.groups[0].list.size()), c.group0) << c.what;
        EXPECT_EQ(static_cast<int>(v.planarCasters.size()), c.planar) << c.what;
        EXPECT_EQ(static_cast<int>(v.depthOfFieldModels.size()), c.dof) << c.what;
        // EXPECT does not stop the test on a wrong length, so the first entry is read just where
        // one is expected.
        if (c.sorted) {
            EXPECT_EQ(v.sortList[0].kind, c.kind) << c.what;
        }
        if (c.group0) {
            EXPECT_EQ(v.groups[0].list[0].kind, c.kind) << c.what;
        }
    }
}

TEST(ViewLists, BackgroundBehindAllAndGroupsAmongTranslucent) {
    const Frustum frustum(1.5707963f, 1.0f);
    // The sky is the nearest model of the five, so its place behind the wall can come from its
    // kind alone.
    const Model& sky = modelAt(0, -1, true, KScene::kViewBackground);
    const Model& wall = modelAt(0, -30, true);
    const Model& glassNear = modelAt(0, -2, false), &glassFar = modelAt(0, -20, false);
    const Model& member = modelAt(0, -10, true, 0, 0);
    ViewLists v;
    v.groups.resize(1);
    for (const Model* m : {&sky, &glassNear, &wall, &member, &glassFar}) v.entryModel(*m, 0, 1, frustum);
    // Adds one entry without a model to stand for the whole group. It has to come before the sort,
    // which places it by the group's mean depth of -10, between the glass at -20 and at -2.
    v.appendGroupEntries();
    const KScene::ViewOrder order = ViewLists::sortForView(v.sortList);
    ASSERT_EQ(v.sortList.size(), 5u);
    // The bounds are one past the end: entry 0 is opaque, entry 1 background, and the rest from 2
    // on is translucent.
    EXPECT_EQ(order.opaqueEnd, 1u);
    EXPECT_EQ(order.backgroundEnd, 2u);
    EXPECT_EQ(v.sortList[0].model, &wall);
    EXPECT_EQ(v.sortList[1].model, &sky);
    EXPECT_EQ(v.sortList[2].model, &glassFar);
    EXPECT_EQ(v.sortList[3].model, nullptr);  // the group at depth -10
    EXPECT_EQ(v.sortList[3].group, 0);
    EXPECT_EQ(v.sortList[4].model, &glassNear);
    v.clearPass();
    EXPECT_TRUE(v.sortList.empty());
    EXPECT_EQ(v.groups[0].list.size(), 1u);  // emptied by its own drawing
}

TEST(ViewLists, DepthOfFieldModelsNearestFirst) {
    const Frustum frustum(1.5707963f, 1.0f);
    const uint32_t dof = KScene::kViewSilhouette | KScene::kViewDepthOfField;
    const Model& mid = modelAt(0, -5, true, dof), &far = modelAt(0, -40, true, dof), &near = modelAt(0, -1.5f, true, dof);
    ViewLists v;
    // Filed in the order 5, 40, 1.5, so the result below needs the sort.
    for (const Model* m : {&mid, &far, &near}) v.entryModel(*m, 0, 1, frustum);
    v.sortDepthOfField();
    ASSERT_EQ(v.depthOfFieldModels.size(), 3u);
    EXPECT_EQ(v.depthOfFieldModels[0], &near);
    EXPECT_EQ(v.depthOfFieldModels[1], &mid);
    EXPECT_EQ(v.depthOfFieldModels[2], &far);
}

TEST(ViewLists, GroupOrder) {
    const Model& a = modelAt(0, -2, true), &b = modelAt(0, -4, false), &c = modelAt(0, -6, true);
    std::vector<SortGroup> casters = {SortGroup(&a), SortGroup(&c)};
    // Casters alone fill the shadow map but leave nothing to draw in the group itself.
    EXPECT_TRUE(ViewLists::sortForGroup(casters).drawsNothing());
    std::vector<SortGroup> mixed = {SortGroup(&b, 0, 1), SortGroup(&a), SortGroup(&c, 0, 1), SortGroup(&c)};
    // The list is reordered in place into casters, solid entries and translucent ones: 0 and 1,
    // then 2, then 3.
    const KScene::GroupOrder o = ViewLists::sortForGroup(mixed);
    EXPECT_FALSE(o.drawsNothing());
    EXPECT_EQ(o.casterEnd, 2u);
    EXPECT_EQ(o.solidEnd, 3u);
    EXPECT_EQ(mixed[3].model, &b);
}

TEST(DrawCopy, OneFrameRequests) {
    scenePacket p[3] = {};
    const std::vector<scenePacket*> high = {&p[0], &p[1]}, low = {&p[2]};
    DrawCopy copy;
    // From 5 (drawn first) to 2.
    copy.request(2, 5);
    copy.beginPass(5, high);
    EXPECT_EQ(copy.source(), -1);
    // Comparing addresses shows that the source pass gets its own list back, not a copy. At the
    // target below the contents are compared, because there the packets of pass 5 take the place
    // of its own.
    EXPECT_EQ(&copy.modelPackets(5, high), &high);
    copy.endView(5);
    copy.beginPass(2, low);
    EXPECT_EQ(copy.modelPackets(2, low), high);
    copy.endView(2);
    EXPECT_EQ(copy.target(), -1);
    // The next frame draws the pass's own list again.
    copy.beginPass(5, high);
    EXPECT_EQ(&copy.modelPackets(2, low), &low);
    // From equal to to: the list once.
    copy.request(3, 3);
    copy.beginPass(3, low);
    // Source and target are the same pass, and its packets must not appear twice.
    EXPECT_EQ(copy.modelPackets(3, low), low);
    copy.endView(3);
    EXPECT_EQ(copy.target(), -1);
    EXPECT_EQ(copy.source(), -1);
    // Asked the wrong way round: the target finds nothing copied, and the
    // source's late copy does not outlive the frame.
    copy.request(5, 2);
    copy.beginPass(5, high);
    EXPECT_TRUE(copy.modelPackets(5, high).empty());
    copy.endView(5);
    copy.beginPass(2, low);
    copy.endFrame();
    // A new request for the same target would bring a leftover copy to light. Pass 9 has not
    // begun, so the list has to be empty.
    copy.request(5, 9);
    EXPECT_TRUE(copy.modelPackets(5, high).empty());
}

TEST(MainLight, IdOutsideTheListTakesEntryZero) {
    struct Case {
        int id, count, index;
    } cases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, 0}, {-1, 3, 0}, {7, 1, 0}, {0, 0, -1}, {4, 0, -1}};
    for (const Case& c : cases) EXPECT_EQ(KScene::mainLightIndex(c.id, c.count), c.index) << c.id << " " << c.count;
}

TEST(FullViewport, RectAndBorderVertices) {
    _sPolyVertexPT r[4];
    // The v coordinate is flipped: the bottom vertices get 1 - 1.5 = -0.5 and the top ones 1 - 0.5
    // = 0.5.
    KScene::rectVertices(r, 0.25f, 1.25f, 0.5f, 1.5f, 0.9f);
    const float rect[4][5] = {{-1, -1, 0.9f, 0.25f, -0.5f}, {1, -1, 0.9f, 1.25f, -0.5f},
                              {-1, 1, 0.9f, 0.25f, 0.5f},   {1, 1, 0.9f, 1.25f, 0.5f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r[k].x, rect[k][0]);
        EXPECT_EQ(r[k].y, rect[k][1]);
        EXPECT_EQ(r[k].z, rect[k][2]);
        EXPECT_EQ(r[k].u, rect[k][3]);
        EXPECT_EQ(r[k].v, rect[k][4]);
    }
    _sPolyVertexP b[10];
    KScene::borderVertices(b, 16, 640, 320, 1.0f);
    // The border size over each screen side: 16 / 640 and 16 / 320.
    const float fx = 0.025f, fy = 0.05f;
    // Inner and outer corners alternate around the screen from the top left, and the last pair
    // repeats the first to close the ring.
    const float border[10][2] = {{fx - 1, 1 - fy}, {-1, 1},          {1 - fx, 1 - fy}, {1, 1},  {1 - fx, fy - 1},
                                 {1, -1},          {fx - 1, fy - 1}, {-1, -1},         {fx - 1, 1 - fy}, {-1, 1}};
    for (int k = 0; k < 10; ++k) {
        EXPECT_FLOAT_EQ(b[k].x, border[k][0]) << k;
        EXPECT_FLOAT_EQ(b[k].y, border[k][1]) << k;
        EXPECT_EQ(b[k].z, 1.0f);
    }
}

TEST(Frustum, ModelSpheres) {
    const Frustum f(1.5707963f, 1.0f);
    Model& m = modelAt(50, -5, true);
    EXPECT_FALSE(f.intersect(m));
    // One sphere inside the frustum is enough, even though the first still lies outside. A model
    // without spheres does not intersect.
    m.spheres.push_back({});
    m.spheres[1].view = {0, 0, -5};
    m.spheres[1].radius = 0.5f;
    EXPECT_TRUE(f.intersect(m));
    m.spheres.clear();
    EXPECT_FALSE(f.intersect(m));
}

}  // namespace
