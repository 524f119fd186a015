// The start-up file list, the effect helpers by entry, text variants from a
// language row, the lever, the playing sides and the play-style tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <memory>
#include <string>

#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/effect/SceneAnimUtil.h"
#include "game/effect/StartupFileList.h"
#include "game/effect/VkUtil.h"
#include "game/lang/LanguageLoad.h"
#include "sceneframe/SceneAnim.h"
#include "src/scene/Camera.h"
#include "src/system/InterfaceJvs.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tools/writers/AnimFixture.h"
#include "tests/support/HeadlessTennis.h"
#include "tools/writers/LanguageTableWriter.h"
#include "tests/support/TempDir.h"

namespace {

using KScene::VkHandle;
using KScene::VkResource;

// Callers name files by their place in this list, so a path inserted or dropped shifts everything
// after it. The spot checks sit at both ends of each run to catch that: textures 0 to 9, effect
// pairs 10 to 143, camera animations 144 to 225 and a second run of pairs from 226.
TEST(StartupFileList, SpotEntriesAndRuns) {
    struct Case {
        int entry;
        const char* path;
    };
    const Case cases[] = {
        {0, "./resource/texture/E_hard_markAll_QE.dds"},
        {9, "./resource/texture/E_shot_ball_tail_QE.dds"},
        {10, "./resource/sprite/I_CMN_timecount_ZD.vkd"},
        {11, "./resource/sprite/I_CMN_timecount_ZD.vkr"},
        {143, "./resource/sprite/E_clay_impact_top_ALL_QE.vkr"},
        {144, "./resource/vreel/C_Ger3C_Result_01.vreel"},
        {176, "./resource/vreel/C_All_Cort_01.vreel"},
        {185, "./resource/vreel/C_All_Cort_10.vreel"},
        {225, "./resource/vreel/C_END_W_FOJ.vreel"},
        {226, "./resource/sprite/I_CRD_message_QE.vkd"},
        {237, "./resource/sprite/I_CRD_charaReading_ZD.vkr"},
    };
    for (const Case& k : cases) EXPECT_STREQ(k.path, g_startup_file_list[k.entry]) << k.entry;
    // Every pair is one name with both extensions.
    for (int n = 10; n < kSTARTUP_FILE_COUNT; n += 2) {
        // The walk goes in steps of two from 10, so it lands exactly on 144 and jumps over the
        // unpaired animations. The jump comes before the names are read, so 226 itself is still
        // checked in the same pass.
        if (n == 144) n = 226;
        std::string data = g_startup_file_list[n], res = g_startup_file_list[n + 1];
        // The list alternates .vkd on even entries and .vkr on odd ones. An assertion stops at the
        // first entry that breaks this, since one shift would otherwise report each later pair as
        // well.
        ASSERT_EQ(".vkd", data.substr(data.size() - 4)) << n;
        EXPECT_EQ(data.substr(0, data.size() - 4) + ".vkr", res) << n;
    }
}

TEST(StartupFileList, NeedsShaderOnlyForTheSevenDataEntries) {
    int flagged = 0;
    // The walk starts two below the list and ends two above it, so the indices -2, -1, count and
    // count + 1 have to answer false instead of reading outside the table. With the seven entries
    // below each true, a total of 7 leaves no room for another.
    for (int n = -2; n < kSTARTUP_FILE_COUNT + 2; ++n) flagged += getNeedShaderFlag(n);
    EXPECT_EQ(7, flagged);
    for (int n : {28, 34, 38, 68, 82, 102, 134}) EXPECT_TRUE(getNeedShaderFlag(n)) << n;
    // Entry 29 is the .vkr half of the flagged pair 28: the flag belongs to the data file alone.
    EXPECT_FALSE(getNeedShaderFlag(29));
}

// The lever of side 1 from its pad, which reads the JVS word of port 1
// frame by frame: a press and its auto-repeat count, up first.
TEST(VkUtil, LeverFromThePadsTriggerOrRepeatUpFirst) {
    constexpr uint32_t kUp = 0x20000000u, kDown = 0x10000000u, kLeft = 0x08000000u, kRight = 0x04000000u;
    constexpr uint32_t kPush1 = 0x02000000u;
    pad pads[vk_util::kPADS];
    const pad* list[vk_util::kPADS];
    for (int i = 0; i < vk_util::kPADS; ++i) {
        pads[i].init(i);
        list[i] = &pads[i];
    }
    EXPECT_EQ(0, vk_util::checkLeverDirection(1));  // no pads handed over
    vk_util::pads_ = list;
    // This is a reference into the shared port state, not a copy, so writing it is what moves the
    // lever. The old value is put back at the end for later tests.
    uint32_t& word = _sInterfaceJvs::getPortInfo(_sInterfaceJvs::PORT_1)->ulStatus;
    const uint32_t saved = word;
    // One call stands for one input frame. The pads tell a new press from a held one by comparing
    // with the frame before, so each check below needs exactly one update ahead of it.
    auto frame = [&](uint32_t w) {
        word = w;
        for (pad& p : pads) p.exec();
    };
    struct Step {
        uint32_t word;
        long direction;
    };
    // Codes are 1 up, 2 down, 3 left, 4 right and 0 for nothing new. Up held for a second frame
    // gives 0, down with left gives 2 because down is tested first, and a push button gives 0.
    // When up joins a left that is already held, the answer is 1, the new press.
    const Step steps[] = {{0, 0},     {kUp, 1},   {kUp, 0}, {0, 0},     {kDown | kLeft, 2}, {0, 0},
                          {kPush1, 0}, {0, 0},    {kLeft, 3}, {kLeft | kUp, 1}, {0, 0}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        frame(steps[i].word);
        EXPECT_EQ(steps[i].direction, vk_util::checkLeverDirection(1)) << "step " << i;
    }
    // Right held: the press, then the repeat from frame 22 every 4 frames.
    for (int f = 1; f <= 30; ++f) {
        // The last step above released the lever, so frame 1 here counts as a fresh press.
        frame(kRight);
        EXPECT_EQ(f == 1 || f == 22 || f == 26 || f == 30 ? 4 : 0, vk_util::checkLeverDirection(1)) << "frame " << f;
    }
    EXPECT_EQ(0, vk_util::checkLeverDirection(-1));
    EXPECT_EQ(0, vk_util::checkLeverDirection(4));
    // Frame 30 was a repeat frame and the pads have not been updated since, so side 1 would still
    // answer 4. The 0 therefore comes from the missing pad, not from an idle lever.
    list[1] = nullptr;
    EXPECT_EQ(0, vk_util::checkLeverDirection(1));
    word = saved;
    // The pads and the list are locals of this test, so the helper must let go of them before they
    // leave scope.
    vk_util::pads_ = nullptr;
}

// The root's sides, changed through their own operations, are read at
// once; once the root is gone nobody plays.
TEST(VkUtil, PlayingSides) {
    testsupport::HeadlessTennis game;
    ASSERT_TRUE(game.start());
    vs& sides = *g_pTennis->pVs_;
    // The helper reads the root's own object through a pointer set at start-up. The steps below
    // change that object directly and rely on both being the same.
    ASSERT_EQ(vk_util::sides_, &sides);
    sides.init();
    // The entry codes are 0 for side 0 alone, 1 for side 1 alone, 2 for both and 3 for nobody.
    // Asking for a game changes nothing until the start call accepts it, and a side stopped in
    // versus still counts as playing until its game is over.
    const struct {
        const char* what;
        std::function<void()> step;
        uint8_t entry;
    } steps[] = {
        {"idle", [] {}, 3},
        {"side 0 asks", [&] { sides.reqStart_game(0); }, 3},
        {"side 0 plays", [&] { sides.setStart_game(); }, 0},
        {"side 1 asks", [&] { sides.reqStart_game(1); }, 0},
        {"side 1 joins", [&] { sides.setStart_vs(); }, 2},
        {"side 0 stopped in versus", [&] { sides.setVs_stop(0); }, 2},
        {"side 0 over", [&] { sides.setGameover(0); }, 1},
        {"side 1 over", [&] { sides.setGameover(1); }, 3},
    };
    // The steps build on each other, so their order matters: side 1 can join only because side 0
    // is already playing. The stored code is refreshed by checkEntryPlayer, not by the side
    // operations themselves.
    for (const auto& s : steps) {
        s.step();
        vk_util::checkEntryPlayer();
        EXPECT_EQ(s.entry, vk_util::entry_player_) << s.what;
    }
    sides.reqStart_game(0);
    sides.setStart_game();
    // Stopping the root takes away the object that sides_ pointed to, so the pointer has to be
    // cleared with it; the check that follows must then answer 3 without reading the old sides.
    game.stop();
    EXPECT_EQ(vk_util::sides_, nullptr);
    vk_util::checkEntryPlayer();
    EXPECT_EQ(3, vk_util::entry_player_);
}

// Several style numbers share one name, as 0, 1 and 16 do. A number past the last style gives an
// empty string, not null, so callers can print it unchecked, and an id lookup outside the table
// falls back to 1, the id of style 0.
TEST(VkUtil, PlayStyles) {
    EXPECT_STREQ("All Around", vk_util::getPlaystyleStr(16));
    EXPECT_STREQ("All Around", vk_util::getPlaystyleStr(1));
    EXPECT_STREQ("All Around", vk_util::getPlaystyleStr(0));
    EXPECT_STREQ("Big Server", vk_util::getPlaystyleStr(47));
    EXPECT_STREQ("Big Server", vk_util::getPlaystyleStr(2));
    EXPECT_STREQ("Strong Forehand", vk_util::getPlaystyleStr(11));
    EXPECT_STREQ("Fast Runner N", vk_util::getPlaystyleStr(61));
    EXPECT_STREQ("", vk_util::getPlaystyleStr(62));
    EXPECT_EQ(1, vk_util::getPlaystyleVkId(0));
    EXPECT_EQ(1, vk_util::getPlaystyleVkId(70));
    EXPECT_EQ(1, vk_util::getPlaystyleVkId(-1));
    EXPECT_EQ(17, vk_util::getPlaystyleVkId(2));
    EXPECT_EQ(46, vk_util::getPlaystyleVkId(61));
}

// The names are globals reached through pointers, and their cleared form is a signed integer of 0,
// not an empty text. The test holds only while no earlier test in the process has written a name.
TEST(VkUtil, NamesStartCleared) {
    EXPECT_EQ(&g_str_name_1p_, vk_util::pStr_name_1p_);
    EXPECT_EQ(&g_str_name_2p_, vk_util::pStr_name_2p_);
    EXPECT_EQ(_sFontDef::kTYPE_SIGNED_INTEGER, g_str_name_1p_.type);
    EXPECT_EQ(0, g_str_name_2p_.value.s);
}

class VkUtilOnManager : public ::testing::Test {
protected:
    // As a member it is started before each test body and shut down after it, because gtest builds
    // a new fixture object per test. The exact handle and resource counts below depend on that.
    effecttest::EffectManagerOn effects_;
};

TEST_F(VkUtilOnManager, SameDataMakesOneResourceAndHandlesSharingIt) {
    VkHandle* handles[4] = {};
    VkResource* resource = nullptr;
    vk_util::entrySameVelkoraData(136, 4, handles, &resource);
    ASSERT_NE(nullptr, resource);
    EXPECT_EQ(1u, effects_.manager()->resources().size());
    EXPECT_EQ(4u, effects_.manager()->handles().size());
    for (VkHandle* h : handles) {
        ASSERT_NE(nullptr, h);
        EXPECT_EQ(resource, h->resource());
        // Four handles share the one resource, so none of them may own it; otherwise destroying
        // the first would take it from the other three.
        EXPECT_FALSE(h->ownsResource());
    }
    EXPECT_EQ(g_startup_file_list[136], resource->name());
    // The shared resource goes in one slot and the rest stay null, so destroyVelkoraData releases
    // it a single time while still clearing all four handles.
    VkResource* resources[4] = {resource, nullptr, nullptr, nullptr};
    vk_util::destroyVelkoraData(4, handles, resources);
    for (VkHandle* h : handles) EXPECT_EQ(nullptr, h);
    EXPECT_EQ(nullptr, resources[0]);
    EXPECT_TRUE(effects_.manager()->handles().empty());
}

TEST_F(VkUtilOnManager, OnlyEffectPairEntriesMakeAnything) {
    // A non-null start value makes it visible that a refused call clears the caller's pointer. The
    // address is made up and is never dereferenced.
    VkResource* r = reinterpret_cast<VkResource*>(1);
    // These are numbers outside the list, textures, .vkr halves (11, 143, 227) and camera
    // animations. An effect is named by the even .vkd entry of its pair, and anything else must
    // leave the manager empty.
    for (int n : {-2, 0, 9, 11, 143, 144, 224, 225, 227, 238, 240}) {
        EXPECT_EQ(nullptr, vk_util::createResource(n, &r)) << n;
        EXPECT_EQ(nullptr, r);
        EXPECT_EQ(nullptr, vk_util::entry(n)) << n;
    }
    EXPECT_TRUE(effects_.manager()->resources().empty());
    EXPECT_TRUE(effects_.manager()->handles().empty());
    // The entries just before and just after the animation run, 144 to 225, are refused.
    EXPECT_EQ(nullptr, SceneAnimUtil::start(143));
    EXPECT_EQ(nullptr, SceneAnimUtil::start(226));

    VkHandle* handles[3] = {};
    vk_util::entry(140, 3, handles);   // 140, 142, then 144 is no pair
    EXPECT_NE(nullptr, handles[0]);
    // A handle made by entry owns its resource, unlike the shared ones above, which is why destroy
    // takes no resource array. It also has to accept the null third slot.
    EXPECT_TRUE(handles[0]->ownsResource());
    EXPECT_NE(nullptr, handles[1]);
    EXPECT_EQ(nullptr, handles[2]);
    vk_util::destroy(3, handles);
    EXPECT_EQ(nullptr, handles[0]);
}

TEST_F(VkUtilOnManager, EntryVelkoraDataPairsHandlesWithTheirResources) {
    VkHandle* handles[2];
    VkResource* resources[2];
    // Both arrays are uninitialised until this call, so it must come before anything reads or
    // destroys them.
    vk_util::initVelkoraData(2, handles, resources);
    EXPECT_EQ(nullptr, handles[1]);
    // Each slot moves on by a whole pair, so slot 0 is entry 226 and slot 1 is entry 228.
    vk_util::entryVelkoraData(226, 2, handles, resources);
    EXPECT_EQ(g_startup_file_list[226], resources[0]->name());
    EXPECT_EQ(g_startup_file_list[228], resources[1]->name());
    EXPECT_EQ(resources[1], handles[1]->resource());
    vk_util::destroyVelkoraData(2, handles, resources);
}

TEST_F(VkUtilOnManager, ChangeModelRestartsTheBranch) {
    VkHandle* h = vk_util::entry(226);
    ASSERT_NE(nullptr, h);
    vk_util::changeCurrentModel(h, 5, 0, 3);
    vk_util::changeCurrentTexture(h, 6, 1, 2);
    const auto& c = h->commands();
    ASSERT_EQ(6u, c.size());
    // A change is sent as three commands: finish the branch, start it again, then set the model or
    // texture. Two changes give six, and the order matters because the new model has to reach the
    // restarted branch.
    const int kinds[] = {VkHandle::kFinishBranch, VkHandle::kStartBranch, VkHandle::kChangeCurrentModel,
                         VkHandle::kFinishBranch, VkHandle::kStartBranch, VkHandle::kChangeCurrentTexture};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(kinds[i], c[i].kind) << i;
    EXPECT_EQ((std::vector<int>{5, 0, 3}), (std::vector<int>(c[2].arguments, c[2].arguments + 3)));
    vk_util::destroy(h);
}

TEST_F(VkUtilOnManager, DefaultFontBindsTheRowsVariants) {
    CLanguageReplaceManager lang;
    const std::string bytes = testsupport::LanguageTable("CRD_MESSAGE").integer(0, 7).text(1, "TAKE").bytes();
    ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(), lang.row(29), false));
    VkHandle* h = vk_util::entry(230);
    // The helper allocates the array and hands it over through this reference, so the caller frees
    // it with delete[] before passing v in again.
    _sFontDef::Variant* v = nullptr;
    vk_util::setupDefaultFont(29, v, h);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(7, v[0].value.s);
    EXPECT_STREQ("TAKE", v[1].value.str);
    ASSERT_EQ(1u, h->commands().size());
    EXPECT_EQ(VkHandle::kSetTextData, h->commands()[0].kind);
    EXPECT_EQ("CRD_MESSAGE", h->commands()[0].text);
    // The command carries the caller's array itself, not a copy, along with the row's name and its
    // slot count of 2.
    EXPECT_EQ(v, h->commands()[0].variant);
    EXPECT_EQ(2, h->commands()[0].arguments[0]);
    delete[] v;

    // A row with no variants binds an empty array; a row past the last binds nothing.
    vk_util::setupDefaultFont(3, v, h);
    EXPECT_NE(nullptr, v);
    EXPECT_EQ(2u, h->commands().size());
    EXPECT_EQ(0, h->commands()[1].arguments[0]);
    delete[] v;
    // On entry v still holds the address freed above, so the null afterwards shows that the helper
    // clears it even when there is no such row. The command count stays at 2.
    vk_util::setupDefaultFont(40, v, h);
    EXPECT_EQ(nullptr, v);
    EXPECT_EQ(2u, h->commands().size());
    vk_util::destroy(h);
}

