// The two boss opponents, king and duke: they read the adversary during its
// swing and predict where its shot lands, step back or in by its power, run
// to intercept, receive from deep, and score their shots by a table over the
// target's cell, the adversary's depth and reach, and the shot's strength.
#include <cmath>
#include <cstdlib>

#include "game/ai/AiCourt.h"
#include "game/ai/AiLearn.h"
#include "game/ai/AiScore.h"
#include "game/ai/AiTactSingles.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"

using _sSerial::_sVector3d;
using namespace aicourt;
using aitact::cross;

namespace {

constexpr uint32_t kSW_RUNNING = 0x4000000;
constexpr long kLEARNED = 256;

float clampAbs(float v, float m) { return v > m ? m : (v < -m ? -m : v); }

bool oneOf(long v, std::initializer_list<long> set) {
    for (long s : set)
        if (s == v) return true;
    return false;
}

// The player serving this point.
player* server() {
    // The mask keeps the index within 0 to 3, whatever number the match returns. A missing match,
    // game or player array gives null, which checkReceiveMove treats as no move to make.
    const match* m = aitact::theMatch();
    if (m == nullptr || g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr) return nullptr;
    return g_pTennis->pPlayer_[m->getServer() & 3];
}

}  // namespace

// ---- set-up and receive ----

void ai_tact_ac_king::initDetail() {
    // Maps parameters 0 to 5 onto strengths 0 to 1, with weakness as the complement: 4 gives
    // strength 0.8 and weakness 0.2. Nothing clamps here, so a parameter above 5 would make the
    // weakness negative.
    fStrength = fStrength_eff = 0.2f * static_cast<float>(slParam);
    fWeakness = 1.0f - 0.2f * static_cast<float>(slParam);
}

// The depth the boss is already heading for.
float ai_tact_ac_king::getBasePosZ(const _sVector3d*) { return pAI != nullptr ? pAI->vMove.z : 0.0f; }

void ai_tact_ac_king::initPerPoint() {
    ai_tactics::initPerPoint();
    // A receiver starts behind its baseline.
    if (pAI != nullptr && pPlayer != nullptr && pAI->mode == player_ai::kMODE_RECEIVE)
        pPlayer->vPos.z = -pPlayer->vDir.z * kBASELINE * 1.2f;
}

void ai_tact_ac_king::desideReceiveMove() {
    if (pAI == nullptr || pPos == nullptr) return;
    // Keeps x and halves the depth, so a receiver waiting at z 90 is sent to z 45, on its own side
    // of the net.
    pAI->setMove({pPos->x, pPos->y, 0.5f * pPos->z});
}

void ai_tact_ac_king::checkReceiveMove() {
    player* V = server();
    if (pAI == nullptr || pPos == nullptr || V == nullptr) return;
    const float left = V->getLastServeFrame();
    // Acts on the one frame where the server's count equals receiveFrame(). The bound comes first
    // because converting an infinite, NaN or huge float to long is undefined; written as a negated
    // comparison, it turns NaN away too.
    if (!(std::fabs(left) < 1e6f) || static_cast<long>(left) != receiveFrame()) return;
    const _sVector3d B{pPos->x, pPos->y, 0.9f * pPos->z};
    // Beside the line from the server's target through the server.
    _sVector3d C = cross(V->vTarget, V->vPos - V->vTarget, B);
    // The side step grows when the serve line already passes close by. With the boss at x 30, a
    // line at x 24 gives 24 + 15 = 39, while a line at x 10 gives 10 + 5 = 15.
    const float o = std::fabs(C.x - pPos->x) < 10.0f ? 15.0f : 5.0f;
    C.x += signOf(pPos->x - C.x) * o;
    pAI->setMove(C);
}

bool ai_tact_ac_duke::isUseUnderServe() {
    if (pAI == nullptr || pAdversary == nullptr || pAdvPos == nullptr) return false;
    // Projects the adversary 20 frames ahead at its present speed, so one still inside the
    // baseline but backing off quickly also counts as deep.
    const float z = pAdvPos->z + 20.0f * pAdversary->vMove.z;
    if (!(std::fabs(z) > kBASELINE)) return false;
    // The low byte is a multiple of 5 for 52 of its 256 values, so the underhand serve comes up
    // about one time in five once the depth condition holds.
    return (pAI->random.genrand_int32() & 0xFFu) % 5u == 0;
}

