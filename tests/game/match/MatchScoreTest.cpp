// The score, the judgement of ball events, the events and the court.
#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/hud/Hud.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/challenge/ChMatch.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using testsupport::MatchRules;
using testsupport::MatchTest;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// (sheet, cue) of every cue the kit was asked to play from its call number
// from on.
std::vector<std::pair<int, int>> cuesPlayed(size_t from) {
    std::vector<std::pair<int, int>> out;
    const auto all = emu::kit::cueCalls();
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].op == emu::kit::CueCall::PLAY) out.emplace_back(all[i].sheet, all[i].cue);
    return out;
}

struct ScoreCase {
    const char* name;
    MatchRules rules;
    std::string sequence;
    int points[2];
    int games[2];
    int sets[2];
    long deuces;
    long gameEvents;
    bool tiebreak;
    bool decided;
    long target;
};

const MatchRules kCpu6Deuce0{.type = 0, .games = 6, .deuce = 0};
const MatchRules kCpu6Deuce6{.type = 0, .games = 6, .deuce = 6};
const MatchRules kCpu6NoDeuce{.type = 0, .games = 6, .deuce = 7};
const MatchRules kCpu6Cards{.type = 0, .games = 6, .deuce = 7, .cards = true};
const MatchRules kVs6Tiebreak{.type = 1, .games = 6, .deuce = 7, .tiebreak = 1};
const MatchRules kVsTiebreakGame{.type = 1, .games = 6, .deuce = 7, .tiebreak = 2};
const MatchRules kVs1Tiebreak{.type = 1, .games = 1, .deuce = 7, .tiebreak = 1};
const MatchRules kCpu6TiebreakSet{.type = 0, .games = 6, .deuce = 7, .tiebreak = 1};
const MatchRules kDoubles6TiebreakSet{.type = 2, .players = 4, .games = 6, .deuce = 7, .tiebreak = 1};

const std::string kFiveAll = repeat("AB", 5);
const std::string kSixAll = repeat("AB", 6);

const std::vector<ScoreCase> kScoreCases = {
    // Deuce code 0: four deuces, then the next point decides.
    {"fourth deuce keeps the game level", kCpu6Deuce0, "000111010101", {6, 6}, {0, 0}, {0, 0}, 4, 0, false, false, 6},
    {"the point after the fourth deuce wins", kCpu6Deuce0, "0001110101011", {0, 0}, {0, 1}, {0, 0}, 4, 1, false, false, 6},
    {"advantage after the third deuce is no game", kCpu6Deuce0, "00011101010", {6, 5}, {0, 0}, {0, 0}, 3, 0, false, false, 6},
    // Deuce code 7: 40-all, then the deciding point, no deuce event.
    {"no deuce at 40-all", kCpu6NoDeuce, "000111", {3, 3}, {0, 0}, {0, 0}, 0, 0, false, false, 6},
    {"deciding point at 40-all", kCpu6NoDeuce, "0001110", {0, 0}, {1, 0}, {0, 0}, 0, 1, false, false, 6},
    // Deuce code 6: no limit; past 200 points both sides drop by 50.
    {"unlimited deuce at 200 all", kCpu6Deuce6, "000111" + repeat("01", 197), {200, 200}, {0, 0}, {0, 0}, 198, 0, false, false, 6},
    {"201 points drop both by 50", kCpu6Deuce6, "000111" + repeat("01", 197) + "0", {151, 150}, {0, 0}, {0, 0}, 198, 0, false, false, 6},
    {"two clear after the drop wins", kCpu6Deuce6, "000111" + repeat("01", 197) + "00", {0, 0}, {1, 0}, {0, 0}, 198, 1, false, false, 6},
    // Tie-break on, six games.
    {"5-5 raises the target", kVs6Tiebreak, kFiveAll, {0, 0}, {5, 5}, {0, 0}, 0, 10, false, false, 7},
    {"6-5 is no set", kVs6Tiebreak, kFiveAll + "A", {0, 0}, {6, 5}, {0, 0}, 0, 11, false, false, 7},
    {"6-6 starts the tie-break", kVs6Tiebreak, kSixAll, {0, 0}, {6, 6}, {0, 0}, 0, 12, true, false, 7},
    {"7-5 wins the set", kVs6Tiebreak, kFiveAll + "AA", {0, 0}, {0, 0}, {1, 0}, 0, 12, false, true, 7},
    {"tie-break 6-5 is not won", kVs6Tiebreak, kSixAll + "00000011111", {6, 5}, {6, 6}, {0, 0}, 0, 12, true, false, 7},
    {"tie-break 7-5 is won", kVs6Tiebreak, kSixAll + "000000111110", {0, 0}, {0, 0}, {1, 0}, 0, 13, false, true, 7},
    {"tie-break 7-6 is not won", kVs6Tiebreak, kSixAll + "0000001111110", {7, 6}, {6, 6}, {0, 0}, 0, 12, true, false, 7},
    {"tie-break 8-6 is won", kVs6Tiebreak, kSixAll + "00000011111100", {0, 0}, {0, 0}, {1, 0}, 0, 13, false, true, 7},
    // Setting 2: one tie-break game is the match.
    {"single tie-break game starts at once", kVsTiebreakGame, "", {0, 0}, {0, 0}, {0, 0}, 0, 0, true, false, 1},
    {"single tie-break game won ends the match", kVsTiebreakGame, "1111111", {0, 0}, {0, 0}, {0, 1}, 0, 1, false, true, 1},
    // Target 1 with the tie-break: first to two games, tie-break at one all.
    {"target 1: one game is no set", kVs1Tiebreak, "A", {0, 0}, {1, 0}, {0, 0}, 0, 1, false, false, 2},
    {"target 1: two games win", kVs1Tiebreak, "AA", {0, 0}, {0, 0}, {1, 0}, 0, 2, false, true, 2},
    {"target 1: one all starts the tie-break", kVs1Tiebreak, "AB", {0, 0}, {1, 1}, {0, 0}, 0, 2, true, false, 2},
    // Types 0 and 2 ignore the tie-break setting: first to six.
    {"arcade singles ignores the tie-break", kCpu6TiebreakSet, kFiveAll + "A", {0, 0}, {0, 0}, {1, 0}, 0, 11, false, true, 6},
    {"doubles ignores the tie-break", kDoubles6TiebreakSet, kFiveAll + "B", {0, 0}, {0, 0}, {0, 1}, 0, 11, false, true, 6},
};

