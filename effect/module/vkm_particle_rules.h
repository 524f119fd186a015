// What the pooled particle modules share (the billboard Ex and PV modules,
// and the tails, lines and thunder that spray particles of the same kind):
// the pool with its active and idle lists, colour keys, the scale curve,
// texture pattern animation, the death test, the angle of a velocity on
// screen, the camera's screen axes, and the rotation that turns one
// direction into another.
//
// Every count read from data is capped at kVkmParticleCountMax (65535):
// a larger or negative count fails the module as an allocation failure
// does, so a pool or key table never holds more than 65535 entries.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "effect/core/iz_interpolation.h"
#include "effect/core/iz_matrix.h"
#include "effect/core/kf_vector.h"
#include "effect/module/vkm_shared.h"
#include "effect/runtime/vkk_mom_base.h"

inline constexpr int64_t kVkmParticleCountMax = 65535;
inline bool VkmCountUsable(int64_t n) { return n >= 0 && n <= kVkmParticleCountMax; }

// One particle of a pool: the fields every pooled module keeps.
struct VkmParticle {
    KfVector acceleration{};
    KfVector velocity{};
    KfVector position{};
    float scaleTime = 0.0f;
    float colorTime = 0.0f;
    float deathValue = 0.0f;  // remaining life, or the speed value
    float patternTimer = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    int32_t pattern = 0;
    int32_t angle = 0;  // binary angle
    uint32_t dead = 0;
    VkmParticle* prev = nullptr;
    VkmParticle* next = nullptr;
};

// A fixed pool of records P (derived from VkmParticle): emission takes the
// idle head to the active head; dead ones go back to the idle head.
template <class P>
class VkmParticlePool {
public:
    // False for a count outside the cap or a failed allocation.
    bool Allocate(int64_t n) {
        records.reset();
        active = idle = nullptr;
        size = 0;
        if (!VkmCountUsable(n)) return false;
        records.reset(new (std::nothrow) P[static_cast<size_t>(n)]);
        if (records == nullptr && n != 0) return false;
        size = static_cast<int32_t>(n);
        for (int32_t i = 0; i < size; ++i) {
            records[i].prev = i > 0 ? &records[i - 1] : nullptr;
            records[i].next = i + 1 < size ? &records[i + 1] : nullptr;
        }
        idle = size > 0 ? &records[0] : nullptr;
        return true;
    }
    // _GetIdlingParticle: null when the pool is exhausted.
    P* TakeIdle() {
        P* p = idle;
        if (p == nullptr) return nullptr;
        idle = static_cast<P*>(p->next);
        if (idle != nullptr) idle->prev = nullptr;
        p->prev = nullptr;
        p->next = active;
        if (active != nullptr) active->prev = p;
        active = p;
        return p;
    }
    // _DeleteParticle.
    void ReleaseDead() {
        for (P* p = active; p != nullptr;) {
            P* const following = static_cast<P*>(p->next);
            if (p->dead != 0) {
                if (p->prev != nullptr) p->prev->next = p->next;
                else active = static_cast<P*>(p->next);
                if (p->next != nullptr) p->next->prev = p->prev;
                p->prev = nullptr;
                p->next = idle;
                if (idle != nullptr) idle->prev = p;
                idle = p;
            }
            p = following;
        }
    }
    template <class F>
    void ForEachActive(F f) {
        for (P* p = active; p != nullptr; p = static_cast<P*>(p->next)) f(p);
    }

    std::unique_ptr<P[]> records;
    P* active = nullptr;
    P* idle = nullptr;
    int32_t size = 0;
};

// ---- parameter records ------------------------------------------------------------------------------

struct _vkmColorKey {
    static constexpr uint32_t kSize = 0x14;
    float duration;  // from the previous key
    float rgba[4];
};
struct _vkmScaleKey {
    static constexpr uint32_t kSize = 0x20;
    float duration;
    float x, y;
    float shape[5];  // tension, continuity, bias, ease in, ease out
};

// ---- colour keys ------------------------------------------------------------------------------------

// (int)(value x 255) per channel, the low eight bits of each, A R G B.
uint32_t VkmPackColor(const float* rgba);

