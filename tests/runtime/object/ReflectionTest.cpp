// Objects, class records and field records, through a small test library
// declared with the public pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/object/ArrayField.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/FieldObject.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/ObjectArrayField.h"
#include "runtime/object/ObjectField.h"
#include "runtime/object/ObjectSystem.h"
#include "runtime/object/PrimitiveField.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/System.h"
#include "tests/runtime/object/ReflectionLibrary.h"

using pelorin::ClassObject;
using pelorin::FieldObject;
using pelorin::Object;
using rtest::Leaf;
using rtest::Node;
using rtest::Shape;
using rtest::Square;

namespace {

// Tests share one running object system but start with an empty lifecycle log. The static helpers
// turn null names into text, because building a std::string from a null pointer is undefined
// behaviour, and a failed comparison can then print what it found.
class Reflection : public ::testing::Test {
protected:
    // The object system is started once per process and never stopped here:
    // stopping it is the registry tests' business.
    static void SetUpTestSuite() {
        // GoogleTest may run the suite setup again in the same process, for example with repeated
        // runs; the flag keeps a second pass from initializing the system again.
        static bool started = false;
        if (!started) pelorin::System::initializeSystem(0);
        started = true;
    }

    void SetUp() override { rtest::lifecycleLog().clear(); }

    // Hands out the lines since the last call and empties the log. Tests also call it and drop the
    // result, to forget the lines of their own preparation before the step they examine.
    static std::vector<std::string> takeLog() {
        std::vector<std::string> log = rtest::lifecycleLog();
        rtest::lifecycleLog().clear();
        return log;
    }

    // A string of size 0 gives "" without asking for a pointer to its first character.
    static std::string text(const pelorin::String& s) { return s.getSize() == 0 ? "" : s.getPtr(0); }

