// Formations, the first server, the side bits and the tournament draw.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/core/Vs.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/challenge/ChMatch.h"
#include "src/scene/Random.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using testsupport::MatchRules;
using testsupport::MatchTest;

// Server, receiver and the position indices of slots 0 to 3.
struct Spot {
    long server;
    long receiver;
    // Indices into match::avPlayerPosition. A singles row fills only the first two; the rest stay
    // zero and must not be checked.
    long pos[4];
};

// Checks the point about to be played, so it has to run before point() moves the match on. The
// players argument bounds the loop to the slots on court, which keeps the unfilled entries of a
// singles row out of it.
void expectSpot(match& m, const Spot& s, long players, const std::string& where) {
    EXPECT_EQ(s.server, m.getServer()) << where;
    EXPECT_EQ(s.receiver, m.getReceiver()) << where;
    for (long slot = 0; slot < players; ++slot) {
        const _sSerial::_sVector3d p = m.getPlayerPosition(slot);
        const _sSerial::_sVector3d& want = match::avPlayerPosition[s.pos[slot]];
        // Exact float comparison holds because the expected value is the table entry itself, with
        // no arithmetic in between.
        EXPECT_TRUE(p.x == want.x && p.y == want.y && p.z == want.z) << where << " slot " << slot;
    }
}

TEST_F(MatchTest, PositionsByIndex) {
    struct P {
        long index;
        float x, z;
    };
    // Samples from both ends of the court. The sign of z tells the end, positive being the near
    // one: indices 0 and 1 share x = 10 and differ only in 124.85 against -124.85, so a flipped
    // sign or a shifted row shows up.
    const P cases[] = {{0, 10.0f, 124.85f},     {1, 10.0f, -124.85f},    {6, -31.15f, -128.85f},
                       {11, -27.425f, 124.85f}, {13, 27.425f, -44.0f},   {19, -41.15f, 128.85f},
                       {21, 27.425f, -64.0f},   {23, -27.425f, 64.0f}};
    for (const P& c : cases) {
        EXPECT_FLOAT_EQ(c.x, match::avPlayerPosition[c.index].x) << c.index;
        EXPECT_FLOAT_EQ(0.0f, match::avPlayerPosition[c.index].y) << c.index;
        EXPECT_FLOAT_EQ(c.z, match::avPlayerPosition[c.index].z) << c.index;
    }
}

// Plays five games to love, the winner alternating, and checks every point's row. The expected
// rows repeat after four games, so game 5 has to match game 1 again.
TEST_F(MatchTest, SinglesFormationGameByGame) {
    start({.type = 0, .games = 6});
    ASSERT_EQ(0, m().getFormation_index());
    // Per game: the rows of its deuce-court and advantage-court points.
    const Spot games[4][2] = {
        {{0, 1, {0, 6}}, {0, 1, {3, 5}}},
        {{1, 0, {6, 0}}, {1, 0, {5, 3}}},
        {{0, 1, {2, 4}}, {0, 1, {1, 7}}},
        {{1, 0, {4, 2}}, {1, 0, {7, 1}}},
    };
    for (int g = 0; g < 5; ++g) {
        for (int k = 0; k < 4; ++k) {
            // k % 2 picks the court: points 1 and 3 use the deuce row, points 2 and 4 the
            // advantage row. Game 2 (g = 1) starts with slot 1 serving from position 0 and slot 0
            // receiving at position 6.
            expectSpot(m(), games[g % 4][k % 2], 2, "game " + std::to_string(g + 1) + " point " + std::to_string(k + 1));
            point(g % 2);
        }
        // Four straight points end a game, so the total grows by one per pass. Slots 0 and 1 win
        // in turn, which leaves the score at 3-2 after the loop and the set still open.
        EXPECT_EQ(g + 1, m().getGames(0) + m().getGames(1));
    }
    // Slot 0 served game 1 from the near end and game 3 from the far end.
    EXPECT_GT(match::avPlayerPosition[games[0][0].pos[0]].z, 0.0f);
    // Ends change after games 1 and 3, so slot 0 is far in games 2 and 3 and near again in games 4
    // and 5.
    EXPECT_LT(match::avPlayerPosition[games[2][0].pos[0]].z, 0.0f);
}

