// The menu mode's parent and its main menu on the headless root, over the
// effect manager without a renderer (handles keep their commands): the
// children, the first child by the versus request, the shared handles, the
// text rows by country, the cursors' defaults, the count-down, the panels'
// end, the child mode the card sequences read; the main menu read from the
// overlay's lines and driven by player 1's switches through the start path
// "2/0".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/data/Backup.h"
#include "game/data/CardGame.h"
#include "game/player/Player.h"
#include "game/screen/menu/MainmenuLoop.h"
#include "game/screen/menu/MenuLoop.h"
#include "sceneframe/VkManager.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/game/screen/option/OptionFixture.h"
#include "tests/support/ScreenHarness.h"

namespace {

using effecttest::calls;
using effecttest::has;
using H = KScene::VkHandle;

// Runs the menu mode inside a headless game and checks what it sets up, which child it starts and
// how the main menu reacts to switches. MenuTest starts the game and the effect manager and can
// put logging fakes in place of the children, so that the parent is watched alone; MainMenu builds
// on it and begins with child 0 already running. A mode request takes effect only as frames run,
// so the tests request, run frames, then read. Tests that go through several entries in one game
// step out to mode 1 first, so that the menu is set up anew.
usrMenuLoop& menu() { return *usrMenuLoop::get(); }
long top() {
    const mtrLoop* a = g_pTennis->pLoopManager_->active();
    return a != nullptr ? a->getMode() : -1;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game_.start()); effects_ = std::make_unique<effecttest::EffectManagerOn>(); }
    // The factory and the start path are static and would carry over into the next test, so both
    // are cleared here. The game stops while the effect manager still exists, because the menu's
    // handles were made over it.
    void TearDown() override {
        usrMenuLoop::childFactory_ = nullptr;
        mtrLoopManager::setStartPath(nullptr);
        game_.stop();
        effects_.reset();
    }
    // Fake children that log what runs; the game's own child of id keep.
    void fakeChildren(long keep = -1) {
        // The log is created once per test, so a second call keeps the earlier entries and the
        // counts add up over repeated entries.
        if (!log_) log_ = std::make_unique<testsupport::ScreenLog>();
        g_log = log_.get();
        g_real = keep;
        usrMenuLoop::childFactory_ = makeChild;
    }
    // Static because the factory is called without an object, which is why the log and the kept id
    // are static too. The factory is lifted around createChild so that the call yields the game's
    // own child instead of coming back here, then set again for the ids that follow.
    static mtrLoop* makeChild(long id) {
        if (id != g_real) return new testsupport::FakeScreen(id, g_log);
        usrMenuLoop::childFactory_ = nullptr;
        mtrLoop* own = usrMenuLoop::createChild(id);
        usrMenuLoop::childFactory_ = makeChild;
        return own;
    }
    static inline testsupport::ScreenLog* g_log = nullptr;
    // -1 matches no child id, so by default the fakes replace them all.
    static inline long g_real = -1;
    // Side 0 pressed start in the attract cycle; the menu mode runs.
    void enter() {
        // The request must come before setStart_game, which turns it into a playing side; the mode
        // change then needs one frame. A failed assertion here leaves only this helper, and the
        // calling test goes on.
        g_pTennis->pVs_->reqStart_game(0);
        g_pTennis->pVs_->setStart_game();
        g_pTennis->pLoopManager_->setMode(2);
        game_.frame();
        ASSERT_EQ(2, top());
    }
    long child() const { return menu().getChildMode(); }

    testsupport::HeadlessTennis game_;
    std::unique_ptr<effecttest::EffectManagerOn> effects_;
    std::unique_ptr<testsupport::ScreenLog> log_;
    testsupport::SwitchTrace trace_;
};

