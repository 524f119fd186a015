// "GAME TEST MODE" of the system test menu: asks for the game's own test
// mode and leaves the system test menu.
#pragma once

#include "servicemenu/tcl/TclItem.h"

// Set by the game-test link when decided; cleared when a platform main menu
// is entered.
extern int g_bGameTest;

class TCL_GAMETEST_LINK_ITEM : public TCL_LINK_ITEM {
public:
    explicit TCL_GAMETEST_LINK_ITEM(const char* caption);
    void OnDecide() override;
};
