// The playing effect: trunk, branch and leaf over builder blocks, watched
// through a recording module in a test module server and a message callback.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "effect/draw/hy_env.h"
#include "effect/runtime/vkk_branch.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_mom_server.h"
#include "effect/runtime/vkk_trunk.h"
#include "src/scene/Random.h"
#include "tests/effect/draw/DrawFixture.h"
#include "tools/writers/EffectBuilder.h"

using namespace effectbuilder;

namespace {

// Leaf records name the recording module by this id and recorderId() reports the same value to the
// server; if the two differed, the recorder would count as an unregistered module and its leaf
// would fail.
constexpr uint32_t kRecorderId = 0x7E57;

// The arguments of one message callback, in call order. The tests tell three kinds apart: 0 is a
// timed message of the trunk, 1 the creation of a branch, 2 an emission of leaves.
struct Message {
    unsigned long kind;
    float frame;
    long a, b;
};

// What the recording modules and the callback saw; cleared by each Effect.
std::vector<Message> g_messages;
// The environment's sort group as seen inside Draw, one entry per Draw call, so the size also
// tells how often modules were drawn.
std::vector<uint16_t> g_drawSortGroups;
// Made minus destroyed is the number of recorders now alive.
int g_made = 0;
int g_destroyed = 0;
// Lets a test act from inside a module's Exec. The lambdas capture test locals by reference, so
// the hook must not be carried over into the next test.
std::function<void(_vkkMomBase&)> g_onExec;

void recordMessage(unsigned long kind, float frame, long a, long b) { g_messages.push_back({kind, frame, a, b}); }

class Recorder : public _vkkMomBase {
public:
    Recorder(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkkMomBase(t, b, l) {
        // Adds the draw bit to whatever the base constructor set, so the recorder takes part in
        // ServerDraw as well as in exec.
        callState |= kCALL_DRAWS;
        ++g_made;
    }
    ~Recorder() override { ++g_destroyed; }
    void Exec(IzMatrix*, float) override {
        // Most tests set no hook, and calling an empty std::function would throw.
        if (g_onExec) g_onExec(*this);
    }
    void Draw(IzMatrix*, float) override { g_drawSortGroups.push_back(g_pEnv->GetSortGroup()); }
};

_vkkMomBase* makeRecorder(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) { return new Recorder(t, b, l); }
unsigned long recorderId() { return kRecorderId; }

// Returns a copy in order of arrival, so a result taken earlier does not grow with later ticks;
// fetch it again after ticking, as the timed message test does.
std::vector<Message> kindOf(unsigned long kind) {
    std::vector<Message> out;
    for (const Message& m : g_messages)
        if (m.kind == kind) out.push_back(m);
    return out;
}

// Follows next alone: leaves hanging below others through children are not counted, and a null
// list has length 0.
size_t listLength(const _vkkLeaf* leaf) {
    size_t n = 0;
    for (; leaf != nullptr; leaf = leaf->next) ++n;
    return n;
}

// One trunk (entry 0) described with plain defaults: created at start,
// endless; leaves of object type 7, one per emission, endless, with the
// recording module.
struct Effect {
    Data d;
    Block block;
    // The trunk is started with pointers to inst and server, so both have to outlive it.
    std::optional<VkkDataInst> inst;
    VkkMomServer server;
    std::unique_ptr<VkkTrunk> trunk;

