// The officials acting scripted points on a court in a known state, with
// the officials of a written stage: motion sets whose lengths and root moves
// are the sets' own records, ball 0 on written flights, the manager
// collecting the flights' events. The line umpires' calls and signals, the
// crouch, walk, dodge and stand-up, the chair and net umpires' sequences
// and the let, the ball persons' offer and chase, and the replay of a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/court/BallPerson.h"
#include "game/court/Camera.h"
#include "game/court/ChairUmpire.h"
#include "game/court/CourtOfficial.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/LineUmpire.h"
#include "game/court/MotionPlayer.h"
#include "game/court/NetUmpire.h"
#include "game/court/OfficialTables.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "src/scene/Node.h"
#include "tests/game/court/OfficialFiles.h"
#include "tests/support/CourtState.h"

namespace {

using V3 = _sSerial::_sVector3d;
using testsupport::CourtState;

constexpr float kPI = 3.14159265f;

// Slots at stage 0 in singles (four back line umpires).
enum : long {
    kCHAIR = 0,
    kNET = 1,
    kBACK_MINUS_LEFT = 2,   // end -1, side -1
    kBACK_PLUS_LEFT = 3,    // end +1, side -1
    kBACK_MINUS_RIGHT = 4,  // end -1, side +1
    kBACK_PLUS_RIGHT = 5,   // end +1, side +1
    kSIDE_MINUS = 8,        // baseline, end -1
    kSIDE_PLUS = 9,         // baseline, end +1
    kSIDE_SERVICE = 10,     // service line at the receiver's end
    kBALL_BACK_FIRST = 11,
    kBALL_SIDE_MINUS = 15,
    kBALL_SIDE_PLUS = 16,
};

// The net umpire and the line umpires.
const long kJudges[] = {kNET, kBACK_MINUS_LEFT, kBACK_PLUS_LEFT, kBACK_MINUS_RIGHT, kBACK_PLUS_RIGHT,
                        kSIDE_MINUS, kSIDE_PLUS, kSIDE_SERVICE};

// The motion sets: each entry as long as its record; the umpires stand
// still except in the walk loop (0.3 a frame forward), the ball persons
// travel their records' root moves.
motionfile::Entries umpireSet() {
    motionfile::Entries e;
    for (long i = 0; i < umpire::kCOUNT; ++i) {
        const int32_t n = static_cast<int32_t>(umpire::getMotData(i)->length);
        e.push_back(i == 6 ? motionfile::run(n, {0.0f, 0.0f, 0.3f}) : motionfile::stand(n));
    }
    return e;
}

motionfile::Entries ballPersonSet() {
    motionfile::Entries e;
    for (long i = 0; i < ballperson::kCOUNT; ++i) {
        const OfficialMotData& r = *ballperson::getMotData(i);
        const int32_t n = static_cast<int32_t>(r.length);
        const V3 m = r.rootMove;
        if (m.x == 0.0f && m.z == 0.0f)
            e.push_back(motionfile::stand(n));
        else
            e.push_back(motionfile::run(n, m * (1.0f / static_cast<float>(n - 1))));
    }
    return e;
}

// Runs of equal values collapsed.
template <typename T>
std::vector<T> runs(const std::vector<T>& v) {
    std::vector<T> out;
    for (const T& x : v)
        if (out.empty() || out.back() != x) out.push_back(x);
    return out;
}

// The blend and end turn the newest motion was started with.
const ma_motion::AnimBuff& newest(ma_motion& k) { return *k.getAnimBuff(k.getPlayNum() - 1); }

float wrapped(float a) {
    while (a > kPI) a -= 2.0f * kPI;
    while (a < -kPI) a += 2.0f * kPI;
    return a;
}

class OfficialPoint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    void SetUp() override {
        ASSERT_TRUE(testsupport::FilesFolder::startFrames());
        ASSERT_TRUE(court_.start());
        ASSERT_TRUE(files_.enter("officialpoint"));
        officialfiles::put(umpire::l_strMotionFile, motionfile::pack(umpireSet()));
        officialfiles::put(ballperson::l_strMotionFile, motionfile::pack(ballPersonSet()));
        officialfiles::putModels(0);
        officialfiles::loadMotions();
        court_.startMatch(2, 0);
        ASSERT_TRUE(officialfiles::loadModels(0));
        m().initPerStage();
        // Stage 0: four back line umpires, slots 6 and 7 empty.
        for (long s = 0; s < courtOfficialManager::kOFFICIALS; ++s) {
            if (s == 6 || s == 7) continue;
            ASSERT_NE(nullptr, m().slot(s)) << s;
            ASSERT_NE(nullptr, m().slot(s)->getMotion()) << s;
        }
    }
    void TearDown() override {
        if (g_pTennis != nullptr) m().finish();
        court_.stop();
        files_.leave();
    }

    static courtOfficialManager& m() { return *g_pTennis->pOfficialManager_; }
    static courtOfficial& o(long slot) { return *m().slot(slot); }
    static ma_motion& mo(long slot) { return *o(slot).getMotion(); }
    ball& b() { return court_.ball0(); }

