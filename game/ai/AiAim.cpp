// The base tactics' shot simulation, aim and miss, and the ball-out and
// give-up judgements. The simulations run the player's own swing search and
// target steering on the real player with trial inputs and always put back
// what they touched: the swing search record, the state flags and the two
// frame counters.
#include <cmath>
#include <cstdlib>

#include "game/ai/AiPlayerReads.h"
#include "game/ai/AiCourt.h"
#include "game/ai/AiScore.h"
#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"

using _sSerial::_sVector3d;
using namespace aicourt;

namespace {

constexpr uint32_t kBALL_WAIT_SERVE = 0x10;
constexpr uint32_t kEV_OUT = 0x20;
constexpr uint32_t kPL_SWINGING = 0x08;
constexpr uint32_t kPL_CONTACT = 0x100;
// simulateSwing clears all four bits before it sets its own: 0x10 shifted by the kind gives 0x10,
// 0x20 or 0x40.
constexpr uint32_t kPL_SWING_KINDS = 0x10 | 0x20 | 0x40 | 0x400;
constexpr uint32_t kSW_NO_COMMAND = 0x1000000;
// The most frames a snipe-area steering runs: a whole flight.
constexpr long kMAX_STEER_FRAMES = ball::kLOCUS_MAX;

const ball* theBall() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }
const match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }
// Compared with the absolute value of x throughout, so it is measured from the centre line to one
// side. Without a match it falls back to kHALF_WIDTH.
float courtWidth() {
    const match* m = theMatch();
    return m != nullptr ? m->getCourtWidth() : kHALF_WIDTH;
}

// What a simulation changes on a player, put back when it ends, whichever
// way it ends.
class SavedState {
public:
    // Has to be built before the first trial write, since the copies are taken here. Only these
    // four fields are covered: anything else that a simulated call changes on the player stays
    // changed.
    explicit SavedState(player& p)
        : p_(p), search_(p.swingSearch), flags_(p.ulFlag), pull_(p.slPull_frame), preset_(p.slTarget_preset) {}
    ~SavedState() {
        p_.swingSearch = search_;
        p_.ulFlag = flags_;
        p_.slPull_frame = pull_;
        p_.slTarget_preset = preset_;
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    player& p_;
    tnsSwingSearch search_;
    uint32_t flags_;
    int32_t pull_;
    int32_t preset_;
};

// Clamps to 0..2 so that the result can index pSearchBuff and shift the kind flag: -1 gives 0, 5
// gives 2.
long kindIndex(long k) { return k < 0 ? 0 : (k > 2 ? 2 : k); }

}  // namespace

void ai_tactics::resetSearchBuff() {
    for (int i = 0; i < kSEARCH_RECORDS; ++i) {
        // -1 marks a record without a swing, which convTargetConsMiss and simulateSnipeArea test
        // for. A pSearchNum of 0 means not judged yet; isSwingable later stores its verdict there.
        pSearchBuff[i].slSwing = -1;
        pSearchNum[i] = 0;
    }
}

// ---- swing simulation ----

void ai_tactics::simulateSwing(long k, unsigned long& flags, _sVector3d& pos) {
    // Leaves flags and pos as they were, so the callers start them at zero, which reads as no
    // contact.
    if (pPlayer == nullptr) return;
    k = kindIndex(k);
    SavedState saved(*pPlayer);
    uint32_t f = (pPlayer->ulFlag & ~kPL_SWING_KINDS) | (0x10u << k);
    // The search reads the trial flags as the player's own (put back by
    // saved) and sets the contact bit in them.
    pPlayer->ulFlag = f;
    // The swing found stays in pSearchBuff[k] for the later power, miss and steering simulations;
    // the trial flags go back to the caller through flags, because the player's own are restored
    // on return.
    tnsSwingSearch scratch{};
    pPlayer->searchSwingMotion(pSearchBuff[k], scratch, f, pos);
    flags = f;
}