TEST_F(MatchTest, SinglesTiebreakChangesServerAndEnds) {
    start({.type = 1, .games = 6, .deuce = 7, .tiebreak = 1, .server = 1, .master = 0, .challenger = 1});
    // The mask 0x70 covers the end-swap, server-swap and camera-reverse bits. With only the end
    // swap set, the server and position tables below are fixed.
    ASSERT_EQ(match::kSET_END_SWAP, m().getSetting() & 0x70);
    // Six games each in turn, so no side gets two games ahead before six all.
    play(std::string("ABABABABABAB"));
    ASSERT_TRUE(m().isTiebreak());
    // Six all is an even number of games: the bits stay and the tie-break
    // table continues the ends of the last game.
    EXPECT_EQ(6, m().getFormation_index());
    EXPECT_EQ(14, m().getFormation_position());
    // The first server serves one point, then the serve changes every two points: 1, then 0 0, 1
    // 1, 0 0 and so on.
    const long servers[13] = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    // Six points on one end, six on the other, then back, so point 13 is again played with slot 0
    // at the far end.
    const bool slot0Far[13] = {true, true, true, true, true, true, false, false, false, false, false, false, true};
    for (int n = 0; n < 13; ++n) {
        EXPECT_EQ(servers[n], m().getServer()) << "point " << n + 1;
        EXPECT_EQ(slot0Far[n], m().getPlayerPosition(0).z < 0.0f) << "point " << n + 1;
        // True before points 7 and 13 only (n = 6 and 12). Point 1 is excluded although 0 % 6 is
        // 0, since no end has been changed yet.
        EXPECT_EQ(n > 0 && n % 6 == 0, m().isTiebreak_changeend()) << "point " << n + 1;
        // Alternate winners keep the margin at one point or less. After 13 points the score is
        // 7-6, which is not enough to end the tie-break.
        point(n % 2);
    }
    EXPECT_TRUE(m().isTiebreak());
}

TEST_F(MatchTest, OddGamesToggleTheBitsBeforeTheTiebreakTable) {
    start({.type = 1, .games = 5, .deuce = 7, .tiebreak = 1, .server = 1, .master = 0, .challenger = 1});
    // The mask 0x30 leaves the camera bit out and compares only the end and server swaps.
    ASSERT_EQ(match::kSET_END_SWAP, m().getSetting() & 0x30);
    play("ABABABAB");
    // At four all the target reads 6 although 5 was set, so the next 'A' makes it 5-4 without
    // ending the set.
    EXPECT_EQ(6, m().getSetting_games());
    EXPECT_EQ(match::kSET_END_SWAP, m().getSetting() & 0x30);
    play("AB");
    ASSERT_TRUE(m().isTiebreak());
    // Five all is reached after an odd number of games each, and both bits turn together: the end
    // swap goes off as the server swap comes on. At six all, in the test above, they stay.
    EXPECT_EQ(match::kSET_SERVER_SWAP, m().getSetting() & 0x30);
    EXPECT_EQ(5, m().getFormation_index());
    EXPECT_EQ(1, m().getFormation_position());
    expectSpot(m(), {1, 0, {4, 2}}, 2, "first tie-break point");
}

TEST_F(MatchTest, DoublesGameAndTiebreak) {
    start({.type = 2, .players = 4, .games = 6, .master = 0});
    ASSERT_EQ(8, m().getFormation_index());
    // In game 1 slot 0 serves to slots 1 and 3 in turn, and in game 2 slot 1 serves to slots 0 and
    // 2. Game 2 uses the positions of game 1 with each slot's place taken by its opposite number:
    // 8 18 15 21 becomes 18 8 21 15.
    const Spot game[4] = {{0, 1, {8, 18, 15, 21}}, {0, 3, {11, 22, 12, 17}}, {1, 0, {18, 8, 21, 15}},
                          {1, 2, {22, 11, 17, 12}}};
    for (int k = 0; k < 4; ++k) {
        expectSpot(m(), game[k % 2], 4, "game 1 point " + std::to_string(k + 1));
        point(0);
    }
    for (int k = 0; k < 4; ++k) {
        expectSpot(m(), game[2 + k % 2], 4, "game 2 point " + std::to_string(k + 1));
        point(1);
    }

    // A tie-break setting of 2 opens the set in the tie-break, so no games have to be played
    // first.
    start({.type = 3, .players = 4, .games = 6, .tiebreak = 2, .server = 1, .master = 0, .challenger = 1});
    ASSERT_TRUE(m().isTiebreak());
    ASSERT_EQ(14, m().getFormation_index());
    // The serve goes round all four players: slot 1 for one point, slot 0 for two, then slot 3,
    // the other server of slot 1's side.
    const Spot tiebreak[4] = {{1, 0, {18, 8, 21, 15}}, {0, 3, {9, 20, 14, 19}}, {0, 1, {10, 16, 13, 23}},
                              {3, 2, {22, 12, 17, 11}}};
    for (int k = 0; k < 4; ++k) {
        expectSpot(m(), tiebreak[k], 4, "tie-break point " + std::to_string(k + 1));
        point(k % 2);
    }
}

