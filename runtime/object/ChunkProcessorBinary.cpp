/*
 * Reads and writes an object database in binary form: a header with length and checksum, then meta
 * strings, name, library, class and symbol tables, then object records. Reading goes through
 * preParsing, doParsing and postParsing; the class table fills classTags and fieldTags, which
 * guide processField and readValue while op is switched between the file, one record and one
 * value. Writing gathers the file in op's output from preWriting on; object and field steps leave
 * a zero for a length and patch it afterwards, and postWriting completes the header and passes
 * everything to the stream. Failures are marked on op and reported by broken or checkWrite.
 */
#include "runtime/object/ChunkProcessorBinary.h"

#include <array>
#include <cstring>

#include "runtime/object/ArrayField.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/FieldObject.h"
#include "runtime/object/LibraryBase.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectArrayField.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/ObjectField.h"
#include "runtime/object/ObjectSystem.h"
#include "runtime/object/PrimitiveField.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/Stream.h"
#include "runtime/platform/Arena.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

// When false, readLibraries reads past the library table without looking anything up, and the
// database gets no library or version from it.
bool ChunkProcessorBinary::_verifyClass = false;
// Besides comparing the checksum, this decides whether the body is held in memory, and so whether
// buildObjects can pass over a record whose class is not available.
bool ChunkProcessorBinary::_verifyCRC = false;
// When true, a field whose stored size differs from the running class's size ends the parse; when
// false the difference is only a warning and the size from the file is kept in the tag.
bool ChunkProcessorBinary::_strictFieldSize = true;

namespace {

// Each entry is the remainder of one byte placed in the top eight bits and shifted out to the
// left. Entry 1 starts as 0x01000000, reaches 0x80000000 after seven shifts, and the eighth drops
// that bit and leaves 0x04C11DB7.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i << 24;
        for (int k = 0; k < 8; ++k) v = (v & 0x80000000u) != 0 ? (v << 1) ^ 0x04C11DB7u : v << 1;
        t[i] = v;
    }
    return t;
}

constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

// Blocks whose size the source cannot vouch for are taken in pieces of this
// many bytes, so a lying length costs memory only for bytes that came.
constexpr uint32_t kPiece = 64 * 1024;

// Smallest object record: class number and byte size.
constexpr int64_t kMinRecordBytes = 6;

// The result goes straight to %s in reports, so a null class or a null name becomes an empty
// string.
const char* nameOf(const ClassObject* c) { return c != nullptr && c->getClassName() != nullptr ? c->getClassName() : ""; }

const char* nameOf(const FieldObject* f) { return f != nullptr && f->getFieldName() != nullptr ? f->getFieldName() : ""; }

uint32_t remainingOf(const MemoryStream& s) { return s.getReadLength() - s.getReadPosition(); }

}  // namespace

// Works from the top bit down, one byte per step, starting from all ones and inverting at the end.
// Reader and writer must both use it over the same bytes. For size 0 the data pointer is not read
// and the result is 0.
uint32_t calc_crc(const void* data, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t v = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < size; ++i) v = (v << 8) ^ kCrcTable[((v >> 24) ^ p[i]) & 0xFFu];
    return v ^ 0xFFFFFFFFu;
}

ChunkProcessorBinary::ChunkProcessorBinary(int32_t order) : byteOrder(order) {}

// A parse that stopped after the header, or a write that never reached postWriting, can leave op
// allocated; postParsing releases it. The call made here runs this class's version, since a
// destructor does not dispatch to a derived one.
ChunkProcessorBinary::~ChunkProcessorBinary() { postParsing(); }

// Accepts the number in both byte orders, because the order of its bytes is what tells preParsing
// how the rest of the file is stored.
bool ChunkProcessorBinary::isMagicNumber(uint32_t value) { return value == kMagic || value == kMagicSwapped; }

// The cast is valid because preParsing and preWriting, which create op here, make only the
// little-endian or big-endian binary operator. It needs op to be set.
PrimitiveOperatorBinary* ChunkProcessorBinary::binary() const { return static_cast<PrimitiveOperatorBinary*>(op); }

// True means failure, so callers write "if (broken(...)) return false". Values read since the last
// check may be meaningless until this has returned false.
bool ChunkProcessorBinary::broken(const char* what) const {
    if (!op->failed()) return false;
    kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : broken %s.\n", what);
    return true;
}

// Returns false in every case, so that a caller can report and fail in a single return statement
// or assignment.
bool ChunkProcessorBinary::brokenObject(int32_t index) const {
    kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : broken object #%d.\n", index);
    return false;
}

