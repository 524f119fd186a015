// The menu's selects on the headless root, entered through the start path
// ("2/9", "2/1", "2/10", "2/2") with the other menu children faked, over the
// effect manager without a renderer (handles keep their commands): the
// tournament-or-challenge select's input gates, timer and switches, the
// versus request during its count-down; the versus-or-doubles select's wait
// for the card manager's unit cue and the game types; the solo select; the
// versus position's text menu and its pads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/player/Player.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/screen/menu/ModeSelectLoops.h"
#include "sceneframe/VkManager.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/game/screen/option/OptionFixture.h"
#include "tests/support/ScreenHarness.h"

namespace {

using effecttest::calls;
using effecttest::has;
using H = KScene::VkHandle;

constexpr int kMOMENTUM = H::kSetCurrentMomentumId;

usrMenuLoop& menu() { return *usrMenuLoop::get(); }
long top() {
    const mtrLoop* a = g_pTennis->pLoopManager_->active();
    return a != nullptr ? a->getMode() : -1;
}
// The last list a branch of the handle was set to; -1 none.
int lastList(const H* h, int branch) {
    int list = -1;
    for (const auto& r : calls(h, kMOMENTUM))
        if (r[0] == branch) list = r[2];
    return list;
}

class Select : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_.start());
        effects_ = std::make_unique<effecttest::EffectManagerOn>();
    }
    void TearDown() override {
        usrMenuLoop::childFactory_ = nullptr;
        mtrLoopManager::setStartPath(nullptr);
        game_.stop();
        effects_.reset();
    }
    static mtrLoop* makeChild(long id) {
        if (id != g_real) return new testsupport::FakeScreen(id, nullptr);
        usrMenuLoop::childFactory_ = nullptr;
        mtrLoop* own = usrMenuLoop::createChild(id);
        usrMenuLoop::childFactory_ = makeChild;
        return own;
    }
    static inline long g_real = -1;
    // Side 0 plays (and side 1 asks to join, when asked); the menu mode
    // starts on the child through the start path.
    void enter(long id, bool challenger = false) {
        g_real = id;
        usrMenuLoop::childFactory_ = makeChild;
        g_pTennis->pLoopManager_->setMode(1);
        game_.frame();
        vs& sides = *g_pTennis->pVs_;
        sides.init();
        sides.reqStart_game(0);
        sides.setStart_game();
        if (challenger) sides.reqStart_game(1);
        ASSERT_TRUE(mtrLoopManager::setStartPath(("2/" + std::to_string(id)).c_str()));
        g_pTennis->pLoopManager_->setMode(2);
        game_.frame();
        ASSERT_EQ(2, top());
        ASSERT_EQ(id, child());
    }
    long child() const { return menu().getChildMode(); }
    template <class Screen>
    Screen& screen(long id) {
        return *static_cast<Screen*>(menu().getChild(id));
    }
    player& pl(long slot) { return *g_pTennis->pPlayer_[slot]; }
    // Taps until the screen takes it; the timer after the frame that did.
    template <class Screen, class Taken>
    long tapUntil(Screen& s, const char* sw, Taken taken, int player = 1) {
        for (int n = 0; n < 200 && !taken(s); ++n) panel_.tap(sw, player);
        return s.getTimer();
    }

    testsupport::HeadlessTennis game_;
    std::unique_ptr<effecttest::EffectManagerOn> effects_;
    testsupport::SwitchTrace trace_;
    optiontest::Panel panel_{game_};
};

// ---- tournament or challenge ----

