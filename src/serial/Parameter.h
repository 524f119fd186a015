// _sSerial::_sVariant and _sSerial::_sParameter: the named, typed user
// parameters that render states and bones carry in their "userParameter"
// lists. Plain value types with stream forms of their own, not reflected
// classes.
#pragma once

#include <cstdint>

#include "runtime/object/ArrayField.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/String.h"
#include "src/serial/Math.h"

namespace _sSerial {

// A float, an integer or a colour; the type says which member is meant, and
// all three are always there.
class _sVariant {
public:
    enum : uint32_t { TYPE_F32 = 0, TYPE_S32 = 1, TYPE_COLOR = 2 };

    // An integer 0.
    _sVariant() { setS32(0); }
    explicit _sVariant(float value) { setF32(value); }
    explicit _sVariant(int32_t value) { setS32(value); }
    explicit _sVariant(const _sVector4d& value) { setColor(value); }
    ~_sVariant() { clear(); }

    // Zeroes the three values; the type stays.
    void clear() {
        f32 = 0.0f;
        s32 = 0;
        color = _sVector4d::zero;
    }
    // Each setter zeroes the other two values.
    void setF32(float value) {
        clear();
        type = TYPE_F32;
        f32 = value;
    }
    void setS32(int32_t value) {
        clear();
        type = TYPE_S32;
        s32 = value;
    }
    void setColor(const _sVector4d& value) {
        clear();
        type = TYPE_COLOR;
        color = value;
    }
    float getF32() const { return f32; }
    int32_t getS32() const { return s32; }
    const _sVector4d& getColor() const { return color; }

    // Other type words may be stored; they mean nothing.
    void setVariantType(uint32_t value) { type = value; }
    uint32_t getVariantType() const { return type; }

    // One value alone: the type and the other values stay.
    void setInternalValueF32(float value) { f32 = value; }
    void setInternalValueS32(int32_t value) { s32 = value; }
    void setInternalValueColor(const _sVector4d& value) { color = value; }
    float getInternalValueF32() const { return f32; }
    int32_t getInternalValueS32() const { return s32; }
    _sVector4d getInternalValueColor() const { return color; }

private:
    uint32_t type = TYPE_S32;
    float f32 = 0.0f;
    int32_t s32 = 0;
    _sVector4d color;
};

// Type (u32), integer (s32), float, colour (four floats): 28 bytes. Files keep
// this order, not the members'.
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVariant& v);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVariant& v);

class _sParameter {
public:
    // Null gives the empty name.
    void setName(const char* text) { name.set(text); }
    // Null when the name holds no characters.
    const char* getName() const;
    void setValue(const _sVariant& v) { value = v; }
    _sVariant& getValue() { return value; }
    const _sVariant& getValue() const { return value; }
    // A tag for the program's own use; files do not keep it.
    void setUserID(uint32_t id) { userID = id; }
    uint32_t getUserID() const { return userID; }

    pelorin::String name;
    _sVariant value;
    uint32_t userID = 0;
};

// The name as a String, then the value; the user id is neither written nor
// read.
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sParameter& p);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sParameter& p);

}  // namespace _sSerial

// A stored parameter takes at least a 16-bit name count and its 28-byte value.
template <>
struct pelorin::ArrayElementTraits<_sSerial::_sParameter> {
    static constexpr int minStreamSize = 2 + 28;
};
extern template class pelorin::ArrayField<_sSerial::_sParameter>;
