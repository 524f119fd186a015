// Head and eyes: each frame after the body IK the head turns toward what the
// player watches, within a range and at a limited speed, and both eyes look
// in parallel at a point in the stands that a reaction chose, or ahead.
// Neither runs while a scripted scene plays.
#include <cmath>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/court/MotionPlayer.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/MotScript.h"
#include "game/player/Player.h"
#include "src/scene/Node.h"

using _sSerial::_sMatrix34;
using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;

namespace {

constexpr long kNODE_SPINE2 = 13;
constexpr long kNODE_HEAD = 15;
constexpr long kNODE_EYE_L = 16;
constexpr long kNODE_EYE_R = 17;
constexpr float kPI = 3.14159265358979f;
constexpr float kEYE_LIMIT = 0.34906584f;  // 20 degrees
constexpr uint32_t kBALL_FLIGHT = 0x1;
constexpr uint32_t kBALL_SERVE_WAIT = 0x10;
constexpr uint32_t kBALL_SERVE_TOSS = 0x20;
constexpr uint32_t kFLAG_COMING = 0x4;
constexpr uint32_t kFLAG_SWING = 0x8;
constexpr uint32_t kFLAG_CONTACT = 0x100;

bool scriptSelected() { return g_pTennis != nullptr && g_pTennis->pMotScript_ != nullptr && g_pTennis->pMotScript_->isSelected(); }

const ball* gameBall() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }

// Columns 0 to 2 are a node's axes and column 3 is its position.
_sVector3d column(const _sMatrix34& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }

void setColumn(_sMatrix34& m, int c, const _sVector3d& v) {
    m.m[0][c] = v.x;
    m.m[1][c] = v.y;
    m.m[2][c] = v.z;
}

// A zero vector comes back unchanged, so no caller gets a division by zero from it.
_sVector3d unit(const _sVector3d& v) {
    const float l = std::sqrt(v.getLengthSq());
    return l > 0.0f ? v * (1.0f / l) : v;
}

// Into the rotation's frame (its transpose) and back.
_sVector3d toLocal(const _sMatrix34& m, const _sVector3d& v) {
    // The dot products undo the rotation only while the columns are unit length and perpendicular;
    // the position plays no part, so this is for directions.
    return {column(m, 0).dot(v), column(m, 1).dot(v), column(m, 2).dot(v)};
}
_sVector3d toWorld(const _sMatrix34& m, const _sVector3d& v) {
    return column(m, 0) * v.x + column(m, 1) * v.y + column(m, 2) * v.z;
}

// Columns (y, z) turned by a, then (x, y) by b.
void turn(_sMatrix34& m, float a, float b) {
    // Both old columns are copied first, because each new column is built from the two of them.
    const _sVector3d y = column(m, 1), z = column(m, 2);
    const float ca = std::cos(a), sa = std::sin(a);
    setColumn(m, 1, y * ca + z * sa);
    setColumn(m, 2, z * ca - y * sa);
    // The second turn starts from the y axis the first one left, so the order of a and b matters.
    // In the old frame y ends at (-sin b, cos b cos a, cos b sin a).
    const _sVector3d x = column(m, 0), y2 = column(m, 1);
    const float cb = std::cos(b), sb = std::sin(b);
    setColumn(m, 0, x * cb + y2 * sb);
    setColumn(m, 1, y2 * cb - x * sb);
}

float clampAbs(float v, float limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

// Clamps the index into the recorded flight: with 50 points, 70 reads point 49 and -3 reads point
// 0. An empty flight counts as one point, so entry 0 is read.
_sVector3d flightPoint(const ball& b, long index) {
    const long n = b.slLocus_num_ > 0 ? b.slLocus_num_ : 1;
    index = index < 0 ? 0 : (index >= n ? n - 1 : index);
    // The count is not trusted beyond the array's own size.
    if (index >= ball::kLOCUS_MAX) index = ball::kLOCUS_MAX - 1;
    return b.locus_[index].pos;
}

}  // namespace

void player::initHeadConstructor() {
    initHead();
    // 5 degrees a frame, in radians. initHead leaves the speed alone, so it is set here.
    fHeadSpeed = 0.0872665f;
    mHeadLocalSave = _sMatrix34::unit;
}

