/*
 * Runs a small state machine for each of the two sides and decides which one is master and which
 * is challenger. reqStart_game files a request, setStart_game or setStart_vs accepts it, and the
 * stop, continue and game over setters move the side on. exec settles what is left: it turns a
 * stranded versus request into a normal start, ends game over states, clears the roles once both
 * sides are idle and advances the play times. The helpers at the top return null or 0 while there
 * is no game object, so callers test what they get.
 */
#include "game/core/Vs.h"

#include "game/ai/AiLearn.h"
#include "game/core/Credit.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"

namespace {

backup* store() { return g_pTennis != nullptr ? g_pTennis->pBackup_ : nullptr; }
credit* coins() { return g_pTennis != nullptr ? g_pTennis->pCredit_ : nullptr; }
playerManager* players() { return g_pTennis != nullptr ? g_pTennis->pPlayerManager_ : nullptr; }
ai_learn* learner() { return g_pTennis != nullptr ? g_pTennis->pAiLearn_ : nullptr; }
long gameType() { return g_pTennis != nullptr ? g_pTennis->getGameType() : 0; }

void resetSequences() {
    if (credit* c = coins()) {
        c->resetContinue_seq();
        c->resetGameover_seq();
    }
}

}  // namespace

// The state array must exist before init, which writes both entries through reset.
vs::vs() : pslState_(new long[2]{kIDLE, kIDLE}) { init(); }

vs::~vs() {
    finish();
    delete[] pslState_;
}

// With both sides idle after the second reset, checkGame_master has also cleared master and
// challenger.
void vs::init() {
    reset(0);
    reset(1);
    ucReq_start_ = ucReq_vs_ = 0;
    slCounter_ = 0;
}

// The slot depends on the current game type, so it can change for the same side: side 1 is slot 2
// in type 2 and slot 1 otherwise.
long vs::getPlno(long side) {
    if (side == 0) return 0;
    return gameType() == 2 ? 2 : 1;
}

bool vs::isVs_stop() const {
    if (master == -1) return true;
    const long s = state(master);
    return s == kIDLE || s == kVS_STOP || s == kCONTINUE || s == kGAMEOVER;
}

void vs::reqStart_game(long side) {
    if (side != 0 && side != 1) return;
    if (state(side) == kREQ_START || state(side) == kGAMEOVER) return;
    // The asking side's own state counts here too. A lone side in its continue therefore files a
    // versus request, and exec turns it into a game start if it is still pending.
    if (state(0) != kIDLE || state(1) != kIDLE) {
        challenger = side;
        ucReq_vs_ = 1;
        setState(side, kREQ_START);
        return;
    }
    master = side;
    challenger = -1;
    ucReq_start_ = 1;
    ucReq_vs_ = 0;
    setState(side, kREQ_START);
}

void vs::setStart_game() {
    ucReq_start_ = 0;
    setState(master, kPLAYING);
    if (credit* c = coins()) c->execGame(master);
    if (backup* b = store()) {
        b->startTotal_play_time();
        if (master >= 0) b->startPlay_time(static_cast<int32_t>(master));
        b->startAi_play_time();
    }
    if (playerManager* p = players()) {
        p->reset();
        p->set_player(getPlno(master));
    }
    if (ai_learn* a = learner()) a->initPerCredit(getPlno(master));
}

void vs::setStart_vs() {
    ucReq_vs_ = 0;
    setState(challenger, kPLAYING);
    if (credit* c = coins()) c->execGame(challenger);
    if (backup* b = store(); b != nullptr && challenger >= 0) b->startPlay_time(static_cast<int32_t>(challenger));
}

void vs::setVs_forced() {
    // The old slot must be read before the game type changes, because getPlno depends on it. A
    // side 1 master coming from doubles moves from slot 2 to slot 1; a side 0 master stays in slot
    // 0.
    const long before = getPlno(master);
    if (g_pTennis != nullptr) g_pTennis->setGameType(1);
    if (backup* b = store()) b->addVs_mode_play_count_buf();
    if (playerManager* p = players()) {
        p->move_player_data(before, getPlno(master));
        p->set_player(getPlno(challenger));
    }
    if (ai_learn* a = learner()) a->initPerCredit(getPlno(challenger));
}

void vs::restart() {
    setState(master, kPLAYING);
    resetSequences();
}

void vs::setVs_stop(long side) { setState(side, kVS_STOP); }

void vs::setContinue(long side) {
    // A computer-controlled slot has no continue.
    const long plno = getPlno(side);
    if (g_pTennis != nullptr && g_pTennis->pPlayer_ != nullptr && plno >= 0 && plno < tennis::kPlayers &&
        g_pTennis->pPlayer_[plno]->slPlayer == 4)
        return;
    setState(side, kCONTINUE);
}

void vs::setGameover() {
    for (long side : {0L, 1L}) {
        // reset drops the side as master before game over is marked. The challenger may stay set
        // until exec has turned both sides idle.
        reset(side);
        setState(side, kGAMEOVER);
    }
    resetSequences();
}

void vs::setGameover(long side) {
    reset(side);
    setState(side, kGAMEOVER);
    if (backup* b = store(); b != nullptr && (side == 0 || side == 1)) {
        b->updateBackup_player_buf(static_cast<int32_t>(side));
        b->updateBackup_player_common_every_buf();
        b->setPlay_time(static_cast<int32_t>(side));
    }
    resetSequences();
}

// Side -1 changes no state and just runs the check for two idle sides.
void vs::reset(long side) {
    if (side != -1) {
        setState(side, kIDLE);
        if (side == master) master = -1;
    }
    checkGame_master();
}

void vs::checkGame_master() {
    if (state(0) == kIDLE && state(1) == kIDLE) {
        master = -1;
        challenger = -1;
    }
}

long vs::changeGame_master(long side) {
    const long old = master;
    // getPlayer maps every side but 0 to 1, so this cannot set the master to -1.
    const long player = getPlayer(side);
    if (player != master) master = player;
    return old;
}

void vs::exec() {
    if (ucReq_vs_ != 0 && challenger != -1) {
        bool othersIdle = true;
        for (long side : {0L, 1L})
            if (side != challenger && state(side) != kIDLE) othersIdle = false;
        // The side must go back to idle first, since reqStart_game turns away a side that is
        // already asking. With both sides idle it then becomes master and the versus request is
        // cleared.
        if (othersIdle) {
            // The master has left: the challenger starts a game of its own.
            setState(challenger, kIDLE);
            reqStart_game(challenger);
        }
    }
    // Game over lasts until the next exec at most. Clearing it before checkGame_master lets the
    // roles go in the same call.
    for (long side : {0L, 1L})
        if (state(side) == kGAMEOVER) setState(side, kIDLE);
    checkGame_master();
    updatePlaytime();
    ++slCounter_;
}

void vs::updatePlaytime() {
    backup* b = store();
    if (b == nullptr) return;
    bool any = false;
    for (long side : {0L, 1L}) {
        if (!isGameplaying(side)) continue;
        b->updatePlay_time(static_cast<int32_t>(side));
        any = true;
    }
    // The total and the per-mode time advance once per call, however many sides play, and not at
    // all when none does.
    if (!any) return;
    b->updateTotal_play_time();
    switch (gameType()) {
    case 0:
        if (master >= 0) b->updateAi_play_time(static_cast<int32_t>(master));
        break;
    case 1:
    case 3: b->updateVs_play_time(); break;
    case 2: b->updateDoubles_play_time(); break;
    default: break;
    }
}