    // The recorders and the callback write to globals, so a test that builds several effects in a
    // loop begins each round from zero here.
    Effect() {
        g_messages.clear();
        g_drawSortGroups.clear();
        g_made = g_destroyed = 0;
        g_onExec = nullptr;
        server.AttachMomentum(makeRecorder, recorderId);
        // The first call appends an empty optional, the second puts a trunk record into it. An
        // entry left empty is one without a trunk.
        Trunk& t = d.trunks.emplace_back().emplace();
        t.record.end = -1.0f;
    }
    ~Effect() {
        // The trunk goes first, while the server and the data it was started with still exist; its
        // recorders are counted in g_destroyed as they go.
        trunk.reset();
        g_onExec = nullptr;
    }
    Trunk& t() { return *d.trunks[0]; }
    Branch& branch(int32_t id = 0) {
        Branch& b = t().branches.emplace_back();
        // Bit 0x1 creates the branch at the trunk's start. Tests that want it dormant until
        // StartBranch or a chain starts it write 0x20 alone.
        b.record.flags = 0x1 | 0x20;
        b.record.id = id;
        b.record.end = -1.0f;
        return b;
    }
    static Leaf& leaf(Branch& b, bool withRecorder = true) {
        Leaf& l = b.leaves.emplace_back();
        l.record.flags = 0x1;
        l.record.objectType = _vkkLeaf::kOBJECT_MOTION;
        // A negative lifeMin makes the leaf endless, whatever lifeMax says.
        l.record.lifeMin = -1.0f;
        l.record.lifeMax = -1.0f;
        l.record.duration = -1.0f;
        l.record.probability = 100.0f;
        // With countMax negative the count is countMin itself, here one leaf per emission.
        l.record.countMin = 1.0f;
        l.record.countMax = -1.0f;
        // With both limits negative the plain probability and counts are used rather than the far
        // ones.
        l.record.nearSq = -1.0f;
        l.record.farSq = -1.0f;
        // These two come back as a and b of the kind 2 message.
        l.record.messageParam1 = 41;
        l.record.messageParam2 = 42;
        // Tests that merely count leaves pass false, so that they don't make a module for each of
        // thousands of leaves.
        if (withRecorder) l.lists.emplace_back().moms.emplace_back().record.id = kRecorderId;
        return l;
    }
    // Builds the block from d as it stands now, so the description must be complete before this
    // call; later changes to d show only after another start. Expect is the value Start should
    // return: 1 when it starts, 0 when the entry has no trunk record.
    VkkTrunk& start(uint32_t entry = 0, int expect = 1) {
        block = build(d);
        inst.emplace(block.chunk());
        trunk = std::make_unique<VkkTrunk>(1.0f);
        // Set before Start, so that a message sent during Start is recorded too.
        trunk->SetMessageCallBack(recordMessage);
        EXPECT_EQ(trunk->Start(&*inst, entry, nullptr, &server, nullptr), expect);
        return *trunk;
    }
    // One frame in the order the runtime needs: exec advances the frame and runs the modules, draw
    // shows what that exec left, and post-exec comes last because lives and the trunk's end are
    // settled there.
    void tick(float step = 1.0f) {
        trunk->ServerExec(step);
        trunk->ServerDraw();
        trunk->ServerPostExec();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    // Null while the branch is not running, which the chain test relies on.
    _vkkBranch* slot(uint32_t b) { return trunk->TrunkStatus().branches[b]; }
    // Reads through the slot, so the branch must be running. The index i picks the list of one
    // leaf control.
    _vkkLeaf* list(uint32_t b, uint32_t i) { return slot(b)->branchStatus.leafLists[i]; }
};

bool active(const VkkTrunk& t) { return (t.status & _vkkBase::kSTATUS_ACTIVE) != 0; }
bool ending(const VkkTrunk& t) { return (t.status & _vkkBase::kSTATUS_ENDING) != 0; }

}  // namespace

// ---- trunk -----------------------------------------------------------------------------------------

TEST(Trunk, StartFrameThreeBecomesActiveOnTheFourthExec) {
    Effect e;
    e.t().record.start = 3.0f;
    Effect::leaf(e.branch());
    VkkTrunk& t = e.start();
    // The first three execs only fill startWait to 3. The fourth finds the start reached,
    // activates the trunk and brings the frame to 1, the fifth to 2; startWait stays at 3.
    const bool want[] = {false, false, false, true, true};
    for (int i = 0; i < 5; ++i) {
        e.tick();
        EXPECT_EQ(active(t), want[i]) << "exec " << i + 1;
        EXPECT_EQ(t.TrunkStatus().startWait, std::min(i + 1, 3)) << "exec " << i + 1;
    }
    EXPECT_EQ(t.TrunkStatus().frame, 2.0f);
}

TEST(Trunk, EndFrameTenEndsInTheTenthPostExecAndIsEndAnswersTheLatch) {
    Effect e;
    e.t().record.end = 10.0f;
    Effect::leaf(e.branch());
    VkkTrunk& t = e.start();
    for (int i = 1; i <= 9; ++i) {
        e.tick();
        EXPECT_FALSE(ending(t)) << i;
        EXPECT_FALSE(t.IsEnd()) << i;  // live leaves: the latch is set
    }
    e.tick();
    EXPECT_TRUE(ending(t));
    EXPECT_TRUE(t.IsEnd());
    e.tick();  // an ended trunk does nothing more
    // Eleven ticks have run, yet the frame stays at the tenth.
    EXPECT_EQ(t.TrunkStatus().frame, 10.0f);
}

// Reaching the end frame sets the ending bit even without leaves, but IsEnd also wants a live leaf
// to have been seen. A caller waiting on IsEnd alone would wait for ever on such an effect.
TEST(Trunk, NoLiveLeafSeenMeansNoEnd) {
    Effect e;
    e.t().record.end = 3.0f;
    e.branch();  // no leaf controls
    VkkTrunk& t = e.start();
    e.ticks(5);
    EXPECT_TRUE(ending(t));
    EXPECT_FALSE(t.IsEnd());
}

TEST(Trunk, TimedMessagesAreSentAfterTheFrameAdvanceAndNotAgainAfterRestart) {
    Effect e;
    e.t().messages = {{0.0f, 11, 12}, {5.0f, 21, 22}};
    Effect::leaf(e.branch());
    VkkTrunk& t = e.start();
    e.tick();
    auto sent = kindOf(0);
    ASSERT_EQ(sent.size(), 1u);
    // The message due at frame 0 carries frame 1, because the first exec advances the frame before
    // the due messages are looked for.
    EXPECT_EQ(sent[0].frame, 1.0f);
    EXPECT_EQ(sent[0].a, 11);
    EXPECT_EQ(sent[0].b, 12);

    e.tick();
    // Restart takes the frame from 2 back to 0 but leaves the messages' progress alone: in the
    // next six ticks the one for frame 0 stays silent, and the one for frame 5, not yet sent, goes
    // out.
    EXPECT_EQ(t.Restart(), 1);
    EXPECT_EQ(t.TrunkStatus().frame, 0.0f);
    e.ticks(6);
    sent = kindOf(0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].frame, 5.0f);
    EXPECT_EQ(sent[1].a, 21);
}

TEST(Trunk, RepeatCountsRunABranchBackToBack) {
    struct Case {
        int32_t repeat;
        size_t runs;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {-1, 10}};
    // Each run lasts two frames. Repeat counts 0 and 1 both give a single run; -1 repeats without
    // end, and 20 ticks then hold exactly 10 runs, which leaves no idle tick between them.
    for (const Case& c : cases) {
        Effect e;
        Branch& b = e.branch();
        b.record.end = 2.0f;
        b.record.repeat = c.repeat;
        b.record.messageParam1 = 5;
        Effect::leaf(b);
        e.start();
        e.ticks(20);
        const auto created = kindOf(1);
        EXPECT_EQ(created.size(), c.runs) << "repeat " << c.repeat;
        ASSERT_FALSE(created.empty());
        EXPECT_EQ(created[0].a, 5);
    }
}

TEST(Trunk, StartBranchSkipsARunningBranchUnlessRestarted) {
    Effect e;
    Branch& b = e.branch(7);
    b.record.flags = 0x20;  // not created at start
    Effect::leaf(b);
    VkkTrunk& t = e.start();
    EXPECT_EQ(kindOf(1).size(), 0u);
    // The second argument asks for a restart. Without it a running branch is left alone and the
    // answer is 0; with it the branch is created anew and sends its creation message again. An
    // unknown id answers 0 either way.
    EXPECT_EQ(t.StartBranch(7, 0), 1);
    EXPECT_EQ(kindOf(1).size(), 1u);
    EXPECT_EQ(t.StartBranch(7, 0), 0);
    EXPECT_EQ(kindOf(1).size(), 1u);
    EXPECT_EQ(t.StartBranch(7, 1), 1);
    EXPECT_EQ(kindOf(1).size(), 2u);
    EXPECT_EQ(t.StartBranch(8, 1), 0);
}

// Here -1 is an ordinary id and no wildcard, unlike in ResumeCreation, where the seek test uses -1
// to reach a branch whose id is 0.
TEST(Trunk, IsBranchRunningMinusOneLooksOnlyAtRecordsWithIdMinusOne) {
    for (bool withMinusOne : {false, true}) {
        Effect e;
        Effect::leaf(e.branch(3)).record.flags = 0;
        if (withMinusOne) Effect::leaf(e.branch(-1)).record.flags = 0;
        VkkTrunk& t = e.start();
        e.tick();
        EXPECT_TRUE(t.IsBranchRunning(3));
        EXPECT_EQ(t.IsBranchRunning(-1), withMinusOne);
        EXPECT_FALSE(t.IsBranchRunning(4));
    }
}

TEST(Trunk, SetFrameOnALateStartFillsTheStartWaitAndActivatesAtFrameZero) {
    Effect e;
    e.t().record.start = 2.0f;
    Effect::leaf(e.branch());
    VkkTrunk& t = e.start();
    t.setFrame(1.0f);  // below the start: nothing
    EXPECT_EQ(t.TrunkStatus().startWait, 0.0f);
    // The whole 5 goes into startWait, not just the 2 that were needed, and the surplus of 3 is
    // not carried into the frame, which begins at 0.
    t.setFrame(5.0f);
    EXPECT_TRUE(active(t));
    EXPECT_EQ(t.TrunkStatus().startWait, 5.0f);
    EXPECT_EQ(t.TrunkStatus().frame, 0.0f);
}

TEST(Trunk, ChainTargetsInsideTheTableStartOutsideAreIgnored) {
    for (uint32_t target : {1u, 99u}) {
        Effect e;
        Branch& first = e.branch(0);
        first.record.end = 2.0f;
        first.chains.push_back({0, 0, target});
        Effect::leaf(first);
        Branch& second = e.branch(1);
        // Not created at start, so that a filled second slot can only come from the chain. The
        // first branch ends at frame 2, well inside the four ticks.
        second.record.flags = 0x20;
        Effect::leaf(second);
        e.start();
        e.ticks(4);
        EXPECT_EQ(e.slot(1) != nullptr, target == 1) << target;
        EXPECT_EQ(kindOf(1).size(), target == 1 ? 2u : 1u) << target;
    }
}

TEST(Trunk, AnEntryWithoutATrunkRecordFailsTheStart) {
    Effect e;
    e.d.trunks.emplace_back();  // entry 1: reference 0
    Effect::leaf(e.branch());
    // Entry 1 is in the table but empty, entry 7 lies past its end; both must fail in the same
    // way, and ticking the failed trunk must do no harm.
    for (uint32_t entry : {1u, 7u}) {
        VkkTrunk& t = e.start(entry, 0);
        EXPECT_TRUE(t.IsFailed()) << entry;
        e.ticks(2);
        EXPECT_FALSE(t.IsEnd());
        EXPECT_EQ(t.StartBranch(-1, 1), 0);
        EXPECT_EQ(t.Restart(), 1);  // started, so it restarts, and fails again
        EXPECT_TRUE(t.IsFailed());
    }
    VkkTrunk& ok = e.start(0, 1);
    EXPECT_EQ(ok.Start(&*e.inst, 0, nullptr, &e.server, nullptr), 0);  // a second start
}

// ---- branch ----------------------------------------------------------------------------------------

TEST(Branch, EmissionTiming) {
    struct Case {
        float start, interval, duration;
        std::vector<float> counters;
    } cases[] = {
        {5.0f, 0.0f, -1.0f, {5.0f}},
        {5.0f, 2.0f, 6.0f, {5.0f, 7.0f, 9.0f}},
    };
    // With interval 0 there is a single emission, at the start. With start 5, interval 2 and
    // duration 6 they come at 5, 7 and 9; 11 is 5 + 6, and the end of the duration is already
    // outside.
    for (const Case& c : cases) {
        Effect e;
        Leaf& l = Effect::leaf(e.branch());
        l.record.start = c.start;
        l.record.interval = c.interval;
        l.record.duration = c.duration;
        e.start();
        e.ticks(16);
        std::vector<float> got;
        for (const Message& m : kindOf(2)) {
            got.push_back(m.frame);
            EXPECT_EQ(m.a, 41);
            EXPECT_EQ(m.b, 42);
        }
        EXPECT_EQ(got, c.counters) << "interval " << c.interval;
    }
}

TEST(Branch, CountsAndTheMessageOfAnEmptyEmission) {
    struct Case {
        float probability, countMin, countMax;
        size_t leaves;
    } cases[] = {{100.0f, 3.0f, -1.0f, 3}, {0.0f, 3.0f, -1.0f, 0}, {100.0f, -4.0f, -1.0f, 0}, {100.0f, 2.0f, 2.0f, 2}};
    // A probability of 0 and a negative count both leave the list empty, yet the emission still
    // sends its one message. Where leaves are made, each carries the size of its whole emission in
    // emitCount.
    for (const Case& c : cases) {
        Effect e;
        Leaf& l = Effect::leaf(e.branch(), false);
        l.record.probability = c.probability;
        l.record.countMin = c.countMin;
        l.record.countMax = c.countMax;
        e.start();
        e.tick();
        EXPECT_EQ(listLength(e.list(0, 0)), c.leaves) << c.countMin << " " << c.probability;
        EXPECT_EQ(kindOf(2).size(), 1u);
        for (const _vkkLeaf* leaf = e.list(0, 0); leaf != nullptr; leaf = leaf->next)
            EXPECT_EQ(leaf->leafStatus.emitCount, c.leaves);
    }
}

// The squared distance chooses the values: below nearSq the near ones, above farSq the far ones,
// in between a blend. 9 * 9 + 13 * 13 = 250 lies halfway between 100 and 400, so the count is (2 +
// 6) / 2 = 4 and the probability (100 + 0) / 2 = 50.
TEST(Branch, NearFarAndTheMidpointBySeededDraws) {
    struct Case {
        float x, y;
        float probability, farProbability;
        uint32_t seed;
    } cases[] = {
        {5.0f, 5.0f, 100.0f, 100.0f, 1},  // 50: near
        {20.0f, 10.0f, 100.0f, 100.0f, 1},  // 500: far
        {9.0f, 13.0f, 100.0f, 0.0f, 1},  // 250: midpoint
        {9.0f, 13.0f, 100.0f, 0.0f, 2},  {9.0f, 13.0f, 100.0f, 0.0f, 3}, {9.0f, 13.0f, 100.0f, 0.0f, 4},
        {9.0f, 13.0f, 100.0f, 0.0f, 5},  {9.0f, 13.0f, 100.0f, 0.0f, 6},
    };
    std::set<size_t> midpointCounts;
    for (const Case& c : cases) {
        Effect e;
        Leaf& l = Effect::leaf(e.branch(), false);
        l.record.nearSq = 100.0f;
        l.record.farSq = 400.0f;
        l.record.probability = c.probability;
        l.record.farProbability = c.farProbability;
        l.record.countMin = l.record.countMax = 2.0f;
        l.record.farCountMin = l.record.farCountMax = 6.0f;
        VkkTrunk& t = e.start();
        const KfVector at = {c.x, c.y, 0.0f, 0.0f};
        IzMatrixSetTranslate(&t.coordMatrix(), &at);
        // Seeded after start and right before the tick, so that the emission's probability draw is
        // the first of the sequence. The mirror has the same seed, and its first number therefore
        // foretells that draw.
        _sRandom::initRandMT(c.seed);
        _sRandomObject mirror(c.seed);
        e.tick();
        const float d2 = c.x * c.x + c.y * c.y;
        size_t want = d2 < 100.0f ? 2 : d2 > 400.0f ? 6 : 4;
        // u1 x 100 against the probability halfway between 100 and 0.
        if (d2 == 250.0f && mirror.genrand_f32() * 100.0f > 50.0f) want = 0;
        EXPECT_EQ(listLength(e.list(0, 0)), want) << d2 << " seed " << c.seed;
        if (d2 == 250.0f) midpointCounts.insert(want);
    }
    // Makes sure the chosen seeds gave both outcomes; otherwise the midpoint cases could pass with
    // one of them untried.
    EXPECT_EQ(midpointCounts, (std::set<size_t>{0, 4}));
}

TEST(Branch, ADecidedCountIsCappedAtTheWidthOfEmitCount) {
    Effect e;
    Leaf& l = Effect::leaf(e.branch(), false);
    l.record.countMin = 1.0e9f;
    e.start();
    e.tick();
    // The branch keeps only what its bound lets live; the emission still
    // counts the decided leaves.
    EXPECT_EQ(listLength(e.list(0, 0)), _vkkBranch::kMaxBranchLeaves);
    EXPECT_EQ(e.list(0, 0)->leafStatus.emitCount, _vkkBranch::kMaxLeafMake);
}

// In the first case 3000 + 3000 would be 6000, so the second tick stops at 4096. In the second
// case 4000 leaves are alive during the second tick, and the older 2000 end in its post-exec. In
// the third, 100 leaves with 100 children each would make 10100.
TEST(Branch, LiveLeavesOfABranchAreBoundedAndEndedLeavesMakeRoom) {
    struct Case {
        bool hierarchical;
        float count, life;
        std::vector<uint32_t> live;  // after each tick
    } cases[] = {
        {false, 3000.0f, -1.0f, {3000, 4096, 4096}},
        {false, 2000.0f, 2.0f, {2000, 2000, 2000}},  // each batch ends in its second post-exec
        {true, 100.0f, -1.0f, {4096, 4096}},        // 100 under each of 100
    };
    for (const Case& c : cases) {
        Effect e;
        Branch& b = e.branch();
        // With bit 0x100 the leaf controls form levels: leaves of the second control are made
        // under those of the first instead of in a list of their own.
        if (c.hierarchical) b.record.flags |= 0x100;
        for (int i = 0; i < (c.hierarchical ? 2 : 1); ++i) {
            Leaf& l = Effect::leaf(b, false);
            l.record.flags = 0;
            l.record.countMin = c.count;
            l.record.lifeMin = c.life;
            l.record.interval = 1.0f;
        }
        e.start();
        for (size_t k = 0; k < c.live.size(); ++k) {
            e.tick();
            EXPECT_EQ(e.slot(0)->LeafCount(), c.live[k]) << c.hierarchical << " " << c.life << " tick " << k;
        }
        // Child leaves count in LeafCount but are not reached through next, so the two numbers
        // agree only for flat branches.
        if (!c.hierarchical) {
            EXPECT_EQ(listLength(e.list(0, 0)), c.live.back());
        }
    }
}

TEST(Branch, HostileDepthOfHierarchicalLeafControlsIsBounded) {
    Effect e;
    Branch& b = e.branch();
    b.record.flags |= 0x100;
    for (int i = 0; i < 2000; ++i) Effect::leaf(b, false).record.flags = 0;
    e.start();
    e.ticks(3);
    size_t depth = 0;
    // Goes down the first child of each level. The checks are loose on purpose of the limit's
    // exact value: ordinary nesting beyond 100 levels must work, and 2000 controls must not give
    // 2000 levels.
    for (const _vkkLeaf* leaf = e.list(0, 0); leaf != nullptr; leaf = leaf->children) ++depth;
    EXPECT_GT(depth, 100u);
    EXPECT_LT(depth, 2000u);
}

TEST(Branch, SeekTurnsRepeatedEmissionOffUntilResumeCreation) {
    Effect e;
    Effect::leaf(e.branch()).record.interval = 1.0f;
    VkkTrunk& t = e.start();
    e.ticks(3);
    EXPECT_EQ(kindOf(2).size(), 3u);
    t.setFrame(0.0f);
    // Counted after the seek, so that anything setFrame itself emits belongs to the baseline and
    // only the following ticks are judged.
    const size_t afterSeek = kindOf(2).size();
    e.ticks(4);
    EXPECT_EQ(kindOf(2).size(), afterSeek);
    EXPECT_EQ(t.ResumeCreation(-1), 1);
    e.ticks(3);
    EXPECT_GT(kindOf(2).size(), afterSeek);
}

TEST(Branch, ACoordinateSourceOutsideTheSlotsIsIgnored) {
    Effect e;
    Branch& b = e.branch();
    b.record.coordMode = 2;
    // There is one branch, so slot 50 does not exist; the leaf must end up at the trunk's
    // placement instead.
    b.record.coordBranch = 50;
    Effect::leaf(b);
    VkkTrunk& t = e.start();
    const KfVector at = {3.0f, 4.0f, 5.0f, 0.0f};
    IzMatrixSetTranslate(&t.coordMatrix(), &at);
    e.tick();
    KfVector got;
    IzMatrixGetTranslate(&got, &e.list(0, 0)->matrix);
    EXPECT_EQ(got.x, 3.0f);
    EXPECT_EQ(got.z, 5.0f);
}

// ---- leaf ------------------------------------------------------------------------------------------

TEST(Leaf, Lives) {
    struct Case {
        float lifeMin, lifeMax;
        int ticks;
        size_t alive;
    } cases[] = {
        {30.0f, 30.0f, 29, 1}, {30.0f, 30.0f, 30, 0}, {-1.0f, 5.0f, 100, 1}, {0.0f, -1.0f, 100, 1},
    };
    for (const Case& c : cases) {
        Effect e;
        Leaf& l = Effect::leaf(e.branch());
        l.record.lifeMin = c.lifeMin;
        l.record.lifeMax = c.lifeMax;
        e.start();
        e.ticks(c.ticks);
        EXPECT_EQ(listLength(e.list(0, 0)), c.alive) << c.lifeMin << "/" << c.lifeMax << " after " << c.ticks;
        // (a new leaf of leaf id 0 switches to list 0 at once: its modules are made twice)
        EXPECT_EQ(g_made - g_destroyed, static_cast<int>(c.alive));
    }
}

TEST(Leaf, AnUnregisteredModuleFailsTheLeafWhichStaysUntilItsBranchEnds) {
    Effect e;
    Leaf& l = Effect::leaf(e.branch());
    l.record.lifeMin = l.record.lifeMax = 2.0f;
    // Added behind the recorder in the same list, so the failure comes when one module already
    // exists and has to be taken back.
    l.lists[0].moms.emplace_back().record.id = 999;
    e.start();
    e.ticks(5);
    // The life of 2 has long passed after five ticks, but a failed leaf is not run: its counter
    // stays at 0, so it does not age and remains in the list.
    const _vkkLeaf* leaf = e.list(0, 0);
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->IsFailed());
    EXPECT_EQ(leaf->moms, nullptr);
    EXPECT_EQ(leaf->counter, 0.0f);
    EXPECT_EQ(g_made, 1);  // the first module was made and erased again
    EXPECT_EQ(g_destroyed, 1);
}

