// The match statistics screen and the continue count-down on the headless
// root's match, read from the commands the boards' handles keep: the
// figures, times, rank letters and prize rows; the board sequence and its
// skips; the next screen after each kind of match; the versus course choice;
// and the continue with the emulated cabinet's coins, credits and SRAM.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cabinet/amCredit.h"
#include "game/core/Credit.h"
#include "game/core/Fade.h"
#include "game/core/Vs.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/hud/Hud.h"
#include "game/lang/LanguageLoad.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/ScreenCard.h"
#include "game/screen/arcade/AcContinueLoop.h"
#include "game/screen/arcade/AcStatsLoop.h"
#include "sceneframe/SceneAnim.h"
#include "sceneframe/VkManager.h"
#include "src/system/ArcadeManager.h"
#include "tests/game/screen/arcade/ArcadeFixture.h"
#include "tools/writers/AnimFixture.h"
#include "tools/writers/LanguageTableWriter.h"

namespace {

using arcadetest::ArcadeTest;
using effecttest::calls;
using effecttest::has;
using H = KScene::VkHandle;
using Stats = usrAcStatsLoop;

constexpr int kMODEL = H::kChangeCurrentModel;
constexpr int kMOMENTUM = H::kSetCurrentMomentumId;
constexpr int kFINISH = H::kFinishBranch;
constexpr int kSTART = H::kStartBranch;

bool finished(const H* h, int branch) { return has(calls(h, kFINISH), {branch, 0, 0}); }
bool started(const H* h, int branch) { return has(calls(h, kSTART), {branch, 0, 0}); }
// The last list a branch was set to; -1 none.
int lastList(const H* h, int branch) {
    int list = -1;
    for (const auto& row : calls(h, kMOMENTUM))
        if (row[0] == branch) list = row[2];
    return list;
}
std::string text(const _sFontDef::Variant* v) {
    return v != nullptr && v->type == _sFontDef::kTYPE_STRING && v->value.str != nullptr ? v->value.str : "";
}
long number(const _sFontDef::Variant* v) { return v != nullptr ? v->value.s : -1; }

// The director whose result camera plays an animation of the given length
// (none: the camera has ended at once).
class ResultCamera : public testsupport::CameraRecorder {
public:
    void reset() override {
        CameraRecorder::reset();
        if (slMode != kMODE_STATS || frames <= 0) return;
        animfixture::Database spec;
        spec.frameNumber = frames;
        animfixture::Camera cam;
        cam.name = "cam";
        cam.hasAnim = false;
        cam.position = {0.0f, 10.0f, 100.0f};
        cam.target = {0.0f, 0.0f, 0.0f};
        cam.fovY = 0.5f;
        spec.cameras.push_back(cam);
        vrl::AnimDatabase* db = animfixture::build(spec);
        if (db == nullptr) return;
        bytes_ = animfixture::write(db);
        db->unlink();
        delete pSceneAnim;
        pSceneAnim = new KScene::SceneAnim(bytes_.data(), static_cast<int>(bytes_.size()));
        pSceneAnim->play(pCamera, false, 0.0f);
    }
    int frames = 0;

private:
    animfixture::Bytes bytes_;
};

class Result : public ArcadeTest {
protected:
    void SetUp() override {
        ArcadeTest::SetUp();
        camera_.reset();
        camera2_ = std::make_unique<ResultCamera>();
        country_ = tennis::slCountry_;
        for (unsigned long row : {7ul, 28ul}) {
            testsupport::LanguageTable t("ROW" + std::to_string(row));
            for (uint32_t i = 0; i < 30; ++i) t.text(i, "-");
            for (uint32_t r = 0; r < 12; ++r) t.replaceText(0, r, "title" + std::to_string(r));
            t.replaceText(1, 1, "export17");
            const std::string bytes = t.bytes();
            ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(),
                                                        g_pTennis->pLanguageReplaceManager_->row(row), false));
        }
    }
    void TearDown() override {
        tennis::slCountry_ = country_;
        camera2_.reset();
        ArcadeTest::TearDown();
    }
    // A decided match of one game: slot `winner` won it; side 0 the game
    // master on pad 0, the opponents the computer unless versus.
    void decided(testsupport::MatchRules rules, long winner, long round) {
        rules.games = 1;
        enter(rules);
        for (long s = 0; s < 4; ++s) {
            pl(s).slPlayer = s == 0 ? 0 : 4;
            pl(s).cPort = s == 0 ? 0 : 4;
        }
        if (rules.type == 1 || rules.type == 3) {
            pl(1).slPlayer = 1;
            pl(1).cPort = 1;
        }
        m().setRound(round);
        play(winner == 0 ? "A" : "B");
        ASSERT_TRUE(m().isWinner(winner));
    }
    void toStats(int cameraFrames = 0) {
        camera2_->frames = cameraFrames;
        arcade().getManager()->setMode(usrAcLoop::kSTATS);
        frames(1);
        ASSERT_EQ(usrAcLoop::kSTATS, child());
    }
    Stats& stats() { return *static_cast<Stats*>(arcade().getChild(usrAcLoop::kSTATS)); }
    H* upper() { return stats().board(Stats::kUPPER); }
    H* lower() { return stats().board(Stats::kLOWER); }
    H* prizeBoard() { return stats().board(Stats::kPRIZE); }
    // Pressed, then two frames: the screens see a press in the frame after
    // the one it is made in (the cabinet's inputs are read a frame late).
    // The release counts only with a frame before the next press.
    void tap(const char* what) {
        game_.control(std::string("press ") + what);
        frames(2);
        game_.control(std::string("release ") + what);
    }
    // The skip button, seen by the frame that starts at f: the decide
    // button, or start for a player who has cleared the game.
    void skipAt(long f, const char* button = "1 push1") {
        frames(static_cast<int>(f - 1 - stats().getFrame()));
        tap(button);
    }
    // Frames until the arcade child or the top mode changes (at most limit).
    int untilLeft(int limit = 2000) {
        for (int n = 0; n < limit; ++n) {
            if (child() != usrAcLoop::kSTATS || top() != 3) return n;
            frames(1);
        }
        return -1;
    }
    void next() {
        setMode(1);
        sides().reset(0);
        sides().reset(1);
    }

    std::unique_ptr<ResultCamera> camera2_;
    long country_ = 0;
};

