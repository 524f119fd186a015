// ai_tactics: construction, the factory, binding to a brain, the base
// decisions and the doubles formation helpers.
//
// The base decisions are in AiBaseTactics.cpp (positioning, serve and
// receive, chase) and AiAim.cpp (simulation, aim, ball-out and give-up).
#include "game/ai/AiTactics.h"

#include <cmath>
#include <cstring>

#include "game/ai/AiScore.h"
#include "game/ai/AiTactChallenge.h"
#include "game/ai/AiTactDoubles.h"
#include "game/ai/AiTactLearn.h"
#include "game/ai/AiTactPartner.h"
#include "game/ai/AiTactSingles.h"
#include "game/ai/PlayerAi.h"
#include "game/player/Player.h"

using _sSerial::_sVector3d;

const _sVector3d ai_tactics::vX_{1.0f, 0.0f, 0.0f};

// The two arrays are raw memory owned by this object, which is why the class forbids copying.
// new[] leaves the counts unset, so everything is cleared by hand before resetSearchBuff works on
// it.
ai_tactics::ai_tactics() : pSearchBuff(new tnsSwingSearch[kSEARCH_RECORDS]), pSearchNum(new int32_t[kSEARCH_RECORDS]) {
    for (int i = 0; i < kSEARCH_RECORDS; ++i) {
        std::memset(static_cast<void*>(&pSearchBuff[i]), 0, sizeof(tnsSwingSearch));
        pSearchNum[i] = 0;
    }
    resetSearchBuff();
}

ai_tactics::~ai_tactics() {
    delete[] pSearchBuff;
    delete[] pSearchNum;
}

namespace {

// The class of a tactics id; the base class for an id outside 0..15. The
// learning tactics binds itself.
ai_tactics* makeTactics(player_ai* ai, long id) {
    switch (id) {
    case 0: return new ai_tact_ac_primer();
    case 1: return new ai_tact_ac_elementary();
    case 2: return new ai_tact_ac_high_elementary();
    case 3: return new ai_tact_ac_intermediate();
    case 4: return new ai_tact_ac_advanced();
    case 5: return new ai_tact_ac_king();
    case 6: return new ai_tact_ac_duke();
    case 7: return new ai_tact_acd_primer();
    case 8: return new ai_tact_acd_elementary();
    case 9: return new ai_tact_acd_intermediate();
    case 10: return new ai_tact_acd_boss();
    case 11: return new ai_tact_ch_basic();
    case 12: return new ai_tact_ch_weak();
    case 13: return new ai_tact_ch_game();
    case 14: return new ai_tact_partner();
    case 15: return new ai_tact_learn(ai);
    default: return new ai_tactics();
    }
}

}  // namespace

// init comes last because it calls the virtual initDetail, which a base constructor could not
// dispatch to an override. By then the brain's pointers, slType and slParam are set and the slot
// holds the new object. The brain's own player pointers must be filled beforehand, since setAI
// copies them.
void ai_tactics::attach(player_ai* ai, ai_tactics*& slot, long id, long param) {
    detach(slot);
    ai_tactics* t = makeTactics(ai, id);
    if (id != 15) t->setAI(ai);
    slot = t;
    t->slType = static_cast<int32_t>(id);
    t->init(param);
}

void ai_tactics::detach(ai_tactics*& slot) {
    // Deleting null does nothing, so attach can call this on an empty slot.
    delete slot;
    slot = nullptr;
}

