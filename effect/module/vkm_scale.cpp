/*
 * Computes the axis factors that _vkmScaleBase::Exec applies to the leaf's matrix. The plain Add
 * and Accel forms are recomputed from the counter, while their random counterparts start from 1
 * plus the growth due and then sum steps, because a redraw may change the rate midway.
 * ExecCalling1st has to run before ExecCallingNow where a draw or a curve is used, as it makes the
 * first one. The Goal modules follow a VkmGoalPath, whose current value is either the scale or,
 * for AddGoal, its velocity.
 */
#include "effect/module/vkm_scale.h"

namespace {

// The neutral scale that growth is added to; the fourth component is 0, as in
// _vkmScaleBase::scale.
constexpr KfVector kOne{1.0f, 1.0f, 1.0f, 0.0f};

}  // namespace

_vkmScaleNormal::_vkmScaleNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmScaleBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmVectorParam>();
    Seal();
}

_vkmScaleAdd::_vkmScaleAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool accel)
    : _vkmScaleBase(t, b, l), m_accel(accel) {
    if (!IsFailed()) m_param = Param<_vkmVectorSelParam>();
    Seal();
}

void _vkmScaleAdd::ExecCallingNow(IzMatrix*, float) {
    const float t = GetGTCounter(static_cast<int>(m_param->sel));
    // A closed form of the counter, so no error builds up: growth 0.5 at t = 4 gives 1 + 2 = 3, or
    // with m_accel 1 + 0.5 x 8 = 5.
    scale = VkmSum(kOne, VkmScaled(VkmVec(m_param->vector), m_accel ? 0.5f * t * t : t));
}

// ---- the Random variants -----------------------------------------------------------------------------

_vkmScaleRandomNormal::_vkmScaleRandomNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmScaleBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmScaleRandomNormalParam>();
    Seal();
}

KfVector _vkmScaleRandomNormal::draw() const {
    // A nonzero uniform asks for the same factor on all three axes, which keeps the leaf's
    // proportions.
    return VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, m_param->uniform != 0);
}

void _vkmScaleRandomNormal::ExecCalling1st(IzMatrix*, float) {
    drawn = draw();
    VkmSetApplied(*this);
}

void _vkmScaleRandomNormal::ExecCallingNow(IzMatrix*, float r) {
    if (VkmTakeFirstTick(*this) && VkmRedraws(m_param->mode, r)) drawn = draw();
    // No 1 is added here, so the drawn vector times r is the scale itself: a draw of 2 at r = 0.5
    // leaves the size unchanged.
    scale = VkmScaled(drawn, r);
}

_vkmScaleRandomAdd::_vkmScaleRandomAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool accel)
    : _vkmScaleBase(t, b, l), m_accel(accel) {
    if (!IsFailed()) m_param = Param<_vkmScaleRandomAddParam>();
    Seal();
}

KfVector _vkmScaleRandomAdd::draw() const {
    return VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, m_param->uniform != 0);
}

void _vkmScaleRandomAdd::ExecCalling1st(IzMatrix*, float) {
    drawn = draw();
    const float t = GetGTCounter(static_cast<int>(m_param->sel));
    // Growth already due at the counter's value: a draw of 1 at t = 4 starts at 5, or at 1 + 0.5 x
    // 16 = 9 when accelerating.
    if (!m_accel) scale = VkmSum(kOne, VkmScaled(drawn, t));
    else if (m_param->sel != 0) scale = VkmSum(kOne, VkmScaled(VkmScaled(drawn, 0.5f), t * t));
    VkmSetApplied(*this);
}

void _vkmScaleRandomAdd::ExecCallingNow(IzMatrix*, float r) {
    if (!m_accel) {
        if (!VkmTakeFirstTick(*this)) return;
        if (VkmRedraws(m_param->mode, r)) drawn = draw();
        scale = VkmSum(scale, VkmScaled(drawn, r));
        return;
    }
    // The first tick only computes an increment, since none is waiting yet; later ticks add the
    // waiting one first. That is why the flag is set by hand at the end.
    if ((status & kVKM_FIRST_TICK) != 0) {
        if (VkmRedraws(m_param->mode, r)) drawn = draw();
        scale = VkmSum(scale, increment);
    }
    const float t = GetGTCounter(static_cast<int>(m_param->sel));
    // The steps add up to drawn / 2 x t x t: with a draw of 2 and r = 1, t = 0, 1, 2 gives 1, 3,
    // 5. A redraw shapes only the steps from here on.
    increment = VkmScaled(VkmScaled(drawn, 0.5f), (t + r) * (t + r) - t * t);
    status |= kVKM_FIRST_TICK;
}

