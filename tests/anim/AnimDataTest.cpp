// The animation data classes as the object system sees them (names, library,
// parents, fields with their types, sizes, requirements and targets), the
// values of new objects, and a database with every property and curve kind
// through a chunk file of either byte order: the class schemas it records,
// the key and sample bytes, derived fields first, and everything read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "anim/AnimDatabase.h"
#include "anim/Libvrl.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/ObjectSystem.h"
#include "runtime/object/Serializer.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/AnimFixture.h"
#include "tests/support/ChunkBuilder.h"
#include "tests/support/Created.h"
#include "tests/support/SchemaCheck.h"

using namespace vrl;
using serialtest::Bytes;
using namespace testsupport::schema;
using ClassSpec = Class;

namespace {

// One row per class: name, base class, a flag that is false for AnimCurve alone, and the fields in
// stored order with type, flags, size and target. Sizes are those the file records, so an object
// reference counts 2, a vector of three floats 12, and strings and lists 0. Both the registration
// test and the chunk test compare against this table, the latter field by field by index, so
// moving a row's fields breaks it.
const std::vector<ClassSpec>& classes() {
    static const std::vector<ClassSpec> table = {
        {"vrl::AnimDatabase",
         "pelorin::Object",
         true,
         {{"_pSceneProperty", "ObjectId", R, 2, "vrl::SceneProperty"},
          {"_cameraPropertyVector", "ObjectVector", RA, 0, "CameraProperty=vrl::CameraProperty"},
          {"_sceneNodePropertyVector", "ObjectVector", RA, 0, "SceneNodeProperty=vrl::SceneNodeProperty"},
          {"_customParameterSetVector", "ObjectVector", RA, 0,
           "CustomParameterSetProperty=vrl::CustomParameterSetProperty"}}},
        {"vrl::SceneProperty",
         "pelorin::Object",
         true,
         {{"_magicWord", "int", P, 4, nullptr},
          {"_frameNumber", "int", P, 4, nullptr},
          {"_bQuaternion", "bool", P, 1, nullptr},
          {"_bIgnoreParentScale", "bool", P, 1, nullptr},
          {"_cameraNumber", "int", P, 4, nullptr},
          {"_cameraAnimationNumber", "int", P, 4, nullptr},
          {"_sceneNodeNumber", "int", P, 4, nullptr},
          {"_transformAnimationNumber", "int", P, 4, nullptr},
          {"_customParameterSetNumber", "unsigned short", P, 2, nullptr},
          {"_animationName", "String", P, 0, nullptr}}},
        {"vrl::SceneElementProperty",
         "pelorin::Object",
         true,
         {{"_name", "String", P, 0, nullptr},
          {"_bHasAnim", "bool", P, 1, nullptr},
          {"_curveVector", "ObjectVector", RA, 0, "AnimCurve=vrl::AnimCurve"}}},
        {"vrl::SceneNodeProperty",
         "vrl::SceneElementProperty",
         true,
         {{"_translation", "_sVector3d", P, 12, nullptr},
          {"_scale", "_sVector3d", P, 12, nullptr},
          {"_quaternion", "_sQuaternion", P, 16, nullptr}}},
        {"vrl::CameraProperty",
         "vrl::SceneElementProperty",
         true,
         {{"_position", "_sVector3d", P, 12, nullptr},
          {"_upVector", "_sVector3d", P, 12, nullptr},
          {"_target", "_sVector3d", P, 12, nullptr},
          {"_fovY", "f32", P, 4, nullptr}}},
        {"vrl::CustomParameter", "vrl::SceneElementProperty", true, {{"_defaultValue", "f32", P, 4, nullptr}}},
        {"vrl::CustomParameterSetProperty",
         "pelorin::Object",
         true,
         {{"_name", "String", P, 0, nullptr},
          {"_customParameterVector", "ObjectVector", RA, 0, "vrl::CustomParameter=vrl::CustomParameter"}}},
        {"vrl::AnimCurve", "pelorin::Object", false, {}},
        {"vrl::AnimCurveFloat", "vrl::AnimCurve", true, {{"_vecKeys", "Vector", PA, 0, "AnimSplineKey"}}},
        {"vrl::AnimCurveFloatPlot", "vrl::AnimCurve", true, {{"_vecVals", "Vector", PA, 0, "f32"}}},
        {"vrl::AnimCurveShort", "vrl::AnimCurve", true, {{"_vecKeys", "Vector", PA, 0, "AnimSplineKeyShort"}}},
        {"vrl::AnimCurveShortPlot", "vrl::AnimCurve", true, {{"_vecVals", "Vector", PA, 0, "s16"}}},
    };
    return table;
}

class AnimData : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
};

