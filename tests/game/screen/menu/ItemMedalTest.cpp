// The new-medal screen on the headless root: medals one after another with
// 61 frames between them and the count-down back to 600, the decision
// thresholds, the card's medal bits, a side with nothing and a side that
// joins, the medal name's number, the 3D medal and panel commands, and the
// hand-over with the panels closed or left open for the next screen.
#include <gtest/gtest.h>

#include <string>

#include "game/data/Backup.h"
#include "game/lang/LanguageLoad.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/screen/menu/ItemMedalLoop.h"
#include "tests/game/screen/menu/ItemFixture.h"
#include "tools/writers/LanguageTableWriter.h"

namespace {

using namespace itemtest;
using M = usrItemMedalLoop;

// The first row of a group with the grade; -1 none.
long rowOf(long group, long grade) {
    // The scan stops at the end mark, so a grade is not matched in rows beyond the group's last
    // medal, and kMEDAL_ROWS bounds a group that has no end mark.
    for (long i = 0; i < player::kMEDAL_ROWS; ++i) {
        const player::tnsMedalData& r = player::aMedalData_[group][i];
        if (r.slGroup == player::kMEDAL_END) break;
        if (r.slGrade == grade) return i;
    }
    return -1;
}

// The card keeps one word of medal bits per group. The bit comes from the table row's slBit, not
// from the row number, so the row must be a real one of that group.
bool owns(const player& p, long group, long row) {
    return (p.card_data.aulMedal[group] >> player::aMedalData_[group][row].slBit) & 1u;
}

class Medals : public ItemTest {
protected:
    long screenId() const override { return item::kMEDAL; }
    // Players, cards and medals are set up before this call. The one frame run here fills the side
    // states and already takes one off the count-down, so a test begins at kCOUNT_DOWN - 1.
    M& start() {
        M& s = open<M>(item::kMEDAL);
        frame();
        return s;
    }
    // Frames until the side shows an undecided medal and the count-down
    // accepts a decision, then the decision.
    void decideNext(M& s, long side) {
        // The state alone is not enough: a decided medal stays kSHOWN for 60 more frames, and
        // without the aucDecided_ test the wait would end on the medal just decided.
        ASSERT_TRUE(until([&] { return s.aslMedalState_[side] == M::kSHOWN && s.aucDecided_[side] == 0; }, 200));
        // The threshold depends on whether a medal has been decided on this screen: a first medal
        // waits for 470, later ones for 570. With 470 the next wait ends at 468, about 131 frames
        // after 599, within its limit of 200.
        const int32_t below = s.ucMedalDecided_ != 0 ? M::kDECIDE_BELOW_NEXT : M::kDECIDE_BELOW;
        ASSERT_TRUE(until([&] { return s.slCount_ < below - 1; }, 200));
        decide(side);
        ASSERT_EQ(1, s.aucDecided_[side]);
    }
};

TEST_F(Medals, ThreeMedalsInARowEach61FramesApartAndThe600Again) {
    play();
    medals(0, {{0, 0}, {0, 1}, {0, 2}});
    M& s = start();
    ASSERT_EQ(item::kCHOOSES, s.aslState_[0]);
    EXPECT_EQ(M::kSHOWN, s.aslMedalState_[0]);
    EXPECT_EQ(1, sounds(13)) << "the medal screen's cue";
    EXPECT_TRUE(menu().pItemGet_->running);
    EXPECT_EQ(0u, vk_util::entry_player_) << "side 0 alone";
    EXPECT_EQ(M::kCOUNT_DOWN - 1, s.slCount_);
    // Nothing before 470 for the first medal.
    decide(0);
    // The count-down has barely left 600 here, so the push is dropped. The sound check in the
    // first pass of the loop expects a single kSE_OK, which also shows that this push was silent.
    EXPECT_EQ(0, s.aucDecided_[0]);
    for (long row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        decideNext(s, 0);
        EXPECT_TRUE(owns(pl(0), 0, row));
        EXPECT_EQ(row + 1, sounds(kSE_OK));
        // The decided medal holds for 60 frames, the 61st moves to kFETCH, and the frame after
        // that loads the next medal. That frame also resets the count-down to 600 and takes one
        // off, hence 599 again.
        frames(60);
        EXPECT_EQ(M::kSHOWN, s.aslMedalState_[0]);
        frame();
        EXPECT_EQ(M::kFETCH, s.aslMedalState_[0]);
        frame();
        // After the third medal the fetch finds nothing, so the last pass skips these checks and
        // the state is tested as kNO_MORE below the loop.
        if (row < 2) {
            EXPECT_EQ(M::kSHOWN, s.aslMedalState_[0]);
            EXPECT_EQ(M::kCOUNT_DOWN - 1, s.slCount_);
            EXPECT_EQ(0, s.aucDecided_[0]);
        }
    }
    EXPECT_EQ(M::kNO_MORE, s.aslMedalState_[0]);
    // No more medals: the exit 61 frames later, into the arcade select.
    frames(60);
    EXPECT_EQ(item::kMEDAL, child());
    frame();
    EXPECT_EQ(item::kARCADE_SELECT, child());
}

TEST_F(Medals, FromTheSecondMedalDecisionsBelow570) {
    play();
    medals(0, {{0, 0}, {0, 1}});
    M& s = start();
    decideNext(s, 0);
    // The limit of 80 covers the 61 frames of the decided medal and the fetch frame after them.
    ASSERT_TRUE(until([&] { return s.aslMedalState_[0] == M::kSHOWN && s.aucDecided_[0] == 0; }, 80));
    // At 585 the push must still be refused, as the later threshold is 570. Below 568 it is taken,
    // although a first medal would have to wait for 470; the last check proves that by finding the
    // count still above kDECIDE_BELOW.
    ASSERT_TRUE(until([&] { return s.slCount_ <= 585; }, 40));
    decide(0);
    EXPECT_EQ(0, s.aucDecided_[0]) << "at " << s.slCount_;
    ASSERT_TRUE(until([&] { return s.slCount_ < 568; }, 40));
    decide(0);
    EXPECT_EQ(1, s.aucDecided_[0]);
    EXPECT_GT(s.slCount_, M::kDECIDE_BELOW);
}

TEST_F(Medals, TheCountDownDecidesAtZero) {
    play();
    medals(0, {{0, 0}});
    M& s = start();
    // Nobody pushes, so the decision can come from the count-down alone. It has 599 frames left
    // after start(), and the limit of 602 leaves a little slack.
    ASSERT_TRUE(until([&] { return s.aucDecided_[0] != 0; }, M::kCOUNT_DOWN + 2));
    EXPECT_EQ(0, s.slCount_);
    EXPECT_TRUE(owns(pl(0), 0, 0));
}

TEST_F(Medals, BothPlayingOnlySide0sMedalsEndOnSide0sFrames) {
    play(true);
    medals(0, {{0, 0}});
    cardFor(1);
    M& s = start();
    EXPECT_EQ(item::kNOTHING, s.aslState_[1]);
    // Side 1 is finished from the first frame, so it adds no wait of its own and the exit is timed
    // by side 0's last medal.
    EXPECT_EQ(M::kNO_MORE, s.aslMedalState_[1]);
    decideNext(s, 0);
    // Side 0 opened its panel at 510, telling that side 1 plays with nothing.
    H* left = menu().pMedalPanel_[0];
    EXPECT_TRUE(left->running);
    EXPECT_TRUE(started(left, 50));
    EXPECT_FALSE(menu().pMedalPanel_[1]->running);
    ASSERT_TRUE(until([&] { return s.aslMedalState_[0] == M::kNO_MORE; }, 70));
    frames(60);
    EXPECT_EQ(item::kMEDAL, child());
    // The medal panels close before the arcade: the frame that hands over.
    until([&] { return !left->running || top() == item::kTOP_ARCADE; }, 5);
    // Closing and leaving are separate frames: the panel has stopped while the medal screen is
    // still the child, and the mode changes one frame later.
    EXPECT_EQ(item::kMEDAL, child());
    EXPECT_FALSE(left->running) << "the medal panels close before the arcade";
    frame();
    EXPECT_EQ(item::kTOP_ARCADE, top()) << "both playing, nothing more: the arcade";
    EXPECT_EQ(-1, child()) << "the menu mode has ended";
}

TEST_F(Medals, ASideThatJoinsHasNothingAndTheExitTakesTheVersusPath) {
    play();
    medals(0, {{0, 0}});
    M& s = start();
    challenger(1);
    frame();
    EXPECT_EQ(item::kNOTHING, s.aslState_[1]);
    decideNext(s, 0);
    // Side 1 joined before side 0's panel opened, so the panel ends branch 49 and starts 50, the
    // branch it also starts when both sides play from the beginning.
    EXPECT_TRUE(finished(menu().pMedalPanel_[0], 49));
    EXPECT_TRUE(started(menu().pMedalPanel_[0], 50));
    ASSERT_TRUE(until([&] { return child() != item::kMEDAL; }, 200));
    EXPECT_EQ(g_pTennis->pBackup_->isDoubles() ? item::kVERSUS_SELECT : item::kCHARACTER_SELECT, child());
    EXPECT_TRUE(sides().isGameplaying(1));
}

TEST_F(Medals, GearFollowingKeepsThePanelOpenOnTheGearPage) {
    play();
    medals(0, {{0, 0}});
    gear(0, 1, {1, 3});
    M& s = start();
    decideNext(s, 0);
    ASSERT_TRUE(until([&] { return child() != item::kMEDAL; }, 200));
    EXPECT_EQ(item::kGEAR, child());
    H* left = menu().pMedalPanel_[0];
    // The continue flag goes with a panel that is left running. The gear screen takes over the
    // same handle, so the closing list 11 on branch 1 must not have been set.
    EXPECT_EQ(1, menu().aucContinue_[0]);
    EXPECT_TRUE(left->running);
    EXPECT_TRUE(momentum(left, 10, 1));
    EXPECT_FALSE(momentum(left, 1, 11)) << "not closed";
}

TEST_F(Medals, NoMedalAtAllEndsAfterTheExitFrames) {
    play();
    cardFor(0);
    start();
    // start() has already run the frame that finds no medal, so the exit is counted from there: 60
    // frames still on this screen, and the 61st leaves it.
    frames(60);
    EXPECT_EQ(item::kMEDAL, child());
    frame();
    EXPECT_EQ(item::kARCADE_SELECT, child());
}

TEST_F(Medals, TheNameNumberCountsTheGroupsBefore) {
    EXPECT_EQ(1, M::medalNumber(0, 0));
    // The number is one plus the sizes of the groups before plus the bit, so the first medal is 1.
    // For group 2, bit 3, the first two table entries add up to 44, giving 1 + 44 + 3 = 48.
    EXPECT_EQ(48, M::medalNumber(2, 3));
    long all = 0;
    for (uint8_t n : M::medal_type_max_table) all += n;
    // A group past the table sums the table and nothing beyond it.
    EXPECT_EQ(1 + all, M::medalNumber(13, 0));
    EXPECT_EQ(1 + all, M::medalNumber(200, 0));
}

// The side's medal-name text takes the replace record of its number from
// the medal text row.
TEST_F(Medals, TheMedalNameTextIsTheNumberOfGroup2Bit3) {
    testsupport::LanguageTable t("ROW9");
    for (uint32_t i = 0; i < 4; ++i) t.text(i, "-");
    t.replaceText(48, 0, "medal 48");
    const std::string bytes = t.bytes();
    ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(), g_pTennis->pLanguageReplaceManager_->row(9),
                                                false));
    menu().medalText_[0].setup(9, menu().pMedalPanel_[0]);
    // medals() takes a table row while the name number is built from the bit, so the row holding
    // bit 3 is looked up rather than assumed to be row 3.
    long row = -1;
    for (long i = 0; i < player::kMEDAL_ROWS && row < 0; ++i)
        if (player::aMedalData_[2][i].slBit == 3) row = i;
    ASSERT_GE(row, 0);
    play();
    medals(0, {{2, row}});
    M& s = start();
    ASSERT_EQ(2, s.aslGroup_[0]);
    ASSERT_EQ(3u, s.aulBit_[0]);
    const _sFontDef::Variant* v = menu().medalText_[0].at(M::kNAME_VARIANT);
    ASSERT_NE(nullptr, v);
    // The variant's type is checked before value.str is read, as the value is a string pointer for
    // that type.
    ASSERT_EQ(_sFontDef::kTYPE_STRING, v->type);
    EXPECT_STREQ("medal 48", v->value.str);
    menu().medalText_[0].release();
}

