/*
 * Builds a skeleton's bone list through the bone class record and finds bones by a linear search
 * of that list. Both lookups share one name test and skip null slots, so a list that is only
 * partly filled can still be searched.
 */
#include "src/serial/Skeleton.h"

#include <cstring>

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"

namespace _sSerial {

PELORIN_OBJECT_ARRAY_FIELD(_sSkeleton, bone, "_sBone", 0);
PELORIN_VALUE_FIELD(_sSkeleton, blendBoneNumber, "u32", 1);
PELORIN_DEFINE_CLASS(_sSkeleton, Lib_sSerial, pelorin::CONCRETE);

namespace {

bool namedAs(const pelorin::String& held, const char* name) {
    const char* text = held.getPtr(0);
    // The empty test must come first because a null argument is compared as "": without it, a null
    // or empty name would find the first unnamed bone.
    if (text == nullptr || text[0] == '\0') return false;
    return std::strcmp(text, name != nullptr ? name : "") == 0;
}

}  // namespace

void _sSkeleton::createBone(uint32_t n) {
    // A count above INT32_MAX gives an empty list, since the cast would turn it negative:
    // 0x80000000 would become -2147483648.
    bone.setArraySize(n <= INT32_MAX ? static_cast<int32_t>(n) : 0);
    const pelorin::ClassObject* record = _sBone::__pClassObject;
    for (int32_t i = 0; i < bone.count; ++i) {
        // The creation reference passes to the list.
        if (pelorin::ClassObject::isRecord(record)) bone.data[i] = static_cast<_sBone*>(record->_create());
    }
}

_sBone* _sSkeleton::getBoneByName(const char* name) const {
    for (int32_t i = 0; i < bone.count; ++i)
        if (bone.data[i] != nullptr && namedAs(bone.data[i]->name, name)) return bone.data[i];
    return nullptr;
}

_sBone* _sSkeleton::getBoneByFullName(const char* name) const {
    for (int32_t i = 0; i < bone.count; ++i)
        if (bone.data[i] != nullptr && namedAs(bone.data[i]->fullName, name)) return bone.data[i];
    return nullptr;
}

}  // namespace _sSerial
