// The 48 vertex records: their layouts, their stream form in both byte
// orders and the exact bytes of one record.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#include "src/serial/VertexRecords.h"
#include "tests/src/serial/SerialTestSupport.h"

using serialtest::Bytes;

namespace {

// Offsets of the members of the sixteen bases (-1: none) and the sizes
// plain, with W2 and with W4.
struct BaseLayout {
    const char* base;
    int normal, tangent, color, texCoord0, texCoord1;
    int size[3];
};

const BaseLayout kBases[] = {
    {"P", -1, -1, -1, -1, -1, {12, 16, 20}},      {"PN", 12, -1, -1, -1, -1, {24, 28, 32}},
    {"PC", -1, -1, 12, -1, -1, {16, 20, 24}},     {"PT", -1, -1, -1, 12, -1, {20, 24, 28}},
    {"PT2", -1, -1, -1, 12, 20, {28, 32, 36}},    {"PNC", 12, -1, 24, -1, -1, {28, 32, 36}},
    {"PNT", 12, -1, -1, 24, -1, {32, 36, 40}},    {"PNT2", 12, -1, -1, 24, 32, {40, 44, 48}},
    {"PNCT", 12, -1, 24, 28, -1, {36, 40, 44}},   {"PNCT2", 12, -1, 24, 28, 36, {44, 48, 52}},
    {"PCT", -1, -1, 12, 16, -1, {24, 28, 32}},    {"PCT2", -1, -1, 12, 16, 24, {32, 36, 40}},
    {"PBT", 12, 24, -1, 40, -1, {48, 52, 56}},    {"PBT2", 12, 24, -1, 40, 48, {56, 60, 64}},
    {"PBCT", 12, 24, 40, 44, -1, {52, 56, 60}},   {"PBCT2", 12, 24, 40, 44, 52, {60, 64, 68}},
};

// position, normal, tangent, color, texCoord0, texCoord1, weight0, weight1
struct Offsets {
    int at[8];
    bool operator==(const Offsets& o) const { return std::memcmp(at, o.at, sizeof(at)) == 0; }
};

std::string show(const Offsets& o) {
    std::string s;
    for (int v : o.at) s += std::to_string(v) + " ";
    return s;
}

// What the layout table says for a token.
bool expectedLayout(const std::string& token, Offsets& offsets, int& size) {
    std::string base = token;
    int weights = 0;
    if (base.size() > 2 && (base.ends_with("W2") || base.ends_with("W4"))) {
        weights = base.back() == '2' ? 1 : 2;
        base.resize(base.size() - 2);
    }
    for (const BaseLayout& row : kBases) {
        if (base != row.base) continue;
        int plain = row.size[0];
        offsets = {{0, row.normal, row.tangent, row.color, row.texCoord0, row.texCoord1, weights >= 1 ? plain : -1,
                    weights >= 2 ? plain + 4 : -1}};
        size = row.size[weights];
        return true;
    }
    return false;
}

#define OFFSET_OF(member)                                                                 \
    [] {                                                                                  \
        if constexpr (requires { &V::member; }) return static_cast<int>(offsetof(V, member)); \
        return -1;                                                                        \
    }()

template <class V>
Offsets actualOffsets() {
    return {{OFFSET_OF(position), OFFSET_OF(normal), OFFSET_OF(tangent), OFFSET_OF(color), OFFSET_OF(texCoord0),
             OFFSET_OF(texCoord1), OFFSET_OF(weight0), OFFSET_OF(weight1)}};
}

// Record bytes that hold every kind of float bit pattern, NaNs (quiet and
// signalling, both signs), infinities, denormals and zeros among them.
Bytes patternBytes(size_t size, uint32_t seed) {
    static const uint32_t kWords[] = {0x7FC00000u, 0x7FA00001u, 0xFFC00123u, 0xFF800001u, 0x7F800000u,
                                      0x80000000u, 0x00000001u, 0x3F800000u, 0x11223344u, 0xDEADBEEFu};
    Bytes bytes(size);
    for (size_t i = 0; i < size / 4; ++i) {
        uint32_t w = kWords[(i + seed) % (sizeof(kWords) / sizeof(kWords[0]))] ^ static_cast<uint32_t>(i << 8);
        std::memcpy(bytes.data() + 4 * i, &w, 4);
    }
    return bytes;
}

// The same bytes with each 4-byte item turned around.
Bytes swapItems(const Bytes& b) {
    Bytes s(b.size());
    for (size_t i = 0; i < b.size(); ++i) s[i] = b[(i & ~size_t{3}) + 3 - (i & 3)];
    return s;
}

template <class V>
void checkFormat(const char* token, std::set<std::string>& seen) {
    SCOPED_TRACE(token);
    seen.insert(token);

    Offsets expected{};
    int size = 0;
    ASSERT_TRUE(expectedLayout(token, expected, size));
    EXPECT_EQ(static_cast<int>(sizeof(V)), size);
    EXPECT_EQ(actualOffsets<V>(), expected) << show(actualOffsets<V>());
    EXPECT_EQ(pelorin::PrimitiveTraits<V>::storageSize, size);

    // The stream form is the record's memory item by item: the bytes
    // themselves on this little-endian machine in a little-endian stream,
    // each 4-byte item turned around in a big-endian one. Reading back gives
    // every bit, NaN patterns included.
    for (uint32_t seed = 0; seed < 3; ++seed) {
        Bytes memory = patternBytes(sizeof(V), seed);
        V record;
        std::memcpy(&record, memory.data(), sizeof(V));
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
            auto writer = serialtest::makeOperator(bigEndian);
            *writer << record;
            Bytes written = serialtest::outputOf(*writer);
            EXPECT_EQ(written, bigEndian ? swapItems(memory) : memory);

            serialtest::Reader reader(written, bigEndian);
            V back;
            std::memset(&back, 0xA5, sizeof(V));
            *reader >> back;
            EXPECT_FALSE(reader->failed());
            EXPECT_EQ(reader.consumed(), sizeof(V));
            EXPECT_EQ(std::memcmp(&back, &record, sizeof(V)), 0);
        }
    }
}

