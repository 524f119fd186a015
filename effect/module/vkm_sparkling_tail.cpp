/*
 * Leaves particles along the recent path of a moving head point and draws them. Set-up builds the
 * pool, patterns and key curves; a tick then records the head position and emits between the
 * newest heads. Particles age and move in the draw pass, not in the tick: the tick leaves its step
 * in lastStep, and the draw spends it. Those that die while drawing stay in the pool until a later
 * tick releases them.
 */
#include "effect/module/vkm_sparkling_tail.h"

#include <cstddef>

#include "effect/draw/hy_prim_low.h"
#include "effect/module/vkm_motion.h"
#include "effect/module/vkm_tail_shared.h"
#include "src/scene/Random.h"

namespace {

// The record is read straight from the data, so a field change that shifts one of these offsets or
// the size must stop the build.
#define VKM_AT(R, f, at) static_assert(offsetof(R, f) == (at) && sizeof(R) == R::kSize, #R " layout")
VKM_AT(_vkmSparklingTailParam, offset, 0x14);
VKM_AT(_vkmSparklingTailParam, scaleKeys, 0x38);
VKM_AT(_vkmSparklingTailParam, startRotation, 0x54);
VKM_AT(_vkmSparklingTailParam, acceleration, 0x84);
VKM_AT(_vkmSparklingTailParam, colorKeys, 0xA4);
VKM_AT(_vkmSparklingTailParam, randomPattern, 0xD0);
#undef VKM_AT

// Steps shorter than this count as standing still.
constexpr float kPause = 0.0001f;

// Start plus draw times width: range {2, 6} with a draw of 0.25 gives 3.
float between(const float* range) { return range[0] + (range[1] - range[0]) * _vkkGetEasyRndFloatAuto(); }

}  // namespace

_vkmSparklingTail::_vkmSparklingTail(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l) {
    callState |= kCALL_DRAWS;
    m_record = IsFailed() ? IzRecord<_vkmSparklingTailParam>() : ParamRecord<_vkmSparklingTailParam>();
    if (m_record) {
        m_param = m_record.get();
        const IzRecord<_vkmGoalList> keys = m_record.follow<_vkmGoalList>(m_param->scaleKeys);
        // This test must precede Seal, which makes the failure outlast re-initialisation.
        if (m_param->scaleOn == 1 && (!keys || keys->count < 2)) SetFailed();
    }
    Seal();
}

void _vkmSparklingTail::ExecCalling1st(IzMatrix*, float) {
    // A repeated set-up starts afresh: the earlier pool and splines go.
    m_pointSpline.reset();
    headCapacity = headsFilled = 0;
    const _vkmSparklingTailParam& q = *m_param;
    bool ok = true;
    if (q.patternOn == 1) {
        const uint32_t resources = VkmLeafResourceCount(leafStatus);
        ok = pattern.Set(q.divisions, q.firstPattern, q.lastPattern, q.direction, q.patternLoop != 0) &&
             resources != 0 && int64_t{q.textureNumber} < int64_t{resources};
    } else {
        pattern = VkmPattern();
    }
    // From here each step runs only while ok holds, so a failure skips the remaining allocations
    // and loads, and the module fails once at the end.
    ok = ok && pool.Allocate(q.poolSize);
    m_texture = leafStatus != nullptr ? static_cast<HyTexture*>(leafStatus->GetTexturePtr()) : nullptr;
    ok = ok && m_texture != nullptr;
    blend = q.blend;
    // Heads each path needs: two ends for the segment, three control points for the Bezier curve,
    // five keys for the spline.
    static constexpr int32_t kCapacity[] = {2, 3, 5};
    if (q.path >= 0 && q.path <= 2) headCapacity = kCapacity[q.path];
    else ok = false;
    if (ok && q.path == 2) {
        m_pointSpline.reset(new (std::nothrow) IzInterpolationKBSpline());
        ok = m_pointSpline != nullptr;
    }
    if (ok && q.scaleOn != 0) ok = scale.Load(*this, m_record.follow<_vkmGoalList>(q.scaleKeys));
    // Colour keys that do not load are tolerated when the leaf's colour is used instead.
    if (ok && !colors.Load(*this, m_record.follow<_vkmGoalList>(q.colorKeys)) && q.leafColor == 0) ok = false;
    if (!ok) SetFailed();
}

bool _vkmSparklingTail::emitting() const {
    const _vkmSparklingTailParam& q = *m_param;
    // Tested once per tick, before the batch: with a limit of 10 and 9 made, a batch of 5 is still
    // emitted whole.
    if (q.limit == 1) return made < VkmTruncate(q.limitValue);
    if (q.limit == 2) return emitterTime < q.limitValue;
    return true;
}

