// The node belt (id 121): a band whose head runs along a chain of nodes of
// the branch's coordinate object, one link per fixed number of frames. The
// history holds positions on the chain (a link and a fraction along it), so
// the band is rebuilt from the current node positions every tick and stays
// on the moving model. At the last node the head rests, the tail catches
// up, and the run starts again at the first node.
#pragma once

#include <memory>

#include "effect/module/vkm_tail_shared.h"

struct _vkmNodeBeltParam {
    static constexpr uint32_t kSize = 0x18;
    int32_t length;  // history length H: vertex pairs of the band
    int32_t framesPerLink;
    float approach;  // 0: none
    int32_t preRoll;
    int32_t blend;
    uint32_t nodes;  // ref to a _vkmNodeBeltList
};
static_assert(sizeof(_vkmNodeBeltParam) == _vkmNodeBeltParam::kSize);
struct _vkmNodeBeltList {
    static constexpr uint32_t kSize = 0x08;
    uint32_t count;
    uint32_t entries;
};
static_assert(sizeof(_vkmNodeBeltList) == _vkmNodeBeltList::kSize);
struct _vkmNodeBeltNode {
    static constexpr uint32_t kSize = 0x24;
    int32_t node;
    float width;
    float offset[3];
    float alpha;
    float color[3];
};
static_assert(sizeof(_vkmNodeBeltNode) == _vkmNodeBeltNode::kSize);

class _vkmNodeBelt : public _vkmMomBase, public VkmFactory<_vkmNodeBelt, 121> {
public:
    // One node of the chain as copied at set-up.
    struct Link {
        int32_t node;
        KfVector offset;
        float halfWidth;
        float color[4];  // red, green, blue, alpha
    };
    // A position on the chain.
    struct Place {
        int32_t link;
        float fraction;
    };

    _vkmNodeBelt(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);

    void ExecCalling1st(IzMatrix* m, float r) override;
    void ExecCallingNow(IzMatrix* m, float r) override;
    void ExecCallingAfter(IzMatrix*, float) override {}
    void DrawCallingNow(IzMatrix* m, float r) override;

    void _init();
    void _addFrame(const IzMatrix* matrix, float dt);
    void _execPolygonMode(const IzMatrix* matrix);

    // History entry d, 0 the head.
    const Place& Entry(int32_t d) const { return history[(head + d) % length]; }

    HyTexture* texture = nullptr;
    std::unique_ptr<HyTextureVertex[]> vertices;
    std::unique_ptr<Link[]> chain;
    int32_t runCounter = 0;
    int32_t nodeCount = 0;
    int32_t framesPerLink = 0;
    int32_t tickCounter = 0;
    int32_t length = 0;
    int32_t preRoll = 0;
    float approach = 0.0f;
    int32_t blendMode = 0;
    int32_t runEnd = 0;
    int32_t countdown = 0;

private:
    bool ready() const { return !IsFailed() && vertices != nullptr; }
    bool copyChain();
    // A place with its link inside the chain.
    Place Bounded(const Place& p) const;

    // A ring: entry d lies at (head + d) mod length, so a step moves the
    // head instead of the whole history.
    std::unique_ptr<Place[]> history;
    int32_t head = 0;
    const _vkmNodeBeltParam* m_param = nullptr;
};
