// A program that names no scene class, only the scene library: every class a
// scene file may name is linked and registered, and a whole scene file
// (written at build time) loads.
#include <gtest/gtest.h>

#include <string>

#include "runtime/object/ClassObject.h"
#include "runtime/object/FieldObject.h"
#include "runtime/object/ObjectArrayField.h"
#include "runtime/object/ObjectSystem.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/System.h"
#include "src/serial/SerialLibrary.h"

namespace {

// The classes are named only as strings, so nothing in this list makes the linker pull a class in.
// The first test looks up each of the 16 names, and a class left out here goes unchecked.
const char* const kClasses[] = {
    "_sSerial::_sResource",     "_sSerial::_sSceneDatabase", "_sSerial::_sShapeHeader", "_sSerial::_sShape",
    "_sSerial::_sState",        "_sSerial::_sGeometry",      "_sSerial::_sDisplayList", "_sSerial::_sPrimitiveList",
    "_sSerial::_sTexture",      "_sSerial::_sTextureImage",  "_sSerial::_sSkeleton",    "_sSerial::_sBone",
    "_sSerial::_sVertexArray",  "_sSerial::_sVertexArrayP",  "_sSerial::_sVertexArrayPNT",
    "_sSerial::_sVertexArrayPBCT2W4",
};

// The number of objects of each class the root reaches through its reference
// arrays and fields, walked through the class records alone.
int countReached(const pelorin::Object* object, const char* className, int depth = 0) {
    // A null element counts as nothing. The depth limit ends the recursion even if strong links
    // formed a ring: the root is at depth 0, and objects at depth 17 are no longer looked at.
    if (object == nullptr || depth > 16) return 0;
    // Only the exact class counts, so an object of a derived class adds nothing under its base's
    // name.
    int n = std::string(object->getClassObject()->getClassName()) == className ? 1 : 0;
    // Going up the superclasses also visits the fields that the base records list.
    for (const pelorin::ClassObject* c = object->getClassObject(); c != nullptr; c = c->getSuperClass()) {
        for (const pelorin::FieldObject* f = c->getFieldList(); f != nullptr; f = f->getNextField()) {
            // The cast below is valid only for array fields, recognised by the direct superclass
            // of the field's own class.
            const pelorin::ClassObject* kind = f->getClassObject()->getSuperClass();
            if (kind == nullptr || std::string(kind->getClassName()) != "pelorin::ObjectArrayFieldAbstract") continue;
            const auto* list = static_cast<const pelorin::ObjectArrayFieldAbstract*>(f);
            // Weak links are skipped, so a shape held by its header is not counted again through
            // another reference. An object with two strong paths would count twice.
            if (!list->isStrongLink()) continue;
            for (int i = 0; i < list->getArraySize(object); ++i)
                n += countReached(list->getByIndex(object, i), className, depth + 1);
        }
    }
    return n;
}

class SceneRegistration : public ::testing::Test {
protected:
    void SetUp() override { pelorin::System::initializeSystem(0); }
};

TEST_F(SceneRegistration, EveryClassIsRegisteredWhenTheObjectSystemStarts) {
    ASSERT_NE(_sSerial::Lib_sSerial::getLibrary(), nullptr);
    const pelorin::ObjectSystem* system = pelorin::Object::getObjectSystem();
    for (const char* name : kClasses) {
        SCOPED_TRACE(name);
        // The record must be checked before its library is read, hence the ASSERT.
        const pelorin::ClassObject* record = system->getClassByName(name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getLibrary(), _sSerial::Lib_sSerial::getLibrary());
    }
    EXPECT_NE(pelorin::Serializer::getHandlerByExtension("qfo"), nullptr);
    EXPECT_NE(pelorin::Serializer::getHandlerByExtension("qfz"), nullptr);
}

TEST_F(SceneRegistration, ASceneFileLoadsWithoutTheProgramNamingItsClasses) {
    // The directory macro must be a string literal, as it is joined to the file name at compile
    // time. Both formats must give the same counts.
    for (const char* path : {SCENE_REGISTRATION_DIR "/registration.qfo", SCENE_REGISTRATION_DIR "/registration.qfz"}) {
        SCOPED_TRACE(path);
        pelorin::Serializer serializer;
        pelorin::Object* root = serializer.deserialize(path);
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->getClassObject()->getClassName(), "_sSerial::_sSceneDatabase");
        EXPECT_EQ(countReached(root, "_sSerial::_sBone"), 2);
        EXPECT_EQ(countReached(root, "_sSerial::_sShape"), 2);
        EXPECT_EQ(countReached(root, "_sSerial::_sPrimitiveList"), 1);
        EXPECT_EQ(countReached(root, "_sSerial::_sTextureImage"), 1);
        root->unlink();
    }
}

}  // namespace