// ---- defence ----

void ai_tact_ac_king::desideBaseTactics() {
    if (pAI == nullptr || pPos == nullptr || pAdversary == nullptr) return;
    // Position and motion are stored before the adversary plays its shot. guessUnread later
    // compares them with the hit point to tell whether the adversary ran on, turned back or
    // overran the ball.
    vAdvPosBase = pAdversary->vPos;
    vAdvMoveBase = pAdversary->vMove;
    basePosition();
    // Both flags are cleared for the coming shot: the first lets checkBaseTactics read it afresh,
    // the second allows one more interception.
    bAdvShotNoted = false;
    bIntercept = false;
    aitact::alternateWhileSwinging(*this);
}

void ai_tact_ac_king::basePosition() {
    // Hands the bisector the depth the boss is already heading for, on the centre line, so the new
    // position answers the hit point without choosing another depth.
    const _sVector3d B{0.0f, 0.0f, pAI->vMove.z};
    pAI->setMove(aitact::bisector(aitact::ballAtAdversary(*this), B));
}

void ai_tact_ac_duke::basePosition() {
    long fr = 0;
    const _sVector3d hp = getHitPos(pAdversary, fr);
    // The distance the adversary must still run to its hit point. It is compared with multiples of
    // the frames left, which amounts to a required speed but needs no division when no frames are
    // left.
    const float dA = lengthXZ(hp - *pAdvPos);
    const float s = signOf(pPos->z);
    const float frames = static_cast<float>(fr);
    // In, by how far the adversary has to run.
    float a = 0.0f;
    // More than 0.5 units per frame, toward a hit point on the boss's own side in x, earns a step
    // in that grows with how wide the ball is: 40 at half the court's half width, 80 at the side
    // line. Otherwise more than 0.2 units per frame earns a flat 30.
    if (signOf(hp.x) == signOf(pPos->x) && dA > 0.5f * frames)
        a = std::fabs(hp.x) / kHALF_WIDTH * 80.0f;
    else if (dA > 0.2f * frames)
        a = 30.0f;
    float z = pPos->z - s * a;
    // The order of these two limits matters. From z 20 with a step of 80, z becomes -60, which
    // would pass the 35 test by its size alone and put the boss across the net; reset to 0 first,
    // it ends at 35 on its own side.
    if (signOf(z) != s) z = 0.0f;
    if (std::fabs(z) < 35.0f) z = s * 35.0f;
    _sVector3d M = aitact::bisector(hp, {0.0f, 0.0f, z});
    // Toward the adversary's hitting side near the net, away from it deep.
    float f = 2.0f * (1.0f - std::fabs(M.z) / 83.2f);
    // The factor is 0 at depth 83.2, reaches 1 at 41.6 and nearer, and -1 at 124.8 and beyond.
    // With the 0.8 below, x moves at most four fifths of the way toward the hit point, or as far
    // away from it.
    f = f < -1.0f ? -1.0f : (f > 1.0f ? 1.0f : f);
    M.x += (hp.x - M.x) * f * 0.8f;
    pAI->setMove(M);
}

// A zero weight makes checkBaseTactics ignore the guessed point, so an unread shot is expected in
// the middle of the snipe area.
void ai_tact_ac_king::guessUnread(_sVector3d&, float& w) { w = 0.0f; }

