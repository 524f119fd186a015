/*
 * Gathers the translate, rotate and scale module classes into one constant table. One function
 * gives the table out with its row count, the other registers it with a momentum server. Both read
 * the same array, so a row added here reaches both.
 */
#include "effect/module/vkm_transform_table.h"

#include "effect/module/vkm_rotate.h"
#include "effect/module/vkm_scale.h"
#include "effect/module/vkm_translate.h"

namespace {

// A row's position is not its module id, because the id ranges have gaps: the 12 translate rows
// fill indices 0 to 11, and the first rotate row, id 20, sits at index 12.
constexpr VkmMomentumRow kRows[] = {
    VkmRowOf<_vkmTranslateNormal>(),      VkmRowOf<_vkmTranslateAdd>(),         VkmRowOf<_vkmTranslateAccel>(),
    VkmRowOf<_vkmTranslateRandomNormal>(), VkmRowOf<_vkmTranslateRandomAdd>(),  VkmRowOf<_vkmTranslateRandomAccel>(),
    VkmRowOf<_vkmTranslateSin>(),         VkmRowOf<_vkmTranslateRandomSin>(),   VkmRowOf<_vkmTranslateGoal>(),
    VkmRowOf<_vkmTranslateSpline>(),      VkmRowOf<_vkmTranslateAddGoal>(),     VkmRowOf<_vkmTranslateRandomGoal>(),
    VkmRowOf<_vkmRotateNormal>(),         VkmRowOf<_vkmRotateAdd>(),            VkmRowOf<_vkmRotateAccel>(),
    VkmRowOf<_vkmRotateRandomNormal>(),   VkmRowOf<_vkmRotateRandomAdd>(),      VkmRowOf<_vkmRotateRandomAccel>(),
    VkmRowOf<_vkmRotateSin>(),            VkmRowOf<_vkmRotateRandomSin>(),      VkmRowOf<_vkmRotateGoal>(),
    VkmRowOf<_vkmRotateRandomGoal>(),     VkmRowOf<_vkmRotateAddGoal>(),        VkmRowOf<_vkmScaleNormal>(),
    VkmRowOf<_vkmScaleAdd>(),             VkmRowOf<_vkmScaleAccel>(),           VkmRowOf<_vkmScaleRandomNormal>(),
    VkmRowOf<_vkmScaleRandomAdd>(),       VkmRowOf<_vkmScaleRandomAccel>(),     VkmRowOf<_vkmScaleSin>(),
    VkmRowOf<_vkmScaleRandomSin>(),       VkmRowOf<_vkmScaleGoal>(),            VkmRowOf<_vkmScaleRandomGoal>(),
    VkmRowOf<_vkmScaleAddGoal>(),
};

}  // namespace

const VkmMomentumRow* VkmTransformMomentums(size_t* count) { return VkmRowsOf(kRows, count); }

int VkmAttachTransformMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kRows, server); }
