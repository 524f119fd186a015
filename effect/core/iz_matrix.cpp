/*
 * Builds and applies 4x4 transforms in place. The translate, rotate and scale builders first bring
 * the optional source into the destination, then combine its columns, which is a product with the
 * new operation on the right. The rotations all end in one routine that mixes two columns, and the
 * single-axis translations and scales pass neutral values to the general form. Points and vectors
 * are transformed by the upper three rows alone, so there is no division by w.
 */
#include "effect/core/iz_matrix.h"

#include <cmath>

namespace {

// 2 pi / 65536 in single precision.
constexpr float kBinaryAngleToRadian = 9.58738019e-05f;

// A null source means that the matrix already in m is the one to work on; every builder relies on
// this to chain calls.
void copyFrom(IzMatrix* m, const IzMatrix* src) {
    if (src != nullptr && src != m) *m = *src;
}

float radians(int32_t a) { return static_cast<float>(a) * kBinaryAngleToRadian; }

// M := M x R about one axis: columns j and k recombined over all four rows,
// new j = j c + k s, new k = j (-s) + k c; about y the pair is (2, 0).
// (Float sums commute, so the order of each pair's terms is free.)
void turn(IzMatrix* m, int j, int k, int32_t a) {
    const float r = radians(a);
    const float c = cosf(r);
    const float s = sinf(r);
    for (auto& row : m->m) {
        // Both old values are needed twice, so they are saved before the row is written. A z turn
        // of 16384, a quarter, on the unit matrix makes the first column (0, 1, 0): the x axis
        // turns onto y.
        const float cj = row[j];
        const float ck = row[k];
        row[j] = cj * c + ck * s;
        row[k] = cj * -s + ck * c;
    }
}

void turnX(IzMatrix* m, int32_t a) { turn(m, 1, 2, a); }
// The pair is (2, 0), not (0, 2), which would turn the other way; a quarter turn takes z onto x.
void turnY(IzMatrix* m, int32_t a) { turn(m, 2, 0, a); }
void turnZ(IzMatrix* m, int32_t a) { turn(m, 0, 1, a); }

void point(KfVector* out, const IzMatrix* m, const KfVector* in) {
    // The input is read in full first, as out may be the same vector.
    const float x = in->x, y = in->y, z = in->z;
    const auto& r = m->m;
    out->x = r[0][0] * x + r[0][1] * y + r[0][2] * z + r[0][3];
    out->y = r[1][0] * x + r[1][1] * y + r[1][2] * z + r[1][3];
    out->z = r[2][0] * x + r[2][1] * y + r[2][2] * z + r[2][3];
}

void vector3(KfVector* out, const IzMatrix* m, const KfVector* in) {
    const float x = in->x, y = in->y, z = in->z;
    const auto& r = m->m;
    out->x = r[0][0] * x + r[0][1] * y + r[0][2] * z;
    out->y = r[1][0] * x + r[1][1] * y + r[1][2] * z;
    out->z = r[2][0] * x + r[2][1] * y + r[2][2] * z;
}

}  // namespace

void IzMatrixUnit(IzMatrix* m) { static_cast<_sSerial::_sMatrix44&>(*m) = _sSerial::_sMatrix44::unit; }

void IzMatrixInit(IzMatrix* m) { IzMatrixUnit(m); }

void IzMatrixCopy(IzMatrix* m, const IzMatrix* src) { copyFrom(m, src); }

void IzMatrixSet(IzMatrix* m, const float* f) {
    for (int i = 0; i < 16; ++i) (*m)[i] = f[i];
}

void IzMatrixTranslateXYZ(IzMatrix* m, float x, float y, float z, const IzMatrix* src) {
    copyFrom(m, src);
    // The shift passes through the matrix's own axes: on a matrix that scales by 2, a move of 3
    // along x adds 6 to the translation.
    for (auto& row : m->m) row[3] = row[0] * x + row[1] * y + row[2] * z + row[3];
}

void IzMatrixTranslate(IzMatrix* m, const KfVector* v, const IzMatrix* src) {
    IzMatrixTranslateXYZ(m, v->x, v->y, v->z, src);
}

void IzMatrixTranslateX(IzMatrix* m, float x, const IzMatrix* src) { IzMatrixTranslateXYZ(m, x, 0.0f, 0.0f, src); }
void IzMatrixTranslateY(IzMatrix* m, float y, const IzMatrix* src) { IzMatrixTranslateXYZ(m, 0.0f, y, 0.0f, src); }
void IzMatrixTranslateZ(IzMatrix* m, float z, const IzMatrix* src) { IzMatrixTranslateXYZ(m, 0.0f, 0.0f, z, src); }

void IzMatrixRotateXYZ(IzMatrix* m, int32_t x, int32_t y, int32_t z, const IzMatrix* src) {
    copyFrom(m, src);
    turnZ(m, z);
    turnY(m, y);
    turnX(m, x);
}

void IzMatrixRotate(IzMatrix* m, const IzRotation* r, const IzMatrix* src) {
    IzMatrixRotateXYZ(m, r->x, r->y, r->z, src);
}

// Turns do not commute, so the order of calls matters. With x and z at 16384 and y at 0, this
// takes the point (1, 0, 0) to (0, 0, 1), while IzMatrixRotateXYZ takes it to (0, 1, 0).
void IzMatrixRotateZXY(IzMatrix* m, int32_t x, int32_t y, int32_t z, const IzMatrix* src) {
    copyFrom(m, src);
    turnX(m, x);
    turnY(m, y);
    turnZ(m, z);
}