TEST_F(MenuTest, ElevenChildrenAndTheSharedEffects) {
    fakeChildren();
    enter();
    for (long id = 0; id < usrMenuLoop::kCHILDREN; ++id) EXPECT_NE(nullptr, menu().getChild(id)) << id;
    // Valid ids run from 0 to kCHILDREN - 1; the count itself already gives null.
    EXPECT_EQ(nullptr, menu().getChild(usrMenuLoop::kCHILDREN));
    for (int i = 0; i < usrMenuLoop::kSHARED; ++i) EXPECT_NE(nullptr, menu().pHandle_[i]) << i;
    EXPECT_NE(nullptr, menu().pItemGet_);
    for (int s = 0; s < 2; ++s) {
        EXPECT_NE(nullptr, menu().pMedalPanel_[s]);
        EXPECT_NE(nullptr, menu().pGearPanel_[s]);
        EXPECT_NE(nullptr, menu().pPlaystylePanel_[s]);
    }
    EXPECT_NE(nullptr, menu().pTimer_);
    EXPECT_NE(nullptr, menu().getModelManager());
    // The first child's init and exec run in the menu's first exec.
    EXPECT_EQ(1, log_->count("3 init"));
    // Exactly one of each: the entering frame both initialises child 3 and runs it once, and child
    // 0 is not touched.
    EXPECT_EQ(1, log_->count("3 exec"));
    EXPECT_EQ(0, log_->count("0 init"));
}

// The card sequences read the menu's child mode; outside the
// menu mode it is 0.
TEST_F(MenuTest, TheCardManagerSeesTheMenusChildMode) {
    fakeChildren();
    enter();
    game_.frame();
    game_.frame();
    EXPECT_EQ(3, g_pTennis->pCardGame_->getMenuMode());
    // The new child mode reaches the card manager only after frames have run, hence the two frames
    // before the value 7 is read.
    menu().getManager()->setMode(usrMenuLoop::kITEM_GEAR);
    game_.frame();
    game_.frame();
    EXPECT_EQ(7, g_pTennis->pCardGame_->getMenuMode());
    g_pTennis->pLoopManager_->setMode(1);
    game_.frames(2);
    EXPECT_EQ(0, g_pTennis->pCardGame_->getMenuMode());
}

// One way into the menu: whether side 1 asks to join, the doubles setting, and the expected
// outcome. Only a request together with doubles leads to child 1; a request without doubles still
// makes side 1 play but starts child 3.
struct FirstChildCase {
    bool request;
    bool doubles;
    long child;
    long state1;   // side 1's state after the menu's init
};

TEST_F(MenuTest, FirstChildByVersusRequestAndDoubles) {
    for (const FirstChildCase& k : {FirstChildCase{false, true, 3, vs::kIDLE}, FirstChildCase{true, true, 1, vs::kPLAYING},
                                    FirstChildCase{true, false, 3, vs::kPLAYING}}) {
        SCOPED_TRACE(std::to_string(k.request) + " " + std::to_string(k.doubles));
        fakeChildren();
        g_pTennis->pLoopManager_->setMode(1);
        game_.frame();
        vs& sides = *g_pTennis->pVs_;
        sides.init();
        g_pTennis->pBackup_->setDoubles(k.doubles);
        // Type 3 is a marker: the case without a request must end at 0, which shows that the menu
        // wrote the type itself.
        g_pTennis->setGameType(3);
        sides.reqStart_game(0);
        sides.setStart_game();
        // Asked after setStart_game, so side 1 is still waiting when the menu is entered and it is
        // the menu's init that has to take the request.
        if (k.request) sides.reqStart_game(1);
        g_pTennis->pLoopManager_->setMode(2);
        game_.frames(2);
        EXPECT_EQ(k.child, child());
        EXPECT_EQ(k.state1, sides.getState(1));
        EXPECT_FALSE(sides.isReq_vs_game());
        // Without a request the single player's game.
        if (!k.request) {
            EXPECT_EQ(0, g_pTennis->getGameType());
        }
    }
}

