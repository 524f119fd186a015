// Morph targets: target names, the weighted sums with and without normals,
// the dirty rule, weights falling to zero bringing the base back, targets
// that give the batch no morphing, and the drive from an animation's
// "_ShapeWeights" parameters written by the animation fixture.
#include <gtest/gtest.h>

#include "anim/Animation.h"
#include "anim/CustomParameterSet.h"
#include "sceneframe/Morphing.h"
#include "tests/sceneframe/FakeBatch.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/AnimFixture.h"

namespace {

using KScene::MorphAnim;
using KScene::MorphAnimSet;
using KScene::Morphing;
using KScene::MorphTarget;
using scenetest::FakeBatch;
using scenetest::Records;

// Checks how weighted targets are blended into a batch's vertices, using a fake batch whose floats
// can be read back and which counts its unlocks. A Fixture holds the base and target records and
// hands out views of them; a Morphing is built from the batch and those views, takes slots through
// setBlendNumber and setBlend, and rewrites the vertices in exec if something changed. MorphAnim
// sits above that: it pairs animation parameters with targets by their shortened names and sets
// the slots for the current frame. MorphAnimSet runs the same for a list of Morphings.
TEST(Morphing, TargetNames) {
    // A name is cut at its first double underscore and loses one HAX, at the front or the back:
    // HAXHAXa keeps its second one. HA__X gives HA, so the parts around the underscores are not
    // joined into a new HAX. A name that starts with the underscores becomes empty.
    struct Case {
        const char* full;
        const char* name;
    } cases[] = {
        {"smile__L", "smile"},     {"HAXsmile__shape1", "smile"}, {"smileHAX", "smile"},
        {"a__b__c", "a"},          {"plain", "plain"},             {"HAXHAXa", "HAXa"},
        {"HA__X", "HA"},           {"__x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Morphing::targetName(c.full), c.name) << c.full;
}

// Three vertices: position, normal, then a u coordinate that must survive.
struct Fixture {
    // Seven floats of four bytes: position at byte 0, normal at 12 and u at 24.
    static constexpr int kStride = 28;
    Records base{kStride};
    std::vector<Records> targets;
    std::vector<std::string> names;
    // Tests that want targets without normals set this to 0 and the stride to 12. Both must be set
    // before addTarget, which lays out its records by the stride.
    uint32_t targetDesc = 0x2;
    int targetStride = kStride;

    Fixture() {
        for (int v = 0; v < 3; ++v) base.vertex().floats(0, {float(v), 0, 0, 0, 0, 1, 0.5f});
    }
    // Target t moves vertex v by (t + 1) in y and tilts its normal by t + 1 in x.
    void addTarget(const char* name, int vertices = 3) {
        Records r(targetStride);
        const float t = float(targets.size() + 1);
        for (int v = 0; v < vertices; ++v) {
            r.vertex().floats(0, {float(v), t, 0});
            // A 12-byte record ends after the position, so there is no room for a normal at offset
            // 12.
            if (targetStride >= 24) r.floats(12, {t, 0, 1});
        }
        targets.push_back(r);
        names.push_back(name);
    }
    // The views carry raw pointers to the targets' bytes. Take them after the last addTarget, and
    // keep the Fixture alive while they are read.
    std::vector<MorphTarget> views() const {
        std::vector<MorphTarget> out;
        for (size_t i = 0; i < targets.size(); ++i)
            out.push_back({names[i], targets[i].bytes().data(), targets[i].count(), targetStride, targetDesc});
        return out;
    }
    FakeBatch batch() const { return FakeBatch(base.bytes(), base.count(), kStride, 0x2); }
};

TEST(Morphing, WeightedSumOfPositionsAndNormals) {
    Fixture f;
    f.addTarget("up1__a");
    f.addTarget("HAXup2");
    FakeBatch batch = f.batch();
    Morphing m(batch, f.views());
    ASSERT_TRUE(m.isValid());
    EXPECT_EQ(m.getMode(), Morphing::kMODE_NORMAL);
    EXPECT_STREQ(m.getTargetName(0), "up1");
    EXPECT_STREQ(m.getTargetName(1), "up2");
    m.setBlendNumber(2);
    m.setBlend(0, 1, 0.5f);  // slot 0 uses the second target
    m.setBlend(1, 0, 2.0f);
    m.exec();
    for (int v = 0; v < 3; ++v) {
        // The sum adds weighted differences from the base, not whole target positions. The targets
        // share the base's x, so x stays v; summing positions would give 2.5 times v.
        EXPECT_FLOAT_EQ(batch.floatAt(v, 0), float(v));
        // The base y is 0 and the targets stand at 1 and 2, so slot 0 adds 0.5 x 2 and slot 1 adds
        // 2 x 1, giving 3.
        EXPECT_FLOAT_EQ(batch.floatAt(v, 1), 0.5f * 2 + 2.0f * 1);
        EXPECT_FLOAT_EQ(batch.floatAt(v, 3), 0.5f * 2 + 2.0f * 1);  // not renormalised
        EXPECT_FLOAT_EQ(batch.floatAt(v, 5), 1.0f);
        EXPECT_FLOAT_EQ(batch.floatAt(v, 6), 0.5f);
    }
}

TEST(Morphing, FirstTargetWithoutNormalsMorphsPositionsOnly) {
    Fixture f;
    f.targetDesc = 0;
    f.targetStride = 12;
    f.addTarget("a");
    FakeBatch batch = f.batch();
    Morphing m(batch, f.views());
    ASSERT_TRUE(m.isValid());
    EXPECT_EQ(m.getMode(), 0u);
    m.setBlendNumber(1);
    m.setBlend(0, 0, 1.0f);
    m.exec();
    EXPECT_FLOAT_EQ(batch.floatAt(2, 1), 1.0f);
    // The base normal (0, 0, 1) is kept.
    EXPECT_FLOAT_EQ(batch.floatAt(2, 3), 0.0f);
    EXPECT_FLOAT_EQ(batch.floatAt(2, 5), 1.0f);
}

TEST(Morphing, RebuildsOnlyWhenDirty) {
    Fixture f;
    f.addTarget("a");
    FakeBatch batch = f.batch();
    Morphing m(batch, f.views());
    m.exec();  // dirty after construction: the base once
    // One unlock stands for one rewrite of the vertices, so this count shows whether exec did any
    // work.
    EXPECT_EQ(batch.unlocks, 1);
    m.exec();
    EXPECT_EQ(batch.unlocks, 1);
    m.setBlendNumber(1);
    m.setBlend(0, 0, 0.25f);
    m.exec();
    EXPECT_EQ(batch.unlocks, 2);
    m.setBlend(0, 0, 0.25f);  // same target and weight
    m.setBlendNumber(1);
    EXPECT_FALSE(m.isDirty());
    // Out of range: nothing.
    m.setBlend(1, 0, 1.0f);
    m.setBlend(0, 1, 1.0f);
    m.setBlend(-1, 0, 1.0f);
    EXPECT_FALSE(m.isDirty());
    // Dropping to no slots brings the base back.
    m.setBlendNumber(0);
    EXPECT_TRUE(m.isDirty());
    m.exec();
    EXPECT_FLOAT_EQ(batch.floatAt(1, 1), 0.0f);
}

TEST(Morphing, ASlotCountedButNeverGivenATargetAddsNothing) {
    Fixture f;
    f.addTarget("a");
    f.addTarget("b");
    FakeBatch batch = f.batch();
    Morphing m(batch, f.views());
    // Slot 1 is counted here but never set. Target b would add 2 to y, so the result of 1 shows
    // that just the first slot contributed.
    m.setBlendNumber(2);
    m.setBlend(0, 0, 1.0f);
    m.exec();
    EXPECT_FLOAT_EQ(batch.floatAt(0, 1), 1.0f);
}

TEST(Morphing, ATargetShorterThanTheBatchGivesNoMorphing) {
    Fixture f;
    f.addTarget("a");
    f.addTarget("b", 2);
    FakeBatch batch = f.batch();
    // One short target rejects the whole list, although the first target has all three vertices.
    // The caller gets null and has no morphing to run, and the same goes for an empty list.
    EXPECT_EQ(Morphing::create(batch, f.views()), nullptr);
    EXPECT_EQ(Morphing::create(batch, {}), nullptr);
}

class MorphAnimTest : public ::testing::Test {
protected:
    // The object system has to run before a test builds an animation database, and starting it
    // once serves the whole suite.
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    void TearDown() override {
        if (db != nullptr) db->unlink();
    }
    vrl::AnimDatabase* db = nullptr;
};

TEST_F(MorphAnimTest, WeightsFallingToZeroRestoreTheBase) {
    animfixture::Database spec;
    animfixture::ParameterSet set;
    set.name = "_ShapeWeights";
    animfixture::Parameter up;
    up.name = "up1";
    up.curve = animfixture::ramp(4, 1.0f, -0.5f);  // 1, 0.5, 0, -0.5
    animfixture::Parameter other;
    other.name = "unused";
    other.curve = animfixture::ramp(4, 1.0f, 0.0f);
    // The unused parameter comes first, so up1 is parameter 1 but target 0. Pairing by index
    // instead of by name would give the wrong weights.
    set.parameters = {other, up};
    spec.parameterSets.push_back(set);
    db = animfixture::build(spec);
    ASSERT_NE(db, nullptr);
    vrl::CustomParameterSet weights(db->_customParameterSetVector.data[0]);

    Fixture f;
    // Shortens to up1, the name of the parameter. The other target has no parameter and gets no
    // slot.
    f.addTarget("HAXup1__left");
    f.addTarget("up2");
    FakeBatch batch = f.batch();
    Morphing m(batch, f.views());
    MorphAnim anim;
    anim.init(&m, &weights);
    const float expected[] = {1.0f, 0.5f, 0.0f, -0.5f};
    for (int frame = 0; frame < 4; ++frame) {
        // The frame is set directly, and exec then reads the curve at it, so no playback is
        // needed.
        weights._currentFrame = float(frame);
        anim.exec();
        // A weight of exactly 0 drops the slot, and the fall from one slot to none makes the
        // Morphing dirty, so the base is written back. A negative weight still counts: frame 3
        // moves y to -0.5.
        EXPECT_EQ(m.getBlendNumber(), frame == 2 ? 0 : 1) << frame;
        EXPECT_FLOAT_EQ(batch.floatAt(0, 1), expected[frame]) << frame;
    }
}

TEST_F(MorphAnimTest, AMorphingWithoutTargetsStaysInert) {
    Fixture f;
    FakeBatch batch = f.batch();
    // The constructor accepts an empty list, unlike create, which returns null. Such a Morphing
    // does not even write the base once, as a fresh one with targets does.
    Morphing m(batch, {});
    MorphAnim anim;
    anim.init(&m, nullptr);
    anim.exec();
    EXPECT_EQ(m.getBlendNumber(), 0);
    EXPECT_EQ(batch.unlocks, 0);
}

TEST_F(MorphAnimTest, TheSetDrivesEveryMorphingOfTheAnimation) {
    animfixture::Database spec;
    animfixture::ParameterSet weightsSet;
    weightsSet.name = "_ShapeWeights";
    animfixture::Parameter p;
    p.name = "b";
    p.hasAnim = false;
    weightsSet.parameters = {p};
    // The weights set is second, so finding it means looking past the first set.
    spec.parameterSets = {animfixture::ParameterSet{"other", {}}, weightsSet};
    db = animfixture::build(spec);
    ASSERT_NE(db, nullptr);
    vrl::Animation withWeights(nullptr, db, 1, true, false);
    EXPECT_TRUE(MorphAnimSet::hasMorphAnimation(&withWeights));
    EXPECT_FALSE(MorphAnimSet::hasMorphAnimation(nullptr));

    animfixture::Database plain;
    // Without the leading underscore the name does not match, even though the parameter inside is
    // the same.
    plain.parameterSets = {animfixture::ParameterSet{"ShapeWeights", {p}}};
    vrl::AnimDatabase* plainDb = animfixture::build(plain);
    {
        // The inner scope destroys this Animation before its database is unlinked.
        vrl::Animation without(nullptr, plainDb, 2, true, false);
        EXPECT_FALSE(MorphAnimSet::hasMorphAnimation(&without));
    }
    plainDb->unlink();

    Fixture f;
    // No parameter is called a, so no weight applies. The one unlock of each batch is the first
    // write of its base, which shows that exec reached both Morphings.
    f.addTarget("a");
    FakeBatch b1 = f.batch(), b2 = f.batch();
    Morphing m1(b1, f.views()), m2(b2, f.views());
    Morphing* list[] = {&m1, &m2};
    MorphAnimSet animSet(list, 2, &withWeights);
    EXPECT_EQ(animSet.count(), 2);
    animSet.exec();
    EXPECT_EQ(b1.unlocks, 1);
    EXPECT_EQ(b2.unlocks, 1);
}

}  // namespace
