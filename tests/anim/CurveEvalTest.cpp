// Curve evaluation: the spline key search against a plain scan over curves
// of many sizes, the cases around keys, wraps and held keys, plot curves of
// both kinds, data that breaks the rules, and a node property's
// translation, scale and rotation (whole and fractional frames, mirrored,
// with a skeleton filter), with the reference-guided slerp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "anim/AnimDatabase.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/AnimFixture.h"
#include "tests/support/Created.h"

using namespace vrl;
using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;
using animfixture::Curve;
using animfixture::Key;

namespace {

class CurveEval : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }

    void TearDown() override {
        for (AnimDatabase* db : built) db->unlink();
    }

    // The node property of one node with these channels.
    SceneNodeProperty* property(std::vector<Curve> curves, bool hasAnim = true) {
        animfixture::Database spec;
        animfixture::Node node;
        node.name = "n";
        node.hasAnim = hasAnim;
        node.translation = {1.0f, 2.0f, 3.0f};
        node.scale = {4.0f, 5.0f, 6.0f};
        node.rotation = {0.0f, 0.6f, 0.0f, 0.8f};
        node.curves = std::move(curves);
        spec.nodes = {node};
        built.push_back(animfixture::build(spec));
        return built.back()->_sceneNodePropertyVector.data[0];
    }

    // The curve alone (channel 0 of a property that holds it).
    const AnimCurve* curve(const Curve& spec) { return property({spec})->_curveVector.data[0]; }

    std::vector<AnimDatabase*> built;
};

Curve keys(std::vector<Key> k, Curve::Kind kind = Curve::Float) { return {kind, std::move(k), {}}; }

// The segment a plain scan finds: the last key at or before f, toward the
// next or (after the last) the first.
template <class KeyT>
float scanned(const pelorin::Vector<KeyT>& k, float f) {
    int32_t a = 0;
    while (a + 1 < k.count && static_cast<float>(k.data[a + 1].frame) <= f) ++a;
    return k.data[a].calcValue(f, k.data[a + 1 < k.count ? a + 1 : 0]);
}

TEST_F(CurveEval, HalvingSearchFindsTheSegmentAPlainScanFinds) {
    for (int n : {2, 3, 4, 5, 7, 8, 16, 17, 33, 100}) {
        std::vector<Key> k;
        for (int i = 0; i < n; ++i)
            k.push_back({static_cast<uint16_t>(3 * i + (i % 3)), std::sin(0.7f * static_cast<float>(i)),
                         0.3f * static_cast<float>(i % 4) - 0.5f, static_cast<uint8_t>(i % 5 == 4 ? 8 : 1)});
        for (Curve::Kind kind : {Curve::Float, Curve::Short}) {
            const AnimCurve* c = curve(keys(k, kind));
            const float last = static_cast<float>(k.back().frame);
            for (float f = 0.0f; f <= last + 3.0f; f += 0.25f) {
                const float want = kind == Curve::Float
                                       ? scanned(static_cast<const AnimCurveFloat*>(c)->_vecKeys, f)
                                       : scanned(static_cast<const AnimCurveShort*>(c)->_vecKeys, f);
                ASSERT_EQ(c->calcValue(f), want) << n << " keys, frame " << f;
            }
        }
    }
}

// Keys 0, 10, 20 with values 0, 10, -5, flat: segments and the wrap.
TEST_F(CurveEval, ThreeKeysAroundTheirFrames) {
    const AnimCurve* c = curve(keys({{0, 0.0f}, {10, 10.0f}, {20, -5.0f}}));
    const struct {
        float frame, value;
    } cases[] = {
        {5.0f, 5.0f},      // segment (0, 1) halfway
        {10.0f, 10.0f},    // key 1 exactly
        {20.0f, -5.0f},    // key 2 exactly
        {20.5f, -2.5f},    // key 2 toward key 0 over one frame, halfway
        {25.0f, -880.0f},  // the same cubic at fraction 5
        {0.0f, 0.0f},
    };
    for (const auto& k : cases) EXPECT_FLOAT_EQ(c->calcValue(k.frame), k.value) << k.frame;
}