void ai_tact_ac_duke::guessUnread(_sVector3d& g, float& w) {
    const player& A = *pAdversary;
    // Relies on vWork holding the impact point, which checkBaseTactics stores before it calls
    // this. u is the run from the stored base position to the ball, e what is left of it now.
    const _sVector3d H = vWork;
    const _sVector3d u = H - vAdvPosBase;
    const _sVector3d e = H - A.vPos;
    const float sU = signOf(u.x), sE = signOf(e.x), sB = signOf(vAdvMoveBase.x), sV = signOf(A.vMove.x);
    const float sH = signOf(H.z);
    float side;
    // The adversary was already moving toward the ball and has kept to that side, which says
    // little about its aim, hence the weight of only 0.1. After a run of 20 or more sideways the
    // guess is the ball's side.
    if (sB == sE && sU == sE) {
        w = 0.1f;
        if (std::fabs(u.x) >= 20.0f) {
            side = sE;
        } else {
            // True about four times in five. With the boss near the centre the usual guess is the
            // ball's side; with the boss off centre it is the opposite one, and the fifth time the
            // guess is reversed.
            const bool often = (pAI->random.genrand_int32() & 0xFFu) % 5u != 0;
            if (std::fabs(pPos->x) < 0.3f * kHALF_WIDTH)
                side = often ? sE : -sE;
            else
                side = often ? -sE : sE;
        }
    } else if (sB == sE) {
        // The early motion pointed to the ball's present side, but the hit point is not on that
        // side of the base position, so the present motion is the better sign and weighs 0.7.
        side = sV;
        w = 0.7f;
    } else {
        side = sV;
        // Moving away from the ball's side just before the hit is taken as the clearer sign, 0.9
        // against 0.6.
        w = sV == sE ? 0.6f : 0.9f;
    }
    // Points 1 and 4 are the two side points of the snipe area. Which one lies at positive x
    // depends on the end the adversary plays from, so the side is multiplied by the sign of the
    // hit depth.
    g = sH * side > 0.0f ? avAdvSnipe[1] : avAdvSnipe[4];
}

