/*
 * Each scene here is split over two frame counters: an outer loop that owns the effects, the
 * caption text and the exits, and one inner loop that resets the court and then steps the game and
 * the motion script. The outer loop reaches the inner one through its manager, so the court moves
 * only while the outer exec calls that manager. Both take the variant from the attract root, which
 * picks effects, end frames, voices and camera cuts. The introduction's effects are prepared by a
 * separate call before init. Deleting an inner loop also stops the motion script, through its
 * destructor.
 */
#include "game/screen/attract/AdvSceneLoops.h"

#include "game/ball/BallManager.h"
#include "game/core/Fade.h"
#include "game/core/Impact.h"
#include "game/core/Tennis.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/effect/StartupFileList.h"
#include "game/effect/VkUtil.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/MotScript.h"
#include "game/player/PlayerManager.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/attract/AdvShared.h"
#include "game/sound/Sound.h"
#include "sceneframe/Loader.h"
#include "sceneframe/VkManager.h"


// Four voices for each of the three variants, indexed by slSlot_: variant 1 uses entries 4 to 7,
// so its first player gets 83.
const int32_t g_player_intro_bgm_player_table[12] = {76, 78, 77, 79, 83, 82, 80, 81, 89, 88, 91, 86};
const int32_t g_player_intro_bgm_all_intro_table[3] = {90, 75, 84};

namespace {

constexpr long kMAKER_LOGO = 0;
constexpr long kTITLE = 2;
// Rate of the effects and the camera in the wide-screen mode; it matches the introduction's outer
// counter, which then steps by two.
constexpr float kWIDE_SPEED = 2.0f;

// A missing root or a stored value other than 1 gives 0, so the result can index the two-entry
// tables kEND, kCUES and l_aCue.
long howtoplayVariant() {
    const usrAdvLoop* a = usrAdvLoop::root();
    return a != nullptr && a->slHowtoplay_variant_ == 1 ? 1 : 0;
}

// Values outside 0 to 2 fall back to 0, which keeps 4 * variant + 3 inside the twelve voice slots.
long introVariant() {
    const usrAdvLoop* a = usrAdvLoop::root();
    const long v = a != nullptr ? a->slIntro_variant_ : 0;
    return v >= 0 && v < 3 ? v : 0;
}

// The one child of a scene parent, created, registered and requested.
void createChild(mtrLoopManager*& manager, mtrLoop**& children, mtrLoop* child) {
    manager = new mtrLoopManager();
    children = new mtrLoop*[1];
    children[0] = child;
    manager->set(child, 0, nullptr);
    manager->setMode(0);
}

// The child goes before its manager. Both pointers end as null, so a second call does nothing.
void deleteChild(mtrLoopManager*& manager, mtrLoop**& children) {
    if (children != nullptr) delete children[0];
    delete[] children;
    children = nullptr;
    delete manager;
    manager = nullptr;
}

// What both scene children set up on the court before their script runs,
// up to the camera.
void initCourt(tennis* t) {
    if (t->pGame_ != nullptr) t->pGame_->init();
    // Sounds are stopped here and not in initPlay, so that the introduction can start its own
    // channels between the two calls without having them cut off.
    if (t->pSound_ != nullptr) t->pSound_->stopSoundAll();
}

// Comes after initCourt, which initialises the game that is restarted here. The camera, the
// audience and the script start are left to the caller, because they differ between the scenes.
void initPlay(tennis* t) {
    if (t->pGameEfx_ != nullptr) t->pGameEfx_->init();
    if (usrAdvLoop* a = usrAdvLoop::root()) a->refreshTitleCredit();
    if (t->pReplay_ != nullptr) t->pReplay_->reset();
    tennis::resetFramerate_mode();
    if (t->pFade_ != nullptr) t->pFade_->stopCapture_screen();
    if (t->pField_ != nullptr) t->pField_->setGlare(false);
    if (t->pBallManager_ != nullptr) {
        t->pBallManager_->setDisp(true);
        t->pBallManager_->set_model_game_shadow();
    }
    if (t->pGame_ != nullptr) t->pGame_->restart(false);
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setMove_stop();
    if (t->pMatch_ != nullptr) t->pMatch_->setEvent(0);
}

// Nobody shown, with cloth, hair and shadows stopped; the officials placed.
void hidePlayers(tennis* t) {
    if (playerManager* pm = t->pPlayerManager_) {
        pm->setPut_nobody();
        pm->cloth_stop_all();
        pm->hair_stop_all();
        pm->sm_down_all();
    }
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->setStatus(1);
}

void stopScript() {
    if (g_pTennis != nullptr && g_pTennis->pMotScript_ != nullptr) g_pTennis->pMotScript_->set(-1);
}

void stepScene(tennis* t) {
    if (t->pGame_ != nullptr) t->pGame_->exec();
    if (t->pMotScript_ != nullptr) t->pMotScript_->exec();
}

// The old mode is saved before it is overwritten, and the reset comes once both the animation
// number and the new mode are in place.
void cameraCut(tennis* t, int animation) {
    camera* c = t->pCamera_;
    if (c == nullptr) return;
    c->slSceneAnim_no = animation;
    c->slMode_save = c->slMode;
    c->slMode = camera::kMODE_PLAYERINTRO;
    c->reset();
    if (tennis::bWide_) c->setVreelSpeed(kWIDE_SPEED);
}

}  // namespace

