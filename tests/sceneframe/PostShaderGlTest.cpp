// The image-pass shaders on the engine's window (label gl), built from the
// repository's sources: the blur tables, the constants each set operation
// sends (read back from the bound programs) and the colours their quads
// give.
#define GL_GLEXT_PROTOTYPES 1

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "runtime/object/ClassObject.h"
#include "sceneframe/Scene.h"
#include "sceneframe/ShaderConvolution.h"
#include "sceneframe/ShaderSynthesis.h"
#include "src/scene/Random.h"
#include "src/scene/Scene.h"
#include "src/serial/Texture.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/src/system/WindowFixture.h"

// Last: GL after gtest (X11 macros).
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

using _sSerial::_sVector4d;
using KScene::Shader;
using KScene::ShaderConvolution;
using KScene::ShaderParam;
using KScene::ShaderSynthesis;

// Both the window's side and the side of the full-size textures. A texture of this size therefore
// gets zero half-texel offsets from the synthesis shader, and one of kSize / 2 = 32 gets -0.25 /
// 32.
constexpr int kSize = 64;

// A file that can't be opened yields an empty text, so the result is then just the two zero bytes.
// That is why the callers assert a size greater than 2 rather than a non-empty string.
std::string readSource(const char* name) {
    // Binary mode keeps the bytes as they are on disk, so the length handed to the shader
    // constructors matches the file's.
    std::ifstream in(std::string(COURTSIDE_KIV_DIR) + "/shader/" + name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // As the renderer's file loading gives it: two zero bytes after the text.
    return text + std::string(2, '\0');
}

// Row k of the parameter as the program holds it.
_sVector4d local(const Shader& shader, ShaderParam param, int k) {
    // The values start at -9, which none of the expected constants use, so a parameter missing
    // from the program shows up as a failed comparison and not as a plausible zero.
    float v[4] = {-9, -9, -9, -9};
    if (param != nullptr) {
        // The GL query reads from the program currently bound to the target, so the shader has to
        // be bound first. This bind goes straight to GL and stays in effect afterwards: a test
        // that draws after calling local() must have read only the programs its set operation
        // selected, or the quad is drawn with another one.
        glBindProgramARB(shader.getTarget(), shader.getProgramId());
        glGetProgramLocalParameterfvARB(shader.getTarget(), param[k], v);
    }
    // Every row comes back as four floats; components the shader doesn't use are compared too, so
    // the expected vectors spell out their zeros.
    return {v[0], v[1], v[2], v[3]};
}

::testing::AssertionResult same(const _sVector4d& got, const _sVector4d& want, float tolerance = 1e-5f) {
    // The test is written as a negated "<=" so that a NaN component fails: with NaN the comparison
    // is false, and a plain ">" would let it through.
    const float g[4] = {got.x, got.y, got.z, got.w}, w[4] = {want.x, want.y, want.z, want.w};
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(g[i] - w[i]) <= tolerance))
            return ::testing::AssertionFailure() << "(" << g[0] << ", " << g[1] << ", " << g[2] << ", " << g[3]
                                                 << ") instead of (" << w[0] << ", " << w[1] << ", " << w[2] << ", "
                                                 << w[3] << ")";
    return ::testing::AssertionSuccess();
}

struct Rgba {
    int r, g, b, a;
};