TEST_F(MatchTest, RandomFirstServerInVersusIsKeptUntilReset) {
    const MatchRules rules{.type = 1, .games = 6, .master = 0, .challenger = 1};
    start(rules);
    const long first = m().getFirst_server();
    const bool overside = m().isOverside_serve();
    // In versus the serve falls to the challenger in slot 1; the overside flag moves it to slot 0.
    // Which of the two was drawn does not matter here, only that both getters agree.
    EXPECT_EQ(overside ? 0 : 1, first);
    // Reseeding before each init would expose a new draw: the loop below shows that these same
    // seeds give both servers once the choice is reset.
    for (unsigned long seed = 1; seed <= 16; ++seed) {
        _sRandom::initRandMT(seed);
        m().init();
        EXPECT_EQ(first, m().getFirst_server()) << seed;
        EXPECT_EQ(overside, m().isOverside_serve()) << seed;
    }
    std::set<long> after;
    for (unsigned long seed = 1; seed <= 16; ++seed) {
        _sRandom::initRandMT(seed);
        m().resetFirstServer();
        m().init();
        after.insert(m().getFirst_server());
    }
    EXPECT_EQ((std::set<long>{0, 1}), after);
}

struct FirstServerCase {
    const char* name;
    MatchRules rules;
    // 1 picks a challenge mission whose first server is the opponent; the value only matters in
    // top loop mode 4.
    long serveFlag;
    // -1 when there is no master and so no first server.
    long first;
    bool overside;
    // Expected side bits under 0x70: 0x10 swaps the ends, 0x20 the server and 0x40 reverses the
    // camera. A camera reversal turns the other two as well, so stage 3 makes 0x10 into 0x10 ^
    // 0x70 = 0x60.
    uint32_t bits;
    long round;
};

TEST_F(MatchTest, FirstServerAndSideBits) {
    const FirstServerCase cases[] = {
        {"arcade: the master, ends swapped", {.type = 0, .master = 0}, 0, 0, false, 0x10, 0},
        {"arcade on stage 3: the camera reverses and both bits turn",
         {.type = 0, .master = 0, .stage = 3},
         0,
         0,
         false,
         0x60,
         0},
        {"no master on stage 1: nothing", {.type = 0, .stage = 1}, 0, -1, false, 0x00, 0},
        {"versus, server setting: the challenger", {.type = 1, .server = 1, .master = 0, .challenger = 1}, 0, 1, false,
         0x10, 0},
        {"doubles with the master on slot 2", {.type = 2, .players = 4, .master = 1}, 0, 1, false, 0x20, 0},
        {"doubles round 1 turns the server bit", {.type = 2, .players = 4, .master = 1}, 0, 1, false, 0x00, 1},
        {"doubles round 4 turns the server bit", {.type = 2, .players = 4, .master = 1}, 0, 1, false, 0x00, 4},
        {"challenge, opponent serves", {.type = 0, .master = 0, .mode = 4}, 1, 1, true, 0x30, 0},
        {"challenge, master serves", {.type = 0, .master = 0, .mode = 4}, 0, 0, false, 0x10, 0},
    };
    for (const FirstServerCase& c : cases) {
        // A mission whose first server is the opponent's side, or one whose
        // is the game master's.
        g_pTennis->pChMatch_->setMs(c.serveFlag == 1 ? 3 : 0, 0);
        // The round and the reset come before start(), because its match::init works out the
        // server and the bits. The reset also keeps one case's first server from lasting into the
        // next.
        m().setRound(c.round);
        m().resetFirstServer();
        start(c.rules);
        EXPECT_EQ(c.first, m().getFirst_server()) << c.name;
        EXPECT_EQ(c.overside, m().isOverside_serve()) << c.name;
        // In challenge play the value may arrive turned by the camera: an expected 0x30 then reads
        // 0x40, and 0x40 ^ 0x70 gives 0x30 back. Undoing it lets one expected value serve both
        // outcomes.
        uint32_t bits = m().getSetting() & 0x70;
        // Challenge play reverses the camera on a random bit.
        if (c.rules.mode == 4 && (bits & 0x40)) bits ^= 0x70;
        EXPECT_EQ(c.bits, bits) << c.name;
    }
}

