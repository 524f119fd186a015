/*
 * Runs the short screens of the attract cycle, each working on a logo slot of the attract parent
 * or on the movie player. init() starts the picture and settles the sound, exec() asks for at most
 * one way out per frame in a fixed order, and finish() removes the picture or leaves it for the
 * next screen. Exits are requests to the parent, so the rest of exec() still runs in that frame.
 * The screens share the logo slots, the start-rating flag and the nonstop music flag, and the
 * small helpers do nothing when the root or the parent is absent.
 */
#include "game/screen/attract/AdvLogoLoops.h"

#include <cstdio>

#include "game/core/Credit.h"
#include "game/core/Fade.h"
#include "game/core/Movie.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/effect/VkUtil.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/attract/AdvShared.h"
#include "game/sound/Sound.h"
#include "effect/runtime/vkk_trunk.h"
#include "sceneframe/VkManager.h"

namespace {

constexpr long kCAMERA_LOGO = 18;

tennis* root() { return g_pTennis; }
usrAdvLoop* parent() { return usrAdvLoop::root(); }
sound* se() { return g_pTennis != nullptr ? g_pTennis->pSound_ : nullptr; }
// The finish() of the maker, middleware and rating screens also runs from their destructors, so
// they ask this before they touch a handle.
bool effectsExist() { return KScene::VkManager::instance_.load() != nullptr; }

void procCamera() {
    if (tennis* t = root()) t->procCamera();
}
void clearColour(unsigned char c) {
    if (tennis* t = root()) t->setSM_clearMode(c, c, c);
}
void stopMusic() {
    if (sound* s = se()) s->stopBgmAll();
}
void stopCrowd() {
    if (sound* s = se()) s->stopVoice_audience();
}
void flushBackup() {
    if (tennis* t = root(); t != nullptr && t->pBackup_ != nullptr) t->pBackup_->updateBackup_sram_data_all_with_player();
}
void restartCredit() {
    if (tennis* t = root(); t != nullptr && t->pVkCardInfo_ != nullptr) t->pVkCardInfo_->restartCredit();
}
void resetGameStart() {
    if (usrAdvLoop* a = parent()) a->resetGame_start_env();
}
// The parent's logo slot; a dummy without a parent.
KScene::VkHandle*& logo(int which) {
    static KScene::VkHandle* none = nullptr;
    usrAdvLoop* a = parent();
    // Clearing the dummy at each call makes a caller without a parent read null. The result is a
    // reference so that playLogo can store the new handle in the parent's slot.
    return a != nullptr ? a->pLogo_[which] : (none = nullptr);
}
// Creates the logo from its effect and plays it.
KScene::VkHandle* playLogo(int which, int entry) {
    KScene::VkHandle*& h = logo(which);
    h = vk_util::entry(entry);
    if (h != nullptr) h->play();
    return h;
}
// A logo whose effect never loaded never ends: its screen waits (a coin or
// a start still leaves it).
bool logoEnded(int which) {
    KScene::VkHandle* h = logo(which);
    if (h == nullptr || !h->isReady() || h->trunk() == nullptr || h->trunk()->IsFailed()) return false;
    return h->isEnd();
}
// The pick among the scenes, or the menu: both on the parent.
void pickNextScene() {
    if (usrAdvLoop* a = parent()) a->pickNextScene();
}
void resetStartRating() {
    if (usrAdvLoop* a = parent()) a->resetStart_rating();
}
bool startRating() {
    const usrAdvLoop* a = parent();
    return a != nullptr && a->isStart_rating();
}

}  // namespace


// ---- maker logo ----

void usrAdvVornLogoLoop::init() {
    slFrame_ = 0;
    clearColour(255);
    if (KScene::VkHandle* h = playLogo(usrAdvLoop::kLOGO_MAKER, kENTRY)) {
        // The export variant of the logo.
        if (tennis::getCountry() != 0) h->setCurrentMomentumId(0, -1, 1);
        // The text entries hold only pointers, so the serial numbers are copied into members that
        // live as long as the screen. snprintf cuts them at 255 characters and terminates them.
        std::snprintf(strMain_, sizeof strMain_, "%s", backup::getMainBDSerialID());
        std::snprintf(strBase_, sizeof strBase_, "%s", backup::getBaseBDSerialID());
        const char* texts[kTEXTS] = {"Presented by", "MAIN BD ID", "BASE BD ID", strMain_, strBase_};
        for (int i = 0; i < kTEXTS; ++i) {
            text_[i].type = _sFontDef::kTYPE_STRING;
            text_[i].value.str = texts[i];
        }
        h->setTextData("I_ADV_vornlogo", text_, kTEXTS);
    }
    if (tennis* t = root(); t != nullptr && t->pCamera_ != nullptr) {
        t->pCamera_->slMode = kCAMERA_LOGO;
        t->pCamera_->reset();
    }
    usrAdvLoop* a = parent();
    // The player introduction's music runs on into the next cycle.
    if (a == nullptr || !a->isNonstop_bgm()) stopMusic();
    // The flag counts for one pass. It is cleared whether or not it kept the music, so the next
    // showing stops the music unless the flag has been set again.
    if (a != nullptr) a->resetNonstop_bgm();
    stopCrowd();
    flushBackup();
    restartCredit();
    resetGameStart();
}

