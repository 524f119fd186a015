// The card's statistics and world ranking on the headless root: play time
// and distance, the points by the last swing and the aces through the
// match, the cabinets a card was played on, challenge records, the start
// charge and its refund, the points of each kind of match and the rank that
// points buy after days of absence.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/data/Card.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/challenge/ChMatch.h"
#include "src/system/ArcadeManager.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using testsupport::MatchTest;

// Starts a type 0 match with cards for each test. Tests that need another kind of match call start
// again and then freshCards, so that the counters begin from a known state.
class PlayerStatsTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        start({.type = 0, .master = 0, .cards = true});
    }
    playerManager& pm() { return *g_pTennis->pPlayerManager_; }
    // Every slot's record fresh, with a card in use, and its rival and
    // partner set as the match set-up does.
    void freshCards() {
        for (long s = 0; s < 4; ++s) {
            pl(s).set_plno(s);
            player::reset_card_data(pl(s).card_data);
            // Set after the reset so that it is in place when the test runs; without a card in use
            // the counters stand still.
            pl(s).card_data.ulCard_flag |= player::kCARD_USE;
        }
    }
    // Reads a counter by its number. Named fields such as ulKing_num share this storage: number 33
    // is the same value.
    uint32_t count(long slot, long n) { return pl(slot).card_data.aulCount[n]; }
};

TEST_F(PlayerStatsTest, PlayTimeCountsEverySixtiethFrame) {
    freshCards();
    player& p = pl(0);
    for (int i = 0; i < 59; ++i) p.addPlay_time();
    EXPECT_EQ(0u, count(0, 1));
    EXPECT_EQ(59, p.card_data.usPlay_frame);
    p.addPlay_time();
    EXPECT_EQ(1u, count(0, 1));
    EXPECT_EQ(0, p.card_data.usPlay_frame);
    EXPECT_EQ(1, p.getPlay_time());
}

TEST_F(PlayerStatsTest, DistanceCountsWholeHundredsOfTenths) {
    freshCards();
    player& p = pl(0);
    p.vPos_old = {10.0f, 0.0f, 0.0f};
    // A step of 3.55 is 35 whole tenths, the half being dropped. Neither position is moved by the
    // update, so each call adds the same 35: 70 after two, then 105, which gives one count and
    // leaves 5.
    p.vPos = {10.0f, 0.0f, 3.55f};
    p.addCard_update();
    p.addCard_update();
    EXPECT_EQ(70u, p.card_data.ulDist_rest);
    EXPECT_EQ(0u, count(0, 16));
    p.addCard_update();
    EXPECT_EQ(1u, count(0, 16));
    EXPECT_EQ(5u, p.card_data.ulDist_rest);
    // Exactly a hundred waits for more.
    p.card_data.ulDist_rest = 65;
    // 65 + 35 is exactly 100. The carry needs more than a hundred, so the counter stays at 1 and
    // the rest keeps the 100.
    p.addCard_update();
    EXPECT_EQ(100u, p.card_data.ulDist_rest);
    EXPECT_EQ(1u, count(0, 16));
    // Without a card nothing runs up.
    p.resetUse_card();
    p.addCard_update();
    EXPECT_EQ(100u, p.card_data.ulDist_rest);
}

TEST_F(PlayerStatsTest, AcesThroughTheMatchAndAReturnedServeByItsSwing) {
    freshCards();
    const long server = m().getServer();
    // A fault, then an ace on the second serve.
    m().ready();
    m().serve();
    m().checkBallEvent(match::kBALL_FAULT);
    // Counter 9 takes aces on either serve and counter 10 only those on the second, so this one
    // raises both and the next one only counter 9.
    point(server);
    EXPECT_EQ(1u, count(server, 9));
    EXPECT_EQ(1u, count(server, 10));
    // An ace on the first serve.
    point(server);
    EXPECT_EQ(2u, count(server, 9));
    EXPECT_EQ(1u, count(server, 10));
    // The server swung in the point: it counts by the swing.
    m().ready();
    m().serve();
    // A swing in the rally is what tells this point from an ace. The flag 0x100000 then sends it
    // to counter 11, and counter 9 stays at 2.
    pl(server).slRally_count = 1;
    pl(server).ulSwing_flag_last = 0x100000;
    ball0().ucHitter_ = static_cast<uint8_t>(server);
    m().checkBallEvent(match::kBALL_SECOND_BOUND);
    EXPECT_EQ(2u, count(server, 9));
    EXPECT_EQ(1u, count(server, 11));
}

