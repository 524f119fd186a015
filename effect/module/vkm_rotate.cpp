/*
 * Turns degree values from the parameter block into the integer rotation that _vkmRotateBase::Exec
 * applies to the leaf's matrix. The constructors fetch the block and end with Seal; ExecCalling1st
 * then prepares the starting state, and ExecCallingNow updates rotation from the step r or from a
 * GetGTCounter value. The Add and Accel kinds keep summing into rotation, so their starting value
 * matters for the rest of the run, while the others overwrite it.
 */
#include "effect/module/vkm_rotate.h"

namespace {

KfVector halfSquare(const KfVector& a, float t) { return VkmScaled(VkmScaled(a, 0.5f), t * t); }
// a / 2 x ((t + r)^2 - t^2): the step that keeps an integrated path on a t t / 2.
KfVector accelStep(const KfVector& a, float t, float r) {
    // Consecutive steps telescope: with a = 2 and r = 1, t = 0, 1, 2 gives 1, 3, 5, whose sum 9
    // equals halfSquare at t = 3. This also holds when r varies, as long as the next t equals t +
    // r.
    return VkmScaled(VkmScaled(a, 0.5f), (t + r) * (t + r) - t * t);
}

}  // namespace

_vkmRotateNormal::_vkmRotateNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmRotateBase(t, b, l) {
    // m_param stays null on a failed module, so the tick methods, which read it directly, may run
    // only when construction succeeded.
    if (!IsFailed()) m_param = Param<_vkmVectorParam>();
    Seal();
}

void _vkmRotateNormal::ExecCallingNow(IzMatrix*, float r) {
    // Overwrites instead of adding, so the turn follows the step length: 4 degrees with r = 0.5
    // gives 2 degrees.
    rotation = VkmBinaryAngles(VkmScaled(VkmVec(m_param->vector), r));
}

_vkmRotateAdd::_vkmRotateAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmRotateBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmVectorSelParam>();
    Seal();
}

void _vkmRotateAdd::ExecCalling1st(IzMatrix*, float) {
    // Starts from the turn already due at the counter's value: 3 degrees with a counter of 5
    // starts at 15 degrees.
    rotation = VkmBinaryAngles(VkmScaled(VkmVec(m_param->vector), GetGTCounter(static_cast<int>(m_param->sel))));
    VkmSetApplied(*this);
}

void _vkmRotateAdd::ExecCallingNow(IzMatrix*, float r) {
    // While VkmTakeFirstTick returns false the starting value from ExecCalling1st stands, so no
    // step is counted on top of it too early.
    if (VkmTakeFirstTick(*this)) VkmAddRotation(&rotation, VkmBinaryAngles(VkmScaled(VkmVec(m_param->vector), r)));
}

_vkmRotateAccel::_vkmRotateAccel(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmRotateBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmVectorSelParam>();
    Seal();
}

void _vkmRotateAccel::ExecCalling1st(IzMatrix*, float) {
    if (m_param->sel != 0)
        rotation = VkmBinaryAngles(halfSquare(VkmVec(m_param->vector), GetGTCounter(static_cast<int>(m_param->sel))));
    VkmSetApplied(*this);
}

void _vkmRotateAccel::ExecCallingNow(IzMatrix*, float r) {
    // The increment added here was computed on the previous tick and is zero on the first. With
    // vector 2, r = 1 and a counter of 0, 1, 2, rotation becomes 0, 1, 4 degrees, which matches
    // the counter; swapping the two steps would put it one step ahead.
    VkmAddRotation(&rotation, increment);
    const float t = GetGTCounter(static_cast<int>(m_param->sel));
    increment = VkmBinaryAngles(accelStep(VkmVec(m_param->vector), t, r));
}

// ---- the Random variants -----------------------------------------------------------------------------

_vkmRotateRandomNormal::_vkmRotateRandomNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmRotateBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmRotateRandomNormalParam>();
    Seal();
}

void _vkmRotateRandomNormal::ExecCalling1st(IzMatrix*, float) {
    drawn = VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, false);
    VkmSetApplied(*this);
}

void _vkmRotateRandomNormal::ExecCallingNow(IzMatrix*, float r) {
    if (VkmTakeFirstTick(*this) && VkmRedraws(m_param->mode, r))
        drawn = VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, false);
    rotation = VkmBinaryAngles(VkmScaled(drawn, r));
}

_vkmRotateRandomAdd::_vkmRotateRandomAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmRotateBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmRotateRandomAddParam>();
    Seal();
}

void _vkmRotateRandomAdd::ExecCalling1st(IzMatrix*, float) {
    drawn = VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, false);
    rotation = VkmBinaryAngles(VkmScaled(drawn, GetGTCounter(static_cast<int>(m_param->sel))));
    VkmSetApplied(*this);
}

void _vkmRotateRandomAdd::ExecCallingNow(IzMatrix*, float r) {
    if (!VkmTakeFirstTick(*this)) return;
    if (VkmRedraws(m_param->mode, r))
        drawn = VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, false);
    VkmAddRotation(&rotation, VkmBinaryAngles(VkmScaled(drawn, r)));
}

