// The legs' IK and the ground contact of the shoes: foot goals kept above
// the court, a two-bone leg solution that keeps the foot's world rotation,
// toes bent up where their tips would sink; and the geometry every limb
// solver of the player shares.
#include <algorithm>
#include <cmath>

#include "game/court/MotionPlayer.h"
#include "game/player/Player.h"
#include "game/player/PlayerIKMath.h"
#include "src/scene/Node.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;
using namespace ikmath;

namespace {

// The lowest shoe point sits at least this high.
constexpr float kSOLE_CLEARANCE = 0.02f;
// A toe tip at or below this height bends up.
constexpr float kTOE_GROUND = 0.002f;
// A quarter of pi, so a toe bends by 45 degrees at most.
constexpr float kTOE_BEND_MAX = 0.7853982f;
// Keeps a clamped goal slightly inside the full length of the limb, so calcIKRotZ still finds a
// triangle and the joint stays a little bent.
constexpr float kREACH = 0.995f;
// A goal this near the limb's root gives no direction to aim at.
constexpr float kAT_ROOT = 1e-5f;

const _sVector3d kTOE_REST{0.75f, 1.3f, 0.0f};
// Indexed by side(): 0 is the right shoe and 1 the left. The two differ only in the sign of z.
const _sVector3d kSOLE[2] = {{0.0f, 0.4f, -0.5f}, {0.0f, 0.4f, 0.5f}};
const _sVector3d kHEEL{0.35f, -1.8f, 0.0f};
const _sVector3d kTOE_TIP{-0.3f, 0.9f, 0.0f};
const _sVector3d kTOE_BEND_TIP{0.0f, 0.9f, 0.0f};

long side(bool left) { return left ? 1 : 0; }

}  // namespace

// Row 0 is the right side and row 1 the left, as in side(). solveLimb reads three neighbouring
// columns as upper bone, lower bone and end, so the order within a limb must be kept.
const long player::aaslNodeID_[2][kIK_COLUMNS] = {
    {6, 7, 8, 9, 25, 27, 29, 30, 26, 28, 17},
    {1, 2, 3, 4, 19, 21, 23, 30, 20, 22, 16},
};

void player::restoreToesInfo() {
    for (long s = 0; s < 2; ++s) {
        _sSceneNode* toe = node(*this, aaslNodeID_[s][kIK_TOES]);
        if (toe == nullptr) continue;
        // Keeps the toe's local position and drops its rotation, which undoes an earlier bend.
        const _sMatrix34 m = translation(position(toe->mtxL));
        toe->setLocalMatrix(&m);
        ma_motion::calcWorldMatrix(toe);
    }
}

// Has to run before calcFootIK, which takes its goals from avFootGoal. The goal starts at the
// foot's present world position and is only ever raised.
void player::saveFootPos() {
    for (long s = 0; s < 2; ++s) {
        _sSceneNode* foot = node(*this, aaslNodeID_[s][kIK_FOOT]);
        if (foot == nullptr || node(*this, aaslNodeID_[s][kIK_TOES]) == nullptr) continue;
        avFootGoal[s] = worldPosition(foot);
        const float y = position(getGroundPos(s == 1)).y;
        // The whole foot goes up by what its lowest shoe point lacks: a point at -0.01 raises the
        // goal by 0.03.
        if (y < kSOLE_CLEARANCE) avFootGoal[s].y += kSOLE_CLEARANCE - y;
    }
}

_sMatrix34 player::getShoeSolePos(bool left) {
    _sSceneNode* toe = node(*this, aaslNodeID_[side(left)][kIK_TOES]);
    if (toe == nullptr) return _sMatrix34::unit;
    return toe->mtxW * translation(kSOLE[side(left)]);
}

_sMatrix34 player::getShoeHeelPos(bool left) {
    _sSceneNode* toe = node(*this, aaslNodeID_[side(left)][kIK_TOES]);
    if (toe == nullptr) return _sMatrix34::unit;
    return toe->mtxW * translation(kHEEL);
}

_sMatrix34 player::getShoeToePos(bool left) {
    _sSceneNode* toe = node(*this, aaslNodeID_[side(left)][kIK_TOES]);
    if (toe == nullptr) return _sMatrix34::unit;
    const _sMatrix34 rest = translation(kTOE_REST);
    // More than a query: the toe's local matrix is put back to its rest offset, so an earlier bend
    // is lost.
    toe->setLocalMatrix(&rest);
    return toe->mtxW * translation(kTOE_TIP);
}

// Compares the world heights of sole, heel and toe tip and returns the lowest point; on a tie the
// earlier one stays. Sole and heel are read first because getShoeToePos changes the toe node.
_sMatrix34 player::getGroundPos(bool left) {
    _sMatrix34 low = getShoeSolePos(left);
    const _sMatrix34 heel = getShoeHeelPos(left);
    if (heel.m[1][3] < low.m[1][3]) low = heel;
    const _sMatrix34 toe = getShoeToePos(left);
    if (toe.m[1][3] < low.m[1][3]) low = toe;
    return low;
}

