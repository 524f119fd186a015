// The lower doubles pair tactics (ids 7 and 8): one player up and one back,
// the leader guarding the lines from the opponents' hit point to two aim
// corners and choosing the chaser; the primer adapts its strength to the
// score, the elementary may switch the pair side by side.
#include <cmath>
#include <cstdlib>

#include "game/ai/AiTactDoubles.h"
#include "game/ai/AiTactHelp.h"
#include "game/ai/AiScore.h"
#include "game/court/Camera.h"

using namespace aitact;
using aicourt::kBASELINE;
using aicourt::kDOUBLES_HALF_WIDTH;
using aicourt::kHALF_WIDTH;
using aicourt::kSERVICE_LINE;

namespace {

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The places (rally / start) by the start mode; the primer's second column
// when the own side trails by 3 points or more.
bool startPlaces(long mode, bool trailing, int32_t& rally, int32_t& start) {
    switch (mode) {
    case player_ai::kMODE_SERVE:
    case player_ai::kMODE_RECEIVE:
        rally = start = 0;
        return true;
    case player_ai::kMODE_SERVE_WAIT:
        rally = start = trailing ? 1 : 2;
        return true;
    case player_ai::kMODE_RECEIVE_WAIT:
        rally = trailing ? 1 : 2;
        start = trailing ? 0 : 1;
        return true;
    default:
        // An unlisted mode leaves both places as they were; initPerPoint does not look at the
        // result, so the former values then stand.
        return false;
    }
}

}  // namespace

void ai_tact_acd_pair::initDetail() { strengthFromParam(*this); }

void ai_tact_acd_pair::desideDoublesTactics() { bNearNet = nearerNet(*this); }

void ai_tact_acd_pair::initPerPoint() {
    if (pAI == nullptr || pPos == nullptr || pPlayer == nullptr) return;
    const _sVector3d start = *pPos;
    // The side held at the start of the point decides which corner the player guards and which
    // half it returns to later.
    slSideX = static_cast<int32_t>(signOf(start.x));
    slFormation = slFormationNext = 1;
    const match* m = theMatch();
    const long own = pPlayer->slPlno & 1;
    // Positive when the opponents lead. The lowest bit of a player's number is its side, so own ^
    // 1 is the other pair.
    const long d = m != nullptr ? m->getPoints(own ^ 1) - m->getPoints(own) : 0;
    startPlaces(pAI->mode, !elementary() && d >= 3, slFormationPos, slFormationPosNext);
    pAI->setMove({start.x, start.y, calcBaseZPos(false)});
    // From here on the primer adapts to the score; the elementary keeps the strength it was set up
    // with.
    if (elementary() || m == nullptr) return;

    const long winner = m->getLast_point_player();
    const bool scoreless = m->getSets(0) == 0 && m->getSets(1) == 0 && m->getGames_now(0) == 0 &&
                           m->getGames_now(1) == 0 && m->getPoints(0) == 0 && m->getPoints(1) == 0;
    // Before the first point of the match there is no result to adapt to.
    if (winner < 0 || scoreless) return;
    const ball* b = theBall();
    const float n = b != nullptr ? static_cast<float>(b->slShot_num_) : 0.0f;
    // The last rally's length weighs the change: one shot gives 1, four give 0.8, and from nine on
    // it stays at 0.5, so a short, one-sided point counts for more.
    float w = 1.0f - (n - 1.0f) / 15.0f;
    if (w < 0.5f) w = 0.5f;
    if ((winner & 1) == own)
        fStrength -= 0.2f * w;
    else
        fStrength += 0.1f * w;
    fStrength = clamp01(fStrength);
    fStrength_eff = fStrength;
    const camera* c = g_pTennis != nullptr ? g_pTennis->pCamera_ : nullptr;
    // On the camera's side of the court the effective strength is squared, so 0.6 plays as 0.36,
    // while fStrength itself keeps 0.6.
    if (c != nullptr && signOf(start.z) == signOf(c->vecPos.z)) fStrength_eff = fStrength * fStrength;
    fWeakness = 1.0f - fStrength_eff;
    // A pair that keeps winning reacts later, one that keeps losing sooner;
    // the brain restores its parameters at the next point.
    const float k = 1.0f - 2.0f * fStrength_eff;
    // k runs from 1 at strength 0 through 0 at one half to -1 at full strength. At an effective
    // strength of 0.36 it is 0.28, which adds about 3.1 here.
    pAI->afChara[60] += 11.0f * k;
    pAI->afChara[69] += 10.0f * k;
    pAI->afChara[70] += 6.0f * k;
    pAI->afChara[71] += 4.0f * k;
}

