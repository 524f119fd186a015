// Fuzz target: the transform, tail and belt modules over any parameter
// block. The first bytes pick the module, the tick step, the record flags,
// the branch's coordinate mode and the window; the rest is the module's
// parameter block inside a built effect block, so the references it holds
// (goal, key and node lists) lead anywhere in that block. A module either
// refuses its data or runs: ticks, draws, control messages and
// re-initialisation stay inside the block and never hang.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_belt_table.h"
#include "effect/module/vkm_transform_table.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_mom_base.h"
#include "tests/support/EffectBuilder.h"

namespace {

float stepOf(uint8_t b) {
    static constexpr float kSteps[] = {1.0f, 0.0f, 0.5f, 2.0f, 1e-7f, 1e9f, -1.0f, 0.25f};
    return kSteps[b & 7];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 4096) return 0;
    size_t transforms = 0, belts = 0;
    const VkmMomentumRow* rows = VkmTransformMomentums(&transforms);
    const VkmMomentumRow* beltRows = VkmBeltMomentums(&belts);
    const size_t pick = data[0] % (transforms + belts);
    const VkmMomentumRow& row = pick < transforms ? rows[pick] : beltRows[pick - transforms];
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
    // A textured leaf on a branch that follows an object (without nodes).
    HyTexture texture(nullptr, 0);
    leafStatus.objectType = _vkkLeaf::kOBJECT_QUAD;
    leafStatus.texture = &texture;
    HyObject3D object(nullptr, nullptr);
    object.motionFrame = static_cast<float>(data[3]);
    if ((data[2] & 0x40) != 0) branch.coordObject = &object;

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
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    auto seed = [&](uint8_t row, std::vector<float> words) {
        std::string s = {static_cast<char>(row), 0, 3, static_cast<char>(0x80)};
        for (float w : words) s.append(reinterpret_cast<const char*>(&w), 4);
        seeds->push_back(s);
    };
    for (uint8_t row = 0; row < 34; ++row) seed(row, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    // The tail and belts with small sizes: integer fields as integers.
    auto belt = [&](uint8_t row, uint8_t mode, std::vector<uint32_t> words) {
        std::string s = {static_cast<char>(row), 0, static_cast<char>(0x60 | mode), static_cast<char>(0x80)};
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
        belt(34 + 2, 0, tail);
    }
    std::vector<uint32_t> blur = {0, 0, f(3), f(4), 3, 4, f(0.1f), 2, 4, 0};
    blur.resize(36, f(0.5f));
    blur[20] = static_cast<uint32_t>(-1);
    blur[17] = blur[28] = 2;
    belt(34, 2, blur);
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
    belt(35, 2, node);
    // Small integers read as references: lists pointing into the block.
    std::string list = {8, 0, 0, static_cast<char>(0x80)};
    const uint32_t words[] = {0x20, 0, 2, 0x28, 0x30, 0x38};
    list.append(reinterpret_cast<const char*>(words), sizeof(words));
    seeds->push_back(list);
}
