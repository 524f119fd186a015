/*
 * Describes the camera resource to the object system through macros: the library with its name and
 * version, then each field with its type name, then the concrete class. The fields follow the
 * order of the PELORIN_CLASS list, not that of the member declarations.
 */
#include "effect/draw/VelkoraCameraResource.h"

#include "runtime/object/Reflection.h"

namespace velkora_kiv {

const char* Libvelkora_kiv::getLibraryName() const { return "velkora_kiv"; }
int Libvelkora_kiv::getVersion() const { return 1002; }
// One unsigned compare covers both ends: 999 gives -1, which becomes a huge unsigned value and
// fails like 1003.
bool Libvelkora_kiv::testVersion(int version) const { return static_cast<unsigned>(version - 1000) <= 2; }
PELORIN_DEFINE_LIBRARY(Libvelkora_kiv);

PELORIN_VALUE_FIELD(VelkoraCameraResource, _cameraID, "pelorin::u8", 1, 0);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _position, "_sVector3d", 1);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _target, "_sVector3d", 1);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _upVector, "_sVector3d", 1);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _fFovY, "f32", 1, 0.0f);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _fAspect, "f32", 1, 0.0f);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _fNear, "f32", 1, 1.0f);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _fFar, "f32", 1, 1000.0f);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _width, "u32", 1, 0u);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _height, "u32", 1, 0u);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _bPerspective, "bool", 1, true);
PELORIN_DEFINE_CLASS(VelkoraCameraResource, Libvelkora_kiv, pelorin::CONCRETE);

}  // namespace velkora_kiv
