// The arcade parent's loading panels read from the commands their handles
// keep (no effect data is loaded): the versus, tournament, doubles and
// challenge variants, the bosses without a photo, the king level, the two
// language rows by country, the card holder's figures, the tournament road
// map and the release of it all; and the bounded text rows every screen
// writes through.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/data/Backup.h"
#include "game/effect/VkUtil.h"
#include "game/lang/LanguageLoad.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/screen/challenge/ChMatch.h"

#include "game/screen/challenge/ChLoop.h"
#include "game/screen/ScreenText.h"
#include "game/screen/arcade/AcStartLoops.h"
#include "sceneframe/VkManager.h"
#include "tests/game/screen/arcade/ArcadeFixture.h"
#include "tools/writers/LanguageTableWriter.h"

namespace {

using arcadetest::ArcadeTest;
using effecttest::calls;
using effecttest::has;
using H = KScene::VkHandle;

constexpr int kMODEL = H::kChangeCurrentModel;
constexpr int kTEXTURE = H::kChangeCurrentTexture;
constexpr int kMOMENTUM = H::kSetCurrentMomentumId;
constexpr int kFINISH = H::kFinishBranch;
constexpr int kSTART = H::kStartBranch;

// Looks for the exact triple {branch, 0, 0} among the finish commands the handle has kept. It
// shows that the command was given at some point, not that the branch is still finished now.
bool finished(const H* h, int branch) { return has(calls(h, kFINISH), {branch, 0, 0}); }
bool started(const H* h, int branch) { return has(calls(h, kSTART), {branch, 0, 0}); }

// The text a string variant shows; "" for none.
std::string text(const _sFontDef::Variant* v) {
    // A missing variant, one of another type and a null string all read as "". A failed lookup
    // therefore shows up as a mismatch and never as a null pointer handed to std::string. It also
    // differs from the "-" the tables are filled with.
    return v != nullptr && v->type == _sFontDef::kTYPE_STRING && v->value.str != nullptr ? v->value.str : "";
}
// Reads value.s without looking at the type, so call it only for variants expected to hold a
// number. A missing variant gives -1, which none of the expected figures here is.
long number(const _sFontDef::Variant* v) { return v != nullptr ? v->value.s : -1; }

// Loads small language tables in place of real ones, so that every text a panel shows names the
// record and key it came from. A wrong binding then fails with a readable string instead of an
// empty one.
class Panels : public ArcadeTest {
protected:
    // Rows of 30 variants: 10 and 19 the panels' (keyed replace records for
    // the character names), 17 the boss introduction, 12 the mission panel.
    void SetUp() override {
        ArcadeTest::SetUp();
        // Saved before the first ASSERT below: a fatal failure there leaves SetUp early, but
        // TearDown still runs and puts this value back.
        country_ = tennis::slCountry_;
        // Rows 10 and 12 are used for country 0, and rows 19 and 22 take their place for the other
        // countries.
        for (unsigned long row : {10ul, 12ul, 17ul, 19ul, 22ul}) {
            testsupport::LanguageTable t("ROW" + std::to_string(row));
            // Thirty texts give the row its thirty variants. The "-" is the mark of a variant
            // nobody wrote to, which the tests for bosses and units rely on.
            for (uint32_t i = 0; i < 30; ++i) t.text(i, "-");
            // The arguments are record, key and text. Key 0 is the fixed text; records 5 and 6 get
            // further keys below for the mission texts, and the two sets do not collide because
            // those keys start at 1.
            for (uint32_t k : {2u, 4u, 5u, 6u, 13u}) t.replaceText(k, 0, "fixed" + std::to_string(k));
            // The key is the character number + 101, so characters 0 to 14 need keys 101 to 115.
            // Character 5 in record 17 reads "17/106".
            for (uint32_t c = 101; c < 116; ++c)
                for (uint32_t k : {17u, 19u, 22u, 25u}) t.replaceText(k, c, std::to_string(k) + "/" + std::to_string(c));
            // Keys for the challenge missions, description in record 5 and title in record 6. The
            // highest key the mission cases reach is 41, from category 1 at level 1.
            for (uint32_t key = 1; key < 60; ++key) {
                t.replaceText(5, key, "desc" + std::to_string(key));
                t.replaceText(6, key, "title" + std::to_string(key));
            }
            t.replaceText(7, 0, "seconds").replaceText(7, 1, "points");
            const std::string bytes = t.bytes();
            ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(),
                                                        g_pTennis->pLanguageReplaceManager_->row(row), false));
        }
    }
    void TearDown() override {
        // The country is a static that outlives the fixture, so a value left by one test would
        // choose the language row of the next.
        tennis::slCountry_ = country_;
        ArcadeTest::TearDown();
    }
    void panels() {
        arcade().entryVelkoraSettings();
        arcade().initVelkoraSettings();
    }
    // Panel 0 shows slot 0 and panel 1 shows slot 1. In doubles the partners join them, slot 2 on
    // the left and slot 3 on the right.
    H* left() { return arcade().pPanel_[0]; }
    H* right() { return arcade().pPanel_[1]; }
    const screen::VariantRow& textOf(int panel) { return arcade().panelText_[panel]; }
    long country_ = 0;
};

