// The particle billboard modules: the closed-form population with keyed
// wind drawn once per placement (id 100), and the pooled particle systems
// drawn as textured quads (Ex, id 101) or as particle vertices (PV, 103).
#pragma once

#include <cstdint>
#include <memory>

#include "effect/draw/kf_particle_billboard.h"
#include "effect/module/vkm_particle_rules.h"
#include "effect/module/vkm_shared.h"

struct _vkmParticleBillboardParam {
    static constexpr uint32_t kSize = 0x11C;
    uint32_t texture;
    uint32_t leafColor;
    uint32_t blend;
    float timeOffset;
    uint32_t count;
    float emitPeriod;
    float endBirth;
    float life;
    float lifeSpread;
    uint32_t even;
    uint32_t birthEnd;  // 0: the birth-end fade off
    uint32_t birthType;
    float birthRadius;
    float birthBox[3];
    uint32_t radial;
    float v0[3];
    float v0Spread[3];
    float radialSpeed;
    float radialSpeedSpread;
    float elevation;
    float elevationSpread;
    float acceleration[3];
    float accelerationPlusV0;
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
    float scaleRatioY;
    float angleSpread;
    float rotationSpeed;
    int32_t rotationPattern;
    float rotationPatternFrames;
    float colorBirth[4];
    float colorMiddle[4];
    uint32_t middle2Given;
    float colorMiddle2[4];
    float colorEnd[4];
    float fadeIn;
    float fadeOut;
    int32_t windMode;  // 0 none, 1 keyed, 2 zero; others: no update
    uint32_t windLoop;
    uint32_t windKeys;    // list
    uint32_t placements;  // list
};

struct _vkmWindKey {
    static constexpr uint32_t kSize = 0x38;
    int32_t source;
    uint32_t acceleration;  // nonzero: the value is an acceleration
    float x[2];
    float y[2];
    float z[2];
    float duration[2];
    int32_t curve;
    float exponent[2];
    uint32_t direction;
};

struct _vkmPlacement {
    static constexpr uint32_t kSize = 0x24;
    float translation[3];
    float rotation[3];  // degrees
    float scale[3];
};

class _vkmParticleBillboard : public _vkmMomBase, public VkmFactory<_vkmParticleBillboard, 100> {
public:
    // Status bits of the wind.
    static constexpr uint32_t kWIND_STARTED = 0x1;
    static constexpr uint32_t kWIND_FINISHED = 0x2;
    // Key steps one tick may take; pending time beyond them is dropped.
    static constexpr int kMaxWindSteps = 4096;

    _vkmParticleBillboard(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix* m, float r) override;
    void ExecCallingNow(IzMatrix* m, float r) override;
    void ExecCallingAfter(IzMatrix* m, float r) override;
    void DrawCallingNow(IzMatrix* m, float r) override;

    KfParticleBillboard* Block() const { return reinterpret_cast<KfParticleBillboard*>(m_block.get()); }
    int32_t PlacementCount() const { return m_placementCount; }

    // The wind: velocity W, value V, start S, target T.
    KfVector windVelocity{};
    KfVector windValue{};
    KfVector windStart{};
    KfVector windTarget{};
    int32_t keyIndex = 0;
    float keyDuration = 0.0f;
    float remaining = 0.0f;
    float pending = 0.0f;
    float exponent = 0.0f;

private:
    void _release();
    int _SetWindParam(bool newDuration);
    void _SetWindInnerSet(float step);

    const _vkmParticleBillboardParam* m_param = nullptr;
    IzRecord<_vkmGoalList> m_windKeys;
    std::unique_ptr<uint64_t[]> m_block;
    std::unique_ptr<IzMatrix[]> m_matrices;
    int32_t m_placementCount = 0;
    uint32_t m_textureIndex = 0;
    int32_t m_blendMode = 0;
    const _vkmWindKey* m_key = nullptr;
};

// ---- the pooled modules -------------------------------------------------------------------------------

// The block the Ex and PV modules share; Ex puts its facing before it.
struct _vkmParticlePoolParam {
    static constexpr uint32_t kSize = 0xE8;
    int32_t shape;  // 0 ball, 1 sphere surface, 2 box, 3 box surface
    uint32_t world;
    float origin[3];
    uint32_t cameraOrigin;
    float radius;
    float box[3];
    float width[2];
    float height[2];
    uint32_t keepAspect;
    uint32_t scaleOn;
    uint32_t scaleKeys;  // list
    uint32_t scaleLoop;
    uint32_t leafColor;
    uint32_t blend;
    int32_t poolSize;
    float interval;
    int32_t perEmission;
    int32_t limit;  // 1 by count, 2 by time
    float limitValue;
    float startAngle[2];  // degrees
    int32_t rotation;
    int32_t velocityType;  // 0 direct, 1 radial
    float velocity[6];     // x minimum, x maximum, y ...
    float radialSpeed[2];
    float acceleration[6];
    int32_t death;  // 0 life, 1 speed reached, 2 speed fallen
    float deathValue;
    float preRoll;
    uint32_t colorKeys;  // list
    uint32_t colorLoop;
    uint32_t patternOn;
    int32_t resourceIndex;
    int32_t surface;
    float framesPerPattern;
    uint32_t patternRepeat;
    int32_t divisions;
    int32_t firstPattern;
    int32_t lastPattern;
    int32_t direction;
    uint32_t randomPattern;
};