TEST_F(MatchTest, AttractPlayClearsTheSideBits) {
    for (unsigned long seed = 1; seed <= 8; ++seed) {
        _sRandom::initRandMT(seed);
        start({.type = 1, .master = 0, .challenger = 1, .mode = 1});
        const uint32_t bits = m().getSetting() & 0x70;
        // With the side bits cleared, only the camera reversal can act, and it turns all three at
        // once. The result is therefore 0 or 0x70, never a mixture.
        EXPECT_TRUE(bits == 0 || bits == 0x70) << bits;
    }
}

TEST_F(MatchTest, SinglesTournamentDraw) {
    for (unsigned long seed = 1; seed <= 20; ++seed) {
        _sRandom::initRandMT(seed);
        start({.type = 0, .master = 0});
        // Set before the draw, which leaves the player's own character out. Seeds 1 to 20 take
        // seed % 12 through all twelve characters.
        pl(0).slChara = static_cast<long>(seed % 12);
        m().setTournament(0);
        std::set<long> seen;
        for (long r = 0; r < 6; ++r) {
            const long c = m().getTournament_list(0, r);
            // Singles has one opponent a round, so both opponent lists hold the same character.
            EXPECT_EQ(c, m().getTournament_list(1, r));
            EXPECT_NE(pl(0).slChara, c);
            EXPECT_TRUE(c >= 0 && c <= 11) << c;
            seen.insert(c);
        }
        EXPECT_EQ(6u, seen.size());
        EXPECT_EQ(13, m().getTournament_list(0, 6));
        EXPECT_EQ(13, m().getTournament_list(1, 6));
        // List 2 holds the stages. Only the first one is drawn, from 0 to 2; the rest follow a
        // fixed order.
        const long stage0 = m().getTournament_list(2, 0);
        EXPECT_TRUE(stage0 >= 0 && stage0 <= 2);
        const long stages[] = {3, 4, 5, 6, 7, 7};
        for (long r = 1; r < 7; ++r) EXPECT_EQ(stages[r - 1], m().getTournament_list(2, r));
    }
}

TEST_F(MatchTest, DoublesTournamentDrawAndThreeComputerPlayers) {
    // Kept as vectors because the order counts: 0, 3, 4 is a valid opening and 3, 0, 4 is not.
    const std::set<std::vector<long>> triples = {{0, 3, 4}, {2, 4, 6}, {1, 6, 5}};
    for (unsigned long seed = 1; seed <= 20; ++seed) {
        _sRandom::initRandMT(seed);
        start({.type = 2, .players = 4, .master = 0});
        pl(0).slChara = 3;
        pl(2).slChara = 9;
        m().setTournament(0);
        std::set<long> seen;
        for (long r = 0; r < 4; ++r)
            for (long list = 0; list < 2; ++list) {
                const long c = m().getTournament_list(list, r);
                EXPECT_TRUE(c != 3 && c != 9 && c >= 0 && c <= 11) << c;
                seen.insert(c);
            }
        // Four rounds of two opponents, none met twice and neither of the pair's own characters
        // among them: eight of the ten that remain.
        EXPECT_EQ(8u, seen.size());
        EXPECT_EQ(13, m().getTournament_list(0, 4));
        EXPECT_EQ(14, m().getTournament_list(1, 4));
        EXPECT_EQ(1u, triples.count({m().getTournament_list(2, 0), m().getTournament_list(2, 1),
                                     m().getTournament_list(2, 2)}));
        EXPECT_EQ(7, m().getTournament_list(2, 3));
        EXPECT_EQ(7, m().getTournament_list(2, 4));
    }
    // Slot 0 human, slots 1 to 3 computer: the first takes the first list,
    // the second and third the second list.
    for (long s = 1; s < 4; ++s) pl(s).slPlayer = 4;
    // Marked by hand so that the check at the end can tell cleared from never set.
    pl(3).abServe_pos_set[0] = pl(3).abServe_pos_set[1] = 1;
    for (long round = 0; round < 5; ++round) {
        m().setRound(round);
        m().setMatching();
        EXPECT_EQ(m().getTournament_list(0, round), pl(1).slChara) << round;
        EXPECT_EQ(m().getTournament_list(1, round), pl(2).slChara) << round;
        EXPECT_EQ(m().getTournament_list(1, round), pl(3).slChara) << round;
        EXPECT_EQ(m().getTournament_list(2, round), g_pTennis->pField_->stage) << round;
    }
    EXPECT_EQ(3, pl(0).slChara);
    // Each matching set the roster copy up for the new character.
    for (long s = 1; s < 4; ++s) {
        EXPECT_STREQ(player::aPlayerData[pl(s).slChara].name, pl(s).pPlayerData->name) << s;
        // The play style counts from 1. Round 4 came last, so slot 1 holds character 13 with style
        // 14, and slots 2 and 3 hold 14 with style 15.
        EXPECT_EQ(pl(s).slChara + 1, pl(s).card_data.scPlaystyle) << s;
    }
    // Each matching clears the stored serve positions.
    EXPECT_EQ(0, pl(3).abServe_pos_set[0] + pl(3).abServe_pos_set[1]);
}

