/*
 * Numbers reference-counted objects by position and connects them to other databases by name. An
 * added object is appended, indexed by address and linked, and its class chain and library are
 * listed. Lookups from object to id bisect runs of rising addresses; once there are too many runs
 * a hash table takes over until clear. References to outside objects wait as unsolved entries:
 * resolve splits each symbol, searches the given databases in order, stores the object through its
 * field and records it as an import. Listed and imported objects hold one reference each, which
 * clear gives back.
 */
#include "runtime/object/ObjectDatabase.h"

#include <cstring>

#include "runtime/object/ClassObject.h"
#include "runtime/object/FieldObject.h"
#include "runtime/object/LibraryBase.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectArrayField.h"
#include "runtime/object/ObjectField.h"
#include "runtime/platform/Arena.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

namespace {

// A field is itself a reflected object, so its own class record tells its kind. The casts in
// addObjectRecursive rely on this test.
bool isReferenceField(const FieldObject* field, const ClassObject* kind) {
    const ClassObject* record = field->getClassObject();
    return ClassObject::isRecord(kind) && record != nullptr && record->isSubClassOf(kind);
}

}  // namespace

// A name's position is its METAINFO value, so the order must follow the enum: setMetaInfo uses the
// matching position as the index into _metaInfo.
const char* const ObjectDatabase::_metaStringTable[METAINFO_COUNT] = {
    "", "copyright", "date", "author", "tool", "comment", "depend",
};

// ---- PointerIndex ---------------------------------------------------------------

ObjectDatabase::PointerIndex::~PointerIndex() { kiv::Platform::free(slots); }

// Aligned addresses share their low bits, so the value is folded and multiplied, and the upper
// half of the product is kept. Callers mask it down to the table size.
uint32_t ObjectDatabase::PointerIndex::hash(const void* key) {
    auto v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    v ^= v >> 29;
    v *= 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(v >> 32);
}

// Linear probing with wrap-around: in a table of 64 slots, a key that hashes to a taken slot 63
// goes on to slot 0. The walk ends at the key or at an empty slot, which exists because insert
// keeps the table at most half full. A null key marks an empty slot, so null cannot be looked up.
int32_t ObjectDatabase::PointerIndex::find(const void* key) const {
    if (capacity == 0 || key == nullptr) return -1;
    uint32_t mask = capacity - 1;
    for (uint32_t i = hash(key) & mask;; i = (i + 1) & mask) {
        if (slots[i].key == key) return slots[i].value;
        if (slots[i].key == nullptr) return -1;
    }
}

// Capacities stay powers of two, as the mask capacity - 1 needs. Doubling past 32 bits gives 0,
// which rehash refuses.
bool ObjectDatabase::PointerIndex::grow() { return rehash(capacity == 0 ? 64 : capacity * 2); }

// Doubles until n keys fill at most half the slots: from an empty table, n = 100 goes through 64
// and 128 and stops at 256, whose half is 128. If the doubling wraps to 0, the request fails and
// the table stays as it was.
bool ObjectDatabase::PointerIndex::reserve(uint32_t n) {
    uint32_t wanted = capacity == 0 ? 64 : capacity;
    while (wanted != 0 && wanted / 2 < n) wanted *= 2;
    if (wanted == 0) return false;
    return wanted == capacity || rehash(wanted);
}

// The new table is complete before the old one is freed, so a failed allocation loses no entry.
// Positions depend on the mask, so the keys are hashed again; used does not change.
bool ObjectDatabase::PointerIndex::rehash(uint32_t bigger) {
    // The bound keeps the size in bytes within the 32 bits that malloc takes.
    if (bigger == 0 || bigger > (UINT32_MAX / sizeof(Slot))) return false;
    auto* fresh = static_cast<Slot*>(kiv::Platform::malloc(bigger * static_cast<uint32_t>(sizeof(Slot))));
    if (fresh == nullptr) return false;
    std::memset(fresh, 0, bigger * sizeof(Slot));
    uint32_t mask = bigger - 1;
    for (uint32_t j = 0; j < capacity; ++j) {
        if (slots[j].key == nullptr) continue;
        uint32_t i = hash(slots[j].key) & mask;
        while (fresh[i].key != nullptr) i = (i + 1) & mask;
        fresh[i] = slots[j];
    }
    kiv::Platform::free(slots);
    slots = fresh;
    capacity = bigger;
    return true;
}

