// The challenge's mission result, total result and game over on the
// headless root's match, read from the result board's variants and the
// commands its handle keeps (no effect data is loaded): the count-ups, the
// rows by day, the music by outcome, the card holder's rows, the place, the
// way out by day, the versus hold, the card write wait, and the game over's
// eject wait, decide button and card result messages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/lang/LanguageLoad.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/challenge/ChLoop.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/screen/challenge/ChResultLoops.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/game/match/MatchFixture.h"
#include "tests/support/ScreenHarness.h"
#include "tools/writers/LanguageTableWriter.h"

// Sets the judge's outcome as a mission's end would have left it.
struct chMatchTestAccess {
    // Writes the judge's fields directly, so a result screen can be entered without playing a
    // mission. The remaining time is counted in frames.
    static void setOutcome(ch_match& j, bool success, long grade, long rest) {
        j.ucSuccess_ = success ? 1 : 0;
        j.slGrade_ = static_cast<int32_t>(grade);
        j.slRest_time_ = static_cast<int32_t>(rest);
    }
};

namespace {

using effecttest::calls;
using effecttest::has;
using H = KScene::VkHandle;

// These name the kind of command that calls() picks out of a handle's log. For the start and
// finish kinds the first number of the triple is the branch.
constexpr int kSTART = H::kStartBranch;
constexpr int kFINISH = H::kFinishBranch;
constexpr int kMODEL = H::kChangeCurrentModel;

class ChResult : public testsupport::MatchTest {
protected:
    // The language row is filled after the base SetUp because it is reached through g_pTennis.
    void SetUp() override {
        game_.runChallengeScreens();
        MatchTest::SetUp();
        effects_ = std::make_unique<effecttest::EffectManagerOn>();
        // The result board's extra texts: row 6.
        testsupport::LanguageTable t("ROW6");
        // Eight placeholder texts are enough here: the tests read the numbers beside them through
        // extra(), not the wording.
        for (uint32_t i = 0; i < 8; ++i) t.text(i, "-");
        const std::string bytes = t.bytes();
        // A fatal failure in SetUp makes gtest skip the test body, so no screen is entered with
        // row 6 unloaded.
        ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(),
                                                    g_pTennis->pLanguageReplaceManager_->row(6), false));
    }
    // The effect manager goes last, so it is still alive while the base takes the match down.
    void TearDown() override {
        MatchTest::TearDown();
        effects_.reset();
    }
    // The challenge mode on side 0 (pad 0) with the working record and the
    // master's record on day `day` with the scores given; then the screen.
    void enterOn(long id, long day, bool card = false, bool success = true, std::vector<int32_t> scores = {},
                 const std::function<void(ch_base&)>& prepare = {}) {
        sides().reqStart_game(0);
        sides().setStart_game();
        // Slots 0 and 1 are entered, slots 2 and 3 are not.
        for (long s = 0; s < 4; ++s) pl(s).bEntry = s < 2 ? 1 : 0;
        start({.type = 0, .master = 0, .mode = 4});
        for (long s = 0; s < 4; ++s) pl(s).slPlayer = s == 0 ? 0 : 4;
        pl(0).cPort = 0;
        // The flag is set here but not cleared when card is false, so a test that wants both cases
        // runs the cardless one first.
        if (card) pl(0).card_data.ulCard_flag |= player::kCARD_USE;
        ch_base& w = judge().getCh_base();
        resetRecord(w);
        w.ucIntro = 1;
        w.slDay = static_cast<int32_t>(day);
        w.slCategory = 0;
        // Scores beyond the five days are dropped. The grades run 0, 1, 2, 3, 0, so neighbouring
        // days can be told apart by the model they show.
        for (size_t i = 0; i < scores.size() && i < 5; ++i) {
            w.aslScore[i] = scores[i];
            w.aslGrade[i] = static_cast<int32_t>(i % 4);
        }
        // The hook runs after the defaults, so it can override them, and before the copy below, so
        // the player's record receives the same changes.
        if (prepare) prepare(w);
        ch_match::copyCh_base(&w, pl(0).pCh_base);
        // Grade 2 differs from the grades 0 and 1 stored above for days 0 and 1, so a test on
        // those days can tell the judge's grade from the record's.
        chMatchTestAccess::setOutcome(judge(), success, 2, 600);
        // The mark and the cleared player starts come before the mode change, so sounds made on
        // the screen's entry are counted and earlier ones are not.
        kit_mark_ = emu::kit::cueCalls().size();
        emu::kit::clearPlayerStarts();
        // One frame is run so that the child screen is active when this returns.
        parent().getManager()->setMode(id);
        frames(1);
    }
    void frames(int n) { game_.frames(n); }
    void press(const char* sw) { game_.control(std::string("press 1 ") + sw); }
    void release(const char* sw) { game_.control(std::string("release 1 ") + sw); }
    // The unchecked cast relies on slot 4 holding the challenge loop. top() reports the same
    // number while the challenge is running.
    usrChLoop& parent() { return *static_cast<usrChLoop*>(g_pTennis->pLoop_[4]); }
    ch_match& judge() { return *g_pTennis->pChMatch_; }
    // Gives -1 when there is no manager or no active screen, so a test fails on the comparison
    // rather than on a null pointer.
    long child() {
        const mtrLoopManager* m = parent().getManager();
        return m != nullptr && m->active() != nullptr ? m->active()->getMode() : -1;
    }
    long top() const {
        const mtrLoop* a = g_pTennis->pLoopManager_->active();
        return a != nullptr ? a->getMode() : -1;
    }
    H* resultBoard() { return parent().pResult_; }
    // Reads the entry as a number. The score of day d sits at 2 * d + 1, the total at 10, the time
    // bonus at 13 and the card's best at 15; entry 11 holds a string and must not be read this
    // way.
    long variant(int i) { return parent().aResult_[i].value.s; }
    long extra(unsigned long i) {
        const _sFontDef::Variant* v = parent().resultText_.at(i);
        return v != nullptr ? v->value.s : -1;
    }
    bool started(int branch) { return has(calls(resultBoard(), kSTART), {branch, 0, 0}); }
    bool finished(int branch) { return has(calls(resultBoard(), kFINISH), {branch, 0, 0}); }
    // The screen's own frame counter: frames until it shows f.
    template <class Screen>
    void untilFrame(long f) {
        // The bound ends the wait if the counter stops advancing. The wait also ends quietly when
        // another screen becomes active, so callers must check the state they expect afterwards.
        for (int n = 0; n < 1000; ++n) {
            const mtrLoopManager* m = parent().getManager();
            auto* s = m != nullptr ? dynamic_cast<Screen*>(m->active()) : nullptr;
            if (s == nullptr || s->getFrame() >= f) return;
            frames(1);
        }
    }
    // The sound cues played since the screen was entered.
    long played(int32_t sheet, int32_t cue) {
        // Counts from the mark taken by enterOn, so cues of an earlier pass in the same test are
        // left out.
        long n = 0;
        const auto c = emu::kit::cueCalls();
        for (size_t i = kit_mark_; i < c.size(); ++i)
            if (c[i].op == emu::kit::CueCall::PLAY && c[i].sheet == sheet && c[i].cue == cue) ++n;
        return n;
    }
    // Later starts overwrite earlier ones. The result is empty if no audio has started since
    // enterOn cleared the list.
    std::string lastMusic() {
        std::string out;
        for (const auto& s : emu::kit::playerStarts())
            if (s.kind == emu::kit::PlayerStart::AUDIO) out = s.path;
        return out;
    }

    static void resetRecord(ch_base& w) { ch_match::resetCh_base(&w); }

    std::unique_ptr<effecttest::EffectManagerOn> effects_;
    size_t kit_mark_ = 0;
};

