// The attract parent and its short screens on the headless root, over the
// effect manager without a renderer: the logos are effects of two frames written
// with the effect-block builder into the loader's cache, attached and run by
// the frames; the movie is the kit stand-in's; every switch is traced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/runtime/vkk_leaf.h"
#include "emu/kit/Kit.h"
#include "game/ball/BallWorld.h"
#include "game/core/Credit.h"
#include "game/core/Movie.h"
#include "game/core/Sofdec.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/core/Vs.h"
#include "game/data/Backup.h"
#include "game/data/CardGame.h"
#include "game/effect/StartupFileList.h"
#include "game/match/Match.h"
#include "game/screen/attract/AdvLogoLoops.h"
#include "game/screen/attract/AdvLoop.h"
#include "runtime/file/FileManager.h"
#include "sceneframe/Loader.h"
#include "sceneframe/VkManager.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/game/sound/SoundFixture.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/MovieWriter.h"
#include "tests/support/ScreenHarness.h"
#include "tests/support/TempDir.h"
#include "tools/writers/EffectBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using A = usrAdvLoop;

void putFile(const std::string& path, const Bytes& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// One leaf that lives until the trunk ends, two frames in.
Bytes oneFrameEffect() {
    const effectbuilder::Block block = effectbuilder::endingEffect(2.0f);
    return Bytes(block.data(), block.data() + block.size());
}

Bytes noResources() {
    const effectbuilder::Block block = effectbuilder::noResources();
    return Bytes(block.data(), block.data() + block.size());
}

// The logos, the title, the warning, the boss-level caption, the credit
// caption and its wipe.
const std::vector<int> kEFFECTS = {14, 16, 18, 20, 22, 24, 126, 66, 68};

class Attract : public ::testing::Test, public soundtest::CueLog {
protected:
    void SetUp() override {
        emu::kit::reset();
        country_ = tennis::slCountry_;
        dir_ = testsupport::makeTempDir("attract");
        ASSERT_FALSE(dir_.empty());
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        ASSERT_NE(corvell::FileManager::create(nullptr, 1), nullptr);
        std::filesystem::create_directories("resource/movie");
        attach_ = true;
    }
    void TearDown() override {
        camera_.reset();
        trace_.reset();
        game_.stop();
        // Creations still queued run while the loader's bytes live.
        for (int i = 0; i < 2; ++i) {
            KScene::VkHandle::executeManager();
            KScene::VkResource::executeManager();
        }
        corvell::FileManager::destroy();
        tennis::slCountry_ = country_;
        EXPECT_EQ(chdir(cwd_), 0);
        std::system(("rm -rf " + dir_).c_str());
        emu::kit::reset();
    }

    // The effects written and in the loader's cache (without `missing`), the
    // root started in the attract mode with its own screens.
    void start(long country, int missing = -1, const std::function<void()>& before = {}) {
        tennis::slCountry_ = country;
        const Bytes effect = oneFrameEffect(), resources = noResources();
        KScene::Loader* loader = KScene::Loader::instance_;
        for (int n : kEFFECTS) {
            if (n == missing) continue;
            putFile(std::string(g_startup_file_list[n]).substr(2), effect);
            putFile(std::string(g_startup_file_list[n + 1]).substr(2), resources);
            loader->add(g_startup_file_list[n], false);
            loader->add(g_startup_file_list[n + 1], false);
        }
        for (int i = 0; i < 100 && !loader->isAllFinished(); ++i) loader->exec();
        ASSERT_TRUE(loader->isAllFinished());
        game_.runAttractScreens();
        ASSERT_TRUE(game_.start());
        ASSERT_TRUE(loadSheets(g_pTennis->pSound_));
        camera_ = std::make_unique<testsupport::CameraRecorder>();
        trace_ = std::make_unique<testsupport::SwitchTrace>();
        if (before) before();
        frame();
        ASSERT_TRUE(g_pTennis->pLoopManager_->checkMode(1));
    }
    // One frame of the game, then the main thread's deferred work and the
    // movie's poll.
    void frame() {
        game_.frame();
        if (!attach_) return;
        effecttest::EffectManagerOn::mainThreadFrame();
        if (g_pTennis != nullptr && g_pTennis->pMovie_ != nullptr && g_pTennis->pMovie_->getHelper() != nullptr)
            g_pTennis->pMovie_->getHelper()->execute();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Frames until the attract screen is `id` (bounded); the frames run.
    int until(long id, int limit = 3000) {
        for (int n = 0; n < limit; ++n) {
            if (child() == id) return n;
            frame();
        }
        return -1;
    }
    A& attract() { return *A::root(); }
    long child() const {
        const A* a = A::root();
        const mtrLoop* m = a != nullptr && a->getManager() != nullptr ? a->getManager()->active() : nullptr;
        return m != nullptr ? m->getMode() : -1;
    }
    long top() const {
        const mtrLoop* a = g_pTennis->pLoopManager_->active();
        return a != nullptr ? a->getMode() : -1;
    }
    template <class T>
    T* screen() {
        const A* a = A::root();
        return a != nullptr && a->getManager() != nullptr ? dynamic_cast<T*>(a->getManager()->active()) : nullptr;
    }
    // A coin into slot 1; the frame in which the credit hears it is run.
    void coin() {
        game_.control("coin 1");
        for (int i = 0; i < 20; ++i) {
            frame();
            if (g_pTennis->pCredit_->getSound() != 0) return;
        }
        ADD_FAILURE() << "the coin was not heard";
    }
    // The attract screens switched to, in order.
    std::vector<long> screens() const { return trace_->to("/1"); }
    // Frames between the switches to `from` and to `to` (the first after).
    long framesBetween(long from, long to) const {
        long start = -1;
        for (const auto& s : trace_->switches()) {
            if (s.path != "/1") continue;
            if (start < 0 && s.to == from) {
                start = s.frame;
            } else if (start >= 0 && s.to == to) {
                return s.frame - start;
            }
        }
        return -1;
    }
    bool heard(uint32_t sheet, uint32_t cue) const {
        for (const soundtest::Call& c : plays())
            if (c.sheet == static_cast<int>(sheet) && c.cue == static_cast<int>(cue)) return true;
        return false;
    }

    effecttest::EffectManagerOn effects_;
    testsupport::HeadlessTennis game_;
    std::unique_ptr<testsupport::CameraRecorder> camera_;
    std::unique_ptr<testsupport::SwitchTrace> trace_;
    std::string dir_;
    char cwd_[4096] = {};
    long country_ = 0;
    // The frames attach the effects (which then apply their queued calls).
    bool attach_ = true;
};

TEST_F(Attract, TheParentStartsWithSceneOneAndBuildsItsChildrenAndOrder) {
    const A fresh;
    EXPECT_EQ(fresh.getAdvdemo(), 1);
    EXPECT_EQ(fresh.slOrder_num_, 5);
    EXPECT_EQ(fresh.getManager(), nullptr);
    EXPECT_FALSE(fresh.isStart_rating());
    EXPECT_FALSE(fresh.isNonstop_bgm());

    start(0);
    A& a = attract();
    ASSERT_NE(a.getManager(), nullptr);
    for (long id = 0; id < A::kCHILDREN; ++id) EXPECT_TRUE(a.getManager()->hasMode(id)) << id;
    EXPECT_FALSE(a.getManager()->hasMode(A::kCHILDREN));
    EXPECT_NE(dynamic_cast<usrAdvVornLogoLoop*>(a.getChild(A::kVORNLOGO)), nullptr);
    EXPECT_NE(dynamic_cast<usrAdvAdxLogoLoop*>(a.getChild(A::kADXLOGO)), nullptr);
    EXPECT_NE(dynamic_cast<usrAdvTitleLoop*>(a.getChild(A::kTITLE)), nullptr);
    EXPECT_NE(dynamic_cast<usrAdvRatingLoop*>(a.getChild(A::kRATING)), nullptr);
    EXPECT_NE(dynamic_cast<usrAdvMovieLoop*>(a.getChild(A::kMOVIE)), nullptr);
    ASSERT_NE(a.pOrder_, nullptr);
    EXPECT_EQ(std::vector<long>(a.pOrder_, a.pOrder_ + 5), (std::vector<long>{0, 1, 2, 4, 3}));
    EXPECT_EQ(screens(), std::vector<long>{0});
    EXPECT_TRUE(a.checkMode(0));
    EXPECT_EQ(g_pTennis->pCardGame_->getAdvMode(), 0);

    // Leaving frees everything the activation made.
    g_pTennis->pLoopManager_->setMode(2);
    frame();
    EXPECT_EQ(a.getManager(), nullptr);
    EXPECT_EQ(a.getChild(0), nullptr);
    EXPECT_EQ(a.pOrder_, nullptr);
    for (KScene::VkHandle* h : a.pLogo_) EXPECT_EQ(h, nullptr);
}

// The cycle by country: maker logo and middleware logo until their effects
// end, the title 1200 frames, the rating screen 360 frames outside country
// 0, then the first scene of the order (the movie, which without a file ends
// at once) and back to the maker logo.
TEST_F(Attract, TheCycleByCountry) {
    struct Case {
        long country;
        std::vector<long> screens;
        bool ratingEffect;
    };
    const Case cases[] = {
        {0, {0, 1, 2, 12, 0}, false},
        {1, {0, 1, 2, 3, 12, 0}, false},
        {2, {0, 1, 2, 3, 12, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        start(c.country);
        ASSERT_GE(until(A::kTITLE), 0);
        ASSERT_GE(until(c.country == 0 ? A::kMOVIE : A::kRATING), 0);
        if (c.country != 0) {
            // The title and its logo stay on screen into the rating screen
            // except in country 2, whose warning plays instead.
            EXPECT_EQ(attract().pLogo_[A::kLOGO_TITLE] != nullptr, c.country != 2);
            EXPECT_EQ(attract().pLogo_[A::kLOGO_TITLELOGO] != nullptr, c.country != 2);
            EXPECT_EQ(attract().pLogo_[A::kLOGO_RATING] != nullptr, c.ratingEffect);
            const KScene::VkHandle* caption = g_pTennis->pVkCardInfo_->getHandle(vk_card_info::kCAPTION);
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(caption->visible, !c.ratingEffect);
            EXPECT_EQ(caption->running, !c.ratingEffect);
        }
        ASSERT_GE(until(A::kVORNLOGO), 0);
        EXPECT_EQ(screens(), c.screens);
        EXPECT_EQ(framesBetween(A::kTITLE, c.country == 0 ? A::kMOVIE : A::kRATING), 1201);
        if (c.country != 0) {
            EXPECT_EQ(framesBetween(A::kRATING, A::kMOVIE), 361);
        }
        EXPECT_EQ(attract().getAdvdemo(), 0);
        EXPECT_EQ(attract().slOrder_cursor_, 1);
        TearDown();
        SetUp();
    }
}

TEST_F(Attract, TheMakerLogoBindsItsTextsSetsTheCameraAndFlushes) {
    for (long country : {0L, 1L}) {
        SCOPED_TRACE(country);
        // The handle's calls as queued.
        attach_ = false;
        start(country, -1, [] { g_pTennis->pSound_->setBgm(0, 3); });
        const auto* logo = screen<usrAdvVornLogoLoop>();
        ASSERT_NE(logo, nullptr);
        const KScene::VkHandle* h = attract().pLogo_[A::kLOGO_MAKER];
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->resource()->name(), g_startup_file_list[14]);
        const _sFontDef::Variant* t = logo->getTexts();
        const char* want[] = {"Presented by", "MAIN BD ID", "BASE BD ID", backup::getMainBDSerialID(),
                              backup::getBaseBDSerialID()};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(t[i].type, _sFontDef::kTYPE_STRING);
            EXPECT_STREQ(t[i].value.str, want[i]) << i;
        }
        bool bound = false, exportList = false;
        for (const auto& c : h->commands()) {
            bound = bound || (c.kind == KScene::VkHandle::kSetTextData && c.text == "I_ADV_vornlogo" &&
                              c.arguments[0] == 5 && c.variant == t);
            exportList = exportList || (c.kind == KScene::VkHandle::kSetCurrentMomentumId && c.arguments[0] == 0 &&
                                        c.arguments[1] == -1 && c.arguments[2] == 1);
        }
        EXPECT_TRUE(bound);
        EXPECT_EQ(exportList, country != 0);
        ASSERT_FALSE(camera_->resets.empty());
        EXPECT_EQ(camera_->resets.back().mode, 18);
        // The music stops.
        bool stopped = false;
        for (const std::string& call : []() {
                 emu::kit::StreamPlayer p;
                 emu::kit::streamPlayer(g_pTennis->pSound_->bgmHandle[0], p);
                 return p.calls;
             }())
            stopped = stopped || call == "Stop()";
        EXPECT_TRUE(stopped);
        TearDown();
        SetUp();
    }
}

// The player introduction's music runs on through the maker logo, once.
TEST_F(Attract, TheNonstopMusicFlagKeepsTheMusicOnce) {
    auto stops = [] {
        emu::kit::StreamPlayer p;
        emu::kit::streamPlayer(g_pTennis->pSound_->bgmHandle[0], p);
        long n = 0;
        for (const std::string& c : p.calls) n += c == "Stop()";
        return n;
    };
    long before = 0;
    start(0, -1, [&] {
        g_pTennis->pSound_->setBgm(0, 3);
        before = 0;
        A::root()->setNonstop_bgm();
    });
    EXPECT_EQ(stops(), before);
    EXPECT_FALSE(attract().isNonstop_bgm());
    // The next maker logo stops it again.
    attract().getManager()->setMode(A::kVORNLOGO);
    frame();
    EXPECT_GT(stops(), before);
}

TEST_F(Attract, ACoinOnTheTitleKeepsItAnother1190Frames) {
    start(0);
    ASSERT_GE(until(A::kTITLE), 0);
    frames(500);
    trace_->clear();
    coin();
    ASSERT_EQ(child(), A::kTITLE);
    int left = 0;
    while (child() == A::kTITLE && left < 3000) {
        frame();
        ++left;
    }
    // The title runs 1190 more frames after the coin's; the switch is made
    // in the next.
    EXPECT_EQ(left, 1191);
    EXPECT_EQ(child(), A::kMOVIE);
}

// A coin on any other screen goes to the title; the rating screen's also
// clears the start-rating flag.
TEST_F(Attract, ACoinElsewhereGoesToTheTitle) {
    for (long at : {A::kVORNLOGO, A::kADXLOGO, A::kRATING, A::kMOVIE}) {
        SCOPED_TRACE(at);
        start(1);
        emu::kit::clearPlayerStarts();
        ASSERT_TRUE(moviefile::save(movie::fileFor(1, tennis::bWide_), moviefile::plain(1, 1, 3000)));
        attract().getManager()->setMode(at);
        frame();
        ASSERT_EQ(child(), at);
        attract().setStart_rating();
        coin();
        frame();
        EXPECT_EQ(child(), A::kTITLE);
        EXPECT_EQ(attract().isStart_rating(), at != A::kRATING);
        if (at == A::kMOVIE) {
            EXPECT_FALSE(g_pTennis->pMovie_->isPlaying());
        }
        TearDown();
        SetUp();
    }
}

// A start request on every screen hands over to the menu mode with the
// game-start cue, and the side starts playing.
TEST_F(Attract, AStartAnywhereGoesToTheMenuWithTheGameStartCue) {
    for (long at : {A::kVORNLOGO, A::kADXLOGO, A::kTITLE, A::kRATING, A::kMOVIE}) {
        SCOPED_TRACE(at);
        start(2);
        attract().getManager()->setMode(at);
        frame();
        ASSERT_EQ(child(), at);
        mark();
        g_pTennis->pVs_->reqStart_game(0);
        frame();
        EXPECT_TRUE(heard(9, 2));
        EXPECT_FALSE(g_pTennis->pVs_->isReq_start_game());
        EXPECT_TRUE(g_pTennis->pVs_->isGameplaying(0));
        frame();
        EXPECT_EQ(top(), 2);
        if (at == A::kTITLE) {
            EXPECT_EQ(attract().pLogo_[A::kLOGO_TITLE], nullptr);
            EXPECT_EQ(attract().pLogo_[A::kLOGO_TITLELOGO], nullptr);
        }
        TearDown();
        SetUp();
    }
}

// A game over in country 2 sets the flag: the attract opens on the rating
// screen with the warning, which after 360 frames goes to the maker logo
// and clears the flag; the next cycle has the title before its rating.
TEST_F(Attract, TheStartRatingFlagOpensOnTheRatingThenTheMakerLogo) {
    start(2, -1, [] { A::root()->setStart_rating(); });
    EXPECT_EQ(child(), A::kRATING);
    EXPECT_NE(attract().pLogo_[A::kLOGO_RATING], nullptr);
    ASSERT_GE(until(A::kVORNLOGO), 0);
    EXPECT_EQ(screens(), (std::vector<long>{3, 0}));
    EXPECT_EQ(framesBetween(A::kRATING, A::kVORNLOGO), 361);
    EXPECT_FALSE(attract().isStart_rating());
    // The entry flag let the rating screen take its warning down.
    EXPECT_EQ(attract().pLogo_[A::kLOGO_RATING], nullptr);
    EXPECT_EQ(attract().slOrder_cursor_, 0);
    ASSERT_GE(until(A::kRATING), 0);
    EXPECT_EQ(screens(), (std::vector<long>{3, 0, 1, 2, 3}));
}

// The pick walks the order movie, demo, how to play, introduction, ranking
// and again; the cursor survives leaving the attract mode; a value outside
// the scenes asks for nothing.
TEST_F(Attract, TheNextScenePickFollowsTheOrderAcrossActivations) {
    start(0);
    A& a = attract();
    const long scenes[] = {0, 1, 2, 4, 3, 0, 1};
    const long first[] = {12, 4, 6, 10, 8, 12, 4};
    for (int i = 0; i < 7; ++i) {
        if (i == 3) {
            g_pTennis->pLoopManager_->setMode(2);
            frame();
            g_pTennis->pLoopManager_->setMode(1);
            frame();
            ASSERT_TRUE(g_pTennis->pLoopManager_->checkMode(1));
        }
        trace_->clear();
        a.pickNextScene();
        frame();
        EXPECT_EQ(a.getAdvdemo(), scenes[i]) << i;
        EXPECT_EQ(trace_->lastTo("/1"), first[i]) << i;
    }
    a.getManager()->setMode(A::kTITLE);
    frame();
    a.pOrder_[a.slOrder_cursor_ % 5] = 7;
    a.pickNextScene();
    frame();
    EXPECT_EQ(a.getAdvdemo(), 7);
    EXPECT_EQ(child(), A::kTITLE);
    EXPECT_EQ(a.slOrder_cursor_, 8);
}

// The movie runs to its end, or to its frame count past 21600.
TEST_F(Attract, TheMovieEndsAtItsEndOrAfter21600Frames) {
    start(0);
    ASSERT_TRUE(moviefile::save(movie::fileFor(0, tennis::bWide_), moviefile::plain(1, 1, 40)));
    attract().getManager()->setMode(A::kMOVIE);
    frame();
    ASSERT_EQ(child(), A::kMOVIE);
    EXPECT_TRUE(g_pTennis->pMovie_->isPlaying());
    const int ran = until(A::kVORNLOGO, 200);
    EXPECT_GE(ran, 35);
    EXPECT_LE(ran, 45);

    ASSERT_TRUE(moviefile::save(movie::fileFor(0, tennis::bWide_), moviefile::plain(1, 1, 30000)));
    // The stopped player goes two draw phases after its stop.
    frames(3);
    attract().getManager()->setMode(A::kMOVIE);
    frame();
    auto* m = screen<usrAdvMovieLoop>();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(g_pTennis->pMovie_->isPlaying());
    // Counted 21600: it plays on for one frame, stops in the next and the
    // maker logo follows.
    m->slFrame_ = 21600;
    frame();
    EXPECT_TRUE(g_pTennis->pMovie_->isPlaying());
    frame();
    EXPECT_FALSE(g_pTennis->pMovie_->isPlaying());
    EXPECT_EQ(child(), A::kMOVIE);
    frame();
    EXPECT_EQ(child(), A::kVORNLOGO);
}

// With both card readers off the caption "LV." and the king level is made
// once an activation; with a reader in use it is not.
TEST_F(Attract, TheBossLevelCaptionOnlyWithBothReadersOff) {
    for (int readers : {0, 1, 2}) {
        SCOPED_TRACE(readers);
        attach_ = false;
        start(0, -1, [&] {
            g_pTennis->pBackup_->setCard_rw_1p_use(readers == 0 ? 0 : -1);
            g_pTennis->pBackup_->setCard_rw_2p_use(readers == 1 ? 0 : -1);
        });
        A& a = attract();
        EXPECT_EQ(a.pBossLv_ != nullptr, readers == 2);
        EXPECT_EQ(a.isShowBossLv(), readers == 2);
        if (readers == 2) {
            KScene::VkHandle* h = a.pBossLv_;
            ASSERT_NE(a.pBossLvText_, nullptr);
            EXPECT_STREQ(a.pBossLvText_[0].value.str, "LV.");
            EXPECT_EQ(a.pBossLvText_[1].type, _sFontDef::kTYPE_UNSIGNED_INTEGER);
            EXPECT_EQ(a.pBossLvText_[1].value.u, static_cast<uint32_t>(g_pTennis->pMatch_->getKing_level()));
            bool bound = false;
            for (const auto& c : h->commands())
                bound = bound || (c.kind == KScene::VkHandle::kSetTextData && c.text == "I_ADV_BossLv" &&
                                  c.arguments[0] == 2 && c.variant == a.pBossLvText_);
            EXPECT_TRUE(bound);
            frames(5);
            EXPECT_EQ(a.pBossLv_, h);
            g_pTennis->pLoopManager_->setMode(2);
            frame();
            EXPECT_EQ(a.pBossLv_, nullptr);
            EXPECT_EQ(a.pBossLvText_, nullptr);
        }
        TearDown();
        SetUp();
    }
}

// A logo whose effect is not in the cache keeps its screen waiting; a coin
// still leaves it.
TEST_F(Attract, ALogoWhoseEffectNeverLoadsKeepsTheScreenWaiting) {
    start(0, 16);
    ASSERT_GE(until(A::kADXLOGO), 0);
    frames(600);
    EXPECT_EQ(child(), A::kADXLOGO);
    coin();
    frame();
    EXPECT_EQ(child(), A::kTITLE);
}

// The card sequences read the running attract screen; the ball world the
// running scene in the attract mode only.
TEST_F(Attract, TheCardSequencesAndTheBallWorldSeeTheRunningScene) {
    start(0);
    ASSERT_GE(until(A::kADXLOGO), 0);
    frame();
    EXPECT_EQ(g_pTennis->pCardGame_->getAdvMode(), 1);
    ASSERT_GE(until(A::kTITLE), 0);
    frame();
    EXPECT_EQ(g_pTennis->pCardGame_->getAdvMode(), 2);
    for (long scene : {0L, 3L, 4L}) {
        attract().slAdvdemo_ = scene;
        EXPECT_EQ(ballWorld::get().getDemoKind(), scene);
    }
    g_pTennis->pLoopManager_->setMode(2);
    frames(2);
    attract().slAdvdemo_ = 3;
    EXPECT_EQ(ballWorld::get().getDemoKind(), 0);
    EXPECT_EQ(g_pTennis->pCardGame_->getAdvMode(), 0);
}

}  // namespace
