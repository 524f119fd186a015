// "GAME TEST MODE" of the platform main menus: asks for the game's own test
// mode and leaves the menu; it is offered only while the boot loader reports
// an installed game.
#pragma once

#include "cabinet/amMisc.h"
#include "servicemenu/tcl/TclItem.h"

// Set by the game-test link when decided; cleared when a platform main menu
// is entered.
extern int g_bGameTest;

class TCL_GAMETEST_LINK_ITEM : public TCL_LINK_ITEM {
public:
    explicit TCL_GAMETEST_LINK_ITEM(const char* caption);
    void OnDecide() override;
};

// Whether a game is installed: the boot loader's "GBID" chunk holds a boot
// header. A platform main menu looks at most every half second while it is
// on top, and greys its game-test link while there is none.
class TclGameAvailable {
public:
    static constexpr const char* kBOOT_FILE = "/tmp/vornboot/vornboot";
    static constexpr int32_t kCHECK_USEC = 499999;

    // On entering the menu: clears g_bGameTest, greys the link unless a game
    // was seen, and starts the half second.
    void Enter(TCL_ITEM* link);
    // After the menu's tick.
    void Tick(TCL_ITEM* link);
    long Get() const { return m_GameAvailable; }
    void Clear() { m_GameAvailable = 0; }

private:
    long m_GameAvailable = 0;
    AM_TIMEVAL m_Stamp{};
};
