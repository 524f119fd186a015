// The card's statistics counters, the cabinets and challenge records beside
// them, and the world ranking: the points a play earns or loses and the rank
// they buy. Then the player manager's card calls.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/ball/Ball.h"
#include "game/core/Vs.h"
#include "game/player/Player.h"
#include "game/player/PlayerCardWorld.h"
#include "game/player/PlayerManager.h"

using namespace playercard;

namespace {

constexpr uint32_t kSWING_JUMP = 0x08000000;
constexpr uint32_t kSWING_SMASH = 0x1000000;
constexpr uint32_t kSWING_STROKES = 0x2180000;
constexpr uint32_t kSWING_VOLLEYS = 0xC00000;
constexpr uint32_t kFLAG_LOB = 0x40;
constexpr uint32_t kFLAG_DROP = 0x400;
// The starting charge can take the points below zero, but no lower than this.
constexpr int32_t kCHARGE_FLOOR = -200;

// The callers add in 64 bits and narrow here, so a sum beyond the 32-bit range sticks at its end
// instead of wrapping round.
int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void addPoints(CARD_DATA& d, int64_t points) { d.slRanking_point = clamp32(d.slRanking_point + points); }

// The running counts of a point stop at the top as the counters do.
void countUp(int32_t& n) {
    if (n < INT32_MAX) ++n;
}

// limit is an exclusive lower bound on the difference of the two old rank numbers. win and loss
// scale the base points of the player whose card is being counted.
struct VsFactor {
    int32_t limit;
    float win;
    float loss;
};
// Rows must stay in falling order of limit, because the scan takes the first row whose limit lies
// below the difference. The -10000 row only ends the scan and its factors are never used.
const VsFactor kVS_FACTOR[12] = {
    {1250, 5.0f, 0.6f}, {1000, 4.0f, 0.6f},   {750, 3.0f, 0.6f},    {500, 2.0f, 0.7f},
    {250, 1.5f, 0.8f},  {0, 1.0f, 0.9f},      {-250, 0.9f, 1.0f},   {-500, 0.8f, 1.5f},
    {-750, 0.7f, 2.0f}, {-1000, 0.6f, 3.0f},  {-1250, 0.5f, 3.0f},  {-10000, -1.0f, -1.0f},
};

// points is what each further rank costs while the row is current, and decay is the loss per day.
// On reaching rank last, the next row takes over, for the next rank's cost as well as for the
// decay.
struct RankRow {
    int32_t points;
    int32_t decay;
    int32_t last;
};
// The closing row has last 0, a rank the loop in rankOf never reaches, so the row index cannot run
// past the table.
const RankRow kRANK[17] = {
    {1, 0, 901},   {3, 0, 701},   {4, 0, 501},   {8, 1, 401},   {17, 2, 301},  {35, 5, 201},
    {38, 5, 151},  {45, 6, 101},  {60, 8, 71},   {90, 12, 46},  {150, 21, 31}, {271, 38, 21},
    {295, 42, 11}, {343, 49, 6},  {440, 62, 4},  {635, 90, 1},  {999, 90, 0},
};

// Mission to column of the challenge clear record.
const uint8_t kMISSION_COLUMN[13] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 7};

// The cabinet id's share of one serial string.
uint16_t serialSum(const char* serial) {
    // Zero filled, so a null serial sums to 0 and a short one reads as zeros past its end. The
    // bytes are read by index, so a copy that fills the buffer needs no terminator.
    char buf[256] = {};
    if (serial != nullptr) std::strncpy(buf, serial, sizeof buf);
    uint16_t sum = 0;
    // Only even positions are read, each word joining one with the next even one. "ABCD" gives
    // 0x4143 from A and C, then 0x4300 from C and the zero after it, in all 0x8443. The last pair
    // reads index 254, still inside the buffer.
    for (int j = 0; j <= 252; j += 2) {
        const int word = (static_cast<signed char>(buf[j]) * 256) | static_cast<signed char>(buf[j + 2]);
        // The sum wraps at 16 bits. Stored ids are compared with it, so a change to this
        // arithmetic would make known cabinets look new.
        sum = static_cast<uint16_t>(sum + word);
    }
    return sum;
}

