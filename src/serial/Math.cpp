/*
 * Streams the value types and carries out the matrix and quaternion work too long for the header.
 * Both matrix types share the same helpers, which work on bare rows of four floats: product34 and
 * productRow multiply, affineInverse inverts and lookAt builds camera rows. These write three rows
 * at most, so the 4x4 callers complete the result with setRow3. Only setInverse44 treats the
 * fourth row as general, through the LU decomposition and two substitution passes.
 */
#include "src/serial/Math.h"

#include <xmmintrin.h>

#include <cmath>

namespace _sSerial {

// In each pair of stream operators the read takes components in the order the write puts them.
// Changing one side alone would misread stored data.
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVectorStruct2d& v) {
    return op << v.x << v.y;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVectorStruct2d& v) {
    return op >> v.x >> v.y;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVectorStruct3d& v) {
    return op << v.x << v.y << v.z;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVectorStruct3d& v) {
    return op >> v.x >> v.y >> v.z;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVectorStruct4d& v) {
    return op << v.x << v.y << v.z << v.w;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVectorStruct4d& v) {
    return op >> v.x >> v.y >> v.z >> v.w;
}

}  // namespace _sSerial

namespace _sSerial {

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sColor8& c) {
    // The word 0xFF102030 goes out as the bytes 10 20 30 FF.
    return op << c.getR() << c.getG() << c.getB() << c.getA();
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sColor8& c) {
    // The channels share one packed word and cannot be read in place, so they pass through locals.
    uint8_t r = 0, g = 0, b = 0, a = 0;
    op >> r >> g >> b >> a;
    c.set(r, g, b, a);
    return op;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVector2d& v) {
    return op << v.x << v.y;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVector2d& v) { return op >> v.x >> v.y; }

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVector3d& v) {
    return op << v.x << v.y << v.z;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVector3d& v) {
    return op >> v.x >> v.y >> v.z;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVector4d& v) {
    return op << v.x << v.y << v.z << v.w;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVector4d& v) {
    return op >> v.x >> v.y >> v.z >> v.w;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sQuaternion& q) {
    return op << q.x << q.y << q.z << q.w;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sQuaternion& q) {
    return op >> q.x >> q.y >> q.z >> q.w;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sMatrix34& m) {
    // Twelve floats, matching the 48 bytes the header declares as this type's storage size.
    for (const auto& row : m.m)
        for (float f : row) op << f;
    return op;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sMatrix34& m) {
    for (auto& row : m.m)
        for (float& f : row) op >> f;
    return op;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sMatrix44& m) {
    for (const auto& row : m.m)
        for (float f : row) op << f;
    return op;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sMatrix44& m) {
    for (auto& row : m.m)
        for (float& f : row) op >> f;
    return op;
}

}  // namespace _sSerial

namespace _sSerial {

namespace {

// Determinants must exceed this to be inverted. A uniform scale of 0.005 (determinant 1.25e-7)
// passes; 0.004 (6.4e-8) gets the identity block.
constexpr float kSingular = 1.1920929e-7f;

// Lengths through double, rounded once.
float squareRoot(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

// Row r of a product: the rows of b scaled by a[r]'s elements, summed as
// (a0*b0 + a1*b1) + (a2*b2 + a3*b3). a[r] is read in full before the caller
// stores the row, so the result may overwrite a.
inline __m128 productRow(const float* a, __m128 b0, __m128 b1, __m128 b2, __m128 b3) {
    // The grouping is part of the result: float addition is not associative, so summing in another
    // order can change the last bits.
    __m128 lo = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(a[0]), b0), _mm_mul_ps(_mm_set1_ps(a[1]), b1));
    __m128 hi = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(a[2]), b2), _mm_mul_ps(_mm_set1_ps(a[3]), b3));
    return _mm_add_ps(lo, hi);
}

// Stands for the row a 3x4 matrix does not store. Multiplied by a[3], it adds a's translation to
// the fourth column only.
inline __m128 unitRow3() { return _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f); }

// Three rows of a times the rows b0..b2 and the constant row (0, 0, 0, 1).
void product34(float (*out)[4], const float (*a)[4], const float (*b)[4]) {
    // All of b is loaded before the first store, so out may also be b.
    const __m128 b0 = _mm_loadu_ps(b[0]), b1 = _mm_loadu_ps(b[1]), b2 = _mm_loadu_ps(b[2]), b3 = unitRow3();
    for (int r = 0; r < 3; ++r) _mm_storeu_ps(out[r], productRow(a[r], b0, b1, b2, b3));
}

