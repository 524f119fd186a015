// The character select on the headless root with the in-process emulated
// card readers and cards made by the card builder, over the effect manager
// without a renderer: the real menu parent with fake children beside the
// select, player 1's and player 2's switches on the emulated panel. Covers
// choosing without a card to the time-out and the hand-over, the lever's
// first 30 frames, a registered card answered yes and no, a card brought up
// to date, a blank card leading to the name entry, a record's character
// beyond the grid, a versus request mid-select, the explanation line, event
// mode and two players.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/data/Backup.h"
#include "game/data/Card.h"
#include "game/data/CardManager.h"
#include "game/effect/VkUtil.h"
#include "game/lang/LanguageLoad.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/player/Player.h"
#include "game/screen/menu/MenuCharLoop.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/screen/menu/NameEntryLoop.h"
#include "sceneframe/VkManager.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/support/RootWithReaders.h"
#include "tests/support/ScreenHarness.h"
#include "tools/writers/LanguageTableWriter.h"

namespace {

using effecttest::calls;
using effecttest::has;
using H = KScene::VkHandle;
using M = cardManager;
using L = usrMenuCharLoop;

CARD_DATA record(const char* name, int32_t chara) {
    CARD_DATA d;
    reset_card_data_defaults(&d);
    std::strcpy(d.acName, name);
    d.slChara = chara;
    return d;
}

std::string text(const _sFontDef::Variant* v) {
    return v != nullptr && v->type == _sFontDef::kTYPE_STRING && v->value.str != nullptr ? v->value.str : "";
}

template <class Base>
class CharSelectOn : public Base {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.start());
        effects_ = std::make_unique<effecttest::EffectManagerOn>();
        ASSERT_TRUE(root_.resetReaders());
        cm_ = g_pTennis->pCardManager_;
        // Row 0, the select's: 48 variants, the explanation's three records.
        testsupport::LanguageTable t("CHARA");
        for (uint32_t i = 0; i < 48; ++i) t.text(i, "-");
        for (uint32_t k = 0; k < 3; ++k) t.replaceText(47, k, "explain" + std::to_string(k));
        const std::string bytes = t.bytes();
        ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(), g_pTennis->pLanguageReplaceManager_->row(0), false));
    }
    void TearDown() override {
        usrMenuLoop::childFactory_ = nullptr;
        realNameEntry_ = false;
        for (int s = 0; s < 2; ++s) release(s + 1, {"PUSH1", "PUSH4", "LEFT", "RIGHT", "UP", "DOWN"});
        root_.stop();
        effects_.reset();
    }
    static mtrLoop* makeChild(long id) {
        if (id == usrMenuLoop::kCHARSELECT) return new usrMenuCharLoop();
        if (id == usrMenuLoop::kNAMEENTRY && realNameEntry_) return new usrNameEntryLoop();
        return new testsupport::FakeScreen(id, log_);
    }
    static inline bool realNameEntry_ = false;
    // The game master on side 0 (and side 1 joined for two players), then
    // the menu mode with the real select and fake children beside it.
    void enter(int players = 1) {
        vs& v = *g_pTennis->pVs_;
        v.reqStart_game(0);
        v.setStart_game();
        if (players == 2) {
            v.reqStart_game(1);
            v.setStart_vs();
            v.setVs_forced();
        }
        log_ = &screens_;
        usrMenuLoop::childFactory_ = makeChild;
        g_pTennis->pLoopManager_->setMode(2);
        frame();
        ASSERT_EQ(3, child());
    }
    void frame() {
        root_.game.frame();
        root_.readers->settle();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    bool until(const std::function<bool()>& done, int limit) {
        for (int n = 0; n < limit; ++n) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    long child() const { return usrMenuLoop::get()->getChildMode(); }
    long top() const { return g_pTennis->pLoopManager_->active()->getMode(); }
    usrMenuLoop& menu() { return *usrMenuLoop::get(); }
    L& sel() { return *dynamic_cast<L*>(menu().getChild(usrMenuLoop::kCHARSELECT)); }
    player& pl(long slot) { return *g_pTennis->pPlayer_[slot]; }
    // A switch pressed until the pad's trigger shows it (the frame the
    // select saw it), then let go.
    void tap(int playerNo, const char* name, uint32_t bit) {
        ASSERT_EQ(nullptr, root_.game.control(std::string("press ") + std::to_string(playerNo) + " " + name));
        const pad& p = *g_pTennis->pPad_[playerNo - 1];
        for (int i = 0; i < 8; ++i) {
            frame();
            if (p.getTrigger() & bit) break;
        }
        ASSERT_NE(0u, p.getTrigger() & bit) << name;
        release(playerNo, {name});
        for (int i = 0; i < 8 && p.getHold() != 0; ++i) frame();
    }
    void push(int playerNo = 1) { tap(playerNo, "PUSH1", 0x400); }
    void hold(int playerNo, const char* name) {
        ASSERT_EQ(nullptr, root_.game.control(std::string("press ") + std::to_string(playerNo) + " " + name));
    }
    void release(int playerNo, const std::vector<const char*>& names) {
        for (const char* n : names) root_.game.control(std::string("release ") + std::to_string(playerNo) + " " + n);
    }
    void untilInput() { ASSERT_TRUE(until([&] { return sel().slTimer_ < L::kINPUT_FROM; }, 200)); }
    // A card built from the record (or blank) locked into side 0's slot.
    void insert(const char* name, const CARD_DATA* d, int32_t life, uint32_t side = 0) {
        root_.insert(side, name, d, life);
        ASSERT_TRUE(root_.inserted);
        root_.panelLock(side, true);
    }
    void untilPath(long s, uint32_t path, uint32_t step, int limit = 4000) {
        ASSERT_TRUE(until([&] { return sel().aulPath_[s] == path && sel().aulStep_[s] == step; }, limit))
            << "path " << sel().aulPath_[s] << " step " << sel().aulStep_[s] << " card " << cm_->get_mode(s) << " result " << cm_->get_result_status(s) << " next " << cm_->isNextSlot(s) << " plays " << g_pTennis->pVs_->isGameplaying(s);
    }
    // Answers the open question: yes with the push, no with the lever right
    // held first.
    void answer(bool yes, int playerNo = 1) {
        if (!yes) {
            hold(playerNo, "RIGHT");
            frames(2);
            release(playerNo, {"RIGHT"});
            frames(2);
        }
        push(playerNo);
    }

    static inline testsupport::ScreenLog* log_ = nullptr;
    testsupport::ScreenLog screens_;
    testsupport::RootWithReaders root_;
    std::unique_ptr<effecttest::EffectManagerOn> effects_;
    testsupport::SwitchTrace trace_;
    cardManager* cm_ = nullptr;
};
using CharSelect = CharSelectOn<::testing::Test>;
template <class P>
using CharSelectWith = CharSelectOn<::testing::TestWithParam<P>>;

// Nobody moves: the cursor's character is taken when the count-down ends,
// and the arcade select follows 31 frames later.
TEST_F(CharSelect, NoCardDecidesAtTimeZeroAndHandsOverThirtyOneFramesLater) {
    enter();
    EXPECT_EQ(L::kTIMER, sel().slTimer_ + 1);
    ASSERT_TRUE(until([&] { return sel().aucDecided_[0] != 0; }, 2800));
    EXPECT_EQ(0, sel().slTimer_);
    EXPECT_EQ(0, pl(0).slChara);
    EXPECT_TRUE(pl(0).isDecided_chartype());
    // The count-down showed 00.
    EXPECT_TRUE(has(calls(menu().pTimer_, H::kSetCurrentMomentumId), {10, -1, 0}));
    trace_.clear();
    int n = 0;
    while (trace_.to("/2").empty() && n < 100) {
        frame();
        ++n;
    }
    EXPECT_EQ(31, n);
    EXPECT_EQ((std::vector<long>{9}), trace_.to("/2"));
    EXPECT_TRUE(cm_->isFinishedCue_unit_slot());
}

// The lever moves the cursor only once the timer is below 2670; the cursor
// position is the parent's.
TEST_F(CharSelect, LeverIgnoredInTheFirstThirtyFrames) {
    enter();
    tap(1, "DOWN", 0x2);
    EXPECT_GE(sel().slTimer_, L::kINPUT_FROM);
    EXPECT_EQ(0, sel().aucCell_[0]);
    untilInput();
    tap(1, "DOWN", 0x2);
    EXPECT_EQ(2, sel().aucCell_[0]);
    EXPECT_EQ(1.0f, menu().cursorPos_[0].y);
    EXPECT_TRUE(has(calls(sel().pHandle_, H::kSetCurrentMomentumId), {201, -1, 103}));
    tap(1, "UP", 0x1);
    tap(1, "UP", 0x1);
    EXPECT_EQ(10, sel().aucCell_[0]) << "row 0 wraps to row 5";
    tap(1, "RIGHT", 0x8);
    EXPECT_EQ(11, sel().aucCell_[0]);
    push();
    EXPECT_EQ(11, pl(0).slChara);
}

// A registered card: the question opens with message 17, yes plays the
// card's character with its record after the write cue 64.
TEST_F(CharSelect, RegisteredCardYes) {
    enter();
    CARD_DATA d = record("HOLDER", 4);
    insert("holder", &d, 30);
    untilPath(0, L::kPATH_ASK_USE_CARD, 1);
    EXPECT_EQ(17, cm_->messageWindow()->get_message_mode(0));
    EXPECT_EQ(4, sel().aucCell_[0]);
    EXPECT_STREQ("HOLDER", vk_util::str_player_name_[0]);
    EXPECT_EQ(std::string("HOLDER"), text(&g_str_name_1p_));
    EXPECT_EQ(std::string("HOLDER"), text(sel().texts_.at(19)));
    untilInput();
    answer(true);
    EXPECT_EQ(cm_->get_unit_cue(0), 64u);
    untilPath(0, L::kPATH_DONE, 4);
    EXPECT_EQ(1, sel().aucDecided_[0]);
    EXPECT_EQ(1, sel().aucUse_card_[0]);
    EXPECT_EQ(4, pl(0).slChara);
    EXPECT_TRUE(pl(0).isUse_card());
    EXPECT_TRUE(until([&] { return child() == usrMenuLoop::kACSELECT; }, 200));
    // The card was written back with its own record and one play less.
    const card& c = *g_pTennis->pCard_[0];
    EXPECT_STREQ("HOLDER", c.slotData[0].acName);
    EXPECT_EQ(4, c.slotData[0].slChara);
    EXPECT_EQ(29, c.life[0]);
}

// No gives the card back (cue 4096) and the cursor returns to the icon the
// side showed before the card came.
TEST_F(CharSelect, RegisteredCardNo) {
    enter();
    untilInput();
    tap(1, "DOWN", 0x2);
    ASSERT_EQ(2, sel().aucCell_[0]);
    CARD_DATA d = record("NOPE", 7);
    insert("nope", &d, 30);
    untilPath(0, L::kPATH_ASK_USE_CARD, 1);
    EXPECT_EQ(7, sel().aucCell_[0]);
    EXPECT_EQ(103, menu().slShown_icon_[0]);
    answer(false);
    EXPECT_EQ(2, sel().aucCell_[0]);
    EXPECT_EQ(1.0f, menu().cursorPos_[0].y);
    EXPECT_EQ(0.0f, menu().cursorPos_[0].x);
    EXPECT_EQ(1, menu().ucCursor_shown_[0]);
    EXPECT_EQ(0, sel().aucDecided_[0]);
    ASSERT_TRUE(until([&] { return cm_->get_unit_cue(0) == 4096u; }, 400));
    untilPath(0, L::kPATH_NO_CARD, 1, 4000);
    EXPECT_FALSE(pl(0).isDecided_chartype());
    // The player takes the card out.
    root_.panelLock(0, false);
    ASSERT_EQ(nullptr, root_.readers->remove(0));
    ASSERT_TRUE(until([&] { return cm_->get_mode(0) == M::kCRWSM_STANDBY && g_pTennis->pCard_[0]->cardsInUse == 0; }, 400));
    // The side chooses again without its card.
    push();
    EXPECT_EQ(1, sel().aucDecided_[0]);
    EXPECT_EQ(2, pl(0).slChara);
}

// A record whose character lies beyond the grid: the cursor shows cell 11
// and the player plays character 11 on the use-card path.
class BeyondTheGrid : public CharSelectWith<int32_t> {};

TEST_P(BeyondTheGrid, PlaysTheCellTheCursorShows) {
    {
        const int32_t chara = GetParam();
        enter();
        CARD_DATA d = record("FAR", chara);
        insert("far", &d, 30);
        untilPath(0, L::kPATH_ASK_USE_CARD, 1);
        // The record keeps the card's value; the range check reads 0 outside 0..14.
        const int32_t cell = chara >= 0 && chara <= 14 ? std::min(chara, 11) : 0;
        EXPECT_EQ(cell, sel().aucCell_[0]);
        untilInput();
        answer(true);
        untilPath(0, L::kPATH_DONE, 4);
        EXPECT_EQ(cell, pl(0).slChara);
    }
}
INSTANTIATE_TEST_SUITE_P(Characters, BeyondTheGrid, ::testing::Values(11, 13, 14, 200, -3));

// A card to bring up to date (an old card with a blank one): the update
// question (message 18); yes updates (cue 1024), then plays (cue 256) with
// the record's character held to the grid.
struct UpdateCase {
    bool yes;
    int32_t chara;   // the record's
    int32_t cell;    // shown and played
};
class UpdateCard : public CharSelectWith<UpdateCase> {};

TEST_P(UpdateCard, YesOrNo) {
    {
        const bool yes = GetParam().yes;
        enter();
        CARD_DATA d = record("OLDER", GetParam().chara);
        root_.insert(0, "old", &d, 3);
        root_.insert(0, "new", nullptr, 0);
        root_.panelLock(0, true);
        untilPath(0, L::kPATH_ASK_UPDATE, 1);
        EXPECT_EQ(18, cm_->messageWindow()->get_message_mode(0));
        EXPECT_EQ(1, sel().aucUpdate_asked_[0]);
        EXPECT_EQ(GetParam().cell, sel().aucCell_[0]);
        untilInput();
        answer(yes);
        if (yes) {
            ASSERT_TRUE(until([&] { return cm_->get_unit_cue(0) == 1024u; }, 400));
            untilPath(0, L::kPATH_DONE, 8, 80000);
            EXPECT_EQ(GetParam().cell, pl(0).slChara);
            EXPECT_TRUE(pl(0).isUse_card());
            EXPECT_EQ(1, sel().aucDecided_[0]);
        } else {
            EXPECT_EQ(0, sel().aucAnswered_[0]);
            ASSERT_TRUE(until([&] { return cm_->get_unit_cue(0) == 4096u; }, 400));
            untilPath(0, L::kPATH_NO_CARD, 1, 4000);
            EXPECT_EQ(0, sel().aucDecided_[0]);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Answers, UpdateCard,
                         ::testing::Values(UpdateCase{true, 13, 11}, UpdateCase{true, 200, 0}, UpdateCase{false, 13, 11}));

// A blank card: the card manager's new-card question answered yes, the
// side decides, and the name entry follows with the new card and its play
// counted.
TEST_F(CharSelect, BlankCardLeadsToTheNameEntry) {
    enter();
    insert("blank", nullptr, 0);
    ASSERT_TRUE(until([&] { return cm_->get_mode(0) == M::kCRWSM_NEW_CARD_MESSAGE_WAIT_YESNO; }, 4000));
    push();
    ASSERT_TRUE(until([&] { return cm_->get_mode(0) == M::kCRWSM_READ_DONE; }, 400));
    EXPECT_EQ(1, cm_->get_result_status(0));
    untilInput();
    push();
    ASSERT_EQ(1, sel().aucDecided_[0]);
    backup& store = *g_pTennis->pBackup_;
    const uint32_t cards = store.getNew_card();
    const uint32_t plays = store.getCard_play(0);
    ASSERT_TRUE(until([&] { return child() == usrMenuLoop::kNAMEENTRY; }, 200));
    store.updateNew_card_buf(0);
    store.updateCard_play_buf(0);
    EXPECT_EQ(cards + 1, store.getNew_card());
    EXPECT_EQ(plays + 1, store.getCard_play(0));
    EXPECT_TRUE(pl(0).isUse_card());
}

// At the time-out the card manager's own question about a new card takes
// its own cursor's answer.
TEST_F(CharSelect, TheTimeOutAnswersTheNewCardQuestion) {
    enter();
    insert("late", nullptr, 0);
    ASSERT_TRUE(until([&] { return cm_->get_mode(0) == M::kCRWSM_NEW_CARD_MESSAGE_WAIT_YESNO; }, 4000));
    sel().slTimer_ = 1;
    frames(2);
    EXPECT_EQ(M::kCRWSM_NEW_CARD_MESSAGE_WAIT_YES, cm_->get_mode(0));
}

// A versus request after side 0 decided: the wait-please effect, then the
// select restarts for both, side 0 still decided and its card asked to
// count the play again.
TEST_F(CharSelect, VersusRequestRestartsKeepingTheDecidedSide) {
    g_pTennis->pBackup_->setDoubles(false);
    enter();
    CARD_DATA d = record("FIRST", 5);
    insert("first", &d, 30);
    untilPath(0, L::kPATH_ASK_USE_CARD, 1);
    untilInput();
    answer(true);
    // While the card's play is written (cue 64) the other side presses start.
    ASSERT_EQ(L::kPATH_ASK_USE_CARD, sel().aulPath_[0]);
    ASSERT_LE(sel().aulStep_[0], 3u);
    pl(0).bCard_rest_vs = pl(0).bCard_rest_singles = 2;
    trace_.clear();
    g_pTennis->pVs_->reqStart_game(1);
    frame();
    H* wait = menu().pHandle_[usrMenuLoop::kWAIT_PLEASE];
    EXPECT_TRUE(has(calls(wait, H::kSetCurrentMomentumId), {50, -1, 20}));
    ASSERT_TRUE(until([&] { return !trace_.to("/2").empty(); }, 400));
    EXPECT_EQ((std::vector<long>{3}), trace_.to("/2"));
    frame();
    EXPECT_TRUE(g_pTennis->pVs_->isGameplaying(1));
    EXPECT_EQ(1, sel().ucBoth_);
    EXPECT_EQ(L::kPATH_DONE, sel().aulPath_[0]);
    EXPECT_EQ(1, sel().aucDecided_[0]);
    EXPECT_EQ(L::kPATH_NO_CARD, sel().aulPath_[1]);
    EXPECT_EQ(0, sel().aucDecided_[1]);
    // One play for the write of the use-card answer, one asked again on the restart.
    ASSERT_TRUE(until([&] { return cm_->isFinishedCue(64); }, 20000));
    EXPECT_EQ(28, g_pTennis->pCard_[0]->life[0]);
    EXPECT_STREQ("FIRST", g_pTennis->pCard_[0]->slotData[0].acName);
}

// A versus request while nobody has decided: the select restarts while side
// 0's watch of its empty slot still runs, and both sides still decide with a
// push and go to the arcade mode.
TEST_F(CharSelect, VersusRequestBeforeAnyDecisionStillLetsBothSidesDecide) {
    g_pTennis->pBackup_->setDoubles(false);
    enter();
    untilInput();
    // The watch of side 0's empty slot runs.
    ASSERT_EQ(16u, cm_->get_unit_cue(0));
    trace_.clear();
    g_pTennis->pVs_->reqStart_game(1);
    ASSERT_TRUE(until([&] { return !trace_.to("/2").empty(); }, 400));
    EXPECT_EQ((std::vector<long>{3}), trace_.to("/2"));
    untilInput();
    push(1);
    push(2);
    EXPECT_EQ(1, sel().aucDecided_[0]);
    EXPECT_EQ(1, sel().aucDecided_[1]);
    trace_.clear();
    ASSERT_TRUE(until([&] { return !trace_.to("/").empty(); }, 200))
        << "next " << int(sel().ucNext_) << " cue0 " << cm_->get_unit_cue(0) << " cue1 " << cm_->get_unit_cue(1)
        << " unit done " << cm_->isFinishedCue_unit_slot() << " state " << cm_->get_mode(0) << "/" << cm_->get_mode(1);
    EXPECT_EQ((std::vector<long>{3}), trace_.to("/"));
}

// The explanation line changes every 240 frames only while a reader is ON.
class Explanation : public CharSelectWith<bool> {};

TEST_P(Explanation, ChangesOnlyWithAReaderOn) {
    {
        const bool on = GetParam();
        g_pTennis->pBackup_->setCard_rw_1p_use(on ? 0 : -1);
        g_pTennis->pBackup_->setCard_rw_2p_use(on ? -1 : -1);
        enter();
        ASSERT_TRUE(until([&] { return sel().slTimer_ == L::kTIMER - L::kEXPLANATION_EVERY - 1; }, 400));
        EXPECT_EQ(on ? "explain1" : "explain0", text(sel().texts_.at(47)));
        ASSERT_TRUE(until([&] { return sel().slTimer_ == L::kTIMER - 2 * L::kEXPLANATION_EVERY - 1; }, 400));
        EXPECT_EQ(on ? "explain2" : "explain0", text(sel().texts_.at(47)));
    }
}
INSTANTIATE_TEST_SUITE_P(Readers, Explanation, ::testing::Bool());

struct NewsCase {
    bool event;
    uint32_t flags;   // the card flag word of the player in play
    long child;
};

// One player with card news: the item screen, or in event mode the arcade
// select.
constexpr uint32_t kNEWS =
    player::kCARD_USE | player::kCARD_NAME_ENTRY | player::kCARD_GEAR_COLOR | player::kCARD_NEW_PLAYSTYLE;
class CardNews : public CharSelectWith<NewsCase> {};

TEST_P(CardNews, LeadsToItsScreenUnlessEventMode) {
    {
        const NewsCase k = GetParam();
        enter();
        g_pTennis->pBackup_->setEvent(k.event);
        untilInput();
        push();
        ASSERT_EQ(1, sel().aucDecided_[0]);
        // Played with a card holding a new play style.
        sel().aucUse_card_[0] = 1;
        pl(0).card_data.ulCard_flag |= k.flags;
        pl(0).card_data.scNew_playstyle = 20;
        ASSERT_TRUE(until([&] { return child() != usrMenuLoop::kCHARSELECT; }, 200));
        EXPECT_EQ(k.child, child());
    }
}
INSTANTIATE_TEST_SUITE_P(EventMode, CardNews,
                         ::testing::Values(NewsCase{false, kNEWS, usrMenuLoop::kITEM_PLAYSTYLE},
                                           NewsCase{true, kNEWS, usrMenuLoop::kACSELECT},
                                           // The gear colour still to choose comes first, event mode or not.
                                           NewsCase{true, kNEWS & ~player::kCARD_GEAR_COLOR, usrMenuLoop::kGEARCOLOR}));

// Two players without cards: the arcade mode once both decided 31 frames
// ago and no unit cue runs.
TEST_F(CharSelect, TwoPlayersGoToTheArcadeMode) {
    enter(2);
    EXPECT_EQ(1, sel().ucBoth_);
    untilInput();
    push(1);
    frames(20);
    // Side 1 decides in the frame its push is seen.
    hold(2, "PUSH1");
    ASSERT_TRUE(until([&] { return sel().aucDecided_[1] != 0; }, 8));
    EXPECT_EQ(1, pl(1).slChara);
    trace_.clear();
    int n = 0;
    while (trace_.to("/").empty() && n < 100) {
        if (n == 2) release(2, {"PUSH1"});
        frame();
        ++n;
    }
    EXPECT_EQ(31, n);
    EXPECT_EQ((std::vector<long>{3}), trace_.to("/"));
}

}  // namespace

namespace {

bool finished(const H* h, int branch) { return has(calls(h, H::kFinishBranch), {branch, 0, 0}); }
bool started(const H* h, int branch) { return has(calls(h, H::kStartBranch), {branch, 0, 0}); }
bool listed(const H* h, int branch, int list) { return has(calls(h, H::kSetCurrentMomentumId), {branch, -1, list}); }

// The effect's branches and lists as the screen steers them: the one-player
// layout, a decision and its settling, a card arriving and shown, the card
// given back.
TEST_F(CharSelect, TheEffectsBranchesAndLists) {
    enter();
    H* h = sel().pHandle_;
    ASSERT_NE(nullptr, h);
    // One player: side 1's branches ended, the one-player layout.
    for (int b : {202, 206, 12, 13, 44, 45, 46, 47, 23}) EXPECT_TRUE(finished(h, b)) << b;
    EXPECT_FALSE(finished(h, 201));
    EXPECT_TRUE(listed(h, 60, 2));
    for (int b : {24, 25, 203, 207}) EXPECT_TRUE(finished(h, b)) << b;
    // The timer's layout on the menu's count-down.
    EXPECT_TRUE(listed(usrMenuLoop::get()->pTimer_, 20, 1));
    untilInput();
    tap(1, "RIGHT", 0x8);
    // Cell 1: cursor list = icon, the old icon plain, the new under the cursor.
    EXPECT_TRUE(listed(h, 201, 102));
    EXPECT_TRUE(listed(h, 101, 5));
    EXPECT_TRUE(listed(h, 102, 3));
    EXPECT_TRUE(has(calls(h, H::kChangeCurrentTexture), {10, -1, 1}));
    EXPECT_TRUE(has(calls(h, H::kChangeCurrentModel), {42, -1, 1}));
    EXPECT_TRUE(has(calls(h, H::kChangeCurrentModel), {43, -1, 1}));
    H* back = usrMenuLoop::get()->pHandle_[usrMenuLoop::kCHARA_BACK];
    EXPECT_TRUE(has(calls(back, H::kChangeCurrentModel), {50, -1, 2}));
    EXPECT_TRUE(listed(back, 50, 1));
    // A card arrives: portrait and frame read, the cursor and its frame ended.
    CARD_DATA d = record("SHOWN", 6);
    insert("shown", &d, 30);
    ASSERT_TRUE(until([&] { return usrMenuLoop::get()->ucCursor_shown_[0] == 0; }, 400));
    EXPECT_TRUE(listed(h, 10, 9));
    EXPECT_TRUE(listed(h, 40, 9));
    EXPECT_TRUE(finished(h, 201));
    EXPECT_TRUE(finished(h, 205));
    EXPECT_TRUE(has(calls(back, H::kChangeCurrentModel), {50, -1, 0}));
    EXPECT_EQ(102, usrMenuLoop::get()->slShown_icon_[0]);
    // Its record shown: detail and no-card panel ended, frame model 1, card panel started.
    untilPath(0, L::kPATH_ASK_USE_CARD, 1);
    EXPECT_TRUE(finished(h, 43));
    EXPECT_TRUE(finished(h, 22));
    EXPECT_TRUE(has(calls(h, H::kChangeCurrentModel), {40, -1, 1}));
    EXPECT_TRUE(started(h, 24));
    EXPECT_TRUE(listed(h, 201, 6 + 11));
    // Yes: the decided portrait, then 10 frames on the settled lists.
    answer(true);
    EXPECT_TRUE(has(calls(h, H::kChangeCurrentTexture), {11, -1, 6}));
    EXPECT_TRUE(listed(h, 11, 7));
    frames(12);
    EXPECT_TRUE(listed(h, 201, 7));
    EXPECT_TRUE(listed(h, 107, 7));
}

// No: the card panel ended, the no-card panel started, the frame model 0.
TEST_F(CharSelect, TheCardGivenBackRestoresTheNoCardPanel) {
    enter();
    CARD_DATA d = record("BACK", 3);
    insert("back", &d, 30);
    untilPath(0, L::kPATH_ASK_USE_CARD, 1);
    H* h = sel().pHandle_;
    const size_t before = h->commands().size();
    untilInput();
    answer(false);
    std::vector<KScene::VkHandle::Command> after(h->commands().begin() + static_cast<long>(before), h->commands().end());
    auto seen = [&](int kind, std::vector<int> args) {
        for (const auto& c : after)
            if (c.kind == kind && c.arguments[0] == args[0] && c.arguments[1] == args[1] && c.arguments[2] == args[2]) return true;
        return false;
    };
    EXPECT_TRUE(seen(H::kFinishBranch, {24, 0, 0}));
    EXPECT_TRUE(seen(H::kStartBranch, {22, 0, 0}));
    EXPECT_TRUE(seen(H::kChangeCurrentModel, {40, -1, 0}));
    // Back on the first icon, placed.
    EXPECT_TRUE(seen(H::kSetCurrentMomentumId, {201, -1, 0 + 11}));
}

}  // namespace

namespace {

// A name that fills the card's 32 bytes is shown with its first 31
// characters and a terminator.
TEST_F(CharSelect, AFullCardNameKeepsThirtyOneCharacters) {
    enter();
    CARD_DATA d = record("", 2);
    std::memset(d.acName, 'N', sizeof d.acName);
    insert("long", &d, 30);
    untilPath(0, L::kPATH_ASK_USE_CARD, 1);
    EXPECT_EQ(std::string(31, 'N'), std::string(vk_util::str_player_name_[0]));
    EXPECT_EQ(std::string(31, 'N'), text(&g_str_name_1p_));
    // A record in play without a terminator (the card's reader keeps one).
    std::memset(pl(0).card_data.acName, 'M', sizeof pl(0).card_data.acName);
    std::memset(vk_util::str_player_name_[1], 'X', sizeof vk_util::str_player_name_[1]);
    sel().setRealPlayerName(0, 0);
    EXPECT_EQ(std::string(31, 'M'), std::string(vk_util::str_player_name_[0]));
}

}  // namespace

namespace {

// Two players wait for every unit cue of the card manager before the arcade
// mode.
TEST_F(CharSelect, TwoPlayersWaitForTheUnitCues) {
    enter(2);
    untilInput();
    push(1);
    push(2);
    ASSERT_EQ(1, sel().aucDecided_[0]);
    ASSERT_EQ(1, sel().aucDecided_[1]);
    // Side 1's card job still runs: an eject of its locked slot.
    M::m_isJVSLock_[1] = 1;
    ASSERT_NE(0u, cm_->set_card_cue(M::kCUE_EJECT[1]));
    frames(60);
    EXPECT_EQ(2, top());
    EXPECT_EQ(usrMenuLoop::kCHARSELECT, child());
    // The job over and the slot unlocked, the side reads as done again.
    cm_->reset_one_card_cue(M::kCUE_EJECT[1]);
    M::m_isJVSLock_[1] = 0;
    cm_->set_character_select_init();
    frames(2);
    EXPECT_EQ(3, top());
}

}  // namespace

namespace {

// The blank card's side goes on to the game's own name entry, which gives it
// the entering role.
TEST_F(CharSelect, ABlankCardOpensTheNameEntry) {
    realNameEntry_ = true;
    enter();
    insert("fresh", nullptr, 0);
    ASSERT_TRUE(until([&] { return cm_->get_mode(0) == M::kCRWSM_NEW_CARD_MESSAGE_WAIT_YESNO; }, 4000));
    push();
    ASSERT_TRUE(until([&] { return cm_->get_mode(0) == M::kCRWSM_READ_DONE; }, 400));
    untilInput();
    push();
    ASSERT_TRUE(until([&] { return child() == usrMenuLoop::kNAMEENTRY; }, 200));
    frame();
    auto* entry = dynamic_cast<usrNameEntryLoop*>(menu().getChild(usrMenuLoop::kNAMEENTRY));
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(usrNameEntryLoop::kROLE_ENTER, entry->aslRole_[0]);
    EXPECT_EQ(usrNameEntryLoop::kROLE_OUT, entry->aslRole_[1]);
}

}  // namespace
