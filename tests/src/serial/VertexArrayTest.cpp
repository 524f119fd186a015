// Vertex array objects: their record storage, the field "array" that the
// object system reads, writes and copies them through, and a geometry's
// hold on its array.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/object/ArrayField.h"
#include "runtime/object/ClassObject.h"
#include "runtime/platform/Platform.h"
#include "src/serial/Geometry.h"
#include "src/serial/VertexArrays.h"
#include "tests/src/serial/SerialTestSupport.h"

using pelorin::ClassObject;
using pelorin::Object;
using serialtest::Bytes;

namespace {

// Counts the blocks handed out and taken back through kiv::Platform.
class AllocationCount {
public:
    // Starting a count zeroes both totals, so a test sees only the blocks handed out or taken back
    // while its counter lives. An object made before the counter is missing from mallocs, but its
    // release afterwards still shows up in frees.
    AllocationCount() {
        mallocs = frees = 0;
        kiv::Platform::_pAllocationHook = hook;
    }
    // The destructor clears the hook instead of putting an earlier one back, and the totals are
    // static, so two counters must not overlap.
    ~AllocationCount() { kiv::Platform::_pAllocationHook = nullptr; }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    static inline int mallocs = 0;
    static inline int frees = 0;

private:
    // Only the sign of delta matters: a positive one counts as a block handed out, the rest as a
    // block taken back. Block sizes are not added up.
    static void hook(int delta) { ++(delta > 0 ? mallocs : frees); }
};

template <class A>
A* make() {
    // The caller receives the object's first reference and must give it up with unlink, which is
    // why the tests end that way.
    return pelorin::createObject<A>();
}

template <class A>
const pelorin::ArrayField<typename A::Record>* fieldOf() {
    // The cast is unchecked. It relies on the first field in the class's list being its array
    // field, and on the object system having been started, since __pClassObject is read through.
    return static_cast<const pelorin::ArrayField<typename A::Record>*>(A::__pClassObject->getFieldList());
}

// Fills the records with distinct bytes.
template <class A>
void fill(A* array, uint32_t count, uint8_t seed) {
    // Sizing comes first because it drops the old records and supplies the buffer written below.
    // Byte i becomes seed + 7 * i modulo 256, so seed 10 gives 10, 17, 24 and so on. As 7 is odd,
    // the values repeat only after 256 bytes.
    array->setVertexNumber(count);
    auto* bytes = static_cast<uint8_t*>(array->getBuffer());
    for (size_t i = 0; i < count * sizeof(typename A::Record); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
}

template <class A>
Bytes recordBytes(A* array) {
    auto* bytes = static_cast<const uint8_t*>(array->getBuffer());
    // An array without records has a null buffer, which becomes an empty Bytes, so two empty
    // arrays compare equal and no arithmetic is done on a null pointer.
    return bytes == nullptr ? Bytes() : Bytes(bytes, bytes + array->getVertexNumber() * sizeof(typename A::Record));
}

class VertexArrays : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The class objects that make and fieldOf depend
    // on exist only after this start.
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
};

// ---- records ---------------------------------------------------------------------

TEST_F(VertexArrays, ANewArrayOfEveryFormatHoldsNoRecords) {
// The format list expands this block once per format. All the expansions share one source line, so
// the #X in the messages is what tells which format failed. The layout arguments are needed to
// match the list's form but go unused here.
#define CHECK_NEW(X, n, c, t, w, size)                                   \
    {                                                                    \
        auto* array = make<_sSerial::_sVertexArray##X>();                \
        ASSERT_NE(array, nullptr) << #X;                                 \
        EXPECT_EQ(array->getVertexNumber(), 0u) << #X;                   \
        EXPECT_EQ(array->getBuffer(), nullptr) << #X;                    \
        EXPECT_EQ(fieldOf<_sSerial::_sVertexArray##X>()->getArraySize(array), 0) << #X; \
        array->unlink();                                                 \
    }
    SSERIAL_VERTEX_FORMATS(CHECK_NEW)
#undef CHECK_NEW
}

TEST_F(VertexArrays, SetVertexNumberGivesNewAlignedStorageOnEveryReset) {
    // Made before the counter, so the array object's own allocation stays out of the totals and
    // the single malloc expected below is the records alone.
    auto* array = make<_sSerial::_sVertexArrayPNCT2W4>();
    AllocationCount count;
    array->setVertexNumber(5);
    EXPECT_EQ(array->getVertexNumber(), 5u);
    void* buffer = array->getBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u);
    std::memset(buffer, 0x5A, 5 * 52);  // all 260 bytes are the array's
    EXPECT_EQ(AllocationCount::mallocs, 1);

    // The same count again still drops the records and takes new storage.
    array->setVertexNumber(5);
    EXPECT_EQ(array->getVertexNumber(), 5u);
    EXPECT_EQ(AllocationCount::frees, 1);
    EXPECT_EQ(AllocationCount::mallocs, 2);

    // Zero gives the block back without asking for another: frees goes from 1 to 2 while mallocs
    // stays at 2.
    array->setVertexNumber(0);
    EXPECT_EQ(array->getVertexNumber(), 0u);
    EXPECT_EQ(array->getBuffer(), nullptr);
    EXPECT_EQ(AllocationCount::frees, 2);
    EXPECT_EQ(AllocationCount::mallocs, 2);
    array->unlink();
}

TEST_F(VertexArrays, ACountThatNoStorageCanHoldLeavesTheArrayEmpty) {
    auto* array = make<_sSerial::_sVertexArrayPBCT2W4>();
    // Negative as a signed count, or more than 4 GiB of records.
    for (uint32_t n : {0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 63167000u}) {
        SCOPED_TRACE(n);
        // Each bad count meets an array that holds three records, so the checks also show that the
        // old records are dropped rather than kept when the new size is refused.
        array->setVertexNumber(3);
        // The last count is chosen to pass 32 bits narrowly: 63167000 records of 68 bytes are
        // 4295356000 bytes, while 4 GiB is 4294967296. A product cut to 32 bits would be 388704
        // and look like a modest request.
        array->setVertexNumber(n);
        EXPECT_EQ(array->getVertexNumber(), 0u);
        EXPECT_EQ(array->getBuffer(), nullptr);
    }
    // The field's own reset takes a negative count the same way.
    fieldOf<_sSerial::_sVertexArrayPBCT2W4>()->setArraySize(array, -5);
    EXPECT_EQ(fieldOf<_sSerial::_sVertexArrayPBCT2W4>()->getArraySize(array), 0);
    array->unlink();
}

template <class A>
void checkStride(int size) {
    // The expected size comes in as a plain number instead of sizeof(Record), so the field's index
    // arithmetic is measured against an independent value. With 52, record 2 must start at base +
    // 104.
    auto* array = make<A>();
    array->setVertexNumber(4);
    const auto* field = fieldOf<A>();
    auto* base = static_cast<const uint8_t*>(array->getBuffer());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&field->getByIndex(array, i)), base + i * size) << size;
    typename A::Record record;
    std::memset(&record, 0xC3, sizeof(record));
    // Writing through the field must land in the array's own storage at the same place getByIndex
    // reports, so the bytes are compared through base and not read back through the field.
    field->setByIndex(array, 2, record);
    EXPECT_EQ(std::memcmp(base + 2 * size, &record, sizeof(record)), 0);
    // What a geometry reads through the base class.
    const _sSerial::_sVertexArray* abstract = array;
    // The base class knows no record type, so the size must come from the concrete array behind
    // the pointer. Four records of 52 bytes make 208 in all.
    EXPECT_EQ(abstract->getRecordSize(), static_cast<uint32_t>(size));
    EXPECT_EQ(_sSerial::vertexArrayBytes(abstract), 4u * static_cast<uint32_t>(size));
    array->unlink();
}

