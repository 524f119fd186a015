// The arcade score record: the stage arithmetic as one table of cases, the
// resets, the adders shared by doubles partners and the manager's per-game
// marks on the headless root.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/player/PlayerScore.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using playerscore::StageFacts;
using testsupport::MatchTest;

// One row of the stage table: the inputs of stageScore with the score and grade expected. The
// grade is worked out from the score the call returned, so a wrong score can fail both checks.
struct StageCase {
    const char* name;
    StageFacts facts;
    float power;
    float angle;
    int32_t score;
    int32_t grade;
};

// The default 6000 frames are 100 s at 60 a second, 33 whole seconds for each of 3 games. With
// power 30 and angle 12, 30 × 10000 / 100 × 100 = 300000 and the angle's 120000 make the 420000 of
// a loss. A win adds 100000 and (35 - 33) × 10000, which gives 540000.
StageFacts stage0(bool won, uint32_t frames = 6000) {
    StageFacts f;
    f.type = 0;
    f.round = 0;
    f.difficulty = 0;
    f.gamesOrg = f.games = 3;
    f.frames = frames;
    f.won = won;
    return f;
}

// A won last-round stage, 2 games to 1: round 6 in type 0 and round 4 in the other types. No
// frames are set, as the boss rows don't test the time.
StageFacts boss(long type, bool king) {
    StageFacts f;
    f.type = type;
    f.round = type == 0 ? 6 : 4;
    f.won = true;
    f.ownGames = 2;
    f.rivalGames = 1;
    f.rivalIsKing = king;
    return f;
}

TEST(PlayerScoreStage, EdgeCases) {
    StageFacts slow = stage0(true, 60 * 3 * 200);  // 200 s a game against 35
    StageFacts fast = stage0(true, 60 * 3 * 34);   // 34 s a game: bonus 1 × 10000
    StageFacts single = stage0(true);
    single.gamesOrg = 1;
    // Zero frames count as 166.67 s, or 55 whole seconds a game. That bonus, (35 - 55) × 5000,
    // cancels the 100000 of the win, so only the 6000 from power 1 is left.
    StageFacts noTime = stage0(true, 0);
    StageFacts versus = stage0(true);
    versus.type = 1;
    StageFacts hard = stage0(true);
    hard.round = 2;
    hard.difficulty = 9;  // out of range: the hardest row
    StageFacts farRound = boss(0, false);
    farRound.round = 40;
    StageFacts lostBoss = boss(0, true);
    lostBoss.won = false;
    // Large enough to pass the 32-bit range: the sum has to stop at INT32_MAX, where a wrapped one
    // could come out negative.
    StageFacts huge = boss(0, false);
    huge.kingLevel = 100000;
    huge.ownGames = 100000;
    huge.rivalGames = 0;
    const StageCase cases[] = {
        {"stage-0 win", stage0(true), 30.0f, 12.0f, 540000, 5},
        {"stage-0 loss", stage0(false), 30.0f, 12.0f, 420000, 3},
        // (35 - 200) × 5000 is far below −10 × base: the bonus stops there.
        {"slow win", slow, 0.0f, 0.0f, 0, 0},
        {"fast win", fast, 0.0f, 0.0f, 10000 + 100000, 0},
        {"one-game setting", single, 30.0f, 12.0f, 420000, 3},
        // No frames of play count as the base's (166 s, a slow win), never a
        // division by zero: trunc(10000 / 166.67) × 100.
        {"no time", noTime, 1.0f, 0.0f, 6000, 0},
        {"versus", versus, 30.0f, 12.0f, 0, 0},
        // Stage 2, difficulty row 3 (70 s), per = 33: 37 × 30000 + 300000.
        {"difficulty limited", hard, 0.0f, 0.0f, 37 * 30000 + 300000, 5},
        {"boss", boss(0, false), 0.0f, 0.0f, 1040000, 2},
        {"boss character 14", boss(0, true), 0.0f, 0.0f, 1540000, 2},
        {"boss lost to 14", lostBoss, 0.0f, 0.0f, 1500000, 2},
        {"doubles boss, 14 adds nothing", boss(2, true), 0.0f, 0.0f, 1040000, 2},
        {"round past the tables", farRound, 0.0f, 0.0f, 1040000, 2},
        {"saturated", huge, 0.0f, 0.0f, INT32_MAX, 5},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t s = playerscore::stageScore(c.power, c.angle, c.facts);
        EXPECT_EQ(c.score, s);
        // The index goes straight into aulScore_rank, so stageIndex has to limit the round itself;
        // round 40 is expected to grade like round 6.
        const long index = playerscore::stageIndex(c.facts.type, c.facts.round);
        EXPECT_EQ(c.grade, playerscore::grade(s, playerscore::aulScore_rank[index]));
    }
}

