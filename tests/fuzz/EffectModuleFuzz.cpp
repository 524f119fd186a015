// Fuzz target: the transform, placement, camera, screen, motion, notice,
// particle, tail and belt modules over any parameter block, with or without
// an environment showing a camera. The first bytes pick the module, the tick
// step, the record flags, the branch's coordinate mode and the window; the
// rest is the module's parameter block inside a built effect block, so the
// references it holds (goal, key, colour, placement and node lists) lead
// anywhere in that block. A
// module either refuses its data or runs: ticks, draws, control messages
// and re-initialisation stay inside the block and never hang.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_belt_table.h"
#include "effect/module/vkm_particle_table.h"
#include "effect/module/vkm_scene_table.h"
#include "effect/module/vkm_transform_table.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_mom_base.h"
#include "tests/fuzz/EffectFuzzCamera.h"
#include "tools/writers/EffectBuilder.h"

namespace {

using effectfuzz::cameraEnv;

float stepOf(uint8_t b) {
    static constexpr float kSteps[] = {1.0f, 0.0f, 0.5f, 2.0f, 1e-7f, 1e9f, -1.0f, 0.25f};
    return kSteps[b & 7];
}

// Every family's rows, the transform rows first.
const std::vector<VkmMomentumRow>& allRows() {
    static const std::vector<VkmMomentumRow> rows = [] {
        std::vector<VkmMomentumRow> out;
        for (auto family : {&VkmTransformMomentums, &VkmPlacementMomentums, &VkmCameraMomentums, &VkmScreenMomentums,
                            &VkmMotionMomentums, &VkmParticleMomentums, &VkmBeltMomentums}) {
            size_t n = 0;
            const VkmMomentumRow* r = family(&n);
            out.insert(out.end(), r, r + n);
        }
        return out;
    }();
    return rows;
}

void ignoreMessage(unsigned long, float, long, long) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 4096) return 0;
    const std::vector<VkmMomentumRow>& rows = allRows();
    const VkmMomentumRow& row = rows[data[0] % rows.size()];
    const float r = stepOf(data[1]);

    using namespace effectbuilder;
    Data d;
    auto& branchData = d.trunks.emplace_back().emplace().branches.emplace_back();
    branchData.record.coordMode = (data[2] >> 4) & 3;
    auto& leaf = branchData.leaves.emplace_back();
    auto& mom = leaf.lists.emplace_back().moms.emplace_back();
    mom.record.flags = data[2] & 0xF;
    mom.record.control = 1;
    mom.record.start = static_cast<float>(data[3] & 3);
    mom.record.end = (data[3] & 0x80) != 0 ? -1.0f : static_cast<float>((data[3] >> 2) & 0x1F);
    Param p;
    p.bytes.assign(data + 4, data + size);
    p.bytes.resize((p.bytes.size() + 3) & ~size_t{3});
    mom.param = p;
    Block block = build(d);

    VkkDataInst inst(block.chunk());
    inst.SetCurrentBranchData(0);
    inst.SetCurrentLeafData(0);
    inst.SetCurrentMomData(-1, 0);
    _vkkTrunkStatus trunk{};
    _vkkBranchStatus branch{};
    _vkkLeafStatus leafStatus{};
    trunk.dataInst = &inst;
    trunk.baseRate = 1.0f;
    trunk.execRate = r;
    branch.counter = static_cast<float>(data[1]) * 1000.0f;
    leafStatus.emitIndex = data[2];
    leafStatus.emitCount = static_cast<uint16_t>(data[2] + (data[1] >> 3));
    static constexpr uint32_t kTypes[] = {0, 4, 5, 6, 7, 8, 0, 8};
    leafStatus.objectType = kTypes[(data[1] >> 3) & 7];
    static HyTexture texture(nullptr, 0);
    leafStatus.texture = &texture;
    leafStatus.leafControl = inst.GetCurrentLeafData();
    // The leaf's resource lists, which the particle modules count.
    if (leafStatus.leafControl)
        leafStatus.resource = const_cast<_vkdResourceList*>(&leafStatus.leafControl->resources[0]);
    trunk.messageCallBack = (data[3] & 0x40) != 0 ? &ignoreMessage : nullptr;
    static HyObject3D followed(nullptr, nullptr);
    followed.motionFrame = static_cast<float>(data[3]);
    branch.coordObject = (data[3] & 0x20) != 0 ? &followed : nullptr;
    // With or without a camera to work on; left as found.
    HyEnv* const before = g_pEnv;
    if ((data[3] & 0x10) != 0) g_pEnv = cameraEnv();

    std::unique_ptr<_vkkMomBase> m(row.setUp(&trunk, &branch, &leafStatus));
    if (!m) return 0;
    IzMatrix matrix;
    for (int i = 0; i < 24; ++i) {
        IzMatrixUnit(&matrix);
        m->_serverExec(&matrix, r);
        m->_serverDraw(&matrix, r);
        m->_advanceTime();
        if (i == 7) m->_setMomentumControlId(1, 0, 0);
        if (i == 9) m->_setMomentumControlId(1, 1, data[size - 1]);
        if (i == 15) m->initializeState(0.0f);
        if (i == 17) m->SetExternControlParam(0, static_cast<float>(data[size - 1]));
        if (i == 19) m->_setMomentumControlId(1, 2, data[size - 1]);
        if (i % 5 == 4) {
            m->ClearExternControlParam();
            followed.motionFrame = static_cast<float>((i * 7) % 23);
        }
    }
    m.reset();
    if (g_pEnv != nullptr) g_pEnv->SetCurrentScreen(nullptr);
    g_pEnv = before;
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    auto seed = [&](uint8_t row, std::vector<float> words) {
        std::string s = {static_cast<char>(row), 0, 3, static_cast<char>(0x80)};
        for (float w : words) s.append(reinterpret_cast<const char*>(&w), 4);
        seeds->push_back(s);
    };
    for (uint8_t row = 0; row < 49; ++row) seed(row, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    // The scene families with a camera, a callback and a followed object.
    for (uint8_t row = 34; row < 49; ++row) {
        std::string s = {static_cast<char>(row), 0x28, 3, static_cast<char>(0xF0)};
        const float words[] = {2, 0, 1, 10, 0, 0, 3, 1, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        s.append(reinterpret_cast<const char*>(words), sizeof(words));
        seeds->push_back(s);
    }
    // The particle modules (rows 49 to 51) on a quad leaf: small counts, a
    // life, keys and placements lists led to by small references.
    for (uint8_t row = 49; row < 52; ++row) {
        std::string s = {static_cast<char>(row), 0x40, 3, static_cast<char>(0x80)};
        uint32_t words[72];
        const float one = 1.0f;
        for (uint32_t& w : words) std::memcpy(&w, &one, 4);
        for (int i : {4, 20, 27, 46, 67, 69, 70}) words[i] = 8;
        s.append(reinterpret_cast<const char*>(words), sizeof(words));
        seeds->push_back(s);
    }
    // The tail and belts (rows 52 to 54) on a quad leaf following an object,
    // with small sizes: integer fields as integers.
    auto belt = [&](uint8_t row, uint8_t mode, std::vector<uint32_t> words) {
        std::string s = {static_cast<char>(row), 0x28, static_cast<char>(0x60 | mode), static_cast<char>(0xA0)};
        s.append(reinterpret_cast<const char*>(words.data()), words.size() * 4);
        seeds->push_back(s);
    };
    auto f = [](float v) {
        uint32_t w;
        std::memcpy(&w, &v, 4);
        return w;
    };
    std::vector<uint32_t> tail = {0, 0, f(3), f(4), 3, 4, f(0.1f), 0, 4, 0, f(10), f(0), 1, 1};
    tail.resize(26, f(0.5f));
    for (uint32_t uv : {0u, 1u, 2u}) {
        tail[7] = uv;
        belt(54, 0, tail);
    }
    std::vector<uint32_t> blur = {0, 0, f(3), f(4), 3, 4, f(0.1f), 2, 4, 0};
    blur.resize(36, f(0.5f));
    blur[20] = static_cast<uint32_t>(-1);
    blur[17] = blur[28] = 2;
    belt(52, 2, blur);
    // Node belt: H 4, 2 frames a link, pre-roll 3, and a list of two
    // nodes laid out after the block, its references made for where the
    // block lands.
    std::vector<uint32_t> node = {4, 2, 0, 3, 4, 24, 2, 32, 40, 48, 0, 56, 0, 92,  //
                                  1, f(2), 0, 0, 0, f(1), f(1), 0, 0,                //
                                  2, f(4), 0, 0, 0, f(0.5f), 0, f(1), 0};
    effectbuilder::Data d;
    auto& m = d.trunks.emplace_back().emplace().branches.emplace_back().leaves.emplace_back().lists.emplace_back()
                  .moms.emplace_back();
    m.param = effectbuilder::Param();
    m.param->bytes.resize(node.size() * 4);
    effectbuilder::build(d);
    for (size_t i : {5, 7, 8, 9, 11, 13}) node[i] += m.param->at;
    belt(53, 2, node);
    // Small integers read as references: lists pointing into the block.
    std::string list = {8, 0, 0, static_cast<char>(0x80)};
    const uint32_t words[] = {0x20, 0, 2, 0x28, 0x30, 0x38};
    list.append(reinterpret_cast<const char*>(words), sizeof(words));
    seeds->push_back(list);
}