void IzMatrixRotateX(IzMatrix* m, int32_t a, const IzMatrix* src) {
    copyFrom(m, src);
    turnX(m, a);
}

void IzMatrixRotateY(IzMatrix* m, int32_t a, const IzMatrix* src) {
    copyFrom(m, src);
    turnY(m, a);
}

void IzMatrixRotateZ(IzMatrix* m, int32_t a, const IzMatrix* src) {
    copyFrom(m, src);
    turnZ(m, a);
}

void IzMatrixScaleXYZ(IzMatrix* m, float x, float y, float z, const IzMatrix* src) {
    copyFrom(m, src);
    // Column 3 is left out, so the translation already in the matrix is not scaled.
    for (auto& row : m->m) {
        row[0] *= x;
        row[1] *= y;
        row[2] *= z;
    }
}

void IzMatrixScale(IzMatrix* m, const KfVector* v, const IzMatrix* src) { IzMatrixScaleXYZ(m, v->x, v->y, v->z, src); }
void IzMatrixScaleX(IzMatrix* m, float x, const IzMatrix* src) { IzMatrixScaleXYZ(m, x, 1.0f, 1.0f, src); }
void IzMatrixScaleY(IzMatrix* m, float y, const IzMatrix* src) { IzMatrixScaleXYZ(m, 1.0f, y, 1.0f, src); }
void IzMatrixScaleZ(IzMatrix* m, float z, const IzMatrix* src) { IzMatrixScaleXYZ(m, 1.0f, 1.0f, z, src); }

void IzMatrixMul(IzMatrix* m, const IzMatrix* a, const IzMatrix* b) {
    // Without b the old m is the left factor, so a acts on a point before m does.
    if (b == nullptr) m->setMul(*m, *a);
    else m->setMul(*a, *b);
}

void IzMatrixInvert(IzMatrix* m, const IzMatrix* src) {
    const _sSerial::_sMatrix44 source = src != nullptr ? *src : *m;
    m->setInverse(source);
}

void IzMatrixTranspose(IzMatrix* m, const IzMatrix* src) {
    // The copy allows transposing in place: writing m[0][1] would otherwise destroy the value that
    // m[1][0] still needs.
    const _sSerial::_sMatrix44 s = src != nullptr ? *src : *m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m->m[r][c] = s.m[c][r];
}

void IzMatrixGetTranslate(KfVector* v, const IzMatrix* m) { *v = {m->m[0][3], m->m[1][3], m->m[2][3], 0.0f}; }

void IzMatrixSetTranslate(IzMatrix* m, const KfVector* v) {
    m->m[0][3] = v->x;
    m->m[1][3] = v->y;
    m->m[2][3] = v->z;
}

void IzMatrixSetTranslate(IzMatrix* m, const IzMatrix* src) {
    for (int r = 0; r < 3; ++r) m->m[r][3] = src->m[r][3];
}

void IzMatrixUnitRotate(IzMatrix* m, const IzMatrix* src) {
    copyFrom(m, src);
    // The loop covers the bottom row too, which ends as (0, 0, 0, 1) whatever the source held.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
    m->m[3][3] = 1.0f;
}

void IzMatrixUnitTranslate(IzMatrix* m, const IzMatrix* src) {
    copyFrom(m, src);
    for (int r = 0; r < 3; ++r) m->m[r][3] = 0.0f;
}

void IzMatrixGetRotate(IzMatrix* m, const IzMatrix* src) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m->m[r][c] = src->m[r][c];
}

void IzMatrixGetRotateColumn(KfVector* v, const IzMatrix* m, int n) {
    // For any other n, v is not written at all, so the caller must have set it beforehand.
    if (n >= 0 && n < 3) *v = {m->m[0][n], m->m[1][n], m->m[2][n], 0.0f};
}

void IzMatrixSetRotateColumn(IzMatrix* m, int n, const KfVector* v) {
    if (n < 0 || n >= 3) return;
    m->m[0][n] = v->x;
    m->m[1][n] = v->y;
    m->m[2][n] = v->z;
}

void IzMatrixGetRotateRow(KfVector* v, const IzMatrix* m, int n) {
    if (n >= 0 && n < 3) *v = {m->m[n][0], m->m[n][1], m->m[n][2], 0.0f};
}

void IzMatrixSetRotateRow(IzMatrix* m, int n, const KfVector* v) {
    if (n < 0 || n >= 3) return;
    m->m[n][0] = v->x;
    m->m[n][1] = v->y;
    m->m[n][2] = v->z;
}

void IzMatrixCalcPoint(KfVector* out, const IzMatrix* m, const KfVector* in) {
    point(out, m, in != nullptr ? in : out);
}

void IzMatrixCalcVector(KfVector* out, const IzMatrix* m, const KfVector* in) {
    vector3(out, m, in != nullptr ? in : out);
}

void IzMatrixCalcPoints(KfVector* out, const IzMatrix* m, int n, const KfVector* in) {
    if (in == nullptr) in = out;
    // Runs upward, so out may equal in or lie before it. With out = in + 1, the second point would
    // be read after the first result had replaced it.
    for (int i = 0; i < n; ++i) point(out + i, m, in + i);
}

void IzMatrixCalcVectors(KfVector* out, const IzMatrix* m, int n, const KfVector* in) {
    if (in == nullptr) in = out;
    for (int i = 0; i < n; ++i) vector3(out + i, m, in + i);
}
