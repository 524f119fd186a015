/*
 * Each module works out one RGBA colour and blends it into the leaf's main or second colour. A
 * constructor reads the parameter record, with the target and blend mode, and seals the module.
 * ExecCalling1st then sets the colour or prepares the sine or key tracks and marks the module as
 * applied, and ExecCallingNow, where a module has one, refreshes the colour on later ticks. Exec
 * does the blending, and only once that mark is set.
 */
#include "effect/module/vkm_material_color.h"

#include <cmath>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_resource.h"

namespace {

constexpr HyColorReal kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

HyColorReal colorOf(const float* c) { return {c[0], c[1], c[2], c[3]}; }

}  // namespace

void _vkmMaterialColorBase::Exec(IzMatrix*, float) {
    if (!VkmApplied(*this) || IsFailed()) return;
    HyColorReal* out = &leafStatus->subColor;
    // Target 0 is the main colour and also flags the leaf as coloured; any other target picks the
    // second colour and leaves the flag alone.
    if (target == 0) {
        out = &leafStatus->color;
        leafStatus->flags |= _vkkLeafStatus::kFLAG_COLOR_SET;
    }
    SetColor(out, static_cast<int>(blend), &color);
}

// ---- Normal, Sin --------------------------------------------------------------------------------------

_vkmMaterialColorNormal::_vkmMaterialColorNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMaterialColorBase(t, b, l) {
    m_param = Block<_vkmColorNormalParam>();
    Seal();
}

void _vkmMaterialColorNormal::ExecCalling1st(IzMatrix*, float) {
    // There is no per-tick override in this module, so Exec blends this one value for as long as
    // the module is applied.
    color = colorOf(m_param->color);
    VkmSetApplied(*this);
}

// Keeps half the span and the trough, so that At can scale a sine shifted to the range 0 to 2. A
// crest of 1.0 and a trough of 0.2 give a half of about 0.4.
void VkmColorSin::Set(float period, const float* crests, const float* troughs, float phaseDegrees) {
    // Degrees per counter unit: a period of 60 gives 6.
    speed = 360.0f / period;
    phase = phaseDegrees;
    for (int i = 0; i < 4; ++i) {
        half[i] = (crests[i] - troughs[i]) * 0.5f;
        trough[i] = troughs[i];
    }
}

HyColorReal VkmColorSin::At(float t) const {
    // B at the sine's trough, A at its crest.
    const float s = VkmQuantisedSin(t * speed + phase) + 1.0f;
    // With a crest of 1.0 and a trough of 0.2, s = 0 gives 0.2, s = 1 the midpoint 0.6 and s = 2
    // the crest 1.0.
    return {s * half[0] + trough[0], s * half[1] + trough[1], s * half[2] + trough[2], s * half[3] + trough[3]};
}

_vkmMaterialColorSin::_vkmMaterialColorSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMaterialColorBase(t, b, l) {
    m_param = Block<_vkmColorSinParam>();
    Seal();
}

void _vkmMaterialColorSin::ExecCalling1st(IzMatrix*, float) {
    float crests[4], troughs[4];
    // The record interleaves the pairs, so channel 2 takes its crest from bounds[4] and its trough
    // from bounds[5].
    for (int i = 0; i < 4; ++i) {
        crests[i] = m_param->bounds[2 * i];
        troughs[i] = m_param->bounds[2 * i + 1];
    }
    sine.Set(m_param->period, crests, troughs, m_param->phase);
    VkmSetApplied(*this);
}

void _vkmMaterialColorSin::ExecCallingNow(IzMatrix*, float) {
    // The colour follows from the counter alone and nothing is summed over ticks, so no drift
    // builds up.
    color = sine.At(GetGTCounter(static_cast<int>(m_param->sel)));
}

// ---- RandomNormal, RandomSin ------------------------------------------------------------------------

_vkmMaterialColorRandomNormal::_vkmMaterialColorRandomNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b,
                                                             _vkkLeafStatus* l)
    : _vkmMaterialColorBase(t, b, l) {
    m_param = Block<_vkmColorRandomNormalParam>();
    Seal();
}

void _vkmMaterialColorRandomNormal::draw() {
    const VkmDraw d(*this, m_param->mode);
    const float* r = m_param->ranges;
    // Braces evaluate from left to right, so the channels are drawn in the order red, green, blue,
    // alpha, each with its own draw index.
    color = {d(r[0], r[1], 0), d(r[2], r[3], 1), d(r[4], r[5], 2), d(r[6], r[7], 3)};
}

