// Who plays where: the formation tables and their walk, the first server
// and the side and camera bits of a new match, and the opponents and stages
// of the arcade tournament, a challenge mission and a versus match.
#include <algorithm>

#include "game/core/MtrMath.h"
#include "game/data/Backup.h"
#include "game/match/Match.h"
#include "game/match/MatchPeers.h"
#include "src/scene/Random.h"

using namespace matchPeers;

namespace {

// Groups of rows, each a length byte and that many row indices; -1 ends.
const int8_t ascFormationTableS[] = {2, 0, 1, 2, 2, 3, 2, 4, 5, 2, 6, 7, -1};
// Two groups of 12 rows. The group at index 1 walks rows 0 to 11; the one at index 14 starts with
// row 6 and comes round to row 5, so start 14 enters the same cycle half way.
const int8_t ascFormationTableT[] = {12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 6,
                                     7,  8, 9, 10, 11, 0, 1, 2, 3, 4, 5, -1};
// A single group of 24 rows, so the only valid start is 1 and the walk wraps from row 23 to row 0.
const int8_t ascFormationTableDT[] = {24, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                      12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, -1};

// The four numbers in the inner braces index avPlayerPosition by slot. Row 0 puts slot 0 at entry
// 0, (10, 124.85), and slot 1 at entry 6, (-31.15, -128.85), diagonally across the court. Singles
// rows fill only the first two; the trailing zeros are padding.
const match::FormationRow aFormationDataS1[8] = {
    {0, 1, {0, 6, 0, 0}}, {0, 1, {3, 5, 0, 0}}, {1, 0, {6, 0, 0, 0}}, {1, 0, {5, 3, 0, 0}},
    {0, 1, {2, 4, 0, 0}}, {0, 1, {1, 7, 0, 0}}, {1, 0, {4, 2, 0, 0}}, {1, 0, {7, 1, 0, 0}},
};
// The same rows as aFormationDataS1 with neighbouring pairs exchanged: rows 0 and 1 here are rows
// 2 and 3 there, and the other way round. A change to one table has to be made in the other.
const match::FormationRow aFormationDataS2[8] = {
    {1, 0, {6, 0, 0, 0}}, {1, 0, {5, 3, 0, 0}}, {0, 1, {0, 6, 0, 0}}, {0, 1, {3, 5, 0, 0}},
    {1, 0, {4, 2, 0, 0}}, {1, 0, {7, 1, 0, 0}}, {0, 1, {2, 4, 0, 0}}, {0, 1, {1, 7, 0, 0}},
};
// The first number runs 0, 1, 1, 0 and repeats; aFormationDataST2 runs the opposite way, 1, 0, 0,
// 1.
const match::FormationRow aFormationDataST1[12] = {
    {0, 1, {0, 6, 0, 0}}, {1, 0, {7, 1, 0, 0}}, {1, 0, {4, 2, 0, 0}}, {0, 1, {3, 5, 0, 0}},
    {0, 1, {0, 6, 0, 0}}, {1, 0, {7, 1, 0, 0}}, {1, 0, {6, 0, 0, 0}}, {0, 1, {1, 7, 0, 0}},
    {0, 1, {2, 4, 0, 0}}, {1, 0, {5, 3, 0, 0}}, {1, 0, {6, 0, 0, 0}}, {0, 1, {1, 7, 0, 0}},
};
const match::FormationRow aFormationDataST2[12] = {
    {1, 0, {4, 2, 0, 0}}, {0, 1, {3, 5, 0, 0}}, {0, 1, {0, 6, 0, 0}}, {1, 0, {7, 1, 0, 0}},
    {1, 0, {4, 2, 0, 0}}, {0, 1, {3, 5, 0, 0}}, {0, 1, {2, 4, 0, 0}}, {1, 0, {5, 3, 0, 0}},
    {1, 0, {6, 0, 0, 0}}, {0, 1, {1, 7, 0, 0}}, {0, 1, {2, 4, 0, 0}}, {1, 0, {5, 3, 0, 0}},
};
// Here all four slots are placed. In row 0, slots 0 and 2 get entries 8 and 15 on the positive z
// side, slots 1 and 3 get entries 18 and 21 on the negative side, so partners are two slots apart.
const match::FormationRow aFormationDataD1[8] = {
    {0, 1, {8, 18, 15, 21}}, {0, 3, {11, 22, 12, 17}}, {1, 0, {18, 8, 21, 15}}, {1, 2, {22, 11, 17, 12}},
    {2, 1, {13, 16, 10, 23}}, {2, 3, {14, 20, 9, 19}}, {3, 0, {16, 13, 23, 10}}, {3, 2, {20, 14, 19, 9}},
};
const match::FormationRow aFormationDataD4[8] = {
    {0, 1, {10, 16, 13, 23}}, {0, 3, {9, 20, 14, 19}}, {3, 0, {16, 13, 23, 10}}, {3, 2, {20, 14, 19, 9}},
    {2, 1, {15, 18, 8, 21}}, {2, 3, {12, 22, 11, 17}}, {1, 0, {18, 8, 21, 15}}, {1, 2, {22, 11, 17, 12}},
};
const match::FormationRow aFormationDataDT1[24] = {
    {0, 1, {8, 18, 15, 21}}, {1, 2, {20, 9, 19, 14}}, {1, 0, {16, 10, 23, 13}}, {2, 3, {12, 22, 11, 17}},
    {2, 1, {15, 18, 8, 21}}, {3, 2, {20, 14, 19, 9}}, {3, 0, {18, 15, 21, 8}}, {0, 3, {9, 20, 14, 19}},
    {0, 1, {10, 16, 13, 23}}, {1, 2, {22, 11, 17, 12}}, {1, 0, {18, 8, 21, 15}}, {2, 3, {14, 20, 9, 19}},
    {2, 1, {15, 18, 8, 21}}, {3, 2, {20, 14, 19, 9}}, {3, 0, {8, 13, 15, 10}}, {0, 3, {11, 22, 12, 17}},
    {0, 1, {8, 18, 15, 21}}, {1, 2, {20, 9, 19, 14}}, {1, 0, {18, 8, 21, 15}}, {2, 3, {14, 20, 9, 19}},
    {2, 1, {13, 16, 10, 23}}, {3, 2, {22, 12, 17, 11}}, {3, 0, {18, 15, 21, 8}}, {0, 3, {9, 20, 14, 19}},
};
const match::FormationRow aFormationDataDT2[24] = {
    {1, 0, {18, 8, 21, 15}}, {0, 3, {9, 20, 14, 19}}, {0, 1, {10, 16, 13, 23}}, {3, 2, {22, 12, 17, 11}},
    {3, 0, {18, 15, 21, 8}}, {2, 3, {14, 20, 9, 19}}, {2, 1, {15, 18, 8, 21}}, {1, 2, {20, 9, 19, 14}},
    {1, 0, {16, 10, 23, 13}}, {0, 3, {11, 22, 12, 17}}, {0, 1, {8, 18, 15, 21}}, {3, 2, {20, 14, 19, 9}},
    {3, 0, {18, 15, 21, 8}}, {2, 3, {14, 20, 9, 19}}, {2, 1, {13, 8, 10, 15}}, {1, 2, {22, 11, 17, 12}},
    {1, 0, {18, 8, 21, 15}}, {0, 3, {9, 20, 14, 19}}, {0, 1, {8, 18, 15, 21}}, {3, 2, {20, 14, 19, 9}},
    {3, 0, {16, 13, 23, 10}}, {2, 3, {12, 22, 11, 17}}, {2, 1, {15, 18, 8, 21}}, {1, 2, {20, 9, 19, 14}},
};

// Counts length bytes as well as row indices, so the result compares directly with ucPosition_: 12
// for the S list, 26 for T, 25 for DT. A list without its closing -1 would be read past its end.
long orderLength(const int8_t* order) {
    long n = 0;
    while (order[n] != -1) ++n;
    return n;
}

bool randomBit() { return (_sRandom::getRandMT_U32() & 1) != 0; }

}  // namespace