KfVector _vkmSparklingTail::headPosition(const IzMatrix* m) {
    const _vkmSparklingTailParam& q = *m_param;
    KfVector offset = VkmVec(q.offset);
    HyObject3D* object = branchStatus != nullptr ? branchStatus->coordObject : nullptr;
    if (object != nullptr && q.node >= 0) {
        IzMatrix parent = VkmUseMatrix(*this, m);
        KfVector out;
        if (GetNodeWorldOffPos(object, &parent, q.node, &offset, &out) != 0) return {out.x, out.y, out.z, 0.0f};
    }
    KfVector at;
    IzMatrixGetTranslate(&at, m);
    // Without a usable node the offset is added along the world axes; the matrix's rotation does
    // not turn it.
    return VkmSum(at, offset);
}

void _vkmSparklingTail::ExecCallingNow(IzMatrix* m, float dt) {
    if (IsFailed() || m_param == nullptr) return;
    const _vkmSparklingTailParam& q = *m_param;
    // Set before the early returns, so existing particles keep moving in ticks that emit nothing.
    lastStep = dt;
    const bool moving = dt >= kPause;
    // The first still tick after the start time runs through and places a single particle; later
    // ones stop here until a moving step clears paused.
    if (!moving && paused != 0) return;
    if (moving) paused = 0;
    emitterTime += dt;
    if (emitterTime < q.emitStart) return;
    if (moving) {
        // Copies from the oldest end so no head is overwritten before it has moved on; slot 0 is
        // then free for the newest. A still tick replaces slot 0 without shifting.
        for (int32_t i = headCapacity - 1; i > 0; --i) heads[i] = heads[i - 1];
        if (headsFilled < headCapacity) ++headsFilled;
    }
    heads[0] = headPosition(m);
    if (headsFilled == 0) headsFilled = 1;
    if (emitting()) {
        int64_t n = 1;
        if (moving) {
            // Both bounds are included: 3 to 5 gives modulus 3 and n from 3 to 5. The 64-bit sum
            // cannot overflow, and an empty range fails the module.
            const int64_t modulus = int64_t{q.countMax} - q.countMin + 1;
            if (modulus <= 0) {
                SetFailed();
                return;
            }
            n = q.countMin + static_cast<int64_t>(_sRandom::getRandMT_U32() % static_cast<uint64_t>(modulus));
        }
        emit(n);
    }
    if (!moving) paused = 1;
    if (q.rotation > 0) VkmScreenAxes(&cameraRight, &cameraUp);
    pool.ReleaseDead();
}

