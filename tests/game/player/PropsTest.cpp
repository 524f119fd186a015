// Props, feet and voices on the headless root: the player's sounds read
// from the kit's cue record, the footprints from the game effects' list,
// and the scripted scenes' events with the ball in a hand and the trophy
// held, on motion files written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "game/ball/Ball.h"
#include "game/ball/SingleMotion.h"
#include "game/cloth/ClothManager.h"
#include "game/core/Impact.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/match/Match.h"
#include "game/player/MotScript.h"
#include "game/player/MotionLoad.h"
#include "game/player/Player.h"
#include "game/player/PlayerLoad.h"
#include "game/player/PlayerManager.h"
#include "game/screen/arcade/AcEndingLoop.h"
#include "src/scene/Node.h"
#include "src/scene/Random.h"
#include "tests/game/player/PlayerFiles.h"
#include "tools/writers/AnimFixture.h"
#include "tests/game/sound/SoundFixture.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

namespace {

// Calls the player's sound, footprint and scene-event methods directly and checks what they leave
// behind: logged cue plays, new marks in the effects' list, and fields of the player, ball and
// trophies. The base fixture builds the root in its own folder and makes slot 0 an entered player
// in the ready status. The footprint and scene fixtures extend its SetUp, so each stops early if
// the one before it failed. Sound tests call mark(), then the method, then count the plays since
// the mark. Tests that need a model or motions must go through loadMotions first, and TearDown
// puts back the static switches that tests change.
class Props : public playerfiles::RootInFolder, public soundtest::CueLog {
protected:
    Props() : RootInFolder("props") {}
    void SetUp() override {
        // The cue sheets numbered as the root's sound numbers them.
        emu::kit::reset();
        // The root has to exist before anything below touches g_pTennis. A fatal failure inside
        // the base SetUp returns from that function alone, so this one must ask for it and stop.
        RootInFolder::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(loadSheets(g_pTennis->pSound_));
        g_pTennis->slPlayerNum_ = 2;
        player& p = pl(0);
        p.slChara = 0;
        p.setPlayerData();
        p.bEntry = 1;
        p.vPos = {10.0f, 0.0f, 100.0f};
        m().setStatus_ready();
        // The switch is static and outlives the test, so its value is kept here for TearDown to
        // write back.
        ex_ = tennis::bSe_ex_;
    }
    void TearDown() override {
        // finish() is called just for tests whose load succeeded; loaded_ is set right after that
        // load.
        if (loaded_) g_pTennis->pPlayerLoad_->finish();
        // Tests point this at an ending screen on their own stack, which is gone by now, so the
        // pointer must not reach the next test.
        usrAcEndingLoop::current = nullptr;
        tennis::bFoot_sound_ = true;
        tennis::bSe_ex_ = ex_;
        RootInFolder::TearDown();
    }
    static player& pl(long slot) { return *g_pTennis->pPlayer_[slot]; }
    static match& m() { return *g_pTennis->pMatch_; }
    static ball& b() { return *g_pTennis->pFirstBall_; }
    // Plays on a sheet since the mark (cue -1: any).
    long played(int32_t sheet, int32_t cue = -1) const {
        long n = 0;
        // Each matching call adds 1. Cue 0 is a real cue, which is why the wildcard is a negative
        // number rather than zero.
        for (const soundtest::Call& c : plays()) n += c.sheet == sheet && (cue < 0 || c.cue == cue);
        return n;
    }
    // A reaction may use any cue of its group, so callers compare these sums with zero instead of
    // expecting a particular cue.
    long cheers() const { return played(12, 3) + played(12, 4) + played(12, 5); }
    long sighs() const { return played(12, 8) + played(12, 9); }

    // The four motion files, players 0 and 1 of character 0 loaded, player
    // 0's motions bound and the ball's motions given to the ball.
    void loadMotions(const motionfile::Entries& entries = {}) {
        // An ASSERT in here leaves just this helper, so a caller that goes on to use the model
        // must check HasFatalFailure itself.
        playerfiles::load(2, {0, 0, 0, 0}, entries);
        if (HasFatalFailure()) return;
        loaded_ = true;
        player& p = pl(0);
        p.initMotionPerMatch();
        p.initMotionPerPoint();
        ASSERT_NE(nullptr, p.apAnimation.get());
        ASSERT_NE(nullptr, p.pPropMotion.get());
        motionload& files = *g_pTennis->pMotionLoad_;
        // The ball gets its table before initMotionPerLoad, so that its per-load setup finds the
        // motions already in place.
        b().setMotionDatabase(files.getAnimDB(motionload::kBALL), mt_ball::kCOUNT);
        b().initMotionPerLoad();
    }
    // The table is indexed by motion ID and holds null where this character has no such motion
    // bound.
    bool attached(long id) const { return pl(0).apAnimation[id] != nullptr; }

