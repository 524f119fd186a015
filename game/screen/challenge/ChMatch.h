// The challenge judge: the mission table, the mission being played with its
// per-point results, the rules that turn the match's shots, bounces, serves
// and points into successful or failed points, the mission clock, the
// mission's score, grade and time bonus, and the player's challenge record
// with the category levels that choose the next missions. The root owns one
// for the whole run; the match rules, the ball, the players, the HUD and the
// challenge screens call it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/serial/Math.h"

struct tnsSwingData;

// ---- the mission table ----

// One mission: 19 signed words.
using ch_ms_data = int32_t[19];

enum : int {
    kCH_CATEGORY_NUM = 4,
    kCH_LEVEL_NUM = 13,
    kCH_MS_WORDS = 19,
};

// Columns of a mission record.
enum : int {
    kMS_CATEGORY = 0,
    kMS_LEVEL = 1,
    kMS_TYPE = 2,
    kMS_TARGET = 3,
    kMS_PRIZE = 5,
    // 1: the side of the game master's player serves first.
    kMS_SERVE = 6,
    kMS_REQUIRED = 7,
    kMS_TIME = 8,
    kMS_STAGE = 9,
    kMS_GROUP = 10,
};

// Categories by level: stroke, serve and volley, technique, defence.
extern const ch_ms_data g_aaCh_ms_data[kCH_CATEGORY_NUM][kCH_LEVEL_NUM];

// ---- the challenge record ----

// One player's challenge play, 192 bytes; every player on court owns one and
// the judge works on a copy of the game master's. Plain data: the judge
// clamps every value before it indexes a table with it.
struct ch_base {
    uint8_t ucIntro;  // the introduction was seen
    int32_t slDay;  // the mission being played, 0..4; 5 after the final
    int32_t aslCategory_level[4];  // levels in force, 0..12
    int32_t aslCategory_level_new[4];  // computed after a mission, committed at the next select
    int32_t aslGrade[5];  // per day, 0..3
    int32_t aslSuccess_num[5];  // successful points per day
    int32_t aslScore[5];  // mission score per day
    uint8_t aucNew_record[5];  // per day (the card bookkeeping sets them)
    int32_t slPlay_frame;  // frames played in all missions
    int32_t slTotal;  // total score of the play
    int32_t slTotal_best;  // the card holder's best total before this play
    uint8_t ucNew_best;
    int32_t slRank;  // place of the total among the stored totals
    int32_t slRest_time;  // frames carried to the next mission
    int32_t slTime_bonus;  // of the final mission
    int32_t slCategory;  // the mission selected now, -1 none
    int32_t slLevel;
    int32_t aslCategory_cleared[5];  // per day, -1 none
    int32_t aslLevel_cleared[5];
    uint8_t ucNo_miss;  // no point failed during the play
    int32_t slTitle;  // 0..40
};
static_assert(sizeof(ch_base) == 192);
static_assert(offsetof(ch_base, slDay) == 4);
static_assert(offsetof(ch_base, aslCategory_level) == 8);
static_assert(offsetof(ch_base, aslCategory_level_new) == 24);
static_assert(offsetof(ch_base, aslGrade) == 40);
static_assert(offsetof(ch_base, aslSuccess_num) == 60);
static_assert(offsetof(ch_base, aslScore) == 80);
static_assert(offsetof(ch_base, aucNew_record) == 100);
static_assert(offsetof(ch_base, slPlay_frame) == 108);
static_assert(offsetof(ch_base, slTotal) == 112);
static_assert(offsetof(ch_base, slTotal_best) == 116);
static_assert(offsetof(ch_base, ucNew_best) == 120);
static_assert(offsetof(ch_base, slRank) == 124);
static_assert(offsetof(ch_base, slRest_time) == 128);
static_assert(offsetof(ch_base, slTime_bonus) == 132);
static_assert(offsetof(ch_base, slCategory) == 136);
static_assert(offsetof(ch_base, slLevel) == 140);
static_assert(offsetof(ch_base, aslCategory_cleared) == 144);
static_assert(offsetof(ch_base, aslLevel_cleared) == 164);
static_assert(offsetof(ch_base, ucNo_miss) == 184);
static_assert(offsetof(ch_base, slTitle) == 188);