_vkmRotateRandomAccel::_vkmRotateRandomAccel(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmRotateBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmRotateRandomAddParam>();
    Seal();
}

void _vkmRotateRandomAccel::ExecCalling1st(IzMatrix*, float) {
    drawn = VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, false);
    if (m_param->sel != 0)
        rotation = VkmBinaryAngles(halfSquare(drawn, GetGTCounter(static_cast<int>(m_param->sel))));
    VkmSetApplied(*this);
}

void _vkmRotateRandomAccel::ExecCallingNow(IzMatrix*, float r) {
    // The flag is tested and set by hand because the first tick must still compute an increment;
    // an early return, as in _vkmRotateRandomAdd, would lose it.
    if ((status & kVKM_FIRST_TICK) != 0) {
        if (VkmRedraws(m_param->mode, r))
            drawn = VkmDraw(*this, m_param->mode).Vector(m_param->minimum, m_param->maximum, false);
        // This increment comes from the previous tick's draw; a vector drawn just above shapes the
        // increment computed below and reaches rotation one tick later.
        VkmAddRotation(&rotation, VkmBinaryAngles(increment));
    }
    increment = accelStep(drawn, GetGTCounter(static_cast<int>(m_param->sel)), r);
    status |= kVKM_FIRST_TICK;
}

// ---- Sin, RandomSin ---------------------------------------------------------------------------------

_vkmRotateSin::_vkmRotateSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmRotateBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmSinParam>();
    Seal();
}

void _vkmRotateSin::ExecCalling1st(IzMatrix*, float) {
    float first[3], second[3];
    VkmSplitBounds(m_param->bounds, first, second);
    sine.Set(m_param->period, first, second, m_param->phase);
    VkmSetApplied(*this);
}

void _vkmRotateSin::ExecCallingNow(IzMatrix*, float) {
    rotation = VkmBinaryAngles(sine.At(GetGTCounter(static_cast<int>(m_param->sel))));
}

_vkmRotateRandomSin::_vkmRotateRandomSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmRotateBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmRotateRandomSinParam>();
    Seal();
}

void _vkmRotateRandomSin::ExecCalling1st(IzMatrix*, float) {
    sine.Draw(VkmDraw(*this, m_param->mode), m_param->ranges, false);
    // Rotation is set here too, because ExecCallingNow can return before evaluating the curve.
    rotation = VkmBinaryAngles(sine.At(GetGTCounter(static_cast<int>(m_param->sel))));
    VkmSetApplied(*this);
}

void _vkmRotateRandomSin::ExecCallingNow(IzMatrix*, float r) {
    if (!VkmTakeFirstTick(*this)) return;
    if (VkmRedraws(m_param->mode, r)) sine.Draw(VkmDraw(*this, m_param->mode), m_param->ranges, false);
    rotation = VkmBinaryAngles(sine.At(GetGTCounter(static_cast<int>(m_param->sel))));
}

// ---- Goal, RandomGoal, AddGoal ----------------------------------------------------------------------

_vkmRotateGoal::_vkmRotateGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, Variant v)
    : _vkmRotateBase(t, b, l),
      path(this,
           IsFailed()      ? IzRecord<_vkmGoalList>()
           : v == kRANDOM ? VkmGoalListOf<_vkmRandomGoalParam>(*this)
                          : VkmGoalListOf<_vkmGoalParam>(*this),
           v == kRANDOM ? VkmGoalPath::kPLAIN_RANDOM : VkmGoalPath::kPLAIN,
           v == kRANDOM ? VkmGoalMode<_vkmRandomGoalParam>(*this) : 0),
      m_variant(v) {
    // path is built before m_variant, in declaration order, which is why the initializers above
    // test v. A failed module gets an empty goal list and leaves m_mode and m_sel at 0.
    if (!IsFailed()) {
        if (v == kRANDOM) {
            m_mode = Param<_vkmRandomGoalParam>()->mode;
            m_sel = Param<_vkmRandomGoalParam>()->sel;
        } else {
            m_sel = Param<_vkmGoalParam>()->sel;
        }
        path.Restart({});
    }
    Seal();
}

void _vkmRotateGoal::ExecCalling1st(IzMatrix*, float) {
    path.pending = GetGTCounter(static_cast<int>(m_sel));
    VkmSetApplied(*this);
}

void _vkmRotateGoal::ExecCallingNow(IzMatrix*, float r) {
    if (!VkmPlainGoalStep(*this, path, r, m_variant == kADD, m_variant == kRANDOM, m_mode)) return;
    // For AddGoal path.current is a velocity, so it is scaled by r and summed: 2 degrees at r =
    // 0.5 adds 1 degree. The other variants take it as the angle itself.
    if (m_variant == kADD) VkmAddRotation(&rotation, VkmBinaryAngles(VkmScaled(path.current, r)));
    else rotation = VkmBinaryAngles(path.current);
}
