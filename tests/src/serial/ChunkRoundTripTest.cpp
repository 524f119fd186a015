// A geometry holding a vertex array through the object system's chunk files:
// written and read back in both byte orders, the array's stored form, and
// a damaged record count.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/object/ClassObject.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/Serializer.h"
#include "src/serial/Geometry.h"
#include "src/serial/VertexArrays.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/Capture.h"

using serialtest::Bytes;

namespace {

// Builds a geometry that owns a three-record vertex array, serializes it into memory and checks
// both the raw bytes and the objects read back from them. The helpers feed one another:
// makeGeometry() supplies the object, write() turns it into file bytes, and find() locates the
// records, from which the words in front of them are reached by fixed offsets. Results are
// compared as bytes, so byte order and NaN patterns count. The object system has to be started
// before the first createObject, which the suite set-up does.
class ChunkRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }

    // Three records whose floats include NaN patterns and whose words show
    // their byte order.
    static _sSerial::_sGeometry* makeGeometry() {
        auto* geometry = pelorin::createObject<_sSerial::_sGeometry>();
        auto* array = pelorin::createObject<_sSerial::_sVertexArrayPNCT2W4>();
        array->setVertexNumber(3);
        auto* bytes = static_cast<uint8_t*>(array->getBuffer());
        // The values run from 0x30 to 0xCB (0x30 + 155) without wrapping, so no byte repeats. A
        // search for the records can't match at a shifted place, and a turned word shows: 30 31 32
        // 33 becomes 33 32 31 30.
        for (size_t i = 0; i < 3 * 52; ++i) bytes[i] = static_cast<uint8_t>(0x30 + i);
        const uint32_t nan = 0x7FA00001u;  // signalling
        // Copied as bits, because passing the value through a float could set its quiet bit and
        // change the pattern.
        std::memcpy(bytes + 4, &nan, 4);
        std::memcpy(bytes + 52 + 16, &nan, 4);
        geometry->setVertexArray(array);
        // Drops the reference from createObject. The geometry keeps the array alive from here on,
        // so releasing the geometry is enough for callers.
        array->unlink();
        geometry->vertexDesc = 0x1FEB;
        geometry->vertexNumber = 3;
        geometry->strideSize = 52;
        geometry->vertexSize = 156;
        geometry->flag = 4;
        geometry->name.set("geo");
        return geometry;
    }

    static Bytes recordsOf(const _sSerial::_sGeometry* geometry) {
        // The cast is unchecked: the geometry must hold a PNCT2W4 array, whose records are 52
        // bytes long.
        auto* array = static_cast<_sSerial::_sVertexArrayPNCT2W4*>(geometry->getVertexArray());
        auto* bytes = static_cast<const uint8_t*>(array->getBuffer());
        return Bytes(bytes, bytes + array->getVertexNumber() * 52);
    }

    static Bytes write(_sSerial::_sGeometry* geometry, const char* path) {
        pelorin::MemoryStream out;
        out.initializeWriteBuffer(0);
        pelorin::Serializer serializer;
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(serializer.serialize(geometry, path, "fix", &out));
        const auto& buffer = out.getWriteBuffer();
        // Copies the bytes out, as the stream and its buffer end with this function.
        return Bytes(buffer.getPtr(0), buffer.getPtr(0) + buffer.getSize());
    }

    static size_t find(const Bytes& haystack, const Bytes& needle) {
        auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
        return at == haystack.end() ? std::string::npos : static_cast<size_t>(at - haystack.begin());
    }

    // Builds the four stored bytes of a value: 160 gives A0 00 00 00 in little-endian and 00 00 00
    // A0 in big-endian.
    static Bytes word(uint32_t v, bool bigEndian) {
        Bytes b = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                   static_cast<uint8_t>(v >> 24)};
        if (bigEndian) std::reverse(b.begin(), b.end());
        return b;
    }

    // Each 4-byte item turned around.
    static Bytes swapItems(const Bytes& b) {
        Bytes s(b.size());
        // i & ~3 is the start of the item and 3 - (i & 3) the mirrored place in it, so i = 5 reads
        // b[6]. The length must be a multiple of 4, or the last item would read past the end; 156
        // bytes make 39 items.
        for (size_t i = 0; i < b.size(); ++i) s[i] = b[(i & ~size_t{3}) + 3 - (i & 3)];
        return s;
    }
};

