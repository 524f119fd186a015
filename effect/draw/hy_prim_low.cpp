/*
 * Turns lists of textured or particle vertices into engine primitives and queues them on the
 * current environment. The setters leave the primitive type and alpha switch in two globals, and
 * the texture and blend preset on the environment's next primitive. A vertex call then reads these
 * back, fills the primitive and queues it, so type and texture have to be set before the vertices.
 * The Begin, Store and End calls gather vertices in the environment's store, and
 * EntryPrimitiveStore sends them through the same two vertex functions.
 */
#include "effect/draw/hy_prim_low.h"

#include <cstring>
#include <vector>

#include "effect/draw/kf_particle_billboard.h"
#include "effect/draw/hy_resource.h"
#include "src/scene/Debug.h"
#include "src/scene/GL/PolyVertex.h"
#include "src/serial/SceneDatabase.h"

// Both globals keep their values after a draw, so a vertex call uses whatever HyPrimitiveSetType
// stored last.
HyPrimitiveType g_hyPrimitiveType = 0;
uint32_t g_hyPrimitiveAlpha = 0;

namespace {

// Has to describe the layout of _sPolyVertexPCT, because the vertex list that setup prepares is
// cast to that struct.
constexpr uint32_t kVertexFlags = 0x29;

// The engine's vertex of layout 0x29 takes the colour as bytes r, g, b, a.
void writeVertex(_sPolyVertexPCT* out, float x, float y, float z, _sSerial::_sColor8 color, float u, float v) {
    *out = {x, y, z, color.getR(), color.getG(), color.getB(), color.getA(), u, v};
}

// Rows 0 to 2 of m applied to the point.
void transformPoint(const IzMatrix& m, float x, float y, float z, float out[3]) {
    // Column 3 is the translation. Row 3 is not read, so there is no perspective divide.
    for (int row = 0; row < 3; ++row) out[row] = m.m[row][0] * x + m.m[row][1] * y + m.m[row][2] * z + m.m[row][3];
}

}  // namespace

// Several codes fall on one preset, so the code cannot be read back from a primitive;
// HyPrimitiveSetBlendMode also keeps the code itself in the environment's attribute.
uint32_t HyBlendPreset(HyBlendMode code) {
    switch (code) {
    case 4:
        return 1;
    case 5:
    case 6:
        return 2;
    case 7:
        return 3;
    default:
        return 0;
    }
}

// Type 19 reaches the last return and becomes separate triangles, which is why a particle is
// written as six vertices and not as a strip of four.
_sScene::PRIMITIVE_TYPE HyEngineKind(HyPrimitiveType type) {
    if (type == 1 || type == 3) return 4;
    if (type == 5) return 1;
    return 3;
}

int HyPrimitiveBegin() { return 1; }
int HyPrimitiveEnd() { return 1; }
int HyPrimitiveSetTextureFilterMode(KfTextureSampleMode) { return 1; }

int HyPrimitiveSetType(HyPrimitiveType type, uint32_t alphaSwitch) {
    g_hyPrimitiveType = type;
    g_hyPrimitiveAlpha = alphaSwitch;
    return 1;
}

// The texture goes onto the next primitive and not into the environment. A null texture clears
// whatever that primitive held.
int HyPrimitiveSetTexture(HyTexture* texture, int32_t surface) {
    if (g_pEnv == nullptr) return 1;
    if (HyEnginePrimitive* next = g_pEnv->GetNextPrimitive()) {
        // getTexture answers null for a surface outside the database.
        next->getAttribute()->pTexture = texture != nullptr && texture->database != nullptr
                                             ? texture->database->getTexture(surface)
                                             : nullptr;
    }
    return 1;
}

int HyPrimitiveSetBlendMode(HyBlendMode code) {
    if (g_pEnv == nullptr) return 1;
    if (HyEnginePrimitive* next = g_pEnv->GetNextPrimitive()) next->getAttribute()->uBlendMode = HyBlendPreset(code);
    g_pEnv->_stackAttribute();
    g_pEnv->GetAttribute()->blendCode = static_cast<int8_t>(code);
    return 1;
}

