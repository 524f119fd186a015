// The primitive layer, read back from the pass's packets: textured groups,
// particle quads, blend presets, the library-wide type, the staging store,
// the particle billboard drawer and every limit refused.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/draw/kf_particle_billboard.h"
#include "effect/draw/hy_prim_low.h"
#include "effect/draw/hy_resource.h"
#include "runtime/object/ClassObject.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/Texture.h"
#include "tests/effect/draw/DrawFixture.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using drawtest::Packet;
using drawtest::primitivesOf;

// A texture resource over a database of two textures.
class PrimLow : public drawtest::Pass {
protected:
    void SetUp() override {
        serialtest::startObjectSystem();
        drawtest::Pass::SetUp();
        database = pelorin::createObject<_sSerial::_sSceneDatabase>();
        for (auto*& t : textures) {
            t = pelorin::createObject<_sSerial::_sTexture>();
            database->addTexture(t);
            t->unlink();
        }
        texture = new HyTexture(database, 0);
    }
    void TearDown() override {
        delete texture;
        database->unlink();
        drawtest::Pass::TearDown();
    }

    std::vector<HyTextureVertex> numbered(uint32_t n) {
        std::vector<HyTextureVertex> v(n);
        for (uint32_t i = 0; i < n; ++i)
            v[i] = {static_cast<float>(i), 0.0f, 0.0f, 0.5f, 0.25f, _sSerial::_sColor8{0x80FF4020u}};
        return v;
    }

    _sSerial::_sSceneDatabase* database = nullptr;
    _sSerial::_sTexture* textures[2] = {};
    HyTexture* texture = nullptr;
};

// 12 vertices in groups of 4: three strips of 4, each with the first's
// texture and blend preset; positions through the current matrix, colours
// as bytes.
TEST_F(PrimLow, TwelveVerticesInFoursAreThreeStripsWithTheFirstsTextureAndPreset) {
    env->SetTexture(texture, 1);
    env->SetSortGroup(9);
    env->GetAttribute()->blendCode = 4;
    HyMatrixTranslateXYZ(0.0f, 10.0f, 0.0f);
    const auto v = numbered(12);
    HyPolygon2DDrawList(v.data(), 12, 4, 0);
    const auto packets = primitivesOf(&pass);
    ASSERT_EQ(packets.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Packet& p = packets[i];
        EXPECT_EQ(p.type, 4u);  // triangle strip
        ASSERT_EQ(p.vertices.size(), 4u);
        EXPECT_EQ(p.texture, textures[1]);
        EXPECT_EQ(p.blendPreset, 1u);
        EXPECT_TRUE(p.alpha);
        EXPECT_EQ(p.sortGroup, 9u);
        EXPECT_EQ(p.vertices[0].x, 4.0f * i);
        EXPECT_EQ(p.vertices[0].y, 10.0f);
        EXPECT_EQ(p.vertices[0].r, 0xFF);
        EXPECT_EQ(p.vertices[0].g, 0x40);
        EXPECT_EQ(p.vertices[0].b, 0x20);
        EXPECT_EQ(p.vertices[0].a, 0x80);
        EXPECT_EQ(p.vertices[0].u, 0.5f);
    }
    EXPECT_EQ(env->GetPrimitiveCount(), 3u);
    EXPECT_EQ(env->GetRestVertexCount(), 10240 - 12);
}

// Groups: a short last group is drawn short; perPrimitive 0 queues nothing.
TEST_F(PrimLow, GroupsOfPerPrimitiveWithAShortLastAndNoneForZero) {
    struct Case {
        uint32_t total, per;
        std::vector<size_t> sizes;
    };
    const Case cases[] = {{10, 4, {4, 4, 2}}, {3, 4, {3}}, {0, 4, {}}, {8, 0, {}}};
    const auto v = numbered(12);
    for (const Case& c : cases) {
        _sPrimitive::reset();
        scenePacket::pPacketData = scenePacket::packet_list;
        pass.ulPacketNumber = 0;
        HyPrimitiveSetType(5, 0);
        HyPrimitiveSetTextureVertex(v.data(), c.total, c.per, nullptr);
        const auto packets = primitivesOf(&pass);
        ASSERT_EQ(packets.size(), c.sizes.size()) << c.total << "/" << c.per;
        for (size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i].vertices.size(), c.sizes[i]);
            EXPECT_EQ(packets[i].type, 1u);  // lines
            EXPECT_FALSE(packets[i].alpha);
            EXPECT_EQ(packets[i].vertices.back().x, static_cast<float>(i * c.per + c.sizes[i] - 1));
        }
    }
}

