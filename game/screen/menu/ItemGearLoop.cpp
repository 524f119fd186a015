/*
 * Runs the screen on which each side sees a gear item it has just received and picks whether to
 * wear it. init reads the item from the player, sorts it into wear or racket, and from that
 * category starts model loading and sets up the 2D panel. exec is the frame step: it polls
 * loading, takes lever and button input from undecided sides, plays the closing effects once no
 * side is left to decide, then moves and draws the models. slCount_ times the choosing, while
 * aslFrames_ restarts at lever input and at the decision and so times the closing. finish releases
 * the models.
 */
#include "game/screen/menu/ItemGearLoop.h"

#include <cmath>

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/effect/VkUtil.h"
#include "game/model/GearModel.h"
#include "game/model/ModelLoad.h"
#include "game/player/Player.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/screen/menu/CostumeModel.h"
#include "game/sound/Sound.h"
#include "sceneframe/SceneObj.h"
#include "sceneframe/VkManager.h"

namespace {

using H = KScene::VkHandle;
using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

// The two previews' motions run this far apart, and start this far in.
constexpr float kMOTION_GAP = 45.0f;
constexpr float kMOTION_START = 15.0f;
constexpr float kRACKET_X[item::kSIDES] = {-2.0f, 7.0f};
constexpr float kRACKET_Y = -3.7f;
constexpr float kRACKET_Z = -20.0f;
constexpr int kGAME_PASS = 5;

using item::models;

using item::finishBranch;
using item::momentum;
using item::startBranch;

// Handed to item::handOver as a plain function, so it looks the menu up itself instead of using
// this object.
void closeGearPanels() {
    if (usrMenuLoop* m = item::menu()) m->endGearInfo2D();
}

using item::continues;

}  // namespace

usrItemGearLoop::~usrItemGearLoop() { releaseRackets(); }

H* usrItemGearLoop::panel(long side) const {
    usrMenuLoop* m = item::menu();
    return m != nullptr && side >= 0 && side < item::kSIDES ? m->pGearPanel_[side] : nullptr;
}

costume_model* usrItemGearLoop::preview(long side) const { return item::preview(side); }

void usrItemGearLoop::init() {
    item::set2DLight(item::kLIGHT_GEAR);
    ucBoth_ = item::bothPlaying() ? 1 : 0;
    ucFresh_ = 0;
    for (long side = 0; side < item::kSIDES; ++side) {
        aslChoice_[side] = kKEEP;
        aucDecided_[side] = 0;
        aslFrames_[side] = 0;
        aucCategory_[side] = kNONE;
        aGear_[side] = {};
        aucRenewed_[side] = 0;
        player* p = item::playerOf(side);
        // A new item first: asking for a renewal drops the new-gear mark.
        const bool isNew = item::isPlaying(side) && p != nullptr && p->isNew_gear_card();
        const bool renewed = item::isPlaying(side) && !isNew && p != nullptr && p->isRenew_gear_card();
        aslState_[side] = item::sideState(side, isNew || renewed);
        signed char kind = 0;
        CARD_DATA::gear gear{};
        // The earlier checks only say that an item is waiting; this call fetches it. Kind 1 is a
        // racket and any other kind counts as wear. A choosing side whose fetch fails drops to
        // kNOTHING and is marked decided, so exec does not wait for a side with nothing to show.
        if (aslState_[side] == item::kCHOOSES && p->getNew_gear_card(kind, gear)) {
            aucCategory_[side] = kind == 1 ? kRACKET : kWEAR;
            aGear_[side] = gear;
            aucRenewed_[side] = renewed ? 1 : 0;
        } else {
            if (aslState_[side] == item::kCHOOSES) aslState_[side] = item::kNOTHING;
            aucDecided_[side] = 1;
        }
    }
    item::startMusic();
    // Both setup calls read the categories, items and states filled in by the loop above, so they
    // have to come after it. The second may also set ucFresh_, which was cleared at the top.
    initModelLoad();
    initVelkoraSettings();
    slCount_ = kCOUNT_DOWN;
    item::initWindows();
}