TEST_F(MenuTest, TextRowsByCountry) {
    const long country = tennis::slCountry_;
    for (long c : {0L, 1L}) {
        SCOPED_TRACE(c);
        // Set before the menu is entered, since the rows are picked on entry. The value is static
        // and outlives the test, so the old one is put back at the end; the checks in the loop are
        // EXPECTs, which do not return early past that.
        tennis::slCountry_ = c;
        fakeChildren();
        g_pTennis->pLoopManager_->setMode(1);
        game_.frame();
        enter();
        EXPECT_EQ(c == 0 ? 9u : 24u, menu().ulMedalTextRow_);
        EXPECT_EQ(c == 0 ? 13u : 25u, menu().ulPlaystyleTextRow_);
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(menu().ulMedalTextRow_, menu().medalText_[s].row());
            EXPECT_EQ(menu().ulPlaystyleTextRow_, menu().playstyleText_[s].row());
        }
    }
    tennis::slCountry_ = country;
}

TEST_F(MenuTest, DefaultsAtInitAndFinishTwice) {
    fakeChildren();
    // Values unlike the defaults are written first, so the checks after entering pass only if init
    // overwrites them.
    menu().ucCursor_shown_[0] = 0;
    menu().slShown_icon_[1] = 111;
    menu().ucTop_effect_played_ = 1;
    menu().ucWindow_slide_ = 1;
    enter();
    EXPECT_EQ(0.0f, menu().cursorPos_[0].x);
    EXPECT_EQ(0.0f, menu().cursorPos_[0].y);
    EXPECT_EQ(1.0f, menu().cursorPos_[1].x);
    EXPECT_EQ(0.0f, menu().cursorPos_[1].y);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(1, menu().ucCursor_shown_[s]);
        // The icon default depends on the side: 101 for side 0 and 102 for side 1, so the 111
        // written above must be gone.
        EXPECT_EQ(101 + s, menu().slShown_icon_[s]);
        EXPECT_EQ(0, menu().aucContinue_[s]);
    }
    EXPECT_EQ(0, menu().ucTop_effect_played_);
    EXPECT_EQ(0, menu().ucWindow_slide_);
    menu().finish();
    EXPECT_EQ(nullptr, menu().getManager());
    EXPECT_EQ(nullptr, menu().pTimer_);
    EXPECT_EQ(nullptr, menu().pItemGet_);
    EXPECT_EQ(nullptr, menu().pHandle_[usrMenuLoop::kWAIT_PLEASE]);
    // With the manager gone the child mode reads as -1 instead of reaching through a null pointer.
    EXPECT_EQ(-1, menu().getChildMode());
    // A second finish must find nothing left to delete; the log below would otherwise show a child
    // deleted twice.
    menu().finish();
    // Each child deleted once.
    for (long id = 0; id < usrMenuLoop::kCHILDREN; ++id) EXPECT_EQ(1, log_->count(std::to_string(id) + " deleted")) << id;
    g_pTennis->pLoopManager_->setMode(1);
    game_.frame();
}

// A frame count and the digits it should set. At 60 frames a second 1800 is 30 seconds, so units 0
// and tens 3; 2700 is 45, so units 5 and tens 4. Counts that are not multiples of 60 set nothing.
struct TimerCase {
    unsigned long frames;
    int units, tens;   // -1: nothing set
};