// Guards the index into the five-day arrays of a challenge record.
bool validDay(long day) { return day >= 0 && day < 5; }

}  // namespace

// ---- counters ----

void player::countCard(long n, bool challengeChecked) {
    // With challengeChecked set, the counter stands still during challenge play. The index n is
    // not checked, so callers must pass one that aulCount holds.
    if (!isUse_card() || (challengeChecked && challengeMode())) return;
    card_data.aulCount[n] = addSaturated(card_data.aulCount[n], 1);
}

// Keeps the highest value seen, under the same conditions as countCard.
void player::maxCard(long n, uint32_t value, bool challengeChecked) {
    if (!isUse_card() || (challengeChecked && challengeMode())) return;
    card_data.aulCount[n] = std::max(card_data.aulCount[n], value);
}

void player::addPlay_num() { countCard(0, false); }

void player::addPlay_time() {
    // The sixtieth call adds one to counter 1 and starts the frame count again from zero.
    if (++card_data.usPlay_frame > 59) {
        card_data.aulCount[1] = addSaturated(card_data.aulCount[1], 1);
        card_data.usPlay_frame = 0;
    }
}

void player::addSwing_getgame() { countCard(2, false); }
void player::addSwing_serve() { countCard(3, true); }
// Counter 4 rests in challenge mode, but the streak below goes on there.
void player::addSwing_maxserve() {
    countCard(4, true);
    addSwing_maxserve_combo();
}
// ulMaxserve_combo is the running streak and counter 5 the longest one, so the streak has to rise
// before it is compared.
void player::addSwing_maxserve_combo() {
    if (!isUse_card()) return;
    card_data.ulMaxserve_combo = addSaturated(card_data.ulMaxserve_combo, 1);
    maxCard(5, card_data.ulMaxserve_combo, false);
}
void player::addSwing_doublefault() { countCard(6, true); }
void player::addSwing_swing() { countCard(7, true); }
void player::addSwing_out() { countCard(8, true); }
void player::addPoint_ace() { countCard(9, true); }
void player::addPoint_2ndace() { countCard(10, true); }
void player::addPoint_stroke() { countCard(11, true); }
void player::addPoint_volley() { countCard(12, true); }
void player::addPoint_lob() { countCard(13, true); }
void player::addPoint_smash() { countCard(14, true); }
void player::addPoint_drop() { countCard(15, false); }

void player::addEtc_dist() {
    if (!isUse_card()) return;
    const float dx = vPos.x - vPos_old.x, dy = vPos.y - vPos_old.y, dz = vPos.z - vPos_old.z;
    // The distance is cut to whole tenths on each call, so a step shorter than a tenth adds
    // nothing.
    const float tenths = std::sqrt(dx * dx + dy * dy + dz * dz) * 10.0f;
    // A place that is no number counts nothing; the cast stays in range.
    const uint32_t d = tenths >= 0.0f ? static_cast<uint32_t>(std::min(tenths, 1.0e6f)) : 0;
    uint32_t& rest = card_data.ulDist_rest;
    rest = addSaturated(rest, d);
    // Every full hundred tenths moves to counter 16 and the rest is carried over: 95 plus 12 gives
    // 107, which adds 1 and leaves 7. Exactly 100 waits for the next step.
    if (rest > 100) {
        card_data.aulCount[16] = addSaturated(card_data.aulCount[16], rest / 100);
        rest %= 100;
    }
}

