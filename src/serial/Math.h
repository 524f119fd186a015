// Engine value types of the scene library and their stream forms: the plain
// vector structures of the vertex records, the colour, the vectors, the
// quaternion and the affine matrix that scene-file fields hold.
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

    constexpr uint8_t getR() const { return static_cast<uint8_t>(argb >> 16); }
    constexpr uint8_t getG() const { return static_cast<uint8_t>(argb >> 8); }
    constexpr uint8_t getB() const { return static_cast<uint8_t>(argb); }
    constexpr uint8_t getA() const { return static_cast<uint8_t>(argb >> 24); }
    constexpr void set(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        argb = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
    }
    constexpr bool operator==(const _sColor8&) const = default;
};

struct _sVector2d {
    float x = 0.0f;
    float y = 0.0f;

    constexpr bool operator==(const _sVector2d&) const = default;
};

struct _sVector3d {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr bool operator==(const _sVector3d&) const = default;
};

struct _sVector4d {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // (0, 0, 0, 0).
    static const _sVector4d zero;

    constexpr bool operator==(const _sVector4d&) const = default;
};
inline constexpr _sVector4d _sVector4d::zero{};

// Rotation x, y, z, w.
struct _sQuaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr bool operator==(const _sQuaternion&) const = default;
};

// Three rows of four: the first three columns rotate and scale, the fourth
// translates.
struct _sMatrix34 {
    float m[3][4] = {};

    // Rows 1,0,0,0 / 0,1,0,0 / 0,0,1,0.
    static const _sMatrix34 unit;

    constexpr bool operator==(const _sMatrix34&) const = default;
};
inline constexpr _sMatrix34 _sMatrix34::unit{{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}};

// Colours as the bytes R, G, B, A; vectors and quaternions as their floats
// in member order; the matrix as its twelve floats row by row.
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
