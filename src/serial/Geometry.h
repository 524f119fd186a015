// _sSerial::_sGeometry: one block of vertices of a scene file, held in a
// vertex array, with the description of its records.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "src/serial/Resource.h"

namespace _sSerial {

class _sVertexArray;

class _sGeometry : public _sResource {
    PELORIN_CLASS(_sSerial, _sGeometry, _sResource, vertexDesc, vertexNumber, vertexSize, strideSize, vertexArray,
                  flag)

public:
    // Holds a reference on the array and lets go of the one it replaces.
    void setVertexArray(_sVertexArray* array);
    _sVertexArray* getVertexArray() const { return vertexArray; }
    // Lets go of the vertex array (it ends when nothing else holds it) and
    // clears the field; nothing when there is none.
    void deleteVertexArray();

    // Which attributes each record holds.
    uint32_t vertexDesc;
    uint32_t vertexNumber;
    // vertexNumber times strideSize.
    uint32_t vertexSize;
    uint32_t strideSize;
    _sVertexArray* vertexArray;
    uint8_t flag;
};

}  // namespace _sSerial
