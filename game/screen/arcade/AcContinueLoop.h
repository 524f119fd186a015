// usrAcContinueLoop: arcade child 12, the continue offered to the beaten
// player: a lead-in of 60 frames, then ten seconds counted down over the
// continue camera, which a coin restarts and the buttons hurry. Start with
// enough credit takes the continue (the play's bookkeeping and time go to
// the backup, the credit is taken, card players are reset for the new
// play) and, once the card's continue write is done, the lost match is set
// up again; a count-down that runs out leads to the game over.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class usrAcContinueLoop : public mtrLoop {
public:
    static constexpr int kEFFECT = 88;
    static constexpr long kBGM = 28;
    // The count in frames: 660 with its lead-in, ten seconds from 600.
    static constexpr long kSTART_COUNT = 660;
    static constexpr long kTEN_SECONDS = 600;
    static constexpr long kHURRY_LOW = 60;
    static constexpr long kHURRY_HIGH = 419;
    static constexpr long kRESTART_WAIT = 120;
    static constexpr float kPLACE_X = 51.15f;
    static constexpr uint32_t kCUE_CONTINUE = 8;
    static constexpr uint32_t kPAD_START = 0x100;
    static constexpr uint32_t kPAD_HURRY = 0x2000 | 0x4000;

    ~usrAcContinueLoop() override;
    void init() override;
    void exec() override;
    void finish() override;

    void draw();
    void draw_card() {}
    void doContinueCntDwn(int masterSide, int partnerSide, int masterPort, int partnerPort);

    // The count one hurry leaves: down to the next lower whole second.
    static long hurried(long n) { return n % 60 != 0 ? n - n % 60 : n - 60; }

    // ---- what tests read ----
    long getCount() const { return slCount_; }
    long getFrame() const { return slFrame_; }
    bool isGameover() const { return ucGameover_ != 0; }
    bool isDecided() const { return ucDecided_ != 0; }
    bool isBothContinue() const { return ucBoth_ != 0; }
    KScene::VkHandle* effect() const { return pEffect_; }

private:
    void takeContinue(long masterSide, long partnerSide);
    void releaseEffect();

    uint8_t ucGameover_ = 1;
    uint8_t ucDecided_ = 0;
    KScene::VkHandle* pEffect_ = nullptr;
    KScene::VkResource* pResource_ = nullptr;
    long slCount_ = kSTART_COUNT;
    long slFrame_ = 0;
    uint8_t ucBoth_ = 0;
    uint8_t ucCardReady_ = 0;
};
