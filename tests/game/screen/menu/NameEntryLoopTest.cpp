// The card name entry (menu child 4) on the headless root, run by a
// children's manager of the test's with fake screens at the ids it hands
// over to: the sides' roles, the count-down and its window sound, the
// previews it sets up for the gear colour select, a joining side's notice,
// the input held while a warning shows, the hand-over 31 frames after the
// last entering side finished, and a preview that never loads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/model/GearModel.h"
#include "tests/game/screen/menu/NameEntryFixture.h"

namespace {

using effecttest::has;
using KScene::VkHandle;
using testsupport::FakeScreen;
using testsupport::ScreenLog;

std::vector<std::vector<int>> fx(const VkHandle* h, int kind) { return effecttest::calls(h, kind); }

// A character without built wear: no preview is set up for it.
constexpr long kNO_WEAR = 12;

// Runs the screen under a children's manager with fake screens at ids 1, 3 and 5. Each frame runs
// the manager's exec once inside the root's frame, so n frames are n steps of the screen's
// counters.
class Loop : public nameentrytest::OnRoot {
protected:
    void SetUp() override {
        OnRoot::SetUp();
        // A failed ASSERT in OnRoot::SetUp only returns from that function, so the failure has to
        // be asked for here before the game is used.
        if (HasFatalFailure()) return;
        ASSERT_FALSE(change_wear::isMaked(kNO_WEAR));
        loop_ = new usrNameEntryLoop();
        children_.set(loop_, 4, nullptr);
        for (long id : {1L, 3L, 5L}) {
            fakes_.push_back(std::make_unique<FakeScreen>(id, &log_));
            children_.set(fakes_.back().get(), id, nullptr);
        }
    }
    void TearDown() override {
        // finish() stops a handle of the menu, so it has to run before OnRoot::TearDown destroys
        // the handles. After a hand-over the screen is no longer active and has been finished
        // already.
        if (children_.active() == loop_) loop_->finish();
        delete loop_;
        OnRoot::TearDown();
    }
    // Opens the screen: its init and first exec run in this frame.
    void open() {
        children_.setMode(4);
        frame([&] { children_.exec(); });
        mark();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame([&] { children_.exec(); });
    }
    long child() const { return children_.active() != nullptr ? children_.active()->getMode() : -1; }
    // A tap takes several frames and the screen runs in each of them, so the time and the frame
    // counts move on during it. Tests that count frames after a tap have to allow for that.
    void tapOn(const char* name, int player) { tap(name, player, [&] { children_.exec(); }); }

