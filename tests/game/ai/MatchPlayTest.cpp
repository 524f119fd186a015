// Brains play seeded matches on the headless root on the real serve, swing
// and run motions, through their keys only: two base-tactics brains in
// singles, the doubles pairs, the person's partner beside a person on
// scripted pad switches, the challenge opponents in their missions and the
// learning tactics against itself. Every point ends by itself, nothing turns
// NaN, and a second run with the same seeds gives the same event log.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "game/ai/AiTactics.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "src/scene/Random.h"
#include "tests/game/ai/AiFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::AiTest;

bool finite(const _sVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Who plays: the game type, the number of players, the top loop mode, a
// tactics id per slot (-1: what the difficulty gives) and the slot a person
// plays from pad 1 (-1: none).
struct Lineup {
    long type = 0;
    long players = 2;
    long mode = 3;
    long ids[4] = {-1, -1, -1, -1};
    long person = -1;
    long games = 1;
    long param = 1;  // the tactics' parameter for the ids given
};

struct Outcome {
    std::string log;  // one line per shot and per point
    std::vector<long> events;
    long points = 0;
    long returns[4] = {0, 0, 0, 0};
    long runFrames[4] = {0, 0, 0, 0};  // frames in which the player's place changed
    long tactics[4] = {-1, -1, -1, -1};
    // Frames the person's partner spent on the person's half of the court
    // while in defence in a live point, neither offensive nor frozen.
    long sameHalf = 0;
    long defence = 0;
    long switches = 0;
    bool nan = false;
    bool stuck = false;
    bool decided = false;
};

class MatchPlay : public AiTest {
protected:
    static constexpr long kPOINT_FRAMES = 3000;
    static constexpr long kMAX_POINTS = 120;
    // Frames the judged point stands before the next, as the arcade loop
    // would show it.
    static constexpr long kJUDGE_FRAMES = 30;
    Outcome play(uint32_t seed, const Lineup& setup = {}) {
        Outcome out;
        tennis& t = *g_pTennis;
        game& g = *t.pGame_;
        players_ = setup.players;
        // The shared draws (voices, formations, cheers) start over as well.
        _sRandom::initRandMT(5489);
        start({.type = setup.type, .players = setup.players, .games = setup.games, .server = 0, .mode = setup.mode});
        if (!loaded_) loadMotions(players_);
        if (HasFatalFailure()) return out;
        for (long s = 0; s < players_; ++s) {
            pl(s).slPlayer = s == setup.person ? 0 : 4;
            // Where each served in the last match, as a new credit forgets it.
            pl(s).resetServe_pos_x();
            // Fresh brains: a brain keeps its last keys from match to match.
            pl(s).pAi.reset();
        }
        if (setup.person >= 0) pl(setup.person).cPort = 0;
        g.setting();
        g.init();
        for (long s = 0; s < players_; ++s) {
            if (s == setup.person) {
                pl(s).random.init_genrand(5489);
                pl(s).random2.init_genrand(5489);
                pl(s).reset_key();
                continue;
            }
            if (setup.ids[s] >= 0) ai_tactics::attach(&ai(s), ai(s).pTactics, setup.ids[s], setup.param);
            out.tactics[s] = ai(s).pTactics->slType;
            ai(s).random.init_genrand(seed + static_cast<uint32_t>(s));
            pl(s).random.init_genrand(5489);
            pl(s).random2.init_genrand(5489);
            // What the key scan carries over from an earlier match.
            pl(s).reset_key();
            // Serves below full power: a full-power serve doubles the
            // receiver's wait, and the built-in tuning serves every ball at
            // full power (an ace each point).
            ai(s).afCharaBase[11] = 0.6f;
        }
        events().clear();
        for (out.points = 0; out.points < kMAX_POINTS && !m().isMatch(); ++out.points) {
            g.restart(true);
            t.pPlayerManager_->setMove_ok();
            const long server = m().getServer();
            long served = -1;
            long judged = -1;
            long shots = ball0().slShot_num_;
            int32_t side = setup.person >= 0 ? ai((setup.person + 2) & 3).pTactics->slSideX : 0;
            long f = 0;
            for (; f < kPOINT_FRAMES; ++f) {
                if (setup.person >= 0) personPad(f);
                game_.frame();
                holdToss();
                g.exec();
                // A new flight is a shot of the ball's last hitter.
                if (ball0().slShot_num_ != shots && judged < 0) {
                    shots = ball0().slShot_num_;
                    const long s = static_cast<long>(ball0().ucHitter_) % players_;
                    const bool serve = served < 0 && s == server;
                    if (serve)
                        served = f;
                    else
                        ++out.returns[s];
                    std::ostringstream line;
                    line << "point " << out.points << " frame " << f << " slot " << s << (serve ? " serves" : " returns")
                         << " from " << pl(s).vPos.x << "," << pl(s).vPos.z << "\n";
                    out.log += line.str();
                }
                for (long s = 0; s < players_; ++s) {
                    if (pl(s).vMove_frame.x != 0.0f || pl(s).vMove_frame.z != 0.0f) ++out.runFrames[s];
                    if (!finite(pl(s).vPos)) out.nan = true;
                    if (s == setup.person) continue;
                    const player_ai& a = ai(s);
                    if (!finite(a.vMove) || !finite(a.vTarget) || !finite(a.key.vDir)) out.nan = true;
                }
                if (setup.person >= 0) {
                    const long mate = (setup.person + 2) & 3;
                    const ai_tactics& pt = *ai(mate).pTactics;
                    const player_ai& b = ai(mate);
                    // Once the point is over (or the ball judged out or given
                    // up) the brain runs no mode, so its defence is not asked.
                    const bool defending =
                        b.mode == player_ai::kMODE_DEFENCE && !b.bPointOver && !b.bBallOut && !b.bGiveUp;
                    if (defending) ++out.defence;
                    if (pt.slSideX != side) ++out.switches;
                    side = pt.slSideX;
                    // The partner looks at the person's half in the defence
                    // frames that are neither offensive nor frozen by its
                    // own swing.
                    if (defending && !b.isOffensive() && b.swingFreeze <= 0 &&
                        (pl(setup.person).vPos_old.x < 0.0f) == (pt.slSideX < 0) && pl(setup.person).vPos_old.x != 0.0f)
                        ++out.sameHalf;
                }
                if (judged < 0 && m().isStatus_judge()) judged = f;
                if (judged >= 0 && f - judged >= kJUDGE_FRAMES) break;
            }
            if (f >= kPOINT_FRAMES) {
                out.stuck = true;
                out.log += "point " + std::to_string(out.points) + " never ended, status " +
                           std::to_string(m().getStatus()) + "\n";
                break;
            }
            std::ostringstream line;
            line << "point " << out.points << " judged at " << f << ", points " << m().getPoints(0) << "-"
                 << m().getPoints(1) << "\n";
            out.log += line.str();
        }
        out.decided = m().isMatch();
        out.events = events();
        return out;
    }

    // The person: serves with push switch 1 while the point waits, and
    // walks the lever left and right across the centre line.
    void personPad(long f) {
        const bool press = m().getStatus() == match::kSTATUS_READY && f % 2 == 0;
        game_.control(press ? "press 1 push1" : "release 1 push1");
        const bool left = (f / 30) % 4 < 2;
        game_.control(left ? "press 1 left" : "release 1 left");
        game_.control(left ? "release 1 right" : "press 1 right");
    }

    void expectPlayedThrough(const Lineup& setup, uint32_t seed, const char* what) {
        SCOPED_TRACE(what);
        const Outcome first = play(seed, setup);
        EXPECT_FALSE(first.stuck) << first.log;
        EXPECT_FALSE(first.nan) << first.log;
        EXPECT_TRUE(first.decided) << first.log;
        for (long s = 0; s < setup.players; ++s)
            if (setup.ids[s] >= 0) {
                EXPECT_EQ(setup.ids[s], first.tactics[s]);
            }
        long returns = 0;
        for (long r : first.returns) returns += r;
        EXPECT_GT(returns, 0) << first.log;
        // The second run on a fresh root: what a match leaves in the
        // players and the root is not what this test compares.
        restartRoot();
        if (HasFatalFailure()) return;
        const Outcome second = play(seed, setup);
        EXPECT_EQ(first.log, second.log);
        EXPECT_EQ(first.events, second.events);
        last_ = first;
    }

    void restartRoot() {
        TearDown();
        loaded_ = false;
        SetUp();
    }

    long players_ = 2;
    Outcome last_;
};

TEST_F(MatchPlay, TwoBaseBrainsPlayASeededMatchToItsEndTheSameWayTwice) {
    const Outcome first = play(2024);
    EXPECT_FALSE(first.stuck) << first.log;
    EXPECT_FALSE(first.nan) << first.log;
    EXPECT_TRUE(first.decided) << first.log;
    EXPECT_GT(first.returns[0], 0) << first.log;
    EXPECT_GT(first.returns[1], 0) << first.log;
    // Both ran: the run search's motions carry them.
    EXPECT_GT(first.runFrames[0], 0);
    EXPECT_GT(first.runFrames[1], 0);
    const Outcome second = play(2024);
    EXPECT_EQ(first.log, second.log);
    EXPECT_EQ(first.events, second.events);
}

// Each singles tactics of the arcade run plays a whole seeded match against
// the base tactics and returns balls, the same way twice: two games, so that
// each side also receives.
class SinglesMatchPlay : public MatchPlay, public ::testing::WithParamInterface<long> {};

TEST_P(SinglesMatchPlay, PlaysASeededMatchAgainstTheBaseTacticsTheSameWayTwice) {
    const long id = GetParam();
    expectPlayedThrough({.ids = {id, -1, -1, -1}, .games = 2, .param = 3}, 78, ("singles " + std::to_string(id)).c_str());
    EXPECT_GT(last_.returns[0], 0) << last_.log;
}

INSTANTIATE_TEST_SUITE_P(Ids, SinglesMatchPlay, ::testing::Values(0L, 1L, 2L, 3L, 4L, 5L, 6L));

}  // namespace

