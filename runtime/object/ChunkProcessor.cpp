/*
 * Drives the loading and saving of an object database, while the hooks it calls deal with the
 * layout of the stream. On loading, objects are entered in a table by local index, and a reference
 * is stored at once, queued until its target exists, or handed to the database as an unsolved
 * import symbol. The table has to be allocated before it is filled, and the queue is worked off
 * only when no slot is empty. On saving, the hooks learn which object and field to write from
 * members set before each call.
 */
#include "runtime/object/ChunkProcessor.h"

#include <new>

#include "runtime/object/ArrayField.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/FieldObject.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectArrayField.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/ObjectField.h"
#include "runtime/object/PrimitiveField.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

namespace {

// Splits the reference ids: 10001 is local index 0, 10002 is index 1 and so on, 0 is a null
// reference, and a negative id names an import, with -1 for import 0 and -2 for import 1.
constexpr int32_t kFirstLocalId = 10001;

const char* classNameOf(const Object* object) {
    const ClassObject* c = object != nullptr ? object->getClassObject() : nullptr;
    return c != nullptr && c->getClassName() != nullptr ? c->getClassName() : "";
}

bool kindIs(const ClassObject* record, const ClassObject* kind) {
    return ClassObject::isRecord(kind) && record != nullptr && record->isSubClassOf(kind);
}

}  // namespace

ChunkProcessor::~ChunkProcessor() {
    // The operator and buffers of a header-only parse that was not continued
    // go with the processor (postParsing of the format); the database belongs
    // to the caller already.
    unlinkLocalObjectAll();
}

void ChunkProcessor::hintStreamSize(unsigned int) {}

// A field whose class record is missing or matches none of the four kinds is FIELD_OTHER, which
// callers must treat as having no value they can read or write.
ChunkProcessor::FieldKind ChunkProcessor::getFieldKind(const FieldObject* field) {
    const ClassObject* record = field != nullptr ? field->getClassObject() : nullptr;
    if (record == nullptr) return FIELD_OTHER;
    if (kindIs(record, PrimitiveFieldAbstract::__pClassObject)) return FIELD_PRIMITIVE;
    if (kindIs(record, ObjectFieldAbstract::__pClassObject)) return FIELD_OBJECT;
    if (kindIs(record, ArrayFieldAbstract::__pClassObject)) return FIELD_ARRAY;
    if (kindIs(record, ObjectArrayFieldAbstract::__pClassObject)) return FIELD_OBJECT_ARRAY;
    return FIELD_OTHER;
}

// ---- reading ----------------------------------------------------------------------

ObjectDatabase* ChunkProcessor::parse(Stream* s) {
    // A failed parseHeaderOnly is reported here once, without touching s. Clearing the flag lets
    // the following call start a fresh parse.
    if (headerFailed) {
        headerFailed = false;
        return nullptr;
    }
    bool ok = true;
    headerOnly = false;
    // After a successful parseHeaderOnly the stream and database of that call are carried on with,
    // and s is ignored.
    if (!headerParsed) {
        stream = s;
        database = new ObjectDatabase();
        ok = database != nullptr && stream != nullptr && preParsing();
    }
    ok = ok && doParsing();
    headerParsed = false;
    ObjectDatabase* result = database;
    if (!ok) {
        // References between the objects are cleared first, so that none of them still refers to
        // another while the database is being deleted.
        discardObjects();
        delete database;
        result = nullptr;
    }
    // Runs after success and failure alike. A failed database is already deleted at this point, so
    // postParsing must not reach into it.
    postParsing();
    unlinkLocalObjectAll();
    pending.clear();
    exports.setSize(0);
    imports.setSize(0);
    stream = nullptr;
    database = nullptr;
    return result;
}

// On success postParsing is not called, because parse continues from the state the format has
// built up. Until then the processor keeps using the returned database, and a repeated call
// returns the same one.
ObjectDatabase* ChunkProcessor::parseHeaderOnly(Stream* s) {
    if (headerParsed) return database;
    headerFailed = false;
    headerOnly = true;
    stream = s;
    database = new ObjectDatabase();
    bool ok = database != nullptr && stream != nullptr && preParsing() && doParsing();
    headerOnly = false;
    if (!ok) {
        delete database;
        database = nullptr;
        postParsing();
        stream = nullptr;
        headerFailed = true;
        return nullptr;
    }
    headerParsed = true;
    return database;
}

