// pelorin::Extensible: the object system's growable array.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "runtime/platform/Platform.h"

namespace pelorin {

// Elements [0, size) are constructed; [size, reserved) is raw storage. The
// storage is reserved N elements at its first growth, then doubles, and is
// never given back before destruction. Growth moves the elements by a raw
// reallocation, so T must stay valid when its bytes are moved (plain records,
// pointers and String all do).
//
// Copies are byte copies for trivially copyable T; any other T is copied
// element by element, so element types that own memory (String) never share
// a buffer between two arrays.
//
// The size-changing operations report with false that the storage could not
// grow (allocation failure, or more than 32 bits of bytes); the array is then
// unchanged.
template <typename T, uint32_t N = 64>
class Extensible {
    static_assert(N > 0, "the first reservation holds at least one element");

public:
    Extensible() = default;
    Extensible(const Extensible& other) { assignFrom(other); }
    Extensible& operator=(const Extensible& other) {
        if (this != &other) assignFrom(other);
        return *this;
    }
    virtual ~Extensible() {
        _destruct(0, size);
        kiv::Platform::free(data);
    }

    bool setSize(uint32_t n);
    bool setReserve(uint32_t n);
    uint32_t getSize() const { return size; }
    uint32_t getReserve() const { return reserved; }

    // Forgets the elements without destroying them: only for types that need
    // no destructor.
    void trunc()
        requires std::is_trivially_destructible_v<T>
    {
        size = 0;
    }

    // Null for an empty array; otherwise unchecked.
    const T* getPtr(uint32_t i) const { return size == 0 ? nullptr : data + i; }
    T* getPtr(uint32_t i) { return data + i; }
    const T& operator[](uint32_t i) const { return data[i]; }
    // Writing past the end grows the array to i + 1 elements.
    T& operator[](uint32_t i);

    bool copy(const T* p, uint32_t n);
    bool append(const T& x);
    bool append(const T* p, uint32_t n);

    void _construct(uint32_t from, uint32_t to);
    void _destruct(uint32_t from, uint32_t to);

protected:
    T* data = nullptr;
    uint32_t reserved = 0;
    uint32_t size = 0;

private:
    static constexpr uint32_t kMaxElements = UINT32_MAX / sizeof(T);

    static void copyElements(T* dest, const T* src, uint32_t n) {
        if (n == 0) return;
        if constexpr (std::is_trivially_copyable_v<T>) {
            kiv::Platform::fastMemCopy(dest, src, n * static_cast<uint32_t>(sizeof(T)));
        } else {
            for (uint32_t i = 0; i < n; ++i) dest[i] = src[i];
        }
    }

    // Index of p when it points at one of this array's live elements, else -1:
    // a source inside the array must be found again after a growth moved it.
    int64_t indexOf(const T* p) const {
        auto a = reinterpret_cast<uintptr_t>(p);
        auto b = reinterpret_cast<uintptr_t>(data);
        if (data == nullptr || a < b || a >= b + uintptr_t(size) * sizeof(T)) return -1;
        return static_cast<int64_t>((a - b) / sizeof(T));
    }

    bool growStorage(uint32_t elements) {
        void* p = kiv::Platform::realloc(data, elements * static_cast<uint32_t>(sizeof(T)));
        if (p == nullptr) return false;
        data = static_cast<T*>(p);
        reserved = elements;
        return true;
    }

    void assignFrom(const Extensible& other) {
        if (setSize(other.size)) copyElements(data, other.data, other.size);
    }
};

template <typename T, uint32_t N>
bool Extensible<T, N>::setSize(uint32_t n) {
    if (reserved < n) {
        if (n > kMaxElements) return false;
        uint64_t r = reserved < N ? N : reserved;
        while (r < n) r *= 2;
        if (r > kMaxElements) r = kMaxElements;
        if (!growStorage(static_cast<uint32_t>(r))) return false;
        _construct(size, n);
    } else if (n < size) {
        _destruct(n, size);
    } else {
        _construct(size, n);
    }
    size = n;
    return true;
}

template <typename T, uint32_t N>
bool Extensible<T, N>::setReserve(uint32_t n) {
    if (reserved >= n) return true;
    if (n > kMaxElements) return false;
    return growStorage(n);
}

template <typename T, uint32_t N>
T& Extensible<T, N>::operator[](uint32_t i) {
    if (i >= size && (i == UINT32_MAX || !setSize(i + 1)))
        kiv::Platform::diagnosis(kiv::FATAL, "Extensible : cannot grow to element %u\n", i);
    return data[i];
}

template <typename T, uint32_t N>
bool Extensible<T, N>::copy(const T* p, uint32_t n) {
    int64_t at = indexOf(p);
    if (at >= 0) {
        // Copying a part of itself onto itself: keep the elements first.
        Extensible keep;
        if (!keep.copy(p, n)) return false;
        return copy(keep.data, n);
    }
    if (!setSize(n)) return false;
    copyElements(data, p, n);
    return true;
}

template <typename T, uint32_t N>
bool Extensible<T, N>::append(const T& x) {
    int64_t at = indexOf(&x);
    uint32_t old = size;
    if (old == UINT32_MAX || !setSize(old + 1)) return false;
    data[old] = at >= 0 ? data[at] : x;
    return true;
}

template <typename T, uint32_t N>
bool Extensible<T, N>::append(const T* p, uint32_t n) {
    int64_t at = indexOf(p);
    uint32_t old = size;
    if (n > UINT32_MAX - old || !setSize(old + n)) return false;
    copyElements(data + old, at >= 0 ? data + at : p, n);
    return true;
}

template <typename T, uint32_t N>
void Extensible<T, N>::_construct(uint32_t from, uint32_t to) {
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
        for (uint32_t i = from; i < to; ++i) new (data + i) T();
    } else {
        (void)from;
        (void)to;
    }
}

template <typename T, uint32_t N>
void Extensible<T, N>::_destruct(uint32_t from, uint32_t to) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
        for (uint32_t i = from; i < to; ++i) data[i].~T();
    } else {
        (void)from;
        (void)to;
    }
}

}  // namespace pelorin
