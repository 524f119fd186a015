// Whole scene databases through scene files: both byte orders and the
// compressed kind, the layout of the root, schema tolerance, damaged values
// and the trace of blend geometry links.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/Serializer.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/VertexArrays.h"
#include "tests/src/serial/SceneTestSupport.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/Capture.h"
#include "tools/writers/SceneFixture.h"

using namespace _sSerial;
using scenetest::Bytes;

namespace {

// Builds the fixture scene in memory, writes it out as bytes or to disk, reads it back through a
// fresh Serializer and checks what comes out. The round-trip tests share expectFixture, which
// walks the loaded database from its tables down to the links between elements. The tolerance and
// damage tests edit the written bytes between the write and the read, so the reader meets a file
// that differs in one known place. The object system has to run before the first object is
// created, which the suite setup sees to. Each test releases the scenes it builds and the
// databases it loads with unlink.
class SceneFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }

    // Every value the fixture puts in, as read back.
    static void expectFixture(_sSceneDatabase* db) {
        // An ASSERT that fails here leaves only this helper, not the test that called it, so
        // callers check the pointer themselves before they go on to use or unlink the database.
        ASSERT_NE(db, nullptr);
        EXPECT_STREQ(db->name.getPtr(0), "fixture");
        EXPECT_STREQ(db->fullName.getPtr(0), "|fixture");
        EXPECT_EQ(db->getVersion(), 0x04112904u);
        EXPECT_EQ(db->getPlatform(), 1u);
        EXPECT_EQ(db->getFlags(), 0u);
        // The reader that made the database is still alive at this point, yet the database must
        // not point back at it.
        EXPECT_EQ(db->getSerializer(), nullptr);

        ASSERT_EQ(db->getTextureImageNumber(), 1);
        _sTextureImage* image = db->getTextureImage(0);
        const Bytes dds = scenefixture::makeDds(4, 4);
        // The sizes must agree before memcmp, which would otherwise read past the end of the
        // shorter block.
        ASSERT_EQ(image->getFileSize(), dds.size());
        EXPECT_EQ(std::memcmp(image->getTexFile(), dds.data(), dds.size()), 0);
        EXPECT_STREQ(image->getFileName(), "checker.dds");

        ASSERT_EQ(db->getTextureNumber(), 1);
        _sTexture* texture = db->getTextureByName("checker");
        ASSERT_NE(texture, nullptr);
        // Links are compared by address: the texture must point at the very object in the image
        // table, not at an equal copy of it.
        EXPECT_EQ(texture->textureImage, image);
        EXPECT_EQ(texture->width, 4);
        EXPECT_EQ(texture->mipFilter, 3);
        EXPECT_EQ(texture->uvScale, (_sVector2d{1, 1}));

        ASSERT_EQ(db->getStateNumber(), 2);
        _sState* opaque = db->getStateByName("opaque");
        _sState* glass = db->getStateByFullName("|glass");
        ASSERT_NE(opaque, nullptr);
        ASSERT_NE(glass, nullptr);
        // Counts are asserted rather than expected wherever the next lines index into the array,
        // so a short array ends the check instead of being read past its end.
        ASSERT_EQ(opaque->texture.count, 1);
        EXPECT_EQ(opaque->texture.data[0], texture);
        EXPECT_EQ(opaque->shaderDesc, 2u);
        ASSERT_EQ(opaque->userParameter.count, 2);
        EXPECT_STREQ(opaque->userParameter.data[0].getName(), "roughness");
        EXPECT_EQ(opaque->userParameter.data[0].getValue().getVariantType(), 0u);
        EXPECT_EQ(opaque->userParameter.data[0].getValue().getF32(), 0.5f);
        EXPECT_EQ(opaque->userParameter.data[1].getValue().getS32(), 1);
        EXPECT_EQ(glass->fillType, 2);
        EXPECT_EQ(glass->diffuse.argb, 0x80FF4020u);
        ASSERT_EQ(glass->userParameter.count, 1);
        EXPECT_EQ(glass->userParameter.data[0].getValue().getColor(), (_sVector4d{1.0f, 0.5f, 0.0f, 1.0f}));

        _sGeometry* geometry = db->getGeometryByName("quad");
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->vertexDesc, 0x23u);
        // The block is the four records counted below at 32 bytes each: 4 * 32 = 128.
        EXPECT_EQ(geometry->vertexSize, 128u);
        ASSERT_NE(geometry->getVertexArray(), nullptr);
        // The cast to _sVertexPNT below relies on this class, since getBuffer does not carry the
        // record type.
        EXPECT_EQ(geometry->getVertexArray()->getClassObject(), _sVertexArrayPNT::__pClassObject);
        EXPECT_EQ(geometry->getVertexArray()->getVertexNumber(), 4u);
        auto* v = static_cast<const _sVertexPNT*>(geometry->getVertexArray()->getBuffer());
        EXPECT_EQ(v[3].position.x, 1.0f);
        EXPECT_EQ(v[3].texCoord0.y, 1.0f);

        _sDisplayList* list = db->getDisplayListByName("quad");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->geometry, geometry);
        // The six indices are the ones the single run draws (indexNumber 6), and the last of them,
        // 3, names the fourth and last vertex.
        ASSERT_EQ(list->index.count, 6);
        EXPECT_EQ(list->index.data[5], 3);
        ASSERT_EQ(list->primitiveList.count, 1);
        EXPECT_EQ(list->primitiveList.data[0]->primitiveType, 3u);
        EXPECT_EQ(list->primitiveList.data[0]->indexNumber, 6u);

        _sShapeHeader* header = db->getShapeHeaderByName("quad");
        ASSERT_NE(header, nullptr);
        ASSERT_EQ(header->shape.count, 2);
        EXPECT_EQ(header->shape.data[0]->state, opaque);
        EXPECT_EQ(header->shape.data[1]->state, glass);
        EXPECT_EQ(header->shape.data[1]->displayList, list);
        EXPECT_EQ(header->BSphere.w, 1.5f);
        // The header sorts out its shapes in initialize, so the two counts are read after it. With
        // one shape on the opaque state and one on glass, each count is 1.
        EXPECT_TRUE(header->initialize());
        EXPECT_EQ(header->getOpaqueShapeNumber(), 1);
        EXPECT_EQ(header->getTranslucentShapeNumber(), 1);

        ASSERT_EQ(db->getSkeletonNumber(), 1);
        EXPECT_EQ(db->getSkeleton(0)->blendBoneNumber, 2u);
        _sBone* root = db->getBoneByName("root");
        _sBone* arm = db->getBoneByFullName("|root|arm");
        ASSERT_NE(root, nullptr);
        ASSERT_NE(arm, nullptr);
        EXPECT_EQ(root->shapeHeader, header);
        EXPECT_EQ(root->child, arm);
        // An index of -1 stands for no link: root has no parent, and arm below has no shape
        // header.
        EXPECT_EQ(root->parentIndex, -1);
        EXPECT_EQ(arm->parent, root);
        EXPECT_EQ(arm->shapeHeaderIndex, -1);
        EXPECT_STREQ(arm->parentName.getPtr(0), "root");
        // The two matrices are stored separately: the offset of 1 appears in mtxLocal only, while
        // mtxDefault comes back as the unit matrix.
        EXPECT_EQ(arm->mtxLocal.m[1][3], 1.0f);
        EXPECT_EQ(arm->mtxDefault, _sMatrix34::unit);
        EXPECT_EQ(arm->quaternion, (_sQuaternion{0, 0, 0, 1}));
        ASSERT_EQ(root->userParameter.count, 1);
        EXPECT_STREQ(root->userParameter.data[0].getName(), "ReceiveSelfShadow");

        // The tables hold the elements; the links between them do not.
        EXPECT_EQ(opaque->getReferenceCount(), 2);  // the table and the serializer's database
        // The texture is also linked from the opaque state and the image from the texture, and
        // neither link adds to the count. As the second reference belongs to the serializer's
        // side, callers run this helper while their reader still exists.
        EXPECT_EQ(texture->getReferenceCount(), 2);
        EXPECT_EQ(image->getReferenceCount(), 2);
    }
};

