// The challenge parent, its introduction and mission select on the headless
// root's match, read from the commands their handles keep (no effect data is
// loaded): the board's digits and cursor, the introduction's timing, the
// mission select's days, input limit, cursor and decision, the card
// holder's best against the cabinet's average, the interrupt, and a day of
// play through the shared match screens.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/data/Backup.h"
#include "game/hud/GameInfo.h"
#include "game/hud/Hud.h"
#include "game/lang/LanguageLoad.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/screen/challenge/ChLoop.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/screen/challenge/ChSelectLoops.h"
#include "sceneframe/VkManager.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/game/match/MatchFixture.h"
#include "tests/support/ScreenHarness.h"
#include "tools/writers/LanguageTableWriter.h"

namespace {

void seen(ch_base& r) { r.ucIntro = 1; }

using effecttest::calls;
using effecttest::has;
using H = KScene::VkHandle;
using Rows = std::vector<std::vector<int>>;
using Cues = std::vector<std::pair<int32_t, int32_t>>;

constexpr int kMODEL = H::kChangeCurrentModel;
constexpr int kMOMENTUM = H::kSetCurrentMomentumId;

long number(const _sFontDef::Variant* v) { return v != nullptr ? v->value.s : -1; }

class Challenge : public testsupport::MatchTest {
protected:
    void SetUp() override {
        game_.runChallengeScreens();
        MatchTest::SetUp();
        effects_ = std::make_unique<effecttest::EffectManagerOn>();
        camera_ = std::make_unique<testsupport::CameraRecorder>();
        // The mission-select board's row: 20 variants.
        testsupport::LanguageTable t("ROW11");
        for (uint32_t i = 0; i < 20; ++i) t.text(i, "-");
        const std::string bytes = t.bytes();
        ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(),
                                                    g_pTennis->pLanguageReplaceManager_->row(11), false));
    }
    void TearDown() override {
        usrChLoop::childFactory_ = nullptr;
        camera_.reset();
        trace_.clear();
        MatchTest::TearDown();
        effects_.reset();
    }
    // Side 0 the game master, a person on pad 0 against the computer; the
    // challenge mode entered with the master's record as it stands.
    // The start of a play resets the records: the test's record set-up
    // comes after it.
    void enter(bool card = false, const std::function<void(ch_base&)>& prepare = {}) {
        sides().reqStart_game(0);
        sides().setStart_game();
        for (long s = 0; s < 4; ++s) pl(s).bEntry = s < 2 ? 1 : 0;
        if (prepare) prepare(record());
        if (card) pl(0).card_data.ulCard_flag |= player::kCARD_USE;
        start({.type = 0, .master = 0, .mode = 4});
        for (long s = 0; s < 4; ++s) pl(s).slPlayer = s == 0 ? 0 : 4;
        pl(0).cPort = 0;
        if (card) pl(0).card_data.ulCard_flag |= player::kCARD_USE;
    }
    void frames(int n) { game_.frames(n); }
    // Frames until the challenge child is id (at most limit); -1 never.
    int until(long id, int limit = 3000) {
        for (int n = 0; n < limit; ++n) {
            if (child() == id) return n;
            frames(1);
        }
        return -1;
    }
    void press(const char* sw) { game_.control(std::string("press 1 ") + sw); }
    void release(const char* sw) { game_.control(std::string("release 1 ") + sw); }
    // Pressed on one frame, released on the next.
    void tap(const char* sw) {
        press(sw);
        frames(1);
        release(sw);
        frames(1);
    }
    usrChLoop& parent() { return *static_cast<usrChLoop*>(g_pTennis->pLoop_[4]); }
    ch_match& judge() { return *g_pTennis->pChMatch_; }
    ch_base& record() { return *pl(0).pCh_base; }
    long child() {
        const mtrLoopManager* m = parent().getManager();
        return m != nullptr && m->active() != nullptr ? m->active()->getMode() : -1;
    }
    long top() const {
        const mtrLoop* a = g_pTennis->pLoopManager_->active();
        return a != nullptr ? a->getMode() : -1;
    }
    usrChIntroLoop& intro() { return *static_cast<usrChIntroLoop*>(parent().getChild(usrChLoop::kINTRO)); }
    usrChMsSelectLoop& select() { return *static_cast<usrChMsSelectLoop*>(parent().getChild(usrChLoop::kMS_SELECT)); }
    H* board() { return parent().getMenu(usrChLoop::kSELECT_BOARD); }
    // The sound cues played on sheets 6 and 9 since the last call.
    Cues heard() {
        Cues out;
        const auto c = emu::kit::cueCalls();
        for (size_t i = mark_; i < c.size(); ++i)
            if (c[i].op == emu::kit::CueCall::PLAY && (c[i].sheet == 6 || c[i].sheet == 9))
                out.emplace_back(c[i].sheet, c[i].cue);
        mark_ = c.size();
        return out;
    }
    static bool heardCue(const Cues& cues, int32_t sheet, int32_t cue) {
        return std::find(cues.begin(), cues.end(), std::make_pair(sheet, cue)) != cues.end();
    }
    // The select entered on a day whose record the test wrote.
    // The match set-up released the menu effects, as between two days.
    void toSelect() {
        parent().releaseMenu();
        parent().getManager()->setMode(usrChLoop::kMS_SELECT);
        heard();
        frames(1);
    }
    // Frames until the select's timer shows the value (the screen's own
    // count-down, 30 frames of start delay first).
    void untilTimer(long value) {
        for (int n = 0; n < 2000 && select().getTimer() > value; ++n) frames(1);
    }

    std::unique_ptr<effecttest::EffectManagerOn> effects_;
    std::unique_ptr<testsupport::CameraRecorder> camera_;
    testsupport::SwitchTrace trace_;
    size_t mark_ = 0;
};

