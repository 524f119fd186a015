/*
 * Keeps one constant row table for each of four module families: material colour, texture, UV and
 * sent parameters. Each table is reached in two ways, as an array with its length for the system's
 * module table, or by registering its rows with a server. Both read the same array, so the two
 * cannot disagree.
 */
#include "effect/module/vkm_surface_table.h"

#include "effect/module/vkm_material_color.h"
#include "effect/module/vkm_send_param.h"
#include "effect/module/vkm_texture.h"
#include "effect/module/vkm_uv.h"

namespace {

constexpr VkmMomentumRow kColorRows[] = {
    VkmRowOf<_vkmMaterialColorNormal>(),     VkmRowOf<_vkmMaterialColorSin>(),  VkmRowOf<_vkmMaterialColorRandomNormal>(),
    VkmRowOf<_vkmMaterialColorRandomSin>(),  VkmRowOf<_vkmMaterialColorGoal>(), VkmRowOf<_vkmMaterialColorRandomGoal>(),
    VkmRowOf<_vkmMaterialColorSetByCamDist>(),
};
// Five rows share the ids 250 to 255, so a row's position cannot be derived from its id.
constexpr VkmMomentumRow kTextureRows[] = {
    VkmRowOf<_vkmTextureSurfaceAnimation>(),     VkmRowOf<_vkmTexturePatternAnimation>(), VkmRowOf<_vkmTextureSurfaceAnimationEasy>(),
    VkmRowOf<_vkmTexturePatternAnimationEasy>(), VkmRowOf<_vkmTextureListAnimation>(),
};
constexpr VkmMomentumRow kUvRows[] = {
    VkmRowOf<_vkmUvScrollByCameraDirection>(), VkmRowOf<_vkmUvScrollNormal>(), VkmRowOf<_vkmUvScrollSin>(), VkmRowOf<_vkmUvSet>(),
};
// Rows follow table order rather than kind, which is why the spline stands between the goal
// variants; a new row belongs at its place in that order.
constexpr VkmMomentumRow kSendParamRows[] = {
    VkmRowOf<_vkmSendParamNormal>(),       VkmRowOf<_vkmSendParamAdd>(),         VkmRowOf<_vkmSendParamAccel>(),
    VkmRowOf<_vkmSendParamSin>(),          VkmRowOf<_vkmSendParamRandomNormal>(), VkmRowOf<_vkmSendParamRandomAdd>(),
    VkmRowOf<_vkmSendParamRandomAccel>(),  VkmRowOf<_vkmSendParamRandomSin>(),   VkmRowOf<_vkmSendParamGoal>(),
    VkmRowOf<_vkmSendParamAddGoal>(),      VkmRowOf<_vkmSendParamSpline>(),      VkmRowOf<_vkmSendParamRandomGoal>(),
    VkmRowOf<_vkmSendParamEqualSpace>(),
};

}  // namespace

// The whole array is passed and no length is written out, so adding a row needs no change here or
// in the attach functions below.
const VkmMomentumRow* VkmMaterialColorMomentums(size_t* count) { return VkmRowsOf(kColorRows, count); }
const VkmMomentumRow* VkmTextureMomentums(size_t* count) { return VkmRowsOf(kTextureRows, count); }
const VkmMomentumRow* VkmUvMomentums(size_t* count) { return VkmRowsOf(kUvRows, count); }
const VkmMomentumRow* VkmSendParamMomentums(size_t* count) { return VkmRowsOf(kSendParamRows, count); }

int VkmAttachMaterialColorMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kColorRows, server); }
int VkmAttachTextureMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kTextureRows, server); }
int VkmAttachUvMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kUvRows, server); }
int VkmAttachSendParamMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kSendParamRows, server); }
