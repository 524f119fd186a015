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
    // Registers every class of the library (scene classes and vertex
    // arrays); nothing for those registered already. The classes register
    // themselves when the object system starts; this unit names every one of
    // them, so that a program that uses the library links them all, also the
    // ones only files name.
    static void registerClasses();
};

}  // namespace _sSerial
