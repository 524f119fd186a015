// What the transform modules share: float-to-integer conversion with a
// defined result for every float, binary angles and their quantised sine,
// the ease curves, the random draws of the Random variants, the sine
// oscillator, the goal path that Goal, RandomGoal and AddGoal walk, and the
// parameter records they read.
#pragma once

#include <cstdint>
#include <new>

#include "effect/core/iz_matrix.h"
#include "effect/core/kf_vector.h"
#include "effect/runtime/vkk_mom_base.h"

// Module classes get their factory and id from here.
template <class T, unsigned long kId>
struct VkmFactory {
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) {
        return new (std::nothrow) T(t, b, l);
    }
    static unsigned long GetId() { return kId; }
};

// The applied bit: set at the window's first tick, cleared after the
// window unless the record keeps the module's effect.
inline bool VkmApplied(const _vkkMomBase& m) { return (m.status & _vkkBase::kSTATUS_STARTED) != 0; }
inline void VkmSetApplied(_vkkMomBase& m) { m.status |= _vkkBase::kSTATUS_STARTED; }
inline void VkmAfterWindow(_vkkMomBase& m) {
    if (m._isKeepAffection() == 0) m.status &= ~_vkkBase::kSTATUS_STARTED;
}
// Low status bits of the Random variants: first tick seen, draw phase.
inline constexpr uint32_t kVKM_FIRST_TICK = 0x1;
inline constexpr uint32_t kVKM_RANDOM_DRAW_PHASE = 0x2;
inline constexpr uint32_t kVKM_DRAW_PHASE = 0x1;
// Takes the first-tick bit; answers whether it was already set.
inline bool VkmTakeFirstTick(_vkkMomBase& m) {
    const bool seen = (m.status & kVKM_FIRST_TICK) != 0;
    m.status |= kVKM_FIRST_TICK;
    return seen;
}

// The base of the transform modules: the applied bit's end after the
// window, and a failure at construction that outlives re-initialisation
// (a module whose data was refused stays inert for its whole life).
class _vkmMomBase : public _vkkMomBase {
public:
    using _vkkMomBase::_vkkMomBase;
    void initializeState(float t) override {
        // The draw request belongs to the module, not to the window.
        const uint32_t draws = callState & kCALL_DRAWS;
        _vkkMomBase::initializeState(t);
        callState |= draws;
        if (m_inert) SetFailed();
    }
    void ExecCallingAfter(IzMatrix*, float) override { VkmAfterWindow(*this); }

protected:
    // Every constructor ends with this.
    void Seal() { m_inert = IsFailed(); }

private:
    bool m_inert = false;
};