TEST_F(VertexArrays, RecordsLieBackToBackAtTheRecordSize) {
    // The smallest record, one of middle size and the largest of the formats.
    checkStride<_sSerial::_sVertexArrayP>(12);
    checkStride<_sSerial::_sVertexArrayPNCT2W4>(52);
    checkStride<_sSerial::_sVertexArrayPBCT2W4>(68);
}

TEST_F(VertexArrays, TheLastUnlinkReleasesTheStorageAndTheObject) {
    // Started before the array is made, so both the object and its record storage are counted, and
    // the totals can only match once both are gone.
    AllocationCount count;
    auto* array = make<_sSerial::_sVertexArrayPT2W2>();
    fill(array, 9, 1);
    array->link();
    // This drops the count from 2 to 1, so the array and its nine records must still be there.
    // After the next unlink the pointer is dead and only the totals may be looked at.
    array->unlink();
    EXPECT_EQ(array->getVertexNumber(), 9u);
    array->unlink();
    EXPECT_EQ(AllocationCount::mallocs, AllocationCount::frees);
}

// ---- copies ----------------------------------------------------------------------

TEST_F(VertexArrays, ACloneOwnsACopyOfEveryRecord) {
    auto* source = make<_sSerial::_sVertexArrayPNCT2W4>();
    fill(source, 3, 10);
    // A snapshot taken before any copying, so that a later change to the source cannot hide by
    // being compared with itself.
    const Bytes original = recordBytes(source);

    // Both kinds of clone must behave alike here: the records belong to the array, so even a
    // shallow clone gets a buffer of its own.
    for (bool deep : {true, false}) {
        SCOPED_TRACE(deep ? "deep" : "shallow");
        Object* object = ClassObject::clone(source, deep);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getClassObject(), _sSerial::_sVertexArrayPNCT2W4::__pClassObject);
        EXPECT_EQ(object->getReferenceCount(), 1);
        auto* copy = static_cast<_sSerial::_sVertexArrayPNCT2W4*>(object);
        EXPECT_EQ(copy->getVertexNumber(), 3u);
        EXPECT_NE(copy->getBuffer(), source->getBuffer());
        EXPECT_EQ(recordBytes(copy), original);
        // Flipping one byte of the copy and finding the source unchanged shows that the two
        // buffers do not overlap, which differing start addresses alone would not prove.
        static_cast<uint8_t*>(copy->getBuffer())[0] ^= 0xFF;
        EXPECT_EQ(recordBytes(source), original);
        copy->unlink();
    }
    source->unlink();
}

