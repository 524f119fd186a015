// The challenge judge on the headless root with the match: missions played
// shot by shot with synthetic swing records, the clock, the scores, the
// record and the days.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/data/Backup.h"
#include "game/hud/Hud.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerRecords.h"
#include "game/screen/challenge/ChMatch.h"
#include "src/scene/Random.h"
#include "tests/game/match/MatchFixture.h"
#include "tests/support/ChallengeChild.h"

using _sSerial::_sVector3d;

namespace {

// The game master plays on the 2P side: with the master there, the serving
// slot of the formations is the master's in a mission whose first server is
// the master's side, and the opponent's in one whose first server is the
// opponent's.
constexpr long M = 1, O = 0;

// Plays missions against the real match, ball and player objects without running a ball flight:
// begin sets up a mission, newPoint clears the state of a point, and play feeds the match and the
// judge the calls that a serve, a bounce or a hit would cause. The tests then read the result from
// the judge.
class Judge : public testsupport::MatchTest {
protected:
    void TearDown() override {
        // The child is made after the match in begin, so it goes first here, while the objects of
        // the base fixture still exist.
        child_.reset();
        MatchTest::TearDown();
    }
    ch_match& ch() { return *g_pTennis->pChMatch_; }
    // The challenge manager's child: the rally unless a test moves it.
    std::unique_ptr<testsupport::ChallengeChild> child_;

    // The mission as the mission select sets it, then the match, which
    // decides the first server from it.
    void begin(long category, long level, bool cards = false) {
        g_pTennis->pChMatch_->setMs(category, level);
        start({.type = 0, .games = 6, .master = 1, .mode = 4, .cards = cards});
        // A failed ASSERT leaves only this helper, not the test that called it. The rest of the
        // set-up, including the child and newPoint, is then skipped while the test goes on.
        ASSERT_EQ(M, sides().getGame_master_plno());
        ASSERT_EQ(g_aaCh_ms_data[category][level][kMS_SERVE] == 1 ? O : M, m().getServer());
        // Positions are in tenths of a metre: the singles sideline is at x = 41.15 and the
        // baseline at z = 118.85. Both players therefore stand just inside opposite baselines,
        // diagonally across from each other.
        pl(M).vPos = {20.0f, 0.0f, -118.0f};
        pl(O).vPos = {-20.0f, 0.0f, 118.0f};
        child_ = std::make_unique<testsupport::ChallengeChild>();
        child_->set(6);
        newPoint();
    }
    // What the start of a point and the match update's restart do.
    void newPoint() {
        // Every point after the first needs this call. Without it the shot number and bounce of
        // the last point stay in the ball, and the next script would start in the middle of a
        // rally.
        ch().ready();
        ch().resetCounter();
        m().ready();
        ball0().slShot_num_ = 0;
        ball0().ucBound_ = 0;
        records_.clear();
        // hit passes pointers to these records to the judge. With room for 64, emplace_back does
        // not move the earlier ones, which holds as long as a point has no more than 64 hits.
        records_.reserve(64);
    }

    // One script of a point: tokens separated by blanks.
    //   S  the server serves at full power, landing in the box away from the
    //      corner; Sc near the outer corner; Sn below full power; S2 of serve
    //      kind 2; B the ball bounces in;
    //   M:x / O:x  the master or the opponent hits: x the attributes
    //      (f forehand, b backhand, s slice, m smash, g ground stroke) and
    //      modifiers (v a volley: no bounce before it; P full power; x, y, z
    //      command bits 0x40, 0x400, 0x20; a 30 degrees off the long axis,
    //      n 10 degrees; o from outside the singles court);
    //   W  the master's last shot is not returned; w the opponent hits out;
    //   L  the opponent's last shot is not returned.
    void play(const std::string& script) {
        // Nothing is reset here, so a test can split one point over several calls and check the
        // judge in between. An empty script plays nothing.
        std::istringstream in(script);
        std::string t;
        while (in >> t) step(t);
    }

    // Picks the action from the token: first the serves by their leading S, then the whole-word
    // tokens. Whatever is left is taken as a hit.
    void step(const std::string& t) {
        ball& b = ball0();
        if (t[0] == 'S') {
            player& server = pl(m().getServer());
            server.slServe_kind = t == "S2" ? 2 : 0;
            if (t != "Sn") ch().setMaxserve();
            // The service box corner is at (-41.15, 64). Sc lands 3.15 and 4 away from it, about
            // 5.1 in all, which is inside the limit of 6. The usual landing is more than 20 away
            // on both axes.
            const _sVector3d landing = t == "Sc" ? _sVector3d{-38.0f, 0.0f, 60.0f} : _sVector3d{-20.0f, 0.0f, 40.0f};
            // The flight is worked out (and its landing judged) as the ball
            // leaves the racket.
            b.slShot_num_ = 1;
            ch().checkServe(server.vPos, landing, landing, ball::kEV_SERVE_IN | ball::kEV_BOUND);
            m().serve();
            // A serve has no swing record, hence the null pointer. Sn differs from S in two ways:
            // setMaxserve is not called and the power is 0.5.
            ch().calcSuccess_swing(nullptr, t == "Sn" ? 0.5f : 1.0f, server.vPos, 0);
        } else if (t == "B") {
            // While the shot number is 1 the ball in flight is the serve, so its bounce also
            // carries the serve-in bit. Later bounces are plain ones.
            m().checkBallEvent(match::kBALL_BOUND | (b.slShot_num_ == 1 ? match::kBALL_SERVE_IN : 0));
        } else if (t == "W" || t == "L") {
            // The last hitter's shot bounces twice.
            m().checkBallEvent(match::kBALL_BOUND);
            // W and L run the same two events. The letter only tells the reader whose shot was not
            // returned.
            m().checkBallEvent(match::kBALL_SECOND_BOUND);
        } else if (t == "w") {
            m().checkBallEvent(match::kBALL_OUT);
        } else {
            // A token that does not start with M counts as the opponent's. substr(2) drops the
            // "M:" or "O:" and throws on a token of a single character.
            hit(t[0] == 'M' ? M : O, t.substr(2));
        }
    }

