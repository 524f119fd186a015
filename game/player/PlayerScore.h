// The arcade score record a human player carries through a tournament run,
// and the stage arithmetic that turns one match into a score and a grade.
#pragma once

#include <cstdint>

struct tnsScoreData {
    float fPower;
    float fAngle;
    int32_t slSmash_point;
    int32_t slError;
    int32_t slMax_serve;
    int32_t slServe;
    int32_t slScore;
    int32_t aslScore_round[10];
    int32_t slRank;
    int32_t aslRank_round[10];
    int32_t slTotal;
    int32_t slTotal_rank;
    uint8_t aaucGames[2][10];
    uint8_t bTaken_game;
    uint8_t bDeuce;
    uint8_t bSmash_game;
    uint8_t bSmash_all;
    uint8_t bMax_serve_game;
    uint8_t bMax_serve_all;
    int32_t slTaken_point;
    int32_t slTaken_point_total;
    int32_t slTournament_rank;
    uint8_t bNew_record_singles;
    uint8_t bNew_record_doubles;
};

namespace playerscore {

constexpr long kSTAGES = 10;
// Rounds the run's arrays are reset for (the longest tournament).
constexpr long kROUNDS_RESET = 7;

extern const uint32_t aulScore_stage[kSTAGES];
extern const uint32_t aulScore_time[kSTAGES];
extern const uint32_t aulScore_time_bonus[4][kSTAGES];
extern const uint32_t aulScore_rank[kSTAGES][8];
extern const uint32_t aulTotal_score_rank[8];
extern const uint32_t aulTotal_score_rank_doubles[8];

// What one finished match contributes, read from the match and the backup.
struct StageFacts {
    long type = 0;
    long round = 0;
    long difficulty = 0;
    long gamesOrg = 3;
    long games = 3;
    uint32_t frames = 0;
    bool won = false;
    long ownGames = 0;
    long rivalGames = 0;
    long kingLevel = 0;
    long matchCpu = 1;
    bool rivalIsKing = false;  // the rival is character 14
};

// The stage index of a round: doubles start two stages in; limited to the
// tables.
long stageIndex(long type, long round);
// A match's score; 0 in versus. Worked in 64 bits, since a slow win's bonus
// is negative against unsigned tables, and stored saturated to 32 bits.
int32_t stageScore(float power, float angle, const StageFacts& f);
// How many of the first five thresholds, in order, the score reaches.
int32_t grade(int64_t score, const uint32_t* thresholds);
int32_t saturate(int64_t v);

}  // namespace playerscore
