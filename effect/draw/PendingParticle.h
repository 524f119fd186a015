// PLACEHOLDER. The least of the particle billboard block (KfParticleBillboard)
// that the particle maths will fill: only the fields the drawing reads and
// writes. When the particle maths land, include their header instead and
// delete this file.
#pragma once

#include <cstdint>

class HyTexture;
struct HyParticleVertex;

struct KfParticleBillboard {
    HyParticleVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    HyTexture* texture = nullptr;
    int32_t blendMode = 0;
};