// Type to engine kind, and the library-wide type and switch after a strip.
TEST_F(PrimLow, KindsAndTheTypeLeftByA3DStrip) {
    const std::pair<uint32_t, uint32_t> kinds[] = {{1, 4}, {3, 4}, {5, 1}, {19, 3}, {0, 3}, {2, 3}};
    for (auto [type, kind] : kinds) EXPECT_EQ(HyEngineKind(type), kind) << type;
    const auto v = numbered(4);
    HyPolygon3DDrawStrip(v.data(), 4, 0);
    EXPECT_EQ(g_hyPrimitiveType, 1u);
    EXPECT_EQ(g_hyPrimitiveAlpha, 1u);
    HyPrimitiveSetTextureVertex(v.data(), 4, 4, nullptr);
    const auto packets = primitivesOf(&pass);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[1].type, 4u);
    EXPECT_TRUE(packets[1].alpha);
}

// Codes 5 and 6 give the same packet; 8 and 9 give preset 0.
TEST_F(PrimLow, BlendSixGivesTheSamePacketAsFive) {
    const auto v = numbered(4);
    for (int code : {5, 6, 8, 9}) {
        env->GetAttribute()->blendCode = static_cast<int8_t>(code);
        HyPolygon2DDrawStrip(v.data(), 4, 0);
    }
    const auto packets = primitivesOf(&pass);
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[0].blendPreset, 2u);
    EXPECT_EQ(packets[1].blendPreset, 2u);
    EXPECT_EQ(packets[0].vertices[0].x, packets[1].vertices[0].x);
    EXPECT_EQ(packets[2].blendPreset, 0u);
    EXPECT_EQ(packets[3].blendPreset, 0u);
    EXPECT_EQ(env->GetAttribute()->blendCode, 9);
}

// A slot's texture does not outlive the frame: after the reset a strip
// without a texture draws untextured; its blend preset carries over.
TEST_F(PrimLow, ASlotsTextureIsClearedAtTheEndOfTheFrame) {
    const auto v = numbered(4);
    env->SetTexture(texture, 0);
    env->GetAttribute()->blendCode = 7;
    HyPolygon2DDrawStrip(v.data(), 4, 0);
    HyEnv::DrawAllPrimitive(env);
    env->SetTexture(nullptr, 0);
    HyPrimitiveSetType(3, 1);
    HyPrimitiveSetTextureVertex(v.data(), 4, 4, nullptr);
    const auto packets = primitivesOf(&pass);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].texture, textures[0]);
    EXPECT_EQ(packets[1].texture, nullptr);
    EXPECT_EQ(packets[1].blendPreset, 3u);
    // A surface outside the database binds nothing.
    HyPrimitiveSetTexture(texture, 2);
    HyPrimitiveSetTextureVertex(v.data(), 4, 4, nullptr);
    EXPECT_EQ(primitivesOf(&pass).back().texture, nullptr);
}

// 1024 primitives a frame: the 1025th is refused until the reset.
TEST_F(PrimLow, TheThousandTwentyFifthPrimitiveOfAFrameIsRefused) {
    const auto v = numbered(2);
    for (int i = 0; i < 1100; ++i) HyPolygon2DDrawStrip(v.data(), 2, 0);
    EXPECT_EQ(env->GetPrimitiveCount(), 1024u);
    EXPECT_EQ(primitivesOf(&pass).size(), 1024u);
    HyEnv::DrawAllPrimitive(env);
    HyPolygon2DDrawStrip(v.data(), 2, 0);
    EXPECT_EQ(env->GetPrimitiveCount(), 1u);
}

