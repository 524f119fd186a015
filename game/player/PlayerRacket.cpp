// The racket in the hand: its sweet spot, the left-hander's grip, its local
// matrix kept around the IK trials, the two hands' relation, the free hand
// catching the racket along the swing's window, the damped wobble after a
// shot; and the arm's roll bones (sleeve and wrist).
#include <algorithm>
#include <cmath>

#include "anim/Animation.h"
#include "anim/Animator.h"
#include "anim/SceneElementProperty.h"
#include "game/court/MotionPlayer.h"
#include "game/match/MatchPeers.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerIKMath.h"
#include "src/scene/Node.h"

using _sSerial::_sMatrix34;
using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;
using namespace ikmath;

namespace {

constexpr float kPI = 3.1415927f;
constexpr float kDEG = 0.017453292f;
// The last wobble is applied at count 69: count 70 steps to 71 and ends it, with the damping
// already near e^-16.6, so no jump shows.
constexpr int32_t kFLIP_FRAMES = 70;
// The same 0.1 is written out in the ramp of checkCatchRacket, so both must change together.
constexpr float kCATCH_STEP = 0.1f;
const _sVector3d kSWEET_SPOT{0.0f, 0.0f, 5.0f};
const _sVector3d kARM_ROLL_PLACE{1.5f, 0.0f, 0.0f};

// The rotation of a unit quaternion.
_sMatrix34 rotation(const _sQuaternion& q) {
    // Holds only for unit length; callers normalise first, or the matrix would also scale.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return _sMatrix34{{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 0.0f},
                       {2 * (x * y + w * z), 1 - 2 * (z * z + x * x), 2 * (y * z - w * x), 0.0f},
                       {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y), 0.0f}}};
}

}  // namespace

_sVector3d player::getSweetSpot() const {
    _sSceneNode* r = node(*this, kNODE_RACKET);
    return r != nullptr ? transform(r->mtxW, kSWEET_SPOT) : _sVector3d{};
}

// Reads the racket's local matrix as the unturned grip and ends by replacing it, so callers save
// it before and restore it after. The left hand's world matrix must already be current.
void player::calcRacketMatrix() {
    if (!bLefty) return;
    _sSceneNode* racket = node(*this, kNODE_RACKET);
    _sSceneNode* hand = node(*this, kNODE_HAND_L);
    if (racket == nullptr || hand == nullptr) return;
    // Turned over about y, then about z, into the left hand.
    _sMatrix34 l = racket->mtxL;
    turnColumns(l, 0, 2, -kPI);
    // The two half turns together negate columns 1 and 2 and leave column 0 as it was.
    turnColumns(l, 0, 1, kPI);
    racket->mtxW = hand->mtxW * l;
    // The next world update rebuilds from local matrices, so without this the new grip would be
    // lost.
    ma_motion::calcLocalMatrix(racket);
}

void player::saveRacketMatrix() {
    if (_sSceneNode* r = node(*this, kNODE_RACKET)) mRacketLocal = r->mtxL;
}

void player::restoreRacketMatrix() {
    if (_sSceneNode* r = node(*this, kNODE_RACKET)) r->setLocalMatrix(&mRacketLocal);
}

void player::getHandRelation() {
    _sSceneNode* root = node(*this, kNODE_ROOT);
    _sSceneNode* hands[2] = {node(*this, aaslNodeID_[0][kIK_HAND]), node(*this, aaslNodeID_[1][kIK_HAND])};
    if (root == nullptr || hands[0] == nullptr || hands[1] == nullptr) return;
    const _sVector3d r = worldPosition(root);
    for (long i = 0; i < 2; ++i) avHandFromRoot[i] = worldPosition(hands[i]) - r;
    // The root cancels out: this is the way from one hand to the other, turned into the first
    // hand's own axes. It needs both offsets, hence the second loop.
    for (long i = 0; i < 2; ++i)
        avHandRelation[i] = rotate(hands[i]->mtxW.getInverse33(), avHandFromRoot[1 - i] - avHandFromRoot[i]);
}

