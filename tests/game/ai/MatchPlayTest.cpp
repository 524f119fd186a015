// Two brains with the base tactics play a seeded singles match on the
// headless root on the real serve, swing and run motions, through their keys
// only: every point ends by itself, both return balls, nothing turns NaN,
// and a second run with the same seeds gives the same event log.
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
    long runFrames[2] = {0, 0};  // frames in which the player's place changed
    bool nan = false;
    bool stuck = false;
    bool decided = false;
};

class MatchPlay : public AiTest {
protected:
    static constexpr long kPOINT_FRAMES = 3000;
    static constexpr long kMAX_POINTS = 120;
    // Frames the judged point stands before the next, as the arcade loop
    // would show it.
    static constexpr long kJUDGE_FRAMES = 30;

    Outcome play(uint32_t seed) {
        Outcome out;
        tennis& t = *g_pTennis;
        game& g = *t.pGame_;
        start({.type = 0, .players = 2, .games = 1, .server = 0});
        if (!loaded_) loadMotions(2);
        if (HasFatalFailure()) return out;
        for (long s = 0; s < 2; ++s) {
            pl(s).slPlayer = 4;
            // Fresh brains: a brain keeps its last keys from match to match.
            pl(s).pAi.reset();
        }
        g.setting();
        g.init();
        for (long s = 0; s < 2; ++s) {
            ai(s).random.init_genrand(seed + static_cast<uint32_t>(s));
            pl(s).random.init_genrand(5489);
            pl(s).random2.init_genrand(5489);
            // What the key scan carries over from an earlier match.
            pl(s).reset_key();
            // Serves below full power: a full-power serve doubles the
            // receiver's wait, and the built-in tuning serves every ball at
            // full power (an ace each point).
            ai(s).afCharaBase[11] = 0.6f;
        }
        events().clear();
        for (out.points = 0; out.points < kMAX_POINTS && !m().isMatch(); ++out.points) {
            g.restart(true);
            t.pPlayerManager_->setMove_ok();
            // The brains read the position at the start of the frame: where
            // the point placed the player, not where the last point left it.
            for (long s = 0; s < 2; ++s) pl(s).vPos_old = pl(s).vPos;
            const long server = m().getServer();
            long served = -1;
            long judged = -1;
            long shots = ball0().slShot_num_;
            long f = 0;
            for (; f < kPOINT_FRAMES; ++f) {
                game_.frame();
                holdToss();
                g.exec();
                // A new flight is a shot of the ball's last hitter.
                if (ball0().slShot_num_ != shots && judged < 0) {
                    shots = ball0().slShot_num_;
                    const long s = ball0().ucHitter_ & 1;
                    const bool serve = served < 0 && s == server;
                    if (serve)
                        served = f;
                    else
                        ++out.returns[s];
                    std::ostringstream line;
                    line << "point " << out.points << " frame " << f << " slot " << s << (serve ? " serves" : " returns")
                         << " from " << pl(s).vPos.x << "," << pl(s).vPos.z << "\n";
                    out.log += line.str();
                }
                for (long s = 0; s < 2; ++s) {
                    if (pl(s).vMove_frame.x != 0.0f || pl(s).vMove_frame.z != 0.0f) ++out.runFrames[s];
                    const player_ai& a = ai(s);
                    if (!finite(pl(s).vPos) || !finite(a.vMove) || !finite(a.vTarget) || !finite(a.key.vDir))
                        out.nan = true;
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
    // Both ran: the run search's motions carry them.
    EXPECT_GT(first.runFrames[0], 0);
    EXPECT_GT(first.runFrames[1], 0);
    const Outcome second = play(2024);
    EXPECT_EQ(first.log, second.log);
    EXPECT_EQ(first.events, second.events);
}

}  // namespace
