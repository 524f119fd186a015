// A drawing environment on a real scene pass of the engine's window on the
// X display: one world unit a pixel over a 64 x 64 window, looking down -z,
// with the scene fixture's 4 x 4 checker as a texture resource; pixels read
// back from the frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_resource.h"
#include "src/scene/Camera.h"
#include "src/scene/Primitive.h"
#include "src/scene/SceneManager.h"
#include "src/serial/SceneDatabase.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/src/system/WindowFixture.h"
#include "tools/writers/SceneFixture.h"

// Last: GL after gtest (X11 macros).
#include "tests/effect/draw/DrawGlSupport.h"

namespace drawgl {

constexpr int kSize = 64;

inline ::testing::AssertionResult near(Pixel p, Pixel want) {
    if (std::abs(p.r - want.r) <= 3 && std::abs(p.g - want.g) <= 3 && std::abs(p.b - want.b) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ") instead of (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
}

class DrawGl : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        serialtest::startObjectSystem();
        startWindow(kSize, kSize);
        if (HasFatalFailure()) return;
        lookDown(camera, kSize);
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
    static Pixel pixel(int x, int y) { return drawgl::pixel(x, y, kSize); }

    _sCamera camera;
    _sSceneManager pass;
    HyEnv* env = nullptr;
    _sSerial::_sSceneDatabase* db = nullptr;
    HyTexture* texture = nullptr;
};

}  // namespace drawgl
