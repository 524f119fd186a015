/*
 * Runs three particle modules that draw textured billboards. The first (100) converts its
 * parameters into a KfParticleBillboard block, recomputes the particles from the module's time and
 * wind on a tick, and draws the block once per placement. The other two (101, 103) share
 * VkmParticleSystem and a pool of records: ExecCallingNow emits particles and frees dead ones,
 * while the draw call moves and ages them by the step that Tick stored. Both clear that step after
 * drawing, so a further draw without a tick adds no time.
 */
#include "effect/module/vkm_particle_billboard.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "effect/core/iz_convert.h"
#include "effect/core/iz_vector.h"
#include "effect/draw/hy_env.h"
#include "effect/draw/hy_prim_low.h"
#include "effect/draw/hy_resource.h"
#include "src/scene/Random.h"
#include "src/serial/SceneDatabase.h"

namespace {

// One turn is 65536 units, so this is 2 * pi / 65536: an angle of 16384 comes out as about 1.5708,
// a quarter turn.
constexpr float kAngleToRadians = 9.5873802e-05f;

#define VKM_AT(R, f, at) static_assert(offsetof(R, f) == (at) && sizeof(R) == R::kSize, #R " layout")
VKM_AT(_vkmParticleBillboardParam, placements, 0x118);
VKM_AT(_vkmParticleBillboardParam, rotationPattern, 0xB8);
VKM_AT(_vkmParticleBillboardParam, colorMiddle2, 0xE4);
VKM_AT(_vkmWindKey, direction, 0x34);
VKM_AT(_vkmPlacement, scale, 0x18);
VKM_AT(_vkmParticlePoolParam, randomPattern, 0xE4);
VKM_AT(_vkmParticlePoolParam, colorKeys, 0xB8);
VKM_AT(_vkmParticlePoolParam, acceleration, 0x94);
VKM_AT(_vkmParticleBillboardExParam, pool, 0x1C);
#undef VKM_AT

// The list a reference of a parameter block leads to.
template <class P>
IzRecord<_vkmGoalList> listAt(const IzRecord<P>& owner, uint32_t ref) {
    return owner.template follow<_vkmGoalList>(ref);
}

HyTexture* leafTexture(const _vkkLeafStatus* leaf) {
    return leaf != nullptr ? static_cast<HyTexture*>(leaf->GetTexturePtr()) : nullptr;
}

}  // namespace

// ---- the closed-form particles (100) --------------------------------------------------------------------

_vkmParticleBillboard::_vkmParticleBillboard(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l) {
    callState |= kCALL_DRAWS;
    const IzRecord<_vkmParticleBillboardParam> p =
        IsFailed() ? IzRecord<_vkmParticleBillboardParam>() : ParamRecord<_vkmParticleBillboardParam>();
    if (p) {
        m_param = p.get();
        if (m_param->windMode == 1) {
            m_windKeys = listAt(p, m_param->windKeys);
            // Wind by keys needs at least one key, since _SetWindParam reads the key at keyIndex.
            // The first key is drawn here, so its duration and target exist before the first tick
            // asks for them.
            if (!m_windKeys || m_windKeys->count == 0 || !VkmCountUsable(m_windKeys->count)) SetFailed();
            else _SetWindParam(true);
        }
    }
    Seal();
}

void _vkmParticleBillboard::_release() {
    m_block.reset();
    m_matrices.reset();
    m_placementCount = 0;
    status |= kSTATUS_ENDING;
}

