// playerManager: the four players as a group.
#include "game/player/PlayerManager.h"

#include "game/ai/AiLearn.h"
#include "game/ai/PlayerAi.h"
#include "game/cloth/ClothManager.h"
#include "game/core/Credit.h"
#include "game/core/Fade.h"
#include "game/core/MtrLoop.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Field.h"
#include "game/court/Camera.h"
#include "game/data/Backup.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "sceneframe/Scene.h"

namespace {

// Runs the group by passes over the root's slots: most operations go through forEntered, which
// visits entered players in slot order, while those that must also reach empty slots loop over all
// four with at(). A frame is exec, where learner, brains, flag hand-over and players run in that
// order, then draw, which obeys the group's and the player's visibility flags. Entry depends on
// the player count, so set_player writes the count before setting() derives bEntry from it. Cloth,
// hair and shadow switches follow the camera, the stage and the count. Helpers tolerate a missing
// root or member and fall back to a neutral answer.
constexpr long kATTRACT = 1;

// Without a root this gives 0, which callers can't tell from a real game type 0.
long gameType() { return g_pTennis != nullptr ? g_pTennis->getGameType() : 0; }

bool isAttract() {
    return g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr && g_pTennis->pLoopManager_->checkMode(kATTRACT);
}

// The fallback -1 equals none of the stage numbers compared below, so without a field no stage
// rule applies.
long stageNo() { return g_pTennis != nullptr && g_pTennis->pField_ != nullptr ? g_pTennis->pField_->stage : -1; }

const camera* theCamera() { return g_pTennis != nullptr ? g_pTennis->pCamera_ : nullptr; }

hClothManager* clothManager() { return g_pTennis != nullptr ? g_pTennis->pClothManager_ : nullptr; }

void clothReset() {
    if (hClothManager* c = clothManager()) c->reset(-1);
}

// The port is checked before it indexes the pad array. A player with no usable pad reads as no
// buttons pressed, so skip checks simply fail.
uint32_t padTrigger(const player& p) {
    if (p.cPort < 0 || p.cPort > 3 || g_pTennis == nullptr || g_pTennis->pPad_ == nullptr) return 0;
    const pad* d = g_pTennis->pPad_[p.cPort];
    return d != nullptr ? d->getTrigger() : 0;
}

// slPlayer 0 to 3 is a person. The value 4 fails this test and is the one for which exec runs the
// brain.
bool isHuman(const player& p) { return p.slPlayer >= 0 && p.slPlayer <= 3; }

}  // namespace

// The mask wraps any slot number into range, so 5 reaches slot 1 and -1 reaches slot 3. The result
// can still be null, and the player may not be entered, so callers test both where it matters.
player* playerManager::at(long slot) {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr) return nullptr;
    return g_pTennis->pPlayer_[slot & 3];
}

long playerManager::count() { return g_pTennis != nullptr ? g_pTennis->slPlayerNum_ : 0; }

playerManager::~playerManager() { finish(); }

// Null slots and slots with bEntry 0 are passed over. As it returns at once without a root, the
// callbacks may use g_pTennis itself unchecked, but its other members still need their own test.
template <class F>
static void forEntered(F&& f) {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr) return;
    for (long i = 0; i < playerManager::kSLOTS; ++i)
        if (player* p = g_pTennis->pPlayer_[i]; p != nullptr && p->bEntry != 0) f(*p, i);
}

// ---- life cycle and the frame ----

void playerManager::init() {
    forEntered([](player& p, long i) { p.init(i); });
    setPut_all();
    slFrame = 0;
    // The court bounds are copied into the tuning block once here. Without a field the tuning
    // keeps the values it had.
    if (g_pTennis != nullptr && g_pTennis->pField_ != nullptr) {
        const _sSerial::_sVector3d b = g_pTennis->pField_->getBound_per();
        tuning.fBound_per_x = b.x;
        tuning.fBound_per_y = b.y;
    }
}

void playerManager::finish() {
    forEntered([](player& p, long) { p.finish(); });
}

void playerManager::release_for_next() {
    forEntered([](player& p, long) { p.release_for_next(); });
}