// Lane-wise cross product a x b: each lane a.y*b.z - a.z*b.y and so on.
inline __m128 cross(__m128 a, __m128 b) {
    // The first shuffle turns (x, y, z, w) into (y, z, x, w), the second into (z, x, y, w). Lane 3
    // subtracts two equal products, giving 0 for finite input.
    const __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bZXY = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 aZXY = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(aYZX, bZXY), _mm_mul_ps(aZXY, bYZX));
}

// The affine inverse of the rows src (three rows of four) into dst: the
// adjugate over the determinant when that is above the threshold, else the
// identity; the translation -R't, or zero for the 3x3 forms. src may be dst.
// Column j of the adjugate is the cross product of the other two rows, which
// forms each element exactly as a11*a22 - a12*a21 and so on.
void affineInverse(float (*dst)[4], const float (*src)[4], bool translate) {
    const __m128 r0 = _mm_loadu_ps(src[0]), r1 = _mm_loadu_ps(src[1]), r2 = _mm_loadu_ps(src[2]);
    const float(*a)[4] = src;
    const float det = a[0][0] * a[1][1] * a[2][2] + a[0][1] * a[1][2] * a[2][0] + a[0][2] * a[1][0] * a[2][1] -
                      a[0][0] * a[1][2] * a[2][1] - a[0][1] * a[1][0] * a[2][2] - a[0][2] * a[1][1] * a[2][0];
    // The translation is read here, before anything is stored, because dst may be src.
    const __m128 t0 = _mm_set1_ps(a[0][3]), t1 = _mm_set1_ps(a[1][3]), t2 = _mm_set1_ps(a[2][3]);
    __m128 c0, c1, c2;
    // Strictly above, and one-sided: mirrors (negative determinants) and NaN
    // take the identity.
    if (det > kSingular) {
        const __m128 k = _mm_set1_ps(1.0f / det);
        c0 = _mm_mul_ps(cross(r1, r2), k);
        c1 = _mm_mul_ps(cross(r2, r0), k);
        c2 = _mm_mul_ps(cross(r0, r1), k);
    } else {
        // With the identity block the translation step below still runs, so the result then moves
        // by -t.
        c0 = _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f);
        c1 = _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f);
        c2 = _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f);
    }
    // t'[r] = -R'[r][0]*t0 - R'[r][1]*t1 - R'[r][2]*t2, a row per lane.
    __m128 t = _mm_setzero_ps();
    if (translate) {
        // Flips the sign bits, so the sum starts at -c0*t0. For a scale of 2 with translation (4,
        // 0, 0), c0 is (0.5, 0, 0) and t becomes (-2, 0, 0): the point x = 1 maps to 6, and 0.5 *
        // 6 - 2 brings it back to 1.
        const __m128 minusC0 = _mm_xor_ps(c0, _mm_set1_ps(-0.0f));
        t = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(minusC0, t0), _mm_mul_ps(c1, t1)), _mm_mul_ps(c2, t2));
    }
    // Up to here c0 to c2 and t are columns; the transpose makes them rows, with the translation
    // in the last lane of each. The fourth row is not stored, so a 4x4 caller has to write its
    // own.
    _MM_TRANSPOSE4_PS(c0, c1, c2, t);
    _mm_storeu_ps(dst[0], c0);
    _mm_storeu_ps(dst[1], c1);
    _mm_storeu_ps(dst[2], c2);
}

