// The base tactics' positioning, serve and receive, and chase decisions:
// where to stand between shots, when and where to serve, how the receiver
// steps, how long to react, where to run for the coming ball and which
// player of a side chases it.
#include <cmath>
#include <cstdlib>

#include "game/ai/AiPlayerReads.h"
#include "game/ai/AiCourt.h"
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
constexpr uint32_t kBALL_SERVE_FLIGHT = 0x20;
constexpr uint32_t kBALL_LOB = 0x40;
constexpr uint32_t kBALL_DROP = 0x80;
constexpr uint32_t kBALL_NO_COMMAND_SHOT = 0x100;
constexpr uint32_t kPL_SWINGING = 0x08;
constexpr uint32_t kPL_CONTACT = 0x100;

const ball* theBall() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }
const match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }
player* slotPlayer(long slot) {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr) return nullptr;
    // The mask keeps the index within four slots, so 5 reads slot 1.
    return g_pTennis->pPlayer_[slot & 3];
}
bool fourOnCourt() { return g_pTennis != nullptr && g_pTennis->slPlayerNum_ == 4; }
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float clampAbs(float v, float m) { return v > m ? m : (v < -m ? -m : v); }

}  // namespace

// ---- positioning ----

float ai_tactics::getBasePosZ(const _sVector3d* pos) {
    // Only the sign of z matters here: it picks the side of the net, while the depth comes from
    // the tactics level. A null pos stands for the own position.
    const _sVector3d* p = pos != nullptr ? pos : pPos;
    const float z = p != nullptr ? p->z : 0.0f;
    // The level starts out of range (5) until the first point sets it.
    const long level = slBaseTactics < 0 ? 0 : (slBaseTactics > 4 ? 4 : slBaseTactics);
    const float rate = fourOnCourt() ? afRateDoubles[level] : afRateSingles[level];
    return signOf(z) * rate * kBASELINE;
}

// Turns a depth into a level from 0, far behind the baseline, to 4, at the net. Without net the
// ends are cut to 1..3, with it level 3 becomes 4. A depth of 0.4 baselines thus gives 3 or 4, and
// one of 1.5 gives 1 or 0.
long ai_tactics::getBaseTactics(float z, bool net) {
    const float r = std::fabs(z) / kBASELINE;
    long level = r > 1.3f ? 0 : (r > 0.8f ? 1 : (r > 0.55f ? 2 : (r > 0.3f ? 3 : 4)));
    if (!net) {
        if (level == 0) level = 1;
        if (level == 4) level = 3;
    } else if (level == 3) {
        level = 4;
    }
    return level;
}

float ai_tactics::calcBaseZPos(bool partner) {
    const ai_tactics* t = this;
    const _sVector3d* at = pPos;
    if (partner) {
        t = partnerTactics();
        at = pPartnerPos;
        // A partner without tactics uses the own formation place, still on the partner's side of
        // the net.
        if (t == nullptr) t = this;
    }
    const float s = signOf(at != nullptr ? at->z : 0.0f);
    const long place = t->slFormationPosNext;
    // Outside the four places there is no depth to look up, and the bare sign is returned.
    if (place < 0 || place > 3) return s;
    return s * afPlaceDepth[place];
}

// Sorts a depth into the four formation places, 0 the deepest and 3 the nearest to the net; z of
// -70 gives 1.
long ai_tactics::convBaseZPos(const _sVector3d& pos) {
    const float z = std::fabs(pos.z);
    return z < 32.0f ? 3 : (z < 64.0f ? 2 : (z < 84.0f ? 1 : 0));
}

