// The update phase of one frame (game::exec: players, brains, ball, match)
// in a four-player doubles point with every controller the computer, at
// difficulty 3 and stage 4 (four brains of the boss pair tactics), on one
// core; mean and worst over 3,000 frames, in the thread's processor time. Beside it the same frames with the
// brains off and the players fed the keys the brains wrote in a first run:
// the difference is the brains' own cost. The goal is under 2 ms a frame.
// The players serve, swing and run on the motion files the match tests
// write, loaded in a working folder of the benchmark's own.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/data/Backup.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "src/scene/Random.h"
#include "game/player/PlayerLoad.h"
#include "tests/game/match/MatchOnFiles.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/RootInFolder.h"

namespace {

constexpr long kFRAMES = 3000;
constexpr long kJUDGE_FRAMES = 30;
constexpr long kPOINT_FRAMES = 3000;

using Keys = std::array<tnsKeyData, 4>;
// The keys the brains wrote, frame by frame, in the run with the brains.
std::vector<Keys> g_keys;
// Where the brains placed the players at each point's start (the receiver's
// x, a formation's start places).
std::vector<std::array<_sSerial::_sVector3d, 4>> g_starts;

void oneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpu = sched_getcpu();
    CPU_SET(cpu >= 0 ? cpu : 0, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// The thread's own processor time: a frame's cost without the time the
// shared machine takes the core away.
double threadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

player& pl(long s) { return *g_pTennis->pPlayer_[s]; }


// Readies a seeded doubles match of four computer players.
void readyMatch(testsupport::HeadlessTennis& root) {
    _sRandom::initRandMT(5489);
    root.start();
    tennis& t = *g_pTennis;
    backup& b = *t.pBackup_;
    b.setMatch_doubles(6);
    b.setDeuce(7);
    b.setTiebreak(0);
    b.setServer(0);
    b.setDifficulty(3);
    t.slGameType_ = 3;
    t.slPlayerNum_ = 4;
    t.pLoopManager_->setMode(3);
    t.pLoopManager_->exec();
    t.pMatch_->init();
    t.pMatch_->setRound(4);
    playerfiles::load(4, {0, 1, 0, 1}, testsupport::matchMotions());
    player::memcpySwing_table_keep_ID(player::aSwingData, nullptr, player::kSWING_TABLE_SIZE);
    for (long s = 0; s < 4; ++s) {
        pl(s).slPlno = static_cast<int32_t>(s);
        pl(s).slPlayer = 4;
        pl(s).pAi.reset();
    }
    t.pGame_->setting();
    t.pGame_->init();
    for (long s = 0; s < 4; ++s) {
        pl(s).pAi->random.init_genrand(100 + static_cast<uint32_t>(s));
        pl(s).random.init_genrand(5489);
        pl(s).random2.init_genrand(5489);
        // Serves below full power, as in the match tests: at full power
        // every point is an ace.
        pl(s).pAi->afCharaBase[11] = 0.6f;
    }
}

struct Timing {
    double mean = 0.0;
    double worst = 0.0;
    long tactics = -1;
    long points = 0;
    long worstFrame = -1;
    long shots = 0;
};

// Runs kFRAMES update phases; with brains, records their keys, else feeds
// the recorded ones. Only game::exec is timed.
Timing run(bool brains) {
    testsupport::FilesFolder folder;
    if (!testsupport::FilesFolder::startFrames() || !folder.enter("bench_ai_update")) return {};
    testsupport::HeadlessTennis root;
    emu::kit::reset();
    readyMatch(root);
    tennis& t = *g_pTennis;
    game& g = *t.pGame_;
    match& m = *t.pMatch_;
    Timing out;
    out.tactics = pl(0).pAi->pTactics->slType;
    if (brains) {
        g_keys.assign(kFRAMES, Keys{});
        g_starts.clear();
    } else {
        for (long s = 0; s < 4; ++s) pl(s).pAi.reset();
    }
    double total = 0.0;
    long frame = 0;
    while (frame < kFRAMES) {
        g.restart(true);
        t.pPlayerManager_->setMove_ok();
        if (brains) {
            g_starts.push_back({pl(0).vPos, pl(1).vPos, pl(2).vPos, pl(3).vPos});
        } else if (out.points < static_cast<long>(g_starts.size())) {
            for (long s = 0; s < 4; ++s) pl(s).vPos = g_starts[out.points][s];
        }
        for (long s = 0; s < 4; ++s) pl(s).vPos_old = pl(s).vPos;
        long judged = -1;
        long shots = t.pFirstBall_->slShot_num_;
        for (long f = 0; f < kPOINT_FRAMES && frame < kFRAMES; ++f, ++frame) {
            if (!brains)
                for (long s = 0; s < 4; ++s) pl(s).setKey(g_keys[frame][s]);
            root.frame();
            testsupport::holdTossAboveServer();
            const double t0 = threadMs();
            g.exec();
            const double ms = threadMs() - t0;
            total += ms;
            if (ms > out.worst) {
                out.worst = ms;
                out.worstFrame = frame;
            }
            if (brains)
                for (long s = 0; s < 4; ++s) {
                    const player_ai& a = *pl(s).pAi;
                    g_keys[frame][s] = {a.key.vDir, a.key.cButton_a, a.key.cButton_b, a.key.cButton_c, a.key.cButton_d};
                }
            if (t.pFirstBall_->slShot_num_ != shots) {
                shots = t.pFirstBall_->slShot_num_;
                ++out.shots;
            }
            if (judged < 0 && m.isStatus_judge()) judged = f;
            if (judged >= 0 && f - judged >= kJUDGE_FRAMES) {
                ++frame;
                break;
            }
        }
        ++out.points;
        if (m.isMatch()) {
            // A decided match starts again: the frames go on counting.
            t.pMatch_->init();
        }
    }
    out.mean = total / static_cast<double>(kFRAMES);
    t.pPlayerLoad_->finish();
    player::removeSwingMap();
    root.stop();
    emu::kit::reset();
    folder.leave();
    return out;
}

void report(benchmark::State& state, const Timing& t) {
    state.counters["mean_ms"] = t.mean;
    state.counters["worst_ms"] = t.worst;
    state.counters["goal_ms"] = 2.0;
    state.counters["tactics"] = static_cast<double>(t.tactics);
    state.counters["worst_frame"] = static_cast<double>(t.worstFrame);
    state.counters["points"] = static_cast<double>(t.points);
    state.counters["shots"] = static_cast<double>(t.shots);
}

void BM_UpdatePhaseWithBrains(benchmark::State& state) {
    oneCore();
    Timing t;
    for (auto _ : state) t = run(true);
    report(state, t);
}
BENCHMARK(BM_UpdatePhaseWithBrains)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UpdatePhaseBrainsOffRecordedKeys(benchmark::State& state) {
    oneCore();
    if (g_keys.empty()) run(true);
    Timing t;
    for (auto _ : state) t = run(false);
    report(state, t);
}
BENCHMARK(BM_UpdatePhaseBrainsOffRecordedKeys)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
