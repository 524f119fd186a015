// The voice calls: names and score calls by character (with the shared-
// character entries), the out call before a score call, shot shouts, ranks
// and the crowd's random shouts.
#include <cmath>

#include <string>

#include "game/core/Vs.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "src/scene/Random.h"
#include "tests/game/sound/SoundFixture.h"

namespace {

using soundtest::Call;
using soundtest::SoundOnRoot;

// Every test starts as singles and switches to four players itself when it needs doubles. The cue
// numbers checked below are offsets from a call's first cue plus the character, so each test sets
// its characters before it calls.
class Voice : public SoundOnRoot {
protected:
    void SetUp() override {
        SoundOnRoot::SetUp();
        playerCount(2);
    }
    void TearDown() override {
        // The crowd test reseeds the shared generator, so a fixed seed is put back here and no
        // later test depends on which kind ran last.
        _sRandom::initRandMT(5489);
        SoundOnRoot::TearDown();
    }
    // The game's player count, with each player's rival and partner slots
    // set from it as a match's set-up does.
    static void playerCount(long n) {
        // The count goes in before the set_plno loop, because the rival and partner slots worked
        // out there depend on it. All four slots are set, even in singles.
        g_pTennis->slPlayerNum_ = n;
        for (long i = 0; i < 4; ++i) g_pTennis->pPlayer_[i]->set_plno(i);
    }
    void characters(long a, long b, long c = 0, long d = 0) {
        const long list[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i) g_pTennis->pPlayer_[i]->slChara = static_cast<int32_t>(list[i]);
    }
    // The one cue played since the mark.
    Call only() {
        const auto p = plays();
        EXPECT_EQ(p.size(), 1u);
        // An empty Call after the failed size check lets the caller's own checks fail too, instead
        // of reading past the end of an empty list.
        return p.empty() ? Call{} : p[0];
    }
};

TEST_F(Voice, PlayersSharingACharacterAreTheLowerSlotFifteenAndTheOtherSixteen) {
    // With the same character in both slots the character alone can't tell the players apart, so
    // plno has to choose the entry. The shared pair lies 20 and 21 above the call's first cue: the
    // game call starts at 27, giving 47 for slot 0 and 48 for slot 1.
    characters(4, 4);
    enum Kind { ADVANTAGE, GAME, SERVER, GAMESETMATCH };
    const struct {
        Kind kind;
        long plno;
        int cue;
    } cases[] = {{ADVANTAGE, 0, 20},    {ADVANTAGE, 1, 21}, {GAME, 0, 47},         {GAME, 1, 48},
                 {SERVER, 0, 97},       {SERVER, 1, 98},    {GAMESETMATCH, 0, 72}, {GAMESETMATCH, 1, 73}};
    for (const auto& c : cases) {
        mark();
        switch (c.kind) {
        case ADVANTAGE: s->playVoice_player_advantage(4, c.plno, false, 0); break;
        case GAME: s->playVoice_player_game(4, c.plno, false, 0); break;
        case SERVER: s->playVoice_player_server(4, c.plno, false, 0); break;
        case GAMESETMATCH: s->playVoice_player_gamesetmatch(4, c.plno, false, 0); break;
        }
        const Call call = only();
        EXPECT_EQ(call.sheet, 5);
        EXPECT_EQ(call.cue, c.cue);
        // Without an out call the score call itself goes on player 0. Player 1 is used when an out
        // call comes first, as the next test shows.
        EXPECT_EQ(call.player, 0);
    }
    mark();
    // A reserved cue needs a frame to run before it is heard. Names start at 7, so slot 1 of the
    // shared pair is 7 + 21 = 28.
    s->playVoice_player_name_reserve(4, 1, 1);
    frames(1);
    EXPECT_EQ(only().cue, 28);

    // With different characters the shared entries no longer apply and the character picks the cue
    // directly.
    characters(3, 5);
    mark();
    s->playVoice_player_advantage(3, 0, false, 0);
    EXPECT_EQ(only().cue, 3);
    mark();
    s->playVoice_player_game(99, 0, false, 0);  // outside 0..15: as 0
    EXPECT_EQ(only().cue, 27);
}

TEST_F(Voice, TheOutCallComesFirstAndTheScoreCallFollowsOnTheVoiceSlot) {
    characters(2, 6);
    s->playVoice_player_advantage(2, 0, true, 20);
    const int64_t start = step();
    auto p = plays();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].sheet, 5);
    EXPECT_EQ(p[0].cue, 134);
    EXPECT_EQ(p[0].player, 0);
    // Nineteen frames are one short of the delay of 20, so the out call is still alone. The next
    // frame brings the score call.
    frames(19);
    EXPECT_EQ(plays().size(), 1u);
    frames(1);
    p = plays();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].cue, 2);
    EXPECT_EQ(p[1].player, 1);
    // Queued before the frame's own step, which counts as the first.
    EXPECT_EQ(p[1].step, start + 19);
}