namespace {

// Each doubles pair class plays a whole seeded match against its own kind,
// and the primer against the boss, one process a line-up (a doubles match is
// the longest of these runs).
struct DoublesLineup {
    long ids[4];
    uint32_t seed;
    const char* name;
};

void PrintTo(const DoublesLineup& c, std::ostream* os) { *os << c.name; }

class DoublesMatchPlay : public MatchPlay, public ::testing::WithParamInterface<DoublesLineup> {};

TEST_P(DoublesMatchPlay, PlaysItsMatchToTheEnd) {
    const DoublesLineup& c = GetParam();
    Lineup setup{.type = 3, .players = 4, .games = 2};
    for (int i = 0; i < 4; ++i) setup.ids[i] = c.ids[i];
    expectPlayedThrough(setup, c.seed, c.name);
}

INSTANTIATE_TEST_SUITE_P(Pairs, DoublesMatchPlay,
                         ::testing::Values(DoublesLineup{{7, 7, 7, 7}, 84, "pair 7"},
                                           DoublesLineup{{8, 8, 8, 8}, 85, "pair 8"},
                                           DoublesLineup{{9, 9, 9, 9}, 86, "pair 9"},
                                           DoublesLineup{{10, 10, 10, 10}, 87, "pair 10"},
                                           DoublesLineup{{7, 10, 7, 10}, 9, "primer against boss"}),
                         [](const ::testing::TestParamInfo<DoublesLineup>& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c != 0; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

TEST_F(MatchPlay, ThePartnerPlaysBesideAPersonOnScriptedSwitches) {
    const Lineup setup{.type = 3, .players = 4, .ids = {-1, 9, 14, 9}, .person = 0};
    expectPlayedThrough(setup, 31, "partner");
    EXPECT_EQ(14, last_.tactics[2]);
    // The partner keeps to the half the person leaves it: across the line
    // at the latest one frame after the person.
    EXPECT_GT(last_.switches, 0);
    EXPECT_GT(last_.defence, 0);
    EXPECT_LE(last_.sameHalf, last_.switches);
}

TEST_F(MatchPlay, TheChallengeOpponentsPlayTheirMissions) {
    // Level and mission rows that name each class. A challenge match never
    // ends on the score, so the match itself is played under the arcade's
    // rules with the class the mission gave.
    const struct {
        long level, mission, id;
    } missions[] = {{0, 0, 11}, {3, 1, 12}, {0, 7, 13}};
    for (const auto& c : missions) {
        start({.type = 0, .players = 2, .games = 1, .server = 0, .mode = 4});
        // The mission as the mission select sets it, while both slots are
        // people, so that no character changes.
        g_pTennis->pChMatch_->setMs(c.level, c.mission);
        pl(1).slPlayer = 4;
        pl(1).pAi.reset();
        g_pTennis->pGame_->setting();
        g_pTennis->pGame_->init();
        ASSERT_NE(nullptr, static_cast<player_ai*>(pl(1).pAi));
        ASSERT_EQ(c.id, ai(1).pTactics->slType) << "the mission's row";
        expectPlayedThrough({.type = 0, .players = 2, .ids = {c.id, c.id}}, 40 + static_cast<uint32_t>(c.id),
                            ("challenge " + std::to_string(c.id)).c_str());
    }
}

TEST_F(MatchPlay, TheLearningTacticsPlaysAgainstItself) {
    expectPlayedThrough({.type = 0, .players = 2, .ids = {15, 15}}, 15, "learn");
}

}  // namespace
