// The scene views' sort entries and shadow-map groups, and the main-thread
// bookkeeping of one view: filing model packets into the sort list, the
// shadow-map groups' lists, the planar-shadow casters and the depth-of-field
// models; the draw order of a sorted list; the one-frame copy of a pass's
// model packets into another; the vertices of the hub's full-viewport quad and border.
#pragma once

#include <cstdint>
#include <vector>

#include "sceneframe/Model.h"
#include "src/scene/GL/PolyVertex.h"

struct scenePacket;

namespace KScene {

class Frustum;

struct SortGroup {
    enum Kind : int { kCaster = 0, kOpaque = 1, kBackground = 2, kTranslucent = 3 };

    SortGroup() = default;
    // A shadow caster, drawn whole by the shadow map.
    explicit SortGroup(const Model* m);
    // Batches [first, end); opaque or translucent by batch first.
    SortGroup(const Model* m, int first, int end);
    // A whole shadow-map group, among the translucent entries by depth.
    static SortGroup forGroup(int group, float key);

    // Kind, then key: casters, opaque near to far, background near to far,
    // translucent far to near.
    bool operator<(const SortGroup& b) const { return kind != b.kind ? kind < b.kind : depthKey < b.depthKey; }
    // The view-space z the key stands for.
    float viewZ() const { return kind == kTranslucent ? depthKey : -depthKey; }

    const Model* model = nullptr;
    int group = -1;
    int kind = kCaster;
    float depthKey = 0.0f;
    int firstBatch = 0;
    int endBatch = 0;
};

struct ShadowmapGroup {
    int current = 0;
    int pending = 0;
    std::vector<SortGroup> list;

    // The mean view-space z of the entries; only on a non-empty list.
    float calcCenterZ() const;
};

// Model flags the views read.
enum ViewFlag : uint32_t {
    kViewSelfShadow = 0x1,
    kViewPlanarShadow = 0x4,
    kViewDepthOfField = 0x8,
    kViewSilhouette = 0x200,
    kViewBackground = 0x400,
};

// How a sorted list is drawn: [0, opaqueEnd) opaque, [opaqueEnd,
// backgroundEnd) at the far plane without depth writes, the rest blended.
struct ViewOrder {
    std::size_t opaqueEnd = 0;
    std::size_t backgroundEnd = 0;
};

// How a sorted shadow-map group is drawn: [0, casterEnd) feed the shadow map,
// [casterEnd, solidEnd) opaque receivers, the rest translucent receivers;
// nothing at all when every entry is a caster.
struct GroupOrder {
    std::size_t casterEnd = 0;
    std::size_t solidEnd = 0;
    std::size_t total = 0;
    bool drawsNothing() const { return casterEnd == total; }
};

class ViewLists {
public:
    // Files one model: frustum, kind and list as the view's rules say.
    void entryModel(const Model& model, int firstShape, int shapeCount, const Frustum& frustum);
    // One entry per non-empty shadow-map group, keyed by its centre depth.
    void appendGroupEntries();
    // Sorts the list and tells where its kinds change.
    static ViewOrder sortForView(std::vector<SortGroup>& list);
    static GroupOrder sortForGroup(std::vector<SortGroup>& list);

    // Nearest first: the larger view-space z of the first sphere first.
    void sortDepthOfField();
    // The end of a pass.
    void clearPass();

    std::vector<SortGroup> sortList;
    std::vector<ShadowmapGroup> groups;
    std::vector<const Model*> planarCasters;
    std::vector<const Model*> depthOfFieldModels;
};

// A one-frame request to draw pass from's model packets again in pass to.
class DrawCopy {
public:
    void request(int to, int from) {
        target_ = to;
        source_ = from;
    }
    // At the start of a pass's render: the pass's list is copied when it is
    // the source.
    void beginPass(int pass, const std::vector<scenePacket*>& own);
    // The model packets the pass files: the copied ones when it is the
    // target (handed over once), else its own.
    const std::vector<scenePacket*>& modelPackets(int pass, const std::vector<scenePacket*>& own);
    // After the target pass filed them.
    void endView(int pass);
    // After the frame's last pass: copied packets live only in that frame's
    // packet store.
    void endFrame() { copied_.clear(); }

    int target() const { return target_; }
    int source() const { return source_; }

private:
    int target_ = -1;
    int source_ = -1;
    std::vector<scenePacket*> copied_;
};

// The index of a model's main light in a list of count lights: the id when
// it lies within it, else 0; -1 for an empty list (a default light then).
inline int mainLightIndex(int id, int count) {
    if (count <= 0) return -1;
    return id >= 0 && id < count ? id : 0;
}

// A triangle strip covering the viewport at depth z.
void rectVertices(_sPolyVertexPT (&out)[4], float uMin, float uMax, float vMin, float vMax, float z);
// A strip of a frame width pixels wide inside a w x h viewport at depth z.
void borderVertices(_sPolyVertexP (&out)[10], int width, int w, int h, float z);

}  // namespace KScene
