// Checks the LZSS and LZW suites both make of their adapter.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "tests/runtime/object/CompressionSupport.h"

namespace compression {

// `plain` encodes to `packed` (after the header of `type`) and back, in one
// piece and byte by byte.
template <typename Adapter>
void expectWorkedVector(uint8_t type, const char* name, const Bytes& plain, const Bytes& packed) {
    Bytes expected = header(type, packed);
    EXPECT_EQ(compress<Adapter>(plain), expected) << name;
    EXPECT_EQ(compress<Adapter>(plain, 1), expected) << name << ", byte by byte";
    EXPECT_EQ(decompress<Adapter>(expected), plain) << name;
    EXPECT_EQ(decompress<Adapter>(expected, 1), plain) << name << ", byte by byte";
}

template <typename Adapter>
void expectRoundTripsInEveryReadPieceSize(const char* name, const Bytes& plain) {
    Bytes packed = compress<Adapter>(plain);
    for (size_t piece : {size_t(1), size_t(7), plain.size() + 1}) {
        EXPECT_EQ(decompress<Adapter>(packed, piece), plain) << name << ", pieces of " << piece;
    }
}

template <typename Adapter>
void expectOutputIndependentOfWritePieces(const char* name, const Bytes& plain) {
    Bytes whole = compress<Adapter>(plain);
    for (size_t piece : {size_t(1), size_t(17), size_t(4097)}) {
        EXPECT_EQ(compress<Adapter>(plain, piece), whole) << name << ", pieces of " << piece;
    }
}

// A bad header: the adapter is unavailable, delivers nothing and ends.
template <typename Adapter>
void expectBadHeaderFails(const char* name, const Bytes& bytes) {
    pelorin::MemoryStream source;
    Adapter a;
    openRead(a, source, bytes);
    uint8_t out[16];
    EXPECT_FALSE(a.isAvailable()) << name;
    EXPECT_EQ(a.read(out, sizeof out), 0u) << name;
    EXPECT_TRUE(a.isTerminated()) << name;
}

// Every cut of the stream of `plain` delivers a prefix of it and ends, in
// small and large reads, never writing past a read's piece.
template <typename Adapter>
void expectTruncationsDeliverAPrefix(const Bytes& plain) {
    Bytes packed = compress<Adapter>(plain);
    for (size_t cut = 4; cut < packed.size(); cut += cut < 64 || cut + 64 > packed.size() ? 1 : 29) {
        // An exact-size copy: reading past the cut is caught by the sanitizer.
        Bytes part(packed.begin(), packed.begin() + static_cast<long>(cut));
        for (size_t piece : {size_t(1), size_t(64 * 1024)}) {
            pelorin::MemoryStream source;
            Adapter a;
            openRead(a, source, part);
            Bytes out;
            Bytes buf(piece + 8, 0xA5);
            for (;;) {
                uint32_t got = a.read(buf.data(), static_cast<uint32_t>(piece));
                ASSERT_LE(got, piece);
                for (size_t k = piece; k < buf.size(); ++k) ASSERT_EQ(buf[k], 0xA5) << "written past the piece";
                out.insert(out.end(), buf.begin(), buf.begin() + got);
                if (got < piece) break;
            }
            ASSERT_TRUE(a.isTerminated()) << cut;
            ASSERT_LE(out.size(), plain.size()) << cut;
            ASSERT_TRUE(std::equal(out.begin(), out.end(), plain.begin())) << cut;
            uint8_t c;
            ASSERT_EQ(a.read(&c, 1), 0u) << cut;
        }
    }
}

// Each write reports the compressed bytes it put out, header aside, and
// writing in pieces makes the same stream as one write.
template <typename Adapter>
void expectWriteReportsTheCompressedBytes(const Bytes& in) {
    pelorin::MemoryStream sink;
    sink.initializeWriteBuffer(0);
    Adapter a;
    openWrite(a, &sink);
    uint32_t total = 0;
    for (size_t at = 0; at < in.size(); at += 1000) total += a.write(in.data() + at, 1000);
    EXPECT_EQ(total + 4, contents(sink).size());
    a.flush();
    EXPECT_EQ(contents(sink), compress<Adapter>(in));
}

}  // namespace compression