void player::addEtc_jump() { countCard(17, true); }
// The rally count rises without a card too, because addCard_point uses a count of zero to
// recognise an ace. Only the best value in counter 18 needs a card.
void player::addEtc_rally() {
    countUp(slRally_count);
    maxCard(18, static_cast<uint32_t>(slRally_count), true);
}
void player::addEtc_jump_per_point() {
    countUp(slJump_count);
    maxCard(19, static_cast<uint32_t>(slJump_count), true);
}
void player::addEtc_let() { countCard(20, true); }
void player::addEtc_update() { countCard(21, false); }
void player::addVs_num() { countCard(22, false); }
void player::addVs_win() {
    addVs_straightwin();
    countCard(23, false);
}
void player::addVs_lose() {
    resetVs_straightwin();
    countCard(24, false);
}
// The streak rises whether or not a card is in use; maxCard then decides whether counter 25 takes
// it as the best.
void player::addVs_straightwin() {
    card_data.ulVs_straightwin = addSaturated(card_data.ulVs_straightwin, 1);
    maxCard(25, card_data.ulVs_straightwin, false);
}
void player::addVs_lovegame() { countCard(26, false); }
void player::addSingles_num() { countCard(28, false); }
void player::addSingles_stage() {
    const match* m = theMatch();
    // A negative round must be kept out, since the cast to unsigned would turn it into a huge and
    // lasting maximum.
    if (m != nullptr && m->getRound() >= 0) maxCard(29, static_cast<uint32_t>(m->getRound()), false);
}
void player::addSingles_clear() { countCard(30, false); }
void player::addSingles_clearsp() { countCard(31, false); }
void player::addSingles_com() { countCard(32, false); }
// Counter 33 is a copy of ulKing_num, not a count of its own, so the two agree after each call.
void player::addKing_num() {
    if (!isUse_card()) return;
    card_data.ulKing_num = addSaturated(card_data.ulKing_num, 1);
    card_data.aulCount[33] = card_data.ulKing_num;
}
void player::addDoubles_num() { countCard(34, false); }
void player::addDoubles_clear() { countCard(35, false); }
void player::addDoubles_clearsp() { countCard(36, false); }
void player::addDoubles_com() { countCard(37, false); }

// ---- per frame, swing and point ----

void player::addCard_update() {
    addPlay_time();
    addEtc_dist();
}

// Called by shoot at the impact. It keeps the flags of the latest shot, from which addCard_point
// later tells what kind of shot won the point.
void player::addCard_swing() {
    const match* m = theMatch();
    // Shots during the judgement or a demo neither count nor replace the flags of the shot that
    // decided the point.
    if (m != nullptr && (m->isStatus_judge() || m->isStatus_demo())) return;
    const tnsSwingData* swing = getSwingData(swingSearch.slTable, swingSearch.slSwing);
    ulSwing_flag_last = swing != nullptr ? swing->ulFlag : 0;
    ulFlag_last = ulFlag;
    addEtc_rally();
    if ((ulSwing_flag_last & kSWING_JUMP) != 0) {
        addEtc_jump();
        addEtc_jump_per_point();
    }
}

// Credits the point to a single kind of shot. An ace needs this player to be the server and the
// ball's last hitter, with a rally count still at zero.
void player::addCard_point() {
    const match* m = theMatch();
    const ball* b = g_pTennis != nullptr ? g_pTennis->pBall_ : nullptr;
    if (m != nullptr && b != nullptr && m->getServer() == slPlno && slRally_count == 0 && b->ucHitter_ == slPlno) {
        addPoint_ace();
        // An ace after a fault counts in both ace counters. The return then keeps it out of the
        // stroke kinds below.
        if (m->getFault_num() > 0) addPoint_2ndace();
        return;
    }
    // The order settles shots that carry several bits: a lob played with a ground stroke swing
    // counts as a lob only. Flags that match no kind count nothing.
    if ((ulFlag_last & kFLAG_LOB) != 0)
        addPoint_lob();
    else if ((ulSwing_flag_last & kSWING_SMASH) != 0)
        addPoint_smash();
    else if ((ulFlag_last & kFLAG_DROP) != 0)
        addPoint_drop();
    else if ((ulSwing_flag_last & kSWING_STROKES) != 0)
        addPoint_stroke();
    else if ((ulSwing_flag_last & kSWING_VOLLEYS) != 0)
        addPoint_volley();
}

