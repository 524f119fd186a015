// _sSerial::_sGeometry: one block of vertices of a scene file, held in a
// vertex array, with the description of its records.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "src/serial/Resource.h"

namespace _sSerial {

class _sVertexArray;

class _sGeometry : public _sResource {
    PELORIN_CLASS(_sSerial, _sGeometry, _sResource, vertexDesc, vertexNumber, vertexSize, strideSize, vertexArray,
                  flag)

public:
    static constexpr uint8_t kFLAG_DYNAMIC = 0x02;
    // initialize() leaves the vertices in the vertex array only.
    static constexpr uint8_t kFLAG_NO_BUFFER = 0x04;

    // Clears the run-time members and flag.
    void postCreate() override;
    // Copies the vertex block out of the vertex array and uploads it into a
    // GL vertex buffer (main thread). False, creating nothing, when the
    // vertex array is missing, holds fewer than vertexSize bytes, or
    // vertexSize is short of vertexNumber records of strideSize bytes; also
    // when the geometry already has a buffer.
    bool initialize();
    // Takes the three figures and uploads the caller's bytes (null: storage
    // only, filled later by mapping) without keeping a copy. False when the
    // block would not fit 32 bits or the geometry already has a buffer.
    bool initialize(void* data, uint32_t vertexNumber, uint32_t strideSize, uint32_t vertexDesc);
    // Releases the copy and the GL buffer; nothing when there are none.
    void terminate();
    uint32_t getVertexBufferName() const { return vertexBufferName; }
    const void* getVertexCopy() const { return vertexCopy; }

    // Holds a reference on the array and lets go of the one it replaces.
    void setVertexArray(_sVertexArray* array);
    _sVertexArray* getVertexArray() const { return vertexArray; }
    // Lets go of the vertex array (it ends when nothing else holds it) and
    // clears the field; nothing when there is none.
    void deleteVertexArray();

    // Which attributes each record holds.
    uint32_t vertexDesc;
    uint32_t vertexNumber;
    // vertexNumber times strideSize.
    uint32_t vertexSize;
    uint32_t strideSize;
    _sVertexArray* vertexArray;
    uint8_t flag;

protected:
    // Not stored in files.
    uint8_t* vertexCopy = nullptr;
    uint32_t vertexBufferName = 0;
};

// Bytes of vertex records the array holds (count times its layout's record
// size); 0 for null.
uint64_t vertexArrayBytes(const _sVertexArray* array);

}  // namespace _sSerial
