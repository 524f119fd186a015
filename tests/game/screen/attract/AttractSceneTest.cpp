// The attract scene screens: the demo match and the ranking board with the
// match-flow screens inside their own manager, their length, the board's
// pages, how to play with its captions and sounds, the player introduction's
// timeline in both screen modes, and the finish of screens never entered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/effect/VkUtil.h"
#include "game/match/Game.h"
#include "game/player/MotScript.h"
#include "game/player/Player.h"
#include "game/screen/arcade/AcStartLoops.h"
#include "sceneframe/VkManager.h"
#include "tests/game/screen/attract/AttractFixture.h"

namespace {

using attracttest::Attract;
using H = KScene::VkHandle;
using Rows = std::vector<std::vector<int>>;

// The frame of the n-th switch of a manager to an id; -1 none.
long switchedAt(const testsupport::SwitchTrace& trace, const std::string& path, long id, int nth = 1) {
    for (const auto& s : trace.switches())
        if (s.path == path && s.to == id && --nth == 0) return s.frame;
    return -1;
}

class Scenes : public Attract {
protected:
    // Two computer players on court, the match set up as the load leaves it.
    void computerMatch(long players) {
        g_pTennis->slGameType_ = 4;
        g_pTennis->slPlayerNum_ = players;
        for (long s = 0; s < 4; ++s) {
            pl(s).bEntry = s < players ? 1 : 0;
            pl(s).slPlayer = 4;
        }
        g_pTennis->pGameLoad_->init();
    }
    // The animation entries of the introduction's camera resets.
    std::vector<long> introCameras() const {
        std::vector<long> out;
        for (const auto& r : camera_->resets)
            if (r.mode == camera::kMODE_PLAYERINTRO) out.push_back(r.entry);
        return out;
    }
    // A stream's calls after the first `from`.
    static std::vector<std::string> since(int stream, size_t from) {
        const auto all = streamCalls(stream);
        return from < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(from), all.end())
                                 : std::vector<std::string>{};
    }
};

// ---- demo match and ranking board ----

TEST_F(Scenes, DemoAndRankingRunTheMatchInTheirOwnManagerUntilTheirLength) {
    struct Case {
        long id;
        long frames;
        long afterGameinit;
    };
    for (const Case c : {Case{5, 3600, 1}, Case{9, 2916, 2}}) {
        SCOPED_TRACE(c.id);
        computerMatch(2);
        trace_.clear();
        enterChild(c.id);
        auto& scene = child<usrAdvMatchSceneLoop>(c.id);
        ASSERT_NE(nullptr, scene.getManager());
        // Gameinit, entrance, start, rally, judge, pass, replay, win-lose.
        EXPECT_NE(nullptr, dynamic_cast<usrAcGameinitLoop*>(scene.getChild(0)));
        EXPECT_NE(nullptr, dynamic_cast<usrAcEntranceLoop*>(scene.getChild(1)));
        EXPECT_NE(nullptr, dynamic_cast<usrAcStartLoop*>(scene.getChild(2)));
        EXPECT_EQ(nullptr, scene.getChild(8));
        whileIn(c.id, 4000);
        EXPECT_EQ(0, active());
        const std::string path = "/1/" + std::to_string(c.id);
        EXPECT_EQ(c.frames + 1, switchedAt(trace_, "/1", 0) - switchedAt(trace_, "/1", c.id));
        // The match's screens switched only inside the scene's manager, from
        // the set-up to the entrance (demo) or straight to the point (ranking).
        const std::vector<long> inside = trace_.to(path);
        ASSERT_GE(inside.size(), 3u);
        EXPECT_EQ(0, inside[0]);
        EXPECT_EQ(c.afterGameinit, inside[1]);
        for (long id : inside) {
            EXPECT_GE(id, 0);
            EXPECT_LE(id, 7);
        }
        EXPECT_EQ((std::vector<long>{c.id, 0}), trace_.to("/1"));
        EXPECT_EQ(nullptr, scene.getManager());
        EXPECT_EQ(nullptr, adv_->getSceneManager());
    }
}

TEST_F(Scenes, ACoinOrAStartRequestEndsTheMatchScene) {
    for (long id : {5L, 9L}) {
        for (bool start : {false, true}) {
            SCOPED_TRACE(::testing::Message() << id << " start " << start);
            sides().reset(0);
            setMode(1);
            computerMatch(2);
            enterChild(id);
            frames(100);
            g_pTennis->pFade_->setCapture_screen();
            mark();
            if (start)
                sides().reqStart_game(0);
            else
                ASSERT_STREQ(nullptr, game_.control("coin 1"));
            whileIn(id, 5);
            if (start) {
                EXPECT_EQ(2, top());
                // The start sound once; the menu mode's screens play their
                // own after it.
                const std::vector<int32_t> cues = cuesOf(9);
                ASSERT_FALSE(cues.empty());
                EXPECT_EQ(2, cues.front());
                EXPECT_EQ(1, std::count(cues.begin(), cues.end(), 2));
            } else {
                EXPECT_EQ(2, active());
            }
            // The ranking's exits also stop the still.
            if (id == 9) {
                EXPECT_FALSE(g_pTennis->pFade_->isCapture_screen());
            }
            g_pTennis->pFade_->stopCapture_screen();
            frames(200);
        }
    }
}