// ---- the board's drawing ----

TEST_F(Challenge, TotalPrizeDigitsWithTheirSeparators) {
    struct Case {
        long total;
        // (branch, digit) from the units up; 44 and 48 the separators.
        std::vector<std::pair<int, int>> slots;
        bool millions;
    };
    const Case cases[] = {
        {0, {{41, 0}}, false},
        {999, {{41, 9}, {42, 9}, {43, 9}}, false},
        {1000, {{41, 0}, {42, 0}, {43, 0}, {44, -1}, {45, 1}}, false},
        {999999, {{41, 9}, {42, 9}, {43, 9}, {44, -1}, {45, 9}, {46, 9}, {47, 9}}, false},
        {1000000, {{41, 0}, {42, 0}, {43, 0}, {44, -1}, {45, 0}, {46, 0}, {47, 0}, {48, -1}, {49, 1}}, true},
        {1234567, {{41, 7}, {42, 6}, {43, 5}, {44, -1}, {45, 4}, {46, 3}, {47, 2}, {48, -1}, {49, 1}}, true},
    };
    enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        parent().entryChallengeMenuVkHandle();
        const unsigned char tier = 2;
        parent().showMissionSelectTotalPrize(c.total, tier);
        Rows models, momenta;
        for (const auto& r : calls(board(), kMODEL))
            if (r[0] >= 41 && r[0] <= 49) models.push_back(r);
        for (const auto& r : calls(board(), kMOMENTUM))
            if (r[0] >= 41 && r[0] <= 49) momenta.push_back(r);
        Rows wantModels, wantMomenta;
        for (const auto& [branch, digit] : c.slots) {
            if (branch == 44) {
                wantModels.push_back({44, 0, tier - 1});
                wantMomenta.push_back({44, 0, 1});
            } else if (branch == 48) {
                wantMomenta.push_back({48, 0, 1});
            } else {
                wantModels.push_back({branch, 0, digit});
                wantMomenta.push_back({branch, 0, tier});
            }
        }
        EXPECT_EQ(wantModels, models);
        EXPECT_EQ(wantMomenta, momenta);
        EXPECT_EQ(c.millions, has(calls(board(), kMOMENTUM), {40, 1, 1}));
        EXPECT_TRUE(has(calls(board(), kMOMENTUM), {39, 0, tier}));
        EXPECT_TRUE(has(calls(board(), kMODEL), {50, 0, tier - 1}));
    }
}

