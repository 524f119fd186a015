// The billboard tail on the X display (label gl): a head moved across a
// real scene pass of the engine's window leaves a ribbon that the frame
// draws, checked by its pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_prim_low.h"
#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_billboard_tail.h"
#include "effect/runtime/vkk_leaf.h"
#include "src/scene/Camera.h"
#include "src/scene/Primitive.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/SceneDatabase.h"
#include "tests/effect/module/ModuleRig.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/src/system/WindowFixture.h"
#include "tests/support/SceneFixture.h"

// Last: GL after gtest (X11 macros).
#include <GL/gl.h>

namespace {

constexpr int kSize = 64;

struct Pixel {
    int r, g, b;
};

::testing::AssertionResult near(Pixel p, Pixel want) {
    if (std::abs(p.r - want.r) <= 3 && std::abs(p.g - want.g) <= 3 && std::abs(p.b - want.b) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ") instead of (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
}

class TailGl : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        serialtest::startObjectSystem();
        startWindow(kSize, kSize);
        if (HasFatalFailure()) return;
        // One world unit a pixel, looking down -z from z = 10.
        camera.vEye = {0.0f, 0.0f, 10.0f};
        camera.vTarget = {0.0f, 0.0f, 0.0f};
        camera.vUp = {0.0f, 1.0f, 0.0f};
        camera.setLookAt();
        camera.setOrtho(-32.0f, 32.0f, -32.0f, 32.0f, 1.0f, 100.0f);
        _sPrimitive::initializeWorkBuffer(0x100000, 256);
        pass.initialize(1);
        pass.attachCamera(&camera);
        pass.beginPacketList();
        HyContainer::Init(16);
        env = HyEnv::createHyEnv(&pass, true);
        ASSERT_NE(env, nullptr);
        // The fixture's 4 x 4 checker, its GL texture made.
        db = scenefixture::buildScene();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(db->initialize(), 0);
        texture = new HyTexture(db, 0);
    }
    void TearDown() override {
        if (env != nullptr) {
            delete texture;
            HyEnv::TerminateHyEnv();
            HyContainer::DeleteAll();
            db->destroy();
            pass.terminate();
            _sPrimitive::terminateWorkBuffer();
        }
        EngineWindowFixture::TearDown();
    }

    // Window pixel (x, y), y from the top.
    static Pixel pixel(int x, int y) {
        unsigned char p[4] = {};
        glReadBuffer(GL_BACK);
        glReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    _sCamera camera;
    _sSceneManager pass;
    HyEnv* env = nullptr;
    _sSerial::_sSceneDatabase* db = nullptr;
    HyTexture* texture = nullptr;
};

// The head crosses from x = -24 to 24 in steps of 6; a history of eight
// keeps it back to x = -18, and the ribbon, 16 wide, runs from the head
// back to x = -12.75 on the checker's first texel.
TEST_F(TailGl, TheRibbonShowsBehindTheHead) {
    if (HasFatalFailure() || IsSkipped()) return;
    _vkmBillboardTailParam p{};
    p.followEnd = -1.0f;
    p.fadeFrames = 10.0f;
    p.history = 7;
    p.segments = 7;
    p.uvMode = 1;
    p.blend = 3;
    p.node = -1;
    p.headWidth = p.tailWidth = 16.0f;
    p.interpolation = 1;
    p.color[0] = p.color[1] = p.color[2] = 1.0f;
    p.alpha = 1.0f;
    effectbuilder::Param param;
    param.bytes.resize(sizeof p);
    std::memcpy(param.bytes.data(), &p, sizeof p);
    modulerig::Rig rig(param);
    rig.leaf.objectType = _vkkLeaf::kOBJECT_QUAD;
    rig.leaf.texture = texture;
    for (float& u : rig.leaf.uvRect) u = 0.125f;
    auto tail = rig.make<_vkmBillboardTail>();
    for (int k = 0; k <= 8; ++k) {
        IzMatrixUnit(&rig.base);
        IzMatrixTranslateX(&rig.base, -24.0f + 6.0f * static_cast<float>(k));
        rig.tick(*tail, static_cast<float>(k));
    }
    ASSERT_FALSE(tail->IsFailed());
    env->AddCallback();
    IzMatrix unit;
    IzMatrixUnit(&unit);
    tail->_serverDraw(&unit, 1.0f);
    EXPECT_EQ(env->GetPrimitiveCount(), 1u);
    _sScene::execute();

    // Inside: world (0, 0), (20, 5), (-10, -6).
    EXPECT_TRUE(near(pixel(32, 32), {0x20, 0x40, 0xC0}));
    EXPECT_TRUE(near(pixel(52, 27), {0x20, 0x40, 0xC0}));
    EXPECT_TRUE(near(pixel(22, 38), {0x20, 0x40, 0xC0}));
    // Outside: above and below the band, behind its end, ahead of the head.
    EXPECT_TRUE(near(pixel(32, 20), {0x20, 0x40, 0x80}));
    EXPECT_TRUE(near(pixel(32, 44), {0x20, 0x40, 0x80}));
    EXPECT_TRUE(near(pixel(12, 32), {0x20, 0x40, 0x80}));
    EXPECT_TRUE(near(pixel(60, 32), {0x20, 0x40, 0x80}));
}

}  // namespace
