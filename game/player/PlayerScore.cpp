// The arcade score record: the per-shot and per-event adders (doubles
// partners share one record), the end-of-match score and grades, the entry
// into the cabinet's tournament tables, the run flags, and the player
// manager's score and round calls.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerCardWorld.h"
#include "game/player/PlayerManager.h"

using namespace playercard;

namespace {

constexpr uint32_t kBALL_WAITS_FOR_SERVE = 0x10;
constexpr uint32_t kSWING_SMASH = 0x1000000;
// Value of slPlayer for a computer player; human entries are 0 to 3.
constexpr long kCOMPUTER = 4;

bool replayPlaying() {
    return g_pTennis != nullptr && g_pTennis->pReplay_ != nullptr && g_pTennis->pReplay_->isPlaying();
}

// Type 0 is the singles tournament and type 2 the doubles one.
bool arcadeScored(long type) { return type == 0 || type == 2; }

// The card's name, or what the ranking name entry put there (a card record
// without a card is "noname" until then).
const char* nameOf(const player& p) { return p.card_data.acName; }

// Cuts negative totals to 0; a plain cast would turn -1 into 4294967295, the best score possible.
uint32_t unsignedTotal(int32_t total) { return total > 0 ? static_cast<uint32_t>(total) : 0; }

}  // namespace

void player::resetScore(tnsScoreData& d) {
    d.fPower = d.fAngle = 0.0f;
    d.slSmash_point = d.slError = d.slMax_serve = d.slServe = d.slScore = 0;
    for (long i = 0; i < playerscore::kROUNDS_RESET; ++i) {
        d.aslScore_round[i] = d.aslRank_round[i] = 0;
        d.aaucGames[0][i] = d.aaucGames[1][i] = 0;
    }
    d.slRank = d.slTotal = d.slTotal_rank = 0;
    d.bTaken_game = d.bDeuce = d.bSmash_game = 0;
    // Starts set and is cleared by the first game without a smash point; bMax_serve_all works the
    // same way for service games.
    d.bSmash_all = 1;
    d.bMax_serve_game = 0;
    d.bMax_serve_all = 1;
    d.slTaken_point = d.slTaken_point_total = 0;
    // One past the last place: writeScore enters nothing above 99.
    d.slTournament_rank = 100;
    d.bNew_record_singles = d.bNew_record_doubles = 0;
}

void player::resetScore_all() {
    resetScore(score);
    resetScore(score_stage);
}

// Goes back to the record saved after the last scored stage, so whatever the current match added
// is dropped. The per-match sums are then cleared, while round scores and slTaken_point_total
// stay.
void player::resetScore_stage() {
    score = score_stage;
    score.fPower = score.fAngle = 0.0f;
    score.slSmash_point = score.slError = score.slMax_serve = score.slServe = score.slTaken_point = 0;
}

// Copies the whole record to the partner in doubles. Adders must call it after each change: the
// partner's next adder copies his record back, and a change not shared would be lost.
void player::copyScore() {
    if (gameType() != 2) return;
    player* partner = slotPlayer(slPartner);
    if (partner != nullptr && partner != this) partner->score = score;
}

// Counts one shot of a human player in the tournament types. A serve adds its power alone; other
// shots add power and angle.
void player::addScore() {
    const long type = gameType();
    if (slPlayer == kCOMPUTER || replayPlaying() || type == 1 || type == 3) return;
    const ball* b = g_pTennis != nullptr ? g_pTennis->pBall_ : nullptr;
    if (b == nullptr) return;
    const tnsBallLocus* now = b->getBallInfo();
    if ((now->flag & kBALL_WAITS_FOR_SERVE) != 0) {
        score.fPower += fServe_power;
    } else {
        const tnsSwingData* swing = getSwingData(swingSearch.slTable, swingSearch.slSwing);
        // A smash counts its power twice.
        const float w = swing != nullptr && (swing->ulFlag & kSWING_SMASH) != 0 ? 2.0f : 1.0f;
        score.fPower += w * fPower;
        const float dx = vTarget.x - now->pos.x;
        const float dz = vTarget.z - now->pos.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        // A target on the ball itself has no direction.
        if (len > 0.0f) score.fAngle += std::fabs(dx) / len;
    }
    copyScore();
}

// The event adders: the replay's playback re-runs the match without counting.
#define PLAYER_SCORE_ADDER(name, body) \
    void player::name() {              \
        if (replayPlaying()) return;   \
        body;                          \
        copyScore();                   \
    }
// The parentheses around the two-part bodies keep their comma from splitting the macro argument.
// The _game flags set here are read and cleared by the manager's calcScore_smash and
// calcScore_max_serve.
PLAYER_SCORE_ADDER(addScore_serve, ++score.slServe)
PLAYER_SCORE_ADDER(addScore_max_serve, (++score.slMax_serve, score.bMax_serve_game = 1))
PLAYER_SCORE_ADDER(addScore_error, ++score.slError)
PLAYER_SCORE_ADDER(addScore_smash_point, (++score.slSmash_point, score.bSmash_game = 1))
PLAYER_SCORE_ADDER(addScore_taken_points, ++score.slTaken_point)
#undef PLAYER_SCORE_ADDER

