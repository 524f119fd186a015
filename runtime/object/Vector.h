// pelorin::Vector: the member type of a reflected array of values.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "runtime/platform/Platform.h"

namespace pelorin {

// Resized only as a whole: setArraySize discards the old contents and gives n
// default-constructed elements, which are then read and written in place.
template <typename T>
class Vector {
public:
    Vector() = default;
    Vector(const Vector& other) { assignFrom(other); }
    Vector& operator=(const Vector& other) {
        if (this != &other) assignFrom(other);
        return *this;
    }
    ~Vector() { setArraySize(0); }

    // False when the storage for n elements cannot be had; the vector is then
    // empty. A count below 1 empties it.
    bool setArraySize(int32_t n) {
        if (data != nullptr) {
            for (int32_t i = 0; i < count; ++i) data[i].~T();
            kiv::Platform::free(data);
            data = nullptr;
        }
        count = 0;
        if (n < 1) return true;
        uint64_t bytes = static_cast<uint64_t>(n) * sizeof(T);
        if (bytes > UINT32_MAX) return false;
        void* p = kiv::Platform::malloc(static_cast<uint32_t>(bytes));
        if (p == nullptr) return false;
        data = static_cast<T*>(p);
        for (int32_t i = 0; i < n; ++i) new (data + i) T();
        count = n;
        return true;
    }

    int32_t count = 0;
    T* data = nullptr;

private:
    void assignFrom(const Vector& other) {
        if (!setArraySize(other.count)) return;
        for (int32_t i = 0; i < count; ++i) data[i] = other.data[i];
    }
};

}  // namespace pelorin