// Also false for a null key and for a key already present, whose value is kept. With 64 slots, the
// 33rd key gives 66 > 64 and doubles the table before it is stored.
bool ObjectDatabase::PointerIndex::insert(const void* key, int32_t value) {
    if (key == nullptr) return false;
    // At most half full, so every probe meets an empty slot soon.
    if ((used + 1) * 2 > capacity && !grow()) return false;
    // Read after grow, which may have changed the capacity or made the first slots.
    uint32_t mask = capacity - 1;
    uint32_t i = hash(key) & mask;
    while (slots[i].key != nullptr) {
        if (slots[i].key == key) return false;
        i = (i + 1) & mask;
    }
    slots[i].key = key;
    slots[i].value = value;
    ++used;
    return true;
}

// The slots stay allocated at their present capacity for the next fill.
void ObjectDatabase::PointerIndex::clear() {
    if (slots != nullptr) std::memset(slots, 0, capacity * sizeof(Slot));
    used = 0;
}

// ---- ObjectDatabase ----------------------------------------------------------------

ObjectDatabase::ObjectDatabase() = default;

// The objects are released before the arena, because those built by the chunk reader live in its
// memory.
ObjectDatabase::~ObjectDatabase() {
    clear();
    if (_arena != nullptr) _arena->release();
}

kiv::Arena* ObjectDatabase::getArena() {
    if (_arena == nullptr) _arena = kiv::Arena::create();
    return _arena;
}

