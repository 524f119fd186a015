// The text table and the camera resource as the object system writes and
// reads them: field order, defaults, the typed value's bytes, both byte
// orders, the libraries' versions; and the table's own operations (sizes,
// type names, copies that own their strings, the per-trunk bindings).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "effect/draw/DalventTextTable.h"
#include "effect/draw/VelkoraCameraResource.h"
#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/PrimitiveField.h"
#include "runtime/object/Serializer.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/SceneFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using _sFontDef::Variant;
using dalvent_text_table_pelorin::DalventText;
using dalvent_text_table_pelorin::DefaultData;

// Shared setup for the text table and camera tests. The object system is started before each test,
// since the tests create, write and read registered objects. The one piece of static state the
// tests change by hand, the version check switch, is put back afterwards.
class ResourceClass : public ::testing::Test {
protected:
    void SetUp() override { serialtest::startObjectSystem(); }
    // The switch is static and outlives a test. A failed ASSERT leaves the test body at once and
    // skips any reset there, so the reset has to be here or later tests would read with the check
    // still on.
    void TearDown() override { pelorin::ChunkProcessorBinary::_verifyClass = false; }
};

// The extension is what tells the scene helpers the byte order, so a file must be read back with
// the same flag it was written with.
const char* extensionOf(bool bigEndian) { return bigEndian ? "pqb" : "pql"; }

// Gives null when the read yields no root object, so callers assert on the result before using it.
// The caller supplies the serializer, which therefore lives on beside the returned object, and the
// caller unlinks that object.
template <class T>
T* readBack(const Bytes& file, bool bigEndian, pelorin::Serializer& serializer) {
    pelorin::Object* root = scenefixture::readScene(serializer, file, extensionOf(bigEndian));
    return root != nullptr ? pelorin::dynamicCast<T>(root) : nullptr;
}

// Rewrites the library version that follows the library's name in a chunk.
bool patchVersion(Bytes& file, const char* library, int from, int to, bool bigEndian) {
    // The count includes the terminating zero. The search therefore cannot stop at a longer name
    // that merely begins with this one, and the version word starts exactly n bytes after the
    // match.
    const size_t n = std::strlen(library) + 1;
    auto at = std::search(file.begin(), file.end(), library, library + n);
    if (at == file.end() || file.end() - at < static_cast<std::ptrdiff_t>(n + 4)) return false;
    uint8_t* v = &*(at + static_cast<std::ptrdiff_t>(n));
    // Gives byte i of x as it lies in the file. For 1001 (0x3E9) the bytes are 00 00 03 E9 in big
    // endian and E9 03 00 00 in little endian.
    const auto word = [&](int x, int i) { return static_cast<uint8_t>(x >> (bigEndian ? 8 * (3 - i) : 8 * i)); };
    // All four bytes are compared before any is written, so a false return leaves the file as it
    // was. It also makes the caller's assertion prove which version the writer stored.
    for (int i = 0; i < 4; ++i)
        if (v[i] != word(from, i)) return false;
    for (int i = 0; i < 4; ++i) v[i] = word(to, i);
    return true;
}

// Each call uses a new operator, so the result holds this one value's bytes and nothing from an
// earlier call.
Bytes bytesOf(const Variant& v, bool bigEndian) {
    auto op = serialtest::makeOperator(bigEndian);
    *op << v;
    return serialtest::outputOf(*op);
}

// ---- the typed value -------------------------------------------------------------------------------

