// What a program run inside a test process changes of the process's input
// switches and system flags, kept when the run starts and put back when it
// ends; and the run's own temporary folder.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "src/system/Interface.h"
#include "src/system/InterfaceJvsManager.h"
#include "src/system/System.h"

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

// A new folder "<TMPDIR or /tmp>/<prefix>-XXXXXX"; empty when it cannot be made.
inline std::string makeTempDir(const char* prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return std::string();
    return pattern;
}

}  // namespace testsupport