TEST_F(SceneFile, AWholeSceneComesBackFromEveryKindOfFile) {
    _sSceneDatabase* scene = scenefixture::buildScene();
    ASSERT_NE(scene, nullptr);
    struct Kind {
        const char* write;  // the writer's kind
        const char* read;   // the handler that reads it
        uint8_t first;      // the file's first byte
    };
    // The qfo handler reads three of the four kinds. It is given the same name for pqb and pql, so
    // it must learn the byte order from the file itself; the first byte already differs, 'X'
    // against 'P'.
    for (const Kind& k : {Kind{"qfo", "qfo", 'P'}, Kind{"pqb", "qfo", 'X'}, Kind{"pql", "qfo", 'P'},
                          Kind{"qfz", "qfz", 'K'}}) {
        SCOPED_TRACE(k.write);
        const Bytes file = scenefixture::writeScene(scene, k.write);
        ASSERT_GT(file.size(), 16u);
        EXPECT_EQ(file[0], k.first);
        testsupport::DiagnosisCapture reports;
        pelorin::Serializer reader;
        pelorin::Object* root = scenefixture::readScene(reader, file, k.read);
        // An intact file must load without a single report, not merely load.
        EXPECT_TRUE(reports.reports().empty());
        auto* db = pelorin::dynamicCast<_sSceneDatabase>(root);
        ASSERT_NE(db, nullptr);
        // The reader has to make a new object; were it to hand back the original, every comparison
        // in expectFixture would pass without proving anything.
        EXPECT_NE(db, scene);
        expectFixture(db);
        // root and db are the same object seen through two types, so it is released once.
        root->unlink();
    }
    scene->unlink();
}