// Rates from 0 to 1 how good a moment this is to go to the net. The factors are multiplied, so any
// one at 0 rules it out. desideChasePos compares the result with a threshold from P[25].
float ai_tactics::getApproachRate() {
    const ball* b = theBall();
    if (b == nullptr || pAI == nullptr || pPos == nullptr) return 0.0f;
    if ((b->ulState_ & kBALL_WAIT_SERVE) != 0 || !(pAI->afChara[25] > 0.0f)) return 0.0f;
    // Where the ball rises through height 15 after its first bounce.
    const tnsBallLocus* B = b->getLandmark(5);
    if (B == nullptr) return 0.0f;
    const float n = static_cast<float>(b->slBound_frame_[0]);
    // A long flight before the first bounce helps: 45 frames give 0.25, 85 give 1. A short landing
    // point helps too: the ball at the baseline gives 0.5, at three quarters of it 1.
    const float a = clamp01((n - 45.0f) * 0.75f / 40.0f + 0.25f);
    const float bb = clamp01(2.0f * (1.0f - std::fabs(B->pos.z) / kBASELINE) + 0.5f);
    float r = a * bb;
    // The player is already nearer to the net than the ball, so there is nothing to approach.
    if (std::fabs(pPos->z) < std::fabs(B->pos.z)) r = 0.0f;
    // Spare time against the run, with 15 units free: time 40 and distance 40 give (40 - 25) / 30
    // = 0.5. The last factor grows from 0.75 to 1 as the adversary stands wider.
    const float c = clamp01((static_cast<float>(b->getLocusTimeZLine(B->pos.z)) - ((*pPos - B->pos).getLength() - 15.0f)) / 30.0f);
    float e = pAdvPos != nullptr ? std::fabs(pAdvPos->x) * 0.25f / kHALF_WIDTH + 0.75f : 1.0f;
    if (e > 1.0f) e = 1.0f;
    return r * c * e;
}

float ai_tactics::getApproachRateDefence() {
    const ball* b = theBall();
    if (b == nullptr || pAI == nullptr || pAdversary == nullptr) return 0.0f;
    if ((b->ulState_ & kBALL_WAIT_SERVE) != 0 || !(pAI->afChara[25] > 0.0f)) return 0.0f;
    if ((pAdversary->ulFlag & kPL_SWINGING) == 0) return 0.0f;
    const tnsSwingData* sw = pAdversary->getCurrentSwingData();
    // Only an adversary swing of rank above 4, hit from behind the service line, is worth
    // advancing on. The rate then grows from 0.25 at the centre to 1 at kHALF_WIDTH, and past it
    // beyond that.
    if (sw == nullptr || sw->slRank <= 4) return 0.0f;
    const _sVector3d& v = pAdversary->swingSearch.vBall;
    if (!(std::fabs(v.z) > kSERVICE_LINE)) return 0.0f;
    return 0.25f + 0.75f * std::fabs(v.x) / kHALF_WIDTH;
}

void ai_tactics::desideBaseTactics() {
    if (pAI != nullptr) pAI->setMove({0.0f, 0.0f, getBasePosZ(nullptr)});
}

void ai_tactics::execDefenceMove() {
    if (pAI == nullptr || pPos == nullptr || pAI->isOffensive()) return;
    // The nearest impact among the adversaries with contact; 1000 stands for none. At or below the
    // hold limit the method leaves the key as it is.
    long t = 1000;
    for (const player* a : {pAdversary, pAdversaryPartner}) {
        if (a == nullptr || (a->ulFlag & kPL_CONTACT) == 0) continue;
        if (a->swingSearch.slImpactFrames < t) t = a->swingSearch.slImpactFrames;
    }
    const playerManager* pm = g_pTennis != nullptr ? g_pTennis->pPlayerManager_ : nullptr;
    const long limit = pm != nullptr ? pm->tuning.slHold_limit : 5;
    if (!(t > limit)) return;
    const _sVector3d d = pAI->vMove - *pPos;
    const bool prevA = pAI->keyPrev.cButton_a != 0;
    // Two distances keep the button from flickering: it is pressed within 20 of the target, and
    // once pressed it is held out to 40.
    bool press = d.getLength() < (prevA ? 40.0f : 20.0f);
    // Moving mainly backward, away from the net, presses the button too. A new press is refused
    // for a run of 30 or more, and from 10 up when the run fits in the time before the adversary's
    // impact.
    if (std::fabs(d.x) < std::fabs(d.z) && signOf(d.z) == signOf(pPos->z)) {
        press = true;
        if (!prevA) {
            float tt = 1000.0f;
            float frame = 0.0f;
            const tnsSwingData* sw = pAdversary != nullptr ? pAdversary->swingSearch.pSwingData : nullptr;
            if (pAdversary != nullptr && (pAdversary->ulFlag & kPL_SWINGING) != 0 && sw != nullptr &&
                aiplayer::swingAnimFrame(*pAdversary, frame)) {
                // Frames left in the swing at its own speed: impact at 20, now at 8, speed 1.5
                // gives 8 frames. Without a running swing tt stays 1000, so new presses are
                // refused from 10 up.
                const float speed = pAdversary->getMotionSpeed();
                if (speed > 0.0f) tt = (aiplayer::impactFrame(*sw) - frame) / speed;
            }
            const float az = std::fabs(d.z);
            if (az >= 30.0f || (az >= 10.0f && az <= tt)) press = false;
        }
    }
    if (press) pAI->key.cButton_a = 1;
}