void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

class MatchScore : public MatchTest, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(MatchScore, SequenceOfPointWinners) {
    const ScoreCase& c = GetParam();
    start(c.rules);
    play(c.sequence);
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(c.points[side], m().getPoints(side)) << "side " << side;
        EXPECT_EQ(c.games[side], m().getGames_now(side)) << "side " << side;
        EXPECT_EQ(c.sets[side], m().getSets(side)) << "side " << side;
    }
    EXPECT_EQ(c.deuces, count(match::kEVENT_DEUCE));
    EXPECT_EQ(c.gameEvents, count(match::kEVENT_GAME));
    EXPECT_EQ(c.tiebreak, m().isTiebreak());
    EXPECT_EQ(c.decided, m().isMatch());
    EXPECT_EQ(c.decided ? 1 : 0, count(match::kEVENT_MATCH));
    EXPECT_EQ(c.target, m().getSetting_games());
    long points = 0;
    for (char ch : c.sequence) points += (ch == 'A' || ch == 'B') ? 4 : 1;
    EXPECT_EQ(points, count(match::kEVENT_POINT));
}

INSTANTIATE_TEST_SUITE_P(Table, MatchScore, ::testing::ValuesIn(kScoreCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST_F(MatchTest, GamesShownKeepTheFinalGamesOfTheSet) {
    start(kCpu6NoDeuce);
    play(repeat("A", 5) + "B" + "A");
    EXPECT_TRUE(m().isMatch());
    EXPECT_EQ(0, m().getGames_now(0));
    EXPECT_EQ(6, m().getGames(0));
    EXPECT_EQ(1, m().getGames(1));
    EXPECT_TRUE(m().isWinner(0));
    EXPECT_EQ(0, m().getWinner());
    EXPECT_EQ(1, m().getLoser());
}

TEST_F(MatchTest, AFirstServeFaultThenALetKeepsTheFault) {
    start(kCpu6Cards);
    const size_t calls = emu::kit::cueCalls().size();
    const long server = m().getServer();
    m().ready();
    m().serve();
    m().checkBallEvent(match::kBALL_FAULT);
    EXPECT_TRUE(m().isEvent(match::kEVENT_FAULT));
    EXPECT_EQ(match::kSTATUS_JUDGE, m().getStatus());
    EXPECT_EQ(60, m().getJudge_timer());
    EXPECT_EQ(1, m().getFault_num());
    // The crowd's groan on the root's sound.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{8, 21}}), cuesPlayed(calls));

    m().ready();
    m().serve();
    m().checkBallEvent(match::kBALL_LET | match::kBALL_BOUND);
    EXPECT_TRUE(m().isLet());
    EXPECT_TRUE(m().isEvent(match::kEVENT_LET));
    EXPECT_EQ(1u, pl(server).card_data.aulCount[20]);

    m().ready();
    EXPECT_TRUE(m().isFault());
    EXPECT_FALSE(m().isDouble_fault());
    EXPECT_EQ(0u, m().getFlag() & match::kFLAG_LET);
    EXPECT_EQ(0, m().getPoints(0) + m().getPoints(1));

    // The second serve's fault is the double fault: the point to the
    // receiver, and the next point starts with a first serve.
    m().serve();
    m().checkBallEvent(match::kBALL_DOUBLE_FAULT);
    EXPECT_EQ(1, m().getPoints(m().getPoint_receiver() & 1));
    EXPECT_EQ(server, m().getMiss_player());
    EXPECT_EQ(1u, pl(server).card_data.aulCount[6]);
    EXPECT_EQ(1, pl(server).score.slError);
    m().ready();
    EXPECT_FALSE(m().isFault());
}

TEST_F(MatchTest, AServedBallTakenBeforeItsBounceIsThePointOfTheServer) {
    start(kCpu6NoDeuce);
    m().ready();
    const long server = m().getServer();
    const long receiver = m().getReceiver();
    m().serve();
    m().judgeShot(receiver);
    EXPECT_TRUE(m().isEvent(match::kEVENT_ILLEGAL_HIT));
    EXPECT_EQ(server, m().getPoint_player());
    EXPECT_EQ(receiver, m().getMiss_player());
    EXPECT_EQ(1, m().getPoints(server & 1));
    EXPECT_EQ(match::kSTATUS_JUDGE, m().getStatus());

    // After the bounce the receiver's return is legal.
    m().ready();
    m().serve();
    m().checkBallEvent(match::kBALL_SERVE_IN | match::kBALL_BOUND);
    replay& r = *g_pTennis->pReplay_;
    r.setReplay_swing();
    m().judgeShot(m().getReceiver());
    EXPECT_EQ(match::kSTATUS_RALLY, m().getStatus());
    EXPECT_TRUE(m().isReceiver_received());
    EXPECT_FALSE(r.isSwing());
    // A hit after the decision is only marked, and not while a replay plays.
    m().checkBallEvent(match::kBALL_OUT);
    m().judgeShot(server);
    EXPECT_TRUE(m().isHit_after_point());
    r.alloc_mem();
    r.rec();
    r.rec();
    r.start();
    ASSERT_TRUE(r.isPlaying());
    EXPECT_FALSE(m().isHit_after_point());
}

TEST_F(MatchTest, AServeReturnedByTheReceiversPartnerIsIllegal) {
    start({.type = 2, .players = 4, .games = 6, .master = 0});
    m().ready();
    const long receiver = m().getReceiver();
    m().serve();
    m().checkBallEvent(match::kBALL_SERVE_IN | match::kBALL_BOUND);
    m().judgeShot((receiver + 2) & 3);
    EXPECT_TRUE(m().isEvent(match::kEVENT_ILLEGAL_HIT));
    EXPECT_EQ(m().getPoint_server(), m().getPoint_player());
}

TEST_F(MatchTest, OutAndOwnSideAndSecondBounceCreditTheRightPlayers) {
    start(kCpu6Cards);
    // Slot 1 returns, slot 0 hits out: point to slot 1.
    m().ready();
    m().serve();
    m().checkBallEvent(match::kBALL_SERVE_IN | match::kBALL_BOUND);
    m().judgeShot(1);
    m().judgeShot(0);
    m().checkBallEvent(match::kBALL_OUT);
    EXPECT_EQ(1, m().getPoint_player());
    EXPECT_EQ(0, m().getMiss_player());
    EXPECT_TRUE(m().getFlag() & match::kFLAG_OUT);
    EXPECT_EQ(1u, pl(0).card_data.aulCount[8]);
    EXPECT_EQ(1, pl(0).score.slError);
    EXPECT_EQ(1, m().getPoints(1));

    // Slot 1 hits into its own court: point to slot 0.
    m().ready();
    m().serve();
    m().checkBallEvent(match::kBALL_SERVE_IN | match::kBALL_BOUND);
    m().judgeShot(1);
    m().checkBallEvent(match::kBALL_OWN_SIDE | match::kBALL_BOUND);
    EXPECT_TRUE(m().isEvent(match::kEVENT_NOT_CROSSED));
    EXPECT_EQ(0, m().getPoint_player());
    EXPECT_EQ(1, pl(1).score.slError);
    EXPECT_EQ(1, m().getPoints(0));
    // Bounces are counted also after the decision.
    EXPECT_EQ(3, ball0().ucBound_);
}

TEST_F(MatchTest, OnceEventsLastOneFrameOthersUntilChecked) {
    start(kCpu6NoDeuce);
    m().ready();
    m().serve();
    m().checkBallEvent(match::kBALL_FAULT);
    play("0");
    // The point outranks the fault for the umpire.
    EXPECT_EQ(m().umpire().pending(), 9);
    EXPECT_TRUE(m().isEvent(match::kEVENT_FAULT));
    EXPECT_TRUE(m().isEvent(match::kEVENT_NOT_RETURNED));
    EXPECT_TRUE(m().isEvent(match::kEVENT_POINT));
    m().execCountTimer();
    EXPECT_FALSE(m().isEvent(match::kEVENT_FAULT));
    EXPECT_FALSE(m().isEvent(match::kEVENT_NOT_RETURNED));
    EXPECT_EQ(59, m().getJudge_timer());
    EXPECT_TRUE(m().checkEvent(match::kEVENT_POINT));
    EXPECT_FALSE(m().checkEvent(match::kEVENT_POINT));
    // Every event went to the HUD's bits; the umpire spoke the most
    // important one in the frame step.
    const uint32_t bits = (1u << match::kEVENT_FAULT) | (1u << match::kEVENT_NOT_RETURNED) | (1u << match::kEVENT_POINT);
    EXPECT_EQ(bits, g_pTennis->pHud_->eventBits & bits);
    EXPECT_EQ(m().umpire().pending(), matchVoice::kNONE);
}

TEST_F(MatchTest, NoFaultMissionsDoNotCountFaults) {
    start({.type = 0, .games = 6, .master = 0, .mode = 4});
    ch_match& ch = *g_pTennis->pChMatch_;
    // A maximum-serve mission: a fault ends the point at the serve's bounce.
    ch.setMs(1, 1);
    ASSERT_EQ(40, ch.getType());
    m().ready();
    m().serve();
    ch.setMaxserve();
    ball0().slShot_num_ = 1;
    m().checkBallEvent(match::kBALL_FAULT);
    m().checkBallEvent(match::kBALL_DOUBLE_FAULT);
    EXPECT_FALSE(m().isFault());
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(match::kSTATUS_SERVE, m().getStatus());
    EXPECT_EQ(0, m().getPoints(0) + m().getPoints(1));
    // The judge had the fault: one failed point, its end counting down.
    EXPECT_EQ(1, ch.getPoint_index());
    EXPECT_EQ(0, ch.getResult(0));
    EXPECT_EQ(ch_match::kEND_COUNT, ch.getEnd_counter());
    // A point in challenge play: no point event, the judge counts it.
    ch.setMs(2, 5);
    point(0);
    EXPECT_EQ(1, m().getPoints(0));
    EXPECT_EQ(0, count(match::kEVENT_POINT));
    EXPECT_EQ(1, ch.getPoint_index());
}

TEST_F(MatchTest, HeatUpRisesToTheMatchPoint) {
    start({.type = 0, .games = 2, .deuce = 7});
    const long server = m().getServer();
    long margin = 0;
    play(std::string(3, static_cast<char>('0' + server)));
    EXPECT_EQ(1, m().checkHeatup(margin));
    EXPECT_EQ(3, margin);
    point(server);
    // Game to the first server; the other slot serves the second game.
    const long next = m().getServer();
    ASSERT_NE(server, next);
    play(std::string(3, static_cast<char>('0' + server)));
    // The receiver leads 40-0 with a game in hand in a two-game set.
    EXPECT_EQ(6, m().checkHeatup(margin));
    EXPECT_TRUE(m().isHeatup(6));
    point(next);
    EXPECT_TRUE(m().isHeatuped_receiver());
    EXPECT_FALSE(m().isHeatup(6));
}

TEST_F(MatchTest, ForcedJudgeGivesSideZeroAPointWithoutEvents) {
    start(kCpu6NoDeuce);
    m().ready();
    m().setStatus_judge_forced();
    EXPECT_EQ(match::kSTATUS_JUDGE, m().getStatus());
    EXPECT_EQ(1, m().getPoints(0));
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(2, m().getFormation_position());
}

TEST_F(MatchTest, MatchEndCreditsTheStatisticsOfTheGameType) {
    start({.type = 1, .games = 1, .deuce = 7, .master = 0, .challenger = 1, .cards = true});
    backup& b = settings();
    pl(0).slChara = 2;
    pl(1).slChara = 5;
    // The manager counts the versus match of entered players.
    pl(0).bEntry = pl(1).bEntry = 1;
    const uint32_t wins = b.getVs_win_player(5);
    const uint32_t losses = b.getVs_lose_player(2);
    play("B");
    b.updateVs_win_player_buf(1);
    b.updateVs_lose_player_buf(0);
    EXPECT_EQ(wins + 1, b.getVs_win_player(5));
    EXPECT_EQ(losses + 1, b.getVs_lose_player(2));
    EXPECT_EQ(1u, pl(1).card_data.aulCount[26]);
    EXPECT_TRUE(m().isMatch());
    EXPECT_EQ(1u, pl(1).card_data.aulCount[23]);
    EXPECT_EQ(1u, pl(0).card_data.aulCount[24]);
    EXPECT_EQ(1u, pl(0).card_data.aulCount[22]);
    EXPECT_EQ(1u, pl(1).card_data.aulCount[22]);
    EXPECT_EQ(1u, pl(1).card_data.ulVs_straightwin);
    EXPECT_EQ(0u, pl(0).card_data.ulVs_straightwin);

    start({.type = 0, .games = 1, .deuce = 7, .master = 0, .cards = true});
    m().setRound(4);
    play("A");
    EXPECT_EQ(1u, pl(0).card_data.aulCount[30]);
    EXPECT_EQ(1u, pl(0).card_data.aulCount[32]);
    EXPECT_EQ(4u, pl(0).card_data.aulCount[29]);
    EXPECT_EQ(4, pl(0).score.slTaken_point + pl(1).score.slTaken_point);
}

// Deuce codes 1 to 5 allow 9, 14, 19, 24 and 29 deuces; the point after the
// last allowed deuce decides the game.
TEST_F(MatchTest, DeuceCodesOneToFiveLimitTheDeuces) {
    for (long code = 1; code <= 5; ++code) {
        SCOPED_TRACE(code);
        const int limit = static_cast<int>(4 + 5 * code);
        start({.type = 0, .games = 6, .deuce = code});
        EXPECT_TRUE(m().isDeuce_on());
        EXPECT_TRUE(m().isDeuce_limit_on());
        play("000111" + repeat("01", limit - 2));
        EXPECT_EQ(limit - 1, count(match::kEVENT_DEUCE));
        // Advantage before the last deuce wins nothing.
        play("0");
        EXPECT_EQ(0, m().getGames_now(0));
        play("1");
        EXPECT_EQ(limit, count(match::kEVENT_DEUCE));
        EXPECT_TRUE(m().isDeuce_limit());
        play("1");
        EXPECT_EQ(1, m().getGames_now(1));
        EXPECT_EQ(1, count(match::kEVENT_GAME));
    }
}

// The server's 40-0 is a game point below the set's last game and the match
// point from the game before the target on (one set: set point is match
// point).
TEST_F(MatchTest, TheServersSetPointStartsOneGameBeforeTheTarget) {
    start({.type = 0, .games = 3, .deuce = 7});
    long margin = 0;
    const long first = m().getServer();
    const auto toFortyLove = [&](long slot) { play(std::string(3, static_cast<char>('0' + slot))); };
    toFortyLove(first);
    EXPECT_EQ(1, m().checkHeatup(margin));
    point(first);
    const long second = m().getServer();
    ASSERT_NE(first, second);
    // The receiver's break point at one game to none, target 3.
    toFortyLove(first);
    EXPECT_EQ(2, m().checkHeatup(margin));
    point(first);
    ASSERT_EQ(2, m().getGames_now(first & 1));
    ASSERT_EQ(first, m().getServer());
    toFortyLove(first);
    EXPECT_EQ(5, m().checkHeatup(margin));
    EXPECT_TRUE(m().isHeatup(5));
}

// In a tie-break the server's and the receiver's leads past 5 are match
// points; when the server changes after an odd point the used marks swap
// with the roles.
TEST_F(MatchTest, TieBreakHeatUpAndTheSwapOfTheUsedMarks) {
    const MatchRules rules{.type = 1, .games = 6, .deuce = 7, .tiebreak = 2};
    // The server of the eleventh point depends only on the points played.
    start(rules);
    play("0101010101");
    const long server = m().getServer() & 1;
    const char s = static_cast<char>('0' + server), r = static_cast<char>('1' - server);
    const std::string fourAll = repeat(std::string{s, r}, 4);
    long margin = 0;

    start(rules);
    ASSERT_TRUE(m().isTiebreak());
    play(fourAll + std::string(2, r));
    ASSERT_EQ(server, m().getServer() & 1);
    EXPECT_EQ(6, m().checkHeatup(margin));
    EXPECT_EQ(2, margin);

    start(rules);
    play(fourAll + std::string(2, s));
    EXPECT_EQ(5, m().checkHeatup(margin));
    EXPECT_TRUE(m().isHeatup(5));
    // The receiver takes the match point: the server's mark is used, and the
    // eleventh point played hands it to the new receiver.
    play(std::string(1, r));
    EXPECT_FALSE(m().isHeatuped_server());
    EXPECT_TRUE(m().isHeatuped_receiver());
}

// In challenge play a point counts, but the mission decides whether the
// match has the judge judge it: never for the serve missions, which the
// serve's bounce judges; for the shot-limit missions only while the judge's
// own end countdown is not running.
TEST_F(MatchTest, ChallengeKindsDecideWhatAPointDoes) {
    const struct {
        long category, level, kind, hits, judged;
    } rows[] = {
        {1, 1, 40, 0, 0}, {1, 5, 41, 0, 0}, {3, 5, 30, 0, 1}, {3, 1, 44, 0, 1}, {2, 7, 59, 0, 1},
        {1, 11, 60, 0, 1}, {2, 5, 1, 0, 1}, {0, 0, 11, 0, 1}, {3, 9, 64, 0, 1},
        // The master's shot over the limit ended the point, and the judge
        // judged it then.
        {3, 5, 30, 7, 1}, {3, 1, 44, 2, 1}, {2, 7, 59, 6, 1},
    };
    tnsSwingData forehand{};
    forehand.ulFlag = ch_match::kSW_FOREHAND;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " hits " << row.hits);
        start({.type = 0, .games = 6, .master = 0, .mode = 4});
        ch_match& ch = *g_pTennis->pChMatch_;
        ch.setMs(row.category, row.level);
        ASSERT_EQ(row.kind, ch.getType());
        ball0().ucHitter_ = 0;
        for (long i = 0; i < row.hits; ++i) ch.calcSuccess_swing(&forehand, 0.5f, {}, 0);
        EXPECT_EQ(row.hits > 0 ? ch_match::kEND_COUNT : 0, ch.getEnd_counter());
        point(0);
        EXPECT_EQ(1, m().getPoints(0));
        EXPECT_EQ(row.judged, ch.getPoint_index());
        EXPECT_EQ(0, count(match::kEVENT_POINT));
    }
}