    // Keeps two cases apart: "(none)" means there is no record, "(null)" a record that has no
    // name.
    static std::string nameOf(const ClassObject* c) {
        return c == nullptr ? "(none)" : (c->getClassName() != nullptr ? c->getClassName() : "(null)");
    }
    static std::string str(const char* s) { return s == nullptr ? "(null)" : s; }
};

// A field's record, reached through its class: the field classes are only
// complete in the class's own source file.
ClassObject* fieldRecord(const ClassObject* owner, const char* name) {
    // The lookup covers the fields the owner declares itself, so the owner has to be the declaring
    // class: "flag" is found through Node, but not through Leaf.
    const FieldObject* field = owner->getFieldByName(name);
    return field != nullptr ? field->getClassObject() : nullptr;
}

// Tries the four abstract kinds in turn and returns the one the field's own record lies under.
// They are siblings directly below FieldObject, so at most one fits and the order of the list
// doesn't matter; null means none did.
const ClassObject* kindOf(const FieldObject* field) {
    for (const ClassObject* kind :
         {pelorin::PrimitiveFieldAbstract::__pClassObject, pelorin::ObjectFieldAbstract::__pClassObject,
          pelorin::ArrayFieldAbstract::__pClassObject, pelorin::ObjectArrayFieldAbstract::__pClassObject})
        if (field->getClassObject()->isSubClassOf(kind)) return kind;
    return nullptr;
}

// Value fields and single references have no element type and give "", which is what their rows in
// the table below hold.
std::string argTypeOf(const FieldObject* field) {
    if (auto* a = pelorin::dynamicCast<pelorin::ArrayFieldAbstract>(field)) return a->getArgTypeName();
    if (auto* a = pelorin::dynamicCast<pelorin::ObjectArrayFieldAbstract>(field)) return a->getArgTypeName();
    return "";
}

// The two kinds exclude each other, so at most one cast sets c. Value fields and arrays of values
// leave it null and give "".
std::string argClassOf(const FieldObject* field) {
    const ClassObject* c = nullptr;
    if (auto* f = pelorin::dynamicCast<pelorin::ObjectFieldAbstract>(field)) c = f->getArgClass();
    if (auto* f = pelorin::dynamicCast<pelorin::ObjectArrayFieldAbstract>(field)) c = f->getArgClass();
    return c == nullptr ? "" : c->getClassName();
}

// Folds three answers into one int: 1 for a strong link, 0 for a weak one and -1 for a field that
// is no reference at all.
int strongOf(const FieldObject* field) {
    if (auto* f = pelorin::dynamicCast<pelorin::ObjectFieldAbstract>(field)) return f->isStrongLink();
    if (auto* f = pelorin::dynamicCast<pelorin::ObjectArrayFieldAbstract>(field)) return f->isStrongLink();
    return -1;
}

// Compares the library's records and the built-in field kinds with a table of name, superclass,
// concreteness and library, and checks that the registry leads back from the name to the same
// record.
TEST_F(Reflection, ClassRecordsOfTheLibrary) {
    struct Row {
        const ClassObject* record;
        const char* name;
        const ClassObject* super;
        bool concrete;
        const char* library;
    };
    // Object is the single row without a superclass. The field kinds and Shape are abstract, which
    // the loop uses to decide whether _create must give null.
    const Row rows[] = {
        {Object::__pClassObject, "pelorin::Object", nullptr, true, "pelorin"},
        {pelorin::FieldObject::__pClassObject, "pelorin::FieldObject", Object::__pClassObject, false, "pelorin"},
        {pelorin::PrimitiveFieldAbstract::__pClassObject, "pelorin::PrimitiveFieldAbstract",
         pelorin::FieldObject::__pClassObject, false, "pelorin"},
        {pelorin::ObjectFieldAbstract::__pClassObject, "pelorin::ObjectFieldAbstract",
         pelorin::FieldObject::__pClassObject, false, "pelorin"},
        {pelorin::ArrayFieldAbstract::__pClassObject, "pelorin::ArrayFieldAbstract",
         pelorin::FieldObject::__pClassObject, false, "pelorin"},
        {pelorin::ObjectArrayFieldAbstract::__pClassObject, "pelorin::ObjectArrayFieldAbstract",
         pelorin::FieldObject::__pClassObject, false, "pelorin"},
        {Node::__pClassObject, "rtest::Node", Object::__pClassObject, true, "reflecttest"},
        {Leaf::__pClassObject, "rtest::Leaf", Node::__pClassObject, true, "reflecttest"},
        {Shape::__pClassObject, "rtest::Shape", Object::__pClassObject, false, "reflecttest"},
        {Square::__pClassObject, "rtest::Square", Shape::__pClassObject, true, "reflecttest"},
    };
    pelorin::ObjectSystem* system = Object::getObjectSystem();
    // Fatal, because the loop calls through this pointer.
    ASSERT_NE(system, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fatal as well: the lines below read members of the record and need a real one.
        ASSERT_TRUE(ClassObject::isRecord(row.record));
        EXPECT_EQ(str(row.record->getClassName()), row.name);
        EXPECT_EQ(row.record->getSuperClass(), row.super);
        EXPECT_EQ(row.record->isConcrete(), row.concrete);
        EXPECT_EQ(row.record->getClassRequirement(), 1);
        ASSERT_NE(row.record->getLibrary(), nullptr);
        EXPECT_EQ(str(row.record->getLibrary()->getLibraryName()), row.library);
        // Compares pointers, not names, so a second record registered under the same name would be
        // noticed.
        EXPECT_EQ(system->getClassByName(row.name), row.record);
        // A registered record has a positive id. A record that loses its name to an earlier one
        // has id 0, as the test of the two count fields shows.
        EXPECT_GT(row.record->getClassID(), 0);
        // An abstract record makes nothing.
        if (!row.concrete) {
            EXPECT_EQ(row.record->_create(), nullptr);
        }
    }
}

// Walks the field list of each class side by side with a table. The rows must stand in the order
// in which the class declares its fields; a new field needs its row at the same position.
TEST_F(Reflection, FieldRecordsOfTheLibrary) {
    struct Row {
        const char* name;
        const char* typeName;
        const char* argType;
        const ClassObject* kind;
        // 0 stands for fields whose stored length varies: strings and the two kinds of array.
        int storageSize;
        int requirement;
        int strong;  // -1: not a reference
        const char* argClass;
    };
    const ClassObject* P = pelorin::PrimitiveFieldAbstract::__pClassObject;
    const ClassObject* R = pelorin::ObjectFieldAbstract::__pClassObject;
    const ClassObject* PA = pelorin::ArrayFieldAbstract::__pClassObject;
    const ClassObject* RA = pelorin::ObjectArrayFieldAbstract::__pClassObject;
    struct ClassRows {
        const ClassObject* owner;
        std::vector<Row> fields;
    };
    // Type names are expected without their namespace: s16v is defined as "pelorin::s16" and
    // listed as "s16". The element type of an object array stays as written, so children has
    // "rtest::Node" and friends has "Node", though both lead to the same class. A reference is
    // stored in 2 bytes, whatever the size of the pointer in memory.
    const ClassRows classes[] = {
        {Node::__pClassObject,
         {
             {"flag", "bool", "", P, 1, 0, -1, ""},
             {"u8v", "u8", "", P, 1, 0, -1, ""},
             {"s8v", "s8", "", P, 1, 0, -1, ""},
             {"s16v", "s16", "", P, 2, 0, -1, ""},
             {"u16v", "u16", "", P, 2, 0, -1, ""},
             {"ushortv", "unsigned short", "", P, 2, 0, -1, ""},
             {"intv", "int", "", P, 4, 0, -1, ""},
             {"s32v", "s32", "", P, 4, 0, -1, ""},
             {"u32v", "u32", "", P, 4, 0, -1, ""},
             {"f32v", "f32", "", P, 4, 0, -1, ""},
             {"text", "String", "", P, 0, 0, -1, ""},
             {"trace", "Trace", "", P, 4, 0, -1, ""},
             {"count", "s32", "", P, 4, 1, -1, ""},
             {"samples", "Vector", "u16", PA, 0, 0, -1, ""},
             {"names", "Vector", "String", PA, 0, 0, -1, ""},
             {"owned", "ObjectId", "", R, 2, 0, 1, "rtest::Node"},
             {"peer", "ObjectId", "", R, 2, 1, 0, "rtest::Node"},
             {"children", "ObjectVector", "rtest::Node", RA, 0, 0, 1, "rtest::Node"},
             {"friends", "ObjectVector", "Node", RA, 0, 0, 0, "rtest::Node"},
         }},
        {Leaf::__pClassObject, {{"weight", "f32", "", P, 4, 0, -1, ""}, {"leafTrace", "Trace", "", P, 4, 0, -1, ""}}},
        {Shape::__pClassObject, {{"count", "int", "", P, 4, 0, -1, ""}}},
        {Square::__pClassObject,
         {{"side", "f32", "", P, 4, 0, -1, ""}, {"node", "ObjectId", "", R, 2, 0, 1, "rtest::Node"}}},
    };
    for (const ClassRows& c : classes) {
        SCOPED_TRACE(nameOf(c.owner));
        // Advanced once per row at the end of the inner loop, so one missing or extra field shifts
        // the comparisons after it.
        const FieldObject* field = c.owner->getFieldList();
        for (const Row& row : c.fields) {
            SCOPED_TRACE(row.name);
            // Stops the test when the list is shorter than the table, before the null pointer is
            // used.
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(str(field->getFieldName()), row.name);
            EXPECT_EQ(str(field->getTypeName()), row.typeName);
            EXPECT_EQ(argTypeOf(field), row.argType);
            EXPECT_EQ(kindOf(field), row.kind);
            EXPECT_EQ(field->getStorageSize(), row.storageSize);
            EXPECT_EQ(field->getFieldRequirement(), row.requirement);
            EXPECT_EQ(strongOf(field), row.strong);
            EXPECT_EQ(argClassOf(field), row.argClass);
            EXPECT_EQ(field->getOwner(), c.owner);
            // The field's own record: "N::mField", concrete, directly under
            // its kind, of the holder's library.
            const ClassObject* record = field->getClassObject();
            // The field's class is named after the member and the namespace, not after the holder:
            // "flag" gives "rtest::flagField".
            EXPECT_EQ(nameOf(record), std::string("rtest::") + row.name + "Field");
            EXPECT_EQ(record->getSuperClass(), row.kind);
            EXPECT_TRUE(record->isConcrete());
            EXPECT_EQ(str(record->getLibrary()->getLibraryName()), "reflecttest");
            // One reference is expected on a registered field, so looking at it through the list
            // must not have linked it.
            EXPECT_EQ(field->getReferenceCount(), 1);
            field = field->getNextField();
        }
        // After the last row the pointer has to be at the end of the list; otherwise the class has
        // a field that the table lacks.
        EXPECT_EQ(field, nullptr) << "more fields than declared";
    }
}

// Node and Shape both declare a member "count". Since the name of a field class leaves out the
// holder, the two records collide as "rtest::countField" while staying separate objects.
TEST_F(Reflection, SameMemberNameInOneNamespaceGivesTwoRecordsOfOneName) {
    const ClassObject* nodeCount = fieldRecord(Node::__pClassObject, "count");
    const ClassObject* shapeCount = fieldRecord(Shape::__pClassObject, "count");
    ASSERT_NE(nodeCount, shapeCount);
    EXPECT_STREQ(nodeCount->getClassName(), "rtest::countField");
    EXPECT_STREQ(shapeCount->getClassName(), "rtest::countField");
    // The registry answers with the first; the second has no class id.
    const ClassObject* first = Object::getObjectSystem()->getClassByName("rtest::countField");
    // Which of the two was registered first is left open here, so the test accepts either and
    // derives the other from it.
    ASSERT_TRUE(first == nodeCount || first == shapeCount);
    const ClassObject* second = first == nodeCount ? shapeCount : nodeCount;
    EXPECT_GT(first->getClassID(), 0);
    EXPECT_EQ(second->getClassID(), 0);
    // Both hang under the value kind, and each field keeps its own record.
    EXPECT_EQ(second->getSuperClass(), pelorin::PrimitiveFieldAbstract::__pClassObject);
    // The collision concerns lookup by name in the registry. Going through the holder still
    // reaches the right record for each class.
    EXPECT_EQ(Node::__pClassObject->getFieldByName("count")->getClassObject(), nodeCount);
    EXPECT_EQ(Shape::__pClassObject->getFieldByName("count")->getClassObject(), shapeCount);
}

// Uses Leaf, so that one object shows initial values from its own class and from the base class
// Node.
TEST_F(Reflection, NewObjectHoldsInitialValues) {
    Leaf* leaf = pelorin::createObject<Leaf>();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->getClassObject(), Leaf::__pClassObject);
    // Creation hands the caller one reference, which the unlink at the end of the test gives back.
    EXPECT_EQ(leaf->getReferenceCount(), 1);
    EXPECT_TRUE(leaf->flag);
    EXPECT_EQ(leaf->u8v, 7);
    EXPECT_EQ(leaf->s8v, -8);
    // Defined without an initial value, so it must come out as 0; weight below is the same case
    // for a float.
    EXPECT_EQ(leaf->s16v, 0);
    EXPECT_EQ(leaf->u32v, 0xFFFFFFFFu);
    EXPECT_EQ(leaf->f32v, 1.5f);
    EXPECT_EQ(text(leaf->text), "none");
    EXPECT_EQ(leaf->trace.value, 10);
    EXPECT_EQ(leaf->count, -1);
    EXPECT_EQ(leaf->samples.count, 0);
    EXPECT_EQ(leaf->names.count, 0);
    EXPECT_EQ(leaf->owned, nullptr);
    EXPECT_EQ(leaf->peer, nullptr);
    EXPECT_EQ(leaf->children.count, 0);
    EXPECT_EQ(leaf->weight, 0.0f);
    EXPECT_EQ(leaf->leafTrace.value, 20);
    // Base fields are set before derived ones, postCreate last, with the
    // class record in place.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"trace 10", "trace 20", "postCreate rtest::Leaf"}));
    // Takes the count from 1 to 0 and so ends the object. The logged name is still rtest::Leaf, so
    // the class record is in place while preDestroy runs.
    leaf->unlink();
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"preDestroy rtest::Leaf"}));
}