int HyPrimitiveSetTextureVertex(const HyTextureVertex* vertices, uint32_t total, uint32_t perPrimitive,
                                const IzMatrix* matrix) {
    // With perPrimitive 0 the loop below would not advance, so it is turned away here.
    if (g_pEnv == nullptr || vertices == nullptr || perPrimitive == 0) return 1;
    const IzMatrix m = matrix != nullptr ? *matrix : *g_pEnv->GetCurrentMatrix();
    const _sScene::PRIMITIVE_TYPE kind = HyEngineKind(g_hyPrimitiveType);
    HyEnginePrimitive* first = g_pEnv->GetNextPrimitive();
    if (first == nullptr) return 1;
    // The caller set texture and preset on one primitive only. They are read once here and written
    // again to each group's primitive, since the loop asks for a new one after every queued group.
    _sSerial::_sTexture* const texture = first->getAttribute()->pTexture;
    const uint32_t preset = first->getAttribute()->uBlendMode;
    for (uint32_t start = 0; start < total; start += perPrimitive) {
        HyEnginePrimitive* primitive = g_pEnv->GetNextPrimitive();
        if (primitive == nullptr) break;
        // A total of 10 with perPrimitive 4 gives groups of 4, 4 and 2. The subtraction cannot
        // wrap because start is below total here.
        const uint32_t n = total - start < perPrimitive ? total - start : perPrimitive;
        auto* attribute = primitive->getAttribute();
        attribute->pTexture = texture;
        attribute->uBlendMode = preset;
        attribute->bEnableAlphaBlend = g_hyPrimitiveAlpha == 1;
        // A group that setup refuses is left out and the loop goes on with the next one; the
        // function still returns 1.
        if (!primitive->setup(kind, kVertexFlags, n)) continue;
        auto* out = static_cast<_sPolyVertexPCT*>(primitive->getVertexList());
        for (uint32_t i = 0; i < n; ++i) {
            const HyTextureVertex& in = vertices[start + i];
            float p[3];
            transformPoint(m, in.x, in.y, in.z, p);
            writeVertex(&out[i], p[0], p[1], p[2], in.color, in.u, in.v);
        }
        g_pEnv->QueueNextPrimitive(n);
    }
    return 1;
}

