#include "src/serial/ShapeHeader.h"

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"
#include "src/serial/State.h"

namespace _sSerial {

PELORIN_VALUE_FIELD(_sShapeHeader, flag, "u32", 0);
PELORIN_OBJECT_ARRAY_FIELD(_sShapeHeader, shape, "_sShape", 0);
PELORIN_VALUE_FIELD(_sShapeHeader, BSphere, "_sVector4d", 0);
PELORIN_VALUE_FIELD(_sShapeHeader, BBoxCenter, "_sVector3d", 0);
PELORIN_VALUE_FIELD(_sShapeHeader, BBoxSize, "_sVector3d", 0);
PELORIN_DEFINE_CLASS(_sShapeHeader, Lib_sSerial, pelorin::CONCRETE);

bool _sShapeHeader::initialize() {
    opaqueShapeNumber = 0;
    translucentShapeNumber = 0;
    // Every slot is counted, so the two groups still cover the list by
    // position; an empty slot or a shape without a state counts opaque.
    for (int32_t i = 0; i < shape.count; ++i) {
        const _sShape* s = shape.data[i];
        if (s != nullptr && s->state != nullptr && s->state->fillType == 2) {
            ++translucentShapeNumber;
        } else {
            ++opaqueShapeNumber;
        }
    }
    return true;
}

void _sShapeHeader::createShape(uint32_t n) {
    shape.setArraySize(n <= INT32_MAX ? static_cast<int32_t>(n) : 0);
    const pelorin::ClassObject* record = _sShape::__pClassObject;
    for (int32_t i = 0; i < shape.count; ++i) {
        // The creation reference passes to the list.
        if (pelorin::ClassObject::isRecord(record)) shape.data[i] = static_cast<_sShape*>(record->_create());
    }
    opaqueShapeNumber = static_cast<uint16_t>(shape.count);
}

}  // namespace _sSerial