void player::calcScore_ready() {
    const match* m = theMatch();
    const long type = gameType();
    if (slPlayer == kCOMPUTER || m == nullptr || !arcadeScored(type)) return;
    // Keeps the index inside the per-round arrays whatever round the match reports.
    const long round = std::clamp<long>(m->getRound(), 0, playerscore::kSTAGES - 1);
    score.aaucGames[0][round] = static_cast<uint8_t>(m->getGames(slPlno));
    score.aaucGames[1][round] = static_cast<uint8_t>(m->getGames(slPlno + 1));
    // Counts rounds 0 to 4 in singles and 0 to 2 in doubles. The sum is formed in 64 bits and then
    // saturated, so it cannot overflow on the way.
    if ((type == 0 && m->getRound() <= 4) || (type == 2 && m->getRound() <= 2)) {
        if (m->getGames(slRival) != 0) score.bTaken_game = 1;
        score.slTaken_point_total = playerscore::saturate(static_cast<int64_t>(score.slTaken_point_total) +
                                                          score.slTaken_point);
    }
}

// Turns the match into a stage score, stores it under its round, renews total and grades, and in
// the final round looks up the place in the tournament table. calcScore_ready must have run
// before, since its results belong to the record saved here.
void player::calcScore() {
    const match* m = theMatch();
    if (slPlayer == kCOMPUTER || m == nullptr) return;
    const long type = gameType();
    backup* bk = theBackup();
    playerscore::StageFacts f;
    f.type = type;
    f.round = m->getRound();
    f.difficulty = m->getDifficulty();
    f.gamesOrg = m->getSetting_games_org();
    f.games = m->getSetting_games();
    f.frames = m->getGame_time();
    f.won = m->isWinner(slPlno);
    // The lowest bit of a player number gives the side, so 0 and 2 share one count and 1 and 3 the
    // other.
    f.ownGames = m->getGames(slPlno & 1);
    f.rivalGames = m->getGames(slRival & 1);
    f.kingLevel = m->getKing_level();
    f.matchCpu = bk != nullptr ? bk->getMatch_cpu() : 1;
    const player* rival = slotPlayer(slRival);
    f.rivalIsKing = rival != nullptr && rival->slChara == 14;
    const int32_t value = playerscore::stageScore(score.fPower, score.fAngle, f);

    const bool boss = (type == 0 && f.round > 5) || (type == 2 && f.round > 3);
    if (boss && type == 0 && f.won) {
        // A win over the boss goes to the player's card; the cabinet's own level rises only when
        // both card readers report -1.
        if (isUse_card())
            addKing_num();
        else if (bk != nullptr && bk->getCard_rw_1p_use() == -1 && bk->getCard_rw_2p_use() == -1)
            bk->addKing_level();
    }

    const long s = playerscore::stageIndex(type, f.round);
    const long round = std::clamp<long>(f.round, 0, playerscore::kSTAGES - 1);
    score.slRank = playerscore::grade(value, playerscore::aulScore_rank[s]);
    score.slScore = value;
    score.aslScore_round[round] = value;
    score.aslRank_round[round] = score.slRank;
    int64_t total = 0;
    // Added up afresh from the rounds, so playing a round again replaces its score. With 100 in
    // the first round and 200 in the second, a retry worth 250 gives 350, not 550.
    for (long i = 0; i <= round; ++i) total += score.aslScore_round[i];
    score.slTotal = playerscore::saturate(total);
    score.slTotal_rank = playerscore::grade(
        score.slTotal, type == 2 ? playerscore::aulTotal_score_rank_doubles : playerscore::aulTotal_score_rank);

    if (m->isFinal_round() && bk != nullptr) {
        if (type == 0) {
            score.slTournament_rank = static_cast<int32_t>(bk->getTournament_singles_rank(unsignedTotal(score.slTotal)));
            setTournament_score_singles();
        } else if (type == 2) {
            score.slTournament_rank = static_cast<int32_t>(bk->getTournament_doubles_rank(unsignedTotal(score.slTotal)));
            setTournament_score_doubles();
        }
    }
    // Saved last, so that the total, place and new-record flags are in it; resetScore_stage
    // returns to this state.
    if (arcadeScored(type)) score_stage = score;
    if (type == 0 && f.won) setRound_cleared();
}

void player::setTournament_score_singles() {
    // A record needs a card in use and a total above the stored one; an equal total does not
    // count.
    if (!isUse_card() || score.slTotal <= 0 || unsignedTotal(score.slTotal) <= card_data.ulTournament_singles) return;
    card_data.ulTournament_singles = unsignedTotal(score.slTotal);
    score.bNew_record_singles = 1;
}

