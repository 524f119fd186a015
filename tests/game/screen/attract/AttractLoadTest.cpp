// The attract scenes' load screens: who plays where in each scene, the
// exits during the load (a coin to the title, a start request to the menu
// with the OK sound), the logos animated out on the first loaded frame, the
// hand-over after 50 loaded frames and the introduction's effects prepared
// for the scene and released when the load is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/core/Credit.h"
#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/effect/VkUtil.h"
#include "game/match/Match.h"
#include "game/player/MotScript.h"
#include "game/player/Player.h"
#include "src/scene/Random.h"
#include "tests/game/screen/attract/AttractFixture.h"

namespace {

using attracttest::Attract;
using H = KScene::VkHandle;

long onCourt() {
    long n = 0;
    for (int s = 0; s < 4; ++s) n += g_pTennis->pPlayer_[s]->bEntry != 0 ? 1 : 0;
    return n;
}

TEST_F(Attract, DemoAndRankingAlternateSinglesAndDoublesEachByItsOwnCount) {
    auto& demo = child<usrAdvDemoplayLoadLoop>(4);
    auto& ranking = child<usrAdvRankingLoadLoop>(8);
    adv_->slRanking_count_ = 0;
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        demo.init();
        const long players = n % 2 == 0 ? 2 : 4;
        EXPECT_EQ(n + 1, adv_->slDemo_count_);
        EXPECT_EQ(players, g_pTennis->slPlayerNum_);
        EXPECT_EQ(players, onCourt());
        EXPECT_EQ(players == 4 ? 2 : 3, m().getRound());
        EXPECT_EQ(4, g_pTennis->getGameType());
        EXPECT_FALSE(demo.isCoinSeen());
        EXPECT_EQ(0, demo.getLoadedFrames());
    }
    // The ranking's own count, started at 0 whatever the demo's is.
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        ranking.init();
        EXPECT_EQ(n % 2, adv_->slRanking_doubles_);
        EXPECT_EQ(n % 2 == 0 ? 2 : 4, g_pTennis->slPlayerNum_);
        EXPECT_EQ(n + 1, adv_->slRanking_count_);
    }
    EXPECT_EQ(4, adv_->slDemo_count_);
}

TEST_F(Attract, DemoPlayersAreDistinctCharactersOnAttractStages) {
    auto& demo = child<usrAdvDemoplayLoadLoop>(4);
    std::set<int> stages;
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(seed);
        _sRandom::initRandMT(seed);
        demo.init();
        std::set<int32_t> characters;
        for (long s = 0; s < g_pTennis->slPlayerNum_; ++s) {
            const int32_t c = g_pTennis->pPlayer_[s]->slChara;
            EXPECT_GE(c, 0);
            EXPECT_LE(c, 11);
            characters.insert(c);
        }
        EXPECT_EQ(static_cast<size_t>(g_pTennis->slPlayerNum_), characters.size());
        const int stage = g_pTennis->pField_->stage;
        EXPECT_GE(stage, 0);
        EXPECT_LE(stage, 6);
        stages.insert(stage);
    }
    // The generator favours the stages not drawn lately: all seven come.
    EXPECT_EQ(7u, stages.size());
}

TEST_F(Attract, HowToPlayAndIntroductionTakeTheirVariantsPlayersAndStages) {
    auto& howto = child<usrAdvHowtoplayLoadLoop>(6);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        howto.init();
        EXPECT_EQ(n % 2, adv_->slHowtoplay_variant_);
        EXPECT_EQ(mot_script::l_apScript[3 + n % 2], g_pTennis->pMotScript_->pScript);
        EXPECT_EQ(2, onCourt());
        EXPECT_EQ(0, g_pTennis->pPlayer_[0]->slChara);
        EXPECT_EQ(1, g_pTennis->pPlayer_[1]->slChara);
        EXPECT_EQ(2, g_pTennis->pField_->stage);
        EXPECT_EQ(3, m().getRound());
    }
    auto& intro = child<usrAdvPlayerintroLoadLoop>(10);
    const long characters[3][4] = {{2, 3, 10, 7}, {4, 8, 11, 0}, {6, 5, 9, 1}};
    const int stage[3] = {4, 6, 0};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        intro.init();
        const int v = n % 3;
        EXPECT_EQ(v, adv_->slIntro_variant_);
        EXPECT_EQ(mot_script::l_apScript[v], g_pTennis->pMotScript_->pScript);
        EXPECT_EQ(4, onCourt());
        for (int s = 0; s < 4; ++s) EXPECT_EQ(characters[v][s], g_pTennis->pPlayer_[s]->slChara) << s;
        EXPECT_EQ(stage[v], g_pTennis->pField_->stage);
        EXPECT_EQ(3, m().getRound());
        EXPECT_FALSE(intro.isPrepared());
    }
}

// ---- the exits during the load ----

TEST_F(Attract, ACoinDuringAnyLoadReturnsToTheTitle) {
    for (long id : {4L, 6L, 8L, 10L}) {
        SCOPED_TRACE(id);
        enterChild(id);
        markTitle();
        ASSERT_STREQ(nullptr, game_.control("coin 1"));
        const int n = whileIn(id, 5);
        EXPECT_LE(n, 3);
        EXPECT_EQ(2, active());
        EXPECT_TRUE(titleRefreshed());
        EXPECT_EQ(1, top());
        // The scripted scenes' script stops with the load.
        if (id == 6 || id == 10) {
            EXPECT_FALSE(g_pTennis->pMotScript_->isSelected());
        }
        frames(200);
    }
}