// Bends the lower bone, aims the upper one at the goal and gives the end node its old world
// rotation back. Each return of false comes before the first matrix is written, so an unsolved
// limb keeps its pose.
bool ikmath::solveLimb(player& p, long row, long first, _sVector3d goal, bool reachClamp) {
    const long endIndex = player::aaslNodeID_[row][first + 2];
    _sSceneNode* upper = node(p, player::aaslNodeID_[row][first]);
    _sSceneNode* lower = node(p, player::aaslNodeID_[row][first + 1]);
    if (upper == nullptr || lower == nullptr || node(p, endIndex) == nullptr) return false;
    const float l1 = p.aafBoneLength[row][first], l2 = p.aafBoneLength[row][first + 1];
    // Written as a negated test so that a length that is not a number is refused as well.
    if (!(l1 > 0.0f && l2 > 0.0f)) return false;
    const _sVector3d h = worldPosition(upper);
    const _sVector3d k = worldPosition(lower);
    if (reachClamp) {
        const float r = (l1 + l2) * kREACH;
        if ((goal - h).getLength() > r) {
            // Pulled in across the floor at the goal's own height.
            const float drop = std::min(std::max(h.y - goal.y, -r), r);
            const _sVector3d flat{goal.x - h.x, 0.0f, goal.z - h.z};
            // The goal keeps its height and moves only across the floor. With bones of 5 and 5, r
            // is 9.95; for a drop of 8 the horizontal distance may be about 5.92, so a goal 8 away
            // is drawn in to that. If the drop alone reaches r, nothing is left and the goal ends
            // up in line with the root.
            const float want = std::sqrt(std::max(r * r - drop * drop, 0.0f));
            const float has = flat.getLength();
            if (has > 0.0f) {
                goal.x = h.x + flat.x * (want / has);
                goal.z = h.z + flat.z * (want / has);
            }
        }
    }
    const float d = (goal - h).getLength();
    if (!(d > kAT_ROOT)) return false;
    // Must come before either bone turns. It shares mKeptRotation with the restore at the end, so
    // two limbs cannot be solved interleaved.
    p.keepRotationMatrix(endIndex, nullptr);
    const _sVector3d u = (goal - h) * (1.0f / d);
    const _sVector3d toJoint = unit(k - h);
    // Each length is followed by its square, the layout calcIKRotZ expects.
    const float lengths[4] = {l1, l1 * l1, l2, l2 * l2};
    float a1 = 0.0f, a2 = 0.0f;
    player::calcIKRotZ(d, lengths, a1, a2);
    // The joint: the upper bone's rotation bent about its z axis.
    _sMatrix34 joint = upper->mtxW;
    turnColumns(joint, 0, 1, -a2);
    setTranslation(joint, k);
    // The lower bone is set while the upper one is still unturned. Its local matrix then holds
    // just the bend, and the later turns of the upper bone carry it along.
    lower->mtxW = joint;
    ma_motion::calcLocalMatrix(lower);
    // The upper bone aimed at the goal, then turned off it by a1.
    _sMatrix34 turn;
    player::turnVector(u, toJoint, turn);
    player::multiRotation(&upper->mtxW, turn);
    ma_motion::calcLocalMatrix(upper);
    const _sVector3d x = column(upper->mtxW, 0);
    const _sVector3d v = unit(x + column(upper->mtxW, 1));
    // The vectors u and v span the plane the limb bends in, and c2 is the direction in it at right
    // angles to u, on v's side. Turning u by a1 toward c2 gives the direction column 0 of the
    // upper bone must take, so the joint bends to the side of its first two axes.
    const _sVector3d n = unit(u.cross(v));
    const _sVector3d c2 = unit(n.cross(u));
    const _sVector3d t = u * std::cos(a1) + c2 * std::sin(a1);
    player::turnVector(t, x, turn);
    player::multiRotation(&upper->mtxW, turn);
    ma_motion::calcLocalMatrix(upper);
    // The new pose has to reach the nodes below first, because restoreRotationMatrix reads the end
    // node's new world position.
    ma_motion::updateWorldMatrix(upper);
    p.restoreRotationMatrix(endIndex, nullptr);
    return true;
}

void player::calcFootIK(bool left) {
    const long s = side(left);
    solveLimb(*this, s, kIK_THIGH, avFootGoal[s], true);
}

