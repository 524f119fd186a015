// pelorin::ObjectDatabase: the contents of one chunk file in memory. Its
// objects (an object's id is its position), the classes and libraries they
// need, six meta strings, the objects it publishes under export names, the
// objects of other databases it refers to under import symbols, and the
// references it has not settled yet.
#pragma once

#include <cstdint>

#include "runtime/object/Extensible.h"
#include "runtime/object/NonCopyable.h"
#include "runtime/object/String.h"
#include "runtime/object/Tree.h"

namespace kiv {
class Arena;
}

namespace pelorin {

class ClassObject;
class LibraryBase;
class Object;
class ObjectArrayFieldAbstract;
class ObjectFieldAbstract;

class ObjectDatabase : public NonCopyable {
public:
    enum METAINFO : int32_t {
        METAINFO_NONE = 0,
        METAINFO_COPYRIGHT = 1,
        METAINFO_DATE = 2,
        METAINFO_AUTHOR = 3,
        METAINFO_TOOL = 4,
        METAINFO_COMMENT = 5,
        METAINFO_DEPEND = 6,
        METAINFO_COUNT = 7,
    };

    // A reference into another database, waiting for resolve. holder is null
    // once settled; exactly one of field and arrayField is set.
    struct UnsolvedEntry {
        String symbol;
        Object* holder = nullptr;
        const ObjectFieldAbstract* field = nullptr;
        const ObjectArrayFieldAbstract* arrayField = nullptr;
        int32_t index = 0;
    };

    // Names of the meta strings by index: "", "copyright", "date", "author",
    // "tool", "comment", "depend".
    static const char* const _metaStringTable[METAINFO_COUNT];

    ObjectDatabase();
    ~ObjectDatabase();

    // Releases every listed and every imported object and empties the
    // object, class, export and import maps. The name, the resolved flag, the
    // unsolved entries, the meta strings and the library map stay.
    void clear();

    // False for null, for an import, for an object already listed and when
    // memory runs out; otherwise the object gets the next id, the database
    // takes a reference and lists its class (with superclasses and library).
    bool addObjectOne(Object* object);
    // The object and everything it reaches through reference fields, in
    // depth-first pre-order: the most derived class's fields first.
    void addObjectRecursive(Object* object);
    // Makes room for n objects in all, so that adding them does not grow the
    // index step by step.
    void reserveObjects(int n);
    // Superclasses first; each new class brings its library.
    void addClassRecursive(const ClassObject* record);
    void addLibrary(const LibraryBase* library);
    // The library's index, or -1 when it is not listed.
    int setLocalLibraryVersion(const LibraryBase* library, int version);
    // 0 for a library that is not listed.
    int getLocalLibraryVersion(const LibraryBase* library) const;

    int getNumLibraries() const { return _libraries.count; }
    const LibraryBase* getLibrary(int i) const;
    int getNumClasses() const { return _classes.count; }
    const ClassObject* getClassObject(int i) const;
    int getClassId(const ClassObject* record) const;
    int getNumObjects() const { return static_cast<int>(_objects.getSize()); }
    // Null outside 0 .. getNumObjects() - 1.
    Object* getObject(int i) const;
    int getObjectId(const Object* object) const;
    // Object 0, or null when the database holds none or is not resolved.
    Object* getRootObject() const;

    // A null name does nothing (true); an object not listed here is refused.
    // A name exported already now names this object.
    bool setExportSymbol(Object* object, const char* name);
    int getNumExportSymbols() const { return _exports.count; }
    const char* getExportSymbol(int i) const;
    Object* getExportObject(int i) const;
    Object* getExportObject(const char* name) const;

    // A null name does nothing (true); an object listed here is refused. The
    // symbol is "<databaseName>/<name>", or "*/<name>" without a database
    // name; a new import takes a reference on the object.
    bool setImportSymbol(Object* object, const char* name, const char* databaseName);
    int getNumImportSymbols() const { return _imports.count; }
    const char* getImportSymbol(int i) const;
    // The import number the chunk writer stores a reference by, or -1.
    int getImportObjectId(const Object* object) const;

