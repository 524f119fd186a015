// The graphics front and render targets on the X display (label gl), with
// the counting interposer in the program: the start and its refusal, the
// window record, clears and textures read back from GL, framebuffer-object
// and pbuffer targets, copies into textures and the swap interval. No test
// here times frames.
#define GL_GLEXT_PROTOTYPES 1
// Has to come before the GLX headers, which declare functions such as glXChooseFBConfigSGIX just
// when it is defined.
#define GLX_GLXEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "src/scene/GL/GlhHelper.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/SceneFrameBuffer.h"
#include "src/scene/Scene.h"
#include "src/serial/Texture.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"
#include "tests/src/scene/GlSpy.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/src/system/WindowFixture.h"

// Last: GL and GLX after gtest (X11 macros).
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <GL/glxext.h>

namespace {

using Param = _sSceneFrameBufferDef::_sSceneFrameBufferParam;
using Pixels = std::vector<uint32_t>;  // the bytes R, G, B, A of a texel as one word

constexpr uint32_t kRed = 0xFFFF0000u;  // engine colours, 0xAARRGGBB
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// An engine colour as GL reads it back.
uint32_t texel(uint32_t argb) {
    // Red 0xFFFF0000 becomes the bytes FF 00 00 FF in the order R, G, B, A. Copying them into a
    // word, instead of shifting, gives the same word that GL_RGBA with GL_UNSIGNED_BYTE leaves in
    // memory, whatever the machine's byte order.
    const uint8_t bytes[4] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
    uint32_t word = 0;
    std::memcpy(&word, bytes, 4);
    return word;
}

// The window is not started here: a test calls startWindow itself and returns if that failed
// fatally, because a fatal failure in a helper leaves just the helper. Textures made with
// renderTexture belong to the fixture, objects a test creates directly are its own to unlink.
class Graphics : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function alone, so
        // without this check the object system would be started on top of a missing display.
        if (IsSkipped() || HasFatalFailure()) return;
        serialtest::startObjectSystem();
        glspy::reset();
    }
    void TearDown() override {
        // A test may have destroyed a listed texture already, as the render texture test does with
        // the first one, so destroyRenderTexture also gets textures whose GL name is 0. This has
        // to come before the base TearDown, which ends the fixture's window.
        for (_sSerial::_sTexture* t : textures_) {
            _sScene::destroyRenderTexture(t);
            t->unlink();
        }
        glspy::reset();
        EngineWindowFixture::TearDown();
    }

    _sSerial::_sTexture* renderTexture(uint16_t width, uint16_t height, uint32_t format = 1) {
        auto* t = pelorin::createObject<_sSerial::_sTexture>();
        // Listed before its GL texture is made, so TearDown also reaches an object whose creation
        // went wrong.
        textures_.push_back(t);
        _sScene::createRenderTexture(t, width, height, format);
        return t;
    }

    // A plain 24/8 depth and stencil record with no direct rendering and no colour texture set;
    // tests add what they need. Initialize writes back into the record, so each target gets a
    // fresh one.
    static Param param(uint32_t width, uint32_t height) {
        Param p;
        p.ulWidth = width;
        p.ulHeight = height;
        p.format = 1;
        p.ucDepthBits = 24;
        p.ucStencilBits = 8;
        return p;
    }

    static Pixels texels(const _sSerial::_sTexture* t) {
        Pixels out(size_t(t->width) * t->height);
        // Leaves this texture bound. Rows of four-byte texels are multiples of 4 already, so the
        // pack alignment adds no padding and the vector of width times height words is filled
        // exactly.
        glBindTexture(GL_TEXTURE_2D, t->getTextureName());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    // Rows [from, to) of a texel list of the width, bottom row first.
    static bool rowsAre(const Pixels& p, uint32_t width, uint32_t from, uint32_t to, uint32_t colour) {
        // The end row is left out: with width 64, rows 16 to 64 are the indices 1024 to 4095. An
        // empty range counts as matching.
        for (uint32_t i = from * width; i < to * width; ++i)
            if (p[i] != texel(colour)) return false;
        return true;
    }

    static void clearTo(uint32_t argb) {
        // Clears colour, depth to 1 and stencil to 0 on whichever target is current. A scissor box
        // limits it, which the copy test uses to paint a band of rows.
        _sRender::clear(true, true, true, _sSerial::_sColor8{argb}, 1.0f, 0);
        glFinish();
    }

    std::vector<_sSerial::_sTexture*> textures_;
};

