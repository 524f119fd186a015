// The scenes between points and at the end of a match on the headless
// root's match: the replay's hand-overs by mode and result and its skip
// refused while the card write's completion pends, the reactions' board
// timeline, the change of ends by games and tie-break points with its
// camera picks and the boards' ends, the game-set-and-match plate by
// winner, and the game-over screens' card eject, minimum times, result
// messages, rating flag and the to-be-continued scene's side reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/ball/Ball.h"
#include "game/core/Credit.h"
#include "game/core/Vs.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/hud/GameInfo.h"
#include "game/hud/Hud.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/PlayerManager.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/challenge/ChLoop.h"
#include "game/screen/arcade/AcGameoverLoops.h"
#include "game/screen/arcade/AcSceneLoops.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"
#include "src/scene/Random.h"
#include "tests/game/screen/arcade/ArcadeFixture.h"

namespace {

using arcadetest::ArcadeTest;
using effecttest::calls;
using effecttest::has;
using H = KScene::VkHandle;
constexpr int kFINISH = H::kFinishBranch;
constexpr int kSTART = H::kStartBranch;
constexpr int kMODEL = H::kChangeCurrentModel;
constexpr int kMOMENTUM = H::kSetCurrentMomentumId;

// A mode parent's manager with a fake screen under every id, standing in
// for the challenge parent's and the attract scenes' until they land.
struct StandInParent {
    // The manager is handed raw pointers and screens keeps the fakes alive, so both live in this
    // one object. Ids 0 to 20 are filled, which covers the 10 and 12 expected of the challenge
    // parent.
    StandInParent() {
        for (long id = 0; id < 21; ++id) {
            screens.push_back(std::make_unique<testsupport::FakeScreen>(id, nullptr));
            manager.set(screens.back().get(), id, nullptr);
        }
    }
    // The id the parent was asked for (-1 none).
    long requested() {
        // A request shows only as a change of the active screen across one exec(). Asking for the
        // screen that is already active therefore reads as -1, the same as no request, so
        // consecutive cases have to expect different ids.
        const mtrLoop* before = manager.active();
        manager.exec();
        const mtrLoop* after = manager.active();
        return after != nullptr && after != before ? after->getMode() : -1;
    }
    mtrLoopManager manager;
    std::vector<std::unique_ptr<testsupport::FakeScreen>> screens;
};

// Drives whole scenes through the arcade manager. A case enters a match with play(), asks for a
// scene with open(), steps it with frames(), until() or tapDecide(), then reads the recorded
// switches, camera resets and handle calls. Cases sharing one test put the mode and the sides back
// themselves before the next play().
class Scenes : public ArcadeTest {
protected:
    // Side 0 a person on pad 0, the opponents the computer.
    void play(testsupport::MatchRules rules) {
        enter(rules);
        // All four slots are written, in singles too: 0 is the person on the first pad, 4 the
        // computer.
        for (long s = 0; s < 4; ++s) pl(s).slPlayer = s == 0 ? 0 : 4;
        pl(0).cPort = 0;
    }
    void open(long id) {
        // setMode() only asks for the switch; the frame after it makes the switch and already runs
        // the scene's first frame. Frame counts after open() therefore start at 1, not 0.
        arcade().getManager()->setMode(id);
        frames(1);
    }
    template <class T>
    T& screen(long id) {
        // The cast is unchecked, so T must be the class that is registered under id.
        return *static_cast<T*>(arcade().getChild(id));
    }
    int until(long id, int limit = 1000) {
        // Gives the number of frames run before the screen came up, 0 if it is already there. The
        // check comes before each frame, so a switch made by the very last frame of the limit
        // still gives -1.
        for (int n = 0; n < limit; ++n) {
            if (child() == id) return n;
            frames(1);
        }
        return -1;
    }
    void decide(long slot) {
        // Ends a point through match events alone: a serve, the serve landing in, then a second
        // bound. The hitter has to be written before that bound, as it names the slot whose shot
        // bounced twice.
        m().serve();
        m().checkBallEvent(match::kBALL_SERVE_IN);
        ball0().ucHitter_ = static_cast<uint8_t>(slot);
        m().checkBallEvent(match::kBALL_SECOND_BOUND);
    }
    void tapDecide() {
        // Presses and releases in turn, one frame each, so a loop of taps gives a fresh press
        // every second frame. That is why the skip tests allow a small range of frames instead of
        // one exact number.
        game_.control(pressed_ ? "release 1 push1" : "press 1 push1");
        pressed_ = !pressed_;
        frames(1);
    }
    // play(rules) above hides the base class's play(), so the point string needs a name of its
    // own. In the strings a letter is a whole game and a digit a single point, for side 0 with A
    // or 0 and side 1 with B or 1.
    void play_(const std::string& points) { MatchTest::play(points); }
    // Kept across the cases of a test, so a button left down makes the next tap a release.
    bool pressed_ = false;
    // The frame at which a manager switched to id the n-th time.
    long switchedAt(const char* path, long id, int nth = 1) const {
        // nth counts down only on entries where path and id both match, because the earlier
        // conditions cut the test short. With nth 2 the first match brings it to 1 and the second
        // to 0, whose frame is returned.
        for (const auto& s : trace_.switches())
            if (s.path == path && s.to == id && --nth == 0) return s.frame;
        return -1;
    }
    // The id the arcade manager last switched to.
    long last() const { return trace_.lastTo("/3"); }
    // Returns a copy of the player's state at this moment, so it has to be asked again after each
    // step.
    emu::kit::StreamPlayer stream(int n) const {
        emu::kit::StreamPlayer out;
        emu::kit::streamPlayer(g_pTennis->pSound_->bgmHandle[n], out);
        return out;
    }
    vk_game_info& boards() { return *g_pTennis->pGameInfo_; }
};

// ---- replay ----

TEST_F(Scenes, ReplayHandOverByModeAndResult) {
    // top is the mode the match is entered under: 3 arcade, 4 challenge, 1 attract. event12 stands
    // for the end of the match, and masterWon says whether side 0 really wins it.
    struct Case {
        const char* name;
        long top;
        long type;
        bool event12;
        bool masterWon;
        long to;  // the id asked of the mode's manager
        bool soundStopped;
    };
    // Only the arcade loss against the computer stops the music and goes straight to the
    // statistics. In the cases not won no game is played at all, so isWinner(0) is false and event
    // 12 alone makes it a finished match.
    const Case cases[] = {
        {"a point", 3, 0, false, false, usrAcLoop::kWINLOSE, false},
        {"lost against the computer", 3, 0, true, false, usrAcLoop::kSTATS, true},
        {"won against the computer", 3, 0, true, true, usrAcLoop::kGAMESETMATCH, false},
        {"versus, the master lost", 3, 1, true, false, usrAcLoop::kGAMESETMATCH, false},
        {"challenge, the match won", 4, 0, true, false, 12, false},
        {"challenge, a point", 4, 0, false, false, 10, false},
        {"attract demo", 1, 4, true, false, 7, false},
    };
    StandInParent parent;
    auto* ch = static_cast<usrChLoop*>(g_pTennis->pLoop_[4]);
    ch->pManager_ = &parent.manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play({.type = c.type, .games = 1, .mode = c.top});
        // With games = 1 a single game decides the match.
        if (c.masterWon) play_("A");
        ASSERT_EQ(c.masterWon, m().isWinner(0));
        if (c.event12) m().setEvent(12);
        // Music has to be running first, otherwise a stopped stream would prove nothing about the
        // replay.
        g_pTennis->pSound_->setBgm(0, 28);
        g_pTennis->pSound_->startBgm(0);
        ASSERT_FALSE(stream(0).stopped);
        trace_.clear();
        // Nothing recorded: the replay ends at its first frame.
        if (c.top == 3) {
            // The replay asks for the next screen in its first frame, which
            // comes in the next.
            open(usrAcLoop::kREPLAY);
            EXPECT_EQ(c.soundStopped, stream(0).stopped);
            frames(1);
            EXPECT_EQ(c.to, last());
        } else {
            // Outside the arcade the replay screen is not reached through the arcade manager, so
            // its three steps are called by hand. The parent is asked what was requested before
            // finish() runs.
            usrAcReplayLoop replayScreen;
            replayScreen.init();
            replayScreen.exec();
            // The attract demo's own manager is the demo scene's (its
            // hand-overs are tested with the attract scenes).
            if (c.top != 1) {
                EXPECT_EQ(c.to, parent.requested());
            }
            replayScreen.finish();
        }
        // The attract demo goes to the reactions before the match's end.
        EXPECT_EQ(c.top == 1 && c.event12, m().isEvent(12));
        // Leaves the match and clears side 0 so that the next case enters from the same state.
        setMode(1);
        sides().reset(0);
    }
    ch->pManager_ = nullptr;
}