void ai_tact_acd_pair::desideBaseTactics() {
    bAdvShotNoted = false;
    // The leader places both players, so the partner's own call stops here and cannot undo the
    // pairing.
    if (!bLeader || pAI == nullptr || pPos == nullptr || (ballState() & kBALL_WAIT_SERVE) != 0) return;
    if (elementary() && r8(*pAI) % 5 == 0) slFormation = slFormation == 1 ? 0 : 1;
    restoreFormation();

    player* hitter = pAdversary;
    if (pAdversary != nullptr && pAdversaryPartner != nullptr &&
        std::fabs(pAdversary->vPos.z) < std::fabs(pAdversaryPartner->vPos.z))
        hitter = pAdversaryPartner;
    _sVector3d H = getHitPos(hitter);
    if (elementary()) H.x *= 0.7f;

    const float s = signOf(pPos->z);
    _sVector3d corner[2];
    if (elementary()) {
        // The corners shift toward the hitter's side: a hit at positive x gives 28.805 and -20.575
        // instead of 24.69 on both sides.
        const float sx = signOf(H.x) * 4.115f;
        corner[0] = {24.69f + sx, 0.0f, s * 76.8f};
        corner[1] = {-24.69f + sx, 0.0f, s * 76.8f};
    } else {
        corner[0] = {28.805f, 0.0f, s * kSERVICE_LINE};
        corner[1] = {-28.805f, 0.0f, s * kSERVICE_LINE};
    }
    // The leader guards the corner on its own side and the partner the other one, so the two do
    // not cover the same line.
    const long i = slSideX >= 1 ? 0 : 1;
    auto guard = [&](const _sVector3d& c, float baseZ) {
        // Stands the player where the line from the hit point to its corner crosses its depth. The
        // primer strays up to a fifth wider, and the limit is applied after that so it stays
        // within the singles court.
        _sVector3d M = cross(H, c - H, {0.0f, 0.0f, baseZ}, vX_);
        if (!elementary()) M.x *= 1.0f + 0.2f * rnd(*pAI);
        M.x = clampAbs(M.x, kHALF_WIDTH);
        return M;
    };
    pAI->setMove(guard(corner[i], calcBaseZPos(false)));
    player_ai* other = brainOf(pPartner);
    // A partner without a brain or pair tactics gets no orders.
    if (other != nullptr && partnerTactics() != nullptr) other->setMove(guard(corner[1 - i], calcBaseZPos(true)));
}