TEST_F(Graphics, StartUpMakesTheWindowThePrimaryTargetAndTheEndReleasesIt) {
    startWindow(320, 240);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP);
    const _sSceneFrameBuffer* primary = _sScene::_pPrimaryFrameBuffer;
    ASSERT_NE(primary, nullptr);
    const _sSceneFrameBufferGLX* glx = primary->getGLX();
    ASSERT_NE(glx, nullptr);
    EXPECT_EQ(glx->drawable, g_hWin);
    // A null display marks the window's own record; the pbuffer targets further down are told
    // apart from it by a display that is set.
    EXPECT_EQ(glx->display, nullptr);
    EXPECT_EQ(reinterpret_cast<GLXContext>(glx->context), g_hGLContext);
    EXPECT_EQ(glXGetCurrentContext(), g_hGLContext);
    EXPECT_EQ(glx->width, 320u);
    EXPECT_EQ(glx->height, 240u);
    EXPECT_FALSE(primary->isFrameBufferObject());
    EXPECT_EQ(primary->getParam().ucDepthBits, 24);
    EXPECT_EQ(primary->getParam().ucStencilBits, 8);
    EXPECT_NE(_sScene::pShaderManager, nullptr);

    // Ends the system inside the test to look at what is left. The fixture's TearDown then runs on
    // a system that has ended already.
    _sSystem::terminate();
    EXPECT_FALSE(_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP);
    EXPECT_EQ(_sScene::_pPrimaryFrameBuffer, nullptr);
    EXPECT_EQ(g_hGLContext, nullptr);
    EXPECT_EQ(_sScene::pShaderManager, nullptr);
}

TEST_F(Graphics, WithoutFragmentShadersTheStartFailsAndReleasesWhatItMade) {
    // Shader objects and vertex shaders are offered, so the missing fragment shader is what stops
    // the start. The system is started directly, because this start is meant to fail.
    glspy::fakeString(GL_EXTENSIONS, "GL_ARB_shader_objects GL_ARB_vertex_shader");
    _sSystem::initialize(nullptr, 0x04112904);
    // All three bits have to be set, hence the comparison with the whole mask: a test for non-zero
    // would pass with one of them.
    const uint32_t failed = _sSystem::FLAG_QUIT | _sSystem::FLAG_TERMINATED | _sSystem::FLAG_TERMINATE_REQUEST;
    EXPECT_EQ(_sSystem::ulFlags & failed, failed);
    EXPECT_FALSE(_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP);
    EXPECT_EQ(qv::g_glh_helper.fragment_shader, 0);
    EXPECT_EQ(_sScene::_pPrimaryFrameBuffer, nullptr);
    EXPECT_EQ(g_hGLContext, nullptr);
    EXPECT_EQ(_sScene::pShaderManager, nullptr);
}

TEST_F(Graphics, AClearReachesTheWindowsBackBuffer) {
    startWindow(64, 64);
    if (HasFatalFailure()) return;
    // Four different channel values, so swapped channels would show. The clear covers the whole
    // window, which makes the pixel's position unimportant. GL reads alpha as 255 from a buffer
    // without alpha bits, so the last value holds for such a window too.
    clearTo(0xFF336699u);
    uint8_t pixel[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(10, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::vector<int>{0x33, 0x66, 0x99, 0xFF}));
}

