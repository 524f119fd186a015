// Immediate primitives: vertex sizes, the work buffer and its overflow, the
// attribute store, the current state and drawPrimitive's packets,
// billboards, and the attribute's state through the render-state cache
// (the counting GL interposer, no display).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/scene/Camera.h"
#include "src/scene/GL/Render.h"
#include "src/scene/Primitive.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tests/src/scene/GlSpy.h"

using _sSerial::_sMatrix34;

namespace {

constexpr uint32_t kMiB = 0x100000;

// Three floats with no padding, so positions() can copy 12 bytes straight into one. Equality is
// exact, and for that reason the tests choose inputs whose results a float holds without rounding,
// such as 1 + 10 = 11.
struct Pos {
    float x, y, z;
    bool operator==(const Pos&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Pos;
// without it a failed comparison would print raw bytes.
void PrintTo(const Pos& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ", " << p.z << ")"; }

// The work buffer, the current state and the render-state cache are static, so whatever one test
// leaves behind would reach the next test in the same process. SetUp and TearDown both put the
// shared parts back.
class Primitive : public ::testing::Test {
protected:
    void SetUp() override {
        glspy::reset();
        _sSystem::ulWindowSizeX = 640;
        _sSystem::ulWindowSizeY = 480;
        _sRender::initializeRenderStatus();
        // Room for 1,048,576 bytes of vertices and 256 attributes. The overflow tests below are
        // worked out from these two numbers, so changing either one means recalculating them.
        _sPrimitive::initializeWorkBuffer(kMiB, 256);
        // The packet cursor is shared by the whole process. It goes back to the start of the
        // static list before the pass makes its own list of 512.
        scenePacket::pPacketData = scenePacket::packet_list;
        pass.createPacketList(512);
        camera.fNear = 1.0f;
        camera.fFar = 100.0f;
        pass.attachCamera(&camera);
        // Has to follow initializeWorkBuffer, which resets the current state and with it this
        // pointer; set earlier, it would be null again and the draws would have no pass to queue
        // into.
        _sPrimitive::pSceneManagerCurrent = &pass;
    }
    void TearDown() override {
        pass.destroyPacketList();
        _sPrimitive::terminateWorkBuffer();
        _sPrimitive::resetCurrentState();
        // Cleared by hand because resetCurrentState leaves the threshold alone, as
        // ResetCurrentStateKeepsTheThreshold checks.
        _sPrimitive::ulThresholdNumberCurrent = 0;
        scenePacket::pPacketData = scenePacket::packet_list;
        glspy::reset();
    }

    const scenePacket& packet(uint32_t i) const { return *pass.pPacketList[i]; }
    // Dereferences the packet's attribute pointer, so use it only for a packet known to have one.
    // The attribute overflow test looks at the pointer itself instead.
    const _sAttribute& attribute(uint32_t i) const { return *packet(i).primitive.pAttribute; }
    // Positions of a packet whose records are stride bytes.
    std::vector<Pos> positions(uint32_t i, uint32_t stride) const {
        std::vector<Pos> out;
        const auto* bytes = static_cast<const uint8_t*>(packet(i).primitive.pVertex);
        for (uint32_t v = 0; v < packet(i).primitive.usVertexNumber; ++v) {
            Pos p;
            // Record v starts at byte v * stride and its position comes first. With stride 16 the
            // second position is read from byte 16, past the first record's 12 position bytes and
            // 4 colour bytes. Copying avoids reading raw bytes through a Pos pointer.
            std::memcpy(&p, bytes + size_t{v} * stride, sizeof p);
            out.push_back(p);
        }
        return out;
    }

    // The pass works with this object by address: the billboard tests change mtxView after SetUp
    // and expect the new view to count. Declared before the pass, it is also destroyed after it.
    _sCamera camera;
    _sSceneManager pass;
};

// Each bit adds its own size: 0x01 and 0x02 add 12 bytes, 0x08 and 0x10 add 4, each of 0x20 to
// 0x100 adds 8, and 0x04 adds nothing. So 0x29 is 12 + 4 + 8 = 24, and 0x1FF is 12 + 12 + 4 + 4 +
// 32 = 64.
TEST_F(Primitive, VertexSizeSumsTheLayoutBits) {
    struct Case {
        uint32_t flags, size;
    } cases[] = {{0x01, 12}, {0x09, 16}, {0x21, 20}, {0x29, 24}, {0x1FF, 64},
                 {0x04, 0},  {0x10, 4},  {0x02, 12}, {0x1E0, 32}, {0x00, 0}};
    for (const Case& c : cases) EXPECT_EQ(_sPrimitive::getVertexSize(c.flags), c.size) << std::hex << c.flags;
}

TEST_F(Primitive, WorkBufferHoldsExactlyWhatFits) {
    {
        // A refused reservation takes nothing: the list stays null and the used size stays 0,
        // although the overflow flag is raised.
        _sPrimitive prim;
        EXPECT_FALSE(prim.setup(3, 0x29, 43691));  // 1,048,584 bytes
        EXPECT_TRUE(_sPrimitive::getBufferOverflow());
        EXPECT_EQ(prim.getVertexList(), nullptr);
        EXPECT_EQ(_sPrimitive::getUsedVertexSize(), 0u);
    }
    // The flag outlives the primitive that raised it; reset() is what lowers it again.
    _sPrimitive::reset();
    EXPECT_FALSE(_sPrimitive::getBufferOverflow());
    _sPrimitive prim;
    // 43690 vertices of 24 bytes make 1,048,560, the largest whole number of such vertices within
    // 1,048,576. The first reservation after a reset starts at the beginning of the buffer.
    ASSERT_TRUE(prim.setup(3, 0x29, 43690));
    EXPECT_EQ(_sPrimitive::getUsedVertexSize(), 1048560u);
    EXPECT_EQ(prim.getVertexList(), _sPrimitive::pVertexBuffer);
    EXPECT_EQ(prim.getVertexNumber(), 43690u);
    EXPECT_EQ(prim.getAttribute()->ulVertexFlags, 0x29u);
    // The next one does not fit and leaves the list of a primitive as it was.
    void* before = prim.getVertexList();
    // 1,048,576 - 1,048,560 leaves 16 bytes, too few for even one vertex of 24.
    EXPECT_FALSE(prim.setup(3, 0x29, 1));
    EXPECT_EQ(prim.getVertexList(), before);
    EXPECT_TRUE(_sPrimitive::getBufferOverflow());
}

TEST_F(Primitive, ResetWithoutWorkBufferChangesNothing) {
    _sPrimitive::terminateWorkBuffer();
    EXPECT_EQ(_sPrimitive::getVertexMaxSize(), 0u);
    EXPECT_EQ(_sPrimitive::getAttributeMaxNumber(), 0u);
    // Values a working reset would clear are planted by hand, so that a reset which does nothing
    // can be told from one that ran.
    _sPrimitive::uUsedVertexSize = 48;
    _sPrimitive::uUsedAttributeNumber = 2;
    _sPrimitive::bBufferOverflow = true;
    _sPrimitive::reset();
    EXPECT_EQ(_sPrimitive::getUsedVertexSize(), 48u);
    EXPECT_EQ(_sPrimitive::getUsedAttributeNumber(), 2u);
    EXPECT_TRUE(_sPrimitive::getBufferOverflow());
    // reset() has just been shown to leave these alone while there is no buffer, so the test
    // clears the static counters itself.
    _sPrimitive::uUsedVertexSize = 0;
    _sPrimitive::uUsedAttributeNumber = 0;
    _sPrimitive::bBufferOverflow = false;
    // And a primitive cannot reserve anything.
    _sPrimitive prim;
    EXPECT_FALSE(prim.setup(3, 0x1, 1));
}

TEST_F(Primitive, AttributeStoreQueuesNoMoreThanItHolds) {
    const float vertex[3] = {0, 0, -1};
    // 257 vertices of 12 bytes need only 3,084 bytes and the pass has room for 512 packets, so the
    // attribute store is the one limit that can be reached here.
    for (int i = 0; i < 257; ++i) _sPrimitive::drawPrimitive(vertex, 1, 1, 0, 0x1);
    EXPECT_EQ(_sPrimitive::getUsedAttributeNumber(), 256u);
    EXPECT_TRUE(_sPrimitive::getBufferOverflow());
    // The 257th primitive gets no attribute: nothing of it can draw.
    uint32_t withAttribute = 0;
    // Packets are counted by their attribute pointer, and the total is only bounded by 257. The
    // test thus accepts either outcome for the last draw: no packet at all, or a packet without an
    // attribute.
    for (uint32_t i = 0; i < pass.ulPacketNumber; ++i)
        if (packet(i).primitive.pAttribute != nullptr) ++withAttribute;
    EXPECT_EQ(withAttribute, 256u);
    EXPECT_LE(pass.ulPacketNumber, 257u);

    _sPrimitive prim;
    // Vertex space and attribute slots run out separately: setup still succeeds while
    // entryAttribute has no slot to give.
    ASSERT_TRUE(prim.setup(0, 0x1, 1));
    EXPECT_EQ(prim.entryAttribute(), nullptr);
    _sPrimitive::reset();
    // After the reset the same primitive gets slot 0, filled from its own attribute: the flags 0x1
    // come from the setup call above.
    _sAttribute* copy = prim.entryAttribute();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy, &_sPrimitive::pAttributeBuffer[0]);
    EXPECT_EQ(copy->ulVertexFlags, 0x1u);
}

TEST_F(Primitive, DrawPrimitiveQueuesTheCurrentState) {
    // An invented address that is only stored and compared; nothing in this test may dereference
    // it.
    _sSerial::_sTexture* texture = reinterpret_cast<_sSerial::_sTexture*>(0x1000);
    _sPrimitive::uColorCurrent = 0x80FF2010;
    _sPrimitive::bEnableAlphaBlendCurrent = true;
    _sPrimitive::bEnablePunchThroughCurrent = true;
    _sPrimitive::ulThresholdNumberCurrent = 77;
    _sPrimitive::uBlendModeCurrent = 2;
    _sPrimitive::usSortGroupCurrent = 5;
    // With these changes a position (x, y, z) becomes (x + 10, 2y, z), so (1, 2, 3) turns into
    // (11, 4, 3) and (-1, -2, -3) into (9, -4, -3).
    _sPrimitive::matrixCurrent = _sMatrix34::unit;
    _sPrimitive::matrixCurrent.m[0][3] = 10;  // move x by 10
    _sPrimitive::matrixCurrent.m[1][1] = 2;   // scale y by 2
    // Laid out as flags 0x9 demand: 12 bytes of position, then 4 of colour, 16 in all and no
    // padding.
    struct {
        float x, y, z;
        uint8_t rgba[4];
    } vertices[2] = {{1, 2, 3, {1, 2, 3, 4}}, {-1, -2, -3, {5, 6, 7, 8}}};

    _sPrimitive::drawPrimitive(vertices, 2, 1, 1, 0x9);  // screen kind
    // Set between the two draws to show that a draw takes a copy of the state at that moment: the
    // first packet must keep its null texture.
    _sPrimitive::pTextureCurrent = texture;
    _sPrimitive::drawPrimitive(vertices, 2, 0, 1, 0x9);  // camera kind
    ASSERT_EQ(pass.ulPacketNumber, 2u);

    for (uint32_t i = 0; i < 2; ++i) {
        const _sAttribute& a = attribute(i);
        EXPECT_EQ(packet(i).kind, scenePacket::kKIND_PRIMITIVE);
        EXPECT_EQ(packet(i).primitive.usPrimitiveType, 1u);
        EXPECT_EQ(a.uColor, 0x80FF2010u);
        EXPECT_TRUE(a.bEnableAlphaBlend);
        EXPECT_TRUE(a.bEnablePunchThrough);
        EXPECT_EQ(a.ulThresholdNumber, 77u);
        EXPECT_EQ(a.uBlendMode, 2u);
        EXPECT_EQ(a.usSortGroup, 5u);
        EXPECT_EQ(a.ulVertexFlags, 0x9u);
        // Stride 16 is the size for flags 0x9. The second record's colour therefore starts at 16 +
        // 12 = 28, the offset compared below.
        EXPECT_EQ(positions(i, 16), (std::vector<Pos>{{11, 4, 3}, {9, -4, -3}}));
        // The colour bytes are not positions.
        EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(packet(i).primitive.pVertex) + 28, vertices[1].rgba, 4), 0);
    }
    // The cull mode is not part of the current state set above; it follows the transform kind, 0
    // for kind 1 and 2 for kind 0.
    EXPECT_EQ(attribute(0).ulTransformKind, 1u);
    EXPECT_EQ(attribute(0).ulCullMode, 0u);
    EXPECT_EQ(attribute(0).pTexture, nullptr);
    EXPECT_EQ(attribute(1).ulTransformKind, 0u);
    EXPECT_EQ(attribute(1).ulCullMode, 2u);
    EXPECT_EQ(attribute(1).pTexture, texture);
    // The caller's vertices are untouched.
    EXPECT_EQ(vertices[0].x, 1.0f);
}