TEST_F(Voice, DoublesGameSetAndMatchNamesThePartner120FramesLater) {
    playerCount(4);
    g_pTennis->pVs_->master = 0;
    characters(1, 2, 3, 4);
    // Slots 0 and 2 are partners, so either may be passed in and the calls must be the same: 52 +
    // character 1 = 53 for the match call, then 7 + character 3 = 10 for the partner's name.
    for (long plno : {0, 2}) {
        mark();
        s->playVoice_player_gamesetmatch(s->characterOf(plno), plno, false, 0);
        const int64_t start = step();
        ASSERT_EQ(plays().size(), 1u);
        EXPECT_EQ(plays()[0].cue, 53);  // the lower slot's character first
        frames(120);
        const auto p = plays();
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[1].sheet, 2);
        EXPECT_EQ(p[1].cue, 10);
        EXPECT_EQ(p[1].player, 1);
        // The call is made before the frame's own step, so a wait of 120 frames ends 119 steps
        // after the start.
        EXPECT_EQ(p[1].step, start + 119);
    }
    // With the out call, the match call after the delay and the name 120 later.
    mark();
    s->playVoice_player_gamesetmatch(1, 0, true, 20);
    const int64_t start = step();
    frames(140);
    const auto p = plays();
    ASSERT_EQ(p.size(), 3u);
    // The match call has its own out cue, sheet 2 cue 1, not the sheet 5 cue 134 that goes before
    // an advantage.
    EXPECT_EQ(p[0].sheet, 2);
    EXPECT_EQ(p[0].cue, 1);
    EXPECT_EQ(p[1].cue, 53);
    EXPECT_EQ(p[1].step, start + 19);
    EXPECT_EQ(p[2].cue, 10);
    // The two waits add up: 20 + 120 = 140 frames, heard at step 139 after the start.
    EXPECT_EQ(p[2].step, start + 139);
}

TEST_F(Voice, ShotShoutsRanksAndNames) {
    // Kinds 1 to 3 add 0 to 2 to the character's first shout cue. Character 1 with kind 3 gives 33
    // + 2 = 35, and the out-of-range character 99 gets the same cue as character 12 for kind 2.
    const struct {
        long character, kind;
        int cue;
    } shots[] = {{0, 1, 9}, {12, 2, 10}, {13, 3, 11}, {14, 1, 9}, {8, 1, 0}, {1, 3, 35}, {99, 2, 10}};
    for (const auto& c : shots) {
        characters(c.character, 0);
        mark();
        s->playVoice_player_shot(0, c.kind);
        const Call call = only();
        EXPECT_EQ(call.sheet, 10);
        EXPECT_EQ(call.cue, c.cue);
    }
    mark();
    // Kinds 0 and 4 lie just outside 1 to 3 and must stay silent.
    s->playVoice_player_shot(0, 0);
    s->playVoice_player_shot(0, 4);
    EXPECT_TRUE(plays().empty());

    // The rank is held to 0..7 and added to 15: 9 becomes 7 and plays 22, -3 becomes 0 and plays
    // 15.
    for (const auto& [rank, cue] : std::vector<std::pair<long, int>>{{9, 22}, {-3, 15}, {3, 18}}) {
        mark();
        s->playVoice_rank(rank);
        const Call call = only();
        EXPECT_EQ(call.sheet, 6);
        EXPECT_EQ(call.cue, cue);
    }
    // Names are 7 + character, but character 14 has its own cue 31, and 15 falls back to the cue
    // of character 0.
    for (const auto& [character, cue] : std::vector<std::pair<long, int>>{{0, 7}, {12, 19}, {14, 31}, {15, 7}}) {
        mark();
        s->playVoice_player_name(character);
        EXPECT_EQ(only().cue, cue);
    }
}