struct _vkmParticleBillboardExParam {
    static constexpr uint32_t kSize = 0x104;
    int32_t facing;  // 0 camera, 1 upright, 2 own direction
    float direction[6];
    _vkmParticlePoolParam pool;
};

// The pooled particle system both modules run; P is the pool's record.
class VkmParticleSystem {
public:
    // Pre-roll passes at the first tick, at most.
    static constexpr int kMaxPreRollPasses = 1024;

    VkmParticleSystem(_vkkMomBase* mom, const _vkmParticlePoolParam* p, IzRecord<_vkmParticlePoolParam> record);

    // Pattern, colour keys, scale curve, clock; false when the module fails.
    bool SetUp(bool colorKeysAlways);
    // Keeps the step and advances the clocks; whether a burst is due.
    bool Tick(float r);
    // Whether the emission limit holds (the time limit only when asked).
    bool Limited(bool byTime) const;
    // World space: the draw matrix becomes unit. Begins a primitive of
    // type with the texture, surface and blend mode.
    void BeginDraw(IzMatrix* m, uint32_t type) const;
    // (table value) lo + (hi - lo) x r.
    static float Between(const float* range);
    // Origin, shape, world offset, velocity, acceleration, size, angle,
    // death and times of a new particle (steps 2 to 8 and 11).
    void Place(VkmParticle* p, const IzMatrix* matrix);
    // Pattern and timer of a new particle; the engine draws in the given
    // order.
    void FirstPattern(VkmParticle* p, bool patternFirst);
    // The tick's pattern step and texture rectangle.
    void PatternStep(VkmParticle* p, float step, float* uv) const;
    KfVector ScaleStep(VkmParticle* p, float step) const;
    void PreExec(VkmParticle* p, float step) const;
    // Colour of a particle this frame (colour time advanced when asked).
    uint32_t Color(VkmParticle* p, float step, bool alwaysAdvance) const;
    bool WantsDraw() const { return texture != nullptr; }

    const _vkmParticlePoolParam* param;
    IzRecord<_vkmParticlePoolParam> record;
    _vkkMomBase* mom;
    KfVector axis1{0.0f, 1.0f, 0.0f, 0.0f};
    KfVector axis2{0.0f, 1.0f, 0.0f, 0.0f};
    float step = 0.0f;
    float clock = 0.0f;
    float running = 0.0f;
    int32_t surface = 0;
    int32_t emitted = 0;
    int32_t blend = 3;
    VkmPattern pattern;
    VkmColorKeys colors;
    VkmScaleCurve scale;
    HyTexture* texture = nullptr;
};

class _vkmParticleBillboardEx : public _vkmMomBase, public VkmFactory<_vkmParticleBillboardEx, 101> {
public:
    struct _stParticle : VkmParticle {
        float corners[8];  // x, y of four corners
        int32_t poolIndex = 0;
    };

    _vkmParticleBillboardEx(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix* m, float r) override;
    void ExecCallingNow(IzMatrix* m, float r) override;
    void DrawCallingNow(IzMatrix* m, float r) override;

    VkmParticlePool<_stParticle> pool;
    IzMatrix billboard{};
    std::unique_ptr<VkmParticleSystem> system;
    std::unique_ptr<IzMatrix[]> orientations;

private:
    _stParticle* Emit(const IzMatrix* matrix);
    void _ParticleMainExec(_stParticle* p, float step, const KfVector& right);

    const _vkmParticleBillboardExParam* m_param = nullptr;
};

class _vkmParticleBillboardPV : public _vkmMomBase, public VkmFactory<_vkmParticleBillboardPV, 103> {
public:
    using _stParticlePV = VkmParticle;

    _vkmParticleBillboardPV(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix* m, float r) override;
    void ExecCallingNow(IzMatrix* m, float r) override;
    void DrawCallingNow(IzMatrix* m, float r) override;

    VkmParticlePool<_stParticlePV> pool;
    std::unique_ptr<VkmParticleSystem> system;

private:
    _stParticlePV* Emit(const IzMatrix* matrix);
    void _ParticleMainExec(_stParticlePV* p, float step);
};
