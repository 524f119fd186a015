// The rules and the score of the match: settings, the point cycle, the
// judgement of ball 0's events, events, heat-up, time and the court.
#include "game/match/Match.h"

#include <cmath>
#include <cstdlib>

#include "game/ai/AiLearn.h"
#include "game/core/Vs.h"
#include "game/core/RandGen.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/hud/Hud.h"
#include "game/data/Backup.h"
#include "game/match/MatchPeers.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/sound/Sound.h"

using namespace matchPeers;

namespace {

// The points are 8-bit counters. When one passes 200, both sides lose 50, which keeps the lead:
// 201 to 200 becomes 151 to 150.
constexpr uint32_t kPOINTS_MAX = 200;
constexpr uint32_t kPOINTS_DROP = 50;
// The crowd's groan at a fault.
constexpr unsigned long kSHEET_FAULT = 8;
constexpr unsigned long kCUE_FAULT = 21;

void playSe(unsigned long sheet, unsigned long cue) {
    if (sound* s = soundOf()) s->playSe(sheet, cue, false, false);
}

// Type 1 is singles versus and type 3 doubles versus. Tie-breaks and win and loss records apply to
// these two only.
bool isVersusType(long type) { return type == 1 || type == 3; }

}  // namespace

// A formation is chosen at construction because getServer and getReceiver read the current row,
// and they can be asked before init.
match::match() {
    pRandGen_ = new RandGen(7);
    setFormation();
}

match::~match() {
    finish();
    finishRandgen();
}

player* match::playerAt(long slot) { return matchPeers::playerAt(slot); }

// Slots 0 and 2 form side 0, slots 1 and 3 side 1, so a partner is two slots away: slot 3 gives 5
// & 3 = 1.
long match::partnerOf(long slot) { return (slot + 2) & 3; }

// ---- settings ----

void match::clearScore() {
    for (int i = 0; i < 2; ++i) aucSets_[i] = aucGames_[i] = aucGames_buf_[i] = aucPoints_[i] = 0;
    slDeuce_num_ = 0;
}

// Resets the match and then rebuilds its rules from the operator's settings. The score and flags
// are cleared first because setGames may raise the tie-break flag, which a later clear would lose.
void match::init() {
    clearScore();
    ulGame_time_ = 0;
    ucStatus_ = kSTATUS_READY;
    ulFlag_ = 0;
    ulEvent_ = 0;
    slJudge_timer_ = 0;
    ucPrev_hitter_ = 0;
    scPoint_player_ = 0;
    scMiss_player_ = 0;
    slHeatup_type_ = 0;
    slHeatup_margin_ = 0;
    ucHeatup_server_ = ucHeatup_receiver_ = 0;
    ucMatch_decided_ = 0;
    voice_.init();
    scLast_point_player_ = -1;
    ucPoint_server_ = 0;
    ucPoint_receiver_ = 1;
    ucLet_ = 0;
    setDifficulty();
    // Zeroing the whole word also forgets end and server swaps left from the last match. It must
    // come before setGames, which writes the rule bits into it.
    ulSetting_ = 0;

    long games = 0;
    if (backup* b = backupOf()) {
        switch (gameType()) {
        case 1: games = b->getMatch_vs(); break;
        case 2:
        case 3: games = b->getMatch_doubles(); break;
        default: games = b->getMatch_cpu(); break;
        }
    }
    setGames(playersOnCourt(), games);
    decideFirstServer();
    decideSides();
    // setGames has already set a formation, but before the first server and the sides were
    // decided, so it is set again here.
    setFormation();
}

// Without backup data the previous difficulty stays.
void match::setDifficulty() {
    if (backup* b = backupOf()) slDifficulty_ = b->getDifficulty();
}

