/*
 * Checks how binary operators write and read values in both byte orders, down to the exact bytes,
 * and how they behave on cut or false input. Two tables drive most of it: encodings pairs a writer
 * and a reader with the expected bytes, and hostile pairs bad input with a read that must fail.
 * Each row runs once over a plain memory stream and once behind Opaque, which hides how much data
 * remains. Both streams record the sizes asked of them, so the tests can also bound what a false
 * count makes the operator request. The rest covers limits, error recovery and the fuzz entry
 * point run as an ordinary function.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/object/FileStream.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/StreamAdapter.h"
#include "runtime/platform/Platform.h"

// Defined by the fuzz target that is linked into this test, so the same code runs here on fixed
// inputs. It must return 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds);

using pelorin::MemoryStream;
using pelorin::PrimitiveOperator;
using pelorin::PrimitiveOperatorBE;
using pelorin::PrimitiveOperatorBinary;
using pelorin::PrimitiveOperatorLE;
using pelorin::String;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the output. The empty case is kept apart so that getPtr(0) is not called on an array
// without elements.
Bytes outputOf(const PrimitiveOperator& op) {
    const auto& out = op.getOutput();
    return out.getSize() == 0 ? Bytes() : Bytes(out.getPtr(0), out.getPtr(0) + out.getSize());
}

// Tells a String without any bytes from the empty text, which has size 1 because its terminator
// counts. Both would otherwise print as "".
std::string text(const String& s) { return s.getSize() == 0 ? std::string("<size 0>") : std::string(s.getPtr(0)); }

std::unique_ptr<PrimitiveOperatorBinary> makeOperator(bool bigEndian) {
    if (bigEndian) return std::make_unique<PrimitiveOperatorBE>();
    return std::make_unique<PrimitiveOperatorLE>();
}

// Passes bytes through but cannot tell how many remain, like a decompressor.
class Opaque : public pelorin::StreamAdapter {
public:
    // Requests are noted before they are passed on, so the list holds what the operator asked for,
    // not what it got.
    uint32_t _read(void* d, uint32_t n) override {
        requests.push_back(n);
        return inner->read(d, n);
    }
    uint32_t _write(const void* s, uint32_t n) override { return inner->write(s, n); }
    void _flush() override {}
    std::vector<uint32_t> requests;
};

// A memory stream that records the size of every read asked of it.
class RecordingMemory : public MemoryStream {
public:
    // Keeps the largest request even when the data cannot fill it; a false count shows up here as
    // a huge request.
    uint32_t _read(void* d, uint32_t n) override {
        if (n > largest) largest = n;
        return MemoryStream::_read(d, n);
    }
    uint32_t largest = 0;
};

// ---- encoding table ---------------------------------------------------------------

struct Encoding {
    // Also becomes part of the test name, with everything but letters and digits turned into '_'.
    // Names must stay distinct after that, since gtest refuses duplicates.
    const char* name;
    std::function<void(PrimitiveOperatorBinary&)> write;
    // Reads the value back and says whether it is the one written.
    std::function<bool(PrimitiveOperatorBinary&)> readBack;
    // The exact bytes that writing must produce in each order. They are also the input for
    // readBack, so reading is checked without relying on the writer.
    Bytes le;
    Bytes be;
};

// Compares the bytes rather than using ==, so a float must come back bit for bit. T must therefore
// be a type without padding.
template <class T>
Encoding value(const char* name, T v, Bytes le, Bytes be) {
    return {name, [v](PrimitiveOperatorBinary& op) { op << v; },
            [v](PrimitiveOperatorBinary& op) {
                T r{};
                op >> r;
                return std::memcmp(&r, &v, sizeof v) == 0;
            },
            std::move(le), std::move(be)};
}

// The lambdas keep the pointer and not the text, so s must live as long as the static table;
// string literals do. The count is two bytes and includes the terminator: "fix" is stored as 4,
// then its letters and a zero.
Encoding string(const char* name, const char* s, Bytes le, Bytes be) {
    return {name, [s](PrimitiveOperatorBinary& op) { op << String(s); },
            [s](PrimitiveOperatorBinary& op) {
                // Starts from other text, so a read that leaves the String untouched is noticed.
                String r("previous");
                op >> r;
                return r.getSize() == std::strlen(s) + 1 && text(r) == s;
            },
            std::move(le), std::move(be)};
}

// The short form has a one-byte count, the long form two bytes. Null is written as count 0 alone
// and reads back as a String of size 0 with result 0, whereas "xy" gives 3, terminator included.
Encoding rawString(const char* name, const char* s, bool shortForm, Bytes le, Bytes be) {
    return {name, [=](PrimitiveOperatorBinary& op) { op.writeRawString(s, shortForm); },
            [=](PrimitiveOperatorBinary& op) {
                String r("previous");
                int n = op.readRawString(r, shortForm);
                if (s == nullptr) return n == 0 && r.getSize() == 0;
                return n == int(std::strlen(s) + 1) && r.getSize() == uint32_t(n) && text(r) == s;
            },
            std::move(le), std::move(be)};
}

// The count is four bytes, followed by the data. Count 0 must give a null block.
Encoding rawData(const char* name, Bytes data, Bytes le, Bytes be) {
    return {name, [data](PrimitiveOperatorBinary& op) { op.writeRawData(data.data(), uint32_t(data.size())); },
            [data](PrimitiveOperatorBinary& op) {
                // Preset to a value that no row uses as its size, so a count that is never stored
                // is noticed. The count is compared first, which keeps memcmp within the expected
                // data.
                unsigned int n = 99;
                void* block = op.readRawData(n);
                bool same = n == data.size() && (data.empty() ? block == nullptr
                                                              : std::memcmp(block, data.data(), n) == 0);
                // The block belongs to the caller and came from the platform's allocator, so it
                // goes back there and not to delete.
                kiv::Platform::free(block);
                return same;
            },
            std::move(le), std::move(be)};
}

const std::vector<Encoding>& encodings() {
    // Built on the first call and then kept. Tests address the rows by index, so a new row is
    // picked up by both parameter ranges and names without further changes.
    static const std::vector<Encoding> table = {
        value("int 0x12345678", 0x12345678, {0x78, 0x56, 0x34, 0x12}, {0x12, 0x34, 0x56, 0x78}),
        value("int -2", -2, {0xFE, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFE}),
        value("unsigned 0xDEADBEEF", 0xDEADBEEFu, {0xEF, 0xBE, 0xAD, 0xDE}, {0xDE, 0xAD, 0xBE, 0xEF}),
        value("short -32768", short(-32768), {0x00, 0x80}, {0x80, 0x00}),
        value("short 258", short(258), {0x02, 0x01}, {0x01, 0x02}),
        value("unsigned short 0xABCD", static_cast<unsigned short>(0xABCD), {0xCD, 0xAB}, {0xAB, 0xCD}),
        value("signed char -1", static_cast<signed char>(-1), {0xFF}, {0xFF}),
        value("unsigned char 0x7F", static_cast<unsigned char>(0x7F), {0x7F}, {0x7F}),
        value("float 1.0", 1.0f, {0x00, 0x00, 0x80, 0x3F}, {0x3F, 0x80, 0x00, 0x00}),
        value("float -2.5", -2.5f, {0x00, 0x00, 0x20, 0xC0}, {0xC0, 0x20, 0x00, 0x00}),
        value("bool true", true, {0xFF}, {0xFF}),
        value("bool false", false, {0x00}, {0x00}),
        {"enum 3", [](PrimitiveOperatorBinary& op) { op.writeEnum(nullptr, 3); },
         [](PrimitiveOperatorBinary& op) {
             // Enums travel as four-byte integers, so 3 is 03 00 00 00 in little-endian. No enum
             // description is needed for this.
             int v = 0;
             op.readEnum(nullptr, v);
             return v == 3;
         },
         {0x03, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x03}},
        string("String empty", "", {0x01, 0x00, 0x00}, {0x00, 0x01, 0x00}),
        string("String fix", "fix", {0x04, 0x00, 0x66, 0x69, 0x78, 0x00}, {0x00, 0x04, 0x66, 0x69, 0x78, 0x00}),
        {"String of count 0",
         [](PrimitiveOperatorBinary& op) {
             String none;
             // Set explicitly, because this row is about a String with no bytes at all and not
             // about the empty text.
             none.setSize(0);
             op << none;
         },
         [](PrimitiveOperatorBinary& op) {
             // Kept as size 0, not made the empty text of size 1, so that
             // it is written back as it came.
             String r("previous");
             op >> r;
             // A String of size 0 compares equal to "", so the comparison alone would not tell the
             // two apart; the size check does.
             return r.getSize() == 0 && r == String("");
         },
         {0x00, 0x00}, {0x00, 0x00}},
        rawData("raw data 3 bytes", {1, 2, 3}, {3, 0, 0, 0, 1, 2, 3}, {0, 0, 0, 3, 1, 2, 3}),
        rawData("raw data empty", {}, {0, 0, 0, 0}, {0, 0, 0, 0}),
        rawString("raw string null short", nullptr, true, {0x00}, {0x00}),
        rawString("raw string null long", nullptr, false, {0x00, 0x00}, {0x00, 0x00}),
        rawString("raw string xy long", "xy", false, {0x03, 0x00, 0x78, 0x79, 0x00}, {0x00, 0x03, 0x78, 0x79, 0x00}),
        rawString("raw string fix short", "fix", true, {0x04, 0x66, 0x69, 0x78, 0x00}, {0x04, 0x66, 0x69, 0x78, 0x00}),
        {"library entry", [](PrimitiveOperatorBinary& op) {
             // A short raw string directly followed by an int. The count is 8, seven letters and
             // the terminator, and 1005 is 0x3ED, hence ED 03 00 00 in little-endian.
             op.writeRawString("pelorin", true);
             op << 1005;
         },
         [](PrimitiveOperatorBinary& op) {
             String name;
             int version = 0;
             int n = op.readRawString(name, true);
             op >> version;
             return n == 8 && text(name) == "pelorin" && version == 1005;
         },
         {0x08, 0x70, 0x65, 0x6C, 0x6F, 0x72, 0x69, 0x6E, 0x00, 0xED, 0x03, 0x00, 0x00},
         {0x08, 0x70, 0x65, 0x6C, 0x6F, 0x72, 0x69, 0x6E, 0x00, 0x00, 0x00, 0x03, 0xED}},
    };
    return table;
}

// The parameters are the row index, big-endian or not, and whether the source hides its remaining
// size.
class Encodings : public ::testing::TestWithParam<std::tuple<size_t, bool, bool>> {};

TEST_P(Encodings, ByteExactAndRoundTrip) {
    const auto& [index, bigEndian, opaqueSource] = GetParam();
    const Encoding& e = encodings()[index];
    const Bytes& expected = bigEndian ? e.be : e.le;
    SCOPED_TRACE(std::string(e.name) + (bigEndian ? " BE" : " LE"));

    auto writer = makeOperator(bigEndian);
    e.write(*writer);
    EXPECT_FALSE(writer->failed());
    EXPECT_EQ(outputOf(*writer), expected);

    MemoryStream m;
    m.initializeReadBuffer(expected.empty() ? nullptr : expected.data(), uint32_t(expected.size()));
    // Declared before the reader, which is given its address, so that it is destroyed after the
    // reader.
    Opaque opaque;
    auto reader = makeOperator(bigEndian);
    if (opaqueSource) {
        opaque.attach(&m, false);
        reader->setSource(&opaque);
    } else {
        reader->setSource(&m);
    }
    EXPECT_TRUE(e.readBack(*reader));
    EXPECT_FALSE(reader->failed());
    // Asked of the memory stream itself, because behind the adapter the operator cannot tell. One
    // byte too many or too few would shift every value that follows in a real stream.
    EXPECT_EQ(m.getRemainingSize(), 0) << "exactly the encoding is consumed";
}

INSTANTIATE_TEST_SUITE_P(Table, Encodings,
                         ::testing::Combine(::testing::Range<size_t>(0, encodings().size()), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and '_' here. The cast is needed
                             // because isalnum is undefined for negative char values. "float 1.0"
                             // becomes "float_1_0_LE".
                             std::string n = encodings()[std::get<0>(info.param)].name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n + (std::get<1>(info.param) ? "_BE" : "_LE") +
                                    (std::get<2>(info.param) ? "_opaque" : "");
                         });

TEST(PrimitiveOperator, AnyNonZeroByteReadsAsTrue) {
    // The writer stores true as 0xFF, but the reader must not insist on that value.
    for (uint8_t b : {0x01, 0x02, 0x80, 0xFF}) {
        MemoryStream m;
        m.initializeReadBuffer(&b, 1);
        PrimitiveOperatorLE op;
        op.setSource(&m);
        bool v = false;
        op >> v;
        EXPECT_TRUE(v) << int(b);
        EXPECT_FALSE(op.failed());
    }
}

TEST(PrimitiveOperator, RawDataCountZeroReadsNothingMore) {
    const uint8_t bytes[] = {0, 0, 0, 0, 0x2A};
    MemoryStream m;
    m.initializeReadBuffer(bytes, sizeof bytes);
    PrimitiveOperatorLE op;
    op.setSource(&m);
    unsigned int n = 7;
    EXPECT_EQ(op.readRawData(n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(op.failed());
    // Four of the five bytes were the count; the last one is left for the next read.
    EXPECT_EQ(m.getRemainingSize(), 1);
}

TEST(PrimitiveOperator, WritesAppendInOrder) {
    PrimitiveOperatorBE op;
    op << static_cast<unsigned char>(1) << short(2) << String("a");
    op.writeRawString("b", true);
    // Values follow each other without padding: 01 for the char, 00 02 for the short, then a
    // two-byte count for the String but a one-byte count for the short raw string.
    EXPECT_EQ(outputOf(op), (Bytes{0x01, 0x00, 0x02, 0x00, 0x02, 'a', 0x00, 0x02, 'b', 0x00}));
}

TEST(PrimitiveOperator, OverwriteInt32FillsPlaceholders) {
    for (bool bigEndian : {false, true}) {
        auto op = makeOperator(bigEndian);
        *op << 0 << short(0);
        EXPECT_TRUE(op->overwriteInt32(0, 0x01020304));
        // The output is six bytes, so offset 2 is the last that holds four bytes. It overlaps the
        // first overwrite, of which only two bytes remain: 04 03 in little-endian.
        EXPECT_TRUE(op->overwriteInt32(2, -1));
        EXPECT_FALSE(op->overwriteInt32(3, 5)) << "beyond the output";
        // Adding 4 to this offset wraps round to 3 in 32 bits, so a bounds test written as offset
        // + 4 <= size would wrongly accept it. A refusal shows only in the result; the operator
        // does not count as failed.
        EXPECT_FALSE(op->overwriteInt32(UINT32_MAX, 5));
        Bytes expected = bigEndian ? Bytes{0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF} : Bytes{0x04, 0x03, 0xFF, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(outputOf(*op), expected);
        EXPECT_FALSE(op->failed());
    }
}

TEST(PrimitiveOperator, LongestEncodableTexts) {
    PrimitiveOperatorLE op;
    std::string s126(126, 's');
    op.writeRawString(s126.c_str(), true);
    EXPECT_FALSE(op.failed());
    // 126 letters and the terminator make 127, the largest count a signed byte holds.
    EXPECT_EQ(op.getOutput()[0], 0x7F);
    std::string s127(127, 's');
    uint32_t before = op.getOutput().getSize();
    op.writeRawString(s127.c_str(), true);
    EXPECT_TRUE(op.failed()) << "a count of 128 does not fit the short form";
    EXPECT_EQ(op.getOutput().getSize(), before) << "nothing of it is written";

    PrimitiveOperatorLE big;
    std::string s32766(32766, 'L');
    big << String(s32766.c_str());
    big.writeRawString(s32766.c_str(), false);
    EXPECT_FALSE(big.failed());
    // 32766 letters and the terminator make 32767, the largest signed 16-bit count. Each of the
    // two texts takes two bytes more for its count.
    EXPECT_EQ(big.getOutput().getSize(), 2u * (2 + 32767));
    std::string s32767(32767, 'L');
    big << String(s32767.c_str());
    EXPECT_TRUE(big.failed());
    // Without this, the check after the next write would pass merely because the error of the
    // previous one is still set.
    big.clearError();
    big.writeRawString(s32767.c_str(), false);
    EXPECT_TRUE(big.failed());
    EXPECT_EQ(big.getOutput().getSize(), 2u * (2 + 32767));

    // The longest ones read back.
    MemoryStream m;
    m.initializeReadBuffer(big.getOutput().getPtr(0), big.getOutput().getSize());
    PrimitiveOperatorLE reader;
    reader.setSource(&m);
    String a, b;
    reader >> a;
    // Written with writeRawString and read with its counterpart, while a went through the stream
    // operators. Both forms share one layout, hence the equal texts.
    EXPECT_EQ(reader.readRawString(b, false), 32767);
    EXPECT_EQ(a.getSize(), 32767u);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(reader.failed());
}

TEST(PrimitiveOperator, RawDataInPiecesWhenTheSizeIsUnknown) {
    // 200 KiB behind a source that cannot tell its size.
    Bytes payload(200 * 1024);
    // The second term changes every 512 bytes, so neighbouring pieces of 64 KiB differ by 128 in
    // each byte. A piece that is repeated or swapped with its neighbour would fail the comparison.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 7 + (i >> 9));
    PrimitiveOperatorBE w;
    w.writeRawData(payload.data(), uint32_t(payload.size()));
    Bytes encoded = outputOf(w);
    MemoryStream m;
    m.initializeReadBuffer(encoded.data(), uint32_t(encoded.size()));
    Opaque opaque;
    opaque.attach(&m, false);
    PrimitiveOperatorBE r;
    r.setSource(&opaque);
    unsigned int n = 0;
    void* block = r.readRawData(n);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(n, payload.size());
    EXPECT_EQ(std::memcmp(block, payload.data(), n), 0);
    kiv::Platform::free(block);
    EXPECT_FALSE(r.failed());
    // 200 KiB cannot arrive in one request, because the operator may not trust the count enough to
    // ask for it all when the source cannot confirm it.
    for (uint32_t req : opaque.requests) EXPECT_LE(req, 64u * 1024);
}

// ---- truncated and lying input ----------------------------------------------------

struct Hostile {
    const char* name;
    Bytes input;  // little-endian
    // Makes the one read that must fail and checks what it leaves in its target. The error state
    // and the request sizes are checked afterwards by FailsCleanly.
    std::function<void(PrimitiveOperatorBinary&)> read;
};

const std::vector<Hostile>& hostile() {
    static const std::vector<Hostile> table = {
        {"int from 3 bytes", {1, 2, 3},
         [](PrimitiveOperatorBinary& op) {
             // Targets start with some other value, so the zero must come from the failed read.
             // The three bytes that did arrive are not delivered as a partial number.
             int v = 5;
             op >> v;
             EXPECT_EQ(v, 0);
         }},
        {"float from nothing", {},
         [](PrimitiveOperatorBinary& op) {
             float v = 5;
             op >> v;
             EXPECT_EQ(v, 0.0f);
         }},
        {"bool from nothing", {},
         [](PrimitiveOperatorBinary& op) {
             bool v = true;
             op >> v;
             EXPECT_FALSE(v);
         }},
        {"String longer than the data", {10, 0, 'a', 'b', 0},
         [](PrimitiveOperatorBinary& op) {
             // The count claims 10 bytes and 3 remain. A failed >> leaves the empty text, size 1
             // with its terminator, whereas a failed readRawString leaves size 0.
             String s("x");
             op >> s;
             EXPECT_EQ(s.getSize(), 1u);
             EXPECT_EQ(text(s), "");
         }},
        {"String of negative count", {0xFF, 0xFF, 0, 0, 0},
         [](PrimitiveOperatorBinary& op) {
             // FF FF is -1 as a signed 16-bit count.
             String s("x");
             op >> s;
             EXPECT_EQ(text(s), "");
         }},
        {"String without terminator", {3, 0, 'a', 'b', 'c'},
         [](PrimitiveOperatorBinary& op) {
             // The count matches the data, but the last counted byte is 'c' and not zero, so the
             // text is refused as a whole.
             String s("x");
             op >> s;
             EXPECT_EQ(s.getSize(), 1u);
         }},
        {"String count cut", {3},
         [](PrimitiveOperatorBinary& op) {
             String s("x");
             op >> s;
             EXPECT_EQ(s.getSize(), 1u);
         }},
        {"short raw string of negative count", {0x80, 'a', 0},
         [](PrimitiveOperatorBinary& op) {
             // 0x80 is -128 as a signed byte. The result 0 is the same as for a null string, so
             // only failed() tells the two apart.
             String s("x");
             EXPECT_EQ(op.readRawString(s, true), 0);
             EXPECT_EQ(s.getSize(), 0u);
         }},
        {"long raw string longer than the data", {0xFF, 0x7F, 'a', 0},
         [](PrimitiveOperatorBinary& op) {
             // Claims 32767 bytes with two left.
             String s("x");
             EXPECT_EQ(op.readRawString(s, false), 0);
             EXPECT_EQ(s.getSize(), 0u);
         }},
        {"raw string without terminator", {2, 'a', 'b'},
         [](PrimitiveOperatorBinary& op) {
             String s("x");
             EXPECT_EQ(op.readRawString(s, true), 0);
             EXPECT_EQ(s.getSize(), 0u);
         }},
        {"raw data longer than the data", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3},
         [](PrimitiveOperatorBinary& op) {
             // Claims 2147483647 bytes with three left. The null block and the count of 0 must
             // agree, so that a caller using the count touches nothing.
             unsigned int n = 9;
             EXPECT_EQ(op.readRawData(n), nullptr);
             EXPECT_EQ(n, 0u);
         }},
        {"raw data of negative count", {0x00, 0x00, 0x00, 0x80, 1, 2, 3},
         [](PrimitiveOperatorBinary& op) {
             unsigned int n = 9;
             EXPECT_EQ(op.readRawData(n), nullptr);
             EXPECT_EQ(n, 0u);
         }},
        {"raw data one byte short", {4, 0, 0, 0, 1, 2, 3},
         [](PrimitiveOperatorBinary& op) {
             // The narrowest miss: four bytes claimed and three present.
             unsigned int n = 9;
             EXPECT_EQ(op.readRawData(n), nullptr);
             EXPECT_EQ(n, 0u);
         }},
    };
    return table;
}

class HostileInput : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(HostileInput, FailsCleanly) {
    const auto& [index, opaqueSource] = GetParam();
    const Hostile& h = hostile()[index];
    SCOPED_TRACE(h.name);
    // A heap copy of exactly the input's size: reading past it is caught.
    auto* copy = static_cast<uint8_t*>(kiv::Platform::malloc(uint32_t(h.input.size())));
    // Skipped for empty input, where data() may be null and memcpy must not be given a null
    // pointer even for length 0.
    if (!h.input.empty()) std::memcpy(copy, h.input.data(), h.input.size());
    // Lies beneath the adapter when there is one, so it sees the requests in both variants.
    RecordingMemory m;
    m.initializeReadBuffer(h.input.empty() ? nullptr : copy, uint32_t(h.input.size()));
    Opaque opaque;
    PrimitiveOperatorLE op;
    if (opaqueSource) {
        opaque.attach(&m, false);
        op.setSource(&opaque);
    } else {
        op.setSource(&m);
    }
    // Attaching a source, even an empty one, is not yet an error; only the read makes it one.
    EXPECT_FALSE(op.failed());
    h.read(op);
    EXPECT_TRUE(op.failed());
    // The error stays: the next read delivers zero and takes nothing.
    uint32_t left = m.getReadPosition();
    unsigned char next = 1;
    op >> next;
    EXPECT_EQ(next, 0);
    EXPECT_TRUE(op.failed());
    // The position is taken after the failure, since the failed read may have used up some bytes.
    // What matters is that later reads move it no further.
    EXPECT_EQ(m.getReadPosition(), left);
    String s("x");
    EXPECT_EQ(op.readRawString(s, true), 0) << "a failed operator ends every list";
    // A count beyond the data is refused before anything is allocated for it,
    // so the stream is never asked for more than a value's own few bytes;
    // behind a source that cannot tell its size, for at most one piece.
    EXPECT_LE(m.largest, opaqueSource ? 64u * 1024 : std::max<uint32_t>(uint32_t(h.input.size()), 4));
    kiv::Platform::free(copy);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput,
                         ::testing::Combine(::testing::Range<size_t>(0, hostile().size()), ::testing::Bool()),
                         [](const auto& info) {
                             std::string n = hostile()[std::get<0>(info.param)].name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n + (std::get<1>(info.param) ? "_opaque" : "");
                         });

TEST(PrimitiveOperator, LyingRawDataCountOnAnOpaqueSourceStaysBounded) {
    // Claims 2 GiB, holds 100 KiB; the source cannot tell.
    Bytes input = {0xFF, 0xFF, 0xFF, 0x7F};
    input.resize(4 + 100 * 1024, 0x11);
    MemoryStream m;
    m.initializeReadBuffer(input.data(), uint32_t(input.size()));
    Opaque opaque;
    opaque.attach(&m, false);
    PrimitiveOperatorLE op;
    op.setSource(&opaque);
    unsigned int n = 0;
    EXPECT_EQ(op.readRawData(n), nullptr);
    EXPECT_TRUE(op.failed());
    // Only what the data held was asked for, in pieces of at most 64 KiB.
    uint64_t asked = 0;
    // The first piece arrives in full, the second finds only the remaining 36 KiB, and there
    // reading must stop. With the four bytes of the count that makes at most 4 + 2 * 64 KiB
    // requested, not 2 GiB.
    for (uint32_t r : opaque.requests) {
        EXPECT_LE(r, 64u * 1024);
        asked += r;
    }
    EXPECT_LE(asked, 4 + 2 * 64 * 1024u);
}

TEST(PrimitiveOperator, ClearErrorResumesReading) {
    const uint8_t bytes[] = {0x2A, 0x00};
    MemoryStream m;
    // Only the first of the two bytes is offered, so the short is cut in half.
    m.initializeReadBuffer(bytes, 1);
    PrimitiveOperatorLE op;
    op.setSource(&m);
    short s = 3;
    op >> s;  // only 1 of 2 bytes
    EXPECT_TRUE(op.failed());
    EXPECT_EQ(s, 0);
    op.clearError();
    EXPECT_FALSE(op.failed());
    // clearError resets the error state only. The stream is loaded again from the start, and 2A 00
    // then reads as 42 through the same operator, still attached to it.
    m.initializeReadBuffer(bytes, 2);
    op >> s;
    EXPECT_EQ(s, 42);
    EXPECT_FALSE(op.failed());
}

TEST(PrimitiveOperator, NoSourceOrMissingFileFails) {
    PrimitiveOperatorBE none;
    int v = 1;
    // An operator without a source behaves like one at the end of its data: it fails and delivers
    // zero.
    none >> v;
    EXPECT_TRUE(none.failed());
    EXPECT_EQ(v, 0);

    pelorin::FileStream f;
    EXPECT_FALSE(f.open("/nonexistent-dir/missing.pqo", pelorin::Stream::STREAM_MODE_READ));
    PrimitiveOperatorLE op;
    // The stream is attached although opening it failed, so the error must surface at the first
    // read.
    op.setSource(&f);
    String name("x");
    EXPECT_EQ(op.readRawString(name, true), 0);
    EXPECT_TRUE(op.failed());
}

// ---- the fuzz target over hostile inputs ------------------------------------------

TEST(PrimitiveReaderFuzz, HostileInputs) {
    // First byte: bit 0 big-endian, bit 1 a source that cannot tell its size.
    // After it, each byte picks the next read (its value modulo 14).
    std::vector<Bytes> inputs = {
        {},
        {0},
        {3},
        {0, 7, 0xFF, 0x7F},                    // String count 32767, nothing after
        {1, 7, 0x80, 0x00},                    // negative String count, big-endian
        {2, 10, 0xFF, 0xFF, 0xFF, 0x7F, 1},    // lying raw data, opaque source
        {0, 10, 0xFF, 0xFF, 0xFF, 0xFF},       // raw data count -1
        {3, 10, 0x7F, 0xFF, 0xFF, 0xFF, 9, 9}, // lying raw data, big-endian, opaque
        {0, 8, 0x90},                          // short raw string of negative count
        {0, 8, 0x7F, 'a'},                     // short raw string cut
        {2, 9, 0x02, 0x00, 'a', 'b'},          // long raw string without terminator
        {0, 12, 12, 12, 12},                   // peeks
        {2, 12, 13, 12},                       // peek then skip through an adapter
        {0, 0, 1, 2},                          // int cut
        {1, 6, 0x02, 5, 0, 0, 0x80, 0x3F},     // bool, float cut
    };
    std::vector<std::string> seeds;
    courtsideFuzzSeeds(&seeds);
    // Stops the test if the seed list changes or comes back empty; otherwise the loop below could
    // pass with fewer inputs unnoticed.
    ASSERT_EQ(seeds.size(), 4u);
    for (const auto& s : seeds) {
        inputs.emplace_back(s.begin(), s.end());
        // Every seed cut short at each length.
        for (size_t cut = 1; cut < s.size(); ++cut) inputs.emplace_back(s.begin(), s.begin() + cut);
    }
    for (const Bytes& in : inputs) {
        // Exactly the input's size on the heap, so a read past it is caught.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[in.size()]);
        if (!in.empty()) std::memcpy(copy.get(), in.data(), in.size());
        // The return value is the lesser part of the check: the aim is that each input is
        // processed to its end without a crash. Empty input is passed as null with size 0.
        EXPECT_EQ(LLVMFuzzerTestOneInput(in.empty() ? nullptr : copy.get(), in.size()), 0);
    }
}

}  // namespace
