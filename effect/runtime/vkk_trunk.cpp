/*
 * Start allocates one slot and one chain request per branch record and fills the slots that play
 * from the beginning. ServerExec then waits out the start delay, replaces ended branches through
 * chainStep and steps the rest; ServerPostExec advances the frame, and either ends the trunk or
 * sends due messages. _end frees both arrays and zeroes branchNum, after which the slot loops find
 * nothing. The data instance's cursor has to stand on the trunk, then on the branch, before a
 * branch is created, run or deleted.
 */
#include "effect/runtime/vkk_trunk.h"

#include <new>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_resource.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_light_server.h"
#include "effect/runtime/vkk_mom_server.h"
#include "src/scene/Debug.h"

namespace {

bool trunkFlag(const VkkTrunkData& t, int n) { return t && (t->flags & (1u << n)) != 0; }

constexpr uint32_t kStartedMask = _vkkBase::kSTATUS_STARTED | _vkkBase::kSTATUS_ACTIVE | _vkkBase::kSTATUS_ENDING;

}  // namespace

VkkTrunk::VkkTrunk(float step) : trunkStatus{} {
    IzMatrixUnit(&trunkStatus.coordMatrix);
    trunkStatus.baseRate = trunkStatus.execRate = step;
    trunkStatus.color = {1.0f, 1.0f, 1.0f, 1.0f};
}

// Text bindings are keyed by the status record, which a later trunk may
// reuse: they go with the trunk. Restart keeps them, as it plays on with the
// same caller arrays.
VkkTrunk::~VkkTrunk() {
    _end();
    if (trunkStatus.dataInst != nullptr) trunkStatus.dataInst->RemoveTextBindings(&trunkStatus);
}

bool VkkTrunk::select() {
    return trunkStatus.dataInst != nullptr && trunkStatus.dataInst->SetCurrentTrunkData(trunkIndex) != 0;
}

void VkkTrunk::selectBranch(uint32_t b) { trunkStatus.dataInst->SetCurrentBranchData(b); }

// An id of -1 matches before the record is looked at, so it also takes a slot whose record is
// missing; another id needs a record that carries it.
bool VkkTrunk::matches(uint32_t b, long id) const {
    if (id == -1) return true;
    const VkkBranchData record = VkkGetBranchData(trunkData, b);
    return record && record->id == id;
}

bool VkkTrunk::HasBranch(long id) const {
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b)
        if (matches(b, id)) return true;
    return false;
}

// A null data instance or an already started trunk returns 0 and changes nothing. A missing trunk
// record or a failed allocation also returns 0 but leaves the trunk started and failed, so that
// only Restart gets past the first test again.
int VkkTrunk::Start(VkkDataInst* dataInst, uint32_t n, HyObject3D* coordObject, VkkMomServer* momServer,
                    VkkLightServer* lightServer) {
    if ((status & kStartedMask) != 0 || dataInst == nullptr) return 0;
    status |= kSTATUS_STARTED;
    trunkIndex = n;
    trunkStatus.dataInst = dataInst;
    trunkStatus.coordObject = coordObject;
    trunkStatus.coordSprite = nullptr;
    // An entry without a trunk record plays nothing.
    if (dataInst->SetCurrentTrunkData(n) == 0 || !dataInst->GetCurrentTrunkData()) {
        trunkData = {};
        SetFailed();
        return 0;
    }
    trunkData = dataInst->GetCurrentTrunkData();
    const uint32_t count = VkkGetBranchNum(trunkData);
    trunkStatus.debugMode = trunkFlag(trunkData, 5) ? 1 : 0;
    trunkStatus.momServer = momServer != nullptr ? momServer : _vkkGetDefaultMomentumServer();
    trunkStatus.lightServer = lightServer != nullptr ? lightServer : _vkkGetDefaultLightServer();
    trunkStatus.branchNum = count;
    if (count != 0) {
        trunkStatus.branches = new (std::nothrow) _vkkBranch*[count]();
        trunkStatus.chains = new (std::nothrow) _vkkBranchChain[count]();
        if (trunkStatus.branches == nullptr || trunkStatus.chains == nullptr) {
            // Both arrays or neither: hasSlots doesn't look at chains, yet chainStep indexes it.
            delete[] trunkStatus.branches;
            delete[] trunkStatus.chains;
            trunkStatus.branches = nullptr;
            trunkStatus.chains = nullptr;
            trunkStatus.branchNum = 0;
            SetFailed();
            return 0;
        }
    }
    for (uint32_t b = 0; b < count; ++b) {
        const VkkBranchData record = VkkGetBranchData(trunkData, b);
        // Records without bit 0 leave their slot empty until a chain or StartBranch fills it.
        if (record && (record->flags & 0x1) != 0) newBranch(b, nullptr);
    }
    return 1;
}

