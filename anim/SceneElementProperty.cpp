#include "anim/SceneElementProperty.h"

#include "anim/Libvrl.h"
#include "runtime/object/Reflection.h"

namespace vrl {

PELORIN_VALUE_FIELD(SceneElementProperty, _name, "pelorin::String", 1);
PELORIN_VALUE_FIELD(SceneElementProperty, _bHasAnim, "bool", 1, false);
PELORIN_OBJECT_ARRAY_FIELD(SceneElementProperty, _curveVector, "AnimCurve", 1);
PELORIN_DEFINE_CLASS(SceneElementProperty, Libvrl, pelorin::CONCRETE);

// The vector defaults files do not define are zero.
PELORIN_VALUE_FIELD(SceneNodeProperty, _translation, "_sVector3d", 1);
PELORIN_VALUE_FIELD(SceneNodeProperty, _scale, "_sVector3d", 1);
PELORIN_VALUE_FIELD(SceneNodeProperty, _quaternion, "_sQuaternion", 1);
PELORIN_DEFINE_CLASS(SceneNodeProperty, Libvrl, pelorin::CONCRETE);

PELORIN_VALUE_FIELD(CameraProperty, _position, "_sVector3d", 1);
PELORIN_VALUE_FIELD(CameraProperty, _upVector, "_sVector3d", 1);
PELORIN_VALUE_FIELD(CameraProperty, _target, "_sVector3d", 1);
PELORIN_VALUE_FIELD(CameraProperty, _fovY, "f32", 1, 0.0f);
PELORIN_DEFINE_CLASS(CameraProperty, Libvrl, pelorin::CONCRETE);

PELORIN_VALUE_FIELD(CustomParameter, _defaultValue, "f32", 1, 0.0f);
PELORIN_DEFINE_CLASS(CustomParameter, Libvrl, pelorin::CONCRETE);

const char* SceneElementProperty::getName() const {
    const char* text = _name.getSize() > 0 ? _name.getPtr(0) : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace vrl
