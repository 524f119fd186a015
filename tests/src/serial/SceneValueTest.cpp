// The value types of scene files byte by byte: colours, variants, parameters,
// file blobs, and the scene classes' value fields through a reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "runtime/object/ArrayField.h"
#include "runtime/object/ClassObject.h"
#include "src/serial/File.h"
#include "src/serial/Math.h"
#include "src/serial/Parameter.h"
#include "src/serial/State.h"
#include "tests/src/serial/SerialTestSupport.h"

using namespace _sSerial;
using serialtest::Bytes;

namespace {

// Fixes the exact bytes that the scene value types write and what they hold after reading. The
// encode helper writes one value through a fresh operator in the chosen byte order and returns the
// output, while serialtest::Reader runs the other way over hand-made or just encoded bytes.
// Truncated input has to set the operator's failed flag. The blob tests also cover copying and
// loading from memory and disk, where a refused load leaves the held bytes in place.
template <class T>
Bytes encode(const T& value, bool bigEndian = false) {
    auto op = serialtest::makeOperator(bigEndian);
    *op << value;
    EXPECT_FALSE(op->failed());
    return serialtest::outputOf(*op);
}

class SceneValues : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
};

TEST_F(SceneValues, AColourIsItsBytesRedGreenBlueAlphaInEitherByteOrder) {
    for (bool big : {false, true}) {
        // The value 0x80FF4020 has alpha 0x80, red 0xFF, green 0x40 and blue 0x20. It is written
        // as four single bytes, so the byte order has no effect, unlike for a 32-bit number.
        EXPECT_EQ(encode(_sColor8{0x80FF4020u}, big), (Bytes{0xFF, 0x40, 0x20, 0x80}));
        serialtest::Reader in(Bytes{0x11, 0x22, 0x33, 0x44}, big);
        _sColor8 c;
        *in >> c;
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(c.argb, 0x44112233u);
    }
    // Short data: an error, never a read past it.
    serialtest::Reader in(Bytes{0x11, 0x22, 0x33}, false);
    // Three bytes are one short of a colour, so the read has to fail.
    _sColor8 c{5};
    *in >> c;
    EXPECT_TRUE(in->failed());
}

TEST_F(SceneValues, VectorsQuaternionAndMatrixAreTheirFloatsInOrder) {
    EXPECT_EQ(encode(_sVector2d{1.0f, 2.0f}), (Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}));
    EXPECT_EQ(encode(_sVector3d{1.0f, 2.0f, -2.0f}, true),
              (Bytes{0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0xC0, 0, 0, 0}));
    EXPECT_EQ(encode(_sQuaternion{0.0f, 0.0f, 0.0f, 1.0f}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}));
    _sMatrix34 m = _sMatrix34::unit;
    m.m[0][3] = 2.0f;  // translation x: the fourth value of the first row
    const Bytes b = encode(m);
    // Three rows of four floats, four bytes each.
    ASSERT_EQ(b.size(), 48u);
    // The first row reads 1, 0, 0, 2, with the translation in bytes 12 to 15. Stored column by
    // column, it would start at byte 36 instead.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 16), (Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}));
    serialtest::Reader in(b, false);
    _sMatrix34 back;
    *in >> back;
    EXPECT_EQ(back, m);
}

TEST_F(SceneValues, VariantsAreTypeIntegerFloatColour) {
    _sVariant f;
    f.setF32(2.5f);
    // A variant takes 28 bytes: a type word, an integer and a float of 4 each, then a colour of
    // 16. 2.5f is 0x40200000, so in little-endian order its non-zero bytes are at 10 and 11. The
    // float type is 0, so everything else stays zero.
    Bytes wantF(28, 0);
    wantF[10] = 0x20;
    wantF[11] = 0x40;
    EXPECT_EQ(encode(f), wantF);

    // The type word is 2, and the unused integer and float are still written as zeros, so the
    // colour starts at byte 12.
    _sVariant c(_sVector4d{1.0f, 0.5f, 0.0f, 1.0f});
    EXPECT_EQ(encode(c), (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0,
                                0x80, 0x3F}));

    // In big-endian order the type word 1 ends in its low byte and -2 becomes FF FF FF FE.
    _sVariant i(int32_t{-2});
    EXPECT_EQ(encode(i, true), (Bytes{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0}));

    // Read back as stored, all members, whatever the type word says.
    serialtest::Reader in(Bytes{7, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0x20, 0x40, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0},
                          false);
    _sVariant v;
    *in >> v;
    EXPECT_FALSE(in->failed());
    // The type 7 is none of the kinds 0, 1 and 2 that the setters produce, yet it is kept as read
    // and the members are filled regardless.
    EXPECT_EQ(v.getVariantType(), 7u);
    EXPECT_EQ(v.getS32(), 3);
    EXPECT_EQ(v.getF32(), 2.5f);
    EXPECT_EQ(v.getColor(), (_sVector4d{1.0f, 0, 0, 0}));
}

