// The option mode's parent and pages on the headless root: the "[OPTION]"
// menu, the sound test, the crowd and effect viewers and the pages still to
// come, driven by player 1's switches on the emulated panel and read from
// the overlay's lines and the kit's sound record.
#include <gtest/gtest.h>

#include <string>

#include "game/core/Vs.h"
#include "game/effect/StartupFileList.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/screen/option/AudienceTestLoop.h"
#include "game/screen/option/OpMainLoop.h"
#include "game/screen/option/SoundSettingLoop.h"
#include "game/screen/option/VkTestLoop.h"
#include "game/sound/CriAu.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"
#include "src/scene/Camera.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/game/screen/option/OptionFixture.h"

namespace {

using optiontest::Call;
using optiontest::onPage;
using optiontest::option;
using optiontest::page;

class OptionMenu : public optiontest::OnRoot {};

TEST_F(OptionMenu, EnteringBuildsEightChildrenAndShowsTheMenu) {
    for (long id = 0; id < usrOptionLoop::kCHILDREN; ++id) EXPECT_NE(option()->getChild(id), nullptr) << id;
    EXPECT_EQ(option()->getChild(8), nullptr);
    EXPECT_TRUE(shows("35 15 7 [OPTION]"));
    const char* items[] = {"SOUND_SETTING", "CARD_TEST", "CARD_EDIT", "AUDIENCE_TEST",
                           "VK_TEST",       "PLAYER_MODEL_TEST", "TESTMODE", "EXIT"};
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(shows("40 " + std::to_string(17 + i) + " 7 " + items[i])) << items[i];
    EXPECT_TRUE(shows("38 17 7 >>"));
    // The operator menu's music on stream 0.
    const emu::kit::StreamPlayer s = stream(0);
    EXPECT_EQ(s.file, g_strBgm_name[30]);
    EXPECT_FALSE(s.paused);
}

TEST_F(OptionMenu, TheCursorWrapsOverTheEightLines) {
    mark();
    tap("UP");
    EXPECT_EQ(page<usrOpMainLoop>(0)->getCursor(), 7);
    EXPECT_TRUE(shows("38 24 7 >>"));
    tap("DOWN");
    EXPECT_EQ(page<usrOpMainLoop>(0)->getCursor(), 0);
    tap("DOWN");
    EXPECT_EQ(page<usrOpMainLoop>(0)->getCursor(), 1);
    EXPECT_EQ(playsOf(9, 4), 3) << "the cursor sound on every move";
}

// The first test that matches wins on the menu: a move with a push moves.
TEST_F(OptionMenu, AMoveWithAPushOnlyMoves) {
    tap(std::vector<std::string>{"DOWN", "PUSH1"});
    EXPECT_EQ(page<usrOpMainLoop>(0)->getCursor(), 1);
    EXPECT_FALSE(page<usrOpMainLoop>(0)->isDecided());
}

// The cursor blinks with bit 8 of its counter before the decision, with bit
// 4 after it; input is ignored from the push on; top mode 2 is requested in
// the 31st frame after the push and runs in the next.
TEST_F(OptionMenu, ExitActsOnTheThirtyFirstFrameAfterThePush) {
    tap("UP");
    usrOpMainLoop* menu = page<usrOpMainLoop>(0);
    ASSERT_EQ(menu->getCursor(), 7);
    // Before the decision: shown for 8 frames, hidden for 8.
    int shown = 0;
    for (int f = 0; f < 16; ++f) {
        game_.frame();
        shown += shows("38 24 7 >>") ? 1 : 0;
    }
    EXPECT_EQ(shown, 8);

    mark();
    ASSERT_EQ(game_.control("press 1 PUSH1"), nullptr);
    for (int i = 0; i < 8 && !menu->isDecided(); ++i) game_.frame();
    ASSERT_TRUE(menu->isDecided());
    EXPECT_EQ(playsOf(9, 5), 1);
    EXPECT_TRUE(shows("38 24 7 >>"));
    ASSERT_EQ(game_.control("release 1 PUSH1"), nullptr);
    // Frames 1 to 30 after the push: blinking every 4 frames, a move ignored.
    ASSERT_EQ(game_.control("press 1 DOWN"), nullptr);
    for (int k = 1; k <= 30; ++k) {
        game_.frame();
        EXPECT_EQ(shows("38 24 7 >>"), (k & 4) == 0) << k;
        EXPECT_TRUE(g_pTennis->pLoopManager_->checkMode(7)) << k;
    }
    EXPECT_EQ(menu->getCursor(), 7);
    // Frame 31 requests the menu mode, which runs from frame 32.
    game_.frame();
    EXPECT_TRUE(g_pTennis->pLoopManager_->checkMode(7));
    game_.frame();
    EXPECT_TRUE(g_pTennis->pLoopManager_->checkMode(2));
    // Leaving deletes the children.
    EXPECT_EQ(option()->getChild(0), nullptr);
    EXPECT_EQ(option()->getManager(), nullptr);
}

// The push that comes in the page's first frame does not count.
TEST_F(OptionMenu, APushInTheFirstFrameIsIgnored) {
    g_pTennis->pLoopManager_->setMode(2);
    game_.frame();
    ASSERT_EQ(game_.control("press 1 PUSH1"), nullptr);
    int arrived = -1;
    for (int f = 0; f < 8 && arrived < 0; ++f) {
        game_.frame();
        if (g_pTennis->pPad_[0]->getTrigger() & 0x400) arrived = f;
    }
    ASSERT_GE(arrived, 0);
    // Enter the mode so that its first frame is the one with the trigger.
    ASSERT_EQ(game_.control("release 1 PUSH1"), nullptr);
    game_.frames(6);
    ASSERT_EQ(game_.control("press 1 PUSH1"), nullptr);
    game_.frames(arrived);
    optiontest::enterOptionMode(game_);
    ASSERT_NE(g_pTennis->pPad_[0]->getTrigger() & 0x400, 0u);
    ASSERT_EQ(page<usrOpMainLoop>(0)->getFrames(), 1);
    EXPECT_FALSE(page<usrOpMainLoop>(0)->isDecided());
}

// Lines 0 to 5 set game type 0 and open child line + 1; TESTMODE opens
// child 7 and keeps the game type. Each case enters the mode afresh.
TEST_F(OptionMenu, EachLineOpensItsPage) {
    for (int line = 0; line <= 6; ++line) {
        g_pTennis->pLoopManager_->setMode(2);
        game_.frame();
        g_pTennis->slGameType_ = 3;
        optiontest::enterOptionMode(game_);
        open(line);
        EXPECT_EQ(g_pTennis->getGameType(), line == 6 ? 3 : 0) << line;
    }
}

// Without a reader the card pages wait in STANDBY and say so; EXIT leaves.
TEST_F(OptionMenu, TheCardPagesWithoutAReaderShowSystemZeroAndLeaveByAPush) {
    const struct {
        int line;
        long id;
        const char* title;
        const char* exit;
        const char* state;
    } cases[] = {
        {1, 2, "[ CLEAN CARD DATA : ONLY PORT0 ]", "25 18 7 EXIT", "0 4 4 kEXEC_STANDBY"},
        {2, 3, "[ EDIT CARD DATA : ONLY PORT0 ]", "2 18 7 EXIT", "0 4 4 kCARD_EDIT_EXEC_STANDBY"},
    };
    for (const auto& c : cases) {
        open(c.line);
        game_.frame();
        EXPECT_TRUE(shows(std::string("20 3 7 ") + c.title)) << c.id;
        EXPECT_TRUE(shows(c.exit)) << c.id;
        EXPECT_TRUE(shows(c.state)) << c.id;
        EXPECT_TRUE(shows("0 6 2 SYSTEM is 0")) << c.id;
        EXPECT_TRUE(shows("0 8 7 SIZE OF WRITTEN BYTE : 0")) << c.id;
        tap("PUSH1");
        EXPECT_TRUE(untilPage(0)) << c.id;
        // The menu is made anew: its cursor back on line 0.
        EXPECT_EQ(page<usrOpMainLoop>(0)->getCursor(), 0);
    }
    // The OK sound of the menu's two choices only: the pages are silent.
    EXPECT_EQ(playsOf(9, 5), 2);
}

// The pages read the game master's pad.
TEST_F(OptionMenu, ThePagesReadTheGameMastersPad) {
    // Side 1 starts the game.
    g_pTennis->pVs_->reqStart_game(1);
    g_pTennis->pVs_->setStart_game();
    ASSERT_EQ(g_pTennis->pVs_->getGame_master(), 1);
    tap("DOWN", 1);
    EXPECT_EQ(page<usrOpMainLoop>(0)->getCursor(), 0);
    tap("DOWN", 2);
    EXPECT_EQ(page<usrOpMainLoop>(0)->getCursor(), 1);
}

// ---- the sound test ----

class SoundTest : public optiontest::OnRoot {
protected:
    void SetUp() override {
        OnRoot::SetUp();
        if (HasFatalFailure()) return;
        usrSoundSettingLoop::slBgm_no_ = 0;
        usrSoundSettingLoop::slCues_no_ = 0;
        usrSoundSettingLoop::slSe_no_ = 0;
        open(0);
        ASSERT_NE(test(), nullptr);
    }
    static usrSoundSettingLoop* test() { return page<usrSoundSettingLoop>(1); }
    void toLine(int line) {
        while (test()->getCursor() != line) tap("DOWN");
    }
};

TEST_F(SoundTest, ThePageShowsItsSevenLines) {
    g_pTennis->pSound_->seVolume = 7;
    usrSoundSettingLoop::slCues_no_ = 5;
    usrSoundSettingLoop::slSe_no_ = 3;
    usrSoundSettingLoop::slBgm_no_ = 12;
    game_.frame();
    EXPECT_TRUE(shows("20 5 7 [SOUND SETTING]"));
    EXPECT_TRUE(shows(std::string("25 10 7 BGM NO :") + g_strBgm_name[12]));
    EXPECT_TRUE(shows("25 11 7 CUES NO:Voice_Score"));
    EXPECT_TRUE(shows(std::string("25 12 7 SE NO  :") + g_strSe_name[5][3]));
    EXPECT_TRUE(shows("25 13 7 BGM VOL     : 25"));
    EXPECT_TRUE(shows("25 14 7 BGM GAME VOL: 25"));
    EXPECT_TRUE(shows("25 15 7 SE VOL      :  7"));
    EXPECT_TRUE(shows("25 16 7 EXIT"));
    // The test music.
    EXPECT_EQ(stream(0).file, g_strBgm_name[29]);
}

TEST_F(SoundTest, TheSheetTableMatchesTheCueNames) {
    const int counts[14] = {21, 31, 48, 21, 22, 141, 29, 31, 35, 35, 36, 10, 12, 9};
    for (int s = 0; s < 14; ++s) EXPECT_EQ(usrSoundSettingLoop::cueCount(s), counts[s]) << s;
    EXPECT_EQ(usrSoundSettingLoop::cueCount(14), 1);
    EXPECT_EQ(usrSoundSettingLoop::cueCount(-1), 1);
}

TEST_F(SoundTest, CuesWrapWithinTheirSheetAndASheetChangeResetsTheCue) {
    usrSoundSettingLoop::slCues_no_ = 5;
    toLine(2);
    mark();
    tap("LEFT");
    EXPECT_EQ(usrSoundSettingLoop::slSe_no_, 140);
    tap("RIGHT");
    EXPECT_EQ(usrSoundSettingLoop::slSe_no_, 0);
    EXPECT_EQ(playsOf(9, 14), 2);
    usrSoundSettingLoop::slSe_no_ = 17;
    toLine(1);
    tap("RIGHT");
    EXPECT_EQ(usrSoundSettingLoop::slCues_no_, 6);
    EXPECT_EQ(usrSoundSettingLoop::slSe_no_, 0);
    usrSoundSettingLoop::slCues_no_ = 0;
    tap("LEFT");
    EXPECT_EQ(usrSoundSettingLoop::slCues_no_, 13);
    toLine(0);
    tap("LEFT");
    EXPECT_EQ(usrSoundSettingLoop::slBgm_no_, 91);
    tap("RIGHT");
    EXPECT_EQ(usrSoundSettingLoop::slBgm_no_, 0);
}

// Each volume steps by 1 within 0..100 and is applied at once; at a limit
// nothing happens, not even the sound.
TEST_F(SoundTest, VolumesStopAtTheirLimitsWithoutASound) {
    sound& s = *g_pTennis->pSound_;
    struct Case {
        int line;
        uint16_t sound::*volume;
    };
    const Case cases[] = {{3, &sound::bgmVolume}, {4, &sound::gameBgmVolume}, {5, &sound::seVolume}};
    for (const Case& c : cases) {
        toLine(c.line);
        s.*c.volume = 100;
        mark();
        tap("RIGHT");
        EXPECT_EQ(s.*c.volume, 100) << c.line;
        EXPECT_EQ(playsOf(9, 14), 0) << c.line;
        tap("LEFT");
        EXPECT_EQ(s.*c.volume, 99) << c.line;
        EXPECT_EQ(playsOf(9, 14), 1) << c.line;
        s.*c.volume = 0;
        mark();
        tap("LEFT");
        EXPECT_EQ(s.*c.volume, 0) << c.line;
        EXPECT_EQ(playsOf(9, 14), 0) << c.line;
    }
    // A change of the music volume reaches the streams (resetVol).
    toLine(3);
    s.bgmVolume = 36;
    tap("LEFT");
    EXPECT_EQ(stream(0).level, sound::calcVol_to_db(35));
}

TEST_F(SoundTest, APushPlaysTheLineAndTheExtraButtonStopsIt) {
    usrSoundSettingLoop::slBgm_no_ = 44;
    tap("PUSH1");
    EXPECT_EQ(stream(0).file, g_strBgm_name[44]);
    EXPECT_FALSE(stream(0).paused);
    tap("PUSH10");
    EXPECT_TRUE(stream(0).stopped);

    usrSoundSettingLoop::slCues_no_ = 9;
    usrSoundSettingLoop::slSe_no_ = 20;
    toLine(2);
    mark();
    tap("PUSH1");
    EXPECT_EQ(playsOf(9, 20), 1);
    mark();
    tap("PUSH10");
    EXPECT_FALSE(calls(Call::STOP).empty());
    // Other lines play nothing.
    toLine(3);
    mark();
    tap("PUSH1");
    EXPECT_TRUE(plays().empty());
}

TEST_F(SoundTest, ExitGoesBackToTheMenuAndTheChoiceStays) {
    usrSoundSettingLoop::slCues_no_ = 4;
    usrSoundSettingLoop::slSe_no_ = 2;
    toLine(6);
    tap("PUSH1");
    EXPECT_TRUE(test()->isDecided());
    EXPECT_TRUE(untilPage(0));
    open(0);
    EXPECT_EQ(usrSoundSettingLoop::slCues_no_, 4);
    EXPECT_EQ(usrSoundSettingLoop::slSe_no_, 2);
    EXPECT_EQ(test()->getCursor(), 0);
}

// ---- the viewers ----

class Viewers : public optiontest::OnRoot {};

// Without the stage's files the viewer stays loading and cannot be left.
TEST_F(Viewers, TheCrowdViewerCannotBeLeftWhileLoading) {
    g_pTennis->pCamera_->slMode = camera::kMODE_STATS;
    open(3);
    usrAudienceTestLoop* viewer = page<usrAudienceTestLoop>(4);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(g_pTennis->pField_->stage, 5);
    EXPECT_EQ(g_pTennis->pCamera_->slMode, camera::kMODE_GAME);
    EXPECT_EQ(g_pTennis->pCamera_->slMode_save, camera::kMODE_STATS);
    game_.frame();
    EXPECT_EQ(viewer->getLoadState(), usrAudienceTestLoop::kLOAD_FIELD);
    EXPECT_TRUE(shows("35 25 7 (Loading... [Field])"));
    EXPECT_TRUE(shows("20 3 7 [AUDIENCE TEST]"));
    EXPECT_TRUE(shows("25 18 7 EXIT"));
    mark();
    tap("UP");
    EXPECT_EQ(viewer->getCursor(), 0);
    EXPECT_EQ(playsOf(9, 4), 1);
    tap("PUSH1");
    EXPECT_FALSE(viewer->isDecided());
    game_.frames(40);
    EXPECT_TRUE(onPage(4));
    // Leaving the mode finishes the page: the camera's mode word 0 (in the
    // attract mode, whose idle loop sets no camera of its own).
    g_pTennis->pLoopManager_->setMode(1);
    game_.frame();
    EXPECT_EQ(g_pTennis->pCamera_->slMode, camera::kMODE_NORMAL);
}

// The effect viewer can always be left; a push wins over a move there.
TEST_F(Viewers, TheEffectViewerLeavesOnAPushWithAMove) {
    g_pTennis->pCamera_->slMode = camera::kMODE_STATS;
    open(4);
    usrVkTestLoop* viewer = page<usrVkTestLoop>(5);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(g_pTennis->pCamera_->slMode, camera::kMODE_STATS) << "the mode word is not changed";
    EXPECT_EQ(g_pTennis->pCamera_->getCamera()->vEye.z, 50.0f);
    game_.frame();
    EXPECT_TRUE(shows("20 3 7 [VK TEST]"));
    EXPECT_TRUE(shows("25 18 7 EXIT"));
    tap(std::vector<std::string>{"UP", "PUSH1"});
    EXPECT_TRUE(viewer->isDecided());
    EXPECT_TRUE(untilPage(0));
    EXPECT_EQ(g_pTennis->pCamera_->slMode, camera::kMODE_NORMAL);
}

}  // namespace

