/*
 * Joins the JVS switches, the menu stack and the card outputs into one frame. A frame first draws
 * the stack, then turns the switches into a key word and ticks the stack with it. The stack's
 * answer, the number of menus left, decides whether the program goes on. With a card manager, the
 * end waits until its outputs report that they are finished.
 */
#include "servicemenu/shell/TclSystem.h"

#include "game/data/Backup.h"
#include "servicemenu/card/CardManager.h"
#include "servicemenu/pages/Qx4MainMenu.h"
#include "servicemenu/tcl/TclDraw.h"
#include "servicemenu/tcl/TclTest.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/System.h"

TclStandardDraw* g_pTclDrawEngine = nullptr;
TCL_TEST* g_pTclTest = nullptr;
TCL_MENU_CustomMAIN* g_pTclMenu_CustomMain = nullptr;
TCL_LOCATOR g_TclLocator(TclSystem::kCOLUMN, TclSystem::kROW);

namespace {

using J = _sInterfaceJvs;

constexpr unsigned long kTEST = 0x1;
constexpr unsigned long kBOARD_TEST = 0x2;
constexpr unsigned long kBOARD_SERVICE = 0x4;
constexpr unsigned long kSERVICE = 0x40000000;
constexpr unsigned long kUP = 0x20000000;
constexpr unsigned long kDOWN = 0x10000000;
constexpr unsigned long kSHOT1 = 0x02000000;
constexpr unsigned long kSHOT2 = 0x01000000;

// True for a push on either panel; the mask may hold several switches, and checkTrgOn judges them.
bool triggered(unsigned long bits) { return J::checkTrgOn(J::PORT_0, bits) || J::checkTrgOn(J::PORT_1, bits); }

void clearCardLocks() {
    if (ref_pCardManager == nullptr) return;
    cardManager::m_isJVSLock_[0] = 0;
    cardManager::m_isJVSLock_[1] = 0;
}

void render() {
    // Starts again from column 10, row 3. OnRender hands back where it stopped, so without this
    // the menu would begin lower on each frame.
    g_TclLocator = TCL_LOCATOR(TclSystem::kCOLUMN, TclSystem::kROW);
    g_TclLocator = g_pTclTest->OnRender(g_TclLocator);
}

}  // namespace

void TclSystem::initialize() { userInitialize(); }

void TclSystem::terminate() { userTerminate(); }

void TclSystem::OnDisplay() {
    userDisplay();
    onTickInTestMode();
}

void TclSystem::userDisplay() {
    if (g_pTclTest != nullptr) render();
}

unsigned long TclSystem::keyWord() {
    unsigned long key = 0;
    // The base board's switches count while held; the panels' on their push.
    if (J::checkStsOn(J::PORT_0, kBOARD_TEST) || triggered(kTEST | kSHOT1)) key |= kTCL_KEY_DECIDE;
    // One switch gives two key bits: service also moves the cursor down, so pages that count
    // service presses see the cursor event too.
    if (J::checkStsOn(J::PORT_0, kBOARD_SERVICE) || triggered(kSERVICE | kSHOT2))
        key |= kTCL_KEY_SERVICE | kTCL_KEY_DOWN;
    if (triggered(kUP)) key |= kTCL_KEY_UP;
    if (triggered(kDOWN)) key |= kTCL_KEY_DOWN;
    return key;
}

void TclSystem::onTickInTestMode() { userTickIn(keyWord()); }

void TclSystem::userTickIn(unsigned long key) {
    if (g_pTclTest == nullptr) return;
    const int left = g_pTclTest->OnTick(key);
    clearCardLocks();
    cardManager* cards = ref_pCardManager;
    if (cards == nullptr) {
        // Only an empty stack ends a program without card slots to switch off.
        if (left == 0) _sSystem::terminate();
        return;
    }
    // The result is dropped here. Whether to end is decided by the last call below, reached only
    // while isRequest() holds.
    if (left == 0) cards->isJVSFinish();
    if (!cards->isRequest()) {
        // A second draw in this frame, showing the stack as the tick left it.
        render();
        return;
    }
    if (cards->isJVSFinish()) _sSystem::terminate();
}

void TclSystem::userInitialize() {
    // Comes first because its constructor makes it the engine that items draw through.
    g_pTclDrawEngine = new TclStandardDraw();
    g_pTclDrawEngine->Init(0);
    g_pTclTest = new TCL_TEST();
    g_pTclMenu_CustomMain = new TCL_MENU_CustomMAIN();
    g_pTclTest->AddMenu(g_pTclMenu_CustomMain);
    g_pBackup = new backup(backup::kPROGRAM_SERVICE_MENU);
    g_pBackup->init();
    clearCardLocks();
}

// Undoes userInitialize in reverse order. With g_pTclTest null, userDisplay and userTickIn return
// at once.
void TclSystem::userTerminate() {
    delete g_pBackup;
    g_pBackup = nullptr;
    delete g_pTclMenu_CustomMain;
    g_pTclMenu_CustomMain = nullptr;
    delete g_pTclTest;
    g_pTclTest = nullptr;
    delete g_pTclDrawEngine;
    g_pTclDrawEngine = nullptr;
}
