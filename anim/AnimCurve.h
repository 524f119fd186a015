// Animation curves: one channel of an animated element. Spline curves hold
// at least two keys in strictly increasing frame order; plot curves one
// sample per frame from frame 0. Short forms keep values as fractions of
// 32767.
//
// Spline curves find their segment by halving: the last key at or before
// the frame, and the next key, or after the last key the first again (that
// segment spans one frame). Plot curves blend the two samples around the
// frame; from the last sample they blend toward sample 0, and the frame
// count itself reads sample 0.
//
// Data that breaks those rules reads safely: a spline of one key, and
// frames before the first key, give the first key's value; plot frames
// below 0 give sample 0 and frames from count + 1 on the last sample; a
// curve without keys or samples reads 0 (isEmpty: the element's default
// stands in for it).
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
    // No key or sample to read.
    virtual bool isEmpty() const = 0;
};

class AnimCurveFloat : public AnimCurve {
    PELORIN_CLASS(vrl, AnimCurveFloat, AnimCurve, _vecKeys)

public:
    float calcValue(float frame) const override;
    bool isEmpty() const override { return _vecKeys.count <= 0; }

    pelorin::Vector<AnimSplineKey> _vecKeys;
};

class AnimCurveFloatPlot : public AnimCurve {
    PELORIN_CLASS(vrl, AnimCurveFloatPlot, AnimCurve, _vecVals)

public:
    float calcValue(float frame) const override;
    bool isEmpty() const override { return _vecVals.count <= 0; }

    pelorin::Vector<float> _vecVals;
};

class AnimCurveShort : public AnimCurve {
    PELORIN_CLASS(vrl, AnimCurveShort, AnimCurve, _vecKeys)

public:
    float calcValue(float frame) const override;
    bool isEmpty() const override { return _vecKeys.count <= 0; }

    pelorin::Vector<AnimSplineKeyShort> _vecKeys;
};

class AnimCurveShortPlot : public AnimCurve {
    PELORIN_CLASS(vrl, AnimCurveShortPlot, AnimCurve, _vecVals)

public:
    float calcValue(float frame) const override;
    bool isEmpty() const override { return _vecVals.count <= 0; }

    pelorin::Vector<int16_t> _vecVals;
};

}  // namespace vrl