TEST_F(MatchTest, AReversalPointCreditsThePointPlayerAndHisPartner) {
    start({.type = 2, .players = 4, .games = 6, .deuce = 7, .master = 0});
    play("00");
    play("1");
    EXPECT_EQ(1, pl(1).slReversal_point);
    EXPECT_EQ(1, pl(3).slReversal_point);
    // Behind by one, then level: one more, then none.
    play("11");
    EXPECT_EQ(2, pl(1).slReversal_point);
    EXPECT_EQ(2, pl(3).slReversal_point);
    EXPECT_EQ(0, pl(0).slReversal_point + pl(2).slReversal_point);
    play("0");
    EXPECT_EQ(1, pl(0).slReversal_point);
    EXPECT_EQ(1, pl(2).slReversal_point);
}

TEST_F(MatchTest, ASmashThatWinsThePointIsASmashPoint) {
    start(kCpu6NoDeuce);
    ball0().ucSmash_ = 1;
    point(0);
    EXPECT_EQ(1, pl(0).score.slSmash_point);
    ball0().ucSmash_ = 0;
    point(0);
    EXPECT_EQ(1, pl(0).score.slSmash_point);
    EXPECT_EQ(0, pl(1).score.slSmash_point);
}

TEST_F(MatchTest, ADoublesGameCreditsThePartnerToo) {
    start({.type = 2, .players = 4, .games = 6, .deuce = 7, .master = 0, .cards = true});
    play("A");
    EXPECT_EQ(1u, pl(0).card_data.aulCount[2]);
    EXPECT_EQ(1u, pl(2).card_data.aulCount[2]);
    EXPECT_EQ(0u, pl(1).card_data.aulCount[2] + pl(3).card_data.aulCount[2]);
}

