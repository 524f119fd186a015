#include "src/serial/SerialLibrary.h"

namespace _sSerial {

const char* Lib_sSerial::getLibraryName() const { return "_sSerial"; }

int Lib_sSerial::getVersion() const { return kVersion; }

bool Lib_sSerial::testVersion(int version) const { return version == kVersion; }

void Lib_sSerial::registerExtensions(bool remove) {
    PELORIN_EXTENSION(remove, qfo, pelorin, SerializeHandlerBinary);
    PELORIN_EXTENSION(remove, qfz, pelorin, SerializeHandlerBinaryLZW);
}

PELORIN_DEFINE_LIBRARY(Lib_sSerial);

}  // namespace _sSerial
