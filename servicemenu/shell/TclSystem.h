// TclSystem glues the application's frame to the text-menu framework: it
// makes the draw engine, the menu stack with the root menu and the game
// data, renders the stack, turns the JVS switches into the stack's key word,
// ticks the stack and, once the stack is empty, ends the program after the
// card slots' outputs are off. All static: the state is the globals below.
#pragma once

#include "servicemenu/tcl/TclLocator.h"

class TCL_TEST;
class TCL_MENU_CustomMAIN;
class TclStandardDraw;

class TclSystem {
public:
    // Where the stack is drawn from.
    static constexpr int kCOLUMN = 10;
    static constexpr int kROW = 3;

    static void initialize();
    static void terminate();
    // Render, then the tick.
    static void OnDisplay();
    static void userDisplay();
    static void onTickInTestMode();
    static void userTickIn(unsigned long key);
    static void userInitialize();
    static void userTerminate();

    // The stack's key word from this frame's JVS switches.
    static unsigned long keyWord();
};

extern TclStandardDraw* g_pTclDrawEngine;
extern TCL_TEST* g_pTclTest;
extern TCL_MENU_CustomMAIN* g_pTclMenu_CustomMain;
extern TCL_LOCATOR g_TclLocator;
