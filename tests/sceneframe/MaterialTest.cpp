// Materials read from render states, texture lists, and the texture
// requests that never reach the main thread.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sceneframe/Material.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/TexList.h"
#include "sceneframe/Texture.h"
#include "src/serial/State.h"
#include "src/serial/Texture.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tools/writers/SceneFixture.h"

namespace {

using _sSerial::_sVariant;
using KScene::Material;

// One texture of a case. Only kind and UV set vary; state() makes the name from the index, so the
// first is "t0".
struct Tex {
    uint8_t kind;
    uint8_t uvSet;
};
// One user parameter of a case. The list order matters: the "Glare" row gives the same name twice
// and expects the second value to count.
struct Param {
    const char* name;
    _sVariant value;
};

// One row of the key table. The keys are compared whole, so a stray bit fails a row just as a
// lacking one does.
struct Case {
    const char* what;
    uint8_t lightingModel;
    std::vector<Tex> textures;
    std::vector<Param> params;
    unsigned options;
    uint32_t vertexKey;
    uint32_t pixelKey;
};

// These fix the type that the variant is built from: i32(1) gives an int32_t, f32(0.5f) a float.
_sVariant i32(int32_t v) { return _sVariant(v); }
_sVariant f32(float v) { return _sVariant(v); }

// Keeps a reference to each state and texture that state() builds until TearDown. The managers are
// locals of the test bodies, so they and their materials are gone before the states they were
// keyed by are unlinked.
class Materials : public ::testing::Test {
protected:
    void SetUp() override { loadtest::startScene(); }
    void TearDown() override {
        for (auto* o : objects) o->unlink();
    }

    // Builds a state with fixed colours and numbers, then hangs the case's textures and parameters
    // on it. Fields that a test wants otherwise are set on the result before it goes to a manager.
    _sSerial::_sState* state(uint8_t lighting, const std::vector<Tex>& textures, const std::vector<Param>& params,
                             uint8_t fillType = 0) {
        _sSerial::_sState* s = scenefixture::buildState("s", fillType);
        objects.push_back(s);
        s->lightingModel = lighting;
        // Diffuse is red with some blue and constant is green, so a test can tell which of the two
        // a material took. Their alphas, 7 and 9, differ from the opacity of 51 for the same
        // reason.
        s->diffuse.set(255, 0, 51, 7);
        s->constant.set(0, 255, 0, 9);
        s->specular.set(255, 255, 255, 128);
        s->opacity = 51;
        s->shininess = 20.0f;
        // Sized first, so that each index set below lies within the array.
        s->texture.setArraySize(static_cast<int32_t>(textures.size()));
        for (size_t i = 0; i < textures.size(); ++i) {
            auto* t = scenefixture::buildTexture(("t" + std::to_string(i)).c_str(), textures[i].kind, textures[i].uvSet);
            // The state does not hold its textures.
            s->texture.setByIndex(static_cast<int32_t>(i), t);
            objects.push_back(t);
        }
        // Added in list order, on which the row about a later parameter relies.
        for (const Param& p : params) scenefixture::addParameter(s->userParameter, p.name, p.value);
        return s;
    }