void playerManager::exec() {
    if (g_pTennis != nullptr && g_pTennis->pAiLearn_ != nullptr) g_pTennis->pAiLearn_->exec();
    // The brains finish before the next pass, so every computer player decides on positions that
    // no player has yet moved this frame.
    forEntered([](player& p, long) {
        if (p.slPlayer == 4 && p.pAi != nullptr) p.pAi->exec();
    });
    // This is a pass of its own so that every player's old position and flags are settled before
    // the first player acts. Flags raised in ulFlag_next join ulFlag here and the store is
    // emptied, so each request is handed over once. A zero in bRelease_keep drops bRelease in this
    // pass, and the keep then returns to 1.
    forEntered([](player& p, long) {
        p.vPos_old = p.vPos;
        p.ulFlag |= p.ulFlag_next;
        p.ulFlag_next = 0;
        if (p.key.bRelease_keep == 0) p.key.bRelease = 0;
        p.key.bRelease_keep = 1;
    });
    forEntered([](player& p, long) { p.exec(); });
    ++slFrame;
}

void playerManager::draw() {
    // Both gates must be exactly 1: the group's flag here and the player's own below. Clearing
    // bPut_all hides everyone without losing who was shown.
    if (bPut_all != 1) return;
    forEntered([](player& p, long) {
        if (p.bPut == 1) p.draw();
    });
}

void playerManager::reset() {
    // at() is used instead of forEntered because slots not entered must return to their base state
    // too.
    for (long i = 0; i < kSLOTS; ++i)
        if (player* p = at(i)) p->init_base(i);
    set_port();
    setPut_all();
    ucCard_write = 0;
}

void playerManager::set_player(long slot) {
    // The count must be stored first: setting() turns it into bEntry and forEntered then filters
    // by bEntry. With game type 2 it is 4 and slots 0 to 3 are entered; with type 0 it is 2 and
    // only slots 0 and 1 are.
    if (g_pTennis != nullptr) g_pTennis->slPlayerNum_ = gameType() == 2 ? 4 : 2;
    setting();
    forEntered([slot](player& p, long i) {
        // The slot isn't masked here, so a number outside 0 to 3 sets up no player, though
        // set_plno still runs for the entered ones.
        if (i == slot) p.set_player(i);
        p.set_plno(i);
    });
}

void playerManager::setting() {
    for (long i = 0; i < kSLOTS; ++i)
        if (player* p = at(i)) p->bEntry = i < count() ? 1 : 0;
}

void playerManager::set_port() {
    for (long i = 0; i < kSLOTS; ++i)
        if (player* p = at(i)) p->cPort = static_cast<int8_t>(i);
}

void playerManager::move_player_data(long from, long to) {
    player* src = at(from);
    player* dst = at(to);
    if (src == nullptr || dst == nullptr) return;
    const bool doubles = gameType() == 2;
    // A decided mode 1 at the source gives mode 0 at the destination in doubles. Any other decided
    // mode leaves the destination's own mode as it is; the source's mode is not copied.
    if (src->bAc_mode_decided != 0) {
        if (doubles && src->slAc_mode == 1) dst->slAc_mode = 0;
    } else if (doubles) {
        dst->slAc_mode = 0;
    } else {
        dst->slAc_mode = 0;
        dst->bAc_mode_decided = 0;
    }
    // These resets come before the same-slot test, so in doubles they happen even when from and to
    // name one slot.
    if (doubles) {
        dst->resetScore_all();
        dst->resetContinued();
        dst->resetRound_cleared();
    }
    // Needed because src and dst would be the same player, and the init_base below would wipe the
    // data just kept. The masks make 1 and 5 count as equal.
    if ((from & 3) == (to & 3)) return;
    // A person's slPlayer is a slot number and must follow the move: a person going from 0 to 1
    // gets 1. Another value, such as 4, is carried over unchanged.
    dst->slPlayer = isHuman(*src) ? static_cast<int32_t>(to & 3) : src->slPlayer;
    dst->slChara = src->slChara;
    dst->card_data = src->card_data;
    dst->bChartype_decided = src->bChartype_decided;
    // The source is cleared only after its data has been copied. The entry mark is set after
    // init_base, for slot 1 or when four play.
    src->init_base(from);
    if ((from & 3) == 1 || count() == 4) src->bEntry = 1;
}

void playerManager::ready() {
    forEntered([](player& p, long) { p.ready(); });
    setPut_all();
    ucCard_write = 0;
}

bool playerManager::isDoubles() const { return count() == 4; }

// ---- end of play ----

void playerManager::setPlay_end_continue() {
    forEntered([](player& p, long i) {
        if (!p.isPlay_end()) return;
        if (g_pTennis->pVs_ != nullptr) g_pTennis->pVs_->setContinue(vs::getPlayer(i));
        credit* c = g_pTennis->pCredit_;
        if (c == nullptr) return;
        // A cleared game goes to the game-over sequence. Otherwise a continue is prepared for a
        // person in game types 0 and 2 only. The null test above leaves just this player's
        // callback, not the whole pass.
        if (p.isGame_clear())
            c->setGameover_seq();
        else if ((gameType() == 0 || gameType() == 2) && isHuman(p))
            c->setContinue_seq_ready();
    });
}

