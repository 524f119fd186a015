// The player's emotion: the tension of the game score, the level that
// rises with it and with points won from behind, and which face and ball
// motion a reaction gives this player's member of a pair.
#include <algorithm>
#include <cmath>

#include "game/ball/Ball.h"
#include "game/cloth/ClothManager.h"
#include "game/court/CourtOfficialManager.h"
#include "game/player/PlayerManager.h"

#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/screen/challenge/ChMatch.h"

namespace {

// Turns the match score into a tension and an emotion level, and plays the reaction record waiting
// in pEmotion. calcEmotion_level builds on the tension left by calcTension, so that one has to run
// first. startEmoMotion starts the body motion, places and turns the player by the record's flags,
// then adds the face and ball motions and clears pEmotion. Sides come from the lowest bit of
// slPlno, the member of a pair from the next bit.
constexpr long kCHALLENGE = 4;

// Rows: own points 0..3; columns: the other side's.
constexpr int32_t kTENSION[4][4] = {{1, 1, 2, 3}, {2, 2, 3, 2}, {1, 2, 4, 4}, {3, 3, 4, 4}};

const match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }

}  // namespace

// Fails the build when the weight array and the number of body motions drift apart.
static_assert(sizeof(player::pEmotionWeight) / sizeof(float) == player::kBODY_MOTIONS,
              "one weight per body motion");

void player::initEmotionConstructor() { std::fill(std::begin(pEmotionWeight), std::end(pEmotionWeight), 1.0f); }

void player::resetEmotion_level() { slEmotion_level = slTension = slReversal_point = slEmotion_bonus = 0; }

void player::calcTension() {
    const match* m = theMatch();
    // Without a match the last tension is kept.
    if (m == nullptr) return;
    const long own = m->getPoints(slPlno & 1);
    const long opp = m->getPoints((slPlno & 1) ^ 1);
    // The table covers 0 to 3 points only. Beyond that a lead gives 3 and level or behind gives 2,
    // so 4 to 4 is 2 although 3 to 3 in the table is 4.
    if (own > 3 || opp > 3)
        slTension = own > opp ? 3 : 2;
    else
        slTension = kTENSION[own][opp];
}

void player::calcEmotion_level() {
    const match* m = theMatch();
    slEmotion_bonus = 0;
    // True when the player who missed is on this player's side: slots 0 and 2 form one side, 1 and
    // 3 the other.
    const bool lost = m != nullptr && ((m->getMiss_player() ^ slPlno) & 1) == 0;
    if (m != nullptr && m->getPoints(0) >= 3 && m->getPoints(1) >= 3) {
        slEmotion_bonus = lost ? 1 : 0;
    } else {
        // A reversal count of 2 gives 1 and 3 or more gives 2, less 1 when the own side missed.
        // The result may be -1.
        slEmotion_bonus = (slReversal_point > 1 ? 1 : 0) + (slReversal_point > 2 ? 1 : 0) - (lost ? 1 : 0);
    }
    // A negative bonus is held at 0 here, so it never pulls the level below the tension. With
    // tension 2, reversal count 3 and an own miss, the bonus is 1 and the level 3.
    slEmotion_level = slTension + std::max<int32_t>(slEmotion_bonus, 0);
    if (g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr && g_pTennis->pLoopManager_->checkMode(kCHALLENGE) &&
        g_pTennis->pChMatch_ != nullptr)
        slEmotion_level = static_cast<int32_t>(g_pTennis->pChMatch_->getEmotion_level(slEmotion_level, slPlno));
}

long player::getEmotionMorphID(const tnsEmotionData* r) {
    if (r == nullptr) return -1;
    const long k = (slPlno & 3) / 2;
    // The random number is drawn only when an alternative face exists; 0.8 or more picks it. A
    // null record gives -1, meaning no face.
    if (r->alMorph[k][1] >= 0 && random.genrand_f32() >= 0.8f) return r->alMorph[k][1];
    return r->alMorph[k][0];
}

long player::getEmotionBallID(const tnsEmotionData* r) const { return r != nullptr ? r->alBall[(slPlno & 3) / 2] : -1; }

// ---- starting a reaction ----

namespace {

// Zero counts as positive, so a player exactly on the centre line still gets a definite half of
// the court.
float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

void resetCloth(long slot) {
    if (g_pTennis != nullptr && g_pTennis->pClothManager_ != nullptr) g_pTennis->pClothManager_->reset(static_cast<int>(slot));
}

courtOfficialManager* officials() { return g_pTennis != nullptr ? g_pTennis->pOfficialManager_ : nullptr; }

// The matrix applied to v as a point, and its rotation transposed.
_sSerial::_sVector3d applyPoint(const _sSerial::_sMatrix34& m, const _sSerial::_sVector3d& v) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z + m.m[0][3],
            m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z + m.m[1][3],
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z + m.m[2][3]};
}
_sSerial::_sVector3d applyTransposed(const _sSerial::_sMatrix34& m, const _sSerial::_sVector3d& v) {
    // For a pure rotation the transpose is the inverse. The translation column is left out.
    return {m.m[0][0] * v.x + m.m[1][0] * v.y + m.m[2][0] * v.z, m.m[0][1] * v.x + m.m[1][1] * v.y + m.m[2][1] * v.z,
            m.m[0][2] * v.x + m.m[1][2] * v.y + m.m[2][2] * v.z};
}

// The yaw of D turned by a.
float turnedYaw(const _sSerial::_sVector3d& d, float a) {
    // Yaw 0 points along +z, so turning by a adds a to the yaw; the result lies between minus pi
    // and pi.
    const float x = std::cos(a) * d.x + std::sin(a) * d.z;
    const float z = -std::sin(a) * d.x + std::cos(a) * d.z;
    return std::atan2(x, z);
}

}  // namespace

