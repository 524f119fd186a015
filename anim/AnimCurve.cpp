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

// PLACEHOLDER: the key search and the sampling of plot curves come with the
// playback; until then every curve reads 0.
float AnimCurveFloat::calcValue(float) const { return 0.0f; }
float AnimCurveFloatPlot::calcValue(float) const { return 0.0f; }
float AnimCurveShort::calcValue(float) const { return 0.0f; }
float AnimCurveShortPlot::calcValue(float) const { return 0.0f; }

}  // namespace vrl
