// The voice calls of the sound object: names, score calls, the call of the
// server, shot shouts, ranks and the crowd.
#include <cmath>

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/sound/Sound.h"
#include "src/scene/Random.h"

using _sSerial::_sVector3d;

// Indexed by k: the character, or 15 and 16 when the two players concerned
// share one.
const long sound::alVoice_name_[17] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 25, 31, 27, 28};
// The four score tables run in step, so one k picks matching calls. The numbers are not a plain
// base plus k: character 12 has advantage cue 12, 13 has 18 and 14 has 137, so a new character
// needs its own entry in each table.
const long sound::alVoice_advantage_[17] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 137, 20, 21};
const long sound::alVoice_game_[17] = {27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 45, 138, 47, 48};
const long sound::alVoice_gamesetmatch_[17] = {52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 70, 139, 72, 73};
const long sound::alVoice_toserve_[17] = {77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 95, 140, 97, 98};

// Shot shouts of sheet 10 by character and shot kind 1..3.
const long sound::alVoice_shot_[15][3] = {{9, 10, 11},  {33, 34, 35}, {27, 28, 29}, {30, 31, 32}, {21, 22, 23},
                                          {18, 19, 20}, {3, 4, 5},    {24, 25, 26}, {0, 1, 2},    {6, 7, 8},
                                          {12, 13, 14}, {15, 16, 17}, {9, 10, 11},  {9, 10, 11},  {9, 10, 11}};

namespace {

const long (&kNAME)[17] = sound::alVoice_name_;
const long (&kADVANTAGE)[17] = sound::alVoice_advantage_;
const long (&kGAME)[17] = sound::alVoice_game_;
const long (&kGAMESETMATCH)[17] = sound::alVoice_gamesetmatch_;
const long (&kTOSERVE)[17] = sound::alVoice_toserve_;
const long (&kSHOT)[15][3] = sound::alVoice_shot_;

constexpr unsigned long kSHEET_VOICE = 2;
constexpr unsigned long kSHEET_SCORE = 5;
constexpr unsigned long kCUE_OUT_SCORE = 134;  // "04_line_out_02"
constexpr unsigned long kCUE_OUT_VOICE = 1;    // "04_line_out"
constexpr unsigned long kCUE_TIEBREAK = 103;   // "153_tiebreak"

// An index outside 0..16 reads entry 0 instead of running past the table. Callers rely on this,
// since ruleR1 can hand back a character straight from a player's field, without a range check.
long table(const long* t, long k) { return t[k >= 0 && k <= 16 ? k : 0]; }

// The root's match; none: server 0, receiver 1, round 0.
const match* rootMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }

}  // namespace

bool sound::isDoubles() const { return g_pTennis != nullptr && g_pTennis->slPlayerNum_ > 2; }

// The root's player in a slot (masked to 0..3); null without a root.
const player* sound::playerOf(long slot) {
    return g_pTennis != nullptr && g_pTennis->pPlayer_ != nullptr ? g_pTennis->pPlayer_[slot & 3] : nullptr;
}

// The 0 for an empty slot can't be told from a real character 0, so the comparisons below treat a
// missing player as sharing character 0.
long sound::characterOf(long slot) const {
    const player* p = playerOf(slot);
    return p != nullptr ? p->slChara : 0;
}

// The slots a player relates to are its own fields, set with its slot at the
// match's set-up; without a player, the slot itself.
long sound::rivalOf(long slot) {
    const player* p = playerOf(slot);
    return p != nullptr ? p->slRival : slot;
}

long sound::partnerOf(long slot) {
    const player* p = playerOf(slot);
    return p != nullptr ? p->slPartner : slot;
}

// In singles the result is c itself, or 15 for the lower slot and 16 for the higher when both
// sides play the same character. In doubles it follows whoever serves or receives the current
// point on plno's side, which may be plno's partner.
long sound::ruleR1(long c, long plno) const {
    if (!isDoubles()) {
        const long other = rivalOf(plno);
        if (characterOf(other) == c) return plno < other ? 15 : 16;
        return c;
    }
    const match* m = rootMatch();
    const long pointServer = m != nullptr ? m->getPoint_server() : 0;
    const long pointReceiver = m != nullptr ? m->getPoint_receiver() : 1;
    // Slots of equal parity form a side. With server 2 and receiver 1, plno 0 gives p = 2 and plno
    // 3 gives p = 1.
    const long p = (pointServer & 1) == (plno & 1) ? pointServer : pointReceiver;
    // When both partners share c, the lower slot of the pair takes 15: p = 2 with partner 0 gives
    // 16.
    if (characterOf(partnerOf(plno)) == c)
        return p < partnerOf(p) ? 15 : 16;
    return characterOf(p);
}

