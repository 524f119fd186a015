// The module base: the calling protocol around a module's window, the
// counters, the parameter-block view, the colour and translation helpers;
// the free helpers modules share; the module server.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_mom_base.h"
#include "effect/runtime/vkk_mom_server.h"
#include "src/scene/SceneManager.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/EffectBuilder.h"
#include "tools/writers/SceneFixture.h"

using namespace effectbuilder;

namespace {

// Writes the name of every protocol operation it gets.
class Recorder : public _vkkMomBase {
public:
    using _vkkMomBase::_vkkMomBase;
    // Each callback appends its name and a trailing space, so one string compare checks both which
    // calls ran and in what order. run() clears both strings before every tick.
    std::string exec, draw;
    // Holds the first argument of the last ControlCallback; 0 stands for no call yet, so the tests
    // pass a non-zero value.
    long control = 0;

    void ExecCalling1st(IzMatrix*, float) override { exec += "1st "; }
    void ExecCallingNow(IzMatrix*, float) override { exec += "Now "; }
    void ExecCallingFinished(IzMatrix*, float) override { exec += "Finished "; }
    void ExecCallingAfter(IzMatrix*, float) override { exec += "After "; }
    void Exec(IzMatrix*, float) override { exec += "Exec "; }
    void DrawCalling1st(IzMatrix*, float) override { draw += "1st "; }
    void DrawCallingNow(IzMatrix*, float) override { draw += "Now "; }
    void DrawCallingFinished(IzMatrix*, float) override { draw += "Finished "; }
    void DrawCallingAfter(IzMatrix*, float) override { draw += "After "; }
    void Draw(IzMatrix*, float) override { draw += "Draw "; }
    void ControlCallback(long a, long) override { control = a; }
};

// One module record (and its parameter block) on the cursor, with the
// three status records a module is made with.
struct OneModule {
    // The members depend on each other: trunk.dataInst points at inst, inst reads block, and the
    // recorder works on the three status records. A OneModule must therefore stay in place and
    // outlive the recorder it makes.
    Data d;
    Block block;
    std::optional<VkkDataInst> inst;
    _vkkTrunkStatus trunk{};
    _vkkBranchStatus branch{};
    _vkkLeafStatus leaf{};

    // Builds the smallest tree that reaches a module: one trunk, one branch, one leaf, one list,
    // one record. The window, the flags and the optional parameter block vary per test, the rest
    // is fixed.
    OneModule(float start, float end, uint32_t flags, std::optional<Param> param = std::nullopt) {
        auto& l = d.trunks.emplace_back().emplace().branches.emplace_back().leaves.emplace_back();
        // The leaf start is what the leaf counter subtracts from the branch counter: 20 - 3 = 17
        // in the counter test.
        l.record.start = 3.0f;
        auto& mom = l.lists.emplace_back().moms.emplace_back();
        mom.record.start = start;
        mom.record.end = end;
        mom.record.flags = flags;
        // The id a control call must carry to reach this module; the tests send 11 to miss it and
        // 12 to hit it.
        mom.record.control = 12;
        mom.param = std::move(param);
        // Building comes last because it turns the values set above into bytes. Tests that need
        // broken data patch the block itself afterwards.
        block = build(d);
    }
    // Gives access to the record's description after the build; its at member locates the record
    // in the block when a test patches a field there.
    Mom& mom() { return d.trunks[0]->branches[0].leaves[0].lists[0].moms[0]; }
    // The cursor on the module record, and a recorder made there.
    std::unique_ptr<Recorder> make() {
        // A fresh instance puts the cursor back at the trunk. The selections then go from branch
        // to leaf to module, and must be done before the recorder is constructed, since a module
        // made without a record under the cursor is failed.
        inst.emplace(block.chunk());
        inst->SetCurrentBranchData(0);
        inst->SetCurrentLeafData(0);
        inst->SetCurrentMomData(-1, 0);
        trunk.dataInst = &*inst;
        // A base step of 1 is what initializeState subtracts for a module that follows the trunk's
        // time.
        trunk.baseRate = 1.0f;
        return std::make_unique<Recorder>(&trunk, &branch, &leaf);
    }
};

// One step of a scenario: the time to set, then the exact exec and draw strings expected from it.
// An empty string means that nothing may be called.
struct Tick {
    float time;
    const char* exec;
    const char* draw;
};

// Drives one exec and one draw per tick on the same module without resetting it, so the call state
// carries over from tick to tick and the order of the ticks matters.
void run(Recorder& m, const std::vector<Tick>& ticks) {
    IzMatrix matrix;
    IzMatrixUnit(&matrix);
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.time);
        m.exec.clear();
        m.draw.clear();
        // The time is written directly rather than advanced, which lets a scenario jump ahead or
        // go back into the window.
        m.time = t.time;
        m._serverExec(&matrix, 1.0f);
        m._serverDraw(&matrix, 1.0f);
        EXPECT_EQ(m.exec, t.exec);
        EXPECT_EQ(m.draw, t.draw);
    }
}