TEST_F(SceneFile, FilesOnDiskAreReadThroughTheirExtensionsHandler) {
    _sSceneDatabase* scene = scenefixture::buildScene();
    for (const char* extension : {"qfo", "qfz"}) {
        SCOPED_TRACE(extension);
        // The process id keeps test processes running at the same time from writing to the same
        // path.
        const std::string path = "/tmp/scenefile_" + std::to_string(getpid()) + "." + extension;
        pelorin::Serializer writer;
        ASSERT_TRUE(writer.serialize(scene, path.c_str()));
        pelorin::Serializer reader;
        // No handler is named here, unlike in the in-memory test: the extension of the path is all
        // the serializer has to choose by.
        pelorin::Object* root = reader.deserialize(path.c_str());
        auto* db = pelorin::dynamicCast<_sSceneDatabase>(root);
        ASSERT_NE(db, nullptr);
        expectFixture(db);
        root->unlink();
        std::remove(path.c_str());
    }
    scene->unlink();
}

TEST_F(SceneFile, TheRootStoresItsOwnFieldsBeforeItsNames) {
    _sSceneDatabase* scene = scenefixture::buildScene({.textured = false, .translucent = false, .skeleton = false});
    // This value serves as a marker. It is the last of the root's own fields before the names, so
    // finding it right in front of them proves the order.
    scene->setSkeletonSize(0xDEADBEEFu);
    for (const char* kind : {"qfo", "pqb"}) {
        SCOPED_TRACE(kind);
        const Bytes file = scenefixture::writeScene(scene, kind);
        // Each name is stored as a 4-byte block size, a 2-byte length and the text with its
        // terminator. "fixture" has 7 letters, so the length is 8 and the block 2 + 8 = 10;
        // "|fixture" gives 9 and 11. The numbers are built with the file at hand, so one
        // expectation serves both kinds.
        const Bytes tail = scenetest::concat({scenetest::number(file, 0xDEADBEEFu, 4), scenetest::number(file, 10, 4),
                                              scenetest::number(file, 8, 2), scenetest::text("fixture"), {0},
                                              scenetest::number(file, 11, 4), scenetest::number(file, 9, 2),
                                              scenetest::text("|fixture"), {0}});
        EXPECT_NE(scenetest::locate(file, tail), std::string::npos);
        // The library record every scene file carries.
        EXPECT_NE(scenetest::locate(file, scenetest::concat({scenetest::shortString("_sSerial"),
                                                           scenetest::number(file, 0x20050222, 4)})),
                  std::string::npos);
    }
    scene->unlink();
}

