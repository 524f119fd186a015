// The higher doubles pair tactics (ids 9 and 10): a formation for the pair
// at each point start, placements by formation at each opponent shot, the
// chaser chosen by reach, poaches from the net and shots scored against
// where the two opponents will be when the ball arrives.
#include <cmath>
#include <cstdlib>

#include "game/ai/AiScore.h"
#include "game/ai/AiTactDoubles.h"
#include "game/ai/AiTactHelp.h"

using namespace aitact;
using aicourt::kBASELINE;
using aicourt::kDOUBLES_HALF_WIDTH;
using aicourt::kHALF_WIDTH;

// Rows: formations 0-3; columns: Serve, ServeWait, Receive, ReceiveWait;
// pairs: the rally place, the place at the start.
const int32_t ai_tact_acd_form::aaaslFormIntermediate[4][4][2] = {
    {{2, 2}, {2, 2}, {2, 0}, {2, 1}},
    {{0, 0}, {2, 2}, {0, 0}, {2, 1}},
    {{0, 0}, {2, 2}, {0, 0}, {0, 0}},
    {{1, 1}, {2, 3}, {0, 0}, {0, 0}},
};
const int32_t ai_tact_acd_form::aaaslFormBoss[4][4][2] = {
    {{2, 2}, {2, 2}, {2, 0}, {2, 1}},
    {{0, 0}, {2, 2}, {2, 0}, {2, 1}},
    {{0, 0}, {2, 2}, {0, 0}, {0, 0}},
    {{2, 1}, {2, 3}, {0, 0}, {0, 0}},
};

namespace {

constexpr float kPOACH_LIMIT = 39.0925f;

// The start role of a slot: 0 the server, 1 its partner, 2 the receiver,
// 3 its partner.
long roleOf(const match& m, long slot) {
    // The server and the receiver are matched first, since the parity test alone cannot tell them
    // from their partners. Slots of equal parity form one pair: with server 0 and receiver 1, slot
    // 2 gives 1 and slot 3 gives 3.
    if (slot == m.getServer()) return 0;
    if (slot == m.getReceiver()) return 2;
    return (slot & 1) == (m.getServer() & 1) ? 1 : 3;
}

// Falls back to a when neither player holds the slot, so the result is null only if a is null.
player* opponentInSlot(player* a, player* b, long slot) {
    if (a != nullptr && a->slPlno == slot) return a;
    if (b != nullptr && b->slPlno == slot) return b;
    return a;
}

}  // namespace

// desideBaseTactics reads bNearNet to tell the front player from the back one, so this has to run
// before it.
void ai_tact_acd_form::desideDoublesTactics() { bNearNet = nearerNet(*this); }

