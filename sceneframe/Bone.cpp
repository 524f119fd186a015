/*
 * Builds a bone's render record from a shape header, creating one Shape for each of its entries
 * and copying its bounding sphere. Without a header the bone has no shapes and a zero sphere.
 */
#include "sceneframe/Bone.h"

#include "src/serial/ShapeHeader.h"

namespace KScene {

Bone::Bone(const _sSerial::_sShapeHeader* header, unsigned int flags, Scene* scene, float bias,
           const DeformableParam* param)
    : flags_(flags), bias_(bias), param_(param != nullptr ? *param : DeformableParam()) {
    if (header != nullptr) {
        const bool blend = (header->flag & _sSerial::_sShapeHeader::kFLAG_VERTEX_BLEND) != 0;
        if (header->shape.count > 0) {
            shapeCount_ = header->shape.count;
            shapes_ = std::make_unique<Shape[]>(static_cast<size_t>(shapeCount_));
            // Each shape receives the address of the bone's own param_, which stays put because a
            // Bone cannot be copied.
            for (int i = 0; i < shapeCount_; ++i) shapes_[i].init(header->shape.data[i], flags, scene, blend, &param_);
        }
        sphere_[0] = header->BSphere.x;
        sphere_[1] = header->BSphere.y;
        sphere_[2] = header->BSphere.z;
        sphere_[3] = header->BSphere.w;
    }
}

}  // namespace KScene
