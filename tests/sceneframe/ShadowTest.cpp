// The scene light's two copies and the shadow map's values, without a GL
// context: the tap table and its vectors, the texture matrix, and the light
// matrix fitted around casters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sceneframe/Frustum.h"
#include "sceneframe/Light.h"
#include "sceneframe/Model.h"
#include "sceneframe/PlanarShadow.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/Shadowmap.h"
#include "sceneframe/SortGroup.h"
#include "sceneframe/Texture.h"
#include "src/scene/GL/Render.h"
#include "src/serial/Texture.h"
#include <string>

namespace {

using _sSerial::_sMatrix34;
using _sSerial::_sMatrix44;
using _sSerial::_sVector3d;
using _sSerial::_sVector4d;
using KScene::Light;
using KScene::Shadowmap;

// A Light holds a pending set of values and the set its getters answer from. executeInDrawPhase
// brings the second in line with the first, list lengths included, so the test grows the lists,
// shrinks them again and looks at the result after each call.
TEST(SceneLight, CopiesGrowAndShrinkWithThePendingOne) {
    Light light;
    ASSERT_EQ(light.mainLights.size(), 1u);
    ASSERT_EQ(light.pendingMainLights.size(), 1u);
    EXPECT_TRUE(light.subLightPositions.empty());
    EXPECT_EQ(light.subLightIntensity, 100.0f);

    light.pendingMainLights.resize(5);
    // Entry 4 gets 0.1f * 4. Multiplying by a power of two changes just the exponent, so the exact
    // comparison with 0.4f below holds.
    for (int i = 0; i < 5; ++i) light.pendingMainLights[static_cast<size_t>(i)].colour[0] = 0.1f * static_cast<float>(i);
    light.pendingSubLightPositions = {{1, 2, 3}, {4, 5, 6}};
    light.pendingSubLightColor[1] = 0.5f;
    light.pendingSubLightIntensity = 20.0f;
    // Unseen until the draw phase.
    EXPECT_EQ(light.mainLights.size(), 1u);
    light.executeInDrawPhase();
    ASSERT_EQ(light.mainLights.size(), 5u);
    EXPECT_EQ(light.mainLights[4].colour[0], 0.4f);
    ASSERT_EQ(light.subLightPositions.size(), 2u);
    EXPECT_EQ(light.subLightPositions[1].y, 5.0f);
    EXPECT_EQ(light.subLightColor[1], 0.5f);
    EXPECT_EQ(light.subLightIntensity, 20.0f);

    // Shrinking has to drop the extra entries, not merely overwrite the first ones. Entry 0 is the
    // survivor, and its colour was set to 0.1 * 0.
    light.pendingMainLights.resize(1);
    light.pendingSubLightPositions.clear();
    light.executeInDrawPhase();
    ASSERT_EQ(light.mainLights.size(), 1u);
    EXPECT_EQ(light.mainLights[0].colour[0], 0.0f);
    EXPECT_TRUE(light.subLightPositions.empty());
}

// Distinct texture addresses, never read.
alignas(16) char gTextureSlots[3][16];
// The result is an address to compare and must not be dereferenced. i runs from 0 to 2, one value
// per slot.
_sSerial::_sTexture* fakeTexture(int i) { return reinterpret_cast<_sSerial::_sTexture*>(gTextureSlots[i]); }

TEST(SceneLight, AnIndexOutsideTheDrawCopyTakesEntryZeroOrTheDefault) {
    Light light;
    // Entry 0 gets just a diffuse map and entry 1 just a specular one, so each answer shows which
    // entry it came from.
    light.pendingMainLights.resize(2);
    _sSerial::_sTexture* const ownDiffuse = fakeTexture(0);
    _sSerial::_sTexture* const ownSpecular = fakeTexture(1);
    light.pendingMainLights[0].diffuseEngineTexture = ownDiffuse;
    light.pendingMainLights[1].specularEngineTexture = ownSpecular;
    light.pendingMainLights[0].direction[0] = -1.0f;
    light.executeInDrawPhase();
    struct Case {
        int index;
        const _sSerial::_sTexture* diffuse;
        const _sSerial::_sTexture* specular;
        float directionX;
    };
    // Index 1 is in range, so its missing diffuse map is answered as null and not borrowed from
    // entry 0; its direction x of 1 is the default. Indices 2, -1 and 1000 lie outside the two
    // entries and take entry 0, whose direction x is -1.
    const Case cases[] = {
        {0, ownDiffuse, nullptr, -1.0f}, {1, nullptr, ownSpecular, 1.0f}, {2, ownDiffuse, nullptr, -1.0f},
        {-1, ownDiffuse, nullptr, -1.0f}, {1000, ownDiffuse, nullptr, -1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(light.getDiffuseEnv(c.index), c.diffuse) << c.index;
        EXPECT_EQ(light.getSpecularEnv(c.index), c.specular) << c.index;
        EXPECT_EQ(light.getMainLight(c.index).direction[0], c.directionX) << c.index;
    }
    // An empty list: the default light, no maps.
    light.pendingMainLights.clear();
    // With no entries left, even index 0 is outside the list and there is no entry zero to fall
    // back on.
    light.executeInDrawPhase();
    EXPECT_EQ(light.getDiffuseEnv(0), nullptr);
    EXPECT_EQ(light.getMainLight(3).direction[1], 1.0f);
    EXPECT_EQ(light.getMainLight(3).colour[2], 1.0f);
}

// A texture object whose engine texture is not made yet leaves the record's
// own texture in place.
TEST(SceneLight, ATextureObjectWithoutItsEngineTextureYet) {
    Light light;
    _sSerial::_sTexture* const own = fakeTexture(2);
    auto* object = new KScene::Texture(4, 4, 1);
    light.pendingMainLights[0].diffuseEngineTexture = own;
    // The diffuse side has both an engine texture and an object, the specular side the object
    // alone. The first must therefore keep its own texture and the second answer null.
    light.pendingMainLights[0].diffuseEnvironment = object;
    light.pendingMainLights[0].specularEnvironment = object;
    light.executeInDrawPhase();
    EXPECT_EQ(light.getDiffuseEnv(0), own);
    EXPECT_EQ(light.getSpecularEnv(0), nullptr);
    KScene::Texture::destroy(object);
}

// Values of a 512 map: the taps, their vectors and the scale.
TEST(Shadowmap, OffsetVectors) {
    // One row per request: the tap count asked for, the count the map settles on and the vectors
    // expected. A vector carries two taps, one in x and y and one in z and w.
    struct Case {
        int asked;
        bool jitter;
        int number;
        std::vector<_sVector4d> first;  // in texels
    };
    // Asking for 2 taps gives 1, and a lone tap fills both halves of its vector; jitter moves it
    // by half a texel. Four taps form a two by two grid with a spacing of two texels, twelve a
    // four by four grid without its corners, sixteen the full grid. In the rows for 12 and 16
    // jitter changes nothing.
    const Case cases[] = {
        {2, false, 1, {{0, 0, 0, 0}}},
        {2, true, 1, {{-0.5f, -0.5f, -0.5f, -0.5f}}},
        {4, true, 4, {{-1.5f, -1.5f, -1.5f, 0.5f}, {0.5f, -1.5f, 0.5f, 0.5f}}},
        {12, false, 12, {{-0.5f, -0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f, 0.5f}, {-1.5f, -0.5f, -1.5f, 0.5f},
                         {1.5f, -0.5f, 1.5f, 0.5f}, {-0.5f, 1.5f, 0.5f, 1.5f}, {-0.5f, -1.5f, 0.5f, -1.5f}}},
        {12, true, 12, {{-0.5f, -0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f, 0.5f}, {-1.5f, -0.5f, -1.5f, 0.5f},
                        {1.5f, -0.5f, 1.5f, 0.5f}, {-0.5f, 1.5f, 0.5f, 1.5f}, {-0.5f, -1.5f, 0.5f, -1.5f}}},
        {16, false, 16, {{-1.5f, -1.5f, -1.5f, -0.5f}, {-1.5f, 0.5f, -1.5f, 1.5f}, {-0.5f, -1.5f, -0.5f, -0.5f},
                         {-0.5f, 0.5f, -0.5f, 1.5f}, {0.5f, -1.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f, 1.5f},
                         {1.5f, -1.5f, 1.5f, -0.5f}, {1.5f, 0.5f, 1.5f, 1.5f}}},
        {16, true, 16, {{-1.5f, -1.5f, -1.5f, -0.5f}, {-1.5f, 0.5f, -1.5f, 1.5f}, {-0.5f, -1.5f, -0.5f, -0.5f},
                        {-0.5f, 0.5f, -0.5f, 1.5f}, {0.5f, -1.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f, 1.5f},
                        {1.5f, -1.5f, 1.5f, -0.5f}, {1.5f, 0.5f, 1.5f, 1.5f}}},
    };
    for (const Case& c : cases) {
        Shadowmap map(512, true, c.jitter);
        map.setSampleNumber(c.asked);
        EXPECT_EQ(map.getSampleNumber(), c.number);
        // Room for the largest row: 16 taps packed in pairs make 8 vectors.
        _sVector4d out[8];
        const int k = map.getOffsetVector(out);
        // Rounding up keeps the single tap: (1 + 1) / 2 is 1, while 12 taps give 13 / 2, which is
        // 6.
        ASSERT_EQ(k, (c.number + 1) / 2) << c.asked;
        ASSERT_EQ(static_cast<size_t>(k), c.first.size());
        for (int i = 0; i < k; ++i) {
            const _sVector4d& e = c.first[static_cast<size_t>(i)];
            // The table is in texels and the map answers in texture coordinates. Dividing by 512,
            // a power of two, loses no bits, so exact comparison is possible.
            EXPECT_EQ(out[i].x, e.x / 512) << c.asked << " " << c.jitter << " " << i;
            EXPECT_EQ(out[i].y, e.y / 512) << c.asked << " " << c.jitter << " " << i;
            EXPECT_EQ(out[i].z, e.z / 512) << c.asked << " " << c.jitter << " " << i;
            EXPECT_EQ(out[i].w, e.w / 512) << c.asked << " " << c.jitter << " " << i;
        }
        _sSerial::_sVector2d scale;
        map.getScaleVector(&scale);
        EXPECT_EQ(scale.x, 2.0f / 512);
        EXPECT_EQ(scale.y, 2.0f / 512);
    }
}

// The texture matrix and the drawn square have to agree. At level 2 a clip x of -1 to 1 becomes
// 0.125 * x + 0.5, that is 0.375 to 0.625, and on 512 texels this is 192 to 320: the square at 192
// with side 128.
TEST(Shadowmap, TextureMatrixAndSquareOfALevel) {
    for (bool depth : {true, false}) {
        Shadowmap map(512, depth, false);
        map.createTexMatrix(2);
        const _sMatrix44& t = map.getTexMatrix();
        EXPECT_EQ(t.m[0][0], 0.125f);
        EXPECT_EQ(t.m[1][1], 0.125f);
        EXPECT_EQ(t.m[0][3], 0.5f);
        EXPECT_EQ(t.m[1][3], 0.5f);
        // With a depth texture, z goes from the range -1 to 1 into 0 to 1, hence the scale and
        // offset of one half. In colour mode z is already in 0 to 1 and passes unchanged.
        EXPECT_EQ(t.m[2][2], depth ? 0.5f : 1.0f);
        EXPECT_EQ(t.m[2][3], depth ? 0.5f : 0.0f);
        EXPECT_EQ(t.m[3][3], 1.0f);
        EXPECT_EQ(t.m[0][1], 0.0f);
        EXPECT_EQ(t.m[3][0], 0.0f);
    }
    const Shadowmap::Square two = Shadowmap::drawSquare(512, 2);
    EXPECT_EQ(two.x, 192);
    EXPECT_EQ(two.y, 192);
    EXPECT_EQ(two.width, 128);
    // Level 0 would cover the whole map, but one texel is left free on each side, so the square
    // starts at 1 and is 512 - 2 = 510 wide.
    const Shadowmap::Square zero = Shadowmap::drawSquare(512, 0);
    EXPECT_EQ(zero.x, 1);
    EXPECT_EQ(zero.width, 510);
}

// Multiplies the matrix, indexed row first, by the column vector (p, 1). The result is not divided
// by w, so callers can check w itself.
_sVector4d apply(const _sMatrix44& m, const _sVector3d& p) {
    float r[4];
    for (int i = 0; i < 4; ++i) r[i] = m.m[i][0] * p.x + m.m[i][1] * p.y + m.m[i][2] * p.z + m.m[i][3];
    return {r[0], r[1], r[2], r[3]};
}

// The offset sits in the last column, which matches the row-first use in apply.
_sMatrix34 translation(float x, float y, float z) {
    _sMatrix34 m = _sMatrix34::unit;
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}

// A light straight above a sphere of radius 1 ten units in front of a camera
// at (0, 0, 5): the box is the sphere's, x and y of the map span it, and the
// depth runs from 1 at the sphere's bottom (the far side from the light).
TEST(Shadowmap, LightMatrixFittedAroundACaster) {
    const KScene::Frustum frustum(1.5707963f, 1.0f);
    // Moves the world by -5 along z, so the sphere centre at world (0, -2, -5) becomes view (0,
    // -2, -10), the value handed to createMatrix below.
    const _sMatrix34 view = translation(0, 0, -5);
    struct Case {
        bool depth;
        _sVector3d world;
        _sVector4d clip;
    };
    // The depth range is 50 units long, from world y -3 at the sphere's bottom up to 47. With a
    // depth texture z is 1 - 2 * (y + 3) / 50, so y = -2 gives 0.96 and y = -1 gives 0.92. In
    // colour mode the same span runs from 1 to 0, so y = 47 gives 0 there and -1 in depth mode.
    // World z -4, one radius nearer the camera, lands on map y -1.
    const Case cases[] = {
        {true, {1, -2, -5}, {1, 0, 0.96f, 1}},   {true, {0, -3, -5}, {0, 0, 1, 1}},
        {true, {0, -1, -4}, {0, -1, 0.92f, 1}},   {false, {0, -3, -5}, {0, 0, 1, 1}},
        {false, {0, 47, -5}, {0, 0, 0, 1}},      {true, {0, 47, -5}, {0, 0, -1, 1}},
    };
    for (const Case& c : cases) {
        Shadowmap map(512, c.depth, false);
        std::vector<_sVector4d> spheres{{0, -2, -10, 1}};
        // createMatrix rewrites the spheres in place, so the vector is built anew for each case
        // and must not be reused as view-space input.
        map.createMatrix(spheres, view, {0, 1, 0}, frustum);
        // The centre moved into light-view space: (x, -z, y).
        EXPECT_NEAR(spheres[0].x, 0, 1e-5);
        // The view-space z of -10 returns as y = 10 and the old y of -2 as z.
        EXPECT_NEAR(spheres[0].y, 10, 1e-5);
        EXPECT_NEAR(spheres[0].z, -2, 1e-5);
        // w carries the radius, which a rotation leaves alone.
        EXPECT_EQ(spheres[0].w, 1);
        // The matrix takes world positions, although the spheres were given in view space, so the
        // view has to be part of it.
        const _sVector4d got = apply(map.getMatrix(), c.world);
        EXPECT_NEAR(got.x, c.clip.x, 1e-4) << c.depth << " " << c.world.y;
        EXPECT_NEAR(got.y, c.clip.y, 1e-4) << c.depth << " " << c.world.y;
        EXPECT_NEAR(got.z, c.clip.z, 1e-4) << c.depth << " " << c.world.y;
        EXPECT_NEAR(got.w, c.clip.w, 1e-6);
    }
}

// True for the matrix that is zero apart from a 1 in the bottom right corner. It sends each point
// to the origin with w = 1.
bool degenerate(const _sMatrix44& m) {
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            if (m.m[r][k] != (r == 3 && k == 3 ? 1.0f : 0.0f)) return false;
    return true;
}

TEST(Shadowmap, DegenerateMatrixWithoutVisibleCasters) {
    const KScene::Frustum frustum(1.5707963f, 1.0f);
    Shadowmap map(512, true, true);
    std::vector<_sVector4d> none;
    map.createMatrix(none, _sMatrix34::unit, {0, 1, 0}, frustum);
    EXPECT_TRUE(degenerate(map.getMatrix()));

    // Casters behind the camera: their group's map gets no caster.
    KScene::Model behind{nullptr, nullptr}, aside{nullptr, nullptr};
    // The camera looks down negative z, so z = 20 is behind it. The second model is in front but
    // 50 units to the side, far beyond its radius of 2.
    behind.spheres[0].view = {0, 0, 20};
    behind.spheres[0].radius = 1;
    aside.spheres[0].view = {-50, 0, -5};
    aside.spheres[0].radius = 2;
    KScene::SortGroup casters[] = {KScene::SortGroup(&behind), KScene::SortGroup(&aside)};
    KScene::MainShaderConst constants;
    map.draw(casters, 2, constants, _sMatrix34::unit, {0, 1, 0}, frustum, 2);
    EXPECT_TRUE(degenerate(map.getMatrix()));
    // The texture matrix follows the level passed to draw, here 2, even when no caster is left to
    // fit a light matrix around.
    EXPECT_EQ(map.getTexMatrix().m[0][0], 0.125f);

    // One caster in view is enough for a fitted matrix.
    KScene::Model seen{nullptr, nullptr};
    seen.spheres[0].view = {0, 0, -3};
    seen.spheres[0].radius = 1;
    KScene::SortGroup one[] = {KScene::SortGroup(&seen)};
    map.draw(one, 1, constants, _sMatrix34::unit, {0, 1, 0}, frustum, 0);
    EXPECT_FALSE(degenerate(map.getMatrix()));
}

// A light along the camera's view axis: the fixed up vector is parallel to
// the light's direction, and the other one takes its place.
TEST(Shadowmap, LightAlongTheViewAxis) {
    // The light is tried in both directions, since either is parallel to the up vector. The cross
    // product of parallel vectors is zero, and normalising it would put NaN or infinity in the
    // matrix.
    const KScene::Frustum frustum(1.5707963f, 1.0f);
    for (float sign : {1.0f, -1.0f}) {
        Shadowmap map(512, true, false);
        std::vector<_sVector4d> spheres{{0.5f, 0, -10, 1}};
        map.createMatrix(spheres, _sMatrix34::unit, {0, 0, sign}, frustum);
        const _sMatrix44& m = map.getMatrix();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) ASSERT_TRUE(std::isfinite(m.m[r][k])) << sign << " " << r << k;
        EXPECT_FALSE(degenerate(m));
        // The view is the unit matrix here, so the sphere's centre is also its world position and
        // has to land inside the clip box.
        const _sVector4d c = apply(m, {0.5f, 0, -10});
        EXPECT_LE(std::fabs(c.x), 1.0f);
        EXPECT_LE(std::fabs(c.y), 1.0f);
        EXPECT_LE(std::fabs(c.z), 1.0f);
    }
}

// The planar pass with its model draws, copies and cone passes recorded,
// and the stencil state each draw saw.
struct RecordingPlanar : KScene::PlanarShadow {
    using PlanarShadow::PlanarShadow;
    // Writes one line per draw from the model's light id, the current stencil reference and the
    // light vector's x cut to an integer. A test that gives each light its own whole x can then
    // read the light from the text.
    void drawModel(const KScene::Model& m, KScene::MainShaderConst& c, const _sMatrix44&,
                   const _sVector3d& colour) override {
        steps.push_back("draw " + std::to_string(m.lightId) + " ref " + std::to_string(_sRender::bk_stencil_ref) +
                        " at " + std::to_string(static_cast<int>(c.lightVec[0])));
        colours.push_back(colour);
        // The flag is sticky: one draw with the wrong state turns it off for good, so a single
        // check after the pass covers the whole run of draws.
        stencilOn = stencilOn && _sRender::bk_isEnableStencil && _sRender::bk_stencil_func == 3 &&
                    _sRender::bk_isAlphaBlend && !_sRender::bk_isEnableDepthTest;
    }
    void copyToTexture() override { steps.push_back("copy"); }
    void drawCone(KScene::ShaderConvolution*, int pass) override { steps.push_back("cone " + std::to_string(pass)); }
    std::vector<std::string> steps;
    std::vector<_sVector3d> colours;
    bool stencilOn = true;
};

TEST(PlanarShadow, EveryModelOncePerSubLightWithItsOwnStencilReference) {
    RecordingPlanar planar(64, 32, false, 2);
    KScene::Model a{nullptr, nullptr}, b{nullptr, nullptr}, c{nullptr, nullptr};
    a.lightId = 0;
    b.lightId = 1;
    c.lightId = 2;
    Light light;
    // The x values 10 and 20 tell the two lights apart in the recorded steps.
    light.pendingSubLightPositions = {{10, 50, 0}, {20, 50, 0}};
    light.pendingSubLightColor[0] = 0.5f;
    light.pendingSubLightIntensity = 4.0f;
    // The pending lights reach the values used for drawing through this call, so it has to come
    // before draw.
    light.executeInDrawPhase();
    KScene::MainShaderConst constants;
    planar.draw({&a, &b, &c}, _sMatrix44::unit, light, constants, nullptr);
    // Models are the outer loop and sub lights the inner one. The reference starts again at 1 for
    // each model and grows by one per light, and the copy follows once after the last draw.
    const std::vector<std::string> expected = {"draw 0 ref 1 at 10", "draw 0 ref 2 at 20", "draw 1 ref 1 at 10",
                                               "draw 1 ref 2 at 20", "draw 2 ref 1 at 10", "draw 2 ref 2 at 20",
                                               "copy"};
    EXPECT_EQ(planar.steps, expected);
    EXPECT_TRUE(planar.stencilOn);
    ASSERT_EQ(planar.colours.size(), 6u);
    // The colour is the light's colour times its intensity: red 0.5 * 4 = 2, and green keeps its
    // default of 1, giving 4.
    EXPECT_EQ(planar.colours[0].x, 2.0f);
    EXPECT_EQ(planar.colours[0].y, 4.0f);
    // Stencil off afterwards, its test back to always.
    EXPECT_FALSE(_sRender::bk_isEnableStencil);
    EXPECT_EQ(_sRender::bk_stencil_func, 1);
    EXPECT_FALSE(_sRender::bk_isEnableMultiSample);
}

// Each blur pass adds a cone step and a copy to the first copy, so a width of 3 records 1 + 2 * 3
// = 7 steps.
TEST(PlanarShadow, BlurWidths) {
    struct Case {
        bool blur;
        int width;
        int kept;
        std::vector<std::string> steps;
    };
    // Without blur the width reads back as -1 whatever was set. With blur, 0 and -1 are kept as
    // given, and both leave the single copy.
    const Case cases[] = {
        {false, 3, -1, {"copy"}},
        {true, 0, 0, {"copy"}},
        {true, 3, 3, {"copy", "cone 0", "copy", "cone 1", "copy", "cone 2", "copy"}},
        {true, -1, -1, {"copy"}},
    };
    Light light;
    KScene::MainShaderConst constants;
    for (const Case& c : cases) {
        // A new object per case, because the recorded steps add up over its lifetime.
        RecordingPlanar planar(64, 32, c.blur, 0);
        planar.setBlurWidth(c.width);
        EXPECT_EQ(planar.getBlurWidth(), c.kept) << c.blur << " " << c.width;
        planar.draw({}, _sMatrix44::unit, light, constants, nullptr);
        EXPECT_EQ(planar.steps, c.steps) << c.blur << " " << c.width;
    }
}

}  // namespace