void player::initHead() {
    slHeadMode = 0;
    vHeadTarget = {};
    // Zero angles mean a head in line with the upper spine's axes, since calcHeadIK measures both
    // against that node.
    fHeadTurn = fHeadTilt = 0.0f;
}

void player::setHeadTarget() {
    const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    const replay* r = g_pTennis != nullptr ? g_pTennis->pReplay_ : nullptr;
    const bool live = m == nullptr || m->getStatus() < 3;
    // Past status 2 only a playing replay still moves the target; otherwise the last one stays.
    if (!live && (r == nullptr || !r->isPlaying())) return;
    const ball* b = gameBall();
    if (b == nullptr) return;
    const long now = static_cast<long>(b->fCursor_);
    _sVector3d p = (b->ulState_ & kBALL_FLIGHT) == 0 ? b->vPos_ : flightPoint(*b, now);
    if ((b->ulState_ & kBALL_SERVE_WAIT) != 0) {
        // The first wait for a serve switches the head from following the animation to watching
        // the ball; initHead switches it back to 0.
        slHeadMode = 1;
    } else if (slHeadMode == 1) {
        if ((ulFlag & kFLAG_COMING) == 0) {
            // When the ball is not coming to this player the gaze leads it by 60 flight points,
            // but stays on the ball itself during a swing.
            const long ahead = now + ((ulFlag & kFLAG_SWING) != 0 ? 0 : 60);
            p = flightPoint(*b, ahead);
            const long n = b->slLocus_num_ > 0 ? b->slLocus_num_ : 1;
            // The same clamp as in flightPoint. Index 0 means the flight's first point, and there
            // the gaze is raised to a height of 15.
            if ((ahead < 0 ? 0 : (ahead >= n ? n - 1 : ahead)) == 0) p.y = 15.0f;
        } else if ((ulFlag & kFLAG_CONTACT) != 0) {
            // With contact expected the gaze goes halfway between the ball and the impact point.
            p = p * 0.5f + swingSearch.vImpact * 0.5f;
        }
    }
    vHeadTarget = p;
}

// Turns the head's y axis toward a wanted direction. That direction becomes two angles in the
// spine's frame, which are limited in range and then in change per frame, and the head is turned
// to the result. fHeadTurn and fHeadTilt carry over between frames, so the speed limit acts
// relative to the spine, not to the world.
void player::calcHeadIK() {
    if (scriptSelected() || slHeadMode == 3) return;
    _sSceneNode* head = apNode[kNODE_HEAD];
    _sSceneNode* spine = apNode[kNODE_SPINE2];
    if (head == nullptr || spine == nullptr) return;
    const bool swinging = (ulFlag & kFLAG_SWING) != 0;
    float step = fHeadSpeed;
    float range = 0.5f * kPI;
    if (!swinging) {
        // At the default speed a swing allows 5 degrees a frame within 90 degrees; otherwise it is
        // 4 degrees within 63.
        step *= 0.8f;
        range *= 0.7f;
    }
    const _sVector3d kept = column(head->mtxW, 3);
    setHeadTarget();

    // The animation's own head direction is the default goal, so a head that stops watching eases
    // back to it under the same limits.
    _sVector3d d = column(head->mtxW, 1);
    if (slHeadMode == 0) {
        step /= 5.0f;
    } else {
        const ball* b = gameBall();
        const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
        const uint32_t state = b != nullptr ? b->ulState_ : 0;
        bool animated = false;
        if (m != nullptr) {
            // The head keeps the animated direction for the serving side while the serve is
            // awaited, and for a receiver in a plain motion until the toss is over. Server and
            // player are matched by parity, so a partner on the serving side counts too.
            animated = ((state & kBALL_SERVE_WAIT) != 0 && (m->getServer() & 1) == (slPlno & 1)) ||
                       (m->getReceiver() == slPlno && !swinging && newestBuffer().scKind == kKIND_PLAIN &&
                        (state & (kBALL_SERVE_WAIT | kBALL_SERVE_TOSS)) != 0);
        }
        // The vector runs from the target to the face because the head's y axis points backward;
        // getEyePosition looks ahead along its negative.
        if (!animated) d = unit(vFacePos - vHeadTarget);
    }
    float a, b;
    ma_motion::getLocalRotation(unit(toLocal(spine->mtxW, d)), a, b);
    if (std::fabs(a) > range) {
        // A target too far round also loses half its tilt: in a swing a = 2.0 and b = 0.6 become
        // 1.57 and 0.3.
        b *= 0.5f;
        a = std::copysign(range, a);
    }
    if (std::fabs(b) > range) b = std::copysign(range, b);
    float da = clampAbs(a - fHeadTurn, step);
    float db = clampAbs(b - fHeadTilt, 0.5f * step);
    // Changes under a thousandth of the step are dropped, so the head rests instead of creeping.
    if (std::fabs(da) < 0.001f * step) da = 0.0f;
    if (std::fabs(db) < 0.001f * step) db = 0.0f;
    fHeadTurn += da;
    fHeadTilt += db;

    _sMatrix34 look = spine->mtxW;
    turn(look, fHeadTurn, fHeadTilt);
    float a2, b2;
    // The limited direction is measured again in the head's own frame, because the turn is applied
    // to the animated head and not to the spine's axes.
    ma_motion::getLocalRotation(unit(toLocal(head->mtxW, column(look, 1))), a2, b2);
    turn(head->mtxW, a2, b2);
    setColumn(head->mtxW, 3, kept);
    ma_motion::calcLocalMatrix(head);
}

