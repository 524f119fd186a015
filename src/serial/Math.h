// The engine's value types and their stream forms: the plain vector
// structures of the vertex records, the colour, the vectors, the quaternion,
// the affine and the 4x4 matrix, with their products, inverses, look-at and
// slerp. Math.cpp is built without floating-point contraction, so results
// are the same bit for bit in every build.
#pragma once

#include <cstdint>

#include "runtime/object/ArrayField.h"
#include "runtime/object/PrimitiveField.h"
#include "runtime/object/PrimitiveOperator.h"

namespace _sSerial {

// Plain floats in member order, nothing else: the vertex records lay them
// out exactly as the GPU reads them.
struct _sVectorStruct2d {
    float x;
    float y;
};

struct _sVectorStruct3d {
    float x;
    float y;
    float z;
};

struct _sVectorStruct4d {
    float x;
    float y;
    float z;
    float w;
};

static_assert(sizeof(_sVectorStruct2d) == 8 && alignof(_sVectorStruct2d) == 4);
static_assert(sizeof(_sVectorStruct3d) == 12 && alignof(_sVectorStruct3d) == 4);
static_assert(sizeof(_sVectorStruct4d) == 16 && alignof(_sVectorStruct4d) == 4);

// The floats in member order through the operator's float transfers.
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVectorStruct2d& v);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVectorStruct2d& v);
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVectorStruct3d& v);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVectorStruct3d& v);
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVectorStruct4d& v);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVectorStruct4d& v);

// A colour as one word 0xAARRGGBB. Files store it as the bytes R, G, B, A,
// whatever their byte order.
struct _sColor8 {
    uint32_t argb = 0;

    static const _sColor8 zero, one, white, half, black, red, green, blue, yellow, skyblue, purple;

    constexpr uint8_t getR() const { return static_cast<uint8_t>(argb >> 16); }
    constexpr uint8_t getG() const { return static_cast<uint8_t>(argb >> 8); }
    constexpr uint8_t getB() const { return static_cast<uint8_t>(argb); }
    constexpr uint8_t getA() const { return static_cast<uint8_t>(argb >> 24); }
    constexpr void set(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        argb = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
    }
    constexpr bool operator==(const _sColor8&) const = default;
};
inline constexpr _sColor8 _sColor8::zero{0x00000000u};
inline constexpr _sColor8 _sColor8::one{0xFFFFFFFFu};
inline constexpr _sColor8 _sColor8::white{0xFFFFFFFFu};
inline constexpr _sColor8 _sColor8::half{0x80808080u};
inline constexpr _sColor8 _sColor8::black{0xFF000000u};
inline constexpr _sColor8 _sColor8::red{0xFFFF0000u};
inline constexpr _sColor8 _sColor8::green{0xFF00FF00u};
inline constexpr _sColor8 _sColor8::blue{0xFF0000FFu};
inline constexpr _sColor8 _sColor8::yellow{0xFFFFFF00u};
inline constexpr _sColor8 _sColor8::skyblue{0xFF00FFFFu};
inline constexpr _sColor8 _sColor8::purple{0xFFFF00FFu};

// Component arithmetic of the vectors. Sums are taken left to right, so a dot
// product is ((x + y) + z) + w.
struct _sVector2d {
    float x = 0.0f;
    float y = 0.0f;

    static const _sVector2d zero, one, half, unitPX, unitNX, unitPY, unitNY;

    constexpr _sVector2d operator+(const _sVector2d& b) const { return {x + b.x, y + b.y}; }
    constexpr _sVector2d operator-(const _sVector2d& b) const { return {x - b.x, y - b.y}; }
    constexpr _sVector2d operator-() const { return {-x, -y}; }
    constexpr _sVector2d operator*(float k) const { return {x * k, y * k}; }
    constexpr float dot(const _sVector2d& b) const { return x * b.x + y * b.y; }
    constexpr float getLengthSq() const { return dot(*this); }
    float getLength() const;

    constexpr bool operator==(const _sVector2d&) const = default;
};
inline constexpr _sVector2d _sVector2d::zero{0.0f, 0.0f};
inline constexpr _sVector2d _sVector2d::one{1.0f, 1.0f};
inline constexpr _sVector2d _sVector2d::half{0.5f, 0.5f};
inline constexpr _sVector2d _sVector2d::unitPX{1.0f, 0.0f};
inline constexpr _sVector2d _sVector2d::unitNX{-1.0f, 0.0f};
inline constexpr _sVector2d _sVector2d::unitPY{0.0f, 1.0f};
inline constexpr _sVector2d _sVector2d::unitNY{0.0f, -1.0f};