// Turns the number of players and games and the stored deuce and tie-break options into rule bits
// and limits. It always sets up a one-set match.
void match::setGames(long players, long games) {
    ucSets_ = 1;
    ucGames_set_ = ucGames_set_org_ = static_cast<uint8_t>(games);
    if (g_pTennis != nullptr) g_pTennis->slPlayerNum_ = players;

    const backup* b = backupOf();
    // Options 0 to 5 allow a limited number of deuces, from 4 for option 0 to 29 for option 5.
    // Option 6 has no limit, stored as -1. Other values, including the 7 used without backup data,
    // turn deuce off, so 4-3 wins a game.
    const long deuce = b != nullptr ? b->getDeuce() : 7;
    ulSetting_ &= ~kSET_DEUCE;
    if (deuce >= 0 && deuce <= 5) {
        ulSetting_ |= kSET_DEUCE;
        slDeuce_limit_ = static_cast<int32_t>(4 + 5 * deuce);
    } else if (deuce == 6) {
        ulSetting_ |= kSET_DEUCE;
        slDeuce_limit_ = -1;
    }

    const long tiebreak = b != nullptr ? b->getTiebreak() : 0;
    const bool versus = isVersusType(gameType());
    if ((tiebreak == 1 || tiebreak == 2) && versus) ulSetting_ |= kSET_TIEBREAK;
    else ulSetting_ &= ~kSET_TIEBREAK;

    if (players == 2) ulSetting_ = (ulSetting_ | kSET_SINGLES) & ~kSET_DOUBLES;
    else ulSetting_ = (ulSetting_ | kSET_DOUBLES) & ~kSET_SINGLES;

    // Option 2 plays the match as a single tie-break, so the flag is raised at once. With option 1
    // a one-game set is stretched to two games while the original count stays 1: 2-0 wins the set,
    // and 1-1 makes calcSet start the tie-break.
    if (tiebreak == 2 && versus) {
        ulFlag_ |= kFLAG_TIEBREAK;
        ucGames_set_ = ucGames_set_org_ = 1;
    } else if (isTiebreak_on() && ucGames_set_ == 1) {
        ucGames_set_ = 2;
    }
    setFormation();
}

// True after 6, 12, 18 points and so on. The zero test keeps the start of the tie-break from
// counting as a change.
bool match::isTiebreak_changeend() const {
    if (!isTiebreak()) return false;
    const long sum = aucPoints_[0] + aucPoints_[1];
    return sum != 0 && sum % 6 == 0;
}

// ---- score ----

bool match::isWinner(long side) const { return aucSets_[side & 1] >= ucSets_ / 2 + 1; }

// Sides repeat every two slots, so the answer is 0 or 1. It is also 0 while nobody has won; use
// isMatch to tell the two apart.
long match::getWinner() const {
    for (long i = 0; i < playersOnCourt(); ++i)
        if (isWinner(i)) return i;
    return 0;
}

// Before the match is decided this returns 0, the same as getWinner.
long match::getLoser() const {
    for (long i = 0; i < playersOnCourt(); ++i)
        if (!isWinner(i)) return i;
    return 1;
}

// getGames reads this copy, which initSet leaves alone, so the final games of a set can still be
// shown after the live counters return to zero.
void match::copyGames_to_buf() {
    aucGames_buf_[0] = aucGames_[0];
    aucGames_buf_[1] = aucGames_[1];
}

