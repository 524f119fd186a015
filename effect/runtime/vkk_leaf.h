// _vkkLeaf: one emitted element of a branch. It carries a matrix, the status
// record its modules read and write, an optional resource object (a 3D
// object, a text resource, a quad's texture), a life time and the modules
// built from its leaf control's current module list. The branch runs its
// exec, draw and post-exec every tick and deletes it once its life is over.
//
// _vkkSprite is the sprite coordinate class; nothing in the library makes
// one, so it draws nothing.
#pragma once

#include <cstdint>

#include "effect/core/iz_matrix.h"
#include "effect/runtime/vkk_base.h"
#include "effect/runtime/vkk_mom_base.h"

class VkkDataInst;

// What the branch hands each leaf it makes.
struct _vkkLeafSetup {
    uint32_t num;          // leaves of this emission
    uint32_t index;        // this leaf's place in it
    uint32_t leafControl;  // leaf-control index
    int8_t model;
    int8_t texture;
};

class _vkkSprite : public _vkkBase {
public:
    void Draw() {}
    void SetSprite(HyTexture**, int32_t) {}
    void SetColor(const HyColorReal& c) {
        if (textureRef != nullptr) color = c;
    }
    int GetNodeMatrix(IzMatrix*, int node) const { return textureRef != nullptr && node != 0 ? 1 : 0; }

    HyTexture** textureRef = nullptr;
    int32_t index = 0;
    uint32_t flag = 1;
    HyColorReal color = {1.0f, 1.0f, 1.0f, 1.0f};
    float value = 0.0f;
};

class _vkkLeaf : public _vkkBase {
public:
    static constexpr uint16_t kCLIP_XY = 0x1;
    static constexpr uint16_t kCLIP_Z = 0x2;
    static constexpr uint16_t kCLIP_FIRST_TICK = 0x4;
    static constexpr uint16_t kCLIP_CHILD_EMITTED = 0x8;

    // Object types of a leaf control.
    static constexpr uint32_t kOBJECT_3D = 0;
    static constexpr uint32_t kOBJECT_TEXT = 4;
    static constexpr uint32_t kOBJECT_ENVIRONMENT = 5;
    static constexpr uint32_t kOBJECT_MOTION = 7;
    static constexpr uint32_t kOBJECT_QUAD = 8;

    // With the leaf control selected in the data instance.
    _vkkLeaf(_vkkTrunkStatus* trunkStatus, _vkkBranchStatus* branchStatus, const _vkkLeafSetup& setup);
    ~_vkkLeaf() override;
    _vkkLeaf(const _vkkLeaf&) = delete;
    _vkkLeaf& operator=(const _vkkLeaf&) = delete;

    // With the data instance's cursor on the leaf's leaf control.
    void ServerExec(const IzMatrix* parentMatrix);
    void ServerDraw(const IzMatrix* unused);
    void ServerPostExec();
    void initializeState(float t);

    // 1, or 0 when the leaf is failed or its leaf control has no such list.
    int _setCurrentMomlistId(int32_t listId);
    void _setMomentumControlId(long controlId, long a, long b);
    float _getTimeRate() const;
    float _getTimeRateForMomCall() const;

    bool IsEnded() const { return (status & kSTATUS_ENDING) != 0; }
    // The leaf control's record (empty when the data gave none).
    const VkkLeafData& LeafControl() const { return leafStatus.leafControl; }
    uint32_t LeafControlObjectType() const { return leafStatus.leafControl ? leafStatus.leafControl->objectType : ~0u; }

    IzMatrix matrix;
    _vkkLeafStatus leafStatus;
    _vkkLeaf* prev = nullptr;
    _vkkLeaf* next = nullptr;
    _vkkLeaf* parent = nullptr;
    _vkkLeaf* children = nullptr;
    float counter = 0.0f;
    float childClock = 0.0f;
    uint32_t leafControlIndex;
    _vkkTrunkStatus* trunkStatus;
    _vkkBranchStatus* branchStatus;
    VkkDataInst* dataInst;
    float life = -1.0f;
    _vkkMomBase* moms = nullptr;
    IzMatrix* listMatrix = nullptr;
    IzMatrix* coordMatrix = nullptr;
    IzMatrix* detachMatrix = nullptr;
    int16_t currentListId = -1;
    uint16_t clipFlags = kCLIP_FIRST_TICK;

private:
    float drawLife() const;
    void makeMomentumList();
    void eraseMomentumList();
    bool selectMom(uint32_t i) const;
    uint32_t currentMatrixMode() const;
};

// Squared distance from the current environment's camera (the origin without
// one) to the translation of m.
float _vkkCameraDistance2(const IzMatrix* m);
// The leaf-control flag bit n.
inline bool _vkkLeafFlag(const VkkLeafData& lc, int n) { return lc && (lc->flags & (1u << n)) != 0; }