class VkmColorKeys {
public:
    // Copies the list; false (nothing kept) for a list that is empty, over
    // the cap, outside the block, or with a negative duration.
    bool Load(_vkkMomBase& m, const IzRecord<_vkmGoalList>& list);
    // Colour time after a step: wrapped by the cycle with loop, else held at
    // the cycle once reached.
    float Advance(float time, float step, bool loop) const;
    uint32_t At(float time) const;
    uint32_t First() const { return m_first; }
    float Cycle() const { return m_cycle; }

private:
    std::vector<_vkmColorKey> m_keys;
    float m_cycle = 0.0f;
    uint32_t m_first = 0;
};

// ---- scale curve ------------------------------------------------------------------------------------

class VkmScaleCurve {
public:
    // _CreateSplineObject: two keys a line, three and more a KB spline.
    // False for fewer than two keys, a list over the cap or outside the
    // block, or a spline that cannot be built.
    bool Load(_vkkMomBase& m, const IzRecord<_vkmGoalList>& list);
    KfVector At(float time) const;
    float Cycle() const { return m_cycle; }

private:
    float m_cycle = 0.0f;
    float m_first[2] = {0.0f, 0.0f};
    float m_slope[2] = {0.0f, 0.0f};
    std::unique_ptr<IzInterpolationKBSpline> m_spline;
};

// Scale time after a step in the draw: past the cycle 0 (loop) or the
// cycle; in the pre-roll it drops by the cycle instead.
float VkmScaleTimeDraw(float time, float step, float cycle, bool loop);
float VkmScaleTimePreRoll(float time, float step, float cycle, bool loop);

// ---- pattern animation ------------------------------------------------------------------------------

struct VkmPattern {
    int32_t divisions = 1;
    int32_t count = 0;
    int32_t first = 0;
    int32_t last = 0;
    int32_t mode = -1;  // 0 to 3; -1: a direction other than forward or backward
    bool repeat = false;
    float cell = 1.0f;

    // Count, range and mode from the settings. False for divisions of 0 or
    // below (or whose square leaves 32 bits) and for a first or last
    // pattern outside the grid.
    bool Set(int32_t divisions, int32_t first, int32_t last, int32_t direction, bool repeat);
    // _SetPatternAnimation: the pattern after k. Modes outside 0 to 3 keep k.
    int32_t Next(int32_t k) const;
    // _getRandomPattern with the engine's u; 0 for a modulus of 0 or below
    // or a mode outside 0 to 3.
    int32_t Random(uint32_t u) const;
    // u0, v0, u1, v1 of pattern k of the grid.
    void Rect(int32_t k, float* uv) const;
};

// ---- motion -----------------------------------------------------------------------------------------

// _CheckDelete: death 0 counts the value down by step; 1 dead at or above
// the speed value, 2 at or below it; others never. Sets the dead flag.
bool VkmParticleDies(VkmParticle* p, int32_t death, float step);
// velocity += acceleration x step; position += velocity x step.
void VkmParticleMove(VkmParticle* p, float step);

// The camera's screen axes: d x (0, 1, 0) and that x d, each unit, or
// (0, 1, 0) when degenerate. Without a current camera both are (0, 1, 0).
void VkmScreenAxes(KfVector* axis1, KfVector* axis2);
// The current camera's position and target; the origin without one.
void VkmCameraPoints(KfVector* position, KfVector* target);

// _Vector2Angle: the binary angle of v on screen, 0 at screen up. banded:
// the table of six bands; else through the arc cosine.
int32_t VkmVector2Angle(const KfVector& v, const KfVector& axis1, const KfVector& axis2, bool banded);

// _createQuaternion: the rotation (x, y, z, w) that turns unit a into unit
// b about a x b; (0, 0, 0, 1) when the axis has no length.
KfVector VkmCreateQuaternion(const KfVector& a, const KfVector& b);
// The rotation matrix of q, no translation.
void VkmQuaternionMatrix(IzMatrix* m, const KfVector& q);

// The count word at the head of the leaf's resource reference; 0 when the
// leaf has none.
uint32_t VkmLeafResourceCount(const _vkkLeafStatus* leaf);