// Reads a single pixel back from the framebuffer, with y counted from the bottom as GL does. The
// tests mostly read the centre, (32, 32), which a full-window quad is sure to cover.
Rgba pixel(int x, int y) {
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult near(Rgba got, int r, int g, int b) {
    if (std::abs(got.r - r) <= 2 && std::abs(got.g - g) <= 2 && std::abs(got.b - b) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << ") instead of (" << r
                                         << ", " << g << ", " << b << ")";
}

// Checks createBlurConst against fixed tables for one to three taps, then checks two properties
// for one to eight taps. In the three-tap table the centre tap at 0.5 comes first and the mirrored
// pair follows: 1.77688 - 0.77688 = 1, with weights 0.499 + 2 x 0.2505 = 1.
TEST(ShaderConvolutionConst, BlurTablesMergeGaussianTapsPairwise) {
    struct Case {
        int n;
        float offsets[3];
        float weights[3];
    };
    const Case cases[] = {
        {1, {0.5f}, {1.0f}},
        {2, {1.14464f, -0.14464f}, {0.5f, 0.5f}},
        {3, {0.5f, 1.77688f, -0.77688f}, {0.49900f, 0.25050f, 0.25050f}},
    };
    for (const Case& c : cases) {
        // Eight entries are enough for the largest table used here, n = 8; the function fills the
        // first n of each array.
        float offsets[8] = {}, weights[8] = {};
        ShaderConvolution::createBlurConst(offsets, weights, c.n);
        for (int i = 0; i < c.n; ++i) {
            EXPECT_NEAR(offsets[i], c.offsets[i], 2e-4) << "n " << c.n << " tap " << i;
            EXPECT_NEAR(weights[i], c.weights[i], 2e-4) << "n " << c.n << " tap " << i;
        }
    }
    // Every table's weights add up to one; its taps mirror about half a texel.
    for (int n = 1; n <= 8; ++n) {
        float offsets[8] = {}, weights[8] = {}, sum = 0;
        ShaderConvolution::createBlurConst(offsets, weights, n);
        for (int i = 0; i < n; ++i) sum += weights[i];
        EXPECT_NEAR(sum, 1.0f, 1e-5) << n;
        // The last two taps form a mirrored pair, so their offsets add up to twice the half texel,
        // which is 1. With n = 1 there is no partner and index -1 is replaced by 0, so the single
        // tap counts twice: 0.5 + 0.5 = 1.
        EXPECT_NEAR(offsets[n - 1] + offsets[n - 2 < 0 ? 0 : n - 2], n == 1 ? 1.0f : 1.0f, 1e-5) << n;
    }
}

// Gives each test a window with a current GL context, the two image-pass shader sets compiled from
// source, and a list of textures to release. Tests call a set operation, read the constants back
// with local(), and, where colours matter, draw a quad and read a pixel.
class PostShaderGl : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        // A skip or a fatal failure inside the base SetUp returns only from that function, so it
        // has to be checked here before anything touches GL. The same holds for startWindow below.
        if (IsSkipped() || HasFatalFailure()) return;
        serialtest::startObjectSystem();
        startWindow(kSize, kSize);
        if (HasFatalFailure()) return;
        // This comes after the window, because compiling the programs needs a GL context, and
        // before the first shader object is built.
        Shader::init();
        const std::string vs = readSource("no_transform_v.fx"), ps = readSource("convolution_p.fx");
        ASSERT_GT(vs.size(), 2u);
        ASSERT_GT(ps.size(), 2u);
        convolution = std::make_unique<ShaderConvolution>(vs.data(), int(vs.size()), ps.data(), int(ps.size()));
        const std::string svs = readSource("synthesis_v.fx"), sps = readSource("synthesis_p.fx");
        ASSERT_GT(svs.size(), 2u);
        ASSERT_GT(sps.size(), 2u);
        // The false selects the form of the depth-of-field constants without depth extraction; the
        // depth-of-field test builds its own instance with true to compare the two.
        synthesis = std::make_unique<ShaderSynthesis>(false, svs.data(), int(svs.size()), sps.data(), int(sps.size()));
        // The viewport covers the whole window, and the tests below that could reject or mix
        // fragments are turned off, so a pixel holds exactly what the fragment program wrote. With
        // blending on, for instance, the fill colour's alpha of 0x80 could halve the red that is
        // expected to read 255.
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glClearColor(0, 0, 0, 1);
    }
    // Undoes SetUp in reverse: textures and shaders go while the window still exists, the shader
    // objects before Shader::finish, and the base fixture last. GoogleTest calls this after the
    // test body has returned, so shaders local to a test are already destroyed by then.
    void TearDown() override {
        for (_sSerial::_sTexture* t : textures) {
            _sScene::destroyTexture(t);
            t->unlink();
        }
        // Turns the program stages off before the programs they may still be using are deleted.
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        convolution.reset();
        synthesis.reset();
        Shader::finish();
        EngineWindowFixture::TearDown();
    }

    // An updatable texture of one colour, nearest filtering.
    _sSerial::_sTexture* texture(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        auto* t = pelorin::createObject<_sSerial::_sTexture>();
        _sScene::createTexture(t, uint16_t(w), uint16_t(h), 1);
        auto* texels = static_cast<uint8_t*>(t->lockImage(nullptr, 0));
        // The texels are written as tightly packed rows of four bytes, red first. In a 32-wide
        // texture, texel (1, 2) is number 65 and starts at byte 260.
        for (int i = 0; i < w * h; ++i) {
            texels[4 * i + 0] = r;
            texels[4 * i + 1] = g;
            texels[4 * i + 2] = b;
            texels[4 * i + 3] = a;
        }
        t->unlockImage(0);
        t->minFilter = t->magFilter = 0;
        t->mipFilter = 3;
        textures.push_back(t);
        return t;
    }

    // Both shader sets are held by pointer because they can be built only once the window exists,
    // and must be dropped before it closes.
    std::unique_ptr<ShaderConvolution> convolution;
    std::unique_ptr<ShaderSynthesis> synthesis;
    std::vector<_sSerial::_sTexture*> textures;
};

