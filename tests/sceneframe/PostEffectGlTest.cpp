// The post effect on the engine's window (label gl): the level layout, the
// effect switches, nothing drawn when no effect is on, what the synthesis
// gets bound, and pictures judged by statistics: a bright square glows past
// its edge only with glare on, and depth of field softens far stripes more
// than near ones.
#define GL_GLEXT_PROTOTYPES 1

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sceneframe/PostEffect.h"
#include "sceneframe/Scene.h"
#include "sceneframe/ShaderConvolution.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/ShaderSynthesis.h"
#include "src/scene/Camera.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/SceneFrameBuffer.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/Texture.h"
#include "tests/src/scene/GlSpy.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/src/system/WindowFixture.h"

// Last: GL after gtest (X11 macros).
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

using KScene::DofParam;
using KScene::GlareParam;
using KScene::PostEffect;
using KScene::Shader;

// Window and effect share this size, and the pixel positions used below, such as the square at 48
// to 79 and its centre at 64, are chosen for 128.
constexpr int kSize = 128;

// Reads a shader file as raw bytes and adds two zero bytes, which the sizes passed to the shader
// constructors in SetUp include. A file that cannot be opened yields just those two bytes and no
// error here.
std::string readSource(const char* name) {
    std::ifstream in(std::string(COURTSIDE_KIV_DIR) + "/shader/" + name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text + std::string(2, '\0');
}

TEST(PostEffectLayout, LevelsOf640x480) {
    _sViewport vp[PostEffect::kLevelNumber];
    PostEffect::UvRect uv[PostEffect::kLevelNumber];
    // Level 1 starts 8 pixels in, and the smaller levels stack in a column to its right with gaps
    // of 8 pixels: x is 8 + 320 + 8 = 336, and y goes from 8 to 8 + 120 + 8 = 136 and then 136 +
    // 60 + 8 = 204.
    PostEffect::makeLayout(640, 480, vp, uv);
    const uint32_t want[PostEffect::kLevelNumber][4] = {
        {0, 0, 640, 480}, {8, 8, 320, 240}, {336, 8, 160, 120}, {336, 136, 80, 60}, {336, 204, 40, 30}};
    for (int k = 0; k < PostEffect::kLevelNumber; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(vp[k].x, want[k][0]);
        EXPECT_EQ(vp[k].y, want[k][1]);
        EXPECT_EQ(vp[k].width, want[k][2]);
        EXPECT_EQ(vp[k].height, want[k][3]);
        EXPECT_EQ(vp[k].reserved, -1);
        EXPECT_EQ(vp[k].surfaceHeight, 480);
        // Each rectangle covers its viewport exactly.
        EXPECT_NEAR(uv[k].uMin * 640, vp[k].x, 1e-3);
        EXPECT_NEAR(uv[k].uMax * 640, vp[k].x + vp[k].width, 1e-3);
        EXPECT_NEAR(uv[k].vMin * 480, vp[k].y, 1e-3);
        EXPECT_NEAR(uv[k].vMax * 480, vp[k].y + vp[k].height, 1e-3);
    }
    // Level 2 as fractions of the surface: 336 / 640 = 0.525, 496 / 640 = 0.775, 8 / 480 and 128 /
    // 480.
    EXPECT_NEAR(uv[2].uMin, 0.525f, 1e-6);
    EXPECT_NEAR(uv[2].uMax, 0.775f, 1e-6);
    EXPECT_NEAR(uv[2].vMin, 0.0166667f, 1e-6);
    EXPECT_NEAR(uv[2].vMax, 0.2666667f, 1e-6);
}

struct Rgb {
    int r, g, b;
};

// Opens the engine window and holds what a PostEffect draw needs. A test calls make for the
// effects it wants, fills the window with paintSquare or stripes if pixels matter, calls draw, and
// then reads the picture with grab or inspects bound textures and recorded GL calls.
class PostEffectGl : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        // A skip or fatal failure inside a called function returns from that function alone, so it
        // is checked here, and again after startWindow, before anything relies on the window.
        if (IsSkipped() || HasFatalFailure()) return;
        serialtest::startObjectSystem();
        glspy::reset();
        startWindow(kSize, kSize);
        if (HasFatalFailure()) return;
        ASSERT_NE(_sScene::_pPrimaryFrameBuffer, nullptr);
        Shader::init();
        const std::string cv = readSource("no_transform_v.fx"), cp = readSource("convolution_p.fx");
        const std::string sv = readSource("synthesis_v.fx"), sp = readSource("synthesis_p.fx");
        convolution = std::make_unique<KScene::ShaderConvolution>(cv.data(), int(cv.size()), cp.data(), int(cp.size()));
        synthesis = std::make_unique<KScene::ShaderSynthesis>(true, sv.data(), int(sv.size()), sp.data(), int(sp.size()));
        // The depth of field test computes its window depths from these same two planes.
        camera.fNear = 1;
        camera.fFar = 100;
        pass.attachCamera(&camera);
        _sScene::pCurrentSceneManager = &pass;
    }
    // The effect and both shaders are released before Shader::finish and before the base TearDown,
    // because the members' own destructors would run after both. The scene manager pointer is
    // cleared since pass dies with the fixture.
    void TearDown() override {
        glspy::reset();
        _sScene::pCurrentSceneManager = nullptr;
        effect.reset();
        convolution.reset();
        synthesis.reset();
        Shader::finish();
        EngineWindowFixture::TearDown();
    }

    // The new effect is built before the old one is destroyed, so a second call within a test
    // briefly has both alive.
    void make(bool glare, bool dof, bool afterimage) {
        effect = std::make_unique<PostEffect>(kSize, kSize, glare, dof, afterimage);
    }

    void draw(const GlareParam& glare, const DofParam& dof, float a, float b, bool conversion, float noise) {
        // Without the reset, Shader::last_texture_ could still show a binding from an earlier draw
        // when a test reads it.
        Shader::resetShadowing();
        effect->draw(_sScene::_pPrimaryFrameBuffer, convolution.get(), synthesis.get(), glare, dof, a, b, models,
                     constants, _sSerial::_sMatrix44::unit, _sSerial::_sMatrix34::unit, conversion, noise);
        glFinish();
    }

    // The window's colour buffer, bottom row first.
    std::vector<Rgb> grab() {
        // Four bytes per pixel leave the rows free of padding under the default pack alignment.
        // Pixel (x, y) ends up at y * kSize + x, and alpha is dropped.
        std::vector<unsigned char> p(kSize * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        std::vector<Rgb> out(kSize * kSize);
        for (int i = 0; i < kSize * kSize; ++i) out[i] = {p[4 * i], p[4 * i + 1], p[4 * i + 2]};
        return out;
    }

    // A dark frame without glare and a white square in its middle whose
    // glare (alpha) is given.
    void paintSquare(float glare = 1.0f) {
        _sRender::setRenderTarget(nullptr, true);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, kSize, kSize);
        // glClear obeys the colour mask and the scissor box but not the viewport. So the mask is
        // opened and the scissor is off for the background, and the scissor box alone then cuts
        // out the square, 48 to 79 in x and y.
        glColorMask(1, 1, 1, 1);
        glClearColor(20 / 255.0f, 20 / 255.0f, 20 / 255.0f, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(48, 48, 32, 32);
        glClearColor(1, 1, 1, glare);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    // The mean red of the ring 2 to 6 pixels outside the square.
    double ringMean(const std::vector<Rgb>& image) {
        double sum = 0;
        int n = 0;
        for (int y = 42; y < 86; ++y)
            for (int x = 42; x < 86; ++x) {
                // Leaves out the square and the two pixels around it, so a band 4 pixels wide
                // remains: 44 x 44 - 36 x 36 = 640 samples.
                const bool inside = x >= 46 && x < 82 && y >= 46 && y < 82;
                if (inside) continue;
                sum += image[y * kSize + x].r;
                ++n;
            }
        return sum / n;
    }

    std::unique_ptr<KScene::ShaderConvolution> convolution;
    std::unique_ptr<KScene::ShaderSynthesis> synthesis;
    std::unique_ptr<PostEffect> effect;
    std::vector<const KScene::Model*> models;
    KScene::MainShaderConst constants;
    _sCamera camera;
    // Declared after camera, which SetUp attaches to it, so it is destroyed first.
    _sSceneManager pass;
};

TEST_F(PostEffectGl, TargetsFollowTheFlags) {
    make(false, false, false);
    EXPECT_NE(effect->sceneTexture, nullptr);
    for (auto* t : {effect->workTextureA, effect->workTextureB, effect->dofTexture, effect->glareTexture,
                    effect->depthTexture, effect->afterimageTexture})
        EXPECT_EQ(t, nullptr);
    EXPECT_EQ(effect->workBufferA, nullptr);
    EXPECT_EQ(effect->viewports, nullptr);

    // Glare and afterimage without depth of field: the depth of field buffer and its half-size
    // texture must exist all the same.
    make(true, false, true);
    ASSERT_NE(effect->workBufferA, nullptr);
    ASSERT_NE(effect->workBufferB, nullptr);
    ASSERT_NE(effect->dofBuffer, nullptr);
    ASSERT_NE(effect->glareBuffer, nullptr);
    ASSERT_NE(effect->afterimageTexture, nullptr);
    EXPECT_EQ(effect->dofTexture->width, kSize / 2);
    EXPECT_EQ(effect->glareTexture->height, kSize / 2);
    EXPECT_EQ(effect->depthTexture->format, _sScene::kFORMAT_DEPTH32);
    EXPECT_EQ(effect->depthTexture->minFilter, 0);
    EXPECT_EQ(effect->depthTexture->magFilter, 0);
    // With comparison off, sampling returns the stored depth instead of the result of a depth
    // compare.
    EXPECT_EQ(effect->depthTexture->getTextureFlags() & _sSerial::_sTexture::kFLAG_COMPARE, 0);
    EXPECT_EQ(effect->viewports[1].width, uint32_t(kSize / 2));
    EXPECT_EQ(effect->workBufferA->getParam().pDepthTexture, effect->depthTexture);
    EXPECT_EQ(effect->glareBuffer->getParam().pDepthTexture, nullptr);
}

TEST_F(PostEffectGl, SwitchesAndNothingDrawnWhenEveryEffectIsOff) {
    make(true, true, true);
    struct Case {
        GlareParam glare;
        float strength, a, b;
        bool conversion;
        float noise;
        bool glareOn, dofOn, afterimageOn, any;
    };
    const float nan = std::nanf("");
    // The first row is neutral: glare scale 0, strength 0, a 1, b 0. Its second glare value of 0.5
    // shows that the scale alone decides. Afterimage comes on when a leaves 1 or b leaves 0, while
    // conversion and noise set just the any flag. The NaN and -0.5 rows require noise to count
    // although neither is above 0.
    const Case cases[] = {
        {{0, 0.5f}, 0, 1, 0, false, 0, false, false, false, false},
        {{1, 0.5f}, 0, 1, 0, false, 0, true, false, false, true},
        {{0, 0}, 2, 1, 0, false, 0, false, true, false, true},
        {{0, 0}, 0, 1, 0.5f, false, 0, false, false, true, true},
        {{0, 0}, 0, 0.9f, 0, false, 0, false, false, true, true},
        {{0, 0}, 0, 1, 0, true, 0, false, false, false, true},
        {{0, 0}, 0, 1, 0, false, nan, false, false, false, true},
        {{0, 0}, 0, 1, 0, false, -0.5f, false, false, false, true},
    };
    for (const Case& c : cases) {
        DofParam dof;
        dof.value[1] = c.strength;
        const PostEffect::Switches s = effect->switches(c.glare, dof, c.a, c.b, c.conversion, c.noise);
        EXPECT_EQ(s.glare, c.glareOn);
        EXPECT_EQ(s.depthOfField, c.dofOn);
        EXPECT_EQ(s.afterimage, c.afterimageOn);
        EXPECT_EQ(s.any, c.any) << c.glare.scale << " " << c.strength << " " << c.a << " " << c.b << " " << c.noise;
    }
    // Built without an effect, nothing turns the three on.
    PostEffect none(kSize, kSize, false, false, false);
    // Glare, depth of field and afterimage are all asked for with conversion and noise off, so any
    // must stay false as well.
    const PostEffect::Switches off = none.switches({1, 0}, DofParam(1, 1, 1), 1, 0.5f, false, 0);
    EXPECT_FALSE(off.glare || off.depthOfField || off.afterimage || off.any);

    glspy::record(true);
    // The effects are built in but the settings are neutral, so draw must not issue a single
    // recorded GL call.
    draw({0, 0.5f}, DofParam(), 1, 0, false, 0);
    glspy::record(false);
    EXPECT_EQ(glspy::take().size(), 0u);
}

TEST_F(PostEffectGl, AfterimageBindsThePreviousFrameOnlyWhenItsFactorsAskForIt) {
    make(false, false, true);
    paintSquare();
    // Captured right after painting, so the previous frame equals the current one.
    EXPECT_EQ(effect->capture(_sScene::_pPrimaryFrameBuffer), 1);
    draw({}, DofParam(), 1, 0.5f, false, 0);
    const KScene::ShaderSynthesis::Params& p = *synthesis->params(0x4);
    EXPECT_EQ(Shader::last_texture_[p.sampPrevious], effect->afterimageTexture);
    // The square over itself at half: scene + previous x 0.5, clamped.
    std::vector<Rgb> image = grab();
    EXPECT_NEAR(image[64 * kSize + 64].r, 255, 2);
    // The background gives 20 + 20 x 0.5 = 30, while the square's 255 + 127.5 clamps to 255.
    EXPECT_NEAR(image[10 * kSize + 10].r, 30, 2);

    Shader::resetShadowing();
    glspy::record(true);
    // A captured frame is still held, but a at 1 and b at 0 ask for nothing from it, so neither a
    // GL call nor a binding may result.
    draw({}, DofParam(), 1, 0, false, 0);
    glspy::record(false);
    EXPECT_EQ(glspy::take().size(), 0u);
    EXPECT_NE(Shader::last_texture_[p.sampPrevious], effect->afterimageTexture);

    PostEffect none(kSize, kSize, false, false, false);
    EXPECT_EQ(none.capture(_sScene::_pPrimaryFrameBuffer), 0);
}

TEST_F(PostEffectGl, ColourConversionAloneRunsTheSynthesisOverTheSceneCopy) {
    make(false, false, false);
    // Starting from zero leaves no cross terms or offsets: red is halved, 255 to about 128 and 20
    // to 10, while green and blue pass through.
    _sSerial::_sMatrix34 half = _sSerial::_sMatrix34::zero;
    half.m[0][0] = 0.5f;
    half.m[1][1] = 1;
    half.m[2][2] = 1;
    synthesis->setColorConversion(&half);
    paintSquare();
    draw({}, DofParam(), 1, 0, true, 0);
    const std::vector<Rgb> image = grab();
    EXPECT_NEAR(image[64 * kSize + 64].r, 128, 2);
    EXPECT_NEAR(image[64 * kSize + 64].g, 255, 2);
    EXPECT_NEAR(image[10 * kSize + 10].r, 10, 2);
    EXPECT_NEAR(image[10 * kSize + 10].g, 20, 2);
    // The address of a local was handed over, so it is taken back before the local goes out of
    // scope.
    synthesis->setColorConversion(nullptr);
}

TEST_F(PostEffectGl, ABrightSquareGlowsPastItsEdgeOnlyWithGlareOn) {
    make(true, true, false);
    // An identity conversion leaves the colours alone but switches the synthesis on. All three
    // draws below thus take the same path, even the one with glare scale 0, and differ only in
    // glare.
    _sSerial::_sMatrix34 identity = _sSerial::_sMatrix34::unit;
    synthesis->setColorConversion(&identity);

    paintSquare();
    draw({0, 0.5f}, DofParam(), 1, 0, true, 0);
    const std::vector<Rgb> plain = grab();
    const double plainRing = ringMean(plain);
    EXPECT_NEAR(plainRing, 20, 2);
    EXPECT_NEAR(plain[64 * kSize + 64].r, 255, 2);

    // Painted again because the previous draw wrote its result into the window.
    paintSquare();
    draw({1, 0.5f}, DofParam(), 1, 0, true, 0);
    const std::vector<Rgb> glowing = grab();
    const double ring = ringMean(glowing);
    EXPECT_GT(ring, plainRing + 20) << "no glow past the edge";
    // Far corners stay dark.
    EXPECT_NEAR(glowing[2 * kSize + 2].r, 20, 4);
    // The glow fades with the distance from the square.
    EXPECT_GT(glowing[64 * kSize + 84].r, glowing[64 * kSize + 100].r);

    // The same square writing no glare stays within its edge.
    paintSquare(0.0f);
    // Equally bright but with alpha 0, which shows that the glow is taken from alpha and not from
    // brightness.
    draw({1, 0.5f}, DofParam(), 1, 0, true, 0);
    EXPECT_NEAR(ringMean(grab()), plainRing, 2);
    synthesis->setColorConversion(nullptr);
}

// Vertical stripes 4 pixels wide at a window depth, in the left or right half.
void stripes(bool left, float depth) {
    // With identity matrices the vertex positions are already clip coordinates, from -1 to 1
    // across the window. The programs are switched off below so that the plain vertex colours are
    // drawn.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    for (int t = 0; t < 8; ++t) glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    // Depth is written only while the depth test is enabled, and GL_ALWAYS lets the quads through
    // whatever the buffer holds.
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    // Undoes the default depth range mapping: window depth 0 becomes -1, 0.5 becomes 0 and 1
    // becomes 1.
    const float z = depth * 2 - 1;
    const int x0 = left ? 0 : kSize / 2;
    glBegin(GL_QUADS);
    for (int x = x0; x < x0 + kSize / 2; x += 4) {
        const float c = (x / 4) % 2 == 0 ? 1.0f : 0.0f;
        glColor3f(c, c, c);
        // Turns pixel columns into clip coordinates: x = 4 gives 8 / 128 - 1 = -0.9375. Each half
        // holds 16 stripes and starts with a white one.
        const float a = 2.0f * x / kSize - 1, b = 2.0f * (x + 4) / kSize - 1;
        glVertex3f(a, -1, z);
        glVertex3f(b, -1, z);
        glVertex3f(b, 1, z);
        glVertex3f(a, 1, z);
    }
    glEnd();
    glDisable(GL_DEPTH_TEST);
}

// The mean difference between neighbouring pixels of a row band, inside one half.
double edgeContrast(const std::vector<Rgb>& image, bool left) {
    // Keeps 4 columns away from both sides of the half, so blur across the middle or the window
    // edge counts less. On the left x runs from 4 to 58 and the last pixel read is 59. Sharp
    // stripes have 13 edges among these 55 pairs, a mean of 13 x 255 / 55, about 60.
    const int x0 = left ? 4 : kSize / 2 + 4, x1 = x0 + kSize / 2 - 9;
    double sum = 0;
    int n = 0;
    for (int y = 32; y < 96; ++y)
        for (int x = x0; x < x1; ++x) {
            sum += std::abs(image[y * kSize + x + 1].g - image[y * kSize + x].g);
            ++n;
        }
    return sum / n;
}

TEST_F(PostEffectGl, DepthOfFieldSoftensFarStripesMoreThanNearOnes) {
    make(false, true, false);
    _sRender::setRenderTarget(nullptr, true);
    glViewport(0, 0, kSize, kSize);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Near 1, far 100: distance 2 on the left, 50 on the right.
    const float n = camera.fNear, f = camera.fFar;
    // Window depth of a perspective projection: 0 at the near plane and 1 at the far one. Distance
    // 2 gives 100 / 198, about 0.505, and distance 50 gives 4900 / 4950, about 0.99.
    auto windowDepth = [n, f](float d) { return f * (d - n) / (d * (f - n)); };
    stripes(true, windowDepth(2));
    stripes(false, windowDepth(50));
    const std::vector<Rgb> sharp = grab();
    // The later ratios mean something only if both halves start out sharp and equally so, hence
    // the fatal checks.
    ASSERT_GT(edgeContrast(sharp, true), 40);
    ASSERT_NEAR(edgeContrast(sharp, true), edgeContrast(sharp, false), 1);

    // Focus at distance 2.
    draw({}, DofParam(1000, 4, 2), 1, 0, false, 0);
    const std::vector<Rgb> image = grab();
    const double nearEdges = edgeContrast(image, true), farEdges = edgeContrast(image, false);
    // The near half is held against its own sharp picture, and the far half against the near one,
    // so a blur spread evenly over the window fails.
    EXPECT_GT(nearEdges, 0.8 * edgeContrast(sharp, true)) << "the focused half was blurred";
    EXPECT_LT(farEdges, 0.6 * nearEdges) << "the far half kept its edges";
}

TEST_F(PostEffectGl, WithoutTheDepthCopyTheModelsDepthPassIsTheDepthSource) {
    make(false, true, false);
    const KScene::ShaderSynthesis::Params& p = *synthesis->params(0x1);
    // No picture is painted, because this test looks at bindings and calls, not at pixels.
    draw({}, DofParam(1000, 4, 2), 1, 0, false, 0);
    EXPECT_EQ(Shader::last_texture_[p.sampDepth], effect->depthTexture);
    EXPECT_EQ(Shader::last_texture_[p.sampBlured], effect->dofTexture);

    // From here the depth must come from workTextureB instead of depthTexture, which the binding
    // check below tells apart.
    effect->setHardwareDepthCopy(false);
    glspy::record(true);
    draw({}, DofParam(1000, 4, 2), 1, 0, false, 0);
    glspy::record(false);
    EXPECT_EQ(Shader::last_texture_[p.sampDepth], effect->workTextureB);
    // Nothing is copied but the frame into the scene texture.
    EXPECT_EQ(glspy::count("glCopyTexSubImage2D"), 1u);
}

}  // namespace
