/*
 * Runs the colour choice for both sides at once. init settles each side's state first, because the
 * panels and previews are built only for sides that choose. Each exec then advances the preview
 * load, takes in a joining side, reads lever and button, draws, and tests for the end. The
 * per-side frame counters advance in draw and restart on a lever move or a decision, so the end
 * test has to come after draw.
 */
#include "game/screen/menu/GearcolorLoop.h"

#include "game/core/Tennis.h"
#include "game/data/Card.h"
#include "game/effect/VkUtil.h"
#include "game/model/GearModel.h"
#include "game/player/Player.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/screen/menu/CostumeModel.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

using H = KScene::VkHandle;

// The two previews' motions run this far apart.
constexpr float kMOTION_GAP = 45.0f;
constexpr int kPANEL_TRUNK = 2;

using item::models;

// Cards are indexed by the side itself, while item::playerOf goes through vs::getPlno. A missing
// game, an outside index or an empty card slot counts as no new card.
bool newCard(long side) {
    const tennis* t = g_pTennis;
    return t != nullptr && side >= 0 && side < 2 && t->pCard_[side] != nullptr && t->pCard_[side]->isNew_current_card();
}

using item::finishBranch;
using item::momentum;
using item::startBranch;

}  // namespace

usrGearcolorLoop::~usrGearcolorLoop() { releasePanels(); }

uint8_t usrGearcolorLoop::previewWear(long chara) {
    // Doubles the model type to get the wear number: type 3 gives wear 6.
    return static_cast<uint8_t>(2 * player_model::getModelType(chara, 0, 0));
}

costume_model* usrGearcolorLoop::preview(long side) const { return item::preview(side); }

void usrGearcolorLoop::init() {
    item::set2DLight(item::kLIGHT_GEAR);
    // Kept from init for the hand-over, so a side that joins during the screen does not change it.
    ucBoth_ = item::bothPlaying() ? 1 : 0;
    for (long side = 0; side < item::kSIDES; ++side) {
        aslColor_[side] = 0;
        aucDecided_[side] = 0;
        aslFrames_[side] = 0;
        aslCursorFrames_[side] = 0;
        const player* p = item::playerOf(side);
        const bool chooses = p != nullptr && p->isUse_card() && !p->isGear_color_finish() && newCard(side);
        aslState_[side] = item::sideState(side, chooses);
        // A side without a choice starts as decided: exec skips it and the count-down does not run
        // on its account. It also stays decided when join later turns it from absent to kNOTHING.
        if (aslState_[side] != item::kCHOOSES) aucDecided_[side] = 1;
    }
    item::startMusic();
    initVelkoraSettings();
    setUpPreviews();
    slCount_ = kCOUNT_DOWN;
    item::initWindows();
}

void usrGearcolorLoop::setUpPreviews() {
    costume_model_manager* m = models();
    // The name entry sets up the same previews and leaves them loaded.
    if (m == nullptr || m->pModel != nullptr) return;
    m->init(2);
    for (long side = 0; side < item::kSIDES; ++side) {
        const player* p = item::playerOf(side);
        // A skipped side's model is never set here; while its slChara stays at the initial -1,
        // item::preview gives null for it.
        if (aslState_[side] != item::kCHOOSES || p == nullptr || !change_wear::isMaked(p->slChara)) continue;
        costume_model& c = m->pModel[side];
        c.set(p->slChara, previewWear(p->slChara), kCOLOURS);
        for (int k = 0; k < kCOLOURS; ++k) c.setColorBuffer(k, kCOLOUR_BYTE[k]);
        // Side 0 starts its motion at frame 0 and side 1 at frame 45, so the two do not move in
        // step.
        item::placePreview(c, side, p->slChara, kMOTION_GAP * static_cast<float>(side));
    }
}

void usrGearcolorLoop::initVelkoraSettings() {
    item::makeSideHandles(kPANEL, kPANEL_TRUNK, apPanel_, pPanelResource_);
    aucCursor_[0] = aucCursor_[1] = 0;
    for (long side = 0; side < item::kSIDES; ++side) {
        H* h = apPanel_[side];
        if (aslState_[side] != item::kCHOOSES || h == nullptr) continue;
        h->play();
        if (tennis::slCountry_ != 0) momentum(h, 51, 1);
        if (side == 1) {
            for (int b : {1, 49, 50}) momentum(h, b, 20);
            momentum(h, 21, 2);
            vk_util::changeCurrentModel(h, 10, -1, 1);
        }
        // These are colours 1 to 3 in drawCursor's numbering (101 + k and 31 + k), put in the
        // unselected state. Colour 0 starts selected, so 101 and 31 are left alone.
        for (int b : {102, 103, 104}) momentum(h, b, 2);
        for (int b : {32, 33, 34}) finishBranch(h, b);
        item::showOtherSide(h, side, aslState_);
    }
    usrMenuLoop* m = item::menu();
    if (m != nullptr && m->ucTop_effect_played_ == 0)
        if (H* top = m->pHandle_[usrMenuLoop::kCARD_TOP]) {
            top->play();
            momentum(top, -1, 0);
        }
}

