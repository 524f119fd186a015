// Throughput of the LZSS and LZW stream adapters beside zlib at its default
// level, on the same inputs: random bytes, repetitive text and a table of
// binary records. Figures are bytes of uncompressed data per second.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/object/MemoryStream.h"
#include "runtime/object/StreamAdapterLZSS.h"
#include "runtime/object/StreamAdapterLZW.h"
#include "tests/runtime/object/CompressionSupport.h"

namespace {

using compression::Bytes;

// The text and the records are cut to exactly this size, so the last word or record may be
// incomplete. 48-byte records leave 32 bytes for the last one.
constexpr size_t kInputSize = 8u << 20;
// Decoders are read in the steps the file-access library uses.
constexpr uint32_t kReadStep = 0x32000;

// The fixed seed gives the same text on every run, so ratios and times can be compared between
// runs.
Bytes makeText() {
    static const char* const words[] = {"the ",     "ball ",  "court ",   "serve ",  "net ",     "game ",
                                        "set ",     "match ", "player ",  "umpire ", "volley ",  "rally ",
                                        "deuce ",   "love ",  "advantage ", "fault ", "baseline ", "crowd ",
                                        "racket ",  ".\n"};
    Bytes b;
    b.reserve(kInputSize);
    uint32_t s = 7;
    while (b.size() < kInputSize) {
        s = s * 1103515245u + 12345u;
        // Takes the high bits because the low bits of a generator that wraps at a power of two
        // repeat after very few draws.
        const char* w = words[(s >> 16) % 20];
        while (*w && b.size() < kInputSize) b.push_back(static_cast<uint8_t>(*w++));
    }
    return b;
}

// 48-byte records as a game table would hold them: an id counting up, a few
// small integers, floats that change slowly, a name from a short list.
Bytes makeRecords() {
    static const char* const names[] = {"ACE", "BASELINE", "CHIP", "DROP", "LOB", "SMASH", "SLICE", "TOPSPIN"};
    Bytes b;
    b.reserve(kInputSize);
    uint32_t s = 11;
    for (uint32_t id = 0; b.size() < kInputSize; ++id) {
        // Zeroed first because the fields leave gaps, at bytes 10, 20 and 40 onwards, which would
        // otherwise hold indeterminate values and make the input differ between runs.
        uint8_t rec[48] = {};
        s = s * 1103515245u + 12345u;
        // kind, level and spin come from separate bit ranges of one draw. kind also selects the
        // name, so the two always agree within a record.
        uint32_t kind = (s >> 16) & 7;
        uint16_t level = static_cast<uint16_t>((s >> 8) & 31);
        // Climbs from 20.0 to 69.95 over 1,000 records, then starts again.
        float speed = 20.0f + static_cast<float>(id % 1000) * 0.05f;
        float spin = static_cast<float>((s >> 20) & 255) * 0.25f;
        std::memcpy(rec, &id, 4);
        std::memcpy(rec + 4, &kind, 4);
        std::memcpy(rec + 8, &level, 2);
        std::memcpy(rec + 12, &speed, 4);
        std::memcpy(rec + 16, &spin, 4);
        // strncpy fills the rest of the 16 bytes with zeros, and the longest name has 8 letters,
        // so the field is always terminated.
        std::strncpy(reinterpret_cast<char*>(rec + 24), names[kind], 16);
        for (uint8_t c : rec) {
            if (b.size() < kInputSize) b.push_back(c);
        }
    }
    return b;
}

// The first call builds all three inputs, and the benchmarks make it before their timed loops. The
// index is not checked and has to be 0 to 2, in the order inputName uses.
const Bytes& input(int64_t which) {
    static const Bytes inputs[3] = {compression::randomBytes(kInputSize, 0), makeText(), makeRecords()};
    return inputs[which];
}

const char* inputName(int64_t which) {
    static const char* const names[3] = {"random", "text", "records"};
    return names[which];
}

// One write into a sink sized up front, so growing it is not measured.
template <typename Adapter>
Bytes adapterCompress(const Bytes& in) {
    // Leaves a quarter plus 64 bytes beyond the input's size for data that grows when packed, as
    // random bytes can.
    return compression::compress<Adapter>(in, 0, static_cast<uint32_t>(in.size() + in.size() / 4 + 64));
}

template <typename Adapter>
size_t adapterDecompress(const Bytes& packed, uint8_t* out, size_t capacity) {
    pelorin::MemoryStream source;
    Adapter a;
    compression::openRead(a, source, packed);
    size_t total = 0;
    while (total < capacity) {
        // The last request is trimmed to the room left in out. A full 8 MiB takes 41 reads: 40 of
        // 204,800 bytes and one of 196,608.
        uint32_t step = capacity - total < kReadStep ? static_cast<uint32_t>(capacity - total) : kReadStep;
        uint32_t got = a.read(out + total, step);
        total += got;
        // A short read is taken as the end of the data. The caller compares the total with the
        // size it expects.
        if (got < step) break;
    }
    return total;
}

Bytes zlibCompress(const Bytes& in) {
    // compressBound gives the worst-case size, so the output always fits. n goes in as the
    // capacity and comes back as the packed size.
    uLongf n = compressBound(in.size());
    Bytes out(n);
    compress2(out.data(), &n, in.data(), in.size(), Z_DEFAULT_COMPRESSION);
    out.resize(n);
    return out;
}

size_t zlibDecompress(const Bytes& packed, uint8_t* out, size_t capacity) {
    z_stream z = {};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    size_t total = 0;
    int rc = Z_OK;
    // Ends at the stream's end, on an error or when out is full. Output is offered in the same
    // steps as the adapters use, so call overhead is comparable.
    while (rc == Z_OK && total < capacity) {
        z.next_out = out + total;
        z.avail_out = static_cast<uInt>(capacity - total < kReadStep ? capacity - total : kReadStep);
        uInt before = z.avail_out;
        rc = inflate(&z, Z_NO_FLUSH);
        total += before - z.avail_out;
    }
    inflateEnd(&z);
    return total;
}

// The three codecs share no base class. BM_Encode and BM_Decode need only these two static
// functions, and resolve them at compile time.
struct Lzss {
    static Bytes compress(const Bytes& in) { return adapterCompress<pelorin::StreamAdapterLZSS>(in); }
    static size_t decompress(const Bytes& p, uint8_t* o, size_t c) {
        return adapterDecompress<pelorin::StreamAdapterLZSS>(p, o, c);
    }
};
struct Lzw {
    static Bytes compress(const Bytes& in) { return adapterCompress<pelorin::StreamAdapterLZW>(in); }
    static size_t decompress(const Bytes& p, uint8_t* o, size_t c) {
        return adapterDecompress<pelorin::StreamAdapterLZW>(p, o, c);
    }
};
struct Zlib {
    static Bytes compress(const Bytes& in) { return zlibCompress(in); }
    static size_t decompress(const Bytes& p, uint8_t* o, size_t c) { return zlibDecompress(p, o, c); }
};

template <typename Codec>
void BM_Encode(benchmark::State& state) {
    const Bytes& in = input(state.range(0));
    size_t packedSize = 0;
    for (auto _ : state) {
        Bytes packed = Codec::compress(in);
        packedSize = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    // The ratio is packed size over input size, so smaller is better; cut to five characters, a
    // quarter reads 0.250.
    state.SetLabel(std::string(inputName(state.range(0))) + ", ratio " +
                   std::to_string(static_cast<double>(packedSize) / static_cast<double>(in.size())).substr(0, 5));
}

template <typename Codec>
void BM_Decode(benchmark::State& state) {
    const Bytes& in = input(state.range(0));
    const Bytes packed = Codec::compress(in);
    Bytes out(in.size());
    for (auto _ : state) {
        size_t n = Codec::decompress(packed, out.data(), out.size());
        // Only the size is checked in each iteration. The bytes are compared once after the loop,
        // so that cost stays out of the timing.
        if (n != in.size()) state.SkipWithError("decoded size differs");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (out != in) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    state.SetLabel(inputName(state.range(0)));
}

// Arguments 0, 1 and 2 select random bytes, text and records. Applying this to each registration
// keeps the codecs on the same inputs.
void inputs(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_Decode, Zlib)->Apply(inputs);
BENCHMARK_TEMPLATE(BM_Decode, Lzss)->Apply(inputs);
BENCHMARK_TEMPLATE(BM_Decode, Lzw)->Apply(inputs);
BENCHMARK_TEMPLATE(BM_Encode, Zlib)->Apply(inputs);
BENCHMARK_TEMPLATE(BM_Encode, Lzss)->Apply(inputs);
BENCHMARK_TEMPLATE(BM_Encode, Lzw)->Apply(inputs);

}  // namespace
