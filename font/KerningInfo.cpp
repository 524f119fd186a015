/*
 * Registers the two fields of a kerning pair and its concrete class with Libdalvent.
 */
#include "font/KerningInfo.h"

#include "font/Libdalvent.h"
#include "runtime/object/Reflection.h"

namespace dalvent {

PELORIN_VALUE_FIELD(KerningInfo, second, "u16", 1);
PELORIN_VALUE_FIELD(KerningInfo, amount, "s32", 1);
PELORIN_DEFINE_CLASS(KerningInfo, Libdalvent, pelorin::CONCRETE);

}  // namespace dalvent
