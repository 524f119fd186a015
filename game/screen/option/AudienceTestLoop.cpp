/*
 * Loads a court and then its crowd over several frames, and shows the crowd on a viewer page.
 * slLoadState_ moves from field to audience to loaded, one step a frame at most, and both the
 * drawing and the leaving depend on it. init sets the stage before it starts the loaders, and
 * finish closes loaders, crowd and field together.
 */
#include "game/screen/option/AudienceTestLoop.h"

#include "game/core/Tennis.h"
#include "game/court/Audience2DLoad.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "sceneframe/Fix.h"

void usrAudienceTestLoop::init() {
    enter();
    tennis* t = g_pTennis;
    if (t != nullptr) {
        if (t->pField_ != nullptr) t->pField_->stage = kSTAGE;
        if (t->pFieldLoad_ != nullptr) t->pFieldLoad_->init();
        if (t->pAudienceLoad_ != nullptr) t->pAudienceLoad_->init();
        if (t->pField_ != nullptr) {
            t->pField_->init();
            // Set a second time so that the stage holds whatever the field's own init does to it.
            t->pField_->stage = kSTAGE;
        }
        if (t->pAudience_ != nullptr) t->pAudience_->init();
        if (t->pCamera_ != nullptr) {
            // The old mode has to be saved before the next line overwrites it.
            t->pCamera_->slMode_save = t->pCamera_->slMode;
            t->pCamera_->slMode = camera::kMODE_GAME;
            t->pCamera_->reset();
        }
    }
    lookAtOrigin();
    slLoadState_ = kLOAD_FIELD;
}

void usrAudienceTestLoop::exec() {
    tennis* t = g_pTennis;
    if (t != nullptr) t->procCamera();
    switch (slLoadState_) {
    case kLOAD_FIELD:
        // A missing loader counts as done; otherwise the state would stay here and the page could
        // not be left.
        if (t == nullptr || t->pFieldLoad_ == nullptr || t->pFieldLoad_->exec()) slLoadState_ = kLOAD_AUDIENCE;
        break;
    case kLOAD_AUDIENCE:
        if (t == nullptr || t->pAudienceLoad_ == nullptr || t->pAudienceLoad_->exec() != 0) slLoadState_ = kLOADED;
        break;
    default:
        if (t != nullptr && t->pAudience_ != nullptr) {
            t->pAudience_->make(false, 0);
            t->pAudience_->exec();
        }
        break;
    }
    // Tested after the switch, so the page can be left from the very frame in which the crowd
    // finishes loading.
    execMenu(slLoadState_ == kLOADED);
    draw();
    countFrame();
}

void usrAudienceTestLoop::draw() {
    if (slLoadState_ == kLOAD_FIELD) KScene::Fix::put(35, 25, "(Loading... [Field])");
    if (slLoadState_ == kLOAD_AUDIENCE) KScene::Fix::put(35, 25, "(Loading... [Audience])");
    drawMenu("[AUDIENCE TEST]");
    if (slLoadState_ == kLOADED && g_pTennis != nullptr && g_pTennis->pAudience_ != nullptr)
        g_pTennis->pAudience_->draw();
}

// The destructor calls this too, so it can run a second time or without any init before it.
void usrAudienceTestLoop::finish() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    if (t->pFieldLoad_ != nullptr) t->pFieldLoad_->finish();
    if (t->pAudienceLoad_ != nullptr) t->pAudienceLoad_->finish();
    if (t->pAudience_ != nullptr) t->pAudience_->finish();
    if (t->pField_ != nullptr) t->pField_->finish();
    if (t->pCamera_ != nullptr) t->pCamera_->slMode = camera::kMODE_NORMAL;
}