TEST_F(Scenes, ReplaySkipRefusedWhileTheWriteCompletionPends) {
    // The first pass has a card write pending and must hold the replay until cue 1 is done; the
    // second has none and shows the ordinary skip.
    for (bool writing : {true, false}) {
        SCOPED_TRACE(writing);
        play({.type = 0});
        // Memory for the replay and the 30 frames of play below give it something to show. With
        // nothing recorded it would end in its first frame and there would be nothing to skip.
        g_pTennis->pReplay_->alloc_mem();
        arcade().getManager()->setMode(usrAcLoop::kGAMEINIT);
        ASSERT_GE(until(usrAcLoop::kGAME, 100), 0);
        frames(30);
        decide(0);
        // Marks the point as one worth replaying; without a replay point the game would have no
        // reason to pass through the replay screen.
        g_pTennis->pReplay_->setReplay_smash();
        ASSERT_GE(until(usrAcLoop::kREPLAY, 200), 0);
        EXPECT_EQ(camera::kMODE_REPLAY, camera_->resets.back().mode);
        ASSERT_TRUE(g_pTennis->pReplay_->isPlaying());
        if (writing) g_pTennis->pPlayerManager_->setCard_write();
        int n = 0;
        // 60 taps go far beyond the 15-frame skip wait, so still being in the replay afterwards is
        // due to the pending write and not to the wait.
        while (child() == usrAcLoop::kREPLAY && n < 60) {
            tapDecide();
            ++n;
        }
        if (writing) {
            // Cue 1 has not finished: the point plays on.
            EXPECT_EQ(usrAcLoop::kREPLAY, child());
            cardManager& cards = *g_pTennis->pCardManager_;
            // Cue 1 is queued and run to its end here, which is the completion the replay waits
            // for.
            ASSERT_NE(0u, cards.set_card_cue(1));
            ASSERT_TRUE(testsupport::finishCardCues());
            ASSERT_TRUE(cards.isFinishedCue(1));
            n = 0;
            while (child() == usrAcLoop::kREPLAY && n < 10) {
                tapDecide();
                ++n;
            }
            // The wait is long over, so only the turn of press and release and the frame of the
            // switch are left.
            EXPECT_LE(n, 3);
        } else {
            // After the skip wait of 15 frames.
            EXPECT_GE(n, 16);
            EXPECT_LE(n, 18);
        }
        EXPECT_EQ(usrAcLoop::kWINLOSE, child());
        EXPECT_FALSE(g_pTennis->pReplay_->isPlaying());
        // The write flag and the cues outlive the match, so they are cleared before the next pass.
        g_pTennis->pPlayerManager_->ucCard_write = 0;
        g_pTennis->pCardManager_->reset_card_cue();
        setMode(1);
        sides().reset(0);
    }
}

