#include "emu/Emulation.h"

#include <cstdlib>

#include "device/board/Devices.h"
#include "device/serial/SerialLines.h"
#include "device/shell/Runner.h"
#include "emu/board/Cabinet.h"
#include "emu/cardrw/CardReaders.h"
#include "emu/shell/Shell.h"

namespace emu {

bool installFromEnvironment() {
    const char* dir = std::getenv("CABINET_EMU");
    if (dir == nullptr || *dir == '\0') return false;
    device::setDeviceSource(&Cabinet::activeDevices);
    device::setRunnerSource(&Shell::activeRunner);
    device::setSerialSource(&CardReaders::activeLines);
    // Made now, so that the control channel's card lines are taken from the
    // start.
    CardReaders::active();
    return true;
}

bool stateDirectoryInUse() {
    Cabinet* cabinet = Cabinet::active();
    return cabinet && cabinet->inUse();
}

void panelKey(uint32_t keysym, bool pressed) {
    if (Cabinet* cabinet = Cabinet::active()) cabinet->keyEvent(keysym, pressed);
}

}  // namespace emu