TEST_F(Scenes, TheBossLevelCaptionPlaysWhileShownAndIsHiddenAfter) {
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        // Shown with both card readers switched off.
        g_pTennis->pBackup_->setCard_rw_1p_use(shown ? -1 : 0);
        g_pTennis->pBackup_->setCard_rw_2p_use(shown ? -1 : 0);
        ASSERT_EQ(shown, adv_->isShowBossLv());
        vk_util::destroy(adv_->pBossLv_);
        adv_->pBossLv_ = vk_util::entry(126);
        ASSERT_NE(nullptr, adv_->pBossLv_);
        computerMatch(2);
        enterChild(5);
        EXPECT_EQ(shown, adv_->pBossLv_->running);
        // The caption made again over the test's effect manager.
        g_pTennis->pVkCardInfo_->init();
        H* wipe = g_pTennis->pVkCardInfo_->getHandle(vk_card_info::kWIPE);
        ASSERT_NE(nullptr, wipe);
        wipe->play();
        manager().setMode(0);
        frames(1);
        EXPECT_FALSE(adv_->pBossLv_->running);
        EXPECT_FALSE(adv_->pBossLv_->visible);
        // The demo also stops the credit caption's wipe.
        EXPECT_FALSE(wipe->running);
        EXPECT_FALSE(wipe->visible);
        vk_util::destroy(adv_->pBossLv_);
    }
    g_pTennis->pBackup_->setCard_rw_1p_use(0);
    g_pTennis->pBackup_->setCard_rw_2p_use(0);
}

class Board : public Scenes {
protected:
    attracttest::Ranking& ranking() { return child<attracttest::Ranking>(9); }
    // Steps the scene until its frame counter reaches frame (that frame's
    // exec not yet run).
    void to(long frame) {
        while (active() == 9 && ranking().getFrame() < frame) frames(1);
    }
    void enter(long doubles) {
        adv_->slRanking_doubles_ = doubles;
        computerMatch(doubles != 0 ? 4 : 2);
        enterChild(9);
        ASSERT_NE(nullptr, ranking().getBoard());
    }
    H* board() { return ranking().getBoard(); }
};

TEST_F(Board, SinglesPagesComeFromSixteenToOneAndTheFirstComesInWithoutRestart) {
    // A first place with a name of 32 characters.
    const std::string longName(32, 'N');
    settings().setTournament_singles(0xFFFFFF, 7, longName.c_str());
    enter(0);
    to(300);
    EXPECT_TRUE(effecttest::calls(board(), H::kFinishBranch).empty());
    frames(1);
    EXPECT_EQ((Rows{{30, 0, 0}, {31, 0, 0}, {40, 0, 0}, {41, 0, 0}}), effecttest::calls(board(), H::kFinishBranch));
    EXPECT_TRUE(board()->running);
    // Places 16 to 20: names, page model 3, rows in.
    for (long k = 0; k < 5; ++k) {
        char name[32] = {};
        uint8_t character = 0;
        settings().getTournament_singles(static_cast<uint32_t>(15 + k), &character, name);
        EXPECT_STREQ(name, ranking().getName(k)) << k;
        const auto models = effecttest::calls(board(), H::kChangeCurrentModel);
        EXPECT_TRUE(effecttest::has(models, {static_cast<int>(k + 1), 0, character})) << k;
        EXPECT_TRUE(effecttest::has(models, {static_cast<int>(k + 1), 1, 3})) << k;
        EXPECT_TRUE(effecttest::has(effecttest::calls(board(), H::kSetCurrentMomentumId), {static_cast<int>(k + 11), -1, 0}));
    }
    // The following pages restart their rows; the page models run 3, 2, 1, 0.
    to(2887);
    std::vector<int> pages;
    for (const auto& row : effecttest::calls(board(), H::kChangeCurrentModel))
        if (row[0] == 1 && row[1] == 1) pages.push_back(row[2]);
    EXPECT_EQ((std::vector<int>{3, 2, 1, 0}), pages);
    long restarts = 0;
    for (const auto& row : effecttest::calls(board(), H::kStartBranch)) restarts += row[0] == 1 ? 1 : 0;
    EXPECT_EQ(3, restarts);
    // Four times out: rows 11 to 15 run list 1; the board's branch 10 at last.
    long out = 0;
    for (const auto& row : effecttest::calls(board(), H::kSetCurrentMomentumId)) out += row[0] == 13 && row[2] == 1 ? 1 : 0;
    EXPECT_EQ(4, out);
    EXPECT_TRUE(effecttest::has(effecttest::calls(board(), H::kSetCurrentMomentumId), {10, -1, 1}));
    // The first place: its name cut to 31 characters by the terminator.
    EXPECT_EQ(31u, std::strlen(ranking().getName(0)));
    EXPECT_EQ(longName.substr(0, 31), ranking().getName(0));
}