// Scores the point for scPoint_player_, then lets calcGame and calcSet carry it upward. The status
// guard stops a decided point from being scored twice.
void match::calcPoint() {
    if (ucStatus_ == kSTATUS_JUDGE || ucStatus_ == kSTATUS_DEMO) return;
    const long pointSlot = scPoint_player_ & 3;
    const long pointSide = pointSlot & 1;
    const long missSide = scMiss_player_ & 1;
    const bool doubles = playersOnCourt() > 2;

    // Compared before the increment: going from 1-2 to 2-2 counts as a point won from behind.
    if (aucPoints_[pointSide] < aucPoints_[missSide]) {
        playerAt(pointSlot)->addReversal_point();
        if (doubles) playerAt(partnerOf(pointSlot))->addReversal_point();
    }
    if (++aucPoints_[pointSide] > kPOINTS_MAX) {
        aucPoints_[0] = static_cast<uint8_t>(aucPoints_[0] - kPOINTS_DROP);
        aucPoints_[1] = static_cast<uint8_t>(aucPoints_[1] - kPOINTS_DROP);
    }
    playerAt(pointSlot)->addCard_point();

    // In challenge play other than type 66 the mission judges the point, and the event, deuce and
    // game steps below are skipped. Four of the types listed do nothing here.
    ch_match* ch = isChallengePlay() ? challenge() : nullptr;
    if (ch != nullptr && ch->getType() != 66) {
        switch (ch->getType()) {
        case 16:
        case 20:
        case 40:
        case 41: break;
        case 30:
        case 32:
        case 34:
        case 44:
        case 47:
        case 59:
        case 60:
        case 61:
            // While the judge's end countdown runs it has judged the point.
            if (ch->getEnd_counter() <= 0) ch->calcSuccess_point();
            break;
        default: ch->calcSuccess_point(); break;
        }
    } else {
        setEvent(kEVENT_POINT);
        // Deuce begins at 3-3 and is counted again at 4-4, 5-5 and so on. The flag then stays up
        // until initGame, through advantage points as well.
        if (!isTiebreak() && isDeuce_on() && aucPoints_[0] == aucPoints_[1] && aucPoints_[0] > 2) {
            ulFlag_ |= kFLAG_DEUCE;
            setEvent(kEVENT_DEUCE);
            if (slDeuce_num_ != -1) ++slDeuce_num_;
            if (playerManager* pm = players()) pm->setScore_deuce();
        }
        if ((ball0().ucHitter_ & 3) == pointSlot && (ball0().ucSmash_ & 1) != 0)
            playerAt(pointSlot)->addScore_smash_point();
        // The other side's slot 0 or 1 is charged: a point by slot 3 goes to slot 0, one by slot 2
        // to slot 1.
        if (gameType() == 0 || gameType() == 2) playerAt((pointSlot + 1) & 1)->addScore_taken_points();
        if (replay* r = theReplay()) r->calcReplay_point();
        calcGame();
    }

    // Saved before changeFormation, which may move the serve, so getPoint_server still names the
    // server of the point just played.
    ucPoint_server_ = static_cast<uint8_t>(getServer());
    ucPoint_receiver_ = static_cast<uint8_t>(getReceiver());
    changeFormation();
    // This follows changeFormation because it weighs the score from the view of the coming point's
    // server.
    calcHeatup();
    ucLet_ = 0;
}

// Decides whether the point just scored ends the game, under one of four rules: tie-break, no
// deuce yet, deuce limit reached, or a two-point lead. If it does, the game is counted and calcSet
// looks at the set.
void match::calcGame() {
    long winner = -1;
    const long p0 = aucPoints_[0];
    const long p1 = aucPoints_[1];
    if (isTiebreak()) {
        // A tie-break needs seven points and a lead of two: 7-5 and 8-6 win, 7-6 plays on.
        if (std::labs(p0 - p1) >= 2) {
            if (p0 > p1 && p0 >= 7) winner = 0;
            else if (p1 > p0 && p1 >= 7) winner = 1;
        }
    } else if ((ulFlag_ & kFLAG_DEUCE) == 0) {
        if (p0 == 4) winner = 0;
        if (p1 == 4) winner = 1;
    } else if (isDeuce_limit_on() && slDeuce_num_ >= slDeuce_limit_) {
        // Once the limit is reached the next point decides. With a limit of 4 the fourth deuce is
        // 6-6, where neither side leads, and 7-6 then wins.
        if (p0 > p1) winner = 0;
        else if (p1 > p0) winner = 1;
    } else {
        if (p0 - p1 == 2) winner = 0;
        else if (p1 - p0 == 2) winner = 1;
    }
    if (winner < 0) return;

    const long pointSlot = scPoint_player_ & 3;
    ++aucGames_[winner];
    copyGames_to_buf();
    setEvent(kEVENT_GAME);
    playerAt(pointSlot)->addSwing_getgame();
    if (gameType() == 2) playerAt(partnerOf(pointSlot))->addSwing_getgame();
    // The loser's points are read here because initGame, a few lines down, clears them.
    if (isVersusType(gameType()) && aucPoints_[winner ^ 1] == 0) playerAt(pointSlot)->addVs_lovegame();
    if (playerManager* pm = players()) {
        pm->calcScore_smash();
        pm->calcScore_max_serve();
    }
    // initGame clears the deuce flag but not the tie-break flag, which calcSet still needs to see
    // that a tie-break has just ended.
    initGame();
    calcSet();
    if (isChallengePlay())
        if (ch_match* ch = challenge()) ch->calcSuccess_point();
}

