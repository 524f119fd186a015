/*
 * Registers a small family of reflected classes, builds a sample object graph from them, and turns
 * such graphs into comparable text or takes them apart. The macros come first, because describe()
 * and breakReferences() know objects only through the class and field lists, not through C++
 * members. Both walk a graph the same way: an ObjectDatabase gathers the objects reachable from a
 * root, then each object's class chain is followed from its own class up through its superclasses.
 * startObjectSystem() initializes the runtime and sets the flags of the binary chunk processor,
 * which are shared by the whole process.
 */
#include "tests/runtime/object/ChunkFixture.h"

#include <cstdio>
#include <vector>

#include "runtime/object/ChunkProcessor.h"
#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/Reflection.h"
#include "runtime/object/System.h"

namespace ctest {

// Writes the components in the order x, y, z. The reading operator below must keep the same order,
// or a stored Vec3 comes back with its components swapped.
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& out, const Vec3& v) {
    return out << v.x << v.y << v.z;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& in, Vec3& v) { return in >> v.x >> v.y >> v.z; }

PELORIN_DEFINE_LIBRARY(LibChunkTest);

PELORIN_VALUE_FIELD(Item, number, "s32", 0);
PELORIN_VALUE_FIELD(Item, label, "pelorin::String", 0);
PELORIN_DEFINE_CLASS(Item, LibChunkTest, pelorin::CONCRETE);

PELORIN_VALUE_FIELD(Node, flag, "bool", 0);
PELORIN_VALUE_FIELD(Node, u8v, "u8", 0);
PELORIN_VALUE_FIELD(Node, s8v, "s8", 0);
PELORIN_VALUE_FIELD(Node, s16v, "s16", 0);
PELORIN_VALUE_FIELD(Node, u16v, "u16", 0);
PELORIN_VALUE_FIELD(Node, u32v, "u32", 0);
PELORIN_VALUE_FIELD(Node, f32v, "f32", 0);
PELORIN_VALUE_FIELD(Node, position, "Vec3", 0);
PELORIN_VALUE_FIELD(Node, text, "pelorin::String", 0);
PELORIN_ARRAY_FIELD(Node, samples, "u16", 0);
PELORIN_ARRAY_FIELD(Node, names, "pelorin::String", 0);
PELORIN_ARRAY_FIELD(Node, points, "Vec3", 0);
PELORIN_OBJECT_FIELD(Node, owner, pelorin::STRONG, 0);
PELORIN_OBJECT_FIELD(Node, peer, pelorin::WEAK, 0);
// The declared element type is Item, yet makeFixtureTree() also stores a Node and a Leaf here, so
// the class of an element has to be taken from the object and not from the field.
PELORIN_OBJECT_ARRAY_FIELD(Node, children, "ctest::Item", 0);
PELORIN_OBJECT_ARRAY_FIELD(Node, friends, "ctest::Node", 0);
PELORIN_DEFINE_CLASS(Node, LibChunkTest, pelorin::CONCRETE);

PELORIN_VALUE_FIELD(Leaf, weight, "f32", 0);
PELORIN_DEFINE_CLASS(Leaf, LibChunkTest, pelorin::CONCRETE);

PELORIN_VALUE_FIELD(Other, value, "s32", 0);
PELORIN_DEFINE_CLASS(Other, LibChunkTest, pelorin::CONCRETE);

// Keeps the version it was passed, even when it then refuses the object. Only the number -99 gives
// false; -98 or 0 is accepted.
bool Picky::postDeserialize(int version) {
    seenVersion = version;
    return number != -99;
}
PELORIN_DEFINE_CLASS(Picky, LibChunkTest, pelorin::CONCRETE);

PELORIN_DEFINE_CLASS(Shape, LibChunkTest, pelorin::ABSTRACT);

// Initialization runs once per process, but the three flags are set again on every call, so a
// change made by an earlier test does not carry over.
void startObjectSystem() {
    static bool started = false;
    if (!started) pelorin::System::initializeSystem(0);
    started = true;
    pelorin::ChunkProcessorBinary::_verifyClass = false;
    pelorin::ChunkProcessorBinary::_verifyCRC = false;
    pelorin::ChunkProcessorBinary::_strictFieldSize = true;
}

// An empty string returns before getPtr(0), so no character is addressed when there is none.
std::string text(const pelorin::String& s) { return s.getSize() == 0 ? "" : s.getPtr(0); }

namespace {

template <class X>
X* make() {
    return pelorin::createObject<X>();
}

std::string hex(const pelorin::Extensible<unsigned char>& bytes) {
    std::string out;
    char b[4];
    // Each byte gives exactly two digits, so b needs three chars with the terminator. The elements
    // are unsigned, so 255 prints as FF without sign extension.
    for (uint32_t i = 0; i < bytes.getSize(); ++i) {
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        out += b;
    }
    return out;
}

}  // namespace

