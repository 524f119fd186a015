/*
 * Describes the six u32 values of an index run to reflection and defines their class as concrete
 * in Lib_sSerial; the field names match the list in the header's PELORIN_CLASS.
 */
#include "src/serial/PrimitiveList.h"

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"

namespace _sSerial {

PELORIN_VALUE_FIELD(_sPrimitiveList, primitiveType, "u32", 0);
PELORIN_VALUE_FIELD(_sPrimitiveList, primitiveNumber, "u32", 0);
PELORIN_VALUE_FIELD(_sPrimitiveList, indexStart, "u32", 0);
PELORIN_VALUE_FIELD(_sPrimitiveList, indexNumber, "u32", 0);
PELORIN_VALUE_FIELD(_sPrimitiveList, startNumber, "u32", 0);
PELORIN_VALUE_FIELD(_sPrimitiveList, vertexNumber, "u32", 0);
PELORIN_DEFINE_CLASS(_sPrimitiveList, Lib_sSerial, pelorin::CONCRETE);

}  // namespace _sSerial
