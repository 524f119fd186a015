// The start-up screens on the headless root: the loading screen's progress
// row and its player database files, the card-reader screen with and
// without a reader, the warning screen by country and by its marker.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include "game/core/Credit.h"
#include "game/core/MtrLoop.h"
#include "game/core/StartupLoop.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "sceneframe/Loader.h"
#include "sceneframe/VkManager.h"
#include "src/system/System.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "game/effect/StartupFileList.h"
#include "tests/support/HeadlessTennis.h"
#include "tools/writers/ResourceTree.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::HeadlessTennis;

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        game_.runStartUp();
        savedCountry_ = tennis::slCountry_;
    }
    void TearDown() override {
        game_.stop();
        tennis::slCountry_ = savedCountry_;
    }
    void start() {
        ASSERT_TRUE(game_.start());
        game_.frame();
        loop_ = dynamic_cast<usrStartupLoop*>(g_pTennis->pLoop_[0]);
        ASSERT_NE(loop_, nullptr);
    }
    long startupMode() const {
        for (long m : {0L, 1L, 2L})
            if (loop_->getManager()->checkMode(m)) return m;
        return -1;
    }
    std::string marker() const { return game_.stateDir() + "/var/tmp/warning"; }
    // The task row of the last frame: "O" or "_" per task.
    std::string row() const {
        std::string marks;
        for (int i = 0; i < usrStartupLoadLoop::kTASKS; ++i) {
            const std::string prefix = std::to_string(3 + 3 * i) + " 7 7 ";
            char mark = '?';
            for (const std::string& l : game_.lines())
                if (l.rfind(prefix, 0) == 0 && l.size() == prefix.size() + 1) mark = l.back();
            marks += mark;
        }
        return marks;
    }

    effecttest::EffectManagerOn effects_;
    HeadlessTennis game_;
    usrStartupLoop* loop_ = nullptr;
    long savedCountry_ = 0;
};

TEST_F(Startup, TheLoadingScreenShowsTheRowWithTheTasklessBitsDoneFromTheFirstFrame) {
    start();
    ASSERT_TRUE(g_pTennis->isStartup());
    const std::string first = row();
    for (int bit : {5, 6, 11, 15}) EXPECT_EQ(first[bit], 'O') << bit;
    // No files here: the player databases, the ball model and the cloth
    // targets stay open.
    for (int bit : {0, 1, 2, 3, 4, 16, 18}) EXPECT_EQ(first[bit], '_') << bit;
    for (int i = 0; i < usrStartupLoadLoop::kTASKS; ++i)
        EXPECT_TRUE(game_.shows(std::to_string(3 + 3 * i) + " 6 7 " + std::to_string(i))) << i;

    // "SETUP..." blinks every 16 engine frames.
    int shown = 0, hidden = 0;
    for (int f = 0; f < 64; ++f) {
        _sSystem::ulCount = static_cast<uint32_t>(f);
        game_.frame();
        (game_.shows("25 5 7 SETUP...") ? shown : hidden)++;
    }
    EXPECT_EQ(shown, 32);
    EXPECT_EQ(hidden, 32);
    EXPECT_EQ(startupMode(), 0);
    EXPECT_EQ(row().substr(0, 5), "_____");
    // The test switch is ignored while loading.
    ASSERT_STREQ(game_.control("tap test"), nullptr);
    game_.frames(5);
    EXPECT_FALSE(g_pTennis->isPreTerminate());
}