// ---- eyes ----

void player::initEye() {
    // Right eye first, then left. resetEye and execEye use the same order, which must hold for
    // amRestEye to match its node.
    _sSceneNode* eyes[2] = {apNode[kNODE_EYE_R], apNode[kNODE_EYE_L]};
    for (int i = 0; i < 2; ++i) amRestEye[i] = eyes[i] != nullptr ? eyes[i]->mtxL : _sMatrix34::unit;
    slEyeKind = 0;
}

void player::resetEye() {
    _sSceneNode* eyes[2] = {apNode[kNODE_EYE_R], apNode[kNODE_EYE_L]};
    for (int i = 0; i < 2; ++i) {
        if (eyes[i] == nullptr) continue;
        eyes[i]->setLocalMatrix(&amRestEye[i]);
        ma_motion::calcWorldMatrix(eyes[i]);
    }
    slEyeKind = 0;
}

// Kind 1 is a point 100 units in front of the face; kinds 2 to 5 are four fixed points around the
// court. The sign s mirrors them with the player's end: kind 2 is (102.875, 20, 237.7) for z >= 0
// and (-102.875, 20, -237.7) otherwise.
void player::getEyePosition(long kind, _sVector3d& out) const {
    const float s = vPos.z >= 0.0f ? 1.0f : -1.0f;
    constexpr float kX = 41.15f * 2.5f;
    constexpr float kZ = 2.0f * 118.85f;
    switch (kind) {
    case 1: {
        const _sSceneNode* head = apNode[kNODE_HEAD];
        out = vFacePos - (head != nullptr ? column(head->mtxW, 1) : _sVector3d{}) * 100.0f;
        break;
    }
    case 2: out = {s * kX, 20.0f, s * kZ}; break;
    case 3: out = {-s * kX, 40.0f, s * kZ}; break;
    case 4: out = {s * kX, 10.0f, -s * kZ}; break;
    case 5: out = {-s * kX, 18.0f, -s * kZ}; break;
    default: out = {}; break;
    }
}

void player::setEyeEmotion(const tnsEmotionData* r) {
    if (r == nullptr) return;
    const uint32_t mask = r->ulEyeMask & 0xF;
    long kind = 1;
    if (mask != 0) {
        int bits[4], n = 0;
        for (int i = 0; i < 4; ++i)
            if ((mask & (1u << i)) != 0) bits[n++] = i;
        // Picks evenly by position among the set bits: mask 1010 gives bits 1 and 3, a draw of 5
        // takes the second, and 3 + 2 makes kind 5. An empty mask looks ahead.
        kind = bits[(random.genrand_int32() & 0xFF) % n] + 2;
    }
    setEyeTarget(kind, r->slEyeWait, r->slEyeTime);
}

