// The motion set over attached fixture motions (orders, frames forwards and
// backwards, loops and holds, blends, controls, the objects it drives and
// what it refuses), the coordinate detach, and the notices with the
// messages they send through the trunk's callback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "effect/draw/hy_object3d.h"
#include "effect/module/vkm_motion.h"
#include "effect/module/vkm_scene_table.h"
#include "effect/runtime/vkk_branch.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_mom_server.h"
#include "effect/runtime/vkk_trunk.h"
#include "tests/effect/draw/DrawFixture.h"
#include "tests/effect/module/ModuleRig.h"
#include "tests/effect/runtime/RuntimeFixture.h"
#include "tools/writers/SkeletonFixture.h"

using effectbuilder::Param;
using modulerig::Rig;

namespace {

// One call of the trunk's message callback, kept so that a test can check it after the tick.
struct Message {
    unsigned long kind;
    float frame;
    long a, b;
    KfVector node;  // 604: the translation of the matrix handed over
};
// Shared by the whole file because the callbacks are plain functions with no context argument. A
// test must start with it empty: the fixture clears it in SetUp, the tests without the fixture
// clear it themselves.
std::vector<Message> g_messages;

void record(unsigned long kind, float frame, long a, long b) { g_messages.push_back({kind, frame, a, b, {}}); }

// For callbacks whose third argument is the address of a matrix. The translation is copied out
// during the call, so no test has to rely on the matrix living on afterwards.
void recordNode(unsigned long kind, float frame, long a, long b) {
    KfVector t{};
    IzMatrixGetTranslate(&t, reinterpret_cast<const IzMatrix*>(a));
    g_messages.push_back({kind, frame, a, b, t});
}

// One row of the motion set's table. The defaults play the whole motion once at normal speed, so a
// test names just the fields it is about.
struct Info {
    // Position in the leaf's resource list 2, not a slot of the resource block; make's default
    // list 2 makes the two equal.
    int32_t index = 0;
    float speed = 1.0f;
    // With -1 for both bounds the range comes from the motion: 30 frames play as 0 to 29. The end
    // is exclusive, so start 0 and end 3 play 0, 1 and 2.
    float start = -1.0f;
    float end = -1.0f;
    // Extra passes after the first: 1 plays the range twice.
    int32_t loops = 0;
    // Its meaning depends on the leaf: a light leaf takes it as the light number, and on a 3D
    // object 1 asks for a morph motion.
    int32_t variant = 0;
    uint32_t sync = 0;
    uint32_t syncLoops = 0;
    float loopHold = 0.0f;
    float endHold = 0.0f;
    uint32_t restartFirst = 0;
};

Param infoParam(const Info& i) {
    return Param()
        .s32(i.index)
        .f32(i.speed)
        .f32(i.start)
        .f32(i.end)
        .s32(i.loops)
        .s32(i.variant)
        .u32(i.sync)
        .u32(i.syncLoops)
        .f32(i.loopHold)
        .f32(i.endHold)
        .u32(i.restartFirst);
}

struct Set {
    uint32_t order = 0;
    // Extra runs through the whole table: 1 plays it twice and then holds, while -1 keeps starting
    // over.
    int32_t repeats = -1;
    uint32_t source = 0;
    uint32_t blend = 0;
    float blendLength = 4.0f;
    std::vector<Info> infos;
    uint32_t notify = 1;
};

// The call order is the record's layout, so it must not be changed on its own. The closing 7 and 8
// come back as a and b of the messages the set sends, which is how the tests recognise them.
Param setParam(const Set& s) {
    std::vector<Param> infos;
    for (const Info& i : s.infos) infos.push_back(infoParam(i));
    return Param()
        .u32(s.order)
        .s32(s.repeats)
        .u32(s.source)
        .u32(s.blend)
        .f32(s.blendLength)
        .ref(Param().list(std::move(infos)))
        .u32(s.notify)
        .s32(7)
        .s32(8);
}

// Slots of the attached block: 0 a 30-frame motion, 1 a 20-frame motion,
// 2 to 4 taken over by the test's own objects.
constexpr int32_t kCameraMotionId = 12;
constexpr int32_t kScreenMotionId = 13;
constexpr int32_t kLightMotionId = 14;

// Keeps the resource block and every rig alive for the length of a test, since the modules handed
// to the test point into them.
class MotionModules : public drawtest::Pass {
protected:
    void SetUp() override {
        runtimefixture::start();
        drawtest::Pass::SetUp();
        // The last three entries have an id and no data; make puts the address of a fixture member
        // behind each id.
        resources = runtimefixture::resourceBlock({{runtimefixture::motionChunk(30), 1},
                                                   {runtimefixture::motionChunk(20), 2},
                                                   {{}, kCameraMotionId},
                                                   {{}, kScreenMotionId},
                                                   {{}, kLightMotionId}});
        g_messages.clear();
    }
    void TearDown() override {
        // The modules are locals of the test body and are gone by now, so the rigs they pointed to
        // can go too, before the drawing and runtime layers stop.
        rigs.clear();
        g_messages.clear();
        drawtest::Pass::TearDown();
        runtimefixture::stop();
    }

