// Spline keys: a frame, a value, the tangent stored as its angle and an
// attribute; the value between one key and the next is a cubic Hermite
// segment. vrl::AnimSplineKey holds its value as a float,
// vrl::AnimSplineKeyShort as a 16-bit fraction of 32767.
//
// Encodings: slope s = trunc(atan(m) / (pi/2) * 32767) for a tangent of m
// value units per frame (-32767 to 32767 for -90 to +90 degrees), decoded as
// tan(s / 32767 * pi/2); short value q = trunc(v * 32767), decoded q / 32767.
// Files store a key as frame, value, slope, attribute (9 or 7 bytes).
#pragma once

#include <cstdint>

#include "runtime/object/ArrayField.h"
#include "runtime/object/EnumTag.h"
#include "runtime/object/PrimitiveOperator.h"

namespace vrl {

class AnimSplineKey {
public:
    enum KEY_ATTRIBUTE : uint32_t {
        kSPLINE = 1,
        kDEFAULT = 2,
        // Tested as a bit: negates the key's own tangent.
        kREVERSE_SLOPE = 4,
        // Tested as the whole byte: the segment holds the key's value.
        kCONSTANT = 8,
        kPOINT = 16,
    };
    // The names of KEY_ATTRIBUTE, ending with a null name.
    static const pelorin::EnumTag kAttributeTable[6];

    AnimSplineKey() = default;
    // slope: the tangent m; the attribute's low byte is kept.
    AnimSplineKey(uint16_t frame, float value, float slope, KEY_ATTRIBUTE attribute);

    // The value at frame f on the segment to next.
    float calcValue(float f, const AnimSplineKey& next) const;

    // The stored angle of a tangent, and back.
    static int16_t encodeSlope(float tangent);
    static float decodeSlope(int16_t slope);

    int16_t slope = 0;
    uint16_t frame = 0;
    float value = 0.0f;
    uint8_t attribute = 0;
};

class AnimSplineKeyShort {
public:
    AnimSplineKeyShort() = default;
    // value: -1 to 1; values outside are clamped.
    AnimSplineKeyShort(uint16_t frame, float value, float slope, AnimSplineKey::KEY_ATTRIBUTE attribute);

    float calcValue(float f, const AnimSplineKeyShort& next) const;

    static int16_t encodeValue(float value);
    static float decodeValue(int16_t value) { return static_cast<float>(value) / 32767.0f; }

    int16_t slope = 0;
    uint16_t frame = 0;
    int16_t value = 0;
    uint8_t attribute = 0;
};

// The segment formula both key forms share, on decoded values.
float calcSegment(float f, float f0, float y0, int16_t slope0, uint8_t attribute0, float f1, float y1,
                  int16_t slope1);

// Stored order: frame, value, slope, attribute.
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const AnimSplineKey& key);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, AnimSplineKey& key);
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const AnimSplineKeyShort& key);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, AnimSplineKeyShort& key);
// Through the operator's enumeration transfer with the name table.
pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const AnimSplineKey::KEY_ATTRIBUTE& a);
pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, AnimSplineKey::KEY_ATTRIBUTE& a);

}  // namespace vrl

template <>
struct pelorin::ArrayElementTraits<vrl::AnimSplineKey> {
    static constexpr int minStreamSize = 9;
};
template <>
struct pelorin::ArrayElementTraits<vrl::AnimSplineKeyShort> {
    static constexpr int minStreamSize = 7;
};
