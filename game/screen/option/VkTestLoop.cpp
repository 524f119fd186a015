/*
 * Shows one effect behind the viewer menu: the constructor prepares the handle and resource, init
 * fills and plays them, and finish destroys them.
 */
#include "game/screen/option/VkTestLoop.h"

#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/effect/VkUtil.h"
#include "sceneframe/VkManager.h"

usrVkTestLoop::usrVkTestLoop(mtrLoopManager* pages) : usrOpViewerPage(pages) {
    vk_util::initVelkoraData(1, &pHandle_, &pResource_);
}

void usrVkTestLoop::init() {
    enter();
    lookAtOrigin();
    vk_util::entryVelkoraData(kENTRY, 1, &pHandle_, &pResource_);
    // The handle can still be null after the entry call; the page then runs with its menu alone.
    if (pHandle_ != nullptr) {
        pHandle_->play();
        pHandle_->setCurrentMomentumId(kBRANCH, -1, kLIST);
    }
}

void usrVkTestLoop::exec() {
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    execMenu(true);
    draw();
    countFrame();
}

void usrVkTestLoop::draw() { drawMenu("[VK TEST]"); }

// The destructor calls this too, possibly after the game root is gone.
void usrVkTestLoop::finish() {
    if (g_pTennis != nullptr && g_pTennis->pCamera_ != nullptr) g_pTennis->pCamera_->slMode = camera::kMODE_NORMAL;
    vk_util::destroyVelkoraData(1, &pHandle_, &pResource_);
}
