#include "anim/AnimCurve.h"

#include "anim/Libvrl.h"
#include "runtime/object/Reflection.h"

namespace vrl {

PELORIN_DEFINE_CLASS(AnimCurve, Libvrl, pelorin::ABSTRACT);

PELORIN_ARRAY_FIELD(AnimCurveFloat, _vecKeys, "AnimSplineKey", 1);
PELORIN_DEFINE_CLASS(AnimCurveFloat, Libvrl, pelorin::CONCRETE);

PELORIN_ARRAY_FIELD(AnimCurveFloatPlot, _vecVals, "f32", 1);
PELORIN_DEFINE_CLASS(AnimCurveFloatPlot, Libvrl, pelorin::CONCRETE);

PELORIN_ARRAY_FIELD(AnimCurveShort, _vecKeys, "AnimSplineKeyShort", 1);
PELORIN_DEFINE_CLASS(AnimCurveShort, Libvrl, pelorin::CONCRETE);

PELORIN_ARRAY_FIELD(AnimCurveShortPlot, _vecVals, "s16", 1);
PELORIN_DEFINE_CLASS(AnimCurveShortPlot, Libvrl, pelorin::CONCRETE);

namespace {

// The value at f of a spline curve's keys; see AnimCurve.h.
template <class Key>
float splineValue(const pelorin::Vector<Key>& keys, float f) {
    if (keys.count <= 0) return 0.0f;
    const Key* k = keys.data;
    // The count is a 16-bit number.
    const int32_t n = static_cast<uint16_t>(keys.count);
    // Below the first key the search would step down forever. A key read at
    // its own frame gives its value.
    if (n < 2 || f < static_cast<float>(k[0].frame)) return k[0].calcValue(static_cast<float>(k[0].frame), k[0]);
    const int32_t last = n - 1;
    int32_t i = n / 2 >= last ? n - 2 : n / 2;
    int32_t step = n / 2;
    for (;;) {
        bool down;
        if (f < static_cast<float>(k[i].frame)) {
            down = true;
        } else if (i == last) {
            return k[last].calcValue(f, k[0]);
        } else if (f < static_cast<float>(k[i + 1].frame)) {
            return k[i].calcValue(f, k[i + 1]);
        } else if (f == static_cast<float>(k[i + 1].frame)) {
            return i + 1 == last ? k[i].calcValue(f, k[i + 1]) : k[i + 1].calcValue(f, k[i + 2]);
        } else {
            down = false;
        }
        // Steps only shrink, and a step of 1 never turns back (the frame
        // cannot lie both below and above one key), so this ends.
        if (step >= 2) step /= 2;
        if (down) {
            i = i - step < 0 ? 0 : i - step;
        } else {
            i += step;
            if (i >= n) return k[last].calcValue(f, k[0]);
        }
    }
}

// The value at f of plot samples, each read through value(); see
// AnimCurve.h.
template <class Sample, class Read>
float plotValue(const pelorin::Vector<Sample>& samples, float f, Read value) {
    const int32_t c = samples.count;
    if (c <= 0) return 0.0f;
    const Sample* s = samples.data;
    if (!(f >= 0.0f)) return value(s[0]);
    if (!(f < static_cast<float>(c) + 1.0f)) return value(s[c - 1]);
    const int32_t n = static_cast<int32_t>(f);
    if (n >= c) return value(s[0]);
    if (f == static_cast<float>(n)) return value(s[n]);
    const float r = f - static_cast<float>(n);
    const int32_t m = n + 1 == c ? 0 : n + 1;
    return (1.0f - r) * value(s[n]) + r * value(s[m]);
}

}  // namespace

float AnimCurveFloat::calcValue(float frame) const { return splineValue(_vecKeys, frame); }

float AnimCurveShort::calcValue(float frame) const { return splineValue(_vecKeys, frame); }

float AnimCurveFloatPlot::calcValue(float frame) const {
    return plotValue(_vecVals, frame, [](float v) { return v; });
}

float AnimCurveShortPlot::calcValue(float frame) const {
    return plotValue(_vecVals, frame, AnimSplineKeyShort::decodeValue);
}

}  // namespace vrl