    // Builds a swing record from the letters, then makes the calls of a shot in their order.
    // Letters without a case, such as v, add nothing to the record.
    void hit(long slot, const std::string& how) {
        ball& b = ball0();
        const bool volley = how.find('v') != std::string::npos;
        // A hit that is not a volley first sends the bounce before it, so scripts need no B
        // between hits. In "S O:f" this is the bounce of the serve.
        if (!volley && b.ucBound_ == 0) step("B");
        tnsSwingData& rec = records_.emplace_back();
        unsigned long bits = 0;
        float power = 0.5f;
        double angle = 0.0;
        // This is a copy, so the o modifier moves only the place handed to the judge, to x = 50
        // beyond the sideline at 41.15. The player stays where he was.
        _sVector3d at = pl(slot).vPos;
        for (char c : how) {
            switch (c) {
            case 'f': rec.ulFlag |= ch_match::kSW_FOREHAND; break;
            case 'b': rec.ulFlag |= ch_match::kSW_BACKHAND; break;
            case 's': rec.ulFlag |= ch_match::kSW_SLICE; break;
            case 'm': rec.ulFlag |= ch_match::kSW_SMASH | 0x100; break;
            case 'g': rec.ulFlag |= 0x80000 | 0x20; break;
            case 'P': power = 1.0f; break;
            case 'x': bits |= ch_match::kCMD_40; break;
            case 'y': bits |= ch_match::kCMD_400; break;
            case 'z': bits |= ch_match::kCMD_20; break;
            case 'a': angle = 30.0; break;
            case 'n': angle = 10.0; break;
            case 'o': at.x = 50.0f; break;
            default: break;
            }
        }
        // player::shoot: the match's judgement, the judge, then the new
        // flight, whose direction the ball hands on; the master's swing last.
        m().judgeShot(slot);
        ch().calcSuccess_swing(&rec, power, at, bits);
        // The bounce is cleared only after the judge has run, and it makes the next hit send a
        // bounce of its own. The raised shot number ends the serve, so later bounces lose the
        // serve-in bit.
        b.ucBound_ = 0;
        ++b.slShot_num_;
        const double r = angle * std::numbers::pi / 180.0;
        // The angle is taken from the z axis, with x as the sine and z as the cosine. The a
        // modifier gives about (0.5, 0.2, 0.87), an angle shot at 30 degrees; n gives 10 degrees,
        // below the limit of 15.
        ch().checkAngleshot({static_cast<float>(std::sin(r)), 0.2f, static_cast<float>(std::cos(r))});
        if (slot == M) ch().setSwing(&rec, bits);
    }

