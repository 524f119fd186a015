// A module made over one parameter block: the block built with the effect
// builder, the data instance's cursor on its record, and the status records
// a module is made with; ticks run the module's exec protocol as a leaf
// does, on a fresh copy of the leaf's matrix.
#pragma once

#include <memory>
#include <optional>

#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_mom_base.h"
#include "tools/writers/EffectBuilder.h"

namespace modulerig {

struct Rig {
    effectbuilder::Data d;
    effectbuilder::Block block;
    std::optional<VkkDataInst> inst;
    _vkkTrunkStatus trunk{};
    _vkkBranchStatus branch{};
    _vkkLeafStatus leaf{};
    IzMatrix base{};

    explicit Rig(effectbuilder::Param param, float start = 0.0f, float end = -1.0f, uint32_t flags = 0);
    // The module made by a factory, bound to this rig.
    template <class T>
    std::unique_ptr<T> make() {
        point();
        return std::unique_ptr<T>(static_cast<T*>(T::SetUp(&trunk, &branch, &leaf)));
    }
    void point();

    // One exec tick at module time t with step r: the matrix the leaf ends
    // with.
    IzMatrix tick(_vkkMomBase& m, float t, float r = 1.0f) const;
    // Ticks from time `from` to `to` by 1; the last matrix.
    IzMatrix run(_vkkMomBase& m, int from, int to) const;
};

KfVector translation(const IzMatrix& m);
effectbuilder::Param& vec(effectbuilder::Param& p, float x, float y, float z);

}  // namespace modulerig
