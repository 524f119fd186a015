// usrOpViewerPage: the crowd and effect viewers' shared frame: the title
// and the single line "EXIT", up and down keeping the cursor on it, the
// view camera looking at the origin from 50 units in front.
#pragma once

#include "game/screen/option/OptionPage.h"

class usrOpViewerPage : public usrOptionPage {
protected:
    using usrOptionPage::usrOptionPage;

    // The test music and the counters.
    void enter();
    // The root camera's view from (0, 0, 50) on the origin.
    static void lookAtOrigin();
    // One frame of the menu; a push decides only when leavable.
    void execMenu(bool leavable);
    void drawMenu(const char* title);
};