void ai_tact_acd_pair::checkBaseTactics() {
    if (pAI == nullptr || pPos == nullptr) return;
    player* opp = firstContact(pAdversary, pAdversaryPartner);
    if (opp == nullptr) return;
    const long f = opp->swingSearch.slImpactFrames;
    const _sVector3d M = pAI->vMove;
    if (!bAdvShotNoted) {
        pAdvSwingData = swingAnimData(opp);
        fAdvImpactFrames = static_cast<float>(f);
        vWork = opp->swingSearch.vBall;
        // A ball to be struck deeper than 57.6 lets the player at place 1 move on to place 2.
        if (slFormationPosNext == 1 && std::fabs(vWork.z) > 57.6f) {
            slFormationPosNext = 2;
            pAI->setMove({M.x, M.y, calcBaseZPos(false)});
        }
        if (pAdvSwingData != nullptr && (pAdvSwingData->ulFlag & kSW_RETREAT) != 0) {
            // Runs after the step above, so an opponent's swing marked for retreat has the last
            // word on the formation.
            setFormation(0, 0);
            pAI->setMove({M.x, M.y, calcBaseZPos(false)});
        }
        bAdvShotNoted = true;
        // The call that reads the shot ends here; the choice below is left to a later call.
        return;
    }
    // One decision per shot, at exactly 20 or 25 frames before the opponent's impact, and only
    // from place 2.
    if (f != (elementary() ? 20 : 25) || slFormationPosNext != 2) return;
    const bool sameSide = signOf(pPos->x) == signOf(vWork.x);
    // The poaching spot lies 20 units across the centre from the player's own side; its depth is
    // filled in after the place has been changed to 3.
    const _sVector3d poach{-static_cast<float>(slSideX) * 20.0f, M.y, 0.0f};
    if (!elementary()) {
        if (!sameSide || !(std::fabs(vWork.x) > 10.97f)) return;
        // Of the six values 5 means poach, 3 and 4 mean cover the side line, and 0 to 2 mean stay:
        // one time in six, one in three and one in two.
        const long c = r8(*pAI) % 6;
        if (c == 5) {
            slFormationPosNext = 3;
            pAI->setMove({poach.x, poach.y, calcBaseZPos(false)});
        } else if (c >= 3) {
            pAI->setMove({static_cast<float>(slSideX) * kHALF_WIDTH, M.y, M.z});
        }
        return;
    }
    float power = 0.0f, missX = 0.0f, missZ = 0.0f;
    simulateShotMiss((opp->ulFlag & kPL_SWING_B) != 0 ? 1 : 0, power, missX, missZ, opp);
    // An opponent expected to miss in depth, or sideways from this player's side, invites the
    // poach. A hard shot without a side miss from wide on that side calls for covering the line
    // instead.
    if (missZ > 0.0f || (sameSide && missX > 0.0f)) {
        slFormationPosNext = 3;
        pAI->setMove({poach.x, poach.y, calcBaseZPos(false)});
    } else if (sameSide && std::fabs(vWork.x) > 21.94f && missX == 0.0f && power > 0.9f) {
        pAI->setMove({static_cast<float>(slSideX) * kHALF_WIDTH * 0.8f, M.y, M.z});
    }
}

void ai_tact_acd_pair::desideChasePerson() {
    ai_tactics* pt = partnerTactics();
    player_ai* other = brainOf(pPartner);
    if (pt == nullptr || other == nullptr) {
        // Without a partner that can take orders there is nothing to share out, and the single
        // player's rule applies.
        ai_tactics::desideChasePerson();
        return;
    }
    // One player decides for both, so the two reservations made at the end cannot contradict each
    // other.
    if (!bLeader || pAI == nullptr || pPlayer == nullptr) return;
    bool ownChases;
    bool swap = false;
    if ((ballState() & kBALL_SERVE_FLIGHT) != 0) {
        const match* m = theMatch();
        // The return of serve belongs to the appointed receiver, however near the partner may be.
        ownChases = m != nullptr && m->getReceiver() == pPlayer->slPlno;
    } else if (slFormationNext != 1) {
        const float own = distXZ(*pPos, getHitPos(pPlayer));
        const float partner = distXZ(*pPartnerPos, getHitPos(pPartner));
        // Each distance is measured to that player's own hit point. On a tie the partner goes.
        ownChases = own < partner;
    } else {
        // One up and one back: the question is put to the front player, whichever of the two it
        // is, and translated back to own or partner at the end.
        const bool ownFront = bNearNet;
        player* F = ownFront ? pPlayer : pPartner;
        ai_tactics& TF = ownFront ? static_cast<ai_tactics&>(*this) : *pt;
        const _sVector3d H = getHitPos(F);
        const float d = distXZ(F->vPos, H);
        const float side = static_cast<float>(TF.slSideX);
        bool front;
        // A ball high above a hit point close to the front player goes over it. The back player
        // takes it and the two change sides, so that the half it leaves is covered.
        if (H.y > (elementary() ? 30.0f : 25.0f) && d < 20.0f) {
            front = false;
            swap = true;
            if (elementary()) slFormationPosNext = 1;
        } else if (signOf(H.x - F->vPos.x) == side || d < 25.0f) {
            front = true;
        } else if (TF.slFormationPosNext != 3 || d >= 40.0f) {
            front = false;
        } else {
            front = true;
            swap = H.x * side > 5.0f;
        }
        // Equal values mean this player is the one chosen: back is chosen and it stands back, or
        // front is chosen and it stands in front.
        ownChases = front == ownFront;
    }
    pAI->reserveMode(ownChases ? player_ai::kMODE_CHASE : player_ai::kMODE_CHASE_WAIT);
    other->reserveMode(ownChases ? player_ai::kMODE_CHASE_WAIT : player_ai::kMODE_CHASE);
    if (swap) exchangePosX();
}