// Picks a random formation for the point, shifts the start positions to suit it and stores the
// places in both members' tactics. The leader returns early here, unlike in the shot decisions,
// where it is the one that acts.
void ai_tact_acd_form::initPerPoint() {
    ai_tactics* pt = partnerTactics();
    player_ai* other = brainOf(pPartner);
    const match* m = theMatch();
    // With two computer members the one in the higher slot decides.
    if (pt == nullptr || other == nullptr || bLeader || m == nullptr || pAI == nullptr || pPlayer == nullptr) return;
    player& own = *pPlayer;
    player& mate = *pPartner;
    // The sides are taken from where the players stand now, before the formations below shift
    // their x.
    slSideX = static_cast<int32_t>(signOf(own.vPos.x));
    pt->slSideX = static_cast<int32_t>(signOf(mate.vPos.x));
    const bool serving = (own.slPlno & 1) == (m->getServer() & 1);
    const bool ownServes = own.slPlno == m->getServer();
    const float s = signOf(own.vPos.x);
    long form = 0;
    long rally = 0;
    if (serving) {
        // Results 0 to 2 give formation 0 at both levels. The intermediate gets formation 1 for 3
        // and 4, formation 2 for 5 and 6, and formation 3 for 7; the boss gets formation 3 for
        // everything from 3 up.
        const long c = r8(*pAI) % 8;
        if (c <= 2) {
            form = 0;
        } else if (!boss() && c <= 4) {
            form = rally = 1;
        } else if (!boss() && c <= 6) {
            form = 2;
            rally = 1;
            // Server and partner line up on the same side: the server 6 from the centre, the
            // partner at 0.3 of the half width plus a random share of another 0.3.
            const float wide = (0.3f + 0.3f * rnd(*pAI)) * kHALF_WIDTH;
            if (ownServes) {
                own.vPos.x = s * 6.0f;
                mate.vPos.x = s * wide;
            } else {
                mate.vPos.x = -s * 6.0f;
                own.vPos.x = -s * wide;
            }
            exchangePosX();
        } else {
            form = 3;
            player& server = ownServes ? own : mate;
            player& net = ownServes ? mate : own;
            server.vPos.x = ownServes ? s * 6.0f : -s * 6.0f;
            net.vPos.x = 0.0f;
            // The partner waits on the centre line, and half of the draws exchange the sides, so
            // the setup does not always resolve the same way.
            if (r8(*pAI) % 2 == 0) exchangePosX();
        }
    } else {
        // Only the receiver's partner is moved, to 7 from the centre on its own side of the pair;
        // the receiver stays put.
        if (own.slPlno == m->getReceiver())
            mate.vPos.x = -s * 7.0f;
        else
            own.vPos.x = s * 7.0f;
        // The intermediate takes formation 1 on one result in four. The boss always gets 0 and,
        // through the short circuit, draws no random number here.
        form = rally = !boss() && r8(*pAI) % 4 == 3 ? 1 : 0;
    }
    const int32_t (*table)[4][2] = boss() ? aaaslFormBoss : aaaslFormIntermediate;
    // The Next fields take the start values and the plain ones the rally values. For an
    // intermediate server's partner in formation 3, the pair {2, 3} stores 2 in slFormationPos and
    // 3 in slFormationPosNext.
    for (ai_tactics* t : {static_cast<ai_tactics*>(this), pt}) {
        const long role = roleOf(*m, t->pPlayer->slPlno);
        t->slFormationNext = static_cast<int32_t>(form);
        t->slFormation = static_cast<int32_t>(rally);
        t->slFormationPos = table[form][role][0];
        t->slFormationPosNext = table[form][role][1];
    }
    // The depths are asked for only after the places are stored, the same order that
    // checkBaseTactics and execChaseWait keep.
    pAI->setMove({own.vPos.x, own.vPos.y, calcBaseZPos(false)});
    other->setMove({mate.vPos.x, mate.vPos.y, pt->calcBaseZPos(false)});
}

