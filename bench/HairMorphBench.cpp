// One frame of a 2,000-vertex hair mesh (DeformableInstance::exec: forces,
// integration, normals and the batch write) and a rebuild of a 5,000-vertex
// morphing with four active targets (Morphing::exec), each beside a memcpy
// of the same vertex bytes, the floor that any rewrite of the batch pays.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "sceneframe/Deformable.h"
#include "sceneframe/Morphing.h"
#include "tests/sceneframe/FakeBatch.h"

namespace {

constexpr int kHairColumns = 20;
constexpr int kHairRows = 100;  // 2,000 vertices
constexpr int kHairStride = 28;  // position, normal, colour
constexpr int kMorphVertices = 5000;
constexpr int kMorphStride = 32;  // position, normal, uv

// shape holds raw pointers into records and index, so a Hair has to outlive whatever uses its
// shape, and a copy would still point into the first one.
struct Hair {
    scenetest::Records records{kHairStride};
    std::vector<uint16_t> index;
    KScene::ShapeStrips shape;

    Hair() {
        for (int r = 0; r < kHairRows; ++r) {
            for (int c = 0; c < kHairColumns; ++c) {
                // Columns stand one unit apart along x and rows hang one unit apart down -y, with
                // normals along +z.
                records.vertex().floats(0, {float(c), -float(r), 0.0f, 0.0f, 0.0f, 1.0f});
                // The colour starts at byte 24, behind six floats. Row 0 differs from the other
                // rows only in its second value, 0 against 200.
                records.colour(24, 255, r == 0 ? 0 : 200, 255, 255);
            }
        }
        for (int c = 0; c + 1 < kHairColumns; ++c) {
            // One strip for each pair of neighbouring columns, 19 in all. The start is taken
            // before its 200 indices are added, so the second run starts at 200.
            shape.runs.push_back({static_cast<uint32_t>(index.size()), 2 * kHairRows});
            for (int r = 0; r < kHairRows; ++r) {
                // The strip zigzags down the two columns: for c = 0 it runs 0, 1, 20, 21, 40, 41.
                // The highest index is 1999.
                index.push_back(static_cast<uint16_t>(r * kHairColumns + c));
                index.push_back(static_cast<uint16_t>(r * kHairColumns + c + 1));
            }
        }
        // Pointers are taken only now, after the loops, because growing the containers could move
        // their storage.
        shape.vertices = records.bytes().data();
        shape.vertexNumber = records.count();
        shape.stride = kHairStride;
        shape.vertexDesc = 0x2;
        shape.index = index.data();
        shape.indexCount = static_cast<uint32_t>(index.size());
    }
};

void BM_HairExec(benchmark::State& state) {
    Hair hair;
    KScene::Deformable deformable(hair.shape, nullptr);
    scenetest::FakeBatch batch(hair.records.bytes(), hair.records.count(), kHairStride, 0x2);
    _sSerial::_sMatrix34 world = _sSerial::_sMatrix34::unit;
    // The instance is given the address of world, and the loop changes world in place. Both world
    // and batch are declared before it and so outlive it.
    KScene::DeformableInstance inst(&deformable, batch, &world);
    int frame = 0;
    for (auto _ : state) {
        // The offset climbs from 0 to 0.6 and drops back to 0 on every seventh frame, so the hair
        // has no constant pose to settle into.
        world.m[0][3] = float(frame++ % 7) * 0.1f;  // a swaying head
        inst.exec();
        benchmark::DoNotOptimize(batch.written().data());
    }
    state.SetItemsProcessed(state.iterations() * kHairColumns * kHairRows);
}
BENCHMARK(BM_HairExec);

void BM_HairMemcpy(benchmark::State& state) {
    // 2,000 vertices of 28 bytes make 56,000 bytes. Both buffers are filled before timing, so
    // first-touch page faults stay out of the loop.
    std::vector<char> src(size_t(kHairColumns) * kHairRows * kHairStride, 1), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kHairColumns * kHairRows);
}
BENCHMARK(BM_HairMemcpy);

void BM_MorphExec(benchmark::State& state) {
    scenetest::Records base(kMorphStride);
    std::vector<scenetest::Records> targets(4, scenetest::Records(kMorphStride));
    for (int v = 0; v < kMorphVertices; ++v) {
        base.vertex().floats(0, {float(v), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f});
        // Target t lifts each vertex by t + 1 and tilts its normal slightly, so each target
        // differs from the base in position and normal.
        for (int t = 0; t < 4; ++t) targets[t].vertex().floats(0, {float(v), float(t + 1), 0.0f, 0.0f, 1.0f, 0.1f});
    }
    // The views point into the targets' bytes, so they are made after the last vertex is added,
    // and the targets must stay alive and unchanged.
    std::vector<KScene::MorphTarget> views;
    for (int t = 0; t < 4; ++t)
        views.push_back({"t" + std::to_string(t), targets[t].bytes().data(), kMorphVertices, kMorphStride, 0x2});
    scenetest::FakeBatch batch(base.bytes(), kMorphVertices, kMorphStride, 0x2);
    KScene::Morphing morphing(batch, views);
    morphing.setBlendNumber(4);
    float w = 0.0f;
    for (auto _ : state) {
        w += 0.01f;  // a new weight every frame makes it rebuild
        // Slot s blends target s. The first frame has weights 0.01, 0.11, 0.21 and 0.31; they keep
        // growing past 1, and nothing here clamps them.
        for (int s = 0; s < 4; ++s) morphing.setBlend(s, s, w + 0.1f * s);
        morphing.exec();
        benchmark::DoNotOptimize(batch.written().data());
    }
    state.SetItemsProcessed(state.iterations() * kMorphVertices);
}
BENCHMARK(BM_MorphExec);

void BM_MorphMemcpy(benchmark::State& state) {
    // 5,000 vertices of 32 bytes, 160,000 bytes a pass.
    std::vector<char> src(size_t(kMorphVertices) * kMorphStride, 1), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMorphVertices);
}
BENCHMARK(BM_MorphMemcpy);

}  // namespace