void usrAdvVornLogoLoop::exec() {
    procCamera();
    // A start request makes its own change of mode, so the empty branch only keeps the coin and
    // the logo's end from asking for another screen in the same frame.
    if (adv::startRequest()) {
    } else if (adv::coin()) {
        usrAdvLoop::setChild(usrAdvLoop::kTITLE);
    } else if (logoEnded(usrAdvLoop::kLOGO_MAKER)) {
        usrAdvLoop::setChild(usrAdvLoop::kADXLOGO);
    }
    ++slFrame_;
}

void usrAdvVornLogoLoop::finish() {
    if (!effectsExist()) return;
    // The handle goes before the texts it was given are cleared, so it cannot read blanked
    // entries.
    vk_util::destroy(logo(usrAdvLoop::kLOGO_MAKER));
    for (_sFontDef::Variant& v : text_) v = _sFontDef::Variant{};
}

// ---- middleware logo ----

void usrAdvAdxLogoLoop::init() {
    slFrame_ = 0;
    clearColour(255);
    stopMusic();
    playLogo(usrAdvLoop::kLOGO_MIDDLEWARE, kENTRY);
    if (cardManager* c = root() != nullptr ? root()->pCardManager_ : nullptr) {
        if (c->slotWindow() != nullptr) c->slotWindow()->init();
        if (c->infoWindow() != nullptr) c->infoWindow()->init();
    }
}

void usrAdvAdxLogoLoop::exec() {
    procCamera();
    if (adv::startRequest()) {
    } else if (adv::coin()) {
        // A coin and the logo's end lead to the same screen; the coin only cuts the logo short.
        usrAdvLoop::setChild(usrAdvLoop::kTITLE);
    } else if (logoEnded(usrAdvLoop::kLOGO_MIDDLEWARE)) {
        usrAdvLoop::setChild(usrAdvLoop::kTITLE);
    }
    ++slFrame_;
}

void usrAdvAdxLogoLoop::finish() {
    if (effectsExist()) vk_util::destroy(logo(usrAdvLoop::kLOGO_MIDDLEWARE));
}

// ---- title ----

usrAdvTitleLoop::~usrAdvTitleLoop() {
    // finish() keeps the pictures outside country 2, so the destructor has to empty both slots
    // itself.
    finish();
    vk_util::destroy(logo(usrAdvLoop::kLOGO_TITLE));
    vk_util::destroy(logo(usrAdvLoop::kLOGO_TITLELOGO));
}

void usrAdvTitleLoop::init() {
    slFrame_ = 0;
    clearColour(0);
    stopMusic();
    stopCrowd();
    // Pictures from the last showing may still be in their slots, and playLogo overwrites a slot
    // without destroying its old handle, so they go first.
    vk_util::destroy(logo(usrAdvLoop::kLOGO_TITLE));
    vk_util::destroy(logo(usrAdvLoop::kLOGO_TITLELOGO));
    playLogo(usrAdvLoop::kLOGO_TITLE, kENTRY);
    playLogo(usrAdvLoop::kLOGO_TITLELOGO, tennis::getCountry() != 0 ? kLOGO_EXPORT : kLOGO_HOME);
    if (sound* s = se()) s->setBgm_title();
    flushBackup();
}

void usrAdvTitleLoop::exec() {
    procCamera();
    if (adv::startRequest()) {
        // The pictures are kept for an attract load screen to animate out. A start goes to the
        // menu instead, so they are destroyed at once.
        vk_util::destroy(logo(usrAdvLoop::kLOGO_TITLE));
        vk_util::destroy(logo(usrAdvLoop::kLOGO_TITLELOGO));
    } else if (slFrame_ >= kFRAMES) {
        // Country 0 goes straight to the next scene. Other countries pass through the rating
        // screen, which normally makes the same pick after its own wait.
        if (tennis::getCountry() != 0)
            usrAdvLoop::setChild(usrAdvLoop::kRATING);
        else
            pickNextScene();
    }
    // A coin keeps the title on screen: the wait starts again.
    if (adv::coin()) slFrame_ = kCOIN_FRAME;
    // The capture is stopped on frames 0 to 9 only. A coin sets the counter to 10, which becomes
    // 11 below, so the renewed wait runs up to 1200 without stopping the capture again.
    if (slFrame_ < kCOIN_FRAME) {
        if (tennis* t = root(); t != nullptr && t->pFade_ != nullptr) t->pFade_->stopCapture_screen();
    }
    ++slFrame_;
}

