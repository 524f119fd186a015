/*
 * Keeps class records in a tree, linked by _superClass, _subClass and _nextClass, beside a map
 * from name to record, and keeps libraries in a second map whose value is a version, or -1 once
 * destroyed. Registering links a record into the tree before its name is entered. Unregistering
 * works from the bottom of a subtree upwards and deletes what it is given, so the pointer passed
 * in is dead afterwards. Library entries are marked, not removed, which keeps their indexes
 * steady.
 */
#include "runtime/object/ObjectSystem.h"

#include <cstring>

#include "runtime/object/ClassObject.h"
#include "runtime/object/FieldObject.h"
#include "runtime/object/LibraryBase.h"
#include "runtime/object/Object.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

bool ObjectSystem::Comp::operator()(const char* a, const char* b) const {
    // Two nulls are neither less than the other, so they count as the same key, and strcmp is not
    // reached with a null.
    if (a == nullptr || b == nullptr) return a == nullptr && b != nullptr;
    return std::strcmp(a, b) < 0;
}

ObjectSystem::ObjectSystem() { kiv::Platform::dprintf(3, "ObjectSystem : Start ObjectSystem\n"); }

ObjectSystem::~ObjectSystem() {
    // Every record that goes clears Object::__pClassObject when it is the
    // root, so the root is read first; the class map dies with the registry
    // and needs no care while the tree goes.
    _terminating = true;
    ClassObject* root = Object::__pClassObject;
    if (ClassObject::isRecord(root)) unregisterClass(root);
    // Walking by index works while libraries are being destroyed because unregisterLibrary leaves
    // each entry in its place.
    for (int32_t i = 0; i < _libraries.count; ++i) unregisterLibrary(_libraries.nodes[static_cast<uint32_t>(i)].key);
    kiv::Platform::dprintf(3, "ObjectSystem : Finish ObjectSystem\n");
    Object::__pObjectSystem = nullptr;
}

void ObjectSystem::registerClass(ClassObject* record, ClassObject* superRecord) {
    if (record == nullptr) return;
    kiv::Platform::dprintf(3, "<< registerClass(%p, %p)\n", static_cast<void*>(record),
                           static_cast<void*>(superRecord));
    // The link is made even when the name is already taken: such a record can't be found by name
    // but still goes when its superclass is unregistered.
    if (superRecord != nullptr) ClassObject::associateClass(superRecord, record);
    // The key is the record's own _name pointer, not a copy made here. An id is used up only by a
    // successful insert: with ids at 5, a duplicate name gets none and the next new name gets 5.
    if (_classes._find(record->_name) < 0 && _classes._insert(record->_name, record)) record->_classId = _nextClassId++;
    kiv::Platform::dprintf(3, ">> registerClass(%p = [%s], %p)\n", static_cast<void*>(record), record->_name,
                           static_cast<void*>(superRecord));
}

void ObjectSystem::unregisterClass(ClassObject* record) {
    if (!ClassObject::isRecord(record)) return;
    kiv::Platform::dprintf(3, "<< unregisterClass(%p = [%s])\n", static_cast<void*>(record), record->_name);
    record->unregisterFieldsRecursive();
    for (ClassObject* sub = record->_subClass; sub != nullptr;) {
        // Read before the call, which deletes sub.
        ClassObject* next = sub->_nextClass;
        unregisterClass(sub);
        sub = next;
    }
    // The superclass must lose its link, and the map its key, while the record can still be read.
    if (record->_superClass != nullptr) ClassObject::dissociateClass(record->_superClass, record);
    forgetClass(record);
    delete record;
    kiv::Platform::dprintf(3, ">> unregisterClass(%p)\n", static_cast<void*>(record));
}