// A slow win's bonus at half rate, and never below −10 × base.
TEST(PlayerScoreStage, SlowWinBonusHasAFloor) {
    for (uint32_t perGame = 30; perGame < 400; perGame += 7) {
        const int32_t s = playerscore::stageScore(0.0f, 0.0f, stage0(true, 60 * 3 * perGame));
        EXPECT_GE(s, 0) << perGame;
        // Up to 55 s the bonus falls by 5000 a second: 37 s leaves 90000 and 51 s leaves 20000. At
        // 55 s it reaches the floor of -100000, which just cancels the win, so slower games stay
        // at 0.
        if (perGame >= 35 && perGame <= 55) {
            EXPECT_EQ(100000 - static_cast<int32_t>(perGame - 35) * 5000, s) << perGame;
        }
    }
}

class PlayerScoreTest : public MatchTest {
protected:
    playerManager& pm() { return *g_pTennis->pPlayerManager_; }
    void setUpMatch(long type, long players) {
        start({.type = type, .players = players, .master = 0});
        pm().setting();
        pm().init();
    }
};

TEST_F(PlayerScoreTest, ResetsAndTheNextMatchRestoresTheStage) {
    const player fresh;
    EXPECT_EQ(100, fresh.score.slTournament_rank);
    EXPECT_EQ(1, fresh.score.bSmash_all);
    EXPECT_EQ(1, fresh.score_stage.bMax_serve_all);
    setUpMatch(0, 2);
    player& p = pl(0);
    // The 77 is written only to score_stage, so finding it in score after init proves the copy.
    // The power and the error are written only to score and have to be gone.
    p.score_stage.slTotal = 77;
    p.score.fPower = 5.0f;
    p.score.slError = 3;
    p.bRound_cleared = 1;
    p.init(0);
    EXPECT_EQ(77, p.score.slTotal);
    EXPECT_EQ(0.0f, p.score.fPower);
    EXPECT_EQ(0, p.score.slError);
    EXPECT_FALSE(p.isRound_cleared());
}

TEST_F(PlayerScoreTest, DoublesPartnersShareOneRecord) {
    setUpMatch(2, 4);
    pl(0).addScore_error();
    pl(2).addScore_smash_point();
    pl(0).addScore_serve();
    pl(2).addScore_max_serve();
    pl(0).addScore_taken_points();
    for (const long slot : {0L, 2L}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(1, pl(slot).score.slError);
        EXPECT_EQ(1, pl(slot).score.slSmash_point);
        EXPECT_EQ(1, pl(slot).score.slServe);
        EXPECT_EQ(1, pl(slot).score.slMax_serve);
        EXPECT_EQ(1, pl(slot).score.slTaken_point);
    }
    // Comparing all the bytes also covers the fields the loop above doesn't name.
    EXPECT_EQ(0, std::memcmp(&pl(0).score, &pl(2).score, sizeof(tnsScoreData)));
    EXPECT_EQ(0, pl(1).score.slError + pl(3).score.slSmash_point);
}

TEST_F(PlayerScoreTest, SinglesKeepsRecordsApart) {
    setUpMatch(0, 2);
    pl(0).addScore_error();
    EXPECT_EQ(1, pl(0).score.slError);
    EXPECT_EQ(0, pl(1).score.slError);
}

