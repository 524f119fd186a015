/*
 * Carries the game's effect requests to the effect library. A resource copies its data and queues
 * itself; its attachment on the main thread raises a flag that makes the next VkManager::exec
 * attach the camera. A handle tries to start its trunk when it is made and again on each exec
 * until the resource is attached. The manager's handle list then drives every trunk through exec
 * and draw, and the execute lock guards the calls into trunks and the effect system.
 */
#include "sceneframe/VkManager.h"

#include <cstdio>
#include <cstring>

#include "effect/core/iz_matrix.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/system/vkk_system.h"
#include "effect/runtime/vkk_trunk.h"
#include "sceneframe/Framework.h"
#include "sceneframe/Loader.h"
#include "src/scene/Debug.h"
#include "src/scene/FontDef.h"
#include "src/serial/SceneDatabase.h"
#include "src/system/System.h"

namespace KScene {

namespace {

unsigned frameCounter() { return _sSystem::ulCount.load(); }

// The trunk and the effect system are read by attachments on the main
// thread; every call that reaches them holds the execute lock.
struct ExecuteLock {
    // Scopes nest: VkManager::exec holds one while VkHandle::exec, initialize and apply take their
    // own, so the framework's lock has to let the same thread enter again.
    ExecuteLock() { Framework::lockExecute(); }
    ~ExecuteLock() { Framework::unlockExecute(); }
    ExecuteLock(const ExecuteLock&) = delete;
    ExecuteLock& operator=(const ExecuteLock&) = delete;
};

// Runs f with the engine's scene-database hook cleared, then puts it back.
template <class F>
void withoutHook(_sSerial::_sSceneDatabase::Hook& hook, F f) {
    _sSerial::_sSceneDatabase::Hook saved = hook;
    hook = nullptr;
    f();
    hook = saved;
}

VkAskObserver g_askObserver = nullptr;

// The strings in the record are borrowed from the caller, so an observer has to copy whatever it
// keeps after the call.
void tell(VkAsk::Kind kind, const std::string& effect, int number, int branch, const char* text, bool found) {
    if (g_askObserver != nullptr) g_askObserver(VkAsk{kind, effect.c_str(), number, branch, text, found});
}

}  // namespace

void setVkAskObserver(VkAskObserver observer) { g_askObserver = observer; }

// ---- VkResource -------------------------------------------------------------------

VkResource::VkResource(void* data, int size, void* resource, unsigned resourceSize, bool registerFlag,
                       const char* name)
    : resource_(resource, resource != nullptr ? resourceSize : 0), register_(registerFlag), key_(data) {
    // Without a name the object's address in text is used, so that log lines and failure reports
    // can still tell resources apart.
    if (name != nullptr) {
        name_ = name;
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%p", static_cast<void*>(this));
        name_ = text;
    }
    // Null data or a size of zero or less becomes an empty block; dataSize_ 0 later picks the "did
    // not load" message in attachResource.
    const uint32_t bytes = data != nullptr && size > 0 ? static_cast<uint32_t>(size) : 0;
    dataSize_ = bytes;
    // One word more, zeroed, so that the copy is 4-aligned and whole words.
    copy_ = new unsigned char[bytes + 4]();
    if (bytes != 0) std::memcpy(copy_, data, bytes);
    // The chunk gets the size without the padding. For 10 bytes, 14 are allocated, so the last
    // partial word (bytes 8 to 11) still lies inside the copy.
    dataInst_ = new VkkDataInst(IzChunk(copy_, bytes));
    // Queued once the data instance exists, because attachResource uses it without a null check.
    queueCreate(this);
    _sDebug::putConsole("%d RESOURCE CREATION REQUEST: %s", frameCounter(), name_.c_str());
}

VkResource::~VkResource() {
    _sDebug::putConsole("%d RESOURCE DESTROY: %s", frameCounter(), name_.c_str());
    Framework::startSceneDatabaseRegistration();
    if (register_) {
        delete dataInst_;
    } else {
        // Attached with the create hook off, so it must also go with the destroy hook off;
        // otherwise the renderer would hear of the end of databases it was not told about.
        withoutHook(_sSerial::_sSceneDatabase::_fpPreDestroy, [&] { delete dataInst_; });
    }
    Framework::finishSceneDatabaseRegistration();
    dataInst_ = nullptr;
    // Freed after the data instance, which was built on these bytes.
    delete[] copy_;
    copy_ = nullptr;
}

void VkResource::destroy(VkResource*& p) {
    if (p == nullptr) return;
    _sDebug::putConsole("%d RESOURCE DESTROY REQUEST: %s", frameCounter(), p->name_.c_str());
    Deferred<VkResource>::destroy(p);
}

void VkResource::attachResource() {
    // A second attachment would find resource_ already emptied by the first, so it returns here.
    if (isAttached()) return;
    Framework::startSceneDatabaseRegistration();
    if (register_) {
        dataInst_->AttachResource(resource_, nullptr);
    } else {
        // Scene databases the effect brings are not the renderer's.
        withoutHook(_sSerial::_sSceneDatabase::_fpPostCreate, [&] { dataInst_->AttachResource(resource_, nullptr); });
    }
    Framework::finishSceneDatabaseRegistration();
    // An effect whose data does not solve plays nothing; its handles count
    // as ended. Said once, by the file's name.
    if (dataInst_->GetTrunkDataNum() == 0)
        Loader::reportFailure(name_.c_str(), dataSize_ == 0 ? "no effect data (the file did not load)"
                                                            : "not an effect data block (damaged or truncated)");
    else if (dataInst_->GetAttachState() == VkkDataInst::kSTATE_INSTANCE_FAILED)
        Loader::reportFailure(name_.c_str(), "its resource block could not be read (damaged or truncated)");
    tell(VkAsk::kEFFECT, name_, 0, 0, nullptr,
         dataInst_->GetTrunkDataNum() != 0 && dataInst_->GetAttachState() != VkkDataInst::kSTATE_INSTANCE_FAILED);
    resource_ = IzChunk();
    // Pairs with the acquire in isAttached: a handle that reads true sees the finished data
    // instance as well. It is set even after a reported failure, so that handles become ready and
    // isEnd can answer true.
    attached_.store(true, std::memory_order_release);
    _sDebug::putConsole("%d RESOURCE CREATION : %s", frameCounter(), name_.c_str());
}

bool VkResource::createWork(VkResource* p) {
    p->attachResource();
    // The camera is requested, not attached here, because VkManager::exec does that on the game
    // thread. With no manager the attachment still stands and the request is dropped.
    if (VkManager* manager = VkManager::instance_.load(std::memory_order_acquire)) manager->requestAttachCamera();
    return true;
}

// ---- VkHandle ----------------------------------------------------------------------

VkHandle::VkHandle(VkResource* resource, int trunk, bool ownsResource)
    : resource_(resource), trunkNumber_(trunk), owns_(ownsResource) {
    // Starts the trunk at once if the resource is already attached; otherwise exec tries again on
    // each call.
    initialize();
}

VkHandle::~VkHandle() { delete trunk_; }

void VkHandle::destroy(VkHandle*& p) { Deferred<VkHandle>::destroy(p); }

void VkHandle::initialize() {
    // A handle made without a resource stays not ready for good, since resource_ is set in the
    // constructor alone.
    if (ready_ || resource_ == nullptr) return;
    if (!resource_->isAttached()) {
        _sDebug::putConsole("%d HANDLE INITIALIZE NOT READY: %p [%s]", frameCounter(), static_cast<void*>(this),
                            resource_->name().c_str());
        return;
    }
    name_ = resource_->name();
    _sDebug::putConsole("%d HANDLE INITIALIZE: %p [%s]", frameCounter(), static_cast<void*>(this), name_.c_str());
    {
        ExecuteLock lock;
        trunk_ = new VkkTrunk(1.0f);
        trunk_->Start(resource_->dataInstance(), static_cast<uint32_t>(trunkNumber_), nullptr, nullptr, nullptr);
    }
    // Raised before the matrix is set: while ready_ is false, setMatrix would just store
    // placement_ into itself and the trunk would not get it.
    ready_ = true;
    std::vector<Command> queued;
    queued.swap(commands_);
    for (const Command& c : queued) apply(c);
    // Goes after the replayed commands wherever it was set among them. The last matrix given while
    // waiting wins; with none given this is the unit matrix.
    setMatrix(placement_);
}

// A running trunk advances by step. A paused one that is visible is run with no time passing, and
// one that is neither is left alone. A handle that becomes ready here is run in the same call.
void VkHandle::exec() {
    if (!ready_) {
        initialize();
        if (!ready_) return;
    }
    ExecuteLock lock;
    if (running) {
        trunk_->ServerExec(step);
    } else if (visible) {
        trunk_->ServerExec(0.0f);
    }
}

void VkHandle::draw() {
    if (!ready_ || !visible) return;
    ExecuteLock lock;
    trunk_->ServerDraw();
    trunk_->ServerPostExec();
}

// The first play just sets flags, since initialize starts the trunk; a later one restarts it. Two
// plays before the handle is ready therefore give one run, while a play before and one after give
// a restart.
void VkHandle::play() {
    if (ready_ && started_) {
        ExecuteLock lock;
        trunk_->Restart();
    }
    started_ = true;
    running = true;
    visible = true;
}

bool VkHandle::isEnd() {
    if (!ready_) return false;
    ExecuteLock lock;
    // A trunk that could not start (its data failed to load) never plays.
    return trunk_->IsFailed() || trunk_->IsEnd();
}

void VkHandle::setMatrix(const _sSerial::_sMatrix44& m) {
    // While waiting, a newer matrix replaces the older one instead of joining the command list.
    if (!ready_) {
        placement_ = m;
        return;
    }
    IzMatrix source;
    static_cast<_sSerial::_sMatrix44&>(source) = m;
    ExecuteLock lock;
    IzMatrixCopy(&trunk_->coordMatrix(), &source);
}

void VkHandle::setMatrix(const _sSerial::_sMatrix34& m) {
    // Rows 0 to 2 come from m; row 3 stays the unit matrix's.
    _sSerial::_sMatrix44 wide = _sSerial::_sMatrix44::unit;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) wide.m[r][c] = m.m[r][c];
    }
    setMatrix(wide);
}