TEST_F(SceneFile, FieldsTheFileLacksKeepTheirDefaultsAndUnknownOptionalFieldsAreSkipped) {
    _sSceneDatabase* scene = scenefixture::buildScene();
    // Values other than the defaults go into the file for the fields that will be renamed, so
    // reading back 0 or an empty text shows that the stored value was not used.
    scene->setTextureSize(77);
    _sTexture* texture = scene->getTexture(0);
    texture->alphaMode = 9;
    texture->anisoNumber = 4;
    texture->fileName.set("renamed.dds");
    Bytes file = scenefixture::writeScene(scene, "qfo");
    scene->unlink();
    // The root no longer stores textureSize; the texture stores an unknown
    // "~lphaMode" (fixed size) and "~ileName" (counted) in place of two known
    // fields.
    ASSERT_TRUE(scenetest::renameField(file, "_sSerial::_sSceneDatabase", "textureSize"));
    // The new name is as long as the old one, so only the field's name in the file's schema
    // changes and the stored data stays where it was.
    ASSERT_TRUE(scenetest::renameField(file, "_sSerial::_sTexture", "alphaMode"));
    ASSERT_TRUE(scenetest::renameField(file, "_sSerial::_sTexture", "fileName"));
    testsupport::DiagnosisCapture reports;
    pelorin::Serializer reader;
    auto* db = pelorin::dynamicCast<_sSceneDatabase>(scenefixture::readScene(reader, file, "qfo"));
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->getTextureSize(), 0u);
    _sTexture* back = db->getTexture(0);
    EXPECT_EQ(back->alphaMode, 0);
    EXPECT_STREQ(back->fileName.getPtr(0), "");
    // The fields after them still load.
    EXPECT_EQ(back->anisoNumber, 4);
    // The fixed-size and the counted field must both be stepped over by exactly their stored
    // length, or the fields behind them, including the link to the image, would be read from the
    // wrong place.
    EXPECT_EQ(back->uvScale, (_sVector2d{1, 1}));
    EXPECT_STREQ(back->name.getPtr(0), "checker");
    EXPECT_EQ(back->textureImage, db->getTextureImage(0));
    db->unlink();
}