// Replaces the buffer's content with exactly n bytes, or returns false. A source that knows how
// much it has left is asked first, so an impossible length is refused before memory is reserved; a
// negative remaining size means it cannot tell.
bool ChunkProcessorBinary::readBlock(Stream* from, Extensible<unsigned char>& buffer, uint32_t n) {
    buffer.setSize(0);
    if (n == 0) return true;
    int64_t left = from->getRemainingSize();
    if (left >= 0 && static_cast<int64_t>(n) > left) return false;
    // One allocation is enough when the source has confirmed the length or when n is at most one
    // piece.
    if (left >= 0 || n <= kPiece) {
        // Exactly n: a body held for its checksum costs the file's size, no more.
        if (!buffer.setReserve(n) || !buffer.setSize(n)) return false;
        return from->read(buffer.getPtr(0), n) == n;
    }
    // With an unknown remaining size the buffer grows only as data arrives. For n = 150000 the
    // pieces are 65536, 65536 and 18928 bytes; a short piece cuts the buffer back to what came and
    // fails.
    uint32_t got = 0;
    while (got < n) {
        uint32_t want = n - got < kPiece ? n - got : kPiece;
        if (!buffer.setSize(got + want)) return false;
        uint32_t r = from->read(buffer.getPtr(got), want);
        got += r;
        if (r < want) {
            buffer.setSize(got);
            return false;
        }
    }
    return true;
}

// ---- reading ----------------------------------------------------------------------

bool ChunkProcessorBinary::preParsing() {
    // Drops the operator and buffers of an earlier run, so that the new operator does not leak the
    // old one and no tag of another file survives.
    postParsing();
    // Zeroed first, so a stream shorter than four bytes still gives a defined number to compare.
    uint8_t b[4] = {0, 0, 0, 0};
    stream->read(b, 4);
    // Put together by shifts, so the result does not depend on the machine's own byte order: bytes
    // 78 56 34 12 give 0x12345678 everywhere. A match with kMagic then means a little-endian file,
    // a match with kMagicSwapped a big-endian one.
    uint32_t magic = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    if (magic == kMagic) {
        op = new PrimitiveOperatorLE();
    } else if (magic == kMagicSwapped) {
        op = new PrimitiveOperatorBE();
    } else {
        kiv::Platform::diagnosis(kiv::ERROR, "Invalid magic-number 0x%08x.\nThis stream is not acceptable.", magic);
        return false;
    }
    if (op == nullptr) return false;
    op->setSource(stream);
    return true;
}

bool ChunkProcessorBinary::doParsing() {
    if (op == nullptr) return false;
    if (!processHeader()) return false;
    // Here op and its source stay where they are, just behind the database name, and a later full
    // parse goes on from that position.
    if (headerOnly) return true;
    return buildObjects();
}

// Can be called at any time and more than once: preParsing and the destructor both use it. The
// streams let go of their memory before bodyBuffer is emptied, so none is left pointing into it.
void ChunkProcessorBinary::postParsing() {
    if (op != nullptr) {
        op->setSource(nullptr);
        delete op;
        op = nullptr;
    }
    bodyInMemory = false;
    bodyStream.initializeReadBuffer(nullptr, 0);
    recordStream.initializeReadBuffer(nullptr, 0);
    fieldStream.initializeReadBuffer(nullptr, 0);
    recordData = nullptr;
    bodyBuffer.setSize(0);
    classTags.setSize(0);
    fieldTags.setSize(0);
}

// On the second pass after a header-only parse headerParsed is set, and the fixed header, meta
// strings and name are skipped, as op already stands at the library table.
bool ChunkProcessorBinary::processHeader() {
    if (!headerParsed) {
        int16_t version = 0;
        int16_t flags = 0;
        uint32_t length = 0;
        uint32_t checksum = 0;
        *op >> version;
        *op >> flags;
        *op >> length;
        *op >> checksum;
        if (broken("header")) return false;
        // The length is checked by reading that many bytes, and the checksum covers all of them,
        // padding included. A length of 0 passes only with a checksum of 0, and the read of the
        // meta strings then fails for lack of data.
        if (_verifyCRC) {
            // A body shorter than its length cannot match its checksum.
            if (!readBlock(stream, bodyBuffer, length) || calc_crc(bodyBuffer.getPtr(0), length) != checksum) {
                kiv::Platform::diagnosis(kiv::ERROR, "Broken CRC");
                return false;
            }
            bodyStream.initializeReadBuffer(bodyBuffer.getPtr(0), length);
            bodyInMemory = true;
            // From here on everything is read from the copy in memory; without the checksum op
            // keeps reading the caller's stream directly.
            op->setSource(&bodyStream);
        }
        // Each meta string follows its own index, and index 0 ends the list. The range check has
        // to come before the index is used to pick the database's string.
        for (;;) {
            int8_t index = 0;
            *op >> index;
            if (broken("meta strings")) return false;
            if (index == 0) break;
            if (index < ObjectDatabase::METAINFO_COPYRIGHT || index >= ObjectDatabase::METAINFO_COUNT) {
                kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : meta string #%d is out of range.\n", index);
                return false;
            }
            binary()->readRawString(scratch, false);
            if (broken("meta strings")) return false;
            database->getMetaInfo(static_cast<ObjectDatabase::METAINFO>(index)).set(scratch.getText());
        }
        // Straight into the name: a null name (count 0) stays size 0 and is
        // written back as null.
        binary()->readRawString(database->getName(), true);
        if (broken("database name")) return false;
        if (headerOnly) return true;
    }
    return readLibraries() && readClasses() && readSymbols();
}

