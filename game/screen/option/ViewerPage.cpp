/*
 * Supplies the common frame of the viewer pages: enter resets the menu and starts the test music,
 * lookAtOrigin sets a fixed view, and execMenu and drawMenu run the single-line menu each frame.
 */
#include "game/screen/option/ViewerPage.h"

#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/sound/Sound.h"
#include "sceneframe/Fix.h"
#include "src/scene/Camera.h"

namespace {

constexpr int32_t kTEST_TRACK = 29;

}  // namespace

void usrOpViewerPage::enter() {
    // Comes before the sound check, so the menu state is reset even when there is no sound object.
    resetMenu();
    if (g_pTennis == nullptr || g_pTennis->pSound_ == nullptr) return;
    g_pTennis->pSound_->setBgm(0, kTEST_TRACK);
    g_pTennis->pSound_->startBgm(0);
}

void usrOpViewerPage::lookAtOrigin() {
    if (g_pTennis == nullptr || g_pTennis->pCamera_ == nullptr) return;
    _sCamera* view = g_pTennis->pCamera_->getCamera();
    if (view == nullptr) return;
    view->vEye = {0.0f, 0.0f, 50.0f};
    view->vTarget = {0.0f, 0.0f, 0.0f};
    view->vUp = {0.0f, 1.0f, 0.0f};
    view->setLookAt();
}

void usrOpViewerPage::execMenu(bool leavable) {
    // After a decision no more input is read; the page only waits for isLeaving before it asks for
    // page 0.
    if (bDecided_ != 0) {
        if (isLeaving()) requestPage(0);
        return;
    }
    slInput_ = decodeInput();
    switch (slInput_) {
    case kINPUT_UP:
    case kINPUT_DOWN:
        slCursor_ = 0;
        slBlink_ = 0;
        sound::playSe_cursor();
        break;
    case kINPUT_PUSH:
        if (leavable) decide();
        break;
    default: break;
    }
}

void usrOpViewerPage::drawMenu(const char* title) {
    KScene::Fix::put(20, 3, "%s", title);
    KScene::Fix::put(25, 18, "EXIT");
    drawCursor(23, 18 + slCursor_);
}