// The five calls name the database and the four curve kinds, yet the table expects twelve classes,
// so the property classes and the bases must have been registered along with them or earlier.
TEST_F(AnimData, EveryClassIsRegisteredWithItsFieldsInStoredOrder) {
    AnimDatabase::registerClass();
    AnimCurveFloat::registerClass();
    AnimCurveFloatPlot::registerClass();
    AnimCurveShort::registerClass();
    AnimCurveShortPlot::registerClass();
    testsupport::schema::expectClasses(classes(), Libvrl::getLibrary(), "vrl::");
}

TEST_F(AnimData, NewObjectsHoldTheirDefaults) {
    testsupport::Created<SceneProperty> header;
    ASSERT_NE(header.object, nullptr);
    EXPECT_EQ(header->_magicWord, 0x4B444130);
    EXPECT_EQ(header->_frameNumber, 0);
    EXPECT_TRUE(header->_bQuaternion);
    EXPECT_FALSE(header->_bIgnoreParentScale);
    // The five counts are joined with a bitwise or: the result is 0 just when each of them is 0,
    // so one check covers them.
    EXPECT_EQ(header->_cameraNumber | header->_cameraAnimationNumber | header->_sceneNodeNumber |
                  header->_transformAnimationNumber | header->_customParameterSetNumber,
              0);
    // An empty String has size 1, not 0: the size counts the closing zero.
    EXPECT_EQ(header->_animationName.getSize(), 1u);
    EXPECT_STREQ(header->getAnimationName(), "");

    testsupport::Created<SceneNodeProperty> node;
    EXPECT_STREQ(node->getName(), "");
    EXPECT_FALSE(node->_bHasAnim);
    EXPECT_EQ(node->_curveVector.count, 0);
    EXPECT_EQ(node->_translation, _sSerial::_sVector3d{});
    EXPECT_EQ(node->_scale, _sSerial::_sVector3d{});
    EXPECT_EQ(node->_quaternion, _sSerial::_sQuaternion{});
    EXPECT_EQ(node->_sameNameIndex, 0);

    testsupport::Created<CameraProperty> camera;
    EXPECT_EQ(camera->_fovY, 0.0f);
    EXPECT_EQ(camera->_position, _sSerial::_sVector3d{});
    testsupport::Created<CustomParameter> parameter;
    EXPECT_EQ(parameter->_defaultValue, 0.0f);
    testsupport::Created<CustomParameterSetProperty> set;
    EXPECT_EQ(set->_customParameterVector.count, 0);
    EXPECT_EQ(set->_name.getSize(), 1u);

    testsupport::Created<AnimDatabase> db;
    EXPECT_EQ(db->_pSceneProperty, nullptr);
    EXPECT_EQ(db->_cameraPropertyVector.count + db->_sceneNodePropertyVector.count +
                  db->_customParameterSetVector.count,
              0);
    EXPECT_EQ(db->getDatabaseID(), 0u);
    EXPECT_STREQ(db->getAnimationName(), "");
    testsupport::Created<AnimCurveFloat> keys;
    EXPECT_EQ(keys->_vecKeys.count, 0);
    testsupport::Created<AnimCurveShortPlot> samples;
    EXPECT_EQ(samples->_vecVals.count, 0);
}