void ObjectSystem::forgetClass(const ClassObject* record) {
    // During termination the map keeps keys of deleted records, so it must not be searched: a
    // comparison would read freed names.
    if (_terminating) return;
    int32_t at = _classes._find(record->_name);
    // A record whose name was taken by an earlier one is not the entry, and the earlier one must
    // stay findable.
    if (at < 0 || _classes.nodes[static_cast<uint32_t>(at)].value != record) return;
    // The map has no removal: it is rebuilt without the entry, in the same
    // order. Class ids stay as they are.
    decltype(_classes) kept;
    for (int32_t i = 0; i < _classes.count; ++i) {
        const auto& node = _classes.nodes[static_cast<uint32_t>(i)];
        if (i != at) kept._insert(node.key, node.value);
    }
    _classes = kept;
}

ClassObject* ObjectSystem::getClassByName(const char* name) const {
    int32_t at = _classes._find(name);
    return at < 0 ? nullptr : _classes.nodes[static_cast<uint32_t>(at)].value;
}

void ObjectSystem::registerLibrary(LibraryBase* library) {
    if (library == nullptr) return;
    if (int32_t at = _libraries._find(library); at >= 0) {
        // A -1 entry names a library destroyed since; a new one made at the
        // same address takes the entry over where it stands.
        auto& node = _libraries.nodes[static_cast<uint32_t>(at)];
        if (node.value != -1) return;
        node.value = library->getVersion();
        library->_index = at;
        return;
    }
    // The count before the insert serves as the new entry's index, which relies on _insert
    // appending.
    int32_t index = _libraries.count;
    if (_libraries._insert(library, library->getVersion())) library->_index = index;
}

void ObjectSystem::unregisterLibrary(LibraryBase* library) {
    if (library == nullptr) return;
    int32_t at = _libraries._find(library);
    if (at < 0) return;
    int& version = _libraries.nodes[static_cast<uint32_t>(at)].value;
    if (version < 1) return;
    // Marked before the delete, so that a call for the same library from within its destructor
    // stops at the test above.
    version = -1;
    delete library;
}

LibraryBase* ObjectSystem::getLibraryByName(const char* name) const {
    if (name == nullptr) return nullptr;
    for (int32_t i = 0; i < _libraries.count; ++i) {
        const auto& node = _libraries.nodes[static_cast<uint32_t>(i)];
        // The key of such an entry points to a destroyed library and must not be followed.
        if (node.value == -1) continue;
        const char* own = node.key->getLibraryName();
        if (own != nullptr && std::strcmp(own, name) == 0) return node.key;
    }
    return nullptr;
}

int ObjectSystem::getLibraryVersion(const LibraryBase* library) const {
    int32_t at = _libraries._find(library);
    return at < 0 ? 0 : _libraries.nodes[static_cast<uint32_t>(at)].value;
}

void ObjectSystem::dump() const {
    const ClassObject* root = Object::__pClassObject;
    if (ClassObject::isRecord(root)) dumpClass(root, 0);
}

namespace {

// Passing null for %s is undefined in printf, so a visible text stands in for it.
const char* printable(const char* text) { return text != nullptr ? text : "(null)"; }

}  // namespace

// Prints a record before its subclasses, each level indented by two more spaces: depth 2 starts
// with four.
void ObjectSystem::dumpClass(const ClassObject* record, int depth) const {
    for (int i = 0; i < depth; ++i) kiv::Platform::printf("  ");
    kiv::Platform::printf("+ [ %s ] :", printable(record->_name));
    if (const LibraryBase* library = record->_library) {
        kiv::Platform::printf(" <%s : ver.%d> :", printable(library->getLibraryName()), library->getVersion());
    } else {
        kiv::Platform::printf(" ??? :");
    }
    for (const FieldObject* field = record->_fieldList; field != nullptr; field = field->getNextField())
        kiv::Platform::printf(" (%s %s)", printable(field->getFieldName()), printable(field->getTypeName()));
    kiv::Platform::printf("\n");
    for (const ClassObject* sub = record->_subClass; sub != nullptr; sub = sub->_nextClass) dumpClass(sub, depth + 1);
}

}  // namespace pelorin