// Predicts which opponent will play the ball and from where, then places the front and back
// players against that point by formation.
void ai_tact_acd_form::desideBaseTactics() {
    // Cleared before the leader test, so that both members, not just the leader, redo the first
    // pass of checkBaseTactics for the next opponent shot.
    bAdvShotNoted = false;
    ai_tactics* pt = partnerTactics();
    player_ai* other = brainOf(pPartner);
    if (pt == nullptr || other == nullptr) {
        // No computer partner to place: the own base position.
        ai_tactics::desideBaseTactics();
        return;
    }
    if (!bLeader || pAI == nullptr || pPos == nullptr || pAdversary == nullptr) return;
    const uint32_t st = ballState();
    // Before the serve is struck, the moves set by initPerPoint stay in force.
    if ((st & kBALL_WAIT_SERVE) != 0) return;
    ai_tactics& TacF = bNearNet ? static_cast<ai_tactics&>(*this) : *pt;
    ai_tactics& TacK = bNearNet ? *pt : static_cast<ai_tactics&>(*this);

    // Without a second opponent both entries are the same player, so the comparisons below still
    // work.
    player* opp[2] = {pAdversary, pAdversaryPartner != nullptr ? pAdversaryPartner : pAdversary};
    _sVector3d Hj[2];
    float d[2];
    bool reach[2];
    for (int j = 0; j < 2; ++j) {
        long f = 0;
        Hj[j] = getHitPos(opp[j], f);
        d[j] = opp[j] != nullptr ? distXZ(Hj[j], opp[j]->vPos) : 0.0f;
        // A player counts as able to reach the ball when 0.9 per frame plus a margin of 10 covers
        // the distance: with 40 frames, anything under 46.
        reach[j] = static_cast<float>(f) * 0.9f > d[j] - 10.0f;
    }
    long h;
    // A serve can only be returned by the receiver, so reach is ignored. restoreFormation is also
    // skipped, which keeps the start formation during the serve's flight.
    if ((st & kBALL_SERVE_FLIGHT) != 0) {
        const match* m = theMatch();
        const player* r = m != nullptr ? opponentInSlot(opp[0], opp[1], m->getReceiver()) : opp[0];
        h = r == opp[1] && r != opp[0] ? 1 : 0;
    } else {
        restoreFormation();
        // If both can reach, the one nearer the net is taken as the hitter; if neither can, the
        // one closer to the hit point.
        if (reach[0] && reach[1])
            h = std::fabs(opp[1]->vPos.z) < std::fabs(opp[0]->vPos.z) ? 1 : 0;
        else if (reach[0] != reach[1])
            h = reach[0] ? 0 : 1;
        else
            h = d[0] < d[1] ? 0 : 1;
    }
    const _sVector3d H = Hj[h];

    const float sF = static_cast<float>(TacF.slSideX);
    const float sK = static_cast<float>(TacK.slSideX);
    const float zF = TacF.calcBaseZPos(false);
    const float zK = TacK.calcBaseZPos(false);
    float xF, xK;
    switch (slFormationNext) {
    case 0:
    case 1: {
        // The two corners lie on this pair's own side of the net. Each player stands where the
        // line from H to its corner crosses its depth, so the pair splits the angle. With H at x
        // 0, z -60, the corner at 32.92, 70.4 and zF 20, the front player goes to about 20.2.
        const float cz = signOf(pPos->z) * 70.4f;
        const _sVector3d corner[2] = {{32.92f, 0.0f, cz}, {-32.92f, 0.0f, cz}};
        const long i = TacF.slSideX >= 1 ? 0 : 1;
        xF = clampAbs(cross(H, corner[i] - H, {0.0f, 0.0f, zF}, vX_).x, kHALF_WIDTH);
        xK = clampAbs(cross(H, corner[1 - i] - H, {0.0f, 0.0f, zK}, vX_).x, kHALF_WIDTH);
        // Only the intermediate blurs its places, with a separate draw for each player and after
        // the clamp.
        if (!boss()) {
            xF *= 0.95f + 0.08f * rnd(*pAI);
            xK *= 0.95f + 0.08f * rnd(*pAI);
        }
        break;
    }
    case 2:
        // Each player keeps to its own side. When H is wide, the front player closes in from
        // 16.455 to 5.485 and the back one moves out from 32.91 to 43.88; on opposite sides their
        // gap stays 49.365 either way.
        if (std::fabs(H.x) <= 20.575f) {
            xF = sF * 16.455f;
            xK = sK * 32.91f;
        } else {
            xF = sF * 5.485f;
            xK = sK * 43.88f;
        }
        break;
    case 3: {
        // Here it matters whether the hitter is on the front player's side. With H.x at 30 and the
        // front player on the positive side, it goes to 15, halfway to the hitter, and the back
        // player to 16.455 on its own side.
        const bool same = signOf(H.x) == sF;
        if (std::fabs(H.x) <= 20.575f) {
            xF = sF * (same ? 10.97f : 16.455f);
            xK = sK * (same ? 32.91f : 16.455f);
        } else {
            xF = same ? H.x * 0.5f : sF * 5.485f;
            xK = sK * (same ? 16.455f : 38.395f);
        }
        break;
    }
    // An unlisted formation leaves both players' present moves alone.
    default:
        return;
    }
    TacF.pAI->setMove({xF, 0.0f, zF});
    TacK.pAI->setMove({xK, 0.0f, zK});
}

