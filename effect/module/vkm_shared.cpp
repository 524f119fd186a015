/*
 * Supplies what the effect modules have in common: angle and vector arithmetic, easing curves,
 * random draws, a sine oscillator and a path that blends from goal to goal. VkmDraw turns a mode
 * and a counter into numbers, which VkmSin::Draw and the random goal records use for their ranges.
 * In VkmGoalPath, Load makes the old goal the new start and fetches a record, Step consumes time
 * and yields a blend factor, and the caller mixes start and goal with it. A record has to be
 * loaded before Step can succeed.
 */
#include "effect/module/vkm_shared.h"

#include <cmath>

#include "effect/core/iz_convert.h"
#include "src/scene/Random.h"

int32_t VkmTruncate(float v) { return IzTruncate(v); }

IzRotation VkmBinaryAngles(const KfVector& d) {
    return {VkmBinaryAngle(d.x), VkmBinaryAngle(d.y), VkmBinaryAngle(d.z)};
}

void VkmAddRotation(IzRotation* r, const IzRotation& d) {
    r->x = VkmAddWrap(r->x, d.x);
    r->y = VkmAddWrap(r->y, d.y);
    r->z = VkmAddWrap(r->z, d.z);
}

// The factor is 2 pi / 65536, which takes a binary angle to radians. Going through the binary
// angle makes nearby degrees share one sine value.
float VkmQuantisedSin(float degrees) {
    return std::sin(static_cast<float>(VkmBinaryAngle(degrees)) * 9.58738e-5f);
}

// Maps progress s from 0 to 1 onto a blend factor. At s 0.5 curve 1 gives about 0.29 with ease set
// and 0.71 without; curve 2 with exponent 2 gives 0.25 and 0.75. An unknown curve gives 0, which
// holds a blend at its start.
float VkmCurve(int32_t curve, float s, uint32_t ease, float exponent) {
    switch (curve) {
    case 0:
        return s;
    case 1: {
        const float a = static_cast<float>(VkmBinaryAngle(90.0f * s)) * 9.58738e-5f;
        return ease != 0 ? 1.0f - std::cos(a) : std::sin(a);
    }
    case 2:
        return ease != 0 ? std::pow(s, exponent) : 1.0f - std::pow(1.0f - s, exponent);
    default:
        return 0.0f;
    }
}