TEST_F(Challenge, MissionPrizeShowsOneDigitPerPlaceInThousands) {
    struct Case {
        int prize;
        Rows models;  // position 1, not selected
    };
    const Case cases[] = {
        {5000, {{62, 0, 5}}},
        {18000, {{62, 0, 8}, {72, 1, 1}}},
        {450000, {{62, 0, 0}, {72, 1, 5}, {82, 2, 4}}},
    };
    enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prize);
        for (int raise : {0, 10}) {
            parent().entryChallengeMenuVkHandle();
            if (raise == 0)
                parent().setMissionMaxPrizeNotSelected(1, c.prize);
            else
                parent().setMissionMaxPrizeSelected(1, c.prize);
            Rows want;
            for (auto r : c.models) want.push_back({r[0], r[1], r[2] + raise});
            EXPECT_EQ(want, calls(board(), kMODEL)) << raise;
            const Rows m = calls(board(), kMOMENTUM);
            EXPECT_TRUE(has(m, {72, 1, 0}));
            EXPECT_TRUE(has(m, {82, 2, 0}));
            EXPECT_EQ(c.prize >= 10000, has(m, {72, 1, 1}));
            EXPECT_EQ(c.prize >= 100000, has(m, {82, 2, 1}));
        }
    }
}

TEST_F(Challenge, CursorSelectsTheCategoryAtItsBoardPosition) {
    struct Case {
        unsigned char x, y;
        int category, position;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 1, 2}, {0, 1, 2, 1}, {1, 1, 3, 3}};
    enter();
    for (int c = 0; c < 4; ++c) judge().getCh_base().aslCategory_level[c] = 5;
    // A level outside the table reads its nearest mission.
    judge().getCh_base().aslCategory_level[3] = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(c.position, usrChLoop::exchangeMissionDataPos(c.category));
        parent().entryChallengeMenuVkHandle();
        parent().setMissionSelectCursor(c.x, c.y);
        const Rows models = calls(board(), kMODEL);
        const Rows m = calls(board(), kMOMENTUM);
        EXPECT_TRUE(has(models, {21 + c.position, 0, 1}));
        EXPECT_TRUE(has(m, {21 + c.position, 0, 1}));
        EXPECT_TRUE(has(m, {201, -1, c.position + 2}));
        EXPECT_TRUE(has(m, {203, -1, c.position + 2}));
        const int level = c.category == 3 ? 12 : 5;
        const int prize = g_aaCh_ms_data[c.category][level][kMS_PRIZE];
        EXPECT_TRUE(has(models, {61 + c.position, 0, (prize / 1000) % 10 + 10}));
        for (int other = 0; other < 4; ++other)
            if (other != c.position) {
                EXPECT_FALSE(has(models, {21 + other, 0, 1})) << other;
            }
    }
    EXPECT_EQ(0, usrChLoop::exchangeMissionDataPos(7));
    EXPECT_EQ(0, usrChMsSelectLoop::exchangeFontTextId(9));
}

TEST_F(Challenge, TimerResultBoardAndGradeSounds) {
    enter();
    H* timer = parent().pTimer_;
    ASSERT_NE(nullptr, timer);
    // Whole seconds only: 25 s shows 5 and 2; 25.5 s nothing new.
    parent().setTimer(1500);
    parent().setTimer(1530);
    EXPECT_EQ((Rows{{1, -1, 5}, {10, -1, 2}}), calls(timer, kMOMENTUM));
    // The in-match boards of the challenge are hidden under the result.
    vk_game_info& boards = *g_pTennis->pGameInfo_;
    boards.init();
    std::vector<H*> shown;
    for (int i = 0; i < vk_game_info::kCH_HANDLES; ++i) shown.push_back(boards.challengeBoard(i));
    for (int i = 0; i < 2; ++i) {
        shown.push_back(boards.icon(i));
        shown.push_back(boards.gauge(i));
    }
    for (H* h : shown) {
        ASSERT_NE(nullptr, h);
        h->running = h->visible = true;
    }
    parent().initChallengeResultVkData();
    for (H* h : shown) EXPECT_FALSE(h->running || h->visible);
    ASSERT_NE(nullptr, parent().pResult_);
    const _sFontDef::Variant* v = parent().aResult_;
    EXPECT_STREQ("1ST CHALLENGE", v[0].value.str);
    EXPECT_STREQ("FINAL CHALLENGE", v[8].value.str);
    EXPECT_STREQ("$", v[11].value.str);
    EXPECT_STREQ("YOUR HIGHEST SCORE", v[14].value.str);
    for (int i : {1, 3, 5, 7, 9, 10, 13, 15}) {
        EXPECT_EQ(_sFontDef::kTYPE_SIGNED_INTEGER, v[i].type) << i;
        EXPECT_EQ(0, v[i].value.s) << i;
    }
    // Leaving the mode frees the result board with the rest.
    heard();
    parent().soundRankingSE();
    EXPECT_EQ((Cues{{6, 7}}), heard());
    setMode(1);
    EXPECT_EQ(nullptr, parent().pResult_);
    EXPECT_EQ(nullptr, parent().pTimer_);
    EXPECT_EQ(nullptr, parent().getManager());
    EXPECT_FALSE(parent().isMenuCreated());
}

