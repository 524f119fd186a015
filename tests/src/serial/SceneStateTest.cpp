// The render state's values: as constructed, after creation, after loading
// files of each library version and lighting model, and after a copy.
#include <gtest/gtest.h>

#include <string>

#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/Serializer.h"
#include "src/serial/SceneDatabase.h"
#include "tests/src/serial/SceneTestSupport.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/Capture.h"
#include "tools/writers/SceneFixture.h"

using namespace _sSerial;
using scenetest::Bytes;

namespace {

// Pins down the field values of a render state at each stage of its life: created, reset to its
// construction values, fixed up after loading, and cloned. Expected numbers sit in a flat
// StateValues, which expectValues compares with a live state. The file tests share one path: build
// a database holding one state, write it to bytes, unlink it, patch the bytes, then read them back
// and fetch the state through firstState. The suite setup has to start the object system before
// any of these objects is created.
struct StateValues {
    uint8_t fillType, alphaRef, depthTest;
    int8_t depthBias;
    float depthBiasRate, depthBiasSlope;
    uint8_t cullMode, lightingModel, maxInfluence, uvSet, blendMode, blendSrc, blendDst;
    float shininess;
    uint8_t opacity;
    uint32_t ambient, diffuse, specular, emission, constant, shaderDesc, extraShaderDesc;
};

// Besides the listed values, this requires an empty shader name, no textures, texture references
// or user parameters, and zero shader parameters. It therefore suits only states that were given
// none of these. Floats are compared exactly, and each mismatch is reported without stopping at
// the first.
void expectValues(const _sState* s, const StateValues& v) {
    EXPECT_EQ(s->fillType, v.fillType);
    EXPECT_EQ(s->alphaRef, v.alphaRef);
    EXPECT_EQ(s->depthTest, v.depthTest);
    EXPECT_EQ(s->depthBias, v.depthBias);
    EXPECT_EQ(s->depthBiasRate, v.depthBiasRate);
    EXPECT_EQ(s->depthBiasSlope, v.depthBiasSlope);
    EXPECT_EQ(s->cullMode, v.cullMode);
    EXPECT_EQ(s->lightingModel, v.lightingModel);
    EXPECT_EQ(s->maxInfluence, v.maxInfluence);
    EXPECT_EQ(s->uvSet, v.uvSet);
    EXPECT_EQ(s->blendMode, v.blendMode);
    EXPECT_EQ(s->blendSrc, v.blendSrc);
    EXPECT_EQ(s->blendDst, v.blendDst);
    EXPECT_EQ(s->shininess, v.shininess);
    EXPECT_EQ(s->opacity, v.opacity);
    EXPECT_EQ(s->ambient.argb, v.ambient);
    EXPECT_EQ(s->diffuse.argb, v.diffuse);
    EXPECT_EQ(s->specular.argb, v.specular);
    EXPECT_EQ(s->emission.argb, v.emission);
    EXPECT_EQ(s->constant.argb, v.constant);
    EXPECT_EQ(s->shaderDesc, v.shaderDesc);
    EXPECT_EQ(s->extraShaderDesc, v.extraShaderDesc);
    EXPECT_STREQ(s->shaderName.getPtr(0), "");
    EXPECT_EQ(s->texture.count, 0);
    EXPECT_EQ(s->textureRef.count, 0);
    EXPECT_EQ(s->shaderParameter0, _sVector4d::zero);
    EXPECT_EQ(s->shaderParameter1, _sVector4d::zero);
    EXPECT_EQ(s->userParameter.count, 0);
}

// The two columns of values: what the fields' construction gives and what a
// new state holds once created.
constexpr StateValues kConstructed = {0, 0, 1, 0, 1.0f, 0.0f, 1, 1, 0, 0, 0, 4, 5, 20.0f, 1,
                                      0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000, 0xFFFFFFFF, 0, 0};
// The initialisers are positional, so their order must follow StateValues. The two columns differ
// in three places: creation raises opacity from 1 to 255, turns ambient from 0xFFFFFFFF to
// 0xFFC0C0C0, and gives emission an opaque alpha, 0xFF000000 instead of 0.
constexpr StateValues kCreated = {0, 0, 1, 0, 1.0f, 0.0f, 1, 1, 0, 0, 0, 4, 5, 20.0f, 255,
                                  0xFFC0C0C0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0, 0};

// Only its address matters here: the clone test stores it as a callback and compares the pointers.
void noop(uintptr_t) {}

class SceneState : public ::testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test. The start helper keeps a static
    // flag, so other suites in the same process can call it too.
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }

    // A database holding one state, with the given lighting model, emission
    // and constant colour.
    static _sSceneDatabase* oneState(uint8_t lightingModel, uint32_t emission, uint32_t constant) {
        _sSceneDatabase* db = pelorin::createObject<_sSceneDatabase>();
        db->createState(1);
        _sState* s = db->getState(0);
        s->lightingModel = lightingModel;
        s->emission.argb = emission;
        s->constant.argb = constant;
        // A fixed marker rather than a parameter: the version test expects it back unchanged,
        // which shows that the fix-up leaves other colours alone.
        s->diffuse.argb = 0xFF112233u;
        return db;
    }

    // Gives null when the root is not a scene database or does not hold exactly one state, so
    // callers need a single null check. They release the root, not the state, and must not use the
    // state after that.
    static _sState* firstState(pelorin::Object* root) {
        auto* db = pelorin::dynamicCast<_sSceneDatabase>(root);
        return db != nullptr && db->getStateNumber() == 1 ? db->getState(0) : nullptr;
    }
};