    std::vector<tnsSwingData> records_;
};

// ---- one row per mission type of the table ----

struct TypeRow {
    // The type repeats what the mission table holds for this category and level. The test asserts
    // it first, so a changed table shows up as such and not as a wrong judgement.
    long category, level, type;
    const char* script;
    // The number of points judged once the script is over. It is 1 in every row, so a script must
    // run far enough to settle its point.
    long judged;
    // 1 for a success, 0 for a failure, as the judge stores it for the first point.
    uint8_t result;
};

class MissionTypes : public Judge, public ::testing::WithParamInterface<TypeRow> {};

// Some scripts stop at a hit because the rule is settled there: the fourth forehand of type 7
// needs no end of the rally. Others, such as type 48, need the W, since the point must also be
// won.
TEST_P(MissionTypes, APointSucceedsOrFailsByItsRule) {
    const TypeRow& r = GetParam();
    begin(r.category, r.level);
    ASSERT_EQ(r.type, ch().getType());
    play(r.script);
    EXPECT_EQ(r.judged, ch().getPoint_index());
    EXPECT_EQ(r.result, ch().getResult(0));
    EXPECT_EQ(r.result == 1, ch().isSuccess());
}

// Missions with a first server of 1 have the opponent serve.
const TypeRow kTYPES[] = {
    {0, 0, 11, "S O:f M:gP", 1, 1},
    {0, 0, 11, "S O:f M:g O:f w", 1, 0},
    {0, 1, 7, "S O:f M:f O:f M:f O:f M:f O:f M:f", 1, 1},
    {0, 1, 7, "S O:f M:f O:f M:f O:f M:b", 1, 0},
    {0, 3, 48, "S O:f M:f W", 1, 1},
    {0, 3, 48, "S O:f M:b W", 1, 0},
    {0, 5, 24, "S O:f M:fa W", 1, 1},
    {0, 5, 24, "S O:f M:fn W", 1, 0},
    {0, 7, 8, "S O:f M:b O:f M:b O:f M:b O:f M:b O:f M:b", 1, 1},
    {0, 7, 8, "S O:f M:b O:f M:b O:f M:bm", 1, 0},
    {0, 9, 49, "S O:f M:f O:f M:f W", 1, 1},
    {0, 9, 49, "S O:f M:f O:f M:b", 1, 0},
    {0, 11, 33, "S M:f W", 1, 1},
    {0, 11, 33, "S M:f O:f w", 1, 0},
    {0, 12, 52, "S O:f M:b W", 1, 1},
    {0, 12, 52, "S O:f M:f", 1, 0},
    {1, 0, 5, "S O:f M:fv O:f M:fv O:f M:fv", 1, 1},
    {1, 0, 5, "S O:f M:fv O:f M:f", 1, 0},
    {1, 1, 40, "S B", 1, 1},
    {1, 1, 40, "Sn", 1, 0},
    {1, 3, 6, "S O:f M:fv W", 1, 1},
    {1, 3, 6, "S O:f M:f W", 1, 0},
    {1, 5, 41, "Sc B", 1, 1},
    {1, 5, 41, "S B", 1, 0},
    {1, 7, 18, "S O:f M:m W", 1, 1},
    {1, 7, 18, "S O:f M:f W", 1, 0},
    {1, 11, 60, "S M:f O:f M:f O:f M:f O:f M:f O:f M:f O:f M:f O:f M:fv W", 1, 1},
    {1, 11, 60, "S M:f O:f M:f O:f M:f O:f M:f O:f M:f O:f M:f O:f M:f W", 1, 0},
    {1, 12, 10, "S M:m O:f M:m O:f M:m", 1, 1},
    {1, 12, 10, "S M:m O:f M:f", 1, 0},
    {2, 0, 12, "S O:f M:fy", 1, 1},
    {2, 0, 12, "S O:f M:f O:f w", 1, 0},
    {2, 1, 9, "S O:f M:fx O:f M:fx O:f M:fx", 1, 1},
    {2, 1, 9, "S O:f M:fx O:f M:f", 1, 0},
    {2, 3, 13, "S O:f M:fy W", 1, 1},
    {2, 3, 13, "S O:f M:f W", 1, 0},
    {2, 5, 1, "S O:f M:fx W", 1, 1},
    {2, 5, 1, "S O:f M:f W", 1, 0},
    // The serve is the master's first of the five.
    {2, 7, 59, "S O:f M:f O:f M:f O:f M:f O:f M:f W", 1, 1},
    {2, 7, 59, "S O:f M:f O:f M:f O:f M:f W", 1, 0},
    {2, 12, 43, "S2 O:f M:f W", 1, 1},
    {2, 12, 43, "S", 1, 0},
    {3, 0, 3, "S M:s O:f M:s O:f M:s O:f M:fz O:f M:s", 1, 1},
    {3, 0, 3, "S M:s O:f M:f", 1, 0},
    {3, 1, 44, "S M:f W", 1, 1},
    {3, 1, 44, "S M:f O:f M:fv", 1, 0},
    {3, 3, 54, "S M:s O:f M:fz W", 1, 1},
    {3, 3, 54, "S M:s O:f M:fvz", 1, 0},
    {3, 5, 30, "S M:f O:f M:f O:f M:f O:f M:f O:f M:f O:f M:f W", 1, 1},
    {3, 5, 30, "S M:f O:f M:f O:f M:f O:f M:f O:f M:f O:f M:f O:f M:fv", 1, 0},
    {3, 7, 39, "S M:f O:fv M:f O:fv M:f O:fv M:f O:fv", 1, 1},
    {3, 7, 39, "S M:f O:fv M:f O:f", 1, 0},
    {3, 9, 64, "S M:f O:b M:f W", 1, 1},
    {3, 9, 64, "S M:f O:f", 1, 0},
    {3, 12, 58, "S M:g O:f M:g W", 1, 1},
    {3, 12, 58, "S M:g O:f M:go", 1, 0},
    {3, 12, 58, "S M:f", 1, 0},
};

// The index keeps the names unique, because a type has several rows and type 58 even fails twice.
// The first row becomes "type11_0_succeeds"; gtest allows only letters, digits and underscores
// here.
std::string typeName(const ::testing::TestParamInfo<TypeRow>& info) {
    return "type" + std::to_string(info.param.type) + "_" + std::to_string(info.index) +
           (info.param.result == 1 ? "_succeeds" : "_fails");
}

INSTANTIATE_TEST_SUITE_P(Table, MissionTypes, ::testing::ValuesIn(kTYPES), typeName);

// Goes from the mission table to the rows, so a new type in the table fails this test until it has
// at least one success and one failure above. Missions that share a type share those rows.
TEST(MissionTable, EveryTypeOfTheTableHasItsRows) {
    for (const auto& category : g_aaCh_ms_data)
        for (const ch_ms_data& ms : category) {
            long success = 0, failure = 0;
            for (const TypeRow& r : kTYPES) {
                if (r.type != ms[kMS_TYPE]) continue;
                (r.result == 1 ? success : failure) += 1;
            }
            EXPECT_GT(success, 0) << ms[kMS_TYPE];
            EXPECT_GT(failure, 0) << ms[kMS_TYPE];
        }
}

// ---- the rules' edges ----

TEST_F(Judge, FourForehandsEndTheRunPointThirtyFramesLater) {
    begin(0, 1);
    play("S O:f M:f O:f M:f O:f M:f O:f M:f");
    EXPECT_EQ(1, ch().getResult(0));
    EXPECT_EQ(ch_match::kEND_COUNT, ch().getEnd_counter());
    // The clock stands still while the point's end counts down.
    const long rest = ch().getRest_time();
    // 29 frames leave the countdown at 1, and the thirtieth, run below, forces the match into its
    // judge state.
    for (int i = 0; i < 29; ++i) ch().execCounter();
    EXPECT_FALSE(m().isStatus_judge());
    EXPECT_EQ(rest, ch().getRest_time());
    ch().execCounter();
    EXPECT_TRUE(m().isStatus_judge());
    EXPECT_EQ(0, ch().getEnd_counter());
    // The countdown runs only while the challenge manager plays the rally.
    newPoint();
    m().ready();
    child_->set(7);
    play("S O:f M:f O:f M:f O:f M:f O:f M:f");
    // 40 frames are more than the whole countdown of 30, so an unchanged counter shows that it did
    // not run at all with the child at 7.
    for (int i = 0; i < 40; ++i) ch().execCounter();
    EXPECT_EQ(ch_match::kEND_COUNT, ch().getEnd_counter());
    EXPECT_FALSE(m().isStatus_judge());
}

TEST_F(Judge, TheSeventhHitOfAShotLimitFailsAtOnceAndAReturnInAfterTheSixthFails) {
    const char* six = "S M:f O:f M:f O:f M:f O:f M:f O:f M:f O:f M:f O:f";
    begin(3, 5);
    play(six);
    // Six hits are still within the limit and the sixth return is in the air, so nothing is
    // decided yet.
    EXPECT_EQ(0, ch().getPoint_index());
    // A seventh hit before the return lands.
    play("M:fv");
    EXPECT_EQ(1, ch().getPoint_index());
    EXPECT_EQ(0, ch().getResult(0));
    EXPECT_EQ(ch_match::kEND_COUNT, ch().getEnd_counter());
    // Judged once: the match's point during the countdown adds nothing.
    play("O:f M:f W");
    EXPECT_EQ(1, ch().getPoint_index());
    EXPECT_EQ(1, m().getPoints(1) + m().getPoints(0));

    newPoint();
    play(six);
    // The return lands when all six hits are used up, so the master can no longer win within the
    // limit and the point fails without a seventh hit.
    step("B");
    EXPECT_EQ(2, ch().getPoint_index());
    EXPECT_EQ(0, ch().getResult(1));
}

TEST_F(Judge, AServeBelowFullPowerFailsAtOnceAndNothingFollowsAtItsBounce) {
    begin(1, 1);
    play("Sn");
    EXPECT_EQ(1, ch().getPoint_index());
    EXPECT_EQ(ch_match::kEND_COUNT, ch().getEnd_counter());
    step("B");
    EXPECT_EQ(1, ch().getPoint_index());
    // The failed serve leaves the count at zero, and the bounce after it does not raise it either.
    EXPECT_EQ(0, ch().getCount());
}

TEST_F(Judge, AngleShotsFromFifteenToHundredSixtyFiveDegrees) {
    begin(0, 5);
    // Both limits count as angle shots, and the sign, which is the side, makes no difference. The
    // height of 1.0 must not matter: measured in space, the 14 degree row would come out at about
    // 46 degrees and pass.
    const struct {
        double degrees;
        bool angle;
    } rows[] = {{14.0, false}, {15.0, true}, {90.0, true}, {165.0, true}, {166.0, false}, {-15.0, true}, {-14.0, false},
                {-165.0, true}, {180.0, false}};
    for (const auto& row : rows) {
        const double r = row.degrees * std::numbers::pi / 180.0;
        // The judge looks at the master's shots only, so the ball must name him as the hitter
        // before the direction is handed over.
        ball0().ucHitter_ = M;
        ch().checkAngleshot({static_cast<float>(std::sin(r)), 1.0f, static_cast<float>(std::cos(r))});
        EXPECT_EQ(row.angle, ch().isAngle_shot()) << row.degrees;
    }
    // The opponent's shots leave the flag alone.
    ch().checkAngleshot({0.0f, 0.0f, 1.0f});
    ASSERT_FALSE(ch().isAngle_shot());
    ball0().ucHitter_ = O;
    // This direction is 45 degrees off the axis and would set the flag for the master. The flag
    // was made false just before, so a change would show.
    ch().checkAngleshot({1.0f, 0.0f, 1.0f});
    EXPECT_FALSE(ch().isAngle_shot());
}

TEST_F(Judge, ACornerServeLandsWithinSixOfTheServiceLinesCornerOrCentre) {
    begin(1, 5);
    // The distance is taken to the corner at (±41.15, ±64) or the centre at (0, ±64). At z = 64, x
    // = -35.5 is 5.65 away and counts, while -35 is 6.15 away and does not. (0, 58) is exactly 6
    // away and still counts; 57.9 does not.
    const struct {
        _sVector3d landing;
        bool corner;
    } rows[] = {
        {{-41.15f, 0.0f, 64.0f}, true},   {{-37.0f, 0.0f, 60.0f}, true},  {{-35.5f, 0.0f, 64.0f}, true},
        {{-35.0f, 0.0f, 64.0f}, false},   {{0.0f, 0.0f, 58.0f}, true},    {{4.0f, 0.0f, -60.0f}, true},
        {{-20.0f, 0.0f, 40.0f}, false},   {{0.0f, 0.0f, 57.9f}, false},   {{41.15f, 0.0f, -64.0f}, true},
    };
    for (const auto& row : rows) {
        // The flags of the serve before would otherwise carry over into this row.
        ch().ready();
        ch().checkServe({20.0f, 0.0f, -118.0f}, row.landing, row.landing, ball::kEV_SERVE_IN | ball::kEV_BOUND);
        EXPECT_TRUE(ch().isServe_in());
        EXPECT_EQ(row.corner, ch().isCorner_serve()) << row.landing.x << " " << row.landing.z;
    }
    ch().ready();
    // The landing is one that was good above. Only the event flags differ, and they decide whether
    // the serve was in.
    ch().checkServe({20.0f, 0.0f, -118.0f}, {-20.0f, 0.0f, 40.0f}, {}, ball::kEV_FAULT);
    EXPECT_FALSE(ch().isServe_in());
}

TEST_F(Judge, OnlyAnInsideCourtGroundStrokeKeepsTheCourtRule) {
    begin(3, 12);
    play("S M:g O:f M:go");
    EXPECT_FALSE(ch().isInside_court());
    newPoint();
    // A hit on the lines is inside.
    play("S M:g O:f");
    // x and z lie exactly on the sideline and the baseline, so both limits are inclusive. hit
    // reads the position when it is called, hence the move between the two scripts of one point.
    pl(M).vPos = {41.15f, 0.0f, -118.85f};
    play("M:g W");
    EXPECT_EQ(1, ch().getResult(1));
}

TEST_F(Judge, AForehandOfTheOpponentFailsTheNoForehandMission) {
    begin(3, 9);
    // The flag is already false before any shot, so a forehand of the opponent is enough to fail
    // the point, whatever the master played.
    EXPECT_FALSE(ch().isForehand_kept());
    play("S M:f O:b M:f O:f");
    EXPECT_EQ(1, ch().getPoint_index());
    EXPECT_EQ(0, ch().getResult(0));
}

TEST_F(Judge, TimeUpFailsTheMissionEvenInTheFrameItsCountIsReached) {
    begin(0, 3);
    for (int i = 0; i < 2; ++i) {
        play("S O:f M:f W");
        newPoint();
    }
    // The mission needs three successes. Two are in before the clock runs down, so the third falls
    // at a rest time of zero.
    ASSERT_EQ(2, ch().getSuccess_num());
    while (ch().getRest_time() > 0) ch().execCounter();
    play("S O:f M:f W");
    EXPECT_EQ(3, ch().getSuccess_num());
    // Finished and successful are separate answers: the third success ends the mission, but with
    // no time left it does not count as passed.
    EXPECT_TRUE(ch().isFinished());
    EXPECT_FALSE(ch().isMission_success());
    // The next frame calls the time up.
    ch().execCounter();
    EXPECT_EQ(3, static_cast<const hud*>(g_pTennis->pHud_)->challenge.shotKind);
}

TEST_F(Judge, TimeUpJudgesThePointAndForcesTheJudgeOnce) {
    begin(0, 3);
    const long time = ch().getRest_time();
    // The script stops with the master's shot in flight, so the point is still open when the clock
    // runs out.
    play("S O:f M:b");
    for (long i = 0; i < time; ++i) ch().execCounter();
    EXPECT_EQ(0, ch().getRest_time());
    // Reaching zero decides nothing by itself. The time is called in the frame after it.
    EXPECT_EQ(0, ch().getPoint_index());
    ch().execCounter();
    EXPECT_EQ(1, ch().getPoint_index());
    EXPECT_TRUE(ch().isFinished());
    EXPECT_FALSE(ch().isMission_success());
    EXPECT_TRUE(m().isStatus_judge());
    const long points = m().getPoints(0);
    ch().execCounter();
    EXPECT_EQ(points, m().getPoints(0));
    // The mission frames go on counting after the clock has stopped: the whole time, the frame
    // that called it and one more.
    EXPECT_EQ(time + 2, ch().getMission_frame());
}

// ---- scores, grades and the record ----

TEST_F(Judge, ThreeInARowWithoutAFailureScoreThePrizeAndAThirdMore) {
    begin(0, 3);
    const long prize = ch().getPrize();
    for (int i = 0; i < 3; ++i) {
        play("S O:f M:f W");
        newPoint();
    }
    ASSERT_TRUE(ch().isFinished() && ch().isMission_success());
    // With a prize of 35000 this is 35000 + 7000 for a run of three + 3500 for no failure = 45500.
    EXPECT_EQ(prize + prize * 20 / 100 + prize / 10, ch().calcPoint_score());
    EXPECT_EQ(prize + prize * 20 / 100 + prize / 10, ch().calcResult_score());
    EXPECT_EQ(3, ch().getGrade());
}

TEST_F(Judge, OneRequiredSuccessScoresThePrizeAndThreeTenths) {
    begin(0, 11);
    play("S M:f W");
    ASSERT_TRUE(ch().isMission_success());
    // With one required success the share for no failure is 0.3 and a run of one adds nothing:
    // 450000 × 0.3 = 135000.
    EXPECT_EQ(450000 + 135000, ch().calcResult_score());
    EXPECT_EQ(3, ch().getGrade());
}

TEST_F(Judge, ScoresByRunsAndGrades) {
    // Required 3, prize 35000: points as played, the score after the last.
    const struct {
        const char* points;  // 1 success, 0 failure
        int64_t score;
        long grade;
    } rows[] = {
        {"0", 0, 0},
        {"1", 7000, 1},
        {"10", 7000, 1},
        {"11", 21000 + 2800, 1},
        {"101", 21000, 1},
        {"1101", 35000 + 2800, 2},
        {"111", 35000 + 7000 + 3500, 3},
        {"0111", 35000 + 7000, 3},
        {"10101", 35000, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.points);
        begin(0, 3);
        for (const char* p = row.points; *p != '\0'; ++p) {
            // The master wins the rally either way. The mission wants a forehand winner, so the
            // backhand one makes the failure.
            play(*p == '1' ? "S O:f M:f W" : "S O:f M:b W");
            newPoint();
        }
        EXPECT_EQ(row.score, ch().calcResult_score());
        EXPECT_EQ(row.grade, ch().getGrade());
    }
}

TEST_F(Judge, TheMissionEndWritesTheRecordsOfTheGameMaster) {
    begin(0, 3, true);
    // Set before the first point, because the end of the mission writes its results into the
    // entries of this day and adds to this total.
    ch().getCh_base().slDay = 4;
    ch().getCh_base().slTotal = 100000;
    for (int i = 0; i < 3; ++i) {
        play("S O:f M:f W");
        newPoint();
    }
    const long rest = ch().getRest_time();
    const int64_t score = ch().calcResult_score();
    const ch_base& w = ch().getCh_base();
    // One percent of the prize for each full 60 frames left. The division comes first and drops
    // the rest: 1830 frames give 30, and 30 × 35000 / 100 = 10500.
    const int64_t bonus = rest / 60 * 35000 / 100;
    EXPECT_EQ(bonus, ch().calcTimebonus());
    EXPECT_EQ(bonus, w.slTime_bonus);
    EXPECT_EQ(rest, w.slRest_time);
    EXPECT_EQ(3, w.aslGrade[4]);
    EXPECT_EQ(3, w.aslSuccess_num[4]);
    EXPECT_EQ(score, w.aslScore[4]);
    EXPECT_EQ(100000 + score + bonus, w.slTotal);
    EXPECT_EQ(0, w.aslCategory_cleared[4]);
    EXPECT_EQ(3, w.aslLevel_cleared[4]);
    // Only the range of the title is checked here, not which one is given.
    EXPECT_GE(w.slTitle, 0);
    EXPECT_LE(w.slTitle, 40);
    EXPECT_EQ(0, w.slRank);
    // The master's record is the judge's; the card and the cabinet have the
    // result.
    EXPECT_EQ(0, std::memcmp(&w, pl(M).pCh_base.get(), sizeof w));
    EXPECT_TRUE(pl(M).isChallenge_cleared());
    // The score of 45500 is 130 percent of the prize of 35000.
    EXPECT_EQ(130u, pl(M).getChallenge_mission_result_multi(0, 3));
    // After a single result the average is the score itself.
    EXPECT_EQ(static_cast<uint32_t>(score), settings().getChallenge_mission_result_average(0, 3, 0));
    EXPECT_EQ(static_cast<uint32_t>(w.slTotal), pl(M).getChallenge_total_result());
    EXPECT_TRUE(ch().isNew_record_total_point());
}

TEST_F(Judge, TimeSavedInOneMissionIsAddedToTheNext) {
    begin(0, 11);
    for (int i = 0; i < 100; ++i) ch().execCounter();
    play("S M:f W");
    ch().calcResult_score();
    const long carried = 1200 - 100;
    EXPECT_EQ(carried, ch().getCh_base().slRest_time);
    ch().setMs(1, 12);
    EXPECT_EQ(1800, ch().getRest_time());
    // calcTotal_rest_time only reports the sum; the clock still shows 1800. addTotal_rest_time
    // moves the carried frames onto the clock and clears them in the record.
    EXPECT_EQ(1800 + carried, ch().calcTotal_rest_time());
    ch().addTotal_rest_time();
    EXPECT_EQ(1800 + carried, ch().getRest_time());
    EXPECT_EQ(0, ch().getCh_base().slRest_time);
    EXPECT_EQ(1800 + carried, ch().calcTotal_rest_time());
    // Nothing carried twice.
    ch().addTotal_rest_time();
    EXPECT_EQ(1800 + carried, ch().getRest_time());
}

// ---- the next day ----

struct DayRow {
    const char* name;
    bool success;
    long category, grade;
    int32_t levels[4], next[4];
};

TEST_F(Judge, TheNextDaysLevels) {
    // In the first row category 0 goes from 5 to 9, while 9 + 4 and 11 + 4 stop at 11. In the
    // third the played level 3 becomes 4 and the others stop at 3 + 2: 4 becomes 5, 2 becomes 4,
    // and 10, already above, stays. Levels that go down stop at 0.
    const DayRow rows[] = {
        {"grade-3 success at 5: every level up 4", true, 0, 3, {5, 3, 9, 11}, {9, 7, 11, 11}},
        {"grade-3 success at 10: up 2, capped 12 and 11", true, 1, 3, {10, 11, 6, 9}, {11, 12, 8, 11}},
        {"grade-2 success: the others up 2 within c + 2", true, 2, 2, {4, 2, 3, 10}, {5, 4, 4, 10}},
        {"grade-1 success at 12: c stays at 12, the others capped 11", true, 3, 1, {10, 11, 11, 12}, {11, 11, 11, 12}},
        {"failure at 7: only that level down", false, 0, 1, {7, 2, 2, 2}, {6, 2, 2, 2}},
        {"failure at 6: every level down", false, 0, 1, {6, 0, 3, 4}, {5, 0, 2, 3}},
        {"failure of grade 0 at 7: down once, then all once more", false, 0, 0, {7, 2, 0, 5}, {5, 1, 0, 4}},
        {"failure of grade 0 at 3: all down twice", false, 1, 0, {2, 3, 1, 9}, {0, 1, 0, 7}},
    };
    // calcNext_day takes success or failure from the judge and not from the record it is given, so
    // a mission must really be passed first.
    begin(0, 3);
    for (int i = 0; i < 3; ++i) {
        play("S O:f M:f W");
        newPoint();
    }
    ASSERT_TRUE(ch().isMission_success());
    for (const DayRow& row : rows) {
        SCOPED_TRACE(row.name);
        // setMs clears the success for good, so the success rows have to come before the failure
        // rows.
        if (!row.success) ch().setMs(0, 3);
        ASSERT_EQ(row.success, ch().isMission_success());
        ch_base r;
        ch_match::resetCh_base(&r);
        r.slDay = 1;
        r.slCategory = static_cast<int32_t>(row.category);
        r.aslGrade[1] = static_cast<int32_t>(row.grade);
        std::memcpy(r.aslCategory_level, row.levels, sizeof row.levels);
        ch().calcNext_day(&r);
        EXPECT_EQ(2, r.slDay);
        // The levels of the finished day stay as they are; the new ones go into their own array.
        EXPECT_EQ(0, std::memcmp(r.aslCategory_level, row.levels, sizeof row.levels));
        for (int k = 0; k < 4; ++k) EXPECT_EQ(row.next[k], r.aslCategory_level_new[k]) << k;
    }
}

TEST_F(Judge, TheDayStopsAtFiveAndNoMissionMovesOnlyTheDay) {
    begin(0, 3);
    ch_base r;
    ch_match::resetCh_base(&r);
    for (int i = 0; i < 7; ++i) ch().calcNext_day(&r);
    EXPECT_EQ(5, r.slDay);
    for (int32_t l : r.aslCategory_level_new) EXPECT_EQ(2, l);
    // A record at day 5 keeps its arrays.
    ch_base before = r;
    r.slCategory = 2;
    before.slCategory = 2;
    ch().calcNext_day(&r);
    EXPECT_EQ(5, r.slDay);
    EXPECT_EQ(0, std::memcmp(r.aslGrade, before.aslGrade, sizeof r.aslGrade));
    // A null record must be accepted quietly.
    ch().calcNext_day(nullptr);
}

TEST_F(Judge, RecordsAndEmotions) {
    begin(0, 3);
    ch_base& w = ch().getCh_base();
    // The entry read is the day before slDay, held between 0 and 4: day 3 reads entry 2, day 0
    // reads entry 0 and day 9 reads entry 4.
    w.slDay = 3;
    w.aucNew_record[2] = 1;
    EXPECT_TRUE(ch().isNew_record_mission());
    w.slDay = 0;
    EXPECT_FALSE(ch().isNew_record_mission());
    w.aucNew_record[0] = 1;
    EXPECT_TRUE(ch().isNew_record_mission());
    w.slDay = 9;
    EXPECT_FALSE(ch().isNew_record_mission());
    w.aucNew_record[4] = 1;
    EXPECT_TRUE(ch().isNew_record_mission());

    // The level passed in comes back for the master until a success turns it into 1. For the
    // opponent the answer is 0.
    EXPECT_EQ(7, ch().getEmotion_level(7, M));
    EXPECT_EQ(0, ch().getEmotion_level(7, O));
    play("S O:f M:f W");
    EXPECT_EQ(1, ch().getEmotion_level(7, M));
    newPoint();
    play("S O:f M:b W");
    EXPECT_EQ(7, ch().getEmotion_level(7, M));
    EXPECT_FALSE(ch().isSuccess());
    for (int i = 0; i < 2; ++i) {
        newPoint();
        play("S O:f M:f W");
    }
    EXPECT_TRUE(ch().isFinished());
    newPoint();
    play("S O:f M:b W");
    // With the mission finished, a failed point no longer changes the answer: the level is 3 and
    // isSuccess stays true.
    EXPECT_EQ(3, ch().getEmotion_level(7, M));
    EXPECT_TRUE(ch().isSuccess());
}

// ---- tables and the record ----

TEST(ChallengeTables, TheMissionTableHoldsItsRows) {
    const int32_t rows[4][19] = {
        {0, 7, 8, 5, 0, 135000, 0, 3, 4200, 5, 3, 3, 1, 0, 0, 0, 0, 0, 0},
        {1, 11, 60, 7, 0, 450000, 1, 1, 1800, 7, 5, 6, 0, 0, 0, 0, 0, 0, 0},
        {2, 9, 9, 4, 0, 270000, 1, 3, 3600, 3, 2, 4, 2, 0, 1, 0, 0, 0, 0},
        {3, 1, 44, 1, 0, 18000, 1, 3, 3000, 1, 4, 1, 1, 0, 0, 0, 3, 0, 0},
    };
    for (const auto& row : rows) EXPECT_EQ(0, std::memcmp(row, g_aaCh_ms_data[row[0]][row[1]], sizeof row)) << row[0];
    for (int c = 0; c < 4; ++c)
        for (int l = 0; l < 13; ++l) {
            // Each row names its own category and level, so a row put in the wrong place is caught
            // even where its other values look right.
            EXPECT_EQ(c, g_aaCh_ms_data[c][l][kMS_CATEGORY]);
            EXPECT_EQ(l, g_aaCh_ms_data[c][l][kMS_LEVEL]);
            EXPECT_EQ(0, g_aaCh_ms_data[c][l][4]);
        }
    EXPECT_EQ(sizeof(int32_t) * 4 * 13 * 19, sizeof g_aaCh_ms_data);
}

TEST(ChallengeTables, TheRecordResetsToItsStartValues) {
    ch_base r;
    // The filling makes a field that the reset forgets stand out, since 0x5A bytes match none of
    // the start values.
    std::memset(&r, 0x5A, sizeof r);
    ch_match::resetCh_base(&r);
    // Reads by byte offset instead of by field name, so a moved or resized field fails here.
    // memcpy keeps the read free of alignment and aliasing trouble.
    auto word = [&r](size_t offset) {
        int32_t v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(&r) + offset, sizeof v);
        return v;
    };
    for (size_t o : {8u, 12u, 16u, 20u, 24u, 28u, 32u, 36u}) EXPECT_EQ(2, word(o)) << o;
    EXPECT_EQ(99, word(124));
    for (size_t o = 136; o < 184; o += 4) EXPECT_EQ(-1, word(o)) << o;
    EXPECT_EQ(1, reinterpret_cast<const unsigned char*>(&r)[184]);
    for (size_t o : {0u, 4u, 40u, 60u, 80u, 100u, 108u, 112u, 116u, 120u, 128u, 132u, 188u}) EXPECT_EQ(0, word(o)) << o;
    ch_base copy;
    std::memset(&copy, 0, sizeof copy);
    // 17 is no start value, so equal bytes can only come from a copy and not from a second reset.
    r.slTitle = 17;
    ch_match::copyCh_base(&r, &copy);
    EXPECT_EQ(0, std::memcmp(&r, &copy, sizeof r));
}

