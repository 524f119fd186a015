#include "emu/Emulation.h"

#include <cstdlib>

#include "device/board/Devices.h"
#include "device/shell/Runner.h"
#include "emu/board/Cabinet.h"
#include "emu/shell/Shell.h"

namespace emu {

bool installFromEnvironment() {
    const char* dir = std::getenv("CABINET_EMU");
    if (dir == nullptr || *dir == '\0') return false;
    device::setDeviceSource(&Cabinet::activeDevices);
    device::setRunnerSource(&Shell::activeRunner);
    return true;
}

void panelKey(uint32_t keysym, bool pressed) {
    if (Cabinet* cabinet = Cabinet::active()) cabinet->keyEvent(keysym, pressed);
}

}  // namespace emu
