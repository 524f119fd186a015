// pelorin::ChunkProcessorBinary: the binary chunk file, read and written.
//
// A file is a 16-byte header (magic "PELX" little-endian or "XLEP"
// big-endian, version 1, flags 0, body length, CRC-32/BZIP2 of the body)
// and a body in the file's byte order: meta strings, database name, library
// table, class table (classes and their fields by name, with flags and
// storage sizes), export table, import table, object count, object records
// (class number, byte size, field values class by class up the stored parent
// chain), then zero bytes up to a multiple of 32.
//
// Everything a file says is checked before it is used: counts against the
// bytes the source can still deliver, numbers against their tables, and each
// object record is read whole (its byte size) before its fields, which are
// then read from that record alone; a field stored with a byte count is read
// from exactly those bytes. Memory taken for a file is bounded by the bytes
// that really arrive.
#pragma once

#include <cstdint>

#include "runtime/object/ChunkProcessor.h"
#include "runtime/object/Extensible.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/String.h"

namespace pelorin {

class ClassObject;
class FieldObject;
class PrimitiveOperatorBinary;

// CRC-32/BZIP2: polynomial 0x04C11DB7, not reflected, initial value and final
// exclusive-or 0xFFFFFFFF. "123456789" gives 0xFC891918.
uint32_t calc_crc(const void* data, uint32_t size);

class ChunkProcessorBinary : public ChunkProcessor {
public:
    struct ClassTag {
        // The running class of that name, or null.
        const ClassObject* classObject;
        int32_t firstField;
        int32_t fieldCount;
        // Class-tag index of the stored parent; 0 for none.
        int32_t parent;
    };
    struct FieldTag {
        // The running field of that name in the running class, or null.
        const FieldObject* field;
        // The storage size the file records.
        uint32_t size;
        FieldKind kind;
    };

    // The 32-bit numbers that "PELX" and "XLEP" make read little-endian.
    static constexpr uint32_t kMagic = 0x584C4550u;
    static constexpr uint32_t kMagicSwapped = 0x50454C58u;
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kAlignment = 32;
    // Object ids: 0 null, 10001 + i record i, -1 - n import n; 16 bits.
    static constexpr int32_t kFirstObjectId = 10001;
    static constexpr int32_t kMaxObjects = 32767 - kFirstObjectId + 1;
    static constexpr int32_t kMaxClasses = 32767;
    static constexpr int32_t kMaxImports = 32768;
    // Files of this many objects or more are built in the database's arena.
    static constexpr int32_t kArenaObjects = 256;

    // byteOrder steers writing only: 0 the machine's own (little-endian),
    // 1 little-endian, 2 big-endian. Reading follows each file's magic.
    explicit ChunkProcessorBinary(int32_t byteOrder = 0);
    ~ChunkProcessorBinary() override;

    static bool isMagicNumber(uint32_t value);

    bool preParsing() override;
    bool doParsing() override;
    void postParsing() override;
    bool preWriting() override;
    bool postWriting() override;
    bool writeObjectBegin(int classNumber) override;
    bool writeObjectEnd() override;
    bool writeFieldBegin() override;
    bool writeFieldEnd() override;
    bool writePrimitiveValue() override;
    bool writeObjectValue() override;
    bool writePrimitiveArray() override;
    bool writeObjectArray() override;

    bool processHeader();
    bool buildObjects();
    bool processField(Object* object, int32_t classTag);
    bool addClassTag(int32_t index, const ClassObject* record, int32_t parent);
    bool addFieldToClassTag(int32_t index, const FieldObject* field, uint32_t size);

    int32_t getByteOrder() const { return byteOrder; }

    // Check each library of a file against the running one.
    static bool _verifyClass;
    // Read the body into memory first and check its CRC.
    static bool _verifyCRC;
    // A field whose stored size differs from the running one fails the load
    // (otherwise a warning).
    static bool _strictFieldSize;

private:
    PrimitiveOperatorBinary* binary() const;
    // "ChunkProcessor : broken <what>." when the operator failed.
    bool broken(const char* what) const;
    bool brokenObject(int32_t index) const;
    // Reads n bytes of stream into buffer, growing it with what arrives when
    // the stream cannot tell how much it holds. False when they are not all
    // there.
    bool readBlock(Stream* from, Extensible<unsigned char>& buffer, uint32_t n);
    bool readLibraries();
    bool readClasses();
    bool readSymbols();
    // The value of one stored field from the operator's source.
    bool readValue(Object* object, const FieldTag& tag, int32_t recordIndex);
    // Passes over n bytes of the record.
    bool skipBytes(uint32_t n);
    bool writeId(const Object* target);
    bool checkWrite(const char* what, const char* name);

    int32_t byteOrder;
    Extensible<ClassTag> classTags;
    Extensible<FieldTag> fieldTags;
    // The body, when read into memory for its CRC.
    bool bodyInMemory = false;
    MemoryStream bodyStream;
    Extensible<unsigned char> bodyBuffer;
    // The object record being read and the counted field inside it.
    Extensible<unsigned char> recordBuffer;
    const unsigned char* recordData = nullptr;
    MemoryStream recordStream;
    MemoryStream fieldStream;
    String scratch;
    int32_t currentRecord = 0;
    int32_t headerSizeAt = 0;
    int32_t objectSizeAt = 0;
    int32_t fieldSizeAt = -1;
};

}  // namespace pelorin