TEST_F(VertexArrays, CopyingThroughTheFieldReplacesWhatTheDestinationHeld) {
    const auto* field = fieldOf<_sSerial::_sVertexArrayPCW4>();
    auto* source = make<_sSerial::_sVertexArrayPCW4>();
    auto* empty = make<_sSerial::_sVertexArrayPCW4>();
    fill(source, 3, 20);
    for (int deep = 0; deep < 2; ++deep) {
        SCOPED_TRACE(deep ? "deepCopy" : "shallowCopy");
        auto* destination = make<_sSerial::_sVertexArrayPCW4>();
        // The destination starts with more records than the source, 7 against 3, so a copy that
        // merely overwrote the front would leave the wrong count.
        fill(destination, 7, 99);
        deep ? field->deepCopy(destination, source) : field->shallowCopy(destination, source);
        EXPECT_EQ(destination->getVertexNumber(), 3u);
        EXPECT_EQ(recordBytes(destination), recordBytes(source));
        EXPECT_NE(destination->getBuffer(), source->getBuffer());

        // An empty source leaves the destination empty, its storage freed.
        deep ? field->deepCopy(destination, empty) : field->shallowCopy(destination, empty);
        EXPECT_EQ(destination->getVertexNumber(), 0u);
        EXPECT_EQ(destination->getBuffer(), nullptr);
        destination->unlink();
    }
    empty->unlink();
    source->unlink();
}

// ---- a geometry's vertex array ---------------------------------------------------

TEST_F(VertexArrays, DeleteVertexArrayLetsGoOfTheGeometrysReference) {
    auto* geometry = make<_sSerial::_sGeometry>();
    auto* array = make<_sSerial::_sVertexArrayPN>();
    ASSERT_TRUE(geometry != nullptr && array != nullptr);
    geometry->setVertexArray(array);
    // One reference is the test's own from make, the other was added by the geometry.
    EXPECT_EQ(array->getReferenceCount(), 2);

    geometry->deleteVertexArray();
    EXPECT_EQ(geometry->getVertexArray(), nullptr);
    EXPECT_EQ(array->getReferenceCount(), 1);  // still held here
    // With no array set, a second call must change nothing. Another release here would take the
    // reference that the test still holds.
    geometry->deleteVertexArray();
    EXPECT_EQ(array->getReferenceCount(), 1);

    // The last reference held by the geometry ends the array with it.
    AllocationCount count;
    geometry->setVertexArray(array);
    // Now the geometry is the only owner. The raw pointer stays usable for the fill below just
    // until deleteVertexArray gives up that last reference.
    array->unlink();
    fill(array, 4, 0);
    geometry->deleteVertexArray();
    // The array was made before this counter, so the one malloc is the storage taken by fill,
    // while the frees cover that storage and the older object.
    EXPECT_EQ(AllocationCount::mallocs, 1);
    EXPECT_EQ(AllocationCount::frees, 2);  // the records and the array
    geometry->unlink();
}