TEST_F(Select, TheArcadeSelectIgnoresShotsFor31FramesAndTheLeverFor41) {
    enter(usrMenuLoop::kACSELECT);
    auto& s = screen<usrAcselectLoop>(usrMenuLoop::kACSELECT);
    // The lever moves the cursor from timer 1759 down: the timer after the
    // frame that read it is one lower.
    const long moved = tapUntil(s, "DOWN", [](auto& x) { return x.getCursor() != 0; });
    EXPECT_LE(moved + 1, usrAcselectLoop::kLEVER);
    EXPECT_GE(moved + 1, usrAcselectLoop::kLEVER - 6);
    EXPECT_EQ(1, s.getCursor());
    // Item 1 highlighted, item 0 plain, on the panel and the item handle.
    EXPECT_EQ(2, lastList(s.panel(), 12));
    EXPECT_EQ(3, lastList(s.item(), 14));
    EXPECT_FALSE(s.isDecided());
    // A fresh screen: shots from timer 1769 down (the decision keeps it).
    menu().getManager()->setMode(usrMenuLoop::kCHARSELECT);
    game_.frame();
    menu().getManager()->setMode(usrMenuLoop::kACSELECT);
    game_.frame();
    ASSERT_EQ(usrAcselectLoop::kTIME, s.getTimer() + 1);
    const long decided = tapUntil(s, "PUSH1", [](auto& x) { return x.isDecided(); });
    EXPECT_LE(decided, usrAcselectLoop::kAPPEAR);
    EXPECT_GE(decided, usrAcselectLoop::kAPPEAR - 6);
    EXPECT_EQ(0, s.getCursor());
    EXPECT_EQ(10, lastList(s.item(), 10));
    EXPECT_EQ(11, lastList(s.item(), 12));
}

TEST_F(Select, TheTimerDecidesTheHighlightedItemAfter1800FramesAndTheSwitchFollows) {
    enter(usrMenuLoop::kACSELECT);
    auto& s = screen<usrAcselectLoop>(usrMenuLoop::kACSELECT);
    // The screen ran its first frame on entering.
    int n = 1;
    for (; n < 3000 && !s.isDecided(); ++n) game_.frame();
    EXPECT_EQ(1801, n);
    EXPECT_EQ(0, pl(0).getAc_mode());
    EXPECT_TRUE(pl(0).isDecided_ac_mode());
    // The items appeared at 1769: tournament highlighted, then chosen.
    EXPECT_TRUE(has(calls(s.item(), H::kStartBranch), {14, 0, 0}));
    EXPECT_EQ(10, lastList(s.item(), 14));
    EXPECT_EQ(11, lastList(s.item(), 15));
    // Settled when the count after the decision shows 30.
    game_.frames(30);
    EXPECT_EQ(10, lastList(s.item(), 14));
    game_.frame();
    EXPECT_EQ(12, lastList(s.item(), 14));
    EXPECT_EQ(13, lastList(s.item(), 15));
    EXPECT_EQ(12, lastList(s.panel(), 0));
    trace_.clear();
    int more = 0;
    while (top() == 2 && more < 100) {
        game_.frame();
        ++more;
    }
    // Asked 61 frames after the decision, carried out in the next.
    EXPECT_EQ(62, more + 31);
    EXPECT_EQ(3, top());
}

TEST_F(Select, TheChallengeCountsAPlayAndGoesToTheChallengeMode) {
    enter(usrMenuLoop::kACSELECT);
    auto& s = screen<usrAcselectLoop>(usrMenuLoop::kACSELECT);
    // A card player: the card counts its challenge plays.
    pl(0).card_data.ulCard_flag |= player::kCARD_USE;
    const unsigned long plays = pl(0).getChallenge_play_num();
    tapUntil(s, "DOWN", [](auto& x) { return x.getCursor() != 0; });
    tapUntil(s, "PUSH1", [](auto& x) { return x.isDecided(); });
    EXPECT_EQ(1, pl(0).getAc_mode());
    EXPECT_EQ(plays + 1, pl(0).getChallenge_play_num());
    for (int n = 0; n < 100 && top() == 2; ++n) game_.frame();
    EXPECT_EQ(4, top());
}

TEST_F(Select, AVersusRequestDuringTheCountDownStillWins) {
    struct Case {
        bool doubles;
        long child;
    };
    for (const Case& c : {Case{true, usrMenuLoop::kVSSELECT}, Case{false, usrMenuLoop::kCHARSELECT}}) {
        SCOPED_TRACE(c.doubles);
        g_pTennis->pBackup_->setDoubles(c.doubles);
        g_pTennis->setGameType(0);
        enter(usrMenuLoop::kACSELECT);
        auto& s = screen<usrAcselectLoop>(usrMenuLoop::kACSELECT);
        tapUntil(s, "PUSH1", [](auto& x) { return x.isDecided(); });
        game_.frames(40);
        g_pTennis->pVs_->reqStart_game(1);
        game_.frames(2);
        EXPECT_EQ(c.child, child());
        EXPECT_EQ(2, top());
        EXPECT_TRUE(g_pTennis->pVs_->isPlaying(1));
        // Straight to the character select: a versus match.
        EXPECT_EQ(c.doubles ? 0 : 1, g_pTennis->getGameType());
        game_.frames(100);
        EXPECT_EQ(2, top());
    }
}