TEST_F(Result, ServeRatesPlayingTimesAndRankLetters) {
    struct Serve {
        int32_t top, serves;
        long rate;
    };
    for (Serve s : {Serve{0, 0, 0}, Serve{3, 4, 75}, Serve{1, 3, 33}, Serve{4, 4, 100}}) {
        tnsScoreData d{};
        d.slMax_serve = s.top;
        d.slServe = s.serves;
        EXPECT_EQ(s.rate, Stats::calcMaxServeRate(d)) << s.top << "/" << s.serves;
    }
    const std::vector<std::pair<long, std::string>> letters = {
        {-1, "E"}, {0, "E"}, {1, "D"}, {4, "A"}, {5, "S"}, {6, "SS"}, {7, "SS"}, {100, "SS"}};
    for (const auto& [rank, letter] : letters) EXPECT_EQ(letter, Stats::rankLetter(rank)) << rank;

    struct Time {
        long frames, minutes, seconds;
    };
    for (Time tm : {Time{3659, 1, 0}, Time{3660, 1, 1}, Time{59, 0, 0}}) {
        SCOPED_TRACE(tm.frames);
        decided({.type = 0}, 0, 1);
        pl(0).score.slMax_serve = 0;
        pl(0).score.slServe = 0;
        pl(1).score.slMax_serve = 3;
        pl(1).score.slServe = 4;
        pl(0).score.slSmash_point = 5;
        pl(1).score.slError = 7;
        while (m().getGame_time() < static_cast<uint32_t>(tm.frames)) m().addGame_time();
        toStats(2000);
        const screen::VariantRow& up = stats().upperText();
        EXPECT_EQ(tm.minutes, number(up.at(15)));
        EXPECT_EQ(tm.seconds, number(up.at(16)));
        EXPECT_EQ(5, number(up.at(6)));
        EXPECT_EQ(0, number(up.at(8)));
        EXPECT_EQ(7, number(up.at(10)));
        EXPECT_EQ(75, number(up.at(11)));
        // Round 1 of the tournament: title 2.
        EXPECT_EQ("title2", text(up.at(0)));
        next();
    }
}

TEST_F(Result, PicturesPhotosGamesAndTitles) {
    EXPECT_EQ(5, Stats::stagePicture(0));
    EXPECT_EQ(2, Stats::stagePicture(6));
    EXPECT_EQ(0, Stats::stagePicture(7));
    EXPECT_EQ(8, Stats::stagePicture(8));
    EXPECT_EQ(8, Stats::stagePicture(-1));
    EXPECT_EQ(0, Stats::photoOf(12, 0));
    EXPECT_EQ(12, Stats::photoOf(13, 1));
    EXPECT_EQ(13, Stats::photoOf(14, 0));
    EXPECT_EQ(12, Stats::photoOf(14, 2));
    EXPECT_EQ(11, Stats::photoOf(11, 0));
    EXPECT_EQ(6, Stats::roundTitle(0, 6));
    EXPECT_EQ(5, Stats::roundTitle(0, 4));
    EXPECT_EQ(6, Stats::roundTitle(1, 3));
    EXPECT_EQ(10, Stats::roundTitle(2, 4));
    EXPECT_EQ(9, Stats::roundTitle(2, 2));

    decided({.type = 0}, 0, 2);
    pl(1).slChara = 14;
    pl(0).card_data.ulCard_flag |= player::kCARD_USE;
    toStats(2000);
    const long stage = g_pTennis->pField_->stage;
    EXPECT_TRUE(has(calls(upper(), kMODEL), {12, -1, static_cast<int>(Stats::stagePicture(stage))}));
    EXPECT_TRUE(has(calls(upper(), kMODEL), {4, -1, 13}));
    // Games of one-game sets: 1 and 0; slot 0's card name branch only.
    EXPECT_TRUE(has(calls(upper(), kMODEL), {55, -1, 1}));
    EXPECT_TRUE(has(calls(upper(), kMODEL), {56, -1, 0}));
    EXPECT_TRUE(started(upper(), 59));
    EXPECT_FALSE(started(upper(), 60));
    for (int b : {7, 8, 9, 10, 11, 53, 58}) EXPECT_TRUE(finished(upper(), b)) << b;
    // Icons: a pad player texture 0, the computer 2.
    EXPECT_TRUE(has(calls(upper(), H::kChangeCurrentTexture), {5, -1, 0}));
    EXPECT_TRUE(has(calls(upper(), H::kChangeCurrentTexture), {6, -1, 2}));
}