    // A motion set on a leaf of the object type, with resource lists 1 to 3.
    std::unique_ptr<_vkmMotionSet> make(const Set& s, uint32_t type = 0, std::vector<int32_t> list1 = {},
                                        std::vector<int32_t> list2 = {0, 1, 2, 3, 4}, std::vector<int32_t> list3 = {},
                                        uint32_t flags = 0, float end = -1.0f) {
        auto rig = std::make_unique<Rig>(setParam(s), 0.0f, end, flags);
        auto& leaf = rig->d.trunks[0]->branches[0].leaves[0];
        leaf.resources[0] = std::move(list1);
        leaf.resources[1] = std::move(list2);
        leaf.resources[2] = std::move(list3);
        // The rig's constructor built a block before the resource lists were filled in. It is
        // built again here, ahead of rig->make, which lays the data instance over whatever block
        // it finds.
        rig->block = effectbuilder::build(rig->d);
        auto m = rig->make<_vkmMotionSet>();
        // The instance exists only once rig->make has run, so resources are attached after the
        // module is made.
        EXPECT_EQ(rig->inst->AttachResource(resources.chunk(), nullptr), 1u);
        // Plain ints take the place of real motions: what is handed over is an address and the tag
        // that tells the kind of motion.
        rig->inst->OverwriteResourceInstance(&cameraMotion, VkkDataInst::kTAG_HCMT, kCameraMotionId, 0, 0);
        rig->inst->OverwriteResourceInstance(&screenMotion, VkkDataInst::kTAG_HSCM, kScreenMotionId, 0, 0);
        rig->inst->OverwriteResourceInstance(&lightMotion, VkkDataInst::kTAG_HLMT, kLightMotionId, 0, 0);
        // Set after the module was made, so its SetUp saw an empty leaf status; the values count
        // from the first tick on.
        rig->leaf.leafControl = rig->inst->GetCurrentLeafData();
        rig->leaf.objectType = type;
        rig->trunk.messageCallBack = &record;
        // tick and the tests reach the rig through this pointer, which follows the latest make. A
        // test with two modules has to finish with the first before it makes the second.
        current = rig.get();
        // Moving the pointer leaves the rig at its address, so the status records the module was
        // given stay valid.
        rigs.push_back(std::move(rig));
        return m;
    }
    // Ticks at module time t (step r); the frame the object was given.
    void tick(_vkmMotionSet& m, float t, float r = 1.0f) { current->tick(m, t, r); }

    effectbuilder::Block resources;
    int cameraMotion = 0, screenMotion = 0, lightMotion = 0;
    std::vector<std::unique_ptr<Rig>> rigs;
    Rig* current = nullptr;
};

}  // namespace

TEST_F(MotionModules, AThirtyFrameRunForwardsThenTheNextInfo) {
    auto m = make({.infos = {{}}});
    HyObject3D object(nullptr, nullptr);
    current->leaf.object = &object;
    std::vector<float> applied;
    for (int t = 0; t < 32; ++t) {
        tick(*m, static_cast<float>(t));
        applied.push_back(object.motionFrame);
    }
    // A tick applies the current frame and then advances. Tick 29 shows frame 29, steps to the end
    // at 30, sends the message and restarts the range, so tick 30 shows 0.
    for (int t = 0; t < 30; ++t) EXPECT_EQ(applied[t], static_cast<float>(t)) << t;
    EXPECT_EQ(applied[30], 0.0f);
    EXPECT_EQ(applied[31], 1.0f);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].kind, 3u);
    EXPECT_EQ(g_messages[0].frame, 29.0f);  // the module's own counter
    EXPECT_EQ(g_messages[0].a, 7);
    EXPECT_EQ(g_messages[0].b, 8);
    EXPECT_EQ(object.motion, current->inst->GetMotion(0));
}