// ---- Sin, RandomSin ---------------------------------------------------------------------------------

_vkmScaleSin::_vkmScaleSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmScaleBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmSinParam>();
    Seal();
}

void _vkmScaleSin::ExecCalling1st(IzMatrix*, float) {
    float first[3], second[3];
    VkmSplitBounds(m_param->bounds, first, second);
    sine.Set(m_param->period, first, second, m_param->phase);
    VkmSetApplied(*this);
}

void _vkmScaleSin::ExecCallingNow(IzMatrix*, float) { scale = sine.At(GetGTCounter(static_cast<int>(m_param->sel))); }

_vkmScaleRandomSin::_vkmScaleRandomSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmScaleBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmScaleRandomSinParam>();
    Seal();
}

void _vkmScaleRandomSin::ExecCalling1st(IzMatrix*, float) {
    sine.Draw(VkmDraw(*this, m_param->mode), m_param->ranges, m_param->uniform != 0);
    scale = sine.At(GetGTCounter(static_cast<int>(m_param->sel)));
    VkmSetApplied(*this);
}

void _vkmScaleRandomSin::ExecCallingNow(IzMatrix*, float r) {
    if (!VkmTakeFirstTick(*this)) return;
    if (VkmRedraws(m_param->mode, r)) sine.Draw(VkmDraw(*this, m_param->mode), m_param->ranges, m_param->uniform != 0);
    scale = sine.At(GetGTCounter(static_cast<int>(m_param->sel)));
}

// ---- Goal, RandomGoal, AddGoal ----------------------------------------------------------------------

namespace {

// Lets the constructor's initializer list look at uniform before its body has tested for failure;
// a null result stops the && chain there.
const _vkmScaleRandomGoalParam* randomGoalParam(_vkkMomBase& m) {
    return m.IsFailed() ? nullptr : m.Param<_vkmScaleRandomGoalParam>();
}

}  // namespace

_vkmScaleGoal::_vkmScaleGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, Variant v)
    : _vkmScaleBase(t, b, l),
      path(this,
           IsFailed()      ? IzRecord<_vkmGoalList>()
           : v == kRANDOM ? VkmGoalListOf<_vkmScaleRandomGoalParam>(*this)
                          : VkmGoalListOf<_vkmGoalParam>(*this),
           v == kRANDOM ? VkmGoalPath::kPLAIN_RANDOM : VkmGoalPath::kPLAIN,
           v == kRANDOM ? VkmGoalMode<_vkmScaleRandomGoalParam>(*this) : 0,
           v == kRANDOM && randomGoalParam(*this) != nullptr && randomGoalParam(*this)->uniform != 0),
      m_variant(v) {
    if (!IsFailed()) {
        if (v == kRANDOM) {
            m_mode = randomGoalParam(*this)->mode;
            m_sel = randomGoalParam(*this)->sel;
        } else {
            m_sel = Param<_vkmGoalParam>()->sel;
        }
        // Goal starts its path at every window entry instead; AddGoal's
        // first segment starts from 1 per frame and integrates from 0.
        if (v != kGOAL) path.Restart(kOne);
        // The 1 set by the base class would otherwise be part of the integrated sum.
        if (v == kADD) scale = {};
    }
    Seal();
}

void _vkmScaleGoal::ExecCalling1st(IzMatrix*, float) {
    if (m_variant == kGOAL) path.Restart(kOne);
    // Assigned after the restart, so the counter value stands whatever Restart does to pending.
    path.pending = GetGTCounter(static_cast<int>(m_sel));
    VkmSetApplied(*this);
}

void _vkmScaleGoal::ExecCallingNow(IzMatrix*, float r) {
    if (!VkmPlainGoalStep(*this, path, r, m_variant == kADD, m_variant == kRANDOM, m_mode)) return;
    if (m_variant == kADD) scale = VkmSum(scale, VkmScaled(path.current, r));
    else scale = path.current;
}
