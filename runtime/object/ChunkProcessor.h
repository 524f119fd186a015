// pelorin::ChunkProcessor: what every chunk format shares. The reading side
// keeps the table of local objects (one per object record), the export and
// import symbols and the references waiting for records not built yet; the
// writing side walks a database's objects and fields and leaves the bytes to
// the format (ChunkProcessorBinary).
#pragma once

#include <cstdint>

#include "runtime/object/Extensible.h"
#include "runtime/object/NonCopyable.h"
#include "runtime/object/String.h"

namespace pelorin {

class FieldObject;
class Object;
class ObjectArrayFieldAbstract;
class ObjectDatabase;
class ObjectFieldAbstract;
class PrimitiveOperator;
class Stream;

class ChunkProcessor : public NonCopyable {
public:
    struct SymbolEntry {
        String name;
        int32_t localIndex = 0;
    };

    // A reference to an object record that was not built yet when the
    // reference was read. It is stored through the field's own set (or
    // setByIndex) once the record is there, so the field checks the class and
    // counts a strong link; the holder's slot never holds anything but an
    // object or null meanwhile.
    struct PendingReference {
        Object* holder = nullptr;
        // An ObjectFieldAbstract when element is -1, else an
        // ObjectArrayFieldAbstract and the element's index.
        const FieldObject* field = nullptr;
        int32_t localIndex = 0;
        int32_t element = -1;
    };

    // How a field's values are stored, from the kind of its record.
    enum FieldKind : int32_t {
        FIELD_OTHER = 0,
        FIELD_PRIMITIVE = 1,
        FIELD_OBJECT = 2,
        FIELD_ARRAY = 3,
        FIELD_OBJECT_ARRAY = 4,
    };

    ChunkProcessor() = default;
    virtual ~ChunkProcessor();

    // Reads one chunk file into a new database, owned by the caller; null on
    // failure, after a report. After parseHeaderOnly the same database is
    // completed and returned (the stream argument is then not used).
    ObjectDatabase* parse(Stream* stream);
    // Reads up to the database name: a database with the meta strings and the
    // name, owned by the caller, or null. A following parse continues it; after
    // a failure here the following parse fails at once.
    ObjectDatabase* parseHeaderOnly(Stream* stream);
    // Writes the database as one chunk file. False when either is null, when
    // the database does not fit the format and when the stream did not take
    // the file; every failure but the first is reported.
    bool write(Stream* stream, ObjectDatabase* database);

    // The format's steps.
    virtual bool preParsing() = 0;
    virtual bool doParsing() = 0;
    virtual void postParsing() = 0;
    virtual void hintStreamSize(unsigned int size);
    virtual bool preWriting() = 0;
    // Writes what was assembled when every step before succeeded.
    virtual bool postWriting() = 0;
    virtual bool writeObjectBegin(int classNumber) = 0;
    virtual bool writeObjectEnd() = 0;
    virtual bool writeFieldBegin() = 0;
    virtual bool writeFieldEnd() = 0;
    virtual bool writePrimitiveValue() = 0;
    virtual bool writeObjectValue() = 0;
    virtual bool writePrimitiveArray() = 0;
    virtual bool writeObjectArray() = 0;

    // The local-object table: count empty entries. False when memory runs
    // out or count is negative.
    bool allocLocalObjectList(int32_t count);
    bool setLocalObject(int32_t index, Object* object);
    // Null, with a report, outside the table.
    Object* getLocalObject(int32_t index);
    int32_t getLocalCount() const { return localCount; }
    // Forgets the table; the objects stay with the database.
    void unlinkLocalObjectAll();

    bool appendExportSymbol(const char* name, int32_t localIndex);
    // Gives every export to the database; false, with a report, for one that
    // names no record.
    bool registExportList();
    bool appendImportSymbol(const char* name, int32_t number);
    // Null for a number outside the table.
    const char* getImportSymbol(int32_t number) const;
    int32_t getNumImportSymbols() const { return static_cast<int32_t>(imports.getSize()); }
    Object* getExternalObject(int32_t number);

    // 0 for null, else 10001 plus the object's index in the database.
    int getGlobalId(const Object* object) const;

    // Stores the reference that id names (Algorithms of the format): a record
    // built already, one still to come (kept pending), null, or an import of
    // the database. False when the file must be refused.
    bool resolveObjectField(Object* object, const ObjectFieldAbstract* field, int32_t id);
    bool resolveObjectField(Object* object, const ObjectArrayFieldAbstract* field, int32_t index, int32_t id);
    // Keeps a reference to record localIndex for resolveLocalObjectChain.
    bool chainUnresolvedLocalObject(int32_t localIndex, Object* holder, const ObjectFieldAbstract* field,
                                    const ObjectArrayFieldAbstract* arrayField, int32_t element);
    // Fails, with a report, when a record was left without an object;
    // otherwise stores every pending reference.
    bool resolveLocalObjectChain();

    static FieldKind getFieldKind(const FieldObject* field);

protected:
    // A failed parse: every reference field of every object built is
    // cleared, so that objects that refer to each other strongly still go
    // when the database lets them go.
    void discardObjects();
    // Stores target in the field after checking its class; a wrong class is
    // reported and leaves null.
    void storeLocal(Object* holder, const ObjectFieldAbstract* field, const ObjectArrayFieldAbstract* arrayField,
                    int32_t element, int32_t localIndex, Object* target);

    Stream* stream = nullptr;
    ObjectDatabase* database = nullptr;
    PrimitiveOperator* op = nullptr;
    Object* currentObject = nullptr;
    FieldObject* currentField = nullptr;
    bool headerOnly = false;
    bool headerParsed = false;
    bool headerFailed = false;
    // Writing: false once a step failed; postWriting then writes nothing.
    bool writeOk = true;
    Extensible<Object*> localObjects;
    int32_t localCount = 0;
    Extensible<SymbolEntry> exports;
    Extensible<String> imports;
    // The references to records still to come, in the order they were read,
    // in blocks of a fixed size: a big file's list is never copied to grow,
    // nor reserved to twice its length, and a small file's list does not
    // hold a block mostly unused.
    class PendingList {
    public:
        PendingList() = default;
        ~PendingList() { clear(); }
        PendingList(const PendingList&) = delete;
        PendingList& operator=(const PendingList&) = delete;

        bool append(const PendingReference& reference);
        uint32_t size() const { return count; }
        const PendingReference& operator[](uint32_t i) const { return blocks[i / kBlock][i % kBlock]; }
        void clear();

    private:
        static constexpr uint32_t kBlock = 1024;
        Extensible<PendingReference*> blocks;
        uint32_t count = 0;
    };
    PendingList pending;
};

}  // namespace pelorin
