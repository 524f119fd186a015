// The gear item screen on the headless root: the panel pages of a new or
// renewed wear or racket, the wear preview, the lever held left and right,
// the decision with a ready model, what the card owns and wears after it,
// the panel left open for a play style, the model sliding out, the racket's
// turn by the count-down; a racket that never loads decides at 0.
#include <gtest/gtest.h>

#include <cmath>

#include "game/screen/menu/ItemGearLoop.h"
#include "tests/game/screen/menu/ItemFixture.h"

namespace {

using namespace itemtest;
using G = usrItemGearLoop;

class Gear : public ItemTest {
protected:
    long screenId() const override { return item::kGEAR; }
    // The country is static and outlives the test, so the value saved when the fixture was built
    // is put back.
    void TearDown() override {
        tennis::slCountry_ = country_;
        ItemTest::TearDown();
    }
    // Opening only sets the mode, and the extra frame lets the manager enter the screen. Tests set
    // up the card before this call, because the screen's state and panel pages are checked right
    // after it.
    G& start() {
        G& s = open<G>(item::kGEAR);
        frame();
        return s;
    }
    void renewedWear(long country);
    void windowSound(bool continuing);
    // Stands in for a finished load by writing the state directly. The previews must exist
    // already, so it is called after start().
    void ready(long side) { models().pModel[side].slLoadState = costume_model::kREADY; }
    void untilDecisions(G& s) { ASSERT_TRUE(until([&] { return s.slCount_ <= G::kDECIDE_FROM; }, 40)); }
    H* panel(long side) { return menu().pGearPanel_[side]; }
    long country_ = tennis::slCountry_;
};

// Shared by both country tests. The one expectation that depends on the country is the list on
// branch 13: 101 with a country set, 1 without.
void Gear::renewedWear(long country) {
    {
        tennis::slCountry_ = country;
        play();
        pl(0).slChara = 0;
        // Model 0 in colour 9 is a pair that also brings up the alternative body checked below.
        gear(0, 0, {0, 9}, true);
        G& s = start();
        ASSERT_EQ(item::kCHOOSES, s.aslState_[0]);
        EXPECT_EQ(G::kWEAR, s.aucCategory_[0]);
        EXPECT_EQ(1, s.aucRenewed_[0]);
        EXPECT_TRUE(momentum(panel(0), 13, country != 0 ? 101 : 1));
        EXPECT_TRUE(momentum(panel(0), 151, 1));
        EXPECT_TRUE(momentum(panel(0), 1, 10)) << "opened afresh";
        // The preview: one colour slot, the alternative body for wear 0 in
        // colours 9 and 10, 15 frames into its motion.
        costume_model* c = s.preview(0);
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(1, c->ucColorNum);
        EXPECT_EQ(9, c->getColor());
        EXPECT_EQ(1, c->bSpBody);
        EXPECT_FLOAT_EQ(15.0f, c->vAnimInfo[0].fStart);
        // Only the wear is new, so the preview carries the racket the card already has.
        EXPECT_EQ(pl(0).card_data.racket.colour, c->racket.colour);
    }
}

TEST_F(Gear, ARenewedWearShowsTheRenewedPage) { renewedWear(0); }
TEST_F(Gear, ARenewedWearShowsTheCountryRenewedPage) { renewedWear(1); }

TEST_F(Gear, ANewRacketWithoutCountryTakesList2) {
    play();
    gear(0, 1, {2, 4});
    G& s = start();
    EXPECT_EQ(G::kRACKET, s.aucCategory_[0]);
    EXPECT_EQ(0, s.aucRenewed_[0]);
    // This test sets no country itself, so list 2 depends on slCountry_ still having its starting
    // value; the restore in TearDown matters here.
    EXPECT_TRUE(momentum(panel(0), 13, 2));
    EXPECT_TRUE(momentum(panel(0), 151, 11));
    EXPECT_TRUE(momentum(panel(0), 12, 1));
    // A racket has its own loader and position instead of a costume preview, which is why the
    // preview is null.
    EXPECT_NE(nullptr, s.apRacketLoad_[0]);
    EXPECT_FLOAT_EQ(-2.0f, s.avRacketPos_[0].x);
    EXPECT_EQ(nullptr, s.preview(0));
}

TEST_F(Gear, LeverLeftThenRightReturnsToKeepWithOneSoundEach) {
    play();
    gear(0, 0, {3, 2});
    G& s = start();
    // The choice starts on keep, so a decision without touching the lever leaves the current gear
    // on.
    EXPECT_EQ(G::kKEEP, s.aslChoice_[0]);
    press(0, "LEFT");
    // Six frames hold the lever well past the one that moves the choice, so a repeat would show up
    // as a second sound. The sound count runs on through the whole test, hence 2 after the move
    // back.
    frames(6);
    EXPECT_EQ(G::kWEAR_NEW, s.aslChoice_[0]);
    EXPECT_EQ(1, sounds(kSE_CURSOR_SELECT)) << "holding does not repeat it";
    EXPECT_TRUE(momentum(panel(0), 151, 3));
    release(0, "LEFT");
    press(0, "RIGHT");
    frames(6);
    release(0, "RIGHT");
    EXPECT_EQ(G::kKEEP, s.aslChoice_[0]);
    EXPECT_EQ(2, sounds(kSE_CURSOR_SELECT));
    EXPECT_TRUE(momentum(panel(0), 151, 2));
}

TEST_F(Gear, WearingTheNewItemAndNoPlayStyleSlidesTheModelOut) {
    play();
    pl(0).slChara = 0;
    gear(0, 0, {3, 2});
    G& s = start();
    // A decision needs both a ready model and a count-down at or below kDECIDE_FROM, so both are
    // arranged before the button is pressed.
    ready(0);
    press(0, "LEFT");
    frames(3);
    release(0, "LEFT");
    untilDecisions(s);
    decide(0);
    ASSERT_EQ(1, s.aucDecided_[0]);
    const CARD_DATA& d = pl(0).card_data;
    EXPECT_EQ(3, d.wear.model);
    EXPECT_EQ(2, d.wear.colour);
    // Ownership is one word per model with one bit per colour: model 3 in colour 2 is bit 2 of
    // aulWear[3].
    EXPECT_TRUE((d.aulWear[3] >> 2) & 1u);
    EXPECT_TRUE(started(panel(0), 152));
    // decide() ends on the frame in which the pad saw the button, so frames run from here count
    // from the decision. The 17th sets the leaving flag and already moves the model one
    // kLEAVE_STEP to the left.
    const float x = s.preview(0)->vPos.x;
    frames(16);
    EXPECT_EQ(0, s.aucLeaving_[0]);
    frame();
    EXPECT_EQ(1, s.aucLeaving_[0]) << "17 frames after the decision";
    EXPECT_TRUE(momentum(panel(0), 1, 11));
    EXPECT_NEAR(x - G::kLEAVE_STEP, s.preview(0)->vPos.x, 1e-3f);
    ASSERT_TRUE(until([&] { return child() != item::kGEAR; }, 20));
    EXPECT_EQ(item::kARCADE_SELECT, child());
    EXPECT_FALSE(panel(0)->running) << "the gear panels close before the arcade select";
}

TEST_F(Gear, APlayStyleFollowingKeepsThePanelOpenAndTheModelInPlace) {
    play();
    pl(0).slChara = 0;
    gear(0, 0, {3, 2});
    // The waiting play style is the difference from the test before: the next screen uses the same
    // panel, so it must not be closed.
    style(0, 5, 1);
    G& s = start();
    ready(0);
    untilDecisions(s);
    decide(0);
    // The play style page replaces the wear page at once.
    EXPECT_TRUE(finished(panel(0), 90));
    EXPECT_TRUE(momentum(panel(0), 90, 2));
    const float x = s.preview(0)->vPos.x;
    // 25 frames go past the 17 after which the model would have started to leave.
    frames(25);
    EXPECT_EQ(0, s.aucLeaving_[0]);
    EXPECT_FLOAT_EQ(x, s.preview(0)->vPos.x) << "the model stays";
    EXPECT_EQ(1, menu().aucContinue_[0]);
    EXPECT_TRUE(momentum(panel(0), 13, 10)) << "the play style page";
    ASSERT_TRUE(until([&] { return child() != item::kGEAR; }, 40));
    EXPECT_EQ(item::kPLAYSTYLE, child());
    EXPECT_TRUE(panel(0)->running);
    // List 11 on branch 1 is what the panel gets when the model leaves, so it must not appear
    // here.
    EXPECT_FALSE(momentum(panel(0), 1, 11));
}

void Gear::windowSound(bool continuing) {
    play();
    gear(0, 1, {2, 4});
    // The flag has to be set before the screen starts, as the gear screen leaves it for the play
    // style screen. It starts branch 91 and keeps the slide sound away.
    menu().aucContinue_[0] = continuing ? 1 : 0;
    G& s = start();
    EXPECT_EQ(continuing, started(panel(0), 91));
    // The count-down must be past kSOUND_FRAME, or a missing sound would prove nothing.
    frames(4);
    EXPECT_LT(s.slCount_, G::kSOUND_FRAME);
    EXPECT_EQ(continuing ? 0 : 1, sounds(kSE_SLIDE));
}

TEST_F(Gear, TheWindowSoundForAPanelOpenedAfresh) { windowSound(false); }
TEST_F(Gear, NoWindowSoundForAPanelLeftOpen) { windowSound(true); }

TEST_F(Gear, ARacketThatNeverLoadsDecidesAtZeroKeepingTheCurrentOne) {
    play();
    gear(0, 1, {2, 4});
    // A copy, because the decision may write to the card's racket.
    const CARD_DATA::gear before = pl(0).card_data.racket;
    G& s = start();
    untilDecisions(s);
    decide(0);
    EXPECT_EQ(0, s.aucDecided_[0]) << "not before the model is there";
    // The button was ignored without a model, so the count-down has to run out. The choice is
    // still keep, so the racket worn stays the same, while the offered one is marked as owned:
    // model 2, colour 4, bit 4 of aulRacket[2].
    ASSERT_TRUE(until([&] { return s.aucDecided_[0] != 0; }, G::kCOUNT_DOWN));
    EXPECT_EQ(0, s.slCount_);
    EXPECT_EQ(before.model, pl(0).card_data.racket.model);
    EXPECT_EQ(before.colour, pl(0).card_data.racket.colour);
    EXPECT_TRUE((pl(0).card_data.aulRacket[2] >> 4) & 1u) << "owned either way";
    EXPECT_TRUE(started(panel(0), 152));
    EXPECT_TRUE(momentum(panel(0), 152, 11));
    ASSERT_TRUE(until([&] { return child() == item::kARCADE_SELECT; }, 40));
}

TEST_F(Gear, TheRacketTurnsADegreeAFrameAndStopsWithTheCountDown) {
    const _sSerial::_sVector3d at{7.0f, -3.7f, -20.0f};
    const _sSerial::_sMatrix34 a = G::racketMatrix(at, 100);
    const _sSerial::_sMatrix34 b = G::racketMatrix(at, 101);
    // Multiplying by the inverse cancels the position and the shared orientation, leaving the turn
    // for one count: 1 degree, or 0.01745 radians, about the racket's own z axis. The count falls
    // during play, so on screen the turn runs the other way, from 101 to 100.
    const _sSerial::_sMatrix34 turn = a.getInverse() * b;
    const float one = 0.017453292f;
    EXPECT_NEAR(std::cos(one), turn.m[0][0], 1e-5f);
    EXPECT_NEAR(-std::sin(one), turn.m[0][1], 1e-5f);
    EXPECT_NEAR(std::sin(one), turn.m[1][0], 1e-5f);
    EXPECT_NEAR(1.0f, turn.m[2][2], 1e-5f);
    EXPECT_NEAR(7.0f, a.m[0][3], 1e-5f);
    // The count-down, and with it the turn, stops once every side decided.
    play();
    gear(0, 1, {2, 4});
    G& s = start();
    ASSERT_TRUE(until([&] { return s.aucDecided_[0] != 0; }, G::kCOUNT_DOWN));
    const int32_t stopped = s.slCount_;
    frames(5);
    EXPECT_EQ(stopped, s.slCount_);
}

TEST_F(Gear, BothPlayingTheSecondSidesItemAloneAndWaitPlease) {
    play(true);
    gear(0, 0, {3, 2});
    gear(1, 1, {2, 4});
    pl(0).slChara = 0;
    G& s = start();
    EXPECT_TRUE(momentum(panel(1), 1, 20));
    EXPECT_TRUE(has(effecttest::calls(panel(1), kMODEL), {30, -1, 1}));
    // With both playing, side 1's racket stands at x 7, where side 0's alone stood at -2.
    EXPECT_FLOAT_EQ(7.0f, s.avRacketPos_[1].x);
    // Only side 0 gets a ready model. Side 1 stays undecided, which is what brings up the
    // wait-please effect after side 0's decision.
    ready(0);
    untilDecisions(s);
    decide(0);
    EXPECT_TRUE(menu().pHandle_[usrMenuLoop::kWAIT_PLEASE]->running);
}

}  // namespace
