// The system object: set-up and tear-down of the library, the pass tables,
// the text-table map, the blend mapping, the switches and the globals.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/draw/hy_env.h"
#include "effect/module/vkm_rotate.h"
#include "effect/module/vkm_scale.h"
#include "effect/module/vkm_text.h"
#include "effect/module/vkm_belt_table.h"
#include "effect/module/vkm_particle_table.h"
#include "effect/module/vkm_scene_table.h"
#include "effect/module/vkm_streak_table.h"
#include "effect/module/vkm_surface_table.h"
#include "effect/module/vkm_transform_table.h"
#include "effect/module/vkm_translate.h"
#include "effect/runtime/vkk_branch.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_mom_server.h"
#include "effect/runtime/vkk_trunk.h"
#include "effect/system/vkk_system.h"
#include "runtime/object/Serializer.h"
#include "src/scene/Camera.h"
#include "src/scene/Font.h"
#include "src/scene/Primitive.h"
#include "src/scene/SceneManager.h"
#include "src/system/Fix.h"
#include "src/system/System.h"
#include "tests/effect/runtime/RuntimeFixture.h"
#include "tools/writers/EffectBuilder.h"
#include "tests/support/ScopedEnv.h"

namespace {

// The module table, by ascending id: 90 modules, 252 not among them.
constexpr std::array<uint32_t, 90> kModuleTable = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  20,  21,  22,  23,  24,   25,   26,   27,  28,  29,
    30,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  60,  61,  62,  63,  100,  101,  102,  103, 105, 120, 121, 122,
    150, 200, 201, 202, 203, 204, 205, 206, 250, 251, 253, 254, 255, 300, 301, 302, 303,  450,  451,  452, 500, 550,
    600, 602, 603, 604, 606, 611, 700, 701, 702, 703, 704, 705, 706, 707, 708, 709, 710, 711,  712,  1000, 1001, 1002};

// Starts the runtime before each test and stops it after. The system object is owned by the
// fixture, so a test can drop it early to look at what its destructor left behind, or leave it to
// TearDown.
class System : public ::testing::Test {
protected:
    void SetUp() override { runtimefixture::start(); }
    void TearDown() override {
        // The system goes before the runtime stops. Left to the member's own destructor it would
        // only be deleted after TearDown, when the runtime it was set up on is already gone.
        system.reset();
        runtimefixture::stop();
    }
    // Call this once per test, or after system.reset(): the argument of reset is evaluated before
    // the old object is deleted, so a second call would set up a new system while the old one
    // still lives. Heap id 7 is an arbitrary value that the first test finds again in g_heapID.
    KivVelkoraSystem& make(_sSceneManager* pass = nullptr) {
        system.reset(KivVelkoraSystem::initialize(7, pass, nullptr, -1));
        return *system;
    }
    std::unique_ptr<KivVelkoraSystem> system;
};

}  // namespace

TEST_F(System, InitializeSetsTheLibraryUpAndTheDestructorTakesItDown) {
    // Shows that nothing is left from an earlier test, so the server found below can only come
    // from make().
    ASSERT_EQ(_vkkGetDefaultMomentumServer(), nullptr);
    KivVelkoraSystem& s = make();
    EXPECT_EQ(KivVelkoraSystem::_pInstance, &s);
    EXPECT_EQ(g_heapID, 7u);
    EXPECT_EQ(HyContainer::_deleteListSize, 512u);  // -1 means 512
    EXPECT_NE(pelorin::Serializer::getHandlerByExtension("wtd"), nullptr);
    EXPECT_TRUE(_gpVkkInit);
    EXPECT_NE(_gpVkkHeap, nullptr);
    EXPECT_EQ(static_cast<IzHeap*>(_gpVkkHeap)->id, 7u);
    EXPECT_EQ(_vkkGetDefaultMomentumServer(), s.GetMomentumServer());
    EXPECT_NE(HyEnv::g_pSceneDatabaseMap, nullptr);
    EXPECT_NE(_vkkGetTextTableMap(), nullptr);

    // Dropped here rather than in TearDown so that the globals can be checked afterwards. The
    // reset in TearDown then finds an empty pointer and does nothing.
    system.reset();
    EXPECT_EQ(KivVelkoraSystem::_pInstance, nullptr);
    EXPECT_EQ(pelorin::Serializer::getHandlerByExtension("wtd"), nullptr);
    EXPECT_FALSE(_gpVkkInit);
    EXPECT_EQ(_gpVkkHeap, nullptr);
    EXPECT_EQ(_vkkGetDefaultMomentumServer(), nullptr);
    EXPECT_EQ(HyEnv::g_pSceneDatabaseMap, nullptr);
    EXPECT_EQ(_vkkGetTextTableMap(), nullptr);
    EXPECT_EQ(HyContainer::_deleteListSize, 0u);
}

