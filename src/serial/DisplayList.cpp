#include "src/serial/DisplayList.h"

#include "runtime/object/Reflection.h"
#include "src/serial/Geometry.h"
#include "src/serial/SerialLibrary.h"

namespace _sSerial {

PELORIN_OBJECT_FIELD(_sDisplayList, geometry, pelorin::WEAK, 1);
PELORIN_OBJECT_ARRAY_FIELD(_sDisplayList, primitiveList, "_sPrimitiveList", 0);

// Every store of an element through the field record is traced on standard
// output, before and after.
class _sDisplayList::blendGeometryField final
    : public pelorin::ObjectArrayMember<_sDisplayList::blendGeometryField, _sDisplayList, _sGeometry, false,
                                        &_sDisplayList::blendGeometry> {
public:
    static constexpr const char* kArgTypeName = "_sGeometry";
    void setByIndex(pelorin::Object* holder, int index, pelorin::Object* value) const override {
        kiv::Platform::printf("<< %sField::setByIndex(%p) index=%d\n", "blendGeometry", static_cast<void*>(holder),
                              index);
        ObjectArrayMember::setByIndex(holder, index, value);
        kiv::Platform::printf(">> %sField::setByIndex(%p) index=%d\n", "blendGeometry", static_cast<void*>(holder),
                              index);
    }
    PELORIN_PP_FIELD_TAIL(_sDisplayList, blendGeometry, 0)
};

PELORIN_ARRAY_FIELD(_sDisplayList, index, "u16", 0);
PELORIN_OBJECT_FIELD(_sDisplayList, displayListRef, pelorin::WEAK, 0);
PELORIN_VALUE_FIELD(_sDisplayList, polygonNumber, "u32", 0);
PELORIN_DEFINE_CLASS(_sDisplayList, Lib_sSerial, pelorin::CONCRETE);

void _sDisplayList::postCreate() {
    indexCount = 0;
    indexCopy = nullptr;
    indexBufferName = 0;
}

void _sDisplayList::userCopy(const pelorin::Object* source) {
    const pelorin::ClassObject* record = source != nullptr ? source->getClassObject() : nullptr;
    displayListRef = record != nullptr && record->isSubClassOf(__pClassObject)
                         ? const_cast<_sDisplayList*>(static_cast<const _sDisplayList*>(source))
                         : nullptr;
    indexCount = 0;
    indexCopy = nullptr;
    indexBufferName = 0;
}

}  // namespace _sSerial
