// Saving and loading object trees as chunk files, plain and LZW-compressed.
//
// 100,000 small objects (integers, a float, a byte, a short name, a short
// value array, a weak parent link, a weak link across the tree and a strong
// child array). A chunk file names its objects by 16-bit ids, so one file
// holds at most 22,767 of them: the 100,000 go as five files of 20,000, each
// a tree of its own. Figures are objects and file bytes (uncompressed for
// plain files, compressed for LZW) per second. BM_LoadPeak reports once what
// a load takes from the heap beyond the file itself and how many blocks it
// allocates per object.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/Reflection.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/StreamAdapterLZW.h"
#include "runtime/object/System.h"

namespace cbench {

class LibBench : public pelorin::Library<LibBench> {
public:
    const char* getLibraryName() const override { return "bench"; }
    int getVersion() const override { return 1; }
    bool testVersion(int version) const override { return version == 1; }
};

class Cell : public pelorin::Object {
    PELORIN_CLASS(cbench, Cell, pelorin::Object, id, weight, kind, name, samples, parent, across, children)

public:
    int32_t id;
    float weight;
    uint8_t kind;
    pelorin::String name;
    pelorin::Vector<uint16_t> samples;
    Cell* parent;
    Cell* across;
    pelorin::ObjectVector<Cell, true> children;
};

PELORIN_DEFINE_LIBRARY(LibBench);

PELORIN_VALUE_FIELD(Cell, id, "s32", 0);
PELORIN_VALUE_FIELD(Cell, weight, "f32", 0);
PELORIN_VALUE_FIELD(Cell, kind, "u8", 0);
PELORIN_VALUE_FIELD(Cell, name, "pelorin::String", 0);
PELORIN_ARRAY_FIELD(Cell, samples, "u16", 0);
PELORIN_OBJECT_FIELD(Cell, parent, pelorin::WEAK, 0);
PELORIN_OBJECT_FIELD(Cell, across, pelorin::WEAK, 0);
PELORIN_OBJECT_ARRAY_FIELD(Cell, children, "cbench::Cell", 0);
PELORIN_DEFINE_CLASS(Cell, LibBench, pelorin::CONCRETE);

}  // namespace cbench

namespace {

using cbench::Cell;
using Bytes = std::vector<uint8_t>;

constexpr int kFiles = 5;
constexpr int kPerFile = 20000;
constexpr int kObjects = kFiles * kPerFile;

void start() {
    static bool started = false;
    if (!started) pelorin::System::initializeSystem(0);
    started = true;
}

// A tree of n cells: each has up to 6 children, a weak link to its parent and
// one to a cell elsewhere in the tree.
Cell* makeTree(int n, uint32_t seed) {
    std::vector<Cell*> cells(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Cell* c = pelorin::createObject<Cell>();
        c->id = i;
        c->weight = static_cast<float>(i) * 0.25f;
        c->kind = static_cast<uint8_t>(i % 7);
        c->name.format("cell%d", i);
        c->samples.setArraySize(3);
        for (int k = 0; k < 3; ++k) c->samples.data[k] = static_cast<uint16_t>(i + k);
        cells[static_cast<size_t>(i)] = c;
    }
    for (int i = 1; i < n; ++i) {
        Cell* parent = cells[static_cast<size_t>((i - 1) / 6)];
        if (parent->children.count == 0) parent->children.setArraySize(6);
        parent->children.setByIndex((i - 1) % 6, cells[static_cast<size_t>(i)]);
        cells[static_cast<size_t>(i)]->parent = parent;
    }
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        cells[static_cast<size_t>(i)]->across = cells[(seed >> 8) % static_cast<uint32_t>(n)];
    }
    for (int i = 1; i < n; ++i) cells[static_cast<size_t>(i)]->unlink();
    return cells[0];
}

struct Forest {
    std::vector<Cell*> roots;
    std::vector<Bytes> plain;
    std::vector<Bytes> lzw;
    size_t plainBytes = 0;
    size_t lzwBytes = 0;
};

Bytes bytesOf(const pelorin::MemoryStream& s) {
    const auto& b = s.getWriteBuffer();
    return Bytes(b.getPtr(0), b.getPtr(0) + b.getSize());
}

Bytes save(Cell* root, bool compressed) {
    pelorin::MemoryStream sink;
    sink.initializeWriteBuffer(0);
    pelorin::Serializer s;
    if (compressed) {
        pelorin::StreamAdapterLZW lzw;
        lzw.initialize(pelorin::Stream::STREAM_MODE_NONE);
        lzw.attach(&sink, false);
        lzw.initializeWrite();
        if (!s.serialize(root, "forest.pqz", "forest", &lzw)) std::abort();
        lzw.flush();
    } else {
        if (!s.serialize(root, "forest.pqo", "forest", &sink)) std::abort();
    }
    return bytesOf(sink);
}

