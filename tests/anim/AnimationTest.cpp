// Playback of one animation on a generated character: a new animation's
// state and pose, the start forms, loops at speeds 1, 2 and -1, the once
// mode's end, suspend, restart and update at a frame, time-driven steps,
// binding by order, by name and with left and right swapped (and where the
// tables end), cameras, and the custom parameter sets that follow the
// animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "anim/SceneObject.h"
#include "src/system/System.h"
#include "tests/anim/AnimPlaySupport.h"

using namespace vrl;
using animfixture::Database;
using animplay::moving;

namespace {

class Playback : public animplay::Play {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last. The clock and the interval are
        // process-wide, so their values are kept here and put back in TearDown.
        Play::SetUp();
        savedTime = _sSystem::ulUserExecuteStartTime;
        savedInterval = _sSystem::ulIntervalCount;
    }
    void TearDown() override {
        _sSystem::ulUserExecuteStartTime = savedTime;
        _sSystem::ulIntervalCount = savedInterval;
        // dependOnTime changes these statics for the whole process; without the reset, later tests
        // would step by the clock instead of by one speed per update.
        Environment::_updateMode = 0;
        Environment::_framePerSecond = 0;
        Play::TearDown();
    }

    // A 30-frame clip moving Hip to x = 100 + frame, played by name.
    Animation& hipClip(SceneObject& o, int32_t frames = 30) {
        Database spec;
        spec.frameNumber = frames;
        spec.nodes = {moving("Hip", frames, 100.0f)};
        // The third argument binds by name instead of by order, and the fourth swaps left and
        // right. The returned id is what finds the animation in the object again.
        const uint32_t id = o.addResource(registered(spec), 0, true, false);
        return *o.getAnimation(id);
    }

    float hipX(const SceneObject& o) const { return localX(node(o, 0, "Hip")); }
    // The playing map is keyed by the animation's id, so membership is tested apart from the state
    // field; the tests check that both change together.
    static bool playing(const SceneObject& o, const Animation& a) { return o._pPlayingMap->count(a._id) == 1; }

    uint32_t savedTime = 0, savedInterval = 0;
};

TEST_F(Playback, NewAnimationIsStoppedAndAlreadyPosed) {
    SceneObject& o = object();
    EXPECT_EQ(hipX(o), 0.0f);
    // Adding the resource already applies frame 0, although the animation is stopped and absent
    // from the playing map.
    Animation& a = hipClip(o);
    EXPECT_EQ(a._currentFrame, 0.0f);
    EXPECT_EQ(a._speed, 1.0f);
    EXPECT_EQ(a._state, Animation::kSTOP);
    EXPECT_EQ(a._playMode, Animation::kLOOP);
    EXPECT_EQ(a._frameNumber, 30);
    EXPECT_EQ(a._startFrame, 0.0f);
    EXPECT_EQ(a._endFrame, 30.0f);
    EXPECT_FALSE(a._bMirror);
    EXPECT_EQ(a._transformAnimatorNumber, 1);
    EXPECT_FALSE(playing(o, a));
    // The frame-0 pose: translation (100, 0, 0) instead of the bone's (0, 1, 0).
    EXPECT_EQ(hipX(o), 100.0f);
    EXPECT_EQ(node(o, 0, "Hip")->mtxL.m[1][3], 0.0f);
}

TEST_F(Playback, StartForms) {
    SceneObject& o = object();
    Animation& a = hipClip(o);
    _sSystem::ulUserExecuteStartTime = 1234;
    a._currentFrame = 5.0f;
    // kKEEP leaves the play mode as it was, here the default kLOOP, while the frame argument
    // replaces the 5 set above.
    a.start(Animation::kKEEP, 0.0f);
    EXPECT_EQ(a._playMode, Animation::kLOOP);
    EXPECT_EQ(a._currentFrame, 0.0f);
    EXPECT_EQ(a._state, Animation::kPLAY);
    // The start stamps the current execute time, the base from which time-driven steps later
    // measure what has elapsed.
    EXPECT_EQ(a._frameTime, 1234u);
    EXPECT_TRUE(playing(o, a));
    a.start(Animation::kONCE, 12.5f);
    EXPECT_EQ(a._playMode, Animation::kONCE);
    EXPECT_EQ(a._currentFrame, 12.5f);
    // Starting an animation that already plays replaces its mode and frame but does not enter it a
    // second time.
    EXPECT_EQ(o._pPlayingMap->size(), 1u);
}