// A particle of size 2 at the origin, camera looking down -z, rotation 0:
// six corners with their texture coordinates, colour and triangles.
TEST_F(PrimLow, AParticleIsSixCornersFacingTheCamera) {
    engineCamera.vEye = {0.0f, 0.0f, 10.0f};
    engineCamera.vTarget = {0.0f, 0.0f, 0.0f};
    engineCamera.vUp = {0.0f, 1.0f, 0.0f};
    engineCamera.setLookAt();
    const HyParticleVertex particle = {0, 0, 0, _sSerial::_sColor8{0xFF00FF00u}, 2, 2, 0.0f, 0.0f, 1.0f, 0.5f, 0, 0};
    HyPrimitiveSetType(19, 1);
    ASSERT_EQ(HyPrimitiveSetParticleVertex(&particle, 1), 1);
    const auto packets = primitivesOf(&pass);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].type, 3u);
    ASSERT_EQ(packets[0].vertices.size(), 6u);
    const float corners[6][4] = {{1, 1, 1.0f, 0.0f},   {-1, 1, 0.0f, 0.0f},  {-1, -1, 0.0f, 0.5f},
                                 {-1, -1, 0.0f, 0.5f}, {1, -1, 1.0f, 0.5f},  {1, 1, 1.0f, 0.0f}};
    for (int i = 0; i < 6; ++i) {
        const drawtest::Vertex& v = packets[0].vertices[i];
        EXPECT_NEAR(v.x, corners[i][0], 1e-6) << i;
        EXPECT_NEAR(v.y, corners[i][1], 1e-6) << i;
        EXPECT_NEAR(v.z, 0.0f, 1e-6) << i;
        EXPECT_EQ(v.u, corners[i][2]) << i;
        EXPECT_EQ(v.v, corners[i][3]) << i;
        EXPECT_EQ(v.g, 0xFF);
        EXPECT_EQ(v.r, 0x00);
    }
    EXPECT_EQ(env->GetRestVertexCount(), 10240 - 6);
}

// The last particle is written first; a quarter turn about the view axis
// turns the (+, +) corner to (-, +); no camera, nothing drawn.
TEST_F(PrimLow, ParticlesGoLastFirstTurnAboutTheViewAxisAndNeedACamera) {
    const HyParticleVertex two[2] = {{0, 0, 0, _sSerial::_sColor8{0}, 2, 2, 0, 0, 1, 1, 0, 0},
                                     {5, 0, 0, _sSerial::_sColor8{0}, 2, 4, 0, 0, 1, 1, 16384, 0}};
    HyPrimitiveSetType(19, 1);
    ASSERT_EQ(HyPrimitiveSetParticleVertex(two, 2), 1);
    auto packets = primitivesOf(&pass);
    ASSERT_EQ(packets.size(), 1u);
    ASSERT_EQ(packets[0].vertices.size(), 12u);
    EXPECT_NEAR(packets[0].vertices[0].x, 5.0f - 2.0f, 1e-5);
    EXPECT_NEAR(packets[0].vertices[0].y, 1.0f, 1e-5);
    EXPECT_NEAR(packets[0].vertices[6].x, 1.0f, 1e-6);

    env->removeCamera(HyEnv::_pDefaultCamera);
    ASSERT_EQ(env->GetCurrentCamera(), nullptr);
    EXPECT_EQ(HyPrimitiveSetParticleVertex(two, 2), 0);
    EXPECT_EQ(primitivesOf(&pass).size(), 1u);
}