// The queue goes first because its entries point at the objects about to be dropped. Then the walk
// covers each object's class and superclasses, setting object fields to null and object arrays to
// size 0; value fields are left alone.
void ChunkProcessor::discardObjects() {
    pending.clear();
    if (database == nullptr) return;
    int n = database->getNumObjects();
    for (int i = 0; i < n; ++i) {
        Object* object = database->getObject(i);
        for (const ClassObject* c = object->getClassObject(); c != nullptr; c = c->getSuperClass()) {
            for (const FieldObject* f = c->getFieldList(); f != nullptr; f = f->getNextField()) {
                FieldKind kind = getFieldKind(f);
                if (kind == FIELD_OBJECT) {
                    static_cast<const ObjectFieldAbstract*>(f)->set(object, nullptr);
                } else if (kind == FIELD_OBJECT_ARRAY) {
                    static_cast<const ObjectArrayFieldAbstract*>(f)->setArraySize(object, 0);
                }
            }
        }
    }
}

// Entries live in fixed blocks, so growing the list never moves or copies them. A count divisible
// by kBlock means that there is no block yet or that the last one is full.
bool ChunkProcessor::PendingList::append(const PendingReference& reference) {
    if (count % kBlock == 0) {
        // From this count, filling one more block would wrap the 32-bit count to 0.
        if (count == UINT32_MAX - kBlock + 1) return false;
        void* p = kiv::Platform::malloc(kBlock * static_cast<uint32_t>(sizeof(PendingReference)));
        if (p == nullptr) return false;
        if (!blocks.append(static_cast<PendingReference*>(p))) {
            // The block table did not take the block, so clear would never find it to free it.
            kiv::Platform::free(p);
            return false;
        }
    }
    // The block is raw memory, so the entry is constructed in place. clear frees blocks without
    // running destructors, so PendingReference must not own anything.
    new (&blocks[count / kBlock][count % kBlock]) PendingReference(reference);
    ++count;
    return true;
}

void ChunkProcessor::PendingList::clear() {
    for (uint32_t i = 0; i < blocks.getSize(); ++i) kiv::Platform::free(blocks[i]);
    blocks.setSize(0);
    count = 0;
}

// Makes one null slot per record, null meaning that the object does not exist yet. localCount is
// set last, so after a failure every index counts as out of range.
bool ChunkProcessor::allocLocalObjectList(int32_t count) {
    localObjects.setSize(0);
    localCount = 0;
    // Exactly count entries: a big file's table is not doubled past it.
    if (count < 0 || !localObjects.setReserve(static_cast<uint32_t>(count)) ||
        !localObjects.setSize(static_cast<uint32_t>(count)))
        return false;
    for (int32_t i = 0; i < count; ++i) localObjects[static_cast<uint32_t>(i)] = nullptr;
    localCount = count;
    return true;
}

// A slot can be filled only once, so a second record with the same index fails instead of
// replacing an object that fields may already refer to.
bool ChunkProcessor::setLocalObject(int32_t index, Object* object) {
    if (index < 0 || index >= localCount) {
        kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : set-id(%d) is out of range.", index);
        return false;
    }
    Object*& slot = localObjects[static_cast<uint32_t>(index)];
    if (slot != nullptr) {
        kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : duplicate id(%d)", index);
        return false;
    }
    slot = object;
    return true;
}

// Null has two meanings here: an index out of range, which is reported, and a slot not filled yet,
// which is not.
Object* ChunkProcessor::getLocalObject(int32_t index) {
    if (index < 0 || index >= localCount) {
        kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : get-id(%d) is out of range.", index);
        return nullptr;
    }
    return localObjects[static_cast<uint32_t>(index)];
}

// Forgets the pointers only; the objects themselves are not deleted.
void ChunkProcessor::unlinkLocalObjectAll() {
    localObjects.setSize(0);
    localCount = 0;
}

// Records the index without looking it up, so an export may be noted before its object exists.
// registExportList does the lookup and must therefore run after the objects are in the table.
bool ChunkProcessor::appendExportSymbol(const char* name, int32_t localIndex) {
    SymbolEntry e;
    e.name.set(name);
    e.localIndex = localIndex;
    return exports.append(e);
}

bool ChunkProcessor::registExportList() {
    for (uint32_t i = 0; i < exports.getSize(); ++i) {
        const SymbolEntry& e = exports[i];
        Object* object = getLocalObject(e.localIndex);
        if (object == nullptr || !database->setExportSymbol(object, e.name.getPtr(0))) return false;
    }
    return true;
}