// With 30 frames the last frame is 29, and it is the length of the loop: 28 + 1 = 29 becomes 0,
// and 0.5 - 1 = -0.5 becomes 28.5. Frame 29 and frame 0 therefore count as the same moment.
TEST_F(Playback, LoopsWrapAtTheLastFrame) {
    const struct {
        const char* what;
        float from, speed;
        std::vector<float> applied;
    } cases[] = {
        {"speed 1", 26.0f, 1.0f, {26, 27, 28, 0, 1}},
        // 27 steps to 29, which reaches e = 29 and wraps to 0.
        {"speed 2", 27.0f, 2.0f, {27, 0, 2}},
        // 0.5 steps to -0.5, which wraps to 28.5.
        {"speed -1", 0.5f, -1.0f, {0.5f, 28.5f, 27.5f}},
    };
    for (const auto& c : cases) {
        SceneObject& o = object();
        Animation& a = hipClip(o);
        a._speed = c.speed;
        a.start(Animation::kLOOP, c.from);
        std::vector<float> applied;
        std::vector<bool> looped;
        for (size_t i = 0; i < c.applied.size(); ++i) {
            // An update applies the current frame first and steps afterwards. The pose read below
            // belongs to the frame before the step, while _bLooped tells of the step to the next
            // one.
            o.update();
            applied.push_back(hipX(o) - 100.0f);
            looped.push_back(a._bLooped);
        }
        EXPECT_EQ(applied, c.applied) << c.what;
        // The step after the last frame wraps, the next does not.
        const size_t wrap = static_cast<size_t>(std::find_if(c.applied.begin() + 1, c.applied.end(),
                                                             [&](float f) { return (f - c.from) * c.speed < 0.0f; }) -
                                                c.applied.begin());
        // wrap is the index of the first applied frame on the wrong side of the start, seen in the
        // direction of play. At speed 1 it is 3, the frame 0 after 28, so the flag must be set by
        // the update that applied 28, index 2, and be clear again at index 3.
        EXPECT_TRUE(looped[wrap - 1]) << c.what;
        EXPECT_FALSE(looped[wrap]) << c.what;
        EXPECT_EQ(a._state, Animation::kPLAY) << c.what;
    }
    // Frame 29 is never applied at speed 1 from 0.
    SceneObject& o = object();
    Animation& a = hipClip(o);
    a.start(Animation::kLOOP, 0.0f);
    // Sixty updates run through the 29 applied frames, 0 to 28, twice and begin a third round, so
    // the wrap is crossed more than once.
    for (int i = 0; i < 60; ++i) {
        o.update();
        EXPECT_NE(hipX(o), 129.0f) << i;
    }
}

TEST_F(Playback, OnceModeStopsAtFrameZeroWithoutApplyingTheLastFrame) {
    SceneObject& o = object();
    Animation& a = hipClip(o);
    // The first update applies 27 and steps to 28, which is still short of the last frame, so the
    // animation goes on playing.
    a.start(Animation::kONCE, 27.0f);
    o.update();
    EXPECT_EQ(a._currentFrame, 28.0f);
    o.update();
    // 28 applied; the step to 29 set the end frame 30, and the same update
    // stopped.
    EXPECT_EQ(hipX(o), 128.0f);
    EXPECT_EQ(a._state, Animation::kSTOP);
    EXPECT_EQ(a._currentFrame, 0.0f);
    EXPECT_FALSE(playing(o, a));
    // Once stopped, the animation is out of the playing map, so a further update leaves the pose
    // of frame 28 standing and does not return to frame 0.
    o.update();
    EXPECT_EQ(hipX(o), 128.0f);
    // Stepped directly: the end frame, and back to the start going down.
    a._playMode = Animation::kONCE;
    // In this mode a frame past the end becomes the end frame 30, not the last frame 29, and one
    // below zero becomes 0. Frames between are taken as they are.
    a.setCurrentFrame(40.0f);
    EXPECT_EQ(a._currentFrame, 30.0f);
    a.setCurrentFrame(-3.0f);
    EXPECT_EQ(a._currentFrame, 0.0f);
    a.setCurrentFrame(12.0f);
    EXPECT_EQ(a._currentFrame, 12.0f);
}

