// Spline keys: the tangent and value encodings, the Hermite segment with its
// exact frames, constant and reversed keys and the wrap from the last key to
// the first, and the stored record of each key form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "anim/AnimSplineKey.h"
#include "tests/src/serial/SerialTestSupport.h"

using namespace vrl;
using serialtest::Bytes;

namespace {

using Attr = AnimSplineKey::KEY_ATTRIBUTE;

// The attribute comes in as a raw byte and is cast, so a test can build keys whose byte has no
// enumerator of its own, such as 12 or 9.
AnimSplineKey key(uint16_t frame, float value, float tangent = 0.0f, uint8_t attribute = AnimSplineKey::kSPLINE) {
    return AnimSplineKey(frame, value, tangent, static_cast<Attr>(attribute));
}

// The cubic Hermite segment in its textbook form, in double precision.
double hermite(double t, double y0, double y1, double span, double m0, double m1) {
    // At t = 0.25 the weight of y1 is 3/16 - 2/64 = 0.15625, so a flat segment from 0 to 10 gives
    // 1.5625, the value the quarter case of SegmentValues expects.
    const double t2 = t * t, t3 = t2 * t;
    // The tangents are slopes per frame while t runs from 0 to 1 over the segment, so both are
    // multiplied by the span in frames.
    return y0 * (2 * t3 - 3 * t2 + 1) + y1 * (3 * t2 - 2 * t3) + span * m0 * (t3 - 2 * t2 + t) + span * m1 * (t3 - t2);
}

// A slope is atan(tangent) as a fraction of a quarter turn, times 32767 and cut toward zero:
// tangent 1 is half of it, 16383.5, stored as 16383. Infinities land on the two ends and a NaN is
// stored as 0.
TEST(AnimSplineKey, TangentsAreStoredAsTheirAngle) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float tangent;
        int16_t slope;
    } cases[] = {{0.0f, 0},       {1.0f, 16383},  {0.5f, 9671},  {2.0f, 23095},   {1e30f, 32767},
                 {-1.0f, -16383}, {inf, 32767},   {-inf, -32767}, {std::nanf(""), 0}, {-0.5f, -9671}};
    for (const auto& c : cases) {
        // The static encoder and the constructors of both key forms must agree on the stored
        // slope, so each case goes through the three of them.
        EXPECT_EQ(AnimSplineKey::encodeSlope(c.tangent), c.slope) << c.tangent;
        EXPECT_EQ(key(0, 0.0f, c.tangent).slope, c.slope) << c.tangent;
        EXPECT_EQ(AnimSplineKeyShort(0, 0.0f, c.tangent, AnimSplineKey::kSPLINE).slope, c.slope) << c.tangent;
    }
    // The way back is not exact: tan(16383 / 32767 * pi / 2) falls just short of 1, because the
    // encoder dropped the half.
    EXPECT_FLOAT_EQ(AnimSplineKey::decodeSlope(16383), 0.99995214f);
    EXPECT_EQ(AnimSplineKey::decodeSlope(0), 0.0f);
}

TEST(AnimSplineKey, ShortValuesAreTruncatedFractionsClampedToOne) {
    const struct {
        float value;
        int16_t stored;
    } cases[] = {{0.5f, 16383}, {-1.0f, -32767}, {1.0f, 32767}, {0.0f, 0},
                 {2.0f, 32767}, {-3.0f, -32767}, {-0.5f, -16383}, {std::nanf(""), 0}};
    // The stored number is value * 32767 cut toward zero, so 0.5 gives 16383.5 and then 16383, and
    // -0.5 gives -16383. Input beyond 1 or -1 takes the nearer end, and a NaN becomes 0.
    for (const auto& c : cases) {
        const AnimSplineKeyShort k(3, c.value, 0.0f, AnimSplineKey::kSPLINE);
        EXPECT_EQ(k.value, c.stored) << c.value;
        EXPECT_EQ(k.frame, 3);
    }
    EXPECT_FLOAT_EQ(AnimSplineKeyShort::decodeValue(16383), 0.49998474f);
    EXPECT_EQ(AnimSplineKeyShort::decodeValue(32767), 1.0f);
    EXPECT_EQ(AnimSplineKeyShort::decodeValue(-32767), -1.0f);
    // The attribute's low byte is kept.
    EXPECT_EQ(key(0, 0.0f, 0.0f, 12).attribute, 12);
    // 0x10C is 268, which does not fit the one-byte field; its low byte 0x0C is 12.
    EXPECT_EQ(AnimSplineKey(0, 0.0f, 0.0f, static_cast<Attr>(0x10C)).attribute, 12);
}

