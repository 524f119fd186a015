// A blur belt and a node belt in a whole effect: a builder effect played by
// a trunk that follows a skeleton model, the model moved by an animation
// clip, the belts' strips read back from the scene pass as the model moves.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>

#include "anim/AnimDatabase.h"
#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_belt_table.h"
#include "effect/module/vkm_blur_belt.h"
#include "effect/module/vkm_node_belt.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_mom_server.h"
#include "effect/runtime/vkk_trunk.h"
#include "tests/effect/module/RibbonFixture.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/AnimFixture.h"
#include "tools/writers/EffectBuilder.h"
#include "tests/support/PacketQueue.h"
#include "tools/writers/SkeletonFixture.h"

using effectbuilder::Param;
using ribbontest::raw;

namespace {

// Gives its leaf a texture, as a textured leaf's resource would.
HyTexture g_texture(nullptr, 0);
constexpr unsigned long kTextureModule = 9000;

class TextureSetter : public _vkkMomBase {
public:
    using _vkkMomBase::_vkkMomBase;
    void ExecCallingNow(IzMatrix*, float) override { leafStatus->texture = &g_texture; }
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new TextureSetter(t, b, l);
    }
    static unsigned long GetId() { return kTextureModule; }
};

class BeltEffect : public ribbontest::SkeletonScene {
protected:
    void SetUp() override {
        SkeletonScene::SetUp();
        if (HasFatalFailure()) return;
        // The clip moves the root along x by one unit a frame.
        animfixture::Database clip;
        animfixture::Node root;
        root.name = "root";
        root.translation = {0.0f, 0.0f, -10.0f};
        root.curves = {animfixture::ramp(30, 0.0f), {}, {}, {}, {}, {}, {}, {}, {}, {}};
        clip.nodes = {root};
        anim = animfixture::build(clip);
        ASSERT_NE(anim, nullptr);
        vrl::AnimDatabase::registAnimDatabase(anim, vrl::AnimDatabase::searchEmptyID());
        motion = new HyMotion(anim);
        object->SetMotion(motion);

        ASSERT_EQ(VkmAttachBeltMomentums(&server), 3);
        ASSERT_EQ(server.AttachMomentum(&TextureSetter::SetUp, &TextureSetter::GetId), 1);
    }
    void TearDown() override {
        trunk.reset();
        // The object goes before its motion.
        delete object;
        object = nullptr;
        delete motion;
        vrl::AnimDatabase::terminate();
        SkeletonScene::TearDown();
    }

    // One branch that follows the trunk's object (mode 1, no node), one
    // quad leaf with the texture module and the given modules.
    void start(std::vector<std::pair<uint32_t, Param>> moms) {
        auto& t = d.trunks.emplace_back().emplace();
        t.record.end = -1.0f;
        auto& b = t.branches.emplace_back();
        b.record.flags = 0x1;
        b.record.end = -1.0f;
        b.record.coordMode = 1;
        b.record.coordNode = -1;
        auto& l = b.leaves.emplace_back();
        l.record.flags = 0x1;
        l.record.objectType = _vkkLeaf::kOBJECT_QUAD;
        l.record.lifeMin = -1.0f;
        l.record.lifeMax = -1.0f;
        l.record.duration = -1.0f;
        l.record.probability = 100.0f;
        l.record.countMin = 1.0f;
        l.record.countMax = -1.0f;
        l.record.nearSq = -1.0f;
        l.record.farSq = -1.0f;
        auto& list = l.lists.emplace_back();
        list.moms.emplace_back().record.id = kTextureModule;
        for (auto& [id, param] : moms) {
            auto& m = list.moms.emplace_back();
            m.record.id = id;
            m.param = std::move(param);
        }
        block = effectbuilder::build(d);
        inst.emplace(block.chunk());
        trunk = std::make_unique<VkkTrunk>(1.0f);
        ASSERT_EQ(trunk->Start(&*inst, 0, object, &server, nullptr), 1);
    }
    // Frame f of the clip, then one tick: the strips it queued, by their
    // vertex count.
    std::map<size_t, std::vector<drawtest::Packet>> tick(float f) {
        object->SetFrameMotion(f);
        testsupport::clearPackets(pass);
        trunk->ServerExec(1.0f);
        trunk->ServerDraw();
        trunk->ServerPostExec();
        std::map<size_t, std::vector<drawtest::Packet>> out;
        for (auto& p : drawtest::primitivesOf(&pass)) out[p.vertices.size()].push_back(std::move(p));
        return out;
    }