// Puts the whole list into one primitive. The current matrix moves only the centres; width and
// height are used as given, so a scaling matrix spreads the particles without enlarging them. An
// empty list counts as success, a null one does not.
int HyPrimitiveSetParticleVertex(const HyParticleVertex* vertices, uint32_t count) {
    if (g_pEnv == nullptr || vertices == nullptr) return 0;
    if (count == 0) return 1;
    const HyCamera* camera = g_pEnv->GetCurrentCamera();
    HyEnginePrimitive* primitive = g_pEnv->GetNextPrimitive();
    // Without a camera there is nothing to face.
    if (camera == nullptr || camera->camera == nullptr || primitive == nullptr) return 0;
    const IzMatrix m = *g_pEnv->GetCurrentMatrix();
    IzMatrix basis;
    IzMatrixUnit(&basis);
    const _sSerial::_sMatrix34& view = camera->camera->mtxView;
    // Transposing the 3x3 of a rotation inverts it, so the columns of basis are the camera's axes
    // in world space and a quad built on the first two faces the camera.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) basis.m[row][column] = view.m[column][row];
    // The list is taken whole or not at all: 100 particles need room for 600 vertices, and a
    // refusal drops all of them.
    if (!primitive->setup(HyEngineKind(g_hyPrimitiveType), kVertexFlags, 6 * count)) {
        _sDebug::putConsole("buffer over flow at hy_prim_low HyPrimitiveSetParticleVertex()");
        return 0;
    }
    auto* out = static_cast<_sPolyVertexPCT*>(primitive->getVertexList());
    for (uint32_t p = 0; p < count; ++p) {
        // The list is read from its end, so with count 3 the quads come from particles 2, 1 and 0
        // and the last particle is drawn first.
        const HyParticleVertex& in = vertices[count - 1 - p];
        const float hw = in.width * 0.5f, hh = in.height * 0.5f;
        float c[3];
        transformPoint(m, in.x, in.y, in.z, c);
        IzMatrix spin;
        IzMatrixUnit(&spin);
        IzMatrixRotateZ(&spin, in.rotation);
        // The spin applies first, within the quad's own plane, and the camera basis after it. In
        // the other order the quad would turn about the world's z axis and leave the camera plane.
        const _sSerial::_sMatrix44 turn = basis * spin;
        const auto corner = [&](_sPolyVertexPCT* v, float a, float b, float u, float t) {
            float q[3];
            for (int row = 0; row < 3; ++row) q[row] = c[row] + turn.m[row][0] * a + turn.m[row][1] * b;
            writeVertex(v, q[0], q[1], q[2], in.color, u, t);
        };
        _sPolyVertexPCT* six = out + 6 * p;
        // The triangles 0, 1, 2 and 3, 4, 5 share the diagonal between (-hw, -hh) and (hw, hh), so
        // those two corners are written twice. v0 belongs to the upper edge.
        corner(&six[0], hw, hh, in.u1, in.v0);
        corner(&six[1], -hw, hh, in.u0, in.v0);
        corner(&six[2], -hw, -hh, in.u0, in.v1);
        corner(&six[3], -hw, -hh, in.u0, in.v1);
        corner(&six[4], hw, -hh, in.u1, in.v1);
        corner(&six[5], hw, hh, in.u1, in.v0);
    }
    // Works on the environment's next primitive, so it has to come before the queue call below.
    HyPrimitiveSetBlendMode(g_pEnv->GetAttribute()->blendCode);
    primitive->getAttribute()->bEnableAlphaBlend = g_hyPrimitiveAlpha == 1;
    g_pEnv->QueueNextPrimitive(6 * count);
    return 1;
}

namespace {

// The environment's texture and top blend code, then the list.
int drawList(const HyTextureVertex* vertices, uint32_t total, uint32_t perPrimitive, HyPrimitiveType type) {
    if (g_pEnv == nullptr) return 1;
    // Without an environment texture the next primitive keeps the one it has; passing null on
    // would clear it.
    if (g_pEnv->GetTexture() != nullptr) HyPrimitiveSetTexture(g_pEnv->GetTexture(), g_pEnv->GetTextureSurface());
    HyPrimitiveSetBlendMode(g_pEnv->GetAttribute()->blendCode);
    HyPrimitiveSetType(type, 1);
    return HyPrimitiveSetTextureVertex(vertices, total, perPrimitive, g_pEnv->GetCurrentMatrix());
}

}  // namespace

int HyPolygon2DDrawList(const HyTextureVertex* vertices, uint32_t total, uint32_t perPrimitive, int) {
    return drawList(vertices, total, perPrimitive, 3);
}

// The count is also the group size, so the list becomes a single strip, and a count of 0 queues
// nothing.
int HyPolygon2DDrawStrip(const HyTextureVertex* vertices, uint32_t count, int) {
    return drawList(vertices, count, count, 3);
}

int HyPolygon3DDrawStrip(const HyTextureVertex* vertices, uint32_t count, int) {
    return drawList(vertices, count, count, 1);
}

// ---- staging store -------------------------------------------------------------------------------

int HyPrimitiveBeginTextureVertex(uint32_t perPrimitive) {
    // Type 0 makes EntryPrimitiveStore read the stored bytes as textured vertices, so this has to
    // precede the first stored vertex of a batch.
    if (g_pEnv == nullptr) return 1;
    g_pEnv->ResetPrimitiveStore();
    g_pEnv->SetPrimitiveStoreCorner(perPrimitive);
    g_pEnv->SetPrimitiveStoreType(0);
    return 1;
}