void usrItemGearLoop::initModelLoad() {
    costume_model_manager* m = models();
    if (m != nullptr) m->init(2);
    for (long side = 0; side < item::kSIDES; ++side) {
        aucLeaving_[side] = 0;
        const player* p = item::playerOf(side);
        if (p == nullptr) continue;
        const CARD_DATA::gear g = aGear_[side];
        // A wear item goes on the character only if change_wear::isMaked accepts that character.
        // The preview holds the racket the player already has, since only the wear is new here.
        if (aucCategory_[side] == kWEAR && m != nullptr && change_wear::isMaked(p->slChara)) {
            costume_model& c = m->pModel[side];
            c.set(p->slChara, g.model, 1);
            c.racket = p->card_data.racket;
            c.setColorBuffer(0, g.colour);
            // Set only for model 0 in colour 9 or 10; model 3 in colour 9, for example, leaves it
            // at 0.
            c.bSpBody = g.model == 0 && (g.colour == 9 || g.colour == 10) ? 1 : 0;
            // The motion phase is 45 * 0 + 15 = 15 for side 0 and 45 * 1 + 15 = 60 for side 1, so
            // the two characters do not move in step.
            item::placePreview(c, side, p->slChara, kMOTION_GAP * static_cast<float>(side) + kMOTION_START);
        } else if (aucCategory_[side] == kRACKET) {
            // The loader belongs to this object until releaseRackets deletes it. The scene object
            // itself cannot be built yet; execModelLoad does that when loading has ended.
            apRacketLoad_[side] = new modelLoadCommon();
            apRacketLoad_[side]->init(change_racket::getName(&g));
            avRacketPos_[side] = {kRACKET_X[side], kRACKET_Y, kRACKET_Z};
        }
    }
}

void usrItemGearLoop::execModelLoad() {
    if (costume_model_manager* m = models()) m->execLoad();
    for (long side = 0; side < item::kSIDES; ++side) {
        modelLoadCommon* load = apRacketLoad_[side];
        // The loader is stepped last in this test, so that only racket sides still without a scene
        // object advance it. Once apRacket_ is set the side is skipped for good.
        if (aucCategory_[side] != kRACKET || apRacket_[side] != nullptr || load == nullptr || !load->exec()) continue;
        // If the scene managers or the loaded database are not there yet, nothing is built and the
        // side is tried again on the next frame.
        if (g_pTennis == nullptr || g_pTennis->pSceneManager_ == nullptr || load->getSceneDatabase() == nullptr)
            continue;
        // The scene object is built on the loader's database, which is why the loader is kept
        // alive after loading has finished.
        apRacket_[side] = new KScene::SceneObj(g_pTennis->pSceneManager_[kGAME_PASS], load->getSceneDatabase(), 0);
        apRacket_[side]->setLightId(0);
        apRacket_[side]->setShadowmapGroupId(0);
    }
}

// Wear is ready when the preview says so, a racket when its scene object exists. A side with no
// item counts as ready, since it has nothing to load.
bool usrItemGearLoop::isFinishModelLoad(long side) const {
    if (aucCategory_[side] == kWEAR) {
        const costume_model* c = preview(side);
        return c != nullptr && c->isReady();
    }
    if (aucCategory_[side] == kRACKET) return apRacket_[side] != nullptr;
    return true;
}

// The spin is taken straight from the count-down and holds no state of its own: at 1200 the angle
// is 1200 degrees, three full turns plus 120, and each count less turns the racket one degree
// back.
_sSerial::_sMatrix34 usrItemGearLoop::racketMatrix(const _sVector3d& at, int32_t count) {
    const float x = -1.5707964f;
    const float z = static_cast<float>(count) * 0.017453292f;
    const _sMatrix34 place{{{1, 0, 0, at.x}, {0, 1, 0, at.y}, {0, 0, 1, at.z}}};
    const _sMatrix34 turnX{{{1, 0, 0, 0}, {0, std::cos(x), -std::sin(x), 0}, {0, std::sin(x), std::cos(x), 0}}};
    const _sMatrix34 turnZ{{{std::cos(z), -std::sin(z), 0, 0}, {std::sin(z), std::cos(z), 0, 0}, {0, 0, 1, 0}}};
    // Read from right to left: the racket first spins about its own Z axis, then the quarter turn
    // lays that axis along world Y, then it is moved into place. The visible spin is therefore
    // about the vertical. Another order would swing the racket around the origin or tilt the spin
    // axis.
    return place * turnX * turnZ;
}

void usrItemGearLoop::execModel() {
    if (costume_model_manager* m = models()) m->exec();
    for (long side = 0; side < item::kSIDES; ++side) {
        // Leaving models move outwards, side 0 towards negative x and side 1 towards positive x.
        // The step adds up to about 30 units in 7 frames, so a racket at x = -2 is then near -32.
        const float step = side == 0 ? -kLEAVE_STEP : kLEAVE_STEP;
        if (aucCategory_[side] == kRACKET && apRacket_[side] != nullptr) {
            if (aucLeaving_[side] != 0) avRacketPos_[side].x += step;
            const _sMatrix34 world = racketMatrix(avRacketPos_[side], slCount_);
            apRacket_[side]->setWorldMatrix(&world);
            apRacket_[side]->update(-1.0f);
        } else if (aucCategory_[side] == kWEAR && aucLeaving_[side] != 0) {
            if (costume_model* c = preview(side)) c->vPos.x += step;
        }
    }
}