// Each entry is a name and a version, and an empty name ends the table. The version has to be read
// before the _verifyClass test, or the next name would start in the wrong place.
bool ChunkProcessorBinary::readLibraries() {
    for (;;) {
        int n = binary()->readRawString(scratch, true);
        if (broken("library table")) return false;
        if (n == 0) return true;
        int32_t version = 0;
        *op >> version;
        if (broken("library table")) return false;
        if (!_verifyClass) continue;
        ObjectSystem* system = Object::getObjectSystem();
        LibraryBase* library = system != nullptr ? system->getLibraryByName(scratch.getText()) : nullptr;
        if (library == nullptr) {
            kiv::Platform::diagnosis(kiv::ERROR, "library not found <%s> \n", scratch.getText());
            return false;
        }
        if (!library->testVersion(version)) {
            kiv::Platform::diagnosis(kiv::ERROR, "library <%s> rejects version %d \n", scratch.getText(), version);
            return false;
        }
        database->addLibrary(library);
        // processField later hands this version to postDeserialize, so an object learns which
        // version of its library wrote the file.
        database->setLocalLibraryVersion(library, version);
    }
}

// Class numbers are positions in classTags, so a tag is accepted only at the next free index. Its
// fields start at the current end of fieldTags and must all be added before the next class, since
// a tag knows only a first index and a count.
bool ChunkProcessorBinary::addClassTag(int32_t index, const ClassObject* record, int32_t parent) {
    if (index != static_cast<int32_t>(classTags.getSize())) return false;
    ClassTag tag{record, static_cast<int32_t>(fieldTags.getSize()), 0, parent};
    return classTags.append(tag);
}

// Entry 0 stands for "no class" and cannot take fields. The limit on fieldTags keeps its positions
// within int32_t, and the field's kind is settled here so that readValue need not work it out for
// every object.
bool ChunkProcessorBinary::addFieldToClassTag(int32_t index, const FieldObject* field, uint32_t size) {
    if (index <= 0 || static_cast<uint32_t>(index) >= classTags.getSize()) return false;
    if (fieldTags.getSize() >= static_cast<uint32_t>(INT32_MAX)) return false;
    FieldTag tag{field, size, field != nullptr ? getFieldKind(field) : FIELD_OTHER};
    if (!fieldTags.append(tag)) return false;
    ++classTags[static_cast<uint32_t>(index)].fieldCount;
    return true;
}

