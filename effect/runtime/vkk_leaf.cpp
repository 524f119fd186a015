/*
 * Runs one leaf of an effect: builds its object and its linked list of moms from the leaf control
 * selected in the data instance, then moves, draws and ages it each tick. ServerExec rebuilds the
 * matrix and colour and lets the moms change them, ServerDraw turns the result into attributes and
 * a draw call, and ServerPostExec advances the clocks, which decide when the leaf ends. The moms
 * share leafStatus with the leaf and read their records through the data instance's single cursor,
 * so the right leaf control must be selected before these methods run, and each loop selects
 * record i before it calls mom i.
 */
#include "effect/runtime/vkk_leaf.h"

#include <cmath>
#include <new>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_prim_low.h"
#include "effect/draw/hy_resource.h"
#include "effect/runtime/vkk_branch.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_mom_server.h"
#include "src/scene/Random.h"

namespace {

constexpr HyColorReal kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// Rotation made unit, translation kept.
void keepTranslationOnly(IzMatrix* m) { IzMatrixUnitRotate(m); }

// Null when memory runs out; the caller tests for it and goes on without the matrix.
IzMatrix* newUnitMatrix() {
    auto* m = new (std::nothrow) IzMatrix;
    if (m != nullptr) IzMatrixUnit(m);
    return m;
}

// Slot index of entry n of resource list `list`, or -1 (no resource) when
// the list has no such entry.
int32_t resourceSlot(const VkkLeafData& lc, int list, int32_t n) {
    // Tested before the cast, which would turn -1 into 4294967295. The -1 returned here makes the
    // typed lookups give null.
    if (n < 0) return -1;
    const IzRecord<_vkdResourceRef> ref = VkkGetResourceRef(lc, list, static_cast<uint32_t>(n));
    return ref ? ref->index : -1;
}

// The sign bit test also turns -0.0 into plain 0.0; 1.5 becomes 1.
float clamp01(float v) {
    if (std::signbit(v)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

}  // namespace

// Squared distance from the matrix's translation to the current camera, or to the origin when
// there is no environment or camera. A leaf at (3, 4, 0) with no camera gives 25; callers compare
// and store the square without taking a root.
float _vkkCameraDistance2(const IzMatrix* m) {
    KfVector at;
    IzMatrixGetTranslate(&at, m);
    KfVector eye = {0.0f, 0.0f, 0.0f, 0.0f};
    if (g_pEnv != nullptr && g_pEnv->GetCurrentCamera() != nullptr) g_pEnv->GetCurrentCamera()->GetPosition(&eye);
    const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
    return dx * dx + dy * dy + dz * dz;
}

void* _vkkLeafStatus::GetTexturePtr() const {
    if (objectType == _vkkLeaf::kOBJECT_TEXT)
        return sprite != nullptr && sprite->textureRef != nullptr ? *sprite->textureRef : nullptr;
    if (objectType == _vkkLeaf::kOBJECT_QUAD) return texture;
    return nullptr;
}

// Takes the leaf control from the data instance's cursor, so the caller selects the leaf first.
// The moms are built last because they receive a pointer to leafStatus and may use the object or
// texture set up before them.
_vkkLeaf::_vkkLeaf(_vkkTrunkStatus* trunk, _vkkBranchStatus* branch, const _vkkLeafSetup& setup)
    : leafControlIndex(setup.leafControl), trunkStatus(trunk), branchStatus(branch), dataInst(trunk->dataInst) {
    IzMatrixUnit(&matrix);
    const VkkLeafData lc = dataInst->GetCurrentLeafData();
    leafStatus.color = kWhite;
    leafStatus.subColor = {0.0f, 0.0f, 0.0f, 0.0f};
    leafStatus.object = nullptr;
    leafStatus.workWord = 0;
    leafStatus.sprite = nullptr;
    leafStatus.objectType = lc ? lc->objectType : ~0u;
    leafStatus.resource = lc ? const_cast<_vkdResourceList*>(&lc->resources[0]) : nullptr;
    leafStatus.texture = nullptr;
    leafStatus.textureSurface = 0;
    leafStatus.uvRect[0] = leafStatus.uvRect[1] = 0.0f;
    leafStatus.uvRect[2] = leafStatus.uvRect[3] = 1.0f;
    leafStatus.motionId = -1;
    leafStatus.localTimeRate = 1.0f;
    leafStatus.emitCount = static_cast<uint16_t>(setup.num);
    leafStatus.emitIndex = static_cast<uint16_t>(setup.index);
    leafStatus.flags = 0;
    leafStatus.leafControl = lc;

    // Reads the range through leafStatus.leafControl, so it has to follow that assignment.
    life = drawLife();

    switch (LeafControlObjectType()) {
    case kOBJECT_3D: {
        HyModel* model = VkkGetResourceRefNum(lc, 1) != 0 ? dataInst->GetModel(resourceSlot(lc, 1, setup.model)) : nullptr;
        HyTexture* texture =
            VkkGetResourceRefNum(lc, 4) != 0 ? dataInst->GetTexture(resourceSlot(lc, 4, setup.texture)) : nullptr;
        if (leafStatus.object == nullptr) leafStatus.object = new (std::nothrow) HyObject3D(model, texture);
        break;
    }
    case kOBJECT_TEXT:
        if (VkkGetResourceRefNum(lc, 1) != 0) {
            // From here objectType holds a resource kind tag instead of a leaf kind, and resource
            // points to the font instance, which the leaf does not own.
            leafStatus.objectType = VkkDataInst::kTAG_HDFT;
            leafStatus.resource = dataInst->GetResourcePtr(resourceSlot(lc, 1, setup.texture));
        }
        break;
    case kOBJECT_ENVIRONMENT: {
        HyCamera* camera = dataInst->GetCamera(resourceSlot(lc, 1, 0));
        if (camera != nullptr && camera->resource != nullptr) {
            // Outlives the constructor: the whole trunk takes over this camera's environment,
            // which also becomes the current one.
            trunkStatus->envIndex = camera->resource->_cameraID;
            HyEnv::setCurrent(trunkStatus->envIndex);
        }
        break;
    }
    case kOBJECT_MOTION:
        leafStatus.motionId = -1;
        break;
    case kOBJECT_QUAD:
        leafStatus.texture = dataInst->GetTexture(resourceSlot(lc, 1, setup.texture));
        leafStatus.color = kWhite;
        break;
    default:
        break;
    }
    makeMomentumList();
}

// Moms go first, while the status and object they were given still exist. Textures and fonts are
// left alone, since they come from the data instance's table.
_vkkLeaf::~_vkkLeaf() {
    eraseMomentumList();
    delete listMatrix;
    delete coordMatrix;
    delete detachMatrix;
    const uint32_t type = LeafControlObjectType();
    if (type == kOBJECT_3D && leafStatus.object != nullptr) leafStatus.object->Destroy();
    if (type == kOBJECT_TEXT) delete leafStatus.sprite;
}

// Draws a life from the control's range. A negative minimum gives -1, which never expires; a
// negative maximum gives exactly the minimum, with no random draw.
float _vkkLeaf::drawLife() const {
    const VkkLeafData& lc = leafStatus.leafControl;
    if (!lc) return -1.0f;
    const float m = lc->lifeMin, x = lc->lifeMax;
    if (m < 0.0f) return -1.0f;
    if (x < 0.0f) return m;
    const float r = x - m + 1.0f;
    const float u1 = _sRandom::getRandMT_F32();
    const float u2 = _sRandom::getRandMT_F32();
    // Whole steps only: minimum 10 and maximum 14 give r = 5, and u2 = 0.5 gives floor(2.5) = 2,
    // so a positive u1 yields 12.
    const float step = std::floor(std::fabs(u2 * r));
    return u1 * r > 0.0f ? m + step : m - step;
}

// Moves the shared cursor to record i of the current list; GetCurrentMomData and
// _getTimeRateForMomCall then refer to that record.
bool _vkkLeaf::selectMom(uint32_t i) const { return dataInst->SetCurrentMomData(currentListId, i) != 0; }

uint32_t _vkkLeaf::currentMatrixMode() const {
    const VkkMomListData list = VkkGetMomList(leafStatus.leafControl, currentListId);
    return list ? list->matrixMode : 0;
}

// Builds one mom per record, in record order, so that the position in the chain equals the record
// index the other loops select. The chain must be empty on entry, because the first mom overwrites
// the head.
void _vkkLeaf::makeMomentumList() {
    const uint32_t n = VkkGetMomNum(VkkGetMomList(leafStatus.leafControl, currentListId));
    VkkMomServer* server = trunkStatus->momServer;
    _vkkMomBase* last = nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        selectMom(i);
        const VkkMomData record = dataInst->GetCurrentMomData();
        const VkkMomSetUp setUp = server != nullptr && record ? server->_GetMomentumSetup(record->id) : nullptr;
        _vkkMomBase* mom = setUp != nullptr ? setUp(trunkStatus, branchStatus, &leafStatus) : nullptr;
        // All or nothing: a missing server, record, factory or mom frees those already built and
        // marks the leaf failed, which stops exec, draw and post-exec.
        if (mom == nullptr) {
            eraseMomentumList();
            SetFailed();
            return;
        }
        if (last == nullptr) moms = mom;
        else last->next = mom;
        last = mom;
    }
}

void _vkkLeaf::eraseMomentumList() {
    while (moms != nullptr) {
        _vkkMomBase* next = moms->next;
        delete moms;
        moms = next;
    }
}

// Switches to another mom list and frees the old moms, so no pointer to them may be kept across
// the call. An unknown id returns 0 and changes nothing; 1 means the switch was made, even if
// building the new moms then failed the leaf.
int _vkkLeaf::_setCurrentMomlistId(int32_t listId) {
    if (IsFailed()) return 0;
    const VkkMomListData list = VkkGetMomList(leafStatus.leafControl, listId);
    if (!list) return 0;
    currentListId = static_cast<int16_t>(listId);
    eraseMomentumList();
    if (list->matrixMode != 0) {
        if (listMatrix == nullptr) listMatrix = newUnitMatrix();
        if (listMatrix != nullptr) {
            *listMatrix = matrix;
            // The matrix is a snapshot taken at the switch. Mode 2 also multiplies in a node of
            // the object or sprite, when that node is found.
            if (list->matrixMode == 2) {
                IzMatrix node;
                int have = 0;
                if (leafStatus.object != nullptr) have = leafStatus.object->GetNodeMatrix(&node, list->node);
                else if (leafStatus.sprite != nullptr) have = leafStatus.sprite->GetNodeMatrix(&node, list->node);
                if (have != 0) IzMatrixMul(listMatrix, &node);
            }
            if (list->keepRotation == 0) keepTranslationOnly(listMatrix);
        }
    }
    makeMomentumList();
    return 1;
}

void _vkkLeaf::_setMomentumControlId(long controlId, long a, long b) {
    uint32_t i = 0;
    for (_vkkMomBase* mom = moms; mom != nullptr; mom = mom->next, ++i) {
        selectMom(i);
        mom->_setMomentumControlId(controlId, a, b);
    }
}

float _vkkLeaf::_getTimeRate() const {
    float rate = trunkStatus->execRate;
    if ((leafStatus.flags & _vkkLeafStatus::kFLAG_LOCAL_TIME_RATE) != 0) rate *= leafStatus.localTimeRate;
    return rate;
}

// Depends on the mom record selected at the moment, so selectMom has to come first. Records
// flagged for trunk time ignore both execRate and the leaf's local rate.
float _vkkLeaf::_getTimeRateForMomCall() const {
    const VkkMomData record = dataInst->GetCurrentMomData();
    if (record && (record->flags & _vkkMomBase::kMOM_TRUNK_TIME) != 0) return trunkStatus->baseRate;
    return _getTimeRate();
}

// Order matters: clip tests, matrix, reset of per-tick values, then the moms, whose changes would
// be lost if the reset came after them.
void _vkkLeaf::ServerExec(const IzMatrix* parentMatrix) {
    if ((status & (kSTATUS_ENDING | kSTATUS_FAILED)) != 0) return;
    const VkkLeafData& lc = leafStatus.leafControl;
    // The tests use the matrix left by an earlier tick, so they are skipped on the first one, when
    // no position has been computed yet. Flags 2 and 4 stop the whole exec when clipped; 3 and 5
    // only record the result for ServerDraw.
    if ((clipFlags & kCLIP_FIRST_TICK) == 0 && lc) {
        clipFlags &= ~kCLIP_XY;
        KfVector at;
        IzMatrixGetTranslate(&at, &matrix);
        if ((_vkkLeafFlag(lc, 2) || _vkkLeafFlag(lc, 3)) && HyScreen::CheckInnerSphere(nullptr, &at, lc->clipXY) == 0)
            clipFlags |= kCLIP_XY;
        if (_vkkLeafFlag(lc, 2) && (clipFlags & kCLIP_XY) != 0) return;
        clipFlags &= ~kCLIP_Z;
        if (_vkkLeafFlag(lc, 4) || _vkkLeafFlag(lc, 5)) {
            const float d2 = _vkkCameraDistance2(&matrix);
            // The limits are compared with the squared distance: a clipZFar of 100 cuts at 10
            // units. A limit of zero or less is off.
            if ((lc->clipZFar > 0.0f && d2 > lc->clipZFar) || (lc->clipZNear > 0.0f && d2 < lc->clipZNear))
                clipFlags |= kCLIP_Z;
        }
        if (_vkkLeafFlag(lc, 4) && (clipFlags & kCLIP_Z) != 0) return;
    }

    const bool detached = (leafStatus.flags & _vkkLeafStatus::kFLAG_DETACHED) != 0;
    if (detached) {
        if (detachMatrix != nullptr) matrix = *detachMatrix;
        else IzMatrixUnit(&matrix);
    } else {
        matrix = *parentMatrix;
    }
    if (lc && lc->inheritRotation == 0) keepTranslationOnly(&matrix);
    if (currentMatrixMode() != 0 && listMatrix != nullptr) {
        // Rotation comes from the snapshot made when the list was chosen, position from this
        // tick's parent or detach matrix.
        KfVector at;
        IzMatrixGetTranslate(&at, &matrix);
        matrix = *listMatrix;
        IzMatrixSetTranslate(&matrix, &at);
    }

    leafStatus.color = trunkStatus->color;
    const uint32_t type = LeafControlObjectType();
    if (type != kOBJECT_MOTION && type != kOBJECT_QUAD && leafStatus.object != nullptr)
        leafStatus.object->SetUvOffset(0, 0.0f, 0.0f);
    leafStatus.uvRect[0] = leafStatus.uvRect[1] = 0.0f;
    leafStatus.uvRect[2] = leafStatus.uvRect[3] = 1.0f;
    leafStatus.subColor = kWhite;
    leafStatus.flags &= ~(_vkkLeafStatus::kFLAG_COLOR_A | _vkkLeafStatus::kFLAG_COLOR_SET);
    leafStatus.workWord = 0;

    uint32_t i = 0;
    for (_vkkMomBase* mom = moms; mom != nullptr; mom = mom->next, ++i) {
        selectMom(i);
        mom->_serverExec(&matrix, _getTimeRateForMomCall());
    }

    // When a mom first raises the detach flag, this tick's parent matrix is copied, and later
    // ticks follow the copy instead of the moving parent.
    if ((leafStatus.flags & _vkkLeafStatus::kFLAG_DETACHED) != 0 && detachMatrix == nullptr) {
        detachMatrix = new (std::nothrow) IzMatrix(*parentMatrix);
    }
    // ServerDraw uses the same counter as its write index into quads, so it must be back at zero
    // before drawing for the first quad to land in entry 0.
    if (type == kOBJECT_QUAD) ++branchStatus->quadCount;
}

// Every exit after PushAttribute succeeds has to pop it, and the matrix too once that is pushed,
// or the environment's stacks drift for whatever draws next.
void _vkkLeaf::ServerDraw(const IzMatrix*) {
    if ((status & (kSTATUS_ENDING | kSTATUS_FAILED)) != 0) return;
    const VkkLeafData& lc = leafStatus.leafControl;
    HyEnv* env = g_pEnv;
    if (!lc || _vkkLeafFlag(lc, 9) || env == nullptr) return;
    if (env->PushAttribute() == nullptr) return;
    if (((lc->flags & 0x08) != 0 && (clipFlags & kCLIP_XY) != 0) ||
        ((lc->flags & 0x20) != 0 && (clipFlags & kCLIP_Z) != 0)) {
        env->PopAttribute();
        return;
    }

    IzMatrix m = *env->PushMatrix();
    // Either places the leaf inside the environment's current matrix or replaces that matrix with
    // the leaf's own.
    if (trunkStatus->envMatrixMul != 0) IzMatrixMul(&m, &m, &matrix);
    else m = matrix;
    env->SetCurrentMatrix(&m);

    uint32_t i = 0;
    for (_vkkMomBase* mom = moms; mom != nullptr; mom = mom->next, ++i) {
        // Skipped moms still advance i, which keeps it in step with the record indices.
        if ((mom->callState & _vkkMomBase::kCALL_DRAWS) == 0) continue;
        selectMom(i);
        mom->_serverDraw(&m, _getTimeRateForMomCall());
    }

    const uint32_t type = lc->objectType;
    // Flag 1 suppresses only the leaf's own shape; its moms have already drawn.
    if (!_vkkLeafFlag(lc, 1)) {
        HyAttribute* attr = env->GetAttribute();
        uint32_t f = 0;
        if (trunkStatus->spriteColorOn != 0 || (leafStatus.flags & _vkkLeafStatus::kFLAG_COLOR_SET) != 0) {
            const HyColorReal& c = leafStatus.color;
            attr->color = {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)};
            // Judged after clamping: alpha 0.5 adds bit 0x8, while alpha 1.5 becomes 1 and does
            // not.
            f = attr->color.a < 1.0f ? 0x10000009u : 0x10000001u;
        }
        f |= lc->drawAttribute;
        // Of the inherited flags only 0x40 survives; the rest are replaced by the set built here.
        f |= attr->flags & 0x40u;
        if ((leafStatus.flags & _vkkLeafStatus::kFLAG_COLOR_A) != 0) f |= 0x800000u;
        if (_vkkLeafFlag(lc, 8) && type != kOBJECT_TEXT) {
            f |= 0x4u;
            if (lc->blendMode != 0) attr->blendCode = static_cast<int8_t>(lc->blendMode);
        }
        if (f != attr->flags) attr->flags = f;

        switch (type) {
        case kOBJECT_3D:
            if (leafStatus.object != nullptr) {
                if (lc->drawMode == 0) leafStatus.object->Draw();
                else if (lc->drawMode == 1) leafStatus.object->DrawVolume();
                else if (lc->drawMode == 2) leafStatus.object->DrawVolumeEffector();
            }
            break;
        case kOBJECT_TEXT:
            if (leafStatus.sprite != nullptr) {
                if (trunkStatus->spriteColorOn != 0 || (leafStatus.flags & _vkkLeafStatus::kFLAG_COLOR_SET) != 0)
                    leafStatus.sprite->SetColor(leafStatus.color);
                leafStatus.sprite->Draw();
            }
            break;
        case kOBJECT_QUAD:
            HyPrimitiveSetType(1, (attr->flags & 0x8000000u) != 0 ? 0 : 1);
            // Quads are not drawn here. The branch receives the leaf with its squared camera
            // distance, and the leaf keeps the final draw matrix; a full array drops the quad.
            matrix = m;
            if (branchStatus->quads != nullptr && branchStatus->quadCount < branchStatus->quadCapacity)
                branchStatus->quads[branchStatus->quadCount++] = {this, _vkkCameraDistance2(&m)};
            break;
        default:
            break;
        }
    }
    env->PopMatrix();
    env->PopAttribute();
}