// Fixes the keys under which the variants are stored: a blur with n taps sits under n - 1, so keys
// 0 to 7 cover one to eight taps, the bright pass uses 0x11, and the fill uses -1.
TEST_F(PostShaderGl, ConvolutionVariantsCompileUnderTheirKeys) {
    const ShaderConvolution& c = *convolution;
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(c.blurVertexShader(n)->isValid());
        ASSERT_TRUE(c.blurPixelShader(n)->isValid());
        EXPECT_EQ(c.getVertexSource()->get(n - 1), c.blurVertexShader(n));
        EXPECT_EQ(c.getPixelSource()->get(n - 1), c.blurPixelShader(n));
        EXPECT_NE(c.offsetHandle(n), nullptr);
        EXPECT_NE(c.weightHandle(n), nullptr);
        EXPECT_EQ(c.samplerUnit(n), 0);
    }
    ASSERT_TRUE(c.brightnessPixelShader()->isValid());
    EXPECT_EQ(c.getPixelSource()->get(0x11), c.brightnessPixelShader());
    EXPECT_NE(c.brightnessHandle(), nullptr);
    EXPECT_NE(c.brightnessWeightHandle(), nullptr);
    EXPECT_EQ(c.brightnessSamplerUnit(), 0);
    ASSERT_TRUE(c.fillVertexShader()->isValid());
    ASSERT_TRUE(c.fillPixelShader()->isValid());
    EXPECT_EQ(c.getVertexSource()->get(-1), c.fillVertexShader());
    EXPECT_EQ(c.getPixelSource()->get(-1), c.fillPixelShader());
    EXPECT_NE(c.fillColourHandle(), nullptr);
    // The fill reads no source and sends no weights.
    EXPECT_EQ(c.fillPixelShader()->getParameter("g_weight"), nullptr);
    // An index of -1 is the answer for a sampler the program doesn't have, as opposed to unit 0,
    // which is a real unit.
    EXPECT_EQ(c.fillPixelShader()->getSamplerIndex("g_samp"), -1);
    EXPECT_EQ(c.blurPixelShader(1)->getParameter("g_brightness"), nullptr);
}