// Refines the placement once an opponent's contact is known, and may send this player on a poach.
// It has no leader test, so each member judges for itself.
void ai_tact_acd_form::checkBaseTactics() {
    if (pAI == nullptr || pPos == nullptr) return;
    player* opp = firstContact(pAdversary, pAdversaryPartner);
    if (opp == nullptr) return;
    const long f = opp->swingSearch.slImpactFrames;
    const long kind = (opp->ulFlag & kPL_SWING_B) != 0 ? 1 : 0;
    _sVector3d M = pAI->vMove;
    const bool first = !bAdvShotNoted;
    if (first) {
        pAdvSwingData = swingAnimData(opp);
        fAdvImpactFrames = static_cast<float>(f);
        vWork = opp->swingSearch.vBall;
        // A ball met deeper than 57.6 lets a player in place 1 move on to place 2. The place
        // changes before the depth is computed.
        if (slFormationPosNext == 1 && std::fabs(vWork.z) > 57.6f) {
            slFormationPosNext = 2;
            M.z = calcBaseZPos(false);
            pAI->setMove(M);
        }
        // Toward the extreme of the opponent's reach on this player's half.
        simulateSnipeArea(opp, kind, avAdvSnipe, false);
        const long j = signOf(avAdvSnipe[1].x) == static_cast<float>(slSideX) ? 1 : 4;
        const _sVector3d C = cross(vWork, avAdvSnipe[j] - vWork, M, vX_);
        // Goes only 70 percent of the way from the centre to the crossing point, which leaves some
        // cover for the middle.
        M.x = clampAbs(0.7f * C.x, kHALF_WIDTH);
        pAI->setMove(M);
    }
    const ai_tactics* pt = partnerTactics();
    const float az = std::fabs(pPos->z);
    // The poach is weighed when the impact count reads exactly 20, not on every call. The boss
    // also accepts a first pass that already finds fewer than 20 frames.
    const bool frame = f == 20 || (boss() && first && f < 20);
    // Only a player in place 2, at middle depth, more than 10 from the centre and on its own side
    // may poach, and not while its partner holds place 3. That keeps both from leaving their
    // places together.
    if (slFormationPosNext == 2 && az > 12.8f && az < 64.0f && (pt == nullptr || pt->slFormationPosNext != 3) &&
        std::fabs(pPos->x) > 10.0f && signOf(pPos->x) == static_cast<float>(slSideX) && frame) {
        float power = 0.0f, missX = 0.0f, missZ = 0.0f;
        simulateShotMiss(kind, power, missX, missZ, opp);
        // The levels test opposite things: the boss goes on a sideways miss or power under 0.5,
        // the intermediate on power above 0.8.
        const bool take = boss() ? (missX > 0.0f || power < 0.5f) : power > 0.8f;
        if (take) {
            const bool same = signOf(vWork.x) == static_cast<float>(slSideX);
            // With the side positive, a ball at x 30 and the opponent at 20 give 24 + 10 = 34.
            // From x 12 that is 22 away, halved to 11 because the ball is on this side. A ball at
            // -30 with the opponent at -20 gives -16, and its distance of 28 counts in full.
            float x = vWork.x * (same ? 0.8f : 0.2f) + signOf(vWork.x - opp->vPos.x) * 10.0f;
            float dx = std::fabs(x - pPos->x);
            if (same) dx *= 0.5f;
            if (dx < kHALF_WIDTH) {
                slFormationPosNext = 3;
                // Clamped after the distance test, so the test uses the full run and not the
                // shortened one.
                x = clampAbs(x, kPOACH_LIMIT);
                pAI->setMove({x, M.y, calcBaseZPos(false)});
            }
        }
    }
    // Not reached while no opponent has a contact, so the first pass waits for a real one.
    bAdvShotNoted = true;
}