    bool loaded_ = false;
    bool ex_ = true;
};

// ------------------------------------------------------------ sounds

tnsSwingData swingRecord(uint32_t flag, uint32_t soundFlag = 0, float voicePower = 2.0f) {
    // Fields not set below are zero. With the default arguments the record asks for no voice: no
    // sound flag is set, and the voice power of 2 is above every power tested here.
    tnsSwingData s{};
    s.ulFlag = flag;
    s.ulSoundFlag = soundFlag;
    s.fVoice_power = voicePower;
    return s;
}

// The swing flag picks the group and the power picks the cue inside it. With 0x400000 the limit is
// inclusive: 0.5 gives cue 8 and 0.4999 cue 9. A drop overrides 0x400000 and gives cue 0, but
// 0x1000000 keeps its own cues 1 and 2 even on a drop.
TEST_F(Props, RacketCuesByGroupAndPower) {
    struct Case {
        uint32_t flag;
        bool drop;
        bool ex;
        float power;
        int32_t sheet;
        int32_t cue;
    };
    // Plain swings use sheet 8. With the ex switch on, the rows fit 27 plus the whole part of
    // seven times the power: 0.72 gives 5.04 and so cue 32. With it off the cue does not simply
    // rise with power, as 0.7 gives 18 and 0.75 gives 15.
    const Case cases[] = {
        {0x400000, false, true, 0.5f, 11, 8},    {0x400000, false, true, 0.4999f, 11, 9},
        {0x1000000, true, true, 0.0f, 11, 2},   {0x1000000, true, true, 0.5f, 11, 1},
        {0x400000, true, true, 1.0f, 11, 0},    {0x0, true, false, 1.0f, 11, 0},
        {0x200000, false, true, 0.5f, 11, 3},   {0x200000, false, true, 0.2f, 11, 4},
        {0x100000, false, true, 0.0f, 11, 7},   {0x100000, false, true, 0.34f, 11, 6},
        {0x100000, false, true, 1.0f, 11, 5},   {0x0, false, true, 1.0f, 8, 34},
        {0x0, false, true, 0.0f, 8, 27},        {0x0, false, true, 0.5f, 8, 30},
        {0x0, false, true, 0.72f, 8, 32},       {0x0, false, false, 1.0f, 8, 20},
        {0x0, false, false, 0.0f, 8, 5},        {0x0, false, false, 0.7f, 8, 18},
        {0x0, false, false, 0.75f, 8, 15},      {0x0, false, false, 0.6f, 8, 14},
    };
    player& p = pl(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.flag << std::dec << " drop " << c.drop << " ex " << c.ex
                                          << " power " << c.power);
        mark();
        tennis::bSe_ex_ = c.ex;
        p.fPower = c.power;
        // The whole flag word is replaced, so no bit from the previous row can affect the choice.
        p.ulFlag = c.drop ? uint32_t{player::kFLAG_DROP} : 0u;
        const tnsSwingData s = swingRecord(c.flag);
        p.playSe_racket(&s);
        // Counting both sheets together shows that a single racket cue was played; the next check
        // then pins which one, so a second cue beside the right one would fail here.
        ASSERT_EQ(1, played(11) + played(8));
        EXPECT_EQ(1, played(c.sheet, c.cue));
        // A drop shot always draws the crowd's reaction.
        EXPECT_EQ(c.drop, cheers() > 0);
        EXPECT_EQ(0, played(10));
    }
}

// The cue numbers of the voices are not written down. They are learned by asking the sound for
// voices 1 to 3 directly, and playSe_racket must then play the same cues.
TEST_F(Props, ShotVoicesNeedTheirPower) {
    player& p = pl(0);
    int32_t voice[4] = {};
    for (long n = 1; n <= 3; ++n) {
        mark();
        g_pTennis->pSound_->playVoice_player_shot(0, n);
        ASSERT_EQ(1, played(10));
        voice[n] = plays()[0].cue;
    }
    // If the pair shared a cue, the random choice between them could not be seen below.
    ASSERT_NE(voice[1], voice[2]);
    struct Case {
        uint32_t soundFlag;
        float voicePower;
        float power;
        int expected;  // 0 none, 3, or 12: one of 1 and 2 by the random draw
    };
    // The power must reach the record's voice power, equality included: at 0.5 a power of 0.5
    // speaks and 0.49 does not. Sound flag 0x2 asks for the random pair and 0x4 for voice 3. With
    // both set (0x6) the pair wins, and with neither there is no voice whatever the power.
    const Case cases[] = {{0x2, 0.5f, 0.5f, 12}, {0x2, 0.5f, 0.49f, 0}, {0x2, 0.0f, 0.0f, 12}, {0x4, 0.5f, 0.6f, 3},
                          {0x4, 0.5f, 0.4f, 0},  {0x6, 0.5f, 0.6f, 12}, {0x0, 0.0f, 1.0f, 0}};
    std::set<int32_t> seen;
    for (const Case& c : cases)
        for (unsigned long seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(::testing::Message() << c.soundFlag << " " << c.voicePower << " " << c.power << " " << seed);
            // Seeding, reading one number and seeding again lets the test know the draw the player
            // will get. This holds as long as the voice choice is the first random number that
            // playSe_racket takes; an earlier draw there would break the expectation.
            _sRandom::initRandMT(seed);
            const uint32_t draw = _sRandom::getRandMT_U32();
            _sRandom::initRandMT(seed);
            mark();
            p.fPower = c.power;
            p.ulFlag = 0;
            const tnsSwingData s = swingRecord(0x0, c.soundFlag, c.voicePower);
            p.playSe_racket(&s);
            if (c.expected == 0) {
                EXPECT_EQ(0, played(10));
                continue;
            }
            // For the pair the lowest bit of the draw decides: odd is voice 2, even is voice 1.
            const int32_t want = c.expected == 3 ? voice[3] : voice[(draw & 1u) != 0 ? 2 : 1];
            EXPECT_EQ(1, played(10, want));
            seen.insert(want);
        }
    // Both voices of the pair came up.
    EXPECT_TRUE(seen.count(voice[1]) && seen.count(voice[2]));
}

TEST_F(Props, TheCrowdCheersMarkedShotsAndSighsAtMisses) {
    player& p = pl(0);
    struct Oh {
        uint32_t flag, soundFlag;
        bool drop, cheer;
    };
    // Any one of sound flag 0x8, swing flag 0x4000000, swing flag 0x8000000 or a drop is enough
    // for a cheer. The last row shows that 0x1000000 with sound flags 0x6 is not.
    for (const Oh& c : {Oh{0x0, 0x8, false, true}, Oh{0x4000000, 0x0, false, true}, Oh{0x8000000, 0x0, false, true},
                        Oh{0x0, 0x0, true, true}, Oh{0x0, 0x0, false, false}, Oh{0x1000000, 0x6, false, false}}) {
        mark();
        p.ulFlag = c.drop ? uint32_t{player::kFLAG_DROP} : 0u;
        const tnsSwingData s = swingRecord(c.flag, c.soundFlag);
        p.playSe_oh(&s);
        EXPECT_EQ(c.cheer, cheers() > 0) << std::hex << c.flag << " " << c.soundFlag;
        EXPECT_EQ(0, sighs());
    }
    struct Ah {
        uint32_t flag;
        float apart, ballZ;
        bool sigh;
    };
    p.swingSearch.vImpact = {0.0f, 10.0f, 100.0f};
    // Flag 0x1000000 sighs at once, here with the ball 40 away and past the impact. Without it the
    // ball must be less than 15 from the impact point and its z must be below the impact's 100:
    // 14.9 at z 99 sighs, 15.0 at z 99 and 5.0 at z 100 do not.
    for (const Ah& c : {Ah{0x1000000, 40.0f, 110.0f, true}, Ah{0x0, 14.9f, 99.0f, true}, Ah{0x0, 15.0f, 99.0f, false},
                        Ah{0x0, 5.0f, 100.0f, false}, Ah{0x0, 5.0f, -99.0f, true}}) {
        mark();
        // The offset lies along y alone, so the distance between the two points is simply c.apart.
        p.swingSearch.vBall = p.swingSearch.vImpact + _sVector3d{0.0f, c.apart, 0.0f};
        // The z test reads the ball's real position, not the searched vBall set above, so the two
        // conditions can be varied apart.
        b().vPos_.z = c.ballZ;
        const tnsSwingData s = swingRecord(c.flag);
        p.playSe_ah(&s);
        EXPECT_EQ(c.sigh, sighs() > 0) << c.flag << " " << c.apart << " " << c.ballZ;
        EXPECT_EQ(0, cheers());
    }
}