TEST_F(SceneValues, SettingOneKindOfVariantZeroesTheOthers) {
    _sVariant v;
    EXPECT_EQ(v.getVariantType(), 1u);
    EXPECT_EQ(v.getS32(), 0);
    v.setS32(7);
    v.setF32(2.5f);
    EXPECT_EQ(v.getVariantType(), 0u);
    EXPECT_EQ(v.getF32(), 2.5f);
    EXPECT_EQ(v.getS32(), 0);
    EXPECT_EQ(v.getColor(), _sVector4d::zero);
    // Unlike setS32, this stores the integer alone: the type stays float and the 2.5 is still
    // there.
    v.setInternalValueS32(7);
    EXPECT_EQ(v.getVariantType(), 0u);
    EXPECT_EQ(v.getF32(), 2.5f);
    EXPECT_EQ(v.getInternalValueS32(), 7);

    _sVariant c(_sVector4d{1, 2, 3, 4});
    c.clear();
    // Clearing zeroes the value but keeps the kind, so the variant is still a colour.
    EXPECT_EQ(c.getVariantType(), 2u);
    EXPECT_EQ(c.getInternalValueColor(), _sVector4d::zero);
}

TEST_F(SceneValues, AParameterIsItsNameThenItsValueWithoutTheUserId) {
    _sParameter p;
    p.setName("glare");
    p.setValue(_sVariant(int32_t{1}));
    p.setUserID(5);
    // The name starts with a two-byte count of 6, five letters plus the terminator. The type word
    // 1 and the integer 1 follow.
    Bytes want = {0x06, 0x00, 'g', 'l', 'a', 'r', 'e', 0x00, 1, 0, 0, 0, 1, 0, 0, 0};
    // The name takes 8 bytes and the variant 28, which makes 36. The added zeros are the float and
    // the colour.
    want.resize(36, 0);
    EXPECT_EQ(encode(p), want);

    // Read back: the name and the value; the user id is not read.
    serialtest::Reader in(want, false);
    _sParameter back;
    // Set beforehand so that a read touching the user id would be noticed.
    back.setUserID(9);
    *in >> back;
    EXPECT_FALSE(in->failed());
    EXPECT_STREQ(back.getName(), "glare");
    EXPECT_EQ(back.getValue().getS32(), 1);
    EXPECT_EQ(back.getUserID(), 9u);

    // Through the array field, as a file is read: the record is new, so its
    // user id is 0.
    _sState* s = pelorin::createObject<_sState>();
    const pelorin::FieldObject* f = _sState::__pClassObject->getFieldByName("userParameter");
    // The lookup returns the general field type. The cast is valid because userParameter is an
    // array field.
    const auto* field = static_cast<const pelorin::ArrayFieldAbstract*>(f);
    // An array is stored as a four-byte count followed by its records.
    Bytes stored = {1, 0, 0, 0};
    stored.insert(stored.end(), want.begin(), want.end());
    serialtest::Reader array(stored, false);
    ASSERT_TRUE(field->restoreArray(s, *array, static_cast<int64_t>(stored.size())));
    ASSERT_EQ(s->userParameter.count, 1);
    EXPECT_STREQ(s->userParameter.data[0].getName(), "glare");
    EXPECT_EQ(s->userParameter.data[0].getUserID(), 0u);

    // A count the data cannot hold is refused before anything is sized.
    Bytes damaged = stored;
    // The count now claims two records, but only the 36 bytes of one follow. Even a nameless
    // record needs 30.
    damaged[0] = 2;
    serialtest::Reader bad(damaged, false);
    EXPECT_FALSE(field->restoreArray(s, *bad, static_cast<int64_t>(damaged.size())));
    s->unlink();
}

TEST_F(SceneValues, EmptyAndNullNamesAreWrittenAsTheEmptyText) {
    _sParameter empty;
    _sParameter fromNull;
    fromNull.setName(nullptr);
    for (const _sParameter* p : {&empty, &fromNull}) {
        const Bytes b = encode(*p);
        // The name takes a two-byte count of 1 and the terminator, and the variant adds 28.
        ASSERT_EQ(b.size(), 3u + 28u);
        EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), (Bytes{1, 0, 0}));
        serialtest::Reader in(b, false);
        _sParameter back;
        // A name set beforehand shows that reading an empty one removes it. The result is null,
        // not a pointer to empty text.
        back.setName("x");
        *in >> back;
        EXPECT_EQ(back.getName(), nullptr);
    }
}