// Runs the left side through an ordinary character, the last one with a photo (11) and the three
// bosses, against a fixed character 5 on the right. Both sides are people, so both get names and
// styles.
TEST_F(Panels, VersusPhotoNamesAndStylesByCharacter) {
    for (long chara : {0L, 11L, 12L, 13L, 14L}) {
        SCOPED_TRACE(chara);
        enter({.type = 1});
        pl(0).slPlayer = 0;
        pl(1).slPlayer = 1;
        pl(0).slChara = static_cast<int32_t>(chara);
        pl(1).slChara = 5;
        panels();
        // Singles branches, then the versus pages.
        for (int b : {10, 11, 12, 13, 14, 15, 34}) EXPECT_TRUE(finished(left(), b) && finished(right(), b)) << b;
        EXPECT_TRUE(has(calls(right(), kMOMENTUM), {20, -1, 2}));
        EXPECT_TRUE(has(calls(left(), kMOMENTUM), {10, -1, 2}));
        EXPECT_TRUE(has(calls(right(), kMOMENTUM), {10, -1, 4}));
        EXPECT_TRUE(has(calls(right(), kTEXTURE), {12, -1, 1}));
        // The bosses have no photo.
        EXPECT_TRUE(has(calls(left(), kMODEL), {11, -1, chara < 12 ? static_cast<int>(chara) : 0}));
        // Unlike the photo on branch 11, this branch takes the character number as it is, bosses
        // included: character 13 gives 0 on branch 11 but 13 here.
        EXPECT_TRUE(has(calls(left(), kMODEL), {14, 3, static_cast<int>(chara)}));
        EXPECT_TRUE(has(calls(right(), kMODEL), {11, -1, 5}));
        // Default style character + 1; names from the keyed records.
        EXPECT_EQ(vk_util::getPlaystyleStr(static_cast<unsigned long>(chara + 1)), text(textOf(0).at(1)));
        EXPECT_EQ(vk_util::getPlaystyleStr(6), text(textOf(1).at(1)));
        for (int k : {17, 19, 22, 25}) {
            EXPECT_EQ(std::to_string(k) + "/" + std::to_string(chara + 101), text(textOf(0).at(k)));
            EXPECT_EQ(std::to_string(k) + "/106", text(textOf(1).at(k)));
        }
        // The fixed records the load binds.
        for (int k : {2, 4, 5, 6, 13}) EXPECT_EQ("fixed" + std::to_string(k), text(textOf(1).at(k)));
        // Leaves the arcade mode and clears side 0, so that the next pass enters afresh. The
        // handles kept from this pass must not be used after this.
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(Panels, TournamentComputerOpponentByCharacter) {
    for (long chara : {0L, 11L, 12L, 13L, 14L}) {
        SCOPED_TRACE(chara);
        enter({.type = 0});
        pl(0).slPlayer = 0;
        // Player number 4 marks the computer, where 0 and 1 in the versus test are people.
        pl(1).slPlayer = 4;
        pl(0).slChara = 3;
        pl(1).slChara = static_cast<int32_t>(chara);
        panels();
        EXPECT_TRUE(finished(arcade().pBackground_, 3));
        EXPECT_TRUE(finished(arcade().pBackground_, 5));
        EXPECT_TRUE(has(calls(right(), kTEXTURE), {12, -1, 2}));
        // Comparing two booleans checks both directions: the command must be there for characters
        // 0 to 11 and must be absent for the bosses.
        EXPECT_EQ(chara < 12, has(calls(right(), kMODEL), {15, 3, static_cast<int>(chara)}));
        // Character 11 shows style 12, while a boss gets no style text at all and its variant
        // keeps the "-" from the table.
        EXPECT_EQ(chara < 12 ? std::string(vk_util::getPlaystyleStr(static_cast<unsigned long>(chara + 1))) : "-",
                  text(textOf(1).at(1)));
        EXPECT_TRUE(finished(right(), 14));
        EXPECT_TRUE(has(calls(right(), kMODEL), {11, -1, chara < 12 ? static_cast<int>(chara) : 0}));
        // The person on the left: its page, no computer texture.
        EXPECT_TRUE(finished(left(), 15));
        EXPECT_FALSE(has(calls(left(), kTEXTURE), {12, -1, 2}));
        EXPECT_TRUE(has(calls(left(), kMODEL), {11, -1, 3}));
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(Panels, DoublesBossesShowTheKingLevel) {
    // Without card readers the cabinet's own king level counts.
    g_pTennis->pBackup_->setCard_rw_1p_use(-1);
    g_pTennis->pBackup_->setCard_rw_2p_use(-1);
    for (int i = 0; i < 7; ++i) g_pTennis->pBackup_->addKing_level();
    // The digits expected below depend on this level, so the test stops here if the backup did not
    // start from 0 or if another source supplied the level.
    ASSERT_EQ(7, m().getKing_level());
    enter({.type = 2, .players = 4});
    // By slot: 5 and 12 play on the left (slots 0 and 2), 13 and 14 on the right (slots 1 and 3).
    const long charas[4] = {5, 13, 12, 14};
    for (long s = 0; s < 4; ++s) {
        pl(s).slChara = static_cast<int32_t>(charas[s]);
        pl(s).slPlayer = s == 0 ? 0 : 4;
    }
    // Must follow the loop, which has just made slot 2 a computer. With this the left pair are
    // both people and the right pair both computers.
    pl(2).slPlayer = 2;
    panels();
    for (int b : {20, 21, 22, 23, 24, 25, 26, 27, 35, 36}) EXPECT_TRUE(finished(left(), b)) << b;
    EXPECT_TRUE(has(calls(right(), kMOMENTUM), {10, -1, 3}));
    EXPECT_TRUE(has(calls(arcade().pBackground_, kMODEL), {1, 1, 1}));
    EXPECT_TRUE(has(calls(arcade().pBackground_, kMOMENTUM), {2, -1, 2}));
    EXPECT_TRUE(has(calls(left(), kTEXTURE), {26, -1, 1}));
    EXPECT_TRUE(has(calls(right(), kTEXTURE), {22, -1, 2}));
    // Left: character 5 with the partner's 12 capped at 11.
    EXPECT_TRUE(has(calls(left(), kMODEL), {21, -1, 5}));
    // Here the partner's 12 becomes 11, whereas in singles a boss falls back to 0 on the photo
    // branch.
    EXPECT_TRUE(has(calls(left(), kMODEL), {24, -1, 11}));
    EXPECT_TRUE(has(calls(left(), kMODEL), {25, -1, 11}));
    // Right: the bosses 13 and 14, the king level 07 in two digits.
    for (int b : {21, 24, 25}) EXPECT_TRUE(finished(right(), b)) << b;
    for (int b = 28; b <= 33; ++b) EXPECT_TRUE(started(right(), b)) << b;
    // Level 7 is split into 7 / 10 = 0 and 7 % 10 = 7. Each of the two bosses has its own pair of
    // digit branches, 29 and 30 for one, 32 and 33 for the other.
    EXPECT_TRUE(has(calls(right(), kMODEL), {29, 2, 0}));
    EXPECT_TRUE(has(calls(right(), kMODEL), {32, 2, 0}));
    EXPECT_TRUE(has(calls(right(), kMODEL), {30, 3, 7}));
    EXPECT_TRUE(has(calls(right(), kMODEL), {33, 3, 7}));
    // Styles: the people on the left, the computers on the right.
    EXPECT_EQ(vk_util::getPlaystyleStr(6), text(textOf(0).at(1)));
    // The partner's texts sit 15 variants after the first player's, so style 1 becomes 16 and name
    // 0 becomes 15. The style comes from the uncapped character: 12 + 1 = 13, not 11 + 1.
    EXPECT_EQ(vk_util::getPlaystyleStr(13), text(textOf(0).at(16)));
    EXPECT_EQ(vk_util::getPlaystyleStr(14), text(textOf(1).at(1)));
    EXPECT_EQ(vk_util::getPlaystyleStr(15), text(textOf(1).at(16)));
    EXPECT_EQ("COM", text(textOf(1).at(0)));
    EXPECT_EQ("COM", text(textOf(1).at(15)));
}

TEST_F(Panels, LanguageRowByCountry) {
    // Country 0 takes row 10; 1 and 6 stand for the rest, which share row 19.
    for (long country : {0L, 1L, 6L}) {
        SCOPED_TRACE(country);
        tennis::slCountry_ = country;
        enter({.type = 0});
        panels();
        const unsigned long row = country == 0 ? 10 : 19;
        EXPECT_EQ(row, arcade().ulPanelRow_);
        for (H* h : {left(), right()}) {
            ASSERT_NE(nullptr, h);
            bool bound = false;
            // The text data command carries the name given to the table, "ROW10" or "ROW19", which
            // tells the bound row apart from the others.
            for (const auto& c : h->commands()) bound = bound || (c.kind == H::kSetTextData && c.text == "ROW" + std::to_string(row));
            EXPECT_TRUE(bound);
        }
        EXPECT_EQ(30u, textOf(0).size());
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(Panels, CardHolderFigures) {
    enter({.type = 1, .cards = true});
    pl(0).slPlayer = 0;
    pl(1).slPlayer = 1;
    pl(0).card_data.slWorld_ranking_old = 321;
    pl(0).card_data.aulCount[22] = 40;
    pl(0).card_data.aulCount[23] = 30;
    pl(0).card_data.aulCount[24] = 10;
    // A style on the card replaces the default of character + 1 and is looked up as it stands, so
    // 20 gives style 20.
    pl(0).card_data.scPlaystyle = 20;
    std::strcpy(vk_util::str_player_name_[0], "ALICE");
    // The type has to be set along with the pointer, since a variant of another type would not be
    // read as a string. The pointer goes to the static name buffer, which outlives the test's
    // locals.
    vk_util::pStr_name_1p_->type = _sFontDef::kTYPE_STRING;
    vk_util::pStr_name_1p_->value.str = vk_util::str_player_name_[0];
    panels();
    // With a card branch 13 is started, where the versus test without cards finds it finished.
    EXPECT_TRUE(started(left(), 13));
    EXPECT_TRUE(finished(left(), 14));
    EXPECT_EQ(321, number(textOf(0).at(3)));
    EXPECT_EQ(40, number(textOf(0).at(7)));
    EXPECT_EQ(30, number(textOf(0).at(8)));
    EXPECT_EQ(10, number(textOf(0).at(9)));
    EXPECT_EQ(pl(0).getGold_medal_num(), number(textOf(0).at(10)));
    EXPECT_EQ(vk_util::getPlaystyleStr(20), text(textOf(0).at(1)));
    EXPECT_EQ("ALICE", text(textOf(0).at(0)));
}

TEST_F(Panels, TournamentRoadMapByRoundAndFirstStage) {
    struct Case {
        long round;
        bool exhibition;
        long country;
    };
    for (const Case c : {Case{0, false, 0}, Case{2, false, 0}, Case{5, false, 1}, Case{6, true, 0}, Case{6, true, 2}}) {
        SCOPED_TRACE(::testing::Message() << "round " << c.round << " country " << c.country);
        tennis::slCountry_ = c.country;
        enter({.type = 0});
        // Set before the table is built, because the steps and marks below are taken from the
        // round at that time.
        m().setRound(c.round);
        arcade().initTournamentTable(c.exhibition);
        const H* h = arcade().pTournament_;
        ASSERT_NE(nullptr, h);
        EXPECT_TRUE(finished(h, c.country == 0 ? 13 : 12));
        // Round 0 is step 1 and round 5 is step 6; round 6 would be 7 and is held at 6.
        const int step = static_cast<int>(std::min<long>(c.round + 1, 6));
        EXPECT_TRUE(has(calls(h, kMOMENTUM), {20, -1, step}));
        const long first = m().getTournament_list(2, 0);
        // These bounds protect the two arrays below, which are indexed by the first stage.
        ASSERT_GE(first, 0);
        ASSERT_LE(first, 2);
        const int mark[3] = {1, 3, 2};
        // Each entry is the mark + 6: first stage 1 has mark 3 and first step 9.
        const int firstStep[3] = {7, 9, 8};
        EXPECT_TRUE(has(calls(h, kMOMENTUM), {11, -1, mark[first]}));
        // On step 1 branch 21 depends on the first stage. From step 2 it follows the step itself,
        // as round 2 sets 3, and on step 6 that setting is absent.
        if (step == 1)
            EXPECT_TRUE(has(calls(h, kMOMENTUM), {21, -1, firstStep[first]}));
        else
            EXPECT_EQ(step != 6, has(calls(h, kMOMENTUM), {21, -1, step}));
        EXPECT_EQ(c.exhibition, has(calls(h, kMOMENTUM), {10, -1, 1}));
        // The exhibition command goes to the language branch that was not finished above: 12 for
        // country 0, 13 for the others.
        EXPECT_EQ(c.exhibition, has(calls(h, kMOMENTUM), {c.country == 0 ? 12 : 13, 0, 1}));
        setMode(1);
        sides().reset(0);
        EXPECT_EQ(nullptr, arcade().pTournament_);
    }
}

TEST_F(Panels, ChallengeMissionPanelByTheMissionsPrizeAndCategory) {
    // Missions of the table: prize, required count and time (in seconds)
    // are the mission record's.
    struct Case {
        long category, level;
        long prize, required, seconds;
        long country;
        // The prize's digits from the thousands up, on branches 31, 32 and 33. 450000 is 450
        // thousands and gives 0, 5 and 4, while 5000 needs branch 31 alone.
        std::vector<std::vector<int>> models;
    };
    const Case cases[] = {
        {0, 0, 5000, 3, 50, 0, {{31, 0, 5}}},
        {1, 1, 18000, 3, 40, 0, {{31, 0, 8}, {32, -1, 1}}},
        {2, 11, 450000, 1, 40, 1, {{31, 0, 0}, {32, -1, 5}, {33, -1, 4}}},
        {3, 2, 20000, 3, 40, 0, {{31, 0, 0}, {32, -1, 2}}},
        {0, 3, 35000, 3, 60, 0, {{31, 0, 5}, {32, -1, 3}}},
    };
    auto* parent = static_cast<usrChLoop*>(g_pTennis->pLoop_[4]);
    ch_match& judge = *g_pTennis->pChMatch_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prize);
        tennis::slCountry_ = c.country;

        enter({.type = 0, .mode = 4});
        // The challenge parent's menu set: the panel on trunk 4 with its row.
        parent->entryChallengeMenuVkHandle();
        ASSERT_EQ(c.country == 0 ? 12u : 22u, parent->getMissionText().row());
        // The mission must be chosen before the settings are filled in, since prize, count, time
        // and text keys all come from it.
        judge.setMs(c.category, c.level);
        arcade().initVelkoraSettings();
        const H* h = parent->getMissionPanel();
        EXPECT_EQ(c.country == 0, finished(h, 56));
        EXPECT_EQ(c.country != 0, has(calls(h, kMOMENTUM), {2, -1, 1}));
        EXPECT_TRUE(has(calls(h, kMODEL), {5, -1, 1}));
        for (const auto& model : c.models) EXPECT_TRUE(has(calls(h, kMODEL), model)) << model[0];
        // The higher digits are switched on only when the prize reaches them: 5000 neither, 18000
        // the ten thousands, 450000 both.
        EXPECT_EQ(c.prize >= 10000, has(calls(h, kMOMENTUM), {32, -1, 1}));
        EXPECT_EQ(c.prize >= 100000, has(calls(h, kMOMENTUM), {33, -1, 1}));
        const screen::VariantRow& t = parent->getMissionText();
        // The two figures change places with the language. For country 0 variant 7 is the time and
        // 9 the required count; the mission for country 1 shows 1 at variant 7 and 40 at variant
        // 9.
        EXPECT_EQ(c.country == 0 ? c.seconds : c.required, number(t.at(7)));
        EXPECT_EQ(c.country == 0 ? c.required : c.seconds, number(t.at(9)));
        EXPECT_EQ(c.prize, number(t.at(11)));
        EXPECT_EQ(c.country == 0 ? "-" : "seconds", text(t.at(1)));
        // First text key of each category, to which the level is added. Category 2 at level 11
        // gives 14 + 11 = 25, so "title25" and "desc25".
        const long base[4] = {27, 40, 14, 1};
        EXPECT_EQ("title" + std::to_string(c.level + base[c.category]), text(t.at(6)));
        EXPECT_EQ("desc" + std::to_string(c.level + base[c.category]), text(t.at(5)));
        // The arcade panels are left alone.
        EXPECT_EQ(nullptr, left());
        parent->releaseMenu();
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(Panels, NothingInOtherTopModesAndTheReleaseTwice) {
    enter({.type = 0});
    setMode(1);
    panels();
    EXPECT_EQ(nullptr, left());
    EXPECT_EQ(nullptr, arcade().pBackPanel_);
    setMode(3);
    panels();
    ASSERT_NE(nullptr, left());
    arcade().finishVelkoraSettings();
    // The second release finds the pointers already null and must leave them so.
    arcade().finishVelkoraSettings();
    EXPECT_EQ(nullptr, left());
    EXPECT_EQ(nullptr, arcade().pPanelResource_);
    EXPECT_TRUE(arcade().panelText_[0].empty());
}

// ---- rows without variants ----

TEST(VariantRow, WritesStopAtTheRowsEnd) {
    testsupport::HeadlessTennis game;
    ASSERT_TRUE(game.start());
    testsupport::LanguageTable t("SHORT");
    // Two texts make a row of two variants, although the table also has a replace record 5. That
    // record tempts the bind below to write to variant 5, which does not exist.
    t.text(0, "a").text(1, "b").replaceText(1, 0, "B").replaceText(5, 0, "F");
    const std::string bytes = t.bytes();
    ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(), g_pTennis->pLanguageReplaceManager_->row(3), false));
    screen::VariantRow row;
    row.setup(3, nullptr);
    ASSERT_EQ(2u, row.size());
    row.bind(1, 1, 0);
    row.bind(5, 5, 0);
    // Index 2 is the first one past the end, the nearest miss; 99 and 7 lie further out.
    row.setText(2, "past");
    row.setNumber(99, 1);
    row.copy(7, row.at(0));
    EXPECT_EQ("B", text(row.at(1)));
    EXPECT_EQ(nullptr, row.at(2));
    // No manager: an empty row.
    CLanguageReplaceManager* lang = CLanguageReplaceManager::current_;
    // Between here and the restore only EXPECT may be used, since a failing ASSERT would return
    // with the static manager still null.
    CLanguageReplaceManager::current_ = nullptr;
    row.setup(3, nullptr);
    EXPECT_TRUE(row.empty());
    row.setText(0, "x");
    CLanguageReplaceManager::current_ = lang;
}

// Derives from ArcadeTest directly, so the tables Panels loads are not there and the rows stay
// empty.
class NoVariants : public ArcadeTest {};

// The written resource tree's rows carry no variants: every screen's writes
// fall on nothing (AddressSanitizer sees any write past an array).
TEST_F(NoVariants, EveryScreenWritesNothingPastItsRow) {
    struct Case {
        long type;
        long players;
        long round;
        bool cards;
    };
    for (const Case c : {Case{0, 2, 6, false}, Case{1, 2, 0, true}, Case{2, 4, 4, true}}) {
        SCOPED_TRACE(c.type);
        enter({.type = c.type, .players = c.players, .cards = c.cards});
        pl(0).slPlayer = 0;
        if (c.type == 1) pl(1).slPlayer = 1;
        // A boss as opponent, so that the boss introduction is among the screens that write.
        pl(1).slChara = 14;
        m().setRound(c.round);
        arcade().entryVelkoraSettings();
        // Checked between the two calls: if the row had variants, the writes that follow would no
        // longer test the empty case.
        EXPECT_TRUE(arcade().panelText_[0].empty());
        arcade().initVelkoraSettings();
        arcade().setCardInfo(0);
        arcade().setCardInfo(1);
        arcade().initTournamentTable(true);
        arcade().getManager()->setMode(usrAcLoop::kGAMEINIT);
        // Through the boss introduction's texts at frame 60.
        frames(70);
        setMode(1);
        sides().reset(0);
    }
    auto* parent = static_cast<usrChLoop*>(g_pTennis->pLoop_[4]);
    enter({.type = 0, .mode = 4});
    // Sets up the mission row directly instead of through the parent's menu entry, so the mission
    // texts too are written to a row without variants.
    parent->missionText_.setup(12, nullptr);
    g_pTennis->pChMatch_->setMs(1, 0);
    arcade().initVelkoraSettings();
    EXPECT_TRUE(parent->getMissionText().empty());
}

}  // namespace