// The source is 256 by 128 so that width and height can't be confused: a vertical blur must divide
// its offsets by 128 and put them in y, a horizontal one by 256 and in x. The colour has three
// different factors for the same reason.
TEST_F(PostShaderGl, BlurOffsetsFollowTheAxisAndWeightsTheColour) {
    _sSerial::_sTexture* source = texture(256, 128, 0, 0, 0);
    const ShaderConvolution& c = *convolution;
    const _sVector4d colour{2.0f, 1.0f, 0.5f, 1.0f};
    Shader::resetShadowing();
    // Horizontal comes last on purpose: the check after the amplification expects to find that
    // direction's offsets still in the program.
    for (auto direction : {ShaderConvolution::VERTICAL, ShaderConvolution::HORIZONTAL}) {
        c.setBlur(source, 5, direction, &colour);
        for (int k = 0; k < 5; ++k) {
            const float o = c.blurOffsets(5)[k], w = c.blurWeights(5)[k];
            const _sVector4d want = direction == ShaderConvolution::VERTICAL ? _sVector4d{0, o / 128, 0, 0}
                                                                             : _sVector4d{o / 256, 0, 0, 0};
            EXPECT_TRUE(same(local(*c.blurVertexShader(5), c.offsetHandle(5), k), want)) << k;
            // Alpha is multiplied as well; it stays at w only because the colour's fourth
            // component is 1.
            EXPECT_TRUE(same(local(*c.blurPixelShader(5), c.weightHandle(5), k), {2 * w, w, 0.5f * w, w})) << k;
        }
    }
    // Amplification re-sends the weights only.
    c.setBlurAmplification(5, {3, 3, 3, 3});
    // The new factor replaces the earlier colour rather than multiplying it: red would otherwise
    // be 6w and blue 1.5w instead of 3w each.
    EXPECT_TRUE(same(local(*c.blurPixelShader(5), c.weightHandle(5), 2), {3 * c.blurWeights(5)[2], 3 * c.blurWeights(5)[2],
                                                                          3 * c.blurWeights(5)[2], 3 * c.blurWeights(5)[2]}));
    EXPECT_TRUE(same(local(*c.blurVertexShader(5), c.offsetHandle(5), 0), {c.blurOffsets(5)[0] / 256, 0, 0, 0}));
    // Without a colour the weights go as they are.
    c.setBlur(source, 8, ShaderConvolution::HORIZONTAL, nullptr);
    const float w7 = c.blurWeights(8)[7];
    // Row 7 is the last of the eight, so this also shows that the whole table was sent.
    EXPECT_TRUE(same(local(*c.blurPixelShader(8), c.weightHandle(8), 7), {w7, w7, w7, w7}));
    // The source sits on the blur sampler's unit.
    EXPECT_EQ(Shader::last_texture_[0], source);
}