// ---- cabinets, luck and challenge records ----

void player::checkEtc2_board_id() {
    // Keeps up to 20 different cabinet ids, oldest first.
    if (!isUse_card()) return;
    uint16_t id = static_cast<uint16_t>(serialSum(backup::getMainBDSerialID()) + serialSum(backup::getBaseBDSerialID()));
    // Zero marks an empty slot, so an id that sums to zero is stored as 0xFFFF.
    if (id == 0) id = 0xFFFF;
    uint16_t* ids = card_data.ausBoard_id;
    if (std::find(ids, ids + 20, id) != ids + 20) return;
    uint16_t* empty = std::find(ids, ids + 20, 0);
    if (empty != ids + 20) {
        *empty = id;
        // Slots fill from the front, so the index of the first empty one plus one is the number of
        // cabinets: with three stored, the fourth goes to index 3 and the counter becomes 4.
        card_data.aulCount[38] = static_cast<uint32_t>(empty - ids + 1);
        return;
    }
    // With all slots taken the oldest id drops out and the new one goes last. Counter 38 is left
    // as it is.
    std::memmove(ids, ids + 1, 19 * sizeof *ids);
    ids[19] = id;
}

void player::calcEtc2_luckey() {
    // The draw stands first in the test, so it is spent even without a card. Counter 39 is a mark
    // that is set to 1, not a tally.
    if (randomDraw() % 10000 == 0 && isUse_card()) card_data.aulCount[39] = 1;
}

void player::calcEtc2_super_luckey() {
    if (randomDraw() % 20000 == 0 && isUse_card()) card_data.aulCount[40] = 1;
}

void player::addChallenge_play_num() {
    if (isUse_card()) card_data.ulChallenge_play_num = addSaturated(card_data.ulChallenge_play_num, 1);
}

// Out of range indexes answer 0, the same as a mission with no result yet.
unsigned long player::getChallenge_mission_result_multi(long level, long mission) const {
    if (level < 0 || level > 3 || mission < 0 || mission > 12) return 0;
    return card_data.aaucChallenge_result[level][mission];
}

void player::setChallenge_mission_result_multi(long level, long mission, unsigned long value, unsigned long max) {
    if (!isUse_card() || level < 0 || level > 3 || mission < 0 || mission > 12 || max == 0) return;
    // Widened before the multiplication so that value times 100 cannot overflow 32 bits. 30 of 40
    // gives 75; a result of 300 percent is held at 255 to fit the byte. The test above has already
    // ruled out a division by zero.
    const uint64_t p = static_cast<uint64_t>(value) * 100 / max;
    const uint8_t percent = static_cast<uint8_t>(std::min<uint64_t>(p, 255));
    uint8_t& best = card_data.aaucChallenge_result[level][mission];
    // An equal result is no record, so the marks below are set only for a real improvement.
    if (percent <= best) return;
    best = percent;
    ch_base* mine = pCh_base;
    ch_match* judge = theJudge();
    if (mine != nullptr && validDay(mine->slDay)) {
        mine->aucNew_record[mine->slDay] = 1;
        // The judge's own record gets the mark too, under the day of the player's record.
        if (judge != nullptr) judge->getCh_base().aucNew_record[mine->slDay] = 1;
    }
}

