// The arcade parent: its twenty children by id (fakes that log what the
// manager calls), the match it prepares by game type, the new-challenger
// interrupt frame by frame, the parent the match-flow screens find and the
// pad read they share.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/Fade.h"
#include "game/core/Pad.h"
#include "game/data/CardManager.h"
#include "game/court/Field.h"
#include "game/sound/Sound.h"
#include "game/effect/VkUtil.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/screen/PendingScreens.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/challenge/ChLoop.h"
#include "game/screen/ScreenCard.h"
#include "game/screen/ScreenParent.h"
#include "sceneframe/VkManager.h"
#include "tests/game/screen/arcade/ArcadeFixture.h"

namespace {

using arcadetest::ArcadeTest;
using testsupport::FakeScreen;
using testsupport::ScreenLog;

ScreenLog* g_log = nullptr;
// What the fake child 0 saw of the interrupt counter at each of its execs.
std::vector<long>* g_seen = nullptr;

mtrLoop* fakeChild(long id) {
    auto* s = new FakeScreen(id, g_log);
    if (id == 0)
        s->step = [](FakeScreen&) {
            if (g_seen != nullptr) g_seen->push_back(static_cast<usrAcLoop*>(g_pTennis->pLoop_[3])->getInterruptCounter());
        };
    return s;
}

class FakeChildren : public ArcadeTest {
protected:
    void SetUp() override {
        ArcadeTest::SetUp();
        g_log = &log_;
        g_seen = &seen_;
        usrAcLoop::childFactory_ = fakeChild;
    }
    void TearDown() override {
        ArcadeTest::TearDown();
        g_log = nullptr;
        g_seen = nullptr;
    }
    ScreenLog log_;
    std::vector<long> seen_;
};

TEST_F(FakeChildren, TwentyChildrenByIdStartingAtTheLoadingScreen) {
    enter({.type = 0});
    for (long id = 0; id < usrAcLoop::kCHILDREN; ++id) {
        ASSERT_NE(nullptr, arcade().getChild(id)) << id;
        EXPECT_EQ(id, arcade().getChild(id)->getMode());
    }
    EXPECT_EQ((std::vector<std::string>{"0 init", "0 exec"}), log_.lines);
    EXPECT_EQ(0, child());
}

TEST_F(FakeChildren, FinishDeletesAllTwentyAndInitStartsAgainAtChildZero) {
    enter({.type = 0});
    static_cast<FakeScreen*>(arcade().getChild(0))->step = [](FakeScreen&) {
        static_cast<usrAcLoop*>(g_pTennis->pLoop_[3])->getManager()->setMode(4);
    };
    frames(2);
    EXPECT_EQ(4, child());
    setMode(1);
    for (long id = 0; id < usrAcLoop::kCHILDREN; ++id) EXPECT_EQ(1, log_.count(std::to_string(id) + " deleted")) << id;
    EXPECT_EQ(nullptr, arcade().getManager());
    EXPECT_EQ(nullptr, arcade().getChild(0));
    log_.lines.clear();
    setMode(3);
    EXPECT_EQ((std::vector<std::string>{"0 init", "0 exec"}), log_.lines);
    EXPECT_EQ(0, child());
}

TEST_F(FakeChildren, TheInterruptRunsAfterTheChildManager) {
    enter({.type = 0});
    challenger();
    ASSERT_TRUE(sides().isReq_vs_game());
    seen_.clear();
    frames(3);
    // Each frame the child runs first and sees the count of the frames before.
    EXPECT_EQ((std::vector<long>{0, 1, 2}), seen_);
    EXPECT_EQ(3, arcade().getInterruptCounter());
}

TEST_F(FakeChildren, InterruptFramesCaptureFadeCaptureAndHandOver) {
    enter({.type = 0});
    g_pTennis->pCamera_->setSplit_screen();
    challenger();
    frames(150);
    // Frame 150 captured the screen and ended the split.
    EXPECT_TRUE(g_pTennis->pFade_->isCapture_screen());
    EXPECT_FALSE(g_pTennis->pCamera_->isSplit_screen());
    EXPECT_EQ(3, top());
    EXPECT_EQ(150, arcade().getInterruptCounter());
    EXPECT_NE(nullptr, arcade().pChallenger_);
    frames(1);
    // Frame 151 asks for the menu mode and starts the count again.
    EXPECT_EQ(0, arcade().getInterruptCounter());
    EXPECT_EQ(nullptr, arcade().pChallenger_);
    frames(1);
    EXPECT_EQ(2, top());
    EXPECT_EQ(2, trace_.lastTo("/"));
}

TEST_F(FakeChildren, CaptureNotBeforeFrame150) {
    enter({.type = 0});
    g_pTennis->pCamera_->setSplit_screen();
    challenger();
    frames(149);
    EXPECT_FALSE(g_pTennis->pFade_->isCapture_screen());
    EXPECT_TRUE(g_pTennis->pCamera_->isSplit_screen());
}

TEST_F(FakeChildren, RequestDuringTheMastersContinueIsIgnored) {
    enter({.type = 0});
    sides().setContinue(0);
    ASSERT_TRUE(sides().isContinue(0));
    challenger();
    ASSERT_TRUE(sides().isReq_vs_game());
    frames(200);
    EXPECT_EQ(0, arcade().getInterruptCounter());
    EXPECT_EQ(3, top());
    EXPECT_EQ(nullptr, arcade().pChallenger_);
}

TEST_F(FakeChildren, RoundAdvancedForAPlayerWhoWonTheRound) {
    for (bool cleared : {false, true}) {
        SCOPED_TRACE(cleared);
        enter({.type = 0});
        pl(0).slPlayer = 0;
        m().setRound(2);
        if (cleared) pl(0).setRound_cleared();
        challenger();
        // The round as the hand-over leaves it, before the menu mode runs.
        frames(151);
        EXPECT_EQ(cleared ? 3 : 2, m().getRound());
        EXPECT_FALSE(pl(0).isRound_cleared());
        frames(1);
        EXPECT_EQ(2, top());
        sides().reset(0);
        sides().reset(1);
    }
}

TEST_F(FakeChildren, AnAnnouncementTheLoadingMadeIsPlayedAgainAtCounterOne) {
    enter({.type = 0});
    KScene::VkHandle* announcement = vk_util::entry(124);
    ASSERT_NE(nullptr, announcement);
    arcade().pChallenger_ = announcement;
    arcade().ucChallengerByLoad_ = 1;
    challenger();
    frames(1);
    // An announcement that exists is not made again.
    EXPECT_EQ(announcement, arcade().pChallenger_);
    EXPECT_FALSE(announcement->running);
    frames(1);
    EXPECT_TRUE(announcement->running);
    EXPECT_TRUE(g_pTennis->pSound_->isBgm_new_challenger());
    frames(149);
    EXPECT_EQ(0, arcade().ucChallengerByLoad_);
}

TEST_F(FakeChildren, MusicOfTheChallengerStartsOnceWithoutTheEffect) {
    enter({.type = 0});
    challenger();
    frames(1);
    ASSERT_TRUE(g_pTennis->pSound_->isBgm_new_challenger());
    EXPECT_NE(nullptr, arcade().pChallenger_);
    EXPECT_TRUE(arcade().pChallenger_->running);
}

// The screens after the pause (the statistics screen waits for cue 1) do
// not ask themselves: the parent asks again under every child.
TEST_F(FakeChildren, ARefusedCardWriteIsAskedAgainUnderEveryChild) {
    enter({.type = 0});
    cardManager& cards = *g_pTennis->pCardManager_;
    ASSERT_NE(0u, cards.set_card_cue(4));
    screen::CardWrite::request();
    ASSERT_TRUE(screen::CardWrite::isPending());
    int n = 0;
    while (screen::CardWrite::isPending() && n < 20) {
        frames(1);
        ++n;
    }
    EXPECT_EQ(2, n);
    EXPECT_TRUE(testsupport::finishCardCues());
    EXPECT_TRUE(cards.isFinishedCue(2));
}

// ---- the match by game type ----

TEST_F(FakeChildren, InitPreparesTheMatchByGameType) {
    // Versus: a random playable stage on the court.
    enter({.type = 1, .players = 2});
    EXPECT_EQ(m().getVs_stage(), g_pTennis->pField_->stage);
    setMode(1);
    // Doubles: the master's draw; the doubles play counted.
    const long before = pl(0).getDoubles_num();
    enter({.type = 2, .players = 4, .cards = true});
    EXPECT_EQ(before + 1, pl(0).getDoubles_num());
    EXPECT_EQ(m().getTournament_list(2, m().getRound()), g_pTennis->pField_->stage);
}

// ---- the parent the match-flow screens find ----

TEST_F(FakeChildren, ParentLookupByTopMode) {
    // The attract rows' managers are the scene screens' own (tested with
    // the attract scenes); this root's attract children are idle: none.
    mtrLoopManager challenge;
    auto* adv = static_cast<usrAdvLoop*>(g_pTennis->pLoop_[1]);
    auto* ch = static_cast<usrChLoop*>(g_pTennis->pLoop_[4]);
    struct Case {
        long top;
        long advdemo;
        bool managers;
        mtrLoopManager* manager;
        long offset;
    };
    enter({.type = 0});
    mtrLoopManager* arcadeManager = arcade().getManager();
    const Case cases[] = {
        {3, 1, true, arcadeManager, 0},  {1, 1, true, nullptr, -1}, {1, 3, true, nullptr, -1},
        {1, 0, false, nullptr, -1},      {4, 1, true, &challenge, 2}, {4, 1, false, nullptr, 2},
        {2, 1, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "top " << c.top << " advdemo " << c.advdemo);
        adv->slAdvdemo_ = c.advdemo;
        ch->pManager_ = c.managers ? &challenge : nullptr;
        if (c.top != 3) setMode(c.top);
        const screen::Parent p = screen::findParent();
        EXPECT_EQ(c.manager, p.manager);
        EXPECT_EQ(c.offset, p.offset);
        EXPECT_EQ(c.top == 1 && c.advdemo == 3, screen::isRankingScene());
    }
    adv->slAdvdemo_ = 1;
    ch->pManager_ = nullptr;
}

TEST_F(FakeChildren, HandOverIdsFollowTheParent) {
    ScreenLog none;
    mtrLoopManager challenge;
    std::vector<std::unique_ptr<FakeScreen>> screens;
    for (long id = 0; id < 16; ++id) {
        screens.push_back(std::make_unique<FakeScreen>(id, &none));
        challenge.set(screens.back().get(), id, nullptr);
    }
    auto* ch = static_cast<usrChLoop*>(g_pTennis->pLoop_[4]);
    ch->pManager_ = &challenge;
    setMode(4);
    screen::setMode(usrAcLoop::kPASS);
    challenge.exec();
    EXPECT_TRUE(challenge.checkMode(8));
    ch->pManager_ = nullptr;
    // Without a manager (the attract screens) nothing is asked.
    setMode(1);
    screen::setMode(usrAcLoop::kPASS);
}

TEST(ScreenPads, APortOutsideTheFourReadsNoPad) {
    testsupport::HeadlessTennis game;
    ASSERT_TRUE(game.start());
    for (long port : {0L, 1L, 2L, 3L}) EXPECT_EQ(g_pTennis->pPad_[port], screen::padOfPort(port)) << port;
    for (long port : {-1L, 4L, 5L, 127L, -128L}) EXPECT_EQ(nullptr, screen::padOfPort(port)) << port;
}

}  // namespace