// Doubles versus (type 3): both winners are credited the win and both
// losers the loss.
TEST_F(MatchTest, ADoublesVersusMatchCreditsBothPartners) {
    start({.type = 3, .players = 4, .games = 1, .deuce = 7, .master = 0, .challenger = 1, .cards = true});
    play("B");
    ASSERT_TRUE(m().isMatch());
    for (long slot : {1L, 3L}) {
        EXPECT_EQ(1u, pl(slot).card_data.aulCount[23]) << slot;
        EXPECT_EQ(0u, pl(slot).card_data.aulCount[24]) << slot;
    }
    for (long slot : {0L, 2L}) {
        EXPECT_EQ(0u, pl(slot).card_data.aulCount[23]) << slot;
        EXPECT_EQ(1u, pl(slot).card_data.aulCount[24]) << slot;
    }
}

TEST_F(MatchTest, GameTimeRunsFasterWithTheSpeedScale) {
    start(kCpu6NoDeuce);
    for (int i = 0; i < 12; ++i) m().addGame_time();
    EXPECT_EQ(12u, m().getGame_time());
    g_pTennis->fSpeedScale_ = 2.0f;
    for (int i = 0; i < 6; ++i) m().addGame_time();
    // 13 to 18, and one more at the multiple of 6.
    EXPECT_EQ(19u, m().getGame_time());
    for (int i = 0; i < 5; ++i) m().addGame_time();
    EXPECT_EQ(25u, m().getGame_time());
    g_pTennis->fSpeedScale_ = 1.0f;
}