void match::initGame() {
    aucPoints_[0] = aucPoints_[1] = 0;
    slDeuce_num_ = 0;
    ulFlag_ &= ~kFLAG_DEUCE;
    voice_.clearGame();
    ucHeatup_server_ = ucHeatup_receiver_ = 0;
}

// Raises the change-end flag rather than swapping at once; the swap happens in the next ready.
void match::initSet() {
    aucGames_[0] = aucGames_[1] = 0;
    ucHeatup_server_ = ucHeatup_receiver_ = 0;
    ulFlag_ &= ~kFLAG_TIEBREAK;
    ulFlag_ |= kFLAG_CHANGE_END;
}

// Decides whether the game just won ends the set and then the match. A tie-break goes straight to
// the side that won the point; otherwise the game counts are compared with ucGames_set_.
void match::calcSet() {
    long winner = -1;
    const long pointSlot = scPoint_player_ & 3;
    if (isTiebreak()) {
        winner = pointSlot & 1;
    } else {
        if (isTiebreak_on()) {
            const long g = aucGames_[0];
            // One game short of the chosen number on both sides, the target rises by one. With 6
            // chosen, 5-5 makes it 7: 7-5 wins the set and 6-6 starts the tie-break.
            if (g == aucGames_[1] && g == ucGames_set_org_ - 1) {
                if (ucGames_set_ == ucGames_set_org_) ++ucGames_set_;
                return;
            }
            if (g == aucGames_[1] && g == ucGames_set_org_) {
                ulFlag_ |= kFLAG_TIEBREAK;
                if (g & 1) ulSetting_ ^= kSET_END_SWAP | kSET_SERVER_SWAP;
                return;
            }
        }
        if (aucGames_[0] >= ucGames_set_) winner = 0;
        else if (aucGames_[1] >= ucGames_set_) winner = 1;
    }
    if (winner < 0) return;

    ++aucSets_[winner];
    setEvent(kEVENT_SET);
    initSet();
    // A match needs more than half the sets: 1 of 1, or 2 of 3.
    if (aucSets_[winner] < ucSets_ / 2 + 1) return;

    setEvent(kEVENT_MATCH);
    const long type = gameType();
    player* point = playerAt(pointSlot);
    const long missSlot = scMiss_player_ & 3;
    if (type == 0) {
        if (point->getAc_mode() == 0) {
            point->addSingles_stage();
            point->addSingles_com();
            if (slRound_ == 4) point->addSingles_clear();
        }
    } else if (isVersusType(type)) {
        backup* b = backupOf();
        // The winner's side is compared with the slot's side, so partners get the same record.
        // Slots whose slPlayer is 4 are left out.
        for (long slot = 0; slot < playersOnCourt() && slot < 4; ++slot) {
            player* p = playerAt(slot);
            if (p->slPlayer == 4 || b == nullptr) continue;
            const int32_t side = static_cast<int32_t>(vs::getPlayer(slot));
            const int32_t chara = static_cast<int32_t>(p->slChara);
            if ((slot & 1) == winner) b->addVs_win_player_buf(side, chara);
            else b->addVs_lose_player_buf(side, chara);
        }
        if (playerManager* pm = players()) pm->addVs_num();
        point->addVs_win();
        playerAt(missSlot)->addVs_lose();
        // Doubles versus: the partners share the result.
        if (type == 3) {
            playerAt(partnerOf(pointSlot))->addVs_win();
            playerAt(partnerOf(missSlot))->addVs_lose();
        }
    }
    if (type == 2) {
        point->addDoubles_com();
        playerAt(partnerOf(pointSlot))->addDoubles_com();
    }
}

