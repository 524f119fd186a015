// Value fields: the kind pelorin::PrimitiveFieldAbstract, the template
// pelorin::PrimitiveField<T> and the traits that give each value type its
// storage size and type names.
#pragma once

#include <cstdint>
#include <type_traits>

#include "runtime/object/FieldObject.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/String.h"
#include "runtime/platform/Arena.h"

namespace pelorin {

class PrimitiveFieldAbstract : public FieldObject {
    PELORIN_CLASS(pelorin, PrimitiveFieldAbstract, FieldObject)

public:
    // True when the operator has recorded no error.
    virtual bool dump(const Object* holder, PrimitiveOperator& out) const = 0;
    virtual bool restore(Object* holder, PrimitiveOperator& in) const = 0;
};

// What a value type stores in a chunk file: storageSize, the bytes of one
// value (written into every file's schema, so a constant, never a sizeof),
// and typeNames, the type names a field of that type may give (compared
// without namespace). A library that stores a value type of its own
// specialises this in its own code, next to the type's stream operators
// (operator<< and operator>> on PrimitiveOperator):
//
//     template <> struct pelorin::PrimitiveTraits<_sSerial::_sColor8> {
//         static constexpr int storageSize = 4;
//         static constexpr const char* typeNames[] = {"_sColor8"};
//     };
//
// The primary template marks a type without traits.
template <class T>
struct PrimitiveTraits {
    static constexpr int storageSize = -1;
};

template <>
struct PrimitiveTraits<bool> {
    static constexpr int storageSize = 1;
    static constexpr const char* typeNames[] = {"bool"};
};
template <>
struct PrimitiveTraits<uint8_t> {
    static constexpr int storageSize = 1;
    static constexpr const char* typeNames[] = {"u8"};
};
template <>
struct PrimitiveTraits<int8_t> {
    static constexpr int storageSize = 1;
    static constexpr const char* typeNames[] = {"s8"};
};
template <>
struct PrimitiveTraits<int16_t> {
    static constexpr int storageSize = 2;
    static constexpr const char* typeNames[] = {"s16"};
};
template <>
struct PrimitiveTraits<uint16_t> {
    static constexpr int storageSize = 2;
    static constexpr const char* typeNames[] = {"u16", "unsigned short"};
};
// The 32-bit "long" fields of the files are int32_t too.
template <>
struct PrimitiveTraits<int32_t> {
    static constexpr int storageSize = 4;
    static constexpr const char* typeNames[] = {"int", "s32"};
};
template <>
struct PrimitiveTraits<uint32_t> {
    static constexpr int storageSize = 4;
    static constexpr const char* typeNames[] = {"u32"};
};
template <>
struct PrimitiveTraits<float> {
    static constexpr int storageSize = 4;
    static constexpr const char* typeNames[] = {"f32"};
};
template <>
struct PrimitiveTraits<String> {
    static constexpr int storageSize = 0;
    static constexpr const char* typeNames[] = {"String"};
};

// The text after the last ':'.
constexpr const char* unqualifiedName(const char* name) {
    const char* last = name;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == ':') last = p + 1;
    return last;
}

constexpr bool sameUnqualifiedName(const char* a, const char* b) {
    a = unqualifiedName(a);
    b = unqualifiedName(b);
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// Whether a field of value type T may carry the type name; any name goes for
// a type without traits.
template <class T>
constexpr bool acceptsTypeName(const char* name) {
    if constexpr (PrimitiveTraits<T>::storageSize < 0) {
        return true;
    } else {
        for (const char* known : PrimitiveTraits<T>::typeNames)
            if (sameUnqualifiedName(known, name)) return true;
        return false;
    }
}

template <class T>
class PrimitiveField : public PrimitiveFieldAbstract {
    static_assert(PrimitiveTraits<T>::storageSize >= 0,
                  "a value field's type needs a pelorin::PrimitiveTraits specialisation");

public:
    virtual const T& get(const Object* holder) const = 0;
    virtual void set(Object* holder, const T& value) const = 0;

    int getStorageSize() const override { return PrimitiveTraits<T>::storageSize; }

    bool dump(const Object* holder, PrimitiveOperator& out) const override {
        out << get(holder);
        return !out.failed();
    }

    // The value read is stored also when the read failed.
    bool restore(Object* holder, PrimitiveOperator& in) const override {
        if constexpr (std::is_same_v<T, String>) {
            // A text is read into storage kept per thread, so that loading a
            // file does not allocate a temporary for every text field; every
            // read overwrites it whole, a failed one with the empty text.
            // Its storage outlives any one file, so it never comes from the
            // arena a file's objects are being built in.
            thread_local String value;
            kiv::Arena* arena = kiv::Arena::makeCurrent(nullptr);
            in >> value;
            kiv::Arena::makeCurrent(arena);
            set(holder, value);
        } else {
            T value{};
            in >> value;
            set(holder, value);
        }
        return !in.failed();
    }

protected:
    PrimitiveField() = default;
};

extern template class PrimitiveField<bool>;
extern template class PrimitiveField<uint8_t>;
extern template class PrimitiveField<int8_t>;
extern template class PrimitiveField<int16_t>;
extern template class PrimitiveField<uint16_t>;
extern template class PrimitiveField<int32_t>;
extern template class PrimitiveField<uint32_t>;
extern template class PrimitiveField<float>;
extern template class PrimitiveField<String>;

}  // namespace pelorin