void ai_tact_acd_pair::execChaseWait() {
    if (pAI == nullptr || pPos == nullptr || pPlayer == nullptr) return;
    const float side = static_cast<float>(slSideX);
    if (!elementary()) {
        const _sVector3d M = pAI->vMove;
        // A player found on the wrong side keeps its depth and has its target mirrored to its own
        // half: side -1 turns x 20 into -20.
        if (signOf(pPos->x) != side) pAI->setMove({side * std::fabs(M.x), M.y, M.z});
        return;
    }
    if (pPartner != nullptr && (pPartner->ulFlag & kPL_CONTACT) != 0 &&
        signOf(pPartner->swingSearch.vRacketPos.x) == side)
        exchangePosX();
    const float s2 = static_cast<float>(slSideX);
    const _sVector3d M = pAI->vMove;
    if (signOf(pPos->x) != s2) pAI->setMove({s2 * 24.69f, M.y, M.z});
    long f = 0;
    const _sVector3d H = getHitPos(pPlayer, f);
    const float gap = std::fabs(H.x - pPos->x);
    // A sudden volley at a ball passing close by.
    if (gap > 10.0f && gap < 40.0f && f == 10 && r8(*pAI) % 10 == 0) {
        pAI->setKeySwing(0);
        // Aimed at the middle of the opponents' service line; the sign flip puts it across the
        // net. It needs a ball 10 to 40 to the side, exactly 10 frames away, and then a chance of
        // one in ten.
        pAI->setTarget({0.0f, 0.0f, -signOf(pPos->z) * kSERVICE_LINE}, -1);
    }
}

void ai_tact_acd_pair::desideAim() {
    if (pAI == nullptr || pPlayer == nullptr) return;
    for (long kind = 0; kind < 2; ++kind) {
        if (pSearchBuff[kind].slSwing < 0) continue;
        _sVector3d A[6];
        for (_sVector3d& a : A) a = pPlayer->vTarget;
        simulateSnipeArea(pPlayer, kind, A, true);
        for (long k = 0; k < 6; ++k) {
            // The primer leaves out points 2 and 5 for kind 1.
            if (!elementary() && kind == 1 && (k == 2 || k == 5)) continue;
            pAI->setScore(A[k], kind, 1.0f, 0.0f, k);
        }
        // Adds one target halfway between points 0 and 3, numbered -1 because it is not a snipe
        // point; the elementary scoring therefore gives it no bonus by target kind.
        pAI->setScore((A[0] + A[3]) * 0.5f, kind, 1.0f, 0.0f, -1);
    }
}