// ---- reactions ----

TEST_F(Scenes, ReactionTimelineOnAReplayPoint) {
    play({.type = 0});
    boards().init();
    trace_.clear();
    // Any value but -1 will do: the scene has to take it back to -1 on a fresh board.
    g_pTennis->pHud_->shownEvent = 3;
    g_pTennis->pReplay_->setReplay_smash();
    ASSERT_TRUE(g_pTennis->pReplay_->isReplay_point());
    ASSERT_TRUE(boards().isFresh());
    open(usrAcLoop::kWINLOSE);
    auto& w = screen<usrAcWinloseLoop>(usrAcLoop::kWINLOSE);
    EXPECT_EQ(camera::kMODE_WINLOSE, camera_->resets.back().mode);
    const H* center = boards().board(vk_game_info::kCENTER);
    ASSERT_NE(nullptr, center);
    // The fresh board opens its frame and sides, the message lines after.
    for (int b : {3, 14, 15, 4, 5}) EXPECT_TRUE(has(calls(center, kSTART), {b, 0, 0})) << b;
    EXPECT_EQ(-1, g_pTennis->pHud_->shownEvent);
    EXPECT_STREQ("0", boards().text(21));
    EXPECT_STREQ("0", boards().text(24));
    EXPECT_TRUE(w.holdsBoard());
    EXPECT_TRUE(g_pTennis->pHud_->sceneMode);
    ASSERT_NE(nullptr, w.caption());
    // Erased at 60, handed over after 121 frames.
    frames(59);
    // open() ran one frame, so 60 have run here and the board is still held; the 61st erases it.
    EXPECT_TRUE(w.holdsBoard());
    EXPECT_FALSE(has(calls(center, kMOMENTUM), {3, -1, 2}));
    frames(1);
    EXPECT_FALSE(w.holdsBoard());
    EXPECT_TRUE(has(calls(center, kMOMENTUM), {3, -1, 2}));
    // This brings the count to 122 frames with the reactions still up; the 123rd makes the switch.
    // Counted from the switch into the scene, that is a distance of 122.
    frames(61);
    EXPECT_EQ(usrAcLoop::kWINLOSE, child());
    frames(1);
    EXPECT_EQ(usrAcLoop::kSTART, child());
    // 120 frames and one more.
    EXPECT_EQ(122, switchedAt("/3", usrAcLoop::kSTART) - switchedAt("/3", usrAcLoop::kWINLOSE));
}

