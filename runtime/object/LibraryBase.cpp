/*
 * Holds the version check that Library::registerLibrary runs before it creates a library object.
 */
#include "runtime/object/LibraryBase.h"

#include <cstdio>
#include <cstdlib>

namespace pelorin {

LibraryBase::~LibraryBase() = default;

void LibraryBase::requireSystemVersion(int version) {
    if (version >= 0x10000) return;
    kiv::Platform::printf("obsolete system!\n");
    std::exit(1);
}

}  // namespace pelorin
