// The card message windows over the effect manager: the branches and
// momentum lists each call sets, the sides a reader/writer setting switches
// off, nothing opened twice, the window sounds, the result window's lines and
// the texts of the language row the country picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "game/data/CardWindow.h"
#include "game/lang/LanguageLoad.h"
#include "game/sound/Sound.h"
#include "emu/kit/Kit.h"
#include "sceneframe/VkManager.h"
#include "tests/game/data/BackupFixture.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tools/writers/LanguageTableWriter.h"

namespace {

using effecttest::calls;
using effecttest::has;
using H = KScene::VkHandle;

// The windows reach the store and the sound through the raw pointers in facts_. They are locals of
// each test and so are gone before TearDown destroys what those pointers name.
class CardWindow : public backuptest::BackupFixture {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        store_ = start();
        facts_.store = store_.get();
        effects_ = std::make_unique<effecttest::EffectManagerOn>();
        // A sound of its own on a fresh kit: its sheets are the kit's 0..13.
        emu::kit::reset();
        se_ = std::make_unique<sound>();
        se_->init();
        facts_.se = se_.get();
    }
    // The sound is destroyed before the kit is reset, the reverse of SetUp, so the next test
    // starts with an empty list of cue calls.
    void TearDown() override {
        effects_.reset();
        store_.reset();
        se_.reset();
        emu::kit::reset();
        BackupFixture::TearDown();
    }
    // The kit's cue starts of (sheet, cue); all of them with no cue given.
    static size_t sounds(int32_t sheet = -1, int32_t cue = -1) {
        size_t n = 0;
        // A negative sheet counts every start, whatever the cue. The count runs from the last kit
        // reset, so a second sound of the same cue reads as 2 and not as 1.
        for (const emu::kit::CueCall& c : emu::kit::cueCalls())
            if (c.op == emu::kit::CueCall::PLAY && (sheet < 0 || (c.sheet == sheet && c.cue == cue))) ++n;
        return n;
    }
    // The command list keeps growing, so an unchanged count before and after a call shows that the
    // call did nothing. A window without a handle counts as 0.
    static size_t commands(const CardWindowEffect& fx) { return fx.handle() ? fx.handle()->commands().size() : 0; }

    std::unique_ptr<backup> store_;
    CardWindowFacts facts_;
    std::unique_ptr<effecttest::EffectManagerOn> effects_;
    std::unique_ptr<sound> se_;
};

TEST_F(CardWindow, NothingWorksBeforeInit) {
    CCardYesNoWindowManager w(true);
    w.setFacts(&facts_);
    EXPECT_FALSE(w.isActive());
    // Opening before init() must neither mark the side open nor make a sound; the window has no
    // effect to work on yet.
    w.window_open(0, true);
    EXPECT_FALSE(w.isOpen(0));
    EXPECT_EQ(0u, sounds());
    w.init();
    EXPECT_TRUE(w.isActive());
    // Every element branch starts hidden.
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kFinishBranch), {21, 0, 0}));
    w.finish();
    EXPECT_FALSE(w.isActive());
    // finish() also gives the handle back, so the effect manager holds none afterwards.
    EXPECT_TRUE(effects_->manager()->handles().empty());
}

TEST_F(CardWindow, ASideWhoseReaderIsOffIgnoresEveryCall) {
    store_->setCard_rw_2p_use(-1);
    // Both values are negative, so a check for a negative setting would wrongly silence side 0
    // too: -1 switches the side off, -2 does not.
    store_->setCard_rw_1p_use(-2);   // out of service still shows its message
    CCardSlotWindowManager slot;
    CCardYesNoWindowManager yesno(true);
    CCardResultWindowManager result;
    CCardAccessWindowManager access;
    for (auto* f : {&facts_}) {
        slot.setFacts(f);
        yesno.setFacts(f);
        result.setFacts(f);
        access.setFacts(f);
    }
    slot.init();
    yesno.init();
    result.init();
    access.init();
    // Taken after init(), which sends commands of its own. From here on any growth comes from the
    // calls for side 1.
    const size_t before[4] = {commands(slot.effect()), commands(yesno.effect()), commands(result.effect()),
                              commands(access.effect())};
    slot.window_open(1);
    slot.set_message_mode(1, 4);
    slot.window_slot(1, false);
    slot.window_slot_usecard(1, true);
    yesno.window_open(1, true);
    yesno.yesno_open(1, true);
    yesno.select_yesno(1, true, true);
    yesno.button_open(1);
    result.window_open(1, 3);
    result.set_message_mode(1, 2, 2, false);
    result.window_open_card(1);
    access.window_open(1, 0);
    EXPECT_EQ(before[0], commands(slot.effect()));
    EXPECT_EQ(before[1], commands(yesno.effect()));
    EXPECT_EQ(before[2], commands(result.effect()));
    EXPECT_EQ(before[3], commands(access.effect()));
    EXPECT_EQ(0u, sounds());
    EXPECT_EQ(0, slot.get_message_mode(1));

    // The same kind of calls on side 0 do take effect, so the silence above comes from the reader
    // setting and not from a window that is not working.
    slot.set_message_mode(0, 9);
    EXPECT_EQ(9, slot.get_message_mode(0));
    slot.window_open(0);
    EXPECT_TRUE(has(calls(slot.effect().handle(), H::kStartBranch), {2, 0, 0}));
}

