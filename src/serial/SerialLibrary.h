// _sSerial::Lib_sSerial: the scene library, "_sSerial", which every class of
// the scene data format and of the vertex arrays belongs to.
#pragma once

#include "runtime/object/LibraryBase.h"

namespace _sSerial {

class Lib_sSerial : public pelorin::Library<Lib_sSerial> {
public:
    static constexpr int kVersion = 0x20050222;

    const char* getLibraryName() const override;
    int getVersion() const override;
    // Only files of this very version.
    bool testVersion(int version) const override;
    // "qfo": a chunk file; "qfz": the same under LZW.
    static void registerExtensions(bool remove);
};

}  // namespace _sSerial
