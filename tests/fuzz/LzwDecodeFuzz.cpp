// Fuzz target: the LZW adapter decoding arbitrary bytes (header included).
// Whatever the input, reads stay inside the destination, a read that
// delivers nothing leaves the adapter terminated, and the bytes do not
// depend on the size of the reads.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/object/MemoryStream.h"
#include "runtime/object/StreamAdapterLZW.h"

namespace {

// A hostile stream may expand more than a thousandfold; the harness stops
// reading here.
constexpr size_t kMaxOutput = 1u << 20;

void require(bool ok) {
    if (!ok) std::abort();
}

std::vector<uint8_t> decode(const uint8_t* data, size_t size, uint32_t piece) {
    pelorin::MemoryStream source;
    source.initializeReadBuffer(data, static_cast<uint32_t>(size));
    pelorin::StreamAdapterLZW a;
    a.initialize(pelorin::Stream::STREAM_MODE_NONE);
    a.attach(&source, false);
    a.initializeRead();
    std::vector<uint8_t> out;
    std::vector<uint8_t> buf(piece + 1);
    while (out.size() < kMaxOutput) {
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

std::string encode(const std::string& plain) {
    pelorin::MemoryStream sink;
    sink.initializeWriteBuffer(0);
    {
        pelorin::StreamAdapterLZW a;
        a.initialize(pelorin::Stream::STREAM_MODE_NONE);
        a.attach(&sink, false);
        a.initializeWrite();
        a.write(plain.data(), static_cast<uint32_t>(plain.size()));
    }
    const auto& b = sink.getWriteBuffer();
    return std::string(reinterpret_cast<const char*>(b.getPtr(0)), b.getSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Large enough for a stream past one restart of the dictionary.
    if (size > (8u << 10)) return 0;
    const uint32_t piece = size > 4 ? 1 + data[size - 1] % 23 : 1;
    auto small = decode(data, size, piece);
    auto whole = decode(data, size, 1u << 14);
    size_t n = small.size() < whole.size() ? small.size() : whole.size();
    for (size_t i = 0; i < n; ++i) require(small[i] == whole[i]);
    require(small.size() == whole.size() || n >= kMaxOutput);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back(encode("x"));
    seeds->push_back(encode("aaaa"));
    seeds->push_back(encode("the ball, the net, the court; the ball, the net, the set"));
    seeds->push_back(encode(std::string(3000, '\0')));
    // Varied bytes: nearly one code per byte, so just past one restart of
    // the dictionary.
    std::string varied(5000, '\0');
    uint32_t s = 1;
    for (auto& c : varied) {
        s = s * 1103515245u + 12345u;
        c = static_cast<char>(s >> 23);
    }
    seeds->push_back(encode(varied));
}
