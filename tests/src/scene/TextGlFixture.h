// Text in the engine's window on the X display (label gl): a 64 x 64
// window over the text fixture's object system, cleared to blue with
// culling, depth test and blending off, and its pixels read back. Include
// it after gtest: it brings in GL (X11 macros).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "src/scene/GL/Render.h"
#include "src/scene/Scene.h"
#include "tests/src/scene/TextFixture.h"
#include "tests/src/system/WindowFixture.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

namespace textgl {

inline constexpr int kSize = 64;

struct Pixel {
    int r, g, b;
};

inline ::testing::AssertionResult looksLike(Pixel p, Pixel want) {
    if (std::abs(p.r - want.r) <= 2 && std::abs(p.g - want.g) <= 2 && std::abs(p.b - want.b) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ") instead of (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
}

class TextWindow : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        textfixture::startObjectSystem();
        startWindow(kSize, kSize);
        if (HasFatalFailure()) return;
        ASSERT_NE(_sScene::pShaderManager, nullptr);
        _sRender::setCullMode(2);
        _sRender::setEnableDepthTest(false);
        _sRender::setEnableAlphaBlend(false);
        _sRender::clear(true, true, false, _sSerial::_sColor8{0xFF0000FFu}, 1.0f, 0);
    }

    // Window pixel (x, y), y from the top.
    static Pixel pixel(int x, int y) {
        unsigned char p[4] = {};
        glReadBuffer(GL_BACK);
        glReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
};

}  // namespace textgl