// Sets whether the free hand holds the racket and moves the weight towards that state by one step
// a call, so it should run once a frame. Without an IK record the flag clears but the weight
// stays.
void player::checkCatchRacket() {
    bCatchRacket = 0;
    const tnsAnimBuffer* swing = getSwingAnim();
    const tnsSwingIKInfo* k = swing != nullptr && swing->pSwingData != nullptr ? getSwingIKInfo(swing->pSwingData) : nullptr;
    if (k == nullptr) return;
    const float a = static_cast<float>(k->alIKCatch[0]), b = static_cast<float>(k->alIKCatch[1]);
    const float f = swing->fFrame;
    if (a == 0.0f && b == 0.0f) {
        bCatchRacket = 0;
    } else if (a <= b) {
        // The free hand lets go between a and b.
        if (f < a) {
            fCatchWeight = 1.0f;
            bCatchRacket = 1;
        } else {
            // From a the weight falls from 1 to 0 in ten calls, and from b it climbs again.
            bCatchRacket = f >= b ? 1 : 0;
        }
    } else if (b <= f && f < a) {
        // The free hand takes the racket from b until a.
        bCatchRacket = 1;
        // The 0.1 taken off here is added back below, leaving a ramp over ten frames of playback.
        // With b = 20, speed 1 and frame 25 the weight is 0.5 - 0.1 + 0.1 = 0.5.
        if (swing->fSpeed > 0.0f) fCatchWeight = (f - b) / (10.0f * swing->fSpeed) - 0.1f;
    }
    if (bCatchRacket)
        fCatchWeight = std::min(fCatchWeight + kCATCH_STEP, 1.0f);
    else
        fCatchWeight = std::max(fCatchWeight - kCATCH_STEP, 0.0f);
}

void player::setRacketFlip() {
    slRacketFlipFrame = 1;
    // Misses adding up to 10 give 0.5, an eighth of a turn; from 20 on the swing stays at a
    // quarter turn.
    fRacketFlipAmp = std::min(swingSearch.fMissX * 0.05f + swingSearch.fMissZ * 0.05f, 1.0f) * 1.5707964f;
}

// Count 0 means no wobble. Two damped waves turn the racket hand, one repeating every 12 frames
// (30 degrees a frame), the other every 7.2.
void player::calcRacketFlip() {
    if (slRacketFlipFrame == 0) return;
    const replay* r = matchPeers::theReplay();
    const float e = r != nullptr && r->isSlow_seq() ? r->getSlow_speed() : 0.0f;
    const float t = static_cast<float>(slRacketFlipFrame) + e;
    // Slow motion holds the wobble; only its offset moves it.
    if (r == nullptr || !r->isSlow()) ++slRacketFlipFrame;
    if (slRacketFlipFrame > kFLIP_FRAMES) {
        slRacketFlipFrame = 0;
        return;
    }
    const float a = fRacketFlipAmp, h = handedness();
    const float r1 =
        (std::cos(t * 30.0f * kDEG) * 0.1f + std::sin(t * 30.0f * kDEG)) * std::exp(-t * 0.08f * 3.0f) * a * h;
    const float r2 =
        h * (std::cos(t * 50.0f * kDEG) * 0.1f + std::sin(t * 50.0f * kDEG)) * std::exp(-t * 0.05f * 5.0f) * -a * 0.5f;
    _sSceneNode* hand = node(*this, aaslNodeID_[bLefty ? 1 : 0][kIK_HAND]);
    if (hand == nullptr) return;
    // The turns go on top of the current local matrix, so it must be this frame's fresh pose or
    // they would pile up.
    _sMatrix34 l = hand->mtxL;
    turnColumns(l, 1, 2, r2);
    turnColumns(l, 0, 1, r1 + r2);
    turnColumns(l, 0, 2, r1);
    hand->setLocalMatrix(&l);
    ma_motion::calcWorldMatrix(hand);
}