void ai_tactics::correctMovePosition() {
    const ball* b = theBall();
    // While chaseDelay runs the player has not reacted yet, so the target must not be improved.
    if (b == nullptr || pAI == nullptr || pPos == nullptr || pAI->chaseDelay > 0) return;
    const _sVector3d own = *pPos;
    long t = b->getLocusTimeZLine(own.z);
    const bool never = t < 0;
    // The ball does not cross the own depth; the entry at slBound_frame_[1] keeps the index valid,
    // and the test on never below discards it.
    if (never) t = b->slBound_frame_[1];
    const tnsBallLocus& E = entryAt(*b, t);
    const _sVector3d B = getBall2BoundPos();
    const _sVector3d start{own.x, own.y, pAI->vMove.z};
    _sVector3d dest = start;
    // Too late for the own depth, or the ball comes down in front of the player: go to the place
    // near the second bounce.
    if (never || static_cast<float>(t) - b->fCursor_ < 5.0f || std::fabs(B.z) < std::fabs(own.z)) {
        dest = B;
    } else if (E.pos.y > 25.0f) {
        // A ball high at the own depth: a registered point the player can
        // reach, else the crossing. Empty points are skipped.
        dest = E.pos;
        // The order is the preference: the first point that can be reached wins.
        for (int i : {1, 2, 6, 7}) {
            const tnsBallLocus* L = b->getLandmark(i);
            if (L != nullptr && isCatchable(L->pos)) {
                dest = L->pos;
                break;
            }
        }
    } else {
        _sVector3d D = E.pos;
        if (E.pos.y < 15.0f) {
            const tnsBallLocus* found = nullptr;
            // A low ball is looked for at height 15 or more: earlier in the flight when it is
            // falling, later when it is rising. The search ends where the vertical motion turns,
            // so it stays on the same arc. Without a find the depth already aimed for is kept.
            if (E.vec.y < 0.0f) {
                for (long i = t - 1; i >= 0 && entryAt(*b, i).vec.y < 0.0f; --i)
                    if (entryAt(*b, i).pos.y >= 15.0f) {
                        found = &entryAt(*b, i);
                        break;
                    }
            } else {
                for (long i = t + 1; i <= lastIndex(*b) && entryAt(*b, i).vec.y >= 0.0f; ++i)
                    if (entryAt(*b, i).pos.y >= 15.0f) {
                        found = &entryAt(*b, i);
                        break;
                    }
            }
            const float z = found != nullptr ? found->pos.z : start.z;
            D = {crossX(E.pos, E.vec, z), E.pos.y, z};
        }
        const float g = std::fabs(own.x - D.x);
        // Leaves room to swing: within 5 of the ball's line step out to 10 from it, between 5 and
        // 15 go onto it, beyond 15 aim 7 past it. Standing 3 to the right gives D.x + 10, standing
        // 20 to the right gives D.x - 7.
        const float side = g < 5.0f ? 10.0f : (g > 15.0f ? -7.0f : 0.0f);
        dest = {D.x + signOf(own.x - D.x) * side, 0.0f, D.z};
    }
    dest.y = 0.0f;
    pAI->setMove(dest);
}

// ---- serve and receive ----

long ai_tactics::getRandomRate(long n, const float* w) {
    // Picks an index with a chance in proportion to its weight. Takes 1 to 15 weights and returns
    // 0 for anything else or when all are zero. pAI must be set, as it is not tested here.
    if (n <= 0 || n >= 16 || w == nullptr) return 0;
    long nonZero = 0, only = 0;
    float sum = 0.0f;
    for (long i = 0; i < n; ++i) {
        if (w[i] == 0.0f) continue;
        ++nonZero;
        only = i;
        sum += w[i];
    }
    if (nonZero == 0) return 0;
    // With one choice nothing is drawn, so the generator does not advance.
    if (nonZero == 1) return only;
    // Weights 1, 0, 3 give a sum of 4: r at 0.9 picks index 0, r at 2.5 passes the running sum 1
    // and picks index 2.
    const float r = pAI->random.genrand_f32() * sum;
    float run = 0.0f;
    for (long i = 0; i < n; ++i) {
        if (w[i] == 0.0f) continue;
        run += w[i];
        if (run > r) return i;
    }
    return 0;
}