TEST_F(Medals, AGoldMedalOnSide1TakesThe2PPagesAndTheGoldMusic) {
    play(true);
    // The gold row is searched by grade, and the check below stops the test on -1 before it can be
    // used as a row index.
    const long gold = rowOf(1, M::kGOLD);
    ASSERT_GE(gold, 0);
    medals(1, {{1, gold}});
    cardFor(0);
    M& s = start();
    ASSERT_EQ(M::kGOLD, s.aslGrade_[1]);
    // The panel and the medal get their opening commands when the count-down reaches kSTART_FRAME,
    // so the handles are not examined before that.
    ASSERT_TRUE(until([&] { return s.slCount_ < M::kSTART_FRAME; }, 120));
    H* medal = s.apMedal_[1];
    H* p = menu().pMedalPanel_[1];
    EXPECT_TRUE(p->running);
    for (int b : {1, 49, 50}) EXPECT_TRUE(momentum(p, b, 20)) << b;
    EXPECT_TRUE(has(effecttest::calls(p, kMODEL), {30, -1, 1}));
    EXPECT_TRUE(started(p, 50)) << "side 0 plays with nothing";
    EXPECT_TRUE(finished(medal, 12) && finished(medal, 13));
    EXPECT_FALSE(finished(medal, 11));
    EXPECT_TRUE(momentum(medal, 21, 1));
    EXPECT_TRUE(momentum(medal, 32, 0));
    EXPECT_TRUE(finished(medal, 31));
    EXPECT_TRUE(momentum(medal, 1, 20));
    ASSERT_TRUE(until([&] { return s.slCount_ < M::kDECIDE_BELOW; }, 60));
    // Branch 11 follows the medal's progress: list 2 once decisions are open, then list 4 after
    // the decided medal has gone and nothing more is fetched.
    EXPECT_TRUE(momentum(medal, 11, 2));
    decide(1);
    ASSERT_TRUE(until([&] { return s.aslMedalState_[1] == M::kNO_MORE; }, 80));
    frames(2);
    EXPECT_TRUE(momentum(medal, 11, 4));
    EXPECT_TRUE(started(medal, 32));
    EXPECT_TRUE(finished(medal, 21));
    frames(20);
    EXPECT_GE(static_cast<long>(effecttest::calls(medal, kFINISH).size()), 4L);
}

}  // namespace