// Takes the four simpler operations through the same steps: set, read the constants, clear, draw a
// full quad, and compare the centre pixel. The uniform source makes the colour independent of
// where the taps land, so the offsets are checked only through the constants.
TEST_F(PostShaderGl, FillCopyConeAndBrightPassSendTheirConstantsAndDrawTheirColours) {
    const ShaderConvolution& c = *convolution;
    Shader::resetShadowing();

    c.setFill(0x80FF0000u);
    // The packed colour has alpha in its top byte, then red, green and blue: 0x80 gives 128 / 255
    // = 0.50196 and 0xFF gives 1.
    EXPECT_TRUE(same(local(*c.fillPixelShader(), c.fillColourHandle(), 0), {1.0f, 0.0f, 0.0f, 0.50196f}));
    glClear(GL_COLOR_BUFFER_BIT);
    KScene::Scene::drawRect(0, 1, 0, 1);
    EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), 255, 0, 0));

    // A uniform source: every tap reads the same colour.
    _sSerial::_sTexture* source = texture(32, 16, 200, 100, 50);
    const _sVector4d half{0.5f, 1.0f, 1.0f, 1.0f};
    c.setCopy(source, &half);
    // The copy goes through the one-tap blur programs, but with a zero offset in place of the
    // table's 0.5, so each pixel reads its own position.
    EXPECT_TRUE(same(local(*c.blurVertexShader(1), c.offsetHandle(1), 0), {0, 0, 0, 0}));
    EXPECT_TRUE(same(local(*c.blurPixelShader(1), c.weightHandle(1), 0), half));
    glClear(GL_COLOR_BUFFER_BIT);
    KScene::Scene::drawRect(0, 1, 0, 1);
    // Only red is halved: 200 x 0.5 = 100, while green and blue pass unchanged.
    EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), 100, 100, 50));

    c.setCone(source, 1, nullptr);
    // With a distance argument of 1 the taps lie 1.5 texels away diagonally, measured in each
    // axis's own texel size: 1.5 / 32 = 0.046875 across and 1.5 / 16 = 0.09375 up.
    const float u = 1.5f / 32, v = 1.5f / 16;
    const _sVector4d taps[4] = {{-u, -v, 0, 0}, {-u, v, 0, 0}, {u, -v, 0, 0}, {u, v, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(same(local(*c.blurVertexShader(4), c.offsetHandle(4), k), taps[k])) << k;
        EXPECT_TRUE(same(local(*c.blurPixelShader(4), c.weightHandle(4), k), {0.25f, 0.25f, 0.25f, 0.25f})) << k;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    KScene::Scene::drawRect(0, 1, 0, 1);
    // Four taps of weight 0.25 add up to one, so the uniform colour comes back unchanged.
    EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), 200, 100, 50));
    const _sVector4d red{1, 0, 0, 1};
    c.setCone(source, 0, &red);
    // The colour scales each tap's 0.25 component by component, alpha included.
    EXPECT_TRUE(same(local(*c.blurPixelShader(4), c.weightHandle(4), 3), {0.25f, 0, 0, 0.25f}));

    // Threshold 0.25: (c - 0.25) / 0.75, clamped.
    c.setBrightness(source, 0.25f);
    EXPECT_TRUE(same(local(*c.brightnessPixelShader(), c.brightnessHandle(), 0), {0.25f, 1 / 0.75f, 0, 0}));
    EXPECT_TRUE(same(local(*c.brightnessPixelShader(), c.brightnessWeightHandle(), 0), {1, 1, 1, 1}));
    // The bright pass has its own fragment program but shares the one-tap blur's vertex program,
    // whose offset it must set to zero.
    EXPECT_TRUE(same(local(*c.blurVertexShader(1), c.offsetHandle(1), 0), {0, 0, 0, 0}));
    glClear(GL_COLOR_BUFFER_BIT);
    KScene::Scene::drawRect(0, 1, 0, 1);
    // Repeats the shader's arithmetic on 8-bit values: 200 gives (0.7843 - 0.25) / 0.75 x 255,
    // about 182; 100 gives 48; and 50 lies below the threshold and is clamped to 0.
    auto bright = [](int value) { return std::max(0, int(std::lround((value / 255.0 - 0.25) / 0.75 * 255))); };
    EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), bright(200), bright(100), bright(50)));
    // Weighted by the glare in alpha: half the glare, half the colour.
    c.setBrightness(texture(32, 16, 200, 100, 50, 128), 0.25f);
    glClear(GL_COLOR_BUFFER_BIT);
    KScene::Scene::drawRect(0, 1, 0, 1);
    // The weighting happens before the threshold: 200 x 128 / 255 is 100, which gives 48, and
    // green drops to 50, below the threshold, so it becomes 0. Scaling after the threshold would
    // have given red 91 instead.
    EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), bright(200 * 128 / 255), bright(100 * 128 / 255), 0));
}

// The key is a set of five bits, hence 32 variants: 0x1 depth of field, 0x2 glare, 0x4 previous
// frame, 0x8 colour conversion, 0x10 noise. Each check compares presence with the bit in both
// directions, so a parameter left over in a variant that doesn't need it fails as well. Key 0x13,
// for example, must have depth of field, glare and noise and nothing from 0x4 or 0x8.
TEST_F(PostShaderGl, SynthesisVariantsDeclareWhatTheirKeyMixesIn) {
    for (int key = 0; key < 32; ++key) {
        SCOPED_TRACE(key);
        const Shader* vs = synthesis->getVertexSource()->get(key);
        const Shader* ps = synthesis->getPixelSource()->get(key);
        ASSERT_NE(vs, nullptr);
        ASSERT_NE(ps, nullptr);
        ASSERT_TRUE(vs->isValid());
        ASSERT_TRUE(ps->isValid());
        const ShaderSynthesis::Params* p = synthesis->params(key);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p->offsetBase, nullptr);
        EXPECT_EQ(p->sampBase, 0);
        EXPECT_EQ(p->offsetBlured != nullptr, (key & 0x1) != 0);
        EXPECT_EQ(p->offsetDepth != nullptr, (key & 0x1) != 0);
        EXPECT_EQ(p->dof != nullptr, (key & 0x1) != 0);
        EXPECT_EQ(p->sampDepth >= 0, (key & 0x1) != 0);
        EXPECT_EQ(p->sampGlare >= 0, (key & 0x2) != 0);
        EXPECT_EQ(p->offsetGlare != nullptr, (key & 0x2) != 0);
        EXPECT_EQ(p->afterimageFactor != nullptr, (key & 0x4) != 0);
        EXPECT_EQ(p->sampPrevious >= 0, (key & 0x4) != 0);
        EXPECT_EQ(p->colorConversion != nullptr, (key & 0x8) != 0);
        EXPECT_EQ(p->noise != nullptr, (key & 0x10) != 0);
        EXPECT_EQ(p->sampNoise >= 0, (key & 0x10) != 0);
    }
}