int VkkTrunk::Restart() {
    if ((status & (kSTATUS_STARTED | kSTATUS_ACTIVE)) == 0) return 0;
    VkkDataInst* inst = trunkStatus.dataInst;
    HyObject3D* object = trunkStatus.coordObject;
    VkkMomServer* moms = trunkStatus.momServer;
    VkkLightServer* lights = trunkStatus.lightServer;
    _end();
    // _end leaves STARTED and ENDING set, and Start refuses a status with either of them.
    status = 0;
    trunkStatus.frame = 0.0f;
    Start(inst, trunkIndex, object, moms, lights);
    return 1;
}

// Jumps to frame f. On an active trunk with f = 30, the frame goes to 0, the first ServerExec runs
// a step of 30, ServerPostExec moves the frame to 30, and the last ServerExec runs a step of 0
// there. On a trunk still waiting for a start above 0, the first call only adds f to startWait and
// the last one activates it.
void VkkTrunk::setFrame(float f) {
    if (!trunkData || f < trunkData->start) return;
    initializeStatus(f);
    ServerExec(f);
    ServerPostExec();
    ServerExec(-1.0f);
}

// The constructor is given no index, so the cursor has to stand on record b first. A failed
// allocation leaves the slot null, which the loops treat as empty. Message kind 1 reports a
// creation if the record has bit 0x20; timed messages use kind 0.
void VkkTrunk::newBranch(uint32_t b, const IzMatrix* matrix) {
    selectBranch(b);
    trunkStatus.branches[b] = new (std::nothrow) _vkkBranch(&trunkStatus, trunkStatus.branches, matrix);
    const VkkBranchData record = trunkStatus.dataInst->GetCurrentBranchData();
    if (trunkStatus.messageCallBack != nullptr && record && (record->flags & 0x20) != 0)
        trunkStatus.messageCallBack(1, trunkStatus.frame, record->messageParam1, record->messageParam2);
}

void VkkTrunk::deleteBranch(uint32_t b) {
    selectBranch(b);
    delete trunkStatus.branches[b];
    trunkStatus.branches[b] = nullptr;
}

// ---- per frame -------------------------------------------------------------------------------------

void VkkTrunk::ServerExec(float step) {
    if ((status & kSTATUS_STARTED) == 0 || (status & (kSTATUS_ENDING | kSTATUS_FAILED)) != 0) return;
    if (step < 0.0f) step = 0.0f;
    if ((status & kSTATUS_ACTIVE) == 0) {
        if (trunkStatus.startWait >= trunkData->start) {
            status |= kSTATUS_ACTIVE;
        } else {
            trunkStatus.startWait += step;
            return;
        }
    }
    HyEnv::setCurrent(trunkStatus.envIndex);
    select();
    // Comes before the clip tests, so ended branches are replaced even while the trunk is clipped.
    chainStep();
    // Set before the clip returns, so ServerPostExec still advances the frame of a clipped trunk.
    trunkStatus.execRate = step;

    KfVector at;
    IzMatrixGetTranslate(&at, &trunkStatus.coordMatrix);
    trunkStatus.xyClipOut = 0;
    // Bits 0 and 1 turn on the xy test, bits 3 and 4 the z test. Bits 0 and 3 stop execution here,
    // while 1 and 4 let it run and make ServerDraw skip the branches.
    if ((trunkFlag(trunkData, 0) || trunkFlag(trunkData, 1)) &&
        HyScreen::CheckInnerSphere(nullptr, &at, trunkData->clipXY) == 0)
        trunkStatus.xyClipOut = 1;
    if (trunkFlag(trunkData, 0) && trunkStatus.xyClipOut != 0) return;
    trunkStatus.zClipOut = 0;
    if ((trunkFlag(trunkData, 3) || trunkFlag(trunkData, 4)) && trunkData->clipZ > 0.0f &&
        _vkkCameraDistance2(&trunkStatus.coordMatrix) > trunkData->clipZ)
        trunkStatus.zClipOut = 1;
    if (trunkFlag(trunkData, 3) && trunkStatus.zClipOut != 0) return;

    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        if (trunkStatus.branches[b] == nullptr) continue;
        selectBranch(b);
        trunkStatus.branches[b]->ServerExec();
    }
}