TEST(AnimSplineKey, SegmentValues) {
    const AnimSplineKey flat0 = key(0, 0.0f), flat1 = key(10, 10.0f);
    // A tangent of 1 decodes to 0.99995214, which is why the quarter case is not 2.5: 1.5625 from
    // the values plus 10 * 0.09375 * 0.99995214 from the tangents is 2.4999552.
    const AnimSplineKey steep0 = key(0, 0.0f, 1.0f), steep1 = key(10, 10.0f, 1.0f);
    // The first key's frame lies before the last key's, so the difference cannot serve as the span
    // and one frame is used. Frame 32 is then t = 2, where the weight of the first value is 16 -
    // 12 + 1 = 5.
    const AnimSplineKey last = key(30, 1.0f), first = key(0, 0.0f);
    const AnimSplineKey held = key(0, 0.0f, 0.0f, AnimSplineKey::kCONSTANT);
    const struct {
        const char* what;
        AnimSplineKey k0, k1;
        float frame, value;
    } cases[] = {
        {"mid", flat0, flat1, 5.0f, 5.0f},
        {"k0's frame", flat0, flat1, 0.0f, 0.0f},
        {"k1's frame", flat0, flat1, 10.0f, 10.0f},
        {"quarter", flat0, flat1, 2.5f, 1.5625f},
        {"three quarters", flat0, flat1, 7.5f, 8.4375f},
        {"tangent 1, quarter", steep0, steep1, 2.5f, 2.4999552f},
        {"tangent 1, mid", steep0, steep1, 5.0f, 5.0f},
        {"tangent 1, three quarters", steep0, steep1, 7.5f, 7.5000448f},
        // From the last key to the first: one frame long, then extrapolated.
        {"wrap half", last, first, 30.5f, 0.5f},
        {"wrap end", last, first, 31.0f, 0.0f},
        {"wrap beyond", last, first, 32.0f, 5.0f},
        {"held", held, flat1, 0.5f, 0.0f},
        {"held late", held, flat1, 9.9f, 0.0f},
        {"held until k1", held, flat1, 10.0f, 10.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.k0.calcValue(c.frame, c.k1), c.value) << c.what;
}

// Byte 12 has both the reverse bit 4 and the constant bit 8. It reverses but still interpolates,
// so holding needs the whole byte to equal kCONSTANT, while reversing needs its bit alone.
TEST(AnimSplineKey, ReversedSlopeNegatesOnlyTheFirstKeysTangentAndByteTwelveIsNotHeld) {
    const AnimSplineKey k1 = key(10, 10.0f, 1.0f);
    // The reference uses the decoded slope instead of 1, so the rounding of the encoding does not
    // count as an error of the curve.
    const double m = AnimSplineKey::decodeSlope(16383);
    for (float f : {2.5f, 5.0f, 7.5f}) {
        const double t = f / 10.0;
        // At frame 2.5 the reversed tangent pulls the curve below its start: 1.5625 - 1.875 * m is
        // about -0.312, where the unreversed key gives about 2.5.
        EXPECT_NEAR(key(0, 0.0f, 1.0f, 12).calcValue(f, k1), hermite(t, 0, 10, 10, -m, m), 1e-5) << f;
        EXPECT_NEAR(key(0, 0.0f, 1.0f, AnimSplineKey::kREVERSE_SLOPE).calcValue(f, k1), hermite(t, 0, 10, 10, -m, m),
                    1e-5)
            << f;
        // The next key's own reversal is not consulted.
        const AnimSplineKey k1Reversed = key(10, 10.0f, 1.0f, AnimSplineKey::kREVERSE_SLOPE);
        EXPECT_EQ(key(0, 0.0f, 1.0f).calcValue(f, k1Reversed), key(0, 0.0f, 1.0f).calcValue(f, k1)) << f;
        // Other attribute bits change nothing.
        for (uint8_t a : {1, 2, 9, 16})
            EXPECT_EQ(key(0, 0.0f, 1.0f, a).calcValue(f, k1), key(0, 0.0f, 1.0f).calcValue(f, k1)) << int(a);
    }
}

// Equal frames leave a span of zero, which t cannot be divided by. The first key's value is
// returned before, at and after that frame, even at frame 5, which is the second key's frame too.
TEST(AnimSplineKey, KeysOfEqualFramesGiveTheFirstValue) {
    const AnimSplineKey a = key(5, 1.0f, 2.0f), b = key(5, 2.0f, -1.0f);
    for (float f : {4.0f, 5.0f, 6.0f}) EXPECT_EQ(a.calcValue(f, b), 1.0f) << f;
    const AnimSplineKeyShort s(5, 0.25f, 1.0f, AnimSplineKey::kSPLINE), t(5, 0.5f, 1.0f, AnimSplineKey::kSPLINE);
    // The result is the decoded 8191 / 32767 and not 0.25, since the constructor had already
    // truncated 8191.75.
    EXPECT_EQ(s.calcValue(7.0f, t), AnimSplineKeyShort::decodeValue(s.value));
}

TEST(AnimSplineKey, ShortKeysEvaluateInDecodedUnits) {
    const AnimSplineKeyShort k0(0, 0.0f, 0.0f, AnimSplineKey::kSPLINE), k1(10, 1.0f, 0.0f, AnimSplineKey::kSPLINE);
    // The stored 32767 decodes to exactly 1, so halfway is exactly 0.5. The curve runs on decoded
    // fractions, not on the stored integers.
    EXPECT_EQ(k0.calcValue(5.0f, k1), 0.5f);
    EXPECT_EQ(k0.calcValue(10.0f, k1), 1.0f);
    EXPECT_FLOAT_EQ(k0.calcValue(2.5f, k1), 0.15625f);
    const AnimSplineKeyShort held(0, -0.5f, 0.0f, AnimSplineKey::kCONSTANT);
    EXPECT_FLOAT_EQ(held.calcValue(3.0f, k1), AnimSplineKeyShort::decodeValue(-16383));
}

// Frame, value, slope, attribute in the file's byte order: 9 and 7 bytes.
TEST(AnimSplineKey, StoredRecords) {
    // The two bytes of 0x0102 differ, so a record written in the wrong byte order cannot compare
    // equal.
    const AnimSplineKey k(0x0102, 1.0f, 1.0f, static_cast<Attr>(12));
    const AnimSplineKeyShort s(0x0102, 0.5f, -1.0f, AnimSplineKey::kPOINT);
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // The expected bytes are written from plain numbers, field by field, so the key operators
        // are not checked against themselves.
        auto want = serialtest::makeOperator(big);
        *want << static_cast<unsigned short>(0x0102) << 1.0f << static_cast<short>(16383)
              << static_cast<unsigned char>(12);
        *want << static_cast<unsigned short>(0x0102) << static_cast<short>(16383) << static_cast<short>(-16383)
              << static_cast<unsigned char>(16);
        auto out = serialtest::makeOperator(big);
        *out << k << s;
        const Bytes bytes = serialtest::outputOf(*out);
        EXPECT_EQ(bytes, serialtest::outputOf(*want));
        EXPECT_EQ(bytes.size(), 16u);

        serialtest::Reader in(bytes, big);
        AnimSplineKey k2;
        AnimSplineKeyShort s2;
        *in >> k2 >> s2;
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(k2.frame, k.frame);
        EXPECT_EQ(k2.value, k.value);
        EXPECT_EQ(k2.slope, k.slope);
        EXPECT_EQ(k2.attribute, k.attribute);
        EXPECT_EQ(s2.frame, s.frame);
        EXPECT_EQ(s2.value, s.value);
        EXPECT_EQ(s2.slope, s.slope);
        EXPECT_EQ(s2.attribute, s.attribute);
    }
}

