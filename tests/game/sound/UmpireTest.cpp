// The chair umpire's calls from the match's events: the most important
// event of the frame wins, the out call before a score call, the score
// table, deuce, lets, tie-break numbers and the server calls.
#include "game/core/MtrLoop.h"
#include "game/sound/PendingMatch.h"
#include "tests/game/sound/SoundFixture.h"

namespace {

using soundtest::Call;
using soundtest::SoundOnRoot;

class Umpire : public SoundOnRoot {
protected:
    void SetUp() override {
        SoundOnRoot::SetUp();
        g_pTennis->slPlayerNum_ = 2;
        s->pendingGame().match = &m;
        s->pendingGame().player[0].character = 2;
        s->pendingGame().player[1].character = 5;
        m.voice.init();
    }
    void TearDown() override {
        s->pendingGame().match = nullptr;
        SoundOnRoot::TearDown();
    }
    void speak() { m.voice.playVoice(m, *s); }
    // The (sheet, cue, frames after the call) of every cue within the frames.
    struct Heard {
        int sheet, cue;
        int64_t after;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard(int framesToRun) {
        const int64_t start = step();
        frames(framesToRun);
        std::vector<Heard> out;
        for (const Call& c : plays()) out.push_back({c.sheet, c.cue, c.step - start});
        return out;
    }