void setRow3(float (*m)[4]) {
    m[3][0] = 0.0f;
    m[3][1] = 0.0f;
    m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

// LU decomposition in place with scaled partial pivoting; rows stay where
// they are and perm lists their order. Returns the determinant, or 0 at once
// when a row is all zero (w untouched) or as soon as a pivot is zero.
float _sLUDecomp(_sMatrix44& w, signed char perm[4]) {
    float scale[4];
    for (int i = 0; i < 4; ++i) {
        perm[i] = static_cast<signed char>(i);
        float big = 0.0f;
        for (int j = 0; j < 4; ++j) {
            float v = std::fabs(w.m[i][j]);
            if (v > big) big = v;
        }
        if (big == 0.0f) return 0.0f;
        // Scores are relative to the largest element of the row, so a row of big numbers does not
        // win by size alone: in column 0, (1, 1000, 0, 0) scores 0.001 and (0.5, 0.5, 0, 0) scores
        // 1.
        scale[i] = 1.0f / big;
    }
    // Gathers the determinant: the product of the pivots, negated once for each exchange of rows.
    float d = 1.0f;
    for (int k = 0; k < 4; ++k) {
        // The first of the largest wins; some row is always taken.
        float best = -1.0f;
        int pos = k;
        for (int r = k; r < 4; ++r) {
            float v = std::fabs(w.m[perm[r]][k]) * scale[perm[r]];
            if (v > best) {
                best = v;
                pos = r;
            }
        }
        if (pos != k) {
            signed char t = perm[pos];
            perm[pos] = perm[k];
            perm[k] = t;
            d = -d;
        }
        const float p = w.m[perm[k]][k];
        d *= p;
        // The product is already zero here, and returning avoids dividing by the pivot below.
        if (p == 0.0f) return d;
        for (int r = k + 1; r < 4; ++r) {
            float* row = w.m[perm[r]];
            const float l = row[k] / p;
            // The multiplier is kept in the place of the element it eliminates. In perm order, w
            // then holds L below the diagonal, its own diagonal of ones implied, and U on and
            // above it.
            row[k] = l;
            for (int c = k + 1; c < 4; ++c) row[c] -= l * w.m[perm[k]][c];
        }
    }
    return d;
}

// Rows of a camera at eye looking at target, 12 floats.
void lookAt(float (*out)[4], const _sVector3d& eye, const _sVector3d& target, const _sVector3d& upIn) {
    // Only an exactly zero up is replaced. The eye must differ from the target, and up must not be
    // parallel to the line between them, or a length of zero is divided by.
    const _sVector3d up = upIn == _sVector3d::zero ? _sVector3d::unitPY : upIn;
    _sVector3d z = eye - target;
    z = z * (1.0f / z.getLength());
    _sVector3d x = up.cross(z);
    x = x * (1.0f / x.getLength());
    // Needs no scaling, since z and x are perpendicular unit vectors.
    const _sVector3d y = z.cross(x);
    const _sVector3d* axes[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r) {
        out[r][0] = axes[r]->x;
        out[r][1] = axes[r]->y;
        out[r][2] = axes[r]->z;
        // Moves the eye to the origin. With the eye at (0, 0, 5), the target at the origin and up
        // +y, row 2 is (0, 0, 1, -5), so the target lands at z = -5.
        out[r][3] = -axes[r]->dot(eye);
    }
}

}  // namespace

float _sVector2d::getLength() const { return squareRoot(getLengthSq()); }

float _sVector3d::getLength() const { return squareRoot(getLengthSq()); }

// Blends the two rotations by weights k0 and k1. Each component is computed from the same
// component of the inputs alone, so this may be start or end.
_sQuaternion& _sQuaternion::setSlerp(const _sQuaternion& end, const _sQuaternion& start, float t) {
    float c = start.x * end.x + start.y * end.y + start.z * end.z + start.w * end.w;
    float s = 1.0f;
    // A quaternion and its negative are the same rotation, so a negative dot product is turned
    // round by negating the end's weight. At t = 1 the result is then -end.
    if (c < 0.0f) {
        c = -c;
        s = -1.0f;
    }
    float k0, k1;
    // Close rotations make sinOmega nearly zero, so they skip the division. A dot product rounded
    // slightly above 1 also goes to the linear branch, where acos would have given NaN.
    if (1.0f - c >= fEpsilon) {
        const float omega = std::acos(c);
        const float sinOmega = std::sin(omega);
        // Halfway between quaternions whose dot product is 0, both weights are sin 45 / sin 90,
        // about 0.7071.
        k0 = std::sin((1.0f - t) * omega) / sinOmega;
        k1 = std::sin(t * omega) / sinOmega;
    } else {
        k0 = 1.0f - t;
        k1 = t;
    }
    k1 = s * k1;
    x = k0 * start.x + k1 * end.x;
    y = k0 * start.y + k1 * end.y;
    z = k0 * start.z + k1 * end.z;
    w = k0 * start.w + k1 * end.w;
    return *this;
}

