// The main shader on the engine's window (label gl): every key pair the game
// prepares compiles and marks referenced what its variant uses, variants are
// cached by key, a repeated set binds nothing again, textures are created
// and dropped through their manager, and quads drawn with a Lambert and a
// diffuse-map variant give the colours worked out here.
#define GL_GLEXT_PROTOTYPES 1

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "emu/cg/CgControl.h"
#include "sceneframe/Material.h"
#include "sceneframe/RenderConfig.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/TexList.h"
#include "sceneframe/Texture.h"
#include "src/scene/GL/Render.h"
#include "src/scene/Scene.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/State.h"
#include "src/serial/Texture.h"
#include "tests/src/scene/GlSpy.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/src/system/WindowFixture.h"
#include "tools/writers/SceneFixture.h"

// Last: GL after gtest (X11 macros).
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

using KScene::MainShaderConst;
using KScene::MainShaderInstance;
using KScene::Shader;
using KScene::ShaderMain;

// Side in pixels of the window and of the viewport the quads fill, so the pixel read back at (32,
// 32) lies far from every edge.
constexpr int kSize = 64;

// The renderer's key tables, in the order the game prepares them.
const unsigned kVsKeys[] = {0x0,     0x1,     0x100,    0x101,    0x20,    0x20003, 0x22b05, 0x28,    0x28401,
                            0x28461, 0x28c00, 0x2a4e05, 0x2a4e65, 0x38,    0x40000, 0x40008, 0x40018, 0xa4405,
                            0xa441d, 0xa4465, 0xa447d,  0xa4c05,  0xa4c65, 0xa4e05, 0xa4e0d, 0xa4e1d, 0xa4e65,
                            0xa4e6d, 0xa4e7d, 0xa8401,  0xa8461,  0xa8c01, 0xa8c19, 0xa8c61, 0xa8c79, 0xa8e01,
                            0xa8e61, 0xa9c00, 0xa9c60,  0xb1201,  0xb1203, 0xb1281, 0xb1283, 0xb9e01, 0xb9e61};
// Paired by index with the vertex table in the first test, so the order matters there: moving an
// entry in either table changes which two programs are built together.
const unsigned kPsKeys[] = {
    0x0,      0x100000, 0x1000000, 0x1000800, 0x100400, 0x100800, 0x100c00, 0x142001, 0x142005, 0x142081,
    0x142085, 0x142405, 0x142485,  0x146007,  0x146407, 0x146487, 0x147017, 0x147097, 0x147417, 0x147497,
    0x189028, 0x20000000, 0x20000400, 0x20100000, 0x20515013, 0x289028, 0x289428, 0x289628, 0x40, 0x4300000,
    0x4300400, 0x4389028, 0x4389428, 0x4389628, 0x46003, 0x46403, 0x4e00f, 0x4e08f, 0x4e40f, 0x4e48f,
    0x522005, 0x522085, 0x522405, 0x522485, 0x527017, 0x527417, 0x527497, 0x800, 0x840, 0x946007,
    0x946407, 0x946487, 0x9cf03f, 0x9cf43f, 0x9cf4bf, 0xc00, 0xd26007, 0xd26087, 0xd26407, 0xd26487,
    0xd2700f, 0xd27017, 0xd2703f, 0xd27097, 0xd2740f, 0xd27417, 0xd2743f, 0xd2748f, 0xd27497, 0xd274bf};
// The counts are fixed so that a key lost or added by an edit stops the build rather than silently
// changing what the loop over the pairs covers.
static_assert(std::size(kVsKeys) == 45 && std::size(kPsKeys) == 70);