void _vkmSparklingTail::emit(int64_t n) {
    // Every loop stops once the free list is empty, whatever n the data gives.
    const auto place = [&](const KfVector& at) {
        _stParticlePV* p = pool.TakeIdle();
        if (p == nullptr) return false;
        _CreateParticle(p, at);
        return true;
    };
    // A single head spans no stretch yet, so one particle is placed whatever n is.
    if (headsFilled == 1) {
        place(heads[0]);
        return;
    }
    const float fn = static_cast<float>(n);
    // Until enough heads are recorded, the curved paths also use the straight segment. With n = 4
    // the fractions are 0, 0.25, 0.5 and 0.75; heads[1] itself is left out.
    if (headsFilled < headCapacity || m_param->path == 0) {
        for (int64_t k = 0; k < n; ++k)
            if (!place(VkmLerp(heads[0], heads[1], static_cast<float>(k) / fn))) return;
        return;
    }
    if (m_param->path == 1) {
        IzInterpolationBezierAD3Point curve;
        // The step of 0.5 / n keeps to the half of the curve nearest the newest head.
        curve.Create(heads, 0.0f, 0.5f / fn);
        for (int64_t k = 0; k < n; ++k) {
            const KfVector* at = curve.Next();
            if (!place({at->x, at->y, at->z, 0.0f})) return;
        }
        return;
    }
    IzInterpolationKBSpline::Key keys[kMaxHeads];
    // Keys lie 0.2 apart, and sampling stays below 0.2, between the two newest heads; the older
    // ones only shape the curve. With n = 4 the times are 0, 0.05, 0.1 and 0.15.
    for (int32_t i = 0; i < kMaxHeads; ++i)
        IzInterpolationKBSpline::SetKey(&keys[i], static_cast<float>(i) * 0.2f, heads[i].x, heads[i].y, heads[i].z,
                                        0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    if (m_pointSpline == nullptr || m_pointSpline->Create(keys, kMaxHeads) == 0) return;
    for (int64_t k = 0; k < n; ++k) {
        KfVector at{};
        m_pointSpline->GetPosition(&at, static_cast<float>(k) * 0.2f / fn);
        if (!place(at)) return;
    }
}

void _vkmSparklingTail::_CreateParticle(_stParticlePV* p, const KfVector& at) {
    const _vkmSparklingTailParam& q = *m_param;
    p->dead = 0;
    p->position = {at.x, at.y, at.z, 0.0f};
    if (q.velocityMode == 1) {
        const float x = _sRandom::getRandMT_F32(), y = _sRandom::getRandMT_F32(), z = _sRandom::getRandMT_F32();
        // Maps the draws to -1 to 1 per axis before normalising; three draws of 0.5 give a zero
        // vector and so the upward fallback.
        const KfVector d = VkmUnitOrUp({2.0f * x - 1.0f, 2.0f * y - 1.0f, 2.0f * z - 1.0f, 0.0f});
        p->velocity = VkmScaled(d, q.speed[0] + _sRandom::getRandMT_F32() * (q.speed[1] - q.speed[0]));
    } else if (q.velocityMode == 0) {
        p->velocity.x = between(&q.velocity[0]);
        p->velocity.y = between(&q.velocity[2]);
        p->velocity.z = between(&q.velocity[4]);
        p->velocity.w = 0.0f;
    }
    p->acceleration.x = between(&q.acceleration[0]);
    p->acceleration.y = between(&q.acceleration[2]);
    p->acceleration.z = between(&q.acceleration[4]);
    p->acceleration.w = 0.0f;
    p->width = between(q.width);
    // Keeps the ratio of the first bounds: width 3 from a range starting at 2, with height
    // starting at 5, gives 7.5.
    p->height = q.keepAspect != 0 ? p->width / q.width[0] * q.height[0] : between(q.height);
    p->angle = VkmBinaryAngle(between(q.startRotation));
    if (q.randomPattern == 0) {
        p->pattern = q.firstPattern;
        p->patternTimer = q.framesPerPattern;
    } else {
        p->pattern = pattern.mode >= 0 && pattern.mode <= 3 ? pattern.Random(_sRandom::getRandMT_U32()) : 0;
        // A partial first interval lets particles born together change pattern at different times.
        p->patternTimer = _sRandom::getRandMT_F32() * q.framesPerPattern;
    }
    p->scaleTime = p->colorTime = 0.0f;
    p->deathValue = q.deathValue;
    ++made;
}

void _vkmSparklingTail::DrawCallingNow(IzMatrix* m, float) {
    if (IsFailed() || m_param == nullptr || pool.active == nullptr) return;
    // The particles are in world space.
    if (m != nullptr) IzMatrixUnit(m);
    HyPrimitiveBegin();
    HyPrimitiveSetType(19, 1);
    HyPrimitiveSetTexture(m_texture, m_param->surface);
    HyPrimitiveSetBlendMode(blend);
    HyPrimitiveBeginParticleVertex();
    pool.ForEachActive([&](_stParticlePV* p) { _ParticleMainExec(p, lastStep); });
    HyPrimitiveEndParticleVertex();
    HyPrimitiveEnd();
    // The step is spent; another draw before the next tick must not age the particles again.
    lastStep = 0.0f;
}

void _vkmSparklingTail::_ParticleMainExec(_stParticlePV* p, float dt) {
    const _vkmSparklingTailParam& q = *m_param;
    float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (q.patternOn == 1) {
        // At most one pattern change per draw, and the excess time is dropped: timer 1, step 3 and
        // interval 4 restart at 4, not 2.
        if (p->patternTimer <= dt) {
            p->patternTimer = q.framesPerPattern;
            p->pattern = pattern.Next(p->pattern);
        } else {
            p->patternTimer -= dt;
        }
        pattern.Rect(p->pattern, uv);
    }
    KfVector sc = {1.0f, 1.0f, 0.0f, 0.0f};
    if (q.scaleOn != 0) {
        p->scaleTime = VkmScaleTimeDraw(p->scaleTime, dt, scale.Cycle(), q.scaleLoop == 1);
        sc = scale.At(p->scaleTime);
    }
    VkmParticleMove(p, dt);
    VkmParticleDies(p, q.death, dt);
    // A particle that has just died is still stored in this pass, with colour 0.
    uint32_t colour = 0;
    if (p->dead == 0) {
        if (q.leafColor != 0) {
            colour = leafStatus != nullptr ? VkmLeafColor(leafStatus->color) : 0u;
        } else {
            p->colorTime = colors.Advance(p->colorTime, dt, q.colorLoop != 0);
            colour = colors.At(p->colorTime, true);
        }
    }
    // Replaces the start rotation, and follows the move so that the angle matches the velocity
    // just updated.
    if (q.rotation > 0) p->angle = VkmVector2Angle(p->velocity, cameraRight, cameraUp, q.rotation != 1);
    HyPrimitiveStoreParticleVertex(p->position.x, p->position.y, p->position.z, p->width * sc.x, p->height * sc.y,
                                   uv[0], uv[1], uv[2], uv[3], _sSerial::_sColor8{colour}, p->angle, q.surface);
}