TEST_F(AnimData, TheLibraryIsVrl1001) {
    Libvrl* library = Libvrl::getLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_STREQ(library->getLibraryName(), "vrl");
    EXPECT_EQ(library->getVersion(), 1001);
    // testVersion wants the exact number: neighbours on both sides fail, older or newer, and so
    // does the negated one.
    for (int v : {0, 1000, 1002, -1001}) EXPECT_FALSE(library->testVersion(v)) << v;
    EXPECT_TRUE(library->testVersion(1001));
    EXPECT_EQ(pelorin::Object::getObjectSystem()->getLibraryByName("vrl"), library);
}

// ---- files ----

// The tables at the head of a chunk file, as it lists them.
struct FileField {
    std::string name;
    int flags;
    int size;
};
// parent counts from 1 in the order of the class table, so 2 means classes[1].
struct FileClass {
    std::string name;
    int flags;
    int parent;
    std::vector<FileField> fields;
};
struct FileTables {
    std::vector<std::pair<std::string, int>> libraries;
    std::vector<FileClass> classes;
};

// Decodes without the project's own reader, so an error that writer and reader share would still
// show up in these tables. It keeps a reference to the bytes, which must outlive it.
class Cursor {
public:
    Cursor(const Bytes& b, size_t at, bool big) : b(b), at(at), big(big) {}
    uint32_t word(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            // A byte past the end counts as 0, and a zero length or tag is what ends the lists in
            // tablesOf.
            const uint32_t byte = at < b.size() ? b[at] : 0;
            ++at;
            // The first byte is the highest in big order and the lowest in little order: bytes 01
            // 02 give 0x0102 or 0x0201.
            v |= byte << (big ? 8 * (n - 1 - i) : 8 * i);
        }
        return v;
    }
    int s8() { return static_cast<int8_t>(word(1)); }
    int s16() { return static_cast<int16_t>(word(2)); }
    int s32() { return static_cast<int32_t>(word(4)); }
    // False at the end of a list.
    bool text(std::string& out, bool shortForm) {
        // The length counts the closing zero: "vrl" is stored with 4, three characters are kept
        // and the position moves by 4. The short form holds the length in one byte, the long form
        // in two. On a length of 0 or less out keeps its old text.
        const int n = shortForm ? s8() : s16();
        if (n <= 0) return false;
        out.assign(reinterpret_cast<const char*>(b.data() + at), static_cast<size_t>(n - 1));
        at += static_cast<size_t>(n);
        return true;
    }

private:
    const Bytes& b;
    size_t at;
    bool big;
};

FileTables tablesOf(const Bytes& file) {
    FileTables t;
    // The tables start after a 16-byte header, whose first byte tells the byte order: 'X' stands
    // for big-endian.
    Cursor c(file, 16, file[0] == 'X');
    // The reads must follow the file exactly, as nothing marks where a table starts: metadata
    // strings, each after a nonzero tag byte, then the chunk's name, the libraries with their
    // versions and the classes, with the lists closed by a zero length. text is reused for
    // whichever string came last.
    std::string text;
    while (c.s8() != 0) c.text(text, false);
    c.text(text, true);
    while (c.text(text, true)) t.libraries.emplace_back(text, c.s32());
    while (c.text(text, true)) {
        // Braced initialisers are evaluated from left to right, so flags are read before the
        // parent. As arguments in parentheses the two reads could happen in either order. The
        // field records below depend on the same rule.
        FileClass fc{text, c.s8(), c.s16(), {}};
        while (c.text(text, true)) fc.fields.push_back({text, c.s8(), c.s16()});
        t.classes.push_back(fc);
    }
    return t;
}

size_t find(const Bytes& haystack, const Bytes& needle, size_t from = 0) {
    auto at = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(), needle.begin(),
                          needle.end());
    return at == haystack.end() ? std::string::npos : static_cast<size_t>(at - haystack.begin());
}

