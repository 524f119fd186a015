/*
 * Files a view's models into lists, sorts them and finds where each kind of entry begins and ends.
 * Models go in through entryModel(); once all are filed, appendGroupEntries() adds one entry per
 * filled shadow-map group, and only then can the main list be sorted. Depth keys carry a sign
 * chosen by kind, so a single ascending sort serves both near-to-far and far-to-near drawing. The
 * rest lends one pass's packets to another and builds vertices for a quad and a border.
 */
#include "sceneframe/SortGroup.h"

#include <algorithm>

#include "sceneframe/Frustum.h"
#include "src/scene/GL/Render.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"

namespace KScene {

namespace {
// A model without spheres sorts as if it stood at view depth 0.
float firstSphereZ(const Model* m) { return m->spheres.empty() ? 0.0f : m->spheres[0].view.z; }
}  // namespace

SortGroup::SortGroup(const Model* m) : model(m), depthKey(-firstSphereZ(m)) {}

// View-space z grows towards the camera. For depths -5 and -20 the opaque keys are 5 and 20,
// nearest first, while the translucent keys are -5 and -20, so the farther one sorts first.
SortGroup::SortGroup(const Model* m, int first, int end) : model(m), firstBatch(first), endBatch(end) {
    const float z = firstSphereZ(m);
    if (m->isOpaque(first)) {
        kind = kOpaque;
        depthKey = -z;
    } else {
        kind = kTranslucent;
        depthKey = z;
    }
}

SortGroup SortGroup::forGroup(int g, float key) {
    SortGroup e;
    e.group = g;
    e.kind = kTranslucent;
    e.depthKey = key;
    return e;
}

float ShadowmapGroup::calcCenterZ() const {
    float sum = 0.0f;
    // viewZ() takes the sign back out, so a caster with key 10 and a translucent entry with key
    // -20 average to -15.
    for (const SortGroup& e : list) sum += e.viewZ();
    return sum / static_cast<float>(list.size());
}

void ViewLists::entryModel(const Model& model, int firstShape, int shapeCount, const Frustum& frustum) {
    const uint32_t flags = model.flags;
    const bool inGroup = model.groupId >= 0 && model.groupId < static_cast<int>(groups.size());
    // A model without the silhouette flag is culled and goes into exactly one list; a group id out
    // of range sends it to the main list.
    if (!(flags & kViewSilhouette)) {
        if (!frustum.intersect(model)) return;
        SortGroup entry(&model, firstShape, firstShape + shapeCount);
        if (flags & kViewBackground) entry.kind = SortGroup::kBackground;
        (inGroup ? groups[static_cast<std::size_t>(model.groupId)].list : sortList).push_back(entry);
        return;
    }
    // Casters skip the frustum test, because a model outside the view can still throw a shadow
    // into it. One silhouette model may land in several lists.
    if ((flags & kViewSelfShadow) && inGroup) groups[static_cast<std::size_t>(model.groupId)].list.emplace_back(&model);
    if (flags & kViewPlanarShadow) planarCasters.push_back(&model);
    if ((flags & kViewDepthOfField) && frustum.intersect(model)) depthOfFieldModels.push_back(&model);
}

void ViewLists::appendGroupEntries() {
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (!groups[g].list.empty())
            sortList.push_back(SortGroup::forGroup(static_cast<int>(g), groups[g].calcCenterZ()));
}

// The scans rely on kind being the first sort criterion: kinds 1, 1, 2, 3 give opaqueEnd 2 and
// backgroundEnd 3. The list must hold no casters, as they would sort to the front and stop both
// scans at 0.
ViewOrder ViewLists::sortForView(std::vector<SortGroup>& list) {
    std::sort(list.begin(), list.end());
    ViewOrder order;
    while (order.opaqueEnd < list.size() && list[order.opaqueEnd].kind == SortGroup::kOpaque) ++order.opaqueEnd;
    order.backgroundEnd = order.opaqueEnd;
    while (order.backgroundEnd < list.size() && list[order.backgroundEnd].kind == SortGroup::kBackground)
        ++order.backgroundEnd;
    return order;
}

GroupOrder ViewLists::sortForGroup(std::vector<SortGroup>& list) {
    std::sort(list.begin(), list.end());
    GroupOrder order;
    order.total = list.size();
    while (order.casterEnd < list.size() && list[order.casterEnd].kind == SortGroup::kCaster) ++order.casterEnd;
    order.solidEnd = order.casterEnd;
    while (order.solidEnd < list.size() && list[order.solidEnd].kind == SortGroup::kOpaque) ++order.solidEnd;
    return order;
}

void ViewLists::sortDepthOfField() {
    std::sort(depthOfFieldModels.begin(), depthOfFieldModels.end(),
              [](const Model* a, const Model* b) { return firstSphereZ(a) > firstSphereZ(b); });
}

void ViewLists::clearPass() {
    sortList.clear();
    planarCasters.clear();
    depthOfFieldModels.clear();
}

// Clearing source_ makes the copy happen once per request. The source pass has to begin before the
// target asks for its packets, or the target finds no copy.
void DrawCopy::beginPass(int pass, const std::vector<scenePacket*>& own) {
    if (pass != source_) return;
    copied_ = own;
    source_ = -1;
}

const std::vector<scenePacket*>& DrawCopy::modelPackets(int pass, const std::vector<scenePacket*>& own) {
    return pass == target_ ? copied_ : own;
}

void DrawCopy::endView(int pass) {
    if (pass != target_) return;
    copied_.clear();
    target_ = -1;
}

// The corners run bottom left, bottom right, top left, top right. V is flipped: a range of 0 to
// 0.25 puts 0.75 on the bottom edge and 1 on the top.
void rectVertices(_sPolyVertexPT (&out)[4], float uMin, float uMax, float vMin, float vMax, float z) {
    out[0] = {-1.0f, -1.0f, z, uMin, 1.0f - vMax};
    out[1] = {1.0f, -1.0f, z, uMax, 1.0f - vMax};
    out[2] = {-1.0f, 1.0f, z, uMin, 1.0f - vMin};
    out[3] = {1.0f, 1.0f, z, uMax, 1.0f - vMin};
}

void borderVertices(_sPolyVertexP (&out)[10], int width, int w, int h, float z) {
    const float fx = static_cast<float>(width) / static_cast<float>(w);
    const float fy = static_cast<float>(width) / static_cast<float>(h);
    // Inner and outer corners alternate clockwise from the top left, and the last pair repeats the
    // first to close the ring.
    const float xy[10][2] = {{fx - 1, 1 - fy}, {-1, 1},  {1 - fx, 1 - fy}, {1, 1},   {1 - fx, fy - 1},
                             {1, -1},          {fx - 1, fy - 1}, {-1, -1}, {fx - 1, 1 - fy}, {-1, 1}};
    for (int k = 0; k < 10; ++k) out[k] = {xy[k][0], xy[k][1], z};
}

}  // namespace KScene