namespace {

// v with up to 10 % more, drawn from the brain's generator.
float spread(player_ai& ai, float v) { return v + ai.random.genrand_f32() * 0.1f * v; }

}  // namespace

void ai_tactics::desideTossUpTime() {
    if (pAI != nullptr) pAI->setModeTimer(toFrames(spread(*pAI, pAI->afChara[0])));
}

bool ai_tactics::isChallengeSAV() {
    if (pAI == nullptr) return false;
    const float* P = pAI->afChara;
    // A rate of zero switches the choice off without drawing a number.
    if (!(P[1] > 0.0f)) return false;
    float s = spread(*pAI, P[1]);
    const match* m = theMatch();
    // At a gap of more than two points P[2] gets a say as well, and the larger value counts.
    if (m != nullptr && std::labs(m->getPoints(0) - m->getPoints(1)) > 2) {
        const float s2 = spread(*pAI, P[2]);
        if (s2 > s) s = s2;
    }
    // spread adds up to 10 %, so a rate of 0.65 passes only on a draw above about 0.77, while one
    // above 0.7 always does.
    return s > 0.7f;
}

void ai_tactics::desideServeAim() {
    if (pAI == nullptr || pPos == nullptr) return;
    static const _sVector3d kCOURSE[3] = {{41.15f, 0.0f, 63.36f}, {0.0f, 0.0f, 64.0f}, {20.575f, 0.0f, 64.0f}};
    const float* P = pAI->afChara;
    // This 1 is what makes chaseTo look for a place further in on the following ball.
    if (isChallengeSAV()) slBaseSub = 1;
    // The serve goes diagonally: x and z both take the side opposite to the server's.
    const float sx = -signOf(pPos->x), sz = signOf(pPos->z);
    // Four weights from P[3] choose the kind and three from P[7] the course. An underarm serve is
    // kind 3 and skips the draw for the kind.
    const long kind = isUseUnderServe() ? 3 : getRandomRate(4, &P[3]);
    pAI->slServeKind = static_cast<int32_t>(kind);
    const _sVector3d& course = kCOURSE[getRandomRate(3, &P[7])];
    float x = course.x, z = course.z;
    // Kind 3 lands short and is drawn in to 30 % of its distance from the middle of the box: x of
    // 41.15 becomes 26.7475.
    if (kind == 3) {
        z = 38.4f;
        x = signOf(x) * ((std::fabs(x) - 20.575f) * 0.3f + 20.575f);
    }
    float f = spread(*pAI, P[10]);
    if (f > 1.0f) f = 1.0f;
    if (kind == 2) z *= 0.9f;
    // f scales the distance from the middle of the box: at 0.5 a course of 41.15 becomes 30.8625,
    // at 1 it is kept.
    pAI->setTarget({sx * ((x - 20.575f) * f + 20.575f), 0.0f, -sz * z}, -1);
    const float power = spread(*pAI, P[11]);
    pAI->fServePower = power < 1.0f ? power : 1.0f;
}

void ai_tactics::desideReceiveMove() {
    if (pAI == nullptr || pPos == nullptr) return;
    const float* P = pAI->afChara;
    _sVector3d D = *pPos;
    // P[15] is the chance to react to the serve at all, P[18] below the chance to read it right. A
    // receiver who does not react is sent to where he stands.
    if (pAI->random.genrand_f32() > P[15]) {
        pAI->setMove(D);
        return;
    }
    const match* m = theMatch();
    const player* S = m != nullptr ? slotPlayer(m->getServer()) : nullptr;
    if (S == nullptr) {
        pAI->setMove(D);
        return;
    }
    // Extends the line from the server through the target to the receiver's depth, giving the x
    // where the serve will pass.
    const float cx = crossX(S->vTarget, S->vPos - S->vTarget, D.z);
    const bool wide = std::fabs(S->vPos.x) > 24.69f;
    const float gap = std::fabs(cx - D.x);
    if (pAI->random.genrand_f32() > P[18]) {
        // A wrong read: step away from the serve.
        if (!(wide && std::fabs(D.x) < std::fabs(cx)) && gap >= 10.0f) D.x = D.x - signOf(cx - D.x) * 30.0f;
    } else {
        // Takes a place beside that line on the receiver's own side, 5 away when coming from 10 or
        // more, else 15. With cx at 20, a receiver at 35 goes to 25 and one at 24 goes to 35. A
        // serve power of 0.4 then draws him in to 0.7 of his depth.
        D.x = cx + signOf(D.x - cx) * (gap >= 10.0f ? 5.0f : 15.0f);
        if (S->fServe_power < 0.7f) D.z = D.z * (0.5f + 0.5f * S->fServe_power);
    }
    pAI->setMove(D);
}

