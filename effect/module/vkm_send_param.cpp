/*
 * Animates one float per module and hands it to another module of the same leaf. The base
 * constructor reads the target ids, the first tick finds the receiver and calls First,
 * ExecCallingNow calls Now, and Exec sends what Outgoing returns. The variants differ in how First
 * and Now fill value: from the block, a counter, a sine, a random draw, a key track, a spline or
 * the leaf's place in its emission. Exec sends nothing until the applied mark is set after First,
 * nor once the module has failed.
 */
#include "effect/module/vkm_send_param.h"

#include <new>

namespace {

// Lets the base constructor reach the target list without knowing which variant's block it reads.
// This needs targets to stay at offset 0 in the parameter structs.
struct TargetHead {  // the field every send-parameter block starts with
    static constexpr uint32_t kSize = 0x04;
    uint32_t targets;
};

}  // namespace

// The send mark is set before the failure check, so a module that fails here is still passed over
// when an earlier sender looks for its receiver. An empty target list fails the module.
_vkmSendParamBase::_vkmSendParamBase(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l) {
    SetSendParam();
    if (IsFailed()) return;
    const IzRecord<TargetHead> head = ParamRecord<TargetHead>();
    if (head) m_targets = head.follow<_vkmPointerList>(head->targets);
    if (VkmListCount(m_targets) == 0) SetFailed();
}

// Searches forward from next, so a module placed earlier in the list is not found. Two senders in
// a row followed by a module M both pick M. Without a receiver, First is not run.
void _vkmSendParamBase::ExecCalling1st(IzMatrix*, float r) {
    target = nullptr;
    for (_vkkMomBase* m = next; m != nullptr; m = m->next) {
        if (m->IsSendParam() == 0) {
            target = m;
            break;
        }
    }
    if (target == nullptr) {
        SetFailed();
        return;
    }
    First(r);
    VkmSetApplied(*this);
}

void _vkmSendParamBase::ExecCallingNow(IzMatrix*, float r) {
    if (!IsFailed()) Now(r);
}

// Outgoing is asked once and the same number goes out under the listed ids. An id record that
// cannot be read ends the sending for this tick.
void _vkmSendParamBase::Exec(IzMatrix*, float r) {
    if (!VkmApplied(*this) || IsFailed() || target == nullptr) return;
    const float v = Outgoing(r);
    const uint32_t count = VkmListCount(m_targets);
    for (uint32_t i = 0; i < count; ++i) {
        const auto* id = ParamListItem<_vkmSendTarget>(m_targets, m_targets->count, m_targets->entries, i);
        if (id == nullptr) return;
        target->SetExternControlParam(id->id, v);
    }
}

// ---- Normal, Add, Accel, Sin ------------------------------------------------------------------------

_vkmSendParamNormal::_vkmSendParamNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmSendParamBase(t, b, l) {
    m_param = Block<_vkmSendNormalParam>();
    Seal();
}

_vkmSendParamAdd::_vkmSendParamAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, bool accel)
    : _vkmSendParamBase(t, b, l), m_accel(accel) {
    m_param = Block<_vkmSendAddParam>();
    Seal();
}

// Worked out afresh from the counter, not summed, so r plays no part. With rate 3 at counter 4 the
// speed form gives 12 and the acceleration form 4 * 4 * 0.5 * 3 = 24.
void _vkmSendParamAdd::Now(float) {
    const float t = GetGTCounter(static_cast<int>(m_param->sel));
    value = m_accel ? t * t * 0.5f * m_param->rate : m_param->rate * t;
}

// The clamp acts on the number sent; value itself stays unclamped.
float _vkmSendParamAdd::Outgoing(float) const {
    return _vkkClampF32(value, m_param->clampMin, m_param->clampMax, static_cast<int>(m_param->clampMode));
}

_vkmSendParamSin::_vkmSendParamSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmSendParamBase(t, b, l) {
    m_param = Block<_vkmSendSinParam>();
    Seal();
}

// VkmSin works on three axes, so the one pair of bounds is repeated and Now takes x. Bounds 10 and
// 4 swing around 7 by 3 either way.
void _vkmSendParamSin::First(float) {
    const float a[3] = {m_param->a, m_param->a, m_param->a};
    const float b[3] = {m_param->b, m_param->b, m_param->b};
    sine.Set(m_param->period, a, b, m_param->phase);
}

void _vkmSendParamSin::Now(float) { value = sine.At(GetGTCounter(static_cast<int>(m_param->sel))).x; }