TEST_F(Result, PrizeRowsReadTheLastRoundInTheLastRow) {
    struct Case {
        long type, players, round, shown, last;
        std::vector<int> finishedRows;
    };
    const Case cases[] = {
        {0, 2, 6, 5, 6, {}},
        {2, 4, 4, 3, 4, {11, 10}},
        {0, 2, 2, 2, 2, {11, 10, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round);
        decided({.type = c.type, .players = c.players}, 0, c.round);
        for (int j = 0; j < 10; ++j) {
            pl(0).score.aslScore_round[j] = 1000 * (j + 1);
            pl(0).score.aslRank_round[j] = j;
        }
        toStats(2000);
        for (long i = 0; i <= c.shown; ++i) {
            const long j = i == c.shown ? c.last : i;
            EXPECT_EQ(1000 * (j + 1), stats().prize(static_cast<int>(3 * i + 1)).value.s) << i;
            EXPECT_EQ(Stats::rankLetter(j), text(&stats().prize(static_cast<int>(3 * i + 2)))) << i;
        }
        // Rows past the shown round keep their initial values.
        if (c.shown < 5) {
            EXPECT_EQ(0, stats().prize(static_cast<int>(3 * (c.shown + 1) + 1)).value.s);
        }
        EXPECT_EQ("1ST STAGE", text(&stats().prize(0)));
        EXPECT_EQ("$", text(&stats().prize(20)));
        EXPECT_EQ(c.shown + 1, lastList(prizeBoard(), 2));
        for (int b = 7; b <= 11; ++b) {
            const bool hidden = std::find(c.finishedRows.begin(), c.finishedRows.end(), b) != c.finishedRows.end();
            EXPECT_EQ(hidden, finished(prizeBoard(), b)) << b;
        }
        for (int b : {4, 5, 12, 13}) EXPECT_TRUE(finished(prizeBoard(), b)) << b;
        next();
    }
}

TEST_F(Result, TheBoardSequenceCountsThePrizeUp) {
    decided({.type = 0}, 0, 1);
    pl(0).score.slScore = 907050301;
    pl(0).score.slRank = 4;
    pl(0).score.slTotal = 600;
    pl(0).score.slTotal_rank = 9;
    toStats(2000);
    frames(140);
    ASSERT_EQ(141, stats().getFrame());
    // Every digit from the units: 1 0 3 0 5 0 7 0 9.
    const int digits[9] = {1, 0, 3, 0, 5, 0, 7, 0, 9};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(digits[k], lastList(lower(), 13 + k)) << k;
    frames(60);
    EXPECT_TRUE(started(lower(), 23));
    EXPECT_TRUE(has(calls(lower(), kMODEL), {23, -1, 2}));
    frames(235 - stats().getFrame());
    ASSERT_EQ(235, stats().getFrame());
    EXPECT_EQ(0, stats().prize(18).value.s);
    // The frame counter is one on from the frame last drawn: half way up
    // at 435, all of it from 450.
    frames(436 - 235);
    EXPECT_EQ(300, stats().prize(18).value.s);
    frames(14);
    EXPECT_EQ(580, stats().prize(18).value.s);
    frames(1);
    EXPECT_EQ(600, stats().prize(18).value.s);
    frames(30);
    EXPECT_EQ("SS", text(&stats().prize(19)));
    EXPECT_TRUE(started(prizeBoard(), 13));
    EXPECT_EQ(usrAcLoop::kSTATS, child());
}

TEST_F(Result, ANegativeStagePrizeShowsZeros) {
    decided({.type = 0}, 0, 1);
    pl(0).score.slScore = -907;
    toStats(2000);
    frames(140);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(0, lastList(lower(), 13 + k)) << k;
    skipAt(150);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(20, lastList(lower(), 13 + k)) << k;
}

TEST_F(Result, SkipsJumpTo230Then420Then520ThenLeave) {
    decided({.type = 0}, 0, 1);
    pl(0).score.slScore = 123456789;
    pl(0).score.slRank = 2;
    pl(0).score.slTotal = 5000;
    pl(0).score.slTotal_rank = 3;
    g_pTennis->pCamera_->slMode = camera::kMODE_GAME;
    toStats(2000);
    // Not before the skip time.
    skipAt(15);
    EXPECT_EQ(16, stats().getFrame());
    skipAt(100);
    EXPECT_EQ(230, stats().getFrame());
    for (int k = 0; k < 9; ++k) EXPECT_EQ(20 + (9 - k), lastList(lower(), 13 + k)) << k;
    EXPECT_EQ(1, lastList(lower(), 23));
    EXPECT_TRUE(has(calls(lower(), kMODEL), {23, -1, 4}));
    // A frame released between the presses.
    skipAt(232);
    EXPECT_EQ(420, stats().getFrame());
    EXPECT_FALSE(lower()->running);
    EXPECT_FALSE(lower()->visible);
    EXPECT_EQ(3, lastList(upper(), 1));
    EXPECT_EQ(1, lastList(prizeBoard(), 1));
    skipAt(422);
    EXPECT_EQ(520, stats().getFrame());
    EXPECT_EQ(5000, stats().prize(18).value.s);
    EXPECT_EQ("B", text(&stats().prize(19)));
    EXPECT_EQ(1, lastList(prizeBoard(), 13));
    skipAt(522);
    frames(1);
    // A won round: the next match loads one round on.
    EXPECT_EQ(usrAcLoop::kLOAD, child());
    EXPECT_EQ(2, m().getRound());
    EXPECT_EQ(camera::kMODE_GAME, g_pTennis->pCamera_->slMode);
}

TEST_F(Result, TheFinalRoundsWipeStartsOnASkipOnceTheBoardsAreShown) {
    decided({.type = 0}, 0, 6);
    ASSERT_TRUE(m().isFinal_round());
    toStats(2000);
    EXPECT_EQ(1940, stats().getWipeFrame());
    // Round 6 cleared the game: start skips. The skips go through the
    // boards first, the fourth starts the wipe.
    skipAt(100, "1 start");
    EXPECT_EQ(230, stats().getFrame());
    skipAt(232, "1 start");
    skipAt(422, "1 start");
    EXPECT_EQ(520, stats().getFrame());
    EXPECT_EQ(-1, stats().getWipeCounter());
    skipAt(522, "1 start");
    EXPECT_EQ(0, stats().getWipeCounter());
    EXPECT_EQ(523, stats().getFrame());
    // It leaves when the wipe has run 60 frames (in the frame at 583), to
    // the ending.
    EXPECT_EQ(62, untilLeft(100));
    EXPECT_EQ(usrAcLoop::kENDING, child());
}

TEST_F(Result, TheFinalRoundsWipeStartsOnItsOwnBeforeTheCameraEnds) {
    decided({.type = 0}, 0, 6);
    toStats(700);
    EXPECT_EQ(640, stats().getWipeFrame());
    frames(639 - stats().getFrame());
    EXPECT_EQ(-1, stats().getWipeCounter());
    frames(1);
    EXPECT_EQ(0, stats().getWipeCounter());
    frames(10);
    EXPECT_EQ(10, stats().getWipeCounter());
    EXPECT_EQ(usrAcLoop::kSTATS, child());
}

TEST_F(Result, ALostMatchBeforeTheFinalGoesToContinueWithAFade) {
    decided({.type = 0}, 1, 1);
    // The camera ends at once: the boards skip through, then it leaves.
    toStats();
    // Skips in the frames at 0, 230 and 420, the leave at 520, the switch.
    EXPECT_EQ(4, untilLeft(10));
    EXPECT_EQ(usrAcLoop::kCONTINUE, child());
    EXPECT_TRUE(g_pTennis->pFade_->isFade());
    // The continue camera saved the result camera's word, not the match's.
    ASSERT_FALSE(camera2_->resets.empty());
    EXPECT_EQ(camera::kMODE_CONTINUE, camera2_->resets.back().mode);
    EXPECT_EQ(camera::kMODE_STATS, camera2_->resets.back().saved);
    EXPECT_EQ(1, m().getRound());
}

TEST_F(Result, AVersusRequestAndACardWriteHoldTheLeave) {
    // The camera ends at once: without a hold the screen leaves in 4 frames.
    decided({.type = 0}, 0, 1);
    challenger();
    toStats();
    frames(100);
    EXPECT_EQ(usrAcLoop::kSTATS, child());
    sides().setStart_vs();
    EXPECT_GE(untilLeft(10), 1);
    EXPECT_EQ(usrAcLoop::kLOAD, child());
    next();

    // The end-of-play write: held until its completion cue has finished.
    decided({.type = 0}, 0, 1);
    g_pTennis->pPlayerManager_->setCard_write();
    toStats();
    frames(100);
    EXPECT_EQ(usrAcLoop::kSTATS, child());
    screen::CardWrite::request();
    const int n = untilLeft(20);
    EXPECT_GE(n, 2);
    EXPECT_EQ(usrAcLoop::kLOAD, child());
}

TEST_F(Result, NextScreenByTheMatch) {
    struct Case {
        const char* name;
        long type;
        long players;
        long round;
        long winner;
        long course;  // the winner's course
        bool event;
        bool bossLost;  // the master lost a game: no boss
        long child;     // -1: the top mode below
        long top;
        long roundAfter;
    };
    const Case cases[] = {
        {"lost", 0, 2, 3, 1, 0, false, false, usrAcLoop::kCONTINUE, 3, 3},
        {"lost the exhibition", 0, 2, 6, 1, 0, false, false, usrAcLoop::kENDING, 3, 6},
        {"lost the doubles final", 2, 4, 4, 1, 0, false, false, usrAcLoop::kENDING, 3, 4},
        {"won, challenge course", 0, 2, 1, 0, 1, false, false, -1, 4, 1},
        {"won round 4 without the boss", 0, 2, 4, 0, 0, false, true, usrAcLoop::kENDING, 3, 4},
        {"won round 4 on to the boss", 0, 2, 4, 0, 0, false, false, usrAcLoop::kLOAD, 3, 6},
        {"won round 1", 0, 2, 1, 0, 0, false, false, usrAcLoop::kLOAD, 3, 2},
        {"doubles round 2 without the boss", 2, 4, 2, 0, 0, false, true, usrAcLoop::kENDING, 3, 2},
        {"doubles round 1", 2, 4, 1, 0, 0, false, false, usrAcLoop::kLOAD, 3, 2},
        {"versus", 1, 2, 0, 1, 0, false, false, usrAcLoop::kLOAD, 3, 0},
        {"versus in event mode, challenge course", 1, 2, 0, 1, 1, true, false, usrAcLoop::kENDING_GAMEOVER, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().setEvent(c.event);
        decided({.type = c.type, .players = c.players, .master = 0}, c.winner, c.round);
        if (c.type == 1) {
            sides().reqStart_game(1);
            sides().setStart_vs();
        }
        pl(c.winner).bAc_mode_decided = 1;
        pl(c.winner).slAc_mode = static_cast<int32_t>(c.course);
        pl(0).score.bTaken_game = c.bossLost ? 1 : 0;
        g_pTennis->pCamera_->slMode = camera::kMODE_GAME;
        toStats();
        ASSERT_GE(untilLeft(10), 0);
        if (c.child >= 0) {
            EXPECT_EQ(c.child, child());
            EXPECT_EQ(3, top());
        } else {
            EXPECT_EQ(c.top, top());
        }
        EXPECT_EQ(c.roundAfter, m().getRound());
        // The camera word comes back, except on the way to the continue;
        // the ending remembers it when it takes its own camera.
        if (c.child == usrAcLoop::kCONTINUE)
            EXPECT_EQ(camera::kMODE_STATS, camera2_->resets.back().saved);
        else if (c.child == usrAcLoop::kENDING)
            EXPECT_EQ(camera::kMODE_GAME, g_pTennis->pCamera_->slMode_save);
        else
            EXPECT_EQ(camera::kMODE_GAME, g_pTennis->pCamera_->slMode);
        if (c.type == 1 && !c.event) {
            // The loser's play is over, the winner plays on as the master.
            EXPECT_EQ(1, sides().getGame_master());
            EXPECT_EQ(0, g_pTennis->getGameType());
            EXPECT_FALSE(sides().isGameplaying(0));
        } else if (c.type == 1) {
            EXPECT_EQ(0, sides().getGame_master());
            EXPECT_EQ(1, g_pTennis->getGameType());
        }
        settings().setEvent(false);
        next();
    }
}

TEST_F(Result, TheCourseChoiceHoldsUntil31FramesAfterTheDecision) {
    // The camera ends at once, which decides as soon as input counts.
    decided({.type = 1}, 0, 0);
    sides().reqStart_game(1);
    sides().setStart_vs();
    toStats();
    ASSERT_TRUE(stats().isChoiceActive());
    H* countdown = arcade().pShared_;
    ASSERT_NE(nullptr, countdown);
    EXPECT_EQ(3, lastList(countdown, 20));
    EXPECT_EQ(2, lastList(lower(), 5));
    EXPECT_EQ(0, lastList(countdown, 1));
    EXPECT_EQ(1, lastList(countdown, 10));
    // Decided at 31, left at 62 (31 frames on), switched in the frame after.
    const int n = untilLeft(200);
    EXPECT_EQ(63, n);
    EXPECT_EQ(usrAcLoop::kLOAD, child());
    EXPECT_TRUE(pl(0).isDecided_ac_mode());
    EXPECT_EQ(0, pl(0).getAc_mode());
    // The count-down numbers went with the screen.
    EXPECT_EQ(nullptr, arcade().pShared_);
}

TEST_F(Result, TheCourseChoiceTakesTheWinnersLeverAndButtonAfter30Frames) {
    decided({.type = 1}, 0, 0);
    sides().reqStart_game(1);
    sides().setStart_vs();
    toStats(2000);
    // Before frame 31 the lever counts for nothing.
    tap("1 up");
    EXPECT_EQ(0, stats().getSelection());
    frames(61 - stats().getFrame());
    EXPECT_EQ(9, lastList(arcade().pShared_, 1));
    EXPECT_EQ(0, lastList(arcade().pShared_, 10));
    // The loser's lever is not read.
    tap("2 up");
    EXPECT_EQ(0, stats().getSelection());
    tap("1 down");
    EXPECT_EQ(1, stats().getSelection());
    EXPECT_EQ(2, lastList(lower(), 4));
    EXPECT_EQ(1, lastList(lower(), 5));
    tap("1 push1");
    EXPECT_TRUE(stats().isDecided());
    EXPECT_EQ(1, pl(0).getAc_mode());
    EXPECT_EQ(3, lastList(lower(), 5));
    EXPECT_EQ(1, g_pTennis->getGameType());
}

TEST_F(Result, CardResultsOfTheLosersAndOfTheLastRoundsWinners) {
    // Slot s's ranking rises by 21 + s; a side keeps the last slot read.
    struct Case {
        long type, players, round, winner;
        long side0, side1;
    };
    for (const Case& c : {Case{1, 2, 0, 0, 0, 22}, Case{0, 2, 6, 0, 21, 22}, Case{0, 2, 4, 0, 0, 22},
                          Case{2, 4, 3, 0, 21, 24}, Case{2, 4, 1, 0, 0, 24}}) {
        SCOPED_TRACE(c.type * 10 + c.round);
        decided({.type = c.type, .players = c.players, .cards = true}, c.winner, c.round);
        for (long s = 0; s < 4; ++s) {
            pl(s).card_data.slWorld_ranking_old = 100;
            pl(s).card_data.slWorld_ranking = static_cast<int32_t>(100 - 21 - s);
        }
        toStats(2000);
        const screen::CardResult& r = stats().cardResult();
        EXPECT_EQ(c.side0, r.ranking[0]);
        EXPECT_EQ(c.side1, r.ranking[1]);
        next();
    }
}

TEST_F(Result, VersusShowsTheLosersCardResultsUnlessInEventMode) {
    // Event mode first: the window's effect, and its commands, stay.
    for (bool event : {true, false}) {
        SCOPED_TRACE(event);
        settings().setEvent(event);
        decided({.type = 1, .cards = true}, 0, 0);
        sides().reqStart_game(1);
        sides().setStart_vs();
        pl(0).bAc_mode_decided = 1;
        // The loser rose 21 places and is offered a new style; the winner too.
        for (long s = 0; s < 2; ++s) {
            pl(s).card_data.slWorld_ranking_old = 100;
            pl(s).card_data.slWorld_ranking = 79;
            pl(s).card_data.ulCard_flag |= player::kCARD_NEW_PLAYSTYLE;
            pl(s).card_data.scNew_playstyle = 5;
        }
        toStats(2000);
        frames(2);
        const CCardResultWindowManager* w = g_pTennis->pCardManager_->resultWindow();
        ASSERT_NE(nullptr, w);
        ASSERT_TRUE(w->effect().enabled(1));
        EXPECT_EQ(event ? 0 : 2, w->openLines(1));
        EXPECT_EQ(0, w->openLines(0));
        // Line 0 the rise above 20 (branch 17), line 1 the style (branch 16).
        const H* h = w->effect().handle();
        EXPECT_EQ(!event, started(h, 17));
        EXPECT_EQ(!event, started(h, 16));
        EXPECT_FALSE(started(h, 8));
        settings().setEvent(false);
        next();
    }
}

// ---- the continue ----

class Continue : public Result {
protected:
    void SetUp() override {
        Result::SetUp();
        AM_CREDIT_CONFIG conf = liveConfig();
        conf.maxCredit = 9;
        conf.coinChute = 0;
        conf.freePlay = 0;
        conf.coinRate[0] = conf.coinRate[1] = 1;
        conf.bonusAdder = 0;
        conf.coinToCredit = 1;
        for (uint8_t& cost : conf.gameCost) cost = 1;
        ASSERT_TRUE(arcade::_sArcadeManager::setCreditConfig(&conf));
        arcade::_sArcadeManager::_isValidCreditConfig = true;
        g_pTennis->pCredit_->init();
        amCreditClear();
    }
    static AM_CREDIT_CONFIG& liveConfig() { return arcade::_sArcadeManager::_arcadeContext.credit.m_Config; }
    static uint8_t credits() { return arcade::_sArcadeManager::_arcadeContext.backup.m_CreditData[0].credit; }
    // n more coins, and frames until they are credits.
    bool coins(int n) {
        const int want = credits() + n;
        for (int i = 0; i < n; ++i) game_.control("coin 1");
        for (int i = 0; i < 30 && credits() < want; ++i) frames(1);
        return credits() == want;
    }
    // A lost singles match (or doubles with the partner `partnerHuman`)
    // and the master's side in the continue sequence.
    void lost(long type = 0, bool partnerHuman = false) {
        decided({.type = type, .players = type == 2 ? 4L : 2L}, 1, 1);
        if (type == 2) {
            pl(0).slPartner = 2;
            pl(2).slPartner = 0;
            pl(2).slPlayer = partnerHuman ? 1 : 4;
            pl(2).cPort = partnerHuman ? 1 : 4;
        }
        sides().setContinue(0);
        if (partnerHuman) sides().setContinue(1);
    }
    void toContinue() {
        arcade().getManager()->setMode(usrAcLoop::kCONTINUE);
        frames(1);
        ASSERT_EQ(usrAcLoop::kCONTINUE, child());
    }
    usrAcContinueLoop& screen12() { return *static_cast<usrAcContinueLoop*>(arcade().getChild(usrAcLoop::kCONTINUE)); }
    // Frames until the count reaches n (at most 700).
    void untilCount(long n) {
        for (int i = 0; i < 700 && screen12().getCount() > n; ++i) frames(1);
        ASSERT_EQ(n, screen12().getCount());
    }
    // A button seen by the frame that starts with the count at n.
    void pressAt(long n, const char* what) {
        untilCount(n + 1);
        tap(what);
    }
    int untilChild(long id, int limit = 400) {
        for (int n = 0; n < limit; ++n) {
            if (child() == id) return n;
            frames(1);
        }
        return -1;
    }
};

TEST_F(Continue, HurryToTheNextLowerWholeSecond) {
    EXPECT_EQ(360, usrAcContinueLoop::hurried(419));
    EXPECT_EQ(300, usrAcContinueLoop::hurried(360));
    EXPECT_EQ(60, usrAcContinueLoop::hurried(61));
    EXPECT_EQ(0, usrAcContinueLoop::hurried(60));
    // The count a button seen at n leaves, after that frame's own step.
    struct Case {
        long n;
        const char* button;
        long after;
    };
    for (const Case& c : {Case{420, "1 push1", 419}, Case{419, "1 push2", 359}, Case{360, "1 push1", 299},
                          Case{59, "1 push1", 58}, Case{61, "1 up", 60}}) {
        SCOPED_TRACE(c.n);
        lost();
        toContinue();
        pressAt(c.n, c.button);
        EXPECT_EQ(c.after, screen12().getCount());
        EXPECT_FALSE(screen12().isDecided());
        next();
    }
    // At 60 the hurry runs the count out.
    lost();
    toContinue();
    pressAt(60, "1 push1");
    EXPECT_TRUE(screen12().isDecided());
    EXPECT_TRUE(screen12().isGameover());
}

TEST_F(Continue, TheSecondMarks) {
    lost();
    toContinue();
    untilCount(0);
    frames(1);
    // A mark a second: momentum 16 at s + 1 for each of the ten, with its tick.
    std::vector<int> marks;
    for (const auto& row : calls(screen12().effect(), kMOMENTUM))
        if (row[0] == 16) marks.push_back(row[2]);
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), marks);
}