// The number is the position in the list, so imports may arrive in any order. Number 4 on an empty
// list makes five entries, and a later call can still fill 0 to 3.
bool ChunkProcessor::appendImportSymbol(const char* name, int32_t number) {
    if (number < 0 || number == INT32_MAX) return false;
    if (static_cast<uint32_t>(number) >= imports.getSize() && !imports.setSize(static_cast<uint32_t>(number) + 1))
        return false;
    imports[static_cast<uint32_t>(number)].set(name);
    return true;
}

const char* ChunkProcessor::getImportSymbol(int32_t number) const {
    if (number < 0 || static_cast<uint32_t>(number) >= imports.getSize()) return nullptr;
    const String& s = imports[static_cast<uint32_t>(number)];
    // The size includes the terminator, so 1 or less means that no name was given, and the import
    // counts as missing.
    return s.getSize() > 1 ? s.getPtr(0) : nullptr;
}

Object* ChunkProcessor::getExternalObject(int32_t) {
    kiv::Platform::diagnosis(kiv::WARNING, "getExternalObject : not implemented yet.");
    return nullptr;
}

// Inverse of the id split used on loading, narrowed to a signed 16-bit value: object 0 gives
// 10001, and object 22766 gives 32767, the highest id that still reads as a local reference. Null
// gives 0.
int ChunkProcessor::getGlobalId(const Object* object) const {
    if (object == nullptr || database == nullptr) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(database->getObjectId(object) + kFirstLocalId));
}

// Exactly one of field and arrayField must be given; element matters only for the array. A target
// of the wrong class is reported and replaced by null, so one bad reference does not end the load.
void ChunkProcessor::storeLocal(Object* holder, const ObjectFieldAbstract* field,
                                const ObjectArrayFieldAbstract* arrayField, int32_t element, int32_t localIndex,
                                Object* target) {
    bool safe = field != nullptr ? field->isTypeSafe(target) : arrayField->isTypeSafe(target);
    if (!safe) {
        const FieldObject* f = field != nullptr ? static_cast<const FieldObject*>(field) : arrayField;
        const ClassObject* expected = field != nullptr ? field->getArgClass() : arrayField->getArgClass();
        kiv::Platform::diagnosis(kiv::ERROR,
                                 "ChunkProcessor : field [%s] of <%s> refers to record #%d of class <%s>, "
                                 "expected <%s>.\n",
                                 f->getFieldName() != nullptr ? f->getFieldName() : "", classNameOf(holder),
                                 localIndex, classNameOf(target),
                                 expected != nullptr && expected->getClassName() != nullptr ? expected->getClassName()
                                                                                            : "");
        target = nullptr;
    }
    if (field != nullptr) {
        field->set(holder, target);
    } else {
        arrayField->setByIndex(holder, element, target);
    }
}

bool ChunkProcessor::chainUnresolvedLocalObject(int32_t localIndex, Object* holder, const ObjectFieldAbstract* field,
                                                const ObjectArrayFieldAbstract* arrayField, int32_t element) {
    PendingReference p;
    p.holder = holder;
    if (field != nullptr) {
        p.field = field;
    } else {
        p.field = arrayField;
        // A negative element marks a plain object field when the queue is resolved, so an array
        // index is kept at 0 or above. The sign alone tells which type the stored field pointer is
        // cast back to.
        p.element = element < 0 ? 0 : element;
    }
    p.localIndex = localIndex;
    return pending.append(p);
}

// False ends in a failed load, while a local id out of range is only reported and leaves the field
// null. With three records, 10001 to 10003 are valid, and 10004 gives index 3, which is refused.
bool ChunkProcessor::resolveObjectField(Object* object, const ObjectFieldAbstract* field, int32_t id) {
    if (id > 0) {
        int32_t k = id - kFirstLocalId;
        if (k < 0 || k >= localCount) {
            kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : get-id(%d) is out of range.", k);
            field->set(object, nullptr);
            return true;
        }
        Object* target = localObjects[static_cast<uint32_t>(k)];
        // The record refers to one that comes later in the stream. The field holds null until
        // resolveLocalObjectChain stores the real target.
        if (target == nullptr) {
            field->set(object, nullptr);
            return chainUnresolvedLocalObject(k, object, field, nullptr, 0);
        }
        storeLocal(object, field, nullptr, 0, k, target);
        return true;
    }
    field->set(object, nullptr);
    if (id == 0) return true;
    // Maps -1 to import 0 and -2 to import 1. Subtracting from -1 cannot overflow, even for the
    // lowest 32-bit id, which negating it would.
    const char* symbol = getImportSymbol(-1 - id);
    if (symbol == nullptr) {
        kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : import #%d is out of range.\n", -1 - id);
        return false;
    }
    database->appendUnsolvedSymbol(symbol, object, field);
    return true;
}