// Compares set-up function pointers, so an id wired to the wrong module fails even when both
// modules exist. The rows cover the translate, rotate, scale and text ids; the next test covers
// the whole table.
TEST_F(System, TheDefaultServerResolvesEveryRegisteredModuleId) {
    struct Row {
        unsigned long id;
        VkkMomSetUp setUp;
    };
    // Ids run without gaps inside a family and leave gaps between families: 0 to 11, 20 to 30, 40
    // to 50 and 1000 to 1002. The ids looked up after the loop sit at the edges of those gaps.
    const Row rows[] = {
        {0, &_vkmTranslateNormal::SetUp},     {1, &_vkmTranslateAdd::SetUp},
        {2, &_vkmTranslateAccel::SetUp},      {3, &_vkmTranslateRandomNormal::SetUp},
        {4, &_vkmTranslateRandomAdd::SetUp},  {5, &_vkmTranslateRandomAccel::SetUp},
        {6, &_vkmTranslateSin::SetUp},        {7, &_vkmTranslateRandomSin::SetUp},
        {8, &_vkmTranslateGoal::SetUp},       {9, &_vkmTranslateSpline::SetUp},
        {10, &_vkmTranslateAddGoal::SetUp},   {11, &_vkmTranslateRandomGoal::SetUp},
        {20, &_vkmRotateNormal::SetUp},       {21, &_vkmRotateAdd::SetUp},
        {22, &_vkmRotateAccel::SetUp},        {23, &_vkmRotateRandomNormal::SetUp},
        {24, &_vkmRotateRandomAdd::SetUp},    {25, &_vkmRotateRandomAccel::SetUp},
        {26, &_vkmRotateSin::SetUp},          {27, &_vkmRotateRandomSin::SetUp},
        {28, &_vkmRotateGoal::SetUp},         {29, &_vkmRotateRandomGoal::SetUp},
        {30, &_vkmRotateAddGoal::SetUp},      {40, &_vkmScaleNormal::SetUp},
        {41, &_vkmScaleAdd::SetUp},           {42, &_vkmScaleAccel::SetUp},
        {43, &_vkmScaleRandomNormal::SetUp},  {44, &_vkmScaleRandomAdd::SetUp},
        {45, &_vkmScaleRandomAccel::SetUp},   {46, &_vkmScaleSin::SetUp},
        {47, &_vkmScaleRandomSin::SetUp},     {48, &_vkmScaleGoal::SetUp},
        {49, &_vkmScaleRandomGoal::SetUp},    {50, &_vkmScaleAddGoal::SetUp},
        {1000, &_vkmFontSet::SetUp},          {1001, &_vkmTextBox::SetUp},
        {1002, &_vkmTextBoxEasy::SetUp},
    };
    KivVelkoraSystem& s = make();
    VkkMomServer* server = _vkkGetDefaultMomentumServer();
    ASSERT_EQ(server, s.GetMomentumServer());
    for (const Row& r : rows) EXPECT_EQ(server->_GetMomentumSetup(r.id), r.setUp) << r.id;
    // Between the families and past them nothing answers.
    for (unsigned long id : {12ul, 19ul, 31ul, 39ul, 51ul, 252ul, 999ul, 1003ul}) EXPECT_EQ(server->_GetMomentumSetup(id), nullptr) << id;
    // Registering again adds nothing: every id is taken.
    VkkMomServer again;
    // Fills a server that the test made itself, which shows that registration works on the server
    // it is handed and not only on the default one.
    KivVelkoraSystem::initializeMomentums(&again);
    for (const Row& r : rows) EXPECT_EQ(again._GetMomentumSetup(r.id), r.setUp) << r.id;
    EXPECT_EQ(VkmAttachTransformMomentums(&again), 0);
}