// ---- the parent ----

TEST_F(Challenge, InitStartsTheJudgeAndTheMenuAndTheIntroduction) {
    enter(false, [](ch_base& r) { r.slTotal = 4321; });
    EXPECT_EQ(usrChLoop::kINTRO, child());
    EXPECT_EQ(0, m().getRound());
    EXPECT_EQ(4321, judge().getCh_base().slTotal);
    EXPECT_TRUE(parent().isMenuCreated());
    // Five handles over one resource, then the globe and the timer.
    ASSERT_NE(nullptr, parent().pMenuResource_);
    for (int i = 0; i < usrChLoop::kMENU_HANDLES; ++i) {
        ASSERT_NE(nullptr, parent().getMenu(i)) << i;
        EXPECT_EQ(parent().pMenuResource_, parent().getMenu(i)->resource()) << i;
    }
    EXPECT_NE(nullptr, parent().pGlobe_);
    EXPECT_NE(nullptr, parent().pTimer_);
    EXPECT_EQ(11u, parent().getBoardRow());
    EXPECT_EQ(12u, parent().getMissionText().row());
    EXPECT_EQ(20u, parent().getIntroText().row());
    // The introduction marked both records and started the background.
    EXPECT_EQ(1, record().ucIntro);
    EXPECT_EQ(1, judge().getCh_base().ucIntro);
    EXPECT_EQ(1, parent().ucBg_started_);
    EXPECT_TRUE(has(calls(parent().getMenu(usrChLoop::kBACK_1), kMOMENTUM), {1, -1, 1}));
    // Sixteen children by id, the match flow the arcade's.
    for (long id = 0; id < usrChLoop::kCHILDREN; ++id) EXPECT_NE(nullptr, parent().getChild(id)) << id;
}

TEST_F(Challenge, WithACountrySettingTheExportRowsAndVariants) {
    const long saved = tennis::slCountry_;
    tennis::slCountry_ = 1;
    enter();
    EXPECT_EQ(21u, parent().getBoardRow());
    EXPECT_EQ(22u, parent().getMissionText().row());
    EXPECT_TRUE(has(calls(parent().getMenu(usrChLoop::kINTRO_BOARD), kMODEL), {2, -1, 1}));
    parent().getManager()->setMode(usrChLoop::kMS_SELECT);
    frames(1);
    EXPECT_TRUE(has(calls(board(), kMODEL), {3, -1, 1}));
    EXPECT_TRUE(has(calls(board(), kMOMENTUM), {2, -1, 1}));
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(has(calls(board(), kMOMENTUM), {16 + c, -1, 2})) << c;
    tennis::slCountry_ = saved;
}

TEST_F(Challenge, ASeenRecordStartsOnTheMissionSelect) {
    enter(false, seen);
    EXPECT_EQ(usrChLoop::kMS_SELECT, child());
    EXPECT_EQ((std::vector<long>{usrChLoop::kMS_SELECT}), trace_.to("/4"));
}

TEST_F(Challenge, TheMatchSetUpReleasesTheMenuAndTheSelectMakesItAgain) {
    enter(false, seen);
    parent().getManager()->setMode(usrChLoop::kGAMEINIT);
    frames(1);
    EXPECT_FALSE(parent().isMenuCreated());
    EXPECT_EQ(nullptr, parent().getMissionPanel());
    EXPECT_EQ(0, parent().ucBg_started_);
    parent().getManager()->setMode(usrChLoop::kMS_SELECT);
    frames(1);
    EXPECT_TRUE(parent().isMenuCreated());
    // No introduction ran: the select starts the background itself.
    EXPECT_TRUE(has(calls(parent().getMenu(usrChLoop::kBACK_1), kMOMENTUM), {1, -1, 1}));
}

