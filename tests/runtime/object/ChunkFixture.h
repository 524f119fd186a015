// Reflected classes for the chunk-file, database and serializer tests, a
// fixture tree that uses every field kind, and a reflection-driven dump that
// compares two trees value by value.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/object/LibraryBase.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectVector.h"
#include "runtime/object/PrimitiveField.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/String.h"
#include "runtime/object/Vector.h"

namespace ctest {

// A compound value of the test library's own.
struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& out, const Vec3& v);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& in, Vec3& v);

class LibChunkTest : public pelorin::Library<LibChunkTest> {
public:
    const char* getLibraryName() const override { return "chunktest"; }
    int getVersion() const override { return 2; }
    bool testVersion(int version) const override { return version >= 1 && version <= 2; }
};

class Item : public pelorin::Object {
    PELORIN_CLASS(ctest, Item, pelorin::Object, number, label)

public:
    int32_t number;
    pelorin::String label;
};

// Every field kind, below Item.
class Node : public Item {
    PELORIN_CLASS(ctest, Node, Item, flag, u8v, s8v, s16v, u16v, u32v, f32v, position, text, samples, names, points,
                  owner, peer, children, friends)

public:
    bool flag;
    uint8_t u8v;
    int8_t s8v;
    int16_t s16v;
    uint16_t u16v;
    uint32_t u32v;
    float f32v;
    Vec3 position;
    pelorin::String text;
    pelorin::Vector<uint16_t> samples;
    pelorin::Vector<pelorin::String> names;
    pelorin::Vector<Vec3> points;
    Item* owner;
    Node* peer;
    pelorin::ObjectVector<Item, true> children;
    pelorin::ObjectVector<Node, false> friends;
};

class Leaf : public Item {
    PELORIN_CLASS(ctest, Leaf, Item, weight)

public:
    float weight;
};

// Unrelated to Item.
class Other : public pelorin::Object {
    PELORIN_CLASS(ctest, Other, pelorin::Object, value)

public:
    int32_t value;
};

// Refuses to load with number -99; records the version it was given.
class Picky : public Item {
    PELORIN_CLASS(ctest, Picky, Item)

public:
    bool postDeserialize(int version) override;
    int seenVersion = -1;
};

// Creates no objects.
class Shape : public Item {
    PELORIN_CLASS(ctest, Shape, Item)

public:
    virtual int corners() const = 0;
};

// Starts the object system once per process (never stopped here) and sets
// the reader's switches to their defaults.
void startObjectSystem();

// The fixture tree (every field kind, empty and long strings, compound
// values, value and reference arrays, strong and weak links, forward
// references, a shared object and a cycle through a weak link). The caller
// holds the root's one reference.
Node* makeFixtureTree();

// Every object reachable from root in pre-order, one line each: class, then
// every field of every class level with its value (values as the bytes a
// little-endian operator writes, references as pre-order numbers).
std::string describe(pelorin::Object* root);

// Clears every reference field of every object reachable from root, so a tree
// with strong cycles goes when its holders let it go.
void breakReferences(pelorin::Object* root);

std::string text(const pelorin::String& s);

}  // namespace ctest

template <>
struct pelorin::PrimitiveTraits<ctest::Vec3> {
    static constexpr int storageSize = 12;
    static constexpr const char* typeNames[] = {"Vec3"};
};