// Object itself is concrete and can be created, both by its static _create and through its record
// with a source position.
TEST_F(Reflection, RootRecordMakesPlainObjects) {
    Object* plain = Object::_create();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getClassObject(), Object::__pClassObject);
    EXPECT_EQ(plain->getReferenceCount(), 1);
    Object* traced = Object::__pClassObject->_create(__FILE__, __LINE__);
    ASSERT_NE(traced, nullptr);
    EXPECT_EQ(traced->getClassObject(), Object::__pClassObject);
    // The two objects end in different ways: unlink gives back the last reference, destroy doesn't
    // ask for the count.
    plain->unlink();
    traced->destroy();
    // Abstract classes make nothing.
    EXPECT_EQ(pelorin::createObject<Shape>(), nullptr);
    // The variant with a source position has to refuse an abstract class just like the plain one.
    EXPECT_EQ(Shape::__pClassObject->_create(__FILE__, __LINE__), nullptr);
}

TEST_F(Reflection, LinkUnlinkAndDestroy) {
    Node* node = pelorin::createObject<Node>();
    // Drops the lines written by creation, so that the empty log below speaks for link and unlink
    // alone.
    takeLog();
    node->link();
    node->unlink();
    // The count goes 1, 2, 1. It doesn't reach 0, so no hook may run.
    EXPECT_EQ(node->getReferenceCount(), 1);
    EXPECT_TRUE(takeLog().empty());
    node->link();
    node->link();
    EXPECT_EQ(node->getReferenceCount(), 3);
    // destroy ends it at once, whatever the count, with one preDestroy.
    node->destroy();
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"preDestroy rtest::Node"}));
}

