// The scene classes as the object system sees them: every field in file
// order with its type name, kind, storage size, requirement, link strength
// and target, and the values of a new object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/object/ArrayField.h"
#include "runtime/object/ChunkProcessor.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/FieldObject.h"
#include "runtime/object/ObjectArrayField.h"
#include "runtime/object/ObjectField.h"
#include "runtime/object/ObjectSystem.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/SerialLibrary.h"
#include "src/serial/VertexArray.h"
#include "tests/src/serial/SerialTestSupport.h"

using namespace _sSerial;
using Kind = pelorin::ChunkProcessor::FieldKind;

namespace {

constexpr Kind P = pelorin::ChunkProcessor::FIELD_PRIMITIVE;
constexpr Kind R = pelorin::ChunkProcessor::FIELD_OBJECT;
constexpr Kind PA = pelorin::ChunkProcessor::FIELD_ARRAY;
constexpr Kind RA = pelorin::ChunkProcessor::FIELD_OBJECT_ARRAY;

struct FieldSpec {
    const char* name;
    const char* type;
    Kind kind;
    int size;
    int required;
    // References: "yes" when held; the target class (or the element type of
    // a value array).
    bool strong;
    const char* target;
};

struct ClassSpec {
    const char* name;
    std::vector<FieldSpec> fields;
};

const std::vector<ClassSpec>& classes() {
    static const std::vector<ClassSpec> table = {
        {"_sSerial::_sResource", {{"name", "String", P, 0, 0, false, nullptr}, {"fullName", "String", P, 0, 0, false, nullptr}}},
        {"_sSerial::_sSceneDatabase",
         {{"magic", "u32", P, 4, 0, false, nullptr},
          {"fileSize", "u32", P, 4, 0, false, nullptr},
          {"version", "u32", P, 4, 0, false, nullptr},
          {"platform", "u32", P, 4, 0, false, nullptr},
          {"shapeHeader", "ObjectVector", RA, 0, 0, true, "_sSerial::_sShapeHeader"},
          {"state", "ObjectVector", RA, 0, 0, true, "_sSerial::_sState"},
          {"geometry", "ObjectVector", RA, 0, 0, true, "_sSerial::_sGeometry"},
          {"displayList", "ObjectVector", RA, 0, 0, true, "_sSerial::_sDisplayList"},
          {"texture", "ObjectVector", RA, 0, 0, true, "_sSerial::_sTexture"},
          {"skeleton", "ObjectVector", RA, 0, 0, true, "_sSerial::_sSkeleton"},
          {"textureImage", "ObjectVector", RA, 0, 0, true, "_sSerial::_sTextureImage"},
          {"textureSize", "u32", P, 4, 0, false, nullptr},
          {"textureImageSize", "u32", P, 4, 0, false, nullptr},
          {"shapeHeaderSize", "u32", P, 4, 0, false, nullptr},
          {"geometrySize", "u32", P, 4, 0, false, nullptr},
          {"displayListSize", "u32", P, 4, 0, false, nullptr},
          {"skeletonSize", "u32", P, 4, 0, false, nullptr}}},
        {"_sSerial::_sShapeHeader",
         {{"flag", "u32", P, 4, 0, false, nullptr},
          {"shape", "ObjectVector", RA, 0, 0, true, "_sSerial::_sShape"},
          {"BSphere", "_sVector4d", P, 16, 0, false, nullptr},
          {"BBoxCenter", "_sVector3d", P, 12, 0, false, nullptr},
          {"BBoxSize", "_sVector3d", P, 12, 0, false, nullptr}}},
        {"_sSerial::_sShape",
         {{"state", "ObjectId", R, 2, 1, false, "_sSerial::_sState"},
          {"displayList", "ObjectId", R, 2, 1, false, "_sSerial::_sDisplayList"}}},
        {"_sSerial::_sState",
         {{"fillType", "u8", P, 1, 0, false, nullptr},
          {"alphaRef", "u8", P, 1, 0, false, nullptr},
          {"depthTest", "u8", P, 1, 0, false, nullptr},
          {"depthBias", "s8", P, 1, 0, false, nullptr},
          {"depthBiasRate", "f32", P, 4, 0, false, nullptr},
          {"depthBiasSlope", "f32", P, 4, 0, false, nullptr},
          {"cullMode", "u8", P, 1, 0, false, nullptr},
          {"lightingModel", "u8", P, 1, 0, false, nullptr},
          {"maxInfluence", "u8", P, 1, 0, false, nullptr},
          {"uvSet", "u8", P, 1, 0, false, nullptr},
          {"blendMode", "u8", P, 1, 0, false, nullptr},
          {"blendSrc", "u8", P, 1, 0, false, nullptr},
          {"blendDst", "u8", P, 1, 0, false, nullptr},
          {"shininess", "f32", P, 4, 0, false, nullptr},
          {"opacity", "u8", P, 1, 0, false, nullptr},
          {"ambient", "_sColor8", P, 4, 0, false, nullptr},
          {"diffuse", "_sColor8", P, 4, 0, false, nullptr},
          {"specular", "_sColor8", P, 4, 0, false, nullptr},
          {"emission", "_sColor8", P, 4, 0, false, nullptr},
          {"constant", "_sColor8", P, 4, 0, false, nullptr},
          {"shaderDesc", "u32", P, 4, 1, false, nullptr},
          {"extraShaderDesc", "u32", P, 4, 1, false, nullptr},
          {"shaderName", "String", P, 0, 1, false, nullptr},
          {"texture", "ObjectVector", RA, 0, 0, false, "_sSerial::_sTexture"},
          {"textureRef", "ObjectVector", RA, 0, 0, false, "_sSerial::_sTexture"},
          {"shaderParameter0", "_sVector4d", P, 16, 0, false, nullptr},
          {"shaderParameter1", "_sVector4d", P, 16, 0, false, nullptr},
          {"userParameter", "Vector", PA, 0, 0, false, "_sParameter"}}},
        {"_sSerial::_sGeometry",
         {{"vertexDesc", "u32", P, 4, 0, false, nullptr},
          {"vertexNumber", "u32", P, 4, 0, false, nullptr},
          {"vertexSize", "u32", P, 4, 0, false, nullptr},
          {"strideSize", "u32", P, 4, 0, false, nullptr},
          {"vertexArray", "ObjectId", R, 2, 0, true, "_sSerial::_sVertexArray"},
          {"flag", "u8", P, 1, 0, false, nullptr}}},
        {"_sSerial::_sDisplayList",
         {{"geometry", "ObjectId", R, 2, 1, false, "_sSerial::_sGeometry"},
          {"primitiveList", "ObjectVector", RA, 0, 0, true, "_sSerial::_sPrimitiveList"},
          {"blendGeometry", "ObjectVector", RA, 0, 0, false, "_sSerial::_sGeometry"},
          {"index", "Vector", PA, 0, 0, false, "u16"},
          {"displayListRef", "ObjectId", R, 2, 0, false, "_sSerial::_sDisplayList"},
          {"polygonNumber", "u32", P, 4, 0, false, nullptr}}},
        {"_sSerial::_sPrimitiveList",
         {{"primitiveType", "u32", P, 4, 0, false, nullptr},
          {"primitiveNumber", "u32", P, 4, 0, false, nullptr},
          {"indexStart", "u32", P, 4, 0, false, nullptr},
          {"indexNumber", "u32", P, 4, 0, false, nullptr},
          {"startNumber", "u32", P, 4, 0, false, nullptr},
          {"vertexNumber", "u32", P, 4, 0, false, nullptr}}},
        {"_sSerial::_sTexture",
         {{"alphaRef", "u8", P, 1, 0, false, nullptr},
          {"height", "u16", P, 2, 0, false, nullptr},
          {"width", "u16", P, 2, 0, false, nullptr},
          {"format", "u8", P, 1, 0, false, nullptr},
          {"alphaMode", "u8", P, 1, 0, false, nullptr},
          {"wrapU", "u8", P, 1, 0, false, nullptr},
          {"wrapV", "u8", P, 1, 0, false, nullptr},
          {"minFilter", "u8", P, 1, 0, false, nullptr},
          {"magFilter", "u8", P, 1, 0, false, nullptr},
          {"mipFilter", "u8", P, 1, 0, false, nullptr},
          {"useMipmap", "u8", P, 1, 0, false, nullptr},
          {"maxMipmapLevel", "u8", P, 1, 0, false, nullptr},
          {"anisoNumber", "u8", P, 1, 0, false, nullptr},
          {"preserveFormat", "u8", P, 1, 0, false, nullptr},
          {"lodBias", "f32", P, 4, 0, false, nullptr},
          {"fileName", "String", P, 0, 0, false, nullptr},
          {"normalMapCompressMode", "String", P, 0, 0, false, nullptr},
          {"uvScale", "_sVector2d", P, 8, 0, false, nullptr},
          {"uvOffset", "_sVector2d", P, 8, 0, false, nullptr},
          {"uvSetIndex", "u8", P, 1, 0, false, nullptr},
          {"textureType", "u8", P, 1, 0, false, nullptr},
          {"textureID", "u8", P, 1, 0, false, nullptr},
          {"textureImage", "ObjectId", R, 2, 0, false, "_sSerial::_sTextureImage"},
          {"mipmapFileName", "Vector", PA, 0, 0, false, "String"}}},
        {"_sSerial::_sTextureImage",
         {{"file", "_sFile", P, 24, 1, false, nullptr},
          {"maxMipmapLevel", "u8", P, 1, 0, false, nullptr},
          {"fileName", "String", P, 0, 0, false, nullptr}}},
        {"_sSerial::_sSkeleton",
         {{"bone", "ObjectVector", RA, 0, 0, true, "_sSerial::_sBone"},
          {"blendBoneNumber", "u32", P, 4, 1, false, nullptr}}},
        {"_sSerial::_sBone",
         {{"shapeHeader", "ObjectId", R, 2, 1, false, "_sSerial::_sShapeHeader"},
          {"parentName", "String", P, 0, 0, false, nullptr},
          {"vertexBlendTarget", "bool", P, 1, 0, false, nullptr},
          {"mtxLocal", "_sMatrix34", P, 48, 0, false, nullptr},
          {"mtxDefault", "_sMatrix34", P, 48, 0, false, nullptr},
          {"parentIndex", "s32", P, 4, 0, false, nullptr},
          {"blendIndex", "s32", P, 4, 0, false, nullptr},
          {"shapeHeaderIndex", "s32", P, 4, 0, false, nullptr},
          {"parent", "ObjectId", R, 2, 0, false, "_sSerial::_sBone"},
          {"child", "ObjectId", R, 2, 0, false, "_sSerial::_sBone"},
          {"sibling", "ObjectId", R, 2, 0, false, "_sSerial::_sBone"},
          {"userParameter", "Vector", PA, 0, 0, false, "_sParameter"},
          {"scale", "_sVector3d", P, 12, 0, false, nullptr},
          {"quaternion", "_sQuaternion", P, 16, 0, false, nullptr},
          {"translation", "_sVector3d", P, 12, 0, false, nullptr}}},
    };
    return table;
}

class SceneSchema : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }

    static const pelorin::ClassObject* record(const char* name) {
        return pelorin::Object::getObjectSystem()->getClassByName(name);
    }
};