// ---- the introduction ----

TEST_F(Challenge, TheIntroductionTakesNoDecisionInItsFirst31Frames) {
    // Both phases of the taps below.
    for (int phase = 0; phase < 2; ++phase) {
        SCOPED_TRACE(phase);
        if (phase == 1) {
            setMode(1);
            sides().reset(0);
        }
        enter();
        heard();
        // Pressed from the start: refused, and held it triggers nothing more.
        press("push1");
        frames(20 + phase);
        release("push1");
        frames(1);
        EXPECT_FALSE(intro().isDecided());
        // Tapped every other frame: the first press from the timer's 569 on
        // (its 32nd frame) decides; the timer stops where it was.
        for (int n = 0; n < 20 && !intro().isDecided(); ++n) tap("push1");
        ASSERT_TRUE(intro().isDecided());
        EXPECT_LE(intro().getTimer(), 569);
        EXPECT_GE(intro().getTimer(), 568);
    }
    EXPECT_TRUE(has(calls(parent().getMenu(usrChLoop::kINTRO_BOARD), kMOMENTUM), {6, -1, 2}));
    EXPECT_TRUE(heardCue(heard(), 9, 5));
    // Momenta at 30, the mission select after 60.
    frames(30);
    EXPECT_TRUE(has(calls(parent().getMenu(usrChLoop::kINTRO_BOARD), kMOMENTUM), {51, -1, 10}));
    EXPECT_EQ(usrChLoop::kINTRO, child());
    EXPECT_GE(until(usrChLoop::kMS_SELECT, 40), 28);
    EXPECT_EQ(usrChLoop::kMS_SELECT, child());
}

TEST_F(Challenge, TheIntroductionLeavesAloneAfter600Frames) {
    enter();
    frames(599);
    EXPECT_FALSE(intro().isDecided());
    EXPECT_EQ(0, intro().getTimer());
    frames(1);
    EXPECT_TRUE(intro().isDecided());
    EXPECT_EQ(62, until(usrChLoop::kMS_SELECT, 100));
}

// ---- the mission select ----

TEST_F(Challenge, DayZeroOffersLevelTwoEverywhere) {
    // A level change left by an earlier play plays no animation on day 0.
    usrChMsSelectLoop::aslMs_level_old_[1] = 9;
    enter(false, [](ch_base& r) {
        r.ucIntro = 1;
        for (int c = 0; c < 4; ++c) r.aslCategory_level[c] = r.aslCategory_level_new[c] = 7 + c;
    });
    const Cues at = heard();
    EXPECT_TRUE(heardCue(at, 6, 1));
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(2, select().getSelectable(c)) << c;
        EXPECT_EQ(2, judge().getCh_base().aslCategory_level[c]) << c;
        EXPECT_EQ(2, usrChMsSelectLoop::aslMs_level_old_[c]) << c;
        const int prize = g_aaCh_ms_data[c][2][kMS_PRIZE];
        EXPECT_TRUE(has(calls(board(), kMODEL), {61 + usrChLoop::exchangeMissionDataPos(c), 0, (prize / 1000) % 10}))
            << c;
    }
    EXPECT_FALSE(select().isLevelChanged());
    EXPECT_EQ(usrChMsSelectLoop::kLIMIT, select().getInputLimit());
    // The first highlight on category 0, not changed.
    EXPECT_TRUE(has(calls(board(), kMOMENTUM), {201, -1, 1}));
    EXPECT_TRUE(has(calls(board(), kMODEL), {2, -1, 0}));
    untilTimer(1700);
    EXPECT_FALSE(heardCue(heard(), 9, 32));
    EXPECT_EQ(7, record().aslCategory_level[0]);
}

