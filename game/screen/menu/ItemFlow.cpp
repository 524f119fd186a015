/*
 * Helpers that the item screens call from their own init, exec and finish. The game, menu, pad and
 * player objects are looked up afresh on each call, and a missing link gives null, which the
 * callers here test for. Per-side states, decisions and frame counters live in the screen's own
 * arrays: sideState gives the first state, join changes it, and waitPlease, handles and done read
 * it. handOver ends a screen by choosing what runs next.
 */
#include "game/screen/menu/ItemFlow.h"

#include "game/core/MtrLoop.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/effect/StartupFileList.h"
#include "game/effect/VkUtil.h"
#include "game/player/Player.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/screen/menu/CostumeModel.h"
#include "game/sound/Sound.h"
#include "sceneframe/Loader.h"
#include "sceneframe/VkManager.h"

namespace item {

namespace {

constexpr int kLIGHT_MENU = 3;

const pad* padOf(long side) {
    tennis* t = g_pTennis;
    if (t == nullptr || t->pPad_ == nullptr || side < 0 || side >= kSIDES) return nullptr;
    return t->pPad_[side];
}

vs* sides() { return g_pTennis != nullptr ? g_pTennis->pVs_ : nullptr; }

KScene::VkHandle* waitPleaseHandle() {
    usrMenuLoop* m = menu();
    return m != nullptr ? m->pHandle_[usrMenuLoop::kWAIT_PLEASE] : nullptr;
}

CCardYesNoWindowManager* questionWindow() {
    tennis* t = g_pTennis;
    return t != nullptr && t->pCardManager_ != nullptr ? t->pCardManager_->messageWindow() : nullptr;
}

}  // namespace

// The cast gives null when the loop in slot 2 is not the menu, and the helpers that go through
// menu() then do nothing or report nothing.
usrMenuLoop* menu() { return g_pTennis != nullptr ? dynamic_cast<usrMenuLoop*>(g_pTennis->pLoop_[2]) : nullptr; }

costume_model_manager* models() {
    usrMenuLoop* m = menu();
    return m != nullptr ? m->pModelManager_ : nullptr;
}

costume_model* preview(long side) {
    costume_model_manager* m = models();
    // The bound is the manager's own count, not kSIDES, since the array holds ucNum models.
    if (m == nullptr || m->pModel == nullptr || side < 0 || side >= m->ucNum) return nullptr;
    costume_model& c = m->pModel[side];
    return c.slChara >= 0 ? &c : nullptr;
}

// Only character 2 is mirrored, and a side other than 1 takes side 0's place at x -6.0. The motion
// is appended to the model's list, so each call adds one more entry.
void placePreview(costume_model& c, long side, long chara, float startFrame) {
    constexpr long kMOTION = 625;
    constexpr long kMORPH = 94;
    constexpr long kMIRRORED = 2;
    constexpr float kX[kSIDES] = {-6.0f, 15.3f};
    c.bMirror = chara == kMIRRORED ? 1 : 0;
    c.vPos = {kX[side == 1 ? 1 : 0], -11.8f, -50.0f};
    c.bMorph = 1;
    c.setAnimationDirect(kMOTION, startFrame, 1.0f, kMORPH);
}

bool continues(long side) {
    usrMenuLoop* m = menu();
    return m != nullptr && side >= 0 && side < kSIDES && m->aucContinue_[side] != 0;
}

player* playerOf(long side) {
    tennis* t = g_pTennis;
    // A side is not a player index: the slot comes from the versus state and is checked against
    // the player array before use.
    const long slot = vs::getPlno(side);
    if (t == nullptr || t->pPlayer_ == nullptr || slot < 0 || slot >= tennis::kPlayers) return nullptr;
    return t->pPlayer_[slot];
}

bool isPlaying(long side) { return sides() != nullptr && sides()->isGameplaying(side); }
bool bothPlaying() { return sides() != nullptr && sides()->isBoth_seq(); }

long masterSide() {
    const long m = sides() != nullptr ? sides()->getGame_master() : -1;
    // Anything but 1 becomes 0, including the -1 used without a versus object, so the result can
    // index a per-side array directly.
    return m == 1 ? 1 : 0;
}

uint32_t trigger(long side) { return padOf(side) != nullptr ? padOf(side)->getTrigger() : 0; }
uint32_t held(long side) { return padOf(side) != nullptr ? padOf(side)->getHold() : 0; }
// The repeat word makes a held lever keep stepping, where the trigger alone would step once a
// press.
uint32_t lever(long side) { return padOf(side) != nullptr ? padOf(side)->getTrigger() | padOf(side)->getRepeat() : 0; }

void makeSideHandles(int pair, int trunk, KScene::VkHandle* (&handles)[kSIDES], KScene::VkResource*& resource) {
    // Whatever the arguments still hold is released first, so they must be null or valid on entry.
    // Both handles share the one resource; if it or the manager is missing they become null, which
    // the branch helpers accept.
    releaseSideHandles(handles, resource);
    vk_util::createResource(pair, &resource);
    KScene::VkManager* vm = KScene::VkManager::instance_.load();
    for (KScene::VkHandle*& h : handles) h = resource != nullptr && vm != nullptr ? vm->createHandle(resource, trunk) : nullptr;
}

void releaseSideHandles(KScene::VkHandle* (&handles)[kSIDES], KScene::VkResource*& resource) {
    // The handles go before the resource they were created from. The null handle below only fills
    // the argument, so that the second call deals with the resource alone.
    vk_util::destroy(kSIDES, handles);
    KScene::VkHandle* none = nullptr;
    vk_util::destroyVelkoraData(1, &none, &resource);
}

void stopAndHide(KScene::VkHandle* handle) {
    if (handle != nullptr) handle->running = handle->visible = false;
}

void momentum(KScene::VkHandle* handle, int branch, int list) {
    if (handle != nullptr) handle->setCurrentMomentumId(branch, -1, list);
}
void startBranch(KScene::VkHandle* handle, int branch) {
    if (handle != nullptr) handle->startBranch(branch);
}
void finishBranch(KScene::VkHandle* handle, int branch) {
    if (handle != nullptr) handle->finishBranch(branch);
}

void set2DLight(int second) {
    tennis* t = g_pTennis;
    if (t == nullptr || t->pField_ == nullptr) return;
    KScene::Loader* files = KScene::Loader::instance_;
    // Without a loader both textures are passed as null with size 0, and the three vectors are
    // still set.
    const void* first = files != nullptr ? files->getData(g_startup_file_list[kLIGHT_MENU]) : nullptr;
    const void* other = files != nullptr ? files->getData(g_startup_file_list[second]) : nullptr;
    const int firstSize = files != nullptr ? static_cast<int>(files->getSize(g_startup_file_list[kLIGHT_MENU])) : 0;
    const int otherSize = files != nullptr ? static_cast<int>(files->getSize(g_startup_file_list[second])) : 0;
    t->pField_->set2DLight({0.2f, 0.2f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}, first, firstSize, other,
                           otherSize);
}

void startMusic() {
    if (g_pTennis == nullptr || g_pTennis->pSound_ == nullptr) return;
    g_pTennis->pSound_->setBgm_menu();
    g_pTennis->pSound_->startBgm(0);
}

void initWindows() {
    // Clearing the flag lets windowSlide sound once more on the new screen.
    if (usrMenuLoop* m = menu()) m->ucWindow_slide_ = 0;
    if (CCardYesNoWindowManager* w = questionWindow()) w->init();
}

void finishWindows() {
    if (CCardYesNoWindowManager* w = questionWindow()) w->finish();
}

int32_t sideState(long side, bool hasItem) {
    // Not playing comes before having something: a side with an item that does not play is still
    // absent.
    if (!isPlaying(side)) return kABSENT;
    return hasItem ? kCHOOSES : kNOTHING;
}

void showOtherSide(KScene::VkHandle* panel, long side, const int32_t (&states)[kSIDES]) {
    if (panel == nullptr || side < 0 || side >= kSIDES) return;
    // Each case sets both branches, so the page comes out right whichever of the two was running
    // before.
    const int32_t other = states[1 - side];
    if (other == kABSENT) {
        panel->startBranch(49);
        panel->finishBranch(50);
    } else if (other == kNOTHING) {
        panel->finishBranch(49);
        panel->startBranch(50);
    } else {
        panel->finishBranch(49);
        panel->finishBranch(50);
    }
}

bool join(int32_t (&states)[kSIDES], KScene::VkHandle* const (&panels)[kSIDES]) {
    bool joined = false;
    for (long side = 0; side < kSIDES; ++side) {
        // Only an absent side can join, and it becomes kNOTHING at once, so a request that stays
        // pending is not handled again on the next frame.
        if (states[side] != kABSENT || sides() == nullptr || !sides()->isReq_vs_game(side)) continue;
        states[side] = kNOTHING;
        joined = true;
        const long other = 1 - side;
        if (KScene::VkHandle* h = panels[other]) {
            h->finishBranch(49);
            h->startBranch(50);
            // Side 1's panel uses list 20 for this branch, as the gear colour screen sets it up in
            // its init.
            if (other == 1) h->setCurrentMomentumId(50, -1, 20);
        }
    }
    return joined;
}

bool decides(long side, int32_t count, int32_t threshold, bool ready) {
    // ready holds back the button only. With a threshold of 1769, a press at count 1770 is ignored
    // and one at 1769 decides; a count of 0 decides without either.
    return count <= threshold && ((ready && (trigger(side) & kDECIDE) != 0) || count == 0);
}

void waitPlease(long side, const int32_t (&states)[kSIDES], const uint8_t (&decided)[kSIDES]) {
    const long other = 1 - side;
    // The range test on side stands before the array reads, because other is outside the arrays
    // whenever side is.
    if (side < 0 || side >= kSIDES || !bothPlaying() || states[other] != kCHOOSES || decided[other] != 0) return;
    KScene::VkHandle* h = waitPleaseHandle();
    if (h == nullptr) return;
    h->play();
    if (side == 1) h->setCurrentMomentumId(50, -1, 20);
}

void stopWaitPlease() { stopAndHide(waitPleaseHandle()); }

void countDown(int32_t& count, bool undecided) {
    if (undecided && count > 0) --count;
}

void windowSlide() {
    usrMenuLoop* m = menu();
    // The flag works as a latch: calls after the first are silent until initWindows clears it.
    if (m == nullptr || m->ucWindow_slide_ != 0) return;
    sound::playSe_window_slide();
    m->ucWindow_slide_ = 1;
}

bool windowSlid() { return menu() != nullptr && menu()->ucWindow_slide_ != 0; }

int32_t closeFrames(const int32_t (&frames)[kSIDES]) {
    // Where the counters restart at a decision, the smaller one belongs to the side that decided
    // last, so the steps wait for it: 40 and 12 give 12.
    if (bothPlaying()) return frames[0] < frames[1] ? frames[0] : frames[1];
    return frames[masterSide()];
}

bool handles(long side, const int32_t (&states)[kSIDES]) {
    if (bothPlaying()) return states[side] == kCHOOSES;
    return side == masterSide() && states[side] == kCHOOSES;
}

bool done(const int32_t (&states)[kSIDES], const uint8_t (&decided)[kSIDES], const int32_t (&frames)[kSIDES],
          int32_t exitAfter, bool cards) {
    // Only choosing sides can hold the screen. With exitAfter at 30, a decided side still holds it
    // at 30 and lets go at 31.
    for (long side = 0; side < kSIDES; ++side)
        if (states[side] == kCHOOSES && (decided[side] == 0 || frames[side] <= exitAfter)) return false;
    if (!cards) return true;
    tennis* t = g_pTennis;
    // A missing card manager counts as finished, so the screen does not wait for cues that cannot
    // come.
    return t == nullptr || t->pCardManager_ == nullptr || t->pCardManager_->isFinishedCue_unit_slot();
}

bool hasMedal(player* p) { return p != nullptr && p->isNew_medal_card(); }
bool hasGear(player* p) { return p != nullptr && (p->isNew_gear_card() || p->isRenew_gear_card()); }
bool hasPlaystyle(player* p) { return p != nullptr && p->isNew_playstyle(); }

bool anyHas(long screen, bool both) {
    // Any screen other than medal and gear is tested for a play style, so a further item screen
    // needs its own case here.
    bool (*has)(player*) = screen == kMEDAL ? hasMedal : screen == kGEAR ? hasGear : hasPlaystyle;
    if (!both) {
        tennis* t = g_pTennis;
        // This is already a player slot, not a side, so it must not go through playerOf. Without a
        // versus object slot 0 is asked.
        const long slot = sides() != nullptr ? sides()->getGame_master_plno() : 0;
        if (t == nullptr || t->pPlayer_ == nullptr || slot < 0 || slot >= tennis::kPlayers) return false;
        return has(t->pPlayer_[slot]);
    }
    // Side 0 first; the other is asked too only when side 0 has none.
    return has(playerOf(0)) || has(playerOf(1));
}

bool handOverVersus() {
    vs* v = sides();
    if (v == nullptr || !v->isReq_vs_game()) return false;
    v->setStart_vs();
    const backup* b = g_pTennis != nullptr ? g_pTennis->pBackup_ : nullptr;
    // With doubles the versus select leaves the kind of match open. Otherwise, or without backup
    // data, versus is forced first and that screen is skipped.
    if (b != nullptr && b->isDoubles()) {
        setChild(kVERSUS_SELECT);
    } else {
        v->setVs_forced();
        setChild(kCHARACTER_SELECT);
    }
    return true;
}

long nextItem(long after, bool both) {
    // The order of the screens rests on their ascending numbers 6, 7 and 8. After the gear colour
    // screen (5) all three are tried, after medals (6) only gear and play style, and after play
    // style (8) the result is -1.
    for (long screen : {kMEDAL, kGEAR, kPLAYSTYLE})
        if (screen > after && anyHas(screen, both)) return screen;
    return -1;
}

void setChild(long child) {
    usrMenuLoop* m = menu();
    if (m != nullptr && m->getManager() != nullptr) m->getManager()->setMode(child);
}

// Switches the root's loop manager, while setChild switches the menu's own. The numbers are
// separate: 3 is the arcade here but the character select there.
void setTop(long mode) {
    if (g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr) g_pTennis->pLoopManager_->setMode(mode);
}

void handOver(long after, bool both, void (*close)()) {
    // A pending versus request outranks the items, so next becomes -1 and close runs before
    // handOverVersus switches the screen. Without a request, leaving screen 5 with only new gear
    // leads to 7. With nothing left, both playing go to root mode 3 and a single player to child
    // 9.
    const long next = sides() != nullptr && sides()->isReq_vs_game() ? -1 : nextItem(after, both);
    if (next < 0 && close != nullptr) close();
    if (handOverVersus()) return;
    if (next >= 0)
        setChild(next);
    else if (both)
        setTop(kTOP_ARCADE);
    else
        setChild(kARCADE_SELECT);
}

}  // namespace item
