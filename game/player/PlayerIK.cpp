// The IK of a swing: at the swing's start the skeleton is posed at its
// impact frame, the sweet spot's miss of the ball is measured and shared
// among six channels (body shift across the floor and up or down, chest
// lean, arm reach, wrist turn, stretch of the sideways root travel); each
// frame the channels fade along their windows under rate limits and the
// limb solvers run in a fixed order. Also the chest, arm and wrist solvers.
#include <algorithm>
#include <cmath>

#include "anim/Animation.h"
#include "anim/Animator.h"
#include "game/ball/Ball.h"
#include "game/court/MotionPlayer.h"
#include "game/match/MatchPeers.h"
#include "game/player/Player.h"
#include "game/player/PlayerIKMath.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;
using namespace ikmath;

namespace {

constexpr float kPI = 3.1415927f;
// ulFlag: the swing search expects contact with the ball.
constexpr uint32_t kFLAG_CONTACT = 0x100;
// The body takes three quarters of the miss that is left after scale and chest; wrist and arm are
// measured afterward and take up the rest.
constexpr float kSHIFT_SHARE = 0.75f;
// A squared distance: offsets shorter than about 0.32 count as none.
constexpr float kSMALL_SQ = 0.1f;
// The wrist ignores turns up to 2 degrees and goes no further than 30.
constexpr float kWRIST_MIN = 0.034906585f;
constexpr float kWRIST_MAX = 0.5235988f;

// Lower y limit of the body shift per character.
constexpr float afCharaLimitRate[player::kROSTER] = {0.8f, 0.85f, 0.8f, 0.4f, 0.9f, 0.8f, 1.0f, 1.0f,
                                                     0.4f, 0.5f,  0.8f, 0.8f, 0.8f, 0.8f, 0.8f};

// Per channel: the increment and cap of its rate limit.
struct Limit {
    float increment, cap;
};
// Rows follow the channel numbers, in the same order as the windows in makeIKCurve. The wrist row
// is in radians, 1 degree more per frame up to 3; the scale row is zero because execIKCurve does
// not limit that channel.
constexpr Limit kLIMIT[player::kIK_CHANNELS] = {
    {0.05f, 0.5f}, {0.04f, 0.2f}, {0.01f, 0.1f}, {0.1f, 0.5f}, {0.0f, 0.0f}, {0.017453292f, 0.05235988f}, {0.0f, 0.0f}};

// Moves `applied` toward `goal` by at most the channel's step; answers the
// distance it had to go.
void limitStep(float& step, const Limit& l, float distance, float& moved) {
    // The step grows by the increment, so a correction starts gently: a far goal moves the floor
    // shift by 0.05, then 0.10, then 0.15, up to 0.5 a frame.
    const float s = std::min(step + l.increment, l.cap);
    if (distance > s) {
        moved = s;
        step = s;
    } else {
        moved = distance;
        // Once the goal is within reach the step falls to the distance just covered, so a goal
        // that runs away again is chased from that speed and not from the cap.
        step = distance;
    }
}

}  // namespace

void player::resetIKAllocation(IKAllocationType& a) { a = IKAllocationType{}; }

void player::initIK() {
    // Bone lengths are taken from world positions, so the matrices must be up to date first.
    if (pTree != nullptr) pTree->updateWorldMatrix();
    for (long s = 0; s < 2; ++s)
        for (long k = 0; k < kIK_COLUMNS; ++k) {
            // The last column has no next node to measure to; a missing node also leaves a length
            // of 0.
            _sSceneNode* a = k < kIK_RACKET ? node(*this, aaslNodeID_[s][k]) : nullptr;
            _sSceneNode* b = k < kIK_RACKET ? node(*this, aaslNodeID_[s][k + 1]) : nullptr;
            aafBoneLength[s][k] = a != nullptr && b != nullptr ? (worldPosition(b) - worldPosition(a)).getLength() : 0.0f;
        }
    if (_sSceneNode* r = node(*this, kNODE_RACKET)) aafBoneLength[0][kIK_RACKET] = transform(r->mtxW, {0, 0, 5}).getLength();
    resetIK();
}

