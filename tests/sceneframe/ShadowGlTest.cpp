// The shadow map drawn on a real GL context: the square of a level, the
// clear one texel larger, in both depth modes, and the caller's viewport and
// colour mask given back.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <vector>

#include "sceneframe/Frustum.h"
#include "sceneframe/RenderConfig.h"
#include "sceneframe/Scene.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/Shadowmap.h"
#include "src/scene/GL/GlhHelper.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/SceneFrameBuffer.h"
#include "src/serial/Texture.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tests/support/Display.h"
#include "tests/support/GlContext.h"

namespace {

class ShadowmapGl : public ::testing::Test {
protected:
    void SetUp() override {
        COURTSIDE_REQUIRE_DISPLAY();
        gl = std::make_unique<testsupport::GlContext>(64, 64);
        ASSERT_TRUE(gl->ok());
        loadtest::startScene();
        qv::g_glh_helper.init_extensions();
        if (!qv::g_glh_helper.framebuffer_object || !qv::g_glh_helper.depth_texture)
            GTEST_SKIP() << "no framebuffer objects or depth textures";
        _sRender::initializeRenderStatus();
    }
    void TearDown() override {
        if (gl == nullptr) return;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        _sRender::initializeRenderStatus();
        _sScene::terminate();
        gl.reset();
    }

    // Every texel of the map's texture after a level-2 draw over a map
    // first filled with 0.
    std::vector<float> drawLevelTwo(bool depth) {
        KScene::Shadowmap map(512, depth, false);
        EXPECT_NE(map.frameBuffer(), nullptr);
        if (map.frameBuffer() == nullptr || !map.frameBuffer()->isFrameBufferObject()) return {};
        _sRender::setRenderTarget(map.frameBuffer(), true);
        glDisable(GL_SCISSOR_TEST);
        _sRender::setColorMask(true, true, true, true);
        _sRender::clear(true, true, false, _sSerial::_sColor8::black, 0.0f, 0);
        _sRender::setViewport(3, 4, 50, 60);
        _sRender::setColorMask(true, true, false, true);

        KScene::MainShaderConst constants;
        map.draw(nullptr, 0, constants, _sSerial::_sMatrix34::unit, {0, 1, 0},
                 KScene::Frustum(1.5707963f, 1.0f), 2);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 3);
        EXPECT_EQ(viewport[1], 4);
        EXPECT_EQ(viewport[2], 50);
        EXPECT_EQ(viewport[3], 60);
        GLboolean mask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        // The depth mode turns the mask back on whole; the colour mode set
        // its own for the clear.
        EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
        EXPECT_EQ(map.getTexMatrix().m[0][0], 0.125f);
        glFinish();

        std::vector<float> texels(512 * 512);
        glBindTexture(GL_TEXTURE_2D, depth ? map.depthTexture()->getTextureName() : map.colorTexture()->getTextureName());
        glGetTexImage(GL_TEXTURE_2D, 0, depth ? GL_DEPTH_COMPONENT : GL_RED, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return texels;
    }

    std::unique_ptr<testsupport::GlContext> gl;
};

TEST_F(ShadowmapGl, LevelTwoClearsOneTexelMoreThanItsSquare) {
    for (bool depth : {false, true}) {
        const std::vector<float> texels = drawLevelTwo(depth);
        ASSERT_EQ(texels.size(), 512u * 512u) << depth;
        // The square (192, 192) of side 128, grown by one: 191 to 320.
        struct Point {
            int x, y;
            bool cleared;
        };
        const Point points[] = {{190, 256, false}, {191, 256, true}, {192, 192, true}, {256, 256, true},
                                {320, 320, true},  {321, 256, false}, {256, 190, false}, {256, 321, false},
                                {0, 0, false},     {511, 511, false}};
        for (const Point& p : points)
            EXPECT_EQ(texels[static_cast<size_t>(p.y) * 512 + static_cast<size_t>(p.x)], p.cleared ? 1.0f : 0.0f)
                << (depth ? "depth " : "colour ") << p.x << ", " << p.y;
    }
}

// The hub makes its shadow map from the configuration (side, taps, depth
// mode) and forwards the tap count; option 0x20 means none, and the getter
// then answers one tap.
TEST_F(ShadowmapGl, TheHubsShadowMap) {
    struct Case {
        uint32_t option;
        bool made;
        bool depthTexture;
    };
    const Case cases[] = {{0x18000, true, true}, {0x19000, true, false}, {0x18020, false, false}};
    for (const Case& c : cases) {
        KScene::RenderConfig config;
        config.option = c.option;
        config.selfShadowResolution = 256;
        config.selfShadowSampleNumber = 8;
        KScene::Scene::initialize(&config);
        KScene::Scene* hub = KScene::Scene::instance_;
        ASSERT_NE(hub, nullptr);
        ASSERT_EQ(hub->shadowmap() != nullptr, c.made) << std::hex << c.option;
        if (c.made) {
            EXPECT_EQ(hub->shadowmap()->side(), 256);
            EXPECT_EQ(hub->shadowmap()->usesDepthTexture(), c.depthTexture);
            EXPECT_EQ(hub->getShadowmapSampleNumber(), 8);
            hub->setShadowmapSampleNumber(12);
            EXPECT_EQ(hub->getShadowmapSampleNumber(), 12);
            hub->setShadowmapSampleNumber(3);
            EXPECT_EQ(hub->getShadowmapSampleNumber(), 1);
        } else {
            hub->setShadowmapSampleNumber(12);
            EXPECT_EQ(hub->getShadowmapSampleNumber(), 1);
        }
        KScene::Scene::terminate();
    }
}

}  // namespace
