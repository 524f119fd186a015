/*
 * Describes a shape's two weak references and its concrete class to the object system; createShape
 * makes shapes through that class record.
 */
#include "src/serial/Shape.h"

#include "runtime/object/Reflection.h"
#include "src/serial/DisplayList.h"
#include "src/serial/SerialLibrary.h"
#include "src/serial/State.h"

namespace _sSerial {

PELORIN_OBJECT_FIELD(_sShape, state, pelorin::WEAK, 1);
PELORIN_OBJECT_FIELD(_sShape, displayList, pelorin::WEAK, 1);
PELORIN_DEFINE_CLASS(_sShape, Lib_sSerial, pelorin::CONCRETE);

}  // namespace _sSerial
