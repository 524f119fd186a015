/*
 * Registers the animated element classes and evaluates their curves at a frame. A channel lookup
 * falls back to the element's stored default where no usable curve exists, and the vector and
 * rotation methods are built on that lookup. Mirroring is applied to the evaluated values, before
 * any interpolation between rotations. The slerp with a reference serves blending, where it
 * chooses between the two arcs.
 */
#include "anim/SceneElementProperty.h"

#include <cmath>
#include <cstdint>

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
    // The size is tested first because an empty string may have no character to point at.
    const char* text = _name.getSize() > 0 ? _name.getPtr(0) : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace vrl

namespace vrl {

using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;

namespace {

constexpr int32_t kTRANSLATION = 0, kROTATION = 3, kSCALE = 7;

// A component without a curve takes its default alone, so animated and default components can mix
// in one rotation.
_sQuaternion rotationAt(const SceneNodeProperty& p, float frame) {
    const _sQuaternion& d = p._quaternion;
    return {p.calcChannel(kROTATION, frame, d.x), p.calcChannel(kROTATION + 1, frame, d.y),
            p.calcChannel(kROTATION + 2, frame, d.z), p.calcChannel(kROTATION + 3, frame, d.w)};
}

// Reflection through z = 0 turns the axis (x, y, z) into (x, y, -z) and reverses the angle. That
// gives (-x, -y, z, w), which is the same rotation as (x, y, -z, -w).
void mirrorRotation(_sQuaternion& q) {
    q.z = -q.z;
    q.w = -q.w;
}

float dot(const _sQuaternion& a, const _sQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// ka * a + kb * b.
_sQuaternion mix(float ka, const _sQuaternion& a, float kb, const _sQuaternion& b) {
    return {ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z, ka * a.w + kb * b.w};
}

}  // namespace

_sVector3d SceneElementProperty::calcVector(int32_t first, float frame, const _sVector3d& fallback) const {
    if (!_bHasAnim) return fallback;
    return {calcChannel(first, frame, fallback.x), calcChannel(first + 1, frame, fallback.y),
            calcChannel(first + 2, frame, fallback.z)};
}

const AnimCurve* SceneElementProperty::getCurve(int32_t channel) const {
    if (channel < 0 || channel >= _curveVector.count) return nullptr;
    const AnimCurve* c = _curveVector.data[channel];
    // A curve without keys counts as absent, so callers use their fallback instead of evaluating
    // it.
    return c != nullptr && !c->isEmpty() ? c : nullptr;
}

void SceneElementProperty::slerp(_sQuaternion& out, const _sQuaternion& a, const _sQuaternion& b, float t,
                                 const _sQuaternion* reference) {
    const float epsilon = _sQuaternion::fEpsilon;
    // Close to either end the end itself is returned, and no arc has to be chosen.
    if (t < epsilon) {
        out = b;
        return;
    }
    if (t > 1.0f - epsilon) {
        out = a;
        return;
    }
    if (reference == nullptr) {
        out.setSlerp(a, b, t);
        return;
    }
    const float c = dot(a, b);
    _sQuaternion toward, away;
    // Near c = 1 or -1 the sine is almost 0 and cannot be divided by, so a linear mix stands in.
    // The test also catches a c rounded just past 1 or -1, for which acos has no result.
    if (1.0f - c < epsilon || 1.0f + c <= epsilon) {
        toward = mix(1.0f - t, b, t, a);
        away = mix(1.0f - t, b, -t, a);
    } else {
        const float theta = std::acos(c);
        const float sinTheta = std::sin(theta);
        toward = mix(std::sin((1.0f - t) * theta) / sinTheta, b, std::sin(t * theta) / sinTheta, a);
        // The other arc runs from b to -a, the same rotation as a, and its angle is pi - theta.
        const float thetaAway = std::acos(-c);
        const float sinAway = std::sin(thetaAway);
        away = mix(std::sin((1.0f - t) * thetaAway) / sinAway, b, -(std::sin(t * thetaAway) / sinAway), a);
    }
    // On exact arcs the results lie t * theta and t * (pi - theta) from b on opposite sides, so
    // they are t * pi apart. At t = 0.25 the squared dot product is 0.5; at t = 0.5 it is 0 and
    // the reference decides for any positive epsilon.
    const float apart = dot(toward, away);
    if (apart * apart >= Environment::_invSlerpEpsilon) {
        out = c > 0.0f ? toward : away;
        return;
    }
    const float nearToward = dot(toward, *reference), nearAway = dot(away, *reference);
    // The products are squared because a quaternion and its negative are equally near the
    // reference.
    out = nearToward * nearToward > nearAway * nearAway ? toward : away;
}

void SceneNodeProperty::calcTranslation(_sVector3d& out, float frame, bool mirror) const {
    out = calcVector(kTRANSLATION, frame, _translation);
    if (mirror) out.z = -out.z;
}

void SceneNodeProperty::calcTranslation(_sVector3d& out, float frame, const SkeletonFilter* filter,
                                        unsigned long bone, bool mirror) const {
    calcTranslation(out, frame, mirror);
    if (filter == nullptr) return;
    // A plain cast could wrap a large id round to a valid bone. The clamped value is never below
    // the table's size, so it gets a zero offset.
    _sVector3d offset = filter->getOffset(bone > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bone));
    if (mirror) offset.z = -offset.z;
    out = out + offset;
}

void SceneNodeProperty::calcScale(_sVector3d& out, float frame) const {
    out = calcVector(kSCALE, frame, _scale);
}

void SceneNodeProperty::calcQuaternion(_sQuaternion& out, float frame, bool mirror) const {
    if (!_bHasAnim) {
        out = _quaternion;
    } else {
        const float whole = std::trunc(frame);
        if (frame == whole) {
            out = rotationAt(*this, frame);
        } else {
            // Rotations are keyed at whole frames only.
            _sQuaternion start = rotationAt(*this, whole);
            // Frame 2.25 reads the rotations at 2 and 3 and goes a quarter of the way from the
            // first to the second.
            _sQuaternion end = rotationAt(*this, std::trunc(frame + 1.0f));
            if (mirror) {
                mirrorRotation(start);
                mirrorRotation(end);
            }
            out.setSlerp(end, start, frame - whole);
            // Both ends are mirrored already; going on to the last line would mirror the result a
            // second time.
            return;
        }
    }
    if (mirror) mirrorRotation(out);
}

}  // namespace vrl