struct NextRoundCase {
    long from;
    bool taken;
    bool continued;
    bool deuce;
    // Total points the player has lost. The boundary lies between 5, which still brings opponent
    // 14, and 6, which does not.
    long takenPoints;
    long to;
    long finalOpponent;
};

TEST_F(MatchTest, NextRoundAndTheBossRule) {
    const NextRoundCase cases[] = {
        {0, false, false, false, 0, 1, 13},  {3, false, false, false, 0, 4, 13},
        {4, false, false, false, 5, 6, 14},  {4, false, false, false, 6, 6, 13},
        {4, false, false, true, 0, 6, 13},   {4, true, false, false, 0, 6, 13},
        {4, false, true, false, 0, 6, 13},   {6, false, false, false, 0, 6, 13},
    };
    for (const NextRoundCase& c : cases) {
        start({.type = 0, .master = 0});
        pl(0).slChara = 2;
        pl(1).slPlayer = 4;
        // A new draw for each case puts 13 back in round 6, so the 14 from the third case does not
        // carry over.
        m().setTournament(0);
        pl(0).score.bTaken_game = c.taken ? 1 : 0;
        pl(0).bContinued = c.continued ? 1 : 0;
        pl(0).score.bDeuce = c.deuce ? 1 : 0;
        pl(0).score.slTaken_point_total = static_cast<int32_t>(c.takenPoints);
        m().setRound(c.from);
        m().setNext_round();
        EXPECT_EQ(c.to, m().getRound()) << c.from << " " << c.takenPoints;
        EXPECT_EQ(c.finalOpponent, m().getTournament_list(0, 6)) << c.from << " " << c.takenPoints;
        // Slot 1 must already have the new round's opponent. In the 14 case this also shows that
        // the list is changed before the matching reads it.
        EXPECT_EQ(m().getTournament_list(0, c.to), pl(1).slChara);
    }
}

TEST_F(MatchTest, ChallengeOpponentGroups) {
    struct C {
        int32_t group;
        long own;
        std::set<long> allowed;
    };
    // Each row is a group, the player's own character and the opponents that may come out. Groups
    // 7 and -1 lie outside the table and give character 0.
    const C cases[] = {{5, 13, {0}},   {6, 14, {0}},     {0, 0, {5}},      {3, 3, {6, 10}},
                       {4, 7, {11, 2}}, {7, 1, {0}},     {-1, 1, {0}},     {2, 1, {4, 9}}};
    for (const C& c : cases) {
        start({.type = 0, .master = 0, .mode = 4});
        pl(0).slChara = c.own;
        pl(1).slPlayer = 4;
        // Not a character, so a matching that left slot 1 alone would fail the check.
        pl(1).slChara = 99;
        int32_t mission[16] = {};
        // Entry 9 of the mission is the stage and entry 10 the opponent group.
        mission[9] = 6;
        mission[10] = c.group;
        m().setChallenge_matching(mission);
        EXPECT_EQ(1u, c.allowed.count(pl(1).slChara)) << c.group << " got " << pl(1).slChara;
        EXPECT_EQ(6, g_pTennis->pField_->stage);
        EXPECT_EQ(c.own, pl(0).slChara);
    }
}