TEST(ChallengeTables, RatioTablesByRequiredCount) {
    ch_match ch;
    const struct {
        // The required number of successes. The point ratios are looked up by successes and the
        // bonus percentages by the longest run.
        long n;
        std::vector<float> point, bonus;
        float perfect;
    } rows[] = {
        {1, {0.0f, 1.0f, 1.0f}, {0, 0, 1, 4, 10, 20, 20, 1}, 0.3f},
        {3, {0.0f, 0.2f, 0.6f, 1.0f, 1.0f}, {0, 0, 8, 20, 20, 1}, 0.1f},
        {4, {0.0f, 0.25f, 0.5f, 0.85f, 1.0f, 1.0f}, {0, 0, 4, 10, 20, 20, 1}, 0.1f},
        {5, {0.0f, 0.1f, 0.2f, 0.6f, 0.8f, 1.0f, 1.0f}, {0, 0, 1, 4, 10, 20, 20, 1}, 0.1f},
        {7, {0.0f, 0.1f, 0.2f, 0.6f, 0.8f, 1.0f, 1.0f}, {0, 0, 1, 4, 10, 20, 20, 1}, 0.1f},
    };
    // The constructor: n = 5 over a bonus table of zeros.
    const float built[] = {0, 0, 1, 4, 10, 20, 20, 0};
    for (long i = 0; i < 8; ++i) EXPECT_EQ(built[i], ch.getRatio_bonus(i)) << i;
    EXPECT_EQ(0.0f, ch.getRatio_bonus(99));
    EXPECT_EQ(0.8f, ch.getRatio_point(4));
    EXPECT_EQ(0.1f, ch.getRatio_perfect());
    // One judge takes all rows in turn, so each call must overwrite what the last one left: bonus
    // entry 5 is 20 for n = 1 and has to become 1 for n = 3.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        ch.setRatio_point(row.n);
        ch.setRatio_bonus(row.n);
        ch.setRatio_perfect(row.n);
        for (size_t i = 0; i < row.point.size(); ++i) EXPECT_EQ(row.point[i], ch.getRatio_point(static_cast<long>(i)));
        for (size_t i = 0; i < row.bonus.size(); ++i) EXPECT_EQ(row.bonus[i], ch.getRatio_bonus(static_cast<long>(i)));
        EXPECT_EQ(1.0f, ch.getRatio_point(99));
        // An index past the end of the table still answers 1.0.
        EXPECT_EQ(1.0f, ch.getRatio_point(500));
        EXPECT_EQ(row.perfect, ch.getRatio_perfect());
    }
}

