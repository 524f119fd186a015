#include "font/FilePrimitive.h"

#include "runtime/platform/Platform.h"

namespace dalvent {

FilePrimitive::FilePrimitive(const FilePrimitive& other) {
    initialize();
    copy(other);
}

FilePrimitive& FilePrimitive::operator=(const FilePrimitive& other) {
    // Emptying first would lose the bytes of a blob assigned to itself.
    if (this == &other) return *this;
    destroy();
    copy(other);
    return *this;
}

void FilePrimitive::initialize() {
    size = 0;
    name.set(nullptr);
    buffer = nullptr;
}

void FilePrimitive::destroy() {
    kiv::Platform::free(buffer);
    buffer = nullptr;
    size = 0;
}

void FilePrimitive::copy(const FilePrimitive& other) {
    if (this == &other || other.size == 0 || other.buffer == nullptr) return;
    auto* bytes = static_cast<unsigned char*>(kiv::Platform::malloc(other.size));
    if (bytes == nullptr) return;
    kiv::Platform::fastMemCopy(bytes, other.buffer, other.size);
    // What this blob held goes, instead of being lost.
    destroy();
    buffer = bytes;
    size = other.size;
    name = other.name;
}

void FilePrimitive::attach(unsigned char* bytes, uint32_t count) {
    if (bytes != buffer) destroy();
    buffer = bytes;
    size = bytes != nullptr ? count : 0;
}

int FilePrimitive::readFile(const char*) { return 0; }

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const FilePrimitive& file) {
    op.writeRawData(file.getData(), file.getData() != nullptr ? file.getSize() : 0);
    return op;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, FilePrimitive& file) {
    unsigned int n = 0;
    void* block = op.readRawData(n);
    file.attach(static_cast<unsigned char*>(block), n);
    return op;
}

}  // namespace dalvent

template class pelorin::PrimitiveField<dalvent::FilePrimitive>;