// The crowd's draws are followed on a generator of the test's own, seeded as
// the engine's.
TEST_F(Voice, TheCrowdShoutsAtRandomPointsInTheDrawOrder) {
    for (long kind : {0, 1, 2, 3}) {
        const unsigned long seed = 1000 + static_cast<unsigned long>(kind);
        _sRandom::initRandMT(seed);
        _sRandomObject mirror(seed);
        // The second shout is read from seReserve[0] below, so the one still queued from the
        // previous kind has to go first.
        s->resetSe();
        mark();
        s->playVoice_audience(kind);

        // The first draw picks the side of the first shout, and the second shout takes the other
        // side. From here the mirror must draw exactly as often and in the same order as the
        // engine, or every later value shifts.
        const bool side = (mirror.genrand_int32() & 1u) == 0;
        _sSerial::_sVector3d expected[2];
        unsigned long cues[2] = {0, 0};
        long delay = 0, firstSheet = 12;
        for (int shout = 0; shout < 2; ++shout) {
            const long r = static_cast<long>(mirror.genrand_int32() & 0xFFFFu);
            // Half a turn is 32768, so each shout falls in a 270 degree arc, and the two arcs
            // mirror each other. With r = 50000 the remainder is 848, giving 8192 - 848 = 7344 on
            // one side and -7344 on the other, about 40 degrees either way.
            const long a = ((shout == 0) == side) ? 8192 - r % 49152 : r % 49152 - 8192;
            const float f = 1.0f + 399.0f * mirror.genrand_f32();
            const float t = static_cast<float>(a) * static_cast<float>(M_PI) / 32768.0f;
            // Angle 0 points along negative z, and the distance f runs from 1 to 400 on the ground
            // plane.
            expected[shout] = {f * std::sin(t), 0.0f, -f * std::cos(t)};
            // Kinds 0 and 1 draw a cue for both shouts and kind 3 for the first only. Kind 2 draws
            // none, so its shouts keep cue 0.
            if (kind == 0) cues[shout] = 3 + mirror.genrand_int32() % 3;
            if (kind == 1) cues[shout] = 8 + mirror.genrand_int32() % 2;
            if (shout == 0 && kind == 3) {
                firstSheet = 3;
                cues[0] = (mirror.genrand_int32() & 1u) != 0 ? 4 : 3;
            }
            // The delay is the last draw, made for the second shout only.
            if (shout == 1) delay = 5 + static_cast<long>(mirror.genrand_int32() % 5);
        }

        const auto p = plays();
        // Kind 2 plays a fixed cue 11 ahead of the first shout, which is why the shout is taken
        // from the back of the list.
        ASSERT_EQ(p.size(), kind == 2 ? 2u : 1u) << kind;
        if (kind == 2) {
            EXPECT_EQ(p[0].sheet, 12);
            EXPECT_EQ(p[0].cue, 11);
        }
        EXPECT_EQ(p.back().sheet, firstSheet);
        EXPECT_EQ(static_cast<unsigned long>(p.back().cue), cues[0]);

        // No frame has run since the call, so the second shout is still queued with its full
        // delay. It stays on sheet 12 even for kind 3, whose first shout comes from sheet 3.
        const SeReserve& queued = s->seReserve[0];
        EXPECT_EQ(queued.sheet, 12);
        EXPECT_EQ(static_cast<unsigned long>(queued.cue), cues[1]);
        EXPECT_EQ(queued.delay, delay);
        EXPECT_GE(delay, 5);
        EXPECT_LE(delay, 9);
        EXPECT_FLOAT_EQ(queued.position.x, expected[1].x);
        EXPECT_FLOAT_EQ(queued.position.z, expected[1].z);
        EXPECT_EQ(queued.position.y, 0.0f);
        EXPECT_LE(std::hypot(queued.position.x, queued.position.z), 400.0f + 1e-3f);
        EXPECT_TRUE(queued.overlap);
    }
}

// The master's slot as the root's sides give it; rounds 1 and 4 invert.
TEST_F(Voice, DoublesGameSetAndMatchOrderFollowsTheMasterAndTheRound) {
    playerCount(4);
    g_pTennis->slGameType_ = 2;
    // Master 0 puts slot 0 first and master 1 slot 2, and rounds 1 and 4 swap them. With
    // characters 1 and 3 there, slot 0 first gives 53 then 10, and slot 2 first gives 52 + 3 = 55
    // then 7 + 1 = 8.
    const struct {
        long master;
        long round;
        int first;
        int partner;
    } cases[] = {{0, 0, 53, 10}, {1, 0, 55, 8}, {0, 1, 55, 8}, {1, 1, 53, 10},
                 {0, 4, 55, 8},  {1, 4, 53, 10}, {0, 2, 53, 10}, {1, 3, 55, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE("master " + std::to_string(c.master) + " round " + std::to_string(c.round));
        vs& sides = *g_pTennis->pVs_;
        sides.init();
        sides.reqStart_game(c.master);
        sides.setStart_game();
        // The start sets the master's player up anew: the characters after it.
        characters(1, 2, 3, 4);
        ASSERT_EQ(c.master == 0 ? 0 : 2, sides.getGame_master_plno());
        g_pTennis->pMatch_->setRound(c.round);
        // Whichever partner is passed in, the order must come from the master and the round alone.
        for (long plno : {0, 2}) {
            mark();
            s->playVoice_player_gamesetmatch(s->characterOf(plno), plno, false, 0);
            frames(120);
            const auto p = plays();
            ASSERT_EQ(p.size(), 2u);
            EXPECT_EQ(p[0].cue, c.first) << plno;
            EXPECT_EQ(p[1].cue, c.partner) << plno;
        }
    }
}

}  // namespace
