// Helpers of the LZSS and LZW suites and the compression benchmark: run
// bytes through an adapter over a memory stream, in pieces of a chosen size,
// and make test inputs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/object/MemoryStream.h"
#include "runtime/object/Stream.h"

namespace compression {

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes contents(const pelorin::MemoryStream& m) {
    const auto& b = m.getWriteBuffer();
    if (b.getSize() == 0) return {};
    return Bytes(b.getPtr(0), b.getPtr(0) + b.getSize());
}

// Sets an adapter up to decode what `source` holds.
template <typename Adapter>
void openRead(Adapter& a, pelorin::Stream* source, bool own = false) {
    a.initialize(pelorin::Stream::STREAM_MODE_NONE);
    a.attach(source, own);
    a.initializeRead();
}

// Sets an adapter up to decode `packed` through `source`, which must outlive it.
template <typename Adapter>
void openRead(Adapter& a, pelorin::MemoryStream& source, const Bytes& packed) {
    source.initializeReadBuffer(packed.data(), static_cast<uint32_t>(packed.size()));
    openRead(a, &source);
}

// Sets an adapter up to encode into `sink`.
template <typename Adapter>
void openWrite(Adapter& a, pelorin::Stream* sink, bool own = false) {
    a.initialize(pelorin::Stream::STREAM_MODE_NONE);
    a.attach(sink, own);
    a.initializeWrite();
}

// Writes in through an adapter in pieces of `piece` bytes (0: one write) and
// destroys it, which ends the stream. The whole output, header included.
// `reserve` sizes the sink's buffer up front.
template <typename Adapter>
Bytes compress(const Bytes& in, size_t piece = 0, uint32_t reserve = 0) {
    pelorin::MemoryStream sink;
    sink.initializeWriteBuffer(reserve);
    {
        Adapter a;
        openWrite(a, &sink);
        if (piece == 0) piece = in.size();
        for (size_t at = 0; at < in.size(); at += piece)
            a.write(in.data() + at, static_cast<uint32_t>(std::min(piece, in.size() - at)));
    }
    return contents(sink);
}

// Reads everything an adapter delivers from `packed`, in pieces of `piece`
// bytes, until a read delivers less than asked.
template <typename Adapter>
Bytes decompress(const Bytes& packed, size_t piece = 1 << 20) {
    pelorin::MemoryStream source;
    Adapter a;
    openRead(a, source, packed);
    Bytes out;
    Bytes buf(piece);
    for (;;) {
        uint32_t got = a.read(buf.data(), static_cast<uint32_t>(piece));
        out.insert(out.end(), buf.begin(), buf.begin() + got);
        if (got < piece) break;
    }
    return out;
}

inline Bytes header(uint8_t type, const Bytes& body) {
    Bytes b = {'K', 'Q', type, 0};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

inline Bytes randomBytes(size_t n, uint32_t seed) {
    Bytes b(n);
    uint64_t s = 0x9E3779B97F4A7C15ull ^ seed;
    for (auto& c : b) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        c = static_cast<uint8_t>(s >> 29);
    }
    return b;
}

inline Bytes repetitiveText(size_t n) {
    static const char* const words[] = {"the ", "ball ", "court ", "serve ", "net ", "game ", "set ", "match ",
                                        "player ", "umpire ", "\n"};
    Bytes b;
    b.reserve(n);
    uint32_t s = 7;
    while (b.size() < n) {
        s = s * 1103515245u + 12345u;
        const char* w = words[(s >> 16) % 11];
        while (*w && b.size() < n) b.push_back(static_cast<uint8_t>(*w++));
    }
    return b;
}

// Round-trip inputs: random bytes, repetitive text of `textSize` bytes, a
// run of zeros and a mix of all three.
inline std::vector<std::pair<const char*, Bytes>> roundTripInputs(const char* randomName, size_t textSize) {
    Bytes mixed = repetitiveText(50000);
    Bytes r = randomBytes(30000, 9);
    mixed.insert(mixed.end(), r.begin(), r.end());
    mixed.insert(mixed.end(), 5000, 0xFF);
    return {
        {randomName, randomBytes(300 * 1024, 1)},
        {"repetitive text", repetitiveText(textSize)},
        {"64 KB zeros", Bytes(64 * 1024, 0)},
        {"mixed", std::move(mixed)},
    };
}

}  // namespace compression