void player::startEmoMotion() {
    const tnsEmotionData* r = pEmotion;
    if (r == nullptr) return;
    long k = (slPlno & 3) / 2;
    // A record for a single player has -1 for the second member, who then uses the first motion.
    // Face and ball are looked up by the real member, without this fallback.
    if (r->alMotion[k] == -1) k = 0;
    if ((r->ulFlag & tnsEmotionData::kFLAG_RIGHTY) != 0) setRightyForced();
    const float scale = g_pTennis != nullptr ? g_pTennis->fSpeedScale_ : 1.0f;
    const float motionSpeed = g_pTennis != nullptr && g_pTennis->pPlayerManager_ != nullptr
                                  ? g_pTennis->pPlayerManager_->tuning.fMotion_speed
                                  : 1.0f;
    const bool blend = (r->ulFlag & tnsEmotionData::kFLAG_BLEND) != 0;
    setMotion(r->alMotion[k], blend ? 0.05f : 0.0f, r->fSpeed * scale * motionSpeed, fEmotion_frame,
              (r->ulFlag & tnsEmotionData::kFLAG_LOOP) != 0, kKIND_REACTION);
    // Read only after setMotion has started the reaction; the chair, absolute and relative
    // placements below all use this offset.
    const _sSerial::_sVector3d v = newestBuffer().vMoveBase;

    courtOfficialManager* o = officials();
    if ((r->ulFlag & tnsEmotionData::kFLAG_AT_CHAIR) != 0 && o != nullptr) {
        const _sSerial::_sVector3d c = *o->getPlayerChairPos(slPlno);
        // The turn precedes the placement because the next step reads mRot. Chair placement needs
        // the official manager; without it the branches below decide.
        changeAngle(o->getPlayerChairAng(slPlno));
        vPos = c - applyTransposed(mRot, v);
        vPos.y = 0.0f;
        resetCloth(slPlno);
    } else if ((r->ulFlag & tnsEmotionData::kFLAG_ABSOLUTE) != 0) {
        resetAngle((r->ulFlag & tnsEmotionData::kFLAG_YAW_ZERO) != 0);
        changeAngle(vRot.y + r->fAngle);
        vPos = applyPoint(mRot, v);
        vPos.y = 0.0f;
        resetCloth(slPlno);
    } else {
        // Kept inside the record's area of the court, on its own half.
        const float s = signOf(vPos.z);
        // Maps the court to 0..1: nx runs across the width and is mirrored on the negative z half,
        // nz runs from the centre line to the far end. At x 27.425, z -59.425 the result is nx
        // 0.25 and nz 0.5.
        float nx = s * vPos.x / 54.85f * 0.5f + 0.5f;
        float nz = std::fabs(vPos.z) / 118.85f;
        bool moved = false;
        auto keep = [&moved](float& n, float centre, float range) {
            if (n < centre - range) {
                n = centre - range;
                moved = true;
            } else if (n > centre + range) {
                n = centre + range;
                moved = true;
            }
        };
        keep(nx, r->fAreaX, r->fAreaRangeX);
        keep(nz, r->fAreaZ, r->fAreaRangeZ);
        if (moved) {
            // Undoes the mapping, with the same sign so that the player stays on the same half. If
            // nx 0.25 is raised to 0.4 on the negative half, x becomes 10.97. A player already
            // inside the area is not moved at all.
            vPos = {2.0f * s * (nx - 0.5f) * 54.85f, 0.0f, s * nz * 118.85f};
            resetCloth(slPlno);
        }
    }
    if ((r->ulFlag & tnsEmotionData::kFLAG_FACE_CHAIR) != 0 && o != nullptr) {
        _sSerial::_sVector3d c = *o->getPlayerChairPos(slPlno);
        // A chair on the other half is brought over to the player's half at half its depth, so z
        // 40 becomes -20 for the facing direction. Only the local copy changes.
        if (signOf(c.z) != signOf(vPos.z)) c.z *= -0.5f;
        changeAngle(turnedYaw(c - vPos, r->fAngle));
    }
    if ((r->ulFlag & tnsEmotionData::kFLAG_FACE_CORNER) != 0) {
        // The point lies 10 outside the width and 30 behind the depth used above, in the quarter
        // where the player stands. This turn comes after the chair turn and replaces it if both
        // flags are set.
        const _sSerial::_sVector3d t{signOf(vPos.x) * 64.85f, 0.0f, signOf(vPos.z) * 148.85f};
        changeAngle(turnedYaw(vPos - t, r->fAngle));
    }
    if ((r->ulFlag & tnsEmotionData::kFLAG_RELATIVE) != 0) {
        // Applied last, so the offset follows the final facing.
        vPos = vPos + applyPoint(mRot, v);
        vPos.y = 0.0f;
        resetCloth(slPlno);
    }
    // Without blending the pose jumps, so the bones are brought up to date at once.
    if (!blend) updateBonePosition();
    const long morph = getEmotionMorphID(r);
    if (morph >= 0) {
        // The face and the ball run at the record's own speed, without the two scales applied to
        // the body motion.
        startMorph(morph, fEmotion_frame, r->fSpeed);
        setEyeEmotion(r);
    }
    const long b = getEmotionBallID(r);
    if (b >= 0 && g_pTennis != nullptr && g_pTennis->pFirstBall_ != nullptr)
        g_pTennis->pFirstBall_->startMotion(slPlno, b, fEmotion_frame, r->fSpeed, true, 0.1f);
    // The record is used up, so a further call returns at the top until a new one is set.
    pEmotion = nullptr;
}