// ---- the Random variants -----------------------------------------------------------------------------

_vkmSendParamRandomNormal::_vkmSendParamRandomNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmSendParamBase(t, b, l) {
    m_param = Block<_vkmSendRandomNormalParam>();
    Seal();
}

float _vkmSendParamRandomNormal::draw() const { return VkmDraw(*this, m_param->mode)(m_param->minimum, m_param->maximum, 0); }

void _vkmSendParamRandomNormal::First(float) { value = draw(); }

// The last drawn value stays in use until both checks pass.
void _vkmSendParamRandomNormal::Now(float r) {
    if (VkmTakeFirstTick(*this) && VkmRedraws(m_param->mode, r)) value = draw();
}

_vkmSendParamRandomAdd::_vkmSendParamRandomAdd(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l,
                                               bool accel)
    : _vkmSendParamBase(t, b, l), m_accel(accel) {
    m_param = Block<_vkmSendRandomAddParam>();
    Seal();
}

float _vkmSendParamRandomAdd::draw() const { return VkmDraw(*this, m_param->mode)(m_param->minimum, m_param->maximum, 0); }

// Starts value at what the drawn rate would have reached by now: a draw of 2 at counter 3 gives 6
// as a speed and 9 as an acceleration. The acceleration form with sel 0 leaves value as it is.
void _vkmSendParamRandomAdd::First(float) {
    drawn = draw();
    const float t = GetGTCounter(static_cast<int>(m_param->sel));
    if (!m_accel) value = t * drawn;
    else if (m_param->sel != 0) value = 0.5f * drawn * t * t;
}

void _vkmSendParamRandomAdd::Now(float r) {
    if (m_accel) {
        // The increment of one tick is added on the next, so the value
        // follows a t t / 2 exactly while the counter advances by r.
        if (VkmRedraws(m_param->mode, r)) drawn = draw();
        // Must come before increment is replaced below. With drawn 2, r 1 and the counter starting
        // at 0 the increments are 1, then 3, so value reads 0, 1, 4. A redraw changes later
        // increments and causes no jump in value.
        value += increment;
        const float t = GetGTCounter(static_cast<int>(m_param->sel));
        increment = 0.5f * ((t + r) * (t + r) - t * t) * drawn;
        return;
    }
    if (!VkmTakeFirstTick(*this)) return;
    if (VkmRedraws(m_param->mode, r)) drawn = draw();
    value += r * drawn;
}

float _vkmSendParamRandomAdd::Outgoing(float) const {
    return _vkkClampF32(value, m_param->clampMin, m_param->clampMax, static_cast<int>(m_param->clampMode));
}

_vkmSendParamRandomSin::_vkmSendParamRandomSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmSendParamBase(t, b, l) {
    m_param = Block<_vkmSendRandomSinParam>();
    Seal();
}

void _vkmSendParamRandomSin::draw() {
    // The oscillator's uniform draw: period (k 0), bound B (k 1), bound A
    // (k 2), phase (k 3).
    float ranges[16] = {};
    // A uniform Draw reads slots 0 to 5, 14 and 15. Slots 6 to 13 are the y and z bounds and can
    // stay zero.
    ranges[0] = m_param->period[0];
    ranges[1] = m_param->period[1];
    ranges[2] = m_param->a[0];
    ranges[3] = m_param->a[1];
    ranges[4] = m_param->b[0];
    ranges[5] = m_param->b[1];
    ranges[14] = m_param->phase[0];
    ranges[15] = m_param->phase[1];
    sine.Draw(VkmDraw(*this, m_param->mode), ranges, true);
}

void _vkmSendParamRandomSin::First(float) {
    draw();
    value = sine.At(GetGTCounter(static_cast<int>(m_param->sel))).x;
}

// The sine is evaluated from the counter with or without a redraw. A redraw replaces period,
// bounds and phase together, so value can jump.
void _vkmSendParamRandomSin::Now(float r) {
    if (!VkmTakeFirstTick(*this)) return;
    if (VkmRedraws(m_param->mode, r)) draw();
    value = sine.At(GetGTCounter(static_cast<int>(m_param->sel))).x;
}

// ---- Goal, AddGoal, RandomGoal ----------------------------------------------------------------------