TEST(VertexRecords, EveryLayoutHasTheSizeOffsetsAndStreamFormOfItsToken) {
    std::set<std::string> seen;
#define CHECK_FORMAT(X, n, c, t, w, size) checkFormat<_sSerial::_sVertex##X>(#X, seen);
    SSERIAL_VERTEX_FORMATS(CHECK_FORMAT)
#undef CHECK_FORMAT

    // Exactly the tokens of the grammar: P, then N or B, C, T or T2, W2 or
    // W4, with B only beside a texture coordinate.
    std::set<std::string> grammar;
    for (const char* n : {"", "N", "B"})
        for (const char* c : {"", "C"})
            for (const char* t : {"", "T", "T2"})
                for (const char* w : {"", "W2", "W4"})
                    if (std::string(n) != "B" || *t != '\0') grammar.insert(std::string("P") + n + c + t + w);
    EXPECT_EQ(grammar.size(), 48u);
    EXPECT_EQ(seen, grammar);
}

_sSerial::_sVertexPNCT2W4 sampleRecord() {
    _sSerial::_sVertexPNCT2W4 v;
    v.position = {1.0f, -2.0f, 0.5f};
    v.normal = {0.0f, 1.0f, -0.0f};
    v.color = 0x11223344u;
    v.texCoord0 = {0.25f, 2.0f};
    v.texCoord1 = {-1.0f, 3.0f};
    v.weight0 = 0xA1B2C3D4u;
    v.weight1 = 0x000000FFu;
    return v;
}

TEST(VertexRecords, OnePnct2w4RecordIsThirteenItemsInTheStreamsByteOrder) {
    const Bytes le = {
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,  // position
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x80,  // normal
        0x44, 0x33, 0x22, 0x11,                                                  // color
        0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x40,                          // texCoord0
        0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x40, 0x40,                          // texCoord1
        0xD4, 0xC3, 0xB2, 0xA1,                                                  // weight0
        0xFF, 0x00, 0x00, 0x00,                                                  // weight1
    };
    const Bytes be = {
        0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00,  // position
        0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00,  // normal
        0x11, 0x22, 0x33, 0x44,                                                  // color
        0x3E, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00,                          // texCoord0
        0xBF, 0x80, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00,                          // texCoord1
        0xA1, 0xB2, 0xC3, 0xD4,                                                  // weight0
        0x00, 0x00, 0x00, 0xFF,                                                  // weight1
    };
    const _sSerial::_sVertexPNCT2W4 record = sampleRecord();
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        auto writer = serialtest::makeOperator(bigEndian);
        *writer << record;
        EXPECT_EQ(serialtest::outputOf(*writer), bigEndian ? be : le);

        serialtest::Reader reader(bigEndian ? be : le, bigEndian);
        _sSerial::_sVertexPNCT2W4 back{};
        *reader >> back;
        EXPECT_FALSE(reader->failed());
        EXPECT_EQ(std::memcmp(&back, &record, sizeof(record)), 0);
    }
    // The colour word's bytes lie in memory least significant first, as the
    // shader input takes them.
    uint8_t colorBytes[4];
    std::memcpy(colorBytes, reinterpret_cast<const uint8_t*>(&record) + 24, 4);
    EXPECT_EQ(colorBytes[0], 0x44);
    EXPECT_EQ(colorBytes[3], 0x11);
}

TEST(VertexRecords, AShortReadSetsTheOperatorsError) {
    const _sSerial::_sVertexPBCT2W4 record{};
    auto writer = serialtest::makeOperator(false);
    *writer << record;
    Bytes bytes = serialtest::outputOf(*writer);
    ASSERT_EQ(bytes.size(), 68u);
    bytes.pop_back();
    serialtest::Reader reader(bytes, false);
    _sSerial::_sVertexPBCT2W4 back{};
    *reader >> back;
    EXPECT_TRUE(reader->failed());
}

}  // namespace