// The text is copied into the command but the variant is kept as a bare pointer, so it has to live
// until the command is applied, which can be many frames later if the resource is still waiting.
void VkHandle::queue(int kind, int a, int b, int c, const char* text, _sFontDef::Variant* variant) {
    Command command{kind, {a, b, c}, text != nullptr ? text : "", variant};
    if (ready_) {
        apply(command);
    } else {
        commands_.push_back(std::move(command));
    }
}

void VkHandle::setFrame(float frame) {
    int bits;
    // The bits travel through the integer argument and apply copies them back. A plain conversion
    // would lose the fraction: 1.5 would arrive as 1.
    std::memcpy(&bits, &frame, sizeof bits);
    queue(kSetFrame, bits, 0, 0);
}

void VkHandle::setTextData(const char* table, _sFontDef::Variant* variant, int value) {
    queue(kSetTextData, value, 0, 0, table, variant);
}

void VkHandle::changeCurrentTexture(int branch, int leaf, int texture) {
    queue(kChangeCurrentTexture, branch, leaf, texture);
}

void VkHandle::changeCurrentModel(int branch, int leaf, int model) { queue(kChangeCurrentModel, branch, leaf, model); }

void VkHandle::finishBranch(int branch) { queue(kFinishBranch, branch, 0, 0); }