// Clears both the decided and the applied corrections. The curve windows and rate steps are left,
// since makeIKCurve sets them before a new swing is activated.
void player::resetIK() {
    bIKActive = 0;
    for (uint8_t& c : abIKChannel) c = 0;
    resetIKAllocation(ikDecided);
    resetIKAllocation(ikApplied);
    fIKFrame = fIKSpeed = 0.0f;
    vIKBase = vIKTarget = vImpactOffset = _sVector3d{};
    bCatchRacket = 0;
    fCatchWeight = 0.0f;
    avHandFromRoot[0] = avHandFromRoot[1] = avHandRelation[0] = avHandRelation[1] = _sVector3d{};
    mRacketLocal = _sMatrix34::unit;
}

// Sets the point the swing was made for, vIKBase, and the point the racket should reach,
// vIKTarget. The deside steps that follow work on the gap between the racket and this target.
void player::desideIKBallInfo() {
    const tnsAnimBuffer* swing = getSwingAnim();
    const tnsSwingData* s = swing != nullptr ? swing->pSwingData : nullptr;
    const _sVector3d impact = swingSearch.vImpact;
    vIKBase = impact;
    vIKTarget = impact;
    if ((ulFlag & kFLAG_CONTACT) == 0) {
        // Where the ball crosses the impact depth, or its flight's end.
        const _sVector3d toBall = matchPeers::ball0().getLocusPosZLine(impact.z)->pos - impact;
        const float len = toBall.getLength();
        // Without expected contact the target lies reach + 1 units from the impact point toward
        // the ball, however far off the ball is: a reach of 4 gives 5 units.
        const float reach = s != nullptr ? s->vReach.x : 0.0f;
        // A ball at the impact point itself gives no direction to reach in.
        if (len > 0.0f) vIKTarget = impact + toBall * ((reach + 1.0f) / len);
        return;
    }
    vIKTarget = swingSearch.vBall;
    if (swingSearch.fMissX > 0.0f) {
        // The target is moved from the ball back toward the planned impact. When the two coincide
        // there is no direction, and the racket's x axis is used.
        _sVector3d dir = impact - vIKTarget;
        if (dir.getLength() > 0.0f) {
            dir = unit(dir);
        } else {
            _sSceneNode* r = node(*this, kNODE_RACKET);
            dir = r != nullptr ? unit(column(r->mtxW, 0)) : _sVector3d{};
        }
        vIKTarget = vIKTarget + dir * (swingSearch.fMissX / 10.0f);
    }
}

// Stretches or shrinks the sideways travel still to come before impact, so that the root motion
// itself takes up part of the miss.
void player::desideIKTranslate() {
    ikDecided.fScale = 1.0f;
    const tnsAnimBuffer& b = newestBuffer();
    const tnsSwingIKInfo* k = b.pSwingData != nullptr ? getSwingIKInfo(b.pSwingData) : nullptr;
    if (k == nullptr) return;
    const _sVector3d d = calcMoveElementsBlend(b.pAnimation, b.fFrame, static_cast<float>(b.pSwingData->slImpactFrame),
                                               b.fSpeed, b.fBlendSpeed);
    const float a = rotate(mRot, d).x;
    const float want = vIKTarget.x - vIKBase.x;
    // With no travel or no miss there is no ratio to form, and the scale stays 1.
    if (!(std::fabs(a) > 0.0f && std::fabs(want) > 0.0f)) return;
    const bool same = a * want > 0.0f;
    // Travel toward the target gains a fifth of the ratio, travel away from it loses four fifths.
    // With 10 units to go, a miss of 5 the same way gives 1.1 and a miss of 5 the other way gives
    // 0.6, before the swing's own limits.
    const float r = (same ? 1.0f : -1.0f) * std::fabs(want) / std::fabs(a) * (same ? 0.2f : 0.8f);
    float scale = 1.0f + r;
    if (scale < k->fIKScaleMin)
        scale = k->fIKScaleMin;
    else if (scale > k->fIKScaleMax)
        scale = k->fIKScaleMax;
    ikDecided.fScale = scale;
}

