// The chair umpire's calls from the root's match as its points are played:
// the most important event of the frame wins, the out call before a score
// call, the score table, deuce, lets, tie-break numbers, the server calls
// and the doubles names of the point's server and receiver.
#include <string>
#include <vector>

#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/screen/PendingScreens.h"
#include "game/screen/attract/AdvLoop.h"
#include "tests/game/match/MatchFixture.h"
#include "tests/game/sound/SoundFixture.h"

namespace {

using soundtest::Call;
using testsupport::MatchRules;

const MatchRules kDeuceOn{.type = 0, .games = 6, .deuce = 6};
const MatchRules kDeuceOff{.type = 0, .games = 6, .deuce = 7};
// A single tie-break game from the first point.
const MatchRules kTiebreak{.type = 1, .games = 6, .deuce = 7, .tiebreak = 2};

class Umpire : public testsupport::MatchTest, public soundtest::CueLog {
protected:
    void SetUp() override {
        emu::kit::reset();
        MatchTest::SetUp();
        s = g_pTennis->pSound_;
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(loadSheets(s));
    }
    void TearDown() override {
        MatchTest::TearDown();
        emu::kit::reset();
    }
    // The match under the rules, slot 0 playing character 2 and slot 1
    // character 5; the kit's record from here.
    void begin(const MatchRules& rules) {
        start(rules);
        characters(2, 5, 0, 0);
        mark();
    }
    void characters(long a, long b, long c, long d) {
        const long list[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i) g_pTennis->pPlayer_[i]->slChara = static_cast<int32_t>(list[i]);
    }
    // Points by the current server ('S') and receiver ('R').
    void playByRole(const std::string& roles) {
        for (char c : roles) point(c == 'S' ? m().getServer() : m().getReceiver());
    }
    // A rally that the miss slot ends by hitting out: the receiver returns
    // the serve, then the miss slot hits last.
    void outBy(long miss) {
        m().ready();
        m().serve();
        m().checkBallEvent(match::kBALL_SERVE_IN | match::kBALL_BOUND);
        m().judgeShot(m().getReceiver());
        if (miss != m().getReceiver()) m().judgeShot(miss);
        m().checkBallEvent(match::kBALL_OUT);
    }
    // The match's frame step (the pending call is spoken), then the sound's
    // frames: (sheet, cue, frames after the call) of every cue heard.
    struct Heard {
        int sheet, cue;
        int64_t after;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> speak(int framesToRun) {
        m().execCountTimer();
        const int64_t start = step();
        for (int i = 0; i < framesToRun; ++i) s->exec();
        std::vector<Heard> out;
        for (const Call& c : plays()) out.push_back({c.sheet, c.cue, c.step - start});
        mark();
        return out;
    }

