/*
 * Feeds hand-built passes to KScene::ViewRenderer and checks draw order, the render state at each
 * draw, the depth clear ahead of callbacks, shadow map groups and the copy of one pass's models
 * into another. The fixture turns models and callbacks into scenePackets, and run() hands them to
 * the renderer with GL recording on. RecordingView overrides drawModel, so draws land in gDraws
 * with the state of that moment, while callback packets log to gCallbacks. Both logs are globals
 * that SetUp empties, so a test that renders twice sees the sum unless it clears them itself.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sceneframe/Light.h"
#include "sceneframe/SceneView.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/Shadowmap.h"
#include "src/scene/Camera.h"
#include "src/scene/GL/Render.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Model.h"
#include "tests/sceneframe/ModelTestAccess.h"
#include "tests/src/scene/GlSpy.h"

namespace {

using KScene::Model;
using KScene::SortGroup;

// What the stand-in for model drawing saw at each draw.
struct Draw {
    const Model* model;
    bool blend;
    bool depthWrite;
    bool multisample;
    // The view is the identity, so this is the projection's own depth entry. Exactly -1 marks the
    // background draw; the other draws have another value.
    float projZZ;
    int light;
};
std::vector<Draw> gDraws;
// A flat log: a callback's name, then the GL calls taken when it ran. It is global because a
// callback receives only its data pointer.
std::vector<std::string> gCallbacks;

// The view with model drawing recorded instead of done.
struct RecordingView : KScene::ViewRenderer {
    // Reads the _sRender statics during the call, so the record shows what the renderer had set
    // for this draw, not what it restored afterwards.
    void drawModel(const SortGroup& e, const _sSerial::_sMatrix44& viewProj, int light) override {
        gDraws.push_back({e.model, _sRender::bk_isAlphaBlend, _sRender::bk_isWriteDepth,
                          _sRender::bk_isEnableMultiSample, viewProj.m[2][2], light});
    }
};

void callback(void* data) {
    // The calls since the last take: the clear must be among the first.
    const auto calls = glspy::take();
    gCallbacks.push_back(static_cast<const char*>(data));
    gCallbacks.insert(gCallbacks.end(), calls.begin(), calls.end());
}

class SceneView : public ::testing::Test {
protected:
    void SetUp() override {
        gDraws.clear();
        gCallbacks.clear();
        // The sample count is a static that tests change, so TearDown puts it back.
        savedFsaa_ = _sScene::ulFSAASample;
        // A 90 degree field of view with aspect 1 makes the visible half-width equal to the depth:
        // at z = -5, x runs from -5 to 5.
        camera_.fFovy = 1.5707963f;
        camera_.vEye = {0, 0, 0};
        camera_.vTarget = {0, 0, -1};
        camera_.vUp = {0, 1, 0};
        camera_.setPerspective(1.5707963f, 1.0f, 1.0f, 100.0f);
        pass_.ulSlotNumber = 4;
        pass_.attachCamera(&camera_);
        pass_.viewport.x = 10;
        pass_.viewport.y = 20;
        pass_.viewport.width = 300;
        pass_.viewport.height = 300;
        glspy::reset();
    }
    void TearDown() override {
        _sScene::ulFSAASample = savedFsaa_;
        glspy::reset();
        // list_ is declared after pass_ and so is destroyed first; clearing the pointer keeps
        // pass_ from holding a dangling one.
        pass_.pPacketList = nullptr;
        pass_.ulPacketNumber = 0;
    }

    // A model packet for a companion at view-space depth z (the camera's
    // view is the identity).
    void addModel(Model& m, float x, float z, bool opaque, uint32_t flags = 0, int group = -1) {
        m.spheres[0].draw = {x, 0, z};
        m.spheres[0].radius = 1;
        KScene::ModelTestAccess::setOpaque(m, std::vector<bool>(4, opaque));
        m.flags = flags;
        m.groupId = group;
        _sModel& engine = engineModels_[used_];
        Model::setToQv(&engine, &m);
        scenePacket& p = store_[used_++];
        p.kind = scenePacket::kKIND_SHAPE;
        p.shape.pModel = &engine;
        p.shape.usShapeStart = 0;
        p.shape.usShapeNumber = 1;
        list_.push_back(&p);
    }
    void addCallback(const char* name) {
        scenePacket& p = store_[used_++];
        p.kind = scenePacket::kKIND_CALLBACK;
        p.callback.proc = callback;
        p.callback.data = const_cast<char*>(name);
        list_.push_back(&p);
    }
    // list_ may reallocate while packets are added, so its address is taken only here. Recording
    // spans render() alone, which keeps other GL calls out of the log.
    void run(KScene::ViewRenderer& view) {
        pass_.pPacketList = list_.data();
        pass_.ulPacketNumber = static_cast<uint32_t>(list_.size());
        glspy::record(true);
        view.render(&pass_);
        glspy::record(false);
    }

    _sCamera camera_;
    _sSceneManager pass_;
    scenePacket store_[16] = {};
    _sModel engineModels_[16];
    int used_ = 0;
    std::vector<scenePacket*> list_;
    uint32_t savedFsaa_ = 0;
};

TEST_F(SceneView, CallbacksOnlyPassClearsDepthInItsViewportFirst) {
    RecordingView view;
    addCallback("first");
    addCallback("second");
    run(view);
    ASSERT_GE(gCallbacks.size(), 2u);
    EXPECT_EQ(gCallbacks[0], "first");
    // Holds the calls taken by the first callback, then "second" and what that one took.
    const std::vector<std::string> before(gCallbacks.begin() + 1, gCallbacks.end());
    auto at = [&](const std::string& call) {
        return std::find(before.begin(), before.end(), call) - before.begin();
    };
    const auto scissorOn = at("glEnable(0x0C11)");
    // The pass's viewport in window rows counted from the bottom.
    uint32_t x, y, w, h;
    pass_.getViewport(&x, &y, &w, &h);
    const std::string rect = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h);
    // x comes through as the 10 set in SetUp; y is not pinned, as it depends on the flip to rows
    // counted from the bottom.
    EXPECT_EQ(rect.substr(0, 3), "10,");
    const auto box = at("glScissor(" + rect + ")");
    const auto clear = at("glClear(0x100)");  // depth only
    const auto scissorOff = at("glDisable(0x0C11)");
    // A call that is not found has the index before.size(), so this check and the chain of
    // comparisons below also prove that each earlier call was made.
    ASSERT_LT(scissorOff, static_cast<long>(before.size()));
    EXPECT_LT(scissorOn, box);
    EXPECT_LT(box, clear);
    EXPECT_LT(clear, scissorOff);
    EXPECT_LT(at("glViewport(" + rect + ")"), clear);
    EXPECT_EQ(std::count(gCallbacks.begin(), gCallbacks.end(), "second"), 1);
    EXPECT_TRUE(gDraws.empty());
}

// Packets go in as farGlass, sky, nearGlass, hidden, wall and come out as wall, sky, farGlass,
// nearGlass. The sky waits for the opaque wall although it is nearest, at depth 2, and the blended
// models run from depth 20 to depth 3.
TEST_F(SceneView, OpaqueThenBackgroundAtTheFarPlaneThenBlended) {
    _sScene::ulFSAASample = 4;
    Model sky{nullptr, nullptr}, wall{nullptr, nullptr}, nearGlass{nullptr, nullptr}, farGlass{nullptr, nullptr}, hidden{nullptr, nullptr};
    addModel(farGlass, 0, -20, false);
    addModel(sky, 0, -2, true, KScene::kViewBackground);
    addModel(nearGlass, 0, -3, false);
    // At depth 5 the view reaches only x = 5, so a sphere of radius 1 at x = 80 is culled.
    addModel(hidden, 80, -5, true);
    addModel(wall, 0, -30, true);
    wall.lightId = 5;  // outside a list of two
    nearGlass.lightId = 1;
    RecordingView view;
    KScene::Light light;
    light.mainLights.resize(2);
    view.light = &light;
    run(view);
    ASSERT_EQ(gDraws.size(), 4u);
    EXPECT_EQ(gDraws[0].model, &wall);
    EXPECT_FALSE(gDraws[0].blend);
    EXPECT_TRUE(gDraws[0].depthWrite);
    EXPECT_TRUE(gDraws[0].multisample);
    // Light id 5 has no entry, so the draw falls back to entry 0.
    EXPECT_EQ(gDraws[0].light, 0);
    EXPECT_NE(gDraws[0].projZZ, -1.0f);
    EXPECT_EQ(gDraws[1].model, &sky);
    EXPECT_FALSE(gDraws[1].depthWrite);
    EXPECT_FALSE(gDraws[1].blend);
    EXPECT_EQ(gDraws[1].projZZ, -1.0f);
    EXPECT_EQ(gDraws[2].model, &farGlass);
    EXPECT_TRUE(gDraws[2].blend);
    EXPECT_FALSE(gDraws[2].depthWrite);
    EXPECT_NE(gDraws[2].projZZ, -1.0f);
    EXPECT_EQ(gDraws[3].model, &nearGlass);
    EXPECT_EQ(gDraws[3].light, 1);
    // Multisampling ends off, depth writes end on and the sort list is empty, so nothing of this
    // pass carries over into the next.
    EXPECT_FALSE(_sRender::bk_isEnableMultiSample);
    EXPECT_TRUE(_sRender::bk_isWriteDepth);
    EXPECT_TRUE(view.lists.sortList.empty());
}

// Five models give three draws: the two flagged as silhouette and self shadow only cast and do not
// reach drawModel. The ungrouped model comes first, then group 1 with its opaque member ahead of
// the blended one.
TEST_F(SceneView, ShadowmapGroups) {
    _sScene::ulFSAASample = 0;
    Model casterA{nullptr, nullptr}, casterB{nullptr, nullptr}, member{nullptr, nullptr}, glassMember{nullptr, nullptr}, outside{nullptr, nullptr};
    addModel(casterA, 0, -5, true, KScene::kViewSilhouette | KScene::kViewSelfShadow, 0);
    addModel(casterB, 0, -6, true, KScene::kViewSilhouette | KScene::kViewSelfShadow, 1);
    addModel(member, 0, -6, true, 0, 1);
    addModel(glassMember, 0, -7, false, 0, 1);
    addModel(outside, 0, -9, true);
    RecordingView view;
    // One entry for each group id used above, 0 and 1.
    view.lists.groups.resize(2);
    run(view);
    // Group 0 holds only a caster: nothing drawn, and it is emptied.
    EXPECT_TRUE(view.lists.groups[0].list.empty());
    EXPECT_TRUE(view.lists.groups[1].list.empty());
    ASSERT_EQ(gDraws.size(), 3u);
    EXPECT_EQ(gDraws[0].model, &outside);
    EXPECT_EQ(gDraws[1].model, &member);
    EXPECT_FALSE(gDraws[1].blend);
    EXPECT_TRUE(gDraws[1].depthWrite);
    EXPECT_EQ(gDraws[2].model, &glassMember);
    EXPECT_TRUE(gDraws[2].blend);
    EXPECT_FALSE(gDraws[2].depthWrite);
}

TEST_F(SceneView, CopyRequestToItselfDrawsOnce) {
    Model m{nullptr, nullptr};
    addModel(m, 0, -5, true);
    RecordingView view;
    // Target and source are both the slot of pass_, so the request is dropped, both ends read -1
    // and the model is not drawn a second time.
    view.copyDrawRequest(4, 4);
    run(view);
    EXPECT_EQ(gDraws.size(), 1u);
    EXPECT_EQ(view.copy.target(), -1);
    EXPECT_EQ(view.copy.source(), -1);
    // Drawn into a later pass from this one.
    gDraws.clear();
    view.copyDrawRequest(1, 4);
    run(view);
    // This pass is given no packets, so the second draw can only come from what the slot 4 pass
    // kept for slot 1.
    _sSceneManager low;
    low.ulSlotNumber = 1;
    low.attachCamera(&camera_);
    low.viewport = pass_.viewport;
    view.render(&low);
    EXPECT_EQ(gDraws.size(), 2u);
    low.attachCamera(nullptr);
}

// A group's shadow map is fitted with the main light of its first caster's
// light id (entry 0 for an id outside the list), and its texture, taps and
// scale reach the constant block before the receivers draw.
TEST_F(SceneView, ShadowmapOfAGroupWithTheLightOfItsFirstCaster) {
    Model caster{nullptr, nullptr}, member{nullptr, nullptr};
    addModel(caster, 0, -6, true, KScene::kViewSilhouette | KScene::kViewSelfShadow, 0);
    addModel(member, 0, -8, true, 0, 0);
    caster.lightId = 7;
    KScene::Light light;
    light.mainLights.resize(2);
    // Light 0 keeps only its y part while light 1 loses its own, so a fit with the wrong entry
    // would give a different matrix.
    light.mainLights[0].direction[0] = 0;
    light.mainLights[0].direction[2] = 0;
    light.mainLights[1].direction[1] = 0;
    KScene::Shadowmap map(512, true, true);
    map.setSampleNumber(4);
    KScene::MainShaderConst constants;
    RecordingView view;
    view.light = &light;
    view.shadowmap = &map;
    view.constants = &constants;
    view.lists.groups.resize(1);
    view.lists.groups[0].current = 1;
    run(view);
    ASSERT_EQ(gDraws.size(), 1u);
    EXPECT_EQ(gDraws[0].model, &member);

    // The same fit by hand with light 0, straight above.
    KScene::Shadowmap expected(512, true, true);
    // The view-space centre is read after run() because addModel fills in only the draw position.
    std::vector<_sSerial::_sVector4d> spheres{{caster.spheres[0].view.x, caster.spheres[0].view.y,
                                               caster.spheres[0].view.z, caster.spheres[0].radius}};
    expected.createMatrix(spheres, camera_.mtxView, {0, 1, 0}, KScene::Frustum(camera_.fFovy, 1.0f));
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(map.getMatrix().m[r][k], expected.getMatrix().m[r][k]) << r << k;
    EXPECT_EQ(map.getTexMatrix().m[0][0], 0.25f);
    EXPECT_EQ(constants.samplerTexture[6], map.getTexture());
    EXPECT_EQ(constants.shadowmapOffsetNumber, 2);
    // With 512 texels to a side, the first tap lies 1.5 texels off centre and the scale spans 2
    // texels.
    EXPECT_EQ(constants.shadowmapOffset[0].x, -1.5f / 512);
    EXPECT_EQ(constants.shadowmapScale[0], 2.0f / 512);
}

}  // namespace
