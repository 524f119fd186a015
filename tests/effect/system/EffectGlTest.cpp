// The first effect on screen (label gl): an effect of one textured quad leaf
// over the fixture's checker texture, placed by the trunk's placement matrix
// and moved by a translate module that the system object registered, played
// frame by frame as the scene framework plays it (exec, the system's step
// before the trunks' draw, draw, post-exec, the step after, the renderer)
// on the engine's window; checked by its pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_translate.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_trunk.h"
#include "effect/system/vkk_system.h"
#include "src/scene/Camera.h"
#include "src/scene/Primitive.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/SceneDatabase.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/src/system/WindowFixture.h"
#include "tools/writers/EffectBuilder.h"
#include "tools/writers/SceneFixture.h"

// Last: GL after gtest (X11 macros).
#include "tests/effect/draw/DrawGlSupport.h"

namespace {

constexpr int kSize = 64;

using drawgl::Pixel;

constexpr Pixel kDark = {0x20, 0x40, 0xC0};   // the checker's first texel
constexpr Pixel kWhite = {0xFF, 0xFF, 0xFF};  // its second
constexpr Pixel kClear = {0x20, 0x40, 0x80};  // the pass's clear colour

int distance(Pixel a, Pixel b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// The texture is filtered, so a pixel between texel centres takes some of
// its neighbours: a pixel is taken as the reference colour nearest to it,
// when it is near one at all.
::testing::AssertionResult near(Pixel p, Pixel want) {
    const int d = distance(p, want);
    if (d < 160 && d <= distance(p, kDark) && d <= distance(p, kWhite) && d <= distance(p, kClear))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ") is not (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
}

class EffectGl : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        serialtest::startObjectSystem();
        startWindow(kSize, kSize);
        if (HasFatalFailure()) return;
        drawgl::lookDown(camera, kSize);
        _sPrimitive::initializeWorkBuffer(0x100000, 256);
        pass.initialize(1);
        pass.attachCamera(&camera);
        system.reset(KivVelkoraSystem::initialize(1, &pass, nullptr, 16));
        db = scenefixture::buildScene();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(db->initialize(), 0);
        texture = new HyTexture(db, 0);
    }
    void TearDown() override {
        if (system != nullptr) {
            trunk.reset();
            inst.reset();
            delete texture;
            system.reset();
            db->destroy();
            pass.terminate();
            _sPrimitive::terminateWorkBuffer();
        }
        EngineWindowFixture::TearDown();
    }

    // One frame as the scene framework's effect bridge runs it.
    void frame() {
        system->update();
        trunk->ServerExec(1.0f);
        system->preTrunkDraw();
        trunk->ServerDraw();
        trunk->ServerPostExec();
        system->postTrunkDraw();
        _sScene::execute();
    }

    static Pixel pixel(int x, int y) { return drawgl::pixel(x, y, kSize); }

    _sCamera camera;
    _sSceneManager pass;
    std::unique_ptr<KivVelkoraSystem> system;
    _sSerial::_sSceneDatabase* db = nullptr;
    HyTexture* texture = nullptr;
    effectbuilder::Block data, resources;
    std::optional<VkkDataInst> inst;
    std::unique_ptr<VkkTrunk> trunk;
};

TEST_F(EffectGl, AQuadLeafShowsWherePlacedUntilTheEndFrame) {
    if (HasFatalFailure() || IsSkipped()) return;
    using namespace effectbuilder;
    Data d;
    Trunk& t = d.trunks.emplace_back().emplace();
    t.record.end = 2.0f;
    Branch& b = t.branches.emplace_back();
    b.record.flags = 0x1;
    b.record.end = -1.0f;
    Leaf& l = b.leaves.emplace_back();
    l.record.objectType = _vkkLeaf::kOBJECT_QUAD;
    l.record.lifeMin = l.record.lifeMax = -1.0f;
    l.record.duration = -1.0f;
    l.record.probability = 100.0f;
    l.record.countMin = 1.0f;
    l.record.countMax = -1.0f;
    l.record.nearSq = l.record.farSq = -1.0f;
    // A 16 x 16 quad about the leaf's origin.
    l.record.quadX0 = l.record.quadY0 = -8.0f;
    l.record.quadX1 = l.record.quadY1 = 8.0f;
    l.resources[0] = {0};
    // Translate Normal: the world offset (8, 8, 0).
    Mom& m = l.lists.emplace_back().moms.emplace_back();
    m.record.id = 0;
    m.param = Param().f32(8.0f).f32(8.0f).f32(0.0f).s32(1).s32(0);
    data = build(d);
    Resources r;
    r.entries.push_back(Resource{std::nullopt, 1});
    resources = build(r);

    inst.emplace(data.chunk());
    ASSERT_EQ(inst->AttachResource(resources.chunk(), nullptr), 1u);
    ASSERT_EQ(inst->OverwriteResourceInstance(texture, VkkDataInst::kTAG_HTEX, 1, 0, 0), 1);
    trunk = std::make_unique<VkkTrunk>(1.0f);
    ASSERT_EQ(trunk->Start(&*inst, 0, nullptr, nullptr, nullptr), 1);
    // Placed at (-16, 0): with the module's offset the quad's centre is at
    // (-8, 8), window pixel (24, 24); it covers pixels 16 to 31 each way,
    // a checker texel every 4 pixels.
    const KfVector at = {-16.0f, 0.0f, 0.0f, 0.0f};
    IzMatrixSetTranslate(&trunk->coordMatrix(), &at);

    for (int f = 1; f <= 2; ++f) {
        SCOPED_TRACE(f);
        frame();
        EXPECT_TRUE(near(pixel(17, 17), kDark));
        EXPECT_TRUE(near(pixel(21, 17), kWhite));
        EXPECT_TRUE(near(pixel(17, 21), kWhite));
        EXPECT_TRUE(near(pixel(22, 22), kDark));
        EXPECT_TRUE(near(pixel(30, 30), kDark));
        EXPECT_TRUE(near(pixel(30, 26), kWhite));
        // Around it the clear colour: not at the placement alone, not past
        // its edges.
        EXPECT_TRUE(near(pixel(13, 24), kClear));
        EXPECT_TRUE(near(pixel(34, 24), kClear));
        EXPECT_TRUE(near(pixel(24, 13), kClear));
        EXPECT_TRUE(near(pixel(24, 34), kClear));
        EXPECT_TRUE(near(pixel(16 + 8, 32 + 8), kClear));
        // Polled every frame, as the handle does: the end once seen with leaves.
        EXPECT_EQ(trunk->IsEnd(), f == 2);
    }
    frame();
    for (int y = 16; y < 32; y += 3)
        for (int x = 16; x < 32; x += 3) EXPECT_TRUE(near(pixel(x, y), kClear)) << x << ", " << y;
}

}  // namespace
