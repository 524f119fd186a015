/*
 * Builds one constant table with a row per tail or belt module class, which the two functions pass
 * to shared helpers for lookup and registration.
 */
#include "effect/module/vkm_belt_table.h"

#include "effect/module/vkm_billboard_tail.h"
#include "effect/module/vkm_blur_belt.h"
#include "effect/module/vkm_node_belt.h"

namespace {

constexpr VkmMomentumRow kRows[] = {
    VkmRowOf<_vkmBlurBelt>(),
    VkmRowOf<_vkmNodeBelt>(),
    VkmRowOf<_vkmBillboardTail>(),
};

}  // namespace

const VkmMomentumRow* VkmBeltMomentums(size_t* count) { return VkmRowsOf(kRows, count); }

int VkmAttachBeltMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kRows, server); }
