// A small library of reflected classes for the reflection tests: every field
// kind, two branches, an abstract class, a value type of its own and a log of
// the hooks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/object/LibraryBase.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectVector.h"
#include "runtime/object/PrimitiveField.h"
#include "runtime/object/String.h"
#include "runtime/object/Vector.h"

namespace rtest {

// What the hooks and Trace assignments did, in order.
std::vector<std::string>& lifecycleLog();

// A value type of the library's own, as later libraries add theirs: every
// assignment is logged, so the order of field copies shows.
struct Trace {
    int32_t value = 0;

    Trace() = default;
    Trace(int32_t v) : value(v) {}
    Trace(const Trace& other) = default;
    Trace& operator=(const Trace& other);
};

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& out, const Trace& t);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& in, Trace& t);

class LibReflectTest : public pelorin::Library<LibReflectTest> {
public:
    const char* getLibraryName() const override { return "reflecttest"; }
    int getVersion() const override { return 3; }
    bool testVersion(int version) const override { return version >= 1 && version <= 3; }
};

// Concrete, with a field of every kind.
class Node : public pelorin::Object {
    PELORIN_CLASS(rtest, Node, pelorin::Object, flag, u8v, s8v, s16v, u16v, ushortv, intv, s32v, u32v, f32v, text,
                  trace, count, samples, names, owned, peer, children, friends)

public:
    bool flag;
    uint8_t u8v;
    int8_t s8v;
    int16_t s16v;
    uint16_t u16v;
    uint16_t ushortv;
    int32_t intv;
    int32_t s32v;
    uint32_t u32v;
    float f32v;
    pelorin::String text;
    Trace trace;
    int32_t count;
    pelorin::Vector<uint16_t> samples;
    pelorin::Vector<pelorin::String> names;
    Node* owned;
    Node* peer;
    pelorin::ObjectVector<Node, true> children;
    pelorin::ObjectVector<Node, false> friends;

    void postCreate() override;
    void preDestroy() override;
    void userCopy(const pelorin::Object* source) override;
};

// Below Node.
class Leaf : public Node {
    PELORIN_CLASS(rtest, Leaf, Node, weight, leafTrace)

public:
    float weight;
    Trace leafTrace;
};

// Abstract, on another branch; its member "count" has the name of Node's.
class Shape : public pelorin::Object {
    PELORIN_CLASS(rtest, Shape, pelorin::Object, count)

public:
    virtual int corners() const = 0;

    int32_t count;
};

class Square : public Shape {
    PELORIN_CLASS(rtest, Square, Shape, side, node)

public:
    int corners() const override { return 4; }

    float side;
    Node* node;
};

}  // namespace rtest

template <>
struct pelorin::PrimitiveTraits<rtest::Trace> {
    static constexpr int storageSize = 4;
    static constexpr const char* typeNames[] = {"Trace"};
};
