// dalvent::FilePrimitive: an owned block of bytes (a whole embedded file) with
// a name that files do not store; the value type of
// dalvent::TextureResource::file.
#pragma once

#include <cstdint>

#include "runtime/object/FileBlock.h"
#include "runtime/object/PrimitiveField.h"
#include "runtime/object/String.h"

namespace dalvent {

// Copying (an empty blob, then copy) and assignment (destroy, then copy: an
// empty other leaves this one empty with its own name) come from
// pelorin::FileBlock, and so does the stream form: one raw-data block.
class FilePrimitive : public pelorin::FileBlock {
public:
    FilePrimitive() { initialize(); }

    // No bytes, the empty name.
    void initialize();
    // Nothing when the other holds no bytes; otherwise its count, its name and
    // a copy of its bytes replace this blob's.
    void copy(const FilePrimitive& other) { FileBlock::copy(other); }
    // Takes the buffer without copying; it must come from
    // kiv::Platform::malloc.
    void attach(unsigned char* bytes, uint32_t count) { take(bytes, count); }
    // Reads nothing.
    int readFile(const char* path);

    uint32_t getSize() const { return size; }
    const unsigned char* getData() const { return buffer; }
    const pelorin::String& getName() const { return name; }
    void setName(const char* text) { name.set(text); }
};

}  // namespace dalvent

template <>
struct pelorin::PrimitiveTraits<dalvent::FilePrimitive> {
    static constexpr int storageSize = 24;
    static constexpr const char* typeNames[] = {"FilePrimitive"};
};
extern template class pelorin::PrimitiveField<dalvent::FilePrimitive>;