TEST_F(ResourceClass, TypedValuesAreTheEnumerationThenTheValueAndNothingForTypeMax) {
    for (bool be : {false, true}) {
        Variant f;
        f.type = _sFontDef::kTYPE_FLOAT;
        f.value.f = 1.5f;
        // 1.5f has the bit pattern 0x3FC00000. The type word and the value are each swapped as
        // separate four-byte units.
        const Bytes floatLE = {2, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F};
        const Bytes floatBE = {0, 0, 0, 2, 0x3F, 0xC0, 0x00, 0x00};
        EXPECT_EQ(bytesOf(f, be), be ? floatBE : floatLE);

        Variant s;
        s.type = _sFontDef::kTYPE_STRING;
        s.value.str = "abc";
        // After the type word comes a two-byte length that counts the terminating zero, so "abc"
        // stores 4. Byte order affects the type and the length; the characters keep their order.
        const Bytes stringLE = {3, 0, 0, 0, 4, 0, 'a', 'b', 'c', 0};
        const Bytes stringBE = {0, 0, 0, 3, 0, 4, 'a', 'b', 'c', 0};
        EXPECT_EQ(bytesOf(s, be), be ? stringBE : stringLE);

        Variant u;
        u.type = _sFontDef::kTYPE_UNSIGNED_INTEGER;
        u.value.u = 0xFFFFFFFEu;
        EXPECT_EQ(bytesOf(u, be), be ? Bytes({0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE}) : Bytes({1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));

        Variant max;
        max.type = _sFontDef::kTYPE_MAX;
        // Not even the type word is written for this type, so a reader would find nothing to
        // consume.
        EXPECT_TRUE(bytesOf(max, be).empty());

        // Read back: the float, and the string in a new array of its own.
        Variant g;
        serialtest::Reader rf(bytesOf(f, be), be);
        *rf >> g;
        EXPECT_EQ(g.type, _sFontDef::kTYPE_FLOAT);
        EXPECT_EQ(g.value.f, 1.5f);
        Variant t;
        serialtest::Reader rs(bytesOf(s, be), be);
        *rs >> t;
        ASSERT_EQ(t.type, _sFontDef::kTYPE_STRING);
        EXPECT_NE(t.value.str, s.value.str);
        EXPECT_STREQ(t.value.str, "abc");
        // The variant does not free its string: s points at a literal and t at an array made by
        // the read. Whoever reads a bare variant must release the string with delete[].
        delete[] t.value.str;
    }
    // The name table is indexed by the type's value, with kTYPE_MAX at 4. The entry after it has a
    // null name, which marks the end.
    EXPECT_STREQ(_sFontDef::__enumVariantTypeID[4].name, "kTYPE_MAX");
    EXPECT_EQ(_sFontDef::__enumVariantTypeID[5].name, nullptr);
}

// A stored length of 0 reads as an empty text.
TEST_F(ResourceClass, AStringOfStoredLengthZeroReadsEmpty) {
    Variant t;
    // Type 3 in little endian, then a two-byte length of 0 and no characters, not even a
    // terminator. The reader has to supply the zero itself, in an array that is still freed with
    // delete[].
    serialtest::Reader r(Bytes{3, 0, 0, 0, 0, 0}, false);
    *r >> t;
    ASSERT_EQ(t.type, _sFontDef::kTYPE_STRING);
    EXPECT_STREQ(t.value.str, "");
    delete[] t.value.str;
}

// ---- the text table ----------------------------------------------------------------------------------

DalventTextTable* sampleTable() {
    // Builds a table with one default record for each of the four storable types, so a round trip
    // covers every branch of the typed value. The caller holds the reference and must unlink it.
    auto* table = pelorin::createObject<DalventTextTable>();
    table->_strName.set("board");
    table->setVectorSize(2);
    table->setDalventText(0, DalventText{7, pelorin::String("Score $[0]")});
    table->setDalventText(1, DalventText{9, pelorin::String("")});
    table->setDefaultDataVectorSize(4);
    // One record is refilled for all four calls, which works because setDefaultData copies it.
    // Type and value must be changed together, since the type decides which member of the value is
    // used.
    DefaultData d;
    d.id = 1;
    d.variant.type = _sFontDef::kTYPE_SIGNED_INTEGER;
    d.variant.value.s = -12;
    table->setDefaultData(0, d);
    d.id = 2;
    d.variant.type = _sFontDef::kTYPE_FLOAT;
    d.variant.value.f = 0.25f;
    table->setDefaultData(1, d);
    d.variant.type = _sFontDef::kTYPE_STRING;
    d.variant.value.str = "player";  // copied: the record owns its copy
    d.id = 3;
    table->setDefaultData(2, d);
    d.variant.type = _sFontDef::kTYPE_UNSIGNED_INTEGER;
    d.variant.value.u = 5;
    d.id = 4;
    table->setDefaultData(3, d);
    return table;
}

TEST_F(ResourceClass, ATextTableComesBackFromItsChunkInBothByteOrders) {
    for (bool be : {false, true}) {
        DalventTextTable* table = sampleTable();
        const Bytes file = scenefixture::writeScene(table, extensionOf(be), "texts");
        // The original is released before the read, so what comes back can only have been built
        // from the bytes.
        table->unlink();
        ASSERT_FALSE(file.empty());
        pelorin::Serializer serializer;
        DalventTextTable* back = readBack<DalventTextTable>(file, be, serializer);
        ASSERT_NE(back, nullptr) << be;
        EXPECT_STREQ(back->_strName.getText(), "board");
        ASSERT_EQ(back->_vecText.count, 2);
        DalventText text;
        back->getDalventText(0, &text);
        EXPECT_EQ(text.id, 7u);
        EXPECT_STREQ(text.text.getText(), "Score $[0]");
        ASSERT_EQ(back->_vecDefaultData.count, 4);
        const DefaultData* d = back->_vecDefaultData.data;
        EXPECT_EQ(d[0].variant.value.s, -12);
        EXPECT_EQ(d[1].variant.value.f, 0.25f);
        ASSERT_EQ(d[2].variant.type, _sFontDef::kTYPE_STRING);
        EXPECT_STREQ(d[2].variant.value.str, "player");
        EXPECT_EQ(d[3].id, 4u);
        EXPECT_EQ(d[3].variant.value.u, 5u);
        // Read tables carry their binding maps.
        EXPECT_NE(back->_mapUserData, nullptr);
        EXPECT_TRUE(DalventTextTable::_bDeserialize);
        back->unlink();
    }
}

// Version 1000 only.
TEST_F(ResourceClass, ATextTableOfLibraryVersion1001IsRefused) {
    for (bool be : {false, true}) {
        DalventTextTable* table = sampleTable();
        const Bytes file = scenefixture::writeScene(table, extensionOf(be), "texts");
        table->unlink();
        Bytes other = file;
        ASSERT_TRUE(patchVersion(other, "dalvent_text_table_pelorin", 1000, 1001, be));
        // With the check on for both reads, the unpatched file acts as the control: it still
        // loads, so the refusal comes from the changed version and not from the switch itself.
        pelorin::ChunkProcessorBinary::_verifyClass = true;
        pelorin::Serializer s1, s2;
        EXPECT_EQ(scenefixture::readScene(s1, other, extensionOf(be)), nullptr);
        pelorin::Object* ok = scenefixture::readScene(s2, file, extensionOf(be));
        EXPECT_NE(ok, nullptr);
        if (ok != nullptr) ok->unlink();
    }
    const auto* lib = dalvent_text_table_pelorin::Libdalvent_text_table_pelorin::getLibrary();
    ASSERT_NE(lib, nullptr);
    EXPECT_STREQ(lib->getLibraryName(), "dalvent_text_table_pelorin");
    EXPECT_EQ(lib->getVersion(), 1000);
    EXPECT_FALSE(lib->testVersion(999));
    EXPECT_FALSE(lib->testVersion(1001));
}

TEST_F(ResourceClass, DefaultDataTypeNamesAreExact) {
    // 4 is kTYPE_MAX, the answer for anything unknown. Matching is case sensitive, and an empty or
    // null name is accepted as input and also gives 4.
    const std::pair<const char*, uint32_t> names[] = {{"int", 0},  {"uint", 1},   {"float", 2}, {"string", 3},
                                                      {"INT", 4},  {"double", 4}, {"", 4},      {nullptr, 4}};
    for (auto [name, type] : names) EXPECT_EQ(DalventTextTable::getDefaultDataType(name), type) << (name ? name : "null");
}

TEST_F(ResourceClass, SetVectorSizeKeepsTheFirstTexts) {
    struct Case {
        uint32_t from, to;
    };
    // Shrinking, growing and emptying. Going from 2 to 6 keeps texts "0" and "1" and leaves
    // entries 2 to 5 with empty text; going from 3 to 0 must leave a count of 0.
    for (Case c : {Case{5, 2}, Case{2, 6}, Case{3, 0}}) {
        auto* table = pelorin::createObject<DalventTextTable>();
        table->setVectorSize(c.from);
        for (uint32_t i = 0; i < c.from; ++i)
            table->setDalventText(i, DalventText{i + 1, pelorin::String(std::to_string(i).c_str())});
        table->setVectorSize(c.to);
        ASSERT_EQ(table->_vecText.count, static_cast<int32_t>(c.to));
        for (uint32_t i = 0; i < c.to; ++i) {
            DalventText t;
            table->getDalventText(i, &t);
            EXPECT_STREQ(t.text.getText(), i < c.from ? std::to_string(i).c_str() : "") << i;
            if (i < c.from) {
                EXPECT_EQ(t.id, i + 1);
            }
        }
        table->unlink();
    }
}

// Copies of a table own their strings, so each table frees its own; the
// variant arrays bound to trunks stay the caller's.
TEST_F(ResourceClass, CopiesDuplicateStringValuesAndDestroyingFreesOnlyTheTablesOwn) {
    DalventTextTable* table = sampleTable();
    // Shallow clones must duplicate the strings too. If a clone shared the pointer, unlinking it
    // would free the string the original table still uses, which the check after the loop would
    // read.
    for (bool deep : {true, false}) {
        auto* copy = static_cast<DalventTextTable*>(pelorin::ClassObject::clone(table, deep));
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->_vecDefaultData.count, 4);
        EXPECT_NE(copy->_vecDefaultData.data[2].variant.value.str, table->_vecDefaultData.data[2].variant.value.str);
        EXPECT_STREQ(copy->_vecDefaultData.data[2].variant.value.str, "player");
        copy->unlink();
    }
    EXPECT_STREQ(table->_vecDefaultData.data[2].variant.value.str, "player");

    // Never read: its binding maps are made by the first binding.
    EXPECT_EQ(table->_mapUserData, nullptr);
    // Zero initialisation gives both elements type 0, kTYPE_SIGNED_INTEGER. The array outlives the
    // table, so its type can be read again after the unlink. The null trunk in the call below is a
    // valid key.
    const Variant bound[2] = {};
    table->setUserData(nullptr, bound, 2);
    table->unlink();  // frees the maps and its strings; bound stays
    EXPECT_EQ(bound[1].type, _sFontDef::kTYPE_SIGNED_INTEGER);

    auto* bare = pelorin::createObject<DalventTextTable>();
    bare->unlink();  // no maps to free
}

