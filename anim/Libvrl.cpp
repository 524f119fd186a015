/*
 * Identifies the library to the object system and accepts data of one version.
 */
#include "anim/Libvrl.h"

namespace vrl {

const char* Libvrl::getLibraryName() const { return "vrl"; }

int Libvrl::getVersion() const { return kVersion; }

bool Libvrl::testVersion(int version) const { return version == kVersion; }

PELORIN_DEFINE_LIBRARY(Libvrl);

}  // namespace vrl