TEST_F(Board, DoublesShowsTwoNamesAndBothCharactersOnTrunkOne) {
    enter(1);
    EXPECT_TRUE(ranking().isDoubles());
    to(955);
    // Places 11 to 15 (the second page): both branches restarted.
    for (long k = 0; k < 5; ++k) {
        char names[2][32] = {};
        uint8_t character[2] = {};
        settings().getTournament_doubles(static_cast<uint32_t>(10 + k), &character[0], &character[1], names[0],
                                         names[1]);
        EXPECT_STREQ(names[0], ranking().getName(2 * k));
        EXPECT_STREQ(names[1], ranking().getName(2 * k + 1));
        const auto models = effecttest::calls(board(), H::kChangeCurrentModel);
        EXPECT_TRUE(effecttest::has(models, {static_cast<int>(k + 11), 0, character[0]}));
        EXPECT_TRUE(effecttest::has(models, {static_cast<int>(k + 11), 1, character[1]}));
        EXPECT_TRUE(effecttest::has(models, {static_cast<int>(k + 1), 1, 2}));
    }
    long restarted = 0;
    for (const auto& row : effecttest::calls(board(), H::kStartBranch)) restarted += row[0] == 1 || row[0] == 11 ? 1 : 0;
    EXPECT_EQ(2, restarted);
    // Taking the rows out moves branches 1 to 5 in doubles.
    long out = 0;
    for (const auto& row : effecttest::calls(board(), H::kSetCurrentMomentumId)) out += row[0] == 3 && row[2] == 1 ? 1 : 0;
    EXPECT_EQ(1, out);
}

// ---- how to play ----

