// A reflected object made through its class record for the length of a
// scope, released (unlinked) at its end; null when the class is not
// registered.
#pragma once

#include "runtime/object/ClassObject.h"

namespace testsupport {

template <class T>
struct Created {
    T* object = pelorin::createObject<T>();

    Created() = default;
    Created(const Created&) = delete;
    Created& operator=(const Created&) = delete;
    ~Created() {
        if (object != nullptr) object->unlink();
    }
    T* operator->() const { return object; }
};

}  // namespace testsupport