TEST_F(Primitive, FailedReservationQueuesNothing) {
    // Room for 24 bytes, that is two positions of 12. Three need 36 and are refused.
    _sPrimitive::initializeWorkBuffer(24, 4);  // also resets the current state
    EXPECT_EQ(_sPrimitive::pSceneManagerCurrent, nullptr);
    _sPrimitive::pSceneManagerCurrent = &pass;
    const float vertices[6] = {};
    _sPrimitive::drawPrimitive(vertices, 3, 1, 3, 0x1);
    EXPECT_EQ(pass.ulPacketNumber, 0u);
    EXPECT_TRUE(_sPrimitive::getBufferOverflow());
    // Two vertices fill the buffer to the last byte, so this succeeds only if the refused draw
    // used up no space.
    _sPrimitive::drawPrimitive(vertices, 2, 1, 3, 0x1);
    EXPECT_EQ(pass.ulPacketNumber, 1u);
}

TEST_F(Primitive, ConstructorCopiesAndTransformsAndMulMatrixMovesPositionsOnly) {
    _sMatrix34 m = _sMatrix34::unit;
    // Moves z by -5, so the constructor turns z 3 into -2 and z 6 into 1, while the two texture
    // floats after each position pass through.
    m.m[2][3] = -5;
    const float vertices[2][5] = {{1, 2, 3, 0.25f, 0.5f}, {4, 5, 6, 0.75f, 1.0f}};
    _sPrimitive prim(3, 0x21, 2, vertices, &m);
    const auto* out = static_cast<const float*>(prim.getVertexList());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::vector<float>(out, out + 10), (std::vector<float>{1, 2, -2, 0.25f, 0.5f, 4, 5, 1, 0.75f, 1.0f}));
    // A null matrix must change nothing. The z below shows it: -2 - 5 = -7 is the result of
    // exactly one more move. The vertices are changed in place, so the pointer taken earlier sees
    // it.
    prim.mulMatrix(nullptr);
    prim.mulMatrix(&m);
    EXPECT_EQ(out[2], -7.0f);
    EXPECT_EQ(out[3], 0.25f);
    prim.terminate();
    EXPECT_EQ(prim.getVertexList(), nullptr);
    prim.mulMatrix(&m);  // nothing to move
}

