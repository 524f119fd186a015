// pad: one player port of the JVS input front end turned into the game's own
// input words, rebuilt every frame: held, trigger (went down), release (went
// up) and an auto-repeat word. padManager runs the root's four pads first in
// the update phase and checks that a JVS I/O board is there and fits the
// game, raising the error screen otherwise.
#pragma once

#include <cstdint>

#include "src/system/InterfaceJvsManager.h"

class pad {
public:
    static constexpr int kButtons = 7;

    // Pad bits of the held word.
    enum : uint32_t {
        kUP = 0x1,
        kDOWN = 0x2,
        kLEFT = 0x4,
        kRIGHT = 0x8,
        kSTART = 0x100,
        kSHOT = 0x400,       // either shot switch
        kSHOT1 = 0x2000,     // push switch 1
        kSHOT2 = 0x4000,     // push switch 2
    };

    pad();
    void init(long port);
    void finish();
    void exec();

    long getPort() const { return slPort_; }
    bool isActive() const { return bActive_ != 0; }
    // The port's bit of the input front end; 0 for a port outside 0..3,
    // which reads nothing.
    int8_t getPortMask() const { return scPortMask_; }
    uint32_t getHold() const { return ulHold_; }
    uint32_t getTrigger() const { return ulTrigger_; }
    uint32_t getRelease() const { return ulRelease_; }
    uint32_t getRepeat() const { return ulRepeat_; }
    // The analog words (x, y); no input here feeds them, so they stay 0.
    long getStickX() const { return slStickX_; }
    long getStickY() const { return slStickY_; }
    uint32_t getButtonMask(int i) const { return i >= 0 && i < kButtons ? ulButton_[i] : 0; }
    long getHoldCount() const { return slHoldCount_; }
    long getFrameCount() const { return slFrameCount_; }

private:
    bool on(uint32_t source) const;

    long slPort_ = 0;
    uint8_t bActive_ = 0;
    int8_t scPortMask_ = 0;
    uint32_t ulTrigger_ = 0;
    uint32_t ulRelease_ = 0;
    uint32_t ulHold_ = 0;
    uint32_t ulRepeat_ = 0;
    uint32_t ulPrevious_ = 0;
    long slStickY_ = 0;
    long slStickX_ = 0;
    long slSpare_[2] = {0, 0};
    uint32_t ulButton_[kButtons] = {};
    long slHoldCount_ = 0;
    long slFrameCount_ = 0;
};

class padManager {
public:
    padManager() = default;
    ~padManager();
    padManager(const padManager&) = delete;
    padManager& operator=(const padManager&) = delete;

    void init();
    void exec();
    void finish();
    void dump_btm() {}

    long getCount() const { return slCount_; }

    // The I/O board check: node count 1 or 2, and node 0 with 2 coin slots,
    // general outputs for the card readers in use (4 for two, 2 for one),
    // 2 players of 10 switches. A missing node report fails.
    static bool checkIoBoard(int nodes, const _sInterfaceJvsManager::__sNodeInfo* node, int readersInUse);

private:
    long slCount_ = 0;
};
