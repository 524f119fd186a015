// The effect library's transforms: a 4x4 matrix that is the engine's
// _sMatrix44 (row by row, translation in elements 3, 7 and 11, points as
// column vectors), a rotation as three binary angles (65536 to the turn) and
// plain functions over them.
//
// Every builder post-multiplies, M := M x X, so a point is moved by the last
// operation appended first. The destination comes first; a trailing src,
// when given, is copied into the destination before the operation (src may
// be the destination). Products and inversion are the engine's.
#pragma once

#include <cstdint>

#include "effect/core/kf_vector.h"
#include "src/serial/Math.h"

struct IzMatrix : _sSerial::_sMatrix44 {
    // Element i = 4 x row + column.
    float& operator[](int i) { return m[i >> 2][i & 3]; }
    float operator[](int i) const { return m[i >> 2][i & 3]; }
};
static_assert(sizeof(IzMatrix) == 64);

// Angles about x, y and z in 1/65536 of a turn; not wrapped.
struct IzRotation {
    int32_t x;
    int32_t y;
    int32_t z;
};
static_assert(sizeof(IzRotation) == 12);

void IzMatrixUnit(IzMatrix* m);
void IzMatrixInit(IzMatrix* m);
void IzMatrixCopy(IzMatrix* m, const IzMatrix* src);
// 16 floats in element order.
void IzMatrixSet(IzMatrix* m, const float* f);

void IzMatrixTranslate(IzMatrix* m, const KfVector* v, const IzMatrix* src = nullptr);
void IzMatrixTranslateXYZ(IzMatrix* m, float x, float y, float z, const IzMatrix* src = nullptr);
void IzMatrixTranslateX(IzMatrix* m, float x, const IzMatrix* src = nullptr);
void IzMatrixTranslateY(IzMatrix* m, float y, const IzMatrix* src = nullptr);
void IzMatrixTranslateZ(IzMatrix* m, float z, const IzMatrix* src = nullptr);

// M := M x Rz x Ry x Rx: a point turns about x first.
void IzMatrixRotate(IzMatrix* m, const IzRotation* r, const IzMatrix* src = nullptr);
void IzMatrixRotateXYZ(IzMatrix* m, int32_t x, int32_t y, int32_t z, const IzMatrix* src = nullptr);
// M := M x Rx x Ry x Rz: a point turns about z first.
void IzMatrixRotateZXY(IzMatrix* m, int32_t x, int32_t y, int32_t z, const IzMatrix* src = nullptr);
void IzMatrixRotateX(IzMatrix* m, int32_t a, const IzMatrix* src = nullptr);
void IzMatrixRotateY(IzMatrix* m, int32_t a, const IzMatrix* src = nullptr);
void IzMatrixRotateZ(IzMatrix* m, int32_t a, const IzMatrix* src = nullptr);

void IzMatrixScale(IzMatrix* m, const KfVector* v, const IzMatrix* src = nullptr);
void IzMatrixScaleXYZ(IzMatrix* m, float x, float y, float z, const IzMatrix* src = nullptr);
void IzMatrixScaleX(IzMatrix* m, float x, const IzMatrix* src = nullptr);
void IzMatrixScaleY(IzMatrix* m, float y, const IzMatrix* src = nullptr);
void IzMatrixScaleZ(IzMatrix* m, float z, const IzMatrix* src = nullptr);

// m := a x b; with b null, m := m x a. Any of the three may be the same.
void IzMatrixMul(IzMatrix* m, const IzMatrix* a, const IzMatrix* b = nullptr);
// The affine inverse of src (of m when null); a 3x3 determinant not above
// 1.1920929e-7, mirrors included, gives the unit 3x3. src's bottom row is
// ignored.
void IzMatrixInvert(IzMatrix* m, const IzMatrix* src = nullptr);
void IzMatrixTranspose(IzMatrix* m, const IzMatrix* src = nullptr);

// v := (m[3], m[7], m[11], 0).
void IzMatrixGetTranslate(KfVector* v, const IzMatrix* m);
void IzMatrixSetTranslate(IzMatrix* m, const KfVector* v);
void IzMatrixSetTranslate(IzMatrix* m, const IzMatrix* src);
// The 3x3 becomes the unit, the translation stays.
void IzMatrixUnitRotate(IzMatrix* m, const IzMatrix* src = nullptr);
void IzMatrixUnitTranslate(IzMatrix* m, const IzMatrix* src = nullptr);
// The upper three rows of src, translation included; m's bottom row stays.
void IzMatrixGetRotate(IzMatrix* m, const IzMatrix* src);
// Column or row n (0 to 2) of the 3x3; any other n changes nothing.
void IzMatrixGetRotateColumn(KfVector* v, const IzMatrix* m, int n);
void IzMatrixSetRotateColumn(IzMatrix* m, int n, const KfVector* v);
void IzMatrixGetRotateRow(KfVector* v, const IzMatrix* m, int n);
void IzMatrixSetRotateRow(IzMatrix* m, int n, const KfVector* v);

// out.xyz := m applied to the point in (out itself when in is null); out.w
// stays. The Vector forms leave out the translation; the plural forms run
// over n vectors (nothing for n <= 0).
void IzMatrixCalcPoint(KfVector* out, const IzMatrix* m, const KfVector* in = nullptr);
void IzMatrixCalcVector(KfVector* out, const IzMatrix* m, const KfVector* in = nullptr);
void IzMatrixCalcPoints(KfVector* out, const IzMatrix* m, int n, const KfVector* in = nullptr);
void IzMatrixCalcVectors(KfVector* out, const IzMatrix* m, int n, const KfVector* in = nullptr);