// Runs one trial search and turns it into a verdict in pSearchNum[k]: 1 no contact, 2 too slow, 4
// a rank below 2, taken at once, 5 a higher rank whose impact is near enough. A swing that is
// merely too early leaves the old verdict. On failure the move target is corrected as well, so a
// call is more than a query.
bool ai_tactics::isSwingable(long k) {
    const ball* b = theBall();
    if (b == nullptr || pAI == nullptr || pPos == nullptr || b->fCursor_ < 3.0f) return false;
    k = kindIndex(k);
    unsigned long flags = 0;
    _sVector3d pos{};
    simulateSwing(k, flags, pos);
    tnsSwingSearch& R = pSearchBuff[k];
    if ((flags & kPL_CONTACT) == 0) {
        R.slSwing = -1;
        pSearchNum[k] = 1;
        const _sVector3d Q = entryAtDepth(*b, pPos->z).pos;
        // The ball passes above 20 at the player's own depth and within 25 to the side: it is out
        // of reach here, so the player heads for the place near the second bounce instead.
        if (Q.y > 20.0f && std::fabs(Q.x - pPos->x) < 25.0f) {
            pAI->setMove(getBall2BoundPos());
            return false;
        }
    } else {
        // A search without a swing record has no rank to wait for.
        const long r = R.pSwingData != nullptr ? R.pSwingData->slRank : 0;
        if (r < 2) {
            pSearchNum[k] = 4;
            return true;
        }
        // A swing slower than its own start speed is dropped. Otherwise ranks 2 to 7 wait until
        // the frames to impact fall below the limit of their rank; the test r <= 7 also keeps the
        // index inside the table.
        if (R.pSwingData != nullptr && R.fSpeed < R.pSwingData->fStart_speed) {
            R.slSwing = -1;
            pSearchNum[k] = 2;
        } else if (r <= 7 && static_cast<float>(R.slImpactFrames) < afPriorityLimit[r]) {
            pSearchNum[k] = 5;
            return true;
        }
    }
    correctMovePosition();
    return false;
}

bool ai_tactics::isAirshotable(long k) {
    const ball* b = theBall();
    if (b == nullptr || b->fCursor_ < 3.0f) return false;
    unsigned long flags = 0;
    _sVector3d pos{};
    simulateSwing(k, flags, pos);
    return (flags & kPL_CONTACT) == 0;
}

// Compares the time left with the run needed, at about one unit a frame. The start is where the
// player will be after 10 more frames at the present speed, and the first 20 units are free. A
// point 50 away leaves a reach of 30 and so needs more than 53 frames. Points above 30, or after
// slBound_frame_[1], are refused.
bool ai_tactics::isCatchable(const _sVector3d& q) {
    const ball* b = theBall();
    if (b == nullptr || pPos == nullptr || pPlayer == nullptr || q.y > 30.0f) return false;
    const long t = b->getLocusTimeZLine(q.z);
    if (t < 0 || t > b->slBound_frame_[1]) return false;
    const float dt = static_cast<float>(t) - b->fCursor_;
    if (dt < 5.0f) return false;
    const _sVector3d F = *pPos + pPlayer->vMove * 10.0f;
    float reach = lengthXZ(q - F) - 20.0f;
    if (reach < 0.0f) reach = 0.0f;
    return reach + 23.0f < dt;
}

bool ai_tactics::isCatchable(const tnsBallLocus* e) { return e != nullptr && isCatchable(e->pos); }

// Steps 10 units over the ground from the 2.0 bound position back toward the 1.5 one and takes the
// ball's place at that depth. With the first at z 100 and the second straight before it at z 60,
// the result lies at z 90. When both coincide the first depth is used, which avoids a division by
// zero.
_sVector3d ai_tactics::getBall2BoundPos() {
    const ball* b = theBall();
    if (b == nullptr) return {};
    const _sVector3d A = b->getLocusPosBoundPer(2.0f)->pos;
    const _sVector3d B = b->getLocusPosBoundPer(1.5f)->pos;
    const float len = lengthXZ(B - A);
    const float z = len > 0.0f ? A.z + 10.0f * (B.z - A.z) / len : A.z;
    return b->getLocusPosZLine(z)->pos;
}

