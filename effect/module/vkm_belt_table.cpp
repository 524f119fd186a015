#include "effect/module/vkm_belt_table.h"

#include "effect/module/vkm_billboard_tail.h"
#include "effect/module/vkm_blur_belt.h"
#include "effect/module/vkm_node_belt.h"

namespace {

constexpr VkmMomentumRow kRows[] = {
    {&_vkmBlurBelt::SetUp, &_vkmBlurBelt::GetId},
    {&_vkmNodeBelt::SetUp, &_vkmNodeBelt::GetId},
    {&_vkmBillboardTail::SetUp, &_vkmBillboardTail::GetId},
};

}  // namespace

const VkmMomentumRow* VkmBeltMomentums(size_t* count) {
    if (count != nullptr) *count = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

int VkmAttachBeltMomentums(VkkMomServer* server) {
    return VkmAttachMomentumRows(server, kRows, sizeof(kRows) / sizeof(kRows[0]));
}
