// Spline curves of 16 and 256 keys evaluated over frames spread across the
// curve, beside std::upper_bound over the key frames with the same segment
// formula; and one frame of a 64-bone character's scene object with one
// playing animation and a blend row of two more. Figures are evaluations
// (or bones) per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "anim/SceneObject.h"
#include "runtime/object/System.h"
#include "src/scene/Camera.h"
#include "src/scene/SceneManager.h"
#include "tools/writers/AnimFixture.h"
#include "tools/writers/SkeletonFixture.h"

namespace {

using namespace vrl;

constexpr int kBones = 64;
constexpr int kFrames = 1024;

// Held as a function-local static, so the runtime starts once on first use there, ahead of the
// first database built.
struct Started {
    Started() { pelorin::System::initializeSystem(0); }
};

// A curve of n keys 4 frames apart, and frames spread over it (past the last
// key too) in an order the branch predictor cannot learn.
struct Curve {
    explicit Curve(int n) {
        static Started started;
        animfixture::Database spec;
        animfixture::Curve keys{animfixture::Curve::Float, {}, {}};
        // Key i sits at frame 4i: 16 keys end at frame 60, 256 at 1020. The cast to uint16_t holds
        // up to 16384 keys.
        for (int i = 0; i < n; ++i)
            keys.keys.push_back({static_cast<uint16_t>(4 * i), static_cast<float>(i % 7), 0.5f, 1});
        spec.nodes = {{"n", true, {}, {1, 1, 1}, {0, 0, 0, 1}, {keys}}};
        db = animfixture::build(spec);
        // The cast relies on the spec above, whose single node carries a single Float curve. The
        // pointer reaches into db, so it must not be used after unlink().
        curve = static_cast<const AnimCurveFloat*>(db->_sceneNodePropertyVector.data[0]->_curveVector.data[0]);
        for (int i = 0; i < n; ++i) frames.push_back(curve->_vecKeys.data[i].frame);
        uint32_t x = 12345;
        for (int i = 0; i < kFrames; ++i) {
            x = x * 1103515245u + 12345u;
            // The shift drops the generator's low bits, which repeat with short periods. The
            // remainder over 16 gives steps of 1/16 frame in [0, 4n): for 16 keys up to 63.9375,
            // past the last key at 60.
            at.push_back(static_cast<float>((x >> 8) % (4u * static_cast<uint32_t>(n) * 16u)) / 16.0f);
        }
    }
    ~Curve() { db->unlink(); }

    AnimDatabase* db = nullptr;
    const AnimCurveFloat* curve = nullptr;
    std::vector<uint16_t> frames;
    std::vector<float> at;
};

Curve& curveOf(int n) {
    // Both curves are built on the first call, which the benchmarks make before their timed loops.
    static Curve c16(16), c256(256);
    return n == 16 ? c16 : c256;
}

void BM_AnimCurve_calcValue(benchmark::State& state) {
    const Curve& c = curveOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        float sum = 0.0f;
        for (float f : c.at) sum += c.curve->calcValue(f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_AnimCurve_calcValue)->Arg(16)->Arg(256);

void BM_UpperBound_hermite(benchmark::State& state) {
    const Curve& c = curveOf(static_cast<int>(state.range(0)));
    const AnimSplineKey* keys = c.curve->_vecKeys.data;
    const auto n = static_cast<int>(c.frames.size());
    for (auto _ : state) {
        float sum = 0.0f;
        for (float f : c.at) {
            // Finds the first key after f; the segment starts one key earlier. With keys 4 apart,
            // f = 10.5 finds index 3 (frame 12), so a = 2 (frame 8).
            const auto next = std::upper_bound(c.frames.begin(), c.frames.end(), f,
                                               [](float v, uint16_t k) { return v < static_cast<float>(k); });
            const int a = next == c.frames.begin() ? 0 : static_cast<int>(next - c.frames.begin()) - 1;
            // On the last key there is no next one, so key 0 is passed instead, which keeps the
            // read inside the array.
            sum += keys[a].calcValue(f, keys[a + 1 < n ? a + 1 : 0]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_UpperBound_hermite)->Arg(16)->Arg(256);

void BM_SceneObject_update(benchmark::State& state) {
    static Started started;
    _sSerial::_sSceneDatabase* body = skeletonfixture::build(skeletonfixture::skinnedBody(kBones));
    std::vector<std::string> names;
    for (int i = 0; i < kBones; ++i) names.push_back("bone" + std::to_string(i));
    AnimDatabase* clips[3];
    for (int i = 0; i < 3; ++i) {
        clips[i] = animfixture::build(animfixture::motion(names, 120, static_cast<float>(i)));
        AnimDatabase::registAnimDatabase(clips[i], AnimDatabase::searchEmptyID());
    }
    _sCamera camera;
    _sSceneManager manager;
    manager.attachCamera(&camera);
    {
        // The inner block destroys the object before the clips and the body it was built on are
        // released below. One row of 32 columns is ample for the two entries a frame.
        SceneObject o(&manager, body, false, SceneObject::kALL_SKELETON, 32, 1, 32);
        Animation* playing = o.getAnimation(o.addResource(clips[0], 0, true, false));
        Animation* base = o.getAnimation(o.addResource(clips[1], 0, true, false));
        Animation* mixed = o.getAnimation(o.addResource(clips[2], 0, true, true));
        // Only this animation is started; the other two move solely through their blend entries.
        playing->start(Animation::kLOOP, 0.0f);
        float f = 0.0f;
        for (auto _ : state) {
            // update() empties the rows, so both entries are made anew each pass. The order
            // matters: the first is the base whose nodes are written, and the second pulls that
            // pose halfway toward its own.
            o.addAnimBlend(base, 1.0f, f, 0);
            o.addAnimBlend(mixed, 0.5f, f * 0.5f, 0);
            o.update();
            // The 0.75 step lands mostly between whole frames. The highest f used is 118.5,
            // reached from 117.75, which stays inside the 120-frame clips.
            f = f >= 118.0f ? 0.0f : f + 0.75f;
            benchmark::DoNotOptimize(o._ppTree[0]->pVertexBlendMtx);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBones);
    AnimDatabase::terminate();
    body->unlink();
}
BENCHMARK(BM_SceneObject_update);

}  // namespace
