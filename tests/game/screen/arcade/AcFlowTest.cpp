// The match flow through the real screens on the headless root's match:
// the entrance by game type, round and continue, the point start with its
// match-point presentation and skip, the rally ending in the judge, the
// pause's follow-up rules, the versus request holding every hand-over and
// the card write asked again until the card manager takes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/court/Field.h"
#include "game/data/CardManager.h"
#include "game/hud/Hud.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/PlayerManager.h"
#include "game/screen/PendingScreens.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/ScreenCard.h"
#include "game/screen/arcade/AcPointLoops.h"
#include "game/screen/arcade/AcStartLoops.h"
#include "game/screen/challenge/ChMatch.h"
#include "tests/game/screen/arcade/ArcadeFixture.h"

// A mission's outcome as the screens after a point read it: finished or not,
// and the point's own success while it runs. The point counts as judged, so
// the match's call does not judge it again.
struct chMatchTestAccess {
    static void setOutcome(ch_match& judge, bool finished, bool success) {
        judge.ucFinished_ = finished ? 1 : 0;
        judge.ucSuccess_ = finished && success ? 1 : 0;
        judge.slPoint_index_ = success ? 1 : 0;
        judge.aucResult_[0] = success ? 1 : 0;
        judge.ucJudged_ = finished || success ? 1 : 0;
    }
};

namespace {

using arcadetest::ArcadeTest;
using Next = usrAcPassLoop::Next;

class Flow : public ArcadeTest {
protected:
    // Side 0 a person on pad 0, the opponents the computer.
    void play(testsupport::MatchRules rules) {
        enter(rules);
        for (long s = 0; s < 4; ++s) pl(s).slPlayer = s == 0 ? 0 : 4;
        pl(0).cPort = 0;
    }
    // From the set-up on (the loading screen waits for stage files).
    void toGameinit() { arcade().getManager()->setMode(usrAcLoop::kGAMEINIT); }
    // Frames until the arcade child is id (at most limit): the frames run.
    int until(long id, int limit = 1000) {
        for (int n = 0; n < limit; ++n) {
            if (child() == id) return n;
            frames(1);
        }
        return -1;
    }
    // The rally's point for the slot, judged by the match.
    void decide(long slot) {
        m().serve();
        m().checkBallEvent(match::kBALL_SERVE_IN);
        ball0().ucHitter_ = static_cast<uint8_t>(slot);
        m().checkBallEvent(match::kBALL_SECOND_BOUND);
    }
    // Pressed on one frame, released on the next.
    void tapDecide() {
        game_.control(pressed_ ? "release 1 push1" : "press 1 push1");
        pressed_ = !pressed_;
        frames(1);
    }
    bool pressed_ = false;
    usrAcEntranceLoop& entrance() { return *static_cast<usrAcEntranceLoop*>(arcade().getChild(usrAcLoop::kENTRANCE)); }
    usrAcStartLoop& startScreen() { return *static_cast<usrAcStartLoop*>(arcade().getChild(usrAcLoop::kSTART)); }
    usrAcPassLoop& pass() { return *static_cast<usrAcPassLoop*>(arcade().getChild(usrAcLoop::kPASS)); }
    // The frame at which the arcade manager switched to id the n-th time.
    long switchedAt(long id, int nth = 1) const {
        for (const auto& s : trace_.switches())
            if (s.path == "/3" && s.to == id && --nth == 0) return s.frame;
        return -1;
    }
};

TEST_F(Flow, SetUpEntranceStartAndRallyInOrder) {
    play({.type = 0});
    toGameinit();
    ASSERT_EQ(0, until(usrAcLoop::kGAME, 100) >= 0 ? 0 : -1);
    // Gameinit lives one frame, the stage intro without its camera
    // animation ends at once, the point start takes 30 frames.
    const std::vector<long> ids = trace_.to("/3");
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3, 4}), ids);
    EXPECT_EQ(1, switchedAt(2) - switchedAt(1));
    EXPECT_EQ(31, switchedAt(4) - switchedAt(3));
    // The entrance's animation camera, then the game camera of the point.
    ASSERT_GE(camera_->resets.size(), 2u);
    const long stage = g_pTennis->pField_->stage;
    EXPECT_TRUE((std::find(camera_->resets.begin(), camera_->resets.end(),
                           testsupport::CameraRecorder::Reset{4, 1, 152 + stage}) != camera_->resets.end()));
    EXPECT_EQ(1, camera_->resets.back().mode);
    decide(0);
    frames(2);
    EXPECT_EQ(usrAcLoop::kJUDGE, child());
    frames(1);
    EXPECT_EQ(usrAcLoop::kPASS, child());
    EXPECT_EQ(1, switchedAt(usrAcLoop::kPASS) - switchedAt(usrAcLoop::kJUDGE));
}

