// pelorin::ObjectSystem: the registry of every class record by name and of
// every library with its version.
#pragma once

#include <cstdint>

#include "runtime/object/NonCopyable.h"
#include "runtime/object/Tree.h"

namespace pelorin {

class ClassObject;
class LibraryBase;

class ObjectSystem : public NonCopyable {
public:
    // Orders class names: null before any text, otherwise strcmp.
    struct Comp {
        bool operator()(const char* a, const char* b) const;
    };

    ObjectSystem();
    // Unregisters the root record and with it the whole class tree, then
    // every library, and clears Object::__pObjectSystem.
    ~ObjectSystem();

    // Links the record under superRecord (as its first subclass) and enters
    // its name with the next class id; a name already entered keeps its
    // first record and the new record gets no id.
    void registerClass(ClassObject* record, ClassObject* superRecord);
    // Releases the field records of the record's whole subtree, unregisters
    // its subclasses, takes it out of the tree and destroys it.
    void unregisterClass(ClassObject* record);
    ClassObject* getClassByName(const char* name) const;

    // A library already known changes nothing. The entry left by a
    // destroyed library is taken over, in place, by a new library at the
    // same address.
    void registerLibrary(LibraryBase* library);
    // Destroys the library and marks its entry -1; nothing for a library not
    // known or whose entry is below 1.
    void unregisterLibrary(LibraryBase* library);
    // The first live library of that name, in registration order.
    LibraryBase* getLibraryByName(const char* name) const;
    // The version entered for the library: 0 when unknown, -1 once
    // unregistered.
    int getLibraryVersion(const LibraryBase* library) const;
    int32_t getNumLibrary() const { return _libraries.count; }
    int32_t getNumClass() const { return _classes.count; }

    // Prints the class tree with kiv::Platform::printf.
    void dump() const;

private:
    void dumpClass(const ClassObject* record, int depth) const;
    // Drops the record's name from the class map when the record is its
    // entry, so that no key outlives its record.
    void forgetClass(const ClassObject* record);

    _Tree<const char*, ClassObject*, const char*, Comp> _classes;
    _Tree<LibraryBase*, int, const LibraryBase*, _TreeCompare<const LibraryBase*>> _libraries;
    int32_t _nextClassId = 1;
    bool _terminating = false;
};

}  // namespace pelorin