TEST_F(Primitive, ResetCurrentStateKeepsTheThreshold) {
    // Every value here differs from its default, so a field the reset missed would show up below.
    _sPrimitive::uColorCurrent = 1;
    _sPrimitive::bEnableAlphaBlendCurrent = true;
    _sPrimitive::bEnablePunchThroughCurrent = true;
    _sPrimitive::ulThresholdNumberCurrent = 9;
    _sPrimitive::usSortGroupCurrent = 3;
    _sPrimitive::uBlendModeCurrent = 1;
    _sPrimitive::matrixCurrent.m[0][0] = 3;
    _sPrimitive::resetCurrentState();
    EXPECT_EQ(_sPrimitive::uColorCurrent, 0xFFFFFFFFu);
    EXPECT_FALSE(_sPrimitive::bEnableAlphaBlendCurrent);
    EXPECT_FALSE(_sPrimitive::bEnablePunchThroughCurrent);
    EXPECT_EQ(_sPrimitive::ulThresholdNumberCurrent, 9u);
    EXPECT_EQ(_sPrimitive::usSortGroupCurrent, 0u);
    EXPECT_EQ(_sPrimitive::uBlendModeCurrent, 0u);
    EXPECT_EQ(_sPrimitive::pSceneManagerCurrent, nullptr);
    EXPECT_EQ(_sPrimitive::matrixCurrent, _sMatrix34::unit);
}