TEST_F(PlayerStatsTest, PointsByTheLastSwing) {
    const struct {
        uint32_t flagLast;
        uint32_t swingFlag;
        long counter;  // -1: none
    } cases[] = {
        {0x40, 0x1000000, 13},   // a lob even when the record is a smash
        {0x0, 0x1000000, 14},    {0x400, 0x100000, 15}, {0x0, 0x80000, 11}, {0x0, 0x2000000, 11},
        {0x0, 0x100000, 11},     {0x0, 0x400000, 12},   {0x0, 0x800000, 12}, {0x0, 0x0, -1},
    };
    // The receiver can't score an ace, so the swing alone picks the counter.
    const long receiver = m().getServer() ^ 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        freshCards();
        player& p = pl(receiver);
        p.slRally_count = 1;
        p.ulFlag_last = c.flagLast;
        p.ulSwing_flag_last = c.swingFlag;
        p.addCard_point();
        // Looks at the whole range, so a point counted twice under different numbers fails too.
        // With -1 no number matches and all seven have to stay 0.
        for (long n = 9; n <= 15; ++n) EXPECT_EQ(n == c.counter ? 1u : 0u, count(receiver, n)) << n;
    }
    // In the challenge mode only the drop shot counts.
    setMode(4);
    freshCards();
    player& p = pl(receiver);
    // The last row of the table left ulSwing_flag_last at 0, so ulFlag_last alone decides here.
    // 0x40 counted as a lob in the table above and counts nothing in this mode.
    p.ulFlag_last = 0x400;
    p.addCard_point();
    p.ulFlag_last = 0x40;
    p.addCard_point();
    EXPECT_EQ(1u, count(receiver, 15));
    EXPECT_EQ(0u, count(receiver, 13));
}

TEST_F(PlayerStatsTest, SwingsCountRallyAndJumps) {
    freshCards();
    player& p = pl(0);
    const long index = 17;
    // The swing table is static and shared with the other tests, so the row's flags are kept here
    // and put back at the end. Row 17 has nothing to do with counter 17 below.
    const uint32_t saved = player::aSwingData[index].ulFlag;
    player::aSwingData[index].ulFlag = 0x08000000 | 0x100000;
    p.swingSearch.slTable = 0;
    p.swingSearch.slSwing = index;
    p.ulFlag = 0x40;
    // Each call looks up the row chosen by swingSearch, raises the rally and, through 0x08000000,
    // the jumps. It also keeps both flag words as the last swing, which addCard_point reads when
    // the point ends.
    p.addCard_swing();
    p.addCard_swing();
    EXPECT_EQ(2, p.slRally_count);
    EXPECT_EQ(2, p.slJump_count);
    EXPECT_EQ(2u, count(0, 17));
    EXPECT_EQ(2u, count(0, 18));
    EXPECT_EQ(2u, count(0, 19));
    EXPECT_EQ(0x40u, p.ulFlag_last);
    EXPECT_EQ(0x08100000u, p.ulSwing_flag_last);
    // A new point starts the rally again; the maxima stay.
    p.ready();
    EXPECT_EQ(0, p.slRally_count);
    // The new rally is only 1 long, so the longest one, 2 in counter 18, has to stand.
    p.addCard_swing();
    EXPECT_EQ(2u, count(0, 18));
    // Judged: nothing.
    m().setStatus_judge();
    p.addCard_swing();
    EXPECT_EQ(1, p.slRally_count);
    player::aSwingData[index].ulFlag = saved;
}

TEST_F(PlayerStatsTest, CountersStopAtTheTop) {
    freshCards();
    player& p = pl(0);
    // Already at the largest 32-bit value: a plain increment would wrap to 0 and wipe the card's
    // count.
    p.card_data.aulCount[3] = 0xFFFFFFFF;
    p.addSwing_serve();
    EXPECT_EQ(0xFFFFFFFFu, count(0, 3));
    p.card_data.ulKing_num = 0xFFFFFFFF;
    p.addKing_num();
    EXPECT_EQ(0xFFFFFFFFu, count(0, 33));
    // The run goes from 4 to 5 and sets the best in counter 5. After the reset the next serve
    // makes a run of 1, which leaves the best alone, while counter 4 goes on counting each max
    // serve: 2.
    p.card_data.ulMaxserve_combo = 4;
    p.addSwing_maxserve();
    EXPECT_EQ(5u, count(0, 5));
    p.resetSwing_maxserve_combo();
    p.addSwing_maxserve();
    EXPECT_EQ(5u, count(0, 5));
    EXPECT_EQ(2u, count(0, 4));
}

