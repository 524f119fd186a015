// The two screens that open a challenge day: the introduction board, shown
// once per player record, and the mission-select board (four categories on
// a two-by-two board with the prize at the player's level, the cabinet's
// average or the card holder's best, the running total, the day and a
// 30-second timer), which first animates the categories whose level changed
// after the last mission and hands the choice to the judge.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"

struct ch_base;
class usrChLoop;

class usrChIntroLoop : public mtrLoop {
public:
    static constexpr long kTIME = 600;
    // Input is taken once the timer is down to this.
    static constexpr long kINPUT = 569;

    void init() override;
    void exec() override;
    void finish() override;
    void draw();

    bool isDecided() const { return ucDecided_ != 0; }
    long getTimer() const { return slTimer_; }

private:
    uint8_t ucDecided_ = 0;
    int32_t slSide_ = 0;
    int32_t slTimer_ = 0;
    int32_t slCounter_ = 0;
};

class usrChMsSelectLoop : public mtrLoop {
public:
    static constexpr long kTIME = 1800;
    static constexpr long kCHANGE_TIME = 240;
    static constexpr long kSTART_DELAY = 30;
    static constexpr long kLIMIT = 1770;
    static constexpr long kLIMIT_CHANGED = 1730;

    void init() override;
    void exec() override;
    void finish() override;
    void draw();

    void makeSelectable_mission(long* levels) const;
    void initVelkoraSettings();
    void change2D();
    static int exchangeFontTextId(int category);
    void initMaxPrizeAndAveragePrize(int level, int category);
    void initSelectedMissionData(int level, bool changed);

    // The prize of a category's mission at a level; both clamped to the
    // table, since the record's levels are plain data.
    static int prizeOf(long category, long level);

    bool isDecided() const { return ucDecided_ != 0; }
    long getTimer() const { return slTimer_; }
    long getInputLimit() const { return slInput_limit_; }
    long getSelectable(int category) const { return category >= 0 && category < 4 ? aslSelectable_[category] : 0; }
    bool isLevelChanged() const { return ucChanged_ != 0; }

    static inline int32_t slCursor_x_ = 0;
    static inline int32_t slCursor_y_ = 0;
    static inline int32_t aslMs_level_old_[4] = {2, 2, 2, 2};
    static inline uint8_t abMs_level_new_[4] = {1, 1, 1, 1};

private:
    int32_t slChange_count_ = 0;
    int32_t slStart_delay_ = 0;
    uint8_t ucDecided_ = 0;
    int32_t slSlot_ = 0;
    long aslSelectable_[4] = {};
    uint8_t ucChanged_ = 0;
    int32_t slInput_limit_ = kLIMIT;
    int32_t slTimer_ = 0;
    int32_t slSince_decision_ = 0;
    // -1 after set-up; counts from the decision on.
    int32_t slFrame_ = -1;
};
