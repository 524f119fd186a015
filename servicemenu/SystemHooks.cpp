// The service menu program's engine hooks: the cabinet and the JVS layer
// start after the engine, then the application object; every frame is the
// application's; the end takes the application down, then the JVS layer.
// The service menu always runs full screen.
#include "servicemenu/shell/Qx4TestMain.h"
#include "src/system/System.h"

void _sSystem::userInitialize() {
    ulFlags |= FLAG_FULL_SCREEN;
    _sViewer::initializeSystem();
    qx4program::startCabinet();
    // Graphics did not start: no application, and main's loop ends at once.
    if (ulFlags & FLAG_QUIT) return;
    qx4program::createApplication();
    g_pTestmode->initializeViewer();
}

void _sSystem::userExecute() {
    if (g_pTestmode != nullptr) g_pTestmode->procMain();
}

void _sSystem::userTerminate() { qx4program::terminate(); }