// Rates the coming point: 1 and 2 are a game point for server and receiver, 3 and 4 a set point, 5
// and 6 a match point, 0 none. The type from the last call is first turned into a mark, so that
// isHeatup can tell a first match point from a repeated one.
void match::calcHeatup() {
    if (slHeatup_type_ == 5) ucHeatup_server_ = 1;
    if (slHeatup_type_ == 6) ucHeatup_receiver_ = 1;
    const long played = aucPoints_[0] + aucPoints_[1];
    // Under tennis rules the serve passes over after odd totals in a tie-break, so the two marks
    // trade places to stay with their sides.
    if (isTiebreak() && (played & 1) != 0) {
        const uint8_t s = ucHeatup_server_;
        ucHeatup_server_ = ucHeatup_receiver_;
        ucHeatup_receiver_ = s;
    }
    slHeatup_type_ = 0;
    // Challenge play has no heat-up; the margin keeps its earlier value.
    if (isChallengePlay()) return;

    const long serverSide = getServer() & 1;
    const long receiverSide = getReceiver() & 1;
    const long s = aucPoints_[serverSide];
    const long r = aucPoints_[receiverSide];
    long type = 0;
    // At 6-5 or 7-6 one more point by the leader wins the tie-break; at 6-6 neither side
    // qualifies.
    if (isTiebreak()) {
        if (s > 5 && s > r) type = 1;
        else if (r > 5 && r > s) type = 2;
    } else if ((ulFlag_ & kFLAG_DEUCE) == 0) {
        if (s == 3) type = 1;
        else if (r == 3) type = 2;
    } else {
        if (s > 2 && s > r) type = 1;
        else if (r > 2 && r > s) type = 2;
    }
    if (isTiebreak()) {
        if (type == 1) type = 3;
        else if (type == 2) type = 4;
    } else {
        if (type == 1 && aucGames_[serverSide] >= ucGames_set_ - 1) type = 3;
        else if (type == 2 && aucGames_[receiverSide] >= ucGames_set_ - 1) type = 4;
    }
    // In a one-set match 0 + 1 equals 1, so a set point always becomes a match point.
    const long decide = ucSets_ / 2 + 1;
    if (type == 3 && aucSets_[serverSide] + 1 == decide) type = 5;
    else if (type == 4 && aucSets_[receiverSide] + 1 == decide) type = 6;
    slHeatup_type_ = static_cast<int32_t>(type);
    slHeatup_margin_ = static_cast<int32_t>(std::labs(s - r));
}

long match::checkHeatup(long& margin) const {
    margin = slHeatup_margin_;
    return slHeatup_type_;
}

// Only types 5 and 6 can give true, and only while the matching mark is clear.
bool match::isHeatup(long type) const {
    return (type == 5 && ucHeatup_server_ == 0) || (type == 6 && ucHeatup_receiver_ == 0);
}

// ---- point cycle ----

