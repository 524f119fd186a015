/*
 * Registers the fields of the class with the reflection runtime, in the order the class
 * declaration lists them, and hands out the clip name as a C string that is never null.
 */
#include "anim/SceneProperty.h"

#include "anim/Libvrl.h"
#include "runtime/object/Reflection.h"

namespace vrl {

PELORIN_VALUE_FIELD(SceneProperty, _magicWord, "int", 1, kMAGIC_WORD);
PELORIN_VALUE_FIELD(SceneProperty, _frameNumber, "int", 1, 0);
PELORIN_VALUE_FIELD(SceneProperty, _bQuaternion, "bool", 1, true);
PELORIN_VALUE_FIELD(SceneProperty, _bIgnoreParentScale, "bool", 1, false);
PELORIN_VALUE_FIELD(SceneProperty, _cameraNumber, "int", 1, 0);
PELORIN_VALUE_FIELD(SceneProperty, _cameraAnimationNumber, "int", 1, 0);
PELORIN_VALUE_FIELD(SceneProperty, _sceneNodeNumber, "int", 1, 0);
PELORIN_VALUE_FIELD(SceneProperty, _transformAnimationNumber, "int", 1, 0);
PELORIN_VALUE_FIELD(SceneProperty, _customParameterSetNumber, "unsigned short", 1, 0);
PELORIN_VALUE_FIELD(SceneProperty, _animationName, "pelorin::String", 1);
PELORIN_DEFINE_CLASS(SceneProperty, Libvrl, pelorin::CONCRETE);

const char* SceneProperty::getAnimationName() const {
    // The size is checked first, so an empty name is never indexed; a null pointer from getPtr
    // also ends as "".
    const char* text = _animationName.getSize() > 0 ? _animationName.getPtr(0) : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace vrl
