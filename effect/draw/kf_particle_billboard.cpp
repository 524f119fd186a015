/*
 * Simulates billboard particles as a function of time. Init lays out one memory block and rolls
 * each particle's constants; each orbit calculation then works out position, size, colour, pattern
 * and rotation from the particle's age and packs the visible ones into the block's vertex array.
 * Particles repeat in cycles of their own life, and a new cycle sets up birth place, velocity and
 * acceleration afresh. Those values and the wind added to the birth place carry over between
 * calls. Changes to launch settings therefore show at the next birth, changes to colour or size at
 * the next calculation.
 */
#include "effect/draw/kf_particle_billboard.h"

#include <cmath>
#include <cstring>

#include "effect/core/iz_convert.h"
#include "src/scene/Random.h"

namespace {

// Angles are kept as 65536 to a turn: 65536 / 360 is this factor, so 90 degrees become 16384, and
// 2 pi / 65536 leads on to radians.
constexpr float kDegreesToAngle = 182.04445f;
constexpr float kAngleToRadians = 9.5873802e-05f;

// u0, v0, u1, v1 of pattern k of a columns x rows grid, row by row.
template <int C, int R>
struct PatternTable {
    float uv[C * R][4];
    constexpr PatternTable() : uv() {
        // In the 8 x 4 grid, pattern 10 is column 2 of row 1 and gets u 0.25 to 0.375 and v 0.25
        // to 0.5.
        for (int k = 0; k < C * R; ++k) {
            uv[k][0] = static_cast<float>(k % C) / C;
            uv[k][1] = static_cast<float>(k / C) / R;
            uv[k][2] = uv[k][0] + 1.0f / C;
            uv[k][3] = uv[k][1] + 1.0f / R;
        }
    }
};
constexpr PatternTable<1, 1> pattern_2_UV_1;
constexpr PatternTable<4, 4> pattern_2_UV_16;
constexpr PatternTable<8, 4> pattern_2_UV_32;
// Indexed by the same division as the table list below, so the entries of both have to stay in
// step.
constexpr uint32_t maxtable[3] = {1, 16, 32};
const float* const divishion[3] = {&pattern_2_UV_1.uv[0][0], &pattern_2_UV_16.uv[0][0], &pattern_2_UV_32.uv[0][0]};
// In degrees these are 0, 45, 90, 180, 270 and 315.
constexpr int32_t angletable[6] = {0, 8192, 16384, 32768, 49152, 57344};
constexpr float baseinit[4] = {1.0f, 1.0f, 1.0f, 1.0f};

float r() { return _sRandom::getRandMT_F32(); }
// With r() running from 0 to 1 this spans centre - spread to centre + spread: 10 and 2 give 8 to
// 12.
float uniform(float centre, float spread) { return (centre - spread) + 2.0f * spread * r(); }
// The product is formed unsigned because signed overflow is undefined. Wrapping at 2^32 does not
// change an angle, since that is a whole number of turns.
int32_t mulWrap(uint32_t a, uint32_t b) { return static_cast<int32_t>(a * b); }

// Upper-left 3x3 of m times v; w kept.
void turn(KfVector* v, const _sSerial::_sMatrix44& m) {
    // Each result needs all three inputs, so they are copied before the first is overwritten.
    const KfVector in = *v;
    v->x = m.m[0][0] * in.x + m.m[0][1] * in.y + m.m[0][2] * in.z;
    v->y = m.m[1][0] * in.x + m.m[1][1] * in.y + m.m[1][2] * in.z;
    v->z = m.m[2][0] * in.x + m.m[2][1] * in.y + m.m[2][2] * in.z;
}

// Starts one life of a particle. The fixed azimuth is multiplied by cycle + 1, so each life heads
// another way without a new random number: an azimuth of 16384 gives 90 degrees in cycle 0 and 180
// in cycle 1.
void KfPaticleBillboardSetUpSub(KfParticleBillboardSub* p, const KfParticleBillboard* b, uint32_t cycle,
                                const _sSerial::_sMatrix44* matrix) {
    const float phi =
        static_cast<float>(mulWrap(cycle + 1u, static_cast<uint32_t>(p->azimuth))) * kAngleToRadians;
    const float cp = std::cos(phi), sp = std::sin(phi);
    // Type 0 is born on a circle of the particle's own radius in the xz plane, type 1 anywhere in
    // a box centred on the origin, any other type at the origin.
    if (b->birthType == 0) {
        p->birth = {cp * p->radius, 0.0f, sp * p->radius, 1.0f};
    } else if (b->birthType == 1) {
        p->birth.x = r() * b->birthBox.x - b->birthBox.x * 0.5f;
        p->birth.y = r() * b->birthBox.y - b->birthBox.y * 0.5f;
        p->birth.z = r() * b->birthBox.z - b->birthBox.z * 0.5f;
        p->birth.w = 1.0f;
    } else {
        p->birth = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    // A radial launch moves outward along the ring's azimuth, so it applies to type 0 alone; other
    // types use v0 even when radial is set.
    if (b->radial != 0 && b->birthType == 0) {
        const float speed = uniform(b->radialSpeed, b->radialSpeedSpread);
        // Elevations are already in angle units here. 30 degrees with a spread of 10 are 5461 and
        // 1820, so e runs from 3641 to 7281, about 20 to 40 degrees.
        const int32_t e = IzTruncate(b->elevation) - IzTruncate(b->elevationSpread) +
                          IzTruncate(2.0f * b->elevationSpread * r());
        const float theta = static_cast<float>(e) * kAngleToRadians;
        const float ct = std::cos(theta);
        p->velocity = {speed * ct * cp, speed * std::sin(theta), speed * ct * sp, 1.0f};
    } else {
        p->velocity.x = uniform(b->v0.x, b->v0Spread.x);
        p->velocity.y = uniform(b->v0.y, b->v0Spread.y);
        p->velocity.z = uniform(b->v0.z, b->v0Spread.z);
        p->velocity.w = 1.0f;
    }
    p->acceleration = b->acceleration;
    p->axis = {0.0f, 1.0f, 0.0f, 0.0f};  // pivotsrc
    // The matrix is applied once, at birth, so moving the emitter later does not drag living
    // particles along. Only the birth place takes the translation; velocity and acceleration given
    // in world space are not turned.
    if (matrix != nullptr) {
        const KfVector q = p->birth;
        for (int i = 0; i < 3; ++i) {
            const float v = matrix->m[i][0] * q.x + matrix->m[i][1] * q.y + matrix->m[i][2] * q.z + matrix->m[i][3];
            (i == 0 ? p->birth.x : i == 1 ? p->birth.y : p->birth.z) = v;
        }
        if (b->velocityInWorld == 0) turn(&p->velocity, *matrix);
        if (b->accelerationInWorld == 0) turn(&p->acceleration, *matrix);
        turn(&p->axis, *matrix);
    }
    // Added after the turns, so that the velocity used is the final one. A negative k makes the
    // acceleration work against the launch.
    const float k = b->accelerationPlusV0;
    p->acceleration.x += p->velocity.x * k;
    p->acceleration.y += p->velocity.y * k;
    p->acceleration.z += p->velocity.z * k;
}

// Gives the position at age t directly, as birth place plus displacement, so frames may be skipped
// without error building up.
KfVector _CalcSub_obit(const KfParticleBillboardSub* p, const KfParticleBillboard* b, float t) {
    const KfVector& v = p->velocity;
    const KfVector& a = p->acceleration;
    const float k = b->drag;
    KfVector d;
    // Without drag the displacement is v * t + a * t * t / 2. The other formula divides by k, so 0
    // needs this branch.
    if (k == 0.0f) {
        d = {v.x * t + 0.5f * a.x * t * t, v.y * t + 0.5f * a.y * t * t, v.z * t + 0.5f * a.z * t * t, 0.0f};
    } else {
        // This solves velocity' = a - k * velocity. With v 2, a 0, k 1 and t 1, g is about 0.63
        // and the displacement 1.26, against 2 without drag.
        const float g = (1.0f - KfPaticleBillboardExp(-k * t)) / (k * k);
        d = {a.x * t / k + (k * v.x - a.x) * g, a.y * t / k + (k * v.y - a.y) * g, a.z * t / k + (k * v.z - a.z) * g,
             0.0f};
    }
    // The displacement is turned about the axis through the birth place, by orbitSpeed times the
    // age.
    if (p->orbitSpeed != 0 || b->spiral != 0) {
        const float angle =
            static_cast<float>(IzTruncate(static_cast<float>(p->orbitSpeed) * t)) * kAngleToRadians;
        float s = std::sin(angle), c = std::cos(angle);
        if (b->spiral != 0) {
            // The factor falls from 1 at birth towards 0 at the end of life. Scaling both s and c
            // shrinks the part of the displacement across the axis, while C = 1 - c leaves the
            // part along the axis whole, so the particle spirals in on the axis.
            const float f = (p->life - t) / p->life;
            s *= f;
            c *= f;
        }
        float ax = p->axis.x, ay = p->axis.y, az = p->axis.z;
        // A scaling birth matrix leaves the turned axis off unit length.
        const float len = std::sqrt(ax * ax + ay * ay + az * az);
        if (len > 0.0f) {
            ax /= len;
            ay /= len;
            az /= len;
        }
        const float C = 1.0f - c;
        const KfVector in = d;
        d.x = (c + C * ax * ax) * in.x + (C * ax * ay - s * az) * in.y + (C * ax * az + s * ay) * in.z;
        d.y = (C * ax * ay + s * az) * in.x + (c + C * ay * ay) * in.y + (C * ay * az - s * ax) * in.z;
        d.z = (C * ax * az - s * ay) * in.x + (C * ay * az + s * ax) * in.y + (c + C * az * az) * in.z;
    }
    return {p->birth.x + d.x, p->birth.y + d.y, p->birth.z + d.z, 0.0f};
}

uint32_t _CalcSub_col(const KfParticleBillboard* b, float t, float life) {
    const float* from;
    const float* to;
    float f;
    // The colour runs from birth to middle, to middle2 and to end. With life 100, fadeIn 20 and
    // fadeOut 30, age 45 lies in the second stretch at (45 - 20) / 50 = 0.5. The age stays at or
    // above 0 and below life, so a fade of 0 frames is not divided by.
    if (b->fadeIn > t) {
        from = b->colorBirth, to = b->colorMiddle, f = t / b->fadeIn;
    } else if (life - b->fadeOut > t) {
        from = b->colorMiddle, to = b->colorMiddle2, f = (t - b->fadeIn) / (life - b->fadeIn - b->fadeOut);
    } else {
        from = b->colorMiddle2, to = b->colorEnd, f = (t - (life - b->fadeOut)) / b->fadeOut;
    }
    uint32_t byte[4];
    for (int i = 0; i < 4; ++i)
        byte[i] = static_cast<uint32_t>(IzTruncate((from[i] + (to[i] - from[i]) * f) * (b->baseColor[i] * 255.0f))) &
                  0xFFu;
    // The colour arrays are in the order r, g, b, a, while the packed word has alpha in its top
    // byte, then red, green and blue. Each byte was masked and not clamped, so colour times base
    // colour has to stay within 0 to 1.
    return byte[3] << 24 | byte[0] << 16 | byte[1] << 8 | byte[2];
}

// The pattern shown at age t; pattern 0 when the count leaves no choice.
uint32_t pattern(const KfParticleBillboard* b, float age, float life) {
    // A rate of 0 comes from 0 frames per pattern: no animation.
    if (b->patternCount == 0 || b->patternRate == 0.0f) return 0;
    uint32_t k;
    if (b->patternRate > 0.0f) {
        // A positive rate loops through the patterns: at 0.25 and age 50 with 8 patterns, 12 % 8
        // shows pattern 4.
        k = static_cast<uint32_t>(IzTruncate(b->patternRate * age)) % b->patternCount;
    } else {
        // A negative rate plays the patterns once over the whole life: 16 patterns at age 25 of
        // 100 show number 4. The limits below keep rounding from stepping outside the table.
        const int32_t i = IzTruncate(static_cast<float>(b->patternCount) * age / life);
        k = i < 0 ? 0u : static_cast<uint32_t>(i);
        if (k >= b->patternCount) k = b->patternCount - 1;
    }
    return k;
}

// Adds at most one vertex for the particle. One that is still waiting for its delay, or whose
// births have ended, adds none.
void _CalcSub(KfParticleBillboardSub* p, KfParticleBillboard* b, float time, const KfVector* wind,
              const _sSerial::_sMatrix44* matrix) {
    const float life = p->life;
    const float elapsed = time - p->delay;
    // Lives can be rolled at 0 or below when the spread exceeds the mean; such a particle is not
    // shown, and the divisions by life below rely on this test.
    if (!(life > 0.0f) || elapsed < 0.0f) return;
    // Delay 10, life 40 and time 100 give elapsed 90, cycle 2 and age 10.
    const uint32_t cycle = static_cast<uint32_t>(IzTruncate(elapsed / life));
    // A life begun before endBirth runs to its end. With endBirth 100 and life 40, cycle 2 began
    // at 80 and plays on to 120, while cycle 3 does not start. An endBirth of 0 or less means no
    // end.
    if (b->endBirth > 0.0f && elapsed >= b->endBirth && static_cast<float>(cycle) * life >= b->endBirth) return;
    float age = std::fmod(elapsed, life);
    if (age < 0.0f) age += life;
    // Wind is added once per call and not scaled by time, so the drift depends on how often the
    // block is calculated. A new cycle discards it by setting the birth place again, and so does a
    // jump in time to another cycle.
    if (cycle == p->cycle && p->setUp != 0) {
        p->birth.x += wind->x;
        p->birth.y += wind->y;
        p->birth.z += wind->z;
    } else {
        KfPaticleBillboardSetUpSub(p, b, cycle, matrix);
        p->setUp = 1;
        p->cycle = cycle;
    }
    // The slot is the number of vertices so far, not the particle's index, so skipped particles
    // leave no gaps. Each particle adds one at most, so the array of count entries suffices.
    KfParticleBillboardVertex& out = b->vertices[b->vertexCount];
    const KfVector at = _CalcSub_obit(p, b, age);
    out.x = at.x;
    out.y = at.y;
    out.z = at.z;
    const float* uv = b->patternTable + 4 * pattern(b, age, life);
    out.u0 = uv[0];
    out.v0 = uv[1];
    out.u1 = uv[2];
    out.v1 = uv[3];
    // A negative sizeGrowth shrinks the particle, and the size stops at 0 instead of turning the
    // quad inside out.
    const float w = age * b->sizeGrowth + p->size;
    const float h = w * b->scaleRatioY;
    out.width = w < 0.0f ? 0.0f : w;
    out.height = h < 0.0f ? 0.0f : h;
    // Adds a stepped turn to a smooth one. A rate of 0.1 with a step of 16384 has made 2 steps at
    // age 25, which is half a turn. The sum is unsigned so that it may wrap.
    out.rotation = static_cast<int32_t>(
        static_cast<uint32_t>(mulWrap(static_cast<uint32_t>(IzTruncate(b->rotationPatternRate * age)),
                                      static_cast<uint32_t>(b->rotationPatternStep))) +
        static_cast<uint32_t>(IzTruncate(b->rotationSpeed * age + p->angle)));
    out.color.argb = _CalcSub_col(b, age, life);
    out.surface = 0;
    ++b->vertexCount;
}

void copy4(float* to, const float* from) { std::memcpy(to, from, 4 * sizeof(float)); }

}  // namespace

// Sums the series up to the fifth power for the absolute value and takes the reciprocal for a
// negative y. The terms then do not cancel, and the result for a negative y stays between 0 and 1.
// It is an approximation: -10 gives about 0.00068, where the exact value is 0.000045.
float KfPaticleBillboardExp(float y) {
    const float x = std::fabs(y);
    const float x2 = x * x, x3 = x2 * x, x4 = x3 * x, x5 = x4 * x;
    const float p = 1.0f + x + x2 * 0.5f + x3 * 0.16666667f + x4 * 0.041666668f + x5 * 0.0083333338f;
    return y < 0.0f ? 1.0f / p : p;
}

// Has to match the layout that KfParticleBillboardInit sets up: the header, then count particles,
// then count vertices.
size_t KfParticleBillboardCalcSize(const KfParticleBillboardParam* param) {
    if (param == nullptr) return 0;
    return sizeof(KfParticleBillboard) +
           size_t{param->count} * (sizeof(KfParticleBillboardSub) + sizeof(KfParticleBillboardVertex));
}

// The caller provides b with at least KfParticleBillboardCalcSize(q) bytes.
void KfParticleBillboardInit(KfParticleBillboard* b, const KfParticleBillboardParam* q, uint32_t mode) {
    if (b == nullptr || q == nullptr) return;
    const uint32_t n = q->count;
    // Both arrays lie in the same block behind the header. The pointers are absolute, so a block
    // copied elsewhere would still point into the old one.
    b->particles = reinterpret_cast<KfParticleBillboardSub*>(b + 1);
    b->count = static_cast<int32_t>(n);
    b->vertices = reinterpret_cast<KfParticleBillboardVertex*>(b->particles + n);
    b->vertexCount = 0;
    b->emitPeriod = q->emitPeriod;
    b->endBirth = q->endBirth;
    b->life = q->life;
    b->lifeSpread = q->lifeSpread;
    b->birthEndFade = 1;
    b->birthType = q->birthType;
    b->birthRadius = q->birthRadius;
    b->birthBox = q->birthBox;
    b->radial = q->radial;
    b->v0 = q->v0;
    b->v0Spread = q->v0Spread;
    b->radialSpeed = q->radialSpeed;
    b->radialSpeedSpread = q->radialSpeedSpread;
    b->elevation = static_cast<float>(IzTruncate(q->elevation * kDegreesToAngle));
    b->elevationSpread = static_cast<float>(IzTruncate(q->elevationSpread * kDegreesToAngle));
    b->acceleration = q->acceleration;
    b->accelerationPlusV0 = 0.0f;
    b->drag = q->drag;
    b->spiral = q->spiral;
    b->velocityInWorld = q->velocityInWorld;
    b->accelerationInWorld = q->accelerationInWorld;
    // Tables of three divisions: any other division shows the whole texture.
    b->division = q->division <= 2 ? q->division : 0;
    // Capped at the table's size, so that pattern() cannot pick an entry beyond it.
    b->patternCount = q->patternCount < maxtable[b->division] ? q->patternCount : maxtable[b->division];
    b->patternTable = divishion[b->division];
    // The sign selects the mode: 4 frames per pattern become a rate of 0.25, 0 stops the
    // animation, and a negative value spreads the patterns over the life.
    b->patternRate = q->framesPerPattern < 0.0f    ? -1.0f
                     : q->framesPerPattern == 0.0f ? 0.0f
                                                   : 1.0f / q->framesPerPattern;
    copy4(b->colorBirth, q->colorBirth);
    copy4(b->colorMiddle, q->colorMiddle);
    // Both middle colours start equal, so the colour holds still between the fades until
    // KfParticleBillboard_SetColorMiddle2 changes the second.
    copy4(b->colorMiddle2, q->colorMiddle);
    copy4(b->colorEnd, q->colorEnd);
    b->fadeIn = q->fadeIn;
    b->fadeOut = q->fadeOut;
    b->sizeGrowth = q->sizeGrowth;
    b->scaleRatioY = 1.0f;
    b->rotationPatternStep = 0;
    b->rotationPatternRate = 0.0f;
    b->rotationSpeed = q->rotationSpeed * kDegreesToAngle;
    copy4(b->baseColor, baseinit);
    b->middle2 = 0;
    b->texture = nullptr;
    b->blendMode = 0;
    for (uint32_t i = 0; i < n; ++i) {
        KfParticleBillboardSub& p = b->particles[i];
        p.cycle = 0;
        // Forces the set-up on the first calculation; cycle 0 alone would look like a life already
        // under way.
        p.setUp = 0;
        p.radius = r() * q->birthRadius;
        p.azimuth = IzTruncate(r() * 65536.0f);
        p.orbitSpeed = IzTruncate(uniform(q->orbitSpeed, q->orbitSpeedSpread) * kDegreesToAngle);
        p.life = uniform(q->life, q->lifeSpread);
        // Bit 0 of mode spaces the births evenly: with a period of 60 and 30 particles, particle 5
        // starts at 10. Otherwise the start is random within the period.
        p.delay = (mode & 1) != 0 ? static_cast<float>(i) * q->emitPeriod / static_cast<float>(n) : r() * q->emitPeriod;
        p.size = uniform(q->size, q->sizeSpread);
        p.angle = (r() * 2.0f * q->angleSpread - q->angleSpread) * kDegreesToAngle;
        p.birth = p.velocity = p.acceleration = {0.0f, 0.0f, 0.0f, 1.0f};
        p.axis = {0.0f, 1.0f, 0.0f, 0.0f};
    }
}

void KfParticleBillboardCalculateOrbit(KfParticleBillboard* block, float time, const _sSerial::_sMatrix44* matrix) {
    static const KfVector wind = {0.0f, 0.0f, 0.0f, 0.0f};
    KfParticleBillboardCalculateOrbit_WithWind(block, time, &wind, matrix);
}

void KfParticleBillboardCalculateOrbit_WithWind(KfParticleBillboard* block, float time, const KfVector* wind,
                                                const _sSerial::_sMatrix44* matrix) {
    // Without wind the call does nothing, and the vertices of the last calculation stay in place.
    if (wind == nullptr) return;
    block->vertexCount = 0;
    for (int32_t i = 0; i < block->count; ++i) _CalcSub(&block->particles[i], block, time, wind, matrix);
}

void KfParticleBillboard_GetBaseColor(const KfParticleBillboard* b, float* rgba) {
    if (b != nullptr && rgba != nullptr) copy4(rgba, b->baseColor);
}
void KfParticleBillboard_SetBaseColor(KfParticleBillboard* b, const float* rgba) {
    if (b != nullptr && rgba != nullptr) copy4(b->baseColor, rgba);
}
float KfParticleBillboard_GetEndBirth(const KfParticleBillboard* b) { return b != nullptr ? b->endBirth : 0.0f; }
void KfParticleBillboard_ChengeEndBirth(KfParticleBillboard* b, float frames) {
    if (b != nullptr) b->endBirth = frames;
}
uint32_t KfParticleBillboard_GetBirthType(const KfParticleBillboard* b) { return b != nullptr ? b->birthType : 3u; }
float KfParticleBillboard_GetBirthRadius(const KfParticleBillboard* b) { return b != nullptr ? b->birthRadius : 0.0f; }
// Rolls every particle's radius again. Living particles keep their birth place, and the new radius
// counts from their next life.
void KfParticleBillboard_ChengeBirthRadius(KfParticleBillboard* b, float radius) {
    if (b == nullptr) return;
    b->birthRadius = radius;
    for (int32_t i = 0; i < b->count; ++i) b->particles[i].radius = r() * radius;
}
void KfParticleBillboard_GetBirthBox(const KfParticleBillboard* b, KfVector* box) {
    if (b != nullptr && box != nullptr) *box = b->birthBox;
}
void KfParticleBillboard_ChengeBirthBox(KfParticleBillboard* b, const KfVector* box) {
    if (b != nullptr && box != nullptr) b->birthBox = *box;
}
int KfParticleBillboard_CheckRadially(const KfParticleBillboard* b) { return b->radial != 0 ? 1 : 0; }
void KfParticleBillboard_GetV0_direct(const KfParticleBillboard* b, KfVector* velocity, KfVector* spread) {
    if (b == nullptr) return;
    if (velocity != nullptr) *velocity = b->v0;
    if (spread != nullptr) *spread = b->v0Spread;
}
// A null argument leaves that half as it is.
void KfParticleBillboard_ChengeV0_direct(KfParticleBillboard* b, const KfVector* velocity, const KfVector* spread) {
    if (b == nullptr) return;
    if (velocity != nullptr) b->v0 = *velocity;
    if (spread != nullptr) b->v0Spread = *spread;
}
void KfParticleBillboard_GetV0_radially(const KfParticleBillboard* b, float* speed, float* speedSpread,
                                        float* elevation, float* elevationSpread) {
    if (b == nullptr || speed == nullptr || speedSpread == nullptr || elevation == nullptr ||
        elevationSpread == nullptr)
        return;
    *speed = b->radialSpeed;
    *speedSpread = b->radialSpeedSpread;
    *elevation = b->elevation;
    *elevationSpread = b->elevationSpread;
}
// Elevation and spread are taken in angle units, 65536 to a turn, and not in the degrees that Init
// converts. KfParticleBillboard_GetV0_radially returns the same units.
void KfParticleBillboard_ChengeV0_radially(KfParticleBillboard* b, float speed, float speedSpread, float elevation,
                                           float elevationSpread) {
    if (b == nullptr) return;
    b->radialSpeed = speed;
    b->radialSpeedSpread = speedSpread;
    b->elevation = elevation;
    b->elevationSpread = elevationSpread;
}
void KfParticleBillboard_GetAcceleration(const KfParticleBillboard* b, KfVector* a) {
    if (b != nullptr && a != nullptr) *a = b->acceleration;
}
// Read at birth, so particles already flying keep their old acceleration.
void KfParticleBillboard_ChengeAcceleration(KfParticleBillboard* b, const KfVector* a) {
    if (b != nullptr && a != nullptr) b->acceleration = *a;
}
void KfParticleBillboard_BirthEndFadeOFF(KfParticleBillboard* b) {
    if (b != nullptr) b->birthEndFade = 0;
}
void KfParticleBillboard_SetAccelerationPlusV0(KfParticleBillboard* b, float k) {
    if (b != nullptr) b->accelerationPlusV0 = k;
}
// An index outside 0 to 5 uses entry 0, which does not turn, and a frame count of 0 or less stops
// the stepping.
void KfParticleBillboard_SetRotationPatternAnimation(KfParticleBillboard* b, int32_t index, float frames) {
    if (b == nullptr) return;
    b->rotationPatternStep = index >= 0 && index < 6 ? angletable[index] : angletable[0];
    b->rotationPatternRate = frames > 0.0f ? 1.0f / frames : 0.0f;
}
void KfParticleBillboard_SetScaleRatioY(KfParticleBillboard* b, float ratio) {
    if (b != nullptr) b->scaleRatioY = ratio;
}
void KfParticleBillboard_SetColorMiddle2(KfParticleBillboard* b, const float* rgba) {
    if (b == nullptr || rgba == nullptr) return;
    copy4(b->colorMiddle2, rgba);
    b->middle2 = 1;
}