void player::setChallenge_total_result(unsigned long total) {
    if (!isUse_card()) return;
    // The old best is read first because both records are to show it in slTotal_best, even when
    // this total beats it. The card is overwritten only after the loop.
    const uint32_t best = card_data.ulChallenge_total;
    const bool record = total > best;
    ch_match* judge = theJudge();
    for (ch_base* base : {pCh_base.get(), judge != nullptr ? &judge->getCh_base() : nullptr}) {
        if (base == nullptr) continue;
        base->slTotal_best = static_cast<int32_t>(std::min<uint32_t>(best, INT32_MAX));
        if (record) base->ucNew_best = 1;
    }
    if (record) card_data.ulChallenge_total = static_cast<uint32_t>(std::min<unsigned long>(total, UINT32_MAX));
}

void player::calcChallenge() {
    if (!isUse_card() || pCh_base == nullptr) return;
    // Runs in challenge mode, or when the player has decided on ac mode 1.
    if (!challengeMode() && !(isDecided_ac_mode() && getAc_mode() == 1)) return;
    const ch_base& t = *pCh_base;
    const uint32_t total = t.slTotal > 0 ? static_cast<uint32_t>(t.slTotal) : 0;
    // Days count from 0 to 4, so a run is complete once it has reached the last of the five.
    const bool complete = t.slDay > 3;
    uint32_t* count = card_data.aulCount;
    // Counter 41 keeps the best total of any run; counter 42 adds up the totals of complete runs
    // only.
    count[41] = std::max(count[41], total);
    if (complete) count[42] = addSaturated(count[42], total);
    // Clear marks gather over plays and are never taken back here. Level 2 with mission 6 marks
    // row 2, column 3, the column it shares with mission 5.
    for (long i = 0; i < 5; ++i) {
        // A played mission's category (the card's level row) and its level.
        const long level = t.aslCategory_cleared[i], mission = t.aslLevel_cleared[i];
        // Only levels and missions the record can hold.
        if (level >= 0 && level <= 3 && mission >= 0 && mission <= 12)
            card_data.aaucChallenge_clear[level][kMISSION_COLUMN[mission]] = 1;
    }
    auto cleared = [this](long level) {
        const uint8_t* row = card_data.aaucChallenge_clear[level];
        return static_cast<uint32_t>(std::count_if(row, row + 8, [](uint8_t b) { return b != 0; }));
    };
    // Each row has 8 columns, so this total runs from 0 to 32.
    count[43] = cleared(0) + cleared(1) + cleared(2) + cleared(3);
    count[44] = cleared(0);
    count[45] = cleared(1);
    // Counter 46 takes row 3 and counter 47 row 2, so the counters do not follow the order of the
    // rows.
    count[46] = cleared(3);
    count[47] = cleared(2);
    if (complete && t.ucNo_miss == 1) countCard(48, false);
}

// ---- world ranking ----

void player::subWorld_ranking_for_start() {
    if (eventRunning()) return;
    card_data.slRanking_point =
        std::max(clamp32(static_cast<int64_t>(card_data.slRanking_point) - kWORLD_RANKING_CHARGE), kCHARGE_FLOOR);
    // Remembers that the charge was taken, so that addWorld_ranking_for_save gives it back.
    card_data.ulCard_flag |= kCARD_CHARGED;
    checkEtc2_board_id();
    calcEtc2_luckey();
    calcEtc2_super_luckey();
}

void player::addWorld_ranking_for_save() {
    if ((card_data.ulCard_flag & kCARD_CHARGED) != 0) addPoints(card_data, kWORLD_RANKING_CHARGE);
    // Cleared after the refund, so a second save does not pay the charge out again.
    card_data.ulCard_flag &= ~kCARD_CHARGED;
    card_data.slRanking_point = std::max(card_data.slRanking_point, kWORLD_RANKING_UNDER_LIMIT);
}

namespace {

// A tournament's points by round: a win in the rounds up to the last plain
// one adds its round's entry; past it a win adds the next round's entry and a
// loss its own.
int32_t tournamentPoints(const int32_t (&table)[9], long lastPlain, long round, bool won) {
    // A round below zero must not index the table.
    if (round < 0) return 0;
    if (round <= lastPlain) return won ? table[round] : 0;
    const long at = won ? round + 1 : round;
    return at < 9 ? table[at] : 0;
}

}  // namespace

