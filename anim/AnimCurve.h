// Animation curves: one channel of an animated element. Spline curves hold
// at least two keys in strictly increasing frame order; plot curves one
// sample per frame from frame 0. Short forms keep values as fractions of
// 32767.
#pragma once

#include <cstdint>

#include "anim/AnimSplineKey.h"
#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Object.h"
#include "runtime/object/Vector.h"

namespace vrl {

class AnimCurve : public pelorin::Object {
    PELORIN_CLASS(vrl, AnimCurve, pelorin::Object)

public:
    // The curve's value at a frame.
    virtual float calcValue(float frame) const = 0;
};

class AnimCurveFloat : public AnimCurve {
    PELORIN_CLASS(vrl, AnimCurveFloat, AnimCurve, _vecKeys)

public:
    float calcValue(float frame) const override;

    pelorin::Vector<AnimSplineKey> _vecKeys;
};

class AnimCurveFloatPlot : public AnimCurve {
    PELORIN_CLASS(vrl, AnimCurveFloatPlot, AnimCurve, _vecVals)

public:
    float calcValue(float frame) const override;

    pelorin::Vector<float> _vecVals;
};

class AnimCurveShort : public AnimCurve {
    PELORIN_CLASS(vrl, AnimCurveShort, AnimCurve, _vecKeys)

public:
    float calcValue(float frame) const override;

    pelorin::Vector<AnimSplineKeyShort> _vecKeys;
};

class AnimCurveShortPlot : public AnimCurve {
    PELORIN_CLASS(vrl, AnimCurveShortPlot, AnimCurve, _vecVals)

public:
    float calcValue(float frame) const override;

    pelorin::Vector<int16_t> _vecVals;
};

}  // namespace vrl