TEST_F(PlayerScoreTest, GameMarks) {
    setUpMatch(0, 2);
    const long server = m().getServer();
    pl(server).addScore_max_serve();
    pl(0).addScore_smash_point();
    pm().calcScore_smash();
    pm().calcScore_max_serve();
    EXPECT_EQ(1, pl(0).score.bSmash_all);
    EXPECT_EQ(0, pl(1).score.bSmash_all);
    EXPECT_EQ(1, pl(server).score.bMax_serve_all);
    EXPECT_EQ(1, pl(server ^ 1).score.bMax_serve_all);  // did not serve
    // No max serve was added since the last call, so the server now loses the mark: one from an
    // earlier game doesn't carry over.
    pm().calcScore_max_serve();
    EXPECT_EQ(0, pl(server).score.bMax_serve_all);
    pm().setScore_deuce();
    // The + 0 yields a plain value, so EXPECT_EQ doesn't bind a reference to the member itself.
    EXPECT_EQ(1, pl(0).score.bDeuce + 0);
    EXPECT_EQ(1, pl(1).score.bDeuce + 0);
}

// A won first round on the headless match: score, grades, the games by
// round, the stage kept for the next match and the round cleared.
TEST_F(PlayerScoreTest, FirstRoundWonThroughTheMatch) {
    start({.type = 0, .players = 2, .games = 3, .master = 0});
    pm().setting();
    pm().init();
    pl(0).slPlayer = 0;
    pl(1).slPlayer = 4;
    m().setRound(0);
    play("ABAA");
    ASSERT_TRUE(m().isWinner(0));
    // The time per game comes from this setting and not from the 4 games played. 6000 frames over
    // 3 games are 33 s, which gives the 540000 below; over 4 they would be 25 s and score more.
    ASSERT_EQ(3, m().getSetting_games());
    while (m().getGame_time() < 6000) m().addGame_time();
    ASSERT_EQ(6000u, m().getGame_time());
    pl(0).score.fPower = 30.0f;
    pl(0).score.fAngle = 12.0f;
    pm().calcScore();
    const tnsScoreData& d = pl(0).score;
    EXPECT_EQ(540000, d.slScore);
    EXPECT_EQ(5, d.slRank);
    // After one round the total equals the stage score, yet it grades 0 where the stage grades 5:
    // the two are held against different limits.
    EXPECT_EQ(540000, d.slTotal);
    EXPECT_EQ(0, d.slTotal_rank);
    EXPECT_EQ(3, d.aaucGames[0][0]);
    EXPECT_EQ(1, d.aaucGames[1][0]);
    EXPECT_EQ(1, d.bTaken_game);
    EXPECT_EQ(4, d.slTaken_point_total);
    EXPECT_TRUE(pl(0).isRound_cleared());
    // The whole scored record is kept in score_stage, from where init brings it back for the next
    // match.
    EXPECT_EQ(0, std::memcmp(&pl(0).score, &pl(0).score_stage, sizeof(tnsScoreData)));
    EXPECT_EQ(0, pl(1).score.slScore);  // the computer is not scored
}

TEST_F(PlayerScoreTest, VersusScoresNothing) {
    setUpMatch(1, 2);
    pl(0).slPlayer = 0;
    // The same power and angle are worth 420000 in a lost type 0 stage, so the zeros come from the
    // match type.
    pl(0).score.fPower = 30.0f;
    pl(0).score.fAngle = 12.0f;
    pm().calcScore();
    EXPECT_EQ(0, pl(0).score.slScore);
    EXPECT_EQ(0, pl(0).score.slRank);
}

TEST_F(PlayerScoreTest, ContinueAndArcadeMode) {
    setUpMatch(0, 2);
    // Round 4 is before the boss and round 3 isn't. The reset in between is needed so that the
    // second answer doesn't rest on the first continue.
    m().setRound(4);
    pl(0).setContinued();
    EXPECT_TRUE(pl(0).isContinued_pre_boss());
    pl(0).resetContinued();
    m().setRound(3);
    pl(0).setContinued();
    EXPECT_TRUE(pl(0).isContinued());
    EXPECT_FALSE(pl(0).isContinued_pre_boss());
    // Back to undecided, the state in which choosing a mode also restarts the rounds: 3 becomes 0.
    pl(0).resetAc_mode();
    pl(0).setAc_mode(0);
    EXPECT_EQ(0, m().getRound());
    m().setRound(2);
    pl(0).setAc_mode(1);  // decided: only the mode changes
    EXPECT_EQ(1, pl(0).getAc_mode());
    EXPECT_EQ(2, m().getRound());
}

}  // namespace