// ---- the effect viewer with the game's effect manager (no renderer) ----

class EffectViewer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_.start());
        optiontest::enterOptionMode(game_);
    }
    void TearDown() override { game_.stop(); }

    effecttest::EffectManagerOn effects_;
    testsupport::HeadlessTennis game_;
    optiontest::Panel panel_{game_};
};

TEST_F(EffectViewer, PlaysEntryFiftyEightWithBranchFiftyOnListTwenty) {
    // The root's own handles (the credit caption and its kin).
    const size_t others = effects_.manager()->handles().size();
    panel_.open(4);
    const KScene::VkHandle* h = page<usrVkTestLoop>(5)->getHandle();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->running);
    ASSERT_NE(h->resource(), nullptr);
    EXPECT_EQ(h->resource()->name(), g_startup_file_list[58]);
    EXPECT_TRUE(effecttest::has(effecttest::calls(h, KScene::VkHandle::kSetCurrentMomentumId), {50, -1, 20}));
    EXPECT_EQ(effects_.manager()->handles().size(), others + 1);
    panel_.tap("PUSH1");
    ASSERT_TRUE(panel_.untilPage(0));
    EXPECT_EQ(page<usrVkTestLoop>(5)->getHandle(), nullptr);
    EXPECT_EQ(effects_.manager()->handles().size(), others);
}
