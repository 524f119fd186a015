// _vkkBranch: one emitter of a playing trunk. It follows a coordinate
// source, decides every tick for each of its leaf controls whether and how
// many leaves to emit, keeps them in one list per leaf control (or as a tree
// of child lists), runs their exec, draw and post-exec, batches the textured
// quad leaves into one primitive run, deletes finished leaves and ends at
// its end frame.
#pragma once

#include <cstdint>

#include "effect/core/iz_matrix.h"
#include "effect/runtime/vkk_base.h"
#include "effect/runtime/vkk_mom_base.h"

class _vkkLeaf;

// A quad leaf waiting for the branch's batch, with its squared camera distance.
struct _vkkPrimitiveControl {
    _vkkLeaf* leaf;
    float distance;
};

// The trunk's request to (re)create the branch of one slot.
struct _vkkBranchChain {
    uint32_t pending;
    uint32_t matrixGiven;
    IzMatrix matrix;
};

class _vkkBranch : public _vkkBase {
public:
    // ctrlFlags bits.
    static constexpr uint32_t kCTRL_XY_CLIP = 0x1;
    static constexpr uint32_t kCTRL_Z_CLIP = 0x2;
    static constexpr uint32_t kCTRL_MATRIX_GIVEN = 0x4;
    static constexpr uint32_t kCTRL_EMIT = 0x8;
    static constexpr uint32_t kCTRL_SWITCH_LIST = 0x20;

    // The most leaves one emission makes (the width of a leaf's emitCount).
    static constexpr uint32_t kMaxLeafMake = 65535;
    // The most leaves a branch keeps alive at once, children included.
    // Counts, lives and emission timing come from outside data; without a
    // bound, endless leaves or leaves emitting under every leaf would grow
    // without end. Effects need far fewer; an emission past the bound makes
    // only the leaves that fit.
    static constexpr uint32_t kMaxBranchLeaves = 4096;

    // With the branch record selected in the data instance; matrix null for
    // none.
    _vkkBranch(_vkkTrunkStatus* trunkStatus, _vkkBranch** trunkBranches, const IzMatrix* matrix);
    ~_vkkBranch() override;
    _vkkBranch(const _vkkBranch&) = delete;
    _vkkBranch& operator=(const _vkkBranch&) = delete;

    // With the data instance's cursor on the branch record.
    void ServerExec();
    void ServerDraw();
    void ServerPostExec();
    void initializeState(float t);

    void _end();
    void _endForBranchChain() { _end(); }
    void _setCurrentMomlistId(int32_t leafId, int32_t listId);
    void _setMomentumControlId(long controlId, long a, long b);
    void _changeCurrertModel(uint32_t i, int32_t model);
    void _changeCurrertTexture(uint32_t i, int32_t texture);
    bool _isLeafsRunning() const;
    HyObject3D* _getTopObjectPtr() const;
    _vkkSprite* _getTopSpritePtr() const;
    IzMatrix* _getTopMatrixPtr() const;

    bool IsEnded() const { return (status & kSTATUS_ENDING) != 0; }
    // True when some leaf control has not made its first emission yet.
    bool HasPendingFirstEmission() const;
    // The first leaf of list 0, or null.
    _vkkLeaf* TopLeaf() const;
    // Live leaves of every list, children included.
    uint32_t LeafCount() const { return leafCount; }

    IzMatrix savedMatrix;
    _vkkBranchStatus branchStatus;

private:
    bool hierarchical() const;
    void selectLeafControl(uint32_t i) const;
    void applyCoordinateSource();
    void makeLeaf(_vkkLeaf** list, uint32_t i, _vkkLeaf* parent, uint32_t depth);
    bool isMakeLeaf(const VkkLeafData& lc, uint32_t i, _vkkLeaf* parent);
    uint32_t getLeafMakeNum(const VkkLeafData& lc) const;
    _vkkLeaf* attachTarget(const VkkLeafData& lc, _vkkLeaf* leaf) const;
    void execLeaves(_vkkLeaf* list, const IzMatrix* parentMatrix, uint32_t i);
    void drawLeaves(_vkkLeaf* list, uint32_t i);
    void postExecLeaves(_vkkLeaf* list, uint32_t i);
    void switchLists(_vkkLeaf* list, uint32_t i);
    void deleteFinished(_vkkLeaf** list);
    void drawQuads();
    void freeAll();

    uint32_t leafCount = 0;
};

// Every leaf of the list and their children, children first.
void _vkkDestroyLeafList(_vkkLeaf* list);