// Probes the server id by id and compares the result with the table as sets, so both a missing
// module and an extra one fail.
TEST_F(System, TheServerHoldsExactlyTheModuleTablesIds) {
    const std::set<unsigned long> table(kModuleTable.begin(), kModuleTable.end());
    KivVelkoraSystem& s = make();
    std::set<unsigned long> registered;
    // The bound only has to lie above the largest id, now 1002. A module with an id of 2000 or
    // more would go unnoticed here until the bound is raised.
    for (unsigned long id = 0; id < 2000; ++id)
        if (s.GetMomentumServer()->_GetMomentumSetup(id) != nullptr) registered.insert(id);
    // Guards the table itself: an id listed twice, or a missing entry that the array fills with 0,
    // would leave fewer than 90 different values in the set.
    EXPECT_EQ(table.size(), 90u);
    EXPECT_EQ(registered, table);
    // Each family's factory answers under its own id.
    for (auto family : {&VkmPlacementMomentums, &VkmParticleMomentums, &VkmBeltMomentums, &VkmCameraMomentums,
                        &VkmMaterialColorMomentums, &VkmTextureMomentums, &VkmUvMomentums, &VkmMotionMomentums,
                        &VkmScreenMomentums, &VkmSendParamMomentums, &VkmStreakMomentums}) {
        // The factory returns its rows and writes their number to n. Each row is then looked up by
        // the id it reports, and the server must hold that same row's set-up function.
        size_t n = 0;
        const VkmMomentumRow* rows = family(&n);
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(s.GetMomentumServer()->_GetMomentumSetup(rows[i].getId()), rows[i].setUp) << rows[i].getId();
    }
}