TEST_F(Graphics, RenderTexturesCarryTheirFlagBytesAndFormats) {
    startWindow(64, 64);
    if (HasFatalFailure()) return;
    // Formats 1 and 16 are colour, 14 and 15 depth. Depth textures carry 0x18 on top of the 0x04
    // that the colour ones have.
    struct Case {
        uint32_t format;
        uint8_t flags;
        bool depth;
    } cases[] = {{1, 0x04, false}, {16, 0x04, false}, {14, 0x1C, true}, {15, 0x1C, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        _sSerial::_sTexture* t = renderTexture(48, 16, c.format);
        EXPECT_EQ(t->getTextureFlags(), c.flags);
        EXPECT_EQ(t->getTextureTarget(), static_cast<uint32_t>(GL_TEXTURE_2D));
        EXPECT_EQ(t->format, c.format);
        EXPECT_EQ(t->width, 48);
        EXPECT_EQ(t->height, 16);
        EXPECT_EQ(t->mipFilter, 3);
        ASSERT_TRUE(glIsTexture(t->getTextureName()));
        glBindTexture(GL_TEXTURE_2D, t->getTextureName());
        GLint width = 0, depthBits = 0, redBits = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_DEPTH_SIZE, &depthBits);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &redBits);
        EXPECT_EQ(width, 48);
        // The sizes come from GL itself, so they show what was really allocated: a colour format
        // has 8 red bits and no depth, a depth format the reverse.
        EXPECT_EQ(depthBits > 0, c.depth);
        EXPECT_EQ(redBits == 8, !c.depth);
    }
    _sSerial::_sTexture* gone = textures_.front();
    // The name has to be kept before the destroy, which sets the object's own to 0; glIsTexture on
    // the kept name then shows that GL's texture is gone as well.
    const uint32_t name = gone->getTextureName();
    _sScene::destroyRenderTexture(gone);
    EXPECT_EQ(gone->getTextureName(), 0u);
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(Graphics, ALockableTextureHasItsBufferAndADepthFormatMakesNoTexture) {
    startWindow(64, 64);
    if (HasFatalFailure()) return;
    auto* depth = pelorin::createObject<_sSerial::_sTexture>();
    auto* colour = pelorin::createObject<_sSerial::_sTexture>();
    // With a depth format createTexture sets the target but makes neither a GL texture nor a lock
    // buffer, unlike createRenderTexture, which accepts the same format 14.
    _sScene::createTexture(depth, 16, 16, 14);
    EXPECT_EQ(depth->getTextureName(), 0u);
    EXPECT_EQ(depth->getTextureTarget(), static_cast<uint32_t>(GL_TEXTURE_2D));
    EXPECT_EQ(depth->getLockBuffer(), nullptr);

    _sScene::createTexture(colour, 16, 8, 1);
    const uint32_t name = colour->getTextureName();
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_NE(colour->getLockBuffer(), nullptr);
    EXPECT_EQ(colour->width, 16);
    EXPECT_EQ(colour->height, 8);
    // Flag 0x04, which render textures carry, is missing here.
    EXPECT_EQ(colour->getTextureFlags(), 0);
    _sScene::destroyTexture(colour);
    EXPECT_EQ(colour->getTextureName(), 0u);
    EXPECT_EQ(colour->getLockBuffer(), nullptr);
    EXPECT_FALSE(glIsTexture(name));
    // Neither object is in the fixture's list, so the test lets go of them itself.
    depth->unlink();
    colour->unlink();
}

TEST_F(Graphics, AFramebufferObjectTargetFillsItsTextureAndLeavesTheWindow) {
    startWindow(64, 64);
    if (HasFatalFailure()) return;
    // The window is red before the target turns green, so a clear that went to the wrong buffer
    // would show in the window pixel read at the end.
    clearTo(kRed);
    _sSerial::_sTexture* colour = renderTexture(32, 32);
    Param p = param(32, 32);
    p.bDirectTextureRendering = true;
    p.pColorTexture = colour;
    _sSceneFrameBuffer target;
    ASSERT_TRUE(target.initialize(&p));
    // Initialize may clear this flag in the caller's record when it cannot render directly; a flag
    // still set means that a framebuffer object was made.
    EXPECT_TRUE(p.bDirectTextureRendering);
    EXPECT_TRUE(target.isFrameBufferObject());

    _sRender::setRenderTarget(&target);
    _sRender::setViewport(0, 0, 32, 32);
    clearTo(kGreen);
    _sRender::setRenderTarget(nullptr);

    EXPECT_TRUE(rowsAre(texels(colour), 32, 0, 32, kGreen));
    uint32_t window = 0;
    glReadBuffer(GL_BACK);
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &window);
    EXPECT_EQ(window, texel(kRed));
    target.terminate();
    EXPECT_EQ(target.getFrameBufferObject(), 0u);
}