// A later binding of the same trunk replaces the earlier; an ended trunk's
// binding goes.
TEST_F(ResourceClass, ABindingReplacesTheTrunksEarlierOneAndGoesWithTheTrunk) {
    auto* table = pelorin::createObject<DalventTextTable>();
    // Made-up addresses that serve only as map keys; they must not be dereferenced.
    const auto* trunkA = reinterpret_cast<const _vkkTrunkStatus*>(0x1000);
    const auto* trunkB = reinterpret_cast<const _vkkTrunkStatus*>(0x2000);
    // The lengths differ so that the count map, as well as the pointer map, shows which binding is
    // in force.
    const Variant first[1] = {}, second[3] = {};
    table->setUserData(trunkA, first, 1);
    table->setUserData(trunkB, first, 1);
    table->setUserData(trunkA, second, 3);
    // The map holds the caller's own pointer, not a copy, so a bound array must stay alive while
    // it is bound. Pointer and count sit in two maps that have to be replaced and removed
    // together.
    EXPECT_EQ(table->_mapUserData->at(trunkA), second);
    EXPECT_EQ(table->_mapUserDataCount->at(trunkA), 3u);
    table->removeUserData(trunkA);
    EXPECT_EQ(table->_mapUserData->count(trunkA), 0u);
    EXPECT_EQ(table->_mapUserDataCount->count(trunkA), 0u);
    EXPECT_EQ(table->_mapUserData->at(trunkB), first);
    table->unlink();
}