TEST_F(Primitive, BillboardCornersFaceTheCamera) {
    // An unrotated view moved away: the translation does not count.
    camera.mtxView.m[0][3] = 7;
    camera.mtxView.m[2][3] = -30;
    // Centre at the origin, 2 wide and 4 high, hence corners at x = ±1 and y = ±2.
    const _sSerial::_sBillboardVertexP b{0, 0, 0, 2, 4};
    _sPrimitive::drawPolyBillboard3D(&b, 1);
    ASSERT_EQ(pass.ulPacketNumber, 1u);
    // One billboard becomes two triangles of three vertices each. The diagonal corners (-1, -2)
    // and (1, 2) appear twice.
    EXPECT_EQ(positions(0, 12), (std::vector<Pos>{{1, 2, 0}, {-1, 2, 0}, {-1, -2, 0}, {-1, -2, 0}, {1, -2, 0}, {1, 2, 0}}));
    EXPECT_EQ(attribute(0).ulTransformKind, 0u);
    EXPECT_EQ(attribute(0).ulVertexFlags, 0x1u);
    EXPECT_EQ(packet(0).primitive.usPrimitiveType, 3u);

    // A camera turned a quarter about y: the quad's x runs along world z.
    camera.mtxView = _sMatrix34{{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}}};
    // The quad is turned by the transpose of the view's rotation, which maps (x, y, 0) to (0, y,
    // x) here: corner (1, 2) lands on (0, 2, 1) and (-1, 2) on (0, 2, -1).
    const _sSerial::_sBillboardVertexPT t[2] = {{0, 0, 0, 2, 4, 0.1f, 0.2f, 0.3f, 0.4f},
                                                {5, 0, 0, 2, 2, 0, 0, 1, 1}};
    _sPrimitive::drawPolyTexBillboard3D(t, 2);
    ASSERT_EQ(pass.ulPacketNumber, 2u);
    EXPECT_EQ(attribute(1).ulVertexFlags, 0x21u);
    const auto* v = static_cast<const float*>(packet(1).primitive.pVertex);
    ASSERT_EQ(packet(1).primitive.usVertexNumber, 12u);
    EXPECT_EQ((Pos{v[0], v[1], v[2]}), (Pos{0, 2, 1}));
    EXPECT_EQ((Pos{v[5], v[6], v[7]}), (Pos{0, 2, -1}));
    // The last four fields of a record are left, top, right and bottom of the texture area. The
    // first corner is right and top, so it gets 0.3 and 0.2.
    const float uv[6][2] = {{0.3f, 0.2f}, {0.1f, 0.2f}, {0.1f, 0.4f}, {0.1f, 0.4f}, {0.3f, 0.4f}, {0.3f, 0.2f}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i * 5 + 3], uv[i][0]) << i;
        EXPECT_EQ(v[i * 5 + 4], uv[i][1]) << i;
    }
    // Float 30 is 6 vertices * 5 floats, the start of the second billboard. Its corner (1, 1)
    // turns into (0, 1, 1) and the centre's x of 5 is added.
    EXPECT_EQ((Pos{v[30], v[31], v[32]}), (Pos{5, 1, 1}));
}