struct _sVector3d {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static const _sVector3d zero, one, half, unitPX, unitNX, unitPY, unitNY, unitPZ, unitNZ;

    constexpr _sVector3d operator+(const _sVector3d& b) const { return {x + b.x, y + b.y, z + b.z}; }
    constexpr _sVector3d operator-(const _sVector3d& b) const { return {x - b.x, y - b.y, z - b.z}; }
    constexpr _sVector3d operator-() const { return {-x, -y, -z}; }
    constexpr _sVector3d operator*(float k) const { return {x * k, y * k, z * k}; }
    constexpr float dot(const _sVector3d& b) const { return x * b.x + y * b.y + z * b.z; }
    // this x b.
    constexpr _sVector3d cross(const _sVector3d& b) const {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    constexpr float getLengthSq() const { return dot(*this); }
    float getLength() const;

    constexpr bool operator==(const _sVector3d&) const = default;
};
inline constexpr _sVector3d _sVector3d::zero{0.0f, 0.0f, 0.0f};
inline constexpr _sVector3d _sVector3d::one{1.0f, 1.0f, 1.0f};
inline constexpr _sVector3d _sVector3d::half{0.5f, 0.5f, 0.5f};
inline constexpr _sVector3d _sVector3d::unitPX{1.0f, 0.0f, 0.0f};
inline constexpr _sVector3d _sVector3d::unitNX{-1.0f, 0.0f, 0.0f};
inline constexpr _sVector3d _sVector3d::unitPY{0.0f, 1.0f, 0.0f};
inline constexpr _sVector3d _sVector3d::unitNY{0.0f, -1.0f, 0.0f};
inline constexpr _sVector3d _sVector3d::unitPZ{0.0f, 0.0f, 1.0f};
inline constexpr _sVector3d _sVector3d::unitNZ{0.0f, 0.0f, -1.0f};

struct _sVector4d {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // (0, 0, 0, 0).
    static const _sVector4d zero;
    static const _sVector4d one, half, unitPX, unitNX, unitPY, unitNY, unitPZ, unitNZ, unitPW, unitNW;

    constexpr _sVector4d operator+(const _sVector4d& b) const { return {x + b.x, y + b.y, z + b.z, w + b.w}; }
    constexpr _sVector4d operator-(const _sVector4d& b) const { return {x - b.x, y - b.y, z - b.z, w - b.w}; }
    constexpr _sVector4d operator-() const { return {-x, -y, -z, -w}; }
    constexpr _sVector4d operator*(float k) const { return {x * k, y * k, z * k, w * k}; }
    constexpr float dot(const _sVector4d& b) const { return x * b.x + y * b.y + z * b.z + w * b.w; }

