#include "effect/module/vkm_transform_table.h"

#include "effect/module/vkm_rotate.h"
#include "effect/module/vkm_scale.h"
#include "effect/module/vkm_translate.h"

namespace {

template <class T>
constexpr VkmMomentumRow row() {
    return {&T::SetUp, &T::GetId};
}

constexpr VkmMomentumRow kRows[] = {
    row<_vkmTranslateNormal>(),      row<_vkmTranslateAdd>(),         row<_vkmTranslateAccel>(),
    row<_vkmTranslateRandomNormal>(), row<_vkmTranslateRandomAdd>(),  row<_vkmTranslateRandomAccel>(),
    row<_vkmTranslateSin>(),         row<_vkmTranslateRandomSin>(),   row<_vkmTranslateGoal>(),
    row<_vkmTranslateSpline>(),      row<_vkmTranslateAddGoal>(),     row<_vkmTranslateRandomGoal>(),
    row<_vkmRotateNormal>(),         row<_vkmRotateAdd>(),            row<_vkmRotateAccel>(),
    row<_vkmRotateRandomNormal>(),   row<_vkmRotateRandomAdd>(),      row<_vkmRotateRandomAccel>(),
    row<_vkmRotateSin>(),            row<_vkmRotateRandomSin>(),      row<_vkmRotateGoal>(),
    row<_vkmRotateRandomGoal>(),     row<_vkmRotateAddGoal>(),        row<_vkmScaleNormal>(),
    row<_vkmScaleAdd>(),             row<_vkmScaleAccel>(),           row<_vkmScaleRandomNormal>(),
    row<_vkmScaleRandomAdd>(),       row<_vkmScaleRandomAccel>(),     row<_vkmScaleSin>(),
    row<_vkmScaleRandomSin>(),       row<_vkmScaleGoal>(),            row<_vkmScaleRandomGoal>(),
    row<_vkmScaleAddGoal>(),
};

}  // namespace

const VkmMomentumRow* VkmTransformMomentums(size_t* count) {
    if (count != nullptr) *count = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

int VkmAttachTransformMomentums(VkkMomServer* server) {
    return VkmAttachMomentumRows(server, kRows, sizeof(kRows) / sizeof(kRows[0]));
}

int VkmAttachMomentumRows(VkkMomServer* server, const VkmMomentumRow* rows, size_t count) {
    if (server == nullptr || rows == nullptr) return 0;
    int n = 0;
    for (size_t i = 0; i < count; ++i) n += server->AttachMomentum(rows[i].setUp, rows[i].getId);
    return n;
}