void player::desideIKChest() {
    _sSceneNode* spine = node(*this, kNODE_SPINE);
    if (spine == nullptr || node(*this, kNODE_RACKET) == nullptr) {
        ikDecided.vChest = _sVector3d{};
        return;
    }
    const float theta = vRot.y;
    const _sMatrix34 turn = yaw(theta);
    const _sVector3d sweet = getSweetSpot();
    const _sVector3d d = rotate(turn, vIKTarget - sweet);
    const _sVector3d e = rotateBack(turn, sweet - worldPosition(spine));
    // The height part changes sign with the side of the spine the sweet spot is on, so leaning the
    // same way raises the racket on one side and lowers it on the other.
    const float f1 = clampUnit((e.x < 0.0f ? 1.0f : -1.0f) * d.y / 5.0f);
    const float f2 = clampUnit(d.x / 5.0f);
    // Height counts twice as much as the sideways part. Both saturate at a gap of 5 units, which
    // bounds the lean to 1.5; f1 = 0.5 with f2 = 0 gives 0.5.
    const float c = ((f1 + f1 + f2) / 3.0f) * 5.0f * 0.3f;
    ikDecided.vChest = rotate(turn, {c, 0.0f, 0.0f});
    if (std::fabs(ikDecided.vChest.x) > 0.1f) {
        abIKChannel[kIK_CHEST] = 1;
        // Tried on the pose, which keeps the lean.
        const _sVector3d was = ikApplied.vChest;
        // calcChestIK reads the applied lean, so the decided one is lent to it and taken back. The
        // skeleton stays leaned, which lets the body shift see only the miss that remains, while
        // execIKCurve still starts from the old applied value.
        ikApplied.vChest = ikDecided.vChest;
        calcChestIK();
        ikApplied.vChest = was;
    } else {
        ikDecided.vChest = _sVector3d{};
    }
}

// Finds the turn about the racket's y axis that points its z axis at the target. The target is
// first brought along that y axis into the plane through the racket, so only the part a wrist turn
// can correct is counted.
void player::desideIKWrist() {
    float angle = 0.0f;
    _sSceneNode* r = node(*this, aaslNodeID_[bLefty ? 1 : 0][kIK_RACKET]);
    if (r != nullptr) {
        const _sVector3d p = worldPosition(r);
        const _sVector3d nz = unit(column(r->mtxW, 2));
        const _sVector3d y = column(r->mtxW, 1);
        const _sVector3d ny = unit(y);
        _sVector3d x = vIKTarget;
        getLinePolyCrossPoint(vIKTarget, ny, p, y, x);
        if ((x - p).getLength() > 0.0f) {
            const _sVector3d u = unit(x - p);
            angle = std::min(std::acos(clampUnit(u.dot(nz))), kWRIST_MAX);
            const _sVector3d w = nz.cross(u);
            // acos gives no sign; the cross product supplies it. Positive turns z toward the
            // racket's x axis, the sense calcWristIK expects.
            if (w.getLength() > 0.0f && w.dot(ny) < 0.0f) angle = -angle;
        }
    }
    if (std::fabs(angle) > kWRIST_MIN) {
        abIKChannel[kIK_WRIST] = 1;
        const float was = ikApplied.fWrist;
        // Lent to calcWristIK in the same way as the chest lean.
        ikApplied.fWrist = angle;
        calcWristIK();
        ikApplied.fWrist = was;
        // The hand has just turned, so the racket is set again from its saved matrix before the
        // arm's share is measured from the sweet spot.
        restoreRacketMatrix();
        calcRacketMatrix();
    } else {
        angle = 0.0f;
    }
    ikDecided.fWrist = angle;
}

