/*
 * Keeps one key loaded and spends tick time on it: Load copies a key into the fields, and Step
 * uses up pending time, loads the keys it passes and eases value from start to goal. Bind must
 * come first, then a Load, since Step only answers kTURNED until a key is held.
 */
#include "effect/module/vkm_key_track.h"

bool VkmKeyTrack::Bind(_vkkMomBase* mom, const IzRecord<_vkmPointerList>& list, bool random, int32_t mode,
                       uint32_t k0) {
    m_mom = mom;
    m_list = list;
    m_count = VkmListCount(list);
    m_random = random;
    m_mode = mode;
    m_k0 = k0;
    return m_count != 0;
}

bool VkmKeyTrack::Load(int32_t i, bool newDuration, bool* ok) {
    *ok = false;
    if (m_count == 0 || i < 0 || static_cast<uint32_t>(i) >= m_count) return false;
    const uint32_t n = static_cast<uint32_t>(i);
    const auto takeCommon = [this](const auto& k) {
        curve = k.curve;
        ease = k.ease;
        next = k.next;
        jump = k.jump;
    };
    if (m_random) {
        const auto* k = m_mom->ParamListItem<_vkmKeyRandomGoal>(m_list, m_list->count, m_list->entries, n);
        if (k == nullptr) return false;
        start = goal;
        const VkmDraw draw(*m_mom, m_mode);
        // A random key loaded without a new duration keeps the running duration and remaining
        // time. A fixed key below replaces both regardless.
        if (newDuration) {
            duration = draw(k->duration[0], k->duration[1], m_k0);
            remaining = duration;
        }
        goal = draw(k->goal[0], k->goal[1], m_k0 + 1);
        exponent = draw(k->exponent[0], k->exponent[1], m_k0 + 2);
        takeCommon(*k);
    } else {
        const auto* k = m_mom->ParamListItem<_vkmKeyGoal>(m_list, m_list->count, m_list->entries, n);
        if (k == nullptr) return false;
        start = goal;
        goal = k->goal;
        duration = k->duration;
        remaining = k->duration;
        exponent = k->exponent;
        takeCommon(*k);
    }
    *ok = true;
    hasKey = true;
    const bool timed = remaining != 0.0f;
    if (!timed) value = goal;
    return timed;
}

void VkmKeyTrack::Jump(long i, float from) {
    if (i < 0 || static_cast<unsigned long>(i) >= m_count) return;
    index = static_cast<int32_t>(i);
    // Load copies goal into start, so setting it first makes the new segment begin at from.
    goal = from;
    bool ok;
    Load(index, true, &ok);
}

VkmKeyTrack::Outcome VkmKeyTrack::Step(float r, bool add, float otherCurve) {
    if (!hasKey) return kTURNED;
    const int32_t from = index;
    bool timedSeen = false;
    int steps = 0;
    // With 5 pending, 2 remaining and keys 2 long, two keys are passed and 1 is left over.
    // Remaining becomes 1 and s is 0.5.
    while (pending >= remaining) {
        if (next == 0) {
            value = goal;
            return kSTEPPED;
        }
        if (++steps > kMaxSteps) {
            // The rest is taken on the next ticks; the value stays.
            pending += r;
            return kSTEPPED;
        }
        pending -= remaining;
        index = static_cast<uint32_t>(index) + 1 >= m_count ? 0 : index + 1;
        if (add && index == from) return kTURNED;
        bool ok;
        if (Load(index, true, &ok)) timedSeen = true;
        if (!ok) return kBROKEN;
        if (!add && index == from && !timedSeen) return kTURNED;
    }
    remaining -= pending;
    // This tick's time is stored here and spent by the next Step.
    pending = r;
    if (duration == 0.0f) {
        value = goal;
        return kSTEPPED;
    }
    const float s = (duration - remaining) / duration;
    const float u = curve <= 2 ? VkmCurve(static_cast<int32_t>(curve), s, ease, exponent) : otherCurve;
    value = start + (goal - start) * u;
    return kSTEPPED;
}
