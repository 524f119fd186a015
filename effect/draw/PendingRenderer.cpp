/*
 * Hands out vertex space from one static buffer by advancing an offset, and queues finished
 * primitives. A caller runs setup, fills the vertices, then calls addPrimitive, which copies them.
 * Queued packets own their bytes, so they survive a reset.
 */
#include "effect/draw/PendingRenderer.h"

#include <cstring>

#include "src/scene/SceneManager.h"

namespace pending {

namespace {

constexpr uint32_t kWorkBytes = 0x100000;
alignas(16) uint8_t workBuffer[kWorkBytes];
uint32_t used = 0;

uint32_t vertexSize(uint32_t flags) {
    uint32_t size = 0;
    if (flags & 0x1) size += 12;
    if (flags & 0x2) size += 12;
    if (flags & 0x8) size += 4;
    if (flags & 0x10) size += 4;
    // Each bit from 0x20 to 0x100 adds 8 bytes, so 0x29 gives 12 + 4 + 8 = 24.
    for (uint32_t bit = 0x20; bit <= 0x100; bit <<= 1)
        if (flags & bit) size += 8;
    return size;
}

}  // namespace

_sSceneManager* Primitive::pSceneManagerCurrent = nullptr;

bool Primitive::setup(_sScene::PRIMITIVE_TYPE primitiveType, uint32_t vertexFlags, uint32_t count) {
    // The 64-bit product keeps a huge count from wrapping and passing the check below.
    const uint64_t size = uint64_t(count) * vertexSize(vertexFlags);
    if (used + size > kWorkBytes) return false;
    vertices = workBuffer + used;
    used += static_cast<uint32_t>(size);
    number = count;
    type = primitiveType;
    attribute.ulVertexFlags = vertexFlags;
    return true;
}

uint32_t Primitive::getUsedVertexSize() { return used; }
uint32_t Primitive::getVertexMaxSize() { return kWorkBytes; }
// Only the offset goes back; later setups reuse the same bytes.
void Primitive::reset() { used = 0; }

std::vector<Queued>& pendingQueue() {
    static std::vector<Queued> queue;
    return queue;
}

void addPrimitive(_sSceneManager* pass, Primitive* primitive) {
    if (pass == nullptr || primitive->getVertexList() == nullptr) return;
    Queued q{};
    q.pass = pass;
    q.kind = 3;
    q.attribute = *primitive->getAttribute();
    q.type = primitive->getPrimitiveType();
    q.count = primitive->getVertexNumber();
    const auto* bytes = static_cast<const uint8_t*>(primitive->getVertexList());
    q.vertices.assign(bytes, bytes + q.count * vertexSize(q.attribute.ulVertexFlags));
    pendingQueue().push_back(std::move(q));
    // Clears the vertex pointer, so queuing the primitive again without a new setup does nothing.
    primitive->terminate();
}

}  // namespace pending
