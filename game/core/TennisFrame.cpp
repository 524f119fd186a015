// The game's frame: the update phase (cabinet, card outputs, shutdown
// trigger, LED, then shutdown, error screen or the game proper) and the draw
// phase (viewports, cameras, effect passes, packet lists, hand-over).
#include "device/kit/Collect.h"
#include "game/core/Credit.h"
#include "game/core/Fade.h"
#include "game/core/Impact.h"
#include "game/core/Movie.h"
#include "game/core/MtrLoop.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/screen/DebugPrim.h"
#include "game/sound/Sound.h"
#include "sceneframe/Scene.h"
#include "sceneframe/VkManager.h"
#include "src/scene/Camera.h"
#include "src/scene/SceneManager.h"
#include "src/system/ArcadeManager.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/System.h"

namespace {

constexpr int kCollectBurst = 10;
constexpr long kCollectFrames = 8;

void collectBurst() {
    for (int i = 0; i < kCollectBurst; ++i)
        if (zrelk_collect(1024) <= 0) return;
}

}  // namespace

// The operator's switches: the base board's first push switch, the I/O
// board's TEST switch, and the second side's.
bool tennis::switchTriggered() const {
    return _sInterfaceJvs::checkTrgOn(_sInterfaceJvs::PORT_0, 2) || _sInterfaceJvs::checkTrgOn(_sInterfaceJvs::PORT_0, 1) ||
           _sInterfaceJvs::checkTrgOn(_sInterfaceJvs::PORT_1, 1);
}

bool tennis::procMain() {
    _sInterfaceJvs::executeAck();
    arcade::_sArcadeManager::execute();
    if (pCardManager_ != nullptr) {
        pCardManager_->reset_count_jvs_output();
        pCardManager_->exec_jvs_output();
    }
    if (pPadManager_ != nullptr) pPadManager_->exec();

    const bool asked = switchTriggered() || (_sSystem::ulFlags.load() & _sSystem::FLAG_QUIT) != 0;
    if ((asked && !bInterlude_ && !bPreTerminate_ && !isStartup()) || pCardManager_ == nullptr ||
        pCardManager_->isRequest())
        setPreTerminate();

    procFix();
    if (pCardManager_ != nullptr) pCardManager_->exec_automatic_all_slot();

    if (bPreTerminate_) return preTerminateTennis();
    if (bError_) {
        errorSeq();
        return false;
    }
    update();
    return false;
}

void tennis::update() {
    if (pCredit_ != nullptr) pCredit_->exec();
    if (pLoopManager_ != nullptr) pLoopManager_->exec();
    if (pSound_ != nullptr) pSound_->exec();
    if (pCredit_ != nullptr) pCredit_->draw();
    if (pVs_ != nullptr) pVs_->exec();
    if (pFade_ != nullptr) pFade_->exec();
    if (pBackup_ != nullptr) pBackup_->exec();
    execZrelk_collect();
    _sInterfaceJvs::executeReq();
}

void tennis::procCamera() {
    if (pCamera_ != nullptr) pCamera_->procMain();
}

uint8_t tennis::ledForFramerate(uint32_t fps) {
    if (fps > 59) return 3;
    if (fps > 50) return 1;
    if (fps <= 30) return 0;
    return 2;
}

void tennis::procFix() { backup::setLed(ledForFramerate(_sSystem::getFPS())); }

void tennis::startZrelk_collect() {
    collectBurst();
    slCollect_ = kCollectFrames;
}

void tennis::execZrelk_collect() {
    if (slCollect_ <= 0) return;
    collectBurst();
    --slCollect_;
}

// ---- scene managers ----

void tennis::initializeSceneManager() {
    pSceneManager_ = new _sSceneManager*[kSceneManagers]();
    for (int n = 1; n < kSceneManagers; ++n) {
        _sSceneManager* manager = new _sSceneManager();
        manager->initialize(0);
        manager->attachCamera(pCameraA_);
        pSceneManager_[n] = manager;
    }
    pSceneManager_[4]->attachCamera(pCameraB_);
    for (int n : {2, 4, 5}) pSceneManager_[n]->setViewport(0, 0, _sSystem::ulWindowSizeX, _sSystem::ulWindowSizeY);
    setSM_clearMode(128, 128, 192);
}

void tennis::setSM_clearMode(unsigned char r, unsigned char g, unsigned char b) {
    if (pSceneManager_ == nullptr) return;
    const _sSerial::_sColor8 colour{static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b};
    for (int n = 1; n < kSceneManagers; ++n) pSceneManager_[n]->setViewportClearMode(n == 6, false, colour);
}

void tennis::execResetViewport() {
    bResetViewport_ = false;
    if (pSceneManager_ == nullptr) return;
    for (int n = 1; n < kSceneManagers; ++n)
        pSceneManager_[n]->setViewport(0, 0, _sSystem::ulWindowSizeX, _sSystem::ulWindowSizeY);
}

void tennis::execSplitViewport() {
    bSplitViewport_ = false;
    if (pSceneManager_ == nullptr) return;
    const uint32_t w = _sSystem::ulWindowSizeX, h = _sSystem::ulWindowSizeY;
    for (int n : {1, 2, 3, 6}) pSceneManager_[n]->setViewport(0, 0, w, h);
    pSceneManager_[4]->setViewport(w / 2, 0, w / 2, h);
    pSceneManager_[5]->setViewport(0, 0, w / 2, h);
}

// The scene renderer draws the passes that hold models: scene manager 5
// (the game's models, with the post effect), 4 (a split screen's right
// half) and 2; the engine draws the others (fonts, 2D effects) itself, so a
// model queued on an unregistered pass is never seen. One shadow-map group
// per player slot: a player's models join the group of its slot number.
void tennis::registerScenePasses() {
    KScene::Scene* scene = KScene::Scene::instance_;
    if (scene == nullptr || pSceneManager_ == nullptr) return;
    for (long& id : slShadowMapId_) {
        id = static_cast<long>(scene->shadowmapGroups.size());
        scene->shadowmapGroups.emplace_back();
    }
    for (int n : {2, 5, 4}) scene->setSceneManager(pSceneManager_[n]);
    // The renderer knows passes by engine slot; manager 5 normally has slot 5.
    scene->setSceneManagerIdForPostEffect(static_cast<int>(pSceneManager_[5]->ulSlotNumber));
}

// The split screen's right half shows the left half's models again, seen
// from camera B.
void tennis::copyScene() {
    if (KScene::Scene::instance_ != nullptr) KScene::Scene::instance_->copyDrawRequest(4, 5);
}

void tennis::draw() {
    if (bResetViewport_) execResetViewport();
    if (bSplitViewport_) execSplitViewport();
    if (pCamera_ != nullptr && pCamera_->isSplit_screen()) copyScene();
    if (pCamera_ != nullptr) {
        if (pCameraA_ != nullptr) *pCameraA_ = *pCamera_->getCamera();
        if (pCameraB_ != nullptr) *pCameraB_ = *pCamera_->getCamera2();
    }
    if (pVkManager_ != nullptr) pVkManager_->exec();
    if (pSceneManager_ != nullptr)
        for (int n = 1; n < kSceneManagers; ++n) pSceneManager_[n]->beginPacketList();
    if (pMovie_ != nullptr) pMovie_->executeInDrawPhase();
    if (pGameEfx_ != nullptr) pGameEfx_->draw();
    debug_prim::draw();
    const bool still = pFade_ != nullptr && pFade_->isCapture_screen();
    if (!bPreTerminate_ && !bError_ && !still && pVkManager_ != nullptr) pVkManager_->draw();
    KScene::Scene::executeInDrawPhase();
}