// Turns the stored class table into tags the record reader can follow. Missing optional classes
// and fields still get an entry with a null pointer, because class numbers and the layout of the
// records follow the file's table and not the running classes.
bool ChunkProcessorBinary::readClasses() {
    classTags.setSize(0);
    fieldTags.setSize(0);
    // Takes number 0, so the file's classes count from 1 and a parent of 0 means no parent.
    if (!addClassTag(0, nullptr, 0)) return false;
    ObjectSystem* system = Object::getObjectSystem();
    // Kept apart from scratch, which the field names overwrite while a report on a missing field
    // may still need the class name.
    String className;
    for (int32_t n = 1;; ++n) {
        int len = binary()->readRawString(className, true);
        if (broken("class table")) return false;
        if (len == 0) return true;
        if (n > kMaxClasses) {
            kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : more than %d classes.\n", kMaxClasses);
            return false;
        }
        const ClassObject* record = system != nullptr ? system->getClassByName(className.getText()) : nullptr;
        int8_t flags = 0;
        int16_t parent = 0;
        *op >> flags;
        *op >> parent;
        if (broken("class table")) return false;
        // Bit 0 marks the class as required; without the bit an unknown class is accepted here and
        // has a null record.
        if (record == nullptr && (flags & 1) != 0) {
            kiv::Platform::diagnosis(kiv::ERROR, "missing required class [%s].\n", className.getText());
            return false;
        }
        // A parent must have a smaller number than its child: class 3 may name 0, 1 or 2. This
        // rules out loops, which processField relies on when it follows parents.
        if (parent < 0 || parent >= n) {
            kiv::Platform::diagnosis(kiv::ERROR, "class dependency has a probrem.");
            return false;
        }
        const ClassObject* parentRecord = classTags[static_cast<uint32_t>(parent)].classObject;
        // The hierarchy can be compared only when both classes exist in the running program; if
        // either is missing, the test is left out.
        if (parentRecord != nullptr && record != nullptr && !record->isSubClassOf(parentRecord)) {
            kiv::Platform::diagnosis(kiv::ERROR, "class hierarchy not match between [%s] and [%s].\n", nameOf(record),
                                     nameOf(parentRecord));
            return false;
        }
        if (!addClassTag(n, record, parent)) return false;
        for (;;) {
            len = binary()->readRawString(scratch, true);
            if (broken("class table")) return false;
            if (len == 0) break;
            const FieldObject* field = record != nullptr ? record->getFieldByName(scratch.getText()) : nullptr;
            int8_t fieldFlags = 0;
            int16_t size = 0;
            *op >> fieldFlags;
            *op >> size;
            if (broken("class table")) return false;
            if (field != nullptr && field->getStorageSize() != size) {
                const ClassObject* fieldClass = field->getClassObject();
                kiv::Platform::diagnosis(_strictFieldSize ? kiv::ERROR : kiv::WARNING,
                                         "in class [%s] : storage size not match.\nfield [%s] : %d != %d.\n",
                                         nameOf(record), nameOf(fieldClass), field->getStorageSize(), size);
                if (_strictFieldSize) return false;
            }
            if (field == nullptr && (fieldFlags & 1) != 0) {
                kiv::Platform::diagnosis(kiv::ERROR, "in class [%s] : required field [%s] missing.\n",
                                         record != nullptr ? nameOf(record) : className.getText(), scratch.getText());
                return false;
            }
            // A negative size becomes one that no record holds: skipping the
            // value of an unknown field then fails.
            if (!addFieldToClassTag(n, field, static_cast<uint32_t>(static_cast<int32_t>(size)))) return false;
        }
    }
}

// Reads exports and then imports, each list ended by an empty name. An export id is turned into a
// record index by taking off kFirstObjectId, so the first object's id becomes index 0. Imports are
// numbered from 0 in file order, the numbers that writeId turns into negative ids.
bool ChunkProcessorBinary::readSymbols() {
    for (;;) {
        int n = binary()->readRawString(scratch, true);
        if (broken("export table")) return false;
        if (n == 0) break;
        int16_t id = 0;
        *op >> id;
        if (broken("export table")) return false;
        if (!appendExportSymbol(scratch.getText(), id - kFirstObjectId)) return false;
    }
    for (int32_t number = 0;; ++number) {
        int n = binary()->readRawString(scratch, true);
        if (broken("import table")) return false;
        if (n == 0) return true;
        if (number >= kMaxImports) {
            kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : more than %d imports.\n", kMaxImports);
            return false;
        }
        if (!appendImportSymbol(scratch.getText(), number)) return false;
    }
}