// Finds where and in how many frames a player meets the ball; a null p means the own player. A
// swing with contact already knows both. Otherwise the ball is taken at the depth where the swing
// motion ends, or at the present depth when no swing runs.
_sVector3d ai_tactics::getHitPos(player* p, long& frames) {
    if (p == nullptr) p = pPlayer;
    const ball* b = theBall();
    if (p == nullptr || b == nullptr) {
        frames = 0;
        return {};
    }
    if ((p->ulFlag & kPL_CONTACT) != 0) {
        frames = p->swingSearch.slImpactFrames;
        return p->swingSearch.vBall;
    }
    const float z = (p->ulFlag & kPL_SWINGING) != 0 ? aiplayer::motionEndPos(*p).z : p->vPos_old.z;
    long t = b->getLocusTimeZLine(z);
    const long now = static_cast<long>(b->fCursor_);
    // The ball does not cross that depth, so the time comes from slBound_frame_[1] and the place
    // from getBall2BoundPos.
    if (t < 0) {
        frames = b->slBound_frame_[1] - now;
        return getBall2BoundPos();
    }
    // Too high at the crossing: follow the flight in steps of 5 frames until it is below 30. The
    // step is cut at the last entry, so a ball that stays high ends there and the loop stops.
    const long last = lastIndex(*b);
    if (entryAt(*b, t).pos.y > 30.0f)
        while (t < last && !(entryAt(*b, t).pos.y < 30.0f)) t = t + 5 < last ? t + 5 : last;
    frames = t - now;
    return entryAt(*b, t).pos;
}

_sVector3d ai_tactics::getHitPos(player* p) {
    long frames = 0;
    return getHitPos(p, frames);
}

// ---- target steering ----

void ai_tactics::simulateKeyTarget(player* p, _sVector3d& out, const _sVector3d& lever) {
    if (p == nullptr) {
        out = {};
        return;
    }
    // Steering works on this copy, as vTarget is not among the fields SavedState restores. Outside
    // a swing the target is handed back unsteered.
    out = p->vTarget;
    if ((p->ulFlag & kPL_SWINGING) == 0) return;
    SavedState saved(*p);
    p->moveTarget(out, lever);
}

// Fills out with six targets, one for each lever direction of getKeyDir, steered until the impact.
// out must hold six entries and stays untouched when an input is missing. Without fromSearch the
// running swing is continued; with it a swing is set up from the last search.
void ai_tactics::simulateSnipeArea(player* p, long k, _sVector3d* out, bool fromSearch) {
    const ball* b = theBall();
    if (p == nullptr || out == nullptr || pAI == nullptr || b == nullptr) return;
    SavedState saved(*p);
    _sVector3d start;
    long frames;
    if (!fromSearch) {
        start = p->vTarget;
        frames = p->swingSearch.slImpactFrames;
    } else {
        const long kk = kindIndex(k);
        const tnsSwingSearch& R = pSearchBuff[kk % 2];
        if (R.slSwing <= 0) {
            p->swingSearch.slSwing = kk == 0 ? 0 : 15;
            p->swingSearch.vBall = p->vPos;
            frames = b->getLocusTimeZLine(p->vPos.z) - static_cast<long>(b->fCursor_);
        } else {
            p->swingSearch = R;
            p->swingSearch.vBall = R.vBall;
            frames = R.slImpactFrames;
        }
        // The record, preset and flags must be in place before the two setTarget calls, which get
        // nothing but a bool and work on the player. 0x88 holds the swinging bit and the bit by
        // which simulateShotMiss picks the player's own record.
        p->slTarget_preset = 10;
        p->ulFlag = (p->ulFlag & ~kPL_SWING_KINDS) | 0x88u | (1u << auSwingFlag[kk]);
        start = {p->setTarget_swing_x(true), 0.0f, p->setTarget_swing_z(true)};
    }
    if (frames > kMAX_STEER_FRAMES) frames = kMAX_STEER_FRAMES;
    // moveTarget works on the player itself, so each direction is started again from this trial
    // state; otherwise the second direction would begin with what the first one left behind.
    const uint32_t flags = p->ulFlag;
    const int32_t pull = p->slPull_frame;
    const int32_t preset = p->slTarget_preset;
    for (long n = 0; n < 6; ++n) {
        p->ulFlag = flags;
        p->slPull_frame = pull;
        p->slTarget_preset = preset;
        out[n] = start;
        const _sVector3d lever = pAI->getKeyDir(n);
        for (long c = frames; c > 0; --c) p->moveTarget(out[n], lever);
    }
}

// ---- miss ----