    // A new point served from (x, z): the duties, the placement of phase 1,
    // the ball waiting; then `prepare` frames so that every umpire is ready
    // and waits for the serve.
    void startPoint(float x = 20.0f, float z = 118.0f, int prepare = 260) {
        for (long s = 0; s < 4; ++s) court_.setPlayer(s, {.position = {x, 0.0f, z}});
        b().ulState_ &= ~(ball::kST_LOCUS | ball::kST_SHOT_20 | ball::kST_SERVE);
        b().slLocus_num_ = 0;
        m().initPerPoint();
        m().setStatus(courtOfficialManager::kSTATUS_POINT);
        frames(prepare);
    }
    void frame() {
        b().exec();
        m().exec();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    // Ball 0 on a written flight struck at `from`: straight to its first
    // bounce at `bounce` over `frames` entries (arcing 20 high), the bounce
    // entry carrying `word` and the entry that crosses the net `netWord`;
    // then lying at the bounce for `after` entries.
    void flight(const V3& from, const V3& bounce, long bounceAt, uint32_t word, bool serve, uint32_t netWord = 0,
                long after = 80) {
        ball& bl = b();
        const long n = bounceAt + after;
        for (long i = 0; i < n; ++i) {
            const float t = std::min(1.0f, static_cast<float>(i) / static_cast<float>(bounceAt));
            V3 p = from + (bounce - from) * t;
            p.y = from.y * (1.0f - t) + 80.0f * t * (1.0f - t) + bounce.y * t;
            bl.locus_[i].pos = p;
            bl.locus_[i].vec = {};
            bl.locus_[i].flag = 0;
        }
        for (long i = 1; i < bounceAt; ++i)
            if ((bl.locus_[i].pos.z < 0.0f) != (bl.locus_[i - 1].pos.z < 0.0f)) bl.locus_[i].flag |= netWord;
        bl.locus_[bounceAt].flag = word;
        bl.slLocus_num_ = n;
        bl.slBound_frame_[0] = bounceAt;
        bl.slBound_frame_[1] = n - 1;
        bl.fCursor_ = 0.0f;
        bl.vPos_ = from;
        bl.ulState_ |= ball::kST_LOCUS;
        if (serve)
            bl.ulState_ |= ball::kST_SHOT_20 | ball::kST_SERVE;
        else
            bl.ulState_ &= ~(ball::kST_SHOT_20 | ball::kST_SERVE);
    }
    // A serve from the server's place landing in the box at (-20, -40).
    void goodServe() { flight({20.0f, 25.0f, 118.0f}, {-20.0f, 0.0f, -40.0f}, 40, 0x101, true); }

    CourtState court_;
    testsupport::FilesFolder files_;
};

// ---- the serve ----

struct Call {
    long slot;
    int32_t call;
    bool mirror;
    long signal;  // the signal's start motion
};

// At the serve's first bounce each line umpire with the serve duty calls
// what the flight shows; every call is signalled, the look-in umpire's
// too. The server stands at end +1, side +1: slot 4 judges the centre line,
// slot 2 the box's side line, slot 10 the service line.
TEST_F(OfficialPoint, TheServeTable) {
    const struct {
        const char* name;
        V3 bounce;
        uint32_t word;
        std::vector<Call> calls;
    } cases[] = {
        {"ace down the centre", {-3.0f, 0.0f, -40.0f}, 0x101, {{kBACK_MINUS_RIGHT, 1, false, 9}}},
        {"fault across the centre line", {5.0f, 0.0f, -40.0f}, 0x2, {{kBACK_MINUS_RIGHT, 2, true, 13}}},
        {"fault on the correct side near the centre line", {-6.0f, 0.0f, -70.0f}, 0x2,
         {{kBACK_MINUS_RIGHT, 1, false, 9}, {kSIDE_SERVICE, 2, false, 11}}},
        {"long, within 10 of the side line", {-35.0f, 0.0f, -70.0f}, 0x2,
         {{kBACK_MINUS_LEFT, 1, false, 9}, {kSIDE_SERVICE, 2, false, 11}}},
        {"wide", {-45.0f, 0.0f, -40.0f}, 0x2, {{kBACK_MINUS_LEFT, 2, false, 11}}},
        {"on the side line", {-41.15f, 0.0f, -30.0f}, 0x101, {{kBACK_MINUS_LEFT, 1, false, 9}}},
        {"on the service line", {-20.0f, 0.0f, -64.0f}, 0x101, {{kSIDE_SERVICE, 1, false, 9}}},
        {"beyond the side line without a fault", {-45.0f, 0.0f, -40.0f}, 0x101, {{kBACK_MINUS_LEFT, 1, false, 9}}},
        {"in the box, nothing near a line", {-20.0f, 0.0f, -40.0f}, 0x101, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startPoint();
        ASSERT_EQ(0x13, o(kBACK_MINUS_RIGHT).parts);
        ASSERT_EQ(0x11, o(kBACK_MINUS_LEFT).parts);
        ASSERT_EQ(0x18, o(kSIDE_SERVICE).parts);
        ASSERT_EQ(lineUmpire::kLOOKING, o(kBACK_MINUS_LEFT).action);
        ASSERT_EQ(lineUmpire::kREADY, o(kSIDE_SERVICE).action);
        flight({20.0f, 25.0f, 118.0f}, c.bounce, 40, c.word, true);
        frames(40);
        ASSERT_EQ(40, static_cast<long>(b().fCursor_));
        for (const long s : kJudges) {
            const auto it = std::find_if(c.calls.begin(), c.calls.end(), [&](const Call& k) { return k.slot == s; });
            const int32_t want = it != c.calls.end() ? it->call : 0;
            EXPECT_EQ(want, o(s).call) << "slot " << s;
            // A call is signalled 5 to 19 frames on, counting this one.
            if (want != 0) {
                EXPECT_GE(o(s).signalDelay, 4) << s;
                EXPECT_LE(o(s).signalDelay, 18) << s;
                if (want >= 2 && o(s).kind == courtOfficial::kLINE_BACK) {
                    EXPECT_EQ(it->mirror, o(s).signalMirror) << s;
                }
            } else {
                EXPECT_EQ(0, o(s).signalDelay) << s;
            }
        }
        // Judged: the back umpires drop the serve duty, the side one keeps it.
        EXPECT_EQ(0, o(kBACK_MINUS_RIGHT).parts & lineUmpire::kSERVE);
        EXPECT_EQ(0, o(kBACK_MINUS_LEFT).parts & lineUmpire::kSERVE);
        frames(19);
        for (const Call& k : c.calls) {
            EXPECT_EQ(lineUmpire::kSIGNALLING, o(k.slot).action) << k.slot;
            EXPECT_EQ(k.signal, mo(k.slot).getID()) << k.slot;
            EXPECT_FLOAT_EQ(lineUmpire::kSIGNAL_BLEND, newest(mo(k.slot)).fBlendSpeed) << k.slot;
        }
    }
}

// The let: the serve touches the net and comes down on the far side,
// whatever it does there; down on the server's side it is no let; one let a
// serve.
TEST_F(OfficialPoint, TheLet) {
    const struct {
        const char* name;
        V3 bounce;
        uint32_t word;
        bool let;
    } cases[] = {
        {"into the box", {-20.0f, 0.0f, -40.0f}, 0x8, true},
        {"long", {-20.0f, 0.0f, -90.0f}, 0x2, true},
        {"back on the server's side", {-5.0f, 0.0f, 30.0f}, 0x2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startPoint();
        ASSERT_EQ(netUmpire::kREADY, o(kNET).action);
        // The cord on two entries in a row.
        flight({20.0f, 25.0f, 118.0f}, c.bounce, 40, c.word, true, 0x10);
        for (long i = 1; i < 40; ++i)
            if (b().locus_[i].flag & 0x10) {
                b().locus_[i + 1].flag |= 0x10;
                break;
            }
        long first = -1;
        _sRandomObject next(0);
        for (int f = 1; f <= 40; ++f) {
            frame();
            if (first < 0 && o(kNET).call != 0) {
                first = f;
                next = o(kNET).random;
                EXPECT_EQ(3, o(kNET).call);
                EXPECT_GE(o(kNET).signalDelay, 2);
                EXPECT_LE(o(kNET).signalDelay, 8);
            } else if (first > 0 && f == first + 1) {
                // No second judgement: nothing drawn.
                EXPECT_EQ(next.genrand_int32(), o(kNET).random.genrand_int32());
            }
        }
        EXPECT_EQ(c.let, first > 0);
        if (!c.let) {
            EXPECT_EQ(0, o(kNET).call);
            continue;
        }
        frames(10);
        EXPECT_EQ(netUmpire::kSIGNALLING, o(kNET).action);
        EXPECT_EQ(umpire::getNetUmpireMotion(3), mo(kNET).getID());
        EXPECT_EQ(courtOfficial::kFAULT, o(kNET).mode);
        // 200 frames later it lowers the arm and gets ready again.
        std::vector<int32_t> actions;
        for (int f = 0; f < 300; ++f) {
            frame();
            actions.push_back(o(kNET).action);
        }
        const std::vector<int32_t> seq = runs(actions);
        ASSERT_GE(seq.size(), 3u);
        const std::vector<int32_t> want = {netUmpire::kSIGNALLING, netUmpire::kGET_READY_WAIT, netUmpire::kREADY};
        EXPECT_EQ(want, std::vector<int32_t>(seq.begin(), seq.begin() + 3));
        EXPECT_EQ(0, o(kNET).call);
    }
}

// ---- the rally ----

TEST_F(OfficialPoint, TheRallyTable) {
    const struct {
        const char* name;
        V3 bounce;
        uint32_t word;
        std::vector<Call> calls;
        long bothHalves = -1;  // a slot given duty 5
    } cases[] = {
        {"out at end +1, side -1", {-45.0f, 0.0f, 80.0f}, 0x20, {{kBACK_PLUS_LEFT, 4, true, 13}}},
        {"out at end +1, side +1", {45.0f, 0.0f, 80.0f}, 0x20, {{kBACK_PLUS_RIGHT, 4, false, 11}}},
        {"out at end -1, side -1", {-45.0f, 0.0f, -80.0f}, 0x20, {{kBACK_MINUS_LEFT, 4, false, 11}}},
        {"close, in", {38.0f, 0.0f, 80.0f}, 0x1, {{kBACK_PLUS_RIGHT, 1, false, 9}}},
        {"beyond the line, no out event", {45.0f, 0.0f, 80.0f}, 0x1, {{kBACK_PLUS_RIGHT, 1, false, 9}}},
        {"long at end +1", {0.0f, 0.0f, 125.0f}, 0x20, {{kSIDE_PLUS, 4, true, 13}}},
        {"close to the baseline at end -1", {10.0f, 0.0f, -115.0f}, 0x1, {{kSIDE_MINUS, 1, false, 9}}},
        {"both halves", {45.0f, 0.0f, -80.0f}, 0x20, {{kBACK_MINUS_RIGHT, 4, true, 0}, {kBACK_PLUS_RIGHT, 4, false, 11}},
         kBACK_PLUS_RIGHT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startPoint();
        goodServe();
        // Until the look-in umpire is ready again; the walker still walks.
        frames(200);
        ASSERT_EQ(courtOfficial::kRALLY, o(kBACK_PLUS_RIGHT).mode);
        ASSERT_EQ(lineUmpire::kREADY, o(kBACK_MINUS_LEFT).action);
        ASSERT_EQ(lineUmpire::kWALKING, o(kBACK_MINUS_RIGHT).action);
        // The centre-line umpire now judges its side line; the service-line
        // umpire stood up and judges nothing.
        ASSERT_EQ(lineUmpire::kSIDE_LINE, o(kBACK_MINUS_RIGHT).parts);
        ASSERT_EQ(lineUmpire::kSERVICE_JUDGE, o(kSIDE_SERVICE).parts);
        if (c.bothHalves >= 0) o(c.bothHalves).addPart(5);
        const float z = c.bounce.z > 0.0f ? -100.0f : 100.0f;
        flight({0.0f, 10.0f, z}, c.bounce, 40, c.word, false);
        frames(40);
        for (const long s : kJudges) {
            const auto it = std::find_if(c.calls.begin(), c.calls.end(), [&](const Call& k) { return k.slot == s; });
            EXPECT_EQ(it != c.calls.end() ? it->call : 0, o(s).call) << "slot " << s;
            if (it != c.calls.end() && it->call >= 2 && o(s).kind == courtOfficial::kLINE_BACK) {
                EXPECT_EQ(it->mirror, o(s).signalMirror) << s;
            }
        }
        frames(19);
        for (const Call& k : c.calls) {
            // The walking umpire calls but shows nothing.
            if (k.slot == kBACK_MINUS_RIGHT) {
                EXPECT_EQ(0, o(k.slot).signalDelay);
                EXPECT_NE(lineUmpire::kSIGNALLING, o(k.slot).action);
                continue;
            }
            EXPECT_EQ(lineUmpire::kSIGNALLING, o(k.slot).action) << k.slot;
            EXPECT_EQ(k.signal, mo(k.slot).getID()) << k.slot;
        }
    }
}

// After the serve the centre-line umpire walks to its side line (walk
// start, loop, end, then the crouch's loop) and ends facing the court
// beyond the walk's stop; a serve-only umpire stands up.
TEST_F(OfficialPoint, TheCentreLineUmpireWalksToItsSideLine) {
    startPoint();
    ASSERT_FLOAT_EQ(0.0f, mo(kBACK_MINUS_RIGHT).vPos.x);
    goodServe();
    std::vector<int32_t> actions;
    std::vector<long> motions;
    for (int f = 0; f < 600; ++f) {
        frame();
        actions.push_back(o(kBACK_MINUS_RIGHT).action);
        motions.push_back(mo(kBACK_MINUS_RIGHT).getID());
    }
    const std::vector<int32_t> want = {lineUmpire::kREADY, lineUmpire::kWALK_START, lineUmpire::kWALKING,
                                       lineUmpire::kWALK_END, lineUmpire::kCROUCH_WAIT, lineUmpire::kREADY};
    EXPECT_EQ(want, runs(actions));
    // Mirrored (end -1, side +1): the left walk.
    EXPECT_EQ((std::vector<long>{5, 26, 6, 27, 5}), runs(motions));
    const float x = mo(kBACK_MINUS_RIGHT).vPos.x;
    EXPECT_GT(x, 41.15f - lineUmpire::kWALK_STOP);
    EXPECT_NEAR(0.0f, wrapped(mo(kBACK_MINUS_RIGHT).fRotation), 1e-4f);
    EXPECT_FLOAT_EQ(41.15f, o(kBACK_MINUS_RIGHT).watchPos.x);
    // The service-line umpire stood up: ready end, stand loop.
    EXPECT_EQ(lineUmpire::kSTANDING, o(kSIDE_SERVICE).action);
    EXPECT_EQ(4, mo(kSIDE_SERVICE).getID());
    EXPECT_EQ(0, o(kSIDE_SERVICE).parts & lineUmpire::kSERVE);
}

// Off its flight, with the bounce frame outside the flight's table or an
// empty table, nothing is judged.
TEST_F(OfficialPoint, WithoutAFlightNothingIsJudged) {
    const struct {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"off its flight",
         [&] {
             b().ulState_ &= ~ball::kST_LOCUS;
             b().fCursor_ = 40.0f;
         }},
        {"bounce frame past the table", [&] { b().slBound_frame_[0] = 650; }},
        {"bounce frame past the entries", [&] { b().slBound_frame_[0] = b().slLocus_num_; }},
        {"empty table",
         [&] {
             b().locus_[0].pos = {-41.15f, 0.0f, -30.0f};
             b().slLocus_num_ = 0;
             b().slBound_frame_[0] = 0;
             b().fCursor_ = 0.0f;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startPoint();
        // On the side line, clipping the net: judged, it would be called by
        // the box's umpire and the net umpire.
        flight({20.0f, 25.0f, 118.0f}, {-41.15f, 0.0f, -30.0f}, 40, 0x101, true, 0x10);
        for (long i = 20; i < 120; ++i) b().locus_[i].flag |= 0x10;
        frames(10);
        c.spoil();
        frames(150);
        for (const long s : kJudges) EXPECT_EQ(0, o(s).call) << s;
    }
}

// A back ball person sent for the ball (no duty of the manager does so)
// runs the same chase from standing: start, run, the pick-up with a turn,
// back and stand.
TEST_F(OfficialPoint, ABackBallPersonsChase) {
    startPoint();
    courtOfficial& p = o(kBALL_BACK_FIRST);
    flight({0.0f, 10.0f, 100.0f}, {-60.0f, 0.0f, -140.0f}, 40, 0x41, false, 0, 260);
    ASSERT_TRUE(p.desideBallChasePos());
    EXPECT_EQ(1, p.catchKind);
    p.parts = ballPerson::kCHASE;
    std::vector<int32_t> actions;
    std::vector<long> motions;
    for (int f = 0; f < 500; ++f) {
        frame();
        actions.push_back(p.action);
        motions.push_back(p.getMotion()->getID());
    }
    const std::vector<int32_t> seq = runs(actions);
    ASSERT_GE(seq.size(), 5u);
    EXPECT_EQ((std::vector<int32_t>{ballPerson::kRUNNING, ballPerson::kCATCHING, ballPerson::kRETURNING,
                                    ballPerson::kSTOPPING, ballPerson::kDONE}),
              std::vector<int32_t>(seq.end() - 5, seq.end()));
    // No slack: the chase start at once, from the stand loop.
    EXPECT_EQ(0, p.timer < 0 ? 0 : p.timer);
    EXPECT_EQ((std::vector<long>{7, 3, 6, 3, 8, 0}), runs(motions));
    EXPECT_TRUE(p.carryBall);
    EXPECT_EQ(-1, p.lateralSide);
}

// Rally shots on flights the ball computes, judged by the ball: one out
// beyond the baseline at end +1, one in close to it.
TEST_F(OfficialPoint, RallyShotsOnComputedFlights) {
    const struct {
        const char* name;
        float vz;
        uint32_t event;
        int32_t call;
    } cases[] = {{"long", 9.6f, ball::kEV_OUT, lineUmpire::kCALL_OUT}, {"close in", 8.7f, ball::kEV_BOUND, lineUmpire::kCALL_IN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startPoint();
        goodServe();
        frames(200);
        ASSERT_EQ(courtOfficial::kRALLY, o(kSIDE_PLUS).mode);
        b().ulState_ &= ~(ball::kST_SERVE | ball::kST_SHOT_20);
        court_.setBallFlight({10.0f, 10.0f, -100.0f}, {0.0f, 2.0f, c.vz}, 0);
        const long bounce = b().slBound_frame_[0];
        ASSERT_GT(bounce, 0);
        ASSERT_NE(0u, b().locus_[bounce].flag & c.event);
        while (static_cast<long>(b().fCursor_) < bounce) frame();
        EXPECT_EQ(c.call, o(kSIDE_PLUS).call);
        for (const long s : kJudges) {
            if (s != kSIDE_PLUS) {
                EXPECT_EQ(0, o(s).call) << s;
            }
        }
        frames(19);
        EXPECT_EQ(lineUmpire::kSIGNALLING, o(kSIDE_PLUS).action);
    }
}

// ---- action sequences ----

TEST_F(OfficialPoint, CrouchThenReady) {
    startPoint(20.0f, 118.0f, 0);
    EXPECT_EQ(lineUmpire::kCROUCH, o(kBACK_PLUS_LEFT).action);
    std::vector<int32_t> actions;
    for (int f = 0; f < 140; ++f) {
        frame();
        actions.push_back(o(kBACK_PLUS_LEFT).action);
    }
    // Ready start (125 frames, ended at its last frame), then the ready loop.
    EXPECT_EQ((std::vector<int32_t>{lineUmpire::kCROUCH_WAIT, lineUmpire::kREADY}), runs(actions));
    EXPECT_EQ(124, std::count(actions.begin(), actions.end(), lineUmpire::kCROUCH_WAIT));
    EXPECT_EQ(5, mo(kBACK_PLUS_LEFT).getID());
    // The look-in umpire crouches, then turns to look along its line.
    EXPECT_EQ(lineUmpire::kLOOK_IN_WAIT, o(kBACK_MINUS_LEFT).action);
    EXPECT_EQ(umpire::getLookinMotion(false, 0), mo(kBACK_MINUS_LEFT).getID());
    // The centre-line umpire sits on the centre line watching it.
    EXPECT_FLOAT_EQ(0.0f, mo(kBACK_MINUS_RIGHT).vPos.x);
    EXPECT_FLOAT_EQ(0.0f, o(kBACK_MINUS_RIGHT).watchPos.x);
    EXPECT_EQ(1, o(kBACK_MINUS_RIGHT).headMode);
    EXPECT_FLOAT_EQ(-64.0f, o(kSIDE_SERVICE).watchPos.z);
    EXPECT_FLOAT_EQ(-65.0f, mo(kSIDE_SERVICE).vPos.z);
    EXPECT_FLOAT_EQ(118.85f, o(kSIDE_PLUS).watchPos.z);
}

// An in-signal starts in the delay's frame and ends 60 frames on; an out
// signal holds 200; the stand-up after the point waits for its end.
TEST_F(OfficialPoint, SignalDelayHoldAndTheStandUp) {
    for (const bool out : {false, true}) {
        SCOPED_TRACE(out ? "out" : "in");
        startPoint();
        goodServe();
        frames(45);
        const V3 bounce = out ? V3{45.0f, 0.0f, 80.0f} : V3{38.0f, 0.0f, 80.0f};
        flight({0.0f, 10.0f, -100.0f}, bounce, 40, out ? 0x20 : 0x1, false);
        frames(39);
        courtOfficial& u = o(kBACK_PLUS_RIGHT);
        _sRandomObject next = u.random;
        frame();
        const int32_t delay = static_cast<int32_t>(5 + next.genrand_int32() % 15);
        ASSERT_EQ(out ? 4 : 1, u.call);
        EXPECT_EQ(delay - 1, u.signalDelay);
        std::vector<int32_t> actions;
        long startFrame = -1, endFrame = -1, standFrame = -1;
        for (int f = 1; f < 600; ++f) {
            frame();
            actions.push_back(u.action);
            if (startFrame < 0 && u.action == lineUmpire::kSIGNALLING) startFrame = f;
            if (endFrame < 0 && u.action == lineUmpire::kSIGNAL_DONE) endFrame = f;
            if (standFrame < 0 && u.action == lineUmpire::kSTAND_UP_WAIT) standFrame = f;
            if (f == startFrame) {
                EXPECT_EQ(out ? 11 : 9, u.getMotion()->getID());
            }
        }
        EXPECT_EQ(delay - 1, startFrame);
        EXPECT_EQ(out ? 199 : 59, endFrame - startFrame);
        if (out) {
            // The point ended at the bounce; the stand-up waited for the signal.
            EXPECT_GT(standFrame, endFrame);
            const std::vector<int32_t> seq = runs(actions);
            EXPECT_EQ((std::vector<int32_t>{lineUmpire::kREADY, lineUmpire::kSIGNALLING, lineUmpire::kSIGNAL_DONE,
                                            lineUmpire::kCROUCH_WAIT, lineUmpire::kREADY, lineUmpire::kSTAND_UP_WAIT,
                                            lineUmpire::kSTANDING}),
                      seq);
            EXPECT_EQ(4, u.getMotion()->getID());
        } else {
            // A close ball in goes on: the umpire is ready again.
            EXPECT_EQ(lineUmpire::kREADY, u.action);
            EXPECT_EQ(-1, standFrame);
        }
    }
}

// A ball whose point 10 frames ahead lies in the box above 8.0 makes the
// back umpire dodge, to the side away from it; without a flight nobody
// dodges.
TEST_F(OfficialPoint, TheDodge) {
    const struct {
        const char* name;
        V3 offset;  // of the ball from the root, 10 frames ahead
        bool onFlight;
        bool dodge, left;
    } cases[] = {
        {"ball toward +x", {3.0f, 12.0f, 5.0f}, true, true, true},
        {"ball toward -x", {-3.0f, 12.0f, -25.0f}, true, true, false},
        {"at 8.0", {3.0f, 8.0f, 5.0f}, true, false, false},
        {"10.0 across", {-10.0f, 12.0f, 5.0f}, true, false, false},
        {"30.0 along", {0.0f, 12.0f, 30.0f}, true, false, false},
        {"no flight", {3.0f, 12.0f, 5.0f}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startPoint();
        courtOfficial& u = o(kBACK_PLUS_LEFT);
        ASSERT_EQ(lineUmpire::kREADY, u.action);
        const V3 root = u.getMotion()->vPos;
        // A flight far away but for entry 30.
        flight({0.0f, 10.0f, -100.0f}, {0.0f, 0.0f, 60.0f}, 60, 0x1, false);
        for (long i = 0; i < b().slLocus_num_; ++i) b().locus_[i].pos = {0.0f, 20.0f, 0.0f};
        b().locus_[30].pos = root + c.offset;
        // Off its flight the ball stays where the flight left it, 10 frames
        // before the point in the box.
        if (!c.onFlight) {
            b().ulState_ &= ~ball::kST_LOCUS;
            b().fCursor_ = 20.0f;
        }
        std::vector<int32_t> actions;
        std::vector<long> motions;
        long dodged = -1;
        for (int f = 1; f <= 300; ++f) {
            frame();
            actions.push_back(u.action);
            motions.push_back(u.getMotion()->getID());
            if (dodged < 0 && u.action == lineUmpire::kDODGE) dodged = f;
        }
        if (!c.dodge) {
            EXPECT_EQ(-1, dodged);
            continue;
        }
        // At cursor 20 the entry 10 ahead is 30.
        EXPECT_EQ(20, dodged);
        EXPECT_EQ(c.left, u.avoidLeft);
        EXPECT_EQ((std::vector<int32_t>{lineUmpire::kREADY, lineUmpire::kDODGE, lineUmpire::kDODGE_WAIT,
                                        lineUmpire::kDODGE_DONE, lineUmpire::kCROUCH_WAIT, lineUmpire::kREADY}),
                  runs(actions));
        EXPECT_EQ((std::vector<long>{5, umpire::getAvoidMotion(c.left, 0), umpire::getAvoidMotion(c.left, 1), 5}),
                  runs(motions));
    }
}

// The chair umpire's microphone at the start of the first points of the
// early games, after every point, and the score announcement when a screen
// sets the phase after the point.
TEST_F(OfficialPoint, TheChairUmpiresAnnouncements) {
    startPoint(20.0f, 118.0f, 0);
    EXPECT_EQ(chairUmpire::kMIC, o(kCHAIR).action);
    // 4.5 further out than its record.
    EXPECT_FLOAT_EQ(-83.5f, mo(kCHAIR).vPos.x);
    std::vector<int32_t> actions;
    std::vector<long> motions;
    auto run = [&](int n) {
        actions.clear();
        motions.clear();
        for (int f = 0; f < n; ++f) {
            frame();
            actions.push_back(o(kCHAIR).action);
            motions.push_back(mo(kCHAIR).getID());
        }
    };
    run(200);
    EXPECT_EQ((std::vector<int32_t>{chairUmpire::kMIC_WAIT, chairUmpire::kSEAT_BACK, chairUmpire::kSEATED}), runs(actions));
    EXPECT_EQ((std::vector<long>{2, 3, 0}), runs(motions));
    // A rally ended by an out: the microphone again after the point's delay.
    goodServe();
    frames(45);
    flight({0.0f, 10.0f, -100.0f}, {45.0f, 0.0f, 80.0f}, 40, 0x20, false);
    run(300);
    EXPECT_EQ((std::vector<long>{0, 2, 3, 0}), runs(motions));
    // The phase after the point: the score, and nothing after it.
    m().setStatus(courtOfficialManager::kSTATUS_WINLOSE);
    EXPECT_EQ(chairUmpire::kSCORE, o(kCHAIR).action);
    run(400);
    EXPECT_EQ((std::vector<int32_t>{chairUmpire::kSCORE_WAIT, chairUmpire::kSEATED}), runs(actions));
    EXPECT_EQ((std::vector<long>{1}), runs(motions));
}

// The microphone at a point's start only on the first serve of a game's
// first point, while fewer games are played than players on court.
TEST_F(OfficialPoint, TheMicrophoneBeforeAPoint) {
    match& mt = court_.theMatch();
    const struct {
        const char* name;
        std::function<void()> state;
        bool mic;
    } cases[] = {
        {"first point", [] {}, true},
        {"second point",
         [&] {
             mt.ready();
             mt.serve();
             court_.ball0().ucHitter_ = 0;
             mt.checkBallEvent(match::kBALL_SECOND_BOUND);
         },
         false},
        {"second game", [&] { court_.winGames(1, 1); }, true},
        {"third game", [&] { court_.winGames(0, 1); }, false},
        {"second serve",
         [&] {
             court_.startMatch(2, 0);
             mt.ready();
             mt.serve();
             mt.checkBallEvent(match::kBALL_FAULT);
             mt.ready();
             ASSERT_TRUE(mt.isFault());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.state();
        m().setStatus(courtOfficialManager::kSTATUS_POINT);
        EXPECT_EQ(c.mic ? chairUmpire::kMIC : chairUmpire::kSEATED, o(kCHAIR).action);
    }
    // Doubles: four games before the fourth player's.
    court_.startMatch(4, 0);
    court_.winGames(0, 2);
    court_.winGames(1, 1);
    m().setStatus(courtOfficialManager::kSTATUS_POINT);
    EXPECT_EQ(chairUmpire::kMIC, o(kCHAIR).action);
    court_.winGames(1, 1);
    m().setStatus(courtOfficialManager::kSTATUS_POINT);
    EXPECT_EQ(chairUmpire::kSEATED, o(kCHAIR).action);
}

// The net umpire gets ready for the serve (2, 4, 1) and sits back when the
// rally starts (3, 5, 0).
TEST_F(OfficialPoint, TheNetUmpireGetsReadyAndSitsBack) {
    startPoint(20.0f, 118.0f, 0);
    EXPECT_EQ(netUmpire::kGET_READY, o(kNET).action);
    EXPECT_FLOAT_EQ(52.5f + 4.5f, mo(kNET).vPos.x);
    std::vector<int32_t> actions;
    std::vector<long> motions;
    for (int f = 0; f < 100; ++f) {
        frame();
        actions.push_back(o(kNET).action);
        motions.push_back(mo(kNET).getID());
    }
    EXPECT_EQ((std::vector<int32_t>{netUmpire::kGET_READY_WAIT, netUmpire::kREADY}), runs(actions));
    // Singles on stage 0: the side motions.
    EXPECT_EQ((std::vector<long>{36, 38}), runs(motions));
    goodServe();
    actions.clear();
    motions.clear();
    for (int f = 0; f < 150; ++f) {
        frame();
        actions.push_back(o(kNET).action);
        motions.push_back(mo(kNET).getID());
    }
    EXPECT_EQ((std::vector<int32_t>{netUmpire::kREADY, netUmpire::kSIT_BACK_WAIT, netUmpire::kSEATED}), runs(actions));
    EXPECT_EQ((std::vector<long>{38, 37, 28}), runs(motions));
    EXPECT_EQ(-1, o(kNET).nextAction);
}

// ---- placement by phase ----

// Every phase places each kind: where, facing where, in which action and
// motion, with which duties. Statuses 2 and 5 leave the running motion
// (and the action) alone where the kind says so.
TEST_F(OfficialPoint, PlacementByPhase) {
    constexpr int32_t kKEEP = 42;  // an action no placement sets
    constexpr long kRUNNING = 6;   // a motion no placement starts
    struct Want {
        long slot;
        long status;
        V3 pos;
        float heading;
        int32_t action;  // kKEEP: unchanged
        long motion;     // kRUNNING: none started
        int32_t parts;   // -1: not checked
    };
    const float kHalfPi = kPI * 0.5f;
    const Want cases[] = {
        // A back line umpire at end +1, side -1 (record 5).
        {kBACK_PLUS_LEFT, 0, {-41.2f, 0, 185}, kPI, lineUmpire::kSTANDING, 4, -1},
        {kBACK_PLUS_LEFT, 1, {-41.2f, 0, 185}, kPI, lineUmpire::kCROUCH, kRUNNING, -1},
        {kBACK_PLUS_LEFT, 2, {-41.2f, 0, 185}, kPI, kKEEP, kRUNNING, -1},
        {kBACK_PLUS_LEFT, 5, {-41.2f, 0, 185}, kPI, kKEEP, kRUNNING, -1},
        {kBACK_PLUS_LEFT, 9, {-41.2f, 0, 185}, kPI, lineUmpire::kSTANDING, 4, -1},
        {kBACK_PLUS_LEFT, 11, {18, 0, -6}, 0, lineUmpire::kSTANDING, 4, -1},
        // The service-line umpire: its alternative place, but not at the ending.
        {kSIDE_SERVICE, 1, {89, 0, -65}, -kHalfPi, lineUmpire::kCROUCH, kRUNNING, -1},
        {kSIDE_SERVICE, 3, {89, 0, -65}, -kHalfPi, lineUmpire::kSTANDING, 4, -1},
        {kSIDE_SERVICE, 11, {36, 0, -6}, 0, lineUmpire::kSTANDING, 4, -1},
        // The chair, 4.5 further out.
        {kCHAIR, 0, {-83.5f, 20, 0}, kHalfPi, chairUmpire::kSEATED, 0, -1},
        {kCHAIR, 2, {-83.5f, 20, 0}, kHalfPi, chairUmpire::kSCORE, 0, -1},
        {kCHAIR, 4, {-83.5f, 20, 0}, kHalfPi, chairUmpire::kSCORE, 0, -1},
        {kCHAIR, 6, {-83.5f, 20, 0}, kHalfPi, chairUmpire::kSCORE, 0, -1},
        {kCHAIR, 8, {-83.5f, 20, 0}, kHalfPi, chairUmpire::kSCORE, 0, -1},
        {kCHAIR, 9, {-83.5f, 20, 0}, kHalfPi, chairUmpire::kSEATED, 0, -1},
        {kCHAIR, 10, {-83.5f, 20, 0}, kHalfPi, chairUmpire::kSEATED, 0, -1},
        {kCHAIR, 11, {-40.5f, -10, -6}, 0, chairUmpire::kSEATED, 0, -1},
        // The net umpire: seated but for the point, the court change and the ending.
        {kNET, 0, {57, 0, 3}, -kHalfPi, netUmpire::kSEATED, 28, -1},
        {kNET, 1, {57, 0, 3}, -kHalfPi, netUmpire::kGET_READY, kRUNNING, -1},
        {kNET, 5, {57, 0, 3}, -kHalfPi, kKEEP, kRUNNING, -1},
        {kNET, 8, {57, 0, 3}, -kHalfPi, netUmpire::kSEATED, 28, -1},
        {kNET, 11, {56.5f, -10, 0}, -kHalfPi, kKEEP, kRUNNING, -1},
        // A back ball person at end -1, side -1 (record 12).
        {kBALL_BACK_FIRST, 1, {-100, 0, -175}, kPI / 4, ballPerson::kSTANDING, 0, 0x41},
        {kBALL_BACK_FIRST, 3, {-100, 0, -175}, kPI / 4, ballPerson::kSTANDING, 0, 0x40},
        {kBALL_BACK_FIRST, 6, {-100, 0, -175}, kPI / 4, ballPerson::kSTANDING, 0, 0},
        {kBALL_BACK_FIRST, 9, {-100, 0, -175}, kPI / 4, ballPerson::kSTANDING, 0, 0},
        {kBALL_BACK_FIRST, 10, {-100, 0, -175}, kPI / 4, ballPerson::kSTANDING, 0, 0x40},
        {kBALL_BACK_FIRST, 11, {-6, 0, -6}, 0, ballPerson::kSTANDING, 0, 0x40},
        // The side ball persons: squatting for the points, standing out at
        // x 79.85 at the ends' change, at the second place in the intervals.
        {kBALL_SIDE_MINUS, 1, {-67.5f, 0, -12.5f}, kHalfPi, ballPerson::kCHASE_START, 1, 0x41},
        {kBALL_SIDE_MINUS, 3, {-67.5f, 0, -12.5f}, kHalfPi, ballPerson::kCHASE_START, 1, 0x40},
        {kBALL_SIDE_MINUS, 0, {-79.85f, 0, -12.5f}, kHalfPi, ballPerson::kSTANDING, 0, 0},
        {kBALL_SIDE_MINUS, 4, {-79.85f, 0, -12.5f}, kHalfPi, ballPerson::kSTANDING, 0, 0},
        {kBALL_SIDE_PLUS, 7, {-79.85f, 0, 12.5f}, kHalfPi, ballPerson::kSTANDING, 0, 0},
        {kBALL_SIDE_PLUS, 8, {-79.85f, 0, 12.5f}, kHalfPi, ballPerson::kSTANDING, 0, 0},
        {kBALL_SIDE_MINUS, 6, {-41.2f, 0, -10}, -kHalfPi, ballPerson::kSTANDING, 0, 0},
        {kBALL_SIDE_PLUS, 9, {-41.2f, 0, 10}, -kHalfPi, ballPerson::kSTANDING, 0, 0},
        {kBALL_SIDE_PLUS, 10, {-41.2f, 0, 10}, -kHalfPi, ballPerson::kSTANDING, 0, 0},
        {kBALL_SIDE_MINUS, 11, {-6, -10, -6}, 0, ballPerson::kSTANDING, 0, 0x40},
        {kBALL_SIDE_MINUS, 2, {-67.5f, 0, -12.5f}, kHalfPi, kKEEP, kRUNNING, 0x40},
        {kBALL_SIDE_MINUS, 5, {-67.5f, 0, -12.5f}, kHalfPi, kKEEP, kRUNNING, 0x40},
    };
    m().initPerPoint();
    for (const Want& w : cases) {
        SCOPED_TRACE("slot " + std::to_string(w.slot) + " status " + std::to_string(w.status));
        courtOfficial& q = o(w.slot);
        q.action = kKEEP;
        q.parts = (q.kind == courtOfficial::kLINE_SIDE ? q.parts : 0x40);
        q.getMotion()->set(kRUNNING, 0.0f, 1.0f, true, 0.0f, 0.0f);
        m().status = static_cast<int32_t>(w.status);
        q.setPositions();
        const ma_motion& k = *q.getMotion();
        EXPECT_NEAR(w.pos.x, k.vPos.x, 1e-4f);
        EXPECT_NEAR(w.pos.y, k.vPos.y, 1e-4f);
        EXPECT_NEAR(w.pos.z, k.vPos.z, 1e-4f);
        EXPECT_NEAR(w.heading, k.fRotation, 1e-5f);
        EXPECT_FLOAT_EQ(k.vPos.x, q.targetPos.x);
        EXPECT_EQ(w.action, q.action);
        EXPECT_EQ(w.motion, k.getID());
        if (w.parts >= 0) {
            EXPECT_EQ(w.parts, q.parts);
        }
        EXPECT_EQ(w.status == 1 ? 1 : 0, q.headMode);
        // Placed, the manager knows where.
        EXPECT_FLOAT_EQ(k.vPos.z, m().positions[q.number].z);
    }
    // The side ball persons watch the service line in the intervals.
    EXPECT_FLOAT_EQ(64.0f, o(kBALL_SIDE_PLUS).watchPos.z);
}

// Attached, a side ball person looks 80, 40 or no frames either way along
// the ball's flight and turns its head 2 to 4 degrees a frame; every
// placement sets both back to the base's values.
TEST_F(OfficialPoint, ASideBallPersonsOwnHeadLook) {
    for (const long slot : {kBALL_SIDE_MINUS, kBALL_SIDE_PLUS}) {
        courtOfficial& q = o(slot);
        courtOfficial::attach(m().slot(slot), courtOfficial::kBALL_SIDE, q.id, q.number);
        courtOfficial& fresh = o(slot);
        // The draws of a generator seeded 0.
        _sRandomObject r(0);
        r.init_genrand(0);
        const int32_t ahead = (static_cast<int32_t>(r.genrand_int32() % 5) - 2) * 40;
        const float step = (2.0f + 2.0f * r.genrand_f32()) * 0.017453292f;
        EXPECT_EQ(ahead, fresh.ballLookAhead);
        EXPECT_FLOAT_EQ(step, fresh.headMaxStep);
        EXPECT_EQ(0, fresh.ballLookAhead % 40);
        EXPECT_LE(std::abs(fresh.ballLookAhead), 80);
        EXPECT_GE(fresh.headMaxStep, 2.0f * 0.017453292f);
        EXPECT_LE(fresh.headMaxStep, 4.0f * 0.017453292f);
    }
}

// A chair announcement asked for while busy waits for it to sit idle; the
// net umpire takes a pending action over even while its signal counts.
TEST_F(OfficialPoint, PendingAnnouncementsAndTheNetUmpiresTakeOver) {
    m().setStatus(courtOfficialManager::kSTATUS_WINLOSE);
    frame();
    ASSERT_EQ(chairUmpire::kSCORE_WAIT, o(kCHAIR).action);
    o(kCHAIR).setStatusPoint();
    std::vector<long> motions;
    for (int f = 0; f < 500; ++f) {
        frame();
        motions.push_back(mo(kCHAIR).getID());
    }
    EXPECT_EQ((std::vector<long>{1, 2, 3, 0}), runs(motions));

    startPoint(20.0f, 118.0f, 140);
    ASSERT_EQ(netUmpire::kREADY, o(kNET).action);
    o(kNET).call = lineUmpire::kCALL_LET;
    o(kNET).signalDelay = 5;
    o(kNET).switchRally();
    frame();
    EXPECT_EQ(netUmpire::kSIT_BACK_WAIT, o(kNET).action);
    EXPECT_EQ(umpire::getNetUmpireMotion(2), mo(kNET).getID());
    // A line umpire waits while its signal counts.
    courtOfficial& u = o(kBACK_PLUS_LEFT);
    ASSERT_EQ(lineUmpire::kREADY, u.action);
    u.call = lineUmpire::kCALL_IN;
    u.signalDelay = 3;
    u.setStatusPoint();
    frame();
    EXPECT_EQ(lineUmpire::kREADY, u.action);
    EXPECT_EQ(lineUmpire::kSTAND_UP, u.nextAction);
    frames(2);
    EXPECT_EQ(lineUmpire::kSIGNALLING, u.action);
}

// ---- ball persons ----

class BallChase : public OfficialPoint {
protected:
    // A rally ending with a second bounce at entry 60 near end -1, the ball
    // then high in the air until it comes down at (20, 0, -60) at entry 200
    // and lies there: side ball person 15 (end -1) can fetch it, across the
    // centre line (a plain pick-up).
    void endedRally() {
        // Its place as the stage set it (a chase may have moved it across).
        if (courtOfficial* p = m().slot(kBALL_SIDE_MINUS)) p->lateralSide = -1;
        startPoint();
        goodServe();
        frames(45);
        flight({0.0f, 10.0f, 100.0f}, {15.0f, 0.0f, -70.0f}, 40, 0x1, false, 0, 260);
        ball& bl = b();
        for (long i = 40; i < 300; ++i) {
            bl.locus_[i].flag = 0;
            if (i <= 60) {
                bl.locus_[i].pos = {15.0f, 0.0f, -70.0f};
                continue;
            }
            // Up at least 3 high until it comes down at entry 200.
            const float t = std::min(1.0f, static_cast<float>(i - 60) / 140.0f);
            const float y = i < 200 ? std::max(3.0f, 120.0f * t * (1.0f - t)) : 0.0f;
            bl.locus_[i].pos = {15.0f + 5.0f * t, y, -70.0f + 10.0f * t};
        }
        bl.locus_[40].flag = 0x1;
        bl.locus_[60].flag = 0x41;
        bl.slBound_frame_[1] = 60;
    }
    // Frames up to the decision (the second bounce).
    void toTheDecision() {
        while (static_cast<long>(b().fCursor_) < 60) frame();
    }
};

TEST_F(BallChase, WaitRunCatchCarryReturnSquat) {
    endedRally();
    courtOfficial& p = o(kBALL_SIDE_MINUS);
    ASSERT_EQ(ballPerson::kCANDIDATE, p.parts);
    ASSERT_EQ(ballPerson::kCHASE_START, p.action);
    EXPECT_EQ(1, p.getMotion()->getID());
    toTheDecision();
    ASSERT_EQ(ballPerson::kCHASE, p.parts);
    EXPECT_EQ(0, o(kBALL_SIDE_PLUS).parts & ballPerson::kCHASE);
    EXPECT_EQ(0, p.catchKind);
    // Across the centre line: from now on its place is the other side's.
    EXPECT_EQ(1, p.lateralSide);
    // The slack is waited out, then the start; the catch starts once the
    // frames to it have run out.
    const int32_t timer = p.timer + 1;
    const int32_t chase = p.chaseFrame + 2;
    ASSERT_GT(timer, 1);
    EXPECT_EQ(ballPerson::kCHASE_WAIT, p.action);

    std::vector<int32_t> actions;
    long started = -1, catching = -1, caught = -1, stopping = -1;
    float frameAtCatch = -1.0f;
    for (int f = 1; f < 600; ++f) {
        const float catchFrame = p.getMotion()->getFrame();
        frame();
        actions.push_back(p.action);
        if (started < 0 && p.action == ballPerson::kSTARTING) started = f;
        if (stopping < 0 && p.action == ballPerson::kSTOPPING) {
            stopping = f;
            // The chase end turns the ball person round as it ends.
            EXPECT_EQ(10, p.getMotion()->getID());
            EXPECT_FLOAT_EQ(ballPerson::kSTOP_BLEND, newest(*p.getMotion()).fBlendSpeed);
            EXPECT_FLOAT_EQ(kPI, newest(*p.getMotion()).fEndRotation);
        }
        if (catching < 0 && p.action == ballPerson::kCATCHING) {
            catching = f;
            EXPECT_EQ(5, p.getMotion()->getID());
            EXPECT_FLOAT_EQ(ballPerson::kCATCH_BLEND, newest(*p.getMotion()).fBlendSpeed);
            // The rest of the flight out of the hand's reach.
            for (long i = static_cast<long>(b().fCursor_) + 1; i < b().slLocus_num_; ++i) b().locus_[i].pos.z -= 10.0f;
        }
        if (caught < 0 && p.carryBall) {
            caught = f;

            frameAtCatch = catchFrame;
        }
        if (p.carryBall) {
            // The ball in the right hand.
            const V3 hand = ma_motion::getPartsPos(p.handNode, &courtOfficial::kHAND_POINT);
            EXPECT_FLOAT_EQ(hand.x, b().vPos_.x) << f;
            EXPECT_FLOAT_EQ(hand.z, b().vPos_.z) << f;
        }
    }
    EXPECT_EQ(timer, started);
    EXPECT_EQ(chase, catching);
    // The hand never came near the ball: caught at the catch frame.
    EXPECT_FLOAT_EQ(23.0f, frameAtCatch);
    EXPECT_EQ(0u, b().ulState_ & ball::kST_LOCUS);
    EXPECT_EQ((std::vector<int32_t>{ballPerson::kCHASE_WAIT, ballPerson::kSTARTING, ballPerson::kRUNNING,
                                    ballPerson::kCATCHING, ballPerson::kRETURNING, ballPerson::kSTOPPING,
                                    ballPerson::kDONE}),
              runs(actions));
    // Back at the other side's place (the stop's own travel, turning as it
    // goes, ends it beside the place), facing the court, squatting.
    const OfficialPosData& place = m().getPositionData(17, false);
    EXPECT_NEAR(place.pos.x, p.getMotion()->vPos.x, 10.0f);
    EXPECT_NEAR(place.pos.z, p.getMotion()->vPos.z, 10.0f);
    EXPECT_NEAR(0.0f, wrapped(p.getMotion()->fRotation - place.angle), 0.1f);
    EXPECT_EQ(1, p.getMotion()->getID());
}

// The hand within 2.0 of the ball catches it before the catch frame.
TEST_F(BallChase, TheHandMeetsTheBall) {
    endedRally();
    courtOfficial& p = o(kBALL_SIDE_MINUS);
    toTheDecision();
    while (p.action != ballPerson::kCATCHING) frame();
    frame();
    ASSERT_FALSE(p.carryBall);
    // The rest of the flight where the hand is now.
    const V3 hand = ma_motion::getPartsPos(p.handNode, &courtOfficial::kHAND_POINT);
    for (long i = static_cast<long>(b().fCursor_); i < b().slLocus_num_; ++i) b().locus_[i].pos = hand + V3{1.0f, 1.0f, 1.0f};
    frame();
    frame();
    EXPECT_TRUE(p.carryBall);
    EXPECT_LT(p.getMotion()->getFrame(), 23.0f);
}

// The win/lose camera mid-chase puts the ball person back at its place
// squatting; a ball it carries stays in its hand.
TEST_F(BallChase, TheWinLoseCameraEndsTheChase) {
    for (const bool carrying : {false, true}) {
        SCOPED_TRACE(carrying ? "carrying" : "running");
        g_pTennis->pCamera_->slMode = 0;
        endedRally();
        courtOfficial& p = o(kBALL_SIDE_MINUS);
        toTheDecision();
        while (carrying ? !p.carryBall : p.action != ballPerson::kRUNNING) frame();
        g_pTennis->pCamera_->slMode = camera::kMODE_WINLOSE;
        frame();
        EXPECT_EQ(ballPerson::kDONE, p.action);
        EXPECT_EQ(1, p.getMotion()->getID());
        const OfficialPosData& place = m().getPositionData(17, false);
        EXPECT_FLOAT_EQ(place.pos.x, p.targetPos.x);
        EXPECT_FLOAT_EQ(place.pos.z, p.targetPos.z);
        EXPECT_EQ(carrying, p.carryBall);
        frames(5);
        EXPECT_FLOAT_EQ(place.pos.x, p.getMotion()->vPos.x);
        EXPECT_EQ(ballPerson::kDONE, p.action);
        if (carrying) {
            const V3 hand = ma_motion::getPartsPos(p.handNode, &courtOfficial::kHAND_POINT);
            EXPECT_FLOAT_EQ(hand.x, b().vPos_.x);
        } else {
            EXPECT_NE(0u, b().ulState_ & ball::kST_LOCUS);
        }
    }
}

// The back ball persons at the next server's end offer a ball in about two
// points of three (the ball shown in the hand), empty hands otherwise;
// without side ball persons nobody fetches the ball.
TEST_F(BallChase, OfferWithoutSideBallPersons) {
    courtOfficial::detach(m().slot(kBALL_SIDE_MINUS));
    courtOfficial::detach(m().slot(kBALL_SIDE_PLUS));
    endedRally();
    toTheDecision();
    frames(100);
    EXPECT_NE(0u, b().ulState_ & ball::kST_LOCUS);
    for (long i = 0; i < 4; ++i) {
        courtOfficial& p = o(kBALL_BACK_FIRST + i);
        SCOPED_TRACE(i);
        // The server's end is +1: persons 1 and 3.
        if (p.endSide < 0) {
            EXPECT_EQ(ballPerson::kCANDIDATE, p.parts);
            EXPECT_EQ(ballPerson::kSTANDING, p.action);
            continue;
        }
        EXPECT_EQ(ballPerson::kOFFER, p.parts);
        EXPECT_EQ(ballPerson::kOFFERING, p.action);
        EXPECT_EQ(p.holdBall != 0 ? 11 : 13, p.getMotion()->getID());
        // Started once, blended in, and held at its end.
        EXPECT_FLOAT_EQ(ballPerson::kOFFER_BLEND, newest(*p.getMotion()).fBlendSpeed);
        EXPECT_FLOAT_EQ(ballperson::getMotData(p.getMotion()->getID())->length - 1.0f, p.getMotion()->getFrame());
        const _sSerial::_sMatrix34& w = p.ballNode->mtxW;
        const V3 at{w.m[0][3], w.m[1][3], w.m[2][3]};
        const V3 hand = ma_motion::getPartsPos(p.handNode, &courtOfficial::kHAND_POINT);
        if (p.holdBall != 0) {
            EXPECT_NEAR(hand.x, at.x, 1e-3f);
            EXPECT_NEAR(hand.y, at.y, 1e-3f);
        } else {
            EXPECT_GT(std::fabs(hand.y - at.y) + std::fabs(hand.x - at.x), 1.0f);
        }
    }
    long shown = 0, placements = 0;
    for (int point = 0; point < 300; ++point) {
        m().setStatus(courtOfficialManager::kSTATUS_POINT);
        for (long i = 0; i < 4; ++i) {
            ++placements;
            if (o(kBALL_BACK_FIRST + i).holdBall != 0) ++shown;
        }
    }
    EXPECT_NEAR(2.0 / 3.0, static_cast<double>(shown) / static_cast<double>(placements), 0.05);
}

// ---- the replay ----

struct ActSnap {
    int32_t action, nextAction, call, signalDelay, signalHold, chaseFrame, timer, parts, mode;
    bool carry;
    long motion;
    float frame, x, z, heading;
    V3 ball;
};

bool operator==(const ActSnap& a, const ActSnap& b) {
    return a.action == b.action && a.nextAction == b.nextAction && a.call == b.call && a.signalDelay == b.signalDelay &&
           a.signalHold == b.signalHold && a.chaseFrame == b.chaseFrame && a.timer == b.timer && a.parts == b.parts &&
           a.mode == b.mode && a.carry == b.carry && a.motion == b.motion && a.frame == b.frame && a.x == b.x &&
           a.z == b.z && a.heading == b.heading && a.ball.x == b.ball.x && a.ball.y == b.ball.y && a.ball.z == b.ball.z;
}

class OfficialReplay : public BallChase {
protected:
    std::vector<ActSnap> snap() {
        std::vector<ActSnap> out;
        for (long s = 0; s < courtOfficialManager::kOFFICIALS; ++s) {
            courtOfficial* q = m().slot(s);
            if (q == nullptr) continue;
            const ma_motion& k = *q->getMotion();
            out.push_back({q->action, q->nextAction, q->call, q->signalDelay, q->signalHold, q->chaseFrame, q->timer,
                           q->parts, q->mode, q->carryBall, k.getID(), k.getFrame(), k.vPos.x, k.vPos.z, k.fRotation,
                           b().vPos_});
        }
        return out;
    }
    // Records n frames (under the replay's 120), plays them again from the
    // replay's first snapshot and compares every frame.
    void replayed(int n) {
        replay& r = *g_pTennis->pReplay_;
        r.alloc_mem();
        r.reset();
        std::vector<std::vector<ActSnap>> live;
        for (int f = 0; f < n; ++f) {
            r.rec();
            frame();
            live.push_back(snap());
        }
        r.start();
        for (int f = 0; f < n; ++f) {
            frame();
            ASSERT_TRUE(live[static_cast<size_t>(f)] == snap()) << "frame " << f;
        }
        r.restore();
        r.free_mem();
    }
};

// The serve's calls and signals, and the chase with its catch, come again
// exactly.
TEST_F(OfficialReplay, CallsSignalsAndTheChaseComeAgain) {
    startPoint();
    flight({20.0f, 25.0f, 118.0f}, {-35.0f, 0.0f, -70.0f}, 40, 0x2, true);
    frames(30);
    replayed(100);
    // The out signal still shows.
    EXPECT_EQ(lineUmpire::kCALL_FAULT, o(kSIDE_SERVICE).call);
    EXPECT_EQ(lineUmpire::kSIGNALLING, o(kSIDE_SERVICE).action);

    endedRally();
    toTheDecision();
    courtOfficial& p = o(kBALL_SIDE_MINUS);
    while (p.chaseFrame > 30) frame();
    replayed(110);
    EXPECT_TRUE(p.carryBall);
}

}  // namespace
