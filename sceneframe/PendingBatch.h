// The vertex write path of a batch and the shape's strips, as the hair, the
// cloth and the morph targets drive them: KScene::Batch implements the batch side
// (the tests' small batches too), and the shape builds the strips from its
// display list. A later rename will drop the "Pending" of the names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KScene {

class PendingBatch {
public:
    virtual ~PendingBatch() = default;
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

// A shape's vertex copy and its display list's index runs, read as
// triangle strips.
struct PendingShape {
    struct Run {
        uint32_t start = 0;
        uint32_t count = 0;
    };
    const char* vertices = nullptr;
    int vertexNumber = 0;
    int stride = 0;
    uint32_t vertexDesc = 0;
    const uint16_t* index = nullptr;
    uint32_t indexCount = 0;
    std::vector<Run> runs;
};

// One blend geometry of a display list.
struct PendingMorphTarget {
    std::string fullName;
    const char* vertices = nullptr;
    int vertexNumber = 0;
    int stride = 0;
    uint32_t vertexDesc = 0;
};

}  // namespace KScene