// ---- the judge ----

class ch_match {
public:
    static constexpr long kRESULT_NUM = 100;
    static constexpr long kEND_COUNT = 30;
    static constexpr long kDAY_FINAL = 4;
    static constexpr long kDAY_MAX = 5;

    // Attribute bits of a swing record.
    static constexpr uint32_t kSW_FOREHAND = 0x60;
    static constexpr uint32_t kSW_BACKHAND = 0x180;
    static constexpr uint32_t kSW_TOPSPIN = 0x100000;
    static constexpr uint32_t kSW_SLICE = 0x200000;
    static constexpr uint32_t kSW_VOLLEY = 0x400000;
    static constexpr uint32_t kSW_SMASH = 0x1000000;
    static constexpr uint32_t kSW_GROUND = 0x6380000;
    // Swing command bits of a hit.
    static constexpr unsigned long kCMD_20 = 0x20;
    static constexpr unsigned long kCMD_40 = 0x40;
    static constexpr unsigned long kCMD_400 = 0x400;

    ch_match();

    // A challenge play starts: the first mission, the game master's record.
    void init();
    // The mission the player picked; outside values are clamped.
    void setMs(long category, long level);
    void resetMs();
    // Per point.
    void ready();

    static void resetCh_base(ch_base* base);
    static void copyCh_base(const ch_base* from, ch_base* to);

    // ---- what the players, the ball and the match tell ----
    void setSwing(const tnsSwingData* swing, unsigned long bits);
    void calcSuccess_swing(const tnsSwingData* swing, float power, _sSerial::_sVector3d position, unsigned long bits);
    void calcSuccess_bound(unsigned long events);
    void checkServe(_sSerial::_sVector3d a, _sSerial::_sVector3d b, _sSerial::_sVector3d c, unsigned long events);
    void checkAngleshot(_sSerial::_sVector3d direction);
    void setSliceserve() { ucSlice_serve_ = 1; }
    void setMaxserve() { ucMax_serve_ = 1; }
    void calcSuccess_point();

    // ---- the clock ----
    void execCounter();
    void resetCounter() { slEnd_counter_ = 0; }
    void addTotal_rest_time();
    long calcTotal_rest_time() const;

    // ---- scores and the record ----
    int64_t calcPoint_score() const;
    // The mission's end: scores, grade and the records of the game master.
    int64_t calcResult_score();
    int64_t calcTimebonus() const;
    void calcRanking();
    void calcNext_day(ch_base* record);
    void resetSuccess_num() { slCount_ = slCount_best_ = 0; }
    bool isNew_record_mission() const;
    bool isNew_record_total_point() const { return base_.ucNew_best != 0; }

    void setRatio_point(long required);
    void setRatio_bonus(long required);
    void setRatio_perfect(long required);

    // ---- queries ----
    bool isFinished() const { return ucFinished_ != 0; }
    bool isSuccess() const;
    // Mission types 40 and 41: the match counts no faults.
    bool isNo_fault() const;
    long getEmotion_level(long level, long slot) const;

