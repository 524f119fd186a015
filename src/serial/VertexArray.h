// _sSerial::_sVertexArray: the abstract vertex array, the class a geometry's
// "vertexArray" field refers to. Each of its 48 classes (VertexArrays.h)
// holds the vertices of one geometry as records of one layout.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Object.h"

namespace _sSerial {

class _sVertexArray : public pelorin::Object {
    PELORIN_CLASS(_sSerial, _sVertexArray, pelorin::Object)

public:
    // Record 0 of the records, which lie back to back at the record size
    // from a 16-byte boundary; null while the array holds none. Valid until
    // the next setVertexNumber or the end of the array.
    virtual void* getBuffer() = 0;
    // Drops every record and makes room for n records, which the caller
    // then writes; 0, or a count beyond 2^31 - 1 or the memory at hand,
    // leaves the array empty.
    virtual void setVertexNumber(uint32_t n) = 0;
    virtual uint32_t getVertexNumber() const = 0;
    // The byte size of one record of the array's layout.
    virtual uint32_t getRecordSize() const = 0;
};

}  // namespace _sSerial