TEST_F(SceneFile, UnknownRequiredFieldsAndChangedSizesRefuseTheFile) {
    _sSceneDatabase* scene = scenefixture::buildScene();
    const Bytes file = scenefixture::writeScene(scene, "qfo");
    scene->unlink();
    struct Case {
        const char* className;
        const char* field;
        int change;  // 0 rename, 1 mark required and rename, 2 size
        uint16_t size;
        const char* report;
    };
    const Case cases[] = {
        // A field the file requires and the reader does not know.
        {"_sSerial::_sTexture", "alphaMode", 1, 0, "required field [~lphaMode] missing"},
        {"_sSerial::_sState", "shaderDesc", 0, 0, "required field [~haderDesc] missing"},
        {"_sSerial::_sShape", "state", 0, 0, "required field [~tate] missing"},
        {"_sSerial::_sTextureImage", "file", 0, 0, "required field [~ile] missing"},
        // A field stored in another shape than the reader's.
        {"_sSerial::_sState", "depthBias", 2, 4, "storage size not match"},
        {"_sSerial::_sState", "ambient", 2, 16, "storage size not match"},
        {"_sSerial::_sState", "shaderName", 2, 4, "storage size not match"},
        {"_sSerial::_sState", "texture", 2, 2, "storage size not match"},
        {"_sSerial::_sShape", "displayList", 2, 0, "storage size not match"},
        {"_sSerial::_sBone", "mtxLocal", 2, 64, "storage size not match"},
        {"_sSerial::_sTextureImage", "file", 2, 0, "storage size not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.className << "." << c.field);
        // Every case starts from the intact bytes, so damage does not add up from one case to the
        // next.
        Bytes damaged = file;
        // The flag is set first because the field is looked up by its name, which the rename below
        // takes away. alphaMode needs this step since an unknown alphaMode is otherwise skipped;
        // the fields with change 0 are refused after the rename alone.
        if (c.change == 1) {
            ASSERT_TRUE(scenetest::setFieldFlags(damaged, c.className, c.field, 1));
        }
        if (c.change <= 1) {
            ASSERT_TRUE(scenetest::renameField(damaged, c.className, c.field));
        } else {
            ASSERT_TRUE(scenetest::setFieldSize(damaged, c.className, c.field, c.size));
        }
        testsupport::DiagnosisCapture reports;
        pelorin::Serializer reader;
        EXPECT_EQ(scenefixture::readScene(reader, damaged, "qfo"), nullptr);
        bool reported = false;
        // One report with the expected words is enough, as a refusal may bring further reports
        // with it.
        for (const auto& r : reports.reports()) reported = reported || r.second.find(c.report) != std::string::npos;
        EXPECT_TRUE(reported);
    }
}

TEST_F(SceneFile, DamagedCountsRefuseTheFile) {
    _sSceneDatabase* scene = scenefixture::buildScene();
    const Bytes file = scenefixture::writeScene(scene, "qfo");
    scene->unlink();
    const Bytes dds = scenefixture::makeDds(4, 4);
    struct Case {
        const char* what;
        Bytes after;  // the bytes that follow the count
        int width;    // of the count
    };
    // The counts are found by what follows them. For the parameter list that is the length of its
    // first name, 0x000A for the 9 letters of "roughness" and the terminator; for the parameter
    // name it is the text itself. The index list shows as 0, 1, 2, 2, 1, 3 in 16 bits, the vertex
    // records as the floats -1 and 1.
    const Case cases[] = {
        {"parameter list", scenetest::concat({{0x0A, 0x00}, scenetest::text("roughness")}), 4},
        {"parameter name", scenetest::text("roughness"), 2},
        {"index list", {0, 0, 1, 0, 2, 0, 2, 0, 1, 0, 3, 0}, 4},
        {"image bytes", Bytes(dds.begin(), dds.begin() + 8), 4},
        {"vertex records", {0, 0, 0x80, 0xBF, 0, 0, 0x80, 0x3F}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t at = scenetest::locate(file, c.after);
        ASSERT_NE(at, std::string::npos);
        // The count sits directly before the match, so a match nearer to the start than the count
        // is wide would make the subtraction below wrap around.
        ASSERT_GE(at, static_cast<size_t>(c.width));
        // The values sit at the edges of signed and unsigned 32-bit and 16-bit numbers, where a
        // size computation may overflow or turn negative. 5000 is an ordinary number that is
        // merely more than the file holds.
        for (uint32_t count : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x00010000u, 0x7FFFu, 0x8000u, 5000u}) {
            // A 2-byte count cannot hold the larger values, which leaves 0x7FFF, 0x8000 and 5000
            // for the parameter name.
            if (c.width == 2 && count > 0xFFFF) continue;
            SCOPED_TRACE(count);
            Bytes damaged = file;
            scenetest::writeNumber(damaged, at - static_cast<size_t>(c.width), count, c.width);
            testsupport::DiagnosisCapture reports;
            pelorin::Serializer reader;
            pelorin::Object* root = scenefixture::readScene(reader, damaged, "qfo");
            EXPECT_EQ(root, nullptr);
            if (root != nullptr) root->unlink();
        }
    }
}

TEST_F(SceneFile, EveryBlendGeometryLinkTheReaderStoresIsTraced) {
    _sSceneDatabase* scene = scenefixture::buildScene({.textured = false, .translucent = false, .skeleton = false});
    // Without the shape header the geometry table comes before the display
    // list in the file, so the reader stores every element as it reads it.
    scene->setShapeHeaderNumber(0);
    _sDisplayList* list = scene->getDisplayList(0);
    // Element 1 is left unset on purpose: an empty link must come back as null and still be traced
    // like the others.
    list->blendGeometry.setArraySize(3);
    list->blendGeometry.setByIndex(0, scene->getGeometry(0));
    list->blendGeometry.setByIndex(2, scene->getGeometry(0));
    const Bytes file = scenefixture::writeScene(scene, "qfo");
    scene->unlink();

    testsupport::StdoutCapture out;
    pelorin::Serializer reader;
    auto* db = pelorin::dynamicCast<_sSceneDatabase>(scenefixture::readScene(reader, file, "qfo"));
    // Capturing ends before the first check, so that a failure message from the test framework is
    // printed and does not land in the compared text.
    const std::string lines = out.stop();
    ASSERT_NE(db, nullptr);
    _sDisplayList* back = db->getDisplayList(0);
    ASSERT_EQ(back->blendGeometry.count, 3);
    EXPECT_EQ(back->blendGeometry.data[0], db->getGeometry(0));
    EXPECT_EQ(back->blendGeometry.data[1], nullptr);
    EXPECT_EQ(back->blendGeometry.data[2], db->getGeometry(0));
    // Two lines around each store, in the order of the elements.
    std::string want;
    char line[128];
    for (int i = 0; i < 3; ++i) {
        for (const char* mark : {"<<", ">>"}) {
            // The trace names the list by its address, so the expected text can only be put
            // together once the loaded list is known.
            std::snprintf(line, sizeof line, "%s blendGeometryField::setByIndex(%p) index=%d\n", mark,
                          static_cast<void*>(back), i);
            want += line;
        }
    }
    // The whole output is compared, so a line too many, from whatever part of the load, fails as
    // well.
    EXPECT_EQ(lines, want);
    db->unlink();
}

}  // namespace