// The stored form of values, written by the project's primitive operators.
template <class F>
Bytes encoded(bool big, F write) {
    auto op = serialtest::makeOperator(big);
    write(*op);
    return serialtest::outputOf(*op);
}

Bytes keyArray(const animfixture::Curve& curve, bool big) {
    return encoded(big, [&](pelorin::PrimitiveOperator& op) {
        // A count, then one record per key. The casts matter: the operator picks the stored form
        // by the C++ type, so frame goes out as an unsigned short and attribute as an unsigned
        // char.
        op << static_cast<int>(curve.keys.size());
        for (const animfixture::Key& k : curve.keys) {
            op << static_cast<unsigned short>(k.frame);
            // The two key kinds differ in the value alone: a float as it is, or the short made by
            // encodeValue. The slope is an encoded short in both.
            if (curve.kind == animfixture::Curve::Short) {
                op << static_cast<short>(AnimSplineKeyShort::encodeValue(k.value));
            } else {
                op << k.value;
            }
            op << static_cast<short>(AnimSplineKey::encodeSlope(k.tangent)) << static_cast<unsigned char>(k.attribute);
        }
    });
}

// Checks the class as well as the contents. A failing ASSERT leaves just this function, so the
// caller's loop goes on with the next curve.
void expectCurve(const AnimCurve* got, const animfixture::Curve& want) {
    using C = animfixture::Curve;
    // A kind of None stands for an empty place in the curve list: the list keeps the entry, but
    // its pointer is null.
    if (want.kind == C::None) {
        EXPECT_EQ(got, nullptr);
        return;
    }
    ASSERT_NE(got, nullptr);
    if (want.kind == C::Float) {
        // dynamicCast gives null for an object of another class, which the next line turns into a
        // failure. The const is taken off for the cast alone; the object is only read.
        const auto* c = pelorin::dynamicCast<AnimCurveFloat>(const_cast<AnimCurve*>(got));
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->_vecKeys.count, static_cast<int32_t>(want.keys.size()));
        for (int32_t i = 0; i < c->_vecKeys.count; ++i) {
            const animfixture::Key& k = want.keys[static_cast<size_t>(i)];
            EXPECT_EQ(c->_vecKeys.data[i].frame, k.frame);
            EXPECT_EQ(c->_vecKeys.data[i].value, k.value);
            EXPECT_EQ(c->_vecKeys.data[i].slope, AnimSplineKey::encodeSlope(k.tangent));
            EXPECT_EQ(c->_vecKeys.data[i].attribute, k.attribute);
        }
    } else if (want.kind == C::Short) {
        const auto* c = pelorin::dynamicCast<AnimCurveShort>(const_cast<AnimCurve*>(got));
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->_vecKeys.count, static_cast<int32_t>(want.keys.size()));
        for (int32_t i = 0; i < c->_vecKeys.count; ++i) {
            const animfixture::Key& k = want.keys[static_cast<size_t>(i)];
            EXPECT_EQ(c->_vecKeys.data[i].frame, k.frame);
            // Encoding to a short loses digits, so the expected value is encoded as well rather
            // than the stored one decoded.
            EXPECT_EQ(c->_vecKeys.data[i].value, AnimSplineKeyShort::encodeValue(k.value));
            EXPECT_EQ(c->_vecKeys.data[i].slope, AnimSplineKey::encodeSlope(k.tangent));
            EXPECT_EQ(c->_vecKeys.data[i].attribute, k.attribute);
        }
    } else if (want.kind == C::FloatPlot) {
        const auto* c = pelorin::dynamicCast<AnimCurveFloatPlot>(const_cast<AnimCurve*>(got));
        ASSERT_NE(c, nullptr);
        // Comparing whole vectors covers the length too, so no count check is needed before it.
        EXPECT_EQ(std::vector<float>(c->_vecVals.data, c->_vecVals.data + c->_vecVals.count), want.samples);
    } else {
        const auto* c = pelorin::dynamicCast<AnimCurveShortPlot>(const_cast<AnimCurve*>(got));
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->_vecVals.count, static_cast<int32_t>(want.samples.size()));
        for (int32_t i = 0; i < c->_vecVals.count; ++i)
            EXPECT_EQ(c->_vecVals.data[i], AnimSplineKeyShort::encodeValue(want.samples[static_cast<size_t>(i)]));
    }
}

