#include "servicemenu/pages/TclGameTestLink.h"

#include <cstdio>

int g_bGameTest = 0;

TCL_GAMETEST_LINK_ITEM::TCL_GAMETEST_LINK_ITEM(const char* caption) : TCL_LINK_ITEM(caption, nullptr) {}

void TCL_GAMETEST_LINK_ITEM::OnDecide() {
    std::printf("GAME TEST MODE ");
    g_bGameTest = 1;
    TCL_LINK_ITEM::OnDecide();
}