void usrAdvTitleLoop::finish() {
    // Elsewhere the title stays on screen for the next load screen to take out.
    if (tennis::getCountry() != 2) return;
    vk_util::destroy(logo(usrAdvLoop::kLOGO_TITLE));
    vk_util::destroy(logo(usrAdvLoop::kLOGO_TITLELOGO));
}

// ---- rating ----

usrAdvRatingLoop::~usrAdvRatingLoop() {
    finish();
    if (tennis::getCountry() == 2) vk_util::destroy(logo(usrAdvLoop::kLOGO_RATING));
}

void usrAdvRatingLoop::init() {
    clearColour(0);
    stopMusic();
    // Only country 2 creates a warning picture. Another nonzero country coming from the title
    // waits here just as long, with the title pictures its finish() left in place.
    if (tennis::getCountry() == 2) {
        playLogo(usrAdvLoop::kLOGO_RATING, kENTRY);
        // The warning hides the credit caption.
        if (tennis* t = root(); t != nullptr && t->pVkCardInfo_ != nullptr) {
            if (KScene::VkHandle* caption = t->pVkCardInfo_->getHandle(vk_card_info::kCAPTION)) {
                caption->running = false;
                caption->visible = false;
            }
        }
    }
    flushBackup();
    resetGameStart();
    slFrame_ = 0;
    ucStart_rating_ = 0;
}

void usrAdvRatingLoop::exec() {
    procCamera();
    // exec() clears the parent's flag on the way out, but finish() still has to know that it was
    // set, so the screen keeps its own copy.
    if (startRating() && ucStart_rating_ == 0) ucStart_rating_ = 1;
    if (adv::startRequest()) {
        resetStartRating();
        vk_util::destroy(logo(usrAdvLoop::kLOGO_RATING));
        restartCredit();
    } else if (adv::coin()) {
        resetStartRating();
        usrAdvLoop::setChild(usrAdvLoop::kTITLE);
        vk_util::destroy(logo(usrAdvLoop::kLOGO_RATING));
        vk_util::destroy(logo(usrAdvLoop::kLOGO_TITLE));
        vk_util::destroy(logo(usrAdvLoop::kLOGO_TITLELOGO));
        // The title's init() does not restart the credit, so the caption hidden by this screen's
        // init() has to come back here.
        restartCredit();
    } else if (slFrame_ == kFRAMES) {
        // Reached on the 361st call, when the counter stands at 360. With the start flag set the
        // cycle begins at the maker logo; without it this screen is the stop between the title and
        // the next scene.
        if (startRating())
            usrAdvLoop::setChild(usrAdvLoop::kVORNLOGO);
        else
            pickNextScene();
        resetStartRating();
    }
    ++slFrame_;
}

void usrAdvRatingLoop::finish() {
    // After a normal showing the warning stays for the next load screen.
    if (effectsExist() && ucStart_rating_ == 1) vk_util::destroy(logo(usrAdvLoop::kLOGO_RATING));
}

// ---- movie ----

void usrAdvMovieLoop::init() {
    slFrame_ = 0;
    // The movie has no load screen before it, so pictures left by the title or the rating are
    // destroyed here instead of being animated out.
    if (usrAdvLoop* a = parent())
        a->refreshTitleCredit();
    else
        restartCredit();
    tennis* t = root();
    if (t != nullptr && t->pMovie_ != nullptr) t->pMovie_->play();
    if (t != nullptr && t->pField_ != nullptr) t->pField_->setGlare(false);
}

void usrAdvMovieLoop::exec() {
    tennis* t = root();
    movie* m = t != nullptr ? t->pMovie_ : nullptr;
    const bool playing = m != nullptr && m->isPlaying();
    procCamera();
    // The request is read from the vs object first, so that the movie is stopped before
    // adv::startRequest() changes the mode.
    if (t != nullptr && t->pVs_ != nullptr && t->pVs_->isReq_start_game()) {
        if (m != nullptr) m->stop();
        adv::startRequest();
    } else if (adv::coin()) {
        if (m != nullptr) m->stop();
        usrAdvLoop::setChild(usrAdvLoop::kTITLE);
    } else if (!playing || slFrame_ > kFRAMES) {
        // A missing movie object counts as not playing, so the cycle moves on at the first frame.
        // The counter is an upper limit: a movie still playing is cut when slFrame_ reaches 21601.
        if (m != nullptr) m->stop();
        usrAdvLoop::setChild(usrAdvLoop::kVORNLOGO);
    }
    ++slFrame_;
}