TEST_F(Attract, AStartRequestDuringTheLoadGoesToTheMenuWithTheOkSound) {
    for (long id : {4L, 6L, 8L, 10L}) {
        SCOPED_TRACE(id);
        sides().reset(0);
        setMode(1);
        enterChild(id);
        mark();
        sides().reqStart_game(0);
        frames(1);
        EXPECT_FALSE(sides().isReq_start_game());
        EXPECT_EQ((std::vector<int32_t>{5}), cuesOf(9));
        frames(1);
        EXPECT_EQ(2, top());
        if (id == 6 || id == 10) {
            EXPECT_FALSE(g_pTennis->pMotScript_->isSelected());
        }
    }
}

// ---- the loaded frames ----

TEST_F(Attract, LoadedFramesAnimateTheLogosOutAndHandOverAfterFifty) {
    struct Case {
        long id;
        long scene;
        bool capture;
        long country;
    };
    const Case cases[] = {{4, 5, true, 0}, {8, 9, true, 1}, {6, 7, false, 0}, {10, 11, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        tennis::slCountry_ = c.country;
        for (long which = 0; which < usrAdvLoop::kLOGOS; ++which) adv_->pLogo_[which] = vk_util::entry(18);
        enterChild(c.id);
        stageLoaded();
        auto& load = child<usrAdvLoadLoop>(c.id);
        for (int n = 0; n < 600 && load.getLoadedFrames() == 0; ++n) frames(1);
        ASSERT_EQ(1, load.getLoadedFrames());
                const auto title = effecttest::calls(adv_->pLogo_[usrAdvLoop::kLOGO_TITLE], H::kSetCurrentMomentumId);
        const auto logo = effecttest::calls(adv_->pLogo_[usrAdvLoop::kLOGO_TITLELOGO], H::kSetCurrentMomentumId);
        const auto rating = effecttest::calls(adv_->pLogo_[usrAdvLoop::kLOGO_RATING], H::kSetCurrentMomentumId);
        if (c.country == 2) {
            EXPECT_EQ((std::vector<std::vector<int>>{{-1, -1, 1}}), rating);
            EXPECT_TRUE(title.empty());
        } else {
            EXPECT_EQ((std::vector<std::vector<int>>{{0, -1, 1}}), title);
            EXPECT_EQ(title, logo);
            EXPECT_TRUE(rating.empty());
        }
        // Loaded frames 2 to 50 stay, the 51st asks for the scene.
        frames(49);
        EXPECT_EQ(c.id, active());
        EXPECT_EQ(50, load.getLoadedFrames());
        // Only the first loaded frame moves the logos (the scene's refresh
        // of the title credit then destroys them).
        EXPECT_EQ(title, effecttest::calls(adv_->pLogo_[usrAdvLoop::kLOGO_TITLE], H::kSetCurrentMomentumId));
        EXPECT_FALSE(g_pTennis->pFade_->isCapture_screen());
        frames(1);
        EXPECT_EQ(c.capture, g_pTennis->pFade_->isCapture_screen());
        EXPECT_EQ(c.id, active());
        if (c.id == 10) {
            EXPECT_TRUE(child<usrAdvPlayerintroLoadLoop>(10).isPrepared());
            EXPECT_NE(nullptr, child<usrAdvPlayerintroLoop>(11).getHandle(usrAdvPlayerintroLoop::kSOLO));
        }
        frames(1);
        EXPECT_EQ(c.scene, active());
        manager().setMode(0);
        frames(2);
        g_pTennis->pFade_->stopCapture_screen();
        vk_util::destroy(usrAdvLoop::kLOGOS, adv_->pLogo_);
    }
}

TEST_F(Attract, LeavingTheIntroductionLoadReleasesThePreparedEffects) {
    for (bool start : {false, true}) {
        SCOPED_TRACE(start);
        sides().reset(0);
        auto& load = child<usrAdvPlayerintroLoadLoop>(10);
        auto& intro = child<usrAdvPlayerintroLoop>(11);
        adv_->slAdvdemo_ = 4;
        load.init();
        stageLoaded();
        // Stepped here, so that the hand-over asked for on the 51st loaded
        // frame is not carried out and the load sees the next frame.
        for (int n = 0; n < 600 && !load.isPrepared(); ++n) load.exec();
        ASSERT_TRUE(load.isPrepared());
        ASSERT_EQ(usrAdvPlayerintroLoadLoop::kPREPARE, load.getLoadedFrames());
        for (int i = 0; i < usrAdvPlayerintroLoop::kEFFECTS; ++i) ASSERT_NE(nullptr, intro.getHandle(i)) << i;
        // The hand-over asked for gives way to a screen that does nothing.
        manager().setMode(12);
        markTitle();
        if (start) {
            sides().reqStart_game(0);
        } else {
            ASSERT_STREQ(nullptr, game_.control("coin 1"));
            for (int n = 0; n < 5 && g_pTennis->pCredit_->getSound() == 0; ++n) frames(1);
            ASSERT_NE(0, g_pTennis->pCredit_->getSound());
        }
        load.exec();
        for (int i = 0; i < usrAdvPlayerintroLoop::kEFFECTS; ++i) EXPECT_EQ(nullptr, intro.getHandle(i)) << i;
        EXPECT_FALSE(load.isPrepared());
        EXPECT_FALSE(g_pTennis->pMotScript_->isSelected());
        // The intro's finish on a screen never entered is safe again.
        intro.finish();
        if (!start) {
            EXPECT_TRUE(titleRefreshed());
            manager().exec();
            EXPECT_EQ(2, active());
        } else {
            EXPECT_FALSE(titleRefreshed());
            frames(1);
            EXPECT_EQ(2, top());
            setMode(1);
        }
        frames(200);
    }
}

}  // namespace
