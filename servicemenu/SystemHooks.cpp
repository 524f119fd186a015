// PLACEHOLDER: the service menu's engine hooks until its test menu lands;
// they replace everything here but the viewer's system start. The service
// menu always runs full screen.
#include "servicemenu/viewer/Viewer.h"
#include "src/system/System.h"

namespace {

// Stands for the test-menu main object.
bool g_menuRunning = false;

}  // namespace

void _sSystem::userInitialize() {
    ulFlags |= FLAG_FULL_SCREEN;
    _sViewer::initializeSystem();

    if (ulFlags & FLAG_QUIT) return;
    g_menuRunning = true;
}

void _sSystem::userExecute() {
    // The menu ends the engine when it sees the quit request.
    if (g_menuRunning && (ulFlags & FLAG_QUIT)) terminate();
}

void _sSystem::userTerminate() { g_menuRunning = false; }
