/*
 * Gives a field record its own heap copies of its name and type name, so callers may pass
 * short-lived text. Each setter frees the old copy before storing the new one, and preDestroy
 * unlinks the record from its class before freeing both.
 */
#include "runtime/object/FieldObject.h"

#include <cstring>

#include "runtime/object/Libpelorin.h"
#include "runtime/object/Reflection.h"

namespace pelorin {

char* copyText(const char* text) {
    if (text == nullptr) return nullptr;
    // Counts the terminator too, so "id" takes 3 bytes.
    size_t n = std::strlen(text) + 1;
    if (n > UINT32_MAX) return nullptr;
    auto* copy = static_cast<char*>(kiv::Platform::malloc(static_cast<uint32_t>(n)));
    if (copy != nullptr) std::memcpy(copy, text, n);
    return copy;
}

char* FieldObject::copyUnqualified(const char* name) {
    if (name == nullptr) return nullptr;
    const char* colon = std::strrchr(name, ':');
    return copyText(colon != nullptr ? colon + 1 : name);
}

void FieldObject::postCreate() {
    _name = nullptr;
    _typeName = nullptr;
    _owner = nullptr;
    _next = nullptr;
}

void FieldObject::preDestroy() {
    if (_owner != nullptr) _owner->unregisterField(this);
    kiv::Platform::free(_name);
    kiv::Platform::free(_typeName);
    _name = nullptr;
    _typeName = nullptr;
}

void FieldObject::setFieldName(const char* name) {
    kiv::Platform::free(_name);
    // A null name or a failed allocation leaves the field with a null name.
    _name = copyText(name);
}

void FieldObject::setTypeName(const char* name) {
    kiv::Platform::free(_typeName);
    _typeName = copyUnqualified(name);
}

PELORIN_DEFINE_CLASS(FieldObject, Libpelorin, ABSTRACT);

}  // namespace pelorin