TEST_F(SceneValues, ANameStoredWithACountOfZeroIsWrittenBackSo) {
    _sParameter p;
    p.setValue(_sVariant(int32_t{3}));
    Bytes stored = encode(p);
    ASSERT_EQ(Bytes(stored.begin(), stored.begin() + 3), (Bytes{1, 0, 0}));
    // Swaps the usual empty name, a count of 1 with its terminator, for a bare count of 0 that has
    // no text bytes at all.
    stored.erase(stored.begin(), stored.begin() + 3);
    stored.insert(stored.begin(), {0, 0});
    serialtest::Reader in(stored, false);
    _sParameter back;
    *in >> back;
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(back.getName(), nullptr);
    EXPECT_EQ(back.getValue().getS32(), 3);
    // Both forms read back as a null name, but the parameter remembers which one it had, so a
    // rewritten file keeps its bytes.
    EXPECT_EQ(encode(back), stored);
}

TEST_F(SceneValues, AFileBlobIsOneRawBlockAndKeepsItsNameToItself) {
    _sFile file;
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(file.readFileFromMemory(bytes, 3));
    file.setFileName("image.dds");
    // A four-byte length and the raw bytes; the file name is not part of the output.
    EXPECT_EQ(encode(file), (Bytes{3, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(encode(_sFile()), (Bytes{0, 0, 0, 0}));

    serialtest::Reader in(Bytes{0, 0, 0, 2, 9, 8}, true);
    *in >> file;
    EXPECT_FALSE(in->failed());
    ASSERT_EQ(file.getFileSize(), 2u);
    EXPECT_EQ(file.getBuffer()[0], 9);
    // Reading replaces the three old bytes with two new ones but leaves the name that was set
    // earlier.
    EXPECT_STREQ(file.getFileName(), "image.dds");

    // A count beyond the data: an error, and the blob holds nothing.
    serialtest::Reader bad(Bytes{0xFF, 0, 0, 0, 1}, false);
    *bad >> file;
    EXPECT_TRUE(bad->failed());
    // The count claims 255 bytes and one is present. The two bytes held before are gone as well,
    // so a failed stream read does not restore the old content.
    EXPECT_EQ(file.getFileSize(), 0u);
    EXPECT_EQ(file.getBuffer(), nullptr);
}

TEST_F(SceneValues, FileBlobsCopyAndAssignTheirBytes) {
    std::vector<uint8_t> hundred(100, 0x5A);
    _sFile full;
    ASSERT_TRUE(full.readFileFromMemory(hundred.data(), 100));
    full.setFileName("old");

    _sFile empty;
    // Assignment takes over the bytes, here none, but not the name, which stays "old".
    full = empty;
    EXPECT_EQ(full.getFileSize(), 0u);
    EXPECT_EQ(full.getBuffer(), nullptr);
    EXPECT_STREQ(full.getFileName(), "old");

    _sFile copied(empty);
    EXPECT_EQ(copied.getFileSize(), 0u);
    EXPECT_EQ(copied.getBuffer(), nullptr);

    ASSERT_TRUE(full.readFileFromMemory(hundred.data(), 100));
    _sFile other(full);
    ASSERT_EQ(other.getFileSize(), 100u);
    // A copy has a buffer of its own, so either blob can change or go away without affecting the
    // other.
    EXPECT_NE(other.getBuffer(), full.getBuffer());
    EXPECT_EQ(std::memcmp(other.getBuffer(), hundred.data(), 100), 0);

    // Assigned to itself, a blob keeps its bytes; copying over held bytes
    // replaces them.
    full = *&full;
    // An assignment that released its target first would have lost the 100 bytes here.
    EXPECT_EQ(full.getFileSize(), 100u);
    const uint8_t two[] = {1, 2};
    _sFile small;
    ASSERT_TRUE(small.readFileFromMemory(two, 2));
    full.copy(small);
    EXPECT_EQ(full.getFileSize(), 2u);
    EXPECT_EQ(full.getBuffer()[1], 2);

    // A null source with a non-zero size is refused before the held bytes are touched.
    EXPECT_FALSE(full.readFileFromMemory(nullptr, 4));
    EXPECT_EQ(full.getFileSize(), 2u);
    full.destroy();
    EXPECT_EQ(full.getBuffer(), nullptr);
}

TEST_F(SceneValues, AFileBlobReadsAWholeFileOrNothing) {
    // This has to be a writable array, because mkstemp replaces the X characters with the name it
    // picks.
    char path[] = "/tmp/sceneblobXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The zero in the middle and the terminator both count, giving 15 bytes. Reading it as text
    // would stop after 9.
    const char body[] = "DDS bytes\0more";
    ASSERT_EQ(write(fd, body, sizeof body), static_cast<ssize_t>(sizeof body));
    close(fd);
    _sFile file;
    ASSERT_TRUE(file.readFile(path));
    ASSERT_EQ(file.getFileSize(), sizeof body);
    EXPECT_EQ(std::memcmp(file.getBuffer(), body, sizeof body), 0);
    std::remove(path);
    // The file has been removed, so the read fails. The blob keeps its earlier 15 bytes, unlike
    // after a failed stream read, which empties it.
    EXPECT_FALSE(file.readFile(path));
    EXPECT_EQ(file.getFileSize(), sizeof body);
    EXPECT_FALSE(file.readFile(nullptr));
}

}  // namespace