// Follows the same id rules as the single-field form, for one element. The array is not resized
// here, so the caller must have sized it to include index.
bool ChunkProcessor::resolveObjectField(Object* object, const ObjectArrayFieldAbstract* field, int32_t index,
                                        int32_t id) {
    if (id > 0) {
        int32_t k = id - kFirstLocalId;
        if (k < 0 || k >= localCount) {
            kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : get-id(%d) is out of range.", k);
            field->setByIndex(object, index, nullptr);
            return true;
        }
        Object* target = localObjects[static_cast<uint32_t>(k)];
        if (target == nullptr) {
            field->setByIndex(object, index, nullptr);
            return chainUnresolvedLocalObject(k, object, nullptr, field, index);
        }
        storeLocal(object, nullptr, field, index, k, target);
        return true;
    }
    field->setByIndex(object, index, nullptr);
    if (id == 0) return true;
    const char* symbol = getImportSymbol(-1 - id);
    if (symbol == nullptr) {
        kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : import #%d is out of range.\n", -1 - id);
        return false;
    }
    database->appendUnsolvedSymbol(symbol, object, field, index);
    return true;
}

// Checks the whole table before touching the queue, so the targets stored below are never null.
// The queued indices were range-checked when queued, which holds only while the table keeps its
// size. On failure the queue stays filled, and discardObjects empties it.
bool ChunkProcessor::resolveLocalObjectChain() {
    for (int32_t i = 0; i < localCount; ++i) {
        if (localObjects[static_cast<uint32_t>(i)] == nullptr) {
            kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : local object #%d missing.\n", i);
            return false;
        }
    }
    for (uint32_t i = 0; i < pending.size(); ++i) {
        const PendingReference& p = pending[i];
        Object* target = localObjects[static_cast<uint32_t>(p.localIndex)];
        if (p.element < 0) {
            storeLocal(p.holder, static_cast<const ObjectFieldAbstract*>(p.field), nullptr, 0, p.localIndex, target);
        } else {
            storeLocal(p.holder, nullptr, static_cast<const ObjectArrayFieldAbstract*>(p.field), p.element,
                       p.localIndex, target);
        }
    }
    pending.clear();
    return true;
}

// ---- writing ------------------------------------------------------------------------

bool ChunkProcessor::write(Stream* s, ObjectDatabase* db) {
    if (s == nullptr || db == nullptr) return false;
    stream = s;
    database = db;
    // Once writeOk turns false, the loops below stop and no further object or field hook is
    // called.
    writeOk = preWriting();
    int n = db->getNumObjects();
    for (int i = 0; writeOk && i < n; ++i) {
        Object* object = db->getObject(i);
        currentObject = object;
        // Called before any field of the object is written, so values it changes are the ones that
        // reach the stream.
        object->preSerialize();
        // The class number passed on is one above the database's, so class 0 is written as 1.
        writeOk = writeObjectBegin(db->getClassId(object->getClassObject()) + 1);
        // Fields go out from the object's own class first, then class by class up to the base.
        for (const ClassObject* c = object->getClassObject(); writeOk && c != nullptr; c = c->getSuperClass()) {
            for (FieldObject* f = c->getFieldList(); writeOk && f != nullptr; f = f->getNextField()) {
                currentField = f;
                writeOk = writeFieldBegin();
                if (!writeOk) break;
                switch (getFieldKind(f)) {
                case FIELD_PRIMITIVE:
                    writeOk = writePrimitiveValue();
                    break;
                case FIELD_OBJECT:
                    writeOk = writeObjectValue();
                    break;
                case FIELD_ARRAY:
                    writeOk = writePrimitiveArray();
                    break;
                case FIELD_OBJECT_ARRAY:
                    writeOk = writeObjectArray();
                    break;
                // Such a field still gets its begin and end calls, with no value between them.
                case FIELD_OTHER:
                    break;
                }
                writeOk = writeOk && writeFieldEnd();
            }
        }
        writeOk = writeOk && writeObjectEnd();
    }
    // postWriting stands first in the condition so that it also runs after a failed write.
    bool ok = postWriting() && writeOk;
    currentObject = nullptr;
    currentField = nullptr;
    stream = nullptr;
    database = nullptr;
    return ok;
}

}  // namespace pelorin