void VkHandle::startBranch(int branch) { queue(kStartBranch, branch, 0, 0); }

void VkHandle::setCurrentMomentumId(int branch, int leaf, int list) {
    queue(kSetCurrentMomentumId, branch, leaf, list);
}

void VkHandle::apply(const Command& c) {
    const int* a = c.arguments;
    ExecuteLock lock;
    // A frame names no branch, and a text slot is told below once its table has been looked up, so
    // both are left out. For a momentum list the number told is the list, a[2]; otherwise number
    // and branch are both a[0].
    if (g_askObserver != nullptr && c.kind != kSetFrame && c.kind != kSetTextData)
        tell(c.kind == kSetCurrentMomentumId ? VkAsk::kMOMENTUM_LIST : VkAsk::kBRANCH, name_,
             c.kind == kSetCurrentMomentumId ? a[2] : a[0], a[0], nullptr, trunk_->HasBranch(a[0]));
    switch (c.kind) {
    case kSetFrame: {
        float frame;
        std::memcpy(&frame, &a[0], sizeof frame);
        trunk_->ServerExec(0.0f);
        trunk_->setFrame(frame);
        break;
    }
    case kSetTextData: {
        // Without the effect system or the named table the request is logged and dropped; it is
        // not queued again.
        KivVelkoraSystem* system = KivVelkoraSystem::_pInstance;
        if (system == nullptr) {
            _sDebug::putConsole("KivVelkoraSystem::getInstance() fail.");
            break;
        }
        DalventTextTable* table = system->getDalventTextTable(c.text.c_str(), resource_->dataInstance());
        tell(VkAsk::kTEXT_SLOT, name_, a[0], 0, c.text.c_str(), table != nullptr);
        if (table == nullptr) {
            _sDebug::putConsole("KivVelkoraSystem::getDalventTextTable() fail.");
            break;
        }
        table->setUserData(&trunk_->TrunkStatus(), c.variant, static_cast<uint32_t>(a[0]));
        break;
    }
    case kChangeCurrentTexture:
        trunk_->ChangeCurrertTexture(a[0], a[1], a[2]);
        break;
    case kChangeCurrentModel:
        // The model index is a signed byte to the effect library.
        trunk_->ChangeCurrertModel(a[0], a[1], static_cast<signed char>(a[2]));
        break;
    case kFinishBranch:
        // A finish for a branch that is not running is dropped, although the observer has already
        // been told of it.
        if (trunk_->IsBranchRunning(a[0])) trunk_->FinishBranch(a[0]);
        break;
    case kStartBranch:
        trunk_->StartBranch(a[0], 1);
        break;
    case kSetCurrentMomentumId:
        trunk_->SetCurrentMomlistId(a[0], a[1], a[2]);
        break;
    default:
        break;
    }
}

