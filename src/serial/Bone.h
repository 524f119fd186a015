// _sSerial::_sBone: one node of a skeleton: its transforms, its place in the
// hierarchy, its slot in the vertex-blend palette, the shape header hung on
// it and named user parameters. Values are kept as the file gives them.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/String.h"
#include "runtime/object/Vector.h"
#include "src/serial/Math.h"
#include "src/serial/Parameter.h"
#include "src/serial/Resource.h"

namespace _sSerial {

class _sShapeHeader;

class _sBone : public _sResource {
    PELORIN_CLASS(_sSerial, _sBone, _sResource, shapeHeader, parentName, vertexBlendTarget, mtxLocal, mtxDefault,
                  parentIndex, blendIndex, shapeHeaderIndex, parent, child, sibling, userParameter, scale, quaternion,
                  translation)

public:
    pelorin::String parentName;
    bool vertexBlendTarget;
    // None of the four links is held; required in files: shapeHeader.
    _sShapeHeader* shapeHeader;
    // Position of the parent in the skeleton's list, -1 for a root.
    int32_t parentIndex;
    // Slot in the vertex-blend palette, -1 for none.
    int32_t blendIndex;
    int32_t shapeHeaderIndex;
    _sBone* parent;
    _sBone* child;
    _sBone* sibling;
    _sMatrix34 mtxLocal;
    _sMatrix34 mtxDefault;
    _sVector3d scale;
    _sQuaternion quaternion;
    _sVector3d translation;
    pelorin::Vector<_sParameter> userParameter;
};

}  // namespace _sSerial