void ai_tact_ac_king::checkBaseTactics() {
    if (pAI == nullptr || pPos == nullptr || pAdversary == nullptr || pAdvPos == nullptr) return;
    player& A = *pAdversary;
    // The first call with a contact reserved reads the shot and corrects the depth; later calls
    // for the same shot go straight to the interception test.
    if ((A.ulFlag & player_ai::kPL_CONTACT) == 0) return;
    const float tA = static_cast<float>(A.swingSearch.slImpactFrames);
    const float s = signOf(pPos->z);
    if (!bAdvShotNoted) {
        const long kA = (A.ulFlag & player_ai::kPL_SWING_B) != 0 ? 1 : 0;
        simulateSnipeArea(&A, kA, avAdvSnipe, false);
        pAdvSwingData = A.swingSearch.pSwingData;
        fAdvImpactFrames = tA;
        vWork = A.swingSearch.vBall;
        simulateShotMiss(kA, fAdvPower, fAdvMissX, fAdvMissZ, &A);
        for (_sVector3d& p : avAdvSnipe) {
            convTargetConsMiss(&A, p, &A.swingSearch);
            // The expected miss can push a point beyond the lines, so each is brought back into
            // the singles court before it serves as a prediction.
            p.x = clampAbs(p.x, kHALF_WIDTH);
            p.z = clampAbs(p.z, kBASELINE);
        }
        const _sVector3d H = vWork;
        const float angle = A.vRot.y;
        // The adversary's running direction and the ball's side, relative to
        // its facing.
        const _sVector3d& v = A.vMove;
        const float speed = std::sqrt(v.x * v.x + v.z * v.z);
        const float h = A.bLefty ? -1.0f : 1.0f;
        // At a speed of 0.3 or less the heading means nothing, so -1 stands for no direction; the
        // hit direction gets the same mark below when the ball is under about 0.7 units away.
        const long nMove = speed > 0.3f ? player::rad2no(player::subAngle(std::atan2(h * v.x, v.z), angle)) : -1;
        const _sVector3d d = H - A.vPos_old;
        const long nHit =
            d.x * d.x + d.z * d.z >= 0.5f ? player::rad2no(player::subAngle(std::atan2(d.x, d.z), angle)) : -1;
        const tnsRunData* run = currentRun(A);
        long g = -1;
        float w = 0.0f;
        auto apart = [](long a, long b) {
            return player::subNo(static_cast<signed char>(a), static_cast<signed char>(b)) > 2;
        };
        // The signs are tried from strongest to weakest and the first match wins. A run of kind 4
        // settles the direction with weight 1; a heading well apart from the ball's side, with a
        // side miss expected, weighs 0.6 times the speed.
        if (run != nullptr && run->scKind == 4) {
            g = run->scDir;
            w = 1.0f;
        } else if (nMove != -1 && nHit != -1 && fAdvMissX > 0.0f && apart(nMove, nHit)) {
            g = nMove;
            w = 0.6f * speed;
        } else if (A.slAnimTop > 1 && run != nullptr && run->scDir != -1 && apart(nMove, run->scDir)) {
            g = run->scDir;
            w = 0.5f;
        }
        const _sVector3d* a = avAdvSnipe;
        _sVector3d G{};
        if (g != -1) {
            // An early reading counts for less. The factor is 1 at 40 frames before impact, 0.75
            // at 70 and about 0.51 at 99; from 100 frames on the weight is simply 0.5.
            if (tA > 39.0f) w = tA <= 99.0f ? w * ((100.0f - tA) / 120.0f + 0.5f) : 0.5f;
            // Turns a direction number into a point of the snipe area, x and depth apart.
            // Direction 3 gives the x of point 4 and the depth of point 5; direction 0 gives the
            // middle x and the depth of point 0.
            G.x = oneOf(g, {0, 4}) ? (a[1].x + a[4].x) / 2.0f : (oneOf(g, {1, 2, 3}) ? a[4].x : a[1].x);
            G.z = oneOf(g, {2, 6}) ? (a[2].z + a[3].z) / 2.0f : (oneOf(g, {3, 4, 5}) ? a[5].z : a[0].z);
        } else {
            ai_learn* l = aitact::learners();
            ai_learn_snipe* snipe = l != nullptr ? l->getSnipe(&A) : nullptr;
            _sVector3d pos[kLEARNED];
            float wt[kLEARNED];
            // Without a readable direction the learned shots are asked next, 256 at the most. A
            // missing learner counts as no results and leads on to guessUnread.
            const long n = snipe != nullptr ? snipe->search(pos, wt, kLEARNED) : 0;
            if (n > 0) {
                float W = 0.0f;
                for (long j = 0; j < n; ++j) {
                    W += wt[j];
                    G = G + pos[j] * wt[j];
                }
                G = G * (1.0f / W);
                // Confidence grows with the total weight of the learned shots: 3 gives 0.3, and
                // from 6 on it stays at 0.6, so the centre keeps at least 0.4 of the blend.
                w = 0.1f * W < 0.6f ? 0.1f * W : 0.6f;
            } else {
                guessUnread(G, w);
            }
        }
        const _sVector3d C0{(a[1].x + a[4].x) / 2.0f, 0.0f, (a[2].z + a[3].z) / 2.0f};
        // Blends the middle of the snipe area with the guess: weight 0 gives the middle itself,
        // weight 1 the guess.
        vAdvTarget = C0 * (1.0f - w) + G * w;
        // Back against a weak shot, in against a strong one.
        _sVector3d M = pAI->vMove;
        if (fAdvPower >= powerDepth()) {
            // Against a shot of at least powerDepth() the boss keeps its depth unless it stands
            // too close: 45 is the floor when a side miss is expected, 50 when more than 60 frames
            // remain.
            if (fAdvMissX > 0.0f && std::fabs(M.z) < 45.0f) {
                M.z = s * 45.0f;
                pAI->setMove(M);
            } else if (tA > 60.0f && std::fabs(M.z) < 50.0f) {
                M.z = s * 50.0f;
                pAI->setMove(M);
            }
        } else {
            // Power 0.5 leaves the depth alone. At 30 frames, power 0.2 moves the boss 18 back
            // from the net and power 0.7 moves it 12 in; the lines below keep it at least 35 deep
            // on its own side.
            float z = M.z + 2.0f * (0.5f - fAdvPower) * tA * s;
            if (signOf(z) != s) z = 0.0f;
            if (std::fabs(z) < 35.0f) z = s * 35.0f;
            M.z = z;
            pAI->setMove(M);
        }
    }
    // Intercept the predicted line once the point is out of reach in time.
    if (!bIntercept && lengthXZ(vAdvTarget - *pPos) > tA) {
        const float z0 = getBasePosZ(nullptr);
        // The interception point is taken at the shallower of the present depth and the one headed
        // for, so the boss does not fall back to meet the ball. The test above allows it roughly
        // one unit of running per frame.
        const float z = std::fabs(pPos->z) <= std::fabs(z0) ? pPos->z : z0;
        const _sVector3d H = A.swingSearch.vBall;
        pAI->setMove(cross(H, vAdvTarget - H, {pPos->x, pPos->y, z}));
        // One interception per shot; otherwise the target would be set anew on each later call as
        // the boss moves.
        bIntercept = true;
    }
    bAdvShotNoted = true;
}

