// The attract movie on the headless root with the kit stand-in's player and
// written movie files: the file and kit values by country and width, the
// volume, the poll that ends isPlaying after a stop, the player destroyed in
// the second draw phase, and a kit error. The main thread's render is stood
// in for by the helper's poll (SofdecHelper::execute), which is what the
// frame callback runs besides its GL work.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "device/kit/Movie.h"
#include "emu/kit/Kit.h"
#include "game/core/Movie.h"
#include "game/core/Sofdec.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "runtime/file/FileManager.h"
#include "src/scene/SceneManager.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/MovieWriter.h"
#include "tests/support/PacketQueue.h"
#include "tests/support/TempDir.h"

namespace {

// Each test runs inside its own temporary directory, because the movie paths are relative to the
// working directory. The game is started by the test through start() and not in SetUp(), as
// country and width have to be set before the root is built.
class Movie : public ::testing::Test {
protected:
    void SetUp() override {
        emu::kit::reset();
        dir = testsupport::makeTempDir("moviegame");
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(mkdir((dir + "/resource").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir + "/resource/movie").c_str(), 0755), 0);
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_NE(corvell::FileManager::create(nullptr, 1), nullptr);
        // These are statics that outlive the test, so their values are kept here and put back in
        // TearDown().
        wide = tennis::bWide_;
        country = tennis::slCountry_;
    }
    // Takes things down in reverse: the game stops while the file manager still exists, and the
    // working directory is restored after both.
    void TearDown() override {
        game.stop();
        corvell::FileManager::destroy();
        tennis::bWide_ = wide;
        tennis::slCountry_ = country;
        EXPECT_EQ(chdir(cwd), 0);
        emu::kit::reset();
    }

    // A failed ASSERT in here only leaves start(), not the test that called it, so m can still be
    // null when the test goes on.
    void start(bool wideScreen, long countryCode) {
        tennis::bWide_ = wideScreen;
        tennis::slCountry_ = countryCode;
        ASSERT_TRUE(game.start());
        m = g_pTennis->pMovie_;
        ASSERT_NE(m, nullptr);
    }
    // Returns a copy of the player's state at this moment; call it again after each step. It uses
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    emu::kit::MoviePlayerState player() {
        emu::kit::MoviePlayerState s;
        EXPECT_TRUE(emu::kit::moviePlayer(m->getHelper()->getPlayer(), s));
        return s;
    }
    // The render of the frame just drawn: the callback's poll.
    void render() { m->getHelper()->execute(); }
    bool drawQueued() {
        for (const auto& c : testsupport::queuedCallbacks(*g_pTennis->pSceneManager_[5]))
            if (c.proc == &SofdecHelper::procDrawFrame) return true;
        return false;
    }

    std::string dir;
    char cwd[4096] = {};
    bool wide = false;
    long country = 0;
    testsupport::HeadlessTennis game;
    // Belongs to the running root: set by each start() and not to be used after game.stop().
    movie* m = nullptr;
};

TEST_F(Movie, TheFileAndTheKitsValuesFollowCountryAndWidth) {
    // The width picks the first letter of the name, the bit rate, the size and the refresh rate.
    // The country picks only the second letter: j for 0, a for 1 and 2.
    const struct {
        bool wide;
        long country;
        const char* file;
        int32_t bps, width, height;
        float hz;
    } cases[] = {{true, 0, "./resource/movie/Lj_0000.sfd", 21000000, 1360, 768, 60.0f},
                 {false, 0, "./resource/movie/sj_00000.sfd", 10000000, 640, 480, 59.94f},
                 {true, 1, "./resource/movie/La_0000.sfd", 21000000, 1360, 768, 60.0f},
                 {false, 2, "./resource/movie/sa_00000.sfd", 10000000, 640, 480, 59.94f}};
    for (const auto& c : cases) {
        start(c.wide, c.country);
        // The record of starts is emptied so that the single entry expected below comes from this
        // play() alone.
        emu::kit::clearPlayerStarts();
        m->play();
        const auto starts = emu::kit::playerStarts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].path, c.file);
        EXPECT_FALSE(starts[0].loop);
        const SofdecParam* p = m->getParam();
        EXPECT_EQ(p->create.max_bps, c.bps);
        EXPECT_EQ(p->create.max_width, c.width);
        EXPECT_EQ(p->create.max_height, c.height);
        EXPECT_EQ(p->init.vhz, c.hz);
        EXPECT_EQ(p->init.word[0], 1);
        EXPECT_EQ(p->create.ftype, 1);
        EXPECT_EQ(p->create.nfrm_pool, 2);
        EXPECT_EQ(p->create.max_stm, 1);
        // Compares the kit's own player with the parameters, which shows that the values were
        // really handed over and not just stored.
        EXPECT_EQ(player().maxWidth, c.width);
        EXPECT_EQ(player().maxHeight, c.height);
        EXPECT_TRUE(emu::kit::movieLibraryReady());
        EXPECT_EQ(m->getHelper()->getStatus(), MWPLY_STAT_PLAYEND) << "no such file: ended at once";
        game.stop();
    }
}