    constexpr bool operator==(const _sVector4d&) const = default;
};
inline constexpr _sVector4d _sVector4d::zero{};
inline constexpr _sVector4d _sVector4d::one{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr _sVector4d _sVector4d::half{0.5f, 0.5f, 0.5f, 0.5f};
inline constexpr _sVector4d _sVector4d::unitPX{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr _sVector4d _sVector4d::unitNX{-1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr _sVector4d _sVector4d::unitPY{0.0f, 1.0f, 0.0f, 0.0f};
inline constexpr _sVector4d _sVector4d::unitNY{0.0f, -1.0f, 0.0f, 0.0f};
inline constexpr _sVector4d _sVector4d::unitPZ{0.0f, 0.0f, 1.0f, 0.0f};
inline constexpr _sVector4d _sVector4d::unitNZ{0.0f, 0.0f, -1.0f, 0.0f};
inline constexpr _sVector4d _sVector4d::unitPW{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr _sVector4d _sVector4d::unitNW{0.0f, 0.0f, 0.0f, -1.0f};

struct _sMatrix34;
struct _sMatrix44;

// Rotation x, y, z, w: w the scalar part.
struct _sQuaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // (0, 0, 0, 1).
    static const _sQuaternion unit;
    // Below 1 - cos of the angle between two rotations, setSlerp blends
    // linearly.
    static float fEpsilon;

    // Start at t = 0, end at t = 1: the end comes FIRST. Takes the shorter
    // arc; the result is not normalised.
    _sQuaternion& setSlerp(const _sQuaternion& end, const _sQuaternion& start, float t);
    // The rotation matrix, taking this as a unit quaternion as it is.
    void get(_sMatrix44* out) const;
    // The rotation of the matrix's 3x3 block: from the trace when it is not
    // negative, else from the largest diagonal element.
    _sQuaternion& set(const _sMatrix34& m);

    constexpr bool operator==(const _sQuaternion&) const = default;
};
inline constexpr _sQuaternion _sQuaternion::unit{0.0f, 0.0f, 0.0f, 1.0f};
inline float _sQuaternion::fEpsilon = 1.1920929e-7f;

// Matrices are row by row and act on column vectors from the left: a point
// p maps to m * p, and a * b applies b first. Products may write into either
// operand. An inverse whose 3x3 determinant is not above 1.1920929e-7
// (mirrors included) has the identity block.
//
// Three rows of four: the first three columns rotate and scale, the fourth
// translates; the fourth row is (0, 0, 0, 1) and not stored.
struct _sMatrix34 {
    float m[3][4] = {};

    // Rows 1,0,0,0 / 0,1,0,0 / 0,0,1,0.
    static const _sMatrix34 unit;
    static const _sMatrix34 zero;

    _sMatrix34 operator*(const _sMatrix34& b) const;
    _sMatrix34& setMul(const _sMatrix34& a, const _sMatrix34& b);
    _sMatrix34& setInverse(const _sMatrix34& src);
    _sMatrix34& setInverse();
    _sMatrix34 getInverse() const;
    // The 3x3 block inverted, zero translation: turns normals and planes.
    _sMatrix34 getInverse33() const;
    // World to view of a camera at eye looking at target; it looks along -z.
    // A zero up means (0, 1, 0).
    _sMatrix34& setLookAt(const _sVector3d& eye, const _sVector3d& target, const _sVector3d& up);

    constexpr bool operator==(const _sMatrix34&) const = default;
};
inline constexpr _sMatrix34 _sMatrix34::unit{{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}};
inline constexpr _sMatrix34 _sMatrix34::zero{};

struct _sMatrix44 {
    float m[4][4] = {};

    static const _sMatrix44 unit;
    static const _sMatrix44 zero;

    _sMatrix44 operator*(const _sMatrix44& b) const;
    _sMatrix44& setMul(const _sMatrix44& a, const _sMatrix44& b);
    // b extended by the row (0, 0, 0, 1): a projection times a view.
    _sMatrix44& setMul(const _sMatrix44& a, const _sMatrix34& b);
    _sMatrix44& setMul(const _sMatrix34& a, const _sMatrix34& b);
    // The affine inverses ignore row 3 of the source and write (0, 0, 0, 1).
    _sMatrix44& setInverse();
    _sMatrix44& setInverse(const _sMatrix44& src);
    _sMatrix44& setInverse33(const _sMatrix44& src);
    // The full inverse (projections). A source with an all-zero row is
    // copied unchanged.
    _sMatrix44& setInverse44(const _sMatrix44& src);
    _sMatrix44& setLookAt(const _sVector3d& eye, const _sVector3d& target, const _sVector3d& up);

    constexpr bool operator==(const _sMatrix44&) const = default;
};
inline constexpr _sMatrix44 _sMatrix44::unit{
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
inline constexpr _sMatrix44 _sMatrix44::zero{};

// Colours as the bytes R, G, B, A; vectors and quaternions as their floats
// in member order; the matrices as their floats row by row.
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sColor8& c);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sColor8& c);
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVector2d& v);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVector2d& v);
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVector3d& v);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVector3d& v);
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVector4d& v);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVector4d& v);
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sQuaternion& q);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sQuaternion& q);
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sMatrix34& m);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sMatrix34& m);
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sMatrix44& m);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sMatrix44& m);

}  // namespace _sSerial

// What each value type stores in a chunk file: its bytes and type name.
#define SSERIAL_VALUE_TRAITS(T, size)                                    \
    template <>                                                          \
    struct pelorin::PrimitiveTraits<_sSerial::T> {                       \
        static constexpr int storageSize = (size);                       \
        static constexpr const char* typeNames[] = {#T};                 \
    };                                                                   \
    template <>                                                          \
    struct pelorin::ArrayElementTraits<_sSerial::T> {                    \
        static constexpr int minStreamSize = (size);                     \
    };                                                                   \
    extern template class pelorin::PrimitiveField<_sSerial::T>;
SSERIAL_VALUE_TRAITS(_sColor8, 4)
SSERIAL_VALUE_TRAITS(_sVector2d, 8)
SSERIAL_VALUE_TRAITS(_sVector3d, 12)
SSERIAL_VALUE_TRAITS(_sVector4d, 16)
SSERIAL_VALUE_TRAITS(_sQuaternion, 16)
SSERIAL_VALUE_TRAITS(_sMatrix34, 48)
#undef SSERIAL_VALUE_TRAITS