TEST_F(Primitive, BillboardMatrixOfNoCameraIsUnit) {
    EXPECT_EQ(_sPrimitive::getBillboardMatrix(nullptr), _sMatrix34::unit);
    // A quarter turn about z plus a translation. The result is the transposed rotation, which
    // undoes the turn, with the translation column zeroed.
    camera.mtxView = _sMatrix34{{{0, 1, 0, 3}, {-1, 0, 0, 4}, {0, 0, 1, 5}}};
    const _sMatrix34 b = _sPrimitive::getBillboardMatrix(&camera);
    EXPECT_EQ(b, (_sMatrix34{{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}}));
}

TEST_F(Primitive, ExecAppliesBlendDepthAndCull) {
    _sAttribute a;
    a.uBlendMode = 1;
    a.usSortGroup = 3;
    a.cDepthBias = -1;
    a.bEnableAlphaBlend = true;
    a.bEnablePunchThrough = true;
    a.ulThresholdNumber = 40;
    a.ulCullMode = 1;
    a.ulTransformKind = 1;
    a.exec();
    int32_t bias = 0;
    _sRender::getDepthBias(&bias);
    // Sort group and depth bias end up in one number: 383 is 3 * 128 - 1.
    EXPECT_EQ(bias, 383);
    _sScene::BLEND_MODE mode;
    _sScene::BLEND_FACTOR src, dst;
    _sRender::getBlendMode(&mode, &src, &dst);
    EXPECT_EQ(mode, 0u);
    EXPECT_EQ(src, 4u);
    EXPECT_EQ(dst, 1u);
    // The starting values are the opposite of what is expected, so a getter that wrote nothing
    // would fail.
    bool on = false, write = true;
    uint32_t threshold = 0;
    _sRender::getEnableAlphaBlend(&on);
    EXPECT_TRUE(on);
    _sRender::getEnablePunchThrough(&on, &threshold);
    EXPECT_TRUE(on);
    EXPECT_EQ(threshold, 40u);
    _sRender::getEnableWriteDepth(&write);
    EXPECT_FALSE(write);
    _sScene::DEPTHBUFFER_KIND kind;
    _sScene::CMP_KIND compare;
    _sRender::getDepthMode(&kind, &compare, &write);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(compare, 5u);
    _sScene::CULL_MODE cull;
    _sRender::getCullMode(&cull);
    EXPECT_EQ(cull, 1u);

    // Blend mode 7 keeps the blend; opaque writes depth again.
    _sRender::setBlendMode(1, 6, 7);
    // Codes 0 to 3 have rows of their own, tested below; 7 has none, so exec leaves the blend that
    // was set directly.
    a.uBlendMode = 7;
    a.bEnableAlphaBlend = false;
    a.exec();
    _sRender::getBlendMode(&mode, &src, &dst);
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(src, 6u);
    EXPECT_EQ(dst, 7u);
    _sRender::getEnableWriteDepth(&write);
    EXPECT_TRUE(write);
}

