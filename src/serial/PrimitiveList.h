// _sSerial::_sPrimitiveList: one run of a display list's indices drawn as one
// primitive type.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "src/serial/Resource.h"

namespace _sSerial {

class _sPrimitiveList : public _sResource {
    PELORIN_CLASS(_sSerial, _sPrimitiveList, _sResource, primitiveType, primitiveNumber, indexStart, indexNumber,
                  startNumber, vertexNumber)

public:
    // 0 points, 1 lines, 2 line strip, 3 triangles, 4 triangle strip,
    // 5 triangle fan, 6 quads, 7 line loop, 8 quad strip.
    uint32_t primitiveType;
    uint32_t primitiveNumber;
    // The run: indexNumber indices from indexStart of the display list's
    // index array.
    uint32_t indexStart;
    uint32_t indexNumber;
    uint32_t startNumber;
    // The lower bound of the run's vertex range.
    uint32_t vertexNumber;
};

}  // namespace _sSerial