// A file that cannot be opened gives no error here, only the two zero bytes. That is why SetUp
// asks for a size above 2 instead of a text that isn't empty.
std::string readSource(const char* name) {
    std::ifstream in(std::string(COURTSIDE_KIV_DIR) + "/shader/" + name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // As the renderer's file loading gives it: two zero bytes after the text.
    return text + std::string(2, '\0');
}

// Calls are recorded as text, name and arguments together, so a prefix can stop at the bracket to
// match any arguments or go on into them to match a target or an index. Searching backwards from
// position 0 accepts a match at the very start only.
bool has(const std::vector<std::string>& calls, const std::string& prefix) {
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

size_t count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// Window, object system and Cg set-up shared by the tests, with one ShaderMain built from the real
// shader sources. Programs are compiled as each test asks for them, and the instances a test holds
// in its own scope are gone before TearDown drops the cache behind them.
class MainShaderGl : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        // A skip or a fatal failure inside a called function returns from that function only.
        // Without this check, and the one after startWindow, the set-up would go on to make GL and
        // Cg calls with no window.
        if (IsSkipped() || HasFatalFailure()) return;
        serialtest::startObjectSystem();
        glspy::reset();
        startWindow(kSize, kSize);
        if (HasFatalFailure()) return;
        Shader::init();
        const std::string vs = readSource("main_v.fx"), ps = readSource("main_p.fx");
        ASSERT_GT(vs.size(), 2u);
        ASSERT_GT(ps.size(), 2u);
        main = std::make_unique<ShaderMain>(vs.data(), int(vs.size()), ps.data(), int(ps.size()));
    }
    void TearDown() override {
        // googletest runs this after a skipped or failed SetUp too, so main may still be null,
        // which reset() accepts. The shaders go before Shader::finish, and the window with its GL
        // context goes last, the reverse of the order they were made in.
        glspy::reset();
        main.reset();
        Shader::finish();
        EngineWindowFixture::TearDown();
    }

    std::unique_ptr<ShaderMain> main;
    KScene::RenderConfig config;
};

// One parameter name and whether the variant's key calls for it.
struct Expect {
    const char* name;
    bool wanted;
};

// Checks both directions: a parameter the key calls for must be found, and one it doesn't call for
// must be absent. A variant that drags in a constant it has no use for therefore fails as well.
void expectParams(const Shader& s, std::initializer_list<Expect> list, unsigned key) {
    for (const Expect& e : list)
        EXPECT_EQ(s.getParameter(e.name) != nullptr, e.wanted) << e.name << " in 0x" << std::hex << key;
}

