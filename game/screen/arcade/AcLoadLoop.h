// The loading screen of a match (arcade child 0, challenge child 2): it
// starts the match's loader and shows the arcade parent's player panels,
// the tournament road map or the challenge's mission panel while the files
// load, holds for the kind's minimum time and hands over to the match
// set-up. In the challenge mode the player confirms the mission first.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"

class usrAcLoadLoop : public mtrLoop {
public:
    // 0 singles against the computer, 1 its boss match (round 6), 2 doubles,
    // 3 versus, 4 the challenge mode.
    enum Kind : long { kSINGLES, kBOSS, kDOUBLES, kVERSUS, kCHALLENGE };
    // The hand-over comes once the frame counter exceeds the kind's time.
    static constexpr long kMINIMUM[4] = {240, 295, 120, 120};
    static constexpr long kCONFIRM_WAIT = 1200;
    static constexpr long kLEAVE = 30;
    static constexpr long kSOUND_FRAME = 7;
    static constexpr long kPANELS_FRAME = 151;
    static constexpr long kANNOUNCE_FRAME = 145;

    void init() override;
    void exec() override;
    void finish() override {}
    void draw();

    static long loadKind();
    long getKind() const { return slKind_; }
    long getFrame() const { return slFrame_; }
    bool isAbandoned() const { return ucAbandoned_ != 0; }
    bool isConfirmed() const { return ucConfirmed_ != 0; }

private:
    void execChallenge();

    long slKind_ = kSINGLES;
    uint8_t ucPanel_ = 0;
    uint8_t ucConfirmed_ = 0;
    long slWait_ = 0;
    long slLeave_ = 0;
    uint8_t ucAbandoned_ = 0;
    long slMaster_ = 0;
    long slFrame_ = 0;
};
