// PLACEHOLDER. The least of the renderer pieces the drawing back end calls
// that are being built elsewhere: the immediate primitive with its
// attribute record (_sPrimitive, _sAttribute), the scene pass's queuing of a
// primitive (_sSceneManager::addPrimitive, which needs the real
// primitive), the primitives' current pass (_sPrimitive::pSceneManagerCurrent)
// and the text variant (_sFontDef::Variant). When they land, use them by
// those names and delete this file and PendingRenderer.cpp.
//
// What stands: a primitive reserves its vertices in a plain per-frame work
// buffer of 1 MiB; queuing records the primitive's attribute, vertices and
// the pass in a list of this file's own (pendingQueue); nothing is drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "src/scene/Scene.h"
#include "src/serial/Math.h"

class _sSceneManager;
namespace _sSerial {
class _sTexture;
}

namespace pending {

struct Attribute {
    _sSerial::_sTexture* pTexture = nullptr;
    bool bEnableAlphaBlend = false;
    uint32_t uBlendMode = 0;
    uint32_t ulVertexFlags = 0;
    uint16_t usSortGroup = 0;
};

class Primitive {
public:
    // Reserves count vertices of the layout (0x29: 24 bytes); false when the
    // work buffer cannot hold them.
    bool setup(_sScene::PRIMITIVE_TYPE type, uint32_t vertexFlags, uint32_t count);
    void* getVertexList() const { return vertices; }
    uint32_t getVertexNumber() const { return number; }
    _sScene::PRIMITIVE_TYPE getPrimitiveType() const { return type; }
    Attribute* getAttribute() { return &attribute; }
    void terminate() { vertices = nullptr; }

    static uint32_t getUsedVertexSize();
    static uint32_t getVertexMaxSize();
    static void reset();
    static _sSceneManager* pSceneManagerCurrent;

private:
    Attribute attribute;
    void* vertices = nullptr;
    uint32_t number = 0;
    _sScene::PRIMITIVE_TYPE type = 0;
};

// One queued packet.
struct Queued {
    _sSceneManager* pass;
    uint32_t kind;  // 3 primitive
    Attribute attribute;
    _sScene::PRIMITIVE_TYPE type;
    std::vector<uint8_t> vertices;
    uint32_t count;
};
std::vector<Queued>& pendingQueue();

void addPrimitive(_sSceneManager* pass, Primitive* primitive);

}  // namespace pending

namespace _sFontDef {

enum VariantTypeID : uint32_t {
    kTYPE_SIGNED_INTEGER = 0,
    kTYPE_UNSIGNED_INTEGER = 1,
    kTYPE_FLOAT = 2,
    kTYPE_STRING = 3,
    kTYPE_MAX = 4,
};

struct Variant {
    VariantTypeID type = kTYPE_SIGNED_INTEGER;
    union {
        int32_t s;
        uint32_t u;
        float f;
        const char* str;
    } value{0};
};

}  // namespace _sFontDef
