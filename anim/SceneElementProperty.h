// The animated elements of an animation database: scene nodes, cameras and
// custom parameters. Each carries a name, whether it is animated, and one
// curve per channel (an entry may be null: that channel keeps the default).
//
// Channels: a node's 0-2 translation x, y, z, 3-6 rotation quaternion x, y,
// z, w, 7-9 scale x, y, z; a camera's 0-2 position, 3-5 up vector, 6-8
// target, 9 vertical field of view; a parameter's 0 its value.
#pragma once

#include <cstdint>

#include "anim/AnimCurve.h"
#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectVector.h"
#include "runtime/object/String.h"
#include "src/serial/Math.h"

namespace vrl {

class SceneElementProperty : public pelorin::Object {
    PELORIN_CLASS(vrl, SceneElementProperty, pelorin::Object, _name, _bHasAnim, _curveVector)

public:
    void preDestroy() override {}

    // The name as text; "" for a name stored without text.
    const char* getName() const;

    pelorin::String _name;
    bool _bHasAnim;
    // Held.
    pelorin::ObjectVector<AnimCurve, true> _curveVector;
};

class SceneNodeProperty : public SceneElementProperty {
    PELORIN_CLASS(vrl, SceneNodeProperty, SceneElementProperty, _translation, _scale, _quaternion)

public:
    static constexpr int kCURVE_NUMBER = 10;

    _sSerial::_sVector3d _translation;
    _sSerial::_sVector3d _scale;
    _sSerial::_sQuaternion _quaternion;
    // Among the database's node properties of the same name, how many come
    // before this one (modulo 256); set when the database is registered.
    uint8_t _sameNameIndex = 0;
};

class CameraProperty : public SceneElementProperty {
    PELORIN_CLASS(vrl, CameraProperty, SceneElementProperty, _position, _upVector, _target, _fovY)

public:
    static constexpr int kCURVE_NUMBER = 10;

    _sSerial::_sVector3d _position;
    _sSerial::_sVector3d _upVector;
    _sSerial::_sVector3d _target;
    float _fovY;
};

class CustomParameter : public SceneElementProperty {
    PELORIN_CLASS(vrl, CustomParameter, SceneElementProperty, _defaultValue)

public:
    static constexpr int kCURVE_NUMBER = 1;

    float _defaultValue;
};

}  // namespace vrl
