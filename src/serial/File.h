// _sSerial::_sFile: a block of bytes holding a whole embedded file (the image
// file of a texture image), with a name that files do not store.
#pragma once

#include <cstdint>

#include "runtime/object/FileBlock.h"
#include "runtime/object/PrimitiveField.h"
#include "runtime/object/String.h"

namespace _sSerial {

// Copying (a copy of the other's bytes and name; an empty blob copies as
// empty) and assignment (this blob emptied, then a copy of the other's bytes
// and name; an empty other leaves this one empty with its own name) come
// from pelorin::FileBlock, and so does the stream form: one raw-data block (a
// signed 32-bit count, then the bytes).
class _sFile : public pelorin::FileBlock {
public:
    // Size 0, the empty name, no buffer.
    _sFile() = default;

    // The whole file at path; false, with nothing changed, when it cannot be
    // read.
    bool readFile(const char* path);
    // A copy of size bytes; false for null data.
    bool readFileFromMemory(const void* data, uint32_t count);
    // Takes the buffer without copying; it must come from kiv::Platform::malloc
    // (or array new, which ends there).
    void attach(unsigned char* bytes, uint32_t count);
    // Nothing when the other holds no bytes; otherwise its size, name and a
    // copy of its bytes replace this blob's.
    void copy(const _sFile& other) { FileBlock::copy(other); }

    void setFileSize(uint32_t count) { size = count; }
    uint32_t getFileSize() const { return size; }
    void setFileName(const char* text) { name.set(text); }
    // Null when the name holds no characters.
    const char* getFileName() const;
    // Takes the pointer as the owned buffer (same allocator as attach).
    void setBuffer(void* bytes) { buffer = static_cast<unsigned char*>(bytes); }
    unsigned char* getBuffer() const { return buffer; }
};

}  // namespace _sSerial

template <>
struct pelorin::PrimitiveTraits<_sSerial::_sFile> {
    static constexpr int storageSize = 24;
    static constexpr const char* typeNames[] = {"_sFile"};
};
extern template class pelorin::PrimitiveField<_sSerial::_sFile>;