TEST_F(Continue, ACoinRestartsTheCountAfterAHurry) {
    lost();
    toContinue();
    pressAt(400, "1 push1");
    ASSERT_EQ(359, screen12().getCount());
    ASSERT_TRUE(coins(1));
    // The coin's sound request restarts it at ten seconds.
    EXPECT_GT(screen12().getCount(), 590);
    EXPECT_LT(screen12().getCount(), 600);
    std::vector<int> marks;
    for (const auto& row : calls(screen12().effect(), kMOMENTUM))
        if (row[0] == 16) marks.push_back(row[2]);
    ASSERT_FALSE(marks.empty());
    EXPECT_TRUE(std::find(marks.begin(), marks.end(), 1) != marks.end());
}

TEST_F(Continue, AStartInTheLeadInIsNeitherTakenNorRemembered) {
    lost();
    ASSERT_TRUE(coins(1));
    toContinue();
    game_.control("press 1 start");
    frames(1);
    game_.control("release 1 start");
    frames(1);
    EXPECT_FALSE(screen12().isDecided());
    untilCount(590);
    EXPECT_FALSE(screen12().isDecided());
    EXPECT_EQ(1, credits());
    tap("1 start");
    EXPECT_TRUE(screen12().isDecided());
    EXPECT_FALSE(screen12().isGameover());
    EXPECT_TRUE(pl(0).isContinued());
    EXPECT_EQ(camera::kMODE_CONTINUE_DECIDED, g_pTennis->pCamera_->slMode);
    for (int i = 0; i < 5 && credits() != 0; ++i) frames(1);
    EXPECT_EQ(0, credits());
}