// Decides the share of each channel in one fixed order: scale, chest, shift, wrist, arm. Each
// share is put on the impact pose before the next is measured, so a later channel gets only what
// the earlier ones left. Changing the order changes every share after it.
void player::desideIKAllocation() {
    resetIKAllocation(ikDecided);
    tnsAnimBuffer& b = newestBuffer();
    const tnsSwingData* s = b.pSwingData;
    const tnsSwingIKInfo* k = s != nullptr ? getSwingIKInfo(s) : nullptr;
    if (k == nullptr || b.pAnimation == nullptr || pTree == nullptr) return;
    const float impact = static_cast<float>(s->slImpactFrame);
    // The impact pose.
    b.pAnimation->update(impact);
    // Paired with restoreRacketMatrix at the end; the wrist trial and execIK also go back to this
    // saved matrix.
    saveRacketMatrix();
    if (pRootNode != nullptr) {
        _sMatrix34 m = pRootNode->mtxL;
        // The floor travel is added through mtxBase below; left in the root node it would count
        // twice.
        m.m[0][3] = m.m[2][3] = 0.0f;
        pRootNode->setLocalMatrix(&m);
    }
    desideIKTranslate();
    if (ikDecided.fScale != 1.0f) abIKChannel[kIK_SCALE] = 1;
    _sVector3d d = calcMoveElementsBlend(b.pAnimation, b.fFrame, impact, b.fSpeed, b.fBlendSpeed);
    // Only the sideways part is scaled, the same component desideIKTranslate compared with the
    // miss.
    d.x *= ikDecided.fScale;
    const _sVector3d base = rotate(mRot, d) + vImpactOffset;
    const float theta = vRot.y;
    // Places the skeleton where the scaled travel will have brought it at impact, so the sweet
    // spot is measured there and not at the present position.
    pTree->mtxBase = yaw(theta, base);
    pTree->updateWorldMatrix();
    calcRacketMatrix();
    desideIKChest();
    // Body shift, clamped per component in the player's frame.
    _sVector3d v = (vIKTarget - getSweetSpot()) * kSHIFT_SHARE;
    // The limits are given in the player's own frame, so the shift is turned into it, clamped, and
    // turned back by the opposite angle.
    _sVector3d local = rotate(yaw(-(theta + kPI)), v);
    const float rate = slChara >= 0 && slChara < kROSTER ? afCharaLimitRate[slChara] : 1.0f;
    auto clampUpperFirst = [](float value, float lo, float hi) {
        if (value > hi) return hi;
        if (value < lo) return lo;
        return value;
    };
    local.x = clampUpperFirst(local.x, k->fIKMinX, k->fIKMaxX);
    // The character's rate scales the lower limit alone: a minimum of -4 at rate 0.4 allows only
    // -1.6. A number outside the roster uses 1.
    local.y = clampUpperFirst(local.y, rate * k->fIKMinY, k->fIKMaxY);
    local.z = clampUpperFirst(local.z, k->fIKMinZ, k->fIKMaxZ);
    v = rotate(yaw(theta + kPI), local);
    // Floor shift and height are judged apart because they fade as separate channels; a part too
    // small to matter is dropped and its channel stays off.
    if (v.x * v.x + v.z * v.z <= kSMALL_SQ)
        v.x = v.z = 0.0f;
    else
        abIKChannel[kIK_SHIFT] = 1;
    if (std::fabs(v.y) <= 0.1f)
        v.y = 0.0f;
    else
        abIKChannel[kIK_SHIFT_Y] = 1;
    ikDecided.vTranslate = v;
    // The clamped shift goes onto the pose, so whatever the limits cut off is left for wrist and
    // arm.
    pTree->mtxBase = yaw(theta, base + v);
    pTree->updateWorldMatrix();
    desideIKWrist();
    _sVector3d a = vIKTarget - getSweetSpot();
    // Only the floor distance decides whether the arm takes part, but when it does the height
    // difference goes along.
    if (a.x * a.x + a.z * a.z <= kSMALL_SQ)
        a = _sVector3d{};
    else
        abIKChannel[kIK_ARM] = 1;
    ikDecided.vArm = a;
    makeIKCurve();
    // Set even when no channel was switched on, so execIK still runs its racket, free arm and toe
    // steps.
    bIKActive = 1;
    restoreRacketMatrix();
}