// ---- swing and aim ----

bool ai_tact_ac_duke::isStartSwing() {
    const bool k0 = isSwingable(0);
    // The second kind is examined too, but its answer is dropped: the duke starts its swing on
    // kind 0 alone.
    isSwingable(1);
    return k0;
}

void ai_tact_ac_king::desideAim() { aitact::aimAtSnipeAreas(*this, true); }

bool ai_tact_ac_king::netTest(const _sVector3d& aim, const _sVector3d& I, _sVector3d& N) {
    _sVector3d D;
    // N is filled before the early return below, because the duke's checkAim goes on to use it
    // even when this test fails. pAI, pAdversary and pAdvPos must have been checked by the caller.
    pAI->simulateNetPosition(pAdversary, N, D, 20);
    const float az = std::fabs(pAdvPos->z);
    bool near;
    float limit;
    // Running toward the net.
    if (signOf(D.z) == signOf(pAdversary->vDir.z)) {
        near = std::fabs(N.z) < 44.8f;
        // For an adversary at depth 30 that runs in, the aim must be deeper than 74.8. One that
        // does not run in must be within 19.2 of the net, and the aim deeper than 106.8.
        limit = az + 44.8f;
    } else {
        near = std::fabs(N.z) < 19.2f;
        limit = az + 76.8f;
    }
    if (!near || !(std::fabs(aim.z) > limit)) return false;
    const _sVector3d C = cross(I, aim - I, N);
    return std::fabs(C.x - N.x) < 40.0f;
}

namespace {

// The player's reserved swing may take a key command.
bool commandable(const player& P) {
    if ((P.ulFlag & player_ai::kPL_CONTACT) == 0) return false;
    const tnsSwingData* sw = P.swingSearch.pSwingData;
    // A swing without data is not barred from commands; the flag can forbid them only where there
    // is data.
    return sw == nullptr || (sw->ulFlag & player_ai::kSW_NO_COMMAND) == 0;
}

}  // namespace

void ai_tact_ac_king::checkAim() {
    if (pAI == nullptr || pPlayer == nullptr || pAdversary == nullptr || pAdvPos == nullptr) return;
    if (!commandable(*pPlayer) || pPlayer->swingSearch.slImpactFrames != 2) return;
    if (isOutTarget(pPlayer, pPlayer->vTarget, &pPlayer->swingSearch)) {
        // Two frames before impact, a target that would land out is answered with the command at
        // once, without looking at the adversary.
        pAI->setCommand(player_ai::kCMD_FORWARD, 0);
        return;
    }
    _sVector3d N;
    if (netTest(pAI->vTarget, pPlayer->swingSearch.vBall, N)) pAI->setCommand(player_ai::kCMD_FORWARD, 0);
}

void ai_tact_ac_duke::checkAim() {
    if (pAI == nullptr || pPlayer == nullptr || pAdversary == nullptr || pAdvPos == nullptr || pPos == nullptr) return;
    const long n = pPlayer->swingSearch.slImpactFrames;
    if (!commandable(*pPlayer) || n > 4) return;
    const _sVector3d I = pPlayer->swingSearch.vBall;
    _sVector3d N;
    const bool pass = netTest(pAI->vTarget, I, N);
    const float nz = std::fabs(N.z), pz = std::fabs(pPos->z), iz = std::fabs(I.z);
    // Does not compete with the frame 2 choices below: a passed test means the adversary is within
    // 44.8 of the net, and those need it beyond 57.6 or more.
    if (n == 2 && pass) pAI->setCommand(player_ai::kCMD_FORWARD, 0);
    // Impacts 50 to 60 deep are decided at four frames, those 40 to 50 deep one frame later and
    // against a slightly less deep adversary.
    if (n == 4 && nz > 108.8f && pz < 64.0f && iz > 50.0f && iz < 60.0f && I.y < 15.0f)
        pAI->setCommand(player_ai::kCMD_BACK_WAIT2, 0);
    if (n == 3 && nz > 96.0f && pz < 64.0f && iz > 40.0f && iz < 50.0f && I.y < 15.0f)
        pAI->setCommand(player_ai::kCMD_BACK_WAIT2, 0);
    if (n == 2) {
        if (nz > 96.0f && iz < 64.0f)
            pAI->setCommand(player_ai::kCMD_BACK_WAIT, 0);
        else if (nz > 57.6f && signOf(I.x) != signOf(N.x) && std::fabs(N.x) > 20.575f && pz < 64.0f && iz < 42.0f &&
                 std::fabs(I.x) > 20.0f && I.y < 18.0f)
            pAI->setCommand(player_ai::kCMD_SIDE_WAIT, I.x > 0.0f ? -1 : 1);
        else if (nz > 83.2f && pz < 64.0f && (iz - 39.0f) * 1.5f + 12.0f < I.y && I.y < 15.0f)
            pAI->setCommand(player_ai::kCMD_BACK_WAIT2, 0);
    }
}