void _vkmMaterialColorRandomNormal::ExecCalling1st(IzMatrix*, float) {
    // Mode 3 draws nothing here, so the colour stays the default white until VkmRedraws lets a
    // tick draw.
    if (m_param->mode != 3) draw();
    VkmSetApplied(*this);
}

void _vkmMaterialColorRandomNormal::ExecCallingNow(IzMatrix*, float r) {
    if (VkmRedraws(m_param->mode, r)) draw();
}

_vkmMaterialColorRandomSin::_vkmMaterialColorRandomSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMaterialColorBase(t, b, l) {
    m_param = Block<_vkmColorRandomSinParam>();
    Seal();
}

void _vkmMaterialColorRandomSin::draw() {
    const VkmDraw d(*this, m_param->mode);
    const float* r = m_param->ranges;
    const float period = d(m_param->period[0], m_param->period[1], 0);
    float crests[4], troughs[4];
    // Each value has its own draw index: 0 for the period, 1 to 4 for the troughs, 5 to 8 for the
    // crests and 9 for the phase. The record puts a channel's crest range first, so channel 1
    // reads its trough from r[6] and r[7].
    for (uint32_t i = 0; i < 4; ++i) troughs[i] = d(r[4 * i + 2], r[4 * i + 3], 1 + i);
    for (uint32_t i = 0; i < 4; ++i) crests[i] = d(r[4 * i], r[4 * i + 1], 5 + i);
    sine.Set(period, crests, troughs, d(m_param->phase[0], m_param->phase[1], 9));
}

void _vkmMaterialColorRandomSin::ExecCalling1st(IzMatrix*, float) {
    // Drawn whatever the mode, because a sine that was never set has zero spans and troughs and
    // would give 0 in all four channels.
    draw();
    color = sine.At(GetGTCounter(static_cast<int>(m_param->sel)));
    VkmSetApplied(*this);
}

void _vkmMaterialColorRandomSin::ExecCallingNow(IzMatrix*, float r) {
    if (VkmTakeFirstTick(*this) && VkmRedraws(m_param->mode, r)) draw();
    color = sine.At(GetGTCounter(static_cast<int>(m_param->sel)));
}

// ---- Goal, RandomGoal -------------------------------------------------------------------------------

_vkmMaterialColorGoal::_vkmMaterialColorGoal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l,
                                             bool random)
    : _vkmMaterialColorBase(t, b, l), m_random(random) {
    IzRecord<_vkmPointerList> lists[4];
    if (random) {
        if (const auto p = IsFailed() ? IzRecord<_vkmColorRandomGoalParam>() : ParamRecord<_vkmColorRandomGoalParam>()) {
            for (int i = 0; i < 4; ++i) lists[i] = p.follow<_vkmPointerList>(p->lists[i]);
            m_mode = p->mode;
            m_sel = p->sel;
            target = p->target;
            blend = p->blend;
        }
    } else if (const auto p = IsFailed() ? IzRecord<_vkmColorGoalParam>() : ParamRecord<_vkmColorGoalParam>()) {
        for (int i = 0; i < 4; ++i) lists[i] = p.follow<_vkmPointerList>(p->lists[i]);
        m_sel = p->sel;
        target = p->target;
        blend = p->blend;
    }
    // The first channel that cannot be bound fails the whole module and ends the loop.
    for (uint32_t i = 0; i < 4 && !IsFailed(); ++i) {
        // Channel c draws with index base b + c.
        if (!channels[i].Bind(this, lists[i], random, m_mode, i)) SetFailed();
    }
    // The drawn keys are loaded now, the plain ones at the first tick.
    for (uint32_t i = 0; i < 4 && random && !IsFailed(); ++i) restart(channels[i]);
    Seal();
}

void _vkmMaterialColorGoal::restart(VkmKeyTrack& c) {
    c.goal = 1.0f;
    c.index = 0;
    c.pending = 0.0f;
    bool ok;
    c.Load(0, true, &ok);
}

void _vkmMaterialColorGoal::ExecCalling1st(IzMatrix*, float) {
    if (IsFailed()) return;
    const float t = GetGTCounter(static_cast<int>(m_sel));
    for (VkmKeyTrack& c : channels) {
        if (!m_random) restart(c);
        // This must come after restart, which sets pending to 0 and would lose the counter time
        // already gone by.
        c.pending = t;
    }
    if (!m_random) color = kWhite;
    VkmSetApplied(*this);
}