// Runs a chain of steps on strong and weak links, notes the counts after each and compares the
// whole protocol at the end, so that a failure shows the steps around it too.
TEST_F(Reflection, ReferenceCounts) {
    // Each step, then the counts of the objects it concerns.
    std::vector<std::string> seen;
    // The counts are turned into text at once, because later steps change or end the objects.
    // Noting holder with 1 and b with 2 gives "strong link: 1 2".
    auto note = [&](const std::string& step, std::initializer_list<const Object*> objects) {
        std::string line = step + ":";
        for (const Object* o : objects) line += " " + std::to_string(o->getReferenceCount());
        seen.push_back(line);
    };
    // A static_cast checks nothing: the name must exist in Node and belong to a field of exactly
    // this kind. The same goes for the three casts that follow.
    const auto* ownedField =
        static_cast<const pelorin::ObjectFieldAbstract*>(Node::__pClassObject->getFieldByName("owned"));
    const auto* peerField =
        static_cast<const pelorin::ObjectFieldAbstract*>(Node::__pClassObject->getFieldByName("peer"));
    const auto* childrenField =
        static_cast<const pelorin::ObjectArrayFieldAbstract*>(Node::__pClassObject->getFieldByName("children"));
    const auto* friendsField =
        static_cast<const pelorin::ObjectArrayFieldAbstract*>(Node::__pClassObject->getFieldByName("friends"));

    Node* holder = pelorin::createObject<Node>();
    Node* b = pelorin::createObject<Node>();
    // Storing through the field links the object: b has 1 from its creation and 1 from holder, so
    // 2.
    ownedField->set(holder, b);
    note("strong link", {holder, b});
    // Storing what is already there must neither add a reference nor lose one, so b stays at 2.
    ownedField->set(holder, b);
    note("same object again", {holder, b});
    ownedField->set(holder, nullptr);
    note("strong link to null", {holder, b});
    // The holder now counts itself, 1 + 1 = 2. Giving back the creation reference would leave it
    // alive at 1, so the link is cut with null before the test goes on.
    ownedField->set(holder, holder);
    note("strong link to itself", {holder});
    ownedField->set(holder, nullptr);
    note("itself released", {holder});
    // One peer and two array slots point at b now, yet its count stays 1, since weak links don't
    // count.
    peerField->set(holder, b);
    friendsField->setArraySize(holder, 2);
    friendsField->setByIndex(holder, 0, b);
    friendsField->setByIndex(holder, 1, b);
    note("weak links", {holder, b});
    // Raises b to 2. The unlink then ends holder, which gives back its one strong reference and
    // nothing for the three weak ones, so b is at 1 again.
    ownedField->set(holder, b);
    holder->unlink();
    note("holder destroyed", {b});

    // A strong array of three, each held by the array alone.
    Node* parent = pelorin::createObject<Node>();
    Node* kids[3];
    // The size has to be set first, because a store outside the array is ignored.
    childrenField->setArraySize(parent, 3);
    for (int i = 0; i < 3; ++i) {
        kids[i] = pelorin::createObject<Node>();
        childrenField->setByIndex(parent, i, kids[i]);
        // Gives back the creation reference, 2 to 1. From here the array alone keeps the object
        // alive.
        kids[i]->unlink();
    }
    note("array of three", {kids[0], kids[1], kids[2]});
    // The slot holds the last reference. Releasing the old value before linking the new one would
    // destroy the object that is being stored.
    childrenField->setByIndex(parent, 1, kids[1]);
    note("slot stored over itself", {kids[1]});

    // A deep clone makes new children for its array: the originals stay at 1 and each copy starts
    // with 1, held by the clone's slot.
    auto* deep = static_cast<Node*>(ClassObject::clone(parent, true));
    ASSERT_EQ(deep->children.count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(deep->children.data[i], kids[i]);
    note("deep clone: originals", {kids[0], kids[1], kids[2]});
    note("deep clone: copies", {deep->children.data[0], deep->children.data[1], deep->children.data[2]});
    // A shallow clone points at the same children and links them, so each goes from 1 to 2 until
    // the clone is gone.
    auto* shallow = static_cast<Node*>(ClassObject::clone(parent, false));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shallow->children.data[i], kids[i]);
    note("shallow clone: shared", {kids[0], kids[1], kids[2]});
    shallow->unlink();
    note("shallow clone destroyed", {kids[0], kids[1], kids[2]});
    // Setting the size releases the old elements, and these had no other owner. The kids pointers
    // are dead from here on, which is why only parent is noted.
    childrenField->setArraySize(parent, 2);
    note("resized", {parent});
    deep->unlink();
    parent->unlink();
    // b has outlived its strong and weak users with the creation reference, which the next line
    // gives back.
    note("end", {b});
    b->unlink();

    EXPECT_EQ(seen, (std::vector<std::string>{
                        "strong link: 1 2",
                        "same object again: 1 2",
                        "strong link to null: 1 1",
                        "strong link to itself: 2",
                        "itself released: 1",
                        "weak links: 1 1",
                        "holder destroyed: 1",
                        "array of three: 1 1 1",
                        "slot stored over itself: 1",
                        "deep clone: originals: 1 1 1",
                        "deep clone: copies: 1 1 1",
                        "shallow clone: shared: 2 2 2",
                        "shallow clone destroyed: 1 1 1",
                        "resized: 1",
                        "end: 1",
                    }));
}

TEST_F(Reflection, ResizingAStrongArrayReleasesItsElements) {
    const auto* childrenField =
        static_cast<const pelorin::ObjectArrayFieldAbstract*>(Node::__pClassObject->getFieldByName("children"));
    Node* parent = pelorin::createObject<Node>();
    Node* kid = pelorin::createObject<Node>();
    childrenField->setArraySize(parent, 1);
    childrenField->setByIndex(parent, 0, kid);
    // Leaves the array as the sole owner, so the kid's end shows exactly when the array lets go.
    kid->unlink();
    takeLog();
    // Growing from 1 to 4 still drops the element: a resize empties the array and keeps nothing.
    // Callers have to store their references again afterwards.
    childrenField->setArraySize(parent, 4);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"preDestroy rtest::Node"}));
    EXPECT_EQ(childrenField->getArraySize(parent), 4);
    // The new slots must read as null, the old slot 0 included.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(childrenField->getByIndex(parent, i), nullptr);
    parent->unlink();
}

