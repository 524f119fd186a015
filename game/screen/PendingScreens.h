// PLACEHOLDER: the game modes and screens as far as the game root object
// creates and calls them, until they land. The top loops do nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/MtrLoop.h"
#include "src/serial/Math.h"

// The challenge record: one per player and one in the judge.
struct ch_base {
    int32_t slDay = 0;
    int32_t aslGrade[5] = {};
    uint8_t aucNew_record[5] = {};
    int32_t slTotal = 0;
    int32_t slTotal_best = 0;
    uint8_t ucNew_best = 0;
    int32_t aslLevel[5] = {-1, -1, -1, -1, -1};
    int32_t aslMission[5] = {};
    uint8_t ucNo_miss = 1;
};

class ch_match {
public:
    // ---- players: the judge's calls, recorded ----
    static void resetCh_baseRecord(ch_base* base) {
        if (base != nullptr) *base = ch_base{};
    }
    void resetCh_base(ch_base* base) {
        resetCh_baseRecord(base);
        ++base_resets;
    }
    void setMaxserve() { ++max_serves; }
    void setSliceserve() { ++slice_serves; }
    void calcSuccess_swing(const void* swing, float power, _sSerial::_sVector3d, unsigned long) {
        ++success_swings;
        last_swing = swing;
        last_power = power;
    }
    void setSwing(const void* swing, unsigned long) {
        ++swings;
        last_swing = swing;
    }
    bool isSuccess() const { return success; }
    long getEmotion_level(long level, long slot) const {
        if (slot != master) return 0;
        return finished && success ? 3 : (success ? 1 : level);
    }
    bool isFinished() const { return finished; }
    void calcNext_day(ch_base* base) {
        if (base != nullptr && base->slDay < 6) ++base->slDay;
    }
    long base_resets = 0;
    long max_serves = 0;
    long slice_serves = 0;
    long success_swings = 0;
    long swings = 0;
    const void* last_swing = nullptr;
    float last_power = 0.0f;
    bool success = false;
    bool finished = false;
    long master = 0;
    ch_base base;
    // ---- end of the players' block ----

    // ---- match: the mission the match reads and the judge calls it makes,
    // counted ----
    // Mission kinds 40 and 41: faults do not count.
    bool isNo_fault() const { return kind == 40 || kind == 41; }
    void calcSuccess_point() { ++success_point; }
    void calcSuccess_bound(unsigned long bits) { bound_bits.push_back(bits); }
    long kind = 0;
    long counter = 0;
    // 1: the opponent serves first.
    long serve = 0;
    // The mission record; word 9 the stage, word 10 the opponent group.
    int32_t mission[16] = {};
    long success_point = 0;
    std::vector<unsigned long> bound_bits;
    // ---- end of the match block ----
    // ---- match update: the per-point reset, counted ----
    void ready() { ++readies; }
    long readies = 0;
    // ---- end of the match update's block ----

    // ---- HUD and boards: rest times in frames, the point score, the count
    // on the achievement icon, the mission (level, text kind 0..3 and
    // number), its tasks, and the mode of the judge's sub-loop manager ----
    long calcTotal_rest_time() const { return total_rest_time; }
    int64_t calcPoint_score() const { return point_score; }
    long rest_time = 0;
    long total_rest_time = 0;
    int64_t point_score = 0;
    long achieve_count = 0;
    long level = 0;
    long text_kind = 0;
    long number = 0;
    long tasks = 0;
    long tasks_achieved = 0;
    long sub_mode = 0;
    // ---- end of the HUD block ----
    // ---- arcade match screens: the mission clock and the mission end,
    // counted ----
    void resetCounter() { ++counter_resets; }
    void execCounter() { ++counter_steps; }
    void addTotal_rest_time() { ++rest_time_adds; }
    void calcResult_score() { ++result_scores; }
    long counter_resets = 0;
    long counter_steps = 0;
    long rest_time_adds = 0;
    long result_scores = 0;
    // ---- end of the arcade match screens' block ----
};
// ---- players: the arcade ending's trophy motion, recorded ----
class usrAcEndingLoop {
public:
    // The arcade manager's ending screen while the ending plays, else null.
    static inline usrAcEndingLoop* current = nullptr;
    void setTrophyAnimation(long slot, long index, float speed) {
        last_slot = slot;
        last_index = index;
        last_speed = speed;
        ++trophies;
    }
    long last_slot = -1;
    long last_index = -1;
    float last_speed = 0.0f;
    long trophies = 0;
};
// ---- end of the players' block ----

class usrIdleLoop : public mtrLoop {
public:
    void init() override {}
    void exec() override {}
    void finish() override {}
};

// ---- added for the fades (pads and fades issue): the attract scene now
// running, 0 movie .. 4 player introduction; 1 after construction. Tests set
// it until the attract screens land.
class usrAdvLoop : public usrIdleLoop {
public:
    long getAdvdemo() const { return slAdvdemo_; }
    long slAdvdemo_ = 1;
    // The attract loop's own child mode, which the credit caption reads.
    bool checkMode(long mode) const { return slMode_ == mode; }
    long slMode_ = 0;
    // ---- added for the arcade match screens: the child manager of the
    // ranking scene (attract scene 3) or of the demo match, none until the
    // attract screens land (tests set them); the title credit refresh ----
    mtrLoopManager* getSceneManager() const { return slAdvdemo_ == 3 ? pRankingManager_ : pDemoManager_; }
    void refreshTitleCredit() { ++titleCreditRefreshes; }
    mtrLoopManager* pRankingManager_ = nullptr;
    mtrLoopManager* pDemoManager_ = nullptr;
    long titleCreditRefreshes = 0;
    // ---- end of the arcade match screens' block
};
// ---- end of the fades' block
class usrMenuLoop : public usrIdleLoop {};
class usrChLoop : public usrIdleLoop {
public:
    // ---- added for the arcade match screens: the challenge parent's child
    // manager (none until the challenge parent lands; tests set it), the
    // menu-created flag that the match set-up clears with the menu effects,
    // the background-started flag of its introduction ----
    mtrLoopManager* getManager() const { return pManager_; }
    void releaseMenu() { ucMenu_created_ = 0; }
    mtrLoopManager* pManager_ = nullptr;
    uint8_t ucMenu_created_ = 0;
    uint8_t ucBg_started_ = 0;
    // ---- end of the arcade match screens' block
};