void player::makeIKCurve() {
    const tnsAnimBuffer* b = getSwingAnim();
    const tnsSwingIKInfo* k = b != nullptr && b->pSwingData != nullptr ? getSwingIKInfo(b->pSwingData) : nullptr;
    if (k == nullptr) return;
    // The IK keeps its own frame counter, started from the swing animation's frame and speed and
    // advanced by execIKCurve.
    fIKFrame = b->fFrame;
    fIKSpeed = b->fSpeed;
    const int32_t* windows[kIK_CHANNELS] = {k->alIKCurveShift, k->alIKCurveShiftY, k->alIKCurveChest, k->alIKCurveArm,
                                            nullptr,           k->alIKCurveWrist,   k->alIKCurveScale};
    // The channel with no window is skipped here and is not visited by execIKCurve either.
    for (long c = 0; c < kIK_CHANNELS; ++c)
        if (windows[c] != nullptr)
            for (int i = 0; i < 4; ++i) aafIKCurve[c][i] = static_cast<float>(windows[c][i]);
    // Scale and rate steps start afresh. The other applied values stay, so a correction left from
    // before moves on to its new goal without a jump.
    ikApplied.fScale = 1.0f;
    for (float& s : afIKStep) s = 0.0f;
}

// Weight of a channel at a frame: 0 before the window, rising between the first two marks, 1 up to
// the third, falling to 0 at the fourth. Answers true from the fourth mark on.
bool player::calcIKCurve(const float* window, float frame, float& weight) {
    const float c0 = window[0], c1 = window[1], c2 = window[2], c3 = window[3];
    bool ended = false;
    float w;
    // Each division is reached only when the frame lies between its two marks, so equal marks make
    // a plain step and do not divide by zero.
    if (frame < c0)
        w = 0.0f;
    else if (frame < c1)
        w = (frame - c0) / (c1 - c0);
    else if (frame < c2)
        w = 1.0f;
    else if (frame < c3)
        w = (c3 - frame) / (c3 - c2);
    else {
        w = 0.0f;
        ended = true;
    }
    w = std::min(w, 1.0f);
    // Cubic easing at both ends of the ramp. With marks 10, 20, 30, 50, frame 45 gives 0.25 and a
    // weight of 0.0625, while frame 35 gives 0.75 and 0.9375.
    weight = w < 0.5f ? (2.0f * w) * (2.0f * w) * (2.0f * w) / 2.0f
                      : 1.0f - (2.0f * (1.0f - w)) * (2.0f * (1.0f - w)) * (2.0f * (1.0f - w)) / 2.0f;
    return ended;
}