TEST_F(Playback, SuspendRestartAndUpdateAtAFrameChangeOnlyWhatTheyMay) {
    SceneObject& o = object();
    Animation& a = hipClip(o);
    _sSystem::ulUserExecuteStartTime = 10;
    a.start(Animation::kLOOP, 4.0f);
    o.update();
    EXPECT_EQ(hipX(o), 104.0f);

    // Restarting a playing animation changes nothing.
    _sSystem::ulUserExecuteStartTime = 20;
    a.restart();
    // The stamp is still 10 although the clock moved to 20, so a restart during play does not lose
    // the time already elapsed.
    EXPECT_EQ(a._frameTime, 10u);
    a.suspend();
    EXPECT_EQ(a._state, Animation::kSUSPEND);
    // The update applied frame 4 and stepped to 5; suspending keeps that frame, where stop() would
    // set it to 0.
    EXPECT_EQ(a._currentFrame, 5.0f);
    EXPECT_FALSE(playing(o, a));
    // Neither suspended nor stopped animations apply a frame.
    a.update(9.0f);
    EXPECT_EQ(a._currentFrame, 5.0f);
    EXPECT_EQ(hipX(o), 104.0f);
    a.restart();
    EXPECT_EQ(a._state, Animation::kPLAY);
    // Coming back from suspension takes a new time stamp, so a time-driven step does not count the
    // pause as played time.
    EXPECT_EQ(a._frameTime, 20u);
    EXPECT_TRUE(playing(o, a));
    a.update(9.0f);
    EXPECT_EQ(hipX(o), 109.0f);
    a.stop();
    EXPECT_EQ(a._currentFrame, 0.0f);
    EXPECT_FALSE(playing(o, a));
    // A restart resumes from suspension alone. After stop() it does nothing, and a start with a
    // mode and a frame is needed.
    a.restart();
    EXPECT_EQ(a._state, Animation::kSTOP);
    EXPECT_FALSE(playing(o, a));
    a.update(3.0f);
    EXPECT_EQ(a._currentFrame, 0.0f);
    // Stopping rewinds the frame counter but leaves the nodes as they were, at the pose of frame
    // 9.
    EXPECT_EQ(hipX(o), 109.0f);
}

TEST_F(Playback, TimeDrivenStepsFollowTheFrameClock) {
    const struct {
        uint16_t rate;
        uint32_t interval;
        uint16_t want;
    } rates[] = {{24, 1, 24}, {0, 2, 30}, {0, 1, 60}, {0, 0, 60}};
    for (const auto& r : rates) {
        _sSystem::ulIntervalCount = r.interval;
        // A rate that is given is used as it stands. Zero asks for 60 divided by the interval
        // count, so 2 gives 30, and an interval of 0 falls back to 60 instead of dividing by zero.
        Environment::dependOnTime(r.rate);
        EXPECT_EQ(Environment::_framePerSecond, r.want) << r.rate << " " << r.interval;
        EXPECT_EQ(Environment::_updateMode, 1);
    }
    Environment::dependOnTime(24);
    SceneObject& o = object();
    Animation& a = hipClip(o);
    a._speed = 0.5f;
    _sSystem::ulUserExecuteStartTime = 1000;
    a.start(Animation::kLOOP, 0.0f);
    _sSystem::ulUserExecuteStartTime = 2000;
    // The step is elapsed milliseconds / 1000 * rate * speed: 1000 / 1000 * 24 * 0.5 = 12. The
    // stamp then moves to 2000, so the same second is not counted twice.
    a.updateFrame();
    // One second at 24 frames a second and half speed.
    EXPECT_EQ(a._currentFrame, 12.0f);
    EXPECT_EQ(a._frameTime, 2000u);
    // Blend-driven animations step by their speed alone.
    a._state = Animation::kBLEND;
    // The clock jumps by seven seconds, yet the step is 0.5, the bare speed, because the blend
    // state does not look at the clock.
    _sSystem::ulUserExecuteStartTime = 9000;
    a.updateFrame();
    EXPECT_EQ(a._currentFrame, 12.5f);
}