void _vkmParticleBillboard::ExecCalling1st(IzMatrix*, float) {
    // A second start (after re-initialisation) begins afresh.
    m_block.reset();
    m_matrices.reset();
    m_placementCount = 0;
    const _vkmParticleBillboardParam& p = *m_param;
    const IzRecord<_vkmParticleBillboardParam> record = ParamRecord<_vkmParticleBillboardParam>();
    const IzRecord<_vkmGoalList> placements = listAt(record, p.placements);
    const uint32_t n = placements ? placements->count : 0;
    if (n == 0 || !VkmCountUsable(n) || !VkmCountUsable(p.count)) {
        _release();
        SetFailed();
        return;
    }
    m_matrices.reset(new (std::nothrow) IzMatrix[n]);
    m_textureIndex = p.texture;
    m_blendMode = static_cast<int32_t>(p.blend);

    KfParticleBillboardParam q{};
    q.count = p.count;
    q.emitPeriod = p.emitPeriod;
    q.endBirth = p.endBirth;
    q.life = p.life;
    q.lifeSpread = p.lifeSpread;
    q.birthType = p.birthType;
    q.birthRadius = p.birthRadius;
    q.birthBox = VkmVec(p.birthBox);
    q.radial = p.radial;
    q.v0 = VkmVec(p.v0);
    q.v0Spread = VkmVec(p.v0Spread);
    q.radialSpeed = p.radialSpeed;
    q.radialSpeedSpread = p.radialSpeedSpread;
    q.elevation = p.elevation;
    q.elevationSpread = p.elevationSpread;
    q.acceleration = VkmVec(p.acceleration);
    q.drag = p.drag;
    q.spiral = p.spiral;
    q.orbitSpeed = p.orbitSpeed;
    q.orbitSpeedSpread = p.orbitSpeedSpread;
    q.velocityInWorld = p.velocityInWorld;
    q.accelerationInWorld = p.accelerationInWorld;
    q.division = p.division;
    q.patternCount = p.patternCount;
    q.framesPerPattern = p.framesPerPattern;
    q.size = p.size;
    q.sizeSpread = p.sizeSpread;
    q.sizeGrowth = p.sizeGrowth;
    q.angleSpread = p.angleSpread;
    q.rotationSpeed = p.rotationSpeed;
    std::memcpy(q.colorBirth, p.colorBirth, sizeof q.colorBirth);
    std::memcpy(q.colorMiddle, p.colorMiddle, sizeof q.colorMiddle);
    std::memcpy(q.colorEnd, p.colorEnd, sizeof q.colorEnd);
    q.fadeIn = p.fadeIn;
    q.fadeOut = p.fadeOut;
    const size_t bytes = KfParticleBillboardCalcSize(&q);
    // The size is computed from q, so q must be filled first. The byte count is rounded up to
    // whole 64-bit words, which also aligns the block: 100 bytes become 13 words, or 104 bytes.
    m_block.reset(new (std::nothrow) uint64_t[(bytes + 7) / 8]);
    if (m_matrices == nullptr || m_block == nullptr) {
        _release();
        SetFailed();
        return;
    }
    KfParticleBillboard* block = Block();
    KfParticleBillboardInit(block, &q, p.even != 0 ? 1u : 0u);
    if (p.middle2Given != 0) KfParticleBillboard_SetColorMiddle2(block, p.colorMiddle2);
    KfParticleBillboard_SetRotationPatternAnimation(block, p.rotationPattern, p.rotationPatternFrames);
    if (p.scaleRatioY != 1.0f) KfParticleBillboard_SetScaleRatioY(block, p.scaleRatioY);
    if (p.birthEnd == 0) KfParticleBillboard_BirthEndFadeOFF(block);

    for (uint32_t i = 0; i < n; ++i) {
        const _vkmPlacement* place = ParamListItem<_vkmPlacement>(placements, n, placements->entries, i);
        if (place == nullptr) {
            _release();
            return;  // failed by the read
        }
        IzMatrix& m = m_matrices[i];
        IzMatrixUnit(&m);
        IzMatrixTranslateXYZ(&m, place->translation[0], place->translation[1], place->translation[2]);
        IzMatrixRotateXYZ(&m, VkmBinaryAngle(place->rotation[0]), VkmBinaryAngle(place->rotation[1]),
                          VkmBinaryAngle(place->rotation[2]));
        IzMatrixScaleXYZ(&m, place->scale[0], place->scale[1], place->scale[2]);
    }
    // The draw loop runs up to this count, so it is set only when all matrices are built; an early
    // return above leaves it at 0 and nothing is drawn.
    m_placementCount = static_cast<int32_t>(n);
}

void _vkmParticleBillboard::ExecCallingNow(IzMatrix* m, float step) {
    KfParticleBillboard* block = Block();
    if (IsFailed() || block == nullptr) return;
    const _vkmParticleBillboardParam& p = *m_param;
    KfParticleBillboard_SetAccelerationPlusV0(block, p.accelerationPlusV0);
    if (p.leafColor != 0 && leafStatus != nullptr) {
        const float rgba[4] = {leafStatus->color.r, leafStatus->color.g, leafStatus->color.b, leafStatus->color.a};
        KfParticleBillboard_SetBaseColor(block, rgba);
    }
    const float t = GetMyCounter() + p.timeOffset;
    switch (p.windMode) {
    case 0:
        KfParticleBillboardCalculateOrbit(block, t, m);
        break;
    case 1: {
        _SetWindInnerSet(step);
        // _SetWindInnerSet has just updated windVelocity, which here becomes a displacement for
        // this tick: a velocity of 2 at step 0.5 gives 1. Mode 2 passes windValue unscaled
        // instead.
        const KfVector wind = {windVelocity.x * step, windVelocity.y * step, windVelocity.z * step, 0.0f};
        KfParticleBillboardCalculateOrbit_WithWind(block, t, &wind, m);
        break;
    }
    case 2:
        KfParticleBillboardCalculateOrbit_WithWind(block, t, &windValue, m);
        break;
    default:
        break;
    }
}