TEST_F(Scenes, ReactionsWithoutAReplayPointLeaveTheBoardAndSkipAfterTheWait) {
    play({.type = 0});
    boards().init();
    open(usrAcLoop::kWINLOSE);
    const H* center = boards().board(vk_game_info::kCENTER);
    EXPECT_TRUE(calls(center, kSTART).empty());
    EXPECT_TRUE(boards().isFresh());
    // Starts at 1 for the frame that open() already ran.
    int n = 1;
    while (child() == usrAcLoop::kWINLOSE && n < 100) {
        tapDecide();
        ++n;
    }
    EXPECT_GE(n, 16);
    EXPECT_LE(n, 18);
}

TEST_F(Scenes, AShownPointScoreEndsTheFreshBoard) {
    play({.type = 0});
    boards().init();
    boards().setPointScore();
    EXPECT_FALSE(boards().isFresh());
    const H* center = boards().board(vk_game_info::kCENTER);
    // Setting the score may have opened parts already, so their number is kept and only the calls
    // after it are compared.
    const auto before = calls(center, kSTART).size();
    // A recognisable value, so that a refresh carrying the points over to text 21 would show.
    boards().setText(2, "15");
    g_pTennis->pHud_->shownEvent = 3;
    g_pTennis->pReplay_->setReplay_smash();
    open(usrAcLoop::kWINLOSE);
    // Only the message lines open; the event display and old numbers stay.
    const auto started = calls(center, kSTART);
    const std::vector<std::vector<int>> after(started.begin() + static_cast<long>(before), started.end());
    EXPECT_EQ((std::vector<std::vector<int>>{{4, 0, 0}, {5, 0, 0}}), after);
    EXPECT_EQ(3, g_pTennis->pHud_->shownEvent);
    EXPECT_STRNE("15", boards().text(21));
}

