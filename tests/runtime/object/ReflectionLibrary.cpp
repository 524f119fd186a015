/*
 * Keeps one shared log of lifecycle events and registers the reflected test classes with the type
 * name, requirement and initial value of their fields. Node's hooks and the assignment of Trace
 * append to the log, so a test can compare the order of creation, copying and destruction as plain
 * text. A class's field definitions stand before its class definition, and Node's stand before
 * those of Leaf.
 */
#include "tests/runtime/object/ReflectionLibrary.h"

#include "runtime/object/Reflection.h"

namespace rtest {

std::vector<std::string>& lifecycleLog() {
    static std::vector<std::string> log;
    return log;
}

// The line is written after the value is taken over, so it shows the new value: assigning Trace(2)
// logs "trace 2". Copy construction is defaulted and logs nothing.
Trace& Trace::operator=(const Trace& other) {
    value = other.value;
    lifecycleLog().push_back("trace " + std::to_string(value));
    return *this;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& out, const Trace& t) { return out << t.value; }

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& in, Trace& t) { return in >> t.value; }

PELORIN_DEFINE_LIBRARY(LibReflectTest);

namespace {

// An object without a class record is logged as "?" instead of being followed through null.
std::string nameOf(const pelorin::Object* object) {
    const pelorin::ClassObject* record = object->getClassObject();
    return record != nullptr ? record->getClassName() : "?";
}

}  // namespace

void Node::postCreate() { lifecycleLog().push_back("postCreate " + nameOf(this)); }

void Node::preDestroy() { lifecycleLog().push_back("preDestroy " + nameOf(this)); }

void Node::userCopy(const pelorin::Object* source) {
    lifecycleLog().push_back("userCopy " + nameOf(this) + " from " + nameOf(source));
}

PELORIN_VALUE_FIELD(Node, flag, "bool", 0, true);
PELORIN_VALUE_FIELD(Node, u8v, "u8", 0, 7);
PELORIN_VALUE_FIELD(Node, s8v, "s8", 0, -8);
PELORIN_VALUE_FIELD(Node, s16v, "pelorin::s16", 0);
PELORIN_VALUE_FIELD(Node, u16v, "u16", 0);
PELORIN_VALUE_FIELD(Node, ushortv, "unsigned short", 0);
PELORIN_VALUE_FIELD(Node, intv, "int", 0);
PELORIN_VALUE_FIELD(Node, s32v, "s32", 0);
PELORIN_VALUE_FIELD(Node, u32v, "u32", 0, 0xFFFFFFFFu);
PELORIN_VALUE_FIELD(Node, f32v, "f32", 0, 1.5f);
PELORIN_VALUE_FIELD(Node, text, "pelorin::String", 0, "none");
// Differs from leafTrace's 20, so the log tells which of the two fields was set first.
PELORIN_VALUE_FIELD(Node, trace, "rtest::Trace", 0, 10);
PELORIN_VALUE_FIELD(Node, count, "s32", 1, -1);
PELORIN_ARRAY_FIELD(Node, samples, "u16", 0);
PELORIN_ARRAY_FIELD(Node, names, "pelorin::String", 0);
PELORIN_OBJECT_FIELD(Node, owned, pelorin::STRONG, 0);
PELORIN_OBJECT_FIELD(Node, peer, pelorin::WEAK, 1);
PELORIN_OBJECT_ARRAY_FIELD(Node, children, "rtest::Node", 0);
// Written without the namespace, unlike children; the tests expect both to resolve to the class
// rtest::Node.
PELORIN_OBJECT_ARRAY_FIELD(Node, friends, "Node", 0);
PELORIN_DEFINE_CLASS(Node, LibReflectTest, pelorin::CONCRETE);

PELORIN_VALUE_FIELD(Leaf, weight, "f32", 0);
PELORIN_VALUE_FIELD(Leaf, leafTrace, "Trace", 0, 20);
PELORIN_DEFINE_CLASS(Leaf, LibReflectTest, pelorin::CONCRETE);

PELORIN_VALUE_FIELD(Shape, count, "int", 0, 3);
PELORIN_DEFINE_CLASS(Shape, LibReflectTest, pelorin::ABSTRACT);

PELORIN_VALUE_FIELD(Square, side, "f32", 0, 2.0f);
PELORIN_OBJECT_FIELD(Square, node, pelorin::STRONG, 0);
PELORIN_DEFINE_CLASS(Square, LibReflectTest, pelorin::CONCRETE);

}  // namespace rtest
