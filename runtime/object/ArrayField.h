// Value-array fields: the kind pelorin::ArrayFieldAbstract and the template
// pelorin::ArrayField<T> over a pelorin::Vector<T> member.
#pragma once

#include <cstdint>

#include "runtime/object/FieldObject.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/String.h"
#include "runtime/object/Vector.h"

namespace pelorin {

class ArrayFieldAbstract : public FieldObject {
    PELORIN_CLASS(pelorin, ArrayFieldAbstract, FieldObject)

public:
    // FieldObject's, then no argument type name.
    void postCreate() override;
    // Frees the argument type name, then FieldObject's.
    void preDestroy() override;

    int getStorageSize() const override { return 0; }

    // The in-memory size of one element; no file depends on it.
    virtual int getPrimitiveSize() const = 0;
    virtual int getArraySize(const Object* holder) const = 0;
    // Discards the old elements and gives count default elements.
    virtual void setArraySize(Object* holder, int count) const = 0;
    // False when the index is outside the array or the operator has
    // recorded an error.
    virtual bool dumpByIndex(const Object* holder, int index, PrimitiveOperator& out) const = 0;
    virtual bool restoreByIndex(Object* holder, int index, PrimitiveOperator& in) const = 0;

    // The element type's name, kept without namespace like the type name.
    void setArgTypeName(const char* name);
    const char* getArgTypeName() const { return _argTypeName; }

private:
    char* _argTypeName = nullptr;
};

template <class T>
class ArrayField : public ArrayFieldAbstract {
public:
    // The index must be inside the array.
    virtual const T& getByIndex(const Object* holder, int index) const = 0;
    // Ignored for an index outside the array.
    virtual void setByIndex(Object* holder, int index, const T& value) const = 0;

    int getPrimitiveSize() const override { return static_cast<int>(sizeof(T)); }

    bool dumpByIndex(const Object* holder, int index, PrimitiveOperator& out) const override {
        if (index < 0 || index >= getArraySize(holder)) return false;
        out << getByIndex(holder, index);
        return !out.failed();
    }

    bool restoreByIndex(Object* holder, int index, PrimitiveOperator& in) const override {
        if (index < 0 || index >= getArraySize(holder)) return false;
        T value{};
        in >> value;
        setByIndex(holder, index, value);
        return !in.failed();
    }

protected:
    ArrayField() = default;
};

extern template class ArrayField<uint8_t>;
extern template class ArrayField<int16_t>;
extern template class ArrayField<uint16_t>;
extern template class ArrayField<int32_t>;
extern template class ArrayField<uint32_t>;
extern template class ArrayField<float>;
extern template class ArrayField<String>;

}  // namespace pelorin
