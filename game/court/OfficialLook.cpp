// The officials' head look and the ball persons' chase planning.
#include <algorithm>
#include <cmath>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/court/CourtOfficial.h"
#include "game/court/MotionPlayer.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

namespace {

constexpr float kPI = 3.14159265f;
constexpr float kYAW_LIMIT = kPI * 0.5f;
constexpr float kPITCH_LIMIT = kPI * 0.25f;
// A fraction of the step limit, not an angle: at a limit of 0.1, steps under 0.0001 become 0,
// which stops the head from creeping.
constexpr float kDEAD_ZONE = 0.001f;
// Frames into the catch motion at which the ball is met, for the straight catch and the turning
// one; ballperson::getBallCatchFrame holds the same pair.
constexpr long kCATCH_FRAMES[2] = {23, 30};
constexpr long kCATCH_LOOK_AHEAD = 30;

ball* ballInPlay() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }

float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

_sVector3d translation(const _sMatrix34& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }

_sMatrix34 rotationOnly(const _sMatrix34& m) {
    _sMatrix34 r = m;
    r.m[0][3] = r.m[1][3] = r.m[2][3] = 0.0f;
    return r;
}

_sVector3d turn(const _sMatrix34& m, const _sVector3d& v) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
            m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

_sVector3d normalize(const _sVector3d& v) {
    // A zero vector comes back unchanged instead of being divided by zero.
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? _sVector3d{v.x / l, v.y / l, v.z / l} : v;
}

_sMatrix34 rotX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, c, -s, 0.0f}, {0.0f, s, c, 0.0f}}};
}

_sMatrix34 rotZ(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{{c, -s, 0.0f, 0.0f}, {s, c, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}};
}