// Indexed by getFormation_index. The last number is where the walk starts and must point just past
// a length byte: in the S list 7 follows the length at index 6 and begins with row 4.
const match::FormationEntry match::aaaaFormationList[16] = {
    {aFormationDataS1, ascFormationTableS, 1},    {aFormationDataS2, ascFormationTableS, 7},
    {aFormationDataS2, ascFormationTableS, 1},    {aFormationDataS1, ascFormationTableS, 7},
    {aFormationDataST1, ascFormationTableT, 1},   {aFormationDataST2, ascFormationTableT, 1},
    {aFormationDataST1, ascFormationTableT, 14},  {aFormationDataST2, ascFormationTableT, 14},
    {aFormationDataD1, ascFormationTableS, 1},    {aFormationDataD4, ascFormationTableS, 7},
    {aFormationDataD1, ascFormationTableS, 7},    {aFormationDataD4, ascFormationTableS, 1},
    {aFormationDataDT1, ascFormationTableDT, 1},  {aFormationDataDT2, ascFormationTableDT, 1},
    {aFormationDataDT2, ascFormationTableDT, 1},  {aFormationDataDT1, ascFormationTableDT, 1},
};

// Groups of four with the signs of (x, z) (+,+), (+,-), (-,-), (-,+).
const _sSerial::_sVector3d match::avPlayerPosition[24] = {
    {10.0f, 0.0f, 124.85f},    {10.0f, 0.0f, -124.85f},   {-10.0f, 0.0f, -124.85f},  {-10.0f, 0.0f, 124.85f},
    {31.15f, 0.0f, 128.85f},   {31.15f, 0.0f, -128.85f},  {-31.15f, 0.0f, -128.85f}, {-31.15f, 0.0f, 128.85f},
    {27.425f, 0.0f, 124.85f},  {27.425f, 0.0f, -124.85f}, {-27.425f, 0.0f, -124.85f}, {-27.425f, 0.0f, 124.85f},
    {27.425f, 0.0f, 44.0f},    {27.425f, 0.0f, -44.0f},   {-27.425f, 0.0f, -44.0f},  {-27.425f, 0.0f, 44.0f},
    {41.15f, 0.0f, 128.85f},   {41.15f, 0.0f, -128.85f},  {-41.15f, 0.0f, -128.85f}, {-41.15f, 0.0f, 128.85f},
    {27.425f, 0.0f, 64.0f},    {27.425f, 0.0f, -64.0f},   {-27.425f, 0.0f, -64.0f},  {-27.425f, 0.0f, 64.0f},
};