TEST_F(MainShaderGl, EveryKeyPairCompilesAndReferencesWhatItsVariantUses) {
    // The other tests match recorded ARB program calls and their target numbers, which hold only
    // while these two profiles are the ones chosen.
    ASSERT_EQ(Shader::vs_profile_, CG_PROFILE_ARBVP1);
    ASSERT_EQ(Shader::ps_profile_, CG_PROFILE_ARBFP1);
    // The pixel table is the longer one, 70 keys against 45, so it drives the loop. From index 45
    // on, the vertex index stays clamped at 44 and the last vertex key, 0xb9e61, is paired with
    // the remaining 25 pixel keys.
    for (size_t i = 0; i < std::size(kPsKeys); ++i) {
        const unsigned vk = kVsKeys[std::min(i, std::size(kVsKeys) - 1)], pk = kPsKeys[i];
        std::unique_ptr<MainShaderInstance> inst(main->add(vk, pk, config));
        SCOPED_TRACE(testing::Message() << std::hex << "vs 0x" << vk << " ps 0x" << pk);
        ASSERT_TRUE(inst->getVertexShader()->isValid());
        ASSERT_TRUE(inst->getPixelShader()->isValid());
        EXPECT_TRUE(inst->isValid());
        EXPECT_NE(inst->getVertexShader()->getProgramId(), 0u);

        // The expectations are worked out from the key's bits, not listed per key. For vertex key
        // 0x28, bit 0x8 asks for the matrix palette and _vb0 but not _vb1, and bit 0x20 asks for
        // g_depth_vector; key 0x38 adds bit 0x10 and with it _vb1.
        const Shader& vs = *inst->getVertexShader();
        const bool skin = (vk & 0x18) != 0;
        expectParams(vs,
                     {{"g_transform_mat", true},
                      {"_p", true},
                      {"g_vb_mat", skin},
                      {"_vb0", skin},
                      {"_vb1", (vk & 0x10) != 0},
                      {"_c", (vk & 0x100) != 0 && (vk & 0x40000) == 0},
                      {"_uv0", (vk & 0x1) != 0},
                      {"_uv1", (vk & 0x2) != 0},
                      {"g_depth_vector", (vk & 0x20) != 0},
                      {"g_shadow_tex_mat", (vk & 0x40) != 0},
                      {"g_planar_shadow_color", (vk & 0x40000) != 0},
                      {"g_fresnel_const", (vk & 0x10000) != 0},
                      {"g_eye_pos", (vk & 0x11A00) != 0},
                      {"g_light_vec", (vk & 0xA800) != 0}},
                     vk);
        // Position has to be generic attribute 0: in immediate mode, writing that attribute is
        // what completes a vertex, and drawQuad relies on it.
        EXPECT_EQ(inst->getAttribute(MainShaderInstance::ATTR_P), 0);

        const Shader& ps = *inst->getPixelShader();
        // Bits 0x40 and 0x1000000 each switch the shading off, and the lighting, specular and
        // glare terms go with it. Key 0x40 still wants the diffuse colour through depth, while
        // 0x1000000 wants none of the parameters listed below.
        const bool shade = (pk & 0x1000040) == 0, depth = (pk & 0x40) != 0;
        // Bit 0x200000 takes the Lambert term away even when bit 0x1 is set, and g_ambient goes
        // with it; g_light_color stays if the phong bit 0x2 keeps it in use. For example, 0x142081
        // has Lambert without phong, and its bit 0x80 then asks for g_shadowmap_scale.
        const bool lambert = shade && (pk & 0x1) != 0 && (pk & 0x200000) == 0, phong = shade && (pk & 0x2) != 0;
        expectParams(ps,
                     {{"g_diffuse_color", shade || depth},
                      {"g_ambient", lambert},
                      {"g_light_color", lambert || phong},
                      {"g_direct_specular", phong},
                      {"g_indirect_specular", shade && (pk & 0x8) != 0},
                      {"g_shadowmap_scale", (pk & 0x80) != 0 && (lambert || phong)},
                      {"g_glare_value", shade && (pk & 0xC00) == 0xC00}},
                     pk);
        // Indexed by sampler kind. The instance lists just the samplers its program kept, so a
        // kind that isn't reported stays false.
        bool sampler[MainShaderConst::kSamplerNumber] = {};
        for (int s = 0; s < inst->getSamplerNumber(); ++s) sampler[inst->getSamplerKind(s)] = true;
        EXPECT_EQ(sampler[0], (pk & 0x100000) != 0 && (shade || depth));
        EXPECT_EQ(sampler[1], shade && (pk & 0x200000) != 0);
        // Checked in one direction only: a sampler of kind 2 needs bit 0x400000, but a key with
        // that bit may compile to a program without the sampler.
        if (sampler[2]) {
            EXPECT_NE(pk & 0x400000, 0u);
        }
        // Bit 0x800000 alone isn't enough: the sampler is expected only where the direct (0x2) or
        // the indirect (0x8) specular term is there to use it.
        EXPECT_EQ(sampler[3], shade && (pk & 0x800000) != 0 && (pk & 0xA) != 0);
        EXPECT_EQ(sampler[4], shade && (pk & 0x4) != 0);
        EXPECT_EQ(sampler[5], shade && (pk & 0x8) != 0);
        // The same condition as for g_shadowmap_scale: without a Lambert or phong term there is no
        // light for the shadow to take away.
        EXPECT_EQ(sampler[6], (pk & 0x80) != 0 && (lambert || phong));
        EXPECT_EQ(sampler[7], shade && (pk & 0x100) != 0);
        EXPECT_EQ(sampler[8], shade && (pk & 0x200) != 0);
        // Samplers sit on the unit of their kind.
        for (int s = 0; s < inst->getSamplerNumber(); ++s) EXPECT_EQ(inst->getSamplerUnit(s), inst->getSamplerKind(s));
    }
}