// Full-size inputs need no shift, while the half-size glare texture gets one computed from its own
// size. The reads before the draw touch only the two key 0x6 programs, so those are still the
// bound ones when the quad is drawn.
TEST_F(PostShaderGl, GlareAndPreviousFrameUseKey6WithTheirOwnHalfTexelOffsets) {
    _sSerial::_sTexture* base = texture(kSize, kSize, 100, 50, 25);
    _sSerial::_sTexture* glare = texture(kSize / 2, kSize / 2, 50, 50, 50);
    _sSerial::_sTexture* previous = texture(kSize, kSize, 0, 0, 200);
    Shader::resetShadowing();
    synthesis->set(nullptr, base, nullptr, nullptr, glare, previous, 0.5f, 0.25f);
    const Shader* vs = synthesis->getVertexSource()->get(0x6);
    const Shader* ps = synthesis->getPixelSource()->get(0x6);
    EXPECT_EQ(Shader::vs_shadowing_, vs);
    EXPECT_EQ(Shader::ps_shadowing_, ps);
    const ShaderSynthesis::Params& p = *synthesis->params(0x6);
    EXPECT_TRUE(same(local(*vs, p.offsetBase, 0), {0, 0, 0, 0}));
    // Half size: (0.5 x 0.5 - 0.5) texels of the glare texture.
    const float o = -0.25f / (kSize / 2);
    EXPECT_TRUE(same(local(*vs, p.offsetGlare, 0), {o, o, 0, 0}));
    EXPECT_TRUE(same(local(*vs, p.offsetPrevious, 0), {0, 0, 0, 0}));
    EXPECT_TRUE(same(local(*ps, p.afterimageFactor, 0), {0.5f, 0.25f, 0, 0}));
    EXPECT_EQ(Shader::last_texture_[p.sampBase], base);
    EXPECT_EQ(Shader::last_texture_[p.sampGlare], glare);
    EXPECT_EQ(Shader::last_texture_[p.sampPrevious], previous);
    // (scene + glare) x 0.5 + previous x 0.25.
    glClear(GL_COLOR_BUFFER_BIT);
    KScene::Scene::drawRect(0, 1, 0, 1);
    // Red is (100 + 50) x 0.5 = 75 and green (50 + 50) x 0.5 = 50. Blue is (25 + 50) x 0.5 = 37.5,
    // rounded to 38, plus 200 x 0.25 = 50 from the previous frame.
    EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), 75, 50, 38 + 50));

    // Only one of blurred and depth: no depth of field, the rest as before.
    synthesis->set(nullptr, base, base, nullptr, glare, nullptr, 1, 0);
    // Blurred without depth leaves bit 0x1 off, and the null previous frame leaves 0x4 off, so
    // glare's 0x2 is all that remains.
    EXPECT_EQ(Shader::ps_shadowing_, synthesis->getPixelSource()->get(0x2));
}