// ---- chase and swing timing ----

void ai_tactics::desideChasePos() {
    // Level 5 is the starting value, before any point has set one; with a partner the formation
    // place then gives the depth.
    if (pPartner != nullptr && slBaseTactics == 5) {
        desideChasePosD();
        return;
    }
    if (pAI == nullptr) return;
    const float* P = pAI->afChara;
    // Approach the net after this shot.
    if (P[25] > 0.0f && getApproachRate() >= (1.0f - P[25]) * 0.25f + 0.25f) {
        slBaseSub = 1;
        slBaseTactics = 3;
    }
    chaseTo(getBasePosZ(nullptr));
}

void ai_tactics::desideChasePosD() { chaseTo(calcBaseZPos(false)); }

// Sets the move target for the coming ball. The place at the player's own depth is the fallback;
// one at depth zr is preferred, but only if isCatchable accepts it.
void ai_tactics::chaseTo(float zr) {
    const ball* b = theBall();
    if (b == nullptr || pAI == nullptr || pPos == nullptr || pPlayer == nullptr) return;
    const _sVector3d B = getBall2BoundPos();
    const _sVector3d F = *pPos + pPlayer->vMove * 10.0f;
    const _sVector3d Q = b->getLocusPosZLine(pPos->z)->pos;
    // Stands to the near side of the ball by 15 less half its height: 10 away at height 10, right
    // under it at 30, and past it when higher.
    _sVector3d D{Q.x - signOf(Q.x - F.x) * (15.0f - 0.5f * Q.y), Q.y, Q.z};
    if (std::fabs(B.z) < std::fabs(Q.z)) D = B;

    // A place at the base depth the player can reach in time, searched
    // further back when it comes in.
    _sVector3d R = b->getLocusPosZLine(zr)->pos;
    // Each step goes 5 further from the net, at most 20 times, until the ball can be caught there.
    // Past the depth of D there is no gain over the fallback.
    if (slBaseSub == 1) {
        for (int i = 0; i < 20 && !isCatchable(R); ++i) {
            zr += signOf(zr) * 5.0f;
            R = b->getLocusPosZLine(zr)->pos;
            if (std::fabs(zr) > std::fabs(D.z)) break;
        }
    }
    _sVector3d R2{R.x - signOf(R.x - F.x) * (15.0f - 0.5f * R.y), R.y, R.z};
    if (std::fabs(B.z) < std::fabs(R.z)) R2 = B;
    if (isCatchable(R2)) D = R2;
    pAI->setMove(D);
}

void ai_tactics::checkChasePos() {
    const ball* b = theBall();
    if (b == nullptr || pAI == nullptr || pPos == nullptr) return;
    // Also holds when the ball does not cross the own depth, since the negative time is below 5
    // too.
    if (b->getLocusTimeZLine(pPos->z) - static_cast<long>(b->fCursor_) < 5) pAI->setMove(getBall2BoundPos());
}

bool ai_tactics::isStartSwing() {
    // Both are called before either result is used, because each call fills the search record and
    // verdict of its kind that are read below.
    const bool k0 = isSwingable(0);
    const bool k1 = isSwingable(1);
    const int n = (k0 ? 1 : 0) + (k1 ? 1 : 0);
    if (n == 2) return true;
    if (n == 0) return false;
    const long c0 = pSearchNum[0];
    // Only kind 1 succeeded, so its own record sets the timing: the swing waits until the impact
    // is at most 39 frames away.
    if (c0 < 4) return pSearchBuff[1].slImpactFrames <= 39;
    if (c0 == 4) return pSearchBuff[0].slImpactFrames <= 119 && pSearchNum[1] == 3;
    return pSearchBuff[0].slImpactFrames <= 39;
}