TEST_F(Playback, ByNameTheNthPropertyOfANameTakesTheNthNodeAcrossTrees) {
    SceneObject& o = object();
    Database spec;
    // Six properties give four animators: the third Arm_R has no node left to take, and no node is
    // called nowhere. The different start values show in the pose which property reached which
    // node.
    spec.nodes = {moving("Hand_R", 30, 10.0f), moving("Arm_R", 30, 30.0f), moving("Hand_R", 30, 20.0f),
                  moving("Arm_R", 30, 40.0f), moving("Arm_R", 30, 50.0f), moving("nowhere", 30, 0.0f)};
    Animation& a = *o.getAnimation(o.addResource(registered(spec), 0, true, false));
    EXPECT_EQ(a._transformAnimatorNumber, 4);
    const struct {
        const char* name;
        unsigned long n;
        _sSceneNode* node;
        float x;
    } cases[] = {
        {"Hand_R", 0, node(o, 0, "Hand_R"), 10},
        {"Hand_R", 1, node(o, 1, "Hand_R"), 20},
        {"Arm_R", 0, node(o, 0, "Arm_R", 0), 30},
        {"Arm_R", 1, node(o, 0, "Arm_R", 1), 40},
    };
    for (const auto& c : cases) {
        TransformAnimator* t = a.getAnimator(c.name, c.n);
        ASSERT_NE(t, nullptr) << c.name << c.n;
        EXPECT_EQ(t->_pSceneNode, c.node) << c.name << c.n;
        // The lookup by node must return the same animator as the lookup by name and number.
        EXPECT_EQ(a.getAnimator(c.node), t);
        EXPECT_EQ(localX(c.node), c.x) << c.name << c.n;
    }
    // Numbers count from zero, and one past the last bound animator gives null. So does a node
    // that no property drives, such as Hip below.
    EXPECT_EQ(a.getAnimator("Hand_R", 2), nullptr);
    EXPECT_EQ(a.getAnimator("Arm_R", 2), nullptr);
    EXPECT_EQ(a.getAnimator("nowhere", 0), nullptr);
    EXPECT_EQ(a.getAnimator(node(o, 0, "Hip")), nullptr);
}

TEST_F(Playback, ByOrderNodeIOfEachTreeTakesPropertyIUntilTheTableIsFull) {
    SceneObject& o = object();
    Database spec;
    spec.nodes = {moving("a", 30, 1.0f), moving("b", 30, 2.0f), moving("c", 30, 3.0f)};
    AnimDatabase* db = registered(spec);
    // With the third argument false the position in the tree decides. The table has as many places
    // as there are properties, here three.
    Animation& a = *o.getAnimation(o.addResource(db, 0, false, false));
    // Three of the first tree; the second tree's two find the table full.
    EXPECT_EQ(a._transformAnimatorNumber, 3);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a._pTransformAnimatorArray[i]->_pSceneNode, node(o, i)) << i;
        EXPECT_EQ(a._pTransformAnimatorArray[i]->_pSceneNodeProperty, db->_sceneNodePropertyVector.data[i]) << i;
        EXPECT_EQ(localX(node(o, i)), static_cast<float>(i + 1)) << i;
    }
    // This first confirms that the node really is the second tree's Hand_R, so the null below
    // means it got no place and not that the wrong node was asked.
    EXPECT_EQ(o._ppTree[1]->getNode(0)->getName(), std::string("Hand_R"));
    EXPECT_EQ(a.getAnimator(o._ppTree[1]->getNode(0)), nullptr);
}

TEST_F(Playback, SwappedBindingMirrorsAndMatchesTheOtherSide) {
    SceneObject& o = object(true, false, 0);
    Database spec;
    spec.nodes = {moving("Foot_L", 30, 1.0f), moving("Foot_R", 30, 2.0f), moving("eye_L", 30, 3.0f),
                  moving("Hip", 30, 4.0f),    moving("Leg_r", 30, 5.0f),  moving("Arm_L", 30, 6.0f),
                  moving("root", 30, 7.0f)};
    // Seven properties give six animators, because Arm_L finds two nodes under its swapped name
    // and an ambiguous match is dropped. The suffix is case-sensitive: Leg_r counts as a name
    // without a side and binds to itself.
    Animation& a = *o.getAnimation(o.addResource(registered(spec), 0, true, true));
    EXPECT_TRUE(a._bMirror);
    EXPECT_EQ(a._transformAnimatorNumber, 6);
    const struct {
        const char* property;
        const char* node;
    } cases[] = {{"Foot_L", "Foot_R"}, {"Foot_R", "Foot_L"}, {"eye_L", "eye_R"},
                 {"Hip", "Hip"},       {"Leg_r", "Leg_r"},   {"root", "root"}};
    for (const auto& c : cases) {
        // Animators are looked up by the property's own name, while the node they drive carries
        // the other side's name.
        TransformAnimator* t = a.getAnimator(c.property, 0);
        ASSERT_NE(t, nullptr) << c.property;
        EXPECT_EQ(t->_pSceneNode, node(o, 0, c.node)) << c.property;
    }
    // Two nodes share the swapped name Arm_R: nothing bound.
    EXPECT_EQ(a.getAnimator("Arm_L", 0), nullptr);
    // Mirrored pose: the parentless root turns round, z negates.
    const _sSceneNode* root = node(o, 0, "root");
    EXPECT_EQ(root->mtxL.m[0][0], -1.0f);
    EXPECT_EQ(root->mtxL.m[2][2], -1.0f);
    EXPECT_EQ(root->mtxL.m[0][3], 7.0f);
    // Hip has a parent, so the mirror does not add the half turn that the root gets, and its
    // unrotated x axis stays as it was.
    EXPECT_EQ(node(o, 0, "Hip")->mtxL.m[0][0], 1.0f);
}

