// Billboard particles in closed form: a fixed population in one block
// (header, particle records, vertex records), each particle living in
// repeating cycles of its own life and evaluated straight from the time
// since its last re-birth. The per-frame call writes one vertex per live
// particle; HyParticleBillboardDraw draws them.
//
// Times are frames; angles in the block are binary angles (65536 a turn);
// every random number is one draw of _sRandom::getRandMT_F32, in a fixed
// order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/kf_vector.h"
#include "effect/draw/hy_prim_low.h"
#include "src/serial/Math.h"

class HyTexture;

using KfParticleBillboardVertex = HyParticleVertex;

// One particle: 25 four-byte fields.
struct KfParticleBillboardSub {
    KfVector birth;         // position at the current re-birth; wind is added to it
    KfVector velocity;      // start velocity
    KfVector acceleration;  // of the current cycle
    KfVector axis;          // orbit axis
    uint32_t cycle;
    float radius;       // ring radius
    int32_t azimuth;    // binary angle
    float delay;        // frames to the first birth
    float life;         // cycle length
    float size;         // width at age 0
    float angle;        // rotation at age 0, binary angle
    int32_t orbitSpeed;  // binary angle per frame
    uint32_t setUp;
};
static_assert(sizeof(KfParticleBillboardSub) == 100);

struct KfParticleBillboard {
    KfParticleBillboardSub* particles;
    int32_t count;
    KfParticleBillboardVertex* vertices;
    int32_t vertexCount;
    float emitPeriod;
    float endBirth;
    float life;
    float lifeSpread;
    uint32_t birthEndFade;
    uint32_t birthType;  // 0 ring, 1 box, other: the emitter origin
    float birthRadius;
    KfVector birthBox;
    uint32_t radial;
    KfVector v0;
    KfVector v0Spread;
    float radialSpeed;
    float radialSpeedSpread;
    float elevation;        // binary angle, whole
    float elevationSpread;  // binary angle, whole
    KfVector acceleration;
    float accelerationPlusV0;
    float drag;
    uint32_t spiral;
    uint32_t velocityInWorld;
    uint32_t accelerationInWorld;
    uint32_t patternCount;
    float patternRate;  // patterns per frame, or -1: spread over the life
    const float* patternTable;  // u0, v0, u1, v1 per pattern
    uint32_t division;
    float colorBirth[4];
    float colorMiddle[4];
    float colorMiddle2[4];
    float colorEnd[4];
    float fadeIn;
    float fadeOut;
    float sizeGrowth;
    float scaleRatioY;
    int32_t rotationPatternStep;
    float rotationPatternRate;
    float rotationSpeed;  // binary angle per frame
    float baseColor[4];
    uint32_t middle2;
    HyTexture* texture;  // captured by the drawer
    int32_t blendMode;   // captured by the drawer
};

// The init record: 56 four-byte fields, angles in degrees.
struct KfParticleBillboardParam {
    uint32_t count;
    float emitPeriod;
    float endBirth;
    float life;
    float lifeSpread;
    uint32_t birthType;
    float birthRadius;
    KfVector birthBox;
    uint32_t radial;
    KfVector v0;
    KfVector v0Spread;
    float radialSpeed;
    float radialSpeedSpread;
    float elevation;
    float elevationSpread;
    KfVector acceleration;
    float drag;
    uint32_t spiral;
    float orbitSpeed;
    float orbitSpeedSpread;
    uint32_t velocityInWorld;
    uint32_t accelerationInWorld;
    uint32_t division;
    uint32_t patternCount;
    float framesPerPattern;
    float size;
    float sizeSpread;
    float sizeGrowth;
    float angleSpread;
    float rotationSpeed;
    float colorBirth[4];
    float colorMiddle[4];
    float colorEnd[4];
    float fadeIn;
    float fadeOut;
};
static_assert(sizeof(KfParticleBillboardParam) == 56 * 4);

// Bytes for the block of param's count (no overflow for any 32-bit count);
// 0 for a null record.
size_t KfParticleBillboardCalcSize(const KfParticleBillboardParam* param);
// Mode bit 0: evenly spaced first births. A division outside 0 to 2 uses
// the one-pattern table.
void KfParticleBillboardInit(KfParticleBillboard* block, const KfParticleBillboardParam* param, uint32_t mode);
// block must not be null. A null wind leaves the block as it was.
void KfParticleBillboardCalculateOrbit(KfParticleBillboard* block, float time, const _sSerial::_sMatrix44* matrix);
void KfParticleBillboardCalculateOrbit_WithWind(KfParticleBillboard* block, float time, const KfVector* wind,
                                                const _sSerial::_sMatrix44* matrix);

void KfParticleBillboard_GetBaseColor(const KfParticleBillboard* block, float* rgba);
void KfParticleBillboard_SetBaseColor(KfParticleBillboard* block, const float* rgba);
float KfParticleBillboard_GetEndBirth(const KfParticleBillboard* block);
void KfParticleBillboard_ChengeEndBirth(KfParticleBillboard* block, float frames);
uint32_t KfParticleBillboard_GetBirthType(const KfParticleBillboard* block);
float KfParticleBillboard_GetBirthRadius(const KfParticleBillboard* block);
// Redraws every particle's ring radius, one draw each in order.
void KfParticleBillboard_ChengeBirthRadius(KfParticleBillboard* block, float radius);
void KfParticleBillboard_GetBirthBox(const KfParticleBillboard* block, KfVector* box);
void KfParticleBillboard_ChengeBirthBox(KfParticleBillboard* block, const KfVector* box);
// block must not be null.
int KfParticleBillboard_CheckRadially(const KfParticleBillboard* block);
void KfParticleBillboard_GetV0_direct(const KfParticleBillboard* block, KfVector* velocity, KfVector* spread);
void KfParticleBillboard_ChengeV0_direct(KfParticleBillboard* block, const KfVector* velocity, const KfVector* spread);
void KfParticleBillboard_GetV0_radially(const KfParticleBillboard* block, float* speed, float* speedSpread,
                                        float* elevation, float* elevationSpread);
// The elevations are binary angles.
void KfParticleBillboard_ChengeV0_radially(KfParticleBillboard* block, float speed, float speedSpread,
                                           float elevation, float elevationSpread);
void KfParticleBillboard_GetAcceleration(const KfParticleBillboard* block, KfVector* a);
void KfParticleBillboard_ChengeAcceleration(KfParticleBillboard* block, const KfVector* a);
void KfParticleBillboard_BirthEndFadeOFF(KfParticleBillboard* block);
void KfParticleBillboard_SetAccelerationPlusV0(KfParticleBillboard* block, float k);
// index 0 to 5 (0, 45, 90, 180, 270, 315 degrees); other indices step 0.
void KfParticleBillboard_SetRotationPatternAnimation(KfParticleBillboard* block, int32_t index, float frames);
void KfParticleBillboard_SetScaleRatioY(KfParticleBillboard* block, float ratio);
void KfParticleBillboard_SetColorMiddle2(KfParticleBillboard* block, const float* rgba);

// e^y through the series cut after its fifth power.
float KfPaticleBillboardExp(float y);