void match::decidePoint(long pointSlot, long missSlot, long event) {
    // The status is set last because calcPoint returns at once in the judge status; set earlier,
    // the point would not be scored.
    scPoint_player_ = static_cast<int8_t>(pointSlot & 3);
    scMiss_player_ = static_cast<int8_t>(missSlot & 3);
    setEvent(event);
    slJudge_timer_ = kJUDGE_TIME;
    calcPoint();
    ucStatus_ = kSTATUS_JUDGE;
}

// Drops a pending fault, so that the next point starts with a first serve.
void match::judgeIllegal(long slot) {
    ulFlag_ &= ~kFLAG_FAULT;
    decidePoint(getServer(), slot, kEVENT_ILLEGAL_HIT);
}

// Called when a player hits the ball. A legal hit moves the hitter along and puts the point in the
// rally; a hit out of turn ends it.
void match::judgeShot(long slot) {
    slot &= 3;
    ball& b = ball0();
    // With the point already decided, only the hitter and a flag are noted; the score cannot
    // change.
    if (ucStatus_ == kSTATUS_JUDGE) {
        ucPrev_hitter_ = b.ucHitter_;
        b.ucHitter_ = static_cast<uint8_t>(slot);
        ulFlag_ |= kFLAG_HIT_AFTER_POINT;
        return;
    }
    if (ucStatus_ == kSTATUS_DEMO) return;
    // A serve must bounce before it is hit, so a hit with no bounce yet loses the point.
    if (ucStatus_ == kSTATUS_SERVE && b.ucBound_ == 0) {
        judgeIllegal(slot);
        return;
    }
    // Until the serve has been returned only the receiver may hit. The rally status is tested too,
    // because a good serve enters it before the return. In doubles this stops the receiver's
    // partner from taking the serve.
    if ((ucStatus_ == kSTATUS_RALLY || ucStatus_ == kSTATUS_SERVE) && (ulFlag_ & kFLAG_RECEIVED) == 0 &&
        slot != getReceiver()) {
        judgeIllegal(slot);
        return;
    }
    ucPrev_hitter_ = b.ucHitter_;
    b.ucHitter_ = static_cast<uint8_t>(slot);
    ucStatus_ = kSTATUS_RALLY;
    if (slot == getReceiver()) ulFlag_ |= kFLAG_RECEIVED;
    if (replay* r = theReplay()) r->resetReplay_swing();
}

