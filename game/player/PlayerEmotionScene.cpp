// The scene operations of the reactions: what the entrance, the judge, the
// dead-ball phase, the change of ends, the position change, game-set-match,
// continue and heat-up scenes give each side, and when it starts.
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"

namespace {

// Null until the game object and its match exist, so each caller below tests the result before
// using it.
const match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }

void stopBallMotion() {
    if (g_pTennis != nullptr && g_pTennis->pFirstBall_ != nullptr) g_pTennis->pFirstBall_->stopMotion();
}

}  // namespace

void playerManager::resetEmotion_level() {
    for (long i = 0; i < kSLOTS; ++i)
        if (player* p = at(i); p != nullptr && p->bEntry == 1) p->resetEmotion_level();
}

void playerManager::calcEmotion_level() {
    for (long i = 0; i < kSLOTS; ++i)
        if (player* p = at(i); p != nullptr && p->bEntry == 1) p->calcEmotion_level();
}

void playerManager::startEmoMotion() {
    for (long i = 0; i < kSLOTS; ++i)
        if (player* p = at(i); p != nullptr && p->bEntry == 1) p->startEmoMotion();
}

// With afterPoint set, a reaction is chosen for each entered player at once. Without it only the
// batch state is cleared, and setEmoMotion_for_pass later searches slot by slot. Neither path
// starts a motion, so startEmoMotion has to follow the first one.
void playerManager::setEmoMotion(bool afterPoint) {
    if (afterPoint)
        searchPointMotion();
    else
        initSearchPointMotionConnect();
}

void playerManager::setEndingMotion() {
    for (long i = 0; i < kSLOTS; ++i)
        if (player* p = at(i); p != nullptr && p->bEntry == 1) p->setEndingMotion();
}

// Each side in turn: p in slot s, its partner q in slot s + 2 when entered.
template <class F>
void playerManager::eachSide(F f) {
    // Slots 0 and 1 lead the two sides. A side whose lead is not entered is skipped whole, even if
    // its partner is entered, and f gets a null q when there is no partner.
    for (long s = 0; s < 2; ++s) {
        player* p = at(s);
        if (p == nullptr || p->bEntry != 1) continue;
        player* q = at(s + 2);
        f(s, p, q != nullptr && q->bEntry == 1 ? q : nullptr);
    }
}

// Both members share one record, which for a pair row holds a motion for each of them. A null q is
// fine because giveEmotion returns on null.
void playerManager::giveSide(player* p, player* q, const tnsEmotionData* r) {
    giveEmotion(p, r);
    giveEmotion(q, r);
}

void playerManager::setEntranceMotion(long kind) {
    initSearchEmotion();
    stopBallMotion();
    const bool doubles = isDoubles();
    const match* m = theMatch();
    // Without a pVs_ the value -1 matches no slot, so neither side counts as the master's: kinds 1
    // and 2 then serve no side, kinds 3 and 4 serve both.
    const long master = g_pTennis != nullptr && g_pTennis->pVs_ != nullptr ? g_pTennis->pVs_->getGame_master_plno() : -1;
    eachSide([&](long s, player* p, player* q) {
        const bool masterSide = master == s || master == s + 2;
        long level = 0;
        if (kind == 0) {
            setPut_on(s);
            setPut_on(s + 2);
            // Level 0 goes to the server's side and 1 to the other. Only the lowest bit is
            // compared, so with server 2 the player in slot 0 is on the serving side. Without a
            // match both sides get 0.
            level = m != nullptr && (p->slPlno & 1) != (m->getServer() & 1) ? 1 : 0;
        } else if (kind == 1 || kind == 2 || kind == 3 || kind == 4) {
            // Only the game master's side (1, 2) or only the other (3, 4).
            if (masterSide != (kind <= 2)) return;
            // The return above leaves only this side's turn, and eachSide goes on with the other
            // one.
            level = kind <= 2 ? 2 : 3;
            setPut_on_only2(s);
        }
        giveSide(p, q, searchEmotion(p, tnsEmotionData::kCAT_ENTRANCE, level, level, doubles, false));
        p->resetAngle(false);
        if (q != nullptr) q->resetAngle(false);
    });
    // Starts every entered player, also one on a side skipped above. Such a player still has the
    // pEmotion it had before, since initSearchEmotion does not clear it.
    startEmoMotion();
}