void _vkmParticleBillboard::ExecCallingAfter(IzMatrix*, float) {
    if ((status & kSTATUS_ENDING) == 0) _release();
}

void _vkmParticleBillboard::DrawCallingNow(IzMatrix*, float) {
    KfParticleBillboard* block = Block();
    if (IsFailed() || block == nullptr || g_pEnv == nullptr) return;
    HyTexture* texture = leafTexture(leafStatus);
    if (texture == nullptr || texture->database == nullptr) return;
    const int32_t textures = static_cast<int16_t>(texture->database->getTextureNumber());
    if (static_cast<int64_t>(m_textureIndex) >= textures) return;
    g_pEnv->SetTexture(texture, static_cast<int32_t>(m_textureIndex));
    HyAttribute* top = g_pEnv->GetAttribute();
    // The attribute outlives this draw, so its blend code is put back at the end; the early
    // returns all come before it is changed. The particles are computed once and drawn again under
    // each placement's matrix.
    const int8_t kept = top->blendCode;
    top->blendCode = static_cast<int8_t>(m_blendMode & 0xFF);
    HyMatrixPush();
    for (int32_t i = 0; i < m_placementCount; ++i) {
        HyMatrixSet(&m_matrices[i]);
        HyParticleBillboardDraw(block);
    }
    HyMatrixPop();
    top->blendCode = kept;
}

int _vkmParticleBillboard::_SetWindParam(bool newDuration) {
    const _vkmWindKey* key =
        ParamListItem<_vkmWindKey>(m_windKeys, m_windKeys->count, m_windKeys->entries, static_cast<uint32_t>(keyIndex));
    if (key == nullptr) {
        SetFailed();
        return 0;
    }
    if (m_key != nullptr) {
        // The kinds of the old and new key decide where the new span starts. Going from velocity
        // to acceleration, the velocity stays at the old target and the acceleration rises from
        // zero. Going back, the span starts at the velocity built up so far. Between keys of one
        // kind it starts at the old target. The first key has no predecessor and leaves windStart
        // as it is.
        if (m_key->acceleration == 0 && key->acceleration != 0) {
            windStart = {};
            windVelocity = windTarget;
        } else if (m_key->acceleration != 0 && key->acceleration == 0) {
            windStart = windVelocity;
        } else {
            windStart = windTarget;
        }
    }
    m_key = key;
    const VkmDraw draw(*this, key->source);
    // The last argument numbers each drawn value, so skipping the duration leaves the numbers of
    // the others unchanged. Without newDuration the time left in the key goes on counting while
    // its target and exponent are drawn again.
    if (newDuration) keyDuration = remaining = draw(key->duration[0], key->duration[1], 0);
    windTarget.x = draw(key->x[0], key->x[1], 1);
    windTarget.y = draw(key->y[0], key->y[1], 2);
    windTarget.z = draw(key->z[0], key->z[1], 3);
    windTarget.w = 0.0f;
    exponent = draw(key->exponent[0], key->exponent[1], 4);
    if (remaining == 0.0f) {
        windValue = windTarget;
        return 0;
    }
    return 1;
}