TEST_F(SceneState, ANewStateHoldsTheCreatedValuesAndClearedRunTimeMembers) {
    _sState* s = pelorin::createObject<_sState>();
    ASSERT_NE(s, nullptr);
    expectValues(s, kCreated);
    EXPECT_EQ(s->getShader(), nullptr);
    EXPECT_EQ(s->getPreDrawCallback(), nullptr);
    EXPECT_EQ(s->getPreDrawArgument(), 0u);
    EXPECT_EQ(s->getPostDrawCallback(), nullptr);
    EXPECT_EQ(s->getPostDrawArgument(), 0u);
    EXPECT_EQ(s->getDrawFlags(), 0u);

    // The fields' own construction values, as the class record gives them.
    _sState::__pClassObject->cultivate(s);
    // The same object now shows the other column: cultivate has overwritten the created values,
    // for example taking opacity from 255 back to 1.
    expectValues(s, kConstructed);
    s->unlink();
}

// Calls postDeserialize directly, with no file involved, so the version can be chosen freely. From
// 0x20050222 on, the constant colour becomes a copy of emission, except under lighting model 3,
// where it becomes opaque white. Below that version it stays as given.
TEST_F(SceneState, PostDeserializeReplacesTheConstantColourOnlyAfterTheOldVersions) {
    struct Case {
        // Signed on purpose of the comparison: 0x80000000 becomes a negative number, so it counts
        // as older than 0x20050222 and the given colour survives.
        int version;
        uint8_t lightingModel;
        uint32_t constant;
    };
    const uint32_t emission = 0xFF102030u, given = 0xFF00FF00u;
    // The versions 0x20050221 and 0x20050222 sit on either side of the switch. Model 3 appears on
    // both sides because it is the one model with a different result.
    const Case cases[] = {
        {0, 1, given},          {0, 3, given},           {0x20050221, 1, given}, {0x20050221, 3, given},
        {0x20050222, 0, emission}, {0x20050222, 1, emission}, {0x20050222, 2, emission},
        {0x20050222, 3, 0xFFFFFFFF}, {0x20050222, 4, emission}, {0x30000000, 3, 0xFFFFFFFF},
        {static_cast<int>(0x80000000u), 3, given},
    };
    for (const Case& c : cases) {
        // The model is a uint8_t, which a stream would print as a character, hence the conversion
        // to int.
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " model " << int(c.lightingModel));
        _sState* s = pelorin::createObject<_sState>();
        s->lightingModel = c.lightingModel;
        s->emission.argb = emission;
        s->constant.argb = given;
        EXPECT_TRUE(s->postDeserialize(c.version));
        EXPECT_EQ(s->constant.argb, c.constant);
        // Emission is the source of the copy and must come through unchanged for every version and
        // model.
        EXPECT_EQ(s->emission.argb, emission);
        s->unlink();
    }
}

