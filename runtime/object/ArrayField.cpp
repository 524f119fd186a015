/*
 * Keeps the argument type name of a value-array field from creation to destruction and writes
 * arrays as a count followed by the elements. The explicit instantiations at the end supply the
 * code that the header's extern template declarations suppress in other units.
 */
#include "runtime/object/ArrayField.h"

#include "runtime/object/Libpelorin.h"
#include "runtime/object/Reflection.h"

namespace pelorin {

void ArrayFieldAbstract::postCreate() {
    FieldObject::postCreate();
    _argTypeName = nullptr;
}

void ArrayFieldAbstract::preDestroy() {
    kiv::Platform::free(_argTypeName);
    _argTypeName = nullptr;
    FieldObject::preDestroy();
}

// The old name is freed before the new one is copied, so name must not point into the string
// getArgTypeName returns.
void ArrayFieldAbstract::setArgTypeName(const char* name) {
    kiv::Platform::free(_argTypeName);
    _argTypeName = copyUnqualified(name);
}

bool ArrayFieldAbstract::dumpArray(const Object* holder, PrimitiveOperator& out) const {
    const int count = getArraySize(holder);
    out << count;
    for (int i = 0; i < count; ++i) dumpByIndex(holder, i, out);
    return !out.failed();
}

PELORIN_DEFINE_CLASS(ArrayFieldAbstract, Libpelorin, ABSTRACT);

template class ArrayField<uint8_t>;
template class ArrayField<int16_t>;
template class ArrayField<uint16_t>;
template class ArrayField<int32_t>;
template class ArrayField<uint32_t>;
template class ArrayField<float>;
template class ArrayField<String>;

}  // namespace pelorin