// Works in two passes. The first writes the chain requests of each ended branch, deletes it and
// recreates it if it repeats; the second starts the requested targets. With the requests held back
// until then, a chained start replaces a repeat in the same slot, and several requests for one
// target yield one branch.
void VkkTrunk::chainStep() {
    _vkkBranch** slots = trunkStatus.branches;
    const uint32_t count = trunkStatus.branchNum;
    for (uint32_t b = 0; b < count; ++b) {
        _vkkBranch* branch = slots[b];
        if (branch == nullptr || !branch->IsEnded()) continue;
        selectBranch(b);
        const VkkBranchData record = VkkGetBranchData(trunkData, b);
        const uint32_t chains = VkkGetChainNum(record);
        for (uint32_t c = 0; c < chains; ++c) {
            const IzRecord<_vkdChain> chain = VkkGetChainData(record, c);
            // A target outside the trunk's slots chains nothing.
            if (!chain || chain->target >= count) continue;
            _vkkBranchChain& request = trunkStatus.chains[chain->target];
            // An empty target slot is requested in any case; bit 0 also requests an occupied one,
            // whose branch the second pass deletes first.
            if (slots[chain->target] == nullptr || (chain->flags & 0x1) != 0) request.pending = 1;
            request.matrixGiven = 0;
            if (request.pending != 0 && (chain->flags & 0x2) != 0) {
                // Copied now, as the branch that holds savedMatrix is deleted below.
                request.matrix = branch->savedMatrix;
                request.matrixGiven = 1;
                if (chain->keepRotation == 0) IzMatrixUnitRotate(&request.matrix);
            }
        }
        // Read before the delete. A count of 3 is followed by a branch with 2, then one with 1,
        // then none; 0 also ends it, and a negative count repeats without being counted down.
        const int32_t r = branch->branchStatus.repeatCount;
        deleteBranch(b);
        if (r < 0) {
            newBranch(b, nullptr);
        } else if (r - 1 > 0) {
            newBranch(b, nullptr);
            if (slots[b] != nullptr) slots[b]->branchStatus.repeatCount = r - 1;
        }
    }
    for (uint32_t b = 0; b < count; ++b) {
        _vkkBranchChain& request = trunkStatus.chains[b];
        if (request.pending == 0) continue;
        if (slots[b] != nullptr) deleteBranch(b);
        newBranch(b, request.matrixGiven != 0 ? &request.matrix : nullptr);
        request.pending = 0;
    }
}

void VkkTrunk::ServerDraw() {
    if ((status & (kSTATUS_STARTED | kSTATUS_ACTIVE)) != (kSTATUS_STARTED | kSTATUS_ACTIVE) ||
        (status & (kSTATUS_ENDING | kSTATUS_FAILED)) != 0)
        return;
    select();
    HyEnv::setCurrent(trunkStatus.envIndex);
    HyEnv* env = g_pEnv;
    // Called ahead of the clip test, so a clipped trunk adds its callback too.
    if (env != nullptr) env->AddCallback();
    if ((trunkFlag(trunkData, 1) && trunkStatus.xyClipOut != 0) || (trunkFlag(trunkData, 4) && trunkStatus.zClipOut != 0))
        return;
    const bool attributes = trunkFlag(trunkData, 6) && env != nullptr;
    const bool lights = trunkFlag(trunkData, 9) && trunkStatus.lightServer != nullptr;
    // Pushed only after the last early return, so each push meets its pop, in reverse order.
    if (attributes) env->PushAttribute();
    if (lights) trunkStatus.lightServer->Push();
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        if (trunkStatus.branches[b] == nullptr) continue;
        selectBranch(b);
        trunkStatus.branches[b]->ServerDraw();
    }
    if (lights) trunkStatus.lightServer->Pop();
    if (attributes) env->PopAttribute();
}