// Shared by nodes, cameras and custom parameters, since the three derive from
// SceneElementProperty. The name in the trace tells which of several like elements failed.
void expectElement(const SceneElementProperty* got, const std::string& name, bool hasAnim,
                   const std::vector<animfixture::Curve>& curves) {
    ASSERT_NE(got, nullptr);
    SCOPED_TRACE(name);
    EXPECT_EQ(got->getName(), name);
    EXPECT_EQ(got->_bHasAnim, hasAnim);
    ASSERT_EQ(got->_curveVector.count, static_cast<int32_t>(curves.size()));
    for (int32_t i = 0; i < got->_curveVector.count; ++i) {
        SCOPED_TRACE(i);
        expectCurve(got->_curveVector.data[i], curves[static_cast<size_t>(i)]);
    }
}

// Used on the database just built and again on the one read back, so spec is the common measure
// for both. The header's counts are checked apart from the lists, because they are stored fields
// of their own.
void expectDatabase(const AnimDatabase* db, const animfixture::Database& spec) {
    ASSERT_NE(db, nullptr);
    const SceneProperty* h = db->_pSceneProperty;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->_magicWord, 0x4B444130);
    EXPECT_EQ(h->_frameNumber, spec.frameNumber);
    EXPECT_TRUE(h->_bQuaternion);
    EXPECT_STREQ(h->getAnimationName(), spec.animationName.c_str());
    EXPECT_EQ(h->_sceneNodeNumber, static_cast<int32_t>(spec.nodes.size()));
    EXPECT_EQ(h->_cameraNumber, static_cast<int32_t>(spec.cameras.size()));
    EXPECT_EQ(h->_customParameterSetNumber, spec.parameterSets.size());

    ASSERT_EQ(db->_sceneNodePropertyVector.count, static_cast<int32_t>(spec.nodes.size()));
    for (size_t i = 0; i < spec.nodes.size(); ++i) {
        const SceneNodeProperty* p = db->_sceneNodePropertyVector.data[i];
        const animfixture::Node& n = spec.nodes[i];
        expectElement(p, n.name, n.hasAnim, n.curves);
        EXPECT_EQ(p->_translation, n.translation);
        EXPECT_EQ(p->_scale, n.scale);
        EXPECT_EQ(p->_quaternion, n.rotation);
    }
    ASSERT_EQ(db->_cameraPropertyVector.count, static_cast<int32_t>(spec.cameras.size()));
    for (size_t i = 0; i < spec.cameras.size(); ++i) {
        const CameraProperty* p = db->_cameraPropertyVector.data[i];
        const animfixture::Camera& c = spec.cameras[i];
        expectElement(p, c.name, c.hasAnim, c.curves);
        EXPECT_EQ(p->_position, c.position);
        EXPECT_EQ(p->_upVector, c.up);
        EXPECT_EQ(p->_target, c.target);
        EXPECT_EQ(p->_fovY, c.fovY);
    }
    ASSERT_EQ(db->_customParameterSetVector.count, static_cast<int32_t>(spec.parameterSets.size()));
    for (size_t i = 0; i < spec.parameterSets.size(); ++i) {
        const CustomParameterSetProperty* set = db->_customParameterSetVector.data[i];
        const animfixture::ParameterSet& s = spec.parameterSets[i];
        ASSERT_NE(set, nullptr);
        EXPECT_STREQ(set->_name.getPtr(0), s.name.c_str());
        ASSERT_EQ(set->_customParameterVector.count, static_cast<int32_t>(s.parameters.size()));
        for (size_t j = 0; j < s.parameters.size(); ++j) {
            const CustomParameter* p = set->_customParameterVector.data[j];
            // A parameter has one curve, so it is wrapped in a list of one. The element must
            // therefore have a list of length 1 even for the None kind, where its entry is null.
            expectElement(p, s.parameters[j].name, s.parameters[j].hasAnim, {s.parameters[j].curve});
            EXPECT_EQ(p->_defaultValue, s.parameters[j].defaultValue);
        }
    }
}