TEST_F(MotionModules, BackwardsStartsAtTheLastFrameAndEndsBelowTheEnd) {
    auto m = make({.infos = {{.speed = -1.0f}}});
    tick(*m, 0.0f);
    EXPECT_EQ(m->frame, 28.0f);  // 29, then one back
    EXPECT_NE(m->status & _vkmMotionSet::kBACKWARDS, 0u);
    for (int t = 1; t < 29; ++t) tick(*m, static_cast<float>(t));
    // After tick t the frame is 28 - t, so tick 28 leaves 0, which is still inside the range and
    // has yet to be shown.
    EXPECT_EQ(m->frame, 0.0f);
    EXPECT_TRUE(g_messages.empty());
    tick(*m, 29.0f);  // below 0: the final end
    EXPECT_EQ(g_messages.size(), 1u);
    // The table has one row and repeats without limit, so the row is set up again at its last
    // frame.
    EXPECT_EQ(m->frame, 29.0f);
}

TEST_F(MotionModules, OrderZeroWithOneRepeatPlaysTheTableTwiceThenHolds) {
    auto m = make({.repeats = 1, .infos = {{.start = 0, .end = 3}, {.index = 1, .start = 0, .end = 2}}});
    std::vector<uint32_t> order;
    for (int t = 0; t < 20; ++t) {
        const uint32_t before = m->infoIndex;
        tick(*m, static_cast<float>(t));
        // Notes an index when it changes, plus the first one, which has nothing before it to
        // differ from.
        if (t == 0 || m->infoIndex != before) order.push_back(m->infoIndex);
    }
    // The rows take 3 and 2 ticks, so the ends fall on ticks 2, 4, 7 and 9. The ten ticks after
    // that add neither an index nor a message.
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 0, 1}));
    EXPECT_NE(m->status & _vkkBase::kSTATUS_ENDING, 0u);
    EXPECT_EQ(m->frame, 1.0f);  // the last frame of info 1 holds
    EXPECT_EQ(g_messages.size(), 4u);
}

TEST_F(MotionModules, LoopHoldKeepsTheLastFrameForItsTime) {
    auto m = make({.infos = {{.start = 0, .end = 5, .loops = 1, .loopHold = 10.0f}}});
    HyObject3D object(nullptr, nullptr);
    current->leaf.object = &object;
    std::vector<float> applied;
    for (int t = 0; t < 30; ++t) {
        tick(*m, static_cast<float>(t));
        applied.push_back(object.motionFrame);
    }
    // 0 to 4, held at 4 for ten more ticks, then the second pass.
    std::vector<float> want = {0, 1, 2, 3, 4};
    // Entries 5 to 14 are the hold and 15 to 19 the second pass. The remaining ten ticks are run
    // but their frames are not compared.
    want.insert(want.end(), 10, 4.0f);
    for (float f : {0, 1, 2, 3, 4}) want.push_back(f);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(applied[i], want[i]) << i;
    // The loop's message waits for its hold to run out. A third pass is already holding when the
    // thirty ticks end, and it has sent nothing yet.
    EXPECT_EQ(g_messages.size(), 2u);  // the loop end and the final end
}