    PendingMatch m;
};

TEST_F(Umpire, AGamePointWonByAnOutIsTheOutCallThenTheGameCall) {
    m.pointFlags |= PendingMatch::kFLAG_OUT;
    m.pointPlayer = 0;
    for (long e : {5, 9, 10}) m.setEvent(e);
    speak();
    EXPECT_EQ(m.voice.pending(), matchVoice::kNONE);
    // Cues reserved n frames on play in the (n - 1)-th step after this frame's.
    EXPECT_EQ(heard(40), (std::vector<Heard>{{5, 134, 0}, {5, 29, 19}}));
}

TEST_F(Umpire, FortyAllIsDeuceWithDeuceOnAndTheScoreCallWithout) {
    m.points[0] = m.points[1] = 3;
    m.setEvent(9);
    m.setEvent(8);
    speak();
    EXPECT_EQ(heard(1), (std::vector<Heard>{{2, 47, 0}}));

    mark();
    m.settings = 0;
    m.setEvent(9);
    speak();
    EXPECT_EQ(heard(1), (std::vector<Heard>{{2, 46, 0}}));
}

TEST_F(Umpire, ScoreCallsBySidesOfServerAndReceiver) {
    const struct {
        long server;
        uint8_t p0, p1;
        int cue;  // -1: none
    } cases[] = {{0, 0, 1, 32}, {0, 2, 1, 40}, {0, 3, 2, 45}, {0, 1, 3, 37}, {1, 1, 3, 44},
                 {1, 0, 2, 39}, {0, 4, 0, -1}, {0, 0, 0, -1}};
    for (const auto& c : cases) {
        mark();
        m.server = c.server;
        m.receiver = 1 - c.server;
        m.points[0] = c.p0;
        m.points[1] = c.p1;
        m.setEvent(9);
        speak();
        const auto h = heard(1);
        if (c.cue < 0) {
            EXPECT_TRUE(h.empty());
        } else {
            EXPECT_EQ(h, (std::vector<Heard>{{2, c.cue, 0}})) << c.server << " " << int(c.p0) << "-" << int(c.p1);
        }
    }
    // An advantage after deuce names the point player.
    mark();
    m.server = 0;
    m.receiver = 1;
    m.points[0] = 3;
    m.points[1] = 4;
    m.pointPlayer = 1;
    m.setEvent(9);
    speak();
    EXPECT_EQ(heard(1), (std::vector<Heard>{{5, 5, 0}}));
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
        mark();
        s->pendingGame().netUmpire = c.netUmpire;
        m.pointFlags = c.fault ? PendingMatch::kFLAG_FAULT : 0;
        m.setEvent(3);
        speak();
        EXPECT_EQ(heard(40), c.calls);
    }
}

TEST_F(Umpire, TieBreakNumbersAndTheLeadersName) {
    m.pointFlags = PendingMatch::kFLAG_TIEBREAK;
    m.pointServer = 1;
    m.pointReceiver = 0;
    m.points[1] = 1;
    m.points[0] = 3;
    m.setEvent(9);
    speak();
    // 3 then 1, then the leader (slot 0, character 2) on the voice slot.
    EXPECT_EQ(heard(80), (std::vector<Heard>{{5, 123, 0}, {5, 108, 29}, {2, 9, 59}}));

    mark();
    m.points[0] = m.points[1] = 4;
    m.setEvent(9);
    speak();
    EXPECT_EQ(heard(80), (std::vector<Heard>{{5, 124, 0}, {5, 111, 29}}));

    mark();
    m.pointFlags |= PendingMatch::kFLAG_OUT;
    m.points[0] = 13;
    m.points[1] = 12;
    m.setEvent(9);
    speak();
    EXPECT_EQ(heard(80), (std::vector<Heard>{{5, 134, 0}}));
}

TEST_F(Umpire, AServerIsCalledOncePerGame) {
    m.setEvent(0);
    speak();
    EXPECT_EQ(heard(1), (std::vector<Heard>{{5, 79, 0}}));
    EXPECT_TRUE(m.voice.isServer_called(0));
    mark();
    m.voice.playVoice_point();
    m.setEvent(0);
    speak();
    EXPECT_TRUE(heard(1).empty());
    EXPECT_FALSE(m.voice.isPoint_call());
    m.voice.clearGame();
    m.setEvent(0);
    speak();
    EXPECT_EQ(heard(1), (std::vector<Heard>{{5, 79, 0}}));
}

TEST_F(Umpire, TheTieBreakIsAnnouncedOnceBeforeTheServer) {
    m.pointFlags = PendingMatch::kFLAG_TIEBREAK;
    m.server = 1;
    m.setEvent(0);
    speak();
    EXPECT_EQ(m.raised, (std::vector<long>{0, 13}));
    EXPECT_EQ(m.voice.pending(), matchVoice::kNONE);
    EXPECT_EQ(heard(80), (std::vector<Heard>{{5, 103, 0}, {5, 82, 59}}));

    // The next server of the tie-break: no second announcement.
    mark();
    m.server = 0;
    m.setEvent(0);
    speak();
    EXPECT_EQ(heard(80), (std::vector<Heard>{{5, 79, 0}}));
}

TEST_F(Umpire, TheMostImportantEventOfTheFrameIsCalled) {
    m.setEvent(1);
    m.setEvent(0);
    EXPECT_EQ(m.voice.pending(), 2);
    speak();
    EXPECT_EQ(heard(1), (std::vector<Heard>{{5, 133, 0}}));
    mark();
    speak();
    EXPECT_TRUE(heard(1).empty());
}

TEST_F(Umpire, ChallengePlayCallsNoPointsAndAnnouncesTheMissionOncePerServer) {
    g_pTennis->pLoopManager_->setMode(4);
    game_.frame();
    ASSERT_TRUE(g_pTennis->isChallenge());
    mark();
    for (long e : {4, 5, 6, 7, 8, 9}) {
        m.setEvent(e);
        speak();
    }
    EXPECT_TRUE(heard(1).empty());
    m.setEvent(0);
    speak();
    m.setEvent(0);
    speak();
    EXPECT_EQ(s->pendingGame().challengeVoices, 1);
}

TEST_F(Umpire, AttractScenesWithoutPlayCallNoServer) {
    for (int i = 0; i < 20 && !g_pTennis->pLoopManager_->checkMode(1); ++i) game_.frame();
    ASSERT_TRUE(g_pTennis->pLoopManager_->checkMode(1));
    mark();
    s->pendingGame().advdemo = 2;
    m.setEvent(0);
    speak();
    EXPECT_TRUE(heard(1).empty());
    s->pendingGame().advdemo = 1;
    m.setEvent(0);
    speak();
    EXPECT_EQ(heard(1), (std::vector<Heard>{{5, 79, 0}}));
}

}  // namespace
