// pelorin::Libpelorin: the object system's own library, "pelorin".
#pragma once

#include "runtime/object/LibraryBase.h"

namespace pelorin {

class Libpelorin : public Library<Libpelorin> {
public:
    const char* getLibraryName() const override;
    // 1005; files of versions 1000 to 1005 are read.
    int getVersion() const override;
    bool testVersion(int version) const override;
    // "pqo", "pql", "pqb" and "pqz": binary chunk files in the writer's byte
    // order, little-endian, big-endian and LZW-compressed.
    static void registerExtensions(bool remove);
};

}  // namespace pelorin