TEST_F(CurveEval, TwoKeysStartAtTheFirstAndWrapAfterTheSecond) {
    const AnimCurve* c = curve(keys({{0, 0.0f}, {10, 10.0f}}));
    EXPECT_FLOAT_EQ(c->calcValue(2.5f), 1.5625f);
    EXPECT_EQ(c->calcValue(10.0f), 10.0f);
    EXPECT_FLOAT_EQ(c->calcValue(10.5f), 5.0f);
}

TEST_F(CurveEval, AttributeByteEightHoldsNineDoesNotAndReversalStaysInItsSegment) {
    for (const uint8_t attribute : {8, 9}) {
        const AnimCurve* c = curve(keys({{0, 0.0f, 0.0f, attribute}, {10, 10.0f}}));
        if (attribute == 8) {
            EXPECT_EQ(c->calcValue(5.0f), 0.0f);
            EXPECT_EQ(c->calcValue(9.9f), 0.0f);
        } else {
            EXPECT_FLOAT_EQ(c->calcValue(5.0f), 5.0f);
        }
        EXPECT_EQ(c->calcValue(10.0f), 10.0f) << int(attribute);
    }
    // Key 1 reversed: the segment ending there is as if it were not.
    const AnimCurve* plain = curve(keys({{0, 0.0f, 1.0f}, {10, 10.0f, 1.0f}, {20, 0.0f, 1.0f}}));
    const AnimCurve* reversed = curve(keys({{0, 0.0f, 1.0f}, {10, 10.0f, 1.0f, 4}, {20, 0.0f, 1.0f}}));
    EXPECT_EQ(reversed->calcValue(5.0f), plain->calcValue(5.0f));
    EXPECT_NE(reversed->calcValue(15.0f), plain->calcValue(15.0f));
    const AnimSplineKey k1(10, 10.0f, -1.0f, AnimSplineKey::kSPLINE), k2(20, 0.0f, 1.0f, AnimSplineKey::kSPLINE);
    EXPECT_EQ(reversed->calcValue(15.0f), k1.calcValue(15.0f, k2));
}

TEST_F(CurveEval, SplinesOutsideTheirRulesGiveTheFirstKey) {
    const AnimCurve* one = curve(keys({{4, 7.0f, 1.0f}}));
    const AnimCurve* late = curve(keys({{5, 3.0f, 1.0f}, {10, 9.0f}}));
    const AnimCurve* shortOne = curve(keys({{4, -0.5f, 1.0f}}, Curve::Short));
    for (float f : {-1.0f, 0.0f, 4.0f, 4.5f, 100.0f}) {
        EXPECT_EQ(one->calcValue(f), 7.0f) << f;
        EXPECT_EQ(shortOne->calcValue(f), AnimSplineKeyShort::decodeValue(-16383)) << f;
    }
    for (float f : {-3.0f, 0.0f, 4.99f}) EXPECT_EQ(late->calcValue(f), 3.0f) << f;
    // No key at all reads 0, and counts as a null channel.
    const AnimCurve* none = curve(keys({}));
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(none->calcValue(3.0f), 0.0f);
    // A NaN frame ends the search too.
    EXPECT_TRUE(std::isnan(late->calcValue(std::numeric_limits<float>::quiet_NaN())));
}

