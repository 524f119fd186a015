/*
 * Registers the parameter group's name and parameter array with the object system, as a concrete
 * class of the Libvrl library.
 */
#include "anim/CustomParameterSetProperty.h"

#include "anim/Libvrl.h"
#include "runtime/object/Reflection.h"

namespace vrl {

PELORIN_VALUE_FIELD(CustomParameterSetProperty, _name, "pelorin::String", 1);
PELORIN_OBJECT_ARRAY_FIELD(CustomParameterSetProperty, _customParameterVector, "vrl::CustomParameter", 1);
PELORIN_DEFINE_CLASS(CustomParameterSetProperty, Libvrl, pelorin::CONCRETE);

}  // namespace vrl
