// The debug drawing primitives on the X display (label gl): a frame's lines
// and filled quadrilaterals, flushed on the root's pass 5 and rendered by
// the engine, are where they were put and in their colours; a later frame
// without shapes shows none. Judged by pixels of a screenshot of the
// engine's window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/core/Tennis.h"
#include "game/screen/DebugPrim.h"
#include "runtime/object/System.h"
#include "src/scene/Camera.h"
#include "src/scene/Primitive.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tests/src/system/WindowFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"

// Last: GL after gtest (X11 macros).
#include <GL/gl.h>

namespace {

using testsupport::WindowImage;
using V3 = _sSerial::_sVector3d;
using C8 = _sSerial::_sColor8;

constexpr uint32_t kW = 640, kH = 480;
constexpr uint32_t kBACKGROUND = 0x202020;

// Channels within 8 of each other.
bool near(uint32_t a, uint32_t b) { return testsupport::coloursNear(a, b, 8); }

int countNear(const WindowImage& shot, int x0, int y0, int w, int h, uint32_t rgb) {
    return shot.countNear(x0, y0, w, h, rgb, 8);
}

class DebugPrimPictures : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        static bool started = false;
        if (!started) pelorin::System::initializeSystem(0);
        started = true;
        EngineWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        startWindow(kW, kH);
        if (HasFatalFailure()) return;
        pass_ = new _sSceneManager();
        pass_->initialize(0);
        pass_->attachCamera(&camera_);
        pass_->setViewport(0, 0, kW, kH);
        pass_->setViewportClearMode(true, true, C8{0xFF000000u | kBACKGROUND});
        // Looking down -z from the origin: the plane z = -10 spans about
        // 2 x 10 x tan(0.5) units of the window's height.
        camera_.vEye = {0.0f, 0.0f, 0.0f};
        camera_.vTarget = {0.0f, 0.0f, -1.0f};
        camera_.vUp = {0.0f, 1.0f, 0.0f};
        camera_.setLookAt();
        camera_.setPerspective(1.0f, static_cast<float>(kW) / kH, 1.0f, 100.0f);
        // The root's pass list, pass 5 being the shapes' target.
        for (_sSceneManager*& p : passes_) p = pass_;
        root_.pSceneManager_ = passes_;
        g_pTennis = &root_;
        debug_prim::init();
    }
    void TearDown() override {
        debug_prim::finish();
        g_pTennis = nullptr;
        root_.pSceneManager_ = nullptr;
        if (pass_ != nullptr) {
            pass_->terminate();
            delete pass_;
        }
        EngineWindowFixture::TearDown();
    }
    // One draw phase's flush and the render of the frame.
    WindowImage shoot() {
        pass_->beginPacketList();
        debug_prim::draw();
        _sScene::execute();
        _sScene::waitFrame();
        glFinish();
        WindowImage shot = testsupport::captureWindow(other_, g_hWin);
        if (!shot.ok()) ADD_FAILURE() << "the window could not be read";
        return shot;
    }

    _sCamera camera_;
    _sSceneManager* pass_ = nullptr;
    _sSceneManager* passes_[tennis::kSceneManagers] = {};
    tennis root_{tennis::Headless{}};
};

TEST_F(DebugPrimPictures, LinesAndQuadrilateralsShowWhereTheyWerePut) {
    // A red world quadrilateral on the left (a and d opposite corners), a
    // green screen rectangle on the right, a white line across the bottom.
    debug_prim::poly(V3{-3.0f, -1.0f, -10.0f}, V3{-3.0f, 1.0f, -10.0f}, V3{-1.0f, -1.0f, -10.0f},
                     V3{-1.0f, 1.0f, -10.0f}, C8::red);
    debug_prim::poly2d(V3{420.0f, 100.0f, 0.5f}, V3{520.0f, 200.0f, 0.5f}, C8::green);
    debug_prim::line(V3{-4.0f, -3.0f, -10.0f}, V3{4.0f, -3.0f, -10.0f}, C8::white);
    // A blue circle round the middle.
    debug_prim::circleZ(V3{0.0f, 0.0f, -10.0f}, 2.0f, C8::blue, 32);
    const WindowImage shot = shoot();
    ASSERT_TRUE(shot.ok());
    const std::string dir = testsupport::makeTempDir("debugprim");

    // The red quad: x from -3 to -1, y from -1 to 1 at distance 10, about
    // 140 x 90 pixels left of the centre.
    const int red = countNear(shot, 0, 0, 320, kH, 0xFF0000);
    EXPECT_GT(red, 5000);
    EXPECT_EQ(countNear(shot, 320, 0, 320, kH, 0xFF0000), 0);
    EXPECT_TRUE(near(shot.at(200, 240), 0xFF0000));
    // The green rectangle in window pixels.
    EXPECT_GE(countNear(shot, 420, 100, 100, 100, 0x00FF00), 100 * 100 * 95 / 100);
    EXPECT_EQ(countNear(shot, 0, 0, 400, kH, 0x00FF00), 0);
    // The white line: a row of pixels below the middle, across most of the
    // window.
    const int white = countNear(shot, 0, 300, kW, 180, 0xFFFFFF);
    EXPECT_GT(white, 300);
    EXPECT_EQ(countNear(shot, 0, 0, kW, 240, 0xFFFFFF), 0);
    // The circle: blue pixels round the middle, none at its centre.
    EXPECT_GT(countNear(shot, 220, 140, 200, 200, 0x0000FF), 200);
    EXPECT_FALSE(near(shot.at(320, 240), 0x0000FF));
    if (HasFailure() && !dir.empty()) shot.savePpm(dir + "/shapes.ppm");

    // The shapes were for one frame.
    const WindowImage next = shoot();
    ASSERT_TRUE(next.ok());
    EXPECT_GE(countNear(next, 0, 0, kW, kH, kBACKGROUND), static_cast<int>(kW * kH) * 99 / 100);
}

}  // namespace
