/*
 * Helpers that keep no state of their own. Screen projection also reads scene pass 1 and the
 * window size, and the list draw advances the shared random generator. projectPass1 does the work
 * for both pass-based conversions, while vecToScr_check goes round the pass and multiplies out the
 * camera's matrices with rowDot. Matrices act on column vectors with the translation in column 3,
 * a layout that summarize relies on when it writes a placement.
 */
#include "game/core/MtrMath.h"

#include <cmath>

#include "src/scene/Camera.h"
#include "src/scene/Random.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "src/system/System.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector2d;
using _sSerial::_sVector3d;

namespace {

constexpr long kPoolSize = 256;

// One coordinate of m * (v, 1): column 3 is added in full, so v is treated as a point, not as a
// direction.
float rowDot(const _sMatrix34& m, int row, const _sVector3d& v) {
    return m.m[row][0] * v.x + m.m[row][1] * v.y + m.m[row][2] * v.z + m.m[row][3];
}

// Pixels of pass 1 on the virtual screen, y down; false without the pass or
// a window to scale by.
bool projectPass1(const _sVector3d& v, float* x, float* y) {
    *x = 0.0f;
    *y = 0.0f;
    _sSceneManager* pass = _sSceneManager::get(1);
    if (pass == nullptr || _sSystem::ulWindowSizeX == 0 || _sSystem::ulWindowSizeY == 0) return false;
    _sVector3d px;
    // The unit matrix adds no placement, so v is taken as a world point. In a 1280 x 960 window
    // pixel (640, 480) becomes 0.5 * 640 - 320 = 0 and 0.5 * 480 - 240 = 0.
    pass->getProject(&px, &v, &_sMatrix34::unit);
    *x = (640.0f / static_cast<float>(_sSystem::ulWindowSizeX)) * px.x - 320.0f;
    *y = (480.0f / static_cast<float>(_sSystem::ulWindowSizeY)) * px.y - 240.0f;
    return true;
}

}  // namespace

_sVector3d mtrMath::rad2vec(float a) { return {std::sin(a), 0.0f, std::cos(a)}; }