namespace {

// A chaser's claim on the ball: reach, side and time.
float chaseScore(ai_tactics& T, const player& p, const ball& b) {
    const _sVector3d& at = p.vPos_old;
    const _sVector3d Q = b.getLocusPosZLine(at.z)->pos;
    const _sVector3d d = Q - at;
    float s = 0.0f;
    if (T.isCatchable(Q)) s += 1.0f;
    if (signOf(d.x) == static_cast<float>(T.slSideX)) s += 1.0f;
    if (signOf(Q.x - b.vPos_.x) != signOf(at.x - b.vPos_.x)) {
        const float w = std::fabs(Q.x - b.vPos_.x) / kDOUBLES_HALF_WIDTH;
        s += w < 1.0f ? w : 1.0f;
    }
    if (signOf(Q.x) == static_cast<float>(T.slSideX)) s += 1.0f;
    const float t = static_cast<float>(crossingIndex(b, at.z));
    // Nearness counts more when there is time left: the weight is 0.5 with 20 frames to go and
    // reaches its limit of 1 with 80. Further away than kDOUBLES_HALF_WIDTH the term becomes
    // negative.
    float f = ((t - b.fCursor_ - 20.0f) * 0.5f) / 60.0f + 0.5f;
    if (f > 1.0f) f = 1.0f;
    s += (1.0f - lengthXZ(d) / kDOUBLES_HALF_WIDTH) * f;
    return s;
}

}  // namespace

void ai_tactics::desideChasePerson() {
    if (pAI == nullptr) return;
    if (pPartner == nullptr) {
        pAI->reserveMode(player_ai::kMODE_CHASE);
        return;
    }
    // One of two computer players decides for both; without this the pair could set each other's
    // modes twice. Beside a human the player decides even if not the leader.
    if (!bLeader && !bPartnerHuman) return;
    const ball* b = theBall();
    const match* m = theMatch();
    if (b == nullptr) return;
    player_ai* other = pPartner->pAi;
    bool ownChases;
    if ((b->ulState_ & kBALL_SERVE_FLIGHT) != 0) {
        // A serve belongs to the receiver, whatever the distances.
        ownChases = m != nullptr && m->getReceiver() == pPlayer->slPlno;
    } else {
        const float own = chaseScore(*this, *pPlayer, *b);
        ai_tactics* pt = partnerTactics();
        const float partner = pt != nullptr ? chaseScore(*pt, *pPartner, *b) : 1.0f;
        // An equal score leaves the ball to the partner. Both modes are then set from this one
        // result, so one player chases and the other waits.
        ownChases = own > partner;
    }
    pAI->reserveMode(ownChases ? player_ai::kMODE_CHASE : player_ai::kMODE_CHASE_WAIT);
    if (other != nullptr) other->reserveMode(ownChases ? player_ai::kMODE_CHASE_WAIT : player_ai::kMODE_CHASE);
}

bool ai_tactics::isChase() {
    if (pPartner == nullptr) return true;
    const ball* b = theBall();
    const match* m = theMatch();
    if (b == nullptr || pPos == nullptr || pPartnerPos == nullptr) return true;
    if ((b->ulState_ & kBALL_SERVE_FLIGHT) != 0) return m != nullptr && m->getReceiver() == pPlayer->slPlno;
    const _sVector3d d0 = b->getLocusPosZLine(pPos->z)->pos - *pPos;
    const _sVector3d d1 = b->getLocusPosZLine(pPartnerPos->z)->pos - *pPartnerPos;
    const float l0 = lengthXZ(d0), l1 = lengthXZ(d1);
    float w0, w1;
    // The ball passes between the two: weights of 1 / distance stay comparable, so the factor 0.1
    // below can turn the choice. At distances 5 and 20 they are 0.2 and 0.05, and 0.02 against
    // 0.05 once the ball is past the nearer one.
    if (signOf(d0.x) != signOf(d1.x)) {
        // A player standing on the ball's path takes it.
        w0 = l0 > 0.0f ? 1.0f / l0 : 1e30f;
        w1 = l1 > 0.0f ? 1.0f / l1 : 1e30f;
    } else {
        const bool ownNearer = l0 < l1;
        // The ball passes both on the same side: the nearer one takes it outright, as even 100
        // times 0.1 beats 0.
        w0 = ownNearer ? 100.0f : 0.0f;
        w1 = ownNearer ? 0.0f : 100.0f;
    }
    const float now = b->fCursor_;
    // The front player has been passed, or the ball does not cross that depth and the time is
    // negative, so the claim drops to a tenth.
    if (std::fabs(pPos->z) < std::fabs(pPartnerPos->z) && static_cast<float>(b->getLocusTimeZLine(pPos->z)) < now)
        w0 *= 0.1f;
    if (std::fabs(pPartnerPos->z) < std::fabs(pPos->z) && static_cast<float>(b->getLocusTimeZLine(pPartnerPos->z)) < now)
        w1 *= 0.1f;
    return w1 < w0;
}

