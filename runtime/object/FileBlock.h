// pelorin::FileBlock: an owned block of bytes (a whole embedded file) with a
// name that files do not store; the body of the libraries' embedded-file
// value types (the scene library's _sSerial::_sFile, the font library's
// dalvent::FilePrimitive). The bytes come from kiv::Platform::malloc and go
// back to kiv::Platform::free.
#pragma once

#include <cstdint>

#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/String.h"

namespace pelorin {

class FileBlock {
public:
    // Releases the bytes; the name stays.
    void destroy();

protected:
    FileBlock() = default;
    // A copy of the other's bytes and name; an empty block copies as empty.
    FileBlock(const FileBlock& other) { copy(other); }
    // Empties this block, then copies the other: an empty other leaves this
    // one empty with its own name.
    FileBlock& operator=(const FileBlock& other);
    ~FileBlock() { destroy(); }

    // Nothing when the other holds no bytes; otherwise its size, its name
    // and a copy of its bytes replace this block's.
    void copy(const FileBlock& other);
    // Takes the buffer without copying; no buffer holds no bytes.
    void take(unsigned char* bytes, uint32_t count);

    uint32_t size = 0;
    String name;
    unsigned char* buffer = nullptr;

    friend PrimitiveOperator& operator<<(PrimitiveOperator& op, const FileBlock& block);
    friend PrimitiveOperator& operator>>(PrimitiveOperator& op, FileBlock& block);
};

// One raw-data block: a 32-bit count in the chunk's byte order, then the
// bytes; the name is neither written nor read. A read replaces the bytes held
// with the block read (none for a count of 0 or a failed read).
PrimitiveOperator& operator<<(PrimitiveOperator& op, const FileBlock& block);
PrimitiveOperator& operator>>(PrimitiveOperator& op, FileBlock& block);

}  // namespace pelorin