// A database file that ends without bytes is not handed on, one shorter
// than its table is refused (the built-in table stays), and a whole one is
// taken once and its task is done.
TEST_F(Startup, PlayerDatabaseFilesAreTakenOnlyWhole) {
    const std::string cwd = testsupport::makeTempDir("startup");
    ASSERT_FALSE(cwd.empty());
    const std::string folder = cwd + "/resource/database/player";
    ASSERT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
    std::vector<tnsSwingData> swing(player::aSwingData, player::aSwingData + player::kSWING_RECORDS);
    const std::vector<tnsSwingData> builtSwing = swing;
    swing[0].fHeight = 99.0f;
    const std::vector<tnsPlayerData> builtRoster(player::aPlayerData, player::aPlayerData + player::kROSTER);
    {
        std::ofstream(folder + "/tns_swing_tbl_dataM_excel.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(swing.data()), player::kSWING_TABLE_SIZE);
        std::ofstream(folder + "/tns_IKInfo_Middle.bin");   // empty: no bytes
        // Short of the table (the loader hands sizes on in whole 2048-byte
        // sectors, so a file short by less than its last sector is not told
        // apart).
        std::ofstream(folder + "/tns_player_tbl_dataM_excel.bin", std::ios::binary)
            .write(std::string(2000, 'x').data(), 2000);
    }
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    start();
    for (int f = 0; f < 20; ++f) game_.frame();
    const std::string marks = row();
    const float height = player::aSwingData[0].fHeight;
    const bool rosterKept = std::memcmp(player::aPlayerData, builtRoster.data(), player::kROSTER_TABLE_SIZE) == 0;
    std::memcpy(player::aSwingData, builtSwing.data(), player::kSWING_TABLE_SIZE);
    EXPECT_EQ(chdir(before), 0);
    std::system(("rm -rf " + cwd).c_str());
    EXPECT_EQ(marks[0], 'O');
    EXPECT_EQ(height, 99.0f);
    EXPECT_EQ(marks[1], '_');
    EXPECT_EQ(marks[2], '_');
    EXPECT_EQ(marks[3], '_');
    EXPECT_TRUE(rosterKept);
}

TEST_F(Startup, WithoutAReaderTheCardScreenLastsOneFrame) {
    start();
    g_pTennis->pBackup_->setCard_rw_1p_use(-1);
    g_pTennis->pBackup_->setCard_rw_2p_use(-2);
    loop_->getManager()->setMode(1);
    game_.frame();
    EXPECT_EQ(startupMode(), 1);
    EXPECT_FALSE(game_.shows("25 5 7 CARD R/W INITIALIZING..."));
    game_.frame();
    EXPECT_EQ(startupMode(), 2);
}

TEST_F(Startup, WithAReaderTheCardScreenBlinksFor661Frames) {
    start();
    g_pTennis->pBackup_->setCard_rw_1p_use(0);
    loop_->getManager()->setMode(1);
    int frames = 0, dots = 0, blank = 0;
    while (startupMode() != 2 && frames < 1000) {
        game_.frame();
        ++frames;
        dots += game_.shows("25 5 7 CARD R/W INITIALIZING...");
        blank += game_.shows("25 5 7 CARD R/W INITIALIZING   ");
    }
    // 661 frames of waiting, and the text once more in the frame that ends it.
    EXPECT_EQ(dots + blank, 662);
    EXPECT_EQ(frames, 663);
    EXPECT_GT(dots, 300);
    EXPECT_GT(blank, 300);
    g_pTennis->pBackup_->setCard_rw_1p_use(-1);
}

TEST_F(Startup, OutsideCountry0TheWarningIsNeverPlayed) {
    start();
    tennis::slCountry_ = 1;
    loop_->getManager()->setMode(2);
    game_.frame();
    auto* warning = dynamic_cast<usrStartupWarningLoop*>(loop_->getManager()->active());
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isSkip());
    ASSERT_NE(warning->getHandle(), nullptr);
    EXPECT_FALSE(warning->getHandle()->isStarted());
    game_.frame();
    EXPECT_TRUE(g_pTennis->pLoopManager_->checkMode(1));
    EXPECT_FALSE(g_pTennis->pCredit_->isDont_start());
    EXPECT_TRUE(exists(marker()));
}

TEST_F(Startup, TheMarkerSkipsTheWarningAndItsRemovalShowsItAgain) {
    tennis::slCountry_ = 0;
    start();
    ASSERT_EQ(std::system(("mkdir -p " + game_.stateDir() + "/var/tmp && touch " + marker()).c_str()), 0);
    loop_->getManager()->setMode(2);
    game_.frame();
    auto* warning = dynamic_cast<usrStartupWarningLoop*>(loop_->getManager()->active());
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->isSkip());
    game_.frame();
    EXPECT_TRUE(g_pTennis->pLoopManager_->checkMode(1));

    // Removed: the next start plays the warning and waits for its end.
    game_.stop();
    ASSERT_EQ(std::remove(marker().c_str()), 0);
    ASSERT_TRUE(game_.start());
    game_.frame();
    loop_ = dynamic_cast<usrStartupLoop*>(g_pTennis->pLoop_[0]);
    loop_->getManager()->setMode(2);
    game_.frames(3);
    warning = dynamic_cast<usrStartupWarningLoop*>(loop_->getManager()->active());
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(warning->isSkip());
    ASSERT_NE(warning->getHandle(), nullptr);
    EXPECT_TRUE(warning->getHandle()->isStarted());
    EXPECT_TRUE(g_pTennis->pLoopManager_->checkMode(0));
    EXPECT_TRUE(g_pTennis->pCredit_->isDont_start());
}

}  // namespace

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The written tree's warning effect attaches, plays and ends, so that the
// start-up's warning screen hands over to the attract mode.
TEST(ResourceTree, TheWarningEffectRunsAndEnds) {
    effecttest::EffectManagerOn effects;
    const std::string dir = testsupport::makeTempDir("tree");
    ASSERT_TRUE(testsupport::writeResourceTree(dir));
    const int n = usrStartupWarningLoop::kENTRY;
    std::vector<uint8_t> data = readFile(dir + "/" + std::string(g_startup_file_list[n]).substr(2));
    std::vector<uint8_t> resource = readFile(dir + "/" + std::string(g_startup_file_list[n + 1]).substr(2));
    std::system(("rm -rf " + dir).c_str());
    ASSERT_FALSE(data.empty());
    ASSERT_FALSE(resource.empty());
    KScene::VkManager* m = effecttest::EffectManagerOn::manager();
    KScene::VkResource* r = m->createResource(data.data(), int(data.size()), resource.data(),
                                              unsigned(resource.size()), false, "warning");
    KScene::VkHandle* h = m->createHandle(r, 0);
    h->play();
    int frames = 0;
    for (; frames < 600 && !h->isEnd(); ++frames) {
        KScene::VkHandle::executeManager();
        KScene::VkResource::executeManager();
        m->exec();
        m->draw();
    }
    EXPECT_TRUE(h->isReady());
    EXPECT_TRUE(h->isEnd());
    EXPECT_LT(frames, 100);
    m->destroyHandle(h);
    m->destroyResource(r);
    KScene::VkHandle::executeManager();
    KScene::VkResource::executeManager();
}

}  // namespace