// Turns ball 0's event bits into lets, faults and points. Several bits may arrive together and are
// handled in the order below. Bounces are counted even after the point is decided, but nothing
// else is judged then.
void match::checkBallEvent(unsigned long bits) {
    ball& b = ball0();
    if (bits & kBALL_BOUND) ++b.ucBound_;
    if (ucStatus_ == kSTATUS_JUDGE || ucStatus_ == kSTATUS_DEMO) return;

    ch_match* ch = isChallengePlay() ? challenge() : nullptr;
    if ((bits & kBALL_BOUND) && ch != nullptr) ch->calcSuccess_bound(bits);
    const long server = getServer();

    // A let scores nothing: calcPoint is not called, and a fault from the first serve stays, so a
    // second serve is played again as a second serve.
    if (bits & kBALL_LET) {
        ulFlag_ |= kFLAG_LET;
        setEvent(kEVENT_LET);
        ucStatus_ = kSTATUS_JUDGE;
        slJudge_timer_ = kJUDGE_TIME;
        ucLet_ = 1;
        playerAt(server)->addEtc_let();
    }
    if (bits & kBALL_FAULT) {
        if (ch != nullptr && ch->isNo_fault()) {
            ch->calcSuccess_bound(bits);
        } else {
            // A first fault costs no point. The flag outlives the next ready, so the following
            // serve is known to be the second.
            ulFlag_ |= kFLAG_FAULT;
            setEvent(kEVENT_FAULT);
            ++ucFault_num_;
            ucStatus_ = kSTATUS_JUDGE;
            slJudge_timer_ = kJUDGE_TIME;
            playSe(kSHEET_FAULT, kCUE_FAULT);
        }
    }
    if (bits & kBALL_DOUBLE_FAULT) {
        if (ch != nullptr && ch->isNo_fault()) {
            ch->calcSuccess_bound(bits);
        } else {
            ulFlag_ |= kFLAG_DOUBLE_FAULT;
            decidePoint(getReceiver(), server, kEVENT_DOUBLE_FAULT);
            playerAt(server)->addScore_error();
            playerAt(server)->addSwing_doublefault();
            playSe(kSHEET_FAULT, kCUE_FAULT);
        }
    }
    // A good serve uses up any earlier fault, so the next point begins with a first serve.
    if (bits & kBALL_SERVE_IN) {
        ucStatus_ = kSTATUS_RALLY;
        ulFlag_ &= ~kFLAG_FAULT;
        b.ulState_ &= ~ball::kST_SERVE;
    }
    // The hitter loses and the previous hitter wins. If slot 0 serves and slot 1 returns it out,
    // slot 0 takes the point.
    if (bits & kBALL_OUT) {
        ulFlag_ |= kFLAG_OUT;
        decidePoint(ucPrev_hitter_, b.ucHitter_, kEVENT_OUT);
        if (ai_learn* ai = learners()) ai->execPerOut(scMiss_player_);
        playerAt(scMiss_player_)->addScore_error();
        playerAt(scMiss_player_)->addSwing_out();
    }
    // The last hitter wins. The status is tested again because an earlier bit in this same call
    // may have decided the point. The miss goes to slot 0 or 1 of the other side: hitter 3 gives 4
    // & 1 = 0.
    if ((bits & kBALL_SECOND_BOUND) && ucStatus_ != kSTATUS_JUDGE) {
        decidePoint(b.ucHitter_, (b.ucHitter_ + 1) & 1, kEVENT_NOT_RETURNED);
        if (ai_learn* ai = learners()) ai->execPerNotUp(scMiss_player_);
    }
    if (bits & kBALL_OWN_SIDE) {
        decidePoint(ucPrev_hitter_, b.ucHitter_, kEVENT_NOT_CROSSED);
        playerAt(scMiss_player_)->addScore_error();
    }
}

// Prepares the next serve. A waiting change of ends is applied first, because the server is read
// from the formation afterwards.
void match::ready() {
    if (ulFlag_ & kFLAG_CHANGE_END) {
        ulFlag_ &= ~kFLAG_CHANGE_END;
        ulSetting_ ^= kSET_END_SWAP;
        changeFormation();
    }
    initPoint();
    ucStatus_ = kSTATUS_READY;
    const uint8_t server = static_cast<uint8_t>(getServer());
    ball0().ucHitter_ = server;
    ucPrev_hitter_ = server;
    scMiss_player_ = -1;
    // Copied before it is cleared. After a let or a first fault nobody has scored, so the value
    // copied is already -1.
    scLast_point_player_ = scPoint_player_;
    scPoint_player_ = -1;
}

void match::serve() {
    if (ucStatus_ == kSTATUS_JUDGE) return;
    ucStatus_ = kSTATUS_SERVE;
    ball0().ucHitter_ = static_cast<uint8_t>(getServer());
}

void match::initPoint() {
    ulFlag_ &= ~kFLAG_LET;
    // A single fault is kept for the second serve; only a double fault clears both flags.
    if (ulFlag_ & kFLAG_DOUBLE_FAULT) ulFlag_ &= ~(kFLAG_FAULT | kFLAG_DOUBLE_FAULT);
    ulFlag_ &= ~(kFLAG_OUT | kFLAG_RECEIVED | kFLAG_HIT_AFTER_POINT);
}

// Gives side 0 a point without raising an event or checking for a won game.
void match::setStatus_judge_forced() {
    ucStatus_ = kSTATUS_JUDGE;
    ++aucPoints_[0];
    changeFormation();
    initPoint();
}

