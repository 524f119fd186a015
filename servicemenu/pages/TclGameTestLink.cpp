/*
 * Flags the request for the game's own test mode, and keeps the menu link greyed or live from a
 * timed look at the boot loader's chunk.
 */
#include "servicemenu/pages/TclGameTestLink.h"

#include <cstdint>
#include <cstdio>

#include "cabinet/amChunkData.h"

int g_bGameTest = 0;

TCL_GAMETEST_LINK_ITEM::TCL_GAMETEST_LINK_ITEM(const char* caption) : TCL_LINK_ITEM(caption, nullptr) {}

void TCL_GAMETEST_LINK_ITEM::OnDecide() {
    std::printf("GAME TEST MODE ");
    g_bGameTest = 1;
    TCL_LINK_ITEM::OnDecide();
}

void TclGameAvailable::Enter(TCL_ITEM* link) {
    g_bGameTest = 0;
    if (!m_GameAvailable) link->SetDisabled(1);
    amTimerGet(&m_Stamp);
}

void TclGameAvailable::Tick(TCL_ITEM* link) {
    AM_TIMEVAL now;
    amTimerGet(&now);
    int32_t passed = amTimerDiffUsec(&m_Stamp, &now);
    // A difference that wrapped (after some 35 minutes away) is overdue too.
    if (passed > kCHECK_USEC || passed < 0) {
        // The stamp restarts before the read, so a failed read also waits half a second for its
        // next try.
        m_Stamp = now;
        uint8_t header[512] = {};
        uint32_t length = sizeof(header);
        m_GameAvailable = amChunkDataGet(kBOOT_FILE, "GBID", header, &length) == 0 && length != 0;
    }
    link->SetDisabled(m_GameAvailable ? 0 : 1);
}