TEST(Leaf, DetachKeepsTheParentMatrixOfThatExec) {
    Effect e;
    Effect::leaf(e.branch());
    VkkTrunk& t = e.start();
    int execs = 0;
    // Detaches in the second exec, when the trunk stands at x = 2. The leaf keeps that matrix
    // while the trunk moves on to 3 and 4.
    g_onExec = [&](_vkkMomBase& mom) {
        if (++execs == 2) mom.DetachCoordinate();
    };
    const float want[] = {1.0f, 2.0f, 2.0f, 2.0f};
    for (int i = 0; i < 4; ++i) {
        const KfVector at = {static_cast<float>(i + 1), 0.0f, 0.0f, 0.0f};
        IzMatrixSetTranslate(&t.coordMatrix(), &at);
        e.tick();
        KfVector got;
        IzMatrixGetTranslate(&got, &e.list(0, 0)->matrix);
        EXPECT_EQ(got.x, want[i]) << "exec " << i + 1;
    }
}

TEST(Leaf, GetTexturePtrByObjectType) {
    HyTexture texture(nullptr, 0);
    _vkkLeafStatus s{};
    s.texture = &texture;
    s.objectType = _vkkLeaf::kOBJECT_QUAD;
    EXPECT_EQ(s.GetTexturePtr(), &texture);
    s.objectType = VkkDataInst::kTAG_HDFT;
    // The texture member is still set here; the object type alone decides that there is none to
    // hand out.
    EXPECT_EQ(s.GetTexturePtr(), nullptr);
    s.objectType = _vkkLeaf::kOBJECT_3D;
    EXPECT_EQ(s.GetTexturePtr(), nullptr);
    _vkkSprite sprite;
    HyTexture* through = &texture;
    // The sprite refers to a texture pointer, not to the texture, so a text leaf needs one more
    // step to reach it.
    sprite.textureRef = &through;
    s.sprite = &sprite;
    s.objectType = _vkkLeaf::kOBJECT_TEXT;
    EXPECT_EQ(s.GetTexturePtr(), &texture);
}