TEST_F(MainShaderGl, AKeyCompilesOnceAndOption40000CachesKeyZero) {
    Shader* first = main->addVs(0xa4e05, config);
    Shader* again = main->addVs(0xa4e05, config);
    EXPECT_EQ(first, again);
    // The second request for a key compiles nothing and adds a reference to the cached shader.
    EXPECT_EQ(first->getRefCount(), 2);
    EXPECT_EQ(main->getVertexSource()->get(0xa4e05), first);
    // Looking a key up does not compile it, so a key nobody has added gives null.
    EXPECT_EQ(main->getVertexSource()->get(0x1), nullptr);
    // Pixel key 0x40000000 without the fp40 profile is a key of its own.
    Shader* plain = main->addPs(0x0, config);
    Shader* doubleSide = main->addPs(0x40000000, config);
    EXPECT_NE(plain, doubleSide);
    EXPECT_TRUE(doubleSide->isValid());

    KScene::RenderConfig forced;
    // With these options the cache key is forced to zero: the program built for 0xa4e7d is filed
    // under 0, and a later request for 0x101 is handed that same program although the keys differ.
    forced.option |= 0x40000 | 0x80000;
    ShaderMain other(readSource("main_v.fx").c_str(), 0, "", 0);
    std::string vs = readSource("main_v.fx");
    // Vertex variants are all that is asked of this one, so the vertex text stands in for the
    // pixel source too.
    ShaderMain keyed(vs.data(), int(vs.size()), vs.data(), int(vs.size()));
    Shader* zero = keyed.addVs(0xa4e7d, forced);
    EXPECT_EQ(keyed.getVertexSource()->get(0), zero);
    EXPECT_EQ(keyed.getVertexSource()->get(0xa4e7d), nullptr);
    EXPECT_EQ(keyed.addVs(0x101, forced), zero);
    // A source with no program compiles to a failed variant that binds and draws nothing.
    Shader* broken = other.addVs(0, config);
    EXPECT_FALSE(broken->isValid());
    std::unique_ptr<MainShaderInstance> inst(other.add(0, 0, config));
    EXPECT_FALSE(inst->isValid());
    MainShaderConst c;
    // Recording starts after the failed compile, so the list holds the calls of set alone.
    glspy::record(true);
    inst->set(c);
    EXPECT_TRUE(glspy::take().empty());
    glspy::record(false);
}