// Relies on the random generator repeating its sequence after the same seed: the test draws the
// numbers first, seeds again, and lets the code under test draw the same ones. Any extra draw
// inside that code would shift the sequence and fail the comparison.
TEST_F(PostShaderGl, NoiseDrawsOffsetsOnlyWhenItsAmountIsPositive) {
    _sSerial::_sTexture* base = texture(kSize, kSize, 128, 128, 128);
    _sRandom::initRandMT(77);
    const uint32_t first = _sRandom::getRandMT_U32(), second = _sRandom::getRandMT_U32();
    _sRandom::initRandMT(77);
    synthesis->createNoiseTexture(16);
    _sSerial::_sTexture* noise = synthesis->noiseTexture();
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->width, 16);
    EXPECT_EQ(noise->wrapU, 0);
    EXPECT_EQ(noise->wrapV, 0);
    EXPECT_EQ(noise->minFilter, 0);
    EXPECT_EQ(noise->magFilter, 0);
    EXPECT_FLOAT_EQ(synthesis->noiseVector()[2], 1.0f / 16);
    const auto* texels = static_cast<const uint32_t*>(noise->lockImage(nullptr, 0));
    // The remainder by 0x1000000 keeps the low 24 bits of each number, so the top byte of each
    // texel is zero. The texels take the numbers in order, one draw per texel.
    EXPECT_EQ(texels[0], first % 0x1000000u);
    EXPECT_EQ(texels[1], second % 0x1000000u);
    for (int i = 0; i < 16 * 16; ++i) ASSERT_EQ(texels[i] >> 24, 0u) << i;

    // NaN is in the list because it is neither positive nor negative: a check for "amount <= 0"
    // would let it through and turn the noise on.
    for (float amount : {0.0f, -1.0f, std::nanf("")}) {
        synthesis->setNoiseAmount(amount);
        _sRandom::initRandMT(5);
        synthesis->set(nullptr, base, nullptr, nullptr, nullptr, nullptr, 1, 0);
        EXPECT_EQ(Shader::ps_shadowing_, synthesis->getPixelSource()->get(0)) << amount;
        _sRandom::initRandMT(5);
        const uint32_t fresh = _sRandom::getRandMT_U32();
        _sRandom::initRandMT(5);
        synthesis->set(nullptr, base, nullptr, nullptr, nullptr, nullptr, 1, 0);
        // If set() had drawn a number, this call would return the second one after the seed and
        // not the first.
        EXPECT_EQ(_sRandom::getRandMT_U32(), fresh) << "a random number was drawn with amount " << amount;
    }

    synthesis->setNoiseAmount(0.5f);
    _sRandom::initRandMT(9);
    const uint32_t x = _sRandom::getRandMT_U32(), y = _sRandom::getRandMT_U32();
    _sRandom::initRandMT(9);
    Shader::resetShadowing();
    synthesis->set(nullptr, base, nullptr, nullptr, nullptr, nullptr, 1, 0);
    const Shader* ps = synthesis->getPixelSource()->get(0x10);
    EXPECT_EQ(Shader::ps_shadowing_, ps);
    const ShaderSynthesis::Params& p = *synthesis->params(0x10);
    // The constant holds a random whole-texel shift from two draws, x before y, each reduced to
    // 0..15, then the reciprocal of the texture's size and the amount.
    EXPECT_TRUE(same(local(*ps, p.noise, 0), {float(x % 16), float(y % 16), 1.0f / 16, 0.5f}));
    EXPECT_EQ(Shader::last_texture_[p.sampNoise], noise);
    // The noise moves pixels around the scene's grey by at most half the amount.
    glClear(GL_COLOR_BUFFER_BIT);
    KScene::Scene::drawRect(0, 1, 0, 1);
    int differ = 0;
    for (int i = 0; i < 16; ++i) {
        const Rgba c = pixel(4 * i, 2 * i);
        // Half of the amount 0.5 is 0.25, or 63.75 in 8-bit steps; 65 leaves room for rounding.
        EXPECT_LE(std::abs(c.r - 128), 65);
        differ += c.r != 128 ? 1 : 0;
    }
    // Without noise all sixteen samples would read 128 and the count would be 0, so more than half
    // of them must have moved.
    EXPECT_GT(differ, 8);
}

