#include "effect/module/vkm_surface_table.h"

#include "effect/module/vkm_material_color.h"
#include "effect/module/vkm_send_param.h"
#include "effect/module/vkm_texture.h"
#include "effect/module/vkm_uv.h"

namespace {

template <class T>
constexpr VkmMomentumRow row() {
    return {&T::SetUp, &T::GetId};
}

constexpr VkmMomentumRow kColorRows[] = {
    row<_vkmMaterialColorNormal>(),     row<_vkmMaterialColorSin>(),  row<_vkmMaterialColorRandomNormal>(),
    row<_vkmMaterialColorRandomSin>(),  row<_vkmMaterialColorGoal>(), row<_vkmMaterialColorRandomGoal>(),
    row<_vkmMaterialColorSetByCamDist>(),
};
constexpr VkmMomentumRow kTextureRows[] = {
    row<_vkmTextureSurfaceAnimation>(),     row<_vkmTexturePatternAnimation>(), row<_vkmTextureSurfaceAnimationEasy>(),
    row<_vkmTexturePatternAnimationEasy>(), row<_vkmTextureListAnimation>(),
};
constexpr VkmMomentumRow kUvRows[] = {
    row<_vkmUvScrollByCameraDirection>(), row<_vkmUvScrollNormal>(), row<_vkmUvScrollSin>(), row<_vkmUvSet>(),
};
constexpr VkmMomentumRow kSendParamRows[] = {
    row<_vkmSendParamNormal>(),       row<_vkmSendParamAdd>(),         row<_vkmSendParamAccel>(),
    row<_vkmSendParamSin>(),          row<_vkmSendParamRandomNormal>(), row<_vkmSendParamRandomAdd>(),
    row<_vkmSendParamRandomAccel>(),  row<_vkmSendParamRandomSin>(),   row<_vkmSendParamGoal>(),
    row<_vkmSendParamAddGoal>(),      row<_vkmSendParamSpline>(),      row<_vkmSendParamRandomGoal>(),
    row<_vkmSendParamEqualSpace>(),
};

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

const VkmMomentumRow* VkmMaterialColorMomentums(size_t* count) { return rows(kColorRows, count); }
const VkmMomentumRow* VkmTextureMomentums(size_t* count) { return rows(kTextureRows, count); }
const VkmMomentumRow* VkmUvMomentums(size_t* count) { return rows(kUvRows, count); }
const VkmMomentumRow* VkmSendParamMomentums(size_t* count) { return rows(kSendParamRows, count); }

int VkmAttachMaterialColorMomentums(VkkMomServer* server) { return attach(kColorRows, server); }
int VkmAttachTextureMomentums(VkkMomServer* server) { return attach(kTextureRows, server); }
int VkmAttachUvMomentums(VkkMomServer* server) { return attach(kUvRows, server); }
int VkmAttachSendParamMomentums(VkkMomServer* server) { return attach(kSendParamRows, server); }