    const int32_t* getMs_data() const { return pMs_; }
    long getType() const { return pMs_[kMS_TYPE]; }
    long getCategory() const { return pMs_[kMS_CATEGORY]; }
    long getLevel() const { return pMs_[kMS_LEVEL]; }
    long getRequired_num() const { return pMs_[kMS_REQUIRED]; }
    long getPrize() const { return pMs_[kMS_PRIZE]; }
    // 1: the game master's opponent side serves first.
    long getFirst_server() const { return pMs_[kMS_SERVE]; }
    long getCount() const { return slCount_; }
    long getCount_best() const { return slCount_best_; }
    long getSuccess_num() const { return slSuccess_num_; }
    long getPoint_index() const { return slPoint_index_; }
    long getRest_time() const { return slRest_time_; }
    long getMission_frame() const { return slMission_frame_; }
    long getEnd_counter() const { return slEnd_counter_; }
    long getGrade() const { return slGrade_; }
    bool isMission_success() const { return ucSuccess_ != 0; }
    bool isNo_miss() const { return ucNo_miss_ != 0; }
    uint8_t getResult(long point) const;
    ch_base& getCh_base() { return base_; }
    const ch_base& getCh_base() const { return base_; }
    float getRatio_point(long i) const { return afRatio_point_[clampRatio(i)]; }
    float getRatio_bonus(long i) const { return afRatio_bonus_[clampRatio(i)]; }
    float getRatio_perfect() const { return fRatio_perfect_; }
    // Per-point flags.
    bool isServe_in() const { return ucServe_in_ != 0; }
    bool isCorner_serve() const { return ucCorner_serve_ != 0; }
    bool isAngle_shot() const { return ucAngle_shot_ != 0; }
    bool isWinning_shot() const { return ucWinning_shot_ != 0; }
    bool isVolley_shot() const { return ucVolley_shot_ != 0; }
    bool isForehand_kept() const { return ucForehand_kept_ != 0; }
    bool isInside_court() const { return ucInside_court_ != 0; }

    // ---- sounds ----
    void playVoice(unsigned long kind, bool pointEnd);
    void playVoice_challenge();


private:
    // Tests of the screens that follow a mission set its outcome directly.
    friend struct chMatchTestAccess;
    static long clampRatio(long i) { return i < 0 ? 0 : (i >= kRESULT_NUM ? kRESULT_NUM - 1 : i); }
    void applyRatio(long required, bool point, bool bonus, bool perfect);
    void clearMission();
    void clearPoint();
    void endPoint();
    void failMission();
    void countRun(bool extends, long target, bool& counted, bool& failed, bool& pointEnd);
    bool swingCondition(const tnsSwingData& swing) const;
    bool pointSucceeded(bool won) const;
    long runs(long* lengths) const;
    int64_t score(bool perfect) const;
    long masterSlot() const;

    const int32_t* pMs_;
    int32_t slPoint_index_ = 0;
    int32_t slCount_ = 0;
    int32_t slCount_best_ = 0;
    int32_t slMission_frame_ = 0;
    int32_t slRest_time_ = 0;
    uint8_t aucResult_[kRESULT_NUM] = {};
    int32_t slSuccess_num_ = 0;
    int64_t slScore_ = 0;
    uint8_t ucSuccess_ = 0;
    int32_t slGrade_ = 0;
    const tnsSwingData* pSwing_ = nullptr;
    uint32_t ulSwing_bits_ = 0;
    uint8_t ucWinning_shot_ = 0;
    uint8_t ucServe_in_ = 0;
    uint8_t ucCorner_serve_ = 0;
    uint8_t ucAngle_shot_ = 0;
    uint8_t ucSlice_serve_ = 0;
    uint8_t ucMax_serve_ = 0;
    uint8_t ucForehand_kept_ = 1;
    uint8_t ucBackhand_kept_ = 1;
    uint8_t ucSlice_kept_ = 1;
    uint8_t ucVolley_shot_ = 0;
    uint8_t ucNo_miss_ = 1;
    uint8_t ucCourt_kept_ = 1;
    uint8_t ucInside_court_ = 1;
    uint8_t ucOpponent_forehand_ = 0;
    // The point has its result: a point is judged once, however many of the
    // match's and the judge's own calls reach it.
    uint8_t ucJudged_ = 0;
    uint8_t ucFinished_ = 0;
    int32_t slEnd_counter_ = 0;
    ch_base base_;
    float afRatio_point_[kRESULT_NUM];
    float afRatio_bonus_[kRESULT_NUM];
    float fRatio_perfect_ = 0.1f;
    int32_t slEmotion_level_ = 0;
};