// The window 5 to 10 includes both ends: 5 gets 1st and 10 still gets Now. The first tick past it
// gets Finished, once. With flag 1 the plain Exec and Draw also run outside the window, and After
// runs from the Finished tick on; with flags 0 nothing runs there.
TEST(MomProtocol, TheWindowDecidesWhatRunsOnEachTick) {
    struct Case {
        uint32_t flags;
        std::vector<Tick> ticks;
    } cases[] = {
        {0,
         {{4.0f, "", ""},
          {5.0f, "1st Now Exec ", "1st Now Draw "},
          {10.0f, "Now Exec ", "Now Draw "},
          {10.5f, "Finished ", "Finished "},
          {11.0f, "", ""},
          // Back inside: no second 1st.
          {7.0f, "Now Exec ", "Now Draw "},
          {12.0f, "", ""}}},
        {1,
         {{4.0f, "Exec ", "Draw "},
          {5.0f, "1st Now Exec ", "1st Now Draw "},
          {10.0f, "Now Exec ", "Now Draw "},
          {10.5f, "Finished After Exec ", "Finished After Draw "},
          {11.0f, "After Exec ", "After Draw "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        OneModule one(5.0f, 10.0f, c.flags);
        auto m = one.make();
        ASSERT_FALSE(m->IsFailed());
        run(*m, c.ticks);
        // initializeState returns the module to its start.
        m->initializeState(0.0f);
        // With the call state cleared, the next tick inside the window counts as the first again.
        // It is at 6, not 5, so 1st goes with the first tick inside and not with the exact start
        // time.
        EXPECT_EQ(m->callState, 0u);
        run(*m, {{6.0f, "1st Now Exec ", "1st Now Draw "}});
    }
}

// An end of -1 leaves the window open, so Now still comes at a million and Finished does not.
TEST(MomProtocol, AnOpenWindowIsNeverLeftAndAWindowNeverReachedCallsNothing) {
    OneModule open(5.0f, -1.0f, 0);
    auto m = open.make();
    run(*m, {{5.0f, "1st Now Exec ", "1st Now Draw "}, {100.0f, "Now Exec ", "Now Draw "},
             {1.0e6f, "Now Exec ", "Now Draw "}});

    OneModule never(5.0f, 10.0f, 0);
    auto n = never.make();
    run(*n, {{0.0f, "", ""}, {2.0f, "", ""}, {4.99f, "", ""}});
    // Only the low five bits are checked: ticks before the start must leave no mark of a call
    // there.
    EXPECT_EQ(n->callState & 0x1Fu, 0u);
}

TEST(MomProtocol, AModuleWithoutARecordIsFailedAndNeverCalled) {
    // The window is open from 0 and flag 1 asks for calls outside it too, so a working module
    // would record something at time 1. The empty strings can only come from the failure.
    OneModule one(0.0f, -1.0f, 1);
    one.inst.emplace(one.block.chunk());  // the cursor stays on the trunk
    one.trunk.dataInst = &*one.inst;
    Recorder m(&one.trunk, &one.branch, &one.leaf);
    EXPECT_TRUE(m.IsFailed());
    run(m, {{1.0f, "", ""}});
}

// The counters subtract successive starts. Own: time 6 - window start 4 = 2. Branch: 20 as stored.
// Leaf: 20 - leaf start 3 = 17. Module: 17 - window start 4 = 13.
TEST(MomCounters, CountersAndTheirSelector) {
    OneModule one(4.0f, -1.0f, 0);
    auto m = one.make();
    one.branch.counter = 20.0f;
    m->time = 6.0f;
    EXPECT_EQ(m->GetMyCounter(), 2.0f);
    EXPECT_EQ(m->GetBranchCounter(), 20.0f);
    EXPECT_EQ(m->GetLeafGTCounter(), 17.0f);  // leaf control start 3
    EXPECT_EQ(m->GetMomGTCounter(), 13.0f);
    // Selectors 0 to 3 pick the four counters in that order; a value outside them, negative or
    // large, gives 0.
    const std::pair<int, float> selectors[] = {{0, 2.0f},  {1, 20.0f}, {2, 17.0f}, {3, 13.0f},
                                               {-1, 0.0f}, {4, 0.0f},  {1000, 0.0f}};
    for (const auto& [selector, value] : selectors) EXPECT_EQ(m->GetGTCounter(selector), value) << selector;

    // A window start below 0 counts as 0.
    OneModule early(-3.0f, -1.0f, 0);
    auto e = early.make();
    e->time = 2.0f;
    // Subtracting the start as stored would give 2 + 3 = 5.
    EXPECT_EQ(e->GetMyCounter(), 2.0f);
}

// Flag 0x4 makes the module follow the trunk's time, which is why initializeState(7) leaves 6 here
// and 0 for the module without that flag further down.
TEST(MomCounters, StateControlDebugAndLeafSwitches) {
    OneModule one(0.0f, -1.0f, 0x4 | 0x8);
    auto m = one.make();
    m->time = 9.0f;
    m->callState = 0x5F;
    // Sets one bit that has to survive the reset and one that has to go: initializeState clears
    // the top two status bits and keeps the started bit.
    m->status |= _vkkBase::kSTATUS_STARTED | 0x80000000u;
    m->initializeState(7.0f);
    EXPECT_EQ(m->time, 6.0f);  // relative to the trunk: t - its base rate
    EXPECT_EQ(m->callState, 0u);
    EXPECT_EQ(m->status & 0xC0000000u, 0u);
    EXPECT_EQ(m->status & _vkkBase::kSTATUS_STARTED, _vkkBase::kSTATUS_STARTED);

    // A control id other than the record's 12 is ignored; the matching one passes its next
    // argument, 5, to ControlCallback.
    m->_setMomentumControlId(11, 5, 6);
    EXPECT_EQ(m->control, 0);
    m->_setMomentumControlId(12, 5, 6);
    EXPECT_EQ(m->control, 5);

    EXPECT_EQ(m->IsDebug(), 0);
    one.trunk.debugMode = 1;
    EXPECT_EQ(m->IsDebug(), 1);
    EXPECT_EQ(m->_isKeepAffection(), 0);

    // The local rate lives in the leaf's status record, not in the module, with a flag there that
    // says it is in force.
    m->SetLocalTimeRate(0.5f);
    EXPECT_EQ(one.leaf.localTimeRate, 0.5f);
    EXPECT_EQ(one.leaf.flags, _vkkLeafStatus::kFLAG_LOCAL_TIME_RATE);
    m->ResetLocalTimeRate();
    m->DetachCoordinate();
    // The equality checks two things: detaching sets its flag, and the reset before it removed the
    // local-rate flag.
    EXPECT_EQ(one.leaf.flags, _vkkLeafStatus::kFLAG_DETACHED);
    m->SetSendParam();
    EXPECT_EQ(m->IsSendParam(), 1);

    // Flag 0x2 alone: the module keeps its affection, and its time starts at 0 whatever time is
    // passed in.
    OneModule plain(0.0f, -1.0f, 0x2);
    auto p = plain.make();
    p->initializeState(7.0f);
    EXPECT_EQ(p->time, 0.0f);
    EXPECT_EQ(p->_isKeepAffection(), 1);
}

// Without flag 0x4 the step is the trunk's execRate times the local rate, if one is set: 2, then 2
// * 0.25 = 0.5, so the time goes 0, 2, 2.5. After the reset the step is 2 again.
TEST(MomCounters, TimeAdvancesByTheTrunkStepTheLocalRateOrTheBaseStep) {
    OneModule one(0.0f, -1.0f, 0);
    auto m = one.make();
    one.trunk.execRate = 2.0f;
    one.trunk.baseRate = 1.0f;
    m->_advanceTime();
    EXPECT_EQ(m->time, 2.0f);
    m->SetLocalTimeRate(0.25f);
    EXPECT_EQ(m->_calcTimeRate(), 0.5f);
    m->_advanceTime();
    EXPECT_EQ(m->time, 2.5f);
    m->ResetLocalTimeRate();
    EXPECT_EQ(m->_calcTimeRate(), 2.0f);

    // With flag 0x4 the step is the base rate alone. Neither the execRate of 0 nor the local rate
    // of 3 has a part in it, so the time still moves by 1.
    OneModule trunkTimed(0.0f, -1.0f, 0x4);
    auto t = trunkTimed.make();
    trunkTimed.trunk.execRate = 0.0f;  // a paused trunk
    trunkTimed.trunk.baseRate = 1.0f;
    t->SetLocalTimeRate(3.0f);
    t->_advanceTime();
    EXPECT_EQ(t->time, 1.0f);
}

// ---- the parameter-block view ----------------------------------------------------------------------

struct Params {
    // The size in bytes of the record in the block, here three 32-bit fields; it has to grow with
    // the fields.
    static constexpr uint32_t kSize = 12;
    uint32_t value;
    uint32_t count;
    // Offset in the block of an array of 4-byte references, one for each item, which lead to the
    // entries and from there to the items' data.
    uint32_t entries;
};

struct Item {
    static constexpr uint32_t kSize = 4;
    float v;
};

// Asking for an item past the count is an ordinary miss: null, and the module goes on. Data that
// leads outside the block also gives null but fails the module for good measure of its owner, as
// does having no parameter block.
TEST(MomParams, ABlockOrItemThatDoesNotFitFailsTheModule) {
    const Param param = Param().u32(3).list({Param().f32(1.5f), Param().f32(2.5f)});
    {
        OneModule one(0.0f, -1.0f, 0, param);
        auto m = one.make();
        const IzRecord<Params> p = m->ParamRecord<Params>();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->value, 3u);
        ASSERT_EQ(p->count, 2u);
        const Item* second = m->ParamListItem<Item>(p, p->count, p->entries, 1);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->v, 2.5f);
        EXPECT_EQ(m->ParamListItem<Item>(p, p->count, p->entries, 2), nullptr);  // past the count
        EXPECT_FALSE(m->IsFailed());
    }
    {
        // Item 1's reference leads past the block.
        OneModule one(0.0f, -1.0f, 0, param);
        auto m = one.make();
        const IzRecord<Params> p = m->ParamRecord<Params>();
        ASSERT_TRUE(p);
        // The second reference, 4 bytes into the array, leads to entry 1, whose word at offset 4
        // locates the item's data. Setting that word to the block's size puts the item just past
        // the last byte, while item 0 still resolves.
        const uint32_t entry = one.block.get32(p->entries + 4);
        one.block.put32(entry + 4, one.block.size());
        EXPECT_NE(m->ParamListItem<Item>(p, p->count, p->entries, 0), nullptr);
        EXPECT_EQ(m->ParamListItem<Item>(p, p->count, p->entries, 1), nullptr);
        EXPECT_TRUE(m->IsFailed());
    }
    {
        // A count beyond the entry array the block holds.
        OneModule one(0.0f, -1.0f, 0, param);
        auto m = one.make();
        const IzRecord<Params> p = m->ParamRecord<Params>();
        // The count is chosen so that count * 4 is exactly 2^32, which is 0 in 32-bit arithmetic.
        // The range check must not be fooled by that wrap.
        EXPECT_EQ(m->ParamListItem<Item>(p, 0x40000000u, p->entries, 0x3FFFFFFFu), nullptr);
        EXPECT_TRUE(m->IsFailed());
    }
    {
        // The block itself ends past the data block.
        OneModule one(0.0f, -1.0f, 0, param);
        // Leaves 8 bytes before the end of the block where Params needs 12, so the start is in
        // range and the end is not.
        one.block.put32(one.mom().at + offsetof(_vkdMomParam, param), one.block.size() - 8);
        auto m = one.make();
        EXPECT_EQ(m->Param<Params>(), nullptr);
        EXPECT_TRUE(m->IsFailed());
    }
    {
        OneModule none(0.0f, -1.0f, 0);
        auto m = none.make();
        EXPECT_EQ(m->Param<Params>(), nullptr);
        EXPECT_TRUE(m->IsFailed());
    }
}

// ---- colours and translations ----------------------------------------------------------------------

TEST(MomHelpers, SetColorModes) {
    // Mode 0 multiplies, mode 1 adds and mode 2 takes the source from the base. In red that is 0.5
    // * 2 = 1, 0.5 + 2 = 2.5 and 2 - 0.5 = 1.5. Nothing is clamped: blue in mode 2 is 1 - 2 = -1.
    const HyColorReal src{0.5f, 0.25f, 2.0f, 1.0f};
    const HyColorReal base{2.0f, 4.0f, 1.0f, 0.5f};
    struct Case {
        int mode;
        HyColorReal expected;
    } cases[] = {
        {0, {1.0f, 1.0f, 2.0f, 0.5f}},
        {1, {2.5f, 4.25f, 3.0f, 1.5f}},
        {2, {1.5f, 3.75f, -1.0f, -0.5f}},
        {3, {9.0f, 9.0f, 9.0f, 9.0f}},
        {-1, {9.0f, 9.0f, 9.0f, 9.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The 9s differ from every result of modes 0 to 2, so an unknown mode is seen to leave the
        // output as it was.
        HyColorReal out{9.0f, 9.0f, 9.0f, 9.0f};
        _vkkMomBase::SetColor(&out, c.mode, &src, &base);
        EXPECT_EQ(out.r, c.expected.r);
        EXPECT_EQ(out.g, c.expected.g);
        EXPECT_EQ(out.b, c.expected.b);
        EXPECT_EQ(out.a, c.expected.a);
    }
    // Without a base, out is the base.
    HyColorReal out = base;
    // Green is 0.25 * 4 = 1, which needs the old value of out to be read before it is overwritten.
    _vkkMomBase::SetColor(&out, 0, &src);
    EXPECT_EQ(out.g, 1.0f);
}

class MomTranslate : public ::testing::Test {
protected:
    // The environment is global, so it has to be ended here or it would still be there for later
    // tests, including the part that expects none.
    void TearDown() override { HyEnv::TerminateHyEnv(); }

    // Angles count 65536 to the full turn. Rotating after translating leaves the translation at 1,
    // 2, 3 but turns the matrix's own x axis to y.
    static IzMatrix start() {
        IzMatrix m;
        IzMatrixUnit(&m);
        IzMatrixTranslateXYZ(&m, 1.0f, 2.0f, 3.0f);
        IzMatrixRotateZ(&m, 16384);  // a quarter turn
        return m;
    }
    // The matrix is 3 rows of 4, so the translation is the last element of each row: 3, 7 and 11.
    static void expectTranslation(const IzMatrix& m, float x, float y, float z) {
        EXPECT_NEAR(m[3], x, 1e-5f);
        EXPECT_NEAR(m[7], y, 1e-5f);
        EXPECT_NEAR(m[11], z, 1e-5f);
    }
};

TEST_F(MomTranslate, TypesZeroToFourAndTheCameraRotation) {
    const KfVector v{1.0f, 0.0f, 0.0f, 0.0f};
    // Without an environment the camera types change nothing.
    for (int type : {3, 4}) {
        IzMatrix m = start();
        _vkkMomBase::CalcTranslateVectorMain(&m, type, &v, 0);
        expectTranslation(m, 1.0f, 2.0f, 3.0f);
    }

    _sSceneManager pass;
    pass.ulSlotNumber = 1;
    _sCamera camera;
    // A view that turns the world by -90 degrees about z; the camera's
    // rotation, its transpose, turns x into y.
    camera.mtxView = _sSerial::_sMatrix34::unit;
    camera.mtxView.m[0][0] = 0.0f;
    camera.mtxView.m[0][1] = 1.0f;
    camera.mtxView.m[1][0] = -1.0f;
    camera.mtxView.m[1][1] = 0.0f;
    pass.attachCamera(&camera);
    ASSERT_NE(HyEnv::createHyEnv(&pass, true), nullptr);

    // Type 1 adds the vector as it is and type 2 puts it in place of the translation; types 3 and
    // 4 do the same after the camera's rotation. Types 0 and 3 agree here because both turns take
    // x to y: 2 + 1 = 3. Other types change nothing.
    struct Case {
        int type;
        float x, y, z;
    } cases[] = {
        {0, 1.0f, 3.0f, 3.0f},  // post-multiplied: through the matrix's own quarter turn
        {1, 2.0f, 2.0f, 3.0f},  {2, 1.0f, 0.0f, 0.0f}, {3, 1.0f, 3.0f, 3.0f},
        {4, 0.0f, 1.0f, 0.0f},  {5, 1.0f, 2.0f, 3.0f}, {6, 1.0f, 2.0f, 3.0f},
        {-1, 1.0f, 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        IzMatrix m = start();
        _vkkMomBase::CalcTranslateVectorMain(&m, c.type, &v, 0);
        expectTranslation(m, c.x, c.y, c.z);
        // The rotation is never touched.
        EXPECT_NEAR(m[1], -1.0f, 1e-6f);
    }
}

// ---- free helpers ----------------------------------------------------------------------------------

TEST(MomFreeHelpers, TheRandomTableIsAFixedPermutation) {
    // 256 distinct values with a minimum of 0 and a maximum of 255 can only be each byte value
    // once.
    std::set<int> seen;
    for (uint32_t i = 0; i < 256; ++i) seen.insert(_vkkGetEasyRndInteger(i));
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 255);
    const std::pair<uint32_t, int> entries[] = {{0, 6},    {1, 128},  {15, 73},  {16, 196}, {100, 68},
                                                {128, 83}, {200, 205}, {254, 232}, {255, 32}, {256, 6}};
    // Index 256 gives the same 6 as index 0: the index wraps at the table's length.
    for (const auto& [i, v] : entries) EXPECT_EQ(_vkkGetEasyRndInteger(i), v) << i;
    EXPECT_EQ(_vkkGetEasyRndFloat(256), _vkkGetEasyRndFloat(0));
    // The float form is the table entry over 256, so 6 / 256 = 0.0234375 and 32 / 256 = 0.125; it
    // stays below 1.
    EXPECT_EQ(_vkkGetEasyRndFloat(0), 0.0234375f);
    EXPECT_EQ(_vkkGetEasyRndFloat(255), 0.125f);

    // The running indices start at entry 1 and come round after 256 draws,
    // back where they began.
    EXPECT_EQ(_vkkGetEasyRndIntegerAuto(), 128);
    EXPECT_EQ(_vkkGetEasyRndIntegerAuto(), 80);
    // 0.5 is entry 1, 128 / 256, although two integers have been drawn already: the float draws
    // keep a running index of their own.
    EXPECT_EQ(_vkkGetEasyRndFloatAuto(), 0.5f);
    // Two draws came before, so these bring the count to 255 and the next one is the 256th, which
    // reads entry 0. The float loop below runs one longer because only one float was drawn.
    for (int i = 0; i < 253; ++i) _vkkGetEasyRndIntegerAuto();
    EXPECT_EQ(_vkkGetEasyRndIntegerAuto(), 6);
    for (int i = 0; i < 254; ++i) _vkkGetEasyRndFloatAuto();
    EXPECT_EQ(_vkkGetEasyRndFloatAuto(), 0.0234375f);
}

// Mode 2 wraps into the range, over several lengths if needed: -3 + 10 = 7 and 25 - 20 = 5. Mode 1
// stops at the nearer limit; other modes return the value unchanged.
TEST(MomFreeHelpers, Clamps) {
    struct Case {
        float v, min, max;
        int mode;
        float expected;
    } cases[] = {
        {-3.0f, 0.0f, 10.0f, 2, 7.0f}, {13.0f, 0.0f, 10.0f, 2, 3.0f},  {25.0f, 0.0f, 10.0f, 2, 5.0f},
        {4.0f, 0.0f, 10.0f, 2, 4.0f},  {13.0f, 0.0f, 10.0f, 1, 10.0f}, {-3.0f, 0.0f, 10.0f, 1, 0.0f},
        {5.0f, 0.0f, 10.0f, 1, 5.0f},  {13.0f, 0.0f, 10.0f, 0, 13.0f}, {13.0f, 0.0f, 10.0f, 7, 13.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_vkkClampF32(c.v, c.min, c.max, c.mode), c.expected) << c.v << " mode " << c.mode;

    HyColorReal c{-2.0f, 0.5f, 3.0f, -0.5f};
    _vkkColorRealClip(&c);
    EXPECT_EQ(c.r, -1.0f);
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_EQ(c.a, -0.5f);
    // Works on the colour already clipped to -1 to 1, so red goes from -1 to 0 and alpha from -0.5
    // to 0.
    _vkkColorRealClipUnderZero(&c);
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.a, 0.0f);
}

TEST(MomFreeHelpers, SineValueAndRotationOfAVector) {
    // The value is offset + amplitude * sine, with the time counted in periods of 60 and the phase
    // in 65536ths of a turn. Time 15 and phase 16384 both give a sine of 1, so 1 + 2 * 1 = 3;
    // three quarters of a period give 1 - 2 = -1.
    EXPECT_FLOAT_EQ(_vkkSinValue(60, 0, 2.0f, 1.0f, 15.0f), 3.0f);  // a quarter period
    EXPECT_FLOAT_EQ(_vkkSinValue(60, 16384, 2.0f, 1.0f, 0.0f), 3.0f);
    EXPECT_NEAR(_vkkSinValue(60, 0, 2.0f, 1.0f, 30.0f), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(_vkkSinValue(60, 0, 2.0f, 1.0f, 45.0f), -1.0f);
    EXPECT_FLOAT_EQ(_vkkSinValue(0, 16384, 2.0f, 1.0f, 5.0f), 3.0f);  // a period of 0 from data
    // A time this large lies far outside the integer range, and the result still has to be finite.
    EXPECT_TRUE(std::isfinite(_vkkSinValue(60, 0, 1.0f, 0.0f, -1.0e30f)));

    // The angles turn the z axis onto the vector: z itself needs none, x needs a quarter turn
    // about y, and x and z in equal parts need 8192, an eighth. Straight up or down is a turn
    // about x alone.
    struct Case {
        float x, y, z;
        int32_t rx, ry;
    } cases[] = {
        {1.0f, 0.0f, 0.0f, 0, 16384}, {0.0f, 1.0f, 0.0f, -16384, 0}, {0.0f, -1.0f, 0.0f, 16384, 0},
        {0.0f, 0.0f, 1.0f, 0, 0},     {-1.0f, 0.0f, 0.0f, 0, -16384}, {1.0f, 0.0f, 1.0f, 0, 8192},
    };
    for (const Case& c : cases) {
        // Starts at 1 in every field so that a zero in the result shows the field was written.
        IzRotation r{1, 1, 1};
        _vkkVectorToRotation(&r, c.x, c.y, c.z);
        EXPECT_EQ(r.x, c.rx) << c.x << c.y << c.z;
        EXPECT_EQ(r.y, c.ry) << c.x << c.y << c.z;
        EXPECT_EQ(r.z, 0);
    }

    KfVector out{1.0f, 2.0f, 3.0f, 4.0f};
    // A null node gives the origin and leaves w alone.
    _vkkGetNodeWorldPos(nullptr, 3, &out);
    EXPECT_EQ(out.x + out.y + out.z, 0.0f);
    EXPECT_EQ(out.w, 4.0f);
}

TEST(MomFreeHelpers, FrameBufferUVFromTheFirstImageOfATexture) {
    serialtest::startObjectSystem();
    _sSerial::_sSceneDatabase* db = scenefixture::buildScene();  // a 4 x 4 texture
    ASSERT_NE(db, nullptr);
    HyTexture texture(db, 0);
    float u = -1.0f, v = -1.0f;
    // The values are divided by the size of the image: 2 / 4 = 0.5 and 1 / 4 = 0.25.
    _vkkGetFrameBufferUVParam(&texture, &u, &v, 2.0f, 1.0f);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(v, 0.25f);

    // No image, no texture: nothing written.
    scenefixture::SceneOptions bare;
    bare.textured = false;
    _sSerial::_sSceneDatabase* none = scenefixture::buildScene(bare);
    HyTexture empty(none, 0);
    u = v = -1.0f;
    _vkkGetFrameBufferUVParam(&empty, &u, &v, 2.0f, 1.0f);
    _vkkGetFrameBufferUVParam(nullptr, &u, &v, 2.0f, 1.0f);
    EXPECT_EQ(u, -1.0f);
    EXPECT_EQ(v, -1.0f);
    none->unlink();
    db->unlink();
}

// ---- the module server -----------------------------------------------------------------------------

_vkkMomBase* makeTwo(_vkkTrunkStatus*, _vkkBranchStatus*, _vkkLeafStatus*) { return nullptr; }
// The server test compares these factories by address and does not call them, so returning null is
// enough.
_vkkMomBase* makeSeven(_vkkTrunkStatus*, _vkkBranchStatus*, _vkkLeafStatus*) { return nullptr; }
_vkkMomBase* makeOther(_vkkTrunkStatus*, _vkkBranchStatus*, _vkkLeafStatus*) { return nullptr; }
unsigned long idTwo() { return 2; }
unsigned long idSeven() { return 7; }
unsigned long idTwelve() { return 12; }

// Ids 2, 7 and 12 all leave 2 when divided by 5, so they share one bucket and each lookup has to
// compare the full id.
TEST(MomServer, BucketsByIdModFiveAndRefusals) {
    VkkMomServer server;
    EXPECT_EQ(server.AttachMomentum(makeTwo, idTwo), 1);
    EXPECT_EQ(server.AttachMomentum(makeSeven, idSeven), 1);
    EXPECT_EQ(server.AttachMomentum(makeOther, idTwelve), 1);
    // Refused for the id even though the factory is a different one; the lookup of 7 below still
    // finds the first.
    EXPECT_EQ(server.AttachMomentum(makeOther, idSeven), 0);  // already there
    EXPECT_EQ(server.AttachMomentum(nullptr, idTwo), 0);
    EXPECT_EQ(server._GetMomentumSetup(2), &makeTwo);
    EXPECT_EQ(server._GetMomentumSetup(7), &makeSeven);
    EXPECT_EQ(server._GetMomentumSetup(12), &makeOther);
    // 17 falls into the same filled bucket and matches nothing there, while 0 falls into an empty
    // one.
    EXPECT_EQ(server._GetMomentumSetup(17), nullptr);
    EXPECT_EQ(server._GetMomentumSetup(0), nullptr);
}

TEST(MomServer, TheDefaultServerIsSetOnce) {
    VkkMomServer a, b;
    EXPECT_EQ(_vkkGetDefaultMomentumServer(), nullptr);
    EXPECT_EQ(VkkSetDefaultMomentumServer(&a), 1);
    // A second server is refused and the first stays in place; only erasing empties the slot.
    EXPECT_EQ(VkkSetDefaultMomentumServer(&b), 0);
    EXPECT_EQ(_vkkGetDefaultMomentumServer(), &a);
    // The slot is global and holds the address of a local, so it has to be emptied before the test
    // returns.
    VkkEraseDefaultMomentumServer();
    EXPECT_EQ(_vkkGetDefaultMomentumServer(), nullptr);
}

}  // namespace
