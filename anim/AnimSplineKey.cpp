/*
 * Evaluates the curve between two keys and converts tangents and values to and from their stored
 * 16-bit forms. Both key classes decode their values and pass them to calcSegment, which decodes
 * the slopes itself, so one formula serves both. The constructors do the encoding, and the stream
 * operators move the encoded fields unchanged.
 */
#include "anim/AnimSplineKey.h"

#include <cmath>

namespace vrl {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kFullScale = 32767.0f;

}  // namespace

const pelorin::EnumTag AnimSplineKey::kAttributeTable[6] = {
    {kSPLINE, "kSPLINE"}, {kDEFAULT, "kDEFAULT"}, {kREVERSE_SLOPE, "kREVERSE_SLOPE"},
    {kCONSTANT, "kCONSTANT"}, {kPOINT, "kPOINT"}, {0, nullptr},
};

// atan2 keeps the angle within a quarter turn, so even an infinite tangent fits 16 bits; NaN is
// caught first because converting it to an integer is undefined. A tangent of 1 gives half the
// range, 16383.5, cut to 16383.
int16_t AnimSplineKey::encodeSlope(float tangent) {
    if (std::isnan(tangent)) return 0;
    // The angle is rounded to single precision before the division.
    const float angle = static_cast<float>(std::atan2(static_cast<double>(tangent), 1.0));
    return static_cast<int16_t>(angle / kHalfPi * kFullScale);
}

float AnimSplineKey::decodeSlope(int16_t slope) {
    return std::tan(static_cast<float>(slope) / kFullScale * kHalfPi);
}

int16_t AnimSplineKeyShort::encodeValue(float value) {
    if (std::isnan(value)) return 0;
    // Clamping comes before the conversion, which is undefined for results outside the 16-bit
    // range.
    const float v = value > 1.0f ? 1.0f : value < -1.0f ? -1.0f : value;
    return static_cast<int16_t>(v * kFullScale);
}

AnimSplineKey::AnimSplineKey(uint16_t frame, float value, float slope, KEY_ATTRIBUTE attribute)
    : slope(encodeSlope(slope)), frame(frame), value(value), attribute(static_cast<uint8_t>(attribute)) {}

AnimSplineKeyShort::AnimSplineKeyShort(uint16_t frame, float value, float slope, AnimSplineKey::KEY_ATTRIBUTE attribute)
    : slope(AnimSplineKey::encodeSlope(slope)),
      frame(frame),
      value(encodeValue(value)),
      attribute(static_cast<uint8_t>(attribute)) {}

float calcSegment(float f, float f0, float y0, int16_t slope0, uint8_t attribute0, float f1, float y1,
                  int16_t slope1) {
    // Returning at the keys' own frames gives their exact values. The second test precedes the
    // constant one, so a held segment still takes the next key's value at f1.
    if (f == f0) return y0;
    if (f == f1) return y1;
    // Compares the whole byte: 12, constant plus reverse, is not held but runs as a spline with
    // its tangent negated.
    if (attribute0 == AnimSplineKey::kCONSTANT) return y0;
    // From the last key back to the first: the wrap spans one frame.
    const float e = f0 > f1 ? f0 + 1.0f : f1;
    // From a last key at 30 back to a first key at 0, frame 30.25 gives e = 31, d = 1 and t =
    // 0.25.
    const float x = f - f0;
    const float d = e - f0;
    // Keys of equal frames have no span.
    if (d == 0.0f) return y0;
    const float t = x / d;
    const float u = t - 1.0f;
    float m0 = AnimSplineKey::decodeSlope(slope0);
    // Affects the tangent leaving this key; the segment arriving at it uses the stored slope as it
    // is.
    if (attribute0 & AnimSplineKey::kREVERSE_SLOPE) m0 = -m0;
    const float m1 = AnimSplineKey::decodeSlope(slope1);
    // Hermite tangent terms, with x standing for t * d. For flat keys at frames 0 and 10 with
    // values 0 and 4, frame 5 gives t = 0.5, u = -0.5, tangents 0 and values 2, so the result is
    // 2.
    const float tangents = (m1 * t + m0 * u) * u * x;
    const float values = t * t * (2.0f * u - 1.0f) * (y0 - y1);
    return tangents + values + y0;
}

float AnimSplineKey::calcValue(float f, const AnimSplineKey& next) const {
    return calcSegment(f, frame, value, slope, attribute, next.frame, next.value, next.slope);
}

float AnimSplineKeyShort::calcValue(float f, const AnimSplineKeyShort& next) const {
    return calcSegment(f, frame, decodeValue(value), slope, attribute, next.frame, decodeValue(next.value),
                       next.slope);
}

// The stored order differs from the member order. Changing the fields written here also changes
// the size that ArrayElementTraits states in the header.
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const AnimSplineKey& key) {
    return op << key.frame << key.value << key.slope << key.attribute;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, AnimSplineKey& key) {
    return op >> key.frame >> key.value >> key.slope >> key.attribute;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const AnimSplineKeyShort& key) {
    return op << key.frame << key.value << key.slope << key.attribute;
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, AnimSplineKeyShort& key) {
    return op >> key.frame >> key.value >> key.slope >> key.attribute;
}

pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const AnimSplineKey::KEY_ATTRIBUTE& a) {
    return op.writeEnum(AnimSplineKey::kAttributeTable, static_cast<int>(a));
}

pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, AnimSplineKey::KEY_ATTRIBUTE& a) {
    // readEnum works on an int, so the value passes through one before the cast.
    int value = 0;
    op.readEnum(AnimSplineKey::kAttributeTable, value);
    a = static_cast<AnimSplineKey::KEY_ATTRIBUTE>(value);
    return op;
}

}  // namespace vrl