TEST_F(Challenge, AChangedDayPlaysItsTimelineAndKeepsTheLimitForThePlay) {
    enter(false, seen);
    ch_base& w = judge().getCh_base();
    w.slDay = 1;
    for (int c = 0; c < 4; ++c) w.aslCategory_level[c] = w.aslCategory_level_new[c] = 2;
    w.aslCategory_level_new[0] = 3;
    w.aslCategory_level_new[2] = 1;
    for (int c = 0; c < 4; ++c) record().aslCategory_level_new[c] = w.aslCategory_level_new[c];
    toSelect();
    EXPECT_TRUE(select().isLevelChanged());
    EXPECT_FALSE(heardCue(heard(), 6, 1));
    EXPECT_EQ(usrChMsSelectLoop::kLIMIT_CHANGED, select().getInputLimit());
    EXPECT_EQ(3, select().getSelectable(0));
    EXPECT_EQ(1, select().getSelectable(2));
    EXPECT_EQ(2, usrChMsSelectLoop::aslMs_level_old_[0]);
    EXPECT_TRUE(has(calls(board(), kMODEL), {2, -1, 1}));
    // No highlight until the timeline's end.
    EXPECT_FALSE(has(calls(board(), kMOMENTUM), {201, -1, 1}));
    untilTimer(1769);
    // Categories 0 and 2 (positions 0 and 1) changed, 1 and 3 did not.
    const Rows m = calls(board(), kMOMENTUM);
    EXPECT_TRUE(has(m, {11, -1, 2}));
    EXPECT_TRUE(has(m, {16, -1, 3}));
    EXPECT_TRUE(has(m, {12, -1, 2}));
    EXPECT_TRUE(has(m, {17, -1, 3}));
    EXPECT_FALSE(has(m, {13, -1, 2}));
    EXPECT_FALSE(has(m, {14, -1, 2}));
    untilTimer(1759);
    EXPECT_TRUE(heardCue(heard(), 9, 32));
    untilTimer(1744);
    EXPECT_TRUE(heardCue(heard(), 9, 33));
    const int prize0 = g_aaCh_ms_data[0][3][kMS_PRIZE];
    EXPECT_TRUE(has(calls(board(), kMODEL), {61, 0, (prize0 / 1000) % 10}));
    // Input is refused until 1730: a decide at 1731 does nothing.
    untilTimer(1731);
    tap("push1");
    EXPECT_FALSE(select().isDecided());
    EXPECT_TRUE(has(calls(board(), kMOMENTUM), {201, -1, 2}));
    // The count-down commits the new levels to the master's record.
    for (int n = 0; n < 300 && record().aslCategory_level[0] != 3; ++n) frames(1);
    EXPECT_EQ(3, record().aslCategory_level[0]);
    EXPECT_EQ(1, record().aslCategory_level[2]);
    EXPECT_TRUE(heardCue(heard(), 6, 1));

    // A later day without a change: the sound at entry, the limit kept.
    w.slDay = 2;
    toSelect();
    EXPECT_FALSE(select().isLevelChanged());
    EXPECT_TRUE(heardCue(heard(), 6, 1));
    EXPECT_EQ(usrChMsSelectLoop::kLIMIT_CHANGED, select().getInputLimit());
    EXPECT_TRUE(has(calls(board(), kMOMENTUM), {201, -1, 1}));
}

TEST_F(Challenge, UpAndRightInOneFrameMoveTheCursorDiagonally) {
    enter(false, seen);
    untilTimer(1760);
    press("up");
    press("right");
    frames(2);
    EXPECT_EQ(1, usrChMsSelectLoop::slCursor_x_);
    EXPECT_EQ(1, usrChMsSelectLoop::slCursor_y_);
    release("up");
    release("right");
    frames(2);
    EXPECT_EQ(1, usrChMsSelectLoop::slCursor_x_);
    tap("push1");
    EXPECT_TRUE(select().isDecided());
    EXPECT_EQ(usrChLoop::kMS_SELECT, child());
    // The mission is handed over 31 frames after the decision.
    EXPECT_GT(until(usrChLoop::kLOAD, 40), 25);
    EXPECT_EQ(3, judge().getCategory());
    EXPECT_EQ(2, judge().getLevel());
    EXPECT_EQ(3, judge().getCh_base().slCategory);
}

TEST_F(Challenge, TheTimerRunningOutChoosesTheCursorsCategory) {
    enter(false, seen);
    untilTimer(1760);
    tap("left");
    EXPECT_EQ(1, usrChMsSelectLoop::slCursor_x_);
    EXPECT_EQ(0, usrChMsSelectLoop::slCursor_y_);
    untilTimer(1);
    EXPECT_FALSE(select().isDecided());
    frames(2);
    EXPECT_TRUE(select().isDecided());
    ASSERT_GE(until(usrChLoop::kLOAD, 40), 0);
    EXPECT_EQ(1, judge().getCategory());
}