TEST_F(MainShaderGl, ARepeatedSetBindsNoProgramTextureOrPaletteAgain) {
    KScene::Texture::initializeManager();
    auto* texture = new KScene::Texture(4, 4, 1);
    // A texture has no GL side until the manager runs; getQv would still be null without this
    // call.
    KScene::Texture::executeManager();
    ASSERT_NE(texture->getQv(), nullptr);

    // Skinned, diffuse-mapped.
    std::unique_ptr<MainShaderInstance> inst(main->add(0x18 | 0x1, 0x100000, config));
    ASSERT_TRUE(inst->isValid());
    MainShaderConst c;
    // Four matrices of three rows each, hence the 12 palette rows counted below.
    std::vector<_sSerial::_sMatrix34> palette(4, _sSerial::_sMatrix34::unit);
    c.matrixPallet = palette.data();
    c.palletSize = 4;
    c.samplerTexture[0] = texture->getQv();
    // Forgets what is thought to be bound, so the first set has to issue every bind whatever ran
    // before it.
    Shader::resetShadowing();
    glspy::record(true);
    inst->set(c);
    std::vector<std::string> first = glspy::take();
    // One bind for the vertex program and one for the pixel program.
    EXPECT_EQ(count(first, "glBindProgramARB("), 2u);
    EXPECT_TRUE(has(first, "glBindTexture(") || has(first, "glCallList("));
    // Transform (4 rows) and the palette (12 rows) in the vertex program, the diffuse colour in the pixel one.
    EXPECT_EQ(count(first, "glProgramLocalParameter4fvARB(0x8620"), 4u + 12u);
    // The same constants with the same palette pointer and size. take() has emptied the record, so
    // what follows belongs to this second set alone.
    inst->set(c);
    std::vector<std::string> second = glspy::take();
    EXPECT_FALSE(has(second, "glBindProgramARB("));
    EXPECT_FALSE(has(second, "glBindTexture("));
    EXPECT_FALSE(has(second, "glCallList("));
    EXPECT_FALSE(has(second, "glActiveTextureARB("));
    // Only the constants go again; the palette stays.
    EXPECT_EQ(count(second, "glProgramLocalParameter4fvARB(0x8620"), 4u);
    // After a reset every bind is issued again.
    Shader::resetShadowing();
    inst->set(c);
    std::vector<std::string> third = glspy::take();
    EXPECT_EQ(count(third, "glBindProgramARB("), 2u);
    // 4 transform rows and 12 palette rows again: the reset forgets the palette as well as the
    // binds.
    EXPECT_EQ(count(third, "glProgramLocalParameter4fvARB(0x8620"), 16u);
    glspy::record(false);

    KScene::Texture::destroy(texture);
    KScene::Texture::terminateManager();
}

TEST_F(MainShaderGl, TexturesFromMemoryAndEmptyOnesAreCreatedByTheManager) {
    KScene::Texture::initializeManager();
    scenefixture::Bytes dds = scenefixture::makeDds(4, 4);
    auto* fromMemory = new KScene::Texture(dds.data(), int(dds.size()));
    // Starts with the DDS magic, so a check of the magic alone would let it through; it is passed
    // with a negative size, and the load has to end without a texture.
    const uint8_t garbage[16] = {'D', 'D', 'S', ' ', 1, 2, 3};
    auto* bad = new KScene::Texture("no/such/file.dds");
    auto* negative = new KScene::Texture(garbage, -5);
    auto* empty = new KScene::Texture(8, 2, 1);
    // Creation waits for the manager even when there is nothing to load.
    EXPECT_EQ(empty->getQv(), nullptr);
    KScene::Texture::executeManager();
    ASSERT_NE(fromMemory->getQv(), nullptr);
    EXPECT_NE(fromMemory->getImage(), nullptr);
    EXPECT_EQ(bad->getQv(), nullptr);
    EXPECT_EQ(negative->getQv(), nullptr);
    ASSERT_NE(empty->getQv(), nullptr);
    // A texture made from a size alone has no image behind it, unlike the one loaded from memory,
    // yet it can be locked and written.
    EXPECT_EQ(empty->getImage(), nullptr);
    auto* pixels = static_cast<uint8_t*>(empty->lock());
    ASSERT_NE(pixels, nullptr);
    pixels[0] = 200;
    empty->unlock();
    // destroy clears the pointer it is given, so the loop goes over the addresses of the four
    // variables and not over copies. The two textures that failed to load are dropped in the same
    // way.
    for (KScene::Texture** t : {&fromMemory, &bad, &negative, &empty}) {
        KScene::Texture::destroy(*t);
        EXPECT_EQ(*t, nullptr);
    }
    KScene::Texture::executeManager();
    KScene::Texture::executeManager();
    KScene::Texture::terminateManager();
}

struct Rgb {
    int r, g, b;
};

