/*
 * Groups the effect modules of four families into constant row arrays and exposes them in two
 * ways. The first set of functions hands out a family's rows with their count, and the VkmAttach
 * set registers the same rows with a server, so lookup and registration cannot drift apart.
 */
#include "effect/module/vkm_scene_table.h"

#include "effect/module/vkm_camera.h"
#include "effect/module/vkm_motion.h"
#include "effect/module/vkm_place.h"
#include "effect/module/vkm_screen.h"

namespace {

// Row order is the table order callers see, so a module added to a family goes in at its place
// here, with its header included above. The arrays live for the whole program, so a pointer to
// them stays valid.
constexpr VkmMomentumRow kPlacement[] = {VkmRowOf<_vkmPlaceFanShaped>(), VkmRowOf<_vkmPlaceLineShaped>(),
                                         VkmRowOf<_vkmPlaceSelectLocation>(), VkmRowOf<_vkmPlacePolygonShaped>()};
constexpr VkmMomentumRow kCamera[] = {VkmRowOf<_vkmTurnCamera>(), VkmRowOf<_vkmCameraPosition>(), VkmRowOf<_vkmCameraTarget>(),
                                      VkmRowOf<_vkmCameraRoll>()};
constexpr VkmMomentumRow kScreen[] = {VkmRowOf<_vkmScreenPerspective>(), VkmRowOf<_vkmTexScreen>()};
constexpr VkmMomentumRow kMotion[] = {VkmRowOf<_vkmMotionSet>(), VkmRowOf<_vkmDetachCoordinate>(),
                                      VkmRowOf<_vkmSimpleNoticeByMotion>(), VkmRowOf<_vkmSimpleNoticeNMByMotion>(),
                                      VkmRowOf<_vkmSimpleNoticeByFrame>()};

}  // namespace

const VkmMomentumRow* VkmPlacementMomentums(size_t* count) { return VkmRowsOf(kPlacement, count); }
const VkmMomentumRow* VkmCameraMomentums(size_t* count) { return VkmRowsOf(kCamera, count); }
const VkmMomentumRow* VkmScreenMomentums(size_t* count) { return VkmRowsOf(kScreen, count); }
const VkmMomentumRow* VkmMotionMomentums(size_t* count) { return VkmRowsOf(kMotion, count); }

int VkmAttachPlacementMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kPlacement, server); }
int VkmAttachCameraMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kCamera, server); }
int VkmAttachScreenMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kScreen, server); }
int VkmAttachMotionMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kMotion, server); }