// ---- how to play: the scene child ----

const tnsTimedCue usrHowtoplayLoop::l_aCue[2][13] = {
    {{243, 0}, {266, 2}, {444, 3}, {470, 1}, {963, 0}, {986, 2}, {1164, 3}, {1190, 1}, {1683, 0}, {1697, 2},
     {1875, 3}, {1910, 1}, {-1, -1}},
    {{243, 0}, {261, 2}, {271, 6}, {463, 3}, {470, 7}, {471, 1}, {603, 0}, {660, 4}, {821, 6}, {1021, 7},
     {1061, 2}, {1316, 5}, {1469, 3}},
};

void usrHowtoplayLoop::init() {
    slCounter_ = 0;
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    initCourt(t);
    initPlay(t);
    if (t->pCamera_ != nullptr) {
        t->pCamera_->slMode = camera::kMODE_HOWTOPLAY;
        t->pCamera_->reset();
    }
    if (t->pAudience_ != nullptr) t->pAudience_->make(false, static_cast<unsigned long>(-1));
    if (t->pMatch_ != nullptr) t->pMatch_->setStatus_demo();
    if (t->pSound_ != nullptr) t->pSound_->stopBgm(2);
    if (t->pMotScript_ != nullptr) t->pMotScript_->start();
    hidePlayers(t);
}

void usrHowtoplayLoop::exec() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    stepScene(t);
    const long variant = howtoplayVariant();
    // With variant 0 the first request comes at counter 2159, the 2160th call after init. The rest
    // of the call still runs, sounds and counter included.
    if (slCounter_ > kEND[variant]) usrAdvLoop::setChild(kMAKER_LOGO);
    // A cue plays when its frame equals the counter, so the counter must go up by exactly one.
    // kCUES leaves out the filler entry that ends the first set.
    if (t->pSound_ != nullptr)
        for (long i = 0; i < kCUES[variant]; ++i)
            if (l_aCue[variant][i].frame == slCounter_)
                t->pSound_->playSe(kSHEET, static_cast<unsigned long>(l_aCue[variant][i].cue));
    ++slCounter_;
}

void usrHowtoplayLoop::finish() { stopScript(); }

// ---- how to play: the scene parent ----

void usrAdvHowtoplayLoop::init() {
    // Entered again without leaving: the old child and effects are released before their pointers
    // are overwritten.
    if (pManager_ != nullptr) finish();
    tennis* t = g_pTennis;
    if (t != nullptr && t->pField_ != nullptr) {
        // Without a loader the light still gets its vectors, with null data and size 0 for both
        // files.
        KScene::Loader* files = KScene::Loader::instance_;
        const std::string& menu = g_startup_file_list[3];
        const std::string& howto = g_startup_file_list[6];
        t->pField_->set2DLight({-2.0f, 5.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f},
                               files != nullptr ? files->getData(menu) : nullptr,
                               files != nullptr ? static_cast<int>(files->getSize(menu)) : 0,
                               files != nullptr ? files->getData(howto) : nullptr,
                               files != nullptr ? static_cast<int>(files->getSize(howto)) : 0);
    }
    createChild(pManager_, pChildren_, new usrHowtoplayLoop());
    // All six effects are loaded whichever variant runs, and finish releases all six; just three
    // of them are played.
    vk_util::entryVelkoraData(kEFFECT, kEFFECTS, pHandle_, pResource_);
    // The basic set is the first three effects, the advanced set the others.
    const long variant = howtoplayVariant();
    const int first = variant == 1 ? 3 : 0;
    for (int i = first; i < first + 3; ++i)
        if (pHandle_[i] != nullptr) pHandle_[i]->play();
    if (tennis::getCountry() != 0) {
        // The captions sit on the middle effect of the set. Variant 1 has first = 3, so the text
        // goes to pHandle_[4] and the binds are (3, 0, 4), (4, 0, 5) and (5, 0, 6).
        KScene::VkHandle* captions = pHandle_[first + 1];
        text_.setup(ulRow_, captions);
        for (unsigned long k = 0; k < 3; ++k) text_.bind(static_cast<unsigned long>(first) + k, 0, first + k + 1);
        if (captions != nullptr) captions->setCurrentMomentumId(1, -1, 1);
    }
    slCounter_ = 0;
}