// Builds the fixture database once and, for each byte order, writes it, examines the bytes
// directly and reads it back. The direct look catches changes of the format that a round trip
// alone would accept.
TEST_F(AnimData, EveryPropertyAndCurveKindGoesThroughAChunkOfEitherByteOrder) {
    const animfixture::Database spec = animfixture::everyKind();
    AnimDatabase* db = animfixture::build(spec);
    ASSERT_NE(db, nullptr);
    expectDatabase(db, spec);
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const Bytes file = animfixture::write(db, big);
        ASSERT_GT(file.size(), 16u);
        EXPECT_EQ(file[0], big ? 'X' : 'P');
        EXPECT_EQ(file.size() % 32, 0u);

        // The library table names vrl 1001; the class table every class of
        // the tree with its schema, parents by their place in the table.
        const FileTables t = tablesOf(file);
        EXPECT_NE(std::find(t.libraries.begin(), t.libraries.end(), std::make_pair(std::string("vrl"), 1001)),
                  t.libraries.end());
        // Within this loop spec is the class row and hides the database of the same name outside.
        for (const ClassSpec& spec : classes()) {
            SCOPED_TRACE(spec.name);
            auto at = std::find_if(t.classes.begin(), t.classes.end(),
                                   [&](const FileClass& c) { return c.name == spec.name; });
            ASSERT_NE(at, t.classes.end());
            // The file's flag is 1 for the whole table, AnimCurve included, although its row
            // carries false.
            EXPECT_EQ(at->flags, 1);
            ASSERT_GT(at->parent, 0);
            ASSERT_LE(at->parent, static_cast<int>(t.classes.size()));
            EXPECT_EQ(t.classes[static_cast<size_t>(at->parent - 1)].name, spec.parent);
            ASSERT_EQ(at->fields.size(), spec.fields.size());
            for (size_t i = 0; i < spec.fields.size(); ++i) {
                EXPECT_EQ(at->fields[i].name, spec.fields[i].name);
                EXPECT_EQ(at->fields[i].flags, 1);
                EXPECT_EQ(at->fields[i].size, spec.fields[i].size);
            }
        }

        // Key records (frame, value, slope, attribute) and samples as stored.
        for (const animfixture::Curve& c : {animfixture::floatKeys(), animfixture::shortKeys()})
            EXPECT_NE(find(file, keyArray(c, big)), std::string::npos) << c.kind;
        const Bytes floats = encoded(big, [](auto& op) { op << 4 << 0.0f << 0.25f << 0.5f << 0.75f; });
        const Bytes shorts = encoded(big, [](auto& op) {
            // The shorts are 0, 0.25, 0.5 and 0.75 times 32767 with the fraction cut: 0.5 gives
            // 16383.5, stored as 16383.
            op << 4 << short{0} << short{8191} << short{16383} << short{24575};
        });
        EXPECT_NE(find(file, floats), std::string::npos);
        EXPECT_NE(find(file, shorts), std::string::npos);

        // A node's own fields come before those of its base.
        const Bytes own = encoded(big, [](auto& op) {
            // Translation 1,2,3, scale 1,1,2 and the rotation's four numbers follow each other as
            // in the class table: 12 + 12 + 16 = 40 bytes.
            op << 1.0f << 2.0f << 3.0f << 1.0f << 1.0f << 2.0f << 0.0f << 0.0f << 0.70710677f << 0.70710677f;
        });
        const Bytes name = encoded(big, [](auto& op) { op << pelorin::String("root"); });
        const size_t ownAt = find(file, own);
        ASSERT_NE(ownAt, std::string::npos);
        // The search starts at the node's own fields, so an earlier "root" in the file does not
        // count.
        const size_t nameAt = find(file, name, ownAt);
        ASSERT_NE(nameAt, std::string::npos);
        // The own fields take 40 bytes, so the name has to start within the next 24; a hit in some
        // later record fails.
        EXPECT_LT(nameAt - ownAt, 64u);

        pelorin::Serializer reader;
        pelorin::Object* root = reader.deserializeFromMemory(file.data(), static_cast<unsigned int>(file.size()));
        ASSERT_NE(root, nullptr);
        AnimDatabase* back = pelorin::dynamicCast<AnimDatabase>(root);
        EXPECT_NE(back, db);
        expectDatabase(back, spec);
        // back is the same object as root under its own type, so one unlink releases it. db stays
        // alive for the next byte order.
        root->unlink();
    }
    db->unlink();
}