// ---- versus or doubles ----

TEST_F(Select, TheVersusSelectWaitsForTheUnitCueThenSetsTheGameType) {
    struct Case {
        bool doubles;
        long type;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
        SCOPED_TRACE(c.doubles);
        enter(usrMenuLoop::kVSSELECT, true);
        g_pTennis->pVs_->setStart_vs();
        auto& s = screen<usrVsselectLoop>(usrMenuLoop::kVSSELECT);
        // The joining side's pad: player 2.
        EXPECT_EQ(1, s.getSide());
        if (c.doubles) tapUntil(s, "UP", [](auto& x) { return x.getCursor() != 0; }, 2);
        tapUntil(s, "PUSH1", [](auto& x) { return x.isDecided(); }, 2);
        ASSERT_TRUE(s.isDecided());
        // A job of side 1 keeps running: the select waits, however long.
        cardManager& cards = *g_pTennis->pCardManager_;
        const uint32_t job = cardManager::kCUE_EJECT[1];
        for (int n = 0; n < 200; ++n) {
            cards.reset_one_card_cue(job);
            ASSERT_NE(0u, cards.set_card_cue(job));
            game_.frame();
            ASSERT_EQ(usrMenuLoop::kVSSELECT, child()) << n;
        }
        cards.reset_one_card_cue(job);
        int more = 0;
        while (child() == usrMenuLoop::kVSSELECT && more < 20) {
            game_.frame();
            ++more;
        }
        EXPECT_EQ(usrMenuLoop::kCHARSELECT, child());
        EXPECT_LE(more, 8);
        EXPECT_EQ(c.type, g_pTennis->getGameType());
    }
}

// ---- the solo select ----

TEST_F(Select, TheSoloSelectTakesTheCourseOfPadZeroAndGoesToTheArcade) {
    enter(usrMenuLoop::kSOLOSELECT);
    auto& s = screen<usrSoloselectLoop>(usrMenuLoop::kSOLOSELECT);
    // The lever from the first frames on; the shot from timer 1769.
    panel_.tap("DOWN");
    EXPECT_EQ(1, s.getCursor());
    const long decided = tapUntil(s, "PUSH1", [](auto& x) { return x.isDecided(); });
    EXPECT_LE(decided, usrSoloselectLoop::kDECIDE);
    EXPECT_EQ(1, pl(0).getAc_mode());
    int more = 0;
    while (top() == 2 && more < 100) {
        game_.frame();
        ++more;
    }
    EXPECT_EQ(3, top());
    EXPECT_LE(more, 33);
}

// ---- the versus position ----

TEST_F(Select, TheVersusPositionShowsItsFourTypesAndGivesThePads) {
    struct Case {
        int ups;
        long type;
        long ports;  // players given their own pad
    };
    for (const Case& c : {Case{0, 1, 2}, Case{1, 0, 0}, Case{2, 3, 4}, Case{3, 2, 0}}) {
        SCOPED_TRACE(c.ups);
        enter(usrMenuLoop::kVSPOSITION);
        auto& s = screen<usrVspositionLoop>(usrMenuLoop::kVSPOSITION);
        EXPECT_TRUE(game_.shows("35 15 7 [SELECT VS POSITION]"));
        const char* items[] = {"SINGLES", "VS SINGLES", "DOUBLES", "VS DOUBLES"};
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(game_.shows("40 " + std::to_string(17 + i) + " 7 " + items[i])) << items[i];
        EXPECT_EQ(1, s.getCursor());
        for (long p = 0; p < 4; ++p) pl(p).cPort = 4;
        for (int i = 0; i < c.ups; ++i) panel_.tap("UP");
        panel_.tap("PUSH1");
        ASSERT_TRUE(s.isDecided());
        for (int n = 0; n < 60 && child() == usrMenuLoop::kVSPOSITION; ++n) game_.frame();
        EXPECT_EQ(usrMenuLoop::kCHARSELECT, child());
        EXPECT_EQ(c.type, g_pTennis->getGameType());
        for (long p = 0; p < 4; ++p) EXPECT_EQ(p < c.ports ? p : 4, pl(p).cPort) << p;
    }
}

}  // namespace