// The inputs are tested after the child has run; a start request wins over a coin, and both win
// over the guard. kGUARD lies far beyond the child's own ends of 2158 and 1680, so it matters only
// when the child has not ended the scene.
void usrAdvHowtoplayLoop::exec() {
    if (pManager_ != nullptr) pManager_->exec();
    if (adv::startRequested())
        adv::startGame(false);
    else if (adv::coin())
        usrAdvLoop::setChild(kTITLE);
    else if (slCounter_ > kGUARD)
        usrAdvLoop::setChild(kMAKER_LOGO);
    ++slCounter_;
}

void usrAdvHowtoplayLoop::finish() {
    // The destructor calls finish again, so the match is ended only while this scene still has its
    // manager; otherwise a late delete would end a match that another screen has set up since.
    if (pManager_ != nullptr) {
        adv::endMatch();
        deleteChild(pManager_, pChildren_);
    }
    vk_util::destroyVelkoraData(kEFFECTS, pHandle_, pResource_);
    text_.release();
}

// ---- player introduction: the scene child ----

void usrPlayerintroLoop::init() {
    slCounter_ = 0;
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    initCourt(t);
    // Channel 0 is only loaded here; the parent's timeline starts it at 46. Channel 2 plays the
    // swish at once and carries voices later.
    if (sound* s = t->pSound_) {
        s->stopBgm(2);
        s->setBgm(0, kMUSIC);
        s->setBgm(2, kSWISH);
        s->startBgm(2);
    }
    initPlay(t);
    // Camera animations come in fours per variant. This one opens the scene and the timeline cuts
    // to the other three: variant 1 runs from 199 to 202.
    cameraCut(t, kCAMERA + 4 * static_cast<int>(introVariant()));
    if (t->pAudience_ != nullptr) t->pAudience_->make(true, 0);
    if (t->pMatch_ != nullptr) t->pMatch_->setStatus_demo();
    if (t->pMotScript_ != nullptr) {
        t->pMotScript_->slFrameDiv = tennis::bWide_ ? 2 : 1;
        t->pMotScript_->start();
    }
    hidePlayers(t);
}

// This counter goes up by one even in the wide-screen mode, where the parent's steps by two up to
// 1083, so the two counters must not be compared.
void usrPlayerintroLoop::exec() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    stepScene(t);
    if (slCounter_ > kEND) {
        usrAdvLoop::setChild(kMAKER_LOGO);
        if (usrAdvLoop* a = usrAdvLoop::root()) a->setNonstop_bgm();
    }
    ++slCounter_;
}

void usrPlayerintroLoop::finish() { stopScript(); }

// ---- player introduction: the scene parent ----

void usrAdvPlayerintroLoop::init() {
    // Only the child is dropped, without calling finish(), because finish() would also release the
    // effects that initVelkoraSettings has prepared for this scene.
    if (pManager_ != nullptr) deleteChild(pManager_, pChildren_);
    createChild(pManager_, pChildren_, new usrPlayerintroLoop());
    slSlot_ = static_cast<int32_t>(4 * introVariant());
    slCounter_ = 0;
}

// An earlier set is released first, so the call may be repeated. The opening turn is started here
// and not by the timeline, which has no event for it.
void usrAdvPlayerintroLoop::initVelkoraSettings() {
    releaseEffects();
    vk_util::entryVelkoraData(kEFFECT, kEFFECTS, pHandle_, pResource_);
    text_.setup(kROW, pHandle_[kSOLO]);
    if (KScene::VkHandle* h = pHandle_[kTURN_OPEN]) {
        h->play();
        if (tennis::bWide_) h->step = kWIDE_SPEED;
    }
}

void usrAdvPlayerintroLoop::play(int which) {
    KScene::VkHandle* h = pHandle_[which];
    if (h == nullptr) return;
    h->play();
    if (tennis::bWide_) h->step = kWIDE_SPEED;
}

