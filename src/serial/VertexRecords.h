// The 48 vertex layouts: one plain record type _sSerial::_sVertexX per
// format token X, laid out exactly as the GPU reads it and as scene files
// store it, with its stream operators.
//
// A token is P, then N (normal) or B (normal and tangent), then C (colour),
// then T or T2 (one or two texture coordinates), then W2 or W4 (one or two
// blend words), each part optional. Members come in that order, packed:
// position 12 bytes, normal 12, tangent 16, colour 4, each texture
// coordinate 8, each blend word 4. Records are copied as bytes.
#pragma once

#include <cstdint>

#include "runtime/object/ArrayField.h"
#include "runtime/object/PrimitiveField.h"
#include "runtime/object/PrimitiveOperator.h"
#include "src/serial/Math.h"

// Every layout, in the order its vertex array class registers: F(token,
// normal part, colour part, texture part, blend part, record size). Parts:
// N0 / N / B, C0 / C, T0 / T / T2, W0 / W2 / W4.
#define SSERIAL_VERTEX_FORMATS(F)     \
    F(P, N0, C0, T0, W0, 12)          \
    F(PN, N, C0, T0, W0, 24)          \
    F(PC, N0, C, T0, W0, 16)          \
    F(PT, N0, C0, T, W0, 20)          \
    F(PT2, N0, C0, T2, W0, 28)        \
    F(PNC, N, C, T0, W0, 28)          \
    F(PNT, N, C0, T, W0, 32)          \
    F(PNT2, N, C0, T2, W0, 40)        \
    F(PNCT, N, C, T, W0, 36)          \
    F(PNCT2, N, C, T2, W0, 44)        \
    F(PCT, N0, C, T, W0, 24)          \
    F(PCT2, N0, C, T2, W0, 32)        \
    F(PW2, N0, C0, T0, W2, 16)        \
    F(PNW2, N, C0, T0, W2, 28)        \
    F(PCW2, N0, C, T0, W2, 20)        \
    F(PTW2, N0, C0, T, W2, 24)        \
    F(PT2W2, N0, C0, T2, W2, 32)      \
    F(PNCW2, N, C, T0, W2, 32)        \
    F(PNTW2, N, C0, T, W2, 36)        \
    F(PNT2W2, N, C0, T2, W2, 44)      \
    F(PNCTW2, N, C, T, W2, 40)        \
    F(PNCT2W2, N, C, T2, W2, 48)      \
    F(PCTW2, N0, C, T, W2, 28)        \
    F(PCT2W2, N0, C, T2, W2, 36)      \
    F(PW4, N0, C0, T0, W4, 20)        \
    F(PNW4, N, C0, T0, W4, 32)        \
    F(PCW4, N0, C, T0, W4, 24)        \
    F(PTW4, N0, C0, T, W4, 28)        \
    F(PT2W4, N0, C0, T2, W4, 36)      \
    F(PNCW4, N, C, T0, W4, 36)        \
    F(PNTW4, N, C0, T, W4, 40)        \
    F(PNT2W4, N, C0, T2, W4, 48)      \
    F(PNCTW4, N, C, T, W4, 44)        \
    F(PNCT2W4, N, C, T2, W4, 52)      \
    F(PCTW4, N0, C, T, W4, 32)        \
    F(PCT2W4, N0, C, T2, W4, 40)      \
    F(PBT, B, C0, T, W0, 48)          \
    F(PBT2, B, C0, T2, W0, 56)        \
    F(PBCT, B, C, T, W0, 52)          \
    F(PBCT2, B, C, T2, W0, 60)        \
    F(PBTW2, B, C0, T, W2, 52)        \
    F(PBT2W2, B, C0, T2, W2, 60)      \
    F(PBCTW2, B, C, T, W2, 56)        \
    F(PBCT2W2, B, C, T2, W2, 64)      \
    F(PBTW4, B, C0, T, W4, 56)        \
    F(PBT2W4, B, C0, T2, W4, 64)      \
    F(PBCTW4, B, C, T, W4, 60)        \
    F(PBCT2W4, B, C, T2, W4, 68)

// The members of each part.
#define SSERIAL_VERTEX_PART_N0
#define SSERIAL_VERTEX_PART_N _sVectorStruct3d normal;
#define SSERIAL_VERTEX_PART_B \
    _sVectorStruct3d normal;  \
    _sVectorStruct4d tangent;
#define SSERIAL_VERTEX_PART_C0
#define SSERIAL_VERTEX_PART_C uint32_t color;
#define SSERIAL_VERTEX_PART_T0
#define SSERIAL_VERTEX_PART_T _sVectorStruct2d texCoord0;
#define SSERIAL_VERTEX_PART_T2   \
    _sVectorStruct2d texCoord0; \
    _sVectorStruct2d texCoord1;
#define SSERIAL_VERTEX_PART_W0
#define SSERIAL_VERTEX_PART_W2 uint32_t weight0;
#define SSERIAL_VERTEX_PART_W4 \
    uint32_t weight0;          \
    uint32_t weight1;

namespace _sSerial {

// The colour and the blend words are 32-bit words, streamed in the
// operator's byte order; their bytes in memory order feed the shader.
#define SSERIAL_DECLARE_VERTEX(X, n, c, t, w, size)                                       \
    struct _sVertex##X {                                                                  \
        _sVectorStruct3d position;                                                        \
        SSERIAL_VERTEX_PART_##n SSERIAL_VERTEX_PART_##c SSERIAL_VERTEX_PART_##t            \
            SSERIAL_VERTEX_PART_##w                                                       \
    };                                                                                    \
    static_assert(sizeof(_sVertex##X) == (size), "_sVertex" #X " is " #size " bytes");    \
    /* Members in order; nothing before, between or after them. */                       \
    pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVertex##X& v); \
    pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVertex##X& v);
SSERIAL_VERTEX_FORMATS(SSERIAL_DECLARE_VERTEX)
#undef SSERIAL_DECLARE_VERTEX

}  // namespace _sSerial

// A record is a value of a fixed stream size, its element type name
// "_sVertexX".
#define SSERIAL_VERTEX_TRAITS(X, n, c, t, w, size)                        \
    template <>                                                           \
    struct pelorin::PrimitiveTraits<_sSerial::_sVertex##X> {              \
        static constexpr int storageSize = (size);                        \
        static constexpr const char* typeNames[] = {"_sVertex" #X};       \
    };                                                                    \
    template <>                                                           \
    struct pelorin::ArrayElementTraits<_sSerial::_sVertex##X> {           \
        static constexpr int minStreamSize = (size);                      \
    };                                                                    \
    extern template class pelorin::ArrayField<_sSerial::_sVertex##X>;
SSERIAL_VERTEX_FORMATS(SSERIAL_VERTEX_TRAITS)
#undef SSERIAL_VERTEX_TRAITS