_vkmSendParamGoal::_vkmSendParamGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l, Kind kind)
    : _vkmSendParamBase(t, b, l), m_kind(kind) {
    // The random kind has mode ahead of sel in its block, so the two layouts need separate
    // branches.
    IzRecord<_vkmPointerList> list;
    if (kind == kRANDOM) {
        if (const auto p = IsFailed() ? IzRecord<_vkmSendRandomGoalParam>() : ParamRecord<_vkmSendRandomGoalParam>()) {
            list = p.follow<_vkmPointerList>(p->list);
            m_mode = p->mode;
            m_sel = p->sel;
        }
    } else if (const auto p = IsFailed() ? IzRecord<_vkmSendGoalParam>() : ParamRecord<_vkmSendGoalParam>()) {
        list = p.follow<_vkmPointerList>(p->list);
        m_sel = p->sel;
    }
    if (!IsFailed()) {
        if (!track.Bind(this, list, kind == kRANDOM, m_mode)) SetFailed();
        bool ok;
        if (!IsFailed()) track.Load(0, true, &ok);
    }
    Seal();
}

// The counter is read once, as time the track has yet to consume; after that the track advances by
// the r given to Now.
void _vkmSendParamGoal::First(float) { track.pending = GetGTCounter(static_cast<int>(m_sel)); }

void _vkmSendParamGoal::Now(float r) {
    if (m_kind == kRANDOM && VkmTakeFirstTick(*this) && VkmRedraws(m_mode, r)) {
        // A new goal and exponent for the running key; its time stays.
        bool ok;
        track.Load(track.index, false, &ok);
    }
    const bool add = m_kind == kADD;
    // Curves outside 0 to 2: 708 and 711 hold the start, 709 takes the goal.
    const VkmKeyTrack::Outcome outcome = track.Step(r, add, add ? 1.0f : 0.0f);
    // Failing the module makes Exec stop, so the receiver is not sent an outdated value.
    if (outcome != VkmKeyTrack::kSTEPPED) {
        SetFailed();
        return;
    }
    if (add) value += r * track.value;
    else value = track.value;
}

// Command 0 goes to the key named by the running one, command 1 to the key in argument, and others
// do nothing. value is not touched, so the kADD sum carries on across a jump.
void _vkmSendParamGoal::ControlCallback(long command, long argument) {
    if (command == 0) argument = track.jump;
    else if (command != 1) return;
    track.Jump(argument, track.value);
}

// ---- Spline, EqualSpace -----------------------------------------------------------------------------

_vkmSendParamSpline::_vkmSendParamSpline(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmSendParamBase(t, b, l) {
    // Shares the goal block's layout, but the list entries are read as _vkmSendSplineKey. Fewer
    // than two keys fail the module.
    if (const auto p = IsFailed() ? IzRecord<_vkmSendGoalParam>() : ParamRecord<_vkmSendGoalParam>()) {
        m_list = p.follow<_vkmPointerList>(p->list);
        m_sel = p->sel;
    }
    if (VkmListCount(m_list) < 2) SetFailed();
    Seal();
}

// Turns steps into absolute times: steps 10, 20 and 5 place the keys at 0, 10 and 30, and the last
// step has no effect. The key array is temporary and is freed after Create.
void _vkmSendParamSpline::First(float) {
    const uint32_t count = VkmListCount(m_list);
    auto* keys = new (std::nothrow) IzInterpolationKBSpline::Key[count];
    if (keys == nullptr) {
        SetFailed();
        return;
    }
    // Key 0 lies at time 0; each step is the time to the next key.
    float time = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* k = ParamListItem<_vkmSendSplineKey>(m_list, m_list->count, m_list->entries, i);
        if (k == nullptr) {
            delete[] keys;
            return;
        }
        IzInterpolationKBSpline::SetKey(&keys[i], time, k->value, 0.0f, 0.0f, k->shape[0], k->shape[1], k->shape[2],
                                        k->shape[3], k->shape[4]);
        time += k->step;
    }
    if (spline.Create(keys, static_cast<int32_t>(count)) == 0) SetFailed();
    delete[] keys;
}

void _vkmSendParamSpline::Now(float) {
    KfVector at{};
    spline.GetPosition(&at, GetGTCounter(static_cast<int>(m_sel)));
    value = at.x;
}

_vkmSendParamEqualSpace::_vkmSendParamEqualSpace(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmSendParamBase(t, b, l) {
    m_param = Block<_vkmSendEqualSpaceParam>();
    Seal();
}

void _vkmSendParamEqualSpace::First(float) {
    const uint32_t n = leafStatus->emitCount;
    const float share = n <= 1 ? 0.5f : static_cast<float>(leafStatus->emitIndex) / static_cast<float>(n - 1);
    value = m_param->first + (m_param->last - m_param->first) * share;
}