    sound* s = nullptr;
};

TEST_F(Umpire, AGamePointWonByAnOutIsTheOutCallThenTheGameCall) {
    begin(kDeuceOff);
    play("000");
    speak(1);
    outBy(1);
    ASSERT_TRUE(m().isEvent(match::kEVENT_GAME));
    ASSERT_TRUE(m().isEvent(match::kEVENT_POINT));
    // Cues reserved n frames on play in the (n - 1)-th step after this frame's.
    EXPECT_EQ(speak(40), (std::vector<Heard>{{5, 134, 0}, {5, 29, 19}}));
    EXPECT_EQ(m().umpire().pending(), matchVoice::kNONE);
}

TEST_F(Umpire, FortyAllIsDeuceWithDeuceOnAndTheScoreCallWithout) {
    begin(kDeuceOn);
    play("000111");
    EXPECT_EQ(speak(1), (std::vector<Heard>{{2, 47, 0}}));
    // The advantage names the point player (slot 1, character 5).
    play("1");
    EXPECT_EQ(speak(1), (std::vector<Heard>{{5, 5, 0}}));

    begin(kDeuceOff);
    play("000111");
    EXPECT_EQ(speak(1), (std::vector<Heard>{{2, 46, 0}}));
}

TEST_F(Umpire, ScoreCallsByThePointsOfServerAndReceiver) {
    const struct {
        const char* roles;
        int cue;
    } cases[] = {{"S", 35}, {"R", 32}, {"RR", 33}, {"SRR", 36}, {"SSR", 40}, {"SSSRR", 45}, {"RRRS", 37}};
    for (const auto& c : cases) {
        begin(kDeuceOff);
        playByRole(c.roles);
        EXPECT_EQ(speak(1), (std::vector<Heard>{{2, c.cue, 0}})) << c.roles;
    }
}

TEST_F(Umpire, ALetAfterAFaultWithAndWithoutTheNetUmpire) {
    const struct {
        bool netUmpire, fault;
        std::vector<Heard> calls;
    } cases[] = {{true, true, {{5, 135, 0}, {2, 5, 29}}},
                 {true, false, {{5, 135, 0}, {2, 3, 29}}},
                 {false, true, {{2, 6, 0}}},
                 {false, false, {{2, 4, 0}}}};
    for (const auto& c : cases) {
        begin(kDeuceOff);
        // Stage 0 has a net umpire, stage 3 none.
        courtOfficialManager& officials = *g_pTennis->pOfficialManager_;
        officials.finish();
        g_pTennis->pField_->stage = c.netUmpire ? 0 : 3;
        officials.initPerStage();
        ASSERT_EQ(c.netUmpire, officials.hasNetUmpire());
        if (c.fault) {
            m().ready();
            m().serve();
            m().checkBallEvent(match::kBALL_FAULT);
            // The crowd's groan at once, the umpire's call in the frame step.
            EXPECT_EQ(speak(1), (std::vector<Heard>{{8, 21, 0}, {5, 133, 0}}));
        }
        m().ready();
        m().serve();
        m().checkBallEvent(match::kBALL_LET);
        EXPECT_EQ(speak(40), c.calls) << c.netUmpire << c.fault;
    }
}

TEST_F(Umpire, TieBreakNumbersAndTheLeadersName) {
    begin(kTiebreak);
    ASSERT_TRUE(m().isTiebreak());
    play("0001");
    // 3 then 1, then the leader (slot 0, character 2) on the voice slot.
    EXPECT_EQ(speak(80), (std::vector<Heard>{{5, 123, 0}, {5, 108, 29}, {2, 9, 59}}));
    play("1101");
    EXPECT_EQ(speak(80), (std::vector<Heard>{{5, 124, 0}, {5, 111, 29}}));
    for (int i = 0; i < 8; ++i) play("01");
    speak(80);
    outBy(1);
    ASSERT_EQ(m().getPoints(0), 13);
    ASSERT_EQ(m().getPoints(1), 12);
    EXPECT_EQ(speak(80), (std::vector<Heard>{{5, 134, 0}}));
}

TEST_F(Umpire, AServerIsCalledOncePerGame) {
    begin(kDeuceOff);
    const long server = m().getServer();
    characters(server == 0 ? 2 : 5, server == 0 ? 5 : 2, 0, 0);
    m().setEvent(match::kEVENT_SERVER);
    EXPECT_EQ(speak(1), (std::vector<Heard>{{5, 79, 0}}));
    EXPECT_TRUE(m().umpire().isServer_called(server));
    for (int i = 0; i < 3; ++i) {
        playByRole("S");
        speak(1);
        m().umpire().playVoice_point();
        m().setEvent(match::kEVENT_SERVER);
        EXPECT_TRUE(speak(1).empty());
        EXPECT_FALSE(m().umpire().isPoint_call());
    }
    // The game is won: the next game's server (character 5) is called.
    playByRole("S");
    ASSERT_NE(m().getServer(), server);
    speak(1);
    m().setEvent(match::kEVENT_SERVER);
    EXPECT_EQ(speak(1), (std::vector<Heard>{{5, 82, 0}}));
}

TEST_F(Umpire, TheTieBreakIsAnnouncedOnceBeforeTheServer) {
    begin(kTiebreak);
    const long server = m().getServer();
    m().setEvent(match::kEVENT_SERVER);
    EXPECT_EQ(speak(80), (std::vector<Heard>{{5, 103, 0}, {5, server == 0 ? 79 : 82, 59}}));
    EXPECT_TRUE(m().checkEvent(match::kEVENT_TIEBREAK));
    EXPECT_EQ(m().umpire().pending(), matchVoice::kNONE);

    // The next server of the tie-break: no second announcement.
    play(server == 0 ? "0" : "1");
    ASSERT_NE(m().getServer(), server);
    speak(80);
    m().setEvent(match::kEVENT_SERVER);
    EXPECT_EQ(speak(80), (std::vector<Heard>{{5, server == 0 ? 82 : 79, 0}}));
    EXPECT_FALSE(m().isEvent(match::kEVENT_TIEBREAK));
}

TEST_F(Umpire, TheMostImportantEventOfTheFrameIsCalled) {
    begin(kDeuceOff);
    m().setEvent(match::kEVENT_FAULT);
    m().setEvent(match::kEVENT_SERVER);
    EXPECT_EQ(m().umpire().pending(), 2);
    EXPECT_EQ(speak(1), (std::vector<Heard>{{5, 133, 0}}));
    EXPECT_TRUE(speak(1).empty());
}

TEST_F(Umpire, ChallengePlayCallsNoPointsAndAnnouncesTheMissionOncePerServer) {
    begin({.type = 0, .games = 6, .master = 0, .mode = 4});
    ASSERT_TRUE(g_pTennis->isChallenge());
    for (long e = match::kEVENT_NOT_CROSSED; e <= match::kEVENT_POINT; ++e) {
        m().setEvent(e);
        EXPECT_TRUE(speak(1).empty()) << e;
    }
    // The judge announces the first day's mission.
    m().setEvent(match::kEVENT_SERVER);
    EXPECT_EQ(speak(1), (std::vector<Heard>{{6, 23, 0}}));
    m().setEvent(match::kEVENT_SERVER);
    EXPECT_TRUE(speak(1).empty());
}

TEST_F(Umpire, AttractScenesWithoutPlayCallNoServer) {
    begin({.type = 1, .master = 0, .challenger = 1, .mode = 1});
    ASSERT_TRUE(g_pTennis->pLoopManager_->checkMode(1));
    const long server = m().getServer();
    usrAdvLoop* attract = usrAdvLoop::root();
    ASSERT_NE(attract, nullptr);
    // How to play and the player introduction show no match.
    for (long scene : {2L, 4L}) {
        attract->slAdvdemo_ = scene;
        m().setEvent(match::kEVENT_SERVER);
        EXPECT_TRUE(speak(1).empty()) << scene;
    }
    attract->slAdvdemo_ = 1;
    m().setEvent(match::kEVENT_SERVER);
    EXPECT_EQ(speak(1), (std::vector<Heard>{{5, server == 0 ? 79 : 82, 0}}));
}

TEST_F(Umpire, InDoublesTheCallNamesThePointsServerOrReceiverOfTheSide) {
    begin({.type = 2, .players = 4, .games = 6, .master = 0});
    // The fourth game's first point: slot 3 served it to slot 0.
    play("ABA");
    point(1);
    ASSERT_EQ(m().getServer(), 3);
    ASSERT_EQ(m().getPoint_server(), 3);
    ASSERT_EQ(m().getPoint_receiver(), 0);
    characters(1, 2, 3, 4);
    speak(1);
    const struct {
        long character, plno;
        int advantage;
    } cases[] = {{3, 2, 1}, {2, 1, 4}, {1, 0, 1}};
    for (const auto& c : cases) {
        s->playVoice_player_advantage(c.character, c.plno, false, 0);
        const auto p = plays();
        ASSERT_EQ(p.size(), 1u) << c.plno;
        EXPECT_EQ(p[0].cue, c.advantage) << c.plno;
        mark();
    }
    // Partners sharing a character: 15 for the side whose representative
    // has the lower slot; the server call by the current server.
    characters(1, 2, 1, 4);
    s->playVoice_player_advantage(1, 2, false, 0);
    s->playVoice_player_server(1, 0, false, 0);
    const auto p = plays();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].cue, 20);
    EXPECT_EQ(p[1].cue, 98);  // server 3: 3 > its partner 1
}

}  // namespace