TEST_F(SceneSchema, EveryClassHasItsFieldsInFileOrderWithTheirKindsSizesAndRequirements) {
    for (const ClassSpec& spec : classes()) {
        SCOPED_TRACE(spec.name);
        const pelorin::ClassObject* c = record(spec.name);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->getClassName(), spec.name);
        EXPECT_EQ(c->getLibrary(), Lib_sSerial::getLibrary());
        EXPECT_TRUE(c->isConcrete());
        EXPECT_EQ(c->getClassRequirement(), 1);
        const char* super = std::strcmp(spec.name, "_sSerial::_sResource") == 0 ? "pelorin::Object" : "_sSerial::_sResource";
        ASSERT_NE(c->getSuperClass(), nullptr);
        EXPECT_STREQ(c->getSuperClass()->getClassName(), super);

        const pelorin::FieldObject* f = c->getFieldList();
        for (const FieldSpec& want : spec.fields) {
            SCOPED_TRACE(want.name);
            ASSERT_NE(f, nullptr);
            EXPECT_STREQ(f->getFieldName(), want.name);
            EXPECT_STREQ(f->getTypeName(), want.type);
            EXPECT_EQ(pelorin::ChunkProcessor::getFieldKind(f), want.kind);
            EXPECT_EQ(f->getStorageSize(), want.size);
            EXPECT_EQ(f->getFieldRequirement(), want.required);
            // The field's own class record is named after it, without the
            // owning class.
            EXPECT_EQ(f->getClassObject()->getClassName(), std::string("_sSerial::") + want.name + "Field");
            if (want.kind == R) {
                const auto* link = static_cast<const pelorin::ObjectFieldAbstract*>(f);
                EXPECT_EQ(link->isStrongLink(), want.strong);
                ASSERT_NE(link->getArgClass(), nullptr);
                EXPECT_STREQ(link->getArgClass()->getClassName(), want.target);
            } else if (want.kind == RA) {
                const auto* list = static_cast<const pelorin::ObjectArrayFieldAbstract*>(f);
                EXPECT_EQ(list->isStrongLink(), want.strong);
                ASSERT_NE(list->getArgClass(), nullptr);
                EXPECT_STREQ(list->getArgClass()->getClassName(), want.target);
            } else if (want.kind == PA) {
                EXPECT_STREQ(static_cast<const pelorin::ArrayFieldAbstract*>(f)->getArgTypeName(), want.target);
            }
            f = f->getNextField();
        }
        EXPECT_EQ(f, nullptr) << "more fields than expected";
    }
}