// Gives one member the chase and the other the wait. Outside the serve, it compares how well each
// can reach its own hit point.
void ai_tact_acd_form::desideChasePerson() {
    ai_tactics* pt = partnerTactics();
    player_ai* other = brainOf(pPartner);
    if (pt == nullptr || other == nullptr) {
        ai_tactics::desideChasePerson();
        return;
    }
    if (!bLeader || pAI == nullptr || pPlayer == nullptr) return;
    bool ownChases;
    bool swap = false;
    if ((ballState() & kBALL_SERVE_FLIGHT) != 0) {
        const match* m = theMatch();
        ownChases = m != nullptr && m->getReceiver() == pPlayer->slPlno;
    } else {
        player* who[2] = {pPlayer, pPartner};
        ai_tactics* tac[2] = {this, pt};
        _sVector3d H[2], P[2];
        float d[2], fr[2];
        bool reach[2];
        for (int k = 0; k < 2; ++k) {
            long f = 0;
            H[k] = getHitPos(who[k], f);
            P[k] = who[k]->vPos;
            // The distance is measured from the simulated position, not the present one. The
            // margin of 20 is wider than the 10 used for opponents: 30 frames cover anything under
            // 47.
            pAI->simulateMoveableArea(f, P[k], who[k]);
            d[k] = distXZ(H[k], P[k]);
            fr[k] = static_cast<float>(f);
            reach[k] = fr[k] * 0.9f > d[k] - 20.0f;
        }
        auto side = [&](int k) { return static_cast<float>(tac[k]->slSideX); };
        if (slFormationNext != 1) {
            int pick;
            // A lone player in reach takes the ball. If both are, a player whose hit point lies
            // off its own side yields to the other, the leader being tested first. Otherwise the
            // smaller distance minus frames wins.
            if (reach[0] != reach[1])
                pick = reach[0] ? 0 : 1;
            else if (reach[0] && signOf(H[0].x) != side(0))
                pick = 1;
            else if (reach[0] && signOf(H[1].x) != side(1))
                pick = 0;
            else
                pick = d[0] - fr[0] < d[1] - fr[1] ? 0 : 1;
            ownChases = pick == 0;
        } else {
            // Formation 1 finds the front player from the simulated depths rather than from
            // bNearNet.
            const int F = std::fabs(P[1].z) < std::fabs(P[0].z) ? 1 : 0;
            const int K = 1 - F;
            int pick;
            if (reach[F] && reach[K]) {
                // The front player takes a ball on its side, or any ball within 20 when it has
                // more than 30 frames; otherwise the back player runs.
                if ((d[F] < 20.0f && fr[F] > 30.0f) || signOf(H[F].x) == side(F))
                    pick = F;
                else
                    pick = K;
                // A back player who crosses to the front player's side trades sides with it, so
                // the half it leaves is covered. The cases below do the same for a lone chaser
                // hitting off its side.
                swap = pick == K && signOf(H[K].x) == side(F);
            } else if (reach[F]) {
                pick = F;
                swap = signOf(H[F].x) != side(F);
            } else if (reach[K]) {
                pick = K;
                swap = signOf(H[K].x) != side(K);
            } else {
                pick = d[F] - fr[F] < d[K] - fr[K] ? F : K;
            }
            ownChases = pick == 0;
        }
    }
    pAI->reserveMode(ownChases ? player_ai::kMODE_CHASE : player_ai::kMODE_CHASE_WAIT);
    // The modes are always complementary, so exactly one member is told to chase.
    other->reserveMode(ownChases ? player_ai::kMODE_CHASE_WAIT : player_ai::kMODE_CHASE);
    if (swap) exchangePosX();
}

// Keeps the waiting player on its side of the court while the partner plays the ball.
void ai_tact_acd_form::execChaseWait() {
    if (pAI == nullptr || pPos == nullptr) return;
    _sVector3d M = pAI->vMove;
    if (slFormationPosNext == 3) {
        // Back from the net after a poach.
        slFormationPosNext = 2;
        M = {static_cast<float>(slSideX) * 20.575f, M.y, calcBaseZPos(false)};
        pAI->setMove(M);
    }
    // The partner is meeting the ball on this player's side, so the sides are exchanged.
    if (pPartner != nullptr && (pPartner->ulFlag & kPL_CONTACT) != 0 &&
        signOf(pPartner->swingSearch.vRacketPos.x) == static_cast<float>(slSideX))
        exchangePosX();
    // Tested after any exchange. The width and depth come from the copy of the move held in M;
    // only the sign of x is forced to slSideX.
    if (signOf(pPos->x) != static_cast<float>(slSideX))
        pAI->setMove({static_cast<float>(slSideX) * std::fabs(M.x), M.y, M.z});
}

