// The process entry shared by both programs. Linked into each program as an
// object file (target src_system_main), so that test programs keep their own
// main.
#include <stdlib.h>
#include <unistd.h>

#include "src/system/System.h"
#include "src/system/WinProc.h"

int main(int argc, char** argv) {
    // TODO(object system): pelorin::System::initializeSystem(0) belongs here,
    // before anything else, once runtime/object/System.h lands.

    sSystem_SetCommandLine(argc, argv);
    sSystem_SetExecPath(argc, argv);
    unsetenv("__GL_SYNC_TO_VBLANK");

    // The players' controls come through the JVS ports; the PC devices stay off.
    g_isUse_Mouse = false;
    g_isUse_Joystick = false;
    g_isUse_Keyboard = false;

    _sSystem::create();
    _sSystem::userInitialize();
    sSystem_MainLoop();
    sWinProc_CloseXWindow();

    int status = _sSystem::slTerminateStatus.load();

    // TODO(object system): pelorin::System::terminateSystem() belongs here.

    if (!sSystem_SkipExitWait()) usleep(5000000);
    return status;
}