TEST_F(System, AnEffectNamingEveryModuleIdBuildsEveryLeafsModuleList) {
    // One leaf control per id, each with a list of that one module over a
    // block of zeros, and a last one naming 252, which nothing answers.
    using namespace effectbuilder;
    // The effect has one trunk with one branch, and all leaves hang on that branch. The references
    // t and b stay usable during the loop because nothing more is added to the lists that hold
    // them.
    Data d;
    Trunk& t = d.trunks.emplace_back().emplace();
    t.record.end = -1.0f;
    Branch& b = t.branches.emplace_back();
    b.record.flags = 0x1;
    b.record.end = -1.0f;
    std::vector<uint32_t> ids(kModuleTable.begin(), kModuleTable.end());
    // Goes last, so the index of every other leaf still matches its place in the module table.
    ids.push_back(252);
    for (uint32_t id : ids) {
        Leaf& l = b.leaves.emplace_back();
        l.record.flags = 0x1;
        l.record.objectType = _vkkLeaf::kOBJECT_MOTION;
        l.record.lifeMin = l.record.lifeMax = -1.0f;
        l.record.duration = -1.0f;
        l.record.probability = 100.0f;
        l.record.countMin = 1.0f;
        l.record.countMax = -1.0f;
        l.record.nearSq = l.record.farSq = -1.0f;
        Mom& m = l.lists.emplace_back().moms.emplace_back();
        m.record.id = id;
        // One size serves all ids, so the block has to be at least as long as the largest
        // parameter record a module reads.
        m.param.emplace().bytes.assign(256, 0);
    }
    // Declared outside the inner scope below, so the built data outlives the instance made from
    // it.
    Block block = build(d);

    _sSceneManager pass;
    _sCamera camera;
    // The pass gets its number, packet list, viewport and camera before it is handed to make(), so
    // the system is set up with a pass that is ready to draw.
    pass.ulSlotNumber = 1;
    pass.createPacketList(4096);
    pass.setViewport(0, 0, 640, 480);
    pass.attachCamera(&camera);
    _sPrimitive::initializeWorkBuffer(0x100000, 2048);
    KivVelkoraSystem& s = make(&pass);
    {
        // The inner scope ends the trunk first and the instance second, both before
        // system.reset(), so they are torn down while the system and its server still exist.
        VkkDataInst inst(block.chunk());
        VkkTrunk trunk(1.0f);
        ASSERT_EQ(trunk.Start(&inst, 0, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(trunk.TrunkStatus().momServer, s.GetMomentumServer());
        // One whole frame in its calling order. preTrunkDraw comes before ServerDraw because it
        // begins the packet lists that drawing fills, and postTrunkDraw closes the frame.
        trunk.ServerExec(1.0f);
        s.preTrunkDraw();
        trunk.ServerDraw();
        trunk.ServerPostExec();
        s.postTrunkDraw();

        const _vkkTrunkStatus& ts = trunk.TrunkStatus();
        ASSERT_EQ(ts.branchNum, 1u);
        ASSERT_NE(ts.branches[0], nullptr);
        const _vkkBranchStatus& bs = ts.branches[0]->branchStatus;
        // There are 91 controls, the 90 module ids and 252. A leaf that fails to build still takes
        // its place, so index i belongs to ids[i] all the way through.
        ASSERT_EQ(bs.leafControlNum, ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            const _vkkLeaf* leaf = bs.leafLists[i];
            ASSERT_NE(leaf, nullptr) << ids[i];
            // Each control made exactly one leaf, so looking at the head of the list is enough.
            EXPECT_EQ(leaf->next, nullptr) << ids[i];
            // The unknown id fails its own leaf only. The continue is needed because that leaf has
            // no module list for the checks below to read.
            if (ids[i] == 252) {
                EXPECT_TRUE(leaf->IsFailed());
                EXPECT_EQ(leaf->moms, nullptr);
                continue;
            }
            EXPECT_FALSE(leaf->IsFailed()) << ids[i];
            ASSERT_NE(leaf->moms, nullptr) << ids[i];
            // Asserted rather than expected, since the next line reads through it. The id in the
            // built record shows that the leaf got its own module and not its neighbour's.
            ASSERT_TRUE(leaf->moms->momParam) << ids[i];
            EXPECT_EQ(leaf->moms->momParam->id, ids[i]);
            EXPECT_EQ(leaf->moms->next, nullptr) << ids[i];
        }
    }
    // The system was given the pass, so it goes before the work buffer and the packet list that
    // belong to the drawing set-up.
    system.reset();
    _sPrimitive::terminateWorkBuffer();
    pass.destroyPacketList();
}

TEST_F(System, TheFortyNinthSceneManagerIsRefused) {
    KivVelkoraSystem& s = make();
    std::vector<std::unique_ptr<_sSceneManager>> passes;
    // Slot numbers start at 1 while i starts at 0. With i = 47, slot 48 takes the last place and
    // the call returns 1; with i = 48, slot 49 is refused with 0. The pass at i = 3 is added as
    // the default, hence default number 4 below.
    for (uint32_t i = 0; i < 49; ++i) {
        // Each pass is allocated on its own so that its address stays the same when the vector
        // grows, because the system has already been given the pointer.
        passes.push_back(std::make_unique<_sSceneManager>());
        passes.back()->ulSlotNumber = i + 1;
        EXPECT_EQ(s.addSceneManager(passes.back().get(), nullptr, i == 3), i < 48 ? 1 : 0) << i;
    }
    EXPECT_EQ(s.GetSceneManagerCount(), 48u);
    EXPECT_EQ(s.GetDefaultSceneManagerNumber(), 4u);
    // Environments are looked up by slot number. The refused pass must not leave one behind.
    EXPECT_NE(HyEnv::get(48), nullptr);
    EXPECT_EQ(HyEnv::get(49), nullptr);

    // Removal takes the slot number, 10, while GetSceneManager takes the index, 9. The environment
    // of slot 10 stays and only loses its scene manager.
    s.removeSceneManager(10);
    EXPECT_EQ(s.GetSceneManager(9), nullptr);
    EXPECT_EQ(s.GetSceneManagerCount(), 48u);  // the count stays
    EXPECT_EQ(HyEnv::get(10)->GetSceneManager(), nullptr);
    EXPECT_EQ(s.addSceneManager(passes[9].get(), nullptr, false), 0);  // places are not reused
    // The passes are locals and are gone before TearDown runs, so the system has to be dropped
    // first.
    system.reset();
}

TEST_F(System, PreTrunkDrawBeginsThePassesThatHaveNotBegunAndSkipsRemovedOnes) {
    _sSceneManager pass, removed;
    pass.ulSlotNumber = 2;
    removed.ulSlotNumber = 3;
    pass.createPacketList(16);
    removed.createPacketList(16);
    KivVelkoraSystem& s = make(&pass);
    // The pass given to initialize becomes the default, under its own slot number and not under
    // its index.
    EXPECT_EQ(s.GetDefaultSceneManagerNumber(), 2u);
    ASSERT_EQ(s.addSceneManager(&removed, nullptr, false), 1);
    s.removeSceneManager(3);
    // Checked before the call, so the true result afterwards can only come from preTrunkDraw.
    EXPECT_FALSE(pass.isBeginPacketList());
    s.preTrunkDraw();
    EXPECT_TRUE(pass.isBeginPacketList());
    EXPECT_FALSE(removed.isBeginPacketList());
    s.postTrunkDraw();
    // Both packet lists belong to the test. They are destroyed only after the system that was
    // given the passes is gone.
    system.reset();
    pass.destroyPacketList();
    removed.destroyPacketList();
}

namespace {

// Counts the draw calls and draws nothing. It leaves ulCharacterNumber alone, so when that count
// falls to zero it was the caller that cleared it.
class CountingFonts : public _sFontManager {
public:
    CountingFonts() { initialize(1, 16); }
    void drawFonts() override { ++drawn; }
    int drawn = 0;
};

}  // namespace

TEST_F(System, PostTrunkDrawDrawsTheFontManagersOfThePassesStillRegistered) {
    KivVelkoraSystem& s = make();
    _sSceneManager passes[3];
    CountingFonts fonts[3];
    for (uint32_t i = 0; i < 3; ++i) {
        passes[i].ulSlotNumber = i + 1;
        ASSERT_EQ(s.addSceneManager(&passes[i], &fonts[i], i == 0), 1);
        EXPECT_EQ(HyEnv::get(i + 1)->GetFontManager(), &fonts[i]);
    }
    // Slot 3 is fonts[2]. Taking the pass out also clears the font manager in its environment.
    s.removeSceneManager(3);
    EXPECT_EQ(HyEnv::get(3)->GetFontManager(), nullptr);
    // Text is pending in all three managers, the removed one too, so an empty manager cannot be
    // the reason why the third is not drawn.
    for (CountingFonts& f : fonts) f.ulCharacterNumber = 1;
    s.postTrunkDraw();
    EXPECT_EQ(fonts[0].drawn, 1);
    EXPECT_EQ(fonts[1].drawn, 1);
    EXPECT_EQ(fonts[2].drawn, 0);
    EXPECT_EQ(fonts[0].ulCharacterNumber, 0u);  // the frame's text is used up
    system.reset();
}

TEST_F(System, DrawPerformanceShowsEightFrameAveragesAndBarsAndPutsTheFlagBack) {
    // The process id keeps test processes that run at the same time from writing to one file.
    const std::string dump = ::testing::TempDir() + "perf_" + std::to_string(getpid()) + ".txt";
    testsupport::ScopedEnv dumpTo{"COURTSIDE_FIX_DUMP", dump.c_str()};
    // These are static values shared with every other test in the process, so they are saved here
    // and put back at the end.
    const uint32_t flags = _sSystem::ulFlags, count = _sSystem::ulCount;
    const uint32_t cpu = _sSystem::ulPrevCPUTime, gpu = _sSystem::ulPrevGPUTime;
    _sSystem::create();
    _sFix::initialize(false);
    ASSERT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_FIX_ACTIVE);
    // The small buffer of 4000 keeps the third bar easy to work out: 450 used of 4000 gives 33.75
    // of the 300 pixels.
    _sPrimitive::initializeWorkBuffer(4000, 64);
    // The counted pass, and another that takes the bars.
    _sSceneManager pass, bars;
    pass.ulSlotNumber = 2;
    pass.createPacketList(16);
    bars.createPacketList(64);
    KivVelkoraSystem& s = make(&pass);
    pass.beginPacketList();
    bars.beginPacketList();
    // The bars are drawn into a separate pass, so they do not add packets to the one whose packet
    // number is being averaged.
    _sPrimitive::pSceneManagerCurrent = &bars;

    // Inputs rise with the frame so that an average differs from the last value. CPU time runs
    // from 1000 to 8000 and averages 4500, buffer use from 100 to 800 averages 450, and packets
    // from 1 to 8 average 4.5, shown as 4.
    for (uint32_t frame = 1; frame <= 8; ++frame) {
        _sSystem::ulCount = frame;
        _sSystem::ulPrevCPUTime = 1000 * frame;
        _sSystem::ulPrevGPUTime = 2000;
        pass.ulPacketNumber = frame;
        _sPrimitive::uUsedVertexSize = 100 * frame;
        s.drawPerformance(3, 2);
        EXPECT_FALSE(_sSystem::ulFlags & 0x200000u);
        // The text of frame 8 is held back and put out after the loop, so that the dump read below
        // is that of the full eight-frame average.
        if (frame != 8) _sFix::execute();
    }
    // Clearing the packet number first shows that the text was fixed when drawPerformance ran: the
    // dump still says 4.
    pass.ulPacketNumber = 0;
    _sFix::execute();
    std::vector<std::string> lines;
    std::ifstream in(dump);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Each line starts with column and row. drawPerformance(3, 2) puts six lines in column 3, rows
    // 2 to 7. Only six lines are expected after eight executes, so the dump holds the last frame
    // alone.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "3 2 7 Polygon Number   :        0", "3 3 7 Strip Number     :        0",
                         "3 4 7 Packet Number    :        4", "3 5 7 CPU Time(usec)   :     4500",
                         "3 6 7 GPU Time(usec)   :     2000", "3 7 7 Primitive Buffer :      450"}));

    // The last frame's three bars: 12 pixels high from the rows' pixel lines,
    // 300 pixels a 60 Hz frame, or the whole buffer.
    ASSERT_EQ(bars.ulPacketNumber, 24u);
    // The lengths come to about 81, 36 and 33.75 pixels.
    const float lengths[3] = {4500 * 300 / 16666.668f, 2000 * 300 / 16666.668f, 450 * 300 / 4000.0f};
    for (uint32_t b = 0; b < 3; ++b) {
        // Three bars a frame over eight frames make 24 packets, so the last frame's bars start at
        // index 21.
        const scenePacket* packet = bars.pPacketList[21 + b];
        ASSERT_EQ(packet->kind, scenePacket::kKIND_PRIMITIVE);
        ASSERT_EQ(packet->primitive.usVertexNumber, 4u);
        const auto* v = static_cast<const float*>(packet->primitive.pVertex);
        // For row 2 the bars start at 88, 104 and 120.
        const float top = 2 * 16 + 56 + 16.0f * b;
        const float want[4][2] = {{256, top}, {256, top + 12}, {256 + lengths[b], top}, {256 + lengths[b], top + 12}};
        // Each vertex takes three floats, of which x and y are compared. The corners go top left,
        // bottom left, top right, bottom right, the order of a four-vertex strip.
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[3 * i], want[i][0]) << b << " " << i;
            EXPECT_FLOAT_EQ(v[3 * i + 1], want[i][1]) << b << " " << i;
        }
    }

    // A flag set before stays set.
    _sSystem::ulFlags |= 0x200000u;
    s.drawPerformance(0, 0);
    EXPECT_TRUE(_sSystem::ulFlags & 0x200000u);

    _sFix::terminate();
    // The pointer refers to a local pass, so it is cleared before that pass goes out of scope.
    _sPrimitive::pSceneManagerCurrent = nullptr;
    _sPrimitive::terminateWorkBuffer();
    system.reset();
    pass.destroyPacketList();
    bars.destroyPacketList();
    std::remove(dump.c_str());
    _sSystem::ulFlags = flags;
    _sSystem::ulCount = count;
    _sSystem::ulPrevCPUTime = cpu;
    _sSystem::ulPrevGPUTime = gpu;
}