// Shared by the advantage and game calls, which differ only in the table they pass. The delay
// matters only after an out: the out call plays at once and the score call waits in the reserve
// queue.
void sound::playScoreCall(const long* t, long c, long plno, bool afterOut, long delay) {
    if (c < 0 || c > 15) c = 0;
    const unsigned long cue = static_cast<unsigned long>(table(t, ruleR1(c, plno)));
    if (afterOut) {
        playSe(kSHEET_SCORE, kCUE_OUT_SCORE, false, false);
        playSe_reserve(kSHEET_SCORE, cue, delay, false, true);
    } else {
        playSe(kSHEET_SCORE, cue, false, false);
    }
}

void sound::playVoice_player_name(long c) {
    // No slot is passed here, so a shared character can't be told apart and the limit is 14, which
    // keeps entries 15 and 16 out of reach.
    if (c < 0 || c > 14) c = 0;
    playSe(kSHEET_VOICE, static_cast<unsigned long>(kNAME[c]), false, false);
}

void sound::playVoice_player_name_reserve(long c, long plno, long delay) {
    if (c < 0 || c > 15) c = 0;
    playSe_reserve(kSHEET_VOICE, static_cast<unsigned long>(table(kNAME, ruleR1(c, plno))), delay, false, true);
}

void sound::playVoice_player_advantage(long c, long plno, bool afterOut, long delay) {
    playScoreCall(kADVANTAGE, c, plno, afterOut, delay);
}

void sound::playVoice_player_game(long c, long plno, bool afterOut, long delay) {
    playScoreCall(kGAME, c, plno, afterOut, delay);
}

// Unlike ruleR1, doubles keeps c unless the partner has the same character. In that case the
// match's server slot, not plno, chooses between 15 and 16: server 3 with partner 1 gives 16.
void sound::playVoice_player_server(long c, long plno, bool tieBreak, long delay) {
    if (c < 0 || c > 15) c = 0;
    const bool doubles = isDoubles();
    const long other = doubles ? partnerOf(plno) : rivalOf(plno);
    long k = c;
    if (characterOf(other) == c) {
        if (doubles) {
            const long s = rootMatch() != nullptr ? rootMatch()->getServer() : 0;
            k = s < partnerOf(s) ? 15 : 16;
        } else {
            k = plno < other ? 15 : 16;
        }
    }
    const unsigned long cue = static_cast<unsigned long>(table(kTOSERVE, k));
    if (tieBreak) {
        playSe(kSHEET_SCORE, kCUE_TIEBREAK, false, false);
        playSe_reserve(kSHEET_SCORE, cue, delay, false, true);
    } else {
        playSe(kSHEET_SCORE, cue, false, false);
    }
}

