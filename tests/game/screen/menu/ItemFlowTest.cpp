// The item screens' shared flow on the headless root: the hand-over in the
// order versus request, medals, gear, play style, then the arcade or the
// arcade select; a side joining; the count-down; the close step's frames.
#include <gtest/gtest.h>

#include "game/data/Backup.h"
#include "tests/game/screen/menu/ItemFixture.h"

namespace {

using namespace itemtest;

// The menu's children are the fixture's fakes.
using ItemFlow = ItemTest;

// nextItem answers with the next item screen after the one passed in, or -1 when the card has
// nothing left for a later one. The items are added from the back of the order to the front, so
// each addition has to displace the answer before it.
TEST_F(ItemFlow, NextScreenInTheOrderMedalsGearPlayStyleForTheGameMaster) {
    play();
    EXPECT_EQ(-1, item::nextItem(item::kGEARCOLOR, false));
    style(0, 3, 1);
    EXPECT_EQ(item::kPLAYSTYLE, item::nextItem(item::kGEARCOLOR, false));
    gear(0, 1, {1, 2});
    EXPECT_EQ(item::kGEAR, item::nextItem(item::kGEARCOLOR, false));
    medals(0, {{0, 0}});
    EXPECT_EQ(item::kMEDAL, item::nextItem(item::kGEARCOLOR, false));
    // Only later screens follow.
    EXPECT_EQ(item::kGEAR, item::nextItem(item::kMEDAL, false));
    // Medals, gear and play style are all still on the card, so the answers differ by the screen
    // passed in alone.
    EXPECT_EQ(item::kPLAYSTYLE, item::nextItem(item::kGEAR, false));
    EXPECT_EQ(-1, item::nextItem(item::kPLAYSTYLE, false));
}

TEST_F(ItemFlow, WithBothPlayingEitherSidesItemCounts) {
    play(true);
    ASSERT_TRUE(item::bothPlaying());
    // The gear goes to side 1 while side 0, the game master, has nothing. The flag passed to
    // nextItem therefore decides whether it is found.
    gear(1, 0, {2, 3}, true);
    EXPECT_EQ(item::kGEAR, item::nextItem(item::kMEDAL, true));
    // One player: the game master's player alone.
    EXPECT_EQ(-1, item::nextItem(item::kMEDAL, false));
}

TEST_F(ItemFlow, WithoutItemsTheArcadeOrTheArcadeSelect) {
    play();
    item::handOver(item::kMEDAL, false);
    // handOver only asks for the next mode; the manager enters it in the following frame, so the
    // child can't be checked before this.
    frame();
    EXPECT_EQ(item::kARCADE_SELECT, child());
    item::handOver(item::kMEDAL, true);
    game_.frame();
    EXPECT_EQ(item::kTOP_ARCADE, top());
}

TEST_F(ItemFlow, AVersusRequestGoesFirstByTheDoublesSetting) {
    struct Case {
        bool doubles;
        long child;
        long gameType;
    };
    for (Case c : {Case{true, item::kVERSUS_SELECT, 0}, Case{false, item::kCHARACTER_SELECT, 1}}) {
        SCOPED_TRACE(c.doubles);
        // The second pass would otherwise start with both sides still playing from the first. The
        // game type goes back to 0 as well, so that the 1 expected for the singles case must come
        // from the hand-over.
        sides().reset(0);
        sides().reset(1);
        g_pTennis->slGameType_ = 0;
        play();
        // A waiting medal would win over gear and play style, so it shows that the request comes
        // before the items.
        medals(0, {{0, 0}});
        g_pTennis->pBackup_->setDoubles(c.doubles);
        challenger(1);
        int closes = 0;
        // The static pointer lets the callback do without a capture. It is aimed anew in each pass
        // because closes is local to the loop body.
        static int* counter = nullptr;
        counter = &closes;
        item::handOver(item::kGEARCOLOR, false, [] { ++*counter; });
        frame();
        EXPECT_EQ(c.child, child());
        EXPECT_TRUE(sides().isGameplaying(1));
        EXPECT_EQ(c.gameType, g_pTennis->getGameType());
        EXPECT_EQ(1, closes) << "the versus select is no item screen";
    }
}

TEST_F(ItemFlow, ASideThatJoinsHasNothingHereAndTheOtherPanelTellsIt) {
    play();
    // Side 1 is passed true as well, yet a side that isn't playing is absent whatever it holds.
    int32_t states[2] = {item::sideState(0, true), item::sideState(1, true)};
    EXPECT_EQ(item::kCHOOSES, states[0]);
    EXPECT_EQ(item::kABSENT, states[1]);
    H* panels[2] = {menu().pGearPanel_[0], menu().pGearPanel_[1]};
    ASSERT_NE(nullptr, panels[0]);
    item::showOtherSide(panels[0], 0, states);
    EXPECT_TRUE(started(panels[0], 49));
    // join changes nothing until a start request is there. With one, it moves the absent side to
    // kNOTHING and switches the other panel from branch 49 to branch 50.
    EXPECT_FALSE(item::join(states, panels));
    challenger(1);
    EXPECT_TRUE(item::join(states, panels));
    EXPECT_EQ(item::kNOTHING, states[1]);
    EXPECT_TRUE(finished(panels[0], 49));
    EXPECT_TRUE(started(panels[0], 50));
    EXPECT_FALSE(momentum(panels[0], 50, 20)) << "list 20 is the 2P panel's";
}

TEST_F(ItemFlow, TheSecondSideJoiningTurnsThe2PPanelToList20) {
    // Side 1 starts alone here, so the roles are swapped and the panel to be told is the 2P one.
    sides().reqStart_game(1);
    sides().setStart_game();
    int32_t states[2] = {item::sideState(0, false), item::sideState(1, true)};
    H* panels[2] = {menu().pMedalPanel_[0], menu().pMedalPanel_[1]};
    challenger(0);
    EXPECT_TRUE(item::join(states, panels));
    EXPECT_TRUE(started(panels[1], 50));
    EXPECT_TRUE(momentum(panels[1], 50, 20));
}

TEST_F(ItemFlow, CountDownStopsAtZeroAndWhileNobodyChooses) {
    int32_t count = 1;
    item::countDown(count, true);
    EXPECT_EQ(0, count);
    item::countDown(count, true);
    EXPECT_EQ(0, count);
    count = 5;
    item::countDown(count, false);
    EXPECT_EQ(5, count);
}

TEST_F(ItemFlow, CloseFramesTheSmallerWithBothElseTheMastersSide) {
    // The master's 40 is the larger value, so playing alone can't be mistaken for taking the
    // minimum; with both playing, 12 wins.
    const int32_t frames[2] = {40, 12};
    play();
    EXPECT_EQ(40, item::closeFrames(frames));
    sides().reqStart_game(1);
    sides().setStart_vs();
    EXPECT_EQ(12, item::closeFrames(frames));
}

TEST_F(ItemFlow, DoneWaitsForTheExitFramesAndTheCardCues) {
    const int32_t states[2] = {item::kCHOOSES, item::kABSENT};
    const uint8_t undecided[2] = {0, 1};
    const uint8_t decided[2] = {1, 1};
    // 99 exit frames don't help an undecided side. Once decided, the count must exceed 30: 30
    // still waits and 31 is done. The absent side's counter of 0 holds nothing up.
    EXPECT_FALSE(item::done(states, undecided, {99, 0}, 30, true));
    EXPECT_FALSE(item::done(states, decided, {30, 0}, 30, true));
    EXPECT_TRUE(item::done(states, decided, {31, 0}, 30, true));
}

}  // namespace
