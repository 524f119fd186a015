// Scene passes and their packets without a display: registration and
// defaults, the table's bounds, fog, the viewport, the projection helpers,
// the camera snapshot; the sort keys of every packet kind, the shape lists
// a model adds, the order the sort gives, the list's and the arena's
// limits, and execution that stops before drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "src/scene/Camera.h"
#include "src/scene/Light.h"
#include "src/scene/Model.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/Shape.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/State.h"
#include "src/system/System.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/PacketQueue.h"

namespace {

using _sSerial::_sColor8;
using _sSerial::_sMatrix34;
using _sSerial::_sShapeHeader;
using _sSerial::_sVector3d;

// A sort key holds the layer from bit 60 up, the 16-bit sort group in bits 44 to 59 and the depth
// in the 44 bits below. Comparing two keys as integers therefore compares layer first, then group,
// then depth.
constexpr uint64_t kLayer1 = uint64_t(1) << 60;
constexpr uint64_t kLayer2 = uint64_t(2) << 60;
constexpr uint64_t kGroupMax = uint64_t(0xFFFF) << 44;
// Depth 1 scales to this value, so 0.5 is 2^26 and the smallest queued depth, 2^-23, is 2^4 = 16.
constexpr uint64_t kDepthOne = 134217728;  // 2^27

// The window size, the system flags, the pass table, the packet arena and the light info are
// static and shared by the whole program. The fixture puts them in a known state before a test and
// restores or resets them afterwards, so tests do not depend on their order.
class Passes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    void SetUp() override {
        savedX_ = _sSystem::ulWindowSizeX;
        savedY_ = _sSystem::ulWindowSizeY;
        savedFlags_ = _sSystem::ulFlags;
        // The default viewport, the ortho scale size and the flipped y of getViewport are all
        // checked against this 640 x 480 window.
        _sSystem::ulWindowSizeX = 640;
        _sSystem::ulWindowSizeY = 480;
        // Slot numbers are handed out from a shared table, so the tests that expect slot 1 need it
        // empty at the start.
        _sScene::initialize();
        _sScene::bPacketOverflow = false;
        _sLight::lightInfo = {};
    }
    void TearDown() override {
        // The fixture owns what header() creates. Headers go before states because their shapes
        // point at those states.
        for (_sShapeHeader* h : headers_) h->unlink();
        for (_sSerial::_sState* s : states_) s->unlink();
        _sScene::initialize();
        _sScene::bPacketOverflow = false;
        _sLight::lightInfo = {};
        _sSystem::ulWindowSizeX = savedX_;
        _sSystem::ulWindowSizeY = savedY_;
        _sSystem::ulFlags = savedFlags_;
    }

    // A header of opaque shapes then transparent ones (fill type 2).
    _sShapeHeader* header(int opaque, int transparent, uint32_t flag = 0) {
        auto* h = pelorin::createObject<_sShapeHeader>();
        headers_.push_back(h);
        h->flag = flag;
        h->BSphere = {0.0f, 0.0f, 0.0f, 1.0f};
        // The opaque shapes come first and the transparent ones after them, so one start and one
        // count describe either group.
        h->createShape(static_cast<uint32_t>(opaque + transparent));
        for (int i = opaque; i < opaque + transparent; ++i) {
            auto* state = pelorin::createObject<_sSerial::_sState>();
            states_.push_back(state);
            state->fillType = 2;
            // Only the transparent shapes get a state here; the opaque ones stay as createShape
            // made them.
            h->shape.data[i]->state = state;
        }
        // This has to follow the loop: the opaque and transparent counts are taken from the states
        // set there.
        h->initialize();
        return h;
    }

    // A model of a screen-space header: its depth is its world z.
    struct ScreenModel {
        _sModel model;
        // place() passes the address of this matrix to the model, so it is kept beside the model
        // and lives as long.
        _sMatrix34 world = _sMatrix34::unit;
    };
    void place(ScreenModel& m, _sShapeHeader* h, float depth, uint16_t group = 0) {
        m.model.initialize(h);
        // Column 3 holds the translation, so this is the world z. It acts as the depth only for
        // headers with kFLAG_SCREEN; for others the depth is measured from the camera.
        m.world.m[2][3] = depth;
        m.model.entryWorldMatrix(&m.world);
        m.model.setSortGroup(group);
    }

    // The keys are read in list order, which is queue order until the pass is sorted.
    static std::vector<uint64_t> keys(const _sSceneManager& pass) {
        std::vector<uint64_t> out;
        for (uint32_t i = 0; i < pass.ulPacketNumber; ++i) out.push_back(pass.pPacketList[i]->key);
        return out;
    }

    uint32_t savedX_ = 0, savedY_ = 0, savedFlags_ = 0;
    std::vector<_sShapeHeader*> headers_;
    std::vector<_sSerial::_sState*> states_;
};

// ---- registration and settings ----