void ai_tactics::setAI(player_ai* ai) {
    pAI = ai;
    pPlayer = ai->pPlayer;
    pAdversary = ai->pAdversary;
    pPartner = ai->pPartner;
    pAdversaryPartner = ai->pAdversaryPartner;
    // A partner who has not entered counts as none: its position pointer stays null and the
    // formation helpers return early.
    if (pPartner != nullptr && pPartner->bEntry == 0) pPartner = nullptr;
    // These point into the players' records, so they follow the live vPos without being refreshed.
    pPos = pPlayer != nullptr ? &pPlayer->vPos : nullptr;
    pAdvPos = pAdversary != nullptr ? &pAdversary->vPos : nullptr;
    pPartnerPos = pPartner != nullptr ? &pPartner->vPos : nullptr;
    pAdvPartnerPos = pAdversaryPartner != nullptr ? &pAdversaryPartner->vPos : nullptr;
    if (pPartner == nullptr) return;
    // Of two computer partners the lower slot leads: in slots 0 and 2, slot 0 gets true and slot 2
    // false. Beside a human partner bLeader is not touched here.
    if (pPartner->slPlayer == 4)
        bLeader = pPlayer != nullptr && pPlayer->slPlno < pPartner->slPlno;
    else
        bPartnerHuman = true;
}

void ai_tactics::init(long param) {
    slParam = static_cast<int32_t>(param);
    initDetail();
}

// ---- the base decisions with no work of their own ----

void ai_tactics::calcBaseScore(AIScore& s) {
    // Term 4 is left as the caller has it. Swings other than 0 and 1 end with terms 1 and 2 both
    // at zero.
    s.afTerm[0] = s.afTerm[1] = s.afTerm[2] = s.afTerm[3] = s.afTerm[5] = 0.0f;
    if (s.slSwing == 0)
        s.afTerm[1] = 1.0f;
    else if (s.slSwing == 1)
        s.afTerm[2] = 1.0f;
}

void ai_tactics::initPerPoint() {
    slBaseTactics = 1;
    slBaseSub = 0;
}

void ai_tactics::desideReceivePosition() {
    if (pAI != nullptr && pPos != nullptr) pAI->setMove(*pPos);
}

// ---- doubles formation ----

ai_tactics* ai_tactics::partnerTactics() const {
    if (pPartner == nullptr || bPartnerHuman) return nullptr;
    const player_ai* ai = pPartner->pAi;
    return ai != nullptr ? ai->pTactics : nullptr;
}

void ai_tactics::setFormation(long form, long pos) {
    ai_tactics* other = partnerTactics();
    if (other == nullptr) return;
    // Both partners are written together, and only in the pending fields; changeFormation makes
    // them current. A form outside 0..3 leaves the pending places as they were.
    slFormationNext = other->slFormationNext = static_cast<int32_t>(form);
    if (form == 0) {
        slFormationPosNext = other->slFormationPosNext = static_cast<int32_t>(pos);
    } else if (form >= 1 && form <= 3) {
        // The net lies at z 0, so the smaller |z| is nearer to it. With this player at z 30 and
        // the partner at 90, this one gets place 2 and the partner 0. At equal depth the partner
        // gets 2.
        const bool nearer = pPartnerPos != nullptr && pPos != nullptr && std::fabs(pPartnerPos->z) > std::fabs(pPos->z);
        slFormationPosNext = nearer ? 2 : 0;
        other->slFormationPosNext = nearer ? 0 : 2;
    }
}

void ai_tactics::setFormationM(long form, long pos) {
    setFormation(form, pos);
    changeFormation();
}

void ai_tactics::changeFormation() {
    ai_tactics* other = partnerTactics();
    if (other == nullptr) return;
    for (ai_tactics* t : {this, other}) {
        t->slFormation = t->slFormationNext;
        t->slFormationPos = t->slFormationPosNext;
    }
}

// Drops a pending formation by copying the current one back over it for both partners.
void ai_tactics::restoreFormation() {
    ai_tactics* other = partnerTactics();
    if (other == nullptr) return;
    for (ai_tactics* t : {this, other}) {
        t->slFormationNext = t->slFormation;
        t->slFormationPosNext = t->slFormationPos;
    }
}

void ai_tactics::exchangePosX() {
    ai_tactics* other = partnerTactics();
    if (other == nullptr) return;
    slSideX = -slSideX;
    other->slSideX = -other->slSideX;
}
