// usrOpMainLoop: the "[OPTION]" menu, child 0 of the option mode: eight
// lines with wrap-around; a decided line opens its page, TESTMODE the
// in-game test mode, EXIT the menu mode.
#pragma once

#include "game/screen/option/OptionPage.h"

class usrOpMainLoop : public usrOptionPage {
public:
    static constexpr int32_t kLINES = 8;
    static const char* const astrItem_[kLINES];

    explicit usrOpMainLoop(mtrLoopManager* pages) : usrOptionPage(pages) {}
    ~usrOpMainLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override {}
    void draw();

private:
    void leave();
};
