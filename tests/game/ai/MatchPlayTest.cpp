// Two brains with the base tactics play a seeded singles match on the
// headless root, through their keys only: every point ends, both return
// balls, nothing turns NaN, and a second run with the same seeds gives the
// same event log.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "tests/game/ai/AiFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::AiTest;

bool finite(const _sVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Outcome {
    std::string log;  // one line per shot and per point
    std::vector<long> events;
    long points = 0;
    long returns[2] = {0, 0};
    bool nan = false;
    bool stuck = false;
    bool decided = false;
    long capped = 0;
};

class MatchPlay : public AiTest {
protected:
    static constexpr long kPOINT_FRAMES = 3000;
    static constexpr long kMAX_POINTS = 120;
    // Frames the judged point stands before the next, as the arcade loop
    // would show it.
    static constexpr long kJUDGE_FRAMES = 30;
    // The least swing returns every ball it reaches to the same places, so
    // a rally can last for ever; past this many returns the harness lets
    // the last hitter's ball bounce twice.
    static constexpr long kRALLY_CAP = 24;

    // Stands in for the state flags of the swing that has not landed: the
    // least run marks a moving player with 0x100, the bit a swing search
    // sets for an expected contact, and the least swing sets none. After
    // each frame the players carry what the brains read of a real swing:
    // 0x08 while a swing runs, 0x100 while it is a return on its way to
    // the ball.
    void standInSwingFlags() {
        for (long s = 0; s < 2; ++s) {
            player& p = pl(s);
            p.ulFlag &= ~(player_ai::kPL_SWINGING | player_ai::kPL_CONTACT);
            if (p.swing_frames > 0) {
                p.ulFlag |= player_ai::kPL_SWINGING;
                if (p.swingSearch.slSwing == 2) p.ulFlag |= player_ai::kPL_CONTACT;
            }
        }
    }

    // Slot 0 plays the tactics of id with param 3 when id is 0 or more;
    // slot 1 keeps the base tactics.
    Outcome play(uint32_t seed, long id = -1) {
        Outcome out;
        tennis& t = *g_pTennis;
        game& g = *t.pGame_;
        start({.type = 0, .players = 2, .games = 1, .server = 0});
        for (long s = 0; s < 2; ++s) {
            pl(s).slPlayer = 4;
            // Fresh brains: a brain keeps its last keys from match to match.
            pl(s).pAi.reset();
        }
        g.setting();
        g.init();
        if (id >= 0) ai_tactics::attach(&ai(0), ai(0).pTactics, id, 3);
        for (long s = 0; s < 2; ++s) {
            ai(s).random.init_genrand(seed + static_cast<uint32_t>(s));
            pl(s).random.init_genrand(5489);
            pl(s).random2.init_genrand(5489);
            // What the least swing and the key scan carry over from an
            // earlier match.
            pl(s).swing_frames = 0;
            pl(s).reset_key();
        }
        events().clear();
        long served = -1;
        long lastShots[2] = {0, 0};
        for (out.points = 0; out.points < kMAX_POINTS && !m().isMatch(); ++out.points) {
            g.restart(true);
            t.pPlayerManager_->setMove_ok();
            for (long s = 0; s < 2; ++s) {
                pl(s).cServe_seq = 0;
                lastShots[s] = pl(s).shots;
                // The brains read the position at the start of the frame:
                // where the point placed the player, not where the last
                // point left it.
                pl(s).vPos_old = pl(s).vPos;
            }
            served = -1;
            long judged = -1;
            long rally = 0;
            long f = 0;
            for (; f < kPOINT_FRAMES; ++f) {
                const long server = m().getServer();
                // Stands in for the serve states until the serve lands: the
                // server is ready to toss while the point waits for it, and
                // once its serve is struck the ball no longer waits.
                if (m().getStatus() == match::kSTATUS_READY && pl(server).cServe_seq < 2) pl(server).cServe_seq = 2;
                game_.frame();
                g.exec();
                standInSwingFlags();
                for (long s = 0; s < 2; ++s) {
                    if (pl(s).shots == lastShots[s]) continue;
                    lastShots[s] = pl(s).shots;
                    const bool serve = served < 0 && s == server;
                    if (serve) {
                        served = f;
                        pl(s).cServe_seq = 5;
                        ball0().ulState_ &= ~player_ai::kBALL_WAIT_SERVE;
                    } else {
                        ++out.returns[s];
                        ++rally;
                    }
                    std::ostringstream line;
                    line << "point " << out.points << " frame " << f << " slot " << s << (serve ? " serves" : " returns")
                         << " from " << pl(s).vPos.x << "," << pl(s).vPos.z << "\n";
                    out.log += line.str();
                }
                for (long s = 0; s < 2; ++s) {
                    const player_ai& a = ai(s);
                    if (!finite(pl(s).vPos) || !finite(a.vMove) || !finite(a.vTarget) || !finite(a.key.vDir))
                        out.nan = true;
                }
                if (judged < 0 && rally >= kRALLY_CAP && !m().isStatus_judge()) {
                    ++out.capped;
                    out.log += "point " + std::to_string(out.points) + " capped\n";
                    m().checkBallEvent(match::kBALL_SECOND_BOUND);
                }
                if (judged < 0 && m().isStatus_judge()) judged = f;
                if (judged >= 0 && f - judged >= kJUDGE_FRAMES) break;
            }
            if (f >= kPOINT_FRAMES) {
                out.stuck = true;
                out.log += "point " + std::to_string(out.points) + " never ended, status " +
                           std::to_string(m().getStatus()) + "\n";
                break;
            }
            std::ostringstream line;
            line << "point " << out.points << " judged at " << f << ", points " << m().getPoints(0) << "-"
                 << m().getPoints(1) << "\n";
            out.log += line.str();
        }
        out.decided = m().isMatch();
        out.events = events();
        return out;
    }
};

TEST_F(MatchPlay, TwoBaseBrainsPlayASeededMatchToItsEndTheSameWayTwice) {
    const Outcome first = play(2024);
    EXPECT_FALSE(first.stuck) << first.log;
    EXPECT_FALSE(first.nan) << first.log;
    EXPECT_TRUE(first.decided) << first.log;
    EXPECT_GT(first.returns[0], 0) << first.log;
    EXPECT_GT(first.returns[1], 0) << first.log;
    const Outcome second = play(2024);
    EXPECT_EQ(first.log, second.log);
    EXPECT_EQ(first.events, second.events);
}

// Each singles tactics of the arcade run plays a whole seeded match against
// the base tactics, the same way twice.
class SinglesMatchPlay : public MatchPlay, public ::testing::WithParamInterface<long> {};

TEST_P(SinglesMatchPlay, PlaysASeededMatchAgainstTheBaseTacticsTheSameWayTwice) {
    const long id = GetParam();
    const Outcome first = play(77, id);
    ASSERT_EQ(id, ai(0).pTactics->slType);
    EXPECT_FALSE(first.stuck) << first.log;
    EXPECT_FALSE(first.nan) << first.log;
    EXPECT_TRUE(first.decided) << first.log;
    EXPECT_GT(first.returns[0], 0) << first.log;
    const Outcome second = play(77, id);
    EXPECT_EQ(first.log, second.log);
    EXPECT_EQ(first.events, second.events);
}

INSTANTIATE_TEST_SUITE_P(Ids, SinglesMatchPlay, ::testing::Values(0L, 1L, 2L, 3L, 4L, 5L, 6L));

}  // namespace
