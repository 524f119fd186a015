// The scene classes as the object system sees them: every field in file
// order with its type name, kind, storage size, requirement, link strength
// and target, and the values of a new object.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/object/ClassObject.h"
#include "runtime/object/ObjectSystem.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/SerialLibrary.h"
#include "src/serial/VertexArray.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/Created.h"
#include "tests/support/SchemaCheck.h"

using namespace _sSerial;
using testsupport::Created;
using namespace testsupport::schema;
using ClassSpec = Class;

namespace {

// A class row gives the name, the superclass, a flag and the fields. A field row gives name, type
// name, kind, storage size, target class or null, requirement and link strength, in that order.
// Strings and arrays have size 0, a single reference has 2, and a struct has its full size:
// _sMatrix34 is 3 rows of 4 floats, so 3 * 4 * 4 = 48.
const std::vector<ClassSpec>& classes() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The rows follow file order: a field added, moved or resized in a class needs the same
    // change here. Strong links run from the database to its seven element lists, then to shapes,
    // vertex arrays, primitive lists and bones. The other references are weak, so a state or
    // texture can be used in several places while the database's list holds it.
    static const std::vector<ClassSpec> table = {
        {"_sSerial::_sResource", "pelorin::Object", true,
         {{"name", "String", P, 0, nullptr, 0, false}, {"fullName", "String", P, 0, nullptr, 0, false}}},
        {"_sSerial::_sSceneDatabase", "_sSerial::_sResource", true,
         {{"magic", "u32", P, 4, nullptr, 0, false},
          {"fileSize", "u32", P, 4, nullptr, 0, false},
          {"version", "u32", P, 4, nullptr, 0, false},
          {"platform", "u32", P, 4, nullptr, 0, false},
          {"shapeHeader", "ObjectVector", RA, 0, "_sSerial::_sShapeHeader", 0, true},
          {"state", "ObjectVector", RA, 0, "_sSerial::_sState", 0, true},
          {"geometry", "ObjectVector", RA, 0, "_sSerial::_sGeometry", 0, true},
          {"displayList", "ObjectVector", RA, 0, "_sSerial::_sDisplayList", 0, true},
          {"texture", "ObjectVector", RA, 0, "_sSerial::_sTexture", 0, true},
          {"skeleton", "ObjectVector", RA, 0, "_sSerial::_sSkeleton", 0, true},
          {"textureImage", "ObjectVector", RA, 0, "_sSerial::_sTextureImage", 0, true},
          {"textureSize", "u32", P, 4, nullptr, 0, false},
          {"textureImageSize", "u32", P, 4, nullptr, 0, false},
          {"shapeHeaderSize", "u32", P, 4, nullptr, 0, false},
          {"geometrySize", "u32", P, 4, nullptr, 0, false},
          {"displayListSize", "u32", P, 4, nullptr, 0, false},
          {"skeletonSize", "u32", P, 4, nullptr, 0, false}}},
        {"_sSerial::_sShapeHeader", "_sSerial::_sResource", true,
         {{"flag", "u32", P, 4, nullptr, 0, false},
          {"shape", "ObjectVector", RA, 0, "_sSerial::_sShape", 0, true},
          {"BSphere", "_sVector4d", P, 16, nullptr, 0, false},
          {"BBoxCenter", "_sVector3d", P, 12, nullptr, 0, false},
          {"BBoxSize", "_sVector3d", P, 12, nullptr, 0, false}}},
        {"_sSerial::_sShape", "_sSerial::_sResource", true,
         {{"state", "ObjectId", R, 2, "_sSerial::_sState", 1, false},
          {"displayList", "ObjectId", R, 2, "_sSerial::_sDisplayList", 1, false}}},
        {"_sSerial::_sState", "_sSerial::_sResource", true,
         {{"fillType", "u8", P, 1, nullptr, 0, false},
          {"alphaRef", "u8", P, 1, nullptr, 0, false},
          {"depthTest", "u8", P, 1, nullptr, 0, false},
          {"depthBias", "s8", P, 1, nullptr, 0, false},
          {"depthBiasRate", "f32", P, 4, nullptr, 0, false},
          {"depthBiasSlope", "f32", P, 4, nullptr, 0, false},
          {"cullMode", "u8", P, 1, nullptr, 0, false},
          {"lightingModel", "u8", P, 1, nullptr, 0, false},
          {"maxInfluence", "u8", P, 1, nullptr, 0, false},
          {"uvSet", "u8", P, 1, nullptr, 0, false},
          {"blendMode", "u8", P, 1, nullptr, 0, false},
          {"blendSrc", "u8", P, 1, nullptr, 0, false},
          {"blendDst", "u8", P, 1, nullptr, 0, false},
          {"shininess", "f32", P, 4, nullptr, 0, false},
          {"opacity", "u8", P, 1, nullptr, 0, false},
          {"ambient", "_sColor8", P, 4, nullptr, 0, false},
          {"diffuse", "_sColor8", P, 4, nullptr, 0, false},
          {"specular", "_sColor8", P, 4, nullptr, 0, false},
          {"emission", "_sColor8", P, 4, nullptr, 0, false},
          {"constant", "_sColor8", P, 4, nullptr, 0, false},
          {"shaderDesc", "u32", P, 4, nullptr, 1, false},
          {"extraShaderDesc", "u32", P, 4, nullptr, 1, false},
          {"shaderName", "String", P, 0, nullptr, 1, false},
          {"texture", "ObjectVector", RA, 0, "_sSerial::_sTexture", 0, false},
          {"textureRef", "ObjectVector", RA, 0, "_sSerial::_sTexture", 0, false},
          {"shaderParameter0", "_sVector4d", P, 16, nullptr, 0, false},
          {"shaderParameter1", "_sVector4d", P, 16, nullptr, 0, false},
          {"userParameter", "Vector", PA, 0, "_sParameter", 0, false}}},
        {"_sSerial::_sGeometry", "_sSerial::_sResource", true,
         {{"vertexDesc", "u32", P, 4, nullptr, 0, false},
          {"vertexNumber", "u32", P, 4, nullptr, 0, false},
          {"vertexSize", "u32", P, 4, nullptr, 0, false},
          {"strideSize", "u32", P, 4, nullptr, 0, false},
          {"vertexArray", "ObjectId", R, 2, "_sSerial::_sVertexArray", 0, true},
          {"flag", "u8", P, 1, nullptr, 0, false}}},
        {"_sSerial::_sDisplayList", "_sSerial::_sResource", true,
         {{"geometry", "ObjectId", R, 2, "_sSerial::_sGeometry", 1, false},
          {"primitiveList", "ObjectVector", RA, 0, "_sSerial::_sPrimitiveList", 0, true},
          {"blendGeometry", "ObjectVector", RA, 0, "_sSerial::_sGeometry", 0, false},
          {"index", "Vector", PA, 0, "u16", 0, false},
          {"displayListRef", "ObjectId", R, 2, "_sSerial::_sDisplayList", 0, false},
          {"polygonNumber", "u32", P, 4, nullptr, 0, false}}},
        {"_sSerial::_sPrimitiveList", "_sSerial::_sResource", true,
         {{"primitiveType", "u32", P, 4, nullptr, 0, false},
          {"primitiveNumber", "u32", P, 4, nullptr, 0, false},
          {"indexStart", "u32", P, 4, nullptr, 0, false},
          {"indexNumber", "u32", P, 4, nullptr, 0, false},
          {"startNumber", "u32", P, 4, nullptr, 0, false},
          {"vertexNumber", "u32", P, 4, nullptr, 0, false}}},
        {"_sSerial::_sTexture", "_sSerial::_sResource", true,
         {{"alphaRef", "u8", P, 1, nullptr, 0, false},
          {"height", "u16", P, 2, nullptr, 0, false},
          {"width", "u16", P, 2, nullptr, 0, false},
          {"format", "u8", P, 1, nullptr, 0, false},
          {"alphaMode", "u8", P, 1, nullptr, 0, false},
          {"wrapU", "u8", P, 1, nullptr, 0, false},
          {"wrapV", "u8", P, 1, nullptr, 0, false},
          {"minFilter", "u8", P, 1, nullptr, 0, false},
          {"magFilter", "u8", P, 1, nullptr, 0, false},
          {"mipFilter", "u8", P, 1, nullptr, 0, false},
          {"useMipmap", "u8", P, 1, nullptr, 0, false},
          {"maxMipmapLevel", "u8", P, 1, nullptr, 0, false},
          {"anisoNumber", "u8", P, 1, nullptr, 0, false},
          {"preserveFormat", "u8", P, 1, nullptr, 0, false},
          {"lodBias", "f32", P, 4, nullptr, 0, false},
          {"fileName", "String", P, 0, nullptr, 0, false},
          {"normalMapCompressMode", "String", P, 0, nullptr, 0, false},
          {"uvScale", "_sVector2d", P, 8, nullptr, 0, false},
          {"uvOffset", "_sVector2d", P, 8, nullptr, 0, false},
          {"uvSetIndex", "u8", P, 1, nullptr, 0, false},
          {"textureType", "u8", P, 1, nullptr, 0, false},
          {"textureID", "u8", P, 1, nullptr, 0, false},
          {"textureImage", "ObjectId", R, 2, "_sSerial::_sTextureImage", 0, false},
          {"mipmapFileName", "Vector", PA, 0, "String", 0, false}}},
        {"_sSerial::_sTextureImage", "_sSerial::_sResource", true,
         {{"file", "_sFile", P, 24, nullptr, 1, false},
          {"maxMipmapLevel", "u8", P, 1, nullptr, 0, false},
          {"fileName", "String", P, 0, nullptr, 0, false}}},
        {"_sSerial::_sSkeleton", "_sSerial::_sResource", true,
         {{"bone", "ObjectVector", RA, 0, "_sSerial::_sBone", 0, true},
          {"blendBoneNumber", "u32", P, 4, nullptr, 1, false}}},
        {"_sSerial::_sBone", "_sSerial::_sResource", true,
         {{"shapeHeader", "ObjectId", R, 2, "_sSerial::_sShapeHeader", 1, false},
          {"parentName", "String", P, 0, nullptr, 0, false},
          {"vertexBlendTarget", "bool", P, 1, nullptr, 0, false},
          {"mtxLocal", "_sMatrix34", P, 48, nullptr, 0, false},
          {"mtxDefault", "_sMatrix34", P, 48, nullptr, 0, false},
          {"parentIndex", "s32", P, 4, nullptr, 0, false},
          {"blendIndex", "s32", P, 4, nullptr, 0, false},
          {"shapeHeaderIndex", "s32", P, 4, nullptr, 0, false},
          {"parent", "ObjectId", R, 2, "_sSerial::_sBone", 0, false},
          {"child", "ObjectId", R, 2, "_sSerial::_sBone", 0, false},
          {"sibling", "ObjectId", R, 2, "_sSerial::_sBone", 0, false},
          {"userParameter", "Vector", PA, 0, "_sParameter", 0, false},
          {"scale", "_sVector3d", P, 12, nullptr, 0, false},
          {"quaternion", "_sQuaternion", P, 16, nullptr, 0, false},
          {"translation", "_sVector3d", P, 12, nullptr, 0, false}}},
    };
    return table;
}