TEST_F(Continue, WithoutCreditTheCountRunsOutToTheGameOver) {
    lost();
    toContinue();
    untilCount(300);
    tap("1 start");
    EXPECT_FALSE(screen12().isDecided());
    ASSERT_GE(untilChild(usrAcLoop::kGAMEOVER, 400), 0);
    EXPECT_TRUE(screen12().isGameover());
    EXPECT_TRUE(g_pTennis->pCredit_->isGameover_seq());
}

TEST_F(Continue, BothPartnersNeedContinueCredit) {
    lost(2, true);
    ASSERT_TRUE(coins(1));
    toContinue();
    ASSERT_TRUE(screen12().isBothContinue());
    untilCount(500);
    // One credit for two plays: refused, also from the partner's pad.
    tap("1 start");
    tap("2 start");
    EXPECT_FALSE(screen12().isDecided());
    ASSERT_TRUE(coins(2));
    tap("2 start");
    EXPECT_TRUE(screen12().isDecided());
    EXPECT_TRUE(pl(0).isContinued());
    EXPECT_TRUE(pl(2).isContinued());
}

TEST_F(Continue, AComputerPartnersPortReadsNoPad) {
    // Port 4 would index past the four pads (AddressSanitizer).
    lost(2, false);
    ASSERT_TRUE(coins(1));
    toContinue();
    EXPECT_FALSE(screen12().isBothContinue());
    pressAt(400, "1 push1");
    EXPECT_EQ(359, screen12().getCount());
    tap("1 start");
    EXPECT_TRUE(screen12().isDecided());
    EXPECT_FALSE(pl(2).isContinued());
}

