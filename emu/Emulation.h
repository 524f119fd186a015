// The emulator as a program takes it: the switch its entry point turns when
// CABINET_EMU names a state directory, and the window's key listener.
#pragma once

#include <cstdint>

namespace emu {

// With CABINET_EMU set, installs the emulated cabinet kept in that state
// directory (opened on first use), its shell and its card readers as the
// device layer's sources, and returns true; the real devices are then never
// touched.
// Without it nothing changes and the real devices serve.
bool installFromEnvironment();

// Whether the state directory of CABINET_EMU is held by another program
// (which was then said on standard error): the program ends with status 1.
bool stateDirectoryInUse();

// A key of the program's window (X11 key symbol) to the active cabinet's
// panel; for sWinProc_SetKeyListener.
void panelKey(uint32_t keysym, bool pressed);

}  // namespace emu
