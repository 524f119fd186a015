// Pieces the fuzz targets share: the abort that reports a broken promise, a
// pass-through adapter, and decoding or packing through a stream adapter.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/object/MemoryStream.h"
#include "runtime/object/Stream.h"
#include "runtime/object/StreamAdapter.h"

namespace fuzz {

inline void require(bool ok) {
    if (!ok) std::abort();
}

// The input read a byte at a time; zeros once it is used up.
class ByteReader {
public:
    ByteReader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    uint8_t u8() { return at_ < n_ ? d_[at_++] : 0; }
    // Little-endian.
    uint16_t u16() {
        const uint8_t low = u8();
        return static_cast<uint16_t>(low | (u8() << 8));
    }
    // Any bit pattern, NaN and infinities included.
    float rawFloat() {
        const uint32_t low = u16();
        const uint32_t bits = low | (uint32_t(u16()) << 16);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    bool more() const { return at_ < n_; }

protected:
    const uint8_t* d_;
    size_t n_;
    size_t at_ = 0;
};

// Passes bytes through unchanged but, like the compressing adapters, cannot
// tell how many remain.
class OpaqueAdapter : public pelorin::StreamAdapter {
public:
    uint32_t _read(void* destination, uint32_t n) override { return inner->read(destination, n); }
    uint32_t _write(const void* source, uint32_t n) override { return inner->write(source, n); }
    void _flush() override {}
};

// Everything an adapter writes for `size` bytes in one write, header
// included, once it is destroyed.
template <typename Adapter, typename Out = std::string>
Out pack(const void* data, size_t size) {
    pelorin::MemoryStream sink;
    sink.initializeWriteBuffer(0);
    {
        Adapter a;
        a.initialize(pelorin::Stream::STREAM_MODE_NONE);
        a.attach(&sink, false);
        a.initializeWrite();
        a.write(data, static_cast<uint32_t>(size));
    }
    const auto& b = sink.getWriteBuffer();
    const auto* p = reinterpret_cast<const typename Out::value_type*>(b.getPtr(0));
    return Out(p, p + b.getSize());
}

// Decodes bytes through an adapter in reads of `piece` bytes, up to
// `maxOutput`; reads stay inside the piece, and one that delivers nothing
// leaves the adapter terminated.
template <typename Adapter>
std::vector<uint8_t> decode(const uint8_t* data, size_t size, uint32_t piece, size_t maxOutput) {
    pelorin::MemoryStream source;
    source.initializeReadBuffer(data, static_cast<uint32_t>(size));
    Adapter a;
    a.initialize(pelorin::Stream::STREAM_MODE_NONE);
    a.attach(&source, false);
    a.initializeRead();
    std::vector<uint8_t> out;
    std::vector<uint8_t> buf(piece + 1);
    while (out.size() < maxOutput) {
        buf[piece] = 0x5A;
        uint32_t got = a.read(buf.data(), piece);
        require(got <= piece && buf[piece] == 0x5A);
        out.insert(out.end(), buf.begin(), buf.begin() + got);
        if (got == 0) {
            require(a.isTerminated());
            break;
        }
    }
    return out;
}

// The decoded bytes do not depend on the size of the reads: small reads of a
// size the input picks, against large ones.
template <typename Adapter>
void requireSameInEveryPieceSize(const uint8_t* data, size_t size, size_t maxOutput) {
    const uint32_t piece = size > 4 ? 1 + data[size - 1] % 23 : 1;
    auto small = decode<Adapter>(data, size, piece, maxOutput);
    auto whole = decode<Adapter>(data, size, 1u << 14, maxOutput);
    size_t n = small.size() < whole.size() ? small.size() : whole.size();
    for (size_t i = 0; i < n; ++i) require(small[i] == whole[i]);
    require(small.size() == whole.size() || n >= maxOutput);
}

}  // namespace fuzz