// Two different values, 1 in the base field and 2 in the derived one, make the order of copying
// visible in the log.
TEST_F(Reflection, CopiesAreDerivedFieldsFirstThenUserCopy) {
    Leaf* source = pelorin::createObject<Leaf>();
    Leaf* destination = pelorin::createObject<Leaf>();
    source->trace = rtest::Trace(1);
    source->leafTrace = rtest::Trace(2);
    // The two assignments above were logged as well and would otherwise stand in front of the
    // copy's lines.
    takeLog();
    // leafTrace of Leaf is copied before trace of Node, which is the reverse of creation, where
    // the base comes first. userCopy runs last, when the fields have their new values.
    ClassObject::deepCopy(destination, source);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"trace 2", "trace 1", "userCopy rtest::Leaf from rtest::Leaf"}));
    // Deep and shallow differ in how they treat owning references. For plain values the order and
    // the lines are the same.
    ClassObject::shallowCopy(destination, source);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"trace 2", "trace 1", "userCopy rtest::Leaf from rtest::Leaf"}));

    // A clone is a creation followed by a copy: first the initial values 10 and 20 with
    // postCreate, then 2, 1 and userCopy.
    Object* copy = ClassObject::clone(source, true);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"trace 10", "trace 20", "postCreate rtest::Leaf", "trace 2",
                                                   "trace 1", "userCopy rtest::Leaf from rtest::Leaf"}));
    EXPECT_EQ(copy->getClassObject(), Leaf::__pClassObject);
    EXPECT_EQ(copy->getReferenceCount(), 1);
    copy->unlink();
    source->unlink();
    destination->unlink();
    // Cloning null gives null.
    EXPECT_EQ(ClassObject::clone(nullptr, true), nullptr);
}

// Compares a shallow and a deep clone of one source field by field, then copies over an object
// that already owns something and finally copies an object onto itself.
TEST_F(Reflection, CopiedValues) {
    Node* source = pelorin::createObject<Node>();
    Node* target = pelorin::createObject<Node>();
    Node* peer = pelorin::createObject<Node>();
    Node* owned = pelorin::createObject<Node>();
    owned->intv = 77;
    source->flag = false;
    // Doesn't fit into one byte, and the 65535 below is the largest 16-bit unsigned value, so a
    // copy of the wrong width or sign would show.
    source->s16v = -300;
    source->ushortv = 65535;
    source->intv = -5;
    source->u32v = 123456789u;
    source->f32v = -2.25f;
    source->text.set("hello");
    source->samples.setArraySize(2);
    source->samples.data[0] = 11;
    source->samples.data[1] = 22;
    source->names.setArraySize(1);
    source->names.data[0].set("alpha");
    // A plain assignment takes no reference, which suits a weak link. The test keeps peer's
    // creation reference and gives it back at the end.
    source->peer = peer;
    source->owned = owned;  // the source takes the creation reference

    // Both passes need the same source, so whatever the loop body changes in it is put back before
    // the pass ends.
    for (bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "shallow");
        Node* copy = static_cast<Node*>(ClassObject::clone(source, deep));
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->flag);
        EXPECT_EQ(copy->s16v, -300);
        EXPECT_EQ(copy->ushortv, 65535);
        EXPECT_EQ(copy->intv, -5);
        EXPECT_EQ(copy->u32v, 123456789u);
        EXPECT_EQ(copy->f32v, -2.25f);
        EXPECT_EQ(text(copy->text), "hello");
        ASSERT_EQ(copy->samples.count, 2);
        EXPECT_EQ(copy->samples.data[1], 22);
        ASSERT_EQ(copy->names.count, 1);
        EXPECT_EQ(text(copy->names.data[0]), "alpha");
        // Even a shallow copy has an element buffer of its own; just the object references are
        // shared.
        EXPECT_NE(copy->samples.data, source->samples.data);
        EXPECT_EQ(copy->peer, peer);
        // The copy points at peer, but the count stays 1 because the link is weak.
        EXPECT_EQ(peer->getReferenceCount(), 1);
        if (deep) {
            // A deep copy of an owning reference holds a copy of its own.
            ASSERT_NE(copy->owned, nullptr);
            EXPECT_NE(copy->owned, owned);
            EXPECT_EQ(copy->owned->intv, 77);
            EXPECT_EQ(copy->owned->getReferenceCount(), 1);
            EXPECT_EQ(owned->getReferenceCount(), 1);
        } else {
            EXPECT_EQ(copy->owned, owned);
            // One reference from source and one from the shallow copy.
            EXPECT_EQ(owned->getReferenceCount(), 2);
        }
        // The copy's text is its own.
        source->text.set("changed");
        EXPECT_EQ(text(copy->text), "hello");
        // Puts the text back, since the second pass expects "hello" again.
        source->text.set("hello");
        copy->unlink();
        // In the shallow pass the copy's end takes owned from 2 back to 1. In the deep pass the
        // copy ends its own child and owned was at 1 throughout.
        EXPECT_EQ(owned->getReferenceCount(), 1);
    }

    // A deep copy into an object that owns something releases it first.
    Node* previous = pelorin::createObject<Node>();
    // Hands the creation reference over to target without linking, so the test must not unlink
    // previous itself.
    target->owned = previous;
    takeLog();
    ClassObject::deepCopy(target, source);
    std::vector<std::string> log = takeLog();
    // The first preDestroy is the end of previous, the first postCreate the birth of the deep copy
    // of owned.
    auto released = std::find(log.begin(), log.end(), "preDestroy rtest::Node");
    auto cloned = std::find(log.begin(), log.end(), "postCreate rtest::Node");
    // A line that is not found gives end(). If released is before cloned and cloned is not end(),
    // both lines exist and stand in the right order.
    EXPECT_TRUE(released < cloned && cloned != log.end());
    EXPECT_NE(target->owned, owned);
    EXPECT_EQ(target->owned->intv, 77);

    // Copying an object onto itself changes nothing.
    ClassObject::deepCopy(source, source);
    EXPECT_EQ(source->owned, owned);
    EXPECT_EQ(owned->getReferenceCount(), 1);
    EXPECT_EQ(text(source->text), "hello");

    // Ends target with its copy of owned; the next line ends source together with owned. That
    // leaves peer, which no strong link held.
    target->unlink();
    source->unlink();
    peer->unlink();
}

