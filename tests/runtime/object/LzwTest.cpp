#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/object/MemoryStream.h"
#include "runtime/object/StreamAdapterLZW.h"
#include "tests/runtime/object/CompressionChecks.h"

using namespace compression;
using pelorin::MemoryStream;
using pelorin::Stream;
using pelorin::StreamAdapterLZW;

namespace {

// Packs codes most significant bit first, the last byte completed with zeros.
class BitWriter {
public:
    void put(uint32_t code, int width) {
        for (int b = width - 1; b >= 0; --b) {
            if (bits % 8 == 0) bytes.push_back(0);
            if ((code >> b) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (bits % 8));
            ++bits;
        }
    }
    Bytes bytes;
    size_t bits = 0;
};

// The format's encoder in its plainest form, to hold the adapter's output
// against: a map from (code, byte) to the code of the longer string.
Bytes referenceEncode(const Bytes& in) {
    BitWriter w;
    std::map<std::pair<int, uint8_t>, int> dict;
    int width = 9, next = 256, cur = -1;
    for (uint8_t c : in) {
        if (cur < 0) {
            cur = c;
            continue;
        }
        auto it = dict.find({cur, c});
        if (it != dict.end()) {
            cur = it->second;
            continue;
        }
        w.put(static_cast<uint32_t>(cur), width);
        dict[{cur, c}] = next++;
        if (next == (1 << width)) ++width;
        if (next == 4096) {
            dict.clear();
            width = 9;
            next = 256;
        }
        cur = c;
    }
    if (cur >= 0) w.put(static_cast<uint32_t>(cur), width);
    return header(2, w.bytes);
}

// A run of zeros as long as the first dictionary can take: the codes are 0,
// 256, 257, ... 4094, each the code being assigned as it is read, then the
// restart, then 0, 256, ... again.
Bytes runPastTheRestart() {
    size_t n = 0;
    for (size_t len = 1; len <= 3840; ++len) n += len;
    return Bytes(n + 5000, 0);
}

TEST(Lzw, WorkedVectorsEncodeAndDecodeByteForByte) {
    struct Case {
        const char* name;
        Bytes plain;
        Bytes packed;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"x", bytesOf("x"), {0x3C, 0x00}},
        {"aaaa", bytesOf("aaaa"), {0x30, 0xC0, 0x0C, 0x20}},
    };
    for (const auto& c : cases) expectWorkedVector<StreamAdapterLZW>(2, c.name, c.plain, c.packed);
}

std::vector<std::pair<const char*, Bytes>> roundTripInputs() {
    return compression::roundTripInputs("300 KB random (restarts every few KB)", 300 * 1024);
}

TEST(Lzw, EncoderMatchesThePlainFormOfTheFormat) {
    for (const auto& [name, plain] : roundTripInputs()) {
        EXPECT_EQ(compress<StreamAdapterLZW>(plain), referenceEncode(plain)) << name;
    }
}

TEST(Lzw, RoundTripsInEveryReadPieceSize) {
    for (const auto& [name, plain] : roundTripInputs()) {
        expectRoundTripsInEveryReadPieceSize<StreamAdapterLZW>(name, plain);
    }
}

TEST(Lzw, DecodesTheCodeAssignedAtTheRestartPoint) {
    // Every code of this run is the one being assigned, up to 4094 at the
    // restart, which the decoder never assigns.
    Bytes run = runPastTheRestart();
    Bytes packed = compress<StreamAdapterLZW>(run);
    EXPECT_EQ(decompress<StreamAdapterLZW>(packed), run);
    EXPECT_EQ(decompress<StreamAdapterLZW>(packed, 4093), run);
}

TEST(Lzw, EncoderOutputDoesNotDependOnWritePieces) {
    for (const auto& [name, plain] : roundTripInputs()) {
        expectOutputIndependentOfWritePieces<StreamAdapterLZW>(name, plain);
    }
}