TEST_F(CurveEval, PlotCurvesOfFourSamples) {
    const float s[4] = {1.0f, 2.0f, 4.0f, 8.0f};
    const AnimCurve* floats = curve({Curve::FloatPlot, {}, {s[0], s[1], s[2], s[3]}});
    const Curve fractions{Curve::ShortPlot, {}, {0.125f, 0.25f, 0.5f, -1.0f}};
    const AnimCurve* shorts = curve(fractions);
    float q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = AnimSplineKeyShort::decodeValue(AnimSplineKeyShort::encodeValue(fractions.samples[static_cast<size_t>(i)]));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        float frame;
        int n, m;
        float r;
    } cases[] = {
        {"whole", 2.0f, 2, 2, 0.0f},
        {"quarter past", 2.25f, 2, 3, 0.25f},
        {"last toward first", 3.5f, 3, 0, 0.5f},
        {"the count", 4.0f, 0, 0, 0.0f},
        {"past the count", 4.5f, 0, 0, 0.0f},
        // Outside [0, count + 1): clamped to the samples.
        {"below 0", -0.5f, 0, 0, 0.0f},
        {"count + 1", 5.0f, 3, 3, 0.0f},
        {"far past", 1e9f, 3, 3, 0.0f},
        {"NaN", nan, 0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floats->calcValue(c.frame), (1.0f - c.r) * s[c.n] + c.r * s[c.m]) << c.what;
        EXPECT_EQ(shorts->calcValue(c.frame), (1.0f - c.r) * q[c.n] + c.r * q[c.m]) << c.what;
    }
    EXPECT_EQ(shorts->calcValue(3.0f), -1.0f);
    EXPECT_EQ(curve({Curve::ShortPlot, {}, {}})->calcValue(1.0f), 0.0f);
}

TEST_F(CurveEval, TranslationAndScaleTakeDefaultsForMissingChannels) {
    const Curve x = animfixture::ramp(10, 100.0f);
    const Curve empty{Curve::Float, {}, {}};
    const struct {
        const char* what;
        std::vector<Curve> curves;
        bool hasAnim;
        _sVector3d translation, scale;
    } cases[] = {
        {"unanimated", {x, x, x, {}, {}, {}, {}, x, x, x}, false, {1, 2, 3}, {4, 5, 6}},
        {"null y", {x, {}, x, {}, {}, {}, {}, x, {}, x}, true, {103, 2, 103}, {103, 5, 103}},
        {"empty curve", {empty, x, empty, {}, {}, {}, {}, empty, empty, x}, true, {1, 103, 3}, {4, 5, 103}},
        {"short vector", {x, x}, true, {103, 103, 3}, {4, 5, 6}},
        {"no curves", {}, true, {1, 2, 3}, {4, 5, 6}},
    };
    for (const auto& c : cases) {
        const SceneNodeProperty* p = property(c.curves, c.hasAnim);
        _sVector3d t, m, s;
        p->calcTranslation(t, 3.0f, false);
        p->calcTranslation(m, 3.0f, true);
        p->calcScale(s, 3.0f);
        EXPECT_EQ(t, c.translation) << c.what;
        EXPECT_EQ(m, (_sVector3d{c.translation.x, c.translation.y, -c.translation.z})) << c.what;
        EXPECT_EQ(s, c.scale) << c.what;
    }
}

TEST_F(CurveEval, FilterOffsetsAddTheirBoneMirroredToo) {
    const SceneNodeProperty* p = property({animfixture::ramp(10, 0.0f), {}, {}});
    const _sVector3d offsets[2] = {{10, 20, 30}, {0.5f, 0.25f, 2.0f}};
    const SkeletonFilter filter{offsets, 2};
    const struct {
        unsigned long bone;
        bool mirror;
        _sVector3d want;
    } cases[] = {
        {1, false, {2.5f, 2.25f, 5.0f}},
        {1, true, {2.5f, 2.25f, -5.0f}},
        {0, true, {12.0f, 22.0f, -33.0f}},
        // A bone past the table has no offset.
        {2, false, {2.0f, 2.0f, 3.0f}},
    };
    for (const auto& c : cases) {
        _sVector3d t;
        p->calcTranslation(t, 2.0f, &filter, c.bone, c.mirror);
        EXPECT_EQ(t, c.want) << c.bone << " " << c.mirror;
    }
}

