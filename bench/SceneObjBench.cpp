// The renderer's draw-phase hand-over with 64 scene objects whose trees are
// 60-bone skinned bodies: each object copies its palette and queues its
// model into the pass. Beside it, a memcpy of the same palette bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/thread/ThreadPool.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tools/writers/SkeletonFixture.h"

namespace {

constexpr int kObjects = 64;
constexpr int kBones = 60;

// Built in a fixed order: the thread pool, scene and database managers and the pass are set up
// before the database is created, and the objects come last because they take both the pass and
// the database.
struct Stage {
    Stage() {
        unsetenv("KIV_DIR");
        loadtest::startScene();
        _sSystem::pThreadPool = new quorin::ThreadPool();
        _sSystem::pThreadPool->initialize(1);
        KScene::Scene::initialize(nullptr);
        KScene::SceneDatabase::initializeManager();
        pass.initialize(7);
        _sSerial::_sSceneDatabase* scene = skeletonfixture::build(skeletonfixture::skinnedBody(kBones));
        file = scenefixture::writeScene(scene, "qfo", "body");
        scene->unlink();
        db = KScene::SceneDatabase::create(file.data(), unsigned(file.size()), true, false);
        // The database is not ready when create returns; the manager is run until it appears, up
        // to 10000 tries with a 1 ms sleep after each, so a failed load ends after ten seconds or
        // more.
        for (int i = 0; i < 10000 && db->database() == nullptr; ++i) {
            KScene::SceneDatabase::executeManager();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // After a failed load no object is made, and the count check in the benchmark reports it.
        for (int i = 0; i < kObjects && db->database() != nullptr; ++i)
            objects.push_back(std::make_unique<KScene::SceneObj>(&pass, db));
        // The trees are updated once here and not in the timed loop, so the figure leaves their
        // matrix work out.
        for (auto& o : objects) o->updateTree();
    }
    _sSceneManager pass;
    scenefixture::Bytes file;
    KScene::SceneDatabase* db = nullptr;
    // Declared after pass, so destroyed before it: the objects were given its address.
    std::vector<std::unique_ptr<KScene::SceneObj>> objects;
};

Stage& stage() {
    // Built on the first call and kept, since the library may call a benchmark function several
    // times while it settles the iteration count.
    static Stage s;
    return s;
}

void BM_Scene_executeInDrawPhase(benchmark::State& state) {
    Stage& s = stage();
    if (s.objects.size() != kObjects) {
        state.SkipWithError("the body database did not load");
        return;
    }
    for (auto _ : state) {
        s.pass.beginPacketList();
        for (auto& o : s.objects) o->addScene();
        KScene::Scene::executeInDrawPhase();
        benchmark::DoNotOptimize(s.pass.ulPacketNumber);
        benchmark::ClobberMemory();
    }
    // 64 * 60 = 3840 matrices an iteration, counted as in the memcpy benchmark so that the two
    // rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kObjects * kBones * int64_t(sizeof(_sSerial::_sMatrix34)));
}
BENCHMARK(BM_Scene_executeInDrawPhase);

void BM_memcpy_palettes(benchmark::State& state) {
    std::vector<_sSerial::_sMatrix34> from(kObjects * kBones), to(kObjects * kBones);
    for (auto _ : state) {
        // One copy per object instead of a single large one, as each object hands over its own
        // palette; object 2 starts at matrix 120.
        for (int i = 0; i < kObjects; ++i)
            std::memcpy(&to[size_t(i) * kBones], &from[size_t(i) * kBones], kBones * sizeof(_sSerial::_sMatrix34));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kObjects * kBones * int64_t(sizeof(_sSerial::_sMatrix34)));
}
BENCHMARK(BM_memcpy_palettes);

}  // namespace
