// The process entry shared by both programs. Linked into each program as an
// object file (target src_system_main), so that test programs keep their own
// main.
#include <stdlib.h>
#include <unistd.h>

#include "emu/Emulation.h"
#include "runtime/object/System.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"

int main(int argc, char** argv) {
    // On the emulated cabinet the devices are the emulator's, and the
    // window's keys stand for the panel's switches.
    if (emu::installFromEnvironment()) {
        // Two programs on one emulated cabinet would each lose the other's
        // records: the second ends here, having said which program holds it.
        if (emu::stateDirectoryInUse()) return 1;
        sWinProc_SetKeyListener(&emu::panelKey);
    }

    // No class-version and no CRC checks on loaded files.
    pelorin::System::initializeSystem(0);

    sSystem_SetCommandLine(argc, argv);
    sSystem_SetExecPath(argc, argv);
    unsetenv("__GL_SYNC_TO_VBLANK");

    // The players' controls come through the JVS ports; the PC devices stay off.
    g_isUse_Mouse = false;
    g_isUse_Joystick = false;
    g_isUse_Keyboard = false;

    sSystem_CatchStopSignals();
    _sSystem::create();
    _sSystem::userInitialize();
    sSystem_MainLoop();
    sWinProc_CloseXWindow();
    // After a stop signal the program ends as that signal asks, once the
    // display is as it was.
    sSystem_EndOnStopSignal();

    int status = _sSystem::slTerminateStatus.load();

    // The C library's internal buffers stay: releasing them is a leak
    // checker's step at process end, not something to do while code runs.
    pelorin::System::terminateSystem();

    if (!sSystem_SkipExitWait()) usleep(5000000);
    sSystem_EndOnStopSignal();
    return status;
}
