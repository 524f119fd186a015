// The screens that close a challenge mission and the play: the mission
// result after days 0 to 3 (the day's score counting up beside the earlier
// days', the grade, the running total), the total result after the final
// (the final score, the time bonus, the total, the place and the new-record
// mark), and the game over that ejects the cards with their result
// messages and returns the cabinet to the attract mode. Both result screens
// advance the day in the player's record and go back to the mission select,
// or on to the game over after the final.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/arcade/AcCardResult.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

// What the two result screens share: the opening, the count-ups into the
// result board and the way out.
class chResultScreen : public mtrLoop {
public:
    // A count-up reaches its value this many frames after it starts.
    static constexpr long kCOUNT_FRAMES = 30;
    static constexpr uint32_t kTRACK_CLEARED = 32;
    static constexpr uint32_t kTRACK_FAILED = 35;

    // trunc(value x s), s = (f - from) / 30 held in 0..1.
    static long countUp(long value, long f, long from);

    long getFrame() const { return slFrame_; }

protected:
    // The opening of both screens; glare for the mission result only.
    void open(bool glare);
    // The count-up of a value into a result variant from frame `from`, with
    // the coin sound on even frames up to `coinLast` while it shows a value.
    void countInto(int variant, long value, long from, long coinLast) const;
    // The day index of the judge's working record, the day just played.
    static long day();
    // The score of a day of the working record; 0 outside days 0..4.
    static long dayScore(long i);
    // W's scores of days 0 to `last` (clamped to the record's five days).
    static long sumScores(long last);
    // The one-shot window sound at frame 3.
    void soundOnce() const;
    // Out to the next mission or to the game over; `draw` runs the last
    // frame's drawing before the game over.
    void leave();
    void release();
    virtual void draw() = 0;

    int32_t slFrame_ = 0;
};

class usrChResultLoop : public chResultScreen {
public:
    static constexpr long kLEAVE = 421;

    void init() override;
    void exec() override;
    void finish() override;
    void draw() override;
};

class usrChTotalResultLoop : public chResultScreen {
public:
    static constexpr long kLEAVE = 481;

    void init() override;
    void exec() override;
    void finish() override;
    void draw() override;
};

class usrChGameoverLoop : public mtrLoop {
public:
    static constexpr int kPLATE = 88;
    static constexpr long kPLATE_FRAME = 30;
    // The cards out and this many frames passed: the decide button leaves.
    static constexpr long kMINIMUM = 30;
    static constexpr long kMAXIMUM = 300;
    static constexpr uint32_t kCUE_EJECT = 4;
    static constexpr float kPLACE_X = 51.15f;

    ~usrChGameoverLoop() override;
    void init() override;
    void exec() override;
    void finish() override;
    void draw();
    void draw_card();

    long getFrame() const { return slFrame_; }
    const screen::CardResult& cardResult() const { return result_; }
    KScene::VkHandle* plate() const { return pPlate_; }

private:
    KScene::VkHandle* pPlate_ = nullptr;
    KScene::VkResource* pPlateResource_ = nullptr;
    int32_t slMaster_ = 0;
    int32_t slMaster_plno_ = 0;
    int32_t slFrame_ = 0;
    screen::CardResult result_;
};