int32_t ObjectDatabase::findObject(const Object* object) const {
    if (object == nullptr) return -1;
    if (_hashed) return _objectIds.find(object);
    const auto a = reinterpret_cast<uintptr_t>(object);
    Object* const* objects = _objects.getPtr(0);
    // The address ranges of runs can overlap, so a miss in one run goes on to the next. Objects
    // added at addresses 100, 300 and 200 make a run of ids 0 and 1 from 100 to 300 and a second
    // run with id 2 at 200. A lookup of 200 bisects the first run in vain and then hits the
    // second.
    for (uint32_t r = 0; r < _runs.getSize(); ++r) {
        const Run& run = _runs[r];
        if (a < run.low || a > run.high) continue;
        uint32_t lo = run.first;
        uint32_t hi = run.first + run.count;
        while (lo < hi) {
            uint32_t mid = lo + (hi - lo) / 2;
            auto m = reinterpret_cast<uintptr_t>(objects[mid]);
            if (m == a) return static_cast<int32_t>(mid);
            if (m < a) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
    }
    return -1;
}

// The id must equal the number of objects listed before this one: raising the count of the last
// run assumes that ids arrive without gaps. An address above the last run's high extends it, and a
// lower one starts a new run.
bool ObjectDatabase::indexObject(const Object* object, int32_t id) {
    if (_hashed) return _objectIds.insert(object, id);
    const auto a = reinterpret_cast<uintptr_t>(object);
    const uint32_t n = _runs.getSize();
    if (n != 0 && a > _runs[n - 1].high) {
        Run& last = _runs[n - 1];
        ++last.count;
        last.high = a;
        return true;
    }
    if (n < kMaxRuns) return _runs.append(Run{static_cast<uint32_t>(id), 1, a, a});
    // Too many runs to search: every id goes into the table from now on.
    if (!_objectIds.reserve(_objects.getReserve())) return false;
    // The new object already stands at position id in _objects, so the loop takes only those
    // before it. The runs are still intact, and if an insert fails the table is emptied and
    // lookups go on using them.
    for (int32_t i = 0; i < id; ++i) {
        if (!_objectIds.insert(_objects[static_cast<uint32_t>(i)], i)) {
            _objectIds.clear();
            return false;
        }
    }
    if (!_objectIds.insert(object, id)) {
        _objectIds.clear();
        return false;
    }
    // Set only once the table is complete. From here on the runs are not consulted until clear
    // resets the flag.
    _hashed = true;
    _runs.setSize(0);
    return true;
}

void ObjectDatabase::clear() {
    // The maps are emptied before any release: a release may destroy objects
    // whose destruction releases others.
    Extensible<Object*> listed;
    listed.copy(_objects.getSize() != 0 ? _objects.getPtr(0) : nullptr, _objects.getSize());
    Extensible<Object*> imported;
    for (int32_t i = 0; i < _imports.count; ++i) imported.append(_imports.nodes[static_cast<uint32_t>(i)].key);
    _objects.setSize(0);
    _objectIds.clear();
    _runs.setSize(0);
    _hashed = false;
    _classes._clear();
    _exports._clear();
    _imports._clear();
    // The copies carry the references that the maps held. An object is either listed or imported,
    // so each gives back one reference.
    for (uint32_t i = 0; i < listed.getSize(); ++i) listed[i]->unlink();
    for (uint32_t i = 0; i < imported.getSize(); ++i) imported[i]->unlink();
}

// The object is appended before it is indexed, because indexObject reads the list when it moves to
// the table; if indexing fails, the list is cut back. The reference is taken after both have
// succeeded, so a refused object keeps its count.
bool ObjectDatabase::addObjectOne(Object* object) {
    if (object == nullptr || _imports._find(object) >= 0 || findObject(object) >= 0) return false;
    auto id = static_cast<int32_t>(_objects.getSize());
    if (id == INT32_MAX || !_objects.append(object)) return false;
    if (!indexObject(object, id)) {
        _objects.setSize(static_cast<uint32_t>(id));
        return false;
    }
    object->link();
    addClassRecursive(object->getClassObject());
    return true;
}

// While runs are in use only the list is enlarged. Should indexObject switch to the table later,
// it sizes the table from the list's reserve.
void ObjectDatabase::reserveObjects(int n) {
    if (n <= 0) return;
    if (_objects.setReserve(static_cast<uint32_t>(n)) && _hashed) _objectIds.reserve(static_cast<uint32_t>(n));
}

void ObjectDatabase::addObjectRecursive(Object* root) {
    // An explicit stack instead of recursion, so that a long chain of
    // references cannot exhaust the call stack. The references of an object
    // are pushed last first, so they are visited in field order, each one's
    // whole subtree before the next: the ids come out in pre-order.
    const ClassObject* objectKind = ObjectFieldAbstract::__pClassObject;
    const ClassObject* arrayKind = ObjectArrayFieldAbstract::__pClassObject;
    Extensible<Object*> stack;
    Extensible<Object*> refs;
    stack.append(root);
    while (stack.getSize() != 0) {
        Object* object = stack[stack.getSize() - 1];
        stack.setSize(stack.getSize() - 1);
        // Tested when popped rather than when pushed, so an object reached by several paths may
        // wait on the stack more than once but is listed once. The same refusal ends cycles and
        // keeps imports from being followed. A root that is already listed adds nothing, even if
        // its fields have changed since.
        if (object == nullptr || !addObjectOne(object)) continue;
        refs.setSize(0);
        for (const ClassObject* c = object->getClassObject(); c != nullptr; c = c->getSuperClass()) {
            for (const FieldObject* f = c->getFieldList(); f != nullptr; f = f->getNextField()) {
                if (isReferenceField(f, objectKind)) {
                    refs.append(static_cast<const ObjectFieldAbstract*>(f)->get(object));
                } else if (isReferenceField(f, arrayKind)) {
                    const auto* a = static_cast<const ObjectArrayFieldAbstract*>(f);
                    int n = a->getArraySize(object);
                    for (int i = 0; i < n; ++i) refs.append(a->getByIndex(object, i));
                }
            }
        }
        // If A refers to B and C, and B to D, then C is pushed before B, and an empty database
        // numbers them A 0, B 1, D 2, C 3.
        for (uint32_t i = refs.getSize(); i > 0; --i)
            if (refs[i - 1] != nullptr) stack.append(refs[i - 1]);
    }
}

// A listed record ends the climb, since its superclasses were listed before it. The stored value
// is computed once they are in: in an empty map a root class gets 1 and its direct subclass 2.
void ObjectDatabase::addClassRecursive(const ClassObject* record) {
    // The depth is the program's own class tree, never a file's.
    if (!ClassObject::isRecord(record) || _classes._find(record) >= 0) return;
    addClassRecursive(record->getSuperClass());
    if (_classes._insert(record, _classes.count + 1)) addLibrary(record->getLibrary());
}

// A library already listed is left alone, so a version put in by setLocalLibraryVersion survives
// when more of its classes are added.
void ObjectDatabase::addLibrary(const LibraryBase* library) {
    if (library == nullptr || _libraries._find(library) >= 0) return;
    _libraries._insert(library, library->getVersion());
}

int ObjectDatabase::setLocalLibraryVersion(const LibraryBase* library, int version) {
    int32_t at = _libraries._find(library);
    if (at < 0) return -1;
    _libraries.nodes[static_cast<uint32_t>(at)].value = version;
    return at;
}

int ObjectDatabase::getLocalLibraryVersion(const LibraryBase* library) const {
    int32_t at = _libraries._find(library);
    return at < 0 ? 0 : _libraries.nodes[static_cast<uint32_t>(at)].value;
}

const LibraryBase* ObjectDatabase::getLibrary(int i) const {
    return i >= 0 && i < _libraries.count ? _libraries.nodes[static_cast<uint32_t>(i)].key : nullptr;
}

const ClassObject* ObjectDatabase::getClassObject(int i) const {
    return i >= 0 && i < _classes.count ? _classes.nodes[static_cast<uint32_t>(i)].key : nullptr;
}

int ObjectDatabase::getClassId(const ClassObject* record) const { return _classes._find(record); }

Object* ObjectDatabase::getObject(int i) const {
    return i >= 0 && static_cast<uint32_t>(i) < _objects.getSize() ? _objects[static_cast<uint32_t>(i)] : nullptr;
}

int ObjectDatabase::getObjectId(const Object* object) const { return findObject(object); }

// A pending reference hides the root: appendUnsolvedSymbol clears _resolved, and a successful
// resolve sets it again.
Object* ObjectDatabase::getRootObject() const {
    if (!_resolved || _objects.getSize() == 0) return nullptr;
    return _objects[0];
}

// An export takes no reference of its own. It relies on the one held for the listed object, and
// clear empties both maps before it releases anything.
bool ObjectDatabase::setExportSymbol(Object* object, const char* name) {
    if (name == nullptr) return true;
    if (findObject(object) < 0) return false;
    String key(name);
    int32_t at = _exports._find(key);
    if (at >= 0) {
        _exports.nodes[static_cast<uint32_t>(at)].value = object;
        return true;
    }
    return _exports._insert(key, object);
}

const char* ObjectDatabase::getExportSymbol(int i) const {
    return i >= 0 && i < _exports.count ? _exports.nodes[static_cast<uint32_t>(i)].key.getText() : nullptr;
}

Object* ObjectDatabase::getExportObject(int i) const {
    return i >= 0 && i < _exports.count ? _exports.nodes[static_cast<uint32_t>(i)].value : nullptr;
}

Object* ObjectDatabase::getExportObject(const char* name) const {
    if (name == nullptr) return nullptr;
    int32_t at = _exports._find(String(name));
    return at < 0 ? nullptr : _exports.nodes[static_cast<uint32_t>(at)].value;
}

// Refusing listed objects here, as addObjectOne refuses imports, keeps the two sets apart.
bool ObjectDatabase::setImportSymbol(Object* object, const char* name, const char* databaseName) {
    if (name == nullptr) return true;
    if (object == nullptr || findObject(object) >= 0) return false;
    String symbol(databaseName != nullptr ? databaseName : "*");
    symbol += String("/");
    symbol += String(name);
    int32_t at = _imports._find(object);
    if (at >= 0) {
        // The first import already took the reference, so only the symbol changes and clear still
        // has just one to give back.
        _imports.nodes[static_cast<uint32_t>(at)].value = symbol;
        return true;
    }
    if (!_imports._insert(object, symbol)) return false;
    object->link();
    return true;
}

const char* ObjectDatabase::getImportSymbol(int i) const {
    return i >= 0 && i < _imports.count ? _imports.nodes[static_cast<uint32_t>(i)].value.getText() : nullptr;
}

int ObjectDatabase::getImportObjectId(const Object* object) const { return _imports._find(object); }

// The holder is kept as a bare pointer without a reference, so it must stay alive until resolve
// has stored the target through the field.
void ObjectDatabase::appendUnsolvedSymbol(const char* symbol, Object* holder, const ObjectFieldAbstract* field) {
    UnsolvedEntry e;
    e.symbol.set(symbol);
    e.holder = holder;
    e.field = field;
    _unsolved.append(e);
    _resolved = false;
}

// The array needs its size before resolve runs, because setByIndex ignores an index outside it.
void ObjectDatabase::appendUnsolvedSymbol(const char* symbol, Object* holder, const ObjectArrayFieldAbstract* field,
                                          int index) {
    UnsolvedEntry e;
    e.symbol.set(symbol);
    e.holder = holder;
    e.arrayField = field;
    e.index = index;
    _unsolved.append(e);
    _resolved = false;
}

// "lib/mesh" gives "lib" and "mesh", "a/b/c" gives "a" and "b/c", and a plain "mesh" gives "*" and
// "mesh". A null symbol is treated as empty text.
void ObjectDatabase::splitSymbol(const char* symbol, String& databasePart, String& exportName) {
    if (symbol == nullptr) symbol = "";
    const char* slash = std::strchr(symbol, '/');
    if (slash == nullptr) {
        databasePart.set("*");
        exportName.set(symbol);
        return;
    }
    auto n = static_cast<uint32_t>(slash - symbol);
    // The size includes the terminator: for "lib/mesh" n is 3, and four bytes are set.
    if (databasePart.setSize(n + 1)) {
        if (n != 0) std::memcpy(databasePart.getPtr(0), symbol, n);
        databasePart[n] = '\0';
    }
    exportName.set(slash + 1);
}

Object* search_object(const ObjectDatabase** others, int count, const char* databasePart, const char* exportName) {
    if (others == nullptr || databasePart == nullptr) return nullptr;
    bool any = databasePart[0] == '*';
    for (int i = 0; i < count; ++i) {
        const ObjectDatabase* db = others[i];
        if (db == nullptr) continue;
        if (!any && std::strcmp(databasePart, db->getName().getText()) != 0) continue;
        // A database with the right name but without the export does not end the search. Under '*'
        // the order of the list decides between databases that export the same name.
        if (Object* found = db->getExportObject(exportName)) return found;
    }
    return nullptr;
}

// Goes on after a failure, so one call settles all it can and reports every field still open.
// Entries are not removed: a settled one has a null holder, and a later call looks its symbol up
// again without touching the field.
bool ObjectDatabase::resolve(const ObjectDatabase** others, int count) {
    bool result = true;
    String databasePart;
    String exportName;
    for (uint32_t i = 0; i < _unsolved.getSize(); ++i) {
        UnsolvedEntry& e = _unsolved[i];
        splitSymbol(e.symbol.getText(), databasePart, exportName);
        Object* found = search_object(others, count, databasePart.getText(), exportName.getText());
        if (e.holder != nullptr) {
            // The class the field accepts. Where it is null, a found object takes the mismatch
            // branch and is not stored.
            const ClassObject* expected = e.field != nullptr ? e.field->getArgClass()
                                          : e.arrayField != nullptr ? e.arrayField->getArgClass()
                                                                    : nullptr;
            const char* fieldName = e.field != nullptr        ? e.field->getFieldName()
                                    : e.arrayField != nullptr ? e.arrayField->getFieldName()
                                                              : "";
            if (found == nullptr) {
                if (e.arrayField != nullptr) {
                    kiv::Platform::dprintf(3, "ObjectDatabase : field unsolved <%p>[%s].%s[%d] : %s\n",
                                           static_cast<void*>(e.holder), e.holder->getClassObject()->getClassName(),
                                           fieldName, e.index, e.symbol.getText());
                } else {
                    kiv::Platform::dprintf(3, "ObjectDatabase : field unsolved <%p>[%s].%s : %s\n",
                                           static_cast<void*>(e.holder), e.holder->getClassObject()->getClassName(),
                                           fieldName, e.symbol.getText());
                }
            } else if (expected != nullptr && found->getClassObject() != nullptr &&
                       found->getClassObject()->isSubClassOf(expected)) {
                if (e.field != nullptr) {
                    e.field->set(e.holder, found);
                } else if (e.arrayField != nullptr) {
                    e.arrayField->setByIndex(e.holder, e.index, found);
                }
            } else {
                // The field keeps its present value. The result depends on whether the symbol was
                // found, not on this type check.
                const ClassObject* c = found->getClassObject();
                kiv::Platform::diagnosis(kiv::ERROR, "ObjectDatabase : type mismatch %s = class <%s>, expected <%s>\n",
                                         e.symbol.getText(), c != nullptr ? c->getClassName() : "",
                                         expected != nullptr ? expected->getClassName() : "");
            }
        }
        if (found != nullptr) {
            setImportSymbol(found, exportName.getText(), databasePart.getText());
            e.holder = nullptr;
        } else {
            result = false;
        }
    }
    // A failed call leaves the flag as it was; with no entries at all the call succeeds.
    if (result) _resolved = true;
    return result;
}

// The search starts at index 1, so the unnamed entry 0 is never set from here. A value replaces
// the earlier text.
void ObjectDatabase::setMetaInfo(const char* name, const char* value) {
    if (name == nullptr) return;
    for (int i = METAINFO_COPYRIGHT; i < METAINFO_COUNT; ++i) {
        if (std::strcmp(name, _metaStringTable[i]) == 0) {
            _metaInfo[i].set(value);
            return;
        }
    }
}

const char* ObjectDatabase::getMetaInfoName(METAINFO index) {
    return index >= METAINFO_NONE && index < METAINFO_COUNT ? _metaStringTable[index] : nullptr;
}

// The tree serves as a set: a database part met before fails to insert and is skipped. The count
// already includes the current part, so a separator goes before all but the first: imports "a/x",
// "b/y" and "a/z" give "a;b".
String ObjectDatabase::generateDependMetaString() const {
    _Tree<String, int, const String, _TreeCompare<const String>> seen;
    String result;
    String databasePart;
    String exportName;
    for (int32_t i = 0; i < _imports.count; ++i) {
        splitSymbol(_imports.nodes[static_cast<uint32_t>(i)].value.getText(), databasePart, exportName);
        if (!seen._insert(databasePart, 0)) continue;
        if (seen.count > 1) result += String(";");
        result += databasePart;
    }
    return result;
}

}  // namespace pelorin