struct NetCase {
    long players;
    int stage;
    float x;
    float height;
    float width;
};

TEST_F(MatchTest, NetHeightAndWidthBySinglesAndStage) {
    const NetCase cases[] = {
        {2, 0, 0.0f, 9.7f, 54.85f + 9.14f},
        {2, 0, 50.0f, 10.7f, 54.85f + 9.14f},
        {2, 2, -41.15f, 9.7f + 41.15f * 1.0f / (41.15f + 9.14f), 54.85f + 9.14f},
        {2, 3, 50.0f, 9.7f + 50.0f / (41.15f + 9.14f), 41.15f + 9.14f},
        {2, -1, 20.0f, 9.7f + 20.0f / (41.15f + 9.14f), 41.15f + 9.14f},
        {4, 0, 50.0f, 9.7f + 50.0f / (54.85f + 9.14f), 54.85f + 9.14f},
    };
    for (const NetCase& c : cases) {
        start({.type = c.players == 2 ? 0 : 2, .players = c.players, .stage = c.stage});
        EXPECT_NEAR(c.height, m().getCourt_net_height(c.x), 1e-4f) << c.players << " " << c.stage << " " << c.x;
        EXPECT_NEAR(c.width, m().getCourt_net_width(), 1e-4f) << c.players << " " << c.stage;
    }
}

TEST_F(MatchTest, OutsideSlotsAreMasked) {
    start(kCpu6NoDeuce);
    m().ready();
    m().serve();
    m().checkBallEvent(match::kBALL_SERVE_IN | match::kBALL_BOUND);
    ball0().ucHitter_ = 0xFD;
    m().checkBallEvent(match::kBALL_SECOND_BOUND);
    EXPECT_EQ(1, m().getPoint_player());
    EXPECT_EQ(1, m().getPoints(1));
    m().ready();
    m().serve();
    ball0().ucBound_ = 0;
    m().judgeShot(-7);
    EXPECT_EQ(1, m().getMiss_player());
    EXPECT_EQ(m().getPoints(0), 1);
    EXPECT_EQ(0, m().getGames(-2));
    EXPECT_FALSE(m().isWinner(0x7FFFFFFF));
}

}  // namespace
