// usrCardTestLoop: the card cleaner, child 2 of the option mode: locks the
// card in side 0's reader, reads it to learn its cards, writes zeros over
// both data areas and unlocks it. EXIT leaves only in STANDBY, so the slot
// is never left locked.
#pragma once

#include "game/screen/option/CardPage.h"

class usrCardTestLoop : public usrOpCardPage {
public:
    enum : int32_t {
        kEXEC_STANDBY,
        kEXEC_LOCK_WAIT,
        kEXEC_READ_INIT,
        kEXEC_READ_EXEC,
        kEXEC_READ_DONE,
        kEXEC_WRITE_INIT,
        kEXEC_WRITE_EXEC,
        kEXEC_WRITE_DONE,
        kEXEC_UNLOCK_WAIT,
        kEXEC_STATES,
    };
    static const char* const astrState_[kEXEC_STATES];

    explicit usrCardTestLoop(mtrLoopManager* pages) : usrOpCardPage(pages) {}
    void init() override;
    void exec() override;
    void finish() override;
    void draw();
    void exec_card() {}

private:
    void step();
};
