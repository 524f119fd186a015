/*
 * Registers the bone's members and their default values with the object system's reflection, and
 * defines its class as a concrete one of the serial library.
 */
#include "src/serial/Bone.h"

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"
#include "src/serial/ShapeHeader.h"

namespace _sSerial {

PELORIN_OBJECT_FIELD(_sBone, shapeHeader, pelorin::WEAK, 1);
PELORIN_VALUE_FIELD(_sBone, parentName, "pelorin::String", 0);
PELORIN_VALUE_FIELD(_sBone, vertexBlendTarget, "bool", 0, false);
PELORIN_VALUE_FIELD(_sBone, mtxLocal, "_sMatrix34", 0, _sMatrix34::unit);
PELORIN_VALUE_FIELD(_sBone, mtxDefault, "_sMatrix34", 0, _sMatrix34::unit);
// 0 is a real position in the skeleton's list, so a root bone has to carry an explicit -1.
PELORIN_VALUE_FIELD(_sBone, parentIndex, "s32", 0, 0);
PELORIN_VALUE_FIELD(_sBone, blendIndex, "s32", 0, 0);
PELORIN_VALUE_FIELD(_sBone, shapeHeaderIndex, "s32", 0, 0);
PELORIN_OBJECT_FIELD(_sBone, parent, pelorin::WEAK, 0);
PELORIN_OBJECT_FIELD(_sBone, child, pelorin::WEAK, 0);
PELORIN_OBJECT_FIELD(_sBone, sibling, pelorin::WEAK, 0);
PELORIN_ARRAY_FIELD(_sBone, userParameter, "_sParameter", 0);
PELORIN_VALUE_FIELD(_sBone, scale, "_sVector3d", 0, 1.0f, 1.0f, 1.0f);
// No rotation; with the scale of 1 above and the zero translation below it makes an identity
// transform.
PELORIN_VALUE_FIELD(_sBone, quaternion, "_sQuaternion", 0, 0.0f, 0.0f, 0.0f, 1.0f);
PELORIN_VALUE_FIELD(_sBone, translation, "_sVector3d", 0, 0.0f, 0.0f, 0.0f);
PELORIN_DEFINE_CLASS(_sBone, Lib_sSerial, pelorin::CONCRETE);

}  // namespace _sSerial