TEST(Lzw, StopsAtCodesTheStreamCannotHold) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, int>> codes;  // code, width
        std::string delivered;
    };
    const Case cases[] = {
        {"first code above 255", {{256, 9}}, ""},
        {"first code 300", {{300, 9}, {97, 9}}, ""},
        {"code above the next", {{97, 9}, {257, 9}, {97, 9}}, "a"},
        {"code far above", {{97, 9}, {98, 9}, {511, 9}}, "ab"},
        {"next code is fine", {{97, 9}, {256, 9}, {257, 9}}, "aaaaaa"},
    };
    for (const auto& c : cases) {
        BitWriter w;
        for (auto [code, width] : c.codes) w.put(code, width);
        Bytes packed = header(2, w.bytes);
        for (size_t piece : {size_t(1), size_t(100)}) {
            MemoryStream source;
            StreamAdapterLZW a;
            openRead(a, source, packed);
            std::string got;
            Bytes buf(piece);
            uint32_t k;
            while ((k = a.read(buf.data(), static_cast<uint32_t>(piece))) > 0) got.append(buf.begin(), buf.begin() + k);
            EXPECT_EQ(got, c.delivered) << c.name;
            EXPECT_TRUE(a.isTerminated()) << c.name;
            EXPECT_EQ(a.read(buf.data(), 1), 0u) << c.name << ": nothing after a corrupt code";
        }
    }
}

TEST(Lzw, FillerBitsDeliverNothing) {
    // "x" ends in 7 filler bits, "aaaa" in 5; 8 codes of 9 bits end on a byte.
    EXPECT_EQ(decompress<StreamAdapterLZW>(header(2, {0x3C, 0x00})), bytesOf("x"));
    Bytes eight = bytesOf("abcdefgh");
    BitWriter w;
    for (uint8_t c : eight) w.put(c, 9);
    ASSERT_EQ(w.bytes.size(), 9u);
    EXPECT_EQ(decompress<StreamAdapterLZW>(header(2, w.bytes)), eight);
    // A ninth byte of zeros holds fewer bits than a code: nothing more.
    Bytes padded = w.bytes;
    padded.push_back(0);
    EXPECT_EQ(decompress<StreamAdapterLZW>(header(2, padded)), eight);
}

TEST(Lzw, BadHeadersFailTheAdapter) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"two bytes", {'K', 'Q'}},
        {"three bytes", {'K', 'Q', 2}},
        {"LZSS type", {'K', 'Q', 1, 0, 0x3C, 0x00}},
        {"type 3", {'K', 'Q', 3, 0, 0x3C, 0x00}},
        {"wrong magic", {'K', 'K', 2, 0, 0x3C, 0x00}},
    };
    for (const auto& c : cases) expectBadHeaderFails<StreamAdapterLZW>(c.name, c.bytes);
    EXPECT_EQ(decompress<StreamAdapterLZW>({'K', 'Q', 2, 0x7F, 0x3C, 0x00}), bytesOf("x"));
}

TEST(Lzw, TruncatedStreamsDeliverAPrefixAndEnd) {
    Bytes plain = repetitiveText(6000);
    Bytes r = randomBytes(2000, 4);
    plain.insert(plain.end(), r.begin(), r.end());
    expectTruncationsDeliverAPrefix<StreamAdapterLZW>(plain);
}

TEST(Lzw, HandlersOrderOfUse) {
    // initialize before attach only clears; initialize after attach prepares
    // the coder of the inner stream's mode.
    Bytes packed = header(2, {0x30, 0xC0, 0x0C, 0x20});
    MemoryStream source;
    source.initializeReadBuffer(packed.data(), static_cast<uint32_t>(packed.size()));
    StreamAdapterLZW a;
    a.attach(&source, false);
    EXPECT_TRUE(a.initialize(Stream::STREAM_MODE_NONE));
    uint8_t out[8] = {};
    EXPECT_EQ(a.read(out, 8), 4u);
    EXPECT_EQ(std::string(out, out + 4), "aaaa");
}

TEST(Lzw, WritingNothingLeavesTheHeaderAndTheStreamEndsOnce) {
    MemoryStream sink;
    sink.initializeWriteBuffer(0);
    {
        StreamAdapterLZW a;
        openWrite(a, &sink);
    }
    EXPECT_EQ(contents(sink), header(2, {}));

    sink.initializeWriteBuffer(0);
    {
        StreamAdapterLZW a;
        openWrite(a, &sink);
        a.write("x", 1);
        a.flush();
        EXPECT_EQ(a.write("y", 1), 0u);
    }
    EXPECT_EQ(contents(sink), header(2, {0x3C, 0x00}));
}

TEST(Lzw, WriteReportsTheCompressedBytesOfTheCall) {
    expectWriteReportsTheCompressedBytes<StreamAdapterLZW>(repetitiveText(100000));
}

}  // namespace