bool match::isHit_after_point() const {
    const replay* r = theReplay();
    return !(r != nullptr && r->isPlaying()) && (ulFlag_ & kFLAG_HIT_AFTER_POINT) != 0;
}

// ---- events ----

void match::setEvent(long n) {
    // Numbers outside 0 to 13 are ignored. An accepted event also goes to the HUD and the umpire
    // at once.
    if (n < 0 || n > kEVENT_TIEBREAK) return;
    ulEvent_ |= 1u << n;
    if (g_pTennis != nullptr && g_pTennis->pHud_ != nullptr) g_pTennis->pHud_->setEvent(static_cast<unsigned long>(n));
    if (n == kEVENT_MATCH) ucMatch_decided_ = 1;
    setVoice(n);
}

// Takes the event: it returns true once and then clears the bit. Use isEvent to look without
// taking.
bool match::checkEvent(long n) {
    if (!isEvent(n)) return false;
    ulEvent_ &= ~(1u << n);
    return true;
}

// Clears events 1 to 7, from fault to illegal hit. Deuce, point, game, set and match stay until
// checkEvent takes them or init clears them.
void match::resetOnceEvent() {
    for (long n = kEVENT_FAULT; n <= kEVENT_ILLEGAL_HIT; ++n) ulEvent_ &= ~(1u << n);
}

void match::playVoice() {
    if (sound* s = soundOf()) voice_.playVoice(*this, *s);
}

void match::execCountTimer() {
    resetOnceEvent();
    // The timer is not stopped at zero and goes negative, so a test for its end should use <= 0.
    --slJudge_timer_;
    playVoice();
}

// ---- time ----

void match::addGame_time() {
    // The counter stops at its largest value instead of wrapping. At a speed scale above 1,
    // reaching a multiple of 6 adds one more tick: the call after 5 gives 7.
    if (ulGame_time_ == 0xFFFFFFFFu) return;
    ++ulGame_time_;
    if (g_pTennis != nullptr && g_pTennis->fSpeedScale_ > 1.0f && ulGame_time_ % 6 == 0 && ulGame_time_ != 0xFFFFFFFFu)
        ++ulGame_time_;
}

// ---- court ----

float match::getCourt_net_height(float x) const {
    // The net rises evenly from the centre to its side. In singles on stages 0 to 2 the slope runs
    // over 41.15 + 9.14 = 50.29, giving about 10.52 at the singles line, and beyond that line the
    // side height 10.7 applies. Elsewhere the slope is not capped.
    const float ax = std::abs(x);
    const float drop = fCourt_net_height_side_ - fCourt_net_height_center_;
    if (isSingles() && stageNumber() >= 0 && stageNumber() <= 2) {
        if (ax > fCourt_singles_x_) return fCourt_net_height_side_;
        return fCourt_net_height_center_ + ax * drop / (fCourt_singles_x_ + fCourt_net_side_x_);
    }
    return fCourt_net_height_center_ + ax * drop / (getCourtWidth() + fCourt_net_side_x_);
}

float match::getCourt_net_width() const {
    // Singles on stages 0 to 2 keeps the doubles net, 54.85 + 9.14 = 63.99; singles on other
    // stages gets 50.29.
    if (isSingles() && stageNumber() >= 0 && stageNumber() <= 2) return fCourt_doubles_x_ + fCourt_net_side_x_;
    return getCourtWidth() + fCourt_net_side_x_;
}

// ---- randomness ----

void match::initRandgen() {
    // The old generator is deleted before a new one is made, since the match owns just one.
    finishRandgen();
    pRandGen_ = new RandGen(7);
}

long match::getRandgen() { return pRandGen_ != nullptr ? pRandGen_->get() : 0; }

void match::finishRandgen() {
    delete pRandGen_;
    // Set to null so that a second call, such as the destructor's, deletes nothing and getRandgen
    // returns 0.
    pRandGen_ = nullptr;
}
