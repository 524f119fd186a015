/*
 * Wraps one parameter block in a one-module effect and runs the module by hand. The constructor
 * builds the block, point puts a new data instance over it, and tick and run exec the module at
 * chosen times; a change to the description needs the block built again before point.
 */
#include "tests/effect/module/ModuleRig.h"

namespace modulerig {

Rig::Rig(effectbuilder::Param param, float start, float end, uint32_t flags) {
    auto& l = d.trunks.emplace_back().emplace().branches.emplace_back().leaves.emplace_back();
    auto& mom = l.lists.emplace_back().moms.emplace_back();
    mom.record.start = start;
    mom.record.end = end;
    mom.record.flags = flags;
    mom.param = std::move(param);
    block = effectbuilder::build(d);
    IzMatrixUnit(&base);
}

void Rig::point() {
    inst.emplace(block.chunk());
    inst->SetCurrentBranchData(0);
    inst->SetCurrentLeafData(0);
    inst->SetCurrentMomData(-1, 0);
    trunk.dataInst = &*inst;
    trunk.baseRate = 1.0f;
    trunk.execRate = 1.0f;
}

IzMatrix Rig::tick(_vkkMomBase& m, float t, float r) const {
    // Each tick starts from base again, so results do not pile up from one tick to the next.
    IzMatrix matrix = base;
    m.time = t;
    m._serverExec(&matrix, r);
    return matrix;
}

IzMatrix Rig::run(_vkkMomBase& m, int from, int to) const {
    IzMatrix last = base;
    for (int t = from; t <= to; ++t) last = tick(m, static_cast<float>(t));
    return last;
}

KfVector translation(const IzMatrix& m) {
    KfVector v;
    IzMatrixGetTranslate(&v, &m);
    return v;
}

effectbuilder::Param& vec(effectbuilder::Param& p, float x, float y, float z) { return p.f32(x).f32(y).f32(z); }

}  // namespace modulerig