void player::setToeMatrix(bool left) {
    _sSceneNode* toe = node(*this, aaslNodeID_[side(left)][kIK_TOES]);
    if (toe == nullptr) return;
    const _sMatrix34 rest = translation(kTOE_REST);
    toe->setLocalMatrix(&rest);
    _sMatrix34 w = toe->mtxW;
    const _sVector3d p = position(w);
    const _sVector3d q = transform(w, kTOE_BEND_TIP);
    // A tip that is high enough leaves the toe at rest, so the bend is worked out afresh on each
    // call.
    if (q.y > kTOE_GROUND) return;
    const _sVector3d a = unit(q - p);
    const _sVector3d b = unit(_sVector3d{q.x - p.x, kSOLE_CLEARANCE - p.y, q.z - p.z});
    // Measures the turn that would lift the tip to kSOLE_CLEARANCE over the same floor point. With
    // the toe at 0.28 and the tip at -0.02, the slope goes from about 19.5 to 17.0 degrees, a bend
    // of about 2.4.
    const float angle = std::min(std::acos(clampUnit(a.dot(b))), kTOE_BEND_MAX);
    turnColumns(w, 0, 1, angle);
    _sSceneNode* parent = dynamic_cast<_sSceneNode*>(toe->getParent());
    // The bend was made in world space, so the parent's inverse brings it back to a local matrix.
    // Without a scene node as parent the two are the same.
    const _sMatrix34 local = parent != nullptr ? parent->mtxW.getInverse() * w : w;
    toe->setLocalMatrix(&local);
}

// Uses the law of cosines on the triangle of both bones and the distance. For bones 3 and 4 and
// distance 5, the root angle is acos(0.6), about 53.1 degrees, b is about 36.9, and the joint
// turns by their sum, 90.
bool player::calcIKRotZ(float dist, const float* lengths, float& rootAngle, float& jointAngle) {
    const float l1 = lengths[0], l2 = lengths[2];
    // Out of reach or without a usable length, both angles are 0, which gives a straight limb. A
    // goal too close for the bones gets past this test and is caught by clampUnit.
    if (dist > l1 + l2 || !(dist > 0.0f && l1 > 0.0f && l2 > 0.0f)) {
        rootAngle = jointAngle = 0.0f;
        return false;
    }
    const float k = lengths[1] - lengths[3];
    const float a1 = std::acos(clampUnit((dist * dist + k) / (2.0f * l1 * dist)));
    const float b = std::acos(clampUnit((dist * dist - k) / (2.0f * dist * l2)));
    rootAngle = a1;
    jointAngle = a1 + b;
    return true;
}

// Builds the rotation that carries from onto to, about the axis at right angles to both.
void player::turnVector(const _sVector3d& to, const _sVector3d& from, _sMatrix34& out) {
    out = _sMatrix34::unit;
    _sVector3d n = to.cross(from);
    // Vectors that are nearly parallel give no reliable axis, so the result is no turn; exactly
    // opposite ones end here too. For unit vectors the limit is a sine of 0.01, about 0.6 degrees.
    if (n.getLengthSq() <= 0.0001f) return;
    n = unit(n);
    const _sVector3d t = unit(to), f = unit(from);
    _sMatrix34 a{}, b{};
    setColumn(a, 0, t);
    setColumn(a, 1, n);
    setColumn(a, 2, unit(t.cross(n)));
    // Written as rows, this frame is the inverse of the one around from. The product therefore
    // takes from to the x axis and then on to to.
    const _sVector3d rows[3] = {f, n, unit(f.cross(n))};
    for (int r = 0; r < 3; ++r) {
        b.m[r][0] = rows[r].x;
        b.m[r][1] = rows[r].y;
        b.m[r][2] = rows[r].z;
    }
    out = a * b;
    setTranslation(out, {});
}

bool player::getLinePolyCrossPoint(const _sVector3d& linePoint, const _sVector3d& lineDir, const _sVector3d& planePoint,
                                   const _sVector3d& planeNormal, _sVector3d& out) {
    const float q = lineDir.dot(planeNormal);
    if (q == 0.0f) return false;
    // The line has no ends, so t may be negative and the point may lie behind linePoint. When line
    // and plane are parallel, out is left as it was.
    const float t = (planePoint - linePoint).dot(planeNormal) / q;
    out = linePoint + lineDir * t;
    return true;
}

// Turns the target in world axes about its own position: both translations are taken out before
// the product and the old one is put back afterwards.
void player::multiRotation(_sMatrix34* target, const _sMatrix34& rot) {
    if (target == nullptr) return;
    const _sVector3d keep = position(*target);
    _sMatrix34 r = rot;
    setTranslation(r, {});
    _sMatrix34 t = *target;
    setTranslation(t, {});
    *target = r * t;
    setTranslation(*target, keep);
}

void player::keepRotationMatrix(long n, _sMatrix34* save) {
    _sSceneNode* s = node(*this, n);
    if (s == nullptr) return;
    *(save != nullptr ? save : &mKeptRotation) = s->mtxW;
}

// Needs an earlier keepRotationMatrix with the same save. The kept matrix gets the node's present
// position, also in the caller's copy, so the rotation survives while the place follows the limb.
// The local matrix is then rebuilt and the nodes below updated.
void player::restoreRotationMatrix(long n, _sMatrix34* save) {
    _sSceneNode* s = node(*this, n);
    if (s == nullptr) return;
    _sMatrix34& kept = save != nullptr ? *save : mKeptRotation;
    setTranslation(kept, worldPosition(s));
    s->mtxW = kept;
    ma_motion::calcLocalMatrix(s);
    ma_motion::updateWorldMatrix(s);
}