void ai_tact_acd_pair::checkAim() {
    if (pAI == nullptr || pPlayer == nullptr) return;
    if ((pPlayer->ulFlag & kPL_CONTACT) == 0 || pPlayer->swingSearch.slImpactFrames != 15) return;
    if (!elementary()) {
        // The primer does this blindly, about one time in five, without looking at where the
        // opponents stand.
        if (r8(*pAI) % 5 == 0) pAI->setCommand(player_ai::kCMD_FORWARD, 0);
        return;
    }
    if (r8(*pAI) % 2 != 0) return;
    const _sVector3d I = pPlayer->swingSearch.vBall;
    const _sVector3d D = pAI->vTarget - I;
    for (const _sVector3d* P : {pAdvPos, pAdvPartnerPos}) {
        // A missing opponent is skipped, and so is one not within 44.8 of the net.
        if (P == nullptr || !(std::fabs(P->z) < 44.8f)) continue;
        const _sVector3d C = cross(*P, vX_, I, D);
        // The shot passes within 20 of an opponent at the net. One such opponent is enough, so the
        // loop ends with the command.
        if (std::fabs(C.x - P->x) < 20.0f) {
            pAI->setCommand(player_ai::kCMD_FORWARD, 0);
            return;
        }
    }
}

namespace {

// The candidate against the two opponents: their feet on the shot line, the
// receiver (the one nearer the line), their separation and midpoint.
struct PairView {
    _sVector3d B, T, D, P[2], G, M;
    float e[2];
    long receiver;  // 0 the adversary, 1 its partner
};

PairView viewOf(const tnsSwingSearch& R, const AIScore& s, const _sVector3d* adv, const _sVector3d* advPartner) {
    PairView v{};
    v.B = R.vBall;
    v.T = s.vTarget;
    v.D = v.T - v.B;
    // The horizontal perpendicular of the shot, so that the distances below are measured square to
    // its line.
    const _sVector3d N = unitXZ({v.D.z, 0.0f, -v.D.x});
    v.P[0] = adv != nullptr ? *adv : _sVector3d{};
    // Without a partner both places hold the adversary: the separation becomes zero and the
    // midpoint is the adversary itself.
    v.P[1] = advPartner != nullptr ? *advPartner : v.P[0];
    for (int k = 0; k < 2; ++k) v.e[k] = distXZ(v.P[k], cross(v.B, v.D, v.P[k], N));
    // For a shot straight down x 0 with opponents at x 10 and 30 the distances are 10 and 30 and
    // the adversary receives. A tie goes to the partner.
    v.receiver = v.e[0] < v.e[1] ? 0 : 1;
    v.G = v.P[0] - v.P[1];
    v.M = (v.P[0] + v.P[1]) * 0.5f;
    return v;
}

}  // namespace

void ai_tact_acd_pair::calcBaseScore(AIScore& s) {
    if (elementary())
        calcBaseScoreElementary(s);
    else
        calcBaseScorePrimer(s);
}

void ai_tact_acd_pair::calcBaseScorePrimer(AIScore& s) {
    const tnsSwingSearch& R = pSearchBuff[std::labs(s.slSwing) % 2];
    if (R.slSwing < 0) return;
    const PairView v = viewOf(R, s, pAdvPos, pAdvPartnerPos);
    if ((ballState() & kBALL_SERVE_FLIGHT) != 0) {
        // A return beyond the service line earns 1, entered in the term that belongs to its kind.
        if (std::fabs(v.T.z) > kSERVICE_LINE) s.afTerm[s.slSwing == 0 ? 1 : 2] += 1.0f;
        return;
    }
    if (!bNearNet) {
        if (s.slSwing == 1) s.afTerm[2] += 0.1f;
        const player* rec = v.receiver == 0 ? pAdversary : pAdversaryPartner;
        const ball* b = theBall();
        // From the back, a small bonus for playing to the opponent who did not hit the ball last.
        if (rec != nullptr && b != nullptr && rec->slPlno != static_cast<int8_t>(b->ucHitter_)) s.afTerm[0] += 0.1f;
        return;
    }
    // Shots through the middle of the pair.
    const _sVector3d C = cross(v.B, v.D, v.M, vX_);
    // 1 for a shot straight through the middle of the pair, falling evenly to 0 when it passes a
    // doubles half width beside it and below 0 farther out.
    s.afTerm[0] += 1.0f - std::fabs(v.M.x - C.x) / kDOUBLES_HALF_WIDTH;
}

