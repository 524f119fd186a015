// pelorin::ObjectVector: the member type of a reflected array of references.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/platform/Platform.h"

namespace pelorin {

// With owned set the vector holds one reference on every non-null element: T
// must then offer link() and unlink() (pelorin::Object does). Without it the
// slots are plain pointers and T may stay incomplete.
template <typename T, bool owned>
class ObjectVector {
public:
    ObjectVector() = default;
    ObjectVector(const ObjectVector&) = delete;
    ObjectVector& operator=(const ObjectVector&) = delete;
    ~ObjectVector() { setArraySize(0); }

    // Releases every element (when owned) and gives n empty slots. False when
    // the storage cannot be had; the vector is then empty. A count below 1
    // empties it.
    bool setArraySize(int32_t n) {
        // Detached first: a release may destroy an object that looks at us.
        T** old = data;
        int32_t oldCount = count;
        data = nullptr;
        count = 0;
        if constexpr (owned) {
            for (int32_t i = 0; i < oldCount; ++i)
                if (old[i] != nullptr) old[i]->unlink();
        }
        kiv::Platform::free(old);
        if (n < 1) return true;
        uint64_t bytes = static_cast<uint64_t>(n) * sizeof(T*);
        if (bytes > UINT32_MAX) return false;
        void* p = kiv::Platform::malloc(static_cast<uint32_t>(bytes));
        if (p == nullptr) return false;
        std::memset(p, 0, static_cast<size_t>(bytes));
        data = static_cast<T**>(p);
        count = n;
        return true;
    }

    // Unchecked index. The new reference is taken before the old one is
    // released, so storing an object over itself keeps it alive.
    void setByIndex(int32_t i, T* p) {
        if constexpr (owned) {
            if (p != nullptr) p->link();
            if (data[i] != nullptr) data[i]->unlink();
        }
        data[i] = p;
    }

    int32_t count = 0;
    T** data = nullptr;
};

}  // namespace pelorin
