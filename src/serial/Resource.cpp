/*
 * Describes the two name strings to reflection at the base class, apart from the derived classes'
 * own fields.
 */
#include "src/serial/Resource.h"

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"

namespace _sSerial {

PELORIN_VALUE_FIELD(_sResource, name, "pelorin::String", 0);
PELORIN_VALUE_FIELD(_sResource, fullName, "pelorin::String", 0);
PELORIN_DEFINE_CLASS(_sResource, Lib_sSerial, pelorin::CONCRETE);

}  // namespace _sSerial
