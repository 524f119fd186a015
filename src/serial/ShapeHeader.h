// _sSerial::_sShapeHeader: one drawable object of a scene file, its shapes
// (opaque ones first, then the translucent ones), bounding volumes and flags.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/ObjectVector.h"
#include "src/serial/Math.h"
#include "src/serial/Resource.h"
#include "src/serial/Shape.h"

namespace _sSerial {

class _sShapeHeader : public _sResource {
    PELORIN_CLASS(_sSerial, _sShapeHeader, _sResource, flag, shape, BSphere, BBoxCenter, BBoxSize)

public:
    // flag: vertex-blended model node (for a bone that carries the header),
    // no fog, screen-space object.
    static constexpr uint32_t kFLAG_VERTEX_BLEND = 0x1;
    static constexpr uint32_t kFLAG_FOG_OFF = 0x100;
    static constexpr uint32_t kFLAG_SCREEN = 0x200;

    // Counts the opaque and the translucent shapes; always true.
    bool initialize();
    // n new shapes in place of the old ones, all counted opaque.
    void createShape(uint32_t n);

    uint16_t getOpaqueShapeNumber() const { return opaqueShapeNumber; }
    uint16_t getTranslucentShapeNumber() const { return translucentShapeNumber; }

    uint32_t flag;
    // Held.
    pelorin::ObjectVector<_sShape, true> shape;
    // Centre x, y, z and radius w.
    _sVector4d BSphere;
    _sVector3d BBoxCenter;
    _sVector3d BBoxSize;

protected:
    // Shapes whose state's fillType is not 2, and those whose is.
    uint16_t opaqueShapeNumber = 0;
    uint16_t translucentShapeNumber = 0;
};

}  // namespace _sSerial
