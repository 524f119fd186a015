/*
 * Tests StreamAdapterLZSS in both directions over memory streams, a sink of limited room and a
 * real file. Hand-computed byte sequences pin the format, and lzssReferenceEncode supplies the
 * expected output for a larger corpus. Other tests vary the sizes of reads and writes, which must
 * not change the result, and check bad headers, missing streams, truncation and short writes.
 * Payloads are written without their header, and header(1, ...) puts it in front, 1 being the LZSS
 * type.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/object/FileStream.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/StreamAdapterLZSS.h"
#include "tests/runtime/object/CompressionChecks.h"
#include "tests/runtime/object/LzssReference.h"

using namespace compression;
using pelorin::MemoryStream;
using pelorin::Stream;
using pelorin::StreamAdapterLZSS;

namespace {

struct Vector {
    const char* name;
    Bytes plain;
    Bytes packed;  // after the header
};

// In a flag byte the lowest bit comes first, and a set bit means a literal. "ten a" is 0x01, the
// literal 0x61, then 0xEE 0xF6: position 0xFEE = 4078, where that literal was stored, and length 6
// + 3 = 9. In "twenty zeros" the first reference covers 18 bytes from the start window; the two
// left over are too short for a reference and follow as literals, hence the flags 0x06.
std::vector<Vector> workedVectors() {
    return {
        {"empty", {}, {}},
        {"x", bytesOf("x"), {0x01, 0x78}},
        {"ten a", Bytes(10, 'a'), {0x01, 0x61, 0xEE, 0xF6}},
        {"abcabcabc", bytesOf("abcabcabc"), {0x07, 0x61, 0x62, 0x63, 0xEE, 0xF3}},
        {"twenty zeros", Bytes(20, 0), {0x06, 0xDC, 0xFF, 0x00, 0x00}},
    };
}

TEST(Lzss, WorkedVectorsEncodeAndDecodeByteForByte) {
    for (const auto& v : workedVectors()) expectWorkedVector<StreamAdapterLZSS>(1, v.name, v.plain, v.packed);
}

TEST(Lzss, DecodesReferencesIntoTheStartWindowAndOverlappingCopies) {
    struct Case {
        const char* name;
        Bytes packed;
        Bytes plain;
    };
    // The low four bits of a reference's second byte hold the length less 3: 0x0F gives 18 bytes
    // and 0xF2 gives 5.
    const Case cases[] = {
        // Position 0 lies in the zero-filled start window.
        {"start window", {0x00, 0x00, 0x0F}, Bytes(18, 0)},
        // "ab", then 5 bytes from position 4078 while they are being written.
        {"overlap", {0x03, 'a', 'b', 0xEE, 0xF2}, bytesOf("abababa")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decompress<StreamAdapterLZSS>(header(1, c.packed)), c.plain) << c.name;
        EXPECT_EQ(decompress<StreamAdapterLZSS>(header(1, c.packed), 1), c.plain) << c.name;
    }
    // A reference that runs over the end of the window: write 18 literals so
    // that positions 4078 to 4095 hold 'A'..'R', then copy 4 bytes from 4094.
    Bytes packed;
    // Each group is a flag byte of eight set bits and eight literals, so two groups give 'A' to
    // 'P'.
    for (int g = 0; g < 2; ++g) {
        packed.push_back(0xFF);
        for (int i = 0; i < 8; ++i) packed.push_back(static_cast<uint8_t>('A' + g * 8 + i));
    }
    packed.push_back(0x03);  // two literals, then a reference
    packed.push_back('Q');
    packed.push_back('R');
    // Low byte of position 0xFFE; the high four bits are in the next byte.
    packed.push_back(0xFE);
    // Position 4094, length 4: 'Q' and 'R', which the copy itself has just
    // stored at positions 0 and 1, then those two again.
    packed.push_back(0xF1);
    // 18 literals and 4 copied bytes, 22 in all.
    Bytes plain = bytesOf("ABCDEFGHIJKLMNOPQRQRQR");
    EXPECT_EQ(decompress<StreamAdapterLZSS>(header(1, packed)), plain);
    EXPECT_EQ(decompress<StreamAdapterLZSS>(header(1, packed), 3), plain);
}

TEST(Lzss, ReadsAbcabcabcOneByteAtATime) {
    Bytes packed = header(1, {0x07, 0x61, 0x62, 0x63, 0xEE, 0xF3});
    MemoryStream source;
    StreamAdapterLZSS a;
    openRead(a, source, packed);
    std::string got;
    for (int i = 0; i < 9; ++i) {
        uint8_t c = 0;
        // An assertion rather than an expectation, so a short read ends the test instead of adding
        // a stale byte to the result.
        ASSERT_EQ(a.read(&c, 1), 1u) << i;
        got.push_back(static_cast<char>(c));
        // The input is all read once the reference starts, yet bytes remain.
        if (i >= 3 && i < 8) {
            EXPECT_FALSE(a.isTerminated()) << i;
        }
    }
    EXPECT_EQ(got, "abcabcabc");
    EXPECT_TRUE(a.isTerminated());
    uint8_t c;
    EXPECT_EQ(a.read(&c, 1), 0u);
    // Counts the bytes delivered, not the six bytes of payload.
    EXPECT_EQ(a.getDecodedTotal(), 9u);
}

std::vector<std::pair<const char*, Bytes>> roundTripInputs() {
    // The qualification is needed: the function of the same name in this namespace hides the
    // shared one.
    return compression::roundTripInputs("300 KB random", 200 * 1024);
}

TEST(Lzss, RoundTripsInEveryReadPieceSize) {
    for (const auto& [name, plain] : roundTripInputs()) {
        expectRoundTripsInEveryReadPieceSize<StreamAdapterLZSS>(name, plain);
    }
}

TEST(Lzss, EncoderOutputDoesNotDependOnWritePieces) {
    for (const auto& [name, plain] : roundTripInputs()) {
        expectOutputIndependentOfWritePieces<StreamAdapterLZSS>(name, plain);
    }
    // Short inputs end inside the first look-ahead or the first replacement.
    Bytes text = bytesOf("abracadabra, abracadabra! abracadabra?");
    // Lengths 0 to 38 include the empty input and both sides of the 18-byte look-ahead.
    for (size_t n = 0; n <= text.size(); ++n) {
        Bytes in(text.begin(), text.begin() + static_cast<long>(n));
        Bytes whole = compress<StreamAdapterLZSS>(in);
        EXPECT_EQ(compress<StreamAdapterLZSS>(in, 1), whole) << n;
        EXPECT_EQ(decompress<StreamAdapterLZSS>(whole, 1), in) << n;
    }
}

// Inputs that the encoder's match search must get exactly right: every
// short length, random bytes, text, table records, long runs, repeats whose
// period sits at the window's size and around it, periods near the
// look-ahead, and strings with many long overlapping matches.
std::vector<std::pair<std::string, Bytes>> encoderCorpus() {
    std::vector<std::pair<std::string, Bytes>> corpus;
    // Lengths up to 40 go past twice the look-ahead, so the end of input falls at many different
    // points of the first replacements.
    for (size_t n = 0; n <= 40; ++n) corpus.push_back({"random " + std::to_string(n), randomBytes(n, 3)});
    corpus.push_back({"random", randomBytes(100000, 4)});
    corpus.push_back({"text", repetitiveText(200000)});
    Bytes records;
    for (uint32_t id = 0; records.size() < 150000; ++id) {
        // Zeroed for each record, so the gaps between fields and the bytes after the name are the
        // same in every record and give matches at multiples of 48.
        uint8_t rec[48] = {};
        // The product wraps modulo 2^32; three of its bits give a kind from 0 to 7, and kinds
        // below 4 get the shorter name.
        uint32_t kind = (id * 2654435761u >> 13) & 7;
        float speed = 20.0f + static_cast<float>(id % 1000) * 0.05f;
        std::memcpy(rec, &id, 4);
        std::memcpy(rec + 4, &kind, 4);
        std::memcpy(rec + 12, &speed, 4);
        std::memcpy(rec + 24, kind < 4 ? "SLICE" : "TOPSPIN", kind < 4 ? 5 : 7);
        records.insert(records.end(), rec, rec + 48);
    }
    corpus.push_back({"records", records});
    corpus.push_back({"zeros", Bytes(100000, 0)});
    corpus.push_back({"ones", Bytes(100000, 0xFF)});
    Bytes runs;
    // Values cycle through 0, 1 and 2, so neighbouring runs always differ. Lengths grow from 1 to
    // 300 and then start again, passing the 18-byte limit of a single reference.
    for (int i = 0; runs.size() < 100000; ++i) runs.insert(runs.end(), static_cast<size_t>(i % 300 + 1), static_cast<uint8_t>(i % 3));
    corpus.push_back({"runs", runs});
    // The reference encoder reaches back at most 4096 - 18 = 4078 positions, so a period of 4078
    // can still be matched at full distance while 4095 and above cannot.
    for (size_t period : {17u, 18u, 19u, 4077u, 4078u, 4095u, 4096u, 4097u, 4113u}) {
        Bytes block = randomBytes(period, static_cast<uint32_t>(period));
        Bytes b;
        while (b.size() < 5 * 4096) b.insert(b.end(), block.begin(), block.end());
        corpus.push_back({"period " + std::to_string(period), b});
    }
    Bytes counting;
    // The cast keeps the low eight bits, so the sequence repeats every 256 bytes.
    for (int i = 0; i < 60000; ++i) counting.push_back(static_cast<uint8_t>(i));
    corpus.push_back({"counting", counting});
    // Fibonacci words: every prefix recurs, at many distances at once.
    std::string a = "a", b = "ab";
    // Lengths run 2, 3, 5, 8 and so on; the loop stops at 75025, the first that is not below
    // 60000.
    while (b.size() < 60000) {
        std::string c = b + a;
        a = b;
        b = c;
    }
    corpus.push_back({"fibonacci", bytesOf(b)});
    Bytes mixed = repetitiveText(20000);
    Bytes noise = randomBytes(5000, 8);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    mixed.insert(mixed.end(), 30000, 0);
    Bytes again = repetitiveText(20000);
    mixed.insert(mixed.end(), again.begin(), again.end());
    corpus.push_back({"mixed", mixed});
    return corpus;
}

TEST(Lzss, EncoderOutputEqualsThePlainEncodersOnACorpus) {
    for (const auto& [name, in] : encoderCorpus()) {
        SCOPED_TRACE(name);
        // The reference returns groups only, so the header is added before comparing.
        const Bytes expected = header(1, lzssReferenceEncode(in));
        EXPECT_EQ(compress<StreamAdapterLZSS>(in), expected);
        // Limits the repeated runs to mid-sized inputs; the 75025-byte Fibonacci word, for one, is
        // compressed only once.
        if (in.size() > 1000 && in.size() < 70000) {
            EXPECT_EQ(compress<StreamAdapterLZSS>(in, 1), expected);
            EXPECT_EQ(compress<StreamAdapterLZSS>(in, 4093), expected);
        }
    }
}

TEST(Lzss, CompressesWhatRepeats) {
    // 65536 zeros need 3641 references: 455 full groups of 17 bytes and one of 3, which with the
    // header makes 7742, below the limit of 8192.
    Bytes zeros(64 * 1024, 0);
    // 18 bytes per 2-byte reference, 8 references per 17-byte group.
    EXPECT_LT(compress<StreamAdapterLZSS>(zeros).size(), zeros.size() / 8);
    // The limit is 4 + 65536 + 8192 = 73732 bytes; a reference can only lower the size, since it
    // replaces at least three literals.
    Bytes random = randomBytes(64 * 1024, 3);
    // At worst literals only: one flag byte per 8 bytes.
    EXPECT_LE(compress<StreamAdapterLZSS>(random).size(), 4 + random.size() + random.size() / 8);
}

TEST(Lzss, BadHeadersFailTheAdapter) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Where a payload follows, it is the valid encoding of "x", so only the header can be the
    // cause of failure.
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {'K'}},
        {"three bytes", {'K', 'Q', 1}},
        {"LZW type", {'K', 'Q', 2, 0, 0x01, 0x78}},
        {"type 0", {'K', 'Q', 0, 0, 0x01, 0x78}},
        {"wrong magic", {'Q', 'K', 1, 0, 0x01, 0x78}},
        {"lower case", {'k', 'q', 1, 0, 0x01, 0x78}},
    };
    for (const auto& c : cases) expectBadHeaderFails<StreamAdapterLZSS>(c.name, c.bytes);
    // The fourth byte is not examined.
    EXPECT_EQ(decompress<StreamAdapterLZSS>({'K', 'Q', 1, 0x55, 0x01, 0x78}), bytesOf("x"));
}

TEST(Lzss, MissingOrUnreadyInnerStreamFailsTheAdapter) {
    StreamAdapterLZSS none;
    none.initialize(Stream::STREAM_MODE_NONE);
    none.attach(nullptr, false);
    EXPECT_TRUE(none.isTerminated());
    EXPECT_EQ(none.getStreamMode(), Stream::STREAM_MODE_NONE);

    MemoryStream closed;  // never opened: state none
    StreamAdapterLZSS a;
    a.initialize(Stream::STREAM_MODE_NONE);
    a.attach(&closed, false);
    uint8_t out[4];
    // Neither direction may move any data when the inner stream has no mode.
    EXPECT_EQ(a.read(out, 4), 0u);
    EXPECT_EQ(a.write("abc", 3), 0u);
    EXPECT_TRUE(a.isTerminated());
}

TEST(Lzss, TruncatedStreamsDeliverAPrefixAndEnd) {
    Bytes plain = repetitiveText(3000);
    Bytes r = randomBytes(500, 4);
    // Random bytes after repeating text let the cuts fall among literals as well as references.
    plain.insert(plain.end(), r.begin(), r.end());
    expectTruncationsDeliverAPrefix<StreamAdapterLZSS>(plain);
}

TEST(Lzss, WritingNothingLeavesTheHeader) {
    MemoryStream sink;
    sink.initializeWriteBuffer(0);
    {
        StreamAdapterLZSS a;
        openWrite(a, &sink);
        EXPECT_EQ(contents(sink), header(1, {})) << "the header is written at attach";
    }
    // Destroying the adapter must not add an empty group, that is, a flag byte with nothing after
    // it.
    EXPECT_EQ(contents(sink), header(1, {}));
}

TEST(Lzss, WriteReportsTheCompressedBytesOfTheCall) {
    expectWriteReportsTheCompressedBytes<StreamAdapterLZSS>(randomBytes(100000, 5));
}

TEST(Lzss, TheStreamEndsOnceAndLaterWritesAreRefused) {
    MemoryStream sink;
    sink.initializeWriteBuffer(0);
    {
        StreamAdapterLZSS a;
        openWrite(a, &sink);
        a.write("x", 1);
        a.flush();
        EXPECT_EQ(contents(sink), header(1, {0x01, 0x78}));
        // The flush has already written the unfinished group and ended the stream, so neither this
        // write, the second flush nor the destructor may add a byte.
        EXPECT_EQ(a.write("yz", 2), 0u);
        a.flush();
    }
    EXPECT_EQ(contents(sink), header(1, {0x01, 0x78}));
}

// Takes `room` bytes, then no more.
class FullSink : public MemoryStream {
public:
    explicit FullSink(uint32_t r) : room(r) { initializeWriteBuffer(0); }
    uint32_t _write(const void* source, uint32_t n) override {
        // Passes on only what still fits and returns the short count. With room for 100 bytes, a
        // write of 300 stores 100, and later writes store none.
        uint32_t k = n < room ? n : room;
        room -= k;
        return MemoryStream::_write(source, k);
    }
    uint32_t room;
};

TEST(Lzss, AShortInnerWriteStopsTheEncoder) {
    FullSink sink(1000);
    StreamAdapterLZSS a;
    openWrite(a, &sink);
    Bytes in = randomBytes(50000, 6);
    // The 4-byte header used up part of the room at attach, which leaves 1000 - 4 = 996 for
    // compressed bytes.
    EXPECT_EQ(a.write(in.data(), static_cast<uint32_t>(in.size())), 996u);
    // Room alone must not revive the encoder: bytes were lost at the short write, so anything
    // appended now would not decode.
    sink.room = 1u << 30;
    EXPECT_EQ(a.write(in.data(), 100), 0u) << "an incomplete stream is not continued";
    a.flush();
    EXPECT_EQ(contents(sink).size(), 1000u);
}

TEST(Lzss, RoundTripsThroughAFile) {
    // A writable array, because mkstemp replaces the X characters in place. It also creates the
    // file, and its descriptor is closed since FileStream opens the file by name.
    char path[] = "/tmp/lzssXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    Bytes plain = repetitiveText(100000);
    {
        auto* file = new pelorin::FileStream;
        ASSERT_TRUE(file->open(path, Stream::STREAM_MODE_WRITE));
        StreamAdapterLZSS a;
        openWrite(a, file, true);
        // No flush follows: the adapter's destructor has to finish the stream at the end of this
        // block, before the file is opened for reading.
        a.write(plain.data(), static_cast<uint32_t>(plain.size()));
    }
    // One byte at a time, one window's size, and more than the whole text in a single read.
    for (uint32_t piece : {1u, 4096u, 1u << 20}) {
        auto* file = new pelorin::FileStream;
        ASSERT_TRUE(file->open(path, Stream::STREAM_MODE_READ));
        StreamAdapterLZSS a;
        openRead(a, file, true);
        Bytes out, buf(piece);
        uint32_t got;
        while ((got = a.read(buf.data(), piece)) > 0) out.insert(out.end(), buf.begin(), buf.begin() + got);
        EXPECT_EQ(out, plain) << piece;
        EXPECT_TRUE(a.isTerminated());
    }
    std::remove(path);
}

}  // namespace