TEST_F(PlayerStatsTest, TheSameCabinetTwiceAndA21st) {
    freshCards();
    player& p = pl(0);
    char* base = arcade::_sArcadeManager::_arcadeContext.baseBoardSerialId;
    // Sized by the member array, since sizeof base would give only the size of a pointer. The
    // serial is static, so all of it is put back at the end.
    char saved[sizeof arcade::_sArcadeManager::_arcadeContext.baseBoardSerialId];
    std::memcpy(saved, base, sizeof saved);
    // The start charge also records the cabinet. The second start on the same serial finds its id
    // in the list, so neither the list nor counter 38 grows.
    p.subWorld_ranking_for_start();
    const uint16_t first = p.card_data.ausBoard_id[0];
    EXPECT_NE(0, first);
    EXPECT_EQ(1u, count(0, 38));
    p.subWorld_ranking_for_start();
    EXPECT_EQ(first, p.card_data.ausBoard_id[0]);
    EXPECT_EQ(0, p.card_data.ausBoard_id[1]);
    EXPECT_EQ(1u, count(0, 38));
    // Nineteen more cabinets, then a 21st: the oldest drops out.
    std::memset(base, 0, sizeof saved);
    for (char c = 'A'; c <= 'T'; ++c) {
        // The rest of the serial was zeroed, so the ids differ by this letter alone.
        base[0] = c;
        p.checkEtc2_board_id();
    }
    ASSERT_EQ(20u, count(0, 38));
    const uint16_t second = p.card_data.ausBoard_id[1];
    base[0] = 'U';
    // With the 20 places full, a new id moves the others down by one: what stood in place 1 is now
    // in place 0 and the new one is in place 19. Counter 38 stays at 20.
    p.checkEtc2_board_id();
    EXPECT_EQ(second, p.card_data.ausBoard_id[0]);
    const uint16_t newest = p.card_data.ausBoard_id[19];
    EXPECT_NE(newest, p.card_data.ausBoard_id[18]);
    EXPECT_EQ(20u, count(0, 38));
    // The same cabinet again must not shift the list, or repeated plays would push the other ids
    // out.
    p.checkEtc2_board_id();
    EXPECT_EQ(newest, p.card_data.ausBoard_id[19]);
    EXPECT_EQ(second, p.card_data.ausBoard_id[0]);
    std::memcpy(base, saved, sizeof saved);
}

TEST_F(PlayerStatsTest, StartChargeAndRefund) {
    const struct {
        int32_t before;
        int32_t charged;
        int32_t saved;
    } cases[] = {{1000, 800, 1000}, {50, -150, 50}, {0, -200, 0}, {-150, -200, 0}};
    // The charge is 200 and may take the points below zero: 50 becomes -150, and the save returns
    // the 200. A card that starts at -150 goes only to -200, not -350, so its refund ends at 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        freshCards();
        player& p = pl(0);
        p.card_data.slRanking_point = c.before;
        p.subWorld_ranking_for_start();
        EXPECT_EQ(c.charged, p.card_data.slRanking_point);
        p.addWorld_ranking_for_save();
        EXPECT_EQ(c.saved, p.card_data.slRanking_point);
    }
    // A loss in versus leaves −150 at the save: the save makes it 0.
    freshCards();
    // A fresh card carries no charge mark, so nothing is refunded here: with a refund, -150 would
    // end at 50 instead of 0.
    pl(0).card_data.slRanking_point = -150;
    pl(0).addWorld_ranking_for_save();
    EXPECT_EQ(0, pl(0).getRanking_point());
    // An event takes no charge.
    settings().setEvent(true);
    pl(0).card_data.slRanking_point = 500;
    pl(0).subWorld_ranking_for_start();
    EXPECT_EQ(500, pl(0).getRanking_point());
    // The mark must stay off when nothing was taken, or the save would pay back 200 that were
    // never charged.
    EXPECT_EQ(0u, pl(0).card_data.ulCard_flag & player::kCARD_CHARGED);
    settings().setEvent(false);
}

