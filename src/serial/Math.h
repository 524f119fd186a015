// Engine value types of the scene library and their stream forms: the plain
// vector structures of the vertex records.
#pragma once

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

}  // namespace _sSerial