TEST_F(MenuTest, TheCountDownChangesOnWholeSeconds) {
    fakeChildren();
    enter();
    H* timer = menu().pTimer_;
    ASSERT_NE(nullptr, timer);
    for (const TimerCase& k : {TimerCase{1800, 0, 3}, TimerCase{1799, -1, -1}, TimerCase{1741, -1, -1},
                               TimerCase{1770, -1, -1}, TimerCase{0, 0, 0}, TimerCase{2700, 5, 4}}) {
        SCOPED_TRACE(k.frames);
        // The handle keeps its whole history, so the number of earlier calls marks where the new
        // ones begin.
        const size_t before = calls(timer, H::kSetCurrentMomentumId).size();
        menu().setTimer(k.frames);
        const auto after = calls(timer, H::kSetCurrentMomentumId);
        if (k.units < 0) {
            EXPECT_EQ(before, after.size());
            continue;
        }
        ASSERT_EQ(before + 2, after.size());
        // The units go out first on branch 1, then the tens on branch 10; the last number is the
        // digit itself.
        EXPECT_EQ((std::vector<int>{1, -1, k.units}), after[before]);
        EXPECT_EQ((std::vector<int>{10, -1, k.tens}), after[before + 1]);
    }
    // Every frame from 1799 to 1741 changes nothing.
    const size_t before = calls(timer, H::kSetCurrentMomentumId).size();
    // These are the 59 counts strictly between 30 seconds (1800) and 29 seconds (1740).
    for (unsigned long f = 1799; f >= 1741; --f) menu().setTimer(f);
    EXPECT_EQ(before, calls(timer, H::kSetCurrentMomentumId).size());
}

TEST_F(MenuTest, EndingThePanelsHidesBothSidesAndClearsTheContinueFlags) {
    fakeChildren();
    enter();
    for (int s = 0; s < 2; ++s) {
        // All three kinds of panel are started so that ending one kind can be seen to leave the
        // others running.
        menu().pMedalPanel_[s]->play();
        menu().pGearPanel_[s]->play();
        menu().pPlaystylePanel_[s]->play();
    }
    menu().aucContinue_[0] = menu().aucContinue_[1] = 1;
    menu().endMedalInfo2D();
    for (int s = 0; s < 2; ++s) {
        EXPECT_FALSE(menu().pMedalPanel_[s]->running || menu().pMedalPanel_[s]->visible);
        EXPECT_TRUE(menu().pGearPanel_[s]->running && menu().pGearPanel_[s]->visible);
        EXPECT_EQ(0, menu().aucContinue_[s]);
    }
    // Set again because endMedalInfo2D has just cleared it; endGearInfo2D has to clear the flags
    // by itself.
    menu().aucContinue_[1] = 1;
    menu().endGearInfo2D();
    for (int s = 0; s < 2; ++s) {
        EXPECT_FALSE(menu().pGearPanel_[s]->running || menu().pGearPanel_[s]->visible);
        EXPECT_TRUE(menu().pPlaystylePanel_[s]->visible);
        EXPECT_EQ(0, menu().aucContinue_[s]);
    }
}

// ---- the main menu through the start path "2/0" ----

class MainMenu : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The start-up takes the path's top mode; here the test does.
        ASSERT_TRUE(mtrLoopManager::setStartPath("2/0"));
        g_pTennis->pLoopManager_->setMode(2);
        game_.frame();
        ASSERT_EQ(2, top());
        ASSERT_EQ(0, child());
    }
    // The cast holds only while child 0 is the game's own, so a test that fakes the children must
    // keep id 0.
    usrMainmenuLoop& main() { return *static_cast<usrMainmenuLoop*>(menu().getChild(0)); }
    bool shows(const std::string& line) const { return game_.shows(line); }
    optiontest::Panel panel_{game_};
};

TEST_F(MainMenu, ShowsTheFourItemsAndTheBlinkingMarker) {
    EXPECT_TRUE(shows("35 15 7 [MAIN MENU]"));
    const char* items[] = {"ARCADE", "VERSUS", "WATCH", "OPTION"};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(shows("40 " + std::to_string(17 + i) + " 7 " + items[i])) << items[i];
    int shown = 0;
    // The marker is on for half of a 16-frame cycle, so 16 frames in a row show it 8 times
    // wherever in the cycle the count starts.
    for (int f = 0; f < 16; ++f) {
        game_.frame();
        shown += shows("38 17 7 >>") ? 1 : 0;
    }
    EXPECT_EQ(8, shown);
}

