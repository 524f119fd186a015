// The particle modules on the X display (label gl): each module made from a
// builder effect over the scene fixture's checker, ticked and drawn once on
// a real pass, its particle found by its pixels where its placement or
// origin puts it and nowhere else.
#include <gtest/gtest.h>

#include "effect/module/vkm_particle_billboard.h"
#include "src/scene/Scene.h"
#include "tests/effect/draw/DrawGlFixture.h"
#include "tests/effect/module/ParticleBlocks.h"

using namespace particleblocks;

namespace {

class ParticleGl : public drawgl::DrawGl {
protected:
    // Drawn pixels fill the square [x0, x0 + 16) x [y0, y0 + 16) (y from the
    // top); the pass's clear colour lies around it.
    void expectSquareAt(int x0, int y0) {
        const drawgl::Pixel clear = {0x20, 0x40, 0x80};
        for (int y = y0 + 1; y < y0 + 15; y += 4)
            for (int x = x0 + 1; x < x0 + 15; x += 4)
                EXPECT_FALSE(drawgl::near(pixel(x, y), clear)) << x << "," << y;
        for (int i = 1; i < 15; i += 4) {
            EXPECT_TRUE(drawgl::near(pixel(x0 - 2, y0 + i), clear)) << "left " << i;
            EXPECT_TRUE(drawgl::near(pixel(x0 + 17, y0 + i), clear)) << "right " << i;
            EXPECT_TRUE(drawgl::near(pixel(x0 + i, y0 - 2), clear)) << "above " << i;
            EXPECT_TRUE(drawgl::near(pixel(x0 + i, y0 + 17), clear)) << "below " << i;
        }
    }

    // One particle of width and height 16 at origin.
    static _vkmParticlePoolParam oneParticle(float x, float y) {
        _vkmParticlePoolParam q = poolParam();
        q.origin[0] = x;
        q.origin[1] = y;
        q.width[0] = q.width[1] = q.height[0] = q.height[1] = 16.0f;
        q.perEmission = 1;
        q.limit = 1;
        q.limitValue = 1.0f;
        return q;
    }
};

// Two placements draw the same particle twice, each through its own
// matrix; the environment's blend code is back afterwards.
TEST_F(ParticleGl, TheBillboardModuleDrawsAtEachPlacement) {
    if (HasFatalFailure() || IsSkipped()) return;
    env->AddCallback();
    _vkmParticleBillboardParam p = billboardParam();
    p.count = 1;
    p.emitPeriod = 0.0f;
    p.life = 1000.0f;
    p.v0Spread[0] = p.v0Spread[2] = 0.0f;
    p.size = 16.0f;
    p.blend = 5;
    QuadRig rig(billboardBlock(p, {}, {placement(16, 0, 0), placement(-16, 0, 0)}), texture);
    auto m = rig.make<_vkmParticleBillboard>();
    env->GetAttribute()->blendCode = 1;
    rig.frame(*m, 0.0f);
    ASSERT_FALSE(m->IsFailed());
    EXPECT_EQ(env->GetPrimitiveCount(), 2u);
    EXPECT_EQ(m->Block()->blendMode, 5);
    EXPECT_EQ(env->GetAttribute()->blendCode, 1);
    _sScene::execute();
    expectSquareAt(40, 24);
    expectSquareAt(8, 24);
}

TEST_F(ParticleGl, TheExModuleDrawsAQuadAtItsOrigin) {
    if (HasFatalFailure() || IsSkipped()) return;
    env->AddCallback();
    QuadRig rig(exBlock(oneParticle(-16.0f, 0.0f), {colorKey(0, 1, 1, 1)}), texture);
    auto m = rig.make<_vkmParticleBillboardEx>();
    rig.frame(*m, 0.0f);
    ASSERT_FALSE(m->IsFailed());
    EXPECT_EQ(env->GetPrimitiveCount(), 1u);
    _sScene::execute();
    expectSquareAt(8, 24);
}

TEST_F(ParticleGl, ThePVModuleDrawsAParticleVertexAtItsOrigin) {
    if (HasFatalFailure() || IsSkipped()) return;
    env->AddCallback();
    QuadRig rig(poolBlock(oneParticle(0.0f, 16.0f), {colorKey(0, 1, 1, 1)}), texture);
    auto m = rig.make<_vkmParticleBillboardPV>();
    rig.frame(*m, 0.0f);
    ASSERT_FALSE(m->IsFailed());
    EXPECT_EQ(env->GetPrimitiveCount(), 1u);
    _sScene::execute();
    expectSquareAt(24, 8);
}

}  // namespace