TEST_F(Playback, SwapBindingGoesTreeByTreeAndStopsWhenFull) {
    SceneObject& o = object();
    Database spec;
    spec.nodes = {moving("Hand_L", 30, 1.0f)};
    // Both trees have a Hand_R, but one property makes a table of one place, and the first tree
    // takes it.
    Animation& a = *o.getAnimation(o.addResource(registered(spec), 0, true, true));
    EXPECT_EQ(a._transformAnimatorNumber, 1);
    EXPECT_EQ(a.getAnimator("Hand_L", 0)->_pSceneNode, node(o, 0, "Hand_R"));
}

TEST_F(Playback, SwappedNamesUpTo127CharactersAndEmptyNamesNeverBind) {
    // The two names are 127 and 128 characters long with their suffix. The shorter is still
    // swapped to its _R node; the longer is left unswapped and binds to the node of its own name.
    const std::string at127 = std::string(125, 'a') + "_L", at128 = std::string(126, 'b') + "_L";
    skeletonfixture::Scene names;
    names.skeletons = {{"names",
                        0,
                        {{"root", -1},
                         {std::string(125, 'a') + "_R", 0},
                         {at127, 0},
                         {std::string(126, 'b') + "_R", 0},
                         {at128, 0},
                         {"", 0}}}};
    _sSerial::_sSceneDatabase* db = skeletonfixture::build(names);
    Database spec;
    spec.nodes = {moving(at127, 30, 1.0f), moving(at128, 30, 2.0f), moving("", 30, 3.0f)};
    AnimDatabase* clip = registered(spec);
    {
        // The inner block destroys the object before the scene database it was built from is
        // unlinked below.
        SceneObject o(&manager, db, false, SceneObject::kALL_SKELETON, 4, 1, 1);
        Animation& swapped = *o.getAnimation(o.addResource(clip, 0, true, true));
        EXPECT_EQ(swapped._transformAnimatorNumber, 2);
        EXPECT_EQ(swapped.getAnimator(at127.c_str(), 0)->_pSceneNode->getName(), std::string(125, 'a') + "_R");
        EXPECT_EQ(swapped.getAnimator(at128.c_str(), 0)->_pSceneNode->getName(), at128);
        EXPECT_EQ(swapped.getAnimator("", 0), nullptr);
        for (bool byName : {true, false}) {
            Animation& plain = *o.getAnimation(o.addResource(clip, 0, byName, false));
            // Bound by order, the nameless property is number 2 and lines up with node 2, and even
            // so no animator is found under the empty name.
            EXPECT_EQ(plain.getAnimator("", 0), nullptr) << byName;
            EXPECT_EQ(plain.getAnimator(o._ppTree[0]->getNodeByName("")), nullptr) << byName;
        }
    }
    db->unlink();
}

