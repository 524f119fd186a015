// The billboard tail on the X display (label gl): a head moved across a
// real scene pass of the engine's window leaves a ribbon that the frame
// draws, checked by its pixels.
#include <gtest/gtest.h>

#include "effect/module/vkm_billboard_tail.h"
#include "effect/runtime/vkk_leaf.h"
#include "tests/effect/draw/DrawGlFixture.h"
#include "tests/effect/module/ModuleRig.h"
#include "tests/effect/module/RibbonFixture.h"

namespace {

using drawgl::near;

class TailGl : public drawgl::DrawGl {};

// The head crosses from x = -24 to 24 in steps of 6; a history of eight
// keeps it back to x = -18, and the ribbon, 16 wide, runs from the head
// back to x = -12.75 on the checker's first texel.
TEST_F(TailGl, TheRibbonShowsBehindTheHead) {
    if (HasFatalFailure() || IsSkipped()) return;
    _vkmBillboardTailParam p{};
    p.ribbon.followEnd = -1.0f;
    p.ribbon.fadeFrames = 10.0f;
    p.ribbon.history = 7;
    p.ribbon.segments = 7;
    p.ribbon.uvMode = 1;
    p.ribbon.blend = 3;
    p.node = -1;
    p.headWidth = p.tailWidth = 16.0f;
    p.interpolation = 1;
    p.color[0] = p.color[1] = p.color[2] = 1.0f;
    p.alpha = 1.0f;
    modulerig::Rig rig(ribbontest::raw(p));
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