TEST(ChallengeTables, ANewJudgeStartsOnTheFirstMission) {
    ch_match ch;
    EXPECT_EQ(g_aaCh_ms_data[0][0], ch.getMs_data());
    EXPECT_EQ(3000, ch.getRest_time());
    EXPECT_EQ(2, ch.getCh_base().aslCategory_level[3]);
    EXPECT_FALSE(ch.isFinished());
    EXPECT_TRUE(ch.isNo_miss());
    // Outside values take the table's nearest mission.
    ch.setMs(9, -4);
    EXPECT_EQ(g_aaCh_ms_data[3][0], ch.getMs_data());
    EXPECT_EQ(3, ch.getCh_base().slCategory);
    EXPECT_EQ(0, ch.getCh_base().slLevel);
    ch.setMs(1, 1);
    EXPECT_TRUE(ch.isNo_fault());
    ch.setMs(1, 5);
    EXPECT_TRUE(ch.isNo_fault());
    ch.setMs(1, 7);
    EXPECT_FALSE(ch.isNo_fault());
}

// ---- what the root's objects hear from the judge ----

class JudgeHeard : public Judge {
protected:
    // Returns the sounds played on sheets 6 and 9 since the last call and moves the mark forward.
    // A test calls it once after its set-up, ignoring the result, to drop what was played until
    // then.
    std::vector<std::pair<int32_t, int32_t>> heard() {
        std::vector<std::pair<int32_t, int32_t>> out;
        const auto calls = emu::kit::cueCalls();
        for (size_t i = mark_; i < calls.size(); ++i)
            if (calls[i].op == emu::kit::CueCall::PLAY && (calls[i].sheet == 6 || calls[i].sheet == 9))
                out.emplace_back(calls[i].sheet, calls[i].cue);
        mark_ = calls.size();
        return out;
    }
    size_t mark_ = 0;
};