bool playerManager::isPlay_end() const {
    bool ended = false;
    // Only people count, so a computer opponent whose play has ended doesn't end the group's. One
    // person is enough.
    forEntered([&ended](player& p, long) { ended = ended || (isHuman(p) && p.isPlay_end()); });
    return ended;
}

void playerManager::setGameover() {
    forEntered([](player& p, long i) {
        if (isHuman(p) && g_pTennis->pVs_ != nullptr) g_pTennis->pVs_->setGameover(vs::getPlayer(i));
    });
    // Done once after the pass, whether or not a person was among the players.
    if (g_pTennis != nullptr && g_pTennis->pBackup_ != nullptr)
        g_pTennis->pBackup_->updateBackup_player_common_finish_buf();
}

// ---- input gates and visibility ----

void playerManager::setMove_stop() {
    bMove_all = 0;
    forEntered([](player& p, long) { p.bMove = 0; });
}

void playerManager::setMove_ok() {
    bMove_all = 1;
    forEntered([](player& p, long) { p.bMove = 1; });
}

void playerManager::setPut_nobody() {
    bPut_all = 0;
    // All four slots are cleared, entered or not, whereas setPut_all marks only entered players.
    for (long i = 0; i < kSLOTS; ++i)
        if (player* p = at(i)) p->bPut = 0;
}

void playerManager::setPut_all() {
    bPut_all = 1;
    forEntered([](player& p, long) { p.bPut = 1; });
}

void playerManager::setPut_on(long slot) {
    // The group gate is opened even if the slot turns out empty. After setPut_nobody this shows
    // the one player alone, because the others' bPut is still 0.
    bPut_all = 1;
    player* p = at(slot);
    if (p == nullptr || p->bEntry == 0) return;
    p->bPut = 1;
    cloth(slot, true);
    hair(slot, true);
    sm_reset(slot);
}

void playerManager::setPut_off(long slot) {
    player* p = at(slot);
    if (p != nullptr && p->bEntry != 0) {
        p->bPut = 0;
        cloth(slot, false);
        hair(slot, false);
        sm_down(slot);
    }
    // The resets cover the whole group and run even when the slot is empty. bPut_all is left
    // alone, so the others stay visible.
    clothReset();
    hair_reset_all();
}

void playerManager::putOnly(long slot, long partner) {
    bPut_all = 1;
    for (long i = 0; i < kSLOTS; ++i) {
        player* p = at(i);
        if (p == nullptr) continue;
        // Passing the same slot twice shows one player. With slot 0 and partner 2, slots 0 and 2
        // go on and 1 and 3 go off, losing cloth and hair motion and shadow detail. A slot that
        // isn't entered stays off even when named.
        const bool on = (i == (slot & 3) || i == (partner & 3)) && p->bEntry != 0;
        p->bPut = on ? 1 : 0;
        cloth(i, on);
        hair(i, on);
        if (on)
            sm_reset(i);
        else
            sm_down(i);
    }
    clothReset();
    hair_reset_all();
}

void playerManager::setPut_on_only1(long slot) { putOnly(slot, slot); }

void playerManager::setPut_on_only2(long slot) {
    const player* first = at(slot);
    // The partner comes from the player record; with no player in the slot the call narrows to
    // that slot alone.
    putOnly(slot, first != nullptr ? first->slPartner : slot);
}

void playerManager::setPut_for_camera() {
    const camera* c = theCamera();
    // A split screen has no single target, so everyone gets cloth, hair and full shadows. bPut is
    // not touched, and a running fade is stopped.
    if (c != nullptr && c->isSplit_screen()) {
        cloth_start_all();
        hair_start_all();
        sm_reset_all();
        if (g_pTennis != nullptr && g_pTennis->pFade_ != nullptr) g_pTennis->pFade_->stopFade();
        return;
    }
    const long target = c != nullptr ? c->getTar_pl() : 0;
    if (count() <= 2)
        setPut_on_only1(target);
    else
        setPut_on_only2(target);
}

// Unlike setPut_for_camera, this shows the target alone even when four play.
void playerManager::setPut_for_heatup() {
    const camera* c = theCamera();
    setPut_on_only1(c != nullptr ? c->getTar_pl() : 0);
}

// ---- skip buttons ----

