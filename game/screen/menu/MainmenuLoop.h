// usrMainmenuLoop: the "[MAIN MENU]" text menu, child 0 of the menu mode:
// ARCADE, VERSUS, WATCH and OPTION with wrap-around, read from the game
// master's pad; a decided line acts once the marker has blinked 30 frames.
// It shares the option pages' menu members and blinking marker.
#pragma once

#include "game/screen/option/OptionPage.h"

class usrMainmenuLoop : public usrOptionPage {
public:
    static constexpr int32_t kLINES = 4;
    static const char* const astrItem_[kLINES];

    // It switches its parent's manager, which it finds when it acts.
    usrMainmenuLoop() : usrOptionPage(nullptr) {}
    ~usrMainmenuLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override {}
    void draw();

private:
    void act();
};