TEST_F(JudgeHeard, TheCountedVoiceFollowsTheCount) {
    begin(1, 11);
    play("S M:f O:f");
    heard();
    using V = std::vector<std::pair<int32_t, int32_t>>;
    // Counts 2 to 6: the cue on sheet 9 is 21 plus the count, while the one on sheet 6 stays at 6
    // from the fifth hit on.
    const V expected[] = {
        {{6, 2}, {9, 23}}, {{6, 4}, {9, 24}}, {{6, 5}, {9, 25}}, {{6, 6}, {9, 26}}, {{6, 6}, {9, 27}},
    };
    for (const V& v : expected) {
        play("M:f");
        EXPECT_EQ(v, heard()) << ch().getCount();
        // The return must add nothing on these two sheets, or it would turn up in the next
        // comparison.
        play("O:f");
    }
    EXPECT_EQ(6, ch().getCount());
    EXPECT_EQ(1, static_cast<const hud*>(g_pTennis->pHud_)->challenge.shotKind);
    // Seven and more.
    play("M:f");
    EXPECT_EQ((V{{6, 6}, {9, 28}}), heard());
    EXPECT_EQ(7, ch().getCount());
    play("O:f B");
    EXPECT_EQ(1, ch().getPoint_index());
}

TEST_F(JudgeHeard, PointsMissionsAndTimeUpSound) {
    begin(0, 11);
    heard();
    play("S M:f W");
    using V = std::vector<std::pair<int32_t, int32_t>>;
    // The point succeeded, then the mission.
    EXPECT_EQ((V{{6, 9}, {9, 29}, {6, 9}, {9, 29}}), heard());
    EXPECT_EQ(4, static_cast<const hud*>(g_pTennis->pHud_)->challenge.shotKind);
    newPoint();
    play("S M:f O:f w");
    EXPECT_EQ((V{{6, 11}, {9, 30}}), heard());
    EXPECT_EQ(2, static_cast<const hud*>(g_pTennis->pHud_)->challenge.shotKind);
    newPoint();
    begin(0, 12);
    heard();
    while (ch().getRest_time() > 0) ch().execCounter();
    // The loop ends at zero, and one more frame is needed to call the time.
    ch().execCounter();
    const V time = heard();
    ASSERT_FALSE(time.empty());
    // Only the first sound is fixed; others may follow it.
    EXPECT_EQ((std::pair<int32_t, int32_t>{6, 12}), time.front());
    EXPECT_EQ(3, static_cast<const hud*>(g_pTennis->pHud_)->challenge.shotKind);
}