bool playerManager::skipper(const player& p, long kind) const {
    const uint32_t trigger = padTrigger(p);
    const bool shot = (trigger & pad::kSHOT) != 0;
    const bool start = (trigger & pad::kSTART) != 0;
    const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    const long round = m != nullptr ? m->getRound() : 0;
    // Kind 1 takes a shot button but refuses it in certain rounds: in game type 0, round 6 is
    // refused outright and round 4 unless isContinued_pre_boss is true; in type 2 the same holds
    // for rounds 4 and 2. Kind 2 asks for start after a cleared game and a shot otherwise, kind 3
    // asks for start, and other values, such as 0, take a shot.
    switch (kind) {
        case 1:
            if (gameType() == 0 && (round == 6 || (round == 4 && !p.isContinued_pre_boss()))) return false;
            if (gameType() == 2 && (round == 4 || (round == 2 && !p.isContinued_pre_boss()))) return false;
            return shot;
        case 2:
            return p.isGame_clear() ? start : shot;
        case 3:
            return start;
        default:
            return shot;
    }
}

bool playerManager::check_skip_button(long kind) const {
    if (isAttract()) return false;
    bool skip = false;
    forEntered([&](player& p, long) { skip = skip || (isHuman(p) && skipper(p, kind)); });
    return skip;
}

bool playerManager::check_skip_button_winner() const {
    if (isAttract()) return false;
    const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    const bool versus = gameType() == 1 || gameType() == 3;
    // Slot parity is the side. If slot 2 missed, the side is 0 and slots 0 and 2 can't skip in
    // game types 1 and 3. Without a match the value is -1, which equals no side, so nobody is left
    // out.
    const long loserSide = m != nullptr ? (m->getMiss_player() & 1) : -1;
    bool skip = false;
    forEntered([&](player& p, long i) {
        if (!isHuman(p) || (versus && (i & 1) == loserSide)) return;
        skip = skip || skipper(p, 0);
    });
    return skip;
}

// The first entered player who isn't a winner decides the wait, and later ones are ignored.
// Without a card it stays 150; with one it is 240, or 300 when that side's count or either flag is
// set. The arrays are read at index 0 or 1, so each needs two entries.
long playerManager::getCnt_skip_vsend_max(const long* counts, const bool* flags1, const bool* flags2) const {
    const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    long wait = 150;
    bool decided = false;
    forEntered([&](player& p, long i) {
        if (decided || (m != nullptr && m->isWinner(i))) return;
        decided = true;
        if (!p.isUse_card()) return;
        const long s = vs::getPlayer(i) & 1;
        wait = counts[s] != 0 || flags1[s] || flags2[s] ? 300 : 240;
    });
    return wait;
}

// ---- scene environment ----

void playerManager::cloth(long slot, bool on) const {
    // The character exception is applied here, so every caller that asks for cloth on gets it.
    if (hClothManager* c = clothManager()) c->setEnable(on && !isNomove_cloth_player(slot), static_cast<int>(slot & 3));
}

void playerManager::hair(long slot, bool on) const {
    player* p = at(slot);
    if (p == nullptr) return;
    // The else also serves a request to switch on for a character whose hair doesn't move.
    if (on && !isNomove_hair_player(p->slChara))
        p->enableHairDeform();
    else
        p->disableHairDeform();
}

// A higher mip level means a coarser shadow map: 0 is full detail, and the defaults of 2 and 3 are
// reduced.
void playerManager::shadow(long slot, int32_t level) const {
    if (KScene::Scene::instance_ != nullptr) KScene::Scene::instance_->shadowmapMipLevel[slot & 3] = level;
}

bool playerManager::onCameraSide(const player& p) const {
    const camera* c = theCamera();
    const float eye = c != nullptr ? c->vecPos.z : 0.0f;
    // Sides are told by the sign of z. With the eye at -12, a player at -10 is on the camera's
    // side and one at 10 is not. Zero counts as positive, and so does a missing camera.
    return (eye < 0.0f) == (p.vPos.z < 0.0f);
}

void playerManager::setGame_env() {
    const long stage = stageNo();
    const bool quiet = stage == 5 || stage == 7;
    if (tennis::bWide_) {
        // On a wide screen, motion runs off the two quiet stages, for at most two players in play
        // or for any number in attract mode. Four players in a normal wide game therefore get
        // none. On other screens a quiet stage keeps only the camera's side, and other stages use
        // the singles rule.
        if (isAttract() ? !quiet : (count() <= 2 && !quiet)) {
            cloth_start_singles();
            hair_start_singles();
        } else {
            cloth_stop_all();
            hair_stop_all();
        }
    } else if (quiet) {
        cloth_start_server();
        hair_start_server();
    } else {
        cloth_start_singles();
        hair_start_singles();
    }
    sm_down_all();
}