// An entry the loader has not finished gives an empty animation, still owned
// by the caller, at frame 0.
TEST_F(VkUtilOnManager, SceneAnimationOfAnUnloadedEntryIsEmpty) {
    camera director;
    SceneAnimUtil::director_ = &director;
    std::unique_ptr<KScene::SceneAnim> anim(SceneAnimUtil::start(144));
    // The director is a local, so the shared pointer is cleared as soon as start has used it.
    SceneAnimUtil::director_ = nullptr;
    ASSERT_NE(nullptr, anim);
    EXPECT_FALSE(anim->isValid());
    EXPECT_EQ(0.0f, anim->getCurrentFrame());
}

// A loaded camera animation plays on the game camera from frame 0, once.
TEST_F(VkUtilOnManager, SceneAnimationPlaysOnTheGameCamera) {
    const std::string dir = testsupport::makeTempDir("sceneanim");
    ASSERT_FALSE(dir.empty());
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    // The paths in the start-up list are relative, so the test moves into a temporary directory
    // and writes its file under the same name the loader will ask for.
    ASSERT_EQ(0, chdir(dir.c_str()));
    std::filesystem::create_directories("resource/vreel");
    animfixture::Database spec;
    spec.frameNumber = 30;
    animfixture::Camera c;
    c.name = "cam";
    // A camera without animation keeps one pose, so the eye expected at the end is simply the
    // position set here, whatever the frame.
    c.hasAnim = false;
    c.position = {1.0f, 2.0f, 30.0f};
    c.fovY = 0.5f;
    spec.cameras.push_back(c);
    vrl::AnimDatabase* db = animfixture::build(spec);
    const animfixture::Bytes bytes = animfixture::write(db);
    db->unlink();
    // The stream is a temporary, so the file is closed and complete by the end of this statement,
    // before the loader opens it.
    std::ofstream(g_startup_file_list[150], std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    KScene::Loader* loader = KScene::Loader::instance_;
    loader->add(g_startup_file_list[150], true);
    // Loading takes several loader steps. The upper bound turns a load that does not complete into
    // failed checks instead of a hang.
    for (int n = 0; n < 100000 && !loader->isFinished(g_startup_file_list[150]); ++n) loader->exec();

    camera director;
    _sCamera& camera = *director.getCamera();
    camera.fAspect = 1.5f;
    camera.fNear = 1.0f;
    camera.fFar = 500.0f;
    SceneAnimUtil::director_ = &director;
    std::unique_ptr<KScene::SceneAnim> anim(SceneAnimUtil::start(150));
    SceneAnimUtil::director_ = nullptr;
    ASSERT_NE(nullptr, anim);
    EXPECT_TRUE(anim->hasCameraAnimation());
    EXPECT_EQ(0.0f, anim->getCurrentFrame());
    for (int n = 0; n < 40; ++n) anim->update(1.0f);
    EXPECT_EQ(30.0f, anim->getCurrentFrame());   // no loop: held at the end
    EXPECT_EQ(_sSerial::_sVector3d(1.0f, 2.0f, 30.0f), camera.vEye);
    // The animation is released before the database library under it is shut down.
    anim.reset();
    vrl::AnimDatabase::terminate();
    // The working directory is restored before the temporary one is removed, and the error code
    // keeps a failed clean-up from throwing.
    EXPECT_EQ(0, chdir(cwd));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