TEST_F(Graphics, DirectRenderingFallsBackToAPBufferAndClearsTheFlag) {
    startWindow(64, 64);
    if (HasFatalFailure()) return;
    _sSerial::_sTexture* colour = renderTexture(32, 32);
    // Each row takes away one condition for direct rendering: a single sample, permission to use
    // framebuffer objects, or a colour texture to attach. In all three the target still
    // initializes, as a pbuffer.
    struct Case {
        const char* what;
        uint32_t samples;
        bool useFbo;
        bool withTexture;
    } cases[] = {
        {"two samples", 2, true, true},
        {"framebuffer objects not allowed", 0, false, true},
        {"an incomplete framebuffer object", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting is shared by the whole scene and not part of the target, so it is put back
        // to true after the loop.
        _sScene::setIsUseFBO(c.useFbo);
        Param p = param(32, 32);
        p.ulSampleCount = c.samples;
        p.bDirectTextureRendering = true;
        p.pColorTexture = c.withTexture ? colour : nullptr;
        _sSceneFrameBuffer target;
        ASSERT_TRUE(target.initialize(&p));
        // The cleared flag shows both in the caller's record and in the target's copy, so either
        // one can be asked whether the pixels still have to be copied into the texture.
        EXPECT_FALSE(p.bDirectTextureRendering);
        EXPECT_FALSE(target.getParam().bDirectTextureRendering);
        EXPECT_FALSE(target.isFrameBufferObject());
        ASSERT_NE(target.getGLX(), nullptr);
        EXPECT_NE(target.getGLX()->display, nullptr);  // a pbuffer
        EXPECT_NE(target.getGLX()->drawable, 0u);
    }
    _sScene::setIsUseFBO(true);
}

// The caller's record as the configuration is asked for.
const Param* g_asked = nullptr;

// Called when the GLX configuration is chosen, and prints what the death test matches. The
// caller's record is read at that moment through g_asked, so the line also shows that the sample
// count was set to 0 before the choice and not after it.
void reportAskedConfiguration(const int* attributes) {
    int renderType = -1, sampleBuffers = -1, samples = -1;
    // The list is made of name and value pairs ended by None, hence the steps of two. An attribute
    // that was not asked for stays at -1.
    for (const int* a = attributes; *a != None; a += 2) {
        if (a[0] == GLX_RENDER_TYPE_SGIX) renderType = a[1];
        if (a[0] == GLX_SAMPLE_BUFFERS_SGIS) sampleBuffers = a[1];
        if (a[0] == GLX_SAMPLES_SGIS) samples = a[1];
    }
    std::fprintf(stderr, "render type %d, sample buffers %d, samples %d, caller's samples %u\n", renderType,
                 sampleBuffers, samples, g_asked->ulSampleCount);
}

// Asks the server directly, without the engine, which of the two outcomes the float test should
// expect. The count starts at 0, so no answer means no float pbuffers, and the list belongs to the
// caller and is freed with XFree.
bool offersFloatPBuffers() {
    int attributes[] = {GLX_DRAWABLE_TYPE_SGIX, GLX_PBUFFER_BIT_SGIX, GLX_RENDER_TYPE_SGIX, GLX_RGBA_FLOAT_BIT_ARB,
                        None};
    int count = 0;
    GLXFBConfigSGIX* configs = glXChooseFBConfigSGIX(g_pDisplay, DefaultScreen(g_pDisplay), attributes, &count);
    if (configs != nullptr) XFree(configs);
    return count > 0;
}

TEST_F(Graphics, AFloatFormatAsksFloatConfigurationsWithoutSamplesAndNoneEndsTheProcess) {
    // In this style the child process runs the program again from the start of the test, so it
    // opens its own display connection instead of sharing the parent's through a fork. The window
    // start and the assignments below therefore happen in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    startWindow(64, 64);
    if (HasFatalFailure()) return;
    Param p = param(32, 32);
    p.format = 20;
    p.ulSampleCount = 4;
    if (offersFloatPBuffers()) {
        _sSceneFrameBuffer target;
        EXPECT_TRUE(target.initialize(&p));
        EXPECT_EQ(p.ulSampleCount, 0u);
        return;
    }
    // This server has no float pbuffers: the process ends with -1.
    g_asked = &p;
    glspy::onChooseFBConfig = reportAskedConfiguration;
    // An exit code keeps its low 8 bits, so -1 is seen as 255. Render type 4 in the expected text
    // is GLX_RGBA_FLOAT_BIT_ARB.
    EXPECT_EXIT(
        {
            _sSceneFrameBuffer target;
            target.initialize(&p);
        },
        testing::ExitedWithCode(255), "render type 4, sample buffers 0, samples 0, caller's samples 0");
}

TEST_F(Graphics, CopiesIntoOtherTexturesOrFromADirectTargetDoNothing) {
    startWindow(64, 64);
    if (HasFatalFailure()) return;
    Param pb = param(32, 32);
    _sSceneFrameBuffer pbuffer;
    ASSERT_TRUE(pbuffer.initialize(&pb));
    _sSerial::_sTexture* colour = renderTexture(32, 32);
    Param direct = param(32, 32);
    direct.bDirectTextureRendering = true;
    direct.pColorTexture = renderTexture(32, 32);
    _sSceneFrameBuffer fbo;
    ASSERT_TRUE(fbo.initialize(&direct));
    auto* lockable = pelorin::createObject<_sSerial::_sTexture>();
    _sScene::createTexture(lockable, 32, 32, 1);

    // Recording starts once the targets and textures exist, so the context switches of their setup
    // are not counted.
    glspy::record(true);
    // Three copies are refused: no texture, a texture made by createTexture instead of
    // createRenderTexture, and a source whose pixels are already in its own texture. No context
    // switch is logged, so the refusal comes before the pbuffer is made current.
    pbuffer.copyFrameToTexture(nullptr, 0, 0, 0, 0, 32, 32);
    pbuffer.copyFrameToTexture(lockable, 0, 0, 0, 0, 32, 32);
    fbo.copyFrameToTexture(colour, 0, 0, 0, 0, 32, 32);
    EXPECT_EQ(glspy::count("glCopyTexSubImage2D"), 0u);
    EXPECT_EQ(glspy::count("glXMakeCurrent"), 0u);
    glspy::record(false);
    _sScene::destroyTexture(lockable);
    lockable->unlink();
}

TEST_F(Graphics, ACopyTurnsRowsToGLsOriginAndGivesTheContextBack) {
    startWindow(64, 64);
    if (HasFatalFailure()) return;
    Param p = param(64, 64);
    _sSceneFrameBuffer target;
    ASSERT_TRUE(target.initialize(&p));
    // GL rows 0 to 15 (the bottom) blue, the rest red.
    _sRender::setRenderTarget(&target);
    _sRender::setViewport(0, 0, 64, 64);
    clearTo(kRed);
    // GL measures the scissor box from the bottom left, so this paints rows 0 to 15 and leaves the
    // red above them. It is switched off again before the target changes.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 16);
    clearTo(kBlue);
    glDisable(GL_SCISSOR_TEST);
    _sRender::setRenderTarget(nullptr);
    ASSERT_EQ(glXGetCurrentContext(), g_hGLContext);

    // The engine counts rows from the top and GL from the bottom, so a y becomes 64 - y - height.
    // In the second case the source is 64 - 48 - 16 = 0 and the destination 64 - 0 - 16 = 48: the
    // blue rows land in GL rows 48 to 63.
    struct Case {
        const char* what;
        uint32_t dstY, srcY, height;
        std::string copy;
        uint32_t blueFrom, blueTo;  // GL rows of the texture that turn blue
    } cases[] = {
        {"the whole target", 0, 0, 64, "glCopyTexSubImage2D(0x0DE1,0,0,0,0,0,64,64)", 0, 16},
        {"its 16 bottom rows to the texture's top", 0, 48, 16, "glCopyTexSubImage2D(0x0DE1,0,0,48,0,0,64,16)", 48, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _sSerial::_sTexture* t = renderTexture(64, 64);
        glBindTexture(GL_TEXTURE_2D, t->getTextureName());
        // Green occurs nowhere in the target, so a texel that is still green was not written by
        // the copy.
        const Pixels green(64 * 64, texel(kGreen));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, green.data());
        glspy::record(true);
        glspy::take();
        target.copyFrameToTexture(t, 0, c.dstY, 0, c.srcY, 64, c.height);
        // Counted before the take below, which empties the log.
        EXPECT_EQ(glspy::count("glXMakeCurrent"), 2u);  // there and back
        const std::vector<std::string> calls = glspy::take();
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.copy), calls.end());
        glspy::record(false);
        EXPECT_EQ(glXGetCurrentContext(), g_hGLContext);
        // Context and drawable are set together, so both are checked: the right context on the
        // pbuffer's drawable would still send later drawing to the wrong place.
        EXPECT_EQ(glXGetCurrentDrawable(), g_hWin);
        const Pixels got = texels(t);
        EXPECT_TRUE(rowsAre(got, 64, c.blueFrom, c.blueTo, kBlue));
        // The full copy brings red above the blue rows, the partial one leaves the 48 rows under
        // its band green.
        if (c.height == 64) {
            EXPECT_TRUE(rowsAre(got, 64, 16, 64, kRed));
        } else {
            EXPECT_TRUE(rowsAre(got, 64, 0, 48, kGreen));
        }
    }

    // Without the copy-texture functions the texture's area is read back
    // and the texture holds the GL name that has it.
    qv::g_glh_helper.copy_texture = 0;
    _sSerial::_sTexture* t = renderTexture(64, 64);
    target.copyFrameToTexture(t, 0, 0, 0, 0, 64, 64);
    // The GL name is asked for after the copy, because this path may leave the texture with
    // another name than it had before.
    EXPECT_TRUE(glIsTexture(t->getTextureName()));
    const Pixels got = texels(t);
    EXPECT_TRUE(rowsAre(got, 64, 0, 16, kBlue));
    EXPECT_TRUE(rowsAre(got, 64, 16, 64, kRed));
    EXPECT_EQ(glXGetCurrentContext(), g_hGLContext);
}