class SceneSchema : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each one, so the tests share one
    // set of class records.
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
};

TEST_F(SceneSchema, EveryClassHasItsFieldsInFileOrderWithTheirKindsSizesAndRequirements) {
    // The table has no row for _sVertexArray, which appears only as the target of the geometry's
    // vertexArray field, so the table states nothing about that class's own fields.
    testsupport::schema::expectClasses(classes(), Lib_sSerial::getLibrary(), "_sSerial::");
}

TEST_F(SceneSchema, RegisteringAgainMakesNoSecondRecord) {
    // The record and the class count are taken before registering again, so that both can be
    // compared afterwards. The local count hides the classes() function within this test.
    const pelorin::ClassObject* state = _sState::__pClassObject;
    const int classes = pelorin::Object::getObjectSystem()->getNumClass();
    // Registration is repeated both ways, through the whole library and then through one class
    // directly, since either call may reach a class that already has its record.
    Lib_sSerial::registerClasses();
    _sState::registerClass();
    // The two checks complement each other: the pointer shows a record that was replaced, the
    // count one that was added beside it.
    EXPECT_EQ(_sState::__pClassObject, state);
    EXPECT_EQ(pelorin::Object::getObjectSystem()->getNumClass(), classes);
}

TEST_F(SceneSchema, NewElementsHoldTheirDefaults) {
    Created<_sSceneDatabase> db;
    // Stops the test here if no object was made, since every check below reads through the
    // pointer.
    ASSERT_NE(db.object, nullptr);
    // An unset name has size 1, not 0, so code that looks for an unnamed element must not compare
    // the size with 0.
    EXPECT_EQ(db->name.getSize(), 1u);
    EXPECT_EQ(db->fullName.getSize(), 1u);
    // An OR of unsigned values is 0 only if each of them is 0, so one check covers four fields. On
    // failure it shows the merged bits, not the field: 4 and 1 would show as 5.
    EXPECT_EQ(db->magic | db->fileSize | db->version | db->platform, 0u);
    EXPECT_EQ(db->textureSize | db->textureImageSize | db->shapeHeaderSize | db->geometrySize | db->displayListSize |
                  db->skeletonSize,
              0u);
    // Counts are not negative, so a sum of 0 means that all seven element lists are empty.
    EXPECT_EQ(db->getShapeHeaderNumber() + db->getStateNumber() + db->getGeometryNumber() +
                  db->getDisplayListNumber() + db->getTextureNumber() + db->getSkeletonNumber() +
                  db->getTextureImageNumber(),
              0);
    EXPECT_EQ(db->getFlags(), 0u);
    // A new database has no delay set; the thread tests set 1 before destroy() to put the end off
    // by a frame.
    EXPECT_EQ(db->getDestroyCount(), 0u);
    EXPECT_EQ(db->getSerializer(), nullptr);
    EXPECT_FALSE(db->isDeath());

    Created<_sShapeHeader> header;
    EXPECT_EQ(header->flag, 0u);
    EXPECT_EQ(header->shape.count, 0);
    // The extra parentheses are needed: the preprocessor does not group by braces, so the commas
    // inside would split the value into several macro arguments.
    EXPECT_EQ(header->BSphere, (_sVector4d{0, 0, 0, 0}));
    EXPECT_EQ(header->BBoxCenter, (_sVector3d{0, 0, 0}));
    EXPECT_EQ(header->BBoxSize, (_sVector3d{0, 0, 0}));
    // Both counts are asked of a header without shapes, so they must cope with an empty list.
    EXPECT_EQ(header->getOpaqueShapeNumber(), 0);
    EXPECT_EQ(header->getTranslucentShapeNumber(), 0);

    Created<_sShape> shape;
    // The table marks both references as required, yet a new shape holds null in them. Code that
    // builds a shape has to set them, and code that may meet a fresh one has to allow for null.
    EXPECT_EQ(shape->state, nullptr);
    EXPECT_EQ(shape->displayList, nullptr);

    Created<_sDisplayList> list;
    EXPECT_EQ(list->geometry, nullptr);
    EXPECT_EQ(list->primitiveList.count, 0);
    EXPECT_EQ(list->blendGeometry.count, 0);
    EXPECT_EQ(list->index.count, 0);
    EXPECT_EQ(list->displayListRef, nullptr);
    EXPECT_EQ(list->polygonNumber, 0u);
    // The count must be available even when the list has no indices, no primitive lists and no
    // referenced display list.
    EXPECT_EQ(list->getIndexCount(), 0u);

    Created<_sPrimitiveList> run;
    EXPECT_EQ(run->primitiveType | run->primitiveNumber | run->indexStart | run->indexNumber | run->startNumber |
                  run->vertexNumber,
              0u);

    Created<_sTexture> texture;
    EXPECT_EQ(texture->alphaRef, 0);
    EXPECT_EQ(texture->height, 0);
    EXPECT_EQ(texture->width, 0);
    EXPECT_EQ(texture->format, 0);
    EXPECT_EQ(texture->alphaMode, 0);
    EXPECT_EQ(texture->wrapU, 0);
    EXPECT_EQ(texture->wrapV, 0);
    // The three filters start at 1, unlike the wrap and alpha modes above, so clearing a texture
    // to zero bytes would not give the same state as a new one.
    EXPECT_EQ(texture->minFilter, 1);
    EXPECT_EQ(texture->magFilter, 1);
    EXPECT_EQ(texture->mipFilter, 1);
    EXPECT_EQ(texture->useMipmap, 0);
    EXPECT_EQ(texture->maxMipmapLevel, 0);
    EXPECT_EQ(texture->anisoNumber, 1);
    EXPECT_EQ(texture->preserveFormat, 0);
    EXPECT_EQ(texture->lodBias, 0.0f);
    // Compares the text; EXPECT_EQ on the two pointers would compare addresses.
    EXPECT_STREQ(texture->fileName.getPtr(0), "");
    EXPECT_STREQ(texture->normalMapCompressMode.getPtr(0), "");
    // Scale 1 and offset 0 leave a texture coordinate as it is: 0.25 * 1 + 0 = 0.25. A scale of 0
    // would draw every coordinate to one point.
    EXPECT_EQ(texture->uvScale, (_sVector2d{1.0f, 1.0f}));
    EXPECT_EQ(texture->uvOffset, (_sVector2d{0.0f, 0.0f}));
    EXPECT_EQ(texture->uvSetIndex, 0);
    EXPECT_EQ(texture->textureType, 1);
    EXPECT_EQ(texture->textureID, 0);
    EXPECT_EQ(texture->textureImage, nullptr);
    EXPECT_EQ(texture->mipmapFileName.count, 0);

    Created<_sTextureImage> image;
    EXPECT_EQ(image->getFileSize(), 0u);
    // An image without data gives a null file pointer along with size 0, so a caller has to check
    // before reading through it.
    EXPECT_EQ(image->getTexFile(), nullptr);
    EXPECT_EQ(image->maxMipmapLevel, 0);
    // Null here, where the texture's own fileName above is an empty string, so the two need
    // different tests for "no name".
    EXPECT_EQ(image->getFileName(), nullptr);

    Created<_sSkeleton> skeleton;
    EXPECT_EQ(skeleton->bone.count, 0);
    EXPECT_EQ(skeleton->blendBoneNumber, 0u);

    Created<_sBone> bone;
    EXPECT_EQ(bone->shapeHeader, nullptr);
    EXPECT_STREQ(bone->parentName.getPtr(0), "");
    EXPECT_FALSE(bone->vertexBlendTarget);
    // Comparing with the shared constant shows an identity matrix only because the last test of
    // this suite checks the constant's elements.
    EXPECT_EQ(bone->mtxLocal, _sMatrix34::unit);
    EXPECT_EQ(bone->mtxDefault, _sMatrix34::unit);
    // The indices start at 0, not at -1. As 0 is also the position of a first element, an index of
    // 0 alone does not tell that a bone has no parent or shape header; the null references do.
    EXPECT_EQ(bone->parentIndex, 0);
    EXPECT_EQ(bone->blendIndex, 0);
    EXPECT_EQ(bone->shapeHeaderIndex, 0);
    EXPECT_EQ(bone->parent, nullptr);
    EXPECT_EQ(bone->child, nullptr);
    EXPECT_EQ(bone->sibling, nullptr);
    EXPECT_EQ(bone->userParameter.count, 0);
    // These three describe the same pose as the unit matrices above: scale 1, no rotation and no
    // translation. The quaternion keeps its real part last, so 0, 0, 0, 1 is the identity.
    EXPECT_EQ(bone->scale, (_sVector3d{1, 1, 1}));
    EXPECT_EQ(bone->quaternion, (_sQuaternion{0, 0, 0, 1}));
    EXPECT_EQ(bone->translation, (_sVector3d{0, 0, 0}));

    Created<_sGeometry> geometry;
    EXPECT_EQ(geometry->vertexDesc | geometry->vertexNumber | geometry->vertexSize | geometry->strideSize, 0u);
    // This is the geometry's one strong link, and it starts empty, in step with the vertex count
    // of 0.
    EXPECT_EQ(geometry->vertexArray, nullptr);
    EXPECT_EQ(geometry->flag, 0);
}

TEST_F(SceneSchema, TheUnitMatrixIsTheIdentityWithoutTranslation) {
    const _sMatrix34& u = _sMatrix34::unit;
    // Rows run to 2 and columns to 3, so r == c never holds in the last column, the translation:
    // m[2][2] must be 1 and m[2][3] must be 0.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(u.m[r][c], r == c ? 1.0f : 0.0f) << r << "," << c;
    // The zero constant is compared with a literal, so the check does not rest on what a default
    // constructor leaves in the vector.
    EXPECT_EQ(_sVector4d::zero, (_sVector4d{0, 0, 0, 0}));
}

}  // namespace