TEST_F(PlayerStatsTest, VersusPointsByGamesRankAndTheRivalsInput) {
    const struct {
        const char* name;
        const char* games;  // points played, 'A' a game to slot 0, 'B' to slot 1
        int32_t rank0;
        int32_t rank1;
        long input1;
        int32_t points0;
        int32_t points1;
    } cases[] = {
        {"999 beats 1 by two games", "AA", 999, 1, 1, 105, -30},
        {"equal ranks, one game", "A", 500, 500, 1, 27, -8},
        {"a drawn game count", "AB", 10, 900, 1, 0, 0},
        {"an idle rival gives nothing", "AA", 999, 1, 0, 0, -30},
        {"past the table: the end row gives nothing", "BB", 5000, 1, 1, -6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start({.type = 1, .games = 6, .deuce = 7, .master = 0, .challenger = 1, .cards = true});
        freshCards();
        play(c.games);
        // Set after freshCards, which resets the card. The points go by these old ranks, and each
        // side's call works out only its own change from the rank and input of both.
        pl(0).card_data.slWorld_ranking_old = c.rank0;
        pl(1).card_data.slWorld_ranking_old = c.rank1;
        // Slot 0 did play, so only the rival's input varies. When that is 0, the win is worth
        // nothing to slot 0, but the idle loser still pays its 30.
        pl(0).slCnt_input = 1;
        pl(1).slCnt_input = c.input1;
        pl(0).calcWorld_ranking_for_vs();
        pl(1).calcWorld_ranking_for_vs();
        EXPECT_EQ(c.points0, pl(0).getRanking_point());
        EXPECT_EQ(c.points1, pl(1).getRanking_point());
    }
}

TEST_F(PlayerStatsTest, TournamentPointsByRound) {
    const struct {
        long type;
        long round;
        int32_t winner;
        int32_t loser;
    } cases[] = {
        {0, 0, 1, 0}, {0, 5, 2, 0}, {0, 6, 6, 2}, {0, 7, 6, 6}, {0, 8, 0, 6},
        {2, 1, 2, 0}, {2, 3, 2, 0}, {2, 4, 6, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " round " << c.round);
        // With one game to win, a single "A" ends the match with slot 0 as winner and slot 1 as
        // loser, so each row checks both results of a round.
        start({.type = c.type, .players = c.type == 2 ? 4L : 2L, .games = 1, .master = 0, .cards = true});
        freshCards();
        m().setRound(c.round);
        play("A");
        ASSERT_TRUE(m().isMatch());
        for (long slot : {0L, 1L}) {
            if (c.type == 2)
                pl(slot).calcWorld_ranking_for_doubles();
            else
                pl(slot).calcWorld_ranking_for_solo();
        }
        EXPECT_EQ(c.winner, pl(0).getRanking_point());
        EXPECT_EQ(c.loser, pl(1).getRanking_point());
    }
}

TEST_F(PlayerStatsTest, TheRankWalk) {
    const struct {
        int32_t points;
        int32_t rank;
        int32_t decay;
    } cases[] = {
        {0, 999, 0},    {1, 999, 0},     {2, 998, 0},      {99, 901, 0},       {102, 900, 0},
        {1499, 501, 1}, {5000, 273, 5},  {28108, 2, 90},   {28109, 1, 90},     {2000000000, 1, 90},
        {-200, 999, 0},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a call that leaves the decay unwritten fails.
        int32_t decay = -1;
        // Up to 99 points the rank is 1000 less the points: 2 gives 998 and 99 gives 901. Above
        // that a rank costs more, as 102 gives 900 and not 898. Points below zero rank like 0, and
        // past 28109 the rank stays 1.
        EXPECT_EQ(c.rank, player::rankOf(c.points, &decay)) << c.points;
        EXPECT_EQ(c.decay, decay) << c.points;
    }
}

TEST_F(PlayerStatsTest, DaysOfAbsenceDecayThePoints) {
    const int64_t now = 1750000000;
    // A fixed clock keeps the number of days away the same whenever the test runs.
    game_.cabinet().clock().setWallTime(now);
    const struct {
        const char* name;
        int64_t saved;
        int32_t points;
        int32_t after;
    } cases[] = {
        {"the same day", now - 3600, 5000, 5000},
        {"10 days at decay 5", now - 10 * 86400, 5000, 4950},
        {"never saved", 0, 5000, 5000},
        {"saved in the future", now + 5 * 86400, 5000, 5000},
        {"a long absence ends at no points", now - 400 * 86400, 28109, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshCards();
        player& p = pl(0);
        p.card_data.ulSave_time = static_cast<uint32_t>(c.saved);
        p.card_data.slRanking_point = c.points;
        // The loss is the days times the decay of the points held: 5000 points lose 5 a day, so 10
        // days leave 4950. 28109 points lose 90 a day, and 400 days would take 36000, so the
        // result stops at 0. A save time of 0 must not be read as decades of absence.
        p.calcWorld_ranking();
        EXPECT_EQ(c.after, p.getRanking_point());
        // The rank is worked out after the decay, from the points that are left.
        EXPECT_EQ(player::rankOf(c.after), p.card_data.slWorld_ranking);
    }
    pl(0).card_data.slWorld_ranking_old = 400;
    pl(0).card_data.slWorld_ranking = 390;
    // The old rank less the new one, so a climb from 400 to 390 is positive.
    EXPECT_EQ(10, pl(0).checkWorld_ranking());
}

TEST_F(PlayerStatsTest, ChallengeRecords) {
    setMode(4);
    freshCards();
    player& p = pl(0);
    ch_match& judge = *g_pTennis->pChMatch_;
    p.pCh_base->slDay = 2;
    // Kept as a whole percentage: 50 of 80 is 62.5 and is stored as 62. A better result marks day
    // 2 as a new record in both the player's copy and the judge's.
    p.setChallenge_mission_result_multi(1, 4, 50, 80);
    EXPECT_EQ(62u, p.getChallenge_mission_result_multi(1, 4));
    EXPECT_EQ(1, p.pCh_base->aucNew_record[2]);
    EXPECT_EQ(1, judge.getCh_base().aucNew_record[2]);
    p.pCh_base->aucNew_record[2] = 0;
    p.setChallenge_mission_result_multi(1, 4, 40, 80);
    EXPECT_EQ(62u, p.getChallenge_mission_result_multi(1, 4));
    EXPECT_EQ(0, p.pCh_base->aucNew_record[2]);
    // The percentage is far beyond a byte, and 4000000000 × 100 is beyond 32 bits too; the result
    // has to stop at 255.
    p.setChallenge_mission_result_multi(3, 12, 4000000000u, 1);
    EXPECT_EQ(255u, p.getChallenge_mission_result_multi(3, 12));
    // Outside the record, or no maximum: nothing.
    const CARD_DATA before = p.card_data;
    p.setChallenge_mission_result_multi(4, 0, 10, 10);
    p.setChallenge_mission_result_multi(0, 13, 10, 10);
    p.setChallenge_mission_result_multi(-1, 0, 10, 10);
    p.setChallenge_mission_result_multi(0, 0, 10, 0);
    EXPECT_EQ(0, std::memcmp(&before, &p.card_data, sizeof before));

    p.setChallenge_total_result(700);
    EXPECT_EQ(700u, p.getChallenge_total_result());
    // The best total goes to the judge's record and not to the player's copy, which still holds 0.
    EXPECT_EQ(0, p.pCh_base->slTotal_best);
    EXPECT_EQ(1, judge.getCh_base().ucNew_best);
    judge.getCh_base().ucNew_best = 0;
    p.setChallenge_total_result(600);
    EXPECT_EQ(700, judge.getCh_base().slTotal_best);
    EXPECT_EQ(0, judge.getCh_base().ucNew_best);
    EXPECT_EQ(700u, p.getChallenge_total_result());

    ch_base& t = *p.pCh_base;
    t.slDay = 4;
    t.slTotal = 5000;
    // The two arrays are read in pairs. The last pair has level 7, outside the four rows 0 to 3,
    // so only four clears count: 4 in counter 43 and one each in 44 to 47. The column is not the
    // mission number itself: 2 lands in column 1, 5 in column 3 and 12 in column 7.
    const int32_t levels[5] = {0, 1, 3, 2, 7};
    const int32_t missions[5] = {0, 2, 12, 5, 1};
    std::memcpy(t.aslCategory_cleared, levels, sizeof levels);
    std::memcpy(t.aslLevel_cleared, missions, sizeof missions);
    t.ucNo_miss = 1;
    p.calcChallenge();
    EXPECT_EQ(5000u, count(0, 41));
    EXPECT_EQ(5000u, count(0, 42));
    EXPECT_EQ(1, p.card_data.aaucChallenge_clear[0][0]);
    EXPECT_EQ(1, p.card_data.aaucChallenge_clear[1][1]);
    EXPECT_EQ(1, p.card_data.aaucChallenge_clear[3][7]);
    EXPECT_EQ(1, p.card_data.aaucChallenge_clear[2][3]);
    EXPECT_EQ(4u, count(0, 43));
    for (long n = 44; n <= 47; ++n) EXPECT_EQ(1u, count(0, n)) << n;
    EXPECT_EQ(1u, count(0, 48));
    // Counter 41 keeps the best total, so 3000 leaves it at 5000; counter 42 is the sum and
    // reaches 8000.
    t.slTotal = 3000;
    p.calcChallenge();
    EXPECT_EQ(5000u, count(0, 41));
    EXPECT_EQ(8000u, count(0, 42));

    t.aslGrade[4] = 3;
    p.calcWorld_ranking_for_challenge();
    EXPECT_EQ(3, p.getRanking_point());
}

TEST_F(PlayerStatsTest, TheManagerAtTheEndOfAVersusMatch) {
    const int64_t now = 1760000000;
    game_.cabinet().clock().setWallTime(now);
    start({.type = 1, .games = 1, .deuce = 7, .master = 0, .challenger = 1, .cards = true});
    freshCards();
    pl(0).bEntry = pl(1).bEntry = 1;
    // Both sides need input on record, as a win over an idle rival gives no points.
    pl(0).slCnt_input = pl(1).slCnt_input = 1;
    pl(0).card_data.slRanking_point = pl(1).card_data.slRanking_point = 100;
    play("A");
    ASSERT_TRUE(m().isMatch());
    pm().calcCard_data();
    // Equal ranks, one game: the winner +30 × 0.9, the loser −8 × 1.0; only the
    // loser's play ends here.
    EXPECT_EQ(127, pl(0).getRanking_point());
    // The winner plays on, so its save time stays 0; the loser's is stamped with the cabinet
    // clock, with a few seconds allowed for the clock running on.
    EXPECT_EQ(0u, pl(0).card_data.ulSave_time);
    EXPECT_EQ(92, pl(1).getRanking_point());
    EXPECT_NEAR(static_cast<double>(now), static_cast<double>(pl(1).card_data.ulSave_time), 5.0);

    EXPECT_EQ(1u, count(0, 22));
    EXPECT_EQ(1u, count(0, 23));
    EXPECT_EQ(1u, count(1, 24));

    pm().resetUse_card();
    EXPECT_FALSE(pl(0).isUse_card() || pl(1).isUse_card());
    pm().setCard_write();
    EXPECT_TRUE(pm().isCard_writing());
    pm().resetCard_write();
    EXPECT_FALSE(pm().isCard_writing());
}

TEST_F(PlayerStatsTest, ATournamentChoiceCountsOnce) {
    freshCards();
    pl(0).bEntry = 1;
    pl(0).resetAc_mode();
    pl(0).setAc_mode(0);
    // The first call settles the choice, so the second finds it already made and must not count
    // the tournament again.
    pl(0).setAc_mode(0);
    EXPECT_EQ(1u, count(0, 28));
    EXPECT_EQ(1u, pl(0).getSingles_num());
}

TEST_F(PlayerStatsTest, BeatingTheFinalBossCountsTheKing) {
    start({.type = 0, .games = 1, .master = 0, .cards = true});
    freshCards();
    // Round 6 is the last boss of a type 0 match.
    m().setRound(6);
    play("A");
    pl(0).calcScore();
    EXPECT_EQ(1u, pl(0).getKing_num());
    EXPECT_EQ(1u, count(0, 33));
    pl(0).resetUse_card();
    // The same win is scored once more, now without a card in use, and the count has to stay at 1.
    pl(0).calcScore();
    EXPECT_EQ(1u, pl(0).getKing_num());
}

}  // namespace
