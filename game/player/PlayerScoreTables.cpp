#include <algorithm>
#include <cmath>
#include <limits>

#include "game/player/PlayerScore.h"

namespace playerscore {

const uint32_t aulScore_stage[kSTAGES] = {10000, 20000, 30000, 40000, 50000, 50000, 1000000, 1000000, 1000000, 1000000};
const uint32_t aulScore_time[kSTAGES] = {10000, 20000, 30000, 40000, 80000, 80000, 80000, 80000, 80000, 80000};
// Seconds a game by difficulty, then stage.
const uint32_t aulScore_time_bonus[4][kSTAGES] = {
    {35, 40, 45, 55, 70, 100, 100, 100, 100, 100},
    {35, 40, 50, 65, 85, 100, 100, 100, 100, 100},
    {35, 40, 60, 75, 85, 100, 100, 100, 100, 100},
    {35, 40, 70, 85, 100, 100, 100, 100, 100, 100},
};
const uint32_t aulScore_rank[kSTAGES][8] = {
    {130000, 234000, 338000, 442000, 520000, 0, 0, 0},
    {227500, 409500, 591500, 773500, 910000, 0, 0, 0},
    {520000, 650000, 780000, 910000, 1300000, 0, 0, 0},
    {880000, 1100000, 1320000, 1540000, 2200000, 0, 0, 0},
    {880000, 1100000, 1320000, 1540000, 2200000, 0, 0, 0},
    {500000, 1000000, 2000000, 4000000, 5000000, 0, 0, 0},
    {500000, 1000000, 2000000, 4000000, 5000000, 0, 0, 0},
    {500000, 1000000, 2000000, 4000000, 5000000, 0, 0, 0},
    {500000, 1000000, 2000000, 4000000, 5000000, 0, 0, 0},
    {500000, 1000000, 2000000, 4000000, 5000000, 0, 0, 0},
};
const uint32_t aulTotal_score_rank[8] = {4108500, 5478000, 6847500, 8217000, 8330000, 0, 0, 0};
const uint32_t aulTotal_score_rank_doubles[8] = {3465000, 4620000, 5775000, 6930000, 7700000, 0, 0, 0};

long stageIndex(long type, long round) {
    const long s = round + ((type == 2 || type == 3) ? 2 : 0);
    return std::clamp<long>(s, 0, kSTAGES - 1);
}

int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t grade(int64_t score, const uint32_t* thresholds) {
    int32_t n = 0;
    while (n < 5 && score >= static_cast<int64_t>(thresholds[n])) ++n;
    return n;
}

namespace {

// A float quotient truncated toward zero, kept inside 64 bits.
int64_t truncated(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int64_t>(std::clamp(v, -9.0e18f, 9.0e18f));
}

}  // namespace

int32_t stageScore(float power, float angle, const StageFacts& f) {
    const long s = stageIndex(f.type, f.round);
    const bool regular = (f.type == 0 && f.round < 6) || (f.type == 2 && f.round < 4);
    const bool boss = (f.type == 0 && f.round > 5) || (f.type == 2 && f.round > 3);
    const int64_t base = aulScore_stage[s];
    int64_t score = 0;
    if (regular) {
        // No play time (a match decided at once) counts as the base's frames.
        const uint32_t t = f.frames != 0 ? f.frames : aulScore_stage[s];
        const float b = static_cast<float>(base);
        const float seconds = static_cast<float>(t) / 60.0f;
        score = (truncated(power * b / seconds) + truncated(b * angle / seconds)) * 100;
        if (s <= 4 && f.gamesOrg != 1 && f.won) {
            const int64_t sec = t / 60;
            const int64_t per = sec / std::max<long>(f.games, 1);
            const int64_t tb = aulScore_time_bonus[std::clamp<long>(f.difficulty, 0, 3)][s];
            const int64_t m = aulScore_time[s];
            int64_t bonus = per < tb ? (tb - per) * m : (tb - per) * (m / 2);
            bonus = std::max(bonus, -10 * base);
            score += bonus + 10 * base;
        }
    } else if (boss) {
        score = 1000000;
        if (f.won)
            score += ((static_cast<int64_t>(f.kingLevel) * 40000 + 40000) * (f.ownGames - f.rivalGames)) /
                     std::max<long>(f.matchCpu, 1);
        if (f.type == 0 && f.rivalIsKing) score += 500000;
    }
    return saturate(score);
}

}  // namespace playerscore