void VkkTrunk::ServerPostExec() {
    if ((status & (kSTATUS_STARTED | kSTATUS_ACTIVE)) != (kSTATUS_STARTED | kSTATUS_ACTIVE) ||
        (status & (kSTATUS_ENDING | kSTATUS_FAILED)) != 0)
        return;
    select();
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        if (trunkStatus.branches[b] == nullptr) continue;
        selectBranch(b);
        trunkStatus.branches[b]->ServerPostExec();
    }
    // A step of 0 holds the frame and skips the end test; a negative end means no end frame. With
    // end = 60 and a step of 1 from frame 59, the frame reaches 60, _end frees the slots and the
    // return passes over the messages.
    if (trunkStatus.execRate != 0.0f) {
        trunkStatus.frame += trunkStatus.execRate;
        if (trunkData->end >= 0.0f && trunkStatus.frame >= trunkData->end) {
            _end();
            return;
        }
    }
    if (trunkStatus.messageCallBack == nullptr) return;
    const uint32_t messages = VkkGetMessageNum(trunkData);
    // Stops at the first message not yet due, so the records have to be in ascending frame order.
    // messageIndex carries over between calls, so a message goes out once until initializeStatus
    // sets the index back to 0; a missing record is stepped over.
    while (trunkStatus.messageIndex < messages) {
        const IzRecord<_vkdMessage> message = VkkGetMessageData(trunkData, trunkStatus.messageIndex);
        if (message && trunkStatus.frame < message->frame) break;
        if (message) trunkStatus.messageCallBack(0, trunkStatus.frame, message->param1, message->param2);
        ++trunkStatus.messageIndex;
    }
}

// Keeps dataInst, coordObject and the servers, as Restart hands them to Start again and the
// destructor still needs dataInst. The ENDING bit makes a second call, such as the destructor's
// after the end frame, return at once.
void VkkTrunk::_end() {
    if ((status & kSTATUS_ENDING) != 0) return;
    status |= kSTATUS_ENDING;
    if (trunkStatus.dataInst != nullptr && trunkStatus.branches != nullptr) {
        select();
        for (uint32_t b = 0; b < trunkStatus.branchNum; ++b)
            if (trunkStatus.branches[b] != nullptr) deleteBranch(b);
    }
    delete[] trunkStatus.branches;
    delete[] trunkStatus.chains;
    trunkStatus.branches = nullptr;
    trunkStatus.chains = nullptr;
    trunkStatus.branchNum = 0;
}

// Creates no branches; the live ones set themselves up for t. The trunk's own frame goes to 0, not
// t, because setFrame reaches t through the step it runs next.
void VkkTrunk::initializeStatus(float t) {
    trunkStatus.color = {1.0f, 1.0f, 1.0f, 1.0f};
    trunkStatus.spriteColorOn = 0;
    trunkStatus.startWait = trunkStatus.frame = 0.0f;
    trunkStatus.xyClipOut = trunkStatus.zClipOut = 0;
    trunkStatus.messageIndex = 0;
    trunkStatus.endLatch = 0;
    if (!hasSlots()) return;
    select();
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        _vkkBranch* branch = trunkStatus.branches[b];
        if (branch == nullptr) continue;
        selectBranch(b);
        branch->initializeState(t);
        // With start 10 and end 20, a t of 5 or 25 takes STARTED from the branch and a t of 20
        // doesn't. An end of -1 is open.
        const VkkBranchData& record = branch->branchStatus.branchData;
        if (record && (t < record->start || (record->end != -1.0f && record->end < t)))
            branch->status &= ~kSTATUS_STARTED;
    }
}

// ---- end tests -------------------------------------------------------------------------------------

bool VkkTrunk::IsEnd() {
    select();
    if (!IsFailed() && hasSlots()) {
        for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
            const _vkkBranch* branch = trunkStatus.branches[b];
            if (branch == nullptr) continue;
            const VkkBranchData& record = branch->branchStatus.branchData;
            if (branch->IsEnded() && VkkGetChainNum(record) != 0) return false;
            if (branch->_isLeafsRunning()) {
                trunkStatus.endLatch = 1;
                return false;
            }
            if (record && record->end > 0.0f) return false;
            if (branch->HasPendingFirstEmission()) return false;
        }
    }
    return trunkStatus.endLatch != 0;
}