TEST_F(Challenge, ACardHolderSeesTheOwnBestOthersTheCabinetsAverage) {
    // Category 1 level 2 sits at board position 2: value variant 16.
    const int prize = g_aaCh_ms_data[1][2][kMS_PRIZE];
    for (bool card : {false, true}) {
        SCOPED_TRACE(card);
        settings().setChallenge_mission_result(1, 2, 3000);
        settings().setChallenge_mission_result(1, 2, 5000);
        enter(card, [this](ch_base& r) {
            r.ucIntro = 1;
            pl(0).card_data.aaucChallenge_result[1][2] = 40;
        });
        ASSERT_EQ(usrChLoop::kMS_SELECT, child());
        const screen::VariantRow& text = parent().getBoardText();
        EXPECT_EQ(card ? prize * 40 / 100 : 4000, number(text.at(16)));
        EXPECT_EQ(card, has(calls(board(), kMOMENTUM), {17, -1, 1}));
        // A category without results shows half the prize.
        const int prize0 = g_aaCh_ms_data[0][2][kMS_PRIZE];
        if (!card) {
            EXPECT_EQ(prize0 / 2, number(text.at(14)));
        }
        setMode(1);
        sides().reset(0);
    }
}

// ---- the interrupt ----

TEST_F(Challenge, TheInterruptHandsOverAt151WithTheDayAdvancedForAScoredMission) {
    enter(false, seen);
    pl(0).setChallenge_cleared();
    sides().reqStart_game(1);
    frames(150);
    EXPECT_EQ(150, parent().getInterruptCounter());
    EXPECT_EQ(4, top());
    EXPECT_NE(nullptr, parent().pChallenger_);
    EXPECT_EQ(0, record().slDay);
    frames(1);
    EXPECT_EQ(0, parent().getInterruptCounter());
    EXPECT_EQ(nullptr, parent().pChallenger_);
    EXPECT_EQ(1, record().slDay);
    EXPECT_FALSE(pl(0).isChallenge_cleared());
    frames(1);
    EXPECT_EQ(2, top());
}

// ---- a day of play ----

TEST_F(Challenge, ADayRunsFromTheIntroductionThroughTheMatchScreens) {
    enter();
    tap("push1");
    frames(40);
    tap("push1");
    ASSERT_GE(until(usrChLoop::kMS_SELECT, 100), 0);
    untilTimer(1760);
    tap("push1");
    ASSERT_GE(until(usrChLoop::kLOAD, 40), 0);
    EXPECT_EQ(0, judge().getCategory());
    // The loading screen waits for stage files: the set-up from here.
    parent().getManager()->setMode(usrChLoop::kGAMEINIT);
    ASSERT_GE(until(usrChLoop::kSTART, 10), 0);
    EXPECT_FALSE(parent().isMenuCreated());
    // The HUD's statistics counter runs while the point starts.
    frames(5);
    EXPECT_GE(g_pTennis->pHud_->challenge.statCounter, 0);
    const long rest = judge().getRest_time();
    ASSERT_GE(until(usrChLoop::kGAME, 60), 0);
    frames(10);
    EXPECT_LT(judge().getRest_time(), rest);
    m().serve();
    m().checkBallEvent(match::kBALL_SERVE_IN);
    ball0().ucHitter_ = 0;
    m().checkBallEvent(match::kBALL_SECOND_BOUND);
    ASSERT_GE(until(usrChLoop::kJUDGE, 60), 0);
    ASSERT_GE(until(usrChLoop::kPASS, 60), 0);
    // The challenge's pause is 30 frames; then the next point or the
    // reactions, by challenge ids.
    for (int n = 0; n < 100 && child() == usrChLoop::kPASS; ++n) frames(1);
    std::vector<long> ids, at;
    for (const auto& sw : trace_.switches())
        if (sw.path == "/4") {
            ids.push_back(sw.to);
            at.push_back(sw.frame);
        }
    ASSERT_EQ(9u, ids.size());
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3, 5, 6, 7, 8}), std::vector<long>(ids.begin(), ids.begin() + 8));
    EXPECT_TRUE(ids[8] == usrChLoop::kSTART || ids[8] == usrChLoop::kWINLOSE) << ids[8];
    EXPECT_EQ(32, at[8] - at[7]);
}

}  // namespace