// ---- the camera resource ---------------------------------------------------------------------------

TEST_F(ResourceClass, ANewCameraResourceHasItsDefaults) {
    auto* c = pelorin::createObject<VelkoraCameraResource>();
    EXPECT_EQ(c->_cameraID, 0u);
    EXPECT_EQ(c->_position, _sSerial::_sVector3d::zero);
    EXPECT_EQ(c->_target, _sSerial::_sVector3d::zero);
    EXPECT_EQ(c->_upVector, _sSerial::_sVector3d::zero);
    EXPECT_EQ(c->_fFovY, 0.0f);
    EXPECT_EQ(c->_fAspect, 0.0f);
    EXPECT_EQ(c->_fNear, 1.0f);
    EXPECT_EQ(c->_fFar, 1000.0f);
    EXPECT_TRUE(c->_bPerspective);
    EXPECT_EQ(c->_width, 0u);
    EXPECT_EQ(c->_height, 0u);
    c->unlink();
}

// The fields in stored order: 62 bytes, _width and _height before
// _bPerspective.
TEST_F(ResourceClass, CameraFieldsAreSixtyTwoBytesInStoredOrder) {
    auto* c = pelorin::createObject<VelkoraCameraResource>();
    c->_cameraID = 3;
    c->_position = {1.0f, 2.0f, 3.0f};
    c->_width = 640;
    // Four different bytes make a wrong byte order or a shifted offset visible.
    c->_height = 0x01020304u;
    c->_bPerspective = false;
    const char* order[] = {"_cameraID", "_position", "_target", "_upVector", "_fFovY", "_fAspect",
                           "_fNear",    "_fFar",     "_width",  "_height",   "_bPerspective"};
    for (bool be : {false, true}) {
        auto op = serialtest::makeOperator(be);
        int i = 0;
        for (pelorin::FieldObject* f = VelkoraCameraResource::__pClassObject->getFieldList(); f != nullptr;
             f = f->getNextField(), ++i) {
            // Stops the test before an extra field could index past the eleven names. The equality
            // check after the loop catches a missing one.
            ASSERT_LT(i, 11);
            EXPECT_STREQ(f->getFieldName(), order[i]);
            ASSERT_TRUE(static_cast<pelorin::PrimitiveFieldAbstract*>(f)->dump(c, *op));
        }
        EXPECT_EQ(i, 11);
        const Bytes bytes = serialtest::outputOf(*op);
        // One byte of id, three vectors of 12, four floats of 4, two sizes of 4 and one byte for
        // the flag: 1 + 36 + 16 + 8 + 1 = 62. The height therefore starts at 57 and the flag is
        // byte 61.
        ASSERT_EQ(bytes.size(), 62u);
        EXPECT_EQ(bytes[0], 3);
        // 1.0f is 0x3F800000, and the position starts at byte 1. Its 3F byte is thus at offset 1
        // in big endian and at offset 4 in little endian.
        EXPECT_EQ(bytes[1 + (be ? 0 : 3)], 0x3F);  // 1.0f
        const Bytes height = be ? Bytes{1, 2, 3, 4} : Bytes{4, 3, 2, 1};
        EXPECT_EQ(Bytes(bytes.begin() + 57, bytes.begin() + 61), height);
        EXPECT_EQ(bytes[61], 0);
    }
    c->_bPerspective = true;
    auto op = serialtest::makeOperator(false);
    static_cast<pelorin::PrimitiveFieldAbstract*>(VelkoraCameraResource::__pClassObject->getFieldByName("_bPerspective"))
        ->dump(c, *op);
    // True is stored as 0xFF rather than 1.
    EXPECT_EQ(serialtest::outputOf(*op), Bytes{0xFF});
    c->unlink();
}