// A particle system the engine's work buffer (1 MiB) cannot hold is not
// queued at all; textured groups that do not fit are skipped.
TEST_F(PrimLow, WhatTheWorkBufferCannotHoldIsNotQueued) {
    const uint32_t tooMany = 0x100000u / (24u * 6u) + 1u;
    std::vector<HyParticleVertex> particles(tooMany);
    HyPrimitiveSetType(19, 1);
    EXPECT_EQ(HyPrimitiveSetParticleVertex(particles.data(), tooMany), 0);
    EXPECT_EQ(primitivesOf(&pass).size(), 0u);
    EXPECT_EQ(env->GetPrimitiveCount(), 0u);
    const auto v = numbered(0x100000u / 24u + 1u);
    HyPolygon2DDrawStrip(v.data(), static_cast<uint32_t>(v.size()), 0);
    EXPECT_EQ(primitivesOf(&pass).size(), 0u);
    EXPECT_EQ(HyPrimitiveSetParticleVertex(particles.data(), 1), 1);
}

// Single vertices: textured ones are moved by the store call's matrix and
// again by the current one; the store holds 204800 bytes.
TEST_F(PrimLow, TheStagingStoreTransformsTwiceAndRefusesPastItsBytes) {
    HyMatrixTranslateXYZ(100.0f, 0.0f, 0.0f);
    const IzMatrix* twice = HyMatrixGetCurrent();
    HyPrimitiveBeginTextureVertex(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(HyPrimitiveStoreTextureVertex(static_cast<float>(i), 0, 0, 0, 0, _sSerial::_sColor8{0}, twice), 1);
    EXPECT_EQ(HyPrimitiveStoreTextureVertex(0, 0, 0, 0, 0, _sSerial::_sColor8{0}, nullptr), 0);
    HyPrimitiveSetType(3, 1);
    HyPrimitiveEndTextureVertex();
    auto packets = primitivesOf(&pass);
    ASSERT_EQ(packets.size(), 1u);
    ASSERT_EQ(packets[0].vertices.size(), 3u);
    EXPECT_EQ(packets[0].vertices[2].x, 202.0f);
    EXPECT_EQ(env->GetPrimitiveStoreCount(), 0u);

    HyPrimitiveBeginTextureVertex(3);
    uint32_t stored = 0;
    for (int i = 0; i < 9000; ++i) stored += HyPrimitiveStoreTextureVertex(0, 0, 0, 0, 0, _sSerial::_sColor8{0}, twice);
    EXPECT_EQ(stored, 204800u / 24u);
    HyPrimitiveBeginParticleVertex();
    stored = 0;
    for (int i = 0; i < 5000; ++i) stored += HyPrimitiveStoreParticleVertex(0, 0, 0, 1, 1, 0, 0, 1, 1, {}, 0, 0);
    EXPECT_EQ(stored, 204800u / 48u);
    env->ResetPrimitiveStore();
}

// The billboard drawer takes the environment's texture and top blend code
// into the block, draws with the first vertex's surface and puts the blend
// code back.
TEST_F(PrimLow, TheBillboardDrawerCapturesTextureAndBlendAndRestoresTheCode) {
    EXPECT_EQ(HyParticleBillboardDraw(nullptr), 1);
    HyParticleVertex vertices[3] = {};
    for (HyParticleVertex& v : vertices) {
        v.width = v.height = 1.0f;
        v.surface = 1;
    }
    KfParticleBillboard block{};
    block.vertices = vertices;
    block.vertexCount = 3;
    env->SetTexture(texture, 0);
    env->GetAttribute()->blendCode = 4;
    HyParticleBillboardDraw(&block);
    EXPECT_EQ(block.texture, texture);
    EXPECT_EQ(block.blendMode, 4);
    EXPECT_EQ(env->GetAttribute()->blendCode, 4);
    const auto packets = primitivesOf(&pass);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].vertices.size(), 18u);
    EXPECT_EQ(packets[0].texture, textures[1]);
    EXPECT_EQ(packets[0].blendPreset, 1u);
    EXPECT_EQ(g_hyPrimitiveType, 19u);

    block.vertexCount = 0;
    HyParticleBillboardDraw(&block);
    EXPECT_EQ(primitivesOf(&pass).size(), 1u);
}

}  // namespace
