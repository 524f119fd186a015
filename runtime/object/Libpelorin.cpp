/*
 * Supplies the object system library's name and versions, and connects its file extensions to
 * their handlers.
 */
#include "runtime/object/Libpelorin.h"

namespace pelorin {

const char* Libpelorin::getLibraryName() const { return "pelorin"; }

int Libpelorin::getVersion() const { return 1005; }

bool Libpelorin::testVersion(int version) const { return version >= 1000 && version <= 1005; }

void Libpelorin::registerExtensions(bool remove) {
    // Each row keeps its handler in a static local here, so removal finds the handler that
    // registration made.
    PELORIN_EXTENSION(remove, pqo, pelorin, SerializeHandlerBinary);
    PELORIN_EXTENSION(remove, pql, pelorin, SerializeHandlerBinaryLE);
    PELORIN_EXTENSION(remove, pqb, pelorin, SerializeHandlerBinaryBE);
    PELORIN_EXTENSION(remove, pqz, pelorin, SerializeHandlerBinaryLZW);
}

PELORIN_DEFINE_LIBRARY(Libpelorin);

}  // namespace pelorin
