// The drawing back end on the X display (label gl): a textured strip (and a
// particle quad) queued through a drawing environment on a real scene pass
// of the engine's window, drawn by the frame, checked by their pixels.
#include <gtest/gtest.h>

#include <vector>

#include "effect/draw/kf_particle_billboard.h"
#include "effect/draw/hy_prim_low.h"
#include "tests/effect/draw/DrawGlFixture.h"
#include "runtime/object/ClassObject.h"
#include "src/scene/Primitive.h"
#include "src/scene/Scene.h"
#include "src/system/System.h"

// Last: GL after gtest (X11 macros).
#include <GL/gl.h>

namespace {

using drawgl::DrawGl;
using drawgl::near;

TEST_F(DrawGl, ATexturedStripAndAParticleShowWhereTheyWereQueued) {
    if (HasFatalFailure() || IsSkipped()) return;
    env->AddCallback();
    // The strip over the left half, every corner on the checker's first
    // texel (0x2040C0); the particle, 16 pixels square, in the right half
    // at (16, 0), on the white texel and tinted green.
    const float u = 0.125f, w = 0.375f;
    const HyTextureVertex strip[4] = {{-32, 32, 0, u, u, {0xFFFFFFFFu}},
                                      {-32, -32, 0, u, u, {0xFFFFFFFFu}},
                                      {0, 32, 0, u, u, {0xFFFFFFFFu}},
                                      {0, -32, 0, u, u, {0xFFFFFFFFu}}};
    env->SetTexture(texture, 0);
    HyPolygon3DDrawStrip(strip, 4, 0);
    KfParticleBillboard block{};
    HyParticleVertex particle = {16, 0, 0, {0xFF00FF00u}, 16, 16, w, u, w, u, 0, 0};
    block.vertices = &particle;
    block.vertexCount = 1;
    HyParticleBillboardDraw(&block);
    EXPECT_EQ(env->GetPrimitiveCount(), 2u);
    _sScene::execute();

    EXPECT_TRUE(near(pixel(8, 8), {0x20, 0x40, 0xC0}));
    EXPECT_TRUE(near(pixel(24, 56), {0x20, 0x40, 0xC0}));
    // The particle covers pixels 40 to 55 across and 24 to 39 down, green.
    EXPECT_TRUE(near(pixel(41, 25), {0x00, 0xFF, 0x00}));
    EXPECT_TRUE(near(pixel(48, 32), {0x00, 0xFF, 0x00}));
    EXPECT_TRUE(near(pixel(54, 38), {0x00, 0xFF, 0x00}));
    // The rest of the right half keeps the pass's clear colour.
    EXPECT_TRUE(near(pixel(60, 4), {0x20, 0x40, 0x80}));
    EXPECT_TRUE(near(pixel(40, 60), {0x20, 0x40, 0x80}));
    EXPECT_TRUE(near(pixel(38, 32), {0x20, 0x40, 0x80}));
    EXPECT_TRUE(near(pixel(57, 32), {0x20, 0x40, 0x80}));
    EXPECT_TRUE(near(pixel(48, 22), {0x20, 0x40, 0x80}));
    EXPECT_TRUE(near(pixel(48, 41), {0x20, 0x40, 0x80}));
    // The end-of-frame callback ran: the pool is free again.
    EXPECT_EQ(env->GetPrimitiveCount(), 0u);
}

}  // namespace