TEST_F(ChunkRoundTrip, AGeometryAndItsVertexArrayComeBackFromAFileOfEitherByteOrder) {
    _sSerial::_sGeometry* geometry = makeGeometry();
    const Bytes records = recordsOf(geometry);
    // "qfo" is the scene library's own kind (the writer's order, little-endian);
    // "pqb" writes big-endian.
    for (const char* path : {"scene.qfo", "scene.pqb"}) {
        SCOPED_TRACE(path);
        const bool bigEndian = std::string(path).ends_with("pqb");
        const Bytes file = write(geometry, path);
        ASSERT_GT(file.size(), 16u);
        EXPECT_EQ(file[0], bigEndian ? 'X' : 'P');

        // The array's value: its byte length, the record count, the records.
        const Bytes stored = bigEndian ? swapItems(records) : records;
        size_t at = find(file, stored);
        ASSERT_NE(at, std::string::npos);
        // The two words in front of the records are read next, so eight bytes must exist there.
        ASSERT_GE(at, 8u);
        // The byte length covers the count word as well as the records, 160 in all, but not
        // itself.
        EXPECT_EQ(Bytes(file.begin() + at - 8, file.begin() + at - 4), word(4 + 156, bigEndian));
        EXPECT_EQ(Bytes(file.begin() + at - 4, file.begin() + at), word(3, bigEndian));
        // The schema lists the class and its one optional field of size 0.
        Bytes schema = {31};  // the name's length with its terminator
        for (char c : std::string("_sSerial::_sVertexArrayPNCT2W4")) schema.push_back(static_cast<uint8_t>(c));
        schema.push_back(0);
        EXPECT_NE(find(file, schema), std::string::npos);
        EXPECT_NE(find(file, Bytes{6, 'a', 'r', 'r', 'a', 'y', 0, 0, 0, 0}), std::string::npos);

        pelorin::Serializer reader;
        // The reader gets no path, so it has to learn the byte order from the data itself.
        pelorin::Object* root = reader.deserializeFromMemory(file.data(), static_cast<unsigned int>(file.size()));
        ASSERT_NE(root, nullptr);
        auto* back = pelorin::dynamicCast<_sSerial::_sGeometry>(root);
        ASSERT_NE(back, nullptr);
        EXPECT_NE(back, geometry);
        EXPECT_EQ(back->vertexDesc, 0x1FEBu);
        EXPECT_EQ(back->vertexSize, 156u);
        EXPECT_EQ(back->flag, 4);
        ASSERT_NE(back->getVertexArray(), nullptr);
        EXPECT_EQ(back->getVertexArray()->getClassObject(), _sSerial::_sVertexArrayPNCT2W4::__pClassObject);
        EXPECT_EQ(back->getVertexArray()->getVertexNumber(), 3u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(back->getVertexArray()->getBuffer()) % 16, 0u);
        // A byte comparison is needed here: as floats, the NaNs would compare unequal even to
        // themselves.
        EXPECT_EQ(recordsOf(back), records);
        // root and back are the same object, so one unlink releases it.
        root->unlink();
    }
    geometry->unlink();
}

TEST_F(ChunkRoundTrip, AnEmptyArrayIsStoredAsItsCountAlone) {
    _sSerial::_sGeometry* geometry = makeGeometry();
    // Only the array is emptied; the geometry's own vertexNumber and vertexSize keep 3 and 156.
    geometry->getVertexArray()->setVertexNumber(0);
    const Bytes file = write(geometry, "empty.qfo");
    pelorin::Serializer reader;
    pelorin::Object* root = reader.deserializeFromMemory(file.data(), static_cast<unsigned int>(file.size()));
    ASSERT_NE(root, nullptr);
    auto* back = static_cast<_sSerial::_sGeometry*>(root);
    ASSERT_NE(back->getVertexArray(), nullptr);
    EXPECT_EQ(back->getVertexArray()->getVertexNumber(), 0u);
    EXPECT_EQ(back->getVertexArray()->getBuffer(), nullptr);
    root->unlink();
    geometry->unlink();
}

TEST_F(ChunkRoundTrip, ADamagedRecordCountFailsTheLoad) {
    _sSerial::_sGeometry* geometry = makeGeometry();
    const Bytes records = recordsOf(geometry);
    const Bytes file = write(geometry, "scene.qfo");
    // The records can be searched for unswapped because a "qfo" path writes little-endian.
    const size_t at = find(file, records);
    ASSERT_NE(at, std::string::npos);
    // Negative counts, one record too many (208 bytes against 156 stored), and counts whose size
    // overflows 32 bits: 50000000 * 52 is 2600000000, negative as an int32_t, and 0x40000000 * 52
    // is 13 * 2^32, which wraps to exactly 0. A check on the wrapped product would let that last
    // one through.
    for (int32_t count : {-1, INT32_MIN, 4, 0x7FFFFFFF, 50000000, 0x40000000}) {
        SCOPED_TRACE(count);
        Bytes damaged = file;
        const Bytes c = word(static_cast<uint32_t>(count), false);
        // The count is the word directly before the records; the byte length in front of it stays
        // correct.
        std::copy(c.begin(), c.end(), damaged.begin() + at - 4);
        // A new capture for each count, so a report from an earlier round can't satisfy the check
        // below.
        testsupport::DiagnosisCapture reports;
        pelorin::Serializer reader;
        EXPECT_EQ(reader.deserializeFromMemory(damaged.data(), static_cast<unsigned int>(damaged.size())), nullptr);
        EXPECT_FALSE(reports.reports().empty());
    }
    geometry->unlink();
}

}  // namespace