// ---- scoring ----

void ai_tact_ac_king::calcBaseScore(AIScore& S) {
    if (pAI == nullptr || pAdversary == nullptr || pAdvPos == nullptr || pPlayer == nullptr) return;
    ScoreInputs in{};
    in.i = S.slSwing;
    // The remainder keeps the index at 0 or 1 even for a negative kind.
    tnsSwingSearch& R = pSearchBuff[std::labs(in.i) % 2];
    if (R.slSwing == -1) return;
    const bool out = isOutTarget(pPlayer, S.vTarget, &R);
    const bool b1s = in.i == 1 && std::fabs(S.vTarget.z) < 51.2f;
    if ((R.pSwingData != nullptr && (R.pSwingData->ulFlag & kSW_RUNNING) != 0 && std::fabs(R.vRacketPos.x) > kHALF_WIDTH) ||
        out) {
        // Term 6 gathers what speaks against a shot. A target that is out, or a running swing with
        // the racket beyond the side line, gets 100 there and skips the table.
        S.afTerm[6] += 100.0f;
        return;
    }
    float pw;
    simulateShotMiss(in.i, pw, in.mX, in.mZ);
    in.p = simulateShotPower(in.i, pw, nullptr);
    in.H = R.vBall;
    _sVector3d G = S.vTarget2;
    if (b1s) G.z *= 0.75f;
    in.D = G - in.H;
    const float gz = std::fabs(G.z);
    // Cells are numbered row plus column: 0 deep, 3 middle, 6 short, then 0 away from the impact's
    // side, 1 central, 2 on its side. A deep target on the other side is cell 0, a short one on
    // the same side cell 8.
    const long row = gz > 0.75f * kBASELINE ? 0 : (gz <= 0.4f * kBASELINE ? 6 : 3);
    const long column = std::fabs(G.x) < 16.46f ? 1 : (signOf(G.x) == signOf(in.H.x) ? 2 : 0);
    in.cell = row + column;
    in.strong = in.p > 0.5f && in.mX == 0.0f;
    const _sVector3d E = in.H + in.D * (b1s ? 1.2f : 1.6f);
    _sVector3d Apos = *pAdvPos;
    const bool duke = isDuke();
    const float a = duke ? 40.0f : 60.0f, b = duke ? 30.0f : 40.0f, c = duke ? 0.5f : 1.0f;
    // Frames the ball needs to come level with the adversary, fewer with more power. Over 178.275
    // units at power 0.5 the king counts 40 and the duke 12.5; kind 1 adds a tenth, and a short
    // one 60 percent on top.
    float tB = (a - b * in.p) * std::fabs(Apos.z - in.H.z) / 178.275f * c;
    if (in.i == 1) tB *= 1.1f;
    if (b1s) tB *= 1.6f;
    const float t = static_cast<float>(R.slImpactFrames);
    const float r1 = pAI->simulateMoveableArea(static_cast<long>(t + 10.0f), Apos, pAdversary);
    const float r2 = pAI->simulateMoveableArea(toFrames(t + tB), Apos, pAdversary);
    _sVector3d X = cross(in.H, in.D, Apos);
    // A shot whose extended path ends before the adversary's depth never passes it, so the
    // distance to run is measured to that end instead.
    if (std::fabs(E.z) < std::fabs(X.z)) X = E;
    in.d = lengthXZ(Apos - X);
    in.same = signOf(Apos.x) == signOf(G.x);
    in.outReach = r2 < in.d && in.d > 37.035f && !in.same;
    // Where the adversary's reach toward the centre ends.
    const float xR = Apos.x - signOf(Apos.x) * r1;
    // From x 40 a reach of 35 ends at 5, close enough to the centre; a reach of 50 ends at -10,
    // past it. Both count as getting across.
    const bool across = std::fabs(xR) < 8.23f || signOf(xR) != signOf(Apos.x);
    // The adversary is wide and able to hurry back, and the target lies on the side it would
    // leave. outReach needs the opposite side, so the two cannot hold together.
    in.wideCover = std::fabs(Apos.x) > (duke ? 37.035f : 20.575f) && across && in.same;
    in.centreHit = std::fabs(in.H.x) < 0.3f * kHALF_WIDTH;
    in.advCentre = std::fabs(Apos.x) < 14.4025f;
    in.az = std::fabs(Apos.z);
    scoreByTable(S, in);
}

