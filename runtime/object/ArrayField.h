// Value-array fields: the kind pelorin::ArrayFieldAbstract and the template
// pelorin::ArrayField<T> over a pelorin::Vector<T> member.
#pragma once

#include <cstdint>
#include <utility>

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

    // A stored array as readers of untrusted data take it: the signed 32-bit
    // count, then every element. False, with the operator's error set, for a
    // negative count, a count whose elements the rest of the data cannot
    // hold, storage that cannot be had, or an element that cannot be read;
    // none of these sizes the array beyond what the data can fill.
    // available: the bytes of the stored value, count included, when the
    // caller knows them (a chunk file's value length), else -1.
    virtual bool restoreArray(Object* holder, PrimitiveOperator& in, int64_t available) const = 0;
    // The count, then every element; false when the operator recorded an
    // error.
    bool dumpArray(const Object* holder, PrimitiveOperator& out) const;

    // The element type's name, kept without namespace like the type name.
    void setArgTypeName(const char* name);
    const char* getArgTypeName() const { return _argTypeName; }

private:
    char* _argTypeName = nullptr;
};

// The fewest bytes one element of T takes in a stream, so that a reader can
// refuse a count the data cannot hold before it sizes the array. Element
// types of a fixed stream size specialise it next to their stream operators.
template <class T>
struct ArrayElementTraits {
    static constexpr int minStreamSize = 1;
};
template <>
struct ArrayElementTraits<int16_t> {
    static constexpr int minStreamSize = 2;
};
template <>
struct ArrayElementTraits<uint16_t> {
    static constexpr int minStreamSize = 2;
};
template <>
struct ArrayElementTraits<int32_t> {
    static constexpr int minStreamSize = 4;
};
template <>
struct ArrayElementTraits<uint32_t> {
    static constexpr int minStreamSize = 4;
};
template <>
struct ArrayElementTraits<float> {
    static constexpr int minStreamSize = 4;
};
// The 16-bit length.
template <>
struct ArrayElementTraits<String> {
    static constexpr int minStreamSize = 2;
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

    bool restoreArray(Object* holder, PrimitiveOperator& in, int64_t available) const override {
        int count = 0;
        in >> count;
        if (in.failed()) return false;
        if (count < 0) return refuse(in);
        constexpr int64_t element = ArrayElementTraits<T>::minStreamSize;
        const Stream* source = in.getSource();
        int64_t limit = source != nullptr ? source->getRemainingSize() : -1;
        if (available >= 0) {
            // The count itself lies inside the value.
            const int64_t rest = available - 4;
            if (rest < 0) return refuse(in);
            if (limit < 0 || rest < limit) limit = rest;
        }
        if (limit >= 0 && static_cast<int64_t>(count) * element > limit) return refuse(in);
        if (limit < 0 && static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(T)) > kPieceBytes)
            return restoreGrowing(holder, count, in);
        setArraySize(holder, count);
        if (getArraySize(holder) != count) return refuse(in);
        for (int i = 0; i < count; ++i)
            if (!restoreByIndex(holder, i, in)) return false;
        return true;
    }

protected:
    ArrayField() = default;

private:
    // Above this much storage, a count from a source that cannot tell its
    // size is believed only as far as elements arrive, in storage that
    // starts at the second size and doubles.
    static constexpr int64_t kPieceBytes = 1 << 20;
    static constexpr int64_t kFirstPieceBytes = 1 << 16;

    static bool refuse(PrimitiveOperator& in) {
        in.setFailed();
        return false;
    }

    // Reads into storage that grows with what arrives, then sizes the array
    // once and fills it.
    bool restoreGrowing(Object* holder, int count, PrimitiveOperator& in) const {
        Vector<T> staged;
        int32_t got = 0;
        while (got < count) {
            if (got == staged.count) {
                int64_t grown = got == 0 ? kFirstPieceBytes / static_cast<int64_t>(sizeof(T)) : int64_t{got} * 2;
                if (grown < 1) grown = 1;
                if (grown > count) grown = count;
                Vector<T> bigger;
                if (!bigger.setArraySize(static_cast<int32_t>(grown))) return refuse(in);
                for (int32_t i = 0; i < got; ++i) bigger.data[i] = staged.data[i];
                std::swap(staged.count, bigger.count);
                std::swap(staged.data, bigger.data);
            }
            in >> staged.data[got];
            if (in.failed()) return false;
            ++got;
        }
        setArraySize(holder, count);
        if (getArraySize(holder) != count) return refuse(in);
        for (int32_t i = 0; i < count; ++i) setByIndex(holder, i, staged.data[i]);
        return true;
    }
};

extern template class ArrayField<uint8_t>;
extern template class ArrayField<int16_t>;
extern template class ArrayField<uint16_t>;
extern template class ArrayField<int32_t>;
extern template class ArrayField<uint32_t>;
extern template class ArrayField<float>;
extern template class ArrayField<String>;

}  // namespace pelorin