TEST_F(MainMenu, TheCursorWraps) {
    panel_.tap("UP");
    EXPECT_EQ(3, main().getCursor());
    // The marker's row is 17 plus the cursor, so item 3 is at row 20. The tap may end in the dark
    // half of the blink, which is accepted as well.
    EXPECT_TRUE(shows("38 20 7 >>") || main().getBlink() > 8);
    panel_.tap("DOWN");
    EXPECT_EQ(0, main().getCursor());
    panel_.tap("DOWN");
    EXPECT_EQ(1, main().getCursor());
}

// A shot held when the menu opens does not decide; a press decides and
// acts in the 31st frame after it.
TEST_F(MainMenu, FirstFrameRefusedThenActsThirtyOneFramesAfterThePress) {
    // Frames from a press until the pad's trigger shows it.
    ASSERT_EQ(nullptr, game_.control("press 1 PUSH1"));
    // The delay is measured rather than assumed, because the second press below has to be timed by
    // it. The limit of 8 keeps the loop from hanging if the trigger never shows.
    int latency = 0;
    while ((g_pTennis->pPad_[0]->getTrigger() & 0x400) == 0 && latency < 8) {
        game_.frame();
        ++latency;
    }
    panel_.releaseAll({"PUSH1"});
    // The measuring press may have decided an item already; init puts the menu back to undecided.
    main().init();
    ASSERT_FALSE(main().isDecided());
    // The trigger seen in the menu's first frame after its init.
    ASSERT_EQ(nullptr, game_.control("press 1 PUSH1"));
    // Runs one frame less than the delay. With a delay of 2, one frame passes, init runs, and the
    // next frame is both the menu's first and the one that shows the trigger.
    for (int i = 1; i < latency; ++i) game_.frame();
    main().init();
    game_.frame();
    // Without the trigger in this very frame, the undecided menu below would prove nothing.
    ASSERT_NE(0u, g_pTennis->pPad_[0]->getTrigger() & 0x400);
    EXPECT_FALSE(main().isDecided());
    panel_.releaseAll({"PUSH1"});
    // Cleared before the press, so the loop below ends only on a switch that this press caused.
    trace_.clear();
    panel_.pressTogether({"PUSH1"});
    ASSERT_TRUE(main().isDecided());
    int frames = 0;
    while (trace_.to("/2").empty() && frames < 100) {
        panel_.frame();
        ++frames;
    }
    // Requested in the 31st frame, carried out in the next.
    EXPECT_EQ(32, frames);
    EXPECT_EQ((std::vector<long>{3}), trace_.to("/2"));
    panel_.releaseAll({"PUSH1"});
}

// Number of DOWN taps from the first item and what the shot should lead to. Two taps, for example,
// reach WATCH: game type 4, child 3, top mode still 2. A type of -1 is not checked.
struct ItemCase {
    int downs;
    long type;
    long child;   // -1: the top mode below
    long top;
};

TEST_F(MainMenu, EachItemActs) {
    for (const ItemCase& k : {ItemCase{0, 0, 3, 2}, ItemCase{1, 1, 2, 2}, ItemCase{2, 4, 3, 2}, ItemCase{3, -1, -1, 7}}) {
        SCOPED_TRACE(k.downs);
        // The main menu stays real because it is under test; the children it leads to are fakes.
        fakeChildren(0);
        g_pTennis->pLoopManager_->setMode(1);
        game_.frame();
        mtrLoopManager::setStartPath("2/0");
        g_pTennis->pLoopManager_->setMode(2);
        game_.frame();
        ASSERT_EQ(0, child());
        // No item sets type 3, so a match with the expected type shows that the item wrote it.
        g_pTennis->setGameType(3);
        for (int i = 0; i < k.downs; ++i) panel_.tap("DOWN");
        panel_.tap("PUSH1");
        // Enough for the 31 frames of waiting after the decision and the frame that carries out
        // the switch.
        game_.frames(40);
        EXPECT_EQ(k.top, top());
        if (k.child >= 0) {
            EXPECT_EQ(k.child, child());
        }
        if (k.type >= 0) {
            EXPECT_EQ(k.type, g_pTennis->getGameType());
        }
    }
}

}  // namespace
