/*
 * Runs one branch of an effect: it decides when leaves are made, runs and draws them, and deletes
 * those that have ended. ServerExec places the branch, makes leaves and runs them; ServerDraw
 * draws them and then the collected quads; ServerPostExec removes finished leaves and advances the
 * clocks that the next ServerExec tests. Leaves are kept either in one flat list per leaf control
 * or as a tree in which each level belongs to the next control. The data instance holds a current
 * leaf control, which is selected before leaf calls and again after any walk into children.
 */
#include "effect/runtime/vkk_branch.h"

#include <cmath>
#include <new>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_prim_low.h"
#include "effect/draw/hy_resource.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
#include "src/scene/Random.h"

namespace {

// Child lists hang one leaf control deeper per level; hostile data could ask
// for any depth, so walks stop here.
constexpr uint32_t kMaxDepth = 256;

// n is a bit number, not a mask. A missing record has no flags set.
bool recordFlag(const VkkBranchData& b, int n) { return b && (b->flags & (1u << n)) != 0; }

// A decided count as a leaf count: negative (or not a number) is 0, and no
// emission makes more than a leaf's emitCount can hold.
uint32_t toCount(float n) {
    // Written as a negated test so that a NaN, which fails every comparison, also gives 0.
    if (!(n > 0.0f)) return 0;
    // The limit is tested before the cast, because converting a float too large for the integer
    // type is undefined.
    if (n >= static_cast<float>(_vkkBranch::kMaxLeafMake)) return _vkkBranch::kMaxLeafMake;
    return static_cast<uint32_t>(n);
}

float rnd() { return _sRandom::getRandMT_F32(); }

// The count between lo and hi (R = hi - lo + 1), drawing u2 and u3.
float countIn(float lo, float r) {
    // The first draw only decides the direction, the second the size. For 2 to 5, r is 4; a second
    // draw of 0.6 gives floor(2.4) = 2, so 4 when the first draw is positive.
    const float u2 = rnd();
    const float step = std::floor(std::fabs(rnd() * r));
    return u2 * r > 0.0f ? lo + step : lo - step;
}

uint8_t channel(float c) {
    // Truncates and then clamps: 0.5 gives 127, and 1.5 gives 382, which becomes 255.
    const int v = static_cast<int>(c * 255.0f);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

// Recurses into children but loops over siblings, so the stack grows with depth and not with the
// number of leaves. The next pointer is read before the leaf is deleted.
void _vkkDestroyLeafList(_vkkLeaf* list) {
    while (list != nullptr) {
        _vkkLeaf* next = list->next;
        _vkkDestroyLeafList(list->children);
        delete list;
        list = next;
    }
}

_vkkBranch::_vkkBranch(_vkkTrunkStatus* trunk, _vkkBranch** trunkBranches, const IzMatrix* m) : branchStatus{} {
    VkkDataInst* inst = trunk->dataInst;
    branchStatus.trunkStatus = trunk;
    branchStatus.dataInst = inst;
    branchStatus.branchData = inst->GetCurrentBranchData();
    branchStatus.trunkBranches = trunkBranches;
    const VkkBranchData& record = branchStatus.branchData;
    const uint32_t n = VkkGetLeafNum(record);
    branchStatus.leafControlNum = n;
    if (n != 0) {
        // One entry per leaf control in each array, zeroed by the trailing parentheses: empty
        // lists, clocks at 0, nothing emitted yet. If one allocation fails the branch is marked
        // failed, and the server calls then skip it.
        branchStatus.leafLists = new (std::nothrow) _vkkLeaf*[n]();
        branchStatus.emitClock = new (std::nothrow) float[n]();
        branchStatus.emitDone = new (std::nothrow) uint32_t[n]();
        branchStatus.modelIndex = new (std::nothrow) uint8_t[n]();
        branchStatus.textureIndex = new (std::nothrow) uint8_t[n]();
        if (branchStatus.leafLists == nullptr || branchStatus.emitClock == nullptr || branchStatus.emitDone == nullptr ||
            branchStatus.modelIndex == nullptr || branchStatus.textureIndex == nullptr)
            SetFailed();
    }
    branchStatus.ctrlFlags = kCTRL_EMIT | (m != nullptr ? kCTRL_MATRIX_GIVEN : 0u);
    // A matrix given by the caller is kept here and, through the flag set above, replaces the
    // trunk's matrix in each ServerExec.
    if (m != nullptr) savedMatrix = *m;
    else IzMatrixUnit(&savedMatrix);
    IzMatrixUnit(&branchStatus.matrix);
    branchStatus.repeatCount = record ? record->repeat : 0;
    branchStatus.keepAttrFlag = recordFlag(record, 2) ? 1 : 0;
    branchStatus.setAttrFlag = recordFlag(record, 9) ? 1 : 0;
    branchStatus.coordObject = trunk->coordObject;
    branchStatus.coordSprite = trunk->coordSprite;
}

_vkkBranch::~_vkkBranch() {
    // Does nothing if the branch has already ended. freeAll can follow in either case, since it
    // leaves only null pointers and zero counts behind.
    _end();
    freeAll();
}

void _vkkBranch::freeAll() {
    // Leaves are deleted before the array that holds their list heads.
    if (branchStatus.leafLists != nullptr)
        for (uint32_t i = 0; i < branchStatus.leafControlNum; ++i) _vkkDestroyLeafList(branchStatus.leafLists[i]);
    delete[] branchStatus.leafLists;
    delete[] branchStatus.emitClock;
    delete[] branchStatus.emitDone;
    delete[] branchStatus.modelIndex;
    delete[] branchStatus.textureIndex;
    delete[] branchStatus.quads;
    // A null leafLists is also what the server calls test to see that there is nothing to run.
    branchStatus.leafLists = nullptr;
    branchStatus.emitClock = nullptr;
    branchStatus.emitDone = nullptr;
    branchStatus.modelIndex = branchStatus.textureIndex = nullptr;
    branchStatus.quads = nullptr;
    branchStatus.quadCount = branchStatus.quadCapacity = 0;
    leafCount = 0;
}

// When set, only leafLists[0] is filled and control i + 1 makes the children of control i's
// leaves. Otherwise each control fills its own list.
bool _vkkBranch::hierarchical() const { return recordFlag(branchStatus.branchData, 8); }

// Const for the branch, yet it changes the data instance, so a selection lasts until the next one
// made anywhere.
void _vkkBranch::selectLeafControl(uint32_t i) const { branchStatus.dataInst->SetCurrentLeafData(i); }

// The oldest leaf still alive of control 0, because new leaves are added at the end of the list.
_vkkLeaf* _vkkBranch::TopLeaf() const {
    return branchStatus.leafLists != nullptr && branchStatus.leafControlNum != 0 ? branchStatus.leafLists[0] : nullptr;
}

void _vkkBranch::_end() {
    if (IsEnded()) return;
    // The top leaf's matrix must be copied before freeAll deletes the leaf.
    if (VkkGetChainNum(branchStatus.branchData) != 0)
        if (_vkkLeaf* top = TopLeaf()) savedMatrix = top->matrix;
    freeAll();
    status |= kSTATUS_ENDING;
}

// ---- exec ------------------------------------------------------------------------------------------

void _vkkBranch::ServerExec() {
    if ((status & (kSTATUS_ENDING | kSTATUS_FAILED)) != 0 || branchStatus.leafLists == nullptr) return;
    _vkkTrunkStatus* trunk = branchStatus.trunkStatus;
    const VkkBranchData& record = branchStatus.branchData;
    if ((status & kSTATUS_STARTED) == 0) {
        // The wait is tested before it grows. With start 3 and rate 1, three calls only wait and
        // the fourth starts the branch and goes on to run it.
        if (branchStatus.startWait >= record->start) {
            status |= kSTATUS_STARTED;
        } else {
            branchStatus.startWait += trunk->execRate;
            return;
        }
    }
    if ((status & kSTATUS_SLEEPING) != 0) return;

    // The order sets the priority: the trunk's matrix first, a given matrix over it, then the
    // coordinate source working on the result. With flag 1 and no given matrix, the matrix of the
    // previous call stays as the starting point.
    if (!recordFlag(record, 1)) branchStatus.matrix = trunk->coordMatrix;
    if ((branchStatus.ctrlFlags & kCTRL_MATRIX_GIVEN) != 0) branchStatus.matrix = savedMatrix;
    applyCoordinateSource();

    KfVector at;
    IzMatrixGetTranslate(&at, &branchStatus.matrix);
    branchStatus.ctrlFlags &= ~kCTRL_XY_CLIP;
    // Flags 3 and 4 share this test but differ in effect: 3 stops the whole exec, so no leaf is
    // made or run, while 4 only keeps ServerDraw from drawing. Flags 6 and 7 do the same for
    // distance.
    if ((recordFlag(record, 3) || recordFlag(record, 4)) &&
        HyScreen::CheckInnerSphere(nullptr, &at, record->clipXY) == 0)
        branchStatus.ctrlFlags |= kCTRL_XY_CLIP;
    if (recordFlag(record, 3) && (branchStatus.ctrlFlags & kCTRL_XY_CLIP) != 0) return;
    branchStatus.ctrlFlags &= ~kCTRL_Z_CLIP;
    if ((recordFlag(record, 6) || recordFlag(record, 7)) && record->clipZ > 0.0f &&
        _vkkCameraDistance2(&branchStatus.matrix) > record->clipZ)
        branchStatus.ctrlFlags |= kCTRL_Z_CLIP;
    if (recordFlag(record, 6) && (branchStatus.ctrlFlags & kCTRL_Z_CLIP) != 0) return;

    // The tree starts at control 0 and makeLeaf goes down by itself. Flat lists are visited one by
    // one and never go deeper, so their depth argument only has to pass the limit test.
    if (hierarchical()) {
        makeLeaf(&branchStatus.leafLists[0], 0, nullptr, 0);
    } else {
        for (uint32_t i = 0; i < branchStatus.leafControlNum; ++i)
            makeLeaf(&branchStatus.leafLists[i], i, nullptr, kMaxDepth);
    }
    branchStatus.quadCount = 0;
    for (uint32_t i = 0; i < branchStatus.leafControlNum; ++i) {
        // Switching comes before running, so leaves use the new list in the same call. If clipping
        // ended the call earlier, the flag stays set and the switch waits.
        if ((branchStatus.ctrlFlags & kCTRL_SWITCH_LIST) != 0) switchLists(branchStatus.leafLists[i], i);
        execLeaves(branchStatus.leafLists[i], &branchStatus.matrix, i);
    }
    branchStatus.ctrlFlags &= ~kCTRL_SWITCH_LIST;
}

// Mode 0 leaves the matrix alone, mode 2 takes it from the top leaf of another branch in the
// trunk, and any other mode uses the trunk's object or sprite.
void _vkkBranch::applyCoordinateSource() {
    const VkkBranchData& record = branchStatus.branchData;
    _vkkTrunkStatus* trunk = branchStatus.trunkStatus;
    const bool keep = record->keepRotation != 0;
    IzMatrix& m = branchStatus.matrix;
    if (record->coordMode == 0) return;
    if (record->coordMode == 2) {
        // A source slot outside the trunk's table is no source.
        if (record->coordBranch >= trunk->branchNum || trunk->branches == nullptr) return;
        const _vkkBranch* source = trunk->branches[record->coordBranch];
        const _vkkLeaf* leaf = source != nullptr ? source->TopLeaf() : nullptr;
        // A source branch without a leaf changes nothing, so the matrix set by the caller stands.
        if (leaf == nullptr) return;
        branchStatus.coordObject = leaf->leafStatus.object;
        branchStatus.coordSprite = leaf->leafStatus.sprite;
        // With no node asked for, or nothing that has nodes, the leaf's own matrix is the source.
        if (record->coordNode == -1 || (branchStatus.coordObject == nullptr && branchStatus.coordSprite == nullptr)) {
            m = leaf->matrix;
            if (!keep) IzMatrixUnitRotate(&m);
            return;
        }
        IzMatrix node;
        IzMatrixUnit(&node);
        if (branchStatus.coordObject != nullptr) branchStatus.coordObject->GetNodeMatrix(&node, record->coordNode);
        else branchStatus.coordSprite->GetNodeMatrix(&node, record->coordNode);
        IzMatrix top = leaf->matrix;
        // Without keepRotation both factors lose their rotation before they are multiplied, so
        // neither turns the other's offset.
        if (!keep) {
            IzMatrixUnitRotate(&node);
            IzMatrixUnitRotate(&top);
        }
        IzMatrixMul(&m, &top, &node);
        return;
    }
    branchStatus.coordObject = trunk->coordObject;
    branchStatus.coordSprite = trunk->coordSprite;
    // A negative node still records the trunk's object and sprite above but leaves the matrix as
    // it is.
    if (record->coordNode < 0) return;
    if (branchStatus.coordObject != nullptr) {
        if (keep) {
            // Copied because m is both the parent and the output of the call below.
            const IzMatrix parent = m;
            branchStatus.coordObject->GetNodeConverted(&m, &parent, record->coordNode);
        } else {
            IzMatrix node;
            IzMatrixUnit(&node);
            branchStatus.coordObject->GetNodeMatrix(&node, record->coordNode);
            // Only the node's rotation is dropped here; the rotation already in m stays.
            IzMatrixUnitRotate(&node);
            IzMatrixMul(&m, &m, &node);
        }
    } else if (branchStatus.coordSprite != nullptr) {
        IzMatrix node;
        IzMatrixUnit(&node);
        branchStatus.coordSprite->GetNodeMatrix(&node, record->coordNode);
        if (!keep) IzMatrixUnitRotate(&node);
        IzMatrixMul(&m, &m, &node);
    }
}

// Adds any leaves now due from control i to the end of the list, then in a tree does the same
// below each leaf. In a tree i is therefore also the level.
void _vkkBranch::makeLeaf(_vkkLeaf** list, uint32_t i, _vkkLeaf* parent, uint32_t depth) {
    if (i >= branchStatus.leafControlNum || depth > kMaxDepth) return;
    VkkDataInst* inst = branchStatus.dataInst;
    _vkkTrunkStatus* trunk = branchStatus.trunkStatus;
    selectLeafControl(i);
    // Held in a local because the recursion below selects other controls.
    const VkkLeafData lc = inst->GetCurrentLeafData();
    if (!lc) return;
    if (isMakeLeaf(lc, i, parent)) {
        if (_vkkLeafFlag(lc, 0) && trunk->messageCallBack != nullptr)
            trunk->messageCallBack(2, branchStatus.counter, lc->messageParam1, lc->messageParam2);
        const uint32_t n = getLeafMakeNum(lc);
        _vkkLeaf* last = *list;
        while (last != nullptr && last->next != nullptr) last = last->next;
        // kMaxBranchLeaves limits the whole branch, children included, on top of the limit toCount
        // puts on one emission.
        for (uint32_t k = 0; k < n && leafCount < kMaxBranchLeaves; ++k) {
            // A skipped turn is not made up for: with n 3 and the second refused, the two leaves
            // made still get n 3 and the indices 0 and 2.
            if (inst->CheckVirtualResourceAttached(lc) == 0) continue;
            selectLeafControl(i);
            const _vkkLeafSetup setup{n, k, i, static_cast<int8_t>(branchStatus.modelIndex[i]),
                                      static_cast<int8_t>(branchStatus.textureIndex[i])};
            auto* leaf = new (std::nothrow) _vkkLeaf(trunk, &branchStatus, setup);
            if (leaf == nullptr) break;
            ++leafCount;
            // A switched list also applies to leaves made later; the switch flag alone would reach
            // only those alive at the time.
            if (lc->id == branchStatus.momlistLeafId) leaf->_setCurrentMomlistId(branchStatus.momlistId);
            leaf->prev = last;
            // Must be set before the attach step, since attachTarget climbs through the parents.
            leaf->parent = parent;
            if (last != nullptr) last->next = leaf;
            else *list = leaf;
            last = leaf;
            if (_vkkLeafFlag(lc, 9) && lc->objectType == _vkkLeaf::kOBJECT_3D && leaf->leafStatus.object != nullptr)
                if (_vkkLeaf* target = attachTarget(lc, leaf)) target->leafStatus.object->Attach(leaf->leafStatus.object);
        }
    }
    // The walk includes leaves made just above, so several levels can appear in a single exec.
    if (hierarchical())
        for (_vkkLeaf* leaf = *list; leaf != nullptr; leaf = leaf->next)
            makeLeaf(&leaf->children, i + 1, leaf, depth + 1);
}

// In a tree the target is the nearest ancestor made by the named control; in flat lists it is that
// control's first leaf. Null if there is none or it has no 3D object.
_vkkLeaf* _vkkBranch::attachTarget(const VkkLeafData& lc, _vkkLeaf* leaf) const {
    const uint32_t index = lc->attachLeaf;
    _vkkLeaf* target = nullptr;
    if (hierarchical()) {
        // Ancestors have smaller control indices than the leaf, so any other index cannot be found
        // by climbing.
        if (index < leaf->leafControlIndex)
            for (_vkkLeaf* l = leaf; l != nullptr && target == nullptr; l = l->parent)
                if (l->leafControlIndex == index) target = l;
    } else if (index < branchStatus.leafControlNum) {
        target = branchStatus.leafLists[index];
    }
    if (target == nullptr || target->LeafControlObjectType() != _vkkLeaf::kOBJECT_3D ||
        target->leafStatus.object == nullptr)
        return nullptr;
    return target;
}

// A child is timed by its parent's counter and clock, any other leaf by the branch's. With start
// 10, interval 5, duration 12 and all rates 1, emissions fall at 10, 15 and 20, provided the
// probability test passes; at 25 the 15 elapsed exceed the duration.
bool _vkkBranch::isMakeLeaf(const VkkLeafData& lc, uint32_t i, _vkkLeaf* parent) {
    const float s = lc->start, interval = lc->interval, d = lc->duration, p = lc->probability;
    const bool emitting = (branchStatus.ctrlFlags & kCTRL_EMIT) != 0;
    float t;
    if (i > 0 && hierarchical() && parent != nullptr) {
        t = parent->counter;
        if (s > t) return false;
        // The first emission is remembered on the parent, so each parent gets one of its own. It
        // skips the emit flag, the duration and the probability.
        if ((parent->clipFlags & _vkkLeaf::kCLIP_CHILD_EMITTED) == 0) {
            parent->clipFlags |= _vkkLeaf::kCLIP_CHILD_EMITTED;
            return true;
        }
        // For children a negative interval stops after the first emission.
        if (interval < 0.0f || parent->childClock < interval) return false;
        parent->childClock -= interval;
    } else {
        t = branchStatus.counter;
        if (s > t) return false;
        if (branchStatus.emitDone[i] == 0) {
            branchStatus.emitDone[i] = 1;
            return true;
        }
        // Here it is 0, not a negative interval, that stops after the first emission.
        if (interval == 0.0f || branchStatus.emitClock[i] < interval) return false;
        // Subtracting keeps the overshoot: a clock of 5.5 with interval 5 goes on from 0.5. The
        // interval is used up even if a test below refuses, so the next try comes a full interval
        // later.
        branchStatus.emitClock[i] -= interval;
    }
    if (!emitting) return false;
    // A negative duration has no end.
    if (d >= 0.0f && d <= t - s) return false;
    return p > rnd();
}

// Chooses the count by squared camera distance: the near values up to nearSq, the far values
// beyond farSq, and a linear blend between. A failed probability draw gives 0 leaves.
uint32_t _vkkBranch::getLeafMakeNum(const VkkLeafData& lc) const {
    const float p = lc->probability, nMin = lc->countMin, nMax = lc->countMax;
    const float pf = lc->farProbability, fMin = lc->farCountMin, fMax = lc->farCountMax;
    const float dn = lc->nearSq, df = lc->farSq;
    const float d2 = _vkkCameraDistance2(&branchStatus.matrix);
    // A negative limit turns the distance dependence off and the near values hold everywhere.
    if (dn < 0.0f || df < 0.0f || dn > d2) {
        if (rnd() * 100.0f > p) return 0;
        // A negative maximum makes the minimum the exact count, without drawing for it.
        if (nMax < 0.0f) return toCount(std::trunc(nMin));
        return toCount(std::trunc(countIn(nMin, nMax - nMin + 1.0f)));
    }
    if (d2 > df) {
        if (rnd() * 100.0f > pf) return 0;
        if (fMax < 0.0f) return toCount(std::trunc(fMin));
        const float r = fMax - fMin + 1.0f;
        const float u2 = rnd();
        // Unlike countIn, the minimum is added before rounding: 2 to 5 with a draw of 0.6 gives
        // floor(2.4 + 2) = 4. A negative result ends as 0 in toCount.
        const float step = std::floor(std::fabs(rnd() * r + fMin));
        return toCount(std::trunc(u2 * r + fMin > 0.0f ? step : -step));
    }
    // Only equal limits reach the 0, and it avoids dividing by zero. With limits 100 and 300 and a
    // squared distance of 200, l is 0.5: probabilities 80 and 40 blend to 60, and counts 4 to 8
    // and 2 to 4 blend to 3 to 6.
    const float l = df > dn ? (d2 - dn) / (df - dn) : 0.0f;
    if (rnd() * 100.0f > p - l * (p - pf)) return 0;
    const float lo = nMin - l * (nMin - fMin);
    if (fMax < 0.0f) return toCount(std::trunc(lo));
    const float hi = nMax - l * (nMax - fMax);
    return toCount(std::trunc(countIn(lo, hi - lo + 1.0f)));
}

// Covers the whole tree below the list. Each leaf's own control index is selected, so i only
// travels along.
void _vkkBranch::switchLists(_vkkLeaf* list, uint32_t i) {
    for (_vkkLeaf* leaf = list; leaf != nullptr; leaf = leaf->next) {
        switchLists(leaf->children, i + 1);
        selectLeafControl(leaf->leafControlIndex);
        if (leaf->LeafControl() && leaf->LeafControl()->id == branchStatus.momlistLeafId)
            leaf->_setCurrentMomlistId(branchStatus.momlistId);
    }
}

void _vkkBranch::execLeaves(_vkkLeaf* list, const IzMatrix* parentMatrix, uint32_t i) {
    // Read by index, which gets the children's control without changing the current selection.
    const VkkLeafData childControl = VkkGetLeafData(branchStatus.branchData, i + 1);
    for (_vkkLeaf* leaf = list; leaf != nullptr; leaf = leaf->next) {
        // Selected again for each leaf, because running the previous one's children moved the
        // selection.
        selectLeafControl(i);
        // A leaf runs before its children, so they are placed by its matrix of this same call.
        leaf->ServerExec(parentMatrix);
        if (leaf->children == nullptr) continue;
        if (!hierarchical()) {
            execLeaves(leaf->children, parentMatrix, i + 1);
        } else if (childControl && childControl->childCoordMode == 1) {
            // The children's base matrix is made on first need and kept in the leaf. If it cannot
            // be allocated, the children are not run this time.
            if (leaf->coordMatrix == nullptr) {
                leaf->coordMatrix = new (std::nothrow) IzMatrix;
                if (leaf->coordMatrix == nullptr) continue;
                IzMatrixUnit(leaf->coordMatrix);
            }
            IzMatrix& c = *leaf->coordMatrix;
            const uint32_t type = leaf->LeafControlObjectType();
            const bool keep = childControl->childKeepRotation != 0;
            IzMatrix node;
            IzMatrixUnit(&node);
            // A leaf with neither a 3D object nor a text sprite leaves c as it was, which is the
            // unit matrix at first.
            if (type == _vkkLeaf::kOBJECT_3D && leaf->leafStatus.object != nullptr) {
                if (keep) {
                    leaf->leafStatus.object->GetNodeConverted(&c, &leaf->matrix, childControl->childNode);
                } else {
                    leaf->leafStatus.object->GetNodeMatrix(&node, childControl->childNode);
                    IzMatrixUnitRotate(&node);
                    IzMatrixMul(&c, &leaf->matrix, &node);
                }
            } else if (type == _vkkLeaf::kOBJECT_TEXT && leaf->leafStatus.sprite != nullptr) {
                leaf->leafStatus.sprite->GetNodeMatrix(&node, childControl->childNode);
                if (!keep) IzMatrixUnitRotate(&node);
                IzMatrixMul(&c, &leaf->matrix, &node);
            }
            execLeaves(leaf->children, &c, i + 1);
        } else {
            execLeaves(leaf->children, &leaf->matrix, i + 1);
        }
    }
}

// ---- draw ------------------------------------------------------------------------------------------

void _vkkBranch::ServerDraw() {
    HyEnv* env = g_pEnv;
    if (env == nullptr) return;
    HyAttribute* attr = env->GetAttribute();
    // Only this one bit is put back at the end, so other flags changed while drawing stay changed.
    // The early returns below come before any change.
    const uint32_t remembered = attr != nullptr ? attr->flags & 0x40u : 0;
    if ((status & (kSTATUS_ENDING | kSTATUS_FAILED | kSTATUS_SLEEPING)) != 0 || (status & kSTATUS_STARTED) == 0 ||
        branchStatus.leafLists == nullptr)
        return;
    const VkkBranchData& record = branchStatus.branchData;
    if (branchStatus.keepAttrFlag == 0 && attr != nullptr) {
        if (branchStatus.setAttrFlag != 0) attr->flags |= 0x40u;
        else attr->flags &= ~0x40u;
    }
    env->SetSortGroup(static_cast<uint16_t>(record->sortGroup < 0 ? 0 : record->sortGroup));
    const bool clipped = (recordFlag(record, 4) && (branchStatus.ctrlFlags & kCTRL_XY_CLIP) != 0) ||
                         (recordFlag(record, 7) && (branchStatus.ctrlFlags & kCTRL_Z_CLIP) != 0);
    if (!clipped) {
        if (branchStatus.quadCount != 0) {
            // Rounded up to a multiple of 32 so that small changes in number do not reallocate: 32
            // stays 32, 33 becomes 64. The old contents are not copied, as the quads are collected
            // afresh for each draw.
            const uint32_t want = (branchStatus.quadCount + 31u) & ~31u;
            if (branchStatus.quadCapacity < want) {
                delete[] branchStatus.quads;
                branchStatus.quads = new (std::nothrow) _vkkPrimitiveControl[want];
                // After a failed allocation the capacity is 0, so the next draw that has quads
                // tries again; drawQuads returns on the null array.
                branchStatus.quadCapacity = branchStatus.quads != nullptr ? want : 0;
            }
            // The count has served as the size needed; from here it counts the quads collected
            // while the leaves are drawn, which drawQuads then reads.
            branchStatus.quadCount = 0;
        }
        for (uint32_t i = 0; i < branchStatus.leafControlNum; ++i) drawLeaves(branchStatus.leafLists[i], i);
        drawQuads();
    }
    env->SetSortGroup(0);
    if (attr != nullptr) attr->flags = (attr->flags & ~0x40u) | remembered;
}

void _vkkBranch::drawLeaves(_vkkLeaf* list, uint32_t i) {
    for (_vkkLeaf* leaf = list; leaf != nullptr; leaf = leaf->next) {
        selectLeafControl(i);
        // In a tree each leaf is drawn with its own matrix, in flat lists with the branch's.
        leaf->ServerDraw(hierarchical() ? &leaf->matrix : &branchStatus.matrix);
        drawLeaves(leaf->children, i + 1);
    }
}

// Draws the collected quads in one begin and end pair, after the other leaves and in the order
// they were collected.
void _vkkBranch::drawQuads() {
    if (branchStatus.quads == nullptr || branchStatus.quadCount == 0) return;
    HyEnv* env = g_pEnv;
    env->PushMatrix();
    IzMatrix unit;
    IzMatrixUnit(&unit);
    // The current matrix is neutral because each quad hands over its leaf's matrix with its
    // vertices.
    env->SetCurrentMatrix(&unit);
    HyPrimitiveBegin();
    HyPrimitiveSetBlendMode(3);
    bool first = true;
    void* texture = nullptr;
    uint32_t surface = 0;
    for (uint32_t q = 0; q < branchStatus.quadCount; ++q) {
        _vkkLeaf* leaf = branchStatus.quads[q].leaf;
        const _vkkLeafStatus& ls = leaf->leafStatus;
        // Neighbouring quads with the same texture and surface do not set it again. The first flag
        // forces the comparison to fail once, even when the first texture is null.
        if (first || ls.texture != texture || ls.textureSurface != surface) {
            first = false;
            texture = ls.texture;
            surface = ls.textureSurface;
            if (texture == nullptr) continue;
            HyPrimitiveSetTexture(static_cast<HyTexture*>(texture), static_cast<int32_t>(surface));
        }
        const VkkLeafData& lc = ls.leafControl;
        // Set for each quad, so a leaf without flag 8 returns to mode 3 and does not inherit the
        // mode of the quad before.
        HyPrimitiveSetBlendMode(_vkkLeafFlag(lc, 8) ? static_cast<HyBlendMode>(lc->blendMode) : 3);
        // Alpha is in the top byte, then red, green and blue: red 1, green 0.5, blue 0 and alpha 1
        // give 0xFFFF7F00.
        const _sSerial::_sColor8 colour{static_cast<uint32_t>(channel(ls.color.a)) << 24 |
                                        static_cast<uint32_t>(channel(ls.color.r)) << 16 |
                                        static_cast<uint32_t>(channel(ls.color.g)) << 8 | channel(ls.color.b)};
        const float x0 = lc->quadX0, y0 = lc->quadY0, x1 = lc->quadX1, y1 = lc->quadY1;
        const float u0 = ls.uvRect[0], v0 = ls.uvRect[1], u1 = ls.uvRect[2], v1 = ls.uvRect[3];
        // The corners go in a zigzag, two at x0 and then two at x1. y1 is paired with v0, so v
        // runs against y.
        const HyTextureVertex vertices[4] = {
            {x0, y1, 0.0f, u0, v0, colour},
            {x0, y0, 0.0f, u0, v1, colour},
            {x1, y1, 0.0f, u1, v0, colour},
            {x1, y0, 0.0f, u1, v1, colour},
        };
        HyPrimitiveSetTextureVertex(vertices, 4, 4, &leaf->matrix);
    }
    HyPrimitiveEnd();
    env->PopMatrix();
}

// ---- post-exec -------------------------------------------------------------------------------------

void _vkkBranch::postExecLeaves(_vkkLeaf* list, uint32_t i) {
    for (_vkkLeaf* leaf = list; leaf != nullptr; leaf = leaf->next) {
        selectLeafControl(i);
        leaf->ServerPostExec();
        postExecLeaves(leaf->children, i + 1);
    }
}

void _vkkBranch::deleteFinished(_vkkLeaf** list) {
    _vkkLeaf* leaf = *list;
    while (leaf != nullptr) {
        _vkkLeaf* next = leaf->next;
        // Children go first, so a parent whose last child ends now can go in the same pass. An
        // ended leaf stays as long as a child of it lives.
        deleteFinished(&leaf->children);
        if (leaf->children == nullptr && leaf->IsEnded()) {
            if (leaf->prev != nullptr) leaf->prev->next = next;
            else *list = next;
            if (next != nullptr) next->prev = leaf->prev;
            const VkkLeafData& lc = leaf->LeafControl();
            // Detached while the leaf and its parents still exist, since attachTarget needs them
            // to find the object.
            if (_vkkLeafFlag(lc, 9) && lc->objectType == _vkkLeaf::kOBJECT_3D && leaf->leafStatus.object != nullptr)
                if (_vkkLeaf* target = attachTarget(lc, leaf)) target->leafStatus.object->Detach(leaf->leafStatus.object);
            delete leaf;
            // Makes room again under the limit that makeLeaf tests.
            --leafCount;
        }
        leaf = next;
    }
}

void _vkkBranch::ServerPostExec() {
    if ((status & kSTATUS_STARTED) == 0 || (status & (kSTATUS_ENDING | kSTATUS_FAILED | kSTATUS_SLEEPING)) != 0 ||
        branchStatus.leafLists == nullptr)
        return;
    _vkkTrunkStatus* trunk = branchStatus.trunkStatus;
    const uint32_t n = branchStatus.leafControlNum;
    for (uint32_t i = 0; i < n; ++i) postExecLeaves(branchStatus.leafLists[i], i);
    // Saved before deleteFinished can free the top leaf.
    if (_vkkLeaf* top = TopLeaf(); top != nullptr && top->IsEnded()) savedMatrix = top->matrix;
    for (uint32_t i = 0; i < n; ++i) deleteFinished(&branchStatus.leafLists[i]);
    // At a rate near zero the effect stands still: ended leaves are still removed, but no clock
    // moves.
    if (trunk->execRate < 0.01f) return;
    for (uint32_t i = 0; i < n; ++i) {
        const VkkLeafData lc = VkkGetLeafData(branchStatus.branchData, i);
        // An emission clock runs only once the branch counter has reached the control's start, so
        // intervals are measured from there.
        if (lc && lc->start > branchStatus.counter) continue;
        _vkkLeaf* first = branchStatus.leafLists[i];
        // The oldest leaf's own time rate sets the pace of further emissions; without a leaf it is
        // the trunk's rate.
        branchStatus.emitClock[i] += first != nullptr ? first->_getTimeRate() : trunk->execRate;
    }
    branchStatus.counter += trunk->execRate;
    const VkkBranchData& record = branchStatus.branchData;
    // A negative end means no end. Reaching it frees all leaves at once, including those still
    // running.
    if (record->end >= 0.0f && branchStatus.counter >= record->end) _end();
}

// ---- control ---------------------------------------------------------------------------------------

static void initializeLeaves(_vkkLeaf* list, float t) {
    for (_vkkLeaf* leaf = list; leaf != nullptr; leaf = leaf->next) {
        initializeLeaves(leaf->children, t);
        leaf->initializeState(t);
        const VkkLeafData& lc = leaf->LeafControl();
        // At a time outside the leaf's life the started bit is cleared; a lifeMin of -1 has no
        // upper end. With start 10 and lifeMin 30, times 5 and 31 clear it and 20 keeps it.
        if (lc && (t < lc->start || (lc->lifeMin != -1.0f && t > lc->lifeMin))) leaf->status &= ~_vkkBase::kSTATUS_STARTED;
    }
}

void _vkkBranch::initializeState(float t) {
    branchStatus.spareWord = 0;
    // This also drops the emit and given-matrix flags, so repeated emissions stop and the matrix
    // comes from the trunk again. emitDone and emitClock are not reset.
    branchStatus.ctrlFlags = 0;
    branchStatus.startWait = 0.0f;
    IzMatrixUnit(&branchStatus.matrix);
    branchStatus.counter = 0.0f;
    if (branchStatus.leafLists != nullptr)
        for (uint32_t i = 0; i < branchStatus.leafControlNum; ++i) initializeLeaves(branchStatus.leafLists[i], t);
}

void _vkkBranch::_setCurrentMomlistId(int32_t leafId, int32_t listId) {
    branchStatus.momlistLeafId = leafId;
    branchStatus.momlistId = listId;
    // Only a request: the leaves alive now are switched in the next ServerExec that gets as far as
    // running them.
    branchStatus.ctrlFlags |= kCTRL_SWITCH_LIST;
}

static void controlLeaves(_vkkLeaf* list, long controlId, long a, long b) {
    for (_vkkLeaf* leaf = list; leaf != nullptr; leaf = leaf->next) {
        controlLeaves(leaf->children, controlId, a, b);
        // Goes through the leaf's own data instance, as this function has no branch to ask.
        leaf->dataInst->SetCurrentLeafData(leaf->leafControlIndex);
        leaf->_setMomentumControlId(controlId, a, b);
    }
}

void _vkkBranch::_setMomentumControlId(long controlId, long a, long b) {
    if (branchStatus.leafLists == nullptr) return;
    for (uint32_t i = 0; i < branchStatus.leafControlNum; ++i) controlLeaves(branchStatus.leafLists[i], controlId, a, b);
}

void _vkkBranch::_changeCurrertModel(uint32_t i, int32_t model) {
    if (branchStatus.modelIndex != nullptr && i < branchStatus.leafControlNum)
        branchStatus.modelIndex[i] = static_cast<uint8_t>(model);
}

void _vkkBranch::_changeCurrertTexture(uint32_t i, int32_t texture) {
    // Stored and read back in the same way as the model index.
    if (branchStatus.textureIndex != nullptr && i < branchStatus.leafControlNum)
        branchStatus.textureIndex[i] = static_cast<uint8_t>(texture);
}

// Looks at list heads only, which is enough because a child hangs below a leaf in one of the
// lists. Ended leaves count until ServerPostExec removes them.
bool _vkkBranch::_isLeafsRunning() const {
    if (branchStatus.leafLists == nullptr) return false;
    for (uint32_t i = 0; i < branchStatus.leafControlNum; ++i)
        if (branchStatus.leafLists[i] != nullptr) return true;
    return false;
}

bool _vkkBranch::HasPendingFirstEmission() const {
    if (branchStatus.emitDone == nullptr) return false;
    for (uint32_t i = 0; i < branchStatus.leafControlNum; ++i)
        if (branchStatus.emitDone[i] == 0) return true;
    return false;
}

HyObject3D* _vkkBranch::_getTopObjectPtr() const {
    const _vkkLeaf* top = TopLeaf();
    return top != nullptr ? top->leafStatus.object : nullptr;
}

_vkkSprite* _vkkBranch::_getTopSpritePtr() const {
    const _vkkLeaf* top = TopLeaf();
    return top != nullptr ? top->leafStatus.sprite : nullptr;
}

// Points into the leaf, so it must not be kept past the next ServerPostExec, which may delete that
// leaf.
IzMatrix* _vkkBranch::_getTopMatrixPtr() const {
    _vkkLeaf* top = TopLeaf();
    return top != nullptr ? &top->matrix : nullptr;
}
