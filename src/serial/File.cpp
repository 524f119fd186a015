#include "src/serial/File.h"

#include <cstdio>

#include "runtime/platform/Platform.h"

namespace _sSerial {

namespace {

unsigned char* duplicate(const unsigned char* bytes, uint32_t size) {
    if (bytes == nullptr || size == 0) return nullptr;
    auto* copy = static_cast<unsigned char*>(kiv::Platform::malloc(size));
    if (copy != nullptr) kiv::Platform::fastMemCopy(copy, bytes, size);
    return copy;
}

}  // namespace

_sFile::_sFile(const _sFile& other) { copy(other); }

_sFile& _sFile::operator=(const _sFile& other) {
    // Emptying first would lose the bytes of a blob assigned to itself.
    if (this == &other) return *this;
    destroy();
    copy(other);
    return *this;
}

void _sFile::destroy() {
    kiv::Platform::free(buffer);
    buffer = nullptr;
    fileSize = 0;
}

void _sFile::copy(const _sFile& other) {
    if (this == &other || other.fileSize == 0 || other.buffer == nullptr) return;
    unsigned char* bytes = duplicate(other.buffer, other.fileSize);
    if (bytes == nullptr) return;
    // What this blob held goes, instead of being lost.
    destroy();
    buffer = bytes;
    fileSize = other.fileSize;
    fileName = other.fileName;
}

const char* _sFile::getFileName() const {
    const char* text = fileName.getPtr(0);
    return text == nullptr || text[0] == '\0' ? nullptr : text;
}

bool _sFile::readFile(const char* path) {
    FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) {
        kiv::Platform::dprintf(0, "[_sFile] err: file <%s> not found.", path != nullptr ? path : "");
        return false;
    }
    bool ok = false;
    unsigned char* bytes = nullptr;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size >= 0 && static_cast<unsigned long>(size) <= UINT32_MAX && std::fseek(f, 0, SEEK_SET) == 0) {
        const auto n = static_cast<uint32_t>(size);
        if (n == 0) {
            ok = true;
        } else if ((bytes = static_cast<unsigned char*>(kiv::Platform::malloc(n))) != nullptr) {
            ok = std::fread(bytes, 1, n, f) == n;
        }
        if (ok) {
            destroy();
            buffer = bytes;
            fileSize = n;
            bytes = nullptr;
        }
    }
    std::fclose(f);
    kiv::Platform::free(bytes);
    return ok;
}

bool _sFile::readFileFromMemory(const void* data, uint32_t size) {
    if (data == nullptr) return false;
    unsigned char* bytes = nullptr;
    if (size > 0 && (bytes = duplicate(static_cast<const unsigned char*>(data), size)) == nullptr) return false;
    destroy();
    buffer = bytes;
    fileSize = size;
    return true;
}

void _sFile::attach(unsigned char* bytes, uint32_t size) {
    if (bytes == buffer) {
        fileSize = size;
        return;
    }
    destroy();
    buffer = bytes;
    fileSize = size;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sFile& file) {
    op.writeRawData(file.getBuffer(), file.getBuffer() != nullptr ? file.getFileSize() : 0);
    return op;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sFile& file) {
    unsigned int n = 0;
    void* block = op.readRawData(n);
    file.attach(static_cast<unsigned char*>(block), block != nullptr ? n : 0);
    return op;
}

}  // namespace _sSerial

template class pelorin::PrimitiveField<_sSerial::_sFile>;