// Unlike IsEnd, it passes over ended branches even if they have chains, leaves endLatch alone, and
// takes -1 as a plain id.
bool VkkTrunk::IsBranchRunning(long id) {
    if (IsFailed() || !hasSlots()) return false;
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        const _vkkBranch* branch = trunkStatus.branches[b];
        if (branch == nullptr || branch->IsEnded()) continue;
        const VkkBranchData& record = branch->branchStatus.branchData;
        if (!record || record->id != id) continue;
        if (branch->_isLeafsRunning() || record->end > 0.0f || branch->HasPendingFirstEmission()) return true;
    }
    return false;
}

bool VkkTrunk::IsEnableRunCounter() { return !trunkFlag(trunkData, 7); }

// ---- branch control --------------------------------------------------------------------------------

int VkkTrunk::StartBranch(long id, unsigned long restart) {
    if (IsFailed() || !hasSlots()) return 0;
    select();
    int made = 0;
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        if (!matches(b, id)) continue;
        if (trunkStatus.branches[b] != nullptr) {
            if (restart == 0) continue;
            deleteBranch(b);
        }
        newBranch(b, nullptr);
        made = 1;
    }
    return made;
}

// The bit is cleared on the live branch, not on the slot, so a branch created there later comes
// with its own flags. A matching record gives 1 even if its slot is empty.
int VkkTrunk::StopCreation(long id) {
    if (!hasSlots()) return 0;
    int matched = 0;
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        if (!matches(b, id)) continue;
        matched = 1;
        if (trunkStatus.branches[b] != nullptr) trunkStatus.branches[b]->branchStatus.ctrlFlags &= ~_vkkBranch::kCTRL_EMIT;
    }
    return matched;
}

int VkkTrunk::ResumeCreation(long id) {
    if (!hasSlots()) return 0;
    int matched = 0;
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        if (!matches(b, id)) continue;
        matched = 1;
        if (trunkStatus.branches[b] != nullptr) trunkStatus.branches[b]->branchStatus.ctrlFlags |= _vkkBranch::kCTRL_EMIT;
    }
    return matched;
}

// Unlike in StopCreation, an empty slot doesn't count: 1 means at least one live branch was
// marked.
int VkkTrunk::SleepBranch(long id) {
    if (IsFailed() || !hasSlots()) return 0;
    int changed = 0;
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        if (!matches(b, id) || trunkStatus.branches[b] == nullptr) continue;
        trunkStatus.branches[b]->status |= kSTATUS_SLEEPING;
        changed = 1;
    }
    return changed;
}

int VkkTrunk::ResumeBranch(long id) {
    if (IsFailed() || !hasSlots()) return 0;
    int changed = 0;
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        if (!matches(b, id) || trunkStatus.branches[b] == nullptr) continue;
        trunkStatus.branches[b]->status &= ~kSTATUS_SLEEPING;
        changed = 1;
    }
    return changed;
}

// Ends matching branches without emptying their slots; chainStep deletes them and handles their
// chains once IsEnded is true. A branch kept for its environment leaf still makes the result 1.
int VkkTrunk::FinishBranch(long id) {
    if (IsFailed() || !hasSlots()) return 0;
    select();
    int matched = 0;
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        _vkkBranch* branch = trunkStatus.branches[b];
        if (!matches(b, id) || branch == nullptr) continue;
        matched = 1;
        // A branch that switched the drawing environment keeps running.
        bool keepRunning = false;
        const _vkkLeaf* leaf = branch->TopLeaf();
        for (uint32_t i = 0; i < branch->branchStatus.leafControlNum; ++i, leaf = leaf->next) {
            if (leaf == nullptr) {
                _sDebug::putConsole("WARNING FILE = %s LINE = %d : Leaf is null", "src/vkk_trunk", 1503);
                break;
            }
            if (leaf->LeafControlObjectType() == _vkkLeaf::kOBJECT_ENVIRONMENT) {
                keepRunning = true;
                break;
            }
        }
        if (keepRunning) continue;
        selectBranch(b);
        branch->_endForBranchChain();
    }
    return matched;
}

// Returns 1 for a trunk that hasn't failed, whether or not a branch matched.
int VkkTrunk::SetCurrentMomlistId(long branchId, long leafId, long listId) {
    if (IsFailed()) return 0;
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b)
        if (trunkStatus.branches != nullptr && trunkStatus.branches[b] != nullptr && matches(b, branchId))
            trunkStatus.branches[b]->_setCurrentMomlistId(static_cast<int32_t>(leafId), static_cast<int32_t>(listId));
    return 1;
}