// Events fire on an exact match with the counter, which exec advances afterwards. The event frames
// are even, because the wide-screen mode visits only even values up to 1084; an odd frame in that
// range would be skipped there.
void usrAdvPlayerintroLoop::timeline() {
    tennis* t = g_pTennis;
    sound* s = t != nullptr ? t->pSound_ : nullptr;
    const long n = slCounter_;
    const long variant = introVariant();
    // Slot 1 speaks on channel 1; the other slots share channel 2 with the swish.
    const long voice = slSlot_ == 1 ? 1 : 2;
    const long slot = slSlot_ >= 0 && slSlot_ < 12 ? slSlot_ : 0;
    switch (n) {
        case 46:
            if (s != nullptr) s->startBgm(0);
            break;
        // A sound is set 16 frames before it is started, here 74 for 90 and 888 for 904. The swish
        // and the closing sound keep the same distance.
        case 74: case 346: case 616: case 888:
            if (s != nullptr) s->setBgm(voice, g_player_intro_bgm_player_table[slot]);
            break;
        // Plate and texts follow the slot: slot 5 takes model 5 but text entry 6, since the slot
        // is passed to bind plus one.
        case 90: case 362: case 632: case 904:
            play(kSOLO);
            if (KScene::VkHandle* h = pHandle_[kSOLO]) {
                h->finishBranch(30);
                h->finishBranch(31);
            }
            vk_util::changeCurrentModel(pHandle_[kSOLO], 11, -1, static_cast<int>(slot));
            text_.bind(0, 0, static_cast<unsigned long>(slot) + 1);
            text_.bind(1, 1, static_cast<unsigned long>(slot) + 1);
            if (s != nullptr) s->startBgm(voice);
            break;
        case 224: case 496: case 766:
            if (s != nullptr) s->setBgm(2, usrPlayerintroLoop::kSWISH);
            break;
        case 240: case 512: case 782:
            play(kTURN_CLOSE_OPEN);
            if (s != nullptr) s->startBgm(2);
            break;
        // The cut comes 30 or 32 frames after the turn effect starts, and moves the slot on so
        // that the next voice and plate belong to the next player. Variant 2 at 542 gives
        // animation 8 + 197 = 205. Three cuts serve four players, as the child's init sets the
        // first view.
        case 272: case 542: case 814: {
            const int cut = n == 272 ? 196 : n == 542 ? 197 : 198;
            if (t != nullptr) cameraCut(t, 4 * static_cast<int>(variant) + cut);
            ++slSlot_;
            break;
        }
        case 1038:
            if (s != nullptr) s->setBgm(2, g_player_intro_bgm_all_intro_table[variant]);
            break;
        case 1054:
            play(kTURN_CLOSE);
            if (s != nullptr) s->startBgm(2);
            break;
        case 1084:
            play(kGROUP);
            if (t != nullptr && t->pPlayerManager_ != nullptr) {
                t->pPlayerManager_->setPut_nobody();
                t->pPlayerManager_->cloth_stop_all();
                t->pPlayerManager_->hair_stop_all();
            }
            if (t != nullptr && t->pField_ != nullptr) t->pField_->bHidden_ = true;
            break;
        default:
            break;
    }
}

// The timeline runs before the manager, so a camera cut is already in place when the child steps
// the court in the same frame.
void usrAdvPlayerintroLoop::exec() {
    timeline();
    if (pManager_ != nullptr) pManager_->exec();
    if (adv::startRequested()) {
        adv::startGame(false);
    } else if (adv::coin()) {
        usrAdvLoop::setChild(kTITLE);
    } else if (slCounter_ > kEND) {
        usrAdvLoop::setChild(kMAKER_LOGO);
        if (usrAdvLoop* a = usrAdvLoop::root()) a->setNonstop_bgm();
    }
    // In the wide-screen mode 1082 goes to 1084, the last event, and single steps then lead to
    // 1464, where the end test first holds.
    slCounter_ += tennis::bWide_ && slCounter_ <= kWIDE_STEPS ? 2 : 1;
}

void usrAdvPlayerintroLoop::releaseEffects() {
    vk_util::destroyVelkoraData(kEFFECTS, pHandle_, pResource_);
    text_.release();
}

void usrAdvPlayerintroLoop::finish() {
    // The load may release the prepared effects of a scene never entered.
    if (pManager_ != nullptr) {
        adv::endMatch();
        deleteChild(pManager_, pChildren_);
        // Undoes the doubled speed set by cameraCut, so that the next user of the camera does not
        // inherit it.
        if (tennis::bWide_ && g_pTennis != nullptr && g_pTennis->pCamera_ != nullptr)
            g_pTennis->pCamera_->setVreelSpeed(1.0f);
    }
    releaseEffects();
}