TEST_F(MotionModules, EndHoldAndOrderTwoHoldTheEnd) {
    auto held = make({.infos = {{.start = 0, .end = 3, .endHold = 2.0f}}});
    // Ticks 0 to 2 show the three frames and tick 3 falls within the hold of 2, so the message is
    // due on tick 4.
    for (int t = 0; t < 4; ++t) tick(*held, static_cast<float>(t));
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(held->frame, 2.0f);
    tick(*held, 4.0f);
    EXPECT_EQ(g_messages.size(), 1u);

    // The first module's message would otherwise be counted against the second.
    g_messages.clear();
    auto once = make({.order = 2, .source = 2, .infos = {{.start = 0, .end = 3}}});
    for (int t = 0; t < 10; ++t) tick(*once, static_cast<float>(t));
    // Order 2 stays on the last frame, 3 - 1 = 2, and does not report an end even after ten ticks.
    EXPECT_EQ(once->frame, 2.0f);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(MotionModules, ABlendOfNoLengthEndsOnItsFirstMovingTick) {
    auto m = make({.blend = 1, .blendLength = 0.0f, .infos = {{.start = 0, .end = 2}, {.index = 1, .start = 0, .end = 5}}});
    HyObject3D object(nullptr, nullptr);
    current->leaf.object = &object;
    tick(*m, 0.0f);
    EXPECT_EQ(m->status & _vkmMotionSet::kBLENDING, 0u);  // the very first set-up never blends
    tick(*m, 1.0f, 1.0f);  // the change to info 1
    EXPECT_EQ(m->infoIndex, 1u);
    EXPECT_EQ(m->status & _vkmMotionSet::kBLENDING, 0u);

    // Paused at the change: the blend waits, its factor a number.
    auto paused = make({.blend = 1, .blendLength = 0.0f, .infos = {{.start = 0, .end = 2}, {.index = 1, .start = 0, .end = 5}}});
    // make has moved current to a new rig, whose leaf status has no object yet.
    current->leaf.object = &object;
    tick(*paused, 0.0f);
    tick(*paused, 1.0f);
    // Picks row 1 again from outside a tick, which begins a blend that no time has passed in.
    paused->ControlCallback(0, 1);
    // With step 0 both the elapsed time and the length are 0. Dividing them would give a NaN, so
    // the factor has to come out as 0 and the blend has to stay open until time moves.
    tick(*paused, 2.0f, 0.0f);
    EXPECT_NE(paused->status & _vkmMotionSet::kBLENDING, 0u);
    EXPECT_EQ(paused->blendFactor, 0.0f);
    tick(*paused, 3.0f, 1.0f);
    EXPECT_EQ(paused->status & _vkmMotionSet::kBLENDING, 0u);
}

// Control 0 picks a row, 1 sets the frame and 2 sets the speed. They act at once, with no tick in
// between.
TEST_F(MotionModules, ControlsSetTheInfoFrameAndSpeed) {
    auto m = make({.infos = {{}, {.index = 1, .start = 4}}});
    tick(*m, 0.0f);
    m->ControlCallback(0, 1);
    EXPECT_EQ(m->infoIndex, 1u);
    // Picking a row also moves to its start, here 4.
    EXPECT_EQ(m->frame, 4.0f);
    m->ControlCallback(0, 2);  // past the table: ignored
    m->ControlCallback(0, -1);
    EXPECT_EQ(m->infoIndex, 1u);
    EXPECT_FALSE(m->IsFailed());
    const float frame = 12.5f, speed = 0.5f;
    long bits = 0;
    // Frame and speed travel as the bit pattern of a float inside a long, not as a converted
    // number: casting 12.5f to long would hand over 12. Four bytes are copied and the rest of bits
    // stays 0.
    std::memcpy(&bits, &frame, 4);
    m->ControlCallback(1, bits);
    std::memcpy(&bits, &speed, 4);
    m->ControlCallback(2, bits);
    // A control number outside the three known ones must leave frame and speed as they are.
    m->ControlCallback(9, 1);
    EXPECT_EQ(m->frame, 12.5f);
    EXPECT_EQ(m->speed, 0.5f);
}

TEST_F(MotionModules, ASynchronisedInfoStartsWhereTheCounterIs) {
    current = nullptr;
    auto m = make({.infos = {{.start = 0, .end = 10, .loops = 3, .sync = 1, .syncLoops = 1}}});
    // The row is set up on the first tick, so the counter has to be in place before it. Step 0
    // keeps that tick from advancing the frame that is checked.
    current->branch.counter = 12.0f;
    tick(*m, 0.0f, 0.0f);
    // Counter 12 over a range of 10 is one full pass and 2 frames, which leaves 3 - 1 = 2 loops.
    EXPECT_EQ(m->frame, 2.0f);
    EXPECT_EQ(m->loopsLeft, 2);
    auto past = make({.infos = {{.start = 0, .end = 10, .loops = 3, .sync = 1, .syncLoops = 1}}});
    current->branch.counter = 45.0f;
    tick(*past, 0.0f, 0.0f);
    // Four passes of 10 frames are over at 40, so at 45 no loops are left and the frame stands at
    // the end instead of wrapping to 5.
    EXPECT_EQ(past->loopsLeft, 0);
    EXPECT_EQ(past->frame, 10.0f);
}

TEST_F(MotionModules, RefusedData) {
    struct Case {
        const char* what;
        Set set;
        uint32_t type;
        std::vector<int32_t> list2;
    };
    // Types 0, 4 and 5 are a 3D object, a sprite and a camera. Slot 0 holds a model motion and
    // slot 2 the camera motion, so some rows are refused for the pairing alone, with an index that
    // is in range.
    const Case cases[] = {
        {"resource index past list 2", {.infos = {{.index = 9}}}, 0, {0}},
        {"negative resource index", {.infos = {{.index = -1}}}, 0, {0}},
        {"a camera motion on a 3D object", {.infos = {{.index = 2}}}, 0, {0, 1, 2}},
        {"a model motion on a camera", {.infos = {{.index = 0}}}, 5, {0}},
        {"a sprite leaf", {.infos = {{}}}, 4, {0}},
        {"a morph motion nobody attached", {.infos = {{.variant = 1}}}, 0, {0}},
        {"a loop of no length", {.infos = {{.start = 3, .end = 3, .loops = 2}}}, 0, {0}},
        {"no infos", {.infos = {}}, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = make(c.set, c.type, {}, c.list2);
        tick(*m, 0.0f);
        EXPECT_TRUE(m->IsFailed());
        // A failed module may still be ticked and initialised again by its owner, and both calls
        // must get through without a usable row.
        tick(*m, 1.0f);
        m->initializeState(0.0f);
        if (c.set.infos.empty()) {
            // With no rows there is nothing to set up, so starting over cannot clear the failure.
            EXPECT_TRUE(m->IsFailed());
        }
    }
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(MotionModules, CameraScreenAndLightLeaves) {
    // A camera leaf drives the environment's camera, carried by the leaf.
    engineCamera.vEye = {0.0f, 0.0f, 10.0f};
    engineCamera.vTarget = {0.0f, 0.0f, 0.0f};
    auto camera = make({.infos = {{.index = 2}}}, 5);
    // The leaf's matrix moves by 1 in x, and both eye and target must follow; moving the eye alone
    // would turn the camera.
    IzMatrixTranslateXYZ(&current->base, 1.0f, 0.0f, 0.0f);
    tick(*camera, 0.0f);
    EXPECT_FALSE(camera->IsFailed());
    EXPECT_EQ(engineCamera.vEye.x, 1.0f);
    EXPECT_EQ(engineCamera.vTarget.x, 1.0f);

    // A screen leaf makes its own screen the environment's, until the
    // window ends.
    auto screen = make({.infos = {{.index = 3}}}, 6, {}, {0, 1, 2, 3, 4}, {}, 1, 1.0f);
    tick(*screen, 0.0f);
    ASSERT_NE(screen->screen, nullptr);
    EXPECT_EQ(env->GetCurrentScreen(), screen->screen);
    // Time 5 is past the window's end of 1, so this tick takes the screen back out of the
    // environment and ends the module.
    tick(*screen, 5.0f);
    EXPECT_EQ(env->GetCurrentScreen(), nullptr);
    EXPECT_NE(screen->status & _vkkBase::kSTATUS_ENDING, 0u);

    // A light leaf takes the variant as its light number and a light of
    // its own.
    auto light = make({.infos = {{.index = 4, .variant = 3}}}, 7);
    tick(*light, 0.0f);
    EXPECT_EQ(light->lightNumber, 3);
    EXPECT_NE(light->light, nullptr);
}

// ---- detach ------------------------------------------------------------------------------------------

TEST(DetachCoordinate, FiresOnceAtItsTimeAndNeverOnANonNumber) {
    Rig rig(Param().f32(3.0f).u32(0));
    auto m = rig.make<_vkmDetachCoordinate>();
    // Ticks at 0, 1 and 2 stay below the detach time of 3; the tick at exactly 3 is the one that
    // fires.
    for (int t = 0; t < 3; ++t) rig.tick(*m, static_cast<float>(t));
    EXPECT_EQ(rig.leaf.flags & _vkkLeafStatus::kFLAG_DETACHED, 0);
    rig.tick(*m, 3.0f);
    EXPECT_NE(rig.leaf.flags & _vkkLeafStatus::kFLAG_DETACHED, 0);
    EXPECT_EQ(m->done, 1u);
    EXPECT_NE(m->status & _vkkBase::kSTATUS_ENDING, 0u);

    // The second word picks the clock: 0 is the module's time, 1 the branch's counter.
    Rig nan(Param().f32(3.0f).u32(1));
    auto n = nan.make<_vkmDetachCoordinate>();
    // Every ordered comparison with a NaN is false, so a test written as "not below 3" would fire
    // here. The module time of 5 would be late enough by itself, which shows that the counter is
    // what is read.
    nan.branch.counter = std::nanf("");
    nan.tick(*n, 5.0f);
    EXPECT_EQ(nan.leaf.flags & _vkkLeafStatus::kFLAG_DETACHED, 0);
}

// ---- notices -----------------------------------------------------------------------------------------

namespace {

Param frameNotices(int32_t repeats, std::vector<float> intervals) {
    std::vector<Param> records;
    // The second and third values come back as a and b of the message, so an interval of 5 is
    // recognised by 10 and -3.
    for (float i : intervals) records.push_back(Param().f32(i).f32(i * 2).f32(-3.0f).u32(0));
    return Param().s32(repeats).ref(Param().list(std::move(records)));
}

}  // namespace

TEST(NoticeByFrame, TenAndFiveWithoutRepeatsThenTheModuleEnds) {
    g_messages.clear();
    Rig rig(frameNotices(0, {10.0f, 5.0f}));
    rig.trunk.messageCallBack = &record;
    auto m = rig.make<_vkmSimpleNoticeByFrame>();
    std::vector<int> at;
    for (int t = 0; t <= 40; ++t) {
        const size_t before = g_messages.size();
        rig.tick(*m, static_cast<float>(t));
        if (g_messages.size() != before) at.push_back(t);
    }
    // Each interval is counted from the notice before it: 10, then 10 + 5 = 15. The message's
    // frame is the interval's own count, hence 5 and not 15 below.
    EXPECT_EQ(at, (std::vector<int>{10, 15}));
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[1].frame, 5.0f);
    EXPECT_EQ(g_messages[1].a, 10);
    EXPECT_EQ(g_messages[1].b, -3);
    EXPECT_NE(m->status & _vkkBase::kSTATUS_ENDING, 0u);

    // Endless repeats keep going; below -1 never sends; no table fails.
    g_messages.clear();
    Rig endless(frameNotices(-1, {10.0f}));
    endless.trunk.messageCallBack = &record;
    auto e = endless.make<_vkmSimpleNoticeByFrame>();
    for (int t = 0; t <= 40; ++t) endless.tick(*e, static_cast<float>(t));
    // Ticks 10, 20, 30 and 40 send, the last one because the loop includes 40.
    EXPECT_EQ(g_messages.size(), 4u);
    g_messages.clear();
    Rig never(frameNotices(-2, {10.0f}));
    never.trunk.messageCallBack = &record;
    auto n = never.make<_vkmSimpleNoticeByFrame>();
    for (int t = 0; t <= 40; ++t) never.tick(*n, static_cast<float>(t));
    EXPECT_TRUE(g_messages.empty());
    Rig none(frameNotices(0, {}));
    // An empty table is refused while the module is being made, before any tick.
    EXPECT_TRUE(none.make<_vkmSimpleNoticeByFrame>()->IsFailed());
}

TEST(NoticeByMotion, AWrapSendsWhatWasMissedThenAllCanFireAgain) {
    // Run with and without a callback, because the notices must be marked as fired even when
    // nobody listens.
    for (bool callback : {true, false}) {
        g_messages.clear();
        Param p = Param().ref(
            Param().list({Param().f32(10.0f).f32(1.5f).f32(2.0f), Param().f32(50.0f).f32(3.0f).f32(4.0f)}));
        Rig rig(p);
        if (callback) rig.trunk.messageCallBack = &record;
        auto m = rig.make<_vkmSimpleNoticeByMotion>();
        HyObject3D object(nullptr, nullptr);
        // No followed object: nothing happens.
        rig.tick(*m, 0.0f);
        rig.branch.coordObject = &object;
        std::vector<float> sent;
        // Frame 10 sends the first notice, and 40 is still short of the second at 50. The drop to
        // 0 is taken as a wrap: the missed 50 is sent and both marks are cleared, so the next 10
        // sends again.
        for (float frame : {0.0f, 10.0f, 20.0f, 40.0f, 0.0f, 5.0f, 10.0f}) {
            object.motionFrame = frame;
            const size_t before = g_messages.size();
            // Module time stays at 0 throughout; what moves the notices is the followed object's
            // motion frame.
            rig.tick(*m, 0.0f);
            for (size_t i = before; i < g_messages.size(); ++i) sent.push_back(g_messages[i].frame);
        }
        if (callback) {
            EXPECT_EQ(sent, (std::vector<float>{10.0f, 50.0f, 10.0f}));
            // The record holds 1.5, and the message's whole-number argument cuts it to 1.
            EXPECT_EQ(g_messages[0].a, 1);
        } else {
            EXPECT_TRUE(sent.empty());
        }
        // The same state either way.
        EXPECT_EQ(m->fired, (std::vector<uint32_t>{1, 0}));
        EXPECT_EQ(m->previous, 10.0f);
    }
}

TEST(NoticeNMByMotion, HandsTheNodeMatrixOnlyForNodesOfTheTree) {
    serialtest::startObjectSystem();
    skeletonfixture::Scene scene;
    scene.shapes = {{"body", false, {0, 0, 0, 1}}};
    scene.skeletons = {{"skeleton",
                        0,
                        {{"root", -1, -1, -1, skeletonfixture::move(1, 0, 0)},
                         {"arm", 0, -1, 0, skeletonfixture::move(0, 2, 0)},
                         {"hand", 1, -1, -1, skeletonfixture::move(0, 0, 3)}}}};
    _sSerial::_sSceneDatabase* db = skeletonfixture::build(scene);
    ASSERT_NE(db, nullptr);
    {
        // The inner scope ends the object and the model before the database they were made from is
        // unlinked.
        HyModel model(db, false);
        HyObject3D object(&model, nullptr);
        // The first vector is an offset in the node's frame. The other two, zeros and ones, leave
        // the translation checked below unchanged.
        auto notice = [](float frame, int32_t node) {
            Param p = Param().f32(frame).s32(node);
            modulerig::vec(p, 1, 0, 0);
            modulerig::vec(p, 0, 0, 0);
            return modulerig::vec(p, 1, 1, 1);
        };
        g_messages.clear();
        // The second notice names a node the three-node tree lacks, and the third has frame -1,
        // which sends on every tick.
        Rig rig(Param().ref(Param().list({notice(5.0f, 2), notice(6.0f, 7), notice(-1.0f, 1)})));
        rig.trunk.messageCallBack = &recordNode;
        rig.branch.coordObject = &object;
        auto m = rig.make<_vkmSimpleNoticeNMByMotion>();
        object.motionFrame = 3.0f;
        rig.tick(*m, 0.0f);
        ASSERT_EQ(g_messages.size(), 1u);  // the every-tick notice
        EXPECT_EQ(g_messages[0].b, 1);
        object.motionFrame = 8.0f;
        // Going from 3 to 8 passes both 5 and 6. Node 2 sends, node 7 is dropped, and the
        // every-tick notice adds the third message.
        rig.tick(*m, 1.0f);
        // Node 2 at frame 5, moved by (1, 0, 0); node 7 is not in the tree.
        ASSERT_EQ(g_messages.size(), 3u);
        EXPECT_EQ(g_messages[1].frame, 5.0f);
        EXPECT_EQ(g_messages[1].b, 2);
        // The chain puts node 2 at (1, 2, 3), and the offset of 1 in x makes it (2, 2, 3).
        EXPECT_EQ(g_messages[1].node.x, 2.0f);
        EXPECT_EQ(g_messages[1].node.y, 2.0f);
        EXPECT_EQ(g_messages[1].node.z, 3.0f);
        EXPECT_EQ(g_messages[2].b, 1);
        EXPECT_EQ(object.motionFrame, 8.0f);  // put back after the scan

        // The node helpers.
        KfVector out{}, offset = {0, 0, 1, 0};
        IzMatrix parent;
        IzMatrixUnit(&parent);
        IzMatrixTranslateXYZ(&parent, 10, 0, 0);
        EXPECT_EQ(GetNodeWorldPos(&object, &parent, 2, &out), 1);
        // The parent's 10 plus the root's 1. With the offset, z becomes 3 + 1 = 4 below, and node
        // 3, past the last one, returns 0.
        EXPECT_EQ(out.x, 11.0f);
        EXPECT_EQ(GetNodeWorldOffPos(&object, &parent, 2, &offset, &out), 1);
        EXPECT_EQ(out.z, 4.0f);
        EXPECT_EQ(GetNodeWorldPos(&object, &parent, 3, &out), 0);
    }
    db->unlink();
    g_messages.clear();
}

// ---- in a playing effect -----------------------------------------------------------------------------

// A trunk over a builder effect: a leaf with a fixture model and a 30-frame
// motion runs the motion set and a frame notice; their messages reach the
// trunk's callback beside the trunk's own.
TEST_F(MotionModules, MessagesOfAPlayingEffectReachTheTrunksCallback) {
    using namespace effectbuilder;
    Data d;
    Trunk& t = d.trunks.emplace_back().emplace();
    t.record.end = -1.0f;
    Branch& b = t.branches.emplace_back();
    b.record.flags = 0x1;
    b.record.end = -1.0f;
    Leaf& l = b.leaves.emplace_back();
    l.record.objectType = 0;
    l.record.lifeMin = -1.0f;
    l.record.lifeMax = -1.0f;
    l.record.duration = -1.0f;
    l.record.probability = 100.0f;
    l.record.countMin = 1.0f;
    l.record.countMax = -1.0f;
    l.record.nearSq = -1.0f;
    l.record.farSq = -1.0f;
    l.record.inheritRotation = 1;
    l.resources[0] = {0};
    // Resource lists hold slots of the resource block: slot 0 is the scene, slot 1 the motion. The
    // row's index 0 is the first entry of list 2 and so leads to slot 1.
    l.resources[1] = {1};
    MomList& list = l.lists.emplace_back();
    Mom& motion = list.moms.emplace_back();
    motion.record.id = 500;
    motion.param = setParam({.infos = {{.start = 0, .end = 5}}});
    Mom& notice = list.moms.emplace_back();
    notice.record.id = 606;
    notice.param = frameNotices(0, {3.0f});
    Block block = build(d);

    Block res = runtimefixture::resourceBlock({{runtimefixture::sceneChunk(true), 1}, {runtimefixture::motionChunk(30), 2}});
    VkkDataInst inst(block.chunk());
    ASSERT_EQ(inst.AttachResource(res.chunk(), nullptr), 1u);
    ASSERT_NE(inst.GetModel(0), nullptr);
    ASSERT_NE(inst.GetMotion(1), nullptr);
    VkkMomServer server;
    ASSERT_EQ(VkmAttachMotionMomentums(&server), 5);
    {
        // Declared in an inner scope so that the trunk is gone before the server, the instance and
        // the blocks it runs on.
        VkkTrunk trunk(1.0f);
        trunk.SetMessageCallBack(&record);
        ASSERT_EQ(trunk.Start(&inst, 0, nullptr, &server, nullptr), 1);
        std::vector<float> frames;
        for (int i = 0; i < 12; ++i) {
            trunk.ServerExec(1.0f);
            trunk.ServerDraw();
            trunk.ServerPostExec();
            // Looked up afresh on every pass, which also checks that the same emission still has a
            // leaf and an object.
            const _vkkLeaf* leaf = trunk.TrunkStatus().branches[0]->branchStatus.leafLists[0];
            ASSERT_NE(leaf, nullptr);
            ASSERT_NE(leaf->leafStatus.object, nullptr);
            EXPECT_EQ(leaf->leafStatus.object->motion, inst.GetMotion(1));
            frames.push_back(leaf->leafStatus.object->motionFrame);
        }
        // Twelve ticks over a range of five frames: two full passes and the first two frames of a
        // third.
        EXPECT_EQ(frames, (std::vector<float>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1}));
    }
    std::vector<Message> notices;
    for (const Message& m : g_messages)
        if (m.kind == 3) notices.push_back(m);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].a, 6);  // the frame notice at counter 3 (value 2 x 3)
    EXPECT_EQ(notices[0].frame, 3.0f);
    EXPECT_EQ(notices[1].a, 7);  // the motion set's ends
    EXPECT_EQ(notices[1].b, 8);
    EXPECT_EQ(notices[1].frame, 4.0f);
    // The counter is not reset when the row starts over, so the second end comes at 4 + 5 = 9. The
    // frame notice has no repeats and adds nothing after counter 3.
    EXPECT_EQ(notices[2].frame, 9.0f);
}
