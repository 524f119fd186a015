/*
 * Turns the events a match raises into spoken calls, one event at most for each playVoice call.
 * setVoice keeps the pending event as its position in the priority table; playVoice looks the
 * event up again, chooses the cues and clears it. A call of several parts is spread over frames
 * through the sound object's reservations, because the cues of sheets 2 and 5 share one player
 * there. Marks that last until clearGame keep the server's call and the tie-break announcement
 * from being repeated within a game.
 */
#include "game/sound/MatchVoice.h"

#include <algorithm>
#include <iterator>

#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/court/CourtOfficialManager.h"
#include "game/match/Match.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/sound/Sound.h"

// The position decides, not the number: event 8 sits at 10 and beats event 9 at 9, while event 13
// at 1 beats only event 0. Events 4 and 6 have no call of their own, yet still displace those
// before them.
const long matchVoice::kPRIORITY[14] = {0, 13, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11, 12};

namespace {

constexpr long kNO_CALL = -1;
// The score calls of sheet 2 by the server's and the receiver's points.
constexpr long kSCORE[4][4] = {
    {kNO_CALL, 32, 33, 34},
    {35, 38, 36, 37},
    {39, 40, 42, 41},
    {43, 44, 45, kNO_CALL},
};

// The net umpire calls the let when the stage has one.
bool netUmpireOnCourt() {
    return g_pTennis != nullptr && g_pTennis->pOfficialManager_ != nullptr &&
           g_pTennis->pOfficialManager_->hasNetUmpire();
}

bool isTopMode(long mode) {
    return g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr && g_pTennis->pLoopManager_->checkMode(mode);
}

// The attract scene now running; -1 without the attract parent.
long attractScene() {
    const usrAdvLoop* a = usrAdvLoop::root();
    return a != nullptr ? a->getAdvdemo() : -1;
}

// The out call first and the call itself reserved after it, or the call at
// once.
void afterOutForm(sound& s, bool afterOut, unsigned long sheet, unsigned long cue) {
    // Both cues would land on player 0, so the call waits 20 frames and the out call is heard
    // first.
    if (afterOut) {
        s.playSe(5, 134, false, false);
        s.playSe_reserve(sheet, cue, matchVoice::kCALL_OUT_DELAY, false, false);
    } else {
        s.playSe(sheet, cue, false, false);
    }
}

long characterOf(sound& s, long slot) { return s.characterOf(slot); }

}  // namespace

void matchVoice::init() {
    pending_ = kNONE;
    clearGame();
}

void matchVoice::clearGame() {
    std::fill(std::begin(serverCalled_), std::end(serverCalled_), 0);
    pointCall_ = 0;
    tiebreakCalled_ = 0;
}

void matchVoice::setVoice(long event) {
    long index = 0;
    for (long i = 0; i < 14; ++i)
        if (kPRIORITY[i] == event) index = i;
    // kNONE is 14, above every position, so it needs its own test. With event 3 (position 4)
    // pending, event 5 (position 6) replaces it and event 1 (position 2) is dropped.
    if (pending_ == kNONE || index > pending_) pending_ = index;
}

void matchVoice::playVoice(match& m, sound& s) {
    if (pending_ == kNONE) return;
    const long event = kPRIORITY[pending_];
    const bool afterOut = (m.getFlag() & match::kFLAG_OUT) != 0;
    const bool challenge = isTopMode(4);
    // In top mode 4 the events 4 to 9, points included, stay unspoken but are still cleared below.
    if (!(challenge && event >= 4 && event <= 9)) {
        switch (event) {
        case 0:
            if (challenge)
                playVoice_challenge(m);
            else
                playVoice_server(m, s);
            break;
        case 1:
        case 2:
        case 7: s.playSe(5, 133, false, false); break;
        case 3: {
            const bool fault = m.isFault();
            if (netUmpireOnCourt()) {
                s.playSe(5, 135, false, false);
                s.playSe_reserve(2, fault ? 5 : 3, kCALL_LET_DELAY, false, false);
            } else {
                s.playSe(2, fault ? 6 : 4, false, false);
            }
            break;
        }
        case 5: s.playSe(5, 134, false, false); break;
        case 8: afterOutForm(s, afterOut, 2, 47); break;
        case 9:
            if (m.isTiebreak())
                playTiebreakPoint(m, s, afterOut);
            else
                playPoint(m, s, afterOut);
            break;
        case 10:
        case 11: {
            const long p = m.getPoint_player();
            if (p >= 0) s.playVoice_player_game(characterOf(s, p), p, afterOut, kCALL_OUT_DELAY);
            break;
        }
        case 12: {
            const long p = m.getPoint_player();
            if (p >= 0) s.playVoice_player_gamesetmatch(characterOf(s, p), p, afterOut, kCALL_OUT_DELAY);
            break;
        }
        case 13: afterOutForm(s, afterOut, 5, 103); break;
        default: break;
        }
    }
    // Any call raised while speaking (the tie-break announcement of the
    // server call) was spoken with it.
    pending_ = kNONE;
}