TEST_F(JudgeHeard, TheAnnouncementByDay) {
    begin(0, 0);
    heard();
    for (int32_t day = 0; day <= 5; ++day) {
        ch().getCh_base().slDay = day;
        ch().playVoice_challenge();
        // Days 0 to 3 give cues 23 to 26, and days 4 and 5 both give 28.
        EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{6, day < 4 ? 23 + day : 28}}), heard()) << day;
    }
}

// The root's world hands the served ball's landing to the judge, and the
// match its bounce.
TEST_F(Judge, AServedBallLandingNearTheCornerSucceedsACornerServeMission) {
    for (bool corner : {true, false}) {
        SCOPED_TRACE(corner);
        begin(1, 5);
        ball& b = ball0();
        b.resetPos();
        b.slShot_num_ = 0;
        b.ulState_ |= ball::kST_SERVE;
        m().serve();
        ch().setMaxserve();
        ch().calcSuccess_swing(nullptr, 1.0f, pl(M).vPos, 0);
        // Without gravity the ball drops straight down from half a unit above the target, so it
        // lands at the chosen x and z.
        b.setGrav(0.0f);
        // Into the box across the net from the server, diagonally.
        const _sVector3d from = m().getPlayerPosition(M);
        // The signs mirror the target for the end and side the server stands on. From a positive x
        // and a negative z the corner target is (-38, 60).
        const float side = from.x < 0.0f ? -1.0f : 1.0f, end = from.z < 0.0f ? 1.0f : -1.0f;
        const float x = (corner ? -38.0f : -20.0f) * side, z = (corner ? 60.0f : 40.0f) * end;
        b.calcLocus({x, 0.5f, z}, {0.0f, -30.0f, 0.0f}, true);
        // The flight itself raised the shot number from 0 to 1, which makes this ball the serve.
        ASSERT_EQ(1, b.slShot_num_);
        EXPECT_TRUE(ch().isServe_in());
        EXPECT_EQ(corner, ch().isCorner_serve());
        // The match gets the flags that the computed flight holds for its first bounce, instead of
        // flags written by hand as in step.
        m().checkBallEvent(b.locus_[b.slBound_frame_[0]].flag);
        EXPECT_EQ(1, ch().getPoint_index());
        EXPECT_EQ(corner ? 1 : 0, ch().getResult(0));
    }
}

// A hundred and more quickly failed points: the results stop at their last
// entry and the scores read inside their tables.
TEST_F(Judge, PointsPastAHundredStayInsideTheResults) {
    begin(0, 3);
    for (int i = 0; i < 150; ++i) {
        play("S O:f M:b W");
        newPoint();
    }
    // The index stops at the size of the result array although more points than that were played.
    EXPECT_EQ(ch_match::kRESULT_NUM, ch().getPoint_index());
    EXPECT_EQ(0, ch().calcResult_score());
    // No success was reached and the clock never ran, so neither way of ending the mission
    // applies.
    EXPECT_FALSE(ch().isFinished());
}

}  // namespace