// Returns true once the candidate is settled, with or without a bonus. False comes back only for a
// strong kind 0 shot to the middle or short row, which the callers then judge by their own rules.
bool ai_tact_ac_king::shortOfBack(AIScore& S, const ScoreInputs& in) {
    float& t0 = S.afTerm[0];
    const long c = in.cell;
    if (in.outReach) {
        t0 += 10.0f;
    } else if (in.wideCover) {
        if (in.i != 0) return true;
        if (c == 2) t0 += 7.0f;
        else if ((c == 5 || c == 8) && in.centreHit) t0 += 6.9f;
        else if (c == 6) t0 += 6.6f;
        else if (c == 3) t0 += 3.6f;
    } else if (!in.strong) {
        if (c <= 2) t0 += 2.0f;
    } else {
        if (in.i != 0) return true;
        if (c <= 2) {
            t0 += 5.0f;
            return true;
        }
        return false;
    }
    return true;
}

void ai_tact_ac_king::scoreByTable(AIScore& S, const ScoreInputs& in) {
    float& t0 = S.afTerm[0];
    const long c = in.cell;
    const bool cH = in.centreHit;
    if (in.az < 71.31f) {
        if (shortOfBack(S, in)) return;
        // For strong shots, a short corner pays off when the adversary is close to the net or has
        // more than 53.495 to run to the shot's line.
        if ((c == 6 || (c == 8 && cH)) && !in.same && (in.az < 35.655f || in.d > 53.495f)) t0 += 4.8f;
        return;
    }
    if (in.outReach) {
        // With the adversary out of reach, kind 0 is paid more the deeper it goes and kind 1 more
        // the shorter. The central cells 1, 4 and 7 earn nothing here.
        if (in.i == 0) {
            if (c == 0 || c == 2) t0 += 10.0f;
            else if (c == 3 || (c == 5 && cH)) t0 += 9.5f;
            else if (c == 6 || (c == 8 && cH)) t0 += 9.0f;
        } else if (in.i == 1) {
            if (c == 6 || c == 8) t0 += 8.5f;
            else if (c == 3) t0 += 8.0f;
        }
    } else if (in.strong && in.wideCover) {
        if (in.i != 0) return;
        if (c == 0 || c == 2) t0 += 6.0f;
        else if (c == 3 || c == 6 || ((c == 5 || c == 8) && cH)) t0 += 7.0f;
    } else if (in.strong) {
        // A strong shot toward the adversary's side, or one passing within 28.805 of it, gains
        // nothing.
        if (in.same || in.d <= 28.805f) return;
        if (in.i == 0 && !(c == 1 || c == 4 || c == 7)) t0 += 7.3f;
        else if (in.i == 1 && (c == 0 || c == 2)) t0 += 7.0f;
    } else if (in.mX != 0.0f) {
        // With a side miss expected the table gives a mere 0.2, which hardly separates the
        // candidates.
        if (c == 2 || c == 3 || c == 6) t0 += 0.2f;
    } else if (in.wideCover) {
        if (in.i != 0) return;
        if (c == 0 || c == 2) t0 += 3.0f;
        else if (c == 3 || c == 6) t0 += 3.4f;
        else if ((c == 5 || c == 8) && cH) t0 += 4.0f;
    } else {
        if (in.same || in.i > 1) return;
        // Kind 1 gets half the corner bonus, 1 instead of 2, and 1.1 instead of 2.4 in cells 3 and
        // 6.
        const float k = in.i == 0 ? 1.0f : 0.5f;
        if (c == 0 || c == 2) t0 += 2.0f * k;
        else if (c == 3 || c == 6) t0 += in.i == 0 ? 2.4f : 1.1f;
        else if ((c == 5 || c == 8) && cH) t0 += 2.0f * k;
    }
}

