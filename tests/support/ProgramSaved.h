// What a program run inside a test process changes of the process's input
// switches and system flags, kept when the run starts and put back when it
// ends.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "src/system/Interface.h"
#include "src/system/InterfaceJvsManager.h"
#include "src/system/System.h"
#include "tests/support/TempDir.h"

namespace testsupport {

struct InputSwitchesSaved {
    using M = _sInterfaceJvsManager;
    uint32_t flags = _sSystem::ulFlags.load();
    bool keyboard = g_isUse_Keyboard, mouse = g_isUse_Mouse, joystick = g_isUse_Joystick;
    bool sw = M::_isUseSwInput, analog = M::_isUseAnalogInput, output = M::_isUseGeneralOutput;
    bool credit = M::_bUseCredit, other = M::_bJvsInitOther;

    void restore() const {
        _sSystem::ulFlags = flags;
        g_isUse_Keyboard = keyboard;
        g_isUse_Mouse = mouse;
        g_isUse_Joystick = joystick;
        M::_isUseSwInput = sw;
        M::_isUseAnalogInput = analog;
        M::_isUseGeneralOutput = output;
        M::_bUseCredit = credit;
        M::_bJvsInitOther = other;
    }
};

}  // namespace testsupport