// Each record is created, entered in the local table and the database, and filled before the next
// is read. References to later records wait until the loop is over. An error returns at once and
// leaves the objects built so far to the caller.
bool ChunkProcessorBinary::buildObjects() {
    int16_t count = 0;
    *op >> count;
    if (broken("object count")) return false;
    // Either the caller's stream or bodyStream. It is kept because op is pointed at each record in
    // turn and must come back here.
    Stream* source = op->getSource();
    int64_t left = source->getRemainingSize();
    // Each record takes at least 6 bytes, so 10 objects need 60. The product is 64-bit and the
    // test comes before the table is sized; a source that cannot tell its remaining size is not
    // tested.
    if (count < 0 || (left >= 0 && count * kMinRecordBytes > left)) {
        kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : object count %d does not fit the data.\n", count);
        return false;
    }
    if (!allocLocalObjectList(count)) return false;
    database->reserveObjects(database->getNumObjects() + count);
    // The objects of a big file, and what their fields hold, come from the
    // database's arena: a few chunks instead of blocks by the thousand, and
    // objects that lie in increasing order for the database's lookups. A
    // small file is not worth a chunk.
    kiv::Arena* arena = count >= kArenaObjects ? database->getArena() : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        int16_t classNumber = 0;
        int32_t size = 0;
        *op >> classNumber;
        *op >> size;
        if (op->failed() || size < 0) return brokenObject(i);
        if (classNumber < 0 || static_cast<uint32_t>(classNumber) >= classTags.getSize()) {
            kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : object #%d names no class (%d).\n", i, classNumber);
            return false;
        }
        auto bytes = static_cast<uint32_t>(size);
        const ClassObject* record = classTags[static_cast<uint32_t>(classNumber)].classObject;
        Object* object = nullptr;
        if (record != nullptr) {
            kiv::Arena::Scope scope(arena);
            object = record->_create();
        }
        if (object == nullptr) {
            // A record no running class can take is passed over; only a body
            // in memory can pass over bytes.
            if (!bodyInMemory) return false;
            if (bodyStream.skip(bytes) != bytes) return brokenObject(i);
            continue;
        }
        if (bodyInMemory) {
            // The record is used in place inside bodyBuffer. The source moves past it before its
            // fields are read, so the next record starts at the right byte even when the fields
            // use fewer bytes than the record has.
            uint32_t at = bodyStream.getReadPosition();
            if (bytes > remainingOf(bodyStream)) {
                object->unlink();
                return brokenObject(i);
            }
            recordData = bodyBuffer.getPtr(0) + at;
            bodyStream.skip(bytes);
        } else {
            if (!readBlock(source, recordBuffer, bytes)) {
                object->unlink();
                return brokenObject(i);
            }
            recordData = recordBuffer.getPtr(0);
        }
        recordStream.initializeReadBuffer(recordData, bytes);
        currentRecord = i;
        // The table entry must exist before the fields are read, so that a reference from the
        // object to itself finds it.
        if (!setLocalObject(i, object)) {
            object->unlink();
            return false;
        }
        if (!database->addObjectOne(object)) {
            // The table must not keep a pointer to the object, which the unlink below may destroy.
            localObjects[static_cast<uint32_t>(i)] = nullptr;
            object->unlink();
            kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : no memory for object #%d.\n", i);
            return false;
        }
        // Gives up the reference held since creation; the database's own keeps the object alive
        // from here on, which is why it can still be filled below.
        object->unlink();
        // With the record as its source, a field cannot read into the next record, whatever its
        // count says.
        op->setSource(&recordStream);
        bool ok;
        {
            kiv::Arena::Scope scope(arena);
            ok = processField(object, classNumber);
        }
        op->setSource(source);
        if (!ok) return false;
    }
    // Both steps need the full table: a pending reference may point to any record, and an export
    // names one by its index.
    return resolveLocalObjectChain() && registExportList();
}

bool ChunkProcessorBinary::skipBytes(uint32_t n) { return recordStream.skip(n) == n; }

// Reads the values in the order the file's table gives them: the object's own class first, then
// its parents. For class 3 with parent 1 that is the fields of 3, then those of 1. A parent
// unknown to the running program ends the walk.
bool ChunkProcessorBinary::processField(Object* object, int32_t tagIndex) {
    const int32_t recordIndex = currentRecord;
    // Parents come earlier in the table, so the walk ends.
    for (int32_t t = tagIndex; t > 0 && static_cast<uint32_t>(t) < classTags.getSize();) {
        const ClassTag tag = classTags[static_cast<uint32_t>(t)];
        if (tag.classObject == nullptr) break;
        for (int32_t j = 0; j < tag.fieldCount; ++j) {
            const FieldTag field = fieldTags[static_cast<uint32_t>(tag.firstField + j)];
            if (!readValue(object, field, recordIndex)) return false;
        }
        t = tag.parent;
    }
    const ClassObject* record = object->getClassObject();
    int version = database->getLocalLibraryVersion(record->getLibrary());
    // Runs after the object's own and inherited fields are read, but before
    // resolveLocalObjectChain. A reference to a later record is therefore not stored yet when the
    // object gets this call.
    if (!object->postDeserialize(version)) {
        kiv::Platform::diagnosis(kiv::ERROR, "postDeserialize rejected by %s.\n", nameOf(record));
        return false;
    }
    return true;
}