// ---- drawing ---------------------------------------------------------------------------------------

class EffectDraw : public drawtest::Pass {};

TEST_F(EffectDraw, NegativeSortGroupDrawsInGroupZero) {
    for (int32_t group : {-5, 7}) {
        Effect e;
        e.branch().record.sortGroup = group;
        Effect::leaf(e.t().branches[0]);
        e.start();
        e.tick();
        ASSERT_EQ(g_drawSortGroups.size(), 1u);
        EXPECT_EQ(g_drawSortGroups[0], group < 0 ? 0 : group);
        // The leaf's group holds only during its draw; afterwards the environment is back at 0.
        EXPECT_EQ(env->GetSortGroup(), 0);
    }
}

TEST_F(EffectDraw, QuadColoursAreTruncatedThenClampedAndVerticesComeInStripOrder) {
    Effect e;
    Leaf& l = Effect::leaf(e.branch());
    l.record.objectType = _vkkLeaf::kOBJECT_QUAD;
    l.record.quadX0 = -1.0f;
    l.record.quadY0 = -2.0f;
    l.record.quadX1 = 3.0f;
    l.record.quadY1 = 4.0f;
    HyTexture texture(nullptr, 0);
    // Exec runs before the draw of the same tick, so the texture and colour set here are the ones
    // the quad is drawn with.
    g_onExec = [&](_vkkMomBase& mom) {
        mom.leafStatus->texture = &texture;
        mom.leafStatus->color = {1.2f, -0.1f, 0.5f, 1.0f};
    };
    e.start();
    e.tick();
    const auto prims = drawtest::primitivesOf(&pass);
    ASSERT_EQ(prims.size(), 1u);
    ASSERT_EQ(prims[0].vertices.size(), 4u);
    // The strip goes left top, left bottom, right top, right bottom, taking quadY1 as the top,
    // where the texture's v is 0.
    const float xy[4][2] = {{-1.0f, 4.0f}, {-1.0f, -2.0f}, {3.0f, 4.0f}, {3.0f, -2.0f}};
    const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        const drawtest::Vertex& v = prims[0].vertices[i];
        EXPECT_EQ(v.x, xy[i][0]) << i;
        EXPECT_EQ(v.y, xy[i][1]) << i;
        EXPECT_EQ(v.u, uv[i][0]) << i;
        EXPECT_EQ(v.v, uv[i][1]) << i;
        // Scaled by 255: 1.2 gives 306, clamped to 255; -0.1 gives -25 after truncation, clamped
        // to 0; 0.5 gives 127.5, truncated to 127 and not rounded to 128.
        EXPECT_EQ(v.r, 255) << i;
        EXPECT_EQ(v.g, 0) << i;
        EXPECT_EQ(v.b, 127) << i;
        EXPECT_EQ(v.a, 255) << i;
    }
}
