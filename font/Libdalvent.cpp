#include "font/Libdalvent.h"

namespace dalvent {

const char* Libdalvent::getLibraryName() const { return "dalvent"; }

int Libdalvent::getVersion() const { return kVersion; }

bool Libdalvent::testVersion(int version) const {
    // One unsigned comparison: versions below the oldest wrap to large values.
    return static_cast<uint32_t>(version) - static_cast<uint32_t>(kOldestVersion) <=
           static_cast<uint32_t>(kVersion - kOldestVersion);
}

void Libdalvent::registerExtensions(bool remove) {
    PELORIN_EXTENSION(remove, dxo, pelorin, SerializeHandlerBinary);
    PELORIN_EXTENSION(remove, dxz, pelorin, SerializeHandlerBinaryLZW);
}

PELORIN_DEFINE_LIBRARY(Libdalvent);

}  // namespace dalvent