// A size of 0 in the tag means that the value carries its own int32 byte count, as writeFieldBegin
// stores it; any other size is the value's fixed length.
bool ChunkProcessorBinary::readValue(Object* object, const FieldTag& tag, int32_t recordIndex) {
    // Every value is read from the record's own bytes (recordStream); a value
    // stored with a byte count from exactly those bytes (fieldStream).
    bool counted = tag.size == 0;
    uint32_t bytes = tag.size;
    if (counted) {
        int32_t n = 0;
        *op >> n;
        if (op->failed() || n < 0 || static_cast<uint32_t>(n) > remainingOf(recordStream))
            return brokenObject(recordIndex);
        bytes = static_cast<uint32_t>(n);
        // The count is already consumed, so the position is that of the first value byte. If the
        // count was at 4 and says 6, fieldStream covers bytes 8 to 13 and recordStream goes on at
        // 14, however much of the value the field reads.
        fieldStream.initializeReadBuffer(recordData + recordStream.getReadPosition(), bytes);
        recordStream.skip(bytes);
        op->setSource(&fieldStream);
    }
    bool ok = true;
    // A counted value needs nothing more, because recordStream has already moved past it.
    if (tag.field == nullptr) {
        // A field the running class lacks: its bytes are passed over.
        if (!counted && !skipBytes(bytes)) ok = brokenObject(recordIndex);
    } else {
        switch (tag.kind) {
        case FIELD_PRIMITIVE:
            if (!static_cast<const PrimitiveFieldAbstract*>(tag.field)->restore(object, *op)) {
                kiv::Platform::diagnosis(kiv::WARNING, "failed restoring from binary");
                ok = false;
            }
            break;
        case FIELD_OBJECT: {
            int16_t id = 0;
            *op >> id;
            if (op->failed()) {
                ok = brokenObject(recordIndex);
                break;
            }
            ok = resolveObjectField(object, static_cast<const ObjectFieldAbstract*>(tag.field), id);
            break;
        }
        case FIELD_ARRAY:
            // The field reads its count and elements itself, refusing a count
            // the value's bytes cannot hold before it sizes the array.
            if (!static_cast<const ArrayFieldAbstract*>(tag.field)
                     ->restoreArray(object, *op, counted ? static_cast<int64_t>(bytes) : -1)) {
                kiv::Platform::diagnosis(kiv::WARNING, "failed restoring from text");
                ok = false;
            }
            break;
        case FIELD_OBJECT_ARRAY: {
            const auto* field = static_cast<const ObjectArrayFieldAbstract*>(tag.field);
            int32_t n = 0;
            *op >> n;
            int64_t left = op->getSource()->getRemainingSize();
            // Each element is a 2-byte id, so 6 elements need 12 bytes and are refused when 10 are
            // left. This comes before setArraySize, so a false count does not cause a large
            // allocation.
            if (op->failed() || n < 0 || (left >= 0 && int64_t(n) * 2 > left)) {
                ok = brokenObject(recordIndex);
                break;
            }
            field->setArraySize(object, n);
            // setArraySize's outcome is checked by asking for the size again; going on with a
            // smaller array would store elements out of its range.
            if (field->getArraySize(object) != n) {
                kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : no memory for %d elements.\n", n);
                ok = false;
                break;
            }
            for (int i = 0; ok && i < n; ++i) {
                int16_t id = 0;
                *op >> id;
                if (op->failed()) {
                    ok = brokenObject(recordIndex);
                    break;
                }
                ok = resolveObjectField(object, field, i, id);
            }
            break;
        }
        case FIELD_OTHER:
            break;
        }
    }
    // Must also happen after a failure inside the switch, and the early return above is allowed
    // only because op has not been switched yet at that point.
    if (counted) op->setSource(&recordStream);
    return ok;
}

// ---- writing ------------------------------------------------------------------------

bool ChunkProcessorBinary::checkWrite(const char* what, const char* name) {
    if (!op->failed()) return true;
    kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : %s [%s] cannot be written.\n", what,
                             name != nullptr ? name : "(null)");
    return false;
}