// Toward zero; NaN and values outside the 32-bit range give 0x80000000.
int32_t VkmTruncate(float v);
// 32-bit sums wrap.
inline int32_t VkmAddWrap(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
// Degrees to binary angles (65536 to the turn), truncated.
inline int32_t VkmBinaryAngle(float degrees) { return VkmTruncate(degrees * 182.04445f); }
IzRotation VkmBinaryAngles(const KfVector& degrees);
void VkmAddRotation(IzRotation* r, const IzRotation& d);
// The sine of the angle quantised to a binary angle.
float VkmQuantisedSin(float degrees);
// u for s in [0, 1] by curve 0 linear, 1 quarter sine, 2 power; others 0.
float VkmCurve(int32_t curve, float s, uint32_t ease, float exponent);

KfVector VkmScaled(const KfVector& v, float f);
KfVector VkmSum(const KfVector& a, const KfVector& b);
KfVector VkmLerp(const KfVector& a, const KfVector& b, float u);
KfVector VkmSub(const KfVector& a, const KfVector& b);
KfVector VkmCross(const KfVector& a, const KfVector& b);
float VkmDot(const KfVector& a, const KfVector& b);
// Squared lengths at or below this normalise to a fixed fallback.
inline constexpr float kVkmUnitEpsilon = 1.1920929e-7f;
// v of unit length; (0, 1, 0) when its squared length is at most
// kVkmUnitEpsilon.
KfVector VkmUnitOrUp(const KfVector& v);
inline KfVector VkmVec(const float* v) { return {v[0], v[1], v[2], 0.0f}; }

// One drawing pass: minimum + R x (maximum - minimum) with index base + k.
class VkmDraw {
public:
    VkmDraw(const _vkkMomBase& mom, int32_t mode);
    float operator()(float minimum, float maximum, uint32_t k) const;
    // x, y, z with k0, k0 + 1, k0 + 2, or one draw from the x range at k0
    // for all three.
    KfVector Vector(const float* minimum, const float* maximum, bool uniform, uint32_t k0 = 0) const;

private:
    int32_t m_mode;
    uint32_t m_base;
};

// Modes 0 to 2 draw at the window's first tick only; mode 3 again on every
// later tick unless the effect stands still.
inline bool VkmRedraws(int32_t mode, float r) { return mode == 3 && r != 0.0f; }

// A sine oscillation between two bounds per axis.
struct VkmSin {
    float speed = 0.0f;  // degrees per counter unit
    KfVector centre{};
    KfVector amplitude{};
    float phase = 0.0f;

    // first and second: three bounds each. halfway: centre as second +
    // (first - second) / 2 rather than (first + second) / 2.
    void Set(float period, const float* first, const float* second, float phaseDegrees, bool halfway = false);
    // Draws period (k 0), second bounds (k 1 to 3), first bounds (k 4 to 6)
    // and phase (k 7) from the sixteen range values; uniform: period,
    // second and first bound from the x ranges, phase (k 0 to 3).
    void Draw(const VkmDraw& draw, const float* ranges, bool uniform);
    KfVector At(float t) const;
};

// ---- parameter records -----------------------------------------------------------------------------

struct _vkmGoalList {
    static constexpr uint32_t kSize = 0x08;
    uint32_t count;
    uint32_t entries;
};

// Goal records as they lie in the data; plain ones have no space.
struct _vkmGoalRecord {  // translate Goal
    static constexpr uint32_t kSize = 0x2C;
    float value[3];
    int32_t curve;
    float duration;
    float exponent;
    uint32_t ease;
    int32_t space;
    int32_t node;
    uint32_t next;  // continue flag
    int32_t nextIndex;
};
struct _vkmPlainGoalRecord {  // AddGoal, and rotate and scale Goal
    static constexpr uint32_t kSize = 0x24;
    float value[3];
    int32_t curve;
    float duration;
    float exponent;
    uint32_t ease;
    uint32_t next;
    int32_t nextIndex;
};
struct _vkmRandomGoalRecord {  // translate RandomGoal
    static constexpr uint32_t kSize = 0x40;
    float range[6];
    int32_t curve;
    float duration[2];
    float exponent[2];
    uint32_t ease;
    int32_t space;
    int32_t node;
    uint32_t next;
    int32_t nextIndex;
};
struct _vkmPlainRandomGoalRecord {  // rotate and scale RandomGoal
    static constexpr uint32_t kSize = 0x38;
    float range[6];
    int32_t curve;
    float duration[2];
    float exponent[2];
    uint32_t ease;
    uint32_t next;
    int32_t nextIndex;
};

struct _vkmGoalParam {  // Goal and AddGoal of every family
    static constexpr uint32_t kSize = 0x08;
    uint32_t list;
    uint32_t sel;
};
struct _vkmRandomGoalParam {  // translate and rotate RandomGoal
    static constexpr uint32_t kSize = 0x0C;
    uint32_t list;
    int32_t mode;
    uint32_t sel;
};

// The random mode of a goal block P; 0 when it does not fit.
template <class P>
int32_t VkmGoalMode(_vkkMomBase& m) {
    const P* p = m.IsFailed() ? nullptr : m.Param<P>();
    return p != nullptr ? p->mode : 0;
}

// The goal list a parameter block P leads to through its `list` field;
// empty (and the module failed) when the block does not fit.
template <class P>
IzRecord<_vkmGoalList> VkmGoalListOf(_vkkMomBase& m) {
    const IzRecord<P> p = m.ParamRecord<P>();
    return p ? p.template follow<_vkmGoalList>(p->list) : IzRecord<_vkmGoalList>();
}

// Blocks the rotate and scale families share.
struct _vkmVectorParam {  // Normal
    static constexpr uint32_t kSize = 0x0C;
    float vector[3];
};
struct _vkmVectorSelParam {  // Add and Accel
    static constexpr uint32_t kSize = 0x10;
    float vector[3];
    uint32_t sel;
};
struct _vkmSinParam {
    static constexpr uint32_t kSize = 0x24;
    float period;
    float bounds[6];  // x first, x second, y first, ...
    float phase;
    uint32_t sel;
};
// Splits interleaved bounds into first and second per axis.
inline void VkmSplitBounds(const float* b, float* first, float* second) {
    for (int i = 0; i < 3; ++i) {
        first[i] = b[2 * i];
        second[i] = b[2 * i + 1];
    }
}

// ---- the goal path ----------------------------------------------------------------------------------

// A path through a goal list, one segment per goal. The module owns it and
// reads what it needs (start, goal, current value, the record's space).
class VkmGoalPath {
public:
    enum Layout { kGOAL, kPLAIN, kRANDOM, kPLAIN_RANDOM };
    enum Outcome { kFAILED, kEND, kBLEND };
    // Segment steps one call may take; time beyond them carries over.
    static constexpr int kMaxSteps = 4096;

    // An empty list (or one outside the block) fails the module.
    VkmGoalPath(_vkkMomBase* mom, const IzRecord<_vkmGoalList>& list, Layout layout, int32_t mode = 0,
                bool uniform = false);

    bool Usable() const { return m_count != 0; }
    // Goal index i becomes current: start = goal, a new goal (drawn for the
    // random layouts, with a new duration when asked). Untimed loads set the
    // current value to the goal at once. Answers whether the load was timed.
    bool Load(int32_t i, bool newDuration = true);
    // The segment loop for one call. add: the AddGoal rule (fail as soon as
    // the index comes back; pending time 1 per tick). u is set for kBLEND.
    Outcome Step(float r, bool add, float* u);
    // Control messages 0 and 1: the new segment starts at `current`.
    void Control(long id, long value, const KfVector& current);

    // Restarts at goal 0 from `from` (no record, pending 0).
    void Restart(const KfVector& from);

    KfVector start{};
    KfVector goal{};
    KfVector current{};
    uint32_t startIsLocal = 1;
    int32_t index = 0;
    bool hasRecord = false;
    // The current record, normalised.
    int32_t curve = 0;
    float duration = 0.0f;
    float exponent = 0.0f;
    uint32_t ease = 0;
    int32_t space = 0;
    int32_t node = 0;
    uint32_t next = 0;
    int32_t nextIndex = 0;
    float remaining = 0.0f;
    float pending = 0.0f;

private:
    bool fetch(int32_t i, bool newDuration, bool* timed);

    _vkkMomBase* m_mom;
    IzRecord<_vkmGoalList> m_list;
    uint32_t m_count = 0;
    Layout m_layout;
    int32_t m_mode;
    bool m_uniform;
};

// One tick of a path without spaces: the value (for AddGoal the velocity)
// goes to path.current. random: the RandomGoal first-tick redraw. False
// when the module has failed.
bool VkmPlainGoalStep(_vkkMomBase& m, VkmGoalPath& path, float r, bool add, bool random, int32_t mode);

// The table random keyed by a counter (the module's own, or the branch's)
// truncated, plus the leaf's emission index: 0 to 255.
uint32_t VkmEasyRandom(const _vkkMomBase& m, bool branchCounter);

// A leaf colour as 0xAARRGGBB: each channel x 255, truncated, clamped to
// 0 to 255 (NaN gives 0).
uint32_t VkmLeafColor(const HyColorReal& c);
