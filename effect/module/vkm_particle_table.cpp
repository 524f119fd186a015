#include "effect/module/vkm_particle_table.h"

#include "effect/module/vkm_particle_billboard.h"

namespace {

template <class T>
constexpr VkmMomentumRow row() {
    return {&T::SetUp, &T::GetId};
}

constexpr VkmMomentumRow kRows[] = {
    row<_vkmParticleBillboard>(),
    row<_vkmParticleBillboardEx>(),
    row<_vkmParticleBillboardPV>(),
};

}  // namespace

const VkmMomentumRow* VkmParticleMomentums(size_t* count) {
    if (count != nullptr) *count = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

int VkmAttachParticleMomentums(VkkMomServer* server) {
    if (server == nullptr) return 0;
    int n = 0;
    for (const VkmMomentumRow& r : kRows) n += server->AttachMomentum(r.setUp, r.getId);
    return n;
}
