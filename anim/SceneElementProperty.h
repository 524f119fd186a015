// The animated elements of an animation database: scene nodes, cameras and
// custom parameters. Each carries a name, whether it is animated, and one
// curve per channel (an entry may be null: that channel keeps the default).
//
// Channels: a node's 0-2 translation x, y, z, 3-6 rotation quaternion x, y,
// z, w, 7-9 scale x, y, z; a camera's 0-2 position, 3-5 up vector, 6-8
// target, 9 vertical field of view; a parameter's 0 its value. A channel
// past the end of the curve vector, or whose curve has no keys or samples,
// counts as null.
//
// Mirrored evaluation (left and right swapped) reflects a pose through the
// plane z = 0: translation z, rotation z and w negate; scale never does.
#pragma once

#include <cstdint>

#include "anim/AnimCurve.h"
#include "anim/Environment.h"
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
    // The curve of a channel, or null (see above).
    const AnimCurve* getCurve(int32_t channel) const;
    // The channel's value at the frame, or fallback for a null channel.
    float calcChannel(int32_t channel, float frame, float fallback) const {
        const AnimCurve* c = getCurve(channel);
        return c != nullptr ? c->calcValue(frame) : fallback;
    }
    // Three channels from first; without animation the fallback whole.
    _sSerial::_sVector3d calcVector(int32_t first, float frame, const _sSerial::_sVector3d& fallback) const;

    // The rotation from b (t = 0) to a (t = 1) on the shorter arc. With a
    // reference, where the results of the two arcs (toward a and toward -a)
    // lie far apart (their dot product squared below
    // Environment::_invSlerpEpsilon), the one nearer the reference.
    static void slerp(_sSerial::_sQuaternion& out, const _sSerial::_sQuaternion& a, const _sSerial::_sQuaternion& b,
                      float t, const _sSerial::_sQuaternion* reference);

    pelorin::String _name;
    bool _bHasAnim;
    // Held.
    pelorin::ObjectVector<AnimCurve, true> _curveVector;
};

class SceneNodeProperty : public SceneElementProperty {
    PELORIN_CLASS(vrl, SceneNodeProperty, SceneElementProperty, _translation, _scale, _quaternion)

public:
    static constexpr int kCURVE_NUMBER = 10;

    // The translation at the frame, z negated when mirrored.
    void calcTranslation(_sSerial::_sVector3d& out, float frame, bool mirror) const;
    // The same plus the filter's offset of the bone (its z negated too).
    void calcTranslation(_sSerial::_sVector3d& out, float frame, const SkeletonFilter* filter, unsigned long bone,
                         bool mirror) const;
    // Whole frames read the rotation channels; between them the rotations
    // of the two whole frames are interpolated on the shorter arc. Not
    // normalised.
    void calcQuaternion(_sSerial::_sQuaternion& out, float frame, bool mirror) const;
    void calcScale(_sSerial::_sVector3d& out, float frame) const;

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