void _vkmParticleBillboard::_SetWindInnerSet(float step) {
    if (m_key == nullptr) return;
    // A key with source 3 gets a new target on each tick that has a non-zero step. The started bit
    // excludes the first tick, whose values are already drawn.
    if (m_key->source == 3 && step != 0.0f && (status & kWIND_STARTED) != 0) _SetWindParam(false);
    if ((status & kWIND_FINISHED) != 0 || IsFailed()) return;
    status |= kWIND_STARTED;
    const int32_t count = static_cast<int32_t>(m_windKeys->count);
    const int32_t from = keyIndex;
    bool timed = false;
    // Time past the end of a key is carried into the next: with pending 1, remaining 0.25 and a
    // next key of 10, pending drops to 0.75 and remaining ends at 9.25, so f is 0.075. Because the
    // test includes equality, keys of zero length are passed through in the same call.
    // kMaxWindSteps bounds the walk and drops the leftover time.
    for (int steps = 0; pending >= remaining; ++steps) {
        if (steps == kMaxWindSteps) {
            pending = 0.0f;
            break;
        }
        pending -= remaining;
        if (++keyIndex >= count) {
            if (m_param->windLoop == 0) {
                keyIndex = count - 1;
                status |= kWIND_FINISHED;
                return;
            }
            keyIndex = 0;
        }
        if (_SetWindParam(true) != 0) timed = true;
        if (IsFailed()) return;
        // Coming back to the starting key without meeting one that takes time means the keys use
        // up no time, so going round again would change nothing.
        if (keyIndex == from && !timed) {
            status |= kWIND_FINISHED;
            return;
        }
    }
    remaining -= pending;
    // This tick's step is consumed by the next call. With pending at 0, a key of 10 therefore
    // begins at f = 0 and, at step 1, reaches 0.1 one tick later.
    pending = step;
    const float f = (keyDuration - remaining) / keyDuration;
    if (m_key->curve >= 0 && m_key->curve <= 2) {
        const float g = VkmCurve(m_key->curve, f, m_key->direction, exponent);
        const KfVector span = {windTarget.x - windStart.x, windTarget.y - windStart.y, windTarget.z - windStart.z, 0.0f};
        windValue = VkmSum(windStart, VkmScaled(span, g));
    } else {
        windValue = windTarget;
    }
    if (m_key->acceleration == 0) windVelocity = windValue;
    else windVelocity = VkmSum(windVelocity, VkmScaled(windValue, step));
}

// ---- the pooled particle system -------------------------------------------------------------------------