// The key is the table's name together with the instance. Adding under a taken key keeps the old
// entry, while the same table can still be entered under another instance.
TEST_F(System, TextTableMapKeepsTheFirstEntryOfAKey) {
    KivVelkoraSystem& s = make();
    auto* first = pelorin::createObject<DalventTextTable>();
    auto* second = pelorin::createObject<DalventTextTable>();
    auto* unnamed = pelorin::createObject<DalventTextTable>();
    first->_strName.set("board");
    second->_strName.set("board");
    // Made-up addresses that serve as keys only. This works as long as the map compares the
    // instance pointers and does not read through them.
    auto* inst = reinterpret_cast<VkkDataInst*>(0x10);
    auto* other = reinterpret_cast<VkkDataInst*>(0x20);
    s.addDalventTextTable(inst, first);
    s.addDalventTextTable(inst, second);
    s.addDalventTextTable(other, second);
    s.addDalventTextTable(inst, unnamed);
    EXPECT_EQ(s.getDalventTextTable("board", inst), first);
    EXPECT_EQ(s.getDalventTextTable("board", other), second);
    // The table that was never given a name is found with a null name.
    EXPECT_EQ(s.getDalventTextTable(nullptr, inst), unnamed);
    EXPECT_EQ(s.getDalventTextTable("", inst), unnamed);
    s.removeDalventTextTable("board", inst);
    EXPECT_EQ(s.getDalventTextTable("board", inst), nullptr);
    // Removal is for one instance only, so the same name under the other one still answers.
    EXPECT_EQ(s.getDalventTextTable("board", other), second);
    // Removing a name that was never added must pass without effect.
    s.removeDalventTextTable("none", inst);
    for (auto* t : {first, second, unnamed}) t->unlink();
}