TEST_F(Primitive, BlendRowsAndShaderDescriptors) {
    const uint32_t rows[4][3] = {{0, 4, 5}, {0, 4, 1}, {0, 0, 2}, {0, 7, 0}};
    _sAttribute a;
    for (uint32_t i = 0; i < 4; ++i) {
        // Starts from values found in no row, so each of the three must really be written by
        // loadBlendMode.
        _sRender::setBlendMode(4, 12, 12);
        a.uBlendMode = i;
        a.loadBlendMode();
        _sScene::BLEND_MODE mode;
        _sScene::BLEND_FACTOR src, dst;
        _sRender::getBlendMode(&mode, &src, &dst);
        EXPECT_EQ(mode, rows[i][0]) << i;
        EXPECT_EQ(src, rows[i][1]) << i;
        EXPECT_EQ(dst, rows[i][2]) << i;
    }
    // Flag 0x2 adds 0x100, 0x8 adds 0x400 and 0x20 adds 0x10000 to the base 0x2, so 0x2B gives
    // 0x10502. Flag 0x40 leaves the descriptor unchanged.
    EXPECT_EQ(_sAttribute::getShaderDesc(0x1), 0x2u);
    EXPECT_EQ(_sAttribute::getShaderDesc(0x3), 0x102u);
    EXPECT_EQ(_sAttribute::getShaderDesc(0x9), 0x402u);
    EXPECT_EQ(_sAttribute::getShaderDesc(0x21), 0x10002u);
    EXPECT_EQ(_sAttribute::getShaderDesc(0x2B), 0x10502u);
    EXPECT_EQ(_sAttribute::getShaderDesc(0x41), 0x2u);
}

TEST_F(Primitive, AttributeDefaults) {
    _sAttribute a;
    // Spoiled first, so that white afterwards can only come from initialize().
    a.uColor = 0;
    a.initialize();
    EXPECT_EQ(a.pTexture, nullptr);
    EXPECT_EQ(a.ulTransformKind, 0u);
    EXPECT_FALSE(a.bEnableAlphaBlend);
    EXPECT_FALSE(a.bEnablePunchThrough);
    EXPECT_EQ(a.uBlendMode, 0u);
    EXPECT_EQ(a.ulCullMode, 2u);
    EXPECT_EQ(a.uColor, 0xFFFFFFFFu);
    EXPECT_EQ(a.ulVertexFlags, 0u);
    EXPECT_EQ(a.ulThresholdNumber, 0u);
    EXPECT_EQ(a.usSortGroup, 0u);
    EXPECT_EQ(a.cDepthBias, 0);
}

}  // namespace
