/*
 * Defines the abstract value field's class and compiles PrimitiveField once for the common value
 * types.
 */
#include "runtime/object/PrimitiveField.h"

#include "runtime/object/Libpelorin.h"
#include "runtime/object/Reflection.h"

namespace pelorin {

PELORIN_DEFINE_CLASS(PrimitiveFieldAbstract, Libpelorin, ABSTRACT);

// These match the header's extern template declarations; dropping one here leaves its users
// without a definition to link.
template class PrimitiveField<bool>;
template class PrimitiveField<uint8_t>;
template class PrimitiveField<int8_t>;
template class PrimitiveField<int16_t>;
template class PrimitiveField<uint16_t>;
template class PrimitiveField<int32_t>;
template class PrimitiveField<uint32_t>;
template class PrimitiveField<float>;
template class PrimitiveField<String>;

}  // namespace pelorin