// Reads from the buffer just drawn to, so it must come after the draw and before anything clears
// it.
Rgb centre() {
    unsigned char p[4] = {};
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult near(Rgb got, float r, float g, float b) {
    // The wanted colour comes in the range 0 to 1 and is rounded to bytes; each channel may be off
    // by 3, which leaves room for rounding in the program and the framebuffer.
    const int want[3] = {int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255))};
    if (std::abs(got.r - want[0]) <= 3 && std::abs(got.g - want[1]) <= 3 && std::abs(got.b - want[2]) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << ") instead of ("
                                         << want[0] << ", " << want[1] << ", " << want[2] << ")";
}

// A quad over the whole viewport with one normal and UV (0.5, 0.5).
void drawQuad(const MainShaderInstance& inst) {
    // An attribute the variant doesn't use is reported as a negative index. The position is taken
    // to be present, while normal and UV are tested before use.
    const int p = inst.getAttribute(MainShaderInstance::ATTR_P);
    const int n = inst.getAttribute(MainShaderInstance::ATTR_N);
    const int uv = inst.getAttribute(MainShaderInstance::ATTR_UV0);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        if (n >= 0) glVertexAttrib3fARB(GLuint(n), 0.0f, 0.6f, 0.8f);
        if (uv >= 0) glVertexAttrib2fARB(GLuint(uv), 0.5f, 0.5f);
        // The position goes last: writing attribute 0 emits the vertex with whatever normal and UV
        // are current at that moment.
        glVertexAttrib3fARB(GLuint(p), c[0], c[1], 0.0f);
    }
    glEnd();
}

TEST_F(MainShaderGl, LambertAndDiffuseMapQuadsGiveTheColoursWorkedOutHere) {
    KScene::Texture::initializeManager();
    auto* texture = new KScene::Texture(4, 4, 1);
    KScene::Texture::executeManager();
    ASSERT_NE(texture->getQv(), nullptr);
    auto* texels = static_cast<uint8_t*>(texture->lock());
    ASSERT_NE(texels, nullptr);
    // All 16 texels get the same colour, so the result depends on neither the UV nor the filter.
    for (int i = 0; i < 16; ++i) {
        texels[4 * i + 0] = 200;
        texels[4 * i + 1] = 100;
        texels[4 * i + 2] = 50;
        texels[4 * i + 3] = 255;
    }
    texture->unlock();
    _sSerial::_sTexture* qv = texture->getQv();
    qv->mipFilter = 3;
    qv->minFilter = 0;
    qv->magFilter = 0;

    // Depth, culling, blending and the alpha test could each drop or change the quad's pixels;
    // with them off, the pixel read back is the program's own output.
    glViewport(0, 0, kSize, kSize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glClearColor(0, 0, 0, 1);

    MainShaderConst c;
    // With a unit transform the corners at -1 and 1 are already clip coordinates and cover the
    // whole viewport.
    c.transform = _sSerial::_sMatrix44::unit;
    c.world = _sSerial::_sMatrix44::unit;
    c.lightVec[2] = 1.0f;
    c.diffuseColor = {0.8f, 0.6f, 0.4f, 1.0f};
    c.lightColor[0] = c.lightColor[1] = c.lightColor[2] = 0.5f;
    c.ambient[0] = 0.1f;
    c.ambient[1] = 0.2f;
    c.ambient[2] = 0.3f;
    // Lambert with N.L from the vertex program: N = (0, 0.6, 0.8), L = (0, 0, 1).
    std::unique_ptr<MainShaderInstance> lambert(main->add(0x20000 | 0x8000, 0x40001, config));
    ASSERT_TRUE(lambert->isValid());
    Shader::resetShadowing();
    glClear(GL_COLOR_BUFFER_BIT);
    lambert->set(c);
    drawQuad(*lambert);
    const float nl = 0.8f;
    // Red is 0.8 * (0.8 * 0.5 + 0.1) = 0.4, which is byte 102; green 0.6 * 0.6 = 0.36, byte 92;
    // blue 0.4 * 0.7 = 0.28, byte 71. The ambient differs per channel, so a swapped channel shows.
    EXPECT_TRUE(near(centre(), 0.8f * (nl * 0.5f + 0.1f), 0.6f * (nl * 0.5f + 0.2f), 0.4f * (nl * 0.5f + 0.3f)));

    // Constant lighting, the diffuse map on unit 0 times the diffuse colour.
    std::unique_ptr<MainShaderInstance> mapped(main->add(0x1, 0x100000, config));
    ASSERT_TRUE(mapped->isValid());
    ASSERT_EQ(mapped->getSamplerNumber(), 1);
    // The light and ambient values are left in c; this variant has constant lighting, so they must
    // not show in the result.
    c.diffuseColor = {0.5f, 1.0f, 1.0f, 1.0f};
    c.samplerTexture[0] = qv;
    glClear(GL_COLOR_BUFFER_BIT);
    mapped->set(c);
    drawQuad(*mapped);
    // The wanted bytes are (100, 100, 50). Red is the channel that proves the product: the map
    // alone would give 200 and the diffuse colour alone 128.
    EXPECT_TRUE(near(centre(), 0.5f * 200 / 255, 100.0f / 255, 50.0f / 255));
    // The programs were enabled in the context itself, so they are switched off before anything
    // else draws.
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);

    KScene::Texture::destroy(texture);
    KScene::Texture::terminateManager();
}