TEST(AnimSplineKey, TheAttributeTableAndItsStreamForm) {
    const std::vector<std::pair<int, std::string>> names = {
        {1, "kSPLINE"}, {2, "kDEFAULT"}, {4, "kREVERSE_SLOPE"}, {8, "kCONSTANT"}, {16, "kPOINT"}};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(AnimSplineKey::kAttributeTable[i].value, names[i].first);
        EXPECT_EQ(AnimSplineKey::kAttributeTable[i].name, names[i].second);
    }
    // A null name ends the table after its five entries, so a reader can walk it without a count.
    EXPECT_EQ(AnimSplineKey::kAttributeTable[5].name, nullptr);

    for (bool big : {false, true}) {
        auto out = serialtest::makeOperator(big);
        *out << AnimSplineKey::kCONSTANT;
        // Streamed on its own the attribute is a full int, unlike the single byte it takes inside
        // a key record.
        auto want = serialtest::makeOperator(big);
        *want << 8;
        const Bytes bytes = serialtest::outputOf(*out);
        EXPECT_EQ(bytes, serialtest::outputOf(*want));
        serialtest::Reader in(bytes, big);
        // Starting from another enumerator shows that the read really sets the value.
        Attr back = AnimSplineKey::kSPLINE;
        *in >> back;
        EXPECT_EQ(back, AnimSplineKey::kCONSTANT);
    }
}

}  // namespace
