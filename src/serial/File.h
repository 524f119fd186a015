// _sSerial::_sFile: a block of bytes holding a whole embedded file (the image
// file of a texture image), with a name that files do not store.
#pragma once

#include <cstdint>

#include "runtime/object/PrimitiveField.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/String.h"

namespace _sSerial {

class _sFile {
public:
    _sFile() = default;
    // A copy of the other's bytes and name; an empty blob copies as empty.
    _sFile(const _sFile& other);
    // Empties this blob, then takes a copy of the other's bytes and name; an
    // empty other leaves this one empty with its own name.
    _sFile& operator=(const _sFile& other);
    ~_sFile() { destroy(); }

    // The whole file at path; false, with nothing changed, when it cannot be
    // read.
    bool readFile(const char* path);
    // A copy of size bytes; false for null data.
    bool readFileFromMemory(const void* data, uint32_t size);
    // Takes the buffer without copying; it must come from kiv::Platform::malloc
    // (or array new, which ends there).
    void attach(unsigned char* buffer, uint32_t size);
    // Releases the bytes; the name stays.
    void destroy();
    // Nothing when the other holds no bytes; otherwise its size, name and a
    // copy of its bytes replace this blob's.
    void copy(const _sFile& other);

    void setFileSize(uint32_t size) { fileSize = size; }
    uint32_t getFileSize() const { return fileSize; }
    void setFileName(const char* name) { fileName.set(name); }
    // Null when the name holds no characters.
    const char* getFileName() const;
    // Takes the pointer as the owned buffer (same allocator as attach).
    void setBuffer(void* buffer) { this->buffer = static_cast<unsigned char*>(buffer); }
    unsigned char* getBuffer() const { return buffer; }

private:
    uint32_t fileSize = 0;
    pelorin::String fileName;
    unsigned char* buffer = nullptr;
};

// One raw-data block (a signed 32-bit count, then the bytes); the name is
// neither written nor read. A read replaces the bytes held with the block
// read (none for a count of 0 or a failed read).
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sFile& file);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sFile& file);

}  // namespace _sSerial

template <>
struct pelorin::PrimitiveTraits<_sSerial::_sFile> {
    static constexpr int storageSize = 24;
    static constexpr const char* typeNames[] = {"_sFile"};
};
extern template class pelorin::PrimitiveField<_sSerial::_sFile>;