// Offers seven candidate targets for each usable swing kind: six from the snipe area and one
// through the middle.
void ai_tact_acd_form::desideAim() {
    if (pAI == nullptr || pPlayer == nullptr) return;
    for (long kind = 0; kind < 2; ++kind) {
        tnsSwingSearch& R = pSearchBuff[kind];
        if (R.slSwing < 0) continue;
        _sVector3d A[6];
        // Every entry starts as the current target, so none is read unset whatever
        // simulateSnipeArea fills in.
        for (_sVector3d& a : A) a = pPlayer->vTarget;
        simulateSnipeArea(pPlayer, kind, A, true);
        for (long k = 0; k < 6; ++k) {
            _sVector3d t = A[k];
            const bool moved = calcSafetyTarget(pPlayer, t, &R, nullptr);
            // A target shifted by the safety check is passed with -1, since its index no longer
            // describes where it lies.
            pAI->setScore(t, kind, 1.0f, 0.0f, moved ? -1 : k);
        }
        // The middle shot: between where the two opponents will be.
        _sVector3d P[2];
        player* opp[2] = {pAdversary, pAdversaryPartner != nullptr ? pAdversaryPartner : pAdversary};
        for (int j = 0; j < 2; ++j) {
            P[j] = opp[j] != nullptr ? opp[j]->vPos : _sVector3d{};
            // The opponent's time is the frames to impact plus 15 for each kBASELINE of depth the
            // ball has to cross; kind 1 adds a fifth.
            float t = static_cast<float>(R.slImpactFrames) + std::fabs(P[j].z - A[0].z) * 15.0f / kBASELINE;
            if (kind == 1) t *= 1.2f;
            pAI->simulateMoveableArea(aicourt::toFrames(t), P[j], opp[j]);
        }
        const _sVector3d Mid = (P[0] + P[1]) * 0.5f;
        const _sVector3d B = R.vBall;
        // Extends the line from the ball through the midpoint to the target depth. A ball at x 10,
        // z -60, a midpoint at 4, 40 and a depth of 60 give 2.8. Equal depths would divide by
        // zero, so the midpoint's x is used.
        const float x = Mid.z != B.z ? (A[0].z - B.z) * (Mid.x - B.x) / (Mid.z - B.z) + B.x : Mid.x;
        _sVector3d target{x, A[0].y, A[0].z};
        calcSafetyTarget(pPlayer, target, &R, nullptr);
        pAI->setScore(target, kind, 1.0f, 0.0f, -1);
    }
}