void player::calcWorld_ranking_for_solo() {
    // Rounds up to 5 pay winners alone: winning round 2 gives 2 points. In round 6 a win takes
    // entry 7, worth 6, and a loss takes entry 6, worth 2.
    static const int32_t kPOINTS[9] = {1, 1, 2, 4, 4, 2, 2, 6, 6};
    const match* m = theMatch();
    if (m != nullptr) addPoints(card_data, tournamentPoints(kPOINTS, 5, m->getRound(), m->isWinner(slPlno)));
}

void player::calcWorld_ranking_for_doubles() {
    // The last plain round here is 3, so round 4 pays 6 for a win, from entry 5, and 2 for a loss,
    // from entry 4.
    static const int32_t kPOINTS[9] = {1, 2, 5, 2, 2, 6, 6, 6, 6};
    const match* m = theMatch();
    if (m != nullptr) addPoints(card_data, tournamentPoints(kPOINTS, 3, m->getRound(), m->isWinner(slPlno)));
}

void player::calcWorld_ranking_for_challenge() {
    const ch_base* t = pCh_base;
    if (t == nullptr || !validDay(t->slDay)) return;
    const int32_t grade = t->aslGrade[t->slDay];
    // The grade itself is the number of points. Other grades pay nothing.
    if (grade == 2 || grade == 3) addPoints(card_data, grade);
}

// The lead in games picks the base points, and the gap between the old ranks scales them. An even
// score changes nothing.
void player::calcWorld_ranking_for_vs() {
    const match* m = theMatch();
    const player* rival = slotPlayer(slRival);
    if (m == nullptr || rival == nullptr) return;
    const long g = m->getGames(slPlno & 1) - m->getGames(slRival);
    const int32_t base = g >= 2    ? kWORLD_RANKING_2UP
                         : g == 1  ? kWORLD_RANKING_1UP
                         : g == -1 ? kWORLD_RANKING_1DOWN
                         : g <= -2 ? kWORLD_RANKING_2DOWN
                                   : 0;
    // Rank 1 is the best, so a positive difference means the rival stood higher. Old ranks are
    // used because calcWorld_ranking rewrites only the current one, which keeps the result
    // independent of which player is counted first.
    const int64_t delta =
        static_cast<int64_t>(card_data.slWorld_ranking_old) - rival->card_data.slWorld_ranking_old;
    float factor = 0.0f;
    // Rank 800 against rank 500 gives 300; the first limit below it is 250, so a win counts 1.5
    // times and a loss 0.8 times. A difference of exactly 0 falls to the -250 row, as limits are
    // exclusive.
    for (const VsFactor& row : kVS_FACTOR) {
        if (row.limit <= -10000) break;
        if (row.limit < delta) {
            factor = g > 0 ? row.win : g < 0 ? row.loss : 0.0f;
            break;
        }
    }
    // A rival who never touched the lever earns the winner nothing.
    if (rival->getCnt_input() == 0) factor = 0.0f;
    // The fraction is cut toward zero, for losses too: -1.5 becomes -1.
    addPoints(card_data, static_cast<int64_t>(std::trunc(static_cast<float>(base) * factor)));
}

// Climbs from rank 999 while the points cover the growing sum in need. The first 99 ranks cost a
// point each, so 99 points reach rank 901; the next costs 3, so rank 900 needs 102. Points of 1 or
// less give 999.
int32_t player::rankOf(int32_t points, int32_t* decay) {
    int32_t rank = 999, need = 1, daily = 0;
    long row = 0;
    for (int32_t c = 999; c >= 1; --c) {
        if (points < need) break;
        rank = c;
        if (c == kRANK[row].last) ++row;
        need += kRANK[row].points;
        daily = kRANK[row].decay;
    }
    if (decay != nullptr) *decay = daily;
    return rank;
}