TEST_F(SceneSchema, RegisteringAgainMakesNoSecondRecord) {
    const pelorin::ClassObject* state = _sState::__pClassObject;
    const int classes = pelorin::Object::getObjectSystem()->getNumClass();
    Lib_sSerial::registerClasses();
    _sState::registerClass();
    EXPECT_EQ(_sState::__pClassObject, state);
    EXPECT_EQ(pelorin::Object::getObjectSystem()->getNumClass(), classes);
}

template <class T>
struct Made {
    T* object = pelorin::createObject<T>();
    ~Made() {
        if (object != nullptr) object->unlink();
    }
    T* operator->() const { return object; }
};

TEST_F(SceneSchema, NewElementsHoldTheirDefaults) {
    Made<_sSceneDatabase> db;
    ASSERT_NE(db.object, nullptr);
    EXPECT_EQ(db->name.getSize(), 1u);
    EXPECT_EQ(db->fullName.getSize(), 1u);
    EXPECT_EQ(db->magic | db->fileSize | db->version | db->platform, 0u);
    EXPECT_EQ(db->textureSize | db->textureImageSize | db->shapeHeaderSize | db->geometrySize | db->displayListSize |
                  db->skeletonSize,
              0u);
    EXPECT_EQ(db->getShapeHeaderNumber() + db->getStateNumber() + db->getGeometryNumber() +
                  db->getDisplayListNumber() + db->getTextureNumber() + db->getSkeletonNumber() +
                  db->getTextureImageNumber(),
              0);
    EXPECT_EQ(db->getFlags(), 0u);
    EXPECT_EQ(db->getDestroyCount(), 0u);
    EXPECT_EQ(db->getSerializer(), nullptr);
    EXPECT_FALSE(db->isDeath());

    Made<_sShapeHeader> header;
    EXPECT_EQ(header->flag, 0u);
    EXPECT_EQ(header->shape.count, 0);
    EXPECT_EQ(header->BSphere, (_sVector4d{0, 0, 0, 0}));
    EXPECT_EQ(header->BBoxCenter, (_sVector3d{0, 0, 0}));
    EXPECT_EQ(header->BBoxSize, (_sVector3d{0, 0, 0}));
    EXPECT_EQ(header->getOpaqueShapeNumber(), 0);
    EXPECT_EQ(header->getTranslucentShapeNumber(), 0);

    Made<_sShape> shape;
    EXPECT_EQ(shape->state, nullptr);
    EXPECT_EQ(shape->displayList, nullptr);

    Made<_sDisplayList> list;
    EXPECT_EQ(list->geometry, nullptr);
    EXPECT_EQ(list->primitiveList.count, 0);
    EXPECT_EQ(list->blendGeometry.count, 0);
    EXPECT_EQ(list->index.count, 0);
    EXPECT_EQ(list->displayListRef, nullptr);
    EXPECT_EQ(list->polygonNumber, 0u);
    EXPECT_EQ(list->getIndexCount(), 0u);

    Made<_sPrimitiveList> run;
    EXPECT_EQ(run->primitiveType | run->primitiveNumber | run->indexStart | run->indexNumber | run->startNumber |
                  run->vertexNumber,
              0u);

    Made<_sTexture> texture;
    EXPECT_EQ(texture->alphaRef, 0);
    EXPECT_EQ(texture->height, 0);
    EXPECT_EQ(texture->width, 0);
    EXPECT_EQ(texture->format, 0);
    EXPECT_EQ(texture->alphaMode, 0);
    EXPECT_EQ(texture->wrapU, 0);
    EXPECT_EQ(texture->wrapV, 0);
    EXPECT_EQ(texture->minFilter, 1);
    EXPECT_EQ(texture->magFilter, 1);
    EXPECT_EQ(texture->mipFilter, 1);
    EXPECT_EQ(texture->useMipmap, 0);
    EXPECT_EQ(texture->maxMipmapLevel, 0);
    EXPECT_EQ(texture->anisoNumber, 1);
    EXPECT_EQ(texture->preserveFormat, 0);
    EXPECT_EQ(texture->lodBias, 0.0f);
    EXPECT_STREQ(texture->fileName.getPtr(0), "");
    EXPECT_STREQ(texture->normalMapCompressMode.getPtr(0), "");
    EXPECT_EQ(texture->uvScale, (_sVector2d{1.0f, 1.0f}));
    EXPECT_EQ(texture->uvOffset, (_sVector2d{0.0f, 0.0f}));
    EXPECT_EQ(texture->uvSetIndex, 0);
    EXPECT_EQ(texture->textureType, 1);
    EXPECT_EQ(texture->textureID, 0);
    EXPECT_EQ(texture->textureImage, nullptr);
    EXPECT_EQ(texture->mipmapFileName.count, 0);

    Made<_sTextureImage> image;
    EXPECT_EQ(image->getFileSize(), 0u);
    EXPECT_EQ(image->getTexFile(), nullptr);
    EXPECT_EQ(image->maxMipmapLevel, 0);
    EXPECT_EQ(image->getFileName(), nullptr);

    Made<_sSkeleton> skeleton;
    EXPECT_EQ(skeleton->bone.count, 0);
    EXPECT_EQ(skeleton->blendBoneNumber, 0u);

    Made<_sBone> bone;
    EXPECT_EQ(bone->shapeHeader, nullptr);
    EXPECT_STREQ(bone->parentName.getPtr(0), "");
    EXPECT_FALSE(bone->vertexBlendTarget);
    EXPECT_EQ(bone->mtxLocal, _sMatrix34::unit);
    EXPECT_EQ(bone->mtxDefault, _sMatrix34::unit);
    EXPECT_EQ(bone->parentIndex, 0);
    EXPECT_EQ(bone->blendIndex, 0);
    EXPECT_EQ(bone->shapeHeaderIndex, 0);
    EXPECT_EQ(bone->parent, nullptr);
    EXPECT_EQ(bone->child, nullptr);
    EXPECT_EQ(bone->sibling, nullptr);
    EXPECT_EQ(bone->userParameter.count, 0);
    EXPECT_EQ(bone->scale, (_sVector3d{1, 1, 1}));
    EXPECT_EQ(bone->quaternion, (_sQuaternion{0, 0, 0, 1}));
    EXPECT_EQ(bone->translation, (_sVector3d{0, 0, 0}));

    Made<_sGeometry> geometry;
    EXPECT_EQ(geometry->vertexDesc | geometry->vertexNumber | geometry->vertexSize | geometry->strideSize, 0u);
    EXPECT_EQ(geometry->vertexArray, nullptr);
    EXPECT_EQ(geometry->flag, 0);
}

TEST_F(SceneSchema, TheUnitMatrixIsTheIdentityWithoutTranslation) {
    const _sMatrix34& u = _sMatrix34::unit;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(u.m[r][c], r == c ? 1.0f : 0.0f) << r << "," << c;
    EXPECT_EQ(_sVector4d::zero, (_sVector4d{0, 0, 0, 0}));
}

}  // namespace
