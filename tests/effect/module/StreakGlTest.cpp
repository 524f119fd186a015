// The line and thunder modules on the X display (label gl): a ribbon line
// and a bolt drawn on a real scene pass of the engine's window, checked by
// their pixels against the cleared background.
#include <gtest/gtest.h>

#include "effect/module/vkm_line.h"
#include "effect/module/vkm_thunder.h"
#include "tests/effect/draw/DrawGlFixture.h"
#include "tests/effect/module/ParticleBlocks.h"
#include "tests/effect/module/StreakBlocks.h"

namespace {

using drawgl::near;
using namespace streakblocks;

class StreakGl : public drawgl::DrawGl {
protected:
    // The cleared frame's colour.
    static constexpr drawgl::Pixel kBackground = {0x20, 0x40, 0x80};

    // Draws the module into the frame; the primitives it queued.
    template <class M>
    uint32_t draw(M& m) {
        env->AddCallback();
        IzMatrix unit;
        IzMatrixUnit(&unit);
        m._serverDraw(&unit, 1.0f);
        const uint32_t queued = env->GetPrimitiveCount();
        _sScene::execute();
        return queued;
    }
};

// One ribbon of four points, 8 wide, its head moving 6 a frame along x:
// after three steps it covers x 0 to 18 about y = 0.
TEST_F(StreakGl, ARibbonLineCoversItsPath) {
    if (HasFatalFailure() || IsSkipped()) return;
    _vkmLineExParam q = lineParam();
    q.kind = 1;
    q.width = 8.0f;
    q.perLaunch = 1;
    q.interval = 100.0f;
    q.life = 100.0f;
    q.velocity[0] = q.velocity[1] = 6.0f;
    particleblocks::QuadRig rig(lineBlock(q), texture);
    auto m = rig.make<_vkmLineEx>();
    for (int t = 0; t < 3; ++t) rig.tick(*m, static_cast<float>(t));
    ASSERT_FALSE(m->IsFailed());
    EXPECT_GT(draw(*m), 0u);
    EXPECT_FALSE(near(pixel(32 + 9, 32), kBackground));
    EXPECT_FALSE(near(pixel(32 + 2, 30), kBackground));
    EXPECT_TRUE(near(pixel(32 - 8, 32), kBackground));
    EXPECT_TRUE(near(pixel(32 + 26, 32), kBackground));
    EXPECT_TRUE(near(pixel(32 + 9, 32 - 10), kBackground));
}

// A bolt from x = -20 to 20, half width 3, in two sections.
TEST_F(StreakGl, ABoltShowsAlongItsSpline) {
    if (HasFatalFailure() || IsSkipped()) return;
    ThunderSpec s;
    s.segments = 8;
    s.sections = 2;
    s.textureLength = 1;
    s.width = 3.0f;
    for (auto& c : s.colors) c[0] = c[1] = c[2] = c[3] = 1.0f;
    s.points = {controlPoint(0, 0, -20, 0, 0), controlPoint(1, 0, 20, 0, 0)};
    particleblocks::QuadRig rig(thunderBlock(s), texture);
    auto m = rig.make<_vkmThunder>();
    rig.tick(*m, 0.0f);
    ASSERT_FALSE(m->IsFailed());
    // A primitive for the set-up and one strip per section.
    EXPECT_GE(draw(*m), 2u);
    for (int x : {16, 24, 32, 40, 48}) EXPECT_FALSE(near(pixel(x, 32), kBackground)) << x;
    EXPECT_TRUE(near(pixel(32, 26), kBackground));
    EXPECT_TRUE(near(pixel(32, 38), kBackground));
    EXPECT_TRUE(near(pixel(6, 32), kBackground));
    EXPECT_TRUE(near(pixel(58, 32), kBackground));
}

}  // namespace