// Cue and voice depend on different inputs. A speed below 4 gives cue 2 and from 4.0 up cue 1. The
// voice needs a serve power above 0.8, so 0.8 itself is silent and 0.81 speaks.
TEST_F(Props, TheServesCueAndVoice) {
    player& p = pl(0);
    struct Case {
        float speed, gauge;
        int32_t cue;
        bool voice;
    };
    for (const Case& c : {Case{3.99f, 0.9f, 2, true}, Case{4.0f, 0.8f, 1, false}, Case{9.0f, 0.81f, 1, true},
                          Case{0.0f, 0.0f, 2, false}}) {
        mark();
        p.fServe_speed = c.speed;
        p.fServe_power = c.gauge;
        p.playSe_racket_serve();
        EXPECT_EQ(1, played(11, c.cue)) << c.speed;
        EXPECT_EQ(c.voice ? 1 : 0, played(10)) << c.gauge;
    }
}

// What counts is something new in this frame: the lever pointing in another direction that is not
// neutral, or a button down now that was up in the previous record. Releases and buttons merely
// kept down do not count, but a new button beside a held one does.
TEST_F(Props, RevengeIsAChangedLeverOrHeldButtons) {
    player& p = pl(0);
    struct Case {
        _sVector3d before, now;
        uint8_t buttonsBefore[4], buttonsNow[4];
        bool revenge;
    };
    const _sVector3d none{}, right{1.0f, 0.0f, 0.0f}, diagonal{1.0f, 0.0f, 1.0f};
    const Case cases[] = {
        {right, right, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {right, right, {1, 0, 0, 0}, {0, 0, 0, 0}, false},  // a release
        {right, diagonal, {0, 0, 0, 0}, {0, 0, 0, 0}, true},
        {none, right, {0, 0, 0, 0}, {0, 0, 0, 0}, true},
        {right, none, {0, 0, 0, 0}, {0, 0, 0, 0}, false},   // let go of the lever
        {none, none, {0, 0, 0, 0}, {0, 1, 0, 0}, true},
        {none, none, {0, 1, 0, 0}, {0, 1, 0, 0}, false},    // held on
        {none, none, {0, 1, 0, 0}, {0, 1, 0, 1}, true},
        {none, none, {0, 0, 0, 0}, {0, 0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        // Both records are cleared so that just the lever and the four buttons can differ between
        // the frames.
        p.keyPrev = tnsKeyRecord{};
        p.key = tnsKeyRecord{};
        p.keyPrev.vDir = c.before;
        p.key.vDir = c.now;
        // The buttons are separate fields; the pointer tables let the loop below fill them by
        // index.
        uint8_t* was[4] = {&p.keyPrev.cButton_a, &p.keyPrev.cButton_b, &p.keyPrev.cButton_c, &p.keyPrev.cButton_d};
        uint8_t* is[4] = {&p.key.cButton_a, &p.key.cButton_b, &p.key.cButton_c, &p.key.cButton_d};
        for (int i = 0; i < 4; ++i) {
            *was[i] = c.buttonsBefore[i];
            *is[i] = c.buttonsNow[i];
        }
        // The row's index is printed on failure. The subtraction works because c is a reference
        // into the array; a copy would give nonsense.
        EXPECT_EQ(c.revenge, p.isRevenge()) << &c - cases;
    }
}

// ------------------------------------------------------------ footprints

class FootPrints : public Props {
protected:
    void SetUp() override {
        Props::SetUp();
        if (HasFatalFailure()) return;
        // Both feet start lifted, with no frames counted and nothing marked, so the first low
        // toe() of a test is a touch-down.
        pl(0).aFootPrint[0] = pl(0).aFootPrint[1] = player::FootPrintInfo{};
    }
    // The right toe (or the left) at a place this frame.
    static void toe(float x, float y, float z, bool left = false) {
        // The toe is not turned, just moved. Each call stands for one frame, so the number of
        // calls is the time the foot has spent in place.
        _sMatrix34 w = _sMatrix34::unit;
        w.m[0][3] = x;
        w.m[1][3] = y;
        w.m[2][3] = z;
        pl(0).setFootMatrix(w, left);
    }
    // New marks go to the front of the list. newest() needs a list that is not empty, so tests
    // check the size before calling it.
    static const std::list<tag_tex_fp_efx_data>& marks() { return g_pTennis->pGameEfx_->getFootPrints(); }
    // The newest mark.
    static const tag_tex_fp_efx_data& newest() { return marks().front(); }
};

// A standing mark is left when the foot lifts, if it was down for at least four counted frames.
// Three frames leave nothing; four and seven leave one mark.
TEST_F(FootPrints, AStandingMarkNeedsFourFramesDown) {
    for (uint32_t frames : {3u, 4u, 7u}) {
        SCOPED_TRACE(frames);
        const size_t before = marks().size();
        // The frame that touches down is not itself counted; the count begins with the loop's
        // first call.
        toe(5.0f, 0.1f, -7.0f);
        for (uint32_t i = 0; i < frames; ++i) toe(5.0f, 0.2f, -7.0f);
        toe(5.0f, 0.9f, -7.0f);
        EXPECT_FALSE(pl(0).aFootPrint[0].bDown);
        if (frames < 4) {
            EXPECT_EQ(before, marks().size());
            continue;
        }
        ASSERT_EQ(before + 1, marks().size());
        const tag_tex_fp_efx_data& f = newest();
        // Cell 1 is the standing print; skids take cells 2 to 4.
        EXPECT_EQ(1u, f.cell);
        EXPECT_EQ(0.0f, f.alphaStart);
        // Opacity and scale vary from mark to mark, so these are checked against ranges while the
        // timing is exact.
        EXPECT_GE(f.alphaEnd, 0.2f);
        EXPECT_LE(f.alphaEnd, 0.4f);
        EXPECT_EQ(30u, f.fadeIn);
        EXPECT_EQ(300u, f.fadeOutStart);
        // The mark fades out over its last 60 frames, 300 to 360. A skid lasts longer, but its
        // fade from 600 to 660 has the same length.
        EXPECT_EQ(360u, f.total);
        EXPECT_EQ(0u, f.frame);
        // Scaled evenly, not turned; where the foot came down, at 0.2.
        const float s = f.placement.m[0][0];
        EXPECT_GE(s, 0.5f);
        EXPECT_LE(s, 2.0f);
        EXPECT_EQ(s, f.placement.m[1][1]);
        EXPECT_EQ(s, f.placement.m[2][2]);
        EXPECT_EQ(0.0f, f.placement.m[0][2]);
        EXPECT_EQ(5.0f, f.placement.m[0][3]);
        EXPECT_EQ(0.2f, f.placement.m[1][3]);
        EXPECT_EQ(-7.0f, f.placement.m[2][3]);
    }
}

// A skid is marked while the foot is still down, as soon as both the distance from the touch-down
// point and the distance per counted frame are large enough. The row sliding 3.0 in one frame has
// the pace but not the distance. The mark is 1.5 times as long as the slide, so 3.5 gives 5.25.
TEST_F(FootPrints, ASkidNeedsDistanceAndPace) {
    struct Case {
        uint32_t still;  // counted frames in place before the slide
        float slide;
        bool skid;
        float length;
    };
    // The slide is the last counted frame: 3.5 after 5 frames (0.7 a
    // frame) skids, after 6 (0.58) not; 8 in one frame gives 12, capped.
    for (const Case& c : {Case{4, 3.5f, true, 5.25f}, Case{5, 3.5f, false, 0.0f}, Case{0, 8.0f, true, 10.0f},
                          Case{0, 3.0f, false, 0.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.still << " " << c.slide);
        // A row without a skid leaves the foot down, so the record is reset before the next one.
        pl(0).aFootPrint[1] = player::FootPrintInfo{};
        const size_t before = marks().size();
        toe(0.0f, 0.1f, 0.0f, true);
        for (uint32_t i = 0; i < c.still; ++i) toe(0.0f, 0.1f, 0.0f, true);
        toe(0.0f, 0.1f, c.slide, true);
        // This also shows that standing marks wait for the lift: the row with five frames in place
        // has enough frames for one, yet nothing is added while the foot stays down.
        ASSERT_EQ(before + (c.skid ? 1 : 0), marks().size());
        if (!c.skid) continue;
        const tag_tex_fp_efx_data& f = newest();
        EXPECT_GE(f.cell, 2u);
        EXPECT_LE(f.cell, 4u);
        EXPECT_EQ(600u, f.fadeOutStart);
        EXPECT_EQ(660u, f.total);
        // x back toward the touch-down point, as long as the skid; z across.
        EXPECT_FLOAT_EQ(0.0f, f.placement.m[0][0]);
        // The foot slid toward +z, so the mark's x axis runs along -z, back to where the slide
        // began.
        EXPECT_FLOAT_EQ(-c.length, f.placement.m[2][0]);
        EXPECT_EQ(1.0f, f.placement.m[1][1]);
        // The width varies in its own range. Its positive sign here, with x along -z, keeps y
        // pointing up.
        const float w = f.placement.m[0][2];
        EXPECT_GE(w, 0.5f);
        EXPECT_LE(w, 1.5f);
        EXPECT_FLOAT_EQ(0.0f, f.placement.m[2][2]);
        // The mark's origin is the toe's place at the end of the slide, not the touch-down point.
        EXPECT_FLOAT_EQ(c.slide, f.placement.m[2][3]);
        // The toe stayed at 0.1, so the height of a mark is fixed and not taken from the foot.
        EXPECT_EQ(0.2f, f.placement.m[1][3]);
        // One mark a contact: the foot slides on without another.
        toe(0.0f, 0.1f, c.slide + 8.0f, true);
        // The foot has been down long enough for a standing mark in the rows with frames in place,
        // but a contact that has already marked leaves nothing more on lifting.
        toe(0.0f, 0.9f, c.slide + 8.0f, true);
        EXPECT_EQ(before + 1, marks().size());
    }
}

// Two heights keep a foot near the ground from flickering between up and down. A lifted foot lands
// below 0.3, a landed foot lifts at 0.7, and between them it keeps its state.
TEST_F(FootPrints, HalfwayNeitherLiftsNorTouchesDown) {
    player::FootPrintInfo& f = pl(0).aFootPrint[0];
    toe(0.0f, 0.1f, 0.0f);
    toe(0.0f, 0.5f, 0.0f);
    EXPECT_TRUE(f.bDown);
    // A frame at the height between still counts as time on the ground.
    EXPECT_EQ(1u, f.ulDownFrames);
    toe(0.0f, 0.7f, 0.0f);
    EXPECT_FALSE(f.bDown);
    toe(2.0f, 0.5f, 0.0f);
    EXPECT_FALSE(f.bDown);
    toe(2.0f, 0.29f, 0.0f);
    EXPECT_TRUE(f.bDown);
    // The touch-down place is taken anew at each landing, so it holds 2 and not the 0 of the first
    // contact.
    EXPECT_EQ(2.0f, f.mDown.m[0][3]);
}

TEST_F(FootPrints, NothingWhileJudgedOrInDemoPlay) {
    for (bool demo : {false, true}) {
        pl(0).aFootPrint[0] = player::FootPrintInfo{};
        const size_t before = marks().size();
        if (demo)
            m().setStatus_demo();
        else
            m().setStatus_judge();
        toe(0.0f, 0.1f, 0.0f);
        // The jump of 9 in the first frame would skid, and the six frames before the lift are
        // enough for a standing mark, so in the ready status this sequence would leave a mark.
        for (int i = 0; i < 6; ++i) toe(0.0f, 0.1f, 9.0f);
        toe(0.0f, 0.9f, 0.0f);
        EXPECT_FALSE(pl(0).aFootPrint[0].bDown);
        EXPECT_EQ(before, marks().size());
    }
}

TEST_F(FootPrints, APointStartsWithTheFeetDownAndMarked) {
    player& p = pl(0);
    // The feet are set down with their contact already marked, so neither the slides of 9 a frame
    // nor the lift below adds a mark. Lifting ends that state.
    p.initFootPrintPerPoint();
    const size_t before = marks().size();
    for (int i = 0; i < 6; ++i) toe(0.0f, 0.1f, 9.0f * static_cast<float>(i));
    toe(0.0f, 0.9f, 0.0f);
    EXPECT_EQ(before, marks().size());
    // The next contact marks again.
    toe(0.0f, 0.1f, 0.0f);
    // Four counted frames after the touch-down are the fewest that leave a mark.
    for (int i = 0; i < 4; ++i) toe(0.0f, 0.1f, 0.0f);
    toe(0.0f, 0.9f, 0.0f);
    EXPECT_EQ(before + 1, marks().size());
}

// setFootPrintSE(0) plays the first cue of the surface's table, and setFootPrintSE(1) draws one of
// the others at random. The stage number alone decides the table.
TEST_F(FootPrints, FootstepCuesBySurface) {
    struct Case {
        long stage;
        std::vector<int32_t> cues;
    };
    // Stages 1 clay, 0 and 7 grass, 2 hard.
    for (const Case& c : {Case{1, {7, 8, 9, 10, 11}}, Case{0, {18, 19, 20, 21}}, Case{7, {18, 19, 20, 21}},
                          Case{2, {0, 1, 2, 3, 4, 5}}}) {
        SCOPED_TRACE(c.stage);
        g_pTennis->pField_->stage = static_cast<int>(c.stage);
        mark();
        pl(0).setFootPrintSE(0);
        EXPECT_EQ(1, played(4, c.cues[0]));
        std::set<int32_t> heard;
        // Sixty draws make a missed cue very unlikely. With five candidates drawn evenly, the
        // chance of missing a given one is 0.8 to the power 60, less than one in 600,000.
        for (int i = 0; i < 60; ++i) {
            mark();
            pl(0).setFootPrintSE(1);
            ASSERT_EQ(1, played(4));
            heard.insert(plays()[0].cue);
        }
        // Every other cue of the table, never the first.
        EXPECT_EQ(std::set<int32_t>(c.cues.begin() + 1, c.cues.end()), heard);
    }
    // The switch silences both kinds of step; TearDown turns it on again for the tests that
    // follow.
    tennis::bFoot_sound_ = false;
    mark();
    pl(0).setFootPrintSE(0);
    pl(0).setFootPrintSE(1);
    EXPECT_EQ(0, played(4));
}

// The pose step hands each toe's world place to its foot: "Toes_R" to the
// right, "Toes_L" to the left.
TEST_F(Props, ThePoseStepTracksTheToes) {
    loadMotions();
    if (HasFatalFailure()) return;
    player& p = pl(0);
    p.setMotion(9, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    // Ten units are more than enough to bring both toes below the landing height or clear of it,
    // whatever the pose.
    for (float y : {-10.0f, 10.0f}) {
        SCOPED_TRACE(y);
        // Feet up; the model lowered under the court or raised over it.
        p.aFootPrint[0] = p.aFootPrint[1] = player::FootPrintInfo{};
        p.vPos = {3.0f, y, 40.0f};
        // This computes the nodes' world matrices and passes the toes on to setFootMatrix; the
        // test does not call that itself.
        p.execMotion();
        for (long side : {0L, 1L}) {
            const _sSceneNode* toe = p.apNode[player::aaslNodeID_[side][player::kIK_TOES]];
            ASSERT_NE(nullptr, toe);
            const player::FootPrintInfo& f = p.aFootPrint[side];
            EXPECT_EQ(toe->mtxW.m[1][3] < 0.3f, f.bDown != 0) << side;
            // The check above compares with the toe's own height. This one makes sure that the two
            // passes really produced a landed and a lifted foot.
            EXPECT_EQ(y < 0.0f, f.bDown != 0) << side;
            if (f.bDown) {
                // Exact equality is right here, because the record keeps the toe's matrix as it
                // was handed over.
                EXPECT_EQ(toe->mtxW.m[0][3], f.mDown.m[0][3]) << side;
                EXPECT_EQ(toe->mtxW.m[2][3], f.mDown.m[2][3]) << side;
            }
        }
    }
}

// ------------------------------------------------------------ scripted events

class SceneEvents : public Props {
protected:
    void SetUp() override {
        Props::SetUp();
        if (HasFatalFailure()) return;
        // Motions 0 (mirrored for a left-hander) and 654 (never mirrored)
        // stand with their root off the origin.
        motionfile::Entries e = motionfile::playerSet(mt_player::kCOUNT);
        // Both entries are replaced before loadMotions writes and loads the set; a later change to
        // e would have no effect.
        for (long id : {0L, 654L}) {
            animfixture::Database& d = e[static_cast<size_t>(id)];
            d = motionfile::run(40, {0.0f, 0.0f, 0.0f});
            for (animfixture::Node& n : d.nodes)
                if (n.name == "bobobone") {
                    // Curves 0 and 2 are x and z. Starting at 6 and -3, away from zero, makes
                    // placement and mirroring visible.
                    n.curves[0] = animfixture::ramp(40, 6.0f, 0.0f);
                    n.curves[2] = animfixture::ramp(40, -3.0f, 0.0f);
                }
        }
        loadMotions(e);
    }
    // The record is filled by position, so a reordering of its fields must be followed here. By
    // default there is no range end and no placement.
    static tnsScriptData event(int32_t type, int32_t first, int32_t last = -1, int32_t flag = 0,
                               int32_t moveMode = -1) {
        return tnsScriptData{0, 0, type, first, last, flag, 1.0f, 0.0f, moveMode};
    }
    static void run(const tnsScriptData& e) { pl(0).execSceneEvent(e, 1.0f); }
};

// A body event puts the player on the scene and starts its motion. A negative number takes the
// player off again and also empties the first motion buffer.
TEST_F(SceneEvents, ABodyEventBelowZeroTakesThePlayerOff) {
    player& p = pl(0);
    run(event(tnsScriptData::kBODY, 654, -1, 1, 1));
    ASSERT_EQ(654, p.newestBuffer().slMotionID);
    EXPECT_EQ(1, p.bPut);
    run(event(tnsScriptData::kBODY, -1));
    EXPECT_EQ(0, p.bPut);
    EXPECT_EQ(nullptr, p.animBuffer[0].pAnimation);
}

// Placed at the motion's start, x mirrored for a left-hander unless the
// motion is never mirrored.
TEST_F(SceneEvents, MoveModesPlaceKeepOrStopTheRoot) {
    player& p = pl(0);
    // Column 2 of the table is non-zero for motions that are never mirrored. The cases below rest
    // on these two rows differing in it.
    ASSERT_EQ(0, player::l_aMotDataPlayer[0][2]);
    ASSERT_NE(0, player::l_aMotDataPlayer[654][2]);
    struct Case {
        int32_t motion, hand;
        float mirror;
    };
    for (const Case& c : {Case{0, 1, 1.0f}, Case{0, -1, -1.0f}, Case{654, -1, 1.0f}})
        for (int32_t mode : {0, 1, -1}) {
            SCOPED_TRACE(::testing::Message() << "motion " << c.motion << " hand " << c.hand << " mode " << mode);
            p.slHand = c.hand;
            // A never-mirrored motion in an earlier pass may have forced the right hand, so the
            // hand is set again from slHand.
            p.restoreRightyForced();
            p.vPos = {20.0f, 0.0f, 50.0f};
            // The turn and the place of 20, 50 are values that mode 0 must replace and the other
            // modes must leave alone.
            p.changeAngle(1.0f);
            run(event(tnsScriptData::kBODY, c.motion, -1, 1, mode));
            ASSERT_EQ(c.motion, p.newestBuffer().slMotionID);
            EXPECT_EQ(mode, p.slMoveMode);
            // Mode 0 replaces the position with the motion's base rather than adding to it. Motion
            // 0 puts a right-hander at x 6 and a left-hander at -6, while 654 gives 6 for the
            // left-hander too. z is not mirrored and the turn goes back to 0.
            if (mode == 0) {
                const _sVector3d base = p.newestBuffer().vMoveBase;
                ASSERT_EQ(6.0f, base.x);
                EXPECT_FLOAT_EQ(base.x * c.mirror, p.vPos.x);
                EXPECT_FLOAT_EQ(base.z, p.vPos.z);
                EXPECT_EQ(0.0f, p.vRot.y);
            } else {
                EXPECT_EQ(20.0f, p.vPos.x);
                EXPECT_EQ(1.0f, p.vRot.y);
            }
            run(event(tnsScriptData::kBODY, -1));
        }
}

TEST_F(SceneEvents, ARangePlaysItsFirstAttachedEntry) {
    player& p = pl(0);
    // A range starting on an entry not bound for this character.
    long first = -1;
    // The pair is searched for, so the test does not depend on which motions the character has.
    // The bound keeps all four entries of the range inside the table.
    for (long i = 0; i + 3 < player::kBODY_MOTIONS && first < 0; ++i)
        if (!attached(i) && attached(i + 1)) first = i;
    ASSERT_GE(first, 0);
    // The range includes both ends. Its first entry is unbound, so the second one plays.
    run(event(tnsScriptData::kBODY, static_cast<int32_t>(first), static_cast<int32_t>(first + 3), 1));
    EXPECT_EQ(first + 1, p.newestBuffer().slMotionID);
    // None of the range bound: nothing plays.
    long none = -1;
    for (long i = 0; i + 1 < player::kBODY_MOTIONS && none < 0; ++i)
        if (!attached(i) && !attached(i + 1)) none = i;
    ASSERT_GE(none, 0);
    run(event(tnsScriptData::kBODY, static_cast<int32_t>(none), static_cast<int32_t>(none + 1), 1));
    // An event that finds nothing to play leaves the earlier motion running instead of stopping
    // it.
    EXPECT_EQ(first + 1, p.newestBuffer().slMotionID);
    // Outside the table: ignored.
    run(event(tnsScriptData::kBODY, static_cast<int32_t>(player::kBODY_MOTIONS)));
    EXPECT_EQ(first + 1, p.newestBuffer().slMotionID);
}

// Forcing the right hand lasts as long as such motions play: the next motion that may be mirrored
// gives the left-hander the left hand back. The change must reach both bLefty and the player's
// data, since both hold the hand.
TEST_F(SceneEvents, TheNoMirrorColumnForcesTheRightHand) {
    player& p = pl(0);
    long fixed = -1, mirrored = -1;
    // One bound motion of each kind is taken from the table, as an unbound one would be ignored
    // and change nothing.
    for (long i = 0; i < player::kBODY_MOTIONS; ++i) {
        if (!attached(i)) continue;
        if (player::l_aMotDataPlayer[i][2] != 0 && fixed < 0) fixed = i;
        if (player::l_aMotDataPlayer[i][2] == 0 && mirrored < 0) mirrored = i;
    }
    ASSERT_GE(fixed, 0);
    ASSERT_GE(mirrored, 0);
    p.slHand = -1;
    p.restoreRightyForced();
    ASSERT_EQ(1, p.bLefty);
    run(event(tnsScriptData::kBODY, static_cast<int32_t>(fixed), -1, 1));
    EXPECT_EQ(0, p.bLefty);
    EXPECT_EQ(1, p.pPlayerData->slHand);
    run(event(tnsScriptData::kBODY, static_cast<int32_t>(mirrored), -1, 1));
    EXPECT_EQ(1, p.bLefty);
    EXPECT_EQ(-1, p.pPlayerData->slHand);
}

TEST_F(SceneEvents, FaceMorphs) {
    player& p = pl(0);
    run(event(tnsScriptData::kMORPH, 64));
    EXPECT_EQ(64, p.slMorphIndex);
    // kMORPHS is one past the last morph, so the event is ignored and 64 stays. -1 is not out of
    // range in that sense; it clears the morph.
    run(event(tnsScriptData::kMORPH, static_cast<int32_t>(player::kMORPHS)));
    EXPECT_EQ(64, p.slMorphIndex);
    run(event(tnsScriptData::kMORPH, -1));
    EXPECT_EQ(-1, p.slMorphIndex);
}

TEST_F(SceneEvents, BallMotionsByCharacter) {
    player& p = pl(0);
    long own = -1, other = -1;
    for (long i = 0; i < mt_ball::kCOUNT; ++i) {
        // Column 4 is a mask with one bit for each character. Slot 0 plays character 0, so its bit
        // is the lowest. Rows with an empty mask are passed over.
        const uint32_t mask = static_cast<uint32_t>(player::l_aMotDataBall[i][4]);
        if (mask != 0 && (mask & 1u) != 0 && own < 0) own = i;
        if (mask != 0 && (mask & 1u) == 0 && other < 0) other = i;
    }
    ASSERT_GE(own, 0);
    ASSERT_GE(other, 0);
    run(event(tnsScriptData::kBALL, static_cast<int32_t>(other)));
    EXPECT_FALSE(b().isMotionPlaying());
    run(event(tnsScriptData::kBALL, 42));
    EXPECT_FALSE(b().isMotionPlaying());
    run(event(tnsScriptData::kBALL, static_cast<int32_t>(own)));
    ASSERT_TRUE(b().isMotionPlaying());
    // Starting a motion also records the player's slot as the owner, and execBallMotion goes by
    // that owner.
    EXPECT_EQ(p.slPlno, b().slMotion_owner_);
    EXPECT_EQ(own, b().pMotion_->buffer(0).slIndex);
    EXPECT_EQ(1, b().slModel_mode_);
    run(event(tnsScriptData::kBALL, -1));
    EXPECT_FALSE(b().isMotionPlaying());
}

TEST_F(SceneEvents, TheBallInAHand) {
    player& p = pl(0);
    // A hand-bound toss (rows 0..18) and a free row.
    ASSERT_NE(0, player::l_aMotDataBall[0][2] & 0x100);
    long free = -1;
    // Bit 0x100 of column 2 ties a ball motion to the hand. Without it the motion places the ball
    // on its own.
    for (long i = 0; i < mt_ball::kCOUNT && free < 0; ++i)
        if ((player::l_aMotDataBall[i][2] & 0x100) == 0) free = i;
    ASSERT_GE(free, 0);
    const long handR = player::aaslNodeID_[0][player::kIK_HAND], handL = player::aaslNodeID_[1][player::kIK_HAND];
    ASSERT_NE(nullptr, p.apNode[handR]);
    ASSERT_NE(nullptr, p.apNode[handL]);
    p.apNode[handR]->mtxW.m[0][3] = 30.0f;  // the hands apart
    p.apNode[handL]->mtxW.m[0][3] = -30.0f;

    // Owned by another slot: nothing moves.
    b().startMotion(1, 0, 0.0f, 1.0f, false, 0.0f);
    p.execBallMotion();
    // The frame has not advanced, so a player leaves alone a ball that belongs to another slot.
    EXPECT_EQ(0.0f, b().pMotion_->buffer(0).fFrame);

    for (uint8_t lefty : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(lefty));
        p.bLefty = lefty;
        b().startMotion(0, 0, 0.0f, 1.0f, false, 0.0f);
        _sMatrix34 rel;
        // The expected place is worked out before execBallMotion, which places the ball at the
        // current frame and then advances it. Computed afterwards, it would be one frame late.
        b().pMotion_->calcMatrix(rel, 1, lefty != 0);
        // The ball is in the hand without the racket: the left for a right-hander, the right for a
        // left-hander.
        const _sMatrix34 want = p.apNode[lefty ? handR : handL]->mtxW * rel;
        p.execBallMotion();
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(want.m[r][k], b().mWorld_.m[r][k]);
        EXPECT_EQ(1.0f, b().pMotion_->buffer(0).fFrame);
    }
    // A free motion: node 0 as it is, x mirrored for a left-hander.
    for (uint8_t lefty : {0, 1}) {
        p.bLefty = lefty;
        b().startMotion(0, free, 0.0f, 1.0f, false, 0.0f);
        _sMatrix34 want;
        // The motion is sampled unmirrored for both hands, and the check below turns the sign of x
        // itself for the left-hander.
        b().pMotion_->calcMatrix(want, 0, false);
        p.execBallMotion();
        EXPECT_FLOAT_EQ(lefty ? -want.m[0][3] : want.m[0][3], b().mWorld_.m[0][3]);
        EXPECT_FLOAT_EQ(want.m[1][3], b().mWorld_.m[1][3]);
    }
}

TEST_F(SceneEvents, TrophiesGoThroughTheEndingScreen) {
    tnsScriptData e = event(tnsScriptData::kTROPHY, 1);
    e.fSpeed = 0.5f;
    run(e);  // no ending screen: ignored
    usrAcEndingLoop ending;
    ending.initTrophy(true);
    ASSERT_NE(nullptr, ending.trophyMotion(0));
    const sa_motion& trophy = *ending.trophyMotion(0);
    usrAcEndingLoop::current = &ending;
    run(event(tnsScriptData::kTROPHY, 5));  // outside the trophy file
    EXPECT_EQ(0, trophy.getPlayNum());
    // The starting frame is the event's speed times the frame passed in: 0.5 times 2.0 gives 1.0.
    pl(0).execSceneEvent(e, 2.0f);
    // The master's trophy (slot 0) starts motion 1 at the frame given.
    ASSERT_EQ(1, trophy.getPlayNum());
    EXPECT_EQ(1, trophy.buffer(0).slIndex);
    EXPECT_EQ(1.0f, trophy.buffer(0).fFrame);
}

// The ending's trophy sits at the holder's left hand times the trophy
// motion's node; without the hand's node it stays where it was.
TEST_F(SceneEvents, TheEndingTrophyFollowsTheLeftHand) {
    player& p = pl(0);
    p.setMotion(9, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.execMotion();
    // Trophy motion 4 with its cup (node 1) off the origin.
    animfixture::Database cup;
    cup.frameNumber = 10;
    cup.nodes = {animfixture::Node{.name = "root", .hasAnim = false},
                 animfixture::Node{.name = "cup", .hasAnim = false, .translation = {0.5f, 2.0f, -1.0f}}};
    vrl::AnimDatabase* db = animfixture::build(cup);
    ASSERT_NE(nullptr, db);
    vrl::AnimDatabase** trophies = g_pTennis->pMotionLoad_->getAnimDB(motionload::kTROPHY);
    ASSERT_NE(nullptr, trophies);
    vrl::AnimDatabase* const kept = trophies[4];
    trophies[4] = db;
    // The trophy table is shared, so the guard puts the old entry back even when an ASSERT leaves
    // the test early. It is declared before the ending screen and so destroyed after it, and the
    // built motion outlives its user.
    struct Restore {
        vrl::AnimDatabase** at;
        vrl::AnimDatabase* kept;
        vrl::AnimDatabase* db;
        ~Restore() {
            // The table must stop pointing at the built database before that is unlinked.
            at[4] = kept;
            db->unlink();
        }
    } restore{trophies, kept, db};
    usrAcEndingLoop ending;
    ending.initTrophy(true);
    ASSERT_NE(nullptr, ending.trophyMotion(0));
    sa_motion& trophy = *ending.trophyMotion(0);
    ending.setTrophyAnimation(2, 4, 0.0f);  // the partner's: none in singles
    EXPECT_EQ(0, trophy.getPlayNum());
    ending.setTrophyAnimation(0, 4, 3.0f);
    ASSERT_EQ(1, trophy.getPlayNum());
    EXPECT_EQ(3.0f, trophy.buffer(0).fFrame);
    for (uint8_t lefty : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(lefty));
        p.bLefty = lefty;
        _sSceneNode* hand = p.getLeftHandNode(lefty != 0);
        ASSERT_NE(nullptr, hand);
        // A turned hand, so that the order of the product shows.
        hand->mtxW = _sMatrix34::unit;
        // A quarter turn about y. With a cup offset of 0.5, 2, -1 and the hand at x 1, hand times
        // cup lies at 0, 2, -0.5, while the reversed product would lie at 1.5, 2, -1.
        hand->mtxW.m[0][0] = hand->mtxW.m[2][2] = 0.0f;
        hand->mtxW.m[0][2] = 1.0f;
        hand->mtxW.m[2][0] = -1.0f;
        // The hand is at x 1 in the first pass and 2 in the second, so a matrix left from the
        // first cannot pass.
        hand->mtxW.m[0][3] = 1.0f + lefty;
        _sMatrix34 rel;
        trophy.calcMatrix(rel, usrAcEndingLoop::kTROPHY_NODE, false);
        // With no offset the product would reduce to the hand's own place and prove little.
        ASSERT_NE(0.0f, std::fabs(rel.m[0][3]) + std::fabs(rel.m[1][3]) + std::fabs(rel.m[2][3]));
        const _sMatrix34 want = hand->mtxW * rel;
        const float frame = trophy.buffer(0).fFrame;
        ending.execTrophy();
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(want.m[r][k], ending.trophyWorld(0).m[r][k]);
        EXPECT_GT(trophy.buffer(0).fFrame, frame);
    }
    const _sMatrix34 before = ending.trophyWorld(0);
    _sTree* tree = p.pTree;
    // Taking the tree away makes the hand lookup return null. It is put back straight after the
    // step, before any check can leave the test.
    p.pTree = nullptr;
    ASSERT_EQ(nullptr, p.getLeftHandNode(false));
    ending.execTrophy();
    p.pTree = tree;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(before.m[r][k], ending.trophyWorld(0).m[r][k]);
}

TEST_F(SceneEvents, TheTrophyHeldBindsTheRightHand) {
    player& p = pl(0);
    sa_motion& prop = *p.pPropMotion;
    // A posed model.
    p.setMotion(9, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    p.execMotion();
    run(event(tnsScriptData::kTROPHY_HANDS, 2));
    ASSERT_EQ(1, prop.getPlayNum());
    EXPECT_EQ(2, prop.buffer(0).slIndex);
    const long handR = player::aaslNodeID_[0][player::kIK_HAND], handL = player::aaslNodeID_[1][player::kIK_HAND];
    const long shoulder = player::aaslNodeID_[0][player::kIK_UPPER_ARM];
    const long forearm = player::aaslNodeID_[0][player::kIK_FOREARM];
    ASSERT_NE(nullptr, p.apNode[handR]);
    ASSERT_NE(nullptr, p.apNode[handL]);
    ASSERT_NE(nullptr, p.apNode[shoulder]);
    ASSERT_NE(nullptr, p.apNode[forearm]);
    _sMatrix34 rel;
    // The trophy's node 1 is where the right hand belongs, relative to the left hand. It is
    // sampled before execBindRHand, which advances the frame by one.
    prop.calcMatrix(rel, 1, false);
    const _sMatrix34 want = p.apNode[handL]->mtxW * rel;

    // Without the upper arm the arm's solution is skipped: the hand sits
    // exactly where the trophy puts it.
    _sSceneNode* upper = p.apNode[shoulder];
    // The node is put back right after the call, because the second half needs the whole arm.
    p.apNode[shoulder] = nullptr;
    p.execBindRHand();
    p.apNode[shoulder] = upper;
    const _sMatrix34& got = p.apNode[handR]->mtxW;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(want.m[r][k], got.m[r][k], 1e-4f) << r << " " << k;
    EXPECT_EQ(1.0f, prop.buffer(0).fFrame);

    // With it the arm bends toward the hand's new place.
    p.apNode[handL]->mtxW.m[1][3] += 3.0f;
    const _sMatrix34 before = p.apNode[forearm]->mtxW;
    p.execBindRHand();
    EXPECT_EQ(2.0f, prop.buffer(0).fFrame);
    // A byte comparison is enough here: it shows that the forearm moved, not where it went.
    EXPECT_NE(0, std::memcmp(&before, &p.apNode[forearm]->mtxW, sizeof before));

    run(event(tnsScriptData::kTROPHY_HANDS, -1));
    EXPECT_EQ(0, prop.getPlayNum());
    // Nothing held: the hand stays.
    p.apNode[handR]->mtxW.m[0][3] = 77.0f;
    // With no trophy motion playing the call must not write the hand, so the 77 put there
    // survives.
    p.execBindRHand();
    EXPECT_EQ(77.0f, p.apNode[handR]->mtxW.m[0][3]);
}

// A player without a model keeps the hair switch for its next model.
TEST_F(SceneEvents, HairSwitches) {
    // The motions were loaded for two players, so slot 2 has no model.
    player& p = pl(2);
    ASSERT_EQ(nullptr, p.pSceneObj.get());
    p.execSceneEvent(event(tnsScriptData::kCLOTH_HAIR, -1, -1, 1), 1.0f);
    // The event's flag works in reverse: 1 turns the hair's deformation off and 0 turns it on.
    EXPECT_EQ(0, p.bHairDeform);
    p.execSceneEvent(event(tnsScriptData::kCLOTH_HAIR, -1, -1, 0), 1.0f);
    EXPECT_EQ(1, p.bHairDeform);
}

// The script's due events run at the motion step.
TEST_F(SceneEvents, TheDueEventsOfTheScript) {
    player& p = pl(0);
    mot_script& script = *g_pTennis->pMotScript_;
    // The script is chosen before it is started, and its first frame's events are due at once.
    script.set(0);
    script.start();
    p.execSceneEvent();
    // Script 0's first row: slot 0 starts body motion 654 placed at its start.
    EXPECT_EQ(654, p.newestBuffer().slMotionID);
    EXPECT_EQ(0, p.slMoveMode);
    EXPECT_EQ(1, p.bPut);
    // Nothing due in the next frame.
    script.exec();
    // The first row places the player and so would turn it back to 0. If it ran again in this
    // frame, the angle of 1 would be lost.
    p.changeAngle(1.0f);
    p.execSceneEvent();
    EXPECT_EQ(1.0f, p.vRot.y);
    // The script belongs to the shared root, so it is deselected before the test ends.
    script.set(-1);
}

}  // namespace