void ai_tactics::execChaseWait() {
    const ball* b = theBall();
    if (b == nullptr || pAI == nullptr) return;
    const _sVector3d* at = pPartnerPos != nullptr ? pPartnerPos : pPos;
    if (at == nullptr) return;
    _sVector3d Q = b->getLocusPosZLine(at->z)->pos;
    // The ball will cross the chaser's depth well inside this player's half, so the two swap
    // sides.
    if (signOf(Q.x) == static_cast<float>(slSideX) && std::fabs(Q.x) > 16.455f) exchangePosX();
    const float limit = 0.6f * kDOUBLES_HALF_WIDTH;
    Q.x = clampAbs(Q.x, limit);
    // Covers the half the chaser leaves open. In units of the doubles half width, side 1 with the
    // ball at -0.4 gives 0.4; with the ball at 0 the sum 0.8 is held at 0.6.
    const float x = clampAbs(static_cast<float>(slSideX) * 0.8f * kDOUBLES_HALF_WIDTH + Q.x, limit);
    pAI->setMove({x, 0.0f, getBasePosZ(nullptr)});
}

bool ai_tactics::isChangeChase() {
    const ball* b = theBall();
    if (b == nullptr || (b->ulState_ & kBALL_SERVE_FLIGHT) != 0 || pPartner == nullptr) return false;
    // The partner is swinging with frames still to go but without contact, so that swing will not
    // meet the ball and the chase can change hands.
    return (pPartner->ulFlag & kPL_SWINGING) != 0 && pPartner->swingSearch.slImpactFrames > 0 &&
           (pPartner->ulFlag & kPL_CONTACT) == 0;
}

void ai_tactics::desideSwingFreeze(float k) {
    const ball* b = theBall();
    // The opening shots are exempt. The frames are added to what is left of an earlier freeze.
    if (b == nullptr || pAI == nullptr || b->slShot_num_ <= 2) return;
    const float f = pAI->afChara[60] * k;
    if (f > 0.0f) pAI->swingFreeze += static_cast<int32_t>(toFrames(spread(*pAI, f)));
}

namespace {

bool serveInFlight(const ball& b) { return (b.ulState_ & kBALL_SERVE_FLIGHT) != 0; }

float serverPower() {
    const match* m = theMatch();
    const player* s = m != nullptr ? slotPlayer(m->getServer()) : nullptr;
    return s != nullptr ? s->fServe_power : 0.0f;
}

}  // namespace

