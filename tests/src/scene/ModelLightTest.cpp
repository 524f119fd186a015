// Models and lights: the model's defaults, every setter against its flag
// and field, the transparency byte and the colours' kept alpha, fog off
// from the shape header, the callbacks; the light table and the global
// selection (directional lights first, at most four, kinds 1 and 2 only).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "src/scene/Light.h"
#include "src/scene/Model.h"
#include "src/scene/Scene.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/ShapeHeader.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using _sSerial::_sColor8;
using _sSerial::_sShapeHeader;
using _sSerial::_sVector2d;

// The model is const, so the getters and both callback runners used here have to stay callable on
// a const model.
TEST(Model, StartsWithTheDefaultsOfItsRecord) {
    const _sModel m;
    EXPECT_EQ(m.ulModelFlags, 0u);
    EXPECT_FALSE(m.isAvailable());
    EXPECT_EQ(m.getFilterColor(), _sColor8{0xFFFFFFFFu});
    EXPECT_EQ(m.getEffectColor(), _sColor8{0x00000000u});
    EXPECT_EQ(m.getTransparency(), 1.0f);
    EXPECT_EQ(m.getUVScale(0), (_sVector2d{1.0f, 1.0f}));
    EXPECT_EQ(m.getUVScale(1), (_sVector2d{1.0f, 1.0f}));
    EXPECT_EQ(m.getUVOffset(1), (_sVector2d{0.0f, 0.0f}));
    EXPECT_EQ(m.getBlendMode(), 0u);
    EXPECT_EQ(m.getBlendFactorSrc(), 4u);
    EXPECT_EQ(m.getBlendFactorDst(), 5u);
    EXPECT_EQ(m.getSortGroup(), 0u);
    EXPECT_EQ(m.getOrderingTableBias(), 0.0f);
    EXPECT_EQ(*m.getLightInfo(), _sLight::LightInfo{});
    // These two read true although the flag word is zero, because their bits mean off when set. A
    // fresh model therefore has the view matrix and fog on without any bit.
    EXPECT_TRUE(m.isEnableUseViewMatrix());
    EXPECT_TRUE(m.isEnableUseFog());
    EXPECT_EQ(m.getName(), nullptr);
    m.precall();  // no callback: nothing happens
    m.postcall();
}

// The table pairs a setter with its getter through member pointers, and each row runs on a fresh
// model, so no row sees bits left by another.
TEST(Model, EachSwitchOwnsItsFlagAndItsGetterReadsIt) {
    struct Case {
        const char* what;
        void (_sModel::*set)(bool);
        bool (_sModel::*get)() const;
        uint32_t flag;
        bool onSets;  // false: the flag means off
    } cases[] = {
        {"use view matrix", &_sModel::enableUseViewMatrix, &_sModel::isEnableUseViewMatrix, 0x80, false},
        {"use fog", &_sModel::enableUseFog, &_sModel::isEnableUseFog, 0x200, false},
        {"inverted culling", &_sModel::enableInvCullMode, &_sModel::isEnableInvCullMode, 0x400, true},
        {"forced alpha", &_sModel::enableForcedAlpha, &_sModel::isEnableForcedAlpha, 0x8, true},
        {"filter colour", &_sModel::enableFilterColor, &_sModel::isEnableFilterColor, 0x10, true},
        {"effect colour", &_sModel::enableEffectColor, &_sModel::isEnableEffectColor, 0x20, true},
        {"forced blend", &_sModel::enableForcedBlendMode, &_sModel::isEnableForcedBlendMode, 0x4000, true},
        {"user draw", &_sModel::enableUserDraw, &_sModel::isEnableUserDraw, 0x8000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _sModel m;
        // 0x40 belongs to no row of the table. Comparing the whole word afterwards catches a
        // setter that assigns instead of changing its own bit.
        m.ulModelFlags = 0x40;  // queued: left alone
        (m.*c.set)(true);
        // Switching fog on leaves 0x40 and switching it off gives 0x240, while forced alpha gives
        // 0x48 for on and 0x40 for off.
        EXPECT_EQ(m.ulModelFlags, 0x40u | (c.onSets ? c.flag : 0u));
        EXPECT_TRUE((m.*c.get)());
        (m.*c.set)(false);
        EXPECT_EQ(m.ulModelFlags, 0x40u | (c.onSets ? 0u : c.flag));
        EXPECT_FALSE((m.*c.get)());
    }
}

// The transparency lives in the top byte of the filter colour, so the two setters share one word
// and each must leave the other's part alone.
TEST(Model, TransparencyIsTheFilterColoursAlphaByteAndColoursKeepTheirAlpha) {
    struct Case {
        float transparency;
        // The byte is cut, not rounded: 0.5 * 255 is 127.5 and gives 127, and 0.999 * 255 is about
        // 254.7 and gives 254.
        uint8_t alpha;
    } cases[] = {{0.5f, 127}, {1.0f, 255}, {0.0f, 0}, {0.2f, 51}, {0.999f, 254}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparency);
        _sModel m;
        m.setTransparency(c.transparency);
        EXPECT_EQ(m.getFilterColor().argb, uint32_t(c.alpha) << 24 | 0x00FFFFFFu);
        // Reading back scales the stored byte, so 0.5 returns as about 0.498. The comparison is
        // exact and depends on this very factor.
        EXPECT_EQ(m.getTransparency(), float(c.alpha) * 0.003921568859f);
    }
    _sModel m;
    m.setTransparency(1.0f);
    // The colour passed in has alpha 0x00, but the 0xFF left by setTransparency survives and just
    // the lower three bytes change.
    m.setFilterColor(_sColor8{0x00102030u});
    EXPECT_EQ(m.getFilterColor().argb, 0xFF102030u);
    m.setTransparency(0.5f);
    EXPECT_EQ(m.getFilterColor().argb, 0x7F102030u);
    // The effect colour starts with alpha 0 and keeps it, so the 0xFF passed in is dropped.
    m.setEffectColor(_sColor8{0xFF102030u});
    EXPECT_EQ(m.getEffectColor().argb, 0x00102030u);
}