void ai_tact_ac_duke::scoreByTable(AIScore& S, const ScoreInputs& in) {
    float& t0 = S.afTerm[0];
    const long c = in.cell;
    const long i = in.i;
    const bool cH = in.centreHit;
    // Returns of serve use their own small scale: 0.1 with a miss expected both ways, 0.2 with a
    // side miss, 0.5 for a weak return without one, 1 for a strong one, which must be kind 0.
    if (aitact::serveInFlight()) {
        const bool hNear = std::fabs(in.H.x) <= 37.035f;
        const bool m = in.mX != 0.0f;
        if (m && in.mZ != 0.0f) {
            if (i == 0 && oneOf(c, {6, 8})) t0 += 0.1f;
            if (i == 1 && oneOf(c, {6, 7, 8})) t0 += 0.1f;
        }
        if (m && in.mZ == 0.0f) {
            if (hNear && i <= 1 && oneOf(c, {6, 8})) t0 += 0.2f;
            if (!hNear && i == 1 && oneOf(c, {2, 3, 6, 8})) t0 += 0.2f;
        }
        if (!m && in.p <= 0.5f) {
            if (hNear && i <= 1 && oneOf(c, {6, 8})) t0 += 0.5f;
            if (!hNear && i == 0 && oneOf(c, {2, 3, 6})) t0 += 0.5f;
            if (!hNear && i == 1 && oneOf(c, {2, 3, 6, 8})) t0 += 0.5f;
        }
        if (!m && in.p > 0.5f && i == 0) {
            if (hNear && oneOf(c, {3, 5, 6, 8})) t0 += 1.0f;
            if (!hNear && oneOf(c, {2, 3, 6})) t0 += 1.0f;
        }
        // Not where the server tends to stand at a return.
        ai_learn* l = aitact::learners();
        ai_learn_serve* serve = l != nullptr ? l->getServe(pAdversary) : nullptr;
        _sVector3d pos[16];
        if (serve != nullptr && serve->search(pos, 16) >= 1) {
            const _sVector3d C = cross(in.H, in.D, pos[0]);
            // Of the learned places only the first one is used; a return passing within 20.575 of
            // it gets 10 against it, more than the bonuses above can make up within this table.
            if (std::fabs(C.x - pos[0].x) < 20.575f) S.afTerm[6] += 10.0f;
        }
        return;
    }
    if (in.az < 95.08f) {
        if (shortOfBack(S, in)) return;
        if (c == 6 && !in.same) t0 += 4.8f;
        else if (c == 8 && !in.same && !in.advCentre) t0 += 4.8f;
        return;
    }
    // Against a deep adversary.
    const bool exempt = in.same && !in.wideCover && !in.advCentre;
    switch (c) {
        case 0:
            if (in.outReach && i == 0) t0 += 8.0f;
            break;
        case 1:
        case 4:
        // Central targets get as much against them as a shot that lands out.
        case 7: S.afTerm[6] += 100.0f; break;
        case 2:
            if (in.outReach && i == 0) t0 += 7.0f;
            if (in.mX == 0.0f && in.wideCover) t0 += 7.0f;
            break;
        case 5:
            if (in.outReach && i == 0) t0 += 8.0f;
            if (in.mX == 0.0f && in.wideCover && cH) t0 += 5.0f;
            break;
        case 8:
            if (in.outReach) t0 += 10.0f;
            if (in.mX == 0.0f && in.wideCover && cH) t0 += 5.0f;
            break;
        case 3:
        case 6:
            if (in.outReach) {
                // Out of reach, cell 6 takes 10 for either kind, while cell 3 takes 9 for kind 0
                // only and nothing for kind 1.
                if (c == 6 || i == 0) t0 += c == 6 ? 10.0f : 9.0f;
            } else if (!exempt) {
                // Paid unless the target is on the side where an off-centre adversary stands and
                // it would not be caught running back to the centre.
                t0 += 5.0f;
            }
            break;
        default: break;
    }
}
