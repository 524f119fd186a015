// The play style screen on the headless root: the current and offered
// styles with their gauges (an equal offer shown as the next id, 46 as 0
// with row 0), the style name's text id, the lever, accepting and
// declining on the card, and the last hand-over.
#include <gtest/gtest.h>

#include <cstring>

#include "game/effect/VkUtil.h"
#include "game/screen/menu/ItemPlaystyleLoop.h"
#include "tests/game/screen/menu/ItemFixture.h"

namespace {

using namespace itemtest;
using P = usrItemPlaystyleLoop;

// A style number whose effect id is the given one; -1 none.
signed char styleWithId(int id) {
    // The bound is inclusive because kPLAYSTYLE_MAX is itself a style number. The first style with
    // the id is returned.
    for (int s = 0; s <= static_cast<int>(vk_util::kPLAYSTYLE_MAX); ++s)
        if (vk_util::getPlaystyleVkId(s) == id) return static_cast<signed char>(s);
    return -1;
}

class Playstyle : public ItemTest {
protected:
    long screenId() const override { return item::kPLAYSTYLE; }
    P& start() {
        P& s = open<P>(item::kPLAYSTYLE);
        frame();
        return s;
    }
    // Decisions open at kDECIDE_FROM itself, so the comparison includes it. Tests call this before
    // decide(), as an earlier push is not what they examine.
    void untilDecisions(P& s) { ASSERT_TRUE(until([&] { return s.slCount_ <= P::kDECIDE_FROM; }, 40)); }
    H* panel(long side) { return menu().pPlaystylePanel_[side]; }
};

TEST_F(Playstyle, TextIdsOfTheEffectIds) {
    // Each pair is an effect id and its text id. Several ids share a text: 5 and 25 both give 11,
    // and 10 and 30 both give 5.
    const long cases[][2] = {{3, 3}, {5, 11}, {9, 15}, {10, 5}, {15, 10}, {25, 11}, {30, 5}, {41, 21}};
    for (const auto& c : cases) EXPECT_EQ(c[1], P::translateVkIdToTxtId(c[0])) << c[0];
}

TEST_F(Playstyle, TheGaugeTableRows) {
    EXPECT_EQ(5, g_change_playstyle_param[0][0]);
    EXPECT_EQ(3, g_change_playstyle_param[19][3]);
    // Rows 20 to 39 repeat rows 0 to 19, so ids 20 apart within that range show the same gauges.
    // Rows 41 and 45 are checked by value below.
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(0, std::memcmp(g_change_playstyle_param[r], g_change_playstyle_param[r + 20], 4 * sizeof(int32_t)));
    const int32_t last[4] = {6, 5, 6, 8};
    EXPECT_EQ(0, std::memcmp(last, g_change_playstyle_param[45], sizeof last));
    const int32_t r41[4] = {5, 8, 6, 6};
    EXPECT_EQ(0, std::memcmp(r41, g_change_playstyle_param[41], sizeof r41));
}

TEST_F(Playstyle, AnEqualOfferShowsTheNextId) {
    play();
    const signed char s3 = styleWithId(3);
    ASSERT_GE(s3, 0);
    style(0, s3, s3);
    P& s = start();
    ASSERT_EQ(item::kCHOOSES, s.aslState_[0]);
    EXPECT_EQ(3, s.aslCurrent_[0]);
    // Current and offered would both be 3, so the offer moves on to 4. Gauge rows and models count
    // from 0, so id 4 uses row 3 and model 3, while the current id 3 uses row 2.
    EXPECT_EQ(4, s.aslOffered_[0]);
    EXPECT_TRUE(has(effecttest::calls(panel(0), kMODEL), {29, 1, 3}));
    const int32_t* row = g_change_playstyle_param[3];
    // The gauges are not in branch order: columns 1 and 2 drive 41 and 42, columns 0 and 3 drive
    // 111 and 112. The current style's branches lie ten lower, such as 31 and 102.
    EXPECT_TRUE(momentum(panel(0), 41, row[1]));
    EXPECT_TRUE(momentum(panel(0), 42, row[2]));
    EXPECT_TRUE(momentum(panel(0), 111, row[0]));
    EXPECT_TRUE(momentum(panel(0), 112, row[3]));
    const int32_t* now = g_change_playstyle_param[2];
    EXPECT_TRUE(momentum(panel(0), 31, now[1]));
    EXPECT_TRUE(momentum(panel(0), 102, now[3]));
}

TEST_F(Playstyle, AnEqualOfferOf46WrapsTo0WithRow0AndModel0) {
    play();
    const signed char s46 = styleWithId(46);
    ASSERT_GE(s46, 0);
    style(0, s46, s46);
    P& s = start();
    // The step from 46 goes to 0 instead of 47. One less than 0 would be -1, so both the model and
    // the gauge row are held at 0.
    EXPECT_EQ(0, s.aslOffered_[0]);
    EXPECT_TRUE(has(effecttest::calls(panel(0), kMODEL), {29, 1, 0}));
    const int32_t* row = g_change_playstyle_param[0];
    EXPECT_TRUE(momentum(panel(0), 41, row[1]));
    EXPECT_TRUE(momentum(panel(0), 112, row[3]));
    // These compare addresses, not contents: an argument outside the table on either side returns
    // row 0 itself.
    EXPECT_EQ(row, P::gauges(-1));
    EXPECT_EQ(row, P::gauges(47));
}

TEST_F(Playstyle, WithoutACardTheCurrentStyleIsTheCharactersPlusOne) {
    play();
    pl(0).slChara = 6;
    style(0, 20, 3);
    P& s = start();
    // The screen is opened with the card in use, then the flag is cleared and the display step
    // called again by hand. Character 6 then gives style 7, whose effect id is expected instead of
    // the card's style 3.
    pl(0).card_data.ulCard_flag &= ~player::kCARD_USE;
    s.showChallengeNewPlaystyle(0);
    EXPECT_EQ(vk_util::getPlaystyleVkId(7), s.aslCurrent_[0]);
}

TEST_F(Playstyle, DecliningClearsThePendingStyle) {
    play();
    style(0, 20, 3);
    P& s = start();
    untilDecisions(s);
    // The lever has not been touched, so the push takes the default choice, which is to decline.
    // The pending 20 is dropped, 3 stays current and the refusal is recorded on the card.
    decide(0);
    ASSERT_EQ(1, s.aucDecided_[0]);
    const CARD_DATA& d = pl(0).card_data;
    EXPECT_EQ(3, d.scPlaystyle);
    EXPECT_EQ(-1, d.scNew_playstyle);
    EXPECT_EQ(1, d.scPlaystyle_decline);
    EXPECT_FALSE(pl(0).isNew_playstyle());
    EXPECT_TRUE(started(panel(0), 152));
    EXPECT_TRUE(momentum(panel(0), 152, 1));
}

TEST_F(Playstyle, AcceptingMakesThePendingStyleCurrentAndRebuildsTheParameters) {
    play();
    style(0, 20, 3);
    P& s = start();
    press(0, "LEFT");
    frames(3);
    release(0, "LEFT");
    EXPECT_EQ(P::kACCEPT, s.aslChoice_[0]);
    // The lever is held for several frames, yet the cursor moves and sounds once.
    EXPECT_EQ(1, sounds(kSE_CURSOR_SELECT));
    EXPECT_TRUE(started(panel(0), 91));
    EXPECT_TRUE(finished(panel(0), 81));
    untilDecisions(s);
    decide(0);
    const CARD_DATA& d = pl(0).card_data;
    EXPECT_EQ(20, d.scPlaystyle) << "the pending style number, not its effect id";
    EXPECT_EQ(-1, d.scNew_playstyle);
    EXPECT_FALSE(momentum(panel(0), 152, 1));
    // The whole modifier row is compared, since changing the style number on the card must also
    // rebuild the player's parameters.
    EXPECT_EQ(0, std::memcmp(player::aPlaystyleData[20], pl(0).pPlayerData->modifiers(),
                             sizeof player::aPlaystyleData[20]))
        << "the play parameters of the new style";
}

TEST_F(Playstyle, TheCountDownKeepsTheCurrentStyle) {
    play();
    style(0, 20, 3);
    P& s = start();
    // With no input the time-out decides on the default choice, so it has the effect of declining
    // and style 3 stays.
    ASSERT_TRUE(until([&] { return s.aucDecided_[0] != 0; }, P::kCOUNT_DOWN + 2));
    EXPECT_EQ(0, s.slCount_);
    EXPECT_EQ(3, pl(0).card_data.scPlaystyle);
}

TEST_F(Playstyle, AVersusGameAlwaysEndsInTheArcade) {
    play(true);
    g_pTennis->slGameType_ = 1;
    style(0, 20, 3);
    P& s = start();
    // Side 1 has no offer and holds nothing up; side 0's decision alone starts the closing and the
    // hand-over.
    EXPECT_EQ(item::kNOTHING, s.aslState_[1]);
    untilDecisions(s);
    decide(0);
    frames(17);
    EXPECT_TRUE(momentum(panel(0), 1, 11)) << "the panel closes 17 frames after";
    ASSERT_TRUE(until([&] { return top() == item::kTOP_ARCADE; }, 40));
    EXPECT_EQ(-1, child()) << "the menu mode has ended";
}

TEST_F(Playstyle, AgainstTheComputerTheArcadeSelectUnlessTheCourseIsDecided) {
    play();
    style(0, 20, 3);
    P& s = start();
    untilDecisions(s);
    decide(0);
    ASSERT_TRUE(until([&] { return child() != item::kPLAYSTYLE; }, 40));
    EXPECT_EQ(item::kARCADE_SELECT, child());
}

TEST_F(Playstyle, ACourseAlreadyDecidedGoesToTheArcade) {
    play();
    style(0, 20, 3);
    // The flag is set before the screen opens. With it the exit skips the arcade select that the
    // test above reaches from the same offer and push.
    pl(0).bAc_mode_decided = 1;
    P& s = start();
    untilDecisions(s);
    decide(0);
    ASSERT_TRUE(until([&] { return top() == item::kTOP_ARCADE; }, 40));
}

}  // namespace