// ---- the count-up ----

TEST(ChResultCountUp, TruncatedShareOfThirtyFramesHeldInRange) {
    struct Case {
        long value, f, from, shown;
    };
    // The value is scaled by the frames since the start over 30: 999 at frame 45 gives 999 * 15 /
    // 30 = 499.5, shown as 499. Before the start it stays 0, from 30 frames on it stays at the
    // full value, and a negative value truncates towards zero as well.
    for (const Case& c : {Case{1000, 30, 30, 0}, Case{1000, 45, 30, 500}, Case{999, 45, 30, 499}, Case{1000, 59, 30, 966},
                          Case{1000, 60, 30, 1000}, Case{1000, 400, 30, 1000}, Case{1000, 10, 30, 0}, Case{-600, 45, 30, -300}}) {
        SCOPED_TRACE(c.f);
        EXPECT_EQ(c.shown, chResultScreen::countUp(c.value, c.f, c.from));
    }
}

// ---- the mission result ----

TEST_F(ChResult, DayZeroCountsItsScoreHalfwayAndTheTotalEqualsIt) {
    enterOn(usrChLoop::kRESULT, 0, false, true, {1000});
    ASSERT_EQ(usrChLoop::kRESULT, child());
    // The record advanced; the working record keeps the day played.
    EXPECT_EQ(1, pl(0).pCh_base->slDay);
    // The two records differ while the screen is up: the player's is already on the next day,
    // while the judge's still names the day being shown.
    EXPECT_EQ(0, judge().getCh_base().slDay);
    // Every row of day 0 and later hidden, no earlier rows written.
    for (int b : {8, 7, 6, 5, 4, 14, 13, 12, 11, 10, 15}) EXPECT_TRUE(finished(b)) << b;
    // Grade models for earlier days are set on entry, and day 0 has none before it.
    EXPECT_TRUE(calls(resultBoard(), kMODEL).empty());
    // The wait stops as soon as the counter reads 45; one more frame lets the board be written for
    // it. Half of 1000 is shown there, as countUp(1000, 45, 30) gives.
    untilFrame<usrChResultLoop>(45);
    frames(1);
    EXPECT_EQ(500, variant(1));
    EXPECT_TRUE(started(10));
    untilFrame<usrChResultLoop>(160);
    EXPECT_EQ(1000, variant(1));
    EXPECT_EQ(1000, variant(10));
    EXPECT_TRUE(started(4));
    // The model is the judge's grade 2, not the 0 that enterOn stored in the record for day 0.
    EXPECT_TRUE(has(calls(resultBoard(), kMODEL), {4, -1, 2}));
}