float horizontal(const _sVector3d& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The flight's last index, -1 for a flight under two entries (no table to
// plan on).
long lastEntry(const ball& b) {
    const long n = std::min<long>(b.slLocus_num_, ball::kLOCUS_MAX);
    return n >= 2 ? n - 1 : -1;
}

long flightFrame(const ball& b, long last) {
    const long c = static_cast<long>(b.fCursor_);
    return std::clamp<long>(c, 0, last);
}

// v turned by heading h about the vertical axis.
_sVector3d turnByHeading(const _sVector3d& v, float h) {
    // Heading 0 faces +z and a quarter turn faces +x, which matches the atan2(x, z) in
    // setAutoRotation.
    const float c = std::cos(h), s = std::sin(h);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

}  // namespace

// The context must have been stored as a courtOfficial pointer, since the cast from void* cannot
// adjust it.
void courtOfficial::callbackMotionIK(void* official) { static_cast<courtOfficial*>(official)->execIK(); }

float courtOfficial::clampStep(float step, float limit) {
    // The limit must not be negative, as std::clamp needs ordered bounds.
    step = std::clamp(step, -limit, limit);
    return std::fabs(step) < limit * kDEAD_ZONE ? 0.0f : step;
}

void courtOfficial::saveLocalMatrix() {
    if (neckNode != nullptr) savedNeckMatrix = neckNode->mtxL;
}

void courtOfficial::restoreLocalMatrix() {
    if (neckNode != nullptr) neckNode->setLocalMatrix(&savedNeckMatrix);
}

void courtOfficial::resetHeadIK() {
    headMode = 0;
    ballLookAhead = 0;
    lookTarget = watchPos = {};
    headYaw = headPitch = headYawStep = headPitchStep = 0.0f;
    headMaxStep = kHEAD_MAX_STEP;
    savedNeckMatrix = _sMatrix34::unit;
}

// Bends the pose between the animation's local matrices and the final tree update. World matrices
// are refreshed first because the head and the ball read them. The neck's animated local matrix is
// put back at the end, so this frame's head turn is not left in it.
void courtOfficial::execIK() {
    saveLocalMatrix();
    if (motion != nullptr && motion->pTree != nullptr) motion->pTree->updateWorldMatrix();
    execHeadIK();
    if (ballNode != nullptr) {
        if (action == 2 && holdBall > 0 && handNode != nullptr) {
            // The ball follows the hand by position only and keeps its own rotation; the local
            // matrix is then derived so that the tree update agrees with it.
            const _sVector3d p = ma_motion::getPartsPos(handNode, &kHAND_POINT);
            ballNode->mtxW.m[0][3] = p.x;
            ballNode->mtxW.m[1][3] = p.y;
            ballNode->mtxW.m[2][3] = p.z;
            ma_motion::calcLocalMatrix(ballNode);
        } else {
            ballNode->setLocalMatrix(&_sMatrix34::unit);
            ma_motion::calcWorldMatrix(ballNode);
        }
    }
    if (motion != nullptr && motion->pSceneObj != nullptr) motion->pSceneObj->updateTree();
    restoreLocalMatrix();
}

// Turns the neck towards a target in limited steps. The wanted direction runs from the target to
// the neck, because it is matched with the neck's y axis. It is measured as two angles in the
// spine's frame, limited there, and added to headYaw and headPitch, which persist between calls.
void courtOfficial::execHeadIK() {
    if (neckNode == nullptr || spineNode == nullptr) return;
    const _sVector3d n = translation(neckNode->mtxW);
    float limit = headMaxStep;
    _sVector3d d{};
    switch (headMode) {
        case 1: {
            _sVector3d t{};
            if (const ball* b = ballInPlay()) {
                t = b->vPos_;
                const long last = lastEntry(*b);
                if ((b->ulState_ & ball::kST_LOCUS) != 0 && last >= 1) {
                    const long i = std::clamp<long>(static_cast<long>(b->fCursor_) + ballLookAhead, 0, last - 1);
                    t = b->locus_[i].pos;
                }
            }
            // Levels the ball with the neck, so its height does not tilt the head. The point
            // looked at lies half way to watchPos: a ball at x 40 with watchPos at x 0 gives 20.
            t.y = n.y;
            const _sVector3d m{(t.x + watchPos.x) * 0.5f, (t.y + watchPos.y) * 0.5f, (t.z + watchPos.z) * 0.5f};
            d = normalize({n.x - m.x, n.y - m.y, n.z - m.z});
            break;
        }
        case 2:
            d = normalize({n.x - lookTarget.x, n.y - lookTarget.y, n.z - lookTarget.z});
            break;
        default:
            // With no target the animated neck direction itself is the goal, so the head eases
            // back at a third of the speed instead of snapping.
            d = {neckNode->mtxW.m[0][1], neckNode->mtxW.m[1][1], neckNode->mtxW.m[2][1]};
            limit /= 3.0f;
            break;
    }
    const _sMatrix34 s = rotationOnly(spineNode->mtxW);
    float yaw = 0.0f, pitch = 0.0f;
    ma_motion::getLocalRotation(normalize(turn(s.getInverse33(), d)), yaw, pitch);
    // A target behind the shoulder holds the yaw at 90 degrees and halves the pitch: yaw 2.0 and
    // pitch 0.6 become 1.571 and 0.3.
    if (std::fabs(yaw) > kYAW_LIMIT) {
        yaw = sign(yaw) * kYAW_LIMIT;
        pitch *= 0.5f;
    }
    if (std::fabs(pitch) > kPITCH_LIMIT) pitch = sign(pitch) * kPITCH_LIMIT;
    const float dy = clampStep(yaw - headYaw, limit);
    const float dp = clampStep(pitch - headPitch, limit);
    headYaw += dy;
    headPitch += dp;
    headYawStep = dy;
    headPitchStep = dp;

    const _sMatrix34 r = s * rotX(headYaw) * rotZ(headPitch);
    const _sMatrix34 w = rotationOnly(neckNode->mtxW);
    float a = 0.0f, b = 0.0f;
    // Only the y axis of the limited direction is used, expressed in the neck's own frame, so the
    // correction is added on top of the neck's animated rotation.
    ma_motion::getLocalRotation(normalize(turn(w.getInverse33(), {r.m[0][1], r.m[1][1], r.m[2][1]})), a, b);
    _sMatrix34 neck = w * rotX(a) * rotZ(b);
    // rotationOnly dropped the position, so the neck's place is put back before the local matrix
    // is derived.
    neck.m[0][3] = n.x;
    neck.m[1][3] = n.y;
    neck.m[2][3] = n.z;
    neckNode->mtxW = neck;
    ma_motion::calcLocalMatrix(neckNode);
}

// Finds the first flight entry this ball person can meet with a start motion, a run and a catch.
// With start row 9 and catch row 5, need is 33 + 23 = 56 frames and reach 21.56 + 17.66 = 39.2.
// Running on row 3 at 0.968 a frame, 100 available frames cover 81.8; a ball 70 away then gives
// chaseFrame 77 and timer 12. On false the earlier plan stays.
bool courtOfficial::desideBallChasePos() {
    const ball* bl = ballInPlay();
    if (motion == nullptr || bl == nullptr) return false;
    const long last = lastEntry(*bl);
    if (last < 0) return false;
    const bool side = kind == kBALL_SIDE;
    const _sVector3d p = motion->vPos;
    const OfficialMotData* start = ballperson::getMotData(ballperson::getBallCatchStartMotion(side));
    const long len = static_cast<long>(start->length);
    const float startReach = horizontal(start->rootMove);
    const float catchReach[2] = {horizontal(ballperson::getMotData(ballperson::getBallCatchMotion(false))->catchPoint),
                                 horizontal(ballperson::getMotData(ballperson::getBallCatchMotion(true))->catchPoint)};
    const OfficialMotData* run = ballperson::getMotData(ballperson::getBallCatchRunMotion());
    const float runSpeed = horizontal(run->rootMove) / run->length;

    const long c = flightFrame(*bl, last);
    // The search starts after the start motion's length, but the last entry is still tried on a
    // short flight.
    const long k = std::min(c + len, last - 1);
    for (long i = k + 1; i <= last; ++i) {
        const _sVector3d e = bl->locus_[i].pos;
        const bool isLast = i == last;
        if (!isLast && e.y > kCATCH_HEIGHT) continue;
        if (sign(e.z) != static_cast<float>(endSide)) continue;
        if (isLast) {
            // A ball that stays at the flight's end is left to the person on the other lateral
            // side.
            if (sign(e.x) == static_cast<float>(lateralSide)) continue;
        } else if (std::fabs(e.x) > kCATCH_X || std::fabs(e.z) > kCATCH_Z) {
            continue;
        }
        const float dist = horizontal({e.x - p.x, 0.0f, e.z - p.z});
        const long idx = side && sign(e.x) != static_cast<float>(lateralSide) ? 0 : 1;
        const float reach = startReach + catchReach[idx];
        // The start and catch motions alone would carry the body past a ball this near.
        if (dist < reach) continue;
        const long need = len + kCATCH_FRAMES[idx];
        long avail = i - c;
        if (!isLast && (avail < need || dist > static_cast<float>(avail - need) * runSpeed + reach)) continue;
        // The ball rests at the last entry, so the time follows from the distance and not from the
        // flight.
        if (isLast) avail = static_cast<long>((dist - reach) / runSpeed) + need;
        const float runLength = static_cast<float>(avail - need) * runSpeed + reach;
        chaseFrame = static_cast<int32_t>(avail - kCATCH_FRAMES[idx]);
        chasePos = targetPos = facePos = e;
        catchKind = static_cast<int32_t>(idx);
        // Spare frames left over once the run is long enough.
        timer = static_cast<int32_t>((runLength - dist) / runSpeed);
        return true;
    }
    return false;
}

void courtOfficial::chechBallChasePos() {
    const ball* b = ballInPlay();
    const long last = b != nullptr ? lastEntry(*b) : -1;
    if (last < 0) return;
    const long f = std::min(flightFrame(*b, last) + kCATCH_LOOK_AHEAD, last - 1);
    // Leaves the plan alone until the look-ahead reaches chaseFrame, then follows the flight entry
    // by entry.
    if (f < chaseFrame) return;
    chaseFrame = static_cast<int32_t>(f);
    chasePos = targetPos = b->locus_[f].pos;
}

// Tests and starts in one: when the motion's catch point, turned by the heading, comes within 1
// unit in x and z of the ball 30 entries ahead, the catch begins at once. Height is not compared.
bool courtOfficial::isBallCatchable(bool turnAround) {
    const ball* b = ballInPlay();
    const long last = b != nullptr ? lastEntry(*b) : -1;
    if (motion == nullptr || last < 0) return false;
    const long entry = ballperson::getBallCatchMotion(turnAround);
    const _sVector3d cp = turnByHeading(ballperson::getMotData(entry)->catchPoint, motion->fRotation);
    const _sVector3d e = b->locus_[std::min(flightFrame(*b, last) + kCATCH_LOOK_AHEAD, last - 1)].pos;
    const float dx = motion->vPos.x + cp.x - e.x;
    const float dz = motion->vPos.z + cp.z - e.z;
    if (dx * dx + dz * dz >= 1.0f) return false;
    motion->set(entry, 0.0f, 1.0f, false, 0.0f, turnAround ? kPI : 0.0f);
    return true;
}

void courtOfficial::setAutoRotation(bool away) {
    if (motion == nullptr) return;
    const long id = motion->getID();
    if (id < 0 || id >= ballperson::kCOUNT) return;
    const OfficialMotData* r = ballperson::getMotData(id);
    const float f = motion->getFrame();
    if (f < r->autoRotFrom || f > r->autoRotTo) return;
    _sVector3d v{facePos.x - motion->vPos.x, 0.0f, facePos.z - motion->vPos.z};
    if (away) v = {-v.x, 0.0f, -v.z};
    float a = std::atan2(v.x, v.z) - motion->fRotation;
    // Takes the short way round: facing -3.0 with the target at 3.0, the difference 6.0 becomes
    // -0.283. One wrap is enough while fRotation stays within two pi either way.
    if (std::fabs(a) > kPI) a -= 2.0f * kPI * sign(a);
    a = std::clamp(a, -r->autoRotMax, r->autoRotMax);
    motion->addRotation(a);
}

// Answers whether this is the moment to stop: playing the entry would end within 1 unit of the
// target, or farther from it than now. With row 2's 13.95 travel, a target 10 ahead gives false
// (3.95 past it) and one 6 ahead gives true (7.95 past it).
bool courtOfficial::isNearest(long motionEntry, float angleOffset) const {
    if (motion == nullptr || motionEntry < 0 || motionEntry >= ballperson::kCOUNT) return false;
    const _sVector3d m = turnByHeading(ballperson::getMotData(motionEntry)->rootMove, motion->fRotation + angleOffset);
    const _sVector3d p = motion->vPos;
    const float qx = p.x + m.x - targetPos.x, qz = p.z + m.z - targetPos.z;
    const float px = p.x - targetPos.x, pz = p.z - targetPos.z;
    const float q2 = qx * qx + qz * qz;
    return q2 < 1.0f || q2 > px * px + pz * pz;
}