TEST(Model, ValueSettersStoreWhatTheGettersReturn) {
    _sModel m;
    m.setOrderingTableBias(2.5f);
    m.setSortGroup(0xFFFF);
    m.setBlendMode(3);
    m.setBlendFactorSrc(1);
    m.setBlendFactorDst(7);
    // The second argument picks one of two UV slots. Scale slot 1 is written here, and slot 0 must
    // still hold its default of (1, 1) below.
    m.setUVScale({2.0f, 3.0f}, 1);
    m.setUVOffset({0.25f, 0.5f}, 0);
    // Since the model holds the caller's pointer, the string has to live as long as the name may
    // be read.
    const char* name = "racket";
    m.setName(name);
    EXPECT_EQ(m.getOrderingTableBias(), 2.5f);
    EXPECT_EQ(m.getSortGroup(), 0xFFFFu);
    EXPECT_EQ(m.getBlendMode(), 3u);
    EXPECT_EQ(m.getBlendFactorSrc(), 1u);
    EXPECT_EQ(m.getBlendFactorDst(), 7u);
    EXPECT_EQ(m.getUVScale(1), (_sVector2d{2.0f, 3.0f}));
    EXPECT_EQ(m.getUVScale(0), (_sVector2d{1.0f, 1.0f}));
    EXPECT_EQ(m.getUVOffset(0), (_sVector2d{0.25f, 0.5f}));
    EXPECT_EQ(m.getName(), name);  // the pointer, not a copy

    // The model stores the address of a matrix owned elsewhere, and setWorldMatrix writes through
    // it. The owner starts as zero so that the write shows, and it must outlive its use by the
    // model.
    _sSerial::_sMatrix34 owner = _sSerial::_sMatrix34::zero;
    m.entryWorldMatrix(&owner);
    m.setWorldMatrix(_sSerial::_sMatrix34::unit);
    EXPECT_EQ(owner, _sSerial::_sMatrix34::unit);

    _sVertexBlendModel skin;
    _sSerial::_sMatrix34 matrices[3];
    skin.setVertexBlendMtx(matrices, 3);
    EXPECT_EQ(skin.getVertexBlendMtxList(), matrices);
    EXPECT_EQ(skin.getVertexBlendMtxNumber(), 3u);
    // Handing over a matrix list does not make the model a skinned one; the flag alone decides, so
    // code that attaches a list must see to the flag as well.
    EXPECT_FALSE(skin.isVertexBlendModel());
    skin.ulModelFlags |= _sModel::kFLAG_VERTEX_BLEND;
    EXPECT_TRUE(skin.isVertexBlendModel());
}