// Moves each active channel's applied value toward its decided value times the window's weight.
// Apart from the scale, a channel switches off only when its window has ended and the applied
// value is small, so under the rate limit it may outlast the window.
void player::execIKCurve() {
    for (long c : {kIK_SHIFT, kIK_SHIFT_Y, kIK_CHEST, kIK_ARM, kIK_WRIST, kIK_SCALE}) {
        if (!abIKChannel[c]) continue;
        float w = 0.0f;
        const bool ended = calcIKCurve(aafIKCurve[c], fIKFrame, w);
        float moved = 0.0f;
        switch (c) {
            case kIK_SHIFT: {
                _sVector3d& a = ikApplied.vTranslate;
                const _sVector3d g = ikDecided.vTranslate * w;
                // Height is left out because it shares vTranslate but has its own channel, limit
                // and window.
                const _sVector3d diff{g.x - a.x, 0.0f, g.z - a.z};
                const float dist = diff.getLength();
                limitStep(afIKStep[c], kLIMIT[c], dist, moved);
                // Being strictly less also means dist is above 0, so the divisions are defined;
                // otherwise the goal is taken exactly.
                if (moved < dist) {
                    a.x += diff.x / dist * moved;
                    a.z += diff.z / dist * moved;
                } else {
                    a.x = g.x;
                    a.z = g.z;
                }
                if (ended && a.x * a.x + a.z * a.z < kSMALL_SQ) {
                    a.x = a.z = 0.0f;
                    abIKChannel[c] = 0;
                }
                break;
            }
            case kIK_SHIFT_Y: {
                float& a = ikApplied.vTranslate.y;
                const float g = ikDecided.vTranslate.y * w;
                const float dist = std::fabs(g - a);
                limitStep(afIKStep[c], kLIMIT[c], dist, moved);
                a = moved < dist ? a + (g > a ? moved : -moved) : g;
                if (ended && std::fabs(a) < 0.1f) {
                    a = 0.0f;
                    abIKChannel[c] = 0;
                }
                break;
            }
            case kIK_CHEST:
            case kIK_ARM: {
                _sVector3d& a = c == kIK_CHEST ? ikApplied.vChest : ikApplied.vArm;
                const _sVector3d g = (c == kIK_CHEST ? ikDecided.vChest : ikDecided.vArm) * w;
                const _sVector3d diff = g - a;
                const float dist = diff.getLength();
                limitStep(afIKStep[c], kLIMIT[c], dist, moved);
                a = moved < dist ? a + diff * (moved / dist) : g;
                // Each test uses the components its channel was switched on by: x for the chest,
                // floor distance for the arm.
                const bool small = c == kIK_CHEST ? std::fabs(a.x) < 0.1f : a.x * a.x + a.z * a.z < kSMALL_SQ;
                if (ended && small) {
                    a = _sVector3d{};
                    abIKChannel[c] = 0;
                }
                break;
            }
            case kIK_WRIST: {
                float& a = ikApplied.fWrist;
                const float g = ikDecided.fWrist * w;
                const float dist = std::fabs(g - a);
                limitStep(afIKStep[c], kLIMIT[c], dist, moved);
                a = moved < dist ? a + (g > a ? moved : -moved) : g;
                if (ended && std::fabs(a) < kWRIST_MIN) {
                    a = 0.0f;
                    abIKChannel[c] = 0;
                }
                break;
            }
            // A decided 1.4 at weight 0.5 applies 1.2, while a decided 0.6 applies 0.6 from the
            // first frame, even at weight 0, until the window ends.
            case kIK_SCALE:
                // No rate limit; a shrink applies whole at once.
                ikApplied.fScale =
                    ikDecided.fScale >= 1.0f ? (ikDecided.fScale - 1.0f) * w + 1.0f : ikDecided.fScale;
                if (ended) {
                    abIKChannel[c] = 0;
                    ikApplied.fScale = 1.0f;
                }
                break;
            default:
                break;
        }
    }
    // Advanced after the channels, so the first call still sees the frame the swing started from.
    fIKFrame += fIKSpeed;
}

// Applies the corrections to this frame's animated pose. What the solvers must preserve is
// recorded first, then the channels advance, and the solvers run from the body outward, because
// each moves the nodes beyond it.
void player::execIK() {
    if (!bIKActive) return;
    restoreToesInfo();
    // Must come before the body shift, which carries the feet along with the tree.
    saveFootPos();
    // The hands must be read while they still stand as animated, since calcSubArmIK uses that
    // relation after the racket arm has moved.
    getHandRelation();
    // Runs before the channel flags are tested, so a channel that ends here has its solver skipped
    // in this same call.
    execIKCurve();
    if ((abIKChannel[kIK_SHIFT] || abIKChannel[kIK_SHIFT_Y]) && pTree != nullptr) {
        // vTranslate is the whole shift and not this frame's change, so mtxBase must hold the
        // unshifted place on entry or the shift would pile up.
        setTranslation(pTree->mtxBase, position(pTree->mtxBase) + ikApplied.vTranslate);
        pTree->updateWorldMatrix();
        calcFootIK(false);
        calcFootIK(true);
    }
    if (abIKChannel[kIK_CHEST]) calcChestIK();
    if (abIKChannel[kIK_ARM]) calcArmIK(bLefty != 0);
    if (abIKChannel[kIK_WRIST]) calcWristIK();
    calcRacketFlip();
    checkCatchRacket();
    // Comes after chest, arm and wrist, because the free hand's goal hangs on where the racket
    // hand ended up.
    calcSubArmIK();
    restoreRacketMatrix();
    calcRacketMatrix();
    setToeMatrix(false);
    setToeMatrix(true);
}