// Must run while the bones stand at rest, before setRollWrist, which measures the hand's turn
// against these copies.
void player::keepRestMatrices() {
    for (long r = 0; r < 2; ++r) {
        if (_sSceneNode* hand = node(*this, aaslNodeID_[r][kIK_HAND])) amRestHand[r] = hand->mtxL;
        if (_sSceneNode* roll = node(*this, aaslNodeID_[r][kIK_FOREARM_ROLL])) amRestForeArmRoll[r] = roll->mtxL;
    }
}

void player::setRollSleeve() {
    const float h = handedness();
    vrl::Animation* a = animBuffer[0].pAnimation;
    for (long i = 0; i < 2; ++i) {
        _sSceneNode* roll = node(*this, aaslNodeID_[i][kIK_ARM_ROLL]);
        if (roll == nullptr) continue;
        // Side 0 is the right arm for a right-hander and the left arm for a left-hander.
        const bool right = (i == 0) != (bLefty != 0);
        // Without the arm's animator the arm has no twist.
        _sQuaternion q = _sQuaternion::unit;
        if (vrl::TransformAnimator* t = a != nullptr ? a->getAnimator(right ? "Arm_R" : "Arm_L", 0) : nullptr)
            t->_pSceneNodeProperty->calcQuaternion(q, animBuffer[0].fFrame, false);
        // Both signs are the same rotation; a positive w picks the one of at most half a turn.
        if (q.w < 0.0f) q = _sQuaternion{-q.x, -q.y, -q.z, -q.w};
        const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        if (len > 0.0f) q = _sQuaternion{q.x / len, q.y / len, q.z / len, q.w / len};
        const float half = std::acos(clampUnit(q.w));
        const float s = std::sin(half);
        // This is already the half angle that the quaternion below takes. An arm twist of 60
        // degrees about x gives -15 times h, so the bone rolls by -30 times h, half the twist.
        // With no rotation there is no axis to divide out.
        const float rollAngle = s != 0.0f ? (2.0f * half) * (q.x / s) * -0.5f * h * 0.5f : 0.0f;
        const _sMatrix34 m = translation(kARM_ROLL_PLACE) *
                             rotation(_sQuaternion{std::sin(rollAngle), 0.0f, 0.0f, std::cos(rollAngle)});
        roll->setLocalMatrix(&m);
    }
}

void player::setRollWrist() {
    for (long r = 0; r < 2; ++r) {
        _sSceneNode* hand = node(*this, aaslNodeID_[r][kIK_HAND]);
        _sSceneNode* roll = node(*this, aaslNodeID_[r][kIK_FOREARM_ROLL]);
        if (hand == nullptr || roll == nullptr) continue;
        const _sMatrix34& l = hand->mtxL;
        const _sMatrix34& a = amRestHand[r];
        const _sMatrix34& b = amRestForeArmRoll[r];
        // The forearm follows only a sixteenth of the hand's x axis change but all of its z axis
        // change.
        _sVector3d dx = (column(a, 0) - column(l, 0)) * 0.0625f;
        _sVector3d dz = column(a, 2) - column(l, 2);
        if (a.m[1][1] - l.m[1][1] < 0.0f) {
            dx = -dx;
            dz = -dz;
        }
        const _sVector3d x = unit(column(b, 0) + dx);
        const _sVector3d z0 = unit(column(b, 2) + dz);
        // The shifted axes are no longer square to each other: x is kept, y is built from both,
        // and z is rebuilt from x and y.
        const _sVector3d y = unit(z0.cross(x));
        const _sVector3d z = unit(x.cross(y));
        // A degenerate frame leaves the roll bone as it is.
        if (y.getLengthSq() == 0.0f || x.getLengthSq() == 0.0f) continue;
        // Starting from the current matrix keeps the bone's position; only the three axes are
        // replaced.
        _sMatrix34 m = roll->mtxL;
        setColumn(m, 0, x);
        setColumn(m, 1, y);
        setColumn(m, 2, z);
        roll->setLocalMatrix(&m);
    }
}