// Opening and closing are each tied to the side's open state, so repeats send nothing. The counts
// are exact: one start of branch 2, one sound, and one closing list 9, although each call is made
// twice.
TEST_F(CardWindow, YesNoOpenedTwiceSoundsOnceAndClosesOnce) {
    CCardYesNoWindowManager w(true);
    w.setFacts(&facts_);
    w.init();
    const size_t init = commands(w.effect());
    w.window_close(1);   // not open: nothing
    EXPECT_EQ(init, commands(w.effect()));
    w.window_open(1, true);
    w.window_open(1, true);
    EXPECT_EQ(1u, sounds(7, 22));
    const auto starts = calls(w.effect().handle(), H::kStartBranch);
    EXPECT_EQ(1, std::count(starts.begin(), starts.end(), std::vector<int>{2, 0, 0}));
    w.window_close(1);
    w.window_close(1);
    const auto lists = calls(w.effect().handle(), H::kSetCurrentMomentumId);
    EXPECT_EQ(1, std::count(lists.begin(), lists.end(), std::vector<int>{2, -1, 9}));
    // Open again, not boxed this time: its own branch and a second sound.
    w.window_open(1, false);
    // The total of both openings: closing cleared the open state, so this opening sounds again and
    // starts branch 22 in place of the boxed branch 2.
    EXPECT_EQ(2u, sounds(7, 22));
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kStartBranch), {22, 0, 0}));
}

// Branch 4 stands for yes and branch 5 for no. List 0 goes to the choice under the cursor, list 1
// to the other one and list 2 to a decided choice. Deciding also sets branch 10, with list 3 for
// yes and 4 for no.
TEST_F(CardWindow, YesNoChoiceMomentumLists) {
    struct Case {
        bool yes, decided;
        std::vector<std::vector<int>> lists;   // (branch, list) of side 0
    };
    const Case cases[] = {
        {true, false, {{4, 0}, {5, 1}}},
        {true, true, {{4, 2}, {10, 3}, {5, 1}}},
        {false, false, {{4, 1}, {5, 0}}},
        {false, true, {{4, 1}, {5, 2}, {10, 4}}},
    };
    for (const Case& k : cases) {
        // A new window for each case, so no earlier choice affects the commands.
        CCardYesNoWindowManager w(true);
        w.setFacts(&facts_);
        w.init();
        w.yesno_open(0, false);
        // Marks where the choice's own commands begin, leaving out those of init() and
        // yesno_open().
        const size_t before = w.effect().handle()->commands().size();
        w.select_yesno(0, k.yes, k.decided);
        std::vector<std::vector<int>> got;
        const auto& c = w.effect().handle()->commands();
        // Keeps the branch and the list and drops the middle argument. The vectors are compared
        // whole, so the order of the commands and any extra one matter as well.
        for (size_t i = before; i < c.size(); ++i) got.push_back({c[i].arguments[0], c[i].arguments[2]});
        EXPECT_EQ(k.lists, got) << k.yes << k.decided;
        // Not boxed: the choice row's own list is 1.
        EXPECT_TRUE(has(calls(w.effect().handle(), H::kSetCurrentMomentumId), {3, -1, 1}));
    }
}