    usrNameEntryLoop* loop_ = nullptr;
    ScreenLog log_;
    std::vector<std::unique_ptr<FakeScreen>> fakes_;
};

TEST_F(Loop, RolesByPlayNameEntryAndNewCard) {
    play(true);
    newCard(0, kNO_WEAR);
    playerOf(1).slChara = kNO_WEAR;
    open();
    EXPECT_EQ(loop_->aslRole_[0], usrNameEntryLoop::kROLE_ENTER);
    EXPECT_EQ(loop_->aslRole_[1], usrNameEntryLoop::kROLE_NONE);
    EXPECT_EQ(loop_->aucFinished_[0], 0);
    // A side without an entry starts as finished, so that only side 0 holds the screen.
    EXPECT_EQ(loop_->aucFinished_[1], 1);
    // The other side needs no entry: its "not playing" notice ends.
    const VkHandle* board = loop_->pNameEntry_->apBoard[0];
    EXPECT_TRUE(has(fx(board, VkHandle::kFinishBranch), {49, 0, 0}));
    EXPECT_FALSE(has(fx(board, VkHandle::kFinishBranch), {50, 0, 0}));
    EXPECT_TRUE(fx(loop_->pNameEntry_->apBoard[1], VkHandle::kFinishBranch).empty());
    EXPECT_EQ(menu().ucTop_effect_played_, 1);
    EXPECT_TRUE(has(fx(menu().pHandle_[usrMenuLoop::kCARD_TOP], VkHandle::kSetCurrentMomentumId), {0, -1, 0}));
    EXPECT_TRUE(menu().pHandle_[usrMenuLoop::kCARD_TOP]->running);
}

TEST_F(Loop, ASideWithItsNameDoneOrNotPlayingEntersNothing) {
    play(false);
    newCard(0, kNO_WEAR);
    playerOf(0).setName_entry_finish();
    open();
    EXPECT_EQ(loop_->aslRole_[0], usrNameEntryLoop::kROLE_NONE);
    EXPECT_EQ(loop_->aslRole_[1], usrNameEntryLoop::kROLE_OUT);
    // Nobody enters a name: the gear colour select follows at once.
    frames(1);
    // One frame is enough: the wait of 31 frames comes only after a side has finished an entry
    // here.
    EXPECT_EQ(child(), 5);
}

TEST_F(Loop, TheCountDownShowsAndTheWindowSoundPlaysAt4797) {
    play(false);
    newCard(0, kNO_WEAR);
    open();
    // 80 seconds at 60 frames are 4800; the first exec in open() has already taken one.
    EXPECT_EQ(loop_->slTimer_, 4799);
    // 80 seconds on the count-down, changed again only on a whole second.
    const auto shown = fx(menu().pTimer_, VkHandle::kSetCurrentMomentumId);
    EXPECT_EQ(shown, (std::vector<std::vector<int>>{{1, -1, 0}, {10, -1, 8}}));
    // 4799 goes down to 4797 without a sound; the next frame finds 4797, plays the sound and
    // leaves 4796.
    frames(2);
    EXPECT_EQ(playsOf(9, 6), 0);
    frames(1);
    EXPECT_EQ(playsOf(9, 6), 1);
    EXPECT_EQ(loop_->slTimer_, 4796);
    EXPECT_EQ(shown, fx(menu().pTimer_, VkHandle::kSetCurrentMomentumId));
    EXPECT_EQ(menu().ucWindow_slide_, 1);
    frames(5);
    EXPECT_EQ(playsOf(9, 6), 1);
    // The count-down stops at 0.
    loop_->slTimer_ = 1;
    frames(1);
    EXPECT_EQ(loop_->slTimer_, 0);
}

TEST_F(Loop, PreviewsForTheGearColourSelect) {
    play(true);
    newCard(0, 2);
    newCard(1, 5);
    open();
    ASSERT_NE(models_.pModel, nullptr);
    ASSERT_EQ(models_.ucNum, 2);
    const float x[2] = {-6.0f, 15.3f};
    const long chara[2] = {2, 5};
    for (int s = 0; s < 2; ++s) {
        const costume_model& m = models_.pModel[s];
        EXPECT_EQ(m.slChara, chara[s]);
        EXPECT_EQ(m.ucWear, 2 * player_model::getModelType(chara[s], 0, 0)) << s;
        ASSERT_EQ(m.ucColorNum, 4);
        for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(m.pucColorBuffer[slot], 2 + slot) << s;
        EXPECT_EQ(m.bMirror, s == 0 ? 1 : 0);
        EXPECT_EQ(m.bMorph, 1);
        EXPECT_EQ(m.vPos.x, x[s]);
        EXPECT_EQ(m.vPos.y, -11.8f);
        EXPECT_EQ(m.vPos.z, -50.0f);
        ASSERT_EQ(m.slAnimNum, 1);
        EXPECT_EQ(m.vAnimInfo[0].slMotion, 625);
        // Both sides play motion 625, but side 0 starts at 0 and side 1 at 45, so the two don't
        // move in step.
        EXPECT_EQ(m.vAnimInfo[0].fStart, 45.0f * static_cast<float>(s));
        EXPECT_EQ(m.vAnimInfo[0].fSpeed, 1.0f);
        EXPECT_EQ(m.vAnimInfo[0].slMorph, 94);
    }
}

TEST_F(Loop, APreviewForASideThatOwesOnlyItsGearColour) {
    play(true);
    newCard(0, kNO_WEAR);
    newCard(1, 3);
    // With the name done side 1 has nothing to enter, but its card is still new, so the preview
    // can't depend on the entering role.
    playerOf(1).setName_entry_finish();
    open();
    EXPECT_EQ(loop_->aslRole_[1], usrNameEntryLoop::kROLE_NONE);
    EXPECT_EQ(models_.pModel[0].slChara, -1);
    EXPECT_EQ(models_.pModel[1].slChara, 3);
}

TEST_F(Loop, AJoiningSideTurnsTheOtherBoardToWaiting) {
    play(false);
    newCard(0, kNO_WEAR);
    open();
    // Only the request is made, without setStart_vs(): the role goes from out to none on the
    // request alone.
    sides().reqStart_game(1);
    frames(1);
    EXPECT_EQ(loop_->aslRole_[1], usrNameEntryLoop::kROLE_NONE);
    const VkHandle* board = loop_->pNameEntry_->apBoard[0];
    EXPECT_EQ(fx(board, VkHandle::kStartBranch).back(), (std::vector<int>{50, 0, 0}));
    EXPECT_EQ(fx(board, VkHandle::kFinishBranch).back(), (std::vector<int>{49, 0, 0}));
}

TEST_F(Loop, HandsOverThirtyOneFramesAfterTheTimeOutToTheGearColour) {
    play(false);
    newCard(0, kNO_WEAR);
    open();
    loop_->slTimer_ = 0;
    frames(1);
    ASSERT_EQ(loop_->aucFinished_[0], 1);
    // Counted from the frame after the time-out: after 30 frames the screen still stands, and the
    // 31st hands over.
    frames(30);
    EXPECT_EQ(log_.count("5 init"), 0);
    EXPECT_EQ(child(), 4);
    frames(1);
    EXPECT_EQ(log_.count("5 init"), 1);
    EXPECT_EQ(child(), 5);
    EXPECT_EQ(menu().pHandle_[usrMenuLoop::kWAIT_PLEASE]->running, false);
}

TEST_F(Loop, AVersusRequestHandsOverToTheVersusPath) {
    play(false);
    newCard(0, kNO_WEAR);
    open();
    sides().reqStart_game(1);
    loop_->slTimer_ = 0;
    frames(32);
    // The next child depends on the doubles setting in the backup, so the test reads it instead of
    // assuming one.
    const long expected = g_pTennis->pBackup_->isDoubles() ? 1 : 3;
    EXPECT_EQ(child(), expected);
    // The test only requested side 1's start; by the hand-over that side must be playing.
    EXPECT_TRUE(sides().isGameplaying(1));
    if (expected == 3) {
        EXPECT_EQ(models_.pModel, nullptr);
    }
}

TEST_F(Loop, TwoPlayersTheFirstWaitsAndTheSecondEndsTheScreen) {
    play(true);
    newCard(0, kNO_WEAR);
    newCard(1, kNO_WEAR);
    open();
    loop_->slTimer_ = 4000;
    nameEntry& e = *loop_->pNameEntry_;
    for (int s = 0; s < 2; ++s) {
        // One letter each, since OK on an empty name would bring up the warning instead of
        // finishing.
        e.doCharInput(nameEntry::kBOARD_CAPITAL, 3, s);
        e.aucButton[s] = nameEntry::kBUTTON_OK;
    }
    VkHandle* wait = menu().pHandle_[usrMenuLoop::kWAIT_PLEASE];
    tapOn("PUSH1", 2);
    ASSERT_EQ(loop_->aucFinished_[1], 1);
    EXPECT_TRUE(wait->running);
    EXPECT_TRUE(has(fx(wait, VkHandle::kSetCurrentMomentumId), {50, -1, 20}));
    const int32_t timer = loop_->slTimer_;
    // 45 frames later the other side.
    frames(45 - loop_->aslFrames_[1]);
    EXPECT_LT(loop_->slTimer_, timer);
    tapOn("PUSH1", 1);
    ASSERT_EQ(loop_->aucFinished_[0], 1);
    // The tap has run on after the finish, so its frames are taken off. The count is already 1 in
    // the finishing frame, which is why the screen still stands at 31 and goes one frame later.
    const int32_t after = loop_->aslFrames_[0];
    frames(31 - after);
    EXPECT_EQ(child(), 4);
    frames(1);
    EXPECT_EQ(child(), 5);
    EXPECT_STREQ(vk_util::str_player_name_[0], "C3");
    EXPECT_STREQ(vk_util::str_player_name_[1], "C3");
}

TEST_F(Loop, InputWaitsWhileTheWarningShows) {
    play(false);
    newCard(0, kNO_WEAR);
    open();
    loop_->slTimer_ = 4000;
    nameEntry& e = *loop_->pNameEntry_;
    e.aucButton[0] = nameEntry::kBUTTON_OK;
    tapOn("PUSH1", 1);
    ASSERT_GT(e.aslWarning[0], 0);
    EXPECT_EQ(loop_->aucFinished_[0], 0);
    // A key shot while the warning shows types nothing.
    e.aucButton[0] = nameEntry::kBUTTON_KEY;
    tapOn("PUSH1", 1);
    EXPECT_EQ(e.aucCount[0], 0);
    // The warning loses one per frame, so running as many frames as it has left ends at 0.
    frames(e.aslWarning[0]);
    EXPECT_EQ(e.aslWarning[0], 0);
    tapOn("PUSH1", 1);
    EXPECT_EQ(e.aucCount[0], 1);
}

TEST_F(Loop, APreviewThatNeverLoadsHoldsOkUntilTheTimeOut) {
    play(false);
    newCard(0, kNO_WEAR);
    open();
    // A preview set up whose load never ends.
    models_.pModel[0].slChara = 0;
    // Set by hand to a load still going on; OK is refused while it lasts.
    models_.pModel[0].slLoadState = 2;
    loop_->slTimer_ = 4000;
    nameEntry& e = *loop_->pNameEntry_;
    e.doCharInput(nameEntry::kBOARD_CAPITAL, 4, 0);
    e.aucButton[0] = nameEntry::kBUTTON_OK;
    tapOn("PUSH1", 1);
    EXPECT_EQ(loop_->aucFinished_[0], 0);
    loop_->slTimer_ = 1;
    // The time-out ends the entry without waiting for the preview and keeps the C4 typed so far.
    frames(2);
    ASSERT_EQ(loop_->aucFinished_[0], 1);
    EXPECT_STREQ(vk_util::str_player_name_[0], "C4");
    frames(31);
    EXPECT_EQ(child(), 5);
}

TEST_F(Loop, FinishReleasesTheKeyboardAndTheWindows) {
    play(false);
    newCard(0, kNO_WEAR);
    open();
    VkHandle* wait = menu().pHandle_[usrMenuLoop::kWAIT_PLEASE];
    // Set going by hand, so that finish() has a running window to stop and hide.
    wait->play();
    // The mode is changed from outside while the name is unfinished, so the release can't depend
    // on the normal hand-over.
    children_.setMode(3);
    frames(1);
    EXPECT_EQ(child(), 3);
    EXPECT_EQ(loop_->pNameEntry_, nullptr);
    EXPECT_FALSE(wait->running);
    EXPECT_FALSE(wait->visible);
    EXPECT_FALSE(g_pTennis->pCardManager_->messageWindow()->isActive());
    EXPECT_FALSE(g_pTennis->pCardManager_->writeErrorWindow()->isActive());
}

}  // namespace
