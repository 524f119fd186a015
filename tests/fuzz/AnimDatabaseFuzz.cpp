// Fuzz target: animation files decoded from memory by the registry. Whatever
// the bytes, a create fails or registers a database whose tree the library
// can walk: names, same-name numbers, every curve's keys evaluated over each
// segment, the name map, a write that reads back, and its destroy.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "anim/AnimDatabase.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/System.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/writers/AnimFixture.h"

namespace {

using namespace vrl;
using fuzz::require;

// Evaluates each pair of neighbouring keys as one segment, so a curve with fewer than two keys
// evaluates nothing. The results are dropped: the loop looks for bad reads and traps, not for
// right values.
template <class Key>
void evaluate(const pelorin::Vector<Key>& keys) {
    for (int32_t i = 0; i + 1 < keys.count; ++i) {
        const Key& k0 = keys.data[i];
        const Key& k1 = keys.data[i + 1];
        // Both ends, the middle and a fixed step of 1.5 frames from the start. For keys at frames
        // 0 and 1 that is 0, 1, 0.5 and 1.5, so the last one also tries a frame past a short
        // segment.
        for (float f : {static_cast<float>(k0.frame), static_cast<float>(k1.frame),
                        0.5f * (static_cast<float>(k0.frame) + static_cast<float>(k1.frame)),
                        static_cast<float>(k0.frame) + 1.5f})
            (void)k0.calcValue(f, k1);
    }
}

// Accepts null because the callers pass vector entries unchecked. Copying the name into a string
// reads it up to its terminator, which shows a name that has none.
void walkElement(const SceneElementProperty* e) {
    if (e == nullptr) return;
    (void)std::string(e->getName());
    for (int32_t i = 0; i < e->_curveVector.count; ++i) {
        const AnimCurve* c = e->_curveVector.data[i];
        if (c == nullptr) continue;
        require(c->getClassObject()->isSubClassOf(AnimCurve::__pClassObject));
        // Only float and short curves have their keys evaluated; a curve of another class gets no
        // more than the class check above.
        if (const auto* f = pelorin::dynamicCast<AnimCurveFloat>(const_cast<AnimCurve*>(c))) evaluate(f->_vecKeys);
        if (const auto* s = pelorin::dynamicCast<AnimCurveShort>(const_cast<AnimCurve*>(c))) evaluate(s->_vecKeys);
    }
}

// Only scene nodes have their same-name number checked; cameras and custom parameters go straight
// to walkElement.
void walk(const AnimDatabase* db) {
    const auto& nodes = db->_sceneNodePropertyVector;
    for (int32_t i = 0; i < nodes.count; ++i) {
        walkElement(nodes.data[i]);
        // The k-th of a name counts the earlier ones.
        if (nodes.data[i] == nullptr) continue;
        int earlier = 0;
        for (int32_t j = 0; j < i; ++j)
            if (nodes.data[j] != nullptr && std::string(nodes.data[j]->getName()) == nodes.data[i]->getName())
                ++earlier;
        // Nodes named A, B, A must carry 0, 0, 1. The count is cut to a byte like the stored
        // field, so a node with 256 earlier namesakes is expected to hold 0 again.
        require(nodes.data[i]->_sameNameIndex == static_cast<uint8_t>(earlier));
    }
    for (int32_t i = 0; i < db->_cameraPropertyVector.count; ++i) walkElement(db->_cameraPropertyVector.data[i]);
    for (int32_t i = 0; i < db->_customParameterSetVector.count; ++i) {
        const CustomParameterSetProperty* set = db->_customParameterSetVector.data[i];
        if (set == nullptr) continue;
        for (int32_t j = 0; j < set->_customParameterVector.count; ++j) walkElement(set->_customParameterVector.data[j]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (pelorin::System::initializeSystem(0), true);
    (void)started;
    // The 16 MiB limit also keeps the cast of the size to 32 bits lossless.
    if (size > (1u << 24)) return 0;
    AnimDatabase* db = AnimDatabase::createFromMemory(data, static_cast<uint32_t>(size), 0);
    if (db != nullptr) {
        // IDs start at 1 and sit one lower in the array. Expecting exactly 1 relies on the
        // previous input having left the registry empty.
        require(db->getDatabaseID() == 1 && AnimDatabase::_pAnimDatabaseArray[0] == db);
        require(AnimDatabase::get(db->getAnimationName()) == db);
        walk(db);
        const animfixture::Bytes again = animfixture::write(db);
        require(!again.empty());
        // The first database is still registered here, so the copy read back must get ID 2.
        AnimDatabase* back = AnimDatabase::createFromMemory(again.data(), static_cast<uint32_t>(again.size()), 0);
        require(back != nullptr && back->getDatabaseID() == 2);
        walk(back);
        back->destroy();
        db->destroy();
    }
    // Reached after a failed create too, so a rejected file must not keep a slot either.
    require(AnimDatabase::searchEmptyID() == 1);
    AnimDatabase::terminate();
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    static const bool started = (pelorin::System::initializeSystem(0), true);
    (void)started;
    animfixture::Database same;
    same.animationName = "same";
    // The repeated A gives the corpus a same-name number above 0 from the start.
    same.nodes = {animfixture::Node{"A"}, animfixture::Node{"B"}, animfixture::Node{"A"}};
    for (const animfixture::Database& spec : {animfixture::everyKind(), same, animfixture::Database{}}) {
        AnimDatabase* db = animfixture::build(spec);
        // Each of the three specs is written with the flag off and on, which makes six seeds.
        for (bool big : {false, true}) {
            const animfixture::Bytes file = animfixture::write(db, big);
            seeds->emplace_back(file.begin(), file.end());
        }
        db->unlink();
    }
}
