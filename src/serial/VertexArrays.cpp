// The records of the vertex array family. All 49 classes are defined in this
// one unit, the base first and then the formats in the order of the list, so
// their registration nodes are made in that order and come together into
// every program that uses the base.
#include "src/serial/VertexArrays.h"

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"

namespace _sSerial {

PELORIN_DEFINE_CLASS(_sVertexArray, Lib_sSerial, pelorin::ABSTRACT);

// Optional in files; type name "Vector", element type name "_sVertexX".
#define SSERIAL_DEFINE_VERTEX_ARRAY(X, n, c, t, w, size)          \
    PELORIN_ARRAY_FIELD(_sVertexArray##X, array, "_sVertex" #X, 0); \
    PELORIN_DEFINE_CLASS(_sVertexArray##X, Lib_sSerial, pelorin::CONCRETE);
SSERIAL_VERTEX_FORMATS(SSERIAL_DEFINE_VERTEX_ARRAY)
#undef SSERIAL_DEFINE_VERTEX_ARRAY

}  // namespace _sSerial