TEST_F(System, BlendCodesMapToTheAddEquationAndTheirFactors) {
    // Indexed by blend code, with row 0 present only so that code 1 lands on row 1. Code 3, for
    // example, gives source factor 4 and destination factor 5.
    const uint32_t want[10][2] = {{0, 0}, {2, 0}, {0, 6}, {4, 5}, {4, 1}, {0, 2}, {0, 2}, {7, 0}, {8, 9}, {8, 1}};
    for (int code = 1; code <= 9; ++code) {
        // Starts from values that no code produces, so an output the function forgot to write
        // would show.
        _sScene::BLEND_MODE mode = 9;
        _sScene::BLEND_FACTOR source = 99, destination = 99;
        KivVelkoraSystem::toQVBlendModeAndFactor(code, &mode, &source, &destination);
        EXPECT_EQ(mode, 0u) << code;
        EXPECT_EQ(source, want[code][0]) << code;
        EXPECT_EQ(destination, want[code][1]) << code;
    }
    // A code outside 1 to 9 must leave all three outputs as they were. Source and destination
    // start out different, so a swap or a copy between them would show too.
    for (int code : {0, 10, -1}) {
        _sScene::BLEND_MODE mode = 9;
        _sScene::BLEND_FACTOR source = 99, destination = 98;
        KivVelkoraSystem::toQVBlendModeAndFactor(code, &mode, &source, &destination);
        EXPECT_EQ(mode, 9u);
        EXPECT_EQ(source, 99u);
        EXPECT_EQ(destination, 98u);
    }
}