void matchVoice::playPoint(match& m, sound& s, bool afterOut) {
    const long sp = m.getPoints(m.getServer());
    const long rp = m.getPoints(m.getReceiver());
    // The table serves while one side has at most 2 points: server 2, receiver 1 gives cue 40.
    // From 3 each onwards isDeuce_on chooses the call instead.
    if (sp <= 2 || rp <= 2) {
        // A point forced past the table (challenge play) is not called.
        if (sp > 3 || rp > 3 || kSCORE[sp][rp] == kNO_CALL) return;
        afterOutForm(s, afterOut, 2, static_cast<unsigned long>(kSCORE[sp][rp]));
        return;
    }
    if (m.isDeuce_on()) {
        const long p = m.getPoint_player();
        if (p >= 0) s.playVoice_player_advantage(characterOf(s, p), p, afterOut, kCALL_OUT_DELAY);
    } else {
        afterOutForm(s, afterOut, 2, 46);
    }
}

void matchVoice::playTiebreakPoint(match& m, sound& s, bool afterOut) {
    const long server = m.getPoint_server(), receiver = m.getPoint_receiver();
    const long sp = m.getPoints(server), rp = m.getPoints(receiver);
    const long h = std::max(sp, rp), l = std::min(sp, rp);
    const long leader = sp >= rp ? server : receiver;
    long at = 0;
    if (afterOut) {
        s.playSe(5, 134, false, false);
        at = kCALL_OUT_DELAY;
    }
    // Past 12 points only an out call is heard. Up to there the higher score uses cues 120 to 132
    // and the lower one 107 to 119, so the ranges never meet.
    if (h > 12) return;
    if (at > 0)
        s.playSe_reserve(5, static_cast<unsigned long>(120 + h), at, false, false);
    else
        s.playSe(5, static_cast<unsigned long>(120 + h), false, false);
    // A score of 5 to 3 gives cue 125 at once, 110 after 30 frames and the leader's name after 60;
    // behind an out call they come at 20, 50 and 80. A level score names nobody.
    s.playSe_reserve(5, static_cast<unsigned long>(107 + l), at + kCALL_TIEBREAK_RECEIVER_POINT_DELAY, false, false);
    if (h != l)
        s.playVoice_player_name_reserve(characterOf(s, leader), leader,
                                        at + kCALL_TIEBREAK_RECEIVER_POINT_DELAY + kCALL_TIEBREAK_LEADER_DELAY);
}

void matchVoice::playVoice_server(match& m, sound& s) {
    // Leaves before any mark is set, so the server's call is still due once these scenes are over.
    if (isTopMode(1) && (attractScene() == usrAdvLoop::kSCENE_HOWTOPLAY || attractScene() == usrAdvLoop::kSCENE_PLAYERINTRO))
        return;
    bool tieBreak = false;
    if (m.isTiebreak() && tiebreakCalled_ == 0) {
        m.setEvent(13);
        tiebreakCalled_ = 1;
        tieBreak = true;
    }
    const long server = m.getServer();
    if (serverCalled_[server & 3] == 0) {
        s.playVoice_player_server(characterOf(s, server), server, tieBreak, kCALL_TIEBREAK_SERVER_DELAY);
        serverCalled_[server & 3] = 1;
    }
    pointCall_ = 0;
}

void matchVoice::playVoice_challenge(match& m) {
    const long server = m.getServer();
    if (serverCalled_[server & 3] == 0) {
        if (g_pTennis != nullptr && g_pTennis->pChMatch_ != nullptr) g_pTennis->pChMatch_->playVoice_challenge();
        serverCalled_[server & 3] = 1;
    }
    pointCall_ = 0;
}