// The caller receives root with its creation reference and has to release it. The integers sit
// where a wrong width or sign shows: 200 does not fit in s8, 65000 not in s16, 0xDEADBEEF not in
// s32.
Node* makeFixtureTree() {
    Node* root = make<Node>();
    Node* second = make<Node>();
    Leaf* shared = make<Leaf>();
    Item* plain = make<Item>();

    root->number = 1;
    root->label.set("");
    root->flag = true;
    root->u8v = 200;
    root->s8v = -100;
    root->s16v = -30000;
    root->u16v = 65000;
    root->u32v = 0xDEADBEEF;
    root->f32v = -2.5f;
    root->position = Vec3{1.0f, -2.0f, 3.5f};
    root->text.set(std::string(3000, 'q').c_str());
    root->samples.setArraySize(3);
    root->samples.data[0] = 1;
    root->samples.data[1] = 2;
    root->samples.data[2] = 65535;
    // Element 0 is never assigned, so an empty string precedes the filled ones.
    root->names.setArraySize(3);
    root->names.data[1].set("a");
    root->names.data[2].set(std::string(500, 'n').c_str());
    root->points.setArraySize(2);
    root->points.data[0] = Vec3{0.5f, 0.25f, 0.125f};
    root->points.data[1] = Vec3{-1, -1, -1};
    // Strong references to records that come later (forward references).
    root->owner = shared;
    // Plain assignment to owner counts nothing, so the strong reference is added by hand. The weak
    // peer below gets no link().
    shared->link();
    root->peer = second;
    root->children.setArraySize(4);
    // No link() follows setByIndex(): the array takes its own reference, which is all that keeps
    // plain alive after the final unlink().
    root->children.setByIndex(0, second);
    root->children.setByIndex(1, shared);
    // Slot 2 is skipped, leaving a gap between used slots.
    root->children.setByIndex(3, plain);
    root->friends.setArraySize(2);
    root->friends.setByIndex(0, second);
    root->friends.setByIndex(1, root);

    second->number = 2;
    second->label.set("second");
    // Back to the root through a weak link: a cycle the counts survive.
    second->peer = root;
    second->owner = shared;
    shared->link();

    shared->number = 3;
    shared->label.set("shared");
    shared->weight = 0.75f;

    plain->number = -4;
    plain->label.set("plain");

    // The tree holds what it needs.
    second->unlink();
    // Three strong holders remain for shared: the owner fields of root and second, and slot 1 of
    // children.
    shared->unlink();
    plain->unlink();
    return root;
}

// Writes one line per object, with references given as positions in the database order instead of
// addresses, so two separate graphs of equal content and shape can be compared as strings.
std::string describe(pelorin::Object* root) {
    pelorin::ObjectDatabase order;
    order.addObjectRecursive(root);
    std::string out;
    pelorin::PrimitiveOperatorLE op;
    for (int i = 0; i < order.getNumObjects(); ++i) {
        pelorin::Object* object = order.getObject(i);
        out += std::to_string(i) + " " + object->getClassObject()->getClassName() + ":";
        for (const pelorin::ClassObject* c = object->getClassObject(); c != nullptr; c = c->getSuperClass()) {
            for (const pelorin::FieldObject* f = c->getFieldList(); f != nullptr; f = f->getNextField()) {
                out += std::string(" ") + f->getFieldName() + "=";
                // The operator is reused for all fields; without this reset, each value would also
                // contain the bytes of the earlier ones.
                op.getOutput().setSize(0);
                switch (pelorin::ChunkProcessor::getFieldKind(f)) {
                case pelorin::ChunkProcessor::FIELD_PRIMITIVE:
                    static_cast<const pelorin::PrimitiveFieldAbstract*>(f)->dump(object, op);
                    out += hex(op.getOutput());
                    break;
                case pelorin::ChunkProcessor::FIELD_ARRAY: {
                    const auto* a = static_cast<const pelorin::ArrayFieldAbstract*>(f);
                    // Elements are appended one after another, with the count printed separately:
                    // samples 1, 2, 65535 become [3]01000200FFFF.
                    for (int k = 0; k < a->getArraySize(object); ++k) a->dumpByIndex(object, k, op);
                    out += "[" + std::to_string(a->getArraySize(object)) + "]" + hex(op.getOutput());
                    break;
                }
                case pelorin::ChunkProcessor::FIELD_OBJECT:
                    out += "#" + std::to_string(
                                     order.getObjectId(static_cast<const pelorin::ObjectFieldAbstract*>(f)->get(object)));
                    break;
                case pelorin::ChunkProcessor::FIELD_OBJECT_ARRAY: {
                    const auto* a = static_cast<const pelorin::ObjectArrayFieldAbstract*>(f);
                    out += "[";
                    for (int k = 0; k < a->getArraySize(object); ++k)
                        out += "#" + std::to_string(order.getObjectId(a->getByIndex(object, k)));
                    out += "]";
                    break;
                }
                // Such a field still shows its name and "=", but no value.
                case pelorin::ChunkProcessor::FIELD_OTHER:
                    break;
                }
            }
        }
        out += "\n";
    }
    return out;
}

// Clears every object and object array field in the graph, including links that lead back to root.
// The caller's own reference to root is not released here.
void breakReferences(pelorin::Object* root) {
    pelorin::ObjectDatabase order;
    order.addObjectRecursive(root);
    // The list is complete before the first link is cut; clearing root's fields removes the paths
    // by which the other objects were found.
    for (int i = 0; i < order.getNumObjects(); ++i) {
        pelorin::Object* object = order.getObject(i);
        for (const pelorin::ClassObject* c = object->getClassObject(); c != nullptr; c = c->getSuperClass()) {
            for (const pelorin::FieldObject* f = c->getFieldList(); f != nullptr; f = f->getNextField()) {
                switch (pelorin::ChunkProcessor::getFieldKind(f)) {
                case pelorin::ChunkProcessor::FIELD_OBJECT:
                    static_cast<const pelorin::ObjectFieldAbstract*>(f)->set(object, nullptr);
                    break;
                case pelorin::ChunkProcessor::FIELD_OBJECT_ARRAY:
                    static_cast<const pelorin::ObjectArrayFieldAbstract*>(f)->setArraySize(object, 0);
                    break;
                default:
                    break;
                }
            }
        }
    }
}

}  // namespace ctest
