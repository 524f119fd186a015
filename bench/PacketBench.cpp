// One pass's frame of packets: 1024 models queued (depth, light copy, key)
// and the list sorted, beside std::sort of the same 1024 bare 64-bit keys;
// the queueing and the sort also each on their own. Figures are packets per
// second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "runtime/object/System.h"
#include "src/scene/Camera.h"
#include "src/scene/Model.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/ShapeHeader.h"

namespace {

constexpr int kModels = 1024;

struct Frame {
    Frame() {
        pelorin::System::initializeSystem(0);
        header = pelorin::createObject<_sSerial::_sShapeHeader>();
        header->createShape(1);
        header->initialize();
        header->BSphere = {0.0f, 0.0f, 0.0f, 1.0f};
        camera.vEye = {0.0f, 2.0f, 30.0f};
        camera.setLookAt();
        camera.setPerspective(1.0f, 1.0f, 1.0f, 100.0f);
        pass.createPacketList(kModels);
        pass.attachCamera(&camera);
        models.resize(kModels);
        worlds.resize(kModels, _sSerial::_sMatrix34::unit);
        // Spread over depth and a few sort groups, in no particular order.
        uint32_t seed = 12345;
        for (int i = 0; i < kModels; ++i) {
            seed = seed * 1664525u + 1013904223u;
            worlds[i].m[0][3] = static_cast<float>(seed % 41) - 20.0f;
            worlds[i].m[2][3] = -static_cast<float>(seed % 997) * 0.05f;
            models[i].initialize(header);
            models[i].entryWorldMatrix(&worlds[i]);
            models[i].setSortGroup(static_cast<uint16_t>(seed >> 28));
        }
    }
    ~Frame() {
        pass.destroyPacketList();
        header->unlink();
    }
    void queue() {
        pass.beginPacketList();
        pass.ulFlags &= ~_sSceneManager::kFLAG_BEGIN_PACKET_LIST;
        _sScene::initializePacket();
        for (_sModel& m : models) pass.addModel(&m);
    }

    _sSerial::_sShapeHeader* header = nullptr;
    _sCamera camera;
    _sSceneManager pass;
    std::vector<_sModel> models;
    std::vector<_sSerial::_sMatrix34> worlds;
};

void BM_QueueAndSortPackets(benchmark::State& state) {
    Frame frame;
    for (auto _ : state) {
        frame.queue();
        frame.pass.sortPacket();
        benchmark::DoNotOptimize(frame.pass.pPacketList[0]);
    }
    state.SetItemsProcessed(state.iterations() * kModels);
}
BENCHMARK(BM_QueueAndSortPackets);

// The queueing alone, to tell the two parts apart.
void BM_QueuePackets(benchmark::State& state) {
    Frame frame;
    for (auto _ : state) {
        frame.queue();
        benchmark::DoNotOptimize(frame.pass.pPacketList[0]);
    }
    state.SetItemsProcessed(state.iterations() * kModels);
}
BENCHMARK(BM_QueuePackets);

// The sort alone, of the same list as queued.
void BM_SortPackets(benchmark::State& state) {
    Frame frame;
    frame.queue();
    const std::vector<scenePacket*> queued(frame.pass.pPacketList, frame.pass.pPacketList + frame.pass.ulPacketNumber);
    for (auto _ : state) {
        std::copy(queued.begin(), queued.end(), frame.pass.pPacketList);
        frame.pass.sortPacket();
        benchmark::DoNotOptimize(frame.pass.pPacketList[0]);
    }
    state.SetItemsProcessed(state.iterations() * kModels);
}
BENCHMARK(BM_SortPackets);

void BM_SortBareKeys(benchmark::State& state) {
    Frame frame;
    frame.queue();
    std::vector<uint64_t> keys;
    for (uint32_t i = 0; i < frame.pass.ulPacketNumber; ++i) keys.push_back(frame.pass.pPacketList[i]->key);
    std::vector<uint64_t> work(keys.size());
    for (auto _ : state) {
        std::copy(keys.begin(), keys.end(), work.begin());
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kModels);
}
BENCHMARK(BM_SortBareKeys);

}  // namespace
