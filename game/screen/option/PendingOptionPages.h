// PLACEHOLDER: the option children whose pages have not landed: the card
// cleaner (2) and the card editor (3). Each shows its title and the line
// "EXIT", and goes back to the option menu on a push as every option page
// does. Each page's issue removes its class here.
#pragma once

#include "game/core/Tennis.h"
#include "game/screen/option/OptionPage.h"
#include "sceneframe/Fix.h"

class usrOpPendingPage : public usrOptionPage {
public:
    usrOpPendingPage(mtrLoopManager* pages, const char* title) : usrOptionPage(pages), pTitle_(title) {}
    void init() override { resetMenu(); }
    void exec() override {
        if (g_pTennis != nullptr) g_pTennis->procCamera();
        if (bDecided_ != 0) {
            if (isLeaving()) requestPage(0);
        } else if (decodeInput() == kINPUT_PUSH) {
            decide();
        }
        draw();
        countFrame();
    }
    void finish() override {}
    void draw() {
        KScene::Fix::put(20, 3, "%s", pTitle_);
        KScene::Fix::put(25, 18, "EXIT");
        drawCursor(23, 18);
    }

private:
    const char* pTitle_;
};

class usrCardTestLoop : public usrOpPendingPage {
public:
    explicit usrCardTestLoop(mtrLoopManager* pages) : usrOpPendingPage(pages, "[ CLEAN CARD DATA : ONLY PORT0 ]") {}
};

class usrCardEditLoop : public usrOpPendingPage {
public:
    explicit usrCardEditLoop(mtrLoopManager* pages) : usrOpPendingPage(pages, "[ EDIT CARD DATA : ONLY PORT0 ]") {}
};