// The second argument of window_open picks the layout and is not the number of lines: 5 opens
// three lines, 2 opens two and 0 opens one. Messages then go to a line of the open layout, and the
// branch depends on side, type and row.
TEST_F(CardWindow, ResultWindowLines) {
    CCardResultWindowManager w;
    w.setFacts(&facts_);
    w.init();
    w.window_open(0, 5);
    EXPECT_EQ(3, w.openLines(0));
    EXPECT_TRUE(w.isCardOpen(0));
    const auto starts = calls(w.effect().handle(), H::kStartBranch);
    // The branch number is printed on failure, as all five checks share one line.
    for (int b : {20, 21, 22, 26, 28}) EXPECT_TRUE(has(starts, {b, 0, 0})) << b;
    EXPECT_EQ(1u, sounds(7, 19));
    // A type on an open line shows its branch: side 0 line 1, type 4 -> branch 6.
    w.set_message_mode(0, 4, 1, false);
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kSetCurrentMomentumId), {6, -1, 1}));
    w.window_open(1, 0);
    EXPECT_EQ(1, w.openLines(1));
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kStartBranch), {25, 0, 0}));
    // A one-line window takes its message on line 0 (row 2): side 1, type 1
    // -> branch 2 + 9 + 6 + 0.
    w.set_message_mode(1, 1, 0, false);
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kStartBranch), {17, 0, 0}));
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kSetCurrentMomentumId), {17, -1, 1}));
    // A second line (line 1, row 1) opens branch 24 and shows a style there.
    w.window_open(1, 2);
    EXPECT_EQ(2, w.openLines(1));
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kStartBranch), {24, 0, 0}));
    w.set_message_mode(1, 5, 1, false);
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kStartBranch), {16, 0, 0}));
    // Closing gives list 2 to each line that was opened, so both 25 and 24 must show it.
    w.window_close(1);
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kSetCurrentMomentumId), {25, -1, 2}));
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kSetCurrentMomentumId), {24, -1, 2}));
    w.window_close(0);
    EXPECT_EQ(0, w.openLines(0));
    EXPECT_FALSE(w.isCardOpen(0));
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kSetCurrentMomentumId), {6, -1, 2}));

    // With the game closed only the card picture opens.
    store_->setClose_setting_everyday(1);
    store_->setClose_setting_time(0, 0);
    // The closing state is asserted first, so that a count of 0 lines below comes from the closed
    // game and not from a wrong clock.
    setWall(2024, 1, 2, 18, 50, 0);
    ASSERT_TRUE(store_->isClose_setting_time());
    CCardResultWindowManager closed;
    closed.setFacts(&facts_);
    closed.init();
    closed.window_open(0, 3);
    // Layout 3 is asked for, yet no line opens, while the card picture still does.
    EXPECT_EQ(0, closed.openLines(0));
    EXPECT_TRUE(closed.isCardOpen(0));
}

TEST_F(CardWindow, AccessWindowReadAndWrite) {
    CCardAccessWindowManager w;
    w.setFacts(&facts_);
    w.init();
    // The commands of init() are skipped when the opening is compared below.
    const size_t init = commands(w.effect());
    w.window_open(0, CCardAccessWindowManager::kREAD);
    w.window_open(0, CCardAccessWindowManager::kWRITE);   // open already
    EXPECT_EQ(1u, sounds(9, 34));
    const auto& c = w.effect().handle()->commands();
    std::vector<std::vector<int>> got;
    // Kind, branch and last argument of each command, in order. The exact match also shows that
    // the second call, though it asked for a write, added nothing to the read window.
    for (size_t i = init; i < c.size(); ++i) got.push_back({c[i].kind, c[i].arguments[0], c[i].arguments[2]});
    const std::vector<std::vector<int>> read = {{H::kStartBranch, 4, 0},
                                                {H::kStartBranch, 3, 0},
                                                {H::kSetCurrentMomentumId, 1, 0},
                                                {H::kSetCurrentMomentumId, 3, 0},
                                                {H::kSetCurrentMomentumId, 4, 0}};
    EXPECT_EQ(read, got);
    w.window_close(0);
    w.window_close(0);
    const auto hides = calls(w.effect().handle(), H::kFinishBranch);
    // The branch is hidden once by init() and once by the first close; a third entry would mean
    // the second close was not ignored.
    EXPECT_EQ(2, std::count(hides.begin(), hides.end(), std::vector<int>{3, 0, 0}));   // init and close
    // Side 1 uses other branches than side 0, and a write sets list 1 where the read above set
    // list 0.
    w.window_open(1, CCardAccessWindowManager::kWRITE);
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kSetCurrentMomentumId), {2, -1, 1}));
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kSetCurrentMomentumId), {6, -1, 1}));
}