KfVector VkmScaled(const KfVector& v, float f) { return {v.x * f, v.y * f, v.z * f, 0.0f}; }
KfVector VkmSum(const KfVector& a, const KfVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
KfVector VkmLerp(const KfVector& a, const KfVector& b, float u) {
    const float v = 1.0f - u;
    return {a.x * v + b.x * u, a.y * v + b.y * u, a.z * v + b.z * u, 0.0f};
}

// The counter is read once here, so draws from one object differ by k alone in modes 0 and 1.
// Adding emitIndex sets apart leaves that share a counter value.
VkmDraw::VkmDraw(const _vkkMomBase& mom, int32_t mode) : m_mode(mode), m_base(0) {
    const uint32_t emit = mom.leafStatus != nullptr ? mom.leafStatus->emitIndex : 0u;
    if (mode == 0) m_base = static_cast<uint32_t>(VkmTruncate(mom.GetMyCounter())) + emit;
    else if (mode == 1) m_base = static_cast<uint32_t>(VkmTruncate(mom.GetBranchCounter())) + emit;
}

// In modes 0 and 1 the index wraps at 256: base 250 with k 7 takes entry 1. Modes 2 and 3 ignore
// k, so there the order of calls decides who gets which number. Other modes return 0 even if that
// lies outside the range.
float VkmDraw::operator()(float minimum, float maximum, uint32_t k) const {
    float r;
    switch (m_mode) {
    case 0:
    case 1:
        r = _vkkGetEasyRndFloat((m_base + k) & 0xFF);
        break;
    case 2:
    case 3:
        r = _sRandom::getRandMT_F32();
        break;
    default:
        return 0.0f;
    }
    return minimum + r * (maximum - minimum);
}

// A uniform draw uses the x range for the three axes and takes one k; otherwise k0 to k0 + 2 are
// used up, so a following draw should start at k0 + 3.
KfVector VkmDraw::Vector(const float* minimum, const float* maximum, bool uniform, uint32_t k0) const {
    if (uniform) {
        const float v = (*this)(minimum[0], maximum[0], k0);
        return {v, v, v, 0.0f};
    }
    return {(*this)(minimum[0], maximum[0], k0), (*this)(minimum[1], maximum[1], k0 + 1),
            (*this)(minimum[2], maximum[2], k0 + 2), 0.0f};
}

// Bounds 10 and 4 give amplitude 3 and centre 7. Both centre formulas agree apart from rounding,
// and fabs makes the order of the bounds irrelevant to the swing.
void VkmSin::Set(float period, const float* first, const float* second, float phaseDegrees, bool halfway) {
    speed = 360.0f / period;
    phase = phaseDegrees;
    float* c = &centre.x;
    float* a = &amplitude.x;
    for (int i = 0; i < 3; ++i) {
        const float d = first[i] - second[i];
        a[i] = std::fabs(d) * 0.5f;
        c[i] = halfway ? second[i] + d * 0.5f : (first[i] + second[i]) * 0.5f;
    }
    centre.w = amplitude.w = 0.0f;
}

void VkmSin::Draw(const VkmDraw& draw, const float* ranges, bool uniform) {
    // ranges: period, then first and second bound ranges of x, y, z, then
    // phase, each as minimum and maximum.
    const float period = draw(ranges[0], ranges[1], 0);
    float first[3], second[3];
    float ph;
    if (uniform) {
        // The second bound is drawn before the first, and in modes 2 and 3 swapping these lines
        // would change the results.
        second[0] = second[1] = second[2] = draw(ranges[4], ranges[5], 1);
        first[0] = first[1] = first[2] = draw(ranges[2], ranges[3], 2);
        ph = draw(ranges[14], ranges[15], 3);
    } else {
        for (uint32_t i = 0; i < 3; ++i) second[i] = draw(ranges[4 + 4 * i], ranges[5 + 4 * i], 1 + i);
        for (uint32_t i = 0; i < 3; ++i) first[i] = draw(ranges[2 + 4 * i], ranges[3 + 4 * i], 4 + i);
        ph = draw(ranges[14], ranges[15], 7);
    }
    Set(period, first, second, ph);
}

// With period 60 and phase 0, t 15 is 90 degrees and gives the upper bound, centre plus amplitude.
KfVector VkmSin::At(float t) const {
    const float s = VkmQuantisedSin(t * speed + phase);
    return {centre.x + amplitude.x * s, centre.y + amplitude.y * s, centre.z + amplitude.z * s, 0.0f};
}

// ---- the goal path ----------------------------------------------------------------------------------

VkmGoalPath::VkmGoalPath(_vkkMomBase* mom, const IzRecord<_vkmGoalList>& list, Layout layout, int32_t mode,
                         bool uniform)
    : m_mom(mom), m_list(list), m_layout(layout), m_mode(mode), m_uniform(uniform) {
    // An empty list fails the owning module. No goal is loaded yet, so Load or Restart has to come
    // before Step.
    if (list) m_count = VkkGetListNum(list, list->count, list->entries);
    if (m_count == 0) m_mom->SetFailed();
}

bool VkmGoalPath::fetch(int32_t i, bool newDuration, bool* timed) {
    const uint32_t n = static_cast<uint32_t>(i);
    // What every goal record carries; only the translate forms name a space.
    const auto takeCommon = [this](const auto& g) {
        curve = g.curve;
        ease = g.ease;
        if constexpr (requires { g.space; }) {
            space = g.space;
            node = g.node;
        } else {
            space = 0;
            node = 0;
        }
        next = g.next;
        nextIndex = g.nextIndex;
    };
    const auto takeFixed = [&](const auto* g) {
        if (g == nullptr) return false;
        takeCommon(*g);
        goal = VkmVec(g->value);
        exponent = g->exponent;
        duration = g->duration;
        remaining = g->duration;
        *timed = g->duration != 0.0f;
        return true;
    };
    if (m_layout == kGOAL)
        return takeFixed(m_mom->ParamListItem<_vkmGoalRecord>(m_list, m_list->count, m_list->entries, n));
    if (m_layout == kPLAIN)
        return takeFixed(m_mom->ParamListItem<_vkmPlainGoalRecord>(m_list, m_list->count, m_list->entries, n));
    const float* range;
    const float* durations;
    const float* exponents;
    const auto takeRandom = [&](const auto* g) {
        if (g == nullptr) return false;
        takeCommon(*g);
        range = g->range;
        durations = g->duration;
        exponents = g->exponent;
        return true;
    };
    const bool found =
        m_layout == kRANDOM
            ? takeRandom(m_mom->ParamListItem<_vkmRandomGoalRecord>(m_list, m_list->count, m_list->entries, n))
            : takeRandom(m_mom->ParamListItem<_vkmPlainRandomGoalRecord>(m_list, m_list->count, m_list->entries, n));
    // range, durations and exponents are set only when a record was found, so this exit must
    // precede their use.
    if (!found) return false;
    const VkmDraw draw(*m_mom, m_mode);
    // Without newDuration the running time is kept while goal and exponent are drawn again.
    if (newDuration) {
        duration = draw(durations[0], durations[1], 0);
        remaining = duration;
    }
    const float minimum[3] = {range[0], range[2], range[4]};
    const float maximum[3] = {range[1], range[3], range[5]};
    goal = draw.Vector(minimum, maximum, m_uniform, 1);
    exponent = draw(exponents[0], exponents[1], 4);
    *timed = durations[1] != 0.0f;
    return true;
}

// False means either that no record was loaded or that the goal has no duration; in the second
// case current already holds the goal.
bool VkmGoalPath::Load(int32_t i, bool newDuration) {
    if (m_count == 0 || i < 0 || static_cast<uint32_t>(i) >= m_count) return false;
    start = goal;
    // Must read space before fetch overwrites it, because start belongs to the record being left.
    if (hasRecord) startIsLocal = space == 0 ? 1u : 0u;
    bool timed = false;
    if (!fetch(i, newDuration, &timed)) return false;
    hasRecord = true;
    if (!timed) current = goal;
    return timed;
}

// Consumes pending time goal by goal. With 25 pending and goals of 10 each, two are passed and the
// third is left with 5 of its 10, so progress is 0.5. A goal whose next is 0 ends the path.
VkmGoalPath::Outcome VkmGoalPath::Step(float r, bool add, float* u) {
    if (m_mom->IsFailed() || !hasRecord) return kFAILED;
    const int32_t from = index;
    bool timedSeen = false;
    int steps = 0;
    while (pending >= remaining) {
        if (next == 0) return kEND;
        if (++steps > kMaxSteps) {
            // The rest of this call's time is taken on the next ticks.
            pending += r;
            *u = VkmCurve(curve, duration != 0.0f ? (duration - remaining) / duration : 0.0f, ease, exponent);
            return duration == 0.0f ? kEND : kBLEND;
        }
        pending -= remaining;
        index = static_cast<uint32_t>(index) + 1 >= m_count ? 0 : index + 1;
        // Returning to the starting goal within one call fails the add form at once. The other
        // form fails only if no timed goal was loaded on the way, since untimed goals use up no
        // time and the loop would go on.
        if (add && index == from) {
            m_mom->SetFailed();
            return kFAILED;
        }
        if (Load(index)) timedSeen = true;
        if (m_mom->IsFailed()) return kFAILED;
        if (!add && index == from && !timedSeen) {
            m_mom->SetFailed();
            return kFAILED;
        }
    }
    remaining -= pending;
    // Sets the time for the next call, so the r passed now takes effect one Step later. The add
    // form advances by 1 per call instead.
    pending = add ? 1.0f : r;
    if (duration == 0.0f) return kEND;
    *u = VkmCurve(curve, (duration - remaining) / duration, ease, exponent);
    return kBLEND;
}

// Id 0 follows the record's own nextIndex and id 1 takes value. Other ids and targets outside the
// list leave the path unchanged.
void VkmGoalPath::Control(long id, long value, const KfVector& now) {
    long target;
    if (id == 0) target = nextIndex;
    else if (id == 1) target = value;
    else return;
    if (target < 0 || static_cast<unsigned long>(target) >= m_count) return;
    index = static_cast<int32_t>(target);
    // Load copies goal into start, so the new blend sets out from the present position.
    goal = now;
    Load(index);
}

// Clearing hasRecord before Load keeps startIsLocal from being derived from the old record, and
// from becomes start by way of goal.
void VkmGoalPath::Restart(const KfVector& from) {
    goal = from;
    index = 0;
    hasRecord = false;
    pending = 0.0f;
    Load(0);
}

bool VkmPlainGoalStep(_vkkMomBase& m, VkmGoalPath& path, float r, bool add, bool random, int32_t mode) {
    if (random && VkmTakeFirstTick(m) && VkmRedraws(mode, r)) path.Load(path.index, false);
    float u = 0.0f;
    const VkmGoalPath::Outcome outcome = path.Step(r, add, &u);
    if (outcome == VkmGoalPath::kFAILED) return false;
    // At the end u was not filled in, so the goal is taken directly.
    path.current = outcome == VkmGoalPath::kEND ? path.goal : VkmLerp(path.start, path.goal, u);
    return true;
}

uint32_t VkmEasyRandom(const _vkkMomBase& m, bool branchCounter) {
    const float counter = branchCounter ? m.GetBranchCounter() : m.GetMyCounter();
    const uint32_t emit = m.leafStatus != nullptr ? m.leafStatus->emitIndex : 0u;
    return static_cast<uint32_t>(_vkkGetEasyRndInteger(static_cast<uint32_t>(VkmTruncate(counter)) + emit)) & 0xFFu;
}

// Packs alpha, red, green and blue from the top byte down, truncating: 0.5 becomes 127, so opaque
// half red is 0xFF7F0000.
uint32_t VkmLeafColor(const HyColorReal& c) {
    auto byte = [](float v) {
        const int32_t n = VkmTruncate(v * 255.0f);
        // NaN and overflow come back as the lowest integer: 0.
        return static_cast<uint32_t>(n < 0 ? 0 : n > 255 ? 255 : n);
    };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

KfVector VkmSub(const KfVector& a, const KfVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

KfVector VkmCross(const KfVector& a, const KfVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float VkmDot(const KfVector& a, const KfVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

KfVector VkmUnitOrUp(const KfVector& v) {
    const float l2 = VkmDot(v, v);
    // Compares the squared length. The negated test also sends NaN to the up vector, and the exit
    // keeps a zero length out of the division.
    if (!(l2 > kVkmUnitEpsilon)) return {0.0f, 1.0f, 0.0f, 0.0f};
    const float k = 1.0f / std::sqrt(l2);
    return {v.x * k, v.y * k, v.z * k, 0.0f};
}