pelorin::Object* load(const Bytes& file, bool compressed) {
    pelorin::Serializer s;
    if (!compressed) return s.deserializeFromMemory(file.data(), static_cast<unsigned>(file.size()));
    pelorin::MemoryStream source;
    source.initializeReadBuffer(file.data(), static_cast<uint32_t>(file.size()));
    pelorin::StreamAdapterLZW lzw;
    lzw.initialize(pelorin::Stream::STREAM_MODE_NONE);
    lzw.attach(&source, false);
    lzw.initializeRead();
    return s.deserialize("forest.pqz", &lzw);
}

Forest& forest() {
    static Forest f = [] {
        start();
        Forest out;
        for (int i = 0; i < kFiles; ++i) {
            out.roots.push_back(makeTree(kPerFile, 17u + static_cast<uint32_t>(i)));
            out.plain.push_back(save(out.roots.back(), false));
            out.lzw.push_back(save(out.roots.back(), true));
            out.plainBytes += out.plain.back().size();
            out.lzwBytes += out.lzw.back().size();
        }
        return out;
    }();
    return f;
}

void report(benchmark::State& state, size_t bytes) {
    state.counters["objects"] = benchmark::Counter(static_cast<double>(kObjects) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * static_cast<int64_t>(state.iterations()));
}

void BM_Save(benchmark::State& state) {
    Forest& f = forest();
    const bool compressed = state.range(0) != 0;
    for (auto _ : state) {
        for (Cell* root : f.roots) benchmark::DoNotOptimize(save(root, compressed));
    }
    report(state, compressed ? f.lzwBytes : f.plainBytes);
}

void BM_Load(benchmark::State& state) {
    Forest& f = forest();
    const bool compressed = state.range(0) != 0;
    pelorin::ChunkProcessorBinary::_verifyCRC = state.range(1) != 0;
    for (auto _ : state) {
        for (int i = 0; i < kFiles; ++i) {
            pelorin::Object* root = load(compressed ? f.lzw[static_cast<size_t>(i)] : f.plain[static_cast<size_t>(i)],
                                         compressed);
            if (root == nullptr) std::abort();
            root->unlink();
        }
    }
    pelorin::ChunkProcessorBinary::_verifyCRC = false;
    report(state, compressed ? f.lzwBytes : f.plainBytes);
}

// Heap in use, sampled at every allocation while the hook is set.
size_t gBase = 0;
size_t gPeak = 0;
int64_t gBlocks = 0;

size_t heapInUse() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void sample(int delta) {
    if (delta > 0) {
        ++gBlocks;
        size_t now = heapInUse();
        if (now > gPeak) gPeak = now;
    }
}

// One file of n cells, plain and LZW-compressed, made once per n.
struct Sized {
    Bytes plain;
    Bytes lzw;
};

const Sized& sized(int n) {
    static std::map<int, Sized> files;
    auto it = files.find(n);
    if (it != files.end()) return it->second;
    start();
    Cell* root = makeTree(n, 5u);
    Sized out{save(root, false), save(root, true)};
    root->unlink();
    return files.emplace(n, std::move(out)).first->second;
}

// One load of one file of 1,000 to 22,000 objects: the heap it takes at its
// peak (the objects it builds included) and what the loaded tree keeps,
// against the file's size, and the heap blocks it takes per object.
void BM_LoadPeak(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const Sized& f = sized(objects);
    const bool compressed = state.range(1) != 0;
    pelorin::ChunkProcessorBinary::_verifyCRC = state.range(2) != 0;
    const Bytes& file = compressed ? f.lzw : f.plain;
    double peak = 0;
    double kept = 0;
    double blocks = 0;
    for (auto _ : state) {
        gBase = heapInUse();
        gPeak = gBase;
        gBlocks = 0;
        kiv::Platform::_pAllocationHook = sample;
        pelorin::Object* root = load(file, compressed);
        kiv::Platform::_pAllocationHook = nullptr;
        if (root == nullptr) std::abort();
        kept = static_cast<double>(heapInUse() - gBase);
        root->unlink();
        peak = static_cast<double>(gPeak - gBase);
        blocks = static_cast<double>(gBlocks);
    }
    pelorin::ChunkProcessorBinary::_verifyCRC = false;
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.counters["plain_bytes"] = static_cast<double>(f.plain.size());
    state.counters["peak_heap_bytes"] = peak;
    // What the loaded tree keeps; the rest of the peak is the reader's own.
    state.counters["tree_heap_bytes"] = kept;
    state.counters["peak_per_plain_byte"] = peak / static_cast<double>(f.plain.size());
    state.counters["tree_per_plain_byte"] = kept / static_cast<double>(f.plain.size());
    state.counters["blocks_per_object"] = blocks / objects;
}

}  // namespace

BENCHMARK(BM_Save)->ArgNames({"lzw"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->ArgNames({"lzw", "crc"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPeak)
    ->ArgNames({"objects", "lzw", "crc"})
    ->Args({1000, 0, 0})
    ->Args({10000, 0, 0})
    ->Args({22000, 0, 0})
    ->Args({22000, 0, 1})
    ->Args({22000, 1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
