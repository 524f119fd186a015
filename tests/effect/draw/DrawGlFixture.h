// A scene pass of the engine's window with its drawing environment, for
// the effect library's tests on the X display (label gl): one world unit a
// pixel, looking down -z from z = 10, the fixture's checker as a texture,
// and the window's pixels read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_prim_low.h"
#include "effect/draw/hy_resource.h"
#include "src/scene/Camera.h"
#include "src/scene/Primitive.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/SceneDatabase.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/src/system/WindowFixture.h"
#include "tests/support/SceneFixture.h"

// Last: GL after gtest (X11 macros).
#include <GL/gl.h>

namespace drawgltest {

inline constexpr int kSize = 64;

struct Pixel {
    int r, g, b;
};

inline ::testing::AssertionResult near(Pixel p, Pixel want) {
    if (std::abs(p.r - want.r) <= 3 && std::abs(p.g - want.g) <= 3 && std::abs(p.b - want.b) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ") instead of (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
}

class PassOnWindow : public windowtest::EngineWindowFixture {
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
        // As the game's start-up sets it.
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

}  // namespace drawgltest
