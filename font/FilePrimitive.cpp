/*
 * Puts a blob into its empty state; initialize frees no buffer held before.
 */
#include "font/FilePrimitive.h"

namespace dalvent {

void FilePrimitive::initialize() {
    size = 0;
    name.set(nullptr);
    buffer = nullptr;
}

int FilePrimitive::readFile(const char*) { return 0; }

}  // namespace dalvent

template class pelorin::PrimitiveField<dalvent::FilePrimitive>;
