/*
 * Keeps the particle billboard modules in one constant array that both functions use, so handing
 * out rows and registering them cannot disagree.
 */
#include "effect/module/vkm_particle_table.h"

#include "effect/module/vkm_particle_billboard.h"

namespace {

constexpr VkmMomentumRow kRows[] = {
    VkmRowOf<_vkmParticleBillboard>(),
    VkmRowOf<_vkmParticleBillboardEx>(),
    VkmRowOf<_vkmParticleBillboardPV>(),
};

}  // namespace

const VkmMomentumRow* VkmParticleMomentums(size_t* count) { return VkmRowsOf(kRows, count); }

int VkmAttachParticleMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kRows, server); }