void player::setTournament_score_doubles() {
    if (!isUse_card() || score.slTotal <= 0 || unsignedTotal(score.slTotal) <= card_data.ulTournament_doubles) return;
    card_data.ulTournament_doubles = unsignedTotal(score.slTotal);
    score.bNew_record_doubles = 1;
}

void player::writeScore() {
    const match* m = theMatch();
    backup* bk = theBackup();
    // Entries are made after the final round and only with a place up to 99, which calcScore must
    // have found before.
    if (m == nullptr || bk == nullptr || !m->isFinal_round() || score.slTournament_rank > 99) return;
    const long type = gameType();
    if (type == 0 && slPlayer >= 0 && slPlayer <= 3) {
        // In singles each human player makes his own entry.
        bk->setTournament_singles(unsignedTotal(score.slTotal), static_cast<uint8_t>(slChara), nameOf(*this));
    } else if (type == 2 && slPlayer == 0) {
        // Partners share one record, so only player 0 writes it, with both characters and names;
        // otherwise the pair would be entered twice.
        const player* partner = slotPlayer(slPartner);
        if (partner == nullptr) return;
        bk->setTournament_doubles(unsignedTotal(score.slTotal), static_cast<uint8_t>(slChara),
                                  static_cast<uint8_t>(partner->slChara), nameOf(*this), nameOf(*partner));
    }
}

void player::setContinued() {
    bContinued = 1;
    const match* m = theMatch();
    const long type = gameType();
    const long round = m != nullptr ? m->getRound() : -1;
    // Round 4 in singles and round 2 in doubles are the last ones calcScore_ready still counts.
    if ((type == 0 && round == 4) || (type == 2 && round == 2)) bContinued_pre_boss = 1;
}

void player::setAc_mode(long mode) {
    slAc_mode = static_cast<int32_t>(mode);
    // The set-up runs on the first decision only; later calls just store the mode. gameType is
    // asked after set_plno and the tournament set-up.
    if (bAc_mode_decided == 0) {
        set_plno(slPlno);
        if (match* m = theMatch()) {
            m->setTournament(slPlno);
            m->setRound(0);
        }
        if (gameType() == 0 && mode == 0 && g_pTennis != nullptr && g_pTennis->pPlayerManager_ != nullptr)
            g_pTennis->pPlayerManager_->addSingles_num();
    }
    bAc_mode_decided = 1;
}

// ---- the manager ----

namespace {

bool humanEntry(const player& p) { return p.slPlayer >= 0 && p.slPlayer <= 3; }

}  // namespace

void playerManager::calcScore() {
    // Two passes, so that games and taken points are in every record before calcScore copies any
    // of them into score_stage.
    eachEntry([](player& p) { p.calcScore_ready(); });
    eachEntry([](player& p) { p.calcScore(); });
}

void playerManager::setScore_deuce() {
    if (gameType() != 0) return;
    eachEntry([](player& p) { p.score.bDeuce = 1; });
}

void playerManager::calcScore_smash() {
    if (gameType() != 0) return;
    eachEntry([](player& p) {
        // To be run once per game: a game without a smash point ends the "all" flag for good, and
        // the game flag is cleared for the next one. Games with, without, with leave bSmash_all at
        // 0.
        if (p.score.bSmash_game == 0) p.score.bSmash_all = 0;
        p.score.bSmash_game = 0;
    });
}

void playerManager::calcScore_max_serve() {
    const match* m = theMatch();
    if (gameType() != 0 || m == nullptr) return;
    const long server = m->getServer();
    eachEntry([server](player& p) {
        // Only the server is judged, so this must run while the match still names the server of
        // the game just played.
        if (p.slPlno != server) return;
        if (p.score.bMax_serve_game == 0) p.score.bMax_serve_all = 0;
        p.score.bMax_serve_game = 0;
    });
}

void playerManager::writeScore() {
    eachEntry([](player& p) {
        if (humanEntry(p)) p.writeScore();
    });
}

void playerManager::setNext_round_for_cleared() {
    bool cleared = false;
    eachEntry([&cleared](player& p) { cleared = cleared || (humanEntry(p) && p.isRound_cleared()); });
    // Moves on one round however many players cleared theirs, and drops the flags in either case
    // so they cannot count again.
    if (cleared)
        if (match* m = theMatch()) m->setNext_round();
    resetRound_cleared();
}

void playerManager::resetRound_cleared() {
    eachEntry([](player& p) { p.resetRound_cleared(); });
}

void playerManager::setNext_day_for_cleared() {
    ch_match* judge = g_pTennis != nullptr ? g_pTennis->pChMatch_ : nullptr;
    if (judge == nullptr || judge->getCh_base().slDay > 3) return;
    bool done = false;
    eachEntry([&](player& p) {
        // The first human entry with a cleared challenge advances the day; done keeps a second one
        // from advancing it again in the same call.
        if (done || !humanEntry(p) || !p.isChallenge_cleared()) return;
        judge->calcNext_day(p.pCh_base);
        p.resetChallenge_cleared();
        done = true;
    });
}
