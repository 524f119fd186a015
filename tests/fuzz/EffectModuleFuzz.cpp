// Fuzz target: the transform and particle modules over any parameter block.
// The first bytes pick the module, the tick step, the record flags and the
// window; the rest is the module's parameter block inside a built effect
// block, so the references it holds (goal, key, colour and placement lists)
// lead anywhere in that block. A module either refuses its data or runs:
// ticks, draws, control messages and re-initialisation stay inside the
// block and never hang.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/module/vkm_particle_table.h"
#include "effect/module/vkm_transform_table.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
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
    size_t count = 0;
    const VkmMomentumRow* transform = VkmTransformMomentums(&count);
    std::vector<VkmMomentumRow> rows(transform, transform + count);
    const VkmMomentumRow* particle = VkmParticleMomentums(&count);
    rows.insert(rows.end(), particle, particle + count);
    const VkmMomentumRow& row = rows[data[0] % rows.size()];
    const float r = stepOf(data[1]);

    using namespace effectbuilder;
    Data d;
    auto& leaf = d.trunks.emplace_back().emplace().branches.emplace_back().leaves.emplace_back();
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
    // A textured quad leaf with its resource lists, for the particle modules.
    HyTexture texture(nullptr, 0);
    leafStatus.objectType = _vkkLeaf::kOBJECT_QUAD;
    leafStatus.texture = &texture;
    leafStatus.leafControl = inst.GetCurrentLeafData();
    if (leafStatus.leafControl)
        leafStatus.resource = const_cast<_vkdResourceList*>(&leafStatus.leafControl->resources[0]);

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
    // The particle modules (rows 34 to 36): small counts, a life, keys and
    // placements lists led to by small references.
    for (uint8_t row = 34; row < 37; ++row) {
        std::string s = {static_cast<char>(row), 0, 3, static_cast<char>(0x80)};
        uint32_t words[72];
        const float one = 1.0f;
        for (uint32_t& w : words) std::memcpy(&w, &one, 4);
        for (int i : {4, 20, 27, 46, 67, 69, 70}) words[i] = 8;
        s.append(reinterpret_cast<const char*>(words), sizeof(words));
        seeds->push_back(s);
    }
    // Small integers read as references: lists pointing into the block.
    std::string list = {8, 0, 0, static_cast<char>(0x80)};
    const uint32_t words[] = {0x20, 0, 2, 0x28, 0x30, 0x38};
    list.append(reinterpret_cast<const char*>(words), sizeof(words));
    seeds->push_back(list);
}
