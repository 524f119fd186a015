/*
 * Manages one owned heap buffer: copying duplicates the bytes, while take adopts a buffer as it
 * is. The stream operators move only the bytes, and reading hands the buffer from readRawData to
 * take, so the block frees it later.
 */
#include "runtime/object/FileBlock.h"

#include "runtime/platform/Platform.h"

namespace pelorin {

FileBlock& FileBlock::operator=(const FileBlock& other) {
    // Emptying first would lose the bytes of a block assigned to itself.
    if (this == &other) return *this;
    destroy();
    copy(other);
    return *this;
}

void FileBlock::destroy() {
    kiv::Platform::free(buffer);
    buffer = nullptr;
    size = 0;
}

void FileBlock::copy(const FileBlock& other) {
    if (this == &other || other.size == 0 || other.buffer == nullptr) return;
    auto* bytes = static_cast<unsigned char*>(kiv::Platform::malloc(other.size));
    // Allocating before destroy lets a failed copy leave this block as it was.
    if (bytes == nullptr) return;
    kiv::Platform::fastMemCopy(bytes, other.buffer, other.size);
    // What this block held goes, instead of being lost.
    destroy();
    buffer = bytes;
    size = other.size;
    name = other.name;
}

void FileBlock::take(unsigned char* bytes, uint32_t count) {
    // Being handed its own buffer back must not free it; only the count then changes.
    if (bytes != buffer) destroy();
    buffer = bytes;
    size = bytes != nullptr ? count : 0;
}

PrimitiveOperator& operator<<(PrimitiveOperator& op, const FileBlock& block) {
    // Without a buffer the count is written as 0, whatever size says.
    op.writeRawData(block.buffer, block.buffer != nullptr ? block.size : 0);
    return op;
}

PrimitiveOperator& operator>>(PrimitiveOperator& op, FileBlock& block) {
    unsigned int n = 0;
    void* bytes = op.readRawData(n);
    block.take(static_cast<unsigned char*>(bytes), n);
    return op;
}

}  // namespace pelorin
