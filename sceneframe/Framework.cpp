/*
 * Pairs a game thread with the main thread so that an update can run while the previous frame
 * renders, but a draw phase cannot. threadMain loops through update and draw; the main thread
 * calls execute and enters the pre-scene and post-scene callbacks. drawDone_ releases the main
 * thread to render, renderDone_ admits the next draw phase, and inputSampled_ the next update. The
 * events are reset explicitly, so the order of set, wait and reset matters. Once the thread has
 * ended, execute destroys the framework.
 */
#include "sceneframe/Framework.h"

#include "sceneframe/Batch.h"
#include "sceneframe/Loader.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/TexList.h"
#include "sceneframe/Texture.h"
#include "sceneframe/SceneObj.h"
#include "sceneframe/VkManager.h"
#include "src/scene/Scene.h"
#include "src/system/Fix.h"
#include "src/system/Interface.h"
#include "src/system/System.h"

namespace KScene {

std::atomic<Framework*> Framework::instance_{nullptr};

bool operator==(const quorin::_tagTHREAD_ID& a, const quorin::_tagTHREAD_ID& b) {
    return pthread_equal(a.handle, b.handle) != 0 && a.valid == b.valid;
}

namespace {

// The deferred managers in the orders the framework runs them. Member
// classes join these lists as they are built.
void initializeManagers() {
    SceneDatabase::initializeManager();
    TexList::initializeManager();
    Batch::initializeManager();
    SceneObj::initializeManager();
    Texture::initializeManager();
    VkResource::initializeManager();
    VkHandle::initializeManager();
}

// The caller holds the execute lock. The default DeferredLock enters it again, so the lock must
// let its owner re-enter.
void executeManagers() {
    VkHandle::executeManager();
    VkResource::executeManager();
    Texture::executeManager();
    TexList::executeManager();
    Batch::executeManager();
    SceneObj::executeManager();
    SceneDatabase::executeManager();
}

// Each terminateManager runs its manager twice to empty the queues before dropping them; an object
// destroyed later is deleted at once.
void terminateManagersBeforeEffects() {
    Texture::terminateManager();
    SceneObj::terminateManager();
    Batch::terminateManager();
    SceneDatabase::terminateManager();
    VkHandle::terminateManager();
    VkResource::terminateManager();
}

void terminateManagersAfterEffects() { TexList::terminateManager(); }

}  // namespace

Framework::Framework(const RenderConfig* config, const AdxSetup& adx) : adx_(adx) {
    registrationLock_ = new quorin::CriticalSection;
    executeLock_ = new quorin::CriticalSection;
    _sScene::setPostSceneCallBack(&Framework::postSceneCallback, this);
    _sScene::setPreSceneCallBack(&Framework::preSceneCallback, this);
    preScene_ = new quorin::Event(false);
    updateDone_ = new quorin::Event(false);
    drawDone_ = new quorin::Event(false);
    renderDone_ = new quorin::Event(false);
    thread_ = new quorin::Thread;
    mainThread_ = new quorin::AtomicThreadID;
    // Records the caller as the main thread, so construction has to happen there.
    mainThread_->store(quorin::getCurrentThreadID());
    gameThread_ = new quorin::AtomicThreadID;
    resumeGate_ = new quorin::Event(false);
    resumeGate_->set();
    inputSampled_ = new quorin::Event(false);
    _sFix::initialize(false, nullptr);
    Scene::initialize(config);
    initializeManagers();
    VkManager::initialize(nullptr, nullptr);
    _sInterface::initialize();
}

Framework::~Framework() {
    delete thread_;
    delete preScene_;
    delete updateDone_;
    delete drawDone_;
    delete renderDone_;
    delete resumeGate_;
    delete inputSampled_;
    delete mainThread_;
    delete gameThread_;
    terminateManagersBeforeEffects();
    VkManager::terminate();
    terminateManagersAfterEffects();
    Scene::terminate();
    _sFix::terminate();
    _sInterface::terminate();
    Loader::terminate();
    delete executeLock_;
    delete registrationLock_;
}

void Framework::start(const RenderConfig* config, const AdxSetup& adx) {
    if (!(_sSystem::ulFlags.load() & _sSystem::FLAG_GRAPHICS_UP)) return;
    if (instance_.load() != nullptr) return;
    Framework* framework = new Framework(config, adx);
    // Stored before the thread is created, because threadFunc finds the framework through
    // instance_ and returns at once on null.
    instance_.store(framework);
    framework->thread_->create(&Framework::threadFunc);
}

void Framework::execute() {
    Framework* self = instance_.load();
    if (self == nullptr) {
        // Nothing was started (no graphics): the program ends as one that
        // cannot start, with the status the engine set.
        if (!(_sSystem::ulFlags.load() & _sSystem::FLAG_TERMINATED)) _sSystem::terminate();
        return;
    }
    self->executeLock_->enter();
    executeManagers();
    self->executeLock_->leave();
    if (self->thread_->isFinished()) {
        // Cleared before the delete, so the static functions find no framework while the
        // destructor runs. The default manager lock then does nothing, which is enough because the
        // game thread has ended.
        instance_.store(nullptr);
        delete self;
        _sSystem::terminate();
    }
}

void Framework::threadFunc() {
    if (Framework* self = instance_.load()) self->threadMain();
}

void Framework::threadMain() {
    gameThread_->store(quorin::getCurrentThreadID());
    preScene_->wait(-1);
    adx_.initializeLibrary();
    Loader::initialize();
    procInitialize();
    // Takes the place of a first render. The main thread is still held in its first pre-scene
    // callback, waiting for drawDone_, so no post-scene callback could set this and the first draw
    // phase would wait for ever.
    renderDone_->set();
    // The first update reads the sample taken at construction; each later
    // one the sample of the pre-scene callback that followed the last draw
    // phase, taken while this thread waits here and so never read and
    // written at once.
    bool first = true;
    for (;;) {
        if (!first) {
            inputSampled_->wait(-1);
            inputSampled_->reset();
        }
        first = false;
        if (Loader::instance_ != nullptr) Loader::instance_->exec();
        inUpdate_ = true;
        bool end = procUpdate();
        inUpdate_ = false;
        // suspend waits for updateDone_. The thread then stops at the gate if it is closed, and
        // waits for the previous render to end so that procDraw does not overlap it. The end
        // request is acted on only after that.
        updateDone_->set();
        resumeGate_->wait(-1);
        renderDone_->wait(-1);
        renderDone_->reset();
        updateDone_->reset();
        if (end) break;
        inDraw_ = true;
        procDraw();
        inDraw_ = false;
        drawDone_->set();
    }
    // Waits until the main thread is in a pre-scene callback, where it blocks on drawDone_. The
    // callbacks are removed and the game shut down while it is held there; the final drawDone_
    // releases it.
    preScene_->wait(-1);
    _sScene::setPreSceneCallBack(nullptr, nullptr);
    _sScene::setPostSceneCallBack(nullptr, nullptr);
    procTerminate();
    Loader::terminate();
    adx_.terminateLibrary();
    drawDone_->set();
}

void Framework::preSceneCallback(void* data) {
    Framework* self = static_cast<Framework*>(data);
    self->preScene_->set();
    self->drawDone_->wait(-1);
    self->drawDone_->reset();
    self->preScene_->reset();
    // Sampled only once the draw phase has ended, while the game thread
    // waits for the sample before its next update: the update of frame N+1
    // reads exactly what was sampled here, in frame N.
    _sInterface::execute();
    self->inputSampled_->set();
    Scene::preRender();
}

void Framework::postSceneCallback(void* data) {
    Framework* self = static_cast<Framework*>(data);
    // Must finish before renderDone_ is set, which lets the game thread start its next draw phase.
    Scene::postRender();
    self->renderDone_->set();
}

void Framework::lockExecute() {
    if (Framework* self = instance_.load()) self->executeLock_->enter();
}

void Framework::unlockExecute() {
    if (Framework* self = instance_.load()) self->executeLock_->leave();
}

void Framework::startSceneDatabaseRegistration() {
    if (Framework* self = instance_.load()) self->registrationLock_->enter();
}

void Framework::finishSceneDatabaseRegistration() {
    if (Framework* self = instance_.load()) self->registrationLock_->leave();
}

void Framework::suspend() {
    Framework* self = instance_.load();
    // On the main thread it would wait for its own pre-scene callback, on
    // the game thread for its own update phase.
    if (self == nullptr || isMainThread() || isSubThread()) return;
    // Closing the gate keeps the game thread from its draw phase once it gets there, and the main
    // thread then stays in preSceneCallback waiting for drawDone_. Both stay held until resume
    // opens the gate.
    self->resumeGate_->reset();
    self->preScene_->wait(-1);
    self->updateDone_->wait(-1);
}

void Framework::resume() {
    if (Framework* self = instance_.load()) self->resumeGate_->set();
}

void Framework::waitMainThread() {
    // Waits without resetting: threadMain consumes this event, and its draw phase would stall if
    // it were reset here.
    if (Framework* self = instance_.load()) self->renderDone_->wait(-1);
}

void Framework::waitSubThread() {
    if (Framework* self = instance_.load()) self->drawDone_->wait(-1);
}

bool Framework::isMainThread() {
    Framework* self = instance_.load();
    return self != nullptr && self->mainThread_->isCurrentThread();
}

bool Framework::isSubThread() {
    Framework* self = instance_.load();
    return self != nullptr && self->gameThread_->isCurrentThread();
}

bool Framework::isInUpdatePhase() {
    Framework* self = instance_.load();
    // isSubThread is false without an instance, so the short circuit also guards self; the flag is
    // read only on the thread that writes it.
    return isSubThread() && self->inUpdate_;
}

bool Framework::isInDrawPhase() {
    Framework* self = instance_.load();
    return isSubThread() && self->inDraw_;
}

}  // namespace KScene