void VkkTrunk::SetMomentumControlId(long branchId, long controlId, long a, long b) {
    if (IsFailed() || !hasSlots()) return;
    select();
    for (uint32_t n = 0; n < trunkStatus.branchNum; ++n) {
        if (trunkStatus.branches[n] == nullptr || !matches(n, branchId)) continue;
        selectBranch(n);
        trunkStatus.branches[n]->_setMomentumControlId(controlId, a, b);
    }
}

// Turns a leaf id into its index in the branch record, which the branch's setters take. Each leaf
// with that id is changed, and -1 is no wildcard here.
void VkkTrunk::changeLeafIndex(long branchId, long leafId, long value, bool model) {
    if (!hasSlots()) return;
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        _vkkBranch* branch = trunkStatus.branches[b];
        if (branch == nullptr) continue;
        const VkkBranchData& record = branch->branchStatus.branchData;
        if (!record || record->id != branchId) continue;
        for (uint32_t i = 0; i < branch->branchStatus.leafControlNum; ++i) {
            const VkkLeafData lc = VkkGetLeafData(record, i);
            if (!lc || lc->id != leafId) continue;
            if (model) branch->_changeCurrertModel(i, static_cast<int32_t>(value));
            else branch->_changeCurrertTexture(i, static_cast<int32_t>(value));
        }
    }
}

// A result of 1 means that the trunk has a data instance, not that a leaf was changed.
int VkkTrunk::ChangeCurrertModel(long branchId, long leafId, long model) {
    if (trunkStatus.dataInst == nullptr) return 0;
    changeLeafIndex(branchId, leafId, model, true);
    return 1;
}

int VkkTrunk::ChangeCurrertTexture(long branchId, long leafId, long texture) {
    if (trunkStatus.dataInst == nullptr) return 0;
    changeLeafIndex(branchId, leafId, texture, false);
    return 1;
}

void VkkTrunk::SetCoordinateObject(HyObject3D* object) {
    trunkStatus.coordObject = object;
    trunkStatus.coordSprite = nullptr;
}

void VkkTrunk::SetCoordinateSprite(_vkkSprite* sprite) {
    trunkStatus.coordObject = nullptr;
    trunkStatus.coordSprite = sprite;
}

// ---- lookups ---------------------------------------------------------------------------------------

_vkkBranch* VkkTrunk::_getBranch(long id) {
    if (IsFailed() || !hasSlots()) return nullptr;
    for (uint32_t b = 0; b < trunkStatus.branchNum; ++b) {
        _vkkBranch* branch = trunkStatus.branches[b];
        if (branch != nullptr && branch->branchStatus.branchData && branch->branchStatus.branchData->id == id)
            return branch;
    }
    return nullptr;
}

// Looks at slot 0 only, so it gives null when that branch isn't playing, even if others are.
HyObject3D* VkkTrunk::_getTopObjectPtr() {
    return !IsFailed() && hasSlots() && trunkStatus.branches[0] ? trunkStatus.branches[0]->_getTopObjectPtr() : nullptr;
}
_vkkSprite* VkkTrunk::_getTopSpritePtr() {
    return !IsFailed() && hasSlots() && trunkStatus.branches[0] ? trunkStatus.branches[0]->_getTopSpritePtr() : nullptr;
}
IzMatrix* VkkTrunk::_getTopMatrixPtr() {
    return !IsFailed() && hasSlots() && trunkStatus.branches[0] ? trunkStatus.branches[0]->_getTopMatrixPtr() : nullptr;
}
HyObject3D* VkkTrunk::_getObjectPtr(long id) {
    _vkkBranch* branch = _getBranch(id);
    return branch != nullptr ? branch->_getTopObjectPtr() : nullptr;
}
_vkkSprite* VkkTrunk::_getSpritePtr(long id) {
    _vkkBranch* branch = _getBranch(id);
    return branch != nullptr ? branch->_getTopSpritePtr() : nullptr;
}
IzMatrix* VkkTrunk::_getMatrixPtr(long id) {
    _vkkBranch* branch = _getBranch(id);
    return branch != nullptr ? branch->_getTopMatrixPtr() : nullptr;
}
