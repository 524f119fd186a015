// The sparkling tail (105): a spray of camera-facing particles left along
// the recent path of a head point (a node of the followed object, or the
// leaf), spread over a segment, a quadratic Bezier curve or a KB spline
// through the newest head points, and drawn as particle vertices.
#pragma once

#include <cstdint>
#include <memory>

#include "effect/module/vkm_particle_rules.h"
#include "effect/module/vkm_shared.h"

struct _vkmSparklingTailParam {
    static constexpr uint32_t kSize = 0xD4;
    int32_t path;  // 0 segment, 1 Bezier, 2 KB spline
    float emitStart;
    int32_t countMin;
    int32_t countMax;
    int32_t node;  // below 0: the leaf's position
    float offset[3];
    float width[2];
    float height[2];
    uint32_t keepAspect;
    uint32_t scaleOn;
    uint32_t scaleKeys;  // list
    uint32_t scaleLoop;
    uint32_t leafColor;
    int32_t blend;
    int32_t poolSize;
    int32_t limit;  // 1 by count, 2 by emitter time
    float limitValue;
    float startRotation[2];  // degrees
    int32_t rotation;       // above 0: along the flight on screen
    int32_t velocityMode;   // 0 ranges, 1 random direction
    float velocity[6];
    float speed[2];
    float acceleration[6];
    int32_t death;
    float deathValue;
    uint32_t colorKeys;  // list
    uint32_t colorLoop;
    uint32_t patternOn;
    int32_t textureNumber;
    int32_t surface;
    float framesPerPattern;
    uint32_t patternLoop;
    int32_t divisions;
    int32_t firstPattern;
    int32_t lastPattern;
    int32_t direction;
    uint32_t randomPattern;
};

class _vkmSparklingTail : public _vkmMomBase, public VkmFactory<_vkmSparklingTail, 105> {
public:
    using _stParticlePV = VkmParticle;
    static constexpr int32_t kMaxHeads = 5;

    _vkmSparklingTail(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix* m, float r) override;
    void ExecCallingNow(IzMatrix* m, float r) override;
    void DrawCallingNow(IzMatrix* m, float r) override;

    VkmParticlePool<_stParticlePV> pool;
    KfVector heads[kMaxHeads]{};
    int32_t headCapacity = 0;
    int32_t headsFilled = 0;
    KfVector cameraRight{0.0f, 1.0f, 0.0f, 0.0f};
    KfVector cameraUp{0.0f, 1.0f, 0.0f, 0.0f};
    int32_t made = 0;
    int32_t blend = 3;
    float lastStep = 0.0f;
    float emitterTime = 0.0f;
    int32_t paused = 0;
    VkmPattern pattern;
    VkmColorKeys colors;
    VkmScaleCurve scale;

private:
    bool emitting() const;
    // n new particles along the newest stretch of the head's path.
    void emit(int64_t n);
    KfVector headPosition(const IzMatrix* m);
    void _CreateParticle(_stParticlePV* p, const KfVector& at);
    void _ParticleMainExec(_stParticlePV* p, float dt);

    const _vkmSparklingTailParam* m_param = nullptr;
    IzRecord<_vkmSparklingTailParam> m_record;
    HyTexture* m_texture = nullptr;
    std::unique_ptr<IzInterpolationKBSpline> m_pointSpline;
};