void ai_tact_acd_pair::calcBaseScoreElementary(AIScore& s) {
    const tnsSwingSearch& R = pSearchBuff[std::labs(s.slSwing) % 2];
    if (R.slSwing < 0 || pPos == nullptr) return;
    const PairView v = viewOf(R, s, pAdvPos, pAdvPartnerPos);
    float power = 0.0f, mx = 0.0f, mz = 0.0f;
    simulateShotMiss(s.slSwing, power, mx, mz);
    const float p = simulateShotPower(s.slSwing, power, nullptr);
    const float L = std::fabs(v.D.x);
    const float e = v.e[0] < v.e[1] ? v.e[0] : v.e[1];
    const _sVector3d X = cross(v.B, v.D, v.M, {std::fabs(v.G.x), 0.0f, std::fabs(v.G.z)});
    const float m = distXZ(X, v.M);
    // The shot measured against the opponents' separation: across their
    // line it falls below 1.
    const float c = std::fabs(unitXZ(v.D).dot(unitXZ(v.G)));
    const bool kind03 = s.slTargetKind == 0 || s.slTargetKind == 3;
    const bool kind25 = s.slTargetKind == 2 || s.slTargetKind == 5;
    float* t = s.afTerm;
    if ((ballState() & kBALL_SERVE_FLIGHT) != 0) {
        const bool deepNarrow = std::fabs(v.T.z) > kSERVICE_LINE && L < kHALF_WIDTH;
        if (std::fabs(v.B.x) > 31.15f) {
            if (deepNarrow) t[1] += 1.0f;
            // From a wide impact a long sideways path is worth as much as a deep, narrow one.
            if (L > 61.725f) t[1] += 1.0f;
        } else {
            if (deepNarrow) t[1] += 0.5f;
            // From nearer the centre the deep, narrow return counts half, and a target well out on
            // the side away from this player counts in full.
            if (signOf(v.T.x) != signOf(pPos->x) && std::fabs(v.T.x) > 20.575f) t[1] += 1.0f;
        }
        return;
    }
    // The gap between the opponents: the line passes within 20 of their midpoint while even the
    // nearer of them is more than 15 away from it.
    const bool across = m < 20.0f && e > 15.0f;
    if (bNearNet) {
        const ball* b = theBall();
        const float launch = b != nullptr ? aicourt::entryAt(*b, 0).vec.x : 0.0f;
        // At the net, sending the ball on in the sideways direction it is already travelling is
        // worth 1, turning it back only 0.05.
        if (signOf(v.D.x) != signOf(launch))
            t[2] += 0.05f;
        else
            t[1] += 1.0f;
        if (c < 0.9f && across) t[0] += 1.0f;
    } else if (s.slSwing == 0 && p > 0.5f) {
        if (kind03) t[1] += 0.9f;
        // Asks for a clear angle: 30 sideways over 80 of depth is 0.375 and passes. The depth test
        // in front prevents a division by zero.
        if (kind25 && std::fabs(v.D.z) > 0.0f && L / std::fabs(v.D.z) > 0.3f) t[1] += 1.0f;
        if (c < 0.9f && across) t[0] += 1.0f;
    } else if (s.slSwing == 0) {
        if (kind03) t[1] += 0.9f;
        // Without power the shot must cut more squarely across the opponents' line, 0.8 instead of
        // 0.9, and the bonus goes to term 2 instead of term 0.
        if (c < 0.8f && across) t[2] += 1.0f;
    } else {
        if (kind03) t[2] += 0.5f;
        if (c < 0.9f && across) t[2] += 1.0f;
    }
}
