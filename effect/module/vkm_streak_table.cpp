/*
 * Lists the three streak modules as constant table rows and offers them as an array with its count
 * or registers them with a server.
 */
#include "effect/module/vkm_streak_table.h"

#include "effect/module/vkm_line.h"
#include "effect/module/vkm_sparkling_tail.h"
#include "effect/module/vkm_thunder.h"

namespace {

constexpr VkmMomentumRow kRows[] = {
    VkmRowOf<_vkmLineEx>(),
    VkmRowOf<_vkmSparklingTail>(),
    VkmRowOf<_vkmThunder>(),
};

}  // namespace

const VkmMomentumRow* VkmStreakMomentums(size_t* count) { return VkmRowsOf(kRows, count); }

int VkmAttachStreakMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kRows, server); }