// ---- formations ----

long match::getFormation_index() const {
    // Doubles selects the upper eight entries, the tiebreak flag the upper four of those, then
    // come end swap and server swap. Doubles with only a server swap gives 8 + 1 = 9:
    // aFormationDataD4 starting at 7.
    return ((ulSetting_ & kSET_DOUBLES) ? 8 : 0) + ((ulFlag_ & kFLAG_TIEBREAK) ? 4 : 0) +
           ((ulSetting_ & kSET_END_SWAP) ? 2 : 0) + ((ulSetting_ & kSET_SERVER_SWAP) ? 1 : 0);
}

// The tables switch in any status, but the walk restarts only in the ready status, so a switch
// during play leaves the position alone.
void match::setFormation() {
    const FormationEntry& entry = aaaaFormationList[getFormation_index()];
    pFormation_ = entry.rows;
    pOrder_ = entry.order;
    if (ucStatus_ != kSTATUS_READY) return;
    // Reads the length of the list's first group even when entry.start lies in a later one. This
    // holds because all groups of a list have equal length; a list with mixed lengths would need
    // the byte at entry.start - 1.
    ucGroup_len_ = static_cast<uint8_t>(pOrder_[0]);
    ucGroup_start_ = ucPosition_ = entry.start;
}

// The fallback is the first row of the first group. For example, position 14 kept from the T list
// is past the 12 entries of the S list.
long match::getFormation_row() const {
    // A table switched outside the ready status keeps the old position,
    // which the new order list may not have.
    if (ucPosition_ >= orderLength(pOrder_)) return pOrder_[1];
    return pOrder_[ucPosition_];
}

const match::FormationRow& match::row() const { return pFormation_[getFormation_row()]; }

// Expects the points to be updated already: any point on the board steps within the group, while
// 0-0 means a new game and moves to the next group. With the S list from start 1, points alternate
// positions 1 and 2, and the next games start at 4, 7, 10 and then 1 again.
void match::changeFormation() {
    if (aucPoints_[0] != 0 || aucPoints_[1] != 0) {
        if (++ucPosition_ >= ucGroup_start_ + ucGroup_len_) ucPosition_ = ucGroup_start_;
        ucFault_num_ = 0;
        return;
    }
    long pos = ucGroup_start_ + ucGroup_len_;
    // The sum lands on the next group's length byte, or on the closing -1 after the last group,
    // which wraps to index 0.
    if (pos >= orderLength(pOrder_)) pos = 0;
    ucGroup_len_ = static_cast<uint8_t>(pOrder_[pos]);
    ucGroup_start_ = ucPosition_ = static_cast<uint8_t>(pos + 1);
    // The ready status has to be set first, or setFormation would switch to the tiebreak tables
    // and keep the position just computed from the old list.
    if (ulFlag_ & kFLAG_TIEBREAK) {
        ucStatus_ = kSTATUS_READY;
        setFormation();
    }
}