// In doubles two cues name the pair: k1 picks the game-set-match call and k2 the partner's name
// that follows. In singles k2 only serves to detect a shared character and is not played.
void sound::playVoice_player_gamesetmatch(long c, long plno, bool afterOut, long delay) {
    if (c < 0 || c > 15) c = 0;
    const bool doubles = isDoubles();
    const long other = doubles ? partnerOf(plno) : rivalOf(plno);
    bool m = false;
    if (doubles) {
        const long round = rootMatch() != nullptr ? rootMatch()->getRound() : 0;
        // Without the sides m stays 0.
        const vs* sides = g_pTennis != nullptr ? g_pTennis->pVs_ : nullptr;
        m = sides != nullptr && sides->getGame_master_plno() != 0;
        // Rounds 1 and 4 reverse which partner is called first. While m is false the lower slot
        // leads; while it is true the higher one does.
        if (round == 1 || round == 4) m = !m;
    }
    long k1 = c, k2 = characterOf(other);
    if (k1 == k2) {
        if (!doubles) {
            k1 = plno < other ? 15 : 16;
        } else {
            k1 = m ? 16 : 15;
            k2 = m ? 15 : 16;
        }
    } else if (doubles && ((!m && plno > other) || (m && plno < other))) {
        const long t = k1;
        k1 = k2;
        k2 = t;
    }
    const unsigned long gameSetMatch = static_cast<unsigned long>(table(kGAMESETMATCH, k1));
    const unsigned long name = static_cast<unsigned long>(table(kNAME, k2));
    if (afterOut) {
        playSe(kSHEET_VOICE, kCUE_OUT_VOICE, false, false);
        playSe_reserve(kSHEET_SCORE, gameSetMatch, delay, false, true);
        // The name goes 120 after the main call, counted from now: a delay of 60 queues the two at
        // 60 and 180.
        if (doubles) playSe_reserve(kSHEET_VOICE, name, delay + 120, false, true);
    } else {
        playSe(kSHEET_SCORE, gameSetMatch, false, false);
        if (doubles) playSe_reserve(kSHEET_VOICE, name, 120, false, true);
    }
}

void sound::playVoice_player_shot(long plno, long kind) {
    // An unknown shot kind stays silent, while a character out of range falls back to 0. Kinds
    // start at 1, hence the minus 1 below: character 1 with kind 2 shouts cue 34.
    if (kind < 1 || kind > 3) return;
    long c = characterOf(plno);
    if (c < 0 || c > 14) c = 0;
    const player* p = playerOf(plno);
    playSe_3D(10, static_cast<unsigned long>(kSHOT[c][kind - 1]), p != nullptr ? p->vPos : _sSerial::_sVector3d{}, true,
              false);
}

void sound::playVoice_rank(long rank) {
    if (rank < 0) rank = 0;
    if (rank > 7) rank = 7;
    // The clamped ranks 0..7 map to cues 15..22, so rank 2 plays cue 17.
    playSe(6, static_cast<unsigned long>(15 + rank), false, false);
}

// Places two shouts around the origin, the second slightly later. A coin toss decides which of
// them takes which side, and kind 2 adds a cue without a position first.
void sound::playVoice_audience(long kind) {
    const bool side = (_sRandom::getRandMT_U32() & 1u) == 0;
    if (kind == 2) playSe(12, 11, true, false);
    for (int shout = 0; shout < 2; ++shout) {
        const long r = static_cast<long>(_sRandom::getRandMT_U32() & 0xFFFFu);
        const bool first = (shout == 0) == side;
        // Angles count 65536 to the full turn. The two arcs mirror each other, each 270 degrees
        // wide: one runs from 45 down to about -225 degrees, the other from -45 up to about 225.
        // For r = 24576 they give -90 and 90 degrees, which are -x and +x.
        const long a = first ? 8192 - r % 49152 : r % 49152 - 8192;
        const float f = 1.0f + 399.0f * _sRandom::getRandMT_F32();
        const float t = static_cast<float>(a) * static_cast<float>(M_PI) / 32768.0f;
        const _sVector3d position{f * std::sin(t), 0.0f, -f * std::cos(t)};
        // Cue 0 stands for kinds other than 0 and 1, except that the first shout of kind 3 takes
        // its cue from sheet 3 instead.
        unsigned long cue = 0;
        if (kind == 0) {
            static constexpr unsigned long kCheer[3] = {3, 4, 5};
            cue = kCheer[_sRandom::getRandMT_U32() % 3];
        } else if (kind == 1) {
            static constexpr unsigned long kSigh[2] = {8, 9};
            cue = kSigh[_sRandom::getRandMT_U32() % 2];
        }
        if (shout == 0) {
            if (kind == 3)
                playSe_3D(3, (_sRandom::getRandMT_U32() & 1u) != 0 ? 4 : 3, position, true, false);
            else
                playSe_3D(12, cue, position, true, false);
        } else {
            // The remainder keeps the delay within 5..9, so the second shout never starts together
            // with the first.
            const long delay = 5 + static_cast<long>(_sRandom::getRandMT_U32() % 5);
            playSe_reserve_3D(12, cue, position, delay, true, false);
        }
    }
}