TEST_F(ChResult, LaterDaysShowTheEarlierRowsAndTheSumOfTheDays) {
    enterOn(usrChLoop::kRESULT, 2, false, true, {100, 200, 300}, [](ch_base& w) { w.slRest_time = 615; });
    // Days 0 and 1 written, the rows from day 2 hidden, row 1 and 9 kept.
    EXPECT_EQ(100, variant(1));
    // Day 1 uses entry 2 * 1 + 1 = 3.
    EXPECT_EQ(200, variant(3));
    // The grade row of day d is branch 4 + d, and its model is that day's stored grade.
    EXPECT_TRUE(has(calls(resultBoard(), kMODEL), {4, -1, 0}));
    EXPECT_TRUE(has(calls(resultBoard(), kMODEL), {5, -1, 1}));
    for (int b : {6, 7, 8, 12, 13, 14}) EXPECT_TRUE(finished(b)) << b;
    // The total row of day d is branch 10 + d. The rows of the days already played must stay
    // visible.
    for (int b : {10, 11}) EXPECT_FALSE(finished(b)) << b;
    // The time carried: 615 frames -> 10 s and 25 hundredths.
    EXPECT_EQ(10, extra(4));
    // 615 frames at 60 a second leave 15 over after 10 seconds, and 15 * 100 / 60 = 25.
    EXPECT_EQ(25, extra(6));
    untilFrame<usrChResultLoop>(160);
    EXPECT_EQ(300, variant(5));
    // The total covers the days up to the one shown: 100 + 200 + 300 = 600.
    EXPECT_EQ(600, variant(10));
    EXPECT_TRUE(started(12));
    EXPECT_TRUE(started(6));
}

