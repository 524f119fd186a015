/*
 * Streams variants and parameters by value, with reader and writer naming the same fields in the
 * same order, since nothing in the stream labels them.
 */
#include "src/serial/Parameter.h"

namespace _sSerial {

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVariant& v) {
    const uint32_t type = v.getVariantType();
    const int32_t s32 = v.getInternalValueS32();
    const float f32 = v.getInternalValueF32();
    return op << type << s32 << f32 << v.getColor();
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVariant& v) {
    uint32_t type = 0;
    int32_t s32 = 0;
    float f32 = 0.0f;
    _sVector4d color;
    op >> type >> s32 >> f32 >> color;
    // These setters each touch one member. setF32 and its like would clear the others, so a float
    // variant that also holds integer 7 would lose the 7.
    v.setVariantType(type);
    v.setInternalValueS32(s32);
    v.setInternalValueF32(f32);
    v.setInternalValueColor(color);
    return op;
}

const char* _sParameter::getName() const {
    const char* text = name.getPtr(0);
    // The || binds before the ?:, so either test gives null.
    return text == nullptr || text[0] == '\0' ? nullptr : text;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sParameter& p) {
    // A name read with a count of 0 (size 0) goes back with a count of 0.
    return op << p.name << p.value;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sParameter& p) {
    return op >> p.name >> p.value;
}

}  // namespace _sSerial

template class pelorin::ArrayField<_sSerial::_sParameter>;