void ai_tactics::simulateShotMiss(long kind, float& power, float& missA, float& missB, player* p) {
    if (p == nullptr) p = pPlayer;
    // Cleared before the early returns, so a player without a brain or tactics reports no power
    // and no miss.
    power = missA = missB = 0.0f;
    if (p == nullptr) return;
    const tnsSwingSearch* R = nullptr;
    if ((p->ulFlag & 0x80u) != 0) {
        R = &p->swingSearch;
    } else {
        const player_ai* ai = p->pAi;
        if (ai == nullptr || ai->pTactics == nullptr) return;
        // Kinds share two records here: 0 and 2 read the first, 1 and -1 the second.
        R = &ai->pTactics->pSearchBuff[std::labs(kind) % 2];
    }
    power = R->fPower;
    missA = R->fMissX;
    missB = R->fMissZ;
}

float ai_tactics::simulateShotPower(long k, float f, player*) {
    const tnsSwingData* s = pSearchBuff[std::labs(k) % 2].pSwingData;
    const float h = s != nullptr ? s->fHeight : 0.0f;
    const float g = s != nullptr ? s->fLinkHeight : 0.0f;
    // A height difference of 5 costs a quarter: with f at 1 the result is 0.75, with f at 0 it is
    // 0.5625. Without swing data both heights are 0 and only the factor of f remains.
    const float v = (1.0f - (h - g) / 20.0f) * (0.75f + 0.25f * f);
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Moves t in place to where the shot would land with its miss. The callers that need the intended
// target keep a copy.
void ai_tactics::convTargetConsMiss(player* p, _sVector3d& t, tnsSwingSearch* s) {
    const ball* b = theBall();
    if (s == nullptr || s->slSwing == -1 || s->fMissX == 0.0f || b == nullptr) return;
    if (p == nullptr) p = pPlayer;
    const playerManager* pm = g_pTennis != nullptr ? g_pTennis->pPlayerManager_ : nullptr;
    const float depthScale = pm != nullptr ? pm->tuning.fMiss_rate : 0.9f;
    const float widthScale = pm != nullptr ? pm->tuning.fMiss_width : 2.5f;
    const tnsBallLocus& E = entryAt(*b, s->slImpactIndex);
    const float a = s->fMissX;
    if (a > 0.0f) {
        // Lengthens the shot away from the net and drags it along the ball's sideways motion. With
        // E.vec.z at -4, a at 0.5 and a scale of 0.9, a target at z 60 moves to 61.8.
        t.z += signOf(t.z) * std::fabs(E.vec.z) * a * depthScale;
        t.x += 0.5f * a * E.vec.x;
    }
    float m = s->fMissZ;
    if (m > 0.0f) {
        // The sideways miss is mirrored for a left-hander and again for swings with a 0x180 bit,
        // so both together cancel. The sign of the player's depth then mirrors it for the side of
        // the net.
        if (p != nullptr && p->bLefty) m = -m;
        if (s->pSwingData != nullptr && (s->pSwingData->ulFlag & 0x180u) != 0) m = -m;
        t.x += signOf(p != nullptr ? p->vPos_old.z : 0.0f) * widthScale * m;
    }
}

bool ai_tactics::isOutTarget(player* p, _sVector3d t, tnsSwingSearch* s) {
    convTargetConsMiss(p, t, s);
    // t came by value, so the caller's target keeps its place. Negating the inside test makes a
    // target that is not a number count as out.
    return !(std::fabs(t.x) <= courtWidth() - 1.0f && std::fabs(t.z) <= 117.85f);
}

bool ai_tactics::calcSafetyTarget(player* p, _sVector3d& t, tnsSwingSearch* s, _sVector3d* areas) {
    _sVector3d C = t;
    convTargetConsMiss(p, C, s);
    const float w = courtWidth();
    bool xFixed = false, zFixed = false;
    // The overshoot is measured on the missed copy but taken off the intended target. With w at 40
    // the limit is 38.5: a miss at 42 is 3.5 over, so a target at 39 becomes 35.5. The limits lie
    // 0.5 inside those of isOutTarget.
    if (std::fabs(C.x) > w - 1.5f) {
        t.x -= signOf(C.x) * (std::fabs(C.x) - (w - 1.5f));
        xFixed = true;
    }
    if (std::fabs(C.z) > 117.35f) {
        t.z -= signOf(C.z) * (std::fabs(C.z) - 117.35f);
        zFixed = true;
    }
    // Needs six entries, as simulateSnipeArea writes them: 1 and 4 bound x, 0 and 5 bound z. An
    // axis that was not corrected above is left alone.
    if (areas != nullptr) {
        // Keep to the reachable area when both of its ends lie on one side.
        if (xFixed && signOf(areas[4].x - t.x) == signOf(areas[1].x - t.x))
            t.x = std::fabs(areas[4].x - t.x) < std::fabs(areas[1].x - t.x) ? areas[4].x : areas[1].x;
        if (zFixed && signOf(areas[5].z - t.z) == signOf(areas[0].z - t.z))
            t.z = std::fabs(areas[5].z - t.z) < std::fabs(areas[0].z - t.z) ? areas[5].z : areas[0].z;
    }
    return xFixed || zFixed;
}

// ---- aim ----

void ai_tactics::desideAim() {
    if (pAI == nullptr || pPlayer == nullptr) return;
    const float m = pAI->vMove.x;
    const _sVector3d o = pPlayer->vPos;
    _sRandomObject& rnd = pAI->random;
    const uint32_t g = rnd.genrand_int32();
    // The parity of the low byte picks the side: even gives -1, odd gives 1. These draws come from
    // the brain's own generator, so adding or dropping one shifts all that follow.
    const float s = static_cast<float>((g & 0xFFu) % 2u) * 2.0f - 1.0f;
    float x, r;
    // m is the x the player is running to. Near the centre either side will do, at 80 to 95 % of
    // the width and 70 to 90 % of the depth.
    if (std::fabs(m) < 10.2875f) {
        x = s * (0.8f + 0.15f * rnd.genrand_f32()) * kHALF_WIDTH;
        r = 0.7f + 0.2f * rnd.genrand_f32();
    } else if (signOf(o.x - m) == signOf(o.x)) {
        // Running toward the centre: along the line, or a short angle.
        x = s * kHALF_WIDTH;
        r = signOf(x) != signOf(m) ? 0.1f + 0.1f * rnd.genrand_f32() : 0.9f + 0.1f * rnd.genrand_f32();
    } else {
        // Running outward: aim across to the other side, but straight down the middle for 86 of
        // the 256 values of the low byte.
        const float u = rnd.genrand_f32();
        x = -signOf(o.x) * kHALF_WIDTH * (0.8f + 0.1f * u);
        if ((rnd.genrand_int32() & 0xFFu) % 3u == 0) x = 0.0f;
        r = 0.7f + 0.1f * rnd.genrand_f32();
    }
    pAI->setScore({0.7f * x, 0.0f, signOf(o.z) * r * kBASELINE}, 0, 1.0f, 0.0f, -1);
}

// ---- ball out and give-up ----

bool ai_tactics::judgeBallOut() {
    const ball* b = theBall();
    if (b == nullptr || pAI == nullptr || pPos == nullptr || pPlayer == nullptr) return false;
    const tnsBallLocus* B = b->getLocusPosBoundPer(1.0f);
    if ((b->ulState_ & kBALL_WAIT_SERVE) != 0 || (B->flag & kEV_OUT) == 0) return false;
    // Only the side that is to play the ball may let it go, and not once the player or the partner
    // has a swing with contact.
    if (!pAI->isOffensive() || (pPlayer->ulFlag & kPL_CONTACT) != 0) return false;
    if (pPartner != nullptr && (pPartner->ulFlag & kPL_CONTACT) != 0) return false;
    const float* P = pAI->afChara;
    const long t = crossingIndex(*b, pPos->z);
    // P[77] and P[78] are how far past the lines the ball must land to be left alone. When it
    // arrives by P[79] the margins shrink to 30 %, 10 becoming 3.
    float mx = P[77], mz = P[78];
    if (static_cast<float>(t) <= P[79]) {
        mx *= 0.3f;
        mz *= 0.3f;
    }
    const float oz = std::fabs(pPos->z);
    // A player closer to the net than the bounce needs a larger error in depth: the margin doubles
    // at the net and is unchanged at the baseline.
    if (oz < std::fabs(B->pos.z)) mz *= 2.0f - oz / kBASELINE;
    const float w = courtWidth();
    return !(std::fabs(B->pos.x) <= w + mx + 0.5f && std::fabs(B->pos.z) <= kBASELINE + mz + 0.5f);
}

bool ai_tactics::judgeGiveUp() {
    const ball* b = theBall();
    if (b == nullptr || pAI == nullptr || pPos == nullptr || pPlayer == nullptr) return false;
    if ((b->ulState_ & kBALL_WAIT_SERVE) != 0) return false;
    const float* P = pAI->afChara;
    // Cleared first, then set by each test that holds, so a later one overrides: 3 replaces 0, and
    // 2 replaces 1. checkGiveUp reads the kind afterwards.
    pAI->slGiveUpKind = -1;
    bool result = false;
    const bool offensive = pAI->isOffensive();
    const bool swinging = (pPlayer->ulFlag & kPL_SWINGING) != 0;
    const _sVector3d B = b->getLocusPosBoundPer(1.0f)->pos;
    const float w = courtWidth();
    const float now = b->fCursor_;
    if (!offensive && now > 15.0f) {
        // A larger P[62] or P[63] narrows the margin down to -0.5: P[62] at 12 gives 8.5, at 30 it
        // would give -9.5 and is held at -0.5.
        float mx = 20.0f - P[62] + 0.5f, mz = 10.0f - P[63] + 0.5f;
        if (mx < -0.5f) mx = -0.5f;
        if (mz < -0.5f) mz = -0.5f;
        if (std::fabs(B.x) > w + mx || std::fabs(B.z) > kBASELINE + mz) {
            result = true;
            pAI->slGiveUpKind = 0;
        }
    }
    if (!offensive || swinging) {
        player* A = pAdversary;
        const tnsSwingData* sw = A != nullptr ? A->getCurrentSwingData() : nullptr;
        if (A != nullptr && (A->ulFlag & kPL_CONTACT) != 0 && sw != nullptr && (sw->ulFlag & kSW_NO_COMMAND) != 0 &&
            A->swingSearch.bBounced == 0) {
            // Adds how close the adversary is to the net and how wide the player stands. At half
            // of each the sum is 1.0 times keep: P[64] at 0.1 gives 0.9 and gives up, at 0.3 it
            // gives 0.7 and plays on.
            const float keep = 1.0f - P[64];
            if ((1.0f - std::fabs(A->vPos_old.z) / kBASELINE) * keep + (std::fabs(pPos->x) / kHALF_WIDTH) * keep > 0.8f) {
                result = true;
                pAI->slGiveUpKind = 3;
            }
        }
    } else if (g_pTennis != nullptr && g_pTennis->slPlayerNum_ == 2) {
        if (now > 15.0f) {
            const long t = crossingIndex(*b, pPos->z);
            // P[75] shortens the run that is judged. A distance of 80 with P[75] at 0.25 counts as
            // 60; 40 frames left cover 52, so the player gives up, while 50 frames cover 65.
            const float d = (entryAt(*b, t).pos - *pPos).getLength() * (1.0f - P[75]);
            if (d > 30.0f && (static_cast<float>(t) - now) * 1.3f < d) {
                result = true;
                pAI->slGiveUpKind = 1;
            }
        }
        const float bz = b->vPos_.z;
        // The ball is already behind the player on the same side, by more than a quarter to three
        // quarters of the baseline depth as P[76] goes from 0 to 1.
        if (signOf(bz) == signOf(pPos->z) && std::fabs(bz) > std::fabs(pPos->z) &&
            std::fabs(bz) - std::fabs(pPos->z) > (0.5f * P[76] + 0.25f) * kBASELINE) {
            result = true;
            pAI->slGiveUpKind = 2;
        }
    }
    return result;
}

// Tells whether the reason found by judgeGiveUp still holds. Kind 0 ends when the side becomes
// offensive; kind 3 ends when it is offensive and the ball crosses the player's depth less than 20
// away. Other kinds hold.
bool ai_tactics::checkGiveUp() {
    if (pAI == nullptr) return false;
    switch (pAI->slGiveUpKind) {
        case 0: return !pAI->isOffensive();
        case 3: {
            if (!pAI->isOffensive()) return true;
            const ball* b = theBall();
            if (b == nullptr || pPos == nullptr) return true;
            return lengthXZ(entryAtDepth(*b, pPos->z).pos - *pPos) >= 20.0f;
        }
        default: return true;
    }
}