// Ages the leaf and its moms even on ticks where clipping stopped the exec or draw, so a clipped
// leaf still reaches its end.
void _vkkLeaf::ServerPostExec() {
    if ((status & (kSTATUS_ENDING | kSTATUS_FAILED)) != 0) return;
    uint32_t i = 0;
    for (_vkkMomBase* mom = moms; mom != nullptr; mom = mom->next, ++i) {
        selectMom(i);
        mom->ClearExternControlParam();
        mom->time += _getTimeRateForMomCall();
    }
    const float r = _getTimeRate();
    // Tested before counter moves: with start 2 and rate 1, childClock first advances on the third
    // call, as counter goes from 2 to 3.
    if (leafStatus.leafControl && counter >= leafStatus.leafControl->start) childClock += r;
    counter += r;
    clipFlags &= ~kCLIP_FIRST_TICK;
    // A life of 0 or -1 never ends here. Life 3 at rate 1 ends on the third call.
    if (life > 0.0f && counter >= life) status |= kSTATUS_ENDING;
}

// Rewinds the leaf for another run, keeping its object and mom chain but drawing a new life.
void _vkkLeaf::initializeState(float t) {
    leafStatus.color = kWhite;
    leafStatus.flags = 0;
    leafStatus.motionId = -1;
    leafStatus.subColor = {0.0f, 0.0f, 0.0f, 0.0f};
    leafStatus.uvRect[0] = leafStatus.uvRect[1] = 0.0f;
    leafStatus.uvRect[2] = leafStatus.uvRect[3] = 1.0f;
    leafStatus.localTimeRate = 1.0f;
    counter = childClock = 0.0f;
    // Raising the first-tick bit again keeps the clip tests off until the matrix is rebuilt; the
    // child-emitted bit is the only one carried over.
    clipFlags = static_cast<uint16_t>(kCLIP_FIRST_TICK | (clipFlags & kCLIP_CHILD_EMITTED));
    for (_vkkMomBase* mom = moms; mom != nullptr; mom = mom->next) mom->initializeState(t);
    life = drawLife();
    if (listMatrix != nullptr) IzMatrixUnit(listMatrix);
    if (detachMatrix != nullptr) IzMatrixUnit(detachMatrix);
}