    void appendUnsolvedSymbol(const char* symbol, Object* holder, const ObjectFieldAbstract* field);
    void appendUnsolvedSymbol(const char* symbol, Object* holder, const ObjectArrayFieldAbstract* field, int index);
    int getNumUnsolvedSymbols() const { return static_cast<int>(_unsolved.getSize()); }
    const UnsolvedEntry& getUnsolvedSymbol(int i) const { return _unsolved[static_cast<uint32_t>(i)]; }
    // Settles the unsolved references against the other databases; true, and
    // the database resolved, when every one of them was found.
    bool resolve(const ObjectDatabase** others, int count);
    bool isResolved() const { return _resolved; }

    // Sets meta string 1 to 6 by its name; other names change nothing.
    void setMetaInfo(const char* name, const char* value);
    static const char* getMetaInfoName(METAINFO index);
    // The meta string of index 0 to 6, read and written by the chunk files.
    String& getMetaInfo(METAINFO index) { return _metaInfo[index]; }
    const String& getMetaInfo(METAINFO index) const { return _metaInfo[index]; }

    String& getName() { return _name; }
    const String& getName() const { return _name; }
    void setName(const char* name) { _name.set(name); }

    // The database parts of the import symbols, distinct, in first-seen
    // order, joined by ";"; empty without imports.
    String generateDependMetaString() const;

    // Splits a symbol at its first '/': the part before (the database, "*"
    // when there is no '/') and the export name.
    static void splitSymbol(const char* symbol, String& databasePart, String& exportName);

    // The arena that the chunk reader builds this database's objects and
    // their field storage from (made on first use). The database holds one
    // reference on it: its memory goes when the database and the last of
    // those objects are gone.
    kiv::Arena* getArena();

private:
    // Object to id, for databases whose objects do not come in runs of
    // increasing addresses (see _runs). The objects arrive in increasing
    // address order more often than not, which would make an unbalanced
    // search tree a list; an open-addressing table keeps every lookup
    // short.
    class PointerIndex {
    public:
        PointerIndex() = default;
        ~PointerIndex();
        PointerIndex(const PointerIndex&) = delete;
        PointerIndex& operator=(const PointerIndex&) = delete;

        int32_t find(const void* key) const;
        // Room for n keys without growing.
        bool reserve(uint32_t n);
        // False when memory runs out.
        bool insert(const void* key, int32_t value);
        void clear();

    private:
        struct Slot {
            const void* key;
            int32_t value;
        };
        static uint32_t hash(const void* key);
        bool grow();
        bool rehash(uint32_t bigger);

        Slot* slots = nullptr;
        uint32_t capacity = 0;
        uint32_t used = 0;
    };

    String _name;
    bool _resolved = true;
    Extensible<UnsolvedEntry> _unsolved;
    String _metaInfo[METAINFO_COUNT];
    Extensible<Object*> _objects;
    // Ids first .. first + count - 1 lie at increasing addresses from low to
    // high. Objects built one after another from an arena come in a few such
    // runs, which answer a lookup by bisection with no table at all; past
    // kMaxRuns runs the ids go into _objectIds instead.
    struct Run {
        uint32_t first;
        uint32_t count;
        uintptr_t low;
        uintptr_t high;
    };
    static constexpr uint32_t kMaxRuns = 64;
    int32_t findObject(const Object* object) const;
    // Records the id of an object that is not listed yet.
    bool indexObject(const Object* object, int32_t id);

    Extensible<Run, 8> _runs;
    bool _hashed = false;
    PointerIndex _objectIds;
    kiv::Arena* _arena = nullptr;
    _Tree<const ClassObject*, int, const ClassObject* const, _TreeCompare<const ClassObject* const>> _classes;
    _Tree<const LibraryBase*, int, const LibraryBase* const, _TreeCompare<const LibraryBase* const>> _libraries;
    _Tree<String, Object*, const String, _TreeCompare<const String>> _exports;
    _Tree<Object*, String, const Object*, _TreeCompare<const Object*>> _imports;
};

// The first database in the list (nulls skipped) whose name equals
// databasePart, or any database when databasePart begins with '*', that
// exports exportName: that export's object, or null.
Object* search_object(const ObjectDatabase** others, int count, const char* databasePart, const char* exportName);

}  // namespace pelorin
