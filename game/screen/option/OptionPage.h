// usrOptionPage: what every developer page of the option mode shares: the
// menu members (cursor, decided, frames on the page, blink counter, input
// code), the input of the game master's pad and the blinking cursor. A
// decided page ignores input and switches once the blink counter has passed
// 30 frames.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"

class usrOptionPage : public mtrLoop {
public:
    // Input codes.
    enum : int32_t { kINPUT_NONE = 0, kINPUT_UP = 1, kINPUT_DOWN = 2, kINPUT_LEFT = 3, kINPUT_RIGHT = 4, kINPUT_PUSH = 5 };
    // The blink counter after the decision at which the page switches.
    static constexpr int32_t kLEAVE_BLINK = 30;

    int32_t getCursor() const { return slCursor_; }
    bool isDecided() const { return bDecided_ != 0; }
    int32_t getFrames() const { return slFrames_; }
    int32_t getBlink() const { return slBlink_; }

    // The pad words of the game master's side; the first side's while no
    // side is master (the mode entered directly).
    static uint32_t masterTrigger();
    static uint32_t masterMoves();
    // Up, down, left, right, push in that order, the first that matches.
    static int32_t firstInput();
    // The same tests each overwriting the last: a push wins.
    static int32_t decodeInput();

protected:
    // The option parent's child manager, through which the pages switch.
    explicit usrOptionPage(mtrLoopManager* pages) : pPages_(pages) {}

    void resetMenu(int32_t cursor = 0);
    // Decided, blink counter 0, the decide sound unless the page is silent.
    void decide(bool withSound = true);
    bool isLeaving() const { return bDecided_ != 0 && slBlink_ > kLEAVE_BLINK; }
    // Counted while not decided; call at the end of exec.
    void countFrame() {
        if (bDecided_ == 0) ++slFrames_;
    }
    // ">>" at the cell while the blink rule shows it; every call counts a
    // frame of the blink counter.
    void drawCursor(int column, int row);
    void requestPage(long id) const;

    mtrLoopManager* pPages_ = nullptr;
    int32_t slCursor_ = 0;
    uint8_t bDecided_ = 0;
    int32_t slFrames_ = 0;
    int32_t slBlink_ = 0;
    int32_t slInput_ = kINPUT_NONE;
};

// One line moved with wrap-around over count lines.
int32_t wrapStep(int32_t value, int32_t step, int32_t count);