TEST_F(Passes, InitializeTakesTheFirstFreeSlotFromOneAndSetsTheDefaults) {
    // An argument of 0 asks for the first free slot, while another number asks for that slot
    // itself. That gives 1, 2 and 9 here.
    _sSceneManager first, second, fixed;
    first.initialize(0);
    second.initialize(0);
    fixed.initialize(9);
    EXPECT_EQ(first.ulSlotNumber, 1u);
    EXPECT_EQ(second.ulSlotNumber, 2u);
    EXPECT_EQ(fixed.ulSlotNumber, 9u);
    EXPECT_EQ(_sSceneManager::get(1), &first);
    EXPECT_EQ(_sSceneManager::get(9), &fixed);
    // Slot 0 is not handed out, which lets a ulSlotNumber of 0 mean that the pass is not
    // registered.
    EXPECT_EQ(_sSceneManager::get(0), nullptr);

    EXPECT_EQ(first.ulFlags, 0x1u | 0x40u | 0x80u);  // registered, clears colour and depth, no fog
    EXPECT_TRUE(first.isEnableClearColor());
    EXPECT_TRUE(first.isEnableClearDepth());
    EXPECT_EQ(first.getBackgroundColor(), _sColor8{0xFF204080u});
    EXPECT_EQ(first.ulPacketListSize, 1024u);
    _sViewport vp;
    first.getViewport(&vp);
    // The 64-bit signed type lets the unsigned sizes and the two -1 defaults sit in one vector
    // without a sign change.
    EXPECT_EQ((std::vector<int64_t>{vp.x, vp.y, vp.width, vp.height, vp.reserved, vp.surfaceHeight}),
              (std::vector<int64_t>{0, 0, 640, 480, -1, -1}));
    // The values start at 9 so that a zero afterwards proves the getter wrote it.
    uint32_t sx = 9, sy = 9, sw = 9, sh = 9;
    first.getScissor(&sx, &sy, &sw, &sh);
    EXPECT_EQ((std::vector<uint32_t>{sx, sy, sw, sh}), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(first.getFogType(), 0u);
    EXPECT_EQ(first.getFogDensity(), 0.0f);
    EXPECT_EQ(first.getFogNear(), 0.0f);
    EXPECT_EQ(first.getFogFar(), 1.0f);
    EXPECT_EQ(first.getFogColor(), first.getBackgroundColor());
    // The scale is far / (far - near) and the bias is -1 / (far - near). With near 0 and far 1
    // that is 1 and -1.
    EXPECT_EQ(first.fFogScale, 1.0f);
    EXPECT_EQ(first.fFogBias, -1.0f);
    EXPECT_EQ(first.ulOrthoScaleWidth, 640u);
    EXPECT_EQ(first.ulOrthoScaleHeight, 480u);

    // Terminating frees the slot, clears the registered bit and drops the packet list.
    first.terminate();
    EXPECT_EQ(_sSceneManager::get(1), nullptr);
    EXPECT_EQ(first.ulSlotNumber, 0u);
    EXPECT_EQ(first.ulFlags & 0x1u, 0u);
    EXPECT_EQ(first.pPacketList, nullptr);
    // The table holds the addresses of these local passes, so they are taken out before they go
    // out of scope.
    second.terminate();
    fixed.terminate();
}

TEST_F(Passes, NothingIsWrittenOutsideThePassTable) {
    _sSceneManager outside;
    // Slots run from 1 to 47, so 48 is the first number past the table. The pass stays
    // unregistered, without flags and without a list.
    outside.initialize(48);
    EXPECT_EQ(outside.ulSlotNumber, 0u);
    EXPECT_EQ(outside.ulFlags, 0u);
    EXPECT_EQ(outside.pPacketList, nullptr);

    // The vector gets its full size at once. Growing it later would move passes whose addresses
    // are already in the table.
    std::vector<_sSceneManager> passes(47);
    for (_sSceneManager& p : passes) p.initialize(0);
    EXPECT_EQ(passes.back().ulSlotNumber, 47u);
    _sSceneManager late;
    // With 47 slots taken the search finds nothing. It must not fall back to slot 0, which the
    // check of get(0) below confirms.
    late.initialize(0);
    EXPECT_EQ(late.ulSlotNumber, 0u);
    EXPECT_EQ(late.ulFlags, 0u);
    EXPECT_EQ(_sSceneManager::get(0), nullptr);
    for (_sSceneManager& p : passes) p.terminate();
}

TEST_F(Passes, FogSettersDeriveScaleAndBias) {
    _sSceneManager pass;
    pass.initialize(0);
    pass.setFogNear(5.0f);
    // Far equal to near would make far - near zero, and both derived values divide by it. Far is
    // stored as 0.1 instead, which gives a scale of 0.1 / -4.9, about -0.02, and a bias of about
    // 0.2.
    pass.setFogFar(5.0f);
    EXPECT_EQ(pass.getFogFar(), 0.1f);
    EXPECT_EQ(pass.fFogScale, 0.1f / (0.1f - 5.0f));
    EXPECT_EQ(pass.fFogBias, -1.0f / (0.1f - 5.0f));
    // Setting the distances alone does not switch fog on; the type does.
    EXPECT_EQ(pass.ulFlags & _sSceneManager::kFLAG_FOG, 0u);
    // Near 10 and far 110 are 100 apart, so the scale is 110 / 100 = 1.1 and the bias -1 / 100 =
    // -0.01.
    pass.setFog(1, 0.5f, 10.0f, 110.0f, _sColor8{0x80FF0000u});
    EXPECT_EQ(pass.ulFlags & _sSceneManager::kFLAG_FOG, _sSceneManager::kFLAG_FOG);
    EXPECT_EQ(pass.fFogScale, 1.1f);
    EXPECT_EQ(pass.fFogBias, -0.01f);
    pass.setFogType(0);
    EXPECT_EQ(pass.ulFlags & _sSceneManager::kFLAG_FOG, 0u);
    pass.terminate();
}

TEST_F(Passes, SwitchesViewportAndAttachments) {
    _sSceneManager pass;
    // The y given here counts from the top of the window and getViewport returns it from the
    // bottom: 480 - 100 - 200 = 180. The result therefore depends on the window height set by the
    // fixture.
    pass.setViewport(0, 100, 640, 200);
    uint32_t x = 9, y = 9, w = 9, h = 9;
    pass.getViewport(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<uint32_t>{x, y, w, h}), (std::vector<uint32_t>{0, 180, 640, 200}));

    struct Case {
        const char* what;
        _sSceneManager* (_sSceneManager::*set)(bool);
        uint32_t flag;
        // False marks a bit that means disabled. For those features a flag word of 0 leaves them
        // on, and enabling them clears the bit.
        bool onSets;
    } cases[] = {
        {"dither", &_sSceneManager::enableDither, 0x10, true},
        {"wire frame", &_sSceneManager::enableWireFrame, 0x20, true},
        {"depth buffer", &_sSceneManager::enableDepthBuffer, 0x800, false},
        {"execute", &_sSceneManager::setEnableExecutePacket, 0x1000, false},
        {"sort", &_sSceneManager::setEnableSortPacket, 0x2000, false},
        {"sort by attribute", &_sSceneManager::enableSortAttr, 0x4000, false},
        {"ortho scale", &_sSceneManager::enableOrthoScale, 0x8000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A pass that was not initialized has no flags, so comparing the whole word also shows
        // that a switch touches no bit but its own.
        _sSceneManager p;
        // The switches return the pass itself, so calls can be chained.
        EXPECT_EQ((p.*c.set)(true), &p);
        EXPECT_EQ(p.ulFlags, c.onSets ? c.flag : 0u);
        (p.*c.set)(false);
        EXPECT_EQ(p.ulFlags, c.onSets ? 0u : c.flag);
    }

    _sSerial::_sTexture* texture = reinterpret_cast<_sSerial::_sTexture*>(&pass);  // never read
    pass.attachDepthBuffer(texture, true);
    EXPECT_EQ(pass.pDepthBuffer, texture);
    EXPECT_EQ(pass.ulFlags & 0x200u, 0x200u);
    pass.attachDepthBuffer(texture, false);
    EXPECT_EQ(pass.ulFlags & 0x200u, 0u);
    pass.attachDepthBuffer(texture, true);
    // A null texture clears the flag even though true is passed, so the flag is not set without a
    // buffer to go with it.
    pass.attachDepthBuffer(nullptr, true);
    EXPECT_EQ(pass.pDepthBuffer, nullptr);
    EXPECT_EQ(pass.ulFlags & 0x200u, 0u);
    pass.setViewportClearMode(false, true, _sColor8::red);
    EXPECT_FALSE(pass.isEnableClearColor());
    EXPECT_TRUE(pass.isEnableClearDepth());
    EXPECT_EQ(pass.getBackgroundColor(), _sColor8::red);
    pass.setCopyClearMode(true, _sColor8::blue);
    EXPECT_EQ(pass.ulFlags & 0x100u, 0x100u);
    EXPECT_EQ(pass.copyClearColor, _sColor8::blue);
    EXPECT_EQ(pass.getDepthSortNumber(), 0u);
}

TEST_F(Passes, BeginTakesTheCameraSnapshotOnceAFrame) {
    _sCamera camera;
    // The eye is at z = 10 and the target at z = 4. The view direction is therefore -z and the
    // target lies 6 units away, the distance used in the depth checks below.
    camera.vEye = {0.0f, 0.0f, 10.0f};
    camera.vTarget = {0.0f, 0.0f, 4.0f};
    camera.vUp = {0.0f, 1.0f, 0.0f};
    camera.setLookAt();
    // The angle is a right angle, whose half has a tangent of 1; this keeps the projected numbers
    // below simple.
    camera.setPerspective(1.5707964f, 4.0f / 3.0f, 1.0f, 100.0f);
    _sSceneManager pass;
    pass.initialize(0);
    pass.attachCamera(&camera);
    // The camera must be attached first, because this call copies its matrices, eye and near and
    // far distances into the pass.
    pass.beginPacketList();
    EXPECT_TRUE(pass.isBeginPacketList());
    EXPECT_EQ(pass.mtxView, camera.mtxView);
    EXPECT_EQ(pass.mtxProj, camera.mtxProj);
    _sSerial::_sMatrix44 viewProj;
    // Projection times view, in this order, because points are column vectors and the view has to
    // act on them first.
    viewProj.setMul(camera.mtxProj, camera.mtxView);
    EXPECT_EQ(pass.mtxViewProj, viewProj);
    EXPECT_EQ(pass.vEye, camera.vEye);
    EXPECT_EQ(pass.fNear, 1.0f);
    EXPECT_EQ(pass.fFar, 100.0f);
    EXPECT_EQ(pass.vDirection, (_sVector3d{0.0f, 0.0f, -1.0f}));

    // The target is drawn at the viewport's centre.
    _sVector3d screen;
    pass.getProject(&screen, &camera.vTarget, &_sMatrix34::unit);
    EXPECT_NEAR(screen.x, 320.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 240.0f, 1e-3f);
    // The screen depth is the distance along the view divided by 2^24 - 1, here 6 / 16777215, and
    // not the usual 0 to 1 depth.
    EXPECT_NEAR(screen.z, 6.0f / 16777215.0f, 1e-9f);
    const _sVector3d right{1.0f, 0.0f, 4.0f};
    pass.getProject(&screen, &right, &_sMatrix34::unit);
    // One unit to the right at distance 6: the 4:3 aspect gives 0.75, divided by 6 that is 0.125,
    // and half the width turns it into 40 pixels, so x is 360.
    EXPECT_NEAR(screen.x, 320.0f + (1.0f / (4.0f / 3.0f) / 6.0f) * 320.0f, 1e-3f);
    // A point at the eye has distance 0. The divisor is raised to 2^-23 so that the projection
    // does not divide by zero.
    const _sVector3d atEye = camera.vEye;
    pass.getProject(&screen, &atEye, &_sMatrix34::unit);
    EXPECT_EQ(screen.z, 1.1920929e-7f / 16777215.0f);  // w clamped

    // A second begin empties the list and keeps the first snapshot.
    pass.addCallBack(0, nullptr, nullptr);
    camera.vEye = {5.0f, 5.0f, 5.0f};
    // setLookAt rebuilds the camera's view matrix from the moved eye. The pass must not follow it,
    // or packets queued earlier in the frame would have been measured from another camera.
    camera.setLookAt();
    pass.beginPacketList();
    EXPECT_EQ(pass.ulPacketNumber, 0u);
    EXPECT_EQ(pass.pPacketList[0], nullptr);
    EXPECT_TRUE(pass.isBeginPacketList());
    EXPECT_EQ(pass.vEye, (_sVector3d{0.0f, 0.0f, 10.0f}));
    // This shows that the camera did change, so the unchanged eye in the pass is not just a camera
    // that stood still.
    EXPECT_NE(pass.mtxView, camera.mtxView);
    pass.terminate();
}

TEST_F(Passes, UnprojectingTheCentreLandsOnTheViewAxis) {
    _sCamera camera;
    camera.vEye = {0.0f, 0.0f, 10.0f};
    camera.setLookAt();
    camera.setPerspective(1.5707964f, 1.0f, 1.0f, 100.0f);
    _sSceneManager pass;
    // The 200 x 200 viewport puts its centre at 100, 100 and matches the aspect of 1 given to the
    // camera.
    pass.setViewport(0, 0, 200, 200);
    pass.attachCamera(&camera);
    const _sVector3d centre{100.0f, 100.0f, 0.0f};
    _sVector3d out{7.0f, 7.0f, 7.0f};
    pass.getUnProject(&out, &centre, nullptr);
    EXPECT_NEAR(out.x, 0.0f, 1e-4f);
    EXPECT_NEAR(out.y, 0.0f, 1e-4f);
    // The near plane is 1 unit in front of the eye, at z = 9, so the point has to lie beyond it.
    EXPECT_LT(out.z, 9.0f);
    // Depth 0.5 moves it half of far - near further along.
    const _sVector3d deeper{100.0f, 100.0f, 0.5f};
    _sVector3d further;
    pass.getUnProject(&further, &deeper, nullptr);
    // Half of 100 - 1 is 49.5, and it is subtracted because the camera looks along -z. Depth is
    // thus linear in distance here.
    EXPECT_NEAR(further.z, out.z - 49.5f, 1e-3f);
    _sSceneManager noCamera;
    // The call has to return although the pass has no camera, and x is still near 0 afterwards.
    noCamera.getUnProject(&out, &centre, nullptr);  // nothing to unproject through
    EXPECT_NEAR(out.x, 0.0f, 1e-4f);
}

TEST_F(Passes, TheScreenMatrixMapsTheViewportOntoClipSpace) {
    struct Case {
        const char* what;
        uint32_t x, y, w, h;
        // With this off the authored size plays no part, so the first three cases can leave it at
        // 0 by 0.
        bool orthoScale;
        uint32_t authoredW, authoredH;
        // window pixel -> clip x, y
        float px, py, cx, cy;
    } cases[] = {
        {"left top", 10, 20, 200, 100, false, 0, 0, 10.0f, 20.0f, -1.0f, 1.0f},
        {"right bottom", 10, 20, 200, 100, false, 0, 0, 210.0f, 120.0f, 1.0f, -1.0f},
        {"centre", 10, 20, 200, 100, false, 0, 0, 110.0f, 70.0f, 0.0f, 0.0f},
        // 640 x 480 authored on a 1280 x 480 viewport: 1280 units shown,
        // centred, so the authored edges sit at -0.5 and 0.5.
        {"ortho scale, authored left", 0, 0, 1280, 480, true, 640, 480, 0.0f, 0.0f, -0.5f, 1.0f},
        {"ortho scale, authored right", 0, 0, 1280, 480, true, 640, 480, 640.0f, 480.0f, 0.5f, -1.0f},
        // The same screen on a viewport half as high: the height fills,
        // so twice the width shows.
        {"ortho scale, half height", 0, 0, 640, 240, true, 640, 480, 640.0f, 480.0f, 0.5f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _sSceneManager pass;
        pass.setViewport(c.x, c.y, c.w, c.h);
        pass.setOrthoScaleWindowSize(c.authoredW, c.authoredH);
        pass.enableOrthoScale(c.orthoScale);
        const _sSerial::_sMatrix44 p = pass.getScreenMatrix();
        // Scale and translation are enough, as the checks below find no mixing of axes. For the
        // first case the scale is 2 / 200 = 0.01 and the translation -1.1, so pixel 10 gives -1
        // and pixel 210 gives 1. The viewport's own offset is part of the translation.
        EXPECT_NEAR(p.m[0][0] * c.px + p.m[0][3], c.cx, 1e-5f);
        // The y scale is negative because window rows grow downwards while clip y grows upwards:
        // -0.02 * 20 + 1.4 = 1 at the top edge.
        EXPECT_NEAR(p.m[1][1] * c.py + p.m[1][3], c.cy, 1e-5f);
        // Together with the -1 below this takes a depth of 0 to 1 onto clip z of -1 to 1.
        EXPECT_EQ(p.m[2][2], 2.0f);
        EXPECT_EQ(p.m[2][3], -1.0f);
        EXPECT_EQ(p.m[3][3], 1.0f);
        EXPECT_EQ(p.m[0][1], 0.0f);
        EXPECT_EQ(p.m[3][0], 0.0f);
    }
}

// ---- packets ----

TEST_F(Passes, EveryPacketKindHasTheKeyOfItsPlace) {
    _sSceneManager pass;
    pass.createPacketList(16);
    // Types 0 to 4 open layers 2 to 6. Types 256 and 257 open the opaque and the transparent
    // layer, and 258 and 259 close them with the highest group and depth 1. An unlisted number
    // gets key 0 and so goes to the very front.
    struct Case {
        uint32_t type;
        uint64_t key;
    } cases[] = {
        {0, kLayer2},
        {1, uint64_t(3) << 60},
        {2, uint64_t(4) << 60},
        {3, uint64_t(5) << 60},
        {4, uint64_t(6) << 60},
        {256, 0},
        {257, kLayer1},
        {258, kGroupMax + kDepthOne},
        {259, kLayer1 + kGroupMax + kDepthOne},
        {5, 0},
        {255, 0},
        {1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        pass.beginPacketList();
        // With the flag cleared the next round starts as a first begin, not as a repeated one.
        // Beginning also empties the list, which is why the packet under test is at index 0 each
        // time.
        pass.ulFlags &= ~_sSceneManager::kFLAG_BEGIN_PACKET_LIST;
        pass.addCallBack(c.type, callbackOpaqueProc, &pass);
        ASSERT_EQ(pass.ulPacketNumber, 1u);
        const scenePacket* p = pass.pPacketList[0];
        EXPECT_EQ(p->key, c.key);
        EXPECT_EQ(p->kind, scenePacket::kKIND_CALLBACK);
        // The procedure and its data are only stored when queued; nothing is called here.
        EXPECT_EQ(p->callback.proc, &callbackOpaqueProc);
        EXPECT_EQ(p->callback.data, &pass);
    }
    pass.destroyPacketList();
    // A screen-coordinate primitive of sort group 0 (layer 2, depth clamped
    // up to the smallest) follows the type-0 callbacks.
    EXPECT_EQ(_sSceneManager::getSortKey(1.1920929e-7f, 2, 0), kLayer2 + 16);
    // The arguments are depth, layer and group. Layer 1 counts depth downwards so that far shapes
    // sort first, but 0.5 gives 2^26 in both directions; the direction itself shows in the sort
    // test further down.
    EXPECT_EQ(_sSceneManager::getSortKey(0.5f, 1, 3), kLayer1 + (uint64_t(3) << 44) + kDepthOne / 2);
    EXPECT_EQ(_sSceneManager::getSortKey(0.25f, 0, 0), kDepthOne / 4);
    // Depths no queuing gives stay inside their field.
    EXPECT_EQ(_sSceneManager::getSortKey(-3.0f, 0, 0), 0u);
    // NaN fails every ordered comparison, so a plain clamp can let it through, and converting it
    // to an integer is undefined. It has to end up as 0.
    EXPECT_EQ(_sSceneManager::getSortKey(NAN, 0, 0), 0u);
    // The depth stops at the top of its 44 bits. One step more would carry into the sort group and
    // move the packet to another group.
    EXPECT_EQ(_sSceneManager::getSortKey(1e30f, 0, 0), (uint64_t(1) << 44) - 1);
    testsupport::clearPackets(pass);
}

TEST_F(Passes, AModelAddsItsOpaqueAndTransparentShapeLists) {
    struct Packet {
        uint16_t first, count;
        uint32_t layer;
    };
    struct Case {
        const char* what;
        int opaque, transparent;
        // Forced alpha moves the opaque shapes to layer 1, but they keep a packet of their own and
        // are not merged with the transparent ones.
        bool forcedAlpha;
        // A header without shapes still queues one packet, with a count of 0 in layer 1.
        std::vector<Packet> packets;
    } cases[] = {
        {"3 opaque and 2 transparent", 3, 2, false, {{0, 3, 0}, {3, 2, 1}}},
        {"with forced alpha", 3, 2, true, {{0, 3, 1}, {3, 2, 1}}},
        {"only opaque", 2, 0, false, {{0, 2, 0}}},
        {"only transparent", 0, 2, false, {{0, 2, 1}}},
        {"no shapes", 0, 0, false, {{0, 0, 1}}},
    };
    _sLight light;
    // An enabled light makes the light info differ from its cleared state, so the comparison with
    // the model's copy below means something.
    light.initialize(1, 6);
    light.enable(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _sSceneManager pass;
        pass.createPacketList(8);
        ScreenModel m;
        // The screen flag makes the world z the depth, so this pass needs no camera.
        place(m, header(c.opaque, c.transparent, _sShapeHeader::kFLAG_SCREEN), 0.5f);
        m.model.enableForcedAlpha(c.forcedAlpha);
        pass.addModel(&m.model);
        EXPECT_TRUE(m.model.ulModelFlags & _sModel::kFLAG_QUEUED);
        EXPECT_EQ(*m.model.getLightInfo(), _sLight::lightInfo);
        ASSERT_EQ(pass.ulPacketNumber, c.packets.size());
        for (size_t i = 0; i < c.packets.size(); ++i) {
            const scenePacket* p = pass.pPacketList[i];
            EXPECT_EQ(p->kind, scenePacket::kKIND_SHAPE);
            EXPECT_EQ(p->shape.pModel, &m.model);
            EXPECT_EQ(p->shape.usShapeStart, c.packets[i].first);
            EXPECT_EQ(p->shape.usShapeNumber, c.packets[i].count);
            EXPECT_EQ(p->shape.fDepth, 0.5f);
            EXPECT_EQ(p->key, _sSceneManager::getSortKey(0.5f, c.packets[i].layer, 0));
        }
        // The packets point at this round's model, so they are cleared before it goes out of
        // scope.
        testsupport::clearPackets(pass);
        pass.destroyPacketList();
    }
    EXPECT_EQ(_sLight::lightInfo.ucLightNumber, 1u);
    light.terminate();
}

TEST_F(Passes, ShapeCountsThatDoNotAddUpNeverReachPastTheArray) {
    _sSceneManager pass;
    pass.createPacketList(8);
    // Counted as 2 + 2, then the array shrinks under the counts.
    _sShapeHeader* h = header(2, 2);
    // The header still counts 2 opaque and 2 transparent shapes while the array holds 3. The
    // second packet starts at 2 and is cut to the one shape left.
    h->shape.setArraySize(3);
    ScreenModel m;
    place(m, h, 0.0f);
    pass.addModel(&m.model);
    ASSERT_EQ(pass.ulPacketNumber, 2u);
    EXPECT_EQ(pass.pPacketList[0]->shape.usShapeNumber, 2u);
    EXPECT_EQ(pass.pPacketList[1]->shape.usShapeStart, 2u);
    EXPECT_EQ(pass.pPacketList[1]->shape.usShapeNumber, 1u);
    testsupport::clearPackets(pass);
    // With one shape left the opaque packet is cut to 1. The transparent range would start at 2,
    // past the end, so no packet is queued for it.
    h->shape.setArraySize(1);
    pass.addModel(&m.model);
    ASSERT_EQ(pass.ulPacketNumber, 1u);
    EXPECT_EQ(pass.pPacketList[0]->shape.usShapeNumber, 1u);
    testsupport::clearPackets(pass);

    // A model without a header queues nothing and is not marked as queued.
    _sModel noHeader;
    pass.addModel(&noHeader);
    EXPECT_EQ(pass.ulPacketNumber, 0u);
    EXPECT_FALSE(noHeader.ulModelFlags & _sModel::kFLAG_QUEUED);
    pass.destroyPacketList();
}

TEST_F(Passes, TheSortDrawsOpaqueNearToFarTransparentFarToNearAndGroupsInOrder) {
    _sSceneManager pass;
    pass.createPacketList(16);
    _sShapeHeader* opaque = header(1, 0, _sShapeHeader::kFLAG_SCREEN);
    _sShapeHeader* clear = header(0, 1, _sShapeHeader::kFLAG_SCREEN);
    // Names give the place in the expected order; opaque and transparent models share the depths
    // 0.5 and 0.2, so only the layer can tell them apart and reverse their order.
    ScreenModel far, nearer, farClear, nearClear, lateFront, lateClear;
    place(far, opaque, 0.5f);
    place(nearer, opaque, 0.2f);
    place(farClear, clear, 0.5f);
    place(nearClear, clear, 0.2f);
    place(lateFront, opaque, 0.01f, 1);  // a higher group draws after every lower one
    place(lateClear, clear, 0.9f, 1);
    // The models are added out of order, so the expected order can only come from the sort.
    for (ScreenModel* m : {&lateFront, &nearClear, &far, &lateClear, &farClear, &nearer}) pass.addModel(&m->model);
    pass.addCallBack(1, nullptr, nullptr);
    // This callback has the highest group and depth 1 in layer 0, so it follows the opaque shapes
    // of group 1 as well. Type 257 is the bare start of layer 1 and comes just before the
    // transparent shapes.
    pass.addCallBack(258, nullptr, nullptr);
    pass.addCallBack(257, nullptr, nullptr);
    pass.sortPacket();
    std::vector<std::string> order;
    for (uint32_t i = 0; i < pass.ulPacketNumber; ++i) {
        const scenePacket* p = pass.pPacketList[i];
        if (p->kind == scenePacket::kKIND_CALLBACK) {
            // Callbacks carry no name here, so they are told apart by key: the bare layer 1 is
            // type 257, layer 3 is type 1, and the one left is 258.
            order.push_back(p->key == kLayer1 ? "257" : p->key >> 60 == 3 ? "type 1" : "258");
            continue;
        }
        const _sModel* m = p->shape.pModel;
        order.push_back(m == &far.model ? "opaque 0.5" : m == &nearer.model ? "opaque 0.2"
                        : m == &farClear.model ? "clear 0.5" : m == &nearClear.model ? "clear 0.2"
                        : m == &lateFront.model ? "group 1 opaque 0.01" : "group 1 clear 0.9");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"opaque 0.2", "opaque 0.5", "group 1 opaque 0.01", "258", "257",
                                               "clear 0.5", "clear 0.2", "group 1 clear 0.9", "type 1"}));

    // Without attribute sorting every shape is keyed transparent.
    testsupport::clearPackets(pass);
    pass.enableSortAttr(false);
    pass.addModel(&nearer.model);
    // The model is opaque, yet its key is in layer 1.
    EXPECT_EQ(pass.pPacketList[0]->key, _sSceneManager::getSortKey(0.2f, 1, 0));
    testsupport::clearPackets(pass);
    pass.destroyPacketList();
}

// Lists of every length the sort meets, with many equal keys: ascending by
// key, equal keys in the order they were queued. The wide cases spread the
// keys over every layer and sort group bit as well; the last case holds a key
// made from a depth past 1, which the packed sort cannot take.
TEST_F(Passes, TheSortIsAscendingAndKeepsEqualKeysInQueueOrder) {
    struct Case {
        uint32_t count;
        // The number of different values the keys are made from. Fewer values than packets forces
        // equal keys, and 1 makes all of them equal, which leaves only the queue order to check.
        uint32_t distinct;
        bool farDepth;
        // Mixes 20 bits into the key from bit 44 up, which covers the 16 group bits and the 4
        // layer bits.
        bool wide = false;
    };
    for (const Case& c : {Case{2, 1, false}, Case{7, 3, false}, Case{300, 40, false}, Case{1024, 200, false},
                          Case{4096, 4096, false}, Case{200, 1, false}, Case{1024, 300, false, true},
                          Case{4096, 4096, false, true}, Case{500, 20, true}}) {
        SCOPED_TRACE(c.count);
        _sSceneManager pass;
        pass.createPacketList(c.count);
        // The fixed seed gives the same keys in each run, so a failure can be repeated.
        uint32_t seed = 99;
        for (uint32_t i = 0; i < c.count; ++i) {
            // Unsigned arithmetic wraps by definition, which this generator relies on. The shift
            // on the next line skips the low bits, which vary least in a generator of this kind.
            seed = seed * 1664525u + 1013904223u;
            const uint32_t v = (seed >> 8) % c.distinct;
            pass.addShapeList(nullptr, 0, 1, static_cast<float>(v % 97) / 97.0f, v % 3);
            // The depth repeats after 97 values, so the group tells later ones apart: v = 0 and v
            // = 291 both give depth 0, but groups 0 and 3.
            pass.pPacketList[i]->key += static_cast<uint64_t>(v / 97 % 5) << 44;
            // Layer and group from the case's value too, so that equal keys stay equal.
            if (c.wide) pass.pPacketList[i]->key ^= (static_cast<uint64_t>(v * 2654435761u) & 0xFFFFF) << 44;
        }
        ASSERT_EQ(pass.ulPacketNumber, c.count);
        // Depth 3 gives a key above kDepthOne. One such key in the middle of the list is enough to
        // bring in the case the packed sort cannot take.
        if (c.farDepth) pass.pPacketList[c.count / 2]->key = _sSceneManager::getSortKey(3.0f, 0, 0);
        // The expected order is copied before the sort changes the list. It holds packet
        // addresses, not keys, so two equal keys that swapped places would be noticed.
        std::vector<const scenePacket*> expected(pass.pPacketList, pass.pPacketList + c.count);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const scenePacket* a, const scenePacket* b) { return a->key < b->key; });
        pass.sortPacket();
        EXPECT_EQ(std::vector<const scenePacket*>(pass.pPacketList, pass.pPacketList + c.count), expected);
        testsupport::clearPackets(pass);
        pass.destroyPacketList();
    }
}