// A copy is carried out when the destination's class is the source's class or lies below it;
// otherwise it does nothing.
TEST_F(Reflection, CopyIntoAnObjectOfAnotherClassIsRefused) {
    Node* node = pelorin::createObject<Node>();
    Square* square = pelorin::createObject<Square>();
    Leaf* leaf = pelorin::createObject<Leaf>();
    node->intv = 9;
    takeLog();
    ClassObject::deepCopy(square, node);
    ClassObject::shallowCopy(node, leaf);  // a Node is not a Leaf
    // An empty log means that no Trace was assigned and no userCopy ran, so the refusal came
    // before the first field.
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(square->side, 2.0f);
    EXPECT_EQ(node->intv, 9);
    // Into an object below the source's class the source's fields are copied.
    ClassObject::shallowCopy(leaf, node);
    // A Leaf has the fields of Node, so this direction is allowed and 9 replaces the initial 0.
    EXPECT_EQ(leaf->intv, 9);
    node->unlink();
    square->unlink();
    leaf->unlink();
}

TEST_F(Reflection, DynamicCastAcrossBranches) {
    Node* node = pelorin::createObject<Node>();
    Leaf* leaf = pelorin::createObject<Leaf>();
    Square* square = pelorin::createObject<Square>();
    struct Row {
        const ClassObject* record;
        Object* object;
        bool kept;
    };
    // Covers the object's own class, a base, a derived class, the other branch and the root.
    const Row rows[] = {
        {Node::__pClassObject, node, true},      {Node::__pClassObject, leaf, true},
        {Node::__pClassObject, square, false},   {Leaf::__pClassObject, node, false},
        {Leaf::__pClassObject, leaf, true},      {Shape::__pClassObject, square, true},
        {Shape::__pClassObject, leaf, false},    {Square::__pClassObject, node, false},
        {Object::__pClassObject, square, true},  {pelorin::FieldObject::__pClassObject, node, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(nameOf(row.record) + " of " + nameOf(row.object->getClassObject()));
        EXPECT_EQ(row.record->dynamicCast(row.object), row.kept ? row.object : nullptr);
        // The const overload has to give the same answers.
        EXPECT_EQ(row.record->dynamicCast(static_cast<const Object*>(row.object)), row.kept ? row.object : nullptr);
    }
    // The cast selects the overload for non-const objects; a null object gives null.
    EXPECT_EQ(Node::__pClassObject->dynamicCast(static_cast<Object*>(nullptr)), nullptr);
    EXPECT_EQ(pelorin::dynamicCast<Node>(leaf), leaf);
    EXPECT_EQ(pelorin::dynamicCast<Square>(leaf), nullptr);
    // The call goes through Shape's pure virtual function and reaches Square's answer of 4.
    EXPECT_EQ(pelorin::dynamicCast<Shape>(square)->corners(), 4);
    // A field object is one of its kind and of its own field class.
    const FieldObject* field = Node::__pClassObject->getFieldByName("children");
    EXPECT_EQ(pelorin::ObjectArrayFieldAbstract::__pClassObject->dynamicCast(field), field);
    // The two array kinds are siblings, so an array of objects is not an array of values.
    EXPECT_EQ(pelorin::ArrayFieldAbstract::__pClassObject->dynamicCast(field), nullptr);
    EXPECT_EQ(fieldRecord(Node::__pClassObject, "children")->dynamicCast(field), field);
    // children and friends are of the same kind, but each has a field class of its own.
    EXPECT_EQ(fieldRecord(Node::__pClassObject, "friends")->dynamicCast(field), nullptr);
    node->unlink();
    leaf->unlink();
    square->unlink();
}

TEST_F(Reflection, SubAndSuperClassTests) {
    const ClassObject* root = Object::__pClassObject;
    struct Row {
        const ClassObject* a;
        const ClassObject* b;
        bool sub;    // a->isSubClassOf(b)
        bool super;  // a->isSuperClassOf(b)
    };
    // The two questions are not mirror images: a class counts as a subclass of itself, but not as
    // its own superclass. Classes on different branches and a null argument give false for both.
    const Row rows[] = {
        {Node::__pClassObject, Node::__pClassObject, true, false},
        {Leaf::__pClassObject, Node::__pClassObject, true, false},
        {Node::__pClassObject, Leaf::__pClassObject, false, true},
        {Leaf::__pClassObject, root, true, false},
        {root, Square::__pClassObject, false, true},
        {Square::__pClassObject, Node::__pClassObject, false, false},
        {Node::__pClassObject, Square::__pClassObject, false, false},
        {Node::__pClassObject, nullptr, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(nameOf(row.a) + " / " + nameOf(row.b));
        EXPECT_EQ(row.a->isSubClassOf(row.b), row.sub);
        EXPECT_EQ(row.a->isSuperClassOf(row.b), row.super);
    }
}

TEST_F(Reflection, FieldsByName) {
    EXPECT_NE(Leaf::__pClassObject->getFieldByName("weight"), nullptr);
    // Only the class's own fields are searched.
    EXPECT_EQ(Leaf::__pClassObject->getFieldByName("flag"), nullptr);
    // The search doesn't look into derived classes either.
    EXPECT_EQ(Node::__pClassObject->getFieldByName("weight"), nullptr);
    // A null name finds nothing.
    EXPECT_EQ(Node::__pClassObject->getFieldByName(nullptr), nullptr);
    // flag is the first member Node declares, so it has to be the head of the list.
    EXPECT_EQ(Node::__pClassObject->getFieldByName("flag"), Node::__pClassObject->getFieldList());
}

TEST_F(Reflection, TypeNamesAreStoredWithoutNamespace) {
    // A field object of its own, made by its record and never registered.
    auto* field = static_cast<FieldObject*>(fieldRecord(Node::__pClassObject, "flag")->_create());
    ASSERT_NE(field, nullptr);
    // What follows the last "::" is kept: "a::b::c" gives "c", "u16" stays whole and "x::" leaves
    // an empty name.
    const std::pair<const char*, const char*> rows[] = {
        {"pelorin::ObjectVector", "ObjectVector"}, {"u16", "u16"}, {"a::b::c", "c"}, {"::x", "x"}, {"x::", ""}};
    for (const auto& [given, kept] : rows) {
        field->setTypeName(given);
        EXPECT_EQ(str(field->getTypeName()), kept) << given;
    }
    // Null is stored as null and not turned into an empty name.
    field->setTypeName(nullptr);
    EXPECT_EQ(field->getTypeName(), nullptr);
    field->setFieldName(nullptr);
    EXPECT_EQ(field->getFieldName(), nullptr);
    // It was not entered into a class, so it has no owner.
    EXPECT_EQ(field->getOwner(), nullptr);
    field->unlink();

    auto* array = static_cast<pelorin::ArrayFieldAbstract*>(fieldRecord(Node::__pClassObject, "samples")->_create());
    // The element type of a value array loses its namespace like a type name does.
    array->setArgTypeName("pelorin::s16");
    EXPECT_EQ(str(array->getArgTypeName()), "s16");
    array->unlink();
    auto* refs = static_cast<pelorin::ObjectArrayFieldAbstract*>(fieldRecord(Node::__pClassObject, "children")->_create());
    // The element type of an object array keeps its namespace, which is why the table of fields
    // above lists "rtest::Node" for children.
    refs->setArgTypeName("vreel::CustomParameter");
    EXPECT_EQ(str(refs->getArgTypeName()), "vreel::CustomParameter");
    refs->unlink();
}

TEST_F(Reflection, ClassNames) {
    // A fresh record answers with the name and the library of the root class until it is given a
    // name.
    auto* record = new ClassObject();
    EXPECT_STREQ(record->getClassName(), "pelorin::Object");
    EXPECT_EQ(record->getLibrary(), Object::__pClassObject->getLibrary());
    record->setTemplateClassName("pelorin::Vector", "u16");
    EXPECT_STREQ(record->getClassName(), "pelorin::Vector<u16>");
    // The composed name is cut to 255 characters.
    std::string longName(300, 'n');
    // 300 characters plus "<x>" would make 303. The cut at 255 falls inside the long name, so the
    // argument is lost altogether.
    record->setTemplateClassName(longName.c_str(), "x");
    EXPECT_EQ(std::strlen(record->getClassName()), 255u);
    record->setClassName(nullptr);
    EXPECT_EQ(record->getClassName(), nullptr);
    // Made with new and not registered, so it is deleted directly. The root record it borrowed its
    // name and library from must still be there afterwards.
    delete record;
    EXPECT_NE(Object::__pClassObject, nullptr);
}

TEST_F(Reflection, ReferencesOfTheWrongClassAreStoredAsNull) {
    const auto* ownedField =
        static_cast<const pelorin::ObjectFieldAbstract*>(Node::__pClassObject->getFieldByName("owned"));
    const auto* childrenField =
        static_cast<const pelorin::ObjectArrayFieldAbstract*>(Node::__pClassObject->getFieldByName("children"));
    Node* node = pelorin::createObject<Node>();
    Leaf* leaf = pelorin::createObject<Leaf>();
    Square* square = pelorin::createObject<Square>();
    // isTypeSafe takes an object or a class record: Leaf lies below Node and fits, Square and
    // Shape lie on another branch.
    EXPECT_TRUE(ownedField->isTypeSafe(leaf));
    EXPECT_FALSE(ownedField->isTypeSafe(square));
    // A null object is not type safe, although null can be stored to clear the field.
    EXPECT_FALSE(ownedField->isTypeSafe(static_cast<const Object*>(nullptr)));
    EXPECT_TRUE(ownedField->isTypeSafe(Leaf::__pClassObject));
    EXPECT_FALSE(ownedField->isTypeSafe(Shape::__pClassObject));

    ownedField->set(node, leaf);
    EXPECT_EQ(node->owned, leaf);
    // An object of the wrong class doesn't leave the old reference in place: leaf is released, 2
    // to 1, the field becomes null and square is not linked.
    ownedField->set(node, square);
    EXPECT_EQ(node->owned, nullptr);
    EXPECT_EQ(square->getReferenceCount(), 1);
    EXPECT_EQ(leaf->getReferenceCount(), 1);

    childrenField->setArraySize(node, 2);
    // Slot 0 gets null for the same reason, while slot 1 accepts the leaf.
    childrenField->setByIndex(node, 0, square);
    childrenField->setByIndex(node, 1, leaf);
    EXPECT_EQ(childrenField->getByIndex(node, 0), nullptr);
    EXPECT_EQ(childrenField->getByIndex(node, 1), leaf);
    // Outside the array: nothing stored, nothing returned.
    childrenField->setByIndex(node, 2, leaf);
    // With size 2 the valid indices are 0 and 1, so both stores are dropped and take no reference.
    childrenField->setByIndex(node, -1, leaf);
    EXPECT_EQ(childrenField->getByIndex(node, 2), nullptr);
    EXPECT_EQ(childrenField->getFieldPointerByIndex(node, 5), nullptr);
    // One reference from creation and one from slot 1. A refused store that had linked anyway
    // would make it 3 or more.
    EXPECT_EQ(leaf->getReferenceCount(), 2);
    // The result is the address of the slot, not of the object in it; the line on owned below
    // checks the same for a single reference.
    EXPECT_EQ(reinterpret_cast<void*>(childrenField->getFieldPointerByIndex(node, 1)),
              reinterpret_cast<void*>(&node->children.data[1]));
    EXPECT_EQ(reinterpret_cast<void*>(ownedField->getFieldPointer(node)), reinterpret_cast<void*>(&node->owned));
    node->unlink();
    leaf->unlink();
    square->unlink();
}

TEST_F(Reflection, ValuesDumpAndRestoreThroughAnOperator) {
    Node* source = pelorin::createObject<Node>();
    source->flag = false;
    // Above 127, so reading it back as a signed byte would show; s8v and s16v below test the
    // negative side.
    source->u8v = 200;
    source->s8v = -100;
    source->s16v = -12345;
    source->u16v = 54321;
    source->ushortv = 7;
    source->intv = -123456;
    source->s32v = 99;
    source->u32v = 0xDEADBEEFu;
    source->f32v = 3.25f;
    source->text.set("fix");
    source->trace = rtest::Trace(42);
    source->count = 5;
    source->samples.setArraySize(3);
    for (int i = 0; i < 3; ++i) source->samples.data[i] = static_cast<uint16_t>(100 + i);
    source->names.setArraySize(2);
    source->names.data[0].set("a");
    source->names.data[1].set("bc");

    pelorin::PrimitiveOperatorLE out;
    // The order of the field list is the order of the bytes, with no names or tags between them.
    // The reading loop has to walk the same list, or the values land in the wrong fields.
    for (const FieldObject* f = Node::__pClassObject->getFieldList(); f != nullptr; f = f->getNextField()) {
        if (auto* p = pelorin::dynamicCast<pelorin::PrimitiveFieldAbstract>(f)) {
            ASSERT_TRUE(p->dump(source, out)) << f->getFieldName();
        } else if (auto* a = pelorin::dynamicCast<pelorin::ArrayFieldAbstract>(f)) {
            int n = a->getArraySize(source);
            // The count goes in front of the elements, so that the reader can size its array.
            // Reference fields match neither cast and are skipped.
            out << n;
            for (int i = 0; i < n; ++i) ASSERT_TRUE(a->dumpByIndex(source, i, out));
            // Index n is one past the end: it must be refused and write nothing, or the byte count
            // below would be off.
            EXPECT_FALSE(a->dumpByIndex(source, n, out));
        }
    }
    const pelorin::Extensible<unsigned char>& bytes = out.getOutput();
    // Storage sizes of the values: 1+1+1+2+2+2+4+4+4+4, the string (2+4),
    // the trace 4, count 4; then the arrays (4+3*2, 4+(2+2)+(2+3)).
    EXPECT_EQ(bytes.getSize(), 25u + 6 + 4 + 4 + 10 + 13);

    Node* target = pelorin::createObject<Node>();
    pelorin::MemoryStream stream;
    stream.initializeReadBuffer(bytes.getPtr(0), bytes.getSize());
    pelorin::PrimitiveOperatorLE in;
    in.setSource(&stream);
    for (const FieldObject* f = Node::__pClassObject->getFieldList(); f != nullptr; f = f->getNextField()) {
        if (auto* p = pelorin::dynamicCast<pelorin::PrimitiveFieldAbstract>(f)) {
            ASSERT_TRUE(p->restore(target, in)) << f->getFieldName();
        } else if (auto* a = pelorin::dynamicCast<pelorin::ArrayFieldAbstract>(f)) {
            int n = 0;
            in >> n;
            // Has to come before the elements, since restoreByIndex refuses an index outside the
            // array.
            a->setArraySize(target, n);
            for (int i = 0; i < n; ++i) ASSERT_TRUE(a->restoreByIndex(target, i, in));
            EXPECT_FALSE(a->restoreByIndex(target, n, in));
        }
    }
    EXPECT_FALSE(target->flag);
    EXPECT_EQ(target->u8v, 200);
    EXPECT_EQ(target->s8v, -100);
    EXPECT_EQ(target->s16v, -12345);
    EXPECT_EQ(target->u16v, 54321);
    EXPECT_EQ(target->ushortv, 7);
    EXPECT_EQ(target->intv, -123456);
    EXPECT_EQ(target->s32v, 99);
    EXPECT_EQ(target->u32v, 0xDEADBEEFu);
    EXPECT_EQ(target->f32v, 3.25f);
    EXPECT_EQ(text(target->text), "fix");
    EXPECT_EQ(target->trace.value, 42);
    EXPECT_EQ(target->count, 5);
    ASSERT_EQ(target->samples.count, 3);
    // The elements were 100, 101 and 102, so the last one shows that order and count were kept.
    EXPECT_EQ(target->samples.data[2], 102);
    ASSERT_EQ(target->names.count, 2);
    EXPECT_EQ(text(target->names.data[1]), "bc");

    // A value cut short fails, and the field still gets the value read.
    const uint8_t shortInt[] = {0x01, 0x02};
    pelorin::MemoryStream cut;
    cut.initializeReadBuffer(shortInt, sizeof shortInt);
    pelorin::PrimitiveOperatorLE broken;
    broken.setSource(&cut);
    const auto* intv = static_cast<const pelorin::PrimitiveFieldAbstract*>(Node::__pClassObject->getFieldByName("intv"));
    EXPECT_FALSE(intv->restore(target, broken));
    // The field held -123456 before. A false result therefore doesn't mean that the target was
    // left as it was.
    EXPECT_EQ(target->intv, 0);

    source->unlink();
    target->unlink();
}

TEST_F(Reflection, TypedAccessToValueFields) {
    Node* node = pelorin::createObject<Node>();
    // The template argument must be the member's own type, since the cast doesn't check it.
    const auto* f32v =
        static_cast<const pelorin::PrimitiveField<float>*>(Node::__pClassObject->getFieldByName("f32v"));
    f32v->set(node, 8.5f);
    EXPECT_EQ(node->f32v, 8.5f);
    EXPECT_EQ(f32v->get(node), 8.5f);
    const auto* names =
        static_cast<const pelorin::ArrayField<pelorin::String>*>(Node::__pClassObject->getFieldByName("names"));
    names->setArraySize(node, 2);
    names->setByIndex(node, 1, pelorin::String("z"));
    // The array has two elements, so index 2 is outside and the store is dropped.
    names->setByIndex(node, 2, pelorin::String("ignored"));
    EXPECT_EQ(text(names->getByIndex(node, 1)), "z");
    EXPECT_EQ(names->getArraySize(node), 2);
    // This is the size of one element in memory, not the storage size, which is 0 for this field.
    EXPECT_EQ(names->getPrimitiveSize(), static_cast<int>(sizeof(pelorin::String)));
    node->unlink();
}

}  // namespace