float mtrMath::getDistanceXZ(_sVector3d& a, _sVector3d& b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

_sVector3d mtrMath::getLineCrossPos(_sVector3d p1, _sVector3d d1, _sVector3d p2, _sVector3d d2) {
    if ((p1.x == p2.x && p1.z == p2.z) || (d1.x == d2.x && d1.z == d2.z)) return p1;
    // Slopes dz/dx. A vertical line gets 0 to avoid the division; its x is taken from its own
    // point below.
    const float k1 = d1.x != 0.0f ? d1.z / d1.x : 0.0f;
    const float k2 = d2.x != 0.0f ? d2.z / d2.x : 0.0f;
    float x;
    if (d1.x == 0.0f) {
        x = p1.x;
    } else if (d2.x == 0.0f) {
        x = p2.x;
    } else {
        // Solves k1 (x - p1.x) + p1.z = k2 (x - p2.x) + p2.z. From (0, 0) along (1, 1) and (4, 0)
        // along (1, -1): x = (0 + 0 + 4) / 2 = 2, then z = 2.
        x = ((p2.z - p1.z) + k1 * p1.x - k2 * p2.x) / (k1 - k2);
    }
    const float z = d1.x != 0.0f ? (x - p1.x) * k1 + p1.z : (x - p2.x) * k2 + p2.z;
    return {x, 0.0f, z};
}

bool mtrMath::getLineCrossPosEllipse(const _sVector2d& centre, float a, float b, const _sVector2d& point,
                                     const _sVector2d& direction, _sVector2d* out) {
    const float a2 = a * a;
    const float b2 = b * b;
    if (direction.x == 0.0f) {
        // A vertical line: x is fixed, y = +-b sqrt(1 - x^2 / a^2).
        if (a2 == 0.0f) return false;
        const float px = point.x - centre.x;
        const float t = 1.0f - px * px / a2;
        // With a = 5, b = 3 and px = 3, t is 0.64 and s is 2.4. At t = 0 the line only touches and
        // both results are equal.
        if (t < 0.0f) return false;
        const float s = b * std::sqrt(t);
        out[0] = centre + _sVector2d{px, s};
        out[1] = centre + _sVector2d{px, -s};
        return true;
    }
    const float k = direction.y / direction.x;
    const float m = (point.y - centre.y) - k * (point.x - centre.x);
    // Putting y = k x + m into the ellipse equation, times a2 b2, gives qa x^2 + qb x + qc = 0,
    // relative to centre. For a = 5, b = 3 and the line y = 0: disc = 8100, x = +-90 / 18 = +-5.
    const float qa = k * k * a2 + b2;
    const float qb = 2.0f * k * m * a2;
    const float qc = a2 * (m * m - b2);
    const float disc = qb * qb - 4.0f * qa * qc;
    // A flat ellipse crossed along its flat side has no single pair.
    if (disc < 0.0f || qa == 0.0f) return false;
    const float root = std::sqrt(disc);
    const float x1 = (-qb + root) / (2.0f * qa);
    const float x2 = (-qb - root) / (2.0f * qa);
    out[0] = centre + _sVector2d{x1, k * x1 + m};
    out[1] = centre + _sVector2d{x2, k * x2 + m};
    return true;
}

void mtrMath::vecToScr(_sVector3d v, float* x, float* y) { projectPass1(v, x, y); }

void mtrMath::vecToScr_brannoc(_sVector3d v, float* x, float* y) {
    if (projectPass1(v, x, y)) *y = -*y;
}

void mtrMath::vecToScr_check(const _sVector3d& v, float* x, float* y, _sCamera* camera) {
    const _sMatrix34& view = camera->mtxView;
    float w = rowDot(view, 2, v);
    if (w == 0.0f) w = 1.1920929e-07f;
    // The minus sign makes a negative view depth count as in front: at depth -10, view x 5 and a
    // projection factor of 1, x is 5 * 0.1 * 320 = 160.
    const float inv = -1.0f / w;
    *x = rowDot(view, 0, v) * camera->mtxProj.m[0][0] * inv * 320.0f;
    *y = rowDot(view, 1, v) * camera->mtxProj.m[1][1] * inv * 240.0f;
}

void mtrMath::selectNum_array(long* src, long n, long count, long* out) {
    for (long k = 0; k < count; ++k) out[k] = -1;
    if (n <= 0) return;
    long pool[kPoolSize];
    for (long k = 0; k < count; ++k) {
        long size = 0;
        // The pool is rebuilt for each draw from the values not yet in out. A value listed twice
        // in src has twice the chance, and both copies drop out once it is drawn.
        for (long i = 0; i < n && size < kPoolSize; ++i) {
            bool taken = false;
            for (long j = 0; j < k && !taken; ++j) taken = out[j] == src[i];
            if (!taken) pool[size++] = src[i];
        }
        if (size == 0) {
            out[k] = src[0];
        } else {
            const uint32_t r = _sRandom::getRandMT_U32();
            // The low 16 bits pick the slot: 10 with three candidates gives 10 % 3 = 1. size is at
            // most kPoolSize, so its own mask changes nothing.
            out[k] = pool[(r & 0xFFFFu) % (static_cast<uint32_t>(size) & 0xFFFFu)];
        }
    }
}

void moveobj::summarize(_sTree* tree, _sVector3d position, _sVector3d rotation, _sVector3d scale) {
    if (tree == nullptr) return;
    const float cy = std::cos(rotation.y), sy = std::sin(rotation.y);
    const float cx = std::cos(rotation.x), sx = std::sin(rotation.x);
    const float cz = std::cos(rotation.z), sz = std::sin(rotation.z);
    const _sMatrix34 ry{{{cy, 0.0f, sy, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {-sy, 0.0f, cy, 0.0f}}};
    const _sMatrix34 rx{{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, cx, -sx, 0.0f}, {0.0f, sx, cx, 0.0f}}};
    const _sMatrix34 rz{{{cz, -sz, 0.0f, 0.0f}, {sz, cz, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}};
    // On a column vector the rightmost factor acts first: roll about z, then x, then y. Scaling
    // the columns afterwards puts the scale before all three rotations.
    _sMatrix34 m = ry * rx * rz;
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] *= s[c];
    // Written after the scaling loop, which stops at column 2, so the position is not scaled.
    m.m[0][3] = position.x;
    m.m[1][3] = position.y;
    m.m[2][3] = position.z;
    tree->mtxBase = m;
}