TEST_F(MatchTest, VersusStageComesFromTheMatchGenerator) {
    start({.type = 1, .master = 0, .challenger = 1});
    std::set<long> stages;
    // No stage has this number, so the first draw passes the check against an immediate repeat.
    long last = -1;
    for (int i = 0; i < 50; ++i) {
        m().setVs_stage();
        const long s = m().getVs_stage();
        EXPECT_TRUE(s >= 0 && s <= 6);
        EXPECT_NE(last, s);
        last = s;
        stages.insert(s);
    }
    EXPECT_EQ(7u, stages.size());
    m().setVs_matching();
    // The matching uses the stage drawn last and does not draw again.
    EXPECT_EQ(last, g_pTennis->pField_->stage);
}

TEST_F(MatchTest, FinalRoundAndKingLevel) {
    start({.type = 0, .master = 0});
    m().setRound(6);
    EXPECT_TRUE(m().isFinal_round());
    m().setRound(4);
    pl(0).score.bTaken_game = 1;
    EXPECT_FALSE(m().isFinal_round());
    // Six straight games win the set 6-0. The round is still 4, which was not final a moment ago
    // and is now.
    play("AAAAAA");
    EXPECT_TRUE(m().isFinal_round());

    // With both card settings at -1 the level comes from the backup. From 0 on it comes from the
    // player's card, and reads 0 until the card's flag is set.
    settings().setCard_rw_1p_use(-1);
    settings().setCard_rw_2p_use(-1);
    EXPECT_EQ(static_cast<long>(settings().getKing_level()), m().getKing_level());
    settings().setCard_rw_1p_use(0);
    pl(0).card_data.ulKing_num = 250;
    EXPECT_EQ(0, m().getKing_level());
    pl(0).card_data.ulCard_flag = 1;
    // The card's 250 is capped at 99.
    EXPECT_EQ(99, m().getKing_level());
    start({.type = 2, .players = 4, .master = 0});
    pl(2).card_data.ulCard_flag = 1;
    pl(0).card_data.ulKing_num = 12;
    pl(2).card_data.ulKing_num = 40;
    // In doubles the master's side is slots 0 and 2, and the higher of their two numbers counts:
    // 40 over 12.
    EXPECT_EQ(40, m().getKing_level());
}

TEST_F(MatchTest, OutsideRoundsAndGroupsStayInTheirTables) {
    start({.type = 2, .players = 4, .master = 0});
    for (long s = 1; s < 4; ++s) pl(s).slPlayer = 4;
    m().setTournament(0);
    // Rounds are held to the list's range when read: 1000 acts as round 6 and -5 as round 0.
    m().setRound(1000);
    m().setMatching();
    EXPECT_EQ(m().getTournament_list(0, 6), pl(1).slChara);
    m().setRound(-5);
    m().setMatching();
    EXPECT_EQ(m().getTournament_list(0, 0), pl(1).slChara);
}

TEST_F(MatchTest, ATableSwitchedOutsideTheReadyStatusStaysInItsList) {
    // A singles tie-break walked past the end of the four-game list, then
    // switched back to the game table in the middle of a point.
    start({.type = 1, .games = 6, .deuce = 7, .tiebreak = 2, .server = 1, .master = 0, .challenger = 1});
    ASSERT_EQ(6, m().getFormation_index());
    ASSERT_EQ(14, m().getFormation_position());
    m().ready();
    m().serve();
    // A serve that lands in takes the point to the rally, past the ready status.
    m().checkBallEvent(match::kBALL_SERVE_IN | match::kBALL_BOUND);
    ASSERT_EQ(match::kSTATUS_RALLY, m().getStatus());
    m().initSet();
    m().setFormation();
    EXPECT_EQ(2, m().getFormation_index());
    EXPECT_EQ(14, m().getFormation_position());
    // The switch to table 2 keeps position 14, which is past the end of that list. The row falls
    // back to 0, and the server and receiver below are those of row 0.
    EXPECT_EQ(0, m().getFormation_row());
    EXPECT_EQ(1, m().getServer());
    EXPECT_EQ(0, m().getReceiver());
}

}  // namespace