// The mask and the remainder keep both indices inside their tables. Needs setFormation to have set
// the tables.
_sSerial::_sVector3d match::getPlayerPosition(long slot) const {
    return avPlayerPosition[row().position[slot & 3] % 24];
}

// ---- first server ----

void match::decideFirstServer() {
    // Sets slFirst_server_ together with ucOverside_serve_, which decideSides reads, so this has
    // to run first. Without a versus object the game master counts as -1.
    const vs* v = versus();
    const long master = v != nullptr ? v->getGame_master() : -1;
    const backup* b = backupOf();
    const long type = gameType();
    if (isChallengePlay()) {
        const ch_match* ch = challenge();
        if (ch != nullptr && ch->getFirst_server() == 1) {
            // Adding one and masking picks the other of slots 0 and 1: master slot 0 gives 1, and
            // 1 gives 0.
            const long masterSlot = v != nullptr ? v->getGame_master_plno() : 0;
            slFirst_server_ = static_cast<int32_t>(vs::getPlayer((masterSlot + 1) & 1));
            ucOverside_serve_ = 1;
        } else {
            slFirst_server_ = static_cast<int32_t>(master);
            ucOverside_serve_ = 0;
        }
    } else if (type == 1 || type == 3) {
        if (b != nullptr && b->getServer() == 1) {
            slFirst_server_ = static_cast<int32_t>(v != nullptr ? v->getVs_player() : -1);
            // The draw happens once. While ucFirst_server_decided_ stays set, later calls leave
            // the server and the overside flag as they were.
            ucOverside_serve_ = 0;
        } else if (ucFirst_server_decided_ == 0) {
            if (randomBit()) {
                slFirst_server_ = static_cast<int32_t>(master);
                ucOverside_serve_ = 1;
            } else {
                slFirst_server_ = static_cast<int32_t>(v != nullptr ? v->getVs_player() : -1);
                ucOverside_serve_ = 0;
            }
            ucFirst_server_decided_ = 1;
        }
    } else {
        slFirst_server_ = static_cast<int32_t>(master);
        ucOverside_serve_ = 0;
    }
}

void match::decideSides() {
    const vs* v = versus();
    const long type = gameType();
    const bool versusType = type == 1 || type == 3;
    const backup* b = backupOf();
    // The swap and camera bits are added to or toggled from what ulSetting_ already holds, so they
    // should be clear on entry. The stage must be set too, since it decides the camera outside
    // attract and challenge play.
    const bool serverSetting = b != nullptr && b->getServer() == 1;

    if (versusType ? (v != nullptr && v->getVs_player_plno() == 1)
                   : (v != nullptr && v->isThere_game_master() && type != 2))
        ulSetting_ |= kSET_END_SWAP;
    if (ucOverside_serve_ != 0 && !(serverSetting && versusType)) ulSetting_ |= kSET_SERVER_SWAP;
    // The bit was set just above, so the XOR clears it: with the master outside slot 0, rounds 1
    // and 4 end without the server swap and the other rounds with it.
    if (type == 2 && v != nullptr && v->getGame_master_plno() != 0) {
        ulSetting_ |= kSET_SERVER_SWAP;
        if (slRound_ == 1 || slRound_ == 4) ulSetting_ ^= kSET_SERVER_SWAP;
    }
    // Must come before the camera reversal, which may then set both bits again; attract play so
    // ends with both or neither.
    if (isAttractPlay()) ulSetting_ &= ~(kSET_END_SWAP | kSET_SERVER_SWAP);

    bool reverse;
    if (isAttractPlay() || isChallengePlay()) reverse = randomBit();
    else reverse = stageNumber() == 0 || stageNumber() == 3 || stageNumber() == 5;
    if (reverse) ulSetting_ |= kSET_CAM_REVERSE;
    // Toggling both bits offsets the turned camera. In singles, index 0 becomes 3: the same table
    // from start 7, whose row 4 puts slot 0 at (-10, -124.85) instead of (10, 124.85).
    if (reverse) ulSetting_ ^= kSET_END_SWAP | kSET_SERVER_SWAP;
    // Comes last because the table index is built from the bits settled above.
    setFormation();
}