// The window has one message for both sides, so get_message_mode() takes no side. With reader 0
// off and reader 1 on, window_open(1) starts no branch, while window_open(0) with a message does.
TEST_F(CardWindow, InfoWindowIsSharedAndNeedsEitherReader) {
    store_->setCard_rw_1p_use(-1);
    CCardInfoWindowManager w;
    w.setFacts(&facts_);
    w.init();
    w.window_open(1);
    EXPECT_TRUE(calls(w.effect().handle(), H::kStartBranch).empty());
    w.window_open(0);
    w.set_message_mode(0, 5);
    EXPECT_EQ(5, w.get_message_mode());
    EXPECT_TRUE(has(calls(w.effect().handle(), H::kStartBranch), {1, 0, 0}));

    // Now both readers are off, and the call that worked above starts nothing, even on a new
    // window.
    store_->setCard_rw_2p_use(-1);
    CCardInfoWindowManager off;
    off.setFacts(&facts_);
    off.init();
    off.window_open(0);
    EXPECT_TRUE(calls(off.effect().handle(), H::kStartBranch).empty());
}

// The slot texts follow the country: row 31 in Japan, row 35 elsewhere.
TEST_F(CardWindow, SlotTextsFromTheCountrysRow) {
    // The windows are not handed this object, yet take their texts from its rows, so it is
    // declared before them and outlives them.
    CLanguageReplaceManager lang;
    // Both rows are loaded with different texts, so the string shown tells which row was used: a
    // wrong row would give OK2-35 where OK2-31 is expected.
    for (unsigned long row : {31ul, 35ul}) {
        testsupport::LanguageTable t("SLOT" + std::to_string(row));
        t.text(0, "").text(1, "");
        t.replaceText(0, 4, "OK" + std::to_string(row)).replaceText(1, 4, "OK2-" + std::to_string(row));
        const std::string bytes = t.bytes();
        ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(), lang.row(row), false));
    }
    for (long country : {0L, 1L}) {
        // Set before init(), and a new window is made for each country, so the row is picked
        // afresh: country 0 gives 31 and country 1 gives 35.
        facts_.country = country;
        CCardSlotWindowManager w;
        w.setFacts(&facts_);
        w.init();
        const int row = country ? 35 : 31;
        EXPECT_EQ(row, w.effect().row());
        ASSERT_NE(nullptr, w.effect().variants());
        // Message 4 on side 1 replaces variant 1 with the row's replacement text 4, while side 0's
        // variant stays empty.
        w.set_message_mode(1, 4);
        EXPECT_STREQ(("OK2-" + std::to_string(row)).c_str(), w.effect().variants()[1].value.str);
        EXPECT_STREQ("", w.effect().variants()[0].value.str);
        EXPECT_TRUE(has(calls(w.effect().handle(), H::kSetTextData), {2, 0, 0}));
    }
}

// A side's name line shows the name buffer itself, as a string variant of
// the slot row (variant 2 for side 0, 3 for side 1); a side whose reader is
// off keeps its line.
TEST_F(CardWindow, TheSlotWindowShowsEachSidesNameBuffer) {
    CLanguageReplaceManager lang;
    testsupport::LanguageTable t("SLOT");
    // Four empty texts, so that variants 2 and 3 exist for the names next to the message texts 0
    // and 1.
    t.text(0, "").text(1, "").text(2, "").text(3, "");
    const std::string bytes = t.bytes();
    ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(), lang.row(31), false));
    store_->setCard_rw_2p_use(-1);
    CCardSlotWindowManager w;
    w.setFacts(&facts_);
    w.init();
    ASSERT_NE(nullptr, w.effect().variants());
    char names[2][32] = {"ANNA", "BORIS"};
    // The window keeps the pointer and copies nothing, so the buffer must live as long as the line
    // is shown.
    w.set_player_name(0, names[0]);
    w.set_player_name(1, names[1]);
    const _sFontDef::Variant* v = w.effect().variants();
    EXPECT_EQ(_sFontDef::kTYPE_STRING, v[2].type);
    // Compares the addresses, not the letters: the variant must point at the caller's own buffer.
    // The check on side 1 compares contents, as its line just has to stay empty.
    EXPECT_EQ(names[0], v[2].value.str);
    EXPECT_STREQ("", v[3].value.str);
    // The buffer is shown as it is when drawn.
    std::snprintf(names[0], sizeof names[0], "%s", "CHLOE");
    EXPECT_STREQ("CHLOE", v[2].value.str);
}

}  // namespace