TEST_F(Graphics, EverySwitchToTheWindowOrAPBufferStartsTheRenderStateAgain) {
    startWindow(64, 64);
    if (HasFatalFailure()) return;
    Param p = param(32, 32);
    _sSceneFrameBuffer pbuffer;
    ASSERT_TRUE(pbuffer.initialize(&p));
    glspy::record(true);
    // The glUseProgramObjectARB call stands for the render state starting again. Choosing the
    // target that is current already does neither that nor a context switch.
    struct Step {
        const char* what;
        _sSceneFrameBuffer* target;
        size_t makeCurrent, starts;
    } steps[] = {
        {"to the pbuffer", &pbuffer, 1, 1},
        {"the pbuffer again", &pbuffer, 0, 0},
        {"back to the window", nullptr, 1, 1},
        {"the window again", nullptr, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        glspy::take();
        _sRender::setRenderTarget(s.target);
        EXPECT_EQ(glspy::count("glXMakeCurrent"), s.makeCurrent);
        EXPECT_EQ(glspy::count("glUseProgramObjectARB"), s.starts);
        EXPECT_EQ(_sRender::bk_pFrameBuffer, s.target);
    }
    // The window's context is current already: the state starts again all
    // the same.
    _sRender::bk_pFrameBuffer = &pbuffer;
    // The record now names the pbuffer while GL still has the window's context. The call below is
    // thus not taken for a repeat of the current target, yet finds no context to switch.
    glspy::take();
    _sRender::setRenderTarget(nullptr);
    EXPECT_EQ(glspy::count("glXMakeCurrent"), 0u);
    EXPECT_EQ(glspy::count("glUseProgramObjectARB"), 1u);

    // A target that goes away while current hands over to the window.
    _sRender::setRenderTarget(&pbuffer);
    // Without the hand-over, bk_pFrameBuffer would go on pointing at a target that has ended, and
    // its context would stay current.
    pbuffer.terminate();
    EXPECT_EQ(_sRender::bk_pFrameBuffer, nullptr);
    EXPECT_EQ(glXGetCurrentContext(), g_hGLContext);
}

TEST_F(Graphics, TheSwapIntervalFollowsTheIntervalCountAndZeroGivesOne) {
    // Whether or not this server has swap control.
    glspy::fakeGlxExtensions("GLX_SGIX_pbuffer GLX_SGI_swap_control");
    // Both the faked extension list and the recording have to precede the start, which reads the
    // list and sets an interval of its own.
    glspy::record(true);
    startWindow(64, 64);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(qv::g_glh_helper_glx.swap_control);
    EXPECT_EQ(glspy::count("glXSwapIntervalSGI"), 1u);  // the start's
    // A repeated count makes no GLX call. GLX_SGI_swap_control does not accept 0, so a count of 0
    // sets 1. What is remembered is the interval that was set, not the count asked for: after the
    // 0 step a count of 1 makes no call, as it would if 0 had been stored.
    struct Step {
        uint32_t intervalCount;
        std::vector<std::string> swapIntervals;
    } steps[] = {
        {1, {"glXSwapIntervalSGI(1)"}},
        {1, {}},
        {0, {"glXSwapIntervalSGI(1)"}},
        {1, {}},
    };
    uint32_t frames = _sSystem::ulCount;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.intervalCount);
        _sSystem::ulIntervalCount = s.intervalCount;
        glspy::take();
        _sScene::waitFrame();
        // Other calls of the frame are left out by looking for the name at position 0 of the
        // logged text.
        std::vector<std::string> intervals;
        for (const std::string& c : glspy::take())
            if (c.rfind("glXSwapIntervalSGI", 0) == 0) intervals.push_back(c);
        EXPECT_EQ(intervals, s.swapIntervals);
        // One frame is counted per waitFrame, whatever the interval and whether or not a GLX call
        // was made.
        EXPECT_EQ(_sSystem::ulCount.load(), ++frames);
    }
}

