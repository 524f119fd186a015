// The gear colour select on the headless root: who chooses, the previews it
// sets up (or finds left by the name entry), the lever's colour wrap with
// the cursor, the decision from count-down 1769 on with a ready preview,
// what it writes on the card, the wait-please effect and the hand-over; a
// preview that never gets ready decides at count-down 0.
#include <gtest/gtest.h>

#include "game/data/Card.h"
#include "game/screen/menu/GearcolorLoop.h"
#include "tests/game/screen/menu/ItemFixture.h"

namespace {

using namespace itemtest;

class Gearcolor : public ItemTest {
protected:
    long screenId() const override { return item::kGEARCOLOR; }
    // The side's player holds a newly issued card.
    void newCard(long side) {
        cardFor(side);
        g_pTennis->pCard_[side]->isNew[0] = g_pTennis->pCard_[side]->isNew[1] = 1;
    }
    usrGearcolorLoop& start() {
        usrGearcolorLoop& s = open<usrGearcolorLoop>(item::kGEARCOLOR);
        frame();
        return s;
    }
    void neverReady(long chara, bool hasPreview);
    void ready(long side) { models().pModel[side].slLoadState = costume_model::kREADY; }
    // Frames until the count-down allows decisions.
    void untilDecisions(usrGearcolorLoop& s) {
        ASSERT_TRUE(until([&] { return s.slCount_ <= usrGearcolorLoop::kDECIDE_FROM; }, 40));
    }
};

TEST_F(Gearcolor, NoNewCardHandsOverInTheFirstFrameWithoutTheWindowSound) {
    play();
    cardFor(0);
    usrGearcolorLoop& s = start();
    EXPECT_EQ(item::kNOTHING, s.aslState_[0]);
    EXPECT_EQ(item::kABSENT, s.aslState_[1]);
    EXPECT_EQ(nullptr, s.preview(0));
    frame();
    EXPECT_EQ(item::kARCADE_SELECT, child());
    EXPECT_EQ(0, sounds(kSE_SLIDE));
}

TEST_F(Gearcolor, TheLeverWrapsColourAndCursorTogether) {
    play();
    newCard(0);
    pl(0).slChara = 0;
    usrGearcolorLoop& s = start();
    ASSERT_EQ(item::kCHOOSES, s.aslState_[0]);
    ASSERT_NE(nullptr, s.preview(0));
    EXPECT_EQ(4, s.preview(0)->ucColorNum);
    ready(0);
    tap(0, "UP", 0x1);
    EXPECT_EQ(3, s.aslColor_[0]);
    EXPECT_EQ(3, s.aucCursor_[0]);
    EXPECT_EQ(3, s.preview(0)->ucColor);
    EXPECT_EQ(5, s.preview(0)->getColor());
    EXPECT_TRUE(started(s.apPanel_[0], 34));
    EXPECT_TRUE(momentum(s.apPanel_[0], 104, 1));
    EXPECT_TRUE(momentum(s.apPanel_[0], 21, 1));
    tap(0, "DOWN", 0x2);
    EXPECT_EQ(0, s.aslColor_[0]);
    EXPECT_EQ(0, s.aucCursor_[0]);
    EXPECT_EQ(0, s.preview(0)->ucColor);
    EXPECT_EQ(2, sounds(kSE_CURSOR_SELECT));
    EXPECT_EQ(0, s.aucDecided_[0]);
}

TEST_F(Gearcolor, TwoNewCardsPreviewsApartWaitPleaseAndTheHandOverAfterTheSecond) {
    play(true);
    newCard(0);
    newCard(1);
    pl(0).slChara = 0;
    pl(1).slChara = 2;
    usrGearcolorLoop& s = start();
    costume_model* a = s.preview(0);
    costume_model* b = s.preview(1);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_FLOAT_EQ(-6.0f, a->vPos.x);
    EXPECT_FLOAT_EQ(15.3f, b->vPos.x);
    EXPECT_FLOAT_EQ(-11.8f, b->vPos.y);
    EXPECT_FLOAT_EQ(-50.0f, b->vPos.z);
    EXPECT_FLOAT_EQ(0.0f, a->vAnimInfo[0].fStart);
    EXPECT_FLOAT_EQ(45.0f, b->vAnimInfo[0].fStart);
    EXPECT_EQ(625, b->vAnimInfo[0].slMotion);
    EXPECT_EQ(94, b->vAnimInfo[0].slMorph);
    EXPECT_EQ(0, a->bMirror);
    EXPECT_EQ(1, b->bMirror);
    EXPECT_EQ(usrGearcolorLoop::previewWear(2), b->ucWear);
    // Side 1's panel: the 2P pages.
    EXPECT_TRUE(momentum(s.apPanel_[1], 49, 20));
    EXPECT_TRUE(has(effecttest::calls(s.apPanel_[1], kMODEL), {10, -1, 1}));
    ready(0);
    ready(1);
    untilDecisions(s);
    H* wait = menu().pHandle_[usrMenuLoop::kWAIT_PLEASE];
    ASSERT_NE(nullptr, wait);
    EXPECT_FALSE(wait->running);
    decide(0);
    EXPECT_EQ(1, s.aucDecided_[0]);
    EXPECT_TRUE(wait->running);
    EXPECT_EQ(1, sounds(kSE_OK));
    frames(44);
    decide(1);
    EXPECT_EQ(1, s.aucDecided_[1]);
    frames(30);
    EXPECT_EQ(item::kGEARCOLOR, child());
    frame();
    EXPECT_EQ(item::kTOP_ARCADE, top()) << "both playing and nothing new: the arcade";
    EXPECT_EQ(-1, child()) << "the menu mode has ended";
    // The card's default wear in the colour shown, the default racket.
    const CARD_DATA& d = pl(1).card_data;
    EXPECT_EQ(usrGearcolorLoop::previewWear(2), d.wear.model);
    EXPECT_EQ(2, d.wear.colour);
    EXPECT_EQ(1, d.racket.model);
    EXPECT_EQ(0, d.racket.colour);
    EXPECT_TRUE(pl(0).isGear_color_finish() && pl(1).isGear_color_finish());
}

TEST_F(Gearcolor, ADecisionBeforeCountDown1769IsIgnored) {
    play();
    newCard(0);
    usrGearcolorLoop& s = start();
    ready(0);
    decide(0);
    frames(10);
    decide(0);
    EXPECT_GT(s.slCount_, usrGearcolorLoop::kDECIDE_FROM);
    EXPECT_EQ(0, s.aucDecided_[0]);
    untilDecisions(s);
    decide(0);
    EXPECT_EQ(1, s.aucDecided_[0]);
}

// Character 12 has no built wear (no preview at all); character 0's files
// are not there, so its preview never loads.
void Gearcolor::neverReady(long chara, bool hasPreview) {
    play();
    newCard(0);
    pl(0).slChara = static_cast<int32_t>(chara);
    usrGearcolorLoop& s = start();
    EXPECT_EQ(hasPreview, s.preview(0) != nullptr);
    untilDecisions(s);
    decide(0);
    tap(0, "DOWN", 0x2);
    EXPECT_EQ(0, s.aucDecided_[0]) << "not before the preview is ready";
    ASSERT_TRUE(until([&] { return s.aucDecided_[0] != 0; }, usrGearcolorLoop::kCOUNT_DOWN));
    EXPECT_EQ(0, s.slCount_);
    EXPECT_EQ(usrGearcolorLoop::previewWear(chara), pl(0).card_data.wear.model);
    EXPECT_EQ(2, pl(0).card_data.wear.colour) << "the first colour, whatever the lever did";
    ASSERT_TRUE(until([&] { return child() == item::kARCADE_SELECT; }, 40));
    // Finished on the way out: the previews and the wait-please effect go.
    EXPECT_EQ(nullptr, models().pModel);
    EXPECT_EQ(nullptr, s.apPanel_[0]);
    EXPECT_TRUE(momentum(menu().pHandle_[usrMenuLoop::kCARD_TOP], 0, 40));
}

TEST_F(Gearcolor, WithoutBuiltWearTheCountDownDecides) { neverReady(12, false); }
TEST_F(Gearcolor, APreviewThatNeverLoadsDecidesAtZero) { neverReady(0, true); }

TEST_F(Gearcolor, PreviewsLeftByTheNameEntryAreKept) {
    play();
    newCard(0);
    models().init(2);
    models().pModel[0].set(3, 4, 4);
    const costume_model* left = models().pModel;
    usrGearcolorLoop& s = start();
    EXPECT_EQ(left, models().pModel);
    EXPECT_EQ(3, s.preview(0)->slChara);
    EXPECT_EQ(4, s.preview(0)->ucWear);
    EXPECT_EQ(nullptr, s.preview(1));
}

TEST_F(Gearcolor, TheWindowSoundOnceAtCountDown1797) {
    play();
    newCard(0);
    usrGearcolorLoop& s = start();
    frames(5);
    EXPECT_EQ(1, sounds(kSE_SLIDE));
    EXPECT_EQ(1, menu().ucWindow_slide_);
    EXPECT_LT(s.slCount_, usrGearcolorLoop::kSOUND_FRAME);
}

}  // namespace
