// dalvent::FilePrimitive: an owned block of bytes (a whole embedded file) with
// a name that files do not store; the value type of
// dalvent::TextureResource::file.
#pragma once

#include <cstdint>

#include "runtime/object/PrimitiveField.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/String.h"

namespace dalvent {

class FilePrimitive {
public:
    FilePrimitive() { initialize(); }
    // An empty blob, then a copy of the other.
    FilePrimitive(const FilePrimitive& other);
    // Empties this blob, then copies the other: an empty other leaves this
    // one empty with its own name.
    FilePrimitive& operator=(const FilePrimitive& other);
    ~FilePrimitive() { destroy(); }

    // No bytes, the empty name.
    void initialize();
    // Releases the bytes; the name stays.
    void destroy();
    // Nothing when the other holds no bytes; otherwise its count, its name and
    // a copy of its bytes replace this blob's.
    void copy(const FilePrimitive& other);
    // Takes the buffer without copying; it must come from
    // kiv::Platform::malloc.
    void attach(unsigned char* bytes, uint32_t count);
    // Reads nothing.
    int readFile(const char* path);

    uint32_t getSize() const { return size; }
    const unsigned char* getData() const { return buffer; }
    const pelorin::String& getName() const { return name; }
    void setName(const char* text) { name.set(text); }

private:
    uint32_t size;
    pelorin::String name;
    unsigned char* buffer;
};

// One raw-data block: a 32-bit count in the chunk's byte order, then the
// bytes; the name is neither written nor read. A read replaces the bytes held
// with the block read (none for a count of 0 or a failed read).
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const FilePrimitive& file);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, FilePrimitive& file);

}  // namespace dalvent

template <>
struct pelorin::PrimitiveTraits<dalvent::FilePrimitive> {
    static constexpr int storageSize = 24;
    static constexpr const char* typeNames[] = {"FilePrimitive"};
};
extern template class pelorin::PrimitiveField<dalvent::FilePrimitive>;
