// Animators tie one animated element to one engine object and write its
// value at a frame into it. vrl::TransformAnimator sets a scene node's local
// matrix from a node property and offers the blend steps that mix its pose
// into a running one; vrl::CameraAnimator sets a camera's eye, target, up,
// direction and field of view from a camera property. Both are made and
// deleted by vrl::Animation; neither owns what it points at.
#pragma once

#include "anim/Environment.h"
#include "anim/SceneElementProperty.h"
#include "src/scene/Node.h"
#include "src/scene/Model.h"
#include "src/serial/Math.h"

namespace vrl {

class Animator {
public:
    virtual void update(float frame) = 0;
    // The element has curves.
    virtual bool hasAnim() const = 0;
    virtual ~Animator() = default;
};

class TransformAnimator : public Animator {
public:
    // A half turn about y: mirrored nodes without a parent turn round.
    static constexpr _sSerial::_sQuaternion rot180{0.0f, 1.0f, 0.0f, 0.0f};

    TransformAnimator(SceneNodeProperty* property, _sSceneNode* node)
        : _pSceneNodeProperty(property), _pSceneNode(node) {}

    // Unmirrored, without a filter.
    void update(float frame) override;
    // Evaluates at the frame (translation with the filter's offset of the
    // node when given) and sets the local matrix.
    void update(float frame, bool mirror, const SkeletonFilter* filter);
    // Local matrix: scale first, then the rotation (not normalised), then
    // the translation. The mirror flag has no effect here.
    void update(const _sSerial::_sVector3d& translation, const _sSerial::_sQuaternion& rotation,
                const _sSerial::_sVector3d& scale, bool mirror);

    // The node's rotation at the frame: mirrored, turned round when
    // mirrored without a parent, then w made non-negative.
    void calcQuaternion(_sSerial::_sQuaternion& out, float frame, bool mirror) const;
    // The property's translation at the frame, with the filter's offset of
    // the node when given.
    void calcTranslation(_sSerial::_sVector3d& out, float frame, bool mirror, const SkeletonFilter* filter) const;

    // Blend steps: pull a running value toward this animator's value at the
    // frame by rate (0 keeps it, 1 takes this one's; not clamped).
    void calcTranslation(_sSerial::_sVector3d& running, float frame, float rate, bool mirror,
                         const SkeletonFilter* filter) const;
    void calcQuaternion(_sSerial::_sQuaternion& running, float frame, float rate, bool mirror) const;
    void calcScale(_sSerial::_sVector3d& running, float frame, float rate) const;

    bool hasAnim() const override { return _pSceneNodeProperty->_bHasAnim; }

    SceneNodeProperty* _pSceneNodeProperty;
    _sSceneNode* _pSceneNode;
};

class CameraAnimator : public Animator {
public:
    CameraAnimator(CameraProperty* property, _sCamera* camera) : _pCameraProperty(property), _pCamera(camera) {}

    // Eye, target, up and direction, the field of view (radians) with the
    // camera's own aspect, near and far, then the view matrix. Never
    // mirrored. Where eye and target meet the direction stays as it was.
    void update(float frame) override;
    bool hasAnim() const override { return _pCameraProperty->_bHasAnim; }

    CameraProperty* _pCameraProperty;
    _sCamera* _pCamera;
};

}  // namespace vrl
