// Registration of the vertex array family: the 49 class records, their
// place in the class tree, their one field each and the shared name of the
// field class records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/object/ArrayField.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/FieldObject.h"
#include "runtime/object/ObjectSystem.h"
#include "runtime/object/System.h"
#include "src/serial/Geometry.h"
#include "src/serial/SerialLibrary.h"
#include "src/serial/VertexArrays.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/Capture.h"

using pelorin::ClassObject;
using pelorin::FieldObject;
using pelorin::Object;

namespace {

// One expected class of the family. An empty recordType marks the abstract base, which has no
// field, and the tests use it to pass over that entry.
struct Entry {
    std::string name;
    // Points at the class's static pointer and not at the record, because that pointer is filled
    // when the object system starts and cleared when it stops. The lifetime tests look through it
    // at both moments.
    ClassObject** record;
    std::string recordType;  // the element type name of its field
    int recordSize;
};

// The 49 classes in the order of the family's start-up step.
std::vector<Entry> family() {
    // The base takes index 0 and the formats follow from index 1 in list order. Tests that start a
    // loop at 1 rely on this.
    std::vector<Entry> entries = {{"_sSerial::_sVertexArray", &_sSerial::_sVertexArray::__pClassObject, "", 0}};
// For PN this yields the class name _sSerial::_sVertexArrayPN but the record type _sVertexPN,
// without the namespace, since that is how the field reports its element type.
#define ENTRY(X, n, c, t, w, size) \
    entries.push_back({"_sSerial::_sVertexArray" #X, &_sSerial::_sVertexArray##X::__pClassObject, "_sVertex" #X, size});
    SSERIAL_VERTEX_FORMATS(ENTRY)
#undef ENTRY
    return entries;
}

// Building a std::string from a null pointer is undefined, so a missing name is turned into text
// and shows up as an ordinary mismatch.
std::string str(const char* s) { return s == nullptr ? "(null)" : s; }

class VertexRegistration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    pelorin::ObjectSystem* system() { return Object::getObjectSystem(); }
};

TEST_F(VertexRegistration, EachOfTheFortyNineNamesFindsTheRecordItsClassHolds) {
    // Collects the record pointers, so a final size of 49 proves that no two names lead to the
    // same record.
    std::set<ClassObject*> records;
    for (const Entry& e : family()) {
        SCOPED_TRACE(e.name);
        ClassObject* record = *e.record;
        // Asserted, not merely expected, because the lines below call through the pointer.
        ASSERT_TRUE(ClassObject::isRecord(record));
        EXPECT_EQ(system()->getClassByName(e.name.c_str()), record);
        EXPECT_EQ(str(record->getClassName()), e.name);
        EXPECT_EQ(record->getLibrary(), _sSerial::Lib_sSerial::getLibrary());
        EXPECT_EQ(record->getClassRequirement(), 1);
        EXPECT_GT(record->getClassID(), 0);
        records.insert(record);
    }
    EXPECT_EQ(records.size(), 49u);

    const pelorin::LibraryBase* library = _sSerial::Lib_sSerial::getLibrary();
    EXPECT_EQ(str(library->getLibraryName()), "_sSerial");
    EXPECT_EQ(library->getVersion(), 0x20050222);
    EXPECT_TRUE(library->testVersion(0x20050222));
    // The version test accepts an exact match only: the neighbours one below and one above are
    // both refused.
    EXPECT_FALSE(library->testVersion(0x20050221));
    EXPECT_FALSE(library->testVersion(0x20050223));
    EXPECT_EQ(system()->getLibraryByName("_sSerial"), library);
}

TEST_F(VertexRegistration, TheBaseHasTheFortyEightFormatsAsSubclassesInListOrder) {
    std::vector<Entry> entries = family();
    ClassObject* base = _sSerial::_sVertexArray::__pClassObject;
    EXPECT_EQ(base->getSuperClass(), Object::__pClassObject);
    EXPECT_EQ(base->getFieldList(), nullptr);

    std::vector<std::string> subclasses;
    // Walks the children of the base: getSubClass gives the first and getNextClass its next
    // sibling, until null.
    for (ClassObject* c = base->getSubClass(); c != nullptr; c = c->getNextClass()) {
        subclasses.push_back(str(c->getClassName()));
        EXPECT_EQ(c->getSuperClass(), base);
        // The tree is two levels deep here, so no format may itself have subclasses.
        EXPECT_EQ(c->getSubClass(), nullptr) << str(c->getClassName());
    }
    std::vector<std::string> expected;
    for (size_t i = 1; i < entries.size(); ++i) expected.push_back(entries[i].name);
    // Comparing vectors checks the order as well as the names. The formats register in the reverse
    // of the list, so the class registered last stands first among the siblings.
    EXPECT_EQ(subclasses, expected);
}

TEST_F(VertexRegistration, EachFormatHasTheOneOptionalFieldArrayOfItsRecord) {
    for (const Entry& e : family()) {
        if (e.recordType.empty()) continue;
        SCOPED_TRACE(e.name);
        ClassObject* record = *e.record;
        FieldObject* field = record->getFieldList();
        ASSERT_NE(field, nullptr);
        // No next field means the class has exactly one, which is what makes it valid elsewhere to
        // take the head of the list as the array field.
        EXPECT_EQ(field->getNextField(), nullptr);
        EXPECT_EQ(record->getFieldByName("array"), field);
        EXPECT_EQ(str(field->getFieldName()), "array");
        EXPECT_EQ(str(field->getTypeName()), "Vector");
        EXPECT_EQ(field->getOwner(), record);
        EXPECT_EQ(field->getFieldRequirement(), 0);
        EXPECT_EQ(field->getStorageSize(), 0);
        EXPECT_EQ(field->getReferenceCount(), 1);

        // The cast goes through the class tree, so it also shows that the field's class descends
        // from ArrayFieldAbstract before the array-only queries are made.
        auto* array = pelorin::dynamicCast<pelorin::ArrayFieldAbstract>(field);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(str(array->getArgTypeName()), e.recordType);
        EXPECT_EQ(array->getPrimitiveSize(), e.recordSize);

        ClassObject* fieldClass = field->getClassObject();
        // All the formats give their field class this same name, so the name cannot tell one
        // format's field class from another's.
        EXPECT_EQ(str(fieldClass->getClassName()), "_sSerial::arrayField");
        EXPECT_EQ(fieldClass->getSuperClass(), pelorin::ArrayFieldAbstract::__pClassObject);
        EXPECT_EQ(fieldClass->getLibrary(), _sSerial::Lib_sSerial::getLibrary());
        EXPECT_EQ(fieldClass->getFieldList(), nullptr);
        EXPECT_EQ(fieldClass->getClassRequirement(), 1);
        EXPECT_TRUE(fieldClass->isConcrete());
    }
}

TEST_F(VertexRegistration, TheSharedFieldClassNameFindsTheFirstFormatRegistered) {
    // The nodes register newest first, so PBCT2W4's field class came first;
    // the other 47 records of that name hang in the tree without a number.
    ClassObject* first = _sSerial::_sVertexArrayPBCT2W4::__pClassObject->getFieldList()->getClassObject();
    EXPECT_EQ(system()->getClassByName("_sSerial::arrayField"), first);
    EXPECT_GT(first->getClassID(), 0);

    std::set<ClassObject*> fieldClasses;
    int named = 0;
    // The walk covers the direct subclasses of the abstract array field, and those registered
    // under other names are skipped.
    for (ClassObject* c = pelorin::ArrayFieldAbstract::__pClassObject->getSubClass(); c != nullptr;
         c = c->getNextClass()) {
        if (str(c->getClassName()) != "_sSerial::arrayField") continue;
        ++named;
        fieldClasses.insert(c);
        if (c != first) {
            // Only the record that won the name has a class number. The others stay at 0 and
            // cannot be found by name, though they remain linked in the tree.
            EXPECT_EQ(c->getClassID(), 0);
        }
    }
    EXPECT_EQ(named, 48);
    for (const Entry& e : family()) {
        if (!e.recordType.empty()) {
            // Every format's field class must be among the records found in the walk, including
            // those that a lookup by name does not return.
            EXPECT_EQ(fieldClasses.count((*e.record)->getFieldList()->getClassObject()), 1u);
        }
    }

    // The base registered before every format and the formats in the
    // reverse of the list, each after its field class.
    std::vector<Entry> entries = family();
    // A smaller class number means an earlier registration. The base comes before the first field
    // class, and that field class before the format it serves.
    EXPECT_LT(_sSerial::_sVertexArray::__pClassObject->getClassID(), first->getClassID());
    EXPECT_LT(first->getClassID(), _sSerial::_sVertexArrayPBCT2W4::__pClassObject->getClassID());
    // Compares neighbours from the pair 1 and 2 up to 47 and 48. Each format must carry a higher
    // number than the one after it in the list, which makes the last format the first registered.
    for (size_t i = 1; i + 1 < entries.size(); ++i)
        EXPECT_GT((*entries[i].record)->getClassID(), (*entries[i + 1].record)->getClassID()) << entries[i].name;
}

TEST_F(VertexRegistration, TheAbstractBaseCreatesAndEndsNothing) {
    ClassObject* base = _sSerial::_sVertexArray::__pClassObject;
    EXPECT_FALSE(base->isConcrete());
    // Both forms of _create, with and without a source position, must give null for an abstract
    // class.
    EXPECT_EQ(base->_create(), nullptr);
    EXPECT_EQ(base->_create(__FILE__, __LINE__), nullptr);
    base->registerFields();
    EXPECT_EQ(base->getFieldList(), nullptr);

    // Its destroy leaves even a live vertex array alone.
    auto* array = pelorin::createObject<_sSerial::_sVertexArrayPN>();
    ASSERT_NE(array, nullptr);
    array->setVertexNumber(3);
    // The base's destroy is handed a real array of a derived class. The three records and the
    // single reference must survive, so the unlink below is what ends the array.
    base->destroy(array);
    EXPECT_EQ(array->getVertexNumber(), 3u);
    EXPECT_EQ(array->getReferenceCount(), 1);
    array->unlink();
}

TEST_F(VertexRegistration, AFormatRecordMakesAnEmptyArrayOfItsClass) {
    ClassObject* record = _sSerial::_sVertexArrayPNCT2W4::__pClassObject;
    EXPECT_TRUE(record->isConcrete());
    // Both objects are created before the loop body first runs, one by each form of _create. Each
    // pass then releases its own.
    for (Object* object : {record->_create(), record->_create("scene.qfo", 12)}) {
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getReferenceCount(), 1);
        EXPECT_EQ(object->getClassObject(), record);
        auto* array = static_cast<_sSerial::_sVertexArrayPNCT2W4*>(object);
        // Reads the stored members directly, not through the getters, to pin down what empty
        // means: a zero count together with a null data pointer.
        EXPECT_EQ(array->array.count, 0);
        EXPECT_EQ(array->array.data, nullptr);
        object->unlink();
    }
}

TEST_F(VertexRegistration, CastsCompareRecordsNotNames) {
    Object* pn = _sSerial::_sVertexArrayPN::__pClassObject->_create();
    Object* pnct2w4 = _sSerial::_sVertexArrayPNCT2W4::__pClassObject->_create();
    Object* geometry = _sSerial::_sGeometry::__pClassObject->_create();
    ASSERT_TRUE(pn != nullptr && pnct2w4 != nullptr && geometry != nullptr);

    const ClassObject* base = _sSerial::_sVertexArray::__pClassObject;
    const ClassObject* own = _sSerial::_sVertexArrayPNCT2W4::__pClassObject;
    EXPECT_EQ(base->dynamicCast(pn), pn);
    EXPECT_EQ(base->dynamicCast(pnct2w4), pnct2w4);
    EXPECT_EQ(base->dynamicCast(geometry), nullptr);
    // The cast on nullptr picks the overload, as dynamicCast takes both const and non-const
    // objects. Null in gives null out in either form.
    EXPECT_EQ(base->dynamicCast(static_cast<Object*>(nullptr)), nullptr);
    EXPECT_EQ(own->dynamicCast(pnct2w4), pnct2w4);
    EXPECT_EQ(own->dynamicCast(static_cast<const Object*>(pnct2w4)), pnct2w4);
    // Sharing a base is not enough: a PN array passes as the base class but not as its sibling
    // PNCT2W4.
    EXPECT_EQ(own->dynamicCast(pn), nullptr);
    EXPECT_EQ(own->dynamicCast(static_cast<const Object*>(pn)), nullptr);
    EXPECT_EQ(own->dynamicCast(geometry), nullptr);
    EXPECT_EQ(own->dynamicCast(static_cast<const Object*>(nullptr)), nullptr);

    // The two field class records bear one name, yet each takes only its
    // own field record.
    FieldObject* pnField = _sSerial::_sVertexArrayPN::__pClassObject->getFieldList();
    FieldObject* ownField = own->getFieldList();
    const ClassObject* ownFieldClass = ownField->getClassObject();
    // Shows first that the names are equal, so the refusals below can only come from comparing the
    // records themselves.
    EXPECT_STREQ(pnField->getClassObject()->getClassName(), ownFieldClass->getClassName());
    EXPECT_EQ(ownFieldClass->dynamicCast(ownField), ownField);
    EXPECT_EQ(ownFieldClass->dynamicCast(pnField), nullptr);
    EXPECT_EQ(ownFieldClass->dynamicCast(static_cast<const Object*>(pnField)), nullptr);
    EXPECT_EQ(ownFieldClass->dynamicCast(static_cast<Object*>(nullptr)), nullptr);

    pn->unlink();
    pnct2w4->unlink();
    geometry->unlink();
}

TEST(VertexRegistrationLifetime, StoppingTheObjectSystemClearsAllFortyNinePointers) {
    // Stopping the object system would pull the class records from under other tests, so it
    // happens in a child. Exit code 2 means a record was missing after the start, 3 that a pointer
    // outlived the stop, and 0 that both checks passed.
    testsupport::ChildResult child = testsupport::runInChild([] {
        pelorin::System::initializeSystem(0);
        for (const Entry& e : family())
            if (!ClassObject::isRecord(*e.record)) std::exit(2);
        while (pelorin::System::_nInstance > 0) pelorin::System::terminateSystem();
        // Reached only once the instance count is down to zero, since each terminateSystem call
        // may undo just one of several starts.
        for (const Entry& e : family())
            if (*e.record != nullptr) std::exit(3);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 0);
}

TEST(VertexRegistrationLifetime, NoRecordExistsBeforeTheObjectSystemStarts) {
    // The state before the start cannot be observed once another test has started the system, so
    // the test is skipped, not failed. Whether it runs depends on what ran earlier in the process.
    if (Object::getObjectSystem() != nullptr) GTEST_SKIP() << "the object system runs in this process already";
    testsupport::ChildResult child = testsupport::runInChild([] {
        // Exit code 2 reports a record that exists too early. Code 3, after the start, reports one
        // that was not created.
        for (const Entry& e : family())
            if (*e.record != nullptr) std::exit(2);
        pelorin::System::initializeSystem(0);
        for (const Entry& e : family())
            if (!ClassObject::isRecord(*e.record)) std::exit(3);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 0);
}

}  // namespace