// Expects a pure rotation in the 3x3 block; scale is not removed. One component is found from a
// square root and the others by dividing by it, so the case is chosen to keep that root at 1 or
// more for a rotation.
_sQuaternion& _sQuaternion::set(const _sMatrix34& mtx) {
    const float(*m)[4] = mtx.m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace >= 0.0f) {
        // Here s is 2w. The identity has trace 3, so s = 2, k = 0.25 and w = 1, with x, y and z
        // zero.
        const float s = squareRoot(trace + 1.0f);
        const float k = 0.5f / s;
        w = s * 0.5f;
        x = (m[2][1] - m[1][2]) * k;
        y = (m[0][2] - m[2][0]) * k;
        z = (m[1][0] - m[0][1]) * k;
        return *this;
    }
    // With a negative trace w is small, so the component of the largest diagonal element is solved
    // first. A half turn about x has the diagonal (1, -1, -1), giving s = 2 and x = 1.
    int i = m[1][1] > m[0][0] ? 1 : 0;
    if (m[2][2] > m[i][i]) i = 2;
    if (i == 0) {
        const float s = squareRoot(m[0][0] - m[1][1] - m[2][2] + 1.0f);
        const float k = 0.5f / s;
        x = s * 0.5f;
        y = (m[0][1] + m[1][0]) * k;
        z = (m[0][2] + m[2][0]) * k;
        w = (m[2][1] - m[1][2]) * k;
    } else if (i == 1) {
        const float s = squareRoot(m[1][1] - m[0][0] - m[2][2] + 1.0f);
        const float k = 0.5f / s;
        y = s * 0.5f;
        x = (m[0][1] + m[1][0]) * k;
        z = (m[1][2] + m[2][1]) * k;
        w = (m[0][2] - m[2][0]) * k;
    } else {
        const float s = squareRoot(m[2][2] - m[0][0] - m[1][1] + 1.0f);
        const float k = 0.5f / s;
        z = s * 0.5f;
        x = (m[0][2] + m[2][0]) * k;
        y = (m[1][2] + m[2][1]) * k;
        w = (m[1][0] - m[0][1]) * k;
    }
    return *this;
}

// A quarter turn about z (z = w = 0.7071) gives m[0][1] = -1 and m[1][0] = 1, taking +x to +y. The
// translation column is zero.
void _sQuaternion::get(_sMatrix44* out) const {
    float(*m)[4] = out->m;
    m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m[0][1] = 2.0f * (x * y - z * w);
    m[0][2] = 2.0f * (x * z + y * w);
    m[0][3] = 0.0f;
    m[1][0] = 2.0f * (x * y + z * w);
    m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m[1][2] = 2.0f * (y * z - x * w);
    m[1][3] = 0.0f;
    m[2][0] = 2.0f * (x * z - y * w);
    m[2][1] = 2.0f * (y * z + x * w);
    m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    m[2][3] = 0.0f;
    setRow3(m);
}

_sMatrix34 _sMatrix34::operator*(const _sMatrix34& b) const {
    _sMatrix34 r;
    product34(r.m, m, b.m);
    return r;
}

_sMatrix34& _sMatrix34::setMul(const _sMatrix34& a, const _sMatrix34& b) {
    product34(m, a.m, b.m);
    return *this;
}

_sMatrix34& _sMatrix34::setInverse(const _sMatrix34& src) {
    affineInverse(m, src.m, true);
    return *this;
}

_sMatrix34& _sMatrix34::setInverse() { return setInverse(*this); }

_sMatrix34 _sMatrix34::getInverse() const {
    _sMatrix34 r;
    affineInverse(r.m, m, true);
    return r;
}

_sMatrix34 _sMatrix34::getInverse33() const {
    _sMatrix34 r;
    affineInverse(r.m, m, false);
    return r;
}

_sMatrix34& _sMatrix34::setLookAt(const _sVector3d& eye, const _sVector3d& target, const _sVector3d& up) {
    lookAt(m, eye, target, up);
    return *this;
}

_sMatrix44 _sMatrix44::operator*(const _sMatrix44& b) const {
    _sMatrix44 r;
    r.setMul(*this, b);
    return r;
}