TEST_F(Passes, ModelDepthIsItsDistanceAlongTheViewOverFar) {
    _sCamera camera;
    camera.vEye = {0.0f, 0.0f, 0.0f};
    camera.vTarget = {0.0f, 0.0f, -1.0f};
    camera.setLookAt();
    camera.setPerspective(1.0f, 1.0f, 1.0f, 100.0f);
    _sSceneManager pass;
    pass.createPacketList(4);
    pass.attachCamera(&camera);
    // The depths are measured from the snapshot, so the pass has to begin after the camera is
    // attached.
    pass.beginPacketList();
    _sShapeHeader* h = header(1, 0);
    // The distance is taken to the centre of the sphere: a model at z = -8 has it at -10, and 10 /
    // 100 gives 0.1. Measuring to the origin would give 0.08.
    h->BSphere = {0.0f, 0.0f, -2.0f, 1.0f};  // the centre, off the origin
    struct Case {
        const char* what;
        // The bias is in world units and added before the division by far: (10 + 5) / 100 = 0.15.
        float z, bias;
        float distance;  // getCameraDistance
        // The queued depth stays between 2^-23 and 1 - 2^-23, while getCameraDistance gives the
        // full 0 to 1. The margin keeps shape keys strictly between the phase callbacks at depth 0
        // and those at depth 1.
        float queued;    // the packet's depth
    } cases[] = {
        {"in front", -8.0f, 0.0f, 0.1f, 0.1f},
        {"with a bias", -8.0f, 5.0f, 0.15f, 0.15f},
        {"beyond far", -200.0f, 0.0f, 1.0f, 1.0f - 1.1920929e-7f},
        {"behind", 10.0f, 0.0f, 0.0f, 1.1920929e-7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _sModel model;
        _sMatrix34 world = _sMatrix34::unit;
        world.m[2][3] = c.z;
        model.initialize(h);
        model.entryWorldMatrix(&world);
        model.setOrderingTableBias(c.bias);
        EXPECT_NEAR(pass.getCameraDistance(&model), c.distance, 1e-6f);
        pass.addModel(&model);
        ASSERT_EQ(pass.ulPacketNumber, 1u);
        EXPECT_NEAR(pass.pPacketList[0]->shape.fDepth, c.queued, 1e-7f);
        testsupport::clearPackets(pass);
    }
    pass.destroyPacketList();
}

TEST_F(Passes, AFullListAndAnExhaustedArenaDropThePacket) {
    _sSceneManager pass;
    pass.initialize(0);
    // The list holds 1024 packets. Filling it exactly is no overflow; the next packet is the first
    // to be dropped.
    for (int i = 0; i < 1024; ++i) pass.addCallBack(0, nullptr, nullptr);
    EXPECT_FALSE(_sScene::bPacketOverflow);
    pass.addCallBack(0, nullptr, nullptr);
    EXPECT_EQ(pass.ulPacketNumber, 1024u);
    EXPECT_TRUE(_sScene::bPacketOverflow);
    // Cleared by hand so that the next check sees only an overflow of the arena.
    _sScene::bPacketOverflow = false;

    // Four full lists use the whole arena: a fifth pass gets nothing.
    std::vector<_sSceneManager> more(4);
    // Together with the first pass these take 4 * 1024 packets. The dropped packet used no arena
    // space, or the last one here would not fit.
    for (int p = 0; p < 3; ++p) {
        more[p].initialize(0);
        for (int i = 0; i < 1024; ++i) more[p].addCallBack(0, nullptr, nullptr);
    }
    EXPECT_FALSE(_sScene::bPacketOverflow);
    // The next free packet is now one past the end of the array, an address that may be compared
    // but not written to.
    EXPECT_EQ(scenePacket::pPacketData, &scenePacket::packet_list[scenePacket::kPacketMax]);
    more[3].initialize(0);
    // This pass has an empty list with room for 1024, so the refusal comes from the shared arena
    // alone.
    more[3].addCallBack(0, nullptr, nullptr);
    EXPECT_EQ(more[3].ulPacketNumber, 0u);
    EXPECT_TRUE(_sScene::bPacketOverflow);

    // The frame's end gives the arena back.
    _sScene::execute();
    EXPECT_FALSE(_sScene::bPacketOverflow);
    // The arena is handed back by moving its pointer to the start, so packets from the frame
    // before are overwritten by the next ones queued.
    EXPECT_EQ(scenePacket::pPacketData, &scenePacket::packet_list[0]);
    more[3].addCallBack(0, nullptr, nullptr);
    EXPECT_EQ(more[3].ulPacketNumber, 1u);
    for (_sSceneManager& p : more) p.terminate();
    pass.terminate();
    // The arena is shared, so the packet queued above is given back before the next test.
    _sScene::initializePacket();
}

// The callbacks below are lambdas passed as plain function pointers. Such lambdas cannot capture,
// so they record their calls in this global.
std::vector<std::string> g_calls;

TEST_F(Passes, ExecutionThatStopsBeforeDrawingStillQueuesThePhaseCallbacks) {
    _sSceneManager pass;
    pass.createPacketList(8);
    pass.setExecutePacketListEndCallback([](void*) { g_calls.push_back("end"); }, nullptr);
    pass.addCallBack(4, [](void*) { g_calls.push_back("user"); }, nullptr);
    // Switching execution off stops the pass after it has queued its phase callbacks and sorted
    // them, so neither the user callback nor the end callback runs.
    pass.setEnableExecutePacket(false);
    pass.executePacketList();
    EXPECT_TRUE(g_calls.empty());
    // The keys 0, layer 1 and layer 2 are the phase callbacks the pass added itself. The user's
    // type 4 was queued first but sorts last with layer 6.
    ASSERT_EQ(keys(pass), (std::vector<uint64_t>{0, kLayer1, kLayer2, uint64_t(6) << 60}));  // sorted
    testsupport::clearPackets(pass);

    // Unsorted: in the order added, the phase callbacks last.
    pass.setEnableSortPacket(false);
    // The user callback is queued before execution adds the phase callbacks, so without sorting it
    // stays in front.
    pass.addCallBack(4, nullptr, nullptr);
    pass.executePacketList();
    EXPECT_EQ(keys(pass), (std::vector<uint64_t>{uint64_t(6) << 60, 0, kLayer1, kLayer2}));
    testsupport::clearPackets(pass);

    // A user procedure replaces everything: no phase callbacks, no end.
    pass.setEnableExecutePacket(true);
    // The data pointer comes back as the procedure's argument, which is how the text reaches
    // g_calls. The cast only fits the void* parameter; the text is read and not changed.
    pass.setUserExecutePacketList([](void* d) { g_calls.push_back(static_cast<const char*>(d)); },
                                  const_cast<char*>("user procedure"));
    pass.addCallBack(4, nullptr, nullptr);
    pass.executePacketList();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"user procedure"}));
    // The list still holds just the packet added above, so the user procedure runs before phase
    // callbacks would be queued.
    EXPECT_EQ(pass.ulPacketNumber, 1u);
    testsupport::clearPackets(pass);
    pass.destroyPacketList();
    // The global outlives the test, so it is emptied for a repeated run in the same process.
    g_calls.clear();
}

TEST_F(Passes, ThePhaseCallbacksSwitchTheTransparentFlag) {
    // Bit 0x1 stands for the unrelated flags: both callbacks must change the transparent bit and
    // leave it as it was. The fixture restores the whole word afterwards.
    _sSystem::ulFlags = 0x1u;
    callbackTransparentProc(nullptr);
    EXPECT_EQ(_sSystem::ulFlags, 0x1u | _sSystem::FLAG_TRANSPARENT_PASS);
    // Run after the transparent callback, so that there is a set bit for this one to clear.
    callbackOpaqueProc(nullptr);
    EXPECT_EQ(_sSystem::ulFlags, 0x1u);
}

}  // namespace