// Leans the chest by turning the spine's x axis toward the next spine node moved by half the lean.
// The neck's world rotation is put back afterward, so the head does not tip with the chest.
void player::calcChestIK() {
    static const long aslPartsID[3] = {kNODE_NECK, 24, 18};
    _sSceneNode* spine = node(*this, kNODE_SPINE);
    _sSceneNode* spine1 = node(*this, kNODE_SPINE1);
    if (spine == nullptr || spine1 == nullptr || node(*this, aslPartsID[0]) == nullptr) return;
    // A copy, since updating the spine below overwrites the neck's own matrix.
    _sMatrix34 neck = node(*this, aslPartsID[0])->mtxW;
    const _sVector3d a = worldPosition(spine);
    const _sVector3d x = unit(worldPosition(spine1) + ikApplied.vChest * 0.5f - a);
    // The old y axis fixes the roll: z is perpendicular to it and to the new x, and y is then
    // rebuilt from both.
    const _sVector3d z = unit(x.cross(column(spine->mtxW, 1)));
    const _sVector3d y = unit(z.cross(x));
    // A lean along the spine's own y axis gives no frame: the pose stays.
    if (x.getLengthSq() == 0.0f || z.getLengthSq() == 0.0f) return;
    setColumn(spine->mtxW, 0, x);
    setColumn(spine->mtxW, 1, y);
    setColumn(spine->mtxW, 2, z);
    ma_motion::calcLocalMatrix(spine);
    ma_motion::updateWorldMatrix(spine);
    restoreRotationMatrix(aslPartsID[0], &neck);
    // The second update carries the restored neck rotation to the nodes below it.
    ma_motion::updateWorldMatrix(spine);
}

void player::calcArmIK(bool left) {
    const long r = left ? 1 : 0;
    _sSceneNode* hand = node(*this, aaslNodeID_[r][kIK_HAND]);
    if (hand == nullptr) return;
    solveLimb(*this, r, kIK_UPPER_ARM, worldPosition(hand) + ikApplied.vArm, false);
}

void player::calcSubArmIK() {
    // A free hand that has let go is still solved while its weight is not 0, with its own position
    // as the goal.
    if (!bCatchRacket && fCatchWeight == 0.0f) return;
    const long m = bLefty ? 1 : 0, s = 1 - m;
    _sSceneNode* hand = node(*this, aaslNodeID_[s][kIK_HAND]);
    _sSceneNode* racketHand = node(*this, aaslNodeID_[m][kIK_HAND]);
    if (hand == nullptr || racketHand == nullptr) return;
    const _sVector3d h = worldPosition(hand);
    _sVector3d goal = h;
    if (bCatchRacket) {
        // Where the free hand sat beside the racket hand in the animation.
        const _sVector3d beside = rotate(racketHand->mtxW, avHandRelation[m]) + worldPosition(racketHand);
        // At weight 0.25 the goal is a quarter of the way from the animated hand to the place
        // beside the racket hand; at 1 it is that place.
        goal = h * (1.0f - fCatchWeight) + beside * fCatchWeight;
    }
    solveLimb(*this, s, kIK_UPPER_ARM, goal, false);
}

// Turns the racket by the applied wrist angle, but by rotating the hand, so the racket keeps its
// place in the grip.
void player::calcWristIK() {
    const long r = bLefty ? 1 : 0;
    _sSceneNode* racket = node(*this, aaslNodeID_[r][kIK_RACKET]);
    _sSceneNode* hand = node(*this, aaslNodeID_[r][kIK_HAND]);
    if (racket == nullptr || hand == nullptr) return;
    const float a = ikApplied.fWrist;
    const _sVector3d x = column(racket->mtxW, 0), z = column(racket->mtxW, 2);
    _sMatrix34 turn;
    // The new z direction lies in the racket's x, z plane: at 30 degrees it is half of x plus 0.87
    // of z, and at 0 it is z itself.
    turnVector(x * std::sin(a) + z * std::cos(a), z, turn);
    multiRotation(&hand->mtxW, turn);
    ma_motion::calcLocalMatrix(hand);
    ma_motion::updateWorldMatrix(hand);
}