int HyPrimitiveStoreTextureVertex(float x, float y, float z, float u, float v, _sSerial::_sColor8 color,
                                  const IzMatrix* matrix) {
    if (g_pEnv == nullptr || matrix == nullptr) return 0;
    KfVector point = {x, y, z, 1.0f};
    // The point enters the store already moved by matrix; the current matrix is applied on top
    // when the store is entered.
    IzMatrixCalcPoint(&point, matrix);
    const HyTextureVertex vertex = {point.x, point.y, point.z, u, v, color};
    return g_pEnv->AddPrimitiveStoreVertex(&vertex);
}

int HyPrimitiveEndTextureVertex() { return g_pEnv != nullptr ? g_pEnv->EntryPrimitiveStore() : 1; }

// Type 1 selects the particle path, which does not use the corner count.
int HyPrimitiveBeginParticleVertex() {
    if (g_pEnv == nullptr) return 1;
    g_pEnv->ResetPrimitiveStore();
    g_pEnv->SetPrimitiveStoreCorner(1);
    g_pEnv->SetPrimitiveStoreType(1);
    return 1;
}

int HyPrimitiveStoreParticleVertex(float x, float y, float z, float width, float height, float u0, float v0,
                                   float u1, float v1, _sSerial::_sColor8 color, int32_t rotation, int32_t surface) {
    if (g_pEnv == nullptr) return 0;
    const HyParticleVertex vertex = {x, y, z, color, width, height, u0, v0, u1, v1, rotation, surface};
    return g_pEnv->AddPrimitiveStoreVertex(&vertex);
}

int HyPrimitiveEndParticleVertex() { return g_pEnv != nullptr ? g_pEnv->EntryPrimitiveStore() : 1; }

// The store holds plain bytes, and storeType alone says which vertex struct they are. Count and
// corner are cleared even when the draw fails, so vertices are not kept for a retry, and a
// textured batch needs its Begin call again because a corner of 0 queues nothing.
int HyEnv::EntryPrimitiveStore() {
    int result = 1;
    if (storeType == 0)
        result = HyPrimitiveSetTextureVertex(reinterpret_cast<const HyTextureVertex*>(store), storeCount, storeCorner,
                                             nullptr);
    else
        result = HyPrimitiveSetParticleVertex(reinterpret_cast<const HyParticleVertex*>(store), storeCount);
    storeCount = storeCorner = 0;
    return result;
}

// ---- particle systems ----------------------------------------------------------------------------

int HyParticleBillboardDraw(KfParticleBillboard* block) {
    if (block == nullptr || g_pEnv == nullptr) return 1;
    HyAttribute* top = g_pEnv->GetAttribute();
    // Texture and blend code are copied into the block even when it has no vertices to draw.
    block->texture = g_pEnv->GetTexture();
    block->blendMode = top->blendCode;
    if (block->vertexCount <= 0 || block->vertices == nullptr) return 1;
    const uint32_t count = static_cast<uint32_t>(block->vertexCount);
    std::vector<HyParticleVertex> copy(block->vertices, block->vertices + count);
    const int8_t remembered = top->blendCode;
    top->blendCode = static_cast<int8_t>(block->blendMode);
    HyPrimitiveBegin();
    // The type has to be in place before the vertex call, which picks the engine kind from it.
    HyPrimitiveSetType(19, 1);
    // One primitive carries one texture, so the first vertex's surface stands for the whole block.
    if (block->texture != nullptr) HyPrimitiveSetTexture(block->texture, block->vertices[0].surface);
    HyPrimitiveSetParticleVertex(copy.data(), count);
    HyPrimitiveEnd();
    top->blendCode = remembered;
    return 1;
}