// Whatever version the file's library table names, the state is fixed up
// with the version the reader holds for the library: with library checking
// off that is the running version; with it on, other versions are refused.
TEST_F(SceneState, LoadedStatesAreFixedUpByTheVersionTheReaderHolds) {
    for (bool check : {false, true}) {
        // The flag is static, so it applies to every reader in the process. It is set before each
        // group of reads and put back to false after the loops.
        pelorin::ChunkProcessorBinary::_verifyClass = check;
        // Had the file's own number been used, 0 and 0x20050221 would leave the constant colour at
        // green, 0xFF00FF00. With checking off they must give the same result as 0x20050222.
        for (int32_t fileVersion : {0, 0x20050221, 0x20050222}) {
            for (uint8_t model : {0, 1, 2, 3, 4}) {
                SCOPED_TRACE(testing::Message() << "check " << check << " version " << std::hex << fileVersion
                                                << " model " << int(model));
                _sSceneDatabase* db = oneState(model, 0xFF000080u, 0xFF00FF00u);
                Bytes file = scenefixture::writeScene(db, "qfo");
                db->unlink();
                // The version is patched into the finished bytes, and the helper renews the
                // checksum afterwards, so the version is the only thing out of the ordinary in the
                // file.
                ASSERT_TRUE(scenetest::setLibraryVersion(file, "_sSerial", fileVersion));
                testsupport::DiagnosisCapture reports;
                pelorin::Serializer reader;
                pelorin::Object* root = scenefixture::readScene(reader, file, "qfo");
                // A refused file yields no root, so there is nothing to inspect or unlink and the
                // loop moves on.
                if (check && fileVersion != 0x20050222) {
                    EXPECT_EQ(root, nullptr);
                    continue;
                }
                _sState* s = firstState(root);
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(s->lightingModel, model);
                EXPECT_EQ(s->emission.argb, 0xFF000080u);
                // The written green must never survive. Model 3 gives 0xFFFFFFFF, and the other
                // models give emission's 0xFF000080.
                EXPECT_EQ(s->constant.argb, model == 3 ? 0xFFFFFFFFu : 0xFF000080u);
                EXPECT_EQ(s->diffuse.argb, 0xFF112233u);
                root->unlink();
            }
        }
    }
    pelorin::ChunkProcessorBinary::_verifyClass = false;
}

TEST_F(SceneState, AFileCarryingOnlyDiffuseLeavesTheCreatedValues) {
    // The values written here and below differ from the created ones, for example lighting model 2
    // against 1 and opacity 7 against 255. A field that was read by mistake would therefore show
    // up in the comparison.
    _sSceneDatabase* db = oneState(2, 0x11111111u, 0x22222222u);
    _sState* written = db->getState(0);
    written->ambient.argb = 0x33333333u;
    written->opacity = 7;
    written->diffuse.argb = 0x80FF4020u;
    written->shaderDesc = 9;
    written->shaderName.set("named");
    Bytes file = scenefixture::writeScene(db, "qfo");
    db->unlink();
    // Every other field of the state becomes one the reader does not know
    // (and none of them required), so only diffuse is read.
    for (const pelorin::FieldObject* f = _sState::__pClassObject->getFieldList(); f != nullptr; f = f->getNextField()) {
        const std::string name = f->getFieldName();
        if (name == "diffuse") continue;
        // The flags must be cleared before the rename, because both helpers find the schema entry
        // by its original name.
        ASSERT_TRUE(scenetest::setFieldFlags(file, "_sSerial::_sState", name, 0)) << name;
        // Only the first character changes, to '~'. The name keeps its length, so no later offset
        // in the file moves.
        ASSERT_TRUE(scenetest::renameField(file, "_sSerial::_sState", name)) << name;
    }
    pelorin::Serializer reader;
    pelorin::Object* root = scenefixture::readScene(reader, file, "qfo");
    _sState* s = firstState(root);
    ASSERT_NE(s, nullptr);
    StateValues want = kCreated;
    want.diffuse = 0x80FF4020u;
    // A copy of emission, as every state loaded by this version gets.
    want.constant = 0xFF000000u;
    // The constant is black rather than 0x11111111, so the copy was taken from the created
    // emission and not from the one in the file.
    expectValues(s, want);
    root->unlink();
}

TEST_F(SceneState, ANegativeDepthBiasByteReadsBackNegative) {
    _sSceneDatabase* db = oneState(1, 0, 0);
    _sState* s = db->getState(0);
    // The values 0x55 and 0x66 are markers that make the byte pattern findable. The negative value
    // is patched in later.
    s->depthBias = 0x55;
    s->alphaRef = 0x66;
    s->depthBiasRate = 2.5f;
    Bytes file = scenefixture::writeScene(db, "qfo");
    db->unlink();
    // depthTest (1), depthBias and depthBiasRate lie side by side in the record.
    const Bytes near = {0x66, 0x01, 0x55, 0x00, 0x00, 0x20, 0x40};
    const size_t at = scenetest::locate(file, near);
    ASSERT_NE(at, std::string::npos);
    // Offset 2 skips alphaRef and depthTest and lands on the 0x55 of depthBias.
    file[at + 2] = 0xFF;
    pelorin::Serializer reader;
    pelorin::Object* root = scenefixture::readScene(reader, file, "qfo");
    _sState* back = firstState(root);
    ASSERT_NE(back, nullptr);
    // The byte 0xFF is -1 only if the field is read as signed; unsigned it would be 255. With the
    // rate of 2.5 the product is -2.5, which the conversion to int cuts to -2.
    EXPECT_EQ(back->depthBias, -1);
    // The renderer's polygon-offset units truncate toward zero.
    EXPECT_EQ(static_cast<int>(back->depthBias * back->depthBiasRate), -2);
    root->unlink();
}