// Adds up how long the player takes to react to the shot just hit, and adjusts afCharaAdd on the
// way. The total goes into chaseDelay, which holds back correctMovePosition while it is above
// zero.
void ai_tactics::desideChaseDelay() {
    const ball* b = theBall();
    if (b == nullptr || pAI == nullptr || pPos == nullptr) return;
    float* P = pAI->afChara;
    float* add = pAI->afCharaAdd;
    const _sVector3d own = *pPos;
    float d;
    if (serveInFlight(*b)) {
        d = P[12];
        if (serverPower() >= 1.0f) d *= 2.0f;
    } else {
        if (std::fabs(own.z) >= kSERVICE_LINE) {
            d = P[70];
            // Every ordinary ball takes a thousandth of the rate off the matching entry, so the
            // adjustment builds up over a rally.
            add[70] -= 0.001f * P[70];
        } else {
            d = P[71];
            add[71] -= 0.001f * P[71];
        }
        // The first matching kind wins. A drop that lands in front of the player lowers the entry
        // for drops by 20 % of its rate and raises the one for lobs by 15 %; a deep lob does the
        // reverse, and a no-command shot raises both.
        if ((b->ulState_ & kBALL_NO_COMMAND_SHOT) != 0) {
            d += P[72];
            add[73] += 0.15f * P[73];
            add[74] += 0.15f * P[74];
        } else if ((b->ulState_ & kBALL_DROP) != 0 && std::fabs(b->getLocusPosBoundPer(1.5f)->pos.z) < std::fabs(own.z)) {
            d += P[74];
            add[73] += 0.15f * P[73];
            add[74] -= 0.2f * P[74];
        } else if ((b->ulState_ & kBALL_LOB) != 0 && pAdvPos != nullptr &&
                   std::fabs(b->getLocusPosBoundPer(1.0f)->pos.z) > std::fabs(pAdvPos->z)) {
            d += P[73];
            add[74] += 0.15f * P[74];
            add[73] -= 0.2f * P[73];
        }
    }
    // Caught on the wrong foot: the last lever pointed away from the ball.
    const tnsKeyRecord& prev = pAI->keyPrev;
    const bool lever = prev.vDir.x != 0.0f || prev.vDir.z != 0.0f;
    const float qx = b->getLocusPosZLine(own.z)->pos.x;
    if (lever && prev.cButton_a == 0 && signOf(prev.vDir.x) != signOf(qx - own.x)) {
        d += P[69];
        if (serveInFlight(*b)) d += 0.5f * P[69];
        // The player keeps running the wrong way: the target is pushed on by kHALF_WIDTH in its
        // present direction and held within the court.
        const float x = clampAbs(pAI->vMove.x + signOf(pAI->vMove.x - own.x) * kHALF_WIDTH, kHALF_WIDTH);
        pAI->setMove({x, 0.0f, pAI->vMove.z});
    }
    // A fWeakness of 1 makes the delay half as long again.
    d *= 1.0f + 0.5f * fWeakness;
    if (d > 0.0f) pAI->chaseDelay += static_cast<int32_t>(toFrames(spread(*pAI, d)));
}

void ai_tactics::desideSwingWait() {
    const ball* b = theBall();
    if (b == nullptr || pAI == nullptr || pPos == nullptr) return;
    const float* P = pAI->afChara;
    const _sVector3d own = *pPos;
    const _sVector3d Q = b->getLocusPosZLine(own.z)->pos;
    float w;
    if (serveInFlight(*b)) {
        // The wait is shortest for a serve passing 9 to the side: there r is 0 and w is P[12]. At
        // 22 or more r is 1 and the wait doubles; right at the body it is about 1.7 times P[12].
        float r = std::fabs(std::fabs(Q.x - own.x) - 9.0f) / 13.0f;
        if (r > 1.0f) r = 1.0f;
        w = (r + 1.0f) * P[12];
        if (serverPower() >= 1.0f) w *= 2.0f;
    } else if ((b->ulState_ & kBALL_NO_COMMAND_SHOT) != 0) {
        w = P[72];
    } else if ((b->ulState_ & kBALL_DROP) != 0) {
        // A drop counts at half its rate, and only when it falls in front of the player.
        w = std::fabs(b->getLocusPosBoundPer(1.5f)->pos.z) < std::fabs(own.z) ? 0.5f * P[74] : 0.0f;
    } else if ((b->ulState_ & kBALL_LOB) == 0) {
        w = std::fabs(own.z) >= kSERVICE_LINE ? P[70] : P[71];
    } else {
        const bool deep = pAdvPos != nullptr && std::fabs(b->getLocusPosBoundPer(1.0f)->pos.z) > std::fabs(pAdvPos->z);
        // A lob delays the swing only while it is still above 20 at the player's depth.
        w = deep && Q.y > 20.0f ? P[73] : 0.0f;
    }
    w *= 1.0f + 0.5f * fWeakness;
    // Added to the wait already running, with up to 10 % more from spread. Unlike desideChaseDelay
    // this leaves afCharaAdd alone.
    if (w > 0.0f) pAI->swingWait += static_cast<int32_t>(toFrames(spread(*pAI, w)));
}