TEST_F(VertexArrays, ADeepCloneOfAGeometryClonesItsArray) {
    auto* geometry = make<_sSerial::_sGeometry>();
    auto* array = make<_sSerial::_sVertexArrayPCT>();
    fill(array, 6, 3);
    geometry->setVertexArray(array);
    // The geometry keeps the array alive from here on, so array may be read until geometry is
    // unlinked at the end.
    array->unlink();
    geometry->vertexNumber = 6;
    // The figures agree with the array: 6 records of 24 bytes are 144.
    geometry->strideSize = 24;
    geometry->vertexSize = 144;

    auto* copy = static_cast<_sSerial::_sGeometry*>(ClassObject::clone(geometry, true));
    ASSERT_NE(copy, nullptr);
    auto* copiedArray = copy->getVertexArray();
    ASSERT_NE(copiedArray, nullptr);
    EXPECT_NE(copiedArray, array);
    EXPECT_EQ(copiedArray->getClassObject(), _sSerial::_sVertexArrayPCT::__pClassObject);
    // The one reference belongs to the cloned geometry, so unlinking the copy is enough to end the
    // cloned array too.
    EXPECT_EQ(copiedArray->getReferenceCount(), 1);
    EXPECT_EQ(recordBytes(static_cast<_sSerial::_sVertexArrayPCT*>(copiedArray)), recordBytes(array));
    EXPECT_EQ(copy->vertexSize, 144u);
    copy->unlink();
    geometry->unlink();
}

// ---- the field in a stream -------------------------------------------------------

template <class A>
void checkRoundTrip(const char* token) {
    SCOPED_TRACE(token);
    const auto* field = fieldOf<A>();
    auto* source = make<A>();
    // The second character of the token varies the pattern between formats. For the one-letter
    // token P it is the terminating zero, so the seed is 0.
    fill(source, 3, static_cast<uint8_t>(token[1]));
    auto* empty = make<A>();
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        auto writer = serialtest::makeOperator(bigEndian);
        EXPECT_TRUE(field->dumpArray(source, *writer));
        Bytes bytes = serialtest::outputOf(*writer);
        // The stream holds a 4-byte count and then the records without padding, so three records
        // of 52 bytes give 4 + 156 = 160 bytes.
        ASSERT_EQ(bytes.size(), 4 + 3 * sizeof(typename A::Record));
        // The count 3 fits in its lowest byte, which comes first in little-endian order and fourth
        // in big-endian order.
        EXPECT_EQ(bytes[bigEndian ? 3 : 0], 3);

        auto* back = make<A>();
        // Five records are in place beforehand, so the read must replace them with three and not
        // add to them.
        fill(back, 5, 0);
        serialtest::Reader reader(bytes, bigEndian);
        // The length passed covers the whole stored value, count included. The call further down
        // passes -1 for a length that is not known.
        EXPECT_TRUE(field->restoreArray(back, *reader, static_cast<int64_t>(bytes.size())));
        EXPECT_EQ(reader.consumed(), bytes.size());
        EXPECT_EQ(recordBytes(back), recordBytes(source));

        // No records: the count alone, and the array is left without storage.
        auto zero = serialtest::makeOperator(bigEndian);
        EXPECT_TRUE(field->dumpArray(empty, *zero));
        // A zero count is the same four bytes in either order, so one literal serves both passes.
        EXPECT_EQ(serialtest::outputOf(*zero), Bytes(4, 0));
        serialtest::Reader none(Bytes(4, 0), bigEndian);
        EXPECT_TRUE(field->restoreArray(back, *none, -1));
        EXPECT_EQ(back->getVertexNumber(), 0u);
        EXPECT_EQ(back->getBuffer(), nullptr);
        back->unlink();
    }
    empty->unlink();
    source->unlink();
}

TEST_F(VertexArrays, EveryFormatsFieldWritesTheCountAndRecordsAndReadsThemBack) {
#define ROUND_TRIP(X, n, c, t, w, size) checkRoundTrip<_sSerial::_sVertexArray##X>(#X);
    SSERIAL_VERTEX_FORMATS(ROUND_TRIP)
#undef ROUND_TRIP
}

