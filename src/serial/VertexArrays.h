// The 48 vertex array classes _sSerial::_sVertexArrayX, one per layout of
// VertexRecords.h, all made from one pattern. Each holds its records in
// the one reflected field "array".
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Vector.h"
#include "src/serial/VertexArray.h"
#include "src/serial/VertexRecords.h"

namespace _sSerial {

// Each class forwards the abstract interface to its one vector. The size argument comes from the
// format list and must equal sizeof(Record), because callers step through the buffer by
// getRecordSize. A count above 2^31 - 1 turns negative in the cast, 0x80000000 becoming
// -2147483648, and the base class promises an empty array for it.
#define SSERIAL_DECLARE_VERTEX_ARRAY(X, n, c, t, w, size)                                     \
    class _sVertexArray##X final : public _sVertexArray {                                     \
        PELORIN_CLASS(_sSerial, _sVertexArray##X, _sVertexArray, array)                       \
                                                                                              \
    public:                                                                                   \
        using Record = _sVertex##X;                                                           \
        void* getBuffer() override { return array.data; }                                     \
        void setVertexNumber(uint32_t n) override { array.setArraySize(static_cast<int32_t>(n)); } \
        uint32_t getVertexNumber() const override { return static_cast<uint32_t>(array.count); } \
        uint32_t getRecordSize() const override { return size; }                              \
                                                                                              \
        pelorin::Vector<_sVertex##X> array;                                                   \
    };
// The same list drives the class definitions in VertexArrays.cpp and the stream operators in
// VertexRecords.cpp, so a new entry reaches all three. A new base also needs a row in kLayouts.
SSERIAL_VERTEX_FORMATS(SSERIAL_DECLARE_VERTEX_ARRAY)
#undef SSERIAL_DECLARE_VERTEX_ARRAY

}  // namespace _sSerial