TEST_F(MainShaderGl, AMaterialSetsItsStateSamplersAndConstants) {
    _sSerial::_sState* state = scenefixture::buildState("m", 1);
    state->alphaRef = 100;
    state->cullMode = 0;
    state->lightingModel = 1;
    state->diffuse.set(255, 0, 255, 255);
    state->opacity = 255;
    _sSerial::_sTexture* diffuse = scenefixture::buildTexture("d", 1);
    _sSerial::_sTexture* normal = scenefixture::buildTexture("n", 2);
    state->texture.setArraySize(2);
    state->texture.setByIndex(0, diffuse);
    state->texture.setByIndex(1, normal);
    _sSerial::_sTexture* listed[] = {scenefixture::buildTexture("b", 1), scenefixture::buildTexture("a", 1)};
    {
        // The inner block ends the manager and its materials before the state and textures they
        // were made from are unlinked.
        KScene::MaterialManager manager;
        const KScene::Material* m = manager.add(*state, 0);
        MainShaderConst c;
        // A marker address that is compared and not read. It shows that a stage the material has
        // no texture for keeps what the caller put there.
        const _sSerial::_sTexture* untouched = normal + 1;
        c.samplerTexture[3] = untouched;
        // A grey that isn't 1, so that the material's colour multiplied in can be told from one
        // that replaces it: 0.5 * 255/255 = 0.5 for red and 0.5 * 0 = 0 for green.
        c.diffuseColor = {0.5f, 0.5f, 0.5f, 0.5f};
        m->set(c, false, false, nullptr);
        EXPECT_EQ(c.samplerTexture[0], diffuse);
        EXPECT_EQ(c.samplerTexture[2], normal);
        EXPECT_EQ(c.samplerTexture[1], nullptr);
        EXPECT_EQ(c.samplerTexture[3], untouched);
        EXPECT_FLOAT_EQ(c.diffuseColor.x, 0.5f);
        EXPECT_FLOAT_EQ(c.diffuseColor.y, 0.0f);
        EXPECT_FLOAT_EQ(c.diffuseColor.w, 0.5f);
        EXPECT_FLOAT_EQ(c.fresnel[0], 1.0f);
        EXPECT_FLOAT_EQ(c.fresnel[1], 0.0f);
        // Read back from GL, because the material sets this state directly and not through the
        // constants. Cull mode 0 gives GL_FRONT here and GL_BACK once culling is inverted below.
        GLint cull = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &cull);
        EXPECT_EQ(cull, GL_FRONT);
        EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));

        // A texture list's stage wins over the material's; inverted culling.
        KScene::TexList list(listed, 2);
        // The list was given "b" before "a", and at time 0.75 it is expected to yield "b": the
        // first one passed, but the second by name.
        list.setTime(0.75f);
        m->set(c, true, true, &list);
        EXPECT_EQ(c.samplerTexture[0], listed[0]);
        // The list holds nothing for this stage, so the material's own texture stays.
        EXPECT_EQ(c.samplerTexture[2], normal);
        glGetIntegerv(GL_CULL_FACE_MODE, &cull);
        EXPECT_EQ(cull, GL_BACK);
    }
    for (pelorin::Object* o : {static_cast<pelorin::Object*>(state), static_cast<pelorin::Object*>(diffuse),
                               static_cast<pelorin::Object*>(normal), static_cast<pelorin::Object*>(listed[0]),
                               static_cast<pelorin::Object*>(listed[1])})
        o->unlink();
}

