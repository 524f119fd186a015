#include "sceneframe/Bone.h"

#include "src/serial/ShapeHeader.h"

namespace KScene {

Bone::Bone(const _sSerial::_sShapeHeader* header, unsigned int flags, Scene*, float bias,
           const DeformableParam* param)
    : flags_(flags), bias_(bias), param_(param != nullptr ? *param : DeformableParam()) {
    if (header != nullptr) {
        sphere_[0] = header->BSphere.x;
        sphere_[1] = header->BSphere.y;
        sphere_[2] = header->BSphere.z;
        sphere_[3] = header->BSphere.w;
    }
}

}  // namespace KScene
