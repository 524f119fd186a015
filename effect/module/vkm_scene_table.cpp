#include "effect/module/vkm_scene_table.h"

#include "effect/module/vkm_camera.h"
#include "effect/module/vkm_motion.h"
#include "effect/module/vkm_place.h"
#include "effect/module/vkm_screen.h"

namespace {

template <class T>
constexpr VkmMomentumRow row() {
    return {&T::SetUp, &T::GetId};
}

constexpr VkmMomentumRow kPlacement[] = {row<_vkmPlaceFanShaped>(), row<_vkmPlaceLineShaped>(),
                                         row<_vkmPlaceSelectLocation>(), row<_vkmPlacePolygonShaped>()};
constexpr VkmMomentumRow kCamera[] = {row<_vkmTurnCamera>(), row<_vkmCameraPosition>(), row<_vkmCameraTarget>(),
                                      row<_vkmCameraRoll>()};
constexpr VkmMomentumRow kScreen[] = {row<_vkmScreenPerspective>(), row<_vkmTexScreen>()};
constexpr VkmMomentumRow kMotion[] = {row<_vkmMotionSet>(), row<_vkmDetachCoordinate>(),
                                      row<_vkmSimpleNoticeByMotion>(), row<_vkmSimpleNoticeNMByMotion>(),
                                      row<_vkmSimpleNoticeByFrame>()};

template <size_t N>
const VkmMomentumRow* rows(const VkmMomentumRow (&table)[N], size_t* count) {
    if (count != nullptr) *count = N;
    return table;
}

template <size_t N>
int attach(const VkmMomentumRow (&table)[N], VkkMomServer* server) {
    if (server == nullptr) return 0;
    int n = 0;
    for (const VkmMomentumRow& r : table) n += server->AttachMomentum(r.setUp, r.getId);
    return n;
}

}  // namespace

const VkmMomentumRow* VkmPlacementMomentums(size_t* count) { return rows(kPlacement, count); }
const VkmMomentumRow* VkmCameraMomentums(size_t* count) { return rows(kCamera, count); }
const VkmMomentumRow* VkmScreenMomentums(size_t* count) { return rows(kScreen, count); }
const VkmMomentumRow* VkmMotionMomentums(size_t* count) { return rows(kMotion, count); }

int VkmAttachPlacementMomentums(VkkMomServer* server) { return attach(kPlacement, server); }
int VkmAttachCameraMomentums(VkkMomServer* server) { return attach(kCamera, server); }
int VkmAttachScreenMomentums(VkkMomServer* server) { return attach(kScreen, server); }
int VkmAttachMotionMomentums(VkkMomServer* server) { return attach(kMotion, server); }