TEST_F(ResourceClass, ACameraResourceComesBackFromItsChunkInBothByteOrders) {
    for (bool be : {false, true}) {
        auto* c = pelorin::createObject<VelkoraCameraResource>();
        // The values set here differ from a new resource's defaults, so a field the reader skipped
        // would show up in the comparisons below.
        c->_cameraID = 7;
        c->_position = {0.0f, 1.0f, 360.0f};
        c->_target = {0.5f, 0.0f, 0.0f};
        c->_upVector = {0.0f, 1.0f, 0.0f};
        c->_fFovY = 45.0f;
        c->_fAspect = 1.5f;
        c->_fNear = 0.5f;
        c->_fFar = 5000.0f;
        c->_width = 1280;
        c->_height = 720;
        c->_bPerspective = false;
        const Bytes file = scenefixture::writeScene(c, extensionOf(be), "cam");
        c->unlink();
        pelorin::Serializer serializer;
        VelkoraCameraResource* back = readBack<VelkoraCameraResource>(file, be, serializer);
        ASSERT_NE(back, nullptr) << be;
        EXPECT_EQ(back->_cameraID, 7u);
        EXPECT_EQ(back->_position.z, 360.0f);
        EXPECT_EQ(back->_target.x, 0.5f);
        EXPECT_EQ(back->_upVector.y, 1.0f);
        EXPECT_EQ(back->_fFovY, 45.0f);
        EXPECT_EQ(back->_fAspect, 1.5f);
        EXPECT_EQ(back->_fNear, 0.5f);
        EXPECT_EQ(back->_fFar, 5000.0f);
        EXPECT_EQ(back->_width, 1280u);
        EXPECT_EQ(back->_height, 720u);
        EXPECT_FALSE(back->_bPerspective);
        back->unlink();

        // Versions 1000 to 1002 read; 1003 is refused.
        for (auto [version, accepted] : {std::pair{1000, true}, std::pair{1001, true}, std::pair{1003, false}}) {
            Bytes other = file;
            ASSERT_TRUE(patchVersion(other, "velkora_kiv", 1002, version, be));
            // Turned on only around the patched reads and off again after each, so the plain round
            // trip of the next byte order runs without the check.
            pelorin::ChunkProcessorBinary::_verifyClass = true;
            pelorin::Serializer s;
            pelorin::Object* root = scenefixture::readScene(s, other, extensionOf(be));
            EXPECT_EQ(root != nullptr, accepted) << version;
            if (root != nullptr) root->unlink();
            pelorin::ChunkProcessorBinary::_verifyClass = false;
        }
    }
    const auto* lib = velkora_kiv::Libvelkora_kiv::getLibrary();
    ASSERT_NE(lib, nullptr);
    EXPECT_STREQ(lib->getLibraryName(), "velkora_kiv");
    EXPECT_EQ(lib->getVersion(), 1002);
    // Asks the library directly for both edges of the accepted range, 1000 and 1002, their outer
    // neighbours and a negative version.
    for (auto [version, accepted] : {std::pair{999, false}, std::pair{1000, true}, std::pair{1002, true},
                                     std::pair{1003, false}, std::pair{-1, false}})
        EXPECT_EQ(lib->testVersion(version), accepted) << version;
}

}  // namespace