// Takes off the decay for the days since the last save, then finds the rank from what is left.
void player::calcWorld_ranking() {
    const int64_t today = calendarNow() / 86400;
    const int64_t last = card_data.ulSave_time / 86400;
    // Whole day numbers are compared, so a save just before the day changes counts as a day old
    // just after. A card without a save time, or a clock behind it, loses nothing.
    const int64_t days = last != 0 && today > last ? today - last : 0;
    int32_t decay = 0;
    // The rate belongs to the rank before the decay and holds for the whole absence: three days at
    // a rate of 5 cost 15 points.
    rankOf(card_data.slRanking_point, &decay);
    addPoints(card_data, -days * decay);
    // The decay of a long absence ends at no points, as a save does.
    card_data.slRanking_point = std::max(card_data.slRanking_point, kWORLD_RANKING_UNDER_LIMIT);
    card_data.slWorld_ranking = rankOf(card_data.slRanking_point);
}

// Notes the play time at the start of a stage, which getPlay_time_stage subtracts. Without a
// backup both sides are 0, so the stage time is 0 as well.
void player::resetPlay_time_stage() {
    const backup* b = theBackup();
    slPlay_time_base = b != nullptr ? static_cast<int32_t>(b->getPlay_time(static_cast<int32_t>(vs::getPlayer(slPlno)))) : 0;
}

long player::getPlay_time_stage() const {
    const backup* b = theBackup();
    const int64_t now = b != nullptr ? b->getPlay_time(static_cast<int32_t>(vs::getPlayer(slPlno))) : 0;
    return static_cast<long>(now - slPlay_time_base);
}

// ---- the manager ----

namespace {

template <class Each>
void eachCardEntry(Each each) {
    eachEntry([&each](player& p) {
        if (p.isUse_card()) each(p);
    });
}

}  // namespace

void playerManager::addCard_update() {
    eachEntry([](player& p) { p.addCard_update(); });
}

// Points are added before p.calcCard_data is called for the same player. Challenge play skips the
// points here and goes straight to the closing test.
void playerManager::calcCard_data() {
    if (eventRunning()) return;
    const bool challenge = challengeMode();
    const long type = gameType();
    const match* m = theMatch();
    const backup* b = theBackup();
    const bool closing = b != nullptr && b->isClose_setting_time();
    eachCardEntry([&](player& p) {
        if (!challenge) {
            if (type == 0) {
                p.calcWorld_ranking_for_solo();
            } else if (type == 2) {
                p.calcWorld_ranking_for_doubles();
            } else if (type == 1 || type == 3) {
                p.calcWorld_ranking_for_vs();
                // In versus play the match winner's card is not calculated here; the loser's is,
                // and so is anyone's when there is no match.
                if (m == nullptr || !m->isWinner(p.slPlno)) p.calcCard_data();
                return;
            } else {
                return;
            }
        }
        // Otherwise a card is calculated only when its player has finished or the closing time has
        // come.
        if (p.isPlay_end() || closing) p.calcCard_data();
    });
}

void playerManager::addVs_num() {
    eachCardEntry([](player& p) { p.addVs_num(); });
}

void playerManager::addSingles_num() {
    eachCardEntry([](player& p) {
        if (!p.isDecided_ac_mode()) p.addSingles_num();
    });
}

void playerManager::addDoubles_num() {
    // Goes over all entries, not just those with a card, because the serve position has to be
    // reset for everybody.
    eachEntry([](player& p) {
        if (p.isUse_card()) p.addDoubles_num();
        p.resetServe_pos_x();
    });
}

bool playerManager::isClose_setting_time_without_challenge() const {
    const backup* b = theBackup();
    return b != nullptr && b->isClose_setting_time() && !challengeMode();
}

void playerManager::resetUse_card() {
    eachCardEntry([](player& p) { p.resetUse_card(); });
}