// ---- VkManager ---------------------------------------------------------------------

std::atomic<VkManager*> VkManager::instance_{nullptr};

void VkManager::initialize(_sSceneManager* sceneManager, _sFontManager* fontManager) {
    // A second call keeps the existing manager and ignores its arguments.
    if (instance_.load() == nullptr) instance_.store(new VkManager(sceneManager, fontManager));
}

// The pointer is cleared before the delete, so a later lookup finds no manager, and a second
// terminate deletes null, which does nothing.
void VkManager::terminate() { delete instance_.exchange(nullptr); }

VkManager::VkManager(_sSceneManager* sceneManager, _sFontManager* fontManager) {
    system_ = KivVelkoraSystem::initialize(1, sceneManager, fontManager, 512);
    // Camera attachment is left to exec, which does it when an attached resource has asked for it.
    KivVelkoraSystem::setEnableAutoAttachCamera(false);
}

VkManager::~VkManager() {
    ExecuteLock lock;
    delete system_;
    system_ = nullptr;
    // The objects are the managers'; nothing here names them any more.
    for (auto& [key, resource] : resources_) resource->indexed_ = false;
    // With the flag down, destroyHandle on a later manager will not erase through an iterator into
    // this list, which is about to go.
    for (VkHandle* handle : handles_) handle->listed_ = false;
}

void VkManager::addSceneManager(_sSceneManager* sceneManager, _sFontManager* fontManager, bool isDefault) {
    ExecuteLock lock;
    system_->addSceneManager(sceneManager, fontManager, isDefault);
}

void VkManager::removeSceneManager(int number) {
    ExecuteLock lock;
    system_->removeSceneManager(static_cast<uint32_t>(number));
}

VkResource* VkManager::createResource(void* data, int size, void* resource, unsigned resourceSize, bool registerFlag,
                                      const char* name) {
    VkResource* r = new VkResource(data, size, resource, resourceSize, registerFlag, name);
    // Two resources may share one data pointer, hence the multimap. The stored iterator lets
    // destroyResource erase exactly this entry and not its twin.
    r->entry_ = resources_.emplace(data, r);
    r->indexed_ = true;
    return r;
}

// The handle does not own the resource, so destroyHandle leaves it to the caller. Handles go to
// the front of the list: the newest is run and drawn first.
VkHandle* VkManager::createHandle(VkResource* resource, int trunk) {
    if (resource == nullptr) return nullptr;
    VkHandle* h = new VkHandle(resource, trunk, false);
    handles_.push_front(h);
    h->entry_ = handles_.begin();
    h->listed_ = true;
    return h;
}

VkHandle* VkManager::createHandle(void* data, int size, void* resource, unsigned resourceSize, int trunk,
                                  bool registerFlag, const char* name) {
    VkResource* r = createResource(data, size, resource, resourceSize, registerFlag, name);
    // Marked as owner, so destroyHandle also gives up the resource created above.
    VkHandle* h = new VkHandle(r, trunk, true);
    handles_.push_front(h);
    h->entry_ = handles_.begin();
    h->listed_ = true;
    return h;
}

void VkManager::destroyResource(VkResource*& p) {
    if (p == nullptr) return;
    // Taken out of the index before the deferred destruction, so that the map does not name a
    // resource that is going away.
    if (p->indexed_) {
        resources_.erase(p->entry_);
        p->indexed_ = false;
    }
    VkResource::destroy(p);
}

void VkManager::destroyHandle(VkHandle*& p) {
    if (p == nullptr) return;
    if (p->listed_) {
        handles_.erase(p->entry_);
        p->listed_ = false;
    }
    // Read while the handle is still certain to exist. The handle is given up first because its
    // trunk was started on the resource's data instance; for a shared resource this is null, which
    // destroyResource ignores.
    VkResource* owned = p->owns_ ? p->resource_ : nullptr;
    VkHandle::destroy(p);
    destroyResource(owned);
}

void VkManager::exec() {
    ExecuteLock lock;
    system_->update();
    for (VkHandle* h : handles_) h->exec();
    // Reading and clearing in one step keeps a request that arrives during the camera attachment
    // for the next exec, where a separate clear could wipe it out.
    if (reattachCamera_.exchange(false, std::memory_order_acq_rel)) {
        system_->attachCamera(static_cast<uint8_t>(cameraNumber));
    }
}

void VkManager::draw() {
    ExecuteLock lock;
    system_->preTrunkDraw();
    for (VkHandle* h : handles_) {
        // Repeats VkHandle::draw under the lock already held, so a change to the test or to the
        // two calls belongs in both places.
        if (h->visible && h->ready_) {
            h->trunk_->ServerDraw();
            h->trunk_->ServerPostExec();
        }
    }
    system_->postTrunkDraw();
}

}  // namespace KScene