void usrGearcolorLoop::exec() {
    // While a side is undecided the count drops by one a call from 1800, so 1797 is met on the
    // fourth exec.
    if (slCount_ == kSOUND_FRAME && !item::windowSlid()) item::windowSlide();
    if (costume_model_manager* m = models()) m->execLoad();
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    item::join(aslState_, apPanel_);
    for (long side = 0; side < item::kSIDES; ++side) {
        if (aslState_[side] != item::kCHOOSES || aucDecided_[side] != 0) continue;
        const uint32_t lever = item::lever(side);
        long direction = 0;
        if (lever & item::kUP) {
            // The slot wraps: up from 0 gives 3, down from 3 gives 0. With both lever bits set, up
            // wins.
            aslColor_[side] = aslColor_[side] == 0 ? kCOLOURS - 1 : aslColor_[side] - 1;
            direction = kCURSOR_UP;
        } else if (lever & item::kDOWN) {
            aslColor_[side] = aslColor_[side] == kCOLOURS - 1 ? 0 : aslColor_[side] + 1;
            direction = kCURSOR_DOWN;
        }
        if (direction != 0) {
            aslFrames_[side] = 0;
            if (costume_model* c = preview(side)) c->setColor(aslColor_[side]);
            setCursorPos(direction, side);
            sound::playSe_cursor_select();
        }
        const costume_model* c = preview(side);
        // The button counts from 1769 on, 31 frames after the start at 1800. At 0 the side is
        // decided even when its preview is missing or still loading.
        if (item::decides(side, slCount_, kDECIDE_FROM, c != nullptr && c->isReady())) decide(side);
    }
    if (costume_model_manager* m = models()) m->exec();
    draw();
    // decide sets the counter to 0 and draw raises it to 1 in the same call, so with kEXIT_AFTER
    // at 30 the test passes 30 frames after the last decision, when the counter reads 31.
    if (item::done(aslState_, aucDecided_, aslFrames_, kEXIT_AFTER, false)) {
        item::handOver(item::kGEARCOLOR, ucBoth_ != 0);
        return;
    }
    item::countDown(slCount_, aucDecided_[0] == 0 || aucDecided_[1] == 0);
}

void usrGearcolorLoop::decide(long side) {
    const costume_model* c = preview(side);
    const bool ready = c != nullptr && c->isReady();
    const uint8_t wear = c != nullptr ? c->ucWear : 0;
    if (player* p = item::playerOf(side)) {
        // Without a preview the wear is worked out from the character. Without a ready one the
        // colour is slot 0's byte, 2, whichever slot the lever had reached.
        const uint8_t kind = c != nullptr ? wear : previewWear(p->slChara);
        p->set_gear_default(0, {kind, ready ? c->getColor() : kCOLOUR_BYTE[0]});
        p->set_gear_default(1, {1, 0});
        // init asks for this mark, so the player is not offered the choice again.
        p->setGear_color_finish();
    }
    aucDecided_[side] = 1;
    aslFrames_[side] = 0;
    sound::playSe_ok();
    item::waitPlease(side, aslState_, aucDecided_);
}

void usrGearcolorLoop::draw() {
    if (usrMenuLoop* m = item::menu()) m->setTimer(static_cast<unsigned long>(slCount_));
    for (long side = 0; side < item::kSIDES; ++side) {
        // On the fifteenth draw after a cursor move the selected colour's branch changes to list
        // 1. The counter runs on past 15, so this happens once a move.
        if (++aslCursorFrames_[side] == 15) momentum(apPanel_[side], 31 + aucCursor_[side], 1);
        ++aslFrames_[side];
    }
    if (costume_model_manager* m = models()) m->draw();
}

// The cursor starts at 0 and wraps like aslColor_, so panel and preview show the same slot as long
// as each lever step changes both.
void usrGearcolorLoop::setCursorPos(long direction, long side) {
    if (side < 0 || side >= item::kSIDES) return;
    uint8_t& cursor = aucCursor_[side];
    if (direction == kCURSOR_UP)
        cursor = cursor == 0 ? kCOLOURS - 1 : cursor - 1;
    else if (direction == kCURSOR_DOWN)
        cursor = cursor == kCOLOURS - 1 ? 0 : cursor + 1;
    drawCursor(side);
    aslCursorFrames_[side] = 0;
}

void usrGearcolorLoop::drawCursor(long side) {
    H* h = side >= 0 && side < item::kSIDES ? apPanel_[side] : nullptr;
    if (h == nullptr) return;
    momentum(h, 21, side == 0 ? 1 : 2);
    // All four colours are reset before the selected one is raised; the other way round the loop
    // would end it again. With the cursor at 2, branch 33 starts and 103 gets list 1.
    for (int k = 0; k < kCOLOURS; ++k) {
        finishBranch(h, 31 + k);
        momentum(h, 101 + k, 2);
    }
    startBranch(h, 31 + aucCursor_[side]);
    momentum(h, 101 + aucCursor_[side], 1);
}

void usrGearcolorLoop::finish() {
    releasePanels();
    item::stopWaitPlease();
    if (costume_model_manager* m = models()) m->finish();
    if (usrMenuLoop* m = item::menu())
        if (H* top = m->pHandle_[usrMenuLoop::kCARD_TOP]) momentum(top, 0, 40);
    item::finishWindows();
}

void usrGearcolorLoop::releasePanels() { item::releaseSideHandles(apPanel_, pPanelResource_); }
