// _sSerial::_sSkeleton: the bones of a model, parents before their children,
// and the size of its vertex-blend matrix palette.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/ObjectVector.h"
#include "src/serial/Bone.h"
#include "src/serial/Resource.h"

namespace _sSerial {

class _sSkeleton : public _sResource {
    PELORIN_CLASS(_sSerial, _sSkeleton, _sResource, bone, blendBoneNumber)

public:
    // n new bones in place of the old ones.
    void createBone(uint32_t n);
    // Nothing: the bones go with the list.
    void destroyBone() {}
    // The first bone, in list order, of exactly that name (full name); an
    // empty bone name never matches.
    _sBone* getBoneByName(const char* name) const;
    _sBone* getBoneByFullName(const char* name) const;

    // Held.
    pelorin::ObjectVector<_sBone, true> bone;
    // Matrices of the vertex-blend palette; required in files.
    uint32_t blendBoneNumber;
};

}  // namespace _sSerial