// Writes everything before the first object record: header, meta strings, name, the tables and the
// object count. The order must match processHeader and buildObjects exactly, because the file
// holds no markers between the parts.
bool ChunkProcessorBinary::preWriting() {
    delete op;
    op = nullptr;
    if (byteOrder == 2) {
        op = new PrimitiveOperatorBE();
    } else {
        op = new PrimitiveOperatorLE();
    }
    if (op == nullptr) return false;
    const ObjectDatabase& db = *database;
    // Ids are int16_t and object ids start at 10001 (see getGlobalId), so the highest id, 32767,
    // belongs to index 22766. A larger index would wrap when cast and name something else.
    if (db.getNumObjects() > kMaxObjects) {
        kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : %d objects do not fit 16-bit ids (%d at most).\n",
                                 db.getNumObjects(), kMaxObjects);
        return false;
    }
    if (db.getNumClasses() > kMaxClasses || db.getNumImportSymbols() > kMaxImports) {
        kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : %d classes and %d imports do not fit 16-bit numbers.\n",
                                 db.getNumClasses(), db.getNumImportSymbols());
        return false;
    }
    PrimitiveOperatorBinary& o = *binary();
    // Goes through the operator like any other value, so its bytes come out in the chosen order,
    // and preParsing recognises the order from them.
    o << kMagic;
    o << static_cast<int16_t>(1);
    o << static_cast<int16_t>(0);
    // Stands at byte 8, after 4 bytes of magic number and two 2-byte values. The length and the
    // checksum behind it are written as 0 and filled in by postWriting once the body is complete.
    headerSizeAt = static_cast<int32_t>(o.getOutput().getSize());
    o << int32_t{0};
    o << uint32_t{0};
    for (int i = ObjectDatabase::METAINFO_COPYRIGHT; i < ObjectDatabase::METAINFO_COUNT; ++i) {
        const String& meta = db.getMetaInfo(static_cast<ObjectDatabase::METAINFO>(i));
        // A size of 1 is the terminator alone, so null and empty strings are left out, and the
        // reader leaves their entries untouched.
        if (meta.getSize() <= 1) continue;
        o << static_cast<int8_t>(i);
        o.writeRawString(meta.getPtr(0), false);
        if (!checkWrite("meta string", ObjectDatabase::_metaStringTable[i])) return false;
    }
    o << static_cast<int8_t>(0);
    o.writeRawString(db.getName().getSize() != 0 ? db.getName().getText() : nullptr, true);
    if (!checkWrite("database name", db.getName().getText())) return false;
    for (int i = 0; i < db.getNumLibraries(); ++i) {
        const LibraryBase* library = db.getLibrary(i);
        // A null is written as the count 0 that ends a table, so a missing name is marked as a
        // failure before it can be taken for the end.
        const char* name = library->getLibraryName();
        // A null name would end the table early.
        if (name == nullptr) o.setFailed();
        o.writeRawString(name, true);
        if (!checkWrite("library name", name)) return false;
        o << library->getVersion();
    }
    o.writeRawString(nullptr, true);
    for (int i = 0; i < db.getNumClasses(); ++i) {
        const ClassObject* c = db.getClassObject(i);
        const char* name = c->getClassName();
        if (name == nullptr) o.setFailed();
        o.writeRawString(name, true);
        if (!checkWrite("class name", name)) return false;
        o << static_cast<int8_t>(1);
        const ClassObject* super = c->getSuperClass();
        // Shifted by one because 0 means no parent: the class at index 0 in the database is number
        // 1 in the file.
        o << static_cast<int16_t>(super != nullptr ? db.getClassId(super) + 1 : 0);
        for (const FieldObject* f = c->getFieldList(); f != nullptr; f = f->getNextField()) {
            const char* fieldName = f->getFieldName();
            int size = f->getStorageSize();
            // The size is stored as int16_t, so anything outside 0 to 32767 would change in the
            // cast. Size 0 is kept, as it tells the reader that each value has its own byte count.
            if (fieldName == nullptr || size < 0 || size > 32767) o.setFailed();
            o.writeRawString(fieldName, true);
            if (!checkWrite("field", fieldName)) return false;
            o << static_cast<int8_t>(f->getFieldRequirement());
            o << static_cast<int16_t>(size);
        }
        o.writeRawString(nullptr, true);
    }
    o.writeRawString(nullptr, true);
    for (int i = 0; i < db.getNumExportSymbols(); ++i) {
        const char* name = db.getExportSymbol(i);
        o.writeRawString(name, true);
        if (!checkWrite("export name", name)) return false;
        o << static_cast<int16_t>(getGlobalId(db.getExportObject(i)));
    }
    o.writeRawString(nullptr, true);
    for (int i = 0; i < db.getNumImportSymbols(); ++i) {
        const char* symbol = db.getImportSymbol(i);
        o.writeRawString(symbol, true);
        if (!checkWrite("import symbol", symbol)) return false;
    }
    o.writeRawString(nullptr, true);
    o << static_cast<int16_t>(db.getNumObjects());
    return checkWrite("file", db.getName().getText());
}

// Sends the file to the stream in one write, and only if every step succeeded, so a failed step
// leaves the stream without a partial file. The operator is released either way, and only after
// the write, because out refers to its buffer.
bool ChunkProcessorBinary::postWriting() {
    bool ok = writeOk && op != nullptr;
    if (ok) {
        Extensible<unsigned char>& out = op->getOutput();
        uint32_t size = out.getSize();
        // Rounds up to a multiple of kAlignment, which must be a power of two for the mask to
        // work; with an alignment of 16, for example, 37 would become 48. Near the top of the
        // 32-bit range the sum wraps to a smaller value, which the next test catches.
        uint32_t padded = (size + (kAlignment - 1)) & ~(kAlignment - 1);
        if (padded < size || !out.setSize(padded)) {
            op->setFailed();
        } else {
            // The padding counts as part of the body and is covered by the checksum, so it must
            // have its final value before calc_crc runs.
            if (padded > size) std::memset(out.getPtr(size), 0, padded - size);
            uint32_t body = padded - kHeaderSize;
            binary()->overwriteInt32(static_cast<uint32_t>(headerSizeAt), static_cast<int32_t>(body));
            // Byte 12 is right behind the length at byte 8. The checksum starts after the header,
            // so filling in these two numbers does not change it.
            binary()->overwriteInt32(12, static_cast<int32_t>(calc_crc(out.getPtr(kHeaderSize), body)));
        }
        ok = checkWrite("file", database->getName().getText());
        if (ok) {
            stream->write(out.getPtr(0), padded);
            if (stream->hasWriteError()) {
                kiv::Platform::diagnosis(kiv::ERROR, "ChunkProcessor : the stream did not take the file [%s].\n",
                                         database->getName().getText());
                ok = false;
            }
        }
    }
    delete op;
    op = nullptr;
    return ok;
}