// Without extraction the vector is strength / range and -strength / focus: 2 / 1000 = 0.002 and -2
// / 10 = -0.2. With extraction it comes from the near and far planes: -99 x 2 / 100 = -1.98 and 2
// x 9 / 10 = 1.8. A zero divisor clears only its own component, so the other one must still
// arrive.
TEST_F(PostShaderGl, DepthOfFieldSendsZeroWhereADivisorIsZero) {
    struct Case {
        bool extraction;
        float range, strength, focus;
        float nearZ, farZ;
        _sVector4d want;
    };
    const float n = 1, f = 100;
    const Case cases[] = {
        {false, 1000, 2, 10, n, f, {0.002f, -0.2f, 0, 0}},
        {false, 0, 2, 10, n, f, {0, -0.2f, 0, 0}},
        {false, 1000, 2, 0, n, f, {0.002f, 0, 0, 0}},
        {true, 1000, 2, 10, n, f, {(n - f) * 2 / (f * n), 2 * (10 - n) / (n * 10), 0, 0}},
        {true, 1000, 2, 0, n, f, {(n - f) * 2 / (f * n), 0, 0, 0}},
        {true, 1000, 2, 10, 0, 0, {0, 0, 0, 0}},
    };
    const std::string vs = readSource("synthesis_v.fx"), ps = readSource("synthesis_p.fx");
    ShaderSynthesis extracting(true, vs.data(), int(vs.size()), ps.data(), int(ps.size()));
    for (const Case& c : cases) {
        const KScene::DofParam dof(c.range, c.strength, c.focus);
        const ShaderSynthesis& s = c.extraction ? extracting : *synthesis;
        EXPECT_TRUE(same(s.dofVector(dof, c.nearZ, c.farZ), c.want))
            << c.extraction << " " << c.range << " " << c.focus << " " << c.nearZ;
    }
    // Both given: key 0x1 and its constants.
    _sSerial::_sTexture* base = texture(kSize, kSize, 0, 0, 0);
    _sSerial::_sTexture* blurred = texture(kSize / 2, kSize / 2, 0, 0, 0);
    const KScene::DofParam dof(0, 2, 10);
    Shader::resetShadowing();
    // The base texture also stands as the depth input; only the constants are read here and
    // nothing is drawn, so its contents don't matter.
    synthesis->set(&dof, base, blurred, base, nullptr, nullptr, 1, 0);
    const Shader* pixelShader = synthesis->getPixelSource()->get(0x1);
    EXPECT_EQ(Shader::ps_shadowing_, pixelShader);
    const ShaderSynthesis::Params& p = *synthesis->params(0x1);
    EXPECT_TRUE(same(local(*pixelShader, p.dof, 0), {0, -0.2f, 0, 0}));
    const float o = -0.25f / (kSize / 2);
    EXPECT_TRUE(same(local(*synthesis->getVertexSource()->get(0x1), p.offsetBlured, 0), {o, o, 0, 0}));
    EXPECT_TRUE(same(local(*synthesis->getVertexSource()->get(0x1), p.offsetDepth, 0), {0, 0, 0, 0}));
}

// Each row of the matrix makes one output channel: columns 0 to 2 weight red, green and blue, and
// column 3 is added on top. The matrix starts from zero, so only the four entries set here
// contribute.
TEST_F(PostShaderGl, ColourConversionAppliesItsThreeRows) {
    _sSerial::_sTexture* base = texture(kSize, kSize, 200, 100, 50);
    _sSerial::_sMatrix34 swap = _sSerial::_sMatrix34::zero;
    // Red from blue, green halved, blue from red plus 0.1.
    swap.m[0][2] = 1;
    swap.m[1][1] = 0.5f;
    swap.m[2][0] = 1;
    swap.m[2][3] = 0.1f;
    synthesis->setColorConversion(&swap);
    Shader::resetShadowing();
    synthesis->set(nullptr, base, nullptr, nullptr, nullptr, nullptr, 1, 0);
    EXPECT_EQ(Shader::ps_shadowing_, synthesis->getPixelSource()->get(0x8));
    glClear(GL_COLOR_BUFFER_BIT);
    KScene::Scene::drawRect(0, 1, 0, 1);
    // Red takes the source's blue, 50; green is 100 x 0.5 = 50; blue is 200 plus 0.1 x 255 = 25.5,
    // rounded to 26.
    EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), 50, 50, 200 + 26));
    synthesis->setColorConversion(nullptr);
}

}  // namespace