void playerManager::setAll_env() {
    cloth_start_all();
    hair_start_all();
    sm_reset_all();
}

bool playerManager::isAudience_disp() const {
    const camera* c = theCamera();
    const bool doubles = gameType() == 2 || gameType() == 3;
    // The audience is hidden only when every condition holds at once; a missing camera keeps it
    // shown.
    return !(stageNo() == 5 && doubles && tennis::bWide_ && c != nullptr && c->slMode == camera::kMODE_GAME);
}

// Each entered player's cloth (or hair) on where the rule says, off
// elsewhere; then the reset of all.
template <class On>
void playerManager::switchEach(bool clothKind, On on) {
    // The rule gets the player and the slot, and a true answer can still be overruled inside
    // cloth() or hair(). The reset must follow the whole pass, so that it acts on the new
    // switches.
    forEntered([&](player& p, long i) {
        if (clothKind)
            cloth(i, on(p, i));
        else
            hair(i, on(p, i));
    });
    if (clothKind)
        clothReset();
    else
        hair_reset_all();
}

bool playerManager::isTarget(long slot) const {
    const camera* c = theCamera();
    const long first = c != nullptr ? c->getTar_pl() & 3 : 0;
    // The second target is asked for only when four play; otherwise it repeats the first. Without
    // a camera both are slot 0.
    const long second = c != nullptr && count() == 4 ? c->getTar_pl2() & 3 : first;
    return (slot & 3) == first || (slot & 3) == second;
}

void playerManager::cloth_start_all() {
    switchEach(true, [](player&, long) { return true; });
}

void playerManager::cloth_stop_all() {
    switchEach(true, [](player&, long) { return false; });
}

void playerManager::cloth_start_server() {
    switchEach(true, [this](player& p, long) { return onCameraSide(p); });
}

void playerManager::cloth_start(long slot) {
    switchEach(true, [slot](player&, long i) { return i == (slot & 3); });
}

void playerManager::cloth_start_singles() {
    // Up to two players all get cloth. Beyond that only those on the camera's side do, which
    // halves the usual load of four.
    if (count() <= 2)
        cloth_start_all();
    else
        cloth_start_server_side();
}

void playerManager::cloth_for_camera() {
    switchEach(true, [this](player&, long i) { return isTarget(i); });
}

void playerManager::hair_reset_all() {
    forEntered([](player& p, long) { p.resetHairDeform(); });
}

void playerManager::hair_start_all() {
    switchEach(false, [](player&, long) { return true; });
}

void playerManager::hair_stop_all() {
    switchEach(false, [](player&, long) { return false; });
}

void playerManager::hair_start_server() {
    switchEach(false, [this](player& p, long) { return onCameraSide(p); });
}

void playerManager::hair_start(long slot) {
    switchEach(false, [slot](player&, long i) { return i == (slot & 3); });
}

void playerManager::hair_start_singles() {
    if (count() <= 2)
        hair_start_all();
    else
        hair_start_server_side();
}

void playerManager::hair_for_camera() {
    switchEach(false, [this](player&, long i) { return isTarget(i); });
}

bool playerManager::isNomove_cloth_player(long slot) const {
    const player* p = at(slot);
    // All three conditions are needed: character 7, a card in use and a wear colour of 9 or more.
    // An empty slot gives false.
    return p != nullptr && p->slChara == 7 && p->isUse_card() && p->card_data.wear.colour > 8;
}

void playerManager::sm_reset_all() {
    for (long i = 0; i < kSLOTS; ++i) sm_reset(i);
}

void playerManager::sm_reset(long slot) {
    const player* p = at(slot);
    // A slot without an entered player gets the reduced level, as no detail is needed there.
    shadow(slot, p != nullptr && p->bEntry != 0 ? slShadowmap_miplevel_normal_ : slShadowmap_miplevel_down);
}

void playerManager::sm_down_all() {
    for (long i = 0; i < kSLOTS; ++i) sm_down(i);
}

void playerManager::sm_down(long slot) {
    const player* p = at(slot);
    if (p == nullptr || p->bEntry == 0)
        shadow(slot, slShadowmap_miplevel_down);
    else
        shadow(slot, onCameraSide(*p) ? slShadowmap_miplevel_down : slShadowmap_miplevel_far);
}

void playerManager::sm_down_receiver_side() {
    for (long i = 0; i < kSLOTS; ++i) {
        const player* p = at(i);
        if (p == nullptr || p->bEntry == 0)
            shadow(i, slShadowmap_miplevel_down);
        else
            shadow(i, onCameraSide(*p) ? slShadowmap_miplevel_normal_ : slShadowmap_miplevel_far);
    }
}