namespace {

constexpr KfVector kUp = {0.0f, 1.0f, 0.0f, 0.0f};

float engineR() { return _sRandom::getRandMT_F32(); }

KfVector add(const KfVector& a, const KfVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
KfVector sub(const KfVector& a, const KfVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

// Fails m when a scale curve is on with fewer than two keys.
void checkScaleKeys(_vkkMomBase& m, const IzRecord<_vkmParticlePoolParam>& p) {
    if (!p || p->scaleOn != 1) return;
    const IzRecord<_vkmGoalList> keys = listAt(p, p->scaleKeys);
    if (!keys || keys->count < 2) m.SetFailed();
}

// One burst: up to perEmission particles while emit gives one and limit
// allows.
template <class Emit, class Limit>
bool burst(const _vkmParticlePoolParam& q, Emit emit, Limit limited) {
    bool any = false;
    for (int32_t i = 0; i < q.perEmission; ++i) {
        // The limit is tested before each particle, so a count limit can cut a burst short: with
        // limitValue 10, 8 emitted and perEmission 5, two are made. Place raises the count.
        if (limited() || !emit()) break;
        any = true;
    }
    return any;
}

// The first tick's pre-roll: bursts at every interval before the pre-roll
// time, the particles advanced by the interval after each.
template <class Pool, class Emit>
void preRoll(VkmParticleSystem& s, Pool& pool, Emit emit) {
    const _vkmParticlePoolParam& q = *s.param;
    if (!(q.interval > 0.0001f && q.preRoll > 0.0001f)) return;
    float t = 0.0f;
    // With interval 5 and preRoll 12, bursts come at 0, 5 and 10, and particles of the first burst
    // that still live have aged 15 by the end. Dead records are released in each pass so that
    // later bursts can take them.
    for (int pass = 0; t < q.preRoll && pass < VkmParticleSystem::kMaxPreRollPasses; ++pass, t += q.interval) {
        burst(q, emit, [&] { return s.Limited(false); });
        pool.ForEachActive([&](VkmParticle* p) { s.PreExec(p, q.interval); });
        pool.ReleaseDead();
    }
}

}  // namespace

VkmParticleSystem::VkmParticleSystem(_vkkMomBase* m, const _vkmParticlePoolParam* p,
                                     IzRecord<_vkmParticlePoolParam> r)
    : param(p), record(r), mom(m) {}

bool VkmParticleSystem::SetUp(bool colorKeysAlways) {
    const _vkmParticlePoolParam& q = *param;
    step = clock = running = 0.0f;
    emitted = 0;
    if (q.patternOn == 1) {
        const uint32_t resources = VkmLeafResourceCount(mom->leafStatus);
        if (!pattern.Set(q.divisions, q.firstPattern, q.lastPattern, q.direction, q.patternRepeat != 0) ||
            resources == 0 || int64_t{q.resourceIndex} >= int64_t{resources})
            return false;
    }
    surface = q.surface;
    blend = static_cast<int32_t>(q.blend);
    if (q.scaleOn == 1 && !scale.Load(*mom, listAt(record, q.scaleKeys))) return false;
    // The module that passes true advances colour time even when it shows the leaf's colour, so it
    // needs the keys loaded in that case too. The other reads them only without leafColor.
    if ((colorKeysAlways || q.leafColor == 0) && !colors.Load(*mom, listAt(record, q.colorKeys))) return false;
    // Starting the clock at a full interval makes the first Tick due at once instead of one
    // interval later. The counters are zeroed before the caller's pre-roll, whose particles
    // therefore count toward emitted.
    clock = q.interval;
    return true;
}

bool VkmParticleSystem::Tick(float r) {
    step = r;
    clock += r;
    running += r;
    // The caller resets the clock to 0 after a burst, so time beyond the interval is dropped, not
    // carried over: with interval 5 and r 2 the clock reads 2, 4, 6 and the burst comes at 6.
    return clock >= param->interval;
}

bool VkmParticleSystem::Limited(bool byTime) const {
    const _vkmParticlePoolParam& q = *param;
    return (byTime && q.limit == 2 && running >= q.limitValue) ||
           (q.limit == 1 && emitted >= IzTruncate(q.limitValue));
}

void VkmParticleSystem::BeginDraw(IzMatrix* m, uint32_t type) const {
    // World particles carry their full position, as Place added the translation at birth, so the
    // caller's matrix is overwritten with the unit matrix to keep it from being applied again.
    if (param->world == 1 && m != nullptr) IzMatrixUnit(m);
    HyPrimitiveBegin();
    HyPrimitiveSetType(type, 1);
    HyPrimitiveSetTexture(texture, surface);
    HyPrimitiveSetBlendMode(blend);
}

float VkmParticleSystem::Between(const float* range) {
    return range[0] + (range[1] - range[0]) * _vkkGetEasyRndFloatAuto();
}

void VkmParticleSystem::Place(VkmParticle* p, const IzMatrix* matrix) {
    const _vkmParticlePoolParam& q = *param;
    const KfVector origin = q.cameraOrigin != 0 ? VkmCameraOrigin(q.origin) : VkmVec(q.origin);
    KfVector& at = p->position;
    at = VkmBirthPoint(q.shape, origin, q.radius, q.box);
    at.w = 0.0f;
    // Only the translation is taken, so a turned or scaled matrix does not affect where world
    // particles are born. Pre-roll passes no matrix, and its particles start without this shift.
    if (q.world == 1 && matrix != nullptr) {
        KfVector t;
        IzMatrixGetTranslate(&t, matrix);
        at = add(at, t);
    }
    if (q.velocityType == 1) {
        const KfVector d = VkmUnitOrUp(sub(at, origin));
        p->velocity = VkmScaled(d, engineR() * (q.radialSpeed[1] - q.radialSpeed[0]) + q.radialSpeed[0]);
    } else if (q.velocityType == 0) {
        p->velocity.x = Between(&q.velocity[0]);
        p->velocity.y = Between(&q.velocity[2]);
        p->velocity.z = Between(&q.velocity[4]);
        p->velocity.w = 0.0f;
    } else {
        p->velocity = {};  // no start velocity given
    }
    p->acceleration.x = Between(&q.acceleration[0]);
    p->acceleration.y = Between(&q.acceleration[2]);
    p->acceleration.z = Between(&q.acceleration[4]);
    p->acceleration.w = 0.0f;
    p->width = Between(q.width);
    // keepAspect scales the lower height by the same ratio as the width: width[0] 2, height[0] 3
    // and a drawn width of 3 give 4.5.
    p->height = q.keepAspect != 0 ? p->width / q.width[0] * q.height[0] : Between(q.height);
    p->angle = VkmBinaryAngle(Between(q.startAngle));
    p->dead = 0;
    p->deathValue = q.deathValue;
    p->scaleTime = p->colorTime = 0.0f;
    ++emitted;
}

void VkmParticleSystem::FirstPattern(VkmParticle* p, bool patternFirst) {
    const _vkmParticlePoolParam& q = *param;
    // Both branches below fill the same two fields but draw random numbers in opposite order, so
    // merging them would change the sequence one of the modules gets. A random start timer also
    // keeps particles from changing pattern together.
    const bool random = q.randomPattern != 0;
    if (patternFirst) {
        p->pattern = random ? pattern.Random(_sRandom::getRandMT_U32()) : q.firstPattern;
        p->patternTimer = random ? engineR() * q.framesPerPattern : q.framesPerPattern;
        return;
    }
    p->patternTimer = random ? engineR() * q.framesPerPattern : q.framesPerPattern;
    if (q.patternOn == 1) p->pattern = random ? pattern.Random(_sRandom::getRandMT_U32()) : pattern.first;
    else p->pattern = 0;
}

void VkmParticleSystem::PatternStep(VkmParticle* p, float dt, float* uv) const {
    if (param->patternOn != 1) {
        uv[0] = uv[1] = 0.0f;
        uv[2] = uv[3] = 1.0f;
        return;
    }
    // At most one pattern is passed per call and the overshoot is dropped: with framesPerPattern
    // 4, a timer of 1 and dt 2, the timer returns to 4, not 3.
    if (p->patternTimer <= dt) {
        p->patternTimer = param->framesPerPattern;
        p->pattern = pattern.Next(p->pattern);
    } else {
        p->patternTimer -= dt;
    }
    pattern.Rect(p->pattern, uv);
}

KfVector VkmParticleSystem::ScaleStep(VkmParticle* p, float dt) const {
    if (param->scaleOn != 1) return {1.0f, 1.0f, 0.0f, 0.0f};
    p->scaleTime = VkmScaleTimeDraw(p->scaleTime, dt, scale.Cycle(), param->scaleLoop == 1);
    return scale.At(p->scaleTime);
}

void VkmParticleSystem::PreExec(VkmParticle* p, float dt) const {
    if (VkmParticleDies(p, param->death, dt)) return;
    p->colorTime += dt;
    p->scaleTime = VkmScaleTimePreRoll(p->scaleTime, dt, scale.Cycle(), param->scaleLoop == 1);
    VkmParticleMove(p, dt);
}

uint32_t VkmParticleSystem::Color(VkmParticle* p, float dt, bool alwaysAdvance) const {
    const bool loop = param->colorLoop != 0;
    if (alwaysAdvance) p->colorTime = colors.Advance(p->colorTime, dt, loop);
    // A particle killed in this draw is still submitted, with colour 0 including alpha, and its
    // record is freed at the next tick. VkmParticleDies must therefore run before this.
    if (p->dead != 0) return 0;
    if (param->leafColor != 0) return mom->leafStatus != nullptr ? VkmLeafColor(mom->leafStatus->color) : 0u;
    if (!alwaysAdvance) p->colorTime = colors.Advance(p->colorTime, dt, loop);
    return colors.At(p->colorTime);
}

// ---- Ex (101) -------------------------------------------------------------------------------------------

_vkmParticleBillboardEx::_vkmParticleBillboardEx(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l) {
    callState |= kCALL_DRAWS;
    const IzRecord<_vkmParticleBillboardExParam> p =
        IsFailed() ? IzRecord<_vkmParticleBillboardExParam>() : ParamRecord<_vkmParticleBillboardExParam>();
    if (p) {
        m_param = p.get();
        const IzRecord<_vkmParticlePoolParam> pool(p.chunk(), p.offset() + offsetof(_vkmParticleBillboardExParam, pool));
        checkScaleKeys(*this, pool);
        system.reset(new (std::nothrow) VkmParticleSystem(this, pool.get(), pool));
        if (system == nullptr) SetFailed();
    }
    Seal();
}

void _vkmParticleBillboardEx::ExecCalling1st(IzMatrix*, float) {
    orientations.reset();
    const _vkmParticlePoolParam& q = *system->param;
    system->texture = leafTexture(leafStatus);
    bool ok = pool.Allocate(q.poolSize) && system->texture != nullptr;
    if (ok && m_param->facing == 2) {
        orientations.reset(new (std::nothrow) IzMatrix[pool.size > 0 ? pool.size : 1]);
        ok = orientations != nullptr;
    }
    // The index ties a record to its orientation matrix and must hold for as long as the pool
    // does, because records are reused in whatever order the pool hands them out.
    for (int32_t i = 0; ok && i < pool.size; ++i) pool.records[i].poolIndex = i;
    if (!ok || !system->SetUp(true)) {
        SetFailed();
        return;
    }
    IzMatrixUnit(&billboard);
    preRoll(*system, pool, [&] { return Emit(nullptr) != nullptr; });
}

_vkmParticleBillboardEx::_stParticle* _vkmParticleBillboardEx::Emit(const IzMatrix* matrix) {
    _stParticle* p = pool.TakeIdle();
    if (p == nullptr) return nullptr;
    VkmParticleSystem& s = *system;
    if (m_param->facing == 2) {
        const float* r = m_param->direction;
        // The braces fix the order of the three draws from left to right; as function arguments it
        // would be unspecified. The matrix turns +Z onto the drawn direction.
        const KfVector d = VkmUnitOrUp({s.Between(&r[0]), s.Between(&r[2]), s.Between(&r[4]), 0.0f});
        VkmQuaternionMatrix(&orientations[p->poolIndex], VkmCreateQuaternion({0.0f, 0.0f, 1.0f, 0.0f}, d));
    }
    s.Place(p, matrix);
    s.FirstPattern(p, false);
    const float w = p->width / 2.0f, h = p->height / 2.0f;
    const float corners[8] = {-w, h, -w, -h, w, h, w, -h};
    std::memcpy(p->corners, corners, sizeof corners);
    if (s.param->rotation == 1) {
        // Rotation 1 turns the corners once at birth, so the scale curve later stretches the
        // turned shape along fixed axes. The minus signs cancel into a turn by +angle: at 16384,
        // corner (-1, 1) goes to (-1, -1).
        const float a = -static_cast<float>(p->angle) * kAngleToRadians;
        const float sn = std::sin(a), cs = std::cos(a);
        for (int i = 0; i < 4; ++i) {
            const float x = corners[2 * i], y = corners[2 * i + 1];
            p->corners[2 * i] = x * cs + y * sn;
            p->corners[2 * i + 1] = -x * sn + y * cs;
        }
    }
    return p;
}

void _vkmParticleBillboardEx::ExecCallingNow(IzMatrix* m, float r) {
    if (IsFailed() || system == nullptr) return;
    VkmParticleSystem& s = *system;
    const _vkmParticlePoolParam& q = *s.param;
    if (s.Tick(r)) {
        burst(
            q,
            [&] {
                if (Emit(m) == nullptr) return false;
                // The clock is reset only after a successful Emit. With the pool empty it stays
                // due, and the next tick tries again.
                s.clock = 0.0f;
                return true;
            },
            [&] { return s.Limited(true); });
    }
    if (m_param->facing == 0) {
        HyCamera* camera = g_pEnv != nullptr ? g_pEnv->GetCurrentCamera() : nullptr;
        IzMatrix view;
        IzMatrixUnit(&view);
        if (camera != nullptr && camera->camera != nullptr)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) view.m[i][j] = camera->camera->mtxView.m[i][j];
        // The transpose of a pure rotation is its inverse, so this turns the quad to face the
        // camera. Just the 3x3 part was copied, which keeps the camera's position out; without a
        // camera the unit matrix is used.
        IzMatrixTranspose(&billboard, &view);
    }
    if (q.rotation >= 2) VkmScreenAxes(&s.axis1, &s.axis2);
    // Records are freed after the burst, so those of particles that died in the last draw become
    // available to the next tick, not this one.
    pool.ReleaseDead();
}

void _vkmParticleBillboardEx::DrawCallingNow(IzMatrix* m, float) {
    if (IsFailed() || system == nullptr || pool.active == nullptr) return;
    VkmParticleSystem& s = *system;
    s.BeginDraw(m, 1);
    HyPrimitiveBeginTextureVertex(4);
    KfVector eye, target;
    VkmCameraPoints(&eye, &target);
    const KfVector right = VkmUnitOrUp(VkmCross(sub(target, eye), kUp));
    pool.ForEachActive([&](_stParticle* p) { _ParticleMainExec(p, s.step, right); });
    HyPrimitiveEndTextureVertex();
    HyPrimitiveEnd();
    s.step = 0.0f;
}

void _vkmParticleBillboardEx::_ParticleMainExec(_stParticle* p, float step, const KfVector& right) {
    VkmParticleSystem& s = *system;
    const _vkmParticlePoolParam& q = *s.param;
    float uv[4];
    s.PatternStep(p, step, uv);
    const KfVector sc = s.ScaleStep(p, step);
    KfVector corner[4];
    for (int i = 0; i < 4; ++i) {
        if (m_param->facing == 1) {
            const float across = p->corners[0] * sc.x * (i < 2 ? 1.0f : -1.0f);
            corner[i] = VkmScaled(right, across);
            corner[i].y += p->corners[2 * i + 1] * sc.y;
        } else {
            corner[i] = {p->corners[2 * i] * sc.x, p->corners[2 * i + 1] * sc.y, 0.0f, 0.0f};
        }
    }
    VkmParticleMove(p, step);
    IzMatrix m;
    IzMatrixUnit(&m);
    IzMatrixTranslate(&m, &p->position);
    // Matrix steps do not commute: the fixed angle goes in before the facing matrix, the velocity
    // angle after it. Rotation 1 adds nothing here because its angle is already in the corners.
    if (q.rotation == 0) IzMatrixRotateZ(&m, p->angle);
    if (m_param->facing == 0) IzMatrixMul(&m, &billboard);
    else if (m_param->facing == 2) IzMatrixMul(&m, &orientations[p->poolIndex]);
    if (q.rotation >= 2) {
        p->angle = VkmVector2Angle(p->velocity, s.axis1, s.axis2, q.rotation >= 3);
        IzMatrixRotateZ(&m, p->angle);
    }
    VkmParticleDies(p, q.death, step);
    const _sSerial::_sColor8 color{s.Color(p, step, true)};
    const float u[4] = {uv[0], uv[0], uv[2], uv[2]}, v[4] = {uv[1], uv[3], uv[1], uv[3]};
    for (int i = 0; i < 4; ++i) HyPrimitiveStoreTextureVertex(corner[i].x, corner[i].y, corner[i].z, u[i], v[i], color, &m);
}

// ---- PV (103) -------------------------------------------------------------------------------------------

_vkmParticleBillboardPV::_vkmParticleBillboardPV(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l) {
    callState |= kCALL_DRAWS;
    const IzRecord<_vkmParticlePoolParam> p =
        IsFailed() ? IzRecord<_vkmParticlePoolParam>() : ParamRecord<_vkmParticlePoolParam>();
    if (p) {
        checkScaleKeys(*this, p);
        system.reset(new (std::nothrow) VkmParticleSystem(this, p.get(), p));
        if (system == nullptr) SetFailed();
    }
    Seal();
}

void _vkmParticleBillboardPV::ExecCalling1st(IzMatrix*, float) {
    const bool pooled = pool.Allocate(system->param->poolSize);
    system->texture = leafTexture(leafStatus);
    if (!pooled || system->texture == nullptr || !system->SetUp(false)) {
        SetFailed();
        return;
    }
    preRoll(*system, pool, [&] { return Emit(nullptr) != nullptr; });
}

_vkmParticleBillboardPV::_stParticlePV* _vkmParticleBillboardPV::Emit(const IzMatrix* matrix) {
    _stParticlePV* p = pool.TakeIdle();
    if (p == nullptr) return nullptr;
    p->dead = 0;
    system->Place(p, matrix);
    system->FirstPattern(p, true);
    return p;
}

void _vkmParticleBillboardPV::ExecCallingNow(IzMatrix* m, float r) {
    if (IsFailed() || system == nullptr) return;
    VkmParticleSystem& s = *system;
    const _vkmParticlePoolParam& q = *s.param;
    // The limit is tested once for the burst, so a count limit of 10 with 8 emitted and
    // perEmission 5 ends at 13. The clock restarts even when the pool had no idle record, so the
    // next try waits a full interval.
    if (s.Tick(r) && !s.Limited(true)) {
        burst(q, [&] { return Emit(m) != nullptr; }, [] { return false; });
        s.clock = 0.0f;
    }
    if (q.rotation > 0) VkmScreenAxes(&s.axis1, &s.axis2);
    pool.ReleaseDead();
}

void _vkmParticleBillboardPV::DrawCallingNow(IzMatrix* m, float) {
    if (IsFailed() || system == nullptr || pool.active == nullptr) return;
    VkmParticleSystem& s = *system;
    s.BeginDraw(m, 19);
    HyPrimitiveBeginParticleVertex();
    pool.ForEachActive([&](_stParticlePV* p) { _ParticleMainExec(p, s.step); });
    HyPrimitiveEndParticleVertex();
    HyPrimitiveEnd();
    s.step = 0.0f;
}

void _vkmParticleBillboardPV::_ParticleMainExec(_stParticlePV* p, float step) {
    VkmParticleSystem& s = *system;
    const _vkmParticlePoolParam& q = *s.param;
    float uv[4];
    s.PatternStep(p, step, uv);
    const KfVector sc = s.ScaleStep(p, step);
    VkmParticleMove(p, step);
    // Rotation values sit one lower than in _vkmParticleBillboardEx: velocity angles start at 1
    // here and at 2 there, and the last argument turns true from 2 here and from 3 there.
    if (q.rotation > 0) p->angle = VkmVector2Angle(p->velocity, s.axis1, s.axis2, q.rotation >= 2);
    VkmParticleDies(p, q.death, step);
    const _sSerial::_sColor8 color{s.Color(p, step, false)};
    // One vertex describes the whole particle: position, scaled size, texture rectangle and angle,
    // so no corners or matrix are built. The position is the one just moved.
    HyPrimitiveStoreParticleVertex(p->position.x, p->position.y, p->position.z, p->width * sc.x, p->height * sc.y,
                                   uv[0], uv[1], uv[2], uv[3], color, p->angle, s.surface);
}