// A hand-made chunk whose header carries only two fields: the others keep
// their defaults; and a magic word of any value loads as it is.
TEST_F(AnimData, FieldsAChunkDoesNotCarryKeepTheirDefaults) {
    AnimDatabase::registerClass();
    for (auto order : {testsupport::ChunkBuilder::LittleEndian, testsupport::ChunkBuilder::BigEndian}) {
        testsupport::ChunkBuilder b(order);
        b.endMeta().name("hand").library("pelorin", 1005).library("vrl", 1001).endList();
        // The classes are numbered from 1 as they are listed: pelorin::Object is 1 and the parent
        // of the other two, AnimDatabase is 2 and SceneProperty 3.
        b.beginClass("pelorin::Object").endClass();
        b.beginClass("vrl::AnimDatabase", 1, 1).field("_pSceneProperty", 1, 2).endClass();
        b.beginClass("vrl::SceneProperty", 1, 1).field("_frameNumber", 1, 4).field("_animationName", 1, 0).endClass();
        b.endList().endList().endList().objectCount(2);
        // The first record is the root, of class 2. Its one field refers to the other record, so
        // recordId counts from 0 and 1 means the second.
        b.beginObject(2).s16(testsupport::ChunkBuilder::recordId(1)).endObject();
        b.beginObject(3).s32(12).beginCounted().string("hand made").endCounted().endObject();
        const Bytes file = b.build();
        pelorin::Serializer reader;
        pelorin::Object* root = reader.deserializeFromMemory(file.data(), static_cast<unsigned int>(file.size()));
        auto* db = pelorin::dynamicCast<AnimDatabase>(root);
        ASSERT_NE(db, nullptr);
        ASSERT_NE(db->_pSceneProperty, nullptr);
        EXPECT_EQ(db->_pSceneProperty->_frameNumber, 12);
        EXPECT_STREQ(db->getAnimationName(), "hand made");
        // Not in the chunk, so this value comes from the object's own start values, as in
        // NewObjectsHoldTheirDefaults.
        EXPECT_EQ(db->_pSceneProperty->_magicWord, 0x4B444130);
        EXPECT_TRUE(db->_pSceneProperty->_bQuaternion);
        EXPECT_EQ(db->_sceneNodePropertyVector.count, 0);
        root->unlink();
    }

    AnimDatabase* db = animfixture::build({});
    db->_pSceneProperty->_magicWord = 0x12345678;
    const Bytes file = animfixture::write(db);
    // Released before the read, so the changed magic word can come from the bytes alone.
    db->unlink();
    pelorin::Serializer reader;
    pelorin::Object* root = reader.deserializeFromMemory(file.data(), static_cast<unsigned int>(file.size()));
    auto* back = pelorin::dynamicCast<AnimDatabase>(root);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->_pSceneProperty->_magicWord, 0x12345678);
    root->unlink();
}

}  // namespace