TEST(Model, CallbacksRunWithTheirData) {
    std::vector<std::string> calls;
    _sModel m;
    // The lambdas capture nothing and reach the vector through their data pointer. Both push into
    // the same vector, which therefore also records the order of the two calls.
    m.setCallBack([](void* d) { static_cast<std::vector<std::string>*>(d)->push_back("pre"); }, &calls);
    m.setPostCallBack([](void* d) { static_cast<std::vector<std::string>*>(d)->push_back("post"); }, &calls);
    m.precall();
    m.postcall();
    EXPECT_EQ(calls, (std::vector<std::string>{"pre", "post"}));
}

class ModelShapes : public ::testing::Test {
protected:
    // The object system has to run before the first createObject call, so it is started once ahead
    // of the suite's tests.
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT, when creation may have left the pointer null.
        if (header != nullptr) header->unlink();
    }
    _sShapeHeader* header = nullptr;
};

TEST_F(ModelShapes, InitializeTakesTheHeaderItsNameAndItsFogSwitch) {
    header = pelorin::createObject<_sShapeHeader>();
    ASSERT_NE(header, nullptr);
    header->flag = _sShapeHeader::kFLAG_FOG_OFF;
    header->name.set("ball");
    _sModel m;
    m.initialize(header);
    EXPECT_TRUE(m.isAvailable());
    EXPECT_EQ(m.getShapeHeader(), header);
    EXPECT_FALSE(m.isEnableUseFog());
    // 0x201 is the available bit 0x1 plus the fog-off bit 0x200, which was taken over from the
    // header's flag.
    EXPECT_EQ(m.ulModelFlags, 0x201u);
    EXPECT_STREQ(m.getName(), "ball");
    // The header gives the starting state and does not lock it: a later call clears the 0x200 bit
    // again.
    m.enableUseFog(true);
    EXPECT_TRUE(m.isEnableUseFog());

    // The same header is initialized from again with no flag and an empty name, which the model
    // reports as null, not as an empty string.
    header->flag = 0;
    header->name.set("");
    _sModel plain;
    plain.initialize(header);
    EXPECT_EQ(plain.ulModelFlags, 0x1u);
    EXPECT_EQ(plain.getName(), nullptr);

    // A database index outside its table gives no header.
    _sModel outside;
    // The cast selects the overload that takes a database and an index.
    outside.initialize(static_cast<_sSerial::_sSceneDatabase*>(nullptr), 3);
    EXPECT_EQ(outside.getShapeHeader(), nullptr);
}

// ---- lights ----

class Lights : public ::testing::Test {
protected:
    // The light table and the selection are static, so what one test registers would still be
    // there in the next without this reset.
    void SetUp() override {
        _sScene::initialize();
        _sLight::lightInfo = {};
    }
    void TearDown() override {
        // This reaches lights that a test never initialized or has already terminated, so
        // terminate must accept both.
        for (_sLight& l : lights) l.terminate();
        _sScene::initialize();
        _sLight::lightInfo = {};
    }
    // Flattens the selection into one list: the total count, the directional count, then the four
    // slot ids, where 0 marks an unused place.
    static std::vector<int> selected() {
        const _sLight::LightInfo& info = _sLight::lightInfo;
        return {info.ucLightNumber, info.ucDirectionalNumber, info.ucLightID[0], info.ucLightID[1],
                info.ucLightID[2],  info.ucLightID[3]};
    }
    _sLight lights[6];
};