// Runs without the fixture, since the size is static and needs no system object. Values above 16
// are cut to 16, as with 17 and 256, and 0 is kept.
TEST(SystemPalette, TheTextBoxPaletteSizeIsForwardedAndKeptWithinThePalette) {
    EXPECT_EQ(KivVelkoraSystem::getColorPalleteMax(), 2u);
    for (auto [given, kept] : {std::pair{5u, 5u}, {16u, 16u}, {17u, 16u}, {256u, 16u}, {0u, 0u}}) {
        KivVelkoraSystem::setColorPalleteMax(given);
        EXPECT_EQ(KivVelkoraSystem::getColorPalleteMax(), kept) << given;
    }
    // Puts back the size the test started from, as the static value would otherwise carry over
    // into later tests.
    KivVelkoraSystem::setColorPalleteMax(2);
}

TEST_F(System, SwitchesAndGlobals) {
    // Background loading is off and automatic camera attachment is on by default. Each switch is
    // flipped, checked on the variable behind it and set back.
    EXPECT_FALSE(KivVelkoraSystem::isEnableBackgroundDeserialize());
    KivVelkoraSystem::setEnableBackgroundDeserialize(true);
    EXPECT_TRUE(VkkDataInst::_bEnableBackgroundDeserialize);
    KivVelkoraSystem::setEnableBackgroundDeserialize(false);
    EXPECT_TRUE(KivVelkoraSystem::isEnableAutoAttachCamera());
    KivVelkoraSystem::setEnableAutoAttachCamera(false);
    EXPECT_FALSE(HyEnv::_bAutoAttachCamera);
    KivVelkoraSystem::setEnableAutoAttachCamera(true);

    // make() is not called in this test, so the library is not yet initialised and the first call
    // below is the one that counts.
    IzHeap a(1), b(2);
    VkkInitVelkoraSystem(&a);
    VkkSetRuntimeMode(3);
    VkkInitVelkoraSystem(&b);  // a second call changes nothing
    EXPECT_EQ(_gpVkkHeap, &a);
    // The mode set between the two calls also survives the second one.
    EXPECT_EQ(VkkGetRuntimeMode(), 3u);
    // Clears the heap pointer and the flag, so that the next test can initialise again.
    VkkExitVelkoraSystem();
    EXPECT_EQ(_gpVkkHeap, nullptr);
    EXPECT_FALSE(_gpVkkInit);
    VkkSetRuntimeMode(0);
    // The library's heap pointer is null by now, so the allocation has to work without it.
    void* p = _vkkSystemHeapAlloc(64, 16);
    EXPECT_NE(p, nullptr);
    _vkkSystemHeapFree(p);
    _vkkSystemHeapFree(nullptr);
}
