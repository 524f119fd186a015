#include "src/serial/Geometry.h"

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"
#include "src/serial/VertexArray.h"

namespace _sSerial {

PELORIN_VALUE_FIELD(_sGeometry, vertexDesc, "u32", 0);
PELORIN_VALUE_FIELD(_sGeometry, vertexNumber, "u32", 0);
PELORIN_VALUE_FIELD(_sGeometry, vertexSize, "u32", 0);
PELORIN_VALUE_FIELD(_sGeometry, strideSize, "u32", 0);
PELORIN_OBJECT_FIELD(_sGeometry, vertexArray, pelorin::STRONG, 0);
PELORIN_VALUE_FIELD(_sGeometry, flag, "u8", 0);
PELORIN_DEFINE_CLASS(_sGeometry, Lib_sSerial, pelorin::CONCRETE);

void _sGeometry::setVertexArray(_sVertexArray* array) {
    if (array != nullptr) array->link();
    _sVertexArray* old = vertexArray;
    vertexArray = array;
    if (old != nullptr) old->unlink();
}

void _sGeometry::deleteVertexArray() {
    _sVertexArray* old = vertexArray;
    vertexArray = nullptr;
    if (old != nullptr) old->unlink();
}

}  // namespace _sSerial
