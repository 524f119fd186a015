// The primitive layer: free functions that turn the effect library's vertex
// lists into engine primitives of the current environment's pool, queued on
// its scene pass. Textured vertices make triangle strips, triangles or lines
// transformed by a matrix; particle vertices make camera-facing quads of two
// triangles each.
#pragma once

#include <cstdint>

#include "effect/core/iz_matrix.h"
#include "effect/draw/hy_env.h"
#include "src/serial/Math.h"

class HyTexture;
struct KfParticleBillboard;

// One textured vertex: 24 bytes.
struct HyTextureVertex {
    float x, y, z;
    float u, v;
    _sSerial::_sColor8 color;
};
static_assert(sizeof(HyTextureVertex) == 24);

// One particle: its centre, colour, full size, texture rectangle, rotation
// about the view axis (65536 a turn) and texture surface: 48 bytes.
struct HyParticleVertex {
    float x, y, z;
    _sSerial::_sColor8 color;
    float width, height;
    float u0, v0, u1, v1;
    int32_t rotation;
    int32_t surface;
};
static_assert(sizeof(HyParticleVertex) == 48);

// 1 3D strip, 3 2D strip (both triangle strips), 5 lines, 19 particle
// quads; any other value separate triangles.
using HyPrimitiveType = uint32_t;
// The effect blend code 0 to 9.
using HyBlendMode = int32_t;
using KfTextureSampleMode = uint32_t;

// The library-wide primitive type and alpha switch (1: blending on).
extern HyPrimitiveType g_hyPrimitiveType;
extern uint32_t g_hyPrimitiveAlpha;

// The engine packet preset (0 to 3) of an effect blend code.
uint32_t HyBlendPreset(HyBlendMode code);
// The engine kind of a primitive type: 4 strip, 1 lines, 3 triangles.
_sScene::PRIMITIVE_TYPE HyEngineKind(HyPrimitiveType type);

int HyPrimitiveBegin();
int HyPrimitiveEnd();
int HyPrimitiveSetTextureFilterMode(KfTextureSampleMode mode);
int HyPrimitiveSetType(HyPrimitiveType type, uint32_t alphaSwitch);
int HyPrimitiveSetTexture(HyTexture* texture, int32_t surface);
int HyPrimitiveSetBlendMode(HyBlendMode code);
// Groups of perPrimitive vertices, the last one short when total is not a
// multiple; matrix null is the current matrix. perPrimitive 0 queues nothing.
int HyPrimitiveSetTextureVertex(const HyTextureVertex* vertices, uint32_t total, uint32_t perPrimitive,
                                const IzMatrix* matrix);
// One primitive of count quads; 0 when the engine cannot hold them or
// there is no current camera to face.
int HyPrimitiveSetParticleVertex(const HyParticleVertex* vertices, uint32_t count);

int HyPolygon2DDrawList(const HyTextureVertex* vertices, uint32_t total, uint32_t perPrimitive, int ignored);
int HyPolygon2DDrawStrip(const HyTextureVertex* vertices, uint32_t count, int ignored);
int HyPolygon3DDrawStrip(const HyTextureVertex* vertices, uint32_t count, int ignored);

int HyPrimitiveBeginTextureVertex(uint32_t perPrimitive);
int HyPrimitiveStoreTextureVertex(float x, float y, float z, float u, float v, _sSerial::_sColor8 color,
                                  const IzMatrix* matrix);
int HyPrimitiveEndTextureVertex();
int HyPrimitiveBeginParticleVertex();
int HyPrimitiveStoreParticleVertex(float x, float y, float z, float width, float height, float u0, float v0,
                                   float u1, float v1, _sSerial::_sColor8 color, int32_t rotation, int32_t surface);
int HyPrimitiveEndParticleVertex();

int HyParticleBillboardDraw(KfParticleBillboard* block);