void usrItemGearLoop::drawModel() {
    if (costume_model_manager* m = models()) m->draw();
    for (KScene::SceneObj* r : apRacket_)
        if (r != nullptr) r->addScene();
}

void usrItemGearLoop::finishModel() {
    if (costume_model_manager* m = models()) m->finish();
    releaseRackets();
}

// Reached from both finish and the destructor. The pointers are cleared after release, so the
// second pass finds nothing left to free. The scene object goes before its loader because it was
// built on the loader's database.
void usrItemGearLoop::releaseRackets() {
    for (long side = 0; side < item::kSIDES; ++side) {
        KScene::SceneObj::destroy(apRacket_[side]);
        apRacket_[side] = nullptr;
        if (apRacketLoad_[side] != nullptr) {
            apRacketLoad_[side]->finish(true);
            delete apRacketLoad_[side];
            apRacketLoad_[side] = nullptr;
        }
    }
}

void usrItemGearLoop::initVelkoraSettings() {
    usrMenuLoop* m = item::menu();
    if (m != nullptr)
        for (H* h : m->pMedalPanel_) item::stopAndHide(h);
    const bool country = tennis::slCountry_ != 0;
    for (long side = 0; side < item::kSIDES; ++side) {
        H* h = panel(side);
        if (aslState_[side] != item::kCHOOSES || h == nullptr) continue;
        const bool racket = aucCategory_[side] == kRACKET;
        const bool renewed = aucRenewed_[side] != 0;
        h->play();
        for (int b : {90, 91, 152, 153}) finishBranch(h, b);
        // A continuing panel is already open, so only its page branch is started, 91 for a racket
        // and 90 for wear. Otherwise the panel opens anew, and ucFresh_ asks exec for the slide
        // sound.
        const bool continuing = continues(side);
        if (continuing)
            startBranch(h, racket ? 91 : 90);
        else
            ucFresh_ = 1;
        if (side == 1) {
            momentum(h, 1, continuing ? 2 : 20);
            for (int b : {49, 50}) momentum(h, b, 20);
            vk_util::changeCurrentModel(h, 30, -1, 1);
        } else if (!continuing) {
            momentum(h, 1, 10);
        }
        item::showOtherSide(h, side, aslState_);
        // Branch 13's list is 100 for a set country, plus 2 for a racket, plus 1 for a renewal: a
        // renewed racket with a country gives 103. The sum 0, new wear without a country, needs no
        // call. Branch 151 starts at 1 for wear and 11 for a racket.
        if (!racket) {
            momentum(h, 151, 1);
            if (renewed)
                momentum(h, 13, country ? 101 : 1);
            else if (country)
                momentum(h, 13, 100);
        } else {
            momentum(h, 151, 11);
            momentum(h, 13, renewed ? (country ? 103 : 3) : (country ? 102 : 2));
            momentum(h, 12, 1);
        }
    }
}

void usrItemGearLoop::exec() {
    // The count starts at 1200, so the sound comes three counts into the screen, and only if some
    // panel was freshly opened.
    if (slCount_ == kSOUND_FRAME && ucFresh_ != 0 && !item::windowSlid()) sound::playSe_window_slide();
    execModelLoad();
    if (usrMenuLoop* m = item::menu()) m->setTimer(static_cast<unsigned long>(slCount_));
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    if (usrMenuLoop* m = item::menu()) item::join(aslState_, m->pGearPanel_);
    for (long side = 0; side < item::kSIDES; ++side) execSide(side);
    bool allDecided = true;
    for (long side = 0; side < item::kSIDES; ++side)
        allDecided &= aslState_[side] != item::kCHOOSES || aucDecided_[side] != 0;
    // This runs before draw advances aslFrames_, so the closing effects see the counts as the
    // previous frame left them.
    if (allDecided) checkFinish2DGearInfo();
    execModel();
    draw();
    // The hand-over ends the frame early, leaving the count-down untouched.
    if (item::done(aslState_, aucDecided_, aslFrames_, kEXIT_AFTER, true)) {
        item::handOver(item::kGEAR, ucBoth_ != 0, closeGearPanels);
        return;
    }
    item::countDown(slCount_, !allDecided);
}