// Mesa's software OpenGL, which the test display runs, returns from the swap
// at once whatever the interval: the frame is held on the clock instead,
// 60 frames a second, and the unpaced interval 0 stays unpaced.
TEST_F(Graphics, WhereTheSwapDoesNotWaitFramesAreHeldTo60ASecond) {
    startWindow(64, 64);
    if (HasFatalFailure()) return;
    // Runs frames until the time is up and returns how many the engine counted. The last one may
    // end after the span, which the tolerances below allow for. The unsigned difference stays
    // right if the counter wraps round.
    auto framesIn = [](std::chrono::milliseconds span) {
        const uint32_t first = _sSystem::ulCount;
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) _sScene::waitFrame();
        return static_cast<int>(_sSystem::ulCount - first);
    };
    _sSystem::ulIntervalCount = 0;
    // More than 90 in a second is well above the 60 of a held display, so it shows that frames are
    // not being held.
    EXPECT_GT(framesIn(std::chrono::milliseconds(1000)), 90);
    _sSystem::ulIntervalCount = 1;
    // The count of this run is thrown away: it lasts longer than the half second needed, so the
    // measured run below starts with the holding already in force.
    framesIn(std::chrono::milliseconds(700));  // judged after half a second
    // Two seconds at 60 a second make 120 frames, with 5 percent either way.
    EXPECT_NEAR(framesIn(std::chrono::milliseconds(2000)), 120, 6);
    _sSystem::ulIntervalCount = 2;
    // With two intervals to a frame the rate halves to 30 a second, 60 frames in two seconds.
    EXPECT_NEAR(framesIn(std::chrono::milliseconds(2000)), 60, 3);
    _sSystem::ulIntervalCount = 0;
    // Back at 0 the holding has to end again, although it was in force a moment ago.
    EXPECT_GT(framesIn(std::chrono::milliseconds(1000)), 90);
}

}  // namespace