// Builds a stored value whose count need not match its data. Count 4 with 3 records of 52 bytes
// gives 160 bytes where 212 would be needed. The count goes through the operator to get the
// stream's byte order; the record bytes are filler.
Bytes storedArray(int32_t count, size_t records, size_t recordSize, bool bigEndian) {
    auto writer = serialtest::makeOperator(bigEndian);
    *writer << static_cast<int>(count);
    Bytes bytes = serialtest::outputOf(*writer);
    for (size_t i = 0; i < records * recordSize; ++i) bytes.push_back(static_cast<uint8_t>(i));
    return bytes;
}

TEST_F(VertexArrays, ADamagedCountFailsTheReadWithoutSizingTheArrayBeyondTheData) {
    struct Case {
        const char* what;
        int32_t count;
        size_t records;     // whole records of data after the count
        int64_t available;  // what the chunk file says the value takes, or -1
    };
    // At 52 bytes a record, 50000000 records need 2600000000 bytes, which still fits in 32
    // unsigned bits, so only a comparison with the data can refuse it. A length of 4 + 2 * 52 =
    // 108 covers two records, not three, and a length of 3 cannot even hold the count.
    const Case cases[] = {
        {"negative", -1, 3, -1},
        {"most negative", INT_MIN, 3, -1},
        {"count times record size beyond 32 bits", 0x7FFFFFFF, 3, -1},
        {"below 4 GiB of storage, far beyond the data", 50000000, 3, -1},
        {"one record more than the data", 4, 3, -1},
        {"more than the stored value's length", 3, 3, 4 + 2 * 52},
        {"a stored value too short for its count", 0, 0, 3},
    };
    const auto* field = fieldOf<_sSerial::_sVertexArrayPNCT2W4>();
    for (const Case& c : cases) {
        for (bool sizeKnown : {true, false}) {
            for (bool bigEndian : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (sizeKnown ? ", size known" : ", size unknown") +
                             (bigEndian ? ", big-endian" : ", little-endian"));
                auto* array = make<_sSerial::_sVertexArrayPNCT2W4>();
                serialtest::Reader reader(storedArray(c.count, c.records, 52, bigEndian), bigEndian, sizeKnown);
                // Created after the array and the reader so that only blocks taken by restoreArray
                // itself are counted.
                AllocationCount count;
                EXPECT_FALSE(field->restoreArray(array, *reader, c.available));
                EXPECT_TRUE(reader->failed());
                // A source that can tell its size is checked before anything
                // is allocated; one that cannot gets storage only as records
                // arrive (a first piece of 64 KiB).
                if (sizeKnown || c.available >= 0 || c.count < 0) {
                    EXPECT_EQ(AllocationCount::mallocs, 0);
                }
                // This bound matters for the cases left over, where the count is not negative and
                // neither the source nor the caller gives a length. There one first piece is
                // allowed before the data runs out.
                EXPECT_LE(AllocationCount::mallocs, 1);
                array->unlink();
            }
        }
    }
}

TEST_F(VertexArrays, ALargeArrayFromASourceOfUnknownSizeArrivesWhole) {
    // More than the first piece, so the storage grows with the records.
    const auto* field = fieldOf<_sSerial::_sVertexArrayPNCT2W4>();
    auto* source = make<_sSerial::_sVertexArrayPNCT2W4>();
    // 50000 records of 52 bytes are 2600000 bytes, close to forty pieces of 64 KiB.
    fill(source, 50000, 7);
    auto writer = serialtest::makeOperator(false);
    ASSERT_TRUE(field->dumpArray(source, *writer));
    const Bytes bytes = serialtest::outputOf(*writer);

    auto* back = make<_sSerial::_sVertexArrayPNCT2W4>();
    // The last argument hides the source's size and the -1 below withholds the value's length, so
    // nothing but the arriving records can justify more storage.
    serialtest::Reader reader(bytes, false, false);
    EXPECT_TRUE(field->restoreArray(back, *reader, -1));
    EXPECT_EQ(back->getVertexNumber(), 50000u);
    EXPECT_TRUE(recordBytes(back) == recordBytes(source));

    // The same data one record short fails at its end.
    Bytes cut(bytes.begin(), bytes.end() - 52);
    serialtest::Reader shortReader(cut, false, false);
    // The count still says 50000 but 49999 records follow. The target holds the records of the
    // earlier read at this point, and what it holds after the failure is left unchecked.
    EXPECT_FALSE(field->restoreArray(back, *shortReader, -1));
    EXPECT_TRUE(shortReader->failed());
    back->unlink();
    source->unlink();
}

}  // namespace