TEST_F(MainShaderGl, VertexStreamsPointIntoTheCurrentDisplayListsRecords) {
    _sSerial::_sSceneDatabase* db = scenefixture::buildScene();
    ASSERT_NE(db, nullptr);
    const _sSerial::_sDisplayList* list = db->displayList.data[0];
    _sSerial::_sGeometry* geometry = list->geometry;
    // The stride and the offsets expected below follow from this layout: 12 bytes of position, 12
    // of normal and 8 of UV make 32, starting at 0, 12 and 24.
    ASSERT_EQ(geometry->vertexDesc, 0x23u);
    ASSERT_EQ(geometry->strideSize, 32u);
    // Position, normal and the first UV set.
    std::unique_ptr<MainShaderInstance> inst(main->add(0x20000 | 0x8000 | 0x1, 0x40001 | 0x100000, config));
    ASSERT_TRUE(inst->isValid());
    // These indices appear as literals in the recorded calls below, so they are pinned first.
    ASSERT_EQ(inst->getAttribute(MainShaderInstance::ATTR_N), 2);
    ASSERT_EQ(inst->getAttribute(MainShaderInstance::ATTR_UV0), 8);
    _sRender::setCurrentDisplayList(list);
    glspy::record(true);
    MainShaderInstance::setVertexStreamCallback(inst.get());
    std::vector<std::string> calls = glspy::take();
    EXPECT_TRUE(has(calls, "glVertexAttribPointerARB(0,3,0x1406,0,32,0)"));
    EXPECT_TRUE(has(calls, "glVertexAttribPointerARB(2,3,0x1406,0,32,12)"));
    EXPECT_TRUE(has(calls, "glVertexAttribPointerARB(8,2,0x1406,0,32,24)"));
    EXPECT_EQ(count(calls, "glEnableVertexAttribArrayARB("), 3u);
    // A record too short for a component leaves that attribute alone.
    geometry->strideSize = 28;
    // With a stride of 28, position ends at byte 12 and normal at 24, but the UV would need bytes
    // 24 to 31 and no longer fits.
    inst->setVertexStream();
    calls = glspy::take();
    EXPECT_EQ(count(calls, "glVertexAttribPointerARB("), 2u);
    EXPECT_FALSE(has(calls, "glVertexAttribPointerARB(8,"));
    geometry->strideSize = 32;
    _sRender::setCurrentDisplayList(nullptr);
    // With no current display list there is no record to point into, so no GL call at all is
    // expected.
    inst->setVertexStream();
    EXPECT_TRUE(glspy::take().empty());
    glspy::record(false);
    // Enabled arrays are state of the context, not of the instance, and would otherwise stay on
    // after the test.
    for (GLuint a : {0u, 2u, 8u}) glDisableVertexAttribArrayARB(a);
    // Comes after the current display list was cleared, since that list belongs to this database.
    db->unlink();
}

}  // namespace