void _vkmMaterialColorGoal::ExecCallingNow(IzMatrix*, float r) {
    if (IsFailed()) return;
    const bool redraw = m_random && VkmTakeFirstTick(*this) && VkmRedraws(m_mode, r);
    for (VkmKeyTrack& c : channels) {
        if (!c.hasKey) continue;
        bool ok = true;
        // A redraw loads the key the track is on again, so its place in the list is kept.
        if (redraw) c.Load(c.index, false, &ok);
        const VkmKeyTrack::Outcome outcome = ok ? c.Step(r, false, 1.0f) : VkmKeyTrack::kBROKEN;
        // Leaving here keeps the whole previous colour, though channels earlier in the loop have
        // already stepped.
        if (outcome == VkmKeyTrack::kBROKEN) return;
        if (outcome == VkmKeyTrack::kTURNED) {
            // Without a key the channel is skipped from now on and holds its goal, while the
            // others run on.
            c.hasKey = false;
            c.value = c.goal;
        }
    }
    color = {channels[0].value, channels[1].value, channels[2].value, channels[3].value};
}

void _vkmMaterialColorGoal::Exec(IzMatrix* m, float r) {
    if (!IsFailed()) _vkmMaterialColorBase::Exec(m, r);
}

// Bits 0 to 3 of the argument choose the channels. Command 1 takes the key index from bits 16 to
// 31, so 0x00020005 sends channels 0 and 2 to key 2; command 0 follows the jump of each channel's
// own track. Drawn goals ignore both.
void _vkmMaterialColorGoal::ControlCallback(long command, long argument) {
    if (m_random || (command != 0 && command != 1)) return;
    const uint32_t word = static_cast<uint32_t>(argument);
    for (uint32_t i = 0; i < 4; ++i) {
        if ((word & (1u << i)) == 0) continue;
        VkmKeyTrack& c = channels[i];
        long index;
        if (command == 1) {
            index = static_cast<long>(word >> 16);
        } else {
            if (!c.hasKey || c.jump < 0) continue;
            index = c.jump;
        }
        c.Jump(index, c.value);
    }
}

// ---- SetByCamDist -----------------------------------------------------------------------------------

_vkmMaterialColorSetByCamDist::_vkmMaterialColorSetByCamDist(_vkkTrunkStatus* t, _vkkBranchStatus* b,
                                                             _vkkLeafStatus* l)
    : _vkmMaterialColorBase(t, b, l) {
    const IzRecord<_vkmColorCamDistParam> p =
        IsFailed() ? IzRecord<_vkmColorCamDistParam>() : ParamRecord<_vkmColorCamDistParam>();
    if (p) {
        target = p->target;
        blend = p->blend;
        m_list = p.follow<_vkmPointerList>(p->list);
    }
    // Without keys there is no colour to give.
    if (VkmListCount(m_list) == 0) SetFailed();
    Seal();
}

// Finds the first key at or beyond the distance and blends from the key before it, which needs
// keys sorted by rising distance. With keys at 10 and 30, a distance of 15 gives u = 0.25. Nearer
// than the first key gives the first colour, beyond the last key the last.
void _vkmMaterialColorSetByCamDist::ExecCallingNow(IzMatrix* m, float) {
    const HyCamera* camera = g_pEnv != nullptr ? g_pEnv->GetCurrentCamera() : nullptr;
    // Without a camera the colour of the last tick stays in force.
    if (camera == nullptr || camera->camera == nullptr) return;
    KfVector at, eye;
    IzMatrixGetTranslate(&at, m);
    camera->GetPosition(&eye);
    const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const uint32_t count = VkmListCount(m_list);
    const _vkmColorDistanceKey* before = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* k = ParamListItem<_vkmColorDistanceKey>(m_list, m_list->count, m_list->entries, i);
        if (k == nullptr) return;
        if (k->distance >= d) {
            if (before == nullptr) {
                color = colorOf(k->color);
            } else {
                // before lies below d, so the span is positive.
                const float u = (d - before->distance) / (k->distance - before->distance);
                const float* a = before->color;
                const float* b = k->color;
                color = {a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u, a[2] + (b[2] - a[2]) * u,
                         a[3] + (b[3] - a[3]) * u};
            }
            return;
        }
        before = k;
    }
    // The constructor fails a module with an empty list, so the loop has run and before is the
    // last key.
    color = colorOf(before->color);
}
