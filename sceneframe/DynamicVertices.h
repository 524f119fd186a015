// KScene::DynamicVertices: a batch's double-buffered dynamic vertices as the
// hair, the cloth and the morph targets write them. KScene::Batch is the one
// the renderer draws; tests give small batches of their own.
#pragma once

#include <cstdint>

namespace KScene {

class DynamicVertices {
public:
    virtual ~DynamicVertices() = default;
    // Bit 0x2: a normal follows the position; 0x4: a tangent follows.
    virtual uint32_t getVertexDesc() const = 0;
    virtual int getStrideSize() const = 0;
    virtual int getVertexNumber() const = 0;
    // The source vertices, never changed.
    virtual const char* getVertexArray() const = 0;
    // The writable buffer not being drawn, or null.
    virtual char* lock() = 0;
    // Hands the written buffer on for its flip.
    virtual void unlock() = 0;
    // Writes the source vertices back into the buffer not being drawn.
    virtual void resetDynamicGeometry() = 0;
};

}  // namespace KScene