TEST_F(Scenes, HowToPlayPlaysItsSetAndItsSoundsAndEndsOnTheMakerLogo) {
    struct Case {
        long variant;
        long country;
        long frames;
        std::vector<int32_t> cues;
    };
    const Case cases[] = {
        {0, 0, 2160, {0, 2, 3, 1, 0, 2, 3, 1, 0, 2, 3, 1}},
        {1, 1, 1682, {0, 2, 6, 3, 7, 1, 0, 4, 6, 7, 2, 5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        tennis::slCountry_ = c.country;
        adv_->slHowtoplay_variant_ = static_cast<int32_t>(c.variant);
        g_pTennis->pMotScript_->set(3 + c.variant);
        computerMatch(2);
        trace_.clear();
        mark();
        camera_->resets.clear();
        enterChild(7);
        auto& howto = child<usrAdvHowtoplayLoop>(7);
        for (int i = 0; i < 6; ++i) {
            ASSERT_NE(nullptr, howto.getHandle(i));
            EXPECT_EQ((i >= 3) == (c.variant == 1), howto.getHandle(i)->running) << i;
        }
        // Abroad the set's captions take their translated list.
        const Rows translated = effecttest::calls(howto.getHandle(3 * static_cast<int>(c.variant) + 1), H::kSetCurrentMomentumId);
        EXPECT_EQ(c.country != 0, effecttest::has(translated, {1, -1, 1}));
        ASSERT_FALSE(camera_->resets.empty());
        EXPECT_EQ(camera::kMODE_HOWTOPLAY, camera_->resets.back().mode);
        EXPECT_TRUE(g_pTennis->pMotScript_->isSelected());
        whileIn(7, 3000);
        EXPECT_EQ(0, active());
        EXPECT_EQ(c.frames, switchedAt(trace_, "/1", 0) - switchedAt(trace_, "/1", 7));
        EXPECT_EQ(c.cues, cuesOf(13));
        EXPECT_FALSE(g_pTennis->pMotScript_->isSelected());
        for (int i = 0; i < 6; ++i) EXPECT_EQ(nullptr, howto.getHandle(i));
    }
}

// ---- player introduction ----

TEST_F(Scenes, IntroductionHitsEveryEventOnceInBothScreenModes) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        tennis::bWide_ = wide;
        adv_->slIntro_variant_ = 0;
        adv_->resetNonstop_bgm();
        computerMatch(4);
        auto& intro = child<usrAdvPlayerintroLoop>(11);
        intro.initVelkoraSettings();
        H* solo = intro.getHandle(usrAdvPlayerintroLoop::kSOLO);
        H* group = intro.getHandle(usrAdvPlayerintroLoop::kGROUP);
        ASSERT_NE(nullptr, solo);
        EXPECT_TRUE(intro.getHandle(usrAdvPlayerintroLoop::kTURN_OPEN)->running);
        EXPECT_EQ(wide ? 2.0f : 1.0f, intro.getHandle(usrAdvPlayerintroLoop::kTURN_OPEN)->step);
        size_t before[3];
        for (int i = 0; i < 3; ++i) before[i] = streamCalls(i).size();
        camera_->resets.clear();
        trace_.clear();
        g_pTennis->pField_->bHidden_ = false;
        enterChild(11);
        EXPECT_EQ(0, intro.getSlot());
        // The group picture on an empty court.
        while (active() == 11 && intro.getFrame() <= 1084) frames(1);
        EXPECT_TRUE(group->running);
        EXPECT_EQ(wide ? 2.0f : 1.0f, group->step);
        EXPECT_TRUE(g_pTennis->pField_->bHidden_);
        EXPECT_EQ(3, intro.getSlot());
        whileIn(11, 2000);
        EXPECT_EQ(0, active());
        // The scene's steps: by two up to 1084 in the wide mode, then by one.
        EXPECT_EQ(wide ? 923 : 1465, switchedAt(trace_, "/1", 0) - switchedAt(trace_, "/1", 11));
        EXPECT_TRUE(adv_->isNonstop_bgm());
        // The first player's camera, then three cuts, each once.
        EXPECT_EQ((std::vector<long>{195, 196, 197, 198}), introCameras());
        // Four name plates, one a slot.
        EXPECT_EQ((Rows{{30, 0, 0}, {30, 0, 0}, {30, 0, 0}, {30, 0, 0}}),
                  [&] {
                      Rows r;
                      for (const auto& row : effecttest::calls(solo, H::kFinishBranch))
                          if (row[0] == 30) r.push_back(row);
                      return r;
                  }());
        EXPECT_EQ((Rows{{11, -1, 0}, {11, -1, 1}, {11, -1, 2}, {11, -1, 3}}), effecttest::calls(solo, H::kChangeCurrentModel));
        // Voices: slot 1 on stream 1, the others and the closing voice on 2.
        auto count = [](const std::vector<std::string>& v, const std::string& s) {
            return std::count(v.begin(), v.end(), s);
        };
        const auto one = since(1, before[1]);
        const auto two = since(2, before[2]);
        EXPECT_EQ(1, count(one, loaded(78)));
        for (long track : {76L, 77L, 79L, 90L}) EXPECT_EQ(1, count(two, loaded(track))) << track;
        EXPECT_EQ(0, count(two, loaded(78)));
        // The swish: once by the scene child, three times by the timeline.
        EXPECT_EQ(4, count(two, loaded(87)));
        EXPECT_EQ(1, count(since(0, before[0]), loaded(85)));
        // Leaving frees the effects, shows the court again and, in the wide
        // mode, puts the camera animation's speed back.
        EXPECT_FALSE(g_pTennis->pField_->bHidden_);
        EXPECT_EQ(1.0f, g_pTennis->pCamera_->fVreel_speed);
        EXPECT_EQ(nullptr, intro.getHandle(usrAdvPlayerintroLoop::kSOLO));
        g_pTennis->pField_->bHidden_ = false;
    }
}

TEST_F(Scenes, IntroductionCyclesItsSlotsByVariant) {
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        adv_->slIntro_variant_ = v;
        computerMatch(4);
        camera_->resets.clear();
        enterChild(11);
        EXPECT_EQ(4 * v, child<usrAdvPlayerintroLoop>(11).getSlot());
        ASSERT_FALSE(introCameras().empty());
        EXPECT_EQ(195 + 4 * v, introCameras().front());
        manager().setMode(0);
        frames(1);
    }
}

// ---- screens never entered ----

TEST_F(Scenes, FinishingScreensNeverEnteredIsSafe) {
    computerMatch(2);
    for (int n = 0; n < 2; ++n) {
        g_pTennis->pGame_->finish();
        g_pTennis->pGameLoad_->finish();
    }
    usrAdvPlayerintroLoop intro;
    intro.finish();
    intro.initVelkoraSettings();
    intro.finish();
    intro.finish();
    EXPECT_EQ(nullptr, intro.getHandle(0));
    usrAdvDemoplayLoop demo;
    demo.finish();
    usrAdvRankingLoop ranking;
    ranking.finish();
    usrAdvHowtoplayLoop howto;
    howto.finish();
    // A scene that ran and finished is not finished again by its deletion.
    auto* scene = new usrAdvDemoplayLoop();
    scene->init();
    scene->finish();
    EXPECT_EQ(nullptr, scene->getManager());
    delete scene;
}

}  // namespace