_sMatrix44& _sMatrix44::setMul(const _sMatrix44& a, const _sMatrix44& b) {
    // All four rows of b are in registers before the first store, so this may be b as well as a.
    const __m128 b0 = _mm_loadu_ps(b.m[0]), b1 = _mm_loadu_ps(b.m[1]), b2 = _mm_loadu_ps(b.m[2]),
                 b3 = _mm_loadu_ps(b.m[3]);
    for (int r = 0; r < 4; ++r) _mm_storeu_ps(m[r], productRow(a.m[r], b0, b1, b2, b3));
    return *this;
}

_sMatrix44& _sMatrix44::setMul(const _sMatrix44& a, const _sMatrix34& b) {
    const __m128 b0 = _mm_loadu_ps(b.m[0]), b1 = _mm_loadu_ps(b.m[1]), b2 = _mm_loadu_ps(b.m[2]), b3 = unitRow3();
    for (int r = 0; r < 4; ++r) _mm_storeu_ps(m[r], productRow(a.m[r], b0, b1, b2, b3));
    return *this;
}

_sMatrix44& _sMatrix44::setMul(const _sMatrix34& a, const _sMatrix34& b) {
    product34(m, a.m, b.m);
    setRow3(m);
    return *this;
}

_sMatrix44& _sMatrix44::setInverse() { return setInverse(*this); }

_sMatrix44& _sMatrix44::setInverse(const _sMatrix44& src) {
    affineInverse(m, src.m, true);
    setRow3(m);
    return *this;
}

_sMatrix44& _sMatrix44::setInverse33(const _sMatrix44& src) {
    affineInverse(m, src.m, false);
    setRow3(m);
    return *this;
}

// Solves src * X = identity for all four columns at once. It works on a copy, so this may be src.
_sMatrix44& _sMatrix44::setInverse44(const _sMatrix44& src) {
    _sMatrix44 w = src;
    signed char perm[4];
    if (_sLUDecomp(w, perm) == 0.0f) {
        // Singular: what the decomposition left (the source itself when a
        // row is all zero).
        *this = w;
        return *this;
    }
    // The four columns of the solution side by side, one per lane: each lane
    // runs the column's own forward and back substitution.
    __m128 x[4];
    for (int i = 0; i < 4; ++i) {
        // Row i of the identity in pivot order: with perm = {1, 0, 2, 3}, x[0] starts as (0, 1, 0,
        // 0).
        __m128 sum = _mm_setr_ps(perm[i] == 0 ? 1.0f : 0.0f, perm[i] == 1 ? 1.0f : 0.0f, perm[i] == 2 ? 1.0f : 0.0f,
                                 perm[i] == 3 ? 1.0f : 0.0f);
        // Forward pass: subtracts the rows already solved. No division is needed because L has
        // ones on its diagonal.
        for (int c = 0; c < i; ++c) sum = _mm_sub_ps(sum, _mm_mul_ps(_mm_set1_ps(w.m[perm[i]][c]), x[c]));
        x[i] = sum;
    }
    // Back substitution has to run from the last row up, since each row needs the solved rows
    // below it. The pivots divided by are not zero, as the determinant was not.
    for (int i = 3; i >= 0; --i) {
        __m128 sum = x[i];
        for (int c = i + 1; c < 4; ++c) sum = _mm_sub_ps(sum, _mm_mul_ps(_mm_set1_ps(w.m[perm[i]][c]), x[c]));
        x[i] = _mm_div_ps(sum, _mm_set1_ps(w.m[perm[i]][i]));
    }
    // Stored in plain order: perm reordered the equations, not the unknowns.
    for (int i = 0; i < 4; ++i) _mm_storeu_ps(m[i], x[i]);
    return *this;
}

_sMatrix44& _sMatrix44::setLookAt(const _sVector3d& eye, const _sVector3d& target, const _sVector3d& up) {
    lookAt(m, eye, target, up);
    setRow3(m);
    return *this;
}

}  // namespace _sSerial

// The header declares these instantiations extern, so their code comes from here. A type added to
// its traits list needs a line here too.
template class pelorin::PrimitiveField<_sSerial::_sColor8>;
template class pelorin::PrimitiveField<_sSerial::_sVector2d>;
template class pelorin::PrimitiveField<_sSerial::_sVector3d>;
template class pelorin::PrimitiveField<_sSerial::_sVector4d>;
template class pelorin::PrimitiveField<_sSerial::_sQuaternion>;
template class pelorin::PrimitiveField<_sSerial::_sMatrix34>;