// ---- tournament ----

long match::getTournament_list(long list, long round) const {
    // Lists 0 and 1 hold opponents, list 2 the stages. Zero for a bad index is also a valid entry,
    // so callers can't detect the error from it.
    if (list < 0 || list > 2 || round < 0 || round >= kROUND_NUM) return 0;
    return aslTournament_[list * kROUND_NUM + round];
}

void match::setTournament(long slot) {
    slot &= 3;
    int32_t* first = aslTournament_;
    int32_t* second = aslTournament_ + kROUND_NUM;
    int32_t* stages = aslTournament_ + 2 * kROUND_NUM;
    const bool singles = gameType() == 0 || gameType() == 1;
    const long own = playerAt(slot)->slChara;
    const long partner = playerAt(partnerOf(slot))->slChara;

    // At most two of the twelve are left out, so at least ten remain for the six or eight drawn
    // below.
    long candidates[12];
    long n = 0;
    for (long c = 0; c < 12; ++c)
        if (c != own && (singles || c != partner)) candidates[n++] = c;
    long drawn[8];
    if (singles) {
        mtrMath::selectNum_array(candidates, n, 6, drawn);
        // Singles writes the same opponent to both lists.
        for (int r = 0; r < 6; ++r) first[r] = second[r] = static_cast<int32_t>(checkPlayable_player(drawn[r]));
        first[6] = second[6] = static_cast<int32_t>(checkPlayable_player(13));
        // Singles stages are one of 0 to 2 first, then 3, 4, 5 and 6 for rounds 1 to 4, and 7 for
        // the last two.
        stages[0] = static_cast<int32_t>(_sRandom::getRandMT_U32() % 3);
        for (int r = 1; r <= 4; ++r) stages[r] = r + 2;
        stages[5] = stages[6] = 7;
    } else {
        mtrMath::selectNum_array(candidates, n, 8, drawn);
        // Each round takes two neighbours from the draw: round 1 gets drawn[2] and drawn[3].
        for (int r = 0; r < 4; ++r) {
            first[r] = static_cast<int32_t>(checkPlayable_player(drawn[2 * r]));
            second[r] = static_cast<int32_t>(checkPlayable_player(drawn[2 * r + 1]));
        }
        first[4] = static_cast<int32_t>(checkPlayable_player(13));
        second[4] = static_cast<int32_t>(checkPlayable_player(14));
        static const int32_t triples[3][3] = {{0, 3, 4}, {2, 4, 6}, {1, 6, 5}};
        const int32_t* t = triples[_sRandom::getRandMT_U32() % 3];
        for (int r = 0; r < 3; ++r) stages[r] = t[r];
        stages[3] = stages[4] = 7;
    }
    for (int r = 0; r < kROUND_NUM; ++r) stages[r] = static_cast<int32_t>(checkPlayable_stage(stages[r]));
}

bool match::isBoss() const {
    if (isAttractPlay() || isChallengePlay()) return false;
    const long type = gameType();
    // The earliest rounds that qualify are 4 for type 0 and 2 for type 2.
    if (!((type == 0 && slRound_ > 3) || (type == 2 && slRound_ > 1))) return false;
    const vs* v = versus();
    const player* master = playerAt(v != nullptr ? v->getGame_master_plno() : 0);
    return !master->isTaken_game() && !master->isContinued();
}

void match::setNext_round() {
    const long type = gameType();
    if (slRound_ <= 5) {
        ++slRound_;
        // Type 0 goes from round 4 to 6, and type 2 from 2 to 4. The two checks after this block
        // give the same skip when isBoss is false, so rounds 5 and 3 are never left current for
        // those types.
        if (type == 0 && slRound_ > 4 && isBoss()) {
            ++slRound_;
            const vs* v = versus();
            const player* master = playerAt(v != nullptr ? v->getGame_master_plno() : 0);
            // Replaces the round 6 opponent in both lists; it must happen before setMatching reads
            // them below.
            if (master->score.bDeuce == 0 && master->getScore_total_taken_points() <= 5)
                aslTournament_[6] = aslTournament_[kROUND_NUM + 6] = 14;
        }
        if (type == 2 && slRound_ > 2 && isBoss()) ++slRound_;
    }
    if (type == 0 && slRound_ == 5) slRound_ = 6;
    if (type == 2 && slRound_ == 3) slRound_ = 4;
    setMatching();
}