    vrl::AnimDatabase* anim = nullptr;
    HyMotion* motion = nullptr;
    VkkMomServer server;
    effectbuilder::Data d;
    effectbuilder::Block block;
    std::optional<VkkDataInst> inst;
    std::unique_ptr<VkkTrunk> trunk;
};

}  // namespace

TEST_F(BeltEffect, BothBeltsFollowTheAnimatedNodes) {
    _vkmBlurBeltParam blur{};
    blur.ribbon.followEnd = -1.0f;
    blur.ribbon.fadeFrames = 10.0f;
    blur.ribbon.history = 3;
    blur.ribbon.segments = 4;
    blur.ribbon.blend = 3;
    blur.edge[0] = {1, {0, 0, 0}, {1, 1, 1}, 1.0f, 0, 0.0f, 0.0f};
    blur.edge[1] = {2, {0, 0, 0}, {1, 1, 1}, 1.0f, 0, 0.0f, 0.0f};
    // The node belt runs from node a to node c, ten frames a link.
    _vkmNodeBeltNode na{1, 2.0f, {0, 0, 0}, 1.0f, {1, 1, 1}};
    _vkmNodeBeltNode nc{3, 2.0f, {0, 0, 0}, 1.0f, {1, 1, 1}};
    Param node = Param().s32(3).s32(10).f32(0).s32(0).s32(3).ref(Param().list({raw(na), raw(nc)}));
    start({{120, raw(blur)}, {121, node}});

    // The node belt draws from its first tick, the blur belt from its
    // second sample.
    auto first = tick(0.0f);
    EXPECT_EQ(first[6].size(), 1u);
    EXPECT_TRUE(first[10].empty());
    for (int f = 0; f <= 5; ++f) {
        SCOPED_TRACE(f);
        const float x = static_cast<float>(f);
        auto strips = tick(x);
        ASSERT_EQ(strips[10].size(), 1u);
        ASSERT_EQ(strips[6].size(), 1u);
        const auto& band = strips[10][0].vertices;
        // The band's head lies on the nodes of this frame: a at x + 1, b
        // three units above the root.
        EXPECT_NEAR(band[0].x, x + 1.0f, 1e-2f);
        EXPECT_NEAR(band[0].y, 0.0f, 1e-2f);
        EXPECT_NEAR(band[0].z, -10.0f, 1e-2f);
        EXPECT_NEAR(band[1].x, x, 1e-2f);
        EXPECT_NEAR(band[1].y, 3.0f, 1e-2f);
        // Its tail lags behind the moving model.
        if (f > 0) {
            EXPECT_LT(band[8].x, band[0].x - 0.5f);
        }
        // The node belt is rebuilt on this frame's nodes: at tick f + 2 its
        // head is (f + 2) / 10 along the link from a (x + 1) to c (x - 1),
        // half width 1 across the view, the entry before it one step back.
        const auto& v = strips[6][0].vertices;
        const float along = static_cast<float>(f + 2) / 10.0f;
        EXPECT_NEAR(v[0].x, x + 1.0f - 2.0f * along, 1e-4f);
        EXPECT_NEAR(v[0].y, -1.0f, 1e-4f);
        EXPECT_NEAR(v[1].y, 1.0f, 1e-4f);
        EXPECT_NEAR(v[0].z, -10.0f, 1e-4f);
        EXPECT_NEAR(v[2].x, x + 1.0f - 2.0f * (along - 0.1f), 1e-4f);
    }
}