    std::vector<pelorin::Object*> objects;
};

TEST_F(Materials, KeysFollowLightingTexturesParametersAndOptions) {
    // The option bits switch features off: 0x1 Fresnel, 0x2 direct specular, 0x4 the diffuse
    // environment, 0x8 the specular environment. Neighbouring rows show what a feature adds: Phong
    // over Lambert is 0x8C00 against 0x8400, so 0x800 in the vertex key, and 0x46003 against
    // 0x42001, so 0x4002 in the pixel key.
    const Case cases[] = {
        {"Lambert", 1, {}, {}, 0, 0x8400, 0x42001},
        {"Phong", 0, {}, {}, 0, 0x8C00, 0x46003},
        {"Phong without direct specular is Lambert", 0, {}, {}, 0x2, 0x8400, 0x42001},
        {"Cook-Torrance is Phong", 4, {}, {{"roughness", f32(0.5f)}}, 0, 0x8C00, 0x46003},
        {"constant lighting", 2, {}, {}, 0, 0, 0},
        {"lighting model 3 is constant", 3, {}, {}, 0, 0, 0},
        {"illumination map: no Lambert, no diffuse environment", 1, {{7, 0}}, {{"DifCubeMap", i32(1)}}, 0, 0,
         0x200000},
        {"parallel light off", 0, {}, {{"ParallelLightOff", i32(1)}}, 0, 0, 0},
        {"direct Fresnel", 0, {}, {{"refraction", f32(1.5f)}}, 0, 0x8E00, 0x47013},
        {"Fresnel off", 0, {}, {{"refraction", f32(1.5f)}}, 0x1, 0x8C00, 0x46003},
        {"specular environment with indirect Fresnel", 1, {}, {{"EnvCubeMap", i32(1)}, {"refraction", f32(1.5f)}},
         0, 0x99600, 0xCB029},
        {"specular environment off", 1, {}, {{"EnvCubeMap", i32(1)}}, 0x8, 0x8400, 0x42001},
        {"diffuse environment", 1, {}, {{"DifCubeMap", i32(1)}}, 0, 0x88400, 0x42005},
        {"diffuse environment off", 1, {}, {{"DifCubeMap", i32(1)}}, 0x4, 0x8400, 0x42001},
        {"normal map", 1, {{2, 0}}, {}, 0, 0x2004, 0x410001},
        {"normal map of kind 3 and environment", 0, {{3, 0}}, {{"EnvCubeMap", i32(1)}}, 0, 0x84E04, 0x42700B},
        {"constant glare", 2, {}, {{"Glare", f32(0.5f)}}, 0, 0, 0x800},
        {"double side", 1, {}, {{"DoubleSide2", i32(1)}}, 0, 0x8400, 0x40042001},
        {"maps on UV set 1", 2, {{1, 1}, {5, 1}, {7, 1}, {2, 1}}, {}, 0, 0x2004, 0x1EF10000},
        {"a later parameter replaces an earlier one", 2, {}, {{"Glare", f32(0.5f)}, {"Glare", f32(0.0f)}}, 0, 0, 0},
        {"kind 8 takes stage 2 without bits", 2, {{8, 1}}, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh manager for each row, so no material of an earlier row can be found or counted
        // again.
        KScene::MaterialManager manager;
        Material* m = manager.add(*state(c.lightingModel, c.textures, c.params), c.options);
        // On failure the key is printed again in hex, the form used in the table.
        EXPECT_EQ(m->getVertexKey(), c.vertexKey) << std::hex << m->getVertexKey();
        EXPECT_EQ(m->getPixelKey(), c.pixelKey) << std::hex << m->getPixelKey();
    }
}

// One manager serves all the materials here. Each comes from a state of its own, as adding a known
// state would only return the material it already has.
TEST_F(Materials, ColoursFresnelSpecularAndStages) {
    constexpr float k = 1.0f / 255.0f;
    KScene::MaterialManager manager;
    // The diffuse colour is chosen before "ParallelLightOff"; alpha is the opacity.
    Material* m = manager.add(*state(0, {}, {{"ParallelLightOff", i32(1)}}), 0);
    // Lighting model 0 takes the diffuse colour (255, 0, 51), so x is 1 and z is 51 / 255.
    EXPECT_FLOAT_EQ(m->getDiffuse().x, 1.0f);
    EXPECT_FLOAT_EQ(m->getDiffuse().z, 51 * k);
    // 51 / 255 = 0.2 is the opacity; the diffuse alpha of 7 would give about 0.027.
    EXPECT_FLOAT_EQ(m->getDiffuse().w, 0.2f);
    // Lighting model 3 takes the constant colour instead, (0, 255, 0): red falls to 0 and green
    // rises to 1.
    m = manager.add(*state(3, {}, {}), 0);
    EXPECT_FLOAT_EQ(m->getDiffuse().x, 0.0f);
    EXPECT_FLOAT_EQ(m->getDiffuse().y, 1.0f);

    m = manager.add(*state(0, {}, {{"refraction", f32(1.5f)}}), 0);
    // ((1.5 - 1) / (1.5 + 1))² = 0.04, and the range is the rest up to 1.
    EXPECT_NEAR(m->getFresnelMin(), 0.04f, 1e-6);
    EXPECT_NEAR(m->getFresnelRange(), 0.96f, 1e-6);
    // w carries the state's shininess as the exponent, while x is the specular red, 255 / 255.
    EXPECT_FLOAT_EQ(m->getDirectSpecular().w, 20.0f);
    EXPECT_FLOAT_EQ(m->getDirectSpecular().x, 1.0f);
    // Without an environment map the indirect specular colour stays black.
    EXPECT_FLOAT_EQ(m->getIndirectSpecular().x, 0.0f);
    m = manager.add(*state(0, {}, {{"refraction", f32(1.5f)}}), 0x1);
    // A minimum of 1 with a range of 0 makes the Fresnel factor a constant 1, so switching it off
    // needs no other formula.
    EXPECT_FLOAT_EQ(m->getFresnelMin(), 1.0f);
    EXPECT_FLOAT_EQ(m->getFresnelRange(), 0.0f);

    m = manager.add(*state(4, {}, {{"roughness", f32(0.5f)}}), 0);
    // The state's shininess of 20 is replaced by an exponent from the roughness, 2 / 0.5² = 8. The
    // colour is then scaled by (8 + 2) / 2π, about 1.59, so it may exceed 1.
    EXPECT_FLOAT_EQ(m->getDirectSpecular().w, 8.0f);
    EXPECT_NEAR(m->getDirectSpecular().x, 10.0f / 6.2831855f, 1e-5);

    m = manager.add(*state(1, {}, {{"EnvCubeMap", i32(1)}}), 0);
    // Here w is the specular alpha, 128 / 255, and not an exponent as in the direct specular
    // colour.
    EXPECT_FLOAT_EQ(m->getIndirectSpecular().w, 128 * k);

    // A kind-4 texture after a normal map takes stage 2; the keys keep NORMAL_MAP.
    _sSerial::_sState* s = state(1, {{2, 0}, {4, 0}, {1, 0}, {5, 0}, {7, 0}}, {});
    m = manager.add(*s, 0);
    // The index in the state's list is not the stage: kinds 1, 7, 4 and 5 end up on stages 0, 1, 2
    // and 3, whatever their order. The normal map at index 0 is on none of them.
    EXPECT_EQ(m->getTexture(2), s->texture.data[1]);
    EXPECT_EQ(m->getTexture(0), s->texture.data[2]);
    EXPECT_EQ(m->getTexture(3), s->texture.data[3]);
    EXPECT_EQ(m->getTexture(1), s->texture.data[4]);
    // The bit comes from the normal map being in the list, although stage 2 now holds another
    // texture.
    EXPECT_NE(m->getPixelKey() & 0x400000, 0u);
    EXPECT_EQ(manager.add(*state(1, {}, {}), 0)->getTexture(0), nullptr);
}

TEST_F(Materials, FixedFunctionSettingsComeFromTheState) {
    KScene::MaterialManager manager;
    // Fill type 2 lets the alpha reference through; the last check shows that type 0 does not.
    _sSerial::_sState* s = state(1, {}, {}, 2);
    s->alphaRef = 128;
    s->cullMode = 1;
    s->depthBias = -3;
    Material* m = manager.add(*s, 0);
    EXPECT_EQ(m->getAlphaRef(), 128);
    EXPECT_EQ(m->getCullMode(), 1);
    EXPECT_EQ(m->getDepthBias(), -3);
    // The test sets no blend values, so these three are what a state of fill type 2 from
    // buildState leads to.
    EXPECT_EQ(m->getBlendMode(), 0);
    EXPECT_EQ(m->getBlendSrc(), 4);
    EXPECT_EQ(m->getBlendDst(), 5);
    // Fill type 0: no alpha test, whatever the reference.
    _sSerial::_sState* opaque = state(1, {}, {}, 0);
    opaque->alphaRef = 128;
    // This needs a second state, since adding s again would return the material made above.
    EXPECT_EQ(manager.add(*opaque, 0)->getAlphaRef(), 0);
}

// The state's address is the key. Each add of a known state raises the count of its material, and
// each release must match one add.
TEST_F(Materials, AStateSharedByTwoDatabasesSharesOneMaterial) {
    KScene::MaterialManager manager;
    _sSerial::_sState* s = state(1, {}, {});
    Material* first = manager.add(*s, 0);
    Material* second = manager.add(*s, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getRefCount(), 2);
    EXPECT_EQ(first->getKey(), s);
    EXPECT_EQ(first->getManager(), &manager);
    // The count goes from 2 to 1, so the material stays and release says false.
    EXPECT_FALSE(manager.release(s));
    EXPECT_EQ(manager.get(s), first);
    // The count reaches 0 and the material leaves the manager; first must not be used from here
    // on.
    EXPECT_TRUE(manager.release(s));
    EXPECT_EQ(manager.get(s), nullptr);
    // False also for a state the manager does not know, so false alone does not mean that a
    // reference is left.
    EXPECT_FALSE(manager.release(s));
    // What the manager still holds goes with it (the sanitizer sees a leak otherwise).
    manager.add(*s, 0);
}

TEST(MaterialMaths, FresnelMinimumAndCookTorrance) {
    // An index of 0 gives ((0 - 1) / (0 + 1))² = 1, full reflection, so a state without refraction
    // needs no special case. An index of 1 reflects nothing.
    EXPECT_FLOAT_EQ(Material::calcFresnelMin(0.0f), 1.0f);
    EXPECT_NEAR(Material::calcFresnelMin(1.5f), 0.04f, 1e-7);
    EXPECT_FLOAT_EQ(Material::calcFresnelMin(1.0f), 0.0f);
    // The 99 in w is overwritten, not read. The three colours are scaled by the same 10 / 2π, so
    // 0.5 becomes about 0.796 and 0 stays 0.
    _sSerial::_sVector4d s{0.5f, 1.0f, 0.0f, 99.0f};
    Material::convertCookTorrance2Phong(s, 0.5f);
    EXPECT_FLOAT_EQ(s.w, 8.0f);
    EXPECT_FLOAT_EQ(s.x, 0.5f * 10.0f / 6.2831855f);
    EXPECT_FLOAT_EQ(s.y, 10.0f / 6.2831855f);
    EXPECT_FLOAT_EQ(s.z, 0.0f);
}

// ---- texture lists ----------------------------------------------------------

class TexLists : public ::testing::Test {
protected:
    // The manager has to be running before the first list is made.
    void SetUp() override {
        loadtest::startScene();
        KScene::TexList::initializeManager();
    }
    // A list that was destroyed but not yet deleted may still be pending here, so the manager ends
    // first, while the textures are alive.
    void TearDown() override {
        KScene::TexList::terminateManager();
        for (auto* t : textures) t->unlink();
    }
    // The fixture owns the reference; a list only gets the pointer. The newest texture is
    // textures.back().
    _sSerial::_sTexture* tex(const char* name, uint8_t kind) {
        textures.push_back(scenefixture::buildTexture(name, kind));
        return textures.back();
    }
    std::vector<_sSerial::_sTexture*> textures;
};

TEST_F(TexLists, StagesByKindThenNameAndTheTimePicksTheEntry) {
    _sSerial::_sTexture* list[] = {tex("b", 1), tex("a", 1), tex("c", 8), tex("x", 4)};
    auto* t = new KScene::TexList(list, 4);
    // Both kind 1 textures go to stage 0 and the kind 8 one to stage 1. Kind 4 has no stage here,
    // so "x" is left out.
    EXPECT_EQ(t->getTextureNumber(0), 2);
    EXPECT_EQ(t->getTextureNumber(1), 1);
    EXPECT_EQ(t->getTextureNumber(2), 0);
    EXPECT_EQ(t->getTextureNumber(3), 0);
    // Within a stage the entries are ordered by name, so "a" comes before "b" although it was
    // given later.
    EXPECT_EQ(t->getTexture(0, 0), list[1]);
    EXPECT_EQ(t->getTexture(0, 1), list[0]);
    EXPECT_EQ(t->getTexture(1, 0), list[2]);
    // Without an entry number the time picks the entry. It starts at 0, which means the first one.
    EXPECT_EQ(t->getTexture(0), list[1]);
    EXPECT_EQ(t->getTexture(1), list[2]);
    EXPECT_EQ(t->getTexture(2), nullptr);
    EXPECT_EQ(t->getTexture(4), nullptr);
    // A stage or entry out of range gives null, so callers need not check the number first.
    EXPECT_EQ(t->getTexture(-1, 0), nullptr);
    EXPECT_EQ(t->getTexture(0, 2), nullptr);

    t->setTime(0.5f);
    // The entry is the time multiplied by the stage's count: 0.5 * 2 = 1 picks "b", while stage 1
    // has one entry and stays on it.
    EXPECT_EQ(t->getTexture(0), list[0]);
    EXPECT_EQ(t->getTexture(1), list[2]);
    t->setTime(1.25f);
    // The time wraps into [0, 1) from both sides: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    EXPECT_FLOAT_EQ(t->getTime(), 0.25f);
    t->setTime(-0.25f);
    EXPECT_FLOAT_EQ(t->getTime(), 0.75f);
    // A hair under 1 keeps to the stage's last entry.
    t->setTime(std::nextafter(1.0f, 0.0f));
    EXPECT_LT(t->getTime(), 1.0f);
    EXPECT_EQ(t->getTexture(0), list[0]);
    // Adding 1 to so small a negative number rounds to exactly 1.0, which would pick entry 2 of 2.
    // The wrap has to catch that as well.
    t->setTime(-std::numeric_limits<float>::denorm_min());
    EXPECT_GE(t->getTime(), 0.0f);
    EXPECT_LT(t->getTime(), 1.0f);
    EXPECT_NE(t->getTexture(0), nullptr);
    // NaN and infinity have no fraction to keep, so the time falls back to 0.
    t->setTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(t->getTime(), 0.0f);
    t->setTime(std::numeric_limits<float>::infinity());
    EXPECT_EQ(t->getTime(), 0.0f);

    t->setTime(0.75f);
    t->setSpeed(0.5f);
    // One exec adds the speed and wraps: 0.75 + 0.5 = 1.25, so 0.25.
    t->exec();
    EXPECT_FLOAT_EQ(t->getTime(), 0.25f);
    EXPECT_TRUE(t->isEnable());
    // destroy clears the caller's pointer; the list itself is deleted later by the manager.
    KScene::TexList::destroy(t);
    EXPECT_EQ(t, nullptr);
}

TEST_F(TexLists, EmptyAndSingleLists) {
    // A null array is allowed with a count of 0.
    auto* empty = new KScene::TexList(nullptr, 0);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(empty->getTextureNumber(s), 0);
        EXPECT_EQ(empty->getTexture(s), nullptr);
    }
    auto* one = new KScene::TexList(tex("n", 3));
    EXPECT_EQ(one->getTextureNumber(2), 1);
    EXPECT_EQ(one->getTexture(2), textures.back());
    // Kind 6 has no stage, so the list exists but holds nothing on any of its four stages.
    auto* none = new KScene::TexList(tex("z", 6));
    EXPECT_EQ(none->getTextureNumber(0) + none->getTextureNumber(1) + none->getTextureNumber(2) +
                  none->getTextureNumber(3),
              0);
    KScene::TexList::destroy(empty);
    KScene::TexList::destroy(one);
    KScene::TexList::destroy(none);
    // Deleted at the second run after the drop.
    KScene::TexList::executeManager();
    KScene::TexList::executeManager();
}

TEST(TypeToStage, TheMainShaderStages) {
    // Indexed by kind, with -1 for no stage. Material differs: there a kind 4 texture goes to
    // stage 2, so the two mappings must not be swapped.
    const int expected[] = {-1, 0, 2, 2, -1, 3, -1, 1, 1, -1};
    for (int kind = 0; kind < 10; ++kind) EXPECT_EQ(KScene::ShaderMain::type2stage(kind), expected[kind]) << kind;
}

// ---- textures ---------------------------------------------------------------

TEST(Textures, ADropBeforeCreationLeavesTheQueueAndGoesAtOnce) {
    KScene::Texture::initializeManager();
    auto* t = new KScene::Texture("no/such/file.dds");
    // Making the object only queues the request, so there is no texture behind it yet and the
    // missing file goes unnoticed.
    EXPECT_EQ(t->getQv(), nullptr);
    EXPECT_EQ(t->getCreateInfo().fileName, "no/such/file.dds");
    // Before creation lock gives null, and the matching unlock must still be harmless.
    EXPECT_EQ(t->lock(), nullptr);
    t->unlock();
    KScene::Texture::destroy(t);
    EXPECT_EQ(t, nullptr);
    // Nothing of it is left to create or delete (the sanitizer watches both).
    KScene::Texture::executeManager();
    KScene::Texture::executeManager();
    auto* empty = new KScene::Texture(4, 4, 1);
    EXPECT_EQ(empty->getCreateInfo().width, 4);
    EXPECT_EQ(empty->getCreateInfo().size, 1);
    // Dropped before any run of the manager as well, so terminateManager has nothing of it to
    // clear.
    KScene::Texture::destroy(empty);
    KScene::Texture::terminateManager();
}

}  // namespace