TEST_F(Flow, EntranceKindByTypeRoundAndContinue) {
    struct Case {
        long type;
        long round;
        bool continued;
        long kind;
        long entry;  // -1: the stage intro
    };
    const Case cases[] = {
        {0, 0, false, 0, -1}, {0, 3, false, 0, -1}, {0, 4, false, 1, 207}, {0, 6, false, 3, 208},
        {0, 4, true, 0, -1},  {0, 6, true, 0, -1},  {2, 2, false, 2, 209}, {2, 4, false, 4, 210},
        {2, 1, false, 0, -1}, {2, 2, true, 0, -1},  {1, 4, false, 0, -1},  {1, 6, false, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " round " << c.round << " continued " << c.continued);
        play({.type = c.type, .players = c.type == 2 ? 4L : 2L});
        m().setRound(c.round);
        pl(0).bContinued_pre_boss = c.continued ? 1 : 0;
        camera_->resets.clear();
        toGameinit();
        ASSERT_GE(until(usrAcLoop::kENTRANCE, 5), 0);
        EXPECT_EQ(c.kind, entrance().getKind());
        ASSERT_FALSE(camera_->resets.empty());
        const long stage = g_pTennis->pField_->stage;
        EXPECT_EQ(camera_->resets.front().mode, 1);
        EXPECT_EQ((testsupport::CameraRecorder::Reset{4, 1, c.entry >= 0 ? c.entry : 152 + stage}), camera_->resets[1]);
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(Flow, SpecialEntranceRunsItsFramesAndRefusesTheSkip) {
    play({.type = 0});
    m().setRound(4);
    toGameinit();
    ASSERT_GE(until(usrAcLoop::kENTRANCE, 5), 0);
    ASSERT_EQ(1, entrance().getKind());
    camera_->resets.clear();
    // The decide button every other frame: the walk-in is never skipped.
    for (int n = 0; n < 240; ++n) tapDecide();
    EXPECT_EQ(usrAcLoop::kENTRANCE, child());
    const long stage = g_pTennis->pField_->stage;
    // At 240 the stage intro follows on the animation camera.
    ASSERT_FALSE(camera_->resets.empty());
    EXPECT_EQ((testsupport::CameraRecorder::Reset{4, camera_->resets[0].saved, 152 + stage}), camera_->resets[0]);
    ASSERT_GE(until(usrAcLoop::kSTART, 600), 0);
    EXPECT_EQ(482, switchedAt(3) - switchedAt(2));
}

TEST_F(Flow, PointStartSkipNotBeforeTheSkipWait) {
    for (bool press : {false, true}) {
        SCOPED_TRACE(press);
        play({.type = 0});
        toGameinit();
        ASSERT_GE(until(usrAcLoop::kSTART, 10), 0);
        trace_.clear();
        int n = 0;
        while (child() == usrAcLoop::kSTART && n < 100) {
            if (press)
                tapDecide();
            else
                frames(1);
            ++n;
        }
        // 30 - 15 frames with the winner's decide button, else all 30.
        if (press) {
            EXPECT_GE(n, 16);
            EXPECT_LE(n, 17);
        } else {
            EXPECT_EQ(31, n);
        }
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(Flow, MatchPointPresentationOncePerPlayerAndNeverAfterAFault) {
    play({.type = 0, .games = 1});
    toGameinit();
    ASSERT_GE(until(usrAcLoop::kENTRANCE, 10), 0);
    // 40-0 in the only game of the match: the server's match point.
    for (int i = 0; i < 3; ++i) {
        m().ready();
        decide(m().getServer());
    }
    m().ready();
    long margin = 0;
    ASSERT_TRUE(m().isHeatup(m().checkHeatup(margin)));
    ASSERT_GE(until(usrAcLoop::kSTART, 10), 0);
    EXPECT_EQ(usrAcStartLoop::kPRESENTATION - 1, startScreen().getCount());
    EXPECT_EQ(5, g_pTennis->pCamera_->slMode);
    // The ready camera gives way to the game camera for the last 30 frames.
    frames(120);
    EXPECT_EQ(5, g_pTennis->pCamera_->slMode);
    frames(2);
    EXPECT_EQ(1, g_pTennis->pCamera_->slMode);
    ASSERT_GE(until(usrAcLoop::kGAME, 40), 0);
    // A first serve's fault on the match point: the second serve starts
    // without the presentation.
    m().serve();
    m().checkBallEvent(match::kBALL_FAULT);
    ASSERT_GE(until(usrAcLoop::kSTART, 100), 0);
    EXPECT_EQ(usrAcStartLoop::kNORMAL - 1, startScreen().getCount());
    ASSERT_GE(until(usrAcLoop::kGAME, 40), 0);
    // The receiver saves the point; the server's next match point shows none.
    decide(m().getReceiver());
    ASSERT_GE(until(usrAcLoop::kSTART, 200), 0);
    // Not straight after the pause: the point was played out.
    EXPECT_NE(usrAcLoop::kPASS, trace_.switches()[trace_.switches().size() - 2].to);
    EXPECT_EQ(usrAcStartLoop::kNORMAL - 1, startScreen().getCount());
}

TEST_F(Flow, PassFollowUpTable) {
    enum Call { kPOINT, kFAULT, kDOUBLE_FAULT, kLET, kREPLAY_POINT };
    struct Case {
        const char* name;
        long top;
        long advdemo;
        Call call;
        bool finished;
        bool success;
        Next next;
    };
    const Case cases[] = {
        {"point", 3, 1, kPOINT, false, false, Next::kNEXT_WINLOSE},
        {"fault", 3, 1, kFAULT, false, false, Next::kNEXT_START},
        {"double fault", 3, 1, kDOUBLE_FAULT, false, false, Next::kNEXT_WINLOSE},
        {"let", 3, 1, kLET, false, false, Next::kNEXT_START},
        {"replay point", 3, 1, kREPLAY_POINT, false, false, Next::kNEXT_REPLAY},
        {"ranking scene", 1, 3, kREPLAY_POINT, false, false, Next::kNEXT_START},
        {"ranking scene fault", 1, 3, kFAULT, false, false, Next::kNEXT_START},
        {"demo replay point", 1, 1, kREPLAY_POINT, false, false, Next::kNEXT_REPLAY},
        {"mission running, success", 4, 1, kPOINT, false, true, Next::kNEXT_WINLOSE},
        {"mission running, no success", 4, 1, kREPLAY_POINT, false, false, Next::kNEXT_START},
        {"mission running, fault", 4, 1, kFAULT, false, true, Next::kNEXT_START},
        {"mission finished, success", 4, 1, kPOINT, true, true, Next::kNEXT_WINLOSE},
        {"mission finished, failed", 4, 1, kPOINT, true, false, Next::kNEXT_RESULT},
        {"mission finished on a fault", 4, 1, kFAULT, true, false, Next::kNEXT_RESULT},
    };
    auto* adv = static_cast<usrAdvLoop*>(g_pTennis->pLoop_[1]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play({.type = 0, .mode = c.top});
        adv->slAdvdemo_ = c.advdemo;
        m().ready();
        m().serve();
        chMatchTestAccess::setOutcome(*g_pTennis->pChMatch_, c.finished, c.success);
        switch (c.call) {
            case kPOINT: decide(1); break;
            case kFAULT: m().checkBallEvent(match::kBALL_FAULT); break;
            case kDOUBLE_FAULT:
                m().checkBallEvent(match::kBALL_FAULT);
                m().ready();
                m().serve();
                m().checkBallEvent(match::kBALL_DOUBLE_FAULT);
                break;
            case kLET: m().checkBallEvent(match::kBALL_LET | match::kBALL_BOUND); break;
            case kREPLAY_POINT:
                decide(0);
                g_pTennis->pReplay_->setReplay_smash();
                break;
        }
        EXPECT_EQ(c.next, usrAcPassLoop::next());
        g_pTennis->pReplay_->resetReplay_point();
    }
    adv->slAdvdemo_ = 1;
    chMatchTestAccess::setOutcome(*g_pTennis->pChMatch_, false, false);
}

TEST_F(Flow, PassLastsSixtyFramesAndSlidesTheBoards) {
    play({.type = 0});
    toGameinit();
    ASSERT_GE(until(usrAcLoop::kGAME, 50), 0);
    hud& h = *g_pTennis->pHud_;
    h.speedCount = 20;
    decide(1);
    ASSERT_GE(until(usrAcLoop::kPASS, 5), 0);
    // The pause has begun: meter time cleared, the between-points display on.
    EXPECT_EQ(-1, h.speedCount);
    EXPECT_TRUE(h.sceneMode);
    h.plateValue[0] = 95.0f;
    h.plateValue[1] = 0.0f;
    frames(2);
    // 95 + 2 + 2 = 99 lands on the end; the second grows by 2.0 a frame.
    EXPECT_EQ(100.0f, h.plateValue[0]);
    EXPECT_EQ(4.0f, h.plateValue[1]);
    frames(46);
    EXPECT_EQ(96.0f, h.plateValue[1]);
    frames(2);
    EXPECT_EQ(100.0f, h.plateValue[1]);
    frames(60);
    // 60 frames and one more, then the reactions (their stand-in goes on).
    EXPECT_EQ(62, switchedAt(usrAcLoop::kWINLOSE) - switchedAt(usrAcLoop::kPASS));
    EXPECT_FALSE(h.sceneMode);
}

TEST_F(Flow, AVersusRequestHoldsEveryHandOverWhileCountersRun) {
    // The holds of one session stay below the interrupt's 150 frames.
    play({.type = 0});
    toGameinit();
    ASSERT_GE(until(usrAcLoop::kSTART, 10), 0);
    // Point start: the count runs down, the rally does not begin.
    challenger();
    frames(40);
    EXPECT_EQ(usrAcLoop::kSTART, child());
    EXPECT_LT(startScreen().getCount(), 0);
    sides().setStart_vs();
    frames(2);
    EXPECT_EQ(usrAcLoop::kGAME, child());
    // Rally decided: held.
    sides().reset(1);
    challenger();
    decide(1);
    frames(30);
    EXPECT_EQ(usrAcLoop::kGAME, child());
    // The rally asks for the judge; the next request holds the judge.
    sides().setStart_vs();
    frames(1);
    sides().reset(1);
    challenger();
    frames(1);
    EXPECT_EQ(usrAcLoop::kJUDGE, child());
    frames(30);
    EXPECT_EQ(usrAcLoop::kJUDGE, child());
    sides().setStart_vs();
    frames(2);
    EXPECT_EQ(usrAcLoop::kPASS, child());
    EXPECT_EQ(3, top());

    // Pause, in a session of its own: its counter runs past its 60 frames.
    setMode(1);
    sides().reset(0);
    sides().reset(1);
    play({.type = 0});
    toGameinit();
    ASSERT_GE(until(usrAcLoop::kGAME, 50), 0);
    decide(1);
    ASSERT_GE(until(usrAcLoop::kPASS, 5), 0);
    challenger();
    frames(100);
    EXPECT_EQ(usrAcLoop::kPASS, child());
    EXPECT_GT(pass().getFrame(), 90);
    sides().setStart_vs();
    frames(2);
    EXPECT_EQ(usrAcLoop::kWINLOSE, child());
}

TEST_F(Flow, EntranceHeldByAVersusRequest) {
    play({.type = 0});
    toGameinit();
    // The set-up asks for the entrance; the request comes before it runs.
    frames(1);
    challenger();
    frames(100);
    EXPECT_EQ(usrAcLoop::kENTRANCE, child());
    EXPECT_GT(entrance().getFrame(), 90);
    sides().setStart_vs();
    frames(2);
    EXPECT_EQ(usrAcLoop::kSTART, child());
}

TEST_F(Flow, ARefusedCardWriteIsTakenOnceTheRunningCueEnds) {
    play({.type = 0});
    toGameinit();
    ASSERT_GE(until(usrAcLoop::kGAME, 50), 0);
    decide(1);
    ASSERT_GE(until(usrAcLoop::kPASS, 5), 0);
    cardManager& cards = *g_pTennis->pCardManager_;
    // A pair cue runs: the end-of-play write is refused.
    ASSERT_NE(0u, cards.set_card_cue(4));
    g_pTennis->pPlayerManager_->setCard_write();
    screen::CardWrite::request();
    ASSERT_TRUE(screen::CardWrite::isPending());
    int n = 0;
    while (screen::CardWrite::isPending() && n < 20) {
        frames(1);
        ++n;
    }
    // The root steps the running cue to its end; the pause asks again.
    EXPECT_EQ(2, n);
    EXPECT_FALSE(screen::CardWrite::isPending());
    EXPECT_TRUE(testsupport::finishCardCues());
    EXPECT_TRUE(cards.isFinishedCue(2));
    // Cue 2 done: the completion step is asked for.
    frames(1);
    EXPECT_TRUE(testsupport::finishCardCues());
    EXPECT_TRUE(cards.isFinishedCue(1));
}

}  // namespace