void usrItemGearLoop::execSide(long side) {
    if (aslState_[side] != item::kCHOOSES || aucDecided_[side] != 0) return;
    const uint32_t held = item::held(side);
    const bool racket = aucCategory_[side] == kRACKET;
    // The lever is read as held, not as newly pressed, so the frame count restarts on every frame
    // it is held, while the sound and the list change come only when the choice really changes.
    // Left wins if both directions are held.
    if (held & item::kLEFT) {
        if (aslChoice_[side] == kKEEP) {
            sound::playSe_cursor_select();
            momentum(panel(side), 151, racket ? 13 : 3);
        }
        aslChoice_[side] = kWEAR_NEW;
        aslFrames_[side] = 0;
    } else if (held & item::kRIGHT) {
        if (aslChoice_[side] == kWEAR_NEW) {
            sound::playSe_cursor_select();
            momentum(panel(side), 151, racket ? 12 : 2);
        }
        aslChoice_[side] = kKEEP;
        aslFrames_[side] = 0;
    }
    if (item::decides(side, slCount_, kDECIDE_FROM, isFinishModelLoad(side))) decide(side);
}

// Fetches the item again and passes it to set_gear with the wear-now flag. The decided flag is set
// before waitPlease, which is given both sides' flags.
void usrItemGearLoop::decide(long side) {
    aucDecided_[side] = 1;
    aslFrames_[side] = 0;
    if (player* p = item::playerOf(side)) {
        signed char kind = 0;
        CARD_DATA::gear gear{};
        if (p->getNew_gear_card(kind, gear)) p->set_gear(kind, gear, aslChoice_[side] == kWEAR_NEW);
    }
    item::waitPlease(side, aslState_, aucDecided_);
    H* h = panel(side);
    startBranch(h, 152);
    const int32_t choice = aslChoice_[side];
    if (aucCategory_[side] == kRACKET) {
        momentum(h, 152, choice == kWEAR_NEW ? 10 : 11);
        // The page list is the choice plus one: 1 for wearing the new item, 2 for keeping the
        // current one.
        checkCursorEffect(side, 152, 91, choice + 1);
    } else {
        if (choice == kKEEP) momentum(h, 152, 1);
        checkCursorEffect(side, 152, 90, choice + 1);
    }
    sound::playSe_ok();
}

void usrItemGearLoop::draw() {
    for (int32_t& f : aslFrames_) ++f;
    drawModel();
}

void usrItemGearLoop::checkFinish2DGearInfo() {
    const int32_t frame = item::closeFrames(aslFrames_);
    for (long side = 0; side < item::kSIDES; ++side) {
        // Effects fire on exact frames, the end effect at 17 and the page switch at 21, so
        // closeFrames must pass through both values for the closing to play in full.
        if (!item::handles(side, aslState_)) continue;
        if (frame == kCLOSE_FRAME) checkEndEffect2DGearInfo(vs::getPlno(side), side);
        if (frame == kSWITCH_FRAME) checkContinueEffect2DGearInfo(side);
    }
}

// With a playstyle still to show, the panel and model stay and the side is marked as continuing.
// Otherwise the panel closes, with list 21 on side 1 and 11 on side 0, and execModel starts moving
// the model out.
void usrItemGearLoop::checkEndEffect2DGearInfo(long, long side) {
    usrMenuLoop* m = item::menu();
    if (m == nullptr) return;
    if (item::hasPlaystyle(item::playerOf(side))) {
        m->aucContinue_[side] = 1;
        return;
    }
    momentum(panel(side), 1, side == 1 ? 21 : 11);
    m->aucContinue_[side] = 0;
    aucLeaving_[side] = 1;
}

void usrItemGearLoop::checkContinueEffect2DGearInfo(long side) {
    if (!continues(side)) return;
    H* h = panel(side);
    momentum(h, 10, 1);
    momentum(h, 12, 10);
    // These lists sit ten above the opening ones: a renewed racket with a country is 100 + 12 + 1
    // = 113, new wear without one is 10.
    const int list = (tennis::slCountry_ != 0 ? 100 : 0) + (aucCategory_[side] == kRACKET ? 12 : 10) +
                     (aucRenewed_[side] != 0 ? 1 : 0);
    momentum(h, 13, list);
}

// Restarts the page branch to match the choice, but only if a playstyle follows; without one the
// panel has no next page to lead to.
void usrItemGearLoop::checkCursorEffect(long side, int branch, int pageBranch, int list) {
    if (branch == 153 || !item::hasPlaystyle(item::playerOf(side))) return;
    H* h = panel(side);
    finishBranch(h, pageBranch);
    finishBranch(h, 151);
    startBranch(h, pageBranch);
    momentum(h, pageBranch, list);
}

void usrItemGearLoop::finish() {
    item::stopWaitPlease();
    finishModel();
    item::finishWindows();
}