TEST_F(Movie, TheAttractSoundSettingSetsTheVolumeAndLevelsOutsideTheRangeAreIgnored) {
    start(false, 0);
    g_pTennis->pBackup_->setAdvertise_sound(true);
    m->play();
    EXPECT_EQ(player().level, -60);
    g_pTennis->pBackup_->setAdvertise_sound(false);
    m->play();
    EXPECT_EQ(player().level, -960);
    // -961 is one below the accepted -960. The call list must still hold the one entry from
    // play(), so refused levels do not reach the kit at all.
    for (long v : {1L, -961L, 5000L}) m->getHelper()->setVolume(v);
    EXPECT_EQ(player().calls, std::vector<std::string>{"SetOutVol(-960)"});
    m->getHelper()->setVolume(-300);
    EXPECT_EQ(player().level, -300);
}

TEST_F(Movie, AfterStopThePollEndsPlayingAndTheSecondDrawPhaseDestroysThePlayer) {
    // Thirty frames are far more than the few this test renders, so the movie cannot end by itself
    // and only stop() ends it.
    ASSERT_TRUE(moviefile::save(dir + "/resource/movie/sj_00000.sfd", moviefile::plain(64, 32, 30)));
    start(false, 0);
    m->play();
    EXPECT_TRUE(m->isPlaying());
    game.frame();
    EXPECT_TRUE(drawQueued());
    render();
    game.frame();
    render();
    // Two rounds of draw and render bring the player from frame 0 to frame 1.
    EXPECT_EQ(player().frame, 1);
    EXPECT_TRUE(m->isPlaying());

    m->stop();
    EXPECT_TRUE(m->isPlaying()) << "until the next render polls the kit";
    // The player survives this draw phase because the render after it still has to poll it; that
    // poll is what ends isPlaying().
    game.frame();
    EXPECT_EQ(emu::kit::liveMoviePlayerCount(), 1) << "first draw phase after the stop";
    render();
    EXPECT_FALSE(m->isPlaying());
    game.frame();
    EXPECT_EQ(emu::kit::liveMoviePlayerCount(), 0) << "second draw phase after the stop";
    // A render after the player is gone must still work, and leaves the status that says there is
    // no player.
    render();
    EXPECT_EQ(m->getHelper()->getStatus(), SofdecHelper::kSTAT_NO_PLAYER);
}

TEST_F(Movie, AKitErrorEndsPlayingButNotTheEndCountdown) {
    ASSERT_TRUE(moviefile::save(dir + "/resource/movie/Lj_0000.sfd", moviefile::plain(16, 16, 10)));
    start(true, 0);
    m->play();
    game.frame();
    render();
    ASSERT_TRUE(m->isPlaying());
    // The status is forced on the kit's player, so the helper learns of it only at its next poll,
    // in the render below.
    emu::kit::setMovieStatus(m->getHelper()->getPlayer(), 7);
    game.frame();
    render();
    EXPECT_FALSE(m->isPlaying());
    // Playing and finished are separate answers: the error ends the first without setting the
    // second.
    EXPECT_FALSE(m->isFinished());
    game.frame();
    EXPECT_FALSE(drawQueued()) << "nothing left to draw";
}

TEST_F(Movie, APlayerLargerThanTheLargestTextureIsRefused) {
    SofdecHelper helper;
    MwsfdCrePrm c{};
    // One past the limit of 4096 in width alone; the small height shows that one side is enough
    // for a refusal.
    c.max_width = 4097;
    c.max_height = 16;
    EXPECT_FALSE(helper.create(&c));
    EXPECT_EQ(helper.getPlayer(), nullptr);
    // The size is the next power of two, so 640 gives 1024 and 480 gives 512. The smallest result
    // is 2, even for 1, and 0 means that no texture is large enough.
    EXPECT_EQ(SofdecHelper::searchTexSize(4097), 0);
    EXPECT_EQ(SofdecHelper::searchTexSize(640), 1024);
    EXPECT_EQ(SofdecHelper::searchTexSize(480), 512);
    EXPECT_EQ(SofdecHelper::searchTexSize(1), 2);
}

}  // namespace