TEST_F(CurveEval, RotationReadsWholeFramesAndSlerpsBetweenThem) {
    // Turning about z: frame f has angle 0.2 f.
    Curve z{Curve::FloatPlot, {}, {}}, w{Curve::FloatPlot, {}, {}};
    for (int f = 0; f < 8; ++f) {
        z.samples.push_back(std::sin(0.1f * static_cast<float>(f)));
        w.samples.push_back(std::cos(0.1f * static_cast<float>(f)));
    }
    const Curve zero = animfixture::ramp(8, 0.0f, 0.0f);
    const SceneNodeProperty* p = property({{}, {}, {}, zero, zero, z, w});
    const _sQuaternion q3{0.0f, 0.0f, z.samples[3], w.samples[3]}, q4{0.0f, 0.0f, z.samples[4], w.samples[4]};
    _sQuaternion out;
    p->calcQuaternion(out, 3.0f, false);
    EXPECT_EQ(out, q3);
    p->calcQuaternion(out, 3.0f, true);
    EXPECT_EQ(out, (_sQuaternion{0.0f, 0.0f, -q3.z, -q3.w}));

    // Not the curves at 3.25 (which blend linearly), the slerp of 3 and 4.
    _sQuaternion want;
    want.setSlerp(q4, q3, 0.25f);
    p->calcQuaternion(out, 3.25f, false);
    EXPECT_EQ(out, want);
    EXPECT_NE(out.z, 0.75f * q3.z + 0.25f * q4.z);
    // Mirrored before the slerp.
    want.setSlerp({0.0f, 0.0f, -q4.z, -q4.w}, {0.0f, 0.0f, -q3.z, -q3.w}, 0.25f);
    p->calcQuaternion(out, 3.25f, true);
    EXPECT_EQ(out, want);

    // Unanimated: the default, mirrored when asked.
    const SceneNodeProperty* still = property({{}, {}, {}, {}, {}, z, w}, false);
    still->calcQuaternion(out, 2.5f, false);
    EXPECT_EQ(out, (_sQuaternion{0.0f, 0.6f, 0.0f, 0.8f}));
    still->calcQuaternion(out, 2.5f, true);
    EXPECT_EQ(out, (_sQuaternion{0.0f, 0.6f, -0.0f, -0.8f}));
}

TEST_F(CurveEval, ReferenceSlerpMatchesTheShorterArcUnlessTheSettingAsksForTheReference) {
    const float h = std::sqrt(0.5f);
    const _sQuaternion a{0.0f, 0.0f, h, h}, b{0.0f, 0.0f, 0.0f, 1.0f}, behind{0.0f, 0.0f, -h, -h};
    const _sQuaternion reference{0.0f, 0.0f, -0.9f, 0.1f};
    _sQuaternion out;
    for (const _sQuaternion* r : {static_cast<const _sQuaternion*>(nullptr), &reference}) {
        SceneElementProperty::slerp(out, a, b, 0.0f, r);
        EXPECT_EQ(out, b);
        SceneElementProperty::slerp(out, a, b, 1.0f, r);
        EXPECT_EQ(out, a);
        // The shorter arc toward -a as well.
        for (const _sQuaternion& end : {a, behind}) {
            _sQuaternion want;
            want.setSlerp(end, b, 0.3f);
            SceneElementProperty::slerp(out, end, b, 0.3f, r);
            EXPECT_NEAR(out.z, want.z, 1e-6f);
            EXPECT_NEAR(out.w, want.w, 1e-6f);
        }
    }
    // With the setting above every (P . M)^2, the arc nearer the reference.
    const float saved = Environment::_invSlerpEpsilon;
    Environment::_invSlerpEpsilon = 2.0f;
    SceneElementProperty::slerp(out, a, b, 0.5f, &reference);
    Environment::_invSlerpEpsilon = saved;
    // Toward -a: z negative, w small.
    EXPECT_LT(out.z, 0.0f);
    EXPECT_NEAR(out.z * out.z + out.w * out.w, 1.0f, 1e-5f);
}

}  // namespace