TEST_F(Continue, TheMatchRestartsAfter121FramesAndTheCardsWrite) {
    lost();
    pl(0).card_data.ulCard_flag |= player::kCARD_USE;
    ASSERT_TRUE(coins(1));
    toContinue();
    pressAt(550, "1 start");
    ASSERT_TRUE(screen12().isDecided());
    cardManager& cards = *g_pTennis->pCardManager_;
    const int n = untilChild(usrAcLoop::kGAMEINIT, 400);
    EXPECT_GE(n, 121);
    EXPECT_LE(n, 124);
    // Cue 8 was asked for and is done; the master plays again.
    EXPECT_FALSE(cards.isFinishedCue(usrAcContinueLoop::kCUE_CONTINUE)) << "reset on the way out";
    EXPECT_TRUE(sides().isGameplaying(0));
    EXPECT_FALSE(sides().isContinue(0));
    EXPECT_FALSE(g_pTennis->pCredit_->isContinue_seq());
}

TEST_F(Continue, TheMatchWaitsForTheCardsContinueWrite) {
    lost();
    pl(0).card_data.ulCard_flag |= player::kCARD_USE;
    ASSERT_TRUE(coins(1));
    toContinue();
    pressAt(550, "1 start");
    ASSERT_TRUE(screen12().isDecided());
    cardManager& cards = *g_pTennis->pCardManager_;
    // A write that never ends: the cues cleared after every frame, so the
    // screen's cue 8 is asked again and never seen finished.
    for (int i = 0; i < 200; ++i) {
        frames(1);
        cards.reset_card_cue();
    }
    EXPECT_EQ(usrAcLoop::kCONTINUE, child());
    EXPECT_GE(untilChild(usrAcLoop::kGAMEINIT, 10), 1);
}