// Starts a record with its class number and a 4-byte zero for its size, whose position is kept for
// writeObjectEnd. There is one such position, so records cannot be nested.
bool ChunkProcessorBinary::writeObjectBegin(int classNumber) {
    *op << static_cast<int16_t>(classNumber);
    objectSizeAt = static_cast<int32_t>(op->getOutput().getSize());
    *op << 0;
    return checkWrite("object of class", nameOf(currentObject->getClassObject()));
}

bool ChunkProcessorBinary::writeObjectEnd() {
    uint32_t end = op->getOutput().getSize();
    // Counts only the bytes after the size itself: with the size at 100 and the output ending at
    // 124, the record has 20 bytes. The reader takes exactly that many.
    uint32_t bytes = end - static_cast<uint32_t>(objectSizeAt) - 4;
    if (bytes > static_cast<uint32_t>(INT32_MAX)) op->setFailed();
    binary()->overwriteInt32(static_cast<uint32_t>(objectSizeAt), static_cast<int32_t>(bytes));
    return checkWrite("object of class", nameOf(currentObject->getClassObject()));
}

// Only a storage size of 0 gets a byte count, the same rule by which readValue expects one. The -1
// tells writeFieldEnd that there is nothing to fill in.
bool ChunkProcessorBinary::writeFieldBegin() {
    fieldSizeAt = -1;
    if (currentField->getStorageSize() != 0) return true;
    fieldSizeAt = static_cast<int32_t>(op->getOutput().getSize());
    *op << 0;
    return checkWrite("field", nameOf(currentField));
}

// Fills in the count left open by writeFieldBegin, not counting its own 4 bytes, and clears the
// position so that the next field cannot patch it again.
bool ChunkProcessorBinary::writeFieldEnd() {
    if (fieldSizeAt < 0) return checkWrite("field", nameOf(currentField));
    uint32_t bytes = op->getOutput().getSize() - static_cast<uint32_t>(fieldSizeAt) - 4;
    if (bytes > static_cast<uint32_t>(INT32_MAX)) op->setFailed();
    binary()->overwriteInt32(static_cast<uint32_t>(fieldSizeAt), static_cast<int32_t>(bytes));
    fieldSizeAt = -1;
    return checkWrite("field", nameOf(currentField));
}

// Null becomes 0, an object of this database its positive global id, and an imported object -1
// minus its import number: import 0 is -1, import 3 is -4. Imports are asked first, and the shift
// by one keeps import 0 distinct from null.
bool ChunkProcessorBinary::writeId(const Object* target) {
    int16_t id = 0;
    if (target != nullptr) {
        int n = database->getImportObjectId(target);
        id = static_cast<int16_t>(n >= 0 ? -1 - n : getGlobalId(target));
    }
    *op << id;
    return checkWrite("field", nameOf(currentField));
}

bool ChunkProcessorBinary::writePrimitiveValue() {
    static_cast<const PrimitiveFieldAbstract*>(currentField)->dump(currentObject, *op);
    return checkWrite("field", nameOf(currentField));
}

bool ChunkProcessorBinary::writeObjectValue() {
    return writeId(static_cast<const ObjectFieldAbstract*>(currentField)->get(currentObject));
}

bool ChunkProcessorBinary::writePrimitiveArray() {
    static_cast<const ArrayFieldAbstract*>(currentField)->dumpArray(currentObject, *op);
    return checkWrite("field", nameOf(currentField));
}

// Writes the element count and then one 2-byte id per element, null elements included, so that
// each keeps its index when read back. The count must equal the number of ids that follow, since
// readValue loops by it.
bool ChunkProcessorBinary::writeObjectArray() {
    const auto* field = static_cast<const ObjectArrayFieldAbstract*>(currentField);
    const Object* holder = currentObject;
    int32_t n = field->getArraySize(holder);
    *op << n;
    for (int i = 0; i < n; ++i)
        if (!writeId(field->getByIndex(holder, i))) return false;
    return checkWrite("field", nameOf(currentField));
}

}  // namespace pelorin
