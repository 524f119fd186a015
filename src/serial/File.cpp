/*
 * Fills a byte block from a file, from a copy of memory or from a buffer handed over. The two
 * reading methods build the new bytes completely before they call destroy(), so a failure leaves
 * the old contents in place. None of the three touches the name.
 */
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

const char* _sFile::getFileName() const {
    const char* text = name.getPtr(0);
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
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length >= 0 && static_cast<unsigned long>(length) <= UINT32_MAX && std::fseek(f, 0, SEEK_SET) == 0) {
        const auto n = static_cast<uint32_t>(length);
        // An empty file counts as success and leaves a null buffer with size 0, without asking for
        // memory.
        if (n == 0) {
            ok = true;
        } else if ((bytes = static_cast<unsigned char*>(kiv::Platform::malloc(n))) != nullptr) {
            ok = std::fread(bytes, 1, n, f) == n;
        }
        if (ok) {
            destroy();
            buffer = bytes;
            size = n;
            // Ownership has moved to the member, so the common free below must not see the block;
            // after a short read it still holds it.
            bytes = nullptr;
        }
    }
    std::fclose(f);
    kiv::Platform::free(bytes);
    return ok;
}

bool _sFile::readFileFromMemory(const void* data, uint32_t count) {
    if (data == nullptr) return false;
    unsigned char* bytes = nullptr;
    // The copy is made before destroy(), so data may point into the present buffer.
    if (count > 0 && (bytes = duplicate(static_cast<const unsigned char*>(data), count)) == nullptr) return false;
    destroy();
    buffer = bytes;
    size = count;
    return true;
}

void _sFile::attach(unsigned char* bytes, uint32_t count) {
    // Attaching the buffer already held changes only the size; destroy() would release the block
    // being attached.
    if (bytes == buffer) {
        size = count;
        return;
    }
    destroy();
    buffer = bytes;
    size = count;
}

}  // namespace _sSerial

template class pelorin::PrimitiveField<_sSerial::_sFile>;