TEST_F(Playback, CamerasFollowTheirCurvesTheLastPropertyLast) {
    Database spec;
    animfixture::Camera first, second;
    first.position = {1, 2, 3};
    second.position = {4, 5, 6};
    second.curves = {animfixture::ramp(30, 10.0f)};
    first.target = second.target = {0, 0, -10};
    spec.cameras = {first, second};
    // The animators rebuild the projection and take the aspect and the clip distances from the
    // camera itself, so these are set before the resource is added and applied.
    camera.fAspect = 1.0f;
    camera.fNear = 1.0f;
    camera.fFar = 100.0f;
    SceneObject& o = object();
    Animation& a = *o.getAnimation(o.addResource(registered(spec), 0, true, false));
    EXPECT_EQ(a._cameraAnimatorNumber, 2);
    // Both properties drive the same camera in turn, so the second one's values remain. Its x
    // comes from the ramp, 10 at frame 0, in place of the default 4; y and z have no curve and
    // stay at 5 and 6.
    EXPECT_EQ(camera.vEye, (_sSerial::_sVector3d{10, 5, 6}));
    a.start(Animation::kLOOP, 7.0f);
    o.update();
    EXPECT_EQ(camera.vEye, (_sSerial::_sVector3d{17, 5, 6}));

    // A pass without a camera: nothing to drive.
    _sSceneManager bare;
    SceneObject loose(&bare, scene, false, SceneObject::kALL_SKELETON, 1, 1, 1);
    EXPECT_EQ(loose.getAnimation(loose.addResource(registered(spec), 0, true, false))->_cameraAnimatorNumber, 0);
}

TEST_F(Playback, ParameterSetsFollowTheAppliedFrame) {
    Database spec;
    spec.parameterSets = {
        {"_ShapeWeights",
         {{"smile", true, 9.0f, animfixture::ramp(30, 0.0f, 0.5f)},
          {"blink", false, 0.25f, animfixture::ramp(30, 5.0f)},
          {"smile", true, 0.0f, animfixture::ramp(30, 50.0f)},
          {"bare", true, 0.75f, {}}}},
        {"_ShapeWeights", {{"other", false, 1.0f, {}}}},
        {"extra", {}},
    };
    SceneObject& o = object();
    AnimDatabase* db = registered(spec);
    Animation& a = *o.getAnimation(o.addResource(db, 0, true, false));
    // Three sets give two entries, because the repeated _ShapeWeights does not replace the first;
    // the set found below is the one of property 0.
    ASSERT_EQ(a._pCustomParameterSetMap->size(), 2u);
    CustomParameterSet* set = a.getCustomParameterSet("_ShapeWeights");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->_pCustomParameterSetProperty, db->_customParameterSetVector.data[0]);
    // Four parameters have three names, as smile occurs twice and the first index is kept for it.
    EXPECT_EQ(set->_pName2IndexMap->size(), 3u);

    a.start(Animation::kLOOP, 7.5f);
    o.update();
    EXPECT_EQ(set->_currentFrame, 7.5f);
    const struct {
        const char* name;
        uint16_t index;
        float value;
    } cases[] = {
        {"smile", 0, 3.75f},
        {"blink", 1, 0.25f},
        // The second "smile" is reached by index only.
        {nullptr, 2, 57.5f},
        // Animated without a curve: the default.
        {"bare", 3, 0.75f},
        {"nope", CustomParameterSet::kNOT_FOUND, 0.0f},
        {nullptr, 4, 0.0f},
    };
    // At frame 7.5 smile is 7.5 * 0.5 = 3.75 and index 2 is 50 + 7.5 = 57.5. blink has a curve but
    // is marked as not animated, so its default 0.25 counts. An index past the end, kNOT_FOUND
    // included, gives 0.
    for (const auto& c : cases) {
        EXPECT_EQ(set->getValue(c.index), c.value) << c.index;
        // Without a frame the value is taken at the set's current frame, the one the last update
        // applied.
        EXPECT_EQ(set->getValue(c.index), set->getValue(c.index, 7.5f)) << c.index;
        if (c.name != nullptr) {
            EXPECT_EQ(set->indexOf(c.name), c.index) << c.name;
            EXPECT_EQ(set->getValue(std::string(c.name)), c.value) << c.name;
            EXPECT_EQ(set->getValue(std::string(c.name), 2.0f), set->getValue(c.index, 2.0f)) << c.name;
        }
    }
    EXPECT_EQ(set->getValue(uint16_t{0}, 2.0f), 1.0f);
    // A suspended animation leaves its sets at their last frame.
    a.suspend();
    a.update(20.0f);
    // The suspended animation ignores the update as a whole, so its parameter sets stay in step
    // with the pose on the nodes.
    EXPECT_EQ(set->_currentFrame, 7.5f);
}

}  // namespace