TEST_F(ChResult, ClearedMissionPlaysTrack32AFailedOne35AndTheDayAdvancesBoth) {
    for (bool success : {true, false}) {
        SCOPED_TRACE(success);
        enterOn(usrChLoop::kRESULT, 1, false, success, {100, 200});
        EXPECT_EQ(std::string(g_strBgm_name[success ? 32 : 35]), lastMusic());
        // A failed mission uses up its day just as a cleared one does.
        EXPECT_EQ(2, pl(0).pCh_base->slDay);
        untilFrame<usrChResultLoop>(usrChResultLoop::kLEAVE + 1);
        frames(2);
        EXPECT_EQ(usrChLoop::kMS_SELECT, child());
        // Once the screen has handed over to the mission select, the judge's record has caught up
        // with the advanced day.
        EXPECT_EQ(2, judge().getCh_base().slDay);
        // Leaves the challenge and resets the side, so the next pass can start a new game through
        // enterOn.
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(ChResult, ADayOutsideTheRecordDrawsNoDayRows) {
    // One value lies below and one above the valid days 0 to 4. Neither may be used as an index
    // into the scores.
    for (long day : {-3, 7}) {
        SCOPED_TRACE(day);
        enterOn(usrChLoop::kRESULT, day, false, true, {100, 200, 300, 400, 500});
        ASSERT_NE(nullptr, resultBoard());
        for (int b : {4, 5, 6, 7, 8, 10, 11, 12, 13, 14}) EXPECT_TRUE(finished(b)) << b;
        untilFrame<usrChResultLoop>(200);
        for (int b = 4; b <= 14; ++b) EXPECT_FALSE(started(b)) << b;
        // All five day entries stay at zero although the record holds five scores.
        for (int i : {1, 3, 5, 7, 9}) EXPECT_EQ(0, variant(i)) << i;
        EXPECT_STREQ("$", parent().aResult_[11].value.str);
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(ChResult, AVersusRequestHoldsTheResultOnItsLastFrame) {
    enterOn(usrChLoop::kRESULT, 0, false, true, {100});
    untilFrame<usrChResultLoop>(400);
    // The request comes late in the screen. The result must still be the active child 40 frames
    // after it.
    sides().reqStart_game(1);
    frames(40);
    EXPECT_EQ(usrChLoop::kRESULT, child());
}

// ---- the total result ----

TEST_F(ChResult, TheTotalShowsBonusPlaceAndTheCardHoldersRows) {
    for (bool card : {false, true}) {
        SCOPED_TRACE(card);
        // The rank is stored from zero, so 6 must appear as place 7 in the extra texts.
        enterOn(usrChLoop::kTOTAL_RESULT, 4, card, true, {100, 200, 300, 400, 500}, [](ch_base& w) {
            w.slRank = 6;
            w.slTotal_best = 12345;
            w.ucNew_best = 1;
        });
        EXPECT_EQ(card, !finished(24));
        // The stored best is written for a card holder; without a card the entry stays 0.
        EXPECT_EQ(card ? 12345 : 0, variant(15));
        // The four earlier days are shown from the start, while the score of day 4 is checked
        // after its count.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(100 * (i + 1), variant(2 * i + 1)) << i;
        // 600 frames left at a prize p: the bonus is 10 * p / 100.
        const long bonus = static_cast<long>(judge().calcTimebonus());
        untilFrame<usrChTotalResultLoop>(135);
        frames(1);
        // Frame 135 is halfway through a count that starts at 120, so half the bonus is shown,
        // truncated.
        EXPECT_EQ(bonus / 2, variant(13));
        untilFrame<usrChTotalResultLoop>(300);
        EXPECT_EQ(500, variant(9));
        EXPECT_EQ(bonus, variant(13));
        // The five scores sum to 1500, and the time bonus is added on top.
        EXPECT_EQ(1500 + bonus, variant(10));
        EXPECT_EQ(card, started(25));
        EXPECT_EQ(7, extra(1));
        EXPECT_EQ(1, played(9, 5));
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(ChResult, TheFinalLeavesToTheGameOverWithAFade) {
    enterOn(usrChLoop::kTOTAL_RESULT, 4, false, true, {100, 200, 300, 400, 500});
    EXPECT_EQ(5, pl(0).pCh_base->slDay);
    untilFrame<usrChTotalResultLoop>(usrChTotalResultLoop::kLEAVE);
    // The screen is still active when its counter reaches kLEAVE; the change follows within the
    // next three frames.
    EXPECT_EQ(usrChLoop::kTOTAL_RESULT, child());
    frames(3);
    EXPECT_EQ(usrChLoop::kGAMEOVER, child());
    EXPECT_EQ(5, judge().getCh_base().slDay);
}

TEST_F(ChResult, TheTotalWaitsForTheCardWriteToComplete) {
    enterOn(usrChLoop::kTOTAL_RESULT, 4, false, true, {100, 200, 300, 400, 500});
    // The pending write is held by hand, so the screen has to stay past its normal leaving frame
    // until the flag is cleared.
    g_pTennis->pPlayerManager_->ucCard_write = 1;
    untilFrame<usrChTotalResultLoop>(usrChTotalResultLoop::kLEAVE + 50);
    EXPECT_EQ(usrChLoop::kTOTAL_RESULT, child());
    g_pTennis->pPlayerManager_->ucCard_write = 0;
    frames(3);
    EXPECT_EQ(usrChLoop::kGAMEOVER, child());
}

// ---- the game over ----

TEST_F(ChResult, TheGameOverLeavesNotBeforeFrame31ThenOnDecideElseAt301) {
    for (bool decide : {true, false}) {
        SCOPED_TRACE(decide);
        enterOn(usrChLoop::kGAMEOVER, 5);
        ASSERT_EQ(usrChLoop::kGAMEOVER, child());
        // Shots every fourth frame until frame 30 are not taken.
        auto* over = dynamic_cast<usrChGameoverLoop*>(parent().getManager()->active());
        // top() is tested first, so the screen pointer is not read once the game over has gone.
        // Each pass takes four frames, with the button released again at its end so that no press
        // is held over.
        while (top() == 4 && over->getFrame() < 30) {
            press("push1");
            frames(2);
            release("push1");
            frames(2);
        }
        EXPECT_EQ(4, top());
        frames(1);
        if (decide) {
            // The cabinet's switch reaches the pad word two frames on; the
            // top switch follows on the next.
            press("push1");
            frames(3);
            release("push1");
            EXPECT_EQ(1, top());
        } else {
            // With no button pressed, the game over is still up at frame 301 and gone two frames
            // later.
            untilFrame<usrChGameoverLoop>(301);
            EXPECT_EQ(4, top());
            frames(2);
            EXPECT_EQ(1, top());
        }
        // The top loop has already changed to 1 here, so resetting the side is enough before the
        // next pass.
        sides().reset(0);
    }
}

TEST_F(ChResult, TheGameOverWaitsForTheCardEject) {
    cardManager& cards = *g_pTennis->pCardManager_;
    ASSERT_NE(0u, cards.set_card_cue(8));
    enterOn(usrChLoop::kGAMEOVER, 5);
    // A pair job of the test's runs until frame 400: the eject waits, the
    // decide button too.
    for (int n = 1; n < 400; ++n) {
        // The job is taken off and queued again on each frame, so it stays pending and keeps the
        // eject from finishing.
        cards.reset_one_card_cue(8);
        ASSERT_NE(0u, cards.set_card_cue(8));
        // Presses the button every 50 frames and releases it two frames later, which covers
        // presses well after frame 31.
        if (n % 50 == 0) press("push1");
        if (n % 50 == 2) release("push1");
        frames(1);
        ASSERT_EQ(4, top()) << n;
    }
    // The wait has also outlasted frame 301, so the time limit does not override the eject.
    EXPECT_FALSE(cards.isFinishedCue(usrChGameoverLoop::kCUE_EJECT));
    int more = 0;
    // The job is no longer renewed, so the eject can finish. The cap of 20 keeps a stuck screen
    // from looping forever, and the exit is expected within 8 frames.
    while (top() == 4 && more < 20) {
        frames(1);
        ++more;
    }
    EXPECT_EQ(1, top());
    EXPECT_LE(more, 8);
}

TEST_F(ChResult, TheGameOverShowsTheCardResultsUnlessInEventMode) {
    for (bool event : {false, true}) {
        for (int32_t rise : {20, 21}) {
            SCOPED_TRACE(event * 100 + rise);
            settings().setEvent(event);
            // The hook is used here for the card's rankings, which must be in place before the
            // screen is entered. A smaller rank is better: from 100 to 80 is a rise of 20.
            enterOn(usrChLoop::kGAMEOVER, 5, true, true, {}, [this, rise](ch_base&) {
                pl(0).card_data.slWorld_ranking_old = 100;
                pl(0).card_data.slWorld_ranking = 100 - rise;
            });
            auto* over = dynamic_cast<usrChGameoverLoop*>(parent().getManager()->active());
            ASSERT_NE(nullptr, over);
            EXPECT_EQ(rise, over->cardResult().ranking[0]);
            frames(2);
            const CCardResultWindowManager* w = g_pTennis->pCardManager_->resultWindow();
            ASSERT_NE(nullptr, w);
            ASSERT_TRUE(w->effect().enabled(0));
            // The window is enabled in both modes; event mode shows as no open lines, not as a
            // missing window.
            EXPECT_EQ(event ? 0 : 1, w->openLines(0));
            // The setting is put back inside the loop, so event mode does not carry over into the
            // code that follows.
            settings().setEvent(false);
            setMode(1);
            sides().reset(0);
        }
    }
}

}  // namespace
