#include "effect/module/vkm_streak_table.h"

#include "effect/module/vkm_line.h"
#include "effect/module/vkm_sparkling_tail.h"
#include "effect/module/vkm_thunder.h"

namespace {

template <class T>
constexpr VkmMomentumRow row() {
    return {&T::SetUp, &T::GetId};
}

constexpr VkmMomentumRow kRows[] = {
    row<_vkmLineEx>(),
    row<_vkmSparklingTail>(),
    row<_vkmThunder>(),
};

}  // namespace

const VkmMomentumRow* VkmStreakMomentums(size_t* count) {
    if (count != nullptr) *count = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

int VkmAttachStreakMomentums(VkkMomServer* server) {
    return VkmAttachMomentumRows(server, kRows, sizeof(kRows) / sizeof(kRows[0]));
}
