/*
 * Keeps the element tables of a scene database and finds elements and bones by name. One macro
 * stamps out the same methods for each table, and these forward to the templates above it, so a
 * change to a template reaches all seven tables. References are the shared rule: storing and
 * creating hand an existing reference to the table, while appending takes a new one. Lookups
 * return plain pointers and add no reference.
 */
#include "src/serial/SceneDatabase.h"

#include <cstring>

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"

namespace _sSerial {

// The id, bank number, flags, destroy delay and serializer have no record here, as they are
// run-time state.
PELORIN_VALUE_FIELD(_sSceneDatabase, magic, "u32", 0);
PELORIN_VALUE_FIELD(_sSceneDatabase, fileSize, "u32", 0);
PELORIN_VALUE_FIELD(_sSceneDatabase, version, "u32", 0);
PELORIN_VALUE_FIELD(_sSceneDatabase, platform, "u32", 0);
PELORIN_OBJECT_ARRAY_FIELD(_sSceneDatabase, shapeHeader, "_sShapeHeader", 0);
PELORIN_OBJECT_ARRAY_FIELD(_sSceneDatabase, state, "_sState", 0);
PELORIN_OBJECT_ARRAY_FIELD(_sSceneDatabase, geometry, "_sGeometry", 0);
PELORIN_OBJECT_ARRAY_FIELD(_sSceneDatabase, displayList, "_sDisplayList", 0);
PELORIN_OBJECT_ARRAY_FIELD(_sSceneDatabase, texture, "_sTexture", 0);
PELORIN_OBJECT_ARRAY_FIELD(_sSceneDatabase, skeleton, "_sSkeleton", 0);
PELORIN_OBJECT_ARRAY_FIELD(_sSceneDatabase, textureImage, "_sTextureImage", 0);
PELORIN_VALUE_FIELD(_sSceneDatabase, textureSize, "u32", 0);
PELORIN_VALUE_FIELD(_sSceneDatabase, textureImageSize, "u32", 0);
PELORIN_VALUE_FIELD(_sSceneDatabase, shapeHeaderSize, "u32", 0);
PELORIN_VALUE_FIELD(_sSceneDatabase, geometrySize, "u32", 0);
PELORIN_VALUE_FIELD(_sSceneDatabase, displayListSize, "u32", 0);
PELORIN_VALUE_FIELD(_sSceneDatabase, skeletonSize, "u32", 0);
PELORIN_DEFINE_CLASS(_sSceneDatabase, Lib_sSerial, pelorin::CONCRETE);

namespace {

// The first element whose name (or full name) is the text; null as empty.
template <class T>
T* findByName(const pelorin::ObjectVector<T, true>& table, const char* text, bool full) {
    if (text == nullptr) text = "";
    for (int32_t i = 0; i < table.count; ++i) {
        T* element = table.data[i];
        // A resized table has empty slots until they are filled, so null is tested before the name
        // is read.
        if (element != nullptr && std::strcmp((full ? element->fullName : element->name).getText(), text) == 0)
            return element;
    }
    return nullptr;
}

template <class T>
void storeAt(pelorin::ObjectVector<T, true>& table, int32_t i, T* element) {
    // With a count of 3 only indices 0 to 2 store; for others the caller still holds its
    // reference.
    if (i < 0 || i >= table.count) return;
    // The slot takes over the caller's reference.
    T* old = table.data[i];
    // The slot changes before the old element is released, so the table never points at an element
    // that unlink has ended. Storing the element already there also works: slot and caller held
    // two references, and one remains.
    table.data[i] = element;
    if (old != nullptr) old->unlink();
}

template <class T>
void resize(pelorin::ObjectVector<T, true>& table, uint32_t n) {
    // The count is signed, so a size such as 0x80000000 would turn negative; it empties the table
    // instead.
    table.setArraySize(n <= INT32_MAX ? static_cast<int32_t>(n) : 0);
}

// Writes over the slots without releasing them, so the table must hold only empty slots, as it
// does straight after resize.
template <class T>
void fill(pelorin::ObjectVector<T, true>& table) {
    const pelorin::ClassObject* record = T::__pClassObject;
    // Without a usable class record the table keeps its count, but its slots stay empty.
    if (!pelorin::ClassObject::isRecord(record)) return;
    // Each creation reference passes to the table.
    for (int32_t i = 0; i < table.count; ++i) table.data[i] = static_cast<T*>(record->_create());
}

template <class T>
bool append(pelorin::ObjectVector<T, true>& table, T* element) {
    // The elements move to a new array with their references; nothing is
    // released or taken on the way.
    const int32_t n = table.count;
    if (n == INT32_MAX) return false;
    // Computed in 64 bits because malloc takes 32: with 8-byte pointers, a table of 536870911
    // elements would need 4294967296 bytes, which would wrap to 0.
    const uint64_t bytes = (static_cast<uint64_t>(n) + 1) * sizeof(T*);
    if (bytes > UINT32_MAX) return false;
    auto** grown = static_cast<T**>(kiv::Platform::malloc(static_cast<uint32_t>(bytes)));
    if (grown == nullptr) return false;
    for (int32_t i = 0; i < n; ++i) grown[i] = table.data[i];
    grown[n] = element;
    // Linked only once the allocation has succeeded, so a false return leaves the element's
    // references unchanged. A null element adds an empty slot.
    if (element != nullptr) element->link();
    kiv::Platform::free(table.data);
    table.data = grown;
    table.count = n + 1;
    return true;
}

}  // namespace

// The serializer pointer is dropped without a release, so this has to run before one is set.
void _sSceneDatabase::postCreate() {
    flags = 0;
    destroyCount = 0;
    serializer = nullptr;
}

// In create the old elements are let go by resize, not by destroy, which does nothing; fill then
// relies on the empty slots.
#define SSERIAL_DEFINE_SCENE_TABLE(Kind, member, T)                                                            \
    void _sSceneDatabase::set##Kind(int32_t i, T* element) { storeAt(member, i, element); }                    \
    void _sSceneDatabase::set##Kind##Number(uint32_t n) { resize(member, n); }                                 \
    void _sSceneDatabase::create##Kind(uint32_t n) {                                                           \
        destroy##Kind();                                                                                       \
        resize(member, n);                                                                                     \
        fill(member);                                                                                          \
    }                                                                                                          \
    T* _sSceneDatabase::get##Kind##ByName(const char* text) const { return findByName(member, text, false); } \
    T* _sSceneDatabase::get##Kind##ByFullName(const char* text) const { return findByName(member, text, true); }
SSERIAL_SCENE_TABLES(SSERIAL_DEFINE_SCENE_TABLE)
#undef SSERIAL_DEFINE_SCENE_TABLE

_sBone* _sSceneDatabase::getBoneByName(const char* text) const {
    for (int32_t i = 0; i < skeleton.count; ++i) {
        if (skeleton.data[i] == nullptr) continue;
        // A skeleton without the bone gives null and the search moves on; if skeletons 1 and 2
        // both have it, the one in 1 wins.
        if (_sBone* bone = skeleton.data[i]->getBoneByName(text)) return bone;
    }
    return nullptr;
}

_sBone* _sSceneDatabase::getBoneByFullName(const char* text) const {
    for (int32_t i = 0; i < skeleton.count; ++i) {
        if (skeleton.data[i] == nullptr) continue;
        if (_sBone* bone = skeleton.data[i]->getBoneByFullName(text)) return bone;
    }
    return nullptr;
}

// Unlike setTexture, this leaves the caller its own reference, still to be released.
bool _sSceneDatabase::addTexture(_sTexture* element) { return append(texture, element); }

bool _sSceneDatabase::addTextureImage(_sTextureImage* element) { return append(textureImage, element); }

}  // namespace _sSerial
