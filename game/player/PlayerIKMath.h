// Small vector and matrix pieces of the players' IK, racket and roll steps:
// a matrix's translation and axis columns, unit vectors that leave a zero
// vector zero, points through a matrix, turns of two axis columns.
#pragma once

#include <algorithm>
#include <cmath>

#include "src/scene/Node.h"
#include "src/serial/Math.h"

namespace ikmath {

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

inline _sVector3d position(const _sMatrix34& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }
inline void setTranslation(_sMatrix34& m, const _sVector3d& p) {
    m.m[0][3] = p.x;
    m.m[1][3] = p.y;
    m.m[2][3] = p.z;
}
inline _sVector3d column(const _sMatrix34& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }
inline void setColumn(_sMatrix34& m, int c, const _sVector3d& v) {
    m.m[0][c] = v.x;
    m.m[1][c] = v.y;
    m.m[2][c] = v.z;
}
// The unit vector along v; a zero vector stays zero.
inline _sVector3d unit(const _sVector3d& v) {
    const float l = v.getLength();
    return l > 0.0f ? v * (1.0f / l) : v;
}
inline _sVector3d transform(const _sMatrix34& m, const _sVector3d& p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
            m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}
inline _sVector3d rotate(const _sMatrix34& m, const _sVector3d& p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z, m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z,
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z};
}
// The transpose of the 3x3 block applied: the inverse of a rotation.
inline _sVector3d rotateBack(const _sMatrix34& m, const _sVector3d& p) {
    return {m.m[0][0] * p.x + m.m[1][0] * p.y + m.m[2][0] * p.z, m.m[0][1] * p.x + m.m[1][1] * p.y + m.m[2][1] * p.z,
            m.m[0][2] * p.x + m.m[1][2] * p.y + m.m[2][2] * p.z};
}
// Columns a and b turned together: a' = cos·a + sin·b, b' = -sin·a + cos·b.
inline void turnColumns(_sMatrix34& m, int a, int b, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const _sVector3d x = column(m, a), y = column(m, b);
    setColumn(m, a, x * c + y * s);
    setColumn(m, b, x * -s + y * c);
}
inline _sMatrix34 translation(const _sVector3d& p) {
    _sMatrix34 m = _sMatrix34::unit;
    setTranslation(m, p);
    return m;
}
// yaw(a) with a translation.
inline _sMatrix34 yaw(float a, const _sVector3d& p = {}) {
    const float c = std::cos(a), s = std::sin(a);
    return _sMatrix34{{{c, 0.0f, s, p.x}, {0.0f, 1.0f, 0.0f, p.y}, {-s, 0.0f, c, p.z}}};
}
inline float clampUnit(float v) { return std::min(1.0f, std::max(-1.0f, v)); }
inline _sVector3d worldPosition(const _sSceneNode* n) { return position(n->mtxW); }

}  // namespace ikmath

class player;

namespace ikmath {

// Node i of the player's node table; null outside it or when the model
// lacks the node.
template <class P>
_sSceneNode* node(const P& p, long i) {
    return i >= 0 && i < P::kNEED_PARTS ? p.apNode[i] : nullptr;
}

// Bends the two bones of a limb (columns first and first + 1 of the row,
// the chain's end at first + 2) so that the end reaches goal, keeping the
// end's world rotation. With reachClamp a goal beyond 99.5 % of the limb's
// length is pulled in horizontally. False, with nothing changed, when a node
// is missing, a bone has no length or the goal sits at the limb's root.
bool solveLimb(player& p, long row, long first, _sVector3d goal, bool reachClamp);

}  // namespace ikmath