void playerManager::setPositionChangeMotion() {
    initSearchEmotion();
    stopBallMotion();
    const bool doubles = isDoubles();
    eachSide([&](long, player* p, player* q) {
        // Singles draw from levels 1 and 2 of the point-won rows, doubles from the pair rows of
        // level 1 alone.
        giveSide(p, q, searchEmotion(p, tnsEmotionData::kCAT_POINT_WON, 1, doubles ? 1 : 2, doubles, false));
    });
    startEmoMotion();
}

void playerManager::setChangeendMotion() {
    const match* m = theMatch();
    // Players change ends without a rest after the first game and during a tiebreak: 1-0 sums to 1
    // and gives no rest, 2-1 sums to 3 and gives one. A missing match counts as 1.
    const long games = m != nullptr ? m->getGames(0) + m->getGames(1) : 1;
    const bool noRest = games == 1 || (m != nullptr && m->isTiebreak());
    if (noRest) {
        if (isDoubles())
            searchChangeendNonRestD();
        else
            searchChangeendNonRestS();
    } else if (isDoubles()) {
        searchChangeendRestD();
    } else {
        searchChangeendRestS();
    }
    // No initSearchEmotion or stopBallMotion is needed here, as each of the four searches begins
    // with both.
    startEmoMotion();
}

void playerManager::setGamesetmatchMotion() {
    initSearchEmotion();
    stopBallMotion();
    const bool doubles = isDoubles();
    const match* m = theMatch();
    const long winner = m != nullptr ? m->getPoint_player() : 0;
    eachSide([&](long s, player* p, player* q) {
        // The lowest bit turns a slot into its side, so winner 2 means side 0. Without a match
        // side 0 is taken as the winner.
        const tnsEmotionData* r = (winner & 1) == s
                                      ? searchEmotion(p, tnsEmotionData::kCAT_MATCH_WON, 0, 0, doubles, false)
                                      : searchEmotion(p, tnsEmotionData::kCAT_POINT_LOST, 1, 1, doubles, false);
        giveSide(p, q, r);
    });
    startEmoMotion();
}

void playerManager::setContinueMotion(bool level1) {
    initSearchEmotion();
    stopBallMotion();
    const bool doubles = isDoubles();
    // The same number is used as lowest and highest level. The table has one single and one pair
    // row per level here, so the level alone settles the motion.
    const long n = level1 ? 1 : 0;
    eachSide([&](long, player* p, player* q) {
        giveSide(p, q, searchEmotion(p, tnsEmotionData::kCAT_CONTINUE, n, n, doubles, false));
    });
    startEmoMotion();
}

void playerManager::setHeatupMotion() {
    const match* m = theMatch();
    if (m == nullptr) return;
    // Server and receiver get separate single motions, in doubles too. Each is started on its own,
    // so the other players' motions are not restarted.
    for (long i = 0; i < kSLOTS; ++i) {
        player* p = at(i);
        if (p == nullptr || p->bEntry != 1) continue;
        long category = -1;
        if (i == m->getServer()) category = tnsEmotionData::kCAT_HEATUP_SERVER;
        else if (i == m->getReceiver()) category = tnsEmotionData::kCAT_HEATUP_RECEIVER;
        if (category < 0) continue;
        giveEmotion(p, searchEmotion(p, category, 0, 0, false, false));
        p->startEmoMotion();
    }
}

void playerManager::setEmoMotion_for_pass() {
    const match* m = theMatch();
    for (long i = 0; i < kSLOTS; ++i) {
        player* p = at(i);
        // A decided slot is passed over until initSearchEmotion clears its flag, so this method
        // can be called repeatedly while players are still waiting.
        if (p == nullptr || p->bEntry != 1 || abConnectDecided[i] != 0) continue;
        if (!((m != nullptr && m->isHit_after_point()) || p->isNo_input())) continue;
        searchPointMotionConnect(i);
        // When the search finds nothing the slot stays undecided, and the next call tries again.
        if (p->pEmotion == nullptr) continue;
        p->startEmoMotion();
        abConnectDecided[i] = 1;
        p->bMove = 0;
    }
}