// Adds to the score terms of one candidate shot, from how close the opponents can get to its path
// and how it crosses the line between them.
void ai_tact_acd_form::calcBaseScore(AIScore& s) {
    const tnsSwingSearch& R = pSearchBuff[std::labs(s.slSwing) % 2];
    if (R.slSwing < 0 || pAI == nullptr) return;
    float* term = s.afTerm;
    // A running shot that ends outside the singles sideline.
    if (R.pSwingData != nullptr && (R.pSwingData->ulFlag & kSW_RUNNING) != 0 &&
        std::fabs(R.vRacketPos.x) > kHALF_WIDTH) {
        term[6] += 100.0f;
        return;
    }
    const long k = s.slSwing;
    // During a poach, shots of kind 1 get no terms from here.
    if (slFormationPosNext == 3 && k == 1) return;
    float power = 0.0f, mx = 0.0f, mz = 0.0f;
    simulateShotMiss(k, power, mx, mz);
    const bool strong = simulateShotPower(k, power, nullptr) > 0.5f;
    _sVector3d T = s.vTarget;
    const bool isShort = k == 1 && std::fabs(T.z) < 51.2f;
    // T is a copy, so narrowing a short shot affects only this estimate and not the stored target.
    if (isShort) T.x *= 0.75f;

    const _sVector3d B = R.vBall;
    const _sVector3d D = T - B;
    const _sVector3d Du = unitXZ(D);
    const _sVector3d N = unitXZ({D.z, 0.0f, -D.x});
    const float q = D.z != 0.0f ? std::fabs(D.x) / std::fabs(D.z) : 0.0f;
    // The path is followed beyond the target, since the ball travels on after landing; short shots
    // are extended less.
    const _sVector3d E = B + D * (isShort ? 1.2f : 1.6f);

    const ball* b = theBall();
    player* last = pAdversary;
    if (pAdversaryPartner != nullptr && b != nullptr && pAdversary != nullptr &&
        pAdversary->slPlno != static_cast<int8_t>(b->ucHitter_))
        last = pAdversaryPartner;
    // The last hitter goes first because index 0 gets its own term below.
    player* opp[2] = {last, last == pAdversary && pAdversaryPartner != nullptr ? pAdversaryPartner : pAdversary};
    _sVector3d P[2];
    float m[2], e[2];
    for (int j = 0; j < 2; ++j) {
        P[j] = opp[j] != nullptr ? opp[j]->vPos : _sVector3d{};
        float t = static_cast<float>(R.slImpactFrames) + std::fabs(P[j].z - B.z) * 15.0f / kBASELINE;
        if (k == 1) t *= 1.2f;
        // The factors stack: 20 frames to impact plus 15 of travel make 35, 42 for kind 1 and 67.2
        // for a short one.
        if (isShort) t *= 1.6f;
        m[j] = pAI->simulateMoveableArea(aicourt::toFrames(t), P[j], opp[j]);
        // N is perpendicular to the shot, so F is the point of the path nearest the opponent.
        // Points deeper than E are replaced by E, the end of the path considered.
        _sVector3d F = cross(B, D, P[j], N);
        if (std::fabs(F.z) > std::fabs(E.z)) F = E;
        e[j] = distXZ(P[j], F);
    }
    // 0 the last hitter (A), 1 the other (O).
    const int i = e[1] < e[0] ? 1 : 0;
    const _sVector3d G = P[i] - P[1 - i];
    const _sVector3d Mid = (P[0] + P[1]) * 0.5f;
    const _sVector3d X = cross(B, D, Mid, {std::fabs(G.x), 0.0f, std::fabs(G.z)});
    const float md = distXZ(X, Mid);
    // The shot measured against the opponents' separation.
    const float c = std::fabs(Du.dot(unitXZ(G)));

    float f = 1.0f;
    for (int j = 0; j < 2; ++j) {
        // An opponent who cannot move and is far from the path does not reduce the factor. The
        // others multiply: gaps of 5 and 18 give 0.3 * 0.7 = 0.21, so term[0] gains 0.42.
        if (m[j] == 0.0f && e[j] > kHALF_WIDTH) continue;
        const float r = e[j] - m[j];
        if (r < 10.0f)
            f *= 0.3f;
        else if (r < 25.0f)
            f *= 0.7f;
    }
    term[0] += 2.0f * f;
    // Only the last hitter counts here. With m[0] at 20 and e[0] at 12, g is 18, which adds 1.8
    // for a player at the baseline depth and 2.16 at the net.
    const float g = m[0] + 10.0f - e[0];
    if (m[0] != 0.0f && g > 0.0f) term[6] += (g / 10.0f) * (1.2f - 0.2f * std::fabs(P[0].z) / kBASELINE);

    const float ei = e[i];
    const bool narrowPair = std::fabs(G.x) < kDOUBLES_HALF_WIDTH;
    const long tk = s.slTargetKind;
    if (strong && k == 0) {
        if (tk == 0 || tk == 3) term[1] += 0.9f;
        if ((tk == 2 || tk == 5) && q > 0.3f) term[1] += 1.0f;
        // The boss plays through the middle even when the nearer opponent is within 20 of the
        // path; the intermediate needs more room.
        const bool far = boss() || ei > 20.0f;
        if (c < 0.707f && md < 20.0f && far)
            term[0] += 2.0f;
        else if (c < 0.9f && md < 20.0f && far)
            term[0] += 1.0f;
        // Opponents bunched together leave open court, so the bonus grows with the gap: 40 adds
        // 1.6, on top of any middle bonus.
        if (narrowPair && ei > 30.0f) term[0] += ei / 25.0f;
    } else if (strong && k == 1) {
        if ((tk == 1 || tk == 4) && q > 0.3f) term[2] += 1.0f;
        if ((tk == 2 || tk == 5) && ei > 35.0f) term[2] += 1.0f;
        if (narrowPair && ei > 25.0f) term[0] += ei / 25.0f;
    } else {
        // Shots that are not strong, of either kind, are judged by angle and gap alone, without
        // the target kind.
        if (q > 0.3f) term[2] += 0.5f;
        if (c < 0.707f && md < 20.0f) term[2] += 1.0f;
        if (narrowPair && ei > 20.0f) term[0] += ei / 20.0f;
    }
}