TEST_F(Scenes, ReactionHandOverByEvents) {
    struct Case {
        const char* name;
        bool event10;
        bool tiebreakChange;
        long to;
    };
    const Case cases[] = {
        {"a point", false, false, usrAcLoop::kSTART},
        {"a game", true, false, usrAcLoop::kCHANGEEND},
        {"six tie-break points", false, true, usrAcLoop::kCHANGEEND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tie-break is played in versus matches.
        play({.type = 1, .tiebreak = 1, .master = 0, .challenger = 1});
        if (c.tiebreakChange) {
            // Six games each bring on the tie-break; the digits then make it 3-3, the six points
            // after which the ends change.
            play_("ABABABABABAB");
            play_("010101");
            ASSERT_TRUE(m().isTiebreak());
        }
        ASSERT_EQ(c.tiebreakChange, m().isTiebreak_changeend());
        m().checkEvent(10);
        if (c.event10) m().setEvent(10);
        open(usrAcLoop::kWINLOSE);
        // With the frame run by open() this makes 123, the frame in which the timeline test sees
        // the next scene come up.
        frames(122);
        EXPECT_EQ(c.to, last());
        EXPECT_FALSE(m().isEvent(10));
        setMode(1);
        sides().reset(0);
    }
}

// ---- change of ends ----

TEST_F(Scenes, ChangeOfEndsByGamesAndTiebreakPoints) {
    // The ends change after an odd number of games, so at 1 and 3 but not at 2 or 4. At 6-6 twelve
    // games are even and nothing changes, while the first tie-break point does bring a change.
    struct Case {
        const char* name;
        const char* points;
        bool change;
        long position;  // entry of the position change, -1 a shared one
    };
    const Case cases[] = {
        {"one game", "A", true, -1},
        {"two games", "AB", false, 160},
        {"three games", "AAB", true, -1},
        {"four games", "ABAB", false, -1},
        {"tie-break 1-0", "ABABABABABAB0", true, -1},
        {"tie-break 0-0 at 6-6", "ABABABABABAB", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Versus, which plays the tie-break.
        play({.type = 1, .tiebreak = 1, .master = 0, .challenger = 1});
        const long stage = g_pTennis->pField_->stage;
        boards().init();
        boards().initGameInfo();
        play_(c.points);
        // The case name is part of the check: one that starts with "tie-break" must have reached
        // the tie-break, so renaming a case can fail it.
        ASSERT_EQ(std::string(c.name).find("tie-break") == 0, m().isTiebreak());
        // Both flags are remembered because the scene toggles them; only the difference across
        // open() says what it did.
        const bool ends = boards().isEnds();
        const bool serverFirst = boards().isServerFirst();
        // Values other than "0", so that a cleared text can be told from one left alone.
        boards().setText(2, "30");
        boards().setText(3, "15");
        // Drops the resets of the match so far, so that the first entry is the scene's own.
        camera_->resets.clear();
        open(usrAcLoop::kCHANGEEND);
        auto& ce = screen<usrAcChangeendLoop>(usrAcLoop::kCHANGEEND);
        ASSERT_FALSE(camera_->resets.empty());
        const auto reset = camera_->resets.front();
        EXPECT_EQ(camera::kMODE_CHANGEEND, reset.mode);
        EXPECT_EQ(c.change, boards().isEnds() != ends);
        // Exactly one of the two flags turns over: the ends when they change, otherwise the order
        // of the server.
        EXPECT_EQ(!c.change, boards().isServerFirst() != serverFirst);
        EXPECT_EQ(c.change, has(calls(ce.caption(), kMODEL), {20, -1, 1}));
        if (c.change) {
            // Picks 0 to 9 are shared animations and 10 is the stage's own. Pick 4 gives entry
            // 180, pick 10 on stage 2 gives 170.
            EXPECT_EQ(reset.entry, ce.getLastPick() < 10 ? 176 + ce.getLastPick() : 168 + stage);
        } else if (c.position >= 0) {
            EXPECT_EQ(c.position + stage, reset.entry);
        } else {
            EXPECT_GE(reset.entry, 176);
            EXPECT_LE(reset.entry, 185);
        }
        // A new game's point texts, but not inside the tie-break.
        const bool tiebreakPoint = m().isTiebreak() && m().getPoints(0) + m().getPoints(1) > 0;
        EXPECT_STREQ(tiebreakPoint ? "30" : "0", boards().text(2));
        EXPECT_STREQ(tiebreakPoint ? "15" : "0", boards().text(3));
        EXPECT_TRUE(g_pTennis->pHud_->sceneMode);
        // No camera animation runs: the scene ends at once.
        EXPECT_EQ(1, until(usrAcLoop::kSTART, 5));
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(Scenes, NoChangeOfEndsAnimationTwiceInARow) {
    play({.type = 0});
    const long stage = g_pTennis->pField_->stage;
    open(usrAcLoop::kCHANGEEND);
    auto& ce = screen<usrAcChangeendLoop>(usrAcLoop::kCHANGEEND);
    // A fixed seed makes the 1000 picks the same on each run.
    _sRandom::initRandMT(20261219);
    // The pick made on opening counts too, so the first one in the loop is already checked against
    // it.
    long previous = ce.getLastPick();
    std::vector<int> seen(11, 0);
    for (int i = 0; i < 1000; ++i) {
        ce.doChangeCourt();
        const long pick = ce.getLastPick();
        // The range is asserted before pick is used as an index into seen.
        ASSERT_GE(pick, 0);
        ASSERT_LT(pick, 11);
        ASSERT_NE(previous, pick) << i;
        ++seen[pick];
        const long entry = g_pTennis->pCamera_->slSceneAnim_no;
        EXPECT_EQ(pick < 10 ? 176 + pick : 168 + stage, entry);
        previous = pick;
    }
    // Without this a picker swapping between two animations would pass the check above.
    for (int k = 0; k < 11; ++k) EXPECT_GT(seen[k], 0) << k;
}

TEST_F(Scenes, TheBoardsFollowThePlayersToTheOtherEnd) {
    play({.type = 1, .tiebreak = 1, .master = 0, .challenger = 1});
    boards().init();
    play_("ABABABABABAB0");
    ASSERT_TRUE(m().isTiebreak());
    player& p0 = pl(0);
    float z = -20.0f;
    // Three changes in a row take the player from -20 to 20, back and over again, so both
    // directions are covered.
    for (int change = 0; change < 3; ++change) {
        p0.vPos.z = z;
        const bool first = boards().isFirstSide(&p0);
        open(usrAcLoop::kCHANGEEND);
        // The players are at the other end now; the board keeps their side.
        z = -z;
        // The position is written by hand, after the scene has turned the boards' ends.
        // isFirstSide() must give the same answer once both have turned over.
        p0.vPos.z = z;
        EXPECT_EQ(first, boards().isFirstSide(&p0)) << change;
    }
}

// ---- game set and match ----

TEST_F(Scenes, WinsPlateByTheWinner) {
    // Of the boards 21, 22 and 23 the finished ones are those not wanted. Singles keeps 23,
    // doubles on pad 0 keeps 21 and on pad 1 keeps 22; for a computer winner the whole plate is
    // stopped instead.
    struct Case {
        const char* name;
        long players;
        long winnerController;  // slPlayer of the winning slot
        std::vector<int> finished;
        bool stopped;
    };
    const Case cases[] = {
        {"singles, a person", 2, 0, {21, 22}, false},
        {"singles, the computer", 2, 4, {}, true},
        {"doubles, pad 0", 4, 0, {22, 23}, false},
        {"doubles, pad 1", 4, 1, {21, 23}, false},
        {"doubles, the computer", 4, 4, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play({.type = c.players == 4 ? 2L : 0L, .players = c.players, .games = 1});
        play_("A");
        ASSERT_EQ(0, m().getWinner());
        // Slot 0 wins in each case; who controls it is changed only after the match is decided.
        pl(0).slPlayer = c.winnerController;
        open(usrAcLoop::kGAMESETMATCH);
        auto& g = screen<usrAcGamesetmatchLoop>(usrAcLoop::kGAMESETMATCH);
        ASSERT_NE(nullptr, g.plate());
        // All three are looked at, so a board finished by mistake fails as well as one left open.
        for (int b : {21, 22, 23}) {
            const bool expected = std::find(c.finished.begin(), c.finished.end(), b) != c.finished.end();
            EXPECT_EQ(expected, has(calls(g.plate(), kFINISH), {b, 0, 0})) << b;
        }
        EXPECT_EQ(c.stopped, !g.plate()->running && !g.plate()->visible);
        EXPECT_EQ(camera::kMODE_MATCH, camera_->resets.back().mode);
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(Scenes, GameSetAndMatchLasts236FramesThenTheStatistics) {
    play({.type = 0, .games = 1});
    play_("A");
    trace_.clear();
    open(usrAcLoop::kGAMESETMATCH);
    // The limit of 300 lies above the expected 237 frames, so a scene that is somewhat late fails
    // on the exact count below and not here.
    ASSERT_GE(until(usrAcLoop::kSTATS, 300), 0);
    EXPECT_EQ(237, switchedAt("/3", usrAcLoop::kSTATS) - switchedAt("/3", usrAcLoop::kGAMESETMATCH));
}

// ---- game over ----

class Gameover : public Scenes {
protected:
    // A card player on side 0 whose world ranking changed by rise places,
    // with a new play style pending when asked.
    void cardPlayer(long rise, bool style) {
        // A smaller ranking number is the better place: a rise of 21 goes from 100 to 79, a rise
        // of -5 to 105.
        player& p = pl(0);
        p.card_data.ulCard_flag |= player::kCARD_USE;
        p.card_data.slWorld_ranking_old = 100;
        p.card_data.slWorld_ranking = static_cast<int32_t>(100 - rise);
        if (style) {
            // The flag and the style are set together, as one pending change.
            p.card_data.ulCard_flag |= player::kCARD_NEW_PLAYSTYLE;
            p.card_data.scNew_playstyle = 3;
        }
    }
    acGameoverScreen& over(long id) { return screen<acGameoverScreen>(id); }
};

TEST_F(Gameover, MinimumTimesAndTheEjectCue) {
    struct Case {
        long id;
        long frames;  // the frame counter when the attract mode is asked for
    };
    for (const Case& c : {Case{usrAcLoop::kGAMEOVER, 301}, Case{usrAcLoop::kENDING_GAMEOVER, 301},
                          Case{usrAcLoop::kTOBECONTINUED, 601}}) {
        SCOPED_TRACE(c.id);
        play({.type = 0});
        trace_.clear();
        open(c.id);
        EXPECT_TRUE(g_pTennis->pHud_->sceneMode);
        for (int n = 0; top() == 3 && n < 1000; ++n) frames(1);
        EXPECT_EQ(1, top());
        // The switch asked in the frame whose counter passed the time runs
        // in the next.
        EXPECT_EQ(c.frames + 1, switchedAt("/", 1) - switchedAt("/3", c.id));
        sides().reset(0);
    }
}

TEST_F(Gameover, TheEjectFinishingLateHoldsTheScreen) {
    play({.type = 0});
    cardManager& cards = *g_pTennis->pCardManager_;
    // The cue is busy before the screen opens, so the eject finds it already in its way.
    ASSERT_NE(0u, cards.set_card_cue(8));
    open(usrAcLoop::kGAMEOVER);
    // A pair job of the test's runs until frame 500: the eject waits.
    int n = 1;
    for (; n < 500; ++n) {
        // Cue 8 is dropped and queued anew in each frame, so it does not come to its end while the
        // loop runs. The reset comes first so that the same cue can be accepted again.
        cards.reset_one_card_cue(8);
        ASSERT_NE(0u, cards.set_card_cue(8));
        frames(1);
        ASSERT_EQ(3, top()) << n;
    }
    // The counter is past the time at which the screen would otherwise have left, so only the
    // unfinished eject, cue 4, is holding it.
    EXPECT_GT(over(usrAcLoop::kGAMEOVER).getFrame(), 301);
    EXPECT_FALSE(cards.isFinishedCue(4));
    int more = 0;
    // Cue 8 is no longer renewed here, so it runs out, the eject follows and the screen leaves
    // within a few frames.
    while (top() == 3 && more < 20) {
        frames(1);
        ++more;
    }
    EXPECT_EQ(1, top());
    EXPECT_LE(more, 8);
}

TEST_F(Gameover, SkippedAfterTheSkipWaitButNotTheToBeContinuedScene) {
    for (long id : {usrAcLoop::kGAMEOVER, usrAcLoop::kENDING_GAMEOVER, usrAcLoop::kTOBECONTINUED}) {
        SCOPED_TRACE(id);
        play({.type = 0});
        open(id);
        int n = 1;
        // The to-be-continued scene is meant to use up all 100 turns and still be in the arcade
        // mode.
        while (top() == 3 && n < 100) {
            tapDecide();
            ++n;
        }
        EXPECT_EQ(id == usrAcLoop::kTOBECONTINUED ? 3 : 1, top());
        if (id != usrAcLoop::kTOBECONTINUED) {
            // Far below the 301 frames of the minimum time, so it is the tap that ended the
            // screen.
            EXPECT_LE(n, 20);
        }
        // Lets the button go if the loop ended on a press, so that the next case begins with a
        // press again.
        if (pressed_) tapDecide();
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(Gameover, ResultMessagesByRankingMedalAndStyle) {
    struct Case {
        long rise;
        bool style;
        bool event;
        std::vector<int32_t> lines;
    };
    // A rise of more than 20 places shows message 1, one of 1 to 20 message 2, and no rise or a
    // fall shows none. A new style adds 5 after it, so a rise of 30 with a style gives 1 and 5.
    // The event setting suppresses them all.
    const Case cases[] = {
        {21, false, false, {1}}, {20, false, false, {2}}, {1, false, false, {2}},
        {0, false, false, {}},   {-5, false, false, {}},  {30, true, false, {1, 5}},
        {0, true, false, {5}},   {30, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rise " << c.rise << " style " << c.style << " event " << c.event);
        play({.type = 0});
        settings().setEvent(c.event);
        cardPlayer(c.rise, c.style);
        open(usrAcLoop::kGAMEOVER);
        frames(1);
        const acGameoverScreen& s = over(usrAcLoop::kGAMEOVER);
        for (int line = 0; line < 3; ++line) {
            // Lines past the end of the list must be empty, 0, so an extra message fails too.
            const int32_t expected = line < static_cast<int>(c.lines.size()) ? c.lines[line] : 0;
            EXPECT_EQ(expected, s.getShown(0, line)) << line;
            // Side 1 has no card player and so shows nothing.
            EXPECT_EQ(0, s.getShown(1, line)) << line;
        }
        // The setting and the card flags would otherwise carry over into the next case.
        settings().setEvent(false);
        pl(0).card_data.ulCard_flag = 0;
        setMode(1);
        sides().reset(0);
    }
}

TEST_F(Gameover, CountryTwoStartsTheAttractModeWithTheRating) {
    auto* adv = static_cast<usrAdvLoop*>(g_pTennis->pLoop_[1]);
    for (long country : {0L, 2L})
        for (long id : {usrAcLoop::kGAMEOVER, usrAcLoop::kENDING_GAMEOVER, usrAcLoop::kTOBECONTINUED}) {
            SCOPED_TRACE(::testing::Message() << "country " << country << " id " << id);
            play({.type = 0});
            tennis::slCountry_ = country;
            // The flag is taken back before each screen, so that what is read below was set by
            // this one.
            adv->resetStart_rating();
            open(id);
            // 700 frames leave room for the longest of the three, which needs 602.
            for (int n = 0; top() == 3 && n < 700; ++n) frames(1);
            ASSERT_EQ(1, top());
            EXPECT_EQ(country == 2 && id != usrAcLoop::kTOBECONTINUED, adv->isStart_rating());
            tennis::slCountry_ = 0;
            sides().reset(0);
        }
    adv->resetStart_rating();
}

TEST_F(Gameover, TheToBeContinuedSceneResetsTheMastersSide) {
    play({.type = 0});
    // Side 0 has to be in play beforehand, otherwise the reset checked at the end would prove
    // nothing.
    ASSERT_TRUE(sides().isGameplaying(0));
    open(usrAcLoop::kTOBECONTINUED);
    const H* plate = over(usrAcLoop::kTOBECONTINUED).plate();
    ASSERT_NE(nullptr, plate);
    EXPECT_EQ(2.0f, plate->step);
    // Together with the frame of open() 390 frames have run, and the plate's change comes in the
    // 391st.
    frames(389);
    EXPECT_FALSE(has(calls(plate, kMOMENTUM), {1, -1, 2}));
    frames(1);
    EXPECT_TRUE(has(calls(plate, kMOMENTUM), {1, -1, 2}));
    for (int n = 0; top() == 3 && n < 700; ++n) frames(1);
    ASSERT_EQ(1, top());
    // -1 means that no side is master any more.
    EXPECT_EQ(-1, sides().getGame_master());
    EXPECT_FALSE(sides().isGameplaying(0));
}

}  // namespace