TEST_F(SceneState, ACloneSharesTexturesShaderAndCallbacksButOwnsItsParameters) {
    _sSceneDatabase* db = scenefixture::buildScene();
    ASSERT_NE(db, nullptr);
    _sState* source = db->getStateByName("opaque");
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->texture.count, 1);
    _sTexture* texture = source->texture.data[0];
    // Taken before the texture is also put into textureRef, so the later comparisons cover that
    // slot as well as the clones.
    const int32_t textureCount = texture->getReferenceCount();
    // A made-up address that is only stored and compared, never dereferenced by this test.
    auto* shader = reinterpret_cast<_sShader*>(uintptr_t{0x1000});
    source->setShader(shader);
    source->setPreDrawCallback(&noop, 11);
    source->setPostDrawCallback(&noop, 22);
    source->setDrawFlags(_sState::kDRAW_FLAG_SKIP);
    // Slot 0 stays null while slot 1 gets the texture, so the clone has to carry over a null entry
    // as well.
    source->textureRef.setArraySize(2);
    source->textureRef.setByIndex(1, texture);

    // Shallow and deep clones must give the same result: even a deep one shares the texture
    // instead of duplicating it.
    for (bool deep : {false, true}) {
        SCOPED_TRACE(deep);
        auto* copy = static_cast<_sState*>(pelorin::ClassObject::clone(source, deep));
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->texture.count, 1);
        EXPECT_EQ(copy->texture.data[0], texture);
        ASSERT_EQ(copy->textureRef.count, 2);
        EXPECT_EQ(copy->textureRef.data[0], nullptr);
        EXPECT_EQ(copy->textureRef.data[1], texture);
        // Neither the textureRef entry nor the clone's own lists may raise the count.
        EXPECT_EQ(texture->getReferenceCount(), textureCount);
        EXPECT_EQ(copy->getShader(), shader);
        EXPECT_EQ(copy->getPreDrawCallback(), &noop);
        EXPECT_EQ(copy->getPreDrawArgument(), 11u);
        EXPECT_EQ(copy->getPostDrawCallback(), &noop);
        EXPECT_EQ(copy->getPostDrawArgument(), 22u);
        EXPECT_EQ(copy->getDrawFlags(), _sState::kDRAW_FLAG_SKIP);
        EXPECT_STREQ(copy->name.getPtr(0), "opaque");
        ASSERT_EQ(copy->userParameter.count, 2);
        // The parameters need their own storage: renaming the copy's first one must leave
        // "roughness" in the source.
        EXPECT_NE(copy->userParameter.data, source->userParameter.data);
        copy->userParameter.data[0].setName("changed");
        EXPECT_STREQ(source->userParameter.data[0].getName(), "roughness");
        EXPECT_EQ(copy->userParameter.data[1].getValue().getS32(), 1);
        copy->unlink();
        // Releasing the clone must not take away a reference that it never added.
        EXPECT_EQ(texture->getReferenceCount(), textureCount);
    }

    // Copying onto itself changes nothing; a source of another class gives
    // no run-time members.
    pelorin::ClassObject::deepCopy(source, source);
    // A self-copy that cleared its target first would lose both lists, so their sizes are checked
    // again.
    EXPECT_EQ(source->userParameter.count, 2);
    EXPECT_EQ(source->textureRef.count, 2);
    _sState* other = pelorin::createObject<_sState>();
    // A texture is not a state and null is no object. Both calls must return without setting a
    // shader or draw flags.
    other->userCopy(texture);
    other->userCopy(nullptr);
    EXPECT_EQ(other->getShader(), nullptr);
    EXPECT_EQ(other->getDrawFlags(), 0u);
    other->unlink();
    db->unlink();
}

// Resizing does not preserve contents, even when the list grows. Code that needs the old records
// must save them before calling setArraySize.
TEST_F(SceneState, AParameterListResizeDropsTheOldRecords) {
    _sState* s = pelorin::createObject<_sState>();
    s->userParameter.setArraySize(2);
    // One record gets a name and the other a user id, so a leftover of either kind would be
    // noticed after the resize.
    s->userParameter.data[0].setName("a");
    s->userParameter.data[1].setUserID(5);
    s->userParameter.setArraySize(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s->userParameter.data[i].getName(), nullptr);
        EXPECT_EQ(s->userParameter.data[i].getUserID(), 0u);
        // Type 1 is the integer kind, which a default-constructed variant has.
        EXPECT_EQ(s->userParameter.data[i].getValue().getVariantType(), 1u);
    }
    s->texture.setArraySize(3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s->texture.data[i], nullptr);
    s->texture.setArraySize(0);
    EXPECT_EQ(s->texture.count, 0);
    // Size zero gives up the storage altogether: the pointer is null, not an empty block.
    EXPECT_EQ(s->texture.data, nullptr);
    s->unlink();
}

}  // namespace