void player::setEyeTarget(long kind, long wait, long time) {
    vEyeTarget = {};
    slEyeFrame = 0;
    slEyeKind = static_cast<int32_t>(kind);
    const float r1 = random.genrand_f32();
    const float r2 = random.genrand_f32();
    // Each time is stretched by its own draw: with both draws 0.5, a wait of 30 becomes 31 and a
    // time of 50 becomes 52, so the look ends at frame 83. Negative wait and time make both limits
    // negative, which calcEyeTarget takes as no time limit.
    slEyeFrom = static_cast<int32_t>((r1 * 0.1f + 1.0f) * static_cast<float>(wait));
    slEyeTo = static_cast<int32_t>((r2 * 0.1f + 1.0f) * static_cast<float>(time)) + slEyeFrom;
}

// The gaze stays ahead until slEyeFrom, blends to the stand over 10 frames, holds it until slEyeTo
// and blends back over 10. The kind is not cleared at the end, so the eyes go on being aimed ahead
// until resetEye.
bool player::calcEyeTarget() {
    ++slEyeFrame;
    if (slEyeKind == 0) return false;
    _sVector3d ahead, stand;
    getEyePosition(1, ahead);
    getEyePosition(slEyeKind, stand);
    const int32_t f = slEyeFrame;
    if (slEyeFrom < 0 && slEyeTo < 0) {
        vEyeTarget = stand;
    } else if (f < slEyeFrom) {
        vEyeTarget = ahead;
    } else if (f < slEyeTo) {
        // Five frames after slEyeFrom the target is half ahead and half stand; from the tenth
        // frame on it is the stand alone.
        const float t = static_cast<float>(f - slEyeFrom) / 10.0f;
        vEyeTarget = f - slEyeFrom <= 9 ? ahead * (1.0f - t) + stand * t : stand;
    } else {
        const int32_t g = f - slEyeTo;
        const float t = static_cast<float>(g) / 10.0f;
        vEyeTarget = g < 10 ? stand * (1.0f - t) + ahead * t : ahead;
    }
    return true;
}

void player::execEye() {
    if (scriptSelected()) return;
    if (!calcEyeTarget()) {
        resetEye();
        return;
    }
    _sSceneNode* eyes[2] = {apNode[kNODE_EYE_R], apNode[kNODE_EYE_L]};
    // One direction, taken from the face, serves both eyes and keeps them parallel.
    const _sVector3d d = unit(vEyeTarget - vFacePos);
    for (int i = 0; i < 2; ++i) {
        _sSceneNode* n = eyes[i];
        if (n == nullptr) continue;
        // Starting from the rest pose on each call keeps turns from adding up and makes the angle
        // limit count from rest.
        n->setLocalMatrix(&amRestEye[i]);
        ma_motion::calcWorldMatrix(n);
        _sVector3d l = toLocal(n->mtxW, d);
        // Most of the local y part is removed, so the eyes move mainly sideways; the floor on z
        // keeps the direction in front of the eye.
        l.y *= 0.05f;
        l.z = std::fmax(l.z, 0.01f);
        _sVector3d e = unit(toWorld(n->mtxW, l));
        const _sVector3d z = unit(column(n->mtxW, 2));
        const float alpha = std::acos(std::fmax(-1.0f, std::fmin(1.0f, z.dot(e))));
        if (alpha > kEYE_LIMIT) {
            // The eye turns only 20 degrees from rest toward the target.
            _sQuaternion q;
            q.setSlerp({e.x, e.y, e.z, kPI}, {z.x, z.y, z.z, kPI}, kEYE_LIMIT / alpha);
            const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            if (len > 0.0f) q = {q.x / len, q.y / len, q.z / len, q.w / len};
            // For a unit quaternion sin(acos(w)) is the length of its x, y, z part, so the
            // division makes e a unit direction again.
            const float s = std::sin(std::acos(std::fmax(-1.0f, std::fmin(1.0f, q.w))));
            if (s > 0.0f) e = {q.x / s, q.y / s, q.z / s};
        }
        // The cross products rebuild perpendicular axes around the new z, staying close to the old
        // y so the eye does not roll.
        const _sVector3d x = unit(column(n->mtxW, 1).cross(e));
        const _sVector3d y = unit(e.cross(x));
        setColumn(n->mtxW, 0, x);
        setColumn(n->mtxW, 1, y);
        setColumn(n->mtxW, 2, e);
        ma_motion::calcLocalMatrix(n);
    }
}