TEST_F(Continue, TheBookkeepingIsInTheSramAfterAContinue) {
    lost();
    pl(0).card_data.ulCard_flag |= player::kCARD_USE;
    backup& b = settings();
    b.startPlay_time(0);
    // A minute and a half of play on the cabinet's clock.
    game_.cabinet().clock().advanceUs(90ull * 1000000ull);
    frames(2);
    ASSERT_TRUE(coins(1));
    // The start of the play that was lost waits in the side's batch.
    const uint32_t before = b.getNum_of_play();
    const uint32_t pending = b.readLong_sram_buf(0, 676);
    ASSERT_GT(pending, 0u);
    toContinue();
    untilCount(500);
    tap("1 start");
    ASSERT_TRUE(screen12().isDecided());
    // Read back from the emulated SRAM.
    backup fresh;
    fresh.init();
    EXPECT_EQ(before + pending, fresh.getNum_of_play());
    // The lost play's time is closed and stored; the new play's runs from 0.
    EXPECT_GE(fresh.getTotal_play_time_player(0), 90u);
    EXPECT_LE(fresh.getTotal_play_time_player(0), 100u);
    EXPECT_EQ(b.getTotal_play_time_player(0), fresh.getTotal_play_time_player(0));
    EXPECT_LE(b.getPlay_time(0), 1u);
    // The continue's own play and card play wait in the batch (the
    // bookkeeping's offsets 676 and 680 + side).
    EXPECT_EQ(1u, b.readLong_sram_buf(0, 676));
    EXPECT_EQ(1u, b.readLong_sram_buf(0, 680));
}

}  // namespace