bool match::isFinal_round() const {
    const long type = gameType();
    const vs* v = versus();
    const bool won = isWinner(v != nullptr ? v->getGame_master() : 0);
    // Round 4 is final only for a winning master who fails isBoss; one who passes still has round
    // 6 to play.
    if (type == 0) return slRound_ > 5 || (slRound_ == 4 && !isBoss() && won);
    if (type == 2) return slRound_ > 3 || (slRound_ == 2 && !isBoss() && won);
    return false;
}

void match::setMatching() {
    // setNext_round can raise slRound_ from 5 to 7, so the index is held to the last round.
    const long round = std::clamp<long>(slRound_, 0, kROUND_NUM - 1);
    const bool two = playersOnCourt() == 2;
    long k = 0;
    for (long slot = 0; slot < 4 && slot < playersOnCourt(); ++slot) {
        player* p = playerAt(slot);
        if (p->slPlayer != 4) continue;
        // The first computer player takes the first list, every later one
        // the second.
        const long list = two ? 0 : std::min<long>(k, 1);
        p->slChara = aslTournament_[list * kROUND_NUM + round];
        p->setPlayerData();
        p->resetServe_pos_x();
        ++k;
    }
    setStage(aslTournament_[2 * kROUND_NUM + round]);
}

void match::setChallenge_matching(const int32_t* mission) {
    if (mission == nullptr) return;
    static const long groups[7][3] = {{0, 5, -1}, {1, 8, -1}, {4, 9, -1}, {6, 10, 3},
                                      {11, 2, 7}, {13, -1, -1}, {14, -1, -1}};
    // mission needs at least 11 entries: the stage is at 9 and the opponent group at 10.
    const long group = mission[10];
    const vs* v = versus();
    const long own = playerAt(v != nullptr ? v->getGame_master_plno() : 0)->slChara;
    long candidates[3];
    long n = 0;
    if (group >= 0 && group < 7)
        for (long c : groups[group])
            if (c != -1 && c != own) candidates[n++] = c;
    // An empty choice, from an unknown group or a one-character group that matches the master's
    // own, falls back to 0 and avoids a remainder by zero. With group 3 and own character 10, the
    // draw is between 6 and 3.
    const long chara = n > 0 ? candidates[_sRandom::getRandMT_U32() % static_cast<uint32_t>(n)] : 0;
    for (long slot = 0; slot < 4 && slot < playersOnCourt(); ++slot) {
        player* p = playerAt(slot);
        if (p->slPlayer != 4) continue;
        p->slChara = chara;
        p->setPlayerData();
        p->resetServe_pos_x();
    }
    setStage(mission[9]);
}

// Only stores the draw; setVs_matching applies it, so this must run first, and applying it again
// keeps the same stage.
void match::setVs_stage() { slVs_stage_ = static_cast<int32_t>(checkPlayable_stage(getRandgen())); }

void match::setVs_matching() { setStage(slVs_stage_); }

long match::getKing_level() const {
    const backup* b = backupOf();
    if (b == nullptr) return 0;
    // Tested before attract play, so with both card settings at -1 the stored level is returned
    // there too.
    if (b->getCard_rw_1p_use() == -1 && b->getCard_rw_2p_use() == -1) return b->getKing_level();
    if (isAttractPlay()) return 0;
    const vs* v = versus();
    const long masterSlot = v != nullptr ? v->getGame_master_plno() : 0;
    auto capped = [](const player* p) -> long {
        return p->isUse_card() ? static_cast<long>(std::min<unsigned long>(p->getKing_num(), 99)) : 0;
    };
    const long type = gameType();
    if (type == 0) return capped(playerAt(masterSlot));
    // Takes the higher of the two partners after the cap: 40 and 120 give 99. A player without a
    // card counts as 0.
    if (type == 2) return std::max(capped(playerAt(masterSlot)), capped(playerAt(partnerOf(masterSlot))));
    return 0;
}