TEST_F(Lights, TheSelectionKeepsDirectionalLightsFirstInTheOrderAttached) {
    // The arguments are the kind and the table id. Kind 1 is directional, so light 5 must come
    // before light 3 although light 3 is enabled first.
    lights[0].initialize(2, 3);
    lights[1].initialize(1, 5);
    lights[0].enable(true);
    lights[1].enable(true);
    // count 2, directional 1, slots 5 then 3
    EXPECT_EQ(selected(), (std::vector<int>{2, 1, 5, 3, 0, 0}));
    lights[2].initialize(1, 7);
    lights[2].enable(true);
    lights[2].enable(true);  // twice attaches once
    // Light 7 goes in at the end of the directional group, behind 5, and pushes 3 from the second
    // place to the third.
    EXPECT_EQ(selected(), (std::vector<int>{3, 2, 5, 7, 3, 0}));
    lights[3].initialize(2, 9);
    lights[3].enable(true);
    EXPECT_EQ(selected(), (std::vector<int>{4, 2, 5, 7, 3, 9}));

    // A fifth: on, but without a place.
    lights[4].initialize(1, 11);
    lights[4].enable(true);
    // Being enabled and being selected are separate states. With four places taken, even a
    // directional light does not push out one of kind 2.
    EXPECT_TRUE(lights[4].isEnable());
    EXPECT_EQ(selected(), (std::vector<int>{4, 2, 5, 7, 3, 9}));
    lights[4].enable(false);
    EXPECT_FALSE(lights[4].isEnable());
    EXPECT_EQ(selected(), (std::vector<int>{4, 2, 5, 7, 3, 9}));

    // Detaching the first moves the others up and recounts.
    lights[1].enable(false);
    // Losing light 5 lowers the total from 4 to 3 and the directional count from 2 to 1, and the
    // place freed at the end goes back to 0.
    EXPECT_EQ(selected(), (std::vector<int>{3, 1, 7, 3, 9, 0}));
    // Light 3 is not directional, so the total drops to 2 while the directional count stays at 1.
    lights[0].enable(false);
    EXPECT_EQ(selected(), (std::vector<int>{2, 1, 7, 9, 0, 0}));
    lights[0].enable(false);  // already off: nothing
    EXPECT_EQ(selected(), (std::vector<int>{2, 1, 7, 9, 0, 0}));
}

TEST_F(Lights, AKindWithoutAPlaceInTheSelectionIsNotAttached) {
    lights[0].initialize(3, 4);
    lights[0].enable(true);
    EXPECT_TRUE(lights[0].isEnable());
    EXPECT_EQ(selected(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    // Switching off a light that was never attached must not lower the counts, which are already
    // zero.
    lights[0].enable(false);
    EXPECT_EQ(selected(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST_F(Lights, SlotsFromOneTheTableBoundsAndTerminate) {
    _sLight taken1, taken2;
    // Registers a light under an id without initialize, which fills slots 1 and 2 ahead of the
    // search below.
    _sLight::entry(1, &taken1);
    _sLight::entry(2, &taken2);
    // Id 0 asks for the first free slot, counted from 1. With 1 and 2 taken the light gets 3.
    lights[0].initialize(1, 0);
    EXPECT_EQ(lights[0].ulLightID, 3u);
    EXPECT_EQ(_sLight::get(3), &lights[0]);
    EXPECT_EQ(lights[0].ulLightKind, 1u);
    lights[0].enable(true);
    // The light is still enabled here, so terminate has to take it out of the selection as well as
    // the table, and clear its id, kind and on state.
    lights[0].terminate();
    EXPECT_EQ(_sLight::get(3), nullptr);
    EXPECT_EQ(lights[0].ulLightID, 0u);
    EXPECT_EQ(lights[0].ulLightKind, 0u);
    EXPECT_FALSE(lights[0].isEnable());
    EXPECT_EQ(selected(), (std::vector<int>{0, 0, 0, 0, 0, 0}));

    // An explicit id replaces what was there; one outside the table
    // registers nothing.
    lights[1].initialize(2, 2);
    EXPECT_EQ(_sLight::get(2), &lights[1]);
    lights[2].initialize(1, 256);
    // An id of 0 marks a light as unregistered, which is why slot 0 can't be given out.
    EXPECT_EQ(lights[2].ulLightID, 0u);
    EXPECT_EQ(_sLight::get(256), nullptr);
    lights[2].enable(true);  // unregistered: no place in the selection
    EXPECT_EQ(selected(), (std::vector<int>{0, 0, 0, 0, 0, 0}));

    // A full table: slot 0 is never chosen.
    for (uint32_t id = 1; id < _sScene::kLightMax; ++id)
        if (_sLight::get(id) == nullptr) _sLight::entry(id, &taken1);
    // The loop put taken1 under each id that was still free, so the search finds nothing and the
    // light stays unregistered.
    lights[3].initialize(1, 0);
    EXPECT_EQ(lights[3].ulLightID, 0u);
    EXPECT_EQ(_sLight::get(0), nullptr);
    // The table still points to taken1, a local that is gone before TearDown runs, so the reset
    // has to happen here.
    _sScene::initialize();
}

}  // namespace
